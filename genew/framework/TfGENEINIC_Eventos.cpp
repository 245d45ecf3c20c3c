// The application's events as the framework watches them: keys and activity
// of the configured windows, the help and menu-search keys, the keypad, the
// closing of windows and of the main window, and every window opening with
// its title bar on the screen.
#include "genew/helpers/Sistema.h"
#include "genew/framework/Aplicacion.h"
#include "genew/framework/Proveedores.h"
#include "genew/framework/Mensajes.h"
#include "genew/framework/AjustesArranque.h"
#include "genew/framework/TfGENEINIC.h"
#include "genew/framework/ServiciosVentanas.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/widgets/WindowOnScreen.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QScreen>
#include <QTimer>

namespace {

// The configured window a widget belongs to (itself included).
QWidget* ventanaConfigurada(QObject* o)
{
    // A dialog of its own (the about box, a question) takes its keys itself,
    // not as keys of the window that opened it.
    for (QObject* p = o; p; p = p->parent())
        if (auto* w = qobject_cast<QWidget*>(p)) {
            // The mark is tested before the window check, so a configured top-level window finds
            // itself; the nearest marked ancestor wins.
            if (w->property("ConfiguradoFramework").toBool())
                return w;
            if (w->isWindow())
                return nullptr;
        }
    return nullptr;
}

// A window inside the main window's MDI area sits in a QMdiSubWindow, and closing or freeing it
// has to act on that frame, or an empty frame could stay behind. Other windows are their own
// frame. The widget passed in must not be null.
QWidget* marcoEventos(QWidget* w)
{
    if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget()))
        return sub;
    return w;
}

// The window a dataset belongs to: the child window of the main window, or
// the top-level window, that holds it; Ventana itself when none nearer does.
QWidget* ventanaDeDatos(const TDataSet* Datos, QWidget* Ventana)
{
    // The climb starts at the dataset's parent and stops at the first widget that is a window or
    // sits directly in an MDI frame; plain panels on the way are passed over.
    for (QObject* p = Datos->parent(); p && p != Ventana; p = p->parent())
        if (auto* w = qobject_cast<QWidget*>(p); w && (w->isWindow() || qobject_cast<QMdiSubWindow*>(w->parentWidget())))
            return w;
    return Ventana;
}

// The three states in which closing would lose something the user has begun. dsSetKey counts too,
// so a search key being typed is also handled when the window closes.
bool esDatosEnEdicion(const TDataSet* d)
{
    return d->State() == TDataSetState::dsEdit || d->State() == TDataSetState::dsInsert
           || d->State() == TDataSetState::dsSetKey;
}

}  // namespace

double RelojActividad::Ahora() { return Now().value(); }

// Both activity hooks read the clock through the Seam, so another clock can be put in its place
// and the idle time driven without waiting.
void TfGENEINIC::OnMouseMoveStandard() { UltimaActividad = TDateTime(Seam<RelojActividad>::get().Ahora()); }
void TfGENEINIC::OnKeyUpStandard() { UltimaActividad = TDateTime(Seam<RelojActividad>::get().Ahora()); }

// True stops the event before it reaches its widget; everything ApplicationOnMessage leaves alone
// goes on to the normal handling.
bool TfGENEINIC::eventFilter(QObject* Watched, QEvent* Event)
{
    if (ApplicationOnMessage(Watched, Event))
        return true;
    return QWidget::eventFilter(Watched, Event);
}

