// The start-up settings: command line, the suite INI file with its defaults
// and first-run writes, and the magnification.
#include "genew/helpers/Ficheros.h"
#include "genew/framework/AjustesArranque.h"
#include "platform/core/Cp1252.h"
#include "platform/core/IniFile.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {


// Start-up fills one process-wide object, read back through StartupSettings(), so a test can call
// start() several times and look at what the last call left. The temporary folder stands in for
// the installation folder, and messages to the user go to a scripted user instead of the screen.
class StartupSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes googletest skip the test body, so no start-up runs
        // against an invalid folder.
        ASSERT_TRUE(dir.isValid());
        user.log.clear();
    }

    // Runs the start-up with the temporary folder as its base. The default opciones matters on an
    // empty folder: its AnularModalidadCoat=NO is what the first test later finds written in the
    // INI.
    void start(const QStringList& params, const QString& opciones = QStringLiteral("AnularModalidadCoat=NO"))
    {
        InicializarAplicacion(opciones, params, dir.path());
    }
    // Writes the bytes untouched, so a test decides both line ends and encoding. The QFile closes
    // when the helper returns, which puts the content on disk before start() reads it. A failed
    // ASSERT leaves only this helper, not the calling test.
    void writeIni(const QByteArray& bytes, const QString& name = QStringLiteral("TELQAR.INI"))
    {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // The INI section of the current user, as the settings name it. Tests ask for it before
    // start(), because the name has to be in the file that start() will read.
    QString userSection() const { return StartupSettings().SeccionUsuario(); }
    // Picks the messages of kind "A", in the order shown. Messages pile up over successive start()
    // calls, so a test that counts them after a later start clears user.messages first.
    QStringList warnings() const
    {
        QStringList out;
        for (const MessageRequest& m : user.messages)
            if (m.kind == QLatin1String("A"))
                out << m.text;
        return out;
    }

    // The order of these members matters: use is built on user, so user must be declared before it
    // and is destroyed after it.
    QTemporaryDir dir;
    ScriptedInteraction user;
    ScopedInteraction use{user};
};

