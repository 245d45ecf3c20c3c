// What the warehouse knows of an article as one supplier sees it, and the
// stock-count documents priced from it.
#include "components/QZLDatabase.h"
#include "components/QZLQuery.h"
#include "components/Respuestas.h"
#include "components/Transaccion.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/helpers/Documentos.h"
#include "genew/helpers/Textos.h"
#include "genew/helpers/Valores.h"
#include "genew/framework/TfGENEINIC.h"
#include "genew/records/GruposAnalisis.h"
#include "platform/core/Variant.h"
#include "warehouse/AlmacenComun.h"
#include "warehouse/AlmacenSQL.h"
#include "warehouse/TMDAlmacen.h"
#include "warehouse/TMDAlmacenExt.h"

#include <QTime>
#include <algorithm>
#include <array>
#include <functional>
#include <cmath>
#include <memory>

using namespace almacen;

namespace {

// A read of one source: its first row, when the statement ran and found one.
class Fuente {
public:
    // Runs the statement at once. The SQL is plain text without parameters, so callers must write
    // their values through ValorASQL, Entero and the like.
    explicit Fuente(const QString& sql)
    {
        m_q.reset(new TQZLQuery(ModuloDatos));
        if (fGENEINIC && fGENEINIC->Database)
            m_q->SetDatabaseName(fGENEINIC->Database->DatabaseName());
        m_q->SQL.SetText(sql);
        // The order of the test matters: emptiness is asked only of a query that ran. A failed
        // statement and one without rows look the same afterwards.
        m_existe = TModuloDatos::EjecutarQuery(m_q.get(), QStringLiteral("Silencio")) && !m_q->IsEmpty();
    }
    bool existe() const { return m_existe; }
    // Raises the database error for a column the source lacks.
    TField* campo(const QString& nombre) const { return m_q->FieldByName(nombre); }
    // Null covers both a missing row and a missing column. The readers below build on it, so they
    // can be called on a source that found nothing.
    TField* buscar(const QString& nombre) const { return m_existe ? m_q->FindField(nombre) : nullptr; }
    QString texto(const QString& nombre) const
    {
        TField* f = buscar(nombre);
        return f ? f->AsString() : QString();
    }
    // A missing row, a missing column and a null value all read as 0. This is why the pricing code
    // takes 0 as "nothing agreed".
    double numero(const QString& nombre) const
    {
        TField* f = buscar(nombre);
        return f && !f->IsNull() ? f->AsFloat() : 0.0;
    }

private:
    // The query lives as long as this object, and so do the fields taken from it: do not keep a
    // TField pointer after the Fuente is gone.
    std::unique_ptr<TQZLQuery> m_q;
    bool m_existe = false;
};

// An article's description; one that cannot be read is none (logged).
QString TextoDescripcion(const QString& CodigoArticulo)
{
    const db::Result d = FilasSiPuede(QStringLiteral("SELECT Descripcion FROM ARTICULO WHERE Codigo = ?"), {CodigoArticulo});
    return d.rows.isEmpty() ? QString() : bd::TextoDe(d.rows[0].value(0));
}

// InsertSQL quotes the values itself.
QString SinComillas(const QString& literal)
{
    // Turns '12.5' into 12.5. A text without a quote at both ends is returned as it is.
    return literal.startsWith(QLatin1Char('\'')) && literal.endsWith(QLatin1Char('\'')) ? literal.mid(1, literal.size() - 2) : literal;
}

// Tells how a column shows that it holds nothing: text by being empty, these numeric and date
// types by null or zero. Types not listed count as text.
bool EsTexto(TField* f)
{
    switch (f->DataType()) {
    case ftInteger:
    case ftSmallint:
    case ftFloat:
    case ftBCD:
    case ftDateTime:
        return false;
    default:
        return true;
    }
}

// An element read back as a number, whether it came as one or as text.
double ComoNumero(const QVariant& v)
{
    // Numbers pass straight through; other types are written as text and parsed by Num.
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong)
        return v.toDouble();
    return Num(v.toString());
}

// "Campo" or "Campo:Clave" of a requested list.
struct Pedido {
    // With conClave set, the wanted value is the entry named clave inside the text held by the
    // column campo.
    QString campo, clave;
    bool conClave = false;
};

// Positions in this list are also the positions of the answer, so its order must be kept.
QList<Pedido> Pedidos(const QString& Campos)
{
    QList<Pedido> r;
    for (const QString& n : Campos.split(QLatin1Char(';'))) {
        // The first empty name ends the list. "A;B:K;;C" gives A and then B with key K; C is not
        // read. A closing semicolon does no harm.
        if (n.isEmpty())
            break;
        // Only the first colon separates, so a key may contain further ones.
        const int dos = n.indexOf(QLatin1Char(':'));
        r << (dos < 0 ? Pedido{n, QString(), false} : Pedido{n.left(dos), n.mid(dos + 1), true});
    }
    return r;
}

bool EsDescuento(const QString& n) { return n.contains(QLatin1String("DtoLinea")); }

}  // namespace

