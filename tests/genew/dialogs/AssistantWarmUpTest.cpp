// The assistant's warm-up at the main window's first activation, against a
// fake service on 127.0.0.1: once per run, only with access and a key, from
// the address of the settings; a failing service shows nothing and a silent
// one does not hold the program's end. And the installation's own core
// files: a general conversation on a fresh working folder uploads them.
#include "genew/ai/ClienteIA.h"
#include "genew/dialogs/PreparacionAlmacenIA.h"
#include "genew/dialogs/TfGENECIAG.h"
#include "genew/framework/AjustesArranque.h"
#include "genew/framework/ServiciosVentanas.h"
#include "genew/framework/TfGENEINIC.h"
#include "platform/core/Seam.h"
#include "tests/genew/dialogs/AsistenteFalso.h"
#include "tests/genew/framework/FrameworkFixture.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QTest>

#include <gtest/gtest.h>

namespace {


// The program's answers the warm-up needs: the AI settings and the warm-up
// itself.
class VentanasIA : public ServiciosVentanas {
public:
    QString cfg;
    QString ConfiguracionIA() override { return cfg; }
    void PrepararAlmacenIA(const QString& c, const QString& m, const QStringList& a) override
    {
        ::PrepararAlmacenIA(c, m, a);
    }
};

QByteArray Leer(const QString& ruta)
{
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class AssistantWarmUp : public ::testing::Test {
protected:
    void SetUp() override
    {
        StartupSettings().Notificaciones = "Tema,";
        StartupSettings().ModalidadInterfazOperativa = "Tabulada";
        // The address comes from the settings only.
        TOpenAIClient::SetDireccionBase(QString());
        ventanas.cfg = "ChatGPTAPIKey=sk-arranque\r\nLangModel=gpt-x\r\nDireccionServicioIA=" + ia.servicio.base();
        f.form->NivelAccesoIA = "Total";
        principal.show();
    }
    void TearDown() override { DetenerPreparacionAlmacenIA(); }
    void Activar() { f.form->MainFormActivateStandard(&principal); }
    void EsperarFin()
    {
        for (int i = 0; i < 1000 && PreparacionAlmacenIAEnCurso(); ++i)
            QTest::qWait(10);
        ASSERT_FALSE(PreparacionAlmacenIAEnCurso());
    }
    int Contar(const QByteArray& linea) const { return int(ia.servicio.Lineas().count(linea)); }

    FrameworkFixture f;
    AsistenteFalso ia;
    VentanasIA ventanas;
    ScopedSeam<ServiciosVentanas> usar{ventanas};
    QMainWindow principal;
};

TEST_F(AssistantWarmUp, RunsOnceAndTheFirstConversationFindsTheStoreReady)
{
    Activar();
    Activar();
    EsperarFin();
    EXPECT_EQ(Contar("POST /v1/files"), 3);
    EXPECT_EQ(Contar("POST /v1/vector_stores"), 1);
    EXPECT_EQ(Contar("POST /v1/vector_stores/vs_1/files"), 3);
    QStringList cuerpos;
    for (const PeticionRecibida& p : ia.servicio.peticiones) {
        EXPECT_EQ(p.cabeceras.value("authorization"), "Bearer sk-arranque");
        if (p.Linea() == "POST /v1/files")
            cuerpos << QString::fromUtf8(p.cuerpo);
    }
    ASSERT_EQ(cuerpos.size(), 3);
    EXPECT_TRUE(cuerpos[0].contains("contenido de Database.txt"));
    EXPECT_TRUE(cuerpos[1].contains("contenido de Forgkeys.txt"));
    EXPECT_TRUE(cuerpos[2].contains("contenido de DBFuncs.txt"));

    // The conversation adopts the store: nothing more is uploaded.
    const qsizetype antes = ia.servicio.peticiones.size();
    ServiciosVentanaIA servicios;
    servicios.ConfiguracionIA = [this] { return ventanas.cfg; };
    TfGENECIAG w(servicios);
    w.Params = "Origen:General";
    w.show();
    ASSERT_NE(w.Cliente(), nullptr);
    EXPECT_EQ(s(w.Cliente()->VectorStoreId()), "vs_1");
    EXPECT_EQ(ia.servicio.peticiones.size(), antes);
}

TEST_F(AssistantWarmUp, NoAccessOrNoKeyStartsNothing)
{
    struct Case {
        const char* nivel;
        const char* clave;
    } cases[] = {{"Ninguno", "sk-arranque"}, {"Total", "   "}, {"Consultas", ""}};
    for (const Case& c : cases) {
        f.form->MainFormActivated = false;
        f.form->NivelAccesoIA = c.nivel;
        ventanas.cfg = QStringLiteral("ChatGPTAPIKey=%1\r\nDireccionServicioIA=%2").arg(c.clave, ia.servicio.base());
        Activar();
        EXPECT_FALSE(PreparacionAlmacenIAEnCurso()) << c.nivel << "|" << c.clave;
        QTest::qWait(30);
        EXPECT_TRUE(ia.servicio.peticiones.isEmpty()) << c.nivel << "|" << c.clave;
    }
}

TEST_F(AssistantWarmUp, AFailingServiceShowsNothingAndTheProgramGoesOn)
{
    ia.servicio.regla = [](const PeticionRecibida&) { return Contestacion{500, R"({"error":"caído"})"}; };
    Activar();
    EsperarFin();
    EXPECT_EQ(Contar("POST /v1/files"), 1);  // the first upload fails, the rest is left
    EXPECT_TRUE(f.user.messages.empty());
    EXPECT_TRUE(principal.isVisible());
    EXPECT_FALSE(QFile::exists(QDir(ia.caches.path()).filePath("openai_vectorstore_cache.json")));
}

// The program's end asks the warm-up to stop: a service that never answers
// does not keep it waiting for the request's time-out.
TEST_F(AssistantWarmUp, ASilentServiceDoesNotHoldTheProgramsEnd)
{
    ia.servicio.silencioso = true;
    Activar();
    for (int i = 0; i < 500 && ia.servicio.peticiones.isEmpty(); ++i)
        QTest::qWait(10);
    ASSERT_EQ(ia.servicio.peticiones.size(), 1);
    EXPECT_TRUE(PreparacionAlmacenIAEnCurso());
    EXPECT_TRUE(DetenerPreparacionAlmacenIA(5000));
    EXPECT_FALSE(PreparacionAlmacenIAEnCurso());
}

// A fresh installation: nothing in the working folder, the files the program
// ships in its data folder.
TEST(ShippedCoreFiles, AGeneralConversationOnAFreshFolderUploadsTheShippedFiles)
{
    AsistenteFalso ia;
    for (const char* n : {"Database.txt", "Forgkeys.txt", "DBFuncs.txt", "askaiprompt.md", "IAHTMLTemplate.html"})
        QFile::remove(ia.trabajo.filePath(n));
    const QString datosAntes = StartupSettings().DirectorioDatosPrograma;
    const QDir datos(testsupport::sourceDir() + "/data");
    StartupSettings().DirectorioDatosPrograma = datos.path();
    ServiciosVentanaIA servicios;
    servicios.ConfiguracionIA = [] { return QStringLiteral("ChatGPTAPIKey=sk-nueva\r\nLangModel=gpt-x"); };
    {
        TfGENECIAG w(servicios);
        w.Params = "Origen:General";
        w.show();
        EXPECT_NE(w.Cliente(), nullptr);
    }
    StartupSettings().DirectorioDatosPrograma = datosAntes;
    QList<QByteArray> subidas;
    for (const PeticionRecibida& p : ia.servicio.peticiones)
        if (p.Linea() == "POST /v1/files")
            subidas << p.cuerpo;
    ASSERT_EQ(subidas.size(), 3);
    const char* enviados[] = {"DATABASE.TXT", "FORGKEYS.TXT", "DBFUNCS.TXT"};
    for (int i = 0; i < 3; ++i) {
        const QByteArray contenido = Leer(datos.filePath(enviados[i]));
        ASSERT_FALSE(contenido.isEmpty()) << enviados[i];
        EXPECT_TRUE(subidas[i].contains(contenido)) << enviados[i];
    }
}

}  // namespace
