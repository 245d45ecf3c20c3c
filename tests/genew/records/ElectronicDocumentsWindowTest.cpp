// The electronic documents window on a company database of both backends:
// the opening page and captions, the first link's preview, the title and
// location limits, the PDF viewer's boxes and printing, stepping between
// records and the copies of opened stored files.
#include "genew/datamodule/ImpresionQR.h"
#include "genew/datamodule/SentenciasSQL.h"
#include "genew/records/DocumentacionElectronica.h"
#include "genew/records/TfGENEDOCE.h"
#include "platform/core/Seam.h"
#include "platform/mail/Smtp.h"
#include "platform/widgets/PdfView.h"
#include "platform/widgets/TMediaPlayer.h"
#include "platform/widgets/WebView.h"
#include "genew/dialogs/TfGENEMDIA.h"
#include "tests/platform/media/MicrofonoPrueba.h"
#include "tests/genew/datamodule/DataModuleFixture.h"
#include "tests/support/EscritorioPrueba.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QPlainTextEdit>
#include <QLabel>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTreeWidget>

namespace {

using namespace datamoduletest;

// Fixture for tests that run once per database backend. Its helpers write links straight into
// DOCUTRON, create the linked files under dir and open the window on a CLIENTE key. A test queues
// its replies on user() before the click that will ask for them, then checks three places: the
// window's widgets, the rows read back through docelec, and the messages recorded by user().
// Replies left out show up in user().unexpected, which several tests require to be empty at the
// end.
class ElectronicDocumentsWindowTest : public CreatedModuleTest {
protected:
    // Inserts the row directly, so the window's own checks on title and location don't run. The
    // description is built from the title, "Nota" giving "Descripción de Nota", which lets a test
    // tell from Memo1 which link is being shown.
    void enlace(const QString& clave, const QString& titulo, const QString& ubicacion)
    {
        bd::Ejecutar("INSERT INTO DOCUTRON (NombreTabla, ClaveTabla, Nombre, Ubicacion, Descripcion) VALUES (?, ?, ?, ?, ?)",
                     {"CLIENTE", clave, titulo, ubicacion, "Descripción de " + titulo});
    }
    // The QFile is closed by its destructor on return, so the bytes are on disk before the caller
    // uses the path. The open is checked with EXPECT because a googletest ASSERT cannot be used in
    // a function that returns a value.
    QString archivo(const QString& nombre, const QByteArray& datos = "datos")
    {
        const QString ruta = dir.filePath(nombre);
        QFile f(ruta);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(datos);
        return ruta;
    }
    QString pdfDeTresPaginas()
    {
        const QString ruta = dir.filePath("tres.pdf");
        QPdfWriter w(ruta);
        QPainter p(&w);
        // QPdfWriter begins with a page already open, so newPage() is called only before pages 2
        // and 3. Calling it for i = 1 as well would give four pages and break the counts expected
        // of the viewer and the printer.
        for (int i = 1; i <= 3; ++i) {
            if (i > 1)
                w.newPage();
            p.setFont(QFont("DejaVu Sans", 24));
            p.drawText(500, 1000, QStringLiteral("Hoja %1").arg(i));
        }
        // Ending the painter finishes the PDF; until then the file has no complete page list to
        // read.
        p.end();
        return ruta;
    }
    std::unique_ptr<TfGENEDOCE> abrir(const QString& clave)
    {
        auto w = std::make_unique<TfGENEDOCE>();
        // The unique_ptr owns the window. With delete-on-close left on, a close would destroy it
        // and the pointer would then delete it a second time.
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        w->NombreTabla = "CLIENTE";
        w->ClaveTabla = clave;
        w->resize(1000, 700);
        // Table and key have to be set first, since the listing is made for that pair. The window
        // is filled but not shown; tests that need it visible call show() themselves.
        w->MostrarListaDocumentos();
        return w;
    }
};

TEST_P(ElectronicDocumentsWindowTest, OpensOnThePageThatHasDocumentsWithItsCounts)
{
    // Record 2 gets one stored file and no link, record 1 gets nothing. That separates the two
    // outcomes below: an empty record opens on TabSheet1, one with only stored files on TabSheet2.
    docelec::GuardarDocumentoAdjunto(m(), "CLIENTE", "2", "PDF", "solo", archivo("f.pdf"));
    struct Caso {
        const char* clave;
        const char* enlaces;
        const char* adjuntos;
        const char* pagina;
    } casos[] = {
        {"1", "Documentación Electrónica (0)", "Documentación Adjunta (0)", "TabSheet1"},
        {"2", "Documentación Electrónica (0)", "Documentación Adjunta (1)", "TabSheet2"},
    };
    for (const Caso& c : casos) {
        auto w = abrir(c.clave);
        EXPECT_EQ(s(w->PageControl->tabText(0)), c.enlaces);
        EXPECT_EQ(s(w->PageControl->tabText(1)), c.adjuntos);
        EXPECT_EQ(s(w->PageControl->currentWidget()->objectName()), c.pagina);
        EXPECT_EQ(s(w->pnClave->text()), std::string("CLIENTE - ") + c.clave);
    }
}

TEST_P(ElectronicDocumentsWindowTest, TheFirstLinkIsPreviewedUnlessItIsAPdf)
{
    enlace("1", "Nota", archivo("nota.txt", "<p>hola</p>"));
    // The upper-case extension is deliberate: f.PDF has to be recognised as a PDF just like f.pdf.
    enlace("2", "Factura", archivo("f.PDF"));
    auto w = abrir("1");
    ASSERT_NE(w->ListView1->currentItem(), nullptr);
    ASSERT_NE(w->WebBrowser, nullptr);
    EXPECT_EQ(w->Vista->currentWidget(), static_cast<QWidget*>(w->WebBrowser));
    EXPECT_EQ(s(w->Memo1->toPlainText()), "Descripción de Nota");
    auto v = abrir("2");
    // With a PDF as first link nothing is selected on opening and the viewer isn't even created,
    // so FCtrl stays null until a PDF is chosen.
    EXPECT_EQ(v->ListView1->currentItem(), nullptr);
    EXPECT_EQ(v->FCtrl, nullptr);
}

// A linked text file shows its text, a picture itself; what nothing can
// preview leaves the preview blank, without a word.
TEST_P(ElectronicDocumentsWindowTest, TextAndPicturesArePreviewedAndTheRestLeftBlank)
{
    // JPEG may alter the colours but not the dimensions, so the checks below compare only the 30 x
    // 20 size.
    QImage imagen(QSize(30, 20), QImage::Format_RGB32);
    imagen.fill(Qt::blue);
    ASSERT_TRUE(imagen.save(dir.filePath("foto.jpg")));
    QByteArray binario("PK\x03\x04", 4);
    // i * 13 is cut down to one char, so the values wrap round: i = 0 gives a zero byte and i = 20
    // gives 260, stored as 4. The content can't be taken for plain text.
    for (int i = 0; i < 600; ++i)
        binario += char(i * 13);
    // Markup characters and CRLF line ends are in the file to prove it is shown literally: the
    // tags must survive as text, and the page reads back with LF and without the final line break.
    enlace("3", "Nota", archivo("nota.txt", "Pedido 25: línea uno\r\n<b>sin formato</b> & línea dos\r\n"));
    enlace("3", "Foto", dir.filePath("foto.jpg"));
    enlace("3", "Hoja", archivo("hoja.xlsx", binario));
    enlace("3", "Ida", dir.filePath("no-existe.txt"));
    // Cleared before the window opens, so the loop at the end of the test also catches a message
    // raised by the preview made on opening.
    user().messages.clear();
    auto w = abrir("3");
    w->show();
    ASSERT_EQ(w->ListView1->topLevelItemCount(), 4);
    // Selects by title, so the test doesn't depend on the order of the list. If no row matches,
    // the selection stays where it was and the returned title differs from the one asked for,
    // which stops the test at the caller.
    const auto elegir = [&](const QString& titulo) {
        for (int i = 0; i < w->ListView1->topLevelItemCount(); ++i)
            if (w->ListView1->topLevelItem(i)->text(0) == titulo)
                w->ListView1->setCurrentItem(w->ListView1->topLevelItem(i));
        return s(w->ListView1->currentItem()->text(0));
    };
    ASSERT_EQ(elegir("Nota"), "Nota");
    ASSERT_NE(w->WebBrowser, nullptr);
    EXPECT_EQ(w->Vista->currentWidget(), static_cast<QWidget*>(w->WebBrowser));
    EXPECT_EQ(s(w->WebBrowser->pageText()), "Pedido 25: línea uno\n<b>sin formato</b> & línea dos");
    ASSERT_EQ(elegir("Foto"), "Foto");
    EXPECT_EQ(w->Vista->currentWidget(), static_cast<QWidget*>(w->PanelImagen));
    EXPECT_EQ(w->Image1->pixmap().size(), QSize(30, 20));
    // "Hoja" is chosen straight after "Foto", so a picture left over from the previous selection
    // would be caught by the null pixmap check.
    for (const char* titulo : {"Hoja", "Ida"}) {
        SCOPED_TRACE(titulo);
        ASSERT_EQ(elegir(titulo), titulo);
        ASSERT_NE(w->WebBrowser, nullptr);
        EXPECT_EQ(w->Vista->currentWidget(), static_cast<QWidget*>(w->WebBrowser));
        EXPECT_EQ(s(w->WebBrowser->pageText()), "");
        EXPECT_TRUE(w->Image1->pixmap().isNull());
    }
    for (const MessageRequest& m : user().messages)
        ADD_FAILURE() << s(m.kind) << ": " << s(m.text);
}

// "Eliminar" asks nothing (a linked file is never deleted), and the preview
// never goes on showing a deleted link: not while others are left, not once
// the last one has gone.
TEST_P(ElectronicDocumentsWindowTest, ADeletedLinkLeavesThePreview)
{
    // Gives the pictures different sizes, as the size of the pixmap is how the test knows which
    // one is on screen: 40 x 30 is "Foto", 20 x 10 is "Otra".
    auto foto = [&](const char* nombre, QSize tamano) {
        QImage imagen(tamano, QImage::Format_RGB32);
        imagen.fill(Qt::red);
        const QString ruta = dir.filePath(nombre);
        EXPECT_TRUE(imagen.save(ruta));
        return ruta;
    };
    enlace("1", "Foto", foto("foto.png", QSize(40, 30)));
    enlace("1", "Otra", foto("otra.png", QSize(20, 10)));
    auto w = abrir("1");
    w->show();
    ASSERT_NE(w->ListView1->currentItem(), nullptr);
    ASSERT_EQ(s(w->ListView1->currentItem()->text(0)), "Foto");
    ASSERT_EQ(w->Image1->pixmap().size(), QSize(40, 30));
    // The count is compared after both deletions; an unchanged number means that neither a
    // question nor a notice appeared.
    const size_t mensajes = user().messages.size();

    w->pbEliminar->click();
    EXPECT_EQ(user().messages.size(), mensajes);
    EXPECT_EQ(s(bd::Texto("SELECT Nombre FROM DOCUTRON WHERE ClaveTabla = '1'")), "Otra");
    EXPECT_TRUE(QFile::exists(dir.filePath("foto.png")));
    EXPECT_EQ(s(w->PageControl->tabText(0)), "Documentación Electrónica (1)");
    // Only the deleted link's picture and description are ruled out here. Whether the window goes
    // blank or moves on to the remaining link is left open, and the test selects that link itself
    // afterwards.
    EXPECT_NE(w->Image1->pixmap().size(), QSize(40, 30));
    EXPECT_NE(s(w->Memo1->toPlainText()), "Descripción de Foto");

    // The one left is previewed when chosen, and goes from the preview too.
    w->ListView1->setCurrentItem(w->ListView1->topLevelItem(0));
    ASSERT_EQ(w->Image1->pixmap().size(), QSize(20, 10));
    EXPECT_EQ(s(w->Memo1->toPlainText()), "Descripción de Otra");
    w->pbEliminar->click();
    EXPECT_EQ(user().messages.size(), mensajes);
    EXPECT_EQ(s(w->PageControl->tabText(0)), "Documentación Electrónica (0)");
    EXPECT_TRUE(w->Image1->pixmap().isNull());
    EXPECT_NE(w->Vista->currentWidget(), static_cast<QWidget*>(w->PanelImagen));
    EXPECT_EQ(s(w->Memo1->toPlainText()), "");
}

TEST_P(ElectronicDocumentsWindowTest, TitlesAreCutAndLongLocationsRefused)
{
    // The key has two parts joined by "|"; the caption checked at the end must show them as "3 /
    // A", while the links are still stored and read under "3|A".
    auto w = abrir("3|A");
    auto& usuario = user();
    // One slash plus 254 letters is exactly the 255 allowed. Adding "y" makes 256, which must be
    // refused, while the same path without it is accepted.
    const QString largo = "/" + QString(254, 'x');  // 255 characters
    usuario.file(largo + "y").answer("P", "Nombre");
    w->pbAgregarClick();
    ASSERT_FALSE(usuario.messages.empty());
    EXPECT_EQ(s(usuario.messages.back().text), "¡La ubicación del documento supera los 255 caracteres!");
    usuario.file(largo).answer("P", QString(31, 'T'));
    w->pbAgregarClick();
    // A single row proves that the refused location wasn't stored. Its title was given as 31
    // letters and must come back as 30: titles are shortened silently, locations are not.
    const QList<docelec::Enlace> e = docelec::LeerEnlaces("CLIENTE", "3|A");
    ASSERT_EQ(e.size(), 1);
    EXPECT_EQ(e[0].Nombre, QString(30, 'T'));
    EXPECT_EQ(e[0].Ubicacion, largo);
    EXPECT_EQ(s(w->PageControl->tabText(0)), "Documentación Electrónica (1)");
    EXPECT_EQ(s(w->pnClave->text()), "CLIENTE - 3 / A");
}

TEST_P(ElectronicDocumentsWindowTest, APdfShowsItsPagesZoomAndPrintsThemAll)
{
    // A link that isn't a PDF takes the first place, so choosing row 1 afterwards is a real change
    // of selection and brings up the viewer.
    enlace("4", "A-nota", "https://127.0.0.1:1/x.html");
    enlace("4", "B-pdf", pdfDeTresPaginas());
    auto w = abrir("4");
    w->ListView1->setCurrentItem(w->ListView1->topLevelItem(1));
    ASSERT_NE(w->FCtrl, nullptr);
    EXPECT_FALSE(w->PanelPDF->isHidden());
    EXPECT_EQ(w->ContadorPaginas, 3);
    EXPECT_EQ(s(w->lbContadorPaginas->text()), "/3");
    // The page box is limited by the page count, so 7 becomes 3. The viewer counts from zero,
    // hence page 3 in the box is currentPage() 2.
    w->SpinEditPagina->setValue(7);
    EXPECT_EQ(w->SpinEditPagina->value(), 3);
    EXPECT_EQ(w->FCtrl->currentPage(), 2);
    w->SpinEditZoom->setValue(150);
    EXPECT_EQ(w->FCtrl->scaleMode(), PdfView::ScaleMode::Zoom);
    EXPECT_EQ(w->FCtrl->zoomPercent(), 150);
    w->pbAjustar2_ZoomToWidth->click();
    // Fitting to width may give a zoom outside the box's range of 10 to 300. The box then shows
    // the nearest limit: a fit of 340 would read 300.
    EXPECT_EQ(w->SpinEditZoom->value(), std::clamp(w->FCtrl->zoomPercent(), 10, 300));

    // Skipping only at this point lets the viewer checks above run on machines without the tool;
    // just the printing part depends on it.
    if (QStandardPaths::findExecutable("pdfinfo").isEmpty())
        VOSKELT_SKIP_MISSING() << "pdfinfo (poppler-utils) is missing";
    // Sends the print job to a PDF file instead of a printer. The name is read when Preparar is
    // called, so changing archivo between two jobs gives them separate files.
    struct Destino : DestinoImpresion {
        QString archivo;
        void Preparar(QPrinter& p) override
        {
            p.setOutputFormat(QPrinter::PdfFormat);
            p.setOutputFileName(archivo);
        }
    } destino;
    destino.archivo = dir.filePath("impreso.pdf");
    // Declared after destino and therefore destroyed before it, so the replaced print target never
    // outlives the object it refers to.
    ScopedSeam<DestinoImpresion> ruta(destino);
    // Two accepted print dialogs, one for the whole document and one for the single page.
    user().print(true).print(true);
    // Reads the count from the tool's "Pages:" line: it skips the label's 6 characters, takes the
    // rest of the line and trims it, so "Pages:   3" gives 3. Without such a line, for example
    // when the file was never written, the result is -1 and matches no expected count.
    auto paginas = [](const QString& archivo) {
        QProcess p;
        p.start("pdfinfo", {archivo});
        p.waitForFinished(30000);
        const QString info = QString::fromUtf8(p.readAllStandardOutput());
        const qsizetype i = info.indexOf("Pages:");
        return i < 0 ? -1 : info.mid(i + 6).section('\n', 0, 0).trimmed().toInt();
    };
    w->pbImprimir_DocumentoClick();
    EXPECT_EQ(paginas(destino.archivo), 3);
    destino.archivo = dir.filePath("pagina.pdf");
    w->pbImprimir2_PaginaClick();
    EXPECT_EQ(paginas(destino.archivo), 1);
}

TEST_P(ElectronicDocumentsWindowTest, SteppingPastTheLastRecordKeepsTheRecord)
{
    // Empty locations keep file previews out of this test; only the moves between keys matter.
    enlace("A", "x", "");
    enlace("B", "y", "");
    auto w = abrir("A");
    w->pbSiguienteClick();
    EXPECT_EQ(s(w->ClaveTabla), "B");
    w->pbSiguienteClick();
    EXPECT_EQ(s(w->ClaveTabla), "B");
    ASSERT_FALSE(user().messages.empty());
    EXPECT_EQ(s(user().messages.back().text), "Está Vd. en el último registro");
    w->pbPrimeroClick();
    EXPECT_EQ(s(w->ClaveTabla), "A");
    w->pbAnteriorClick();
    EXPECT_EQ(s(user().messages.back().text), "Esta Vd. en el primer registro");
}

TEST_P(ElectronicDocumentsWindowTest, AnOpenedStoredFileStaysUntilTheProgramEnds)
{
    docelec::GuardarDocumentoAdjunto(m(), "CLIENTE", "5", "TXT", "informe", archivo("i.txt", "informe"));
    auto w = abrir("5");
    EscritorioPrueba escritorio;
    // Removes copies left by earlier work in the same process, since the list is compared below
    // with exactly one file.
    BorrarCopiasTemporales();
    w->pbEjecutarClick();
    ASSERT_EQ(escritorio.abiertas.size(), 1);
    const QString copia = escritorio.abiertas[0].toLocalFile();
    EXPECT_EQ(CopiasTemporales(), QStringList{copia});
    QFile f(copia);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "informe");
    // Closed before the clean-up, because on some systems, Windows among them, a file that is
    // still open can't be deleted.
    f.close();
    BorrarCopiasTemporales();
    EXPECT_FALSE(QFile::exists(copia));

