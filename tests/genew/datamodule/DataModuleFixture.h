#pragma once
// The general data module created on a started program whose company 1 is
// active, on both backends, with the shipped structure files and a few
// tables of the tests' own:
//   LINEAPRB  lines keyed by (NumeroOrden, NumeroLinea), a memo and an hour field;
//   MARCAPRB  keyed by (CodigoOperario, Fecha);
//   BONOPRB   keyed by NumeroBono;
//   LINEATXT  lines whose line field is text;
//   TURNOPRB  keyed by (CodigoOperario, HoraInicio), an hour field.
#include "components/QZLDatabase.h"
#include "components/QZLTable.h"
#include "genew/datamodule/TModuloDatos.h"
#include "platform/core/Variant.h"
#include "tests/genew/framework/StartupFixture.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <memory>

namespace datamoduletest {

using namespace startuptest;

inline const char* const kTablasPrueba =
    "LINEAPRB/C/1/NumeroOrden/ftInteger/0/*/|01/01/2026\r\n"
    "LINEAPRB/C/2/NumeroLinea/ftInteger/0/*/\r\n"
    "LINEAPRB/C/3/Descripcion/ftString/40/NO/\r\n"
    "LINEAPRB/C/4/Notas/ftMemo/10/NO/\r\n"
    "LINEAPRB/C/5/Importe/ftFloat/0/NO/\r\n"
    "LINEAPRB/C/6/HoraInicio/ftDateTime/0/NO/\r\n"
    "LINEAPRB/I/1/<Primary>/NumeroOrden;NumeroLinea\r\n"
    "LINEAPRB/I/2/Clave2/Descripcion\r\n"
    "MARCAPRB/C/1/CodigoOperario/ftInteger/0/*/|01/01/2026\r\n"
    "MARCAPRB/C/2/Fecha/ftDateTime/0/*/\r\n"
    "MARCAPRB/C/3/Nombre/ftString/40/NO/\r\n"
    "MARCAPRB/I/1/<Primary>/CodigoOperario;Fecha\r\n"
    "BONOPRB/C/1/NumeroBono/ftInteger/0/*/|01/01/2026\r\n"
    "BONOPRB/C/2/CodigoOperario/ftInteger/0/NO/\r\n"
    "BONOPRB/C/3/Observaciones/ftString/60/NO/\r\n"
    "BONOPRB/I/1/<Primary>/NumeroBono\r\n"
    "LINEATXT/C/1/Grupo/ftInteger/0/*/|01/01/2026\r\n"
    "LINEATXT/C/2/Linea/ftString/10/*/\r\n"
    "LINEATXT/I/1/<Primary>/Grupo;Linea\r\n"
    "TURNOPRB/C/1/CodigoOperario/ftInteger/0/*/|01/01/2026\r\n"
    "TURNOPRB/C/2/HoraInicio/ftDateTime/0/*/\r\n"
    "TURNOPRB/C/3/Tarea/ftString/20/NO/\r\n"
    "TURNOPRB/I/1/<Primary>/CodigoOperario;HoraInicio\r\n";

class DataModuleTest : public StartupTest {
protected:
    void SetUp() override
    {
        StartupTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        structures = dir.filePath("estructuras");
        QDir().mkpath(structures);
        QFile shipped(testsupport::sourceDir() + "/data/DATABASE.TXT");
        ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
        QFile txt(structures + "/DATABASE.TXT");
        ASSERT_TRUE(txt.open(QIODevice::WriteOnly));
        txt.write(shipped.readAll() + kTablasPrueba);
        txt.close();
        if (qEnvironmentVariableIsSet("VOSKELT_TRACE"))
            db::AddStatementListener([](const db::StatementLogEntry& e) {
                fprintf(stderr, "SQL[%s] %s %s\n", qPrintable(e.database), qPrintable(e.statement),
                        qPrintable(e.error));
            });
        // Every test starts on an installation made once: company 1 with its
        // database, and the module's tables when the module is created.
        const bool copia = fromInstallation((conModulo ? "modulo|" : "empresa|") + structuresFingerprint(structures));
        if (HasFailure())
            return;
        if (!copia) {
            arrancarEmpresa();
            if (HasFatalFailure())
                return;
            if (conModulo)
                crear();
            modulo.reset();
            keepInstallation();
            if (HasFailure())
                return;
        }
        arrancarEmpresa();
    }

