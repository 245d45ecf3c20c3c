// The structure files: column definitions, creation scripts, how the main,
// special and complementary files combine, the readers, the checks of bad
// definitions, the foreign-key lists, and the shipped DATABASE.TXT.
#include "genew/helpers/Ficheros.h"
#include "genew/framework/AjustesArranque.h"
#include "tests/genew/framework/FrameworkFixture.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {


// Points the structures folder and the working folder at one temporary folder, so that a test
// writes the definition files it needs and then asks the form to read them. The shipped files come
// into play only where a test redirects the path to the source tree.
class StructureFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The path is shared by the whole process, so it is kept here and put back in TearDown;
        // otherwise later tests would look into a folder that no longer exists.
        savedPath = RutasInstalacion().PathBaseDatosGeneral;
        RutasInstalacion().PathBaseDatosGeneral = dir.path();
        // The working folder carries its final slash, while the structures folder above is set
        // without one.
        StartupSettings().DirectorioTrabajo = dir.path() + "/";
        // The default of the date columns is built from this text, so the column tests depend on
        // it.
        StartupSettings().FechaCeroSQL = "12/30/1899 00:00:00";
    }
    // Runs after a failed assertion in the test body too, so the path is restored in that case as
    // well.
    void TearDown() override { RutasInstalacion().PathBaseDatosGeneral = savedPath; }
    // Stores the text as UTF-8 and keeps the CR LF given by the caller. The file is closed on
    // return, before the form reads it.
    void write(const QString& name, const QString& text)
    {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.toUtf8());
    }

    // The form belongs to fx and f is just a reference into it, so fx has to be declared first.
    FrameworkFixture fx;
    TfGENEINIC& f = *fx.form;
    QTemporaryDir dir;
    QString savedPath;
};

TEST_F(StructureFilesTest, ColumnDefinitions)
{
    // A line reads table/C/order/name/type/length/null mark. The less obvious results:
    // FactorConversion gets 12 decimals although it is ftFloat, while CambioDivisa keeps 8; a blob
    // with length 64 becomes VARBINARY(64) and one with 0 an IMAGE; Año turns into A_o and
    // Cod-Op-1 loses its hyphens. Types without a translation, index lines and lines cut short
    // give an empty text. The trailing blanks are part of the expected result.
    const std::pair<const char*, const char*> cases[] = {
        {"T/C/1/Codigo/ftString/10/*", "Codigo VARCHAR(10) DEFAULT ''"},
        {"T/C/1/Codigo/ftAnsiString/5/", "Codigo VARCHAR(5) DEFAULT ''"},
        {"T/C/1/Nombre/ftWideString/40/NO/", "Nombre NVARCHAR(40) DEFAULT ''"},
        {"T/C/1/Cat/ftSmallint/0/", "Cat SMALLINT DEFAULT 0"},
        {"T/C/1/Cat/ftSmallInt/0/", "Cat SMALLINT DEFAULT 0"},
        {"T/C/1/Horas/ftInteger/0/", "Horas INTEGER DEFAULT 0"},
        {"T/C/1/Importe/ftFloat/0/", "Importe DECIMAL(28,8) DEFAULT 0"},
        {"T/C/1/Cambio/ftBCD/0/", "Cambio DECIMAL(28,12) DEFAULT 0"},
        {"T/C/1/FactorConversion/ftFloat/0/", "FactorConversion DECIMAL(28,12) DEFAULT 0"},
        {"T/C/1/CambioDivisa/ftFloat/0/", "CambioDivisa DECIMAL(28,8) DEFAULT 0"},
        {"T/C/1/Fecha/ftDateTime/0/", "Fecha DATETIME DEFAULT '12/30/1899 00:00:00'"},
        {"T/C/1/Id/ftAutoInc/0/", "Id INTEGER IDENTITY(1,1)"},
        {"T/C/1/Foto/ftBlob/0/", "Foto IMAGE "},
        {"T/C/1/Huella/ftBlob/64/", "Huella VARBINARY(64) "},
        {"T/C/1/Notas/ftMemo/10/", "Notas TEXT DEFAULT ''"},
        {"T/C/1/Logo/ftGraphic/0/", "Logo IMAGE"},
        {"T/C/1/Año/ftInteger/0/", "A_o INTEGER DEFAULT 0"},
        {"T/C/1/Cod-Op-1/ftInteger/0/", "CodOp1 INTEGER DEFAULT 0"},
        {"T/C/1/Dia/ftDate/0/", ""},
        {"T/C/1/Activo/ftBoolean/0/", ""},
        {"T/I/1/<Primary>/Codigo", ""},
        {"T/C/1/Corto", ""},
    };
    for (const auto& [line, def] : cases)
        EXPECT_EQ(s(f.GetSQLColumnDefinition(line)), def) << line;
    // The zero date is read at each call, so a change of the setting shows in the next definition.
    StartupSettings().FechaCeroSQL = "30/12/1899 00:00:00";
    EXPECT_EQ(s(f.GetSQLColumnDefinition("T/C/1/Fecha/ftDateTime/0/")), "Fecha DATETIME DEFAULT '30/12/1899 00:00:00'");
}

