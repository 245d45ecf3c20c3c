// The SQL statement services on a real database, both backends: the result
// text formats, options, errors, tables created on first use from the
// structure files, the cached variant and temporary-table names.
#include "components/QZLDatabase.h"
#include "components/QZLQuery.h"
#include "genew/datamodule/SentenciasSQL.h"
#include "genew/datamodule/TModuloDatos.h"
#include "platform/db/DbError.h"
#include "tests/genew/framework/StartupFixture.h"
#include "tests/support/TestSupport.h"

#include <QFile>

namespace {

using namespace startuptest;

const char* const kPrueba =
    "PRUEBA/C/1/Codigo/ftSmallint/0/*/|01/01/2026\r\n"
    "PRUEBA/C/2/Nombre/ftString/20/NO/\r\n"
    "PRUEBA/C/3/Notas/ftMemo/10/NO/\r\n"
    "PRUEBA/C/4/Importe/ftFloat/0/NO/\r\n"
    "PRUEBA/C/5/Cambio/ftFloat/0/NO/\r\n"
    "PRUEBA/C/6/rowguid/ftString/36/NO/\r\n"
    "PRUEBA/I/1/<Primary>/Codigo\r\n"
    "PRUEBA/I/2/Clave2/Nombre\r\n"
    "ESPECIAL/C/1/Id/ftInteger/0/*/|01/01/2026\r\n"
    "ESPECIAL/C/2/DelTXT/ftString/5/NO/\r\n"
    "MALA/C/1/Id/ftInteger/0/*/|01/01/2026\r\n"
    "MALA/C/2/Dia/ftDate/0/NO/\r\n"
    "ROTA/C/1/Id/ftInteger/0/*/|01/01/2026\r\n"
    "ROTA/I/2/Clave2/NoExiste\r\n";

class SqlStatementsTest : public StartupTest {
protected:
    void SetUp() override
    {
        StartupTest::SetUp();
        if (IsSkipped())
            return;
        // The shipped definitions and a few of the test's own.
        structures = dir.filePath("estructuras");
        QDir().mkpath(structures);
        QFile shipped(testsupport::sourceDir() + "/data/DATABASE.TXT");
        ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
        QFile txt(structures + "/DATABASE.TXT");
        ASSERT_TRUE(txt.open(QIODevice::WriteOnly));
        txt.write(shipped.readAll() + kPrueba);
        txt.close();
        QFile esp(structures + "/DATABASE.ESP");
        ASSERT_TRUE(esp.open(QIODevice::WriteOnly));
        esp.write("ESPECIAL/C/1/Id/ftInteger/0/*/|02/02/2026\r\nESPECIAL/C/2/DelESP/ftString/5/NO/\r\n");
        esp.close();
        startInstalled({"U=ana"});
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(form().InicioCorrecto) << s(warnings().join("\n"));
    }
    QString sql(const QString& statement, const QString& options = QString(), const QString& db = "Database")
    {
        return TModuloDatos::EjecutarSentenciaSQL(statement, db, options);
    }
    void fill()
    {
        ASSERT_EQ(s(sql("INSERT INTO PRUEBA (Codigo, Nombre, Notas, Importe, Cambio, rowguid) VALUES "
                        "(1, 'Ana', 'uno\r\ndos', 1.5, 0.123456789012, 'g1')")),
                  "");
        ASSERT_EQ(s(sql("INSERT INTO PRUEBA (Codigo, Nombre, Importe) VALUES (2, NULL, -3)")), "");
    }
};

TEST_P(SqlStatementsTest, AMissingTableIsCreatedFromItsDefinitionOnFirstUse)
{
    EXPECT_EQ(s(sql("SELECT Codigo FROM PRUEBA", "No Crear Tabla,Silenciosa")).substr(0, 56),
              "Error. No es posible ejecutar la sentencia SQL. Motivo: ");
    EXPECT_FALSE(form().Database->Handle()->tableExists("PRUEBA"));
    EXPECT_EQ(s(sql("SELECT Codigo FROM PRUEBA")), "");
    EXPECT_TRUE(form().Database->Handle()->tableExists("PRUEBA"));
    EXPECT_TRUE(warnings().isEmpty()) << s(warnings().join("\n"));
    // "Cambio" keeps twelve decimals, the other float columns eight.
    EXPECT_EQ(s(sql("SELECT COLUMN_NAME, NUMERIC_SCALE FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_NAME = 'PRUEBA' "
                    "AND DATA_TYPE = 'decimal' ORDER BY COLUMN_NAME")),
              "Cambio|12\r\nImporte|8");
    EXPECT_EQ(s(TModuloDatos::NombreCamposIndice("PRUEBA", "Clave2")), "Nombre");
    EXPECT_EQ(s(TModuloDatos::NombreCamposIndice("PRUEBA", "")), "Codigo");
    EXPECT_EQ(TModuloDatos::NumeroCamposIndice("PRUEBA", "Clave2"), 1);
    EXPECT_EQ(s(TModuloDatos::NombreCamposTabla("PRUEBA")), "Codigo;Nombre;Notas;Importe;Cambio;rowguid");
    EXPECT_EQ(s(TModuloDatos::ListaCamposTabla("PRUEBA", "Sin Campos Memo")),
              "Codigo\r\nNombre\r\nImporte\r\nCambio\r\nrowguid");
    // The special file wins over the main one.
    EXPECT_EQ(s(sql("SELECT DelESP FROM ESPECIAL")), "");
    EXPECT_EQ(s(TModuloDatos::NombreCamposTabla("ESPECIAL")), "Id;DelESP");
    // The definition read back from the catalog.
    EXPECT_EQ(s(form().GetScriptCfgTablaFromDB("PRUEBA", QString())),
              "PRUEBA/C/1/Codigo/ftSmallint/0/*\r\nPRUEBA/C/2/Nombre/ftString/20/\r\nPRUEBA/C/3/Notas/ftMemo/10/\r\n"
              "PRUEBA/C/4/Importe/ftFloat/0/\r\nPRUEBA/C/5/Cambio/ftFloat/0/\r\nPRUEBA/C/6/rowguid/ftString/36/\r\n"
              "PRUEBA/I/1/<Primary>/Codigo\r\nPRUEBA/I/2/Clave2/Nombre\r\n");
}

TEST_P(SqlStatementsTest, AFaultyDefinitionCreatesNothingAndSaysWhere)
{
    const QString r = sql("SELECT Id FROM MALA");
    EXPECT_TRUE(r.startsWith("Error. No es posible ejecutar la sentencia SQL. Motivo: "));
    EXPECT_FALSE(form().Database->Handle()->tableExists("MALA"));
    ASSERT_GE(user().messages.size(), 1u);
    EXPECT_TRUE(user().messages[0].text.contains("DATABASE.TXT, línea ")) << s(user().messages[0].text);
    EXPECT_TRUE(user().messages[0].text.contains("el tipo de campo ftDate no es válido"));
}

TEST_P(SqlStatementsTest, ResultTextFormats)
{
    fill();
    const QString q = "SELECT Codigo, Nombre, Notas, Importe, rowguid FROM PRUEBA ORDER BY Codigo";
    EXPECT_EQ(s(sql(q)), "1|Ana|uno dos|1,5|\r\n2|||-3|");
    EXPECT_EQ(s(sql(q, "DelimitadorStd=;,DelimitadorCRLFMemo=/,PuntoDecimal,rowguidOFF")), "1;Ana;uno/dos;1.5\r\n2;;;-3");
    EXPECT_EQ(s(sql(q, "FieldNamesON,NoEliminarUltimoCRLF")),
              "Codigo|Nombre|Notas|Importe|rowguid\r\n1|Ana|uno dos|1,5|\r\n2|||-3|\r\n");
    EXPECT_EQ(s(sql("SELECT Codigo, Nombre, rowguid FROM PRUEBA WHERE Codigo = 1", "FormatoINI")),
              "Codigo=1·Nombre=Ana·rowguid=");
    EXPECT_EQ(s(sql("SELECT Codigo, Importe FROM PRUEBA WHERE Codigo = 1", "FormatoINI,PuntoDecimal")),
              "Codigo=1·Importe=1.5");
    // One column: the value alone, line breaks of a memo included.
    EXPECT_EQ(s(sql("SELECT Notas FROM PRUEBA WHERE Codigo = 1")), "uno\r\ndos");
    EXPECT_EQ(s(sql("SELECT Codigo FROM PRUEBA WHERE Codigo = 99", "FieldNamesON")), "");
    // An empty-text comparison also matches nulls; "= NULL" reads as IS NULL.
    EXPECT_EQ(s(sql("SELECT Codigo FROM PRUEBA WHERE Nombre = \"\"")), "2");
    EXPECT_EQ(s(sql("SELECT Codigo FROM PRUEBA WHERE Nombre = NULL")), "2");
    EXPECT_EQ(s(sql("UPDATE PRUEBA SET Importe = 7 WHERE Nombre = ''")), "");
    EXPECT_EQ(s(sql("SELECT Importe FROM PRUEBA WHERE Codigo = 2")), "7");
    // Columns of the same name keep their own values.
    EXPECT_EQ(s(sql("SELECT A.Nombre, B.Nombre FROM PRUEBA A JOIN PRUEBA B ON B.Codigo = 1 WHERE A.Codigo = 2")),
              "|Ana");
    // A lower-case statement is not a query: it runs and returns nothing.
    EXPECT_EQ(s(sql("select Codigo from PRUEBA")), "");
    EXPECT_TRUE(warnings().isEmpty()) << s(warnings().join("\n"));
}

TEST_P(SqlStatementsTest, FailuresAreReportedAndChangeNothing)
{
    fill();
    const QString r = sql("UPDATE PRUEBA SET Codigo = 2 WHERE Codigo = 1", "Silenciosa");
    EXPECT_TRUE(r.startsWith("Error. No es posible ejecutar la sentencia SQL. Motivo: ")) << s(r);
    EXPECT_TRUE(warnings().isEmpty());
    EXPECT_EQ(s(sql("SELECT Codigo FROM PRUEBA ORDER BY Codigo")), "1\r\n2");
    sql("UPDATE PRUEBA SET Codigo = 2 WHERE Codigo = 1");
    ASSERT_EQ(user().messages.size(), 2u);
    EXPECT_EQ(s(user().messages[0].kind), "A");
    EXPECT_TRUE(user().messages[0].text.startsWith("Error. No es posible ejecutar la sentencia SQL. Motivo: "));
    EXPECT_EQ(s(user().messages[1].kind), "M");
    EXPECT_EQ(s(user().messages[1].text),
              "Hay un error en la siguiente Sentencia SQL: \r\nUPDATE PRUEBA SET Codigo = 2 WHERE Codigo = 1");
}

// The program's transaction through the statement service itself: a statement
// that fails inside it marks it failed, and finishing it undoes what the
// earlier statements wrote.
TEST_P(SqlStatementsTest, AFailedStatementUndoesTheProgramsTransaction)
{
    ASSERT_EQ(s(sql("SELECT Codigo FROM PRUEBA")), "");  // created before the transaction
    ASSERT_TRUE(form().IntentarIniciarTransaccionOK());
    EXPECT_EQ(s(sql("INSERT INTO PRUEBA (Codigo, Nombre) VALUES (1, 'Ana')")), "");
    EXPECT_FALSE(form().TransaccionFallida());
    const QString r = sql("INSERT INTO PRUEBA (Codigo, Nombre) VALUES (1, 'Otra')", "Silenciosa");
    EXPECT_TRUE(r.startsWith("Error. No es posible ejecutar la sentencia SQL. Motivo: ")) << s(r);
    EXPECT_TRUE(form().TransaccionFallida());
    EXPECT_FALSE(form().IntentarFinalizarTransaccionOK());
    EXPECT_FALSE(form().TransaccionActiva());
    EXPECT_FALSE(form().TransaccionFallida());
    EXPECT_FALSE(form().Database->Handle()->inTransaction());
    EXPECT_EQ(s(sql("SELECT COUNT(*) FROM PRUEBA")), "0");
    ASSERT_EQ(user().messages.size(), 1u);
    EXPECT_EQ(s(user().messages[0].kind), "A");
    EXPECT_EQ(s(user().messages[0].text), "¡ La transacción no ha sido completada !. Inténtelo de nuevo.");
}

// Inside the program's transaction a table is created all or nothing in a
// savepoint of it: a creation that fails half-way leaves no table behind while
// the transaction goes on, and one that succeeds is part of it.
TEST_P(SqlStatementsTest, TablesCreatedInsideTheProgramsTransaction)
{
    fill();
    ASSERT_TRUE(form().IntentarIniciarTransaccionOK());
    EXPECT_EQ(s(sql("UPDATE PRUEBA SET Nombre = 'Eva' WHERE Codigo = 1")), "");
    const QString r = sql("SELECT Id FROM ROTA", "Silenciosa");
    EXPECT_TRUE(r.startsWith("Error.")) << s(r);
    EXPECT_FALSE(form().Database->Handle()->tableExists("ROTA"));  // its index failed: the table went too
    EXPECT_TRUE(form().TransaccionActiva());
    EXPECT_EQ(s(sql("SELECT Nombre FROM PRUEBA WHERE Codigo = 1")), "Eva");
    // the statement that needed the table failed, as the statement services say
    EXPECT_TRUE(form().TransaccionFallida());
    EXPECT_TRUE(warnings().isEmpty()) << s(warnings().join("\n"));  // told once the transaction is over
    EXPECT_TRUE(form().FinalizarTransaccion());
    EXPECT_EQ(s(sql("SELECT Nombre FROM PRUEBA WHERE Codigo = 1")), "Eva");
    EXPECT_TRUE(warnings().join("\n").contains("No es posible crear el índice en SQL.")) << s(warnings().join("\n"));

    ASSERT_TRUE(form().IntentarIniciarTransaccionOK());
    EXPECT_EQ(s(sql("INSERT INTO ESPECIAL (Id, DelESP) VALUES (1, 'x')")), "");
    EXPECT_FALSE(form().TransaccionFallida());
    EXPECT_TRUE(form().FinalizarTransaccionSinCambiosSinConfirmar());
    EXPECT_EQ(s(sql("SELECT COUNT(*) FROM ESPECIAL")), "0");
}

// The rewrites a statement gets on its way (empty texts widened to NULL,
// "= NULL" read as IS NULL) touch only the statement's own words: a value or
// a comment that holds them is sent as written. Each read goes through the
// three services that rewrite: the text service, the typed one and the query
// component.
TEST_P(SqlStatementsTest, RewritesLeaveValuesAndCommentsAsWritten)
{
    for (const char* row : {"(1, 'Precio = NULL', 'a', 1)", "(2, NULL, NULL, NULL)", "(3, 'ver where', 'b', 2)",
                             "(4, '', '', 3)", "(5, 'Precio =NULL', 'c', 5)", "(6, 'a = ''', 'd', 6)"})
        ASSERT_EQ(s(sql(QString("INSERT INTO PRUEBA (Codigo, Nombre, Notas, Importe) VALUES ") + row)), "");
    const auto porTexto = [&](const QString& q) { return sql(q); };
    const auto tipados = [](const QString& q) {
        QStringList codigos;
        for (const QVariantList& fila : bd::Filas(q).rows)
            codigos << bd::TextoDe(fila.value(0));
        return codigos.join("\r\n");
    };
    const auto porConsulta = [&](const QString& q) {
        TQZLQuery consulta(&form());
        consulta.SQL.SetText(q);
        if (!TModuloDatos::EjecutarQuery(&consulta, "Open"))
            return QString("no se abre");
        QStringList codigos;
        for (consulta.First(); !consulta.Eof(); consulta.Next())
            codigos << consulta.Fields(0)->AsString();
        return codigos.join("\r\n");
    };
    // The query component does not widen empty texts: its rows may differ.
    struct Lectura {
        const char* sentencia;
        const char* filas;
        const char* filasConsulta;
    };
    const Lectura lecturas[] = {
        // inside a value
        {"SELECT Codigo FROM PRUEBA WHERE Nombre = 'Precio = NULL'", "1", "1"},
        {"SELECT Codigo FROM PRUEBA WHERE Nombre = 'Precio =NULL'", "5", "5"},
        {"SELECT Codigo FROM PRUEBA WHERE Nombre = 'ver where' OR Notas = '' ORDER BY Codigo", "2\r\n3\r\n4",
         "3\r\n4"},
        // inside a comment that holds a quote
        {"SELECT Codigo FROM PRUEBA WHERE Importe = 5 -- it's the price = NULL\r\nOR Nombre = '' ORDER BY Codigo",
         "2\r\n4\r\n5", "4\r\n5"},
        {"SELECT Codigo FROM PRUEBA WHERE Importe = 5 /* it's = NULL */ OR Nombre = NULL ORDER BY Codigo", "2\r\n5",
         "2\r\n5"},
        // outside
        {"SELECT Codigo FROM PRUEBA WHERE Nombre = NULL", "2", "2"},
        {"SELECT Codigo FROM PRUEBA WHERE Nombre=NULL", "2", "2"},
        {"SELECT Codigo FROM PRUEBA WHERE Importe = NULLIF(Importe, 3) ORDER BY Codigo", "1\r\n3\r\n5\r\n6",
         "1\r\n3\r\n5\r\n6"},
    };
    for (const Lectura& l : lecturas) {
        EXPECT_EQ(s(porTexto(l.sentencia)), l.filas) << "text: " << l.sentencia;
        EXPECT_EQ(s(tipados(l.sentencia)), l.filas) << "typed: " << l.sentencia;
        EXPECT_EQ(s(porConsulta(l.sentencia)), l.filasConsulta) << "query: " << l.sentencia;
    }
    // "ForzarNULL" reads the statement's own empty texts as NULL, not a value's.
    EXPECT_EQ(s(sql("SELECT Codigo FROM PRUEBA WHERE Nombre = 'a = ''' OR Notas = '' ORDER BY Codigo", "ForzarNULL")),
              "2\r\n6");
    // The query component also reads a written 'NULL' as IS NULL.
    EXPECT_EQ(s(porConsulta("SELECT Codigo FROM PRUEBA WHERE Nombre = 'NULL'")), "2");

    // Writes whose values or comments hold the word WHERE are saved.
    EXPECT_EQ(s(sql("UPDATE PRUEBA SET Nombre = 'ver where', Notas = '' WHERE Codigo = 1")), "");
    EXPECT_EQ(s(sql("UPDATE PRUEBA SET Nombre = 'x' /* where */, Notas = '' WHERE Codigo = 3")), "");
    EXPECT_EQ(bd::Ejecutar("UPDATE PRUEBA SET Nombre = 'Nota: where', Notas = ? WHERE Codigo = ?", {QString(""), 5}), 1);
    EXPECT_EQ(s(sql("SELECT Codigo, Nombre, Notas FROM PRUEBA WHERE Codigo IN (1, 3, 5) ORDER BY Codigo")),
              "1|ver where|\r\n3|x|\r\n5|Nota: where|");
    EXPECT_TRUE(warnings().isEmpty()) << s(warnings().join("\n"));
}

// A missing table is looked for among the statement's own words only: a
// value or a comment that holds FROM names no table to make.
TEST_P(SqlStatementsTest, AMissingTableIsFoundAmongTheStatementsOwnWords)
{
    EXPECT_EQ(s(sql("INSERT INTO PRUEBA (Codigo, Nombre) VALUES (1, 'vino FROM Bilbao')")), "");
    EXPECT_EQ(s(sql("SELECT Id FROM ESPECIAL -- copied FROM the old list")), "");
    EXPECT_EQ(s(sql("SELECT Nombre FROM PRUEBA")), "vino FROM Bilbao");
    EXPECT_TRUE(warnings().isEmpty()) << s(warnings().join("\n"));
}

// A table of a database that is not there: the statement answers its error,
// tells the user and marks the program's transaction failed, through each
// service.
TEST_P(SqlStatementsTest, ATableOfADatabaseThatIsNotThereAnswersAnError)
{
    const QString q = "SELECT CIF, RazonSocial FROM " + modelo + "8.dbo.PARAGENE";
    const QString r = sql(q);
    EXPECT_TRUE(r.startsWith("Error. No es posible ejecutar la sentencia SQL. Motivo: ")) << s(r);
    ASSERT_EQ(user().messages.size(), 2u);
    EXPECT_EQ(s(user().messages[0].text), s(r));
    EXPECT_EQ(s(user().messages[1].text), s("Hay un error en la siguiente Sentencia SQL: \r\n" + q));

    ASSERT_TRUE(form().IntentarIniciarTransaccionOK());
    EXPECT_TRUE(sql(q, "Silenciosa").startsWith("Error. No es posible ejecutar la sentencia SQL. Motivo: "));
    EXPECT_TRUE(form().TransaccionFallida());
    EXPECT_TRUE(form().FinalizarTransaccionSinCambiosSinConfirmar());

    TQZLQuery consulta(&form());
    consulta.SQL.SetText(q);
    EXPECT_FALSE(TModuloDatos::EjecutarQuery(&consulta, "Open,Silencio"));
    EXPECT_THROW(bd::Filas(q), db::DbError);
}

TEST_P(SqlStatementsTest, ProceduresRunOnce)
{
    fill();
    db::StatementLogEntry last;
    int runs = 0;
    const int id = db::AddStatementListener([&](const db::StatementLogEntry& e) {
        if (e.statement.startsWith("EXEC"))
            ++runs;
    });
    const QString r = sql("EXEC sp_helpindex PRUEBA");
    db::RemoveStatementListener(id);
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(r.contains("PRUEBA_Clave2")) << s(r);
}

TEST_P(SqlStatementsTest, CachedStatements)
{
    fill();
    TStringList buffer;
    const QString q = "SELECT Nombre FROM PRUEBA WHERE Codigo = 1";
    EXPECT_EQ(s(TModuloDatos::EjecutarSentenciaSQLBuffer(q, buffer, "Database", "BufferActivado")), "Ana");
    EXPECT_EQ(s(TModuloDatos::EjecutarSentenciaSQLBuffer("SELECT Nombre FROM PRUEBA WHERE Codigo = 9", buffer,
                                                         "Database", "BufferActivado")),
              "");
    sql("DELETE FROM PRUEBA");
    EXPECT_EQ(s(TModuloDatos::EjecutarSentenciaSQLBuffer(q, buffer, "Database", "BufferActivado")), "Ana");
    EXPECT_EQ(s(buffer.Text()), "DatabaseSELECT Nombre FROM PRUEBA WHERE Codigo $IGUAL$ 1=Ana\r\n"
                                "DatabaseSELECT Nombre FROM PRUEBA WHERE Codigo $IGUAL$ 9=Conjunto_Vacio\r\n");
    // Without the buffer switched on, the database answers.
    EXPECT_EQ(s(TModuloDatos::EjecutarSentenciaSQLBuffer(q, buffer, "Database", "")), "");
}

TEST_P(SqlStatementsTest, TemporaryTableNames)
{
    QWidget window;
    window.setObjectName("fPRIMCPRI");
    const QString name = TModuloDatos::NombreTablaTemporal(&window, 0);
    EXPECT_EQ(s(name), "TEMP000001_fPRIMCPRI");
    EXPECT_EQ(s(TModuloDatos::NombreTablaTemporal(&window, 0)), "TEMP000001_fPRIMCPRI");
    QWidget other;
    other.setObjectName("fPRIMCPRIMAS_LARGO");
    EXPECT_EQ(s(TModuloDatos::NombreTablaTemporal(&other, 1)), "TEMP000002_fPRIMCPRI");
    EXPECT_EQ(s(sql("SELECT COUNT(*) FROM NOMBTTEM", "", "DatabaseGeneral")), "2");
    EXPECT_EQ(s(sql("SELECT NombreTablaTemporalOrg FROM NOMBTTEM WHERE Contador = 1", "", "DatabaseGeneral")),
              s(TModuloDatos::NombreTablaTemporalLargo(&window, 0)));
    EXPECT_TRUE(TModuloDatos::NombreTablaTemporalLargo(&window, 0).endsWith(
        "_fPRIMCPRI_0_" + QString::number(form().NumeroSesion) + "_ana"));

    // A temporary table: created from a definition text, rows of another
    // session are left alone when this one's are emptied.
    TfGENEINIC::TTablaCreacion t{QString(), QString(), &window};
    ASSERT_TRUE(form().CreacionTablaOK(t, "Tabla Temporal\r\n/C/1/IdSesion/ftInteger/0/*\r\n/C/2/Linea/ftInteger/0/*\r\n"
                                          "/C/3/Texto/ftString/20/NO/\r\n/I/1/<Primary>/IdSesion;Linea"));
    EXPECT_EQ(s(t.TableName), "dbo.TEMP000001_fPRIMCPRI");
    const QString sesion = QString::number(form().NumeroSesion);
    sql("INSERT INTO TEMP000001_fPRIMCPRI (IdSesion, Linea, Texto) VALUES (" + sesion + ", 1, 'mia')", "",
        "DatabaseGeneral");
    sql("INSERT INTO TEMP000001_fPRIMCPRI (IdSesion, Linea, Texto) VALUES (" + sesion + "0, 1, 'otra')", "",
        "DatabaseGeneral");
    TModuloDatos::InicializarDatosTemporales("TEMP000001_fPRIMCPRI");
    EXPECT_EQ(s(sql("SELECT Texto FROM TEMP000001_fPRIMCPRI", "", "DatabaseGeneral")), "otra");
}

TEST_P(SqlStatementsTest, UserFieldsJoinTheTablesTheyName)
{
    for (const char* row : {"('PRUEBA', 'Extra', 'Numerico', 0, 2)", "('PRUEBA', 'Alta', 'Fecha', 0, 1)",
                             "('PRUEBA', 'Rara', 'Booleano', 0, 3)", "('OTRA', 'Nada', 'Entero', 0, 1)"})
        ASSERT_EQ(s(sql(QString("INSERT INTO CAMPOUSR (NombreTabla, NombreCampo, TipoCampo, LongitudCampo, OrdenCampo) "
                                "VALUES ") + row, "", "DatabaseGeneral")),
                  "");
    EXPECT_EQ(s(form().GetScriptCfgTabla("PRUEBA", form().GetArchivoCfgPorDefecto(), "CamposUsuario")),
              "PRUEBA/C/1001/Alta/ftDateTime/0/\r\nPRUEBA/C/1002/Extra/ftFloat/0/\r\n");
    // Statements naming several tables create each one that is missing.
    EXPECT_EQ(s(sql("INSERT INTO PRUEBA (Codigo, Extra, Alta) SELECT E.Id, 1.25, '2026-01-31' FROM ESPECIAL E "
                    "JOIN ESPECIAL F ON F.Id = E.Id")),
              "");
    EXPECT_EQ(s(TModuloDatos::NombreCamposTabla("PRUEBA")), "Codigo;Nombre;Notas;Importe;Cambio;rowguid;Alta;Extra");
    EXPECT_TRUE(form().Database->Handle()->tableExists("ESPECIAL"));
    EXPECT_TRUE(warnings().isEmpty()) << s(warnings().join("\n"));
}

TEST_P(SqlStatementsTest, TheCompanyTableBringsTheFirstCompanyAndItsDatabase)
{
    EXPECT_EQ(s(sql("SELECT Codigo, Nombre, Abreviatura FROM EMPRESA", "", "DatabaseGeneral")), "1|Empresa 1|Empresa 1");
    EXPECT_TRUE(databaseExists(modelo + "1"));
    EXPECT_TRUE(warnings().isEmpty()) << s(warnings().join("\n"));
}

TEST_P(SqlStatementsTest, TheReducedVariantOnThePlainConnections)
{
    form().ActivarBaseDatosEmpresa(0);  // the twin on the model database
    fill();  // through "Database", now on the general database
    sql("SELECT Codigo FROM PRUEBA", "", "?" + modelo);
    sql("INSERT INTO PRUEBA (Codigo, Nombre, Notas) VALUES (5, 'Modelo', 'a\r\nb')", "", "?" + modelo);
    EXPECT_EQ(s(TModuloDatos::EjecutarSentenciaADOSQL(nullptr, "SELECT Codigo, Nombre, Notas FROM PRUEBA", "Database",
                                                      "DelimitadorCRLFMemo=+,FieldNamesON")),
              "5|Modelo|a+b");
    EXPECT_EQ(s(TModuloDatos::EjecutarSentenciaADOSQL(nullptr, "SELECT COUNT(*) FROM PRUEBA", general, "")), "2");
    EXPECT_TRUE(TModuloDatos::InsertADOSQL("PRUEBA\r\nCodigo=6\r\nNombre=Seis", "", ""));
    EXPECT_EQ(s(TModuloDatos::EjecutarSentenciaADOSQL(nullptr, "SELECT Nombre FROM PRUEBA WHERE Codigo = 6", "", "")), "Seis");
    const QString r = TModuloDatos::EjecutarSentenciaADOSQL(nullptr, "SELECT Nada FROM NOHAY", "", "Silenciosa");
    EXPECT_TRUE(r.startsWith("Error. No es posible ejecutar la sentencia SQL. Motivo: "));
    EXPECT_TRUE(warnings().isEmpty()) << s(warnings().join("\n"));
}

VOSKELT_STARTUP_BACKENDS(SqlStatementsTest);

}  // namespace
