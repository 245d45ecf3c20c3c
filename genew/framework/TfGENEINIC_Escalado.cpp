// Pixel scaling of values and windows, the standard size and place of a
// window, the resize handler and the placing of windows beside the side menu.
#include "genew/helpers/Sistema.h"
#include "genew/framework/Aplicacion.h"
#include "genew/framework/AjustesArranque.h"
#include "genew/framework/TfGENEINIC.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QGuiApplication>
#include <QListWidget>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QScreen>
#include <QTableView>
#include <cmath>

namespace {

// Windows' MulDiv: a × b / c in 64 bits, rounded half away from zero.
int mulDiv(int a, int b, int c)
{
    if (c == 0)
        return -1;
    const qint64 n = qint64(a) * b;
    const qint64 q = (std::llabs(n) * 2 + std::llabs(c)) / (2 * std::llabs(qint64(c)));
    return int(((n < 0) != (c < 0)) ? -q : q);
}

const QString anchas = QStringLiteral("fGENEPREV,fVOREZURO,fGENEVGPH,fGENECIAG");

// The frame a window is moved and sized by: its child frame when it is a
// child window of the main window.
QWidget* marcoEscalado(QWidget* w)
{
    if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget()))
        return sub;
    return w;
}

QSize clienteMain()
{
    QWidget* m = MainForm();
    if (!m)
        return QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableSize() : QSize(1280, 720);
    if (QMdiArea* mdi = MainFormMdiArea())
        return mdi->size();
    return m->size();
}

bool tieneMenuPrincipal(QWidget* w)
{
    auto* mw = qobject_cast<QMainWindow*>(w);
    if (mw && mw->menuWidget() && mw->menuWidget()->isVisible())
        return true;
    return w && w->findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly) != nullptr && mw && mw->menuWidget();
}

int numeroTras(const QString& texto, bool despues, int defecto)
{
    const QString parte = texto.section(QLatin1Char('x'), despues ? 1 : 0, despues ? 1 : 0);
    bool ok = false;
    const int n = parte.trimmed().toInt(&ok);
    return ok ? n : defecto;
}

bool esFijoTamano(const QWidget* w) { return w->minimumSize() == w->maximumSize(); }

}  // namespace

int TfGENEINIC::ScaleValue(int Value, const QString& Mode) const
{
    const TStartupSettings& s = StartupSettings();
    if (Mode.contains(QLatin1String("AppliedDPI")) && s.AppliedDPI != 96)
        return mulDiv(Value, 96, s.AppliedDPI);
    if (!s.EstiloActivado())
        return Value;
    return s.MagnificacionDPI != s.ReferenceDPI ? mulDiv(Value, s.MagnificacionDPI, s.ReferenceDPI) : Value;
}

int TfGENEINIC::UnscaleValue(int Value) const
{
    const TStartupSettings& s = StartupSettings();
    if (!s.EstiloActivado() || s.MagnificacionDPI == s.ReferenceDPI)
        return Value;
    return mulDiv(Value, s.ReferenceDPI, s.MagnificacionDPI);
}

int TfGENEINIC::DesplazamientoLateral() const
{
    return StartupSettings().ModalidadInterfazOperativa == QLatin1String("Lateral") ? ScaleValue(100) : 0;
}

void TfGENEINIC::EscalaFormulario(QWidget* AForm, int, bool)
{
    const TStartupSettings& s = StartupSettings();
    if (!AForm || !s.EstiloActivado() || BuscarComponente(AForm, QStringLiteral("QuickReport"), true))
        return;
    for (QAbstractItemView* grid : AForm->findChildren<QTableView*>()) {
        QFont f = grid->font();
        if (f.family() == QLatin1String("MS Sans Serif")) {
            f.setFamily(FuenteFrameworkNombre);
            f.setPointSize(FuenteFrameworkTamano);
        } else if (f.family() == QLatin1String("MS Reference Sans Serif")) {
            f.setFamily(FuenteFrameworkNombre);
        }
        grid->setFont(f);
    }
    if (s.MagnificacionDPI != s.ReferenceDPI) {
        QWidget* m = marcoEscalado(AForm);
        // A window already shown maximised (a tab) has the area's size, not
        // its design size: scaling it would take it past the area's edges.
        if (!m->isMaximized() && !m->isFullScreen()) {
            if (esFijoTamano(m) && m->minimumWidth() > 0)
                m->setFixedSize(ScaleValue(m->width()), ScaleValue(m->height()));
            else
                m->resize(ScaleValue(m->width()), ScaleValue(m->height()));
        }
        QFont f = AForm->font();
        if (f.pointSizeF() > 0) {
            f.setPointSizeF(f.pointSizeF() * s.MagnificacionDPI / s.ReferenceDPI);
            AForm->setFont(f);
        }
    }
    for (QListWidget* l : AForm->findChildren<QListWidget*>())
        if (l->property("ItemHeight").isValid())
            l->setProperty("ItemHeight", ScaleValue(l->property("ItemHeight").toInt()));
}

