// The theoretical unit cost of an order operation, the cost breakdown of a
// whole order and the re-pricing of an order's entries assembly by assembly.
#include "genew/datamodule/TModuloDatos.h"
#include "genew/framework/Mensajes.h"
#include "platform/core/StringList.h"
#include "platform/widgets/TOutline.h"
#include "production/ProduccionSQL.h"
#include "production/Progreso.h"
#include "production/TMDProduccion.h"
#include "warehouse/TMDAlmacen.h"

#include <cmath>

using namespace produccion;

namespace {

// Compared for an exact match with the parameter TipoCalculoCostes. Any other value makes
// CalculaCostesOF price materials by recorded amounts and average prices.
const QString kEstandar = QStringLiteral("A Precio Standard");

// A quotient that is no number (a zero rate of pieces per hour) counts 0.
double Cociente(double a, double b)
{
    // Divides first and tests the result: a floating-point division by zero gives infinity or NaN,
    // and neither is finite. Cociente(100, 50) is 2, Cociente(100, 0) is 0.
    const double q = a / b;
    return std::isfinite(q) ? q : 0.0;
}

// The statement of a row-set query: its lines, each ended as the query's
// text ends them.
QString Lineas(const QStringList& l)
{
    TStringList t;
    for (const QString& s : l)
        t.Add(s);
    return t.Text();
}

// Without the warehouse module the price is 0, so materials add nothing to a cost but the
// calculation still finishes.
double PrecioMedio(const QString& Articulo) { return MDAlmacen ? MDAlmacen->PrecioMedio(Articulo) : 0.0; }
double PrecioMedioFecha(const QString& Articulo, TDateTime Fecha)
{
    return MDAlmacen ? MDAlmacen->PrecioMedioFecha(Articulo, Fecha) : 0.0;
}

}  // namespace

// Returns just the total. The three partial figures are computed and dropped, so the extension and
// the error handling of the full method apply here too.
double TMDProduccion::CalculaPrecioCosteUnitarioTeorico(int NumeroOrden, int NumeroSecuencia)
{
    double internos = 0, externos = 0, materiales = 0;
    return CalculaPrecioCosteUnitarioDesglosadoTeorico(NumeroOrden, NumeroSecuencia, internos, externos, materiales);
}

