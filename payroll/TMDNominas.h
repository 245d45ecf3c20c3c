#pragma once
// The payroll data module (global MDNominas): the table components every
// payroll calculation works on, and the payslip operations that share them.
// Units without windows: every operation runs with no window open, asking or
// warning only through the shared message wrappers and the option picker.
//
// The components are shared: each operation sets the index, range and
// position it reads itself, so a step called alone computes as it does inside
// the footer calculation.
#include "payroll/CotizacionNomina.h"
#include "platform/core/TDateTime.h"

#include <QObject>
#include <QString>
#include <QStringList>

class TDataSet;
class TQZLQuery;
class TQZLTable;
namespace db {
class Connection;
}

class TMDNominas : public QObject {
    Q_OBJECT
public:
    explicit TMDNominas(QObject* parent = nullptr);
    ~TMDNominas() override;

    // The table components, in the module's order.
    TQZLTable* Parametros = nullptr;   // PARANOMI, one row (written at first opening when missing)
    TQZLTable* Calendario = nullptr;   // CALENDAR
    TQZLTable* Personal = nullptr;     // PERSONAL
    TQZLTable* Baja = nullptr;         // BAJA, calculated field TipoBaja
    TQZLTable* Antiguedad = nullptr;   // ANTIGUED
    TQZLTable* Base = nullptr;         // BASE
    TQZLTable* Nomina = nullptr;       // NOMINA
    TQZLTable* LNomina = nullptr;      // LNOMINA
    TQZLTable* Conccate = nullptr;     // CONCCATE
    TQZLTable* Concoper = nullptr;     // CONCOPER
    TQZLTable* Epigrafe = nullptr;     // EPIGRAFE
    TQZLTable* Contrato = nullptr;     // CONTRATO
    TQZLTable* ConcNomi = nullptr;     // CONCNOMI
    TQZLTable* HContrato = nullptr;    // HCONTRAT
    TQZLTable* LNominaAux = nullptr;   // LNOMINA
    TQZLTable* NominaAtrasos = nullptr;  // NOMINA
    TQZLTable* LNominaAtrasos = nullptr; // LNOMINA
    TQZLTable* HBonificacion = nullptr;  // HBONIFIC
    TQZLTable* LBonificacion = nullptr;  // LBONIFIC
    TQZLTable* NominaAux = nullptr;      // NOMINA
    TQZLTable* LTramos = nullptr;        // LTRAMOS
    TQZLQuery* QryLNomina2 = nullptr;    // no statement of its own

    // The components in the module's order (for the framework's passes).
    QList<QObject*> Componentes() const;

    // ------------------------------------------------ tables and code lists
    void ModuloDatosCreate(QObject* Sender);
    void BajaCalcFields(TDataSet* DataSet);
    bool AccesoAutorizado(const QString& CodigoUsuario, int CodigoOperario, const QString& Opcion);
    bool UsuarioConRestricciones(const QString& CodigoUsuario);
    void EliminaNominaMes(int CodigoOperario, int Ejercicio, int Mes, const QString& TipoNomina);
    void GrabarLNomina(int CodigoOperario, int Ano, int Mes, const QString& TipoNomina, const QString& OrigenConcepto,
                       int NumeroConcepto, const QString& Descripcion, double Cantidad, double Precio,
                       double Porcentaje, double Importe, const QString& IntervieneSS, const QString& IntervieneAT,
                       const QString& IntervieneIRPF, const QString& RetribucionEspecie, double DiasPE,
                       const QString& TipoConcepto, const QString& Eventual, const QString& Oculto,
                       const QString& IntervieneAntiguedad, TDateTime FechaBaja);
    void MarcarNominaContabilizada(int CodigoOperario, int Ejercicio, int Mes, const QString& TipoNomina);
    void MarcarNominaTransferida(int CodigoOperario, int Ejercicio, int Mes, const QString& TipoNomina);
    static QString fnTextoClaveIE(const QString& ClaveIE);
    static QString fnTextoClaveIPF(const QString& ClaveIPF);
    static QString fnTextoCodigoPais(const QString& CodigoPais);
    QString SeleccionarTipoBonificacion();
    QString SeleccionarClaveColectivo();
    QString SeleccionarDiscapacidadTrabajador();
    QString SeleccionarRelacionLaboral();
    QString SeleccionarInformacionComplementaria();
    QString SeleccionarModalidadCotizacion();
    QString SeleccionarExcluidoDesempleo();
    // The options of the pick lists, one line each.
    static QStringList TiposBonificacion();
    static QStringList ClavesColectivo();

