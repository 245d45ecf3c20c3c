// Form configuration: every window is brought to the program's conventions
// by one call (scaling, record-action pop-up, table names, number templates,
// rights, standard handlers, hidden controls, translation, look).
#include "components/QZLDBGrid.h"
#include "components/QZLQuery.h"
#include "components/QZLTable.h"
#include "genew/helpers/CursorEspera.h"
#include "genew/helpers/PlantillasNumero.h"
#include "genew/helpers/Sistema.h"
#include "genew/helpers/Valores.h"
#include "genew/framework/Aplicacion.h"
#include "genew/framework/RutinasGenerales.h"
#include "genew/framework/Proveedores.h"
#include "genew/framework/ServiciosSQL.h"
#include "genew/framework/AjustesArranque.h"
#include "genew/framework/TfGENEINIC.h"
#include "genew/framework/ServiciosVentanas.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Numbers.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DBControls.h"
#include "platform/data/DBGrid.h"
#include "platform/data/DataSource.h"
#include "platform/report/QuickRep.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QChildEvent>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QEvent>
#include <QFrame>
#include <QIcon>
#include <QGuiApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <functional>

namespace {


// Prepares a window once its components exist. ConfigurarForm walks through numbered steps that
// change widgets, fields and datasets, then hands over to ConfigurarFormFinal, which hides and
// translates, and to ConfigurarAspecto. Parts are found by object name or by type, so a window
// that lacks one passes over that step. Work that must happen later is left to event filters and
// item delegates owned by the window's objects, or to lambdas that call back into the service's
// standard handlers. User rights and hidden controls are read through the data module and are
// skipped while it is unavailable. The step order matters: rights are looked up by title before
// translation, and added menu items exist before texts are translated.
QObject* componente(QObject* propietario, const QString& nombre)
{
    return propietario ? BuscarComponente(propietario, nombre, true) : nullptr;
}

// The menu an item sits in (the first menu, not the item's own sub-menu).
QWidget* menuPadre(QAction* a)
{
    // An action that opens a sub-menu is associated with that sub-menu too, so a menu whose own
    // menuAction is this action is passed over. The result is null when the action sits in neither
    // a menu nor a menu bar.
    for (QObject* o : a->associatedObjects()) {
        if (auto* m = qobject_cast<QMenu*>(o); m && m->menuAction() != a)
            return m;
        if (auto* b = qobject_cast<QMenuBar*>(o))
            return b;
    }
    return nullptr;
}

// A named menu entry may be a plain action or a whole sub-menu. For a sub-menu the action that
// represents it in its parent is returned, so callers can use both kinds as an anchor.
QAction* accionDe(QObject* o)
{
    if (auto* m = qobject_cast<QMenu*>(o))
        return m->menuAction();
    return qobject_cast<QAction*>(o);
}

// Inserts an item right after another in the same menu.
void insertarTras(QWidget* menu, QAction* ancla, QAction* nueva)
{
    const QList<QAction*> acciones = menu->actions();
    // Qt can insert before an action but not after one, so the anchor's successor is used. With A,
    // B, C and anchor B, i is 1 and the new item goes before C. An anchor that is last, or not in
    // this menu (i is -1), makes the item go to the end.
    const int i = acciones.indexOf(ancla);
    if (i >= 0 && i + 1 < acciones.size())
        menu->insertAction(acciones[i + 1], nueva);
    else
        menu->addAction(nueva);
}

// What the configuration installed on a window: the standard handlers it
// lacked, run from the window's events.
class ManejadoresForm : public QObject {
public:
    // The form is the parent, so this object dies with it and m_form needs no guard. The service
    // has a lifetime of its own and is held in a QPointer: once it is gone the filter lets events
    // through untouched.
    ManejadoresForm(QWidget* form, TfGENEINIC* servicio) : QObject(form), m_form(form), m_servicio(servicio)
    {
        setObjectName(QStringLiteral("ManejadoresForm"));
    }
    // Both switches start off and are set by ConfigurarForm: closeQuery when the window publishes
    // no FormCloseQuery, lateral in the side-by-side interface mode for windows other than the
    // main one.
    bool closeQuery = false;
    bool lateral = false;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (watched != m_form || !m_servicio)
            return false;
        switch (e->type()) {
        case QEvent::Close:
            // The standard query answers through the reference. On a refusal the event must be
            // both ignored, which keeps the window open, and consumed, so that the window's own
            // closeEvent does not run and accept it.
            if (closeQuery && !m_cerrandoSinPreguntar) {
                bool puede = true;
                m_servicio->FormCloseQueryStandard(m_form, puede);
                if (!puede) {
                    e->ignore();
                    return true;
                }
            }
            break;
        case QEvent::Resize:
            m_servicio->OnFormResize(m_form);
            break;
        case QEvent::WindowActivate:
            if (lateral)
                m_servicio->FormActivateLateral(m_form);
            break;
        default:
            break;
        }
        // Returning false lets the window go on to process the event itself; a refused close is
        // the one case that is stopped here.
        return false;
    }

public:
    // Set when the user has no access to the window, so that the close ordered by ConfigurarForm
    // cannot be held up by the standard question.
    bool m_cerrandoSinPreguntar = false;

private:
    QWidget* m_form;
    QPointer<TfGENEINIC> m_servicio;
};

// The double click of a plain edit field runs the framework's search.
class DobleClicEdit : public QObject {
public:
    // One instance serves the edits of a window that qualify; the edit concerned is known from the
    // watched object passed on to OnDblClick.
    DobleClicEdit(QWidget* form, TfGENEINIC* servicio) : QObject(form), m_servicio(servicio)
    {
        setObjectName(QStringLiteral("DobleClicEdit"));
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == QEvent::MouseButtonDblClick && m_servicio)
            m_servicio->OnDblClick(watched);
        // The event is not consumed, so the edit still performs its normal double-click behaviour
        // after the search has run.
        return false;
    }

private:
    QPointer<TfGENEINIC> m_servicio;
};