TEST_F(StructureFilesTest, CreationScripts)
{
    // One line of each sort: fields with and without the "*" mark, a primary index, a second index
    // and an SQL line, which must leave no trace in the script.
    const QStringList operario = {"OPERARIO/C/1/Codigo/ftSmallint/0/*/|01/01/2020", "OPERARIO/C/2/Nombre/ftString/40/NO/",
                                  "OPERARIO/C/3/Año/ftInteger/0/*", "OPERARIO/I/1/<Primary>/Codigo;Año",
                                  "OPERARIO/I/2/Clave2/Nombre;Codigo", "OPERARIO/SQL/1/no se ejecuta"};
    // NO in the null mark adds NULL to Nombre, while "*" adds nothing. The primary index becomes a
    // constraint inside the table and the other index a statement of its own. The key uses the
    // converted name A_o, the same as its column; the two would not match otherwise.
    EXPECT_EQ(s(f.GetScriptTabla(operario)),
              "CREATE TABLE dbo.OPERARIO (Codigo SMALLINT DEFAULT 0, Nombre VARCHAR(40) DEFAULT '' NULL, "
              "A_o INTEGER DEFAULT 0, CONSTRAINT OPERARIO_Clave1 PRIMARY KEY (Codigo,A_o))"
              "CREATE INDEX OPERARIO_Clave2  ON OPERARIO (Nombre,Codigo) ");
    // The second argument selects the parts: Indices leaves the CREATE TABLE out, and the primary
    // key with it.
    EXPECT_EQ(s(f.GetScriptTabla(operario, "Indices")), "CREATE INDEX OPERARIO_Clave2  ON OPERARIO (Nombre,Codigo) ");
    // Adding Tablas to the options puts "; " between the statements, which otherwise follow each
    // other with nothing in between.
    EXPECT_TRUE(f.GetScriptTabla(operario, "Tabla,Indices,Tablas").endsWith("; CREATE INDEX OPERARIO_Clave2  ON OPERARIO (Nombre,Codigo) "));
    // No key field and no index line, so the table has no constraint.
    EXPECT_EQ(s(f.GetScriptTabla({"LOG/C/1/Texto/ftMemo/10/NO/"}, "Tabla")),
              "CREATE TABLE dbo.LOG (Texto TEXT DEFAULT '' NULL)");
    // The temporary form fills the empty table name with TEMP_, and the "*" mark alone is enough
    // to form the key. The constraint adds _Clave1 to that name, hence the double underscore.
    EXPECT_EQ(s(f.GetScriptTablaTemporal("/C/1/CodigoTemporal/ftInteger/0/*", "Tabla")),
              "CREATE TABLE dbo.TEMP_ (CodigoTemporal INTEGER DEFAULT 0, CONSTRAINT TEMP__Clave1 PRIMARY KEY "
              "(CodigoTemporal))");
    // The ordinary form does not invent a name: with an empty table name it returns no script.
    EXPECT_EQ(s(f.GetScriptTabla({"/C/1/X/ftInteger/0/"})), "");
}