    // The parameter row's values (empty or 0 without the row).
    QString ParametroTexto(const QString& Campo) const;
    double ParametroNumero(const QString& Campo) const;

    // -------------------------------------- days, contracts and employment status
    static int CodificaMes(TDateTime Fecha);
    int DiasCalendario(const QString& Tipo, int CodigoCalendario, TDateTime FechaInicio, TDateTime FechaFinal);
    int DiasDeBaja(const QString& Tipo, int CodigoOperario, TDateTime DesdeFecha, TDateTime HastaFecha,
                   TDateTime FechaInicioContrato);
    int DiasADevengar(const QString& Tipo, const QString& TipoCotizacion, int CodigoOperario, int NumeroContrato,
                      int AnoActual, int MesActual);
    struct DiasOperario {
        int DiasTotales = 0, DiasAlta = 0, DiasNoRetribuidos = 0, DiasNoRetribuidosNoCotizables = 0,
            DiasRegulacion = 0, DiasEnfermedad = 0, DiasAccidente = 0, DiasMaternidad = 0, DiasVacaciones = 0,
            DiasERE = 0;
    };
    DiasOperario CalcularDiasOperario(int CodigoOperario, int DesdeAno, int DesdeMes, int HastaAno, int HastaMes);
    DiasOperario CalcularDiasOperarioPagaFiniquito(int CodigoOperario, int DesdeAno, int DesdeMes, int HastaAno,
                                                   int HastaMes, TDateTime FechaInicioContrato);
    bool EstaDeAltaEnPeriodo(int CodigoOperario, int EjercicioInforme, int DesdeMesInforme, int HastaMesInforme);
    TDateTime FechaInicioBaja(int CodigoOperario, int ElEjercicio, int ElMes, const QString& CodigoBaja);
    QString TipoContrato(int CodigoContrato);
    bool OperarioActivo(int CodigoOperario);
    bool EsPersonalActivo(int CodigoOperario);
    void HorasMes(int CodigoOperario, TDateTime Fecha, double& HorasMes);

    // ----------------------------------------- base tables and rounding
    void BuscaBasesYTipos(TQZLTable* TablaBase, int AnoActual, int MesActual);
    void BuscaBasesYTipos2(int AnoActual, int MesActual);
    double Maximo(int GrupoCotizacion, const QString& TipoCotizacion);
    double Minimo(int GrupoCotizacion, const QString& TipoCotizacion);
    double TopeMaximo(int CodigoOperario, const QString& TipoCotizacion, TDateTime Fecha);
    double TopeMinimo(int CodigoOperario, const QString& TipoCotizacion, TDateTime Fecha);
    double RedondeoNomina(double Valor);
    // The decimals RedondeoNomina rounds to (from the parameters).
    int DecimalesNomina();
    static double RedondeoUnidadDeEuro(double Valor);
    double ImporteCuota(double Cuota, double Base);

    // ------------------------------------------------- contribution bases
    void Normalizacion(double BaseNormalizacion, const QString& TipoCotizacion, double& BaseNormalizada);
    void CalcularBasesCotizacion(int CodigoOperario, int AnoActual, int MesActual, const QString& TipoNomina);
    void CalcularBaseATNormalizada(int CodigoOperario, int AnoActual, int MesActual, const QString& TipoNomina);

