// The list and range dialogs over their temporary table, with the list
// window driven through the user-interaction seam, on both backends.
#include "components/QZLDBGrid.h"
#include "genew/dialogs/TfGENEMLIS.h"
#include "genew/dialogs/TfGENESELE.h"
#include "platform/data/DataSetModel.h"
#include "tests/genew/datamodule/DataModuleFixture.h"

#include <QApplication>
#include <QAbstractItemDelegate>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

using namespace datamoduletest;

namespace {

// The cast to a reference throws when the open dialog is not the list window, so a wrong dialog
// does not end in a null pointer.
TQZLTable* temporal(QDialog& d) { return dynamic_cast<TfGENEMLIS&>(d).Temporal; }

// Walks the rows the table currently shows, so an active filter narrows the result. The cursor is
// left at the end: call First() before reading fields of a row.
QStringList columna(TQZLTable* t, const QString& campo)
{
    QStringList r;
    for (t->First(); !t->Eof(); t->Next())
        r << t->FieldByName(campo)->AsString();
    return r;
}

}  // namespace

class ListWindowTest : public CreatedModuleTest {};

// One set of data goes through four openings: accepted after an edit, cancelled with each of the
// two answers, and refused because of a bad parameter. What comes back each time is what a caller
// would store.
TEST_P(ListWindowTest, AnEditedListComesBackWithItsRulesAndTotals)
{
    // Columns are parted by ";" and their items by ",". The rule "Importe->Cantidad*Precio" is
    // attached to Cantidad, so leaving that column is what triggers it. The -1 on Articulo hides
    // the column.
    const QString parametros =
        "Titulo=Líneas\r\nNumeroCampos=4\r\nCamposTotalizadores=Cantidad;Importe\r\n"
        "DefinicionCampos=Articulo,ftString,-1;Cantidad,ftFloat,60,,Importe->Cantidad*Precio;"
        "Precio,ftFloat,0,ReadOnly;Importe,ftFloat,0;Notas,ftMemo,-5";
    // Rows end in a line break, values are parted by "|", decimals use a comma, and "·" is a line
    // break within the memo. The Importe of the first row is 0 although 3 by 2,5 is 7,5, which
    // shows later whether the rule has run.
    const QString datos = "A1|3|2,5|0|uno·dos\r\nA2|1|4|4|\r\n";
    user().dialog([&](QDialog& d) {
        auto& w = dynamic_cast<TfGENEMLIS&>(d);
        w.show();
        QApplication::processEvents();
        TQZLTable* t = w.Temporal;
        EXPECT_EQ(s(w.windowTitle()), "Líneas");
        EXPECT_EQ(s(columna(t, "Articulo").join(",")), "A1,A2");  // a hidden column still travels
        // columna() left the cursor past the last row, so it goes back to A1 before its fields are
        // read.
        t->First();
        EXPECT_EQ(s(t->FieldByName("Notas")->AsString()), "uno\r\ndos");
        EXPECT_TRUE(t->FieldByName("Precio")->ReadOnly());
        // Totals: one line per field, 15 pixels each.
        EXPECT_EQ(w.PanelTotales->height(), 30);
        EXPECT_EQ(s(w.LBTextoTotales->text()), "Total Cantidad: \nTotal Importe: \n");
        // Cantidad adds up 3 and 1, Importe 0 and 4. The stale 0 is counted as it came, so opening
        // the list does not apply the rule.
        EXPECT_EQ(s(w.LBTotales->text()), "4,00       \n4,00       \n");
        // Leaving the quantity after changing it recomputes the amount; only moving does not.
        EXPECT_TRUE(w.ComprobarFila("Cantidad"));
        EXPECT_EQ(t->FieldByName("Importe")->AsFloat(), 0);
        t->Edit();
        // The quantity was already 3; writing it again is enough to count as a change, and the
        // amount becomes 3 by 2,5. The row must be in edit mode before a field is set.
        t->FieldByName("Cantidad")->SetAsFloat(3);
        EXPECT_TRUE(w.ComprobarFila("Cantidad"));
        EXPECT_DOUBLE_EQ(t->FieldByName("Importe")->AsFloat(), 7.5);
        t->Post();
        EXPECT_EQ(w.DatosOriginales().size(), 2);
        return 1;
    });
    // The recomputed 7,5 is in the result. The memo comes back with a real line break and not the
    // "·" it arrived with, and there is no line break after the last row.
    EXPECT_EQ(s(form().MantenimientoLista(parametros, datos)), "A1|3|2,5|7,5|uno\r\ndos\r\nA2|1|4|4|");

    // Cancelled: the question decides between the incoming data and nothing.
    user().dialog([](QDialog&) { return 2; }).answer("C", "NO");
    EXPECT_EQ(s(form().MantenimientoLista(parametros, datos)), "A1|3|2,5|0|uno·dos\r\nA2|1|4|4|");
    user().dialog([](QDialog&) { return 2; }).answer("C", "SI");
    EXPECT_EQ(s(form().MantenimientoLista(parametros, datos)), "");
    EXPECT_EQ(s(user().messages.back().text), "¿Desea dejar en blanco la lista de datos?");

    // A number of fields that is not a number shows nothing.
    EXPECT_EQ(s(form().MantenimientoLista("NumeroCampos=x", datos)), s(datos));
    EXPECT_TRUE(user().unexpected.isEmpty()) << s(user().unexpected.join("\n"));
}

