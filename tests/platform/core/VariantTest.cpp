/*
 * Pins down how the Var functions tell, convert and compare QVariant values. Null and Unassigned
 * are told apart by their tests, yet both read as empty text and compare as the same value.
 * Conversions to text, numbers and dates go by the format settings, and a value that does not
 * convert throws EConvertError.
 */
#include "platform/core/Exceptions.h"
#include "platform/core/TDateTime.h"
#include "platform/core/Variant.h"

#include <QSqlField>
#include <gtest/gtest.h>

namespace {

TEST(Variant, NullAndUnassignedAreTold)
{
    EXPECT_TRUE(VarIsEmpty(Unassigned()));
    EXPECT_FALSE(VarIsNull(Unassigned()));
    EXPECT_TRUE(VarIsNull(Null()));
    EXPECT_FALSE(VarIsEmpty(Null()));
    // A database NULL arrives as a typed null value.
    EXPECT_TRUE(VarIsNull(QVariant(QMetaType::fromType<QString>())));
    EXPECT_TRUE(VarIsNull(QVariant(QMetaType::fromType<int>())));
    // The empty text is a value, not Null.
    EXPECT_FALSE(VarIsClear(QVariant(QString())));
    EXPECT_FALSE(VarIsClear(QVariant(QStringLiteral(""))));
    EXPECT_TRUE(VarIsClear(Null()));
}

TEST(Variant, ArraysFromZero)
{
    QVariant a = VarArrayOf({7, QStringLiteral("x")});
    EXPECT_TRUE(VarIsArray(a));
    EXPECT_EQ(VarArrayLowBound(a), 0);
    EXPECT_EQ(VarArrayHighBound(a), 1);
    // An empty array and a value that is no array both give -1, so a loop from 0 to the high bound
    // runs no turn.
    EXPECT_EQ(VarArrayHighBound(VarArrayOf({})), -1);
    // An array reads as the text of its first element.
    EXPECT_EQ(VarToStr(a).toStdString(), "7");
    EXPECT_EQ(VarArrayHighBound(QVariant(3)), -1);
}

TEST(Variant, ToText)
{
    // The expected texts below need a decimal comma and dates in day/month/year order.
    ScopedFormatSettings keep;
    struct Case {
        QVariant v;
        const char* text;
    } cases[] = {
        {Null(), ""},
        {Unassigned(), ""},
        {QVariant(42), "42"},
        {QVariant(qint64(1) << 40), "1099511627776"},
        {QVariant(2.5), "2,5"},
        {QVariant(true), "True"},
        {QVariant(QStringLiteral("ñandú")), "ñandú"},
        {VarFromDateTime(TDateTime(45000.5)), "15/03/2023 12:00:00"},
        {VarFromDateTime(TDateTime(45000)), "15/03/2023"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VarToStr(c.v).toStdString(), c.text);
}

TEST(Variant, ToNumbersAndDates)
{
    ScopedFormatSettings keep;
    EXPECT_DOUBLE_EQ(VarToFloat(QVariant(QStringLiteral("1,5"))), 1.5);
    EXPECT_EQ(VarToInt(QVariant(QStringLiteral("12"))), 12);
    EXPECT_EQ(VarToInt(QVariant(2.5)), 2);  // a half goes to the even integer
    EXPECT_EQ(VarToInt(QVariant(3.5)), 4);
    EXPECT_THROW(VarToFloat(Null()), EConvertError);
    // A text with decimals is refused, although the number 2.5 is rounded.
    EXPECT_THROW(VarToInt(QVariant(QStringLiteral("1,5"))), EConvertError);
    EXPECT_DOUBLE_EQ(VarToDateTime(QVariant(QStringLiteral("15/03/2023 12:00"))).value(), 45000.5);
    // In a TDateTime the fraction counts forward from the day even below zero, so -1.25 is 06:00
    // on 29/12/1899.
    EXPECT_DOUBLE_EQ(VarToDateTime(VarFromDateTime(TDateTime(-1.25))).value(), -1.25);
    EXPECT_THROW(VarToDateTime(QVariant(QStringLiteral("mañana"))), EConvertError);
}

TEST(Variant, SameValue)
{
    EXPECT_TRUE(VarSameValue(QVariant(QStringLiteral("Ávila")), QVariant(QStringLiteral("ávila"))));
    EXPECT_TRUE(VarSameValue(QVariant(1), QVariant(1.0)));
    EXPECT_TRUE(VarSameValue(Null(), Unassigned()));
    EXPECT_FALSE(VarSameValue(Null(), QVariant(QString())));
}

}  // namespace
