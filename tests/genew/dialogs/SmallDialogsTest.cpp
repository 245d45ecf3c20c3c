// The calculator, the list window's calculation rules, the keypad and the
// small dialogs, without a database.
#include "components/QZLDBGrid.h"
#include "genew/dialogs/Calculadora.h"
#include "genew/dialogs/ReglasCalculo.h"
#include "genew/dialogs/DialogosMenores.h"
#include "genew/dialogs/TfGENECALC.h"
#include "genew/dialogs/TfGENEKPAD.h"
#include "genew/dialogs/TfGENESELE.h"
#include "genew/framework/TfGENEINIC.h"
#include "platform/core/Interaction.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Fields.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <functional>
#include <gtest/gtest.h>

namespace {


// Presses the keys of a sequence ("7+5=": one character a key, as typed).
QString teclear(TCalculadora& c, const QString& teclas)
{
    // Each character is first turned into the name of a function and then pressed. The calculator
    // keeps its state between calls, so a second sequence carries on from the first.
    for (const QChar k : teclas)
        c.Pulsar(TCalculadora::FuncionTecla(k, false, false));
    return c.Display;
}

}  // namespace

TEST(Calculator, KeySequences)
{
    struct Case {
        const char* keys;
        const char* display;
    };
    // Operations run strictly from left to right: 7+5*2 is 12, then 24. A second comma is ignored,
    // results are rounded to two decimals, and a digit after "=" or after an error starts a new
    // number, whereas an operator after "=" carries on from the result, so 2x3=+1= gives 7.
    const Case cases[] = {
        {"7+5=", "12"},      {"7+5*2=", "24"},   {"1/0=", "Error"}, {"1/0=4", "4"},     {"10/3=", "3,33"},
        {"1,,5+1=", "2,5"},  {"12=", "12"},      {"12=3", "3"},     {"7-9=", "-2"},     {"2x3=+1=", "7"},
        {"5+3C", "0"},       {"0,5*4=", "2"},    {"007", "7"},      {"9=-4=", "5"},
    };
    for (const Case& c : cases) {
        // A new calculator for each case, because a pending operation or an error would otherwise
        // run into the next sequence.
        TCalculadora calc;
        EXPECT_EQ(teclear(calc, c.keys), c.display) << c.keys;
    }
    TCalculadora calc;
    calc.Iniciar(0);
    EXPECT_EQ(s(calc.Display), "0");
    calc.Iniciar(3.456);
    EXPECT_EQ(s(calc.Display), "3,46");
    // The result is the rounded value on display, 3.46, and not the 3.456 it was started with.
    EXPECT_DOUBLE_EQ(calc.Resultado(), 3.46);
    teclear(calc, "1/0=");
    // While the display says Error the numeric result is 0, so a caller reading only the number
    // cannot see the failure. Going back one step then clears the error to "0".
    EXPECT_EQ(calc.Resultado(), 0);
    calc.Retroceso();
    EXPECT_EQ(s(calc.Display), "0");
    // With no character, the two flags choose the function: the second argument gives "Igual" and
    // the third "Apagar". Typed sequences pass both as false.
    EXPECT_EQ(s(TCalculadora::FuncionTecla(QChar(), false, true)), "Apagar");
    EXPECT_EQ(s(TCalculadora::FuncionTecla(QChar(), true, false)), "Igual");
}