// Builds the answer in layers: values of the article, customer and tariff first, then the
// agreement between the two analysis groups, then the one between this customer and this article.
// A later layer wins where it holds something. The result has one element per requested name, in
// the same order, or is Null for an unknown article.
QVariant TMDAlmacen::MirarEspecificacionCliente(int CodigoCliente, const QString& CodigoArticulo, const QString& Campos)
{
    if (EsMetodoExtendido(QStringLiteral("MirarEspecificacionCliente")) && MDAlmacenExt)
        return MDAlmacenExt->MirarEspecificacionCliente(CodigoCliente, CodigoArticulo, Campos);
    const Fuente articulo(QStringLiteral("SELECT * FROM ARTICULO WHERE Codigo = ") + ValorASQL(CodigoArticulo));
    if (!articulo.existe())
        return Null();
    // An unknown customer is no error: its texts read empty and its numbers 0, and the steps below
    // then use the article's data and tariff 1.
    const Fuente cliente(QStringLiteral("SELECT * FROM CLIENTE WHERE Codigo = ") + ValorASQL(QString::number(CodigoCliente)));
    const Fuente traduccion(QStringLiteral("SELECT * FROM DESARTIC WHERE CodigoArticulo = ") + ValorASQL(CodigoArticulo) +
                            QStringLiteral(" AND Idioma = ") + ValorASQL(cliente.texto(QStringLiteral("Idioma"))));

    // The three line discounts are handled as one set, so those of the customer and of the article
    // are not mixed.
    auto dtos = [](const Fuente& f) {
        return std::array<double, 3>{f.numero(QStringLiteral("DtoLinea1")), f.numero(QStringLiteral("DtoLinea2")),
                                     f.numero(QStringLiteral("DtoLinea3"))};
    };
    auto alguno = [](const std::array<double, 3>& d) { return d[0] != 0 || d[1] != 0 || d[2] != 0; };
    const std::array<double, 3> deCliente = dtos(cliente), deArticulo = dtos(articulo);
    std::array<double, 3> descuentos;
    // The parameter decides who is asked first; a side with all three at 0 gives way to the other.
    // With the article at 5/0/0 and the customer at 0/10/0, "Cliente" gives 0/10/0 and another
    // value gives 5/0/0.
    if (ParametroGeneral(QStringLiteral("PrioridadDtosLineaVenta")) == QLatin1String("Cliente"))
        descuentos = cliente.existe() && alguno(deCliente) ? deCliente : deArticulo;
    else
        descuentos = alguno(deArticulo) || !cliente.existe() ? deArticulo : deCliente;

    const QList<Pedido> pedidos = Pedidos(Campos);
    QVariantList r;
    for (const Pedido& p : pedidos) {
        const QString& n = p.campo;
        QVariant v;
        if (n == QLatin1String("PrecioVenta")) {
            // The price comes from the tariff number stored with the customer, or from tariff 1
            // when there is no such customer. No matching row gives 0.
            const Fuente tarifa(QStringLiteral("SELECT Precio FROM TARIFA WHERE CodigoArticulo = ") + ValorASQL(CodigoArticulo) +
                                QStringLiteral(" AND NumeroTarifa = ") +
                                (cliente.existe() ? Entero(qint64(cliente.numero(QStringLiteral("Tarifa")))) : QStringLiteral("1")));
            v = tarifa.numero(QStringLiteral("Precio"));
        } else if (n == QLatin1String("Tarifa")) {
            v = int(cliente.numero(QStringLiteral("Tarifa")));
        } else if (n == QLatin1String("DtoLinea1") || n == QLatin1String("DtoLinea2") || n == QLatin1String("DtoLinea3")) {
            // The last character of the name is the position: DtoLinea2 reads index 1. The
            // comparison above admits only 1 to 3, which keeps the index in range.
            v = descuentos[size_t(n.right(1).toInt() - 1)];
        } else if (n == QLatin1String("Descripcion") || n == QLatin1String("DescripcionAmpliada")) {
            // Once a translation row exists its text is used even when empty; the article's own
            // text serves only where there is no such row.
            v = cliente.existe() && traduccion.existe() ? traduccion.texto(n) : articulo.texto(n);
        } else {
            const QString t = articulo.texto(n);
            v = p.conClave ? GetValorTexto(p.clave, t) : t;
        }
        r << v;
    }

    // Each later source replaces what the earlier ones gave; a column the
    // source lacks ends its pass and keeps what was set.
    auto sobrescribir = [&](const Fuente& f, const std::function<bool(int, TField*)>& excepcion) {
        if (!f.existe())
            return;
        try {
            for (int i = 0; i < pedidos.size(); ++i) {
                const Pedido& p = pedidos[i];
                // The EAN code stays the article's, whatever an agreement row holds.
                if (p.campo == QLatin1String("CodigoEAN"))
                    continue;
                TField* c = f.campo(p.campo);
                if (excepcion(i, c))
                    continue;
                // An empty text, a null or a zero does not replace an earlier value, so an
                // agreement may fill in only some of its columns.
                if (EsTexto(c)) {
                    const QString t = p.conClave ? GetValorTexto(p.clave, c->AsString()) : c->AsString();
                    if (!t.isEmpty())
                        r[i] = t;
                } else if (!c->IsNull() && !EsCero(c->AsFloat())) {
                    r[i] = c->AsFloat();
                }
            }
        } catch (const std::exception&) {
        }
    };

    // The group comes back with a line end that has to go before the text can be compared in the
    // SQL below.
    const QString grupoCliente = QuitarCRLFFinal(gruposanalisis::GrupoAnalisisDelDato(
        QStringLiteral("CLIENTE"), gruposanalisis::CategoriaGrupoPorDefecto(QStringLiteral("Cliente")), QString::number(CodigoCliente)));
    const QString grupoArticulo = QuitarCRLFFinal(gruposanalisis::GrupoAnalisisDelDato(
        QStringLiteral("ARTICULO"), gruposanalisis::CategoriaGrupoPorDefecto(QStringLiteral("Articulo")), CodigoArticulo));
    const Fuente grupo(QStringLiteral("SELECT * FROM GACLIART WHERE GrupoAnalisisCliente = ") + ValorASQL(grupoCliente) +
                       QStringLiteral("AND GrupoAnalisisArticulo = ") + ValorASQL(grupoArticulo));
    const bool pidePrecio = std::any_of(pedidos.begin(), pedidos.end(), [](const Pedido& p) { return p.campo == QLatin1String("PrecioVenta"); });
    // The special case for discounts needs both a non-zero agreed price and PrecioVenta among the
    // requested names. Asked for alone, discounts follow the general rule, where a zero keeps the
    // earlier value.
    sobrescribir(grupo, [&](int i, TField* c) {
        // an agreed price comes with its own discounts, none included
        if (EsDescuento(pedidos[i].campo) && pidePrecio && grupo.numero(QStringLiteral("PrecioVenta")) != 0) {
            r[i] = c->IsNull() ? 0.0 : c->AsFloat();
            return true;
        }
        return false;
    });

    const Fuente clieArti(QStringLiteral("SELECT * FROM CLIEARTI   WHERE CodigoCliente = ") + Entero(CodigoCliente) +
                          QStringLiteral("    AND CodigoArticulo = ") + ValorASQL(CodigoArticulo));
    // A price or one discount in this row is enough for all three discounts to come from it, zeros
    // included. Over earlier discounts of 5/3/0, a row with only DtoLinea1 = 10 gives 10/0/0 and
    // not 10/3/0.
    const bool conValores = clieArti.numero(QStringLiteral("DtoLinea1")) != 0 || clieArti.numero(QStringLiteral("DtoLinea2")) != 0 ||
                            clieArti.numero(QStringLiteral("DtoLinea3")) != 0 || clieArti.numero(QStringLiteral("PrecioVenta")) != 0;
    // Runs after the group pass on purpose: what is agreed with this customer must replace what
    // its group has.
    sobrescribir(clieArti, [&](int i, TField* c) {
        if (EsDescuento(pedidos[i].campo) && conValores) {
            // a net price carries no discount
            r[i] = clieArti.texto(QStringLiteral("EsPrecioNeto")) == QLatin1String("SI") ? 0.0 : (c->IsNull() ? 0.0 : c->AsFloat());
            return true;
        }
        return false;
    });
    return VarArrayOf(r);
}

