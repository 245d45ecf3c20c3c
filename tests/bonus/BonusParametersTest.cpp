// The bonus data module and its parameters: the first-use defaults written by
// the parameters window, the empty reads before them, and the latest moving
// activity of an operator; on both backends.
#include "bonus/TfPRIMPARA.h"
#include "platform/core/TDateTime.h"
#include "platform/data/DBControls.h"
#include "tests/bonus/BonusFixture.h"
#include "tests/support/Teclado.h"

#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

namespace {

using namespace bonustest;

class BonusParametersTest : public BonusTest {};

TEST_P(BonusParametersTest, TheParametersWindowWritesTheDefaultsOnceAndTheModuleReadsThemAfterItCloses)
{
    TMDPrimas& p = crearPrimas();
    EXPECT_EQ(MDPrimas, &p);
    ASSERT_TRUE(p.Parametros->Active());
    EXPECT_FALSE(p.Bono->Active());
    // No row yet: every parameter reads empty or 0.
    EXPECT_EQ(s(p.ParametrosSistemaPrimas()), "");
    EXPECT_EQ(s(p.ParametrosModoCalculoActMovil()), "");
    EXPECT_EQ(p.ParametrosNumeroBonosActMovil(), 0);
    EXPECT_EQ(p.ParametrosFactorCorrectorAhorro(), 0.0);
    EXPECT_EQ(p.ParametrosDecimalesActividad(), 0);
    EXPECT_EQ(s(sql("SELECT COUNT(*) FROM PARAPRIM")), "0");

    auto* ventana = new TfPRIMPARA;
    EXPECT_EQ(s(sql("SELECT IdRegistro, SistemaPrimas, NumeroBonosActMovil, FactorCorrectorAhorro, TipoTiraPrima, "
                    "ModoCalculoActMovil, IniciarActMovilAcumulados, DecimalesActividad FROM PARAPRIM")),
              "1|PIC|10|1|Bono Dia|Bonos|SI|2");
    // The six activities get no default of their own.
    EXPECT_EQ(s(sql("SELECT ActANoControl, ActMaxParadaNoImputable FROM PARAPRIM")), "0|0");
    EXPECT_EQ(s(ventana->PageControl1->currentWidget()->objectName()), "General");
    // Closing refreshes the module's row.
    user().answer("C", "NO");
    ventana->pbGrabarClick();
    EXPECT_EQ(s(p.ParametrosSistemaPrimas()), "PIC");
    EXPECT_EQ(p.ParametrosNumeroBonosActMovil(), 10);
    EXPECT_EQ(s(p.ParametrosTipoTiraPrima()), "Bono Dia");
    EXPECT_EQ(p.ParametrosActMaxANoControl(), 0.0);
    delete ventana;

    // Opening it again on the row writes nothing.
    run("UPDATE PARAPRIM SET SistemaPrimas = 'Bedaux'");
    ventana = new TfPRIMPARA;
    EXPECT_EQ(s(sql("SELECT COUNT(*), MAX(SistemaPrimas) FROM PARAPRIM")), "1|Bedaux");
    // An edit is posted by "Grabar"; the restart question answered "NO" closes.
    ventana->Parametros->Edit();
    ventana->Parametros->FieldByName("ActANoControl")->SetAsFloat(85);
    user().answer("C", "NO");
    ventana->pbGrabarClick();
    EXPECT_EQ(s(sql("SELECT ActANoControl FROM PARAPRIM")), "85");
    EXPECT_EQ(p.ParametrosActANoControl(), 85.0);
    EXPECT_TRUE(mensajes().contains("C: Para hacer efectivos los cambios realizados puede ser necesario reiniciar la "
                                    "aplicación. ¿Desea hacerlo ahora?"));
    delete ventana;
}

// "Cancelar" closes the parameters window without keeping its edit, whatever
// a box holds: letters in a number are thrown away, never refused first.
TEST_P(BonusParametersTest, CancelLeavesWhateverTheBoxesHold)
{
    crearPrimas();
    auto* ventana = new TfPRIMPARA;
    QPointer<TfPRIMPARA> abierta = ventana;
    mostrar(*ventana);
    auto* numero = ventana->findChild<TDBEdit*>("EditNumeroBonosActMovil");
    ASSERT_NE(numero, nullptr);
    QTest::mouseClick(numero, Qt::LeftButton);
    numero->selectAll();
    teclado::teclear(ventana, "7x");
    ASSERT_EQ(ventana->Parametros->State(), dsEdit);
    QTest::mouseClick(ventana->pbCancelar, Qt::LeftButton);
    procesarEventos();
    EXPECT_EQ(mensajes(), QStringList());
    EXPECT_EQ(s(sql("SELECT NumeroBonosActMovil FROM PARAPRIM")), "10");
    if (abierta) {
        EXPECT_FALSE(abierta->isVisible());
        delete abierta;
    }
}

TEST_P(BonusParametersTest, TheMovingActivityIsTheLatestNonZeroOneOfTheYearBefore)
{
    TMDPrimas& p = crearPrimas();
    // 29 February of a leap year looks back to 28 February of the year before.
    EXPECT_EQ(s(TMDPrimas::SentenciaActividadMovil(7, EncodeDate(2024, 2, 29))),
              "SELECT CodigoOperario, Fecha, Hora, ActividadMovil   FROM BONO   WHERE CodigoOperario = 7  AND Fecha >= "
              "'2023-02-28 00:00:00'  AND Fecha <= '2024-02-29 00:00:00'  AND ActividadMovil <> 0   ORDER BY "
              "CodigoOperario DESC, Fecha DESC, Hora DESC");
    EXPECT_EQ(p.ActividadMovilOperario(7, EncodeDate(2024, 2, 29)), 0.0);  // creates BONO, no row

    struct Bono {
        int numero, operario;
        const char *fecha, *hora;
        double actividadMovil;
    };
    const Bono bonos[] = {
        {1, 7, "2023-02-27", "1899-12-30 08:00:00", 140},  // before the year
        {2, 7, "2023-02-28", "1899-12-30 08:00:00", 101},
        {3, 7, "2024-01-10", "1899-12-30 08:00:00", 110},
        {4, 7, "2024-01-10", "1899-12-30 14:00:00", 115},  // latest start of the day
        {5, 7, "2024-01-10", "1899-12-30 11:00:00", 120},
        {6, 7, "2024-02-20", "1899-12-30 09:00:00", 0},    // never the answer
        {7, 7, "2024-03-01", "1899-12-30 09:00:00", 130},  // after the date
        {8, 8, "2024-02-25", "1899-12-30 09:00:00", 99},   // another operator
    };
    for (const Bono& b : bonos)
        run(QString("INSERT INTO BONO (NumeroBono, CodigoOperario, Fecha, Hora, ActividadMovil) VALUES (%1, %2, '%3', "
                    "'%4', %5)")
                .arg(b.numero)
                .arg(b.operario)
                .arg(b.fecha, b.hora)
                .arg(b.actividadMovil));
    EXPECT_EQ(p.ActividadMovilOperario(7, EncodeDate(2024, 2, 29)), 115.0);
    EXPECT_EQ(p.ActividadMovilOperario(7, EncodeDate(2023, 12, 31)), 101.0);
    EXPECT_EQ(p.ActividadMovilOperario(7, EncodeDate(2023, 2, 27)), 140.0);
    EXPECT_EQ(p.ActividadMovilOperario(0, EncodeDate(2024, 2, 29)), 0.0);
    EXPECT_EQ(p.ActividadMovilOperario(9, EncodeDate(2024, 2, 29)), 0.0);
}

VOSKELT_DATAMODULE_BACKENDS(BonusParametersTest);

}  // namespace
