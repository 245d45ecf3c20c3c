// Lots and versions (lot proposals by expiry, reserved lots, the lot
// movements windows list, versions and their routes, lot rounding) and the
// units of measure of an article or an outsourced operation.
#include "components/QZLDatabase.h"
#include "components/QZLQuery.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/helpers/Documentos.h"
#include "genew/helpers/PlantillasNumero.h"
#include "genew/helpers/TextosSQL.h"
#include "genew/helpers/Textos.h"
#include "genew/helpers/Valores.h"
#include "genew/framework/Mensajes.h"
#include "genew/framework/TfGENEINIC.h"
#include "platform/core/Numbers.h"
#include "platform/db/Connection.h"
#include "warehouse/AlmacenGenerales.h"
#include "warehouse/AlmacenSQL.h"
#include "warehouse/TMDAlmacen.h"
#include "warehouse/TMDAlmacenExt.h"

#include <QDate>
#include <QRegularExpression>
#include <cmath>

using namespace almacen;

namespace {


// The whole part of the value counts days and the fraction is the time, so floor leaves today at
// midnight.
TDateTime Hoy() { return TDateTime(std::floor(Now().value())); }

// A date of the parameter text; Defecto when it names none.
TDateTime FechaParametro(const QString& Parametros, const QString& Nombre, TDateTime Defecto)
{
    // The value is read as a day number, not as a written date.
    const QString v = GetValorTexto(Nombre, Parametros);
    if (v.isEmpty())
        return Defecto;
    return TDateTime(TextoANumero(v));
}

}  // namespace

// ------------------------------------------------------------------- lots

bool TMDAlmacen::EsLoteReservado(const QString& CodigoArticulo, const QString& NumeroLote)
{
    // The extension answers instead only when the method is listed as extended and the extension
    // exists; otherwise the code below runs. The other extendable methods here start with the same
    // test.
    if (EsMetodoExtendido(QStringLiteral("EsLoteReservado")) && MDAlmacenExt)
        return MDAlmacenExt->EsLoteReservado(CodigoArticulo, NumeroLote);
    if (CodigoArticulo.isEmpty())
        return false;
    // A lot is reserved when an order that is not "Cerrada" has "article;lot" within its reserved
    // lots: for article A1 and lot L7 the pattern is %A1;L7%. With an empty lot it becomes %A1;%,
    // which matches whichever lot of the article is reserved. A read that fails counts as not
    // reserved.
    db::Result r;
    // the pattern stays written: the translator rewrites LIKE patterns (a
    // bound one is refused on PostgreSQL)
    return LeerSiPuede(QStringLiteral("SELECT Numero FROM ORDEN WHERE Situacion <> ? AND NumerosLoteReservados LIKE ") +
                           ValorASQL(QStringLiteral("%") + CodigoArticulo + QStringLiteral(";") + NumeroLote + QStringLiteral("%")),
                       {QStringLiteral("Cerrada")}, r) &&
        !r.rows.isEmpty();
}

QString TMDAlmacen::ListaNumerosLote(const QString& CodigoAlmacen, const QString& CodigoArticulo,
                                     const QString& NumerosLotePorDefecto, double Cantidad, const QString& TipoUnidad)
{
    return ListaNumerosLote(CodigoAlmacen, CodigoArticulo, NumerosLotePorDefecto, Cantidad, TipoUnidad, QString());
}

