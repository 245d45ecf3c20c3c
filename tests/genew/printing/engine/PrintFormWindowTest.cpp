// The print-form maintenance window over an in-memory IMPRESO table.
#include "genew/printing/TfGENEIMPR.h"
#include "tests/genew/printing/engine/EngineFixture.h"
#include "tests/support/TestSupport.h"

#include "platform/core/FormatSettings.h"

#include "platform/data/DBControls.h"

#include <QAction>
#include <QFile>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// What the window asks of the program besides the engine's needs.
class WindowServices : public FakeServices {
public:
    bool allowed = true;
    bool companyChosen = true;
    QString abbreviation = QStringLiteral("KSR");
    QStringList processesAsked;
    // Gives the same answer for every process and notes the name, so a test can check which right
    // was asked for.
    bool EsProcesoAutorizado(const QString& p) override
    {
        processesAsked << p;
        return allowed;
    }
    // The abbreviation is filled in even when the answer is false, so the caller has to go by the
    // returned value.
    bool CambioEmpresa(QString& a) override
    {
        a = abbreviation;
        return companyChosen;
    }
    QStringList TablasEmpresa() override { return {QStringLiteral("PEDIDO"), QStringLiteral("ALBARAN")}; }
};

// The window works directly on the impreso table, so tests set fields and read the record state
// there, past the controls. The table and the services are declared before the window and so
// outlive it.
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
        // Drops messages left by earlier tests or by opening the window, so each test counts only
        // its own.
        testsupport::defaultUser().messages.clear();
    }
    QString field(const char* name) { return impreso.FieldByName(QString::fromLatin1(name))->AsString(); }
    void set(const char* name, const QString& v) { impreso.FieldByName(QString::fromLatin1(name))->SetAsString(v); }
    // Kind "A" marks warnings. The information messages, such as those of the navigator, have kind
    // "I" and are read through shown.
    QStringList warnings()
    {
        QStringList r;
        for (const MessageRequest& m : testsupport::defaultUser().messages)
            if (m.kind == QLatin1String("A"))
                r << m.text;
        return r;
    }

    // The form is entered twice because the window edits the table while the engine reads forms
    // through the services.
    void addForm(const char* code)
    {
        impreso.Append();
        set("Codigo", QString::fromLatin1(code));
        impreso.Post();
        services.form(QString::fromLatin1(code), QString());
    }
    QStringList shown(const char* kind)
    {
        QStringList r;
        for (const MessageRequest& m : testsupport::defaultUser().messages)
            if (m.kind == QLatin1String(kind))
                r << m.text;
        return r;
    }

    ScopedFormatSettings spanish;
    WindowServices services;
    ScopedSeam<ServiciosImpreso> seam{services};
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
    // Saving is what replaces the page format: the A4 set when the form was added gives way to
    // "Sin Formato" because the mode is now ASCII.
    EXPECT_TRUE(w->GrabarDatos());
    impreso.First();
    EXPECT_EQ(field("Formato"), QStringLiteral("Sin Formato"));
    EXPECT_TRUE(w->ListaTiposDocumento.contains(QStringLiteral("Otro"))) << "a saved new type is offered";
}

// With the general control empty or "Ninguno" a form needs neither mode nor table. With
// "Advertencia" it needs both, and the mode is checked first: F3 lacks the two but gets only the
// warning about the mode.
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
            // The refused record is still being inserted and must be cancelled before the next
            // case can add its own.
            w->pbCancelarClick();
        }
    }
    // The cases saved are F1, F2 and F5.
    EXPECT_EQ(impreso.RecordCount(), 3);
}

TEST_F(PrintFormWindow, InstructionTextsTravelAsAnsiFiles)
{
    QTemporaryDir dir;
    const QString in = dir.filePath(QStringLiteral("in.txt")), out = dir.filePath(QStringLiteral("out.txt"));
    // The byte F1 is the letter ñ in the ANSI code page. In UTF-8 it would take two bytes, so the
    // comparison of the exported bytes shows that the encoding is kept both ways.
    const QByteArray bytes("[CABECERA]\r\nText=20;20;0;A\xf1o\r\n");
    {
        // The inner block closes the file, so its bytes are on disk before the window reads it.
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

// Starts from a record not yet saved, so the simulation has to post it before it opens the
// preview. Print control is switched on for the form, and still no history row may be inserted.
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
        // The cast relies on the preview being the only dialog this click opens. The page count is
        // read here, while the engine still exists.
        pages = static_cast<TfVOREZURO&>(d).Motor.ContadorPaginas;
        return 1;
    });
    w->pbPrevisualizar_SimularClick();
    EXPECT_EQ(impreso.State(), dsBrowse) << "saved first";
    EXPECT_EQ(pages, 1);
    EXPECT_TRUE(services.inserts.isEmpty());
    EXPECT_TRUE(EntregaImpreso().FormularioLlamador.isEmpty()) << "cleared when the engine is freed";
}

