// The real unit cost of an order operation and the re-pricing of the
// order's finished and defective entries.
#include "genew/helpers/Textos.h"
#include "production/ProduccionSQL.h"
#include "production/ServiciosAlmacen.h"
#include "production/TMDProduccion.h"

#include <QHash>
#include <map>
#include <tuple>

using namespace produccion;

// Works out what one unit of a component has cost up to a given operation and writes that price on
// the order's "EOF" and "EDF" movements. The cost comes from the work reports in PARTE and the
// materials in PARTMAT, added up over the component's operations. RecalculaEntradas takes that
// price, or the standard one, updates the movements and only then has the warehouse service
// regenerate the ledgers they belong to. RecalculaEntradasPosteriores chooses which components
// need this from a given moment on.
double TMDProduccion::CalculaPrecioCosteUnitario(int NumeroOrden, int NumeroSecuencia, TDateTime Fecha)
{
    double internos = 0, externos = 0, materiales = 0;
    return CalculaPrecioCosteUnitarioDesglosado(NumeroOrden, NumeroSecuencia, internos, externos, materiales, Fecha);
}

// The three references receive internal work, external work and materials per unit. They are
// always split this way, even when the returned price is worked out globally, so their sum can
// differ from the result.
double TMDProduccion::CalculaPrecioCosteUnitarioDesglosado(int NumeroOrden, int NumeroSecuencia,
                                                           double& PrecioTrabajosInternos,
                                                           double& PrecioTrabajosExternos, double& PrecioMateriales,
                                                           TDateTime Fecha)
{
    // Cleared before anything else so that the early returns leave zeros and not the caller's old
    // values.
    PrecioTrabajosInternos = PrecioTrabajosExternos = PrecioMateriales = 0;
    if (EsMetodoExtendido(QStringLiteral("CalculaPrecioCosteUnitarioDesglosado")) && Extension)
        return Extension->CalculaPrecioCosteUnitarioDesglosado(NumeroOrden, NumeroSecuencia, PrecioTrabajosInternos,
                                                               PrecioTrabajosExternos, PrecioMateriales, Fecha);
    if (NumeroOrden == 0)
        return 0;
    const db::Result op = Ejecutar(QStringLiteral("SELECT CodigoComponente, NumeroOperacion FROM OORDEN WHERE NumeroOrden = ") +
                                   Entero(NumeroOrden) + QStringLiteral(" AND NumeroSecuencia = ") +
                                   Entero(NumeroSecuencia));
    const QString componente = op.rows.isEmpty() ? QString() : op.rows[0][0].toString();
    // Without such an operation there is no component to cost, and the price is 0.
    if (componente.isEmpty())
        return 0;
    const int operacion = LeerEntero(op.rows[0][1]);
    // Here the standard setting changes only how materials are valued; work is still taken from
    // the reports.
    const bool estandar = ParametroTexto(QStringLiteral("TipoCalculoCostes")) == QLatin1String("A Precio Standard");
    const bool desperdicio = ParametroTexto(QStringLiteral("IncluirDesperdicioEnCoste")) == QLatin1String("SI");
    // A zero date means no limit. The same condition is added to the queries on reports and on
    // materials, so both stop at the same day. The namespace is needed because the parameter hides
    // the function of the same name.
    const QString limite = Fecha.value() != 0 ? QStringLiteral(" AND Fecha <= ") + produccion::Fecha(Fecha) : QString();
    // Takes the requested operation and those before it for the same component: for operation 20
    // out of 10, 20 and 30, the first two count. The ascending order is needed by the global
    // calculation at the end.
    const db::Result ops = Ejecutar(
        QStringLiteral("SELECT NumeroOperacion FROM OORDEN WHERE NumeroOrden = ") + Entero(NumeroOrden) +
        QStringLiteral(" AND CodigoComponente = ") + ValorASQL(componente) + QStringLiteral(" AND NumeroOperacion <= ") +
        Entero(operacion) + QStringLiteral(" ORDER BY NumeroOperacion"));
    // The quantity is declared outside the loop because its last value, that of the requested
    // operation, divides the global total.
    double totalInternos = 0, totalExternos = 0, totalMateriales = 0, cantidad = 0;
    for (const QVariantList& f : ops.rows) {
        const int n = LeerEntero(f[0]);
        double externo = 0, interno = 0;
        // Reset on each pass so that a sum that cannot be read does not leave the previous
        // operation's quantity in use.
        cantidad = 0;
        {
            // A sum that cannot be read leaves the operation at 0 (logged).
            const std::optional<db::Result> sumas = IntentarEjecutar(
                QStringLiteral("SELECT SUM(CASE WHEN CodigoOperario = 0 THEN Importe ELSE 0 END) AS "
                               "CosteTrabajosExternos, SUM(CASE WHEN CodigoOperario > 0 THEN (CASE WHEN "
                               "NumeroInformeInspeccion = 0 THEN (Tarifa * (TiempoPreparacion + TiempoEjecucion)) + "
                               "(TiempoOperario * TarifaOperario) + Importe ELSE (TiempoOperario * TarifaOperario) + "
                               "Importe END) ELSE 0 END) AS CosteTrabajosInternos, SUM(CASE WHEN PiezasContables = "
                               "'SI' THEN CantidadTerminada + CantidadDefectuosas ELSE 0 END) AS Cantidad FROM PARTE "
                               "WHERE NumeroOrden = ") +
                Entero(NumeroOrden) + QStringLiteral(" AND CodigoComponente = ") + ValorASQL(componente) +
                QStringLiteral(" AND NumeroOperacion = ") + Entero(n) + limite);
            if (sumas && !sumas->rows.isEmpty()) {
                externo = LeerNumero(sumas->rows[0][0]);
                // Reports with an operator count as internal and those with operator 0 as
                // external. At a rate of 30 for 0.5 + 1.5 hours, 2 operator hours at 20 and an
                // amount of 5, the internal cost is 60 + 40 + 5 = 105. A report tied to an
                // inspection leaves out the first term and costs 45.
                interno = LeerNumero(sumas->rows[0][1]);
                // Defective pieces count as well, so 90 good and 10 defective share the cost among
                // 100. Only reports marked with PiezasContables 'SI' add to it.
                cantidad = LeerNumero(sumas->rows[0][2]);
            }
        }
        if (interno != 0) {
            // With no pieces the cost has no unit price and stays out of the breakdown, but it
            // still enters the global total.
            if (cantidad != 0)
                PrecioTrabajosInternos += interno / cantidad;
            totalInternos += interno;
        }
        if (externo != 0) {
            if (cantidad != 0)
                PrecioTrabajosExternos += externo / cantidad;
            totalExternos += externo;
        }
        double material = 0;
        try {
            const db::Result m = Ejecutar(
                QStringLiteral("SELECT CodigoMaterial, Cantidad, Importe, NumeroMovimiento FROM PARTMAT WHERE "
                               "NumeroOrden = ") +
                Entero(NumeroOrden) + QStringLiteral(" AND CodigoComponente = ") + ValorASQL(componente) +
                QStringLiteral(" AND NumeroOperacion = ") + Entero(n) + limite);
            for (const QVariantList& l : m.rows) {
                // Three sources in rising priority: the amount of the linked movement, then the
                // line's own amount if it is not 0, and finally, in standard mode, quantity times
                // standard price, so 4 units at 2.5 give 10 whatever the others said.
                double valor = 0;
                const int movimiento = LeerEntero(l[3]);
                if (movimiento != 0)
                    valor = LeerNumero(Valor(QStringLiteral("SELECT Importe FROM MOVIMTO WHERE Numero = ") +
                                             Entero(movimiento)));
                if (LeerNumero(l[2]) != 0)
                    valor = LeerNumero(l[2]);
                if (estandar)
                    valor = LeerNumero(l[1]) *
                            LeerNumero(Valor(QStringLiteral("SELECT PrecioStandard FROM ARTICULO WHERE Codigo = ") +
                                             ValorASQL(l[0].toString())));
                const QString tipo =
                    Valor(QStringLiteral("SELECT Tipo FROM CORDEN WHERE NumeroOrden = ") + Entero(NumeroOrden) +
                          QStringLiteral(" AND CodigoComponente = ") + ValorASQL(l[0].toString()))
                        .toString();
                // Scrap lowers the cost only if the parameter asks for it: 100 of material with 8
                // of scrap gives 92, or 100 when scrap is left out. A material without a CORDEN
                // row has an empty type and is added like the rest.
                if (tipo == QLatin1String("Desperdicio")) {
                    if (desperdicio)
                        material -= valor;
                } else {
                    material += valor;
                }
            }
            // Reached only when every line has been read, so an error halfway adds none of this
            // operation's materials.
            if (material != 0) {
                if (cantidad != 0)
                    PrecioMateriales += material / cantidad;
                totalMateriales += material;
            }
        } catch (const std::exception& e) {
            // The operation's materials are passed over; the log keeps why.
            RegistrarFalloTolerado(QStringLiteral("CalculaPrecioCosteUnitario: materiales de la OF ") +
                                       Entero(NumeroOrden) + QStringLiteral(", componente ") + componente +
                                       QStringLiteral(", operación ") + Entero(n),
                                   e);
        }
    }
    if (ParametroTexto(QStringLiteral("CalculoCosteUnGlobal")) == QLatin1String("SI")) {
        const double total = totalInternos + totalExternos + totalMateriales;
        // Spreads the whole cost over the pieces of the requested operation. With 100 spent on 100
        // pieces and then 90 on 90 pieces, this gives 190 / 90 = 2.11, while the sum by operation
        // gives 1 + 1 = 2. With no pieces the whole total is returned.
        return cantidad != 0 ? total / cantidad : total;
    }
    return PrecioTrabajosInternos + PrecioTrabajosExternos + PrecioMateriales;
}

