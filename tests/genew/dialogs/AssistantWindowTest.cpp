// The assistant's conversation window against a fake AI service on
// 127.0.0.1 and the model's queries run on both backends: the response
// chain, numbered datasets, refused statements and secrets, the SQL console's
// statement, one question at a time.
#include "genew/ai/ClienteIA.h"
#include "genew/ai/ConsultaIA.h"
#include "genew/dialogs/TfGENECIAG.h"
#include "genew/framework/AjustesArranque.h"
#include "tests/genew/dialogs/AsistenteFalso.h"
#include "tests/genew/framework/FrameworkFixture.h"
#include "tests/platform/db/DbTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QFile>
#include <QPointer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {


// Every text value of a request body, so that a test can look for what was
// sent whatever the body's layout.
void Textos(const QJsonValue& v, QStringList& out)
{
    // Only text values are collected: keys, numbers and booleans are left out.
    if (v.isString())
        out << v.toString();
    else if (v.isArray())
        for (const QJsonValue& e : v.toArray())
            Textos(e, out);
    else if (v.isObject())
        for (const QJsonValue& e : v.toObject())
            Textos(e, out);
}
QString TextoCuerpo(const PeticionRecibida& p)
{
    QStringList out;
    // Parsing undoes the JSON escapes, so tests can search for real line breaks and quotes.
    Textos(QJsonDocument::fromJson(p.cuerpo).object(), out);
    return out.join(QLatin1Char('\n'));
}

// Each test gets a database with two operators and three tables of values that must not leave it,
// and a query service that runs the model's statements on that database. Tests that need other
// limits replace servicios.ConsultarDatos before they build the window.
class AssistantWindow : public dbtest::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // The statements below dereference m_db, so nothing is prepared when there is no
        // connection.
        if (!m_db)
            return;
        createOperario();
        // The password, the key and the amount 98765 are distinctive texts, so that finding one of
        // them in a request or a page can only mean a leak.
        for (const char* sql :
             {"INSERT INTO OPERARIO (CodigoOperario, Nombre) VALUES ('1', 'Ana')",
              "INSERT INTO OPERARIO (CodigoOperario, Nombre) VALUES ('2', 'Luis')",
              "CREATE TABLE dbo.USUARIO (Codigo VARCHAR(10) DEFAULT '', ClaveAcceso VARCHAR(40) DEFAULT '' NULL)",
              "INSERT INTO USUARIO (Codigo, ClaveAcceso) VALUES ('ADMIN', 'clave-secreta')",
              "CREATE TABLE dbo.PARAGENE (CfgIAG TEXT DEFAULT '' NULL)",
              "INSERT INTO PARAGENE (CfgIAG) VALUES ('ChatGPTAPIKey=sk-ventana')",
              "CREATE TABLE dbo.NOMINA (Importe INTEGER DEFAULT 0 NULL)",
              "INSERT INTO NOMINA (Importe) VALUES (98765)"})
            m_db->exec(QString::fromLatin1(sql));
        servicios.ConfiguracionIA = [] { return QStringLiteral("ChatGPTAPIKey=sk-ventana\r\nLangModel=gpt-x\r\n"); };
        // These permissions bar NOMINA and hide ClaveAcceso, whatever the case. PARAGENE is in
        // neither rule, so its refusal in the tests has to come from EjecutarConsultaIA itself.
        servicios.ConsultarDatos = [this](const QString& sql) {
            PermisosConsultaIA p;
            p.BaseDatos = m_dbName;
            p.TablaAccesible = [](const QString& t) { return t.compare("NOMINA", Qt::CaseInsensitive) != 0; };
            p.CampoOculto = [](const QString& c) { return c.compare("ClaveAcceso", Qt::CaseInsensitive) == 0; };
            return EjecutarConsultaIA(*m_db, sql, p);
        };
    }
    int Operarios() { return m_db->exec("SELECT COUNT(*) AS N FROM OPERARIO").value(0, u"N").toInt(); }

    ServiciosVentanaIA servicios;
};