// Two starts on the same folder. The first finds it empty and writes the INI; the second reads
// that INI, which is why PrimeraEjecucion and NuevaInstalacion turn from true to false. Swapping
// the halves would break both.
TEST_F(StartupSettingsTest, NamedAndPositionalCommandLinesOnANewInstallation)
{
    start({"U=ana", "P=013013014", "T=EN"});
    const TStartupSettings& st = StartupSettings();
    EXPECT_EQ(s(st.CodigoUsuario), "ana");
    EXPECT_EQ(s(st.PasswordUsuario), "abc");
    EXPECT_EQ(s(st.CodigoIdioma), "EN");
    EXPECT_EQ(s(st.PathArchivoINI), s(dir.filePath("TELQAR.INI")));
    ASSERT_TRUE(QFile::exists(dir.filePath("TELQAR.INI")));
    EXPECT_TRUE(st.NuevaInstalacion);
    EXPECT_TRUE(st.PrimeraEjecucion);

    // Reads the file again from disk, so these checks cover what was stored for later runs and not
    // just what the settings hold in memory.
    TIniFile ini(dir.filePath("TELQAR.INI"));
    const QString conf = QStringLiteral("Configuración");
    EXPECT_EQ(s(ini.ReadString(conf, "AnularModalidadCoat")), "NO");
    EXPECT_EQ(s(ini.ReadString(conf, "AspectoAplicacion")), "Vevovudu");
    EXPECT_EQ(s(ini.ReadString(conf, "MagnificacionAplicacion")), "Auto");
    EXPECT_EQ(s(ini.ReadString(conf, "DimensionesVentanaPrincipal")), "FullScreen");
    EXPECT_EQ(s(ini.ReadString(conf, "ModalidadInterfazOperativa")), "Lateral");
    // The embedded database of a new installation.
    EXPECT_EQ(s(ini.ReadString(conf, "FormatoFechaSQL")), "yyyy-mm-dd");
    EXPECT_EQ(s(ini.ReadString("Microsoft SQL Server", "ProviderMSSQL")), "SQLite");
    EXPECT_EQ(s(ini.ReadString("Microsoft SQL Server", "NombreServidorSQL")), "data");
    EXPECT_EQ(s(ini.ReadString("Microsoft SQL Server", "AliasBaseDatosGeneral")), "KGENERAL");
    EXPECT_EQ(s(ini.ReadString("Microsoft SQL Server", "AliasBaseDatosModelo")), "KDAT");
    // The INI keeps the server as the relative "data", while the setting holds the absolute path
    // under the start folder.
    EXPECT_EQ(s(st.NombreServidorSQL), s(QDir(dir.path()).absoluteFilePath("data")));
    EXPECT_EQ(s(st.FormatoFechaSQL), "yyyy-mm-dd");
    // The zero date stays month first with yyyy-mm-dd. With dd/mm/yyyy, as in the keys test below,
    // it becomes 30/12/1899.
    EXPECT_EQ(s(st.FechaCeroSQL), "12/30/1899 00:00:00");
    // This run shows the tabbed mode; the next ones read the side menu.
    EXPECT_EQ(s(st.ModalidadInterfazOperativa), "Tabulada");
    EXPECT_EQ(s(st.AspectoAplicacion), "Vevovudu");

    // Without any pair the words count by position: the first is not taken as the user, the second
    // is the user and the third the password. There is no fourth, so the language must be empty
    // and the EN of the first start must not linger.
    start({"x", "ana", "013013014"});
    EXPECT_EQ(s(StartupSettings().CodigoUsuario), "ana");
    EXPECT_EQ(s(StartupSettings().PasswordUsuario), "abc");
    EXPECT_TRUE(StartupSettings().CodigoIdioma.isEmpty());
    EXPECT_FALSE(StartupSettings().PrimeraEjecucion);
    EXPECT_FALSE(StartupSettings().NuevaInstalacion);
    EXPECT_EQ(s(StartupSettings().ModalidadInterfazOperativa), "Lateral");
    EXPECT_TRUE(warnings().isEmpty()) << s(warnings().join("|"));
}

TEST_F(StartupSettingsTest, CommandLineForms)
{
    // One pair anywhere switches to the named form; plain words are ignored,
    // prefixes are compared in upper case and a later pair wins.
    start({"ana", "u=luis", "t=FR", "T=DE"});
    // Traced: "ana" has no "=" and is dropped, "u=luis" matches U, and "t=FR" is overwritten by
    // "T=DE".
    EXPECT_EQ(s(StartupSettings().CodigoUsuario), "luis");
    EXPECT_EQ(s(StartupSettings().CodigoIdioma), "DE");
    EXPECT_TRUE(StartupSettings().PasswordUsuario.isEmpty());

    // An empty command line also has to clear the user of the previous start, and the INI name
    // falls back to TELQAR.INI.
    start({});
    EXPECT_TRUE(StartupSettings().CodigoUsuario.isEmpty());
    EXPECT_EQ(s(StartupSettings().PathArchivoINI), s(dir.filePath("TELQAR.INI")));

    // A bare file name is resolved in the start folder, and the file is created there when
    // missing.
    start({"I=OTRO.INI"});
    EXPECT_EQ(s(StartupSettings().PathArchivoINI), s(dir.filePath("OTRO.INI")));
    EXPECT_TRUE(QFile::exists(dir.filePath("OTRO.INI")));

    // A second temporary folder shows that an absolute path is taken as it is and not joined to
    // the start folder.
    QTemporaryDir other;
    const QString elsewhere = other.filePath("SUITE.INI");
    start({"I=" + elsewhere});
    EXPECT_EQ(s(StartupSettings().PathArchivoINI), s(elsewhere));
    EXPECT_TRUE(QFile::exists(elsewhere));
}

