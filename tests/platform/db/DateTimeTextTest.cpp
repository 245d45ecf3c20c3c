// The order of the date-time columns' collation on SQLite: texts in every
// form SQLite's date functions read compare as the instants they name, and
// the order is one SQLite can keep an index in (every pair agrees with the
// order of the list, both ways round).
#include "platform/db/DateTimeText.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// In order; the texts of one line name the same instant.
const QStringList kEnOrden[] = {
    {"", "abc", "x2024-03-16"},  // no date-time: before every date, as texts among themselves
    {"2024-03-16", "2024-03-16 00:00", "2024-03-16T00:00:00.000", " 2024-03-16 00:00:00 "},
    {"2024-03-16 08:30:14", "2024-03-16 08:30:14.000", "2024-03-16T08:30:14.0000000000", "2024-03-16 8:30:14 AM"},
    {"2024-03-16 08:30:14.0999", "2024-03-16 08:30:14.099"},
    {"2024-03-16T08:30:15.5", "2024-03-16 08:30:15.500"},
    {"2024-03-16 08:30:15.7500"},
    {"2024-03-16 08:31", "2024-03-16 08:31:00", "2024-03-16 8:31:00 AM"},
    {"2024-03-16 20:31:00", "2024-03-16 08:31 PM"},
    {"2024-03-17"},
    {"2025-01-01 00:00:00.001"},
};

TEST(DateTimeText, TextsCompareAsTheInstantsTheyName)
{
    const int grupos = int(std::size(kEnOrden));
    for (int g = 0; g < grupos; ++g)
        for (int h = 0; h < grupos; ++h)
            for (const QString& a : kEnOrden[g])
                for (const QString& b : kEnOrden[h]) {
                    const int r = db::CompareDateTimeTexts(a, b);
                    if (g == 0 && h == 0)
                        EXPECT_EQ(r < 0, a < b) << s(a) << " / " << s(b);
                    else
                        EXPECT_EQ((r > 0) - (r < 0), (g > h) - (g < h)) << s(a) << " / " << s(b);
                }
}

TEST(DateTimeText, ReadsEveryFormToTheMillisecond)
{
    QDate d;
    QTime t;
    ASSERT_TRUE(db::ReadDateTimeText(u"2024-03-16T08:30:15.123456789012", d, t));
    EXPECT_EQ(d, QDate(2024, 3, 16));
    EXPECT_EQ(t, QTime(8, 30, 15, 123));
    for (const char* no : {"2024-02-30", "2024-03-16 24:00", "2024-03-16X08:30", "2024-03-16 08:30:15.", "16/03/2024",
                           "08:30:15", "2024-03-16 08:30:15Z"})
        EXPECT_FALSE(db::ReadDateTimeText(QString::fromLatin1(no), d, t)) << no;
}

}  // namespace
