// The conventions every window is brought to: a window opened as a program
// window is configured (rights, number templates, handlers where it has
// none, the record-action pop-up), closing asks about unsaved records, and
// scaling and the standard sizes follow the settings.
#include "WindowFixture.h"
#include "components/QZLDBGrid.h"
#include "components/QZLQuery.h"
#include "components/QZLTable.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/helpers/PlantillasNumero.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Fields.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTableView>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPointer>
#include <QToolButton>
#include <QComboBox>
#include <QHeaderView>
#include <QMenu>
#include <QStyleOptionViewItem>
#include <QTabWidget>
#include <QTest>
#include "platform/data/DBGrid.h"
#include <gtest/gtest.h>

namespace {


// Builds one persistent field of class F for a dataset: the dataset owns it, and its object name
// is the dataset's object name plus the field name, as in "DatosCantidad". The dataset must
// therefore have its own name first. Both users of this helper add their fields before calling
// CreateDataSet.
template <class F>
F* campo(TDataSet* d, const char* nombre)
{
    auto* f = new F(d);
    f->SetFieldName(nombre);
    f->setObjectName(d->objectName() + QString::fromLatin1(nombre));
    f->SetDataSet(d);
    return f;
}

// A program window that configures itself at its creation, as every
// window does once its tables are open.
class TfPRUEBA : public QWidget {
public:
    // The parts are made first and ConfigurarForm runs last, because configuring acts on what the
    // window already holds: tables, fields, menus and panels. A part added after that call would
    // miss the conventions. The name is a parameter because some conventions depend on it, while
    // the title stays the same for every instance.
    explicit TfPRUEBA(const char* nombre = "fPRUEBA")
    {
        setObjectName(nombre);
        setWindowTitle("Prueba de Bonos");
        Table1 = new TQZLTable(this);
        Table1->setObjectName("Table1");
        Table1->SetTableName("dbo.BONOS");
        Propia = new TQZLTable(this);
        Propia->setObjectName("Propia");
        Propia->SetTableName("dbo.PROPIA");
        // This handler is in place before the window is configured, so the tests can tell whether
        // an existing handler is respected. The counter shows that it really ran, not merely that
        // some handler is there.
        Propia->BeforePost = [this](TDataSet*) { ++propios; };
        Query1 = new TQZLQuery(this);
        Query1->setObjectName("Query1");
        Datos = new TClientDataSet(this);
        Datos->setObjectName("Datos");
        PrecioVenta = campo<TFloatField>(Datos, "PrecioVenta");
        ImporteTotal = campo<TFloatField>(Datos, "ImporteTotal");
        TotalLineas = campo<TFloatField>(Datos, "TotalLineas");
        Cantidad = campo<TFloatField>(Datos, "Cantidad");
        // All four fields start with the same format, so a different format after configuring can
        // only come from the template chosen by the field's name.
        for (TFloatField* f : {PrecioVenta, ImporteTotal, TotalLineas, Cantidad})
            f->DisplayFormat = "#,###.##";
        Datos->CreateDataSet();
        Ficha1 = new QMenu("Ficha", this);
        Ficha1->setObjectName("Ficha1");
        Ficha1->addAction("Agregar")->setObjectName("Agregar");
        Ficha1->addAction("Eliminar")->setObjectName("Eliminar1");
        PanelControl = new QWidget(this);
        PanelControl->setObjectName("PanelControl");
        auto* edit = new QLineEdit(this);
        edit->setObjectName("Edit1");
        resize(600, 400);
        // The service form may be absent, in which case the window is left as built. Inside the
        // fixtures it is set before a window is created.
        if (fGENEINIC)
            fGENEINIC->ConfigurarForm(this);
    }
    TQZLTable* Table1;
    TQZLTable* Propia;
    TQZLQuery* Query1;
    TClientDataSet* Datos;
    TFloatField *PrecioVenta, *ImporteTotal, *TotalLineas, *Cantidad;
    QMenu* Ficha1;
    QWidget* PanelControl;
    int propios = 0;
};

class FormConventions : public ::testing::Test {
protected:
    // Prepares the classic look with the MDI area in sub-window mode, so that each program window
    // opens inside a QMdiSubWindow, which the closing tests rely on. The number templates are
    // reset before they are defined, so that nothing set elsewhere takes part in the choice.
    void SetUp() override
    {
        StartupSettings().ModalidadInterfazOperativa = "Clasica";
        principal = std::make_unique<TestMainWindow>();
        principal->mdi->setViewMode(QMdiArea::SubWindowView);
        SetMainForm(principal.get());
        principal->show();
        RestablecerPlantillasNumericas();
        SetPlantillaNumerica(0, "#,###.##");
        SetPlantillaNumerica(2, "#,##0.0000");
        SetPlantillaNumerica(3, "#,##0.00");
        SetPlantillaNumerica(1, "0.000");
        // Adds "Lineas" as a name fragment of template 1. It makes a name such as "TotalLineas"
        // fit two templates, which is how the order of the search gets tested.
        SetCamposPlantillaNumerica(1, {"Lineas"});
    }
    void TearDown() override
    {
        // The main window goes first, taking the program windows still inside it along while the
        // service form and the scripted services still exist; those are fixture members and are
        // destroyed only after TearDown.
        principal.reset();
        SetMainForm(nullptr);
        RestablecerPlantillasNumericas();
    }
    // Opens the window by the same route as a program call: LlamarPrograma gets a factory and
    // returns the window through w. Events are then processed so that posted work is done before
    // the test looks. The result can be null when no window is left, so callers check it or hold
    // it in a QPointer.
    TfPRUEBA* abrir(const char* nombre = "fPRUEBA")
    {
        QWidget* w = nullptr;
        TModuloDatos::LlamarPrograma([nombre] { return static_cast<QWidget*>(new TfPRUEBA(nombre)); }, w, nombre);
        QCoreApplication::processEvents();
        return static_cast<TfPRUEBA*>(w);
    }

