/*
 * Drives TIniFile from text and from files on disk, then TRegistry, which keeps its keys in a file
 * of the same kind. A file is parsed once, changed in memory through the Write and Delete calls
 * and put on disk by UpdateFile, so the tests compare the bytes before and after that call. What
 * they guard above all is that lines nobody changed keep their layout, line ends and encoding.
 */
#include "platform/core/Exceptions.h"
#include "platform/core/IniFile.h"
#include "platform/core/StringList.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Holds what a rewrite could easily spoil: comments outside and inside a section, blank lines,
// spaces around an equals sign, accents, and a section name that is the beginning of another one.
const char* kSuite =
    "; Fichero de configuración\n"
    "[Microsoft SQL Server]\n"
    "NombreServidorSQL = SERVIDOR\n"
    "AliasBaseDatosGeneral=KGEN\n"
    "\n"
    "[Configuración]\n"
    "FormatoFechaSQL=dd/mm/yyyy\n"
    "; comentario dentro\n"
    "AspectoAplicacion=Vevovudu\n"
    "\n"
    "[Configuración ana]\n"
    "MagnificacionAplicacion=125% (120dpi)\n";

QByteArray readAll(const QString& path)
{
    // Opened without text mode, so CR LF and code page bytes reach the comparison as they are on
    // disk.
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

TEST(IniFile, ReadsSectionsWithAccentsAndBlanks)
{
    TIniFile ini;
    ini.fromText(QString::fromUtf8(kSuite));
    EXPECT_EQ(ini.ReadString("Microsoft SQL Server", "NombreServidorSQL").toStdString(), "SERVIDOR");
    // Section and key are both asked for in a different letter case from the file's, and the
    // longer section name must not be mistaken for plain "Configuración".
    EXPECT_EQ(ini.ReadString("configuración ANA", "magnificacionaplicacion").toStdString(), "125% (120dpi)");
    EXPECT_EQ(ini.ReadString("Configuración", "Falta", "def").toStdString(), "def");
    EXPECT_EQ(ini.Sections(), QStringList({"Microsoft SQL Server", "Configuración", "Configuración ana"}));
    EXPECT_EQ(ini.ReadSection("Configuración"), QStringList({"FormatoFechaSQL", "AspectoAplicacion"}));
    EXPECT_TRUE(ini.problems().isEmpty());
}

TEST(IniFile, RoundTripKeepsLayoutAndWritesInPlace)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("TELQAR.INI");
    {
        // The inner block closes the file, so its bytes are written out before TIniFile reads it.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kSuite);
    }
    TIniFile ini(path);
    EXPECT_TRUE(ini.existed());
    ini.UpdateFile();
    EXPECT_EQ(readAll(path), QByteArray(kSuite));  // untouched: byte for byte

    ini.WriteString("Configuración", "AspectoAplicacion", "Windows");  // in place
    ini.WriteString("Configuración", "AnularModalidadCoat", "NO");     // after the last key
    ini.WriteString("Nueva Sección", "Clave", "valor");                // a new section at the end
    ini.UpdateFile();
    // The new key goes before the blank line that ends its section, and the new section gets a
    // blank line in front. The spaces around the first equals sign survive because that key was
    // not written.
    const char* expected =
        "; Fichero de configuración\n"
        "[Microsoft SQL Server]\n"
        "NombreServidorSQL = SERVIDOR\n"
        "AliasBaseDatosGeneral=KGEN\n"
        "\n"
        "[Configuración]\n"
        "FormatoFechaSQL=dd/mm/yyyy\n"
        "; comentario dentro\n"
        "AspectoAplicacion=Windows\n"
        "AnularModalidadCoat=NO\n"
        "\n"
        "[Configuración ana]\n"
        "MagnificacionAplicacion=125% (120dpi)\n"
        "\n"
        "[Nueva Sección]\n"
        "Clave=valor\n";
    EXPECT_EQ(QString::fromUtf8(readAll(path)).toStdString(), expected);
    TIniFile again(path);
    EXPECT_EQ(again.ReadString("Nueva Sección", "Clave").toStdString(), "valor");
}

