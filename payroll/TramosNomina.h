#pragma once
// The day segments of a payslip (LTRAMOS): one entry a day of the payslip's
// period, at work unless a leave, a situation of the employee's calendar or a
// bonus says otherwise, cut into a segment at every change of situation, then
// given its contribution days, its share of the month's bases (capped by the
// maximum accident base) and its hours.
//
// The rules are pure functions over the days; TramosNomina runs them on a
// connection. What the data module reads from its shared tables at their
// current rows (the contract, the base limits) it answers through
// FuenteTramos, asked at the same points of the work as it always was.
#include "platform/core/TDateTime.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace db {
class Connection;
}

// One day of the payslip's period.
struct DiaTramo {
    QString Situacion = QStringLiteral("Alta");
    double BaseCC = 0, BaseAT = 0;
    TDateTime Fecha;
    double BaseCCParcial = 0, BaseATParcial = 0;
    TDateTime InicioBaja;
    double Horas = 0;
    QString Tramo = QStringLiteral("NO");        // the subsidised tier: "NO", "60" or "75"
    QString SoloEmpresa = QStringLiteral("NO");  // contributed by the company alone: "SI"/"NO"
};

// The payslip header's values the days are made from.
struct CabeceraTramos {
    TDateTime DesdeFecha, HastaFecha;
    double BaseTarifa = 0, BaseBajaCC = 0, BaseATEP = 0, BaseBajaAT = 0;
    double HorasMes = 0;
    bool CotExclusivamenteEmpresa = false;
    double DiasILTEnfermedad = 0, DiasILTAccidente = 0, DiasILTMaternidad = 0, DiasILTMaternidadParcial = 0;
    double BaseILTEnfermedad = 0, BaseILTAccidente = 0, BaseILTMaternidad = 0, BaseILTMaternidadParcial = 0;
    double DiasDeAlta = 0, DiasNoRetribuidos = 0;
    int NumeroContrato = 0, CodigoContrato = 0, GrupoCotizacion = 0;
    QString TipoCotizacion, ClaveColectivo;
};

// The payslip's contract as the data module finds it.
struct ContratoTramos {
    double PorcentajeReduccionJornada = 0;
    double HorasMes = 0;
    TDateTime FechaInicioContrato, FechaFinalContrato;
    bool FijoDiscontinuo = false;
    QString TipoCotizacionPersonal;  // of the employee's record; empty without it
};

// One leave of the employee's, as its row reads.
struct BajaTramos {
    QString TipoBaja, CodigoBaja;
    TDateTime FechaInicio, FechaFinal, FechaBajaInicial;
    double BaseReguladoraSS = 0, BaseReguladoraAT = 0;
};

// One segment to write.
struct TramoNomina {
    QString Tipo;
    TDateTime FechaInicio, FechaFin;
    double ImporteBaseCC = 0, ImporteBaseAT = 0, ImporteBaseCCParcial = 0, ImporteBaseATParcial = 0;
    TDateTime FechaBaja;
    QString TramoSubsidiado, CotExclusivamenteEmpresa;
    double Horas = 0;
};

// The days a month's segments must add up to and the correction of the last
// one when they do (February to thirty, a 31-day month full to thirty).
struct CorreccionMes {
    int Limite = 0;
    int Correccion = 0;
};

// Which segment takes the month's correction.
struct CorreccionTramos {
    bool Corregir = false;
    bool DeBaja = false;  // a leave or regulation segment, else one at work
    int Correccion = 0;
};

struct ParametrosTramos {
    int CodigoOperario = 0;
    int Ano = 0;
    int Mes = 0;
    QString TipoNomina;
};

// The data module's side: the values it reads from its shared tables, each
// asked when the work needs it, and the warning of a segment not written.
class FuenteTramos {
public:
    virtual ~FuenteTramos() = default;
    // The contract and the employee of the payslip, once its header is read.
    virtual ContratoTramos Contrato(int NumeroContrato, int CodigoContrato) = 0;
    // The employee whose calendar is read.
    virtual int CodigoOperarioCalendarios() = 0;
    // The group's minimum base and the minimum accident base, for an unpaid
    // contributable day.
    virtual double Minimo(int GrupoCotizacion, const QString& TipoCotizacion) = 0;
    virtual double TopeMinimo(const QString& TipoCotizacion, TDateTime Fecha) = 0;
    // The monthly maximum accident base in force on Fecha, rounded.
    virtual double TopeMaximoMensual(TDateTime Fecha) = 0;
    // Before the first segment is written.
    virtual void AntesDeGrabar() {}
    // A segment that could not be written; the others still are.
    virtual void ErrorGrabando(int Linea) {}
};

