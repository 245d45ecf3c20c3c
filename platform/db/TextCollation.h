#pragma once
// Text comparison as the program's databases compare text: without regard to
// letter case or accents ("Ávila" = "avila" < "ávila2" < "Bilbao"). The same
// comparison orders and compares in SQL on both backends (the SQLite collation
// and like() are this code; PostgreSQL uses an ICU collation of the same
// strength from the same ICU library), so in-memory searches and sorting of
// rows read from the database agree with the database's own ORDER BY.
#include <QString>
#include <QStringView>

namespace db {

// <0, 0, >0. Case- and accent-insensitive (ICU root collation, primary strength).
int CompareText(QStringView a, QStringView b);
inline bool SameText(QStringView a, QStringView b) { return CompareText(a, b) == 0; }
// A strict weak order for std::sort and ordered containers.
struct TextLess {
    bool operator()(QStringView a, QStringView b) const { return CompareText(a, b) < 0; }
};

// The text folded for matching: accents removed (canonical decomposition,
// non-spacing marks dropped) and case folded. Two texts equal under
// CompareText fold to the same text for the letters the program uses.
QString FoldText(QStringView s);

// SQL Server LIKE on folded texts: % any run, _ one character, [abc] [a-z]
// [^abc] one character of (not of) a set; an optional escape character makes
// the next character literal.
bool LikeMatch(QStringView text, QStringView pattern, QChar escape = QChar());

}  // namespace db
