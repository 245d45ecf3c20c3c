// Opening program windows: child windows of the main window's MDI area,
// found by form name, brought forward or created, tagged and logged.
#include "genew/datamodule/TModuloDatos.h"
#include "genew/helpers/Ficheros.h"
#include "genew/framework/Aplicacion.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>

namespace {

// A window's "Tag" (the class library's spare integer of every component).
int tagDe(const QObject* o) { return o ? o->property("Tag").toInt() : 0; }

QList<QMdiSubWindow*> ventanasHijas()
{
    QMdiArea* mdi = MainFormMdiArea();
    return mdi ? mdi->subWindowList(QMdiArea::CreationOrder) : QList<QMdiSubWindow*>();
}

QMdiSubWindow* subventanaDe(QWidget* w)
{
    for (QWidget* p = w; p; p = p->parentWidget())
        if (auto* sub = qobject_cast<QMdiSubWindow*>(p))
            return sub;
    return nullptr;
}

// Closes a window: its child frame when it is a child window.
void cerrar(QWidget* w)
{
    if (QMdiSubWindow* sub = subventanaDe(w))
        sub->close();
    else
        w->close();
}

// A second instance of a form is named after it with "_" and a number, as
// the class library names a component whose name is taken.
QString nombreLibre(const QString& nombre)
{
    QStringList usados;
    for (QMdiSubWindow* s : ventanasHijas())
        if (s->widget())
            usados << s->widget()->objectName();
    if (!usados.contains(nombre))
        return nombre;
    for (int n = 1;; ++n) {
        const QString candidato = nombre + QLatin1Char('_') + QString::number(n);
        if (!usados.contains(candidato))
            return candidato;
    }
}

QWidget* crear(const std::function<QWidget*()>& Clase, const QString& NombreForm)
{
    QWidget* w = Clase();
    if (!w)
        return nullptr;
    const QString nombre = nombreLibre(w->objectName().isEmpty() ? NombreForm : w->objectName());
    w->setObjectName(nombre);
    w->setAttribute(Qt::WA_DeleteOnClose);
    if (QMdiArea* mdi = MainFormMdiArea()) {
        QMdiSubWindow* sub = mdi->addSubWindow(w);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->show();
        mdi->setActiveSubWindow(sub);
    } else {
        w->show();
    }
    return w;
}

}  // namespace

void TModuloDatos::LlamarPrograma(const std::function<QWidget*()>& Clase, QWidget*& Form, const QString& NombreForm,
                                  const QString& Opciones)
{
    const bool tag1 = Opciones.contains(QLatin1String("Tag1"));
    const bool tag2 = Opciones.contains(QLatin1String("Tag2"));
    const bool tag = Opciones.contains(QLatin1String("Tag"));

    QMdiSubWindow* encontrada = nullptr;
    const QList<QMdiSubWindow*> hijas = ventanasHijas();
    for (auto it = hijas.crbegin(); it != hijas.crend(); ++it) {
        QWidget* w = (*it)->widget();
        if (!w || w->objectName().section(QLatin1Char('_'), 0, 0) != NombreForm)
            continue;
        if ((tag1 && tagDe(w) == 1) || (tag2 && tagDe(w) == 2) || !tag) {
            encontrada = *it;
            break;
        }
    }

    QString accion;
    if (Opciones.contains(QLatin1String("Create")) || !encontrada) {
        Form = crear(Clase, NombreForm);
        accion = QStringLiteral("Create");
        if (encontrada && encontrada->widget())
            cerrar(encontrada->widget());
    } else {
        Form = encontrada->widget();
        QMdiArea* mdi = encontrada->mdiArea();
        // Tabbed child windows are shown maximised: that is their normal state.
        const bool maximizadaNormal = mdi && mdi->viewMode() == QMdiArea::TabbedView;
        if (encontrada->isMinimized() || (encontrada->isMaximized() && !maximizadaNormal)) {
            if (maximizadaNormal)
                encontrada->showMaximized();
            else
                encontrada->showNormal();
            if (mdi)
                mdi->setActiveSubWindow(encontrada);
            Form->setFocus();
            accion = QStringLiteral("Restore");
        } else {
            encontrada->show();
            if (mdi)
                mdi->setActiveSubWindow(encontrada);
            accion = QStringLiteral("Show");
        }
    }

    if (tag1 || tag2)
        if (QMdiArea* mdi = MainFormMdiArea())
            if (QMdiSubWindow* activa = mdi->currentSubWindow(); activa && activa->widget())
                activa->widget()->setProperty("Tag", tag1 ? 1 : 2);

    if (ModuloDatos && Form)
        ModuloDatos->RegistrarAccesoAPrograma(Form, accion);
}

QString TModuloDatos::CerrarForm(QWidget* F, const QString& Opciones)
{
    if (!F || !FormActivado(F->objectName()))
        return QString();
    int espera = 500;
    const int p = Opciones.indexOf(QLatin1String("Delay="));
    if (p >= 0) {
        bool ok = false;
        const int n = Opciones.mid(p + 6).section(QLatin1Char(','), 0, 0).trimmed().toInt(&ok);
        if (ok)
            espera = n;
    }
    cerrar(F);
    EsperarMilisegundos(espera);
    return QString();
}

bool TModuloDatos::FormActivado(const QString& NombreForm)
{
    const QList<QMdiSubWindow*> hijas = ventanasHijas();
    for (auto it = hijas.crbegin(); it != hijas.crend(); ++it)
        if ((*it)->widget() && (*it)->widget()->objectName() == NombreForm)
            return true;
    return false;
}

namespace {

// The menu tree of the class library over Qt's: an item's parent is the
// item of the menu it sits in; the menu bar, or a pop-up menu without a
// title, is the root, whose caption is empty.
struct ItemMenu {
    QAction* accion = nullptr;  // null: the root
};

ItemMenu padreDe(QAction* a)
{
    for (QObject* o : a->associatedObjects()) {
        if (qobject_cast<QMenuBar*>(o))
            return {};
        if (auto* menu = qobject_cast<QMenu*>(o)) {
            if (menu->menuAction() == a)
                continue;
            // A menu that hangs in no other menu is a root (a pop-up menu).
            QAction* item = menu->menuAction();
            return item->associatedObjects().isEmpty() ? ItemMenu{} : ItemMenu{item};
        }
    }
    return {};
}

QString captionDe(const ItemMenu& i) { return i.accion ? i.accion->text() : QString(); }

}  // namespace

QString TModuloDatos::ExtraerCaptiondeArbol(QObject* Sender)
{
    auto* item = qobject_cast<QAction*>(Sender);
    if (!item)
        return QString();
    ItemMenu padre = padreDe(item);
    if (captionDe(padre).isEmpty())
        return item->text();
    QString titulo;
    QAction* actual = item;
    for (;;) {
        padre = padreDe(actual);
        if (!padre.accion || captionDe(padre).isEmpty())
            break;
        if (titulo.isEmpty()) {
            titulo = actual->text();
        } else if (tagDe(actual) == 102) {
            // a grouping level that does not name the program
        } else if (tagDe(actual) == 101) {
            const QString caption = actual->text();
            const int p = caption.indexOf(QLatin1String(" > "));
            const QString primera = p < 0 ? caption : caption.left(p);
            const QString segunda = p < 0 ? QString() : caption.mid(p + 3);
            titulo = segunda + QLatin1Char(' ') + titulo + QStringLiteral(" (") + primera + QLatin1Char(')');
        } else {
            titulo = actual->text() + QLatin1Char(' ') + titulo;
        }
        actual = padre.accion;
    }
    return titulo;
}
