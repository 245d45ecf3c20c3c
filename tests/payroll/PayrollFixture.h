#pragma once
// The payroll data module on a started program with company 1 active, on
// both backends; rows are written by SQL and the module reads them.
#include "genew/datamodule/SentenciasSQL.h"
#include "payroll/TMDNominas.h"
#include "platform/db/Connection.h"
#include "platform/db/SqlValues.h"
#include "tests/genew/datamodule/DataModuleFixture.h"
#include "tests/support/LogCapturado.h"

namespace payrolltest {

using namespace datamoduletest;

class PayrollTest : public CreatedModuleTest {
protected:
    void SetUp() override
    {
        CreatedModuleTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The base currency has two decimals, as the payroll amounts.
        run("INSERT INTO MONEDA (Codigo, Abreviatura, Descripcion, Decimales, Cambio) VALUES (1, 'EUR', 'Euro', 2, 1)");
        if (sql("SELECT COUNT(*) FROM PARAGENE") == "0")
            run("INSERT INTO PARAGENE (IdRegistro, CodigoMonedaBase) VALUES (1, 1)");
        else
            run("UPDATE PARAGENE SET CodigoMonedaBase = 1");
        crear();
        nominas = std::make_unique<TMDNominas>();
    }
    void TearDown() override
    {
        stopLog();
        nominas.reset();
        CreatedModuleTest::TearDown();
    }
    TMDNominas& n() { return *nominas; }

    // Parameter values written and read again by the module.
    void parametros(const QString& asignaciones)
    {
        run("UPDATE PARANOMI SET " + asignaciones + " WHERE IdRegistro = 1");
        n().Parametros->Refresh();
    }

    // A statement of the test with its values bound: texts that hold quotes,
    // "|" or line breaks go in as they are.
    void escribir(const QString& statement, const QVariantList& values)
    {
        try {
            bd::Ejecutar(statement, values);
        } catch (const std::exception& e) {
            FAIL() << s(statement) << "\n" << e.what();
        }
    }
    // Rows read typed, on the company database or the one named.
    db::Result leer(const QString& statement, const QVariantList& values = {}, const QString& db = QString())
    {
        return bd::Filas(statement, values, db);
    }

    // The statements the program gives from now on, as given with their
    // bound values written in (so that they compare with the statements'
    // written form); the ones that failed apart.
    void startLog()
    {
        logged.clear();
        failed.clear();
        listener = db::AddStatementListener([this](const db::StatementLogEntry& e) {
            const QString statement = db::StatementWithValues(e.statement, e.params);
            logged << statement;
            if (!e.error.isEmpty())
                failed << statement;
        });
    }
    void stopLog()
    {
        if (listener >= 0)
            db::RemoveStatementListener(listener);
        listener = -1;
    }
    bool wasLogged(const QString& statement) const
    {
        for (const QString& s : logged)
            if (s.contains(statement))
                return true;
        return false;
    }
    QString loggedText() const { return logged.join("\n"); }
    bool failedWith(const QString& statement) const
    {
        for (const QString& f : failed)
            if (f.contains(statement))
                return true;
        return false;
    }

    // The database refuses every row the given event (INSERT or UPDATE)
    // brings to the table, as a failing disk or a constraint would; with a
    // condition on NEW, only the rows it holds for.
    void rechazar(const QString& evento, const QString& tabla, const QString& cuando = QString())
    {
        db::Connection* c = form().Database->Handle();
        const QString base = form().Database->DatabaseName();
        const QString nombre = "rechazo_" + evento.toLower() + "_" + tabla.toLower();
        if (GetParam().backend == Backend::SQLite) {
            c->execNative("CREATE TRIGGER \"" + base + "\"." + nombre + " BEFORE " + evento + " ON " + tabla +
                              (cuando.isEmpty() ? QString() : " WHEN " + cuando) +
                              " BEGIN SELECT RAISE(ABORT, 'rechazado'); END",
                          {});
        } else {
            const QString esquema = "\"" + base.toLower() + "\"";
            c->execNative("CREATE OR REPLACE FUNCTION " + esquema + "." + nombre + "() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN " +
                              (cuando.isEmpty() ? "RAISE EXCEPTION 'rechazado';"
                                                : "IF " + cuando + " THEN RAISE EXCEPTION 'rechazado'; END IF;") +
                              " RETURN NEW; END $$",
                          {});
            c->execNative("CREATE TRIGGER " + nombre + " BEFORE " + evento + " ON " + esquema + "." + tabla.toLower() +
                              " FOR EACH ROW EXECUTE FUNCTION " + esquema + "." + nombre + "()",
                          {});
        }
    }
    void admitir(const QString& evento, const QString& tabla)
    {
        const QString nombre = "rechazo_" + evento.toLower() + "_" + tabla.toLower();
        db::Connection* c = form().Database->Handle();
        const QString base = form().Database->DatabaseName();
        if (GetParam().backend == Backend::SQLite)
            c->execNative("DROP TRIGGER \"" + base + "\"." + nombre, {});
        else
            c->execNative("DROP TRIGGER " + nombre + " ON \"" + base.toLower() + "\"." + tabla.toLower(), {});
    }

    // The server's statistics of a table brought up to date, as its
    // maintenance does: a small table is then read in the order its rows
    // were stored, not in its key's.
    void analizar(const QString& tabla)
    {
        db::Connection* c = form().Database->Handle();
        const QString base = form().Database->DatabaseName();
        if (GetParam().backend == Backend::SQLite)
            c->execNative("ANALYZE \"" + base + "\"." + tabla, {});
        else
            c->execNative("ANALYZE \"" + base.toLower() + "\"." + tabla.toLower(), {});
    }

    // A column the database no longer has: statements that name it fail as
    // they would on a table of an older structure.
    void quitarColumna(const QString& tabla, const QString& columna)
    {
        db::Connection* c = form().Database->Handle();
        const QString base = form().Database->DatabaseName();
        if (GetParam().backend == Backend::SQLite)
            c->execNative("ALTER TABLE \"" + base + "\"." + tabla + " DROP COLUMN " + columna, {});
        else
            c->execNative("ALTER TABLE \"" + base.toLower() + "\"." + tabla.toLower() + " DROP COLUMN " +
                              columna.toLower(),
                          {});
    }

    std::unique_ptr<TMDNominas> nominas;
    QStringList logged, failed;
    int listener = -1;
};

}  // namespace payrolltest