TEST_F(StructureFilesTest, SpecialAndComplementaryFilesCombine)
{
    // The main file defines BONO, TPRIMA and VIEJA. The other two files then touch one or two of
    // them each, so the origin of each resulting line can be told by its date or length.
    write("DATABASE.TXT", "BONO/C/1/Numero/ftInteger/0/*/|01/01/2020\r\nBONO/C/2/Horas/ftFloat/0/NO/\r\n"
                          "BONO/I/1/<Primary>/Numero\r\nTPRIMA/C/1/Codigo/ftString/5/*/|02/02/2020\r\n"
                          "TPRIMA/I/1/<Primary>/Codigo\r\nVIEJA/C/1/Id/ftInteger/0/*/|03/03/2020\r\n");
    // Redefines TPRIMA with length 8 in place of 5, which shows below which of the two was taken.
    write("DATABASE.ESP", "TPRIMA/C/1/Codigo/ftString/8/*/|05/05/2021\r\nTPRIMA/I/1/<Primary>/Codigo\r\n");
    // The lines before the first heading replace, as VIEJA shows. Those under Complementarias are
    // added to BONO, and those under Nuevas o Sustitutivas bring in NUEVA.
    write("DATABASE.VRT", "VIEJA/C/1/Id/ftInteger/0/*/|04/04/2021\r\nVIEJA/C/2/Nota/ftMemo/10/NO/\r\n"
                          "[Definiciones Complementarias]\r\n"
                          "BONO/C/3/Importe/ftFloat/0/NO/|06/06/2021\r\nBONO/I/2/Clave2/Importe\r\n"
                          "[Definiciones Nuevas o Sustitutivas]\r\nNUEVA/C/1/Id/ftInteger/0/*/|07/07/2021\r\n");
    // This is the combined text of the files, not a path; the readers below receive it and search
    // in it.
    const QString cfg = f.GetArchivoCfgPorDefecto();
    // The special file wins over the main file.
    EXPECT_EQ(s(f.GetScriptCfgTabla("TPRIMA", cfg, "Campos")), "TPRIMA/C/1/Codigo/ftString/8/*/|05/05/2021\r\n");
    // Replacing definitions hide the main file's; complementary lines are added.
    EXPECT_EQ(s(f.GetScriptCfgTabla("VIEJA", cfg, "")),
              "VIEJA/C/1/Id/ftInteger/0/*/|04/04/2021\r\nVIEJA/C/2/Nota/ftMemo/10/NO/\r\n");
    // Fields come first and indexes after them, whichever file they come from: Importe stands
    // after Horas and before the primary index although it was written in another file.
    EXPECT_EQ(s(f.GetScriptCfgTabla("BONO", cfg, "Campos,Indices")),
              "BONO/C/1/Numero/ftInteger/0/*/|01/01/2020\r\nBONO/C/2/Horas/ftFloat/0/NO/\r\n"
              "BONO/C/3/Importe/ftFloat/0/NO/|06/06/2021\r\nBONO/I/1/<Primary>/Numero\r\nBONO/I/2/Clave2/Importe\r\n");
    EXPECT_EQ(s(f.GetScriptCfgTabla("NUEVA", cfg, "Campos")), "NUEVA/C/1/Id/ftInteger/0/*/|07/07/2021\r\n");
    // The names come sorted and once each, even for tables defined in more than one file.
    EXPECT_EQ(s(f.GetTablasArchivoCfg(cfg, "")), "BONO\r\nNUEVA\r\nTPRIMA\r\nVIEJA\r\n");
    // The complemented definition comes first; the main file's stays behind it.
    EXPECT_EQ(s(f.GetTablasArchivoCfg(cfg, "IncluirFecha")).substr(0, 40), "BONO|01/01/2020|06/06/2021|01/01/2020\r\nN");
    // Both definitions of BONO in the text are read: three fields from the complemented one, then
    // the two of the main file again. A caller that needs each field once cannot use this list as
    // it is.
    EXPECT_EQ(s(f.GetCamposTablaFromScript("BONO", cfg, "IncluirTipo")),
              "Numero/ftInteger\r\nHoras/ftFloat\r\nImporte/ftFloat\r\nNumero/ftInteger\r\nHoras/ftFloat\r\n");
    // This reader stops at the complemented definition, so no field is repeated.
    EXPECT_EQ(s(f.GetCamposTablaFromArchivoCfg("BONO", "")), "Numero\r\nHoras\r\nImporte\r\n");
    // TipoCampo asks for just the type; with no option the whole definition line comes back.
    EXPECT_EQ(s(f.GetScriptCampo("BONO", "Horas", "TipoCampo")), "ftFloat");
    EXPECT_EQ(s(f.GetScriptCampo("BONO", "Horas", "")), "BONO/C/2/Horas/ftFloat/0/NO/");
    // Up to here nothing was worth a message, so the single message counted below comes from the
    // missing file.
    EXPECT_TRUE(fx.user.messages.empty());

    // The other two files remain, yet the absence of the main one must still be reported, once and
    // with its full path.
    QFile::remove(dir.filePath("DATABASE.TXT"));
    f.GetArchivoCfgPorDefecto();
    ASSERT_EQ(fx.user.messages.size(), 1u);
    EXPECT_EQ(s(fx.user.messages[0].text), s("No está disponible el archivo " + dir.filePath("DATABASE.TXT")));
}

