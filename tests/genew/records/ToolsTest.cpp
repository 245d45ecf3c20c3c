// The record tools' windows driven as a user would, the viewers, the bulk
// deletions and the analysis groups; on both backends.
#include "genew/framework/ClaveAdjuntos.h"
#include "genew/framework/DialogosEjecucion.h"
#include "genew/framework/AjustesArranque.h"
#include "genew/records/DetalleRejilla.h"
#include "genew/records/EditorRegistroINI.h"
#include "genew/records/EliminacionRegistros.h"
#include "genew/records/GruposAnalisis.h"
#include "genew/records/ServiciosRegistros.h"
#include "genew/framework/VentanasRegistro.h"
#include "genew/records/EntradasBusqueda.h"
#include "genew/records/Ventanas.h"
#include "genew/records/VisorCampos.h"
#include "genew/records/Visores.h"
#include "platform/core/Seam.h"
#include "components/QZLDBGrid.h"
#include "components/QZLQuery.h"
#include "platform/data/DBControls.h"
#include "platform/data/DBGrid.h"
#include "platform/data/DataSource.h"
#include "platform/data/Fields.h"
#include "tests/genew/datamodule/DataModuleFixture.h"
#include "genew/datamodule/ListadoProgramable.h"
#include "platform/widgets/TStatusBar.h"
#include "platform/core/Graphics.h"
#include "components/QZLTable.h"
#include "platform/data/ADODB.h"

#include <QAction>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPoint>
#include <QSize>

#include "genew/helpers/Ficheros.h"
#include "platform/core/StringList.h"
#include "genew/helpers/PlantillasNumero.h"
#include "genew/helpers/Letras.h"
#include <functional>
#include "genew/framework/TfGENEINIC.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QComboBox>
#include <QLabel>
#include <QRadioButton>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTextBrowser>
#include <QToolButton>

