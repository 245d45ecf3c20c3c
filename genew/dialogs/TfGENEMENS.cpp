/*
 * Shows the program's notices, warnings, errors, confirmations and questions in one reused modal
 * window. TMessageWindowInteraction::message copies the request into global strings and runs the
 * window; showing it reads those strings to choose picture, buttons, answer box and size, and
 * hiding it writes the typed answer back. The return value is then built from the dialog's result
 * code and that answer. Since the window and the strings are shared, each showing has to reset
 * what the previous one left.
 */
#include "genew/dialogs/TfGENEMENS.h"

#include "genew/framework/Aplicacion.h"
#include "genew/framework/Proveedores.h"
#include "platform/widgets/ModalWindow.h"

#include <QApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

// These strings carry a request into the window. MensajeRespuesta works both ways: it holds the
// initial answer on entry and the typed text after a question is hidden.
QString MensajeTipo;
QString MensajeTexto;
QString MensajeRespuesta;
QString MensajeValorDefecto;

TfGENEMENS* fGENEMENS = nullptr;

namespace {

// The standard height counts both the answer panel and the button panel, 41 each; FormShow takes
// the answer panel off when it isn't used.
constexpr int AlturaFormulario = 204;
constexpr int AlturaPanel = 41;
constexpr int AnchuraFormulario = 440;
// A text longer than the window holds widens it to this, then grows it up to
// the screen's height and scrolls inside it.
constexpr int AnchuraMaxima = 720;
// Room kept for the window frame and a task bar.
constexpr int MargenPantalla = 48;

// Pictures start hidden with a fixed size, so the one FormShow picks takes the same room whichever
// it is. Dimensionar relies on this when it measures with the information picture alone.
QLabel* imagen(QWidget* parent, const char* nombre, QStyle::StandardPixmap icono)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QLatin1String(nombre));
    l->setFixedSize(48, 48);
    l->setPixmap(parent->style()->standardIcon(icono).pixmap(48, 48));
    l->hide();
    return l;
}

QPushButton* boton(QWidget* parent, const char* nombre, const QString& texto)
{
    auto* b = new QPushButton(texto, parent);
    b->setObjectName(QLatin1String(nombre));
    b->setAutoDefault(true);
    b->hide();
    return b;
}

}  // namespace