class TramosNomina {
public:
    TramosNomina(db::Connection& Conexion, FuenteTramos& Fuente);

    // Writes the payslip's segments again.
    void Construir(const ParametrosTramos& p);

    // ------------------------------------------------------------ rules
    // A settlement payslip ("Finiquito…") has no leaves, calendar or bonuses
    // in its days.
    static bool EsFiniquito(const QString& TipoNomina);
    // The share of a full day the contract works (100 without a reduction).
    static double PorcentajeJornada(double PorcentajeReduccionJornada);
    // One day at work a day of the period, with the month's whole bases;
    // none for a period that ends before it starts.
    static std::vector<DiaTramo> DiasDelPeriodo(const CabeceraTramos& c);
    // A leave whose code says it carries no subsidy.
    static bool SinSubsidio(const QString& CodigoBaja);
    // The first day a leave counts from: an accident the day after it
    // starts, unless it goes on from an earlier leave on the first day of a
    // seasonal contract; COVID19 leaves from the day they start.
    static TDateTime PrimerDiaBaja(const BajaTramos& b, TDateTime InicioContrato, bool FijoDiscontinuo);
    // Whether the leave touches the period.
    static bool BajaEnPeriodo(const BajaTramos& b, TDateTime Desde, TDateTime Hasta);
    // Whether the days before the period must be read: a sickness leave that
    // goes on from an earlier one.
    static bool NecesitaDiasAnteriores(const BajaTramos& b);
    // The sickness days counted before the leave's first day in the period;
    // DiasAnteriores is what the earlier leaves of its chain add up to.
    static int DiasPreviosEnfermedad(const BajaTramos& b, TDateTime Desde, double DiasAnteriores);
    // Marks the leave's days in the period: situation, subsidised tier (a
    // sickness leave 60 from its 16th day and 75 from its 21st, an accident
    // 75), bases (the leave's own, or the header's per-day share on an
    // auxiliary or arrears payslip) and who contributes.
    // The leave counts from PrimerDia (PrimerDiaBaja) and DiasPrevios.
    static void AplicarBaja(std::vector<DiaTramo>& Dias, const BajaTramos& b, TDateTime PrimerDia, int DiasPrevios,
                            const CabeceraTramos& c, bool AuxiliarOAtrasos);
    // The calendar's situations that replace the day's (a leave's tier
    // suffix stays).
    static const QStringList& SituacionesCalendario();
    // What a situation of the employee's calendar makes of the day; true for
    // an unpaid contributable day, whose bases the caller gives.
    static bool AplicarSituacionCalendario(DiaTramo& d, const QString& Situacion, double RegulacionCC,
                                           double RegulacionAT);
    // The day's common base of an unpaid contributable day: the group's
    // minimum (a thirtieth of a monthly one) at the contract's working share.
    static double BaseCCNoRetribuido(double Minimo, const QString& TipoCotizacion, double PorcentajeJornada);
    // A bonus of the payslip over the days it covers in the period.
    static void AplicarBonificacion(std::vector<DiaTramo>& Dias, TDateTime Desde, TDateTime Hasta,
                                    const QString& Tipo, TDateTime Inicio, TDateTime Fin, double Porcentaje);
    // The segment type of a situation: bonus tags and tier suffixes do not
    // show in it.
    static QString TipoTramo(QString Situacion);
    // The segments of the days: a new one at every change of situation.
    static std::vector<TramoNomina> Segmentos(const std::vector<DiaTramo>& Dias);
    static CorreccionMes CorreccionDelMes(int Ano, int Mes, double TotalDias);
    // Given the leave and regulation days of the month's last payslip.
    static CorreccionTramos CorreccionSegmentos(const CorreccionMes& m, double DiasBaja, double DiasRegulacion,
                                                double PorcentajeReduccionJornada, bool FijoDiscontinuo);
    // The days the month's hours are spread over (0: none).
    static double DiasParaHoras(const CabeceraTramos& c, double HorasContrato);

private:
    db::Connection& m_conexion;
    FuenteTramos& m_fuente;
};
