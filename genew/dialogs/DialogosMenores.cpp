/*
 * Three modal dialogs that are filled from a data structure in their constructor and end through
 * done() with an accept or cancel code. None of them writes back to that structure: the outcome
 * stays in the dialog's own members, namely the memo, the two lists or Resultado. The list dialogs
 * insert through Agregar, which keeps the sort order the same in all of them. TfGENEXLIS moves
 * texts between two lists on button clicks, while TfGENEBOPC rebuilds its list as the user types
 * and takes its choice from an event filter.
 */
#include "genew/dialogs/DialogosMenores.h"

#include "genew/framework/TfGENEINIC.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// Items of the sorted lists, ordered as the user reads them: without regard
// to case or accents.
class ElementoOrdenado : public QListWidgetItem {
public:
    using QListWidgetItem::QListWidgetItem;
    // QListWidget calls this to place items while sorting is enabled. Both texts are lowercased
    // first, so "alba" and "Alba" compare as equal.
    bool operator<(const QListWidgetItem& otro) const override
    {
        return QString::localeAwareCompare(text().toLower(), otro.text().toLower()) < 0;
    }
};

// The list takes ownership of the new item. Adding the plain string instead would create a base
// QListWidgetItem and lose the ordering above.
void Agregar(QListWidget* lista, const QString& texto) { lista->addItem(new ElementoOrdenado(texto)); }

void Agregar(QListWidget* lista, const QStringList& textos)
{
    for (const QString& t : textos)
        Agregar(lista, t);
}

// The first button may be null, for a dialog with a single button. The stretches at both ends keep
// the buttons centred.
QHBoxLayout* Botones(QPushButton* a, QPushButton* b)
{
    auto* l = new QHBoxLayout;
    l->addStretch();
    if (a)
        l->addWidget(a);
    l->addWidget(b);
    l->addStretch();
    return l;
}

}  // namespace

TfGENETEXT::TfGENETEXT(const TDialogoTexto& d, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fGENETEXT"));
    setWindowTitle(d.Titulo.isEmpty() ? QStringLiteral("Editor de Textos") : d.Titulo);
    // Each dimension falls back on its own: a stored width of 700 with height 0 opens at 700 by
    // 400.
    resize(d.Geometria.Width ? d.Geometria.Width : 500, d.Geometria.Height ? d.Geometria.Height : 400);
    // A position of 0, 0 counts as not stored and leaves the placement to the window system.
    if (d.Geometria.Left || d.Geometria.Top)
        move(d.Geometria.Left, d.Geometria.Top);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setPlainText(d.Texto);
    pbAceptar = new QPushButton(QStringLiteral("&Aceptar"), this);
    pbAceptar->setToolTip(QStringLiteral("Aceptar los datos actuales"));
    pbCancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
    pbCancelar->setToolTip(QStringLiteral("Abandonar sin asignar los datos"));
    connect(pbAceptar, &QPushButton::clicked, this, [this] { done(mrOkDialogo); });
    connect(pbCancelar, &QPushButton::clicked, this, [this] { done(mrCancelDialogo); });
    auto* todo = new QVBoxLayout(this);
    todo->addWidget(Memo1, 1);
    todo->addLayout(Botones(pbAceptar, pbCancelar));
    // Called last, when the child widgets and the layout already exist. The main form may be
    // absent, and the dialog then keeps its plain look.
    if (fGENEINIC)
        fGENEINIC->ConfigurarForm(this);
}

// Appearance and translation are applied at each showing, not only at construction. The focus ends
// on the accept button, so the user must enter the memo before typing.
void TfGENETEXT::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (fGENEINIC) {
        fGENEINIC->ConfigurarAspecto(this);
        fGENEINIC->SetInternacionalizacion(this, QString());
    }
    pbAceptar->setFocus();
}

