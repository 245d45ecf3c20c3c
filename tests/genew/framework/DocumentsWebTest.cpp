// Word and text documents and the external document program (its work files,
// the stand-in over LibreOffice, a fake soffice on the path, the real one when
// installed), the web-browser window and browser controls, the suite's outside
// programs, the restart command line and the installation diagnosis.
#include "genew/datamodule/ServiciosModulo.h"
#include "genew/helpers/Ficheros.h"
#include "genew/helpers/Enmascarado.h"
#include "genew/framework/DocumentosExternos.h"
#include "genew/framework/AjustesArranque.h"
#include "genew/framework/TfGENEINIC_DocumentosWeb.h"
#include "genew/framework/TfGENEWEBB.h"
#include "genew/printing/engine/DocumentoWord.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Seam.h"
#include "tests/genew/framework/FrameworkFixture.h"
#include "tests/support/FakeHttpServer.h"
#include "platform/widgets/WebView.h"
#include "tests/support/TestSupport.h"
#include "tests/support/EscritorioPrueba.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPdfWriter>
#include <QPainter>
#include <QSet>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <memory>
#include <gtest/gtest.h>

namespace {


// A file that cannot be opened reads as empty, so a missing values file and an empty one look the
// same to the checks below.
QByteArray leer(const QString& ruta)
{
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// GoogleTest's fatal checks need a function that returns void. A failure here leaves this helper
// and is recorded, but the calling test goes on.
void escribir(const QString& ruta, const QByteArray& datos)
{
    QFile f(ruta);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(datos);
}

// The external program as the tests see it: the command line it got and the
// work files as they were while it ran; it may write a result.
struct ProgramaGrabado : ProgramaDocumentosExterno {
    // The contents are copied while the program "runs", because the work files are deleted once
    // the call is over; the paths are kept to compare them with the command line.
    struct Llamada {
        QString Linea;
        QByteArray Ini, Val, Bat;
        QStringList Archivos;  // paths of the work files
    };
    QList<Llamada> llamadas;
    QByteArray resultado;  // written over the arguments file when not empty
    // Returned as the outcome of the program; a test sets it to -1 to play one that could not be
    // started.
    int codigo = 0;
    int Ejecutar(const QString& LineaComando) override
    {
        Llamada l;
        l.Linea = LineaComando;
        // The arguments file is the last argument. splitCommand takes the quotes away and keeps
        // the blank inside the folder's name.
        const QString ini = QProcess::splitCommand(LineaComando).last();
        // Cuts the four characters of ".INI"; the values and batch files share the base name that
        // is left.
        const QString base = ini.left(ini.size() - 4);
        l.Ini = leer(ini);
        l.Val = leer(base + ".VAL");
        l.Bat = leer(base + ".BAT");
        l.Archivos = {ini, base + ".VAL", base + ".BAT"};
        llamadas << l;
        // Written after the copies above were taken, so the recorded arguments are the request and
        // not the reply.
        if (!resultado.isEmpty())
            escribir(ini, resultado);
        return codigo;
    }
};

// Each test: its own temporary folder (with a blank in its name, as a user's
// may have) and the start-up settings as they were.
class DocumentosTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Settings, temporary folder and PATH are shared by the whole test program, so their
        // values are kept here for TearDown.
        guardados = StartupSettings();
        temporalAnterior = RutasInstalacion().DirectorioTemporal;
        // Ends in a slash because file names are appended to it directly.
        temporal = raiz.filePath("temp docs") + "/";
        QDir().mkpath(temporal);
        RutasInstalacion().DirectorioTemporal = temporal;
        pathAnterior = qgetenv("PATH");
    }
    // GoogleTest also runs this after a fatal failure in the test body, so a failed test does not
    // pass its settings or PATH on to the next one.
    void TearDown() override
    {
        StartupSettings() = guardados;
        RutasInstalacion().DirectorioTemporal = temporalAnterior;
        qputenv("PATH", pathAnterior);
    }
    // The tests' own soffice stand-in first on the path: it writes its
    // arguments to a log and "converts" by copying the file under the new
    // extension. Word documents are then filled and read through it alone.
    QString sofficeFalso()
    {
        soloLibreOffice = std::make_unique<ScopedSeam<DocumentosWord>>(conLibreOffice);
        const QString bin = raiz.filePath("bin");
        QDir().mkpath(bin);
        const QString log = raiz.filePath("soffice.log");
        // The loop leaves the last argument as the input file and picks up the two options that
        // take a value. Without --convert-to, as when printing, the call is logged and nothing
        // else is done. The target extension ends at the first colon, so "docx:MS Word 2007 XML"
        // writes a .docx named after the input.
        escribir(bin + "/soffice",
                 "#!/bin/sh\n"
                 "printf '%s\\n' \"$*\" >> '" + log.toUtf8() + "'\n"
                 "conv=''; out=''\n"
                 "while [ $# -gt 1 ]; do\n"
                 "  case \"$1\" in --convert-to) conv=\"$2\"; shift;; --outdir) out=\"$2\"; shift;; esac\n"
                 "  shift\n"
                 "done\n"
                 "[ -z \"$conv\" ] && exit 0\n"
                 "base=$(basename \"$1\"); base=${base%.*}\n"
                 "mkdir -p \"$out\" && cp \"$1\" \"$out/$base.${conv%%:*}\"\n");
        // Without the right to execute, a search of the path would pass over the script.
        QFile::setPermissions(bin + "/soffice", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // The system folders stay behind the fake one because the script itself needs basename,
        // mkdir and cp.
        qputenv("PATH", bin.toUtf8() + ":/usr/bin:/bin");
        return log;
    }
    // A path without LibreOffice (and without the suite's program).
    void sinLibreOffice()
    {
        soloLibreOffice = std::make_unique<ScopedSeam<DocumentosWord>>(conLibreOffice);
        // An empty folder is the whole path, so no outside program can be found by name, whatever
        // the machine has installed.
        const QString vacio = raiz.filePath("vacio");
        QDir().mkpath(vacio);
        qputenv("PATH", vacio.toUtf8());
    }
    // Lists what remains of the three kinds of work file. Text and HTML files in the same folder
    // do not count, as some calls leave those on purpose.
    QStringList restos() const { return QDir(temporal).entryList({"*.INI", "*.VAL", "*.BAT"}, QDir::Files); }

    QTemporaryDir raiz;
    QString temporal;
    FrameworkFixture fx;
    DocumentosWord conLibreOffice;
    // Declared after conLibreOffice and so destroyed before it: the replacement is withdrawn while
    // the object it points to still exists.
    std::unique_ptr<ScopedSeam<DocumentosWord>> soloLibreOffice;
    TStartupSettings guardados;
    QString temporalAnterior;
    QByteArray pathAnterior;
};

// Each row calls one function and states the command word and argument lines it must send. The
// document itself is never created, because the recording program does not open it.
TEST_F(DocumentosTest, EachCommandWritesItsArgumentsFileAndLeavesNoWorkFiles)
{
    ProgramaGrabado programa;
    ScopedSeam<ProgramaDocumentosExterno> usar(programa);
    const QString valores = "Cliente=Pérez & Hijos\r\nImporte=1.234,5\r\n";
    const QString doc = raiz.filePath("carta.docx");
    const QString exe = CarpetaPrograma() + "QZLLEXTDX.EXE";
    // The program's path gets quotes only when it contains a blank; the arguments file is quoted
    // in each case.
    const QString exeArg = exe.contains(' ') ? QString("\"") + exe + "\"" : exe;
    struct Caso {
        const char* nombre;
        std::function<void()> llamar;
        QString orden;
        QStringList lineas;  // after PathDocumento; "%VAL%" and "%INI%" stand for the work files
        bool conValores;
    } casos[] = {
        {"values", [&] { ReemplazarValoresDocumentoWord(doc, valores); }, "ReemplazarValoresDocumentoWord",
         {"PathArchivoValores=%VAL%"}, true},
        {"open", [&] { AbrirDocumentoWord(doc, valores); }, "AbrirDocumentoWord",
         {"PathArchivoValores=%VAL%"}, true},
        {"print doc", [&] { ImprimirDocumentoExt(doc, "Oficina 2", "DOC"); }, "ImprimirDocumentoWord",
         {"NombreImpresora=Oficina 2"}, false},
        {"print pdf", [&] { ImprimirDocumentoExt(doc, "", "PDF"); }, "ImprimirDocumentoPDF",
         {"NombreImpresora="}, false},
        // The type is matched exactly: lower case sends no command word.
        {"print lower case", [&] { ImprimirDocumentoExt(doc, "P", "doc"); }, "", {"NombreImpresora=P"}, false},
        {"signature", [&] { QString d; VerificarFirmaElectronica(doc, d); }, "VerificarFirmaElectronica",
         {"PathResultado=%INI%"}, false},
    };
    QSet<QString> guids;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // Emptied for each row, so that the single recorded call belongs to this one.
        programa.llamadas.clear();
        c.llamar();
        ASSERT_EQ(programa.llamadas.size(), 1);
        const auto& l = programa.llamadas[0];
        const QString ini = l.Archivos[0];
        EXPECT_TRUE(ini.startsWith(temporal)) << s(ini);
        const QString guid = QFileInfo(ini).completeBaseName();
        // A GUID with its hyphens has 36 characters; the usual braces would make it 38.
        EXPECT_EQ(guid.size(), 36) << s(guid);
        EXPECT_FALSE(guid.contains('{'));
        guids << guid;
        // A row without a command word leaves two blanks in a row here, so the arguments file
        // still comes last.
        EXPECT_EQ(s(l.Linea), s(exeArg + " " + c.orden + " \"" + ini + "\""));
        EXPECT_EQ(s(QString::fromUtf8(l.Bat)), s(l.Linea + "\r\n"));
        QStringList esperadas{"PathDocumento=" + doc};
        for (QString x : c.lineas)
            esperadas << x.replace("%VAL%", l.Archivos[1]).replace("%INI%", ini);
        EXPECT_EQ(s(QString::fromUtf8(l.Ini)), s(esperadas.join("\r\n") + "\r\n"));
        // Commands without values expect an empty text here, which leer also gives when there is
        // no such file.
        EXPECT_EQ(s(QString::fromUtf8(l.Val)), s(c.conValores ? valores : QString()));
        // The files were there during the call, as the recorded contents show, and have to be gone
        // when it returns.
        EXPECT_TRUE(restos().isEmpty()) << s(restos().join(","));
    }
    // Six calls and six different names: work files of two calls cannot overwrite each other.
    EXPECT_EQ(guids.size(), 6);
    EXPECT_TRUE(fx.user.messages.empty());
}

