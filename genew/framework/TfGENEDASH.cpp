/*
 * Shows a window of dockable web panels built from INI entries, and stores their arrangement in
 * the same file. The first show triggers the load, which frees the old panels, creates the new
 * ones, restores the dock layout and then fetches the pages. Entries, docks, labels and browsers
 * sit in parallel lists under one index, which the object names repeat, so a clicked title leads
 * to its browser and address.
 */
#include "genew/framework/TfGENEDASH.h"

#include "genew/framework/AjustesArranque.h"
#include "genew/framework/Aplicacion.h"
#include "genew/framework/Mensajes.h"
#include "genew/framework/TfGENEINIC.h"
#include "platform/core/IniFile.h"
#include "platform/widgets/WebView.h"

#include <QAction>
#include <QCloseEvent>
#include <QDockWidget>
#include <QLabel>
#include <QMainWindow>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace {

// Without the service form the value comes back unscaled, so the window also works alone.
int Escala(int v) { return fGENEINIC ? fGENEINIC->ScaleValue(v) : v; }

}  // namespace

TfGENEDASH::TfGENEDASH(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("fGENEDASH"));
    setWindowTitle(QStringLiteral("Mi Dashboard"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    // Docking needs a main window; the dashboard holds one as its client area.
    MainDockSite = new QMainWindow(this, Qt::Widget);
    MainDockSite->setObjectName(QStringLiteral("MainDockSite"));
    MainDockSite->setDockNestingEnabled(true);
    MainDockSite->setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowNestedDocks |
                                 QMainWindow::AllowTabbedDocks);
    auto* centro = new QWidget(MainDockSite);
    // The empty centre takes no room, which leaves the whole area to the docks.
    centro->setMaximumSize(0, 0);
    MainDockSite->setCentralWidget(centro);
    v->addWidget(MainDockSite);
    MainDockSite->show();  // a main window starts hidden, even inside another
    resize(1000, 700);
    if (fGENEINIC)
        fGENEINIC->EscalaFormulario(this);
}

TfGENEDASH::~TfGENEDASH()
{
    LiberarPaneles();
}

// Inside an MDI area the frame is the parent QMdiSubWindow, so minimising, restoring and closing
// must act on it rather than on this widget.
QWidget* TfGENEDASH::Marco()
{
    auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
    return sub ? static_cast<QWidget*>(sub) : this;
}

void TfGENEDASH::LiberarPaneles()
{
    for (QDockWidget* d : std::as_const(VParts)) {
        MainDockSite->removeDockWidget(d);
        delete d;  // its label and browser with it
    }
    // The lists are emptied together: their pointers now dangle, and a reload must number its
    // panels from 0 again.
    VParts.clear();
    Labels.clear();
    WebBrowsers.clear();
    ListaVParts.clear();
}

QString TfGENEDASH::DireccionPanel(int Indice) const
{
    // An index out of range yields an empty entry and so an empty address. Only the first bar
    // separates: "Mapa|a|b" gives "a|b".
    const QString e = ListaVParts.value(Indice);
    const qsizetype p = e.indexOf(QLatin1Char('|'));
    return p < 0 ? QString() : e.mid(p + 1);
}

void TfGENEDASH::CargarConfiguracion()
{
    LiberarPaneles();
    TStartupSettings& s = StartupSettings();
    const TIniFile ini(s.PathArchivoINI);
    QString entradas = ini.ReadString(s.SeccionUsuario(), QStringLiteral("CfgMiDashboardDefault"), QString());
    // Turning each middle dot into a line break lets one split handle both separators. "A|x·B|y·"
    // gives three pieces, and the blank last one is dropped.
    entradas.replace(QChar(0xB7), QLatin1Char('\n'));
    for (const QString& e : entradas.split(QLatin1Char('\n')))
        if (!e.trimmed().isEmpty())
            ListaVParts << e;
    for (int i = 0; i < ListaVParts.size(); ++i) {
        const QString titulo = ListaVParts[i].section(QLatin1Char('|'), 0, 0);
        auto* panel = new QDockWidget(MainDockSite);
        // restoreState matches docks by object name, so a stored place belongs to the entry's
        // position in the list, not to its title.
        panel->setObjectName(QStringLiteral("VPart_") + QString::number(i));
        panel->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
        auto* label = new QLabel(titulo, panel);
        label->setObjectName(QStringLiteral("Label_") + QString::number(i));
        label->setAlignment(Qt::AlignCenter);
        label->setFixedHeight(Escala(15));
        label->setCursor(Qt::PointingHandCursor);
        label->setToolTip(QStringLiteral("Ir a la dirección de la configuración inicial"));
        label->installEventFilter(this);
        // The title is the panel's handle: dragging it docks the panel
        // elsewhere, a click takes the page home.
        panel->setTitleBarWidget(label);
        auto* cuerpo = new QWidget(panel);
        auto* l = new QVBoxLayout(cuerpo);
        l->setContentsMargins(Escala(5), 0, Escala(5), Escala(5));
        WebView* web = createWebView(cuerpo);
        web->setObjectName(QStringLiteral("WebBrowser_") + QString::number(i));
        l->addWidget(web);
        panel->setWidget(cuerpo);
        MainDockSite->addDockWidget(Qt::TopDockWidgetArea, panel, Qt::Horizontal);
        panel->show();  // made after the window was shown
        VParts << panel;
        Labels << label;
        WebBrowsers << web;
    }
    const QByteArray estado = QByteArray::fromHex(
        ini.ReadString(s.SeccionUsuario(), QStringLiteral("CfgMiDashboard"), QString()).toLatin1());
    // The docks must exist by now, since the restore only arranges those it finds. With nothing
    // stored they stay in the top area where they were added.
    if (!estado.isEmpty())
        MainDockSite->restoreState(estado);
    // Pages load after the restore because the stored layout can hide a panel, and a hidden one is
    // skipped here.
    for (int i = 0; i < VParts.size(); ++i)
        if (!VParts[i]->isHidden())
            WebBrowsers[i]->load(QUrl::fromUserInput(DireccionPanel(i)));
}