QVariant TMDAlmacen::MirarEspecificacionRangoCliente(int CodigoCliente, const QString& CodigoArticulo, TDateTime Fecha,
                                                     double Cantidad, double Cambio)
{
    if (EsMetodoExtendido(QStringLiteral("MirarEspecificacionRangoCliente")) && MDAlmacenExt)
        return MDAlmacenExt->MirarEspecificacionRangoCliente(CodigoCliente, CodigoArticulo, Fecha, Cantidad, Cambio);
    // The order of these names fixes the positions used below: 0 is the price, 1 to 3 the
    // discounts and 4 the commission.
    const QVariant espec =
        MirarEspecificacionCliente(CodigoCliente, CodigoArticulo, QStringLiteral("PrecioVenta;DtoLinea1;DtoLinea2;DtoLinea3;Comision"));
    if (VarIsNull(espec))
        return espec;
    QVariantList r;
    // Elements arrive as numbers or as text, depending on the layer that set them, so they are all
    // turned into numbers before the sums.
    for (const QVariant& v : espec.toList())
        r << ComoNumero(v);

    // rates such as 1.085 are kept whole: never read as a whole number
    double cambio = Cambio;
    // A rate of 0 asks for the one of the customer's currency. Callers that want no conversion
    // pass 1.
    if (cambio == 0)
        cambio =
            almacen::ValorSiPuede(QStringLiteral("SELECT M.Cambio   FROM CLIENTE C   LEFT JOIN MONEDA M     ON C.CodigoMoneda = "
                                                 "M.Codigo   WHERE C.Codigo = ") +
                                  Entero(CodigoCliente));
    // No currency or no rate found: 1 leaves the price as it is and avoids dividing by zero.
    if (cambio == 0)
        cambio = 1;

    const db::Result esNeto = FilasSiPuede(QStringLiteral("SELECT EsPrecioNeto   FROM CLIEARTI   WHERE CodigoCliente = ") +
                                               Entero(CodigoCliente) + QStringLiteral("    AND CodigoArticulo = ?"),
                                           {CodigoArticulo});
    const QString neto = esNeto.rows.isEmpty() ? QString() : bd::TextoDe(esNeto.rows[0].value(0));
    // A net price agreed for this customer and article is final, so the dated tariff, the quantity
    // ranges and the limit on discounts are all skipped. The currency step after the block still
    // applies.
    if (neto != QLatin1String("SI")) {
        // Both ends of the period are included. The same text serves the tariff query and the
        // range queries.
        const QString fechas = QStringLiteral("    AND DesdeFecha <= ") + almacen::Fecha(Fecha) + QStringLiteral("    AND HastaFecha >= ") + almacen::Fecha(Fecha);
        // Among the tariffs valid on the date, the one with the lowest number gives the price, and
        // it replaces the one found above only when it is not 0.
        const double tarifa =
            almacen::ValorSiPuede(QStringLiteral("SELECT TOP 1 Precio   FROM TARIFA   WHERE CodigoArticulo = ?") + fechas +
                                      QStringLiteral("  ORDER BY NumeroTarifa"),
                                  {CodigoArticulo});
        if (tarifa != 0)
            r[0] = tarifa;
        // This text ends in ORDER BY, so it must come last in a statement. Where ranges overlap,
        // the highest Linea comes first, and that is the row Fuente reads.
        const QString condiciones = fechas + QStringLiteral("    AND DesdeCantidad <= ") + Numero(Cantidad) +
                                    QStringLiteral("    AND HastaCantidad >= ") + Numero(Cantidad) + QStringLiteral("  ORDER BY Linea DESC");
        // A range with a price starts again from no discounts; one without a price changes only
        // what it holds. Over 5/3/0, a row with price 80 and DtoLinea1 10 gives 80 with 10/0/0,
        // while the same row with price 0 keeps the price and gives 10/3/0.
        auto aplicar = [&](const Fuente& f) {
            if (!f.existe())
                return;
            const double precio = f.numero(QStringLiteral("PrecioVenta"));
            if (precio != 0) {
                r[0] = precio;
                r[1] = r[2] = r[3] = 0.0;
            }
            for (int k = 1; k <= 3; ++k) {
                const double d = f.numero(QStringLiteral("DtoLinea") + QString::number(k));
                if (d != 0)
                    r[k] = d;
            }
            const double comision = f.numero(QStringLiteral("Comision"));
            if (comision != 0)
                r[4] = comision;
        };
        const QString grupoCliente = QuitarCRLFFinal(gruposanalisis::GrupoAnalisisDelDato(
            QStringLiteral("CLIENTE"), gruposanalisis::CategoriaGrupoPorDefecto(QStringLiteral("Cliente")), QString::number(CodigoCliente)));
        const QString grupoArticulo = QuitarCRLFFinal(gruposanalisis::GrupoAnalisisDelDato(
            QStringLiteral("ARTICULO"), gruposanalisis::CategoriaGrupoPorDefecto(QStringLiteral("Articulo")), CodigoArticulo));
        // The group's range is applied first and the customer's second, so the customer's values
        // win where both exist.
        aplicar(Fuente(QStringLiteral("SELECT * FROM GACLIARR   WHERE GrupoAnalisisCliente = ") + ValorASQL(grupoCliente) +
                       QStringLiteral("    AND GrupoAnalisisArticulo = ") + ValorASQL(grupoArticulo) + condiciones));
        aplicar(Fuente(QStringLiteral("SELECT * FROM CLIEARTR   WHERE CodigoCliente = ") + Entero(CodigoCliente) +
                       QStringLiteral("    AND CodigoArticulo = ") + ValorASQL(CodigoArticulo) + condiciones));
        // The company may work with one or two line discounts; the positions beyond that number
        // are cleared. Other values of the parameter leave all three.
        const QString numero = ParametroGeneral(QStringLiteral("NumeroDtosLineaVenta"));
        if (numero == QLatin1String("1"))
            r[2] = r[3] = 0.0;
        else if (numero == QLatin1String("2"))
            r[3] = 0.0;
    }
    // Unless tariffs are already kept in the customer's currency, the price is divided by the
    // rate: 108.5 at 1.085 gives 100. Discounts and commission are not converted.
    if (ParametroGeneral(QStringLiteral("TarifaEnMonedaOriginal")) != QLatin1String("SI"))
        r[0] = ValorFinito(r[0].toDouble() / cambio, 0);
    return VarArrayOf(r);
}