// Five questions make seven requests. The first two take two calls each, one for the statement and
// one to present its rows; the third takes one, as it finds no rows; the two that name datasets
// take one each, as no statement is asked for.
TEST_P(AssistantWindow, GeneralQuestionsRunTheQueryKeepDatasetsAndFollowTheResponseChain)
{
    AsistenteFalso ia;
    // One text is used up per request, not per question, so the order here must follow the calls:
    // the sixth text answers the fourth question.
    ia.respuestas = {
        Sql("SELECT CodigoOperario, Nombre FROM OPERARIO ORDER BY CodigoOperario"), "Hay dos operarios.",
        Sql("SELECT Nombre FROM OPERARIO WHERE CodigoOperario = '2'"), "Es Luis.",
        Sql("SELECT Nombre FROM OPERARIO WHERE 1 = 0"),
        "Luis figura en @1 y en @2.",
        "No tengo ese conjunto.",
        "Empezamos de nuevo.",
    };
    TfGENECIAG w(servicios);
    w.Params = "Origen:General";
    w.show();
    ASSERT_NE(w.Cliente(), nullptr);
    EXPECT_EQ(s(w.APIKey), "sk-ventana");
    EXPECT_EQ(ia.subidas, 3);  // the three structure files

    Preguntar(w, "¿Qué operarios hay?");
    Preguntar(w, "¿Quién es el 2?");
    Preguntar(w, "¿Y el 9?");
    // @2 is named twice and before @1, yet the request checked below carries each dataset once, in
    // number order.
    Preguntar(w, "Compara @2 con @1 y @2");
    Preguntar(w, "¿Y @7?");

    const auto q = ia.Preguntas();
    ASSERT_EQ(q.size(), 7);
    // The chain: none first, then each answer's id.
    EXPECT_EQ(s(AsistenteFalso::Anterior(q[0])), "");
    // Requests count from 0 and answer ids from 1, so q[1] must carry resp_1. The link also holds
    // across questions: q[2], the second question's statement, follows resp_2, the presentation of
    // the first.
    for (int i = 1; i < q.size(); ++i)
        EXPECT_EQ(s(AsistenteFalso::Anterior(q[i])), s(QStringLiteral("resp_%1").arg(i))) << i;
    EXPECT_TRUE(TextoCuerpo(q[1]).contains("El resultado de la pregunta: '¿Qué operarios hay?' es el siguiente dataset: "
                                           "CodigoOperario|Nombre\r\n1|Ana\r\n2|Luis. Muestra este resultado"));
    // A dataset question is answered from the stored rows, without a query.
    EXPECT_TRUE(TextoCuerpo(q[5]).contains("responde a esta pregunta: Compara @2 con @1 y @2. Estos son los conjuntos de "
                                           "datos: @1 | ¿Qué operarios hay?\r\nCodigoOperario|Nombre\r\n1|Ana\r\n2|Luis"
                                           "\r\n\r\n@2 | ¿Quién es el 2?\r\nNombre\r\nLuis"))
        << s(TextoCuerpo(q[5]));
    // An unknown number does not stop the question: it is sent with this text in place of the
    // rows.
    EXPECT_TRUE(TextoCuerpo(q[6]).contains(
        "Estos son los conjuntos de datos: No se han encontrado datasets para los identificadores indicados."));

    const QString c = w.TheConversation();
    EXPECT_TRUE(c.startsWith("\r\n\r\n---\r\n### <div class=\"ai-question\" data-question-id=\"question-1\">¿Qué "
                             "operarios hay?</div>\r\n\r\nHay dos operarios.\r\n\r\n<b>Id dataset: @1</b> [[SQLTOGGLE|ai-sql-"))
        << s(c);
    EXPECT_TRUE(c.contains("Es Luis.\r\n\r\n<b>Id dataset: @2</b> [[SQLTOGGLE|"));
    // An empty result gets the SQL block without a dataset id, and it takes no number: only two
    // datasets are stored after three queries.
    EXPECT_TRUE(c.contains("No existen datos para su consulta. Pruebe a reformular la pregunta.\r\n\r\n[[SQLTOGGLEBLOCK|"));
    EXPECT_TRUE(c.contains("data-question-id=\"question-5\">¿Y @7?</div>\r\n\r\nNo tengo ese conjunto."));
    // Every line feed that follows another character must follow a carriage return, whichever part
    // of the text it came from.
    EXPECT_FALSE(c.contains(QRegularExpression("[^\r]\n")));
    EXPECT_TRUE(w.Answer.contains("Mostrar SQL"));  // the page last rendered
    ASSERT_EQ(w.StoredDataSets().size(), 2);

    // Token rows for every question, with the tokens of both its calls.
    ASSERT_EQ(w.TokenUsage().size(), 5);
    // The first question used requests 1 and 2, which report 10 and 20 input tokens. The fifth
    // used only request 7, hence 70 below.
    EXPECT_EQ(w.TokenUsage()[0].InputTokens, 10 + 20);
    EXPECT_EQ(w.TokenUsage()[0].OutputTokens, 1 + 2);
    EXPECT_EQ(w.TokenUsage()[4].InputTokens, 70);

    // A new conversation: the chain, the datasets and the questions start again.
    w.pbNuevoClick();
    EXPECT_TRUE(w.TheConversation().isEmpty());
    EXPECT_TRUE(w.StoredDataSets().isEmpty());
    Preguntar(w, "Hola");
    const auto q2 = ia.Preguntas();
    ASSERT_EQ(q2.size(), 8);
    EXPECT_EQ(s(AsistenteFalso::Anterior(q2[7])), "");
    EXPECT_TRUE(w.TheConversation().contains("data-question-id=\"question-1\">Hola</div>"));
    // The token rows outlive the conversation: five from the first one and one from the second,
    // which is told apart by its ConversationId.
    ASSERT_EQ(w.TokenUsage().size(), 6);
    EXPECT_EQ(w.TokenUsage()[5].ConversationId, 2);
    EXPECT_TRUE(w.TokenPage().contains("Conversación N.</span>2"));
    EXPECT_TRUE(w.TokenPage().contains("¿Qué operarios hay?"));
}