    // The order of the members matters, since they are destroyed in reverse: the seam goes before
    // the services object it refers to, and the service form f goes after both.
    AjustesGuardados ajustes;
    FrameworkFixture f;
    VentanasEnMemoria servicios;
    ScopedSeam<ServiciosVentanas> usar{servicios};
    std::unique_ptr<TestMainWindow> principal;
};

// The rights are found by the window's title, not its object name, so one entry in accesos governs
// all three windows here. It is changed before each opening, and each opening uses a new name to
// get a window of its own.
TEST_F(FormConventions, TheUsersRightsMakeAWindowReadOnlyOrCloseIt)
{
    servicios.accesos["Prueba de Bonos"] = "Solo Lectura";
    QPointer<TfPRUEBA> w = abrir();
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->Table1->ReadOnly());
    EXPECT_TRUE(w->Query1->ReadOnly());
    EXPECT_TRUE(w->isVisible());

    servicios.accesos["Prueba de Bonos"] = "Ninguno";
    QPointer<TfPRUEBA> cerrada = abrir("fPRUEBA2");
    QCoreApplication::processEvents();
    // Qt does not run deferred deletions from a plain processEvents call made outside an event
    // loop, so they are sent explicitly. The check after it accepts both outcomes, a window
    // already destroyed or one merely hidden.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(!cerrada || !cerrada->isVisible());

    servicios.accesos["Prueba de Bonos"] = "Total";
    QPointer<TfPRUEBA> total = abrir("fPRUEBA3");
    ASSERT_TRUE(total);
    EXPECT_FALSE(total->Table1->ReadOnly());
}

// "Ninguno" is the same right that closes the window in the previous test. With the data module
// reported as absent it has no effect, and the window stays visible.
TEST_F(FormConventions, WithoutTheDataModuleTheRightsAreNotApplied)
{
    servicios.modulo = false;
    servicios.accesos["Prueba de Bonos"] = "Ninguno";
    QPointer<TfPRUEBA> w = abrir();
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->isVisible());
}

// The template is chosen by fragments of the field's name, tried in a fixed order in which the
// first match wins. "TotalLineas" contains both "Lineas" (template 1) and "Total" (template 3) and
// gets "0.000", so template 1 is tried before template 3. "Cantidad" matches none and falls back
// to template 0.
TEST_F(FormConventions, NumberFieldsGetTheTemplateOfTheirName)
{
    TfPRUEBA* w = abrir();
    ASSERT_TRUE(w);
    struct Case {
        TFloatField* campo;
        const char* plantilla;
    } cases[] = {
        {w->PrecioVenta, "#,##0.0000"},   // template 2: prices
        {w->ImporteTotal, "#,##0.00"},    // template 3: amounts before totals
        {w->TotalLineas, "0.000"},        // a fragment of template 1 comes before "Total"
        {w->Cantidad, "#,###.##"},        // the standard template
    };
    for (const Case& c : cases)
        EXPECT_EQ(s(c.campo->DisplayFormat), c.plantilla) << s(c.campo->FieldName());
    EXPECT_EQ(TfGENEINIC::NumeroPlantilla("TotalDocumento"), 3);

    // A float holding an infinite value shows the template's 0.
    w->Datos->Append();
    // The record must be in insert state to take a value, hence the Append before. Template 2 is
    // "#,##0.0000", so the zero shown has four decimals; the Cancel below leaves no pending record
    // behind.
    w->PrecioVenta->SetAsFloat(std::numeric_limits<double>::infinity());
    EXPECT_EQ(s(w->PrecioVenta->DisplayText()), "0,0000");  // the decimal comma of the settings
    w->Datos->Cancel();
}

