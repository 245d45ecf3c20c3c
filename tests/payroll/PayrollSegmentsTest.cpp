// The day segments of a payslip and the leave percentage add-on.
#include "components/QZLTable.h"
#include "genew/helpers/Valores.h"
#include "platform/data/Fields.h"
#include "tests/payroll/PayrollFixture.h"

namespace {

using namespace payrolltest;

// Checks how a payslip's month is cut into segments of work, leave and strike, with their days,
// subsidy tier and contribution bases, and how the add-on for leave percentages is summed. Each
// test stores payslips, leaves, calendar days or bonus lines, calls ConstruyeTramos() and then
// reads LTRAMOS back as one text, with segments joined by a bar. The master rows of SetUp() are
// shared by the tests, which add to them or update them. The segments must be built after the rows
// they depend on are written.
class PayrollSegmentsTest : public PayrollTest {
protected:
    void SetUp() override
    {
        PayrollTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        run("INSERT INTO PERSONAL (CodigoOperario, Nombre, TipoCotizacion, TipoOperario) VALUES (1, 'Op', 'Mensual', "
            "'Mayor 18')");
        run("INSERT INTO HCONTRAT (CodigoOperario, NumeroContrato, CodigoContrato, FechaInicioContrato, HorasMes) "
            "VALUES (1, 1, 1, '2020-01-01', 160)");
        run("INSERT INTO CONTRATO (Codigo, TipoContrato, FijoDiscontinuo) VALUES (1, 'Indefinido', 'NO')");
        // This maximum returns as the capped base of the "AT + REP" segment in the test of
        // calendar situations.
        run("INSERT INTO BASE (FechaVigencia, MaximoTrabajadoresMas18) VALUES ('2020-01-01', 4720.50)");
        run("INSERT INTO TSUBSDIO (Codigo, TipoBaja) VALUES ('EC', 'Enfermedad')");
        run("INSERT INTO TSUBSDIO (Codigo, TipoBaja) VALUES ('AT', 'Accidente Trabajo')");
        parametros("FechaCambioEuro = '2002-01-01', AnoNomina = 2025, MesNomina = 3");
    }
    // Payslips get the same bases and hours, so differences between segments come from the dates,
    // leaves and calendar of each test. tipoCotizacion goes to the payslip only; the employee's
    // own record stays Mensual.
    void nomina(int ano, int mes, const char* tipo, const char* desde, const char* hasta,
                const char* tipoCotizacion = "Mensual")
    {
        run(QString("INSERT INTO NOMINA (CodigoOperario, Ano, Mes, TipoNomina, NumeroContrato, CodigoContrato, "
                    "TipoCotizacion, DesdeFecha, HastaFecha, BaseTarifa, BaseATEP, HorasMes, DiasDeAlta) "
                    "VALUES (1, %1, %2, '%3', 1, 1, '%4', '%5', '%6', 3000, 3000, 160, 30)")
                .arg(ano)
                .arg(mes)
                .arg(tipo)
                .arg(tipoCotizacion)
                .arg(desde)
                .arg(hasta));
    }
    // The payslip's segments: type, first and last day, days, tier.
    QString tramos(int ano, int mes, const QString& tipo)
    {
        m().AbrirEIniciarTablaOK(n().LTramos);  // in key order
        QStringList out;
        for (n().LTramos->First(); !n().LTramos->Eof(); n().LTramos->Next()) {
            // Reads the row the table stands on at the moment of the call, so one lambda serves
            // the whole loop.
            auto f = [this](const char* c) { return n().LTramos->FieldByName(c); };
            // LTRAMOS keeps the segments of every payslip built in a test, so those of other
            // months or types are passed over.
            if (f("Ano")->AsInteger() != ano || f("Mes")->AsInteger() != mes || f("TipoNomina")->AsString() != tipo)
                continue;
            out << QString("%1 %2-%3 %4 %5")
                       .arg(f("Tipo")->AsString())
                       .arg(DayOf(f("FechaInicio")->AsDateTime()))
                       .arg(DayOf(f("FechaFin")->AsDateTime()))
                       .arg(f("DiasDeCotizacion")->AsInteger())
                       .arg(f("TramoSubsidiado")->AsString());
        }
        return out.join("|");
    }
    // One text column of the payslip's segments, in line order.
    QString texto(const char* campo)
    {
        // Here no payslip is filtered out, so the answer matches one payslip only while LTRAMOS
        // holds the segments of just that one. bases() has the same condition.
        m().AbrirEIniciarTablaOK(n().LTramos);
        QStringList out;
        for (n().LTramos->First(); !n().LTramos->Eof(); n().LTramos->Next())
            out << n().LTramos->FieldByName(campo)->AsString();
        return out.join("|");
    }
    // One base of the payslip's segments, in line order.
    QString bases(const char* campo)
    {
        m().AbrirEIniciarTablaOK(n().LTramos);  // in key order
        QStringList out;
        // QString::number writes a decimal point under any locale, so the expected texts do not
        // depend on the number format in force.
        for (n().LTramos->First(); !n().LTramos->Eof(); n().LTramos->Next())
            out << QString::number(n().LTramos->FieldByName(campo)->AsFloat(), 'f', 2);
        return out.join("|");
    }
};

TEST_P(PayrollSegmentsTest, IllnessTiersAndARelapse)
{
    nomina(2025, 3, "1", "2025-03-01", "2025-03-31");
    // The leave covers the whole month, so its first 15 days have no tier, days 16 to 20 have 60
    // and the rest 75. The two regulating bases are daily amounts and differ, 50 and 55, to tell
    // the CC and AT columns apart.
    run("INSERT INTO BAJA (CodigoOperario, FechaInicio, FechaFinal, CodigoBaja, BaseReguladoraSS, BaseReguladoraAT) "
        "VALUES (1, '2025-03-01', '2025-03-31', 'EC', 50, 55)");
    startLog();
    n().ConstruyeTramos(1, 2025, 3, "1");
    // The month of 31 days loses its day on the latest leave segment.
    EXPECT_EQ(s(tramos(2025, 3, "1")), "Enfermedad 1-15 15 NO|Enfermedad 16-20 5 60|Enfermedad 21-31 10 75");
    // Days times the daily base: 15 x 50, 5 x 50 and 10 x 50. The last segment spans 11 dates but
    // is paid for 10, so the days lost to the 30-day month lower its base too.
    EXPECT_EQ(s(bases("ImporteBaseCC")), "750.00|250.00|500.00");
    EXPECT_EQ(s(bases("ImporteBaseAT")), "825.00|275.00|550.00");
    EXPECT_TRUE(wasLogged("SELECT TOP 1 TipoNomina FROM NOMINA  WHERE  CodigoOperario = 1 AND Ano = 2025 AND Mes = 3 AND  "
                          "TipoNomina NOT IN ('Extra', 'Atrasos', 'Auxiliar')  AND  TipoNomina NOT LIKE 'Finiquito%'"))
        << s(loggedText());
    // Days are first counted with both ends included, for 1-15 the difference 14 plus 1; the
    // adjustment to 30 is a matter apart.
    EXPECT_TRUE(wasLogged("UPDATE LTRAMOS SET DiasDeCotizacion = CAST((FechaFin - FechaInicio) AS INTEGER) + 1   WHERE  "
                          "CodigoOperario = 1 AND  Ano = 2025 AND  Mes = 3 AND  TipoNomina = '1'"));
    EXPECT_TRUE(user().messages.empty());

    // A relapse whose chain already had 18 days starts on day 19 of the chain.
    run("DELETE FROM BAJA");
    run("INSERT INTO BAJA (CodigoOperario, FechaInicio, FechaFinal, CodigoBaja) VALUES (1, '2025-02-01', '2025-02-18', 'EC')");
    // FechaBajaInicial ties this leave to the one of February. Its 18 days use up the stretch
    // without tier, so 5 and 6 March are days 19 and 20 at 60, and 7 March is day 21 at 75.
    run("INSERT INTO BAJA (CodigoOperario, FechaInicio, FechaFinal, CodigoBaja, FechaBajaInicial) "
        "VALUES (1, '2025-03-05', '2025-03-31', 'EC', '2025-02-01')");
    // Building again replaces the earlier segments of the same payslip, as the next check finds
    // only the new ones.
    n().ConstruyeTramos(1, 2025, 3, "1");
    EXPECT_EQ(s(tramos(2025, 3, "1")), "Alta 1-4 4 NO|Enfermedad 5-6 2 60|Enfermedad 7-31 24 75");
}

TEST_P(PayrollSegmentsTest, ThirtyDayMonths)
{
    nomina(2023, 2, "1", "2023-02-01", "2023-02-28");
    nomina(2025, 3, "1", "2025-03-01", "2025-03-31");
    nomina(2025, 4, "1", "2025-04-01", "2025-04-30");
    // Only the payslip says Autonomo, while the employee stays Mensual, so the empty result shows
    // that the payslip's own contribution type decides.
    nomina(2025, 5, "1", "2025-05-01", "2025-05-31", "Autonomo");
    n().ConstruyeTramos(1, 2023, 2, "1");
    n().ConstruyeTramos(1, 2025, 3, "1");
    n().ConstruyeTramos(1, 2025, 4, "1");
    n().ConstruyeTramos(1, 2025, 5, "1");
    // A full month counts as 30 days whatever its length: February gains two, March loses one and
    // April stays as it is.
    EXPECT_EQ(s(tramos(2023, 2, "1")), "Alta 1-28 30 NO");
    EXPECT_EQ(s(tramos(2025, 3, "1")), "Alta 1-31 30 NO");
    EXPECT_EQ(s(tramos(2025, 4, "1")), "Alta 1-30 30 NO");
    EXPECT_EQ(s(tramos(2025, 5, "1")), "");
}

TEST_P(PayrollSegmentsTest, CalendarSituationsAndTheCap)
{
    nomina(2025, 3, "1", "2025-03-01", "2025-03-31");
    run("UPDATE PERSONAL SET BaseRegulacionAT = 3000");
    run("INSERT INTO BAJA (CodigoOperario, FechaInicio, FechaFinal, CodigoBaja, BaseReguladoraSS, BaseReguladoraAT) "
        "VALUES (1, '2025-03-12', '2025-03-31', 'AT', 40, 45)");
    run("INSERT INTO CALENOPE (CodigoOperario, Fecha, Situacion) VALUES (1, '2025-03-05', 'Huelga Total')");
    for (int d : {20, 21, 22})
        run(QString("INSERT INTO CALENOPE (CodigoOperario, Fecha, Situacion) VALUES (1, '2025-03-%1', "
                    "'Accidente Trabajo + REP')")
                .arg(d));
    // The 3000 of the payslip is shared over the 11 days at work: 3000 / 11 x 4 = 1090.91 and x 7
    // = 1909.09. Accident days take the daily 40 instead: 7, 3 and 8 days give 280, 120 and 320.
    n().ConstruyeTramos(1, 2025, 3, "1");
    // The accident day itself is a working day.
    EXPECT_EQ(s(tramos(2025, 3, "1")), "Alta 1-4 4 NO|Huelga Total 5-5 1 NO|Alta 6-12 7 NO|Accidente Trabajo 13-19 7 75|"
                                       "AT + REP 20-22 3 75|Accidente Trabajo 23-31 8 75");
    // A strike day contributes nothing; the accident segments are capped by
    // the maximum accident base ("AT + REP " in the statement, with its blank).
    EXPECT_EQ(s(bases("ImporteBaseCC")), "1090.91|0.00|1909.09|280.00|120.00|320.00");
    // Only the segment that combines accident and REP has a partial accident base, and it is held
    // at the 4720.50 of the BASE row.
    EXPECT_EQ(s(bases("ImporteBaseATParcial")), "0.00|0.00|0.00|0.00|4720.50|0.00");
}

TEST_P(PayrollSegmentsTest, LeaveCodesSuccessionsReductionAndBonusTags)
{
    struct Baja {
        const char* codigo;
        const char* desde;
        const char* hasta;
    };
    struct Case {
        const char* nombre;
        int reduccion;
        std::vector<Baja> bajas;
        const char* bonificacion;  // bonus line type from the 15th (20th for maternity), or none
        const char* tramos;
        const char* soloEmpresa;
        // Defaulted so that only the last case has to name it.
        const char* cabecera = "NO";  // the payslip's employer-only contribution
    };
    const Case cases[] = {
        // An unpaid leave code keeps its type but loses the tiers and is paid by the employer alone.
        {"sin subsidio", 0, {{"EC Sin Subsidio", "2025-03-01", "2025-03-31"}}, nullptr, "Enfermedad 1-31 30 NO", "SI"},
        {"s/subsidio", 0, {{"EC S/Subsidio", "2025-03-01", "2025-03-31"}}, nullptr, "Enfermedad 1-31 30 NO", "SI"},
        // Reduced working time: the month keeps its 31 days.
        {"reducción", 50, {{"EC", "2025-03-01", "2025-03-31"}}, nullptr,
         "Enfermedad 1-15 15 NO|Enfermedad 16-20 5 60|Enfermedad 21-31 11 75", "NO|NO|NO"},
        // A maternity leave that follows another starts a segment of its own.
        {"maternidad sucesiva", 0, {{"MA", "2025-03-01", "2025-03-10"}, {"MA", "2025-03-11", "2025-03-31"}}, nullptr,
         "Maternidad 1-10 10 NO|Maternidad 11-31 20 NO", "SI|SI"},
        {"maternidad bonificada", 0, {{"MA", "2025-03-01", "2025-03-31"}}, "07-Bonificacion Maternidad",
         "Maternidad 1-19 19 NO|Maternidad 20-31 11 NO", "SI|SI"},
        // The tag of a successive maternity is kept under the maternity bonus.
        {"sucesiva bonificada", 0, {{"MA", "2025-03-01", "2025-03-10"}, {"MA", "2025-03-11", "2025-03-31"}},
         "07-Bonificacion Maternidad", "Maternidad 1-10 10 NO|Maternidad 11-31 20 NO", "SI|SI"},
        // Bonus tags split the days at work without showing in the type.
        {"bonificación", 0, {}, "24-Bonificacion I + D + I", "Alta 1-14 14 NO|Alta 15-31 16 NO", "NO|NO"},
        {"exoneración", 0, {}, "Exoneracion de Cuotas", "Alta 1-14 14 NO|Alta 15-31 16 NO", "NO|NO"},
        // An employer-only payslip stays so on its leave days.
        {"solo empresa", 0, {{"EC", "2025-03-10", "2025-03-31"}}, nullptr,
         "Alta 1-9 9 NO|Enfermedad 10-24 15 NO|Enfermedad 25-29 5 60|Enfermedad 30-31 1 75", "SI|SI|SI|SI", "SI"},
    };
    run("INSERT INTO TSUBSDIO (Codigo, TipoBaja) VALUES ('EC Sin Subsidio', 'Enfermedad')");
    run("INSERT INTO TSUBSDIO (Codigo, TipoBaja) VALUES ('EC S/Subsidio', 'Enfermedad')");
    run("INSERT INTO TSUBSDIO (Codigo, TipoBaja) VALUES ('MA', 'Maternidad')");
    // One payslip serves all the cases; between them only its leaves, bonus lines, contract
    // reduction and header flag change.
    nomina(2025, 3, "1", "2025-03-01", "2025-03-31");
    for (const Case& c : cases) {
        run("DELETE FROM BAJA");
        run("DELETE FROM LBONIFIC");
        // Written in every round, also when it is 0, so that the 50 of the reduced-time case does
        // not reach the cases after it.
        run(QString("UPDATE HCONTRAT SET PorcentajeReduccionJornad = %1").arg(c.reduccion));
        run(QString("UPDATE NOMINA SET CotExclusivamenteEmpresa = '%1'").arg(c.cabecera));
        for (const Baja& b : c.bajas)
            run(QString("INSERT INTO BAJA (CodigoOperario, FechaInicio, FechaFinal, CodigoBaja) VALUES (1, '%1', '%2', "
                        "'%3')")
                    .arg(b.desde, b.hasta, b.codigo));
        // A null pointer means no bonus line. In the maternity case the 20th cuts 1-31 into 1-19
        // and 20-31, while in the successive one the second leave, 11-31, stays whole.
        if (c.bonificacion)
            run(QString("INSERT INTO LBONIFIC (CodigoOperario, Ano, Mes, TipoNomina, Linea, Tipo, FechaInicio, "
                        "Porcentaje) VALUES (1, 2025, 3, '1', 1, '%1', '%2', 40)")
                    .arg(c.bonificacion, c.bajas.empty() ? "2025-03-15" : "2025-03-20"));
        // The percentage was changed by a statement behind the table's back, so the open dataset
        // is refreshed before the segments are built from it.
        m().AbrirEIniciarTablaOK(n().HContrato);
        n().HContrato->Refresh();
        n().ConstruyeTramos(1, 2025, 3, "1");
        EXPECT_EQ(s(tramos(2025, 3, "1")), c.tramos) << c.nombre;
        EXPECT_EQ(s(texto("CotExclusivamenteEmpresa")), c.soloEmpresa) << c.nombre;
    }
    EXPECT_TRUE(user().messages.empty());
}

TEST_P(PayrollSegmentsTest, ASettlementIsOneSegmentAtWork)
{
    nomina(2025, 3, "Finiquito", "2025-03-01", "2025-03-20");
    run("INSERT INTO BAJA (CodigoOperario, FechaInicio, FechaFinal, CodigoBaja) VALUES (1, '2025-03-05', '2025-03-10', 'EC')");
    run("INSERT INTO CALENOPE (CodigoOperario, Fecha, Situacion) VALUES (1, '2025-03-07', 'Huelga Total')");
    // Leave and strike both fall inside the settlement's dates and must leave no trace: one
    // segment with the 20 calendar days and the whole base of 3000.
    n().ConstruyeTramos(1, 2025, 3, "Finiquito");
    EXPECT_EQ(s(tramos(2025, 3, "Finiquito")), "Alta 1-20 20 NO");
    EXPECT_EQ(s(bases("ImporteBaseCC")), "3000.00");
}

TEST_P(PayrollSegmentsTest, LeavePercentageAddOn)
{
    // Lines are written for employee 1 in 2025. porcentaje is the part already covered, so the
    // add-on works with what is missing up to 100.
    auto linea = [this](int mes, const char* tipo, int l, int concepto, double cantidad, double porcentaje) {
        run(QString("INSERT INTO LNOMINA (CodigoOperario, Ano, Mes, TipoNomina, Linea, NumeroConcepto, Cantidad, "
                    "Porcentaje) VALUES (1, 2025, %1, '%2', %3, %4, %5, %6)")
                .arg(mes)
                .arg(tipo)
                .arg(l)
                .arg(concepto)
                .arg(cantidad)
                .arg(porcentaje));
    };
    linea(3, "1", 1, 101, 10, 60);   // 10 × 40 % of 3.333
    linea(3, "1", 2, 102, 5, 75);    // 5 × 25 %
    linea(3, "1", 3, 103, 5, 0);     // not a subsidy concept counted here
    // An arrears line must not count, though its concept is 101 and its month lies in the range;
    // its 5 days at 100 % would add about 16.67.
    linea(3, "Atrasos", 1, 101, 5, 0);
    linea(6, "1", 1, 101, 5, 0);     // outside the months
    // Each line is rounded to cents before adding: 10 x 0.40 x 3.333 gives 13.33 and 5 x 0.25 x
    // 3.333 gives 4.17. Rounding nothing would give 17.49825, outside the tolerance.
    EXPECT_NEAR(n().AgregaPorcentajesBaja(1, 2025, 1, 2025, 4, 3.333), 13.33 + 4.17, 1e-9);
    // An employee without lines gives exactly 0.
    EXPECT_EQ(n().AgregaPorcentajesBaja(2, 2025, 1, 2025, 4, 3.333), 0.0);
}

// The parameter of the suite comes from here; without an instantiation googletest would not run
// these tests.
VOSKELT_DATAMODULE_BACKENDS(PayrollSegmentsTest);

}  // namespace