TEST_F(StartupSettingsTest, PasswordNotInTheScrambledFormIsRefusedWithAReason)
{
    // Three refused passwords: a plain word, eight digits where the accepted example has nine, and
    // a plain word in the positional form. In each case the user code is still accepted.
    for (const QStringList& params : {QStringList{"U=ana", "P=abc"}, QStringList{"U=ana", "P=01301301"},
                                      QStringList{"x", "ana", "secreto"}}) {
        // Without this the warning of the previous round would still be there and the count of one
        // would fail from the second round on.
        user.messages.clear();
        start(params);
        EXPECT_EQ(s(StartupSettings().CodigoUsuario), "ana");
        EXPECT_TRUE(StartupSettings().PasswordUsuario.isEmpty()) << s(params.join(' '));
        // Fatal on purpose: the next lines index warnings()[0].
        ASSERT_EQ(warnings().size(), 1);
        EXPECT_TRUE(warnings()[0].contains("forma codificada"));
        // The message must not repeat what was typed as a password. The third round is the one
        // that really passes "secreto".
        EXPECT_FALSE(warnings()[0].contains("secreto"));
    }
}

TEST_F(StartupSettingsTest, KeysTheirDefaultsAndTheirForms)
{
    const QString us = userSection();
    // The file mixes given, empty and missing keys, and is written in UTF-8, so Configuración must
    // also be found in that encoding; the bad input test covers Windows-1252.
    writeIni(QStringLiteral("[Microsoft SQL Server]\r\n"
                            "NombreServidorSQL=srv01\r\n"
                            "CodigoUsuarioSQL=\r\n"
                            "ClaveUsuarioSQL=013013014\r\n"
                            "ProviderMSSQL=PostgreSQL\r\n"
                            "NombreIntercalacionMSSQL=\r\n"
                            "[Configuración]\r\n"
                            "FormatoFechaSQL=dd/mm/yyyy\r\n"
                            "NivelCapturaIncidencias=\r\n"
                            "RegistroAccesoHorizonte=x\r\n"
                            "RegistrarAccesoATablas=BONO,PARTE\r\n"
                            "RetardoGrabacionPDF=7\r\n"
                            "BusquedaClasicaActivada=si\r\n"
                            "AnularModalidadCoat=NO\r\n"
                            "AspectoAplicacion=Lateral Azul\r\n"
                            "[%1]\r\n"
                            "Notificaciones_v1_0=Otra,Tema\r\n"
                            "DiagnosticoAgenteMSSQL=NO\r\n"
                            "ModalidadInterfazOperativa=Clasica\r\n")
                 .arg(us)
                 .toUtf8());
    start({});
    const TStartupSettings& st = StartupSettings();
    EXPECT_EQ(s(st.NombreServidorSQL), "srv01");
    // An empty value does not mean the same for each key: here and for the collation it brings the
    // default, while NivelCapturaIncidencias stays empty.
    EXPECT_EQ(s(st.CodigoUsuarioSQL), "sa");
    EXPECT_EQ(s(st.ClaveUsuarioSQL), "abc");
    EXPECT_EQ(s(st.NombreIntercalacionMSSQL), "SQL_Latin1_General_Cp1_CI_AI");
    EXPECT_EQ(s(st.NivelAislamientoTransaccionesMSSQL), "READ UNCOMMITTED");
    // Derived from FormatoFechaSQL=dd/mm/yyyy, not from a key of its own in this file.
    EXPECT_EQ(s(st.FechaCeroSQL), "30/12/1899 00:00:00");
    EXPECT_TRUE(st.NivelCapturaIncidencias.isEmpty());
    // The text "x" is not a number and counts as 0.
    EXPECT_EQ(st.RegistroAccesoHorizonte, 0);
    // The comma list becomes lines, each ended by CR LF, the last one included.
    EXPECT_EQ(s(st.TablasRegistradas), "BONO\r\nPARTE\r\n");
    // The INI value is multiplied by 1000, so 7 gives 7000.
    EXPECT_EQ(st.RetardoGrabacionPDF, 7000);
    EXPECT_FALSE(st.BusquedaClasicaActivada);  // only exactly "SI"
    // This key is missing from the file, so its default is true.
    EXPECT_TRUE(st.VisualizacionPreviaActivada);
    // The stored theme survives because the user's Notificaciones_v1_0 list contains Tema.
    // ThemeRules shows the other outcome: Oceano without that mark turns into Vevovudu.
    EXPECT_EQ(s(st.AspectoAplicacion), "Lateral Azul");
    // Taken from the user section this time; the first test reads the same key from Configuración.
    EXPECT_EQ(s(st.ModalidadInterfazOperativa), "Clasica");
    // The options come in a fixed order, SI unless the user section says otherwise. Only
    // DiagnosticoAgenteMSSQL was set to NO. No line end follows the last one.
    EXPECT_EQ(s(st.OpcionesDiagnostico),
              "DiagnosticoConfiguracionRegistro=SI\r\nDiagnosticoComprobacionDLLs=SI\r\n"
              "DiagnosticoRealizacionBackupBD=SI\r\nDiagnosticoAgenteMSSQL=NO\r\nDiagnosticoPswMSSQL=SI");
    EXPECT_EQ(s(st.NivelAccesoIA), "Ninguno");
    EXPECT_FALSE(st.PrimeraEjecucion);
    EXPECT_EQ(s(RutasInstalacion().PathBaseDatosGeneral), s(st.DirectorioDatosPrograma));
}

