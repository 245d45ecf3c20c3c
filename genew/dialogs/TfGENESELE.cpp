/*
 * Runs a list dialog described by a TDialogoOpciones: the constructor turns the data into widgets
 * and preselects items, showEvent records that selection, and the menu actions change or restore
 * it. The current selection lives only in ListBox1, and the caller reads it through Seleccionadas
 * after the dialog has ended. Nothing is written back to the options here.
 */
#include "genew/dialogs/TfGENESELE.h"

#include "genew/framework/TfGENEINIC.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>

TfGENESELE::TfGENESELE(const TDialogoOpciones& d, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fGENESELE"));
    setWindowTitle(d.Titulo.isEmpty() ? QStringLiteral("Selección de Opciones") : d.Titulo);
    // Zero stands for unset, and width and height fall back separately: 0 by 500 opens at 300 by
    // 500.
    resize(d.Geometria.Width ? d.Geometria.Width : 300, d.Geometria.Height ? d.Geometria.Height : 400);
    if (d.Geometria.Left || d.Geometria.Top)
        move(d.Geometria.Left, d.Geometria.Top);
    Descripcion = new QLabel(d.Descripcion, this);
    Descripcion->setWordWrap(true);
    Descripcion->setVisible(!d.Descripcion.isEmpty());
    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->addItems(d.Opciones);
    // Set before the preselection below, which depends on it: in single mode selecting an item
    // replaces the previous one, so the last valid index wins.
    ListBox1->setSelectionMode(d.Multiple ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
    QFont f = ListBox1->font();
    f.setBold(!d.FuenteNormal);
    ListBox1->setFont(f);
    // item() gives null for an index outside the list, so such an index is skipped.
    for (int i : d.Seleccionadas)
        if (QListWidgetItem* it = ListBox1->item(i))
            it->setSelected(true);
    pbAceptar = new QPushButton(QStringLiteral("&Aceptar"), this);
    pbAceptar->setToolTip(QStringLiteral("Aceptar los datos actuales"));
    pbCancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
    pbCancelar->setToolTip(QStringLiteral("Abandonar sin modificar la selección"));
    connect(pbAceptar, &QPushButton::clicked, this, [this] { done(mrOkDialogo); });
    connect(pbCancelar, &QPushButton::clicked, this, [this] { done(mrCancelDialogo); });
    connect(ListBox1, &QListWidget::itemDoubleClicked, this, [this] { done(mrOkDialogo); });
    MainMenu1 = nullptr;
    auto* todo = new QVBoxLayout(this);
    // With SinMenu, MainMenu1 stays null and must be tested before use.
    if (!d.SinMenu) {
        MainMenu1 = new QMenuBar(this);
        QMenu* m = MainMenu1->addMenu(QStringLiteral("Opciones"));
        m->addAction(QStringLiteral("Seleccionar todo"), this, [this] { SeleccionarTodo(); });
        m->addAction(QStringLiteral("Deseleccionar todo"), this, [this] { DeseleccionarTodo(); });
        m->addAction(QStringLiteral("Invertir la selección"), this, [this] { InvertirSeleccion(); });
        m->addSeparator();
        m->addAction(QStringLiteral("Restaurar la selección inicial"), this, [this] { RestaurarSeleccionInicial(); });
        todo->setMenuBar(MainMenu1);
    }
    todo->addWidget(Descripcion);
    todo->addWidget(ListBox1, 1);
    auto* botones = new QHBoxLayout;
    botones->addStretch();
    botones->addWidget(pbAceptar);
    botones->addWidget(pbCancelar);
    botones->addStretch();
    todo->addLayout(botones);
    if (fGENEINIC)
        fGENEINIC->ConfigurarForm(this);
}

void TfGENESELE::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Emptied first because the loop appends; a second showing would otherwise mix two selections.
    SeleccionInicial.clear();
    for (int i = 0; i < ListBox1->count(); ++i)
        if (ListBox1->item(i)->isSelected())
            SeleccionInicial += QLatin1Char('\'') + QString::number(i) + QLatin1Char('\'');
    pbAceptar->setFocus();
    if (fGENEINIC)
        fGENEINIC->SetInternacionalizacion(this, QString());
}

void TfGENESELE::SeleccionarTodo()
{
    for (int i = 0; i < ListBox1->count(); ++i)
        ListBox1->item(i)->setSelected(true);
}

void TfGENESELE::DeseleccionarTodo() { ListBox1->clearSelection(); }

void TfGENESELE::InvertirSeleccion()
{
    for (int i = 0; i < ListBox1->count(); ++i)
        ListBox1->item(i)->setSelected(!ListBox1->item(i)->isSelected());
}

void TfGENESELE::RestaurarSeleccionInicial()
{
    // Cleared first, since the loop only adds items. The quotes make each index a whole token:
    // with '12' stored, a search for '1' finds nothing, while a bare 1 would match inside 12.
    ListBox1->clearSelection();
    for (int i = 0; i < ListBox1->count(); ++i)
        if (SeleccionInicial.contains(QLatin1Char('\'') + QString::number(i) + QLatin1Char('\'')))
            ListBox1->item(i)->setSelected(true);
}

QList<int> TfGENESELE::Seleccionadas() const
{
    // Scanning by row gives ascending indexes whatever order the user clicked in.
    QList<int> r;
    for (int i = 0; i < ListBox1->count(); ++i)
        if (ListBox1->item(i)->isSelected())
            r << i;
    return r;
}