// The reply is written over the arguments file, so the function has to tell a real result from its
// own request.
TEST_F(DocumentosTest, TheSignatureIsValidOnlyWhenTheResultSaysSo)
{
    ProgramaGrabado programa;
    ScopedSeam<ProgramaDocumentosExterno> usar(programa);
    // Starts with old text to show that a failed check empties the caller's variable instead of
    // leaving it alone.
    QString datos = "old";
    programa.resultado = "[FirmaElectronica]\r\nError\r\nMotivo=caducada\r\n";
    EXPECT_FALSE(VerificarFirmaElectronica("/x/f.pdf", datos));
    EXPECT_EQ(s(datos), "");
    programa.resultado = "[FirmaElectronica]\r\nValida\r\nFirmante=ANA\r\n";
    EXPECT_TRUE(VerificarFirmaElectronica("/x/f.pdf", datos));
    // A valid signature hands the whole reply to the caller, header and details included.
    EXPECT_EQ(s(datos), "[FirmaElectronica]\r\nValida\r\nFirmante=ANA\r\n");
    // A program that wrote nothing back has not found a valid signature.
    programa.resultado.clear();
    EXPECT_FALSE(VerificarFirmaElectronica("/x/f.pdf", datos));
    EXPECT_EQ(s(datos), "");
    // One that could not be started says so.
    programa.codigo = -1;
    EXPECT_FALSE(VerificarFirmaElectronica("/x/f.pdf", datos));
    ASSERT_EQ(fx.user.messages.size(), 1u);
    // The text carries the code that the program returned, here -1.
    EXPECT_EQ(s(fx.user.messages[0].text), "Error de Creación del Proceso: -1");
    EXPECT_TRUE(restos().isEmpty());
}

