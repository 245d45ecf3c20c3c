/*
 * Connects the warehouse's tables, its parameter row and the stock ledger to the company database.
 * Parameters are read from the open Parametros table, while prices, dates, lots and price updates
 * go by SQL over the connection the service form holds. A movement type may arrive as its code or
 * as its description, and the classifying functions reduce both to the code before comparing.
 * Optional reads answer zero or empty when they fail, whereas code that asks for the connection
 * directly gets an exception if it is not open.
 */
#include "warehouse/TMDAlmacen.h"

#include "components/QZLDatabase.h"
#include "components/QZLTable.h"
#include "components/Transaccion.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/helpers/Valores.h"
#include "genew/framework/Proveedores.h"
#include "genew/framework/Mensajes.h"
#include "genew/framework/TfGENEINIC.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Numbers.h"
#include "platform/core/Seam.h"
#include "platform/db/DbError.h"
#include "warehouse/AlmacenSQL.h"
#include "warehouse/TFuncionesSQL.h"
#include "warehouse/TMDAlmacenExt.h"


using namespace almacen;

TMDAlmacen* MDAlmacen = nullptr;

namespace {

// The table belongs to the owner, which deletes it as a QObject child. It is only named here and
// stays closed until something opens it.
TQZLTable* NuevaTabla(QObject* owner, const char* nombre, const char* tabla)
{
    auto* t = new TQZLTable(owner);
    t->setObjectName(QString::fromLatin1(nombre));
    t->SetTableName(QStringLiteral("dbo.") + QString::fromLatin1(tabla));
    return t;
}

}  // namespace

// The tables must exist before ModuloDatosCreate runs, because it opens Parametros. The newest
// module takes over the global pointer.
TMDAlmacen::TMDAlmacen(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("MDAlmacen"));
    MDAlmacen = this;
    Parametros = NuevaTabla(this, "Parametros", "PARAALMA");
    Articulo = NuevaTabla(this, "Articulo", "ARTICULO");
    Orden = NuevaTabla(this, "Orden", "ORDEN");
    Movimiento = NuevaTabla(this, "Movimiento", "MOVIMTO");
    Componente = NuevaTabla(this, "Componente", "COMPONEN");
    Operacion = NuevaTabla(this, "Operacion", "OPERCION");
    ParametrosProduccion = NuevaTabla(this, "ParametrosProduccion", "PARAPROD");
    CompPedido = NuevaTabla(this, "CompPedido", "COMPOPED");
    COrden = NuevaTabla(this, "COrden", "CORDEN");
    OOrden = NuevaTabla(this, "OOrden", "OORDEN");
    Cliente = NuevaTabla(this, "Cliente", "CLIENTE");
    LEntrada = NuevaTabla(this, "LEntrada", "LENTRADA");
    Entrada = NuevaTabla(this, "Entrada", "ENTRADA");
    RegistrarFuncionesPedido();
    // The ADO connection is copied at this moment: a module built before the service form exists
    // keeps a null one here, while Conexion looks the database up again on each call.
    m_funcionesSQL = new TFuncionesSQL(fGENEINIC ? fGENEINIC->ADOConnection : nullptr);
    ModuloDatosCreate(nullptr);
}

TMDAlmacen::~TMDAlmacen()
{
    delete m_funcionesSQL;
    // A later module may have taken the global pointer, so it is cleared only when it still points
    // to this one.
    if (MDAlmacen == this)
        MDAlmacen = nullptr;
}

void TMDAlmacen::ModuloDatosCreate(QObject* Sender)
{
    // The constructor passes no sender, which leaves Tag at 1; a call with a sender sets it to 0.
    setProperty("Tag", Sender ? 0 : 1);
    // Not checked: without its row (or its table) every parameter reads empty.
    if (ModuloDatos)
        ModuloDatos->AbrirEIniciarTablaOK(Parametros);
}

QString TMDAlmacen::Parametro(const QString& Campo) const
{
    // A closed table, a table without rows and an unknown field read the same as a blank
    // parameter, so a caller cannot tell them apart.
    if (!Parametros->Active() || Parametros->IsEmpty())
        return QString();
    TField* f = Parametros->FindField(Campo);
    return f ? f->AsString() : QString();
}

