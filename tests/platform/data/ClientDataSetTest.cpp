/*
 * Exercises TClientDataSet, which holds its rows in memory: sorting by fields or named indexes,
 * unique keys, multiple selection, copies that share rows, and calculated and lookup fields. The
 * tests build their data with CreateDataSet and AppendRecord or take it from operarios(). They
 * mostly check it by reading a whole column in the current order with column() and comparing the
 * joined text.
 */
#include "DataTestSupport.h"

#include "platform/data/DataSource.h"
#include "platform/db/TextCollation.h"

#include <algorithm>

using namespace datatest;

namespace {

// Reads the rows by position with DisplayTextAt and does not move the cursor itself, so a test can
// check the order and then still ask about the current record.
QStringList column(TDataSet& ds, const char* name)
{
    QStringList out;
    for (int i = 0; i < ds.RecordCount(); ++i)
        out << ds.DisplayTextAt(i, ds.FieldByName(name));
    return out;
}

}  // namespace

TEST(ClientDataSet, OrdersTextsAsTheDatabaseDoes)
{
    TClientDataSet ds;
    ds.MutableFieldDefs() << TFieldDef{"Ciudad", ftString, 20} << TFieldDef{"N", ftInteger};
    ds.CreateDataSet();
    const QStringList cities = {"Zaragoza", "ávila2", "bilbao", "Ávila", "Bilbao", "avila"};
    int n = 0;
    for (const QString& c : cities)
        ds.AppendRecord({c, ++n});
    ds.SetRecNo(3);  // bilbao
    ds.SetIndexFieldNames("Ciudad");
    QStringList expected = cities;
    // The sort must be stable: texts that differ only in case or accent, such as "Ávila" and
    // "avila", compare as equal and keep the order in which they were added.
    std::stable_sort(expected.begin(), expected.end(), db::TextLess());
    EXPECT_EQ(s(column(ds, "Ciudad").join(',')), s(expected.join(',')));
    EXPECT_EQ(s(ds.FieldByName("Ciudad")->AsString()), "bilbao");  // the cursor stays on its record

    ds.AddIndex("PorNumeroDesc", "N", ixDescending);
    ds.SetIndexName("PorNumeroDesc");
    EXPECT_EQ(s(column(ds, "N").join(',')), "6,5,4,3,2,1");
    // The last argument names the fields that run downwards. "avila" (6) and "Ávila" (4) tie on
    // Ciudad, so N decides and 6 comes first; then come "ávila2" (2), "Bilbao" (5), "bilbao" (3)
    // and "Zaragoza" (1).
    ds.AddIndex("Mixto", "Ciudad;N", 0, "N");
    ds.SetIndexName("Mixto");
    EXPECT_EQ(s(column(ds, "N").join(',')), "6,4,2,5,3,1");

    // A posted record takes its place in the order.
    ds.SetIndexFieldNames("N");
    ds.First();
    ds.Edit();
    ds.FieldByName("N")->SetAsInteger(10);
    ds.Post();
    EXPECT_EQ(s(column(ds, "N").join(',')), "2,3,4,5,6,10");
    // The cursor followed the record from the first place to the last.
    EXPECT_EQ(ds.RecNo(), 6);
    // Appending obeys the index too: 0 goes to the first place, not to the end.
    ds.AppendRecord({"Lugo", 0});
    EXPECT_EQ(s(column(ds, "N").join(',')), "0,2,3,4,5,6,10");
    EXPECT_EQ(ds.RecNo(), 1);

    EXPECT_EQ(errorOf([&] { ds.SetIndexName("NoExiste"); }), "Index 'NoExiste' not found");
}

TEST(ClientDataSet, UniqueIndexRefusesDuplicateKeys)
{
    auto ds = operarios();
    ds->AddIndex("Clave", "Codigo", ixPrimary | ixUnique);
    ds->SetIndexName("Clave");
    ds->Append();
    ds->FieldByName("Codigo")->SetAsString("0002");
    EXPECT_EQ(errorOf([&] { ds->Post(); }), "Key violation");
    // The refused Post leaves the new record pending with its values, so correcting the key and
    // posting again is enough.
    ds->FieldByName("Codigo")->SetAsString("0005");
    ds->Post();
    ds->Edit();
    ds->FieldByName("Nombre")->SetAsString("Otro");
    ds->Post();  // the record itself is no duplicate
    EXPECT_EQ(ds->RecordCount(), 5);
}