TEST_F(DocumentosTest, AnUnwritableTemporaryFolderIsRaisedBeforeAnythingStarts)
{
    ProgramaGrabado programa;
    ScopedSeam<ProgramaDocumentosExterno> usar(programa);
    // A place under /proc where no folder can be created, so that writing the work files fails
    // even for a privileged user.
    RutasInstalacion().DirectorioTemporal = "/proc/no-such-folder";
    EXPECT_THROW(ReemplazarValoresDocumentoWord("/x/a.docx", "A=1"), EInOutError);
    // The error must come before the launch: a program started without its arguments file would
    // have nothing to work on.
    EXPECT_TRUE(programa.llamadas.isEmpty());
}

TEST_F(DocumentosTest, TheStandInFillsAndPrintsThroughLibreOffice)
{
    const QString log = sofficeFalso();
    // The fake copies instead of converting, so the "document" is the XML text.
    const QString doc = raiz.filePath("carta.docx");
    escribir(doc, "<text:p>Estimado $Cliente$, total $Importe$ $Otro$</text:p>");
    // Covers three rules of replacement: values are escaped for XML, a value without a placeholder
    // changes nothing, and $Otro$, which has no value, stays as it is.
    ReemplazarValoresDocumentoWord(doc, "Cliente=Pérez & <Hijos>\r\nImporte=10\r\nLinea=A=1|\r\n");
    EXPECT_EQ(s(QString::fromUtf8(leer(doc))),
              "<text:p>Estimado Pérez &amp; &lt;Hijos&gt;, total 10 $Otro$</text:p>");
    const QStringList llamadas = QString::fromUtf8(leer(log)).split('\n', Qt::SkipEmptyParts);
    // Filling takes two conversions, first to a flat XML text where the placeholders can be
    // replaced and then back to docx.
    ASSERT_EQ(llamadas.size(), 2);
    EXPECT_TRUE(llamadas[0].contains("--headless --norestore --nolockcheck --convert-to fodt --outdir")) << s(llamadas[0]);
    EXPECT_TRUE(llamadas[1].contains("--convert-to docx:MS Word 2007 XML --outdir")) << s(llamadas[1]);
    EXPECT_TRUE(llamadas[0].contains("-env:UserInstallation=file://")) << s(llamadas[0]);

    // The log is only ever appended to, so it is removed to leave the printing call alone in it.
    QFile::remove(log);
    ImprimirDocumentoExt(doc, "Oficina 2", "DOC");
    const QString impresion = QString::fromUtf8(leer(log));
    // The fake logs its arguments joined by blanks, which is why the printer's name shows no
    // quotes here.
    EXPECT_TRUE(impresion.contains("--headless --norestore --nolockcheck --pt Oficina 2 " + doc)) << s(impresion);
    EXPECT_TRUE(fx.user.messages.empty());
    EXPECT_TRUE(restos().isEmpty());
}