// A list or combo item drawn by the framework: the item's text translated,
// at the top-left corner of its rectangle filled with the item's background.
class DelegadoItemTraducido : public QStyledItemDelegate {
public:
    DelegadoItemTraducido(int altura, QObject* padre) : QStyledItemDelegate(padre), Altura(altura)
    {
        // The name is what finds this delegate again later. The class has no Q_OBJECT macro, so a
        // lookup by type alone would also match its Qt base class; keep the name equal to the one
        // ConfigurarForm searches for.
        setObjectName(QStringLiteral("OnDrawItemStandard"));
    }
    void paint(QPainter* p, const QStyleOptionViewItem& opcion, const QModelIndex& indice) const override
    {
        // Selection decides both the fill and the pen colour, so the text stays legible on a
        // highlighted row. Translation happens at paint time and the model keeps its original
        // text, so code that compares or stores item texts is not affected by the language.
        const bool marcado = opcion.state & QStyle::State_Selected;
        p->fillRect(opcion.rect, opcion.palette.color(marcado ? QPalette::Highlight : QPalette::Base));
        p->setPen(opcion.palette.color(marcado ? QPalette::HighlightedText : QPalette::Text));
        p->setFont(opcion.font);
        p->drawText(opcion.rect, Qt::AlignLeft | Qt::AlignTop, TraducirTexto(indice.data(Qt::DisplayRole).toString()));
    }
    QSize sizeHint(const QStyleOptionViewItem& opcion, const QModelIndex& indice) const override
    {
        // The width comes from the base class and the height from Altura alone. Altura is read on
        // each call, which lets ConfigurarForm change it after the delegate has been installed.
        return QSize(QStyledItemDelegate::sizeHint(opcion, indice).width(), Altura);
    }
    int Altura;
};

// A view still drawn by the delegate Qt gave it (the window drew nothing of
// its own).
bool delegadoPropio(QAbstractItemView* vista)
{
    QAbstractItemDelegate* d = vista ? vista->itemDelegate() : nullptr;
    if (!d)
        return false;
    // Qt's combo delegates are private classes that cannot be named in a cast, hence the
    // comparison by class name. DelegadoItemTraducido, having no Q_OBJECT macro, reports
    // QStyledItemDelegate and so counts here as a Qt delegate; lists therefore need the extra
    // check by object name. A missing view or delegate gives false.
    const QByteArray clase = d->metaObject()->className();
    return clase != "QComboBoxDelegate" && clase != "QComboMenuDelegate" && clase != "QStyledItemDelegate"
           && clase != "QItemDelegate";
}

// Returns the window's single handler object, creating it on first use. The event filter is
// installed at creation only, so configuring a window again does not make its events run twice.
// The search stays with direct children so that the handler of a form nested inside this one is
// not taken by mistake.
ManejadoresForm* manejadores(QWidget* form, TfGENEINIC* servicio)
{
    if (auto* m = form->findChild<ManejadoresForm*>(QStringLiteral("ManejadoresForm"), Qt::FindDirectChildrenOnly))
        return m;
    auto* m = new ManejadoresForm(form, servicio);
    form->installEventFilter(m);
    return m;
}

// The frame a window is closed through: its child frame when it has one.
QWidget* marco(QWidget* w)
{
    // Inside an MDI area the sub-window frame has to be closed; closing the inner widget alone
    // could leave an empty frame behind.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget()))
        return sub;
    return w;
}

QString tituloForm(QWidget* w)
{
    // An explicit TituloForm property wins over the visible caption, so the title used for the
    // rights lookup can stay fixed while the caption changes.
    const QVariant t = w->property("TituloForm");
    return t.isValid() ? t.toString() : w->windowTitle();
}

bool esModuloDatos(QObject* o) { return o && !o->isWidgetType(); }

}  // namespace

QString TfGENEINIC::ReasignaPlantilla(const QString& NombreCampo) { return PlantillaNumerica(NumeroPlantilla(NombreCampo)); }

// The first match decides, so the order is the rule: PRECIO, then IMPORTE, then the configured
// fragments of templates 1 to 5, then TOTAL, and 0 when nothing fits. "PrecioTotal" gives 2 and
// "ImporteTotal" gives 3, whatever is configured. TOTAL comes after the lists so that a configured
// fragment can claim such a name first. Upper-casing both sides makes the comparison ignore case.
int TfGENEINIC::NumeroPlantilla(const QString& NombreCampo)
{
    const QString n = NombreCampo.toUpper();
    if (n.contains(QLatin1String("PRECIO")))
        return 2;
    if (n.contains(QLatin1String("IMPORTE")))
        return 3;
    for (int i = 1; i <= 5; ++i)
        for (const QString& fragmento : CamposPlantillaNumerica(i))
            if (!fragmento.trimmed().isEmpty() && n.contains(fragmento.trimmed().toUpper()))
                return i;
    if (n.contains(QLatin1String("TOTAL")))
        return 3;
    return 0;
}

// Reaches the fields at whatever depth they hang below Sender, including those owned by its
// datasets. A null Sender is accepted and does nothing.
void TfGENEINIC::ReasignaPlantillaComponentes(QObject* Sender)
{
    if (!Sender)
        return;
    for (TField* f : Sender->findChildren<TField*>())
        ReasignaPlantillaComponente(f);
}

void TfGENEINIC::ReasignaPlantillaComponente(QObject* Componente)
{
    auto* campo = qobject_cast<TField*>(Componente);
    if (!campo)
        return;
    if (auto* num = qobject_cast<TNumericField*>(campo)) {
        // The mask "#,###.##" acts as the mark of a field nobody has formatted. Another mask is
        // taken as a deliberate choice and kept. A field named "PrecioVenta" with the mark
        // receives template 2.
        if (num->DisplayFormat == QLatin1String("#,###.##"))
            num->DisplayFormat = ReasignaPlantilla(campo->FieldName());
        return;
    }
    if (auto* fecha = qobject_cast<TDateTimeField*>(campo)) {
        // The test reads the component's object name, not the field name, so a field called "Hora"
        // is recognised only if its component name contains that word too. The edit mask is
        // cleared along with the format change, so the previous mask does not remain on a field
        // that now shows a time.
        if (campo->objectName().toUpper().contains(QLatin1String("HORA"))) {
            fecha->DisplayFormat = QStringLiteral("HH:MM:SS");
            fecha->EditMask.clear();
        }
    }
}