TEST_F(StructureFilesTest, BadDefinitionsAreReportedWithTheirLine)
{
    const QString text = "BONO/C/1/Numero/ftInteger/0/*/|01/01/2020\r\n"
                         "BONO/C/2/Horas\r\n"
                         "BONO/C/3/Dia/ftDate/0/NO/\r\n"
                         "BONO/C/4/Texto/ftString/x/NO/\r\n"
                         "BONO/C/5//ftInteger/0/NO/\r\n"
                         "BONO/I/2/Clave2\r\n"
                         "BONO/X/1\r\n"
                         "OTRA/C/1/Id/ftInteger/0/*/|01/01/2020\r\n"
                         "BONO/C/1/Numero/ftInteger/0/*/|01/01/2021\r\n"
                         "BONO/C/2/Otro/ftInteger/0/\r\n";
    const QStringList e = f.ErroresEstructuraTabla(text, "DATABASE.TXT", "BONO");
    // Fatal on purpose, since the checks below index e[0] to e[6]. On failure the full list is
    // printed.
    ASSERT_EQ(e.size(), 7) << s(e.join("\n"));
    EXPECT_EQ(s(e[0]), "DATABASE.TXT, línea 2: faltan datos en la definición del campo: BONO/C/2/Horas");
    EXPECT_EQ(s(e[1]), "DATABASE.TXT, línea 3: el tipo de campo ftDate no es válido: BONO/C/3/Dia/ftDate/0/NO/");
    EXPECT_EQ(s(e[2]), "DATABASE.TXT, línea 4: la longitud x no es válida: BONO/C/4/Texto/ftString/x/NO/");
    EXPECT_TRUE(e[3].startsWith("DATABASE.TXT, línea 5: el campo no tiene nombre"));
    EXPECT_TRUE(e[4].startsWith("DATABASE.TXT, línea 6: faltan datos en la definición del índice"));
    EXPECT_TRUE(e[5].startsWith("DATABASE.TXT, línea 7: la línea no es"));
    EXPECT_EQ(s(e[6]), "DATABASE.TXT, línea 9: la tabla BONO ya está definida en la línea 1: "
                       "BONO/C/1/Numero/ftInteger/0/*/|01/01/2021");
    // The same text checked for OTRA gives nothing: the faults of one table are not charged to
    // another.
    EXPECT_TRUE(f.ErroresEstructuraTabla(text, "DATABASE.TXT", "OTRA").isEmpty());
}

