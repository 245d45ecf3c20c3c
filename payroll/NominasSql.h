#pragma once
// What the footer steps share to read and write the payslip tables: statements
// that fail raise (a footer is all or nothing, so a failed statement must not
// read as 0), numbers read from statement results, and the payslip condition.
#include "components/QZLQuery.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/datamodule/helpers/SqlHelpers.h"
#include "genew/datamodule/helpers/Values.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Variant.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"

#include <memory>
#include <optional>

namespace nominas {

// Runs a statement on the company database; its rows as text. A failure
// raises with the server's message.
inline QString Sql(const QString& Sentencia)
{
    const QString r = TModuloDatos::EjecutarSentenciaSQL(Sentencia, QStringLiteral("Database"), QStringLiteral("Silenciosa"));
    if (r.startsWith(QLatin1String("Error.")))
        throw EDatabaseError(r);
    return r;
}

// The first column of the first row as a number; 0 when empty or not one.
inline double Numero(const QString& Resultado)
{
    const QString t = Resultado.section(QStringLiteral("\r\n"), 0, 0).section(QLatin1Char('|'), 0, 0).trimmed();
    if (t.isEmpty())
        return 0;
    bool ok = false;
    const double v = t.toDouble(&ok);
    return ok ? v : TextoANumero(t);
}

inline double SqlNumero(const QString& Sentencia) { return Numero(Sql(Sentencia)); }

// The base table's unemployment rate columns of a contract class (permanent
// and the three fixed-term kinds); none for any other class.
struct ColumnasDesempleo {
    const char* empresa;
    const char* operario;
};
inline std::optional<ColumnasDesempleo> ColumnasDesempleoContrato(const QString& TipoContrato)
{
    static const struct {
        const char* clase;
        ColumnasDesempleo columnas;
    } tabla[] = {{"Indefinido", {"DesempleoEmpresa", "DesempleoOperario"}},
                 {"Duracion Determinada a Tiempo Completo", {"DesempleoEmpresa2", "DesempleoOperario2"}},
                 {"Duracion Determinada a Tiempo Parcial", {"DesempleoEmpresa3", "DesempleoOperario3"}},
                 {"ETTs", {"DesempleoEmpresa4", "DesempleoOperario4"}}};
    for (const auto& f : tabla)
        if (TipoContrato == QLatin1String(f.clase))
            return f.columnas;
    return std::nullopt;
}

// A query of the company database, opened (its owner gives it the
// connection); a failure raises naming the statement.
inline std::unique_ptr<TQZLQuery> Consulta(QObject* owner, const QString& sentencia)
{
    auto q = std::make_unique<TQZLQuery>(owner);
    q->SQL.SetText(sentencia);
    if (!TModuloDatos::EjecutarQuery(q.get(), QStringLiteral("Silencio")))
        throw EDatabaseError(QStringLiteral("No se ha podido leer: ") + sentencia);
    return q;
}

inline double Campo(const TDataSet* t, const QString& nombre)
{
    if (!t || !t->Active() || t->IsEmpty())
        return 0;
    const TField* f = t->FindField(nombre);
    return f && !f->IsNull() ? f->AsFloat() : 0;
}

inline QString Texto(const TDataSet* t, const QString& nombre)
{
    if (!t || !t->Active() || t->IsEmpty())
        return QString();
    const TField* f = t->FindField(nombre);
    return f ? f->AsString() : QString();
}

inline TDateTime Fecha(const TDataSet* t, const QString& nombre)
{
    if (!t || !t->Active() || t->IsEmpty())
        return TDateTime(0);
    const TField* f = t->FindField(nombre);
    return f && !f->IsNull() ? f->AsDateTime() : TDateTime(0);
}

// "CodigoOperario = c  AND Ano = a  AND Mes = m  AND TipoNomina = 't'"
inline QString ClaveNomina(int c, int a, int m, const QString& t)
{
    return QStringLiteral("CodigoOperario = ") + QString::number(c) + QStringLiteral("  AND Ano = ") +
           QString::number(a) + QStringLiteral("  AND Mes = ") + QString::number(m) +
           QStringLiteral("  AND TipoNomina = ") + ValorASQL(t);
}

inline QString FechaSQL(TDateTime d) { return ValorASQL(VarFromDateTime(d)); }

}  // namespace nominas
