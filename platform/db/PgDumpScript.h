#pragma once
// The schemas, tables and views a script of pg_restore creates, read as PostgreSQL
// reads it (strings, quoted names, dollar quotes, comments), so that a name
// is taken whole whatever it holds: blanks, quotes, brackets, semicolons,
// line breaks, or words of SQL inside literals.
#include <QList>
#include <QString>

namespace db {

struct DumpTable {
    QString schema;  // empty when the statement names none
    QString name;
};

struct DumpObjects {
    QStringList schemas;
    QList<DumpTable> tables;
    QList<DumpTable> views;  // plain and materialized
};

// The objects of the script's CREATE SCHEMA, CREATE [UNLOGGED] TABLE and
// CREATE [OR REPLACE] [MATERIALIZED | RECURSIVE] VIEW statements, names as
// the server holds them (quoted ones exactly, bare ones folded to lower
// case). Psql's commands at a statement's start (a line opening with "\")
// are skipped.
DumpObjects ReadDumpObjects(const QString& script);

}  // namespace db