namespace {

using namespace datamoduletest;

TEST(DetailViewer, OptionsAndPlainTextOfHtml)
{
    // A part that is no number falls back by itself: the font size to 0 and the height to 480,
    // while the width of 800 beside it is kept.
    TOpcionesDetalle o = TOpcionesDetalle::Leer("Fuente=Courier New,x\r\nFormato=800,abc");
    EXPECT_EQ(s(o.Fuente), "Courier New");
    EXPECT_EQ(o.TamanoFuente, 0);
    EXPECT_EQ(o.Ancho, 800);
    EXPECT_EQ(o.Alto, 480);
    EXPECT_FALSE(o.Html);
    o = TOpcionesDetalle::Leer("Fuente=Arial,10\r\nInterprete=HTML");
    EXPECT_EQ(o.TamanoFuente, 10);
    EXPECT_TRUE(o.Html);
    // A rule has no plain text of its own, so it is drawn as a line of 125 dashes.
    const QString t = TextoPlanoDeHtml("<p>uno</p><hr><p>dos</p>");
    EXPECT_TRUE(t.contains(QString(125, '-'))) << s(t);
    EXPECT_FALSE(t.contains("<hr>"));
    // The line break after the last text goes too, and the one between "a" and "b" stays.
    EXPECT_EQ(s(SinLineasVaciasFinales("a\r\nb\r\n\r\n\r\n")), "a\r\nb");
}

// Gives the tests three bonos to work on. Operator 7 has bonos 1 and 3, operator 8 has bono 2, and
// the expected keys and counts below rest on that.
class ToolsTest : public CreatedModuleTest {
protected:
    void SetUp() override
    {
        CreatedModuleTest::SetUp();
        // A skip or a fatal failure in the base SetUp returns from that function alone, so it has
        // to be asked for here before a statement is run.
        if (IsSkipped() || HasFatalFailure())
            return;
        for (const char* v : {"(1, 7, 'Pérez')", "(2, 8, 'López')", "(3, 7, 'Otro')"})
            run(QString("INSERT INTO BONOPRB (NumeroBono, CodigoOperario, Observaciones) VALUES %1").arg(v));
    }
    // Looks a control up by its object name. It uses EXPECT_ because the fatal macros of
    // GoogleTest need a function that returns void; the name in the message tells which control
    // was missing.
    template <class T>
    static T* hijo(QDialog& d, const char* nombre)
    {
        T* w = d.findChild<T*>(nombre);
        EXPECT_TRUE(w) << nombre;
        return w;
    }
};

// Goes through the three ways a text is shown: as a page, as a file to save when the page cannot
// be written, and as plain text.
TEST_P(ToolsTest, TheDetailViewerShowsTextsAndHtml)
{
    MostrarDetalle("   \r\n ", "Nada");  // blanks only: no window
    bool html = false;
    // The user's part is prepared before the call that opens the window. The dialog is handed to
    // this function, and the value returned is the result it closes with.
    user().dialog([&](QDialog& d) {
        html = !hijo<QTextBrowser>(d, "WebBrowserDetalle")->isHidden();
        EXPECT_EQ(s(d.windowTitle()), "Informe");
        return int(QDialog::Accepted);
    });
    MostrarDetalle("<b>hola</b>", "Informe", "Interprete=HTML");
    EXPECT_TRUE(html);
    // The window object outlives the call, so its contents can be read after it was closed.
    EXPECT_TRUE(fGENEDETA->WebBrowserDetalle->toPlainText().contains("hola"));
    // The page is shown by way of a file, which keeps the HTML as it was given.
    EXPECT_EQ(s(ReadTextFile(ArchivoHtmlDetalle()).trimmed()), "<b>hola</b>");

    // A page that cannot be written is offered for saving as a text file.
    const QString temporal = RutasInstalacion().DirectorioTemporal;
    // No folder can be made under /proc, so writing the page fails even for a privileged user.
    RutasInstalacion().DirectorioTemporal = "/proc/no-such-folder";
    const QString destino = QDir::temp().filePath("detalle-k25.txt");
    // A file left by an earlier run would let the comparison below pass without a new one being
    // written.
    QFile::remove(destino);
    // "C" is a question to confirm; after the "SI", the file name answers the save dialog.
    user().answer("C", "SI").file(destino);
    MostrarDetalle("<p>uno</p>\r\n<p>dos</p>", "Informe", "Interprete=HTML");
    // Put back before the checks: ASSERT_ leaves the test at once, and the next tests would
    // inherit the unusable folder.
    RutasInstalacion().DirectorioTemporal = temporal;
    ASSERT_FALSE(user().messages.empty());
    EXPECT_EQ(s(user().messages.back().text),
              "Esta información excede la capacidad de visualización. ¿Desea guardar esta información en un archivo? ");
    EXPECT_EQ(s(user().messages.back().defaultValue), "NO");
    // What is saved is the source text with its tags and not the text shown, ended by a line
    // break.
    EXPECT_EQ(s(ReadTextFile(destino)), "<p>uno</p>\r\n<p>dos</p>\r\n");
    QFile::remove(destino);
    user().dialog([&](QDialog& d) {
        // The memo gives its lines back with "\n", although the text came with "\r\n".
        EXPECT_EQ(s(hijo<QPlainTextEdit>(d, "MemoDetalle")->toPlainText()), "línea 1\nlínea 2");
        return int(QDialog::Accepted);
    });
    MostrarDetalle("línea 1\r\nlínea 2", "Texto");
    EXPECT_TRUE(user().unexpected.isEmpty()) << s(user().unexpected.join("\n"));
}

TEST_P(ToolsTest, TheFilterWindowAppliesWhatTheUserComposes)
{
    TQZLTable* t = tabla("BONOPRB");
    // The window is a global pointer that each test makes for itself, and deletes and clears at
    // the end so that the next one starts without it.
    fGENEFILT = new TfGENEFILT;
    user().dialog([&](QDialog& d) {
        auto& f = static_cast<TfGENEFILT&>(d);
        f.ListaCampos->setCurrentText("CodigoOperario");
        f.Operador->setCurrentText("=");
        f.Valor->setText("7");
        // Adds the condition made from the three boxes to the list. The value is quoted although
        // the field is a number.
        f.pb_AgregarClick();
        EXPECT_EQ(s(f.MemoFiltros->toPlainText()), "(CodigoOperario = '7')");
        return int(QDialog::Accepted);
    });
    fGENEFILT->FiltrarRegistros(t);
    QStringList r;
    // Walks the table itself: an accepted window must leave it filtered, with bonos 1 and 3 of
    // operator 7.
    for (t->First(); !t->Eof(); t->Next())
        r << t->FieldByName("NumeroBono")->AsString();
    EXPECT_EQ(r, QStringList({"1", "3"}));
    user().dialog([&](QDialog& d) {
        // The click on the real button decides how the dialog ends, so its own result is returned
        // instead of a chosen one.
        hijo<QPushButton>(d, "pbRestablecer")->click();
        return d.result();
    });
    fGENEFILT->FiltrarRegistros(t);
    EXPECT_FALSE(t->Filtered());
    delete fGENEFILT;
    fGENEFILT = nullptr;
    EXPECT_TRUE(user().unexpected.isEmpty()) << s(user().unexpected.join("\n"));
}

// Covers one key, several keys and no choice, which the caller tells apart by the QVariant it
// gets: a list of texts, or null.
TEST_P(ToolsTest, TheGeneralSearchGivesTheChosenKeys)
{
    fGENEBUSG = new TfGENEBUSG;
    user().dialog([&](QDialog& d) {
        auto& b = static_cast<TfGENEBUSG&>(d);
        EXPECT_EQ(s(b.windowTitle()), "Búsqueda General en la tabla BONOPRB");
        // The "&" typed in the box switches the mode at once, before any search, and the button
        // shows its letter.
        b.TextoABuscar->setText("&perez");
        EXPECT_EQ(s(b.pb_ConmutarBusqueda->text()), "R");
        b.pbBuscarClick();
        EXPECT_EQ(b.DBGrid1->rowCount(), 1);
        return int(QDialog::Accepted);
    });
    // No row was selected in the window: the current one counts, and its key comes as text inside
    // a list.
    QVariant r = BuscarDatos("BONOPRB");
    EXPECT_EQ(r.toList(), QVariantList({"1"}));
    user().dialog([&](QDialog& d) {
        auto& b = static_cast<TfGENEBUSG&>(d);
        EXPECT_EQ(s(b.TextoABuscar->text()), "7");  // the preset text
        // The empty first position skips NumeroBono, so 7 is compared with CodigoOperario and
        // finds bonos 1 and 3.
        b.TextoABuscar->setText("*,7");
        b.pbBuscarClick();
        EXPECT_EQ(b.DBGrid1->rowCount(), 2);
        b.DBGrid1->selectAll();
        return int(QDialog::Accepted);
    });
    // The second argument carries options separated by commas. Multiseleccion lets the selected
    // rows come back together, and DatoABuscar fills the box before the window opens.
    r = BuscarDatos("BONOPRB", "Multiseleccion,DatoABuscar=7");
    EXPECT_EQ(r.toList(), QVariantList({"1", "3"}));
    user().dialog([](QDialog&) { return int(QDialog::Rejected); });
    EXPECT_TRUE(BuscarDatos("BONOPRB").isNull());
    // Without a table there is nothing to open. No dialog is prepared for this call, and the
    // result is null, as for a cancelled one.
    EXPECT_TRUE(BuscarDatos("").isNull());
    delete fGENEBUSG;
    fGENEBUSG = nullptr;
    EXPECT_TRUE(user().unexpected.isEmpty()) << s(user().unexpected.join("\n"));
}

// A result of several fields comes sorted by the first one shown; the titles
// then sort by their field's values, descending first. A single field stays
// in key order. "Seleccionar" on a result without rows is a choice.
TEST_P(ToolsTest, TheGeneralSearchSortsByItsFirstColumnAndTheTitlesSortTheOtherWay)
{
    // Bono 10 tells a sort by value from one by text: descending, the texts would give 3 2 10 1.
    run("INSERT INTO BONOPRB (NumeroBono, CodigoOperario, Observaciones) VALUES (10, 9, 'Diez')");
    fGENEBUSG = new TfGENEBUSG;
    // Reads a column from top to bottom as one line, so that an order of rows can be compared at a
    // glance.
    auto columna = [](TfGENEBUSG& b, int c) {
        QStringList r;
        for (int f = 0; f < b.DBGrid1->rowCount(); ++f)
            r << b.DBGrid1->item(f, c)->text();
        return r.join(' ');
    };
    // The header's click on a column title.
    auto clicTitulo = [](TfGENEBUSG& b, int c) { emit b.DBGrid1->horizontalHeader()->sectionClicked(c); };
    QStringList vistos;
    user().dialog([&](QDialog& d) {
        auto& b = static_cast<TfGENEBUSG&>(d);
        b.pbBuscarClick();
        vistos << columna(b, 0) + " / " + columna(b, 1);
        // The first click on a title sorts it descending and the second ascending. A click on the
        // other title starts with descending again.
        clicTitulo(b, 1);
        vistos << columna(b, 1);
        clicTitulo(b, 1);
        vistos << columna(b, 1);
        clicTitulo(b, 0);
        vistos << columna(b, 0);
        // After the last sort the rows are Pérez, Otro, López, Diez, so row 2 is López and the key
        // must be 2: the choice follows the rows as they are shown.
        b.DBGrid1->setCurrentCell(2, 0);
        b.DBGrid1->selectRow(2);
        return int(QDialog::Accepted);
    });
    // The columns follow the order of CamposVisibles and not that of the table, so Observaciones
    // is the first one and gives the initial order.
    QVariant r = BuscarDatos("BONOPRB", "CamposVisibles=Observaciones,NumeroBono");
    EXPECT_EQ(vistos, QStringList({"Diez López Otro Pérez / 10 2 3 1", "10 3 2 1", "1 2 3 10", "Pérez Otro López Diez"}));
    EXPECT_EQ(r.toList(), QVariantList({"2"}));

    vistos.clear();
    user().dialog([&](QDialog& d) {
        auto& b = static_cast<TfGENEBUSG&>(d);
        b.pbBuscarClick();
        vistos << columna(b, 0);
        // With one column the click changes nothing, and the rows stay 1 2 3 10.
        clicTitulo(b, 0);
        vistos << columna(b, 0);
        return int(QDialog::Rejected);
    });
    BuscarDatos("BONOPRB", "CamposVisibles=NumeroBono");
    EXPECT_EQ(vistos, QStringList({"1 2 3 10", "1 2 3 10"}));

    // Before a search "Seleccionar" cancels; on a search that found nothing
    // it chooses the empty key.
    for (const bool buscar : {false, true}) {
        user().dialog([&](QDialog& d) {
            auto& b = static_cast<TfGENEBUSG&>(d);
            if (buscar) {
                b.TextoABuscar->setText("nadie");
                b.pbBuscarClick();
                EXPECT_EQ(b.DBGrid1->rowCount(), 0);
            }
            // The button itself decides: it must not be replaced by a fixed result, since whether
            // a search was made is what changes the outcome.
            d.findChild<QPushButton*>("pbAceptar")->click();
            return d.result();
        });
        r = BuscarDatos("BONOPRB");
        // A list holding one empty text is a choice of the empty key, while a null QVariant is a
        // cancelled window; callers have to keep the two apart.
        if (buscar)
            EXPECT_EQ(r.toList(), QVariantList({""}));
        else
            EXPECT_TRUE(r.isNull());
    }
    delete fGENEBUSG;
    fGENEBUSG = nullptr;
    EXPECT_TRUE(user().unexpected.isEmpty()) << s(user().unexpected.join("\n"));
}

// The entries' presets (a search text, a condition, the simplified window)
// hold for one search; a query is located on the record chosen.
TEST_P(ToolsTest, TheSearchEntriesKeepTheirPresetsForOneSearchAndLocateAQuery)
{
    fGENEBUSG = new TfGENEBUSG;
    // What a window looked like when it opened, noted from inside the dialog and compared after
    // the call has returned.
    struct Visto {
        QString texto, filtro;
        bool panelesOcultos = false;
        int filas = 0;
    };
    // Makes the function that notes a window into v and closes it with the given answer. It keeps
    // a reference, so the Visto must live until the dialog has run; on acceptance the first row is
    // made the current one, which is the row chosen.
    auto ver = [](Visto& v, int respuesta) {
        return [&v, respuesta](QDialog& d) {
            auto& b = static_cast<TfGENEBUSG&>(d);
            v.texto = b.TextoABuscar->text();
            v.filtro = b.FiltroRestrictivo;
            v.panelesOcultos = b.PanelBuscar->isHidden() && b.PanelToolBar->isHidden();
            v.filas = b.DBGrid1->rowCount();
            if (respuesta == QDialog::Accepted)
                b.DBGrid1->setCurrentCell(0, 0);
            return respuesta;
        };
    };
    Visto porDefecto, filtrado, llano;
    QVariant r;
    user().dialog(ver(porDefecto, QDialog::Rejected));
    // The text and the condition both apply: of bonos 1 and 3 of operator 7, "Otro" leaves one.
    // The window was rejected, so r comes back null.
    BuscarDatosPorDefecto("BONOPRB", 0, "CodigoOperario = 7", "Otro", "Simplificada", r);
    EXPECT_TRUE(r.isNull());
    EXPECT_EQ(s(porDefecto.texto), "Otro");
    EXPECT_EQ(s(porDefecto.filtro), "CodigoOperario = 7");
    EXPECT_TRUE(porDefecto.panelesOcultos);
    EXPECT_EQ(porDefecto.filas, 1);  // the condition runs the search at once
    user().dialog(ver(filtrado, QDialog::Accepted));
    // The box is empty again although the same window object had "Otro" in the search before.
    BuscarDatosFiltrados("BONOPRB", 0, "NumeroBono = 2", QString(), r);
    EXPECT_EQ(r.toList(), QVariantList({"2"}));
    EXPECT_EQ(s(filtrado.texto), "");
    user().dialog(ver(llano, QDialog::Rejected));
    // A plain call after two with presets: the condition is gone and the panels hidden by
    // "Simplificada" are back.
    BuscarDatos("BONOPRB", 0, QString(), r);
    EXPECT_EQ(s(llano.texto), "");
    EXPECT_EQ(s(llano.filtro), "");
    EXPECT_FALSE(llano.panelesOcultos);

    // The query is opened before the search and stands on bono 1, so finding it on bono 3
    // afterwards shows that it was moved.
    TQZLQuery q(modulo.get());
    q.SetDatabaseName(form().Database->DatabaseName());
    q.SQL.SetText("SELECT * FROM BONOPRB ORDER BY NumeroBono");
    ASSERT_TRUE(TModuloDatos::EjecutarQuery(&q, "Open"));
    user().dialog([](QDialog& d) {
        auto& b = static_cast<TfGENEBUSG&>(d);
        b.TextoABuscar->setText("Otro");
        b.pbBuscarClick();
        b.DBGrid1->setCurrentCell(0, 0);
        return int(QDialog::Accepted);
    });
    BuscarRegistroQuery(&q, 0, QString(), r);
    EXPECT_EQ(r.toList(), QVariantList({"3"}));
    EXPECT_EQ(q.FieldByName("NumeroBono")->AsInteger(), 3);
    delete fGENEBUSG;
    fGENEBUSG = nullptr;
    EXPECT_TRUE(user().unexpected.isEmpty()) << s(user().unexpected.join("\n"));
}

// Settings are stored when the window closes, under the current user and with one entry per table,
// and are read again the next time it opens.
TEST_P(ToolsTest, TheGeneralSearchKeepsItsSettingsPerUserAndTable)
{
    // The users are in the general database. Any row of that code is removed first, so the insert
    // does not meet it and no stored settings are left over.
    run("DELETE FROM USUARIO WHERE Codigo = 'ana'", "DatabaseGeneral");
    run("INSERT INTO USUARIO (Codigo) VALUES ('ana')", "DatabaseGeneral");
    form().CodigoUsuarioActual = "ana";
    fGENEBUSG = new TfGENEBUSG;
    user().dialog([&](QDialog& d) {
        auto& b = static_cast<TfGENEBUSG&>(d);
        b.NumeroMaximoRegistros = "Todos";
        b.TextoABuscar->setText("&x");  // the restrictive mode, remembered for "Auto"
        // The window is cancelled, and its settings are kept all the same.
        return int(QDialog::Rejected);
    });
    BuscarDatos("BONOPRB");
    const QString guardado = m().LeerConfiguracionUsuario("ana", "DatosBusquedaG");
    // The entry begins with the table name. The limit and the mode are checked as separate pieces,
    // so the options between them are free to change.
    EXPECT_TRUE(guardado.startsWith("BONOPRB:(") && guardado.contains(":Todos)") && guardado.contains(":Auto>>Restrictiva)"))
        << s(guardado);
    user().dialog([&](QDialog& d) {
        auto& b = static_cast<TfGENEBUSG&>(d);
        EXPECT_EQ(s(b.pb_ConmutarBusqueda->text()), "R");
        b.pbBuscarClick();
        EXPECT_TRUE(b.UltimaSentencia.startsWith("SELECT  *  FROM BONOPRB")) << s(b.UltimaSentencia);
        return int(QDialog::Rejected);
    });
    BuscarDatos("BONOPRB");
    delete fGENEBUSG;
    fGENEBUSG = nullptr;
    EXPECT_TRUE(user().unexpected.isEmpty()) << s(user().unexpected.join("\n"));
}

// The option dialog answers the groups of a test.
class OpcionesElegidas : public VentanasDialogos {
public:
    // The positions the dialog will answer with, counted in the order the options are offered.
    QList<int> elegidas;
    QStringList ofrecidas;
    // The positions that came already chosen, which show what the caller took as the present
    // value.
    QList<int> iniciales;
    // Keeps the text offered and answers with two lines, so a test sees both what went into the
    // editor and how the result is stored.
    int EditarTexto(TDialogoTexto& d) override
    {
        textoRecibido = d.Texto;
        d.Texto = "uno\r\ndos";
        return mrOkDialogo;
    }
    QString textoRecibido;
    // Seleccionadas brings the initial choice in and takes the answer out, so it has to be copied
    // before it is overwritten.
    int SeleccionOpciones(TDialogoOpciones& d) override
    {
        ofrecidas = d.Opciones;
        iniciales = d.Seleccionadas;
        d.Seleccionadas = elegidas;
        return mrOkDialogo;
    }
};

// The programmable listing as the search windows call it.
class ListadoVisto : public ServicioListadoProgramable {
public:
    // Counts the rows at the moment of the call, which shows whether the listing gets the filter
    // then in force.
    void ListadoProgramableDataSet(TDataSet* DataSet, const QString& NombreTablaAlt, const QString& TituloListado) override
    {
        filas = DataSet->RecordCount();
        nombre = NombreTablaAlt;
        titulo = TituloListado;
    }
    // Minus one means that no listing was asked for, which an empty one, with 0 rows, would not
    // show.
    int filas = -1;
    QString nombre, titulo;
};

// Opens the window three times for the same user and table: first to change the layout, then to
// find it again and leave a limited search, and last to find that search.
TEST_P(ToolsTest, TheGeneralSearchLayoutLimitedFieldColoursAndListing)
{
    run("DELETE FROM USUARIO WHERE Codigo = 'ana'", "DatabaseGeneral");
    run("INSERT INTO USUARIO (Codigo) VALUES ('ana')", "DatabaseGeneral");
    form().CodigoUsuarioActual = "ana";
    OpcionesElegidas opciones;
    // The replacement holds until the end of the scope. It is declared after the object it refers
    // to, so it is undone before that object is destroyed.
    ScopedSeam<VentanasDialogos> dialogos(opciones);
    ListadoVisto listado;
    ScopedSeam<ServicioListadoProgramable> listados(listado);
    fGENEBUSG = new TfGENEBUSG;
    // Moving a column changes its visual place and not its logical number. Each visual place is
    // turned into the logical one, which gives the titles in the order the user sees.
    auto columnas = [](TfGENEBUSG& b) {
        QStringList r;
        for (int i = 0; i < b.DBGrid1->columnCount(); ++i)
            r << b.DBGrid1->horizontalHeaderItem(b.DBGrid1->horizontalHeader()->logicalIndex(i))->text();
        return r.join(' ');
    };
    user().dialog([&](QDialog& d) {
        auto& b = static_cast<TfGENEBUSG&>(d);
        b.pbImprimirClick();  // nothing to list yet
        // F2 on a table without a second index: the user picks the field.
        opciones.elegidas = {2};
        // The key is sent straight to the text box. F2 there asks for a field, option 2 is
        // Observaciones, and the box then begins a limited search on it.
        QKeyEvent f2(QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier);
        QCoreApplication::sendEvent(b.TextoABuscar, &f2);
        EXPECT_EQ(opciones.ofrecidas, QStringList({"NumeroBono", "CodigoOperario", "Observaciones"}));
        EXPECT_EQ(s(b.TextoABuscar->text()), "Buscar en Observaciones>> ");
        EXPECT_EQ(s(b.lbTipoBusqueda->text()), "Búsqueda Limitada");
        b.TextoABuscar->setText("Buscar en Observaciones>> pér");
        b.pbBuscarClick();
        EXPECT_EQ(b.DBGrid1->rowCount(), 1);
        // A TColor has red in its lowest byte, then green and blue, so the three are taken apart
        // for QColor.
        const TColor fucsia = ColorToRGB(TColor(form().GetBetterColor(clFuchsia)));  // the theme's
        EXPECT_EQ(b.DBGrid1->item(0, 2)->foreground().color(),
                  QColor(fucsia & 0xFF, (fucsia >> 8) & 0xFF, (fucsia >> 16) & 0xFF));  // the field searched
        // A cell that nothing coloured has no foreground stored at all, which is different from
        // one painted in the normal colour.
        EXPECT_FALSE(b.DBGrid1->item(0, 0)->data(Qt::ForegroundRole).isValid());
        // The words are joined with OR: "lóp" finds López and "7" finds bonos 1 and 3 by their
        // operator, so the three rows are listed.
        b.TextoABuscar->setText("lóp,7");
        b.pbBuscarClick();
        EXPECT_EQ(b.DBGrid1->rowCount(), 3);
        // Checked for each row whatever its place: the text cell is coloured just where the word
        // "lóp" is in it, and not in the rows that came in by the 7.
        for (int r = 0; r < 3; ++r) {
            const int f = b.DBGrid1->item(r, 0)->data(Qt::UserRole).toInt();
            const bool lopez = b.DBGrid1->item(r, 2)->text() == "López";
            EXPECT_EQ(b.DBGrid1->item(r, 2)->data(Qt::ForegroundRole).isValid(), lopez) << f;
        }
        b.pbImprimirClick();
        // The user moves the last column first.
        b.DBGrid1->horizontalHeader()->moveSection(2, 0);
        // The width goes by logical number, so this is still Observaciones, although it now stands
        // first.
        b.DBGrid1->setColumnWidth(2, 90);
        EXPECT_EQ(s(columnas(b)), "Observaciones N.Bono C.Operario");
        return int(QDialog::Rejected);
    });
    // These are asked as the window closes, after the function above has returned: whether to keep
    // the changed columns, and then the notice on how to undo it.
    user().answer("C", "SI").answer("I", "");
    BuscarDatos("BONOPRB");
    EXPECT_EQ(listado.filas, 3);
    EXPECT_EQ(s(listado.nombre), "L.Tabla");
    EXPECT_EQ(s(listado.titulo), "Listado de la tabla BONOPRB");
    QStringList avisos;
    for (const MessageRequest& m : user().messages)
        avisos << m.kind + ": " + m.text;
    // The first notice comes from printing before a search was made. The later print gives none
    // and reaches the listing with 3 rows.
    EXPECT_EQ(avisos, QStringList({"I: Debe hacer efectiva la búsqueda previamente",
                                   "C: Ha cambiado el orden de las columnas de la rejilla. ¿Desea que las búsquedas en la "
                                   "tabla actual mantengan estos cambios?",
                                   "I: Si desea volver al formato original, cambie el Formato de Rejilla al modo Auto en "
                                   "la configuración de la búsqueda"}));
    const QString guardado = m().LeerConfiguracionUsuario("ana", "DatosBusquedaG");
    // The layout is stored as "field width" pairs separated by ";", in the order seen, with the
    // field names and not the shortened titles.
    EXPECT_TRUE(guardado.contains(":Observaciones 90;NumeroBono ")) << s(guardado);

    // The next search of the table shows the columns as the user left them,
    // and the limited field is remembered with the mode.
    user().messages.clear();
    user().dialog([&](QDialog& d) {
        auto& b = static_cast<TfGENEBUSG&>(d);
        // The grid format has passed from the automatic one to a custom one, which is why no
        // question comes when this window closes.
        EXPECT_EQ(s(b.FormatoRejilla), "Personalizado");
        b.TextoABuscar->setText("7");
        b.pbBuscarClick();
        EXPECT_EQ(s(columnas(b)), "Observaciones N.Bono C.Operario");
        EXPECT_EQ(b.DBGrid1->columnWidth(2), 90);
        // The letter gives the mode and what follows ">>" its field. The window closes without a
        // search, and the mode is remembered even so.
        b.ConmutarATipoBusqueda("L>>Observaciones");
        return int(QDialog::Rejected);
    });
    BuscarDatos("BONOPRB");
    EXPECT_TRUE(user().messages.empty());  // a custom layout asks nothing
    EXPECT_TRUE(m().LeerConfiguracionUsuario("ana", "DatosBusquedaG").contains(":Auto>>Limitada>>Observaciones)"))
        << s(m().LeerConfiguracionUsuario("ana", "DatosBusquedaG"));
    user().dialog([&](QDialog& d) {
        auto& b = static_cast<TfGENEBUSG&>(d);
        // The third opening begins with the field already named, ready for the value to be typed
        // after it.
        EXPECT_EQ(s(b.TextoABuscar->text()), "Buscar en Observaciones>> ");
        return int(QDialog::Rejected);
    });
    BuscarDatos("BONOPRB");
    delete fGENEBUSG;
    fGENEBUSG = nullptr;
    EXPECT_TRUE(user().unexpected.isEmpty()) << s(user().unexpected.join("\n"));
}

// One long session in the classic window: keys, filters on the results, listing, small font and
// the choice of a row, with the state of each step carried into the next.
TEST_P(ToolsTest, TheClassicSearchWindowsKeysFiltersAndSmallFont)
{
    run("INSERT INTO BONOPRB (NumeroBono, CodigoOperario, Observaciones) VALUES (4, 9, 'It''s')");
    // The setting is global and decides which search window BuscarDatos opens. It is switched off
    // again right after the call, before the checks.
    StartupSettings().BusquedaClasicaActivada = true;
    ListadoVisto listado;
    ScopedSeam<ServicioListadoProgramable> listados(listado);
    fGENEBUSQ = new TfGENEBUSQ;
    user().dialog([&](QDialog& d) {
        auto& b = static_cast<TfGENEBUSQ&>(d);
        // The shortcuts belong to the value box, so the key events are sent there directly and do
        // not depend on where the focus is.
        auto tecla = [&](int key, Qt::KeyboardModifiers mod = Qt::NoModifier) {
            QKeyEvent e(QEvent::KeyPress, key, mod);
            QCoreApplication::sendEvent(b.DatoABuscar, &e);
        };
        // Ctrl and a digit choose the item of that position, counted from one; the status bar
        // follows the field and the mode.
        tecla(Qt::Key_3, Qt::ControlModifier);
        EXPECT_EQ(s(b.ListaCamposBusqueda->currentText()), "Observaciones");
        EXPECT_EQ(s(b.StatusBar1->SimpleText()), "Búsqueda Aproximada por Observaciones");
        tecla(Qt::Key_9, Qt::ControlModifier);  // no ninth item: nothing
        EXPECT_EQ(s(b.ListaCamposBusqueda->currentText()), "Observaciones");
        // F2 does three things at once: it goes to CodigoOperario, takes the phonetic mode and
        // switches the ordering off.
        tecla(Qt::Key_F2);
        EXPECT_EQ(s(b.ListaCamposBusqueda->currentText()), "CodigoOperario");
        EXPECT_TRUE(b.BusquedaFonetica->isChecked());
        EXPECT_FALSE(b.ResultadosOrdenados->isChecked());
        // F3 goes round the modes: from phonetic to partial, then approximate, then phonetic
        // again.
        tecla(Qt::Key_F3);
        EXPECT_TRUE(b.BusquedaParcial->isChecked());
        tecla(Qt::Key_F3);
        EXPECT_TRUE(b.BusquedaAproximada->isChecked());
        tecla(Qt::Key_F3);
        EXPECT_TRUE(b.BusquedaFonetica->isChecked());
        EXPECT_TRUE(b.PanelPersonalizarBusqueda->isHidden());
        tecla(Qt::Key_F4);
        EXPECT_FALSE(b.PanelPersonalizarBusqueda->isHidden());

        b.ListaCamposBusqueda->setCurrentText("NumeroBono");
        b.BusquedaAproximada->setChecked(true);
        // An empty value sets no condition, so the four rows are listed and the filters below
        // start from a known count.
        b.DatoABuscar->clear();
        b.pbBuscarClick();
        EXPECT_EQ(b.DBGrid1->rowCount(), 4);
        // Filters of the pop-up menu on the current column, a quote in the value.
        b.DBGrid1->setCurrentCell(0, 2);
        user().answer("P", "It's");
        b.FiltrarRegistrosporValorClick("=");
        EXPECT_EQ(b.DBGrid1->rowCount(), 1);
        // The quote typed as It's is doubled inside the condition. With a single one the literal
        // would end after "It".
        EXPECT_EQ(s(b.FiltroManual), "(Observaciones = 'It''s')");
        b.CancelarFiltrosClick();
        EXPECT_EQ(b.DBGrid1->rowCount(), 4);
        b.DBGrid1->setCurrentCell(0, 0);
        // The range asks twice, first for the lower end and then for the upper one, and both are
        // included: bonos 2 and 3.
        user().answer("P", "2").answer("P", "3");
        b.FiltrarRegistrosporValoresDesdeHastaClick();
        EXPECT_EQ(s(b.FiltroManual), "(NumeroBono >= '2') AND (NumeroBono <= '3')");
        EXPECT_EQ(b.DBGrid1->rowCount(), 2);
        // The listing gets the rows left by the filter, 2 and not 4.
        b.ListadoProgramableClick();
        EXPECT_EQ(listado.filas, 2);
        EXPECT_EQ(s(listado.titulo), "Listado de la tabla BONOPRB");
        user().answer("P", "");  // an empty answer changes nothing
        b.FiltrarRegistrosporValorClick("<=");
        EXPECT_EQ(b.DBGrid1->rowCount(), 2);

        // The small font halves the columns and doubling brings them back.
        b.DBGrid1->setColumnWidth(0, 81);
        const int tamano = b.DBGrid1->font().pointSize();
        b.LetraPequena->trigger();
        EXPECT_TRUE(b.LetraPequena->isChecked());
        EXPECT_EQ(b.DBGrid1->columnWidth(0), 41);
        EXPECT_LT(b.DBGrid1->font().pointSize(), tamano);
        b.LetraPequena->trigger();
        EXPECT_EQ(b.DBGrid1->columnWidth(0), 82);
        EXPECT_EQ(b.DBGrid1->font().pointSize(), tamano);

        // The range filter is still on, so row 1 of the grid is bono 3 and not bono 2.
        b.DBGrid1->setCurrentCell(1, 0);
        b.pbConformeClick();
        return d.result();
    });
    const QVariant r = BuscarDatos("BONOPRB");
    StartupSettings().BusquedaClasicaActivada = false;
    EXPECT_EQ(r.toList(), QVariantList({"3"}));
    EXPECT_FALSE(fGENEBUSQ->Query1->Active());  // the rows go with the window
    delete fGENEBUSQ;
    fGENEBUSQ = nullptr;
    EXPECT_TRUE(user().unexpected.isEmpty()) << s(user().unexpected.join("\n"));
}

// The same call, BuscarDatos, opens the classic window when the setting is on; here the statement
// it runs is checked along with the key returned.
TEST_P(ToolsTest, TheClassicSearchWindowWhenTheInstallationAsksForIt)
{
    StartupSettings().BusquedaClasicaActivada = true;
    fGENEBUSQ = new TfGENEBUSQ;
    user().dialog([&](QDialog& d) {
        auto& b = static_cast<TfGENEBUSQ&>(d);
        EXPECT_EQ(s(b.windowTitle()), "Buscar en la tabla BONOPRB");
        // The table's key field heads the list of fields to search by.
        EXPECT_EQ(b.ListaCamposBusqueda->itemText(0), "NumeroBono");
        b.ListaCamposBusqueda->setCurrentText("Observaciones");
        b.BusquedaParcial->setChecked(true);
        b.DatoABuscar->setText("pe");
        b.pbBuscarClick();
        // The window names the fields where the text tests use "*". The partial mode gives LIKE
        // 'pe%', and the rows are ordered by the field searched.
        EXPECT_EQ(s(b.UltimaSentencia), "SELECT TOP 100 NumeroBono,CodigoOperario,Observaciones FROM BONOPRB WITH(NOLOCK)  "
                                        "WHERE  (Observaciones LIKE 'pe%')  ORDER BY Observaciones");
        EXPECT_EQ(b.DBGrid1->rowCount(), 1);
        b.pbConformeClick();
        return d.result();
    });
    const QVariant r = BuscarDatos("BONOPRB");
    StartupSettings().BusquedaClasicaActivada = false;
    EXPECT_EQ(r.toList(), QVariantList({"1"}));
    delete fGENEBUSQ;
    fGENEBUSQ = nullptr;
    EXPECT_TRUE(user().unexpected.isEmpty()) << s(user().unexpected.join("\n"));
}

// Two punches a quarter of a second apart: the record chosen in either
// search window is the one the table goes to, and the classic window opens
// on the table's record, its time of day whole.
TEST_P(ToolsTest, TheSearchWindowsGoToTheRecordChosenWhateverThePrecisionOfItsDateKey)
{
    // The second and third rows agree in operator and second. A key that lost its fraction on the
    // way would lead to the wrong one of the two.
    for (const char* fila : {"(7, '2024-03-15 10:00:00', 'antes')", "(7, '2024-03-16 08:30:15', 'entera')",
                             "(7, '2024-03-16 08:30:15.250', 'fraccion')", "(7, '2024-03-16 09:00:00', 'nueve')"})
        run(QString("INSERT INTO MARCAPRB (CodigoOperario, Fecha, Nombre) VALUES ") + fila);
    TQZLTable* t = tabla("MARCAPRB");
    // The name of the record the table stands on, which tells the four rows apart without
    // comparing dates.
    auto nombre = [t] { return s(t->FieldByName("Nombre")->AsString()); };
    auto lista = [](const QVariant& r) { return s(r.toStringList().join("|")); };

    fGENEBUSG = new TfGENEBUSG;
    struct General {
        const char* buscado;
        const char* resultado;
    };
    // The fraction is part of the key's text when there is one, and is left out when the time is a
    // whole second.
    for (const General& c : {General{"fraccion", "7|16/03/2024 08:30:15.250"}, General{"entera", "7|16/03/2024 08:30:15"}}) {
        SCOPED_TRACE(c.buscado);
        user().dialog([&](QDialog& d) {
            auto& b = static_cast<TfGENEBUSG&>(d);
            b.TextoABuscar->setText(QString("&") + c.buscado);
            b.pbBuscarClick();
            EXPECT_EQ(b.DBGrid1->rowCount(), 1);
            b.DBGrid1->setCurrentCell(0, 0);
            return int(QDialog::Accepted);
        });
        // Back to "antes", which is neither of the records searched, so ending on the right one
        // can only come from the search.
        t->First();
        QVariant r;
        BuscarRegistro(t, 0, QString(), r);
        EXPECT_EQ(lista(r), c.resultado);
        EXPECT_EQ(nombre(), c.buscado);
    }
    delete fGENEBUSG;
    fGENEBUSG = nullptr;

    StartupSettings().BusquedaClasicaActivada = true;
    fGENEBUSQ = new TfGENEBUSQ;
    // One opening of the classic window on a given record. The text it proposes, the rows that
    // follow from it and the row chosen are checked apart, so a failure shows which step lost the
    // fraction.
    struct Clasica {
        const char* desde;     // the table's record when the window opens
        const char* posicion;  // the text the window opens on
        const char* listados;  // the rows its first search lists
        int fila;              // the row chosen
        const char* elegido;
    };
    // Opening on "entera" lists from 08:30:15 on, which takes in "fraccion" but not "antes".
    // Opening on "fraccion" begins after "entera", so its first row is itself. The second case
    // chooses a row other than the one the table was on.
    const Clasica cases[] = {
        {"entera", "7;16/03/2024 08:30:15", "entera fraccion nueve", 0, "entera"},
        {"entera", "7;16/03/2024 08:30:15", "entera fraccion nueve", 1, "fraccion"},
        {"fraccion", "7;16/03/2024 08:30:15.250", "fraccion nueve", 0, "fraccion"},
        {"nueve", "7;16/03/2024 09:00:00", "nueve", 0, "nueve"},
    };
    for (const Clasica& c : cases) {
        SCOPED_TRACE(std::string(c.desde) + " " + std::to_string(c.fila));
        // The window takes its text from the table's current record, so the table is placed before
        // the search is called.
        ASSERT_TRUE(t->Locate("Nombre", c.desde));
        QString posicion, listados;
        user().dialog([&](QDialog& d) {
            auto& b = static_cast<TfGENEBUSQ&>(d);
            posicion = b.DatoABuscar->text();
            // The column is looked up by field name in the query. A missing field gives -1, the
            // loop below does not run, and the list compared is empty.
            const int nombreColumna = b.Query1->GetFieldNames().indexOf("Nombre");
            QStringList filas;
            for (int f = 0; f < b.DBGrid1->rowCount() && nombreColumna >= 0; ++f)
                filas << b.DBGrid1->item(f, nombreColumna)->text();
            listados = filas.join(' ');
            // With fewer rows than expected the window is cancelled instead of choosing one that
            // is not there; the comparison of the lists then tells the difference.
            if (c.fila >= b.DBGrid1->rowCount())
                return int(QDialog::Rejected);
            b.DBGrid1->setCurrentCell(c.fila, 0);
            b.pbConformeClick();
            return d.result();
        });
        QVariant r;
        BuscarRegistro(t, 0, QString(), r);
        EXPECT_EQ(s(posicion), c.posicion);
        EXPECT_EQ(s(listados), c.listados);
        EXPECT_EQ(nombre(), c.elegido);
    }
    StartupSettings().BusquedaClasicaActivada = false;
    delete fGENEBUSQ;
    fGENEBUSQ = nullptr;
    EXPECT_TRUE(user().unexpected.isEmpty()) << s(user().unexpected.join("\n"));
    EXPECT_TRUE(warnings().isEmpty()) << s(warnings().join("\n"));
}

// Choosing companies to consolidate offers those the user may enter, while copying records leaves
// out the current one.
TEST_P(ToolsTest, TheCopyWindowOffersTheUsersCompanies)
{
    // The second company needs a database of its own before it is registered, since the copy below
    // writes into it.
    ASSERT_TRUE(form().CreacionBDEmpresaOK(2));
    run("INSERT INTO EMPRESA (Codigo, Nombre) VALUES (2, 'Segunda')", "DatabaseGeneral");
    run("DELETE FROM USUARIO WHERE Codigo = 'ana'", "DatabaseGeneral");
    // The companies of a user are kept one per line, hence the carriage return and line feed
    // between 1 and 2.
    run("INSERT INTO USUARIO (Codigo, Empresas) VALUES ('ana', '1' + CHAR(13) + CHAR(10) + '2')", "DatabaseGeneral");
    form().CodigoUsuarioActual = "ana";
    fGENECOPI = new TfGENECOPI;
    user().dialog([&](QDialog& d) {
        auto& c = static_cast<TfGENECOPI&>(d);
        EXPECT_EQ(c.ListaEmpresas->count(), 3);  // "Todas" and both companies
        // Item 0 is "Todas", so the second company is item 2 here. In the copy below neither
        // "Todas" nor the current company is listed, and the same company is item 0.
        c.ListaEmpresas->item(2)->setSelected(true);
        return int(QDialog::Accepted);
    });
    EXPECT_EQ(fGENECOPI->SeleccionarEmpresasAConsolidar().toList(), QVariantList({"2"}));
    // The copy asks two questions before it shows the companies. Answers and dialog are prepared
    // in that order.
    user().answer("C", "SI").answer("C", "SI").dialog([&](QDialog& d) {
        auto& c = static_cast<TfGENECOPI&>(d);
        EXPECT_EQ(c.ListaEmpresas->count(), 2);  // the current company is not offered
        c.ListaEmpresas->item(0)->setSelected(true);
        return int(QDialog::Accepted);
    });
    auto* t = new TQZLTable(modulo.get());
    t->SetDatabaseName(form().Database->DatabaseName());
    t->SetTableName("dbo.BONOPRB");
    // Called by hand because the table is made in code: the call otherwise comes at the end of
    // loading a form.
    t->Loaded();
    ASSERT_TRUE(m().AbrirEIniciarTablaOK(t));
    auto d = std::make_unique<TQZLTable>(modulo.get());
    // Directs the second table at the database of company 2, and it is opened there before the
    // copy.
    form().AsignarDatabaseNameAlternativo(d.get(), 2);
    d->SetTableName("dbo.BONOPRB");
    d->Loaded();
    ASSERT_TRUE(form().AperturaTablaOK(d.get()));
    fGENECOPI->CopiarRegistrosAOtrasEmpresas(t);
    // The "?" and a database name as second argument make the count run on the other company,
    // where the three bonos must have arrived.
    EXPECT_EQ(s(sql("SELECT COUNT(*) FROM BONOPRB", "?" + form().DatabaseNameEmpresa(2))), "3");
    user().answer("C", "NO");
    fGENECOPI->CopiarRegistrosAOtrasEmpresas(t);  // declined: no window
    // Accepted with no company chosen, or with no other company to offer:
    // the user is told that nothing was copied.
    user().messages.clear();
    // The dialog is accepted with nothing selected. This ends with a notice and not in silence, so
    // the user does not take the copy for done.
    user().answer("C", "SI").answer("C", "SI").dialog([](QDialog&) { return int(QDialog::Accepted); });
    fGENECOPI->CopiarRegistrosAOtrasEmpresas(t);
    ASSERT_FALSE(warnings().isEmpty());
    EXPECT_EQ(s(warnings().last()), "I: No ha seleccionado ninguna empresa: no se ha copiado ningún registro.");
    // With access to the current company alone nothing can be offered. No answer is prepared, and
    // the notice must be the single message: the questions are not asked at all.
    run("UPDATE USUARIO SET Empresas = '1' WHERE Codigo = 'ana'", "DatabaseGeneral");
    user().messages.clear();
    fGENECOPI->CopiarRegistrosAOtrasEmpresas(t);
    EXPECT_EQ(warnings(), QStringList{"I: ¡No hay otras empresas a las que copiar los registros! Ud. solo tiene acceso a "
                                    "la empresa actual."});
    delete fGENECOPI;
    fGENECOPI = nullptr;
    EXPECT_TRUE(user().unexpected.isEmpty()) << s(user().unexpected.join("\n"));
}

// First what hangs from one record in other tables, then the deletion of a whole table with its
// questions.
TEST_P(ToolsTest, AttachedRecordsAndMultipleDeletion)
{
    // The attached rows name their record by table and key, with the key's fields joined by "|".
    // One key ends in an extra "|", and "12|30" belongs to another record although it begins with
    // the same characters.
    run("INSERT INTO LINEAPRB (NumeroOrden, NumeroLinea, Descripcion) VALUES (12, 3, 'x')");
    run("INSERT INTO GRANTAB (NombreTabla, ClaveTabla, GrupoAnalisis) VALUES ('LINEAPRB', '12|3', 'G1')");
    run("INSERT INTO RESPDOC (NombreTabla, ClaveTabla) VALUES ('LINEAPRB', '12|3|')");
    run("INSERT INTO RESPDOC (NombreTabla, ClaveTabla) VALUES ('LINEAPRB', '12|30')");
    run("INSERT INTO RELACION (NombreTablaA, ClaveTablaA, NombreTablaB, ClaveTablaB) VALUES ('X', '1', 'LINEAPRB', '12|3')");
    TQZLTable* t = tabla("LINEAPRB");
    ASSERT_TRUE(t->FindKey({12, 3}));
    EXPECT_EQ(s(ClaveAdjuntos(*t)), "12|3");
    EXPECT_TRUE(eliminacion::EliminarRegistrosAsociados(t));
    // "12|3|" is taken as the same key and goes, while "12|30" stays. A comparison by beginning
    // alone would have removed both.
    EXPECT_EQ(s(sql("SELECT ClaveTabla FROM RESPDOC")), "12|30");
    EXPECT_EQ(s(sql("SELECT COUNT(*) FROM GRANTAB")), "0");
    // The record stood on the B side of the relation, so that side is cleaned too.
    EXPECT_EQ(s(sql("SELECT COUNT(*) FROM RELACION")), "0");

    TQZLTable* b = tabla("BONOPRB");
    // Declining is not an error: the function returns true and the rows are still there.
    user().answer("C", "NO");
    EXPECT_TRUE(eliminacion::EliminacionMultipleRegistros(b));
    EXPECT_EQ(s(sql("SELECT COUNT(*) FROM BONOPRB")), "3");
    // A text of the caller's own adds a third question, and a "NO" to that one stops the deletion
    // after two agreements. Without the text, two are enough, as the next call shows.
    user().answer("C", "SI").answer("C", "SI").answer("C", "NO");
    EXPECT_TRUE(eliminacion::EliminacionMultipleRegistros(b, "¿Seguro?"));
    EXPECT_EQ(s(sql("SELECT COUNT(*) FROM BONOPRB")), "3");
    user().answer("C", "SI").answer("C", "SI");
    EXPECT_TRUE(eliminacion::EliminacionMultipleRegistros(b));
    EXPECT_EQ(s(sql("SELECT COUNT(*) FROM BONOPRB")), "0");
    // The mark of a deletion in progress must be off at the end, since it belongs to the module
    // and outlives the call.
    EXPECT_FALSE(m().EsEliminacionMultiple);
    EXPECT_TRUE(user().unexpected.isEmpty()) << s(user().unexpected.join("\n"));
}

TEST_P(ToolsTest, ADoubleClickInTheTextViewerAddsAFoundValue)
{
    // Stands in for the search: it notes the table and index it was asked for and gives back a
    // prepared key. Null plays the cancelled window.
    struct Busqueda : ServiciosRegistros {
        void BuscarDatos(const QString& NombreTabla, const QString& Indice, const QString&, QVariant& r) override
        {
            pedidos << NombreTabla + "/" + Indice;
            r = respuesta;
        }
        QStringList pedidos;
        QVariant respuesta;
    } busqueda;
    ScopedSeam<ServiciosRegistros> usar(busqueda);
    TQZLTable* t = tabla("BONOPRB");
    ASSERT_TRUE(t->FindKey({1}));
    // The memo is bound to the record, so the table is put in edit mode before the text changes.
    t->Edit();
    TfGENEVMEM f;
    f.DataSource1->SetDataSet(t);
    f.DBMemo->SetDataField("Observaciones");
    // A text edit receives its mouse events on the viewport, so the double click is sent there and
    // not to the control itself.
    auto dobleClic = [&] {
        QMouseEvent e(QEvent::MouseButtonDblClick, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
        QCoreApplication::sendEvent(f.DBMemo->viewport(), &e);
    };
    struct Case {
        // Table, index and field, separated by ";". The key found leads to the record whose field
        // is added; with no field the key is added, and an index that is no number counts as 0.
        const char* datos;
        QVariant respuesta;
        bool soloLectura;
        const char* pedido;
        const char* texto;
    };
    // With key 2 the field Observaciones gives "López", which is added to the text and followed by
    // a line break. In the read-only case and without search data the list of requests must stay
    // empty, so the search is not opened at all.
    const Case cases[] = {
        {"BONOPRB;2;Observaciones", QVariantList{2}, false, "BONOPRB/2", "PérezLópez\n"},
        {"BONOPRB;x;", QVariantList{3}, false, "BONOPRB/0", "Pérez3\n"},  // no field: the key itself
        {"BONOPRB;1;Observaciones", QVariant(), false, "BONOPRB/1", "Pérez"},  // the search cancelled
        {"BONOPRB;1;Observaciones", QVariantList{2}, true, "", "Pérez"},  // read-only: no search
        {"", QVariantList{2}, false, "", "Pérez"},  // no search data
    };
    for (const Case& c : cases) {
        f.DBMemo->SetReadOnly(c.soloLectura);
        // The text is put back for each case, so what the previous one added is not counted twice.
        f.DBMemo->setPlainText("Pérez");
        f.DatosBusquedas = c.datos;
        busqueda.respuesta = c.respuesta;
        busqueda.pedidos.clear();
        dobleClic();
        EXPECT_EQ(s(busqueda.pedidos.join(",")), c.pedido) << c.datos;
        EXPECT_EQ(s(f.DBMemo->toPlainText()), c.texto) << c.datos;
    }
    // Leaves the edit without writing the last text to the record.
    t->Cancel();
}

// A query is not emptied whole: a range of keys is asked for, and what is deleted lies both in
// that range and among the query's rows.
TEST_P(ToolsTest, MultipleDeletionOfAQuery)
{
    // Answers the range window with a prepared text and keeps the parameters it was opened with.
    struct DesdeHasta : ServiciosRegistros {
        QString SeleccionDesdeHasta(const QString& Parametros, const QString&) override
        {
            pedidos << Parametros;
            return respuesta;
        }
        QStringList pedidos;
        QString respuesta;
    } eleccion;
    ScopedSeam<ServiciosRegistros> usar(eleccion);
    // Numbers that sort otherwise as texts: "10", "12" and "100" lie between "1" and "2".
    for (const char* v : {"(10, 7, 'Diez')", "(12, 7, 'Doce')", "(100, 7, 'Cien')"})
        run(QString("INSERT INTO BONOPRB (NumeroBono, CodigoOperario, Observaciones) VALUES %1").arg(v));
    // The rows of the query are bonos 1, 3, 10, 12 and 100; bono 2 belongs to operator 8 and is
    // outside it.
    TQZLQuery q(modulo.get());
    q.SQL.SetText("SELECT * FROM BONOPRB WHERE CodigoOperario = 7");
    ASSERT_TRUE(TModuloDatos::EjecutarQuery(&q, "Open"));

    user().answer("C", "NO");
    EXPECT_TRUE(eliminacion::EliminacionMultipleRegistros(&q));
    EXPECT_TRUE(eleccion.pedidos.isEmpty());
    // A first line "Cancelar" means that the window was cancelled, even though a range follows it,
    // and the six rows remain.
    eleccion.respuesta = "Cancelar\r\n1|3";
    user().answer("C", "SI");
    EXPECT_TRUE(eliminacion::EliminacionMultipleRegistros(&q));
    ASSERT_EQ(eleccion.pedidos.size(), 1);
    EXPECT_TRUE(eleccion.pedidos[0].startsWith("Titulo=Preselección de Datos (BONOPRB)")) << s(eleccion.pedidos[0]);
    EXPECT_EQ(s(sql("SELECT COUNT(*) FROM BONOPRB")), "6");

    // Bonos 2 and 3 are picked; 2 is not among the query's rows and stays.
    eleccion.respuesta = "2|3";
    user().answer("C", "SI");
    EXPECT_TRUE(eliminacion::EliminacionMultipleRegistros(&q));
    // The range from 2 to 3 covers two bonos, but 3 is the one the query holds.
    EXPECT_EQ(s(sql("SELECT NumeroBono FROM BONOPRB ORDER BY 1")), "1\r\n2\r\n10\r\n12\r\n100");
    // Bonos 1 to 2 are bonos 1 and 2, compared as numbers.
    eleccion.respuesta = "1|2";
    user().answer("C", "SI");
    EXPECT_TRUE(eliminacion::EliminacionMultipleRegistros(&q));
    // Bono 1 goes. As texts, 10, 12 and 100 would have fallen between "1" and "2" and gone with
    // it.
    EXPECT_EQ(s(sql("SELECT NumeroBono FROM BONOPRB ORDER BY 1")), "2\r\n10\r\n12\r\n100");
    EXPECT_TRUE(user().unexpected.isEmpty()) << s(user().unexpected.join("\n"));
}


TEST_P(ToolsTest, AnalysisGroups)
{
    using namespace gruposanalisis;
    // The profiles are read from the parameters' record, so the test replaces it with one of its
    // own.
    run("DELETE FROM PARAGENE");
    // One profile per line with its categories separated by commas. Zona is in both profiles,
    // which the reverse lookups below need.
    run("INSERT INTO PARAGENE (IdRegistro, PerfilesCategoriasGA) VALUES (1, 'Proceso=Zona, Tipo' + CHAR(13) + CHAR(10) + "
        "'Cliente=Zona')");
    for (const char* g : {"('N1', 'Zona', 'Norte')", "('S1', 'Zona', 'Sur')", "('T1', 'Tipo', 'Tipo uno')"})
        run(QString("INSERT INTO GRANALIS (Codigo, CategoriaGrupo, Descripcion) VALUES %1").arg(g));
    // The categories of both profiles without repeating Zona, sorted and one per line.
    EXPECT_EQ(s(ListaCategoriasGAPerfil("Proceso,Cliente")), "Tipo\r\nZona\r\n");
    // Here the order is the one written in the profile, Zona before Tipo, and the first of them is
    // the default category.
    EXPECT_EQ(s(FiltroGrupoAnalisis("Proceso")), "(CategoriaGrupo = 'Zona') OR (CategoriaGrupo = 'Tipo')");
    EXPECT_EQ(s(CategoriaGrupoPorDefecto("Proceso")), "Zona");
    // The lookup the other way round: the profiles that include the category, and below the tables
    // they stand for, in capitals. Both lists end in a comma.
    EXPECT_EQ(s(PerfilDeCategoria("Zona")), "Proceso,Cliente,");
    EXPECT_EQ(s(TablaDeCategoria("Zona")), "PROCESO,CLIENTE,");

    // The groups of a record chosen and replaced as one piece of work.
    OpcionesElegidas dialogo;
    ScopedSeam<VentanasDialogos> seam(dialogo);
    run("INSERT INTO GRANTAB (NombreTabla, ClaveTabla, GrupoAnalisis) VALUES ('PROCESO', 'P''1', 'S1')");
    // Positions in the list offered, which is sorted by category and then by code: 0 is T1 and 2
    // is S1.
    dialogo.elegidas = {0, 2};
    // The groups come back in the order chosen. The table is named with "dbo." here and without it
    // in the lookups below, which find the same groups; the quote in the key must pass through
    // both.
    EXPECT_EQ(s(SeleccionarYAsignarGruposAnalisis("dbo.PROCESO", "P'1")), "T1,S1");
    EXPECT_EQ(dialogo.ofrecidas, QStringList({"Tipo - T1 - Tipo uno", "Zona - N1 - Norte", "Zona - S1 - Sur"}));
    EXPECT_EQ(dialogo.iniciales, QList<int>({2}));  // the group the record had comes chosen
    EXPECT_EQ(s(GrupoAnalisisDelDato("PROCESO", "Todas", "P'1")), "S1,T1");
    EXPECT_EQ(s(GrupoAnalisisDelDato("PROCESO", "Zona", "P'1")), "S1");

    // Category, from and to, both ends included: S1 lies between N1 and S9, but not between A and
    // M.
    EXPECT_TRUE(CumpleCondicionesRangoGA("PROCESO", "P'1", "Zona|N1|S9"));
    EXPECT_FALSE(CumpleCondicionesRangoGA("PROCESO", "P'1", "Zona|A|M"));
    EXPECT_FALSE(CumpleCondicionesRangoGA("PROCESO", "P2", "Zona|A|Z"));  // no group of the category
    // An open lower end also admits a record without a group in the category, which the same range
    // with "A" refuses.
    EXPECT_TRUE(CumpleCondicionesRangoGA("PROCESO", "P2", "Zona||Z"));
    EXPECT_TRUE(CumpleCondicionesRangoGA("PROCESO", "P2", ""));

    // Groups selected in a grid, copied to every active record but the current one.
    run("INSERT INTO GRANTAB (NombreTabla, ClaveTabla, GrupoAnalisis) VALUES ('BONOPRB', '3', 'S1')");
    TQZLQuery grupos(modulo.get());
    grupos.SQL.SetText("SELECT Codigo AS GrupoAnalisis, CategoriaGrupo AS CategoriaGA FROM GRANALIS ORDER BY Codigo");
    ASSERT_TRUE(TModuloDatos::EjecutarQuery(&grupos, "Open"));
    TDataSource ds;
    ds.SetDataSet(&grupos);
    TDBGrid grid;
    grid.SetDataSource(&ds);
    ASSERT_TRUE(grupos.Locate("GrupoAnalisis", "N1"));
    // The group to copy is the selected row of the grid, so the query is placed on N1 before the
    // row is selected.
    grid.SelectedRows().SetCurrentRowSelected(true);
    TQZLTable* bonos = tabla("BONOPRB");
    ASSERT_TRUE(bonos->FindKey({1}));
    // The first answer starts the walk over the records and the second decides about groups
    // already there; "NO" keeps them.
    user().answer("C", "SI").answer("C", "NO");
    CopiarGAEnTabla(bonos, &grid);
    // Bono 1 is the current record and gets nothing, bono 2 had no group and gets N1, and bono 3
    // keeps its S1, a group of the same category.
    EXPECT_EQ(s(sql("SELECT ClaveTabla, GrupoAnalisis FROM GRANTAB WHERE NombreTabla = 'BONOPRB' ORDER BY 1")),
              "2|N1\r\n3|S1");  // not over the group bono 3 had in the category
    // The walk moves the table through its records and must return it to where it was.
    EXPECT_EQ(bonos->FieldByName("NumeroBono")->AsInteger(), 1);
    // With "SI" to both, the S1 of bono 3 is replaced and not joined by a second group of the same
    // category.
    user().answer("C", "SI").answer("C", "SI");
    CopiarGAEnTabla(bonos, &grid);
    EXPECT_EQ(s(sql("SELECT ClaveTabla, GrupoAnalisis FROM GRANTAB WHERE NombreTabla = 'BONOPRB' ORDER BY 1")),
              "2|N1\r\n3|N1");
    user().answer("C", "SI").answer("C", "NO");
    EliminarGADeTabla(bonos, &grid);
    EXPECT_EQ(s(sql("SELECT COUNT(*) FROM GRANTAB WHERE NombreTabla = 'BONOPRB'")), "0");
    EXPECT_EQ(user().messages.size(), 6u);  // the two questions of each walk, nothing else
    user().messages.clear();

    QString join, where;
    // One range per line, and for each table the field that links it to the main query. The
    // aliases are numbered from 0 by condition, which lets several categories join the same
    // tables.
    AsignaCondicionesSQLGA("Zona|N1|S1\r\nTipo||", "PROCESO=L.CodigoProceso", join, where);
    EXPECT_TRUE(join.startsWith("  JOIN PROCESO TAB0     ON L.CodigoProceso =  TAB0.Codigo JOIN GRANTAB GRT0")) << s(join);
    EXPECT_TRUE(join.contains("AND GRA0.CategoriaGrupo = 'Zona' ")) << s(join);
    EXPECT_TRUE(where.startsWith(" (") && where.contains("GRA0.Codigo")) << s(where);

    // The ranges are kept under a name between calls, so they are emptied first; then one is added
    // and read back as a line of its own.
    EXPECT_EQ(s(GestionSeleccionRangos("X", "Inicializar", "")), "");
    GestionSeleccionRangos("X", "Agregar", "Zona|A|B");
    EXPECT_EQ(s(GestionSeleccionRangos("X", "Leer", "")), "Zona|A|B\r\n");
    EXPECT_TRUE(warnings().isEmpty()) << s(warnings().join("\n"));
}

// The editor works on "name=value" lines: a base list fixes the names and a second one gives the
// values.
TEST_P(ToolsTest, TheNameValueEditor)
{
    // B is emptied because the second list says so, X is dropped because the base does not have
    // it, and "c" matches C without regard to case. NULL is kept as a plain text.
    EXPECT_EQ(s(editorini::MezclarLineas("A=1\r\nB=2\r\nC=3", "B=\r\nX=9\r\nc=NULL")), "A=1\r\nB=\r\nC=NULL");
    user().dialog([](QDialog& d) {
        auto& e = static_cast<TfGENERINI&>(d);
        EXPECT_EQ(e.StringGrid->rowCount(), 3);
        EXPECT_EQ(s(e.windowTitle()), "Editor de Registro INI");
        e.StringGrid->item(0, 1)->setText("7");
        return int(QDialog::Accepted);
    });
    // The result is the merged list with the value typed: A=7, the emptied B and the untouched C,
    // each ended by a line break.
    EXPECT_EQ(s(EditarRegistroINI("A=1\r\nB=2\r\nC=3", "B=\r\nX=9", "", "Campo;Valor", "", "")), "A=7\r\nB=\r\nC=3\r\n");
    user().dialog([](QDialog&) { return int(QDialog::Rejected); });
    // With this option a cancelled editor says so in its result. Without it, as in the next call,
    // it returns the second text unchanged, and the caller cannot tell it from an accepted one.
    EXPECT_EQ(s(EditarRegistroINI("A=1", "", "T", "", "", "Accion=CancelacionEfectiva")), "Cancelada\r\n");
    user().dialog([](QDialog&) { return int(QDialog::Rejected); });
    EXPECT_EQ(s(EditarRegistroINI("A=1", "A=2", "T", "", "", "")), "A=2");

    // The edit buttons: a range asked in two questions, a multiple choice.
    user().answer("P", "150").answer("P", "");
    // An empty answer leaves that end open, so 150 and nothing give "150..". The old value is
    // split at ".." to offer each end: the first question comes with 100.
    EXPECT_EQ(s(editorini::AccionBoton("Importe", "ELLIPSIS_RANGO", "100..200")), "150..");
    EXPECT_EQ(s(user().messages[0].text), "Introduzca el valor Desde para Importe");
    EXPECT_EQ(s(user().messages[0].answer), "100");
    OpcionesElegidas dialogo;
    ScopedSeam<VentanasDialogos> seam(dialogo);
    dialogo.elegidas = {0, 2};
    // The options come after the colon. The answer replaces the old value instead of adding to it,
    // and Martes was shown as chosen because it was the present value.
    EXPECT_EQ(s(editorini::AccionBoton("Dias", "ELLIPSIS_VALORES:Lunes,Martes,Miércoles", "Martes")), "Lunes,Miércoles");
    EXPECT_EQ(dialogo.iniciales, QList<int>({1}));
    // A plain ELLIPSIS has no action of its own here and gives the value back.
    EXPECT_EQ(s(editorini::AccionBoton("Dias", "ELLIPSIS", "x")), "x");
    EXPECT_TRUE(user().unexpected.isEmpty()) << s(user().unexpected.join("\n"));
}

// A place "Formato" gives holds for its own editor only: the next one opens
// where an editor opens by design. The size the user last gave is kept, and
// so is whatever a zero of "Formato" leaves.
TEST_P(ToolsTest, TheNameValueEditorForgetsItsPlaceButKeepsItsSize)
{
    // Taken from an editor that was never shown, so it is the place by design and not a number
    // written in the test.
    const QPoint porDiseno = TfGENERINI().pos();
    QPoint lugar;
    QSize tam, nuevo;
    // Notes place and size as the editor opened and then resizes it as a user would. A default
    // QSize is not valid and leaves it alone.
    const auto mirar = [&](QDialog& d) {
        lugar = d.pos();
        tam = d.size();
        if (nuevo.isValid())
            d.resize(nuevo);
        return int(QDialog::Rejected);
    };
    // The cases depend on their order. The first opens at 480 by 300 and is left at 520 by 330,
    // the second opens with that size, and the third takes a width of 350 and keeps the height of
    // 330.
    struct Caso {
        const char* nombre;
        QString parametros;
        QSize redimensionado;  // what the user leaves it at
        QPoint lugar;
        QSize tam;
    } casos[] = {
        {"placed and sized", "Formato=40,60,480,300", {520, 330}, {40, 60}, {480, 300}},
        {"no Formato", "", {}, porDiseno, {520, 330}},
        {"only a width", "Formato=0,0,350,0", {}, porDiseno, {350, 330}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // Set before the editor opens, because the function that resizes it reads this variable
        // through its reference.
        nuevo = c.redimensionado;
        user().dialog(mirar);
        EditarRegistroINI("A=1", "", "", "", "", c.parametros);
        EXPECT_EQ(lugar, c.lugar);
        EXPECT_EQ(tam, c.tam);
    }
}

TEST_P(ToolsTest, TheFieldListViewerChecksWhatItWasGiven)
{
    // The mode is a global text, not a member of the window, so it is emptied at the end of the
    // test.
    ModoVisorCampos() = "VisorAgregarDatos";
    TfGENEVLIS v;
    // The name part says more than the field: "(*)" marks a key of the record, whose value cannot
    // be edited.
    v.Llenar({"DiaSemana=martes", "Bonos=1,3,", "Notas=", "Codigo(*)=9"});
    // One entry per row, in row order: a fixed list of values separated by "/", a table whose keys
    // are valid, here with several at once, and an empty entry for a row without a check.
    v.ListaTablasConexion = {"?DiaSemana>DiaSemana>Lunes/Martes", "BONOPRB>Bonos>>Multiseleccion", QString()};
    // Field and text are parted by the character 0xFF, which is not expected in either. A line
    // break is kept as "·" so that the text fits in one cell.
    v.ListaCamposMemo = QString("Notas") + QChar(0xFF) + "a·b";
    // "martes" is accepted for the listed Martes, so case does not count, and the final comma of
    // "1,3," is not taken for an empty key.
    EXPECT_TRUE(v.ComprobarValores().isEmpty());
    EXPECT_EQ(s(v.Lineas().join("|")), "DiaSemana=martes|Bonos=1,3|Notas=|Codigo(*)=9");  // the final comma goes
    v.StringGrid->item(0, 1)->setText("Jueves");
    // Bono 1 exists and bono 5 does not: one missing key makes the whole value wrong.
    v.StringGrid->item(1, 1)->setText("1,5");
    EXPECT_EQ(s(v.ComprobarValores().join("|")),
              "¡El valor para el campo Dia Semana es incorrecto!|¡No existe el valor para el campo Bonos !");  // the "!" split off as a word
    EXPECT_FALSE(v.StringGrid->item(3, 1)->flags() & Qt::ItemIsEditable);  // a key of the record being edited

    OpcionesElegidas dialogo;
    ScopedSeam<VentanasDialogos> seam(dialogo);
    // The double click opens the editor that suits the row. The memo's "·" become line breaks for
    // the text window, and the two lines it returns come back as "uno·dos".
    v.DobleClickFila(2);
    EXPECT_EQ(s(dialogo.textoRecibido), "a\r\nb");
    EXPECT_EQ(s(v.StringGrid->item(2, 1)->text()), "uno·dos");
    dialogo.elegidas = {1};
    // The row with a list of values offers them as options, and the second one, Martes, replaces
    // the wrong value typed before.
    v.DobleClickFila(0);
    EXPECT_EQ(dialogo.ofrecidas, QStringList({"Lunes", "Martes"}));
    EXPECT_EQ(s(v.StringGrid->item(0, 1)->text()), "Martes");
    ModoVisorCampos().clear();
}

TEST_P(ToolsTest, TheFrameworksRecordDialogsShowTheFieldViewer)
{
    InstalarServiciosRegistros();
    TVisorCampos visor;
    visor.Modo = "VisorAgregarDatos";
    visor.Caption = "Alta de Registro";
    visor.FilasFijas = 2;  // the header and the key
    // These rows begin with the header, and the grid of the window does not: row 0 of the grid is
    // row 1 here. With two fixed rows, the key cannot be edited and the name can.
    visor.Filas = {{"Campo", "Valor"}, {"Codigo", "7"}, {"Nombre", "Pérez"}};
    visor.ListaTablasConexion = {QString(), QString()};
    user().dialog([](QDialog& d) {
        auto& v = static_cast<TfGENEVLIS&>(d);
        EXPECT_EQ(s(v.windowTitle()), "Alta de Registro");
        EXPECT_FALSE(v.StringGrid->item(0, 1)->flags() & Qt::ItemIsEditable);
        EXPECT_TRUE(v.StringGrid->item(1, 1)->flags() & Qt::ItemIsEditable);
        v.StringGrid->item(1, 1)->setText("O'Neill");
        return int(QDialog::Accepted);
    });
    EXPECT_EQ(Seam<VentanasRegistro>::get().VisorCampos(visor), int(mrOkDialogo));
    // An accepted viewer writes what was typed back into the structure it was given, at the row
    // the header shifts by one.
    EXPECT_EQ(s(visor.Filas[2][1]), "O'Neill");
    EXPECT_EQ(s(visor.Filas[1][1]), "7");

    user().dialog([](QDialog&) { return int(QDialog::Rejected); });
    EXPECT_EQ(Seam<VentanasRegistro>::get().VisorCampos(visor), int(mrCancelDialogo));
    ModoVisorCampos().clear();
}

// Covers the width the window takes from its columns, the totals line and the listing in the
// grid's menu.
TEST_P(ToolsTest, TheDetailGridTotals)
{
    // Twenty columns of 100 make 2000, more than the screen's 1280, so the width is held to 1239.
    // Two columns of 150 in sum give 193, which leaves room around them.
    EXPECT_EQ(AnchoVentanaDetalle(QList<int>(20, 100), 1280), 1239);
    EXPECT_EQ(AnchoVentanaDetalle({100, 50}, 1280), 193);
    run("INSERT INTO LINEAPRB (NumeroOrden, NumeroLinea, Importe) VALUES (1, 1, 1.5)");
    run("INSERT INTO LINEAPRB (NumeroOrden, NumeroLinea, Importe) VALUES (1, 2, 2)");
    TQZLTable* t = tabla("LINEAPRB");
    // Fields are separated by ";" and an empty name is skipped. 1.5 and 2 add up to 3,5, written
    // with a comma, and the line numbers 1 and 2 to 3; Notas, a memo, adds no total.
    const QString total = TotalesDetalle(t, "Importe;NumeroLinea;;Notas");
    EXPECT_TRUE(total.startsWith("Total Importe: 3,5")) << s(total);
    EXPECT_TRUE(total.endsWith(", Total NumeroLinea: 3  ")) << s(total);
    TfGENEVDET v;
    v.DataSource1->SetDataSet(t);
    // With no fields to total, the panel stays hidden; naming one and calculating again shows it.
    v.CalcularTotales();
    EXPECT_TRUE(v.PanelTotales->isHidden());
    v.CamposTotalizadores = "Importe";
    v.CalcularTotales();
    EXPECT_FALSE(v.PanelTotales->isHidden());

    // The grid's menu lists its rows as they stand, under the window's name
    // and with no title of its own.
    ListadoVisto listado;
    ScopedSeam<ServicioListadoProgramable> listados(listado);
    QAction* listar = nullptr;
    for (QAction* a : v.DBGrid1->PopupMenu()->actions())
        if (a->text() == "Listado Programable...")
            listar = a;
    // The item is found by its text, so a changed caption ends the test here instead of using a
    // null action.
    ASSERT_NE(listar, nullptr);
    // Filters the table after it was given to the window: the listing must count the one row left
    // and not the two stored.
    t->SetFilter("NumeroLinea = 2");
    t->SetFiltered(true);
    listar->trigger();
    EXPECT_EQ(listado.filas, 1);
    EXPECT_EQ(s(listado.nombre), "fGENEVDET");
    EXPECT_TRUE(listado.titulo.isEmpty());
}

// The detail grid's value filters each ask for their own value and compare
// a number column as numbers on the server; a value that is no number is
// refused as a number box refuses it.
TEST_P(ToolsTest, TheDetailGridsValueFiltersAskTheirOwnValueAndCompareNumbers)
{
    for (int linea : {1, 2, 10})
        run(QString("INSERT INTO LINEAPRB (NumeroOrden, NumeroLinea) VALUES (1, %1)").arg(linea));
    TQZLTable* t = tabla("LINEAPRB");
    TfGENEVDET v;
    v.DataSource1->SetDataSet(t);
    // Finds a menu item by its caption, the "&" of its shortcut included. The cast in the last
    // return gives both returns the same type, which a lambda needs.
    auto item = [&](const QString& texto) {
        for (QAction* a : v.DBGrid1->PopupMenu()->actions())
            if (a->text() == texto)
                return a;
        ADD_FAILURE() << s(texto);
        return static_cast<QAction*>(nullptr);
    };
    struct Case {
        const char* item;
        const char* valor;
        const char* pregunta;
        const char* aviso;   // empty: it filters
        const char* lineas;  // those shown afterwards
    };
    // The ends are included, so 2 is listed by both "from" and "up to". For 1'0 the question is
    // followed by the refusal, and the three lines remain because no filter was set.
    const Case cases[] = {
        {"Filtrar Registros por Valor &Igual a...", "2", "Introduzca el valor del campo N.Linea", "", "2"},
        {"Filtrar Registros por Valor &Desde...", "2", "Introduzca el valor Desde N.Linea", "", "2,10"},
        {"Filtrar Registros por Valor &Hasta...", "2", "Introduzca el valor Hasta N.Linea", "", "1,2"},
        {"Filtrar Registros por Valor &Hasta...", "1'0", "Introduzca el valor Hasta N.Linea",
         "¡El dato introducido no es válido! Repita por favor.", "1,2,10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.item) + " " + c.valor);
        // The filters of the previous case would narrow this one, so each starts from the whole
        // table.
        v.CancelarFiltros();
        // The filter works on the selected column, which is found by field name and not by a fixed
        // position.
        for (int i = 0; i < v.DBGrid1->Columns().Count(); ++i)
            if (v.DBGrid1->Columns().Items(i)->FieldName == "NumeroLinea")
                v.DBGrid1->SetSelectedIndex(i);
        ASSERT_EQ(s(v.DBGrid1->SelectedField()->FieldName()), "NumeroLinea");
        user().messages.clear();
        user().answer("P", c.valor);
        QAction* a = item(c.item);
        ASSERT_NE(a, nullptr);
        a->trigger();
        // The exact messages expected, in order: the question, and after it the refusal if there
        // is one. A filter that asked with another's text, or asked twice, would show here.
        QStringList dichos{QString("P: ") + c.pregunta};
        if (QString(c.aviso).size())
            dichos << QString("A: ") + c.aviso;
        QStringList vistos;
        for (const MessageRequest& m : user().messages)
            vistos << m.kind + ": " + m.text;
        EXPECT_EQ(s(vistos.join(" | ")), s(dichos.join(" | ")));
        QStringList lineas;
        for (t->First(); !t->Eof(); t->Next())
            lineas << t->FieldByName("NumeroLinea")->AsString();
        EXPECT_EQ(s(lineas.join(",")), c.lineas);
    }
    EXPECT_TRUE(user().unexpected.isEmpty()) << s(user().unexpected.join("\n"));
}

// Rows of LINEAPRB with a decimal, an hour and a memo of two lines.
void LineasFormateadas(const std::function<void(const QString&)>& run, int filas)
{
    // QString::arg puts the same number in the three places marked %1, so the text and the memo of
    // a row tell which line it is.
    for (int i = 1; i <= filas; ++i)
        run(QString("INSERT INTO LINEAPRB (NumeroOrden, NumeroLinea, Descripcion, Notas, Importe, HoraInicio) "
                    "VALUES (1, %1, 'Línea %1', 'primera %1\r\nsegunda', 1234.5, '1899-12-30 08:05:09')")
                .arg(i));
}

TEST_P(ToolsTest, TheGeneralSearchGridFormatsFocusEnterAndMemoButton)
{
    // The number template is global. It is restored right after the last search and before the
    // final checks.
    SetPlantillaNumerica(3, "#,##0.00");
    // run belongs to the test class, so it is handed to the free function inside a lambda.
    LineasFormateadas([this](const QString& q) { run(q); }, 11);
    fGENEBUSG = new TfGENEBUSG;
    // The search at the opening: a short result goes straight to the grid.
    struct Case {
        const char* filtro;
        int filas;
        bool rejilla;
    };
    // Ten rows are still a short result and give the focus to the grid; with eleven it stays in
    // the text box, so that the search can be narrowed.
    for (const Case& c : {Case{"NumeroLinea <= 10", 10, true}, Case{"NumeroLinea >= 1", 11, false}}) {
        user().dialog([&](QDialog& d) {
            auto& b = static_cast<TfGENEBUSG&>(d);
            EXPECT_EQ(b.DBGrid1->rowCount(), c.filas) << c.filtro;
            // The cast gives both branches of the conditional one type, since the grid and the
            // text box are different classes.
            EXPECT_EQ(d.focusWidget(), c.rejilla ? static_cast<QWidget*>(b.DBGrid1) : b.TextoABuscar) << c.filtro;
            return int(QDialog::Rejected);
        });
        EXPECT_TRUE(BuscarDatos("LINEAPRB", QString(), c.filtro).isNull());
    }

    user().dialog([&](QDialog& d) {
        auto& b = static_cast<TfGENEBUSG&>(d);
        // The titles are shortened names, so the field's name is shortened in the same way before
        // comparing.
        auto columna = [&](const char* campo) {
            for (int c = 0; c < b.DBGrid1->columnCount(); ++c)
                if (b.DBGrid1->horizontalHeaderItem(c)->text() == AbreviarTexto(campo, 1))
                    return c;
            ADD_FAILURE() << campo;
            return 0;
        };
        // The row's values must show as a user reads them: 1234.5 by the template as "1.234,50"
        // aligned to the right, and the hour without the day 1899-12-30 it is stored with.
        const int importe = columna("Importe"), hora = columna("HoraInicio"), notas = columna("Notas");
        EXPECT_EQ(s(b.DBGrid1->item(0, importe)->text()), "1.234,50");
        EXPECT_TRUE(b.DBGrid1->item(0, importe)->textAlignment() & Qt::AlignRight);
        EXPECT_EQ(s(b.DBGrid1->item(0, hora)->text()), "08:05:09");

        // Only a current memo cell has the ellipsis; it shows that row's text read-only.
        const int linea = columna("NumeroLinea");
        int segunda = 0;
        for (int f = 0; f < b.DBGrid1->rowCount(); ++f)
            if (b.DBGrid1->item(f, linea)->text() == "2")
                segunda = f;
        b.DBGrid1->setCurrentCell(segunda, importe);
        EXPECT_EQ(b.BotonMemo(), nullptr);
        b.DBGrid1->setCurrentCell(segunda, notas);
        // Inside a lambda that returns a value ASSERT_ cannot be used, so the failure is noted and
        // the window closed before the null button would be used.
        if (!b.BotonMemo()) {
            ADD_FAILURE() << "no ellipsis on a memo cell";
            return int(QDialog::Rejected);
        }
        QString visto, titulo;
        bool soloLectura = false;
        // Prepared while the search window is still open: the click below opens the memo viewer on
        // top of it.
        user().dialog([&](QDialog& v) {
            auto& m = static_cast<TfGENEVMEM&>(v);
            titulo = v.windowTitle();
            visto = m.DBMemo->toPlainText();
            soloLectura = m.DBMemo->isReadOnly();
            return int(QDialog::Accepted);
        });
        b.BotonMemo()->click();
        EXPECT_EQ(s(titulo), "Búsqueda General; Campo Notas");
        EXPECT_EQ(s(visto), "primera 2\nsegunda");
        EXPECT_TRUE(soloLectura);

        // Enter in the grid takes its current row.
        b.DBGrid1->setCurrentCell(segunda, 0);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        // Enter goes to the grid itself and closes the window as accepted, without the button.
        QCoreApplication::sendEvent(b.DBGrid1, &enter);
        EXPECT_EQ(d.result(), int(QDialog::Accepted));
        return d.result();
    });
    const QVariant r = BuscarDatos("LINEAPRB", QString(), "NumeroLinea <= 3");
    RestablecerPlantillasNumericas();
    EXPECT_EQ(r.toList(), QVariantList({"1", "2"}));
    delete fGENEBUSG;
    fGENEBUSG = nullptr;
    EXPECT_TRUE(user().unexpected.isEmpty()) << s(user().unexpected.join("\n"));
}

TEST_P(ToolsTest, TheClassicSearchWindowsFormatsAndKeys)
{
    SetPlantillaNumerica(3, "#,##0.00");
    LineasFormateadas([this](const QString& q) { run(q); }, 2);
    StartupSettings().BusquedaClasicaActivada = true;
    fGENEBUSQ = new TfGENEBUSQ;
    user().dialog([&](QDialog& d) {
        auto& b = static_cast<TfGENEBUSQ&>(d);
        // The options are there before the panel is first shown.
        EXPECT_TRUE(b.PanelPersonalizarBusqueda->isHidden());
        // A key of several fields is one item of the list, joined by ";", and the values to search
        // are typed for both.
        EXPECT_EQ(s(b.ListaCamposBusqueda->itemText(0)), "NumeroOrden;NumeroLinea");
        b.pbConfigurar_PersonalizarBusqueda->click();
        EXPECT_FALSE(b.PanelPersonalizarBusqueda->isHidden());
        EXPECT_EQ(s(b.ListaCamposBusqueda->itemText(0)), "NumeroOrden;NumeroLinea");
        EXPECT_EQ(s(b.StatusBar1->SimpleText()), "Búsqueda Aproximada por NumeroOrden;NumeroLinea");

        // The keypad's decimal key gives a comma unless the user turned that off.
        for (bool desactivado : {false, true}) {
            fGENEINIC->DesactivarPuntoPorComaDecimal = desactivado;
            b.DatoABuscar->setText("1");
            QKeyEvent punto(QEvent::KeyPress, Qt::Key_Period, Qt::KeypadModifier, ".");
            QCoreApplication::sendEvent(b.DatoABuscar, &punto);
            EXPECT_EQ(s(b.DatoABuscar->text()), desactivado ? "1." : "1,");
        }
        // Back to the value the other tests expect, as the setting belongs to the main form and
        // not to this window.
        fGENEINIC->DesactivarPuntoPorComaDecimal = false;

        // Counted before the click, so that exactly one new message is required whatever was said
        // earlier.
        const size_t antes = user().messages.size();
        b.MostrarCamposMemo->click();
        EXPECT_EQ(user().messages.size(), antes + 1);
        EXPECT_EQ(s(user().messages.back().text),
                  "Para hacer efectiva esta opción debe escoger algún registro y volver a realizar la búsqueda");

        // The limit and the value are set after the option for memos, because that option takes
        // effect with the next search, as its message says.
        b.NumeroMaximoRegistros->setCurrentText("Ilimitado");
        b.DatoABuscar->clear();
        b.pbBuscarClick();
        EXPECT_EQ(b.DBGrid1->rowCount(), 2);
        const QStringList columnas = b.Query1->GetFieldNames();
        const int importe = columnas.indexOf("Importe"), hora = columnas.indexOf("HoraInicio"),
                  notas = columnas.indexOf("Notas");
        // A missing column or an empty grid would make the item calls below use a null cell, so
        // the window is closed with the list of columns as the message.
        if (notas < 0 || importe < 0 || hora < 0 || b.DBGrid1->rowCount() < 1) {
            ADD_FAILURE() << s(columnas.join(","));  // the memo was asked for
            return int(QDialog::Rejected);
        }
        EXPECT_EQ(s(b.DBGrid1->item(0, importe)->text()), "1.234,50");
        EXPECT_EQ(s(b.DBGrid1->item(0, hora)->text()), "08:05:09");
        // A cell shows the memo on one line, with a space where the line break was.
        EXPECT_EQ(s(b.DBGrid1->item(0, notas)->text()), "primera 1 segunda");
        EXPECT_EQ(b.DBGrid1->columnWidth(notas), 200);
        // The hour column takes its width from the grid's own font, ten digits and a margin of 8,
        // so it holds whatever the font of the machine.
        EXPECT_EQ(b.DBGrid1->columnWidth(hora), b.DBGrid1->fontMetrics().horizontalAdvance('0') * 10 + 8);

        // Tab leaves the grid for "&Conforme"; Enter in it chooses the row.
        b.DBGrid1->setFocus();
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QCoreApplication::sendEvent(b.DBGrid1, &tab);
        EXPECT_EQ(d.focusWidget(), static_cast<QWidget*>(b.pbConforme));
        // Enter in either combo, or a choice in it, goes back to the value to search.
        for (QWidget* combo : {static_cast<QWidget*>(b.ListaCamposBusqueda), static_cast<QWidget*>(b.NumeroMaximoRegistros)}) {
            // The focus is moved away first; otherwise it could have been in the value box from
            // the start and the check would prove nothing.
            b.DBGrid1->setFocus();
            QKeyEvent intro(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QWidget* destino = combo;
            // An editable combo gives its keys to the line edit inside it, so the event has to go
            // there and not to the combo.
            if (auto* editable = qobject_cast<QComboBox*>(combo)->lineEdit())
                destino = editable;
            QCoreApplication::sendEvent(destino, &intro);
            EXPECT_EQ(d.focusWidget(), static_cast<QWidget*>(b.DatoABuscar)) << s(combo->objectName());
        }
        b.DBGrid1->setFocus();
        // Emitted by hand, as a choice from the open list would do it; the position chosen does
        // not matter for the focus.
        emit b.NumeroMaximoRegistros->activated(0);
        EXPECT_EQ(d.focusWidget(), static_cast<QWidget*>(b.DatoABuscar));
        b.DBGrid1->setCurrentCell(1, 0);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(b.DBGrid1, &enter);
        return d.result();
    });
    const QVariant r = BuscarDatos("LINEAPRB");
    StartupSettings().BusquedaClasicaActivada = false;
    RestablecerPlantillasNumericas();
    EXPECT_EQ(r.toList(), QVariantList({"1", "2"}));
    delete fGENEBUSQ;
    fGENEBUSQ = nullptr;
    EXPECT_TRUE(user().unexpected.isEmpty()) << s(user().unexpected.join("\n"));
}

// Runs the tests above once per backend, each with a database made by the base SetUp.
VOSKELT_DATAMODULE_BACKENDS(ToolsTest);

}  // namespace
