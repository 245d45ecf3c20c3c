#pragma once
// A started program with its general data module: the service form with
// its connections (StartupFixture.h) and a TModuloDatos as the global
// ModuloDatos, on both backends.
#include "genew/datamodule/TModuloDatos.h"
#include "platform/db/SqlValues.h"
#include "tests/genew/framework/StartupFixture.h"

#include <memory>

namespace usuariostest {

class UsuariosFixture : public startuptest::StartupTest {
protected:
    // Every test starts on an installation made once: its databases and the
    // module's tables, the first user among them.
    void SetUp() override
    {
        StartupTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        const bool copia = fromInstallation("usuarios|" + structuresFingerprint(structures));
        if (copia || HasFailure())
            return;
        arrancar();
        if (HasFatalFailure())
            return;
        md.reset();
        ModuloDatos = nullptr;
        keepInstallation();
    }
    // Writes the INI (extra "Configuración" lines), starts the program with
    // the command-line parameters and creates the data module.
    void arrancar(const QString& extraConfig = QString(), const QStringList& params = {})
    {
        writeIni(extraConfig);
        start(params);
        ASSERT_TRUE(form().InicioCorrecto) << warnings().join("\n").toStdString();
        md = std::make_unique<TModuloDatos>();
        ModuloDatos = md.get();
    }
    void TearDown() override
    {
        md.reset();
        ModuloDatos = nullptr;
        StartupTest::TearDown();
    }
    // A statement on the general database; fails the test on an error.
    QString general(const QString& statement)
    {
        const QString r = TModuloDatos::EjecutarSentenciaSQL(statement, "DatabaseGeneral", "XML");
        EXPECT_FALSE(r.startsWith("Error.")) << r.toStdString();
        return r;
    }
    static QString q(const QString& text) { return db::QuoteSqlString(text); }

    std::unique_ptr<TModuloDatos> md;
};

}  // namespace usuariostest