// The choice is made handler by handler, not table by table: Propia keeps its own BeforePost and
// still receives the standard AfterPost, which it lacked.
TEST_F(FormConventions, StandardHandlersAreInstalledOnlyWhereNoneIs)
{
    TfPRUEBA* w = abrir();
    ASSERT_TRUE(w);
    EXPECT_TRUE(bool(w->Table1->BeforePost));
    EXPECT_TRUE(bool(w->Table1->AfterPost));
    EXPECT_TRUE(bool(w->Table1->BeforeDelete));
    // The window's own handler stays.
    w->Propia->BeforePost(w->Propia);
    // Exactly one call proves that the window's own handler is still the one assigned.
    EXPECT_EQ(w->propios, 1);
    EXPECT_TRUE(bool(w->Propia->AfterPost));
    // Every float field shows through the template, unless it has its own text.
    EXPECT_TRUE(bool(w->Cantidad->OnGetText));
}

// Configuring changes the window's own menu as well as building the pop-up: "Campos de Usuario"
// and a separator are put ahead of the existing actions, and the pop-up repeats the resulting list
// in the same order.
TEST_F(FormConventions, TheRecordActionsGetAContextPopUp)
{
    TfPRUEBA* w = abrir();
    ASSERT_TRUE(w);
    QStringList ficha, popup;
    // Separators are written as "-" so that their position is compared together with the texts of
    // the actions.
    for (QAction* a : w->Ficha1->actions())
        ficha << (a->isSeparator() ? "-" : a->text());
    auto* menu = w->findChild<QMenu*>("PopupMainMenu1");
    ASSERT_NE(menu, nullptr);
    for (QAction* a : menu->actions())
        popup << (a->isSeparator() ? "-" : a->text());
    EXPECT_EQ(ficha, QStringList({"Campos de Usuario", "-", "Agregar", "Eliminar"}));
    EXPECT_EQ(popup, ficha);
    EXPECT_EQ(w->Ficha1->actions()[0]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Plus));
    auto* boton = w->findChild<QToolButton*>("pbContextMenuPanelControl");
    ASSERT_NE(boton, nullptr);
    EXPECT_EQ(s(boton->toolTip()), "Pulse para ver las opciones disponibles");
    // Its glyph is the framework's record-actions arrow.
    EXPECT_EQ(boton->iconSize(), f.form->BMPContextMenuPanelControl.size());
    // Both images are brought to one pixel format before the comparison. QImage equality would
    // otherwise also depend on how each image happens to be stored.
    EXPECT_EQ(boton->icon().pixmap(boton->iconSize()).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
              f.form->BMPContextMenuPanelControl.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied));

    // The user maintenance gets the pop-up but no user-fields item.
    TfPRUEBA* usuarios = abrir("fGENEUSER");
    ASSERT_TRUE(usuarios);
    ASSERT_NE(usuarios->findChild<QMenu*>("PopupMainMenu1"), nullptr);
    EXPECT_EQ(s(usuarios->Ficha1->actions()[0]->text()), "Agregar");
}

// The new item's place is checked relative to ConsultasSQL1, not by a fixed position, so other
// items of the menu may change. The two ASSERT lines keep items[i + 1] within the list.
TEST_F(FormConventions, TheMainWindowGetsTheAskTheAIItemAfterTheQueries)
{
    f.form->ConfigurarForm(principal.get());
    const QList<QAction*> items = principal->Aplicacion->actions();
    const int i = items.indexOf(principal->ConsultasSQL1);
    ASSERT_GE(i, 0);
    ASSERT_LT(i + 1, items.size());
    EXPECT_EQ(s(items[i + 1]->objectName()), "ConsultarIA");
    EXPECT_EQ(s(items[i + 1]->text()), "Consultar a la IA");
    // Configured again, it is not added twice.
    f.form->ConfigurarForm(principal.get());
    EXPECT_EQ(principal->findChildren<QAction*>("ConsultarIA").size(), 1);
}

// Closing a window whose records are being edited.
// A window with the value filter in its grid's pop-up, a plain edit, lists
// and a client dataset, configured once its parts exist.
class TfFILTROS : public QWidget {
    Q_OBJECT
public:
    // Unlike TfPRUEBA, this window does not configure itself; each test calls ConfigurarForm, so
    // it can set the language or border first. The border travels as a dynamic property, and the
    // default, an invalid QVariant, leaves the property unset.
    explicit TfFILTROS(bool filtroPropio, const QVariant& borde = QVariant())
    {
        setObjectName("fFILTROS");
        setProperty("BorderStyle", borde);
        Popup = new QMenu(this);
        Popup->setObjectName("PopupMenu1");
        IgualA = Popup->addAction("Filtrar Registros por Valor &Igual a...");
        IgualA->setObjectName("FiltrarRegistrosporValorIgualA");
        Desde = Popup->addAction("Filtrar Registros por Valor &Desde...");
        Desde->setObjectName("FiltrarRegistrosporValorDesde");
        Edit1 = new QLineEdit(this);
        Edit1->setObjectName("Edit1");
        Lista = new QComboBox(this);
        Lista->setObjectName("Lista");
        Lista->addItems({"Uno", "Dos"});
        Editable = new QComboBox(this);
        Editable->setObjectName("Editable");
        Editable->setEditable(true);
        Datos = new TClientDataSet(this);
        Datos->setObjectName("Datos");
        auto* nombre = new TStringField(Datos);
        nombre->SetFieldName("Nombre");
        nombre->SetDataSet(Datos);
        Datos->CreateDataSet();
        resize(300, 200);
        propio = filtroPropio;
    }
    QMenu* Popup;
    QAction *IgualA, *Desde;
    QLineEdit* Edit1;
    QComboBox *Lista, *Editable;
    TClientDataSet* Datos;
    QStringList filtros;
    bool propio = true;

public slots:
    // As a declared slot of a Q_OBJECT class, this can be found and called by name through Qt's
    // meta-object system by code that knows only a QWidget. It notes the name of the sender, which
    // shows which menu item started the filter.
    void FiltrarRegistrosporValorClick(QObject* Sender) { filtros << Sender->objectName(); }
};

