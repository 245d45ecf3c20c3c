/*
 * Runs a test once per backend with two newly created databases and one open connection, m_db, to
 * the first. SetUp creates both through a connection to master and opens m_db last, so a null m_db
 * tells TearDown and derived fixtures that the setup did not finish. Connections are opened from a
 * string built for the backend under test, so a test body can stay the same on both. A derived
 * fixture that overrides SetUp has to call this one first and check the outcome before using m_db.
 */
#pragma once
// A fresh database on each backend for the database layer's tests: SQLite in a
// temporary data folder, PostgreSQL as schemas of the test server.
#include "platform/db/Connection.h"
#include "tests/support/TestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

namespace dbtest {

inline const char* backendName(db::Backend b) { return b == db::Backend::SQLite ? "SQLite" : "PostgreSQL"; }

struct Backend {
    db::Backend backend;
};
// Found by argument-dependent lookup when GoogleTest prints a parameter, so it has to stay in the
// namespace of Backend.
inline std::ostream& operator<<(std::ostream& os, const Backend& b) { return os << backendName(b.backend); }
// Becomes the last part of the test's name, as in Backends/LockWaitTest.X/SQLite; GoogleTest wants
// these unique within a suite.
inline std::string paramName(const ::testing::TestParamInfo<Backend>& i) { return backendName(i.param.backend); }

class DbTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        if (GetParam().backend == db::Backend::PostgreSQL) {
            VOSKELT_REQUIRE_PG();
        } else {
            // A failed ASSERT returns from SetUp at once, before any database is created.
            ASSERT_TRUE(m_dir.isValid());
        }
        m_dbName = testsupport::uniqueName(QStringLiteral("kd")).toUpper();
        m_genName = testsupport::uniqueName(QStringLiteral("gen")).toUpper();
        auto master = openConnection(QStringLiteral("master"));
        master->exec(QStringLiteral("USE master CREATE DATABASE ") + m_dbName + QStringLiteral("  COLLATE Modern_Spanish_CI_AS"));
        master->exec(QStringLiteral("CREATE DATABASE ") + m_genName);
        m_db = openConnection(m_dbName);
        m_db->setName(QStringLiteral("Database"));
    }

    void TearDown() override
    {
        if (!m_db)
            return;
        // Closed before the drops, so the fixture's own connection is not open on the database
        // being dropped.
        m_db.reset();
        // Exceptions stop here, so a failed clean-up does not change the test's result.
        try {
            auto master = openConnection(QStringLiteral("master"));
            master->exec(QStringLiteral("DROP DATABASE ") + m_dbName);
            master->exec(QStringLiteral("DROP DATABASE ") + m_genName);
        } catch (...) {
        }
    }

    // The password counts only for PostgreSQL, where an empty one means the test server's own; on
    // SQLite the data source is the temporary folder.
    QString connectionString(const QString& database, const QString& password = QString()) const
    {
        if (GetParam().backend == db::Backend::SQLite)
            return QStringLiteral("Provider=SQLite;Persist Security Info=False;User ID=sa;Password=x;Initial Catalog=%1;"
                                  "Data Source=%2;Application Name=KessarERP_test.exe|ADMIN")
                .arg(database, m_dir.path());
        const auto pg = testsupport::pgServer();
        // The form of arg() taking several strings does not accept the port number, so %5 and %6
        // are filled by further calls, the lowest marker left going first.
        return QStringLiteral("Provider=PostgreSQL;Persist Security Info=False;User ID=%1;Password=%2;Initial "
                              "Catalog=%3;Data Source=%4:%5/%6;Application Name=KessarERP_test.exe|ADMIN")
            .arg(pg->user, password.isEmpty() ? pg->password : password, database, pg->host)
            .arg(pg->port)
            .arg(pg->database);
    }

    std::unique_ptr<db::Connection> openConnection(const QString& database) const
    {
        return db::Connection::open(connectionString(database));
    }

    // The structure-file form of a table with a primary key.
    void createOperario()
    {
        m_db->exec(QStringLiteral(
            "CREATE TABLE dbo.OPERARIO (CodigoOperario VARCHAR(10) DEFAULT '', Nombre VARCHAR(40) DEFAULT '' NULL, "
            "Categoria SMALLINT DEFAULT 0 NULL, Horas INTEGER DEFAULT 0 NULL, Importe DECIMAL(28,8) DEFAULT 0 NULL, "
            "FechaAlta DATETIME DEFAULT '12/30/1899 00:00:00' NULL, HoraEntrada DATETIME DEFAULT '12/30/1899 00:00:00' "
            "NULL, Id INTEGER IDENTITY(1,1) NULL, Foto IMAGE  NULL, Notas TEXT DEFAULT '' NULL, "
            "CONSTRAINT OPERARIO_Clave1 PRIMARY KEY (CodigoOperario))"));
        // Ending with the key gives rows of equal Nombre a definite order in the index.
        m_db->exec(QStringLiteral("CREATE INDEX OPERARIO_Clave2 ON OPERARIO (Nombre,CodigoOperario) "));
    }

    // Declared before m_db and so destroyed after it: the folder is removed once the connection is
    // gone.
    QTemporaryDir m_dir;
    QString m_dbName;
    QString m_genName;
    std::unique_ptr<db::Connection> m_db;
};

// Names are qualified from the global namespace, so a suite in another namespace can use it.
#define VOSKELT_DB_BACKENDS(Suite)                                                                              \
    INSTANTIATE_TEST_SUITE_P(Backends, Suite,                                                                   \
                             ::testing::Values(::dbtest::Backend{db::Backend::SQLite},                          \
                                               ::dbtest::Backend{db::Backend::PostgreSQL}),                     \
                             ::dbtest::paramName)

}  // namespace dbtest
