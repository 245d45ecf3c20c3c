#pragma once
// The bonus calculation without its window: for every operator of a code
// range and every bono of his in a date range, in time order, the bono's
// activity, points, moving activity and amount, written back with the
// operator's running totals.
//
// Each operator's whole bono history is read once and kept in memory; every
// result written goes into that copy as well, so the moving window of a later
// bono sees the points written before it in the same run, as a fresh read of
// the table would.
//
// Each operator's bonos are written in one transaction (a commit per bono
// would bound the run by the disk's flushes), each bono under a savepoint of
// its own: a bono that cannot be written is undone alone and the run goes on.
// A run that stops keeps every operator it finished; a run that is killed
// leaves the operator it was on as it was, its running totals consistent; a
// run that fails otherwise keeps the bonos written until the failure.
#include "platform/core/TDateTime.h"

#include <QString>
#include <QStringList>
#include <map>
#include <vector>

namespace db {
class Connection;
}

enum class SistemaPrimas { PIC, Bedaux };
enum class ModoActividadMovil { Bonos, Dias };

struct ParametrosCalculoPrimas {
    SistemaPrimas Sistema = SistemaPrimas::PIC;
    ModoActividadMovil Modo = ModoActividadMovil::Bonos;
    int NumeroBonosActMovil = 0;
    double FactorCorrectorAhorro = 0;
    int DecimalesActividad = 0;
    // IniciarActMovilAcumulados is anything but "NO".
    bool IniciarActMovilAcumulados = true;
    double ActMaxANoControl = 0;
    double ActMaxParadaImputable = 0;
    double ActMaxParadaNoImputable = 0;
    double ActividadMinima = 0;
    double ActividadStandard = 0;
    int DecimalesMoneda = 2;

    // From the texts and numbers of the parameter tables: "Bedaux" is the
    // Bedaux system and anything else PIC; "Bonos" the window in bonos and
    // anything else in days.
    static ParametrosCalculoPrimas Desde(const QString& SistemaPrimas, const QString& ModoCalculoActMovil,
                                         const QString& IniciarActMovilAcumulados);
    // The parameters of the open company: MDPrimas, MDProduccion and the base
    // currency's decimals.
    static ParametrosCalculoPrimas DeLaEmpresa();
    // The production parameters an "A Prima" bono needs and the company
    // leaves at 0, by name: the standard activity under Bedaux, and for a
    // bono in "P/Hora" the minimum and the standard activity. Empty when none.
    QStringList ParametrosProduccionQueFaltan(bool BonoPorHora) const;
};

struct OpcionesCalculoPrimas {
    int DesdeOperario = 0;
    int HastaOperario = 9999;
    QString DesdeFecha;  // date texts as typed (validated by the caller)
    QString HastaFecha;
    bool InicializarAcumulados = false;
};

// The side that shows a run: progress once per operator and the way to stop.
class ProgresoCalculoPrimas {
public:
    virtual ~ProgresoCalculoPrimas() = default;
    // Before the operator's bonos; Hechos operators of Total are done.
    virtual void Operario(int Codigo, int Hechos, int Total) {}
    // Asked before each operator; true stops the run there.
    virtual bool Cancelado() { return false; }
    // A bono whose results could not be written; the run goes on. Told once
    // the operator's transaction is over, so that nobody waits on a message
    // while the bono table is held.
    virtual void ErrorGrabando(int NumeroBono, const QString& Error) {}
};

// A bono of the range the run left as it was, and the production
// parameters (by name) whose want kept it from being calculated.
struct BonoOmitido {
    int NumeroBono = 0;
    QStringList Faltan;
};

// An operator whose category has no bonus table: his bonos of the run are
// calculated all the same and their amounts come out at 0.
struct OperarioSinTabla {
    int CodigoOperario = 0;
    int CodigoCategoria = 0;
};

struct ResultadoCalculoPrimas {
    int Operarios = 0;      // operators of the range with bonos in the range
    int BonosGrabados = 0;  // bonos written
    int Errores = 0;        // bonos that could not be written
    bool Cancelado = false;
    // In the order met. Such a bono counts for nothing in the operator's
    // moving window and running totals of the run, as if it were not there.
    std::vector<BonoOmitido> Omitidos;
    // In operator order, those with bonos written in the run.
    std::vector<OperarioSinTabla> SinTablaPrima;
};

