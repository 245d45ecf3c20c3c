/*
 * Carries on the dialogue with the clock terminals through the TSerial it is given. Operations
 * that need the port first call AsegurarConfiguracion, which configures and opens it once and then
 * leaves it alone until DesconectarPuerto. Commands are framed by ComponerMensaje and sent by
 * Escribir; LeerMarcaje sends a poll and gathers the answer in a TRespuestaTerminal until the
 * terminal falls silent. EnviarReconocimiento does not configure anything, so it counts on an
 * earlier call having opened the port.
 */
#include "attendance/TerminalesPresencia.h"

#include "attendance/TSerial.h"
#include "genew/helpers/Ficheros.h"
#include "genew/framework/Mensajes.h"
#include "platform/core/Cp1252.h"

#include <QDate>
#include <QTime>

void EsperaTerminales::Esperar(int Milisegundos) { EsperarMilisegundos(Milisegundos); }

namespace {
void esperar(int ms) { Seam<EsperaTerminales>::get().Esperar(ms); }
QString dos(int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); }
}  // namespace

void TTerminalesPresencia::ConfigurarControlComunicaciones(const ConfiguracionTerminales& c)
{
    // A text that is not a number gives 0, which SetPort ignores, so the port number stays as it
    // was.
    m_serie.SetPort(c.Puerto.isEmpty() ? 1 : c.Puerto.toInt());
    // The rate is a float field: "9600" or "9600.0" alike.
    m_serie.SetBaudrate(c.Velocidad.isEmpty() ? 9600 : int(c.Velocidad.toDouble()));
    if (c.Paridad.isEmpty() || c.Paridad == QLatin1String("Ninguna"))
        m_serie.SetParity(paNone);
    else if (c.Paridad == QLatin1String("Par"))
        m_serie.SetParity(paEven);
    else
        m_serie.SetParity(PaOdd);
    // In these two settings an empty text means the usual value, 1 stop bit and 8 data bits; other
    // texts than "1" and "8" choose 2 stop bits and 7 data bits.
    m_serie.SetStopBits(c.BitsStop.isEmpty() || c.BitsStop == QLatin1String("1") ? st1bit : st2bit);
    m_serie.SetDataBits(c.BitsDatos.isEmpty() || c.BitsDatos == QLatin1String("8") ? d8bit : d7bit);
    // Opened after the settings, so a closed port is opened just once with all of them. It also
    // tries again when a setter's reopening has failed.
    if (!m_serie.Active())
        m_serie.SetActive(true);
    // SetActive returns nothing, so success is read back from the port.
    m_configurado = m_serie.Active();
    if (!m_configurado)
        MensajeAdvertencia(QStringLiteral("¡Ha ocurrido un error en la comunicación por el puerto ") + c.Puerto);
}

bool TTerminalesPresencia::DesconectarPuerto()
{
    try {
        if (m_serie.Active())
            m_serie.SetActive(false);
        m_configurado = m_serie.Active();
        return !m_serie.Active();
    } catch (...) {
        return false;
    }
}

bool TTerminalesPresencia::AsegurarConfiguracion(const ConfiguracionTerminales& c, bool* Recien)
{
    if (Recien)
        *Recien = false;
    // Once configured, the values in c are not looked at: changed parameters need
    // DesconectarPuerto first.
    if (m_configurado)
        return true;
    ConfigurarControlComunicaciones(c);
    if (Recien)
        *Recien = m_configurado;
    return m_configurado;
}

bool TTerminalesPresencia::Escribir(const QString& Texto) { return m_serie.WriteString(Cp1252::encode(Texto)); }

