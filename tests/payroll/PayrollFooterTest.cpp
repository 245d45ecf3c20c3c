// The payslip footer: line sums and the order of its steps, seniority, the
// extra-pay base and proration, the employer's PSV line and its leave
// recalculation, and the footer undone whole when a step fails.
#include "components/QZLTable.h"
#include "genew/helpers/Valores.h"
#include "genew/framework/TfGENEINIC.h"
#include "platform/data/Fields.h"
#include "tests/payroll/PayrollFixture.h"

#include <cmath>
#include <functional>

namespace {

using namespace payrolltest;

// Rounds to cents, halves away from zero. The 1e-9 pushes a half that binary arithmetic leaves
// just short over the edge: 1.005 * 100 is 100.49999999999999 as a double, so without it the
// result would be 1.00 instead of 1.01. Expected values below are built with it step by step,
// because rounding once at the end can give another cent.
double R2(double v) { return std::round(v * 100 + (v >= 0 ? 1e-9 : -1e-9)) / 100; }

// The shared ground of the tests: employee 1 with contract 1, one row of contribution rates and
// the helpers that insert payslips and read them back. Unless a test passes other values, its
// payslip is that of June 2024, type "1". Tests change the common rows with plain updates before
// they call the payroll module.
class PayrollFooterTest : public PayrollTest {
protected:
    void SetUp() override
    {
        PayrollTest::SetUp();
        // A skip or a fatal failure inside the base SetUp returns from that function alone, so
        // this one has to look for itself. Without the check the inserts below would run with no
        // usable database behind them.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The expected amounts rest on these rates. On a base of 4909.50 the employee pays 4.82 %,
        // or 236.64, then 1.55 % and 0.1 % as two separately rounded amounts, 76.10 and 4.91. The
        // last three columns are the solidarity percentages of the three slices above the maximum.
        run("INSERT INTO BASE (FechaVigencia, CCEmpresa, CCOperario, CCEmpresaExceptoIT, DesempleoOperario, FPOperario, "
            "MaximoGC3, MinimoGC3, MaximoTrabajadoresMas18, MinimoTrabajadoresMas18, CotAdicSolidaridadTraTr1, "
            "CotAdicSolidaridadTraTr2, CotAdicSolidaridadTraTr3) VALUES ('2020-01-01', 24.18, 4.82, 20, 1.55, 0.1, "
            "4909.50, 1200, 4909.50, 1323, 0.92, 1, 1.17)");
        // One automatic extra pay a year makes BasePE equal to the base of a single pay, which
        // keeps the cases of BaseOfOneExtraPay readable. Tests about several pays raise
        // PagasAutomaticas themselves. TipoIRPF 15 is the rate behind the expected income tax.
        run("INSERT INTO PERSONAL (CodigoOperario, Nombre, TipoCotizacion, TipoOperario, GrupoCotizacion, "
            "PagasAutomaticas, TipoIRPF) VALUES (1, 'Op', 'Mensual', 'Mayor 18', 3, 1, 15)");
        run("INSERT INTO HCONTRAT (CodigoOperario, NumeroContrato, CodigoContrato, FechaInicioContrato, "
            "PorcentajeReduccionJornad) VALUES (1, 1, 1, '2015-01-01', 0)");
        run("INSERT INTO CONTRATO (Codigo, TipoContrato, IntervieneCC, IntervieneCP, CuotaObrera, CuotaEmpresarial) "
            "VALUES (1, 'Indefinido', 'SI', 'NO', 'SI', 'SI')");
        parametros("AnoNomina = 2024, MesNomina = 5, DiasNaturalesPE = 30, NuevoSistemaBonificacion = 'SI'");
    }
    // Inserts a payslip of employee 1 on contract 1, monthly and with 30 days of registration. The
    // parameters extra and valores are the names and the SQL literals of further columns, so they
    // must be given together and in the same order. DiasDeAlta is already in the list: a test that
    // needs another number of days updates the row afterwards or writes its own insert.
    void nomina(int ano, int mes, const QString& tipo = "1", const QString& extra = QString(),
                const QString& valores = QString())
    {
        // Each arg() call fills the lowest marker still open, so the calls must stay in the order
        // of the numbers. The column names go in first: a percent sign followed by a digit in them
        // would be taken for a marker by the next call, while the values come last and meet no
        // further replacement.
        run(QString("INSERT INTO NOMINA (CodigoOperario, Ano, Mes, TipoNomina, NumeroContrato, CodigoContrato, "
                    "CodigoCategoria, GrupoCotizacion, TipoCotizacion, DiasDeAlta%1) VALUES (1, %2, %3, '%4', 1, 1, 1, 3, "
                    "'Mensual', 30%5)")
                .arg(extra.isEmpty() ? QString() : ", " + extra)
                .arg(ano)
                .arg(mes)
                .arg(tipo)
                .arg(valores.isEmpty() ? QString() : ", " + valores));
    }
    // A payslip line: origin, concept, type, quantity, price, amount, extra-pay days, seniority, line number.
    void linea(const QString& valores, const QString& tipoNomina = "1", int ano = 2024, int mes = 6)
    {
        // The line counts for social security, accident cover and income tax, with the three flags
        // fixed at 'SI'. A test that needs a line outside one of those bases has to insert it by
        // hand or through fila().
        run(QString("INSERT INTO LNOMINA (CodigoOperario, Ano, Mes, TipoNomina, OrigenConcepto, NumeroConcepto, "
                    "TipoConcepto, Cantidad, Precio, Importe, DiasPE, IntervieneAntiguedad, Linea, IntervieneSS, "
                    "IntervieneAT, IntervieneIRPF, Descripcion) VALUES (1, %1, %2, '%3', %4, 'SI', 'SI', 'SI', 'x')")
                .arg(ano)
                .arg(mes)
                .arg(tipoNomina)
                .arg(valores));
    }
    // Reads one column of a payslip of employee 1 as a number. The column text is pasted into the
    // SELECT as it stands, and the employee is fixed, so the test on employee 7 has its own
    // reader.
    double campo(const QString& c, const QString& tipo = "1", int ano = 2024, int mes = 6)
    {
        return TextoANumero(sql(QString("SELECT %1 FROM NOMINA WHERE CodigoOperario = 1 AND Ano = %2 AND Mes = %3 "
                                        "AND TipoNomina = '%4'")
                                    .arg(c)
                                    .arg(ano)
                                    .arg(mes)
                                    .arg(tipo)));
    }
    // A row of the table with the given values (SQL literals); every other
    // column empty, zero or 30/12/1899 by its type.
    void fila(const QString& tabla, const QList<std::pair<QString, QString>>& valores)
    {
        // The condition is false for every row, so the query brings back the column list and types
        // of the table without any data. The insert below can then name each column whatever the
        // schema holds.
        const db::Result vacia = leer("SELECT * FROM " + tabla + " WHERE 1 = 0");
        QStringList columnas, literales;
        for (const db::Column& c : vacia.columns) {
            QString v;
            // Names are compared without regard to case, so the spelling the database reports does
            // not matter. There is no break: when a name is given twice the last value wins. A
            // name that matches no column is passed over silently, so a misspelt one leaves the
            // real column at its default.
            for (const auto& [nombre, valor] : valores)
                if (nombre.compare(c.name, Qt::CaseInsensitive) == 0)
                    v = valor;
            // An empty string means "not given". To store an empty text on purpose the caller
            // passes the SQL literal '' with its two quotes, as the July contribution type does in
            // one of the cases below.
            if (v.isEmpty()) {
                const QString t = c.typeName.toLower();
                v = t.contains("char") || t == "text" ? "''" : t.contains("date") ? "'1899-12-30'" : "0";
            }
            columnas << c.name;
            literales << v;
        }
        run("INSERT INTO " + tabla + " (" + columnas.join(", ") + ") VALUES (" + literales.join(", ") + ")");
    }
    // The position of the first statement holding each text, -1 when none.
    QList<int> posiciones(const QStringList& textos) const
    {
        QList<int> r;
        for (const QString& t : textos) {
            int p = -1;
            // The search runs from the start of the log for each text and stops at the first hit,
            // so a text must be specific enough not to fit an earlier statement. The result has
            // one entry per text, in the order of the texts, which lets the caller compare
            // neighbours.
            for (int i = 0; i < logged.size(); ++i)
                if (logged[i].contains(t)) {
                    p = i;
                    break;
                }
            r << p;
        }
        return r;
    }
};

TEST_P(PayrollFooterTest, SeniorityBrackets)
{
    // Table T gives percentages and table I, with EsPorcentaje 'NO', an amount. The same call
    // therefore has to fill one of its two results and put 0 in the other.
    run("INSERT INTO ANTIGUED (Codigo, Anos1, Porcentaje1, Anos2, Porcentaje2, Anos3, Porcentaje3, EsPorcentaje) "
        "VALUES ('T', 3, 5, 5, 10, 10, 0, 'SI')");
    run("INSERT INTO ANTIGUED (Codigo, Anos1, Porcentaje1, EsPorcentaje) VALUES ('I', 5, 7, 'NO')");
    struct Case {
        const char *fecha, *tabla, *tipo;
        int mes;
        double porcentaje, importe;
    };
    // Five years from a date of March 2019 fall in March 2024: "Mes siguiente" does not pay them
    // in that month yet, "Mismo mes" does. By semesters, a date of June 2019 already has its five
    // years in January 2024, while one of July 2019 still lacks them in December 2024.
    const Case cases[] = {
        // At twelve years the 5-year bracket holds: the 10-year one is 0.
        {"2012-01-15", "T", "", 6, 10, 0},
        {"2019-03-10", "I", "Mes siguiente", 3, 0, 0},
        {"2019-03-10", "I", "Mismo mes", 3, 0, 7},
        {"2019-07-01", "I", "Por semestres", 12, 0, 0},
        {"2019-06-01", "I", "Por semestres", 1, 0, 7},
        {"2019-03-10", "X", "", 6, 0, 0},  // no such table
        {"1899-12-30", "T", "", 6, 0, 0},  // no seniority date
    };
    for (const Case& c : cases) {
        run(QString("UPDATE PERSONAL SET FechaAntiguedad = '%1', CodigoTablaAntiguedad = '%2'").arg(c.fecha).arg(c.tabla));
        parametros(QString("TipoAntiguedad = '%1'").arg(c.tipo));
        // Both results start at -1, a value no case expects. A call that returned early for a
        // missing table or date without writing its outputs would leave the -1 and fail, so the
        // zeros in the cases are really written by the method.
        double p = -1, i = -1;
        n().PorcentajeAntiguedad(1, 2024, c.mes, p, i);
        EXPECT_EQ(p, c.porcentaje) << c.fecha << " " << c.tipo;
        EXPECT_EQ(i, c.importe) << c.fecha << " " << c.tipo;
    }
}

TEST_P(PayrollFooterTest, BaseOfOneExtraPay)
{
    // The category amounts, 1000 and 400, differ from the amount on the first case's line, 600, so
    // the result shows which source was used. Lines of origin 'C' refer to these rows by their
    // concept number; the 'X' and 'A' lines in the cases have no row here.
    run("INSERT INTO CONCCATE (CodigoCategoria, NumeroConcepto, Importe, TipoConcepto, IntervieneAntiguedad, "
        "BaseAntiguedad) VALUES (1, 1, 1000, 'Mes Natural', 'NO', 0)");
    run("INSERT INTO CONCCATE (CodigoCategoria, NumeroConcepto, Importe, TipoConcepto, IntervieneAntiguedad, "
        "BaseAntiguedad) VALUES (1, 2, 400, 'Fijo', 'NO', 0)");
    struct Case {
        const char* nombre;
        const char* tipoNomina;
        int reduccion;
        const char* linea;
        double basePE;
    };
    const Case cases[] = {
        {"monthly category concept", "1", 0, "'C', 1, 'Mes Natural', 30, 0, 600, 30, 'NO', 1", 1000},
        {"the same on arrears", "Atrasos", 0, "'C', 1, 'Mes Natural', 30, 0, 600, 30, 'NO', 1", 600},
        {"no extra-pay days", "1", 0, "'C', 1, 'Mes Natural', 30, 0, 600, 0, 'SI', 1", 0},
        {"fixed, reduced day", "1", 25, "'C', 2, 'Fijo', 1, 0, 300, 30, 'NO', 1", 300},
        {"per unit, reduced day", "1", 25, "'X', 5, 'Horas', 10, 12, 120, 30, 'NO', 1", 360},
        {"seniority on line 700", "1", 0, "'X', 5, 'Horas', 10, 10, 100, 30, 'SI', 700", 330},
        {"seniority on line 750", "1", 0, "'X', 5, 'Horas', 10, 10, 100, 30, 'SI', 750", 300},
        {"seniority on line 799", "1", 0, "'X', 5, 'Horas', 10, 10, 100, 30, 'SI', 799", 330},
        // A generated line sets no seniority base: it adds none.
        {"generated line", "1", 0, "'A', 7, 'Fijo', 0, 0, 80, 30, 'SI', 1", 80},
    };
    for (const Case& c : cases) {
        // All cases use the same employee, month and mostly the same payslip type. Lines left from
        // the previous case would be added to the base of the next one, so both tables are emptied
        // before each round.
        run("DELETE FROM NOMINA");
        run("DELETE FROM LNOMINA");
        run(QString("UPDATE HCONTRAT SET PorcentajeReduccionJornad = %1").arg(c.reduccion));
        nomina(2024, 6, c.tipoNomina);
        linea(c.linea, c.tipoNomina);
        // The 10 is the seniority percentage that turns 300 into 330 in the cases marked 'SI'. It
        // is handed in by the caller here, so this test does not depend on the seniority tables or
        // on the employee's date.
        n().CalculoProrrata(1, 2024, 6, c.tipoNomina, 10, 0);
        // One automatic pay a year: the base is that of one pay.
        EXPECT_NEAR(campo("BasePE", c.tipoNomina), c.basePE, 1e-6) << c.nombre;
    }
    // None of the cases may raise a warning. The texts are printed on failure because the count
    // alone would not tell which condition was reported.
    EXPECT_TRUE(user().messages.empty()) << s(warnings().join("\n"));
}

TEST_P(PayrollFooterTest, ProrationOfTheExtraPays)
{
    // Two automatic pays and a manual one of 1200. With a line worth 1200 the base is 2 x 1200 +
    // 1200 = 3600. For a monthly employee each automatic pay gives 2400 / 12 / 30 x 30 / 2 = 100,
    // and the manual one 1200 / 12 = 100.
    run("UPDATE PERSONAL SET PagasAutomaticas = 2, PagaManual1 = 1200");
    struct Case {
        const char *cotizacion, *prorrata360;
        double automatica, manual;
    };
    // The contribution type and ProrrataOperarios360 choose the divisor together: monthly, or
    // daily with 'SI', gives the 360-day result. For the last case 2400 / 365 is 6.58 after
    // rounding. The year counts 365 days although 2024 has 366, which would give 6.56 and 98.40 a
    // pay.
    const Case cases[] = {
        {"Mensual", "NO", 100, 100},
        {"Diaria", "SI", 100, 100},
        // 365 days: 30 x 6.58 / 2 and 30 x 3.29.
        {"Diaria", "NO", 98.70, 98.70},
    };
    for (const Case& c : cases) {
        run("DELETE FROM NOMINA");
        run("DELETE FROM LNOMINA");
        // The type is changed on the employee, while nomina() writes 'Mensual' on the payslip in
        // each round. The daily results therefore come from the employee's row and not from the
        // payslip's.
        run(QString("UPDATE PERSONAL SET TipoCotizacion = '%1'").arg(c.cotizacion));
        parametros(QString("ProrrataOperarios360 = '%1'").arg(c.prorrata360));
        // The third automatic pay starts at 9 although the employee has two. The value must
        // survive, and ProrrataPE must not include it: 2 x 100 + 100 = 300 and not 309.
        nomina(2024, 6, "1", "ProrrataPagaAutomatica3", "9");
        linea("'X', 5, 'Fijo', 0, 0, 1200, 30, 'NO', 1");
        n().CalculoProrrata(1, 2024, 6, "1", 0, 0);
        EXPECT_NEAR(campo("BasePE"), 2 * 1200 + 1200, 1e-6) << c.cotizacion << c.prorrata360;
        EXPECT_NEAR(campo("ProrrataPagaAutomatica1"), c.automatica, 1e-6) << c.cotizacion << c.prorrata360;
        EXPECT_NEAR(campo("ProrrataPagaAutomatica2"), c.automatica, 1e-6);
        EXPECT_NEAR(campo("ProrrataPagaAutomatica3"), 9, 1e-6);  // not one of the employee's pays
        EXPECT_NEAR(campo("ProrrataPagaManual1"), c.manual, 1e-6);
        EXPECT_NEAR(campo("ProrrataPE"), 2 * c.automatica + c.manual, 1e-6);
    }
    EXPECT_TRUE(user().messages.empty()) << s(warnings().join("\n"));

    // More than five automatic pays: warned, five prorated.
    run("UPDATE PERSONAL SET PagasAutomaticas = 7, PagaManual1 = 0, TipoCotizacion = 'Mensual'");
    // The payslip is replaced but its line is not: the 1200 line of the last round is still in
    // LNOMINA and serves as the amount of one pay. With five pays counted, 5 x 1200 / 12 = 500 a
    // month, so each pay gets 100 and the total is 500.
    run("DELETE FROM NOMINA");
    nomina(2024, 6);
    n().CalculoProrrata(1, 2024, 6, "1", 0, 0);
    // The size is asserted, not just expected, since the next line reads element 0 and would be
    // out of range on an empty list. The count also shows that the loop above added no message.
    ASSERT_EQ(user().messages.size(), 1u);
    EXPECT_EQ(s(user().messages[0].text), "El operario 1 tiene más de cinco pagas automáticas: se prorratean cinco.");
    EXPECT_NEAR(campo("ProrrataPE"), 5 * R2(R2(5 * 1200 / 12.0) / 30 * 30 / 5), 1e-6);

    // Extra and settlement payslips are left as they are.
    for (const char* tipo : {"Extra", "Finiquito1"}) {
        // The payslip type is part of what identifies a payslip, so these rows live beside the
        // ordinary one of the same month. The 77 matches no amount the lines could give, and
        // finding it afterwards means the method did not write the base.
        nomina(2024, 6, tipo, "BasePE", "77");
        n().CalculoProrrata(1, 2024, 6, tipo, 0, 0);
        EXPECT_EQ(campo("BasePE", tipo), 77.0) << tipo;
    }
}

TEST_P(PayrollFooterTest, EmployerPsvLine)
{
    // The leave base 200 and the regulation base 100 differ on purpose, so the result tells which
    // one was subtracted: 2000 - 200 = 1800 here and 2000 - 100 = 1900 once ClaveSILCON is 'SI'.
    // The deduction of 50 is added to both the remuneration and the contribution total.
    nomina(2024, 6, "1", "BaseTarifa, BaseBajaCC, BaseRegulacionCC, DeduccionPSV, RemuneracionTotal, BaseTotalCotizacion",
           "2000, 200, 100, 50, 2000, 2000");
    n().IncorporarConceptoGeroa(1, 2024, 6, "1", 0);
    EXPECT_NEAR(campo("BasePSV"), 1800, 1e-9);  // ClaveSILCON "NO"
    EXPECT_NEAR(campo("RemuneracionTotal"), 2050, 1e-9);
    EXPECT_NEAR(campo("BaseTotalCotizacion"), 2050, 1e-9);
    // With no concept of that description in CONCNOMI the line takes number 99. It counts for
    // social security and accident cover but not for income tax, and it is hidden, which keeps it
    // out of the earnings the employee sees in the totals.
    EXPECT_EQ(s(sql("SELECT NumeroConcepto, OrigenConcepto, TipoConcepto, IntervieneSS, IntervieneAT, "
                    "IntervieneIRPF, Oculto, ConceptoSalarial, Eventual FROM LNOMINA WHERE Descripcion = "
                    "'Aportación Geroa Empresa'")),
              "99|A|Fijo|SI|SI|NO|SI|SI|NO");
    EXPECT_EQ(TextoANumero(sql("SELECT Importe FROM LNOMINA")), 50.0);
    // Again: the line is updated, not doubled, and the totals rise again.
    parametros("ClaveSILCON = 'SI'");
    // The second call adds the new 60 on top of the earlier total, 2050 + 60 = 2110, without
    // taking the first 50 back. Calling it twice on the same totals is therefore not neutral: they
    // must be computed afresh before each call, as a whole footer run does from the lines.
    run("UPDATE NOMINA SET DeduccionPSV = 60");
    n().IncorporarConceptoGeroa(1, 2024, 6, "1", 0);
    EXPECT_NEAR(campo("BasePSV"), 1900, 1e-9);
    EXPECT_NEAR(campo("RemuneracionTotal"), 2110, 1e-9);
    EXPECT_EQ(s(sql("SELECT COUNT(*) FROM LNOMINA")), "1");
    EXPECT_EQ(TextoANumero(sql("SELECT Importe FROM LNOMINA")), 60.0);
    // An auxiliary payslip keeps its base when ClaveSILCON is "NO"; the
    // concept master names the number, its lowest code when two concepts
    // have that description.
    parametros("ClaveSILCON = 'NO'");
    // The higher code is inserted first, so that taking the first row found in insertion order
    // would give 120 and fail. The rule is the lowest code, 55.
    run("INSERT INTO CONCNOMI (Codigo, Descripcion) VALUES (120, 'Aportación Geroa Empresa')");
    run("INSERT INTO CONCNOMI (Codigo, Descripcion) VALUES (55, 'Aportación Geroa Empresa')");
    analizar("CONCNOMI");
    nomina(2024, 6, "Auxiliar", "BaseTarifa, BasePSV, DeduccionPSV", "2000, 123, 10");
    n().IncorporarConceptoGeroa(1, 2024, 6, "Auxiliar", 0);
    EXPECT_NEAR(campo("BasePSV", "Auxiliar"), 123, 1e-9);
    EXPECT_EQ(s(sql("SELECT NumeroConcepto FROM LNOMINA WHERE TipoNomina = 'Auxiliar'")), "55");
}

TEST_P(PayrollFooterTest, PsvBaseOfLeaveDays)
{
    struct Case {
        const char* nombre;
        double porcentaje;
        const char* tramo;        // Tipo, FechaBaja
        const char* referencia;   // the reference payslip: Ano, Mes, BasePSV, DiasDeAlta, DiasRegulacion
        double basePSV, deduccion;
    };
    // In the first case the reference month gives 3000 / 30 = 100 a day; ten leave days add 1000
    // to the base of 1000, and 2 % of 2000 is 40. Where no days can be added the base stays at
    // 1000 but the deduction is still worked out again, 20 in place of 7. Without a rate nothing
    // is touched and the 7 remains.
    const Case cases[] = {
        {"ten days of illness", 2, "'Enfermedad', '2024-06-10'", "2024, 5, 3000, 30, 0", 2000, 40},
        {"a January leave looks at December", 2, "'Enfermedad', '2024-01-10'", "2023, 12, 3000, 30, 0", 2000, 40},
        {"reference without days", 2, "'Enfermedad', '2024-06-10'", "2024, 5, 3000, 0, 0", 1000, 20},
        {"partial maternity without reduction", 2, "'Mat.Parcial', '2024-06-10'", "2024, 5, 3000, 30, 0", 1000, 20},
        {"no PSV rate", 0, "'Enfermedad', '2024-06-10'", "2024, 5, 3000, 30, 0", 1000, 7},
        // Regulation days share the reference base: 2345.67 / 35 a day, ten
        // days 670.19, added as 670.
        {"a reference month with regulation days", 3, "'Enfermedad', '2024-06-28'", "2024, 5, 2345.67, 30, 5", 1670,
         50.10},
    };
    for (const Case& c : cases) {
        run("DELETE FROM NOMINA");
        run("DELETE FROM LTRAMOS");
        // The base of 1000 is the payslip's own, before the leave days. The 7 is not a percentage
        // of it, so it separates a deduction left alone from one calculated again.
        nomina(2024, 6, "1", "PorcentajePSV, BasePSV, DeduccionPSV", QString("%1, 1000, 7").arg(c.porcentaje));
        const QString r = c.referencia;
        // The reference payslip has its own insert because nomina() fixes DiasDeAlta at 30, and
        // one case needs a month with no days at all. All three leave counters are 0, so the
        // divisor is DiasDeAlta plus DiasRegulacion: 30, 35 or 0.
        run(QString("INSERT INTO NOMINA (CodigoOperario, Ano, Mes, TipoNomina, NumeroContrato, BasePSV, DiasDeAlta, "
                    "DiasILTEnfermedad, DiasILTAccidente, DiasILTMaternidad, DiasRegulacion) VALUES (1, %1, '1', 1, %2, "
                    "%3, 0, 0, 0, %4)")
                .arg(r.section(',', 0, 1))
                .arg(r.section(',', 2, 2))
                .arg(r.section(',', 3, 3))
                .arg(r.section(',', 4, 4)));
        run(QString("INSERT INTO LTRAMOS (CodigoOperario, Ano, Mes, TipoNomina, Linea, Tipo, FechaBaja, DiasDeCotizacion) "
                    "VALUES (1, 2024, 6, '1', 1, %1, 10)")
                .arg(c.tramo));
        n().RecalculaGeroa(1, 2024, 6, "1");
        EXPECT_NEAR(campo("BasePSV"), c.basePSV, 1e-9) << c.nombre;
        EXPECT_NEAR(campo("DeduccionPSV"), c.deduccion, 1e-9) << c.nombre;
    }
}

// A whole footer: a sickness leave at the end of July after a June with
// regulation days. The leave days are added at June's daily base, 2345.67
// over its 30 + 5 days: 3 x 67.02 = 201, so July's own base of 2299 becomes
// 2500 and the deduction 75.00. A daily base taken from the July payslip
// itself (2299 over its 27 + 3 days, 230 more) would give 2529 and 75.87.
TEST_P(PayrollFooterTest, PsvOfALeaveAfterAMonthWithRegulationDays)
{
    // No automatic extra pays, so no proration enters the contribution base and July's own base
    // stays at the 2299 of its line. TipoPSVOperario 3 is the rate the footer applies: 3 % of 2500
    // is 75.00.
    run("UPDATE PERSONAL SET PagasAutomaticas = 0, TipoPSVOperario = 3");
    nomina(2025, 6, "1", "DiasRegulacion, BasePSV, PorcentajePSV, DeduccionPSV", "5, 2345.67, 3, 70.37");
    nomina(2025, 7, "1", "DesdeFecha, HastaFecha, DiasILTEnfermedad, BaseBajaCC, BaseILTEnfermedad",
           "'2025-07-01', '2025-07-31', 3, 210, 210");
    // nomina() always writes 30 days, while July has 27 worked and 3 of sickness. The month
    // condition is needed because June's payslip is already in the table, and its 30 days are part
    // of the divisor 35.
    run("UPDATE NOMINA SET DiasDeAlta = 27 WHERE Mes = 7");
    linea("'X', 5, 'Fijo', 0, 0, 2299, 30, 'NO', 1", "1", 2025, 7);
    // The payslip's segments as the leave left them (the footer keeps them
    // without the direct settlement system).
    const char* const tramos[] = {
        "1, 'Alta', '2025-07-01', '2025-07-27', 27, '1899-12-30'",
        "2, 'Enfermedad', '2025-07-28', '2025-07-30', 3, '2025-07-28'",
        "3, 'Alta', '2025-07-31', '2025-07-31', 1, '1899-12-30'",
    };
    for (const char* t : tramos)
        run(QString("INSERT INTO LTRAMOS (CodigoOperario, Ano, Mes, TipoNomina, Linea, Tipo, FechaInicio, FechaFin, "
                    "DiasDeCotizacion, FechaBaja) VALUES (1, 2025, 7, '1', %1)")
                .arg(t));

    ASSERT_TRUE(n().CalculoPieNomina(1, 2025, 7, "1", 0, 0)) << s(warnings().join("\n"));
    EXPECT_NEAR(campo("BasePSV", "1", 2025, 7), 2500, 1e-9);
    EXPECT_NEAR(campo("DeduccionPSV", "1", 2025, 7), 75.00, 1e-9);
    // The footer's totals carry that deduction.
    double deducciones = 0;
    // DeduccionPSV is missing from this list on purpose. The 75.00 is added by hand in the checks
    // below, so the totals must have been made with the deduction that includes the leave days.
    // TotalDeducir is stored as a negative amount.
    for (const char* c : {"DeduccionCC", "DeduccionATEP", "DeduccionHEE", "DeduccionHENE", "DeduccionIRPF",
                          "ImporteExcesPrimerTramo", "ImporteExcesSegundoTramo", "ImporteExcesTercerTramo",
                          "DeduccionEspecie", "DeduccionSolidaridad"})
        deducciones += campo(c, "1", 2025, 7);
    EXPECT_NEAR(campo("TotalDevengado", "1", 2025, 7), 2299, 1e-9);
    EXPECT_NEAR(campo("TotalDeducir", "1", 2025, 7), -(deducciones + 75.00), 1e-6);
    EXPECT_NEAR(campo("Liquido", "1", 2025, 7), 2299 - deducciones - 75.00, 1e-6);
    // June is read, not changed.
    EXPECT_NEAR(campo("BasePSV", "1", 2025, 6), 2345.67, 1e-9);
}

// The same leave on a payslip of operator 7 with every row it has: the
// parameters, the contribution table of the year, the employee and his
// contract, June's payslip with its regulation days, July's with its lines
// (the employer's PSV line of an earlier run among them), the leave and its
// segments; every other column empty, zero or 30/12/1899. The leave days add
// June's daily base whatever July's own base is, 3 x 2345.67 / 35 = 201, to
// July's base before the leave, BaseTarifa - BaseBajaCC when the PSV line is
// written. Those rows have no group limits and no contribution type on July:
// the base is then 0 and the PSV base 51. With the year's limits of group 5
// and over-18 workers, and July monthly like June and the employee, the base
// is 150 + 2328 (2242.37 and one more day of 86, to a multiple of 3): the
// PSV base 2328 + 201 = 2529 and the deduction 75.87. Both backends read and
// write the same values at each step.
TEST_P(PayrollFooterTest, PsvOfALeaveWithEveryRowOfThePayslip)
{
    using Valores = QList<std::pair<QString, QString>>;
    struct Case {
        const char* nombre;
        Valores limites;            // BASE columns beyond the rates
        const char* cotizacionJulio;
        double baseTarifa, lineaGeroa, basePSV, deduccionPSV;
    };
    // In the first case July's own base is 0 - 150 = -150: 3 % is -4.50, the line carries -5, and
    // -150 + 201 gives the final base 51 with a deduction of 1.53. In the second, 3 % of 2328 is
    // 69.84, the line carries 70, and 2328 + 201 gives 2529.
    const Case cases[] = {
        {"the rows alone", {}, "''", 0, -5, 51, 1.53},
        {"with the year's limits, July monthly",
         {{"MinimoGC5", "1381.20"},
          {"MaximoGC5", "4909.50"},
          {"MinimoTrabajadoresMas18", "1381.20"},
          {"MaximoTrabajadoresMas18", "4909.50"}},
         "'Mensual'",
         2547,
         70,
         2529,
         75.87},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nombre);
        // The rows of SetUp and of the previous case go first. Two rate rows or two parameter rows
        // would leave open which one the footer reads, and the case needs the columns at exactly
        // the values given below or at the defaults of fila().
        for (const char* t : {"BASE", "PERSONAL", "HCONTRAT", "CONTRATO", "PARANOMI", "NOMINA", "LNOMINA", "LTRAMOS",
                              "BAJA", "TSUBSDIO"})
            run(QString("DELETE FROM %1").arg(t));
        fila("PARANOMI", {{"IdRegistro", "1"},
                          {"AnoNomina", "2025"},
                          {"MesNomina", "7"},
                          {"ProrrataOperarios360", "'SI'"},
                          {"DiasNaturalesPE", "30"},
                          {"DiasLaborablesPE", "22"},
                          {"DiasTrabajadosPE", "21"},
                          {"DiasVacacionesPE", "30"},
                          {"MultiploMensualistas", "3"},
                          {"MultiploDiarios", "3"},
                          {"NuevoSistemaBonificacion", "'SI'"},
                          {"DesactivaRedondeoBases", "'SI'"},
                          {"DesactivaRedConceptos", "'NO'"},
                          {"ClaveSILCON", "'NO'"},
                          {"SistemaLiquidacionDirecta", "'NO'"},
                          {"RegimenSS", "'0111'"},
                          {"TipoIT", "1.5"},
                          {"TipoIMS", "1.1"}});
        // The parameter row was deleted and inserted again behind the payroll module's open
        // dataset. Without the reread the footer could go on with the values of the earlier row.
        n().Parametros->Refresh();
        // The limits of the case are joined to the rates. When the list is empty, fila() writes 0
        // in the minimum and maximum columns, which is what makes the contribution base 0 in the
        // first case.
        fila("BASE", Valores{{"FechaVigencia", "'2025-01-01'"}, {"CCOperario", "4.83"}, {"CCEmpresa", "24.27"}} +
                         c.limites);
        fila("PERSONAL", {{"CodigoOperario", "7"},
                          {"CodigoCalendario", "1"},
                          {"PagasAutomaticas", "2"},
                          {"TipoOperario", "'Mayor 18'"},
                          {"GrupoCotizacion", "5"},
                          {"TipoCotizacion", "'Mensual'"},
                          {"TipoRetencionEspecie", "10"},
                          {"TipoPSVOperario", "3"},
                          {"BaseRegulacionAT", "58.25"}});
        fila("HCONTRAT", {{"CodigoOperario", "7"}, {"NumeroContrato", "1"}, {"FechaInicioContrato", "'2015-02-16'"}});
        // The four columns that identify a payslip, kept apart so that the payslip, its lines and
        // its segments all carry the same key. Each use joins them with the columns of its own
        // row.
        const Valores junio = {{"CodigoOperario", "7"}, {"Ano", "2025"}, {"Mes", "6"}, {"TipoNomina", "'1'"}};
        const Valores julio = {{"CodigoOperario", "7"}, {"Ano", "2025"}, {"Mes", "7"}, {"TipoNomina", "'1'"}};
        fila("NOMINA", junio + Valores{{"DiasDeAlta", "30"},
                                       {"DiasRegulacion", "5"},
                                       {"BasePSV", "2345.67"},
                                       {"TipoCotizacion", "'Mensual'"},
                                       {"NumeroContrato", "1"}});
        fila("NOMINA", julio + Valores{{"CodigoOcupacion", "'c'"},
                                       {"GrupoCotizacion", "5"},
                                       {"TipoCotizacion", c.cotizacionJulio},
                                       {"DesdeFecha", "'2025-07-01'"},
                                       {"HastaFecha", "'2025-07-31'"},
                                       {"DiasDeAlta", "27"},
                                       {"DiasILTEnfermedad", "3"},
                                       {"DiasRetribucion", "26"},
                                       {"BaseBajaCC", "150"},
                                       {"BaseBajaAT", "150"},
                                       {"BaseILTEnfermedad", "150"}});
        const Valores fijoSinCotizar = {{"TipoConcepto", "'Fijo'"}, {"IntervieneSS", "'NO'"}, {"IntervieneIRPF", "'NO'"}};
        fila("LNOMINA", julio + fijoSinCotizar + Valores{{"Linea", "1"}, {"Importe", "-193.48"}});
        fila("LNOMINA", julio + fijoSinCotizar + Valores{{"Linea", "2"}, {"Importe", "-144.49"}});
        fila("LNOMINA", julio + Valores{{"Linea", "3"},
                                        {"Importe", "2242.37"},
                                        {"IntervieneSS", "'SI'"},
                                        {"IntervieneAT", "'SI'"},
                                        {"IntervieneIRPF", "'SI'"},
                                        {"ConceptoSalarial", "'SI'"}});
        // What an earlier footer would have left. It counts for social security, so if it stayed
        // in place its 45.50 would enter the new base. The footer replaces it: the test later
        // finds -5 or 70 in the line with this description.
        fila("LNOMINA", julio + Valores{{"Linea", "90"},
                                        {"Descripcion", "'Aportación Geroa Empresa'"},
                                        {"Importe", "45.50"},
                                        {"Oculto", "'SI'"},
                                        {"OrigenConcepto", "'A'"},
                                        {"NumeroConcepto", "99"},
                                        {"IntervieneSS", "'SI'"},
                                        {"IntervieneAT", "'SI'"},
                                        {"ConceptoSalarial", "'SI'"}});
        // The leave below carries the code and not the kind of leave. This row links the two, so
        // the leave of code 'COVID19' can be handled as 'Enfermedad', the type its segment has.
        fila("TSUBSDIO", {{"Codigo", "'COVID19'"}, {"TipoBaja", "'Enfermedad'"}});
        fila("BAJA", {{"CodigoOperario", "7"},
                      {"FechaInicio", "'2025-07-28'"},
                      {"FechaFinal", "'2025-07-30'"},
                      {"CodigoBaja", "'COVID19'"},
                      {"BaseReguladoraSS", "50"},
                      {"BaseReguladoraAT", "52.5"}});
        // All members are SQL literals, with the quotes already inside the texts and dates,
        // because fila() pastes them into the insert without adding any.
        struct Tramo {
            const char *linea, *tipo, *desde, *hasta, *dias, *cc, *at, *baja;
        };
        const Tramo tramos[] = {
            {"1", "'Alta'", "'2025-07-01'", "'2025-07-27'", "27", "2000", "2000", "'1899-12-30'"},
            {"2", "'Enfermedad'", "'2025-07-28'", "'2025-07-30'", "3", "150", "157.5", "'2025-07-28'"},
            {"3", "'Alta'", "'2025-07-31'", "'2025-07-31'", "1", "2000", "2000", "'1899-12-30'"},
        };
        for (const Tramo& t : tramos)
            fila("LTRAMOS", julio + Valores{{"Linea", t.linea},
                                            {"Tipo", t.tipo},
                                            {"FechaInicio", t.desde},
                                            {"FechaFin", t.hasta},
                                            {"DiasDeCotizacion", t.dias},
                                            {"ImporteBaseCC", t.cc},
                                            {"ImporteBaseAT", t.at},
                                            {"FechaBaja", t.baja}});

        ASSERT_TRUE(n().CalculoPieNomina(7, 2025, 7, "1", 0, 0)) << s(warnings().join("\n"));
        // campo() is tied to employee 1, so employee 7 needs this reader.
        const auto julioCampo = [this](const char* columna) {
            return TextoANumero(sql(QString("SELECT %1 FROM NOMINA WHERE CodigoOperario = 7 AND Ano = 2025 AND Mes = 7 "
                                            "AND TipoNomina = '1'")
                                        .arg(columna)));
        };
        EXPECT_NEAR(julioCampo("BaseTarifa"), c.baseTarifa, 1e-9);
        // The PSV line carries the deduction of July's own base, before the
        // leave days.
        EXPECT_NEAR(TextoANumero(sql("SELECT Importe FROM LNOMINA WHERE Descripcion = 'Aportación Geroa Empresa'")),
                    c.lineaGeroa, 1e-9);
        EXPECT_NEAR(julioCampo("BasePSV"), c.basePSV, 1e-9);
        EXPECT_NEAR(julioCampo("DeduccionPSV"), c.deduccionPSV, 1e-9);
        // The totals carry the final deduction; the PSV line is hidden.
        double deducciones = 0;
        // Here DeduccionPSV is in the list, unlike in the previous test, and its final value was
        // checked just above. TotalDeducir matches the sum only if the totals were written after
        // the leave days had changed the deduction.
        for (const char* d : {"DeduccionCC", "DeduccionATEP", "DeduccionHEE", "DeduccionHENE", "DeduccionIRPF",
                              "ImporteExcesPrimerTramo", "ImporteExcesSegundoTramo", "ImporteExcesTercerTramo",
                              "DeduccionEspecie", "DeduccionPSV", "DeduccionSolidaridad"})
            deducciones += julioCampo(d);
        EXPECT_NEAR(julioCampo("TotalDevengado"), 2242.37 - 193.48 - 144.49, 1e-6);
        EXPECT_NEAR(julioCampo("TotalDeducir"), -deducciones, 1e-6);
        EXPECT_NEAR(julioCampo("Liquido"), R2(2242.37 - 193.48 - 144.49) - deducciones, 1e-6);
        EXPECT_NEAR(TextoANumero(sql("SELECT BasePSV FROM NOMINA WHERE Mes = 6")), 2345.67, 1e-9);
    }
}