// Returns true only for a key press that has been used up or replaced by another. Show, tooltip,
// deletion and mouse events are watched in passing and go on to their widgets.
bool TfGENEINIC::ApplicationOnMessage(QObject* Receiver, QEvent* Event)
{
    const QEvent::Type tipo = Event->type();
    if (tipo == QEvent::Show) {
        if (Receiver->isWidgetType() && static_cast<QWidget*>(Receiver)->isWindow())
            KeepWindowOnScreen(*static_cast<QWidget*>(Receiver), *Event);
        return false;
    }
    // All other event types leave here, before any cast or climb through the parents, since this
    // runs for every event the filter sees.
    if (tipo != QEvent::KeyPress && tipo != QEvent::KeyRelease && tipo != QEvent::MouseMove
        && tipo != QEvent::MouseButtonPress && tipo != QEvent::Enter && tipo != QEvent::DeferredDelete
        && tipo != QEvent::ToolTip)
        return false;
    // Qt also delivers events to objects that are not widgets; every static_cast to QWidget
    // further down relies on this test.
    if (!Receiver->isWidgetType())
        return false;
    if (tipo == QEvent::ToolTip) {
        // Long hints stay long enough to be read: 60 ms a character.
        auto* w = static_cast<QWidget*>(Receiver);
        // Only a widget with no duration of its own gets one; a positive value already set is
        // kept.
        if (w->toolTipDuration() <= 0 && !w->toolTip().isEmpty())
            w->setToolTipDuration(DuracionHint(w->toolTip()));
        return false;
    }
    // A key event travels from the control it was sent to up its parents;
    // each event is handled once, where it starts.
    if (tipo == QEvent::KeyPress || tipo == QEvent::KeyRelease) {
        auto* tecla = static_cast<QKeyEvent*>(Event);
        // The address alone does not identify an event, because a later one may be built in the
        // same place. Type, key and timestamp must match as well, and the receiver must hold the
        // widget that got it first. Returning false lets the event go on climbing without running
        // the standard keys again.
        if (Event == m_ultimoEventoTecla && m_ultimoTipo == tipo && m_ultimaClave == tecla->key()
            && m_ultimaMarca == tecla->timestamp() && m_ultimoReceptor
            && static_cast<QWidget*>(Receiver)->isAncestorOf(m_ultimoReceptor))
            return false;
        m_ultimoEventoTecla = Event;
        m_ultimoTipo = tipo;
        m_ultimaClave = tecla->key();
        m_ultimaMarca = tecla->timestamp();
        m_ultimoReceptor = static_cast<QWidget*>(Receiver);
    }

    // Null when the receiver is not part of a configured window; each use below has to allow for
    // that.
    QWidget* ventana = ventanaConfigurada(Receiver);
    const TStartupSettings& s = StartupSettings();

    // Sent when a deleteLater takes effect. Comparing with Receiver leaves out the controls inside
    // the window, so its end is recorded once, while the window still exists to be named. The main
    // window is left out.
    if (tipo == QEvent::DeferredDelete) {
        if (ventana == Receiver && ventana != MainForm() && ServiciosVentanasPrograma().ModuloDatosDisponible())
            ServiciosVentanasPrograma().RegistrarAccesoAPrograma(ventana, QStringLiteral("Free"));
        return false;
    }
    if (tipo == QEvent::Enter) {
        // Administrator mode: the main window's caption names the control
        // under the mouse (for F8).
        if (ventana && s.ModoAdministradorActivado && MainForm())
            if (auto* w = static_cast<QWidget*>(Receiver); !w->toolTip().isEmpty())
                MainForm()->setWindowTitle(w->toolTip());
        return false;
    }
    if (tipo == QEvent::MouseMove || tipo == QEvent::MouseButtonPress) {
        // A window that publishes its own FormMouseMove is left to it, and the standard one does
        // not run. Presses count as well as moves, because Qt sends moves without a button held
        // only to widgets that track the mouse.
        if (ventana && !ExisteMetodoPublicado(ventana, QStringLiteral("FormMouseMove")))
            OnMouseMoveStandard();
        return false;
    }
    auto* tecla = static_cast<QKeyEvent*>(Event);
    if (tipo == QEvent::KeyRelease) {
        if (ventana && !ExisteMetodoPublicado(ventana, QStringLiteral("FormKeyUp")))
            OnKeyUpStandard();
        return false;
    }

    // An open drop-down list takes its own keys: Esc closes the list, Enter
    // picks a value; neither reaches the window's standard keys.
    if (QWidget* lista = QApplication::activePopupWidget();
        lista && (lista == Receiver || lista->isAncestorOf(static_cast<QWidget*>(Receiver))))
        return false;
    // The keypad flag is left out of the mask, so the exact comparison for Alt+F11 looks at the
    // real modifier keys alone: Shift+Alt+F11 does not match.
    const Qt::KeyboardModifiers mods =
        tecla->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    // This and the menu search come before the test on ventana, so they also work from dialogs
    // that are not configured. In this mode F1 is consumed even when the main window publishes no
    // AyudaDeClick.
    if (tecla->key() == Qt::Key_F1 && s.ModalidadInterfazOperativa == QLatin1String("Lateral")) {
        if (QWidget* principal = MainForm(); principal && ExisteMetodoPublicado(principal, QStringLiteral("AyudaDeClick")))
            EjecutarMetodoPublicado(principal, QStringLiteral("AyudaDeClick"));
        return true;
    }
    if (tecla->key() == Qt::Key_F11 && mods == Qt::AltModifier) {
        pbBuscarOpcionMenu();
        return true;
    }
    if (!ventana)
        return false;

    // A copy that FormKeyDownStandard may change, which is how it answers: 0 means the key is used
    // up, and Tab in place of another key means moving to the next control.
    int key = tecla->key();
    FormKeyDownStandard(ventana, key, tecla->modifiers());
    if (key == 0)
        return true;
    // The original press is dropped and a Tab goes to the same control. The new event passes
    // through the filters again, but its own key is already Tab, so this branch is not taken
    // twice.
    if (key == Qt::Key_Tab && tecla->key() != Qt::Key_Tab) {
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QApplication::sendEvent(Receiver, &tab);
        return true;
    }
    // Keys that type nothing, such as arrows and function keys, have no text and skip this step.
    if (tecla->text().size() == 1) {
        QChar c = tecla->text().at(0);
        const QChar antes = c;
        // The character is answered like the key above: null swallows it, a different one replaces
        // it, the same one lets the press go on.
        FormKeyPressStandard(ventana, c, tecla->modifiers() & Qt::KeypadModifier);
        if (c.isNull())
            return true;
        if (c != antes) {
            // The replacement carries the new character as its text, with the key code of the
            // comma or, for anything else, the colon. Without the keypad flag it is not taken for
            // a keypad key when it comes through here again.
            QKeyEvent otra(QEvent::KeyPress, c == QLatin1Char(',') ? Qt::Key_Comma : Qt::Key_Colon,
                           tecla->modifiers() & ~Qt::KeypadModifier, QString(c));
            QApplication::sendEvent(Receiver, &otra);
            return true;
        }
    }
    return false;
}

