/*
 * Converts between a date-time held as a floating-point day count, calendar fields and text. The
 * whole part counts days from 30 December 1899 and the size of the fraction is the time of day,
 * also for negative values; splitDateTime and ComposeDateTime take this form apart and put it
 * together, and other code should go through them rather than do plain arithmetic. Formatting
 * decodes a value once and walks a format text that may refer to further formats in the settings.
 * Parsing moves a Scanner over the input, and its results pass the range checks of TryEncodeDate
 * and TryEncodeTime.
 */
#include "platform/core/TDateTime.h"

#include "platform/core/Clock.h"
#include "platform/core/Exceptions.h"
#include "platform/core/LocalTimeZone.h"
#include "platform/core/Seam.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <cmath>

namespace {

// Day 0 of the count, as a Julian day number. Adding or subtracting it is the whole conversion to
// and from QDate.
const qint64 kJulianZero = QDate(1899, 12, 30).toJulianDay();

// Splits a value into its calendar day (days from the zero date) and the time
// of day in milliseconds, carrying a rounding up to midnight into the next day.
void splitDateTime(TDateTime dt, qint64& day, qint64& msec)
{
    double v = dt.value();
    // NaN and the infinities become midnight of the zero date, since converting them to an integer
    // is undefined.
    if (!std::isfinite(v)) {
        day = 0;
        msec = 0;
        return;
    }
    double whole = std::trunc(v);
    // A number far past any calendar (one taken for a date) is kept within
    // what a day count holds: its date is out of range, not undefined.
    constexpr qint64 kFarDays = 1000000000000000;
    if (std::fabs(whole) > double(kFarDays)) {
        day = whole < 0 ? -kFarDays : kFarDays;
        msec = 0;
        return;
    }
    // Truncation goes towards zero and the fraction counts by its size: -1.25 is day -1 with 0.25
    // of a day, so 29 December 1899, 06:00. Rounding down instead would give day -2 and 18:00.
    day = static_cast<qint64>(whole);
    msec = std::llround(std::fabs(v - whole) * MSecsPerDay);
    // Rounding can reach a full day: 2.9999999999 gives 86400000 ms on day 2, which becomes day 3
    // at 0 ms. Without the carry the time would lie outside the day.
    if (msec >= static_cast<qint64>(MSecsPerDay)) {
        msec -= static_cast<qint64>(MSecsPerDay);
        // The next calendar day: for negative values the day number of the
        // next day is one more as well.
        day += 1;
    }
}

// Fills with leading zeros up to the width; a longer number is not cut.
QString pad(int value, int width)
{
    return QString::number(value).rightJustified(width, QLatin1Char('0'));
}

// Accepts ASCII digits alone, because the scanners compute a digit's value by subtracting '0'.
// QChar::isDigit would let digits of other scripts through.
bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

}  // namespace

// One shared instance, created at first use. It is handed out by reference, so a change affects
// later calls that use these settings.
TFormatSettings& FormatSettings()
{
    static TFormatSettings settings;
    return settings;
}

// Takes the first character that is not a letter as the separator, so "dd.mm.yyyy" sets ".". A
// format made of letters alone leaves the default separator.
TFormatSettings TFormatSettings::withDateFormat(const QString& dateFormat)
{
    TFormatSettings fs;
    fs.ShortDateFormat = dateFormat;
    for (QChar c : dateFormat) {
        if (!c.isLetter()) {
            fs.DateSeparator = c;
            break;
        }
    }
    return fs;
}

TDateTime TDateTime::fromQDate(const QDate& d)
{
    return TDateTime(static_cast<double>(d.toJulianDay() - kJulianZero));
}

TDateTime TDateTime::fromQTime(const QTime& t)
{
    return TDateTime(t.msecsSinceStartOfDay() / MSecsPerDay);
}