    // Without a program for it the user is told, with the copy to open.
    escritorio.programa = false;
    user().messages.clear();
    w->pbEjecutarClick();
    // The test desktop records an attempt even when it reports failure, so the second entry holds
    // the path that the message must name.
    ASSERT_EQ(escritorio.abiertas.size(), 2);
    const QString otra = escritorio.abiertas[1].toLocalFile();
    ASSERT_EQ(user().messages.size(), 1u);
    EXPECT_EQ(s(user().messages[0].text),
              s("¡Imposible ejecutar la aplicación!\r\nNo hay ningún programa que pueda abrir " + otra + "."));
    BorrarCopiasTemporales();
}

// The player's options and file of every recorder window opened.
struct Grabadora {
    QStringList opciones, archivos;
    // Builds the handler for one recorder dialog. With grabar it records, stops and saves;
    // otherwise it leaves at once. Options and file name are noted before a button is pressed. The
    // handler keeps a pointer to this object, which must therefore outlive the queued dialogs, and
    // the unchecked cast means it may only be queued where a TfGENEMDIA opens.
    std::function<int(QDialog&)> paso(bool grabar)
    {
        return [this, grabar](QDialog& d) {
            auto& w = static_cast<TfGENEMDIA&>(d);
            w.show();
            opciones << w.Opciones;
            archivos << w.MyPlayer->FileName();
            if (!grabar) {
                w.pbSalir->click();
            } else {
                w.MyPlayer->Click(TMediaPlayer::btRecord);
                w.MyPlayer->Click(TMediaPlayer::btStop);
                w.pbGrabar->click();
            }
            return w.result();
        };
    }
};

