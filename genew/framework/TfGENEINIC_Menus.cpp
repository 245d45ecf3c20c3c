// The main window's menus: the side menu with its favourites and the menu
// search ("Lateral" mode), the user's queries and reports, the window menu and
// the personal dashboard's entries.
#include "genew/helpers/CursorEspera.h"
#include "genew/helpers/Sistema.h"
#include "genew/helpers/Textos.h"
#include "genew/framework/Aplicacion.h"
#include "genew/framework/Proveedores.h"
#include "genew/framework/Mensajes.h"
#include "genew/framework/ServiciosSQL.h"
#include "genew/framework/AjustesArranque.h"
#include "genew/framework/AplicacionesContenedoras.h"
#include "genew/framework/TfGENEINIC.h"
#include "genew/framework/TfGENEDASH.h"
#include "genew/framework/ServiciosVentanas.h"
#include "platform/core/IniFile.h"
#include "platform/db/TextCollation.h"
#include "platform/widgets/TGroupBar.h"

#include <QAction>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QScreen>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {


// Mirrors the main window's menu bar in a side panel and maintains the menus that change at run
// time. CreacionMenuLateral must run first, since the bars are found by name and filling them does
// nothing while they do not exist; RebuildMainMenu then fills both and shows one. Each panel item
// keeps its QAction, and a click triggers that action, so the menu bar stays the single source of
// behaviour. Favourites and the menu search identify an option by its path text. User queries, the
// window list and the dashboard entries are added directly to the real menus.
QString sinAmpersand(QString t) { return t.remove(QLatin1Char('&')); }

// The top-level entries of a menu that are walked: not separators, not the
// window menu.
bool esNivelSuperiorRecorrido(QAction* a) { return !a->isSeparator() && a->text() != QLatin1String("&Ventana"); }

// Tells which entries stay out of the search and of the favourites to choose from. recoger asks
// before it descends, so an excluded submenu takes its whole branch with it.
bool excluida(QAction* a)
{
    if (!a->isVisible() || a->isSeparator() || a->text() == QLatin1String("-"))
        return true;
    const QString c = sinAmpersand(a->text());
    return c == QLatin1String("Salir") || c == QLatin1String("Cambio de Empresa")
           || c == QStringLiteral("Configuración Personal");
}

// This text is the identity of an option: favourites are stored as it and compared with it exactly
// when their bar is built. Changing how it is formed leaves the favourites already saved without a
// match.
QString rutaDe(QAction* a) { return sinAmpersand(ServiciosVentanasPrograma().ExtraerCaptiondeArbol(a)); }

// Looks the bar up on each call instead of keeping a pointer. The result is null without a main
// window or before the side panel exists, so callers have to test it.
TGroupBar* barra(const QString& nombre)
{
    QWidget* m = MainForm();
    return m ? m->findChild<TGroupBar*>(nombre) : nullptr;
}

QToolButton* botonConmutar()
{
    QWidget* m = MainForm();
    return m ? m->findChild<QToolButton*>(QStringLiteral("pbConmutarMenu")) : nullptr;
}

// The text names the bar a click leads to, not the one on view: with favourites shown the button
// is checked and reads "Menú". The checked state also tells pbExpandirClick and pbCompactarClick
// which bar to act on, so it must follow every change of bar.
void fijarConmutador(bool favoritos)
{
    if (QToolButton* b = botonConmutar()) {
        b->setChecked(favoritos);
        b->setText(favoritos ? QStringLiteral("Menú") : QStringLiteral("Favoritos"));
    }
}

