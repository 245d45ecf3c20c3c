// Report values: the named values of one payslip and the grouping formulas
// of report lines, per payslip dataset and per period.
#include "components/QZLQuery.h"
#include "genew/datamodule/TModuloDatos.h"
#include "platform/core/FormatSettings.h"
#include "tests/payroll/PayrollFixture.h"

#include <memory>

namespace {

using namespace payrolltest;

// Checks that two evaluators of report formulas and the lookup of named payslip values give fixed
// results on a small hand-made payroll. SetUp() stores one employee with payslips of January to
// April 2024, and nominas() opens them as a dataset. informe() and periodo() hand the same dataset
// and formula to the evaluator that works per payslip and to the one that takes a year and a range
// of months, so that their answers can be compared. The expected sums are built from the amounts
// written in SetUp(), so a change there alters many of them.
class PayrollReportValuesTest : public PayrollTest {
protected:
    void SetUp() override
    {
        PayrollTest::SetUp();
        // The base SetUp() may have skipped the test or failed. Its return leaves only that
        // function, so the inserts below need this check of their own.
        if (IsSkipped() || HasFatalFailure())
            return;
        run("INSERT INTO BASE (FechaVigencia, CCEmpresa, HEEEmpresa) VALUES ('1990-01-01', 24.18, 12)");
        run("INSERT INTO PERSONAL (CodigoOperario, Nombre, TipoCotizacion) VALUES (1, 'Op', 'Mensual')");
        run("INSERT INTO HCONTRAT (CodigoOperario, NumeroContrato, CodigoContrato, FechaInicioContrato) VALUES (1, 1, 1, "
            "'2015-01-01')");
        run("INSERT INTO CONTRATO (Codigo, TipoContrato) VALUES (1, 'Indefinido')");
        run("INSERT INTO EPIGRAFE (CodigoEpigrafe, CodigoEpigrafeSecundario) VALUES (1, 0)");
        parametros("AnoNomina = 2024, MesNomina = 6, FechaCambioEuro = '2002-01-01'");
        // Three monthly payslips, an extra pay and a settlement of February
        // paid in April.
        nomina(1, "1", "BaseTarifa, GrupoCotizacion, DiasDeAlta", "1000, 3, 30");
        nomina(2, "1", "BaseTarifa, GrupoCotizacion, DiasDeAlta", "1100, 3, 30");
        nomina(3, "1", "BaseTarifa, GrupoCotizacion, DiasDeAlta", "1200, 5, 30");
        nomina(4, "Extra", "BaseTarifa, GrupoCotizacion, DiasDeAlta", "50, 7, 0");
        nomina(4, "Finiquito1", "BaseTarifa, GrupoCotizacion, NominaFiniquitada", "7, 9, '2024;2'");
        for (int mes = 1; mes <= 3; ++mes) {
            linea(mes, "1", 1, 1, 2, 500);
            linea(mes, "1", 2, 2, 1, 100);
        }
        linea(4, "Extra", 1, 1, 1, 70);
        linea(4, "Finiquito1", 1, 1, 1, 9);
    }
    // columnas and valores are pasted into the statement as they stand. They must pair up in
    // number and order, and text values such as '2024;2' bring their own quotes.
    void nomina(int mes, const QString& tipo, const QString& columnas, const QString& valores, int ano = 2024)
    {
        run(QString("INSERT INTO NOMINA (CodigoOperario, Ano, Mes, TipoNomina, NumeroContrato, CodigoContrato, "
                    "CodigoEpigrafe, %1) VALUES (1, %2, %3, '%4', 1, 1, 1, %5)")
                .arg(columnas)
                .arg(ano)
                .arg(mes)
                .arg(tipo)
                .arg(valores));
    }
    void linea(int mes, const QString& tipo, int l, int concepto, double cantidad, double importe, int ano = 2024)
    {
        run(QString("INSERT INTO LNOMINA (CodigoOperario, Ano, Mes, TipoNomina, Linea, NumeroConcepto, Cantidad, "
                    "Importe) VALUES (1, %1, %2, '%3', %4, %5, %6, %7)")
                .arg(ano)
                .arg(mes)
                .arg(tipo)
                .arg(l)
                .arg(concepto)
                .arg(cantidad)
                .arg(importe));
    }
    std::unique_ptr<TQZLQuery> nominas(const QString& donde = "CodigoOperario = 1")
    {
        auto q = std::make_unique<TQZLQuery>(&n());
        // The order decides fields that are not summed: GrupoCotizacion takes the last payslip
        // used, 5 from March for type 1, and 7 from the extra pay of April when Extra is listed
        // too.
        q->SQL.SetText("SELECT * FROM NOMINA WHERE " + donde + " ORDER BY Ano, Mes, TipoNomina");
        // EXPECT and not ASSERT, because googletest's ASSERT macros return without a value and do
        // not compile in a function that returns a pointer.
        EXPECT_TRUE(TModuloDatos::EjecutarQuery(q.get(), QString()));
        return q;
    }
    double informe(const QString& tipos, const QString& formula, const QList<double>& lineas = {})
    {
        // The dataset holds the employee's payslips of every type, so choosing by tipos is left to
        // the evaluator.
        auto q = nominas();
        return n().CalculaValorDatosAgrupacionInforme(1, tipos, formula, q.get(), lineas);
    }
    double periodo(int desde, int hasta, const QString& tipos, const QString& formula, const QList<double>& lineas = {})
    {
        auto q = nominas();
        return n().CalculaValorDatosAgrupacionInforme2(1, 2024, desde, hasta, tipos, formula, q.get(), lineas);
    }
};

// The cases both evaluators answer alike.
TEST_P(PayrollReportValuesTest, FormulasOverThePayslips)
{
    struct Case {
        const char *formula, *tipos;
        double r;
    };
    const QList<double> lineas = {1, 4, 9, 16, 25};
    // Terms apply from left to right and L counts the list from 1: in K100,/L2,%K50 the 100 is
    // divided by 4 and 50 % of that 25 gives 12.5. L7 lies beyond the five values and gives 0.
    const Case cases[] = {
        {"K5,xK2", "1", 10},
        {"BaseTarifa", "1", 3300},
        {"BaseTarifa", "1,Extra", 3350},
        {"BaseTarifa,%K50", "1", 1650},
        {"GrupoCotizacion", "1", 5},  // the last payslip's
        {"GrupoCotizacion", "1,Extra", 7},
        {"CodigoOperario", "1,Extra", 1},
        {"L7", "1", 0},
        {"L2,/L1", "1", 4},
        {"K100,/L2,%K50", "1", 12.5},
        {"K5,/K0", "1", 0},  // no value for a division by 0
        {"K0.5", "1", 0.5},
        {"NoEsUnCampo", "1", 0},
        {"ReduccionATEPEmpresa", "1", 0},
        {"DiasCotizacion", "1", 90},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(informe(c.tipos, c.formula, lineas), c.r) << c.formula << " " << c.tipos;
        EXPECT_DOUBLE_EQ(periodo(1, 12, c.tipos, c.formula, lineas), c.r) << c.formula << " " << c.tipos;
    }
}

TEST_P(PayrollReportValuesTest, WhichPayslipsAConceptSumTakes)
{
    struct Case {
        const char* formula;
        double porNomina, porPeriodo;
    };
    // Concept 1: 500 in each monthly payslip, 70 in the extra pay, 9 in the
    // settlement; concept 2: 100 in each monthly payslip.
    const Case cases[] = {
        {"1,,2", 1500, 1579},  // stops at the empty term
        {"+1,-2", 1200, 1279},
        {"#1", 6, 8},
        {"1,x2", 1500 * 300, 1579 * 300},
    };
    // #1 adds quantities: 3 x 2 = 6 per payslip, and 8 per period, where the extra pay and the
    // settlement bring 1 each. In 1,x2 the factor is the sum of concept 2, 3 x 100 = 300, in both
    // evaluators.
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(informe("1", c.formula), c.porNomina) << c.formula;
        EXPECT_DOUBLE_EQ(periodo(1, 12, "1", c.formula), c.porPeriodo) << c.formula;
    }
    // Per payslip dataset the lines are filtered by type; per period only
    // the settled months count, whatever the type.
    EXPECT_DOUBLE_EQ(informe("1", "1"), 1500);
    EXPECT_DOUBLE_EQ(informe("1,Extra", "1"), 1570);
    EXPECT_DOUBLE_EQ(periodo(1, 12, "1", "1"), 1500 + 70 + 9);
    EXPECT_DOUBLE_EQ(periodo(3, 12, "1", "1"), 1500 + 70);  // the settlement of February is out
    // Finiquito in the list also takes the stored type Finiquito1, so its 7 joins 1000 + 1100 +
    // 1200.
    EXPECT_DOUBLE_EQ(periodo(1, 12, "1,Finiquito", "BaseTarifa"), 3307);
    // Starting in March drops only the 7 of the settlement of February. The payslips of January
    // and February still count, since the dataset holds them.
    EXPECT_DOUBLE_EQ(periodo(3, 12, "1,Finiquito", "BaseTarifa"), 3300);
    startLog();
    // The # must become a sum of Cantidad. The statement is compared with its exact blanks, so
    // even a change of spacing fails here.
    periodo(1, 1, "1", "#2");
    EXPECT_TRUE(wasLogged("SELECT SUM(Cantidad) As Valor FROM LNOMINA WHERE CodigoOperario = 1 AND Ano = 2024 AND Mes =1 "
                          "AND TipoNomina = '1' AND NumeroConcepto = '2'"))
        << s(loggedText());
}

