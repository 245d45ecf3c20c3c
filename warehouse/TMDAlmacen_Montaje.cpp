// The assembly movements of articles assembled when sold or finished.
#include "components/QZLTable.h"
#include "components/Transaccion.h"
#include "genew/framework/Mensajes.h"
#include "platform/db/DbError.h"
#include "warehouse/AlmacenSQL.h"
#include "warehouse/LibroStock.h"
#include "warehouse/TMDAlmacen.h"
#include "warehouse/TMDAlmacenExt.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <utility>

using namespace almacen;

namespace {

// Posts and removes the stock movements that assembling an article causes. A sale (SV) enters the
// article and takes its components out, a return (EDV) does the reverse, and a finished article
// (EOF) moves only the components. The public methods ask the user first and then open a
// transaction; the ones ending in SinGuarda do the work and expect to run inside the caller's.
// Posting and removal share no stored link: both compute one instant from the movement with
// InstanteMontaje, and removal finds the rows by that instant, document and line. Everything
// depends on the MontajeAutomatico parameter: SI asks before assembling a sale or return, AUTO
// assembles without asking.
bool MontajeActivo(const QString& p) { return p == QLatin1String("SI") || p == QLatin1String("AUTO"); }

}  // namespace

// Two switches must agree: the general parameter and the article's own MontajeAutomatico column. A
// read that throws is answered with false, so callers treat that article as one without assembly.
bool TMDAlmacen::TieneMontajeAutomatico(const QString& CodigoArticulo)
{
    if (!MontajeActivo(Parametro(QStringLiteral("MontajeAutomatico"))))
        return false;
    try {
        AsegurarTablas();
        const db::Result r = Conexion().exec(QStringLiteral("SELECT MontajeAutomatico FROM ARTICULO   WHERE Codigo = ") +
                                             ValorASQL(CodigoArticulo));
        // An article missing from ARTICULO counts as one without assembly, and so does any column
        // value other than SI.
        return !r.rows.isEmpty() && r.rows[0].value(0).toString() == QLatin1String("SI");
    } catch (const std::exception&) {
        return false;
    }
}

// Asks first and posts afterwards, so the transaction does not stay open while the user thinks.
// The movement itself must already be in MOVIMTO; this adds the rows around it.
bool TMDAlmacen::InsertarMovimientosMontaje(int NumeroMovimiento)
{
    // When the extension declares this method it replaces the whole call, question and transaction
    // included.
    if (EsMetodoExtendido(QStringLiteral("InsertarMovimientosMontaje")))
        return MDAlmacenExt->InsertarMovimientosMontaje(NumeroMovimiento);
    if (!TablasListas())
        return false;
    // The question is asked before the transaction, about the movement as it stands.
    std::optional<bool> incluir;
    // AUTO skips this block and leaves incluir without a value, which the posting reads as
    // permission to go on.
    if (NumeroMovimiento != 0 && Parametro(QStringLiteral("MontajeAutomatico")) == QLatin1String("SI")) {
        try {
            const db::Result m = Conexion().exec(
                QStringLiteral("SELECT CodigoArticulo, TipoMovimiento FROM MOVIMTO WHERE Numero = ") + Entero(NumeroMovimiento));
            // A number without a row leaves the question unasked; the posting reads the row again
            // and answers false there.
            if (!m.rows.isEmpty())
                incluir = PreguntarMontaje(m.rows[0].value(0).toString(), m.rows[0].value(1).toString());
        } catch (const std::exception&) {
            return false;
        }
    }
    // The address of incluir is passed even when it holds no value: a non-null pointer tells the
    // posting that the moment for asking has passed. As incluir lives outside the lambda, a
    // transaction that runs again uses the same answer.
    return EnTransaccion(Conexion(), [&] { return InsertarMontajeSinGuarda(NumeroMovimiento, &incluir); },
                         OpcionesEscritura());
}

