/*
 * Checks the in-memory dataset and its base class from the outside: cursor movement, edit states,
 * events, searches, filters, bookmarks and notices to data sources. Most tests fill the same
 * four-row table through operarios(), act on it and read back the cursor, the state or the record
 * order, the last with codes(). Steps inside a test build on one another, so adding or moving one
 * shifts the record numbers and event counts asserted later. The two window tests use a dataset
 * that holds at most ten of its twenty-five rows, so the same navigation calls have to go through
 * its fetch hooks.
 */
#include "DataTestSupport.h"

#include "platform/data/DataSource.h"

#include <QStringList>

using namespace datatest;

namespace {

// Lists the codes in the order the dataset shows them, so one joined string checks order, filter
// and count together. It moves the real cursor, and moving posts a changed record, so call it in
// browse state.
QStringList codes(TDataSet& ds)
{
    QStringList out;
    // The walk below ends on the last record; the bookmark puts the cursor back, so callers can go
    // on from where they stood.
    const TBookmark here = ds.GetBookmark();
    for (ds.First(); !ds.Eof(); ds.Next())
        out << ds.FieldByName("Codigo")->AsString();
    // With no current record, as when a filter lets nothing through, there may be no place to
    // return to, and going to an empty bookmark is skipped.
    if (!here.isEmpty())
        ds.GotoBookmark(here);
    return out;
}

}  // namespace

TEST(DataSet, NavigationFlagsFollowTheClassLibrary)
{
    auto ds = operarios();
    EXPECT_TRUE(ds->Bof());
    EXPECT_FALSE(ds->Eof());
    EXPECT_EQ(ds->RecNo(), 1);
    EXPECT_EQ(ds->RecordCount(), 4);
    // Prior on the first record is no error: the cursor stays on record 1 and Bof stays true.
    ds->Prior();
    EXPECT_TRUE(ds->Bof());
    EXPECT_EQ(ds->RecNo(), 1);
    ds->Next();
    EXPECT_FALSE(ds->Bof());
    EXPECT_EQ(s(ds->FieldByName("Codigo")->AsString()), "0002");
    // MoveBy returns the records really moved, not those asked for: from record 2 of 4 only 2
    // steps are left of the 10. Running into the end also sets Eof.
    EXPECT_EQ(ds->MoveBy(10), 2);
    EXPECT_TRUE(ds->Eof());
    EXPECT_EQ(ds->RecNo(), 4);
    ds->Next();
    EXPECT_TRUE(ds->Eof());
    // A move back counts as negative and clears Eof: from record 4, two back is record 2.
    EXPECT_EQ(ds->MoveBy(-2), -2);
    EXPECT_FALSE(ds->Eof());
    EXPECT_EQ(ds->RecNo(), 2);
    // Last sets Eof at once, although the cursor stands on a real record.
    ds->Last();
    EXPECT_TRUE(ds->Eof());
    ds->SetRecNo(3);
    EXPECT_EQ(s(ds->FieldByName("Codigo")->AsString()), "0003");
    // Stepping onto record 4 leaves Eof false; only the Next after it sets the flag. That is why
    // the usual loop visits all 4 records and not 3.
    int walked = 0;
    for (ds->First(); !ds->Eof(); ds->Next())
        ++walked;
    EXPECT_EQ(walked, 4);

    // With no records Bof and Eof hold together and RecNo is 0. Fields can still be read and give
    // null, or 0 as an integer, so callers need no check for emptiness first.
    TClientDataSet empty;
    empty.MutableFieldDefs() << TFieldDef{"A", ftInteger};
    empty.CreateDataSet();
    EXPECT_TRUE(empty.Bof());
    EXPECT_TRUE(empty.Eof());
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_EQ(empty.RecNo(), 0);
    EXPECT_EQ(empty.FieldByName("A")->AsInteger(), 0);
    EXPECT_TRUE(empty.FieldByName("A")->IsNull());
}