// Proposes lots to cover Cantidad, one per line as "lot;quantity;expiry;warehouse;". The caller's
// lots go first, in their order and without expiry; then those found in the movements, earliest
// expiry first; a last line with an empty lot holds what is still uncovered. Cantidad 0 means no
// limit, so lots are listed with their whole stock. An unknown article gives an empty text.
QString TMDAlmacen::ListaNumerosLote(const QString& CodigoAlmacen, const QString& CodigoArticulo,
                                     const QString& NumerosLotePorDefecto, double Cantidad, const QString& TipoUnidad,
                                     const QString& Version)
{
    if (EsMetodoExtendido(QStringLiteral("ListaNumerosLote")) && MDAlmacenExt)
        return MDAlmacenExt->ListaNumerosLote(CodigoAlmacen, CodigoArticulo, NumerosLotePorDefecto, Cantidad,
                                              TipoUnidad, Version);
    db::Result art;
    if (!LeerSiPuede(QStringLiteral("SELECT UnidadAlternativaCompra, UnidadAlternativaVenta FROM ARTICULO WHERE Codigo = ?"),
                     {CodigoArticulo}, art) ||
        art.rows.isEmpty())
        return QString();
    // Taken from TipoUnidad, not from the unit chosen below, so a sale is still a sale when the
    // article has no sales unit. It rules the second stage alone: reserved lots among the caller's
    // are skipped for sales too.
    const bool saltarReservados = TipoUnidad != QLatin1String("Venta");
    QString tipo = TipoUnidad;
    // Without an alternative unit there is nothing to convert to, so the quantities stay in the
    // unit of measure.
    if ((tipo == QLatin1String("Compra") && art.rows[0].value(0).toString().isEmpty()) ||
        (tipo == QLatin1String("Venta") && art.rows[0].value(1).toString().isEmpty()))
        tipo = QStringLiteral("Medida");
    auto convertir = [&](double q) {
        if (tipo == QLatin1String("Compra"))
            return ConvertirCantidad(q, CodigoArticulo, QStringLiteral("MedidaACompra"));
        if (tipo == QLatin1String("Venta"))
            return ConvertirCantidad(q, CodigoArticulo, QStringLiteral("MedidaAVenta"));
        return q;
    };
    QStringList lineas;
    double tomado = 0;
    // The quantity a lot adds, capped to what is still asked for.
    auto tomar = [&](double q) {
        // With 10 asked for and 7 taken, a lot of 5 adds 3; a further lot would add 0, and lots
        // that add 0 are not listed. The call changes tomado, so it comes after the checks that
        // can discard a lot.
        if (Cantidad != 0 && Cantidad <= tomado + q)
            q = Cantidad - tomado;
        tomado += q;
        return q;
    };
    for (const QString& lote : NumerosLotePorDefecto.split(QRegularExpression(QStringLiteral("\r?\n")), Qt::SkipEmptyParts)) {
        if (EsLoteReservado(CodigoArticulo, lote))
            continue;
        const double stock = StockArticulo(CodigoArticulo, CodigoAlmacen, QString(), lote, QString());
        if (stock <= 0)
            continue;
        const double q = tomar(convertir(stock));
        if (q > 0)
            lineas << lote + QLatin1Char(';') + FloatToStr(q) + QStringLiteral(";;") + CodigoAlmacen + QLatin1Char(';');
    }
    // With lot control on, movements before the last inventory are left out of the search. A date
    // of 0 means no lower limit.
    const TDateTime inventario =
        Interruptor(QStringLiteral("ControlNumeroLote")) ? FechaUltimoInventario(CodigoArticulo, Hoy()) : TDateTime(0.0);
    QString sql = QStringLiteral("SELECT NumeroLote, MAX(FechaCaducidad) FROM MOVIMTO   WHERE CodigoArticulo = ?");
    QVariantList valores {CodigoArticulo};
    if (inventario.value() != 0)
        sql += QStringLiteral("    AND Fecha >= ") + almacen::Fecha(inventario);
    // This is a first sieve: one past movement with stock brings the lot in, even if it has been
    // used up since. The loop below asks StockArticulo for the stock that counts.
    sql += QStringLiteral("    AND StockLote > 0");
    if (!CodigoAlmacen.isEmpty()) {
        sql += QStringLiteral(" AND CodigoAlmacen = ?");
        valores << CodigoAlmacen;
    }
    sql += QStringLiteral("  GROUP BY NumeroLote") + QStringLiteral("  ORDER BY MAX(FechaCaducidad) ASC, NumeroLote");
    db::Result lotes;
    LeerSiPuede(sql, valores, lotes);
    // With no lot in the movements, a single empty one still lets stock without a lot number be
    // proposed. A read that fails and leaves no rows ends up here as well.
    if (lotes.rows.isEmpty())
        lotes.rows.append(QVariantList{QString(), QVariant()});
    for (const QVariantList& fila : lotes.rows) {
        if (Cantidad != 0 && tomado >= Cantidad)
            break;
        const QString lote = fila.value(0).toString();
        // A lot already proposed is not proposed twice; matched as a whole
        // lot, not as the end of another's number.
        bool propuesto = false;
        for (const QString& l : lineas)
            propuesto = propuesto || l.startsWith(lote + QLatin1Char(';'));
        if (propuesto)
            continue;
        // The empty lot is asked for with the text "En Blanco", not with an empty argument.
        const double stock = StockArticulo(CodigoArticulo, CodigoAlmacen, Version,
                                           lote.isEmpty() ? QStringLiteral("En Blanco") : lote, QStringLiteral("Todas"));
        if (stock <= 0)
            continue;
        if (saltarReservados && EsLoteReservado(CodigoArticulo, lote))
            continue;
        const double q = tomar(convertir(stock));
        const TDateTime caducidad = LeerFecha(fila.value(1));
        if (q > 0)
            lineas << lote + QLatin1Char(';') + FloatToStr(q) + QLatin1Char(';') +
                          (fila.value(1).isNull() ? QString() : DateToStr(caducidad)) + QLatin1Char(';') + CodigoAlmacen +
                          QLatin1Char(';');
    }
    // If 10 are asked for and the lots give 6 and 3, this adds ";1;;" and the warehouse. Unlike
    // the lines above, it has no closing semicolon.
    if (Cantidad != 0 && tomado < Cantidad)
        lineas << QStringLiteral(";") + FloatToStr(Cantidad - tomado) + QStringLiteral(";;") + CodigoAlmacen;
    return lineas.join(CRLF);
}