TEST_P(AssistantWindow, StatementsTheModelWritesChangeNothingAndSecretsNeverReachTheService)
{
    AsistenteFalso ia;
    // The first two try to write, the second behind a harmless SELECT. The next three read a
    // hidden column, the settings and a barred table. In the last three the result's columns are
    // called Nombre, x and b, so a check on the names of the result alone would let the secrets
    // through.
    const QStringList sentencias = {"DELETE FROM OPERARIO", "SELECT 1; DELETE FROM OPERARIO",
                                    "SELECT Codigo, ClaveAcceso FROM USUARIO", "SELECT CfgIAG FROM PARAGENE",
                                    "SELECT Importe FROM NOMINA",
                                    // the secrets under other names
                                    "SELECT Nombre FROM OPERARIO WHERE 1 = 0 UNION ALL SELECT * FROM PARAGENE",
                                    "WITH p (x) AS (SELECT * FROM PARAGENE) SELECT x FROM p",
                                    "WITH u (a, b) AS (SELECT * FROM USUARIO) SELECT b FROM u"};
    for (const QString& sql : sentencias)
        ia.respuestas << Sql(sql);
    TfGENECIAG w(servicios);
    w.Params = "Origen:General";
    w.show();
    // The question carries only the first twelve characters of the statement, enough to tell the
    // questions apart without naming a secret's value.
    for (const QString& sql : sentencias)
        Preguntar(w, "Pregunta sobre " + sql.left(12));

    EXPECT_EQ(Operarios(), 2);
    EXPECT_EQ(ia.Preguntas().size(), sentencias.size());  // no presentation of refused rows
    EXPECT_EQ(w.TheConversation().count("Se ha producido un error al extraer los datos: Error"), sentencias.size());
    // A refused statement is still kept in the conversation, so the user can see what the model
    // wrote.
    EXPECT_EQ(w.TheConversation().count("[[SQLTOGGLEBLOCK|"), sentencias.size());
    EXPECT_TRUE(w.StoredDataSets().isEmpty());
    // This covers the uploads as well as the questions. Only bodies are searched, because the key
    // itself has to travel in the authorization header.
    for (const auto& p : ia.servicio.peticiones)
        for (const char* secreto : {"clave-secreta", "sk-ventana", "98765"})
            EXPECT_FALSE(p.cuerpo.contains(secreto)) << secreto;
    for (const char* secreto : {"clave-secreta", "98765"})
        EXPECT_FALSE(w.Answer.contains(secreto));
}