// Answers an empty text both when the port cannot be configured and when the terminal says
// nothing.
QString TTerminalesPresencia::LeerMarcaje(const ConfiguracionTerminales& c, int NumeroTerminal)
{
    if (!AsegurarConfiguracion(c))
        return QString();
    // Clears the remains of an earlier exchange, which would otherwise be read as part of this
    // answer.
    m_serie.ZapTxQueue();
    m_serie.ZapRxQueue();
    if (EsDorlet(c)) {
        Escribir(QStringLiteral("?"));
        Escribir(QStringLiteral("EXFC"));
    } else {
        Escribir(DireccionTerminal(c, NumeroTerminal));
    }
    TRespuestaTerminal respuesta;
    int vacias = 0;
    // The answer ends after three empty reads in a row, about 300 ms of silence. If data comes in
    // reads 1 and 3, the count goes 0, 1, 0, 1, 2, 3 and the loop ends after the sixth read.
    while (vacias < 3) {
        esperar(100);
        QByteArray leido;
        if (m_serie.ReadString(leido) > 0) {
            vacias = 0;
            if (!respuesta.Agregar(leido)) {
                MensajeAdvertencia(QStringLiteral("El terminal ") + QString::number(NumeroTerminal)
                                   + QStringLiteral(" no deja de enviar datos: se toman sus primeros ")
                                   + QString::number(LimiteRespuesta) + QStringLiteral(" caracteres."));
                break;
            }
        } else {
            ++vacias;
        }
    }
    return respuesta.Texto();
}

// True only when both the configuration and the write succeeded. For 08:05 the message is "H0805"
// before framing.
bool TTerminalesPresencia::PonerEnHora(const ConfiguracionTerminales& c, TDateTime HoraOrigen)
{
    bool recien = false;
    bool resultado = AsegurarConfiguracion(c, &recien);
    // A port opened just now gets a second to settle before the first command; one already open
    // does not wait.
    if (recien)
        esperar(1000);
    const QTime t = HoraOrigen.toQDateTime().time();
    const QString mensaje = QStringLiteral("H") + dos(t.hour()) + dos(t.minute());
    if (!Escribir(ComponerMensaje(c, mensaje)))
        resultado = false;
    return resultado;
}

bool TTerminalesPresencia::PonerEnFecha(const ConfiguracionTerminales& c, TDateTime FechaOrigen)
{
    bool recien = false;
    bool resultado = AsegurarConfiguracion(c, &recien);
    if (recien)
        esperar(1000);
    const QDateTime dt = FechaOrigen.toQDateTime();
    const QDate d = dt.date();
    const QString dd = dos(d.day()), mm = dos(d.month()), yy = dos(d.year() % 100);
    if (EsDorlet(c)) {
        if (!Escribir(QStringLiteral("?")))
            resultado = false;
        // Qt counts Monday as 1 and the message as 0. Thursday 7 March 2024 at 09:30 gives
        // "160930070324" followed by "3"; the other protocol sends the same day as "J240307", year
        // first.
        const QString mensaje = QStringLiteral("16") + dos(dt.time().hour()) + dos(dt.time().minute()) + dd + mm + yy
                                + QString::number(d.dayOfWeek() - 1);
        if (!Escribir(ComponerMensaje(c, mensaje)))
            resultado = false;
    } else if (!Escribir(ComponerMensaje(c, QStringLiteral("J") + yy + mm + dd))) {
        resultado = false;
    }
    return resultado;
}

void TTerminalesPresencia::AlmacenarTarjeta(const ConfiguracionTerminales& c, qint64 NumeroTarjeta)
{
    bool recien = false;
    AsegurarConfiguracion(c, &recien);
    if (recien)
        esperar(1000);
    Escribir(QStringLiteral("?"));
    Escribir(ComponerMensaje(c, MensajeTarjeta(NumeroTarjeta)));
    // Leaves a pause before the caller can send the next card.
    esperar(100);
}

void TTerminalesPresencia::EnviarReconocimiento(const ConfiguracionTerminales& c, bool Bueno)
{
    // DORLET is told only of a good reading, with "O"; a bad one gets no answer. The other
    // protocol gets ASCII ACK (6) or NAK (21).
    if (EsDorlet(c)) {
        if (Bueno)
            Escribir(QStringLiteral("O"));
        return;
    }
    Escribir(QString(QChar(Bueno ? 6 : 21)));
}