TEST(DataSet, MisuseRaisesTheClassLibraryTexts)
{
    auto ds = operarios();
    // Writing a field needs an edit or insert state. A plain write never starts an edit by itself.
    EXPECT_EQ(errorOf([&] { ds->FieldByName("Nombre")->SetAsString("x"); }), "Dataset not in edit or insert mode");
    EXPECT_EQ(errorOf([&] { ds->Post(); }), "Dataset not in edit or insert mode");
    // The prefix of the message is the object name that fillOperarios gives the dataset.
    EXPECT_EQ(errorOf([&] { ds->FieldByName("NoExiste"); }), "Operarios: Field 'NoExiste' not found");
    // FindField answers null for an unknown name where FieldByName raises. Both lead to the same
    // field object, and upper or lower case in the name makes no difference.
    EXPECT_EQ(ds->FindField("noexiste"), nullptr);
    EXPECT_EQ(ds->FindField("NOMBRE"), ds->FieldByName("Nombre"));

    ds->FieldByName("Codigo")->SetReadOnly(true);
    // Edit comes first so that the refusal below is the field's own; in browse state the write
    // would fail with the dataset's message instead.
    ds->Edit();
    EXPECT_EQ(errorOf([&] { ds->FieldByName("Codigo")->SetAsString("9"); }), "Field 'Codigo' cannot be modified");
    // Required is checked by Post, not when the field is cleared, and the message names the field
    // by its display label.
    ds->FieldByName("Nombre")->Required = true;
    ds->FieldByName("Nombre")->SetDisplayLabel("Nombre del operario");
    ds->FieldByName("Nombre")->Clear();
    EXPECT_EQ(errorOf([&] { ds->Post(); }), "Field Nombre del operario must have a value");
    // A refused Post keeps the edit open, so the user can correct the value. Cancel has to end it
    // before the read-only checks start from browse.
    EXPECT_EQ(ds->State(), dsEdit);
    ds->Cancel();

    ds->SetReadOnly(true);
    EXPECT_EQ(errorOf([&] { ds->Edit(); }), "Cannot modify a read-only dataset");
    EXPECT_EQ(errorOf([&] { ds->Append(); }), "Cannot modify a read-only dataset");
    EXPECT_EQ(errorOf([&] { ds->Delete(); }), "Cannot modify a read-only dataset");
    // The three refused calls must leave no half-begun state behind them.
    EXPECT_EQ(ds->State(), dsBrowse);
    ds->SetReadOnly(false);

    // Removes the records but leaves the dataset open, which gives a different message from the
    // closed dataset below.
    ds->EmptyDataSet();
    EXPECT_EQ(errorOf([&] { ds->Delete(); }), "Cannot perform this operation on an empty dataset");
    ds->Close();
    EXPECT_EQ(errorOf([&] { ds->Next(); }), "Cannot perform this operation on a closed dataset");
    EXPECT_EQ(errorOf([&] { ds->Edit(); }), "Cannot perform this operation on a closed dataset");
    EXPECT_EQ(errorOf([&] { ds->RecordCount(); }), "Cannot perform this operation on a closed dataset");
    // IsEmpty is the exception among these calls: on a closed dataset it answers true, while
    // RecordCount raises.
    EXPECT_TRUE(ds->IsEmpty());
}