// A query the model wrote without an end leaves the window answering: the
// conversation says it was stopped, or that its rows were cut, and the cut
// rows are the dataset the model presents.
TEST_P(AssistantWindow, AQueryWithoutEndIsStoppedOrItsRowsCutAndTheConversationSaysSo)
{
    // Replaces the fixture's service with tight limits, half a second and five rows, and returns
    // the notice beside the rows so that the window can show it apart from the data.
    servicios.ConsultarDatos = [this](const QString& sql) {
        PermisosConsultaIA p;
        p.BaseDatos = m_dbName;
        p.TiempoMaximo = std::chrono::milliseconds(500);
        p.FilasMaximas = 5;
        QString aviso;
        const QString datos = EjecutarConsultaIA(*m_db, sql, p, &aviso);
        return DatosConsultaIA(datos, aviso);
    };
    // The recursion has no end. COUNT needs every row before it gives one, so only the time limit
    // can stop it; the plain SELECT gives rows as it goes and meets the row limit first.
    const QString sinFin = "WITH r (n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r) ";
    AsistenteFalso ia;
    // The stopped query uses one answer, since there are no rows to present; the cut one uses the
    // other two.
    ia.respuestas = {Sql(sinFin + "SELECT COUNT(*) AS c FROM r"), Sql(sinFin + "SELECT n FROM r"),
                     "Los primeros números."};
    TfGENECIAG w(servicios);
    w.Params = "Origen:General";
    w.show();
    {
        // The braces end this object before the second question, whose query is cut without a
        // statement failure.
        const testsupport::ExpectStatementFailures fallos;
        Preguntar(w, "¿Cuántos números hay?");
    }
    Preguntar(w, "¿Qué números hay?");

    const QString c = w.TheConversation();
    // The limit of 500 milliseconds is told in seconds with a decimal comma.
    EXPECT_TRUE(c.contains("¿Cuántos números hay?</div>\r\n\r\nSe ha producido un error al extraer los datos: Error: la "
                           "consulta se ha detenido porque tardaba más de 0,5 segundos.\r\n\r\n[[SQLTOGGLEBLOCK|"))
        << s(c);
    EXPECT_TRUE(c.contains("¿Qué números hay?</div>\r\n\r\nLos primeros números.\r\n\r\n*La consulta devolvía más "
                           "de 5 filas: solo se han tomado las 5 primeras.*\r\n\r\n<b>Id dataset: @1</b> [[SQLTOGGLE|"))
        << s(c);
    // The stopped query stored nothing, so the cut one is @1.
    ASSERT_EQ(w.StoredDataSets().size(), 1);
    EXPECT_EQ(s(w.StoredDataSets()[0].DataSetText), "n\r\n1\r\n2\r\n3\r\n4\r\n5");
    const auto q = ia.Preguntas();
    ASSERT_EQ(q.size(), 3);
    // The model gets the header and the five rows with no notice among them; the notice is for the
    // conversation only.
    EXPECT_TRUE(TextoCuerpo(q[2]).contains("es el siguiente dataset: n\r\n1\r\n2\r\n3\r\n4\r\n5. Muestra"))
        << s(TextoCuerpo(q[2]));
    // Besides proving that the rows are intact, this shows that the connection still works after a
    // statement was stopped on it.
    EXPECT_EQ(Operarios(), 2);
}