void TfGENEINIC::ReasignaPlantillaInforme(qr::TQuickRep& Informe)
{
    const QString estandar = QStringLiteral("#,###.##");
    for (const auto& banda : Informe.Bands())
        for (const auto& control : banda->Controls()) {
            // The same mark as in fields selects what may change. A database text is classified by
            // its field name, an expression by its whole text: "SUM(Importe)" contains IMPORTE and
            // takes template 3. In an expression that mentions both PRECIO and IMPORTE, the price
            // template wins.
            if (auto* texto = dynamic_cast<qr::TQRDBText*>(control.get()); texto && texto->Mask == estandar)
                texto->Mask = ReasignaPlantilla(texto->DataField);
            else if (auto* expresion = dynamic_cast<qr::TQRExpr*>(control.get()); expresion && expresion->Mask == estandar)
                expresion->Mask = ReasignaPlantilla(expresion->Expression.Texto());
        }
}

void TfGENEINIC::ReasignaHint(QWidget* Componente)
{
    if (!Componente)
        return;
    {
        CursorEspera espera;
        // The hint is "window.control", the same form in which ReasignaVisible looks up controls
        // to hide, so an administrator can read from the screen the entry to put in the setting.
        // Unnamed widgets could not be addressed that way and get no hint.
        for (QWidget* w : Componente->findChildren<QWidget*>())
            if (!w->objectName().isEmpty())
                w->setToolTip(Componente->objectName() + QLatin1Char('.') + w->objectName());
    }
    // The list is filled here only while it is empty, so entries already in memory are not
    // overwritten by the stored setting.
    if (ListaControlesNoVisibles.Count() == 0 && ServiciosVentanasPrograma().ModuloDatosDisponible()) {
        QString v = ServiciosVentanasPrograma().LeerConfiguracionUsuario(
            CodigoUsuarioActual, QStringLiteral("ControlesNoVisibles"), QString());
        ListaControlesNoVisibles.SetText(v.replace(QLatin1Char(','), QStringLiteral("\r\n")));
    }
}

// Hides the controls and grid columns named in the user's ControlesNoVisibles setting. The list is
// read again on each call and replaces the one in memory; an empty setting returns early and
// leaves both the window and the list as they were.
void TfGENEINIC::ReasignaVisible(QWidget* Componente)
{
    if (!Componente || !ServiciosVentanasPrograma().ModuloDatosDisponible())
        return;
    QString v = ServiciosVentanasPrograma().LeerConfiguracionUsuario(CodigoUsuarioActual,
                                                                    QStringLiteral("ControlesNoVisibles"), QString());
    if (v.isEmpty())
        return;
    // The setting is one comma-separated line, while the list holds one entry per line:
    // "fA.Edit1,fA.Edit2" becomes two entries. Blanks around the commas are not removed here and
    // would become part of the entry.
    ListaControlesNoVisibles.SetText(v.replace(QLatin1Char(','), QStringLiteral("\r\n")));
    const QString dueno = Componente->objectName();
    auto listado = [&](const QString& e) { return ListaControlesNoVisibles.IndexOf(e) >= 0; };
    for (QWidget* w : Componente->findChildren<QWidget*>()) {
        // The guard is inside the loop, so a control that throws is passed over and the remaining
        // ones are still treated.
        try {
            if (w->objectName().isEmpty())
                continue;
            if (listado(dueno + QLatin1Char('.') + w->objectName())) {
                // A page's parent is the stacked widget inside the QTabWidget, so the tab control
                // is two levels up. The tab itself is hidden, because hiding just the page would
                // leave a tab that can still be chosen. A widget that sits there but is not a page
                // goes on to be hidden in the ordinary way.
                if (auto* tabs = qobject_cast<QTabWidget*>(w->parentWidget() ? w->parentWidget()->parentWidget() : nullptr)) {
                    const int i = tabs->indexOf(w);
                    if (i >= 0) {
                        tabs->setTabVisible(i, false);
                        continue;
                    }
                }
                w->setVisible(false);
            }
            if (auto* grid = qobject_cast<TDBGrid*>(w)) {
                TDataSet* ds = grid->DataSource() ? grid->DataSource()->DataSet() : nullptr;
                // A column's entry is window, grid, then dataset name and field name joined
                // without a dot. For window fA, grid Grid1, dataset Table1 and field Nombre it is
                // "fA.Grid1.Table1Nombre".
                const QString prefijo = dueno + QLatin1Char('.') + grid->objectName() + QLatin1Char('.');
                for (int c = 0; c < grid->Columns().Count(); ++c) {
                    const QString campo = grid->Columns().Items(c)->FieldName;
                    bool ocultar = false;
                    if (ds)
                        ocultar = listado(prefijo + ds->objectName() + campo);
                    else
                        for (int i = 0; i < ListaControlesNoVisibles.Count() && !ocultar; ++i)
                            ocultar = ListaControlesNoVisibles[i].startsWith(prefijo)
                                      && ListaControlesNoVisibles[i].endsWith(campo);
                    // Columns are hidden, never shown again here: one that the window itself made
                    // invisible stays so even when it is not in the list.
                    if (ocultar) {
                        grid->Columns().Items(c)->Visible = false;
                        grid->Columns().Changed();
                    }
                }
            }
        } catch (const std::exception&) {
        }
    }
}

void TfGENEINIC::ReasignaSoloLectura(QObject* Componente)
{
    if (!Componente || !ServiciosVentanasPrograma().ModuloDatosDisponible())
        return;
    CursorEspera espera;
    // The search also returns plain TADOQuery objects; those are left writable, and just the
    // framework's own tables and queries become read-only.
    for (TADOQuery* q : Componente->findChildren<TADOQuery*>())
        if (qobject_cast<TQZLTable*>(q) || qobject_cast<TQZLQuery*>(q))
            q->SetReadOnly(true);
}

void TfGENEINIC::SetInternacionalizacion(QWidget* Componente, const QString& Idioma)
{
    // An empty argument means the working language. When there is none either, the window keeps
    // the texts it was designed with.
    const QString idioma = Idioma.isEmpty() ? CodigoIdiomaActual : Idioma;
    if (!Componente || idioma.isEmpty())
        return;
    if (!Componente->windowTitle().isEmpty())
        Componente->setWindowTitle(TraducirTexto(Componente->windowTitle()));
    for (QObject* o : Componente->findChildren<QObject*>()) {
        // An object is a label, a button or an action, so one branch at most applies. Empty texts
        // are passed over, and separators are excluded because they have nothing to translate.
        if (auto* l = qobject_cast<QLabel*>(o); l && !l->text().isEmpty())
            l->setText(TraducirTexto(l->text()));
        else if (auto* b = qobject_cast<QAbstractButton*>(o); b && !b->text().isEmpty())
            b->setText(TraducirTexto(b->text()));
        else if (auto* a = qobject_cast<QAction*>(o); a && !a->text().isEmpty() && !a->isSeparator())
            a->setText(TraducirTexto(a->text()));
        // Tested apart from the chain above, since a label or button can carry a tool tip as well
        // as a text, and other widgets may have a tool tip alone.
        if (auto* w = qobject_cast<QWidget*>(o); w && !w->toolTip().isEmpty())
            w->setToolTip(TraducirTexto(w->toolTip()));
    }
}

