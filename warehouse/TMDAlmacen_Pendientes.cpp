// Pending quantities of articles and order lines, the database functions of
// order lines, receipt dates, and availability.
#include "components/QZLDatabase.h"
#include "components/QZLTable.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/helpers/PlantillasNumero.h"
#include "genew/framework/TfGENEINIC.h"
#include "platform/db/SqlTranslator.h"
#include "warehouse/AlmacenComun.h"
#include "warehouse/AlmacenSQL.h"
#include "warehouse/TFuncionesSQL.h"
#include "warehouse/TMDAlmacen.h"
#include "warehouse/TMDAlmacenExt.h"

#include <cmath>

using namespace almacen;

namespace almacen {

// Reads both alternative units and their factors in one query, for Convertir and
// UnidadAlternativaEnUso to work on without going back to the database. An article without a row
// gives the struct as constructed; existe is set to true only when the row was found.
UnidadesArticulo LeerUnidades(const QString& CodigoArticulo)
{
    UnidadesArticulo u;
    const db::Result f = Filas(QStringLiteral("SELECT UnidadMedida, UnidadAlternativaCompra, FactorConversionCompra, "
                                              "UnidadAlternativaVenta, FactorConversionVenta FROM ARTICULO WHERE Codigo = ?"),
                               {CodigoArticulo});
    if (f.rows.isEmpty())
        return u;
    const QVariantList& v = f.rows[0];
    u.existe = true;
    u.unidadMedida = bd::TextoDe(v.value(0));
    u.unidadCompra = bd::TextoDe(v.value(1));
    u.factorCompra = bd::NumeroDe(v.value(2));
    u.unidadVenta = bd::TextoDe(v.value(3));
    u.factorVenta = bd::NumeroDe(v.value(4));
    return u;
}

// The text of Modo picks both factor and direction: "Compra" anywhere in it takes the purchase
// factor, otherwise the sale factor, and an ending of "AMedida" multiplies while other endings
// divide. With a purchase factor of 12, "CompraAMedida" turns 5 into 60 and "MedidaACompra" turns
// 60 into 5.
double Convertir(const UnidadesArticulo& u, double Cantidad, const QString& Modo)
{
    const bool compra = Modo.contains(QLatin1String("Compra"));
    const double factor = compra ? u.factorCompra : u.factorVenta;
    // A factor of 0 means no conversion, which also keeps the division below from dividing by
    // zero.
    if (factor == 0)
        return Cantidad;
    return Modo.endsWith(QLatin1String("AMedida")) ? Cantidad * factor : Cantidad / factor;
}

// The alternative unit counts only when the general parameter is "SI" and the article names such a
// unit. Modo must be exactly "Compra" or "Venta" here, not the longer words Convertir takes;
// another word gives false.
bool UnidadAlternativaEnUso(const UnidadesArticulo& u, const QString& Modo)
{
    if (Modo == QLatin1String("Compra"))
        return ParametroGeneral(QStringLiteral("CantidadUdAltCompra")) == QLatin1String("SI") && !u.unidadCompra.isEmpty();
    if (Modo == QLatin1String("Venta"))
        return ParametroGeneral(QStringLiteral("CantidadUdAltVenta")) == QLatin1String("SI") && !u.unidadVenta.isEmpty();
    return false;
}

}  // namespace almacen

// ------------------------------------------------ database functions of lines

namespace {

// Whole-day literals of states inside the function bodies.
const QString kPendiente = QStringLiteral("'Pendiente'");

// The quantity shipped of a customer-order line and received of a
// purchase-order line, as the list forms sum them.
QString Enviada(const QString& n, const QString& l)
{
    // The arguments are SQL text, either the function's own parameters or columns of an outer row,
    // so the same subquery works alone and correlated. SUM over no rows is NULL, hence the ISNULL
    // to 0.
    return QStringLiteral("(SELECT ISNULL(SUM(LA.Cantidad), 0) FROM dbo.LALBARAN LA WHERE LA.NumeroRegistro = ") + n +
           QStringLiteral(" AND LA.LineaRegistro = ") + l + QStringLiteral(")");
}
QString Recibida(const QString& n, const QString& l)
{
    return QStringLiteral("(SELECT ISNULL(SUM(LE.Cantidad), 0) FROM dbo.LENTRADA LE WHERE LE.NumeroPedido = ") + n +
           QStringLiteral(" AND LE.LineaPedido = ") + l + QStringLiteral(")");
}
// Leaves the line out on purpose of its callers' text: it sums the receipts of the whole order,
// for the states in which ImportePteRecibirMOriginalPedido does the same.
QString RecibidaPedido(const QString& n)
{
    return QStringLiteral("(SELECT ISNULL(SUM(LE.Cantidad), 0) FROM dbo.LENTRADA LE WHERE LE.NumeroPedido = ") + n +
           QStringLiteral(")");
}
// The rest of a quantity when positive.
QString Resto(const QString& cantidad, const QString& hecho)
{
    // Both texts appear twice and are not wrapped here, so each must be a single column or a
    // bracketed subquery for the subtraction to bind rightly. A NULL quantity fails the comparison
    // and falls to the 0.
    return QStringLiteral("CASE WHEN ") + cantidad + QStringLiteral(" > ") + hecho + QStringLiteral(" THEN ") + cantidad +
           QStringLiteral(" - ") + hecho + QStringLiteral(" ELSE 0 END");
}
// An amount with three discounts, each step rounded to the decimals of the
// currency (rounding half away from zero on decimals, as the module does).
QString ConDescuentos(const QString& importe, const QString& alias, const QString& decimales)
{
    // The cast makes ROUND work on an exact decimal, so a half is not lost to a binary fraction
    // just below it.
    auto r = [&](const QString& x) {
        return QStringLiteral("ROUND(CAST(") + x + QStringLiteral(" AS DECIMAL(28,10)), ") + decimales + QStringLiteral(")");
    };
    // Each pass wraps the text built so far in a further ROUND call, so the appended
    // multiplication applies to the whole amount. An amount of 100 with discounts of 10 and 5 goes
    // to 90 and then 85.5. A NULL discount counts as 0, and dividing by 100.0 keeps whole-number
    // discounts from being cut to 0 by integer division.
    QString a = r(importe);
    for (const char* d : {"Dto1", "Dto2", "Dto3"})
        a = r(a + QStringLiteral(" * (1 - ISNULL(") + alias + QLatin1Char('.') + QLatin1String(d) +
              QStringLiteral(", 0) / 100.0)"));
    return a;
}
QString DecimalesDe(const QString& moneda)
{
    // A currency of NULL or 0 is looked up as currency 1, and a currency without a row or without
    // decimals rounds to 2.
    return QStringLiteral("ISNULL((SELECT M.Decimales FROM dbo.MONEDA M WHERE M.Codigo = CASE WHEN ISNULL(") + moneda +
           QStringLiteral(", 0) = 0 THEN 1 ELSE ") + moneda + QStringLiteral(" END), 2)");
}
// Into the base currency as ValorAlCambio does: times the rate, or divided
// by it when the rate is inverted; rounded to the base currency's decimals.
QString AlCambio(const QString& importe, const QString& cambio)
{
    // A rate of NULL or 0 becomes 1, which also protects the division in the inverted case.
    const QString c = QStringLiteral("(CASE WHEN ISNULL(") + cambio + QStringLiteral(", 0) = 0 THEN 1 ELSE ") + cambio +
                      QStringLiteral(" END)");
    // With a rate of 1.1, an amount of 100 becomes 110, or 90.91 when TipoCambioInvertido is 'SI'
    // and the base currency has two decimals. A NULL setting counts as not inverted. The amount is
    // put in twice and unbracketed, so it must arrive as one closed expression, such as the ROUND
    // that ConDescuentos returns.
    return QStringLiteral("ROUND(CAST(CASE WHEN ISNULL((SELECT TOP 1 PG.TipoCambioInvertido FROM dbo.PARAGENE PG), '') = 'SI' "
                          "THEN ") +
           importe + QStringLiteral(" / ") + c + QStringLiteral(" ELSE ") + importe + QStringLiteral(" * ") + c +
           QStringLiteral(" END AS DECIMAL(28,10)), ISNULL((SELECT TOP 1 MB.Decimales FROM dbo.MONEDA MB, dbo.PARAGENE PB "
                          "WHERE MB.Codigo = PB.CodigoMonedaBase), 2))");
}

}  // namespace