TfGENEXLIS::TfGENEXLIS(const TDialogoListas& d, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fGENEXLIS"));
    setWindowTitle(d.Titulo.isEmpty() ? QStringLiteral("Intercambiador de Listas") : d.Titulo);
    // Width and height are taken together here: the defaults apply only when both are zero.
    const bool recordado = d.Width || d.Height;
    resize(recordado ? d.Width : 525, recordado ? d.Height : 600);
    const QString a = d.TituloListaA.isEmpty() ? QStringLiteral("Lista A") : d.TituloListaA;
    const QString b = d.TituloListaB.isEmpty() ? QStringLiteral("Lista B") : d.TituloListaB;
    TituloListaA = new QLabel(a, this);
    TituloListaB = new QLabel(b, this);
    ListaA = new QListWidget(this);
    ListaB = new QListWidget(this);
    for (QListWidget* l : {ListaA, ListaB}) {
        l->setSelectionMode(QAbstractItemView::ExtendedSelection);
        // Sorting is on before the lists are filled, so each item goes to its ordered place as it
        // is added.
        l->setSortingEnabled(true);
    }
    Agregar(ListaA, d.ListaA);
    Agregar(ListaB, d.ListaB);
    auto boton = [this](const char* nombre, const char* caption, const QString& hint) {
        auto* p = new QPushButton(QString::fromLatin1(caption), this);
        p->setObjectName(QString::fromLatin1(nombre));
        p->setToolTip(hint);
        return p;
    };
    auto hint = [&](QString h) { return h.replace(QLatin1String("ListaA"), a).replace(QLatin1String("ListaB"), b); };
    pb_AListaB = boton("pb_AListaB", ">", hint(QStringLiteral("Pasar los elementos seleccionados en la lista ListaA a la lista ListaB")));
    pb_AListaBTodo = boton("pb_AListaBTodo", ">>", hint(QStringLiteral("Pasar todos los elementos de la lista ListaA a la lista ListaB")));
    pb_AListaA = boton("pb_AListaA", "<", hint(QStringLiteral("Pasar los elementos seleccionados en la lista ListaB a la lista ListaA")));
    pb_AListaATodo = boton("pb_AListaATodo", "<<", hint(QStringLiteral("Pasar todos los elementos de la lista ListaB a la lista ListaA")));
    // The same two static methods serve both directions; only the order of the arguments changes.
    connect(pb_AListaB, &QPushButton::clicked, this, [this] { MoverSeleccionados(ListaA, ListaB); });
    connect(pb_AListaBTodo, &QPushButton::clicked, this, [this] { MoverTodos(ListaA, ListaB); });
    connect(pb_AListaA, &QPushButton::clicked, this, [this] { MoverSeleccionados(ListaB, ListaA); });
    connect(pb_AListaATodo, &QPushButton::clicked, this, [this] { MoverTodos(ListaB, ListaA); });
    pbAceptar = new QPushButton(QStringLiteral("&Aceptar"), this);
    pbAceptar->setToolTip(QStringLiteral("Aceptar los datos actuales"));
    pbCancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
    pbCancelar->setToolTip(QStringLiteral("Abandonar sin asignar los datos"));
    connect(pbAceptar, &QPushButton::clicked, this, [this] { done(mrOkDialogo); });
    connect(pbCancelar, &QPushButton::clicked, this, [this] { done(mrCancelDialogo); });
    auto* izquierda = new QVBoxLayout;
    izquierda->addWidget(TituloListaA);
    izquierda->addWidget(ListaA);
    auto* centro = new QVBoxLayout;
    centro->addStretch();
    for (QPushButton* p : {pb_AListaB, pb_AListaBTodo, pb_AListaA, pb_AListaATodo})
        centro->addWidget(p);
    centro->addStretch();
    auto* derecha = new QVBoxLayout;
    derecha->addWidget(TituloListaB);
    derecha->addWidget(ListaB);
    auto* listas = new QHBoxLayout;
    listas->addLayout(izquierda, 1);
    listas->addLayout(centro);
    listas->addLayout(derecha, 1);
    auto* todo = new QVBoxLayout(this);
    todo->addLayout(listas, 1);
    todo->addLayout(Botones(pbAceptar, pbCancelar));
    pbAceptar->setFocus();
}

// Returns the texts in the order shown, which is the sorted one and not the order of insertion.
QStringList TfGENEXLIS::Elementos(const QListWidget* Lista)
{
    QStringList r;
    for (int i = 0; i < Lista->count(); ++i)
        r << Lista->item(i)->text();
    return r;
}

// Works in two passes: copy first, then remove, so the indexes of the source hold still while it
// is being read. The two lists must be different. With A, B, C, D in the source, B and C selected
// and "c" already in the target, only B is added, yet both B and C leave the source; D, now at
// index 1, becomes selected.
void TfGENEXLIS::MoverSeleccionados(QListWidget* Origen, QListWidget* Destino)
{
    // Index of the first item really added to the target; it stays -1 when all the selected ones
    // were already there, and then no new selection is made.
    int posicion = -1;
    for (int i = 0; i < Origen->count(); ++i) {
        QListWidgetItem* it = Origen->item(i);
        if (!it->isSelected())
            continue;
        // The target as it stands now, the items just moved included: two
        // selected items that differ only in case arrive once.
        bool esta = false;
        for (int j = 0; j < Destino->count() && !esta; ++j)
            esta = Destino->item(j)->text().compare(it->text(), Qt::CaseInsensitive) == 0;
        if (!esta) {
            Agregar(Destino, it->text());
            if (posicion < 0)
                posicion = i;
        }
    }
    // Backwards, because removing a row shifts the ones after it. takeItem hands the item over to
    // the caller, so it has to be deleted here.
    for (int i = Origen->count() - 1; i >= 0; --i)
        if (Origen->item(i)->isSelected())
            delete Origen->takeItem(i);
    if (posicion >= 0 && Origen->count() > 0) {
        Origen->clearSelection();
        // The index is limited to the last row, for the case where the moved items were at the end
        // of the list.
        Origen->item(std::min(posicion, Origen->count() - 1))->setSelected(true);
    }
}