TEST(DataSet, EditInsertAppendDeleteAndCancel)
{
    auto ds = operarios();
    ds->SetRecNo(2);
    ds->Edit();
    // Edit alone is no change; Modified turns true with the first write. Moving away later uses
    // this difference to choose between posting and cancelling.
    EXPECT_FALSE(ds->Modified());
    ds->FieldByName("Nombre")->SetAsString("Bilbao 'norte' \"sur\"");
    EXPECT_TRUE(ds->Modified());
    // Until Post, OldValue keeps what the record held when the edit began; after Post it follows
    // the stored value. The quotes in the new text must come back unaltered.
    EXPECT_EQ(s(ds->FieldByName("Nombre")->OldValue().toString()), "bilbao");
    ds->Post();
    EXPECT_EQ(s(ds->FieldByName("Nombre")->AsString()), "Bilbao 'norte' \"sur\"");
    EXPECT_EQ(s(ds->FieldByName("Nombre")->OldValue().toString()), "Bilbao 'norte' \"sur\"");

    // Insert goes before the current record, Append after the last.
    ds->Insert();
    EXPECT_EQ(ds->State(), dsInsert);
    // Inserting at record 2 gives the new record number 2 and pushes 0002 to number 3.
    EXPECT_EQ(ds->RecNo(), 2);
    ds->FieldByName("Codigo")->SetAsString("0001b");
    ds->Post();
    ds->Append();
    ds->FieldByName("Codigo")->SetAsString("0009");
    ds->Post();
    // 0001b stands before 0002, where the cursor was, and 0009 is at the end. The order is that of
    // insertion, as no index is set.
    EXPECT_EQ(s(codes(*ds).join(',')), "0001,0001b,0002,0003,0004,0009");

    // Cancel of an insert leaves the records and the cursor as they were.
    ds->SetRecNo(3);
    ds->Insert();
    ds->FieldByName("Codigo")->SetAsString("zz");
    ds->Cancel();
    EXPECT_EQ(s(ds->FieldByName("Codigo")->AsString()), "0002");
    EXPECT_EQ(ds->RecordCount(), 6);

    // Moving posts a changed record and cancels an untouched one.
    ds->Edit();
    ds->FieldByName("Horas")->SetAsInteger(40);
    // Next posts the 40 without a call to Post; Prior then goes back to the same record to read
    // it.
    ds->Next();
    EXPECT_EQ(ds->State(), dsBrowse);
    ds->Prior();
    EXPECT_EQ(ds->FieldByName("Horas")->AsInteger(), 40);
    // Nothing is written to this appended record, so Next drops it and the count stays at 6.
    ds->Append();
    ds->Next();
    EXPECT_EQ(ds->RecordCount(), 6);

    // Delete leaves the cursor on the following record, or the new last one.
    ds->SetRecNo(2);
    // Record 2 is 0001b, so 0002 moves up under the cursor. Deleting the last record, 0009, has
    // nothing after it and falls back to 0004, with Eof still false.
    ds->Delete();
    EXPECT_EQ(s(ds->FieldByName("Codigo")->AsString()), "0002");
    ds->Last();
    ds->Delete();
    EXPECT_EQ(s(ds->FieldByName("Codigo")->AsString()), "0004");
    EXPECT_FALSE(ds->Eof());
    // Ends because each Delete leaves the cursor on a record for as long as one remains.
    while (!ds->IsEmpty())
        ds->Delete();
    EXPECT_TRUE(ds->Bof());
    EXPECT_TRUE(ds->Eof());
    // Edit of an empty dataset inserts, as the class library does.
    ds->Edit();
    EXPECT_EQ(ds->State(), dsInsert);
    ds->Cancel();
}

TEST(DataSet, EventsRunInOrderAndEachCanBeLeftUnassigned)
{
    auto ds = operarios();
    TDataSet* d = ds.get();
    // Handlers convert to bool, which is how an unassigned one is told from an assigned one. The
    // operations in the other tests run with these empty.
    EXPECT_FALSE(bool(d->BeforePost));
    EXPECT_FALSE(bool(d->AfterScroll));
    EXPECT_FALSE(bool(d->OnNewRecord));
    EXPECT_FALSE(bool(d->OnFilterRecord()));
    EXPECT_FALSE(bool(d->FieldByName("Nombre")->OnValidate));
    QStringList log;
    // Makes a handler that adds its own name to the log. The name is kept as a pointer, which is
    // fine for the string literals passed here.
    auto note = [&log](const char* name) { return [&log, name](TDataSet*) { log << name; }; };
    d->BeforeOpen = note("BeforeOpen");
    d->AfterOpen = note("AfterOpen");
    d->BeforeClose = note("BeforeClose");
    d->AfterClose = note("AfterClose");
    d->BeforeInsert = note("BeforeInsert");
    d->AfterInsert = note("AfterInsert");
    d->BeforeEdit = note("BeforeEdit");
    d->AfterEdit = note("AfterEdit");
    d->BeforePost = note("BeforePost");
    d->AfterPost = note("AfterPost");
    d->BeforeCancel = note("BeforeCancel");
    d->AfterCancel = note("AfterCancel");
    d->BeforeDelete = note("BeforeDelete");
    d->AfterDelete = note("AfterDelete");
    d->BeforeScroll = note("BeforeScroll");
    d->AfterScroll = note("AfterScroll");
    d->OnNewRecord = [&log](TDataSet* ds) {
        log << "OnNewRecord";
        ds->FieldByName("Horas")->SetAsInteger(8);
    };
    EXPECT_TRUE(bool(d->BeforePost));

    // Fields made by the dataset itself are made again when it opens.
    d->Close();
    d->Open();
    d->FieldByName("Nombre")->OnValidate = [&log](TField* f) {
        log << "OnValidate";
        if (f->AsString() == "malo")
            throw EDatabaseError("nombre no válido");
    };
    d->FieldByName("Nombre")->OnChange = [&log](TField*) { log << "OnChange"; };
    d->Next();
    d->Edit();
    d->FieldByName("Nombre")->SetAsString("bueno");
    // An OnValidate that raises refuses the new value before it is stored: the field keeps "bueno"
    // and OnChange does not run, so the log has an OnValidate with no OnChange after it.
    EXPECT_EQ(errorOf([&] { d->FieldByName("Nombre")->SetAsString("malo"); }), "nombre no válido");
    EXPECT_EQ(s(d->FieldByName("Nombre")->AsString()), "bueno");
    d->Post();
    d->Append();
    // The 8 was written by OnNewRecord. Defaults set there do not count as a change, so moving off
    // an otherwise untouched new record would still drop it.
    EXPECT_EQ(d->FieldByName("Horas")->AsInteger(), 8);
    EXPECT_FALSE(d->Modified());
    d->Cancel();
    d->Delete();
    // The order is part of the contract. Opening ends with AfterScroll but has no BeforeScroll;
    // Append puts its BeforeScroll and OnNewRecord between BeforeInsert and AfterInsert; Delete
    // scrolls around AfterDelete; Cancel of the new record scrolls not at all.
    EXPECT_EQ(s(log.join(' ')),
              "BeforeClose AfterClose BeforeOpen AfterOpen AfterScroll BeforeScroll AfterScroll BeforeEdit AfterEdit "
              "OnValidate OnChange OnValidate BeforePost AfterPost BeforeInsert BeforeScroll OnNewRecord AfterInsert "
              "AfterScroll BeforeCancel AfterCancel BeforeDelete BeforeScroll AfterDelete AfterScroll");

    // A failing before-post handler (a silent abort) stops the post and keeps the edit.
    d->BeforePost = [](TDataSet*) { Abort(); };
    d->Edit();
    d->FieldByName("Horas")->SetAsInteger(1);
    EXPECT_THROW(d->Post(), EAbort);
    EXPECT_EQ(d->State(), dsEdit);
    d->Cancel();
}