// Goes through ComposeDateTime because a date before the zero date needs its time subtracted, not
// added.
TDateTime TDateTime::fromQDateTime(const QDateTime& dt)
{
    return ComposeDateTime(fromQDate(dt.date()), fromQTime(dt.time()));
}

QDate TDateTime::toQDate() const
{
    qint64 day, msec;
    splitDateTime(*this, day, msec);
    return QDate::fromJulianDay(kJulianZero + day);
}

QTime TDateTime::toQTime() const
{
    qint64 day, msec;
    splitDateTime(*this, day, msec);
    return QTime::fromMSecsSinceStartOfDay(static_cast<int>(msec));
}

QDateTime TDateTime::toQDateTime() const
{
    return LocalTimeZone::dateTime(toQDate(), toQTime());
}

bool IsLeapYear(int year)
{
    return (year % 4 == 0) && ((year % 100 != 0) || (year % 400 == 0));
}

int DaysInAMonth(int year, int month)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 0;
    return (month == 2 && IsLeapYear(year)) ? 29 : days[month - 1];
}

// Leaves out untouched on failure. The month is checked before DaysInAMonth is asked, and years
// run from 1 to 9999.
bool TryEncodeDate(int year, int month, int day, TDateTime& out)
{
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInAMonth(year, month))
        return false;
    out = TDateTime::fromQDate(QDate(year, month, day));
    return true;
}

bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& out)
{
    if (hour < 0 || hour > 23 || min < 0 || min > 59 || sec < 0 || sec > 59 || msec < 0 || msec > 999)
        return false;
    // The time becomes a fraction of a day: 06:30 is 23400000 ms of 86400000, about 0.2708. The
    // range check above refuses 24:00 and second 60.
    out = TDateTime((((hour * 60.0 + min) * 60.0 + sec) * 1000.0 + msec) / MSecsPerDay);
    return true;
}

TDateTime EncodeDate(int year, int month, int day)
{
    TDateTime r;
    if (!TryEncodeDate(year, month, day, r))
        throw EConvertError(QStringLiteral("Invalid argument to date encode"));
    return r;
}

TDateTime EncodeTime(int hour, int min, int sec, int msec)
{
    TDateTime r;
    if (!TryEncodeTime(hour, min, sec, msec, r))
        throw EConvertError(QStringLiteral("Invalid argument to time encode"));
    return r;
}

// Takes the day from the first value and the time from the second, ignoring their other parts. For
// a negative day the time is subtracted: -2 and 0.25 give -2.25, which splitDateTime reads as 28
// December 1899, 06:00.
TDateTime ComposeDateTime(TDateTime date, TDateTime time)
{
    double d = std::trunc(date.value());
    double t = std::fabs(time.value() - std::trunc(time.value()));
    return TDateTime(d < 0 ? d - t : d + t);
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int min, int sec, int msec)
{
    return ComposeDateTime(EncodeDate(year, month, day), EncodeTime(hour, min, sec, msec));
}

// A value too far out for QDate gives 0 for year, month and day, which TryEncodeDate refuses.
void DecodeDate(TDateTime dt, int& year, int& month, int& day)
{
    QDate d = dt.toQDate();
    year = d.year();
    month = d.month();
    day = d.day();
}

// Uses the same rounding to milliseconds as toQDate, so date and time fields taken from one value
// agree around midnight.
void DecodeTime(TDateTime dt, int& hour, int& min, int& sec, int& msec)
{
    qint64 day, ms;
    splitDateTime(dt, day, ms);
    hour = static_cast<int>(ms / 3600000);
    min = static_cast<int>(ms / 60000 % 60);
    sec = static_cast<int>(ms / 1000 % 60);
    msec = static_cast<int>(ms % 1000);
}

// Not a plain truncation: a value less than half a millisecond before midnight already belongs to
// the next day, as in the other accessors.
TDateTime DateOf(TDateTime dt)
{
    qint64 day, ms;
    splitDateTime(dt, day, ms);
    return TDateTime(static_cast<double>(day));
}

