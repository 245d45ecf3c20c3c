// The global parameters window on the data module's PARAGENE row, on both
// backends: the first row's defaults, the number templates, the save checks,
// the margins, what "Cancelar" gives up, the masked secrets of the settings
// editors, and the AI context cleared against a fake service.
#include "components/QZLTable.h"
#include "genew/ai/ClienteIA.h"
#include "genew/dialogs/ParametrosGenerales.h"
#include "genew/dialogs/TfGENEPARA.h"
#include "genew/framework/VentanasRegistro.h"
#include "genew/helpers/PlantillasNumero.h"
#include "genew/helpers/Textos.h"
#include "platform/core/Seam.h"
#include "platform/data/DBControls.h"
#include "platform/data/Fields.h"
#include "tests/genew/datamodule/DataModuleFixture.h"
#include "tests/support/Teclado.h"

#include <QApplication>
#include <QComboBox>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <functional>

namespace {

using namespace datamoduletest;

// Keeps what the settings editor was given and answers with a chosen text.
struct Editor : VentanasRegistro {
    // Overwritten on each call, so it holds the text of the latest edit alone.
    QString recibido;
    // Left unset, the editor hands the text back as it came, like a user who accepts without
    // changing anything.
    std::function<QString(const QString&)> respuesta;
    QString EditarRegistroINI(const QString&, const QString& Lineas, const QString&, const QString&, const QString&,
                              const QString&) override
    {
        recibido = Lineas;
        return respuesta ? respuesta(Lineas) : Lineas;
    }
};

// Owns the window under test. The tests drive it against the module's PARAGENE row and compare two
// views: campo() for the row in memory, sql() for what the table has stored.
class GlobalParametersTest : public CreatedModuleTest {
protected:
    // The window goes first, while the module it was opened on still exists. Saving changes the
    // number templates read through PlantillaNumerica(), which live outside the window, so they
    // are reset here and one test's format does not reach the next.
    void TearDown() override
    {
        delete ventana;
        RestablecerPlantillasNumericas();
        CreatedModuleTest::TearDown();
    }
    // Reads the dataset's current row, including changes that are not posted yet. To prove that
    // something was saved, query the table with sql() instead.
    QString campo(const char* nombre) { return m().ParamGenerales->FieldByName(nombre)->AsString(); }
    // Replaces the previous window, so at most one exists at a time. Pointers to the old window or
    // its boxes are dead after this call.
    TfGENEPARA* abrir()
    {
        delete ventana;
        ventana = new TfGENEPARA;
        return ventana;
    }
    TfGENEPARA* ventana = nullptr;
};

TEST_P(GlobalParametersTest, AnEmptyTableGetsARowWithEveryDefault)
{
    // The starting point matters: with a row already there, the window would have no reason to
    // create one and the checks below would prove nothing.
    ASSERT_EQ(s(sql("SELECT COUNT(*) FROM PARAGENE")), "0");
    abrir();
    // With COUNT(*) at 1, each MAX is simply the value in that one row, so a single query checks
    // the count and the defaults together.
    EXPECT_EQ(s(sql("SELECT COUNT(*), MAX(IdRegistro), MAX(CaracterSeparadorASCII), MAX(TipoPortesVenta), "
                    "MAX(ControlImpresionGeneral), MAX(ModoMargenBeneficio), MAX(PlantillaNumericaStd) FROM PARAGENE")),
              "1|1|@|Debidos|Ninguno|Simple|#,###.##");
    // Comparing the whole list also fixes the order and rules out a trailing line break, which
    // would add an empty tenth element.
    EXPECT_EQ(campo("Idiomas").split("\r\n"),
              QStringList({"Castellano", "Frances", "Ingles", "Italiano", "Portugues", "Aleman", "Catalan", "Euskera",
                           "Gallego"}));
    EXPECT_EQ(campo("PerfilesCategoriasGA").split("\r\n").size(), 6);
    EXPECT_TRUE(campo("TextoEMailEnvioDocs").startsWith("Adjunto le remitimos Nuestro Documento de $TipoDocumento$ "
                                                        "N.$NumeroDocumento$\r\n\r\n$FirmaEmpresa$"));
    EXPECT_EQ(campo("PlantillaNumericaExt"), parametros::PlantillasExtPorDefecto());
    EXPECT_TRUE(campo("PlantillaNumericaExt").startsWith("PlantillaNumerica1=#,###.## Cantidad,Peso,Volumen,"));
    EXPECT_EQ(s(ventana->PageControl1->tabText(ventana->PageControl1->currentIndex())), "General");
    EXPECT_TRUE(ventana->EditMargenBeneficioManoObra->isEnabled());

    // Opening again on the row writes nothing.
    run("UPDATE PARAGENE SET CaracterSeparadorASCII = '#'");
    // The UPDATE went to the table behind the dataset's back, so the row is reloaded before the
    // window opens on it.
    m().RefrescarTabla(m().ParamGenerales);
    abrir();
    // A count of 1 shows that no second row was added, and the '#' that the defaults were not
    // written over an existing value.
    EXPECT_EQ(s(sql("SELECT COUNT(*), MAX(CaracterSeparadorASCII) FROM PARAGENE")), "1|#");
}

TEST_P(GlobalParametersTest, TemplatesAreConfiguredOneByOneAndTheDefaultsTouchOnlyTheirField)
{
    abrir();
    // Messages pile up during the test, so the count so far is kept and the new ones are found
    // from that index on.
    const size_t antes = user().messages.size();
    // Two prompts are answered in the order they appear: first the number format, then the names
    // of the fields that use it.
    user().answer("P", "#,###.####").answer("P", "Precio, Tarifa, PVP");
    ventana->ConfigurarPlantilla(2);
    // The entry is the format, one space and the names without blanks after the commas: "Precio,
    // Tarifa, PVP" is stored as "Precio,Tarifa,PVP".
    EXPECT_EQ(s(GetValorTexto("PlantillaNumerica2", campo("PlantillaNumericaExt"))), "#,###.#### Precio,Tarifa,PVP");
    // The neighbouring entry must keep its default, since all the templates share one text field
    // and a careless rewrite would lose the others.
    EXPECT_TRUE(GetValorTexto("PlantillaNumerica3", campo("PlantillaNumericaExt")).startsWith("#,###.## Importe,"));
    ASSERT_EQ(user().messages.size(), antes + 2);
    EXPECT_EQ(s(user().messages[antes].text), "Introduzca el formato de la plantilla número 2");

    // A change outside the templates, made before the reset, shows whether the reset keeps to its
    // own field or reloads every default.
    m().ParamGenerales->FieldByName("RazonSocial")->SetAsString("Ejemplo SL");
    ventana->AsignarPlantillasPorDefecto();
    EXPECT_EQ(campo("PlantillaNumericaExt"), parametros::PlantillasExtPorDefecto());
    EXPECT_EQ(s(campo("RazonSocial")), "Ejemplo SL");
    EXPECT_EQ(s(campo("CaracterSeparadorASCII")), "@");
}

TEST_P(GlobalParametersTest, SavingChecksThePdfResolutionAndSetsTheTemplateInUse)
{
    abrir();
    // The values sit around the limit: 71 is the highest refused, 72 the lowest accepted, and 0
    // passes although it is below 72.
    struct Caso {
        const char* resolucion;
        bool guardado;
    } casos[] = {{"71", false}, {"72", true}, {"0", true}};
    for (const Caso& c : casos) {
        const size_t antes = user().messages.size();
        m().ParamGenerales->Edit();
        m().ParamGenerales->FieldByName("ResolucionImpresosPDF")->SetAsString(c.resolucion);
        // The question about putting the changes into effect comes after a successful save, so no
        // answer is queued for the refused value.
        if (c.guardado)
            user().answer("C", "NO");
        ventana->pbGrabarClick();
        // Must stop the test on failure, because the next line reads the message at this index.
        ASSERT_GT(user().messages.size(), antes) << c.resolucion;
        const QString texto = user().messages[antes].text;
        if (c.guardado) {
            EXPECT_EQ(s(sql("SELECT ResolucionImpresosPDF FROM PARAGENE")), c.resolucion);
            EXPECT_TRUE(texto.startsWith("Para hacer efectivos los cambios")) << s(texto);
        } else {
            EXPECT_EQ(s(texto), "¡La Resolución de Impresos en PDF no puede ser menor que 72!");
            EXPECT_EQ(m().ParamGenerales->State(), dsEdit) << "the change stays pending";
            // Drops the refused 71, so that the next case starts from the stored row and not from
            // a pending edit.
            m().ParamGenerales->Cancel();
        }
    }
    m().ParamGenerales->Edit();
    m().ParamGenerales->FieldByName("PlantillaNumericaStd")->SetAsString("#,###.####");
    user().answer("C", "NO");
    ventana->pbGrabarClick();
    // Saving also puts the new standard format to work at once: template 0 is the one taken from
    // PlantillaNumericaStd.
    EXPECT_EQ(s(PlantillaNumerica(0)), "#,###.####");
    m().ParamGenerales->Edit();
    m().ParamGenerales->FieldByName("PlantillaNumericaStd")->SetAsString("");
    user().answer("C", "NO");
    ventana->pbGrabarClick();
    // An empty standard format does not leave template 0 empty; it falls back to "#,###.##", the
    // same text a new row gets.
    EXPECT_EQ(s(PlantillaNumerica(0)), "#,###.##");
}

TEST_P(GlobalParametersTest, MarginsFollowTheModeShown)
{
    abrir();
    // "Simple" is the mode that enables the three margins. The empty text behaves like "Tabla", so
    // a row without a mode leaves them disabled.
    for (const auto& [modo, activos] : {std::pair{"Simple", true}, std::pair{"Tabla", false}, std::pair{"", false}}) {
        ventana->EditModoMargenBeneficio->setCurrentText(QString::fromLatin1(modo));
        // Called directly, so the check does not depend on the combo box signalling a change made
        // from code.
        ventana->ActivarMargenesBeneficio();
        // The casts give the list one element type, which the compiler needs to deduce it from
        // boxes of different classes.
        for (QWidget* w : {static_cast<QWidget*>(ventana->EditMargenBeneficioManoObra),
                           static_cast<QWidget*>(ventana->EditMargenBeneficioMaterial),
                           static_cast<QWidget*>(ventana->EditMargenBeneficioExternos)})
            EXPECT_EQ(w->isEnabled(), activos) << modo;
    }
}

// A user types the address by the labels: each box of a town row says what
// it takes, so the town goes into the town and the postal code into its own.
TEST_P(GlobalParametersTest, TheTownRowsLabelThePostalCodeBoxApartFromTheTown)
{
    abrir();
    // Keyboard focus exists only in the active window. Without showing and activating it,
    // focusWidget() would be null and the Tab key would lead nowhere.
    ventana->show();
    QApplication::setActiveWindow(ventana);
    // Joins the texts of the visible labels whose buddy is the given box. A box without a label
    // gives an empty text and one with two gives "A|B", so the comparisons below catch both.
    auto etiquetaDe = [this](QWidget* w) {
        QStringList textos;
        for (QLabel* l : ventana->findChildren<QLabel*>())
            if (l->buddy() == w && l->isVisibleTo(ventana))
                textos << l->text();
        return textos.join("|");
    };
    // Holds the tab title and three field names per row. The boxes are found as "Edit" plus the
    // field name, so renaming a box breaks the lookup.
    const struct {
        const char* pagina;
        const char* direccion;
        const char* codigoPostal;
        const char* poblacion;
    } filas[] = {{"Empresa", "Direccion", "CodigoPostal", "Poblacion"},
                 {"Intrastat", "DireccionTercero", "CodigoPostalTercero", "PoblacionTercero"},
                 {"Intrastat", "DireccionOfIntrastat", "CodigoPostalOfIntrastat", "PoblacionOfIntrastat"}};
    for (const auto& f : filas) {
        SCOPED_TRACE(f.codigoPostal);
        // Looks the page up by its title. Its boxes must be on the visible page before they can
        // take the focus.
        for (int i = 0; i < ventana->PageControl1->count(); ++i)
            if (ventana->PageControl1->tabText(i) == QLatin1String(f.pagina))
                ventana->PageControl1->setCurrentIndex(i);
        auto* direccion = ventana->findChild<QWidget*>(QStringLiteral("Edit") + f.direccion);
        ASSERT_NE(direccion, nullptr);
        direccion->setFocus();
        QCoreApplication::processEvents();
        // Walks from the address with the Tab key as a user would, so the test covers the tab
        // order as well as the labels.
        teclado::tecla(ventana, Qt::Key_Tab);
        ASSERT_EQ(s(QApplication::focusWidget()->objectName()), std::string("Edit") + f.codigoPostal);
        EXPECT_EQ(s(etiquetaDe(QApplication::focusWidget())), "Código Postal");
        // The keys go to whatever has the focus, which is why the box was asserted just before.
        teclado::teclear(ventana, "50001");
        teclado::tecla(ventana, Qt::Key_Tab);
        ASSERT_EQ(s(QApplication::focusWidget()->objectName()), std::string("Edit") + f.poblacion);
        EXPECT_EQ(s(etiquetaDe(QApplication::focusWidget())), "Población");
        teclado::teclear(ventana, "Zaragoza");
        // Leaves the town box before the fields are read, so the last text typed is not still
        // being edited.
        teclado::tecla(ventana, Qt::Key_Tab);
        EXPECT_EQ(s(campo(f.codigoPostal)), "50001");
        EXPECT_EQ(s(campo(f.poblacion)), "Zaragoza");
    }
}

TEST_P(GlobalParametersTest, SecretsTravelMaskedAndSurviveASaveUnlessRetyped)
{
    abrir();
    m().ParamGenerales->Edit();
    // Two passwords under different keys, the second with a suffix in brackets, check that masking
    // covers both and not just the plain name.
    m().ParamGenerales->FieldByName("CfgCorreoElectronico")
        ->SetAsString("ServidorSMTP=smtp.ejemplo\r\nClaveAccesoSMTP=s3creta\r\nClaveAccesoSMTP(Masivo)=otra\r\n");
    m().ParamGenerales->FieldByName("CfgIAG")->SetAsString("ChatGPTAPIKey=sk-123\r\nLangModel=gpt-6-sol\r\n");
    user().answer("C", "NO");
    ventana->pbGrabarClick();
    // A fresh window starts from the stored secrets and not from the text just assigned.
    abrir();

    // Declared before the seam that points to it, so it is destroyed after the seam has let go of
    // it.
    Editor editor;
    ScopedSeam<VentanasRegistro> instalado(editor);
    // Changes the server and returns the masks untouched, as a user does who has no business with
    // the passwords.
    editor.respuesta = [](const QString& l) { return QString(l).replace("smtp.ejemplo", "smtp.nuevo"); };
    ventana->EditarConfiguracion("CfgCorreoElectronico");
    EXPECT_FALSE(editor.recibido.contains("s3creta"));
    EXPECT_FALSE(editor.recibido.contains("otra"));
    EXPECT_TRUE(editor.recibido.contains("ClaveAccesoSMTP=" + parametros::Mascara()));
    // The window's own box must not show the password either, even though the field behind it
    // still has to keep it.
    EXPECT_FALSE(ventana->EditCfgCorreoElectronico->toPlainText().contains("s3creta"));

    // Replaces the mask with a new key. The match needs the exact "ChatGPTAPIKey=" plus mask, so
    // the stored key below also proves what the editor received.
    editor.respuesta = [](const QString& l) {
        return QString(l).replace("ChatGPTAPIKey=" + parametros::Mascara(), "ChatGPTAPIKey=sk-nueva");
    };
    ventana->EditarConfiguracion("CfgIAG");
    EXPECT_FALSE(editor.recibido.contains("sk-123"));
    user().answer("C", "NO");
    ventana->pbGrabarClick();
    // One save stores both edits. Lines that came back with the mask must hold their old secrets
    // again, and the retyped key its new value.
    const QString correo = sql("SELECT CfgCorreoElectronico FROM PARAGENE");
    EXPECT_TRUE(correo.contains("ServidorSMTP=smtp.nuevo")) << s(correo);
    EXPECT_TRUE(correo.contains("ClaveAccesoSMTP=s3creta")) << s(correo);
    EXPECT_TRUE(correo.contains("ClaveAccesoSMTP(Masivo)=otra")) << s(correo);
    const QString iag = sql("SELECT CfgIAG FROM PARAGENE");
    EXPECT_TRUE(iag.contains("ChatGPTAPIKey=sk-nueva")) << s(iag);
    EXPECT_TRUE(iag.contains("LangModel=gpt-6-sol")) << s(iag);
}

// "Cancelar" closes the window without keeping its edit, whatever a box
// holds: letters typed into a number, in a box or in a list, are thrown away
// with the rest, never refused first.
TEST_P(GlobalParametersTest, CancelLeavesWhateverTheBoxesHold)
{
    // The texts mix digits and letters, so none is a valid number and a check made on leaving the
    // box would have something to refuse.
    const struct {
        const char* pagina;
        const char* campo;
        const char* tecleado;
    } casos[] = {{"Tipos IVA", "Iva1", "12abc,5x"},
                 {"Web", "RangoOfertasWebDesde", "7x"},
                 {"Impresoras", "ResolucionImpresosPDF", "3oo"}};
    // Opening the window creates the row when the table is empty, so the values to compare with
    // are read after it.
    abrir();
    const QString guardado = sql("SELECT Iva1, RangoOfertasWebDesde, ResolucionImpresosPDF FROM PARAGENE");
    for (const auto& c : casos) {
        SCOPED_TRACE(c.campo);
        // The previous case closed its window, so each one starts with a new one.
        abrir();
        ventana->show();
        QApplication::setActiveWindow(ventana);
        for (int i = 0; i < ventana->PageControl1->count(); ++i)
            if (ventana->PageControl1->tabText(i) == QLatin1String(c.pagina))
                ventana->PageControl1->setCurrentIndex(i);
        QCoreApplication::processEvents();
        auto* caja = ventana->findChild<QWidget*>(QStringLiteral("Edit") + c.campo);
        ASSERT_NE(caja, nullptr);
        // The box may be a plain edit or a combo box. For a combo the typing goes into its inner
        // line edit, which is null when the combo is not editable; the assertion below catches
        // that.
        auto* lista = qobject_cast<QComboBox*>(caja);
        QLineEdit* texto = lista ? lista->lineEdit() : qobject_cast<QLineEdit*>(caja);
        ASSERT_NE(texto, nullptr);
        QTest::mouseClick(texto, Qt::LeftButton);
        texto->selectAll();
        teclado::teclear(ventana, c.tecleado);
        // Typing alone must have put the row into edit, otherwise Cancel would have nothing to
        // give up and the case would pass for no reason.
        ASSERT_EQ(m().ParamGenerales->State(), dsEdit);
        const size_t antes = user().messages.size();
        // A real click goes through the focus and mouse handling that a direct call to the handler
        // would skip, and that is where a box could protest.
        QTest::mouseClick(ventana->pbCancelar, Qt::LeftButton);
        QCoreApplication::processEvents();
        QStringList dichos;
        for (size_t i = antes; i < user().messages.size(); ++i)
            dichos << user().messages[i].text;
        // Comparing the joined texts and not a count makes a failure print what the user was told.
        EXPECT_EQ(s(dichos.join("\n")), "");
        EXPECT_EQ(m().ParamGenerales->State(), dsBrowse);
        EXPECT_FALSE(ventana->isVisible());
        EXPECT_EQ(s(sql("SELECT Iva1, RangoOfertasWebDesde, ResolucionImpresosPDF FROM PARAGENE")), s(guardado));
    }
}

// The AI service's file storage: pages of two files, listed with "after".
class FakeStorage : public QObject {
public:
    // Listens on a free port chosen by the system, which base() then reports, so parallel runs do
    // not collide.
    FakeStorage()
    {
        // Five files at two per page make three pages, the last one half full: 1 and 2, 3 and 4,
        // then 5.
        for (int i = 1; i <= 5; ++i)
            files << QStringLiteral("file-%1").arg(i);
        server.listen(QHostAddress::LocalHost);
        connect(&server, &QTcpServer::newConnection, this, [this] {
            // One signal may stand for several waiting connections, so the queue is emptied each
            // time.
            while (QTcpSocket* s = server.nextPendingConnection())
                connect(s, &QTcpSocket::readyRead, this, [this, s] { responder(s); });
        });
    }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort()); }
    // A delete does not remove anything from files. The pages therefore stay put while the client
    // deletes, and the list can be compared with the deleted ids at the end.
    QStringList files, requests;
    // Holds the header of the latest request that carried one.
    QByteArray authorization;