TEST(ClientDataSet, MultipleSelectionSurvivesReorderingAndDeletesTogether)
{
    auto ds = operarios();
    TBookmarkList& sel = ds->SelectedRows();
    int changes = 0;
    sel.OnChange = [&] { ++changes; };
    ds->SetRecNo(2);
    sel.SetCurrentRowSelected(true);
    ds->SetRecNo(4);
    sel.SetCurrentRowSelected(true);
    EXPECT_EQ(sel.Count(), 2);
    EXPECT_TRUE(sel.CurrentRowSelected());
    // The marks belong to the records and not to their positions, so they hold when the order
    // changes.
    ds->SetIndexFieldNames("Nombre");  // Ávila, avila, bilbao, Zaragoza
    EXPECT_TRUE(sel.CurrentRowSelected());
    ds->First();
    EXPECT_FALSE(sel.CurrentRowSelected());
    // Deletes the marked records, 0002 and 0004, and not the current one, which is unmarked; the
    // selection ends up empty.
    sel.Delete();
    EXPECT_EQ(sel.Count(), 0);
    EXPECT_EQ(s(column(*ds, "Codigo").join(',')), "0001,0003");
    sel.SelectAll();
    EXPECT_EQ(sel.Count(), 2);
    ds->Delete();
    // The record was deleted through the dataset, not through the list. Refresh drops the mark
    // left without a record and returns true because the list changed.
    EXPECT_TRUE(sel.Refresh());
    EXPECT_EQ(sel.Count(), 1);
    // At least one call for each of the five changes: two marks, Delete, SelectAll and Refresh.
    // More calls are allowed.
    EXPECT_GE(changes, 5);
}

TEST(ClientDataSet, CopiesAnotherDatasetSharingItsRows)
{
    auto src = operarios();
    src->SetFilter("Activo = TRUE");
    src->SetFiltered(true);
    TClientDataSet copy;
    // Takes only the rows the source shows through its filter.
    copy.CopyFromDataSet(src.get());
    EXPECT_EQ(s(column(copy, "Codigo").join(',')), "0001,0003");
    src->SetFiltered(false);
    TClientDataSet all;
    all.CopyFromDataSet(src.get());
    EXPECT_EQ(all.RecordCount(), 4);
    // An unfiltered copy shares the very same recordset. The Delete below must part the two first,
    // since the source keeps its 4 rows while the copy goes down to 3.
    EXPECT_EQ(all.Recordset(), src->Recordset());
    all.First();
    all.Delete();
    EXPECT_EQ(src->RecordCount(), 4);
    EXPECT_EQ(all.RecordCount(), 3);
    all.EmptyDataSet();
    EXPECT_TRUE(all.IsEmpty());
}

