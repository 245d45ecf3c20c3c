#pragma once
// The bonus tables window: the rows of TPRIMA of one category at a time.
#include "genew/framework/TfMantenimientoStd.h"

#include <QVariant>

class QComboBox;
class TQZLTable;

class TfPRIMTABL : public TfMantenimientoStd {
    Q_OBJECT
public:
    explicit TfPRIMTABL(QWidget* parent = nullptr);
    ~TfPRIMTABL() override;

    // The category selector over CATEGORI (code as item data).
    QComboBox* EditRango = nullptr;
    TQZLTable* TablaRango = nullptr;
    // The category chosen in the selector (Null when CATEGORI is empty).
    QVariant CodigoRango() const;
    // Chooses a category in the selector and applies it.
    void ElegirCategoria(int Codigo);

public slots:
    void EditRangoClick();
    void EditRangoCloseUp();
    void Table1BeforeInsert();
    // F11: the search on TPRIMA answers category and line; the selector
    // follows the category found and the row is found in it.
    void Buscar1Click() override;
    // Documents are filed per category (the selector's text, "|" and the
    // code); a row with documents filed under its own key keeps showing them.
    void DocumentacionElectronica1Click() override;
    // The search key in the selector: a category of CATEGORI.
    void BuscarDatosDBEdit();

protected:
    void AntesDeAgregar() override;
    void ValoresPorDefecto(TDataSet* DataSet) override;
    void Refrescar() override;

private:
    void LlenarSelector();
    // The categories read again from the table, the chosen one kept.
    void LeerCategorias();
    void AplicarRango();
};

extern TfPRIMTABL* fPRIMTABL;
