#pragma once
// The Windows-1252 code page: files of the older Windows versions of the suite
// and the text encoding of PDF standard fonts. Our own table, no converter
// library.
#include <QByteArray>
#include <QString>

namespace Cp1252 {
// Every byte maps to a character; the five unassigned bytes (81, 8D, 8F, 90,
// 9D) map to the control characters of the same number, as Windows does.
QString decode(const QByteArray& bytes);
QChar decodeByte(unsigned char b);
// Characters the code page lacks become `replacement`.
QByteArray encode(const QString& text, char replacement = '?');
// The byte of a character, or -1 when the code page lacks it.
int encodeChar(QChar c);
bool canEncode(const QString& text);
// Whether a character set's label (any case, with or without "-" and "_")
// is read as this code page, as web clients read it: its own names and those
// of Latin-1 and ASCII, which servers put on Windows-1252 text (the euro sign
// as byte 0x80); true Latin-1 and ASCII text reads the same.
bool readsLabel(const QString& label);
}  // namespace Cp1252