TEST(ListRules, CopyAndExpressionsOverTheRow)
{
    TClientDataSet t;
    t.MutableFieldDefs() << TFieldDef{"Cantidad", ftFloat} << TFieldDef{"Precio", ftFloat} << TFieldDef{"Importe", ftFloat}
                         << TFieldDef{"Desde", ftString, 12} << TFieldDef{"Hasta", ftString, 12}
                         << TFieldDef{"Fecha", ftDateTime} << TFieldDef{"Copia", ftDateTime};
    t.CreateDataSet();
    // Hasta starts empty and Copia null, so a copy that did not happen can be seen.
    t.AppendRecord({3, 2.5, 0, "A7", "", QDateTime(QDate(2024, 5, 6), QTime(0, 0)), QVariant()});
    // The row stays in edit state for the whole test; the fields cannot be written while the
    // dataset is only browsing.
    t.Edit();
    struct Case {
        const char* rule;
        double cantidad, precio;
        double importe;
    };
    // A rule reads as changed column, target field, expression and, after "#", an optional
    // rounding step: 3*1.1 is 3.3, and the nearest multiple of 0.5 is 3.5. An expected 0 means
    // that the calculation ran without a usable value, an expected -1 that the target was left
    // alone.
    const Case cases[] = {
        {"Cantidad:Importe->Cantidad*Precio", 3, 2.5, 7.5},
        {"Cantidad:Importe->Cantidad/Precio", 3, 0, 0},          // division by 0
        {"Cantidad:Importe->Cantidad*Descuento", 3, 2.5, 0},     // neither number nor field
        {"Cantidad:Importe->100-Cantidad", -5, 0, 105},          // minus a negative value
        {"Cantidad:Importe->100-(Cantidad)", -5, 0, 105},
        {"Cantidad:Importe->(Cantidad+Precio)*2", 1, 2, 6},
        {"Cantidad:Importe->Cantidad*Precio#0.5", 3, 1.1, 3.5},  // rounded to a multiple
        {"Cantidad:Importe->Cantidad*1,5", 2, 0, 3},
        {"Precio:Importe->Cantidad*Precio", 3, 2.5, -1},         // another column's rule
        {"Cantidad:Inexistente->Cantidad*2", 3, 2.5, -1},        // no target: nothing
    };
    for (const Case& c : cases) {
        t.FieldByName("Cantidad")->SetAsFloat(c.cantidad);
        t.FieldByName("Precio")->SetAsFloat(c.precio);
        // A mark that none of the calculations in the table yields, so an untouched target can be
        // told from one set to 0.
        t.FieldByName("Importe")->SetAsFloat(-1);
        // The last argument names the column that changed; rules that start with another column
        // are skipped.
        AplicarReglasCalculo({c.rule}, &t, "Cantidad");
        EXPECT_DOUBLE_EQ(t.FieldByName("Importe")->AsFloat(), c.importe) << c.rule;
    }
    // "Copiar" copies the value unchanged, also texts and dates; later rules see earlier results.
    AplicarReglasCalculo({"Desde:Hasta->Copiar", "Fecha:Copia->Copiar"}, &t, "Desde");
    EXPECT_EQ(s(t.FieldByName("Hasta")->AsString()), "A7");
    // The second rule starts with Fecha, but the changed column was Desde, so it did not run. The
    // next call names Fecha and the date is copied.
    EXPECT_TRUE(t.FieldByName("Copia")->IsNull());
    AplicarReglasCalculo({"Fecha:Copia->Copiar"}, &t, "Fecha");
    EXPECT_EQ(t.FieldByName("Copia")->AsDateTime(), t.FieldByName("Fecha")->AsDateTime());
    t.FieldByName("Cantidad")->SetAsFloat(2);
    t.FieldByName("Precio")->SetAsFloat(4);
    // The first rule puts 2*4 = 8 into Importe and the second reads that new value, giving 9.
    // Changing Precio does not run the first rule again.
    AplicarReglasCalculo({"Cantidad:Importe->Cantidad*Precio", "Cantidad:Precio->Importe+1"}, &t, "Cantidad");
    EXPECT_DOUBLE_EQ(t.FieldByName("Precio")->AsFloat(), 9);
}

