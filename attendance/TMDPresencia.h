#pragma once
// The time-and-attendance data module (global MDPresencia): the attendance
// parameters and the clock terminals on the serial line (Serial1); the time
// reckoning is added to it as it is built.
#include "attendance/TerminalesPresencia.h"
#include "platform/core/TDateTime.h"

#include <QObject>
#include <memory>

class TQZLTable;
class TSerial;

class TMDPresencia : public QObject {
    Q_OBJECT
public:
    explicit TMDPresencia(QObject* parent = nullptr);
    ~TMDPresencia() override;
    TQZLTable* Parametros = nullptr;  // PARAPRES, one row that the module never writes
    TSerial* Serial1 = nullptr;
    bool CalculoInicializado = false;

    void ConfigurarControlComunicaciones();
    bool DesconectarPuerto();
    QString LeerMarcaje(int NumeroTerminal);
    bool PonerEnHora(TDateTime HoraOrigen);
    bool PonerEnFecha(TDateTime FechaOrigen);
    void AlmacenarTarjeta(qint64 NumeroTarjeta);
    void EnviarReconocimiento(bool Bueno);
    bool EsReconocimiento(const QString& Mensaje);
    QString CalcularLCR(const QString& Mensaje);
    bool EsTerminalInactivo(int NumeroTerminal);
    QString DireccionTerminal(int NumeroTerminal);
    QString ComponerMensaje(const QString& Mensaje);
    bool ControlComunicacionesConfigurado() const { return m_terminales->ControlComunicacionesConfigurado(); }
    // The override test: true when the override module replaces the operation.
    bool EsMetodoExtendido(const QString& Metodo) const;
    // Hands the transfer to the override module when it replaces it; answers
    // whether it did.
    bool TraspasarMarcajeAProduccionExtendido(int NumeroMarcajeInicio, int NumeroMarcajeFinal, const QString& Parametros);

    // The terminal settings of PARAPRES (empty texts while it has no row).
    ConfiguracionTerminales LeerConfiguracionTerminales() const;

public slots:
    void ModuloDatosCreate(QObject* Sender);
    void MDPresenciaDestroy(QObject* Sender);
    void Serial1Error(QObject* Sender);

private:
    std::unique_ptr<TTerminalesPresencia> m_terminales;
};

extern TMDPresencia* MDPresencia;