// Only notes the request; TimerKeyPadTimer builds the pad when the timer fires. A second call
// before that replaces the window and the options and starts the wait afresh.
void TfGENEINIC::ActivarKeyPad(QWidget* ParentForm, const QString& Opciones)
{
    m_keyPadPadre = ParentForm;
    m_keyPadOpciones = Opciones;
    TimerKeyPad->start();
}

void TfGENEINIC::TimerKeyPadTimer()
{
    // Stopped first so that each activation gives one pad at most, whichever way the method ends.
    TimerKeyPad->stop();
    if (ModoTactil == QLatin1String("NO") || !m_keyPadPadre)
        return;
    // The pad's window is made by a registered factory; without one, or if it gives no window,
    // nothing is shown.
    std::function<QWidget*()> clase = ClaseVentana(QStringLiteral("fGENEKPAD"));
    if (!clase)
        return;
    QWidget* k = clase();
    if (!k)
        return;
    KeyPad = k;
    QWidget* p = m_keyPadPadre;
    const QRect pantalla = QGuiApplication::primaryScreen()->geometry();
    // The pad takes its final size before its width and height enter the sums below.
    k->adjustSize();
    // Window and pad are centred as a pair with 4 pixels between them. On a screen 1920 wide, a
    // window of 800 and a pad of 300 put the window at (1920 - 1104) / 2 = 408 and the pad at 408
    // + 800 + 4 = 1212. The pad is centred on the window's height.
    if (m_keyPadOpciones.contains(QLatin1String("Posicion=Derecha"))) {
        p->move((pantalla.width() - (p->width() + k->width() + 4)) / 2, p->y());
        k->move(p->x() + p->width() + 4, p->y() - (k->height() - p->height()) / 2);
    } else if (m_keyPadOpciones.contains(QLatin1String("Posicion=Arriba"))) {
        // The window moves down to leave room for the pad. With a height of 1080, a window of 600
        // and a pad of 300, the window goes to 88 + 300 = 388 and the pad to 388 - 300 - 4 = 84.
        p->move(p->x(), (pantalla.height() - (p->height() + k->height() + 4)) / 2 + k->height());
        k->move(p->x() - (k->width() - p->width()) / 2, p->y() - k->height() - 4);
    } else if (m_keyPadOpciones.contains(QLatin1String("Posicion=Abajo"))) {
        p->move(p->x(), (pantalla.height() - (p->height() + k->height() + 4)) / 2);
        k->move(p->x() - (k->width() - p->width()) / 2, p->y() + p->height() + 4);
    } else {
        k->move((pantalla.width() - k->width()) / 2, (pantalla.height() - k->height()) / 2);
    }
    // Set before the pad is shown, so it already knows its window when it appears; that window is
    // then activated again to keep receiving the typing.
    k->setProperty("ParentForm", QVariant::fromValue<QObject*>(p));
    k->show();
    p->activateWindow();
}