// A window without a value filter of its own gets no "contains" item.
class TfSINFILTRO : public QWidget {
public:
    // Has the "equal to" item but no FiltrarRegistrosporValorClick slot, so there is nothing a
    // "contains" item could run.
    TfSINFILTRO()
    {
        auto* popup = new QMenu(this);
        popup->addAction("Filtrar Registros por Valor &Igual a...")->setObjectName("FiltrarRegistrosporValorIgualA");
    }
};

// The new item goes directly behind the "equal to" item and ahead of "Desde", which is why the
// positions are checked one by one. Triggering it calls the window's existing filter slot with the
// new action as sender, so that slot can tell the kinds of filter apart by name.
TEST_F(FormConventions, TheContainsFilterFollowsTheEqualToFilterAndRunsTheWindowsValueFilter)
{
    TfFILTROS w(true);
    f.form->ConfigurarForm(&w);
    const QList<QAction*> items = w.Popup->actions();
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0], w.IgualA);
    EXPECT_EQ(items[1]->objectName(), "FiltrarRegistrosporContieneA");
    EXPECT_EQ(s(items[1]->text()), "Filtrar Registros por Valor Contiene a...");
    EXPECT_EQ(items[1]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_N));
    EXPECT_EQ(items[2], w.Desde);
    items[1]->trigger();
    EXPECT_EQ(w.filtros, QStringList{"FiltrarRegistrosporContieneA"});
    // Configured again (a window opened twice), no second item.
    f.form->ConfigurarForm(&w);
    EXPECT_EQ(w.Popup->actions().size(), 3);

    TfSINFILTRO sin;
    f.form->ConfigurarForm(&sin);
    EXPECT_EQ(sin.findChild<QMenu*>()->actions().size(), 1);
}

// The search table a double click looked up, answered "Ninguna" (no search).
struct BusquedasAnotadas : VentanasEnMemoria {
    QStringList controles;
    // Notes the object name of the control that asked. The answer "Ninguna" ends the matter there,
    // so no search window has to be handled by the test.
    QString GetTablaBusqueda(const QString& control) override
    {
        controles << control;
        return "Ninguna";
    }
};

// These services take the place of the fixture's for this test only. They are declared before the
// window and so outlive it. Both edits get a double click, but only "Edit1" asks for a search
// table.
TEST_F(FormConventions, APlainEditSearchesOnADoubleClick)
{
    BusquedasAnotadas busquedas;
    ScopedSeam<ServiciosVentanas> usarBusquedas{busquedas};
    TfFILTROS w(true);
    f.form->ConfigurarForm(&w);
    w.show();
    QTest::mouseDClick(w.Edit1, Qt::LeftButton);
    // The edit of an editable combo belongs to the combo.
    QTest::mouseDClick(w.Editable->lineEdit(), Qt::LeftButton);
    EXPECT_EQ(busquedas.controles, QStringList{"Edit1"});
}

// With a working language a drop-down list draws its items translated at
// the scaled item height; an editable combo keeps Qt's drawing.
TEST_F(FormConventions, WithAWorkingLanguageDropDownListsDrawTheirItems)
{
    {
        // This window lives in its own block, so it is gone before the language is set. The second
        // window is configured with the language already in place, because the drawing is decided
        // during ConfigurarForm.
        TfFILTROS w(true);
        f.form->ConfigurarForm(&w);
        EXPECT_EQ(w.Lista->itemDelegate()->objectName(), "") << "no language, no drawing of its own";
    }
    f.form->CodigoIdiomaActual = "EN";
    TfFILTROS w(true);
    f.form->ConfigurarForm(&w);
    QAbstractItemDelegate* d = w.Lista->itemDelegate();
    EXPECT_EQ(d->objectName(), "OnDrawItemStandard");
    EXPECT_EQ(d->sizeHint(QStyleOptionViewItem(), w.Lista->model()->index(0, 0)).height(), f.form->ScaleValue(16));
    EXPECT_NE(w.Editable->itemDelegate()->objectName(), "OnDrawItemStandard");
    f.form->CodigoIdiomaActual.clear();
}

