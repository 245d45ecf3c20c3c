/*
 * Shows a small frameless window that stays on top with a progress message, and lets the user ask
 * for the running listing to be cancelled. The constructor builds a framed label above a status
 * bar; AjustarTamano then fits the window to the label's current text, so it has to be called
 * again after the text changes. Escape asks for confirmation and leaves the answer in
 * fGENEINIC->CancelarProceso; nothing here stops the work itself.
 */
#include "genew/dialogs/TfGENEPROG.h"

#include "genew/framework/Aplicacion.h"
#include "genew/framework/Mensajes.h"
#include "genew/framework/TfGENEINIC.h"

#include <QApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Without fGENEINIC, sizes are used unscaled.
int Escala(int v) { return fGENEINIC ? fGENEINIC->ScaleValue(v) : v; }

}  // namespace

TfGENEPROG::TfGENEPROG(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("fGENEPROG"));
    // Closing destroys the object, so it must be created with new and no pointer to it used
    // afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setCursor(Qt::WaitCursor);
    // Key presses arrive only with focus, and Escape depends on them.
    setFocusPolicy(Qt::StrongFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 0);
    layout->setSpacing(0);
    PanelProgreso = new QFrame(this);
    PanelProgreso->setObjectName(QStringLiteral("PanelProgreso"));
    static_cast<QFrame*>(PanelProgreso)->setFrameShape(QFrame::StyledPanel);
    auto* panel = new QVBoxLayout(PanelProgreso);
    EditProgreso = new QLabel(PanelProgreso);
    EditProgreso->setObjectName(QStringLiteral("EditProgreso"));
    EditProgreso->setAlignment(Qt::AlignCenter);
    panel->addWidget(EditProgreso);
    layout->addWidget(PanelProgreso, 1);
    StatusBar = new QStatusBar(this);
    StatusBar->setSizeGripEnabled(false);
    layout->addWidget(StatusBar);
    // Repainted every second, so that the message shows while the main
    // thread is busy between two calls.
    Timer = new QTimer(this);
    Timer->setInterval(1000);
    connect(Timer, &QTimer::timeout, EditProgreso, qOverload<>(&QWidget::repaint));
    Timer->start();
}

TfGENEPROG::~TfGENEPROG() = default;

void TfGENEPROG::AjustarTamano()
{
    int ancho = Escala(330);
    const int etiqueta = EditProgreso->fontMetrics().horizontalAdvance(EditProgreso->text());
    // At scale 1, a 310-pixel text exceeds 290, so the window becomes 350 wide and the panel 330.
    if (etiqueta > ancho - Escala(40))
        ancho = etiqueta + Escala(40);
    const int alto = Escala(78);
    PanelProgreso->setFixedWidth(ancho - Escala(20));
    setFixedSize(ancho, alto);
    QRect area;
    if (QWidget* main = MainForm(); main && main->isVisible())
        area = main->frameGeometry();
    else if (QScreen* s = QGuiApplication::primaryScreen())
        area = s->availableGeometry();
    // Centred horizontally, with the bottom edge a scaled 150 above the area's. With neither a
    // visible main window nor a screen, the position is left alone.
    if (area.isValid())
        move(area.left() + (area.width() - ancho) / 2, area.top() + area.height() - alto - Escala(150));
}

void TfGENEPROG::keyPressEvent(QKeyEvent* e)
{
    if (e->key() != Qt::Key_Escape) {
        QWidget::keyPressEvent(e);
        return;
    }
    QString respuesta;
    MensajeConfirmacion(QStringLiteral("El listado será cancelado a continuación. ¿Desea continuar con el listado?"),
                        QStringLiteral("NO"), respuesta);
    // The question is whether to continue, so any answer but SI, even an empty one, cancels.
    if (fGENEINIC)
        fGENEINIC->CancelarProceso = respuesta != QLatin1String("SI");
}