TEST(DataSet, PostErrorHandlerRetriesAbortsOrFails)
{
    // Makes a chosen number of posts fail, to drive OnPostError. With failures at 2 the calls see
    // 2, 1 and 0: two raise and the third passes. The counter goes on below zero after that, so
    // each part sets it again.
    class Failing : public TClientDataSet {
    public:
        int failures = 0;

    protected:
        void InternalPost() override
        {
            if (failures-- > 0)
                throw EDatabaseError("Record/Key Deleted");
        }
    };
    Failing ds;
    ds.MutableFieldDefs() << TFieldDef{"A", ftInteger};
    ds.CreateDataSet();
    int calls = 0;
    ds.OnPostError = [&](TDataSet*, Exception& e, TDataAction& action) {
        ++calls;
        EXPECT_EQ(s(e.Message), "Record/Key Deleted");
        // daRetry runs the post again, so the handler is called once per failure: 2 calls, then
        // one stored record.
        action = daRetry;
    };
    ds.failures = 2;
    ds.AppendRecord({1});
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(ds.RecordCount(), 1);
    // daAbort replaces the database error with the silent EAbort. The new record stays pending,
    // hence the Cancel after it.
    ds.OnPostError = [](TDataSet*, Exception&, TDataAction& action) { action = daAbort; };
    ds.failures = 1;
    ds.Append();
    EXPECT_THROW(ds.Post(), EAbort);
    ds.Cancel();
    // Without a handler the original error reaches the caller, and the dataset stays in insert
    // state.
    ds.OnPostError = nullptr;
    ds.failures = 1;
    ds.Append();
    EXPECT_EQ(errorOf([&] { ds.Post(); }), "Record/Key Deleted");
    EXPECT_EQ(ds.State(), dsInsert);
    ds.Cancel();
    EXPECT_EQ(ds.RecordCount(), 1);
}