    // --------------------------------------- rates, amounts and net pay
    void CalcularTiposEImportes(int CodigoOperario, int AnoActual, int MesActual, const QString& TipoNomina);
    void CotizacionAdicionalSolidaridad(int CodigoOperario, int AnoActual, int MesActual, const QString& TipoNomina);
    double CotizacionAdicionalSolidaridadEmpresa(int CodigoOperario, int AnoActual, int MesActual,
                                                 const QString& TipoNomina);
    // The three tranches charged above the common-contingency base C when
    // the contribution total is E.
    using Tramos = TramosSolidaridadNomina;
    Tramos TramosSolidaridad(double E, double C, double Tipo1, double Tipo2, double Tipo3);
    void CalcularLiquido(int CodigoOperario, int AnoActual, int MesActual, const QString& TipoNomina);
    void CalculoCuotaDFP(int Ejercicio, int Mes, const QString& CodigoContrato, const QString& TipoBonificacion,
                         double PorcentajeBonificacion, double BaseATEP, double& CuotaDFPEmpresa,
                         double& CuotaDFPOperario);
    void CalculaCuotasITIMS(double Base, int Ejercicio, int CodigoEpigrafe, int CodigoEpigrafeSecundario,
                            const QString& CodigoOcupacion, double& CuotaIT, double& CuotaIMS);

    // ------------------------------------------------------- day segments
    void ConstruyeTramos(int CodigoOperario, int AnoActual, int MesActual, const QString& TipoNomina);
    double AgregaPorcentajesBaja(int CodigoOperario, int DesdeAno, int DesdeMes, int HastaAno, int HastaMes,
                                 double ImporteProrrataDiaria);

    // ---------------------------------------------------- payslip footer
    // The whole footer of one payslip, all or nothing: a failed statement or
    // error undoes it and is reported. True when it was kept.
    bool CalculoPieNomina(int CodigoOperario, int AnoActual, int MesActual, const QString& TipoNomina,
                          double PorcentajeAntiguedad, double ImporteAntiguedad);
    void CalcularBases(int CodigoOperario, int AnoActual, int MesActual, const QString& TipoNomina,
                       double PorcentajeAtrasos, double PorcentajeAntiguedad, double ImporteAntiguedad);

    // ------------------------------------------- extra pays and proration
    void PorcentajeAntiguedad(int CodigoOperario, int AnoActual, int MesActual, double& PorcentajeAntiguedad,
                              double& ImporteAntiguedad);
    void CalculoProrrata(int CodigoOperario, int AnoActual, int MesActual, const QString& TipoNomina,
                         double PorcentajeAntiguedad, double ImporteAntiguedad);
    void CalcularBasePagas(int CodigoOperario, int AnoActual, int MesActual, const QString& TipoNomina,
                           double PorcentajeAntiguedad, double ImporteAntiguedad);
    double CalcularPagaAutomatica(int CodigoOperario, int AnoActual, int MesActual, double PorcentajeAntiguedad,
                                  double ImporteAntiguedad);
    void CalcularBasePagasConcepto(const QString& TipoConcepto, double Importe, double DiasPE,
                                   const QString& IntervieneAntiguedad, double BaseAntiguedad, double& BasePEConcepto,
                                   double& BasePEAntiguedadConcepto);
    void CalcularProrrataPagaExtra(int CodigoOperario, int AnoActual, int MesActual, const QString& TipoNomina,
                                   double PorcentajeAtrasos);
    double CalculoProrrateada(int CodigoOperario, int DesdeMes, int DesdeAno, int HastaMes, int HastaAno,
                              TDateTime FechaInicioContrato);

    // --------------------------------- voluntary social provision (PSV)
    double PSVOperario(int CodigoOperario);
    void IncorporarConceptoGeroa(int CodigoOperario, int AnoActual, int MesActual, const QString& TipoNomina,
                                 double Importe);
    void RecalculaGeroa(int CodigoOperario, int AnoActual, int MesActual, const QString& TipoNomina);
    bool SistemaLiquidacionDirecta();
    bool ContratoFiniquitadoParaPagaExtra(int CodigoOperario, TDateTime FechaInicioContrato);
    QString GetValorInstruccionOperario(int CodigoOperario, const QString& NombreCampo);

