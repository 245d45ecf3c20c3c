#pragma once
// Text routines with the program's conventions: positions count from 1 and a
// missing substring is position 0.
#include <QString>

// Position of `sub` in `s` from 1; 0 when absent (or when `sub` is empty).
int Pos(const QString& sub, const QString& s);
// As Pos, searching from position `offset` (1-based); 0 for an offset out of range.
int PosEx(const QString& sub, const QString& s, int offset = 1);
// `count` characters from position `index` (1-based). An index below 1 counts
// as 1; a count past the end stops at the end; a negative count gives "".
QString Copy(const QString& s, int index, int count = 0x7FFFFFFF);
// Removes `count` characters from position `index` (1-based), as Copy counts.
void DeleteText(QString& s, int index, int count);
// Inserts `sub` before position `index` (1-based; past the end appends).
void InsertText(const QString& sub, QString& s, int index);

// Removes characters up to and including the blank (controls too) at both
// ends, at the start, at the end.
QString Trim(const QString& s);
QString TrimLeft(const QString& s);
QString TrimRight(const QString& s);

// The plain forms change ASCII letters only; the Ansi forms change every
// letter (accents included).
QString UpperCase(const QString& s);
QString LowerCase(const QString& s);
QString AnsiUpperCase(const QString& s);
QString AnsiLowerCase(const QString& s);
bool SameText(const QString& a, const QString& b);  // ignoring letter case

enum ReplaceFlag { rfReplaceAll = 1, rfIgnoreCase = 2 };
QString StringReplace(const QString& s, const QString& oldPattern, const QString& newPattern, int flags);

// The text between single quotes, inner quotes doubled.
QString QuotedStr(const QString& s);
// `count` copies of `s`.
QString DupeString(const QString& s, int count);
