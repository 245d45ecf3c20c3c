#pragma once
// Table declarations as SQLite's schema holds them: the CREATE TABLE text of
// sqlite_schema, which may come from a data file another program or an
// earlier version of this one wrote.
#include <QSet>
#include <QString>
#include <QStringList>

namespace db {

// The declaration with "COLLATE VKDT" after the declared type of each of
// `columns` (names in lower case), each of which must be declared with a
// date-time type (IsDateTimeTypeName) and no collation of its own. Empty
// when the text does not read so: then the table is left as it is.
QString CollateDateTimeColumns(const QString& createSql, QSet<QString> columns);

// The expressions of the declaration's CHECK constraints, of its columns
// and of the table, as written (without their parentheses), in order. Those
// of a text that does not read to its end are left out.
QStringList CheckExpressions(const QString& createSql);

}  // namespace db