// Cost per unit of a component once the given operation is done. The sequence is first resolved to
// its component, quantity and operation number; then the operations of that component up to that
// number add their work and their materials. Sub-assemblies are not descended into: they enter
// through the average price of their code.
double TMDProduccion::CalculaPrecioCosteUnitarioDesglosadoTeorico(int NumeroOrden, int NumeroSecuencia,
                                                                  double& PrecioTrabajosInternos,
                                                                  double& PrecioTrabajosExternos,
                                                                  double& PrecioMateriales)
{
    // Zeroed before any exit, so the caller gets defined figures for order 0, for an unknown
    // sequence and after a failed query.
    PrecioTrabajosInternos = PrecioTrabajosExternos = PrecioMateriales = 0;
    if (EsMetodoExtendido(QStringLiteral("CalculaPrecioCosteUnitarioDesglosadoTeorico")) && Extension)
        return Extension->CalculaPrecioCosteUnitarioDesglosadoTeorico(
            NumeroOrden, NumeroSecuencia, PrecioTrabajosInternos, PrecioTrabajosExternos, PrecioMateriales);
    if (NumeroOrden == 0)
        return 0;
    try {
        const db::Result op =
            Ejecutar(QStringLiteral("SELECT CodigoComponente, NumeroOperacion, Cantidad FROM OORDEN WHERE NumeroOrden = ") +
                     Entero(NumeroOrden) + QStringLiteral(" AND NumeroSecuencia = ") + Entero(NumeroSecuencia));
        if (op.rows.isEmpty())
            return 0;
        const QString componente = op.rows[0][0].toString();
        // The quantity of the requested operation is the lot size for the earlier operations as
        // well; their own Cantidad is not read.
        const double q = LeerNumero(op.rows[0][2]);
        const bool desperdicio = ParametroTexto(QStringLiteral("IncluirDesperdicioEnCoste")) == QLatin1String("SI");
        // The <= makes the cost cumulative: asking for operation 30 of a component with operations
        // 10, 20, 30 and 40 adds up the first three.
        const db::Result ops = Ejecutar(
            QStringLiteral("SELECT NumeroOperacion, TipoOperacion, Tarifa, FactorConversionCompra, "
                           "TiempoPreparacionPrev, TiempoEjecucionPrev, UnidadTiempo FROM OORDEN WHERE NumeroOrden = ") +
            Entero(NumeroOrden) + QStringLiteral(" AND CodigoComponente = ") + ValorASQL(componente) +
            QStringLiteral(" AND NumeroOperacion <= ") + Entero(LeerEntero(op.rows[0][1])));
        for (const QVariantList& f : ops.rows) {
            const double tarifa = LeerNumero(f[2]);
            double externo = 0, interno = 0;
            // Purchased work is priced by quantity. Every other operation type is priced by time.
            if (f[1].toString() == QLatin1String("Externa")) {
                // A conversion factor of zero or less would cancel or invert the cost, so 1 is
                // used and the rate applies directly to the quantity.
                double factor = LeerNumero(f[3]);
                if (factor <= 0)
                    factor = 1;
                externo = tarifa * q * factor;
            } else {
                const double preparacion = LeerNumero(f[4]), ejecucion = LeerNumero(f[5]);
                // TiempoEjecucionPrev changes meaning with the unit. Under "P/Hora" it is a rate
                // and divides the quantity: 100 pieces at 50 per hour take 2 hours. Otherwise it
                // is time per piece and multiplies it.
                if (f[6].toString() == QLatin1String("P/Hora")) {
                    // pieces per hour: no rate gives no time at all
                    if (ejecucion != 0)
                        interno = tarifa * (preparacion + Cociente(q, ejecucion));
                } else {
                    interno = tarifa * (preparacion + ejecucion * q);
                }
            }
            // Both amounts are for the whole lot, so they are divided by its size, which spreads
            // the preparation over the pieces. With rate 30, preparation 2, 0.1 per piece and 100
            // pieces: 30 * (2 + 10) = 360, or 3.6 per unit. A zero quantity is skipped because it
            // cannot be a divisor.
            if (externo != 0 && q != 0)
                PrecioTrabajosExternos += externo / q;
            if (interno != 0 && q != 0)
                PrecioTrabajosInternos += interno / q;
            // In CORDEN, CodigoArticulo is the parent assembly and CodigoComponente what it
            // consumes, so the component being costed is matched against CodigoArticulo.
            const db::Result mats = Ejecutar(
                QStringLiteral("SELECT CodigoComponente, Cantidad, Tipo FROM CORDEN WHERE NumeroOrden = ") +
                Entero(NumeroOrden) + QStringLiteral(" AND CodigoArticulo = ") + ValorASQL(componente) +
                QStringLiteral(" AND NumeroOperacion = ") + Entero(LeerEntero(f[0])));
            double material = 0;
            for (const QVariantList& m : mats.rows) {
                const double valor = LeerNumero(m[1]) * PrecioMedio(m[0].toString());
                // Waste lowers the material cost, and does so only when IncluirDesperdicioEnCoste
                // is "SI"; otherwise its lines are ignored. Material worth 10 with waste worth 1
                // gives 9 or 10.
                if (m[2].toString() == QLatin1String("Desperdicio")) {
                    if (desperdicio)
                        material -= valor;
                } else {
                    material += valor;
                }
            }
            // bill quantities are per unit already
            if (material != 0 && q != 0)
                PrecioMateriales += material;
        }
    } catch (const std::exception& e) {
        RegistrarFalloTolerado(QStringLiteral("CalculaPrecioCosteUnitarioDesglosadoTeorico de la OF ") +
                                   Entero(NumeroOrden),
                               e);
        // what could be read counts; the rest is 0
    }
    return PrecioTrabajosInternos + PrecioTrabajosExternos + PrecioMateriales;
}