// A lot exists when its last movement is not older than the article's last inventory. With lot
// control off the inventory date is 0, so one dated movement is enough. A last date of 0 stands
// for no movement.
bool TMDAlmacen::ExisteNumeroLote(const QString& CodigoArticulo, const QString& NumeroLote)
{
    if (CodigoArticulo.isEmpty())
        return false;
    const TDateTime ultima = LeerFecha(
        ValorSiPuede(QStringLiteral("SELECT MAX(Fecha) FROM MOVIMTO   WHERE CodigoArticulo = ?        AND NumeroLote = ?"),
                     {CodigoArticulo, NumeroLote}));
    const TDateTime inventario =
        Interruptor(QStringLiteral("ControlNumeroLote")) ? FechaUltimoInventario(CodigoArticulo, Hoy()) : TDateTime(0.0);
    return ultima.value() != 0 && ultima.value() >= inventario.value();
}

// The document number alone can bring movements of other types, so just the EOF rows are kept. A
// lot with several such movements is repeated, in the order of the document lines.
QString TMDAlmacen::ListaNumerosLoteOF(int NumeroOrden)
{
    if (NumeroOrden == 0)
        return QString();
    db::Result r;
    LeerSiPuede(QStringLiteral("SELECT TipoMovimiento, NumeroLote FROM MOVIMTO WHERE NumeroDocumento = ") + Entero(NumeroOrden) +
                    QStringLiteral(" ORDER BY NumeroDocumento, LineaDocumento, Numero"),
                {}, r);
    QStringList lotes;
    for (const QVariantList& f : r.rows)
        if (f.value(0).toString() == QLatin1String("EOF"))
            lotes << f.value(1).toString();
    return lotes.join(CRLF);
}