    // ------------------------------------------- bonuses and reductions
    // The equity surcharge the common-contingency rates carry from 2023,
    // which no bonus covers (employer and worker shares, per cent).
    struct RecargoEquidad {
        double Empresa = 0, Operario = 0;
    };
    static RecargoEquidad RecargoEquidadAno(int Ano);
    void CalculaBonificacion(int CodigoOperario, int Ejercicio, int Mes, const QString& TipoNomina,
                             const QString& TipoBonificacion, double PorcentajeBonificacion, bool NominaRegulacion,
                             double& ImporteBonificacion, double& ImporteReduccion, double& ImporteBonificacion126,
                             double& ImporteReduccion126);
    void BonificacionMayores60(int CodigoOperario, int AnoActual, int MesActual, const QString& TipoNomina);
    double BonificacionMayores60126(int CodigoOperario, int AnoActual, int MesActual, const QString& TipoNomina,
                                    double BaseCalculo);
    void PorReduccionCCExceptoIT(int CodigoOperario, int AnoActual, int MesActual, const QString& TipoNomina);
    double PorReduccionCCExceptoIT126(int CodigoOperario, int AnoActual, int MesActual, const QString& TipoNomina);
    void IncrementoContratoInferior7Dias(int CodigoOperario, int AnoActual, int MesActual, const QString& TipoNomina);
    void BonificacionERE(int CodigoOperario, int AnoActual, int MesActual, const QString& TipoNomina);
    void ComprobarMaximoBonificaciones(int CodigoOperario, int AnoActual, int MesActual);

    // ------------------------------------------------ bonus lines and cap
    void CalculaBonificacionesNuevo(int CodigoOperario, int AnoActual, int MesActual, int NumeroContrato,
                                    const QString& TipoNomina);
    void ModificaBonificacion(TQZLTable* Tabla);
    void CalculaBonificacion2(TQZLTable* Tabla, int CodigoOperario, int Ejercicio, int Mes, const QString& TipoNomina,
                              const QString& TipoBonificacion, double PorcentajeBonificacion, bool NominaRegulacion,
                              double& BonificacionAlta, double& BonificacionEnfermedad, double& BonificacionAccidente,
                              double& BonificacionMaternidad, double& BonificacionMaternidadParcial,
                              double& BonificacionRegulacion);
    double BonificacionTramo(TQZLTable* Tabla, const QString& TipoBonificacion, double PorcentajeBonificacion,
                             const QString& Tramo);
    void CalculaBonificacionMaxima(int CodigoOperario, int Ejercicio, int Mes, const QString& TipoNomina,
                                   const QString& TipoBonificacion, double PorcentajeBonificacion,
                                   bool NominaRegulacion, double& ImporteBonificacion, double& ImporteReduccion,
                                   double& ImporteBonificacion126, double& ImporteReduccion126);
    void ComprobarMaximoBonificacionesNuevo(int CodigoOperario, int AnoActual, int MesActual,
                                            const QString& TipoNomina);

    // ------------------------------------------------------------ leave
    double BuscaBaseReguladoraSS(int CodigoOperario, TDateTime FechaInicio);
    double BuscaBaseReguladoraAT(int CodigoOperario, TDateTime FechaInicio);
    double MediaHE12MesesAnteriores(int CodigoOperario, TDateTime FechaInicio);
    bool EsFechaPrimeraBaja(int CodigoOperario, int Ejercicio, TDateTime Fecha, int DesdeDias, int HastaDias,
                            const QString& CodigoBaja);
    void CalculaSubsidios(int CodigoOperario, int Ejercicio, int Mes, const QString& TipoNomina,
                          double& DiasSubsidioEnfermedad, double& DiasSubsidioAccidente,
                          double& DiasSubsidioMaternidad, double& SubsidioEnfermedad, double& SubsidioAccidente,
                          double& SubsidioMaternidad);
    double CalculaImporteDiario(int CodigoOperario, TDateTime Fecha, int CodigoConcepto, int DiasNaturalesMes,
                                int DiasLaborablesMes, int DiasFestivosMes, int DiasTrabajadosMes,
                                int DiasVacacionesMes, bool ConCalendario, double PorcentajeAntiguedad,
                                double ImporteAntiguedad, double PorcentajeReduccionJornada);

    // ---------------------------------------------------------- arrears
    void CalcularBasesAtrasos(int CodigoOperario, int AnoActual, int MesActual, const QString& TipoNomina);
    void CalcularBasesAtrasosAbreviado(int CodigoOperario, int AnoActual, int MesActual, const QString& TipoNomina);
    double BuscaBaseReguladoraSSAtrasos(int CodigoOperario, TDateTime FechaInicio);
    double BuscaBaseReguladoraATAtrasos(int CodigoOperario, TDateTime FechaInicio);
    // Each computation is all or nothing: a failure leaves every payslip as
    // it was and is reported. True when the result was kept.
    bool CalculoPieAtrasos(int CodigoOperario, int AnoActual, int MesActual, const QString& TipoNomina,
                           bool RecalculoSubsidio, double PorcentajeAtrasos);
    bool CalculoPieAtrasosAbreviado(int CodigoOperario, int AnoActual, int MesActual, const QString& TipoNomina,
                                    bool RecalculoSubsidio, double PorcentajeAtrasos);