void TMDAlmacen::RegistrarFuncionesPedido()
{
    // The static local runs the registration on the first call, and later calls do nothing. The
    // start-up call comes from funcionesPedidoOfrecidas further down; it relies on kPendiente
    // being defined above it, since objects of one source file are initialised in the order they
    // are written.
    static const bool registradas = [] {
        const QString n = QStringLiteral("@NumeroRegistro"), l = QStringLiteral("@Linea");
        // Parameters are matched by position with what Args writes in a call, so number comes
        // before line here too.
        db::RegisterInlineFunction(QStringLiteral("fnKessar_CantidadEnviadaPedido"), {n, l}, Enviada(n, l));
        // Only a line in state 'Pendiente' has something left to ship: 10 ordered and 4 shipped
        // give 6, and the same line in another state gives 0.
        const QString pteEnviar = QStringLiteral("CASE WHEN LP.Estado = ") + kPendiente + QStringLiteral(" THEN ") +
                                  Resto(QStringLiteral("LP.Cantidad"), Enviada(QStringLiteral("LP.NumeroRegistro"), QStringLiteral("LP.Linea"))) +
                                  QStringLiteral(" ELSE 0 END");
        // Ends with the bracket that closes the "(SELECT " its users open, so the two pieces must
        // stay together.
        const QString lineaPedido = QStringLiteral(" FROM dbo.LPEDIDO LP WHERE LP.NumeroRegistro = ") + n +
                                    QStringLiteral(" AND LP.Linea = ") + l + QStringLiteral(")");
        db::RegisterInlineFunction(QStringLiteral("fnKessar_CantidadPteEnviarPedido"), {n, l},
                                   QStringLiteral("(SELECT ") + pteEnviar + lineaPedido);
        // The brackets make the whole CASE the factor multiplied by the price. The alias P is not
        // defined in this text; the statement that uses it has to join PEDIDO under that name.
        const QString importeEnviar = ConDescuentos(QStringLiteral("(") + pteEnviar + QStringLiteral(") * ISNULL(LP.Precio, 0)"),
                                                    QStringLiteral("LP"), DecimalesDe(QStringLiteral("P.CodigoMoneda")));
        // 'MonedaOriginal' keeps the amount in the order's currency, and another kind brings it
        // into the base currency. The outer join keeps a line whose order header is absent; it is
        // then valued with the decimals of currency 1 and a rate of 1.
        db::RegisterInlineFunction(
            QStringLiteral("fnKessar_ImportePteEnviarPedido"), {n, l, QStringLiteral("@TipoCalculo")},
            QStringLiteral("(SELECT CASE WHEN @TipoCalculo = 'MonedaOriginal' THEN ") + importeEnviar + QStringLiteral(" ELSE ") +
                AlCambio(importeEnviar, QStringLiteral("P.Cambio")) +
                QStringLiteral(" END FROM dbo.LPEDIDO LP LEFT OUTER JOIN dbo.PEDIDO P ON P.NumeroRegistro = LP.NumeroRegistro "
                               "WHERE LP.NumeroRegistro = ") +
                n + QStringLiteral(" AND LP.Linea = ") + l + QStringLiteral(")"));

        // From here on the purchase side, whose lines are keyed by NumeroPedido instead of
        // NumeroRegistro.
        const QString p = QStringLiteral("@NumeroPedido");
        db::RegisterInlineFunction(QStringLiteral("fnKessar_CantidadRecibidaPedido"), {p, l}, Recibida(p, l));
        const QString lineaCompra = QStringLiteral(" FROM dbo.LPEDIDOC LC WHERE LC.NumeroPedido = ") + p +
                                    QStringLiteral(" AND LC.Linea = ") + l + QStringLiteral(")");
        // The purchase counterpart of pteEnviar: the line must be 'Pendiente', and its own
        // receipts are taken from the quantity ordered.
        db::RegisterInlineFunction(
            QStringLiteral("fnKessar_CantidadPteRecibirPedido"), {p, l},
            QStringLiteral("(SELECT CASE WHEN LC.Estado = ") + kPendiente + QStringLiteral(" THEN ") +
                Resto(QStringLiteral("LC.Cantidad"), Recibida(QStringLiteral("LC.NumeroPedido"), QStringLiteral("LC.Linea"))) +
                QStringLiteral(" ELSE 0 END") + lineaCompra);
        // as ImportePteRecibirMOriginalPedido, then into the base currency
        const QString pteImporte =
            QStringLiteral("CASE WHEN LC.Estado = 'Terminado' THEN 0 WHEN LC.Estado = ") + kPendiente + QStringLiteral(" THEN ") +
            Resto(QStringLiteral("LC.Cantidad"), Recibida(QStringLiteral("LC.NumeroPedido"), QStringLiteral("LC.Linea"))) +
            QStringLiteral(" ELSE ") + Resto(QStringLiteral("LC.Cantidad"), RecibidaPedido(QStringLiteral("LC.NumeroPedido"))) +
            QStringLiteral(" END");
        // The quantity in pteImporte depends on the state. 'Terminado' leaves 0, 'Pendiente' takes
        // off the line's own receipts, and other states take off the receipts of the whole order.
        // For a line of 10 with 4 received on it and 7 on the order, that gives 0, 6 or 3, which
        // is then priced and discounted in the order's currency.
        const QString importeRecibir = ConDescuentos(QStringLiteral("(") + pteImporte + QStringLiteral(") * ISNULL(LC.Precio, 0)"),
                                                     QStringLiteral("LC"), DecimalesDe(QStringLiteral("PC.CodigoMoneda")));
        // There is no kind parameter on this side: the function answers in the base currency, and
        // ImportePteRecibirMOriginalPedido works out the original currency in code. The alias PC
        // used in the amount comes from the join here.
        db::RegisterInlineFunction(
            QStringLiteral("fnKessar_ImportePteRecibirPedido"), {p, l},
            QStringLiteral("(SELECT ") + AlCambio(importeRecibir, QStringLiteral("PC.Cambio")) +
                QStringLiteral(" FROM dbo.LPEDIDOC LC LEFT OUTER JOIN dbo.PEDIDOC PC ON PC.NumeroPedido = LC.NumeroPedido "
                               "WHERE LC.NumeroPedido = ") +
                p + QStringLiteral(" AND LC.Linea = ") + l + QStringLiteral(")"));
        // The value only gives the static something to hold; what matters is that the
        // registrations have run.
        return true;
    }();
    Q_UNUSED(registradas);
}