TEST_P(ElectronicDocumentsWindowTest, AWavLinkAndAStoredRecordingPlayInThePlayer)
{
    const QString wav = archivo("voz.wav", "RIFF");
    enlace("5", "Voz", wav);
    Grabadora g;
    // Queued before the window opens, because previewing the first link already starts the player
    // for a WAV file.
    user().dialog(g.paso(false));
    auto w = abrir("5");
    ASSERT_EQ(g.opciones.size(), 1);
    EXPECT_EQ(s(g.opciones[0]), "PlayOnly,FileName:" + s(wav));
    EXPECT_EQ(s(g.archivos[0]), s(wav));

    docelec::GuardarDocumentoAdjunto(m(), "CLIENTE", "5", "WAV", "guardada", wav);
    // Two more dialogs are due: listing the documents again previews the link, and "pbEjecutar"
    // plays the stored recording. With the one from opening that makes three, so index 2 below is
    // the stored file.
    user().dialog(g.paso(false)).dialog(g.paso(false));
    w->MostrarListaDocumentos();  // the link plays again
    w->PageControl->setCurrentWidget(w->TabSheet2);
    ASSERT_NE(w->ListView2->currentItem(), nullptr);
    w->pbEjecutarClick();
    ASSERT_EQ(g.opciones.size(), 3) << s(user().log.join("\n"));
    EXPECT_TRUE(g.opciones[2].startsWith("PlayOnly,FileName:")) << s(g.opciones[2]);
    EXPECT_TRUE(g.archivos[2].endsWith(".wav")) << s(g.archivos[2]);
    // A stored recording has to be played from a copy of its own, not from the linked file it was
    // originally taken from.
    EXPECT_NE(g.archivos[2], wav);
    EXPECT_FALSE(QFileInfo::exists(g.archivos[2]));  // the copy written to play it is gone
    EXPECT_TRUE(user().unexpected.isEmpty()) << s(user().unexpected.join("\n"));
}