void TfGENEINIC::DesactivarKeyPad()
{
    if (KeyPad && KeyPad->isVisible())
        delete KeyPad.data();
    KeyPad = nullptr;
}

// CanClose is only ever set to false here, never to true, so the caller must bring it in with its
// starting value. Datasets are sorted first, then the question is asked, and only then is anything
// cancelled.
void TfGENEINIC::FormCloseQueryStandard(QWidget* Sender, bool& CanClose)
{
    if (!Sender)
        return;
    // A new row nobody typed in (the one a grid opens by itself after a
    // save) holds nothing to lose: it goes without a question.
    QList<TDataSet*> pendientes, vacios;
    QStringList ventanas;
    for (TDataSet* d : Sender->findChildren<TDataSet*>()) {
        // A dataset whose parent is another dataset is neither asked about nor cancelled here.
        if (qobject_cast<TDataSet*>(d->parent()) || !esDatosEnEdicion(d))
            continue;
        if (d->State() == TDataSetState::dsInsert && !d->Modified()) {
            vacios << d;
            continue;
        }
        pendientes << d;
        const QString ventana = ventanaDeDatos(d, Sender)->windowTitle();
        // Several datasets of one window name it only once in the question.
        if (!ventanas.contains(ventana))
            ventanas << ventana;
    }
    if (!pendientes.isEmpty()) {
        // The records are told by the windows that hold them, as the user
        // knows them.
        QString r;
        MensajeConfirmacion(QStringLiteral("Hay registros de ") + ventanas.join(QStringLiteral(", "))
                                + QStringLiteral(" cuya grabación no ha sido confirmada. ¿Desea cancelar la grabación?"),
                            QStringLiteral("NO"), r);
        // Only an exact SI goes on; an answer left empty keeps the window open like a NO.
        if (r != QLatin1String("SI")) {
            // The user wants to keep the changes: the window stays open so
            // that they can be finished or cancelled by the user.
            CanClose = false;
            return;
        }
    }
    // Done after the answer, so a refused close leaves even the untouched new rows as they were.
    for (TDataSet* d : pendientes + vacios)
        d->Cancel();
    // The context controls the configuration added go with the window.
    for (const char* nombre : {"pbContextMenuPanelControl", "PanelPopupMainMenu1", "PopupMainMenu1"})
        if (QObject* o = BuscarComponente(Sender, QString::fromLatin1(nombre), true))
            o->deleteLater();
}

void TfGENEINIC::CierraFormsAplicacion()
{
    // Windows whose names begin with fGE normally stay open; these are the exceptions that are
    // closed with the rest.
    static const QStringList residentes = {QStringLiteral("fGENEPARA"), QStringLiteral("fGENECSQL"),
                                           QStringLiteral("fGENEGANA"), QStringLiteral("fGENECUSR"),
                                           QStringLiteral("fGENEUSQL"), QStringLiteral("fGENECINF"),
                                           QStringLiteral("fGENEMTEX"), QStringLiteral("fGENEUINF")};
    QList<QWidget*> ventanas;
    if (QMdiArea* mdi = MainFormMdiArea())
        for (QMdiSubWindow* s : mdi->subWindowList(QMdiArea::CreationOrder))
            if (s->widget())
                ventanas << s->widget();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != MainForm() && w != this && !qobject_cast<QMenu*>(w) && w->property("ConfiguradoFramework").toBool())
            ventanas << w;
    // Walked backwards: the top-level windows go first, then the MDI children from the newest to
    // the oldest, so a window goes before the ones created earlier.
    for (auto it = ventanas.crbegin(); it != ventanas.crend(); ++it) {
        QWidget* w = *it;
        const QString nombre = w->objectName();
        bool cerrar = !nombre.startsWith(QLatin1String("fGE"));
        for (const QString& r : residentes)
            cerrar = cerrar || nombre.contains(r);
        if (!cerrar)
            continue;
        QWidget* m = marcoEventos(w);
        // Freed, not asked: the window's close query does not run.
        if (QObject* mf = w->findChild<QObject*>(QStringLiteral("ManejadoresForm"), Qt::FindDirectChildrenOnly))
            w->removeEventFilter(mf);
        // Set before close() so that closing also frees the frame; an MDI frame is given a
        // deleteLater as well, so it does not depend on the close being accepted.
        m->setAttribute(Qt::WA_DeleteOnClose);
        m->close();
        if (m != w)
            m->deleteLater();
    }
}

