/*
 * Converts between bytes and text one character at a time, with a table for 0x80..0x9F and the
 * same number on both sides elsewhere. decode goes through decodeByte; encode and canEncode share
 * encodeChar, so they agree on what the code page lacks.
 */
#include "platform/core/Cp1252.h"

#include <QStringList>

namespace {

// Bytes 0x80..0x9F; the rest are the same as Latin-1.
const char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

}  // namespace

namespace Cp1252 {

QChar decodeByte(unsigned char b)
{
    if (b >= 0x80 && b <= 0x9F)
        return QChar(kHigh[b - 0x80]);
    return QChar(static_cast<char16_t>(b));
}

QString decode(const QByteArray& bytes)
{
    QString r;
    r.resize(bytes.size());
    QChar* out = r.data();
    for (qsizetype i = 0; i < bytes.size(); ++i)
        out[i] = decodeByte(static_cast<unsigned char>(bytes[i]));
    return r;
}

int encodeChar(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return u;
    // Characters U+0080 to U+009F come here too: U+0081 is in the table and gives 0x81, U+0080 is
    // not and gives -1. The euro sign, at index 0, gives 0x80.
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == u)
            return 0x80 + i;
    return -1;
}

QByteArray encode(const QString& text, char replacement)
{
    QByteArray r;
    r.reserve(text.size());
    // The loop takes UTF-16 units: a character beyond U+FFFF is two surrogates, neither in the
    // table, so it leaves two replacements.
    for (QChar c : text) {
        int b = encodeChar(c);
        r.append(b < 0 ? replacement : static_cast<char>(b));
    }
    return r;
}

bool canEncode(const QString& text)
{
    for (QChar c : text)
        if (encodeChar(c) < 0)
            return false;
    return true;
}

bool readsLabel(const QString& label)
{
    // "ISO_8859-1" becomes "iso88591" and is found; inner spaces and other punctuation stay, and
    // such a label is not.
    QString name = label.trimmed().toLower();
    name.remove(QLatin1Char('-'));
    name.remove(QLatin1Char('_'));
    static const QStringList labels{QStringLiteral("windows1252"), QStringLiteral("cp1252"),
                                    QStringLiteral("xcp1252"),     QStringLiteral("iso88591"),
                                    QStringLiteral("latin1"),      QStringLiteral("l1"),
                                    QStringLiteral("isoir100"),    QStringLiteral("cp819"),
                                    QStringLiteral("ibm819"),      QStringLiteral("csisolatin1"),
                                    QStringLiteral("usascii"),     QStringLiteral("ascii")};
    return labels.contains(name);
}

}  // namespace Cp1252