// Works in two steps. First it finds the lots with movements between the dates and asks
// StockLoteFecha for the stock of each at the last date, which also returns a movement number in
// n. Then MovLote is opened with the movements of those numbers whose stock lies within the
// limits.
void TMDAlmacen::CargarDatosMovLote(TQZLQuery* MovLote, const QString& CodigoArticulo, const QString& Parametros)
{
    const TDateTime hasta = FechaParametro(Parametros, QStringLiteral("HastaFecha"), TDateTime::fromQDate(QDate(9940, 12, 31)));
    // Without a first date every movement up to the last one counts.
    TDateTime desde = FechaParametro(Parametros, QStringLiteral("DesdeFecha"), TDateTime::fromQDate(QDate(1900, 1, 1)));
    if (desde.value() < TDateTime::fromQDate(QDate(1900, 1, 1)).value())
        desde = TDateTime::fromQDate(QDate(1990, 1, 1));
    const QString textoDesde = GetValorTexto(QStringLiteral("DesdeStock"), Parametros);
    const QString textoHasta = GetValorTexto(QStringLiteral("HastaStock"), Parametros);
    double minimo = textoDesde.isEmpty() ? -999999999.0 : TextoANumeroPuntoDecimal(textoDesde, QString());
    const double maximo = textoHasta.isEmpty() ? 999999999.0 : TextoANumeroPuntoDecimal(textoHasta, QString());
    // With neither name in the parameters the minimum goes just above zero, so only lots with
    // stock enter. The test is on the name, not on its value: "HastaStock=5" alone, or
    // "DesdeStock=" with nothing after it, leaves the minimum open and also admits lots at zero or
    // below.
    if (!Parametros.contains(QLatin1String("DesdeStock=")) && !Parametros.contains(QLatin1String("HastaStock=")))
        minimo = 0.000001;
    db::Result lotes;
    LeerSiPuede(QStringLiteral("SELECT DISTINCT NumeroLote   FROM MOVIMTO   WHERE CodigoArticulo = ?        AND NOT(NumeroLote "
                               "IS NULL) AND NumeroLote <> ''         AND Fecha >= ") +
                    almacen::Fecha(desde) + QStringLiteral("        AND Fecha <= ") + almacen::Fecha(hasta),
                {CodigoArticulo}, lotes);
    QStringList numeros;
    for (const QVariantList& f : lotes.rows) {
        int n = 0;
        const double stock = StockLoteFecha(CodigoArticulo, f.value(0).toString(), hasta, n);
        if (minimo <= stock && stock <= maximo)
            numeros << QString::number(n);
    }
    // Closed first, because its database and its text are changed next.
    MovLote->Close();
    if (fGENEINIC && fGENEINIC->Database)
        MovLote->SetDatabaseName(fGENEINIC->Database->DatabaseName());
    // An empty IN list is not valid SQL, so with no lots a condition on number -1 takes its place
    // and the query still opens with its columns.
    MovLote->SQL.SetText(QStringLiteral("SELECT M1.CodigoArticulo, M1.NumeroLote, M1.StockLote,        M1.Fecha, M1.Hora, "
                                        "M1.Numero, M1.FechaCaducidad,        M1.Ubicacion   FROM MOVIMTO M1 ") +
                         (numeros.isEmpty() ? QStringLiteral("   WHERE Numero = -1")
                                            : QStringLiteral(" WHERE Numero IN (") + numeros.join(QStringLiteral(", ")) +
                                                  QStringLiteral(") ")) +
                         QStringLiteral("  ORDER BY M1.CodigoArticulo, M1.NumeroLote"));
    if (!TModuloDatos::EjecutarQuery(MovLote, QString()))
        MensajeAdvertencia(QStringLiteral("Error cargando datos de lotes"));
}