TEST_P(PayrollReportValuesTest, PesetaPayslipsAndConstantsInEitherNumberFormat)
{
    // 1998 lies before the euro change date of SetUp(), so the base is in pesetas: 166386 /
    // 166.386 = 1000 euros. DiasDeAlta is not an amount and must stay 30.
    nomina(3, "1", "BaseTarifa, DiasDeAlta", "166386, 30", 1998);
    auto q = nominas("Ano = 1998");
    EXPECT_DOUBLE_EQ(n().CalculaValorDatosAgrupacionInforme(1, "1", "BaseTarifa", q.get(), {}), 1000);
    EXPECT_DOUBLE_EQ(n().CalculaValorDatosAgrupacionInforme(1, "1", "DiasDeAlta", q.get(), {}), 30);
    EXPECT_DOUBLE_EQ(n().CalculaValorDatosAgrupacionInforme2(1, 1998, 1, 12, "1", "BaseTarifa", q.get(), {}), 1000);
    EXPECT_DOUBLE_EQ(n().CalculaValorDatosAgrupacionInforme2(1, 1998, 1, 12, "1", "DiasDeAlta", q.get(), {}), 30);
    for (const char16_t separador : {u',', u'.'}) {
        ScopedFormatSettings formato;
        FormatSettings().DecimalSeparator = separador;
        // Both separators are swapped together, so in the first round the point of K0.5 is the
        // thousands separator. The constants must still read as 0.5 and 1.25.
        FormatSettings().ThousandSeparator = separador == u',' ? u'.' : u',';
        EXPECT_DOUBLE_EQ(informe("1", "K0.5,+K1.25"), 1.75) << char(separador);
        EXPECT_DOUBLE_EQ(periodo(1, 12, "1", "K0.5,+K1.25"), 1.75) << char(separador);
    }
}