// Adds the sub-items of a menu item to a group, recursively.
void agregarItemsGrupo(QAction* item, QStringList* favoritos, const QString& separador, int nivel, TGroup* grupo)
{
    // With favoritos null the whole submenu is copied, indented by level. With a list, only the
    // leaves whose path is in it are added, all at indent 0 and labelled with the full path, since
    // no headings surround them.
    QMenu* menu = item->menu();
    if (!menu)
        return;
    const QList<QAction*> hijos = menu->actions();
    for (int i = 0; i < hijos.size(); ++i) {
        QAction* h = hijos[i];
        if (!h->isVisible())
            continue;
        if (h->isSeparator()) {
            // Separators are copied only for the full menu, and not when they are the first or
            // last entry of their submenu.
            if (!favoritos && i > 0 && i < hijos.size() - 1) {
                const bool previoOculto = !hijos[i - 1]->isVisible();
                TGroupItem* ultimo = grupo->ItemCount() ? grupo->Items(grupo->ItemCount() - 1) : nullptr;
                // Avoids two separators in a row around a hidden entry: for A, separator, hidden
                // B, separator, C, the second one finds its predecessor hidden and a separator as
                // the last item added, and is skipped.
                if (!(previoOculto && ultimo && ultimo->text() == separador)) {
                    TGroupItem* s = grupo->AddItem(separador);
                    s->setEnabled(false);
                }
            }
            continue;
        }
        const bool hoja = !h->menu();
        const bool agregar = !favoritos || (hoja && favoritos->contains(rutaDe(h)));
        if (agregar) {
            TGroupItem* gi = grupo->AddItem(favoritos ? rutaDe(h) : sinAmpersand(h->text()));
            gi->setEnabled(h->isEnabled());
            // A QAction without a tooltip of its own returns its caption as one; that would only
            // repeat the item's text, so it is dropped.
            gi->setToolTip(h->toolTip() == sinAmpersand(h->text()) ? QString() : h->toolTip());
            QIcon icono = h->icon();
            // A favourite without an icon borrows that of the submenu holding it, whose heading is
            // not shown in the favourites bar.
            if (icono.isNull() && favoritos)
                icono = item->icon();
            gi->setIcon(icono);
            gi->SetIndentLevel(favoritos ? 0 : nivel);
            // The link back to the menu: ItemGrupoClick reads the action from here and triggers
            // it.
            gi->Data = h;
            // Only leaves react to a click; an item for a submenu serves as a heading. The item is
            // also the connection's context object, so the connection ends when the item is
            // destroyed.
            if (hoja)
                QObject::connect(gi, &QPushButton::clicked, gi, [gi] {
                    if (fGENEINIC)
                        fGENEINIC->ItemGrupoClick(gi);
                });
        }
        // Descends even when the submenu itself was not added, which is how favourites nested at
        // deeper levels are reached. A hidden submenu was skipped above, so nothing below it
        // appears.
        if (!hoja)
            agregarItemsGrupo(h, favoritos, separador, nivel + 1, grupo);
    }
}

// Collects the paths of the leaves below item, depth first and in menu order. Submenus contribute
// their contents but not a path of their own.
void recoger(QAction* item, QStringList& lista)
{
    QMenu* menu = item->menu();
    if (!menu)
        return;
    for (QAction* h : menu->actions()) {
        if (excluida(h))
            continue;
        if (h->menu())
            recoger(h, lista);
        else
            lista << rutaDe(h);
    }
}

// Searches depth first and returns the first leaf whose path is equivalent to ruta. An entry with
// a submenu is never the result, even if its path matches, because only leaves run something.
QAction* buscarRuta(QAction* item, const QString& ruta)
{
    if (!item->isSeparator() && TfGENEINIC::TextosEquivalentes(rutaDe(item), ruta) && !item->menu())
        return item;
    if (QMenu* m = item->menu())
        for (QAction* h : m->actions())
            if (QAction* r = buscarRuta(h, ruta))
                return r;
    return nullptr;
}

// Searches all levels and accepts the name on either the action or its submenu, as a menu entry
// consists of both objects and either may carry it.
QAction* itemPorNombre(QWidget* menu, const QString& nombre)
{
    for (QAction* a : menu->actions()) {
        if (a->objectName() == nombre || (a->menu() && a->menu()->objectName() == nombre))
            return a;
        if (a->menu())
            if (QAction* r = itemPorNombre(a->menu(), nombre))
                return r;
    }
    return nullptr;
}

// Compares only the direct entries of menu, without descending, and ignores case and mnemonic
// marks.
QAction* itemPorCaption(QWidget* menu, const QString& caption)
{
    for (QAction* a : menu->actions())
        if (sinAmpersand(a->text()).compare(caption, Qt::CaseInsensitive) == 0)
            return a;
    return nullptr;
}

}  // namespace

QMenuBar* TfGENEINIC::MenuPrincipal() const
{
    QWidget* m = MainForm();
    if (!m)
        return nullptr;
    // A child window may have a menu bar of the same name (the maintenance
    // windows do): the main window's own comes first.
    if (auto* propio = qobject_cast<QMenuBar*>(BuscarComponente(m, QStringLiteral("MainMenu1"), false)))
        return propio;
    return qobject_cast<QMenuBar*>(BuscarComponente(m, QStringLiteral("MainMenu1"), true));
}

bool TfGENEINIC::TextosEquivalentes(const QString& A, const QString& B) { return db::CompareText(A, B) == 0; }

// Favourites are kept apart by program and company: executable "ventas.exe" with company 3 gives
// the section "ventas_3".
QString TfGENEINIC::SeccionFavoritos() const
{
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName() + QLatin1Char('_')
           + QString::number(CodigoEmpresaActual);
}

// The user's setting "Favoritos" holds the sections of several programs and companies in one text;
// this picks the current one and returns its lines trimmed, without the blank ones.
QStringList TfGENEINIC::ListaFavoritos() const
{
    const QString todos = ServiciosVentanasPrograma().LeerConfiguracionUsuario(CodigoUsuarioActual,
                                                                              QStringLiteral("Favoritos"), QString());
    QStringList out;
    for (const QString& l : ExtraerSeccion(SeccionFavoritos(), todos).split(QRegularExpression(QStringLiteral("[\r\n]+"))))
        if (!l.trimmed().isEmpty())
            out << l.trimmed();
    return out;
}

