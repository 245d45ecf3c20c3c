// The outputs that do not draw: Word documents filled with a document's
// values (the package merge itself, and the engine's runs through
// LibreOffice where it is installed), and the documents of "Auto" forms each
// followed by the files stored with their record.
#include "genew/printing/engine/DocumentoWord.h"
#include "tests/genew/printing/PdfTools.h"
#include "tests/genew/printing/engine/EngineFixture.h"
#include "tests/support/TestSupport.h"

#include "platform/core/FormatSettings.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace {

// Builds small Word, OpenDocument and PDF files in temporary folders, runs them through the
// package merge or the print engine, and reads the result back as text. The WordDocument tests use
// the merge class alone, while the two fixtures hand the engine a fake set of services that serves
// stored files and notes what is sent to a printer. Runs that make a PDF are judged by its words
// and page numbers, so each sample file carries a word that tells it apart. Tests that need an
// outside program skip or narrow themselves where it is missing.
bool hasProgram(const char* p) { return !QStandardPaths::findExecutable(QString::fromLatin1(p)).isEmpty(); }

// A path on which no program is found, for as long as it lives.
class PathWithoutPrograms {
public:
    // PATH is changed for the whole process, so an object of this class has to stay alive until
    // the code under test has finished looking for programs. The old value is saved before the
    // folder member is even created, and the destructor puts it back before that folder is
    // deleted.
    PathWithoutPrograms() : m_before(qgetenv("PATH")) { qputenv("PATH", m_empty.path().toUtf8()); }
    ~PathWithoutPrograms() { qputenv("PATH", m_before); }

private:
    QByteArray m_before;
    // An existing but empty folder is used rather than no PATH at all, because some program
    // lookups fall back to default folders when PATH is unset.
    QTemporaryDir m_empty;
};

// Packs the named parts in the order given and returns the bytes of the package. Order matters to
// callers: OpenDocument wants "mimetype" in front.
QByteArray zipOf(std::initializer_list<std::pair<const char*, QByteArray>> parts, bool storedFirst = false)
{
    TPaqueteZip z;
    bool first = true;
    for (const auto& [name, data] : parts) {
        TPaqueteZip::Entrada e;
        e.Nombre = QString::fromLatin1(name);
        e.Datos = data;
        // Only the first entry can be left uncompressed. With storedFirst true the first pass
        // gives !(true && true), so it is stored; from the second pass on, first is false and the
        // entry is compressed.
        e.Comprimida = !(storedFirst && first);
        first = false;
        z.Entradas.push_back(e);
    }
    return z.Escribir();
}

// Returns void because ASSERT_TRUE can only leave a void function. A failed open therefore ends
// this helper but not the calling test, which goes on without the file. The folder must already
// exist, and an existing file is overwritten; the data is flushed when f goes out of scope.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A letter whose placeholders the editor split over runs of formatting.
QByteArray docxLetter()
{
    // "$Cliente$" is cut into "$Cli" and a bold "ente$,", so a search within single runs would
    // miss it. "$Numero$" appears twice in one run, and "$Desconocido$" never gets a value in
    // these tests, which shows that unknown placeholders stay as they are.
    const QByteArray body =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
        "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>"
        "<w:p><w:r><w:t>Estimado $Cli</w:t></w:r><w:r><w:rPr><w:b/></w:rPr><w:t>ente$,</w:t></w:r></w:p>"
        "<w:p><w:r><w:t xml:space=\"preserve\">Pedido $Numero$ de $Numero$ ($Desconocido$)</w:t></w:r></w:p>"
        "</w:body></w:document>";
    // The footer is a second part with a placeholder, so a merge that looked only at
    // word/document.xml would fill three places and not four. No relationship ties it to the
    // document, and the tests on converted pages expect the client's name from the body alone.
    return zipOf({{"[Content_Types].xml",
                   "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                   "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                   "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                   "<Override PartName=\"/word/document.xml\" ContentType=\"application/"
                   "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>"},
                  // the package's way to its main part, without which a word processor opens nothing
                  {"_rels/.rels",
                   "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                   "relationships\"><Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/"
                   "2006/relationships/officeDocument\" Target=\"word/document.xml\"/></Relationships>"},
                  {"word/document.xml", body},
                  {"word/footer1.xml",
                   "<w:ftr xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:p><w:r>"
                   "<w:t>$Cliente$</w:t></w:r></w:p></w:ftr>"}});
}