// Runs in two passes: every movement gets its new price and amount first, then each affected
// ledger is regenerated. False means that a read, an update or a regeneration failed.
bool TMDProduccion::RecalculaEntradas(int NumeroOrden, const QString& CodigoComponente)
{
    if (EsMetodoExtendido(QStringLiteral("RecalculaEntradas")) && Extension)
        return Extension->RecalculaEntradas(NumeroOrden, CodigoComponente);
    if (NumeroOrden == 0)
        return true;
    const bool estandar = ParametroTexto(QStringLiteral("TipoCalculoCostes")) == QLatin1String("A Precio Standard");
    double precioEstandar = 0;
    db::Result entradas;
    try {
        // Read once, as in this mode all the entries take the same price.
        if (estandar)
            precioEstandar = LeerNumero(Valor(QStringLiteral("SELECT PrecioStandard FROM ARTICULO WHERE Codigo = ") +
                                              ValorASQL(CodigoComponente)));
        // The order by date and time is needed further down: the first entry met for a ledger is
        // taken as its starting point.
        entradas = Ejecutar(
            QStringLiteral("SELECT Numero, Fecha, Hora, CodigoArticulo, CodigoAlmacen, NumeroLote, Version, Ubicacion, "
                           "Cantidad, LineaDocumento FROM MOVIMTO WHERE (TipoMovimiento = 'EOF' OR TipoMovimiento = "
                           "'EDF') AND NumeroDocumento = ") +
            Entero(NumeroOrden) + QStringLiteral(" AND CodigoArticulo = ") + ValorASQL(CodigoComponente) +
            QStringLiteral(" ORDER BY Fecha, Hora"));
    } catch (const std::exception&) {
        return false;
    }
    // Every entry of one sequence takes the same price (its cost has no date
    // limit), so it is worked out once; and each ledger the entries touch is
    // regenerated once, from the earliest of them: the running balances it
    // gives are those of one regeneration after each entry.
    QHash<int, double> precios;
    using Libro = std::tuple<QString, QString, QString, QString, QString>;
    // The movement from which a ledger has to be regenerated; the number goes along with the date
    // and time to identify it.
    struct Desde {
        TDateTime fecha, hora;
        int numero;
    };
    // An ordered map, since a tuple can be compared but has no standard hash.
    std::map<Libro, Desde> libros;
    QHash<QString, bool> conLibro;
    for (const QVariantList& e : entradas.rows) {
        // The line of these entries is the operation's sequence number, which is what the cost
        // calculation asks for.
        const int linea = LeerEntero(e[9]);
        double precio = precioEstandar;
        if (!estandar) {
            auto it = precios.find(linea);
            // Two entries of sequence 3 run the cost queries once; the second takes the stored
            // price.
            if (it == precios.end())
                it = precios.insert(linea, CalculaPrecioCosteUnitario(NumeroOrden, linea, TDateTime(0.0)));
            precio = it.value();
        }
        // The quantity stays as recorded; only price and amount are rewritten.
        const double importe = LeerNumero(e[8]) * precio;
        try {
            Ejecutar(QStringLiteral("UPDATE MOVIMTO SET Precio = ") + Decimal(precio) + QStringLiteral(", Importe = ") +
                     Decimal(importe) + QStringLiteral(" WHERE Numero = ") + Entero(LeerEntero(e[0])));
        } catch (const std::exception&) {
            return false;
        }
        const QString articulo = e[3].toString();
        // Whether the article keeps a ledger is asked once and remembered. An article that is not
        // found has an empty behaviour and is treated as having one.
        auto c = conLibro.find(articulo);
        if (c == conLibro.end()) {
            const QString comportamiento =
                Valor(QStringLiteral("SELECT TOP 1 Comportamiento FROM ARTICULO WHERE Codigo = ") + ValorASQL(articulo))
                    .toString();
            c = conLibro.insert(articulo, comportamiento != QLatin1String("Sin Movimientos") &&
                                              comportamiento != QLatin1String("Sin Stock"));
        }
        // Such an entry has already been given its price; only the regeneration is skipped.
        if (!c.value())
            continue;
        // These five fields identify one ledger, so the same article in two lots makes two. Their
        // order must match the std::get calls that pass them on.
        const Libro libro{articulo, e[4].toString(), e[5].toString(), e[6].toString(), e[7].toString()};
        if (!libros.count(libro))  // entries come in ledger order: the first is the earliest
            libros.emplace(libro, Desde{LeerFecha(e[1]), LeerFecha(e[2]), LeerEntero(e[0])});
    }
    ServiciosAlmacenProduccion& alm = Seam<ServiciosAlmacenProduccion>::get();
    // Waits until all the prices are written, since one ledger can hold several of the updated
    // entries.
    for (const auto& [libro, desde] : libros)
        if (!alm.RegeneraMovimientos(std::get<0>(libro), std::get<1>(libro), std::get<2>(libro), std::get<3>(libro),
                                     std::get<4>(libro), desde.fecha, desde.hora, desde.numero))
            return false;
    return true;
}