// The result is zero or positive, also for a negative value, and so can be handed to
// ComposeDateTime.
TDateTime TimeOf(TDateTime dt)
{
    qint64 day, ms;
    splitDateTime(dt, day, ms);
    return TDateTime(ms / MSecsPerDay);
}

int YearOf(TDateTime dt) { return dt.toQDate().year(); }
int MonthOf(TDateTime dt) { return dt.toQDate().month(); }
int DayOf(TDateTime dt) { return dt.toQDate().day(); }

// Monday is 1 and Sunday is 7.
int DayOfTheWeek(TDateTime dt) { return dt.toQDate().dayOfWeek(); }

// Sunday is 1 and Saturday is 7: Qt's 7 for Sunday becomes 7 % 7 + 1 = 1, and Monday's 1 becomes
// 2. The formatter subtracts 1 to index the day names, so those lists start with Sunday.
int DayOfWeek(TDateTime dt) { return dt.toQDate().dayOfWeek() % 7 + 1; }

TDateTime IncMonth(TDateTime dt, int months)
{
    int y, m, d;
    DecodeDate(dt, y, m, d);
    // Counts months from year 0 so that crossing a year needs no special case. For 31 January 2024
    // plus one month the total is 24289, which gives year 2024 and month 2.
    int total = y * 12 + (m - 1) + months;
    y = total / 12;
    m = total % 12 + 1;
    if (m <= 0) {  // defensive: negative totals are outside the date range anyway
        m += 12;
        y -= 1;
    }
    // A day the target month lacks becomes its last day, so 31 January 2024 plus one month is 29
    // February. Going back one month then gives 29 January, not the 31st.
    d = std::min(d, DaysInAMonth(y, m));
    TDateTime date;
    if (!TryEncodeDate(y, m, d, date))
        throw EConvertError(QStringLiteral("Invalid argument to date encode"));
    return ComposeDateTime(date, TimeOf(dt));
}

Clock::~Clock() = default;
// The answer while no other clock is installed, since the seam then uses a plain Clock.
QDateTime Clock::now() { return LocalTimeZone::now(); }

// Takes date and time from one reading. Calling Date and Time separately reads twice and can
// straddle midnight.
TDateTime Now() { return TDateTime::fromQDateTime(Seam<Clock>::get().now()); }
// The system's date and time of day alone need no zone-aware date-time.
TDateTime Date()
{
    // An installed clock decides here as well, so that Date, Time and Now follow the same source.
    return TDateTime::fromQDate(Seam<Clock>::isInstalled() ? Seam<Clock>::get().now().date() : QDate::currentDate());
}
TDateTime Time()
{
    return TDateTime::fromQTime(Seam<Clock>::isInstalled() ? Seam<Clock>::get().now().time() : QTime::currentTime());
}

// ---------------------------------------------------------------- formatting

namespace {

// One formatting run: the constructor decodes the value once, and append adds to out, calling
// itself for formats named inside formats. It keeps a reference to the settings, which must
// outlive it.
struct Formatter {
    const TFormatSettings& fs;
    TDateTime dt;
    int year, month, day, hour, minute, second, msec;
    QString out;
    int depth = 0;

    Formatter(const TFormatSettings& s, TDateTime v) : fs(s), dt(v)
    {
        DecodeDate(dt, year, month, day);
        DecodeTime(dt, hour, minute, second, msec);
    }

    static bool startsWithCI(const QString& f, int i, const char* what)
    {
        // Near the end of the format mid returns a shorter text, which fails the comparison
        // without reading past the end.
        return f.mid(i, static_cast<int>(qstrlen(what))).compare(QLatin1String(what), Qt::CaseInsensitive) == 0;
    }