// Typed rows reach their fields as they are: a "|", a line break or a "·" in
// a text is part of it, numbers and dates keep their value.
TEST_P(ListWindowTest, TypedRowsFillTheirFieldsExactly)
{
    const QString parametros = "Titulo=Tipada\r\nNumeroCampos=5\r\n"
                               "DefinicionCampos=Nombre,ftString,40;Cantidad,ftFloat,0;Codigo,ftInteger,0;"
                               "Fecha,ftDateTime,0;Notas,ftMemo,0";
    const QDateTime fecha(QDate(2026, 3, 5), QTime(0, 0));
    // The first row carries a quote, a bar, a line break and a "·" as plain content, which the
    // text form would take as separators. The second leaves four values empty.
    const QList<QVariantList> filas{{"O'Hara | Hijos", 2.5, 40, fecha, "uno\r\ndos·tres|cuatro"},
                                    {"Ñandú\r\nSegunda línea", QVariant(), QVariant(), QVariant(), QVariant()}};
    user().dialog([&](QDialog& d) {
        TQZLTable* t = temporal(d);
        EXPECT_EQ(t->RecordCount(), 2);
        t->First();
        EXPECT_EQ(s(t->FieldByName("Nombre")->AsString()), "O'Hara | Hijos");
        EXPECT_DOUBLE_EQ(t->FieldByName("Cantidad")->AsFloat(), 2.5);
        EXPECT_EQ(t->FieldByName("Codigo")->AsInteger(), 40);
        // Compared by numeric value, so that the check does not rest on a date format.
        EXPECT_EQ(t->FieldByName("Fecha")->AsDateTime().value(), TDateTime::fromQDate(QDate(2026, 3, 5)).value());
        EXPECT_EQ(s(t->FieldByName("Notas")->AsString()), "uno\r\ndos·tres|cuatro");
        t->Next();
        EXPECT_EQ(s(t->FieldByName("Nombre")->AsString()), "Ñandú\r\nSegunda línea");
        // no value: as an empty value of the text form
        EXPECT_DOUBLE_EQ(t->FieldByName("Cantidad")->AsFloat(), 0);
        return 2;
    });
    form().MantenimientoLista(parametros + "\r\nModo=Consulta", filas);
    // The checks live in the queued dialog and would pass unnoticed if the window never opened. An
    // empty queue proves that they ran.
    EXPECT_EQ(user().pending(), 0u);
}