namespace {
// Every statement of the program may call them, from its start.
const bool funcionesPedidoOfrecidas = (TMDAlmacen::RegistrarFuncionesPedido(), true);
}  // namespace

// ------------------------------------------------------ pending to manufacture

double TMDAlmacen::PendienteFabricacion(const QString& CodigoArticulo)
{
    // The list is built all the same and dropped, so the total cannot drift from the one
    // PendienteFabricacionYLista gives.
    QString lista;
    return PendienteFabricacionYLista(CodigoArticulo, lista);
}

double TMDAlmacen::PendienteFabricacionYLista(const QString& CodigoArticulo, QString& Lista)
{
    // Cleared before the test, so a caller who passes a used string gets an empty list for an
    // empty article code.
    Lista.clear();
    if (CodigoArticulo.isEmpty())
        return 0;
    return PendienteFabricacionYListaSQL(CodigoArticulo, Lista);
}

// Adds two kinds of open orders: those in OORDEN, for what has not yet been entered, and those in
// ORDENF, for their full quantity. Each contributes a line "order;quantity" to Lista, with ";OT"
// added for the second kind.
double TMDAlmacen::PendienteFabricacionYListaSQL(const QString& CodigoArticulo, QString& Lista)
{
    Lista.clear();
    double total = 0;
    // An order can hold the article in several sequences. Only the highest one is kept, and
    // progress, planned quantity and entries are all read for that sequence.
    QList<QVariantList> ordenes =
        Filas(QStringLiteral("SELECT NumeroOrden, MAX(NumeroSecuencia) FROM OORDEN   WHERE CodigoComponente = ?") +
                  QStringLiteral("  AND SituacionOrden = ") + ValorASQL(QStringLiteral("Abierta")) +
                  QStringLiteral("  GROUP BY NumeroOrden, CodigoComponente"),
              {CodigoArticulo})
            .rows.toList();
    // order numbers and sequences are whole numbers, written as such
    auto entero = [](const QVariant& v) { return Entero(qint64(bd::NumeroDe(v))); };
    // Goes backwards because removeAt moves later items down: taking out item 2 leaves items 1 and
    // 0, still to be visited, where they were.
    for (int i = ordenes.size() - 1; i >= 0; --i) {
        // The highest GradoAvance among the parts decides. Parts with 1 and 3 give 3, and the
        // order is dropped as having nothing pending.
        const QVariant grado =
            bd::Valor(QStringLiteral("SELECT MAX(GradoAvance) FROM PARTE   WHERE NumeroOrden = ") + entero(ordenes[i].value(0)) +
                          QStringLiteral("  AND NumeroSecuencia = ") + entero(ordenes[i].value(1)),
                      {}, QStringLiteral("Database"));
        if (bd::TextoDe(grado).trimmed() == QLatin1String("3"))
            ordenes.removeAt(i);
    }
    for (const QVariantList& o : ordenes) {
        const QString numero = entero(o.value(0)), secuencia = entero(o.value(1));
        const double prevista = almacen::Valor(QStringLiteral("SELECT Cantidad FROM OORDEN   WHERE NumeroOrden = ") + numero +
                                               QStringLiteral("  AND NumeroSecuencia = ") + secuencia);
        // Entries are the movements of type EOF booked against this order, sequence and article.
        const double entrada = almacen::Valor(QStringLiteral("SELECT SUM(Cantidad) FROM MOVIMTO   WHERE NumeroDocumento = ") +
                                                  numero + QStringLiteral("  AND LineaDocumento = ") + secuencia +
                                                  QStringLiteral("  AND CodigoArticulo = ?") +
                                                  QStringLiteral("  AND TipoMovimiento = ") + ValorASQL(QStringLiteral("EOF")),
                                              {CodigoArticulo});
        // An order with more entered than planned is left out, as its negative rest would lower
        // the total of the others. An exact match goes on and is listed with 0.
        if (entrada > prevista)
            continue;
        total += prevista - entrada;
        Lista += numero + QLatin1Char(';') + Txt(prevista - entrada) + CRLF;
    }
    // The inner query finds the highest GradoAvance for each unit of an order, and the outer one
    // keeps orders with at least one unit not at 3. DISTINCT folds the units back together, so an
    // order of 5 with three such units counts 5 once, not 15. The ISNULL matters: a unit without
    // parts would give NULL, and NULL <> '3' would drop it.
    const db::Result trabajos = Filas(
        QStringLiteral("SELECT DISTINCT NumeroOrden, Cantidad FROM (SELECT OT.NumeroOrden, OT.Cantidad, UI.Unidad, "
                       "MAX(ISNULL(P.GradoAvance, '')) AS GA  FROM ORDENF OT   LEFT OUTER JOIN UDADINT UI ON UI.NumeroOrden = "
                       "OT.NumeroOrden   LEFT OUTER JOIN PARTEF P ON P.NumeroOrden = UI.NumeroOrden AND P.Unidad = UI.Unidad "
                       "  WHERE OT.CodigoArticulo = ?") +
            QStringLiteral("    AND OT.Situacion = 'Abierta'  GROUP BY OT.NumeroOrden, OT.Cantidad, UI.Unidad) AS OTS "
                           " WHERE GA <> '3' ORDER BY NumeroOrden"),
        {CodigoArticulo});
    for (const QVariantList& t : trabajos.rows) {
        const double c = bd::NumeroDe(t.value(1));
        total += c;
        Lista += entero(t.value(0)) + QLatin1Char(';') + Txt(c) + QStringLiteral(";OT") + CRLF;
    }
    return total;
}

// ---------------------------------------------------- reserved for manufacture

