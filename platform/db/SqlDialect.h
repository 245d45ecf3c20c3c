#pragma once
// What each backend makes of the SQL Server functions whose rewrite is a
// plain form over the arguments: one dialect object per backend, its
// rewrites as data. Functions whose rewrite needs the arguments' tokens or
// types (CAST, CONVERT, CHARINDEX, the date functions, OBJECT_ID ...) are
// code in SqlPassFunctions.cpp.
#include "platform/db/SqlTranslator.h"

#include <QHash>
#include <QString>

namespace db {

// The family of a function's result, which decides + against || and which
// literals next to it are dates.
enum class SqlValueFamily { Unknown, Text, Number, Date };

struct FunctionRewrite {
    const char* name;        // upper case
    int arguments;           // at least this many
    SqlValueFamily result;   // when typeOfArgument < 0
    int typeOfArgument;      // the result has the type of this argument (-1: result above)
    const char* sqlite;      // the form, %1... the arguments as translated; null: the call stays as written
    const char* postgresql;
};

class SqlDialect {
public:
    static const SqlDialect& of(Dialect d);

    Dialect dialect() const { return m_dialect; }
    // The rewrite of a function (upper-case name); nullptr for one this
    // table does not know.
    const FunctionRewrite* function(const QString& nameUpper) const;
    // The form of a rewrite on this backend; null: the call stays as written.
    const char* form(const FunctionRewrite& f) const { return m_dialect == Dialect::SQLite ? f.sqlite : f.postgresql; }

private:
    explicit SqlDialect(Dialect d);
    Dialect m_dialect;
    QHash<QString, const FunctionRewrite*> m_functions;
};

// The form with %1... replaced by the arguments, each once, without reading
// an argument's text as a marker.
QString ApplyFunctionForm(const char* form, const QStringList& arguments);

}  // namespace db
