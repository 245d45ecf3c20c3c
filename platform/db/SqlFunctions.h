#pragma once
// The SQL Server functions the program calls, computed in C++ for the SQLite
// backend (the PostgreSQL backend defines the same functions in SQL). Values
// are date-times in the canonical text, numbers, or texts.
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <optional>

namespace db::fn {

std::optional<QDateTime> ToDateTime(const QVariant& v);  // canonical, ISO or d/m/y text
QVariant DateAdd(const QString& part, double n, const QVariant& d);
QVariant DateDiff(const QString& part, const QVariant& a, const QVariant& b);
QVariant DatePart(const QString& part, const QVariant& d);
QString DateStyle(const QDateTime& d, int style);  // CONVERT(VARCHAR, d, style)
bool IsNumeric(const QVariant& v);
// A number of days (from 30 December 1899) that SQL Server's datetime holds:
// 1 January 1753 to 31 December 9999. Outside it SQL Server refuses the
// conversion with kDateTimeOverflow.
bool IsDateTimeDays(double days);
inline constexpr const char* kDateTimeOverflow = "Arithmetic overflow error converting expression to data type datetime.";

// Exact decimals for SQLite, which stores DECIMAL, NUMERIC and MONEY values as
// doubles: a double stands for the decimal of its first 15 significant digits
// (every value of up to 15 digits comes back unchanged), and sums and
// roundings are done on that decimal as a scaled 128-bit integer, as SQL
// Server does on its exact types.
struct Decimal {
    __int128 units = 0;  // value * 10^scale
    int scale = 0;
};
constexpr int kMaxDecimalScale = 18;
Decimal DecimalOfDouble(double v);
std::optional<Decimal> DecimalOfText(QStringView s);  // "12.50", " -3 ", "1e5"; nullopt when no number
double DecimalToDouble(const Decimal& d);
Decimal RescaleDecimal(const Decimal& d, int scale);  // rounds half away from zero when the scale drops
double RoundDecimalDouble(double v);            // the nearest double of its 15-digit decimal
double RoundToScale(double v, int scale);       // half away from zero, on the 15-digit decimal

// The running state of an exact SUM.
class DecimalSum {
public:
    void add(const Decimal& d);
    void addInteger(qint64 v);
    bool empty() const { return m_count == 0; }
    bool integral() const { return m_integral; }
    qint64 integerValue() const { return qint64(m_sum.units); }
    double value() const { return DecimalToDouble(m_sum); }

private:
    Decimal m_sum;
    qint64 m_count = 0;
    bool m_integral = true;
};

// A text in a comparison or an addition with a number, converted as SQL
// Server converts it: blanks around, an empty text is 0; nullopt when the
// text is no number.
std::optional<QVariant> TextToNumber(const QString& s);

// Token n (from 0) of a text cut at a separator; empty past the last.
QString Token(int n, const QString& text, const QString& separator);

}  // namespace db::fn