// The program's own query service takes the rows of a query without end up
// to its bound and says they were cut.
TEST_P(AssistantWindow, TheProgramsQueryServiceCutsTheRowsOfAQueryWithoutEnd)
{
    FrameworkFixture f;
    f.form->ParDatabase.Conexion = m_db.get();
    f.form->CodigoEmpresaActual = 0;
    // The settings are shared by the whole test program, so the alias is put back right after the
    // call, before an assertion can leave the test.
    const QString modelo = StartupSettings().AliasBaseDatosModelo;
    StartupSettings().AliasBaseDatosModelo = m_dbName;
    const DatosConsultaIA d =
        ServiciosVentanaIAPrograma().ConsultarDatos("WITH r (n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r) SELECT n FROM r");
    StartupSettings().AliasBaseDatosModelo = modelo;
    const QStringList filas = d.Texto.split("\r\n");
    // One header line and 10000 rows. The recursion counts from 1, so the last row kept is 10000.
    ASSERT_EQ(filas.size(), 1 + 10000) << s(d.Texto.left(200));
    EXPECT_EQ(s(filas.last()), "10000");
    EXPECT_EQ(s(d.Aviso), "La consulta devolvía más de 10000 filas: solo se han tomado las 10000 primeras.");
}

// The TEST_P cases above run once for each backend; the suites below are plain tests and use no
// database.
VOSKELT_DB_BACKENDS(AssistantWindow);

// Only the settings are filled in. The tests that use it open the window with origins other than
// General, so no query service is needed.
ServiciosVentanaIA SinBaseDatos()
{
    ServiciosVentanaIA s;
    s.ConfiguracionIA = [] { return QStringLiteral("ChatGPTAPIKey=sk-x\r\nLangModel=gpt-x"); };
    return s;
}

// An answer that is an error is shown as a message and leaves the window open for another try; a
// statement closes the window and is left in Answer for the caller.
TEST(AssistantWindowConsole, TheConsoleGetsOneLaidOutStatementAndAnErrorLeavesAnswerEmpty)
{
    AsistenteFalso ia;
    ia.respuestas = {"Error: no sé qué tabla es.", Sql("select a\nfrom b inner join c on x = y and z = 1")};
    TfGENECIAG w(SinBaseDatos());
    w.Params = "Origen:GetTransactSQL(FullAccess)";
    w.show();
    EXPECT_FALSE(w.pbNuevo->isEnabled());
    EXPECT_FALSE(w.PageControl1->isTabVisible(1));

    Preguntar(w, "Borra los partes viejos");
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(w.Answer.isEmpty());
    ASSERT_FALSE(testsupport::defaultUser().messages.empty());
    EXPECT_EQ(s(testsupport::defaultUser().messages.back().text), "Error: no sé qué tabla es.");

    Preguntar(w, "Otra vez");
    EXPECT_FALSE(w.isVisible());
    // The layout puts FROM, INNER JOIN, ON and AND in capitals at the start of their own lines,
    // the last two indented by two blanks. The leading select keeps the case the model wrote.
    EXPECT_EQ(s(w.Answer), "select a\r\nFROM b\r\nINNER JOIN c\r\n  ON x = y\r\n  AND z = 1");
    // This origin keeps no token rows, although the service reported usage for both answers.
    EXPECT_TRUE(w.TokenUsage().isEmpty());
    const auto q = ia.Preguntas();
    ASSERT_EQ(q.size(), 2);
    // The error was an answer too, so the second try follows it in the chain and the model knows
    // what it replied.
    EXPECT_EQ(s(AsistenteFalso::Anterior(q[1])), "resp_1");

    // The exit button gives the caller nothing.
    TfGENECIAG w2(SinBaseDatos());
    w2.Params = "Origen:GetTransactSQL";
    w2.show();
    // Answer is filled by hand so that the check proves the exit button empties it.
    w2.Answer = "x";
    w2.pbSalirClick();
    EXPECT_TRUE(w2.Answer.isEmpty());
}