TEST(WordDocument, PlaceholdersAreFilledAcrossRunsInWordAndOpenDocumentPackages)
{
    QTemporaryDir dir;
    const QString docx = dir.filePath(QStringLiteral("carta.docx"));
    writeFile(docx, docxLetter());
    const QString odt = dir.filePath(QStringLiteral("carta.odt"));
    // The same letter as an OpenDocument file, with the split made by a text:span that closes
    // inside the placeholder. The final true stores "mimetype" uncompressed, which the check at
    // the end of the test relies on.
    writeFile(odt, zipOf({{"mimetype", "application/vnd.oasis.opendocument.text"},
                          {"content.xml",
                           "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                           "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body><office:text>"
                           "<text:p>Estimado <text:span>$Clie</text:span>nte$,</text:p>"
                           "<text:p>Pedido $Numero$ de $Numero$ ($Desconocido$)</text:p>"
                           "</office:text></office:body></office:document-content>"}},
                         true));
    // The client's value is chosen to be awkward: "&" must be escaped to keep the XML readable,
    // the accent tests the encoding, and "\r" has to become a line break, read back as "\n".
    const QList<QPair<QString, QString>> values{{QStringLiteral("Cliente"), QStringLiteral("Zubiri & Cía\rBilbao")},
                                                {QStringLiteral("Numero"), QStringLiteral("7")}};
    struct Case {
        QString file;
        // Counts places filled, not distinct names: a placeholder used twice counts twice, and one
        // without a value does not count.
        int replaced;
        QString text;
    };
    // The Word letter gives 4: one client and two numbers in the body, plus the client in the
    // footer, whose text comes after the body's. The OpenDocument letter has no footer and gives
    // 3.
    const Case cases[] = {
        {docx, 4, QStringLiteral("Estimado Zubiri & Cía\nBilbao,\nPedido 7 de 7 ($Desconocido$)\nZubiri & Cía\nBilbao\n")},
        {odt, 3, QStringLiteral("Estimado Zubiri & Cía\nBilbao,\nPedido 7 de 7 ($Desconocido$)\n")},
    };
    for (const Case& c : cases) {
        TDocumentoWord d;
        QString error;
        ASSERT_TRUE(d.Abrir(c.file, error)) << error.toStdString();
        EXPECT_EQ(d.Reemplazar(values), c.replaced) << c.file.toStdString();
        // Guardar takes no path and writes over the file that was opened, so the checks below read
        // the same c.file.
        ASSERT_TRUE(d.Guardar(error)) << error.toStdString();
        // A second object reads the file from disk, so the comparison covers what was saved and
        // not what the first object still holds in memory.
        TDocumentoWord again;
        ASSERT_TRUE(again.Abrir(c.file, error)) << error.toStdString();
        EXPECT_EQ(again.Texto(), c.text) << c.file.toStdString();
        if (hasProgram("unzip")) {
            // Another reader takes the package as well.
            QProcess unzip;
            unzip.start(QStringLiteral("unzip"), {QStringLiteral("-tq"), c.file});
            unzip.waitForFinished();
            EXPECT_EQ(unzip.exitCode(), 0) << unzip.readAllStandardOutput().toStdString();
        }
    }
    // An OpenDocument package keeps its uncompressed "mimetype" first.
    QFile f(odt);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // A ZIP local header has 30 fixed bytes, followed by the name (8 letters) and the data (39
    // bytes). Skipping the 30 must leave name and content side by side, which only holds if the
    // entry comes first, is not compressed and has no extra field between the two.
    EXPECT_EQ(f.read(30 + 8 + 39).mid(30), QByteArray("mimetypeapplication/vnd.oasis.opendocument.text"));
}

// Each file fails for a different reason: not a ZIP although it has a Word name, plain text, a
// package with a damaged part, and a sound package that lacks its content.
TEST(WordDocument, FilesThatAreNoPackagesAreRefused)
{
    QTemporaryDir dir;
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    QByteArray damaged = docxLetter();
    // The name is 17 letters long, so an offset of 40 from its start lands 23 bytes past its end,
    // beyond the header. XOR with a non-zero value changes the byte whatever it was, so the damage
    // cannot turn out to be no change.
    damaged[damaged.indexOf("word/document.xml") + 40] ^= 0x55;  // inside the compressed text
    const Case cases[] = {
        {"carta.doc", "\xD0\xCF\x11\xE0 an old Word file"},
        {"texto.docx", "no zip at all"},
        {"roto.docx", damaged},
        {"vacio.odt", zipOf({{"mimetype", "application/vnd.oasis.opendocument.text"}})},
    };
    for (const Case& c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        writeFile(path, c.bytes);
        TDocumentoWord d;
        QString error;
        // Refusal has two halves: Abrir returns false, and it leaves a message that can be shown
        // to the user.
        EXPECT_FALSE(d.Abrir(path, error)) << c.name;
        EXPECT_FALSE(error.isEmpty()) << c.name;
    }
}

