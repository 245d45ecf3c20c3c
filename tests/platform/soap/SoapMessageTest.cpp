// Message objects: what a new message writes, the _Specified flags, options
// and ownership.
#include "tests/platform/soap/SoapTestTypes.h"

#include <gtest/gtest.h>

using namespace soaptest;

namespace {

// Fills message objects and checks the canonical XML they give, the flags their setters raise and
// what their destructors free. The fixture supplies a registry holding the test classes and a
// write helper that converts a message under the element name M. The object count and the
// destruction list are process-wide, so SetUp resets them before a test creates anything.
class SoapMessageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerTypes(types);
        destroyed().clear();
        liveObjects() = 0;
    }
    QString write(TRemotable* obj)
    {
        soap::TSoapConverter conv(types);
        return soap::CanonicalXml(conv.ObjectToXml(obj, QStringLiteral("M"), kNs));
    }
    TRemotableTypeRegistry types;
};

QString el(const QString& name, const QString& content = QString())
{
    // The three-argument form of arg fills the places in one pass, so a percent sign inside
    // content is not taken for another placeholder.
    return QStringLiteral("<{%1}%2>%3</{%1}%2>").arg(kNs, name, content);
}

TEST_F(SoapMessageTest, NewMessageWritesOnlyItsRequiredMembers)
{
    TAllKinds m;
    EXPECT_EQ(write(&m), QStringLiteral("<{%1}M>%2%3</{%1}M>").arg(kNs, el("Count", "0"), el("Ratio", "0")));
}

TEST_F(SoapMessageTest, EmptyStringAndFalseAreWrittenOnceSet)
{
    TAllKinds m;
    // The setter raises the flag whatever the value, so a null string must still come out as an
    // empty element.
    m.SetText(QString());
    m.SetFlag(false);
    EXPECT_TRUE(m.Text_Specified());
    const QString xml = write(&m);
    EXPECT_TRUE(xml.contains(el("Text"))) << qPrintable(xml);
    EXPECT_TRUE(xml.contains(el("Flag", "false"))) << qPrintable(xml);
}

TEST_F(SoapMessageTest, WrapperCarriesLiteralParamOptionAndDataClassNone)
{
    TWrapper w;
    TAllKinds d;
    EXPECT_EQ(w.SerializationOptions(), TSerializationOptions({xoLiteralParam}));
    EXPECT_EQ(w.SerializationOptions().bits(), 8u);
    EXPECT_TRUE(d.SerializationOptions().isEmpty());
}

TEST_F(SoapMessageTest, SettingAnObjectTwiceOwnsOnlyTheSecond)
{
    auto* first = new TItem(QStringLiteral("first"));
    {
        TWrapper w;
        w.Setrequest(first);
        // Setrequest only overwrites the pointer, so the wrapper forgets first without freeing it
        // and the test has to delete it below.
        w.Setrequest(new TItem(QStringLiteral("second")));
    }
    EXPECT_EQ(destroyed(), QStringList{QStringLiteral("second")});
    EXPECT_EQ(liveObjects(), 1);
    delete first;
}

TEST_F(SoapMessageTest, DestructionFreesArrayItemsInIndexOrderThenSingleObjects)
{
    {
        TAllKinds m;
        // Declared before the arrays, freed after them.
        m.SetChild(new TItem(QStringLiteral("child")));
        // The null slot has to be passed over, leaving a1 and a2 in index order. Only TItem
        // records its end, so Stamp is freed without showing in the list.
        m.SetItems(ArrayOfItem{new TItem(QStringLiteral("a1")), nullptr, new TItem(QStringLiteral("a2"))});
        m.SetLine(ArrayOfItem{new TItem(QStringLiteral("l1"))});
        m.SetStamp(new TXSDateTime);
    }
    EXPECT_EQ(destroyed(), (QStringList{"a1", "a2", "l1", "child"}));
    EXPECT_EQ(liveObjects(), 0);
}

TEST_F(SoapMessageTest, DestructionClearsTheSharedArraySlots)
{
    ArrayOfItem items{new TItem(QStringLiteral("x"))};
    {
        TAllKinds m;
        m.SetItems(items);
        // Both arrays see the same slots. The message's destructor deletes x and nulls the slot,
        // so items keeps its length of 1 but no dangling pointer.
        EXPECT_TRUE(m.Items().SharesWith(items));
    }
    ASSERT_EQ(items.Length(), 1);
    EXPECT_EQ(items[0], nullptr);
}

TEST_F(SoapMessageTest, UnassignedArrayAndNilObjectAreSkipped)
{
    TAllKinds m;
    m.SetItems(ArrayOfItem());
    // This raises Child_Specified too, so the missing element follows from the null pointer and
    // not from the flag.
    m.SetChild(nullptr);
    // Set to nothing, still written: an empty array element, no child.
    const QString xml = write(&m);
    EXPECT_TRUE(xml.contains(el("Items"))) << qPrintable(xml);
    EXPECT_FALSE(xml.contains(QStringLiteral("Child"))) << qPrintable(xml);
}

TEST_F(SoapMessageTest, ReadingLeavesAbsentOptionalMembersUnset)
{
    soap::TSoapConverter conv(types);
    const QByteArray text = "<m:AllKinds xmlns:m='" + kNs.toUtf8() + "'><m:Big>5</m:Big><m:Count>3</m:Count>"
                            "<m:Ratio>0.5</m:Ratio></m:AllKinds>";
    std::unique_ptr<TRemotable> obj(conv.XmlToObject(text, TAllKinds::StaticType()));
    auto* m = dynamic_cast<TAllKinds*>(obj.get());
    ASSERT_TRUE(m);
    EXPECT_TRUE(m->Big_Specified());
    EXPECT_EQ(m->Big(), 5);
    EXPECT_FALSE(m->Text_Specified());
    EXPECT_TRUE(m->Text().isEmpty());
    EXPECT_FALSE(m->Child_Specified());
    EXPECT_EQ(m->Child(), nullptr);
    EXPECT_EQ(m->Count, 3);
    EXPECT_EQ(m->Ratio, 0.5);
    EXPECT_EQ(m->DataContext(), nullptr);  // handed to the caller
}

}  // namespace