TEST_P(ElectronicDocumentsWindowTest, ARecordingIsAddedToTheActivePageWithoutBeingPlayed)
{
    // The test microphone replaces the machine's audio inputs, so recording works without hardware
    // and yields known samples.
    MicrofonoPrueba mic;
    ScopedSeam<media::AudioInputs> usarMic(mic);
    form().CodigoUsuarioActual = "ana";
    auto w = abrir("6");
    Grabadora g;

    // Declined: the recorder does not open.
    user().answer("C", "NO");
    w->pbRecord_Audio->click();
    EXPECT_TRUE(g.opciones.isEmpty());
    ASSERT_FALSE(user().messages.empty());
    EXPECT_EQ(s(user().messages.back().text),
              "La grabación se adjuntará como Documentación Electrónica. ¿Está conforme con esta opción?");
    EXPECT_EQ(s(user().messages.back().defaultValue), "NO");

    // A link: the recording copied where the user says.
    const QString destino = dir.filePath("MyAudio.wav");
    // The replies follow the course of adding a link: consent, the recording itself, where to copy
    // it, and the title.
    user().answer("C", "SI").dialog(g.paso(true)).file(destino).answer("P", "Nota de voz");
    w->pbRecord_Audio->click();
    // Still one recorder window: selecting the new WAV link would normally play it, and that would
    // have made a second entry. The empty options show that it was opened for recording, not with
    // PlayOnly.
    ASSERT_EQ(g.opciones.size(), 1);
    EXPECT_EQ(s(g.opciones[0]), "");
    const QList<docelec::Enlace> e = docelec::LeerEnlaces("CLIENTE", "6");
    ASSERT_EQ(e.size(), 1);
    EXPECT_EQ(s(e[0].Nombre), "Nota de voz");
    EXPECT_EQ(s(QFileInfo(e[0].Ubicacion).fileName()), "MyAudio.wav");
    QFile copia(destino);
    ASSERT_TRUE(copia.open(QIODevice::ReadOnly));
    // The first 44 bytes are the header of a plain PCM WAV file; what follows are the recorded
    // sample bytes.
    EXPECT_EQ(copia.readAll().mid(44).toHex(), "01000200");
    EXPECT_TRUE(w->SelectItemON);

    // Stored: the recorder's own file under an "Archivo" identifier.
    w->PageControl->setCurrentWidget(w->TabSheet2);
    user().answer("C", "SI").dialog(g.paso(true)).answer("P", "Audio_ana");
    w->pbRecord_Audio->click();
    EXPECT_EQ(g.opciones.size(), 2);  // nothing played back
    const QList<docelec::Adjunto> a = docelec::LeerAdjuntos("CLIENTE", "6");
    ASSERT_EQ(a.size(), 1);
    // No destination was asked for this time, as the recording goes into the database; the
    // identifier is numbered from 0001 for a record without stored files.
    EXPECT_EQ(s(a[0].IdObjeto), "Archivo0001");
    EXPECT_EQ(s(a[0].TipoObjeto), "WAV");
    EXPECT_EQ(s(w->PageControl->tabText(1)), "Documentación Adjunta (1)");

    // Leaving the recorder adds nothing.
    user().answer("C", "SI").dialog(g.paso(false));
    w->pbRecord_Audio->click();
    EXPECT_EQ(docelec::LeerAdjuntos("CLIENTE", "6").size(), 1);
    EXPECT_TRUE(user().unexpected.isEmpty()) << s(user().unexpected.join("\n"));
}

