// The control helpers: fields of bound controls cleared, string grids,
// outlines, the calendar ruler and edit boxes switched on and off.
#include "genew/datamodule/TModuloDatos.h"
#include "platform/core/TDateTime.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DBControls.h"
#include "platform/data/DBGrid.h"
#include "platform/data/DataSource.h"
#include "platform/data/Fields.h"
#include "tests/support/TestSupport.h"

#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QTableWidget>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// Checks the static control helpers of TModuloDatos on widgets, in-memory datasets and images
// built inside each test, so the tests share no state and can run in any order. Data helpers are
// judged by the field values and dataset state they leave behind, drawing helpers by single pixels
// at positions worked out from the image width and the number of days. The function below flattens
// an outline into one line of text, with a dash for each level of depth, so that a whole tree can
// be compared at once, as in "Raiz,-Rama".
QString arbol(QTreeWidget& t)
{
    QStringList r;
    // The iterator visits a parent before its children, so the text keeps the order seen on
    // screen.
    for (QTreeWidgetItemIterator it(&t); *it; ++it) {
        int nivel = 0;
        // The depth is the number of ancestors: none for a top item, one for its child.
        for (QTreeWidgetItem* p = (*it)->parent(); p; p = p->parent())
            ++nivel;
        r << QString(nivel, '-') + (*it)->text(0);
    }
    return r.join(",");
}
}  // namespace

TEST(ControlHelpers, BoundControlsAndPlainEditsAreCleared)
{
    TClientDataSet t;
    t.MutableFieldDefs() << TFieldDef{"Numero", ftInteger} << TFieldDef{"Nombre", ftString, 20}
                         << TFieldDef{"Codigo", ftInteger};
    t.CreateDataSet();
    t.Append();
    t.FieldByName("Numero")->SetAsInteger(7);
    t.FieldByName("Nombre")->SetAsString("Ana");
    t.FieldByName("Codigo")->SetAsInteger(3);
    // Post leaves the dataset browsing, so the edit state expected below can only come from the
    // clearing.
    t.Post();
    TDataSource ds;
    ds.SetDataSet(&t);
    TDBEdit numero;
    numero.SetDataSource(&ds);
    numero.SetDataField("Numero");
    TDBCheckBox nombre;
    nombre.SetDataSource(&ds);
    nombre.SetDataField("Nombre");
    TDBLookupComboBox codigo;
    codigo.SetDataSource(&ds);
    codigo.SetDataField("Codigo");
    QLineEdit plano;
    plano.setText("x");
    // The list needs its type spelled out, because the four pointers have different classes and no
    // common type would be deduced.
    for (QWidget* w : std::initializer_list<QWidget*>{&numero, &nombre, &codigo, &plano})
        TModuloDatos::InicializaCampoControl(w);
    // The helper opens the record for editing and leaves it unposted; saving or cancelling is up
    // to the caller.
    EXPECT_EQ(t.State(), dsEdit);
    EXPECT_EQ(t.FieldByName("Numero")->AsInteger(), 0);
    EXPECT_EQ(s(t.FieldByName("Nombre")->AsString()), "");
    EXPECT_EQ(t.FieldByName("Codigo")->AsInteger(), 0);
    EXPECT_EQ(s(plano.text()), "");
}