void TfGENEINIC::CreacionMenuLateral(QWidget* Form)
{
    // A second call for the same window changes nothing; without this test it would add another
    // panel whose children repeat the names that barra and botonConmutar search for.
    if (!Form || BuscarComponente(Form, QStringLiteral("PanelGroupBarMenu"), true))
        return;
    CursorEspera espera;
    auto* panel = new QWidget;
    panel->setObjectName(QStringLiteral("PanelGroupBarMenu"));
    panel->setFixedWidth(2 * DesplazamientoLateral());
    auto* columna = new QVBoxLayout(panel);
    columna->setContentsMargins(0, 0, 0, 0);
    columna->setSpacing(0);
    auto* herramientas = new QWidget(panel);
    herramientas->setObjectName(QStringLiteral("ToolBarGroupBarMenu"));
    herramientas->setFixedHeight(ScaleValue(28));
    auto* fila = new QHBoxLayout(herramientas);
    fila->setContentsMargins(ScaleValue(3), ScaleValue(3), ScaleValue(3), ScaleValue(3));
    fila->setSpacing(ScaleValue(3));
    QFont fuente(FuenteFrameworkNombre);
    fuente.setPointSize(ScaleValue(FuenteFrameworkTamano));
    // A caption starting with "*" is a substitute text, used only when the style supplies no icon.
    // SP_CustomBase marks a button that gets no icon at all.
    struct Boton {
        const char* nombre;
        const char* hint;
        const char* caption;
        QStyle::StandardPixmap icono;
        void (TfGENEINIC::*accion)();
    };
    const Boton botones[] = {
        {"pbConfigurar", "Configurar Favoritos", "*CF", QStyle::SP_FileDialogDetailedView, &TfGENEINIC::pbConfigurarFavoritosClick},
        {"pbExpandir", "Expandir todos los grupos", "*EX", QStyle::SP_ArrowDown, &TfGENEINIC::pbExpandirClick},
        {"pbCompactar", "Colapsar todos los grupos", "*CO", QStyle::SP_ArrowUp, &TfGENEINIC::pbCompactarClick},
        {"pbBuscar", "Buscar Opción de Menú (Alt + F11)", "*BU", QStyle::SP_FileDialogContentsView, &TfGENEINIC::pbBuscarOpcionMenu},
        {"pbConmutarMenu", "Conmutar Menú/Favoritos", "Menú", QStyle::SP_CustomBase, &TfGENEINIC::pbConmutarMenuClick},
    };
    // The toolbar height less its upper and lower margins. If ScaleValue leaves numbers unchanged
    // this is 28 - 2 * 3 = 22, which makes the icon buttons 22 by 22 and the switch button 66 by
    // 22.
    const int alto = ScaleValue(28) - 2 * ScaleValue(3);
    for (const Boton& b : botones) {
        auto* tb = new QToolButton(herramientas);
        tb->setObjectName(QString::fromLatin1(b.nombre));
        tb->setToolTip(QString::fromUtf8(b.hint));
        tb->setFont(fuente);
        QString caption = QString::fromUtf8(b.caption);
        // Decided before the "*" is removed below: without an icon "*CF" turns into "CF", and a
        // later test would take it for the wide, checkable switch button.
        const bool cuadrado = caption.startsWith(QLatin1Char('*')) || caption.isEmpty();
        if (b.icono != QStyle::SP_CustomBase)
            tb->setIcon(Form->style()->standardIcon(b.icono));
        if (!tb->icon().isNull() && caption.startsWith(QLatin1Char('*')))
            caption.clear();
        tb->setText(caption.remove(QLatin1Char('*')));
        if (cuadrado) {
            tb->setAutoRaise(true);
            tb->setFixedSize(alto, alto);
        } else {
            tb->setCheckable(true);
            tb->setFixedSize(3 * alto, alto);
        }
        // The method pointer is copied into the lambda because b refers to the local table, which
        // no longer exists when the button is clicked.
        connect(tb, &QToolButton::clicked, this, [this, accion = b.accion] { (this->*accion)(); });
        fila->addWidget(tb);
    }
    fila->addStretch(1);
    columna->addWidget(herramientas);
    // Bars start hidden and share the stretch of the column, so the one SincronizarBarrasMenu
    // shows takes all the height under the toolbar.
    auto crearBarra = [&](const char* nombre) {
        auto* g = new TGroupBar(panel);
        g->setObjectName(QString::fromLatin1(nombre));
        QFont f(FuenteFrameworkNombre);
        f.setPointSize(ScaleValue(FuenteFrameworkTamano));
        g->setFont(f);
        g->hide();
        columna->addWidget(g, 1);
    };
    crearBarra("GroupBarMenu");
    // Favourites are drawn from the main menu's options, so a window without MainMenu1 gets no bar
    // for them.
    if (BuscarComponente(Form, QStringLiteral("MainMenu1"), true))
        crearBarra("GroupBarFavoritos");
    // The panel stands at the left of the window's client area.
    if (auto* mw = qobject_cast<QMainWindow*>(Form)) {
        // Taken out first because setCentralWidget deletes the widget it replaces. The former
        // central widget lives on inside PanelCliente, to the right of the panel; changing its
        // parent hides it, hence the show() after it is added.
        QWidget* central = mw->takeCentralWidget();
        auto* contenedor = new QWidget;
        contenedor->setObjectName(QStringLiteral("PanelCliente"));
        auto* h = new QHBoxLayout(contenedor);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(0);
        h->addWidget(panel);
        if (central) {
            h->addWidget(central, 1);
            central->show();
        }
        mw->setCentralWidget(contenedor);
        contenedor->show();
        // Laid out now, so that windows placed before the next paint find
        // the child area at its final size.
        if (mw->layout())
            mw->layout()->activate();
        h->activate();
    } else {
        // Other windows have no central widget to share the space with, so the panel is placed
        // over the left edge at the window's present height. setParent hides it, so it has to be
        // shown again.
        panel->setParent(Form);
        panel->setGeometry(0, 0, panel->width(), Form->height());
        panel->show();
    }
}

