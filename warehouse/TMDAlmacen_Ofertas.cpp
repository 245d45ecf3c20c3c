// Accepted and pending quantities and amounts of customer and supplier offer
// lines, and what suppliers offered against a purchase request.
#include "genew/datamodule/TModuloDatos.h"
#include "warehouse/AlmacenComun.h"
#include "warehouse/AlmacenSQL.h"
#include "warehouse/TMDAlmacen.h"

using namespace almacen;

namespace {

// The customer and supplier families differ only in these.
struct Familia {
    const char* lineasPedido;  // order lines made from offer lines
    const char* lineasOferta;
    const char* ofertas;
    const char* cerrada;  // the state with nothing left to accept
};
// The strings follow the field order of Familia. The first three are table names that go into the
// SQL as they stand, and the last is compared with Estado.
const Familia kCliente{"LPEDIDO", "LOFERTA", "OFERTA", "Aceptada"};
const Familia kProveedor{"LPEDIDOC", "LOFERTAP", "OFERTAP", "Terminada"};

// The fields of Familia are plain char pointers, which QStringLiteral cannot take, so their text
// is converted here at run time.
QString L(const char* t) { return QString::fromLatin1(t); }

// Accepted means already turned into order lines: Cantidad is summed over the order lines that
// point back to this offer line. The two key columns and the two values are both joined with a
// semicolon and pair up by position, so their order must match. Offer number 0 gives 0 without a
// query.
double Aceptada(const Familia& f, int NumeroOferta, int Linea)
{
    if (NumeroOferta == 0)
        return 0;
    return ModuloDatos->SumaColumnaTablaSinTabla(L(f.lineasPedido), QStringLiteral("NumeroOferta;LineaOferta"),
                                                 Entero(NumeroOferta) + QLatin1Char(';') + Entero(Linea),
                                                 QStringLiteral("Cantidad"));
}

// Takes the accepted quantity from the offered one. With 10 offered and 4 accepted it gives 6;
// with 12 accepted it gives 0, not -2.
double PteAceptar(const Familia& f, int NumeroOferta, int Linea)
{
    if (NumeroOferta == 0)
        return 0;
    const db::Result r = Filas(QStringLiteral("SELECT NumeroOferta, Estado, Cantidad FROM ") + L(f.lineasOferta) +
                               QStringLiteral(" WHERE NumeroOferta = ") + ValorASQL(NumeroOferta) + QStringLiteral(" AND ") +
                               QStringLiteral("      Linea = ") + ValorASQL(Linea));
    // The empty test must come first, because rows[0] does not exist when the line is not found.
    if (r.rows.isEmpty() || bd::TextoDe(r.rows[0].value(1)) == L(f.cerrada))
        return 0;
    const double cantidad = bd::NumeroDe(r.rows[0].value(2));
    const double resto = cantidad - Aceptada(f, NumeroOferta, Linea);
    return resto > 0 ? resto : 0;
}

// Values the accepted quantity at the offer line's price, then applies the three discounts.
// AlCambio chooses between the amount passed through the offer's rate and the amount in the
// offer's own currency. A line without its offer header drops out of the join and gives 0.
double Importe(const Familia& f, int NumeroOferta, int Linea, bool AlCambio)
{
    const QString columnas = AlCambio ? QStringLiteral("SELECT LO.Precio, LO.Dto1, LO.Dto2, LO.Dto3, O.CodigoMoneda, O.Cambio FROM ")
                                      : QStringLiteral("SELECT LO.Precio, LO.Dto1, LO.Dto2, LO.Dto3, O.CodigoMoneda FROM ");
    const db::Result r =
        Filas(columnas + L(f.lineasOferta) + QStringLiteral(" LO JOIN ") + L(f.ofertas) +
              QStringLiteral(" O ON LO.NumeroOferta = O.NumeroOferta WHERE LO.NumeroOferta = ") + ValorASQL(NumeroOferta) +
              QStringLiteral(" AND ") + QStringLiteral("      LO.Linea = ") + ValorASQL(Linea));
    if (r.rows.isEmpty())
        return 0;
    const QVariantList& v = r.rows[0];
    int moneda = bd::EnteroDe(v.value(4));
    // An offer with currency code 0 takes the decimals of currency 1.
    if (moneda == 0)
        moneda = 1;
    // The rate is the sixth column, which is selected only when AlCambio is set.
    double cambio = AlCambio ? bd::NumeroDe(v.value(5)) : 1.0;
    // A rate of 0 counts as 1, so the amount passes through at par.
    if (cambio == 0)
        cambio = 1;
    double importe = 0;
    try {
        const int decimales = ModuloDatos->DecimalesMoneda(moneda);
        const double bruto = Aceptada(f, NumeroOferta, Linea) * bd::NumeroDe(v.value(0));
        importe = RedondearDecimales(AlCambio ? ModuloDatos->ValorAlCambio(bruto, cambio) : bruto,
                                     decimales);
        // Columns 1 to 3 are the discounts, applied one on top of the other and rounded each time.
        // With two decimals, 30.00 less 10% is 27.00, and less 5% is 25.65; adding the percentages
        // first would give 25.50.
        for (int i = 1; i <= 3; ++i)
            importe = RedondearDecimales(importe * (1 - bd::NumeroDe(v.value(i)) / 100), decimales);
    } catch (const std::exception&) {
        // the amount reached stands
    }
    return importe;
}

}  // namespace

double TMDAlmacen::CantidadAceptadaOferta(int NumeroOferta, int Linea) { return Aceptada(kCliente, NumeroOferta, Linea); }
double TMDAlmacen::CantidadPteAceptarOferta(int NumeroOferta, int Linea) { return PteAceptar(kCliente, NumeroOferta, Linea); }
double TMDAlmacen::ImporteAceptadoOferta(int NumeroOferta, int Linea) { return Importe(kCliente, NumeroOferta, Linea, true); }
double TMDAlmacen::ImporteAceptadoMOriginalOferta(int NumeroOferta, int Linea)
{
    return Importe(kCliente, NumeroOferta, Linea, false);
}
double TMDAlmacen::CantidadAceptadaOfertaProveedor(int NumeroOferta, int Linea)
{
    return Aceptada(kProveedor, NumeroOferta, Linea);
}
double TMDAlmacen::CantidadPteAceptarOfertaProveedor(int NumeroOferta, int Linea)
{
    return PteAceptar(kProveedor, NumeroOferta, Linea);
}
double TMDAlmacen::ImporteAceptadoOfertaProveedor(int NumeroOferta, int Linea)
{
    return Importe(kProveedor, NumeroOferta, Linea, true);
}
double TMDAlmacen::ImporteAceptadoMOriginalOfertaProveedor(int NumeroOferta, int Linea)
{
    return Importe(kProveedor, NumeroOferta, Linea, false);
}

// Sums what supplier offer lines quote against one request line, whatever the state of those
// lines. Several suppliers quoting the same line add up.
double TMDAlmacen::CantidadOfertadaSolicitud(int NumeroSolicitud, int Linea)
{
    if (NumeroSolicitud == 0)
        return 0;
    return ModuloDatos->SumaColumnaTablaSinTabla(QStringLiteral("LOFERTAP"), QStringLiteral("NumeroSolicitud;LineaSolicitud"),
                                                 Entero(NumeroSolicitud) + QLatin1Char(';') + Entero(Linea),
                                                 QStringLiteral("Cantidad"));
}
