/*
 * Checks the message window from outside: a test fills the global message variables, shows the
 * window and reads back what its widgets display. The same globals carry the result, so text typed
 * into the window is read from MensajeRespuesta after the accept button closes it. One table of
 * message kinds feeds two tests, one on layout and focus and one on the contrast of the drawn
 * text. The desktop tests at the end go through the interaction object instead, whose call blocks
 * until a queued timer has acted as the user.
 */
#include "genew/dialogs/TfGENEMENS.h"
#include "genew/framework/Proveedores.h"
#include "tests/support/TestSupport.h"

#include <QFrame>
#include <cmath>
#include <QLabel>
#include <QLineEdit>
#include <QImage>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <ostream>

namespace {


class MessageWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The window is also published through the global pointer: the desktop tests hand the
        // interaction object no window, yet act on this one while the call is blocked.
        fGENEMENS = new TfGENEMENS;
        w = fGENEMENS;
    }
    void TearDown() override { delete w; }
    void mostrar(const char* tipo, const QString& texto, const QString& respuesta = {}, const char* defecto = "NO")
    {
        // The globals have to be filled before show(), because the window takes its kind, text,
        // proposal and default from them when it appears.
        MensajeTipo = tipo;
        MensajeTexto = texto;
        MensajeRespuesta = respuesta;
        MensajeValorDefecto = defecto;
        w->show();
        // Lets pending show, layout and focus events run, so that visibility, size and focus have
        // settled before a test reads them.
        QCoreApplication::processEvents();
    }
    // Owned by the fixture: created in SetUp and deleted in TearDown, so no widget state passes
    // from one test to the next.
    TfGENEMENS* w = nullptr;
};

// One table row: tipo and defecto are the input, the remaining fields are what the window must
// show for them.
struct Kind {
    const char* tipo;
    const char* defecto;
    const char* caption;
    const char* imagen;
    // Written as name:text pairs joined by commas, for example "pbSI:&SI,pbNO:&No"; the ampersand
    // is Qt's mark for the shortcut letter and is part of the text.
    const char* botones;  // visible buttons, in order
    const char* foco;
    bool respuesta;       // the answer panel is shown
};

// GoogleTest uses this operator to name the row in a failure; without it the row would be printed
// as raw bytes.
std::ostream& operator<<(std::ostream& os, const Kind& k) { return os << k.tipo << "/" << k.defecto; }

class MessageWindowKinds : public MessageWindow, public ::testing::WithParamInterface<Kind> {};

TEST_P(MessageWindowKinds, CaptionPictureButtonsAndFocus)
{
    const Kind& k = GetParam();
    mostrar(k.tipo, "Texto del mensaje", "propuesta", k.defecto);
    EXPECT_EQ(s(w->windowTitle()), k.caption);
    EXPECT_EQ(s(w->TextoMensaje->text()), "Texto del mensaje");
    // Compares in both directions: the named picture must be visible and the other three hidden,
    // so a picture left over from another kind would fail too.
    for (QLabel* i : {w->ImagenInformacion, w->ImagenExclamacion, w->ImagenInterrogacion, w->ImagenError})
        EXPECT_EQ(i->isVisible(), i->objectName() == k.imagen) << s(i->objectName());
    QStringList visibles;
    // The order of this list fixes the order in the expected string; it says nothing about where
    // the buttons stand on the screen.
    for (QPushButton* b : {w->pbSI, w->pbAceptar, w->pbNO})
        if (b->isVisible())
            visibles << b->objectName() + ":" + b->text();
    EXPECT_EQ(s(visibles.join(",")), k.botones);
    // For a window, focusWidget() gives the child that will have the focus once the window is
    // active, so the check does not need the desktop to activate it. It must not be null, as the
    // next line dereferences it.
    ASSERT_NE(w->focusWidget(), nullptr);
    EXPECT_EQ(s(w->focusWidget()->objectName()), k.foco);
    EXPECT_EQ(w->PanelRespuesta->isVisible(), k.respuesta);
    // The answer panel accounts for 41 pixels: 204 high with it, 163 without.
    EXPECT_EQ(w->height(), k.respuesta ? 204 : 204 - 41);
    w->hide();
}

