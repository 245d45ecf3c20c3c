// Prices and costs (last purchase price, unit cost of a costed document,
// the tariffs recalculated from the cost), the VAT, surcharge and commission
// rates of document lines, the line amount, and the inventory valuation.
#include "genew/datamodule/TModuloDatos.h"
#include "genew/helpers/Documentos.h"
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
#include <cmath>

using namespace almacen;

// ------------------------------------------------------------ purchase price

double TMDAlmacen::UltimoPrecioCompra(const QString& CodigoArticulo, const QString& Opciones)
{
    // The zero date and the supplier 0 both mean "no filter" to the four-argument overload, which
    // does the work.
    return UltimoPrecioCompra(CodigoArticulo, TDateTime(0.0), 0, Opciones);
}

double TMDAlmacen::UltimoPrecioCompra(const QString& CodigoArticulo, TDateTime Fecha, const QString& Opciones)
{
    return UltimoPrecioCompra(CodigoArticulo, Fecha, 0, Opciones);
}

// The newest "EC" movement up to Fecha points to a document line, and the price is worked out
// again from that line. If the line is not found, the price on the movement is used. If there is
// no movement, the purchase price on the article record is used.
double TMDAlmacen::UltimoPrecioCompra(const QString& CodigoArticulo, TDateTime Fecha, int CodigoProveedor,
                                      const QString& Opciones)
{
    // The extension is asked before the arguments are checked, so it receives an empty article
    // code or a zero date just as the caller passed them.
    if (EsMetodoExtendido(QStringLiteral("UltimoPrecioCompra")) && MDAlmacenExt)
        return MDAlmacenExt->UltimoPrecioCompra(CodigoArticulo, Fecha, CodigoProveedor, Opciones);
    if (CodigoArticulo.isEmpty())
        return 0;
    // A zero date stands for "no limit". Left as it is, the condition Fecha <= would shut out
    // practically every movement, so a date far in the future takes its place.
    if (Fecha.value() == 0)
        Fecha = TDateTime::fromQDate(QDate(9940, 12, 31));
    QString sql = QStringLiteral("SELECT TOP 1 TipoMovimiento, Precio, Fecha, Hora, Numero, NumeroDocumento, "
                                 "LineaDocumento FROM MOVIMTO WHERE CodigoArticulo = ? AND TipoMovimiento = ?") +
        QStringLiteral(" AND Fecha <= ") + almacen::Fecha(Fecha);
    // The account filter goes into the statement as text through Entero, so the parameter list
    // stays at two values with or without a supplier.
    if (CodigoProveedor != 0)
        sql += QStringLiteral(" AND CodigoCuenta = ") + Entero(CodigoProveedor);
    // The time and then the movement number settle which purchase is the latest when several share
    // a date. UltimoDocumentoEntrada sorts the same way; change both together.
    sql += QStringLiteral(" ORDER BY Fecha DESC, Hora DESC, Numero DESC");
    db::Result mov;
    // A failed read is treated like an empty result: both fall through to the article's own
    // PrecioCompra at the end.
    if (LeerSiPuede(sql, {CodigoArticulo, QStringLiteral("EC")}, mov) && !mov.rows.isEmpty()) {
        const QVariantList& m = mov.rows[0];
        const double precioMovimiento = LeerNumero(m.value(1));
        double precio = precioMovimiento;
        db::Result linea;
        // Positions 5 and 6 of the movement row are NumeroDocumento and LineaDocumento, so
        // reordering the SELECT above would look up the wrong line. The return value is not
        // checked because an empty result already keeps the movement price.
        LeerSiPuede(
            QStringLiteral(
                "SELECT L.NumeroRegistro, L.Cantidad, L.Cantidad2, L.Precio, L.Dto1, L.Dto2, L.Dto3, E.Cambio  FROM LENTRADA L "
                "JOIN ENTRADA E ON L.NumeroRegistro = E.NumeroRegistro WHERE L.NumeroRegistro = ? AND L.Linea = ?"),
            {m.value(5), m.value(6)}, linea);
        if (!linea.rows.isEmpty()) {
            const QVariantList& l = linea.rows[0];
            const double cantidad = LeerNumero(l.value(1)), cantidad2 = LeerNumero(l.value(2));
            precio = LeerNumero(l.value(3));
            // The discounts are chained, not added: a price of 100 with 10, 5 and 0 gives 100 *
            // 0.90 * 0.95 = 85.5. "PrecioBruto" anywhere in Opciones skips this step, but the
            // exchange and quantity steps below still apply.
            if (!Opciones.contains(QLatin1String("PrecioBruto")))
                precio = precio * (1 - LeerNumero(l.value(4)) / 100) * (1 - LeerNumero(l.value(5)) / 100) *
                         (1 - LeerNumero(l.value(6)) / 100);
            // The conversion is asked for with "SinRedondeo" because the quantity ratio is still
            // to be applied; the rounding comes once, to 6 decimals, after it. Without ModuloDatos
            // the price stays in the currency of the document.
            if (ModuloDatos)
                precio = ModuloDatos->ValorAlCambio(precio, LeerNumero(l.value(7)), QStringLiteral("SinRedondeo"));
            // Restates the price per unit of Cantidad2 while keeping the line total. With Cantidad
            // 10, Cantidad2 50 and a price of 5, the result is 5 * 10 / 50 = 1, and 50 * 1 is
            // still 10 * 5.
            if (cantidad2 != 0)
                precio *= ValorFinito(cantidad / cantidad2, 0);
            precio = RedondearDecimales(precio, 6);
            // A line that comes out at zero, for example one with a 100% discount, is not taken as
            // the price; the movement price is returned instead.
            if (precio == 0)
                precio = precioMovimiento;
        }
        return precio;
    }
    // Reached when no "EC" movement matched or the query failed. This price ignores Fecha,
    // CodigoProveedor and Opciones.
    return LeerNumero(ValorSiPuede(QStringLiteral("SELECT PrecioCompra FROM ARTICULO WHERE Codigo = ?"), {CodigoArticulo}));
}

