/*
 * Ties the grid's table to a category selector: the selector is filled from TablaRango, and the
 * code it holds becomes a one-value range on Table1. A pick by the user and both searches end in
 * EditRangoCloseUp, which moves TablaRango to the category and sets the range. New rows take their
 * category from the selector too, so they fall within the range shown. The tables must be open
 * before the selector is filled, and the selector filled before the range is set, since each step
 * reads the one before.
 */
#include "bonus/TfPRIMTABL.h"

#include "components/QZLTable.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/framework/Mensajes.h"
#include "genew/framework/Proveedores.h"
#include "genew/framework/TfGENEINIC.h"
#include "platform/core/Exceptions.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

TfPRIMTABL* fPRIMTABL = nullptr;

namespace {

// The category selector reads the categories again each time its list
// opens: a category added in another window is there to choose.
class SelectorCategorias : public QComboBox {
public:
    using QComboBox::QComboBox;
    std::function<void()> AntesDeAbrir;
    void showPopup() override
    {
        // The list has to be rebuilt before the base class opens it, or the popup would show the
        // old items. Without a callback it opens as a plain combo box.
        if (AntesDeAbrir)
            AntesDeAbrir();
        QComboBox::showPopup();
    }
};

}  // namespace

TfPRIMTABL::TfPRIMTABL(QWidget* parent) : TfMantenimientoStd(parent)
{
    setObjectName(QStringLiteral("fPRIMTABL"));
    fPRIMTABL = this;
    TablaRango = new TQZLTable(this);
    TablaRango->setObjectName(QStringLiteral("TablaRango"));
    TablaRango->SetTableName(QStringLiteral("dbo.CATEGORI"));
    Construir(QStringLiteral("Maestro de Tablas de Prima"), QStringLiteral("TPRIMA"),
              {{QStringLiteral("% Ahorro"), QStringLiteral("PorcentajeAhorro"), 90, {}},
               {QStringLiteral("Actividad"), QStringLiteral("Actividad"), 90, {}},
               {QStringLiteral("Importe/Hora"), QStringLiteral("ImporteHora"), 110, {}}});

    auto* selector = new QWidget(this);
    auto* fila = new QHBoxLayout(selector);
    fila->setContentsMargins(4, 4, 4, 4);
    auto* etiqueta = new QLabel(QStringLiteral("Categoría"), selector);
    auto* selectorCategorias = new SelectorCategorias(selector);
    selectorCategorias->AntesDeAbrir = [this] { LeerCategorias(); };
    EditRango = selectorCategorias;
    EditRango->setObjectName(QStringLiteral("EditRango"));
    EditRango->setMinimumWidth(260);
    etiqueta->setBuddy(EditRango);
    fila->addWidget(etiqueta);
    fila->addWidget(EditRango);
    fila->addStretch();
    // The cast is unchecked: the window's layout must already exist here and be a QVBoxLayout.
    // Index 0 puts the selector above everything else in it.
    static_cast<QVBoxLayout*>(layout())->insertWidget(0, selector);
    // Qt sends activated for a choice by the user, not for setCurrentIndex. LlenarSelector can
    // therefore move the index without setting the range, and ElegirCategoria has to call the slot
    // itself.
    connect(EditRango, QOverload<int>::of(&QComboBox::activated), this, &TfPRIMTABL::EditRangoCloseUp);

    CampoClave = QStringLiteral("CodigoCategoria");
    CampoClaveP1 = EditRango;
    PrimeraColumnaNoIndice = 0;
    IndiceBusqueda = 0;
    if (fGENEINIC)
        fGENEINIC->AbrirTablasForm(this);
    // Looked up after the tables are opened; if the field is missing or of another class the cast
    // gives null and the format is left alone.
    if (auto* importe = qobject_cast<TNumericField*>(Table1->FindField(QStringLiteral("ImporteHora"))))
        importe->DisplayFormat = QStringLiteral("#,###.##");
    ActivarModoEdicion();
    LlenarSelector();
    EditRango->setFocus();
    AplicarRango();
}

TfPRIMTABL::~TfPRIMTABL()
{
    // A later window may have taken the global pointer, so it is cleared just when it still names
    // this one.
    if (fPRIMTABL == this)
        fPRIMTABL = nullptr;
}

// Rebuilds the list and puts the earlier choice back by its code, as its position may have
// changed. It leaves the range of Table1 alone; Refrescar sets that afterwards.
void TfPRIMTABL::LlenarSelector()
{
    // Must be read before clear(), which drops the current item and its code.
    const QVariant elegido = CodigoRango();
    EditRango->clear();
    if (!TablaRango->Active())
        return;
    for (TablaRango->First(); !TablaRango->Eof(); TablaRango->Next())
        EditRango->addItem(TablaRango->FieldByName(QStringLiteral("Descripcion"))->AsString(),
                           TablaRango->FieldByName(QStringLiteral("Codigo"))->AsInteger());
    const int i = elegido.isNull() ? 0 : EditRango->findData(elegido.toInt());
    // findData answers -1 for a category that is gone, and qMax turns that into the first item.
    // With an empty list the index stays at -1, so CodigoRango gives Null.
    EditRango->setCurrentIndex(qMax(0, i));
}