// Kind C has three rows because its default decides the focus: SI puts it on pbSI, while NO and an
// empty default both put it on pbNO. The name generator adds the default to the kind, giving C_SI,
// C_NO and C_vacio, since the kind alone would give three equal test names, which GoogleTest
// rejects.
INSTANTIATE_TEST_SUITE_P(
    Tipos, MessageWindowKinds,
    ::testing::Values(Kind{"I", "NO", "Información", "ImagenInformacion", "pbAceptar:&Aceptar", "pbAceptar", false},
                      Kind{"A", "NO", "Advertencia", "ImagenExclamacion", "pbAceptar:&Aceptar", "pbAceptar", false},
                      Kind{"E", "NO", "Error", "ImagenError", "pbAceptar:&Aceptar", "pbAceptar", false},
                      Kind{"C", "SI", "Confirmar", "ImagenInterrogacion", "pbSI:&SI,pbNO:&No", "pbSI", false},
                      Kind{"C", "NO", "Confirmar", "ImagenInterrogacion", "pbSI:&SI,pbNO:&No", "pbNO", false},
                      Kind{"C", "", "Confirmar", "ImagenInterrogacion", "pbSI:&SI,pbNO:&No", "pbNO", false},
                      Kind{"P", "NO", "Pregunta", "ImagenInterrogacion", "pbAceptar:&Aceptar", "EditRespuesta", true}),
    [](const auto& info) { return std::string(info.param.tipo) + "_" + (*info.param.defecto ? info.param.defecto : "vacio"); });