// Finds the document of the newest "EC" movement, or 0 if there is none. Movements without a
// document number are skipped here but not in UltimoPrecioCompra, so the two methods can settle on
// different movements.
int TMDAlmacen::UltimoDocumentoEntrada(const QString& CodigoArticulo)
{
    if (CodigoArticulo.isEmpty())
        return 0;
    db::Result r;
    LeerSiPuede(
        QStringLiteral("SELECT TOP 1 TipoMovimiento, NumeroDocumento, Fecha, Hora, Numero FROM MOVIMTO WHERE CodigoArticulo = ? "
                       "AND NumeroDocumento <> 0 AND TipoMovimiento = ? ORDER BY Fecha DESC, Hora DESC, Numero DESC"),
        {CodigoArticulo, QStringLiteral("EC")}, r);
    return r.rows.isEmpty() ? 0 : r.rows[0].value(1).toInt();
}

// ------------------------------------------------------------- unit cost

double TMDAlmacen::PrecioCostoUnitario(const QString& NumeroDocumento, double Cantidad, double& PrecioMateriales,
                                       double& PrecioOperacionesInt, double& PrecioOperacionesExt)
{
    // The extension takes over completely, including filling the three output parameters, since
    // the reset below is not reached.
    if (EsMetodoExtendido(QStringLiteral("PrecioCostoUnitario")) && MDAlmacenExt)
        return MDAlmacenExt->PrecioCostoUnitario(NumeroDocumento, Cantidad, PrecioMateriales, PrecioOperacionesInt,
                                                 PrecioOperacionesExt);
    // The two operation totals are built up with +=, so whatever the caller left in these
    // variables has to be cleared first.
    PrecioMateriales = PrecioOperacionesInt = PrecioOperacionesExt = 0;
    PrecioMateriales = LeerNumero(
        ValorSiPuede(QStringLiteral("SELECT SUM(Importe) FROM COMPOAUX  WHERE NumeroDocumento = ?"), {NumeroDocumento}));
    db::Result ops;
    LeerSiPuede(
        QStringLiteral("SELECT *  FROM OPERAUX  WHERE NumeroDocumento = ? ORDER BY NumeroDocumento, CodigoArticulo, CodigoRuta"),
        {NumeroDocumento}, ops);
    try {
        for (int i = 0; i < ops.rows.size(); ++i) {
            auto v = [&](const char* c) { return ops.value(i, QString::fromLatin1(c)); };
            const double precio = LeerNumero(v("Precio"));
            // The margin of each operation is added to its price before any time is applied: a
            // price of 20 with a margin of 10 gives p = 22.
            const double p = (LeerNumero(v("PorcentajeMargen")) / 100 + 1) * precio;
            // The lot size is looked up by document, not by operation, so the same value serves
            // each row of the loop. A missing or zero lot counts as 1, which charges the whole
            // preparation to a single unit.
            double lote = LeerNumero(
                ValorSiPuede(QStringLiteral("SELECT CantidadLote FROM RUTAAUX WHERE NumeroDocumento = ?"), {NumeroDocumento}));
            if (lote == 0)
                lote = 1;
            // Preparation is spread over the lot: a time of 30 with p = 22 and a lot of 100 adds
            // 30 * 22 / 100 = 6.6 per unit.
            const double preparacion = LeerNumero(v("TiempoPreparacionPrev")) * ValorFinito(p / lote, 0);
            const double ejecucion = LeerNumero(v("TiempoEjecucionPrev"));
            if (v("TipoOperacion").toString() == QLatin1String("Interna")) {
                PrecioOperacionesInt += preparacion;
                // With "P/Hora" the execution figure is a rate, so the price is divided by it: p =
                // 22 at 11 gives 2. With other units it is a time and multiplies the price: 0.5 at
                // p = 22 gives 11. A zero rate adds nothing, which avoids the division by zero.
                if (v("UnidadTiempo").toString() == QLatin1String("P/Hora")) {
                    if (ejecucion != 0)
                        PrecioOperacionesInt += ValorFinito(p / ejecucion, 0);
                } else if (precio != 0) {
                    PrecioOperacionesInt += ejecucion * p;
                }
            } else {
                // An operation that is not "Interna" costs its full price once plus the
                // preparation share; the execution time and its unit play no part.
                PrecioOperacionesExt += preparacion + p;
            }
        }
    } catch (const std::exception&) {
        // what was summed stands
    }
    // The margins enter the returned total but none of the three output parameters, so the result
    // differs from their sum by this amount.
    const double margenes = LeerNumero(
        ValorSiPuede(QStringLiteral("SELECT SUM(Resultado) FROM MARGNAUX  WHERE NumeroDocumento = ?"), {NumeroDocumento}));
    return PrecioMateriales + PrecioOperacionesInt + PrecioOperacionesExt + margenes;
}