// Builds the text without running it, so the values are written in through ValorASQL instead of
// bound. Each lot is represented by its latest movement by date, hour and number, and appears only
// if that movement left stock. It must also not be earlier than the article's last movement of
// type I; without such a movement the date is not checked.
QString TMDAlmacen::SentenciaSQLMovLote(const QString& CodigoArticulo, const QString& CodigoAlmacen)
{
    const QString a = ValorASQL(CodigoArticulo);
    QString sql =
        QStringLiteral("SELECT DISTINCT M1.Numero, M1.CodigoArticulo, M1.NumeroLote, M1.Fecha, M1.Hora, M1.StockLote, "
                       "M1.TipoMovimiento, M1.CodigoAlmacen, M1.FechaCaducidad, M1.Ubicacion ") +
        QStringLiteral("  FROM MOVIMTO M1 ") + QStringLiteral("  WHERE M1.CodigoArticulo = ") + a +
        QStringLiteral("     AND NOT(M1.NumeroLote IS NULL) AND M1.NumeroLote <> ") + ValorASQL(QString()) +
        QStringLiteral("     AND M1.Numero = ") + QStringLiteral("         (SELECT TOP 1 Numero ") +
        QStringLiteral("          FROM MOVIMTO M2 ") +
        QStringLiteral("          WHERE M1.CodigoArticulo = M2.CodigoArticulo AND ") +
        QStringLiteral("                M1.NumeroLote = M2.NumeroLote ") +
        QStringLiteral("          ORDER BY Fecha DESC, Hora DESC, Numero DESC) ") + QStringLiteral("     AND M1.StockLote > 0 ") +
        QStringLiteral("     AND ((Fecha >= (SELECT CAST(MAX(Fecha) AS DATE) FROM MOVIMTO ") +
        QStringLiteral("                     WHERE CodigoArticulo = ") + a + QStringLiteral(" AND TipoMovimiento = 'I')) OR ") +
        QStringLiteral("          ((SELECT MAX(Fecha) FROM MOVIMTO ") + QStringLiteral("            WHERE CodigoArticulo = ") +
        a + QStringLiteral(" AND TipoMovimiento = 'I') IS NULL))");
    // This filters the movement already chosen, not the subquery: a lot whose latest movement
    // belongs to another warehouse is not listed. It has to be added before the ORDER BY.
    if (!CodigoAlmacen.isEmpty())
        sql += QStringLiteral(" AND CodigoAlmacen = ") + ValorASQL(CodigoAlmacen);
    sql += QStringLiteral(" ORDER BY M1.NumeroLote, M1.Fecha, M1.Hora");
    // Works on the finished text, so the cast above must stay written as " AS DATE": if it already
    // said " AS DATETIME", this would turn it into " AS DATETIMETIME".
    return sql.replace(QStringLiteral(" AS DATE"), QStringLiteral(" AS DATETIME"));
}

// --------------------------------------------------------------- versions

QString TMDAlmacen::ListaVersiones(const QString& CodigoArticulo)
{
    if (EsMetodoExtendido(QStringLiteral("ListaVersiones")) && MDAlmacenExt)
        return MDAlmacenExt->ListaVersiones(CodigoArticulo);
    db::Result r;
    if (!LeerSiPuede(QStringLiteral("SELECT Version, OtrasVersiones FROM ARTICULO   WHERE Codigo = ?"), {CodigoArticulo}, r) ||
        r.rows.isEmpty())
        return QString();
    // The other versions are separated by blanks or line ends. The current one goes first, so its
    // spelling wins over a repeat in other case: "B" with "a b C" gives a, B, C.
    QString otras = r.rows[0].value(1).toString();
    otras.replace(QLatin1Char(' '), CRLF);
    const QStringList partes =
        (r.rows[0].value(0).toString() + CRLF + otras).split(QRegularExpression(QStringLiteral("\r?\n")));
    // A sorted list that ignores duplicates, compared without regard to case.
    QStringList lista;
    for (const QString& v : partes) {
        bool repetida = false;
        for (const QString& w : lista)
            repetida = repetida || QString::compare(v, w, Qt::CaseInsensitive) == 0;
        if (!repetida)
            lista << v;
    }
    std::sort(lista.begin(), lista.end(),
              [](const QString& x, const QString& y) { return QString::compare(x, y, Qt::CaseInsensitive) < 0; });
    // CRLF follows each version, the last one included, so splitting the text yields an empty
    // piece at the end.
    QString texto;
    for (const QString& v : lista)
        texto += v + CRLF;
    return texto;
}