// The answer has three states: no value when the question does not apply, true to assemble, false
// when the user declines. A failure reading the explosion is not caught here, so callers must be
// ready for the exception.
std::optional<bool> TMDAlmacen::PreguntarMontaje(const QString& CodigoArticulo, const QString& TipoMovimiento)
{
    // The tests run from cheapest to dearest: the parameter, the movement's type, and last the
    // article, which needs a query.
    if (Parametro(QStringLiteral("MontajeAutomatico")) != QLatin1String("SI") ||
        (TipoMovimiento != QLatin1String("SV") && TipoMovimiento != QLatin1String("EDV")) ||
        !TieneMontajeAutomatico(CodigoArticulo))
        return std::nullopt;
    const db::Result explosion = Conexion().exec(
        QStringLiteral("SELECT CodigoArticulo, CodigoRuta, Cantidad, Tipo FROM fnKessar_ExplosionComponentes(") +
        ValorASQL(CodigoArticulo) + QStringLiteral(", '')") + QStringLiteral(" WHERE Tipo <> 'Conjunto'"));
    // An article that explodes into nothing would post nothing, so there is nothing to ask about.
    if (explosion.rows.isEmpty())
        return std::nullopt;
    QString respuesta;
    MensajeConfirmacion(TipoMovimiento == QLatin1String("SV")
                            ? QStringLiteral("¿Desea incluir los movimientos de montaje ahora?")
                            : QStringLiteral("¿Desea realizar los movimientos de desmontaje ahora?"),
                        QStringLiteral("NO"), respuesta);
    // Only the exact text NO declines; any other answer, an empty one included, goes on with the
    // assembly.
    return respuesta != QLatin1String("NO");
}