TEST(DataSet, LocateAndLookupCompareTextsAsTheDatabases)
{
    auto ds = operarios();
    struct Case {
        const char* fields;
        QVariant values;
        TLocateOptions options;
        const char* expected;  // code found, "" when not found
    };
    // Texts compare without regard to case or accents even with no option, so "AVILA" finds
    // "Ávila". Partial matching must be asked for: "zara" finds Zaragoza only with loPartialKey.
    // Values are converted to the field's type, Null finds an empty date, and a text that is no
    // date finds nothing instead of raising. With several fields one record must match them all:
    // both avila records are active, so "avila" with false finds none.
    const Case cases[] = {
        {"Nombre", "AVILA", 0, "0001"},
        {"Nombre", "ávila", loCaseInsensitive, "0001"},
        {"Nombre", "zara", 0, ""},
        {"Nombre", "zara", loPartialKey, "0004"},
        {"Horas", "7", 0, "0003"},
        {"Importe", "0,25", 0, "0002"},
        {"Importe", 1000, 0, "0004"},
        {"Fecha", "31/12/2023", 0, "0004"},
        {"Fecha", Null(), 0, "0003"},
        {"Fecha", "no es fecha", 0, ""},
        {"Nombre;Activo", VarArrayOf({"avila", false}), 0, ""},
        {"Nombre;Activo", VarArrayOf({"avila", true}), 0, "0001"},
        {"Codigo", VarArrayOf({"0002"}), 0, "0002"},
    };
    for (const Case& c : cases) {
        // Starting on record 2 shows two things: the search begins at the first record, as "AVILA"
        // gives 0001 and not 0003, and a failed one leaves the cursor where it was.
        ds->SetRecNo(2);
        const bool found = ds->Locate(c.fields, c.values, c.options);
        EXPECT_EQ(found, *c.expected != 0) << c.fields << " " << s(VarToStr(c.values));
        EXPECT_EQ(s(ds->FieldByName("Codigo")->AsString()), found ? c.expected : "0002") << c.fields;
    }
    ds->SetRecNo(1);
    EXPECT_EQ(s(ds->Lookup("Codigo", "0004", "Nombre").toString()), "Zaragoza");
    // One result field gives a plain value, several give an array in the order named.
    const QVariant both = ds->Lookup("Codigo", "0002", "Nombre;Horas");
    ASSERT_TRUE(VarIsArray(both));
    EXPECT_EQ(s(both.toList()[0].toString()), "bilbao");
    EXPECT_EQ(both.toList()[1].toInt(), 6);
    // Null comes back both when no record matches and when the matching record's field is null, as
    // for the date of 0003. A caller cannot tell the two apart.
    EXPECT_TRUE(VarIsNull(ds->Lookup("Codigo", "0099", "Nombre")));
    EXPECT_TRUE(VarIsNull(ds->Lookup("Codigo", "0003", "Fecha")));
    EXPECT_EQ(ds->RecNo(), 1);
}

TEST(DataSet, BookmarksFindTheirRecordOrSayItIsGone)
{
    auto ds = operarios();
    ds->SetRecNo(3);
    const TBookmark third = ds->GetBookmark();
    ds->SetRecNo(2);
    const TBookmark second = ds->GetBookmark();
    // A negative result means the first bookmark's record comes earlier.
    EXPECT_LT(ds->CompareBookmarks(second, third), 0);
    ds->First();
    ds->GotoBookmark(third);
    EXPECT_EQ(s(ds->FieldByName("Codigo")->AsString()), "0003");
    // Still found after records before it went away.
    ds->First();
    // Deleting 0001 shifts 0003 from number 3 to number 2, so a bookmark that only remembered the
    // position would now land on 0004.
    ds->Delete();
    ds->GotoBookmark(third);
    EXPECT_EQ(s(ds->FieldByName("Codigo")->AsString()), "0003");
    ds->Delete();
    EXPECT_FALSE(ds->BookmarkValid(third));
    EXPECT_EQ(errorOf([&] { ds->GotoBookmark(third); }), "Record not found");
    EXPECT_TRUE(ds->BookmarkValid(second));
}

