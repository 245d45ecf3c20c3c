/*
 * Both directions XOR each UTF-16 unit with the key letter of its position, counted from 1, so the
 * second XOR undoes the first.
 */
#include "genew/helpers/Enmascarado.h"

#include "platform/core/Numbers.h"

namespace {

// The key letter for position p (from 1): the first character uses the
// second letter, the sixth the first.
char16_t keyFor(qsizetype p)
{
    static const char16_t key[] = u"plomaz";
    return key[p % 6];
}

}  // namespace

QString EncriptarTextoQZL(const QString& Texto, const QString& Opciones)
{
    const bool hex = Opciones.contains(QLatin1String("HEX"));
    QString r;
    r.reserve(Texto.size() * 3);
    for (qsizetype i = 0; i < Texto.size(); ++i) {
        const uint code = Texto[i].unicode() ^ keyFor(i + 1);
        // 'a' is 97 and its key letter 'l' 108: the XOR gives 13, written "013", or "0D" with HEX.
        r += hex ? QString::number(code, 16).toUpper().rightJustified(2, QLatin1Char('0'))
                 : QString::number(code).rightJustified(3, QLatin1Char('0'));
    }
    return r;
}

QString DesencriptarTextoQZL(const QString& Texto)
{
    const qsizetype groups = Texto.size() / 3;
    QString r;
    r.reserve(groups);
    for (qsizetype i = 1; i <= groups; ++i) {
        const int code = StrToIntDef(Texto.mid(3 * i - 3, 3), 0);
        // A group counted as 0 comes out as the key letter itself.
        r += QChar(static_cast<char16_t>((code ^ keyFor(i)) & 0xFFFF));
    }
    return r;
}
