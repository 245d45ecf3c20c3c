// Article codes (own, alternative, EAN, drawing, a customer's or supplier's),
// the EAN-13 check digit, the traceability texts of movements and lots, the
// partner of a movement, and the default warehouses and locations.
#include "genew/helpers/TextosSQL.h"
#include "genew/helpers/Textos.h"
#include "genew/helpers/Valores.h"
#include "genew/records/EntradasBusqueda.h"
#include "platform/core/Numbers.h"
#include "platform/db/Connection.h"
#include "warehouse/AlmacenSQL.h"
#include "warehouse/TMDAlmacen.h"
#include "warehouse/TMDAlmacenExt.h"

#include <QDate>
#include <QGuiApplication>
#include <QRegularExpression>

using namespace almacen;

namespace {


// A document number that names one: 0 is the number of none.
bool Numerado(const QString& v) { return !v.isEmpty() && v != QLatin1String("0"); }

// Reads the first row only. An empty result, or a column beyond the row, gives an empty text, so
// callers may read cells without testing for rows first.
QString Celda(const db::Result& r, int columna)
{
    return r.rows.isEmpty() ? QString() : r.rows[0].value(columna).toString();
}

// The busy cursor while a lookup runs, the previous one back after it.
class CursorOcupado {
public:
    CursorOcupado()
    {
        // Override cursors belong to QGuiApplication. In a process that runs on a plain
        // QCoreApplication the cast gives null and the cursor is left alone.
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~CursorOcupado()
    {
        // Qt keeps override cursors on a stack, so each one set needs exactly one restore; doing
        // it in the destructor covers early returns and exceptions too.
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            QGuiApplication::restoreOverrideCursor();
    }
    // A copy would restore twice for one override and take away a cursor set by somebody else.
    CursorOcupado(const CursorOcupado&) = delete;
    CursorOcupado& operator=(const CursorOcupado&) = delete;
};

}  // namespace

// ------------------------------------------------------------- article codes

bool TMDAlmacen::ExisteCodigoArticulo(const QString& CualquierCodigo, QString& CodigoArticulo)
{
    // The output is cleared first, so on false the caller holds an empty code and not the one from
    // an earlier call.
    CodigoArticulo.clear();
    if (CualquierCodigo.isEmpty())
        return false;
    const QString& c = CualquierCodigo;
    // The article's own code is tried alone before the other codes. If X is the code of one
    // article and the alternative code of another, the first one is the answer.
    CodigoArticulo = bd::TextoDe(Valor(QStringLiteral("SELECT Codigo FROM ARTICULO  WHERE Codigo = ?"), {c}));
    // Reached only when no article has that code as its own. The same text is bound three times,
    // once per column, and TOP 1 keeps a single article when several share it.
    if (CodigoArticulo.isEmpty())
        CodigoArticulo =
            bd::TextoDe(Valor(QStringLiteral("SELECT TOP 1 Codigo FROM ARTICULO  WHERE CodigoAlternativo = ?") +
                                  QStringLiteral("     OR CodigoEAN = ?") + QStringLiteral("     OR NumeroPlano = ?"),
                              {c, c, c}));
    return !CodigoArticulo.isEmpty();
}

// Common body of the customer and supplier lookups, which differ only in table and column names.
// Those names are joined into the SQL as they are, so they must stay literals of the code; the
// typed code is bound as a parameter.
bool TMDAlmacen::ExisteCodigoCuentaArticulo(const char* Tabla, const char* TablaCodigos, const char* Campo, int Codigo,
                                            const QString& CualquierCodigo, QString& CodigoArticulo)
{
    CodigoArticulo.clear();
    const QString campo = QString::fromLatin1(Campo), codigos = QString::fromLatin1(TablaCodigos);
    // Account 0 means that none is known yet, so one is asked for through BuscarDatos on the
    // account table. A null answer ends the lookup with false.
    if (Codigo == 0) {
        const QVariant elegido = BuscarDatos(QString::fromLatin1(Tabla));
        if (elegido.isNull())
            return false;
        Codigo = VariantAEntero(elegido);
        // With no code typed, a second search limited to the chosen account offers its articles.
        // Choosing the account is enough for true here, so CodigoArticulo can still be empty on
        // return and the caller must look at it.
        if (CualquierCodigo.isEmpty()) {
            const QVariant articulo =
                BuscarDatos(codigos, QString(), campo + QLatin1Char('=') + QString::number(Codigo));
            if (!articulo.isNull())
                CodigoArticulo = articulo.toList().value(1).toString();
            return true;
        }
    }
    {
        // The wait cursor covers only this block: the searches above run before it is set, and it
        // is gone before the general lookup below starts.
        CursorOcupado cursor;
        CodigoArticulo =
            bd::TextoDe(Valor(QStringLiteral("SELECT CodigoArticulo FROM ") + codigos + QStringLiteral("  WHERE ") + campo +
                                  QStringLiteral(" = ") + Entero(Codigo) + QStringLiteral("  AND (CodigoArticulo = ?") +
                                  QStringLiteral("       OR CodigoAlternativo = ?") + QStringLiteral(")"),
                              {CualquierCodigo, CualquierCodigo}));
    }
    if (!CodigoArticulo.isEmpty())
        return true;
    // The account has no such code of its own, so the text is tried as a general article code:
    // own, alternative, EAN or drawing.
    return ExisteCodigoArticulo(CualquierCodigo, CodigoArticulo);
}

bool TMDAlmacen::ExisteCodigoClienteArticulo(int CodigoCliente, const QString& CualquierCodigo, QString& CodigoArticulo)
{
    // Both tests are needed: the method may be registered as extended while no extension module
    // exists, and the call through the pointer would then fail.
    if (EsMetodoExtendido(QStringLiteral("ExisteCodigoClienteArticulo")) && MDAlmacenExt)
        return MDAlmacenExt->ExisteCodigoClienteArticulo(CodigoCliente, CualquierCodigo, CodigoArticulo);
    return ExisteCodigoCuentaArticulo("CLIENTE", "CLIEARTI", "CodigoCliente", CodigoCliente, CualquierCodigo,
                                      CodigoArticulo);
}

bool TMDAlmacen::ExisteCodigoProveedorArticulo(int CodigoProveedor, const QString& CualquierCodigo,
                                               QString& CodigoArticulo)
{
    if (EsMetodoExtendido(QStringLiteral("ExisteCodigoProveedorArticulo")) && MDAlmacenExt)
        return MDAlmacenExt->ExisteCodigoProveedorArticulo(CodigoProveedor, CualquierCodigo, CodigoArticulo);
    return ExisteCodigoCuentaArticulo("PROVEEDR", "PROVARTI", "CodigoProveedor", CodigoProveedor, CualquierCodigo,
                                      CodigoArticulo);
}

bool TMDAlmacen::CodigoEAN(const QString& CodigoAntiguo, QString& CodigoNuevo)
{
    // Twelve digits are a code without its check digit. With thirteen the last one is ignored and
    // worked out again, so it may hold a wrong digit or another character. CodigoNuevo is written
    // only on success.
    if (CodigoAntiguo.size() != 12 && CodigoAntiguo.size() != 13)
        return false;
    const QString base = CodigoAntiguo.left(12);
    int suma = 0;
    for (int i = 0; i < 12; ++i) {
        if (base[i] < QLatin1Char('0') || base[i] > QLatin1Char('9'))
            return false;
        // Counting from the left, digits at even indexes weigh 1 and those at odd indexes weigh 3.
        suma += (base[i].unicode() - '0') * (i % 2 == 0 ? 1 : 3);
    }
    // For 123456789012 the weighted sum is 92, so the digit is 10 - 2 = 8 and the result
    // 1234567890128. The outer remainder turns the 10 of a sum such as 90 into 0.
    CodigoNuevo = base + QString::number((10 - suma % 10) % 10);
    return true;
}

// -------------------------------------------------------------- traceability

QString TMDAlmacen::TrazabilidadMovimiento(int NumeroMovimiento)
{
    const db::Result m =
        Leer(QStringLiteral("SELECT TipoMovimiento, NumeroDocumento, LineaDocumento FROM MOVIMTO WHERE Numero = ") +
             Entero(NumeroMovimiento));
    // A movement that does not exist has no trace and gives an empty text, like the types not
    // handled below.
    if (m.rows.isEmpty())
        return QString();
    const QString tipo = Celda(m, 0);
    // the document and its line are the row's whole numbers, written quoted as
    // the statements give them
    const QString documento = ValorASQL(Entero(bd::NumeroDe(m.rows[0].value(1)))),
                  linea = ValorASQL(Entero(bd::NumeroDe(m.rows[0].value(2))));
    QString texto;
    // Writes the separator only between parts, so a missing first part leaves no leading comma.
    // With all three parts an entry reads "Destino:A, N.Ped:12/3, N.Alb:45".
    auto anadir = [&](const QString& parte) { texto += (texto.isEmpty() ? QString() : QStringLiteral(", ")) + parte; };
    // The movement type tells which table the document number belongs to: EC and SDC point at
    // LENTRADA, SV and EDV at LALBARAN, and the four order types below at ORDEN.
    if (tipo == QLatin1String("EC") || tipo == QLatin1String("SDC")) {
        // The AND after the document number has no space before it. The closing quote of the
        // literal separates the two, so a bare number there would need a space added.
        const db::Result l =
            Leer(QStringLiteral("SELECT LE.Destino, LE.NumeroPedido, LE.LineaPedido, EN.NumeroAlbaran FROM LENTRADA LE "
                                "JOIN ENTRADA EN ON LE.NumeroRegistro = EN.NumeroRegistro WHERE LE.NumeroRegistro = ") +
                 documento + QStringLiteral("AND LE.Linea = ") + linea);
        if (!Celda(l, 0).isEmpty())
            texto = QStringLiteral("Destino:") + Celda(l, 0);
        if (Numerado(Celda(l, 1)))
            anadir(QStringLiteral("N.Ped:") + Celda(l, 1) + QLatin1Char('/') + Celda(l, 2));
        anadir(QStringLiteral("N.Alb:") + Celda(l, 3));
    } else if (tipo == QLatin1String("SV") || tipo == QLatin1String("EDV")) {
        const db::Result l = Leer(QStringLiteral("SELECT LA.NumeroFactura, LA.NumeroRegistro, LA.LineaRegistro FROM LALBARAN LA "
                                                 "WHERE LA.NumeroAlbaran = ") +
                                  documento + QStringLiteral("AND LA.Linea = ") + linea);
        // A number of 0 is treated like a missing one, so a line without invoice or order leaves
        // no "Fra:0" or "Reg.Ped:0/0" in the text.
        if (Numerado(Celda(l, 0)))
            texto = QStringLiteral("Fra:") + Celda(l, 0);
        if (Numerado(Celda(l, 1)))
            anadir(QStringLiteral("Reg.Ped:") + Celda(l, 1) + QLatin1Char('/') + Celda(l, 2));
    } else if (tipo == QLatin1String("EOF") || tipo == QLatin1String("EDF") || tipo == QLatin1String("SOF") ||
               tipo == QLatin1String("EDE")) {
        // The order's own number comes first; ORDENF is asked only when ORDEN gives none or 0. If
        // neither names one, the text stays empty.
        QString pedido = bd::TextoDe(Valor(QStringLiteral("SELECT O.NumeroPedido FROM ORDEN O WHERE O.Numero = ") + documento));
        if (!Numerado(pedido))
            pedido =
                bd::TextoDe(Valor(QStringLiteral("SELECT F.NumeroPedido FROM ORDENF F WHERE F.NumeroOrden = ") + documento));
        if (Numerado(pedido))
            texto = QStringLiteral("Reg.Ped:") + pedido;
    }
    return texto;
}

QString TMDAlmacen::TrazabilidadArticulo(const QString& CodigoArticulo, const QString& Version, const QString& NumeroLote)
{
    // the range condition writes its bounds (an empty version is empty or NULL)
    const db::Result r =
        Leer(QStringLiteral("SELECT DISTINCT TipoMovimiento, NumeroDocumento, LineaDocumento FROM MOVIMTO   WHERE "
                            "CodigoArticulo = ?  AND ") +
                 CondicionRangoSQL(QStringLiteral("Version"), Version, Version, QStringLiteral("ftString")) +
                 QStringLiteral("  AND NumeroLote = ?"),
             {CodigoArticulo, NumeroLote});
    QString texto;
    for (const QVariantList& f : r.rows) {
        const QString tipo = f.value(0).toString(), documento = f.value(1).toString(), linea = f.value(2).toString();
        if (tipo == QLatin1String("EOF"))
            texto += QStringLiteral("OF:") + documento + CRLF;
        else if (tipo == QLatin1String("SV") || tipo == QLatin1String("EDV"))
            texto += QStringLiteral("AL:") + documento + QLatin1Char('/') + linea + CRLF;
        else if (tipo == QLatin1String("EC") || tipo == QLatin1String("SDC"))
            texto += QStringLiteral("RE:") + documento + QLatin1Char('/') + linea + CRLF;
    }
    return texto;
}

QString TMDAlmacen::NombreCuentaMovimiento(int NumeroMovimiento)
{
    const db::Result m =
        Leer(QStringLiteral("SELECT TipoMovimiento, CodigoCuenta, NumeroDocumento, LineaDocumento FROM MOVIMTO WHERE Numero = ") +
             Entero(NumeroMovimiento));
    if (m.rows.isEmpty())
        return QString();
    const QString tipo = Celda(m, 0), cuenta = Celda(m, 1);
    // From here the type decides whether the account number is looked up in PROVEEDR or in
    // CLIENTE, since the same number can exist in both.
    bool proveedor = false;
    if (EsTipoMovimientoCliente(tipo)) {
        proveedor = false;
    } else if (EsTipoMovimientoProveedor(tipo)) {
        proveedor = true;
    } else if (tipo == QLatin1String("ET") || tipo == QLatin1String("ST")) {
        // ET and ST can belong to either kind of partner, so the type alone does not decide. The
        // account counts as a supplier when it equals the supplier of the LALBACOP line or,
        // failing that, the supplier of the ENTRADA record with that number. Otherwise it is read
        // as a customer.
        const QString copia = bd::TextoDe(Valor(QStringLiteral("SELECT CodigoProveedor FROM LALBACOP WHERE NumeroDocumento = ") +
                                                Entero(Celda(m, 2).toLongLong()) + QStringLiteral(" AND Linea = ") +
                                                Entero(Celda(m, 3).toLongLong())));
        // The empty test keeps a missing LALBACOP row from matching a movement that has no
        // account.
        proveedor = !copia.isEmpty() && copia == cuenta;
        if (!proveedor)
            proveedor = bd::TextoDe(Valor(QStringLiteral("SELECT CodigoProveedor FROM ENTRADA WHERE NumeroRegistro = ?"),
                                          {m.rows[0].value(2)})) == cuenta;
    } else {
        // Movements of other types have no partner to name.
        return QString();
    }
    return bd::TextoDe(Valor((proveedor ? QStringLiteral("SELECT Nombre FROM PROVEEDR WHERE Codigo = ?")
                                        : QStringLiteral("SELECT Nombre FROM CLIENTE WHERE Codigo = ?")),
                             {m.rows[0].value(1)}));
}

// ------------------------------------------------- warehouses and locations

QString TMDAlmacen::CodigoAlmacenSalida(int CodigoCliente, const QString& CodigoArticulo)
{
    // Without warehouse control there is no warehouse to suggest. With it, the article's own
    // warehouse goes before the general parameter AlmacenSalida.
    if (!Interruptor(QStringLiteral("ControlAlmacenes")))
        return QString();
    const QString almacen =
        bd::TextoDe(Valor(QStringLiteral("SELECT CodigoAlmacen FROM ARTICULO WHERE Codigo = ?"), {CodigoArticulo}));
    return almacen.isEmpty() ? Parametro(QStringLiteral("AlmacenSalida")) : almacen;
}

QString TMDAlmacen::UbicacionEntrada(const QString& CodigoAlmacen)
{
    // Reads the warehouse row whatever the control switches say; UbicacionEntradaAlmacen is the
    // one that respects them.
    return bd::TextoDe(Valor(QStringLiteral("SELECT UbicacionEntrada FROM NALMACEN WHERE Codigo = ?"), {CodigoAlmacen}));
}

QString TMDAlmacen::UbicacionSalida(int NumeroOrden) { return QString(); }

QString TMDAlmacen::UbicacionEntradaAlmacen(const QString& CodigoAlmacen)
{
    // The order of the two tests matters. Without location control the answer is empty; with it
    // but without warehouse control, one parameter serves the whole company; only with both is the
    // warehouse's own row read.
    if (!Interruptor(QStringLiteral("ControlUbicaciones")))
        return QString();
    if (!Interruptor(QStringLiteral("ControlAlmacenes")))
        return Parametro(QStringLiteral("UbicacionEntrada"));
    return bd::TextoDe(Valor(QStringLiteral("SELECT UbicacionEntrada FROM NALMACEN WHERE Codigo = ?"), {CodigoAlmacen}));
}

QString TMDAlmacen::UbicacionSalidaAlmacen(const QString& CodigoAlmacen)
{
    // Same three cases as for the entry location, read from the departure parameter and column.
    if (!Interruptor(QStringLiteral("ControlUbicaciones")))
        return QString();
    if (!Interruptor(QStringLiteral("ControlAlmacenes")))
        return Parametro(QStringLiteral("UbicacionSalida"));
    return bd::TextoDe(Valor(QStringLiteral("SELECT UbicacionSalida FROM NALMACEN WHERE Codigo = ?"), {CodigoAlmacen}));
}

QString TMDAlmacen::UbicacionEntradaProceso(const QString& CodigoProceso)
{
    QString u;
    // The switch guards only the location of the process itself. When that is empty, the steps
    // below still look for a general one with the switch off.
    if (Interruptor(QStringLiteral("ControlUbicaciones")))
        u = bd::TextoDe(Valor(QStringLiteral("SELECT UbicacionEntrada FROM PROCESO WHERE Codigo = ?"), {CodigoProceso}));
    if (!u.isEmpty())
        return u;
    if (!Interruptor(QStringLiteral("ControlAlmacenes")))
        return Parametro(QStringLiteral("UbicacionEntrada"));
    // With warehouse control on, a process without location of its own takes that of the warehouse
    // named by AlmacenProduccion.
    return bd::TextoDe(Valor(QStringLiteral("SELECT UbicacionEntrada FROM NALMACEN WHERE Codigo = ?"),
                             {Parametro(QStringLiteral("AlmacenProduccion"))}));
}

QString TMDAlmacen::UbicacionSalidaProceso(const QString& CodigoProceso)
{
    QString u;
    // Follows the same steps as UbicacionEntradaProceso: the process first, then the parameter or
    // the production warehouse, all for departures.
    if (Interruptor(QStringLiteral("ControlUbicaciones")))
        u = bd::TextoDe(Valor(QStringLiteral("SELECT UbicacionSalida FROM PROCESO WHERE Codigo = ?"), {CodigoProceso}));
    if (!u.isEmpty())
        return u;
    if (!Interruptor(QStringLiteral("ControlAlmacenes")))
        return Parametro(QStringLiteral("UbicacionSalida"));
    return bd::TextoDe(Valor(QStringLiteral("SELECT UbicacionSalida FROM NALMACEN WHERE Codigo = ?"),
                             {Parametro(QStringLiteral("AlmacenProduccion"))}));
}

QString TMDAlmacen::UbicacionSalidaOF(const QString& NumeroOrden)
{
    if (!Interruptor(QStringLiteral("ControlUbicaciones")))
        return QString();
    if (!Interruptor(QStringLiteral("ControlAlmacenes")))
        return Parametro(QStringLiteral("UbicacionSalida"));
    // the order number is compared as the whole number it is
    bool numerico = false;
    // The text " 125 " is trimmed and bound as the number 125. A text that is not a whole number
    // is bound as it came.
    const qlonglong orden = NumeroOrden.trimmed().toLongLong(&numerico);
    QString almacen = bd::TextoDe(Valor(QStringLiteral("SELECT CodigoAlmacen FROM ORDEN WHERE Numero = ?"),
                                        {numerico ? QVariant(orden) : QVariant(NumeroOrden)}));
    // An order that is missing, or that names no warehouse, falls back to the production
    // warehouse.
    if (almacen.isEmpty())
        almacen = Parametro(QStringLiteral("AlmacenProduccion"));
    return bd::TextoDe(Valor(QStringLiteral("SELECT UbicacionSalida FROM NALMACEN WHERE Codigo = ?"), {almacen}));
}

QString TMDAlmacen::UbicacionSalidaOT(const QString& NumeroOrden)
{
    if (!Interruptor(QStringLiteral("ControlUbicaciones")))
        return QString();
    if (!Interruptor(QStringLiteral("ControlAlmacenes")))
        return Parametro(QStringLiteral("UbicacionSalida"));
    // The location comes from the warehouse in the parameter AlmacenFabricacion, so it is the same
    // for all order numbers.
    return bd::TextoDe(Valor(QStringLiteral("SELECT UbicacionSalida FROM NALMACEN WHERE Codigo = ?"),
                             {Parametro(QStringLiteral("AlmacenFabricacion"))}));
}

QString TMDAlmacen::CalculaUbicacionesArticulo(const QString& CodigoArticulo, const QString& Parametros)
{
    // Parametros holds its values by name. A missing HastaFecha becomes a date far in the future,
    // so the range below can always be written with both ends.
    QString hasta = GetValorTexto(QStringLiteral("HastaFecha"), Parametros);
    if (hasta.isEmpty())
        hasta = DateToStr(TDateTime::fromQDate(QDate(9940, 12, 31)));
    // Without a first date every movement up to the last one counts.
    QString desde = GetValorTexto(QStringLiteral("DesdeFecha"), Parametros);
    const TDateTime limite = TDateTime::fromQDate(QDate(1900, 1, 1));
    if (desde.isEmpty())
        desde = DateToStr(limite);
    else if (TextoANumero(desde) < limite.value())
        desde = DateToStr(TDateTime::fromQDate(QDate(1990, 1, 1)));
    // One date condition is built here and shared by the four value lists below.
    const QString ventana = CondicionRangoSQL(QStringLiteral("Fecha"), desde, hasta, QStringLiteral("ftDateTime"));
    // Lists the distinct non-empty values of one MOVIMTO column for the article within the dates.
    // A dimension that is not controlled gives an empty list without a query, and sorting keeps
    // the output order stable. The column name goes into the SQL as it is, so pass literals only.
    auto valores = [&](const char* campo, bool controlado) {
        QStringList lista;
        if (controlado) {
            const QString c = QString::fromLatin1(campo);
            const db::Result r =
                Leer(QStringLiteral("SELECT DISTINCT ") + c + QStringLiteral(" FROM MOVIMTO   WHERE CodigoArticulo = ?  AND ") +
                         c + QStringLiteral(" <> ''  AND ") + c + QStringLiteral(" IS NOT NULL   AND ") + ventana,
                     {CodigoArticulo});
            for (const QVariantList& f : r.rows)
                lista << f.value(0).toString();
            lista.sort();
        }
        return lista;
    };
    const QStringList ubicaciones = valores("Ubicacion", true);
    // Stock without a location has no place in this list, so the other three queries are not run.
    if (ubicaciones.isEmpty())
        return QString();
    QStringList almacenes = valores("CodigoAlmacen", Interruptor(QStringLiteral("ControlAlmacenes")));
    QStringList versiones = valores("Version", Interruptor(QStringLiteral("ControlVersion")));
    QStringList lotes = valores("NumeroLote", Interruptor(QStringLiteral("ControlNumeroLote")));
    // An empty list would stop the nested loops below from running at all, so it gets one empty
    // entry. Two locations, one warehouse, no versions and three lots make 2 x 1 x 1 x 3 = 6 stock
    // queries.
    for (QStringList* l : {&almacenes, &versiones, &lotes})
        if (l->isEmpty())
            *l << QString();
    QString texto;
    for (const QString& u : ubicaciones)
        for (const QString& a : almacenes)
            for (const QString& v : versiones)
                for (const QString& l : lotes) {
                    // The dates above only pick which combinations are tried; the stock itself is
                    // asked without them. The call takes version before lot, while the output line
                    // writes location, warehouse, lot, version and stock.
                    const double stock = StockArticulo(CodigoArticulo, a, v, l, u);
                    // Negative stock is listed too; only combinations at exactly zero are dropped.
                    if (stock != 0)
                        texto += u + QLatin1Char('|') + a + QLatin1Char('|') + l + QLatin1Char('|') + v + QLatin1Char('|') +
                                 FloatToStr(stock) + QLatin1Char('|') + CRLF;
                }
    return texto;
}