TEST_P(PayrollFooterTest, OrderOfTheFooterSteps)
{
    run("UPDATE PERSONAL SET TipoPSVOperario = 2");
    struct Case {
        const char* tipo;
        const char* nuevo;
        QStringList pasos;
    };
    // Fragments of the statements that mark each step. They are matched as plain text, so the
    // double blanks and the quotes around the 1 are part of the match, and a reworded query needs
    // its fragment changed too. Since the first match counts, a fragment that also fits an earlier
    // statement would give a wrong position.
    const QString lineas = "SELECT * FROM LNOMINA WHERE CodigoOperario = '1'";
    const QString borrarGeroa = "DELETE FROM LNOMINA WHERE CodigoOperario = 1  AND Ano = 2024  AND Mes = 6  AND "
                                "TipoNomina = '%1'  AND Descripcion = 'Aportación Geroa Empresa'";
    const QString prorrata = "SELECT * FROM PERSONAL WHERE CodigoOperario = 1";
    const QString tipos = "SELECT SUM(L.ImporteBaseCC), SUM(L.ImporteBaseAT) FROM LTRAMOS L JOIN BAJA";
    const QString psv = "SELECT DeduccionPSV FROM NOMINA WHERE CodigoOperario = 1";
    const QString geroa = "UPDATE NOMINA SET RemuneracionTotal = RemuneracionTotal + DeduccionPSV";
    const QString recalcula = "SELECT PorcentajePSV FROM NOMINA WHERE";
    const QString liquido = "UPDATE NOMINA SET TotalDevengado";
    const QString lineasBono = "DELETE FROM LBONIFIC";
    const QString tope = "SELECT * FROM NOMINA  WHERE CodigoOperario = 1";
    const QString ere = "SELECT TOP 1 Porcentaje FROM HBONIFIC";
    const QString topeAntiguo = "SELECT TipoNomina FROM NOMINA WHERE";
    for (const char* tipo : {"1", "Extra", "Atrasos"}) {
        for (const char* nuevo : {"SI", ""}) {
            run("DELETE FROM NOMINA");
            run("DELETE FROM LNOMINA");
            // With 'SI' the footer works on the new bonus system. The empty value takes the older
            // path, which reads a percentage from HBONIFIC before the bonus lines are deleted and
            // finds the payslips for the ceiling with another query.
            parametros(QString("NuevoSistemaBonificacion = '%1'").arg(nuevo));
            nomina(2024, 6, tipo, "BaseTarifa", "2000");
            linea("'X', 5, 'Fijo', 0, 0, 2000, 30, 'NO', 1", tipo);
            startLog();
            ASSERT_TRUE(n().CalculoPieNomina(1, 2024, 6, tipo, 0, 0)) << s(warnings().join("\n"));
            stopLog();
            const bool extra = QString(tipo) == "Extra", atrasos = QString(tipo) == "Atrasos";
            QStringList pasos;
            // Arrears payslips skip the removal of the old PSV line, and extra payslips skip the
            // proration. For type "1" with 'SI' the list ends up with ten steps; for "Extra" with
            // 'SI' it has eight.
            if (!atrasos)
                pasos << borrarGeroa.arg(tipo);
            pasos << lineas;
            if (!extra)
                pasos << prorrata;
            pasos << tipos << psv;
            // Only the ordinary payslip has a PSV deduction to bring in.
            if (!extra && !atrasos)
                pasos << geroa;
            // The leave recalculation has to come after the PSV line is brought in, since that
            // line carries the deduction without the leave days, and before the totals, since
            // those must carry the final one. Swapping any of the three changes the amounts
            // checked in the tests above.
            pasos << recalcula << liquido;
            if (*nuevo == 0)
                pasos << ere;
            pasos << lineasBono;
            pasos << (*nuevo == 0 ? topeAntiguo : tope);
            const QList<int> p = posiciones(pasos);
            for (int i = 0; i < p.size(); ++i) {
                // A step that never ran has position -1 and is reported here by its text. The
                // comparison with its neighbour then asks for a strictly later position, so two
                // steps matched by the same statement fail as well.
                EXPECT_GE(p[i], 0) << tipo << "/" << nuevo << ": " << s(pasos[i]);
                if (i > 0) {
                    EXPECT_GT(p[i], p[i - 1]) << tipo << "/" << nuevo << ": " << s(pasos[i]);
                }
            }
            // The order check cannot notice extra statements. This one makes sure the new system
            // does not also run the two queries of the older path.
            if (*nuevo != 0) {
                EXPECT_EQ(posiciones({ere, topeAntiguo}), (QList<int>{-1, -1})) << tipo;
            }
            if (atrasos) {
                EXPECT_EQ(posiciones({"Descripcion = 'Aportación Geroa Empresa'"})[0], -1);
            }
        }
    }
}