private:
    void responder(QTcpSocket* s)
    {
        const QByteArray peticion = s->readAll();
        const QList<QByteArray> linea = peticion.left(peticion.indexOf("\r\n")).split(' ');
        const QString metodo = QString::fromLatin1(linea.value(0)), ruta = QString::fromLatin1(linea.value(1));
        // Header names are compared in lower case because HTTP ignores their case. The 14 skipped
        // characters are "authorization:" with its colon.
        for (const QByteArray& h : peticion.split('\n'))
            if (h.toLower().startsWith("authorization:"))
                authorization = h.mid(14).trimmed();
        requests << metodo + " " + ruta;
        QJsonObject cuerpo;
        if (metodo == "GET") {
            const QString after = QUrlQuery(QUrl(ruta).query()).queryItemValue("after");
            // The page starts after the given id: "file-2" has index 1, so the page begins at
            // index 2, "file-3". An unknown id gives -1 and so starts again from the first file.
            const int desde = after.isEmpty() ? 0 : int(files.indexOf(after)) + 1;
            QJsonArray data;
            for (int i = desde; i < files.size() && i < desde + 2; ++i)
                data.append(QJsonObject{{"id", files[i]}, {"object", "file"}});
            // With five files, has_more is true from 0 (2 < 5) and from 2 (4 < 5), and false from
            // 4 (6 < 5).
            cuerpo = {{"data", data}, {"has_more", desde + 2 < files.size()}};
        } else {
            // Any method other than GET is taken as a delete, and the file id is the last part of
            // the path.
            deleted << ruta.section('/', -1);
            cuerpo = {{"deleted", true}};
        }
        const QByteArray json = QJsonDocument(cuerpo).toJson(QJsonDocument::Compact);
        s->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                 QByteArray::number(json.size()) + "\r\nConnection: close\r\n\r\n" + json);
        // Closes once the pending bytes are written, as the Connection: close header announced, so
        // each request comes on its own connection.
        s->disconnectFromHost();
    }
    QTcpServer server;

