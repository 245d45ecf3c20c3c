#pragma once
// The program itself started for a benchmark: its own working folder and
// INI file, the general and model databases on SQLite or on the test's
// PostgreSQL server (VOSKELT_PG_*), the framework's start and one currency
// row the statement benchmarks read. The PostgreSQL databases are dropped at
// the end.
#include "bench/BenchSupport.h"
#include "components/QZLDatabase.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/helpers/Ficheros.h"
#include "genew/helpers/Enmascarado.h"
#include "genew/framework/Aplicacion.h"
#include "genew/framework/AjustesArranque.h"
#include "genew/framework/TfGENEINIC.h"
#include "platform/core/Interaction.h"
#include "platform/core/Seam.h"
#include "platform/db/Connection.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace benchsupport {

struct Program {
    QTemporaryDir dir;
    QString savedCwd = QDir::currentPath();
    QString general;
    QString modelo;
    bool pg;

    explicit Program(bool postgres, const QString& prefijo = QStringLiteral("B")) : pg(postgres)
    {
        general = prefijo + QStringLiteral("GEN%1").arg(QCoreApplication::applicationPid());
        modelo = prefijo + QStringLiteral("DAT%1").arg(QCoreApplication::applicationPid());
        QString sql = "[Microsoft SQL Server]\r\nAliasBaseDatosGeneral=" + general + "\r\nAliasBaseDatosModelo=" + modelo + "\r\n";
        if (pg)
            sql += "ProviderMSSQL=PostgreSQL\r\nNombreServidorSQL=" + qEnvironmentVariable("VOSKELT_PG_HOST") + ":" +
                   qEnvironmentVariable("VOSKELT_PG_PORT") + "/" + qEnvironmentVariable("VOSKELT_PG_DATABASE") +
                   "\r\nCodigoUsuarioSQL=" + qEnvironmentVariable("VOSKELT_PG_USER") + "\r\nClaveUsuarioSQL=" +
                   EncriptarTextoQZL(qEnvironmentVariable("VOSKELT_PG_PASSWORD")) + "\r\n";
        else {
            sql += "ProviderMSSQL=SQLite\r\nNombreServidorSQL=data\r\n";
            QDir(dir.path()).mkpath("data");  // an INI's data folder must be there
        }
        QFile f(dir.filePath("TELQAR.INI"));
        f.open(QIODevice::WriteOnly);
        f.write((sql + "[Configuración]\r\nFormatoFechaSQL=yyyy-mm-dd\r\nAnularModalidadCoat=NO\r\n").toUtf8());
        f.close();
        InicializarAplicacion("AnularModalidadCoat=NO", {}, dir.path());
        RutasInstalacion().PathBaseDatosGeneral = testsupport::sourceDir() + "/data";
        fGENEINIC = new TfGENEINIC;
        fGENEINIC->FormCreate();
        TModuloDatos::EjecutarSentenciaSQL("INSERT INTO MONEDA (Codigo, Abreviatura, Descripcion, Decimales, Cambio) "
                                           "VALUES (1, 'EUR', 'Euro', 2, 1)");
    }
    ~Program()
    {
        delete fGENEINIC;
        QDir::setCurrent(savedCwd);
        if (pg) {
            try {
                auto m = db::Connection::open(connectionBase(true, QString()) + QStringLiteral("master"));
                m->exec("DROP DATABASE " + general);
                m->exec("DROP DATABASE " + modelo);
            } catch (...) {
            }
        }
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;
    db::Connection* c() { return fGENEINIC->Database->Handle(); }
};

// The main of a benchmark program that starts the program: a headless
// application whose questions are answered by a script, and no message
// that ends the measured process.
inline int RunProgramBenchmarks(int argc, char** argv)
{
    startAsTheProgram();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ScriptedInteraction user;
    SetInteraction(&user);
    struct SinFin : ServiciosAplicacion {
        void Terminar() override {}
    } sinFin;
    ScopedSeam<ServiciosAplicacion> usarSinFin(sinFin);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    SetInteraction(nullptr);
    return 0;
}

}  // namespace benchsupport