// Fills Costes with lot totals, not unit costs. Each block has its own try, so a failed query
// loses the rest of that block while the other figures are still computed. An empty
// CodigoComponente means the whole order. Fecha limits the real work, real materials and defective
// pieces; theoretical and direct costs ignore it.
void TMDProduccion::CalculaCostesOF(int NumeroOrden, TCostesOF& Costes, const QString& CodigoComponente,
                                    TDateTime Fecha)
{
    // Cleared before the extension is called and before the early returns, so figures from a
    // previous order cannot survive in the caller's structure.
    Costes = TCostesOF();
    if (EsMetodoExtendido(QStringLiteral("CalculaCostesOF")) && Extension) {
        Extension->CalculaCostesOF(NumeroOrden, Costes, CodigoComponente, Fecha);
        return;
    }
    // No date means no limit: a far-off day lets the "Fecha <=" conditions below stay in the
    // statements unchanged.
    if (Fecha.value() == 0)
        Fecha = EncodeDate(9940, 12, 31);
    if (NumeroOrden == 0)
        return;
    // Read ahead of the blocks because it decides whether the order exists. Its row is kept for
    // the end, where the article code and the seven direct costs are needed.
    db::Result orden;
    try {
        orden = Ejecutar(QStringLiteral("SELECT CodigoArticulo, CostoDirecto1, CostoDirecto2, CostoDirecto3, "
                                        "CostoDirecto4, CostoDirecto5, CostoDirecto6, CostoDirecto7 FROM ORDEN WHERE "
                                        "Numero = ") +
                         Entero(NumeroOrden));
    } catch (const std::exception& e) {
        RegistrarFalloTolerado(QStringLiteral("CalculaCostesOF: la OF ") + Entero(NumeroOrden), e);
        return;
    }
    if (orden.rows.isEmpty())
        return;
    const bool restringido = !CodigoComponente.isEmpty();
    const bool estandar = ParametroTexto(QStringLiteral("TipoCalculoCostes")) == kEstandar;
    // Ready-made SQL fragments shared by the blocks below. The namespace is written out because
    // the parameter Fecha hides the function of the same name.
    const QString orden_ = Entero(NumeroOrden), limite = produccion::Fecha(Fecha);

    // theoretical work
    try {
        // Rows of this statement are read by position, so the select list and the f[n] indexes
        // below must change together.
        QStringList l{QStringLiteral("SELECT TipoOperacion, Cantidad, TiempoPreparacionPrev, TiempoEjecucionPrev, "
                                     "UnidadTiempo, Tarifa, FactorConversionCompra FROM OORDEN WHERE NumeroOrden = ") +
                      orden_};
        if (restringido)
            l << QStringLiteral(" AND CodigoComponente = ") + ValorASQL(CodigoComponente);
        l << QStringLiteral(" ORDER BY NumeroOrden, NumeroSecuencia");
        for (const QVariantList& f : Ejecutar(Lineas(l)).rows) {
            const double cantidad = LeerNumero(f[1]), preparacion = LeerNumero(f[2]), ejecucion = LeerNumero(f[3]);
            const double tarifa = LeerNumero(f[5]);
            if (f[0].toString() == QLatin1String("Interna")) {
                // Charged once per operation whatever the quantity, and kept apart from execution.
                // With rate 30, preparation 2, 0.1 per piece and 100 pieces, 60 goes here and 300
                // to execution.
                Costes.CosteTeoricoPreparacion += tarifa * preparacion;
                if (f[4].toString() == QLatin1String("P/Hora")) {
                    if (ejecucion != 0)
                        Costes.CosteTeoricoEjecucion += tarifa * Cociente(cantidad, ejecucion);
                } else {
                    Costes.CosteTeoricoEjecucion += ejecucion * cantidad * tarifa;
                }
            } else {
                // Same rule as in the unit cost: a factor that is not positive counts as 1.
                double factor = LeerNumero(f[6]);
                if (factor <= 0)
                    factor = 1;
                Costes.CosteTeoricoExterior += tarifa * cantidad * factor;
            }
        }
    } catch (const std::exception& e) {
        RegistrarFalloTolerado(QStringLiteral("CalculaCostesOF: trabajo teórico de la OF ") + Entero(NumeroOrden), e);
    }

    // real work
    try {
        QStringList l{QStringLiteral("SELECT CodigoOperario, TiempoPreparacion, TiempoEjecucion, TiempoOperario, "
                                     "Tarifa, TarifaOperario, NumeroInformeInspeccion, Importe FROM PARTE WHERE "
                                     "NumeroOrden = ") +
                      orden_};
        if (restringido)
            l << QStringLiteral(" AND CodigoComponente = ") + ValorASQL(CodigoComponente);
        l << QStringLiteral(" AND Fecha <= ") + limite;
        l << QStringLiteral(" ORDER BY NumeroOrden, NumeroSecuencia, GradoAvance");
        for (const QVariantList& f : Ejecutar(Lineas(l)).rows) {
            const double importe = LeerNumero(f[7]), tarifa = LeerNumero(f[4]);
            // A report with operator 0 is outside work: its amount is the whole cost, and the
            // continue keeps its times from being charged as internal work.
            if (LeerEntero(f[0]) == 0) {
                Costes.CosteRealExterior += importe;
                continue;
            }
            Costes.CosteRealPreparacion += tarifa * LeerNumero(f[1]);
            // A report tied to an inspection report adds its amount but not its execution time.
            // With amount 5, rate 20 and time 3 it adds 5 instead of 65. Preparation and operator
            // cost are added in both cases.
            if (LeerEntero(f[6]) == 0)
                Costes.CosteRealEjecucion += importe + tarifa * LeerNumero(f[2]);
            else
                Costes.CosteRealEjecucion += importe;
            Costes.CosteRealOperario += LeerNumero(f[3]) * LeerNumero(f[5]);
        }
    } catch (const std::exception& e) {
        RegistrarFalloTolerado(QStringLiteral("CalculaCostesOF: trabajo real de la OF ") + Entero(NumeroOrden), e);
    }

    // real materials
    try {
        // The left joins keep materials that have no stock movement, no article or no line in the
        // order's bill. The alias ImporteMovimiento separates the movement's amount from the
        // Importe that P.* already brings, and the rows are read by name because P.* fixes no
        // positions.
        QStringList l{QStringLiteral("SELECT P.*, M.Importe as ImporteMovimiento, A.PrecioStandard, C.Tipo FROM "
                                     "PARTMAT P LEFT JOIN MOVIMTO M ON P.NumeroMovimiento = M.Numero LEFT JOIN "
                                     "ARTICULO A ON P.CodigoMaterial = A.Codigo LEFT JOIN CORDEN C ON P.NumeroOrden = "
                                     "C.NumeroOrden AND P.CodigoMaterial = C.CodigoComponente WHERE P.NumeroOrden = ") +
                      orden_};
        if (restringido)
            l << QStringLiteral(" AND P.CodigoComponente = ") + ValorASQL(CodigoComponente);
        l << QStringLiteral(" AND P.Fecha <= ") + limite;
        l << QStringLiteral(" ORDER BY P.NumeroOrden, P.CodigoComponente, P.Linea");
        const db::Result r = Ejecutar(Lineas(l));
        for (int i = 0; i < r.rows.size(); ++i) {
            auto v = [&](const char* c) { return r.value(i, QString::fromLatin1(c)); };
            // Three sources in rising priority: the movement's amount, the line's own amount if
            // not zero, and quantity by standard price when that mode is set. With a movement of
            // 40, an own amount of 45 and 10 units at 5, the value is 45, or 50 in standard mode.
            double valor = LeerEntero(v("NumeroMovimiento")) != 0 ? LeerNumero(v("ImporteMovimiento")) : 0.0;
            if (LeerNumero(v("Importe")) != 0)
                valor = LeerNumero(v("Importe"));
            if (estandar)
                valor = LeerNumero(v("Cantidad")) * LeerNumero(v("PrecioStandard"));
            const QString tipo = v("Tipo").toString();
            // An empty type is a material used without being in the order's bill, and still
            // counts. A "Conjunto" counts only when costing one component; over the whole order,
            // the work and materials spent on that assembly are already in the same sums.
            if (tipo == QLatin1String("Pieza") || tipo.isEmpty() || (restringido && tipo == QLatin1String("Conjunto")))
                Costes.CosteRealMateriales += valor;
            else if (tipo == QLatin1String("Desperdicio"))
                Costes.CosteRealDesperdicio += valor;
        }
    } catch (const std::exception& e) {
        RegistrarFalloTolerado(QStringLiteral("CalculaCostesOF: materiales reales de la OF ") +
                                   Entero(NumeroOrden),
                               e);
    }

    // real defective pieces
    try {
        // Defective pieces come from the "EDF" stock movements whose document is this order and
        // whose line is one of its operation sequences. Restricting to a component narrows the
        // subquery, not the movements directly.
        Costes.CosteRealDefectuosas = LeerNumero(Valor(
            QStringLiteral("SELECT SUM(Importe) FROM MOVIMTO WHERE NumeroDocumento = ") + orden_ +
            QStringLiteral(" AND Fecha <= ") + limite +
            QStringLiteral(" AND TipoMovimiento = 'EDF' AND LineaDocumento IN (SELECT NumeroSecuencia FROM OORDEN "
                           "WHERE NumeroOrden = ") +
            orden_ + (restringido ? QStringLiteral(" AND CodigoComponente = ") + ValorASQL(CodigoComponente) : QString()) +
            QStringLiteral(")")));
    } catch (const std::exception& e) {
        RegistrarFalloTolerado(QStringLiteral("CalculaCostesOF: defectuosas de la OF ") + Entero(NumeroOrden), e);
    }

    // theoretical materials
    try {
        QStringList l{QStringLiteral("SELECT C.*, A.PrecioStandard, O.Fecha as FechaOrden FROM CORDEN C LEFT JOIN "
                                     "ARTICULO A ON C.CodigoComponente = A.Codigo LEFT JOIN ORDEN O ON C.NumeroOrden = "
                                     "O.Numero WHERE C.NumeroOrden = ") +
                      orden_};
        if (restringido)
            l << QStringLiteral(" AND C.CodigoArticulo = ") + ValorASQL(CodigoComponente);
        l << QStringLiteral(" ORDER BY C.NumeroOrden, C.CodigoArticulo, C.NumeroSecuencia");
        const db::Result r = Ejecutar(Lineas(l));
        for (int i = 0; i < r.rows.size(); ++i) {
            auto v = [&](const char* c) { return r.value(i, QString::fromLatin1(c)); };
            const QString tipo = v("Tipo").toString();
            const bool desperdicio = tipo == QLatin1String("Desperdicio");
            // Stricter than the filter for real materials: a bill line with an empty type is left
            // out here.
            if (!desperdicio && tipo != QLatin1String("Pieza") && !(restringido && tipo == QLatin1String("Conjunto")))
                continue;
            // Bill quantities are per unit of the parent, so they are scaled by the parent's
            // quantity, taken as the largest among its operations. 2 per unit, 50 parents and a
            // price of 3 give 300.
            double padre = 0;
            // Has its own try so that a failure here leaves this line at 0 and the remaining lines
            // are still valued.
            try {
                padre = LeerNumero(Valor(QStringLiteral("SELECT MAX(Cantidad) FROM OORDEN WHERE NumeroOrden = '") +
                                         orden_ + QStringLiteral("' AND CodigoComponente = ") +
                                         ValorASQL(v("CodigoArticulo").toString())));
            } catch (const std::exception& e) {
                RegistrarFalloTolerado(QStringLiteral("CalculaCostesOF: cantidad del padre en la OF ") +
                                           Entero(NumeroOrden),
                                       e);
            }
            const QString componente = v("CodigoComponente").toString();
            double precio;
            // A line without a component code has no article to look up, so its own price is used.
            // The average price is taken at the order's date, not at the Fecha limit of the call.
            if (componente.isEmpty())
                precio = LeerNumero(v("Precio"));
            else if (estandar)
                precio = LeerNumero(v("PrecioStandard"));
            else
                precio = PrecioMedioFecha(componente, LeerFecha(v("FechaOrden")));
            const double valor = LeerNumero(v("Cantidad")) * padre * precio;
            if (desperdicio)
                Costes.CosteTeoricoDesperdicio += valor;
            else
                Costes.CosteTeoricoMateriales += valor;
        }
    } catch (const std::exception& e) {
        RegistrarFalloTolerado(QStringLiteral("CalculaCostesOF: materiales teóricos de la OF ") +
                                   Entero(NumeroOrden),
                               e);
    }

    // direct costs belong to the order's own article
    if (!restringido || CodigoComponente == orden.rows[0][0].toString())
        for (int i = 1; i <= 7; ++i)
            Costes.CosteRealDirecto += LeerNumero(orden.rows[0][i]);
}

