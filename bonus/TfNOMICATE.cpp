/*
 * Maintains the worker categories in a two-column grid, with the shared behaviour taken from the
 * base form. The constructor sets up the table, its key and its post check before opening it. The
 * overrides then supply what is particular to categories: what happens when a typed code already
 * exists, and which tables still use a category.
 */
#include "bonus/TfNOMICATE.h"
#include "bonus/UsosDelRegistro.h"

#include "components/QZLDatabase.h"
#include "components/QZLTable.h"
#include "genew/datamodule/SentenciasSQL.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/framework/Mensajes.h"
#include "genew/framework/TfGENEINIC.h"
#include "platform/core/Exceptions.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"

#include <QAction>

TfNOMICATE* fNOMICATE = nullptr;

TfNOMICATE::TfNOMICATE(QWidget* parent) : TfMantenimientoStd(parent)
{
    setObjectName(QStringLiteral("fNOMICATE"));
    fNOMICATE = this;
    Construir(QStringLiteral("Maestro de Categorías"), QStringLiteral("CATEGORI"),
              {{QStringLiteral("Código"), QStringLiteral("Codigo"), 60, {}},
               {QStringLiteral("Descripción"), QStringLiteral("Descripcion"), 240, {}}});
    Table1->SetTableName(TModuloDatos::NombreTablaReal(QStringLiteral("CATEGORI")));
    CampoClave = QStringLiteral("Codigo");
    IndiceMaestro = QStringLiteral("Codigo");
    // No row check before a post, only the key's.
    Table1->BeforePost = [this](TDataSet* d) {
        // Noted before the post, because a successful one returns the table to browsing and the
        // difference between insert and edit is lost.
        EstadoAnterior = d->State();
        // Abort raises a silent exception that stops the post, leaving the row in edition.
        if (!ClaveValida())
            Abort();
    };
    // Must come before the connect below: it removes each link from this action to the form, so
    // that one click runs the multiple deletion once.
    disconnect(EliminacionMultiple1, nullptr, this, nullptr);
    connect(EliminacionMultiple1, &QAction::triggered, this, &TfNOMICATE::EliminacionMultiple1Click);
    if (fGENEINIC)
        fGENEINIC->AbrirTablasForm(this);
    ActivarModoEdicion();
    if (DBGrid1)
        DBGrid1->setFocus();
}

TfNOMICATE::~TfNOMICATE()
{
    if (fNOMICATE == this)
        fNOMICATE = nullptr;
}

QString TfNOMICATE::MensajeEdicionNoGrabada() const { return QStringLiteral("¡El registro no ha sido modificado!"); }

// True lets the user go on to the next column; false means the new row was dropped in favour of
// the existing one.
bool TfNOMICATE::SalidaClaveNueva()
{
    // An existing category with the typed code becomes the current record;
    // a free code leaves the new row as it is, so that the move to the next
    // column goes on with the code typed.
    const QVariant codigo = Table1->FieldByName(CampoClave)->Value();
    if (!bd::Existe(QStringLiteral("SELECT Codigo FROM CATEGORI WHERE Codigo = ?"), {codigo}))
        return true;
    // The code was copied beforehand because cancelling discards the row that held it. The search
    // comes after, so that it moves from a table no longer inserting.
    Table1->Cancel();
    Table1->FindKey({codigo});
    MensajeAdvertencia(QStringLiteral("¡ Ya existe el registro !"));
    return false;
}

void TfNOMICATE::EliminacionMultiple1Click()
{
    TfMantenimientoStd::EliminacionMultiple1Click();
    // Read again after the deletion so that the grid stops showing rows that are gone.
    if (Table1->Active())
        Table1->Refresh();
}

// Without a code or an open connection it answers an empty list and looks nothing up.
QStringList TfNOMICATE::UsosDelRegistro()
{
    const TField* codigo = Table1->FindField(QStringLiteral("Codigo"));
    if (!codigo || codigo->IsNull() || !fGENEINIC || !fGENEINIC->Database || !fGENEINIC->Database->Connected())
        return {};
    // Each pair is a table and the wording for it. The single column name passed below serves for
    // them all, so a table added here must refer to its category through CodigoCategoria.
    static const UsoEnTabla usos[] = {{"OPERARIO", "operarios"},
                                      {"TPRIMA", "tabla de prima"},
                                      {"PERSONAL", "fichas de personal"},
                                      {"NOMINA", "nóminas"},
                                      {"CONCCATE", "conceptos de nómina"}};
    return UsosEnTablas(QStringLiteral("CodigoCategoria"), codigo->AsInteger(), usos);
}