void TfGENEXLIS::MoverTodos(QListWidget* Origen, QListWidget* Destino)
{
    // Elementos copies the texts, so the items can be destroyed by clear() afterwards. The
    // target's texts are not compared here, unlike in MoverSeleccionados.
    Agregar(Destino, Elementos(Origen));
    Origen->clear();
    Destino->clearSelection();
    if (Destino->count() > 0)
        Destino->item(0)->setSelected(true);
}

// ListaInicial keeps the full set of options, since the visible list holds only those that match
// the search.
TfGENEBOPC::TfGENEBOPC(const TDialogoBusqueda& d, QWidget* parent) : QDialog(parent), ListaInicial(d.Lista)
{
    setObjectName(QStringLiteral("fGENEBOPC"));
    setWindowTitle(d.Titulo.isEmpty() ? QStringLiteral("Búsqueda y selección") : d.Titulo);
    const bool recordado = d.Width || d.Height;
    resize(recordado ? d.Width : 400, recordado ? d.Height : 600);
    EditBuscar = new QLineEdit(this);
    ListaOpciones = new QListWidget(this);
    ListaOpciones->setSortingEnabled(true);
    pbCancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
    pbCancelar->setToolTip(QStringLiteral("Abandonar sin asignar los datos"));
    connect(pbCancelar, &QPushButton::clicked, this, [this] { done(mrCancelDialogo); });
    connect(EditBuscar, &QLineEdit::textChanged, this, [this](const QString& t) { Filtrar(t); });
    ListaOpciones->installEventFilter(this);
    // Mouse events of a list reach its viewport and not the list itself, so both need the filter.
    // It is installed once the widgets exist, because eventFilter compares against them.
    ListaOpciones->viewport()->installEventFilter(this);
    EditBuscar->installEventFilter(this);
    auto* buscar = new QHBoxLayout;
    buscar->addWidget(new QLabel(QStringLiteral("Buscar"), this));
    buscar->addWidget(EditBuscar, 1);
    auto* todo = new QVBoxLayout(this);
    todo->addLayout(buscar);
    todo->addWidget(ListaOpciones, 1);
    todo->addLayout(Botones(nullptr, pbCancelar));
    // The first fill is explicit: textChanged doesn't fire for a box that starts empty.
    Filtrar(QString());
    EditBuscar->setFocus();
}

// Starts from ListaInicial each time, so deleting letters brings options back. Case is ignored but
// accents count: "ma" finds "Madrid" and "Alemania", while "leon" doesn't find "León". Rebuilding
// also drops the selection. Painting is suspended meanwhile to avoid a redraw per item.
void TfGENEBOPC::Filtrar(const QString& Texto)
{
    ListaOpciones->setUpdatesEnabled(false);
    ListaOpciones->clear();
    const QString buscado = Texto.toLower();
    for (const QString& o : ListaInicial)
        if (buscado.isEmpty() || o.toLower().contains(buscado))
            Agregar(ListaOpciones, o);
    ListaOpciones->setUpdatesEnabled(true);
}

// With nothing selected the dialog still ends as accepted, with an empty Resultado.
void TfGENEBOPC::Elegir()
{
    const QList<QListWidgetItem*> sel = ListaOpciones->selectedItems();
    Resultado = sel.isEmpty() ? QString() : sel.first()->text();
    done(mrOkDialogo);
}

// Returning true consumes the event; the rest goes on to QDialog. Moving down from the search box
// focuses the list, and that focus change comes back through this same filter and selects the
// first row.
bool TfGENEBOPC::eventFilter(QObject* o, QEvent* e)
{
    if (o == EditBuscar && e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Down) {
        ListaOpciones->setFocus();
        return true;
    }
    // Enter in the search box takes the first option shown; with none
    // shown there is nothing to take, and the search stays open.
    if (o == EditBuscar && e->type() == QEvent::KeyPress) {
        const int k = static_cast<QKeyEvent*>(e)->key();
        if (k == Qt::Key_Return || k == Qt::Key_Enter) {
            if (ListaOpciones->count() > 0) {
                // A row the user has already selected is kept; otherwise the first one is taken.
                if (ListaOpciones->selectedItems().isEmpty())
                    ListaOpciones->item(0)->setSelected(true);
                Elegir();
            }
            // Consumed even with an empty list, because QDialog would pass Enter to its default
            // button, and the only button here cancels.
            return true;
        }
    }
    if (o == ListaOpciones && e->type() == QEvent::FocusIn && ListaOpciones->count() > 0 &&
        ListaOpciones->selectedItems().isEmpty())
        ListaOpciones->item(0)->setSelected(true);
    if (o == ListaOpciones && e->type() == QEvent::KeyPress) {
        const int k = static_cast<QKeyEvent*>(e)->key();
        if (k == Qt::Key_Return || k == Qt::Key_Enter) {
            Elegir();
            return true;
        }
    }
    // A single click chooses. The list sets its selection on the press, so by the release Elegir
    // reads the clicked row.
    if (o == ListaOpciones->viewport() && e->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
        Elegir();
        return true;
    }
    return QDialog::eventFilter(o, e);
}