// The filter is written in capitals, including the accented letter, and still finds "García".
// "Pérez" stays out, so the count of 1 also shows that the filter is active.
TEST_F(FormConventions, ClientDatasetsFilterRegardlessOfLetterCase)
{
    TfFILTROS w(true);
    f.form->ConfigurarForm(&w);
    w.Datos->AppendRecord({"García"});
    w.Datos->AppendRecord({"Pérez"});
    w.Datos->SetFilter("Nombre = 'GARCÍA'");
    w.Datos->SetFiltered(true);
    EXPECT_EQ(w.Datos->RecordCount(), 1);
}

// A grid over a client dataset sorts its rows by a click on a column's
// title, ascending and descending in turn, and goes to the first row; a
// memo column does not sort, and a grid over a table gets no title click.
TEST_F(FormConventions, AGridOverAClientDatasetSortsByTheClickedTitle)
{
    // The three records give each column a different order of codes: by name 2 3 1, by code
    // descending 3 2 1, and by notes 3 1 2 or, descending, 2 1 3. A wrong sort column therefore
    // shows in the result. The second grid differs in having a table behind it, and must not get
    // dgTitleClick.
    QWidget w;
    w.setObjectName("fORDEN");
    auto* datos = new TClientDataSet(&w);
    datos->setObjectName("Datos");
    campo<TIntegerField>(datos, "Codigo");
    campo<TStringField>(datos, "Nombre");
    campo<TMemoField>(datos, "Notas");
    datos->CreateDataSet();
    datos->AppendRecord({2, "Ana", "c"});
    datos->AppendRecord({3, "Beatriz", "a"});
    datos->AppendRecord({1, "Carlos", "b"});
    auto* fuente = new TDataSource(&w);
    fuente->SetDataSet(datos);
    auto* rejilla = new TQZLDBGrid(&w);
    rejilla->setObjectName("DBGrid1");
    rejilla->SetDataSource(fuente);
    rejilla->Loaded();
    auto* tabla = new TQZLTable(&w);
    auto* fuenteTabla = new TDataSource(&w);
    fuenteTabla->SetDataSet(tabla);
    auto* otra = new TQZLDBGrid(&w);
    otra->setObjectName("DBGrid2");
    otra->SetDataSource(fuenteTabla);
    w.resize(500, 300);
    rejilla->setGeometry(0, 0, 400, 200);
    w.show();
    f.form->ConfigurarForm(&w);
    EXPECT_TRUE(rejilla->Options() & dgTitleClick);
    EXPECT_FALSE(otra->Options() & dgTitleClick);

    // The codes in the order the grid shows them, and the current one.
    auto filas = [&] {
        // Gives the visible rows and the current record as one text: "2 3 1 @2" means that the
        // grid shows codes 2, 3 and 1 and the dataset stands on code 2.
        QStringList r;
        for (int i = 0; i < rejilla->model()->rowCount(); ++i)
            r << rejilla->model()->index(i, 0).data().toString();
        return r.join(' ') + " @" + datos->FieldByName("Codigo")->AsString();
    };
    struct Case {
        const char* titulo;
        int columna;
        const char* filas;
    };
    // The cases depend on each other and must stay in this order. The direction alternates from
    // one sorting click to the next even when the column changes: ascending, then descending. The
    // memo click sorts nothing and does not use up a turn, so the fourth click is ascending again.
    const Case cases[] = {
        {"Nombre, ascending", 1, "2 3 1 @2"},
        {"Codigo, descending", 0, "3 2 1 @3"},
        {"Notas, a memo: nothing", 2, "3 2 1 @1"},
        {"Nombre, ascending again", 1, "2 3 1 @2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.titulo);
        // Starts each case on the last row, so that ending on the first one is the work of the
        // click. In the memo case the record stays on code 1, the last of "3 2 1".
        datos->Last();
        QHeaderView* h = rejilla->horizontalHeader();
        // The click goes to the middle of the title, away from the section's edges, where a header
        // takes the mouse for resizing. The position is in the coordinates of the header's
        // viewport.
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                          QPoint(h->sectionViewportPosition(c.columna) + h->sectionSize(c.columna) / 2, h->height() / 2));
        EXPECT_EQ(s(filas()), c.filas);
    }
}

// A single-border window keeps the size it was designed with; others stay
// resizable.
TEST_F(FormConventions, ASingleBorderWindowCannotBeResized)
{
    // The constructor sizes the window to 300 by 200, and "bsSingle" turns that size into both
    // minimum and maximum. The second window has no border property, and its maximum is not tied
    // to its size.
    TfFILTROS fija(true, "bsSingle");
    f.form->ConfigurarForm(&fija);
    EXPECT_EQ(fija.minimumSize(), QSize(300, 200));
    EXPECT_EQ(fija.maximumSize(), QSize(300, 200));
    TfFILTROS libre(true);
    f.form->ConfigurarForm(&libre);
    EXPECT_NE(libre.maximumSize(), QSize(300, 200));
}

