#pragma once
// The schedule master (HORARIO): the work schedules read by the working-time
// reckoning, with their hours worked out from the block times.
#include "genew/framework/TfMantenimientoStd.h"

class QPainter;
class TQZLTable;
class QRect;

class TfPRESHORA : public TfMantenimientoStd {
    Q_OBJECT
public:
    explicit TfPRESHORA(QWidget* parent = nullptr);
    ~TfPRESHORA() override;

    // The analysis groups (GRANALIS) whose descriptions the column
    // "G. Análisis" shows (the lookup field LUGrupoAnalisis).
    TQZLTable* GrupoAnalisis = nullptr;

    // The row check; Columna is the grid column being left, -1 before a post.
    bool ValidarDatosHorario(int Columna);
    // Hours of a schedule from its two blocks (fractions of a day).
    static double HorasHorario(bool Nocturno, double Inicio1, double Final1, double Inicio2, double Final2);

    // The colour column's cell: filled with the row's colour (a TColor,
    // blue in the high byte), its text 2 pixels in from the top left.
    static void PintarCeldaColor(QPainter& Canvas, const QRect& Rect, const QVariant& Valor);

public slots:
    void CampoClaveChange() {}
    // On the analysis-group column the search of the groups; on the colour
    // column the colour dialog.
    void DBGrid1DblClick() override;

protected:
    void ValoresPorDefecto(TDataSet* DataSet) override;
    bool ValidacionDatosOK(int Columna) override { return ValidarDatosHorario(Columna); }

private:
    int ColumnaDe(const QString& Campo) const;
    // Hours of the row's blocks as the shift type given reads them. With
    // ComoAntes, a day block across midnight counts the negative hours it
    // once did, as schedules stored then may hold.
    double HorasDeLosTiempos(bool Nocturno, bool ComoAntes = false) const;
    static qint64 Segundos(double Tiempo);
};

extern TfPRESHORA* fPRESHORA;