TEST_F(StructureFilesTest, ForeignKeyLists)
{
    // A line holds the key, the referenced fields and the windows, separated by "|". An asterisk
    // takes the place of the table, and the window part may be empty.
    write("FORGKEYS.TXT", "BONO.CodigoOperario|OPERARIO.Codigo|TfPRIMOPER:Operarios\r\n"
                          "*.CodigoArticulo|ARTICULO.Codigo|\r\n");
    // The special file is read after the main one and its lines are appended. The comma after
    // ORDENF.Numero is there to show that an empty piece makes no row.
    write("FORGKEYS.ESP", "*.CodigoCliente|CLIENTE.Codigo,CLIPOT.Codigo|TfCLIE:Clientes,TfCLIP:Potenciales\r\n"
                          "PARTE.Orden|ORDEN.Numero,ORDENF.Numero,|TfORDE:Ordenes\r\n");
    f.CargarClavesForaneas();
    // One row for each referenced field, so a key with two references appears twice under the same
    // name.
    EXPECT_EQ(s(f.ListaClavesForaneas.Text()),
              "BONO.CodigoOperario=OPERARIO.Codigo\r\n*.CodigoArticulo=ARTICULO.Codigo\r\n"
              "*.CodigoCliente=CLIENTE.Codigo\r\n*.CodigoCliente=CLIPOT.Codigo\r\n"
              "PARTE.Orden=ORDEN.Numero\r\nPARTE.Orden=ORDENF.Numero\r\n");
    // ARTICULO has no window and gets no row. With several references each referenced field also
    // gets a row: CLIPOT takes the second window, and ORDENF, having none of its own, takes that
    // of ORDEN. BONO has a single reference, so OPERARIO gets no row. PARTE.Orden itself is not
    // listed, just its two references.
    EXPECT_EQ(s(f.ListaProgramasClavesForaneas.Text()),
              "BONO.CodigoOperario=TfPRIMOPER:Operarios\r\n*.CodigoCliente=TfCLIE:Clientes\r\n"
              "CLIENTE.Codigo=TfCLIE:Clientes\r\nCLIPOT.Codigo=TfCLIP:Potenciales\r\n"
              "ORDEN.Numero=TfORDE:Ordenes\r\nORDENF.Numero=TfORDE:Ordenes\r\n");
}

// The schema the program ships: every table the program uses so far, each
// definition sound.
TEST_F(StructureFilesTest, ShippedDatabaseTxt)
{
    // Replaces the temporary folder of the fixture with the data folder of the source tree;
    // TearDown undoes it.
    RutasInstalacion().PathBaseDatosGeneral = testsupport::sourceDir() + "/data";
    const QString cfg = f.GetArchivoCfgPorDefecto();
    const QStringList tables = SplitLines(f.GetTablasArchivoCfg(cfg, ""));
    // Names that must be present. Further tables in the file are accepted and go through the loop
    // below as well.
    for (const char* t : {"EMPRESA", "USUARIO", "CONFAPLI", "CAMPOUSR", "INCAPLIC", "NOMBTTEM", "IDIOMA", "TXIDIOMA",
                          "MENSAJE", "UDADCALC", "VPART", "MSESSION", "PARAGENE", "FILTRO", "DOCUTRON", "BLOBTAB",
                          "RESPDOC", "CTRLIMPR", "IMPRESO", "GRANALIS", "GRANTAB", "MONEDA", "QMANAGER", "TEXTO"})
        EXPECT_TRUE(tables.contains(t)) << t;
    for (const QString& t : tables) {
        // The second call runs just when the check fails, to print the errors found.
        EXPECT_TRUE(f.ErroresEstructuraTabla(cfg, "DATABASE.TXT", t).isEmpty())
            << s(f.ErroresEstructuraTabla(cfg, "DATABASE.TXT", t).join("\n"));
        // Follows the whole way from text to script, so a table without a primary key is caught
        // here even when its separate lines are sound.
        EXPECT_TRUE(f.GetScriptTabla(SplitLines(f.GetScriptCfgTabla(t, cfg, "Campos,Indices"))).contains("PRIMARY KEY"))
            << s(t);
    }
    EXPECT_TRUE(fx.user.messages.empty());
}