TEST_F(DocumentosTest, ADocxIsFilledAndReadWithoutAnyOutsideProgram)
{
    sinLibreOffice();
    // sinLibreOffice also installs the LibreOffice way of handling documents. Releasing it and
    // installing the program's own leaves just the empty path from that helper.
    soloLibreOffice.reset();
    InstalarDocumentosWord();
    // A placeholder typed across two runs of formatting still reads whole.
    TPaqueteZip zip;
    // Adds one file to the package; a docx is a zip archive whose text is in word/document.xml.
    auto entrada = [&zip](const QString& nombre, const QByteArray& datos) {
        TPaqueteZip::Entrada e;
        e.Nombre = nombre;
        e.Datos = datos;
        zip.Entradas.push_back(e);
    };
    entrada("[Content_Types].xml", "<?xml version=\"1.0\"?><Types/>");
    // The first paragraph splits $Cliente$ into "$Cli" and "ente$" with bold starting between
    // them, so a search inside single text elements would miss it.
    entrada("word/document.xml",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:document "
         "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>"
         "<w:p><w:r><w:t>Cliente: $Cli</w:t></w:r><w:r><w:rPr><w:b/></w:rPr><w:t>ente$</w:t></w:r></w:p>"
         "<w:p><w:r><w:t>Total $Importe$ $Otro$</w:t></w:r></w:p></w:body></w:document>");
    const QString doc = raiz.filePath("carta.docx");
    escribir(doc, zip.Escribir());
    ReemplazarValoresDocumentoWord(doc, "Cliente=Pérez & <Hijos>\r\nImporte=1.234,50\r\nLinea=A=1|\r\n");
    EXPECT_TRUE(fx.user.messages.empty()) << s(fx.user.messages.empty() ? QString() : fx.user.messages[0].text);
    // Read back as plain text: the ampersand and angle brackets are no longer escaped, paragraphs
    // are joined by CRLF, and no line end follows the last one.
    EXPECT_EQ(s(GetTextFromWordDocument(doc)), "Cliente: Pérez & <Hijos>\r\nTotal 1.234,50 $Otro$");
    EXPECT_TRUE(QFileInfo::exists(temporal + "carta.txt"));
    EXPECT_TRUE(restos().isEmpty());
    // Opening it needs the editor.
    AbrirDocumentoWord(doc, QString());
    ASSERT_EQ(fx.user.messages.size(), 1u);
    EXPECT_TRUE(fx.user.messages[0].text.contains("LibreOffice no está instalado")) << s(fx.user.messages[0].text);
}

// Filling reports the missing program with a warning and returns, while reading the text raises an
// exception, as it has no result to give.
TEST_F(DocumentosTest, WithoutLibreOfficeTheUserIsToldAndTheDocumentIsUntouched)
{
    sinLibreOffice();
    const QString doc = raiz.filePath("carta.docx");
    escribir(doc, "$Cliente$");
    ReemplazarValoresDocumentoWord(doc, "Cliente=Ana");
    // The placeholder is still there: a failed fill must not leave a truncated or half-written
    // document.
    EXPECT_EQ(leer(doc), "$Cliente$");
    ASSERT_EQ(fx.user.messages.size(), 1u);
    EXPECT_EQ(s(fx.user.messages[0].kind), "A");
    EXPECT_TRUE(fx.user.messages[0].text.contains("LibreOffice no está instalado")) << s(fx.user.messages[0].text);
    EXPECT_THROW(GetTextFromWordDocument(doc), EInOutError);
    EXPECT_TRUE(restos().isEmpty());
}

TEST_F(DocumentosTest, TheTextOfAWordDocumentIsLeftBesideTheTemporaryFiles)
{
    sofficeFalso();
    // With or without an extension, the text has to end up in informe.txt.
    for (const char* nombre : {"informe.docx", "informe"}) {
        SCOPED_TRACE(nombre);
        const QString doc = raiz.filePath(nombre);
        // Mixes a byte order mark, both kinds of line end and a blank line. The mark disappears,
        // every line end becomes CRLF, the blank line is kept and the last line end is dropped.
        escribir(doc, "\xEF\xBB\xBFprimera l\xC3\xADnea\r\nsegunda\n\ntercera\n");
        // An old result under the same name, which must be replaced and not returned.
        escribir(temporal + "informe.txt", "viejo");
        EXPECT_EQ(s(GetTextFromWordDocument(doc)), "primera línea\r\nsegunda\r\n\r\ntercera");
        EXPECT_TRUE(QFileInfo::exists(temporal + "informe.txt"));
        QFile::remove(doc);
    }
}