TEST_P(ListWindowTest, QueriesReturnTheChosenOrRemainingRows)
{
    // Ends in a line break so that a mode or an option can be added straight after it.
    const QString defs = "NumeroCampos=2\r\nDefinicionCampos=Codigo,ftString,10;Nombre,ftString,20\r\n";
    const QString datos = "1|Ana\r\n2|Luis\r\n3|Eva";
    // The mode to open with, what the user does in the window, and the text the caller must get
    // back.
    struct Case {
        const char* modo;
        std::function<int(QDialog&)> dialogo;
        const char* esperado;
    };
    // Accepting a plain query returns the current row alone, whereas "Eliminar" returns the rows
    // that are left. Cancelling differs too: nothing for the first, the full incoming list for the
    // second.
    const Case cases[] = {
        {"Modo=Consulta,Sin Seleccion", [](QDialog& d) {
             auto& w = dynamic_cast<TfGENEMLIS&>(d);
             EXPECT_EQ(s(w.pbAceptar->text()), "&Conforme");
             EXPECT_EQ(s(w.pbCancelar->toolTip()), "Abandonar");
             EXPECT_TRUE(w.pbRestablecer->isHidden());
             EXPECT_TRUE(w.DBGrid1->ReadOnly());
             // The window opens on the first row, so one step leads to Luis.
             temporal(d)->Next();
             return 1;
         }, "2|Luis"},
        {"Modo=Consulta,Sin Seleccion", [](QDialog&) { return 2; }, ""},
        {"Modo=Consulta", [](QDialog& d) {
             auto& w = dynamic_cast<TfGENEMLIS&>(d);
             EXPECT_EQ(s(w.pbAceptar->toolTip()), "Aceptar los datos seleccionados");
             // Whole-row selection is on, as what is being chosen is a row and not a cell.
             EXPECT_TRUE(w.DBGrid1->Options() & dgRowSelect);
             temporal(d)->Last();
             return 1;
         }, "3|Eva"},
        {"Modo=Consulta,Eliminar", [](QDialog& d) {
             EXPECT_FALSE(dynamic_cast<TfGENEMLIS&>(d).DBGrid1->ReadOnly());
             temporal(d)->First();
             temporal(d)->Delete();
             return 1;
         }, "2|Luis\r\n3|Eva"},
        {"Modo=Consulta,Eliminar", [](QDialog&) { return 2; }, "1|Ana\r\n2|Luis\r\n3|Eva"},
    };
    for (const Case& c : cases) {
        user().dialog(c.dialogo);
        EXPECT_EQ(s(form().MantenimientoLista(defs + c.modo, datos)), c.esperado) << c.modo;
    }
    // "NoPermitirInsercion": no row can be added.
    user().dialog([](QDialog& d) {
        TQZLTable* t = temporal(d);
        // The refusal is an EAbort thrown to the caller. The dialog is then accepted and the three
        // rows come back as they went in.
        EXPECT_THROW(t->Append(), EAbort);
        return 1;
    });
    EXPECT_EQ(s(form().MantenimientoLista(defs + "Opciones=NoPermitirInsercion", datos)), s(datos));
    EXPECT_TRUE(user().unexpected.isEmpty()) << s(user().unexpected.join("\n"));
}

// Each field becomes a row of the list, with a from-value and a to-value. The dialog edits two
// rows and leaves the third, then a second opening is cancelled.
TEST_P(ListWindowTest, RangesCheckTheirValuesAndComeBackWithTheirLimits)
{
    const QString parametros =
        "Titulo=Rangos\r\nDefinicionCampos=CodigoOperario,ftInteger;FechaInicio,ftDateTime;Nombre,ftString";
    // Values for the first field alone: from 1 to 9, followed by its limits 0 and 99. The other
    // two fields start empty.
    const QString datos = "1|9|0|99";
    user().dialog([](QDialog& d) {
        auto& w = dynamic_cast<TfGENEMLIS&>(d);
        w.show();
        QApplication::processEvents();
        TQZLTable* t = w.Temporal;
        // Field names are shortened for display: CodigoOperario becomes "C.Operario" and
        // FechaInicio "F.Inicio".
        EXPECT_EQ(s(columna(t, "Campo").join(",")), "C.Operario,F.Inicio,Nombre");
        EXPECT_TRUE(t->FieldByName("Campo")->ReadOnly());
        EXPECT_TRUE(w.PanelTotales->isHidden());
        EXPECT_THROW(t->Append(), EAbort);
        // An integer from-value goes into the to-value too.
        t->First();
        t->Edit();
        // The to-value held 9; checking the from-value overwrites it with 5. A user who wants a
        // real range must therefore fill the to-value second, as is done below with 7.
        t->FieldByName("ValorDesde")->SetAsString("5");
        EXPECT_TRUE(w.ComprobarFila("ValorDesde"));
        EXPECT_EQ(s(t->FieldByName("ValorHasta")->AsString()), "5");
        // Text in an integer field is refused by the check and not by the assignment, so the value
        // has to be put right before the row is posted.
        t->FieldByName("ValorHasta")->SetAsString("x");
        EXPECT_FALSE(w.ComprobarFila("ValorHasta"));
        t->FieldByName("ValorHasta")->SetAsString("7");
        t->Post();
        // A date is rewritten in the short format; emptying one value of a date empties both.
        t->Next();
        t->Edit();
        t->FieldByName("ValorDesde")->SetAsString("3/4/2025");
        EXPECT_TRUE(w.ComprobarFila("ValorDesde"));
        EXPECT_EQ(s(t->FieldByName("ValorDesde")->AsString()), "03/04/2025");
        // A date range is given in full or not at all, so clearing the to-value also clears the
        // 03/04/2025 just written.
        t->FieldByName("ValorHasta")->SetAsString("");
        EXPECT_TRUE(w.ComprobarFila("ValorHasta"));
        EXPECT_EQ(s(t->FieldByName("ValorDesde")->AsString()), "");
        t->Post();
        return 1;
    });
    // The first row returns its new values with the limits untouched. The date row was emptied and
    // the name row never filled, which gives three bars for each.
    EXPECT_EQ(s(form().SeleccionDesdeHasta(parametros, datos)), "5|7|0|99\r\n|||\r\n|||");
    EXPECT_TRUE(user().messages.size() >= 1);
    user().dialog([](QDialog&) { return 2; });
    // A cancel puts the line "Cancelar" before the incoming data, so the caller can tell it from
    // an accepted, unchanged range.
    EXPECT_EQ(s(form().SeleccionDesdeHasta(parametros, datos)), "Cancelar\r\n1|9|0|99");
}

