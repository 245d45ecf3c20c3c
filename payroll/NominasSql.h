#pragma once
// What the payroll steps share to read and write the payslip tables: the
// statements run through bd:: (values bound, rows read typed, a failure
// raises: a footer is all or nothing, so a failed statement must never read
// as 0), readers of an answer's columns and of a table's fields, and the
// payslip condition.
#include "genew/datamodule/SentenciasSQL.h"
#include "genew/helpers/TextosSQL.h"
#include "genew/helpers/Valores.h"
#include "platform/core/Variant.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/db/Connection.h"

#include <optional>

namespace nominas {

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

// A column of a row of an answer, by name: NULL, a missing column or a row
// past the end read as 0, the empty text or the zero date.
inline double Campo(const db::Result& r, int fila, QStringView columna)
{
    return bd::NumeroDe(r.value(fila, columna));
}
inline QString Texto(const db::Result& r, int fila, QStringView columna)
{
    return bd::TextoDe(r.value(fila, columna));
}
inline TDateTime Fecha(const db::Result& r, int fila, QStringView columna)
{
    return bd::FechaDe(r.value(fila, columna));
}

// The same for the current row of a table component.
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

// "CodigoOperario = c  AND Ano = a  AND Mes = m  AND TipoNomina = ?": the
// payslip type is the statement's next bound value.
inline QString ClaveNomina(int c, int a, int m)
{
    return QStringLiteral("CodigoOperario = ") + QString::number(c) + QStringLiteral("  AND Ano = ") +
           QString::number(a) + QStringLiteral("  AND Mes = ") + QString::number(m) +
           QStringLiteral("  AND TipoNomina = ?");
}

// What CondicionRangoSQL writes for a text column from a value to the same
// value, with that value bound (the statement's next ?): "(Campo = ?)", and
// NULL too for the empty text.
inline QString CondicionTexto(const QString& Campo, const QString& Valor)
{
    const QString r = QStringLiteral("(") + Campo + QStringLiteral(" = ?)");
    if (!Valor.isEmpty())
        return r;
    return QStringLiteral("(") + r + QStringLiteral(" OR (") + Campo + QStringLiteral(" IS NULL))");
}

inline QString FechaSQL(TDateTime d) { return ValorASQL(VarFromDateTime(d)); }

}  // namespace nominas