    // Whether an am/pm marker follows (outside quotes), asking for a 12-hour clock.
    static bool uses12Hour(const QString& f, int from)
    {
        // A null quote means the scan is outside quotes; otherwise it holds the character that
        // will close them.
        QChar quote;
        for (int i = from; i < f.size(); ++i) {
            QChar c = f[i];
            if (!quote.isNull()) {
                if (c == quote)
                    quote = QChar();
                continue;
            }
            if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
                quote = c;
                continue;
            }
            if (c == QLatin1Char('a') || c == QLatin1Char('A')) {
                if (startsWithCI(f, i, "am/pm") || startsWithCI(f, i, "a/p") || startsWithCI(f, i, "ampm"))
                    return true;
            }
            if (c == QLatin1Char('h') || c == QLatin1Char('H'))
                return false;  // the next hour field decides for itself
        }
        return false;
    }

    void append(const QString& f)
    {
        // The limit also ends formats that refer to themselves, such as a ShortDateFormat
        // containing "c"; the call beyond the third level adds nothing.
        if (++depth > 3) {  // nested formats (c, t, ddddd) cannot recurse further
            --depth;
            return;
        }
        QChar lastToken = QLatin1Char(' ');
        int i = 0;
        const int n = f.size();
        while (i < n) {
            QChar start = f[i];
            QChar token = start.toUpper();
            if (token >= QLatin1Char('A') && token <= QLatin1Char('Z')) {
                // An "m" whose preceding letter field was an hour means minutes: "hh:mm" prints
                // minutes, while in "hh:nn dd/mm" the "d" comes between and "mm" is the month.
                // Separators and quoted text do not change lastToken.
                if (token == QLatin1Char('M') && lastToken == QLatin1Char('H'))
                    token = QLatin1Char('N');
                lastToken = token;
            }
            int count = 1;
            // Extends the field over repeats of the same character. The comparison is
            // case-sensitive, so "dD" is two fields of one letter.
            auto countRun = [&]() {
                while (i + count < n && f[i + count] == start)
                    ++count;
            };
            switch (token.unicode()) {
            case 'Y':
                countRun();
                // One or two letters give the last two digits, 24 for 2024; three or more give
                // four digits.
                out += count <= 2 ? pad(year % 100, 2) : pad(year, 4);
                i += count;
                break;
            case 'M':
                countRun();
                if (count == 1)
                    out += QString::number(month);
                else if (count == 2)
                    out += pad(month, 2);
                else if (count == 3)
                    out += fs.ShortMonthNames.value(month - 1);
                else
                    out += fs.LongMonthNames.value(month - 1);
                i += count;
                break;
            // One and two letters print the number, three and four the day's name, five the short
            // date format and six or more the long one.
            case 'D':
                countRun();
                if (count == 1)
                    out += QString::number(day);
                else if (count == 2)
                    out += pad(day, 2);
                else if (count == 3)
                    out += fs.ShortDayNames.value(DayOfWeek(dt) - 1);
                else if (count == 4)
                    out += fs.LongDayNames.value(DayOfWeek(dt) - 1);
                else if (count == 5)
                    append(fs.ShortDateFormat);
                else
                    append(fs.LongDateFormat);
                i += count;
                break;
            case 'H': {
                countRun();
                int h = hour;
                // The search starts after this field, so the marker may stand further on in the
                // format. On the 12-hour clock 0 and 12 both print as 12, and 13 prints as 1.
                if (uses12Hour(f, i + count)) {
                    h = hour % 12;
                    if (h == 0)
                        h = 12;
                }
                out += count == 1 ? QString::number(h) : pad(h, 2);
                i += count;
                break;
            }
            case 'N':
                countRun();
                out += count == 1 ? QString::number(minute) : pad(minute, 2);
                i += count;
                break;
            case 'S':
                countRun();
                out += count == 1 ? QString::number(second) : pad(second, 2);
                i += count;
                break;
            case 'Z':
                countRun();
                out += count == 1 ? QString::number(msec) : pad(msec, 3);
                i += count;
                break;
            case 'T':
                countRun();
                append(count == 1 ? fs.ShortTimeFormat : fs.LongTimeFormat);
                i += count;
                break;
            case 'C':
                countRun();
                append(fs.ShortDateFormat);
                // At midnight exactly the time is left out, so a pure date prints as a date alone.
                if (hour != 0 || minute != 0 || second != 0 || msec != 0) {
                    out += QLatin1Char(' ');
                    append(fs.LongTimeFormat);
                }
                i += count;
                break;
            case 'A':
                if (startsWithCI(f, i, "am/pm")) {
                    // The marker is copied from the format itself and keeps its letter case: at
                    // 15:00 "AM/PM" gives "PM" and "am/pm" gives "pm". The form "ampm" takes the
                    // texts of the settings instead.
                    out += hour >= 12 ? f.mid(i + 3, 2) : f.mid(i, 2);
                    i += 5;
                } else if (startsWithCI(f, i, "a/p")) {
                    out += hour >= 12 ? f.mid(i + 2, 1) : f.mid(i, 1);
                    i += 3;
                } else if (startsWithCI(f, i, "ampm")) {
                    out += hour >= 12 ? fs.TimePMString : fs.TimeAMString;
                    i += 4;
                } else {
                    out += start;
                    i += 1;
                }
                break;
            // "/" and ":" stand for the separators of the settings; to print the characters
            // themselves they must be quoted.
            case '/':
                out += fs.DateSeparator;
                i += 1;
                break;
            case ':':
                out += fs.TimeSeparator;
                i += 1;
                break;
            case '\'':
            case '"': {
                // The other kind of quote may appear inside. Without a closing quote the rest of
                // the format is literal.
                int j = i + 1;
                while (j < n && f[j] != start)
                    ++j;
                out += f.mid(i + 1, j - i - 1);
                i = j < n ? j + 1 : n;
                break;
            }
            default:
                out += start;
                i += 1;
                break;
            }
        }
        --depth;
    }
};

}  // namespace

