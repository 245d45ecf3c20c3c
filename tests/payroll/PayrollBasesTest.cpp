// The BASE row in force, base limits, payroll rounding, normalisation, the
// additional solidarity tranches, the accident premium and net pay.
#include "components/QZLTable.h"
#include "genew/helpers/Valores.h"
#include "platform/data/Fields.h"
#include "tests/payroll/PayrollFixture.h"

namespace {

using namespace payrolltest;

// Checks the payroll data module's calculations against rows written straight into the tables,
// with fixed expected amounts. Each test starts from the rows seeded in SetUp, adds the
// parameters, contracts and payslips it needs, calls methods of n() and compares output arguments,
// stored columns or the messages collected by user(). Several calculations depend on state left by
// earlier steps: the BASE row selected, the current employee and contract, and the payroll
// parameters. The order of the statements inside a test therefore matters.
class PayrollBasesTest : public PayrollTest {
protected:
    // A skip or a fatal failure in the parent's SetUp does not end this one by itself. The early
    // return keeps the inserts from running on a fixture that was not set up.
    void SetUp() override
    {
        PayrollTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The two maximums agree by thirtieths, 4909.50 / 30 = 163.65: group 3 holds a monthly
        // amount and group 9 a daily one. The solidarity rates are percentages, three for the
        // worker (Tra) and three for the employer (Emp).
        run("INSERT INTO BASE (FechaVigencia, MaximoGC3, MaximoGC9, MinimoGC3, MaximoTrabajadoresMas18, "
            "MinimoTrabajadoresMas18, CotAdicSolidaridadTraTr1, CotAdicSolidaridadTraTr2, CotAdicSolidaridadTraTr3, "
            "CotAdicSolidaridadEmpTr1, CotAdicSolidaridadEmpTr2, CotAdicSolidaridadEmpTr3) "
            "VALUES ('2024-01-01', 4909.50, 163.65, 1200, 4720.50, 1323, 0.92, 1, 1.17, 4.6, 5, 5.83)");
        // This row fills in just its date and one maximum, so the other limits come from the 2024
        // row. Later UPDATE BASE statements without a WHERE write to both rows.
        run("INSERT INTO BASE (FechaVigencia, MaximoGC3) VALUES ('2025-01-01', 5000)");
        run("INSERT INTO PERSONAL (CodigoOperario, Nombre, TipoOperario) VALUES (1, 'Op', 'Mayor 18')");
        // Employee 2 carries a minimum and a maximum of its own, which must win over those of the
        // table.
        run("INSERT INTO PERSONAL (CodigoOperario, Nombre, TipoOperario, MinimoSS, MaximoATEP) "
            "VALUES (2, 'Propio', 'Mayor 18', 1000, 3000)");
        // The 50 % reduction halves the minimums of employee 1. CodigoContrato is not filled in
        // here, so tests that need the contract's type through the history set it themselves,
        // along with a reduction of 0.
        run("INSERT INTO HCONTRAT (CodigoOperario, NumeroContrato, PorcentajeReduccionJornad) VALUES (1, 1, 50)");
        run("INSERT INTO CONTRATO (Codigo, TipoContrato) VALUES (1, 'Indefinido')");
        run("INSERT INTO CONTRATO (Codigo, TipoContrato) VALUES (2, 'Formacion')");
        // The payroll month is May 2024. The Rounding test depends on it, because the currency
        // change date is judged against this month.
        parametros("AnoNomina = 2024, MesNomina = 5");
    }
    // Reads the year from the current record of the Base dataset, so it shows which row the last
    // BuscaBasesYTipos2 call left in force.
    QString vigencia() { return FormatDateTime("yyyy", n().Base->FieldByName("FechaVigencia")->AsDateTime()); }
};

TEST_P(PayrollBasesTest, TheRowInForceAndTheLimits)
{
    struct Case {
        int ano, mes;
        const char* fila;
    };
    // December 2024 still uses the 2024 row, and January 2025 takes the row that starts on its
    // first day. June 2023 comes before both rows and falls back to the earliest one.
    for (const Case& c : {Case{2024, 12, "2024"}, Case{2025, 1, "2025"}, Case{2023, 6, "2024"}}) {
        n().BuscaBasesYTipos2(c.ano, c.mes);
        EXPECT_EQ(s(vigencia()), c.fila) << c.ano << "/" << c.mes;
    }
    // The limits below are read from the row this call selects. Maximo and Minimo take neither a
    // date nor an employee, so the BASE row, the Personal record and the contract must all be in
    // position first.
    n().BuscaBasesYTipos2(2024, 6);
    ASSERT_TRUE(n().Personal->Locate("CodigoOperario", 1));
    n().HContrato->Refresh();
    n().HContrato->First();
    struct Limite {
        int grupo;
        const char* tipo;
        double maximo;
    };
    // Each group is asked for in both units. Group 3 turns its monthly 4909.50 into 163.65 a day,
    // and group 9 turns its daily 163.65 into 4909.50 a month. Group 12 and the type "Autonomo"
    // are expected to give 0, meaning no limit was found.
    const Limite limites[] = {
        {3, "Mensual", 4909.50}, {3, "Diaria", 163.65}, {9, "Mensual", 4909.50},
        {9, "Diaria", 163.65},   {12, "Mensual", 0},    {3, "Autonomo", 0},
    };
    for (const Limite& l : limites)
        EXPECT_NEAR(n().Maximo(l.grupo, l.tipo), l.maximo, 1e-9) << l.grupo << " " << l.tipo;
    // A working day reduced by half halves the table's minimum...
    EXPECT_NEAR(n().Minimo(3, "Mensual"), 600, 1e-9);
    // ...but not the employee's own.
    ASSERT_TRUE(n().Personal->Locate("CodigoOperario", 2));
    // MinimoSS of employee 2 is a monthly amount, so the daily form is 1000 / 30. Moving Personal
    // alone is enough to change the answer from 600 to 1000.
    EXPECT_NEAR(n().Minimo(3, "Mensual"), 1000, 1e-9);
    EXPECT_NEAR(n().Minimo(3, "Diaria"), 1000.0 / 30, 1e-9);

    // Unlike Maximo, TopeMaximo is given the employee and a date. Employee 1 gets the over-18
    // maximum of the table, which matches its TipoOperario.
    EXPECT_NEAR(n().TopeMaximo(1, "Mensual", EncodeDate(2024, 6, 1)), 4720.50, 1e-9);
    // The employee's own MaximoATEP of 3000 replaces the table's 4720.50.
    EXPECT_NEAR(n().TopeMaximo(2, "Mensual", EncodeDate(2024, 6, 1)), 3000, 1e-9);
    EXPECT_EQ(n().TopeMaximo(1, "Autonomo", EncodeDate(2024, 6, 1)), 0.0);
    // Employee 9 does not exist. The result is 0, and the check on messages at the end shows that
    // the user is not warned about it.
    EXPECT_EQ(n().TopeMaximo(9, "Mensual", EncodeDate(2024, 6, 1)), 0.0);
    n().HContrato->Refresh();
    n().HContrato->First();
    // The working-time reduction applies to this minimum as well: 1323 at 50 % is 661.5.
    EXPECT_NEAR(n().TopeMinimo(1, "Mensual", EncodeDate(2024, 6, 1)), 661.5, 1e-9);
    EXPECT_TRUE(user().messages.empty());
}

TEST_P(PayrollBasesTest, EmptyBaseTableWarns)
{
    run("DELETE FROM BASE");
    n().BuscaBasesYTipos2(2024, 6);
    // This must be an ASSERT, because the next line indexes the first message and would read past
    // the end of an empty list.
    ASSERT_EQ(user().messages.size(), 1u);
    EXPECT_EQ(s(user().messages[0].text), "¡No hay registros de bases definidos!");
}

TEST_P(PayrollBasesTest, Rounding)
{
    // cambio is an SQL literal with its own quotes, so that NULL can be passed too.
    struct Case {
        const char* cambio;
        double valor, redondeado;
    };
    // With a change date before the payroll month, amounts keep two decimals, and negative ones
    // mirror positive ones. A date in the payroll month itself, a later one or NULL gives whole
    // units: 12.345 becomes 12.
    const Case cases[] = {
        {"'2002-01-01'", 12.345, 12.35}, {"'2002-01-01'", -12.345, -12.35}, {"'2024-06-01'", 12.345, 12},
        {"'2024-05-01'", 12.345, 12},    {"NULL", 12.345, 12},
    };
    for (const Case& c : cases) {
        parametros(QString("FechaCambioEuro = %1").arg(c.cambio));
        EXPECT_DOUBLE_EQ(n().RedondeoNomina(c.valor), c.redondeado) << c.cambio << " " << c.valor;
    }
    // The loop ended with a NULL change date. Without this line the quotas below would be rounded
    // to whole units.
    parametros("FechaCambioEuro = '2002-01-01'");
    EXPECT_DOUBLE_EQ(n().ImporteCuota(23.6, 1500), 354.00);
    // 4.7 % of 1234.56 is 58.02432, which is stored as 58.02.
    EXPECT_DOUBLE_EQ(n().ImporteCuota(4.7, 1234.56), 58.02);
    // An exact half is not raised here: 10.5 gives 10, while 10.51 gives 11. The negative value
    // goes towards zero, from -2.7 to -2, so this is not the symmetric rounding of RedondeoNomina.
    for (auto [v, r] : {std::pair{10.5, 10.0}, {10.51, 11.0}, {2.5, 2.0}, {-2.7, -2.0}})
        EXPECT_EQ(TMDNominas::RedondeoUnidadDeEuro(v), r) << v;

    parametros("MultiploMensualistas = 3, MultiploDiarios = 1");
    struct Norm {
        double base;
        const char* tipo;
        double normalizada;
    };
    // For monthly employees the base moves to a multiple of 3: 1000 becomes 333 x 3 = 999, and
    // 1002 = 334 x 3 stays.
    for (const Norm& c : {Norm{1000, "Mensual", 999}, Norm{1002, "Mensual", 1002}, Norm{1000, "Diaria", 999}}) {
        double r = 0;
        n().Normalizacion(c.base, c.tipo, r);
        EXPECT_DOUBLE_EQ(r, c.normalizada) << c.base << " " << c.tipo;
        // Normalizacion leaves its result in two places, the output argument and the
        // BaseNormalizada member, and both must agree.
        EXPECT_DOUBLE_EQ(n().BaseNormalizada, c.normalizada);
    }
}

TEST_P(PayrollBasesTest, SolidarityTranches)
{
    // The quotas of this test have cents, such as 1.84, which would be lost if payroll amounts
    // were rounded to whole units.
    parametros("FechaCambioEuro = '2002-01-01'");
    // The excess over the maximum is 3000. The first tranche takes up to 10 % of the maximum
    // (500), the second goes on to 50 % (another 2000) and the third takes the remaining 500.
    const TMDNominas::Tramos t = n().TramosSolidaridad(8000, 5000, 1, 1, 1);
    EXPECT_DOUBLE_EQ(t.Base1, 500);
    EXPECT_DOUBLE_EQ(t.Base2, 2000);
    EXPECT_DOUBLE_EQ(t.Base3, 500);
    const TMDNominas::Tramos solo = n().TramosSolidaridad(5200, 5000, 1, 1, 1);
    EXPECT_DOUBLE_EQ(solo.Base1, 200);
    EXPECT_DOUBLE_EQ(solo.Base2 + solo.Base3, 0);
    // A base equal to the maximum has no excess, so the first tranche is still empty.
    EXPECT_DOUBLE_EQ(n().TramosSolidaridad(5000, 5000, 1, 1, 1).Base1, 0);

    // The base examined is 7800 + 200 = 8000, so the sick-leave part counts. The two 9s are old
    // amounts that the calculation must overwrite.
    run("INSERT INTO NOMINA (CodigoOperario, Ano, Mes, TipoNomina, CodigoContrato, BaseTotalCotizacion, BaseBajaCC, "
        "BaseTarifa, ImporteExcesSegundoTramo, ImporteExcesTercerTramo) VALUES (1, 2024, 6, '1', 1, 7800, 200, 5000, 9, 9)");
    run("INSERT INTO NOMINA (CodigoOperario, Ano, Mes, TipoNomina, CodigoContrato, BaseTotalCotizacion, BaseTarifa) "
        "VALUES (1, 2024, 6, '2', 1, 5200, 5000)");
    // This payslip also exceeds the maximum by 3000, but contract 2 is of type 'Formacion' and
    // must give no additional quota.
    run("INSERT INTO NOMINA (CodigoOperario, Ano, Mes, TipoNomina, CodigoContrato, BaseTotalCotizacion, BaseTarifa) "
        "VALUES (1, 2024, 6, '3', 2, 8000, 5000)");
    n().CotizacionAdicionalSolidaridad(1, 2024, 6, "1");
    n().CotizacionAdicionalSolidaridad(1, 2024, 6, "2");
    n().CotizacionAdicionalSolidaridad(1, 2024, 6, "3");
    // Payslip 1 gives 500 at 0.92 % = 4.6, 2000 at 1 % = 20 and 500 at 1.17 % = 5.85. Payslip 2
    // has an excess of 200, hence 1.84 and two zeros. The expected rows also go through the
    // database, so both sides get the same number format.
    EXPECT_EQ(s(sql("SELECT TipoNomina, ImporteExcesPrimerTramo, ImporteExcesSegundoTramo, ImporteExcesTercerTramo "
                    "FROM NOMINA ORDER BY TipoNomina", "Database")),
              s(sql("SELECT '1', CAST(4.6 AS DECIMAL(28,8)), CAST(20 AS DECIMAL(28,8)), CAST(5.85 AS DECIMAL(28,8)) "
                    "UNION ALL SELECT '2', CAST(1.84 AS DECIMAL(28,8)), CAST(0 AS DECIMAL(28,8)), CAST(0 AS DECIMAL(28,8)) "
                    "UNION ALL SELECT '3', CAST(0 AS DECIMAL(28,8)), CAST(0 AS DECIMAL(28,8)), CAST(0 AS DECIMAL(28,8))")));
    // The employer's rates apply to the same tranches: 4.6 % of 500, 5 % of 2000 and 5.83 % of
    // 500, or 152.15 in all.
    EXPECT_DOUBLE_EQ(n().CotizacionAdicionalSolidaridadEmpresa(1, 2024, 6, "1"), 23 + 100 + 29.15);
    EXPECT_EQ(n().CotizacionAdicionalSolidaridadEmpresa(1, 2024, 6, "3"), 0.0);
    // There is no payslip '9'. This call accounts for the single message checked below, so the
    // training contract before it gives 0 silently.
    EXPECT_EQ(n().CotizacionAdicionalSolidaridadEmpresa(1, 2024, 6, "9"), 0.0);
    ASSERT_EQ(user().messages.size(), 1u);
    EXPECT_EQ(s(user().messages[0].text), "¡No se puede encontrar la nómina!");
}

TEST_P(PayrollBasesTest, NetPayRoundedByTheDatabase)
{
    // The flags arrive as SQL literals, quotes included, so a caller can write NULL. The amount is
    // passed as text, which keeps 100.005 an exact decimal in the statement.
    auto linea = [this](const char* tipo, int l, const char* importe, const char* eventual, const char* oculto,
                        const char* salarial) {
        run(QString("INSERT INTO LNOMINA (CodigoOperario, Ano, Mes, TipoNomina, Linea, Importe, Eventual, Oculto, "
                    "ConceptoSalarial) VALUES (1, 2024, 6, '%1', %2, %3, %4, %5, %6)")
                .arg(tipo)
                .arg(l)
                .arg(importe)
                .arg(eventual)
                .arg(oculto)
                .arg(salarial));
    };
    // The deduction columns are subtracted from one another inside an SQL statement, where a
    // single NULL would make the whole total NULL.
    for (const char* t : {"1", "2", "3"})
        run(QString("INSERT INTO NOMINA (CodigoOperario, Ano, Mes, TipoNomina, DeduccionCC, DeduccionIRPF) "
                    "VALUES (1, 2024, 6, '%1', 0, 0)")
                .arg(t));
    linea("1", 1, "100.005", "'NO'", "'NO'", "'SI'");
    // Together with the line above this covers a half cent on both sides of zero. The net pay is
    // expected to move away from zero, to 100.01 and -0.01.
    linea("2", 1, "-0.005", "'NO'", "'NO'", "'SI'");
    linea("3", 1, "1000", "'NO'", "'NO'", "'SI'");
    linea("3", 2, "200", "'SI'", "'NO'", "'SI'");   // occasional: in neither total
    linea("3", 3, "300", "'NO'", "'SI'", "'SI'");   // hidden: in neither total
    linea("3", 4, "-50", "'NO'", "'NO'", "'NO'");   // a negative non-salary line is deducted
    linea("3", 5, "50", "'NO'", "'NO'", "'NO'");    // a positive one is accrued
    linea("3", 6, "70", "NULL", "NULL", "NULL");    // flags never written count as empty
    // With ConceptoSalarial empty rather than 'NO', the negative amount is not a deduction. It
    // lowers the accrued total instead: 1000 + 50 + 70 - 20 = 1100.
    linea("3", 7, "-20", "'NO'", "'NO'", "NULL");
    run("UPDATE NOMINA SET DeduccionCC = 63.5, DeduccionIRPF = 100 WHERE TipoNomina = '3'");

    // Logging starts after the test data is written, so the statement looked for below can come
    // just from CalcularLiquido.
    startLog();
    for (const char* t : {"1", "2", "3"})
        n().CalcularLiquido(1, 2024, 6, t);
    // The text is compared to the letter, runs of spaces included. TotalDevengado is stored uncast
    // as 100.005, while Liquido casts each sum to NUMERIC(9,2), which makes the database do the
    // rounding.
    EXPECT_TRUE(wasLogged("UPDATE NOMINA SET TotalDevengado =  100.005000, TotalDeducir = 0.000000 - DeduccionCC - "
                          "DeduccionATEP - DeduccionHEE - DeduccionHENE - DeduccionIRPF  - ImporteExcesPrimerTramo - "
                          "ImporteExcesSegundoTramo - ImporteExcesTercerTramo  - DeduccionEspecie - DeduccionPSV - "
                          "DeduccionSolidaridad, Liquido = CAST(100.005000 AS NUMERIC(9,2)) +           CAST(0.000000 "
                          "AS NUMERIC(9,2))   - DeduccionCC - DeduccionATEP - DeduccionHEE - DeduccionHENE - "
                          "DeduccionIRPF  - ImporteExcesPrimerTramo - ImporteExcesSegundoTramo - "
                          "ImporteExcesTercerTramo  - DeduccionEspecie - DeduccionPSV - DeduccionSolidaridad WHERE "
                          "CodigoOperario = 1 AND Ano = 2024 AND Mes = 6 AND TipoNomina = '1'"))
        << s(loggedText());
    struct Case {
        const char* tipo;
        double devengado, deducir, liquido;
    };
    // Payslip 3 deducts the -50 line and the two quotas, -50 - 63.5 - 100 = -213.5, and the net is
    // 1100 - 213.5 = 886.5.
    for (const Case& c : {Case{"1", 100.005, 0, 100.01}, Case{"2", -0.005, 0, -0.01},
                          Case{"3", 1100, -213.5, 886.5}}) {
        const QStringList r = sql(QString("SELECT TotalDevengado, TotalDeducir, Liquido FROM NOMINA WHERE TipoNomina = '%1'")
                                      .arg(c.tipo),
                                  "Database")
                                  .split('|');
        ASSERT_EQ(r.size(), 3) << c.tipo;
        EXPECT_NEAR(TextoANumero(r[0]), c.devengado, 1e-9) << c.tipo;
        EXPECT_NEAR(TextoANumero(r[1]), c.deducir, 1e-9) << c.tipo;
        EXPECT_NEAR(TextoANumero(r[2]), c.liquido, 1e-9) << c.tipo;
    }
}

TEST_P(PayrollBasesTest, UnemploymentGuaranteeAndTrainingQuotas)
{
    parametros("FechaCambioEuro = '2002-01-01'");
    // The first five columns are percentages of a base. Those ending in Aprendizaje are fixed
    // amounts, charged whatever the base is.
    run("UPDATE BASE SET DesempleoEmpresa = 5.5, DesempleoOperario = 1.55, FogasaEmpresa = 0.2, FPEmpresa = 0.6, "
        "FPOperario = 0.1, FogasaEmpresaAprendizaje = 3, FPEmpresaAprendizaje = 2, FPOperarioAprendizaje = 1, "
        "DesempEmpresaAprendizaje = 10, DesempOperarioAprendizaje = 4");
    run("INSERT INTO NOMINA (CodigoOperario, Ano, Mes, TipoNomina, CodigoContrato) VALUES (1, 2024, 6, '1', 1)");
    run("INSERT INTO NOMINA (CodigoOperario, Ano, Mes, TipoNomina, CodigoContrato, ClaveColectivo) "
        "VALUES (1, 2024, 6, '2', 2, '4204')");
    // Contract 9 has no row in CONTRATO, which prepares the failure checked at the end.
    run("INSERT INTO NOMINA (CodigoOperario, Ano, Mes, TipoNomina, CodigoContrato) VALUES (1, 2024, 6, '3', 9)");
    struct Case {
        const char* nomina;
        double base, empresa, operario;
    };
    // The key is the employee and the payslip type joined by a semicolon. The ordinary contract
    // pays 5.5 + 0.2 + 0.6 = 6.3 % and 1.55 + 0.1 = 1.65 %. The training contract pays 3 + 2 + 10
    // = 15 and 1 + 4 = 5.
    for (const Case& c : {Case{"1;1", 1000, 63, 16.5}, Case{"1;2", 1000, 15, 5}, Case{"1;1", 0, 0, 0}}) {
        // Starting from -1 shows that the method writes both outputs, even when the quota is 0.
        double e = -1, o = -1;
        n().CalculoCuotaDFP(2024, 6, c.nomina, "", 0, c.base, e, o);
        EXPECT_DOUBLE_EQ(e, c.empresa) << c.nomina;
        EXPECT_DOUBLE_EQ(o, c.operario) << c.nomina;
    }
    EXPECT_TRUE(user().messages.empty());
    double e = -1, o = -1;
    n().CalculoCuotaDFP(2024, 6, "1;3", "", 0, 1000, e, o);
    EXPECT_EQ(e + o, 0.0);
    ASSERT_EQ(user().messages.size(), 1u);
    EXPECT_EQ(s(user().messages[0].text), "¡No existe el contrato 9 para el Operario: 1");
    // The payslips are found by their key again afterwards.
    EXPECT_TRUE(n().Nomina->FindKey({1, 2024, 6, "2"}));
}

TEST_P(PayrollBasesTest, AccidentPremium)
{
    parametros("FechaCambioEuro = '2002-01-01', TipoIT = 1.5, TipoIMS = 1.1");
    run("INSERT INTO EPIGRAFE (CodigoEpigrafe, CodigoEpigrafeSecundario, ILT, IMS) VALUES (7, 1, 2, 3)");
    run("INSERT INTO OCUPACION (Codigo, TipoIT, TipoIMS) VALUES ('a', 0.8, 0.7)");
    struct Case {
        int ano, epigrafe;
        const char* ocupacion;
        double it, ims;
    };
    // In 2006 the rates come from the EPIGRAFE row, 2 % and 3 %. In 2007 they come from the
    // parameters, 1.5 % and 1.1 %, unless an occupation is given: 'a' brings 0.8 % and 0.7 %. An
    // unknown occupation gives zeros and does not fall back to the parameters.
    for (const Case& c : {Case{2006, 7, "", 20, 30}, Case{2007, 0, "", 15, 11}, Case{2007, 0, "a", 8, 7},
                          Case{2007, 0, "z", 0, 0}}) {
        double it = -1, ims = -1;
        n().CalculaCuotasITIMS(1000, c.ano, c.epigrafe, 1, c.ocupacion, it, ims);
        EXPECT_DOUBLE_EQ(it, c.it) << c.ano << c.ocupacion;
        EXPECT_DOUBLE_EQ(ims, c.ims) << c.ano << c.ocupacion;
    }
    EXPECT_TRUE(user().messages.empty());
    double it = -1, ims = -1;
    // Epigraph 8 is not in the table. Under the 2006 rules this zeroes both quotas and warns,
    // while in 2007 an epigraph of 0 passed without a message.
    n().CalculaCuotasITIMS(1000, 2006, 8, 1, "", it, ims);
    EXPECT_EQ(it + ims, 0.0);
    ASSERT_EQ(user().messages.size(), 1u);
    EXPECT_TRUE(user().messages[0].text.startsWith("¡No existe el  epigrafe  "));
}

TEST_P(PayrollBasesTest, ContributionBasesOfAMonthlyEmployee)
{
    parametros("FechaCambioEuro = '2002-01-01', MultiploMensualistas = 0");
    run("INSERT INTO PERSONAL (CodigoOperario, Nombre, TipoOperario) VALUES (3, 'Mensual', 'Mayor 18')");
    run("INSERT INTO HCONTRAT (CodigoOperario, NumeroContrato, CodigoContrato, PorcentajeReduccionJornad) "
        "VALUES (3, 1, 1, 0)");
    run("INSERT INTO NOMINA (CodigoOperario, Ano, Mes, TipoNomina, CodigoContrato, NumeroContrato, GrupoCotizacion, "
        "TipoCotizacion, DiasDeAlta, RemuneracionTotal) VALUES (3, 2024, 6, '1', 1, 1, 3, 'Mensual', 30, 1234.56)");
    struct Case {
        const char* cambios;
        const char* esperado;  // BaseTarifa|BaseTarifaOperario|BaseATEP|BaseATEPOperario|BaseATNormalizada
    };
    // The cases build on one another, since each statement changes one thing and nothing is
    // undone. The last one therefore still has rounding disabled and a pay of 6000.
    const Case cases[] = {
        // No limit and no multiple: the base is rounded to whole units; the
        // accident base is raised to its minimum.
        {"UPDATE PARANOMI SET DesactivaRedondeoBases = 'NO'", "1235|1235|1323|1323|1323"},
        {"UPDATE PARANOMI SET DesactivaRedondeoBases = 'SI'", "1234.56|1234.56|1323|1323|1323"},
        // Above the maximum: the accident maximum caps the common base too...
        {"UPDATE NOMINA SET RemuneracionTotal = 6000", "4720.5|4720.5|4720.5|4720.5|4720.5"},
        // ...unless it is higher: then the group maximum, not rounded.
        {"UPDATE BASE SET MaximoTrabajadoresMas18 = 5000", "4909.5|4909.5|5000|5000|5000"},
    };
    for (const Case& c : cases) {
        run(c.cambios);
        // The first two cases change PARANOMI directly in SQL, so the open dataset has to read it
        // again before the calculation.
        n().Parametros->Refresh();
        n().CalcularBaseATNormalizada(3, 2024, 6, "1");
        n().CalcularBasesCotizacion(3, 2024, 6, "1");
        const QStringList r = sql("SELECT BaseTarifa, BaseTarifaOperario, BaseATEP, BaseATEPOperario, BaseATNormalizada "
                                  "FROM NOMINA WHERE CodigoOperario = 3")
                                  .split('|');
        QStringList valores;
        for (const QString& x : r)
            valores << QString::number(TextoANumero(x));
        // The values go through numbers so that trailing zeros from the database do not matter.
        // QString::number prints six significant digits by default, which 1234.56 just fits.
        EXPECT_EQ(s(valores.join('|')), c.esperado) << c.cambios;
    }
    EXPECT_TRUE(user().messages.empty()) << s(warnings().join("\n"));
}

TEST_P(PayrollBasesTest, AccidentBaseOfFebruaryAndUnpaidDays)
{
    // Multiples of 0 and disabled rounding keep the cents, so the daily limits can be followed
    // exactly into the result.
    parametros("FechaCambioEuro = '2002-01-01', MultiploMensualistas = 0, MultiploDiarios = 0, "
               "DesactivaRedondeoBases = 'SI'");
    run("INSERT INTO PERSONAL (CodigoOperario, Nombre, TipoOperario) VALUES (3, 'Op', 'Mayor 18')");
    run("INSERT INTO HCONTRAT (CodigoOperario, NumeroContrato, CodigoContrato, PorcentajeReduccionJornad) "
        "VALUES (3, 1, 1, 0)");
    struct Case {
        const char* nombre;
        const char* tipo;
        int mes;
        int alta, enfermedad, noRetribuidos;
        double remuneracion;
        double baseATEP;
    };
    // Daily limits of the accident base: 4720.50 / 30 = 157.35 and 1323 / 30 = 44.10.
    const Case cases[] = {
        // A daily employee with a whole February counts 30 days when a limit set the daily base...
        {"febrero tope", "Diaria", 2, 28, 2, 0, 28 * 200.0, 30 * 157.35},
        {"febrero mínimo", "Diaria", 2, 28, 2, 0, 28 * 40.0, 30 * 44.10},
        // ...and the days at work when the base was taken as it came.
        {"febrero sin límite", "Diaria", 2, 28, 2, 0, 28 * 100.0, 28 * 100.0},
        {"marzo tope", "Diaria", 3, 28, 2, 0, 28 * 200.0, 28 * 157.35},
        // Unpaid days add to the accident base: monthly by thirtieths of the minimum...
        {"mensual 5 no retribuidos", "Mensual", 6, 25, 0, 5, 1000, 1000 + 5 * 44.10},
        // ...others by 31sts, or the whole minimum for a whole month unpaid.
        {"diario agosto", "Diaria", 8, 31, 0, 31, 0, 1323},
        {"diario febrero", "Diaria", 2, 28, 0, 28, 0, 28 * 42.68},
    };
    for (const Case& c : cases) {
        // The payslip of each pass has the same employee and type, so the previous one goes first.
        // This also lets the query below do without a WHERE.
        run("DELETE FROM NOMINA");
        run(QString("INSERT INTO NOMINA (CodigoOperario, Ano, Mes, TipoNomina, CodigoContrato, NumeroContrato, "
                    "GrupoCotizacion, TipoCotizacion, DiasDeAlta, DiasILTEnfermedad, DiasNoRetribuidos, "
                    "RemuneracionTotal) VALUES (3, 2024, %1, '1', 1, 1, 3, '%2', %3, %4, %5, %6)")
                .arg(c.mes)
                .arg(c.tipo)
                .arg(c.alta)
                .arg(c.enfermedad)
                .arg(c.noRetribuidos)
                .arg(c.remuneracion));
        n().CalcularBasesCotizacion(3, 2024, c.mes, "1");
        EXPECT_NEAR(TextoANumero(sql("SELECT BaseATEP FROM NOMINA")), c.baseATEP, 1e-6) << c.nombre;
    }
    EXPECT_TRUE(user().messages.empty()) << s(warnings().join("\n"));
}

TEST_P(PayrollBasesTest, WorkerRatesDeductionsAndIncomeTax)
{
    parametros("FechaCambioEuro = '2002-01-01'");
    // The worker's second rate is the sum 1.55 + 0.2 + 0.1 = 1.85 %. DesempleoOperario4 replaces
    // the 1.55 for the 'ETTs' contract type, giving 1.9 %.
    run("UPDATE BASE SET CCOperario = 4.7, CCOperarioExceptoIT = 4, DesempleoOperario = 1.55, DesempleoOperario4 = 1.6, "
        "FogasaOperario = 0.2, FPOperario = 0.1, HEEOperario = 2");
    run("UPDATE PERSONAL SET TipoIRPF = 15, TipoPSVOperario = 2 WHERE CodigoOperario = 1");
    run("UPDATE HCONTRAT SET CodigoContrato = 1, PorcentajeReduccionJornad = 0");
    // Two bonuses of the contract, written out of their order: the payslip
    // takes the first line's key, whatever order the server reads them in.
    run("INSERT INTO HBONIFIC (CodigoOperario, NumeroContrato, Linea, ClaveColectivo) VALUES (1, 1, 2, '1304')");
    run("INSERT INTO HBONIFIC (CodigoOperario, NumeroContrato, Linea, ClaveColectivo) VALUES (1, 1, 1, '12')");
    analizar("HBONIFIC");
    // PorcentajeIRPF starts at 99 and must be replaced by the 15 of the employee's record.
    run("INSERT INTO NOMINA (CodigoOperario, Ano, Mes, TipoNomina, CodigoContrato, NumeroContrato, BaseTarifa, "
        "BaseTarifaOperario, BaseATEPOperario, BaseHEE, PorcentajeIRPF) VALUES (1, 2024, 6, '1', 1, 1, 2000, 2000, 2000, "
        "100, 99)");
    run("INSERT INTO LNOMINA (CodigoOperario, Ano, Mes, TipoNomina, Linea, Importe, IntervieneIRPF) "
        "VALUES (1, 2024, 6, '1', 1, 1800, 'SI')");
    // This line does not take part in income tax, so the tax base stays at 1800 and the deduction
    // is 15 % of it, 270.
    run("INSERT INTO LNOMINA (CodigoOperario, Ano, Mes, TipoNomina, Linea, Importe, IntervieneIRPF) "
        "VALUES (1, 2024, 6, '1', 2, 200, 'NO')");
    struct Case {
        const char* contrato;
        const char* esperado;  // PorcentajeCC|PorcentajeATEP|DeduccionCC|DeduccionATEP
    };
    // These changes add up too. Excluding unemployment leaves 0.2 + 0.1 = 0.3 %. The full
    // reduction then takes the 4 % except incapacity off the 4.7 %, leaving 0.7 % of 2000 = 14,
    // and also clears the second rate.
    const Case cases[] = {
        {"UPDATE CONTRATO SET TipoContrato = 'Indefinido' WHERE Codigo = 1", "4.7|1.85|94|37"},
        {"UPDATE CONTRATO SET TipoContrato = 'ETTs' WHERE Codigo = 1", "4.7|1.9|94|38"},
        {"UPDATE HCONTRAT SET ExcluidoDesempleo = 'S'", "4.7|0.3|94|6"},
        {"UPDATE HCONTRAT SET PorReduccionCCExceptoIT = 100", "0.7|0|14|0"},
    };
    for (const Case& c : cases) {
        run(c.contrato);
        n().CalcularTiposEImportes(1, 2024, 6, "1");
        const QStringList r = sql("SELECT PorcentajeCC, PorcentajeATEP, DeduccionCC, DeduccionATEP, DeduccionHEE, "
                                  "PorcentajeIRPF, BaseIRPF, DeduccionIRPF, BasePSV, DeduccionPSV, ClaveColectivo "
                                  "FROM NOMINA WHERE TipoNomina = '1'")
                                  .split('|');
        ASSERT_EQ(r.size(), 11) << c.contrato;
        QStringList tipos;
        for (int i = 0; i < 4; ++i)
            tipos << QString::number(TextoANumero(r[i]));
        EXPECT_EQ(s(tipos.join('|')), c.esperado) << c.contrato;
        // These amounts are the same in all four cases. The overtime deduction is 2 % of the base
        // of 100, and the last one is 2 % of 2000 = 40.
        EXPECT_DOUBLE_EQ(TextoANumero(r[4]), 2);
        EXPECT_DOUBLE_EQ(TextoANumero(r[5]), 15);
        EXPECT_DOUBLE_EQ(TextoANumero(r[6]), 1800);
        EXPECT_DOUBLE_EQ(TextoANumero(r[7]), 270);
        EXPECT_DOUBLE_EQ(TextoANumero(r[8]), 2000);
        EXPECT_DOUBLE_EQ(TextoANumero(r[9]), 40);
        EXPECT_EQ(s(r[10]), "12");
    }
    EXPECT_TRUE(user().messages.empty()) << s(warnings().join("\n"));
}

TEST_P(PayrollBasesTest, ApprenticesAndEmployerOnlyPayslips)
{
    parametros("FechaCambioEuro = '2002-01-01'");
    run("UPDATE BASE SET CCOperario = 4.7, DesempleoOperario = 1.55, FogasaOperario = 0.2, FPOperario = 0.1, "
        "CCOperarioAprendizaje = 10, FogasaOperarioAprendizaje = 0.5, FPOperarioAprendizaje = 0.3, "
        "DesempOperarioAprendizaje = 2");
    run("UPDATE HCONTRAT SET CodigoContrato = 1, PorcentajeReduccionJornad = 0");
    run("INSERT INTO NOMINA (CodigoOperario, Ano, Mes, TipoNomina, CodigoContrato, NumeroContrato, BaseTarifa, "
        "BaseTarifaOperario, BaseATEPOperario) VALUES (1, 2024, 6, '1', 1, 1, 2000, 2000, 2000)");
    struct Case {
        const char* nombre;
        const char* clase;
        const char* soloEmpresa;
        const char* inicioContrato;
        const char* bonificacion;  // Porcentaje, ClaveColectivo of the contract's bonus, or none
        const char* esperado;      // PorcentajeCC|PorcentajeATEP|DeduccionCC|DeduccionATEP
        bool segunda = false;      // a second bonus line, written before the first
    };
    // Apprentices pay fixed amounts, so both percentages are 0: 10, and 0.5 + 0.3 = 0.8. With key
    // '4204' the unemployment quota of 2 joins the second sum, and the 50 % bonus halves both: 5
    // and 2.8 / 2 = 1.4.
    const Case cases[] = {
        {"aprendiz", "Aprendizaje", "NO", "2011-01-01", nullptr, "0|0|10|0.8"},
        {"aprendiz bonificado", "Formacion", "NO", "2011-01-01", "50, '4204'", "0|0|5|1.4"},
        {"la primera de dos bonificaciones", "Formacion", "NO", "2011-01-01", "50, '4204'", "0|0|5|1.4", true},
        {"aprendiz 9928", "Aprendizaje", "NO", "2011-01-01", "20, '9928'", "0|0|8|5.6"},
        // A whole bonus on a contract from 18 June 2010 leaves the fixed quota.
        {"bonificación total", "Aprendizaje", "NO", "2010-06-18", "100, '12'", "0|0|1.26|0"},
        {"bonificación total anterior", "Aprendizaje", "NO", "2010-06-17", "100, '12'", "0|0|0|0"},
        // Employer-only: the worker's rates and deductions stay as they were,
        // and the unread bonus does not give the fixed quota.
        {"aprendiz solo empresa", "Aprendizaje", "SI", "2011-01-01", "100, '12'", "4|3|9|7"},
        {"solo empresa", "Indefinido", "SI", "2011-01-01", nullptr, "4|3|9|7"},
        {"ordinario", "Indefinido", "NO", "2011-01-01", nullptr, "4.7|1.85|94|37"},
    };
    for (const Case& c : cases) {
        run(QString("UPDATE CONTRATO SET TipoContrato = '%1' WHERE Codigo = 1").arg(c.clase));
        // The values 4, 3, 9 and 7 mark the columns beforehand. Finding them afterwards proves
        // that an employer-only payslip was not written to.
        run(QString("UPDATE NOMINA SET PorcentajeCC = 4, PorcentajeATEP = 3, DeduccionCC = 9, DeduccionATEP = 7, "
                    "CotExclusivamenteEmpresa = '%1', FechaInicioContrato = '%2'")
                .arg(c.soloEmpresa, c.inicioContrato));
        run("DELETE FROM HBONIFIC");
        if (c.segunda)
            run("INSERT INTO HBONIFIC (CodigoOperario, NumeroContrato, Linea, Porcentaje, ClaveColectivo) "
                "VALUES (1, 1, 2, 0, '9928')");
        if (c.bonificacion)
            run(QString("INSERT INTO HBONIFIC (CodigoOperario, NumeroContrato, Linea, Porcentaje, ClaveColectivo) "
                        "VALUES (1, 1, 1, %1)")
                    .arg(c.bonificacion));
        analizar("HBONIFIC");
        n().CalcularTiposEImportes(1, 2024, 6, "1");
        const QStringList r =
            sql("SELECT PorcentajeCC, PorcentajeATEP, DeduccionCC, DeduccionATEP FROM NOMINA WHERE TipoNomina = '1'")
                .split('|');
        QStringList valores;
        for (const QString& x : r)
            valores << QString::number(TextoANumero(x));
        EXPECT_EQ(s(valores.join('|')), c.esperado) << c.nombre;
    }
    EXPECT_TRUE(user().messages.empty()) << s(warnings().join("\n"));
}

// TEST_P only defines the tests. They run once the suite is instantiated with its parameters,
// which is left to this macro.
VOSKELT_DATAMODULE_BACKENDS(PayrollBasesTest);

}  // namespace