// --------------------------------------------------------- tariff recalculation

void TMDAlmacen::RecalculaTarifaAuto(const QString& CodigoArticulo)
{
    // Works in two passes over the article's tariffs. Those in mode "SI" are updated straight
    // away; those in mode "I" are gathered into a list, shown for editing through fGENEINIC, and
    // saved from the text that comes back. Nothing happens unless the parameter is "SI".
    if (Parametro(QStringLiteral("RecalculoTarifaAuto")) != QLatin1String("SI"))
        return;
    db::Result art;
    if (!LeerSiPuede(QStringLiteral("SELECT PrecioStandard, TipoIVA FROM ARTICULO WHERE Codigo = ?"), {CodigoArticulo}, art) ||
        art.rows.isEmpty())
        return;
    // Selects where the cost comes from. An unknown value leaves the method before any tariff is
    // read or changed.
    const QString base = Parametro(QStringLiteral("TipoPrecioRecalculoTarifa"));
    double coste = 0;
    // The purchase option passes empty options, so this cost already has the line discounts taken
    // off. The proposal pass may later replace it with a price before discount.
    if (base == QLatin1String("Precio Medio"))
        coste = PrecioMedio(CodigoArticulo);
    else if (base == QLatin1String("Precio Compra"))
        coste = UltimoPrecioCompra(CodigoArticulo, QString());
    else if (base == QLatin1String("Precio Standard"))
        coste = LeerNumero(art.rows[0].value(0));
    else
        return;
    const int tipoIVA = art.rows[0].value(1).toInt();
    const double margenDefecto = TextoANumeroPuntoDecimal(Parametro(QStringLiteral("PorcentajeMargenTarifa")), QString());
    db::Result tarifas;
    if (!LeerSiPuede(QStringLiteral("SELECT NumeroTarifa, Precio, PorcentajeMargen, AplicarIVA, RecalculoTarifaAuto, RedondeoA "
                                    "FROM TARIFA WHERE CodigoArticulo = ? ORDER BY NumeroTarifa"),
                     {CodigoArticulo}, tarifas))
        return;
    // The list below fills this struct by position, so the order of the members matters:
    // RedondeoA, column 5 of the query, is placed before AplicarIVA, column 3. Swapping two of the
    // numeric members would compile and mix up their values.
    struct Tarifa {
        int numero;
        double precio, margen, redondeo;
        bool iva;
        QString modo;
    };
    // The rows are copied before any update, so the proposals show each tariff's price as it was
    // on entry.
    QList<Tarifa> lista;
    for (const QVariantList& f : tarifas.rows)
        lista.append({f.value(0).toInt(), LeerNumero(f.value(1)), LeerNumero(f.value(2)), LeerNumero(f.value(5)),
                      f.value(3).toString() == QLatin1String("SI"), f.value(4).toString()});
    // A stored margin of 0 means "use the default", so a tariff cannot ask for a 0% margin of its
    // own while PorcentajeMargenTarifa is not zero.
    auto margenDe = [&](const Tarifa& t) { return t.margen != 0 ? t.margen : margenDefecto; };
    auto ivaDe = [&](const Tarifa& t) { return t.iva ? PorcentajeTipo(tipoIVA, false, CodigoArticulo) : 0.0; };
    // Saves one tariff. A null margen leaves PorcentajeMargen untouched, as the automatic pass
    // needs; the proposal pass hands in the edited margin. Exceptions become false, so one failed
    // row does not stop the others.
    auto grabar = [&](int numero, double precio, const double* margen) {
        try {
            const db::Result r =
                Conexion().exec(QStringLiteral("UPDATE TARIFA SET Precio = ") + Numero(precio) +
                                    (margen ? QStringLiteral(", PorcentajeMargen = ") + Numero(*margen) : QString()) +
                                    QStringLiteral(" WHERE CodigoArticulo = ? AND NumeroTarifa = ") + Entero(numero),
                                {CodigoArticulo});
            // An update that touches no row also counts as a failure, for example when the tariff
            // was deleted while the list was on screen.
            return r.rowsAffected != 0;
        } catch (const std::exception&) {
            return false;
        }
    };
    bool hayPropuestas = false;
    // Does two jobs in one pass: it notes whether there are tariffs to propose and saves the
    // automatic ones. Modes other than "SI" and "I" are left alone.
    for (const Tarifa& t : lista) {
        if (t.modo == QLatin1String("I"))
            hayPropuestas = true;
        if (t.modo != QLatin1String("SI"))
            continue;
        // The margin goes on the cost and the VAT on the result: 10 with a margin of 30 and VAT of
        // 21 gives 10 * 1.3 * 1.21 = 15.73, which is then rounded using the tariff's own step.
        const double precio = RedondearAMultiplo(coste * (1 + margenDe(t) / 100) * (1 + ivaDe(t) / 100), t.redondeo);
        if (!grabar(t.numero, precio, nullptr))
            MensajeAdvertencia(QStringLiteral("¡No ha sido posible grabar la nueva tarifa!"));
    }
    if (!hayPropuestas)
        return;
    double descuento = 0;
    const int entrada = UltimoDocumentoEntrada(CodigoArticulo);
    // For purchase prices the list shows price and discount in separate columns, so both are taken
    // from the entry line. If no line is found, the cost worked out above stays, with a discount
    // of 0.
    if (base == QLatin1String("Precio Compra")) {
        db::Result l;
        LeerSiPuede(QStringLiteral("SELECT Precio, Dto1 FROM LENTRADA WHERE NumeroRegistro = ") + Entero(entrada) +
                        QStringLiteral(" AND CodigoArticulo = ?"),
                    {CodigoArticulo}, l);
        if (!l.rows.isEmpty()) {
            coste = LeerNumero(l.rows[0].value(0));
            descuento = LeerNumero(l.rows[0].value(1));
        }
    }
    QString datos, redondeo;
    for (const Tarifa& t : lista) {
        if (t.modo != QLatin1String("I"))
            continue;
        // Same calculation as the automatic pass, with the discount taken off first: 10 less 10%
        // is 9, a margin of 30 makes 11.7, and VAT of 21 makes 14.157 before rounding.
        const double b = (1 - descuento / 100) * coste;
        const double v = ivaDe(t);
        const double nuevo = RedondearAMultiplo((1 + v / 100) * b * (1 + margenDe(t) / 100), t.redondeo);
        // The seven values must follow the order of the fields in DefinicionCampos below. The code
        // that reads the edited rows relies on it too: margin at position 5 and new price at
        // position 6.
        datos += QString::number(t.numero) + QLatin1Char('|') + FloatToStr(coste) + QLatin1Char('|') +
                 FloatToStr(descuento) + QLatin1Char('|') + FloatToStr(t.precio) + QLatin1Char('|') + FloatToStr(v) +
                 QLatin1Char('|') + FloatToStr(t.margen) + QLatin1Char('|') + FloatToStr(nuevo) + QLatin1Char('|') + CRLF;
        // in the field definitions "," parts the items: the step is written with "."
        redondeo = QString::number(t.redondeo, 'g', 15);
    }
    // Without the form object the proposals are dropped, but the "SI" tariffs have already been
    // saved by then.
    if (!fGENEINIC)
        return;
    // PorcentajeMargen and PrecioNuevo carry formulas that are the inverse of each other. With
    // cost 10, discount 10 and VAT 21, a margin of 30 gives 14.157; going back, 14.157 / 1.21 =
    // 11.7, and 11.7 * 100 / 9 - 100 = 30. A change to the price calculation above has to be made
    // in both formulas.
    const QString parametros =
        QStringLiteral("Titulo=Nuevas Tarifas Propuestas\r\nFormato=0,0,420,0\r\nNumeroCampos=7\r\nDefinicionCampos="
                       "NumeroTarifa,ftInteger,0,ReadOnly;PrecioCompra,ftFloat,0,ReadOnly;Descuento,ftFloat,0,ReadOnly;"
                       "PrecioTarifa,ftFloat,0,ReadOnly;IVA,ftFloat,0,ReadOnly;PorcentajeMargen,ftFloat,0,,PrecioNuevo->(("
                       "PrecioCompra*(1-(Descuento/100))*(1+(PorcentajeMargen/100))))*(1+(IVA/100))#") +
        redondeo + QStringLiteral(";") +
        QStringLiteral("PrecioNuevo,ftFloat,0,,PorcentajeMargen->(((PrecioNuevo/(1+(IVA/100)))*100/(PrecioCompra*(1-"
                       "(Descuento/100))))-100)#0.01;") +
        CRLF;
    // The rows come back as text, parted by CRLF and "|" like the ones sent. An empty answer gives
    // no lines, so no tariff is changed.
    const QString devueltas = fGENEINIC->MantenimientoLista(parametros, datos);
    for (const QString& linea : devueltas.split(CRLF, Qt::SkipEmptyParts)) {
        const QStringList c = linea.split(QLatin1Char('|'));
        int numero = 0;
        double precio = 0, margen = 0;
        // The tests stop at the first failure, so nothing is written unless number, price and
        // margin have all been read. A bad row brings a warning and the loop goes on with the
        // next.
        if (!TryStrToInt(c.value(0).trimmed(), numero) || !TryStrToFloat(c.value(6), precio) ||
            !TryStrToFloat(c.value(5), margen) || !grabar(numero, precio, &margen))
            MensajeAdvertencia(QStringLiteral("¡Tarifa no actualizada!"));
    }
}