// Acts only in "Lateral" mode, and falls back to the main window's own menu when MainMenu is null.
// Both bars must be filled before SincronizarBarrasMenu, which chooses between them by counting
// the favourites.
void TfGENEINIC::RebuildMainMenu(QMenuBar* MainMenu)
{
    if (StartupSettings().ModalidadInterfazOperativa != QLatin1String("Lateral"))
        return;
    QMenuBar* menu = MainMenu ? MainMenu : MenuPrincipal();
    ConstruirBarraMenu(menu);
    ConstruirBarraFavoritos(menu);
    SincronizarBarrasMenu();
}

void TfGENEINIC::ConstruirBarraMenu(QMenuBar* Menu)
{
    TGroupBar* bar = barra(QStringLiteral("GroupBarMenu"));
    if (!Menu || !bar)
        return;
    CursorEspera espera;
    bar->ClearGroups();
    // At least 1, because the separator's length is divided by it.
    const int anchoPunto = qMax(1, QFontMetrics(bar->font()).horizontalAdvance(QStringLiteral("·")));
    // A row of dots about half as wide as the bar: with a scaled width of 240 and dots 4 pixels
    // wide, 240 / 4 / 2 gives 30. A bar of 100 pixels or less is taken as not laid out yet, and
    // the panel's width is used in its place.
    const QString separador(ScaleValue(bar->width() > 100 ? bar->width() : 2 * DesplazamientoLateral()) / anchoPunto / 2,
                            QChar(0x00B7));
    for (QAction* item : Menu->actions()) {
        if (!esNivelSuperiorRecorrido(item) || item->text() == QLatin1String("-"))
            continue;
        TGroup* g = bar->AddGroup(sinAmpersand(item->text()));
        g->setObjectName(item->menu() ? item->menu()->objectName() : item->objectName());
        // Groups are created anew on each rebuild, so whatever the user had expanded is lost and
        // only "Procesos" starts open.
        g->SetOpened(sinAmpersand(item->text()) == QLatin1String("Procesos"));
        g->setEnabled(item->isEnabled());
        // Unlike hidden entries at lower levels, which are left out, a hidden top-level menu still
        // gets its group, itself hidden.
        g->setVisible(item->isVisible());
        g->SetCaptionHeight(ScaleValue(15));
        g->SetItemHeight(ScaleValue(15));
        agregarItemsGrupo(item, nullptr, separador, 0, g);
    }
}

void TfGENEINIC::ConstruirBarraFavoritos(QMenuBar* Menu)
{
    TGroupBar* bar = barra(QStringLiteral("GroupBarFavoritos"));
    if (!Menu || !bar)
        return;
    CursorEspera espera;
    QStringList favoritos = ListaFavoritos();
    bar->ClearGroups();
    // Leaves from all the walked menus go into this one group, in menu order and not in the order
    // they were saved. A saved path that matches no visible option adds no item.
    // SincronizarBarrasMenu relies on the group being number 0.
    TGroup* g = bar->AddGroup(QStringLiteral("Favoritos"));
    g->SetOpened(true);
    g->SetCaptionHeight(ScaleValue(15));
    g->SetItemHeight(ScaleValue(15));
    for (QAction* item : Menu->actions())
        if (esNivelSuperiorRecorrido(item) && item->text() != QLatin1String("-"))
            agregarItemsGrupo(item, &favoritos, QString(), 0, g);
}

void TfGENEINIC::ItemGrupoClick(TGroupItem* Item)
{
    if (!Item)
        return;
    // The item is marked before its action runs and is not touched afterwards, which matters if
    // the action rebuilds the bars and so removes the item.
    Item->SetFontColor(QColor(Qt::blue));
    auto* accion = qobject_cast<QAction*>(Item->Data.data());
    if (!accion)
        return;
    if (!accion->text().startsWith(QLatin1String("Ayuda de")))
        MinimizarVentanasIA();
    // The item's enabled state was copied when the bar was built, so the action is asked for its
    // current one.
    if (accion->isEnabled())
        accion->trigger();
}