double TMDAlmacen::ReservadoFabricacion(const QString& CodigoArticulo)
{
    // Both lists are filled and dropped; only the total is wanted here.
    QString ordenes, secuencias;
    return ListaReservadoFabricacion(CodigoArticulo, ordenes, secuencias);
}

double TMDAlmacen::ListaReservadoFabricacion(const QString& CodigoArticulo, QString& ListaOrdenes, QString& ListaSecuencias)
{
    // The lists are emptied before the article is tested, so they never keep an earlier article's
    // lines.
    ListaOrdenes.clear();
    ListaSecuencias.clear();
    if (CodigoArticulo.isEmpty())
        return 0;
    return ListaReservadoFabricacionSQL(CodigoArticulo, ListaOrdenes, ListaSecuencias);
}

// Builds the total and two views of it in one pass: ListaOrdenes has one line per order,
// "order;quantity", and ListaSecuencias one per sequence, "order/sequence;quantity". What is
// reserved is what the open orders need of the component less what has already been issued to
// them.
double TMDAlmacen::ListaReservadoFabricacionSQL(const QString& CodigoArticulo, QString& ListaOrdenes,
                                                QString& ListaSecuencias)
{
    ListaOrdenes.clear();
    ListaSecuencias.clear();
    auto entero = [](const QVariant& v) { return Entero(qint64(bd::NumeroDe(v))); };
    double total = 0;
    // The need is the component quantity of CORDEN times the quantity of its operation, so 2 per
    // piece on 50 pieces is 100; movements of type SOF are what has gone out. Sequences with a
    // part at GradoAvance 3 are excluded. The loop below depends on ORDER BY, since it closes an
    // order's sum when the number changes.
    const db::Result filas =
        Filas(QStringLiteral("SELECT C.NumeroOrden, O.NumeroSecuencia, C.Cantidad * O.Cantidad AS Necesaria, "
                             "  (SELECT SUM(M.Cantidad) FROM MOVIMTO M    WHERE M.NumeroDocumento = C.NumeroOrden "
                             "     AND M.LineaDocumento = O.NumeroSecuencia     AND M.CodigoArticulo = C.CodigoComponente "
                             "     AND M.TipoMovimiento = 'SOF') AS Salida "
                             "  FROM CORDEN C   JOIN OORDEN O ON O.NumeroOrden = C.NumeroOrden "
                             "   AND O.CodigoComponente = C.CodigoArticulo    AND O.NumeroOperacion = C.NumeroOperacion "
                             " WHERE C.CodigoComponente = ?") +
                  QStringLiteral("   AND C.SituacionOrden = 'Abierta'   AND NOT EXISTS (SELECT P.NumeroOrden FROM PARTE P "
                                 "  WHERE P.NumeroOrden = C.NumeroOrden AND P.NumeroSecuencia = O.NumeroSecuencia "
                                 "    AND P.GradoAvance = '3')  ORDER BY C.NumeroOrden, O.NumeroSecuencia"),
              {CodigoArticulo});
    QString orden;
    double sumaOrden = 0;
    for (const QVariantList& f : filas.rows) {
        // A change of order number writes the sum of the order just finished. An empty orden marks
        // the first row, when there is nothing to write yet.
        if (!orden.isEmpty() && entero(f.value(0)) != orden) {
            ListaOrdenes += orden + QLatin1Char(';') + Txt(RedondearDecimales(sumaOrden, 6)) + CRLF;
            sumaOrden = 0;
        }
        orden = entero(f.value(0));
        const double necesaria = bd::NumeroDe(f.value(2)), salida = bd::NumeroDe(f.value(3));
        // An over-issued sequence reserves nothing and does not reduce the others. Since orden is
        // already set, its order still gets a line in ListaOrdenes, with 0 if no other sequence
        // adds to it.
        if (salida > necesaria)
            continue;
        // Six decimals drop the residue of binary subtraction. The order's sum is rounded again
        // when written, because adding the parts can bring the residue back.
        const double reservada = RedondearDecimales(necesaria - salida, 6);
        total += reservada;
        sumaOrden += reservada;
        ListaSecuencias += orden + QLatin1Char('/') + entero(f.value(1)) + QLatin1Char(';') + Txt(reservada) + CRLF;
    }
    // The loop writes an order only when the next one begins, so the last order has to be written
    // here.
    if (!orden.isEmpty())
        ListaOrdenes += orden + QLatin1Char(';') + Txt(RedondearDecimales(sumaOrden, 6)) + CRLF;

    // Orders of ORDENF take their need from UDADCOM, summed by order. Although the join is an
    // outer one, the condition on OT.Situacion removes rows without an order, so only open orders
    // remain.
    const db::Result trabajos =
        Filas(QStringLiteral("SELECT UC.NumeroOrden, SUM(UC.Cantidad),   (SELECT SUM(M.Cantidad) FROM MOVIMTO M "
                             "    WHERE M.NumeroDocumento = UC.NumeroOrden      AND M.CodigoArticulo = UC.CodigoArticulo "
                             "     AND M.TipoMovimiento = 'SOF') AS Salida ") +
                  QStringLiteral("  FROM UDADCOM UC ") +
                  QStringLiteral("  LEFT OUTER JOIN ORDENF OT ON OT.NumeroOrden = UC.NumeroOrden ") +
                  QStringLiteral(" WHERE OT.Situacion = 'Abierta'   AND UC.CodigoArticulo = ?") +
                  QStringLiteral("  GROUP BY UC.NumeroOrden, UC.CodigoArticulo  ORDER BY UC.NumeroOrden"),
              {CodigoArticulo});
    for (const QVariantList& t : trabajos.rows) {
        const double comprada = bd::NumeroDe(t.value(1)), salida = bd::NumeroDe(t.value(2));
        // An order fully issued leaves no line at all here, unlike in the first part.
        if (comprada <= salida)
            continue;
        const double reservada = RedondearDecimales(comprada - salida, 6);
        total += reservada;
        const QString linea = entero(t.value(0)) + QLatin1Char(';') + Txt(reservada) + QStringLiteral(";OT") + CRLF;
        // These orders have no sequence, so both lists receive the same line, marked ";OT".
        ListaOrdenes += linea;
        ListaSecuencias += linea;
    }
    return total;
}

// ------------------------------------------------- pending to send and receive

double TMDAlmacen::CantidadPteEnviar(const QString& CodigoArticulo, const QString& Filtro)
{
    QString lista;
    return CantidadPteEnviarYLista(CodigoArticulo, Filtro, lista);
}

double TMDAlmacen::CantidadPteEnviarYLista(const QString& CodigoArticulo, const QString& Filtro, QString& Lista)
{
    // The same calculation serves both states: 'Pendiente' here and 'Previsto' in
    // CantidadPreEnviarYLista.
    return PendienteEnviarOPrevisto(CodigoArticulo, Filtro, Lista, QStringLiteral("Pendiente"));
}

