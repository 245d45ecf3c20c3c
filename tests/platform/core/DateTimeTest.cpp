/*
 * Checks the date type that holds a moment as a number of days, with 0 at 30/12/1899 and the
 * fraction as the time of day. The number is turned into calendar parts, text and Qt types and,
 * where possible, back again, with dates before the zero day among the cases. Formatting, parsing
 * and round trips run as tables: each row becomes one test through the suite's parameter, and a
 * stream operator prints it when it fails. Parsing rows bring their own settings, while the other
 * text tests use the default ones.
 */
#include "platform/core/Exceptions.h"
#include "platform/core/TDateTime.h"

#include <QDate>
#include <gtest/gtest.h>
#include <ostream>

namespace {

// Minutes are written nn because mm stands for the month unless it follows an hour.
const char* kFull = "dd/mm/yyyy hh:nn:ss";

// For a negative number the whole part counts days back but the fraction still runs forward from
// midnight: -1.25 is one day before the zero day, plus a quarter of a day, so 29/12/1899 at 06:00.
struct RoundTrip {
    double value;
    const char* text;
};
// GoogleTest finds this by argument lookup and uses it to describe the row; without it a failure
// would show raw bytes.
std::ostream& operator<<(std::ostream& o, const RoundTrip& c) { return o << c.value << " <-> " << c.text; }

class DateTimeRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(DateTimeRoundTrip, FormatsAndParsesBack)
{
    // It needs a name: an unnamed temporary would be destroyed at the end of this line instead of
    // at the end of the test.
    ScopedFormatSettings keep;
    const RoundTrip& c = GetParam();
    EXPECT_EQ(FormatDateTime(kFull, TDateTime(c.value)).toStdString(), c.text);
    TDateTime parsed;
    ASSERT_TRUE(TryStrToDateTime(c.text, parsed)) << c.text;
    EXPECT_DOUBLE_EQ(parsed.value(), c.value) << c.text;
}

// Days 60 and 61 are neighbours, 28 February and 1 March, because 1900 had no 29th.
INSTANTIATE_TEST_SUITE_P(Values, DateTimeRoundTrip,
                         ::testing::Values(RoundTrip{0.0, "30/12/1899 00:00:00"},
                                           RoundTrip{45000.5, "15/03/2023 12:00:00"},
                                           RoundTrip{-1.25, "29/12/1899 06:00:00"},
                                           RoundTrip{-36522.5, "01/01/1800 12:00:00"},
                                           RoundTrip{1.75, "31/12/1899 18:00:00"},
                                           RoundTrip{2.0, "01/01/1900 00:00:00"},
                                           RoundTrip{60.0, "28/02/1900 00:00:00"},
                                           RoundTrip{61.0, "01/03/1900 00:00:00"}));

TEST(DateTime, EncodeDecodeAndParts)
{
    EXPECT_DOUBLE_EQ(EncodeDate(2023, 3, 15).value(), 45000.0);
    EXPECT_DOUBLE_EQ(EncodeDateTime(1899, 12, 29, 6, 0, 0).value(), -1.25);
    // The date part is cut towards zero, so -1.25 gives -1 and not -2, and the time part comes out
    // positive.
    EXPECT_DOUBLE_EQ(DateOf(TDateTime(-1.25)).value(), -1.0);
    EXPECT_DOUBLE_EQ(TimeOf(TDateTime(-1.25)).value(), 0.25);
    int h, n, s, ms;
    // The 999.6 ms after noon round to 1000, which must carry into the seconds: 12:00:01.000,
    // never 1000 in the milliseconds.
    DecodeTime(TDateTime(0.5 + 1.0 / MSecsPerDay * 999.6), h, n, s, ms);  // rounds to the millisecond
    EXPECT_EQ(h, 12);
    EXPECT_EQ(s, 1);
    EXPECT_EQ(ms, 0);
    // A time that rounds up to midnight belongs to the next day.
    EXPECT_EQ(FormatDateTime(kFull, TDateTime(45000.9999999999)).toStdString(), "16/03/2023 00:00:00");
    EXPECT_THROW(EncodeDate(2023, 2, 29), EConvertError);
    EXPECT_THROW(EncodeTime(24, 0, 0), EConvertError);
    EXPECT_EQ(DayOfWeek(EncodeDate(2023, 3, 15)), 4);     // Wednesday, counted from Sunday
    EXPECT_EQ(DayOfTheWeek(EncodeDate(2023, 3, 15)), 3);  // counted from Monday
    // A century year is a leap year only when 400 divides it.
    EXPECT_TRUE(IsLeapYear(2000));
    EXPECT_FALSE(IsLeapYear(1900));
}

TEST(DateTime, IncMonthKeepsTimeAndClampsDay)
{
    // The 31st is cut to the last day of the month reached: 29 in February 2024, 28 in February
    // 2025. Steps of -2 and 13 also cross a year.
    TDateTime jan31 = EncodeDateTime(2024, 1, 31, 8, 30, 0);
    EXPECT_EQ(FormatDateTime(kFull, IncMonth(jan31, 1)).toStdString(), "29/02/2024 08:30:00");
    EXPECT_EQ(FormatDateTime(kFull, IncMonth(jan31, -2)).toStdString(), "30/11/2023 08:30:00");
    EXPECT_EQ(FormatDateTime(kFull, IncMonth(jan31, 13)).toStdString(), "28/02/2025 08:30:00");
}

TEST(DateTime, QtConversions)
{
    EXPECT_EQ(TDateTime(45000.5).toQDateTime(), QDateTime(QDate(2023, 3, 15), QTime(12, 0)));
    EXPECT_DOUBLE_EQ(TDateTime::fromQDateTime(QDateTime(QDate(1899, 12, 29), QTime(6, 0))).value(), -1.25);
    EXPECT_DOUBLE_EQ(TDateTime::fromQTime(QTime(18, 0)).value(), 0.75);
    // The whole part of -0.5 is zero, so this is noon of the zero day itself, not the day before.
    EXPECT_EQ(TDateTime(-0.5).toQDate(), QDate(1899, 12, 30));
    // A number far past any calendar (a user's number taken for a date) has
    // no date rather than one its day count overflowed into.
    for (double far : {1e21, -1e21, 1e300}) {
        EXPECT_FALSE(TDateTime(far).toQDate().isValid()) << far;
        EXPECT_EQ(TDateTime(far).toQTime(), QTime(0, 0)) << far;
    }
}

struct FormatCase {
    const char* format;
    const char* expected;
};
std::ostream& operator<<(std::ostream& o, const FormatCase& c) { return o << c.format; }

class DateTimeFormat : public ::testing::TestWithParam<FormatCase> {};

TEST_P(DateTimeFormat, Codes)
{
    ScopedFormatSettings keep;
    // Sunday 5 March 2023, 14:07:09.045
    TDateTime dt = EncodeDateTime(2023, 3, 5, 14, 7, 9, 45);
    EXPECT_EQ(FormatDateTime(GetParam().format, dt).toStdString(), GetParam().expected) << GetParam().format;
}

// An am/pm or a/p code turns the hours before it to the twelve-hour clock, so 14 becomes 02.
// Quoted text is copied as it stands, which is why the quoted h is not read as an hour. Day and
// month names are Spanish.
INSTANTIATE_TEST_SUITE_P(
    Codes, DateTimeFormat,
    ::testing::Values(FormatCase{"d/m/yy", "5/3/23"}, FormatCase{"dd/mm/yyyy", "05/03/2023"},
                      FormatCase{"ddd dddd", "dom domingo"}, FormatCase{"mmm mmmm", "mar marzo"},
                      FormatCase{"hh:mm", "14:07"},  // m after h is minutes
                      FormatCase{"h:n:s.zzz", "14:7:9.045"}, FormatCase{"hh:nn am/pm", "02:07 pm"},
                      FormatCase{"hh a/p", "02 p"}, FormatCase{"yyyymmdd", "20230305"},
                      FormatCase{"'Hoy es' dddd", "Hoy es domingo"}, FormatCase{"\"h\"h", "h14"},
                      FormatCase{"c", "05/03/2023 14:07:09"}, FormatCase{"ddddd", "05/03/2023"},
                      FormatCase{"t", "14:07"}, FormatCase{"yyyy-mm-dd hh:nn:ss", "2023-03-05 14:07:09"}));

TEST(DateTime, ShortFormsOmitMidnight)
{
    ScopedFormatSettings keep;
    EXPECT_EQ(DateTimeToStr(EncodeDate(2023, 3, 5)).toStdString(), "05/03/2023");
    // Zero is printed as a real date and not as an empty text.
    EXPECT_EQ(DateToStr(TDateTime(0)).toStdString(), "30/12/1899");
    EXPECT_EQ(TimeToStr(TDateTime(0.75)).toStdString(), "18:00:00");
}

// The expected text is compared only when ok is true; rejected rows leave it empty.
struct ParseCase {
    const char* dateFormat;
    const char* text;
    bool ok;
    const char* expected;  // yyyy-mm-dd hh:nn:ss.zzz
};
std::ostream& operator<<(std::ostream& o, const ParseCase& c) { return o << c.dateFormat << " '" << c.text << "'"; }

class DateTimeParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(DateTimeParse, ReadsInTheSettingsOrder)
{
    const ParseCase& c = GetParam();
    TFormatSettings fs = TFormatSettings::withDateFormat(c.dateFormat);
    TDateTime r;
    bool ok = TryStrToDateTime(c.text, r, fs);
    // A row that should be rejected passes here and then skips the comparison, as r holds no
    // result to look at.
    ASSERT_EQ(ok, c.ok) << c.text;
    if (ok) {
        EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", r).toStdString(), c.expected) << c.text;
    }
}

// The separator must be the one of the format, and text left over after the time makes the whole
// input fail. A time alone falls on the zero day, and the two-digit year 24 is read as 2024.
INSTANTIATE_TEST_SUITE_P(
    Texts, DateTimeParse,
    ::testing::Values(ParseCase{"dd/mm/yyyy", "15/03/2023", true, "2023-03-15 00:00:00.000"},
                      ParseCase{"dd/mm/yyyy", " 1/2/2023  ", true, "2023-02-01 00:00:00.000"},
                      ParseCase{"mm/dd/yyyy", "03/15/2023 13:05", true, "2023-03-15 13:05:00.000"},
                      ParseCase{"yyyy-mm-dd", "2023-03-15 12:00:00", true, "2023-03-15 12:00:00.000"},
                      ParseCase{"yyyy-mm-dd", "2023-03-15T12:00:00.5", true, "2023-03-15 12:00:00.500"},
                      ParseCase{"dd/mm/yyyy", "15/03/24", true, "2024-03-15 00:00:00.000"},
                      ParseCase{"dd/mm/yyyy", "1/1/1800", true, "1800-01-01 00:00:00.000"},
                      ParseCase{"dd/mm/yyyy", "12:30", true, "1899-12-30 12:30:00.000"},
                      ParseCase{"dd/mm/yyyy", "15/03/2023 2:05 pm", true, "2023-03-15 14:05:00.000"},
                      ParseCase{"dd/mm/yyyy", "31/02/2023", false, ""},
                      ParseCase{"dd/mm/yyyy", "15/03/2023 25:00", false, ""},
                      ParseCase{"dd/mm/yyyy", "15-03-2023", false, ""},
                      ParseCase{"dd/mm/yyyy", "", false, ""},
                      ParseCase{"dd/mm/yyyy", "hoy", false, ""},
                      ParseCase{"dd/mm/yyyy", "15/03/2023 x", false, ""}));

TEST(DateTime, TwoNumbersAreTheCurrentYearAndStrFormsRaise)
{
    TDateTime r;
    ASSERT_TRUE(TryStrToDate("15/03", r));
    EXPECT_EQ(YearOf(r), QDate::currentDate().year());
    EXPECT_EQ(MonthOf(r), 3);
    // Caught by hand because the message is checked too; FAIL covers the case where nothing is
    // thrown.
    try {
        StrToDate("32/01/2023");
        FAIL() << "no exception";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message.toStdString(), "'32/01/2023' is not a valid date");
    }
    EXPECT_THROW(StrToTime("10:61"), EConvertError);
}

}  // namespace