// The grid column of a field (by exact name) and the page to show.
TEST_F(FormConventions, GridColumnsByFieldAndTheActivePage)
{
    TDBGrid grid;
    for (const char* n : {"Codigo", "Nombre"})
        grid.Columns().Add()->FieldName = n;
    // The column is found through its FieldName with letter case respected: "nombre" does not
    // match "Nombre", and a field without a column gives null, which callers must expect.
    EXPECT_EQ(TfGENEINIC::GetDBGridColumn(&grid, "Nombre"), grid.Columns().Items(1));
    EXPECT_EQ(TfGENEINIC::GetDBGridColumn(&grid, "nombre"), nullptr);

    QTabWidget paginas;
    QWidget *a = new QWidget, *b = new QWidget, *c = new QWidget;
    paginas.addTab(a, "A");
    paginas.addTab(b, "B");
    paginas.addTab(c, "C");
    // The requested page is shown while its tab is visible. Once tabs 2 and 0 are hidden, asking
    // for c falls back to b, the only page left with a visible tab.
    TfGENEINIC::SetActiveTab(&paginas, c);
    EXPECT_EQ(paginas.currentWidget(), c);
    paginas.setTabVisible(2, false);
    paginas.setTabVisible(0, false);
    TfGENEINIC::SetActiveTab(&paginas, c);
    EXPECT_EQ(paginas.currentWidget(), b) << "the first page whose tab shows";
}

// A parameters window asks whether to restart: "NO" closes it, "SI"
// restarts the program.
struct ReinicioContado : FinContado {
    using FinContado::FinContado;
    // Counts the restart instead of doing it. The inherited constructor still takes the counter
    // for Terminar, held by reference, so that counter must outlive this object.
    void Reiniciar() override { ++reinicios; }
    int reinicios = 0;
};

// The first window is created with new and deletes itself on closing, so the QPointer becoming
// null proves that "NO" closed it. The second is a local variable and must not have
// WA_DeleteOnClose, since Qt would then delete an object on the stack.
TEST_F(FormConventions, ClosingAParametersWindowOffersARestart)
{
    int fines = 0;
    ReinicioContado reinicio(fines);
    ScopedSeam<ServiciosAplicacion> usarReinicio{reinicio};
    auto* w = new QWidget;
    QPointer<QWidget> vigilada = w;
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->show();
    f.user.answer("C", "NO");
    TfGENEINIC::ParametrosFormClose(w);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(!vigilada);
    EXPECT_EQ(reinicio.reinicios, 0);
    ASSERT_EQ(f.user.messages.size(), 1u);
    EXPECT_EQ(s(f.user.messages[0].text), "Para hacer efectivos los cambios realizados puede ser necesario reiniciar la "
                                          "aplicación. ¿Desea hacerlo ahora?");
    QWidget otra;
    otra.show();
    f.user.answer("C", "SI");
    TfGENEINIC::ParametrosFormClose(&otra);
    EXPECT_EQ(reinicio.reinicios, 1);
}

// FormDestroy is called directly and not through delete, so the form object remains and its lists
// can be read afterwards. It also clears fGENEINIC.
TEST_F(FormConventions, TheServiceFormFreesItsListsWhenDestroyed)
{
    f.form->ListaControlesNoVisibles.Add("fPRIMBONO.Edit1");
    f.form->ListaProgramasClavesForaneas.Add("*.Codigo=NIL");
    f.form->ThemeColorSet.Add("clRed=$000000FF");
    f.form->FormDestroy();
    EXPECT_EQ(f.form->ListaControlesNoVisibles.Count(), 0);
    EXPECT_EQ(f.form->ListaProgramasClavesForaneas.Count(), 0);
    EXPECT_EQ(f.form->ThemeColorSet.Count(), 0);
    EXPECT_EQ(fGENEINIC, nullptr);
    // Puts the global pointer back for the rest of the fixture's life; the fixture's destructor
    // still deletes the form itself.
    fGENEINIC = f.form;
}

class ClosingWithUnsavedRecords : public FormConventions {
protected:
    // Opens a window and leaves Datos in insert state with a value entered, which is the pending
    // record that closing has to ask about.
    TfPRUEBA* editando()
    {
        TfPRUEBA* w = abrir();
        w->Datos->Append();
        w->Cantidad->SetAsFloat(3);
        return w;
    }
};

TEST_F(ClosingWithUnsavedRecords, AnsweringNoKeepsTheWindowOpenWithTheRecord)
{
    TfPRUEBA* w = editando();
    f.user.answer("C", "NO");
    // The program window is a child of its QMdiSubWindow, and closing starts there, as it does for
    // the user. The refusal must reach this outer window: close() returns false and the record
    // stays in insert state.
    QMdiSubWindow* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
    ASSERT_NE(sub, nullptr);
    EXPECT_FALSE(sub->close());
    ASSERT_EQ(f.user.messages.size(), 1u);
    EXPECT_EQ(s(f.user.messages[0].text),
              "Hay registros de Prueba de Bonos cuya grabación no ha sido confirmada. ¿Desea cancelar la grabación?");
    EXPECT_EQ(w->Datos->State(), TDataSetState::dsInsert);
    EXPECT_TRUE(w->isVisible());
}