TEST(DataSet, DisableControlsNestsAndTellsTheDataSourcesOnceAtTheEnd)
{
    auto ds = operarios();
    TDataSource src;
    // Attached before the handlers are set, so notices caused by attaching are not in the counts.
    src.SetDataSet(ds.get());
    int changes = 0, states = 0;
    src.OnDataChange = [&](QObject*, TField*) { ++changes; };
    src.OnStateChange = [&](QObject*) { ++states; };
    ds->Next();
    EXPECT_EQ(changes, 1);
    ds->DisableControls();
    ds->DisableControls();
    EXPECT_TRUE(ds->ControlsDisabled());
    for (ds->First(); !ds->Eof(); ds->Next())
        ;
    ds->Edit();
    ds->FieldByName("Horas")->SetAsInteger(3);
    ds->Post();
    // Undoes only the inner of the two calls, so the loop, the edit and the post are still
    // unreported.
    ds->EnableControls();
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(states, 0);
    ds->EnableControls();
    EXPECT_FALSE(ds->ControlsDisabled());
    // The whole walk and edit arrive as one data change. State changes are judged by comparing
    // start and end.
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(states, 0);  // browse before and after
    ds->Edit();
    EXPECT_EQ(states, 1);
    ds->FieldByName("Horas")->SetAsInteger(4);
    TField* changed = nullptr;
    src.OnDataChange = [&](QObject*, TField* f) { changed = f; };
    ds->FieldByName("Horas")->SetAsInteger(5);
    // A change to a single field passes that field to the handler, so a control can tell whether
    // it is concerned.
    EXPECT_EQ(changed, ds->FieldByName("Horas"));
    ds->Cancel();
    EXPECT_EQ(states, 2);
}

TEST(DataSet, FilterTextAndFilterEventNarrowTheRecords)
{
    auto ds = operarios();
    struct Case {
        const char* filter;
        const char* codes;
    };
    // A trailing * matches a beginning and LIKE takes % on either side. Comparing a null date is
    // false, so 0003 is missing from the date case. Quoted values convert to the column's type:
    // '0.2' as a number lets 0.25 pass, and '16/03/2024' is midnight, which 08:30 that day
    // reaches.
    const Case cases[] = {
        {"Horas > 6", "0001,0003"},
        {"Nombre = 'AVILA'", "0001,0003"},
        {"Nombre = 'b*'", "0002"},
        {"Nombre LIKE '%ar%'", "0004"},
        {"Fecha IS NULL", "0003"},
        {"Fecha IS NOT NULL AND (Activo = TRUE OR Importe >= 1000)", "0001,0004"},
        {"NOT Codigo IN ('0001', '0002')", "0003,0004"},
        {"Importe < 0.3 and Importe > 0", "0002"},
        {"Fecha >= '16/03/2024'", "0002"},
        {"Importe >= ('0.2') AND Importe <= (12.5)", "0001,0002"},
    };
    ds->SetFiltered(true);
    for (const Case& c : cases) {
        ds->SetFilter(c.filter);
        EXPECT_EQ(s(codes(*ds).join(',')), c.codes) << c.filter;
        // RecordCount counts the records that pass, not the four stored.
        EXPECT_EQ(ds->RecordCount(), codes(*ds).size());
    }
    // rfind with position 0 tests only how the message begins; what follows it is left free.
    EXPECT_EQ(errorOf([&] { ds->SetFilter("Horas >"); }).rfind("Filter expression incorrectly formatted", 0), 0u);
    ds->SetFilter("Horas > 6");
    // Text and event must both accept: Horas > 6 leaves 0001 and 0003, and the event turns down
    // 0001.
    ds->SetOnFilterRecord([](TDataSet* d, bool& accept) { accept = d->FieldByName("Codigo")->AsString() != "0001"; });
    EXPECT_EQ(s(codes(*ds).join(',')), "0003");
    // A record changed so that it no longer passes leaves the view.
    ds->Edit();
    ds->FieldByName("Horas")->SetAsInteger(1);
    ds->Post();
    EXPECT_TRUE(ds->IsEmpty());
    // The posted record was only hidden, so without the filter all 4 are there again.
    ds->SetFiltered(false);
    EXPECT_EQ(ds->RecordCount(), 4);
    EXPECT_EQ(ds->RecNo(), 1);
}

TEST(DataSet, KeySearchThroughTheKeyBuffer)
{
    auto ds = operarios();
    ds->SetIndexFieldNames("Nombre");
    // In this state field writes fill a search buffer and not the current record. GotoKey uses the
    // buffer and returns to browse.
    ds->SetKey();
    EXPECT_EQ(ds->State(), dsSetKey);
    ds->FieldByName("Nombre")->SetAsString("BILBAO");
    EXPECT_TRUE(ds->GotoKey());
    EXPECT_EQ(ds->State(), dsBrowse);
    EXPECT_EQ(s(ds->FieldByName("Codigo")->AsString()), "0002");
    ds->SetKey();
    ds->FieldByName("Nombre")->SetAsString("Lugo");
    // A key that is not found leaves the cursor on the record found before.
    EXPECT_FALSE(ds->GotoKey());
    EXPECT_EQ(s(ds->FieldByName("Codigo")->AsString()), "0002");
}