TEST_P(ListWindowTest, FiltersByValueJoinTheirConditions)
{
    const QString parametros = "NumeroCampos=2\r\nCamposTotalizadores=Importe\r\n"
                               "DefinicionCampos=Nombre,ftString,20;Importe,ftFloat,0";
    const QString datos = "Ana|9,8\r\nLuis|9,9\r\nEva|10\r\nPaz|10,1\r\nRoi|10,2\r\nAnabel|10";
    user().dialog([&](QDialog& d) {
        auto& w = dynamic_cast<TfGENEMLIS&>(d);
        w.show();
        QApplication::processEvents();
        // The object name of the sender decides the comparison, so bare objects with those names
        // are enough to act as the menu entries.
        QObject igual, desde, contiene;
        igual.setObjectName("FiltrarRegistrosporValorIgualA");
        desde.setObjectName("FiltrarRegistrosporValorDesde");
        contiene.setObjectName("FiltrarRegistrosporContieneA");
        // A float "=" keeps the rows within 0.1 of the value, both ends included.
        user().answer("P", "10");
        EXPECT_TRUE(form().FiltrarRegistrosporValorClick(&igual, w.DBGrid1, "Campo=Importe"));
        EXPECT_EQ(s(columna(w.Temporal, "Nombre").join(",")), "Luis,Eva,Paz,Anabel");
        EXPECT_EQ(s(w.Temporal->FiltroUsuario()),
                  "Importe >= ('9.900000') AND Importe <= ('10.100000')");
        // A second filter joins the first.
        user().answer("P", "Ana");
        EXPECT_TRUE(form().FiltrarRegistrosporValorClick(&contiene, w.DBGrid1, "Campo=Nombre"));
        EXPECT_EQ(s(columna(w.Temporal, "Nombre").join(",")), "Anabel");
        // LIKE on a number does nothing; an empty answer neither.
        EXPECT_FALSE(form().FiltrarRegistrosporValorClick(&contiene, w.DBGrid1, "Campo=Importe"));
        user().answer("P", "");
        EXPECT_FALSE(form().FiltrarRegistrosporValorClick(&desde, w.DBGrid1, "Campo=Nombre"));
        // The totals follow the filter: one row of 10 is left of the six.
        w.CalcularTotales();
        EXPECT_EQ(s(w.LBTotales->text()), "10,00       \n");
        return 2;
    });
    EXPECT_EQ(s(form().MantenimientoLista(parametros + "\r\nModo=Consulta,Sin Seleccion", datos)), "");
    EXPECT_TRUE(user().unexpected.isEmpty()) << s(user().unexpected.join("\n"));
}