// A document that no program of the desktop opens or mails, and a file the
// user picked that cannot be read or written, are the window's errors: the
// user is told and the program goes on (an unsaved change in any other
// window stays), whichever button met them.
TEST_P(ElectronicDocumentsWindowTest, WhatTheDesktopOrAFileRefusesNeverEndsTheProgram)
{
    const QString nota = archivo("nota.txt", "una nota");
    enlace("9", "Nota", nota);
    docelec::GuardarDocumentoAdjunto(m(), "CLIENTE", "9", "TXT", "informe", archivo("i.txt", "informe"));
    const QString carpetaOcupada = dir.filePath("ocupada");
    // A directory already bears the name the saved file would get, so writing fails whatever the
    // rights of the account running the test, which removing permissions would not ensure.
    QDir().mkpath(carpetaOcupada + "/informe.txt");  // where the saved file would go
    EscritorioPrueba escritorio;
    escritorio.programa = false;
    // The desktop's mail program, which takes nothing.
    struct SinProgramaCorreo : mail::ProgramaCorreo {
        int NuevoCorreo(const QStringList&, const QStringList&, const QStringList&, const QString&, const QString&,
                        const QStringList&) override
        {
            // Counting the calls lets the test confirm at the end that both mail cases really
            // reached the mail program instead of failing earlier.
            ++llamadas;
            return mail::CorreoFallido;
        }
        int llamadas = 0;
    } correo;
    ScopedSeam<mail::ProgramaCorreo> usarCorreo(correo);
    MicrofonoPrueba mic;
    ScopedSeam<media::AudioInputs> usarMic(mic);
    Grabadora g;
    auto w = abrir("9");
    // Cases leave different pages active, so a case first goes to the page it needs and selects
    // its first row, without relying on the one before.
    const auto enlaces = [&] {
        w->PageControl->setCurrentWidget(w->TabSheet1);
        w->ListView1->setCurrentItem(w->ListView1->topLevelItem(0));
    };
    const auto adjuntos = [&] {
        w->PageControl->setCurrentWidget(w->TabSheet2);
        w->ListView2->setCurrentItem(w->ListView2->topLevelItem(0));
    };
    const QString sinCorreo =
        "¡No hay ningún programa de correo en este equipo que pueda enviar el mensaje! Instale uno, o haga que el "
        "programa envíe el correo por su cuenta: en los Parámetros Globales (dentro del menú Tablas, Parámetros), "
        "página E-Mail, elija Indy en Cliente SMTP y escriba su servidor de correo en Servidor SMTP.";
    // With entero the message must equal texto exactly; otherwise it only has to contain it, for
    // texts that include a temporary path or a reason given by the system.
    struct Caso {
        const char* nombre;
        std::function<void()> accion;
        QString texto;  // the error's text, or its start when it ends with the system's reason
        bool entero;
    } casos[] = {
        {"Abrir on a link", [&] { enlaces(); w->pbEjecutarClick(); },
         "¡Imposible ejecutar la aplicación!\r\nNo hay ningún programa que pueda abrir " + nota + ".", true},
        {"Abrir on a stored file", [&] { adjuntos(); w->pbEjecutarClick(); },
         "¡Imposible ejecutar la aplicación!\r\nNo hay ningún programa que pueda abrir ", false},
        {"Enviar with the default mail client", [&] { enlaces(); w->pbMailing_EnviarEMail->click(); }, sinCorreo,
         true},
        {"Enviar with the Outlook client",
         [&] {
             // Leaves a single settings row that names the Outlook client. crear() comes after it,
             // so that whatever it loads already includes the new row. The row also stays in force
             // for the cases that follow.
             run("DELETE FROM PARAGENE");
             run("INSERT INTO PARAGENE (IdRegistro, RazonSocial, CfgCorreoElectronico) VALUES (1, 'Talleres', "
                 "'ClienteSMTP=Outlook')");
             crear();
             adjuntos();
             w->pbMailing_EnviarEMail->click();
         },
         sinCorreo, true},
        {"a title the record has already",
         [&] {
             enlaces();
             // The first reply is the address, the second the title. Record 9 already has a link
             // called "Nota", so the insertion has to fail and the window must report it.
             user().answer("P", "http://127.0.0.1:1/otra.html").answer("P", "Nota");
             w->pbWeb->click();
         },
         "¡No ha sido posible registrar el Documento!", false},
        {"a file that cannot be read",
         [&] {
             adjuntos();
             // This path was never created, so the picker returns a file that can't be opened; the
             // message must name it.
             user().file(dir.filePath("borrado.pdf")).answer("P", "borrado");
             w->pbAgregar->click();
         },
         dir.filePath("borrado.pdf"), false},
        {"a folder the file cannot be saved in",
         [&] {
             adjuntos();
             user().dialog([&](QDialog& d) {
                 static_cast<QFileDialog&>(d).selectFile(carpetaOcupada);
                 return int(QDialog::Accepted);
             });
             w->pbDownload->click();
         },
         "No se ha podido guardar el documento adjunto", true},
        {"a recording that cannot be copied where the user says",
         [&] {
             enlaces();
             // The target folder doesn't exist, so the copy fails before a title is needed and no
             // reply for one is queued.
             user().answer("C", "SI").dialog(g.paso(true)).file(dir.filePath("no/existe/MyAudio.wav"));
             w->pbRecord_Audio->click();
         },
         "¡No ha sido posible copiar el archivo!. Motivo: ", false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // Messages and the termination counter are reset per case, so a result can't be credited
        // to the case before it.
        user().messages.clear();
        fx->terminaciones = 0;
        c.accion();
        // Calling back() on an empty list is undefined, so a silent case is recorded as a failure
        // and the loop moves on to the remaining ones.
        if (user().messages.empty()) {
            ADD_FAILURE() << "nothing told";
            continue;
        }
        const MessageRequest& m = user().messages.back();
        EXPECT_EQ(s(m.kind), "E") << s(m.text);
        if (c.entero)
            EXPECT_EQ(s(m.text), s(c.texto));
        else
            EXPECT_TRUE(m.text.contains(c.texto)) << s(m.text);
        EXPECT_EQ(fx->terminaciones, 0) << s(m.text);
    }
    EXPECT_EQ(correo.llamadas, 2);
    EXPECT_TRUE(w->isEnabled());
    // Still the one link and the one stored file from the start: the failed additions left no
    // half-made rows behind.
    EXPECT_EQ(docelec::LeerEnlaces("CLIENTE", "9").size(), 1);
    EXPECT_EQ(docelec::LeerAdjuntos("CLIENTE", "9").size(), 1);
    EXPECT_TRUE(user().unexpected.isEmpty()) << s(user().unexpected.join("\n"));
    BorrarCopiasTemporales();
}

// What goes wrong while a link is previewed is not told, also a folder no
// program takes; "Abrir" tells it (above).
TEST_P(ElectronicDocumentsWindowTest, AFolderNoProgramTakesIsPreviewedWithoutAWord)
{
    const QString carpeta = dir.filePath("planos");
    ASSERT_TRUE(QDir().mkpath(carpeta));
    enlace("8", "Planos", carpeta);
    EscritorioPrueba escritorio;
    escritorio.programa = false;
    user().messages.clear();
    auto w = abrir("8");
    ASSERT_NE(w->ListView1->currentItem(), nullptr);
    // The preview hands the folder to the desktop exactly once. The attempt is recorded although
    // it fails, which proves that the silence checked below comes from a real refusal and not from
    // a preview that never ran.
    EXPECT_EQ(escritorio.abiertas, QList<QUrl>{QUrl::fromLocalFile(carpeta)});
    for (const MessageRequest& m : user().messages)
        ADD_FAILURE() << s(m.kind) << ": " << s(m.text);
}

// Creates the instances of the parameterised tests above, one set per backend; without it their
// bodies would compile but never run.
VOSKELT_DATAMODULE_BACKENDS(ElectronicDocumentsWindowTest);

}  // namespace