// ------------------------------------------------------------- tax rates

namespace {

// Tells whether the series decides the VAT regime. When it is empty or "S/Cuenta", the callers
// take ModalidadIVA from the customer or supplier record instead.
bool SerieEnVigor(const QString& Serie) { return !Serie.isEmpty() && Serie != QLatin1String("S/Cuenta"); }
// The "+Rgo" form counts as normal here because this test picks the VAT rate; the surcharge is
// worked out separately by the PorcentajeRgo methods.
bool EsNormal(const QString& m)
{
    return m == QLatin1String("Normal") || m == QLatin1String("Normal+Rgo");
}
bool EsAlternativo(const QString& m)
{
    return m == QLatin1String("Alternativo") || m == QLatin1String("Alternativo+Rgo");
}
// Codes holding one of these marks, at any position, are not looked up in ARTICULO by the purchase
// methods, which then work with the default types 1 and 2.
bool EsReferenciaCompra(const QString& Codigo)
{
    return Codigo.contains(QLatin1String("OF:")) || Codigo.contains(QLatin1String("UC:")) ||
           Codigo.contains(QLatin1String("UE:"));
}

}  // namespace

namespace {

// The article's VAT types; 1 and 2 when it does not exist.
struct TMDAlmacen_Tipos {
    bool existe = false;
    int normal = 1, alternativo = 2;
};

// Expects the count in column 0 and the two types after it. The callers group their query, so an
// unknown article gives no row at all; without GROUP BY a row with count 0 would come back and
// pass as an existing article.
TMDAlmacen_Tipos TiposArticulo(const db::Result& r)
{
    TMDAlmacen_Tipos t;
    if (!r.rows.isEmpty() && !r.rows[0].value(0).toString().isEmpty()) {
        t.existe = true;
        t.normal = TextoAEntero(r.rows[0].value(1).toString());
        t.alternativo = TextoAEntero(r.rows[0].value(2).toString());
    }
    return t;
}

}  // namespace