// The engine's services with the files stored with records and a log of
// the documents sent to printers.
class AttachmentServices : public FakeServices {
public:
    std::map<QString, QStringList> objects;  // record key -> object ids
    std::map<QString, QString> files;        // object id -> a file holding it
    QStringList printedDocuments;            // file|printer|type
    QStringList printedTexts;                // the text of each Word document printed
    // Each fixture points this at its own temporary folder in SetUp. Copies of stored objects are
    // written there and the engine gets the same folder from CarpetaTemporal, so a test can list
    // it for leftovers.
    QString tempDir;

    QStringList ObjetosEnBLOBTAB(const QString& table, const QString& key) override
    {
        // The count test comes first because operator[] on the map would add an empty entry for an
        // unknown key. Any table other than PEDIDO, and any key without objects, yields an empty
        // list.
        return table == QLatin1String("PEDIDO") && objects.count(key) ? objects[key] : QStringList();
    }
    QString GetTipoObjetoEnBLOBTAB(const QString&, const QString&, const QString& id) override
    {
        // The type is what follows the first dot of the id, in capitals: "plano1.pdf" gives "PDF"
        // and "carta.doc" gives "DOC". An id with two dots would keep both endings, so the ids
        // here have one.
        return id.section(QLatin1Char('.'), 1).toUpper();
    }
    QString GetArchivoEnBLOBTAB(const QString&, const QString&, const QString& id) override
    {
        // A fresh copy each time, as the data module writes one.
        const QString copy = tempDir + QStringLiteral("/blob_") + id;
        // QFile::copy refuses to overwrite, so a copy left by an earlier call has to go first. An
        // id that is not in files maps to an empty path, the copy fails and the caller gets an
        // empty string.
        QFile::remove(copy);
        return QFile::copy(files[id], copy) ? copy : QString();
    }
    bool ImprimirDocumentoExt(const QString& file, const QString& printer, const QString& type, QString&) override
    {
        // Only the file name is noted, since the temporary folder differs on each run. An entry
        // reads like "blob_plano2.pdf|Predeterminada|PDF".
        printedDocuments << QFileInfo(file).fileName() + QLatin1Char('|') + printer + QLatin1Char('|') + type;
        // The text is read during the call, because the file may be a temporary one that is gone
        // by the time the test looks. If it cannot be opened the error takes the place of the
        // text, so the failed comparison shows the reason.
        if (type == QLatin1String("DOC")) {
            TDocumentoWord d;
            QString error;
            printedTexts << (d.Abrir(file, error) ? d.Texto() : error);
        }
        return true;
    }
    QString CarpetaTemporal() override { return tempDir; }
};

// Two documents with one stored PDF each, under a form that draws only the client's name. Each
// resulting page then holds a single word that says which document or attachment it came from.
class Attachments : public ::testing::Test {
protected:
    void SetUp() override
    {
        HandOver(QStringLiteral("F"));
        services.tempDir = dir.path();
        // "PEDIDO>Cliente" names the table and the field whose value is the record key, so a
        // document of client "Zubiri" asks the services for the objects stored under "Zubiri".
        services.form(QStringLiteral("F"), QStringLiteral("DocumentosAdjuntos=Auto\r\nConexionDocumentosAdjuntos=PEDIDO>Cliente\r\n"
                                                          "[CABECERA]\r\nCamp=20;20;0;Cliente\r\n"));
        // Makes two one-page PDFs that say "Adjunto1" and "Adjunto2", and registers each under its
        // own file name as object id.
        for (int n : {1, 2}) {
            const QString id = QStringLiteral("plano%1.pdf").arg(n);
            services.files[id] = dir.filePath(id);
            TPdfVectorialWriter w;
            w.BeginPage(210, 297);
            w.SetFont(QStringLiteral("Arial"), 12, 0, {});
            w.DrawText(20, 20, QStringLiteral("Adjunto%1").arg(n));
            w.SaveToFile(dir.filePath(id));
        }
        // Row order is Zubiri, Arana, while key order is Arana, Zubiri. The two differ on purpose,
        // so that the tests can tell which one the engine follows.
        services.objects[QStringLiteral("Zubiri")] = {QStringLiteral("plano1.pdf")};
        services.objects[QStringLiteral("Arana")] = {QStringLiteral("plano2.pdf")};
        docs.add(1, QStringLiteral("Zubiri"));
        docs.add(2, QStringLiteral("Arana"));
        docs.attach(motor);
        motor.CodigoFormatoImpreso = QStringLiteral("F");
    }