bool TMDAlmacen::EsMetodoExtendido(const QString& Nombre) const
{
    // The colons on both sides make the match a whole name: in ":AltaLote:", "Alta" is not found
    // because no colon follows it.
    return ListaMetodosExtendidos.contains(QLatin1Char(':') + Nombre + QLatin1Char(':'));
}

db::Connection& TMDAlmacen::Conexion() const
{
    // Looked up on each call and never stored, so a database reopened with another handle is
    // followed. The reference should not be kept across such a change.
    db::Connection* c = fGENEINIC && fGENEINIC->Database ? fGENEINIC->Database->Handle() : nullptr;
    if (!c)
        throw Exception(QStringLiteral("La conexión con la base de datos de la empresa no está abierta"));
    return *c;
}

bool TMDAlmacen::TablasListas()
{
    try {
        AsegurarTablas();
        // Once the tables have been checked, AsegurarTablas returns without touching the
        // connection, so this call is what still notices a closed one.
        Conexion();
        return true;
    } catch (const std::exception&) {
        // a lost connection: nothing of the call can be written
        return false;
    }
}

// Any failure answers false with nothing of the call kept; alone, a lock
// another writer holds is waited out, a bounded number of times.
TOpcionesTransaccion TMDAlmacen::OpcionesEscritura()
{
    TOpcionesTransaccion o;
    o.AlFallar = TFalloTransaccion::Falso;
    o.ReintentosBloqueo = 50;
    return o;
}

AjustesLibro TMDAlmacen::Ajustes() const
{
    // A snapshot of the settings: a change of a parameter reaches the ledger only through a new
    // call.
    AjustesLibro a;
    a.ControlNumeroLote = Interruptor(QStringLiteral("ControlNumeroLote"));
    a.ControlUbicaciones = Interruptor(QStringLiteral("ControlUbicaciones"));
    a.ControlVersion = Interruptor(QStringLiteral("ControlVersion"));
    a.ControlAlmacenes = Interruptor(QStringLiteral("ControlAlmacenes"));
    a.DecimalesImporte = Seam<ServiciosModuloDatos>::get().DecimalesMonedaBase();
    return a;
}

bool TMDAlmacen::AbrirTabla(TQZLTable* Tabla)
{
    // A table already open is left as it is, with its current row and any edit in progress; it is
    // not refreshed.
    if (Tabla->Active())
        return true;
    return ModuloDatos && ModuloDatos->AbrirEIniciarTablaOK(Tabla);
}

// The ledger's statements run straight on the company connection: its tables
// must exist before the first of them, as the statement services would have
// made them.
void TMDAlmacen::AsegurarTablas()
{
    if (m_tablasAseguradas)
        return;
    for (const char* t : {"MOVIMTO", "ARTICULO", "ALMACEN", "NALMACEN", "ORDEN", "COMPONEN", "OPERCION", "PROCESO", "PARAPROD",
                          "TARIFA", "ENTRADA", "LENTRADA", "LALBARAN", "LALBACOP", "CLIENTE", "PROVEEDR", "CLIEARTI",
                          "PROVARTI", "PROVOPE", "RUTA", "ORDENF", "OORDEN", "COMPOAUX", "OPERAUX", "RUTAAUX",
                          "MARGNAUX"})
        if (!Conexion().tableExists(QString::fromLatin1(t)))
            TModuloDatos::CreacionTablasSentenciaSQL(QStringLiteral("SELECT * FROM ") + QString::fromLatin1(t),
                                                     QString());
    // Set only after the whole list has passed: an exception halfway leaves it false, and the next
    // call checks every table again.
    m_tablasAseguradas = true;
}

QString TMDAlmacen::Comportamiento(const QString& CodigoArticulo)
{
    // An article that does not exist gives an empty text, the same as one whose behaviour is
    // blank.
    const db::Result r = LeerUna(Conexion(), LecturaComportamiento(CodigoArticulo));
    return r.rows.isEmpty() ? QString() : r.rows[0].value(0).toString();
}

// ------------------------------------------------------------ movement types

