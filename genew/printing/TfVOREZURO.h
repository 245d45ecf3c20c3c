#pragma once
// The print engine's window: callers create it, hand over their tables, call
// ImprimirDocumento and free it. A preview run shows its pages here (page
// number, zoom, printing all or only the document of the page shown, and the
// PDF export); other runs never show it.
#include "genew/printing/engine/MotorImpreso.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QScrollArea;
class QSpinBox;
class QToolButton;

class TfVOREZURO : public QDialog {
    Q_OBJECT
public:
    explicit TfVOREZURO(QWidget* parent = nullptr);
    ~TfVOREZURO() override;

    TMotorImpreso Motor;
    void ImprimirDocumento() { Motor.ImprimirDocumento(); }

    QSpinBox* SpinEditPagina = nullptr;
    QSpinBox* SpinEditZoom = nullptr;
    QScrollArea* ScrollBox1 = nullptr;
    QLabel* Image1 = nullptr;
    QToolButton* pbPrimero_Pagina = nullptr;
    QToolButton* pbUltimo_Pagina = nullptr;
    QToolButton* pbAjustar_ZoomToFit = nullptr;
    QToolButton* pb_ZoomTo100 = nullptr;
    QToolButton* pbAjustar2_ZoomToWidth = nullptr;
    QToolButton* pbImprimir = nullptr;
    QToolButton* pbImprimir2_Pagina = nullptr;
    QToolButton* pbExcel_Exportar = nullptr;
    QToolButton* pbPDF_Exportar = nullptr;
    QToolButton* pbAyuda = nullptr;
    QPushButton* pbSalir = nullptr;

    void FormShow();
    void MostrarPagina(int pagina);
    void SpinEditPaginaChange();
    void pbAjustar_ZoomToFitClick();
    void pb_ZoomTo100Click();
    void pbAjustar2_ZoomToWidthClick();
    // The wheel over the page: Ctrl alone zooms, anything else turns pages.
    void RuedaRaton(bool arriba, Qt::KeyboardModifiers estado);
    void pbImprimirClick();
    void pbImprimir2_PaginaClick();
    void pbPDF_ExportarClick();
    void pbExcel_ExportarClick();
    void pbAyudaClick();
    // The proposed PDF file name for a form description.
    static QString NombrePDFPropuesto(const QString& descripcion);

protected:
    bool eventFilter(QObject* obj, QEvent* ev) override;
    void showEvent(QShowEvent* ev) override;
    void keyPressEvent(QKeyEvent* ev) override;

private:
    int m_paginaMostrada = 0;
};
