#pragma once
// A started program for database tests: a working folder with its suite INI
// file for the embedded SQLite database or the test PostgreSQL server, the
// start-up settings read from it, and the service form created with its
// connections. Databases are named uniquely and dropped at the end; a test
// that starts from an installation built once (fromInstallation) gets a copy
// of its own, dropped at the end.
#include "components/QZLDatabase.h"
#include "genew/helpers/Ficheros.h"
#include "genew/helpers/Enmascarado.h"
#include "genew/framework/AjustesArranque.h"
#include "platform/core/IniFile.h"
#include "platform/db/Connection.h"
#include "tests/genew/framework/FrameworkFixture.h"
#include "tests/support/Installation.h"
#include "tests/support/TestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

namespace startuptest {

enum class Backend { SQLite, PostgreSQL };
inline const char* backendName(Backend b) { return b == Backend::SQLite ? "SQLite" : "PostgreSQL"; }
struct BackendParam {
    Backend backend;
};
inline std::ostream& operator<<(std::ostream& os, const BackendParam& p) { return os << backendName(p.backend); }
inline std::string paramName(const ::testing::TestParamInfo<BackendParam>& i) { return backendName(i.param.backend); }

class StartupTest : public ::testing::TestWithParam<BackendParam> {
protected:
    void SetUp() override
    {
        if (GetParam().backend == Backend::PostgreSQL)
            VOSKELT_REQUIRE_PG();
        ASSERT_TRUE(dir.isValid());
        savedCwd = QDir::currentPath();
        general = testsupport::uniqueName("gen").toUpper();
        modelo = testsupport::uniqueName("dat").toUpper();
        if (GetParam().backend == Backend::PostgreSQL)
            pgDatabase = testsupport::pgServer()->database;
        writeIni();
        structures = testsupport::sourceDir() + "/data";
    }

    void TearDown() override
    {
        stop();
        QDir::setCurrent(savedCwd);
        if (installation) {
            try {
                const QString left = installation->drop();
                EXPECT_TRUE(left.isEmpty()) << "connections that outlived the test: " << left.toStdString();
            } catch (const std::exception& e) {
                ADD_FAILURE() << e.what();
            }
            installation.reset();
            return;
        }
        if (GetParam().backend == Backend::PostgreSQL && testsupport::pgServer()) {
            try {
                auto master = db::Connection::open(masterConnectionString());
                for (const QString& d : createdNames())
                    if (master->databaseExists(d))
                        master->exec("DROP DATABASE " + d);
            } catch (const std::exception&) {
            }
        }
    }