TEST_F(StartupSettingsTest, ThemeRules)
{
    struct Case {
        QString general;  // Configuración lines
        QString usuario;  // user section lines
        QString opciones;
        QString tema;
        bool estilo;
    };
    // This mark in the user section is what keeps a stored theme from being replaced by Vevovudu.
    const QString tema = QStringLiteral("Notificaciones_v1_0=Tema\r\n");
    // In order: evo+ is shown as Windows with the style on; Oceano without the mark gives way to
    // Vevovudu; with SI and no theme the result is Windows; with SI a stored Basic is kept; and a
    // SI in opciones beats the NO of the INI, which turns the style off and drops the user's
    // Oceano.
    const Case cases[] = {
        {"AnularModalidadCoat=NO\r\nAspectoAplicacion=evo+\r\n", tema, "", "Windows", true},
        {"AnularModalidadCoat=NO\r\nAspectoAplicacion=Oceano\r\n", "", "", "Vevovudu", true},
        {"AnularModalidadCoat=SI\r\n", "", "", "Windows", false},
        {"AnularModalidadCoat=SI\r\nAspectoAplicacion=Basic\r\n", tema, "", "Basic", false},
        {"AnularModalidadCoat=NO\r\n", tema + "AspectoAplicacion=Oceano\r\n", "AnularModalidadCoat=SI", "Windows",
         false},
    };
    for (const Case& c : cases) {
        // The whole file is rewritten in each round, so no line of the previous case can affect
        // the next.
        writeIni(("[Configuración]\r\n" + c.general + "[" + userSection() + "]\r\n" + c.usuario).toUtf8());
        start({}, c.opciones);
        EXPECT_EQ(s(StartupSettings().AspectoAplicacion), s(c.tema)) << s(c.general);
        EXPECT_EQ(StartupSettings().EstiloActivado(), c.estilo) << s(c.general);
        if (!c.estilo) {
            // With the style off, the option list has nothing after its second comma.
            EXPECT_EQ(s(StartupSettings().OpcionesAspecto), "ADO,evo,");
        }
    }
}