void TfGENEINIC::SincronizarBarrasMenu()
{
    TGroupBar* menu = barra(QStringLiteral("GroupBarMenu"));
    TGroupBar* favoritos = barra(QStringLiteral("GroupBarFavoritos"));
    // MainForm() cannot be null in the last test: barra has found both bars inside it by then.
    if (!menu || !favoritos || !MainForm()->findChild<QWidget*>(QStringLiteral("ToolBarGroupBarMenu")))
        return;
    menu->hide();
    favoritos->hide();
    // Favourites are preferred as soon as there is at least one; an empty favourites group leaves
    // the full menu on view.
    const bool conFavoritos = favoritos->GroupCount() > 0 && favoritos->Groups(0)->ItemCount() > 0;
    (conFavoritos ? favoritos : menu)->show();
    fijarConmutador(conFavoritos);
}

void TfGENEINIC::pbConmutarMenuClick()
{
    TGroupBar* menu = barra(QStringLiteral("GroupBarMenu"));
    TGroupBar* favoritos = barra(QStringLiteral("GroupBarFavoritos"));
    if (!menu || !favoritos)
        return;
    // isHidden() is asked rather than !isVisible(), which would also be true while the main window
    // itself is not shown and would then give the wrong bar.
    const bool menuVisible = !menu->isHidden();
    menu->setVisible(!menuVisible);
    favoritos->setVisible(menuVisible);
    // If the menu was on view, favourites are now, so the old state of the menu is the new state
    // of the switch. This also overrides the toggling the checkable button does by itself on a
    // click.
    fijarConmutador(menuVisible);
}

void TfGENEINIC::pbExpandirClick()
{
    // A checked switch means favourites are on view; without a switch button the menu bar is the
    // one expanded.
    QToolButton* b = botonConmutar();
    if (TGroupBar* bar = barra(b && b->isChecked() ? QStringLiteral("GroupBarFavoritos") : QStringLiteral("GroupBarMenu")))
        bar->OpenAll();
}

void TfGENEINIC::pbCompactarClick()
{
    QToolButton* b = botonConmutar();
    if (TGroupBar* bar = barra(b && b->isChecked() ? QStringLiteral("GroupBarFavoritos") : QStringLiteral("GroupBarMenu")))
        bar->CloseAll();
}

QStringList TfGENEINIC::RecogerOpcionesMenu(QMenuBar* Menu) const
{
    QStringList lista;
    if (!Menu)
        return lista;
    for (QAction* item : Menu->actions())
        if (esNivelSuperiorRecorrido(item) && item->text() != QLatin1String("-"))
            recoger(item, lista);
    return lista;
}

void TfGENEINIC::pbConfigurarFavoritosClick()
{
    QMenuBar* menu = MenuPrincipal();
    if (!menu)
        return;
    QStringList disponibles = RecogerOpcionesMenu(menu);
    const QStringList actuales = ListaFavoritos();
    // Current favourites are taken out of the available ones so that no option stands in both
    // lists of the dialog.
    for (const QString& f : actuales)
        disponibles.removeAll(f);
    const QStringList elegidos = ServiciosVentanasPrograma().IntercambiarListas(
        QStringLiteral("Titulo=Configuración de Favoritos\r\nTituloListaA=Programas Disponibles\r\n"
                       "TituloListaB=Favoritos\r\nComportamiento=Modo1"),
        disponibles, actuales);
    // The complete setting is read again and only the current section replaced in it, so the
    // favourites of other programs and companies are kept. An empty choice is saved as an empty
    // section.
    const QString todos = ServiciosVentanasPrograma().LeerConfiguracionUsuario(CodigoUsuarioActual,
                                                                              QStringLiteral("Favoritos"), QString());
    QString contenido = elegidos.join(QStringLiteral("\r\n"));
    if (!contenido.isEmpty())
        contenido += QStringLiteral("\r\n");
    ServiciosVentanasPrograma().GrabarConfiguracionUsuario(CodigoUsuarioActual, QStringLiteral("Favoritos"),
                                                           SetSeccion(SeccionFavoritos(), todos, contenido));
    // Only the favourites bar depends on what was saved, so the menu bar is not rebuilt.
    // Favourites are then shown even when the list is empty, unlike the choice
    // SincronizarBarrasMenu makes.
    ConstruirBarraFavoritos(menu);
    if (TGroupBar* f = barra(QStringLiteral("GroupBarFavoritos")))
        f->show();
    if (TGroupBar* m = barra(QStringLiteral("GroupBarMenu")))
        m->hide();
    fijarConmutador(true);
}

void TfGENEINIC::pbBuscarOpcionMenu()
{
    QMenuBar* menu = MenuPrincipal();
    if (!menu)
        return;
    const QString ruta = ServiciosVentanasPrograma().BuscarYSeleccionarOpcion(
        QStringLiteral("Titulo=Buscar y Seleccionar una Opción de Menú"), RecogerOpcionesMenu(menu));
    // An empty path means that no option was selected, and nothing is run or reported.
    if (!ruta.isEmpty())
        EjecutarOpcionMenuPorRuta(menu, ruta);
}