TEST(IniFile, MissingFileIsEmptyAndCreatedOnWrite)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("nuevo.ini");
    TIniFile ini(path);
    EXPECT_FALSE(ini.existed());
    EXPECT_EQ(ini.ReadInteger("S", "K", 5), 5);
    ini.WriteInteger("S", "K", 7);
    ini.WriteBool("S", "B", true);
    ini.UpdateFile();
    TIniFile back(path);
    EXPECT_EQ(back.ReadInteger("S", "K", 0), 7);
    EXPECT_TRUE(back.ReadBool("S", "B", false));
    // A boolean is stored as 1 or 0, and the first section of a new file has no blank line before
    // it.
    EXPECT_EQ(QString::fromUtf8(readAll(path)).toStdString(), "[S]\nK=7\nB=1\n");
}

TEST(IniFile, MalformedLinesAreReportedAndKept)
{
    TIniFile ini;
    // Three lines are wrong: a key before any section, a line without an equals sign, and a header
    // without its closing bracket. That header opens no section, so K still belongs to S.
    const QString text = QString::fromUtf8("huerfana=1\r\n[S]\r\nlinea rota\r\n[sin cierre\r\nK=v\r\n");
    ini.fromText(text);
    ASSERT_EQ(ini.problems().size(), 3);
    EXPECT_EQ(ini.problems()[0].toStdString(), "line 1: huerfana=1");
    EXPECT_EQ(ini.problems()[1].toStdString(), "line 3: linea rota");
    EXPECT_EQ(ini.ReadString("S", "K").toStdString(), "v");
    EXPECT_EQ(ini.toText(), text);  // CR LF kept, nothing lost
}

TEST(IniFile, OldCodePageFilesStayInTheirCodePage)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("viejo.ini");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // F3 and F1 are ó and ñ in the old Western code page; followed by plain letters they are
        // not valid UTF-8, which is how the two encodings can be told apart.
        f.write("[Configuraci\xF3n]\r\nTema=Espa\xF1ol\r\n");
    }
    TIniFile ini(path);
    EXPECT_FALSE(ini.wasUtf8());
    EXPECT_EQ(ini.ReadString("Configuración", "Tema").toStdString(), "Español");
    ini.WriteString("Configuración", "Otro", "año");
    ini.UpdateFile();
    // The added line takes on the file's own habits: CR LF at the end and ñ as the single byte F1.
    EXPECT_EQ(readAll(path), QByteArray("[Configuraci\xF3n]\r\nTema=Espa\xF1ol\r\nOtro=a\xF1o\r\n"));
}

TEST(IniFile, EraseAndDelete)
{
    TIniFile ini;
    ini.fromText(QString::fromUtf8(kSuite));
    ini.DeleteKey("Configuración", "FormatoFechaSQL");
    ini.EraseSection("Microsoft SQL Server");
    EXPECT_FALSE(ini.ValueExists("Configuración", "FormatoFechaSQL"));
    EXPECT_FALSE(ini.SectionExists("Microsoft SQL Server"));
    TStringList values;
    ini.ReadSectionValues("Configuración", values);
    // The comment inside the section is not among the values, and the deleted key is gone.
    EXPECT_EQ(values.lines(), QStringList({"AspectoAplicacion=Vevovudu"}));
}

TEST(Registry, KeysAreSectionsOfTheUserFile)
{
    QTemporaryDir dir;
    qputenv("VOSKELT_REGISTRY", dir.filePath("reg/registry.ini").toUtf8());
    TRegistry reg;
    // With false a missing key is not created and the call fails; with true it is created and
    // opened.
    EXPECT_FALSE(reg.OpenKey("\\Control Panel\\Desktop\\WindowMetrics\\", false));
    ASSERT_TRUE(reg.OpenKey("\\Control Panel\\Desktop\\WindowMetrics\\", true));
    reg.WriteInteger("AppliedDPI", 120);
    EXPECT_EQ(reg.ReadInteger("AppliedDPI"), 120);
    // There is no default to fall back on here, unlike TIniFile::ReadInteger, so a missing value
    // throws.
    EXPECT_THROW(reg.ReadInteger("Falta"), EConvertError);
    TRegistry other;
    other.RootKey = "HKEY_LOCAL_MACHINE";
    // The same path under another root is a different key.
    EXPECT_FALSE(other.KeyExists("Control Panel\\Desktop\\WindowMetrics"));
    EXPECT_TRUE(reg.KeyExists("Control Panel\\Desktop\\WindowMetrics"));
    EXPECT_TRUE(reg.DeleteValue("AppliedDPI"));
    EXPECT_FALSE(reg.ValueExists("AppliedDPI"));
    qunsetenv("VOSKELT_REGISTRY");
}

}  // namespace
