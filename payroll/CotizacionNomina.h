#pragma once
// The contribution rules of a payslip, without a database: the rounding of
// its amounts, the limits of the bases (by contribution group, by the
// employee's own limits and the working share of the contract), the choice
// of a base between its limits or its normalisation, the bases of common
// contingencies and of accidents, and the additional solidarity tranches.
// The data module reads the values from its tables and writes the results.
#include "platform/core/TDateTime.h"

#include <QString>
#include <vector>

// The three tranches charged above the common-contingency base C when the
// contribution total is E.
struct TramosSolidaridadNomina {
    double Base1 = 0, Base2 = 0, Base3 = 0;
    double Importe1 = 0, Importe2 = 0, Importe3 = 0;
};

// The limits of the accident base in the base row in force and the
// employee's record.
struct TopesEmpleado {
    bool Encontrado = false;  // the employee's record was found
    QString TipoOperario;     // "Mayor 18", "Menor 18"
    double BaseMas18 = 0, BaseMenos18 = 0;  // the base row's limit for each
    double Propio = 0;        // the employee's own limit (MaximoATEP, MinimoATEP); 0 for none
    QString TipoCotizacion;
};

// What the choice of a payslip's bases starts from.
struct DatosBasesCotizacion {
    QString Tipo;  // TipoCotizacion of the payslip
    bool Diaria = false, Mensual = false;
    // W the month's pay, Alta/NoRetribuidos its days, D the days at work and
    // on leave, P the paid days, F the contract's working share (1 whole).
    double W = 0, Alta = 0, NoRetribuidos = 0, D = 0, P = 0, HorasMes = 0, F = 1;
    // The group's limits and the accident base's limits.
    double Max = 0, Min = 0, TMax = 0, TMin = 0;
    QString Red;  // the employee's "Reducciones" instruction
    int Mes = 0, Ano = 0;
};

// The base a variant chose; Marca when a limit or the normalisation decided
// it (such a base is not rounded again).
struct BaseElegida {
    double Base = 0;
    bool Marca = false;
};

// The payslip values the bases of common contingencies and accidents add.
struct AjustesBases {
    double BaseBajaCC = 0, BaseBajaAT = 0, BaseILTMaternidad = 0, BaseILTMaternidadParcial = 0;
    double BaseRegulacionAT = 0, BaseHEE = 0, BaseHENE = 0;
    bool Clave4230 = false;      // collective key 4230: no unpaid-day adjustment of the accident base
    bool Aprendiz = false;       // an apprenticeship or training contract
    bool FijoDiscontinuo = false;
    double PorcentajeReduccionJornada = 0;
    bool RedondeoBases = true;   // DesactivaRedondeoBases is not "SI"
    double Multiplo = 0;         // the normalisation multiple of the contribution type
    int DecimalesMoneda = 2;     // of the base currency
    int DecimalesNomina = 2;
};

struct BasesCotizacion {
    double BaseTarifa = 0, BaseTarifaOperario = 0, BaseATEP = 0, BaseATEPOperario = 0;
    double BaseNormalizada = 0;  // the accident variant's choice
};

struct BaseATNormalizada {
    double BaseATEP = 0, BaseATEPOperario = 0, BaseATNormalizada = 0;
    double BaseNormalizada = 0;  // the variant's choice
};

// A payslip line as the footer sums it.
struct LineaPie {
    double Importe = 0;
    QString IntervieneSS, IntervieneAT, IntervieneIRPF, RetribucionEspecie;
};

// The footer's sums of the lines.
struct SumasPie {
    double RemuneracionTotal = 0, BaseATEP = 0, BaseHEE = 0, BaseHENE = 0, BaseIRPF = 0, BaseEspecie = 0;
};

class CotizacionNomina {
public:
    // -------------------------------------------------------- rounding
    // Cents once the euro changeover (FechaCambioEuro, 0 for none) lies
    // before the payroll month, whole units before it.
    static int DecimalesNomina(TDateTime MesNomina, double FechaCambioEuro);
    static double RedondeoNomina(double Valor, int Decimales);
    // Up to the next unit only above one half.
    static double RedondeoUnidadDeEuro(double Valor);
    // A rate (per cent) of a base, rounded.
    static double ImporteCuota(double Cuota, double Base, int Decimales);

    // A quota less a bonus percentage (none for 0), rounded once bonused.
    static double CuotaBonificada(double Cuota, double PorcentajeBonificacion, int Decimales);
    // The worker's unemployment, wage-guarantee and training quotas on one
    // base, each rounded by itself.
    static double DeduccionATEP(double Base, double TipoDesempleo, double TipoFogasa, double TipoFP, int Decimales);

    // ---------------------------------------------------------- limits
    // A group's column in the contribution unit: groups 1 to 7 hold monthly
    // amounts, 8 to 11 daily ones; any other group has none.
    static double LimiteGrupo(double ValorGrupo, int Grupo, const QString& TipoCotizacion, int DecimalesMoneda);
    // The maximum base: the employee's own when he has one; none for the
    // self-employed.
    static double Maximo(double LimiteGrupo, double MaximoPropio, const QString& TipoCotizacion);
    // The minimum base: the employee's own (a thirtieth for daily
    // contributors) or the group's at the contract's working share.
    static double Minimo(double LimiteGrupo, double MinimoPropio, double PorcentajeReduccionJornada,
                         const QString& TipoCotizacion, int DecimalesMoneda);
    static double TopeMaximo(const TopesEmpleado& t);
    // MinimoATEP is the employee record's own limit where the record stands
    // (the found one, else the one it was on).
    static double TopeMinimo(const TopesEmpleado& t, double MinimoATEP, double PorcentajeReduccionJornada,
                             int DecimalesMoneda, int DecimalesNomina);

    // ------------------------------------------------------------ bases
    // The nearest lower multiple of Multiplo of the base less one unit; the
    // base itself for a multiple of 0.
    static double Normalizacion(double Base, double Multiplo);
    enum class Variante { CC, AT, ATN };
    static BaseElegida SeleccionBase(Variante v, const DatosBasesCotizacion& x, double Multiplo, int DecimalesMoneda);
    // The accident base's adjustment for unpaid days.
    static double AjusteNoRetribuidos(const QString& Tipo, double NoRetribuidos, double TMin, int Ano, int Mes,
                                      int DecimalesMoneda);
    static BasesCotizacion Bases(const DatosBasesCotizacion& x, const AjustesBases& a);
    static BaseATNormalizada BaseAT(const DatosBasesCotizacion& x, const AjustesBases& a);

    // The lines' amounts by what they take part in: overtime ("HEE",
    // "HENE") counts for accidents as well.
    static SumasPie SumarLineasPie(const std::vector<LineaPie>& Lineas);

    // ------------------------------------------------------ solidarity
    // The tranche limits above C: C plus 10 % and C plus 50 %, rounded.
    static double LimiteSolidaridad1(double C, int Decimales);
    static double LimiteSolidaridad2(double C, int Decimales);
    static TramosSolidaridadNomina TramosSolidaridad(double E, double C, double Tipo1, double Tipo2, double Tipo3,
                                                     int Decimales);
};
