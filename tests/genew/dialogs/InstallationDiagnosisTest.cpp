// The installation diagnosis: the backups' age by the names our backup
// writes, the password of a server login, and the window that shows a
// report only when something was found.
#include "genew/dialogs/DiagnosticoInstalacion.h"
#include "genew/dialogs/TfGENEDIAG.h"
#include "genew/framework/AjustesArranque.h"
#include "genew/framework/Proveedores.h"
#include "genew/framework/TfGENEINIC_DocumentosWeb.h"
#include "platform/core/Seam.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {


// Opens a report that has findings. A clean installation gives an empty text, without this
// heading.
const QString Cabecera = QStringLiteral("Las siguientes anomalías han sido detectadas en Microsoft SQL Server y deben "
                                        "ser reconfiguradas manualmente: \r\n\r\n");
const QString LineaClave = QStringLiteral("- No hay definida una contraseña para MS SQL Server. Una contraseña evitará "
                                          "accesos no deseados a los datos del sistema desde una aplicación externa.\r\n");

// The age is taken from the file's modification time, so the helper sets that explicitly. A failed
// assertion here ends the helper alone; the failure is recorded and the calling test goes on.
void crearCopia(const QString& carpeta, const QString& nombre, const QDateTime& modificado)
{
    QFile f(carpeta + QLatin1Char('/') + nombre);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
    f.flush();  // a write left for the close would stamp the file again
    ASSERT_TRUE(f.setFileTime(modificado, QFileDevice::FileModificationTime));
}

TEST(InstallationDiagnosis, BackupsAreCountedFromTheNewestCopyOfEachDatabase)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A fixed moment makes the ages exact. They are counted up to the midnight that starts this
    // day, not up to ten o'clock.
    const QDateTime ahora(QDate(2026, 12, 15), QTime(10, 0));
    // GEN: an old copy and one of yesterday afternoon, the newest counts.
    crearCopia(dir.path(), "dbb_GEN_20261201120000.bak", QDateTime(QDate(2026, 12, 1), QTime(12, 0)));
    // The time in the name differs from the file's own, 15:30 against 16:00. Up to midnight the
    // copy is eight hours old, which raises no warning.
    crearCopia(dir.path(), "dbb_GEN_20261214153000.bak", QDateTime(QDate(2026, 12, 14), QTime(16, 0)));
    // EMP1: two days ago at noon, and fresh files under other names.
    crearCopia(dir.path(), "dbb_EMP1_20261213120000.bak", QDateTime(QDate(2026, 12, 13), QTime(12, 0)));
    // These three are stamped with the present moment, so matching any of them would make EMP1
    // look up to date. They differ from a valid name by a missing prefix, another extension and a
    // longer database name.
    crearCopia(dir.path(), "EMP1_20261215090000.bak", ahora);
    crearCopia(dir.path(), "dbb_EMP1_20261215090000.txt", ahora);
    crearCopia(dir.path(), "dbb_EMP10_20261215090000.bak", ahora);
    // From noon on the 13th to midnight at the start of the 15th is 1.5 days, written with a
    // decimal comma.
    const QString antigua = "- La base de datos EMP1 no tiene copia de seguridad desde hace 1,5 días.\r\n";

    // Several databases go in one text separated by "·". A database without copies is dated from
    // day zero, 30 December 1899, and 15 December 2026 is day 46371 from there.
    struct Caso {
        const char* nombre;
        QString carpeta;
        QString bases;
        const char* claves;
        QString informe;
    } casos[] = {
        {"yesterday afternoon passes", dir.path(), "GEN", "DiagnosticoRealizacionBackupBD=SI", ""},
        {"two days ago, fractional days", dir.path(), "GEN·EMP1", "DiagnosticoRealizacionBackupBD=SI",
         Cabecera + antigua},
        {"no copy at all counts from the zero date", dir.path(), "NUEVA", "DiagnosticoRealizacionBackupBD=SI",
         Cabecera + "- La base de datos NUEVA no tiene copia de seguridad desde hace 46371 días.\r\n"},
        {"no databases", dir.path(), "", "DiagnosticoRealizacionBackupBD=SI", ""},
        {"no folder", "", "EMP1", "DiagnosticoRealizacionBackupBD=SI", ""},
        {"switched off", dir.path(), "EMP1", "DiagnosticoRealizacionBackupBD=NO", ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // A new object per case carries nothing over. The login field keeps its initial value, and
        // no password line is expected in these reports.
        diagnostico::TDatosDiagnostico d;
        d.Opciones = "MotorBaseDatos";
        d.OpcionesDiagnostico = QString::fromUtf8(c.claves);
        d.UbicacionArchivosCopia = c.carpeta;
        d.BasesDatos = c.bases;
        d.Ahora = ahora;
        EXPECT_EQ(s(diagnostico::InformeDiagnostico(d)), s(c.informe));
    }
}