    // The program started with company 1 active.
    void arrancarEmpresa()
    {
        start({"U=ana"});
        ASSERT_TRUE(form().InicioCorrecto) << s(warnings().join("\n"));
        // The company table of a new installation gets company 1 and its database.
        ASSERT_FALSE(sql("SELECT Codigo FROM EMPRESA", "DatabaseGeneral").startsWith("Error."));
        form().ActivarBaseDatosEmpresa(1);
        form().CodigoEmpresaActual = 1;
    }

    void TearDown() override
    {
        modulo.reset();
        StartupTest::TearDown();
    }

    // The module, created (again) on the current state of the databases.
    TModuloDatos& crear()
    {
        modulo.reset();
        modulo = std::make_unique<TModuloDatos>();
        return *modulo;
    }
    TModuloDatos& m() { return *modulo; }

    QString sql(const QString& statement, const QString& db = "Database")
    {
        return TModuloDatos::EjecutarSentenciaSQL(statement, db, QString());
    }
    // A statement that must succeed.
    void run(const QString& statement, const QString& db = "Database")
    {
        const QString r = sql(statement, db);
        ASSERT_FALSE(r.startsWith("Error.")) << s(statement) << "\n" << s(r);
    }

    // A keyed table of the test on the company database, opened.
    // A table of the data module, or of the owner given (a window's table).
    TQZLTable* tabla(const QString& nombre, QObject* propietario = nullptr)
    {
        auto* t = new TQZLTable(propietario ? propietario : modulo.get());
        t->SetDatabaseName(form().Database->DatabaseName());
        t->SetTableName(nombre);
        t->Loaded();
        EXPECT_TRUE(m().AbrirEIniciarTablaOK(t));
        return t;
    }

    // Runs one of the DISABLED_ child tests of this program in another
    // process, on this installation, and returns its standard output.
    QString otroProceso(const QString& test, const QStringList& env = {}, QProcess* fondo = nullptr)
    {
        QProcess local;
        QProcess& p = fondo ? *fondo : local;
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert("VOSKELT_DM_DIR", dir.path());
        e.insert("VOSKELT_DM_BACKEND", GetParam().backend == Backend::SQLite ? "SQLite" : "PostgreSQL");
        e.insert("VOSKELT_DM_GENERAL", general);
        e.insert("VOSKELT_DM_MODELO", modelo);
        for (const QString& kv : env)
            e.insert(kv.section('=', 0, 0), kv.section('=', 1));
        p.setProcessEnvironment(e);
        p.start(QCoreApplication::applicationFilePath(),
                {"--gtest_also_run_disabled_tests", "--gtest_filter=" + test});
        if (fondo)
            return QString();
        if (!p.waitForFinished(120000))
            return "no answer";
        return QString::fromUtf8(p.readAllStandardOutput()) + QString::fromUtf8(p.readAllStandardError());
    }

    std::unique_ptr<TModuloDatos> modulo;
    bool conModulo = false;  // the installation holds the module's tables
};

// The same with the module created at the start of each test.
class CreatedModuleTest : public DataModuleTest {
protected:
    CreatedModuleTest() { conModulo = true; }
    void SetUp() override
    {
        DataModuleTest::SetUp();
        if (!IsSkipped() && !HasFatalFailure())
            crear();
    }
};

// The installation of the parent process, for a child process: the same
// working folder, INI file and databases, company 1 active, the module created.
class ChildProcess : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString folder = qEnvironmentVariable("VOSKELT_DM_DIR");
        if (folder.isEmpty())
            GTEST_SKIP() << "run by the tests of the data module only";
        InicializarAplicacion("AnularModalidadCoat=NO", {"U=ana"}, folder);
        RutasInstalacion().PathBaseDatosGeneral = folder + "/estructuras";
        fx = std::make_unique<FrameworkFixture>();
        fx->form->FormCreate();
        ASSERT_TRUE(fx->form->InicioCorrecto);
        fx->form->ActivarBaseDatosEmpresa(1);
        fx->form->CodigoEmpresaActual = 1;
        modulo = std::make_unique<TModuloDatos>();
    }
    void TearDown() override
    {
        modulo.reset();
        fx.reset();
    }
    std::unique_ptr<FrameworkFixture> fx;
    std::unique_ptr<TModuloDatos> modulo;
};

#define VOSKELT_DATAMODULE_BACKENDS(Suite) VOSKELT_STARTUP_BACKENDS(Suite)

}  // namespace datamoduletest
