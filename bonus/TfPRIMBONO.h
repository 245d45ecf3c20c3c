#pragma once
// Bono entry: the bonos (BONO) in a grid, in operator, date and time order,
// with the defaults of a new bono and the check that derives its time and the
// activity of its work type.
#include "genew/framework/TfMantenimientoStd.h"

class QLabel;
class QMenu;

class TfPRIMBONO : public TfMantenimientoStd {
    Q_OBJECT
public:
    explicit TfPRIMBONO(QWidget* parent = nullptr);
    ~TfPRIMBONO() override;

    // Checks the row and derives what follows from it. Columna is the grid
    // column being left, or -1 before a post (every part applies).
    bool ValidarBono(int Columna);

    // Above the grid: the work part of the bono and the automatic stops of
    // its operator and day.
    QPushButton *pbAccederA_ParteTrabajo = nullptr, *pbNuevo_InsertarParadas = nullptr;
    // Below the grid: the current row's operator, order, incidence and process.
    QLabel *LabelNombreOperario = nullptr, *LabelDescripcionOrden = nullptr, *LabelDescripcionIncidencia = nullptr,
           *LabelDescripcionProceso = nullptr;
    QMenu* PopupMenu1 = nullptr;
    // The value filters bear the names the framework's filter takes its
    // comparison from.
    QAction *FiltrarRegistros2 = nullptr, *FiltrarRegistrosporValorIgualA = nullptr,
            *FiltrarRegistrosporValorDesde = nullptr, *FiltrarRegistrosporValorHasta = nullptr,
            *CancelarFiltros1 = nullptr, *RestaurarConfiguracionOriginalRejilla1 = nullptr;

    // The work part of each row (by operator, date and time) and the
    // descriptions of its operator, order, process and incidence.
    void Table1CalcFields(TDataSet* DataSet);

public slots:
    void CampoClaveChange() {}
    void pbAccederA_ParteTrabajoClick();
    void pbNuevo_InsertarParadasClick();
    void FiltrarRegistrosporValorClick(QObject* Sender);
    void CancelarFiltros1Click();
    // The grid's designed layout comes back the next time the window opens.
    void RestaurarConfiguracionOriginalRejilla1Click();
    void DBGrid1DblClick() override;
    // F11: the bonos' search; the table, in its operator order, goes to the
    // bono chosen by its number.
    void Buscar1Click() override;
    // The descriptions below the grid follow the row.
    void Table1AfterScroll() { MostrarDescripciones(); }

protected:
    // Closing offers to keep the grid's layout when the user moved its columns.
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void ValoresPorDefecto(TDataSet* DataSet) override;
    bool ValidacionDatosOK(int Columna) override;
    // A new bono's number is the table's next one (highest + 1).
    QString CampoNumeroPropuesto() const override { return QStringLiteral("NumeroBono"); }
    QVariant NumeroPropuesto() override;

private:
    void CrearCamposCalculados();
    void FormatosVisualizacion();
    void CrearControles();
    void MostrarDescripciones();
    bool Acceso(const QString& Programa) const;
    // The grid column that shows the field; -1 when none does.
    int ColumnaDe(const QString& Campo) const;
    bool Aplica(int Columna, const QString& Campo) const;
    bool FDimensionada = false;  // given the standard size on its first showing
};

extern TfPRIMBONO* fPRIMBONO;