TEST_P(PayrollFooterTest, AStaleGeroaLineGoesWhenTheRateIsZero)
{
    // The employee of SetUp has no TipoPSVOperario, so no PSV line is due. The leftover line of 40
    // counts for social security: if it were removed after the lines are summed, or not at all,
    // the remuneration would be 1040 instead of 1000.
    nomina(2024, 6);
    linea("'X', 5, 'Fijo', 0, 0, 1000, 30, 'NO', 1");
    run("INSERT INTO LNOMINA (CodigoOperario, Ano, Mes, TipoNomina, Linea, OrigenConcepto, Descripcion, Importe, "
        "IntervieneSS) VALUES (1, 2024, 6, '1', 2, 'A', 'Aportación Geroa Empresa', 40, 'SI')");
    ASSERT_TRUE(n().CalculoPieNomina(1, 2024, 6, "1", 0, 0)) << s(warnings().join("\n"));
    EXPECT_EQ(s(sql("SELECT COUNT(*) FROM LNOMINA")), "1");
    EXPECT_NEAR(campo("RemuneracionTotal"), 1000, 1e-9);
    // An arrears payslip keeps it.
    nomina(2024, 6, "Atrasos");
    run("INSERT INTO LNOMINA (CodigoOperario, Ano, Mes, TipoNomina, Linea, OrigenConcepto, Descripcion, Importe, "
        "IntervieneSS) VALUES (1, 2024, 6, 'Atrasos', 2, 'A', 'Aportación Geroa Empresa', 40, 'SI')");
    // The leftover line is the sole line of this payslip, so a remuneration of 40 shows that it
    // was both kept and added. The count is limited to the arrears type because the line of the
    // ordinary payslip is still in the table.
    ASSERT_TRUE(n().CalculoPieNomina(1, 2024, 6, "Atrasos", 0, 0)) << s(warnings().join("\n"));
    EXPECT_EQ(s(sql("SELECT COUNT(*) FROM LNOMINA WHERE TipoNomina = 'Atrasos'")), "1");
    EXPECT_NEAR(campo("RemuneracionTotal", "Atrasos"), 40, 1e-9);
    // No payslip: warned, nothing done.
    EXPECT_FALSE(n().CalculoPieNomina(1, 2024, 7, "1", 0, 0));
    ASSERT_FALSE(user().messages.empty());
    EXPECT_EQ(s(user().messages.back().text), "¡No se puede encontrar la nómina!");
}