double TMDAlmacen::CantidadPreEnviarYLista(const QString& CodigoArticulo, const QString& Filtro, QString& Lista)
{
    return PendienteEnviarOPrevisto(CodigoArticulo, Filtro, Lista, QStringLiteral("Previsto"));
}

namespace {
// The delivery column an order line's quantity is compared with.
QString ColumnaEnviada(const QString& CodigoArticulo)
{
    // Cantidad2 is used when sales work with alternative units, order lines do not carry them, and
    // the article has one; shipped and ordered quantities are then compared in the same unit. The
    // article is read last, so its query runs only when both parameters call for it.
    if (ParametroGeneral(QStringLiteral("CantidadUdAltVenta")) == QLatin1String("SI") &&
        ParametroGeneral(QStringLiteral("UdAltVentaEnPedido")) == QLatin1String("NO") &&
        !LeerUnidades(CodigoArticulo).unidadVenta.isEmpty())
        return QStringLiteral("Cantidad2");
    return QStringLiteral("Cantidad");
}
}  // namespace

// Takes each line of the article in the given state, subtracts what was shipped on it, and adds up
// the positive rests. Lista gets "order/line;rest" in order of delivery date. The result is in the
// unit of the order lines, which callers such as Disponible convert when needed.
double TMDAlmacen::PendienteEnviarOPrevisto(const QString& CodigoArticulo, const QString& Filtro, QString& Lista,
                                            const QString& Estado)
{
    Lista.clear();
    if (CodigoArticulo.isEmpty())
        return 0;
    CursorEspera cursor;
    // Depends on the article alone, so it is worked out once before the loop.
    const QString columna = ColumnaEnviada(CodigoArticulo);
    QString sql = QStringLiteral("SELECT NumeroRegistro, Linea, Cantidad FROM LPEDIDO   WHERE CodigoArticulo = ?") +
        QStringLiteral("        AND Estado = ?");
    // The brackets hold the filter together: an OR inside it would otherwise let in lines of other
    // articles or states.
    if (!Filtro.isEmpty())
        sql += QStringLiteral(" AND (") + Filtro + QStringLiteral(")");
    sql += QStringLiteral("  ORDER BY FechaEntrega");
    // a query that cannot run reads as nothing pending (logged)
    const db::Result lineas = FilasSiPuede(sql, {CodigoArticulo, Estado});
    double total = 0;
    for (const QVariantList& l : lineas.rows) {
        const QString numero = Entero(qint64(bd::NumeroDe(l.value(0)))), linea = Entero(qint64(bd::NumeroDe(l.value(1))));
        const double enviada =
            ModuloDatos->SumaColumnaTablaSinTabla(QStringLiteral("LALBARAN"), QStringLiteral("NumeroRegistro;LineaRegistro"),
                                                  numero + QLatin1Char(';') + linea, columna);
        const double cantidad = bd::NumeroDe(l.value(2));
        // The comparison is made line by line, so an excess on one does not cover another. Lines
        // of 10 with 4 shipped and 5 with 8 shipped give 6, not 3.
        if (cantidad > enviada) {
            total += cantidad - enviada;
            Lista += numero + QLatin1Char('/') + linea + QLatin1Char(';') + Txt(cantidad - enviada) + CRLF;
        }
    }
    return total;
}

double TMDAlmacen::CantidadPteRecibir(const QString& CodigoArticulo, const QString& Filtro, const QString& Opciones)
{
    QString lista;
    return CantidadPteRecibirYLista(CodigoArticulo, Filtro, lista, Opciones);
}

// Works like PendienteEnviarOPrevisto on the purchase side, for lines in state 'Pendiente' and
// their receipts in LENTRADA. Quantities come back as ordered unless Opciones contains
// "UnidadMedida", which asks for the stock unit.
double TMDAlmacen::CantidadPteRecibirYLista(const QString& CodigoArticulo, const QString& Filtro, QString& Lista,
                                            const QString& Opciones)
{
    Lista.clear();
    if (CodigoArticulo.isEmpty())
        return 0;
    CursorEspera cursor;
    QString sql = QStringLiteral("SELECT NumeroPedido, Linea, Cantidad FROM LPEDIDOC   WHERE CodigoArticulo = ?") +
        QStringLiteral("        AND Estado = ") + ValorASQL(QStringLiteral("Pendiente"));
    if (!Filtro.isEmpty())
        sql += QStringLiteral(" AND (") + Filtro + QStringLiteral(")");
    sql += QStringLiteral("  ORDER BY FechaEntrega");
    const db::Result lineas = FilasSiPuede(sql, {CodigoArticulo});
    const bool medida = Opciones.contains(QLatin1String("UnidadMedida"));
    UnidadesArticulo u;
    bool convertir = false;
    // The article is read only when the stock unit was asked for; otherwise convertir stays false
    // and u is not used.
    if (medida) {
        u = LeerUnidades(CodigoArticulo);
        convertir = UnidadAlternativaEnUso(u, QStringLiteral("Compra"));
    }
    double total = 0;
    for (const QVariantList& l : lineas.rows) {
        const QString numero = Entero(qint64(bd::NumeroDe(l.value(0)))), linea = Entero(qint64(bd::NumeroDe(l.value(1))));
        double recibida =
            ModuloDatos->SumaColumnaTablaSinTabla(QStringLiteral("LENTRADA"), QStringLiteral("NumeroPedido;LineaPedido"),
                                                  numero + QLatin1Char(';') + linea, QStringLiteral("Cantidad"));
        double cantidad = bd::NumeroDe(l.value(2));
        // Compared before converting, while both figures are still in the unit of the order.
        if (cantidad <= recibida)
            continue;
        // both quantities in the stock unit, or both as ordered
        if (convertir) {
            // With a purchase factor of 12, a line of 10 with 4 received becomes 120 less 48, so
            // 72 are pending.
            cantidad = Convertir(u, cantidad, QStringLiteral("CompraAMedida"));
            recibida = Convertir(u, recibida, QStringLiteral("CompraAMedida"));
        }
        total += cantidad - recibida;
        Lista += numero + QLatin1Char('/') + linea + QLatin1Char(';') + Txt(cantidad - recibida) + CRLF;
    }
    return total;
}

// ------------------------------------------------------------- order lines