// A grid clears a looked-up column through the key fields behind it, and
// leaves an ordinary column alone.
TEST(ControlHelpers, AGridClearsTheKeysOfItsLookedUpColumn)
{
    TClientDataSet categorias;
    categorias.MutableFieldDefs() << TFieldDef{"Codigo", ftInteger} << TFieldDef{"Descripcion", ftString, 20};
    categorias.CreateDataSet();
    categorias.AppendRecord({5, "Oficial"});
    TClientDataSet bonos;
    auto* operario = new TStringField(&bonos);
    operario->SetFieldName("Operario");
    operario->SetDataSet(&bonos);
    auto* categoria = new TIntegerField(&bonos);
    categoria->SetFieldName("Categoria");
    categoria->SetDataSet(&bonos);
    auto* nombreCat = new TStringField(&bonos);
    nombreCat->SetFieldName("NombreCategoria");
    // The name is not stored: Categoria is looked up among the Codigo values of categorias and
    // Descripcion is returned, so 5 gives "Oficial".
    nombreCat->SetFieldKind(fkLookup);
    nombreCat->LookupDataSet = &categorias;
    nombreCat->KeyFields = "Categoria";
    nombreCat->LookupKeyFields = "Codigo";
    nombreCat->LookupResultField = "Descripcion";
    nombreCat->SetDataSet(&bonos);
    bonos.CreateDataSet();
    bonos.Append();
    bonos.FieldByName("Operario")->SetAsString("Ana");
    bonos.FieldByName("Categoria")->SetAsInteger(5);
    bonos.Post();
    // Makes sure the lookup works before the clearing; otherwise the empty name expected at the
    // end would prove nothing.
    ASSERT_EQ(s(bonos.FieldByName("NombreCategoria")->AsString()), "Oficial");
    TDataSource ds;
    ds.SetDataSet(&bonos);
    TDBGrid grid;
    grid.SetDataSource(&ds);

    grid.SetSelectedIndex(0);
    ASSERT_EQ(s(grid.SelectedField()->FieldName()), "Operario");
    TModuloDatos::InicializaCampoControl(&grid);
    // On an ordinary column the helper does not even start an edit.
    EXPECT_EQ(bonos.State(), dsBrowse);
    EXPECT_EQ(s(bonos.FieldByName("Operario")->AsString()), "Ana");

    grid.SetSelectedIndex(2);
    ASSERT_EQ(s(grid.SelectedField()->FieldName()), "NombreCategoria");
    TModuloDatos::InicializaCampoControl(&grid);
    EXPECT_EQ(bonos.State(), dsEdit);
    // Either form of an empty key is accepted, null or 0.
    EXPECT_TRUE(bonos.FieldByName("Categoria")->IsNull() || bonos.FieldByName("Categoria")->AsInteger() == 0);
    // The name was not cleared itself: it is empty because its key no longer finds a category.
    EXPECT_EQ(s(bonos.FieldByName("NombreCategoria")->AsString()), "");
    EXPECT_EQ(s(bonos.FieldByName("Operario")->AsString()), "Ana");
}

TEST(ControlHelpers, StringGridsOutlinesAndEditStates)
{
    // Two of the four cells have no item, so the helper also meets null items. Those that exist
    // must survive with their text emptied, since they are read afterwards.
    QTableWidget grid(2, 2);
    grid.setItem(0, 0, new QTableWidgetItem("a"));
    grid.setItem(1, 1, new QTableWidgetItem("b"));
    TModuloDatos::VaciarStringGrid(&grid);
    EXPECT_EQ(s(grid.item(0, 0)->text() + grid.item(1, 1)->text()), "");

    // Leaves go (and so does an item already called "hoja"); a parent left
    // without children stays.
    QTreeWidget t;
    // An empty outline has level 0 and top items count as 1, so Raiz, Rama and H1 make 3 further
    // down.
    EXPECT_EQ(TModuloDatos::MaxNivelOutline(&t), 0);
    auto* raiz = new QTreeWidgetItem(&t, {"Raiz"});
    auto* rama = new QTreeWidgetItem(raiz, {"Rama"});
    new QTreeWidgetItem(rama, {"H1"});
    new QTreeWidgetItem(raiz, {"H2"});
    new QTreeWidgetItem(&t, {"Suelta"});
    auto* hoja = new QTreeWidgetItem(&t, {"hoja"});
    new QTreeWidgetItem(hoja, {"H3"});
    EXPECT_EQ(TModuloDatos::MaxNivelOutline(&t), 3);
    // H1, H2 and Suelta go as leaves, and "hoja" goes together with H3. Rama has lost its only
    // child by then but was no leaf at the start, so it stays.
    TModuloDatos::EliminaHojasOutline(&t);
    EXPECT_EQ(s(arbol(t)), "Raiz,-Rama");

    QLineEdit e;
    TModuloDatos::CambiarEstadoDBEdit(&e, "Desactivado");
    EXPECT_TRUE(e.isReadOnly());
    EXPECT_EQ(e.focusPolicy(), Qt::NoFocus);
    // A word other than the two known ones changes nothing: the box keeps the read-only state of
    // the call before.
    TModuloDatos::CambiarEstadoDBEdit(&e, "Otra");
    EXPECT_TRUE(e.isReadOnly());
    TModuloDatos::CambiarEstadoDBEdit(&e, "Activado");
    EXPECT_FALSE(e.isReadOnly());
    EXPECT_EQ(e.focusPolicy(), Qt::StrongFocus);
    EXPECT_GT(TModuloDatos::GetResolucionH(), 0);
    EXPECT_GT(TModuloDatos::GetResolucionV(), 0);
}