TEST_P(PayrollFooterTest, AMonthlyEmployeeAboveTheMaximum)
{
    run("UPDATE PERSONAL SET PagasAutomaticas = 2, TipoPSVOperario = 2");
    nomina(2024, 6);
    linea("'X', 5, 'Fijo', 0, 0, 6000, 30, 'NO', 1");
    ASSERT_TRUE(n().CalculoPieNomina(1, 2024, 6, "1", 0, 0)) << s(warnings().join("\n"));

    // Extra pays: one pay of 6000, two a year prorated over 12 x 30 days.
    const double prorrata = R2(R2(12000 / 12.0) / 30 * 30 / 2);
    // Above the group maximum: the maximum is the base.
    const double base = 4909.50;
    const double psv = R2(base * 2 / 100);
    // The employer's line adds 2 % of 4909.50, or 98.19, to the remuneration: 6098.19. With the
    // extra pays the contribution total is 7098.19, and that total, not the 6000 of the line, is
    // what the solidarity slices are measured on.
    const double remuneracion = 6000 + psv;
    const double total = remuneracion + 2 * prorrata;
    // Solidarity above the base: 10 % at 0.92, up to 50 % at 1, beyond at 1.17.
    const double l1 = base + R2(base * 0.10), l2 = base + R2(base * 0.50);
    const double tramo1 = R2((std::min(total, l1) - base) * 0.92 / 100);
    const double tramo2 = total > l1 ? R2((std::min(total, l2) - l1) * 1 / 100) : 0;
    const double tramo3 = total > l2 ? R2((total - l2) * 1.17 / 100) : 0;
    const double cc = R2(base * 4.82 / 100);
    const double atep = R2(base * 1.55 / 100) + R2(base * 0.1 / 100);
    const double irpf = R2(6000 * 15.0 / 100);
    // The net pay starts from 6000: the employer's PSV line and the prorated pays raise the
    // contribution bases but are not paid in this month. The employee's own PSV deduction of 98.19
    // is taken off, leaving 4662.66.
    const double liquido = 6000 - cc - atep - irpf - tramo1 - tramo2 - tramo3 - psv;
    struct Col {
        const char* campo;
        double valor;
    };
    const Col cols[] = {
        {"BasePE", 12000},
        {"ProrrataPagaAutomatica1", prorrata},
        {"ProrrataPagaAutomatica2", prorrata},
        {"ProrrataPE", 2 * prorrata},
        {"RemuneracionTotal", remuneracion},
        {"BaseTotalCotizacion", total},
        {"BaseTarifa", base},
        {"BaseATEP", base},
        {"BaseIRPF", 6000},
        {"PorcentajePSV", 2},
        {"BasePSV", base},
        {"DeduccionPSV", psv},
        {"DeduccionCC", cc},
        {"DeduccionATEP", atep},
        {"DeduccionIRPF", irpf},
        {"ImporteExcesPrimerTramo", tramo1},
        {"ImporteExcesSegundoTramo", tramo2},
        {"ImporteExcesTercerTramo", tramo3},
        {"TotalDevengado", 6000},
        {"Liquido", liquido},
    };
    for (const Col& c : cols)
        EXPECT_NEAR(campo(c.campo), c.valor, 0.005) << c.campo;
    EXPECT_NEAR(TextoANumero(sql("SELECT Importe FROM LNOMINA WHERE Descripcion = 'Aportación Geroa Empresa'")), psv,
                1e-9);
}

