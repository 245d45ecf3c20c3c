// Queries, inserts, the command queue, stored-statement parameters and the
// catalog services on a real database, both backends.
#include "components/QZLDatabase.h"
#include "components/QZLQuery.h"
#include "genew/datamodule/TModuloDatos.h"
#include "platform/db/Connection.h"
#include "tests/genew/framework/StartupFixture.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace startuptest;

// Starts the program as user ana before a test body runs, so the static services of TModuloDatos
// have an open form and database to work on. Results are read back with sql(), and messages shown
// to the user are checked through warnings() or user().messages, which pile up during a test.
class QueriesTest : public StartupTest {
protected:
    void SetUp() override
    {
        StartupTest::SetUp();
        // A skip raised in the base SetUp only leaves that function, so it has to be looked at
        // again here before anything is started.
        if (IsSkipped())
            return;
        startInstalled({"U=ana"});
        // An ASSERT inside startInstalled returns from that helper alone; without this check the
        // next line would run on a program that did not start.
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(form().InicioCorrecto) << s(warnings().join("\n"));
    }
    // Runs a statement and gives its result as one text: columns parted by "|", rows by CR LF,
    // with no separator after the last row. The second argument picks the database,
    // "DatabaseGeneral" being the other one used here.
    QString sql(const QString& statement, const QString& db = "Database")
    {
        return TModuloDatos::EjecutarSentenciaSQL(statement, db, QString());
    }
};

TEST_P(QueriesTest, InsertsKeepQuotes)
{
    // The first line names the table and the rest are field=value lines. The apostrophe is passed
    // undoubled, and with SustituirCRLF the "·" is stored as a line break, as the read of Texto
    // below shows.
    EXPECT_TRUE(TModuloDatos::InsertSQL("TEXTO\r\nCodigo=A1\r\nDescripcion=O'Brien\r\nTexto=uno·dos", "Database",
                                        "SustituirCRLF"));
    EXPECT_TRUE(TModuloDatos::InsertSQL("TEXTO\r\nCodigo=A2\r\nDescripcion=O'Brien", "Database", "NoSustituirComillaSimple"));
    EXPECT_EQ(s(sql("SELECT Codigo, Descripcion FROM TEXTO ORDER BY Codigo")), "A1|O'Brien\r\nA2|O'Brien");
    EXPECT_EQ(s(sql("SELECT Texto FROM TEXTO WHERE Codigo = 'A1'")), "uno\r\ndos");
    // Code A1 is taken by the first insert, so this one returns false. Silenciosa keeps the
    // failure from the user, which the empty warnings confirm.
    EXPECT_FALSE(TModuloDatos::InsertSQL("TEXTO\r\nCodigo=A1", "Database", "Silenciosa"));
    EXPECT_TRUE(warnings().isEmpty()) << s(warnings().join("\n"));
}

TEST_P(QueriesTest, TheCommandQueue)
{
    // The return value is the new Id as text, 1 for an empty queue. The parameters hold a line
    // break and quotes on purpose: both must come back unchanged from the row.
    EXPECT_EQ(s(TModuloDatos::InsertarComando("Imprimir", "ModuloDatos.EjecutarSentenciaSQL", "a=1\r\nb='x'", "Primas",
                                              "", "10:30:00", "I1")),
              "1");
    // EstadoFinalizado, given in the place of the parameters, makes the row start as Finalizado
    // instead of Encolado.
    EXPECT_EQ(s(TModuloDatos::InsertarComando("Otro", "F", "EstadoFinalizado", "", "", "", "")), "2");
    // The user comes from the U=ana start argument and the device from the startup settings,
    // neither being passed to InsertarComando. The second row ends in "|" because its Origen is
    // empty.
    EXPECT_EQ(s(sql("SELECT Id, Comando, Estado, CodigoUsuario, IdFromDevice, Origen FROM QMANAGER ORDER BY Id")),
              s("1|Imprimir|Encolado|ana|" + StartupSettings().NombreEquipo + "|Primas\r\n2|Otro|Finalizado|ana|" +
                StartupSettings().NombreEquipo + "|"));
    EXPECT_EQ(s(sql("SELECT Parametros FROM QMANAGER WHERE Id = 1")), "a=1\r\nb='x'");
    // The time is a time on the zero date.
    EXPECT_EQ(s(sql("SELECT Hora FROM QMANAGER WHERE Id = 1")), "30/12/1899 10:30:00");
}

