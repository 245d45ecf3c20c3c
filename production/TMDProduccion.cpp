/*
 * Sets up the production data module and gives the rest of the production code its way into the
 * company database. The functions in the produccion namespace build on one another: Valor and
 * IntentarEjecutar go through Ejecutar, which takes the current connection, makes sure the tables
 * exist and then runs the statement. The constructor creates the table and query objects,
 * registers the unit cost calculation for the warehouse and ends by calling ModuloDatosCreate. The
 * parameter readers depend on the Parametros table opened there.
 */
#include "production/TMDProduccion.h"

#include "components/QZLDatabase.h"
#include "components/QZLQuery.h"
#include "components/QZLTable.h"
#include "genew/datamodule/SentenciasSQL.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/framework/TfGENEINIC.h"
#include "platform/core/Seam.h"
#include "platform/data/Fields.h"
#include "production/ProduccionSQL.h"
#include "production/ServiciosAlmacen.h"
#include "warehouse/AlmacenSQL.h"
#include "warehouse/TMDAlmacen.h"

#include <QDateTime>

TMDProduccion* MDProduccion = nullptr;

namespace produccion {

// The handle is looked up again on each call, so callers get a reference to a connection they do
// not own. Without an open database this throws.
db::Connection& Conexion()
{
    db::Connection* c = fGENEINIC && fGENEINIC->Database ? fGENEINIC->Database->Handle() : nullptr;
    if (!c)
        throw Exception(QStringLiteral("La conexión con la base de datos de la empresa no está abierta"));
    return *c;
}

// The module's tables are made on first use of a company database.
void AsegurarTablas(db::Connection& c, bool Todas)
{
    // On the quick path PARTMAT and PARTE stand for the whole set: when both exist, the other
    // thirteen tables are not looked at. Todas skips this shortcut and tests every name in the
    // list.
    if (!Todas && c.tableExists(QStringLiteral("PARTMAT")) && c.tableExists(QStringLiteral("PARTE")))
        return;
    for (const char* t : {"PARTE", "PARTMAT", "BONO", "ORDEN", "OORDEN", "CORDEN", "PROCESO", "ARTICULO", "MOVIMTO",
                          "INCIDENC", "OPERARIO", "LPEDIDOC", "PARAPRIM", "RUTA", "COMPONEN"})
        if (!c.tableExists(QString::fromLatin1(t)))
            TModuloDatos::CreacionTablasSentenciaSQL(QStringLiteral("SELECT * FROM ") + QString::fromLatin1(t),
                                                     QString());
}

db::Result Ejecutar(const QString& Sentencia, const QVariantList& Valores)
{
    db::Connection& c = Conexion();
    AsegurarTablas(c, false);
    return c.exec(Sentencia, Valores);
}

// Only the first column of the first row is used; a result without rows gives an invalid QVariant.
QVariant Valor(const QString& Sentencia, const QVariantList& Valores)
{
    const db::Result r = Ejecutar(Sentencia, Valores);
    return r.rows.isEmpty() || r.rows.first().isEmpty() ? QVariant() : r.rows.first().first();
}

// An empty optional means the statement failed, while a result without rows means it ran and found
// nothing. Callers must test the optional before reading rows.
std::optional<db::Result> IntentarEjecutar(const QString& Sentencia, const QVariantList& Valores)
{
    try {
        return Ejecutar(Sentencia, Valores);
    } catch (const std::exception& e) {
        RegistrarFalloTolerado(Sentencia, e);
        return std::nullopt;
    }
}

void RegistrarFalloTolerado(const QString& Paso, const std::exception& Error)
{
    bd::RegistrarFallo(Paso, Error);
    if (fGENEINIC)
        fGENEINIC->MarcarTransaccionFallida();
}

TDateTime LeerFecha(const QVariant& v) { return almacen::LeerFecha(v); }

}  // namespace produccion

namespace {
// The warehouse prices an order's entries with production's unit cost.
class CosteProduccionModulo : public CosteProduccion {
public:
    // Holds a reference to the module, so it must not outlive it; the module's destructor deletes
    // it.
    explicit CosteProduccionModulo(TMDProduccion& m) : m_modulo(m) {}
    double CalculaPrecioCosteUnitario(int NumeroOrden, int NumeroSecuencia, TDateTime Fecha) override
    {
        return m_modulo.CalculaPrecioCosteUnitario(NumeroOrden, NumeroSecuencia, Fecha);
    }

private:
    TMDProduccion& m_modulo;
};
}  // namespace

TMDProduccionExt::TMDProduccionExt(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("MDProduccionExt"));
}