    // ------------------------------------------------- report values
    double ValoresCalculados(int CodigoOperario, int Ejercicio, int Mes, const QString& TipoNomina,
                             const QString& NombreCampo);
    double CalculaValorDatosAgrupacionInforme(int CodigoOperario, const QString& TiposNomina,
                                              const QString& DatosAgrupacion, TDataSet* Nomina,
                                              const QList<double>& ValorLineasArray);
    double CalculaValorDatosAgrupacionInforme2(int CodigoOperario, int Ejercicio, int DesdeMes, int HastaMes,
                                               const QString& TiposNomina, const QString& DatosAgrupacion,
                                               TDataSet* Nomina, const QList<double>& ValorLineasArray);

    // ------------------------------------------------ payslip by e-mail
    // Mails one employee's payslip of one month as a PDF file (options
    // "Masivo", "No Enviar", "CodigoImpreso=", "TipoDocumento="). True only
    // when the file was made and, unless "No Enviar", the mail went out; the
    // temporary files are gone on every way out.
    bool EnviarNominaPorEMail(int CodigoOperario, int AnoActual, int MesActual, const QString& TipoNomina,
                              const QString& Opciones);

    // The selected base of the last selection.
    double BaseNormalizada = 0;

private:
    // The bonus amounts of a payslip; Maxima selects the maximum's rules for
    // training contracts.
    void Bonificaciones(int CodigoOperario, int Ejercicio, int Mes, const QString& TipoNomina,
                        const QString& TipoBonificacion, double PorcentajeBonificacion, bool NominaRegulacion,
                        bool Maxima, double& ImporteBonificacion, double& ImporteReduccion,
                        double& ImporteBonificacion126, double& ImporteReduccion126);
    bool PrepararBases(int CodigoOperario, int AnoActual, int MesActual, const QString& TipoNomina,
                       DatosBasesCotizacion& x);
    AjustesBases LeerAjustesBases(const DatosBasesCotizacion& x);
    // The normalisation multiple of a contribution type.
    double MultiploNormalizacion(const QString& TipoCotizacion);
    TQZLTable* tabla(const char* nombre, const char* tablaFisica);
    // The company's connection, which the engines are handed.
    db::Connection& Conexion() const;
    bool LocalizarNomina(int CodigoOperario, int AnoActual, int MesActual, const QString& TipoNomina);
    bool EnNomina(int CodigoOperario, int AnoActual, int MesActual, const QString& TipoNomina) const;
    bool ReleerNomina(int CodigoOperario, int AnoActual, int MesActual, const QString& TipoNomina);
    QString CondicionNomina(int CodigoOperario, int Ano, int Mes, const QString& TipoNomina) const;
    void AsegurarParametros();
    void Marcar(const QString& Campo, const QString& Aviso, int CodigoOperario, int Ejercicio, int Mes,
                const QString& TipoNomina);
    QString Seleccionar(const QString& Titulo, int Ancho, const QStringList& Opciones);
    // The footer's steps: the header's sums reset, the lines summed into it
    // (the payslip's key as the header reads it), the bonuses.
    struct ClavePie {
        int Codigo = 0, Ano = 0, Mes = 0;
        QString Tipo;
    };
    bool IniciarPie(int CodigoOperario, int AnoActual, int MesActual, const QString& TipoNomina);
    ClavePie SumarLineasPie(int CodigoOperario, int AnoActual, int MesActual, const QString& TipoNomina);
    void BonificacionesPie(const ClavePie& Clave);
    // The last step of both arrears computations: rates, the PSV line, net pay.
    void CalcularTiposEImportesYLiquidoAtrasos(int CodigoOperario, int AnoActual, int MesActual,
                                               const QString& TipoNomina);
};

extern TMDNominas* MDNominas;