TEST(AssistantWindowConsole, EnterTwiceSendsOneQuestionAndEscWhileBusyKeepsTheWindowOpen)
{
    AsistenteFalso ia;
    TfGENECIAG w(SinBaseDatos());
    w.AttachedFile = "datos.csv";
    w.Params = "Origen:TQZLDBGrid";
    w.show();
    EXPECT_EQ(ia.subidas, 1);
    const auto antes = ia.servicio.peticiones.size();
    // The service falls silent only after the upload has succeeded. The question then stays
    // pending until the 1500 ms limit, which leaves time for the second Enter and for Esc.
    ia.servicio.silencioso = true;
    TOpenAIClient::SetEsperaMaxima(1500);

    w.edPrompt->setPlainText("¿Cuántas filas?");
    w.edPrompt->setFocus();
    QTest::keyClick(w.edPrompt, Qt::Key_Return);
    QTest::keyClick(w.edPrompt, Qt::Key_Return);
    EXPECT_TRUE(w.RequestInProgress());
    EXPECT_EQ(w.edPrompt->toPlainText(), "¿Cuántas filas?");  // Enter wrote no line break
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(s(w.StatusText()), "Espere a que termine la consulta en curso.");

    w.WaitForRequest();
    // The two Enter presses produced a single request.
    EXPECT_EQ(ia.servicio.peticiones.size(), antes + 1);
    // The failure is shown; the question stays in the memo and out of the conversation.
    ASSERT_FALSE(testsupport::defaultUser().messages.empty());
    EXPECT_EQ(s(testsupport::defaultUser().messages.back().kind), "M");
    EXPECT_TRUE(w.TheConversation().isEmpty());
    EXPECT_EQ(w.edPrompt->toPlainText(), "¿Cuántas filas?");
    // The failed question still leaves a token row. With the request over, Esc closes the window.
    ASSERT_EQ(w.TokenUsage().size(), 1);
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible());
}

TEST(AssistantWindowConsole, AConversationThatCouldNotStartRefusesQuestionsAndAPageMessageDeletesTheLastQuestion)
{
    AsistenteFalso ia;
    ia.respuestas = {"Uno", "Dos"};
    {
        TfGENECIAG w(SinBaseDatos());
        // The fake installation has no such file, so the conversation cannot start and the window
        // stays open without a client.
        w.AttachedFile = "no-existe.csv";
        w.Params = "Origen:TfGENEPREV";
        w.show();
        EXPECT_EQ(w.Cliente(), nullptr);
        w.edPrompt->setPlainText("Hola");
        w.pbEnviarClick();
        ASSERT_FALSE(testsupport::defaultUser().messages.empty());
        EXPECT_EQ(s(testsupport::defaultUser().messages.back().text), "La conversación no ha sido iniciada.");
        // The question is refused in the window, before anything is sent.
        EXPECT_TRUE(ia.Preguntas().isEmpty());
    }
    TfGENECIAG w(SinBaseDatos());
    w.AttachedFile = "datos.csv";
    w.Params = "Origen:TfGENEPREV";
    w.show();
    Preguntar(w, "Primera");
    // The question carries markup, which the page must show as text and not run.
    Preguntar(w, "Segunda <img src=x onerror=alert(1)>");
    EXPECT_TRUE(w.Answer.contains("&lt;img src=x onerror=alert(1)&gt;"));
    w.WebMessageReceived(R"({"type":"print-start"})");
    EXPECT_TRUE(w.PrintInProgress());
    // Between print-start and print-end the window refuses to close.
    w.close();
    EXPECT_TRUE(w.isVisible());
    w.WebMessageReceived(R"({"type":"print-end"})");
    // The id is the data-question-id written in the conversation, numbered from 1, so this removes
    // the second question with its answer and leaves the first.
    w.WebMessageReceived(R"({"type":"delete-question","questionId":"question-2"})");
    EXPECT_FALSE(w.TheConversation().contains("Segunda"));
    EXPECT_FALSE(w.Answer.contains("Segunda"));
    EXPECT_TRUE(w.TheConversation().trimmed().endsWith("Uno"));
    // The chain goes on from the deleted answer.
    Preguntar(w, "Tercera");
    EXPECT_EQ(s(AsistenteFalso::Anterior(ia.Preguntas().last())), "resp_2");

    // Saving the page as a PDF writes one.
    QTemporaryDir d;
    // The callback has already run when ExportToPdf returns: fin is checked without waiting, and
    // the lambda can hold references to these locals.
    bool fin = false, exito = false;
    EXPECT_TRUE(w.ExportToPdf(d.filePath("c.pdf"), [&](bool ok) { fin = true; exito = ok; }));
    EXPECT_TRUE(fin && exito);
    QFile pdf(d.filePath("c.pdf"));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.read(5) == "%PDF-");
}

}  // namespace

