/*
 * Turns a SQL Server function name into the text a backend needs, from one constant table indexed
 * once per dialect object. A caller takes the shared object for its backend, looks up the
 * upper-case name, picks the form and has the translated arguments put into it. A known function
 * may still have a null form, so the lookup and the form need separate checks. Rows without forms
 * serve to give the family of the result.
 */
#include "platform/db/SqlDialect.h"

namespace db {

namespace {

using F = SqlValueFamily;

// name, arguments, result, type of argument, SQLite, PostgreSQL
const FunctionRewrite kFunctions[] = {
    {"ISNULL", 2, F::Unknown, 0, "COALESCE(%1, %2)", "COALESCE(%1, %2)"},
    {"IIF", 3, F::Unknown, 1, "CASE WHEN %1 THEN %2 ELSE %3 END", "CASE WHEN %1 THEN %2 ELSE %3 END"},
    {"GETDATE", 0, F::Date, -1, "vk_getdate()", "LOCALTIMESTAMP(3)"},
    {"SYSDATETIME", 0, F::Date, -1, "vk_getdate()", "LOCALTIMESTAMP(3)"},
    {"CURRENT_TIMESTAMP", 0, F::Date, -1, "vk_getdate()", "LOCALTIMESTAMP(3)"},
    {"CHAR", 1, F::Text, -1, "char(%1)", "chr(%1)"},
    {"NCHAR", 1, F::Text, -1, "char(%1)", "chr(%1)"},
    {"ISNUMERIC", 1, F::Number, -1, "vk_isnumeric(%1)", "vk_isnumeric(CAST(%1 AS text))"},
    {"LEN", 1, F::Number, -1, "length(rtrim(%1))", "length(rtrim(CAST(%1 AS text)))"},
    {"DATALENGTH", 1, F::Number, -1, "length(CAST(%1 AS BLOB))", "octet_length(%1)"},
    {"SUBSTRING", 3, F::Text, -1, "substr(%1, %2, %3)", "substr(CAST(%1 AS text), %2, %3)"},
    {"LEFT", 2, F::Text, -1, "vk_left(%1, %2)", "left(CAST(%1 AS text), %2)"},
    {"RIGHT", 2, F::Text, -1, "vk_right(%1, %2)", "right(CAST(%1 AS text), %2)"},
    {"SPACE", 1, F::Text, -1, "vk_replicate(' ', %1)", "repeat(' ', %1)"},
    {"REPLICATE", 2, F::Text, -1, "vk_replicate(%1, %2)", "repeat(CAST(%1 AS text), %2)"},
    {"ROUND", 2, F::Number, -1, nullptr, "round(CAST(%1 AS numeric), %2)"},
    {"NEWID", 0, F::Text, -1, "lower(hex(randomblob(16)))", "CAST(gen_random_uuid() AS text)"},
    // kept as written; their result's family matters
    {"UPPER", 0, F::Text, -1, nullptr, nullptr},
    {"LOWER", 0, F::Text, -1, nullptr, nullptr},
    {"LTRIM", 0, F::Text, -1, nullptr, nullptr},
    {"RTRIM", 0, F::Text, -1, nullptr, nullptr},
    {"REPLACE", 0, F::Text, -1, nullptr, nullptr},
    {"MAX", 0, F::Unknown, 0, nullptr, nullptr},
    {"MIN", 0, F::Unknown, 0, nullptr, nullptr},
    {"COUNT", 0, F::Number, -1, nullptr, nullptr},
    {"SUM", 0, F::Number, -1, nullptr, nullptr},
    {"AVG", 0, F::Number, -1, nullptr, nullptr},
    {"ABS", 0, F::Number, -1, nullptr, nullptr},
};

}  // namespace

SqlDialect::SqlDialect(Dialect d) : m_dialect(d)
{
    // The hash holds pointers into kFunctions, which has static storage, so they stay valid while
    // the program runs; a name listed twice would keep its last row.
    for (const FunctionRewrite& f : kFunctions)
        m_functions.insert(QString::fromLatin1(f.name), &f);
}

const SqlDialect& SqlDialect::of(Dialect d)
{
    // Both objects are built on the first call, whichever backend is asked for, and shared
    // afterwards.
    static const SqlDialect sqlite(Dialect::SQLite);
    static const SqlDialect postgresql(Dialect::PostgreSQL);
    return d == Dialect::SQLite ? sqlite : postgresql;
}

const FunctionRewrite* SqlDialect::function(const QString& nameUpper) const { return m_functions.value(nameUpper); }

QString ApplyFunctionForm(const char* form, const QStringList& arguments)
{
    const QString f = QString::fromLatin1(form);
    QString out;
    out.reserve(f.size() + 32);
    for (qsizetype i = 0; i < f.size(); ++i) {
        if (f[i] == u'%' && i + 1 < f.size() && f[i + 1].isDigit()) {
            // Markers are a single digit counted from 1: %2 in "COALESCE(%1, %2)" takes
            // arguments[1]. value() gives an empty text for an argument that is not there.
            out += arguments.value(f[i + 1].digitValue() - 1);
            ++i;
            continue;
        }
        out += f[i];
    }
    return out;
}

}  // namespace db
