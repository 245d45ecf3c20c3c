// Mailing the documents of a record from the electronic documents window:
// the mail built from a selection list (without a database), then the
// window on a company database of both backends sending to an SMTP server
// of the test or handing the mail to a scripted desktop mail program.
#include "components/QZLTable.h"
#include "genew/datamodule/SentenciasSQL.h"
#include "genew/framework/DialogosEjecucion.h"
#include "genew/framework/TfGENEINIC.h"
#include "genew/helpers/Ficheros.h"
#include "genew/records/DocumentacionElectronica.h"
#include "genew/records/TfGENEDOCE.h"
#include "platform/db/Connection.h"
#include "platform/mail/Smtp.h"
#include "tests/genew/datamodule/DataModuleFixture.h"
#include "tests/platform/mail/SmtpTestServer.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>

namespace {

using namespace datamoduletest;
using smtptest::SmtpTestServer;

// Follows documents chosen in the window until they become a mail, first through the list
// functions alone and then through the whole window. The database tests share a fixture that moves
// the temporary folder into the test's directory and adds customer 7 with an address and customer
// 8 without one. A mailing test puts its own transport in place, calls configurar(), stores
// documents, opens the window with abrir() and triggers a button or menu item. Scripted answers
// must be queued before the click that asks for them. Results are read from the SMTP server, the
// scripted program, the window's lists and the temporary folder.
QString q(QString t) { return "'" + t.replace("'", "''") + "'"; }

TEST(ElectronicDocumentMail, AMailOfLinksAttachesFilesAndNamesTheRestInItsText)
{
    QTemporaryDir d;
    const QString archivo = d.filePath("oferta.txt");
    QFile f(archivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
    f.close();
    const QString carpeta = d.path();
    const QString web = "http://127.0.0.1:1/precios.html";
    // An entry is "title|location". With one entry the title becomes the subject; with several the
    // subject and the opening line are general and each document gets a line. A folder next to a
    // file is dropped without an error, while a missing file is still named by its full path but
    // not attached.
    struct Caso {
        const char* nombre;
        QStringList lista;
        // When error is set, the mail fields of the case are not compared.
        QString error, asunto, texto;
        QStringList adjuntos;
    } casos[] = {
        {"nothing chosen", {}, "¡Debe seleccionar algún documento!", "", "", {}},
        {"a folder alone", {"Carpeta|" + carpeta}, "¡No se puede enviar este tipo de documento!", "", "", {}},
        {"one file", {"Oferta|" + archivo}, "", "Oferta", "Ver documentos adjuntos...", {archivo}},
        {"one web address",
         {"Precios|" + web},
         "",
         "Precios",
         "La referencia siguiente puede ser de su interés: Precios (" + web + ")",
         {}},
        {"a file and a folder",
         {"Carpeta|" + carpeta, "Oferta|" + archivo},
         "",
         "Documentos/referencias de su interés",
         "Adjunto le remitimos los siguientes documentos/referencias: \r\nOferta (oferta.txt)\r\n",
         {archivo}},
        {"a web address, a missing file and a file",
         {"Falta|/no/existe.pdf", "Oferta|" + archivo, "Precios|" + web},
         "",
         "Documentos/referencias de su interés",
         "Adjunto le remitimos los siguientes documentos/referencias: \r\nFalta (/no/existe.pdf)\r\nOferta "
         "(oferta.txt)\r\nPrecios (" +
             web + ")\r\n",
         {archivo}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // The check comes before the mail is built: an empty result means that the list can be
        // sent.
        EXPECT_EQ(s(docelec::ComprobarEnlaces(c.lista)), s(c.error));
        if (!c.error.isEmpty())
            continue;
        const docelec::Correo m = docelec::CorreoEnlaces(c.lista);
        EXPECT_EQ(s(m.Asunto), s(c.asunto));
        EXPECT_EQ(s(m.Texto), s(c.texto));
        EXPECT_EQ(m.Adjuntos, c.adjuntos);
        // TextoAdjuntos() closes each path with a "|", the last one included, so one attachment
        // gives "path|" and none gives an empty text.
        EXPECT_EQ(s(m.TextoAdjuntos()), s(c.adjuntos.isEmpty() ? QString() : c.adjuntos.join("|") + "|"));
    }
}

TEST(ElectronicDocumentMail, SelectionListsAreSortedAndHoldEachEntryOnce)
{
    QStringList l;
    // The order ignores case but equality does not: "A|1" and "a|1" sit side by side as two
    // entries ahead of "b|2", whose second insertion is dropped. A case-sensitive sort would put
    // "C|3" before "a|1".
    for (const char* e : {"b|2", "A|1", "b|2", "a|1", "C|3"})
        AgregarEntradaOrdenada(l, e);
    EXPECT_EQ(l, (QStringList{"A|1", "a|1", "b|2", "C|3"}));
    // A stored name is the user's text: it never leaves the mail's folder.
    for (const auto& [entrada, nombre] : {std::pair{"Pdf0001|../../etc/x.PDF", ".._.._etc_x.PDF"},
                                          std::pair{"Pdf0002|..", "_.."}, std::pair{"Img0001|a|b.PNG", "a|b.PNG"}})
        EXPECT_EQ(s(docelec::NombreArchivoEntrada(entrada)), nombre);
}

// The desktop mail program of the tests: keeps what it was handed, and
// whether the attachments were still there when it was called.
struct ProgramaCorreoPrueba : mail::ProgramaCorreo {
    int NuevoCorreo(const QStringList& Para, const QStringList&, const QStringList&, const QString& Asunto,
                    const QString& Texto, const QStringList& Adjuntos) override
    {
        para = Para;
        asunto = Asunto;
        texto = Texto;
        adjuntos = Adjuntos;
        // Existence has to be recorded during the call, because copies may be gone by the time the
        // test looks. The flags pile up over calls, whereas the other lists hold the last mail
        // alone.
        for (const QString& a : Adjuntos)
            contenidos << QFile::exists(a);
        ++llamadas;
        return mail::CorreoEntregado;
    }
    QStringList para, adjuntos;
    QList<bool> contenidos;
    QString asunto, texto;
    int llamadas = 0;
};

// Fixture on a created data module. The temporary folder is a setting shared with the code under
// test, so it is replaced in SetUp() and put back in TearDown().
class ElectronicDocumentsMailTest : public CreatedModuleTest {
protected:
    void SetUp() override
    {
        CreatedModuleTest::SetUp();
        // A skip or a fatal failure in the base set-up returns from that function alone, so it has
        // to be checked again here before the database is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        temporal = dir.filePath("temporal");
        QDir().mkpath(temporal);
        anterior = RutasInstalacion().DirectorioTemporal;
        RutasInstalacion().DirectorioTemporal = temporal;
        // Customer 7 exercises the address lookup that succeeds, customer 8 the one that finds no
        // address.
        run("INSERT INTO CLIENTE (Codigo, Nombre, DirecCorreoElectronico) VALUES (7, 'Siete', 'marta@example.com')");
        run("INSERT INTO CLIENTE (Codigo, Nombre) VALUES (8, 'Ocho')");
    }
    void TearDown() override
    {
        // The copies are deleted while the setting still names the test's folder; the old path is
        // restored afterwards.
        BorrarCopiasTemporales();
        RutasInstalacion().DirectorioTemporal = anterior;
        CreatedModuleTest::TearDown();
    }

    // The company's mail client, then the module created again to read it.
    void configurar(const QString& cfg)
    {
        // The row is replaced, not added to, so a test has one company configuration with
        // IdRegistro 1.
        run("DELETE FROM PARAGENE");
        run("INSERT INTO PARAGENE (IdRegistro, RazonSocial, CfgCorreoElectronico) VALUES (1, 'Talleres', " + q(cfg) +
            ")");
        // Has to follow the insert: a module created earlier would still hold the previous mail
        // settings.
        crear();
        form().CodigoUsuarioActual = "ana";
    }
    // Settings text, one "key=value" per CRLF line, that sends the mail to the local test server
    // on the port it was given.
    QString smtp(quint16 puerto)
    {
        return "ClienteSMTP=Indy\r\nServidorSMTP=127.0.0.1\r\nPuertoSSL=" + QString::number(puerto) +
               "\r\nNivelSeguridad=Ninguno\r\nCuentaFromSMTP=envios@example.com";
    }
    // Writes a file in the test's directory and returns its full path; the QFile closes, and so
    // flushes, when the function returns. EXPECT is used because ASSERT cannot return from a
    // function that has a value to give back.
    QString archivo(const QString& nombre, const QByteArray& datos = "datos")
    {
        const QString ruta = dir.filePath(nombre);
        QFile f(ruta);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(datos);
        return ruta;
    }
    // Inserts the link with bound parameters, so a title or key with a quote or a "|" is stored
    // exactly as passed.
    void enlace(const QString& clave, const QString& titulo, const QString& ubicacion)
    {
        bd::Ejecutar("INSERT INTO DOCUTRON (NombreTabla, ClaveTabla, Nombre, Ubicacion) VALUES (?, ?, ?, ?)",
                     {"CLIENTE", clave, titulo, ubicacion});
    }
    std::unique_ptr<TfGENEDOCE> abrir(const QString& clave)
    {
        auto w = std::make_unique<TfGENEDOCE>();
        // The unique_ptr owns the window. If Qt also deleted it on close, it would be destroyed
        // twice.
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        w->NombreTabla = "CLIENTE";
        w->ClaveTabla = clave;
        w->SelectItemON = false;  // no previews: a folder would open the desktop's file manager
        // Reads the table and key set above, so it has to come after them. It also empties the
        // selection lists, which is why tests select after opening.
        w->MostrarListaDocumentos();
        return w;
    }
    // Selects the row of a list whose first column is the text.
    static void elegir(QTreeWidget* l, const QString& texto)
    {
        const auto i = l->findItems(texto, Qt::MatchExactly, 0);
        // Exactly one match is required: this guards i[0] and catches two rows with the same
        // title.
        ASSERT_EQ(i.size(), 1) << s(texto);
        l->setCurrentItem(i[0]);
    }
    static QAction* accion(QMenu* m, const QString& texto)
    {
        // The text is compared whole, accents included, so a renamed menu item shows up as a
        // failure with the text that was sought.
        for (QAction* a : m->actions())
            if (a->text() == texto)
                return a;
        ADD_FAILURE() << "no item " << s(texto);
        return nullptr;
    }
    // Names of the files and subfolders in the temporary folder; an empty result means that
    // neither a copy nor a folder made for one is listed there.
    QStringList temporales() const
    {
        QStringList r;
        for (const QFileInfo& i : QDir(temporal).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot))
            r << i.fileName();
        return r;
    }

    QString temporal, anterior;
};

TEST_P(ElectronicDocumentsMailTest, TheListOfLinksGoesByMailWithOnlyTheFileAttached)
{
    // The server comes first because configurar() needs its port. Destruction runs in reverse, so
    // the seam goes before the sender it refers to, and the server goes last.
    SmtpTestServer srv({});
    mail::EnvioSmtp envio(5);
    ScopedSeam<mail::EnvioSmtp> usar(envio);
    configurar(smtp(srv.puerto()));
    const QString oferta = archivo("oferta.txt", "la oferta");
    enlace("7", "Oferta", oferta);
    enlace("7", "Carpeta", dir.path());
    enlace("7", "Precios", "http://127.0.0.1:1/precios.html");
    auto w = abrir("7");
    const QString agregar = "Agregar a la lista de documentos seleccionados";
    elegir(w->ListView1, "Oferta");
    accion(w->PopupMenu1, agregar)->trigger();
    // The second trigger on the same row must not add a second entry.
    accion(w->PopupMenu1, agregar)->trigger();
    elegir(w->ListView1, "Carpeta");
    accion(w->PopupMenu1, agregar)->trigger();
    // "Oferta" was added first, yet "Carpeta" leads: the list is kept sorted, not in order of
    // selection.
    EXPECT_EQ(w->ListaDocumentosSeleccionados, (QStringList{"Carpeta|" + dir.path(), "Oferta|" + oferta}));
    user().answer("P", "marta@example.com");
    w->pbMailing_EnviarEMail->click();
    ASSERT_FALSE(user().messages.empty());
    EXPECT_EQ(s(user().messages.front().text), "Introduzca la dirección de correo electrónica del destinatario:");
    // The answer field holds the text the question offered, not the scripted reply. Here both are
    // customer 7's stored address; the test with customer 8 tells them apart.
    EXPECT_EQ(s(user().messages.front().answer), "marta@example.com");
    const auto r = srv.recibidos();
    ASSERT_EQ(r.size(), 1) << s(user().log.join("\n"));
    EXPECT_EQ(r[0].destinos, QList<QByteArray>{"<marta@example.com>"});
    const smtptest::Partes p = smtptest::Desmontar(r[0].datos);
    EXPECT_EQ(s(smtptest::DecodificarCabecera(p.cabeceras.value("SUBJECT"))), "Documentos/referencias de su interés");
    // The list had two entries, so the general wording is used although the folder was left out
    // and one line remains.
    EXPECT_EQ(s(p.texto), "Adjunto le remitimos los siguientes documentos/referencias: \r\nOferta (oferta.txt)\r\n");
    ASSERT_EQ(p.adjuntos.size(), 1);
    EXPECT_EQ(s(p.adjuntos[0].first), "oferta.txt");
    EXPECT_EQ(p.adjuntos[0].second, "la oferta");
    // A mail that was sent empties the list; the failed send further down keeps it.
    EXPECT_TRUE(w->ListaDocumentosSeleccionados.isEmpty());
    EXPECT_TRUE(QFile::exists(oferta));  // a linked file is the user's

    // The button with an empty list sends the selected link alone.
    elegir(w->ListView1, "Precios");
    // One reply is queued for each question, so the second mail needs its own.
    user().answer("P", "marta@example.com");
    w->pbMailing_EnviarEMail->click();
    // recibidos() accumulates over the life of the server: the first mail stays at index 0 and
    // this one is at index 1.
    ASSERT_EQ(srv.recibidos().size(), 2);
    const smtptest::Partes web = smtptest::Desmontar(srv.recibidos()[1].datos);
    EXPECT_EQ(s(web.texto), "La referencia siguiente puede ser de su interés: Precios (http://127.0.0.1:1/precios.html)");
    EXPECT_TRUE(web.adjuntos.isEmpty());
    // No question or message outside the script may have appeared during the two sends.
    EXPECT_TRUE(user().unexpected.isEmpty()) << s(user().unexpected.join("\n"));
}

TEST_P(ElectronicDocumentsMailTest, AStoredFileIsAttachedUnderItsNameAndNoCopyIsLeft)
{
    SmtpTestServer srv({});
    mail::EnvioSmtp envio(5);
    ScopedSeam<mail::EnvioSmtp> usar(envio);
    configurar(smtp(srv.puerto()));
    const QString id = docelec::GuardarDocumentoAdjunto(m(), "CLIENTE", "8", "PDF", "Contrato", archivo("c.pdf", "%PDF contrato"));
    auto w = abrir("8");
    // Record 8 has a stored file and no links, so the window opens on the page of stored files.
    ASSERT_EQ(w->PageControl->currentWidget(), w->TabSheet2);
    // The first column of this list is the identifier, not the name, so the row is found by what
    // GuardarDocumentoAdjunto() returned.
    elegir(w->ListView2, id);
    user().answer("P", "ocho@example.com");
    accion(w->PopupMenu2, "Enviar el documento seleccionado por correo electrónico")->trigger();
    // No address stored for customer 8: the question offers the placeholder.
    ASSERT_FALSE(user().messages.empty());
    EXPECT_EQ(s(user().messages.front().answer), s(docelec::DestinatarioPorDefecto));
    const auto r = srv.recibidos();
    ASSERT_EQ(r.size(), 1) << s(user().log.join("\n"));
    EXPECT_EQ(r[0].destinos, QList<QByteArray>{"<ocho@example.com>"});
    const smtptest::Partes p = smtptest::Desmontar(r[0].datos);
    // The attachment's name is the stored name, a dot and the stored type: "Contrato" and "PDF"
    // give "Contrato.PDF", whatever the source file c.pdf was called. A single stored file also
    // uses it as the subject.
    EXPECT_EQ(s(smtptest::DecodificarCabecera(p.cabeceras.value("SUBJECT"))), "Contrato.PDF");
    EXPECT_EQ(s(p.texto), "Ver documentos adjuntos...");
    ASSERT_EQ(p.adjuntos.size(), 1);
    EXPECT_EQ(s(p.adjuntos[0].first), "Contrato.PDF");
    EXPECT_EQ(p.adjuntos[0].second, "%PDF contrato");
    // The stored bytes pass through the temporary folder; after an SMTP send nothing of them may
    // stay there.
    EXPECT_TRUE(temporales().isEmpty()) << s(temporales().join(", "));

    // An empty answer to the question sends nothing.
    user().answer("P", "");
    accion(w->PopupMenu2, "Enviar el documento seleccionado por correo electrónico")->trigger();
    // The count is still the 1 of the first send.
    EXPECT_EQ(srv.recibidos().size(), 1);
    EXPECT_TRUE(temporales().isEmpty());
}

TEST_P(ElectronicDocumentsMailTest, AFailedSendLeavesNoCopyAndKeepsTheList)
{
    SmtpTestServer::Opciones o;
    // The server refuses the recipients, so the send fails after the attachments were prepared,
    // which is the case where copies could be left behind.
    o.modo = SmtpTestServer::Modo::RechazaDestinos;
    SmtpTestServer srv(o);
    mail::EnvioSmtp envio(2);
    ScopedSeam<mail::EnvioSmtp> usar(envio);
    configurar(smtp(srv.puerto()));
    const QString a = docelec::GuardarDocumentoAdjunto(m(), "CLIENTE", "7", "PDF", "Uno", archivo("1.pdf"));
    const QString b = docelec::GuardarDocumentoAdjunto(m(), "CLIENTE", "7", "TXT", "Uno", archivo("1.txt"));
    auto w = abrir("7");
    w->PageControl->setCurrentWidget(w->TabSheet2);
    for (const QString& id : {a, b}) {
        elegir(w->ListView2, id);
        accion(w->PopupMenu2, "Agregar a la lista de documentos seleccionados")->trigger();
    }
    user().answer("P", "marta@example.com");
    accion(w->PopupMenu2, "Enviar la lista de documentos seleccionados por correo electrónico")->trigger();
    // No mail was accepted; the last message the user sees must be the SMTP error.
    EXPECT_TRUE(srv.recibidos().isEmpty());
    ASSERT_FALSE(user().messages.empty());
    EXPECT_EQ(s(user().messages.back().kind), "E");
    EXPECT_TRUE(user().messages.back().text.startsWith("Error en el envío (SMTP)")) << s(user().messages.back().text);
    EXPECT_EQ(fx->terminaciones, 0);  // the window's error alone
    EXPECT_TRUE(temporales().isEmpty()) << s(temporales().join(", "));
    // Both entries survive the failure, so the user can send again without selecting them anew.
    EXPECT_EQ(w->ListaDocumentosAdjuntosSeleccionados.size(), 2);
    // Listing a record empties both lists.
    w->MostrarListaDocumentos();
    EXPECT_TRUE(w->ListaDocumentosAdjuntosSeleccionados.isEmpty());
}

TEST_P(ElectronicDocumentsMailTest, TheDesktopProgramGetsTheMailAndTheFilesStayUntilTheProgramEnds)
{
    ProgramaCorreoPrueba programa;
    ScopedSeam<mail::ProgramaCorreo> usar(programa);
    configurar("ClienteSMTP=Outlook");
    // Both files are stored as "Uno" with type PDF but with different bytes, so their attachment
    // names collide.
    const QString a = docelec::GuardarDocumentoAdjunto(m(), "CLIENTE", "7", "PDF", "Uno", archivo("1.pdf"));
    const QString b = docelec::GuardarDocumentoAdjunto(m(), "CLIENTE", "7", "PDF", "Uno", archivo("2.pdf", "otro"));
    auto w = abrir("7");
    w->PageControl->setCurrentWidget(w->TabSheet2);
    for (const QString& id : {a, b}) {
        elegir(w->ListView2, id);
        accion(w->PopupMenu2, "Agregar a la lista de documentos seleccionados")->trigger();
    }
    // With the page of stored files in front, the button sends the stored-files list; in the test
    // of links it sent the other one.
    w->pbMailing_EnviarEMail->click();
    EXPECT_TRUE(user().messages.empty()) << "no question outside SMTP";
    ASSERT_EQ(programa.llamadas, 1);
    // The address comes straight from customer 7's row, with no question to confirm it.
    EXPECT_EQ(programa.para, QStringList{"marta@example.com"});
    // For stored files the line starts with the identifier and the name goes in brackets, which
    // keeps two files called Uno.PDF apart in the text.
    EXPECT_EQ(s(programa.texto), s("Adjunto le remitimos los siguientes documentos/referencias: \r\n" + a +
                                       " (Uno.PDF)\r\n" + b + " (Uno.PDF)\r\n"));
    // Two files of one name are two attachments, each with its own bytes.
    ASSERT_EQ(programa.adjuntos.size(), 2);
    EXPECT_EQ(programa.contenidos, (QList<bool>{true, true}));
    // Different paths with the same file name mean separate folders: neither copy overwrites the
    // other and the recipient still sees Uno.PDF.
    EXPECT_NE(programa.adjuntos[0], programa.adjuntos[1]);
    for (const QString& r : programa.adjuntos)
        EXPECT_EQ(s(QFileInfo(r).fileName()), "Uno.PDF");
    QFile segundo(programa.adjuntos[1]);
    ASSERT_TRUE(segundo.open(QIODevice::ReadOnly));
    EXPECT_EQ(segundo.readAll(), "otro");
    // Closed before the clean-up, since Windows does not delete a file that is open.
    segundo.close();
    // Unlike SMTP, the desktop program may read the files after the call returns, so the copies
    // stay until this explicit clean-up.
    BorrarCopiasTemporales();
    EXPECT_TRUE(temporales().isEmpty()) << s(temporales().join(", "));
}

TEST_P(ElectronicDocumentsMailTest, TheRecipientIsLookedUpByAQuotedKey)
{
    ProgramaCorreoPrueba programa;
    ScopedSeam<mail::ProgramaCorreo> usar(programa);
    configurar("ClienteSMTP=Outlook");
    // Each key needs a link of its own, or its window would have nothing to send.
    for (const char* clave : {"7|x", "C'1"})
        enlace(clave, "Precios", "http://127.0.0.1:1/p.html");
    struct Caso {
        const char* clave;
        const char* sentencia;
        // The customer code is the part of the key before the "|": "7|x" looks up '7'. A quote in
        // it is doubled, so "C'1" becomes 'C''1'.
        QString para;
    } casos[] = {
        {"7|x", "SELECT DirecCorreoElectronico FROM CLIENTE  WHERE Codigo = '7'", "marta@example.com"},
        // The codes of this table are numbers: a code with a quote finds
        // nothing and changes nothing.
        {"C'1", "SELECT DirecCorreoElectronico FROM CLIENTE  WHERE Codigo = 'C''1'", docelec::DestinatarioPorDefecto},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.clave);
        auto w = abrir(c.clave);
        QStringList sentencias;
        // The listener writes into a local of this loop pass, so it is removed right after the
        // click, before that list goes out of scope.
        const int id = db::AddStatementListener([&](const db::StatementLogEntry& e) { sentencias << e.statement; });
        w->pbMailing_EnviarEMail->click();
        db::RemoveStatementListener(id);
        // The click may run other statements too, so the lookup is searched for among them and not
        // expected alone.
        EXPECT_TRUE(sentencias.contains(c.sentencia)) << s(sentencias.join("\n"));
        EXPECT_EQ(programa.para, QStringList{c.para});
        EXPECT_EQ(s(programa.asunto), "Precios");
    }
    EXPECT_TRUE(user().messages.empty()) << s(user().log.join("\n"));
}

// The list window of the test: keeps what it was shown and removes the first row.
struct ListaVista : VentanasDialogos {
    int MantenimientoLista(TDialogoLista& d) override
    {
        titulo = d.Titulo;
        filas.clear();
        for (d.Temporal->First(); !d.Temporal->Eof(); d.Temporal->Next())
            filas << d.Temporal->FieldByName("Titulo")->AsString() + " -> " +
                         d.Temporal->FieldByName("Ubicacion")->AsString();
        // The loop leaves the cursor past the last row; without going back to the first one,
        // Delete() would not act on it.
        d.Temporal->First();
        d.Temporal->Delete();
        return mrOkDialogo;
    }
    QString titulo;
    QStringList filas;
};

TEST_P(ElectronicDocumentsMailTest, ViewingTheListShowsItsEntriesAndKeepsWhatIsLeft)
{
    // The entry becomes "A|b|/no/a.pdf", and the bar before the location is the one that must
    // split it. Stored files differ: there the identifier ends at the first bar and the rest is
    // the name.
    enlace("7", "A|b", "/no/a.pdf");  // a "|" in a title stays in the title
    enlace("7", "C", "/no/c.pdf");
    auto w = abrir("7");
    for (const char* t : {"A|b", "C"}) {
        elegir(w->ListView1, t);
        w->AgregarAListaSeleccionados();
    }
    ListaVista vista;
    ScopedSeam<VentanasDialogos> usar(vista);
    accion(w->PopupMenu1, "Ver la lista de documentos seleccionados")->trigger();
    EXPECT_EQ(s(vista.titulo), "Lista de Documentos Seleccionados");
    EXPECT_EQ(vista.filas, (QStringList{"A|b -> /no/a.pdf", "C -> /no/c.pdf"}));
    EXPECT_EQ(w->ListaDocumentosSeleccionados, QStringList{"C|/no/c.pdf"});
    accion(w->PopupMenu1, "Inicializar la lista de documentos seleccionados")->trigger();
    EXPECT_TRUE(w->ListaDocumentosSeleccionados.isEmpty());
}

// TEST_P cases do not run until their suite is instantiated, so this line must stay with the
// fixture.
VOSKELT_DATAMODULE_BACKENDS(ElectronicDocumentsMailTest);

}  // namespace