    ScopedFormatSettings spanish;
    AttachmentServices services;
    // Holds a reference to services and so is declared after it. Members are destroyed in reverse
    // order, which means the engine goes first, while its tables, folder and services still exist.
    ScopedSeam<ServiciosImpreso> seam{services};
    QTemporaryDir dir;
    Documents docs;
    TMotorImpreso motor;
};

TEST_F(Attachments, APdfRunHoldsEachDocumentFollowedByItsAttachments)
{
    VOSKELT_REQUIRE_TOOL("qpdf");
    VOSKELT_REQUIRE_TOOL("pdftotext");
    const QString target = dir.filePath(QStringLiteral("salida.pdf"));
    // The "PDF:" prefix followed by a path sends the run to that file, and no printer needs to be
    // chosen.
    motor.ImpresoraIncondicional = QStringLiteral("PDF:") + target;
    motor.ImprimirDocumento();
    ASSERT_EQ(pdftools::qpdfCheck(target), QString());
    QStringList pages;
    for (const auto& w : pdftools::words(target))
        pages << QStringLiteral("%1:%2").arg(w.page).arg(w.text);
    // In the order of the attachment keys, not of the rows.
    EXPECT_EQ(pages, (QStringList{QStringLiteral("1:Arana"), QStringLiteral("2:Adjunto2"), QStringLiteral("3:Zubiri"),
                                  QStringLiteral("4:Adjunto1")}));
    // Both name patterns are checked: the partial PDFs that get joined and the "blob_" copies
    // handed out by GetArchivoEnBLOBTAB. The finished PDF and the sample files match neither.
    EXPECT_TRUE(QDir(dir.path()).entryList({QStringLiteral("QZLPDFCreatorTemp*"), QStringLiteral("blob_*")}).isEmpty())
        << "the pieces are removed once joined";
    EXPECT_TRUE(docs.temporal.RecordCount() == 2 && !docs.temporal.Filtered()) << "the caller's table is left whole";
}

TEST_F(Attachments, OnThePrinterOnlyTheFirstDocumentAsksAndTheAttachmentsFollowItsChoice)
{
    motor.ImprimirDocumento();
    // An ASSERT, as the lines below dereference the printer that the run is expected to have
    // created.
    ASSERT_NE(services.printer, nullptr);
    EXPECT_EQ(services.printer->dialogs, 1);
    // One job for each of the two documents, though the dialog appeared once. The attachments are
    // not among these jobs: they go through ImprimirDocumentoExt and are listed in
    // printedDocuments.
    EXPECT_EQ(services.printer->jobs, 2);
    EXPECT_EQ(services.printedDocuments, (QStringList{QStringLiteral("blob_plano2.pdf|Predeterminada|PDF"),
                                                      QStringLiteral("blob_plano1.pdf|Predeterminada|PDF")}));
}

TEST_F(Attachments, ACancelledPrintDialogPrintsNoAttachments)
{
    // Has to be set before the run, which is when the dialog is answered.
    services.printerTemplate.dialogAnswer = false;
    motor.ImprimirDocumento();
    EXPECT_TRUE(services.printedDocuments.isEmpty());
}

