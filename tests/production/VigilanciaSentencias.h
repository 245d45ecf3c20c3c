#pragma once
// What the production tests watch of the statements: the statements sent
// (as they read with their bound values written in, so that a test compares
// each whole with the text the program must send) and a column taken from
// under a table so that every statement naming it fails as a real failure
// does, on both backends.
#include "platform/db/Connection.h"
#include "platform/db/SqlTranslator.h"
#include "platform/db/SqlValues.h"

#include <QStringList>

namespace productiontest {

class SentenciasEnviadas {
public:
    SentenciasEnviadas()
    {
        m_id = db::AddStatementListener([this](const db::StatementLogEntry& e) {
            sentencias << db::StatementWithValues(e.statement, e.params).trimmed();
        });
    }
    ~SentenciasEnviadas() { db::RemoveStatementListener(m_id); }
    SentenciasEnviadas(const SentenciasEnviadas&) = delete;
    SentenciasEnviadas& operator=(const SentenciasEnviadas&) = delete;
    QStringList sentencias;
    bool contiene(const QString& s) const { return sentencias.contains(s); }

private:
    int m_id;
};

// Renames a column of a table of the connection's database behind the
// program's back: statements that name the old column then fail.
inline void RenombrarColumna(db::Connection& c, const QString& Tabla, const QString& Columna, const QString& Nueva)
{
    const bool pg = c.backend() == db::Backend::PostgreSQL;
    const QString esquema = db::BackendSchemaName(pg ? db::Dialect::PostgreSQL : db::Dialect::SQLite, c.database());
    if (pg)
        c.execNative(QStringLiteral("ALTER TABLE %1.%2 RENAME COLUMN %3 TO %4")
                         .arg(esquema, Tabla.toLower(), Columna.toLower(), Nueva.toLower()));
    else
        c.execNative(QStringLiteral("ALTER TABLE \"%1\".\"%2\" RENAME COLUMN \"%3\" TO \"%4\"")
                         .arg(esquema, Tabla, Columna, Nueva));
    c.refreshSchema();
}

}  // namespace productiontest
