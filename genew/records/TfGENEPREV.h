#pragma once
// The preview of every banded report: the generated pages with paging and
// zoom, printing all pages or the page shown, the text, CSV, HTML and XLS
// exports and the PDF export. Report forms hand their report over and show
// it modally (`MostrarPrevisualizacion`). Also the data export to a
// workbook, help, a question to the AI assistant and cancelling the listing.
#include <QDialog>

class QPushButton;
class TDataSet;
class QSpinBox;
class QToolButton;
namespace qr {
class TQuickRep;
class TQRPreview;
}  // namespace qr

class TfGENEPREV : public QDialog {
    Q_OBJECT
public:
    explicit TfGENEPREV(QWidget* parent = nullptr);
    ~TfGENEPREV() override;

    qr::TQuickRep* QuickReport = nullptr;  // not owned
    int UltimaPagina = 0;
    QString SituacionImpresion;
    bool ListadoDesdePrevisualizacion = false;
    // Generation has progressed: the listing can no longer be cancelled.
    bool ListadoNoCancelable = false;

    QSpinBox* SpinEditPagina = nullptr;
    QSpinBox* SpinEditZoom = nullptr;
    QToolButton* pbPrimero_Pagina = nullptr;
    QToolButton* pbUltimo_Pagina = nullptr;
    QToolButton* pbAjustar_ZoomToFit = nullptr;
    QToolButton* pb_ZoomTo100 = nullptr;
    QToolButton* pbAjustar2_ZoomToWidth = nullptr;
    QToolButton* pbImprimir = nullptr;
    QToolButton* pbImprimir2_Pagina = nullptr;
    QToolButton* pbExportar = nullptr;
    QToolButton* pbExcel_Exportar = nullptr;
    QToolButton* pbPDF_Exportar = nullptr;
    QToolButton* pbAyuda = nullptr;
    QToolButton* pbIAG = nullptr;
    QPushButton* pbSalir = nullptr;
    qr::TQRPreview* QRPreview1 = nullptr;

    // Takes the report (generated already) and shows its first page; the
    // first zoom follows FmtVisualizacionPrevia once the window is shown.
    void SetReport(qr::TQuickRep* report);
    void SpinEditPaginaChange();
    void SpinEditZoomChange();
    void RuedaRaton(int delta, Qt::KeyboardModifiers estado);
    void pbImprimirClick();
    void pbImprimir2_PaginaClick();
    // The text exports by the filter index of the save dialog (1 text,
    // 2 CSV, 3 HTML, 4 XLS); `archivo` is the name without its extension.
    bool Exportar(const QString& archivo, int indiceFiltro);
    void pbExportarClick();
    void pbPDF_ExportarClick();
    // The report's data into a workbook, after a warning question.
    void pbExcel_ExportarClick();
    void pbAyudaClick();
    // The report as a PDF file handed to the AI assistant, then deleted.
    void pbIAGClick();
    // "Cancelar el Listado" (Esc).
    void CancelarelListado1Click();
    // The file the AI question attaches.
    static QString ArchivoIA();
    // The report title (or the form's name) made fit for a file name.
    QString NombreExportacion() const;
    // What the workbook export takes: the data module's export tables when
    // the report opened them (a header and its lines, or a header alone),
    // else the report's own dataset.
    void DatosExportacion(TDataSet*& Cabecera, TDataSet*& Lineas) const;

protected:
    void showEvent(QShowEvent* ev) override;

private:
    void ZoomInicial();
    void Imprimir(bool SoloPaginaActual);
};

// Shows the report's pages in a new preview window, modally.
void MostrarPrevisualizacion(qr::TQuickRep& report, QWidget* parent = nullptr);
