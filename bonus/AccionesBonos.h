#pragma once
// The special actions on bonos without their window: the stops inserted from
// the gaps between an operator's clock punches, and the bonos of one
// operation grouped into the earliest. Each operator's day (or operation
// group) is written as one EnTransaccion unit, so a run stopped or failing
// midway leaves whole days.
#include "platform/core/Seam.h"
#include "platform/core/TDateTime.h"

#include <QString>
#include <QStringList>

class TMDPresencia;
namespace db {
class Connection;
}

// The hand-over of a stored stop pair to production (work part and bono).
class TraspasoParadas {
public:
    virtual ~TraspasoParadas() = default;
    // Raises (an abort whose text says why) when the pair cannot be handed over.
    virtual void TraspasarMarcajeAProduccion(int NumeroMarcajeInicio, int NumeroMarcajeFinal, const QString& Parametros);
};

// What the window shows during a run; a stop asked for ends it before the next day.
class ProgresoAccionesBonos {
public:
    virtual ~ProgresoAccionesBonos() = default;
    virtual void Mensaje(const QString& Texto) { Q_UNUSED(Texto); }
    virtual bool Detener() { return false; }
};

struct OpcionesAccionesBonos {
    int DesdeOperario = 0;
    int HastaOperario = 9999;
    TDateTime DesdeFecha;
    TDateTime HastaFecha;
    int CodigoParada = 0;  // stop incidence of the inserted stops
};

// One schedule of a day as the gap search reads it (times in seconds).
struct HorarioParadas {
    bool EsNocturno = false;
    bool EsSimple = true;
    qint64 HoraInicio1 = 0, HoraFinal1 = 0, HoraInicio2 = 0, HoraFinal2 = 0;
};

// A punch of the day as the gap search walks it.
struct MarcajeParadas {
    double Fecha = 0;   // whole days
    qint64 Hora = 0;    // seconds of the day
    QString TipoMarcaje;
    int NumeroHorario = 0;
};

class TAccionesBonos {
public:
    TAccionesBonos(db::Connection& Conexion, TMDPresencia& Presencia, ProgresoAccionesBonos* Progreso = nullptr);

    void DetectarParadas(const OpcionesAccionesBonos& Opciones);
    void AgruparBonosOperacion(const OpcionesAccionesBonos& Opciones);

    // What the last run did, for the user: operators gone through, days whose
    // stops were written (and those that could not be), operations grouped;
    // Detenido when the user stopped it.
    struct Recuento {
        int Operarios = 0, DiasConParadas = 0, DiasFallidos = 0, Grupos = 0;
        bool Detenido = false;
    };
    Recuento Hecho;

    // The stops of one operator's day (schedule; start date; start time;
    // end date; end time), without storing them.
    QStringList ParadasDia(int CodigoOperario, TDateTime Dia);
    // The gaps of punches walked in order, against a schedule.
    static QStringList ParadasDeMarcajes(const QList<MarcajeParadas>& Marcajes, const HorarioParadas& Horario);
    // Stores the entries of a day as stop punch pairs, all or nothing;
    // false (with a warning) when they could not be stored.
    bool GrabarParadas(int CodigoOperario, const QStringList& ListaParadas, int CodigoParada);

private:
    void GrabarParadasSinGuarda(int CodigoOperario, const QStringList& ListaParadas, int CodigoParada);
    int GrabarMarcaje(int CodigoOperario, double Fecha, double Hora, int NumeroHorario, const QString& Tipo,
                      int CodigoParada);
    void AgruparGrupo(int CodigoOperario, qint64 NumeroOrden, int NumeroSecuencia);

    db::Connection& m_conexion;
    TMDPresencia& m_presencia;
    ProgresoAccionesBonos m_sinProgreso;
    ProgresoAccionesBonos* m_progreso;
};