QString FormatDateTime(const QString& format, TDateTime dt, const TFormatSettings& fs)
{
    Formatter f(fs, dt);
    f.append(format.isEmpty() ? QStringLiteral("c") : format);
    return f.out;
}

QString DateToStr(TDateTime dt, const TFormatSettings& fs) { return FormatDateTime(fs.ShortDateFormat, dt, fs); }
QString TimeToStr(TDateTime dt, const TFormatSettings& fs) { return FormatDateTime(fs.LongTimeFormat, dt, fs); }
QString DateTimeToStr(TDateTime dt, const TFormatSettings& fs) { return FormatDateTime(QStringLiteral("c"), dt, fs); }

// ------------------------------------------------------------------- parsing

namespace {

enum class DateOrder { DMY, MDY, YMD };

// The first d, m or y in the format decides the order; a format with none of them counts as day
// first.
DateOrder dateOrder(const QString& format)
{
    for (QChar c : format) {
        switch (c.toUpper().unicode()) {
        case 'D': return DateOrder::DMY;
        case 'M': return DateOrder::MDY;
        case 'Y': return DateOrder::YMD;
        default: break;
        }
    }
    return DateOrder::DMY;
}

// A cursor over the input, which it references and which must outlive it. The scan methods skip
// spaces first and keep that progress even when they fail; apart from that a failed attempt
// consumes nothing, so alternatives can be tried in turn.
struct Scanner {
    const QString& s;
    int pos = 0;