QVariant TfPRIMTABL::CodigoRango() const
{
    return EditRango && EditRango->currentIndex() >= 0 ? EditRango->currentData() : QVariant();
}

// A code not in the list leaves the choice as it was, and the range is set again for that one;
// Buscar1Click checks for this afterwards.
void TfPRIMTABL::ElegirCategoria(int Codigo)
{
    const int i = EditRango->findData(Codigo);
    if (i >= 0)
        EditRango->setCurrentIndex(i);
    EditRangoCloseUp();
}

void TfPRIMTABL::AplicarRango()
{
    if (!Table1->Active())
        return;
    const QVariant codigo = CodigoRango();
    // Without categories the table shows nothing rather than every row.
    const QVariantList valor = {codigo.isNull() ? QVariant(0) : codigo};
    // Both ends are the same value: with category 3 chosen the range runs from 3 to 3.
    Table1->SetRange(valor, valor);
}

void TfPRIMTABL::EditRangoClick() { AplicarRango(); }

void TfPRIMTABL::EditRangoCloseUp()
{
    const QVariant codigo = CodigoRango();
    // Filling the list leaves TablaRango at its end, so it is moved to the row of the chosen
    // category here.
    if (!codigo.isNull() && TablaRango->Active())
        TablaRango->FindKey({codigo});
    AplicarRango();
}

void TfPRIMTABL::Table1BeforeInsert() { AntesDeAgregar(); }

void TfPRIMTABL::Buscar1Click()
{
    if (!Table1->Active())
        return;
    QVariant r;
    Seam<ServiciosRegistros>::get().BuscarDatos(QStringLiteral("TPRIMA"), QString::number(IndiceBusqueda), QString(), r);
    const QVariantList clave = r.toList();
    if (r.isNull() || clave.size() < 2)
        return;
    bool ok = false;
    const int categoria = clave[0].toString().toInt(&ok);
    if (!ok)
        return;
    // The category may have been added after the list was read, so it is read again before the
    // choice is made.
    if (EditRango->findData(categoria) < 0)
        LeerCategorias();
    ElegirCategoria(categoria);
    try {
        // The range is already on the category found when the row is looked up. For an answer of 3
        // and 7, the selector must now stand on 3 before key (3, 7) is tried.
        if (CodigoRango().toInt() != categoria || !Table1->FindKey({clave[0], clave[1]}))
            MensajeAdvertencia(QStringLiteral("¡No ha sido posible encontrar el dato solicitado!"));
    } catch (const std::exception&) {
        MensajeAdvertencia(QStringLiteral("¡No ha sido posible encontrar el dato solicitado!"));
    }
}

void TfPRIMTABL::BuscarDatosDBEdit()
{
    if (focusWidget() != EditRango)
        return;
    QVariant r;
    Seam<ServiciosRegistros>::get().BuscarDatos(QStringLiteral("CATEGORI"), QString(), QString(), r);
    bool ok = false;
    // A null answer, an empty list or text that is not a number all leave ok false, and the
    // selector is not touched.
    const int categoria = r.isNull() ? 0 : r.toList().value(0).toString().toInt(&ok);
    if (!ok)
        return;
    if (EditRango->findData(categoria) < 0)
        LeerCategorias();
    ElegirCategoria(categoria);
}

void TfPRIMTABL::DocumentacionElectronica1Click()
{
    const QVariant codigo = CodigoRango();
    if (codigo.isNull() || !fGENEINIC)
        return;
    QString clave = EditRango->currentText() + QLatin1Char('|') + codigo.toString();
    const QString claveFila = TextoClaveDocumentos();
    if (!claveFila.isEmpty() && ModuloDatos && ModuloDatos->TieneDocumentacionElectronica(Table1->TableName(), claveFila))
        clave = claveFila;
    fGENEINIC->TratamientoDocumentacionElectronica(Table1->TableName(), clave);
}

void TfPRIMTABL::AntesDeAgregar()
{
    // A row needs a category to belong to; without one the insert is given up before it starts.
    if (!TablaRango->Active() || TablaRango->IsEmpty() || CodigoRango().isNull()) {
        MensajeAdvertencia(QStringLiteral("No se pueden añadir registros"));
        Abort();
    }
    if (DBGrid1)
        DBGrid1->SetSelectedIndex(0);
}

void TfPRIMTABL::ValoresPorDefecto(TDataSet* DataSet)
{
    // The grid has no column for category or line, so both are filled in here.
    DataSet->FieldByName(QStringLiteral("CodigoCategoria"))->SetValue(CodigoRango());
    if (ModuloDatos)
        DataSet->FieldByName(QStringLiteral("Linea"))->SetAsInteger(ModuloDatos->ContadorLinea(Table1));
}

void TfPRIMTABL::Refrescar()
{
    TfMantenimientoStd::Refrescar();
    LeerCategorias();
    // Comes last because the reread may have moved the selector to another category.
    AplicarRango();
}

void TfPRIMTABL::LeerCategorias()
{
    // LlenarSelector clears the list before it checks the table, so leaving here keeps the items
    // when the table is closed.
    if (!TablaRango->Active())
        return;
    try {
        TablaRango->Refresh();
    } catch (const std::exception&) {
        return;  // the list shown stays
    }
    LlenarSelector();
}