namespace {

struct TipoDescrito {
    const char* codigo;
    const char* descripcion;
};

// In the order the descriptions are tried: a later match wins.
const TipoDescrito kTipos[] = {
    {"EC", "Entrada por Compra a Proveedor"},
    {"EDE", "Entrada por Desperdicio"},
    {"EDF", "Entrada por Defectuosas"},
    {"EDV", "Entrada por Devolución de Venta"},
    {"EEX", "Entrada por Operaciones en el Exterior"},
    {"EI", "Entrada Interna"},
    {"EOF", "Entrada por Orden de Fabricación"},
    {"ET", "Entrada por Traspaso desde Almacén"},
    {"I", "Inventario"},
    {"R", "Regularización"},
    {"SDF", "Salida por Defectuosas"},
    {"SDC", "Salida por Devolución de Compra"},
    {"SEX", "Salida por Operaciones en el Exterior"},
    {"SI", "Salida Interna"},
    {"SOF", "Salida por Orden de Fabricación"},
    {"ST", "Salida por Traspaso a Almacén"},
    {"SV", "Salida por Venta a Cliente"},
};

bool EsDeClase(const QString& Tipo, std::initializer_list<const char*> codigos)
{
    // A text holding a known description is replaced by its code; anything else is compared as it
    // stands. Both "SV" and "Salida por Venta a Cliente" therefore match "SV", and an unknown text
    // belongs to no class.
    const QString c = CodigoTipoMovimiento(Tipo);
    const QString codigo = c.isEmpty() ? Tipo : c;
    for (const char* k : codigos)
        if (codigo == QLatin1String(k))
            return true;
    return false;
}

}  // namespace

// Looks for a description anywhere inside the text, with case and accents as written. A bare code
// such as "EC" holds no description and gives an empty result, which EsDeClase relies on to fall
// back to the text itself.
QString CodigoTipoMovimiento(const QString& Texto)
{
    QString codigo;
    for (const TipoDescrito& t : kTipos)
        if (Texto.contains(QString::fromUtf8(t.descripcion)))
            codigo = QString::fromLatin1(t.codigo);
    return codigo;
}

bool EsTipoMovimientoEntrada(const QString& Tipo)
{
    return EsDeClase(Tipo, {"EC", "EDE", "EDF", "EDV", "EEX", "EI", "EOF", "ET", "I", "R"});
}
bool EsTipoMovimientoSalida(const QString& Tipo)
{
    return EsDeClase(Tipo, {"SDC", "SEX", "SI", "SOF", "ST", "SDF", "SV"});
}
bool EsTipoMovimientoProveedor(const QString& Tipo) { return EsDeClase(Tipo, {"EC", "EEX", "SDC", "SEX"}); }
// The production types EOF, EDF and SOF count as customer movements, next to the sale and its
// return.
bool EsTipoMovimientoCliente(const QString& Tipo) { return EsDeClase(Tipo, {"EDV", "EOF", "EDF", "SV", "SOF"}); }
bool EsTipoMovimientoAPrecioMedio(const QString& Tipo)
{
    return EsDeClase(Tipo, {"EDF", "EDE", "EDV", "ET", "SEX", "SI", "SOF", "ST", "SV"});
}
bool EsEntradaDefectuosas(const QString& Tipo) { return EsDeClase(Tipo, {"EDF"}); }

// ------------------------------------------------------------------ queries

double TMDAlmacen::PrecioMedio(const QString& CodigoArticulo)
{
    // The latest row is the one with the highest date, then time, then number; the number decides
    // between rows posted at the same instant. An article without rows has no average to give.
    if (CodigoArticulo.isEmpty())
        return 0;
    // a price that cannot be read is none (logged)
    return LeerNumero(ValorSiPuede(QStringLiteral("SELECT TOP 1 PrecioMedio, Fecha, Hora, Numero FROM MOVIMTO WHERE "
                                                  "CodigoArticulo = ? ORDER BY Fecha DESC, Hora DESC, Numero DESC"),
                                   {CodigoArticulo}));
}

// The average in force on a date, taken from the last ledger row up to and including it. Hora is
// not compared, so a row of that date counts whatever its time.
double TMDAlmacen::PrecioMedioFecha(const QString& CodigoArticulo, TDateTime Fecha)
{
    // a price that cannot be read is none (logged)
    db::Result r;
    if (!LeerSiPuede(QStringLiteral("SELECT TOP 1 PrecioMedio, Fecha, Hora, Numero FROM MOVIMTO WHERE CodigoArticulo = ?") +
                         QStringLiteral(" AND Fecha <= ") + almacen::Fecha(Fecha) +
                         QStringLiteral(" ORDER BY Fecha DESC, Hora DESC, Numero DESC"),
                     {CodigoArticulo}, r))
        return 0;
    const double precio = r.rows.isEmpty() ? 0.0 : LeerNumero(r.rows[0].value(0));
    // A zero average, or no row at all, falls through to the article's standard price: with an
    // average of 0 and a standard price of 12.5 the result is 12.5. A failed ledger read has
    // already returned 0 above and does not reach this fallback.
    if (precio != 0)
        return precio;
    return LeerNumero(ValorSiPuede(QStringLiteral("SELECT PrecioStandard FROM ARTICULO WHERE Codigo = ?"), {CodigoArticulo}));
}

