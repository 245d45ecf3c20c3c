#pragma once
// Values on their way to and from SQL: text literals, the date-time literal
// forms the program writes, and the one canonical form in which date-times
// are stored ("yyyy-mm-dd hh:nn:ss", with ".zzz" only when the milliseconds
// are not zero), which is what PostgreSQL timestamps are compared with. On
// SQLite the date-time columns compare and sort by the instant a text names
// (collation "VKDT", DateTimeText.h), so texts other programs wrote in the
// other forms SQLite's date functions read take their place in time order.
#include "platform/core/TDateTime.h"

#include <QDateTime>
#include <QString>
#include <QStringView>
#include <QVariantList>
#include <optional>

namespace db {

// 'text' with every inner quote doubled: the only way an outside value may
// become part of an SQL text.
QString QuoteSqlString(QStringView text);

// The canonical stored form.
QString CanonicalDateTime(const QDateTime& dt);
QString CanonicalDateTime(QDate date, QTime time);
QString CanonicalDateTime(TDateTime dt);
// Reads the canonical form and the other forms of ReadDateTimeText (ISO
// "yyyy-mm-ddThh:nn:ss", no seconds, fractions of any length, a date alone).
std::optional<QDateTime> ParseCanonicalDateTime(QStringView text);

// The SQL date formats of the program's settings: "yyyy-mm-dd" (new
// installations), "dd/mm/yyyy" and "mm/dd/yyyy".
enum class SqlDateOrder { YMD, DMY, MDY };
SqlDateOrder DateOrderOf(QStringView sqlDateFormat);

// A date-time literal's text in the program's SQL date format (or ISO), with
// an optional time "hh:nn[:ss[.zzz]]"; a time alone is a time on the zero
// date (30/12/1899). nullopt when the text is not a date.
std::optional<QDateTime> ParseSqlDateTime(QStringView text, SqlDateOrder order);
// Whether ParseSqlDateTime would read the text, without making the date-time.
bool IsSqlDateTime(QStringView text, SqlDateOrder order);

// The literal the program writes: the date in the SQL date format, a blank and
// hh:nn:ss, between quotes; the zero date as the settings' zero-date text.
QString SqlDateTimeLiteral(TDateTime dt, QStringView sqlDateFormat);

// A decimal literal bound as a parameter on PostgreSQL: its text as written,
// which the server types numeric as it types the written literal (a double
// would lose digits and the scale of "2.50").
struct NumericText {
    QString text;
    bool operator==(const NumericText&) const = default;
};

// The statement as it reads with its values written in: every ? marker
// outside quotes, brackets and comments becomes the literal of the next value
// (texts quoted, integers in digits, other numbers with "." and six decimals
// as the program writes them, date-times in the canonical form, NULL). For
// logs and for comparing a statement with its written form; never run.
QString StatementWithValues(QStringView tsql, const QVariantList& values);

// QVariant as it goes to the database: date-times become the canonical text,
// TDateTime-like doubles are left alone, everything else unchanged.
QVariant ToDatabaseValue(const QVariant& v);

}  // namespace db