// Runs the first option in menu order whose path is equivalent to Ruta. Without a match, or with a
// null Menu, it informs the user and returns false.
bool TfGENEINIC::EjecutarOpcionMenuPorRuta(QMenuBar* Menu, const QString& Ruta)
{
    if (Menu)
        for (QAction* item : Menu->actions())
            if (QAction* a = buscarRuta(item, Ruta)) {
                a->trigger();
                return true;
            }
    MensajeInformacion(QStringLiteral("No se ha encontrado la opción de menú ") + Ruta);
    return false;
}

void TfGENEINIC::PersonalizarMenuUsuario(const QString& CodUsuario, const QString& Aplicacion, QMenuBar* MenuPrincipal)
{
    if (!MenuPrincipal)
        return;
    FijarAplicacionMenusUsuario(Aplicacion);
    for (const char* caption : {"Adicional", "Informes"})
        if (QAction* item = itemPorCaption(MenuPrincipal, QString::fromLatin1(caption)); item && item->menu()) {
            // Tag 100 marks the entries this method adds, so calling it again replaces them
            // instead of duplicating them. The loop walks a copy of the list, as deleting an
            // action removes it from the menu. These menus are found by caption, but filled
            // further down by object name, so both must lead to the same menus.
            const QList<QAction*> hijos = item->menu()->actions();
            for (auto it = hijos.crbegin(); it != hijos.crend(); ++it)
                if ((*it)->property("Tag").toInt() == 100)
                    delete *it;
        }
    // The added actions belong to the menu bar's parent, not to the submenu showing them, so they
    // last until the Tag sweep above deletes them or that owner is destroyed.
    QObject* dueno = MenuPrincipal->parent() ? MenuPrincipal->parent() : MenuPrincipal;
    auto agregar = [&](QMenu* menu, const QString& caption) {
        auto* a = new QAction(caption, dueno);
        a->setProperty("Tag", 100);
        // Separators carry the tag too, so that they disappear together with the entries they set
        // apart.
        if (caption == QLatin1String("-"))
            a->setSeparator(true);
        menu->addAction(a);
        return a;
    };
    auto lineas = [](const QString& t) {
        QStringList out;
        for (const QString& l : t.split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts))
            out << l;
        return out;
    };
    if (QAction* adicional = itemPorNombre(MenuPrincipal, QStringLiteral("Adicional1")); adicional && adicional->menu()) {
        const QStringList consultas = lineas(
            ServiciosVentanasPrograma().GetFormatosPersonalizados(CodUsuario, Aplicacion, QStringLiteral("ConsultasSQL")));
        // A separator is added only when queries follow it.
        if (!consultas.isEmpty())
            agregar(adicional->menu(), QStringLiteral("-"));
        for (const QString& d : consultas) {
            QAction* a = agregar(adicional->menu(), d);
            connect(a, &QAction::triggered, this, [this, a] { ItemMenuUsuarioOnClick(a); });
        }
    }
    if (QAction* informes = itemPorNombre(MenuPrincipal, QStringLiteral("Informes1")); informes && informes->menu()) {
        // The configuration entry is present for every user, so its separator is unconditional; a
        // second one precedes the user's reports only if there are some.
        agregar(informes->menu(), QStringLiteral("-"));
        QAction* conf = agregar(informes->menu(), QStringLiteral("Configuración de Informes Personalizados"));
        connect(conf, &QAction::triggered, this, [this, conf] { ItemConfiguracionInformesPersonalizadosOnClick(conf); });
        const QStringList informesUsuario = lineas(ServiciosVentanasPrograma().GetFormatosPersonalizados(
            CodUsuario, Aplicacion, QStringLiteral("GeneradorInformes")));
        if (!informesUsuario.isEmpty())
            agregar(informes->menu(), QStringLiteral("-"));
        for (const QString& d : informesUsuario) {
            QAction* a = agregar(informes->menu(), d);
            connect(a, &QAction::triggered, this, [this, a] { ItemMenuUsuarioOnClick(a); });
        }
    }
    // A menu too tall for the screen is laid out in columns by the menu
    // itself, so long menus need no column breaks of their own.
    if (StartupSettings().EstiloActivado())
        for (QAction* a : MenuPrincipal->actions())
            if (a->menu())
                AsignarDrawItem(a->menu());
}

