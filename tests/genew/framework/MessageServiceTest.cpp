/*
 * Drives the service form's message calls and the free wrappers against scripted answers, then
 * checks the recorded messages, the text handed back through the reference argument and the count
 * of program terminations. Messages take one of two paths: they are shown through the interaction,
 * or they are collected in the form, by the message list or by a silence grade. Later tests cover
 * the texts built around messages, namely HTML fragments, the error detail page, status bar panels
 * and the progress window. Replacement services and global settings are put back at the end of a
 * test, because other tests share them.
 */
#include "tests/genew/framework/FrameworkFixture.h"

#include "genew/framework/AjustesArranque.h"
#include "genew/framework/Mensajes.h"
#include "platform/widgets/TStatusBar.h"
#include "tests/support/TestSupport.h"

#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScopeGuard>
#include <gtest/gtest.h>

namespace {


class MessageService : public ::testing::Test {
protected:
    FrameworkFixture f;
};

TEST_F(MessageService, KindsGiveTheirCaptionAndAnswers)
{
    // The answers are queued in the order in which the questions below ask for them. The null
    // string stands for a cancelled question.
    f.user.answer("C", "SI").answer("C", "cerrado").answer("P", "tecleado").answer("P", QString());
    // A marker value: information and warnings must leave the caller's variable as it was.
    QString r = "sin tocar";
    f.form->Mensaje("I", "info", r, "NO");
    f.form->Mensaje("A", "aviso", r, "NO");
    EXPECT_EQ(s(r), "sin tocar");
    f.form->Mensaje("C", "¿Seguro?", r, "SI");
    EXPECT_EQ(s(r), "SI");
    // Anything but yes is a no.
    f.form->Mensaje("C", "¿Seguro?", r, "SI");
    // The scripted answer was "cerrado" and the default "SI", so an unknown answer does not fall
    // back to the default.
    EXPECT_EQ(s(r), "NO");
    r = "propuesta";
    f.form->Mensaje("P", "¿Nombre?", r, "NO");
    EXPECT_EQ(s(r), "tecleado");
    // The request keeps the text that r held on entry as the proposal, while r itself now holds
    // what was typed.
    EXPECT_EQ(s(f.user.messages.back().answer), "propuesta");
    f.form->Mensaje("P", "¿Nombre?", r, "NO");  // cancelled
    // Cancelling empties r; it does not keep the "tecleado" of the previous question.
    EXPECT_TRUE(r.isEmpty());

    // Stops the test here if a message is absent, since the loop indexes six entries.
    ASSERT_EQ(f.user.messages.size(), 6u);
    const char* captions[] = {"Información", "Advertencia", "Confirmar", "Confirmar", "Pregunta", "Pregunta"};
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(s(f.user.messages[i].caption), captions[i]);
    EXPECT_EQ(s(f.user.messages[2].defaultValue), "SI");
    EXPECT_EQ(f.terminaciones, 0);
}

TEST_F(MessageService, AnErrorEndsTheProgramUnlessTheListCollects)
{
    QString r;
    f.form->Mensaje("E", "fallo", r, "NO");
    // With no list collecting, one error raises the count from 0 to 1. The later checks for 1
    // therefore prove that nothing else ended the program.
    EXPECT_EQ(f.terminaciones, 1);

    f.form->InicializarListaMensajes("ON");
    f.form->Mensaje("E", "uno", r, "NO");
    f.form->Mensaje("I", "dos", r, "NO");
    f.form->Mensaje("A", "tres", r, "NO");
    f.user.answer("C", "SI");
    f.form->Mensaje("C", "¿Sigo?", r, "NO");  // questions are always asked
    EXPECT_EQ(s(r), "SI");
    EXPECT_EQ(f.terminaciones, 1);
    // The texts are joined in order of arrival, with a line break after each and no mark of their
    // kind. The question is not among them.
    EXPECT_EQ(s(f.form->ListaMensajes()), "uno\r\ndos\r\ntres\r\n");
    // The two shown messages are "fallo", from before the list was switched on, and the question
    // "¿Sigo?".
    EXPECT_EQ(f.user.messages.size(), 2u);

    // Switching the list off also empties it, so the collected texts must be read before this
    // call.
    f.form->InicializarListaMensajes("OFF");
    EXPECT_FALSE(f.form->ListaMensajesActiva());
    EXPECT_TRUE(f.form->ListaMensajes().isEmpty());

    // An error of one window is shown as an error and ends nothing.
    MensajeErrorVentana("de la ventana");
    EXPECT_EQ(f.terminaciones, 1);
    EXPECT_EQ(s(f.user.messages.back().kind + ": " + f.user.messages.back().caption + ": " +
                f.user.messages.back().text),
              "E: Error: de la ventana");
}

TEST_F(MessageService, TaggedEngineTextsAreShownInSpanish)
{
    // The tag is removed from the shown text, and a quoted field name such as 'Codigo' is carried
    // over into the Spanish sentence.
    struct Case {
        const char* in;
        const char* shown;
    } cases[] = {
        {"TRADUCIR: Field 'Codigo' not found", "El campo 'Codigo' no está definido."},
        {"TRADUCIR: Field 'Fecha' is not of the expected type", "El campo 'Fecha' no es del tipo adecuado."},
        {"TRADUCIR: Index is out of date", "El índice no está actualizado."},
        {"TRADUCIR: At beginning of table", "Al principio de la tabla."},
        {"TRADUCIR: Some internal limit was reached",
         "¡Se ha producido un error de límite interno!. Cierre alguna aplicación e inténtelo de nuevo."},
        {"TRADUCIR: An error occurred while attempting to initialize the Borland Database Engine (error $2B05)",
         "Se ha producido un error al inicializar el ."},
        // Only tagged texts are touched.
        {"Field 'Codigo' not found", "Field 'Codigo' not found"},
    };
    for (const Case& c : cases) {
        QString r;
        f.form->Mensaje("A", c.in, r, "NO");
        EXPECT_EQ(s(f.user.messages.back().text), c.shown) << c.in;
    }
}

// The plain box reacts to "Silencioso", whereas the wrappers collect under "Silenciosa". The two
// spellings are separate grades, so merging them would change which messages appear.
TEST_F(MessageService, PlainBoxCollectsOnlyForSilencioso)
{
    f.form->SetGradoSilencioProceso("Silenciosa");
    f.form->ShowMessage("visible");
    ASSERT_EQ(f.user.messages.size(), 1u);
    EXPECT_EQ(s(f.user.messages[0].kind), "M");
    EXPECT_EQ(s(f.user.messages[0].text), "visible");
    f.form->SetGradoSilencioProceso("Silencioso");
    f.form->ShowMessage("guardado");
    EXPECT_EQ(f.user.messages.size(), 1u);
    // The line break goes before the text, so even the first collected message starts with one.
    // The message list does the opposite and puts it after.
    EXPECT_EQ(s(f.form->MensajeProceso), "\r\nguardado");
}

TEST_F(MessageService, AnErrorCollectedByASilentProcessDoesNotEnd)
{
    f.form->SetGradoSilencioProceso("Silenciosa");
    MensajeError("e");
    EXPECT_EQ(f.terminaciones, 0);
    EXPECT_EQ(s(f.form->MensajeProceso), "\r\ne");
    EXPECT_TRUE(f.user.messages.empty());
}

TEST_F(MessageService, WrappersWithoutServiceFormStillEndOnError)
{
    // Recreates the state in which no service form exists: the wrapper must still show the error
    // and end the program.
    delete f.form;
    // Without this the fixture would keep a pointer to the deleted form.
    f.form = nullptr;
    MensajeError("antes de arrancar");
    EXPECT_EQ(f.terminaciones, 1);
    ASSERT_EQ(f.user.messages.size(), 1u);
    EXPECT_EQ(s(f.user.messages[0].caption), "Error");
}

// Styles are applied from left to right, so the first one named ends up innermost:
// "Color=Rojo,Negrita" gives the font tag inside the bold one.
TEST_F(MessageService, FmtTextoHTMLWrapsInOrder)
{
    EXPECT_EQ(s(f.form->FmtTextoHTML("Color=Rojo,Negrita", "x")), "<b><font color=\"red\">x</font></b>");
    EXPECT_EQ(s(f.form->FmtTextoHTML("Negrita,Color=Morado", "x")), "<font color=\"purple\"><b>x</b></font>");
    // Comparison is exact: a blank after the comma or another word is ignored.
    EXPECT_EQ(s(f.form->FmtTextoHTML("Negrita, Color=Azul,Cursiva", "x")), "<b>x</b>");
    EXPECT_EQ(s(f.form->FmtTextoHTML("", "x")), "x");
}

TEST_F(MessageService, ErrorListDetailIsAnHtmlPage)
{
    // Records the detail page instead of opening a window, and counts the calls so that a call
    // that shows nothing can be told apart.
    struct Visor : ServiciosRegistros {
        void MostrarDetalle(const QString& t, const QString& ti, const QString& o) override
        {
            texto = t;
            titulo = ti;
            opciones = o;
            ++veces;
        }
        QString texto, titulo, opciones;
        int veces = 0;
    } visor;
    ScopedSeam<ServiciosRegistros> usar(visor);
    // The input mixes the cases on purpose: the repeated "sin código" appears once, the unmarked
    // "nota suelta" is dropped, and errors come before warnings whatever their order in the list.
    f.form->VerDetalleListaErrores("$Error$ sin código\r\n$Warning$ sin precio\r\nnota suelta\r\n$Error$ sin código\r\n"
                                   "$Error$ sin fecha",
                                   "Comprobación");
    ASSERT_EQ(visor.veces, 1);
    EXPECT_EQ(s(visor.titulo), "Comprobación");
    EXPECT_EQ(s(visor.opciones), "Interprete=HTML\r\nFormato=640,480");
    // Taken from the application, because the page names its font and that depends on the machine.
    const QString fuente = QApplication::font().family();
    const QString sangria = "&nbsp;&nbsp;&nbsp;&nbsp;";
    const QString esperado =
        "<div style=\"font-family:" + fuente + "; font-size:140%;\">  <center><b><font color=\"blue\">Comprobación"
        "</font></b></center><hr></div><div style=\"font-family:" + fuente + ";\">"
        "<br>Los siguientes errores deben subsanarse antes de continuar con el proceso:<br><br>"
        "<font color=\"red\">" + sangria + "<font color=\"red\">sin código</font><br>" + sangria +
        "<font color=\"red\">sin fecha</font><br></font>"
        "<br>Los siguientes avisos puede que deban tenerse en cuenta antes de continuar con el proceso:<br><br>" +
        sangria + "<font color=\"orange\">sin precio</font><br></div>";
    EXPECT_EQ(s(visor.texto), s(esperado));

    // With no marked line there is nothing to list, so the viewer is not called and the count
    // stays at 1.
    f.form->VerDetalleListaErrores("nada que ver\r\notra", "Vacío");
    EXPECT_EQ(visor.veces, 1);
}

TEST_F(MessageService, StatusBarPanelsUpToTheFirstEmptyItem)
{
    // The brackets reveal which texts went through translation, and the appended value shows that
    // the second argument arrives too.
    struct Traduccion : ServiciosModuloDatos {
        QString GetMsgIdioma(const QString& t, const QString& v) override { return t.isEmpty() ? t : "[" + t + v + "]"; }
    } traduccion;
    ScopedSeam<ServiciosModuloDatos> usar(traduccion);
    TStatusBar bar;
    // The empty third item ends the list, so "oculto" gets no panel and two remain.
    f.form->MensajeStatusBar(&bar, "Registros|12||oculto", "");
    ASSERT_EQ(bar.PanelCount(), 2);
    EXPECT_EQ(s(bar.PanelText(0)), "[Registros]");
    EXPECT_EQ(s(bar.PanelText(1)), "[12]");
    EXPECT_EQ(bar.PanelWidth(0), QFontMetrics(bar.font()).horizontalAdvance("[Registros]"));
    EXPECT_EQ(bar.font().pointSize(), 7);

    // An empty text replaces the two earlier panels with a single blank one.
    f.form->MensajeStatusBar(&bar, "", "", "SinTraducir");
    ASSERT_EQ(bar.PanelCount(), 1);
    EXPECT_TRUE(bar.PanelText(0).isEmpty());

    // In simple mode the whole text goes to the simple text and the panels are removed.
    bar.SetSimplePanel(true);
    f.form->MensajeStatusBar(&bar, "Listo", "n=1");
    EXPECT_EQ(s(bar.SimpleText()), "[Liston=1]");
    EXPECT_EQ(bar.PanelCount(), 0);
    f.form->MensajeStatusBar(&bar, "Listo", "", "SinTraducir");
    EXPECT_EQ(s(bar.SimpleText()), "Listo");
}

// The status bar's text is the standard size less one, magnified as every
// other text of the styled look is; its panels are as wide as their texts in
// that font.
TEST_F(MessageService, StatusBarFontIsTheStandardSizeLessOneMagnified)
{
    // The settings are shared by the whole process. The guard restores the copy even when an
    // ASSERT leaves the test early.
    const TStartupSettings antes = StartupSettings();
    const auto restaurar = qScopeGuard([&] { StartupSettings() = antes; });
    struct Case {
        const char* look;
        int M, D;
        int points;
    } cases[] = {
        {"ADO,evo,Coat", 96, 96, 7},
        {"ADO,evo,Coat", 120, 96, 9},   // 8.75
        {"ADO,evo,Coat", 144, 96, 11},  // 10.5 rounds up
        {"ADO,evo,Coat", 192, 120, 11}, // the magnification over the base DPI
        {"ADO,evo", 144, 96, 7},        // without the styled look
    };
    // The base is 7 points, multiplied by M/D and rounded: 192/120 gives 7 × 1.6 = 11.2, hence 11.
    // Without the styled look, 144/96 leaves it at 7.
    for (const Case& c : cases) {
        StartupSettings().OpcionesAspecto = c.look;
        StartupSettings().MagnificacionDPI = c.M;
        StartupSettings().ReferenceDPI = c.D;
        TStatusBar bar;
        f.form->MensajeStatusBar(&bar, "Registros|12", "", "SinTraducir");
        EXPECT_EQ(bar.font().pointSize(), c.points) << c.look << " " << c.M << "/" << c.D;
        ASSERT_EQ(bar.PanelCount(), 2);
        EXPECT_EQ(bar.PanelWidth(0), QFontMetrics(bar.font()).horizontalAdvance("Registros")) << c.M;
    }
}

// Searches by the start of the object name and returns null when no such window exists, which lets
// the test check both opening and closing.
QWidget* progressWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName().startsWith("fGENEPROG"))
            return w;
    return nullptr;
}

