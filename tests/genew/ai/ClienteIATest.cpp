/*
 * Drives TOpenAIClient, and the address settings around it, against a fake HTTP service whose rule
 * turns each received request into a canned answer. A test sets up files, caches and a rule, calls
 * the client, then checks both the returned value and the recorded requests, so the order and the
 * exact bytes sent count as behaviour. Addresses, cache folder, indexing pause and timeout are
 * static on the client and shared by all its instances, which is why the fixture sets them before
 * each test and puts them back afterwards. Failures are compared by their exact message text, and
 * the caches by reading the JSON files left on disk.
 */
#include "genew/ai/ClienteIA.h"
#include "genew/ai/ConfiguracionIA.h"
#include "genew/ai/PaginaIA.h"
#include "tests/genew/ai/ServicioFalso.h"
#include "tests/support/TestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Turns bytes into a std::string so that a failed comparison or a streamed message prints as
// readable text.
std::string s(const QByteArray& t) { return t.toStdString(); }

// The service as the tests need it: stores, indexing, uploads, answers and
// transcriptions that succeed, unless a test's rule says otherwise.
Contestacion Normal(const PeticionRecibida& p, int& subidas)
{
    // The comparison is exact, so attaching a file to a store, a POST to a longer path, falls
    // through to the final empty object.
    if (p.metodo == "POST" && p.ruta == "/v1/vector_stores")
        return {200, R"({"id":"vs_1"})"};
    // The slash after "files" matters: this answers the poll for one file, while a listing such as
    // /v1/vector_stores/vs_9/files?limit=100 doesn't match and gets the final empty object.
    if (p.metodo == "GET" && p.ruta.startsWith("/v1/vector_stores/") && p.ruta.contains("/files/"))
        return {200, R"({"status":"completed"})"};
    // The counter is raised before use, so the first upload of a test is file-1 and the next
    // file-2. An id that comes back unchanged therefore shows that no new upload took place.
    if (p.metodo == "POST" && p.ruta == "/v1/files")
        return {200, "{\"id\":\"file-" + QByteArray::number(++subidas) + "\"}"};
    // The output mixes what the client must sort out: a text, a refusal to leave out, an entry
    // with no content, and an entry with no type of its own whose text type is in capitals. The
    // expected result is "Hola" and "mundo" joined by a CRLF.
    if (p.metodo == "POST" && p.ruta == "/v1/responses")
        return {200, R"({"id":"resp_2","usage":{"input_tokens":12,"output_tokens":5},"output":[)"
                     R"({"type":"message","content":[{"type":"output_text","text":"Hola"},{"type":"refusal","text":"no"}]},)"
                     R"({"type":"file_search_call"},{"content":[{"type":"OUTPUT_TEXT","text":"mundo"}]}]})"};
    // The outer blanks and the spoken at signs are deliberate: the client has to trim the text and
    // rewrite it to "@2 y @3".
    if (p.metodo == "POST" && p.ruta == "/v1/audio/transcriptions")
        return {200, R"({"text":"  arroba dos y arroba 3 "})"};
    // An empty last page, so a reset against this rule finds no account files to delete.
    if (p.metodo == "GET" && p.ruta.startsWith("/v1/files"))
        return {200, R"({"data":[],"has_more":false})"};
    // Whatever isn't listed above succeeds with an empty object, including deletions and the
    // attaching of files to a store.
    return {200, "{}"};
}

// Shared ground for the tests that talk to the service. Each test gets a new instance, so the
// recorded requests, the upload counter and both folders start empty, whereas the client's static
// settings outlive the instance and have to be restored by hand.
class ClienteIATest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The rule reads the counter through this, so a test that replaces the rule and falls back
        // on Normal goes on numbering uploads where it left off.
        servicio.regla = [this](const PeticionRecibida& p) { return Normal(p, subidas); };
        TOpenAIClient::SetDireccionBase(servicio.base());
        TOpenAIClient::SetCarpetaCaches(caches.path());
        // Without a pause between polls, the test that runs through all 120 of them doesn't have
        // to wait.
        TOpenAIClient::SetPausaIndexado(0);
    }
    // Undoes the static settings, including the timeout that only one test changes. Otherwise
    // later tests would keep the address of a fake service that is gone and a cache folder that
    // has been removed.
    void TearDown() override
    {
        TOpenAIClient::SetDireccionBase(QString());
        TOpenAIClient::SetCarpetaCaches(QString());
        TOpenAIClient::SetPausaIndexado(500);
        TOpenAIClient::SetEsperaMaxima(0);
    }
    // Writes a file into the work folder and returns its path. The local QFile is destroyed on
    // return, which flushes and closes it, so the caller can hand the path straight to the client.
    QString Archivo(const QString& nombre, const QByteArray& contenido)
    {
        QFile f(trabajo.filePath(nombre));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(contenido);
        return f.fileName();
    }
    // Returns the raw bytes of a cache file, or nothing when it can't be opened. A check that some
    // text is missing therefore also passes when the file doesn't exist.
    QByteArray LeerCache(const QString& nombre)
    {
        QFile f(QDir(caches.path()).filePath(nombre));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Skips the three bytes of the UTF-8 byte order mark, which QJsonDocument would not be given
    // to parse. A missing file, or one without the mark, ends up as an empty object, so pair a
    // check for an absent key with one for a key that must be there.
    QJsonObject Cache(const QString& nombre) { return QJsonDocument::fromJson(LeerCache(nombre).mid(3)).object(); }
    QList<QByteArray> Lineas() const { return servicio.Lineas(); }
    // Runs the action and returns the message of the exception it raises. If nothing is raised it
    // returns a fixed marker, so a comparison with the expected text fails visibly instead of
    // passing over a call that succeeded.
    QString Error(const std::function<void()>& f)
    {
        try {
            f();
        } catch (const std::exception& e) {
            return ExceptionMessage(e);
        }
        return QStringLiteral("(sin error)");
    }

    ServicioFalso servicio;
    int subidas = 0;
    QTemporaryDir caches, trabajo;
};

