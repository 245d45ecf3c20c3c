// A long run leaves its mark while it runs and takes it when it ends; the
// marks of runs of this machine cut short are told at the next start and
// removed, the marks of runs still running (or of other machines) are not;
// on both backends.
#include "genew/datamodule/ProcesosLargos.h"
#include "tests/genew/datamodule/DataModuleFixture.h"

#include <QCoreApplication>
#include <QHostInfo>
#include <QProcess>

namespace {

using namespace datamoduletest;

class LongRunsTest : public CreatedModuleTest {};

TEST_P(LongRunsTest, ARunCutShortIsToldAtTheNextStart)
{
    {
        TProcesoLargo marca("Cálculo de Primas", "operarios 1 a 5");
        EXPECT_EQ(s(sql("SELECT Proceso, Detalle FROM EJECPROC")), "Cálculo de Primas|operarios 1 a 5");
        // A run still going is no run cut short.
        EXPECT_TRUE(AvisarProcesosInterrumpidos().isEmpty());
        marca.Terminar("5 operarios.");
    }
    EXPECT_EQ(s(sql("SELECT COUNT(*) FROM EJECPROC")), "0");
    EXPECT_EQ(warnings(), QStringList{"I: Cálculo de Primas terminado: 5 operarios."});

    // A program that ended (killed) with its mark left, here and elsewhere.
    QProcess terminado;
    terminado.start("true");
    ASSERT_TRUE(terminado.waitForFinished());
    const qint64 muerto = terminado.processId() ? terminado.processId() : 999999;
    const QString insercion = "INSERT INTO EJECPROC (Id, Proceso, Detalle, CodigoUsuario, NombreEquipo, IdProceso, "
                              "FechaInicio) VALUES (%1, 'Cálculo de Primas', 'operarios 1 a 5', 'ADMIN', '%2', %3, "
                              "'2026-12-15 10:00:00')";
    run(insercion.arg(1).arg(QHostInfo::localHostName()).arg(muerto));
    run(insercion.arg(2).arg("otro-equipo").arg(muerto));
    user().messages.clear();
    const QString dicho = AvisarProcesosInterrumpidos();
    EXPECT_TRUE(dicho.contains("- Cálculo de Primas (operarios 1 a 5), empezado el ")) << s(dicho);
    EXPECT_TRUE(dicho.endsWith(" por ADMIN")) << s(dicho);
    ASSERT_EQ(warnings().size(), 1);
    EXPECT_TRUE(warnings()[0].startsWith("A: Estos procesos no llegaron a terminar"));
    EXPECT_EQ(s(sql("SELECT Id FROM EJECPROC")), "2");
    // Told once.
    EXPECT_TRUE(AvisarProcesosInterrumpidos().isEmpty());
}

VOSKELT_DATAMODULE_BACKENDS(LongRunsTest);

}  // namespace