void TfGENEINIC::ConfiguracionPersonalManager()
{
    // The rights check comes first; without authorisation nothing is opened.
    if (ServiciosVentanasPrograma().AccesoProgramaAutorizado(CodigoUsuarioActual,
                                                             QStringLiteral("Configuración Personal"), QString()))
        ServiciosVentanasPrograma().LlamarPrograma(QStringLiteral("fGENECUSR"), QString());
}

// Sorts a client dataset through an index built for the clicked column, turning the direction
// round on each successful click. State between clicks lives in two properties of the grid: the
// index in use and the direction to use next. Grids over another kind of dataset, and memo
// columns, are left alone.
void TfGENEINIC::DBGridTitleClickStandard(TDBGrid* DBGrid, TColumn* Column)
{
    auto* datos = DBGrid ? qobject_cast<TClientDataSet*>(DBGrid->DataSet()) : nullptr;
    TField* campo = Column ? Column->Field() : nullptr;
    // A row being typed is not carried off to another place by a sort; a
    // calculated column has no stored values to sort.
    if (!datos || !campo || datos->State() != dsBrowse || campo->FieldKind() != fkData)
        return;
    const TFieldType tipo = campo->DataType();
    if (tipo == ftMemo || tipo == ftWideMemo || tipo == ftFmtMemo)
        return;
    // The direction belongs to the grid, not to the column. With no property yet the sort is
    // ascending: a first click on Nombre builds "NombreAscendente", a second one
    // "NombreDescendente".
    const bool descendente = DBGrid->property("ProximaOrdenacion").toString() == QLatin1String("Descendente");
    try {
        // The index of the previous click goes; an index of the window's
        // own stays defined for the window.
        const QString anterior = DBGrid->property("IndiceOrdenacionTitulo").toString();
        const QString nombre = campo->FieldName()
                               + (descendente ? QStringLiteral("Descendente") : QStringLiteral("Ascendente"));
        datos->AddIndex(nombre, campo->FieldName(), descendente ? ixDescending : 0);
        datos->SetIndexName(nombre);
        // The old index is deleted after the dataset has moved to the new one, since it was the
        // active index until then. The name comparison keeps the index just selected from being
        // deleted.
        if (!anterior.isEmpty() && anterior.compare(nombre, Qt::CaseInsensitive) != 0)
            datos->DeleteIndex(anterior);
        // The properties are written last, so if building or selecting the index throws, the grid
        // still remembers its previous index and the same direction is tried again on the next
        // click.
        DBGrid->setProperty("IndiceOrdenacionTitulo", nombre);
        DBGrid->setProperty("ProximaOrdenacion",
                            descendente ? QStringLiteral("Ascendente") : QStringLiteral("Descendente"));
        // Shows the start of the new order instead of staying on the former row, wherever that has
        // moved to.
        datos->First();
    } catch (const Exception& e) {
        HandleApplicationException(e, DBGrid);
    }
}

TColumn* TfGENEINIC::GetDBGridColumn(TDBGrid* DBGrid, const QString& NombreCampo)
{
    if (!DBGrid)
        return nullptr;
    // The name must match exactly, including case; with duplicate columns the first one is
    // returned, and null when none fits.
    for (int i = 0; i < DBGrid->Columns().Count(); ++i)
        if (TColumn* c = DBGrid->Columns().Items(i); c && c->FieldName == NombreCampo)
            return c;
    return nullptr;
}

void TfGENEINIC::SetActiveTab(QTabWidget* PageControl, QWidget* Pagina)
{
    if (!PageControl)
        return;
    // A page that is hidden, or that does not belong to this control (indexOf gives -1), cannot be
    // made current. The first visible tab is chosen instead, and with no visible tab the selection
    // does not change.
    const int i = PageControl->indexOf(Pagina);
    if (i >= 0 && PageControl->isTabVisible(i)) {
        PageControl->setCurrentIndex(i);
        return;
    }
    for (int j = 0; j < PageControl->count(); ++j)
        if (PageControl->isTabVisible(j)) {
            PageControl->setCurrentIndex(j);
            return;
        }
}

void TfGENEINIC::DocumentacionSigueRegistro(QWidget* Form)
{
    // Does nothing unless the fGENEDOCE window is open, so scrolling through records costs little
    // otherwise. When it is open, the window's own menu handler is run, with the menu item as
    // sender, as if the user had chosen it again.
    if (Form && ServiciosVentanasPrograma().ModuloDatosDisponible() && GetFormByName(QStringLiteral("fGENEDOCE")))
        EjecutarMetodoPorNombre(Form, QStringLiteral("DocumentacionElectronica1Click"),
                                componente(Form, QStringLiteral("DocumentacionElectronica1")));
}

QWidget* TfGENEINIC::GetFormByName(const QString& NombreForm) const
{
    // Looks among the main window's MDI children, so a window shown outside that area is not
    // found. If two share a name, the one created first is returned.
    if (QMdiArea* mdi = MainFormMdiArea())
        for (QMdiSubWindow* s : mdi->subWindowList(QMdiArea::CreationOrder))
            if (s->widget() && s->widget()->objectName() == NombreForm)
                return s->widget();
    return nullptr;
}

