/*
 * Checks how single fields convert, validate, show and edit their values, and how edit masks turn
 * values into control text and back. The fixture gives each of its tests a dataset with one column
 * per type and a newly appended record, so values can be written at once and are read back without
 * being posted. Within a test later steps rely on the values, formats and handlers left by earlier
 * ones. The mask functions are tested first through a field and then on plain strings.
 */
#include "DataTestSupport.h"

#include "platform/data/EditMask.h"

using namespace datatest;

namespace {

// One field of each kind in an in-memory dataset, in edit state.
class Fields : public ::testing::Test {
protected:
    // Append leaves a new record open in which every field is null, which NullAndEmpty counts on,
    // and writes need no Edit first.
    void SetUp() override
    {
        auto& d = ds.MutableFieldDefs();
        d << TFieldDef{"Texto", ftString, 5} << TFieldDef{"Entero", ftInteger} << TFieldDef{"Corto", ftSmallint}
          << TFieldDef{"Real", ftFloat} << TFieldDef{"Fecha", ftDateTime} << TFieldDef{"Dia", ftDate}
          << TFieldDef{"Hora", ftTime} << TFieldDef{"Logico", ftBoolean} << TFieldDef{"Memo", ftMemo}
          << TFieldDef{"Foto", ftBlob};
        ds.CreateDataSet();
        ds.Append();
    }
    // FieldByName raises on an unknown name, so a misspelt one stops the test with a message
    // instead of a null pointer.
    TField* f(const char* name) { return ds.FieldByName(name); }
    TClientDataSet ds;
};

}  // namespace

TEST_F(Fields, ClassesFollowTheColumnTypes)
{
    // qobject_cast gives null for an object of another class, so each line checks the class
    // created for a column type.
    EXPECT_TRUE(qobject_cast<TStringField*>(f("Texto")));
    EXPECT_TRUE(qobject_cast<TIntegerField*>(f("Entero")));
    EXPECT_TRUE(qobject_cast<TSmallintField*>(f("Corto")));
    EXPECT_TRUE(qobject_cast<TFloatField*>(f("Real")));
    EXPECT_TRUE(qobject_cast<TDateField*>(f("Dia")));
    EXPECT_TRUE(qobject_cast<TTimeField*>(f("Hora")));
    EXPECT_TRUE(qobject_cast<TBooleanField*>(f("Logico")));
    EXPECT_TRUE(qobject_cast<TMemoField*>(f("Memo")));
    EXPECT_TRUE(f("Foto")->IsBlob());
    EXPECT_EQ(f("Texto")->Size(), 5);
    EXPECT_EQ(f("Texto")->DisplayWidth(), 5);
    EXPECT_EQ(f("Entero")->Alignment(), Qt::AlignRight);
    // FieldNo counts from 1 and Index from 0: Real is the fourth column, so 4 and 3.
    EXPECT_EQ(f("Real")->FieldNo(), 4);
    EXPECT_EQ(f("Real")->Index(), 3);
    EXPECT_EQ(s(FieldTypeName(f("Corto")->DataType())), "ftSmallint");
    struct Case {
        const char* sqlType;
        int size;
        bool identity;
        TFieldType expected;
    };
    // The type name alone does not decide: the same int of size 4 is ftAutoInc as an identity
    // column and ftInteger otherwise. Types without a fixed length come with size -1.
    const Case cases[] = {{"varchar", 10, false, ftString},    {"nvarchar", 10, false, ftWideString},
                          {"text", -1, false, ftMemo},         {"int", 4, true, ftAutoInc},
                          {"int", 4, false, ftInteger},        {"smallint", 2, false, ftSmallint},
                          {"decimal", 17, false, ftBCD},       {"float", 8, false, ftFloat},
                          {"datetime", 8, false, ftDateTime},  {"image", -1, false, ftBlob},
                          {"varbinary", 16, false, ftVarBytes}, {"bit", 1, false, ftBoolean}};
    for (const Case& c : cases)
        EXPECT_EQ(FieldTypeOfSqlType(c.sqlType, c.size, c.identity), c.expected) << c.sqlType;
}

