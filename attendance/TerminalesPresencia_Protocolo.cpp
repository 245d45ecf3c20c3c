// The protocol of the clock terminals on its own: addresses, check
// characters, framing, the card message and the reading of an answer, with
// nothing of the port (TerminalesPresencia.cpp drives the port).
#include "attendance/TerminalesPresencia.h"

#include "platform/core/Cp1252.h"

// The match is exact, capitals included; other texts, the empty one too, mean the default
// protocol.
bool TTerminalesPresencia::EsDorlet(const ConfiguracionTerminales& c) { return c.TipoTerminal == QLatin1String("DORLET"); }

// The address is ASCII ENQ (5) and one character: 0..9 give the digit, 10..31 a letter, so 10 is
// 55 + 10 = 65, "A", and 31 is "V". Other numbers give an empty text.
QString TTerminalesPresencia::DireccionTerminal(const ConfiguracionTerminales& c, int n)
{
    if (EsDorlet(c))
        return QStringLiteral("EXFC");
    if (n >= 0 && n <= 9)
        return QString(QChar(5)) + QChar(48 + n);
    if (n >= 10 && n <= 31)
        return QString(QChar(5)) + QChar(55 + n);
    return QString();
}

// DORLET adds up the one bits of the digits and skips other characters: "16" has 1 + 2, so "03".
// The default protocol XORs the bytes: "H0805" gives 0x45, "E".
QString TTerminalesPresencia::CalcularLCR(const ConfiguracionTerminales& c, const QString& Mensaje)
{
    if (EsDorlet(c)) {
        int suma = 0;
        for (QChar ch : Mensaje)
            if (ch >= QLatin1Char('0') && ch <= QLatin1Char('9'))
                suma += __builtin_popcount(unsigned(ch.unicode() - '0'));
        return QStringLiteral("%1").arg(suma, 2, 10, QLatin1Char('0'));
    }
    // Over the bytes that go on the line.
    unsigned char x = 0;
    for (char b : Cp1252::encode(Mensaje))
        x ^= static_cast<unsigned char>(b);
    // Returned as a character because Escribir encodes the whole frame again.
    return QString(Cp1252::decodeByte(x));
}

// The check covers Mensaje alone, not the marks around it.
QString TTerminalesPresencia::ComponerMensaje(const ConfiguracionTerminales& c, const QString& Mensaje)
{
    if (EsDorlet(c))
        return QStringLiteral("01M") + Mensaje + CalcularLCR(c, Mensaje) + QStringLiteral("FC");
    return QString(QChar(31)) + QLatin1Char('0') + QChar(2) + Mensaje + QChar(3) + CalcularLCR(c, Mensaje);
}

// The number is padded to 8 digits, 1234 to "00001234", which makes 36 characters in all. A longer
// number is not cut and lengthens the message.
QString TTerminalesPresencia::MensajeTarjeta(qint64 NumeroTarjeta)
{
    return QStringLiteral("21") + QStringLiteral("%1").arg(NumeroTarjeta, 8, 10, QLatin1Char('0'))
           + QStringLiteral("000000") + QStringLiteral("000000") + QStringLiteral("0000") + QStringLiteral("00")
           + QStringLiteral("1003") + QStringLiteral("1003");
}

bool TTerminalesPresencia::EsReconocimiento(const QString& Mensaje) { return Mensaje == QString(QChar(6)); }

bool TTerminalesPresencia::EsTerminalInactivo(const ConfiguracionTerminales& c, int NumeroTerminal)
{
    // Whole numbers are compared, so "1, 12" holds 12 but not 2, and "01" does not match terminal
    // 1.
    QString lista = c.TerminalesInactivos;
    lista.remove(QLatin1Char(' '));
    return lista.split(QLatin1Char(',')).contains(QString::number(NumeroTerminal));
}

// Reaching the limit exactly already counts as full: 8192 bytes at once answer false although
// nothing is dropped. Pieces of 5000 and 5000 keep the first 8192.
bool TRespuestaTerminal::Agregar(const QByteArray& trozo)
{
    if (m_cortada)
        return false;
    m_bytes += trozo;
    if (m_bytes.size() < TTerminalesPresencia::LimiteRespuesta)
        return true;
    m_bytes.truncate(TTerminalesPresencia::LimiteRespuesta);
    m_cortada = true;
    return false;
}

QString TRespuestaTerminal::Texto() const { return Cp1252::decode(m_bytes); }