// The regime comes from the series or, failing that, from the customer, and it chooses between the
// article's normal and alternative VAT type. A regime that matches neither gives 0.
double TMDAlmacen::PorcentajeIVAVenta(int CodigoCliente, const QString& CodigoArticulo, const QString& ModalidadIVASerie)
{
    db::Result a;
    LeerSiPuede(
        QStringLiteral(
            "SELECT Count(*), TipoIVA, TipoIVAAlternativo FROM ARTICULO WHERE Codigo = ? GROUP BY TipoIVA, TipoIVAAlternativo"),
        {CodigoArticulo}, a);
    const TMDAlmacen_Tipos t = TiposArticulo(a);
    QString modalidad = ModalidadIVASerie;
    if (SerieEnVigor(ModalidadIVASerie)) {
        // "IVA Incluido" is accepted from the series alone; the same text on a customer record
        // ends in the 0 at the bottom.
        if (EsNormal(modalidad) || modalidad == QLatin1String("IVA Incluido"))
            return PorcentajeTipo(t.normal, false, CodigoArticulo);
    } else {
        db::Result c;
        LeerSiPuede(QStringLiteral("SELECT Count(*), ModalidadIVA FROM CLIENTE WHERE Codigo = ") + Entero(CodigoCliente) +
                        QStringLiteral(" GROUP BY ModalidadIVA"),
                    {}, c);
        // The grouped query returns no row for an unknown customer, who is therefore charged no
        // VAT, whatever the article.
        if (c.rows.isEmpty() || c.rows[0].value(0).toString().isEmpty())
            return 0;
        modalidad = c.rows[0].value(1).toString();
        if (EsNormal(modalidad))
            return PorcentajeTipo(t.normal, false, CodigoArticulo);
    }
    if (EsAlternativo(modalidad))
        return PorcentajeTipo(t.alternativo, false, CodigoArticulo);
    return 0;
}

