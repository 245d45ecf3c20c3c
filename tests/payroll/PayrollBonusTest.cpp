// Contribution bonuses of the older system, the bonus lines built from the
// contract's bonus history and their cap at the maximum bonus.
#include "components/QZLTable.h"
#include "genew/helpers/Valores.h"
#include "platform/data/Fields.h"
#include "tests/payroll/PayrollFixture.h"

namespace {

using namespace payrolltest;

// Works out contribution bonuses for one employee with one contract, using rates chosen so that
// each amount can be followed by hand. The helpers write a payslip with a base of 2000 and read
// back its columns or its bonus lines. The tests first cover the single calculations and the cap
// that work on columns of the payslip. They then turn to the lines built in LBONIFIC from the
// history in HBONIFIC, and to the cap that cuts those lines in order. Tables are emptied between
// cases wherever the same keys are written again.
class PayrollBonusTest : public PayrollTest {
protected:
    // It stops early when the parent's SetUp skipped or failed, because the inserts below need the
    // tables the parent prepares.
    void SetUp() override
    {
        PayrollTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // A single row from 2020 serves all the years tested. The yearly surcharge is therefore
        // part of these rates: in 2024 the employer's 24.18 counts as 23.60 and the worker's 4.82
        // as 4.70.
        run("INSERT INTO BASE (FechaVigencia, CCEmpresa, CCOperario, CCEmpresaExceptoIT, CCTotalExceptoIT, MinimoGC8) "
            "VALUES ('2020-01-01', 24.18, 4.82, 20, 22, 50)");
        run("INSERT INTO PERSONAL (CodigoOperario, Nombre, TipoCotizacion, TipoOperario) VALUES (1, 'Op', 'Mensual', "
            "'Mayor 18')");
        run("INSERT INTO HCONTRAT (CodigoOperario, NumeroContrato, CodigoContrato, FechaInicioContrato, "
            "PorcentajeReduccionJornad) VALUES (1, 1, 1, '2015-01-01', 0)");
        run("INSERT INTO CONTRATO (Codigo, TipoContrato, IntervieneCC, IntervieneCP, CuotaObrera, CuotaEmpresarial) "
            "VALUES (1, 'Indefinido', 'SI', 'NO', 'SI', 'SI')");
        parametros("AnoNomina = 2024, MesNomina = 5, NuevoSistemaBonificacion = 'SI'");
    }
    // Extra columns and their values are two parallel lists, so they must agree in number and
    // order. The text is pasted into the statement as it is, and strings or dates must bring their
    // own quotes.
    void nomina(int ano, int mes, const QString& extra = QString(), const QString& valores = QString())
    {
        run(QString("INSERT INTO NOMINA (CodigoOperario, Ano, Mes, TipoNomina, NumeroContrato, CodigoContrato, "
                    "TipoCotizacion, DiasDeAlta, BaseTarifa%1) VALUES (1, %2, %3, '1', 1, 1, 'Mensual', 30, 2000%4)")
                .arg(extra.isEmpty() ? QString() : ", " + extra)
                .arg(ano)
                .arg(mes)
                .arg(valores.isEmpty() ? QString() : ", " + valores));
    }
    // The payslip type is not part of the condition, so this expects a single payslip for the
    // employee in the month.
    double campo(const char* c, int ano = 2024, int mes = 6)
    {
        return TextoANumero(sql(QString("SELECT %1 FROM NOMINA WHERE CodigoOperario = 1 AND Ano = %2 AND Mes = %3")
                                    .arg(c)
                                    .arg(ano)
                                    .arg(mes)));
    }
    // A bonus line of the payslip: its six amounts.
    QString linea(int numero, int ano, int mes)
    {
        QStringList r;
        for (const QString& x :
             sql(QString("SELECT Importe, BonificacionEnfermedad, BonificacionAccidente, BonificacionMaternidad, "
                         "BonificacionMaternidadPar, BonificacionRegulacion FROM LBONIFIC WHERE CodigoOperario = 1 AND "
                         "Ano = %1 AND Mes = %2 AND Linea = %3")
                     .arg(ano)
                     .arg(mes)
                     .arg(numero))
                 .split('|'))
            r << (x.isEmpty() ? "-" : QString::number(TextoANumero(x)));
        // An empty field shows as "-", which keeps a column that was never written apart from a 0.
        return r.join(' ');
    }
};

TEST_P(PayrollBonusTest, TheEquitySurchargeByYear)
{
    struct Case {
        int ano;
        double empresa, operario;
    };
    // No surcharge applies before 2023, and from 2026 on it stays at 0.75 and 0.15. The comparison
    // is exact, so the method must return these very constants.
    for (const Case& c : {Case{2022, 0, 0}, Case{2023, 0.5, 0.1}, Case{2024, 0.58, 0.12}, Case{2025, 0.67, 0.13},
                          Case{2026, 0.75, 0.15}, Case{2030, 0.75, 0.15}}) {
        const TMDNominas::RecargoEquidad r = TMDNominas::RecargoEquidadAno(c.ano);
        EXPECT_EQ(r.Empresa, c.empresa) << c.ano;
        EXPECT_EQ(r.Operario, c.operario) << c.ano;
    }
}

TEST_P(PayrollBonusTest, BonusAmountsOfOnePayslip)
{
    nomina(2024, 6, "BaseRegulacionCC", "1000");
    struct Case {
        const char* tipo;
        double porcentaje;
        bool regulacion;
        double bonificacion, reduccion;
    };
    // Half of 849 is 424.5, and tipo decides whether it goes to the bonus or the reduction output.
    // The regulation case takes 23.60 % of the 1000 alone, 236, and halves it to 118.
    const Case cases[] = {
        // Rate (4.82 - 0.12) + (24.18 - 0.58) = 28.30 on 2000 + 1000: Q = 849.
        {"Bonificacion", 50, false, 424.5, 0},
        {"Reduccion", 50, false, 0, 424.5},
        // A regulation payslip: the employer's share only, on the regulation base.
        {"Bonificacion", 50, true, 118, 0},
    };
    for (const Case& c : cases) {
        // The outputs start at -1, so a zero afterwards must have been written by the call.
        double ib = -1, ir = -1, ib126 = -1, ir126 = -1;
        n().CalculaBonificacion(1, 2024, 6, "1", c.tipo, c.porcentaje, c.regulacion, ib, ir, ib126, ir126);
        EXPECT_NEAR(ib, c.bonificacion, 1e-9) << c.tipo << c.regulacion;
        EXPECT_NEAR(ir, c.reduccion, 1e-9) << c.tipo << c.regulacion;
        EXPECT_EQ(ib126 + ir126, 0.0);
    }
    // Without a regulation base the same rate applies to 2000 alone: 566, of which half is 283.
    run("UPDATE NOMINA SET BaseRegulacionCC = 0");
    double ib = 0, ir = 0, ib126 = 0, ir126 = 0;
    n().CalculaBonificacion(1, 2024, 6, "1", "Bonificacion", 50, false, ib, ir, ib126, ir126);
    EXPECT_NEAR(ib, 283.00, 1e-9);  // R 28.30, Q 566.00
    // No payslip: zeros, no message.
    n().CalculaBonificacion(1, 2024, 7, "1", "Bonificacion", 50, false, ib, ir, ib126, ir126);
    EXPECT_EQ(ib + ir + ib126 + ir126, 0.0);
    EXPECT_TRUE(user().messages.empty()) << s(warnings().join("\n"));
}

TEST_P(PayrollBonusTest, CapOfTheOlderSystem)
{
    // 2022 carries no surcharge: the maximum is 20 % of 2000 = 400; the
    // payslip's own 75 % bonus is 300; the over-60 bonus of 200 is cut to 100.
    run("UPDATE BASE SET CCEmpresa = 20");
    // Takes the worker's share out of the maximum, which leaves the employer's 20 % alone.
    run("UPDATE CONTRATO SET CuotaObrera = 'NO'");
    // The bonuses use up the maximum in turn. The percentage takes 300 of the 400 and the over-60
    // bonus the last 100, so nothing remains for the reduction of 15 or the fixed 50.
    nomina(2022, 6, "TipoBonificacion, PorcentajeBonificacion, ImporteBonificacion60, ImporReduccionCCExceptoIT, "
                    "ImporteBonificacion",
           "'Bonificacion', 75, 200, 15, 50");
    n().ComprobarMaximoBonificaciones(1, 2022, 6);
    EXPECT_NEAR(campo("ImporteBonificacion60", 2022), 100, 1e-9);
    EXPECT_EQ(campo("ImporReduccionCCExceptoIT", 2022), 0.0);
    EXPECT_EQ(campo("ImporteBonificacion", 2022), 0.0);

    // A fixed contract bonus of 100 with a 40 % reduced day: 90 for a
    // contract of 2015, 75 for one of 2005; within the maximum it stays.
    struct Case {
        const char* inicio;
        double importe;
    };
    for (const Case& c : {Case{"2015-03-01", 90}, Case{"2005-03-01", 75}}) {
        run(QString("UPDATE HCONTRAT SET ImporteBonificacion = 100, PorcentajeReduccionJornad = 40, "
                    "FechaInicioContrato = '%1'")
                .arg(c.inicio));
        // The amounts of the previous pass are cleared so that they do not use up the maximum. The
        // 75 % stays on the payslip and takes 300, so 100 is left, enough for either fixed amount.
        run("UPDATE NOMINA SET TipoBonificacion = 'Reduccion', ImporteBonificacion60 = 0, ImporteBonificacion = 0");
        n().ComprobarMaximoBonificaciones(1, 2022, 6);
        EXPECT_NEAR(campo("ImporteBonificacion", 2022), c.importe, 1e-9) << c.inicio;
    }
    // "Ninguna" takes no fixed bonus.
    run("UPDATE NOMINA SET TipoBonificacion = 'Ninguna', ImporteBonificacion = 0");
    n().ComprobarMaximoBonificaciones(1, 2022, 6);
    EXPECT_EQ(campo("ImporteBonificacion", 2022), 0.0);
}

TEST_P(PayrollBonusTest, OverSixtyReductionRegulationAndShortContracts)
{
    // BaseTarifaOperario is 1000 while BaseTarifa is 2000, so the results show that both
    // reductions are taken on the worker's base.
    nomina(2024, 6, "BaseTarifaOperario, PorcentajeBonificacion60, PorReduccionCCExceptoIT, BaseRegulacionCC",
           "1000, 50, 100, 1000");
    n().BonificacionMayores60(1, 2024, 6, "1");
    EXPECT_NEAR(campo("ImporteBonificacion60"), 100, 1e-9);  // 50 % of 20 % of 1000
    n().PorReduccionCCExceptoIT(1, 2024, 6, "1");
    EXPECT_NEAR(campo("ImporReduccionCCExceptoIT"), 220, 1e-9);  // the total rate 22 at 100 %
    // At 100 % the total rate of 22 counts. Below that the employer's 20 does: 20 % of 1000 is
    // 200, and half of it is 100.
    run("UPDATE NOMINA SET PorReduccionCCExceptoIT = 50");
    n().PorReduccionCCExceptoIT(1, 2024, 6, "1");
    EXPECT_NEAR(campo("ImporReduccionCCExceptoIT"), 100, 1e-9);  // half the employer's 20

    // The regulation-file bonus: while the bonus lasts, then not.
    run("UPDATE NOMINA SET BonificacionERE = 7");
    run("INSERT INTO HBONIFIC (CodigoOperario, NumeroContrato, Linea, Tipo, Porcentaje, FechaInicio) VALUES (1, 1, 1, "
        "'28-Bonificaciones por Exped.Regulacion Empleo', 50, '2024-01-01')");
    n().BonificacionERE(1, 2024, 6, "1");
    EXPECT_NEAR(campo("BonificacionERE"), 118, 1e-9);  // 50 % of (24.18 - 0.58) % of 1000
    // An end one day before the end of June already rules out the whole month, and the column is
    // left alone instead of being zeroed. An end on the 30th still counts in full.
    run("UPDATE HBONIFIC SET FechaFin = '2024-06-29'");
    run("UPDATE NOMINA SET BonificacionERE = 7");
    n().BonificacionERE(1, 2024, 6, "1");
    EXPECT_NEAR(campo("BonificacionERE"), 7, 1e-9);
    run("UPDATE HBONIFIC SET FechaFin = '2024-06-30'");
    n().BonificacionERE(1, 2024, 6, "1");
    EXPECT_NEAR(campo("BonificacionERE"), 118, 1e-9);
    // A second such bonus, ended in March and stored before the first: the
    // percentage and the end date are both the first line's.
    run("DELETE FROM HBONIFIC");
    run("INSERT INTO HBONIFIC (CodigoOperario, NumeroContrato, Linea, Tipo, Porcentaje, FechaInicio, FechaFin) VALUES "
        "(1, 1, 2, '28-Bonificaciones por Exped.Regulacion Empleo', 30, '2024-01-01', '2024-03-31')");
    run("INSERT INTO HBONIFIC (CodigoOperario, NumeroContrato, Linea, Tipo, Porcentaje, FechaInicio) VALUES (1, 1, 1, "
        "'28-Bonificaciones por Exped.Regulacion Empleo', 50, '2024-01-01')");
    analizar("HBONIFIC");
    run("UPDATE NOMINA SET BonificacionERE = 7");
    n().BonificacionERE(1, 2024, 6, "1");
    EXPECT_NEAR(campo("BonificacionERE"), 118, 1e-9);

    struct Case {
        int ano;
        const char *nomina, *contrato, *fin;
        double importe;
        const char* queda;
    };
    // The 50 in the first case is MinimoGC8, so the amount is 23.6 % of 150. queda is what remains
    // in the payslip's own field: 0 once a surcharge from the contract has been applied, and the
    // old value when the contract has none or ends in another month.
    const Case cases[] = {
        {2024, "30", "30", "2024-06-20", 35.40, "0"},   // three times 50 at 23.6 %
        {2024, "30", "30", "2024-07-20", 0, "30"},      // ends in another month
        {2024, "10", "0", "2024-06-20", 23.60, "10"},   // 10 % of 23.6 % of 1000
        {2025, "10", "5", "2024-06-20", 5, "0"},        // from 2025 the contract's amount
    };
    for (const Case& c : cases) {
        // Removes the payslip of the previous case, because nomina() would insert the same
        // employee, month and type again.
        run(QString("DELETE FROM NOMINA WHERE Ano = %1").arg(c.ano));
        nomina(c.ano, 6, "BaseTarifaOperario, IncContratoInferior7Dias", QString("1000, '%1'").arg(c.nomina));
        run(QString("UPDATE HCONTRAT SET IncContratoInferior7Dias = '%1', FechaFinalContrato = '%2'")
                .arg(c.contrato)
                .arg(c.fin));
        n().IncrementoContratoInferior7Dias(1, c.ano, 6, "1");
        EXPECT_NEAR(campo("ImporteIncInferior7Dias", c.ano), c.importe, 1e-9) << c.nomina << " " << c.fin;
        EXPECT_EQ(s(sql(QString("SELECT IncContratoInferior7Dias FROM NOMINA WHERE Ano = %1").arg(c.ano))), c.queda);
    }
}

TEST_P(PayrollBonusTest, BonusLinesFromTheHistory)
{
    struct Case {
        const char* nombre;
        int ano, mes;
        const char* historia;  // Tipo, Porcentaje, Importe, FechaInicio, FechaFin, IntervieneCC, IntervieneCP, ClaveColectivo
        const char* tramos;    // extra segments besides "Alta" of the whole month
        int diasAlta;          // days of the "Alta" segment
        int reduccion;         // the contract's working-time reduction
        const char* esperado;  // the six amounts
    };
    // The employer's share except incapacity is 20, and with the worker's 4.70 it makes 24.70 % of
    // 2000 = 494, half of which is 247. The flat rate from the 10th covers 22 days of March: 100 x
    // 22 / 30 = 73.33, written as a negative amount. The strike leaves 25 days out of 30, so 300
    // becomes 250. The first 500 give 23.6 % of 500 = 118.
    const Case cases[] = {
        {"percentage, both shares", 2024, 3, "'07-Bonificacion', 50, 0, '2024-01-01', NULL, 'SI', 'NO', ''", "", 30, 0,
         "283 0 0 0 0 0"},
        {"percentage, employer only", 2024, 3, "'07-Bonificacion', 50, 0, '2024-01-01', NULL, 'SI Empresa', 'NO', ''", "",
         30, 0, "236 0 0 0 0 0"},
        {"percentage except incapacity", 2024, 3, "'07-Bonificacion', 50, 0, '2024-01-01', NULL, 'Excepto IT', 'NO', ''",
         "", 30, 0, "247 0 0 0 0 0"},
        {"flat rate from the 10th", 2024, 3,
         "'31-Reducciones RDL-3/2014', 0, 100, '2024-03-10', '2024-12-31', 'SI', 'NO', ''", "", 30, 0,
         "-73.33 0 0 0 0 0"},
        {"flat rate without end", 2024, 3, "'31-Reducciones RDL-3/2014', 0, 100, '2024-03-10', NULL, 'SI', 'NO', ''", "",
         30, 0, "-100 0 0 0 0 0"},
        {"per day, February 2024", 2024, 2,
         "'13-Bonificacion Centros Especiales Empleo', 0, 300, '2024-01-01', NULL, 'SI', 'NO', ''", "", 30, 0,
         "300 0 0 0 0 0"},
        {"per day, February 2023", 2023, 2,
         "'13-Bonificacion Centros Especiales Empleo', 0, 300, '2023-01-01', NULL, 'SI', 'NO', ''", "", 30, 0,
         "300 0 0 0 0 0"},
        {"per day, a whole March", 2024, 3,
         "'13-Bonificacion Centros Especiales Empleo', 0, 300, '2024-01-01', NULL, 'SI', 'NO', ''", "", 30, 0,
         "300 0 0 0 0 0"},
        {"per day, a five-day total strike", 2024, 3,
         "'13-Bonificacion Centros Especiales Empleo', 0, 300, '2024-01-01', NULL, 'SI', 'NO', ''",
         "'Huelga Total', 5", 25, 0, "250 0 0 0 0 0"},
        {"first 500", 2024, 3, "'34-Tarifa Reducida 500 primeros euros', 0, 500, '2024-01-01', NULL, 'SI', 'NO', ''", "",
         30, 0, "118 0 0 0 0 0"},
        {"first 500 at 40 %", 2024, 3,
         "'34-Tarifa Reducida 500 primeros euros', 0, 500, '2024-01-01', NULL, 'SI', 'NO', ''", "", 30, 60,
         "0 0 0 0 0 0"},
        {"first 500 key 0016", 2024, 3,
         "'22-Bonificacion primeros 500 euros', 0, 500, '2024-01-01', NULL, 'SI', 'NO', '0016'", "", 30, 0,
         "0 0 0 0 0 0"},
        {"regulation file", 2024, 3,
         "'28-Bonificaciones por Exped.Regulacion Empleo', 50, 0, '2024-01-01', NULL, 'SI', 'NO', ''", "", 30, 0,
         "0 0 0 0 0 118"},
        {"outside the vocabulary", 2024, 3, "'99-Otra', 0, 12.5, '2024-01-01', NULL, 'SI', 'NO', ''", "", 30, 0,
         "12.5 0 0 0 0 0"},
    };
    for (const Case& c : cases) {
        // All four tables are filled anew in each case. A history row or segment left behind would
        // add to the next result.
        for (const char* t : {"NOMINA", "LBONIFIC", "HBONIFIC", "LTRAMOS"})
            run(QString("DELETE FROM %1").arg(t));
        run(QString("UPDATE HCONTRAT SET PorcentajeReduccionJornad = %1").arg(c.reduccion));
        nomina(c.ano, c.mes, "BaseRegulacionCC", "1000");
        // Pads the month to two digits, for example '2024-03-01', since the date is written as
        // text.
        const QString primero = QString("'%1-%2-01'").arg(c.ano).arg(c.mes, 2, 10, QChar('0'));
        // Both dates of the segment are the first of the month, because arg() replaces each
        // occurrence of %4. The length of the segment is carried by DiasDeCotizacion, not by the
        // dates.
        run(QString("INSERT INTO LTRAMOS (CodigoOperario, Ano, Mes, TipoNomina, Linea, Tipo, DiasDeCotizacion, "
                    "FechaInicio, FechaFin, ImporteBaseCC) VALUES (1, %1, %2, '1', 1, 'Alta', %3, %4, %4, 2000)")
                .arg(c.ano)
                .arg(c.mes)
                .arg(c.diasAlta)
                .arg(primero));
        // The text holds two values, type and days, for a single marker. An empty string means
        // there is no second segment.
        if (*c.tramos)
            run(QString("INSERT INTO LTRAMOS (CodigoOperario, Ano, Mes, TipoNomina, Linea, Tipo, DiasDeCotizacion, "
                        "FechaInicio, FechaFin) VALUES (1, %1, %2, '1', 2, %3, %4, %4)")
                    .arg(c.ano)
                    .arg(c.mes)
                    .arg(c.tramos)
                    .arg(primero));
        // historia supplies the last eight columns in one piece, so its values must follow the
        // column order given here.
        run(QString("INSERT INTO HBONIFIC (CodigoOperario, NumeroContrato, Linea, Tipo, Porcentaje, Importe, FechaInicio, "
                    "FechaFin, IntervieneCC, IntervieneCP, ClaveColectivo) VALUES (1, 1, 1, %1)")
                .arg(c.historia));
        n().CalculaBonificacionesNuevo(1, c.ano, c.mes, 1, "1");
        EXPECT_EQ(s(linea(1, c.ano, c.mes)), c.esperado) << c.nombre;
    }
    EXPECT_TRUE(user().messages.empty()) << s(warnings().join("\n"));
}

TEST_P(PayrollBonusTest, OnlyTheHistoryThatTouchesTheMonthMakesLines)
{
    nomina(2024, 3);
    // A bonus counts if it starts by the end of March and does not end before the 1st. NULL and
    // the zero date 1899-12-30 both mean that it has no end.
    const char* const historia[] = {
        "1, '99-A', '2023-01-01', '2024-02-29'",  // ends the day before
        "2, '99-B', '2023-01-01', '2024-03-01'",  // ends on the first day
        "3, '99-C', '2023-01-01', NULL",          // no end
        "4, '99-D', '2023-01-01', '1899-12-30'",  // the empty date
        "5, '99-E', '2024-04-01', NULL",          // starts later
    };
    for (const char* h : historia)
        run(QString("INSERT INTO HBONIFIC (CodigoOperario, NumeroContrato, Linea, Tipo, FechaInicio, FechaFin) "
                    "VALUES (1, 1, %1)")
                .arg(h));
    // An old line of the payslip goes.
    run("INSERT INTO LBONIFIC (CodigoOperario, Ano, Mes, TipoNomina, Linea, Tipo) VALUES (1, 2024, 3, '1', 9, 'x')");
    n().CalculaBonificacionesNuevo(1, 2024, 3, 1, "1");
    EXPECT_EQ(s(sql("SELECT Linea FROM LBONIFIC ORDER BY Linea").replace("\r\n", ",")), "2,3,4");
}

TEST_P(PayrollBonusTest, TheCapCutsTheLinesAtTheMaximum)
{
    // A training contract's maximum is its fixed quotas: 100, and the
    // unemployment quotas (5) only for contracts from 18 June 2010.
    run("UPDATE CONTRATO SET TipoContrato = 'Formacion'");
    run("UPDATE BASE SET CCEmpresaAprendizaje = 100, DesempEmpresaAprendizaje = 5");
    struct Case {
        const char* inicio;
        const char* esperado;  // lines 1 to 4
    };
    const Case cases[] = {
        {"2010-06-17", "60 0 0 0 0 0|40 0 0 0 0 0|30 0 0 0 0 0|0 0 0 0 0 0"},
        {"2010-06-18", "60 0 0 0 0 0|45 0 0 0 0 0|30 0 0 0 0 0|0 0 0 0 0 0"},
    };
    for (const Case& c : cases) {
        // Both passes use the same payslip and line keys. The lines must also return to their
        // uncut amounts before the next contract date is tried.
        run("DELETE FROM NOMINA");
        run("DELETE FROM LBONIFIC");
        nomina(2024, 6, "FechaInicioContrato", QString("'%1'").arg(c.inicio));
        const char* const lineas[] = {
            "1, '07-Bonificacion', 60, 0",
            "2, '07-Bonificacion', 50, 5",
            "3, '28-Bonificaciones por Exped.Regulacion Empleo', 30, 0",  // neither counted nor cut
            "4, '07-Bonificacion', 20, 0",
        };
        // Each text gives the line, type, main amount and sickness amount. The four remaining
        // amounts are 0, so a value there afterwards could come only from the cap.
        for (const char* l : lineas)
            run(QString("INSERT INTO LBONIFIC (CodigoOperario, Ano, Mes, TipoNomina, Linea, Tipo, Importe, "
                        "BonificacionEnfermedad, BonificacionAccidente, BonificacionMaternidad, "
                        "BonificacionMaternidadPar, BonificacionRegulacion) VALUES (1, 2024, 6, '1', %1, 0, 0, 0, 0)")
                    .arg(l));
        n().ComprobarMaximoBonificacionesNuevo(1, 2024, 6, "1");
        QStringList r;
        // All four lines are read, including the regulation one, to show that its 30 neither uses
        // up the maximum nor is reduced by it.
        for (int i = 1; i <= 4; ++i)
            r << linea(i, 2024, 6);
        EXPECT_EQ(s(r.join('|')), c.esperado) << c.inicio;
    }
}

// As in the other suite, the parameterised tests need this instantiation in order to run.
VOSKELT_DATAMODULE_BACKENDS(PayrollBonusTest);

}  // namespace