namespace {

// The main window's children, the most recently active first; a window the
// tab bar has just taken comes last, whatever Qt made of it meanwhile.
QList<QMdiSubWindow*> hijasPorActividad(QMdiArea* mdi, QMdiSubWindow* aceptada)
{
    // Qt lists the most recently activated window last, so the list is turned round to bring it
    // first.
    QList<QMdiSubWindow*> hijas = mdi->subWindowList(QMdiArea::ActivationHistoryOrder);
    std::reverse(hijas.begin(), hijas.end());
    if (aceptada) {
        // The accepted window is taken out before being appended, so it appears once and its place
        // at the end is certain; MinimizarVentanasIA relies on that to spare it.
        hijas.removeAll(aceptada);
        hijas.append(aceptada);
    }
    return hijas;
}

bool esVentanaIA(const QMdiSubWindow* s)
{
    return s && s->widget() && s->widget()->objectName() == QLatin1String("fGENECIAG");
}

// The tabbed view keeps every child maximised and cannot minimise one (asked
// to, Qt brings it to the front instead): there the window is put behind the
// most recently active window that is not an assistant's.
void minimizarHija(QMdiArea* mdi, QMdiSubWindow* s)
{
    if (mdi->viewMode() != QMdiArea::TabbedView) {
        s->showMinimized();
        return;
    }
    // In the tabbed view a window that is not active is already behind another, so there is
    // nothing to do.
    if (mdi->activeSubWindow() != s)
        return;
    // If the remaining windows are hidden or are assistants', no candidate is found and the window
    // stays in front.
    for (QMdiSubWindow* otra : hijasPorActividad(mdi, nullptr))
        if (otra != s && !esVentanaIA(otra) && !otra->isHidden()) {
            mdi->setActiveSubWindow(otra);
            return;
        }
}

// Tells of every child window the child area takes, once Qt is done adding
// it (a child may not be fully built when it is added).
class VigilanteHijasNuevas final : public QObject {
public:
    // The area is the parent, so the watcher lives as long as what it watches, and creating it is
    // enough to start watching.
    VigilanteHijasNuevas(QWidget* area, std::function<void(QMdiSubWindow*)> aviso)
        : QObject(area), m_aviso(std::move(aviso))
    {
        area->installEventFilter(this);
    }
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::ChildAdded) {
            // Two things can happen before the deferred call: the child may be destroyed, which
            // the QPointer turns into null, and its construction may finish, which is why the cast
            // to QMdiSubWindow waits until then. Other kinds of children fail the cast and are not
            // reported.
            QPointer<QObject> hija = static_cast<QChildEvent*>(e)->child();
            QTimer::singleShot(0, this, [this, hija] {
                if (auto* s = qobject_cast<QMdiSubWindow*>(hija.data()))
                    m_aviso(s);
            });
        }
        return QObject::eventFilter(o, e);
    }

private:
    std::function<void(QMdiSubWindow*)> m_aviso;
};

}  // namespace

void TfGENEINIC::MinimizarVentanasIA()
{
    MinimizarVentanasIA(nullptr);
}

void TfGENEINIC::MinimizarVentanasIA(QMdiSubWindow* Aceptada)
{
    QMdiArea* mdi = MainFormMdiArea();
    if (!mdi)
        return;
    const QList<QMdiSubWindow*> hijas = hijasPorActividad(mdi, Aceptada);
    // The last window of the list is never minimised, so the count starts at size minus 2. With A,
    // an assistant and a newly accepted assistant, size is 3, the loop starts at 1, puts the first
    // assistant away and spares the new one. With one window or none it does not run.
    for (int i = int(hijas.size()) - 2; i >= 0; --i)
        if (esVentanaIA(hijas[i]))
            minimizarHija(mdi, hijas[i]);
}

void TfGENEINIC::CamposUsuarioClick(QObject* Sender)
{
    QWidget* ventana = nullptr;
    if (auto* a = qobject_cast<QAction*>(Sender)) {
        // An action has no window of its own, so its parents are climbed until the nearest form. A
        // widget sender is either the form itself or a control whose form is looked up.
        for (QObject* p = a->parent(); p && !ventana; p = p->parent())
            if (auto* w = qobject_cast<QWidget*>(p); w && EsFormulario(w))
                ventana = w;
    } else if (auto* w = qobject_cast<QWidget*>(Sender)) {
        ventana = EsFormulario(w) ? w : FormularioDeControl(w);
    }
    if (!ventana)
        return;
    TDataSet* ds = nullptr;
    // The grid holding the focus tells which records the user is working on, so its dataset comes
    // first. DataSource1 is the fallback when the focus is elsewhere or the grid has no data
    // source.
    if (auto* grid = qobject_cast<TDBGrid*>(ventana->focusWidget()); grid && grid->DataSource())
        ds = grid->DataSource()->DataSet();
    else if (auto* dsrc = qobject_cast<TDataSource*>(componente(ventana, QStringLiteral("DataSource1"))))
        ds = dsrc->DataSet();
    // A closed dataset, or one with a row being edited or inserted, is refused: the user fields
    // are shown for a record at rest.
    if (!ds || ds->State() != TDataSetState::dsBrowse)
        return;
    Seam<ServiciosRegistros>::get().VisualizarCamposUsuarioRegistro(ds);
}

void TfGENEINIC::FiltrarRegistrosporContieneAClick(QObject* Sender)
{
    QWidget* ventana = nullptr;
    // A window already marked by ConfigurarForm is accepted even if EsFormulario does not
    // recognise it. The window's own value-filter handler then does the work; it receives the
    // "contains" item as sender, which lets it tell the two filters apart.
    for (QObject* p = Sender ? Sender->parent() : nullptr; p && !ventana; p = p->parent())
        if (auto* w = qobject_cast<QWidget*>(p); w && (EsFormulario(w) || w->property("ConfiguradoFramework").toBool()))
            ventana = w;
    if (ventana)
        EjecutarMetodoPorNombre(ventana, QStringLiteral("FiltrarRegistrosporValorClick"), Sender);
}

void TfGENEINIC::pbContextMenuPanelControlClick(QObject* Sender)
{
    auto* boton = qobject_cast<QWidget*>(Sender);
    QWidget* form = boton ? FormularioDeControl(boton) : nullptr;
    auto* popup = qobject_cast<QMenu*>(componente(form, QStringLiteral("PopupMainMenu1")));
    auto* ficha = qobject_cast<QMenu*>(componente(form, QStringLiteral("Ficha1")));
    // A missing button or form makes the lookup return null, so this one test also covers them and
    // the button can be used below without a further check.
    if (!popup)
        return;
    if (ficha) {
        const QList<QAction*> origen = ficha->actions();
        const QList<QAction*> destino = popup->actions();
        for (int i = 0; i < origen.size() && i < destino.size(); ++i) {
            destino[i]->setVisible(origen[i]->isVisible());
            destino[i]->setEnabled(origen[i]->isEnabled());
        }
    }
    // The menu opens one pixel under the button and 148 to the left of its left edge. For a button
    // at global position 600, 100 with a height of 9, that is 452, 110.
    const QPoint p = boton->mapToGlobal(QPoint(0, 0));
    popup->popup(QPoint(p.x() - 148, p.y() + boton->height() + 1));
}