// Chooses the regime and article type as PorcentajeIVAVenta does, but passes true to
// PorcentajeTipo to get the surcharge. Only the two "+Rgo" regimes carry one; the rest give 0.
double TMDAlmacen::PorcentajeRgoVenta(int CodigoCliente, const QString& CodigoArticulo, const QString& ModalidadIVASerie)
{
    db::Result a;
    LeerSiPuede(
        QStringLiteral(
            "SELECT Count(*), TipoIVA, TipoIVAAlternativo FROM ARTICULO WHERE Codigo = ? GROUP BY TipoIVA, TipoIVAAlternativo"),
        {CodigoArticulo}, a);
    const TMDAlmacen_Tipos t = TiposArticulo(a);
    QString modalidad = ModalidadIVASerie;
    if (!SerieEnVigor(ModalidadIVASerie)) {
        db::Result c;
        LeerSiPuede(QStringLiteral("SELECT Count(*), ModalidadIVA FROM CLIENTE WHERE Codigo = ") + Entero(CodigoCliente) +
                        QStringLiteral(" GROUP BY ModalidadIVA"),
                    {}, c);
        if (c.rows.isEmpty() || c.rows[0].value(0).toString().isEmpty())
            return 0;
        modalidad = c.rows[0].value(1).toString();
    }
    if (modalidad == QLatin1String("Normal+Rgo"))
        return PorcentajeTipo(t.normal, true, CodigoArticulo);
    if (modalidad == QLatin1String("Alternativo+Rgo"))
        return PorcentajeTipo(t.alternativo, true, CodigoArticulo);
    return 0;
}

// Carriage has no article, so the VAT type comes from the general parameter and an empty code is
// passed on. The alternative regime uses this same type, unlike on article lines.
double TMDAlmacen::PorcentajeIVAPortes(int CodigoCliente, const QString& ModalidadIVASerie)
{
    const int tipo = TextoAEntero(ParametroGeneral(QStringLiteral("TipoIVAPortesVenta")));
    QString modalidad = ModalidadIVASerie;
    if (SerieEnVigor(ModalidadIVASerie)) {
        if (modalidad == QLatin1String("IVA Incluido"))
            return PorcentajeTipo(tipo, false, QString());
    } else {
        modalidad =
            ValorSiPuede(QStringLiteral("SELECT ModalidadIVA FROM CLIENTE WHERE Codigo = ") + Entero(CodigoCliente)).toString();
    }
    return EsNormal(modalidad) || EsAlternativo(modalidad) ? PorcentajeTipo(tipo, false, QString()) : 0.0;
}

// Surcharge counterpart of PorcentajeIVAPortes: same type and same source for the regime, but a
// rate is returned just for the two "+Rgo" regimes.
double TMDAlmacen::PorcentajeRgoPortes(int CodigoCliente, const QString& ModalidadIVASerie)
{
    const int tipo = TextoAEntero(ParametroGeneral(QStringLiteral("TipoIVAPortesVenta")));
    QString modalidad = ModalidadIVASerie;
    if (!SerieEnVigor(ModalidadIVASerie))
        modalidad =
            ValorSiPuede(QStringLiteral("SELECT ModalidadIVA FROM CLIENTE WHERE Codigo = ") + Entero(CodigoCliente)).toString();
    return modalidad == QLatin1String("Normal+Rgo") || modalidad == QLatin1String("Alternativo+Rgo")
               ? PorcentajeTipo(tipo, true, QString())
               : 0.0;
}