TEST_F(ClosingWithUnsavedRecords, AnsweringYesCancelsTheRecordsAndCloses)
{
    // A QPointer, because a successful close may destroy the window. For the same reason the
    // cancellation is noted in a local flag through AfterCancel, set before closing, instead of
    // reading the dataset's state afterwards.
    QPointer<TfPRUEBA> w = editando();
    f.user.answer("C", "SI");
    TClientDataSet* datos = w->Datos;
    bool cancelado = false;
    datos->AfterCancel = [&](TDataSet*) { cancelado = true; };
    EXPECT_TRUE(qobject_cast<QMdiSubWindow*>(w->parentWidget())->close());
    EXPECT_TRUE(cancelado);
}

TEST_F(ClosingWithUnsavedRecords, AWindowWithNothingPendingClosesWithoutAsking)
{
    TfPRUEBA* w = abrir();
    EXPECT_TRUE(qobject_cast<QMdiSubWindow*>(w->parentWidget())->close());
    EXPECT_TRUE(f.user.messages.empty());
}

// The window's name decides: "fPRIMBONO" and "fGENECUSR" go, "fGENEBUSG" stays. Unlike a close by
// the user, this one raises no question about the pending record, hence the empty list of
// messages.
TEST_F(FormConventions, AChangeOfCompanyClosesTheProgramWindowsButNotTheResidentOnes)
{
    QPointer<TfPRUEBA> programa = abrir("fPRIMBONO");
    QPointer<TfPRUEBA> configuracion = abrir("fGENECUSR");
    QPointer<TfPRUEBA> busqueda = abrir("fGENEBUSG");
    // A window with a record being edited goes without asking.
    programa->Datos->Append();
    f.form->CierraFormsAplicacion();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(!programa);
    EXPECT_TRUE(!configuracion);
    EXPECT_TRUE(busqueda);
    EXPECT_TRUE(f.user.messages.empty());
}

// Scaling and the standard sizes.
class Scaling : public ::testing::Test {
protected:
    AjustesGuardados ajustes;
    FrameworkFixture f;
};

// Scaling is value * M / D, as in 22 * 120 / 96 = 27.5, and unscaling is value * D / M, as in 22 *
// 96 / 120 = 17.6. Both apply only when the look includes "Coat"; otherwise the value comes back
// unchanged. The "AppliedDPI" mode uses value * D / A under either look: 100 * 96 / 120 = 80.
TEST_F(Scaling, ValuesScaleFromTheBaseDPIToTheMagnification)
{
    TStartupSettings& st = StartupSettings();
    struct Case {
        const char* look;
        int M, D, A;
        int value;
        const char* mode;
        int scaled;
        int unscaled;
    } cases[] = {
        {"ADO,evo,Coat", 96, 96, 96, 22, "", 22, 22},
        {"ADO,evo,Coat", 120, 96, 96, 22, "", 28, 18},        // 27.5 rounds up, 17.6 rounds up
        {"ADO,evo,Coat", 144, 96, 96, -7, "", -11, -5},       // -10.5 rounds away from zero
        {"ADO,evo", 120, 96, 96, 22, "", 22, 22},             // without the styled look
        {"ADO,evo", 96, 96, 120, 100, "AppliedDPI", 80, 100}, // printed sizes, any look
        {"ADO,evo,Coat", 96, 96, 120, 100, "AppliedDPI", 80, 100},
    };
    // The service form already exists when the settings change, so each call has to read them
    // afresh; a factor kept from the form's creation would fail here.
    for (const Case& c : cases) {
        st.OpcionesAspecto = c.look;
        st.MagnificacionDPI = c.M;
        st.ReferenceDPI = c.D;
        st.AppliedDPI = c.A;
        EXPECT_EQ(f.form->ScaleValue(c.value, c.mode), c.scaled) << c.look << " " << c.M << " " << c.mode;
        EXPECT_EQ(f.form->UnscaleValue(c.value), c.unscaled) << c.look << " " << c.M;
    }
}