TEST_P(PayrollReportValuesTest, NamedValuesOfAPayslip)
{
    run("UPDATE NOMINA SET BaseHEE = 1000, ImporteExcesPrimerTramo = 1.5, ImporteExcesSegundoTramo = 2, "
        "ImporteExcesTercerTramo = 3 WHERE Mes = 1");
    struct Case {
        const char* nombre;
        const char* exoneracion;  // percentage of the "Alta" exoneration line, none when empty
        double r;
    };
    // 120 is 12 % (HEEEmpresa) of the BaseHEE of 1000; an exoneration of 25 % leaves 90 and one of
    // 100 % leaves 0. 6.5 adds the three excess amounts, 1.5 + 2 + 3.
    const Case cases[] = {
        {"CargoHEEEmpresa", "", 120},
        {"CargoHEEEmpresa", "25", 90},
        {"CargoHEEEmpresa", "100", 0},
        {"ReduccionATEPEmpresa", "", 0},
        {"CuotaAdicionalSolidaridadTra", "", 6.5},
        {"DiasCotizacion", "", 30},
        {"UnNombreCualquiera", "", 0},
    };
    for (const Case& c : cases) {
        // Without this the line of 25 % would still be there, under the same key, when the one of
        // 100 % is inserted.
        run("DELETE FROM LBONIFIC");
        if (*c.exoneracion)
            run(QString("INSERT INTO LBONIFIC (CodigoOperario, Ano, Mes, TipoNomina, Linea, Tipo, ClaveColectivo, "
                        "Porcentaje) VALUES (1, 2024, 1, '1', 1, 'Exoneracion de Cuotas', 'Alta', %1)")
                    .arg(c.exoneracion));
        EXPECT_DOUBLE_EQ(n().ValoresCalculados(1, 2024, 1, "1", c.nombre), c.r) << c.nombre << " " << c.exoneracion;
    }
    // A payslip of pesetas gives euros.
    nomina(3, "1", "BaseHEE", "166386", 1998);
    // The BASE row dates from 1990 and so covers this payslip too: 166386 pesetas are 1000 euros,
    // and 12 % of them is 120.
    EXPECT_DOUBLE_EQ(n().ValoresCalculados(1, 1998, 3, "1", "CargoHEEEmpresa"), 120);
    // An unknown name answers 0 without a message to the user.
    EXPECT_TRUE(user().messages.empty());
}

// A TEST_P suite runs only through an instantiation, so the tests above depend on this line.
VOSKELT_DATAMODULE_BACKENDS(PayrollReportValuesTest);

}  // namespace