// A Word attachment is turned into PDF in its place: the drawn document, then
// its attachment, for each document in the order of the attachment keys.
TEST_F(Attachments, AWordAttachmentIsTurnedIntoPdfInItsPlace)
{
    if (!hasProgram("soffice"))
        VOSKELT_SKIP_MISSING() << "LibreOffice is not installed";
    VOSKELT_REQUIRE_TOOL("qpdf");
    VOSKELT_REQUIRE_TOOL("pdftotext");
    // stored as a "DOC" object; LibreOffice knows the package by its content
    services.files[QStringLiteral("carta.doc")] = dir.filePath(QStringLiteral("carta.docx"));
    writeFile(dir.filePath(QStringLiteral("carta.docx")), docxLetter());
    // Replaces Zubiri's PDF with the letter and leaves Arana's as it was, so one run mixes a PDF
    // that is joined directly with a Word file that must be converted first.
    services.objects[QStringLiteral("Zubiri")] = {QStringLiteral("carta.doc")};
    const QString target = dir.filePath(QStringLiteral("salida.pdf"));
    motor.ImpresoraIncondicional = QStringLiteral("PDF:") + target;
    motor.ImprimirDocumento();
    ASSERT_EQ(pdftools::qpdfCheck(target), QString());
    QStringList first;  // the first word of each page
    int page = 0;
    for (const auto& w : pdftools::words(target))
        if (w.page != page) {
            // A word is kept only when its page differs from the one before, which works because
            // the words arrive grouped by page. The list then also shows the number of pages with
            // text: a letter that ran on to a further page would add a fifth entry.
            page = w.page;
            first << QStringLiteral("%1:%2").arg(w.page).arg(w.text);
        }
    EXPECT_EQ(first, (QStringList{QStringLiteral("1:Arana"), QStringLiteral("2:Adjunto2"), QStringLiteral("3:Zubiri"),
                                  QStringLiteral("4:Estimado")}));
}

// Three documents whose clients are not in alphabetical order, a letter on disk and a PDF target.
// No objects are stored here; each test supplies its own form text.
class WordRuns : public ::testing::Test {
protected:
    void SetUp() override
    {
        HandOver(QStringLiteral("W"));
        services.tempDir = dir.path();
        writeFile(dir.filePath(QStringLiteral("carta.docx")), docxLetter());
        for (const char* c : {"Zubiri", "Arana", "Etxeberria"})
            docs.add(static_cast<int>(docs.temporal.RecordCount()) + 1, QString::fromLatin1(c));
        docs.attach(motor);
        motor.CodigoFormatoImpreso = QStringLiteral("W");
        motor.ImpresoraIncondicional = QStringLiteral("PDF:") + target();
    }
    QString target() const { return dir.filePath(QStringLiteral("cartas.pdf")); }
    // Picks the texts of the messages of kind "A" that the test user has received. The list
    // belongs to the shared default user, so a test that compares it whole clears it first.
    QStringList warnings()
    {
        QStringList r;
        for (const MessageRequest& m : testsupport::defaultUser().messages)
            if (m.kind == QLatin1String("A"))
                r << m.text;
        return r;
    }

    ScopedFormatSettings spanish;
    AttachmentServices services;
    ScopedSeam<ServiciosImpreso> seam{services};
    QTemporaryDir dir;
    Documents docs;
    TMotorImpreso motor;
};

TEST_F(WordRuns, WithoutLibreOfficeTheUserIsToldAndNothingIsWritten)
{
    // Must outlive ImprimirDocumento. It makes the test behave alike on machines with and without
    // LibreOffice.
    PathWithoutPrograms sinLibreOffice;
    testsupport::defaultUser().messages.clear();
    TRegistroImpreso& f = services.form(QStringLiteral("W"), QStringLiteral("DocumentoModelo=") + dir.filePath(QStringLiteral("carta.docx")));
    f.Modo = QStringLiteral("MSWord");
    motor.ImprimirDocumento();
    // The list must hold exactly one entry: with three documents waiting, the user is told once
    // and not once per document.
    EXPECT_EQ(warnings(), QStringList{QStringLiteral(
                              "¡Imposible conectar con Word!. (Motivo: LibreOffice no está instalado en este equipo)")});
    EXPECT_FALSE(QFile::exists(target()));
}

TEST_F(WordRuns, AWordFormWritesOneFilledDocumentPerRowInOrder)
{
    if (!hasProgram("soffice"))
        VOSKELT_SKIP_MISSING() << "LibreOffice is not installed";
    VOSKELT_REQUIRE_TOOL("pdftotext");
    TRegistroImpreso& f = services.form(QStringLiteral("W"), QStringLiteral("DocumentoModelo=") + dir.filePath(QStringLiteral("carta.docx")));
    f.Modo = QStringLiteral("MSWord");
    motor.ImprimirDocumento();
    ASSERT_EQ(pdftools::qpdfCheck(target()), QString()) << warnings().join(QLatin1Char('\n')).toStdString();
    QStringList names;
    // Only the greeting can match, as the second paragraph has no client in it. The comma in the
    // expected "Zubiri," is the one that follows the placeholder, because words are split at
    // spaces.
    for (const auto& w : pdftools::words(target()))
        if (w.text.startsWith(QLatin1String("Zubiri")) || w.text.startsWith(QLatin1String("Arana")) ||
            w.text.startsWith(QLatin1String("Etxeberria")))
            names << QStringLiteral("%1:%2").arg(w.page).arg(w.text);
    // Row order is kept here: Zubiri, Arana, Etxeberria. The runs with "Auto" attachments go by
    // key instead.
    EXPECT_EQ(names, (QStringList{QStringLiteral("1:Zubiri,"), QStringLiteral("2:Arana,"), QStringLiteral("3:Etxeberria,")}));
}