TMDProduccion::TMDProduccion(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("MDProduccion"));
    MDProduccion = this;
    // Each table has the module as its Qt parent, which deletes it along with the module.
    auto tabla = [this](const char* nombre, const char* tableName) {
        auto* t = new TQZLTable(this);
        t->setObjectName(QString::fromLatin1(nombre));
        t->SetTableName(QStringLiteral("dbo.") + QString::fromLatin1(tableName));
        return t;
    };
    Parametros = tabla("Parametros", "PARAPROD");
    Bono = tabla("Bono", "BONO");
    Parte = tabla("Parte", "PARTE");
    Partmat = tabla("Partmat", "PARTMAT");
    LPedidoC = tabla("LPedidoC", "LPEDIDOC");
    COrden2 = tabla("COrden2", "CORDEN");
    InformeNC = tabla("InformeNC", "NOCONFM");
    MovLote = new TQZLQuery(this);
    MovLote->setObjectName(QStringLiteral("MovLote"));
    MovLote->SetOnFilterRecord([this](TDataSet* d, bool& a) { MovLoteFilterRecord(d, a); });
    m_coste = new CosteProduccionModulo(*this);
    Seam<CosteProduccion>::install(m_coste);
    ModuloDatosCreate(nullptr);
}

TMDProduccion::~TMDProduccion()
{
    if (MDProduccion == this)
        MDProduccion = nullptr;
    // The registration is withdrawn before the object is deleted, or the seam would keep a
    // dangling pointer. One installed later by another module is left in place.
    if (Seam<CosteProduccion>::installed() == m_coste)
        Seam<CosteProduccion>::install(nullptr);
    delete m_coste;
}

void TMDProduccion::ModuloDatosCreate(QObject* Sender)
{
    // Tag is 1 when there is no sender, as in the constructor's own call, and 0 otherwise.
    setProperty("Tag", Sender ? 0 : 1);
    // The result is not checked: a missing row or table reads as empty.
    if (ModuloDatos)
        ModuloDatos->AbrirEIniciarTablaOK(Parametros);
    if (fGENEINIC && fGENEINIC->Database && fGENEINIC->Database->Handle())
        produccion::AsegurarTablas(*fGENEINIC->Database->Handle(), true);
}

bool TMDProduccion::AbrirMovLote(const QString& CodigoArticulo, const QString& CodigoAlmacen)
{
    MovLote->Close();
    MovLote->SetFiltered(false);
    MovLote->SQL.SetText(Seam<ServiciosAlmacenProduccion>::get().SentenciaSQLMovLote(CodigoArticulo, CodigoAlmacen));
    return TModuloDatos::EjecutarQuery(MovLote, QStringLiteral("Silencio;Open"));
}

void TMDProduccion::MovLoteFilterRecord(TDataSet* DataSet, bool& Accept)
{
    // A row that cannot be tested keeps the answer it has so far.
    try {
        const TField* articulo = DataSet->FieldByName(QStringLiteral("CodigoArticulo"));
        const TField* lote = DataSet->FieldByName(QStringLiteral("NumeroLote"));
        const TField* numero = DataSet->FieldByName(QStringLiteral("Numero"));
        const TField* stock = DataSet->FieldByName(QStringLiteral("StockLote"));
        // Accept is assigned only once the whole expression has been evaluated, so an exception
        // leaves it untouched. The last movement of a lot with stock 5 passes; with stock 0 it is
        // rejected.
        Accept = Seam<ServiciosAlmacenProduccion>::get().EsUltimoMovimientoLote(
                     articulo->AsString(), QString(), lote->AsString(), numero->AsInteger())
                 && stock->AsFloat() > 0;
    } catch (const std::exception&) {
    }
}

bool TMDProduccion::EsMetodoExtendido(const QString& Nombre) const
{
    // The colons force a whole-name match: in ":ActualizarParte::CerrarOrden:", "CerrarOrden" is
    // found but "Orden" is not.
    return MetodosExtendidos.contains(QLatin1Char(':') + Nombre + QLatin1Char(':'), Qt::CaseSensitive);
}

QString TMDProduccion::ParametroTexto(const QString& Campo) const
{
    if (!Parametros->Active() || Parametros->IsEmpty())
        return QString();
    const TField* f = Parametros->FindField(Campo);
    return f ? f->AsString() : QString();
}

double TMDProduccion::ParametroNumero(const QString& Campo) const
{
    if (!Parametros->Active() || Parametros->IsEmpty())
        return 0;
    const TField* f = Parametros->FindField(Campo);
    // A missing field and a null value both read as 0, so callers cannot tell them from a stored
    // 0.
    return f && !f->IsNull() ? f->AsFloat() : 0;
}
