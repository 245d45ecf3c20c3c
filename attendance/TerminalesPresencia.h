#pragma once
// The clock-terminal dialogue over the serial component: port settings from
// the attendance parameters, terminal addresses, framing with check
// characters, polls, clock and date, cards and acknowledgements, in the two
// protocols ("DORLET" and the default one). Plain code: the data module
// drives it with the parameters it reads.
#include "platform/core/Seam.h"
#include "platform/core/TDateTime.h"

#include <QByteArray>
#include <QString>

class TSerial;

// The PARAPRES values the dialogue reads, as texts.
struct ConfiguracionTerminales {
    QString Puerto, Velocidad, Paridad, BitsStop, BitsDatos, TipoTerminal, TerminalesInactivos;
};

// The waits between polls and after commands; tests count them instead of
// letting time pass.
class EsperaTerminales {
public:
    virtual ~EsperaTerminales() = default;
    virtual void Esperar(int Milisegundos);
};

// A terminal's answer as it arrives in pieces, held to LimiteRespuesta bytes:
// a terminal that never stops sending would keep the poll reading for ever.
class TRespuestaTerminal {
public:
    // False once the answer is full; what came past the limit is dropped.
    bool Agregar(const QByteArray& trozo);
    bool Cortada() const { return m_cortada; }
    // In the terminals' code page.
    QString Texto() const;

private:
    QByteArray m_bytes;
    bool m_cortada = false;
};

class TTerminalesPresencia {
public:
    explicit TTerminalesPresencia(TSerial& Serie) : m_serie(Serie) {}

    // An answer longer than this is cut there (a terminal that never stops
    // sending would keep the poll reading for ever) and a warning is given.
    static constexpr int LimiteRespuesta = 8192;

    static bool EsDorlet(const ConfiguracionTerminales& c);
    static QString DireccionTerminal(const ConfiguracionTerminales& c, int NumeroTerminal);
    static QString CalcularLCR(const ConfiguracionTerminales& c, const QString& Mensaje);
    static QString ComponerMensaje(const ConfiguracionTerminales& c, const QString& Mensaje);
    static QString MensajeTarjeta(qint64 NumeroTarjeta);
    static bool EsReconocimiento(const QString& Mensaje);
    static bool EsTerminalInactivo(const ConfiguracionTerminales& c, int NumeroTerminal);

    void ConfigurarControlComunicaciones(const ConfiguracionTerminales& c);
    bool DesconectarPuerto();
    QString LeerMarcaje(const ConfiguracionTerminales& c, int NumeroTerminal);
    bool PonerEnHora(const ConfiguracionTerminales& c, TDateTime HoraOrigen);
    bool PonerEnFecha(const ConfiguracionTerminales& c, TDateTime FechaOrigen);
    void AlmacenarTarjeta(const ConfiguracionTerminales& c, qint64 NumeroTarjeta);
    void EnviarReconocimiento(const ConfiguracionTerminales& c, bool Bueno);

    bool ControlComunicacionesConfigurado() const { return m_configurado; }

private:
    // Configures when needed: true when the port is configured; Recien tells
    // whether it was configured just now.
    bool AsegurarConfiguracion(const ConfiguracionTerminales& c, bool* Recien = nullptr);
    bool Escribir(const QString& Texto);

    TSerial& m_serie;
    bool m_configurado = false;
};