TEST_F(Fields, ConversionsBetweenTypes)
{
    ScopedFormatSettings spanish;
    f("Texto")->SetAsString("12");
    EXPECT_EQ(f("Texto")->AsInteger(), 12);
    EXPECT_DOUBLE_EQ(f("Texto")->AsFloat(), 12.0);
    f("Texto")->SetAsString("1,5");
    EXPECT_DOUBLE_EQ(f("Texto")->AsFloat(), 1.5);
    // The same text reads well as a float, but the integer reading refuses it and does not cut it
    // to 1.
    EXPECT_EQ(errorOf([&] { f("Texto")->AsInteger(); }), "'1,5' is not a valid integer value");
    // Texts longer than the column's size of 5 are cut without an error.
    f("Texto")->SetAsString("abcdefgh");
    EXPECT_EQ(s(f("Texto")->AsString()), "abcde");
    f("Texto")->SetAsString("True");
    EXPECT_TRUE(f("Texto")->AsBoolean());

    // 2.5 becomes 2 and not 3. The case does not tell rounding to the even number from dropping
    // the fraction.
    f("Entero")->SetAsFloat(2.5);
    EXPECT_EQ(f("Entero")->AsInteger(), 2);
    f("Entero")->SetAsString(" 42 ");
    EXPECT_EQ(s(f("Entero")->AsString()), "42");
    EXPECT_DOUBLE_EQ(f("Entero")->AsFloat(), 42.0);
    EXPECT_EQ(errorOf([&] { f("Entero")->SetAsString("4x"); }), "'4x' is not a valid integer value");
    // A Smallint field accepts any integer argument but checks it against its 16-bit range before
    // storing, so 40000 raises and does not wrap round to a negative number.
    EXPECT_EQ(errorOf([&] { f("Corto")->SetAsInteger(40000); }),
              "40000 is not a valid value for field 'Corto'. The allowed range is -32768 to 32767");
    // A whole number beyond every integer is no integer (not a wrapped one).
    EXPECT_EQ(errorOf([&] { f("Corto")->SetAsString("99999999999999999999"); }),
              "'99999999999999999999' is not a valid integer value");

    f("Real")->SetAsString("1.234,5");  // grouped thousands are understood
    EXPECT_DOUBLE_EQ(f("Real")->AsFloat(), 1234.5);
    // The dot separates thousands here, so "12.5" is neither 12.5 nor 125. The refused text leaves
    // the earlier 1234.5 in the field.
    EXPECT_EQ(errorOf([&] { f("Real")->SetAsString("12.5"); }), "'12.5' is not a valid floating point value");
    EXPECT_DOUBLE_EQ(f("Real")->AsFloat(), 1234.5);
    f("Real")->SetAsInteger(3);
    EXPECT_EQ(s(f("Real")->AsString()), "3");

    f("Fecha")->SetAsString("15/03/2024 08:30");
    EXPECT_DOUBLE_EQ(f("Fecha")->AsDateTime().value(), EncodeDateTime(2024, 3, 15, 8, 30, 0).value());
    EXPECT_EQ(s(f("Fecha")->AsString()), "15/03/2024 08:30:00");
    EXPECT_EQ(errorOf([&] { f("Fecha")->AsBoolean(); }), "Cannot access field 'Fecha' as type Boolean");
    EXPECT_TRUE(VarIsDateTime(f("Fecha")->AsVariant()));
    // The day is checked against its month. A pure date field words its refusal differently, as
    // the next check shows.
    EXPECT_EQ(errorOf([&] { f("Fecha")->SetAsString("31/02/2024"); }), "'31/02/2024' is not a valid date and time");
    EXPECT_EQ(errorOf([&] { f("Dia")->SetText("32/01/2024"); }), "'32/01/2024' is not a valid date");
    f("Hora")->SetText("7:05");
    EXPECT_EQ(s(f("Hora")->Text()), "07:05:00");
    EXPECT_DOUBLE_EQ(f("Fecha")->AsFloat(), EncodeDateTime(2024, 3, 15, 8, 30, 0).value());
    // A date-time field shown as a time edits a time on the zero date as that
    // time; one with its date keeps the date.
    auto* hora = qobject_cast<TDateTimeField*>(f("Fecha"));
    hora->DisplayFormat = "hh:nn:ss";
    // The stored value has a date, so the edit text shows it in spite of the time-only format;
    // otherwise saving the text again would lose the day.
    EXPECT_EQ(s(hora->Text()), "15/03/2024 08:30:00");
    hora->SetText("6:05");
    EXPECT_EQ(s(hora->Text()), "06:05:00");
    // Writing a field's own text back must change nothing. 6:05 is 365 minutes, so the value is
    // 365 / 1440 of a day on date zero.
    hora->SetText(hora->Text());
    EXPECT_DOUBLE_EQ(hora->AsFloat(), (6 * 60 + 5) / 1440.0);
    hora->DisplayFormat = "dd/mm/yyyy hh:nn";
    // Once the format includes a date, date zero is written out, and that is 30/12/1899.
    EXPECT_EQ(s(hora->Text()), "30/12/1899 06:05:00");
    hora->DisplayFormat.clear();

    f("Logico")->SetText("f");
    EXPECT_FALSE(f("Logico")->AsBoolean());
    EXPECT_EQ(s(f("Logico")->AsString()), "False");
    auto* b = qobject_cast<TBooleanField*>(f("Logico"));
    // The first word stands for true and the second for false. Input is matched without regard to
    // case and shown in the spelling given here.
    b->SetDisplayValues("SI;NO");
    b->SetText("si");
    EXPECT_EQ(s(b->DisplayText()), "SI");
    EXPECT_EQ(errorOf([&] { b->SetText("Quizá"); }), "'Quizá' is not a valid boolean value for field 'Logico'");

    // The length is passed along with the bytes. The display text is a fixed marker, while AsBytes
    // returns all 4 bytes.
    f("Foto")->SetAsVariant(QByteArray("\x89PNG", 4));
    EXPECT_EQ(s(f("Foto")->DisplayText()), "(BLOB)");
    EXPECT_EQ(qobject_cast<TBinaryField*>(f("Foto"))->AsBytes().size(), 4);
}

