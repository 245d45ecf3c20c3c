/*
 * Checks the helpers that list a grid's column fields, find a field by column name, and split text
 * lines into names and tokens.
 */
#include "components/QZLHelpers.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DBGrid.h"
#include "platform/data/DataSource.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>


TEST(QZLHelpers, GridColumnsAndListLines)
{
    // The grid points to the source and the source to the dataset, so this declaration order
    // destroys them from the grid back.
    TClientDataSet ds;
    ds.MutableFieldDefs() << TFieldDef{"Codigo", ftString, 10} << TFieldDef{"Nombre", ftString, 30};
    ds.CreateDataSet();
    TDataSource src;
    src.SetDataSet(&ds);
    TDBGrid grid;
    grid.SetDataSource(&src);
    EXPECT_EQ(s(ListaCamposColumnasGrid(&grid)), "Codigo,Nombre");
    EXPECT_EQ(CampoColumnaGrid(&grid, "NOMBRE"), ds.FieldByName("Nombre"));
    EXPECT_EQ(CampoColumnaGrid(&grid, "Otro"), nullptr);

    // Explicit columns set the order of the list; SinCampo matches no field and adds an empty
    // entry, hence the trailing comma.
    grid.Columns().Clear();
    grid.Columns().Add()->FieldName = "Nombre";
    grid.Columns().Add()->FieldName = "Codigo";
    grid.Columns().Add()->FieldName = "SinCampo";
    grid.Columns().Changed();
    EXPECT_EQ(s(ListaCamposColumnasGrid(&grid)), "Nombre,Codigo,");
    EXPECT_EQ(CampoColumnaGrid(&grid, "codigo"), ds.FieldByName("Codigo"));
    EXPECT_EQ(CampoColumnaGrid(nullptr, "Codigo"), nullptr);

    // Names end at the first equals sign, so "=5" yields an empty one; a token index past the end
    // gives empty text, a line index past the end throws.
    TStringList l(QStringList{"A=1|x", "B", "C=3=4", "=5"});
    EXPECT_EQ(s(ListaNombresLineas(l)), "A,B,C,");
    EXPECT_EQ(s(ExtraerTokenLinea(l, 0, 1, "|")), "x");
    EXPECT_EQ(s(ExtraerTokenLinea(l, 0, 0, "")), "A=1");
    EXPECT_EQ(s(ExtraerTokenLinea(l, 2, 2, "=")), "4");
    EXPECT_EQ(s(ExtraerTokenLinea(l, 1, 3, "=")), "");
    EXPECT_THROW(ExtraerTokenLinea(l, 9, 0, "|"), EListError);
}