// A looked-up cell typed with a key its table lacks is refused and keeps
// the user on the row; a cell the user empties in the grid is not looked up,
// also when the row is stored and the table gives the cell its null default.
TEST_P(ListWindowTest, ALookedUpCellMustExistUnlessTheUserEmptiesIt)
{
    run("INSERT INTO OPERARIO (Codigo, Nombre) VALUES (1, 'Ana')");
    // The last item of the column's definition names the table its values must exist in. The
    // window lists that link as "OPERARIO>CodigoOperario".
    const QString parametros = "Titulo=Tareas\r\nNumeroCampos=2\r\n"
                               "DefinicionCampos=Tarea,ftString,20;CodigoOperario,ftInteger,0,,,,OPERARIO";
    user().dialog([&](QDialog& d) {
        auto& w = dynamic_cast<TfGENEMLIS&>(d);
        w.show();
        QApplication::processEvents();
        EXPECT_EQ(w.ListaTablasConexion, QStringList{"OPERARIO>CodigoOperario"});
        int columnaCodigo = -1;
        for (int i = 0; i < w.DBGrid1->model()->columnCount(); ++i)
            if (const TField* f = w.DBGrid1->Model()->FieldAt(i); f && f->FieldName() == "CodigoOperario")
                columnaCodigo = i;
        // A fatal ASSERT returns nothing and cannot be used in a lambda that must give an int, so
        // the failure is added by hand and the dialog cancelled.
        if (columnaCodigo < 0) {
            ADD_FAILURE() << "no CodigoOperario column";
            return 2;
        }
        // Typed in the cell's own editor, the cell left as it is.
        auto teclear = [&](const QString& texto) {
            w.DBGrid1->setFocus();
            w.DBGrid1->SetSelectedIndex(columnaCodigo);
            const QModelIndex celda = w.DBGrid1->currentIndex();
            static_cast<QAbstractItemView*>(w.DBGrid1)->edit(celda);
            // The editor may not be reachable through its cell, so the viewport is searched as a
            // second way.
            auto* editor = qobject_cast<QLineEdit*>(w.DBGrid1->indexWidget(celda));
            if (!editor)
                editor = w.DBGrid1->viewport()->findChild<QLineEdit*>();
            ASSERT_NE(editor, nullptr);
            editor->setText(texto);
            // Both slots are protected in Qt, hence the calls by name. The text must be committed
            // before the editor is closed, or it would not reach the field.
            QMetaObject::invokeMethod(w.DBGrid1, "commitData", Q_ARG(QWidget*, editor));
            QMetaObject::invokeMethod(w.DBGrid1, "closeEditor", Q_ARG(QWidget*, editor),
                                      Q_ARG(QAbstractItemDelegate::EndEditHint, QAbstractItemDelegate::NoHint));
            QApplication::processEvents();
        };
        // Keeps the messages of kind "A", so that questions do not mix with the warnings being
        // checked.
        auto advertencias = [this] {
            QStringList out;
            for (const MessageRequest& m : user().messages)
                if (m.kind == "A")
                    out << m.text;
            return out;
        };
        // Just operator 1 exists. The refusal leaves the dialog without a result and the row still
        // being edited, so the user can correct it.
        teclear("99");
        w.pbAceptar->click();
        EXPECT_EQ(advertencias(), QStringList{"¡No existe el registro!"});
        EXPECT_EQ(w.result(), 0);
        EXPECT_EQ(w.Temporal->State(), dsEdit);
        // Emptied so that the next check sees the warnings of the second attempt alone.
        user().messages.clear();
        teclear("");
        EXPECT_TRUE(w.Temporal->FieldByName("CodigoOperario")->IsNull());
        w.pbAceptar->click();
        EXPECT_EQ(advertencias(), QStringList());
        EXPECT_EQ(w.result(), 1);
        return w.result();
    });
    // Stored as the table stores a null number.
    EXPECT_EQ(s(form().MantenimientoLista(parametros, QString("Cortar|1\r\n"))), "Cortar|0");
    EXPECT_TRUE(user().unexpected.isEmpty()) << s(user().unexpected.join("\n"));
}