// Follows one question from an unindexed file to the answer: create the store, attach the file,
// poll it, and only then ask. The body is compared as a whole because field order and escaping are
// part of what is checked.
TEST_F(ClienteIATest, AQuestionCreatesAndIndexesTheStoreThenSendsItsBodyByteForByte)
{
    TOpenAIClient cliente(QStringLiteral("sk-test"), QStringLiteral("gpt-x"));
    cliente.LoadInstructions(Archivo(QStringLiteral("AskAIPrompt.md"), "Sé breve\n"));
    cliente.AddConversationFile(QStringLiteral("file-a"));
    cliente.AddConversationFile(QStringLiteral("FILE-A"));  // the lists ignore case
    cliente.AddDirectInputFile(QStringLiteral("file-d"));
    // A blank id must be dropped; otherwise the body expected below would hold a second input_file
    // entry.
    cliente.AddDirectInputFile(QStringLiteral("  "));
    QString conversacion = QStringLiteral("resp_1");

    // The conversation id goes in and out: resp_1 is sent as the previous response, and the
    // variable then holds resp_2 for the next question.
    EXPECT_EQ(cliente.AskAI(QStringLiteral("¿Cuántos?"), conversacion, QString()), QStringLiteral("Hola\r\nmundo"));
    EXPECT_EQ(conversacion, QStringLiteral("resp_2"));
    EXPECT_EQ(cliente.LastInputTokens(), 12);
    EXPECT_EQ(cliente.LastOutputTokens(), 5);

    // Only one attach and one poll appear, which shows that file-a and FILE-A were taken as the
    // same file. The direct file file-d goes into the question itself and isn't indexed.
    ASSERT_EQ(Lineas(), (QList<QByteArray>{"POST /v1/vector_stores", "POST /v1/vector_stores/vs_1/files",
                                           "GET /v1/vector_stores/vs_1/files/file-a", "POST /v1/responses"}));
    const auto& p = servicio.peticiones;
    EXPECT_EQ(p[0].cuerpo, R"({"name":"KessarERP conversation store"})");
    EXPECT_EQ(p[1].cuerpo, R"({"file_id":"file-a"})");
    EXPECT_TRUE(p[2].cuerpo.isEmpty());
    const QByteArray esperado =
        R"({"model":"gpt-x","instructions":"S\u00e9 breve\u000a","previous_response_id":"resp_1",)"
        R"("tools":[{"type":"file_search","vector_store_ids":["vs_1"]}],)"
        R"("input":[{"role":"user","content":[{"type":"input_text","text":"Responde a la siguiente cuesti\u00f3n en )"
        R"(base al contexto disponible, pero teniendo en cuenta el contexto de la conversaci\u00f3n completa. Si )"
        R"(incluyes diagramas, devu\u00e9lvelos como bloque Markdown en formato ```mermaid ... ```: \u00bfCu\u00e1ntos?"},)"
        R"({"type":"input_file","file_id":"file-d"}]}]})";
    EXPECT_EQ(s(p[3].cuerpo), s(esperado));
    // The key must go with every request, polls included, but only the POST requests have to
    // declare a JSON body.
    for (const auto& r : p) {
        EXPECT_EQ(r.cabeceras.value("authorization"), "Bearer sk-test") << s(r.Linea());
        if (r.metodo == "POST") {
            EXPECT_EQ(r.cabeceras.value("content-type"), "application/json") << s(r.Linea());
        }
    }

    // The store is indexed once; without an id the chain starts anew.
    servicio.peticiones.clear();
    // Empties the id left by the first answer; the check below then shows that the field is left
    // out altogether and not sent with an empty value.
    conversacion.clear();
    cliente.AskAI(QStringLiteral("otra"), conversacion, QString());
    ASSERT_EQ(Lineas(), QList<QByteArray>{"POST /v1/responses"});
    EXPECT_FALSE(servicio.peticiones[0].cuerpo.contains("previous_response_id"));

    // No store and no direct files: neither "tools" nor input files.
    TOpenAIClient solo(QStringLiteral("sk-test"), QStringLiteral("gpt-x"));
    servicio.peticiones.clear();
    solo.AskAI(QStringLiteral("x"), conversacion, QString());
    EXPECT_FALSE(servicio.peticiones[0].cuerpo.contains("\"tools\""));
    EXPECT_FALSE(servicio.peticiones[0].cuerpo.contains("input_file"));
    // Instructions were not loaded for this client, yet the field is still sent, with an empty
    // value, unlike tools and previous_response_id.
    EXPECT_TRUE(servicio.peticiones[0].cuerpo.contains(R"("instructions":"",)"));
}

// Covers both effects of the third argument of AskAI: which text goes before the question, and
// whether the answer is reduced to its SQL block.
TEST_F(ClienteIATest, TheSqlOptionsChooseThePrefixAndCutTheSqlBlock)
{
    // With an SQL option, the text inside a closed sql block is returned trimmed, and an answer
    // starting with "Error:" passes through whole. A missing or unclosed block gives an empty
    // string. Without an option the answer is returned as it is, fences included.
    struct Caso {
        const char* opciones;
        QByteArray texto;
        QString respuesta;
        const char* prefijo;
    } casos[] = {
        {"GetTransactSQL", "Aquí:\n```sql\n SELECT 1 \n```\nfin", "SELECT 1", "Debe ser de solo lectura - Si no es"},
        {"GetTransactSQL(FullAccess)", "```sql\nDELETE FROM T\n```", "DELETE FROM T", "intrucciones: - No debe utilizar"},
        {"GetTransactSQL", "Error: en este contexto no es posible", "Error: en este contexto no es posible", "solo lectura"},
        {"GetTransactSQL", "SELECT 1 sin bloque", "", "solo lectura"},
        {"GetTransactSQL", "```sql SELECT 1 sin cierre", "", "solo lectura"},
        {"", "```sql\nSELECT 1\n```", "```sql\nSELECT 1\n```", "Responde a la siguiente"},
    };
    for (const Caso& c : casos) {
        // Qt does the escaping of the text: it is serialized as {"t":"..."}, the first five
        // characters {"t": and the closing brace are cut off, and what remains is the quoted
        // string, ready to be placed in the answer. Line breaks and accents in a case therefore
        // can't break the JSON.
        servicio.regla = [&c](const PeticionRecibida&) {
            return Contestacion{200, R"({"id":"r","output":[{"content":[{"type":"output_text","text":)" +
                                         QJsonDocument(QJsonObject{{"t", QString::fromUtf8(c.texto)}})
                                             .toJson(QJsonDocument::Compact)
                                             .mid(5)
                                             .chopped(1) +
                                         "}]}]}"};
        };
        // Leaves just the request of this case at index 0, which is where the prefix is looked
        // for.
        servicio.peticiones.clear();
        TOpenAIClient cliente(QStringLiteral("k"), QStringLiteral("m"));
        QString id;
        EXPECT_EQ(cliente.AskAI(QStringLiteral("q"), id, QString::fromLatin1(c.opciones)), c.respuesta) << c.opciones << " " << s(c.texto);
        EXPECT_TRUE(servicio.peticiones[0].cuerpo.contains(c.prefijo)) << c.opciones;
    }
    // An answer without any text is an answer, not an error.
    servicio.regla = [](const PeticionRecibida&) { return Contestacion{200, R"({"id":"r","output":[]})"}; };
    TOpenAIClient cliente(QStringLiteral("k"), QStringLiteral("m"));
    QString id;
    EXPECT_EQ(cliente.AskAI(QStringLiteral("q"), id, QString()), QStringLiteral("OpenAI no ha devuelto una respuesta de texto."));
}

