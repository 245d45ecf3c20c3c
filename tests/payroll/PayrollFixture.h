#pragma once
// The payroll data module on a started program with company 1 active, on
// both backends; rows are written by SQL and the module reads them.
#include "payroll/TMDNominas.h"
#include "platform/db/Connection.h"
#include "tests/genew/datamodule/DataModuleFixture.h"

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

    // The statements the program gives, as given, from now on.
    void startLog()
    {
        logged.clear();
        listener = db::AddStatementListener([this](const db::StatementLogEntry& e) { logged << e.statement; });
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

    // The database refuses every row the given event (INSERT or UPDATE)
    // brings to the table, as a failing disk or a constraint would.
    void rechazar(const QString& evento, const QString& tabla)
    {
        db::Connection* c = form().Database->Handle();
        const QString base = form().Database->DatabaseName();
        const QString nombre = "rechazo_" + evento.toLower() + "_" + tabla.toLower();
        if (GetParam().backend == Backend::SQLite) {
            c->execNative("CREATE TRIGGER \"" + base + "\"." + nombre + " BEFORE " + evento + " ON " + tabla +
                              " BEGIN SELECT RAISE(ABORT, 'rechazado'); END",
                          {});
        } else {
            const QString esquema = "\"" + base.toLower() + "\"";
            c->execNative("CREATE FUNCTION " + esquema + "." + nombre +
                              "() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'rechazado'; END $$",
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

    std::unique_ptr<TMDNominas> nominas;
    QStringList logged;
    int listener = -1;
};

}  // namespace payrolltest