// A number another program took between the read of the highest Id and the
// insert is tried again without a word; a queue that refuses every row is
// told once, after the last try.
TEST_P(QueriesTest, TheCommandQueueRetriesSilentlyAndTellsOnce)
{
    ASSERT_EQ(s(TModuloDatos::InsertarComando("Primero", "F", "", "", "", "", "")), "1");
    db::Connection* c = form().Database->Handle();
    bool tomado = false;
    // Plays the other program: once the read of the highest Id has succeeded, it takes number 2
    // before the insert can. The flag limits this to the first read; without it the read of the
    // retry would insert 2 a second time.
    const int escucha = db::AddStatementListener([&](const db::StatementLogEntry& e) {
        if (tomado || !e.statement.contains("MAX(Id) FROM QMANAGER") || !e.error.isEmpty())
            return;
        tomado = true;
        c->exec("INSERT INTO QMANAGER (Id, Comando) VALUES (2, 'Otro programa')");
    });
    const QString id = TModuloDatos::InsertarComando("Segundo", "F", "", "", "", "", "");
    // The listener captures locals by reference and must not outlive them; it is also out of the
    // way for the statements that follow.
    db::RemoveStatementListener(escucha);
    EXPECT_TRUE(tomado);
    // The first read finds 1 and the insert of 2 collides; the second read finds 2, so the row
    // goes in as 3.
    EXPECT_EQ(s(id), "3");
    EXPECT_EQ(s(sql("SELECT Id, Comando FROM QMANAGER ORDER BY Id")), "1|Primero\r\n2|Otro programa\r\n3|Segundo");
    EXPECT_TRUE(warnings().isEmpty()) << s(warnings().join("\n"));

    const QString base = form().Database->DatabaseName();
    // A trigger that refuses inserts makes each try fail, whatever number it carries. The two
    // databases need different statements: SQLite raises the error in the trigger body, PostgreSQL
    // needs a separate trigger function.
    if (GetParam().backend == Backend::SQLite) {
        c->execNative("CREATE TRIGGER \"" + base + "\".lleno BEFORE INSERT ON QMANAGER "
                      "BEGIN SELECT RAISE(ABORT, 'cola llena'); END", {});
    } else {
        // PostgreSQL keeps the case of a quoted name, so the schema has to be written in lower
        // case here; the unquoted table name folds to lower case by itself.
        const QString esquema = "\"" + base.toLower() + "\"";
        c->execNative("CREATE FUNCTION " + esquema + ".lleno() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                      "RAISE EXCEPTION 'cola llena'; END $$", {});
        c->execNative("CREATE TRIGGER lleno BEFORE INSERT ON " + esquema + ".qmanager FOR EACH ROW EXECUTE "
                      "FUNCTION " + esquema + ".lleno()", {});
    }
    // Failure is told by the word "Error" in place of the Id, so a caller must compare before
    // using the result as a number.
    EXPECT_EQ(s(TModuloDatos::InsertarComando("Tercero", "F", "", "", "", "", "")), "Error");
    // Two messages in total, however many tries were made: first the reason given by the database,
    // then the statement that failed.
    ASSERT_EQ(user().messages.size(), 2u) << s(warnings().join("\n"));
    EXPECT_EQ(s(user().messages[0].kind), "A");
    EXPECT_TRUE(user().messages[0].text.contains("cola llena")) << s(user().messages[0].text);
    EXPECT_TRUE(user().messages[1].text.startsWith("Hay un error en la siguiente Sentencia SQL: \r\nINSERT INTO QMANAGER"))
        << s(user().messages[1].text);
    EXPECT_EQ(s(sql("SELECT COUNT(*) FROM QMANAGER")), "3");
}

TEST_P(QueriesTest, QueryComponentsRunCreateAndReport)
{
    TQZLQuery q(&form());
    // The comparison with NULL would match no row in standard SQL. EjecutarQuery rewrites it in
    // the query's own text, which is why q.SQL is looked at after the run.
    q.SQL.SetText("SELECT Codigo, Descripcion FROM MONEDA WHERE Abreviatura = NULL");
    EXPECT_TRUE(TModuloDatos::EjecutarQuery(&q, ""));  // MONEDA created on the way
    EXPECT_TRUE(q.Active());
    EXPECT_TRUE(q.SQL.Text().contains(" IS NULL "));
    EXPECT_TRUE(form().Database->Handle()->tableExists("MONEDA"));

    // MONEDA has no column Nada, so the statement fails whenever it is run. The same text serves
    // the silent run, the run that reports and the one inside a transaction.
    q.SQL.SetText("UPDATE MONEDA SET Nada = 1");
    EXPECT_FALSE(TModuloDatos::EjecutarQuery(&q, "Silencio"));
    // Checked before the next run because messages add up: the two counted below must both come
    // from the run without Silencio.
    EXPECT_TRUE(warnings().isEmpty());
    EXPECT_FALSE(TModuloDatos::EjecutarQuery(&q, ""));
    ASSERT_EQ(user().messages.size(), 2u);
    EXPECT_TRUE(user().messages[0].text.startsWith("¡No es posible ejecutar la sentencia SQL. Motivo: "));
    EXPECT_TRUE(user().messages[1].text.startsWith("Hay un error en la siguiente Sentencia SQL: \r\nUPDATE MONEDA"));
    // A failure inside the program's transaction marks it failed.
    ASSERT_TRUE(form().IniciarTransaccion());
    // Silencio holds back the message but not the mark on the transaction, so the caller can still
    // see that it must not be confirmed.
    EXPECT_FALSE(TModuloDatos::EjecutarQuery(&q, "Silencio"));
    EXPECT_TRUE(form().TransaccionFallida());
    // Ending the transaction also clears the failed mark, and the inserts below then run outside
    // it.
    EXPECT_TRUE(form().FinalizarTransaccionSinCambiosSinConfirmar());
    EXPECT_FALSE(form().TransaccionFallida());

    // The rows of a query copied into its owner's temporary table.
    sql("INSERT INTO MONEDA (Codigo, Abreviatura, Descripcion, Decimales, Cambio) VALUES (1, 'EUR', 'Euro', 2, 1)");
    sql("INSERT INTO MONEDA (Codigo, Abreviatura, Descripcion, Decimales, Cambio) VALUES (2, 'USD', 'Dólar', 2, 1.08)");
    // Declared before the query so that the query is destroyed first, while its owner still
    // exists. The owner's object name becomes the end of the temporary table's name.
    QWidget ventana;
    ventana.setObjectName("fPRIMLIST");
    TQZLQuery t(&ventana);
    t.SQL.SetText("SELECT Codigo, Descripcion, Cambio FROM MONEDA");
    ASSERT_TRUE(TModuloDatos::EjecutarQuery(&t, "Open,Temporal")) << s(warnings().join("\n"));
    // The query no longer reads MONEDA: its text has been replaced by a read of the copy, which
    // lives in the general database.
    EXPECT_EQ(s(t.SQL.Text().trimmed()), s("SELECT * FROM " + general + ".dbo.TEMP000001_fPRIMLIST"));
    EXPECT_EQ(t.RecordCount(), 2);
    EXPECT_EQ(s(sql("SELECT Descripcion FROM TEMP000001_fPRIMLIST ORDER BY Codigo", "DatabaseGeneral")), "Euro\r\nDólar");
}

// Computed columns, whose type the database names loosely or not at all,
// get a column that holds their values in the copy.
TEST_P(QueriesTest, TheCopyOfAQueryHoldsItsComputedColumns)
{
    sql("INSERT INTO MONEDA (Codigo, Abreviatura, Descripcion, Decimales, Cambio) VALUES (1, 'EUR', 'Euro', 2, 1)");
    sql("INSERT INTO MONEDA (Codigo, Abreviatura, Descripcion, Decimales, Cambio) VALUES (2, 'USD', 'Dólar', 2, 1.08)");
    QWidget ventana;
    ventana.setObjectName("fPRIMLIST");
    TQZLQuery t(&ventana);
    // Grouping by Codigo gives one group per currency, so Cuantos is 1 and Total equals that
    // currency's Cambio. The columns cover a joined text, a constant, a count, a sum and a
    // maximum.
    t.SQL.SetText("SELECT Codigo, Descripcion + ' (' + Abreviatura + ')' AS Nombre, 'fijo' AS Marca, COUNT(*) AS "
                  "Cuantos, SUM(Cambio) AS Total, MAX(Decimales) AS Mayor FROM MONEDA GROUP BY Codigo, Descripcion, "
                  "Abreviatura");
    ASSERT_TRUE(TModuloDatos::EjecutarQuery(&t, "Open,Temporal")) << s(warnings().join("\n"));
    EXPECT_EQ(t.RecordCount(), 2);
    // Reading the copy directly shows what was really stored: the sum 1.08 comes back as 1,08, so
    // the column kept its decimals.
    EXPECT_EQ(s(sql("SELECT Codigo, Nombre, Marca, Cuantos, Total, Mayor FROM TEMP000001_fPRIMLIST ORDER BY Codigo",
                    "DatabaseGeneral")),
              "1|Euro (EUR)|fijo|1|1|2\r\n2|Dólar (USD)|fijo|1|1,08|2");
    EXPECT_TRUE(warnings().isEmpty()) << s(warnings().join("\n"));
}

TEST_P(QueriesTest, StoredStatementParametersAndFormats)
{
    sql("INSERT INTO MONEDA (Codigo, Abreviatura, Descripcion, Decimales, Cambio) VALUES (1, 'EUR', 'Euro', 2, 1)");
    TQZLQuery q(&form());
    // The two parameter markers differ in their sign, and the first carries a suffix in
    // parentheses that has to be gone from the text once the values are assigned.
    q.SQL.SetText("SELECT Descripcion FROM MONEDA WHERE Codigo = :#Cod(3) AND Abreviatura = :$Abr");
    // Values are parted by "|" and taken in the order of the markers: 1 goes to Codigo and EUR to
    // Abreviatura.
    TModuloDatos::AsignaParametrosQuery(&q, "1|EUR");
    EXPECT_FALSE(q.SQL.Text().contains("(3)"));
    ASSERT_TRUE(TModuloDatos::EjecutarQuery(&q, "Open"));
    EXPECT_EQ(s(q.Fields(0)->AsString()), "Euro");

    // Instrucciones holds lines of its own. This format is offered in two applications and has an
    // empty user list, which leaves it open to both users asked about below; Costes names luis
    // alone.
    sql("INSERT INTO FILTRO (NombreTabla, Descripcion, Instrucciones) VALUES ('SQL', 'Bonos del mes', "
        "'AplicacionesContenedoras=Primas,Produccion\r\nUsuariosAutorizados=')");
    sql("INSERT INTO FILTRO (NombreTabla, Descripcion, Instrucciones) VALUES ('SQL', 'Costes', "
        "'AplicacionesContenedoras=Primas\r\nUsuariosAutorizados=luis')");
    // Stored under another NombreTabla, so it must stay out of the ConsultasSQL lists.
    sql("INSERT INTO FILTRO (NombreTabla, Descripcion, Instrucciones) VALUES ('GeneradorInformes', 'Informe', '')");
    // With user and application empty nothing is filtered, so even the format reserved for luis is
    // listed. The list ends in CR LF, also after its last name.
    EXPECT_EQ(s(TModuloDatos::GetFormatosPersonalizados("", "", "ConsultasSQL")), "Bonos del mes\r\nCostes\r\n");
    EXPECT_EQ(s(TModuloDatos::GetFormatosPersonalizados("ana", "Primas", "ConsultasSQL")), "Bonos del mes\r\n");
    EXPECT_EQ(s(TModuloDatos::GetFormatosPersonalizados("luis", "Primas", "ConsultasSQL")), "Bonos del mes\r\nCostes\r\n");
}

TEST_P(QueriesTest, CatalogServicesAndClauses)
{
    // The results are not used: reading a table is enough to create it when it is missing, and the
    // catalog calls below ask about both.
    sql("SELECT Codigo FROM MONEDA");
    sql("SELECT Codigo FROM TEXTO");
    // The tables share Codigo and Descripcion. The third argument leaves out Codigo, whatever its
    // case, and Descripcion remains.
    EXPECT_EQ(s(TModuloDatos::GetCommonFields("MONEDA", "TEXTO", "codigo")), "Descripcion");
    EXPECT_EQ(s(TModuloDatos::TipoObjetoSQLServer("dbo.MONEDA", "Database")), "Table");
    EXPECT_EQ(s(TModuloDatos::TipoObjetoSQLServer("fnKessar_StockArticulo", "Database")), "Function");
    EXPECT_EQ(s(TModuloDatos::TipoObjetoSQLServer("NOHAY", "Database")), "Other");
    // For several tables the names common to them come back, so Abreviatura and Texto are absent.
    // This list ends in a separator; the extended form below does not.
    EXPECT_EQ(s(TModuloDatos::NombreCamposTabla("MONEDA,TEXTO")), "Codigo;Descripcion;");
    EXPECT_EQ(s(TModuloDatos::NombreCamposTabla("MONEDA", "CfgExtendida")),
              "Codigo,ftInteger,4;Abreviatura,ftString,10;Descripcion,ftString,40;Decimales,ftInteger,4;Cambio,ftFloat,13");

    // A value is a range "from|to", and an empty side leaves that end open: "|5" gives only Codigo
    // <= 5. The text is passed as a variable because the call rewrites it in the order of the
    // table's fields, as the check after it shows.
    QString valores = "Descripcion=A|M\r\nCodigo=|5";
    EXPECT_EQ(s(TModuloDatos::GetClausulaWHERETabla("MONEDA", valores, "", "SinInterfaz,FormatoINI")),
              "WHERE Codigo <= 5 AND Descripcion >= 'A' AND Descripcion <= 'M'");
    EXPECT_EQ(s(valores), "Codigo=|5\r\nDescripcion=A|M");
    // Without FormatoINI the lines go by field position: the second line belongs to Abreviatura,
    // the second field of MONEDA. The apostrophe is doubled for the statement, and the alias M
    // qualifies the column.
    QString uno = "\r\nO'Neil|\r\n\r\n\r\n";
    EXPECT_EQ(s(TModuloDatos::GetClausulaWHERETabla("MONEDA AS M", uno, "", "SinInterfaz,CamposCualificados")),
              "WHERE M.Abreviatura >= 'O''Neil'");
    // With no values and without SinInterfaz the answer is the word "Cancelar" and not a clause,
    // so it must be told apart before being added to a statement.
    QString nada;
    EXPECT_EQ(s(TModuloDatos::GetClausulaWHERETabla("MONEDA", nada, "", "")), "Cancelar");
}

TEST_P(QueriesTest, AWindowsQueriesMoveToAnotherCompany)
{
    ASSERT_TRUE(form().CreacionBDEmpresaOK(3));
    QWidget ventana;
    ventana.setObjectName("fPRIMCONS");
    // The query is owned by the window and not deleted here. CambiarBaseDatosForm receives just
    // the window and has to reach the query through it.
    auto* q = new TQZLQuery(&ventana);
    q->SQL.SetText("SELECT COUNT(*) FROM MONEDA");
    EXPECT_TRUE(TModuloDatos::CambiarBaseDatosForm(&ventana, 3));
    // The name set on the query carries a leading "?", while the connection it ends up using,
    // checked below, reports the plain database name.
    EXPECT_EQ(s(q->DatabaseName()), s("?" + modelo + "3"));
    ASSERT_TRUE(TModuloDatos::EjecutarQuery(q, "Open"));  // MONEDA created in that company's database
    EXPECT_EQ(s(q->ActiveConnection().database()), s(modelo + "3"));
}

// Bodies written with TEST_P run only when their suite is instantiated; without this line none of
// the tests above would run.
VOSKELT_STARTUP_BACKENDS(QueriesTest);

}  // namespace