void TfGENEINIC::FormCloseMenu(QWidget* Form, QObject*)
{
    CheckHayTransaccionActivaNOK();
    if (ServiciosVentanasPrograma().ModuloDatosDisponible()) {
        QList<QWidget*> ventanas;
        if (QMdiArea* mdi = MainFormMdiArea())
            for (QMdiSubWindow* s : mdi->subWindowList(QMdiArea::CreationOrder))
                if (s->widget())
                    ventanas << s->widget();
        // Nothing is closed here: the open child windows are only entered in the access record as
        // closed, the newest first. Of the names beginning with fGE only fGENEGANA is recorded.
        for (auto it = ventanas.crbegin(); it != ventanas.crend(); ++it)
            if ((*it)->objectName() == QLatin1String("fGENEGANA") || !(*it)->objectName().startsWith(QLatin1String("fGE")))
                ServiciosVentanasPrograma().RegistrarAccesoAPrograma(*it, QStringLiteral("Close"));
    }
    if (StartupSettings().ModoAdministradorActivado && ListaControlesNoVisibles.Count() > 0) {
        QString r;
        MensajeConfirmacion(QStringLiteral("¿Desea ver la Lista de Controles No Visibles?"), QStringLiteral("NO"), r);
        if (r == QLatin1String("SI"))
            Seam<ServiciosRegistros>::get().MostrarDetalle(ListaControlesNoVisibles.Text(),
                                                          QStringLiteral("Controles No Visibles"), QString());
        // Asked whatever the answer about seeing the list was; leaving it blank assigns the list
        // to nobody.
        QString usuarios;
        MensajePregunta(QStringLiteral("Introduzca los Códigos de Usuario (separados por coma) a los que desea "
                                       "asignar la lista de Controles No Visibles: "),
                        usuarios);
        // Every name ends in a comma, also the last, so that the text can be added straight to a
        // stored list: "A,B," followed by "C," gives "A,B,C,".
        QString texto;
        for (int i = 0; i < ListaControlesNoVisibles.Count(); ++i)
            texto += ListaControlesNoVisibles[i] + QLatin1Char(',');
        for (const QString& u : usuarios.split(QLatin1Char(','))) {
            // The first empty entry ends the loop: for "U1,,U2" only U1 gets the list.
            if (u.trimmed().isEmpty())
                break;
            const QString actual = ServiciosVentanasPrograma().LeerConfiguracionUsuario(
                u.trimmed(), QStringLiteral("ControlesNoVisibles"), QString());
            ServiciosVentanasPrograma().GrabarConfiguracionUsuario(u.trimmed(), QStringLiteral("ControlesNoVisibles"),
                                                                   actual + texto);
        }
    }
    Q_UNUSED(Form);
}

// After SI the restart takes over and the form is not closed here; with any other answer only the
// form closes, through its MDI frame if it has one.
void TfGENEINIC::ParametrosFormClose(QWidget* AForm)
{
    QString respuesta;
    MensajeConfirmacion(QStringLiteral("Para hacer efectivos los cambios realizados puede ser necesario reiniciar la "
                                       "aplicación. ¿Desea hacerlo ahora?"),
                        QStringLiteral("NO"), respuesta);
    if (respuesta == QLatin1String("SI")) {
        Seam<ServiciosAplicacion>::get().Reiniciar();
        return;
    }
    if (AForm)
        marcoEventos(AForm)->close();
}

// Calls go in pairs: a control left locked does not paint itself or its children until it is
// unlocked.
void TfGENEINIC::LockControl(QWidget* C, bool Lock)
{
    if (!C)
        return;
    if (Lock) {
        C->setUpdatesEnabled(false);
        return;
    }
    C->setUpdatesEnabled(true);
    // The control is painted at once, while the children are only marked and painted when events
    // are next processed.
    C->repaint();
    for (QWidget* hijo : C->findChildren<QWidget*>())
        hijo->update();
}