double TMDAlmacen::ComisionVenta(int CodigoCliente, int CodigoAgente, const QString& CodigoArticulo, double Cantidad, TDateTime Fecha)
{
    // The starting value is the agent's commission under the number equal to the customer's
    // tariff.
    double comision = almacen::ValorSiPuede(
        QStringLiteral("SELECT co.Comision FROM COMISION co      JOIN AGENTE a ON co.CodigoAgente=a.Codigo AND "
                       "                      co.CodigoAgente = ") +
        Entero(CodigoAgente) + QStringLiteral("     JOIN CLIENTE cli ON co.NumeroComision = cli.Tarifa AND ") +
        QStringLiteral("                      cli.Codigo = ") + Entero(CodigoCliente));
    try {
        // A rate of 1 avoids the currency lookup. It affects only the price, and only element 4,
        // the commission, is read here.
        const QVariant espec = MirarEspecificacionRangoCliente(CodigoCliente, CodigoArticulo, Fecha, Cantidad, 1);
        if (VarIsArray(espec)) {
            const double deEspecificacion = ComoNumero(espec.toList().value(4));
            // A commission from the agreements replaces the agent's; 0 means none was given. An
            // error in that lookup also keeps the agent's value.
            if (deEspecificacion != 0)
                comision = deEspecificacion;
        }
    } catch (const std::exception&) {
    }
    return comision;
}

QVariant TMDAlmacen::MirarEspecificacionOperacion(int CodigoProveedor, const QString& CodigoArticulo, const QString& CodigoRuta,
                                                  int NumeroOperacion, int NumeroOrden, int NumeroSecuencia, const QString& Campos,
                                                  int LineaOperacionAlt)
{
    // TieneEspecificacion is added at the end, so the answer has one element more than the names
    // requested, and that last one tells whether the supplier has a price of its own.
    QString lista = Campos + QStringLiteral(";TieneEspecificacion");
    lista.replace(QStringLiteral(";;"), QStringLiteral(";"));
    const QStringList nombres = lista.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    QVariantList r;
    // Filling the list with empty texts keeps r aligned with nombres, so the steps below can set
    // elements in no fixed order, or not at all.
    for (int i = 0; i < nombres.size(); ++i)
        r << QString();
    auto descripcionArticulo = [](const QString& codigo) { return TextoDescripcion(codigo); };
    // what the operation itself says; a column it lacks is no value
    auto propias = [&](const Fuente& f, const QString& precio) {
        // The price column is passed in because it differs: orders keep it in Tarifa, routes in
        // Precio. Other texts are taken only when not empty.
        for (int i = 0; i < nombres.size(); ++i) {
            const QString& n = nombres[i];
            if (n == QLatin1String("Precio"))
                r[i] = f.numero(precio);
            else if (n == QLatin1String("TieneEspecificacion"))
                r[i] = QStringLiteral("NO");
            else if (!f.texto(n).isEmpty())
                r[i] = f.texto(n);
        }
    };

    // Declared outside the two branches because the supplier step further down needs the
    // operation's description and article again.
    std::unique_ptr<Fuente> operacion;
    // An order number selects the operation as copied to that order, in OORDEN; without one it is
    // read from the article's route, in OPERCION. A non-zero LineaOperacionAlt moves either read
    // to the table of alternatives, OORDALT or OPERALT.
    if (NumeroOrden != 0) {
        try {
            const Fuente orden(QStringLiteral("SELECT * FROM ORDEN WHERE Numero = ") + Entero(NumeroOrden));
            operacion = std::make_unique<Fuente>(
                LineaOperacionAlt != 0
                    ? QStringLiteral("SELECT * FROM OORDALT WHERE NumeroOrden = ") + Entero(NumeroOrden) + QStringLiteral(" AND NumeroSecuencia = ") +
                          Entero(NumeroSecuencia) + QStringLiteral(" AND Linea = ") + Entero(LineaOperacionAlt)
                    : QStringLiteral("SELECT * FROM OORDEN WHERE NumeroOrden = ") + Entero(NumeroOrden) + QStringLiteral(" AND NumeroSecuencia = ") +
                          Entero(NumeroSecuencia));
            if (operacion->existe()) {
                propias(*operacion, QStringLiteral("Tarifa"));
                const int i = nombres.indexOf(QStringLiteral("DescripcionAmpliada"));
                if (i >= 0) {
                    // The long description of an order's operation is put together from three
                    // parts on separate lines: a heading with article, version and lot, the
                    // article's own long description, and that of the operation.
                    const QString componente = operacion->texto(QStringLiteral("CodigoComponente"));
                    const QVariantList art = ModuloDatos->MirarRegistroSinTabla(QStringLiteral("ARTICULO"), componente,
                                                                                QStringLiteral("Descripcion;DescripcionAmpliada"))
                                                 .toList();
                    QString t = QStringLiteral("Artículo: ") + componente + QStringLiteral(" - ") + art.value(0).toString();
                    const QString version = orden.texto(QStringLiteral("Version")), lote = orden.texto(QStringLiteral("NumeroLote"));
                    if (!version.isEmpty())
                        t += QStringLiteral(", Ver: ") + version;
                    // A lot written as "Auto" is left out of the heading, like an empty one.
                    if (!lote.isEmpty() && lote != QLatin1String("Auto"))
                        t += QStringLiteral(", Lote: ") + lote;
                    r[i] = t + CRLF + art.value(1).toString() + CRLF + operacion->texto(QStringLiteral("DescripcionAmpliada"));
                }
            }
        } catch (const std::exception&) {
        }
    } else {
        try {
            // The three columns that identify a route operation, shared by both tables; the
            // alternative adds its line number after them.
            const QString clave = QStringLiteral(" WHERE CodigoArticulo = ") + ValorASQL(CodigoArticulo) + QStringLiteral(" AND CodigoRuta = ") +
                                  ValorASQL(CodigoRuta) + QStringLiteral(" AND NumeroOperacion = ") + Entero(NumeroOperacion);
            operacion = std::make_unique<Fuente>(LineaOperacionAlt != 0 ? QStringLiteral("SELECT * FROM OPERALT") + clave +
                                                                               QStringLiteral(" AND Linea = ") + Entero(LineaOperacionAlt)
                                                                         : QStringLiteral("SELECT * FROM OPERCION") + clave);
            if (operacion->existe())
                propias(*operacion, QStringLiteral("Precio"));
        } catch (const std::exception&) {
        }
    }

    try {
        // The supplier's own row comes last, so its non-empty values replace those of the
        // operation.
        const Fuente provOpe(QStringLiteral("SELECT * FROM PROVOPE   WHERE CodigoProveedor = ") + Entero(CodigoProveedor) +
                             QStringLiteral("    AND CodigoArticulo = ") + ValorASQL(CodigoArticulo) + QStringLiteral("    AND CodigoRuta = ") +
                             ValorASQL(CodigoRuta) + QStringLiteral("    AND NumeroOperacion = ") + Entero(NumeroOperacion));
        if (provOpe.existe()) {
            for (int i = 0; i < nombres.size(); ++i) {
                const QString& n = nombres[i];
                if (n == QLatin1String("TieneEspecificacion")) {
                    // "SI" needs a price among the requested names and a non-empty one in the row.
                    // As this name was added last, a requested column that the row lacks ends the
                    // loop before reaching it, and the earlier "NO" stays.
                    r[i] = Campos.contains(QLatin1String("Precio")) && !provOpe.texto(QStringLiteral("Precio")).isEmpty() ? QStringLiteral("SI")
                                                                                                                          : QStringLiteral("NO");
                    continue;
                }
                const QString valor = provOpe.campo(n)->AsString();  // a column the row lacks ends this step
                if (valor.isEmpty())
                    continue;
                if (n != QLatin1String("DescripcionAmpliada")) {
                    r[i] = valor;
                    continue;
                }
                // Null when the operation was not found, so that the texts below come out empty
                // instead of reading from a missing source.
                const Fuente* op = operacion && operacion->existe() ? operacion.get() : nullptr;
                QString articulo, texto;
                if (NumeroOrden != 0) {
                    articulo = op ? op->texto(QStringLiteral("CodigoComponente")) : QString();
                    // A leading plus sign means "add to": the operation's description is kept and
                    // the rest of the supplier's text goes on a new line. Without the sign the
                    // supplier's text takes its place.
                    texto = valor.startsWith(QLatin1Char('+'))
                                ? (op ? op->texto(QStringLiteral("DescripcionAmpliada")) : QString()) + CRLF + valor.mid(1)
                                : valor;
                } else {
                    articulo = op ? op->texto(QStringLiteral("CodigoArticulo")) : QString();
                    texto = op ? op->texto(QStringLiteral("DescripcionAmpliada")) : QString();
                }
                r[i] = QStringLiteral("Artículo: ") + articulo + QStringLiteral(" - ") + descripcionArticulo(articulo) + CRLF + texto;
            }
        }
    } catch (const std::exception&) {
    }
    return VarArrayOf(r);
}