// Incluir decides who asks. A null pointer means nobody has asked yet, so the question comes up
// here; a pointer without a value or with true goes on; a pointer to false ends with success and
// no rows. Having nothing to assemble is also success, while a missing movement or a row that
// cannot be posted returns false, so that the caller's transaction fails.
bool TMDAlmacen::InsertarMontajeSinGuarda(int NumeroMovimiento, const std::optional<bool>* Incluir)
{
    const QString parametro = Parametro(QStringLiteral("MontajeAutomatico"));
    // InsertarSinGuarda answers number 0 when it took no row, so a zero here is a posting with
    // nothing to assemble and not an error.
    if (!MontajeActivo(parametro) || NumeroMovimiento == 0)
        return true;
    db::Connection& c = Conexion();
    const db::Result m = c.exec(QStringLiteral("SELECT * FROM MOVIMTO WHERE Numero = ") + Entero(NumeroMovimiento));
    if (m.rows.isEmpty())
        return false;
    auto v = [&](const char* col) { return m.value(0, QString::fromLatin1(col)); };
    const QString articulo = v("CodigoArticulo").toString();
    if (!TieneMontajeAutomatico(articulo))
        return true;
    const QString tipo = v("TipoMovimiento").toString();
    const db::Result explosion =
        c.exec(QStringLiteral("SELECT CodigoArticulo, CodigoRuta, Cantidad, Tipo FROM fnKessar_ExplosionComponentes(") +
               ValorASQL(articulo) + QStringLiteral(", '')") + QStringLiteral(" WHERE Tipo <> 'Conjunto'"));
    // Leaves before the article's own entry is posted: without components, that entry would create
    // stock from nothing.
    if (explosion.rows.isEmpty())
        return true;
    // An EOF gets past this block without a question, even with SI.
    if (parametro == QLatin1String("SI") && (tipo == QLatin1String("SV") || tipo == QLatin1String("EDV"))) {
        if (Incluir) {
            // asked before the transaction
            if (!Incluir->value_or(true))
                return true;
        } else {
            // A re-posted sale is assembled inside the change that re-posts
            // it: whether the row is re-posted is known only there.
            QString respuesta;
            MensajeConfirmacion(tipo == QLatin1String("SV") ? QStringLiteral("¿Desea incluir los movimientos de montaje ahora?")
                                                            : QStringLiteral("¿Desea realizar los movimientos de desmontaje ahora?"),
                                QStringLiteral("NO"), respuesta);
            if (respuesta == QLatin1String("NO"))
                return true;
        }
    }
    TDateTime fecha(0.0), hora(0.0);
    // Every row of the assembly takes this one instant. With a shift of 0.0001 day, about 8.6
    // seconds, a sale at 10:00:00 gets its assembly near 09:59:51, so the article is in stock
    // before it leaves. EliminarMontajeSinGuarda repeats the calculation to find the rows, so both
    // must keep using the same function.
    InstanteMontaje(tipo, LeerFecha(v("Fecha")), LeerFecha(v("Hora")), fecha, hora);
    const int cuenta = v("CodigoCuenta").toInt();
    const QString almacenM = v("CodigoAlmacen").toString();
    const double cantidad = LeerNumero(v("Cantidad"));
    const int documento = v("NumeroDocumento").toInt();
    const int linea = v("LineaDocumento").toInt();
    const QString lote = v("NumeroLote").toString();
    const TDateTime caducidad = LeerFecha(v("FechaCaducidad"));
    const QString version = v("Version").toString();
    const QString observaciones = v("Observaciones").toString();
    int numero = 0;
    // An EOF enters neither branch: the movement is itself the article's entry, and only its
    // components remain to be posted.
    if (tipo == QLatin1String("SV")) {
        const double precio = PrecioCosteMontaje(articulo, QString());
        if (!InsertarSinGuarda(articulo, fecha, hora, QStringLiteral("EOF"), cuenta, almacenM, cantidad, precio,
                               cantidad * precio, documento, linea, lote, caducidad, version, observaciones, QString(),
                               QString(), numero))
            return false;
    } else if (tipo == QLatin1String("EDV")) {
        // The return's assembled article goes out at the average price recorded on the return's
        // own row, not at a newly calculated cost.
        const double precio = LeerNumero(v("PrecioMedio"));
        if (!InsertarSinGuarda(articulo, fecha, hora, QStringLiteral("SOF"), cuenta, almacenM, cantidad, precio,
                               cantidad * precio, documento, linea, lote, caducidad, version, observaciones, QString(),
                               QString(), numero))
            return false;
    }
    for (const QVariantList& e : explosion.rows) {
        const QString componente = e.value(0).toString();
        QString tipoComponente = QStringLiteral("SOF");
        double precio = 0;
        // The return is tested first, so in a disassembly a Desperdicio row comes back as EOF like
        // the other components. Outside a return, exits and waste entries are passed with price 0.
        if (tipo == QLatin1String("EDV")) {
            tipoComponente = QStringLiteral("EOF");
            precio = PrecioMedio(componente);
        } else if (e.value(3).toString() == QLatin1String("Desperdicio")) {
            tipoComponente = QStringLiteral("EDE");
        }
        // The explosion gives the quantity for one unit: a component with 2 per unit in a movement
        // of 3 posts 6. The removal matches rows by this same product.
        const double q = LeerNumero(e.value(2)) * cantidad;
        // The component's route travels in the Version argument, and its lot is left empty because
        // the movement's lot belongs to the assembled article.
        if (!InsertarSinGuarda(componente, fecha, hora, tipoComponente, cuenta, almacenM, q, precio, q * precio, documento,
                               linea, QString(), caducidad, e.value(1).toString(), observaciones, QString(), QString(),
                               numero))
            return false;
    }
    return true;
}

