#pragma once
// What the warehouse's queries of pending documents share: typed rows of the
// company database, numbers written into the lists, the hourglass and the
// article's units.
#include "genew/datamodule/SentenciasSQL.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/helpers/CursorEspera.h"
#include "genew/helpers/Textos.h"
#include "genew/helpers/Valores.h"
#include "platform/core/Numbers.h"
#include "warehouse/AlmacenGenerales.h"

#include <QGuiApplication>
#include <QString>
#include <QStringList>

namespace almacen {

// The rows of a statement of the company database, its values bound (one ?
// each); a failure raises.
inline db::Result Filas(const QString& Sentencia, const QVariantList& Valores = {})
{
    return bd::Filas(Sentencia, Valores, QStringLiteral("Database"));
}
// The same for the reads whose failure the warehouse takes as "no rows": the
// failure goes to the program's log.
inline db::Result FilasSiPuede(const QString& Sentencia, const QVariantList& Valores = {})
{
    std::optional<db::Result> r = bd::IntentarFilas(Sentencia, Valores, QStringLiteral("Database"));
    return r ? std::move(*r) : db::Result();
}

inline double Num(const QString& t) { return TextoANumeroPuntoDecimal(t, QString()); }
inline QString Txt(double v) { return FloatToStr(v); }

// The first value of a statement that answers one number (0 for none or
// NULL); a failure raises, or, in the second form, reads as 0 (logged).
inline double Valor(const QString& Sentencia, const QVariantList& Valores = {})
{
    return bd::Numero(Sentencia, Valores, QStringLiteral("Database"));
}
inline double ValorSiPuede(const QString& Sentencia, const QVariantList& Valores = {})
{
    const db::Result r = FilasSiPuede(Sentencia, Valores);
    return r.rows.isEmpty() ? 0.0 : bd::NumeroDe(r.rows[0].value(0));
}

// A value as the texts of the warehouse show it: numbers as the program
// writes them, NULL as nothing.
inline QString TextoValor(const QVariant& v)
{
    if (v.isNull())
        return QString();
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
        return FloatToStr(v.toDouble());
    return v.toString();
}
inline QStringList TextosValores(const QVariantList& fila)
{
    QStringList l;
    for (const QVariant& v : fila)
        l << TextoValor(v);
    return l;
}

// The alternative units of an article as the order terms convert them.
struct UnidadesArticulo {
    bool existe = false;
    QString unidadMedida, unidadCompra, unidadVenta;
    double factorCompra = 0, factorVenta = 0;
};
UnidadesArticulo LeerUnidades(const QString& CodigoArticulo);
// Quantities between the stock unit and the purchase and sales units
// ("CompraAMedida", "MedidaACompra", "VentaAMedida", "MedidaAVenta"); a
// factor of 0 leaves the quantity.
double Convertir(const UnidadesArticulo& u, double Cantidad, const QString& Modo);
// Whether order lines of the article hold purchase ("Compra") or sales
// ("Venta") quantities in its alternative unit.
bool UnidadAlternativaEnUso(const UnidadesArticulo& u, const QString& Modo);

}  // namespace almacen