TEST(Keypad, TypesIntoEditsAndGridCellsWithTheDecimalKey)
{
    QWidget form;
    auto* layout = new QVBoxLayout(&form);
    auto* edit = new QLineEdit(&form);
    layout->addWidget(edit);
    TClientDataSet t;
    t.MutableFieldDefs() << TFieldDef{"Cantidad", ftFloat};
    t.CreateDataSet();
    t.AppendRecord({12});
    TDataSource source;
    source.SetDataSet(&t);
    auto* grid = new TQZLDBGrid(&form);
    grid->SetDataSource(&source);
    layout->addWidget(grid);
    // The form has to be shown and its events handled before a child widget can really take the
    // focus, which the keypad relies on to know where to type.
    form.show();
    QApplication::processEvents();
    TfGENEKPAD pad;
    // Ties the keypad to the form whose focused widget receives the keys; the same pad serves the
    // edit first and then the grid.
    pad.ParentForm = &form;

    edit->setFocus();
    QApplication::processEvents();
    // The edit goes through 1 and 1, to 1,5; "Supr" takes off the last character, leaving "1," and
    // the 7 completes 1,7.
    for (const char* k : {"1", ",", "5", "Supr", "7"})
        pad.BotonClick(k);
    EXPECT_EQ(s(edit->text()), "1,7");
    // With text selected, "Supr" removes the whole selection and not just one character.
    edit->selectAll();
    pad.BotonClick("Supr");
    EXPECT_EQ(s(edit->text()), "");

    grid->setFocus();
    QApplication::processEvents();
    // The remaining checks mean nothing if the focus stayed in the edit, so the test stops here in
    // that case.
    ASSERT_EQ(form.focusWidget(), grid);
    pad.BotonClick(",");
    EXPECT_EQ(s(pad.Coma), ",");
    EXPECT_EQ(t.State(), dsBrowse);  // the comma waits for its digit
    // The waiting comma and this digit are added together to the cell's 12, which makes 12,5; only
    // now does the row enter edit state, and the waiting comma is cleared.
    pad.BotonClick("5");
    EXPECT_EQ(t.State(), dsEdit);
    EXPECT_DOUBLE_EQ(t.FieldByName("Cantidad")->AsFloat(), 12.5);
    EXPECT_TRUE(pad.Coma.isEmpty());
    // Takes away the decimal digit just typed, so the cell's number is 12 again.
    pad.BotonClick("Supr");
    EXPECT_DOUBLE_EQ(t.FieldByName("Cantidad")->AsFloat(), 12);
    // Intro in the last column posts the row and goes on to a new one.
    pad.BotonClick("Intro");
    EXPECT_EQ(t.State(), dsInsert);
}

TEST(OptionWindow, OptionsChoiceAndTheMenu)
{
    TfGENEINIC servicio;
    struct Case {
        const char* parametros;
        const char* datos;
        std::function<void(TfGENESELE&)> accion;
        int resultado;
        const char* esperado;
    };
    // The first "*" in a line marks it as preselected and is removed, wherever it stands; later
    // ones are text, so "Do*s*" becomes a selected "Dos*". Accepting returns the selected lines
    // joined by line breaks, or nothing if none is selected. Closing with 2 returns an empty text,
    // even with a preselected line, unless AccionCancelarON asks for "Cancelar".
    const Case cases[] = {
        {"Titulo=Elija\r\nModo=Multiple", "Uno\r\nDo*s*\r\nTres\r\n", [](TfGENESELE& w) {
             EXPECT_EQ(s(w.windowTitle()), "Elija");
             EXPECT_EQ(s(w.ListBox1->item(1)->text()), "Dos*");
             EXPECT_EQ(w.Seleccionadas(), QList<int>{1});
             EXPECT_TRUE(w.ListBox1->font().bold());
             w.InvertirSeleccion();
             EXPECT_EQ(w.Seleccionadas(), (QList<int>{0, 2}));
             w.RestaurarSeleccionInicial();
         }, 1, "Dos*"},
        {"Modo=Multiple", "Uno\r\nDos", [](TfGENESELE& w) { w.SeleccionarTodo(); }, 1, "Uno\r\nDos"},
        {"Modo=Multiple", "Uno\r\nDos", [](TfGENESELE&) {}, 1, ""},
        {"Opciones=Ordenada\r\nFont=Normal", "b\r\na\r\nc", [](TfGENESELE& w) {
             EXPECT_EQ(s(w.ListBox1->item(0)->text()), "a");
             EXPECT_FALSE(w.ListBox1->font().bold());
             w.ListBox1->item(2)->setSelected(true);
         }, 1, "c"},
        {"", "*Uno\r\nDos", [](TfGENESELE&) {}, 2, ""},
        {"Opciones=MenuOFF,AccionCancelarON", "Uno", [](TfGENESELE& w) { EXPECT_EQ(w.MainMenu1, nullptr); }, 2,
         "Cancelar"},
    };
    for (const Case& c : cases) {
        ScriptedInteraction script;
        // Queued before the service call that opens the window. The reference to the case is valid
        // because the script runs within the same turn of the loop.
        script.dialog([&](QDialog& d) {
            auto& w = dynamic_cast<TfGENESELE&>(d);
            // The window is shown and its events handled before the action, so anything it
            // prepares on being shown is already in place.
            w.show();
            QApplication::processEvents();
            c.accion(w);
            return c.resultado;
        });
        ScopedInteraction scoped(script);
        EXPECT_EQ(s(servicio.SeleccionOpciones(c.parametros, c.datos)), c.esperado) << c.parametros << c.datos;
    }
}