void TfGENEINIC::ItemMenuUsuarioOnClick(QObject* Sender)
{
    auto* item = qobject_cast<QAction*>(Sender);
    if (!item)
        return;
    QString descripcion = item->text();
    const int amp = descripcion.indexOf(QLatin1Char('&'));
    if (amp >= 0)
        descripcion.remove(amp, 1);
    if (QMdiArea* mdi = MainFormMdiArea()) {
        // A child window already titled like this entry is closed before the query or report runs
        // again. The newest is looked at first, and one at most is closed.
        const QList<QMdiSubWindow*> hijas = mdi->subWindowList(QMdiArea::CreationOrder);
        for (auto it = hijas.crbegin(); it != hijas.crend(); ++it)
            if ((*it)->widget() && (*it)->widget()->windowTitle() == descripcion) {
                (*it)->close();
                break;
            }
    }
    QMenuBar* menu = MenuPrincipal();
    QAction* adicional = menu ? itemPorNombre(menu, QStringLiteral("Adicional1")) : nullptr;
    QAction* informes = menu ? itemPorNombre(menu, QStringLiteral("Informes1")) : nullptr;
    // The menu that directly holds the entry decides what its caption names: a query under
    // Adicional1, a report under Informes1. An entry found in neither runs nothing.
    if (adicional && adicional->menu() && adicional->menu()->actions().contains(item))
        ServiciosVentanasPrograma().EjecutarConsultaSQL(descripcion);
    else if (informes && informes->menu() && informes->menu()->actions().contains(item))
        ServiciosVentanasPrograma().EjecutarInformePersonalizado(descripcion);
}

void TfGENEINIC::ItemConfiguracionInformesPersonalizadosOnClick(QObject* Sender)
{
    ServiciosVentanas& sv = ServiciosVentanasPrograma();
    // Both conditions are needed, being a configurator user and having access to the program under
    // this entry's path. Otherwise the click has no effect and no message appears.
    if (sv.EsUsuarioConfigurador(CodigoUsuarioActual)
        && sv.AccesoProgramaAutorizado(CodigoUsuarioActual, sv.ExtraerCaptiondeArbol(Sender), QString()))
        sv.LlamarPrograma(QStringLiteral("fGENECINF"), QString());
}

void TfGENEINIC::OnClickWindowMenu(QMenu* Menu)
{
    if (!Menu)
        return;
    // The first entry is the menu's own and stays; everything after it comes from the previous
    // call and is deleted before the windows are listed afresh.
    const QList<QAction*> items = Menu->actions();
    for (int i = 1; i < items.size(); ++i)
        delete items[i];
    QMdiArea* mdi = MainFormMdiArea();
    if (!mdi || mdi->subWindowList().isEmpty())
        return;
    Menu->addSeparator();
    // The current child, not only the active one: while the menu is open
    // another window (or none of the program's) may be the active one.
    QMdiSubWindow* actual = mdi->currentSubWindow();
    for (QMdiSubWindow* s : mdi->subWindowList(QMdiArea::CreationOrder)) {
        // A caption's "&" is doubled so that the menu shows it instead of
        // taking it for a mnemonic.
        QAction* a = Menu->addAction(QString(s->windowTitle()).replace(QLatin1Char('&'), QLatin1String("&&")));
        a->setCheckable(true);
        a->setChecked(s == actual);
        // The window is looked up by title at the moment of the click, not held by pointer, so one
        // closed in the meantime is simply not found. With equal titles the oldest window is
        // chosen.
        connect(a, &QAction::triggered, this, [a, mdi] {
            // The caption without its mnemonic marks: "&&" is one "&",
            // a lone "&" goes.
            QString caption;
            const QString texto = a->text();
            for (int i = 0; i < texto.size(); ++i) {
                if (texto[i] == QLatin1Char('&')) {
                    // Reverses the doubling done when the entry was added: the title "A&B" is
                    // shown from "A&&B" and read back here as "A&B".
                    if (i + 1 < texto.size() && texto[i + 1] == QLatin1Char('&'))
                        caption += texto[++i];
                    continue;
                }
                caption += texto[i];
            }
            for (QMdiSubWindow* w : mdi->subWindowList(QMdiArea::CreationOrder))
                if (w->windowTitle() == caption) {
                    if (w->isMinimized() && mdi->viewMode() == QMdiArea::TabbedView)
                        w->showMaximized();  // as tabs are shown
                    else if (w->isMinimized())
                        w->showNormal();
                    else
                        w->show();
                    mdi->setActiveSubWindow(w);
                    break;
                }
        });
    }
    if (StartupSettings().EstiloActivado())
        AsignarDrawItem(Menu);
}