// Removal asks nothing, so it goes straight to the transaction. The movement must still exist,
// because its row supplies the article, type and instant to search by.
bool TMDAlmacen::EliminarMovimientosMontaje(int NumeroMovimiento)
{
    if (EsMetodoExtendido(QStringLiteral("EliminarMovimientosMontaje")))
        return MDAlmacenExt->EliminarMovimientosMontaje(NumeroMovimiento);
    return TablasListas() &&
           EnTransaccion(Conexion(), [&] { return EliminarMontajeSinGuarda(NumeroMovimiento); }, OpcionesEscritura());
}

// The rows a movement's assembly posted lie at one instant (0.0001 day
// before the movement, after it for a return, across midnight as it must)
// with the movement's document and line. Found there, they are the
// assembly's own: never production's rows of the same order line, nor the
// assembly of another movement of the same line at another instant. What
// goes, by the movement's type:
//   SV  the assembled article's entry and the components' exits; the waste
//       entries it returned to stock stay;
//   EOF the components' exits and waste entries;
//   any other type (a return's EDV) the assembled article's exit and the
//       components' entries, exits and waste entries.
// An entry that a sale's assembly posted has its components beside it, at
// its own instant: moving it takes them too, or its re-post would take the
// components out a second time. Two movements of the article, type,
// document and line at one instant share that instant: each takes only the
// rows of its own quantity, one for each row of the explosion.
bool TMDAlmacen::EliminarMontajeSinGuarda(int NumeroMovimiento)
{
    if (!MontajeActivo(Parametro(QStringLiteral("MontajeAutomatico"))) || NumeroMovimiento == 0)
        return true;
    db::Connection& c = Conexion();
    const db::Result m = c.exec(QStringLiteral("SELECT CodigoArticulo, TipoMovimiento, NumeroDocumento, LineaDocumento, Fecha, "
                                               "Hora, Cantidad FROM MOVIMTO WHERE Numero = ?"),
                                {NumeroMovimiento});
    if (m.rows.isEmpty())
        return false;
    const QString articulo = m.rows[0].value(0).toString();
    if (!TieneMontajeAutomatico(articulo))
        return true;
    const QString tipo = m.rows[0].value(1).toString();
    QString documento = m.rows[0].value(2).toString();
    QString linea = m.rows[0].value(3).toString();
    // Empty and 0 are one case: both are cleared here for the test below, and both become 0 again
    // for the queries.
    if (documento == QLatin1String("0"))
        documento.clear();
    if (linea == QLatin1String("0"))
        linea.clear();
    // Without a document or a line, only the instant would tie component rows to this entry, so
    // none are taken.
    if (tipo == QLatin1String("EOF") && documento.isEmpty() && linea.isEmpty())
        return true;
    const QVariant doc = documento.isEmpty() ? QStringLiteral("0") : documento;
    const QVariant lin = linea.isEmpty() ? QStringLiteral("0") : linea;
    const TDateTime fechaMovimiento = LeerFecha(m.rows[0].value(4)), horaMovimiento = LeerFecha(m.rows[0].value(5));
    const double cantidad = LeerNumero(m.rows[0].value(6));
    TDateTime fecha(0.0), hora(0.0);
    InstanteMontaje(tipo, fechaMovimiento, horaMovimiento, fecha, hora);

    struct Fila {
        int numero;
        QString articulo;
        double cantidad;
    };
    QList<Fila> filas;
    // Remembers the answer for each article, negative ones included, so that several rows of one
    // article cost a single query.
    QHash<QString, bool> componentes;
    const auto esComponente = [&](const QString& a) {
        const auto hallado = componentes.constFind(a);
        if (hallado != componentes.cend())
            return *hallado;
        const db::Result e = c.exec(QStringLiteral("SELECT CodigoArticulo FROM fnKessar_ExplosionComponentes(") +
                                    ValorASQL(articulo) + QStringLiteral(", '')") +
                                    QStringLiteral(" WHERE CodigoArticulo = ") + ValorASQL(a));
        return *componentes.insert(a, !e.rows.isEmpty());
    };
    // Gathers the candidate rows of one instant, leaving out the movement itself. With
    // soloComponentes the assembled article's own rows are passed over; other articles must appear
    // in its explosion.
    const auto buscar = [&](TDateTime dia, TDateTime instante, bool soloComponentes) {
        const db::Result r = c.exec(QStringLiteral("SELECT Numero, CodigoArticulo, TipoMovimiento, Cantidad FROM MOVIMTO "
                                                   "WHERE NumeroDocumento = ?   AND LineaDocumento = ?   AND Fecha = ?   "
                                                   "AND Hora = ?   AND Numero <> ?   ORDER BY Numero"),
                                    {doc, lin, InstanteLibro(dia), InstanteLibro(instante), NumeroMovimiento});
        for (const QVariantList& f : r.rows) {
            const QString t = f.value(2).toString();
            const bool clase = tipo == QLatin1String("SV")
                                   ? t == QLatin1String("SOF") || t == QLatin1String("EOF")
                                   : t == QLatin1String("SOF") || t == QLatin1String("EDE") ||
                                         (t == QLatin1String("EOF") && tipo != QLatin1String("EOF"));
            const QString a = f.value(1).toString();
            if (!clase || (a == articulo ? soloComponentes : !esComponente(a)))
                continue;
            filas.append({f.value(0).toInt(), a, LeerNumero(f.value(3))});
        }
    };
    buscar(fecha, hora, false);
    // Decides whether a sale's assembly posted this entry: each sale's assembly instant is
    // computed again and compared with the entry's. A sale at 12:00:00 points to an entry near
    // 11:59:51, and its components lie at that same instant, not 0.0001 day earlier where the
    // first search looked.
    if (tipo == QLatin1String("EOF")) {
        const db::Result ventas = c.exec(QStringLiteral("SELECT Fecha, Hora FROM MOVIMTO WHERE CodigoArticulo = ?   AND "
                                                        "TipoMovimiento = 'SV'   AND NumeroDocumento = ?   AND "
                                                        "LineaDocumento = ?"),
                                         {articulo, doc, lin});
        const QString instante = InstanteLibro(fechaMovimiento) + InstanteLibro(horaMovimiento);
        for (const QVariantList& v : ventas.rows) {
            TDateTime f(0.0), h(0.0);
            InstanteMontaje(QStringLiteral("SV"), LeerFecha(v.value(0)), LeerFecha(v.value(1)), f, h);
            if (InstanteLibro(f) + InstanteLibro(h) == instante) {
                buscar(fechaMovimiento, horaMovimiento, true);
                // One matching sale is enough. A second search at the same instant would list the
                // same rows twice and try to delete them twice.
                break;
            }
        }
    }
    const db::Result gemelos = c.exec(QStringLiteral("SELECT COUNT(*) FROM MOVIMTO WHERE CodigoArticulo = ?   AND "
                                                     "TipoMovimiento = ?   AND NumeroDocumento = ?   AND LineaDocumento = ?   "
                                                     "AND Fecha = ?   AND Hora = ?   AND Numero <> ?"),
                                      {articulo, tipo, doc, lin, InstanteLibro(fechaMovimiento),
                                       InstanteLibro(horaMovimiento), NumeroMovimiento});
    if (!gemelos.rows.isEmpty() && gemelos.rows[0].value(0).toInt() > 0) {
        // One row of this movement's quantity for each row the assembly posts.
        QList<std::pair<QString, double>> esperadas;
        if (tipo == QLatin1String("SV") || tipo == QLatin1String("EDV"))
            esperadas.append({articulo, cantidad});
        const db::Result explosion =
            c.exec(QStringLiteral("SELECT CodigoArticulo, CodigoRuta, Cantidad, Tipo FROM fnKessar_ExplosionComponentes(") +
                   ValorASQL(articulo) + QStringLiteral(", '')") + QStringLiteral(" WHERE Tipo <> 'Conjunto'"));
        for (const QVariantList& e : explosion.rows)
            esperadas.append({e.value(0).toString(), LeerNumero(e.value(2)) * cantidad});
        QList<Fila> propias;
        // Each expected row takes at most one candidate, and takeAt removes it from the list, so
        // two explosion lines with equal article and quantity claim two different rows. With 2 per
        // unit and twins of 3 and 5, the movement of 3 takes the row of 6 and leaves the row of
        // 10.
        for (const auto& [a, q] : esperadas)
            for (int i = 0; i < filas.size(); ++i)
                if (filas[i].articulo == a && std::abs(filas[i].cantidad - q) < 0.000001) {
                    propias.append(filas.takeAt(i));
                    break;
                }
        filas = propias;
    }
    std::sort(filas.begin(), filas.end(), [](const Fila& a, const Fila& b) { return a.numero < b.numero; });
    for (const Fila& f : filas)
        if (!EliminarSinGuarda(f.numero))
            return false;
    return true;
}