public:
    // Ids in the order the deletes arrived.
    QStringList deleted;
};

TEST_P(GlobalParametersTest, ClearingTheAiContextDeletesTheStorePageByPageAndEmptiesTheCaches)
{
    FakeStorage servicio;
    QTemporaryDir caches;
    // The address and the cache folder are set through static calls, so they apply to any client
    // created afterwards, including the one behind the button.
    TOpenAIClient::SetDireccionBase(servicio.base());
    TOpenAIClient::SetCarpetaCaches(caches.path());
    {
        // The inner block closes the file before the client has to read or remove it.
        QFile f(caches.filePath("openai_vectorstore_cache.json"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("{\"k\":{\"vectorStoreId\":\"vs_1\"}}");
    }
    abrir();
    m().ParamGenerales->Edit();
    m().ParamGenerales->FieldByName("CfgIAG")->SetAsString("ChatGPTAPIKey=sk-abc\r\nLangModel=gpt-6-luna\r\n");
    m().ParamGenerales->Post();

    user().answer("C", "NO");
    ventana->pbLimpiarContextoIAClick();
    // Declining must stop before the network is touched, listing included.
    EXPECT_TRUE(servicio.requests.isEmpty()) << "answered NO";

    user().answer("C", "SI");
    ventana->pbLimpiarContextoIAClick();
    // Equal lists mean that each file was deleted once, in the order listed, with none left out on
    // the later pages.
    EXPECT_EQ(servicio.deleted, servicio.files);
    EXPECT_EQ(servicio.requests.filter("GET").size(), 3);
    // The request asks for 100 files but the service gives two, so reaching the rest depends on
    // following has_more with the last id received.
    EXPECT_TRUE(servicio.requests.contains("GET /v1/files?limit=100&after=file-2"));
    EXPECT_EQ(servicio.authorization, "Bearer sk-abc");
    EXPECT_FALSE(QFile::exists(caches.filePath("openai_vectorstore_cache.json")));
    // The test never wrote this file, so finding it shows that the clearing itself saves the
    // upload cache, while the vector store cache is removed.
    EXPECT_TRUE(QFile::exists(caches.filePath("openai_upload_cache.json")));
    // These settings would outlive the test, so they are cleared for whatever runs next.
    TOpenAIClient::SetDireccionBase(QString());
    TOpenAIClient::SetCarpetaCaches(QString());
}

VOSKELT_DATAMODULE_BACKENDS(GlobalParametersTest);

// The rules behind the window, tested as plain functions on text with neither a database nor a
// window.
TEST(GlobalParametersRules, ResolutionTemplatesAndSecrets)
{
    // Zero and an empty text are accepted as well as 72 and above; 1 and 71 are refused.
    for (const auto& [r, ok] : {std::pair{"71", false}, std::pair{"1", false}, std::pair{"72", true},
                                std::pair{"0", true}, std::pair{"", true}, std::pair{"600", true}})
        EXPECT_EQ(parametros::ResolucionPDFValida(QString::fromLatin1(r)), ok) << r;
    // Starting from an empty list, the entry is added with its own line end, and the blanks around
    // the format and the names are dropped.
    EXPECT_EQ(parametros::ConfigurarPlantilla("", 4, " 0.## ", "Dto , Rgo"), "PlantillaNumerica4=0.## Dto,Rgo\r\n");
    // A secret left empty stays empty; one typed over the mask is taken.
    const QString original = "ClaveAccesoSMTP=\r\nChatGPTAPIKey=k1\r\n";
    // An empty secret is not masked, so the mask tells the user that a value exists.
    const QString oculto = parametros::OcultarSecretos(original);
    EXPECT_EQ(oculto, "ClaveAccesoSMTP=\r\nChatGPTAPIKey=" + parametros::Mascara() + "\r\n");
    EXPECT_EQ(parametros::RestaurarSecretos(oculto, original), original);
    // Nothing but the mask brings the old value back. A key the user has emptied stays empty, and
    // k1 must not return.
    EXPECT_EQ(parametros::RestaurarSecretos("ClaveAccesoSMTP=nueva\r\nChatGPTAPIKey=\r\n", original),
              "ClaveAccesoSMTP=nueva\r\nChatGPTAPIKey=\r\n");
}

}  // namespace