void TfGENEINIC::AbrirMiDashboard(QMenuBar*)
{
    TStartupSettings& s = StartupSettings();
    // The INI file is read only while the state is still empty; from then on the value in memory
    // counts. A missing key gives "Desactivado", which ends the method below without adding any
    // entries.
    if (EstadoMiDashboard.isEmpty()) {
        TIniFile ini(s.PathArchivoINI);
        EstadoMiDashboard = ini.ReadString(s.SeccionUsuario(), QStringLiteral("SituacionInicialMiDashboard"),
                                           QStringLiteral("Desactivado"));
    }
    if (EstadoMiDashboard != QLatin1String("Activado") && EstadoMiDashboard != QLatin1String("Minimizado")
        && EstadoMiDashboard != QLatin1String("Oculto"))
        return;
    QWidget* principal = MainForm();
    auto* aplicacion = principal ? qobject_cast<QMenu*>(BuscarComponente(principal, QStringLiteral("Aplicacion"), true)) : nullptr;
    // The submenu is created once; later calls find it by name and only enable its entries again.
    if (aplicacion && !itemPorNombre(aplicacion, QStringLiteral("MiDashboard"))) {
        auto* sub = new QMenu(QStringLiteral("Mi Dashboard"), principal);
        sub->setObjectName(QStringLiteral("MiDashboard"));
        sub->menuAction()->setObjectName(QStringLiteral("MiDashboard"));
        struct Entrada {
            const char* caption;
            const char* nombre;
            // Name of the dashboard window's handler, which is called by name at the click.
            const char* metodo;
        };
        const Entrada entradas[] = {
            {"Abrir Mi Dashboard", "AbrirMiDashboard", "AbrirMiDashboardClick"},
            {"Cerrar Mi Dashboard", "CerrarMiDashboard", "CerrarMiDashboardClick"},
            {"-", "", ""},
            {"Guardar la Configuración Actual de Mi Dashboard", "GuardarConfiguracionActualMiDashboard",
             "GuardarConfiguracionActualMiDashboardClick"},
            {"-", "", ""},
            {"Ocultar Mi Dashboard", "OcultarMiDashboard", "OcultarMiDashboardClick"},
            {"Mostrar Mi Dashboard", "MostrarMiDashboard", "MostrarMiDashboardClick"},
        };
        for (const Entrada& e : entradas) {
            if (QLatin1String(e.caption) == QLatin1String("-")) {
                sub->addSeparator();
                continue;
            }
            QAction* a = sub->addAction(QString::fromUtf8(e.caption));
            a->setObjectName(QString::fromLatin1(e.nombre));
            const QString metodo = QString::fromLatin1(e.metodo);
            connect(a, &QAction::triggered, this, [this, a, metodo] {
                // The entries run the open dashboard's handlers; with none
                // open, "Abrir" opens it again.
                if (QWidget* dash = GetFormByName(QStringLiteral("fGENEDASH")))
                    EjecutarMetodoPorNombre(dash, metodo, a);
                else if (a->objectName() == QLatin1String("AbrirMiDashboard")) {
                    AbrirMiDashboard();
                    if (QWidget* abierto = GetFormByName(QStringLiteral("fGENEDASH")))
                        EjecutarMetodoPorNombre(abierto, QStringLiteral("MostrarMiDashboardClick"), a);
                }
            });
        }
        const QList<QAction*> actuales = aplicacion->actions();
        auto* separador = new QAction(principal);
        separador->setSeparator(true);
        // The separator becomes entry 5 and the submenu entry 6, right behind it, which is why the
        // list is read again for the second insertion. In a shorter menu value() gives null, and
        // inserting before null appends: with three entries they become 3 and 4.
        aplicacion->insertAction(actuales.value(5), separador);
        aplicacion->insertAction(aplicacion->actions().value(6), sub->menuAction());
    }
    if (aplicacion)
        if (QAction* dash = itemPorNombre(aplicacion, QStringLiteral("MiDashboard")); dash && dash->menu())
            for (QAction* a : dash->menu()->actions())
                a->setEnabled(true);
    if (EstadoMiDashboard != QLatin1String("Oculto")) {
        // One dashboard: the open one is brought back. A new one shows
        // minimised with "Minimizado", normal otherwise.
        if (!ClaseVentana(QStringLiteral("fGENEDASH")))
            RegistrarClaseVentana(QStringLiteral("fGENEDASH"), []() -> QWidget* { return new TfGENEDASH; });
        QWidget* w = GetFormByName(QStringLiteral("fGENEDASH"));
        const bool nuevo = !w;
        if (nuevo)
            w = ServiciosVentanasPrograma().LlamarPrograma(QStringLiteral("fGENEDASH"), QString());
        // Inside the MDI area the frame is what must be restored or minimised; a dashboard
        // standing alone is its own frame.
        QWidget* marco = w ? qobject_cast<QMdiSubWindow*>(w->parentWidget()) : nullptr;
        if (w && !marco)
            marco = w;
        // A new one is shown normal first, so that restoring it later gives
        // its full size.
        if (marco && (nuevo || EstadoMiDashboard != QLatin1String("Minimizado")))
            marco->showNormal();
        if (marco && nuevo && EstadoMiDashboard == QLatin1String("Minimizado"))
            marco->showMinimized();
    }
    // "Oculto" suppresses only the first opening: the entries have been added, and a later call
    // finds "Activado" and opens the dashboard.
    if (EstadoMiDashboard == QLatin1String("Oculto"))
        EstadoMiDashboard = QStringLiteral("Activado");
}

void TfGENEINIC::ShowPopUpMenu(QMenu* PopUpMenu, QWidget* Control, const QString&)
{
    if (!PopUpMenu || !Control)
        return;
    // Opens at the control's lower left corner. popup() returns at once, without waiting for a
    // choice.
    PopUpMenu->popup(Control->mapToGlobal(QPoint(0, Control->height())));
}