// Works like the sales version with the supplier in place of the customer, and also copes with
// lines whose code is not an article.
double TMDAlmacen::PorcentajeIVACompra(int CodigoProveedor, const QString& CodigoArticulo, const QString& ModalidadIVASerie)
{
    TMDAlmacen_Tipos t;
    if (!EsReferenciaCompra(CodigoArticulo)) {
        db::Result a;
        LeerSiPuede(QStringLiteral("SELECT Count(*), TipoIVA, TipoIVAAlternativo FROM ARTICULO WHERE Codigo = ? GROUP BY "
                                   "TipoIVA, TipoIVAAlternativo"),
                    {CodigoArticulo}, a);
        t = TiposArticulo(a);
    }
    QString modalidad = ModalidadIVASerie;
    const bool serie = SerieEnVigor(ModalidadIVASerie);
    if (!serie) {
        db::Result p;
        LeerSiPuede(QStringLiteral("SELECT Count(*), ModalidadIVA FROM PROVEEDR WHERE Codigo = ") + Entero(CodigoProveedor) +
                        QStringLiteral(" GROUP BY ModalidadIVA"),
                    {}, p);
        const bool existe = !p.rows.isEmpty() && !p.rows[0].value(0).toString().isEmpty();
        // An unknown supplier gives 0 before the article's types are considered. This applies only
        // when the series leaves the regime to the supplier.
        if (!existe)
            return 0;
        modalidad = p.rows[0].value(1).toString();
    }
    // Lines without an article, including the "OF:", "UC:" and "UE:" codes, use type 1 for the
    // normal regime and type 2 for the alternative one.
    if (!t.existe) {
        if (EsNormal(modalidad))
            return PorcentajeTipo(1, false, CodigoArticulo);
        return EsAlternativo(modalidad) ? PorcentajeTipo(2, false, CodigoArticulo) : 0.0;
    }
    if (EsNormal(modalidad) || (serie && modalidad == QLatin1String("IVA Incluido")))
        return PorcentajeTipo(t.normal, false, CodigoArticulo);
    return EsAlternativo(modalidad) ? PorcentajeTipo(t.alternativo, false, CodigoArticulo) : 0.0;
}

// When the series sets the regime, the surcharge uses the fixed types 1 and 2 and the article is
// not read. The article's own types count only when the regime comes from the supplier.
double TMDAlmacen::PorcentajeRgoCompra(int CodigoProveedor, const QString& CodigoArticulo, const QString& ModalidadIVASerie)
{
    if (SerieEnVigor(ModalidadIVASerie)) {
        if (ModalidadIVASerie == QLatin1String("Normal+Rgo"))
            return PorcentajeTipo(1, true, CodigoArticulo);
        return ModalidadIVASerie == QLatin1String("Alternativo+Rgo") ? PorcentajeTipo(2, true, CodigoArticulo) : 0.0;
    }
    const QString modalidad =
        ValorSiPuede(QStringLiteral("SELECT ModalidadIVA FROM PROVEEDR   WHERE Codigo = ") + Entero(CodigoProveedor)).toString();
    TMDAlmacen_Tipos t;
    if (!EsReferenciaCompra(CodigoArticulo)) {
        db::Result a;
        // This query has no count column, so its types sit at positions 0 and 1 and it cannot be
        // handed to TiposArticulo, which reads them at 1 and 2.
        LeerSiPuede(QStringLiteral("SELECT TipoIVA, TipoIVAAlternativo FROM ARTICULO   WHERE Codigo = ?"), {CodigoArticulo}, a);
        if (!a.rows.isEmpty()) {
            t.existe = true;
            t.normal = TextoAEntero(a.rows[0].value(0).toString());
            t.alternativo = TextoAEntero(a.rows[0].value(1).toString());
        }
    }
    if (!t.existe) {
        t.normal = 1;
        t.alternativo = 2;
    }
    if (modalidad == QLatin1String("Normal+Rgo"))
        return PorcentajeTipo(t.normal, true, CodigoArticulo);
    return modalidad == QLatin1String("Alternativo+Rgo") ? PorcentajeTipo(t.alternativo, true, CodigoArticulo) : 0.0;
}

// The article's own setting wins, then the general parameter, and "Porcentaje" is the last resort,
// so the result is never empty.
QString TMDAlmacen::TipoComisionVenta(const QString& CodigoArticulo)
{
    QString tipo =
        ValorSiPuede(QStringLiteral("SELECT TipoComision FROM ARTICULO WHERE Codigo = ?"), {CodigoArticulo}).toString();
    if (tipo.isEmpty())
        tipo = ParametroGeneral(QStringLiteral("TipoComision"));
    return tipo.isEmpty() ? QStringLiteral("Porcentaje") : tipo;
}

