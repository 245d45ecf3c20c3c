#pragma once
// A started program on a company database (both backends) with a few
// categories and operators, for the SQL console's tests.
#include "components/QZLDatabase.h"
#include "genew/datamodule/TModuloDatos.h"
#include "tests/genew/framework/StartupFixture.h"
#include "tests/support/TestSupport.h"

namespace consolatest {

using namespace startuptest;

class ConsolaTest : public StartupTest {
protected:
    void SetUp() override
    {
        StartupTest::SetUp();
        if (IsSkipped())
            return;
        startInstalled({"U=ana"});
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(form().InicioCorrecto) << s(warnings().join("\n"));
        // The company's plain connection, which choosing a company sets up.
        form().ADOConnection->Close();
        form().ADOConnection->SetConnectionString(form().GetADOConnectionString(form().Database->DatabaseName()));
        form().ADOConnection->Open();
        // The data module the main window creates (rights, profiles).
        modulo = std::make_unique<TModuloDatos>();
        for (const char* st :
             {"INSERT INTO CATEGORI (Codigo, Descripcion) VALUES (1, 'Oficial')",
              "INSERT INTO CATEGORI (Codigo, Descripcion) VALUES (2, 'Peón')",
              "INSERT INTO OPERARIO (Codigo, Nombre, CodigoCategoria, TarifaHoraria) VALUES (1, 'A1', 1, 10)",
              "INSERT INTO OPERARIO (Codigo, Nombre, CodigoCategoria, TarifaHoraria) VALUES (2, 'B2', 2, 12.5)",
              "INSERT INTO OPERARIO (Codigo, Nombre, CodigoCategoria, TarifaHoraria) VALUES (3, 'O''Brien', 1, 20)"})
            run(st);
    }
    void TearDown() override
    {
        modulo.reset();
        StartupTest::TearDown();
    }
    std::unique_ptr<TModuloDatos> modulo;

    QString sql(const QString& statement, const QString& conexion = "Database")
    {
        return TModuloDatos::EjecutarSentenciaSQL(statement, conexion, QString());
    }
    void run(const QString& statement, const QString& conexion = "Database")
    {
        const QString r = sql(statement, conexion);
        ASSERT_FALSE(r.startsWith("Error")) << s(statement) << "\n" << s(r);
    }
    // What the user was told (questions left out), "kind: text".
    QStringList avisos() const
    {
        QStringList out;
        for (const QString& w : warnings())
            if (!w.startsWith("P: ") && !w.startsWith("C: "))
                out << w;
        return out;
    }
    // Users A, B and D, and C whose profile is A.
    void usuarios()
    {
        for (const char* st : {"INSERT INTO USUARIO (Codigo, Nombre, Categoria) VALUES ('A', 'Usuario A', 'Normal')",
                               "INSERT INTO USUARIO (Codigo, Nombre, Categoria) VALUES ('B', 'Usuario B', 'Normal')",
                               "INSERT INTO USUARIO (Codigo, Nombre, Categoria, CodigoUsuarioPerfil) VALUES ('C', "
                               "'Usuario C', 'Normal', 'A')",
                               "INSERT INTO USUARIO (Codigo, Nombre, Categoria) VALUES ('D', 'Usuario D', 'Normal')"})
            run(st, "DatabaseGeneral");
    }
};

}  // namespace consolatest