TEST_P(PayrollFooterTest, AFailingBonusLineUndoesTheWholeFooter)
{
    // Starting values no calculation from the 1000 line would give, so an update that was not
    // undone shows up in the comparison of the whole tables.
    nomina(2024, 6, "1", "RemuneracionTotal, Liquido", "11, 22");
    linea("'X', 5, 'Fijo', 0, 0, 1000, 30, 'NO', 1");
    run("INSERT INTO LBONIFIC (CodigoOperario, Ano, Mes, TipoNomina, Linea, Tipo, Importe) VALUES (1, 2024, 6, '1', 1, "
        "'99-Vieja', 5)");
    run("INSERT INTO LTRAMOS (CodigoOperario, Ano, Mes, TipoNomina, Linea, Tipo, DiasDeCotizacion) VALUES (1, 2024, 6, "
        "'1', 1, 'Alta', 30)");
    // The footer deletes the old bonus lines and then writes those of the contract. By the time
    // this insert is refused, the payslip's totals are already updated and '99-Vieja' is gone, so
    // the check covers both restored values and a restored row.
    run("INSERT INTO HBONIFIC (CodigoOperario, NumeroContrato, Linea, Tipo, Importe, FechaInicio) VALUES (1, 1, 1, "
        "'99-Nueva', 7, '2024-01-01')");
    // The four tables the footer writes, dumped whole. Comparing complete rows also catches a
    // change in a column that no other check names.
    const auto estado = [this] {
        return sql("SELECT * FROM NOMINA") + "#" + sql("SELECT * FROM LNOMINA") + "#" + sql("SELECT * FROM LBONIFIC") +
               "#" + sql("SELECT * FROM LTRAMOS");
    };
    const QString antes = estado();
    rechazar("INSERT", "LBONIFIC");
    // In silent mode the failure must be collected in the form's MensajeProceso and not shown to
    // the user, which is why the list of user messages has to be empty at the end. The text is
    // copied before the mode is set back.
    form().SetGradoSilencioProceso("Silenciosa");
    EXPECT_FALSE(n().CalculoPieNomina(1, 2024, 6, "1", 0, 0));
    const QString mensajes = form().MensajeProceso;
    form().SetGradoSilencioProceso("");
    EXPECT_EQ(s(estado()), s(antes));
    EXPECT_TRUE(mensajes.contains("¡No se ha podido calcular la nómina del operario 1!")) << s(mensajes);
    EXPECT_TRUE(user().messages.empty());
    // Once the table takes the lines again, the same footer goes through.
    admitir("INSERT", "LBONIFIC");
    // A second run on the same payslip shows that the failed one left nothing open or half done
    // that would block it. The old bonus line is now replaced by the contract's.
    EXPECT_TRUE(n().CalculoPieNomina(1, 2024, 6, "1", 0, 0)) << s(warnings().join("\n"));
    EXPECT_EQ(s(sql("SELECT Tipo FROM LBONIFIC")), "99-Nueva");
    EXPECT_NEAR(campo("RemuneracionTotal"), 1000, 1e-9);
}