TfGENEMENS::TfGENEMENS(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                          | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("fGENEMENS"));
    setWindowTitle(QStringLiteral("Información"));

    // The panel stays enabled: a disabled one greys the text out and the
    // message becomes hard to read. The text takes no focus and no clicks.
    PanelMensaje = new QFrame(this);
    PanelMensaje->setObjectName(QStringLiteral("PanelMensaje"));
    ImagenInformacion = imagen(PanelMensaje, "ImagenInformacion", QStyle::SP_MessageBoxInformation);
    ImagenExclamacion = imagen(PanelMensaje, "ImagenExclamacion", QStyle::SP_MessageBoxWarning);
    ImagenInterrogacion = imagen(PanelMensaje, "ImagenInterrogacion", QStyle::SP_MessageBoxQuestion);
    ImagenError = imagen(PanelMensaje, "ImagenError", QStyle::SP_MessageBoxCritical);
    TextoMensaje = new QLabel(PanelMensaje);
    TextoMensaje->setObjectName(QStringLiteral("TextoMensaje"));
    TextoMensaje->setAlignment(Qt::AlignCenter);
    TextoMensaje->setWordWrap(true);
    TextoMensaje->setTextInteractionFlags(Qt::NoTextInteraction);
    TextoMensaje->setFocusPolicy(Qt::NoFocus);
    QFont negrita = TextoMensaje->font();
    negrita.setBold(true);
    TextoMensaje->setFont(negrita);
    AreaTexto = new QScrollArea(PanelMensaje);
    AreaTexto->setObjectName(QStringLiteral("AreaTexto"));
    AreaTexto->setFrameShape(QFrame::NoFrame);
    // The label follows the width of the area, so the text wraps there. With the horizontal bar
    // off, long text can only scroll downwards.
    AreaTexto->setWidgetResizable(true);
    AreaTexto->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    AreaTexto->setFocusPolicy(Qt::NoFocus);
    AreaTexto->setWidget(TextoMensaje);
    auto* lm = new QHBoxLayout(PanelMensaje);
    // The picture shown takes the place of the information picture.
    for (QLabel* i : {ImagenInformacion, ImagenExclamacion, ImagenInterrogacion, ImagenError})
        lm->addWidget(i, 0, Qt::AlignVCenter);
    lm->addWidget(AreaTexto, 1);

    PanelRespuesta = new QFrame(this);
    PanelRespuesta->setObjectName(QStringLiteral("PanelRespuesta"));
    PanelRespuesta->setFixedHeight(AlturaPanel);
    EditRespuesta = new QLineEdit(PanelRespuesta);
    EditRespuesta->setObjectName(QStringLiteral("EditRespuesta"));
    EditRespuesta->setFont(negrita);
    QPalette pal = EditRespuesta->palette();
    pal.setColor(QPalette::Text, Qt::black);
    EditRespuesta->setPalette(pal);
    auto* lr = new QHBoxLayout(PanelRespuesta);
    lr->setContentsMargins(12, 4, 12, 4);
    lr->addWidget(EditRespuesta);

    PanelControl = new QFrame(this);
    PanelControl->setObjectName(QStringLiteral("PanelControl"));
    PanelControl->setFixedHeight(AlturaPanel);
    pbSI = boton(PanelControl, "pbSI", QStringLiteral("&SI"));
    pbAceptar = boton(PanelControl, "pbAceptar", QStringLiteral("&Aceptar"));
    pbAceptar->setDefault(true);
    pbNO = boton(PanelControl, "pbNO", QStringLiteral("&No"));
    auto* lc = new QHBoxLayout(PanelControl);
    lc->setContentsMargins(12, 4, 12, 4);
    lc->addStretch();
    lc->addWidget(pbSI);
    lc->addWidget(pbAceptar);
    lc->addWidget(pbNO);
    lc->addStretch();
    // Each button ends the dialog with its own code, which message() later turns into the returned
    // text.
    connect(pbSI, &QPushButton::clicked, this, [this] { done(mrYes); });
    connect(pbAceptar, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(pbNO, &QPushButton::clicked, this, [this] { done(mrNo); });

    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    l->addWidget(PanelMensaje, 1);
    l->addWidget(PanelRespuesta);
    l->addWidget(PanelControl);
    setFixedSize(AnchuraFormulario, AlturaFormulario);
}

TfGENEMENS::~TfGENEMENS()
{
    if (fGENEMENS == this)
        fGENEMENS = nullptr;
}

// FormShow comes first so that contents, size and position are settled before the base class
// handles the event; FormActivate follows because it works on the texts FormShow has set.
void TfGENEMENS::showEvent(QShowEvent* event)
{
    FormShow();
    QDialog::showEvent(event);
    FormActivate();
}

// Closing the dialog hides it before exec() returns, so the answer is already in MensajeRespuesta
// when message() reads it.
void TfGENEMENS::hideEvent(QHideEvent* event)
{
    FormHide();
    QDialog::hideEvent(event);
}

