#pragma once
// The literals and reads the warehouse module's statements are built with.
#include "genew/datamodule/SentenciasSQL.h"
#include "genew/helpers/TextosSQL.h"
#include "platform/core/TDateTime.h"
#include "platform/core/Text.h"
#include "platform/core/Variant.h"
#include "platform/db/Connection.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QVariant>
#include <bit>
#include <cmath>

namespace almacen {

// A number as ValorASQL writes it. A ledger writes the same few values over
// and over (quantities, prices, running balances), and formatting one costs
// more than finding it again.
inline QString Numero(double v)
{
    thread_local QHash<quint64, QString> escritos;
    const quint64 clave = std::bit_cast<quint64>(v);
    const auto hallado = escritos.constFind(clave);
    if (hallado != escritos.cend())
        return *hallado;
    if (escritos.size() >= 4096)
        escritos.clear();
    return *escritos.insert(clave, ValorASQL(QVariant(v)));
}
inline QString Entero(qint64 v) { return QString::number(v); }

// Hours are kept in whole seconds: a value read back must give the literal it
// was written with.
inline qint64 Segundos(TDateTime t) { return qint64(std::llround(t.value() * 86400.0)); }

// As ValorASQL writes a date-time, formatted from the value itself: a local
// QDateTime made on the way would ask the C library for the zone's offset,
// which reads the zone file each time (most of what a literal cost).
inline QString Fecha(TDateTime t)
{
    return QuotedStr(t.value() == 0 ? AjustesSQL().TextoFechaCero()
                                    : FormatDateTime(AjustesSQL().FormatoFechaSQL + QStringLiteral(" hh:nn:ss"), t));
}

// The reads a posting makes before it writes (each is also made on its own),
// their codes bound.
inline db::BatchStatement LecturaComportamiento(const QString& CodigoArticulo)
{
    return {QStringLiteral("SELECT TOP 1 Comportamiento FROM ARTICULO WHERE Codigo = ?"), {CodigoArticulo}};
}
inline db::BatchStatement LecturaArticuloAlmacen(const QString& CodigoArticulo, const QString& CodigoAlmacen)
{
    return {QStringLiteral("SELECT CodigoArticulo FROM ALMACEN   WHERE CodigoArticulo = ?    AND CodigoAlmacen= ?"),
            {CodigoArticulo, CodigoAlmacen}};
}
// One statement with its values, on the connection given.
inline db::Result LeerUna(db::Connection& c, const db::BatchStatement& s) { return c.exec(s.tsql, s.params); }
inline const QString kLecturaMaximoMovimiento = QStringLiteral("SELECT MAX(Numero) FROM MOVIMTO");

inline TDateTime LeerFecha(const QVariant& v)
{
    if (v.isNull())
        return TDateTime(0.0);
    // An aggregate of a date column can come back as the stored ISO text.
    if (v.typeId() == QMetaType::QString) {
        const QString t = v.toString();
        for (const char* f : {"yyyy-MM-dd HH:mm:ss.zzz", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-ddTHH:mm:ss", "yyyy-MM-dd"}) {
            const QDateTime d = QDateTime::fromString(t, QString::fromLatin1(f));
            if (d.isValid())
                return TDateTime::fromQDateTime(d);
        }
    }
    try {
        return VarToDateTime(v);
    } catch (...) {
        return TDateTime(0.0);
    }
}
inline double LeerNumero(const QVariant& v)
{
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok ? d : 0.0;
}

}  // namespace almacen