TEST_F(MessageService, ProgressWindowDisablesTheChildWindowsWhileOpen)
{
    QMainWindow main;
    auto* mdi = new QMdiArea(&main);
    main.setCentralWidget(mdi);
    // Created without a parent; the MDI area takes ownership in addSubWindow, so they must not be
    // deleted here.
    auto* a = new QWidget;
    auto* b = new QWidget;
    mdi->addSubWindow(a);
    QMdiSubWindow* sb = mdi->addSubWindow(b);
    SetMainForm(&main);
    main.show();
    mdi->setActiveSubWindow(sb);

    f.form->MensajeProgreso("OFF", "", "");  // nothing open: nothing happens
    f.form->MensajeProgreso("ON", "Listado", "Leyendo...");
    QWidget* p = progressWindow();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(s(p->windowTitle()), "Listado");
    EXPECT_EQ(s(p->findChild<QWidget*>("EditProgreso")->property("text").toString()), "Leyendo...");
    EXPECT_EQ(p->width(), 330);
    // The form remembers the active child's inner widget, not the subwindow that frames it.
    EXPECT_EQ(f.form->MDIChildForm.data(), b);
    for (QMdiSubWindow* w : mdi->subWindowList())
        EXPECT_FALSE(w->isEnabled());

    const QString largo(200, QChar('x'));
    // An empty mode updates the open window in place: the text changes and the window widens past
    // its 330 pixels to suit 200 characters.
    f.form->MensajeProgreso("", "", largo);
    EXPECT_EQ(s(p->findChild<QWidget*>("EditProgreso")->property("text").toString()), s(largo));
    EXPECT_GT(p->width(), 330);

    f.form->MensajeProgreso("OFF", "", "");
    EXPECT_EQ(progressWindow(), nullptr);
    for (QMdiSubWindow* w : mdi->subWindowList())
        EXPECT_TRUE(w->isEnabled());
    EXPECT_EQ(mdi->activeSubWindow(), sb);
    // The keyboard is the main window's again, with the child in front.
    EXPECT_EQ(QApplication::activeWindow(), &main);
    // The main window lives on the stack, so it is unregistered before it is destroyed.
    SetMainForm(nullptr);
    // Carries out pending deferred deletions now, while the main window still exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