// Gives the date alone, with zero meaning no count to start from. HoraInventario takes that date
// and supplies the time; it answers zero for a zero date, so the two can be chained without a
// check between them.
TDateTime TMDAlmacen::FechaUltimoInventario(const QString& CodigoArticulo, TDateTime FechaActual)
{
    // Inventory counts are kept per lot: without lot control there is no
    // count to start from.
    if (!Interruptor(QStringLiteral("ControlNumeroLote")) || CodigoArticulo.isEmpty() || FechaActual.value() == 0)
        return TDateTime(0.0);
    // a date that cannot be read is none (logged)
    return LeerFecha(ValorSiPuede(QStringLiteral("SELECT MAX(Fecha) FROM MOVIMTO   WHERE CodigoArticulo = ?") +
                                      QStringLiteral("        AND TipoMovimiento = ") + ValorASQL(QStringLiteral("I")) +
                                      QStringLiteral("        AND Fecha <= ") + almacen::Fecha(FechaActual),
                                  {CodigoArticulo}));
}

// When several counts share the date, the earliest time is taken, so that a calculation starting
// there covers the later ones too.
TDateTime TMDAlmacen::HoraInventario(const QString& CodigoArticulo, TDateTime FechaInventario)
{
    if (!Interruptor(QStringLiteral("ControlNumeroLote")) || CodigoArticulo.isEmpty() || FechaInventario.value() == 0)
        return TDateTime(0.0);
    // a time that cannot be read is none (logged)
    const QVariant v = ValorSiPuede(QStringLiteral("SELECT MIN(Hora) FROM MOVIMTO  WHERE CodigoArticulo = ?") +
                                        QStringLiteral("   AND Fecha = ") + almacen::Fecha(FechaInventario) +
                                        QStringLiteral("   AND TipoMovimiento = ") + ValorASQL(QStringLiteral("I")),
                                    {CodigoArticulo});
    // MIN over no rows still returns one row, holding null, so the missing count shows up here as
    // a null value.
    if (v.isNull())
        return TDateTime(0.0);
    const TDateTime t = LeerFecha(v);
    // Drops whole days and keeps the time of day in whole seconds: 2.25 leaves 0.25, which is
    // 21600 seconds, and 21600 / 86400 gives 0.25 again.
    return TDateTime(double(Segundos(TDateTime(t.value() - std::floor(t.value())))) / 86400.0);
}

// ------------------------------------------------------------ master rows