// The values a column takes from its table: each once, in order, the fixed
// ones after them unless the table gave them, a time column as times.
TEST_P(ListWindowTest, AComboListReadsItsTable)
{
    // Ana appears under codes 1 and 4 to test repeats, and the rows go in out of order, so a list
    // in insertion order would fail.
    for (const char* v : {"(1, 'Ana')", "(3, 'Luis')", "(2, 'Eva')", "(4, 'Ana')"})
        run(QString("INSERT INTO OPERARIO (Codigo, Nombre) VALUES %1").arg(v));
    // 30 December 1899 is day zero of a TDateTime, so the value holds a time alone and must be
    // listed without its date.
    run("INSERT INTO TURNOPRB (CodigoOperario, HoraInicio, Tarea) VALUES (1, '1899-12-30 08:15:00', 'A')");
    struct Case {
        const char *tabla, *campos, *fijos, *filtro, *opciones, *lista;
    };
    // With "Eva;Zoe;;Nadie", Eva is not repeated because the table gave her, Zoe is added, and the
    // empty item ends the list, so Nadie is left out. The separator follows every value, the last
    // included.
    const Case cases[] = {
        {"OPERARIO", "Nombre", "", "", "", "Ana\r\nEva\r\nLuis\r\n"},
        {"OPERARIO", "Nombre", "Eva;Zoe;;Nadie", "", "", "Ana\r\nEva\r\nLuis\r\nZoe\r\n"},
        {"OPERARIO", "Codigo", "", "Nombre = 'Ana'", "", "1\r\n4\r\n"},
        {"OPERARIO", "Codigo", "", "", "Separador=,", "1,2,3,4,"},
        {"TURNOPRB", "HoraInicio", "", "", "", "08:15:00\r\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(s(m().ListaParaComboBox(c.tabla, c.campos, c.fijos, c.filtro, c.opciones)), c.lista) << c.campos;
    EXPECT_TRUE(warnings().isEmpty()) << s(warnings().join("\n"));
}

// A double click on a looked-up cell of the list offers its table's values
// and writes the one chosen.
TEST_P(ListWindowTest, ADoubleClickOnALookedUpCellOffersItsTablesValues)
{
    for (const char* v : {"(1, 'Ana')", "(3, 'Luis')", "(2, 'Eva')"})
        run(QString("INSERT INTO OPERARIO (Codigo, Nombre) VALUES %1").arg(v));
    const QString parametros = "Titulo=Tareas\r\nNumeroCampos=2\r\n"
                               "DefinicionCampos=Tarea,ftString,20;Codigo,ftInteger,0,,,,OPERARIO";
    // Filled in the second dialog and read at the end, so it lives outside both.
    QStringList ofrecidas;
    user().dialog([&](QDialog& d) {
        auto& w = dynamic_cast<TfGENEMLIS&>(d);
        w.show();
        QApplication::processEvents();
        // The double click acts on the selected cell, so the Codigo column is selected beforehand.
        for (int i = 0; i < w.DBGrid1->model()->columnCount(); ++i)
            if (const TField* f = w.DBGrid1->Model()->FieldAt(i); f && f->FieldName() == "Codigo")
                w.DBGrid1->SetSelectedIndex(i);
        w.DBGrid1DblClick();
        // The chosen value has been written to a row that is still being edited; posting stores it
        // before the window is accepted.
        w.Temporal->Post();
        return 1;
    });
    user().dialog([&](QDialog& d) {
        auto& w = dynamic_cast<TfGENESELE&>(d);
        for (int i = 0; i < w.ListBox1->count(); ++i)
            ofrecidas << w.ListBox1->item(i)->text();
        // The third entry is operator 3. The guard avoids a null item if fewer values were
        // offered.
        if (w.ListBox1->count() > 2)
            w.ListBox1->item(2)->setSelected(true);
        return 1;
    });
    // The row came in with 1 and leaves with the chosen 3. The values are offered in order
    // although they were inserted as 1, 3, 2.
    EXPECT_EQ(s(form().MantenimientoLista(parametros, QString("Cortar|1\r\n"))), "Cortar|3");
    EXPECT_EQ(s(ofrecidas.join(",")), "1,2,3");
    EXPECT_TRUE(warnings().isEmpty()) << s(warnings().join("\n"));
    EXPECT_TRUE(user().unexpected.isEmpty()) << s(user().unexpected.join("\n"));
}

VOSKELT_STARTUP_BACKENDS(ListWindowTest);