QVariant TMDAlmacen::MirarEspecificacionRangoOperacion(int CodigoProveedor, const QString& CodigoArticulo, const QString& CodigoRuta,
                                                       int NumeroOperacion, int NumeroOrden, int NumeroSecuencia, TDateTime Fecha,
                                                       double Cantidad, double Cambio, int LineaOpAlternativa)
{
    // Positions are fixed for the callers: 0 the price, 1 "SI" when a quantity range gave it, 2
    // the preparation time and 3 the execution time.
    QVariantList r{0.0, QStringLiteral("NO"), 0.0, 0.0};
    try {
        // The table is chosen as in MirarEspecificacionOperacion: order or route, and in each the
        // main operation or an alternative one.
        const QString sql =
            NumeroOrden != 0
                ? (LineaOpAlternativa != 0 ? QStringLiteral("SELECT * FROM OORDALT WHERE NumeroOrden = ") + Entero(NumeroOrden) +
                                                 QStringLiteral(" AND NumeroSecuencia = ") + Entero(NumeroSecuencia) +
                                                 QStringLiteral(" AND Linea = ") + Entero(LineaOpAlternativa)
                                           : QStringLiteral("SELECT * FROM OORDEN WHERE NumeroOrden = ") + Entero(NumeroOrden) +
                                                 QStringLiteral(" AND NumeroSecuencia = ") + Entero(NumeroSecuencia))
                : (LineaOpAlternativa != 0 ? QStringLiteral("SELECT * FROM OPERALT") : QStringLiteral("SELECT * FROM OPERCION")) +
                      QStringLiteral(" WHERE CodigoArticulo = ") + ValorASQL(CodigoArticulo) + QStringLiteral(" AND CodigoRuta = ") +
                      ValorASQL(CodigoRuta) + QStringLiteral(" AND NumeroOperacion = ") + Entero(NumeroOperacion) +
                      (LineaOpAlternativa != 0 ? QStringLiteral(" AND Linea = ") + Entero(LineaOpAlternativa) : QString());
        const Fuente op(sql);
        if (op.existe()) {
            // The price set here is replaced by the specification below. The two times matter
            // more: they remain when the specification has both at 0.
            r[0] = op.numero(NumeroOrden != 0 ? QStringLiteral("Tarifa") : QStringLiteral("Precio"));
            r[2] = op.numero(QStringLiteral("TiempoPreparacionPrev"));
            r[3] = op.numero(QStringLiteral("TiempoEjecucionPrev"));
        }
    } catch (const std::exception&) {
    }

    // This answer holds four elements, the last being TieneEspecificacion, which is not used here;
    // element 1 of the result speaks only of ranges.
    const QVariantList espec = MirarEspecificacionOperacion(CodigoProveedor, CodigoArticulo, CodigoRuta, NumeroOperacion, NumeroOrden,
                                                            NumeroSecuencia, QStringLiteral("Precio;TiempoPreparacionPrev;TiempoEjecucionPrev"),
                                                            LineaOpAlternativa)
                                   .toList();
    r[0] = VariantANumero(espec.value(0));
    const double preparacion = VariantANumero(espec.value(1)), ejecucion = VariantANumero(espec.value(2));
    // The two times are replaced as a pair. A preparation of 0 with an execution of 5 gives 0 and
    // 5, and does not keep the operation's preparation time.
    if (preparacion != 0 || ejecucion != 0) {
        r[2] = preparacion;
        r[3] = ejecucion;
    }

    // rates such as 1.085 are kept whole: never read as a whole number
    double cambio = Cambio;
    // A rate of 0 asks for the one of the supplier's currency; if none is found, the next step
    // uses 1.
    if (cambio == 0)
        cambio = almacen::ValorSiPuede(
            QStringLiteral("SELECT M.Cambio FROM PROVEEDR P JOIN MONEDA M ON P.CodigoMoneda = M.Codigo WHERE P.Codigo = ") +
            Entero(CodigoProveedor));
    if (cambio == 0)
        cambio = 1;
    // the supplier's own prices are already in its currency
    if (!ModuloDatos->ExisteRegistroSinTabla(QStringLiteral("PROVOPE"), Entero(CodigoProveedor) + QLatin1Char(';') + CodigoArticulo +
                                                                            QLatin1Char(';') + CodigoRuta + QLatin1Char(';') +
                                                                            Entero(NumeroOperacion)))
        r[0] = ValorFinito(r[0].toDouble() / cambio, 0);

    try {
        // Period and quantity include both ends, and the highest Linea wins where rows overlap.
        // This runs after the currency step, so the price of a range is taken as it is and not
        // divided by the rate.
        const Fuente rango(QStringLiteral("SELECT * FROM PROVOPER WHERE CodigoProveedor = ") + Entero(CodigoProveedor) +
                           QStringLiteral(" AND CodigoArticulo = ") + ValorASQL(CodigoArticulo) + QStringLiteral(" AND CodigoRuta     = ") +
                           ValorASQL(CodigoRuta) + QStringLiteral(" AND NumeroOperacion = ") + Entero(NumeroOperacion) +
                           QStringLiteral(" AND DesdeFecha <= ") + almacen::Fecha(Fecha) + QStringLiteral(" AND HastaFecha >= ") +
                           almacen::Fecha(Fecha) + QStringLiteral(" AND DesdeCantidad <= ") + Numero(Cantidad) +
                           QStringLiteral(" AND HastaCantidad >= ") + Numero(Cantidad) + QStringLiteral(" ORDER BY Linea DESC"));
        const double precio = rango.numero(QStringLiteral("Precio"));
        // A range without a price is ignored as a whole, its times included.
        if (rango.existe() && precio != 0) {
            r[0] = precio;
            r[1] = QStringLiteral("SI");
            const double p = rango.numero(QStringLiteral("TiempoPreparacionPrev")), e = rango.numero(QStringLiteral("TiempoEjecucionPrev"));
            // The times again go together: both at 0 keep the earlier pair.
            if (p != 0 || e != 0) {
                r[2] = p;
                r[3] = e;
            }
        }
    } catch (const std::exception&) {
    }
    return VarArrayOf(r);
}