TEST_F(WordRuns, ListedDocumentsNamedByAFieldAreFilledForEachDocument)
{
    if (!hasProgram("soffice"))
        VOSKELT_SKIP_MISSING() << "LibreOffice is not installed";
    VOSKELT_REQUIRE_TOOL("pdftotext");
    for (const char* c : {"Zubiri", "Arana", "Etxeberria"})
        writeFile(dir.filePath(QString::fromLatin1(c) + QStringLiteral(".docx")), docxLetter());
    // The "Camp=Cliente" inside the path stands for the field's value in the current document, so
    // the first one looks for Zubiri.docx in the temporary folder. That is why a letter is written
    // for each client above.
    services.form(QStringLiteral("W"), QStringLiteral("DocumentosAdjuntos=") + dir.path() + QStringLiteral("/Camp=Cliente.docx\r\n"));
    motor.ImprimirDocumento();
    ASSERT_EQ(pdftools::qpdfCheck(target()), QString()) << warnings().join(QLatin1Char('\n')).toStdString();
    int letters = 0;
    // "Estimado" occurs once in each letter, so the sum is the number of letters in the PDF. It
    // would show a missing or repeated letter, but not one filled with another document's values.
    for (const auto& w : pdftools::words(target()))
        letters += w.text == QLatin1String("Estimado") ? 1 : 0;
    EXPECT_EQ(letters, 3);
}

// Documents whose first key field is the same (series "A", numbers 1 and
// 2): each listed letter carries its own document's values.
TEST_F(WordRuns, ListedDocumentsOfOneSeriesCarryEachItsOwnValues)
{
    if (!hasProgram("soffice"))
        VOSKELT_SKIP_MISSING() << "LibreOffice is not installed";
    // These tables replace the ones attached in SetUp, since the case needs a key of two fields.
    // The lines table stays empty; the letter uses header values only.
    TClientDataSet cabeceras, lineas;
    cabeceras.MutableFieldDefs() << TFieldDef{"Serie", ftString, 4} << TFieldDef{"Numero", ftInteger}
                                 << TFieldDef{"Cliente", ftString, 40};
    cabeceras.CreateDataSet();
    cabeceras.SetIndexFieldNames(QStringLiteral("Serie;Numero"));
    cabeceras.AppendRecord({QStringLiteral("A"), 1, QStringLiteral("Zubiri")});
    cabeceras.AppendRecord({QStringLiteral("A"), 2, QStringLiteral("Arana")});
    lineas.MutableFieldDefs() << TFieldDef{"Serie", ftString, 4} << TFieldDef{"Numero", ftInteger}
                              << TFieldDef{"Linea", ftInteger};
    lineas.CreateDataSet();
    motor.SetTablas(&cabeceras, &lineas, QStringLiteral("Serie;Numero"), QStringLiteral("Serie;Numero;Linea"));
    // Clearing the PDF target sends the letters to the printer service, where ImprimirDocumentoExt
    // records their text. The values can then be checked without converting the letters.
    motor.ImpresoraIncondicional.clear();
    services.form(QStringLiteral("W"), QStringLiteral("DocumentosAdjuntos=") + dir.filePath(QStringLiteral("carta.docx")) +
                                           QStringLiteral("\r\n"));
    motor.ImprimirDocumento();
    // A lookup by "Serie" alone would find the first "A" record twice and give Zubiri and 1 in
    // both letters. The second letter must have Arana and 2, in the body and in the footer.
    EXPECT_EQ(services.printedTexts.join(QStringLiteral("#")).toStdString(),
              "Estimado Zubiri,\nPedido 1 de 1 ($Desconocido$)\nZubiri\n#"
              "Estimado Arana,\nPedido 2 de 2 ($Desconocido$)\nArana\n")
        << warnings().join(QLatin1Char('\n')).toStdString();
}

}  // namespace