    void blanks()
    {
        while (pos < s.size() && s[pos] == QLatin1Char(' '))
            ++pos;
    }
    bool scanChar(QChar c)
    {
        blanks();
        if (pos < s.size() && s[pos] == c) {
            ++pos;
            return true;
        }
        return false;
    }
    // Stops after maxDigits and leaves further digits unread, which bounds the value and makes
    // over-long numbers fail at a later step: with two digits "1530" reads as 15, and the "30"
    // left over makes the time invalid.
    bool scanNumber(int& value, int& digits, int maxDigits = 4)
    {
        blanks();
        digits = 0;
        value = 0;
        while (pos < s.size() && isDigit(s[pos]) && digits < maxDigits) {
            value = value * 10 + (s[pos].unicode() - '0');
            ++pos;
            ++digits;
        }
        return digits > 0;
    }
    bool scanString(const QString& word)
    {
        // An empty marker from the settings would otherwise match at every position.
        if (word.isEmpty())
            return false;
        blanks();
        if (s.mid(pos, word.size()).compare(word, Qt::CaseInsensitive) == 0) {
            pos += word.size();
            return true;
        }
        return false;
    }
    bool atEnd()
    {
        blanks();
        return pos >= s.size();
    }
};

int expandYear(int year, int digits, const TFormatSettings& fs)
{
    // Three or more digits are taken literally, so "024" is the year 24.
    if (digits > 2 || year > 99)
        return year;
    int current = QDate::currentDate().year();
    // Places a short year in the hundred years that begin the window's length before the current
    // year. With the year 2024 and a window of 50 they begin in 1974: 80 becomes 1980, while 30
    // first becomes 1930 and then 2030. A window of 0 simply uses the current century.
    int century = current - fs.TwoDigitYearCenturyWindow;
    year += century / 100 * 100;
    if (fs.TwoDigitYearCenturyWindow > 0 && year < century)
        year += 100;
    return year;
}

bool scanDate(Scanner& sc, TDateTime& out, const TFormatSettings& fs)
{
    int n1, n2, n3, l1, l2, l3;
    if (!sc.scanNumber(n1, l1) || !sc.scanChar(fs.DateSeparator) || !sc.scanNumber(n2, l2))
        return false;
    int y = 0, m = 0, d = 0;
    DateOrder order = dateOrder(fs.ShortDateFormat);
    // A second separator requires a third number. Without it the two numbers are day and month of
    // the current year, so "5/3" is 5 March in day-first order and May 3 in the other two.
    if (sc.scanChar(fs.DateSeparator)) {
        if (!sc.scanNumber(n3, l3))
            return false;
        switch (order) {
        case DateOrder::MDY: y = expandYear(n3, l3, fs); m = n1; d = n2; break;
        case DateOrder::DMY: y = expandYear(n3, l3, fs); m = n2; d = n1; break;
        case DateOrder::YMD: y = expandYear(n1, l1, fs); m = n2; d = n3; break;
        }
    } else {
        y = QDate::currentDate().year();
        if (order == DateOrder::DMY) {
            d = n1;
            m = n2;
        } else {
            m = n1;
            d = n2;
        }
    }
    // Impossible dates such as 31 February fail here, after the text was scanned successfully.
    return TryEncodeDate(y, m, d, out);
}

bool scanTime(Scanner& sc, TDateTime& out, const TFormatSettings& fs)
{
    int baseHour = -1;
    // The marker may stand before the time or after it. The word of the settings is tried first,
    // then the English one.
    if (sc.scanString(fs.TimeAMString) || sc.scanString(QStringLiteral("AM")))
        baseHour = 0;
    else if (sc.scanString(fs.TimePMString) || sc.scanString(QStringLiteral("PM")))
        baseHour = 12;
    int hour, minute = 0, second = 0, msec = 0, digits;
    if (!sc.scanNumber(hour, digits, 2))
        return false;
    if (sc.scanChar(fs.TimeSeparator)) {
        if (!sc.scanNumber(minute, digits, 2))
            return false;
        if (sc.scanChar(fs.TimeSeparator)) {
            if (!sc.scanNumber(second, digits, 2))
                return false;
            if (sc.scanChar(QLatin1Char('.')) || sc.scanChar(fs.DecimalSeparator)) {
                // A fraction of a second: ".5" is half a second.
                int frac = 0, fd = 0;
                // Works on the position directly, so a space ends the fraction. Digits after the
                // third are read but dropped: ".1239" is 123 ms.
                while (sc.pos < sc.s.size() && isDigit(sc.s[sc.pos])) {
                    if (fd < 3) {
                        frac = frac * 10 + (sc.s[sc.pos].unicode() - '0');
                        ++fd;
                    }
                    ++sc.pos;
                }
                if (fd == 0)
                    return false;
                // Scales a short fraction up to milliseconds: ".5" goes from 5 to 500 and ".25"
                // from 25 to 250.
                while (fd < 3) {
                    frac *= 10;
                    ++fd;
                }
                msec = frac;
            }
        }
    }
    // Skipped when a marker came first, so in "AM 3 PM" the last word stays unread and the callers
    // refuse the text.
    if (baseHour < 0) {
        if (sc.scanString(fs.TimeAMString) || sc.scanString(QStringLiteral("AM")))
            baseHour = 0;
        else if (sc.scanString(fs.TimePMString) || sc.scanString(QStringLiteral("PM")))
            baseHour = 12;
    }
    if (baseHour >= 0) {
        if (hour == 0 || hour > 12)
            return false;
        // Hour 12 counts as 0 before the half day is added: 12 AM is 0, 12 PM is 12 and 3 PM is
        // 15. With a marker, hours 0 and 13 or more are refused above.
        if (hour == 12)
            hour = 0;
        hour += baseHour;
    }
    return TryEncodeTime(hour, minute, second, msec, out);
}

[[noreturn]] void invalid(const QString& s, const char* what)
{
    throw EConvertError(QStringLiteral("'%1' is not a valid %2").arg(s, QLatin1String(what)));
}

}  // namespace

