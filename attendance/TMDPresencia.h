#pragma once
// The time-and-attendance data module (global MDPresencia): the attendance
// parameters and the clock terminals on the serial line (Serial1); the time
// reckoning is added to it as it is built.
#include "attendance/TerminalesPresencia.h"
#include "platform/core/TDateTime.h"

#include <QObject>
#include <QStringList>
#include <QVariant>
#include <array>
#include <memory>

#include <QHash>
#include <QSet>
#include <vector>

class TQZLTable;
class TQZLQuery;
class TSerial;
class TDataSet;
struct MarcajeLeido;
struct LecturaLeida;
namespace db {
class Connection;
}

// The counters of one operator's day: index n < 200 is counter n, 200 + n
// the hours of incidence n.
using TArrayContadores = std::array<double, 1000>;

// One HORARIO row as the reckoning reads it (times of day rounded to whole
// seconds, so that equal times stay equal through either backend).
struct FilaHorario {
    int Numero = 0;
    QString TipoHorario, TipoTurno, Agrupacion, GrupoAnalisis;
    double HoraInicio1 = 0, HoraFinal1 = 0, HoraInicio2 = 0, HoraFinal2 = 0;
    double HoraInicioParada = 0, HoraFinalParada = 0;
    double NumeroHoras = 0, TiempoSuplementario = 0, MinReqTiempoSuplementario = 0;
    bool EsNocturno() const { return TipoTurno == QLatin1String("Nocturno"); }
};

class TMDPresencia : public QObject {
    Q_OBJECT
public:
    explicit TMDPresencia(QObject* parent = nullptr);
    ~TMDPresencia() override;
    TQZLTable* Parametros = nullptr;  // PARAPRES, one row that the module never writes
    TQZLTable* Horario = nullptr;     // HORARIO
    TQZLTable* Marcaje = nullptr;     // MARCAJE
    TQZLTable* TemporalIncidencias = nullptr;  // the yearly incidence statistics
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

    // ------------------------------------------- schedules of an operator
    int CalculaNumeroHorario(int CodigoOperario, TDateTime Fecha, TDateTime HoraPrimerMarcaje, TDateTime HoraUltimoMarcaje);
    void CalcularDatosHorario(int CodigoOperario, TDateTime Fecha, int& NumeroHorario, QString& CodigoGrupoAnalisis,
                              bool& EsSimple, bool& EsNocturno, bool& EsVariable, double& TiempoSuplementario,
                              double& MinReq, TDateTime& HoraInicio1, TDateTime& HoraFinal1, TDateTime& HoraInicio2,
                              TDateTime& HoraFinal2, TDateTime& HoraInicioParada, TDateTime& HoraFinalParada);
    double HorasPorTurno(int CodigoOperario, TDateTime Fecha);
    static double AplicarMultiplo(double Horas, double Multiplo, double Direccion);
    double AplicarToleranciaEntrada(int NumeroHorario, TDateTime HoraEntrada, double ToleranciaHorarioEntrada);
    void ReasignarHorarios(int NumeroMarcaje);

    // ------------------------------------------- working time by calendar
    double CalculaTiempoSegunCalendario(int CodigoOperario, TDateTime FechaInicio, TDateTime HoraInicio,
                                        TDateTime FechaFinal, TDateTime HoraFinal);
    double CalculaTiempoCalendario(int CodigoCalendario, TDateTime FechaInicio, TDateTime HoraInicio,
                                   TDateTime FechaFinal, TDateTime HoraFinal);
    double HorasPorTurnoCalendario(int CodigoCalendario, TDateTime Fecha);
    int CalculaNumeroHorarioCalendario(int CodigoCalendario, TDateTime Fecha, TDateTime HoraPrimerMarcaje,
                                       TDateTime HoraUltimoMarcaje);
    static double TiempoParada(TDateTime HoraInicioParada, TDateTime HoraFinalParada, const QString& TipoTurno,
                               TDateTime HoraEntrada, TDateTime HoraSalida);

    // ------------------------------------------- working time from punches
    void CalculaHorasOperario(int CodigoOperario, TDateTime Fecha, double ToleranciaHorarioEntrada,
                              double MultiploHorasExtra, double MultiploHorasActividad, double MultiploHorasIncidencia,
                              double& HorasPresencia, double& HorasImputadas, double& HorasActividad,
                              double& HorasTurno, double& HorasExtra, int& NumeroHorario, QString& CodigoGrupoAnalisis,
                              bool& EsNocturno, bool& EsAusencia, bool& EsDiaConTiempoSuplementario,
                              QStringList& ListaIncidencias);
    double CalculaTiempoSegunMarcajes(int CodigoOperario, TDateTime FechaInicio, TDateTime HoraInicio,
                                      TDateTime FechaFinal, TDateTime HoraFinal);
    double HorasPresencia(const QString& DesdeHora, const QString& HastaHora, int CodigoOperario, TDateTime Fecha);
    double HorasAusencia(const QString& DesdeHora, const QString& HastaHora, int CodigoOperario, TDateTime Fecha);
    bool HayCopiaMarcaje(int CodigoOperario, TDateTime Fecha, TDateTime Hora, const QString& TipoMarcaje);
    bool OperarioPresente(int CodigoOperario, TDateTime Fecha, TDateTime Hora);
    void InicializarCalculoEstadistico(int DesdeCodigoOperario, int HastaCodigoOperario, TDateTime FechaInicial,
                                       double MultiploIncidencias);
    void FinalizarCalculoEstadistico();