// Cost of one unit: components at average price, less waste when PARAPROD says so, plus the
// operations. Two at 3.00 and one at 4.00 make 10; waste of 0.5 at 2.00 lowers it to 9; an
// operation at rate 20 with preparation 0.1 and execution 4 in P/Hora adds 2 and 5, giving 16.
double TMDAlmacen::PrecioCosteMontaje(const QString& CodigoArticulo, const QString& CodigoRuta)
{
    double coste = 0;
    try {
        AsegurarTablas();
        db::Connection& c = Conexion();
        const db::Result p = c.exec(QStringLiteral("SELECT TOP 1 IncluirDesperdicioEnCoste FROM PARAPROD"));
        const bool desperdicio = !p.rows.isEmpty() && p.rows[0].value(0).toString() == QLatin1String("SI");
        const db::Result comp = c.exec(QStringLiteral("SELECT CodigoComponente, Cantidad, Tipo FROM COMPONEN WHERE "
                                                      "CodigoArticulo = ") +
                                       ValorASQL(CodigoArticulo) + QStringLiteral(" AND CodigoRuta = ") + ValorASQL(CodigoRuta) +
                                       QStringLiteral(" ORDER BY NumeroSecuencia, CodigoComponente, CodigoRutaComponente"));
        for (const QVariantList& f : comp.rows) {
            const double importe = PrecioMedio(f.value(0).toString()) * LeerNumero(f.value(1));
            if (f.value(2).toString() == QLatin1String("Desperdicio")) {
                if (desperdicio)
                    coste -= importe;
            } else {
                coste += importe;
            }
        }
        const db::Result op = c.exec(
            QStringLiteral("SELECT O.TiempoPreparacionPrev, O.TiempoEjecucionPrev, O.UnidadTiempo, P.TarifaCTS FROM OPERCION "
                           "O LEFT JOIN PROCESO P ON P.Codigo = O.CodigoProceso WHERE O.CodigoArticulo = ") +
            ValorASQL(CodigoArticulo) + QStringLiteral(" AND O.CodigoRuta = ") + ValorASQL(CodigoRuta) +
            QStringLiteral(" ORDER BY O.NumeroSecuencia"));
        for (const QVariantList& f : op.rows) {
            const double tarifa = LeerNumero(f.value(3));
            const double ejecucion = LeerNumero(f.value(1));
            coste += LeerNumero(f.value(0)) * tarifa;
            // In P/Hora the execution figure divides the rate, in other units it multiplies it:
            // rate 30 with 60 gives 0.5, and with 0.5 hours gives 15. The zero test keeps the
            // division defined.
            if (ejecucion != 0)
                coste += f.value(2).toString() == QLatin1String("P/Hora") ? tarifa / ejecucion : tarifa * ejecucion;
        }
    } catch (const std::exception&) {
        // A failure halfway discards the partial sum: the answer is the whole cost or 0.
        return 0;
    }
    return coste;
}