// One window is taken through several modes in turn, so each step starts from the state left by
// the one before. Expected positions come from the MDI area's real size, read after the events
// have been processed, because the main window's layout decides it.
TEST_F(Scaling, StandardDimensionsOfAChildWindow)
{
    TStartupSettings& st = StartupSettings();
    st.OpcionesAspecto = "ADO,evo";
    TestMainWindow principal;
    SetMainForm(&principal);
    principal.resize(1200, 800);
    principal.show();
    auto* w = new QWidget;
    w->setObjectName("fPRIMBONO");
    QMdiSubWindow* sub = principal.mdi->addSubWindow(w);
    sub->show();
    QCoreApplication::processEvents();
    const QSize cliente = principal.mdi->size();

    st.ModalidadInterfazOperativa = "Clasica";
    f.form->SetFormDimensionStd(w, "");
    EXPECT_EQ(sub->size(), QSize(969, 609));
    // The centring counts 4 pixels more each way than the size set, 973 by 613 against 969 by 609.
    // In an area of 1200 by 800 the window would be placed at (113, 93), the halves being cut to
    // whole pixels.
    EXPECT_EQ(sub->pos(), QPoint((cliente.width() - 973) / 2, (cliente.height() - 613) / 2));

    st.ModalidadInterfazOperativa = "Tabulada";
    f.form->SetFormDimensionStd(w, "NoSizeable");
    // The tabbed mode takes 44 off the height, giving 565. "NoSizeable" then fixes the size by
    // making minimum and maximum equal.
    EXPECT_EQ(sub->size(), QSize(969, 609 - 44));
    EXPECT_EQ(sub->minimumSize(), sub->maximumSize());

    st.ModalidadInterfazOperativa = "Clasica";
    // Lifts the limits left by "NoSizeable"; otherwise the resize to 500 by 300 would be held at
    // the fixed size and the width check below would fail.
    sub->setMinimumSize(0, 0);
    sub->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    sub->resize(500, 300);
    f.form->SetFormDimensionStd(w, "FitHeight");
    EXPECT_EQ(sub->width(), 500);  // the width stays
    EXPECT_EQ(sub->height(), cliente.height() - 4 - 12);  // the main window has no menu bar
    EXPECT_EQ(sub->pos(), QPoint(0, 0));

    f.form->SetFormDimensionStd(w, "RightSide");
    // A quarter of the area's width, at full height and against the right edge. For a width of
    // 1200 that is x = 900 and width 300.
    EXPECT_EQ(sub->geometry(), QRect(cliente.width() - cliente.width() / 4, 0, cliente.width() / 4, cliente.height()));
    // The main window is a local variable, so the global reference is cleared before it is
    // destroyed.
    SetMainForm(nullptr);
}

// A setting that carries a size gives that size, and a bare "VGA" gives 1280 by 720. The window is
// centred on the full screen geometry, while "FullScreen" takes its width from the available area,
// which leaves out space reserved by the desktop.
TEST_F(Scaling, TheMainWindowOpensAtTheSizeOfTheDimensionSetting)
{
    TStartupSettings& st = StartupSettings();
    st.OpcionesAspecto = "ADO,evo,Coat";
    TestMainWindow principal;
    SetMainForm(&principal);
    const QRect pantalla = QGuiApplication::primaryScreen()->geometry();
    struct Case {
        const char* setting;
        QSize size;
    } cases[] = {{"XGA 1024x768", {1024, 768}}, {"VGA", {1280, 720}}, {"HD 1280x720", {1280, 720}}};
    for (const Case& c : cases) {
        st.DimensionesVentanaPrincipal = c.setting;
        f.form->SetFormDimensionStd(&principal, "Fit");
        EXPECT_EQ(principal.size(), c.size) << c.setting;
        EXPECT_EQ(principal.pos(), QPoint((pantalla.width() - c.size.width()) / 2, (pantalla.height() - c.size.height()) / 2))
            << c.setting;
    }
    // "FullScreen": the work area.
    st.DimensionesVentanaPrincipal = "FullScreen";
    f.form->SetFormDimensionStd(&principal, "Fit");
    EXPECT_EQ(principal.width(), QGuiApplication::primaryScreen()->availableGeometry().width());
    SetMainForm(nullptr);
}

// The same form is scaled twice. The first pass, without "Coat", must leave the old font alone,
// and the second then changes "MS Sans Serif" 10 to "Segoe UI" 8. Arial is kept in both passes, so
// the replacement depends on the font's family and not on the look alone.
TEST_F(Scaling, GridFontsMoveToTheFrameworkFontOnlyUnderTheStyledLook)
{
    TStartupSettings& st = StartupSettings();
    QWidget form;
    auto* antigua = new QTableView(&form);
    antigua->setFont(QFont("MS Sans Serif", 10));
    auto* arial = new QTableView(&form);
    arial->setFont(QFont("Arial", 10));
    st.OpcionesAspecto = "ADO,evo";
    f.form->EscalaFormulario(&form);
    EXPECT_EQ(s(antigua->font().family()), "MS Sans Serif");
    st.OpcionesAspecto = "ADO,evo,Coat";
    f.form->EscalaFormulario(&form);
    EXPECT_EQ(s(antigua->font().family()), "Segoe UI");
    EXPECT_EQ(antigua->font().pointSize(), 8);
    EXPECT_EQ(s(arial->font().family()), "Arial");
}

}  // namespace

#include "FormConventionsTest.moc"