    // ------------------------------------------- incidence hours
    double CalculaHorasIncidencia(int CodigoOperario, TDateTime DesdeFecha, TDateTime HastaFecha, int CodigoIncidencia,
                                  double MultiploIncidencias);
    void DesencadenaListaIncidencias(const QString& TextoIncidencia, int& CodigoIncidencia, QString& Descripcion,
                                     bool& Imputable, QString& TipoIncidencia, double& Horas, double& HorasMaximo);
    static double CuantificarHoras(const QString& Modo, double Horas, double Cuantificacion);
    double CuantificarEntrada(double Horas);
    double CuantificarSalida(double Horas);
    double CuantificarIncidencia(double Horas);
    bool CrearTemporalIncidencias();
    // The statistics table's definition text.
    static QString DefinicionTemporalIncidencias();

    // ------------------------------------------- readings into punches
    // The pending readings of one operator, or of all with code 0.
    void TraspasarMarcajes(int CodigoOperario);
    void TraspasaLecturasOperario(int CodigoOperario, TDateTime DesdeFecha, TDateTime HastaFecha);
    // Accepts only the presence readings ("Indefinido").
    void LecturaFilterRecord(TDataSet* DataSet, bool& Accept);

    // ------------------------------------------- punches into other modules
    // Punches into work parts: only the override module does it in this
    // program; otherwise it aborts with "¡Parte no registrado!. Motivo: ...".
    void TraspasarMarcajeAProduccion(int NumeroMarcajeInicio, int NumeroMarcajeFinal, const QString& Parametros);
    void TraspasarMarcajeAPrimas(int NumeroMarcajeInicio, int NumeroMarcajeFinal);
    void TraspasarMarcajeAFabricacion(int NumeroMarcajeInicio, int NumeroMarcajeFinal, const QString& Parametros);

    // ------------------------------------------- counters
    QString VerListaContadores(int CodigoOperario, TDateTime Fecha, const QString& Opcion, TArrayContadores& Contadores);
    void CalculaContadores(int CodigoOperario, TDateTime Fecha, int Horario, TArrayContadores& Contadores);
    static double ProcesarExpresion(const QString& Expresion, const TArrayContadores& Contadores);
    static bool EvaluarExpresion(const QString& Expresion, const TArrayContadores& Contadores);

    // Within one reckoning the schedules and parameters are read once: a
    // reckoning over a year asks for the same few rows on every day.
    class CacheCalculo {
    public:
        explicit CacheCalculo(TMDPresencia& m);
        ~CacheCalculo();
        CacheCalculo(const CacheCalculo&) = delete;
        CacheCalculo& operator=(const CacheCalculo&) = delete;

    private:
        TMDPresencia& m_modulo;
    };

    // A schedule row by number; false when there is none.
    bool LeerHorario(int Numero, FilaHorario& Fila);
    // A PARAPRES field as text (empty without the row) or as a number (0),
    // read at each call outside a reckoning.
    QString ParametroPresencia(const QString& Campo) const;
    double ParametroPresenciaNumero(const QString& Campo) const;

public slots:
    void ModuloDatosCreate(QObject* Sender);
    void MDPresenciaDestroy(QObject* Sender);
    void Serial1Error(QObject* Sender);

private:
    // One reading kind's transfer over the pending readings read in the
    // order of LECTURA's "Clave3" index; Actual is the start reading.
    void TraspasarLecturaProduccion(const std::vector<LecturaLeida>& Lecturas, size_t Actual, QSet<int>& Temporal);
    void TraspasarLecturaFabricacion(const std::vector<LecturaLeida>& Lecturas, size_t Actual, QSet<int>& Temporal);
    void TraspasarLecturaIncidencia(const std::vector<LecturaLeida>& Lecturas, size_t Actual, QSet<int>& Temporal);
    // Writes the punches of a pair of readings and marks both, all or nothing.
    void TraspasarParLecturas(const LecturaLeida& Inicio, const LecturaLeida& Final, bool ConSecuencia,
                              QSet<int>& Temporal);
    // Steps 4 to 8 of the schedule of a day, shared by operators and calendars.
    int ResolverHorario(int Numero, double Primero, double Ultimo);
    template <class HorasDia, class HorarioDia>
    double TiempoPorCalendario(TDateTime FechaInicio, TDateTime HoraInicio, TDateTime FechaFinal, TDateTime HoraFinal,
                               HorasDia horasDia, HorarioDia horarioDia);
    // The yearly maximum still free for an incidence of the day.
    bool AcumuladoIncidencia(int CodigoOperario, int CodigoIncidencia, TDateTime Fecha, double MultiploIncidencia,
                             double& Anterior, double& Posterior, bool& Guardar);
    // The presence inside a band of the day, its bounds as times of day.
    double HorasPresenciaFranja(TDateTime DesdeHora, TDateTime HastaHora, int CodigoOperario, TDateTime Fecha);
    // A PARAPRES field as the database gives it (null without the row).
    QVariant ValorParametroPresencia(const QString& Campo) const;
    // The incidence hours over punches already read (in time order).
    double HorasIncidencia(int CodigoOperario, const std::vector<MarcajeLeido>& Todos, int CodigoIncidencia,
                           double MultiploIncidencias);
    std::unique_ptr<TTerminalesPresencia> m_terminales;
    int m_nivelCache = 0;
    QHash<int, FilaHorario> m_horarios;
    QSet<int> m_sinHorario;
    mutable QHash<QString, QVariant> m_parametros;
};

extern TMDPresencia* MDPresencia;