// The proposal "Password" is a marker rather than a text to show: it masks the field and leaves it
// empty. The second half reuses the same window to prove that the masking does not stick to the
// next question.
TEST_F(MessageWindow, PasswordStartsEmptyAndMasked)
{
    mostrar("P", "Clave de acceso", "Password");
    EXPECT_EQ(w->EditRespuesta->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(w->EditRespuesta->text().isEmpty());
    QTest::keyClicks(w->EditRespuesta, "s3creta");
    w->pbAceptar->click();
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(w->result(), TfGENEMENS::mrOk);
    // The answer comes back through the same global that carried the marker in, so the typed text
    // has replaced the word "Password".
    EXPECT_EQ(s(MensajeRespuesta), "s3creta");

    // The next question shows its proposal in clear.
    mostrar("P", "Nombre", "Ana");
    EXPECT_EQ(w->EditRespuesta->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(s(w->EditRespuesta->text()), "Ana");
    w->hide();
}

// The two tags are cut out of the proposal and the text between them is selected, ready to be
// typed over. "Informe " has 8 characters, so the selection starts at position 8 and covers
// "Enero".
TEST_F(MessageWindow, TagsSelectTheMiddleOfTheProposal)
{
    mostrar("P", "Nombre del archivo", "Informe :SelStart:Enero:SelEnd:.pdf");
    EXPECT_EQ(s(w->EditRespuesta->text()), "Informe Enero.pdf");
    EXPECT_EQ(s(w->EditRespuesta->selectedText()), "Enero");
    EXPECT_EQ(w->EditRespuesta->selectionStart(), 8);
    w->hide();
}

TEST_F(MessageWindow, CaptionAndTextAreTranslated)
{
    // Gives the caption a real translation and puts any other text in brackets, so the test can
    // tell that caption and message each went through the service.
    struct Traduccion : ServiciosModuloDatos {
        QString GetMsgIdioma(const QString& t, const QString&) override
        {
            return t == "Advertencia" ? "Warning" : "[" + t + "]";
        }
    } traduccion;
    // Puts the replacement service in place for the rest of this scope; it is declared after the
    // service object and so is destroyed before it.
    ScopedSeam<ServiciosModuloDatos> usar(traduccion);
    mostrar("A", "Cuidado");
    EXPECT_EQ(s(w->windowTitle()), "Warning");
    EXPECT_EQ(s(w->TextoMensaje->text()), "[Cuidado]");
    w->hide();
}

TEST_F(MessageWindow, FontSizeIsTheSameForEveryMessage)
{
    mostrar("I", "uno");
    const int tam = w->TextoMensaje->font().pointSize();
    QFont f = w->TextoMensaje->font();
    f.setPointSize(tam + 6);
    w->TextoMensaje->setFont(f);
    w->hide();
    mostrar("I", "dos");
    EXPECT_EQ(w->TextoMensaje->font().pointSize(), tam);
    w->hide();
}

// A kind outside the table must not fall back to the buttons or the picture of another kind.
TEST_F(MessageWindow, UnknownKindShowsOnlyTheText)
{
    mostrar("X", "Solo texto");
    // The element type is spelled out because the list mixes buttons and labels, from which the
    // compiler cannot deduce one common pointer type.
    for (QWidget* b : std::initializer_list<QWidget*>{w->pbSI, w->pbAceptar, w->pbNO, w->ImagenInformacion,
                                                      w->ImagenExclamacion, w->ImagenInterrogacion, w->ImagenError})
        EXPECT_FALSE(b->isVisible()) << s(b->objectName());
    EXPECT_EQ(s(w->TextoMensaje->text()), "Solo texto");
    w->hide();
}

// WCAG relative luminance and contrast ratio of two colours.
double luminance(QRgb c)
{
    // Turns one 0 to 255 channel into linear light: a straight line near black, a power curve
    // above it. 0 gives 0 and 255 gives 1.
    auto canal = [](int v) {
        const double x = v / 255.0;
        return x <= 0.03928 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
    };
    // The weights add up to 1, so white has luminance 1 and black 0.
    return 0.2126 * canal(qRed(c)) + 0.7152 * canal(qGreen(c)) + 0.0722 * canal(qBlue(c));
}

double contraste(QRgb a, QRgb b)
{
    const double la = luminance(a), lb = luminance(b);
    // Taking the larger value on top makes the order of the arguments irrelevant. The result runs
    // from 1 for equal colours to 21 for black on white: 1.05 / 0.05.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The contrast of the text as drawn: the background is the commonest colour
// of the text area, the text the pixel that stands out most from it (the
// core of a letter, not its smoothed edge).
double contrasteTextoDibujado(TfGENEMENS* w)
{
    const QImage img = w->grab().toImage();
    // For a look by eye (under Xvfb): VOSKELT_SCREENSHOTS names a folder.
    if (const QString carpeta = qEnvironmentVariable("VOSKELT_SCREENSHOTS"); !carpeta.isEmpty())
        img.save(carpeta + "/mensaje_" + MensajeTipo + "_" + MensajeValorDefecto + ".png");
    // The image covers the whole window, so the label's corner is mapped to window coordinates
    // before its pixels are read.
    const QRect zona(w->TextoMensaje->mapTo(w, QPoint(0, 0)), w->TextoMensaje->size());
    QHash<QRgb, int> cuenta;
    // QRect's bottom() and right() are the last row and column inside the area, hence the <= in
    // both loops. The alpha byte is forced to opaque so that one colour is not counted as several.
    for (int y = zona.top(); y <= zona.bottom(); ++y)
        for (int x = zona.left(); x <= zona.right(); ++x)
            ++cuenta[img.pixel(x, y) | 0xff000000];
    QRgb fondo = 0;
    int maximo = 0;
    for (auto it = cuenta.cbegin(); it != cuenta.cend(); ++it)
        if (it.value() > maximo) {
            maximo = it.value();
            fondo = it.key();
        }
    // Starts at the lowest possible ratio: an area of a single colour, with no text drawn at all,
    // returns 1.0 and fails the caller's limit.
    double mejor = 1.0;
    for (auto it = cuenta.cbegin(); it != cuenta.cend(); ++it)
        mejor = std::max(mejor, contraste(it.key(), fondo));
    return mejor;
}

TEST_P(MessageWindowKinds, TextIsReadableAgainstItsBackground)
{
    mostrar(GetParam().tipo, "Texto del mensaje que se debe leer bien", "", GetParam().defecto);
    // 4.5 is the WCAG minimum (level AA) for text of normal size.
    EXPECT_GE(contrasteTextoDibujado(w), 4.5);
    w->hide();
}

// Runs 400 lines through a kind without the answer panel and one with it, since the panel takes
// height away from the scrolling text.
TEST_F(MessageWindow, ALongTextScrollsInsideAWindowThatFitsTheScreen)
{
    const QRect pantalla = w->screen()->availableGeometry();
    QStringList lineas;
    for (int i = 1; i <= 400; ++i)
        lineas << QString("Línea %1 del error de la base de datos").arg(i);
    for (const char* tipo : {"E", "P"}) {
        mostrar(tipo, lineas.join("\n"));
        // The frame counts here, title bar included, while the check on geometry() below covers
        // the inside of the window and also its position.
        EXPECT_LE(w->frameGeometry().height(), pantalla.height()) << tipo;
        EXPECT_GT(w->height(), 204) << tipo;
        EXPECT_TRUE(pantalla.contains(w->geometry())) << tipo;
        // Every line can be reached: the area scrolls over the whole text.
        QScrollBar* barra = w->AreaTexto->verticalScrollBar();
        EXPECT_GT(barra->maximum(), 0) << tipo;
        // At the end of the scroll the last line must touch the bottom of the viewport: with a
        // text 6000 high and a viewport of 600 the maximum has to be 5400. A smaller one would
        // hide lines, a larger one would scroll into blank space.
        EXPECT_EQ(barra->maximum() + w->AreaTexto->viewport()->height(), w->TextoMensaje->height()) << tipo;
        EXPECT_TRUE(w->pbAceptar->isVisible());
        if (const QString carpeta = qEnvironmentVariable("VOSKELT_SCREENSHOTS"); !carpeta.isEmpty())
            w->grab().save(carpeta + "/largo_" + tipo + ".png");
        w->hide();
    }
    // A short message afterwards has the standard size again.
    mostrar("I", "Corto");
    // The height gained by the long message must not remain for the next one.
    EXPECT_EQ(w->size(), QSize(440, 204 - 41));
    w->hide();
}

// The desktop interaction runs the window modally; a timer plays the user.
class DesktopMessages : public MessageWindow {
protected:
    QString preguntar(const char* tipo, const QString& respuesta, const char* defecto, std::function<void()> usuario)
    {
        // The timer has to be queued before message() is called, as that call does not return
        // until the window closes. The zero delay lets it fire as soon as the modal event loop
        // runs, and w as its context drops the action if the window is gone.
        QTimer::singleShot(0, w, std::move(usuario));
        return interaction.message({tipo, QString(), "¿Texto?", respuesta, defecto});
    }
    TMessageWindowInteraction interaction;
};

// In the first three questions the default is the opposite of the expected answer, so a result
// that merely echoed the default would fail. The Return key is the reverse case: it presses the
// focused default button, and pbSI answers SI.
TEST_F(DesktopMessages, AnswersByModalResult)
{
    EXPECT_EQ(s(preguntar("C", "", "NO", [this] { w->pbSI->click(); })), "SI");
    EXPECT_EQ(s(preguntar("C", "", "SI", [this] { w->pbNO->click(); })), "NO");
    EXPECT_EQ(s(preguntar("C", "", "SI", [this] { w->reject(); })), "NO");  // the close box
    EXPECT_EQ(s(preguntar("C", "", "SI", [this] { QTest::keyClick(w, Qt::Key_Return); })), "SI");
    EXPECT_EQ(s(preguntar("P", "Juan", "NO", [this] { QTest::keyClick(w->EditRespuesta, Qt::Key_Return); })), "Juan");
    // Closing a text question gives a null string, which a caller can tell from an answer left
    // empty; the error message below, which has nothing to answer, gives an empty text.
    const QString cerrada = preguntar("P", "Juan", "NO", [this] { w->reject(); });
    EXPECT_TRUE(cerrada.isNull());
    EXPECT_EQ(s(preguntar("E", "", "NO", [this] { w->pbAceptar->click(); })), "");
}

// A second message raised from inside the first one must come back at once instead of opening a
// nested window. Its text still replaces the global one.
TEST_F(DesktopMessages, AMessageWhileTheWindowIsOpenIsNotShownAgain)
{
    // A value that message() would not return, so that an inner call that never ran shows up as a
    // failure.
    QString dentro = "sin preguntar";
    // Capturing the locals by reference holds because the action runs before preguntar returns.
    const QString fuera = preguntar("I", "", "NO", [&] {
        dentro = interaction.message({"C", QString(), "¿Otra?", QString(), "SI"});
        w->pbAceptar->click();
    });
    // The inner question has the default SI, so this NO is the refusal of a busy window and not
    // its default.
    EXPECT_EQ(s(dentro), "NO");
    EXPECT_EQ(s(MensajeTexto), "¿Otra?");
    EXPECT_TRUE(fuera.isEmpty());
}

}  // namespace
