#pragma once
// What the warehouse's queries of pending documents share: rows of the
// statement services read as text, numbers read back, the hourglass and the
// article's units.
#include "genew/datamodule/TModuloDatos.h"
#include "genew/datamodule/helpers/Text.h"
#include "genew/datamodule/helpers/Values.h"
#include "platform/core/Numbers.h"

#include <QGuiApplication>
#include <QString>
#include <QStringList>

namespace almacen {

inline const QString CRLF = QStringLiteral("\r\n");

// The rows of a statement run by the statement services, each split at "|";
// none when it failed.
inline QList<QStringList> Filas(const QString& Sentencia, bool ADO = false, bool* Error = nullptr)
{
    const QString r = ADO ? TModuloDatos::EjecutarSentenciaADOSQL(Sentencia) : TModuloDatos::EjecutarSentenciaSQL(Sentencia);
    QList<QStringList> filas;
    const bool error = r.startsWith(QLatin1String("Error"));
    if (Error)
        *Error = error;
    if (error)
        return filas;
    for (const QString& l : r.split(CRLF, Qt::SkipEmptyParts))
        filas << l.split(QLatin1Char('|'));
    return filas;
}

inline double Num(const QString& t) { return TextoANumeroPuntoDecimal(t, QString()); }
inline QString Txt(double v) { return FloatToStr(v); }

// The first value of a statement that answers one number (0 for none).
inline double Valor(const QString& Sentencia, bool ADO = false)
{
    const QList<QStringList> f = Filas(Sentencia, ADO);
    return f.isEmpty() ? 0.0 : Num(f[0].value(0));
}

// The hourglass while a scope runs (nothing without a window system).
class CursorEspera {
public:
    CursorEspera()
    {
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) && !QGuiApplication::platformName().isEmpty()) {
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
            m_puesto = true;
        }
    }
    ~CursorEspera()
    {
        if (m_puesto)
            QGuiApplication::restoreOverrideCursor();
    }
    CursorEspera(const CursorEspera&) = delete;
    CursorEspera& operator=(const CursorEspera&) = delete;

private:
    bool m_puesto = false;
};

// The alternative units of an article as the order terms convert them.
struct UnidadesArticulo {
    bool existe = false;
    QString unidadMedida, unidadCompra, unidadVenta;
    double factorCompra = 0, factorVenta = 0;
};
UnidadesArticulo LeerUnidades(const QString& CodigoArticulo);
// A general parameter of the company (PARAGENE), empty without the row.
QString ParametroGeneral(const QString& Campo);
// Quantities between the stock unit and the purchase and sales units
// ("CompraAMedida", "MedidaACompra", "VentaAMedida", "MedidaAVenta"); a
// factor of 0 leaves the quantity.
double Convertir(const UnidadesArticulo& u, double Cantidad, const QString& Modo);
// Whether order lines of the article hold purchase ("Compra") or sales
// ("Venta") quantities in its alternative unit.
bool UnidadAlternativaEnUso(const UnidadesArticulo& u, const QString& Modo);

}  // namespace almacen