TEST(SmallDialogs, TextListsSearchAndCalculator)
{
    TfGENEINIC servicio;
    {
        ScriptedInteraction script;
        script.dialog([](QDialog& d) {
            auto& w = dynamic_cast<TfGENETEXT&>(d);
            EXPECT_EQ(s(w.Memo1->toPlainText()), "hola");
            w.Memo1->setPlainText("adiós");
            return 1;
        });
        // Changes the text and then cancels: the second call must return its original "hola", not
        // "nada". The two queued dialogs are used up in order, one for each EditarTexto.
        script.dialog([](QDialog& d) {
            dynamic_cast<TfGENETEXT&>(d).Memo1->setPlainText("nada");
            return 2;
        });
        ScopedInteraction scoped(script);
        EXPECT_EQ(s(servicio.EditarTexto("Titulo=Notas", "hola")), "adiós");
        EXPECT_EQ(s(servicio.EditarTexto("", "hola")), "hola");
    }
    {
        // Moving selected items skips those the other list has (any case); ">>" keeps duplicates.
        ScriptedInteraction script;
        script.dialog([](QDialog& d) {
            auto& w = dynamic_cast<TfGENEXLIS&>(d);
            EXPECT_EQ(s(w.pb_AListaB->toolTip()), "Pasar los elementos seleccionados en la lista Programas a la lista Favoritos");
            // The window sorts the list: it was given as Ventas, Compras, Inventario, but Compras
            // is item 0 and Ventas item 2.
            w.ListaA->item(0)->setSelected(true);  // Compras (already in B as "compras")
            w.ListaA->item(2)->setSelected(true);  // Ventas
            w.pb_AListaB->click();
            EXPECT_EQ(s(TfGENEXLIS::Elementos(w.ListaA).join(",")), "Inventario");
            EXPECT_EQ(s(TfGENEXLIS::Elementos(w.ListaB).join(",")), "compras,Ventas");
            // Sends everything back to list A. Compras left A without being added to B, so what
            // returns is B's own spelling, "compras", as the final value of the first text shows.
            w.pb_AListaATodo->click();
            return 1;
        });
        ScopedInteraction scoped(script);
        // Both texts are passed by reference and hold the new contents of the lists afterwards;
        // the service's return value is empty here.
        QString a = "Ventas\r\nCompras\r\nInventario", b = "compras";
        EXPECT_EQ(s(servicio.IntercambiarListas("TituloListaA=Programas\r\nTituloListaB=Favoritos", a, b)), "");
        EXPECT_EQ(s(a), "compras\r\nInventario\r\nVentas");
        EXPECT_EQ(s(b), "");
    }
    {
        ScriptedInteraction script;
        script.dialog([](QDialog& d) {
            auto& w = dynamic_cast<TfGENEBOPC&>(d);
            EXPECT_EQ(w.width(), 300);
            // The search matches anywhere in the text and ignores case: "ven" is found inside
            // Inventario as well as at the start of Ventas.
            w.EditBuscar->setText("ven");
            EXPECT_EQ(s(TfGENEXLIS::Elementos(w.ListaOpciones).join(",")), "Inventario,Ventas");
            // The index counts within the filtered list, where Ventas is the second item.
            w.ListaOpciones->item(1)->setSelected(true);
            w.Elegir();
            return w.result();
        });
        script.dialog([](QDialog& d) {
            EXPECT_EQ(d.width(), 300);  // the size given once stays
            return 2;
        });
        ScopedInteraction scoped(script);
        EXPECT_EQ(s(servicio.BuscarYSeleccionarOpcion("Formato=300,500", "Ventas\r\nCompras\r\nInventario")), "Ventas");
        EXPECT_EQ(s(servicio.BuscarYSeleccionarOpcion("", "Ventas")), "");
    }
    {
        ScriptedInteraction script;
        script.dialog([](QDialog& d) {
            auto& w = dynamic_cast<TfGENECALC&>(d);
            // The calculator opens with 1,25 on display, so these keys make 1,25 times 2; "Apagar"
            // closes the window and the service returns 2.5.
            for (const char* k : {"Multiplicar", "2", "Igual", "Apagar"})
                w.PanelClick(k);
            return w.result();
        });
        ScopedInteraction scoped(script);
        EXPECT_DOUBLE_EQ(servicio.Calculadora(1.25), 2.5);
    }
}