double TMDAlmacen::CantidadAPlanificarPedido(int NumeroRegistro, int Linea, const QString& Opciones)
{
    // Order number 0 stands for no order and is answered without a query.
    if (NumeroRegistro == 0)
        return 0;
    const db::Result f = Filas(QStringLiteral("SELECT Estado, Cantidad, CodigoArticulo FROM LPEDIDO   WHERE NumeroRegistro = ") +
                               Entero(NumeroRegistro) + QStringLiteral("    AND Linea = ") + Entero(Linea));
    if (f.rows.isEmpty())
        return 0;
    const QString estado = bd::TextoDe(f.rows[0].value(0));
    const double cantidad = bd::NumeroDe(f.rows[0].value(1));
    // The column depends on the article of the line, which is why CodigoArticulo is read along
    // with state and quantity.
    const QString columna = ColumnaEnviada(bd::TextoDe(f.rows[0].value(2)));
    if (estado == QLatin1String("Pendiente")) {
        const double enviada = almacen::Valor(QStringLiteral("SELECT SUM(") + columna + QStringLiteral(") FROM LALBARAN ") +
                                     QStringLiteral("  WHERE NumeroRegistro = ") + Entero(NumeroRegistro) +
                                     QStringLiteral("    AND LineaRegistro = ") + Entero(Linea));
        // A line shipped in excess plans 0, not a negative quantity.
        return cantidad - enviada > 0 ? cantidad - enviada : 0;
    }
    if (estado == QLatin1String("Previsto")) {
        // With this option a 'Previsto' line counts in full, without looking at the other lines of
        // its order.
        if (Opciones.contains(QLatin1String("EquipararPrevistosAPendientes")))
            return cantidad;
        const double otras = almacen::Valor(QStringLiteral("SELECT SUM(Cantidad) FROM LPEDIDO   WHERE NumeroRegistro = ") +
                                   Entero(NumeroRegistro) + QStringLiteral("    AND Linea <> ") + Entero(Linea));
        return cantidad - otras > 0 ? cantidad - otras : 0;
    }
    // Lines in other states need no planning.
    return 0;
}

double TMDAlmacen::CantidadEnviadaPedido(int NumeroRegistro, int Linea)
{
    if (NumeroRegistro == 0)
        return 0;
    // Without the functions object the answer is 0, the same as for an order with nothing shipped.
    return m_funcionesSQL ? m_funcionesSQL->CantidadEnviadaPedido(NumeroRegistro, Linea) : 0.0;
}

namespace {
// A function's answer that cannot be had reads as 0 (the failure is logged).
double Funcion(const QString& nombre, const QString& argumentos, bool ADO, const QVariantList& valores = {})
{
    Q_UNUSED(ADO);
    // The arguments arrive as finished SQL text, so a caller passing a string has to quote it
    // first, as ImportePteEnviarPedido does with ValorASQL. The name must be one of those set up
    // in RegistrarFuncionesPedido or exist in the database.
    const QString sql = QStringLiteral("SELECT dbo.") + nombre + QLatin1Char('(') + argumentos + QStringLiteral(") ");
    return ValorSiPuede(sql, valores);
}
// Gives the number and line in the order the functions declare their parameters: 12 and 3 become
// "12, 3".
QString Args(int a, int b) { return QString::number(a) + QStringLiteral(", ") + QString::number(b); }
}  // namespace

double TMDAlmacen::CantidadPteEnviarPedido(int NumeroRegistro, int Linea)
{
    return NumeroRegistro == 0 ? 0 : Funcion(QStringLiteral("fnKessar_CantidadPteEnviarPedido"), Args(NumeroRegistro, Linea), false);
}

double TMDAlmacen::ImportePteEnviarPedido(int NumeroRegistro, int Linea, const QString& TipoCalculo)
{
    if (NumeroRegistro == 0)
        return 0;
    // the kind is compared with a written word inside the function: it goes as written
    return Funcion(QStringLiteral("fnKessar_ImportePteEnviarPedido"),
                   Args(NumeroRegistro, Linea) + QStringLiteral(", ") + ValorASQL(TipoCalculo), false);
}

double TMDAlmacen::ImportePteEnviarMOriginalPedido(int NumeroRegistro, int Linea)
{
    // The word must match the literal tested inside fnKessar_ImportePteEnviarPedido; with a
    // different spelling the amount would come back in the base currency.
    return ImportePteEnviarPedido(NumeroRegistro, Linea, QStringLiteral("MonedaOriginal"));
}

double TMDAlmacen::CantidadRecibidaPedido(int NumeroPedido, int Linea)
{
    // An extension replaces the calculation only when it declares this method and its object
    // exists; otherwise the database function answers.
    if (EsMetodoExtendido(QStringLiteral("CantidadRecibidaPedido")) && MDAlmacenExt)
        return MDAlmacenExt->CantidadRecibidaPedido(NumeroPedido, Linea);
    return Funcion(QStringLiteral("fnKessar_CantidadRecibidaPedido"), Args(NumeroPedido, Linea), false);
}

double TMDAlmacen::CantidadPteRecibirPedido(int NumeroPedido, int Linea)
{
    return Funcion(QStringLiteral("fnKessar_CantidadPteRecibirPedido"), Args(NumeroPedido, Linea), true);
}

double TMDAlmacen::ImportePteRecibirPedido(int NumeroPedido, int Linea)
{
    // The amount is in the base currency; the method below gives it in the currency of the order.
    return Funcion(QStringLiteral("fnKessar_ImportePteRecibirPedido"), Args(NumeroPedido, Linea), true);
}

// Follows in code the same steps as the text behind fnKessar_ImportePteRecibirPedido, stopping
// before the exchange. A change to the state rules or the rounding has to be made in both places,
// or the two amounts stop agreeing.
double TMDAlmacen::ImportePteRecibirMOriginalPedido(int NumeroPedido, int Linea)
{
    if (NumeroPedido == 0)
        return 0;
    const db::Result f = FilasSiPuede(
        QStringLiteral("SELECT lp.Estado, lp.Cantidad, lp.Precio, lp.Dto1, lp.Dto2, lp.Dto3,        p.Cambio, p.CodigoMoneda "
                       "FROM LPEDIDOC lp      JOIN PEDIDOC p ON lp.NumeroPedido=p.NumeroPedido AND") +
        QStringLiteral("      lp.NumeroPedido = ") + ValorASQL(NumeroPedido) + QStringLiteral(" AND lp.Linea = ") +
        ValorASQL(Linea));
    if (f.rows.isEmpty())
        return 0;
    const QVariantList& r = f.rows[0];
    const QString estado = bd::TextoDe(r.value(0));
    if (estado == QLatin1String("Terminado"))
        return 0;
    // A 'Pendiente' line is set against its own receipts, and a line in another state against
    // those of the whole order; 'Terminado' has already returned 0.
    const double recibida =
        estado == QLatin1String("Pendiente")
            ? ModuloDatos->SumaColumnaTablaSinTabla(QStringLiteral("LENTRADA"), QStringLiteral("NumeroPedido;LineaPedido"),
                                                    Entero(NumeroPedido) + QLatin1Char(';') + Entero(Linea), QStringLiteral("Cantidad"))
            : ModuloDatos->SumaColumnaTablaSinTabla(QStringLiteral("LENTRADA"), QStringLiteral("NumeroPedido"),
                                                    Entero(NumeroPedido), QStringLiteral("Cantidad"));
    const double cantidad = bd::NumeroDe(r.value(1));
    const double pendiente = cantidad - recibida > 0 ? cantidad - recibida : 0;
    const int decimales = ModuloDatos->DecimalesMoneda(bd::EnteroDe(r.value(7)));
    // Rounded before the discounts and after each one. With two decimals, 3 at 9.99 is 29.97, less
    // 10% is 26.97, and less 5% is 25.62.
    double importe = RedondearDecimales(pendiente * bd::NumeroDe(r.value(2)), decimales);
    // Columns 3 to 5 of the SELECT are Dto1 to Dto3, so reordering its columns would break this
    // loop.
    for (int i = 3; i <= 5; ++i)
        importe = RedondearDecimales(importe * (1 - bd::NumeroDe(r.value(i)) / 100), decimales);
    return importe;
}