TEST_F(Fields, NullAndEmpty)
{
    for (TField* x : ds.FieldList()) {
        EXPECT_TRUE(x->IsNull()) << s(x->FieldName());
        EXPECT_EQ(s(x->AsString()), "") << s(x->FieldName());
        EXPECT_TRUE(VarIsNull(x->AsVariant())) << s(x->FieldName());
    }
    // Typed reads of a null field give zero and do not raise, so only IsNull tells a null from a
    // real 0.
    EXPECT_EQ(f("Entero")->AsInteger(), 0);
    EXPECT_DOUBLE_EQ(f("Fecha")->AsDateTime().value(), 0.0);
    f("Texto")->SetAsString("");
    EXPECT_FALSE(f("Texto")->IsNull());  // an empty text is a value
    f("Entero")->SetAsInteger(1);
    f("Entero")->SetText("");
    EXPECT_TRUE(f("Entero")->IsNull());  // an empty number is none
    f("Fecha")->SetText("  ");
    EXPECT_TRUE(f("Fecha")->IsNull());
    f("Real")->SetAsFloat(1);
    // An unassigned variant clears the field just as Null does.
    f("Real")->SetAsVariant(Unassigned());
    EXPECT_TRUE(f("Real")->IsNull());
}

TEST_F(Fields, DisplayAndEditRules)
{
    auto* real = qobject_cast<TFloatField*>(f("Real"));
    real->SetAsFloat(1234.5);
    EXPECT_EQ(s(real->DisplayText()), "1234,5");
    // The pattern is written with comma for thousands and dot for decimals whatever the output
    // uses: 1234.5 shows as 1.234,50.
    real->DisplayFormat = "#,##0.00";
    EXPECT_EQ(s(real->DisplayText()), "1.234,50");
    EXPECT_EQ(s(real->Text()), "1.234,50");  // no EditFormat: the display format
    real->EditFormat = "0.##";
    EXPECT_EQ(s(real->Text()), "1234,5");
    // The formatted text with its thousands dot must be readable again, even when the edit format
    // differs.
    real->SetText(real->DisplayText());
    EXPECT_DOUBLE_EQ(real->AsFloat(), 1234.5);
    // Currency has its own form only when there is no display format, so the format is cleared
    // first.
    real->Currency = true;
    real->DisplayFormat.clear();
    EXPECT_EQ(s(real->DisplayText()), "1.234,50 €");

    auto* fecha = qobject_cast<TDateTimeField*>(f("Fecha"));
    fecha->SetAsDateTime(EncodeDateTime(2024, 3, 5, 14, 0, 0));
    fecha->DisplayFormat = "dd/mm/yy hh:nn";
    EXPECT_EQ(s(fecha->DisplayText()), "05/03/24 14:00");
    // Unlike numbers, date-times do not take the display format for editing: with "yy" the century
    // would be lost, so the text has the full year and the seconds.
    EXPECT_EQ(s(fecha->Text()), "05/03/2024 14:00:00");

    TField* texto = f("Texto");
    // The 0 in the second part keeps the mask's literals out of the value: 12345 is stored and
    // shown as 12-345, and Text gives the bare digits.
    texto->EditMask = "00-000;0;_";
    texto->SetAsString("12345");
    EXPECT_EQ(s(texto->DisplayText()), "12-345");
    EXPECT_EQ(s(texto->Text()), "12345");

    // The handler replaces the masked text altogether, and its flag tells showing from editing. It
    // reads AsString, because DisplayText or Text would call the handler again.
    texto->OnGetText = [](TField* sender, QString& text, bool display) {
        text = (display ? "[" : "(") + sender->AsString() + (display ? "]" : ")");
    };
    EXPECT_EQ(s(texto->DisplayText()), "[12345]");
    EXPECT_EQ(s(texto->Text()), "(12345)");
    // SetText hands the typed text to the handler, which must store it itself. It uses
    // SetAsString, since SetText would come straight back here.
    texto->OnSetText = [](TField* sender, const QString& text) { sender->SetAsString(text.toUpper()); };
    texto->SetText("ab'c\"");
    EXPECT_EQ(s(texto->AsString()), "AB'C\"");
}