// CodigoArticulo may be a plain article code or a text that refers to a production document. Plain
// codes use the article, its translation and the supplier's agreement; references take price and
// description from the document's row. The result follows the order of Campos, with most elements
// as text, so callers should parse them and not expect numbers.
QVariant TMDAlmacen::MirarEspecificacionProveedor(int CodigoProveedor, const QString& CodigoArticulo, const QString& Campos,
                                                  double Cambio)
{
    if (EsMetodoExtendido(QStringLiteral("MirarEspecificacionProveedor")) && MDAlmacenExt)
        return MDAlmacenExt->MirarEspecificacionProveedor(CodigoProveedor, CodigoArticulo, Campos, Cambio);
    if (CodigoArticulo.isEmpty())
        return Null();
    const bool plano = EsDocumentoSinPrefijo(CodigoArticulo);
    const bool of = CodigoArticulo.contains(QLatin1String("OF:"));
    const bool uc = CodigoArticulo.contains(QLatin1String("UC:"));
    const bool ue = CodigoArticulo.contains(QLatin1String("UE:"));
    // Stays null for document references, so code that also serves those must test it before
    // reading.
    std::unique_ptr<Fuente> articulo;
    if (plano) {
        articulo = std::make_unique<Fuente>(QStringLiteral("SELECT * FROM ARTICULO WHERE Codigo = ") + ValorASQL(CodigoArticulo));
        // Only a plain code has to exist as an article; a document reference goes on without this
        // test.
        if (!articulo->existe())
            return Null();
    }
    const Fuente proveedor(QStringLiteral("SELECT * FROM PROVEEDR WHERE Codigo = ") + Entero(CodigoProveedor));
    const Fuente traduccion(QStringLiteral("SELECT * FROM DESARTIC WHERE CodigoArticulo = ") + ValorASQL(CodigoArticulo) +
                            QStringLiteral(" AND Idioma = ") + ValorASQL(proveedor.texto(QStringLiteral("Idioma"))));
    const Fuente provArti(QStringLiteral("SELECT * FROM PROVARTI WHERE CodigoProveedor = ") + Entero(CodigoProveedor) +
                          QStringLiteral(" AND CodigoArticulo = ") + ValorASQL(CodigoArticulo));
    std::unique_ptr<Fuente> referencia;
    // An OF reference names an order and a sequence within it. UC and UE name an order through OT
    // and a unit number, in UDADCOM or UDADEXT.
    if (of)
        referencia = std::make_unique<Fuente>(
            QStringLiteral("SELECT * FROM OORDEN WHERE NumeroOrden = ") + Entero(TextoAEntero(ParteDocumento(QStringLiteral("OF"), CodigoArticulo))) +
            QStringLiteral(" AND NumeroSecuencia = ") + Entero(TextoAEntero(ParteDocumento(QStringLiteral("SEC"), CodigoArticulo))));
    else if (uc || ue)
        referencia = std::make_unique<Fuente>(
            QStringLiteral("SELECT * FROM ") + (uc ? QStringLiteral("UDADCOM") : QStringLiteral("UDADEXT")) +
            QStringLiteral(" WHERE NumeroOrden = ") + Entero(TextoAEntero(ParteDocumento(QStringLiteral("OT"), CodigoArticulo))) +
            QStringLiteral(" AND Unidad = ") +
            Entero(TextoAEntero(ParteDocumento(uc ? QStringLiteral("UC") : QStringLiteral("UE"), CodigoArticulo))));
    // The currency of the supplier is not looked up here: a rate of 0 simply counts as 1.
    const double cambio = Cambio == 0 ? 1.0 : Cambio;

    // line discounts by the company's priority
    auto dtos = [](const Fuente* f) {
        // Takes a pointer because there is no article behind a document reference; null reads as
        // three zeros.
        return std::array<double, 3>{f ? f->numero(QStringLiteral("DtoLinea1")) : 0.0, f ? f->numero(QStringLiteral("DtoLinea2")) : 0.0,
                                     f ? f->numero(QStringLiteral("DtoLinea3")) : 0.0};
    };
    auto alguno = [](const std::array<double, 3>& d) { return d[0] != 0 || d[1] != 0 || d[2] != 0; };
    const std::array<double, 3> deProveedor = dtos(proveedor.existe() ? &proveedor : nullptr);
    const std::array<double, 3> deArticulo = dtos(articulo.get());
    std::array<double, 3> descuentos;
    // Same rule as for sales, with the purchase parameter. A missing supplier was read as zeros
    // above, so the second branch needs no test of its own for it.
    if (ParametroGeneral(QStringLiteral("PrioridadDtosLineaCompra")) == QLatin1String("Proveedor"))
        descuentos = proveedor.existe() && alguno(deProveedor) ? deProveedor : deArticulo;
    else
        descuentos = alguno(deArticulo) ? deArticulo : deProveedor;

    QStringList nombres;
    // Stops at the first empty name, as Pedidos does, but the "Campo:Clave" form is not split
    // here.
    for (const QString& n : Campos.split(QLatin1Char(';'))) {
        if (n.isEmpty())
            break;
        nombres << n;
    }
    QVariantList r;
    for (const QString& n : nombres) {
        QString v;
        // The guard is inside the loop, so an error blanks one element and the others are still
        // worked out.
        try {
            if (n == QLatin1String("DtoLinea1") || n == QLatin1String("DtoLinea2") || n == QLatin1String("DtoLinea3")) {
                v = Txt(descuentos[size_t(n.right(1).toInt() - 1)]);
            } else if (n != QLatin1String("PrecioCompra") && n != QLatin1String("Descuento") && n != QLatin1String("Descripcion") &&
                       n != QLatin1String("DescripcionAmpliada")) {
                // Names other than the discounts and the four listed above are columns of the
                // article; a document reference has no article and gets an empty text.
                v = articulo ? articulo->texto(n) : QString();
            } else if (of) {
                // Only operations of type Externa have something to buy; for the others the
                // element stays empty.
                if (referencia->existe() && referencia->texto(QStringLiteral("TipoOperacion")) == QLatin1String("Externa")) {
                    if (n == QLatin1String("PrecioCompra")) {
                        // The operation's rate is divided by the exchange rate: 50 at 1.25 gives
                        // 40.
                        v = Txt(referencia->numero(QStringLiteral("Tarifa")) / cambio);
                    } else if (n == QLatin1String("DescripcionAmpliada")) {
                        const QString comp = referencia->texto(QStringLiteral("CodigoComponente"));
                        v = QStringLiteral("Artículo: ") + comp + QStringLiteral(" - ") + TextoDescripcion(comp) + CRLF +
                            referencia->texto(QStringLiteral("DescripcionAmpliada"));
                    } else {
                        v = referencia->campo(n)->AsString();
                    }
                }
            } else if (uc || ue) {
                // The two unit tables keep their price under different names, Precio for UC and
                // PrecioTrabajos for UE. It is passed on without applying the exchange rate.
                if (referencia->existe())
                    v = n == QLatin1String("PrecioCompra")
                            ? referencia->campo(uc ? QStringLiteral("Precio") : QStringLiteral("PrecioTrabajos"))->AsString()
                            : referencia->campo(n)->AsString();
            } else if (n == QLatin1String("Descripcion") || n == QLatin1String("DescripcionAmpliada")) {
                v = proveedor.existe() && traduccion.existe() ? traduccion.texto(n) : articulo->texto(n);
            } else if (n == QLatin1String("PrecioCompra")) {
                // The value is already text here, so the test for "no price" on the next line
                // compares with "0" and depends on Txt writing zero that way.
                v = provArti.existe() ? Txt(provArti.numero(QStringLiteral("PrecioCompra"))) : QStringLiteral("0");
                if (v == QLatin1String("0")) {
                    // no agreed price: what this supplier charged last time,
                    // in the purchase unit when the article is bought in one
                    double precio = UltimoPrecioCompra(CodigoArticulo, TDateTime(0.0), CodigoProveedor, QStringLiteral("PrecioBruto")) / cambio;
                    const double factor = articulo->numero(QStringLiteral("FactorConversionCompra"));
                    // The conversion needs both a factor and an alternative purchase unit. A last
                    // price of 2.5 with a factor of 12 becomes 30 per purchase unit.
                    if (factor != 0 && TieneUnidadAlternativa(CodigoArticulo, QStringLiteral("Compra")))
                        precio = RedondearDecimales(precio * factor, 2);
                    v = Txt(precio);
                }
            }
        } catch (const std::exception&) {
            v.clear();
        }
        r << v;
    }
    if (provArti.existe()) {
        // As with customers, a price or one discount in the agreement makes all three discounts
        // come from it, zeros included.
        const bool conValores = provArti.numero(QStringLiteral("DtoLinea1")) != 0 || provArti.numero(QStringLiteral("DtoLinea2")) != 0 ||
                                provArti.numero(QStringLiteral("DtoLinea3")) != 0 || provArti.numero(QStringLiteral("PrecioCompra")) != 0;
        for (int i = 0; i < nombres.size(); ++i) {
            const QString& n = nombres[i];
            // The alternative purchase unit remains the article's, even if the agreement row has a
            // column of that name.
            if (n == QLatin1String("UnidadAlternativaCompra"))
                continue;
            // the agreement speaks for the names it holds; the others keep
            // what the article gave
            TField* f = provArti.buscar(n);
            if (!f)
                continue;
            if (n.contains(QLatin1String("DtoLinea")) && conValores) {
                r[i] = f->IsNull() ? 0.0 : f->AsFloat();
            } else if (EsTexto(f)) {
                const QString t = f->AsString();
                // A leading plus sign adds the supplier's text under the description found so far;
                // other non-empty texts replace it.
                if (n == QLatin1String("DescripcionAmpliada") && t.startsWith(QLatin1Char('+')))
                    r[i] = r[i].toString() + CRLF + t.mid(1);
                else if (!t.isEmpty())
                    r[i] = t;
            } else if (!f->IsNull() && std::fabs(f->AsFloat()) > 0.00001) {
                // Amounts within 0.00001 of zero count as not agreed and leave the earlier value
                // in place.
                r[i] = f->AsString();
            }
        }
    }
    return VarArrayOf(r);
}

