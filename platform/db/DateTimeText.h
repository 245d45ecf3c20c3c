#pragma once
// Date-time texts as the databases hold them: the canonical form the program
// writes and the other forms SQLite's date functions read, which other
// programs may have written into a data file. Depends on QtCore alone, so
// that the loadable extension of other SQLite tools compares as the program.
#include <QDate>
#include <QStringView>
#include <QTime>

namespace db {

// "yyyy-mm-dd", optionally followed by a blank or "T" and a time
// "hh:nn[:ss[.f…]]" (a fraction of any length, read to the millisecond) and
// an optional AM/PM; blanks around are ignored. False when the text is
// anything else or names no valid date or time.
bool ReadDateTimeText(QStringView text, QDate& date, QTime& time);

// The decimal digits of `s` from `i` on, at most `maxCount` of them: their
// value, `i` moved past them and `count` how many were read.
int ReadDigits(QStringView s, qsizetype& i, int maxCount, int& count);

// "hh:nn[:ss[.f…]]" with an optional AM/PM, from position `from` to the end.
bool ReadTimeText(QStringView text, qsizetype from, QTime& time);

// The order of the collation "VKDT" of the date-time columns on SQLite: texts
// ReadDateTimeText reads compare as the instants they name (so "…15",
// "…15.000" and "…T…15" are equal, and "…T08:30:16" comes after
// "… 08:30:15.750"); any other text comes before every date-time, and such
// texts compare among themselves code unit by code unit. <0, 0, >0.
int CompareDateTimeTexts(QStringView a, QStringView b);
// The same order over UTF-8 texts, as a database of that encoding hands
// them to the collation: the form the program writes is compared as it
// stands, any other is read as text first.
int CompareDateTimeTextsUtf8(const char* a, qsizetype na, const char* b, qsizetype nb);

// The column types that hold date-times ("datetime", "smalldatetime",
// "date", "datetime2", "time"), in any case: what the program declares a
// date-time column as, and so what its SQLite files carry as the column's
// declared type.
bool IsDateTimeTypeName(QStringView type);

}  // namespace db