// Checks the form bodies byte by byte where it matters: field names, the order of the parts,
// content types and unchanged file contents.
TEST_F(ClienteIATest, UploadsAndTranscriptionsAreMultipartFormsInTheirOrder)
{
    TOpenAIClient cliente(QStringLiteral("sk-test"), QStringLiteral("gpt-x"));
    // The key passed to UploadFile differs from the one given to the constructor, and the header
    // below must carry the one passed.
    EXPECT_EQ(cliente.UploadFile(QStringLiteral("sk-otra"), Archivo(QStringLiteral("datos.csv"), "a;b\r\n1;2\r\n")),
              QStringLiteral("file-1"));
    // Taken as a copy because the transcriptions further down add to the list of requests, and a
    // reference into it might not survive that.
    const PeticionRecibida subida = servicio.peticiones.last();
    EXPECT_EQ(subida.Linea(), "POST /v1/files");
    EXPECT_EQ(subida.cabeceras.value("authorization"), "Bearer sk-otra");
    EXPECT_TRUE(subida.cabeceras.value("content-type").startsWith("multipart/form-data; boundary="));
    const QByteArray& cuerpo = subida.cuerpo;
    // Each indexOf gives -1 when the part is missing. Requiring the purpose at 0 or later, and the
    // file after it, checks presence and order together.
    const qsizetype proposito = cuerpo.indexOf("name=\"purpose\"\r\n\r\nuser_data\r\n");
    const qsizetype archivo = cuerpo.indexOf("name=\"file\"; filename=\"datos.csv\"");
    EXPECT_GE(proposito, 0) << s(cuerpo);
    EXPECT_GT(archivo, proposito) << s(cuerpo);
    // The file's own CRLF pairs must arrive untouched. The last one before the dashes belongs to
    // the multipart delimiter and not to the content.
    EXPECT_TRUE(cuerpo.contains("Content-Type: text/csv\r\n\r\na;b\r\n1;2\r\n\r\n--")) << s(cuerpo);

    // The length is given explicitly because the data holds zero bytes; as a plain C string it
    // would end after "RIFF".
    const QString audio = Archivo(QStringLiteral("dictado.wav"), QByteArray("RIFF\0\0\0\0WAVE", 12));
    // The model decides the name of the language field: whisper-1 takes "language", while the
    // transcribe model, written here in mixed case, takes "languages[]". A blank language sends
    // neither.
    struct Caso {
        const char* modelo;
        const char* idioma;
        QByteArray campo;  // empty: no language field
    } casos[] = {{"whisper-1", "es", "language"}, {"GPT-Transcribe-mini", "es", "languages[]"}, {"whisper-1", "  ", ""}};
    for (const Caso& c : casos) {
        EXPECT_EQ(cliente.TranscribeAudio(audio, QString::fromLatin1(c.modelo), QString::fromLatin1(c.idioma)),
                  QStringLiteral("@2 y @3"));
        // This reference is only good until the next request is recorded, so it is taken anew on
        // each pass.
        const QByteArray& b = servicio.peticiones.last().cuerpo;
        EXPECT_EQ(servicio.peticiones.last().Linea(), "POST /v1/audio/transcriptions");
        const qsizetype modelo = b.indexOf("name=\"model\"\r\n\r\n" + QByteArray(c.modelo) + "\r\n");
        const qsizetype fichero = b.indexOf("name=\"file\"; filename=\"dictado.wav\"");
        EXPECT_GE(modelo, 0) << c.modelo;
        EXPECT_TRUE(b.contains("Content-Type: application/octet-stream")) << c.modelo;
        if (c.campo.isEmpty()) {
            // One search rules out both spellings, since "languages[]" contains "language".
            EXPECT_FALSE(b.contains("language")) << c.modelo;
        } else {
            const qsizetype idioma = b.indexOf("name=\"" + c.campo + "\"\r\n\r\nes\r\n");
            // The parts have to come as model, language, file, with the language value sent as
            // given.
            EXPECT_GT(idioma, modelo) << c.modelo;
            EXPECT_GT(fichero, idioma) << c.modelo;
        }
    }
}