// A working folder without the lists takes them from the structure files'
// folder (where the installation ships its own); a working folder's file,
// whatever the case of its name, replaces the shipped one of the same name.
TEST_F(StructureFilesTest, ForeignKeyListsFallBackToTheStructuresFolder)
{
    // An empty working folder apart from dir, so that a list found there and one found in the
    // structures folder cannot be confused.
    QTemporaryDir trabajo;
    StartupSettings().DirectorioTrabajo = trabajo.path() + "/";
    write("FORGKEYS.TXT", "BONO.CodigoOperario|OPERARIO.Codigo|TfPRESOPER\r\n");
    write("FORGKEYS.ESP", "PARTE.CodigoOperario|OPERARIO.Codigo|NIL\r\n");
    f.CargarClavesForaneas();
    EXPECT_EQ(s(f.ListaClavesForaneas.Text()), "BONO.CodigoOperario=OPERARIO.Codigo\r\nPARTE.CodigoOperario=OPERARIO.Codigo\r\n");

    // Written in lower case to cover file systems where case matters.
    QFile propio(trabajo.filePath("forgkeys.txt"));
    ASSERT_TRUE(propio.open(QIODevice::WriteOnly));
    propio.write("LECTURA.CodigoOperario|OPERARIO.Codigo|TfPRESOPER\r\n");
    // Needed before loading: the text may still be in the buffer, and the form would read an empty
    // file.
    propio.close();
    f.CargarClavesForaneas();
    // The BONO row is gone, so the working file takes the place of the shipped one instead of
    // being added to it, and the second load starts from clean lists. The .ESP has no counterpart
    // in the working folder and still comes from the structures folder.
    EXPECT_EQ(s(f.ListaClavesForaneas.Text()),
              "LECTURA.CodigoOperario=OPERARIO.Codigo\r\nPARTE.CodigoOperario=OPERARIO.Codigo\r\n");
    // NIL is kept in the list as a word of its own; it is not treated as an empty window.
    EXPECT_EQ(s(f.ListaProgramasClavesForaneas.Text()), "LECTURA.CodigoOperario=TfPRESOPER\r\nPARTE.CodigoOperario=NIL\r\n");
}

// The foreign keys the program ships: each key is a field of its table in the
// shipped schema, each referenced field a key field of its table, and each
// window a class without a key field of its own, or NIL.
TEST_F(StructureFilesTest, ShippedForeignKeys)
{
    // Left empty so that the shipped lists are the ones loaded.
    QTemporaryDir trabajo;
    StartupSettings().DirectorioTrabajo = trabajo.path() + "/";
    RutasInstalacion().PathBaseDatosGeneral = testsupport::sourceDir() + "/data";
    f.CargarClavesForaneas();
    // With an empty list the loop below would check nothing and the test would pass.
    ASSERT_GT(f.ListaClavesForaneas.Count(), 0);
    const QString cfg = f.GetArchivoCfgPorDefecto();
    // Field names of a table; the containment check on the result then fails for a field that is
    // not there.
    auto campos = [&](const QString& tabla) { return SplitLines(f.GetCamposTablaFromScript(tabla, cfg, "")); };
    // Finds the primary index and splits its fields: "OPERARIO/I/1/<Primary>/Codigo;Año" has
    // <Primary> in section 3 and gives Codigo and Año from section 4. A table without one gives an
    // empty list, which makes the check fail.
    auto clave = [&](const QString& tabla) {
        for (const QString& l : SplitLines(f.GetScriptCfgTabla(tabla, cfg, "Indices")))
            if (l.section('/', 3, 3) == "<Primary>")
                return l.section('/', 4, 4).split(';');
        return QStringList();
    };
    for (int i = 0; i < f.ListaClavesForaneas.Count(); ++i) {
        const QString linea = f.ListaClavesForaneas[i];
        // BONO.CodigoOperario=OPERARIO.Codigo splits into origin and target at the first "=", and
        // each of them into table and field at the dot.
        const QString origen = linea.section('=', 0, 0), destino = linea.section('=', 1);
        EXPECT_TRUE(campos(origen.section('.', 0, 0)).contains(origen.section('.', 1))) << s(linea);
        EXPECT_TRUE(clave(destino.section('.', 0, 0)).contains(destino.section('.', 1))) << s(linea);
        // The window is looked up by the key. A key without a window gives an empty text, which is
        // neither NIL nor starts with Tf, so it is reported.
        const QString programa = f.ListaProgramasClavesForaneas.Values(origen);
        EXPECT_TRUE(programa == "NIL" || (programa.startsWith("Tf") && !programa.contains(':'))) << s(linea);
    }
    EXPECT_EQ(s(f.ListaProgramasClavesForaneas.Values("BONO.CodigoOperario")), "TfPRESOPER");
    EXPECT_TRUE(fx.user.messages.empty());
}

}  // namespace