// Reprices the entries of the order's assemblies from the deepest level up. The first loop lists
// them level by level from the top; the second walks that list backwards, so an assembly is
// handled after those below it.
void TMDProduccion::RecalcularCosteOrden(int NumeroOrden)
{
    Progreso progreso(QStringLiteral("Recalculo de Coste de la Orden"),
                      QStringLiteral("Recalculando Coste de la Orden ") + Entero(NumeroOrden));
    TOutline arbol;
    // Without the warehouse module the outline stays empty, the level loop stops at once and
    // nothing is repriced.
    if (MDAlmacen)
        MDAlmacen->CreaOutlineArticuloOF(NumeroOrden, &arbol);
    struct Entrada {
        int secuencia;
        QString componente;
    };
    // Sequences are added in descending order so that the backward walk meets them ascending
    // within a component.
    QList<Entrada> lista;
    // Stops at the first level where no node has children. Nothing deeper can qualify, since a
    // deeper parent would need an ancestor with children at this level.
    for (int nivel = 1;; ++nivel) {
        bool hubo = false;
        for (int i = 1; i <= arbol.ItemCount(); ++i) {
            if (arbol.Level(i) != nivel || !arbol.HasItems(i))
                continue;
            // Set before the query, so a failed read drops this assembly's operations without
            // cutting off the levels below.
            hubo = true;
            try {
                const db::Result r = Ejecutar(
                    QStringLiteral("SELECT NumeroSecuencia, CodigoComponente FROM OORDEN WHERE NumeroOrden = ") +
                    Entero(NumeroOrden) + QStringLiteral(" AND CodigoComponente = ") + ValorASQL(arbol.Text(i)) +
                    QStringLiteral(" ORDER BY NumeroSecuencia DESC"));
                for (const QVariantList& f : r.rows)
                    lista.append({LeerEntero(f[0]), f[1].toString()});
            } catch (const std::exception& e) {
                RegistrarFalloTolerado(QStringLiteral("RecalcularCosteOrden: operaciones de la OF ") +
                                           Entero(NumeroOrden),
                                       e);
            }
        }
        if (!hubo)
            break;
    }
    // Repricing is per component, so neighbouring entries of the same one are handled once: for
    // sequences 10, 20 and 30 the call is made at 10 and the other two are skipped. The test on
    // the last index lets the first entry through even if its component is empty, which would
    // equal the initial value.
    QString anterior;
    for (qsizetype k = lista.size() - 1; k >= 0; --k) {
        const Entrada& e = lista[k];
        if (k != lista.size() - 1 && e.componente == anterior)
            continue;
        anterior = e.componente;
        progreso.Mensaje(QStringLiteral("Recalculando costes de la OF: ") + Entero(NumeroOrden) +
                         QStringLiteral(" - ") + Entero(e.secuencia) + QStringLiteral(" - ") + e.componente);
        // A failure is shown to the user and the loop goes on, so the assemblies above are still
        // repriced.
        if (!RecalculaEntradas(NumeroOrden, e.componente))
            MensajeAdvertencia(QStringLiteral("¡Error recalculando entradas de la OF ") + Entero(NumeroOrden) +
                               QStringLiteral("!"));
    }
}