TEST_F(DocumentosTest, RichTextIsReadWithoutItsControlWordsAndGroups)
{
    struct Caso {
        const char* rtf;
        const char* texto;
    } casos[] = {
        {R"({\rtf1\ansi\deff0{\fonttbl{\f0 Arial;}}{\colortbl;\red0\green0\blue0;}\f0\fs20 Hola\par mundo\par})",
         "Hola\nmundo\n"},
        {R"({\rtf1\ansi Cami\'f3n\tab 5\'80 \{llave\} \\ barra})", "Camión\t5€ {llave} \\ barra"},
        {R"({\rtf1\ansi{\*\generator Riched20;}\uc1\u8364?uro \u-3913?x})", "€uro \xEF\x82\xB7x"},
        {R"({\rtf1{\info{\title T}}\pard\b negrita\b0  fin\line otra})", "negrita fin\notra"},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(s(documentos::TextoDeRTF(c.rtf)), std::string(c.texto)) << c.rtf;

    const QString rtf = raiz.filePath("nota.rtf");
    escribir(rtf, R"({\rtf1\ansi Primera\par Segunda\par})");
    // TextoDeRTF above ends its lines with a plain newline; reading through the file gives CRLF
    // and drops the last line end.
    EXPECT_EQ(s(GetTextFromRTFDocument(rtf)), "Primera\r\nSegunda");
    // Unlike a Word document, a rich-text one leaves no text file in the temporary folder.
    EXPECT_FALSE(QFileInfo::exists(temporal + "nota.txt"));
    EXPECT_THROW(GetTextFromRTFDocument(raiz.filePath("no.rtf")), EInOutError);
}

TEST_F(DocumentosTest, AnUnsignedPdfHasNoValidSignature)
{
    // Depends on a tool that may not be installed, so its absence is reported as a skip and not as
    // a failure.
    if (QStandardPaths::findExecutable("pdfsig").isEmpty())
        VOSKELT_SKIP_MISSING() << "pdfsig (poppler-utils) is not installed: the signature check is not tested";
    const QString pdf = raiz.filePath("sin firma.pdf");
    {
        QPdfWriter w(pdf);
        QPainter p(&w);
        p.drawText(100, 100, "Factura");
    }
    QString datos;
    EXPECT_FALSE(VerificarFirmaElectronica(pdf, datos));
    EXPECT_EQ(s(datos), "");
    EXPECT_TRUE(fx.user.messages.empty());
    EXPECT_TRUE(restos().isEmpty());
}

// Runs the whole chain with the real program: HTML to docx, fill in, docx to PDF, and then the
// text of the PDF. A docx damaged by the filling would fail in the second conversion or lose its
// text.
TEST_F(DocumentosTest, ARealLibreOfficeFillsADocxThatConvertsToPdf)
{
    if (documentos::RutaLibreOffice().isEmpty())
        VOSKELT_SKIP_MISSING() << "LibreOffice (soffice) is not installed: filling and converting Word documents is not tested";
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        VOSKELT_SKIP_MISSING() << "pdftotext is not installed";
    const QString html = raiz.filePath("plantilla.html");
    escribir(html, "<html><body><p>Cliente: $Cliente$</p><p>Total: $Importe$</p></body></html>");
    QString error;
    // The part after the colon names LibreOffice's export filter; the part before it is the
    // extension of the result.
    const QString docx =
        documentos::ConvertirDocumento(html, "docx:MS Word 2007 XML", raiz.filePath("docx"), error);
    ASSERT_FALSE(docx.isEmpty()) << s(error);
    ReemplazarValoresDocumentoWord(docx, "Cliente=Pérez & Hijos\r\nImporte=1.234,50\r\n");
    EXPECT_TRUE(fx.user.messages.empty());
    const QString pdf = documentos::ConvertirDocumento(docx, "pdf", raiz.filePath("pdf"), error);
    ASSERT_FALSE(pdf.isEmpty()) << s(error);
    QProcess p;
    // The dash sends the text to standard output instead of a file.
    p.start("pdftotext", {pdf, "-"});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString texto = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(texto.contains("Cliente: Pérez & Hijos")) << s(texto);
    EXPECT_TRUE(texto.contains("Total: 1.234,50")) << s(texto);
    // No dollar sign may be left, which would mean a placeholder was missed.
    EXPECT_FALSE(texto.contains("$")) << s(texto);
}

// An old Word document and a rich-text one read as text through LibreOffice.
TEST_F(DocumentosTest, ARealLibreOfficeReadsTheTextOfADocAndAnRtf)
{
    if (documentos::RutaLibreOffice().isEmpty())
        VOSKELT_SKIP_MISSING() << "LibreOffice (soffice) is not installed: reading Word documents is not tested";
    const QString rtf = raiz.filePath("nota.rtf");
    escribir(rtf, R"({\rtf1\ansi Primera l\'ednea\par Segunda\par})");
    QString error;
    // The old Word file is made from the rich-text one, so both hold the same two lines and a
    // single expected text serves for both.
    const QString doc = documentos::ConvertirDocumento(rtf, "doc:MS Word 97", raiz.filePath("doc"), error);
    ASSERT_FALSE(doc.isEmpty()) << s(error);
    for (const QString& archivo : {doc, rtf}) {
        SCOPED_TRACE(s(archivo));
        EXPECT_EQ(s(GetTextFromWordDocument(archivo)), "Primera línea\r\nSegunda");
    }
    EXPECT_TRUE(fx.user.messages.empty());
}

// ------------------------------------------------------------ web and programs

using WebTest = DocumentosTest;

TEST_F(WebTest, TheBrowserWindowShowsItsPanelOnlyWhenInteractive)
{
    testsupport::FakeHttpServer servidor;
    servidor.contentType = "text/html; charset=utf-8";
    servidor.body = "<html><body><h1>Novedades</h1><a href=\"otra.html\">otra</a></body></html>";
    struct Visto {
        bool panel = false;
        QString direccion, texto, titulo;
    } visto;
    // Called in place of the dialog's modal run, while the window still exists, so the values are
    // copied out for checking afterwards. isHidden() tells whether the panel itself was hidden,
    // which does not depend on the dialog being on the screen.
    auto mirar = [&visto](QDialog& d) {
        auto& w = static_cast<TfGENEWEBB&>(d);
        visto = {!w.PanelControl->isHidden(), w.URL->text(), w.WebBrowser1->pageText(), w.windowTitle()};
        return 0;
    };
    // One reaction for each of the two windows opened below; the count of zero pending at the end
    // proves that both opened.
    fx.user.dialog(mirar).dialog(mirar);
    ShowWebBrowser(servidor.url("/novedades.html"), QString());
    EXPECT_FALSE(visto.panel);
    EXPECT_EQ(s(visto.titulo), "Explorador Web");
    EXPECT_EQ(s(visto.direccion), s(servidor.url("/novedades.html")));
    EXPECT_TRUE(visto.texto.contains("Novedades")) << s(visto.texto);
    EXPECT_TRUE(servidor.lastHeaders.startsWith("GET /novedades.html ")) << servidor.lastHeaders.constData();

    // The server now answers 404 with a body of its own; the window must show its own explanation
    // instead.
    servidor.status = 404;
    servidor.body = "no";
    ShowWebBrowser(servidor.url("/falta.html"), "Interactivo");
    // The word "Interactivo" as the second argument is what brings up the panel; the empty one
    // above left it hidden.
    EXPECT_TRUE(visto.panel);
    EXPECT_TRUE(visto.texto.contains("No se puede mostrar la página")) << s(visto.texto);
    EXPECT_EQ(fx.user.pending(), 0u);
}

TEST_F(WebTest, TheWindowGoesBackAndForward)
{
    const QString a = raiz.filePath("a.html");
    escribir(a, "<p>Primera <a href=\"b.html\">b</a></p>");
    escribir(raiz.filePath("b.html"), "<p>Segunda</p>");
    TfGENEWEBB w;
    EXPECT_EQ(s(w.URL->text()), "http://");
    // A plain file path is accepted in the address field, not just a web address.
    w.URL->setText(a);
    w.Ir();
    EXPECT_TRUE(w.WebBrowser1->pageText().contains("Primera"));
    w.URL->setText(raiz.filePath("b.html"));
    w.pbAplicar->click();
    EXPECT_TRUE(w.WebBrowser1->pageText().contains("Segunda"));
    w.pbAnterior->click();
    EXPECT_TRUE(w.WebBrowser1->pageText().contains("Primera"));
    // The address field has to follow the history, otherwise it would go on naming the second
    // page.
    EXPECT_EQ(s(w.URL->text()), s(a));
    w.pbSiguiente->click();
    EXPECT_TRUE(w.WebBrowser1->pageText().contains("Segunda"));
    // A page that does not exist leaves its reason in UltimoError instead of raising an exception.
    w.Navegar(raiz.filePath("falta.html"));
    EXPECT_TRUE(w.UltimoError().contains("No se encuentra el archivo")) << s(w.UltimoError());
}

TEST_F(WebTest, TextsAreShownInABrowserControlThroughAFile)
{
    // The control belongs to the test; the functions below just borrow the pointer.
    std::unique_ptr<WebView> control(createWebView());
    MostrarTextoEnWebBrowser("<b>Pedido</b> 25 &amp; más", control.get());
    EXPECT_EQ(s(control->pageText()), "Pedido 25 & más");
    // The text reaches the control as a local HTML file in the temporary folder, which is why its
    // address can be checked.
    const QString ruta = control->url().toLocalFile();
    EXPECT_TRUE(ruta.startsWith(temporal)) << s(ruta);
    EXPECT_TRUE(ruta.endsWith(".html"));
    MostrarTextoEnWebBrowser("<p>Otro</p>", control.get());
    EXPECT_EQ(s(control->pageText()), "Otro");
    NavegarAPaginaEnBlanco(control.get());
    EXPECT_EQ(s(control->pageText()), "");
    // Without a control the call must simply return; the test passes here by getting past this
    // line.
    MostrarTextoEnWebBrowser("x", nullptr);
}

TEST_F(WebTest, TheThemeImageOpensTheAddressOfItsHint)
{
    QString direccion;
    fx.user.dialog([&direccion](QDialog& d) {
        direccion = static_cast<TfGENEWEBB&>(d).URL->text();
        return 0;
    });
    // The address is the part between "URL=" and the next middle dot, and a file address is shown
    // as a plain path.
    fx.form->ThemeHintText = "Tema Kessar·URL=file:///no/tema.html·Versión 2";
    OnImagenQZLClick(nullptr);
    EXPECT_EQ(s(direccion), "/no/tema.html");
    // Without an address nothing opens.
    fx.form->ThemeHintText = "Tema Kessar";
    // No reaction is queued at this point, so a window opening now would be noted as unexpected,
    // which the last check rules out.
    OnImagenQZLClick(nullptr);
    EXPECT_EQ(fx.user.pending(), 0u);
    EXPECT_TRUE(fx.user.unexpected.isEmpty());
}

// The release notes open on the desktop when they are beside the program;
// when they are not, or no program opens them, the user is told where.
TEST_F(WebTest, ReleaseNotesAndRemoteSupportOpenOnTheDesktop)
{
    const QString novedades = CarpetaPrograma() + "Lo Nuevo de Kessar ERP " + EtiquetaVersionPrograma() + ".pdf";
    // The test creates and later deletes this file beside the program, so it refuses to run when a
    // real one is already there.
    ASSERT_FALSE(QFile::exists(novedades));
    // Takes the place of the desktop and records the addresses it is asked to open, so nothing
    // opens on the machine running the tests.
    EscritorioPrueba escritorio;
    VerLoNuevoDe(QString());
    EXPECT_TRUE(escritorio.abiertas.isEmpty());
    {
        QFile pdf(novedades);
        ASSERT_TRUE(pdf.open(QIODevice::WriteOnly));
    }
    VerLoNuevoDe(QString());
    AccesoSoporteRemotoClick(nullptr);
    // From here on the desktop behaves as if no program could open the document.
    escritorio.programa = false;
    VerLoNuevoDe(QString());
    QFile::remove(novedades);
    // Three attempts reach the desktop: the notes, the support address and the notes again. The
    // very first call stops earlier because the file is missing, and the last one is recorded
    // although it fails.
    ASSERT_EQ(escritorio.abiertas.size(), 3);
    EXPECT_EQ(s(escritorio.abiertas[0].toLocalFile()), s(novedades));
    EXPECT_EQ(s(escritorio.abiertas[1].toString()), s(URLDescargaSoporteRemoto));
    QStringList mensajes;
    for (const MessageRequest& m : fx.user.messages)
        mensajes << m.kind + ": " + m.text;
    EXPECT_EQ(mensajes, QStringList({"A: ¡No se encuentra el documento de novedades " + novedades + "!",
                                     "A: ¡No hay ningún programa que pueda abrir el documento de novedades " +
                                         novedades + "!"}));
}

TEST_F(WebTest, TheRestartLineCarriesNoPassword)
{
    TStartupSettings& st = StartupSettings();
    st.CodigoUsuario = "7";
    st.NombreArchivoINI = "suite.ini";
    st.CodigoIdioma = "ES";
    st.PasswordUsuario = "secreta";
    const QString linea = GetParametrosEntrada();
    // The P= part stays in its place but carries the encoded form of an empty text, so the
    // restarted program still finds the field.
    EXPECT_EQ(s(linea), s(" U=7 I=suite.ini T=ES P=" + EncriptarTextoQZL(QString())));
    // Looks for the encoded form, since that is how a password would appear in this line.
    EXPECT_FALSE(linea.contains(EncriptarTextoQZL("secreta")));
    EXPECT_EQ(s(ObtenerRespuestaWebQZL("x")), "");
}

TEST_F(WebTest, TheMessagingProgramGetsEachValueInItsPlaceButNoPassword)
{
    TStartupSettings& st = StartupSettings();
    st.CodigoUsuario = "ana";
    st.PasswordUsuario = "secreta";
    st.MensajeriaInternaActivada = false;
    // With internal messaging switched off the call does nothing, not even complain that the
    // program is missing.
    AccesoMensajeriaInterna("Modo=Inicio");
    EXPECT_TRUE(fx.user.messages.empty());

    // The program beside ours writes what it was given.
    st.MensajeriaInternaActivada = true;
    const QString programa = CarpetaPrograma() + "LORKAST.EXE";
    // The name belongs to a real program of the suite; the test writes its own script there and
    // removes it, so the place must be free.
    ASSERT_FALSE(QFileInfo::exists(programa));
    const QString salida = raiz.filePath("lorkast.out");
    // Writes each argument followed by a bar, which makes empty arguments and their order visible.
    // The output goes to a .part file and is then renamed, so the waiting loop below cannot read
    // it half written.
    escribir(programa, "#!/bin/sh\nprintf '%s|' \"$@\" > '" + salida.toUtf8() + ".part' && mv '" +
                           salida.toUtf8() + ".part' '" + salida.toUtf8() + "'\n");
    QFile::setPermissions(programa, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // The user signed in now, who may have typed the code at the login (no
    // "U=" then), each value one argument in its place: the password's
    // place holds the word for none, so the parameters come third.
    struct Caso {
        // argumentoU is the user given at the start and firmado the one signed in; the second wins
        // when both are set, as in "luis". An empty user still takes up its place, while empty
        // parameters add no argument at all.
        const char* nombre;
        QString argumentoU, firmado, parametros;
        const char* recibido;
    } casos[] = {
        {"given as U=", "ana", "", "Modo=Inicio", "ana|Indefinida|Modo=Inicio|"},
        {"typed at the login", "", "ana", "Modo=Inicio", "ana|Indefinida|Modo=Inicio|"},
        {"signed in as another", "ana", "luis", "Modo=Inicio", "luis|Indefinida|Modo=Inicio|"},
        {"Ctrl+M", "", "ana", "", "ana|Indefinida|"},
        {"a code with a blank and a quote", "", "ana \"m\"", "Modo=Inicio", "ana \"m\"|Indefinida|Modo=Inicio|"},
        {"nobody", "", "", "Modo=Inicio", "|Indefinida|Modo=Inicio|"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        st.CodigoUsuario = c.argumentoU;
        fx.form->CodigoUsuarioActual = c.firmado;
        // Removes the previous result, otherwise the loop would find it at once and check the
        // wrong run.
        QFile::remove(salida);
        AccesoMensajeriaInterna(c.parametros);
        // The program runs on its own, so the test waits for its file: 100 turns of 50 ms, about
        // five seconds at most. If it never comes, leer gives an empty text and the check below
        // fails.
        for (int i = 0; i < 100 && !QFileInfo::exists(salida); ++i)
            EsperarMilisegundos(50);
        EXPECT_EQ(s(QString::fromUtf8(leer(salida))), c.recibido);
    }
    QFile::remove(programa);
    EXPECT_TRUE(fx.user.messages.empty());

    // A missing program is reported as the desktop would.
    AccesoMensajeriaInterna(QString());
    ASSERT_EQ(fx.user.messages.size(), 1u);
    EXPECT_TRUE(fx.user.messages[0].text.contains("LORKAST.EXE")) << s(fx.user.messages[0].text);
    // The option "SinMensaje" turns a failed start into a plain false, so the number of messages
    // stays at one.
    EXPECT_TRUE(ExecuteWindowsProgram("/no/such/program", "SinMensaje") == false);
    EXPECT_EQ(fx.user.messages.size(), 1u);
}

TEST_F(WebTest, RegistrationOnlyTellsTheUserItIsNotNeeded)
{
    // This call stays silent, while the two below each tell the user about their library.
    RegistrarBrowser();
    EXPECT_TRUE(fx.user.messages.empty());
    RegistrarLibreriaCAPICOM();
    RegistrarLibreriaKessarERPnet();
    ASSERT_EQ(fx.user.messages.size(), 2u);
    EXPECT_EQ(s(fx.user.messages[0].kind), "I");
    EXPECT_TRUE(fx.user.messages[0].text.contains("CAPICOM"));
    EXPECT_TRUE(fx.user.messages[1].text.contains("KessarERPnet")) << s(fx.user.messages[1].text);
}

TEST_F(WebTest, TheDiagnosisReportsWhatItsKeysAskFor)
{
    TStartupSettings& st = StartupSettings();
    sinLibreOffice();
    // Each check is run with its key on and off; a fault that the key did not ask for must not be
    // reported.
    struct Caso {
        const char* opciones;
        const char* claves;
        const char* anomalia;  // empty: no message
    } casos[] = {
        // Nothing to register here; missing document programs are only logged.
        {"RegistroDLL", "DiagnosticoComprobacionDLLs=SI", ""},
        {"RegistroDLL", "DiagnosticoComprobacionDLLs=NO", ""},
        {"Configuracion", "DiagnosticoConfiguracionRegistro=SI", "La carpeta temporal /no/tmp/"},
        {"Configuracion", "DiagnosticoConfiguracionRegistro=NO", ""},
        {"MotorBaseDatos", "DiagnosticoPswMSSQL=SI", "El usuario sa del servidor de base de datos no tiene contraseña"},
        {"MotorBaseDatos", "DiagnosticoPswMSSQL=NO", ""},
    };
    // Set without the final slash; the expected warning names the folder with one.
    RutasInstalacion().DirectorioTemporal = "/no/tmp";
    // A server with a login, the user sa and no password: the situation that the password check
    // looks for.
    st.ProviderMSSQL = "PostgreSQL";
    st.CodigoUsuarioSQL = "sa";
    st.ClaveUsuarioSQL.clear();
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.opciones) + " " + c.claves);
        fx.user.messages.clear();
        st.OpcionesDiagnostico = c.claves;
        // The result is true even when a fault was found: the diagnosis warns but does not stop
        // the program.
        EXPECT_TRUE(DiagnosticoInstalacionOK(c.opciones));
        // An empty expected text means silence, so the checks on the message are skipped for this
        // row.
        if (*c.anomalia == 0) {
            EXPECT_TRUE(fx.user.messages.empty());
            continue;
        }
        ASSERT_EQ(fx.user.messages.size(), 1u);
        EXPECT_TRUE(fx.user.messages[0].text.startsWith("Diagnóstico de la instalación:"));
        EXPECT_TRUE(fx.user.messages[0].text.contains(QString::fromUtf8(c.anomalia))) << s(fx.user.messages[0].text);
    }
    // An embedded database has no login to protect.
    fx.user.messages.clear();
    // User and empty password are still those set above; only the provider changes, so the silence
    // comes from the kind of database.
    st.ProviderMSSQL = "SQLite";
    st.OpcionesDiagnostico = "DiagnosticoPswMSSQL=SI";
    DiagnosticoInstalacionOK("MotorBaseDatos");
    EXPECT_TRUE(fx.user.messages.empty());
    // Nor does a connection with the system's authentication.
    st.ProviderMSSQL = "PostgreSQL";
    // Back on the server provider, now with a system login: the stored password is not used, so
    // its being empty is no fault.
    st.AutenticacionWindows = true;
    DiagnosticoInstalacionOK("MotorBaseDatos");
    EXPECT_TRUE(fx.user.messages.empty());
    st.AutenticacionWindows = false;
}

}  // namespace