TEST(DataSet, ReplacedRecordsKeepTheFieldsAndShareRowsUntilChanged)
{
    class Replacer : public TClientDataSet {
    public:
        using TClientDataSet::ReplaceRecords;
    };
    auto a = std::make_unique<Replacer>();
    fillOperarios(a.get());
    TField* nombre = a->FieldByName("Nombre");
    nombre->SetDisplayLabel("Nombre del operario");
    nombre->Tag = 7;
    auto b = operarios();
    b->Last();
    b->Edit();
    b->FieldByName("Nombre")->SetAsString("Teruel");
    b->Post();

    int changes = 0;
    TDataSource src;
    src.SetDataSet(a.get());
    src.OnDataChange = [&](QObject*, TField*) { ++changes; };
    // Swaps in the rows of b and stands on record 4. The field objects must survive, since
    // controls and handlers hold pointers to them, and the data source hears of it once.
    a->ReplaceRecords(b->Recordset(), 4);
    EXPECT_EQ(a->FieldByName("Nombre"), nombre);
    EXPECT_EQ(nombre->Tag, 7);
    EXPECT_EQ(s(nombre->DisplayLabel()), "Nombre del operario");
    EXPECT_EQ(s(nombre->AsString()), "Teruel");
    EXPECT_FALSE(a->Bof());
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(a->Recordset(), b->Recordset());
    // Both datasets point to one record set until one of them writes; a then gets its own, so
    // "Huesca" must not show up in b.
    a->Edit();
    nombre->SetAsString("Huesca");
    a->Post();
    EXPECT_NE(a->Recordset(), b->Recordset());
    EXPECT_EQ(s(b->FieldByName("Nombre")->AsString()), "Teruel");
}

// ---------------------------------------------------------------------------------------------
// A dataset that holds part of its result: generic code moves through all of it.

TEST(DataSetWindow, NavigationThroughThePlainDataSetReachesEveryRow)
{
    WindowDataSet window(25, 10);
    window.Open();
    // Goes through the base type, as generic code would. Moving past row 10 or 20 loads the next
    // block, the last one being only 21 to 25.
    TDataSet& ds = window;
    QList<int> forward, backward, expected;
    for (int i = 1; i <= 25; ++i)
        expected << i;
    for (ds.First(); !ds.Eof(); ds.Next())
        forward << ds.FieldByName("N")->AsInteger();
    EXPECT_EQ(forward, expected);
    // Standing at its end the dataset knows it: another move asks for nothing.
    const int asked = window.asked.value(WindowDataSet::TFetchEdge::Next);
    ds.Next();
    EXPECT_TRUE(ds.Eof());
    EXPECT_EQ(window.asked.value(WindowDataSet::TFetchEdge::Next), asked);
    EXPECT_EQ(ds.FieldByName("N")->AsInteger(), 25);

    for (ds.Last(); !ds.Bof(); ds.Prior())
        backward.prepend(ds.FieldByName("N")->AsInteger());
    EXPECT_EQ(backward, expected);

    // First and Last reach the ends of the result, not of the rows held.
    ds.Last();
    EXPECT_EQ(ds.FieldByName("N")->AsInteger(), 25);
    EXPECT_TRUE(ds.Eof());
    ds.First();
    EXPECT_EQ(ds.FieldByName("N")->AsInteger(), 1);
    EXPECT_TRUE(ds.Bof());
    EXPECT_FALSE(ds.Eof());
}

TEST(DataSetWindow, ABookmarkFindsItsRecordOutsideTheRowsHeld)
{
    WindowDataSet window(25, 10);
    window.Open();
    window.Last();
    const TBookmark last = window.GetBookmark();
    window.First();
    // Makes sure row 25 is really not held, or the jump below would prove nothing. GotoBookmark
    // then loads rows 16 to 25 and stands on the tenth of them.
    ASSERT_EQ(window.hi, 10);
    window.GotoBookmark(last);
    EXPECT_EQ(window.FieldByName("N")->AsInteger(), 25);

    // A plain dataset has nowhere else to look.
    auto ds = operarios();
    const TBookmark gone = ds->GetBookmark();
    ds->Delete();
    EXPECT_EQ(errorOf([&] { ds->GotoBookmark(gone); }), "Record not found");
}