QVariant TMDAlmacen::MirarEspecificacionRangoProveedor(int CodigoProveedor, const QString& CodigoArticulo, TDateTime Fecha,
                                                       double Cantidad, double Cambio)
{
    // All ranges of this supplier and article are read in ascending Linea, and the date and
    // quantity are compared in code further down.
    const db::Result rangos = FilasSiPuede(
        QStringLiteral("SELECT DesdeFecha, HastaFecha, DesdeCantidad, HastaCantidad, PrecioCompra, DtoLinea1, DtoLinea2, "
                       "DtoLinea3 FROM PROVARTR WHERE CodigoProveedor = ") +
            Entero(CodigoProveedor) + QStringLiteral(" AND CodigoArticulo = ?") + QStringLiteral(" ORDER BY Linea"),
        {CodigoArticulo});
    const QVariant espec = MirarEspecificacionProveedor(CodigoProveedor, CodigoArticulo,
                                                        QStringLiteral("PrecioCompra;DtoLinea1;DtoLinea2;DtoLinea3"), Cambio);
    if (VarIsNull(espec))
        return espec;
    QVariantList r;
    // The elements come as a mix of texts and numbers; from here on r holds four numbers: the
    // price and the three discounts.
    for (const QVariant& v : espec.toList())
        r << Num(v.toString());
    for (int i = rangos.rows.size() - 1; i >= 0; --i) {
        const QVariantList& f = rangos.rows[i];
        const double d = almacen::LeerFecha(f.value(0)).value(), h = almacen::LeerFecha(f.value(1)).value();
        if (d <= Fecha.value() && Fecha.value() <= h && bd::NumeroDe(f.value(2)) <= Cantidad &&
            Cantidad <= bd::NumeroDe(f.value(3))) {
            // Unlike a customer's range, a price here does not clear the discounts. Over 5/3/0, a
            // range with a price and DtoLinea1 10 gives 10/3/0.
            if (bd::NumeroDe(f.value(4)) != 0)
                r[0] = bd::NumeroDe(f.value(4));
            for (int k = 1; k <= 3; ++k)
                if (bd::NumeroDe(f.value(4 + k)) != 0)
                    r[k] = bd::NumeroDe(f.value(4 + k));
            break;
        }
    }
    // Applied last so that it also limits the discounts a range has just set.
    const QString numero = ParametroGeneral(QStringLiteral("NumeroDtosLineaCompra"));
    if (numero == QLatin1String("1"))
        r[2] = r[3] = 0.0;
    else if (numero == QLatin1String("2"))
        r[3] = 0.0;
    return VarArrayOf(r);
}

