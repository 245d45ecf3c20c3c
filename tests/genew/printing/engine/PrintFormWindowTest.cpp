// The print-form maintenance window over an in-memory IMPRESO table.
#include "genew/printing/TfGENEIMPR.h"
#include "tests/genew/printing/engine/EngineFixture.h"
#include "tests/support/TestSupport.h"

#include "platform/core/FormatSettings.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

class PrintFormWindow : public ::testing::Test {
protected:
    PrintFormWindow()
    {
        impreso.MutableFieldDefs() << TFieldDef{"Codigo", ftString, 20} << TFieldDef{"Descripcion", ftString, 40}
                                   << TFieldDef{"TipoDocumento", ftString, 20} << TFieldDef{"Modo", ftString, 10}
                                   << TFieldDef{"Formato", ftString, 30} << TFieldDef{"ImpresoraPorDefecto", ftString, 100}
                                   << TFieldDef{"ControlImpresion", ftString, 60}
                                   << TFieldDef{"TablaControlImpresion", ftString, 40} << TFieldDef{"Instrucciones", ftMemo};
        impreso.CreateDataSet();
        w = std::make_unique<TfGENEIMPR>(&impreso, nullptr);
    }
    QString field(const char* name) { return impreso.FieldByName(QString::fromLatin1(name))->AsString(); }
    void set(const char* name, const QString& v) { impreso.FieldByName(QString::fromLatin1(name))->SetAsString(v); }
    QStringList warnings()
    {
        QStringList r;
        for (const MessageRequest& m : testsupport::defaultUser().messages)
            if (m.kind == QLatin1String("A"))
                r << m.text;
        return r;
    }

    ScopedFormatSettings spanish;
    FakeServices services;
    ScopedSeam<TServiciosImpreso> seam{services};
    TClientDataSet impreso;
    std::unique_ptr<TfGENEIMPR> w;
};

TEST_F(PrintFormWindow, NewFormsGetTheDefaultsAndAsciiFormsNoPageFormat)
{
    w->pbAgregarClick();
    EXPECT_EQ(field("TipoDocumento"), QStringLiteral("Otro"));
    EXPECT_EQ(field("Modo"), QStringLiteral("Grafico"));
    EXPECT_EQ(field("Formato"), QStringLiteral("A4"));
    EXPECT_EQ(field("ImpresoraPorDefecto"), QStringLiteral("Predeterminada"));
    set("Codigo", QStringLiteral("TIRA"));
    set("Modo", QStringLiteral("ASCII"));
    EXPECT_TRUE(w->GrabarDatos());
    impreso.First();
    EXPECT_EQ(field("Formato"), QStringLiteral("Sin Formato"));
    EXPECT_TRUE(w->ListaTiposDocumento.contains(QStringLiteral("Otro"))) << "a saved new type is offered";
}

TEST_F(PrintFormWindow, RecordChecksStopTheSave)
{
    struct Case {
        const char* general;
        const char* code;
        const char* mode;
        const char* table;
        const char* warning;  // empty: saved
    };
    const Case cases[] = {
        {"", "", "", "", "¡No es posible crear registros con el código en blanco!"},
        {"Ninguno", "F1", "", "", ""},
        {"", "F2", "", "", ""},
        {"Advertencia", "F3", "", "", "¡Debe indicar una modalidad para el Control de Impresión!"},
        {"Advertencia", "F4", "Bloqueo", "", "¡Debe indicar una tabla para el Control de Impresión!"},
        {"Advertencia", "F5", "Bloqueo", "PEDIDO", ""},
    };
    for (const Case& c : cases) {
        services.parameters[QStringLiteral("ControlImpresionGeneral")] = QString::fromUtf8(c.general);
        testsupport::defaultUser().messages.clear();
        w->pbAgregarClick();
        set("Codigo", QString::fromUtf8(c.code));
        set("ControlImpresion", QString::fromUtf8(c.mode));
        set("TablaControlImpresion", QString::fromUtf8(c.table));
        const bool saved = w->GrabarDatos();
        EXPECT_EQ(saved, QString::fromUtf8(c.warning).isEmpty()) << c.code;
        if (!saved) {
            EXPECT_EQ(warnings(), QStringList{QString::fromUtf8(c.warning)}) << c.code;
            EXPECT_EQ(impreso.State(), dsInsert) << "a failed check leaves the record in edit";
            w->pbCancelarClick();
        }
    }
    EXPECT_EQ(impreso.RecordCount(), 3);
}

TEST_F(PrintFormWindow, InstructionTextsTravelAsAnsiFiles)
{
    QTemporaryDir dir;
    const QString in = dir.filePath(QStringLiteral("in.txt")), out = dir.filePath(QStringLiteral("out.txt"));
    const QByteArray bytes("[CABECERA]\r\nText=20;20;0;A\xf1o\r\n");
    {
        QFile f(in);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    w->pbAgregarClick();
    set("Codigo", QStringLiteral("F"));
    testsupport::defaultUser().file(in);
    w->pbImportarClick();
    EXPECT_EQ(field("Instrucciones"), QStringLiteral("[CABECERA]\r\nText=20;20;0;Año\r\n"));
    testsupport::defaultUser().file(out);
    w->pbExportarClick();
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), bytes);
}

TEST_F(PrintFormWindow, SimulationSavesAndPreviewsFieldNamesWithoutRecording)
{
    w->pbAgregarClick();
    set("Codigo", QStringLiteral("SIM"));
    set("ControlImpresion", QStringLiteral("Bloqueo"));
    set("TablaControlImpresion", QStringLiteral("PEDIDO"));
    set("Instrucciones", QStringLiteral("[SISTEMA]\r\nInicioLineas=60\r\nAlturaLinea=5\r\nFinLineas=200\r\n[CABECERA]\r\nCamp=20;20;0;Serie\r\n[LINEAS]\r\nCamp=20;0;0;Descripcion\r\n"));
    // The engine reads the forms through the program's services: hand it this one.
    services.form(QStringLiteral("SIM"), field("Instrucciones")).ControlImpresion = QStringLiteral("Bloqueo");
    int pages = 0;
    testsupport::defaultUser().dialog([&](QDialog& d) {
        pages = static_cast<TfVOREZURO&>(d).Motor.ContadorPaginas;
        return 1;
    });
    w->pbPrevisualizar_SimularClick();
    EXPECT_EQ(impreso.State(), dsBrowse) << "saved first";
    EXPECT_EQ(pages, 1);
    EXPECT_TRUE(services.inserts.isEmpty());
    EXPECT_TRUE(EntregaImpreso().FormularioLlamador.isEmpty()) << "cleared when the engine is freed";
}

}  // namespace