void TfGENEINIC::SetFormDimensionStd(QWidget* Form, const QString& Opciones)
{
    if (!Form)
        return;
    const TStartupSettings& s = StartupSettings();
    QWidget* principal = MainForm();
    const bool esPrincipal = Form == principal;
    QWidget* m = marcoEscalado(Form);
    const QString modo = s.ModalidadInterfazOperativa;
    const bool tabulada = modo == QLatin1String("Tabulada") || modo == QLatin1String("Auto");
    const QSize cliente = clienteMain();
    const QRect pantalla = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry() : QRect(0, 0, 1280, 720);
    const QRect trabajo = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry() : pantalla;
    auto fijarTamano = [&](int w, int h) {
        m->setMinimumSize(0, 0);
        m->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        m->resize(w, h);
    };

    // In the tabbed child area a window fills its tab: the tab bar switches
    // windows, so a window in a smaller frame would leave an empty area
    // beside it and its frame would show over the others'.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(m);
        sub && sub->mdiArea() && sub->mdiArea()->viewMode() == QMdiArea::TabbedView) {
        sub->showMaximized();
        return;
    }
    if (Opciones.contains(QLatin1String("Design"))) {
        if (tieneMenuPrincipal(Form))
            m->resize(m->width(), m->height() - 20);
        return;
    }
    if (Opciones.contains(QLatin1String("RightSide"))) {
        const int w = cliente.width();
        fijarTamano(w / 4, cliente.height());
        m->move(w - w / 4, 0);
    } else if (Opciones.contains(QLatin1String("Fit"))) {
        const QString clave = Form->objectName().section(QLatin1Char('_'), 0, 0);
        const bool enLista = !clave.isEmpty() && anchas.contains(clave);
        const bool ancha = esPrincipal || enLista;
        const QString dim = s.DimensionesVentanaPrincipal;
        if (ancha && s.EstiloActivado() && !dim.isEmpty() && dim != QLatin1String("FullScreen")) {
            const QString res = dim.section(QLatin1Char(' '), 1, 1, QString::SectionSkipEmpty);
            const int w = numeroTras(res, false, 1280);
            const int h = numeroTras(res, true, 720);
            fijarTamano(w, h);
            if (enLista && principal)
                m->move(principal->x(), principal->y());
            else
                m->move((pantalla.width() - w) / 2, (pantalla.height() - h) / 2);
            return;
        }
        int wd = 0, ht = 0, x = 0;
        if (ancha) {
            wd = trabajo.width();
            ht = trabajo.height();
            // The frame of a top-level window lies outside its geometry here,
            // so the work area is the size, without the border allowance the
            // framework adds where frames count in.
            if (s.EstiloActivado() && EstiloVCLActivo() && trabajo.height() == pantalla.height())
                ht -= 1;
        } else {
            wd = cliente.width();
            ht = cliente.height();
            if (!(s.EstiloActivado() && EstiloVCLActivo())) {
                wd -= 4;
                ht -= 4;
            }
            const bool sinMenu = principal && !tieneMenuPrincipal(principal);
            if (!tabulada) {
                if (modo == QLatin1String("Clasica") && sinMenu)
                    ht -= ScaleValue(12);
            } else {
                // The tab bar of the child area is inside its client rectangle.
                ht -= ScaleValue(22);
                if (sinMenu)
                    ht -= ScaleValue(12);
            }
        }
        if (esPrincipal)
            m->move(ancha ? trabajo.left() + x : x, ancha ? trabajo.top() : 0);
        else
            m->move(x, 0);
        int ancho = Opciones.contains(QLatin1String("FitHeight")) ? m->width() : wd;
        // The child area stands beside the side panel, so its width already
        // leaves the panel's room.
        if (!esPrincipal && !enLista && cliente.width() < ancho)
            ancho = cliente.width();
        fijarTamano(ancho, ht);
        // A window the size of the work area is maximised: the window manager
        // then keeps its frame and title on the screen too, which a window
        // merely sized like the work area would push past its edges.
        if (m->isWindow() && ancha)
            m->setWindowState(m->windowState() | Qt::WindowMaximized);
    } else {
        int h = 609, w = 969;
        if (Opciones.contains(QLatin1String("AutoScaled"))) {
            h = ScaleValue(609);
            w = ScaleValue(969);
        }
        if (tabulada)
            h -= ScaleValue(44);
        fijarTamano(w, h);
        m->move((cliente.width() - (w + 4)) / 2, (cliente.height() - (h + 4)) / 2);
    }
    if (Opciones.contains(QLatin1String("NoSizeable")))
        m->setFixedSize(m->size());
}

void TfGENEINIC::OnFormResize(QWidget* Sender)
{
    if (!Sender)
        return;
    if (ExisteMetodoPublicado(Sender, QStringLiteral("FormResize")))
        EjecutarMetodoPorNombre(Sender, QStringLiteral("FormResize"), Sender->focusWidget());
    if (marcoEscalado(Sender)->isMinimized())
        Sender->update();
}

void TfGENEINIC::FormActivateLateral(QWidget* Sender)
{
    if (!Sender)
        return;
    const QString nombre = Sender->objectName();
    auto activar = [&] {
        if (ExisteMetodoPublicado(Sender, QStringLiteral("FormActivate")))
            EjecutarMetodoPorNombre(Sender, QStringLiteral("FormActivate"), Sender);
    };
    if (ListaFormsColocados.contains(nombre)) {
        activar();
        return;
    }
    QWidget* principal = MainForm();
    if (!principal || !BuscarComponente(principal, QStringLiteral("PanelGroupBarMenu"), true))
        return;
    ListaFormsColocados << nombre;
    if (nombre == QLatin1String("fGENECIAG"))
        return;
    QWidget* m = marcoEscalado(Sender);
    const QSize cliente = clienteMain();
    const bool sizeable = !esFijoTamano(m);
    if (m != Sender || Sender == principal) {
        // A child window: the child area stands beside the side panel, so
        // the window needs no shift, only to fit the area.
        if (cliente.width() < m->width()) {
            m->move(0, m->y());
            if (sizeable)
                m->resize(cliente.width(), m->height());
        }
    } else {
        const int S = DesplazamientoLateral();
        if (m->width() < principal->width())
            m->move(m->x() + S, m->y());
        else if (sizeable)
            m->resize(principal->width(), m->height());
    }
    if (m->x() < 0)
        m->move(0, m->y());
    activar();
}
