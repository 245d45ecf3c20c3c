#pragma once
// The literals, reads and statement runs the production module's operations
// are built with. Dates and decimals the program formats itself reach a
// statement through ValorASQL, order, sequence and part numbers as decimal
// digits; codes, descriptions, lots and other outside texts travel as bound
// values (a ? each), where a statement has been moved to them.
#include "genew/helpers/TextosSQL.h"
#include "platform/core/Exceptions.h"
#include "platform/core/TDateTime.h"
#include "platform/core/Variant.h"
#include "platform/db/Connection.h"

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <cmath>
#include <exception>
#include <optional>

namespace produccion {

// The company connection ("Database"); Exception when no company is open.
db::Connection& Conexion();

inline QString Entero(qint64 v) { return QString::number(v); }
inline QString Decimal(double v) { return ValorASQL(QVariant(v)); }
inline QString Fecha(TDateTime t) { return ValorASQL(VarFromDateTime(t)); }

// Instants are kept to the whole second, cut rather than rounded, so that an
// instant late in a day stays in that day (23:59:59.7 is 23:59:59, not the
// next midnight). A value read back may fall a hair short of the second it
// was written as: the tenth of a millisecond added gives it back, and the
// key look-ups compare the seconds exactly.
inline qint64 Segundos(TDateTime t) { return qint64(std::floor(t.value() * 86400.0 + 1e-4)); }
inline TDateTime DeSegundos(qint64 s) { return TDateTime(double(s) / 86400.0); }
inline TDateTime DiaDe(TDateTime t) { return TDateTime(std::floor(double(Segundos(t)) / 86400.0)); }
inline TDateTime HoraDe(TDateTime t)
{
    const qint64 s = Segundos(t);
    return DeSegundos(s - qint64(std::floor(double(s) / 86400.0)) * 86400);
}

TDateTime LeerFecha(const QVariant& v);
inline double LeerNumero(const QVariant& v)
{
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok && std::isfinite(d) ? d : 0.0;
}
inline int LeerEntero(const QVariant& v) { return int(std::llround(LeerNumero(v))); }

// Makes the tables the module reads and writes that the company database
// lacks (all of them, or only when the parts' tables are missing).
void AsegurarTablas(db::Connection& c, bool Todas);
// Runs one statement as given, with its ? values bound in order; a failure
// raises db::DbError.
db::Result Ejecutar(const QString& Sentencia, const QVariantList& Valores = {});
// The first column of the first row (Null without rows).
QVariant Valor(const QString& Sentencia, const QVariantList& Valores = {});
// For the reads an operation takes as giving nothing when they fail: the
// failure goes to the program's log and marks a running transaction of the
// framework failed, as the text statement service does; nullopt then.
std::optional<db::Result> IntentarEjecutar(const QString& Sentencia, const QVariantList& Valores = {});
// The same for a step of several statements that an operation passes over
// when one of them fails; Paso names the step in the log.
void RegistrarFalloTolerado(const QString& Paso, const std::exception& Error);

// The silent abort of an operation, carrying its message.
[[noreturn]] inline void Abortar(const QString& Mensaje) { throw EAbort(Mensaje); }

}  // namespace produccion