TEST(ClientDataSet, CalculatedAndLookupFieldsPerRecord)
{
    TClientDataSet categorias;
    categorias.MutableFieldDefs() << TFieldDef{"Codigo", ftInteger} << TFieldDef{"Descripcion", ftString, 30};
    categorias.CreateDataSet();
    categorias.AppendRecord({1, "Oficial"});
    categorias.AppendRecord({2, "Peón"});

    TClientDataSet bonos;
    // Persistent fields: the data fields and a calculated and a lookup field.
    auto* codigo = new TStringField(&bonos);
    codigo->SetFieldName("Codigo");
    codigo->SetDataSet(&bonos);
    auto* cat = new TIntegerField(&bonos);
    cat->SetFieldName("Categoria");
    cat->SetDataSet(&bonos);
    auto* horas = new TFloatField(&bonos);
    horas->SetFieldName("Horas");
    horas->SetDataSet(&bonos);
    auto* minutos = new TFloatField(&bonos);
    minutos->SetFieldName("Minutos");
    minutos->SetFieldKind(fkCalculated);
    minutos->SetDataSet(&bonos);
    auto* nombreCat = new TStringField(&bonos);
    nombreCat->SetFieldName("NombreCategoria");
    nombreCat->SetFieldKind(fkLookup);
    // For each record, Categoria is sought in the Codigo column of categorias and the Descripcion
    // found there is shown: 2 gives "Peón", and 9 has no match and reads as empty. categorias is
    // declared before bonos and so outlives it.
    nombreCat->LookupDataSet = &categorias;
    nombreCat->KeyFields = "Categoria";
    nombreCat->LookupKeyFields = "Codigo";
    nombreCat->LookupResultField = "Descripcion";
    nombreCat->SetDataSet(&bonos);
    // Counts the calls only to show that the handler ran; the test fixes no exact number.
    int calcs = 0;
    bonos.OnCalcFields = [&](TDataSet* d) {
        ++calcs;
        d->FieldByName("Minutos")->SetAsFloat(d->FieldByName("Horas")->AsFloat() * 60);
    };
    // No field definitions are given here, so the columns come from the persistent fields.
    bonos.CreateDataSet();
    EXPECT_EQ(bonos.FieldCount(), 5);
    // A calculated field has no column behind it, which its number 0 shows.
    EXPECT_EQ(minutos->FieldNo(), 0);
    // The values go in field order, so three of them fill the data fields, and the calculated and
    // lookup fields made after those get none.
    bonos.AppendRecord({"A", 1, 1.5});
    bonos.AppendRecord({"B", 2, 0.25});
    bonos.AppendRecord({"C", 9, 2.0});
    EXPECT_EQ(s(column(bonos, "Minutos").join(',')), "90,15,120");
    EXPECT_EQ(s(column(bonos, "NombreCategoria").join(',')), "Oficial,Peón,");
    bonos.First();
    EXPECT_DOUBLE_EQ(minutos->AsFloat(), 90.0);
    // While editing, a change of a data field computes the record again.
    bonos.Edit();
    horas->SetAsFloat(2);
    EXPECT_DOUBLE_EQ(minutos->AsFloat(), 120.0);
    cat->SetAsInteger(2);
    EXPECT_EQ(s(nombreCat->AsString()), "Peón");
    // Choosing a lookup value sets its key field.
    nombreCat->SetAsString("Oficial");
    EXPECT_EQ(cat->AsInteger(), 1);
    bonos.Post();
    EXPECT_DOUBLE_EQ(minutos->AsFloat(), 120.0);
    EXPECT_EQ(errorOf([&] { minutos->SetAsFloat(1); }), "Dataset not in edit or insert mode");
    // Locate also searches a lookup field, ignoring case and accents: "peon" finds "Peón" in
    // record B.
    EXPECT_TRUE(bonos.Locate("NombreCategoria", "peon"));
    EXPECT_EQ(s(codigo->AsString()), "B");
    EXPECT_GT(calcs, 0);
    // Persistent fields stay with their settings across Close and Open.
    bonos.Close();
    EXPECT_EQ(bonos.FieldCount(), 5);
    // No column has this name, so the next Open must throw and leave the dataset closed.
    codigo->SetFieldName("Nada");
    EXPECT_EQ(errorOf([&] { bonos.Open(); }), "Field 'Nada' not found");
    EXPECT_FALSE(bonos.Active());

    // A dataset whose only persistent fields are calculated gets its data
    // fields from the columns, ahead of them.
    TClientDataSet mixed;
    mixed.MutableFieldDefs() << TFieldDef{"A", ftInteger} << TFieldDef{"B", ftInteger};
    auto* suma = new TIntegerField(&mixed);
    suma->SetFieldName("Suma");
    suma->SetFieldKind(fkCalculated);
    suma->SetDataSet(&mixed);
    mixed.OnCalcFields = [](TDataSet* d) {
        d->FieldByName("Suma")->SetAsInteger(d->FieldByName("A")->AsInteger() + d->FieldByName("B")->AsInteger());
    };
    mixed.CreateDataSet();
    mixed.AppendRecord({2, 3});
    // Suma was created before the other two fields, yet it comes last.
    EXPECT_EQ(s(mixed.GetFieldNames().join(',')), "A,B,Suma");
    EXPECT_EQ(suma->AsInteger(), 5);
}