// Collects the date of the receipt header behind each receipt line of the order line, then returns
// the latest, the earliest or the average, as the last argument says. A date of 0.0 means there is
// none to give.
TDateTime TMDAlmacen::FechaRecepcionPedido(int NumeroPedido, int Linea, const QString& UltimaPrimeraMedia)
{
    if (NumeroPedido == 0 || !AbrirTabla(LEntrada) || !AbrirTabla(Entrada))
        return TDateTime(0.0);
    QList<double> fechas;
    try {
        // A range belongs to the index in use, so an earlier one is dropped before the index
        // changes and the new range is set.
        LEntrada->CancelRange();
        LEntrada->SetIndexName(TModuloDatos::IndexNameReal(LEntrada, QStringLiteral("Clave3")));
        // Start and end are the same pair, so the walk sees just the receipts of this order line.
        // The values follow the column order of the index.
        LEntrada->SetRange({NumeroPedido, Linea}, {NumeroPedido, Linea});
        for (LEntrada->First(); !LEntrada->Eof(); LEntrada->Next()) {
            // A receipt line whose header is not found adds no date.
            if (Entrada->FindKey({LEntrada->FieldByName(QStringLiteral("NumeroRegistro"))->AsInteger()}))
                fechas << Entrada->FieldByName(QStringLiteral("Fecha"))->AsDateTime().value();
        }
    } catch (const std::exception&) {
        // what was collected stands
    }
    if (fechas.isEmpty())
        return TDateTime(0.0);
    if (UltimaPrimeraMedia == QLatin1String("Ultima"))
        return TDateTime(*std::max_element(fechas.begin(), fechas.end()));
    if (UltimaPrimeraMedia == QLatin1String("Primera"))
        return TDateTime(*std::min_element(fechas.begin(), fechas.end()));
    // Dates are averaged as day numbers and cut to a whole day: 100, 101 and 103 give 101.33, so
    // day 101. Each receipt line counts once, so a receipt with two lines for this order line
    // weighs double.
    if (UltimaPrimeraMedia == QLatin1String("Media")) {
        double suma = 0;
        for (double d : fechas)
            suma += d;
        return TDateTime(std::trunc(suma / fechas.size()));
    }
    // Reached when the word is none of the three.
    return TDateTime(0.0);
}

bool TMDAlmacen::TieneRedondeo(int CodigoMoneda)
{
    // A currency without its row keeps its cents, as every other read of it.
    const db::Result r = bd::Filas(QStringLiteral("SELECT Decimales FROM MONEDA WHERE Codigo = ") + Entero(CodigoMoneda),
                                   {}, QStringLiteral("Database"));
    // True only for a currency that exists and has 0 decimals.
    return !r.rows.isEmpty() && bd::EnteroDe(r.value(0, u"Decimales")) == 0;
}

// --------------------------------------------------------------- availability

double TMDAlmacen::TerminoStock(const QString& CodigoArticulo, const QString& CodigoAlmacen)
{
    // With a warehouse the plain stock of that warehouse is the answer; the consignment deduction
    // applies only to the article as a whole.
    if (!CodigoAlmacen.isEmpty())
        return StockArticulo(CodigoArticulo, CodigoAlmacen, QString(), QString(), QString());
    // the article's stock less what lies in the suppliers' consignment
    // warehouses, all of them at once: with warehouses not controlled they
    // hold no balance of their own and nothing is taken off
    return StockArticulo(CodigoArticulo) - StockConsignacion(CodigoArticulo, QStringLiteral("Todas"));
}

namespace {
// The caller's composition wins over the configured one, and the fixed text is used when both are
// empty.
QString Composicion(const QString& Argumento, const QString& Parametro)
{
    if (!Argumento.isEmpty())
        return Argumento;
    if (!Parametro.isEmpty())
        return Parametro;
    return QStringLiteral("Stock - Res.Fabricar");
}
}  // namespace

// Adds up the terms whose names occur in the composition. Only the names are looked for; the signs
// written in the text are not read, as each term has its own fixed sign below. With stock 100, 2
// pending to receive at a factor of 12, and 10 pending to send in the stock unit, the result is
// 100 + 24 - 10 = 114.
double TMDAlmacen::Disponible(const QString& CodigoArticulo, const QString& ComposicionDisponible)
{
    if (EsMetodoExtendido(QStringLiteral("Disponible")) && MDAlmacenExt)
        return MDAlmacenExt->Disponible(CodigoArticulo, ComposicionDisponible);
    double resultado = 0;
    const QString composicion = Composicion(ComposicionDisponible, Parametro(QStringLiteral("ComposicionDisponible")));
    const db::Result filas =
        FilasSiPuede(QStringLiteral("SELECT UnidadAlternativaCompra, FactorConversionCompra, "
                                    "UnidadAlternativaVenta, FactorConversionVenta FROM ARTICULO  WHERE Codigo = ?"),
                     {CodigoArticulo});
    if (filas.rows.isEmpty())
        return 0;
    // The empty middle entry keeps the purchase unit at index 0 and the sale unit at index 2, as
    // the tests below read them.
    const QStringList unidad {bd::TextoDe(filas.rows[0].value(0)), QString(), bd::TextoDe(filas.rows[0].value(2))};
    const double factorCompra = bd::NumeroDe(filas.rows[0].value(1)), factorVenta = bd::NumeroDe(filas.rows[0].value(3));
    try {
        const bool compra =
            ParametroGeneral(QStringLiteral("CantidadUdAltCompra")) == QLatin1String("SI") && !unidad.value(0).isEmpty();
        // Pending sales are in the alternative unit only when order lines carry it, so the factor
        // is applied only if UdAltVentaEnPedido is "SI" as well.
        const bool venta = ParametroGeneral(QStringLiteral("CantidadUdAltVenta")) == QLatin1String("SI") &&
            ParametroGeneral(QStringLiteral("UdAltVentaEnPedido")) == QLatin1String("SI") && !unidad.value(2).isEmpty();
        if (composicion.contains(QLatin1String("Stock")))
            resultado = TerminoStock(CodigoArticulo, QString());
        if (composicion.contains(QLatin1String("Pte.Fabricar")))
            resultado += PendienteFabricacion(CodigoArticulo);
        // The empty options make CantidadPteRecibir answer in the ordered unit, so the factor is
        // applied once, here. Passing "UnidadMedida" as well would convert twice.
        if (composicion.contains(QLatin1String("Pte.Recibir")))
            resultado += CantidadPteRecibir(CodigoArticulo, QString(), QString()) * (compra ? factorCompra : 1.0);
        if (composicion.contains(QLatin1String("Pte.Enviar")))
            resultado -= CantidadPteEnviar(CodigoArticulo, QString()) * (venta ? factorVenta : 1.0);
        if (composicion.contains(QLatin1String("Res.Fabricar")))
            resultado -= ReservadoFabricacion(CodigoArticulo);
    } catch (const std::exception&) {
        // the terms summed so far stand
    }
    return resultado;
}