// Items that differ only in case are one item to the exchanger: moved
// together, the target list gets one of them, in either direction, and none
// when it already holds it.
TEST(ListExchanger, ItemsEqualButForCaseArriveOnce)
{
    TfGENEINIC servicio;
    struct Caso {
        const char* nombre;
        const char* listaA;
        const char* listaB;
        bool haciaB;                 // ">" (else "<")
        QStringList elegidos;        // selected in the source list
        const char* quedaOrigen;     // the source list after the move
        const char* llegaDestino;    // the moved item, as the target holds it (any case)
        int destino;                 // items of the target list after the move
    };
    // In the second case the target already holds Compras and gains one of the two spellings, so
    // it ends with 2 items. In the third nothing is added, yet both items still leave the source.
    const Caso casos[] = {
        {"two spellings into an empty list", "VENTAS\r\nVentas\r\nCompras", "", true, {"VENTAS", "Ventas"}, "Compras",
         "ventas", 1},
        {"two spellings back", "Compras", "ventas\r\nVENTAS\r\nInventario", false, {"ventas", "VENTAS"}, "Inventario",
         "ventas", 2},
        {"the target holds it already", "Ventas\r\nVENTAS", "ventas", true, {"Ventas", "VENTAS"}, "", "ventas", 1},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        ScriptedInteraction script;
        script.dialog([&](QDialog& d) {
            auto& w = dynamic_cast<TfGENEXLIS&>(d);
            QListWidget* origen = c.haciaB ? w.ListaA : w.ListaB;
            // Items are picked by their exact spelling, case included, so a case must list both
            // "VENTAS" and "Ventas" for the two to be moved together.
            for (int i = 0; i < origen->count(); ++i)
                origen->item(i)->setSelected(c.elegidos.contains(origen->item(i)->text()));
            (c.haciaB ? w.pb_AListaB : w.pb_AListaA)->click();
            // Accepted through the window's own button, so the result returned to the service is
            // the one the window sets itself.
            w.pbAceptar->click();
            return w.result();
        });
        ScopedInteraction scoped(script);
        QString a = c.listaA, b = c.listaB;
        servicio.IntercambiarListas("", a, b);
        const QString& origen = c.haciaB ? a : b;
        // Empty parts are skipped so that an empty text counts as no items, not as one empty item.
        const QStringList destino = (c.haciaB ? b : a).split("\r\n", Qt::SkipEmptyParts);
        EXPECT_EQ(s(origen), c.quedaOrigen);
        EXPECT_EQ(destino.size(), c.destino) << s(destino.join("|"));
        // The total above could be right with the wrong items; this counts the spellings of the
        // moved item in the target, and there must be exactly one whatever its case.
        EXPECT_EQ(destino.filter(c.llegaDestino, Qt::CaseInsensitive).size(), 1) << s(destino.join("|"));
        EXPECT_TRUE(script.unexpected.isEmpty());
    }
}
