/*
 * Test fixture that puts known rows in the company database and gives tests helpers to work on it.
 * SetUp starts the program as user ana and inserts two categories and four operators through run,
 * which turns an error answer from sql into a test failure. A test can then read names through a
 * report statement with nombres, or call rechazarFiltro to make later inserts into FILTRO fail.
 */
#pragma once
// A started program on a company database (both backends) with a few
// categories and operators, for the custom reports' tests.
#include "components/QZLDatabase.h"
#include "components/QZLQuery.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/informes/EjecucionInforme.h"
#include "platform/data/ClientDataSet.h"
#include "tests/genew/framework/StartupFixture.h"
#include "tests/support/TestSupport.h"

namespace informestest {

using namespace startuptest;

class InformesTest : public StartupTest {
protected:
    void SetUp() override
    {
        StartupTest::SetUp();
        // A skip or fatal failure raised in a called function leaves only that function, so both
        // are checked here before going on.
        if (IsSkipped())
            return;
        startInstalled({"U=ana"});
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(form().InicioCorrecto) << s(warnings().join("\n"));
        // The rates add up to 43.5: 30 in category 1 (10 + 20) and 13.5 in category 2 (12.5 + 1).
        // Operator 4 has an empty name, and operator 3 a quote in his.
        for (const char* st :
             {"INSERT INTO CATEGORI (Codigo, Descripcion) VALUES (1, 'Oficial')",
              "INSERT INTO CATEGORI (Codigo, Descripcion) VALUES (2, 'Peón')",
              "INSERT INTO OPERARIO (Codigo, Nombre, CodigoCategoria, TarifaHoraria) VALUES (1, 'A1', 1, 10)",
              "INSERT INTO OPERARIO (Codigo, Nombre, CodigoCategoria, TarifaHoraria) VALUES (2, 'B2', 2, 12.5)",
              "INSERT INTO OPERARIO (Codigo, Nombre, CodigoCategoria, TarifaHoraria) VALUES (3, 'O''Brien', 1, 20)",
              "INSERT INTO OPERARIO (Codigo, Nombre, CodigoCategoria, TarifaHoraria) VALUES (4, '', 2, 1)"})
            run(st);
    }
    QString sql(const QString& statement) { return TModuloDatos::EjecutarSentenciaSQL(statement, "Database", QString()); }
    void run(const QString& statement)
    {
        const QString r = sql(statement);
        ASSERT_FALSE(r.startsWith("Error")) << s(statement) << "\n" << s(r);
    }

    // The names a stored statement lists with the given values.
    QString nombres(const QString& sentencia, const QStringList& valores)
    {
        const QList<TVariableInforme> vars = VariablesInforme(sentencia);
        TQZLQuery q(&form());
        PrepararConsultaInforme(q, sentencia, vars, valores);
        TClientDataSet datos;
        const QString r = EjecutarConsultaInforme(q, datos);
        // The error text is returned in place of the names, so a comparison in the test shows it.
        if (!r.isEmpty())
            return r;
        QStringList out;
        for (datos.First(); !datos.Eof(); datos.Next())
            out << datos.FieldByName("Nombre")->AsString();
        return out.join(",");
    }

    // Makes the company database refuse a FILTRO row whose statement holds
    // the word "falla".
    void rechazarFiltro()
    {
        db::Connection* c = form().Database->Handle();
        const QString base = form().Database->DatabaseName();
        if (GetParam().backend == Backend::SQLite) {
            // Only inserts fire the trigger; an UPDATE of a row still passes.
            c->execNative("CREATE TRIGGER \"" + base + "\".nofalla BEFORE INSERT ON FILTRO WHEN NEW.Filtro LIKE '%falla%' "
                          "BEGIN SELECT RAISE(ABORT, 'falla'); END", {});
        } else {
            // PostgreSQL keeps the case of quoted names, hence the lower-case schema name.
            const QString esquema = "\"" + base.toLower() + "\"";
            // The function must exist before the trigger that calls it. RETURN NEW lets the other
            // rows through.
            c->execNative("CREATE FUNCTION " + esquema + ".nofalla() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN IF "
                          "(NEW.filtro COLLATE \"C\") LIKE '%falla%' THEN RAISE EXCEPTION 'falla'; END IF; RETURN NEW; END $$", {});
            c->execNative("CREATE TRIGGER nofalla BEFORE INSERT ON " + esquema + ".filtro FOR EACH ROW EXECUTE FUNCTION "
                          + esquema + ".nofalla()", {});
        }
    }
};

}  // namespace informestest