// Rules that are pure functions of their text, so they run without the fixture and without any
// service.
TEST(ClienteIAReglas, SpokenAtSignsMimeTypesAndRetrieval)
{
    // Numbers from one to ten are replaced, as words or digits, in any letter case and with more
    // than one space between. "arroba once" and "arroba 12" stay as spoken, and so does "tarroba
    // dos", because the match has to begin and end at word limits.
    for (const auto& [dicho, escrito] : {std::pair{"arroba dos y arroba 3", "@2 y @3"}, std::pair{"Arroba Tres", "@3"},
                                         std::pair{"arroba once", "arroba once"}, std::pair{"arroba 12", "arroba 12"},
                                         std::pair{"con la arroba uno.", "con la @1."}, std::pair{"ARROBA  diez", "@10"},
                                         std::pair{"tarroba dos", "tarroba dos"},
                                         // Only the words said are replaced, never the same letters inside
                                         // a longer number or word.
                                         std::pair{"arroba dos y arroba doscientos", "@2 y arroba doscientos"},
                                         std::pair{"arroba 1 y arroba 12", "@1 y arroba 12"},
                                         std::pair{"arroba un y arroba uno", "@1 y @1"},
                                         std::pair{"arroba dos y tarroba dos", "@2 y tarroba dos"},
                                         std::pair{"Arroba Dos, arroba dos", "@2, @2"}})
        EXPECT_EQ(s(TOpenAIClient::ReplaceSpokenArroba(QString::fromUtf8(dicho))), escrito) << dicho;
    // The type comes from the extension, ignoring case. An extension outside the table, or a name
    // with none, gives the generic binary type, and that includes .md and .wav.
    for (const auto& [nombre, tipo] :
         {std::pair{"a.XLSX", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
          std::pair{"a.xls", "application/vnd.ms-excel"}, std::pair{"a.pdf", "application/pdf"},
          std::pair{"a.csv", "text/csv"}, std::pair{"Database.txt", "text/plain"},
          std::pair{"a.docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
          std::pair{"a.md", "application/octet-stream"}, std::pair{"a.wav", "application/octet-stream"},
          std::pair{"sin", "application/octet-stream"}})
        EXPECT_EQ(TOpenAIClient::GetMimeType(QString::fromLatin1(nombre)), QString::fromLatin1(tipo)) << nombre;
    // This list is separate from the MIME types: a.md is accepted although its type is the generic
    // one, and a.xlsx is refused although it has a type. Only the last extension counts, so
    // a.txt.bak is refused.
    for (const auto& [nombre, admitido] : {std::pair{"a.PDF", true}, std::pair{"a.md", true}, std::pair{"a.pptx", true},
                                           std::pair{"a.xlsx", false}, std::pair{"a.txt.bak", false}})
        EXPECT_EQ(TOpenAIClient::IsSupportedForRetrieval(QString::fromLatin1(nombre)), admitido) << nombre;
}

// The address is checked when it is set: https to any host here, or plain http to the loopback
// address. It is stored without its trailing slash.
TEST(ClienteIAReglas, OnlyHttpsAddressesOrThisMachine)
{
    EXPECT_NO_THROW(TOpenAIClient::SetDireccionBase(QStringLiteral("https://servicio.invalid/")));
    EXPECT_EQ(TOpenAIClient::DireccionBase(), QStringLiteral("https://servicio.invalid"));
    EXPECT_NO_THROW(TOpenAIClient::SetDireccionBase(QStringLiteral("http://127.0.0.1:8080")));
    // "localhost.invalid" is in the list because a check that only looked at how the host begins
    // would let it through.
    for (const char* mala : {"http://servicio.invalid", "ftp://127.0.0.1", "http://localhost.invalid", "nada"})
        EXPECT_THROW(TOpenAIClient::SetDireccionBase(QString::fromLatin1(mala)), Exception) << mala;
    // Four refused addresses later, the last accepted one is still in force: a refusal raises but
    // changes nothing.
    EXPECT_EQ(TOpenAIClient::DireccionBase(), QStringLiteral("http://127.0.0.1:8080"));
    // These tests have no TearDown to restore the static address, so each one that sets it has to
    // clear it itself.
    TOpenAIClient::SetDireccionBase(QString());
}

// The installation sets the addresses in the general parameters' AI settings.
TEST(ClienteIAReglas, TheAddressesComeFromTheAiSettings)
{
    // The settings are lines of key=value. One key has blanks around its equals sign and must be
    // read all the same, and the first line, which is no address, mustn't get in the way.
    AplicarDireccionesIA(QStringLiteral("ChatGPTAPIKey=k\r\nDireccionServicioIA = https://servicio.invalid/\r\n"
                                        "DireccionBusquedaMapas=http://127.0.0.1:9\r\nDireccionMapas=https://mapas.invalid\r\n"));
    EXPECT_EQ(TOpenAIClient::DireccionBase(), QStringLiteral("https://servicio.invalid"));
    // Only the beginning is compared, which leaves room for a path or query after the configured
    // address.
    EXPECT_TRUE(TGeocodificador::DireccionBusqueda().startsWith(QLatin1String("http://127.0.0.1:9")));
    EXPECT_TRUE(TPaginaIA::DireccionMapas().startsWith(QLatin1String("https://mapas.invalid")));
    // a key that is not there leaves the address; one the services refuse empties it
    AplicarDireccionesIA(QStringLiteral("DireccionBusquedaMapas=http://mapas.invalid\r\n"));
    EXPECT_EQ(TOpenAIClient::DireccionBase(), QStringLiteral("https://servicio.invalid"));
    // Here a refused address doesn't raise: plain http to another host empties the search address,
    // where keeping the old one would hide the wrong setting.
    EXPECT_TRUE(TGeocodificador::DireccionBusqueda().isEmpty());
    TOpenAIClient::SetDireccionBase(QString());
    TPaginaIA::SetDireccionMapas(QString());
}

// A table of failures, one per row, each injected at a single step while the other steps succeed.
// The message must name that step and, for HTTP errors, carry the status and the body.
TEST_F(ClienteIATest, EveryFailureRaisesItsText)
{
    enum Operacion { Preguntar, Subir, Transcribir, Reiniciar, ReiniciarConAlmacen };
    // A route ending in a slash is a prefix, otherwise it must match exactly. So DELETE
    // "/v1/files/" catches /v1/files/f1, while DELETE "/v1/vector_stores/vs_9" fails only the
    // deletion of the store and lets the deletion of its file f7 succeed first.
    struct Caso {
        Operacion op;
        QByteArray metodo, ruta;
        int estado;
        QByteArray cuerpo;
        QString texto;
    } casos[] = {
        {Preguntar, "POST", "/v1/vector_stores", 500, "boom", "Error creando vector store (500): boom"},
        {Preguntar, "POST", "/v1/vector_stores", 200, "[]", "Respuesta JSON no válida al crear vector store."},
        {Preguntar, "POST", "/v1/vector_stores", 200, R"({"id":""})", "No se recibió id del vector store."},
        {Preguntar, "POST", "/v1/vector_stores/vs_1/files", 400, "mal", "Error indexando archivo en vector store (400): mal"},
        {Preguntar, "GET", "/v1/vector_stores/vs_1/files/", 503, "caído",
         "Error consultando estado del archivo indexado (503): caído"},
        {Preguntar, "GET", "/v1/vector_stores/vs_1/files/", 200, "no json", "Respuesta JSON no válida al consultar indexación."},
        {Preguntar, "GET", "/v1/vector_stores/vs_1/files/", 200, R"({"status":"failed","last_error":{"message":"muy grande"}})",
         "Falló la indexación del archivo en vector store: muy grande"},
        {Preguntar, "GET", "/v1/vector_stores/vs_1/files/", 200, R"({"status":"failed"})",
         R"(Falló la indexación del archivo en vector store: {"status":"failed"})"},
        {Preguntar, "POST", "/v1/responses", 500, "interno", "Error HTTP 500: interno"},
        {Preguntar, "POST", "/v1/responses", 200, "<html>", "La respuesta de OpenAI no contiene JSON válido."},
        {Preguntar, "POST", "/v1/responses", 200, R"({"id":"r"})", "La respuesta no contiene el campo \"output\"."},
        {Subir, "POST", "/v1/files", 413, "grande", "Error al subir archivo: 413 - grande"},
        {Subir, "POST", "/v1/files", 200, "[1]", "Respuesta JSON no válida"},
        {Transcribir, "POST", "/v1/audio/transcriptions", 500, "x", "Error transcribiendo audio (500): x"},
        {Transcribir, "POST", "/v1/audio/transcriptions", 200, "x", "Respuesta JSON no válida en la transcripción de audio."},
        {Reiniciar, "GET", "/v1/files?limit=100", 401, "clave", "Error listando archivos del Storage de OpenAI (401): clave"},
        {Reiniciar, "GET", "/v1/files?limit=100", 200, "[]", "Respuesta JSON no válida al listar archivos del Storage de OpenAI."},
        {Reiniciar, "DELETE", "/v1/files/", 500, "no", "Error eliminando archivo subido en OpenAI (500): no"},
        {ReiniciarConAlmacen, "DELETE", "/v1/vector_stores/vs_9/files/", 500, "no",
         "Error eliminando archivo del vector store (500): no"},
        {ReiniciarConAlmacen, "DELETE", "/v1/vector_stores/vs_9", 409, "no", "Error eliminando vector store (409): no"},
    };
    const QString txt = Archivo(QStringLiteral("a.txt"), "abc");
    const QString wav = Archivo(QStringLiteral("a.wav"), "RIFF");
    for (const Caso& c : casos) {
        // The order of the checks matters. The row's failure comes first, then listings with one
        // file each, so that a reset has something to delete, and Normal last; its empty file
        // listing would otherwise leave the deletion rows without a request to fail.
        servicio.regla = [this, &c](const PeticionRecibida& p) {
            if (p.metodo == c.metodo && (p.ruta == c.ruta || (c.ruta.endsWith('/') && p.ruta.startsWith(c.ruta))))
                return Contestacion{c.estado, c.cuerpo};
            if (p.metodo == "GET" && p.ruta.startsWith("/v1/files"))
                return Contestacion{200, R"({"data":[{"id":"f1"}]})"};
            if (p.metodo == "GET" && p.ruta == "/v1/vector_stores/vs_9/files?limit=100")
                return Contestacion{200, R"({"data":[{"file_id":"f7"}]})"};
            return Normal(p, subidas);
        };
        // A new client for each row, since one that already had its store indexed would skip the
        // very requests that the next row wants to fail.
        TOpenAIClient cliente(QStringLiteral("k"), QStringLiteral("m"));
        QString id;
        const QString error = Error([&] {
            switch (c.op) {
            case Preguntar:
                cliente.AddConversationFile(QStringLiteral("file-a"));
                cliente.AskAI(QStringLiteral("q"), id, QString());
                break;
            case Subir:
                cliente.UploadFile(QStringLiteral("k"), txt);
                break;
            case Transcribir:
                cliente.TranscribeAudio(wav, QStringLiteral("whisper-1"), QString());
                break;
            case ReiniciarConAlmacen:
                // Gives the client a store before resetting it, then falls through to the same
                // reset. Without a store, the reset goes straight to the account's files.
                cliente.SeedCoreVectorStore(QString(), QStringLiteral("vs_9"), {QStringLiteral("f7")});
                [[fallthrough]];
            case Reiniciar:
                cliente.ResetAllContext();
                break;
            }
        });
        EXPECT_EQ(error, c.texto) << s(c.metodo + " " + c.ruta);
    }
    const QString falta = trabajo.filePath(QStringLiteral("no.txt"));
    // A missing file is reported by its path, with a different text for audio, while
    // LoadInstructions is checked by the type of its exception.
    EXPECT_EQ(Error([&] { TOpenAIClient::GetFileCacheKey(falta); }), QStringLiteral("No se encuentra el archivo: ") + falta);
    TOpenAIClient cliente(QStringLiteral("k"), QStringLiteral("m"));
    EXPECT_EQ(Error([&] { cliente.TranscribeAudio(falta, QStringLiteral("m"), QString()); }),
              QStringLiteral("No se encuentra el archivo de audio: ") + falta);
    EXPECT_THROW(cliente.LoadInstructions(falta), EFileNotFoundException);
}

// Shows both ends of the polling loop: it stops as soon as the file is completed, and it stops for
// good after a fixed number of tries.
TEST_F(ClienteIATest, IndexingPollsUntilCompletedAndGivesUpAfter120Polls)
{
    int sondeos = 0;
    servicio.regla = [&](const PeticionRecibida& p) {
        if (p.metodo == "GET" && p.ruta.contains("/files/"))
            return Contestacion{200, ++sondeos < 2 ? R"({"status":"in_progress"})" : R"({"status":"Completed"})"};
        return Normal(p, subidas);
    };
    TOpenAIClient cliente(QStringLiteral("k"), QStringLiteral("m"));
    cliente.AddConversationFile(QStringLiteral("file-a"));
    QString id;
    cliente.AskAI(QStringLiteral("q"), id, QString());
    EXPECT_EQ(sondeos, 2);

    sondeos = 0;
    servicio.regla = [&](const PeticionRecibida& p) {
        // The comma counts the poll and then yields the answer, which stays at in_progress so that
        // only the client's limit can end the loop.
        if (p.metodo == "GET" && p.ruta.contains("/files/"))
            return ++sondeos, Contestacion{200, R"({"status":"in_progress"})"};
        return Normal(p, subidas);
    };
    // The first client has finished indexing and would not poll again, so the limit needs a new
    // client with a file of its own.
    TOpenAIClient lento(QStringLiteral("k"), QStringLiteral("m"));
    lento.AddConversationFile(QStringLiteral("file-b"));
    EXPECT_EQ(Error([&] { lento.AskAI(QStringLiteral("q"), id, QString()); }),
              QStringLiteral("Tiempo de espera agotado indexando archivo file-b en vector store vs_1."));
    EXPECT_EQ(sondeos, 120);
}

// When the service says that the store no longer exists, the client builds a new one from the file
// ids it knows and asks again. The retry is limited to one, or a service that kept refusing would
// trap it in a loop.
TEST_F(ClienteIATest, AGoneStoreIsRebuiltOnceAndItsCacheEntryDropped)
{
    {
        // The inner block closes the file before the client reads it. The second entry, k2, is
        // there to show that only the entry of the lost store is removed.
        QFile f(QDir(caches.path()).filePath("openai_vectorstore_cache.json"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(R"({"k1":{"vectorStoreId":"vs_old","fileIds":["file-a"]},"k2":{"vectorStoreId":"vs_x","fileIds":[]}})");
    }
    servicio.regla = [this](const PeticionRecibida& p) {
        // Only a question naming vs_old is refused. The rebuilt store is vs_1, so the second
        // attempt gets through.
        if (p.ruta == "/v1/responses" && p.cuerpo.contains("vs_old"))
            return Contestacion{400, R"({"error":{"message":"Vector store vs_old not found"}})"};
        return Normal(p, subidas);
    };
    TOpenAIClient cliente(QStringLiteral("k"), QStringLiteral("m"));
    cliente.SeedCoreVectorStore(QStringLiteral("k1"), QStringLiteral("vs_old"), {QStringLiteral("file-a")});
    QString id = QStringLiteral("resp_7");
    EXPECT_EQ(cliente.AskAI(QStringLiteral("q"), id, QString()), QStringLiteral("Hola\r\nmundo"));
    // The seeded store is used at once, with no creation beforehand. Only after the refusal do
    // creation, attaching, polling and the second question follow.
    EXPECT_EQ(Lineas(), (QList<QByteArray>{"POST /v1/responses", "POST /v1/vector_stores", "POST /v1/vector_stores/vs_1/files",
                                           "GET /v1/vector_stores/vs_1/files/file-a", "POST /v1/responses"}));
    // The retry must keep the conversation id and change only the store, or the rebuild would cost
    // the user the thread of the conversation.
    EXPECT_TRUE(servicio.peticiones.last().cuerpo.contains(R"("previous_response_id":"resp_7")"));
    EXPECT_TRUE(servicio.peticiones.last().cuerpo.contains(R"("vector_store_ids":["vs_1"])"));
    EXPECT_FALSE(Cache("openai_vectorstore_cache.json").contains("k1"));
    EXPECT_TRUE(Cache("openai_vectorstore_cache.json").contains("k2"));

    // A second refusal is the caller's: one rebuild only.
    servicio.peticiones.clear();
    // Now every question is refused, whichever store it names. The error is a plain string and
    // says "vector_store" with an underscore, and it must still set off the one rebuild.
    servicio.regla = [this](const PeticionRecibida& p) {
        if (p.ruta == "/v1/responses")
            return Contestacion{400, R"({"error":"vector_store gone"})"};
        return Normal(p, subidas);
    };
    TOpenAIClient otro(QStringLiteral("k"), QStringLiteral("m"));
    otro.SeedCoreVectorStore(QString(), QStringLiteral("vs_old"), {QStringLiteral("file-a")});
    EXPECT_EQ(Error([&] { otro.AskAI(QStringLiteral("q"), id, QString()); }),
              QStringLiteral(R"(Error HTTP 400: {"error":"vector_store gone"})"));
    // One new store and two questions: the original and a single retry, whose refusal reaches the
    // caller as an ordinary HTTP error.
    EXPECT_EQ(Lineas().count("POST /v1/vector_stores"), 1);
    EXPECT_EQ(Lineas().count("POST /v1/responses"), 2);
}

// A reset must empty the store, the account's files and both caches, and it must go on when
// something has already been deleted elsewhere.
TEST_F(ClienteIATest, ResetDeletesTheStoreAndEveryFilePageByPageTolerating404)
{
    const QStringList archivos = {"f1", "f2", "f3"};
    // The store listing gives an id as file_id, another as id, and an entry that isn't an object,
    // which is skipped. The first page of files says there are more, and the next one is asked for
    // after f2, the last id on it. Anything unexpected gets a 500, which would make the reset
    // fail.
    servicio.regla = [&](const PeticionRecibida& p) {
        if (p.metodo == "GET" && p.ruta == "/v1/vector_stores/vs_9/files?limit=100")
            return Contestacion{200, R"({"data":[{"file_id":"sf1"},{"id":"sf2"},"x"]})"};
        if (p.metodo == "GET" && p.ruta == "/v1/files?limit=100")
            return Contestacion{200, R"({"data":[{"id":"f1"},{"id":""},{"id":"f2"}],"has_more":true})"};
        if (p.metodo == "GET" && p.ruta == "/v1/files?limit=100&after=f2")
            return Contestacion{200, R"({"data":[{"id":"f3"}],"has_more":false})"};
        if (p.metodo == "DELETE")
            return Contestacion{404, R"({"error":"not found"})"};
        return Contestacion{500, "?"};
    };
    TOpenAIClient sube(QStringLiteral("k"), QStringLiteral("m"));
    {
        // Leave something in both caches first.
        ServicioFalso otro;
        // The upload goes to a second service so that it leaves a cache entry without showing up
        // among the requests compared below. The address must be switched back before the block
        // ends, because that service ends with it.
        TOpenAIClient::SetDireccionBase(otro.base());
        otro.regla = [this](const PeticionRecibida& p) { return Normal(p, subidas); };
        sube.UploadFileCached(QStringLiteral("k"), Archivo(QStringLiteral("a.txt"), "abc"));
        QFile f(QDir(caches.path()).filePath("openai_vectorstore_cache.json"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("{}");
        TOpenAIClient::SetDireccionBase(servicio.base());
    }
    TOpenAIClient cliente(QStringLiteral("k"), QStringLiteral("m"));
    cliente.SeedCoreVectorStore(QStringLiteral("k1"), QStringLiteral("vs_9"), {QStringLiteral("sf1")});
    cliente.ResetAllContext();
    // The store's files are taken out first, then the account's files page by page, each page
    // deleted before the next is requested, and the store itself goes last. Every deletion answers
    // 404 and none stops the sequence.
    EXPECT_EQ(Lineas(), (QList<QByteArray>{"GET /v1/vector_stores/vs_9/files?limit=100", "DELETE /v1/vector_stores/vs_9/files/sf1",
                                           "DELETE /v1/vector_stores/vs_9/files/sf2", "GET /v1/files?limit=100",
                                           "DELETE /v1/files/f1", "DELETE /v1/files/f2", "GET /v1/files?limit=100&after=f2",
                                           "DELETE /v1/files/f3", "DELETE /v1/vector_stores/vs_9"}));
    EXPECT_TRUE(cliente.VectorStoreId().isEmpty());
    EXPECT_TRUE(cliente.ConversationFileIds().isEmpty());
    EXPECT_FALSE(QFile::exists(QDir(caches.path()).filePath("openai_vectorstore_cache.json")));
    EXPECT_FALSE(LeerCache("openai_upload_cache.json").contains("sha256|"));

    // A fresh client whose first page fails: nothing deleted, caches kept.
    servicio.peticiones.clear();
    // With no store to empty, the first request is the listing of files, and it fails. The caches
    // must survive, since they still describe files that exist on the service.
    servicio.regla = [](const PeticionRecibida&) { return Contestacion{500, "mal"}; };
    TOpenAIClient nuevo(QStringLiteral("k"), QStringLiteral("m"));
    {
        ServicioFalso otro;
        otro.regla = [this](const PeticionRecibida& p) { return Normal(p, subidas); };
        TOpenAIClient::SetDireccionBase(otro.base());
        nuevo.UploadFileCached(QStringLiteral("k"), Archivo(QStringLiteral("b.txt"), "abcd"));
        TOpenAIClient::SetDireccionBase(servicio.base());
    }
    EXPECT_EQ(Error([&] { nuevo.ResetAllContext(); }), QStringLiteral("Error listando archivos del Storage de OpenAI (500): mal"));
    EXPECT_EQ(Lineas(), QList<QByteArray>{"GET /v1/files?limit=100"});
    EXPECT_TRUE(LeerCache("openai_upload_cache.json").contains("sha256|.txt|"));
}

// The upload cache is keyed by content and account, so equal files are uploaded once per key, and
// it is kept on disk in a form that doesn't reveal the key.
TEST_F(ClienteIATest, UploadCacheSharesEqualBytesPerAccountInPrivateAsciiFiles)
{
    const QString a = Archivo(QStringLiteral("a.txt"), "CREATE TABLE T");
    const QString copia = Archivo(QStringLiteral("Copia.TXT"), "CREATE TABLE T");
    const QString otro = Archivo(QStringLiteral("c.txt"), "CREATE TABLE U");
    const QString clave = TOpenAIClient::GetFileCacheKey(a);
    // The cache key joins the extension in lower case with the SHA-256 of the bytes. That is why
    // Copia.TXT shares the key of a.txt, while the same bytes in a .md file get another one.
    EXPECT_EQ(clave, QStringLiteral("sha256|.txt|") +
                         QString::fromLatin1(QCryptographicHash::hash("CREATE TABLE T", QCryptographicHash::Sha256).toHex()));
    EXPECT_EQ(TOpenAIClient::GetFileCacheKey(copia), clave);
    // The first 11 characters are the seven of "sha256|" plus the four of ".md|", so this compares
    // everything before the hash.
    EXPECT_EQ(TOpenAIClient::GetFileCacheKey(Archivo(QStringLiteral("a.md"), "CREATE TABLE T")).left(11),
              QStringLiteral("sha256|.md|"));

    {
        // The block ends the life of this client, so what the next one remembers can only come
        // from outside that instance.
        TOpenAIClient cliente(QStringLiteral("sk-uno"), QStringLiteral("m"));
        EXPECT_EQ(cliente.UploadFileCached(QStringLiteral("sk-uno"), a), QStringLiteral("file-1"));
        EXPECT_EQ(cliente.UploadFileCached(QStringLiteral("sk-uno"), copia), QStringLiteral("file-1"));
        EXPECT_EQ(cliente.UploadFileCached(QStringLiteral("sk-uno"), otro), QStringLiteral("file-2"));
    }
    // Three calls but two uploads, because the copy was found in the cache.
    EXPECT_EQ(Lineas().count("POST /v1/files"), 2);
    // A new client of the account remembers; another account has nothing.
    TOpenAIClient mismo(QStringLiteral("sk-uno"), QStringLiteral("m"));
    EXPECT_EQ(mismo.UploadFileCached(QStringLiteral("sk-uno"), copia), QStringLiteral("file-1"));
    EXPECT_EQ(Lineas().count("POST /v1/files"), 2);
    TOpenAIClient ajeno(QStringLiteral("sk-dos"), QStringLiteral("m"));
    // The same file under another key has to be uploaded again: file ids belong to an account, so
    // one found under sk-uno would be of no use to sk-dos.
    EXPECT_EQ(ajeno.UploadFileCached(QStringLiteral("sk-dos"), a), QStringLiteral("file-3"));
    EXPECT_EQ(Lineas().count("POST /v1/files"), 3);

    const QByteArray archivo = LeerCache("openai_upload_cache.json");
    EXPECT_TRUE(archivo.startsWith("\xEF\xBB\xBF"));
    // Skips the byte order mark. Where char is signed, bytes from 0x80 up are negative, so the
    // comparison rejects them as well as zero bytes.
    for (const char c : archivo.mid(3))
        ASSERT_TRUE(c > 0) << "not ASCII";
    EXPECT_FALSE(archivo.contains("sk-uno"));
    // The file must give neither read nor write permission to the group or to others.
    const QFileDevice::Permissions ajenos = QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther;
    EXPECT_FALSE(QFile::permissions(QDir(caches.path()).filePath("openai_upload_cache.json")) & ajenos);
}

// Warming up prepares the store of core files ahead of the first question. A repeated call must
// cost a single check, and a failure must not reach the caller.
TEST_F(ClienteIATest, WarmUpBuildsTheCoreStoreOnceAndRebuildsAGoneOne)
{
    const QStringList nucleo = {Archivo(QStringLiteral("Database.txt"), "tablas"),
                                Archivo(QStringLiteral("Forgkeys.txt"), "claves"),
                                Archivo(QStringLiteral("DBFuncs.txt"), "funciones")};
    TOpenAIClient::WarmUpCoreVectorStore(QStringLiteral("sk-1"), QStringLiteral("m"), nucleo);
    EXPECT_EQ(Lineas().count("POST /v1/files"), 3);
    EXPECT_EQ(Lineas().count("POST /v1/vector_stores"), 1);
    EXPECT_EQ(Lineas().count("POST /v1/vector_stores/vs_1/files"), 3);
    QString almacen, clave;
    QStringList ids;
    // The lookup fills in the store, its file ids in the order of the core files, and the cache
    // key that stands for that account and those files.
    ASSERT_TRUE(TOpenAIClient::TryGetCoreVectorStore(QStringLiteral("sk-1"), nucleo, almacen, ids, clave));
    EXPECT_EQ(almacen, QStringLiteral("vs_1"));
    EXPECT_EQ(ids, (QStringList{"file-1", "file-2", "file-3"}));
    EXPECT_EQ(clave.size(), 64);
    // Another key: another entry.
    QString otraClave;
    // Even when nothing is found the key is still returned, which lets the test confirm that it
    // changes with the account.
    EXPECT_FALSE(TOpenAIClient::TryGetCoreVectorStore(QStringLiteral("sk-2"), nucleo, almacen, ids, otraClave));
    EXPECT_NE(otraClave, clave);

    servicio.peticiones.clear();
    TOpenAIClient::WarmUpCoreVectorStore(QStringLiteral("sk-1"), QStringLiteral("m"), nucleo);
    // A remembered store isn't taken on faith: one request confirms that it exists, and nothing is
    // uploaded or indexed again.
    EXPECT_EQ(Lineas(), QList<QByteArray>{"GET /v1/vector_stores/vs_1"});

    servicio.peticiones.clear();
    servicio.regla = [this](const PeticionRecibida& p) {
        // The exact path makes only the existence check fail; the polls on files of vs_1 have
        // longer paths and still go to Normal. The rebuild then reuses the cached uploads and
        // creates just the store.
        if (p.metodo == "GET" && p.ruta == "/v1/vector_stores/vs_1")
            return Contestacion{404, "{}"};
        return Normal(p, subidas);
    };
    TOpenAIClient::WarmUpCoreVectorStore(QStringLiteral("sk-1"), QStringLiteral("m"), nucleo);
    EXPECT_EQ(Lineas().count("POST /v1/files"), 0) << "the uploads are cached";
    EXPECT_EQ(Lineas().count("POST /v1/vector_stores"), 1);

    // Nothing raises: a failing service, a missing file.
    servicio.regla = [](const PeticionRecibida&) { return Contestacion{500, "x"}; };
    // Removes the remembered store so that the warm-up really has to build one and runs into the
    // failing service.
    TOpenAIClient::ClearVectorStoreCacheFile();
    EXPECT_NO_THROW(TOpenAIClient::WarmUpCoreVectorStore(QStringLiteral("sk-1"), QStringLiteral("m"), nucleo));
    EXPECT_NO_THROW(TOpenAIClient::WarmUpCoreVectorStore(QStringLiteral("sk-1"), QStringLiteral("m"), {"nada.txt"}));
    // A failed warm-up must leave no entry behind. The call also fills in the key again, which the
    // entry written by hand below is stored under.
    EXPECT_FALSE(TOpenAIClient::TryGetCoreVectorStore(QStringLiteral("sk-1"), nucleo, almacen, ids, clave));

    // An entry without a store id counts as absent.
    QFile f(QDir(caches.path()).filePath("openai_vectorstore_cache.json"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("\xEF\xBB\xBF{\"" + clave.toLatin1() + "\":{\"vectorStoreId\":\"\",\"fileIds\":[\"x\"]}}");
    // Closed by hand because the QFile lives to the end of the test, and the lookup that follows
    // needs the contents to be on disk.
    f.close();
    EXPECT_FALSE(TOpenAIClient::TryGetCoreVectorStore(QStringLiteral("sk-1"), nucleo, almacen, ids, clave));
}

// A service that accepts the question and doesn't answer must end in an exception from the HTTP
// client, not in an endless wait.
TEST_F(ClienteIATest, ASilentServiceTimesOut)
{
    servicio.silencioso = true;
    TOpenAIClient::SetEsperaMaxima(300);
    TOpenAIClient cliente(QStringLiteral("k"), QStringLiteral("m"));
    QString id;
    EXPECT_THROW(cliente.AskAI(QStringLiteral("q"), id, QString()), ENetHTTPClientException);
    // A single recorded request shows that a timeout isn't followed by a retry, which could make
    // the service answer the same question twice.
    EXPECT_EQ(servicio.peticiones.size(), 1);
}

// Makes every operation fail against a service that repeats the key, then looks for it in the
// messages, in the Qt log and in the upload cache.
TEST_F(ClienteIATest, TheKeyReachesNoMessageNorLog)
{
    // Static because a Qt message handler is a plain function pointer and its lambda can't capture
    // anything. It is cleared since a static list keeps its contents if the test runs again in the
    // same process.
    static QStringList registro;
    registro.clear();
    const QtMessageHandler anterior = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& m) { registro << m; });
    const QString clave = QStringLiteral("sk-secreta-123456");
    // A service that quotes the key back in every refusal.
    servicio.regla = [](const PeticionRecibida& p) {
        // Dropping the seven characters of "Bearer " leaves the bare key, which the service then
        // quotes in its error.
        return Contestacion{401, "Incorrect API key provided: " + p.cabeceras.value("authorization").mid(7)};
    };
    TOpenAIClient cliente(clave, QStringLiteral("m"));
    cliente.AddConversationFile(QStringLiteral("f"));
    QString id;
    QStringList mensajes;
    mensajes << Error([&] { cliente.AskAI(QStringLiteral("q"), id, QString()); });
    mensajes << Error([&] { cliente.UploadFileCached(clave, Archivo(QStringLiteral("a.txt"), "x")); });
    mensajes << Error([&] { cliente.TranscribeAudio(Archivo(QStringLiteral("a.wav"), "x"), "m", "es"); });
    mensajes << Error([&] { cliente.ResetAllContext(); });
    // With the base address emptied, the same operation has to fail in another way, and that
    // message mustn't show the key either.
    TOpenAIClient::SetDireccionBase(QString());
    mensajes << Error([&] { cliente.ResetAllContext(); });
    // The handler is put back before the checks, so that it isn't left installed if one of them
    // ends the test.
    qInstallMessageHandler(anterior);
    EXPECT_EQ(mensajes.size(), 5);
    for (const QString& m : std::as_const(mensajes)) {
        EXPECT_FALSE(m.contains(clave)) << s(m);
        // Guards the check above it: an operation that succeeded would yield the marker, which
        // doesn't contain the key and would pass unnoticed.
        EXPECT_NE(m, QStringLiteral("(sin error)"));
    }
    // The rest of the service's text is kept and only the key is replaced by asterisks, so the
    // message still tells why the request was refused.
    EXPECT_TRUE(mensajes[0].startsWith(QStringLiteral("Error creando vector store (401): Incorrect API key provided: ***")))
        << s(mensajes[0]);
    for (const QString& m : std::as_const(registro))
        EXPECT_FALSE(m.contains(clave)) << s(m);
    EXPECT_FALSE(LeerCache("openai_upload_cache.json").contains(clave.toLatin1()));
}

}  // namespace