// The moment only selects components. Each one chosen then has all its entries of the order priced
// again, earlier ones included, because RecalculaEntradas takes no date.
bool TMDProduccion::RecalculaEntradasPosteriores(int NumeroOrden, TDateTime Fecha, TDateTime Hora)
{
    // Only reports that produced a finished or a defective entry matter. Date and time are
    // separate columns, hence the double condition: from 10 May at 14:00, a report of that day at
    // 13:59 is left out, one at 14:00 counts, and so does one of 11 May at 08:00. DISTINCT keeps a
    // component with several reports from being priced more than once.
    const db::Result r = Ejecutar(
        QStringLiteral("SELECT DISTINCT CodigoComponente FROM PARTE   WHERE NumeroOrden = ") + Entero(NumeroOrden) +
        QStringLiteral("  AND ((NumeroMovimientoEntrada <> 0 AND NumeroMovimientoEntrada IS NOT NULL)") +
        QStringLiteral("       OR (NumeroMovimientoDefect <> 0 AND NumeroMovimientoDefect IS NOT NULL))") +
        QStringLiteral("  AND (Fecha > ") + produccion::Fecha(DiaDe(Fecha)) + QStringLiteral("       OR (Fecha = ") +
        produccion::Fecha(DiaDe(Fecha)) + QStringLiteral(" AND Hora >=") + produccion::Fecha(HoraDe(Hora)) +
        QStringLiteral("))"));
    // Stops at the first component that fails; no report after that moment means no work and a
    // true result.
    for (const QVariantList& f : r.rows)
        if (!RecalculaEntradas(NumeroOrden, f[0].toString()))
            return false;
    return true;
}
