#pragma once
// Bono entry: the bonos (BONO) in a grid, in operator, date and time order,
// with the defaults of a new bono and the check that derives its time and the
// activity of its work type.
#include "genew/framework/TfMantenimientoStd.h"

class TfPRIMBONO : public TfMantenimientoStd {
    Q_OBJECT
public:
    explicit TfPRIMBONO(QWidget* parent = nullptr);
    ~TfPRIMBONO() override;

    // Checks the row and derives what follows from it. Columna is the grid
    // column being left, or -1 before a post (every part applies).
    bool ValidarBono(int Columna);

public slots:
    void CampoClaveChange() {}

protected:
    void ValoresPorDefecto(TDataSet* DataSet) override;
    bool ValidacionDatosOK(int Columna) override;

private:
    // The grid column that shows the field; -1 when none does.
    int ColumnaDe(const QString& Campo) const;
    bool Aplica(int Columna, const QString& Campo) const;
};

extern TfPRIMBONO* fPRIMBONO;