TEST(InstallationDiagnosis, OnlyTheKeyNoSilencesAPasswordlessLogin)
{
    // A missing key, an empty one and a lower-case "si" all still warn. Silence takes either the
    // value NO or a login that has a password.
    struct Caso {
        const char* claves;
        bool sinClave;
        bool avisa;
    } casos[] = {
        {"DiagnosticoPswMSSQL=SI", true, true},
        {"DiagnosticoPswMSSQL=", true, true},
        {"DiagnosticoPswMSSQL=si", true, true},
        {"", true, true},
        {"DiagnosticoPswMSSQL=NO", true, false},
        {"DiagnosticoPswMSSQL=SI", false, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.claves) + (c.sinClave ? " sin clave" : " con clave"));
        diagnostico::TDatosDiagnostico d;
        // No folder or databases are given, so the backup check has nothing to add and the report
        // is the password line or nothing.
        d.Opciones = "MotorBaseDatos";
        d.OpcionesDiagnostico = QString::fromUtf8(c.claves);
        d.LoginSinClave = c.sinClave;
        d.Ahora = QDateTime::currentDateTime();
        EXPECT_EQ(s(diagnostico::InformeDiagnostico(d)), c.avisa ? s(Cabecera + LineaClave) : "");
    }
}

TEST(InstallationDiagnosis, TheWorkstationAreasFindNothingHere)
{
    diagnostico::TDatosDiagnostico d;
    // All the checks are switched on and the data below would raise warnings under
    // "MotorBaseDatos". An empty report is therefore due to the area asked for and not to a
    // healthy installation.
    d.OpcionesDiagnostico = "DiagnosticoConfiguracionRegistro=SI\r\nDiagnosticoComprobacionDLLs=SI\r\n"
                            "DiagnosticoRealizacionBackupBD=SI\r\nDiagnosticoPswMSSQL=SI";
    d.UbicacionArchivosCopia = "/no/existe";
    d.BasesDatos = "GEN";
    d.LoginSinClave = true;
    d.Ahora = QDateTime::currentDateTime();
    for (const char* opciones : {"Configuracion", "RegistroDLL"}) {
        d.Opciones = opciones;
        EXPECT_EQ(s(diagnostico::InformeDiagnostico(d)), "") << opciones;
    }
}

// The window, reached through the framework's call as the start-up does:
// the INI names the folder and the databases, the settings the login.
class InstallationDiagnosisWindow : public ::testing::Test {
protected:
    // Takes the place of the window that shows the report, and counts the calls so that a report
    // shown twice is noticed.
    struct Visor : ServiciosRegistros {
        void MostrarDetalle(const QString& t, const QString& ti, const QString&) override
        {
            texto = t;
            titulo = ti;
            ++veces;
        }
        QString texto, titulo;
        int veces = 0;
    };

    QTemporaryDir dir;
    // Copied when the fixture is built, before SetUp changes the shared settings, so TearDown can
    // put them back whole.
    TStartupSettings guardados = StartupSettings();
    Visor visor;
    // Declared after visor, so it is destroyed first and the seam never points to a dead object.
    ScopedSeam<ServiciosRegistros> usarVisor{visor};

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // A copy made now keeps the backup check quiet, which leaves the password as the one thing
        // these cases can report.
        crearCopia(dir.path(), "dbb_GEN_20261215090000.bak", QDateTime::currentDateTime());
        QFile ini(dir.filePath("voskelt.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(("[Configuracion]\r\nUbicacionArchivosCopia=" + dir.path() + "\r\nBasesDatos=GEN\r\n").toUtf8());
        // Closing writes the text out to disk before the diagnosis opens the file by its path.
        ini.close();
        TStartupSettings& st = StartupSettings();
        st.PathArchivoINI = dir.filePath("voskelt.ini");
        st.OpcionesDiagnostico = "DiagnosticoRealizacionBackupBD=SI\r\nDiagnosticoPswMSSQL=SI";
        // With Windows authentication off, the SQL login is the one in use and its password
        // counts.
        st.AutenticacionWindows = false;
        InstalarDiagnosticoInstalacion();
    }
    void TearDown() override
    {
        // The installed window and the settings are shared by the whole process, so both are
        // undone for the tests that follow.
        Seam<VentanaDiagnosticoInstalacion>::install(nullptr);
        StartupSettings() = guardados;
    }
};

TEST_F(InstallationDiagnosisWindow, ShowsAReportOnlyWhenSomethingWasFound)
{
    // The first two cases differ in the password alone, and the next two repeat the missing
    // password under areas that do not look at it.
    struct Caso {
        const char* proveedor;
        const char* clave;
        const char* opciones;
        bool avisa;
    } casos[] = {
        {"PostgreSQL", "secreta", "MotorBaseDatos", false},
        {"PostgreSQL", "", "MotorBaseDatos", true},
        {"PostgreSQL", "", "Configuracion", false},
        {"PostgreSQL", "", "RegistroDLL", false},
        // An embedded database file has no login.
        {"SQLite", "", "MotorBaseDatos", false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.proveedor) + " '" + c.clave + "' " + c.opciones);
        StartupSettings().ProviderMSSQL = c.proveedor;
        StartupSettings().ClaveUsuarioSQL = c.clave;
        // Clears the record in place. The seam keeps pointing to this same object, so it must be
        // assigned to and not replaced by another.
        visor = Visor();
        // The call answers true when there was nothing to report, hence the negation.
        EXPECT_EQ(DiagnosticoInstalacionOK(QString::fromLatin1(c.opciones)), !c.avisa);
        EXPECT_EQ(visor.veces, c.avisa ? 1 : 0);
        if (c.avisa) {
            EXPECT_EQ(s(visor.titulo), "Diagnóstico de la Instalación");
            EXPECT_EQ(s(visor.texto), s(Cabecera + LineaClave));
        }
    }
}

}  // namespace