    // The INI of the installation under test (extra lines appended to
    // "Configuración").
    void writeIni(const QString& extraConfig = QString())
    {
        QString sql = "[Microsoft SQL Server]\r\nAliasBaseDatosGeneral=" + general + "\r\nAliasBaseDatosModelo=" + modelo +
                      "\r\n";
        if (GetParam().backend == Backend::SQLite) {
            sql += "ProviderMSSQL=SQLite\r\nNombreServidorSQL=data\r\n";
            // An INI names a data folder that is there (only a new
            // installation makes its folder).
            QDir(dir.path()).mkpath("data");
        } else {
            const auto pg = testsupport::pgServer();
            sql += "ProviderMSSQL=PostgreSQL\r\nNombreServidorSQL=" + pg->host + ":" + QString::number(pg->port) + "/" +
                   pgDatabase + "\r\nCodigoUsuarioSQL=" + pg->user + "\r\nClaveUsuarioSQL=" +
                   EncriptarTextoQZL(pg->password) + "\r\n";
        }
        QFile f(dir.filePath("TELQAR.INI"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write((sql + "[Configuración]\r\nFormatoFechaSQL=yyyy-mm-dd\r\nAnularModalidadCoat=NO\r\n" + extraConfig).toUtf8());
    }

    // Reads the settings and creates the service form with its connections.
    void start(const QStringList& params = {})
    {
        InicializarAplicacion("AnularModalidadCoat=NO", params, dir.path());
        RutasInstalacion().PathBaseDatosGeneral = structures;
        fx = std::make_unique<FrameworkFixture>();
        fx->form->FormCreate();
    }
    void stop()
    {
        fx.reset();
        QDir::setCurrent(savedCwd);
    }
    TfGENEINIC& form() { return *fx->form; }

    // Starts the test from a copy of the installation of this kind (the kind
    // names whatever its making reads: structure files, stage), with the
    // installation's database names. False when the test is the first: it
    // then sets the installation up itself and calls keepInstallation().
    bool fromInstallation(const QString& kind)
    {
        general = "GENI";
        modelo = "DATI";
        try {
            installation = std::make_unique<testsupport::Installation>(
                GetParam().backend == Backend::SQLite ? testsupport::Store::SQLite : testsupport::Store::PostgreSQL, kind,
                dir.filePath("data"));
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
            return false;
        }
        if (GetParam().backend == Backend::PostgreSQL)
            pgDatabase = installation->database();
        writeIni();
        return installation->copied();
    }
    // Ends the program of the test that set the installation up and keeps it
    // for the others; the test then starts again on it, as they do.
    void keepInstallation()
    {
        stop();
        if (!installation)
            return;
        try {
            installation->keep();
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
        }
    }
    // start() on a copy of the installation the first start leaves (both
    // databases, the tables the start opens).
    void startInstalled(const QStringList& params)
    {
        const bool copia = fromInstallation("arrancada|" + structuresFingerprint(structures));
        if (HasFailure())
            return;
        if (!copia) {
            start(params);
            ASSERT_TRUE(form().InicioCorrecto) << warnings().join("\n").toStdString();
            keepInstallation();
            if (HasFailure())
                return;
        }
        start(params);
    }
    // The structure files of a folder, for the kind of an installation.
    static QString structuresFingerprint(const QString& folder)
    {
        QCryptographicHash h(QCryptographicHash::Sha1);
        for (const char* name : {"DATABASE.TXT", "DATABASE.ESP", "DATABASE.VRT"}) {
            QFile f(folder + "/" + name);
            if (f.open(QIODevice::ReadOnly))
                h.addData(QByteArray(name) + f.readAll());
        }
        return QString::fromLatin1(h.result().toHex());
    }
    ScriptedInteraction& user() { return fx->user; }

    QString masterConnectionString() const
    {
        const auto pg = testsupport::pgServer();
        return "Provider=PostgreSQL;User ID=" + pg->user + ";Password=" + pg->password +
               ";Initial Catalog=master;Data Source=" + pg->host + ":" + QString::number(pg->port) + "/" + pgDatabase;
    }
    // Databases the tests may have created.
    QStringList createdNames() const
    {
        QStringList out = {general, modelo};
        for (int i = 1; i <= 9; ++i)
            out << modelo + QString::number(i);
        return out;
    }
    bool databaseExists(const QString& name)
    {
        if (GetParam().backend == Backend::SQLite)
            return QFile::exists(dir.filePath("data/" + name + ".db"));
        return db::Connection::open(masterConnectionString())->databaseExists(name);
    }
    QStringList warnings() const
    {
        QStringList out;
        for (const MessageRequest& m : fx->user.messages)
            out << m.kind + ": " + m.text;
        return out;
    }

    QTemporaryDir dir;
    QString savedCwd;
    QString general;
    QString modelo;
    QString structures;
    QString pgDatabase;  // of the test server: the shared one, or the test's copy of an installation
    std::unique_ptr<testsupport::Installation> installation;
    std::unique_ptr<FrameworkFixture> fx;
};

// The window of that class the main window's area holds, or null.
template <class Ventana>
Ventana* VentanaAbierta(const QMdiArea* area)
{
    for (QMdiSubWindow* w : area->subWindowList())
        if (auto* v = qobject_cast<Ventana*>(w->widget()))
            return v;
    return nullptr;
}

#define VOSKELT_STARTUP_BACKENDS(Suite)                                                                              \
    INSTANTIATE_TEST_SUITE_P(Backends, Suite,                                                                        \
                             ::testing::Values(::startuptest::BackendParam{::startuptest::Backend::SQLite},          \
                                               ::startuptest::BackendParam{::startuptest::Backend::PostgreSQL}),     \
                             ::startuptest::paramName)

}  // namespace startuptest