bool TryStrToDate(const QString& s, TDateTime& out, const TFormatSettings& fs)
{
    Scanner sc{s};
    TDateTime d;
    // The comma operator discards the result of scanChar, which makes one separator after the date
    // optional. The date goes to a local first, so out stays unchanged when the text is refused.
    if (!scanDate(sc, d, fs) || (sc.scanChar(fs.DateSeparator), !sc.atEnd()))
        return false;
    out = d;
    return true;
}

bool TryStrToTime(const QString& s, TDateTime& out, const TFormatSettings& fs)
{
    Scanner sc{s};
    TDateTime t;
    if (!scanTime(sc, t, fs) || !sc.atEnd())
        return false;
    out = t;
    return true;
}

bool TryStrToDateTime(const QString& s, TDateTime& out, const TFormatSettings& fs)
{
    Scanner sc{s};
    TDateTime d;
    // A text that does not start with a valid date is read again from its beginning as a time.
    // Once a date was found there is no way back: what follows must be a complete time or nothing.
    if (scanDate(sc, d, fs)) {
        // An ISO "T" between date and time is accepted as a blank.
        if (sc.pos < s.size() && (s[sc.pos] == QLatin1Char('T')))
            ++sc.pos;
        if (sc.atEnd()) {
            out = d;
            return true;
        }
        TDateTime t;
        if (!scanTime(sc, t, fs) || !sc.atEnd())
            return false;
        // The parts are composed rather than added, which keeps dates before the zero date right.
        out = ComposeDateTime(d, t);
        return true;
    }
    // A time alone, such as "14:30", gives a value on the zero date.
    return TryStrToTime(s, out, fs);
}

TDateTime StrToDate(const QString& s, const TFormatSettings& fs)
{
    TDateTime r;
    if (!TryStrToDate(s, r, fs))
        invalid(s, "date");
    return r;
}

TDateTime StrToTime(const QString& s, const TFormatSettings& fs)
{
    TDateTime r;
    if (!TryStrToTime(s, r, fs))
        invalid(s, "time");
    return r;
}

// Like StrToDate and StrToTime, turns a refusal of its Try form into an EConvertError that quotes
// the text; callers that expect bad input can use the Try form.
TDateTime StrToDateTime(const QString& s, const TFormatSettings& fs)
{
    TDateTime r;
    if (!TryStrToDateTime(s, r, fs))
        invalid(s, "date and time");
    return r;
}