// Rounds after the product and again after each discount, so the order of the steps affects the
// cents. With two decimals, 1 * 1.07 with discounts of 10 and 10 goes 1.07, 0.96, 0.86, while
// rounding once at the end would give 0.87.
double TMDAlmacen::CalculaImporteLinea(double Cantidad, double Precio, double Dto1, double Dto2, double Dto3,
                                       int CodigoMoneda)
{
    if (EsMetodoExtendido(QStringLiteral("CalculaImporteLinea")) && MDAlmacenExt)
        return MDAlmacenExt->CalculaImporteLinea(Cantidad, Precio, Dto1, Dto2, Dto3, CodigoMoneda);
    try {
        // The number of decimals follows the currency; without the data module it is 2.
        const int decimales = ModuloDatos ? ModuloDatos->DecimalesMoneda(CodigoMoneda) : 2;
        double a = RedondearDecimales(static_cast<long double>(Cantidad) * Precio, decimales);
        for (double d : {Dto1, Dto2, Dto3})
            a = RedondearDecimales(static_cast<long double>(a) * (1 - static_cast<long double>(d) / 100), decimales);
        return a;
    } catch (const std::exception&) {
        // A failure looks the same to the caller as a line that is truly worth zero.
        return 0;
    }
}

// --------------------------------------------------------------- inventory

TDateTime TMDAlmacen::FechaPrimerInventario(const QString& CodigoArticulo, TDateTime FechaActual)
{
    // The search for the first "I" movement on or after FechaActual is made only with lot control
    // switched on. Otherwise, or without an article, the zero date is returned.
    if (!Interruptor(QStringLiteral("ControlNumeroLote")) || CodigoArticulo.isEmpty())
        return TDateTime(0.0);
    return LeerFecha(ValorSiPuede(
        QStringLiteral("SELECT TOP 1 Fecha FROM MOVIMTO  WHERE CodigoArticulo = ? AND TipoMovimiento = ? AND Fecha >= ") +
            almacen::Fecha(FechaActual) + QStringLiteral(" ORDER BY Fecha"),
        {CodigoArticulo, QStringLiteral("I")}));
}

// Values the stock of an article at a date. The quantity, price and amount go out through the
// references, and the amount is also the return value.
double TMDAlmacen::GetInventarioArticulo(const QString& CodigoAlmacen, const QString& CodigoArticulo,
                                         TDateTime FechaInventario, const QString& TipoValoracion, double& Cantidad,
                                         double& Precio, double& Importe)
{
    // With an unknown TipoValoracion the price keeps this zero, so the amount is 0 although the
    // quantity is still reported.
    Cantidad = Precio = Importe = 0;
    // An empty warehouse code asks for the stock of the article without naming a warehouse.
    Cantidad = CodigoAlmacen.isEmpty() ? StockArticuloFecha(CodigoArticulo, FechaInventario)
                                       : StockAlmacenFecha(CodigoArticulo, CodigoAlmacen, FechaInventario);
    auto numero = [&](const QString& sql) { return LeerNumero(ValorSiPuede(sql, {CodigoArticulo})); };
    if (TipoValoracion == QLatin1String("PrecioStandard")) {
        Precio = numero(QStringLiteral("SELECT PrecioStandard FROM ARTICULO   WHERE Codigo = ?"));
    } else if (TipoValoracion == QLatin1String("PrecioMedio")) {
        // Of the valuation kinds, this is the one whose price depends on FechaInventario; the
        // others take a price without regard to that date.
        Precio = PrecioMedioFecha(CodigoArticulo, FechaInventario);
    } else if (TipoValoracion == QLatin1String("PrecioCompra")) {
        Precio = numero(QStringLiteral("SELECT PrecioCompra FROM ARTICULO   WHERE Codigo = ?"));
        // A zero on the article record counts as "no price", and the last purchase is used in its
        // place.
        if (Precio == 0)
            Precio = UltimoPrecioCompra(CodigoArticulo, QString());
    } else if (TipoValoracion == QLatin1String("UltPrecioCompra")) {
        Precio = UltimoPrecioCompra(CodigoArticulo, QString());
    } else if (TipoValoracion.contains(QLatin1String("PrecioTarifa"))) {
        // The tariff number enters the statement only as a whole number.
        int tarifa = 0;
        // The number is the second word of the text: "PrecioTarifa 3" reads tariff 3. If it is
        // missing or not a whole number, no query is made and the price stays 0.
        if (TryStrToInt(TipoValoracion.split(QLatin1Char(' '), Qt::SkipEmptyParts).value(1), tarifa))
            Precio = numero(QStringLiteral("SELECT Precio FROM TARIFA   WHERE CodigoArticulo = ?") +
                            QStringLiteral("    AND NumeroTarifa = ") + Entero(tarifa));
    }
    // The product is not rounded here, so callers receive it with all its decimals.
    Importe = Cantidad * Precio;
    return Importe;
}