// A statement of the bases or of the day segments that fails, a write the
// database refuses or a read of a column it no longer has, undoes the whole
// footer and is reported with the database's reason; a read never takes the
// failure for an empty answer.
TEST_P(PayrollFooterTest, AFailingStatementOfTheBasesOrTheSegmentsUndoesTheFooter)
{
    run("UPDATE PERSONAL SET TipoPSVOperario = 2");
    nomina(2024, 6, "1", "RemuneracionTotal, BasePSV, TotalDevengado, Liquido", "11, 22, 33, 44");
    linea("'X', 5, 'Fijo', 0, 0, 1000, 30, 'NO', 1");
    run("INSERT INTO BAJA (CodigoOperario, FechaInicio, FechaFinal, CodigoBaja) VALUES (1, '2024-06-10', "
        "'2024-06-12', 'Enfermedad Sin Subsidio')");
    run("INSERT INTO LTRAMOS (CodigoOperario, Ano, Mes, TipoNomina, Linea, Tipo, DiasDeCotizacion) VALUES (1, 2024, 6, "
        "'1', 1, 'Alta', 30)");
    const auto estado = [this] {
        return sql("SELECT * FROM NOMINA") + "#" + sql("SELECT * FROM LNOMINA ORDER BY Linea") + "#" +
               sql("SELECT * FROM LBONIFIC") + "#" + sql("SELECT * FROM LTRAMOS ORDER BY Linea");
    };
    const QString antes = estado();
    struct Case {
        const char* nombre;
        const char* directa;  // SistemaLiquidacionDirecta: "SI" rebuilds the segments
        std::function<void()> romper, arreglar;
        const char* fallida;  // the start of the statement that fails
    };
    // The conditions let earlier updates of NOMINA through and stop the one under test: a
    // remuneration of 1000 passes, and adding the PSV deduction takes it above 1000. The last two
    // cases must stay last and in this order, since the fourth drops a column and does not put it
    // back, and the fifth relies on it being gone.
    const Case cases[] = {
        {"the segments' days refused", "SI", [this] { rechazar("UPDATE", "LTRAMOS"); },
         [this] { admitir("UPDATE", "LTRAMOS"); }, "UPDATE LTRAMOS SET DiasDeCotizacion = CAST("},
        {"the net pay refused", "NO", [this] { rechazar("UPDATE", "NOMINA", "NEW.TotalDevengado <> 0"); },
         [this] { admitir("UPDATE", "NOMINA"); }, "UPDATE NOMINA SET TotalDevengado =  1000.000000"},
        {"the PSV base refused", "NO", [this] { rechazar("UPDATE", "NOMINA", "NEW.RemuneracionTotal > 1000"); },
         [this] { admitir("UPDATE", "NOMINA"); }, "UPDATE NOMINA SET RemuneracionTotal = RemuneracionTotal + DeduccionPSV"},
        // The leave code column gone: the segments' leave read fails, and
        // without segments the bases' read of unsubsidised leave.
        {"the segments' leaves unreadable", "SI", [this] { quitarColumna("BAJA", "CodigoBaja"); }, nullptr,
         "SELECT B1.*, (SELECT TOP 1 T.TipoBaja FROM TSUBSDIO T"},
        {"the unsubsidised leave unreadable", "NO", nullptr, nullptr,
         "SELECT SUM(L.ImporteBaseCC), SUM(L.ImporteBaseAT) FROM LTRAMOS L JOIN BAJA B"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nombre);
        // The parameter is set before the table is broken, so its own update cannot be the
        // statement that fails. With "NO" the segments are not rebuilt, and the first read that
        // needs the lost column is the one of the bases.
        parametros(QString("SistemaLiquidacionDirecta = '%1'").arg(c.directa));
        // Built from nullptr, a std::function is empty and calling it would throw
        // std::bad_function_call, hence the test here and before arreglar.
        if (c.romper)
            c.romper();
        form().SetGradoSilencioProceso("Silenciosa");
        startLog();
        EXPECT_FALSE(n().CalculoPieNomina(1, 2024, 6, "1", 0, 0));
        stopLog();
        const QString mensajes = form().MensajeProceso;
        form().SetGradoSilencioProceso("");
        // The repair comes before the checks, so a failed expectation does not leave the refusal
        // in force for the following cases.
        if (c.arreglar)
            c.arreglar();
        EXPECT_EQ(s(estado()), s(antes));
        EXPECT_TRUE(mensajes.contains("¡No se ha podido calcular la nómina del operario 1!")) << s(mensajes);
        // The rollback and the message would look the same for a failure at any other point.
        // Finding the failed statement in the log proves that the footer got as far as the step
        // the case is about.
        EXPECT_TRUE(failedWith(c.fallida)) << s(failed.join("\n"));
        EXPECT_TRUE(user().messages.empty());
    }
}

// A TEST_P body is only a pattern until its suite is instantiated with parameters. This line does
// that with the database backends, so each test above runs against each of them, and an expected
// value has to hold for all.
VOSKELT_DATAMODULE_BACKENDS(PayrollFooterTest);

}  // namespace