void TfGENEMENS::FormShow()
{
    // Whatever the program was doing, the user gets the arrow back while reading.
    m_cursorCambiado = QGuiApplication::overrideCursor() != nullptr;
    // Override cursors form a stack, so this push must be matched by one pop. The flag makes
    // FormHide pop only when a push was made here.
    if (m_cursorCambiado)
        QGuiApplication::setOverrideCursor(Qt::ArrowCursor);

    int altura = AlturaFormulario;
    TextoMensaje->setText(MensajeTexto);
    OldTextoMensajeFontSize = TextoMensaje->font().pointSize();

    // The window is reused, so everything a former message may have shown is hidden before the new
    // kind picks its own.
    for (QWidget* w : std::initializer_list<QWidget*>{ImagenInformacion, ImagenExclamacion, ImagenInterrogacion,
                                                      ImagenError, pbSI, pbAceptar, pbNO})
        w->hide();
    // From 204 this leaves 163; a question adds the 41 back and returns to 204.
    altura -= PanelRespuesta->height();
    PanelRespuesta->hide();

    const QString& tipo = MensajeTipo;
    if (tipo == QLatin1String("I") || tipo == QLatin1String("A") || tipo == QLatin1String("E")) {
        setWindowTitle(tipo == QLatin1String("I")   ? QStringLiteral("Información")
                       : tipo == QLatin1String("A") ? QStringLiteral("Advertencia")
                                                    : QStringLiteral("Error"));
        (tipo == QLatin1String("I")   ? ImagenInformacion
         : tipo == QLatin1String("A") ? ImagenExclamacion
                                      : ImagenError)
            ->show();
        pbAceptar->show();
        pbAceptar->setFocus();
    } else if (tipo == QLatin1String("C")) {
        // A confirmation puts the focus on No unless the default is exactly "SI", so an empty or
        // different default leans towards refusing.
        setWindowTitle(QStringLiteral("Confirmar"));
        ImagenInterrogacion->show();
        pbSI->show();
        pbNO->show();
        (MensajeValorDefecto == QLatin1String("SI") ? pbSI : pbNO)->setFocus();
    } else if (tipo == QLatin1String("P")) {
        setWindowTitle(QStringLiteral("Pregunta"));
        ImagenInterrogacion->show();
        PanelRespuesta->show();
        altura += PanelRespuesta->height();
        pbAceptar->show();
        // The initial answer "Password" is a switch, not a text: it masks the typing and starts
        // with an empty box. The other branch sets the normal echo again, as an earlier question
        // may have left it masked.
        if (MensajeRespuesta == QLatin1String("Password")) {
            EditRespuesta->setEchoMode(QLineEdit::Password);
            EditRespuesta->clear();
        } else {
            EditRespuesta->setEchoMode(QLineEdit::Normal);
            EditRespuesta->setText(MensajeRespuesta);
        }
        EditRespuesta->setFocus();
    }
    Dimensionar(altura);

    // Over the main window once it is on screen, else where the system puts it.
    if (QWidget* main = MainForm(); main && main->isVisible() && main != this) {
        const QRect m = main->frameGeometry();
        move(m.left() + (m.width() - frameGeometry().width()) / 2, m.top() + (m.height() - frameGeometry().height()) / 2);
    } else if (const QScreen* pantalla = screen()) {
        // A long message must not start below the screen's edge.
        const QRect zona = pantalla->availableGeometry();
        move(zona.left() + (zona.width() - width()) / 2, zona.top() + (zona.height() - height()) / 2);
    }
    TextoMensaje->setText(MensajeTexto);
}

// Works from the height for this kind of message and fixes the window's final size. It must run
// after the text is set and the answer panel is shown or hidden, since it measures both.
void TfGENEMENS::Dimensionar(int AlturaBase)
{
    // The text area of the standard size; a text that needs more widens the
    // window and then lengthens it, never beyond the screen.
    const QMargins m = PanelMensaje->layout()->contentsMargins();
    const int imagen = ImagenInformacion->width() + PanelMensaje->layout()->spacing();
    // The scroll bar's width is always set aside, so the text keeps the same wrapping if the bar
    // appears.
    const int barra = AreaTexto->verticalScrollBar()->sizeHint().width();
    // isHidden() tells whether the panel was explicitly hidden; isVisible() would be false here
    // while the window itself is not yet on screen. Both kinds get the same room: 163 - 41 and 204
    // - 41 - 41 are each 122, less the margins.
    const int alturaArea = AlturaBase - AlturaPanel - (PanelRespuesta->isHidden() ? 0 : AlturaPanel) - m.top()
                           - m.bottom();
    auto alturaTexto = [&](int ancho) {
        return TextoMensaje->heightForWidth(ancho - m.left() - m.right() - imagen - barra);
    };
    const QScreen* pantalla = screen() ? screen() : QGuiApplication::primaryScreen();
    const QRect zona = pantalla ? pantalla->availableGeometry() : QRect(0, 0, 1024, 768);
    int ancho = AnchuraFormulario;
    int necesaria = alturaTexto(ancho);
    if (necesaria > alturaArea) {
        // On a screen 1024 wide the window goes to 720; on one 500 wide it stops at 452. It is not
        // made narrower than the standard 440.
        ancho = std::max(AnchuraFormulario, std::min(AnchuraMaxima, zona.width() - MargenPantalla));
        necesaria = alturaTexto(ancho);
    }
    // With a base of 163 and a text area of 104, a text needing 300 gives 163 + 300 - 104 = 359.
    // On a screen 768 high the limit is 720, and longer texts scroll. The inner max keeps the
    // upper bound from falling below the lower one, which std::clamp does not allow.
    const int altura = std::clamp(AlturaBase + necesaria - alturaArea, AlturaBase,
                                  std::max(AlturaBase, zona.height() - MargenPantalla));
    setFixedSize(ancho, altura);
    // A long message read earlier may have left the bar scrolled down.
    AreaTexto->verticalScrollBar()->setValue(0);
}