// Writes an INVENT header and one LINVENT line per article inside one transaction, and returns the
// new code. An empty text is the answer for a refused write and for an exception alike.
QString TMDAlmacen::GenerarInventario(const QString& DatosArticulo, const QString& Descripcion, const QString& Opciones)
{
    if (EsMetodoExtendido(QStringLiteral("GenerarInventario")) && MDAlmacenExt)
        return MDAlmacenExt->GenerarInventario(DatosArticulo, Descripcion, Opciones);
    // InsertSQL reports its own errors to the user: a document refused is
    // not written again after a lock conflict, it fails as it always did.
    TOpcionesTransaccion opciones;
    opciones.ReintentosBloqueo = 0;
    QString codigo;
    try {
        const bool grabado = EnTransaccion(Conexion(), [&] {
        // The next code is the highest numeric one plus 1, so 41 gives "42"; ISNUMERIC keeps codes
        // with letters out of the cast. It is worked out inside the unit of work, so a new run of
        // it would compute the number again.
        codigo = QString::number(bd::EnteroDe(almacen::Valor(QStringLiteral(
                                                   "SELECT MAX(CAST(INVENT.Codigo AS INTEGER))  FROM INVENT WITH(NOLOCK)   WHERE "
                                                   "ISNUMERIC(INVENT.Codigo) = 1"))) +
                                               1);
        // the unit's instant, to the second: the same in every run of it
        const QDateTime ahora = AhoraUnidad().toQDateTime();
        const QDate hoy = ahora.date();
        // The record is passed as text: the table name first, then one "column=value" per line.
        // The time goes as a fraction of the day, so 06:00 is 21600 / 86400 = 0.25.
        if (!TModuloDatos::InsertSQL(QStringLiteral("INVENT\r\nCodigo=") + codigo + CRLF + QStringLiteral("Descripcion=") + Descripcion +
                                     CRLF + QStringLiteral("Fecha=") + SinComillas(Fecha(TDateTime::fromQDate(hoy))) + CRLF +
                                     QStringLiteral("Hora=") + SinComillas(Fecha(TDateTime(QTime(0, 0).secsTo(ahora.time()) / 86400.0)))))
            return false;
        QString datos = DatosArticulo;
        // Articles may be separated by a middle dot or by line ends; both become CRLF before
        // splitting, and empty lines are skipped.
        datos.replace(QStringLiteral("·"), CRLF);
        for (const QString& linea : datos.split(CRLF, Qt::SkipEmptyParts)) {
            // In a line split by bars, token 0 is the article and token 2 the quantity.
            const QString articulo = ExtraerToken(0, linea, QStringLiteral("|"));
            const double cantidad = Num(ExtraerToken(2, linea, QStringLiteral("|")));
            // The average price is preferred; the supplier's is looked for only when that is 0.
            double precio = PrecioMedio(articulo);
            if (precio == 0) {
                // an article without supplier has no supplier price: 0
                const int codigoProveedor = bd::EnteroDe(
                    almacen::Valor(QStringLiteral("SELECT CodigoProveedor FROM ARTICULO WHERE Codigo=?"), {articulo}));
                if (codigoProveedor != 0) {
                    try {
                        // The counted quantity selects the supplier's range for today. A rate of 1
                        // keeps the price unconverted.
                        const QVariant espec = MirarEspecificacionRangoProveedor(codigoProveedor, articulo,
                                                                                 TDateTime::fromQDate(hoy), cantidad, 1);
                        if (VarIsArray(espec))
                            precio = espec.toList().value(0).toDouble();
                    } catch (const std::exception&) {
                        // A failed lookup values the line at 0 and does not stop the whole count.
                        precio = 0;
                    }
                    const double factor = almacen::Valor(
                        QStringLiteral("SELECT FactorConversionCompra FROM ARTICULO   WHERE Codigo=?"), {articulo});
                    // Supplier prices are per purchase unit while stock is counted in its own
                    // unit, so the factor is divided out: 30 with a factor of 12 gives 2.50.
                    if (factor != 0)
                        precio = RedondearDecimales(precio / factor, 2);
                }
            }
            // Warehouse, version, lot and location are written empty. The amount is price times
            // quantity without further rounding, and a refused line returns false, which ends the
            // whole document as not recorded.
            if (!TModuloDatos::InsertSQL(QStringLiteral("LINVENT\r\nCodigo=") + codigo + CRLF + QStringLiteral("CodigoArticulo=") + articulo +
                                         CRLF + QStringLiteral("CodigoAlmacen=") + CRLF + QStringLiteral("Version=") + CRLF +
                                         QStringLiteral("NumeroLote=") + CRLF + QStringLiteral("Ubicacion=") + CRLF +
                                         QStringLiteral("Cantidad=") + SinComillas(Numero(cantidad)) + CRLF + QStringLiteral("Precio=") +
                                         SinComillas(Numero(precio)) + CRLF + QStringLiteral("Importe=") + SinComillas(Numero(precio * cantidad))))
                return false;
        }
        return true;
        }, opciones);
        // The code was already assigned inside the unit of work, so this test is needed to avoid
        // returning the number of a count that was not recorded.
        if (!grabado)
            return QString();
        return codigo;
    } catch (const std::exception&) {
        return QString();
    }
}
