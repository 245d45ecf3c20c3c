// Arrears payslips: the full computation over the auxiliary payslip (its
// lines, the paid figures summed and subtracted, the auxiliary payslip kept
// for later leaves), the abridged one, and both undone whole on failure.
#include "components/QZLTable.h"
#include "genew/helpers/Valores.h"
#include "genew/framework/TfGENEINIC.h"
#include "platform/core/TDateTime.h"
#include "tests/payroll/PayrollFixture.h"

namespace {

using namespace payrolltest;

class PayrollArrearsTest : public PayrollTest {
protected:
    void SetUp() override
    {
        PayrollTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        run("INSERT INTO BASE (FechaVigencia, CCEmpresa, CCOperario, CCEmpresaExceptoIT, DesempleoOperario, FPOperario, "
            "MaximoGC3, MinimoGC3, MaximoTrabajadoresMas18, MinimoTrabajadoresMas18, CotAdicSolidaridadTraTr1, "
            "CotAdicSolidaridadTraTr2, CotAdicSolidaridadTraTr3) VALUES ('2020-01-01', 24.18, 4.82, 20, 1.55, 0.1, "
            "4909.50, 1200, 4909.50, 1323, 0.92, 1, 1.17)");
        run("INSERT INTO PERSONAL (CodigoOperario, Nombre, TipoCotizacion, TipoOperario, GrupoCotizacion, "
            "PagasAutomaticas, TipoIRPF) VALUES (1, 'Op', 'Mensual', 'Mayor 18', 3, 1, 15)");
        run("INSERT INTO HCONTRAT (CodigoOperario, NumeroContrato, CodigoContrato, FechaInicioContrato, "
            "PorcentajeReduccionJornad) VALUES (1, 1, 1, '2015-01-01', 0)");
        run("INSERT INTO CONTRATO (Codigo, TipoContrato, IntervieneCC, IntervieneCP, CuotaObrera, CuotaEmpresarial) "
            "VALUES (1, 'Indefinido', 'SI', 'NO', 'SI', 'SI')");
        parametros("AnoNomina = 2024, MesNomina = 6, DiasNaturalesPE = 30, NuevoSistemaBonificacion = 'SI'");
    }
    void nomina(const QString& tipo, const QString& columnas = QString(), const QString& valores = QString(),
                int mes = 6)
    {
        run(QString("INSERT INTO NOMINA (CodigoOperario, Ano, Mes, TipoNomina, NumeroContrato, CodigoContrato, "
                    "CodigoCategoria, GrupoCotizacion, TipoCotizacion, DiasDeAlta%1) VALUES (1, 2024, %2, '%3', 1, 1, 1, "
                    "3, 'Mensual', 30%4)")
                .arg(columnas.isEmpty() ? QString() : ", " + columnas)
                .arg(mes)
                .arg(tipo)
                .arg(valores.isEmpty() ? QString() : ", " + valores));
    }
    // Payslip type, line, concept, quantity, price, percentage, amount, SS flag.
    void linea(const QString& tipo, int l, int concepto, double cantidad, double precio, double porcentaje,
               double importe, const char* ss = "SI", const QString& fechaBaja = "NULL")
    {
        run(QString("INSERT INTO LNOMINA (CodigoOperario, Ano, Mes, TipoNomina, Linea, OrigenConcepto, NumeroConcepto, "
                    "Descripcion, Cantidad, Precio, Porcentaje, Importe, IntervieneSS, IntervieneAT, IntervieneIRPF, "
                    "DiasPE, FechaBaja) VALUES (1, 2024, 6, '%1', %2, 'C', %3, 'x', %4, %5, %6, %7, '%8', '%8', 'SI', 30, "
                    "%9)")
                .arg(tipo)
                .arg(l)
                .arg(concepto)
                .arg(cantidad)
                .arg(precio)
                .arg(porcentaje)
                .arg(importe)
                .arg(ss)
                .arg(fechaBaja));
    }
    double campo(const QString& c, const QString& tipo, int mes = 6)
    {
        return TextoANumero(sql(QString("SELECT %1 FROM NOMINA WHERE CodigoOperario = 1 AND Ano = 2024 AND Mes = %2 "
                                        "AND TipoNomina = '%3'")
                                    .arg(c)
                                    .arg(mes)
                                    .arg(tipo)));
    }
    QString lineasAux()
    {
        return sql("SELECT Linea, NumeroConcepto, Precio, Importe FROM LNOMINA WHERE TipoNomina = 'Auxiliar' "
                   "ORDER BY Linea");
    }
    QString estado()
    {
        return sql("SELECT * FROM NOMINA ORDER BY TipoNomina") + "#" +
               sql("SELECT * FROM LNOMINA ORDER BY TipoNomina, Linea");
    }
    void pagadas()
    {
        nomina("1", "ProrrataPagaManual1, ProrrataPagaAutomatica1, RemuneracionTotal, BaseTarifa",
               "100, 100, 1130, 1130");
        linea("1", 12, 1, 1, 1000, 0, 1000);
        linea("1", 5, 101, 5, 10, 60, 50, "NO");
        linea("1", 6, 107, 1, 10, 0.4, 10, "NO");
        linea("1", 7, 107, 1, 20, 75, 20, "NO");
        linea("1", 8, 108, 1, 30, 75, 30, "NO");
        linea("1", 9, 116, 1, 0, 0, 40, "NO");
        nomina("3");
        linea("3", 12, 2, 1, 0, 0, 200);
        nomina("6", "DiasILTEnfermedad, RemuneracionTotal", "4, 50");
        nomina("Extra", "RemuneracionTotal", "500");
        linea("Extra", 1, 1, 1, 500, 0, 500);
    }
};

TEST_P(PayrollArrearsTest, FullComputationBuildsAndKeepsTheAuxiliaryPayslip)
{
    pagadas();
    nomina("Atrasos", "ImporteExcesPrimerTramo", "77");
    linea("Atrasos", 1, 1, 1, 100, 0, 100);
    linea("Atrasos", 215, 5, 1, 10, 0, 10);
    startLog();
    ASSERT_TRUE(n().CalculoPieAtrasos(1, 2024, 6, "Atrasos", true, 3)) << s(warnings().join("\n"));
    // Paid lines under type × 100 + line, arrears lines under line + 1000;
    // the extra pay's lines and the PSV line stay out; leave lines 101 to 106
    // and 107 with a whole percentage come without amounts.
    EXPECT_EQ(s(lineasAux()), s(QString("105|101|0|0\r\n106|107|10|10\r\n107|107|0|0\r\n108|108|30|30\r\n"
                                        "112|1|1000|1000\r\n312|2|0|200\r\n1001|1|100|100\r\n1215|5|10|10")));
    // The first manual extra pay takes the arrears percentage; the automatic
    // one counts whole.
    EXPECT_TRUE(wasLogged("ProrrataPagaManual1 = 3.00000000")) << s(loggedText());
    EXPECT_TRUE(wasLogged("ProrrataPagaAutomatica1 = 100.00000000"));
    // The back pay is the recomputed month less what was paid.
    EXPECT_NEAR(campo("RemuneracionTotal", "Auxiliar"), 1000 + 200 + 100 + 10, 1e-9);
    EXPECT_NEAR(campo("RemuneracionTotal", "Atrasos"), campo("RemuneracionTotal", "Auxiliar") - 1130 - 50 - 500, 1e-9);
    // A month that no longer exceeds its base keeps no tranche.
    EXPECT_EQ(campo("ImporteExcesPrimerTramo", "Atrasos"), 0);
    // The arrears lines themselves keep their amounts (no leave line).
    EXPECT_EQ(s(sql("SELECT Linea, Importe FROM LNOMINA WHERE TipoNomina = 'Atrasos' ORDER BY Linea")),
              s(QString("1|100\r\n215|10")));

    // A leave of the following month takes its regulatory base from it.
    const double dias = campo("DiasDeAlta", "Auxiliar") + campo("DiasILTEnfermedad", "Auxiliar") +
                        campo("DiasILTAccidente", "Auxiliar") + campo("DiasILTMaternidad", "Auxiliar") +
                        campo("DiasRegulacion", "Auxiliar");
    ASSERT_GT(dias, 0);
    const double esperado =
        RedondearDecimales((campo("BaseTarifa", "Auxiliar") + campo("BaseRegulacionCC", "Auxiliar")) / dias, 2);
    EXPECT_GT(esperado, 0);
    EXPECT_DOUBLE_EQ(n().BuscaBaseReguladoraSSAtrasos(1, EncodeDate(2024, 7, 5)), esperado);

    // A second run rebuilds it: the same lines, not twice as many.
    ASSERT_TRUE(n().CalculoPieAtrasos(1, 2024, 6, "Atrasos", true, 3)) << s(warnings().join("\n"));
    EXPECT_EQ(sql("SELECT COUNT(*) FROM LNOMINA WHERE TipoNomina = 'Auxiliar'"), "8");
}

TEST_P(PayrollArrearsTest, LeaveLinesPricedOnTheRegulatoryBaseAndRewrittenAsDifferences)
{
    nomina("1");
    linea("1", 1, 1, 1, 1500, 0, 1500);
    // The month before holds an auxiliary payslip: 1500 over 30 days.
    nomina("Auxiliar", "BaseTarifa", "1500", 5);
    nomina("Atrasos");
    const QString baja = "'2024-06-10'";
    linea("Atrasos", 101, 101, 10, 0, 60, 5, "NO", baja);  // 10 days at 60 % of 50
    linea("Atrasos", 102, 101, 10, 0, 0, 0, "NO", baja);   // no percentage, no amount: priced, no amount
    linea("Atrasos", 103, 101, 10, 0, 0, 40, "NO", baja);  // no percentage: the arrears percentage
    linea("Atrasos", 650, 101, 10, 0, 60, 5, "NO", baja);  // not repriced
    linea("Atrasos", 750, 101, 10, 7, 60, 5, "NO", baja);
    ASSERT_TRUE(n().CalculoPieAtrasos(1, 2024, 6, "Atrasos", true, 3)) << s(warnings().join("\n"));
    EXPECT_EQ(s(sql("SELECT Linea, Precio, Importe FROM LNOMINA WHERE TipoNomina = 'Auxiliar' AND Linea > 1000 "
                    "ORDER BY Linea")),
              s(QString("1101|50|300\r\n1102|50|0\r\n1103|0|15\r\n1650|0|5\r\n1750|7|5")));
    // The arrears lines end as the differences with their auxiliary copies;
    // above 700 nothing.
    EXPECT_EQ(s(sql("SELECT Linea, Precio, Importe FROM LNOMINA WHERE TipoNomina = 'Atrasos' ORDER BY Linea")),
              s(QString("101|50|295\r\n102|0|0\r\n103|0|0\r\n650|0|0\r\n750|0|0")));
}

TEST_P(PayrollArrearsTest, WithoutArrearsPayslipNothingChanges)
{
    pagadas();
    const QString antes = estado();
    EXPECT_FALSE(n().CalculoPieAtrasos(1, 2024, 6, "Atrasos", true, 3));
    EXPECT_EQ(s(estado()), s(antes));
    ASSERT_EQ(user().messages.size(), 1u);
    EXPECT_EQ(s(user().messages[0].text), "¡No se puede encontrar la nómina!");
}

TEST_P(PayrollArrearsTest, AFailureLateInTheComputationLeavesEveryPayslipAsItWas)
{
    pagadas();
    nomina("Auxiliar", "RemuneracionTotal", "12345");
    linea("Auxiliar", 1, 1, 1, 1, 0, 12345);
    nomina("Atrasos", "RemuneracionTotal", "9");
    linea("Atrasos", 1, 1, 1, 100, 0, 100);
    linea("Atrasos", 2, 116, 1, 0, 0, 0, "NO");
    const QString antes = estado();
    // The PSV line of the arrears payslip is written in the last step.
    rechazar("UPDATE", "LNOMINA");
    for (bool abreviado : {false, true}) {
        form().SetGradoSilencioProceso("Silenciosa");
        EXPECT_FALSE(abreviado ? n().CalculoPieAtrasosAbreviado(1, 2024, 6, "Atrasos", true, 3)
                               : n().CalculoPieAtrasos(1, 2024, 6, "Atrasos", true, 3));
        const QString mensajes = form().MensajeProceso;
        form().SetGradoSilencioProceso("");
        EXPECT_EQ(s(estado()), s(antes)) << abreviado;
        EXPECT_TRUE(mensajes.contains("¡No se han podido calcular los atrasos del operario 1!")) << s(mensajes);
    }
    admitir("UPDATE", "LNOMINA");
    EXPECT_TRUE(n().CalculoPieAtrasos(1, 2024, 6, "Atrasos", true, 3)) << s(warnings().join("\n"));
    EXPECT_NE(campo("RemuneracionTotal", "Auxiliar"), 12345);
}

TEST_P(PayrollArrearsTest, AbridgedComputationPricesLeaveOnTheDailyRemuneration)
{
    struct Case {
        double diasAlta, precio, importe, baseILT;
    };
    for (const Case& c : {Case{30, 100, 600, 1000}, Case{0, 0, 0, 0}}) {
        run("DELETE FROM NOMINA");
        run("DELETE FROM LNOMINA");
        nomina("Atrasos", "DiasILTEnfermedad", "10");
        run(QString("UPDATE NOMINA SET DiasDeAlta = %1").arg(c.diasAlta));
        linea("Atrasos", 1, 1, 1, 3000, 0, 3000);
        linea("Atrasos", 2, 101, 10, 0, 60, 0, "NO");
        ASSERT_TRUE(n().CalculoPieAtrasosAbreviado(1, 2024, 6, "Atrasos", false, 0)) << s(warnings().join("\n"));
        EXPECT_EQ(s(sql("SELECT Precio, Importe FROM LNOMINA WHERE Linea = 2")),
                  s(QString::number(c.precio) + "|" + QString::number(c.importe)));
        EXPECT_EQ(campo("BaseILTEnfermedad", "Atrasos"), c.baseILT) << c.diasAlta;
        EXPECT_EQ(campo("RemuneracionTotal", "Atrasos"), 3000);
        EXPECT_EQ(campo("BaseTarifa", "Atrasos"), 3000 + c.baseILT);
        // The leave days stay as they were.
        EXPECT_EQ(campo("DiasILTEnfermedad", "Atrasos"), 10);
    }
}

VOSKELT_DATAMODULE_BACKENDS(PayrollArrearsTest);

}  // namespace