// The text a masked control starts from: a date-time under a time mask is
// its time of day in the mask's groups, never its date cut to the mask.
TEST_F(Fields, AMaskedFieldIsEditedInItsMasksForm)
{
    struct Case {
        const char* field;
        const char* mask;
        std::function<void(TField*)> set;
        const char* text;
    };
    // A midnight value and a null must differ: TDateTime(0) gives 00:00:00, while a cleared field
    // gives only the blanks and colons. Texto shows the dash although its value has none, as the
    // control needs every position of the mask.
    const Case cases[] = {
        {"Fecha", "!90:00:00;1; ", [](TField* c) { c->SetAsDateTime(EncodeTime(6, 0, 0)); }, "06:00:00"},
        {"Fecha", "!90:00:00;1; ", [](TField* c) { c->SetAsDateTime(TDateTime(0)); }, "00:00:00"},
        {"Fecha", "!90:00;1; ", [](TField* c) { c->SetAsDateTime(EncodeDateTime(2024, 3, 5, 14, 30, 0)); }, "14:30"},
        {"Fecha", "!90:00:00;1; ", [](TField* c) { c->Clear(); }, "  :  :  "},
        {"Hora", "!90:00:00;1; ", [](TField* c) { c->SetAsDateTime(EncodeTime(7, 5, 9)); }, "07:05:09"},
        {"Dia", "!99/99/0000;1;_", [](TField* c) { c->SetAsDateTime(EncodeDate(2024, 3, 15)); }, "15/03/2024"},
        {"Texto", "00-000;0;_", [](TField* c) { c->SetAsString("12345"); }, "12-345"},
    };
    for (const Case& c : cases) {
        TField* campo = f(c.field);
        // Cases share field objects, so each sets both mask and value and depends on nothing left
        // by the one before.
        campo->EditMask = c.mask;
        c.set(campo);
        EXPECT_EQ(s(MaskedEditText(*campo)), c.text) << c.field << " " << c.mask;
    }
}

TEST(EditMasks, FormattingAndInputMasks)
{
    struct Case {
        const char* mask;
        const char* value;
        const char* shown;
        const char* inputMask;
        const char* typed;   // what a masked control holds
        const char* stored;  // the value it gives back
    };
    // In the input mask 0 and 9 change places, as Qt takes 9 for a required digit and 0 for an
    // optional one, and L becomes A. The leading ! has no counterpart and is dropped, while \A
    // stays an escaped literal. With 0 in the second part the typed AB-1234 gives AB1234 back;
    // with 1 the literals stay. An empty mask passes the text through.
    const Case cases[] = {
        {"!99/99/0000;1;_", "15/03/2024", "15/03/2024", "00/00/9999;_", "15/03/2024", "15/03/2024"},
        {"00-000;0;_", "12345", "12-345", "99-999;_", "12-345", "12345"},
        {">LL-0000;0; ", "ab1234", "AB-1234", ">AA-9999; ", "AB-1234", "AB1234"},
        {"\\A000;1;_", "A123", "A123", "\\A999;_", "A123", "A123"},
        {"", "x", "x", "", "x", "x"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(s(FormatMaskText(c.mask, c.value)), c.shown) << c.mask;
        EXPECT_EQ(s(EditMaskToInputMask(c.mask)), c.inputMask) << c.mask;
        EXPECT_EQ(s(MaskedTextToValue(c.mask, c.typed)), c.stored) << c.mask;
    }
    // What a control shows, one character a position: nothing typed is no
    // value; a time typed without its last parts has them at 0.
    struct Shown {
        const char* mask;
        const char* shown;
        const char* stored;
    };
    // Only blank time parts are filled: "06:  :  " becomes 06:00:00, while " 6:30:  " keeps its
    // leading blank. Blanks at the end are dropped from what is not completed, so a half-typed
    // date comes back as "15/03/" and is not taken for a whole one.
    const Shown shown[] = {
        {"!90:00:00;1; ", "06:00:  ", "06:00:00"},
        {"!90:00:00;1; ", "06:  :  ", "06:00:00"},
        {"!90:00:00;1; ", " 6:30:  ", " 6:30:00"},
        {"!90:00:00;1; ", "  :  :  ", ""},
        {"!90:00:00;1; ", "06:3 :  ", "06:3 :"},  // a part half typed stays for the field to refuse
        {"!99/99/0000;1;_", "__/__/____", ""},
        {"!99/99/0000;1;_", "15/03/____", "15/03/"},  // a date is never completed
        {"00-000;0;_", "__-___", ""},
    };
    for (const Shown& c : shown)
        EXPECT_EQ(s(MaskedTextToValue(c.mask, c.shown)), c.stored) << c.mask << " " << c.shown;
}