TEST_F(PrintFormWindow, OpeningAsksForACompanyOutsideTheContextMode)
{
    EXPECT_TRUE(w->Abierta());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("KSR: Configuración de Impresos"));
    QStringList tables;
    for (int i = 0; i < w->EditTablaControlImpresion->count(); ++i)
        tables << w->EditTablaControlImpresion->itemText(i);
    // The services list PEDIDO first, so the order expected here shows that the window sorts the
    // tables.
    EXPECT_EQ(tables, (QStringList{QStringLiteral("ALBARAN"), QStringLiteral("PEDIDO")}));
    services.companyChosen = false;
    TfGENEIMPR sinEmpresa(&impreso, nullptr);
    EXPECT_FALSE(sinEmpresa.Abierta()) << "no company: the window closes at once";
    // The context is shared by all windows of this class and has to be set before the window is
    // built. The services still refuse a company, so an open window proves that none was asked
    // for.
    TfGENEIMPR::Contexto() = QStringLiteral("Contexto");
    TfGENEIMPR enContexto(&impreso, nullptr);
    EXPECT_TRUE(enContexto.Abierta()) << "from a lookup box no company is asked for";
    EXPECT_EQ(enContexto.windowTitle(), QStringLiteral("Configuración de Impresos"));
    enContexto.done(0);
    EXPECT_TRUE(TfGENEIMPR::Contexto().isEmpty()) << "cleared when the window closes";
}

TEST_F(PrintFormWindow, WithoutTheRightToChangeFormsNothingCanBeChanged)
{
    addForm("F1");
    // The right is asked for while the window is being built, so it has to be withdrawn before
    // that. The window of the fixture was opened with the right.
    services.allowed = false;
    TfGENEIMPR consulta(&impreso, nullptr);
    EXPECT_EQ(services.processesAsked.last(), QStringLiteral("Modificar Impresos"));
    EXPECT_TRUE(consulta.SoloLectura());
    EXPECT_FALSE(consulta.pbAgregar->isEnabled());
    EXPECT_FALSE(consulta.pbEliminar->isEnabled());
    EXPECT_FALSE(consulta.Agregar1->isEnabled());
    // The handlers are called directly, past the disabled buttons, to show that they refuse by
    // themselves.
    consulta.pbAgregarClick();
    consulta.pbEliminarClick();
    EXPECT_EQ(impreso.RecordCount(), 1);
    EXPECT_EQ(impreso.State(), dsBrowse);
    EXPECT_THROW(impreso.Edit(), std::exception) << "the table itself refuses changes";
    // The second window made the shared table read-only. This takes it back, since the fixture's
    // window still works on the same table.
    impreso.SetReadOnly(false);
}

// False tells the caller to keep the focus on the code. A code already in the table gives a
// warning and false, a free one gives true, and an empty one also gives true but drops the new
// record.
TEST_F(PrintFormWindow, LeavingTheCodeOfANewFormChecksItIsFree)
{
    addForm("F1");
    w->pbAgregarClick();
    set("Codigo", QStringLiteral("F1"));
    EXPECT_FALSE(w->SalidaCodigo());
    EXPECT_EQ(shown("A"), QStringList{QStringLiteral("¡ Ya existe el registro !")});
    set("Codigo", QStringLiteral("F2"));
    EXPECT_TRUE(w->SalidaCodigo());
    set("Codigo", QString());
    EXPECT_TRUE(w->SalidaCodigo());
    EXPECT_EQ(impreso.State(), dsBrowse) << "an empty code cancels the new form";
    EXPECT_EQ(impreso.RecordCount(), 1);
}

// A failed search returns false. The buttons say so when there is no further record: one message
// for stepping back from the first and one for stepping on from the last, with the record left
// where it was.
TEST_F(PrintFormWindow, TheNavigatorTellsTheEndsAndFindsAForm)
{
    for (const char* c : {"A", "B", "C"})
        addForm(c);
    EXPECT_TRUE(w->PosicionarImpreso(QStringLiteral("B")));
    EXPECT_EQ(field("Codigo"), QStringLiteral("B"));
    EXPECT_FALSE(w->PosicionarImpreso(QStringLiteral("Z")));
    w->pbPrimeroClick();
    w->pbAnteriorClick();
    w->pbUltimoClick();
    w->pbSiguienteClick();
    EXPECT_EQ(shown("I"), (QStringList{QStringLiteral("Está Vd. en el primer registro"),
                                       QStringLiteral("Está Vd. en el último registro")}));
    EXPECT_EQ(field("Codigo"), QStringLiteral("C"));
}

TEST_F(PrintFormWindow, ButtonsAndMenusFollowTheRecordState)
{
    addForm("A");
    // The order of the values matters for the lists below: confirm, cancel, cancel in the menu,
    // add, add in the menu, find, close, and last whether the code is read-only.
    auto states = [&] {
        return QList<bool>{w->pbConforme->isEnabled(), w->pbCancelar->isEnabled(), w->CancelarEdicion1->isEnabled(),
                           w->pbAgregar->isEnabled(), w->Agregar1->isEnabled(), w->Buscar1->isEnabled(),
                           w->Cerrar1->isEnabled(), w->EditCodigo->isReadOnly()};
    };
    EXPECT_EQ(states(), (QList<bool>{false, false, false, true, true, true, true, true}));
    // The edit is started on the table, not by a button, so the controls must follow the state of
    // the table itself.
    impreso.Edit();
    EXPECT_EQ(states(), (QList<bool>{true, true, true, false, false, false, false, true}));
    w->pbCancelarClick();
    w->pbAgregarClick();
    // The last value is what differs from editing an existing form: the code can be typed only
    // while the form is new.
    EXPECT_EQ(states(), (QList<bool>{true, true, true, false, false, false, false, false}));
    EXPECT_FALSE(w->DocumentacionElectronica1->isEnabled());
}

}  // namespace
