// Leave figures: regulatory bases (ordinary and in arrears, from the
// auxiliary payslip or the leave records), the overtime average, the day of
// an accumulated leave, the subsidies of a payslip and a concept's day amount.
#include "genew/helpers/Valores.h"
#include "platform/core/TDateTime.h"
#include "tests/payroll/PayrollFixture.h"

namespace {

using namespace payrolltest;

// Seeds one monthly-paid employee, number 1, with a permanent contract and full working hours,
// then checks the leave figures the payroll module computes from payslip, leave, calendar and
// concept rows that each test writes itself. The tests insert with plain SQL and then call the
// module, so a figure changes only through the rows or parameters a test sets.
class PayrollLeaveTest : public PayrollTest {
protected:
    void SetUp() override
    {
        PayrollTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it has to
        // be asked for here. Without this the inserts would run on a fixture that was never
        // completed.
        if (IsSkipped() || HasFatalFailure())
            return;
        // In force from 2020, so it covers the 2024 dates used below.
        run("INSERT INTO BASE (FechaVigencia, CCEmpresa) VALUES ('2020-01-01', 24.18)");
        run("INSERT INTO PERSONAL (CodigoOperario, Nombre, TipoCotizacion, CodigoCategoria, CodigoCalendario, "
            "FechaAntiguedad, CodigoTablaAntiguedad) VALUES (1, 'Op', 'Mensual', 1, 1, '2015-01-01', 'I')");
        run("INSERT INTO HCONTRAT (CodigoOperario, NumeroContrato, CodigoContrato, FechaInicioContrato, "
            "PorcentajeReduccionJornad) VALUES (1, 1, 1, '2015-01-01', 0)");
        run("INSERT INTO CONTRATO (Codigo, TipoContrato, FijoDiscontinuo) VALUES (1, 'Indefinido', 'NO')");
        parametros("AnoNomina = 2024, MesNomina = 5");
    }
    // Columns and values are pasted into the SQL as they come, so both lists must have the same
    // length and order, and text values must bring their own quotes. The employee and the contract
    // are fixed at 1 to match SetUp.
    void nomina(int ano, int mes, const QString& tipo, const QString& columnas, const QString& valores)
    {
        run(QString("INSERT INTO NOMINA (CodigoOperario, Ano, Mes, TipoNomina, NumeroContrato, CodigoContrato, %1) "
                    "VALUES (1, %2, %3, '%4', 1, 1, %5)")
                .arg(columnas)
                .arg(ano)
                .arg(mes)
                .arg(tipo)
                .arg(valores));
    }
    static TDateTime d(int a, int m, int dia) { return EncodeDate(a, m, dia); }
};

TEST_P(PayrollLeaveTest, RegulatoryBaseOfTheMonthBefore)
{
    // A leave of 10 January 2024 reads December 2023.
    nomina(2023, 12, "1", "DiasDeAlta, BaseTarifa, BaseATNormalizada", "30, 1500, 1200");
    // The arrears add to the ordinary payslip, but their 30 days do not: 1500 / 30 + 60 / 30 = 52,
    // where dividing by 60 days would give 26.
    nomina(2023, 12, "Atrasos", "DiasDeAlta, BaseTarifa, BaseATNormalizada", "30, 60, 60");
    // The 9999 in this row and the next is a marker: if either payslip type were counted, the base
    // would rise by 333.30.
    nomina(2023, 12, "Auxiliar", "DiasDeAlta, BaseTarifa, BaseATNormalizada", "30, 9999, 9999");
    nomina(2023, 12, "Extra", "DiasDeAlta, BaseTarifa, BaseATNormalizada", "30, 9999, 9999");
    struct Case {
        const char* ultima;
        double ss, at;
    };
    // With NO both payslips count, so the accident base is 1200 / 30 + 60 / 30 = 42. With SI just
    // the arrears payslip remains, and both bases become 60 / 30 = 2.
    for (const Case& c : {Case{"NO", 52, 42}, Case{"SI", 2, 2}}) {
        parametros(QString("BaseReguladoraUltNomina = '%1'").arg(c.ultima));
        EXPECT_DOUBLE_EQ(n().BuscaBaseReguladoraSS(1, d(2024, 1, 10)), c.ss) << c.ultima;
        EXPECT_DOUBLE_EQ(n().BuscaBaseReguladoraAT(1, d(2024, 1, 10)), c.at) << c.ultima;
    }
    // Finding a payslip must be silent; this also makes the count of one message below belong to
    // the failed look-up alone.
    EXPECT_TRUE(user().messages.empty());
    // No payslip in the month before: told, and 0.
    EXPECT_EQ(n().BuscaBaseReguladoraSS(1, d(2024, 3, 10)), 0);
    ASSERT_EQ(user().messages.size(), 1u);
    EXPECT_EQ(s(user().messages[0].text), "¡ No existe nómina del mes anterior de la baja !");
}

TEST_P(PayrollLeaveTest, RegulationDaysCountOnlyUnderAFullMeasure)
{
    // The two day counts are kept apart so that the divisor shows in the result: 1500 / 20 = 75
    // without the regulation days, 1500 / (20 + 10) = 50 with them.
    nomina(2024, 2, "1", "DiasDeAlta, DiasRegulacion, BaseTarifa", "20, 10, 1500");
    for (const auto& [medida, base] : {std::pair{"50", 75.0}, std::pair{"100", 50.0}}) {
        // QString::arg replaces only a percent sign followed by a digit, so the one in front of
        // RegulacionEmpleo stays in the stored text.
        run(QString("UPDATE PERSONAL SET Instrucciones = '%RegulacionEmpleo=%1'").arg(medida));
        EXPECT_DOUBLE_EQ(n().BuscaBaseReguladoraSS(1, d(2024, 3, 1)), base) << medida;
    }
}

TEST_P(PayrollLeaveTest, OvertimeAverageConvertsPesetaPayslips)
{
    // Moving the changeover date to January 2024 makes the December 2023 payslip a peseta one and
    // leaves February 2024 in euros.
    parametros("FechaCambioEuro = '2024-01-01'");
    nomina(2023, 2, "1", "DiasDeAlta, BaseHEE", "30, 5000");  // thirteen months before: outside
    // 16638.6 / 166.386 = 100 euros, at the fixed rate of the peseta.
    nomina(2023, 12, "1", "DiasDeAlta, BaseHEE, BaseHENE", "30, 16638.6, 0");  // 100.00 in pesetas
    nomina(2024, 2, "1", "DiasDeAlta, BaseHEE, BaseHENE", "30, 30, 20");
    // Counting the 30 days of this row would make 90 days and an average of 1.67 instead of 2.5.
    nomina(2024, 2, "6", "DiasDeAlta, BaseHEE", "30, 0");     // no days of its own
    nomina(2024, 2, "Auxiliar", "DiasDeAlta, BaseHEE", "30, 900");
    // The sum is 100 from December plus 30 + 20 from February, 150 in all, over 30 + 30 days: 2.5
    // a day.
    EXPECT_DOUBLE_EQ(n().MediaHE12MesesAnteriores(1, d(2024, 3, 10)), 2.5);
    // No payslip falls in the twelve months before this date, so there are no days to divide by
    // and the answer is 0.
    EXPECT_EQ(n().MediaHE12MesesAnteriores(1, d(2020, 3, 10)), 0);
}

TEST_P(PayrollLeaveTest, DayOfAnAccumulatedLeave)
{
    // Written latest first: the days must still add up in order of start.
    run("INSERT INTO BAJA (CodigoOperario, FechaInicio, FechaFinal, CodigoBaja) VALUES (1, '2024-03-20', NULL, 'E')");
    // If this relapse were counted, its 5 days would push 25 March from day 16 to day 21.
    run("INSERT INTO BAJA (CodigoOperario, FechaInicio, FechaFinal, CodigoBaja, FechaBajaInicial) VALUES (1, "
        "'2024-02-01', '2024-02-05', 'E', '2023-11-01')");  // a relapse of last year's leave
    run("INSERT INTO BAJA (CodigoOperario, FechaInicio, FechaFinal, CodigoBaja) VALUES (1, '2024-03-01', '2024-03-10', "
        "'E')");
    // Another leave code, so its 9 days must stay out of a count made for E.
    run("INSERT INTO BAJA (CodigoOperario, FechaInicio, FechaFinal, CodigoBaja) VALUES (1, '2024-01-01', '2024-01-09', "
        "'A')");
    struct Case {
        int desde, hasta;
        bool r;
    };
    // Logging starts after the inserts, so the statements searched below come from the calls under
    // test.
    startLog();
    // 25 March is day 16: the 10 days of 1 to 10 March, plus 6 from 20 to 25 March in the open
    // leave. Both ends of the range count, as 16 to 16 shows, while the ranges on either side, 1
    // to 15 and 21 to 999, must fail.
    for (const Case& c : {Case{4, 20, true}, Case{16, 16, true}, Case{21, 999, false}, Case{1, 15, false}})
        EXPECT_EQ(n().EsFechaPrimeraBaja(1, 2024, d(2024, 3, 25), c.desde, c.hasta, "E"), c.r) << c.desde;
    // The engine may return rows in date order by chance, so the order clause itself is looked for
    // in the log.
    EXPECT_TRUE(wasLogged("ORDER BY FechaInicio")) << s(loggedText());
    // A date between two leaves lies in none.
    EXPECT_FALSE(n().EsFechaPrimeraBaja(1, 2024, d(2024, 3, 15), 0, 999, "E"));
}

TEST_P(PayrollLeaveTest, SubsidiesOfAPayslip)
{
    // Writes lines of payslip type 1 of June 2024. No NOMINA row is added, so the subsidies have
    // to come from the lines alone.
    const auto linea = [this](int l, int concepto, double cantidad, double importe) {
        run(QString("INSERT INTO LNOMINA (CodigoOperario, Ano, Mes, TipoNomina, Linea, NumeroConcepto, Cantidad, Importe) "
                    "VALUES (1, 2024, 6, '1', %1, %2, %3, %4)")
                .arg(l)
                .arg(concepto)
                .arg(cantidad)
                .arg(importe));
    };
    linea(1, 101, 5, 100);
    // A second line of concept 101, so quantities and amounts have to be summed: 5 + 3 = 8 and 100
    // + 60.5 = 160.5.
    linea(2, 101, 3, 60.5);
    linea(3, 103, 10, 400);
    // Concept 104 must not leak into any of the totals checked below.
    linea(4, 104, 7, 70);
    // Starting at -1 tells a total left alone from one set to 0.
    double de = -1, da = -1, dm = -1, se = -1, sa = -1, sm = -1;
    n().CalculaSubsidios(1, 2024, 6, "1", de, da, dm, se, sa, sm);
    EXPECT_EQ(de, 8);
    EXPECT_EQ(se, 160.5);
    EXPECT_EQ(dm, 10);
    EXPECT_EQ(sm, 400);
    // No accident lines: the caller's values stay.
    EXPECT_EQ(da, -1);
    EXPECT_EQ(sa, -1);
}

TEST_P(PayrollLeaveTest, DailyAmountOfAConcept)
{
    // With EsPorcentaje at NO the 2 is an amount, not a percentage. The employee, there since
    // 2015, has passed the 5 years by June 2024.
    run("INSERT INTO ANTIGUED (Codigo, Anos1, Porcentaje1, EsPorcentaje) VALUES ('I', 5, 2, 'NO')");
    run("INSERT INTO CALENDAR (Codigo, Fecha, EsDiaTrabajado, EsDiaFestivo, EsDiaVacaciones) VALUES (1, '2024-06-10', "
        "'SI', 'NO', 'NO')");
    run("INSERT INTO CALENDAR (Codigo, Fecha, EsDiaTrabajado, EsDiaFestivo, EsDiaVacaciones) VALUES (1, '2024-06-09', "
        "'NO', 'SI', 'NO')");
    run("INSERT INTO CONCCATE (CodigoCategoria, NumeroConcepto, Importe, TipoConcepto, IntervieneAntiguedad, "
        "BaseAntiguedad) VALUES (1, 1, 1500, 'Mes Natural', 'NO', 0)");
    run("INSERT INTO CONCCATE (CodigoCategoria, NumeroConcepto, Importe, TipoConcepto, IntervieneAntiguedad, "
        "BaseAntiguedad) VALUES (1, 2, 40, 'Día Trabajado', 'NO', 0)");
    run("INSERT INTO CONCCATE (CodigoCategoria, NumeroConcepto, Importe, TipoConcepto, IntervieneAntiguedad, "
        "BaseAntiguedad) VALUES (1, 3, 600, 'Mes Trabajado', 'SI', 0)");
    // The employee's own concept comes before the category's.
    run("INSERT INTO CONCOPER (CodigoOperario, NumeroConcepto, Importe, TipoConcepto, IntervieneAntiguedad, "
        "BaseAntiguedad) VALUES (1, 4, 10, 'Día Natural', 'NO', 0)");
    // If this row won over the employee's own, concept 4 would give 99 + 2 = 101 instead of 10 + 2
    // = 12.
    run("INSERT INTO CONCCATE (CodigoCategoria, NumeroConcepto, Importe, TipoConcepto, IntervieneAntiguedad, "
        "BaseAntiguedad) VALUES (1, 4, 99, 'Día Natural', 'NO', 0)");
    struct Case {
        const char* nombre;
        int concepto, dia;
        double reduccion;
        const char* desactiva;
        double r;
    };
    // Concept 1 gives 1500 / 30 + 2 of seniority = 52. A reduction of 50 halves the whole,
    // seniority included: 26. A concept that does not exist gives 0, not the bare seniority.
    const Case cases[] = {
        {"monthly concept 1 with seniority", 1, 10, 0, "NO", 52},
        {"the same, half a day", 1, 10, 50, "NO", 26},
        {"reduction switched off", 1, 10, 50, "SI", 52},
        {"worked-day concept on a worked day", 2, 10, 0, "NO", 40},
        {"the same on a holiday", 2, 9, 0, "NO", 0},
        {"monthly worked concept: 600 / 20 + 0", 3, 10, 0, "NO", 30},
        // A monthly concept on a day it does not cover carries nothing.
        {"monthly worked concept on a day off", 3, 9, 0, "NO", 0},
        {"the employee's own day concept plus seniority", 4, 10, 0, "NO", 12},
        {"no such concept", 9, 10, 0, "NO", 0},
    };
    for (const Case& c : cases) {
        parametros(QString("DesactivaRedConceptos = '%1'").arg(c.desactiva));
        // Of the numbers passed, 30 divides the monthly natural concept and 20 the monthly worked
        // one. They stay the same for all cases, so just the day, the concept, the reduction and
        // the switch decide the result.
        EXPECT_DOUBLE_EQ(n().CalculaImporteDiario(1, d(2024, 6, c.dia), c.concepto, 30, 22, 8, 20, 0, true, 0, 0,
                                                  c.reduccion),
                         c.r)
            << c.nombre;
    }
    // Concept 1 gave 52 on this same day, so the 0 comes from the missing calendar alone.
    run("UPDATE PERSONAL SET CodigoCalendario = NULL");
    EXPECT_EQ(n().CalculaImporteDiario(1, d(2024, 6, 10), 1, 30, 22, 8, 20, 0, true, 0, 0, 0), 0);
}

// ------------------------------------------------------ arrears look-ups

TEST_P(PayrollLeaveTest, ArrearsRegulatoryBasesFromTheAuxiliaryPayslip)
{
    // Tariff and accident bases carry the same amounts, so wherever the two results differ, the
    // rule differs and not the data.
    nomina(2023, 12, "Auxiliar", "DiasDeAlta, DiasRegulacion, BaseTarifa, BaseRegulacionCC, BaseATNormalizada, "
                                 "BaseRegulacionAT", "30, 5, 1500, 250, 1500, 250");
    struct Case {
        const char* nombre;
        double reduccionJornada;
        const char* fijoDiscontinuo;
        double ss, at;
    };
    // 58.33 is (1500 + 250) / 30 rounded to two decimals; the unrounded quotient would fail the
    // comparison. Note that 50 fits both 1500 / 30 and 1750 / 35, so the full-day case does not
    // tell these two apart.
    const Case cases[] = {
        {"full day", 0, "NO", 50, 50},
        {"reduced day", 20, "NO", 58.33, 58.33},
        // Only the accident base looks at the contract type.
        {"full day, seasonal contract type", 0, "SI", 50, 58.33},
    };
    for (const Case& c : cases) {
        run(QString("UPDATE HCONTRAT SET PorcentajeReduccionJornad = %1").arg(c.reduccionJornada));
        run(QString("UPDATE CONTRATO SET FijoDiscontinuo = '%1'").arg(c.fijoDiscontinuo));
        // The updates above go straight to the database, past the module's open tables, so both
        // are read again before the look-ups.
        n().Contrato->Refresh();
        n().HContrato->Refresh();
        EXPECT_DOUBLE_EQ(n().BuscaBaseReguladoraSSAtrasos(1, d(2024, 1, 10)), c.ss) << c.nombre;
        EXPECT_DOUBLE_EQ(n().BuscaBaseReguladoraATAtrasos(1, d(2024, 1, 10)), c.at) << c.nombre;
    }
    // A payslip of no days gives no base.
    run("UPDATE NOMINA SET DiasDeAlta = 0, DiasRegulacion = 0");
    EXPECT_EQ(n().BuscaBaseReguladoraSSAtrasos(1, d(2024, 1, 10)), 0);
    EXPECT_EQ(n().BuscaBaseReguladoraATAtrasos(1, d(2024, 1, 10)), 0);
    // Unlike the ordinary look-up, which warns when it finds no payslip, these stay quiet even
    // when they return 0.
    EXPECT_TRUE(user().messages.empty());
}

TEST_P(PayrollLeaveTest, ArrearsRegulatoryBasesFromTheLeaveRecords)
{
    // No payslip exists in this test, so the bases can only come from these leaves. The two
    // columns differ by 1 to expose a mix-up between them.
    run("INSERT INTO BAJA (CodigoOperario, FechaInicio, CodigoBaja, BaseReguladoraSS, BaseReguladoraAT) VALUES (1, "
        "'2024-03-01', 'E', 40, 41)");
    run("INSERT INTO BAJA (CodigoOperario, FechaInicio, CodigoBaja, BaseReguladoraSS, BaseReguladoraAT) VALUES (1, "
        "'2024-06-01', 'E', 45, 46)");
    struct Case {
        TDateTime inicio;
        double ss, at;
    };
    // The latest leave started on or before the date wins: 15 May still takes the one of March, 1
    // June already takes the one starting that day, and 1 February precedes both and gives 0.
    for (const Case& c : {Case{d(2024, 5, 15), 40, 41}, Case{d(2024, 6, 1), 45, 46}, Case{d(2024, 2, 1), 0, 0}}) {
        EXPECT_EQ(n().BuscaBaseReguladoraSSAtrasos(1, c.inicio), c.ss) << DateToStr(c.inicio).toStdString();
        EXPECT_EQ(n().BuscaBaseReguladoraATAtrasos(1, c.inicio), c.at) << DateToStr(c.inicio).toStdString();
    }
}

TEST_P(PayrollLeaveTest, BasesOfAnArrearsPayslip)
{
    // 2000 + 300 = 2300 for the first four bases; the overtime base of 100 is added only in the
    // last two, giving 2400.
    nomina(2024, 6, "Atrasos", "RemuneracionTotal, ProrrataPE, BaseHEE", "2000, 300, 100");
    n().CalcularBasesAtrasos(1, 2024, 6, "Atrasos");
    const QString r = sql("SELECT BaseTotalCotizacion, BaseATNormalizada, BaseTarifa, BaseTarifaOperario, BaseATEP, "
                          "BaseATEPOperario FROM NOMINA WHERE TipoNomina = 'Atrasos'");
    QStringList v;
    // Each cell is turned into a number and back, so that trailing decimals written by one backend
    // or another do not matter.
    for (const QString& x : r.split('|'))
        v << QString::number(TextoANumero(x));
    EXPECT_EQ(v.join(' '), "2300 2300 2300 2300 2400 2400");
    // A payslip that does not exist is not made.
    const QString antes = sql("SELECT * FROM NOMINA");
    n().CalcularBasesAtrasosAbreviado(1, 2024, 7, "Atrasos");
    // Comparing the whole table also proves that the June payslip was left as it was.
    EXPECT_EQ(s(sql("SELECT * FROM NOMINA")), s(antes));
}

// Runs each test above once for every backend the macro lists, so the SQL in them has to suit all
// of those.
VOSKELT_DATAMODULE_BACKENDS(PayrollLeaveTest);

}  // namespace