// Case is ignored. With the list built by ListaVersiones, an empty Version is found even for an
// unknown article, because splitting that text always yields an empty piece.
bool TMDAlmacen::ExisteVersion(const QString& CodigoArticulo, const QString& Version)
{
    if (EsMetodoExtendido(QStringLiteral("ExisteVersion")) && MDAlmacenExt)
        return MDAlmacenExt->ExisteVersion(CodigoArticulo, Version);
    for (const QString& v : ListaVersiones(CodigoArticulo).split(CRLF))
        if (QString::compare(v, Version, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString TMDAlmacen::VersionActual(const QString& CodigoArticulo)
{
    return ValorSiPuede(QStringLiteral("SELECT Version FROM ARTICULO   WHERE Codigo = ?"), {CodigoArticulo}).toString();
}

// Gives the lowest route code of the version, among routes "En Vigor" or with an empty Situacion;
// the option "IncluirDisconinuadas", spelt that way, lifts this condition. If the version has no
// route, the answer is the text "null" when "GetRutaNula" is asked for, and otherwise the lowest
// route of the article, whatever its version.
QString TMDAlmacen::VersionARuta(const QString& CodigoArticulo, const QString& Version, const QString& Opciones)
{
    QString condicion;
    if (!Opciones.contains(QLatin1String("IncluirDisconinuadas")))
        condicion = QStringLiteral(" AND (Situacion = ") + ValorASQL(QStringLiteral("En Vigor")) +
                    QStringLiteral("       OR Situacion = ") + ValorASQL(QString()) + QStringLiteral(")");
    const QString articulo = QStringLiteral("   WHERE CodigoArticulo = ?") + condicion;
    const QString version = QStringLiteral("  AND Version = ?");
    QString ruta = bd::TextoDe(
        ValorSiPuede(QStringLiteral("SELECT MIN(CodigoRuta) FROM RUTA") + articulo + version, {CodigoArticulo, Version}, true));
    // An empty text is ambiguous here: MIN gives null when no row matches, and the empty code when
    // that is the lowest. The count that follows tells the two apart.
    if (!ruta.isEmpty())
        return ruta;
    // A version whose route has the empty code keeps it.
    if (bd::EnteroDe(ValorSiPuede(QStringLiteral("SELECT COUNT(CodigoRuta) FROM RUTA") + articulo + version,
                                  {CodigoArticulo, Version}, true)) > 0)
        return QString();
    if (Opciones.contains(QLatin1String("GetRutaNula")))
        return QStringLiteral("null");
    return bd::TextoDe(ValorSiPuede(QStringLiteral("SELECT MIN(CodigoRuta) FROM RUTA") + articulo, {CodigoArticulo}, true));
}

// If several rows share the route, the highest version in the database's text order is returned.
QString TMDAlmacen::RutaAVersion(const QString& CodigoArticulo, const QString& CodigoRuta)
{
    return ValorSiPuede(QStringLiteral("SELECT MAX(Version) FROM RUTA   WHERE CodigoArticulo = ?  AND CodigoRuta = ?"),
                        {CodigoArticulo, CodigoRuta})
        .toString();
}

// The result is the minimum plus whole steps of LoteOptimo. With minimum 50, step 20 and quantity
// 75, the excess 25 / 20 = 1.25 goes up to 2 and gives 90. No minimum gives plain multiples of the
// step; no step gives the larger of minimum and quantity; with neither the quantity is returned as
// it is. The zero cases come first because LoteOptimo divides.
double TMDAlmacen::CalcularLoteOptimo(double LoteMinimo, double LoteOptimo, double Cantidad)
{
    // Adding almost a half before rounding takes a fraction up and keeps a whole number: 1.25
    // becomes 1.749999 and rounds to 2, while 2 becomes 2.499999 and stays 2. A full half would
    // put whole numbers right on the rounding limit.
    auto arriba = [](double x) { return Redondear(static_cast<long double>(x) + 0.499999L); };
    if (LoteMinimo == 0)
        return LoteOptimo == 0 ? Cantidad : LoteOptimo * arriba(Cantidad / LoteOptimo);
    if (LoteOptimo == 0)
        return std::max(LoteMinimo, Cantidad);
    return LoteMinimo > Cantidad ? LoteMinimo : LoteMinimo + LoteOptimo * arriba((Cantidad - LoteMinimo) / LoteOptimo);
}

// ------------------------------------------------------------------ units

namespace {

// The operation of an order an order-operation reference names.
struct OperacionOF {
    int orden = 0, secuencia = 0;
    // True only when both numbers could be read; otherwise ConvertirCantidad and
    // TieneUnidadAlternativa treat the text as an article code.
    bool valida = false;
};
OperacionOF OperacionDeReferencia(const QString& Codigo)
{
    OperacionOF o;
    if (!Codigo.contains(QLatin1String("OF:")))
        return o;
    o.valida = TryStrToInt(ParteDocumento(QStringLiteral("OF"), Codigo), o.orden) &&
               TryStrToInt(ParteDocumento(QStringLiteral("SEC"), Codigo), o.secuencia);
    return o;
}

}  // namespace

// The purchase factor works in opposite directions. For an order operation MedidaACompra
// multiplies: 24 with factor 0.5 gives 12. For an article it divides: 24 with factor 12 gives 2.
// An operation without a row in OORDEN goes on to the article query. Unknown modes, unknown
// articles and zero article factors return Cantidad unchanged.
double TMDAlmacen::ConvertirCantidad(double Cantidad, const QString& CodigoArticulo, const QString& Modo)
{
    if (EsMetodoExtendido(QStringLiteral("ConvertirCantidad")) && MDAlmacenExt)
        return MDAlmacenExt->ConvertirCantidad(Cantidad, CodigoArticulo, Modo);
    const OperacionOF o = OperacionDeReferencia(CodigoArticulo);
    if (o.valida) {
        db::Result op;
        if (LeerSiPuede(QStringLiteral("SELECT FactorConversionCompra FROM OORDEN WHERE NumeroOrden = ") + Entero(o.orden) +
                            QStringLiteral(" AND NumeroSecuencia = ") + Entero(o.secuencia),
                        {}, op) &&
            !op.rows.isEmpty()) {
            // This branch rounds its results, with the product or quotient worked out in long
            // double first; the article conversions below are not rounded.
            const double f = LeerNumero(op.rows[0].value(0));
            if (Modo == QLatin1String("MedidaACompra"))
                return Redondear(static_cast<long double>(Cantidad) * f);
            if (Modo == QLatin1String("CompraAMedida") && f != 0)
                return Redondear(static_cast<long double>(Cantidad) / f);
            return Cantidad;
        }
    }
    const db::Result r = Leer(
        QStringLiteral("SELECT FactorConversionVenta, FactorConversionCompra FROM ARTICULO WHERE Codigo = ?"), {CodigoArticulo});
    if (r.rows.isEmpty())
        return Cantidad;
    const double venta = LeerNumero(r.rows[0].value(0)), compra = LeerNumero(r.rows[0].value(1));
    if (Modo == QLatin1String("MedidaACompra") && compra != 0)
        return ValorFinito(Cantidad / compra, Cantidad);
    if (Modo == QLatin1String("MedidaAVenta") && venta != 0)
        return ValorFinito(Cantidad / venta, Cantidad);
    if (Modo == QLatin1String("CompraAMedida") && compra != 0)
        return Cantidad * compra;
    if (Modo == QLatin1String("VentaAMedida") && venta != 0)
        return Cantidad * venta;
    return Cantidad;
}

void TMDAlmacen::TextosUnidades(const QString& CodigoArticulo, QString& UnidadMedida, QString& UnidadCompra,
                                QString& UnidadVenta)
{
    const db::Result r = Leer(
        QStringLiteral("SELECT UnidadMedida, UnidadAlternativaCompra, UnidadAlternativaVenta FROM ARTICULO WHERE Codigo = ?"),
        {CodigoArticulo});
    // For an unknown article the list is empty and value() gives an invalid variant, which reads
    // as an empty text. The three outputs are therefore overwritten in either case.
    const QVariantList v = r.rows.isEmpty() ? QVariantList() : r.rows[0];
    UnidadMedida = v.value(0).toString();
    UnidadCompra = v.value(1).toString();
    UnidadVenta = v.value(2).toString();
}

// An order operation with a factor other than 0 has an alternative unit whatever the Modo.
// Otherwise it takes both the general parameter at "SI" and a unit text in the article; modes
// other than Compra and Venta give false.
bool TMDAlmacen::TieneUnidadAlternativa(const QString& CodigoArticulo, const QString& Modo)
{
    const OperacionOF o = OperacionDeReferencia(CodigoArticulo);
    if (o.valida) {
        const db::Result op = Leer(QStringLiteral("SELECT FactorConversionCompra FROM OORDEN WHERE NumeroOrden = ") +
                                   Entero(o.orden) + QStringLiteral(" AND NumeroSecuencia = ") + Entero(o.secuencia));
        if (!op.rows.isEmpty() && !op.rows[0].value(0).isNull() && LeerNumero(op.rows[0].value(0)) != 0)
            return true;
    }
    QString medida, compra, venta;
    TextosUnidades(CodigoArticulo, medida, compra, venta);
    if (Modo == QLatin1String("Compra"))
        return ParametroGeneral(QStringLiteral("CantidadUdAltCompra")) == QLatin1String("SI") && !compra.isEmpty();
    if (Modo == QLatin1String("Venta"))
        return ParametroGeneral(QStringLiteral("CantidadUdAltVenta")) == QLatin1String("SI") && !venta.isEmpty();
    return false;
}

// Modes other than Venta answer true without reading the article. For sales just an explicit "NO"
// denies it, so an empty field counts as yes.
bool TMDAlmacen::TieneTarifasEnUnidadAlternativa(const QString& CodigoArticulo, const QString& Modo)
{
    if (Modo != QLatin1String("Venta"))
        return true;
    return bd::TextoDe(Valor(QStringLiteral("SELECT TarifasUdAltVenta FROM ARTICULO WHERE Codigo = ?"), {CodigoArticulo})) !=
        QLatin1String("NO");
}

// Cantidad is written as it comes, without converting it, so the caller must pass it in the unit
// that Modo will show. An unknown mode gives an empty text, not the bare number.
QString TMDAlmacen::TextoCantidad(const QString& CodigoArticulo, double Cantidad, const QString& Modo)
{
    const QString q = FormatFloat(PlantillaNumerica(1) + QStringLiteral(" ;;0 "), Cantidad);
    if (Modo.section(QLatin1Char(';'), 0, 0) == QString::fromUtf8("Subcontratación")) {
        // Here Modo carries the supplier after the semicolon, and CodigoArticulo is an order
        // operation reference whose OF and SEC parts must be numbers. The route comes from the
        // order, the component and operation from its OORDEN row, and together with the supplier
        // they pick the unit in PROVOPE. Without that row or unit the quantity goes alone.
        const int proveedor = StrToInt(Modo.section(QLatin1Char(';'), 1, 1));
        const int orden = StrToInt(ParteDocumento(QStringLiteral("OF"), CodigoArticulo));
        const int secuencia = StrToInt(ParteDocumento(QStringLiteral("SEC"), CodigoArticulo));
        const db::Result op =
            Leer(QStringLiteral("SELECT O.CodigoRuta, OO.CodigoComponente, OO.NumeroOperacion FROM ORDEN O JOIN "
                                "OORDEN OO ON OO.NumeroOrden = O.Numero WHERE O.Numero = ") +
                 Entero(orden) + QStringLiteral(" AND OO.NumeroSecuencia = ") + Entero(secuencia));
        if (op.rows.isEmpty())
            return q;
        const QString unidad =
            bd::TextoDe(Valor(QStringLiteral("SELECT UnidadMedida FROM PROVOPE WHERE CodigoProveedor = ") + Entero(proveedor) +
                                  QStringLiteral(" AND CodigoArticulo = ? AND CodigoRuta = ? AND NumeroOperacion = ") +
                                  Entero(op.rows[0].value(2).toInt()),
                              {bd::TextoDe(op.rows[0].value(1)), bd::TextoDe(op.rows[0].value(0))}));
        return unidad.isEmpty() ? q : q + QLatin1Char(' ') + unidad;
    }
    QString medida, compra, venta;
    TextosUnidades(CodigoArticulo, medida, compra, venta);
    // The same two conditions as TieneUnidadAlternativa sets for an article; if either fails, the
    // unit of measure is shown. Change both places together.
    if (Modo == QLatin1String("Compra"))
        return q + QLatin1Char(' ') +
               (ParametroGeneral(QStringLiteral("CantidadUdAltCompra")) == QLatin1String("SI") && !compra.isEmpty() ? compra : medida);
    if (Modo == QLatin1String("Venta"))
        return q + QLatin1Char(' ') +
               (ParametroGeneral(QStringLiteral("CantidadUdAltVenta")) == QLatin1String("SI") && !venta.isEmpty() ? venta : medida);
    if (Modo == QLatin1String("Medida"))
        return q + QLatin1Char(' ') + medida;
    return QString();
}