// The entry point for a window. The steps that add menu items first look for the item's name, so a
// second call finds it and does not add it twice; the object names given below must therefore stay
// the same as those tested.
void TfGENEINIC::ConfigurarForm(QWidget* Sender, const QString& Opciones)
{
    if (!Sender || esModuloDatos(Sender))
        return;
    const TStartupSettings& s = StartupSettings();
    // Lets FiltrarRegistrosporContieneAClick recognise the window when it climbs from a menu item
    // to its parents.
    Sender->setProperty("ConfiguradoFramework", true);

    // 1. Scaling: a window with a Tag keeps its design size.
    if (Sender->property("Tag").toInt() == 0)
        EscalaFormulario(Sender, s.MagnificacionDPI, true);

    // 2. A fixed-size window keeps its size: the frame is the window
    // manager's here, so the client area needs no allowance for it.
    if (Sender->property("BorderStyle").toString() == QLatin1String("bsSingle"))
        Sender->setFixedSize(Sender->size());

    // 3. The ask-the-AI item after the SQL queries of the main window.
    if (componente(Sender, QStringLiteral("MainMenu1")) && !componente(Sender, QStringLiteral("ConsultarIA"))) {
        if (QAction* consultas = accionDe(componente(Sender, QStringLiteral("ConsultasSQL1")))) {
            auto* item = new QAction(QStringLiteral("Consultar a la IA"), Sender);
            item->setObjectName(QStringLiteral("ConsultarIA"));
            connect(item, &QAction::triggered, this, [] {
                QString respuesta;
                AbrirConsultaIA(QString(), QString(), respuesta);
            });
            QWidget* menu = menuPadre(consultas);
            // When the anchor sits in no menu, the item goes to the main menu itself, where
            // insertarTras finds no anchor and appends it.
            if (!menu)
                menu = qobject_cast<QWidget*>(componente(Sender, QStringLiteral("MainMenu1")));
            insertarTras(menu, consultas, item);
        }
    }

    // 4. The record-action pop-up and the button that shows it.
    auto* ficha = qobject_cast<QMenu*>(componente(Sender, QStringLiteral("Ficha1")));
    auto* panelControl = qobject_cast<QWidget*>(componente(Sender, QStringLiteral("PanelControl")));
    if (ficha && panelControl && !componente(Sender, QStringLiteral("PopupMainMenu1"))) {
        auto* popup = new QMenu(Sender);
        popup->setObjectName(QStringLiteral("PopupMainMenu1"));
        if (Sender->objectName() != QLatin1String("fGENEUSER")) {
            // For an empty menu value(0) gives null, and Qt then appends instead of inserting.
            // Both new actions go before the same original one, so the result reads: user fields,
            // separator, former first item.
            QAction* primero = ficha->actions().value(0);
            auto* campos = new QAction(TraducirTexto(QStringLiteral("Campos de Usuario")), Sender);
            campos->setObjectName(QStringLiteral("CamposUsuario"));
            campos->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Plus));
            connect(campos, &QAction::triggered, this, [this, campos] { CamposUsuarioClick(campos); });
            auto* separador = new QAction(Sender);
            separador->setSeparator(true);
            ficha->insertAction(primero, campos);
            ficha->insertAction(primero, separador);
        }
        // The copy is made after the insertion above, so the user-fields item appears in the
        // pop-up as well.
        for (QAction* a : ficha->actions()) {
            QAction* copia = nullptr;
            if (a->isSeparator()) {
                copia = popup->addSeparator();
            } else {
                copia = popup->addAction(TraducirTexto(a->text()));
                copia->setShortcut(a->shortcut());
                // A copy holds no logic: it triggers the original action, whose handlers see the
                // original as sender.
                connect(copia, &QAction::triggered, a, &QAction::trigger);
            }
        }
        QWidget* padre = panelControl->parentWidget() ? panelControl->parentWidget() : Sender;
        auto* panel = new QFrame(padre);
        panel->setObjectName(QStringLiteral("PanelPopupMainMenu1"));
        panel->setFrameShape(QFrame::NoFrame);
        // The strip is 17 wide, so starting 8 left of the middle centres it: in a parent 400 wide
        // it begins at 192. It is placed beside PanelControl in the same parent, and is therefore
        // raised at the end so that its siblings do not cover it.
        panel->setGeometry(padre->contentsRect().width() / 2 - 8, 1, 17, 9);
        auto* boton = new QToolButton(panel);
        boton->setObjectName(QStringLiteral("pbContextMenuPanelControl"));
        boton->setAutoRaise(true);
        boton->setIcon(QIcon(BMPContextMenuPanelControl));
        boton->setIconSize(BMPContextMenuPanelControl.size());
        boton->setToolButtonStyle(Qt::ToolButtonIconOnly);
        boton->setGeometry(0, -1, panel->width(), panel->height());
        boton->setToolTip(QStringLiteral("Pulse para ver las opciones disponibles"));
        connect(boton, &QToolButton::clicked, this, [this, boton] { pbContextMenuPanelControlClick(boton); });
        panel->raise();
    }

    // 5. The "contains" filter beside the value filter, in the same menu,
    // for windows whose value filter can run it.
    if (!componente(Sender, QStringLiteral("FiltrarRegistrosporContieneA"))
        && ExisteMetodoPublicado(Sender, QStringLiteral("FiltrarRegistrosporValorClick"))) {
        // The equal-value item is the preferred neighbour; the general filter item is used when
        // the window lacks it. With neither, or when the one found sits in no menu, nothing is
        // added.
        QAction* filtro = accionDe(componente(Sender, QStringLiteral("FiltrarRegistrosporValorIgualA")));
        if (!filtro)
            filtro = accionDe(componente(Sender, QStringLiteral("FiltrarRegistros1")));
        if (QWidget* menu = filtro ? menuPadre(filtro) : nullptr) {
            auto* item = new QAction(TraducirTexto(QStringLiteral("Filtrar Registros por Valor Contiene a...")), Sender);
            item->setObjectName(QStringLiteral("FiltrarRegistrosporContieneA"));
            item->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
            connect(item, &QAction::triggered, this, [this, item] { FiltrarRegistrosporContieneAClick(item); });
            insertarTras(menu, filtro, item);
        }
    }

    // 7. Tables on their real names.
    if (Seam<ServiciosSQL>::isInstalled()) {
        CursorEspera espera;
        for (TQZLTable* t : Sender->findChildren<TQZLTable*>())
            if (!t->TableName().isEmpty())
                t->SetTableName(ServiciosSQLPrograma().NombreTablaReal(t->TableName()));
    }
    // 8. Number templates.
    {
        CursorEspera espera;
        ReasignaPlantillaComponentes(Sender);
    }
    // 9. Administrator mode: hints that name the control.
    if (s.ModoAdministradorActivado)
        ReasignaHint(Sender);

    // 10. Rights.
    if (ServiciosVentanasPrograma().ModuloDatosDisponible()) {
        // The lookup must come before ConfigurarFormFinal, which translates the window title that
        // may serve as the key here. An answer other than the two tested below leaves the window
        // fully usable.
        const QString acceso = ServiciosVentanasPrograma().TipoAccesoPrograma(CodigoUsuarioActual, tituloForm(Sender),
                                                                             QStringLiteral("Silenciosa"));
        if (acceso == QLatin1String("Solo Lectura")) {
            ReasignaSoloLectura(Sender);
        } else if (acceso == QLatin1String("Ninguno")) {
            // Closed once the window's creation is over; the remaining steps
            // still run, as the window is still being built.
            manejadores(Sender, this)->m_cerrandoSinPreguntar = true;
            // The close runs from the event loop, by which time the window or its frame may
            // already be gone; the guarded pointers turn that case into no action.
            QPointer<QWidget> m = marco(Sender);
            QPointer<QWidget> f = Sender;
            QTimer::singleShot(0, Sender, [m, f] {
                if (f && m)
                    (m ? m.data() : f.data())->close();
            });
        }
    }

    // 11. The standard dataset handlers where the table has none.
    for (TQZLTable* t : Sender->findChildren<TQZLTable*>()) {
        // Handlers assigned by the window are kept. The lambdas capture the service itself, so it
        // has to outlive the tables that hold them.
        if (t->TableName().isEmpty())
            continue;
        if (!t->BeforePost)
            t->BeforePost = [this](TDataSet* d) { DataSetBeforePostStandard(d); };
        if (!t->AfterPost)
            t->AfterPost = [this](TDataSet* d) { DataSetAfterPostStandard(d); };
        if (!t->BeforeDelete)
            t->BeforeDelete = [this](TDataSet* d) { DataSetBeforeDeleteStandard(d); };
    }

    // 12. The window's close query where it has none of its own.
    ManejadoresForm* m = manejadores(Sender, this);
    // A window that publishes its own FormCloseQuery decides alone, so the user does not face two
    // questions on closing.
    m->closeQuery = !ExisteMetodoPublicado(Sender, QStringLiteral("FormCloseQuery"));

    // 13, 21. Fields: exchange rates left-aligned, floats through the template.
    for (TField* f : Sender->findChildren<TField*>()) {
        if (f->FieldName() == QLatin1String("Cambio"))
            f->SetAlignment(Qt::AlignLeft);
        if (qobject_cast<TFloatField*>(f) && !f->OnGetText)
            f->OnGetText = [](TField* campo, QString& Text, bool) {
                // A value that is not a finite number is shown as zero. The format is read at
                // display time, so a DisplayFormat changed later takes effect; a field without one
                // uses template 0.
                double v = campo->AsFloat();
                if (!std::isfinite(v))
                    v = 0;
                const auto* num = qobject_cast<TNumericField*>(campo);
                const QString formato = num && !num->DisplayFormat.isEmpty() ? num->DisplayFormat : PlantillaNumerica(0);
                Text = FormatFloat(formato, v);
            };
    }
    // 14. Fields the user may not see.
    OcultarCamposNoVisiblesUsuario(Sender);
    // 15. The keypad's decimal key.
    if (ServiciosVentanasPrograma().ModuloDatosDisponible())
        DesactivarPuntoPorComaDecimal = ServiciosVentanasPrograma().LeerConfiguracionUsuario(
                                            CodigoUsuarioActual, QStringLiteral("DesactivarPuntoPorComaDecimal"),
                                            QStringLiteral("NO"))
                                        == QLatin1String("SI");
    // 16. The preview switch.
    if (auto* previa = qobject_cast<QCheckBox*>(componente(Sender, QStringLiteral("VisualizacionPrevia"))))
        previa->setChecked(s.VisualizacionPreviaActivada);
    // 17. The electronic documents follow the record.
    if (componente(Sender, QStringLiteral("DocumentacionElectronica1"))) {
        if (auto* t = qobject_cast<TQZLTable*>(componente(Sender, QStringLiteral("Table1")))) {
            if (!ExisteMetodoPublicado(Sender, QStringLiteral("Table1AfterScroll"))) {
                // The form and the service are both checked when the scroll happens, not now,
                // because the table can still move while the window is being destroyed.
                QPointer<QWidget> form = Sender;
                t->AfterScroll = [form](TDataSet*) {
                    if (form && fGENEINIC)
                        fGENEINIC->DocumentacionSigueRegistro(form);
                };
            }
            if (!ExisteMetodoPublicado(Sender, QStringLiteral("Table1BeforeDelete")))
                t->BeforeDelete = [this](TDataSet* d) { DataSetBeforeDeleteStandard(d); };
        }
    }

    // 18. With a working language, lists and drop-down lists show their
    // items translated.
    if (!CodigoIdiomaActual.isEmpty()) {
        // Editable combos are left out, as are those whose view has a delegate supplied by the
        // window. The height of 15 is provisional: step 27 replaces it with the scaled value.
        for (QComboBox* c : Sender->findChildren<QComboBox*>())
            if (!c->isEditable() && !delegadoPropio(c->view()))
                c->setItemDelegate(new DelegadoItemTraducido(15, c));
        // A combo's drop-down list is itself a QListView below the combo and would turn up in the
        // next search. Climbing the parents excludes it, so it keeps the delegate set through its
        // combo.
        auto deCombo = [](QObject* o) {
            for (QObject* p = o->parent(); p; p = p->parent())
                if (qobject_cast<QComboBox*>(p))
                    return true;
            return false;
        };
        for (QListView* l : Sender->findChildren<QListView*>())
            if (!deCombo(l) && !delegadoPropio(l)
                && !l->findChild<QAbstractItemDelegate*>(QStringLiteral("OnDrawItemStandard")))
                l->setItemDelegate(new DelegadoItemTraducido(l->fontMetrics().height() + 2, l));
    }
    // 20. Plain edit fields search on a double click, unless the window
    // handles it (a slot named after the field followed by "DblClick").
    {
        // Created when the first suitable edit appears, so a window without any carries no filter.
        DobleClicEdit* doble = nullptr;
        for (QLineEdit* e : Sender->findChildren<QLineEdit*>()) {
            // Edits inside other controls (combos, spin boxes) belong to them.
            if (qobject_cast<TDBEdit*>(e) || e->objectName().isEmpty()
                || e->objectName().startsWith(QLatin1String("qt_")) || qobject_cast<QComboBox*>(e->parentWidget())
                || qobject_cast<QAbstractSpinBox*>(e->parentWidget())
                || ExisteMetodoPublicado(Sender, e->objectName() + QStringLiteral("DblClick")))
                continue;
            if (!doble)
                doble = new DobleClicEdit(Sender, this);
            e->installEventFilter(doble);
            e->setProperty("DobleClicEstandar", true);
        }
    }
    // 22. Grids over client datasets sort by a click on a column's title.
    for (TQZLDBGrid* g : Sender->findChildren<TQZLDBGrid*>()) {
        if (!qobject_cast<TClientDataSet*>(g->DataSet()))
            continue;
        // The flag is added to the options the grid already has. A title handler set by the window
        // stays, and the click then goes to it instead of the standard sort.
        g->SetOptions(g->Options() | dgTitleClick);
        if (!g->OnTitleClick)
            g->OnTitleClick = [g](TColumn* c) { DBGridTitleClickStandard(g, c); };
    }
    // 23. Client datasets filter regardless of letter case.
    for (TClientDataSet* c : Sender->findChildren<TClientDataSet*>())
        c->FilterOptions |= foCaseInsensitive;
    // 24, 25. Under the styled look the framework draws the menus.
    if (s.EstiloActivado())
        for (QMenu* menu : Sender->findChildren<QMenu*>())
            AsignarDrawItem(menu);
    // 26. Under a painted theme the framework lists the open windows in the
    // window menu itself, each time it opens; the window stops listing them
    // (its "WindowMenu" property is emptied).
    if (EstiloVCLActivo())
        if (auto* ventana = qobject_cast<QMenu*>(Sender->property("WindowMenu").value<QObject*>())) {
            // The menu is taken from the property before it is emptied. Emptying it also means
            // that a later call finds no menu here and does not connect a second time.
            connect(ventana, &QMenu::aboutToShow, this, [this, ventana] { OnClickWindowMenu(ventana); });
            Sender->setProperty("WindowMenu", QVariant::fromValue<QMenu*>(nullptr));
        }
    // 27. Items drawn by the framework take the scaled combo item height.
    for (QComboBox* c : Sender->findChildren<QComboBox*>())
        if (auto* d = c->findChild<DelegadoItemTraducido*>(QStringLiteral("OnDrawItemStandard")))
            d->Altura = ScaleValue(16);

    // 28. Interface mode.
    const QString modo = s.ModalidadInterfazOperativa;
    // The main window holds the MDI area and sets the view mode; other windows only need attention
    // in the "Lateral" mode.
    if (Sender == MainForm()) {
        if (QMdiArea* mdi = Sender->findChild<QMdiArea*>()) {
            if (modo == QLatin1String("Tabulada") || modo == QLatin1String("Auto")) {
                if (componente(Sender, QStringLiteral("MainMenu1")) && !componente(Sender, QStringLiteral("FTabsBarMainForm"))) {
                    mdi->setViewMode(QMdiArea::TabbedView);
                    mdi->setTabsClosable(true);
                    mdi->setTabsMovable(true);
                    // Qt creates the tab bar when the tabbed view is switched on, so it must be
                    // looked for after setViewMode. Its new name also marks the work as done for
                    // the test above, which prevents a second set of connections.
                    if (auto* tabs = mdi->findChild<QTabBar*>()) {
                        tabs->setObjectName(QStringLiteral("FTabsBarMainForm"));
                        tabs->setElideMode(Qt::ElideRight);
                        tabs->setExpanding(false);
                        tabs->setUsesScrollButtons(true);
                        if (modo == QLatin1String("Auto")) {
                            // Choosing a tab, or a window taking one, puts the
                            // assistant's windows out of the way.
                            connect(tabs, &QTabBar::tabBarClicked, this, [this](int) { MinimizarVentanasIA(); });
                            QPointer<TfGENEINIC> servicio(this);
                            // Sub-windows are children of the area's viewport, not of the area, so
                            // that is where the watcher has to sit. The viewport owns it, while
                            // the service is guarded separately because it may go first.
                            new VigilanteHijasNuevas(mdi->viewport(), [servicio](QMdiSubWindow* s) {
                                if (servicio)
                                    servicio->MinimizarVentanasIA(s);
                            });
                        }
                    }
                }
            } else {
                mdi->setViewMode(QMdiArea::SubWindowView);
            }
        }
    } else if (modo == QLatin1String("Lateral")) {
        ListaFormsColocados.removeAll(Sender->objectName());
        // From here on, the event filter calls FormActivateLateral each time the window is
        // activated.
        m->lateral = true;
    }

    // 29, 30.
    ConfigurarFormFinal(Sender);
    ConfigurarAspecto(Sender);
    Q_UNUSED(Opciones);
}

void TfGENEINIC::ConfigurarFormFinal(QWidget* Sender)
{
    const TStartupSettings& s = StartupSettings();
    // In administrator mode the listed controls stay visible, so that their hints can be read and
    // the list can be maintained.
    if (s.ModoControlesNoVisiblesActivado && !s.ModoAdministradorActivado)
        ReasignaVisible(Sender);
    // Translation comes after the menu items and hints have been added, so they are included. The
    // empty language selects the working one.
    SetInternacionalizacion(Sender, QString());
}