TEST_F(StartupSettingsTest, BadInputIsReportedAndNothingIsLost)
{
    // Windows-1252 bytes, a line that is no key, unknown keys and no user section.
    QByteArray bytes = "[Configuraci\xf3n]\r\nAnularModalidadCoat=NO\r\nesto no es una clave\r\nClaveDesconocida=1\r\n"
                       "[Microsoft SQL Server]\r\nAliasBaseDatosModelo=EMPRESA\xd1\r\n";
    // The byte f3 is ó and d1 is Ñ in Windows-1252. Neither is valid UTF-8 in its place, so the
    // reader has to recognise the older encoding, or the section and the alias would not be found
    // as written. The escape \xf3 ends at the n because n is not a hexadecimal digit.
    writeIni(bytes);
    start({});
    EXPECT_EQ(s(StartupSettings().AliasBaseDatosModelo), "EMPRESAÑ");
    EXPECT_EQ(s(StartupSettings().AnularModalidadCoat), "NO");
    // The line without "=" is reported; ClaveDesconocida=1 is well formed and passes without a
    // message.
    ASSERT_EQ(warnings().size(), 1);
    EXPECT_TRUE(warnings()[0].contains("esto no es una clave"));
    QFile f(dir.filePath("TELQAR.INI"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), bytes);  // not rewritten: nothing to write

    // An INI that cannot be read: the warning of the settings, defaults for the rest.
    QFile::remove(dir.filePath("TELQAR.INI"));
    // A folder with the INI's name exists but cannot be opened as a file, which makes reading fail
    // whatever permissions the tests run with. The real file has to be removed first, or mkdir
    // would fail.
    QDir(dir.path()).mkdir("TELQAR.INI");
    user.messages.clear();
    start({"U=ana"});
    ASSERT_EQ(warnings().size(), 1);
    EXPECT_EQ(s(warnings()[0]), s("No ha sido posible leer los parámetros del archivo " + dir.filePath("TELQAR.INI")
                                  + ". Se utilizarán los parámetros por defecto."));
    // The command line does not depend on the INI, so the user code still arrives.
    EXPECT_EQ(s(StartupSettings().CodigoUsuario), "ana");
    // The general default, which differs from the yyyy-mm-dd written for a new installation.
    EXPECT_EQ(s(StartupSettings().FormatoFechaSQL), "mm/dd/yyyy");
}

TEST_F(StartupSettingsTest, Magnification)
{
    // With an INI in place the start does not take the path of a new installation.
    writeIni("[Configuración]\r\nAnularModalidadCoat=NO\r\n");
    start({});
    // A reference to the live settings, so the values assigned in the loop are the ones
    // CalcularMagnificacion sees.
    TStartupSettings& st = StartupSettings();
    // Auto, then steps of 12 dpi from 96 to 192. The percentage is cut, not rounded: 108/96 is
    // 112.5% and shows as 112%.
    EXPECT_EQ(s(st.ListaMagnificaciones),
              "Auto,100% (96dpi),112% (108dpi),125% (120dpi),137% (132dpi),150% (144dpi),162% (156dpi),"
              "175% (168dpi),187% (180dpi),200% (192dpi)");
    struct Case {
        int applied;
        QString mag;
        QString dim;
        int width;
        int expected;
    };
    // An explicit entry gives its own dpi whatever the width. Auto goes by the width for
    // FullScreen (1000 gives 96, 1300 gives 108, 1920 gives 120) and otherwise by the size named
    // in the text, so QHD 2560x1440 gives 216 although the width is 800. Auto may exceed the list,
    // as 264 does. An unreadable size gives 96 in this case, and the unknown entry "Mal" gives the
    // applied 120.
    const Case cases[] = {
        {96, "150% (144dpi)", "FullScreen", 800, 144}, {96, "Auto", "FullScreen", 1920, 120},
        {96, "Auto", "FullScreen", 1000, 96},          {96, "Auto", "FullScreen", 1300, 108},
        {192, "Auto", "FullScreen", 3840, 264},        {96, "Auto", "XGA 1024x768", 800, 96},
        {96, "Auto", "QHD 2560x1440", 800, 216},       {96, "Auto", "4KUHD 2560x1440", 800, 216},
        {96, "Auto", "Raro axb", 800, 96},             {120, "Mal", "FullScreen", 800, 120},
    };
    for (const Case& c : cases) {
        // Both values are set again in each round because the call itself moves ReferenceDPI to
        // the applied dpi, as the last check confirms.
        st.AppliedDPI = c.applied;
        st.ReferenceDPI = 96;
        CalcularMagnificacion(c.mag, c.dim, c.width);
        EXPECT_EQ(st.MagnificacionDPI, c.expected) << s(c.mag) << " " << s(c.dim) << " " << c.width;
        EXPECT_EQ(st.ReferenceDPI, c.applied);
    }
}

}  // namespace