TEST(ControlHelpers, TheRulerOfOneDayAndOfAMonth)
{
    // Each call draws on a fresh white image of 200 by 40 pixels and ends the painter before the
    // image is returned, so results can be compared pixel by pixel.
    auto dibujar = [](const QString& opciones, TDateTime desde, TDateTime hasta) {
        QImage img(200, 40, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        TModuloDatos::DibujaDatosDiasCanvas(&p, QRect(0, 0, 200, 40), desde, hasta, opciones);
        p.end();
        return img;
    };
    // One day spans the whole width: its dot at the left edge, half height.
    const TDateTime lunes = EncodeDate(2026, 3, 2);
    QImage uno = dibujar("Dias", lunes, lunes);
    EXPECT_EQ(QColor(uno.pixel(0, 20)).name().toStdString(), "#c0c0c0");
    // The shape of the letter depends on the font, so any pixel that is not white counts. The
    // search starts at x = 3 to keep clear of the dot at the left edge.
    bool letra = false;
    for (int x = 3; x < 20; ++x)
        for (int y = 4; y < 15; ++y)
            letra = letra || uno.pixel(x, y) != qRgb(255, 255, 255);
    EXPECT_TRUE(letra);
    QImage blanco(200, 40, QImage::Format_RGB32);
    blanco.fill(Qt::white);
    // With the two further words in the options the same day leaves the image entirely white.
    EXPECT_EQ(dibujar("Dias,Cabecera Dias,Linea Dias", lunes, lunes), blanco);
    // Weeks of 20 days from a Sunday: the first Monday is one day (10 pixels) in.
    QImage semanas = dibujar("Semanas,Linea Semanas", EncodeDate(2026, 3, 1), EncodeDate(2026, 3, 20));
    // 200 pixels over 20 days make 10 a day. Monday the 2nd falls at 10 and Monday the 9th, eight
    // days in, at 80; pixel 11 is white because the line is one pixel wide.
    EXPECT_EQ(QColor(semanas.pixel(10, 30)).name().toStdString(), "#c0c0c0");
    EXPECT_EQ(QColor(semanas.pixel(80, 30)).name().toStdString(), "#c0c0c0");
    EXPECT_EQ(QColor(semanas.pixel(11, 30)).name().toStdString(), "#ffffff");
    // Months from the 30th: the line of the first of the next month.
    QImage meses = dibujar("Meses,Linea Meses", EncodeDate(2026, 3, 30), EncodeDate(2026, 4, 8));
    // 30 March to 8 April are 10 days of 20 pixels each, and 1 April is two days in, at pixel 40.
    EXPECT_EQ(QColor(meses.pixel(40, 30)).name().toStdString(), "#808080");
}