void TfGENEDASH::GuardarConfiguracion()
{
    TStartupSettings& s = StartupSettings();
    TIniFile ini(s.PathArchivoINI);
    // The layout is binary, so it is written as hexadecimal text, two digits a byte; loading
    // reverses this with fromHex.
    ini.WriteString(s.SeccionUsuario(), QStringLiteral("CfgMiDashboard"),
                    QString::fromLatin1(MainDockSite->saveState().toHex().toUpper()));
    ini.UpdateFile();
}

void TfGENEDASH::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // Show events come again after hiding, so the flag keeps later ones from rebuilding the
    // panels. It is set before the load so that a nested show cannot start a second one.
    if (!m_cargado) {
        m_cargado = true;
        // The standard size applies to the frame, which exists by now.
        if (fGENEINIC)
            fGENEINIC->SetFormDimensionStd(this, QStringLiteral("Fit"));
        CargarConfiguracion();
    }
}

bool TfGENEDASH::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::MouseButtonRelease && Labels.contains(o)) {
        auto* m = static_cast<QMouseEvent*>(e);
        // Only a left-button release inside the title counts as a click.
        if (m->button() == Qt::LeftButton && static_cast<QWidget*>(o)->rect().contains(m->position().toPoint()))
            LabelClick(o);
    }
    // The base filter returns false, so the event still reaches the label after a click is
    // handled.
    return QWidget::eventFilter(o, e);
}

void TfGENEDASH::LabelClick(QObject* Sender)
{
    if (!Sender)
        return;
    bool ok = false;
    // The digits after the last underscore are the panel's index: "Label_12" gives 12. A name
    // without a number there, or an index beyond the list, does nothing.
    const int i = Sender->objectName().section(QLatin1Char('_'), -1).toInt(&ok);
    if (ok && i >= 0 && i < WebBrowsers.size())
        WebBrowsers[i]->load(QUrl::fromUserInput(DireccionPanel(i)));
}

void TfGENEDASH::closeEvent(QCloseEvent* e)
{
    QString r;
    MensajeConfirmacion(QStringLiteral("¿Desea guardar la configuración actual del dashboard?"), QStringLiteral("NO"), r);
    // Any answer but "SI" leaves the stored layout as it was, and the window closes either way.
    if (r == QLatin1String("SI"))
        GuardarConfiguracion();
    if (QWidget* principal = MainForm())
        if (auto* menu = principal->findChild<QMenu*>(QStringLiteral("MiDashboard")))
                for (QAction* a : menu->actions())
                    if (!a->isSeparator())
                        a->setEnabled(a->objectName() == QLatin1String("AbrirMiDashboard"));
    e->accept();
}

void TfGENEDASH::AbrirMiDashboardClick(QObject*)
{
    if (fGENEINIC)
        fGENEINIC->AbrirMiDashboard();
    Marco()->showNormal();
}

void TfGENEDASH::CerrarMiDashboardClick(QObject*)
{
    // Closing the frame also closes the widget inside it, so closeEvent still asks about saving.
    Marco()->close();
}

void TfGENEDASH::GuardarConfiguracionActualMiDashboardClick(QObject*)
{
    GuardarConfiguracion();
}

void TfGENEDASH::OcultarMiDashboardClick(QObject*)
{
    Marco()->showMinimized();
}

void TfGENEDASH::MostrarMiDashboardClick(QObject*)
{
    Marco()->showNormal();
}

void TfGENEDASH::RestablecerConfiguracionPreviaMiDashboardClick(QObject*)
{
    // Rebuilding from the INI file discards any arrangement not yet saved and returns the visible
    // panels to their configured addresses.
    CargarConfiguracion();
}