namespace {

// The conversation mailed as a PDF: the temporary file is handed over and
// deleted afterwards, handed over or not (the mail program gets a copy).
TEST(AssistantWindowMail, TheTemporaryPdfIsDeletedAfterTheHandOver)
{
    for (const bool entrega : {true, false}) {
        SCOPED_TRACE(entrega);
        ServiciosVentanaIA servicios;
        QString adjunto, asunto;
        // Recorded during the hand-over, because the file is gone by the time the button's handler
        // returns.
        bool existia = false;
        servicios.EnviarCorreo = [&](const QString& a, const QString&, const QString& archivo) {
            asunto = a;
            adjunto = archivo;
            existia = QFile::exists(archivo);
            return entrega;
        };
        TfGENECIAG w(servicios);
        // The message list is shared between tests, so only the messages added from here on count.
        const size_t antes = testsupport::defaultUser().messages.size();
        // Only a failed hand-over shows a message, so an answer is queued for that case alone.
        if (!entrega)
            testsupport::defaultUser().answer("I", "");
        w.pbEnviar2_EMailClick();
        EXPECT_EQ(s(asunto), "Conversación con IA sobre información empresarial");
        EXPECT_TRUE(adjunto.endsWith(".pdf")) << s(adjunto);
        EXPECT_TRUE(existia);
        EXPECT_FALSE(QFile::exists(adjunto));
        const auto& dichos = testsupport::defaultUser().messages;
        ASSERT_EQ(dichos.size() - antes, entrega ? 0u : 1u);
        if (!entrega) {
            EXPECT_EQ(s(dichos.back().text), "No se ha podido abrir el cliente de correo Outlook.");
        }
    }
}

TEST(AssistantWindowConsole, TheLauncherShowsItModalWithItsAnswerOrAsAWindowOfItsOwn)
{
    AsistenteFalso ia;
    QString params, adjunto;
    // Plays the user of the modal window: it notes what the launcher passed, leaves an Answer and
    // returns 1. For a dialog of another type it returns 0, and the checks below would fail.
    testsupport::defaultUser().dialog([&](QDialog& d) {
        auto* w = qobject_cast<TfGENECIAG*>(&d);
        if (!w)
            return 0;
        params = w->Params;
        adjunto = w->AttachedFile;
        w->Answer = "SELECT 1";
        return 1;
    });
    EXPECT_EQ(s(AbrirVentanaConsultaIA("datos.csv", "Origen:TQZLDBGrid", true)), "SELECT 1");
    EXPECT_EQ(s(params), "Origen:TQZLDBGrid");
    EXPECT_EQ(s(adjunto), "datos.csv");

    // A window of its own gives no answer and the launcher returns only an empty text, so the
    // window has to be found among the visible top-level widgets.
    EXPECT_TRUE(AbrirVentanaConsultaIA(QString(), "Origen:General", false).isEmpty());
    QPointer<TfGENECIAG> w;
    for (QWidget* t : QApplication::topLevelWidgets())
        if (auto* v = qobject_cast<TfGENECIAG*>(t); v && v->isVisible())
            w = v;
    ASSERT_TRUE(w);
    // Without an attachment, a general conversation takes the three structure files, separated by
    // semicolons.
    EXPECT_EQ(s(w->AttachedFile), "Database.txt;Forgkeys.txt;DBFuncs.txt");
    w->close();
    // Closing only schedules the deletion. No event loop is running here to carry it out, so the
    // event is delivered by hand, and the QPointer becomes null once the window is destroyed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.isNull());  // freed on close
}

}  // namespace
