#pragma once
// The detail grid window fGENEVDET: the rows of a detail dataset read-only in
// the standard grid, with a totals line for chosen numeric fields, filters
// by value and a listing of the rows. The opener fills it and shows it.
#include <QDialog>

class QLabel;
class TDataSet;
class TDataSource;
class TQZLDBGrid;
class TQZLQuery;
class TQZLTable;

// "Total A: 1,50  , Total B: 3  ": each field of the ";" list (up to the
// first empty one) summed over the dataset, a record that cannot be read
// skipped, formatted with the template of its name.
QString TotalesDetalle(TDataSet* DataSet, const QString& CamposTotalizadores);
// The window's width for its columns: 41 plus each width + 1, at most the
// screen's width less 41.
int AnchoVentanaDetalle(const QList<int>& AnchosColumnas, int AnchoPantalla);

class TfGENEVDET : public QDialog {
    Q_OBJECT
public:
    explicit TfGENEVDET(QWidget* parent = nullptr);
    TQZLDBGrid* DBGrid1;
    TDataSource* DataSource1;
    TQZLTable* TablaDetalle;
    TQZLQuery* QueryDetalle;
    QLabel* PanelTotales;
    QString CamposTotalizadores;
    // Recomputes the totals line (hidden without fields to total).
    void CalcularTotales();
    void CancelarFiltros();
    // The programmable listing of the grid's rows, under the window's name.
    void ListadoProgramable();

protected:
    void showEvent(QShowEvent* e) override;
};