void TfGENEMENS::FormActivate()
{
    setWindowTitle(TraducirTexto(windowTitle()));
    TextoMensaje->setText(TraducirTexto(TextoMensaje->text()));

    // An initial answer can mark the part to preselect: "Sr. :SelStart:Nombre:SelEnd: fin" becomes
    // "Sr. Nombre fin" with "Nombre" selected, from 4 to 10.
    const QString inicioTag = QStringLiteral(":SelStart:");
    const QString finTag = QStringLiteral(":SelEnd:");
    QString t = EditRespuesta->text();
    if (t.contains(inicioTag)) {
        const int inicio = t.indexOf(inicioTag);
        t.remove(inicioTag);
        // The end is looked up after the start mark is removed, so that both positions refer to
        // the text without it.
        int fin = t.indexOf(finTag);
        t.remove(finTag);
        // A missing end mark gives -1, and one placed before the start gives a smaller position;
        // in both cases the selection runs to the end of the text.
        if (fin < inicio)
            fin = t.size();
        EditRespuesta->setText(t);
        EditRespuesta->setSelection(inicio, fin - inicio);
    }
    update();
}

void TfGENEMENS::FormHide()
{
    // The text is stored however the question was closed; message() decides whether it counts.
    if (MensajeTipo == QLatin1String("P"))
        MensajeRespuesta = EditRespuesta->text();
    QFont f = TextoMensaje->font();
    // pointSize() is -1 for a font set in pixels, and then there is no size to restore.
    if (OldTextoMensajeFontSize > 0 && f.pointSize() != OldTextoMensajeFontSize) {
        f.setPointSize(OldTextoMensajeFontSize);
        TextoMensaje->setFont(f);
    }
    if (m_cursorCambiado) {
        QGuiApplication::restoreOverrideCursor();
        m_cursorCambiado = false;
    }
}

QString TMessageWindowInteraction::message(const MessageRequest& r)
{
    // Without a window, or for kind "M", the base class handles the request and the shared strings
    // stay untouched.
    if (!fGENEMENS || r.kind == QLatin1String("M"))
        return WidgetInteraction::message(r);
    MensajeTipo = r.kind;
    MensajeTexto = r.text;
    MensajeRespuesta = r.answer;
    MensajeValorDefecto = r.defaultValue;
    int resultado = 0;
    // While a message is already on screen no second modal loop is started; the result stays 0.
    if (!fGENEMENS->isVisible()) {
        PrepareModalWindow(*fGENEMENS, WindowInFront());
        resultado = fGENEMENS->exec();
    }
    // Only the Yes button gives "SI"; closing the window any other way counts as "NO".
    if (r.kind == QLatin1String("C"))
        return resultado == TfGENEMENS::mrYes ? QStringLiteral("SI") : QStringLiteral("NO");
    // An accepted empty answer comes back as an empty but non-null string, while a question closed
    // without accepting gives a null one, so a caller can tell them apart with isNull().
    if (r.kind == QLatin1String("P"))
        return resultado == TfGENEMENS::mrOk ? (MensajeRespuesta.isNull() ? QStringLiteral("") : MensajeRespuesta)
                                             : QString();
    return QString();
}
