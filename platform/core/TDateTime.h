#pragma once
// Date-times as the program computes with them: days since 30 December 1899 as
// a double, the fraction being the time of day. Before that date the whole part
// is negative and the fraction still counts forward from midnight, so
// 29/12/1899 06:00 is -1.25.
#include "platform/core/FormatSettings.h"

#include <QString>

class QDate;
class QTime;
class QDateTime;

class TDateTime {
public:
    constexpr TDateTime() = default;
    constexpr explicit TDateTime(double days) : m_days(days) {}

    constexpr double value() const { return m_days; }
    constexpr operator double() const { return m_days; }

    TDateTime& operator+=(double days) { m_days += days; return *this; }
    TDateTime& operator-=(double days) { m_days -= days; return *this; }

    // The zero date, 30/12/1899 00:00:00.
    static constexpr TDateTime zero() { return TDateTime(0.0); }

    static TDateTime fromQDate(const QDate& d);
    static TDateTime fromQTime(const QTime& t);  // the zero date plus the time
    static TDateTime fromQDateTime(const QDateTime& dt);  // local time, no zone conversion
    QDate toQDate() const;
    QTime toQTime() const;  // rounded to the millisecond
    QDateTime toQDateTime() const;

private:
    double m_days = 0.0;
};

inline TDateTime operator+(TDateTime a, double days) { return TDateTime(a.value() + days); }
inline TDateTime operator-(TDateTime a, double days) { return TDateTime(a.value() - days); }

constexpr double HoursPerDay = 24;
constexpr double MinsPerDay = 24 * 60;
constexpr double SecsPerDay = 24 * 60 * 60;
constexpr double MSecsPerDay = 24.0 * 60 * 60 * 1000;

// Encoding and decoding. EncodeDate and EncodeTime raise EConvertError for
// values out of range; the Try forms answer false.
bool TryEncodeDate(int year, int month, int day, TDateTime& out);
bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& out);
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int min, int sec, int msec = 0);
TDateTime EncodeDateTime(int year, int month, int day, int hour, int min, int sec, int msec = 0);
void DecodeDate(TDateTime dt, int& year, int& month, int& day);
void DecodeTime(TDateTime dt, int& hour, int& min, int& sec, int& msec);
// The date joined with the time of day of another value (negative dates count
// the time forward too).
TDateTime ComposeDateTime(TDateTime date, TDateTime time);

TDateTime DateOf(TDateTime dt);   // whole-day part
TDateTime TimeOf(TDateTime dt);   // time of day, 0 <= t < 1
int YearOf(TDateTime dt);
int MonthOf(TDateTime dt);
int DayOf(TDateTime dt);
int DayOfWeek(TDateTime dt);      // 1 = Sunday ... 7 = Saturday
int DayOfTheWeek(TDateTime dt);   // 1 = Monday ... 7 = Sunday
bool IsLeapYear(int year);
int DaysInAMonth(int year, int month);
// Months later (earlier when negative), keeping the time; a day that does not
// exist in the target month becomes that month's last day.
TDateTime IncMonth(TDateTime dt, int months = 1);

TDateTime Now();
TDateTime Date();
TDateTime Time();

// Formatting with the codes of the program's format texts: d dd ddd dddd ddddd
// dddddd, m mm mmm mmmm (minutes right after h), yy yyyy, h hh, n nn, s ss,
// z zzz, t tt, c, am/pm a/p ampm, / and : (the separators of the settings),
// and literals in single or double quotes. Letters are case-insensitive.
QString FormatDateTime(const QString& format, TDateTime dt,
                       const TFormatSettings& fs = FormatSettings());
QString DateToStr(TDateTime dt, const TFormatSettings& fs = FormatSettings());
QString TimeToStr(TDateTime dt, const TFormatSettings& fs = FormatSettings());
// Short date and long time; the time is left out at midnight.
QString DateTimeToStr(TDateTime dt, const TFormatSettings& fs = FormatSettings());

// Parsing in the order and with the separators of the short date format; two
// numbers are day and month (or month and day) of the current year; two-digit
// years fall in the century window. Times are h[:n[:s[.z]]] with an optional
// am/pm marker. The Try forms never raise; the others raise EConvertError with
// "'text' is not a valid date" (time, date and time).
bool TryStrToDate(const QString& s, TDateTime& out, const TFormatSettings& fs = FormatSettings());
bool TryStrToTime(const QString& s, TDateTime& out, const TFormatSettings& fs = FormatSettings());
bool TryStrToDateTime(const QString& s, TDateTime& out, const TFormatSettings& fs = FormatSettings());
TDateTime StrToDate(const QString& s, const TFormatSettings& fs = FormatSettings());
TDateTime StrToTime(const QString& s, const TFormatSettings& fs = FormatSettings());
TDateTime StrToDateTime(const QString& s, const TFormatSettings& fs = FormatSettings());