// What the user is told of the bonos a run left out, by the parameters
// they want (the parameters' captions in the bonus parameters window, where
// they are set); empty when none was left out.
QString TextoBonosOmitidos(const std::vector<BonoOmitido>& Omitidos);
// What the user is told of the operators whose category has no bonus table
// (where the tables are kept); empty when there is none.
QString TextoOperariosSinTabla(const std::vector<OperarioSinTabla>& SinTabla);

// A row of a category's bonus table.
struct FilaTPrima {
    int Linea = 0;
    double PorcentajeAhorro = 0;
    double Actividad = 0;
    double ImporteHora = 0;
};

class CalculoPrimas {
public:
    CalculoPrimas(db::Connection& Conexion, const ParametrosCalculoPrimas& Parametros);

    // An "A Prima" bono whose activity needs a production parameter the
    // company leaves at 0 (see ParametrosProduccionQueFaltan) would get a
    // wrong activity: it is left out (Omitidos) and every other bono is
    // calculated.
    ResultadoCalculoPrimas Ejecutar(const OpcionesCalculoPrimas& Opciones, ProgresoCalculoPrimas* Progreso = nullptr);

    // The activity of a savings percentage on a category's bonus table (rows
    // in Linea order): the band of the highest row whose PorcentajeAhorro is
    // at most |s|, mirrored around 100 for negative savings; when that gives
    // 0, the first row's activity. A negative savings gets no more than the
    // activity of savings 0.
    static double ActividadPorAhorro(const std::vector<FilaTPrima>& Tabla, double Ahorro);
    // The hourly amount of the highest row whose Actividad is at most the
    // activity; 0 when none.
    static double ImporteHoraPorActividad(const std::vector<FilaTPrima>& Tabla, double Actividad);

    // The statements of the run, as built.
    static QString SentenciaOperarios(int Desde, int Hasta);
    static QString SentenciaBonos(int CodigoOperario, const QString& CondicionFecha);
    static QString SentenciaHistoria(int CodigoOperario);
    static QString SentenciaTablaPrimas();
    static QString SentenciaGrabar();

private:
    struct BonoHistoria {
        int NumeroBono = 0;
        bool APrima = false;
        QString TipoTrabajo;
        QString UnidadTiempo;
        double Fecha = 0;
        double TiempoPrevisto = 0;
        double Tiempo = 0;
        double Cantidad = 0;
        double Actividad = 0;
        double Puntos = 0;
        double PuntosAcumulados = 0;
        double ImporteAcumulado = 0;
        double TiempoAcumulado = 0;
        int PosicionAPrima = 0;  // "A Prima" bonos before this one in the history
        bool Omitido = false;    // of the range, left out for want of a parameter
    };
    struct Totales {
        double Puntos = 0;
        double Importe = 0;
        double Tiempo = 0;
    };

    void CargarTablasPrimas();
    const std::vector<FilaTPrima>& Tabla(int CodigoCategoria) const;
    struct ErrorBono {
        int NumeroBono = 0;
        QString Error;
    };
    struct ResultadoOperario {
        int Grabados = 0;
        bool ConBonos = false;  // he has bonos in the range
        bool SinTabla = false;
        std::vector<ErrorBono> Errores;
        std::vector<BonoOmitido> Omitidos;
    };
    void CalcularOperario(int Codigo, int Categoria, const QString& CondicionFecha, bool Inicializar,
                          ResultadoCalculoPrimas& Resultado, ProgresoCalculoPrimas* Progreso);
    void CalcularBonos(int Codigo, int Categoria, const QString& CondicionFecha, bool Inicializar,
                       ResultadoOperario& Resultado);
    double ActividadAPrima(const BonoHistoria& b, const std::vector<FilaTPrima>& tabla) const;

    db::Connection& m_conexion;
    ParametrosCalculoPrimas m_par;
    std::map<int, std::vector<FilaTPrima>> m_tablas;
    std::vector<BonoHistoria> m_historia;
    std::vector<int> m_aprima;  // positions in m_historia of the "A Prima" bonos
};