bool TMDAlmacen::AltaArticulo(const QString& CodigoArticulo)
{
    // Two conditions come before the creation: an explicit "SI" to a question whose default is
    // "NO", and "Total" access to the article program. Failing either returns false with nothing
    // written.
    QString respuesta;
    MensajeConfirmacion(QStringLiteral("No existe el Artículo. ¿Desea crearlo ahora?"), QStringLiteral("NO"), respuesta);
    if (respuesta != QLatin1String("SI"))
        return false;
    const QString usuario = fGENEINIC ? fGENEINIC->CodigoUsuarioActual : QString();
    if (!ModuloDatos ||
        ModuloDatos->TipoAccesoPrograma(usuario, QStringLiteral("Maestro de Artículos")) != QLatin1String("Total")) {
        MensajeAdvertencia(QStringLiteral("¡Ud. no tiene autorización para dar de alta artículos!"));
        return false;
    }
    // The positions follow the field list passed to MantenerRegistroSinTabla below: description,
    // VAT type, minimum, maximum and order point. Adding or moving a field means changing this
    // list, the SELECT and that field list together.
    QStringList defecto{QString(), QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0")};
    try {
        const db::Result a = Conexion().exec(
            QStringLiteral("SELECT Descripcion, TipoIVA, StockMinimo, StockMaximo, PuntoPedido FROM ARTICULO WHERE Codigo = ") +
            ValorASQL(CodigoArticulo));
        if (!a.rows.isEmpty()) {
            const QVariantList f = a.rows[0];
            defecto[0] = f.value(0).toString();
            defecto[1] = QString::number(f.value(1).toInt());
            for (int k = 2; k < 5; ++k)
                defecto[k] = FloatToStr(LeerNumero(f.value(k)));
        }
    } catch (const db::DbError&) {
        // an unreadable row leaves the plain defaults, as a new article has
    }
    return ModuloDatos->MantenerRegistroSinTabla(QStringLiteral("ARTICULO"), CodigoArticulo,
                                                 QStringLiteral("Descripcion;TipoIVA;StockMinimo;StockMaximo;PuntoPedido"),
                                                 defecto.join(QLatin1Char(';')), QStringLiteral("Insertar"), QString());
}

// Adds the article to a warehouse with the stock limits copied from its master row. A missing
// article is first created with an automatic description, so the warehouse row has something to
// copy from. A warehouse row that already exists is not looked for here.
bool TMDAlmacen::AltaArticuloAlmacen(const QString& CodigoArticulo, const QString& CodigoAlmacen)
{
    try {
        const QString lectura = QStringLiteral("SELECT StockMinimo, StockMaximo, PuntoPedido FROM ARTICULO WHERE Codigo = ") +
                                ValorASQL(CodigoArticulo);
        db::Result a = Conexion().exec(lectura);
        if (a.rows.isEmpty()) {
            Conexion().exec(QStringLiteral("INSERT INTO ARTICULO (Codigo, Descripcion)   VALUES (") + ValorASQL(CodigoArticulo) +
                            QStringLiteral(", ") + ValorASQL(QStringLiteral("Descripción auto ") + CodigoArticulo) +
                            QStringLiteral(")"));
            // The insert names only the code and description, so the row is read again to pick up
            // the limits the database gave it.
            a = Conexion().exec(lectura);
        }
        const QVariantList v = a.rows.isEmpty() ? QVariantList{} : a.rows[0];
        Conexion().exec(QStringLiteral("INSERT INTO ALMACEN (CodigoArticulo, CodigoAlmacen, StockMinimo, StockMaximo, "
                                       "PuntoPedido)   VALUES (") +
                        ValorASQL(CodigoArticulo) + QStringLiteral(", ") + ValorASQL(CodigoAlmacen) + QStringLiteral(", ") +
                        Numero(LeerNumero(v.value(0))) + QStringLiteral(", ") + Numero(LeerNumero(v.value(1))) +
                        QStringLiteral(", ") + Numero(LeerNumero(v.value(2))) + QStringLiteral(")"));
        return true;
    } catch (const std::exception&) {
        // an insert that failed makes the row missing: the caller must know
        return false;
    }
}

// True leaves Articulo on the article's row and in edit mode, so the caller has to post or cancel
// it. An empty code is also true, with nothing located or locked.
bool TMDAlmacen::HaBloqueadoArticulo(const QString& CodigoArticulo)
{
    if (CodigoArticulo.isEmpty())
        return true;
    if (!AbrirTabla(Articulo))
        return false;
    if (!Articulo->Locate(QStringLiteral("Codigo"), CodigoArticulo)) {
        MensajeAdvertencia(QStringLiteral("¡ Error: No existe el artículo ") + CodigoArticulo + QStringLiteral(" !"));
        return false;
    }
    for (;;) {
        try {
            Articulo->Edit();
            return true;
        } catch (const std::exception&) {
            // Any failure of Edit is treated as a locked row, and there is no limit on the
            // attempts: the loop ends when Edit works or the retry is declined.
            if (!ReintentarRegistroBloqueado())
                return false;
        }
    }
}

// Warns and nothing more: no result goes back, so the movement is not stopped by it. Cantidad is
// what is about to leave and is subtracted from the present stock, so the check belongs before the
// posting; afterwards the quantity would count twice.
void TMDAlmacen::ComprobacionAlertaStockArticulo(const QString& CodigoArticulo, const QString& CodigoAlmacen,
                                                 const QString& Version, const QString& NumeroLote,
                                                 const QString& Ubicacion, double Cantidad)
{
    const QString modo = Parametro(QStringLiteral("AlertaStockArticulo"));
    if (CodigoArticulo.isEmpty() || modo.isEmpty() || modo == QLatin1String("Ninguna"))
        return;
    double minimo = 0, puntoPedido = 0;
    // an article or warehouse row that cannot be read gives no alert (logged)
    db::Result a;
    if (!LeerSiPuede(QStringLiteral("SELECT Comportamiento, StockMinimo, PuntoPedido FROM ARTICULO WHERE Codigo = ?"),
                     {CodigoArticulo}, a) ||
        a.rows.isEmpty())
        return;
    const QString c = a.rows[0].value(0).toString();
    if (c == QLatin1String("Sin Stock") || c == QLatin1String("Sin Movimientos"))
        return;
    minimo = LeerNumero(a.rows[0].value(1));
    puntoPedido = LeerNumero(a.rows[0].value(2));
    // With warehouse control on, an article that has no row for this warehouse gives no alert.
    if (Interruptor(QStringLiteral("ControlAlmacenes")) && !CodigoAlmacen.isEmpty()) {
        db::Result r;
        if (!LeerSiPuede(QStringLiteral("SELECT CodigoArticulo FROM ALMACEN   WHERE CodigoArticulo = ?    AND CodigoAlmacen= ?"),
                         {CodigoArticulo, CodigoAlmacen}, r) ||
            r.rows.isEmpty())
            return;
    }
    // This mode checks the exact warehouse, version, lot and location given. Taking 5 from a stock
    // of 5 leaves 0 and stays silent; taking 6 leaves -1 and warns.
    if (modo == QLatin1String("Sin Stock")) {
        if (StockArticulo(CodigoArticulo, CodigoAlmacen, Version, NumeroLote, Ubicacion) - Cantidad < 0)
            MensajeAdvertencia(QStringLiteral("Alerta: Artículo ") + CodigoArticulo + QStringLiteral(" sin stock"));
        return;
    }
    // The limits belong to the article, not to a lot, so version, lot and location are left blank
    // here. With a stock of 12, a quantity of 3 and a minimum of 10, the rest is 9 and the alert
    // appears; a rest of exactly 10 does not raise it.
    const double resto = StockArticulo(CodigoArticulo, CodigoAlmacen, QString(), QString(), QString()) - Cantidad;
    if (modo == QLatin1String("Bajo Minimo") && resto < minimo)
        MensajeAdvertencia(QStringLiteral("Alerta: Artículo ") + CodigoArticulo + QStringLiteral(" bajo stock mínimo"));
    else if (modo == QLatin1String("Punto Pedido") && resto < puntoPedido)
        MensajeAdvertencia(QStringLiteral("Alerta: Artículo ") + CodigoArticulo + QStringLiteral(" bajo punto de pedido"));
}

// ------------------------------------------------------------- lot numbers

namespace {

// The lot counter of PARAALMA's row, taken by one UPDATE that advances it,
// inside the posting's unit of work: another user's posting waits for the
// row (or runs again after a lock conflict) instead of finding it changed,
// the number goes back with a posting that fails, and no dataset is left in
// edit mode.
int TomarContadorLote(db::Connection& c, int IdRegistro)
{
    int valor = 0;
    EnTransaccion(c, [&] {
        c.exec(QStringLiteral("UPDATE PARAALMA SET ContadorNLote = ContadorNLote + 1 WHERE IdRegistro = ?"), {IdRegistro});
        const db::Result r = c.exec(QStringLiteral("SELECT ContadorNLote FROM PARAALMA WHERE IdRegistro = ?"), {IdRegistro});
        // The exception leaves the transaction block before it completes, so a missing parameter
        // row ends the posting instead of yielding a lot without its number.
        if (r.rows.isEmpty())
            throw EAbort(QStringLiteral("¡El contador de números de lote no existe!"));
        // The UPDATE has already advanced the counter, so the number taken is one less than the
        // value read: a counter of 7 becomes 8 and this lot gets 7.
        valor = r.rows[0].value(0).toInt() - 1;
    });
    return valor;
}

}  // namespace

// Only an exact "NO" turns the automatic lot off; a blank parameter does not. The type is compared
// directly with EOF and EDF, so it must arrive as a code and not as a description. Each call that
// uses the counter consumes a number, so it should be called once per lot.
QString TMDAlmacen::AsignaNumeroLoteAutomatico(const QString& TipoMovimiento, int NumeroDocumento, int LineaDocumento)
{
    if (Parametro(QStringLiteral("ControlNumeroLote")) == QLatin1String("NO"))
        return QString();
    const bool produccion = TipoMovimiento == QLatin1String("EOF") || TipoMovimiento == QLatin1String("EDF");
    // Production lots may include the order's own lot, so an Orden table that cannot be opened
    // gives an empty lot and leaves the counter untouched.
    if (produccion && !AbrirTabla(Orden))
        return QString();
    PiezasLote piezas;
    piezas.Prefijo = Parametro(QStringLiteral("PrefijoNLote"));
    piezas.TipoMovimiento = TipoMovimiento;
    piezas.NumeroDocumento = NumeroDocumento;
    piezas.LineaDocumento = LineaDocumento;
    if (produccion) {
        const db::Result o =
            Conexion().exec(QStringLiteral("SELECT NumeroLote FROM ORDEN   WHERE Numero = ") + Entero(NumeroDocumento));
        piezas.LoteOrden = o.rows.isEmpty() ? QString() : o.rows[0].value(0).toString();
    }
    // The open dataset only tells whether the counter is in use, zero meaning it is not. Its value
    // may be out of date, so the number itself comes from the database through TomarContadorLote.
    if (Parametros->Active() && !Parametros->IsEmpty() &&
        Parametros->FieldByName(QStringLiteral("ContadorNLote"))->AsInteger() != 0) {
        piezas.ConContador = true;
        piezas.Contador = TomarContadorLote(Conexion(), Parametros->FieldByName(QStringLiteral("IdRegistro"))->AsInteger());
    }
    return ComponerLoteAutomatico(piezas);
}

// Prices a production entry after it has been posted; a row of another type, or a number that does
// not exist, is left alone. Only Precio and Importe change, so the stored averages take in the new
// price when the article is next walked. The ledger lock has effect only inside a transaction,
// which the caller must have open.
void TMDAlmacen::AsignarPrecioMovimiento(int NumeroMovimiento)
{
    const db::Result fila = Leer(QStringLiteral("SELECT CodigoArticulo, TipoMovimiento, NumeroDocumento, LineaDocumento, "
                                                "Cantidad   FROM MOVIMTO   WHERE Numero = ") +
                                 Entero(NumeroMovimiento));
    if (fila.rows.isEmpty())
        return;
    auto valor = [&](const char* campo) { return fila.value(0, QString::fromLatin1(campo)).toString(); };
    if (valor("TipoMovimiento") != QLatin1String("EOF"))
        return;
    const QString articulo = valor("CodigoArticulo");
    double precio = 0;
    // The result is not checked: a closed or empty parameter table leaves the field null, and the
    // price is then calculated from the order instead of taken from the standard price.
    AbrirTabla(ParametrosProduccion);
    TField* tipo = ParametrosProduccion->Active() && !ParametrosProduccion->IsEmpty()
                       ? ParametrosProduccion->FindField(QStringLiteral("TipoCalculoCostes"))
                       : nullptr;
    if (tipo && tipo->AsString() == QLatin1String("A Precio Standard")) {
        precio = bd::Numero(QStringLiteral("SELECT PrecioStandard   FROM ARTICULO  WHERE Codigo = ?"), {articulo},
                            QStringLiteral("Database"));
    } else {
        precio = Seam<CosteProduccion>::get().CalculaPrecioCosteUnitario(valor("NumeroDocumento").toInt(),
                                                                          valor("LineaDocumento").toInt(), TDateTime(0.0));
    }
    // Either source may yield zero; the assembly cost of the article is then used, and if that is
    // zero too, the row is written with a zero price.
    if (precio == 0)
        precio = PrecioCosteMontaje(articulo, QString());
    const double cantidad = LeerNumero(valor("Cantidad"));
    // a walk of the article in another transaction would write back the price it read
    BloquearLibro(Conexion(), articulo);
    // The amount is written with the price so that the two agree: 10 units at 2.5 store an Importe
    // of 25.
    bd::Ejecutar(QStringLiteral("UPDATE MOVIMTO   SET Precio = ") + Numero(precio) + QStringLiteral(", ") +
                     QStringLiteral("      Importe = ") + Numero(cantidad * precio) + QStringLiteral("  WHERE Numero = ") +
                     Entero(NumeroMovimiento),
                 {}, QStringLiteral("Database"));
}