// Only the stock term is read for the given warehouse. The terms for manufacture, receipt and
// dispatch are called with the article alone, so they are its totals over all warehouses.
double TMDAlmacen::DisponibleAlmacen(const QString& CodigoArticulo, const QString& CodigoAlmacen,
                                     const QString& ComposicionDisponible)
{
    if (CodigoArticulo.isEmpty() || CodigoAlmacen.isEmpty())
        return 0;
    double resultado = 0;
    const QString composicion = Composicion(ComposicionDisponible, Parametro(QStringLiteral("ComposicionDisponible")));
    // The inner join asks for a row of the article in that warehouse; without one the result is 0,
    // even if orders are pending.
    const db::Result filas = FilasSiPuede(
        QStringLiteral("SELECT AR.UnidadAlternativaCompra, AR.FactorConversionCompra, AR.UnidadAlternativaVenta, "
                       "AR.FactorConversionVenta  FROM ALMACEN AL INNER JOIN ARTICULO AR ON AL.CodigoArticulo = AR.Codigo "
                       "WHERE AL.CodigoArticulo = ? AND AL.CodigoAlmacen = ?"),
        {CodigoArticulo, CodigoAlmacen});
    if (filas.rows.isEmpty())
        return 0;
    const QStringList unidad {bd::TextoDe(filas.rows[0].value(0)), QString(), bd::TextoDe(filas.rows[0].value(2))};
    const double factorCompra = bd::NumeroDe(filas.rows[0].value(1)), factorVenta = bd::NumeroDe(filas.rows[0].value(3));
    try {
        const bool compra =
            ParametroGeneral(QStringLiteral("CantidadUdAltCompra")) == QLatin1String("SI") && !unidad.value(0).isEmpty();
        const bool venta =
            ParametroGeneral(QStringLiteral("CantidadUdAltVenta")) == QLatin1String("SI") && !unidad.value(2).isEmpty();
        // Assigned, not added, so the stock term has to stay first.
        if (composicion.contains(QLatin1String("Stock")))
            resultado = TerminoStock(CodigoArticulo, CodigoAlmacen);
        if (composicion.contains(QLatin1String("Pte.Fabricar")))
            resultado += PendienteFabricacion(CodigoArticulo);
        if (composicion.contains(QLatin1String("Pte.Recibir")))
            resultado += CantidadPteRecibir(CodigoArticulo, QString(), QString()) * (compra ? factorCompra : 1.0);
        if (composicion.contains(QLatin1String("Pte.Enviar")))
            resultado -= CantidadPteEnviar(CodigoArticulo, QString()) * (venta ? factorVenta : 1.0);
        if (composicion.contains(QLatin1String("Res.Fabricar")))
            resultado -= ReservadoFabricacion(CodigoArticulo);
    } catch (const std::exception&) {
    }
    return resultado;
}

// ------------------------------------------------------------ quantity texts

namespace {
// The quantity format: the first display template, zero as "0 ", every
// number followed by a blank.
QString Q(double v) { return FormatFloat(PlantillaNumerica(1) + QStringLiteral(" ;;0 "), v); }
}  // namespace

QString TMDAlmacen::TextoDisponible(const QString& CodigoArticulo, const QString& Modo)
{
    // The empty composition leaves the choice to the configured parameter or the default. The
    // quantity is in the stock unit, so the alternative figure is worked out from it: 60 with a
    // purchase factor of 12 shows 5 in the purchase unit, a slash, then 60 in the stock unit.
    const double d = Disponible(CodigoArticulo, QString());
    const UnidadesArticulo u = LeerUnidades(CodigoArticulo);
    const QString medida = Q(d) + QLatin1Char(' ') + u.unidadMedida;
    if (Modo == QLatin1String("Compra"))
        return UnidadAlternativaEnUso(u, Modo)
                   ? Q(Convertir(u, d, QStringLiteral("MedidaACompra"))) + QLatin1Char(' ') + u.unidadCompra + QStringLiteral(" / ") + medida
                   : medida;
    if (Modo == QLatin1String("Venta"))
        return UnidadAlternativaEnUso(u, Modo)
                   ? Q(Convertir(u, d, QStringLiteral("MedidaAVenta"))) + QLatin1Char(' ') + u.unidadVenta + QStringLiteral(" / ") + medida
                   : medida;
    // Another mode has no text.
    return QString();
}

QString TMDAlmacen::TextoPteEnviar(const QString& CodigoArticulo)
{
    const double p = CantidadPteEnviar(CodigoArticulo, QString());
    const UnidadesArticulo u = LeerUnidades(CodigoArticulo);
    // The pending quantity is in the unit of the order lines. When they carry the sale unit it is
    // shown first and converted for the second figure; otherwise it is already in the stock unit
    // and stands alone.
    if (UnidadAlternativaEnUso(u, QStringLiteral("Venta")) &&
        ParametroGeneral(QStringLiteral("UdAltVentaEnPedido")) == QLatin1String("SI"))
        return Q(p) + QLatin1Char(' ') + u.unidadVenta + QStringLiteral(" / ") + Q(Convertir(u, p, QStringLiteral("VentaAMedida"))) +
               QLatin1Char(' ') + u.unidadMedida;
    return Q(p) + QLatin1Char(' ') + u.unidadMedida;
}

QString TMDAlmacen::TextoPteRecibir(const QString& CodigoArticulo)
{
    // Asked for without options, so the figure is as ordered and matches the purchase unit written
    // beside it.
    const double r = CantidadPteRecibir(CodigoArticulo, QString(), QString());
    const UnidadesArticulo u = LeerUnidades(CodigoArticulo);
    // The conversion runs from the purchase unit to the stock unit, opposite to TextoDisponible: 5
    // pending with a factor of 12 shows 5 and then 60.
    if (UnidadAlternativaEnUso(u, QStringLiteral("Compra")))
        return Q(r) + QLatin1Char(' ') + u.unidadCompra + QStringLiteral(" / ") + Q(Convertir(u, r, QStringLiteral("CompraAMedida"))) +
               QLatin1Char(' ') + u.unidadMedida;
    return Q(r) + QLatin1Char(' ') + u.unidadMedida;
}
