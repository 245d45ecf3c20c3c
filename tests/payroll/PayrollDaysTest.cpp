// Days of a payslip period: calendar days, leave days, days to accrue under
// the 30-day rule and the days of a range of payslips.
#include "components/QZLTable.h"
#include "genew/helpers/Fechas.h"
#include "genew/helpers/TextosSQL.h"
#include "platform/core/Variant.h"
#include "tests/payroll/PayrollFixture.h"

namespace {

using namespace payrolltest;

// Checks the day counts of the payroll module against rows the tests write by SQL: calendar days
// by kind, leave days, days to accrue and totals over a range of months. Each test builds its
// employees, contracts, leaves and payslips with the helpers here, calls the module through n()
// and compares numbers worked out by hand. Where the query itself matters, startLog() comes before
// the call and wasLogged() looks for the statement afterwards. Messages to the user pile up during
// a test, so their count also shows which call complained.
class PayrollDaysTest : public PayrollTest {
protected:
    // Calendar 1 has a row for every day of the month; the first 20 days are
    // worked, days 4, 5, 11 and 12 are holidays and day 27 is a vacation day.
    void calendario(int ano, int mes)
    {
        const int dias = DaysInAMonth(ano, mes);
        // The kinds overlap: the four holidays lie within the 20 worked days, and day 27 is a
        // vacation day outside them. Month and day are padded to two digits so that the text reads
        // as a date, 2023-02-04.
        for (int d = 1; d <= dias; ++d)
            run(QString("INSERT INTO CALENDAR (Codigo, Fecha, EsDiaTrabajado, EsDiaFestivo, EsDiaVacaciones) "
                        "VALUES (1, '%1-%2-%3', '%4', '%5', '%6')")
                    .arg(ano)
                    .arg(mes, 2, 10, QChar('0'))
                    .arg(d, 2, 10, QChar('0'))
                    .arg(d <= 20 ? "SI" : "NO")
                    .arg(d == 4 || d == 5 || d == 11 || d == 12 ? "SI" : "NO")
                    .arg(d == 27 ? "SI" : "NO"));
    }
    // Employee `codigo` on calendar 1 with one contract of type 1 from `inicio`.
    void operario(int codigo, const char* tipoCotizacion, const char* inicio)
    {
        run(QString("INSERT INTO PERSONAL (CodigoOperario, Nombre, CodigoCalendario, TipoCotizacion) "
                    "VALUES (%1, 'Op', 1, '%2')")
                .arg(codigo)
                .arg(tipoCotizacion));
        // The end date stays unset, so the contract is open; tests that need an end set
        // FechaFinalContrato afterwards.
        run(QString("INSERT INTO HCONTRAT (CodigoOperario, NumeroContrato, CodigoContrato, FechaInicioContrato) "
                    "VALUES (%1, 1, 1, '%2')")
                .arg(codigo)
                .arg(inicio));
    }
    void SetUp() override
    {
        PayrollTest::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so it is
        // checked again before rows are written to a database that may not be ready.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The type that the contracts written by operario() point to with CodigoContrato 1.
        run("INSERT INTO CONTRATO (Codigo, TipoContrato, FijoDiscontinuo) VALUES (1, 'Indefinido', 'NO')");
        // BAJA rows carry only the code; the leave query looks up TipoBaja here, and the days
        // counted depend on it.
        run("INSERT INTO TSUBSDIO (Codigo, TipoBaja) VALUES ('EC', 'Enfermedad')");
        run("INSERT INTO TSUBSDIO (Codigo, TipoBaja) VALUES ('AT', 'Accidente Trabajo')");
        run("INSERT INTO TSUBSDIO (Codigo, TipoBaja) VALUES ('MP', 'Mat.Parcial')");
    }
};

TEST_P(PayrollDaysTest, MonthCodeAndCalendarDays)
{
    // Months are numbered in one sequence, twelve to a year from 2000: (2025 - 2000) * 12 + 3 =
    // 303.
    EXPECT_EQ(TMDNominas::CodificaMes(EncodeDate(2025, 3, 15)), 303);
    EXPECT_EQ(TMDNominas::CodificaMes(EncodeDate(2024, 1, 1)), 289);
    calendario(2023, 2);
    struct Case {
        const char* tipo;
        int calendario;
        int dias;
    };
    // Laborables is every day that is not a holiday, 28 - 4 = 24, whether worked or not. An
    // unknown kind gives 0, and so does calendar 2, which has no rows.
    const Case cases[] = {
        {"Naturales", 1, 28}, {"Trabajados", 1, 20}, {"Laborables", 1, 24}, {"Festivos", 1, 4},
        {"Vacaciones", 1, 1}, {"Otro", 1, 0},        {"Naturales", 2, 0},
    };
    // Started after the calendar is filled, so the log holds the statements of the counts and not
    // the inserts.
    startLog();
    for (const Case& c : cases)
        EXPECT_EQ(n().DiasCalendario(c.tipo, c.calendario, EncodeDate(2023, 2, 1), EncodeDate(2023, 2, 28)), c.dias)
            << c.tipo << " " << c.calendario;
    EXPECT_TRUE(wasLogged("SELECT COUNT(*) FROM CALENDAR WHERE Codigo = 1 AND (Fecha >= ")) << s(loggedText());
    EXPECT_TRUE(wasLogged("') AND EsDiaFestivo = 'NO'")) << s(loggedText());
}

TEST_P(PayrollDaysTest, LeaveDaysAndDaysToAccrue)
{
    // Both months are needed: February 2023 for the leaves, March 2025 for the 31-day month and
    // the count of worked days.
    calendario(2023, 2);
    calendario(2025, 3);
    operario(1, "Mensual", "2020-01-01");  // common illness all February
    operario(2, "Mensual", "2020-01-01");  // work accident all February
    operario(3, "Mensual", "2025-03-10");  // contract from the 10th
    operario(4, "Diaria", "2020-01-01");
    operario(5, "Mensual", "2020-01-01");  // partial maternity all February
    run("INSERT INTO BAJA (CodigoOperario, FechaInicio, FechaFinal, CodigoBaja) VALUES (1, '2023-02-01', '2023-02-28', 'EC')");
    run("INSERT INTO BAJA (CodigoOperario, FechaInicio, FechaFinal, CodigoBaja) VALUES (2, '2023-02-01', '2023-02-28', 'AT')");
    run("INSERT INTO BAJA (CodigoOperario, FechaInicio, FechaFinal, CodigoBaja) VALUES (5, '2023-02-01', '2023-02-28', 'MP')");

    startLog();
    // The illness fills the 28 days of February but counts 27, one less than its length; the
    // accident below, with the same dates, counts all 28. The last argument is the contract start.
    EXPECT_EQ(n().DiasDeBaja("Naturales", 1, EncodeDate(2023, 2, 1), EncodeDate(2023, 2, 28), EncodeDate(2020, 1, 1)), 27);
    EXPECT_TRUE(wasLogged("SELECT B.*,(SELECT TOP 1 TipoBaja FROM TSUBSDIO WHERE Codigo = CodigoBaja) AS TipoBaja, "
                          "P.CodigoCalendario FROM BAJA B   JOIN PERSONAL P ON B.CodigoOperario = P.CodigoOperario   "
                          "WHERE P.CodigoOperario = 1"))
        << s(loggedText());
    EXPECT_EQ(n().DiasDeBaja("Naturales", 2, EncodeDate(2023, 2, 1), EncodeDate(2023, 2, 28), EncodeDate(2020, 1, 1)), 28);
    // A leave of an earlier contract does not count.
    EXPECT_EQ(n().DiasDeBaja("Naturales", 1, EncodeDate(2023, 2, 1), EncodeDate(2023, 2, 28), EncodeDate(2023, 2, 2)), 0);

    struct Case {
        int operario;
        const char* tipoCotizacion;
        int ano, mes;
        int dias;
    };
    // From the 10th to the 31st, both included, is 31 - 10 + 1 = 22. An accident over the whole
    // month gives 0, not the 30 - 28 = 2 that plain subtraction would leave. Diaria takes the real
    // length of the month, 31 or 28.
    const Case cases[] = {
        {1, "Mensual", 2025, 3, 30},  // a whole 31-day month
        {3, "Mensual", 2025, 3, 22},  // from the 10th
        {1, "Mensual", 2023, 2, 3},   // 30 less 27 days of illness
        {2, "Mensual", 2023, 2, 0},   // the accident covers February
        {5, "Mensual", 2023, 2, 30},  // partial maternity never reduces
        {4, "Diaria", 2025, 3, 31},
        {4, "Diaria", 2023, 2, 28},
    };
    for (const Case& c : cases)
        EXPECT_EQ(n().DiasADevengar("Naturales", c.tipoCotizacion, c.operario, 1, c.ano, c.mes), c.dias)
            << c.operario << " " << c.ano << "/" << c.mes;
    // Worked days come from the calendar, 20 in March, and are not brought to 30.
    EXPECT_EQ(n().DiasADevengar("Trabajados", "Mensual", 1, 1, 2025, 3), 20);
    // Nothing has complained so far, so the single message checked below belongs to employee 9,
    // who has no contract.
    EXPECT_TRUE(user().messages.empty());
    EXPECT_EQ(n().DiasADevengar("Naturales", "Mensual", 9, 1, 2025, 3), 0);
    // ASSERT rather than EXPECT: with no message, reading messages[0] below would go past the end
    // of the list.
    ASSERT_EQ(user().messages.size(), 1u);
    EXPECT_EQ(s(user().messages[0].text), "¡ No existe Contrato para este Operario..9!");
}

// A contract that ends on the last day of the month accrues the month as one
// that goes on: 30 days under the 30-day rule, whatever the month's length.
TEST_P(PayrollDaysTest, AContractEndingOnTheLastDayOfTheMonthAccruesTheWholeMonth)
{
    struct Case {
        const char* tipoCotizacion;
        const char* inicio;
        const char* final;
        int ano, mes;
        int dias;
    };
    // Begun and ended in the month counts both ends, 28 - 10 + 1 = 19, even though the end is the
    // month's last day. An end inside the month gives the day it falls on: the 27th gives 27,
    // while the 28th of the same February gives 30.
    const Case cases[] = {
        {"Mensual", "2020-01-15", "2023-02-28", 2023, 2, 30},
        {"Mensual", "2020-01-15", "2024-02-29", 2024, 2, 30},
        {"Autonomo", "2020-01-15", "2023-02-28", 2023, 2, 30},
        {"Mensual", "2020-01-15", "2025-03-31", 2025, 3, 30},
        {"Mensual", "2020-01-15", "2025-04-30", 2025, 4, 30},
        {"Mensual", "2023-02-10", "2023-02-28", 2023, 2, 19},  // begun and ended in the month
        {"Mensual", "2025-03-10", "2025-03-31", 2025, 3, 22},
        {"Mensual", "2020-01-15", "2023-02-27", 2023, 2, 27},  // ended inside the month
        {"Mensual", "2020-01-15", "2025-03-15", 2025, 3, 15},
        {"Mensual", "2020-01-15", "2025-04-29", 2025, 4, 29},
        {"Diaria", "2020-01-15", "2023-02-28", 2023, 2, 28},
        {"Diaria", "2020-01-15", "2025-03-31", 2025, 3, 31},
    };
    int codigo = 0;
    for (const Case& c : cases) {
        // A new employee for each case, so that no contract of an earlier case can enter the
        // count.
        operario(++codigo, c.tipoCotizacion, c.inicio);
        run(QString("UPDATE HCONTRAT SET FechaFinalContrato = '%1' WHERE CodigoOperario = %2").arg(c.final).arg(codigo));
        EXPECT_EQ(n().DiasADevengar("Naturales", c.tipoCotizacion, codigo, 1, c.ano, c.mes), c.dias)
            << c.tipoCotizacion << " " << c.inicio << " to " << c.final;
    }
    EXPECT_TRUE(user().messages.empty());
}

TEST_P(PayrollDaysTest, DaysOverARangeOfMonths)
{
    operario(1, "Mensual", "2020-01-01");
    operario(2, "Diaria", "2020-01-01");
    // The contract start is the one operario() is given above; the query joins payslip and
    // contract on that date, so a different one would drop the payslip. DiasRegulacion is always
    // 1, which makes its total the number of payslips counted.
    auto nomina = [this](int op, int ano, int mes, const char* tipo, int alta, int enfermedad) {
        run(QString("INSERT INTO NOMINA (CodigoOperario, Ano, Mes, TipoNomina, FechaInicioContrato, DiasDeAlta, "
                    "DiasILTEnfermedad, DiasRegulacion) VALUES (%1, %2, %3, '%4', '2020-01-01', %5, %6, 1)")
                .arg(op)
                .arg(ano)
                .arg(mes)
                .arg(tipo)
                .arg(alta)
                .arg(enfermedad));
    };
    nomina(1, 2024, 11, "1", 30, 0);
    nomina(1, 2025, 1, "1", 25, 5);
    // Same month as the payslip before it, but Atrasos is left out; counted, it would raise
    // DiasAlta from 55 to 85.
    nomina(1, 2025, 1, "Atrasos", 30, 0);
    nomina(1, 2024, 10, "1", 30, 0);  // outside the range
    startLog();
    TMDNominas::DiasOperario d = n().CalcularDiasOperario(1, 2024, 11, 2025, 2);
    // Four months of 30 days for a Mensual employee, though only two of them have a payslip that
    // counts.
    EXPECT_EQ(d.DiasTotales, 120);
    // November's 30 plus January's 25.
    EXPECT_EQ(d.DiasAlta, 55);
    EXPECT_EQ(d.DiasEnfermedad, 5);
    EXPECT_EQ(d.DiasRegulacion, 2);
    EXPECT_EQ(d.DiasERE, 2);
    // Matched as an exact substring, so the double blanks are part of the text. Values appear
    // written in because the log fills in the bound ones.
    EXPECT_TRUE(wasLogged(
        "SELECT N.DiasDeAlta,N.DiasILTEnfermedad,N.DiasILTAccidente,N.DiasILTMaternidad,N.DiasNoRetribuidos,"
        "N.DiasNoRetribuidosNoCotiza,N.DiasRegulacion,N.DiasDeVacaciones FROM NOMINA N JOIN HCONTRAT H  ON "
        "N.CodigoOperario = H.CodigoOperario WHERE N.CodigoOperario = 1 AND ((N.Ano = 2024 AND N.Mes >= 11) OR  "
        "(N.Ano = 2025 AND N.Mes <= 2)) AND N.FechaInicioContrato = H.FechaInicioContrato  AND N.TipoNomina <> "
        "'Atrasos' AND N.TipoNomina NOT LIKE 'Finiquito%' AND N.CodigoOperario NOT IN (SELECT DISTINCT "
        "N2.CodigoOperario FROM NOMINA N2 WHERE N2.FechaInicioContrato = N.FechaInicioContrato  AND N2.TipoNomina "
        "LIKE 'Finiquito%' AND N2.Ano = N.Ano AND N2.BaseIRPF <> 0  AND N2.CodigoOperario = N.CodigoOperario)"))
        << s(loggedText());
    // Employee 2 has no payslips, so the total comes from the months of the range alone.
    EXPECT_EQ(n().CalcularDiasOperario(2, 2024, 11, 2025, 2).DiasTotales, 120);  // 30 + 31 + 31 + 28
    EXPECT_EQ(n().CalcularDiasOperario(1, 2025, 1, 2025, 1).DiasAlta, 25);

    // Over three calendar years the year between counts too.
    nomina(1, 2023, 6, "1", 30, 0);
    // June 2023, October and November 2024 and January 2025; October, outside the earlier range,
    // now counts.
    EXPECT_EQ(n().CalcularDiasOperario(1, 2023, 1, 2025, 12).DiasAlta, 30 + 30 + 30 + 25);

    // Walking the payslips for a settlement counts the same days; a contract
    // start selects its payslips.
    TMDNominas::DiasOperario f = n().CalcularDiasOperarioPagaFiniquito(1, 2024, 11, 2025, 2, TDateTime());
    // An empty date as contract start sets no filter; 2021-01-01 below matches no payslip and
    // gives 0 days.
    EXPECT_EQ(f.DiasTotales, 120);
    EXPECT_EQ(f.DiasAlta, 55);
    EXPECT_EQ(f.DiasERE, 2);
    EXPECT_EQ(n().CalcularDiasOperarioPagaFiniquito(1, 2024, 11, 2025, 2, EncodeDate(2021, 1, 1)).DiasAlta, 0);
    EXPECT_EQ(n().CalcularDiasOperarioPagaFiniquito(9, 2024, 11, 2025, 2, TDateTime()).DiasTotales, 0);

    // A settlement with an income-tax base leaves out the payslips of its year.
    run("INSERT INTO NOMINA (CodigoOperario, Ano, Mes, TipoNomina, FechaInicioContrato, BaseIRPF) "
        "VALUES (1, 2025, 2, 'Finiquito', '2020-01-01', 100)");
    // The settlement is of 2025 and its BaseIRPF is not 0, so January's 25 days drop out. November
    // 2024 is another year and keeps its 30.
    EXPECT_EQ(n().CalcularDiasOperario(1, 2024, 11, 2025, 2).DiasAlta, 30);
    EXPECT_EQ(n().CalcularDiasOperarioPagaFiniquito(1, 2024, 11, 2025, 2, TDateTime()).DiasAlta, 30);
}

TEST_P(PayrollDaysTest, StartOfALeaveInAMonth)
{
    run("INSERT INTO BAJA (CodigoOperario, FechaInicio, FechaFinal, CodigoBaja) VALUES (1, '2024-11-20', '2025-02-10', 'EC')");
    run("INSERT INTO BAJA (CodigoOperario, FechaInicio, FechaFinal, CodigoBaja) VALUES (1, '2025-03-15', NULL, 'EC')");
    // Another employee's leave, also running in January 2025; the first case must still find the
    // start of employee 1's.
    run("INSERT INTO BAJA (CodigoOperario, FechaInicio, FechaFinal, CodigoBaja) VALUES (2, '2025-01-05', NULL, 'EC')");
    struct Case {
        int ano, mes;
        const char* codigo;
        TDateTime inicio;
    };
    // January 2025 lies inside the first leave, which began the year before. May falls in the
    // second, which has no end and so goes on. The empty date means no leave found: in February
    // the code differs, and October 2024 comes before both.
    const Case cases[] = {
        {2025, 1, "EC", EncodeDate(2024, 11, 20)}, {2025, 3, "EC", EncodeDate(2025, 3, 15)},
        {2025, 5, "EC", EncodeDate(2025, 3, 15)},  {2025, 2, "AT", TDateTime()},
        {2024, 10, "EC", TDateTime()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(n().FechaInicioBaja(1, c.ano, c.mes, c.codigo).value(), c.inicio.value()) << c.ano << "/" << c.mes;
}

TEST_P(PayrollDaysTest, EmploymentStatus)
{
    operario(1, "Mensual", "2020-01-01");
    run("INSERT INTO NOMINA (CodigoOperario, Ano, Mes, TipoNomina) VALUES (1, 2025, 3, 'Finiquito')");
    // A settlement alone does not make the employee active in the period; the ordinary payslip
    // added next does, but only for a range that includes March.
    EXPECT_FALSE(n().EstaDeAltaEnPeriodo(1, 2025, 1, 12));
    run("INSERT INTO NOMINA (CodigoOperario, Ano, Mes, TipoNomina) VALUES (1, 2025, 3, '1')");
    EXPECT_TRUE(n().EstaDeAltaEnPeriodo(1, 2025, 1, 12));
    EXPECT_FALSE(n().EstaDeAltaEnPeriodo(1, 2025, 4, 12));

    EXPECT_EQ(s(n().TipoContrato(1)), "Indefinido");
    run("UPDATE CONTRATO SET TipoContrato = 'ETTs'");
    EXPECT_EQ(s(n().TipoContrato(1)), "ETTs");
    // Employee 7 has no contract: the answer is Indefinido although the table now says ETTs, and
    // it comes with one message.
    EXPECT_EQ(s(n().TipoContrato(7)), "Indefinido");
    ASSERT_EQ(user().messages.size(), 1u);

    // In force on its last day for the one, no longer for the other.
    const TDateTime hoy = Date();
    // No WHERE is needed, as employee 1 has the only contract in this test.
    run("UPDATE HCONTRAT SET FechaFinalContrato = " + ValorASQL(VarFromDateTime(hoy)));
    EXPECT_TRUE(n().EsPersonalActivo(1));
    EXPECT_FALSE(n().OperarioActivo(1));
    // TDateTime counts in days, so 1 less is yesterday: a contract past its end is not active.
    run("UPDATE HCONTRAT SET FechaFinalContrato = " + ValorASQL(VarFromDateTime(TDateTime(hoy.value() - 1))));
    EXPECT_FALSE(n().EsPersonalActivo(1));
    run("UPDATE HCONTRAT SET FechaFinalContrato = " + ValorASQL(VarFromDateTime(TDateTime(hoy.value() + 1))) +
        ", HorasContrato = 0");
    EXPECT_TRUE(n().OperarioActivo(1));
    // Starts at 0 so that the 8 must come from the call; the contract's own hours were just set to
    // 0.
    double horas = 0;
    n().HorasMes(1, hoy, horas);
    EXPECT_EQ(horas, 8.0);
    EXPECT_FALSE(n().OperarioActivo(2));
}

VOSKELT_DATAMODULE_BACKENDS(PayrollDaysTest);

}  // namespace
