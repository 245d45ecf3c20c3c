/*
 * Builds a small tool window of number keys and turns each click into a change in the form that
 * ParentForm points to. One handler serves all the keys and looks at which widget has that form's
 * focus: a line edit gets the text directly, a grid gets it through its dataset and selected
 * field. ParentForm must be set first, since without it clicks are ignored.
 */
#include "genew/dialogs/TfGENEKPAD.h"

#include "components/QZLDBGrid.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSetModel.h"
#include "platform/data/Fields.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>

TfGENEKPAD::TfGENEKPAD(QWidget* parent) : QDialog(parent, Qt::Tool)
{
    setObjectName(QStringLiteral("fGENEKPAD"));
    setWindowTitle(QStringLiteral("Teclado Numérico"));
    auto* rejilla = new QGridLayout(this);
    // Each row gives object name, caption, grid row, column and number of rows spanned. "btMas" at
    // 1, 3 with height 2 covers rows 1 and 2 of the last column.
    const struct {
        const char* nombre;
        const char* caption;
        int fila, col, alto;
    } teclas[] = {{"btBorrar", "Supr", 0, 0, 1}, {"btEntre", "/", 0, 1, 1}, {"btPor", "*", 0, 2, 1},
                  {"btMenos", "-", 0, 3, 1},     {"bt7", "7", 1, 0, 1},     {"bt8", "8", 1, 1, 1},
                  {"bt9", "9", 1, 2, 1},         {"btMas", "+", 1, 3, 2},   {"bt4", "4", 2, 0, 1},
                  {"bt5", "5", 2, 1, 1},         {"bt6", "6", 2, 2, 1},     {"bt1", "1", 3, 0, 1},
                  {"bt2", "2", 3, 1, 1},         {"bt3", "3", 3, 2, 1},     {"btIntro", "Intro", 3, 3, 2},
                  {"bt0", "0", 4, 0, 1},         {"btComa", ",", 4, 2, 1}};
    for (const auto& t : teclas) {
        auto* b = new QPushButton(QString::fromLatin1(t.caption), this);
        b->setObjectName(QString::fromLatin1(t.nombre));
        b->setFixedSize(50, 50 * t.alto);
        // A key that took the focus on a click could draw it away from the widget being typed
        // into.
        b->setFocusPolicy(Qt::NoFocus);
        rejilla->addWidget(b, t.fila, t.col, t.alto, t.nombre == QLatin1String("bt0") ? 2 : 1);
        const QString caption = QString::fromLatin1(t.caption);
        connect(b, &QPushButton::clicked, this, [this, caption] { BotonClick(caption); });
    }
}

void TfGENEKPAD::BotonClick(const QString& Caption)
{
    if (!ParentForm)
        return;
    // focusWidget() gives the form's own focus child even while the keypad is the active window.
    QWidget* activo = ParentForm->focusWidget();
    if (auto* edit = qobject_cast<QLineEdit*>(activo)) {
        if (Caption == QLatin1String("Intro")) {
            if (QWidget* siguiente = edit->nextInFocusChain())
                siguiente->setFocus(Qt::TabFocusReason);
            return;
        }
        if (Caption == QLatin1String("Supr")) {
            // With the whole text selected the box is emptied; otherwise the last character goes,
            // wherever the cursor stands: "123" becomes "12". The zero for an empty text matters
            // because chopped() must not be asked for more than the length.
            if (edit->hasSelectedText() && edit->selectedText() == edit->text())
                edit->clear();
            else
                edit->setText(edit->text().chopped(edit->text().isEmpty() ? 0 : 1));
        } else {
            edit->setText(edit->text() + Caption);
        }
        edit->deselect();
        edit->setCursorPosition(edit->text().size());
    } else if (auto* grid = qobject_cast<TQZLDBGrid*>(activo)) {
        TDataSet* ds = grid->DataSet();
        TField* f = grid->SelectedField();
        if (ds && f) {
            if (Caption == QLatin1String("Intro")) {
                // Intro walks the columns of a row; after the last one it posts pending changes,
                // moves to the next record, appends one at the end of the data and returns to
                // column 0.
                const int ultima = grid->Model()->columnCount() - 1;
                if (grid->SelectedIndex() < ultima) {
                    grid->SetSelectedIndex(grid->SelectedIndex() + 1);
                } else {
                    if (ds->State() == dsEdit || ds->State() == dsInsert)
                        ds->Post();
                    ds->Next();
                    if (ds->Eof())
                        ds->Append();
                    grid->SetSelectedIndex(0);
                }
                Coma.clear();
            } else if (Caption == QLatin1String("Supr")) {
                ds->Edit();
                f->SetAsString(f->AsString().chopped(f->AsString().isEmpty() ? 0 : 1));
                Coma.clear();
            } else if (Caption == QLatin1String(",")) {
                // The comma is held back and written together with the next digit: "12", then ",",
                // then "5" sets the field to "12,5" in one step.
                Coma = QStringLiteral(",");
            } else {
                ds->Edit();
                f->SetAsString(f->AsString() + Coma + Caption);
                Coma.clear();
            }
        }
    }
    ParentForm->activateWindow();
}
