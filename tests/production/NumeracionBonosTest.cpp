// Bono numbers of two users posting work parts at once, each in a process of
// its own: the second user's number waits for the first user's transaction
// and follows its number, instead of taking the same one and failing on the
// key when the first commits.
#include "components/Transaccion.h"
#include "tests/production/PostingFixture.h"

#include <QFile>
#include <QProcess>
#include <QThread>

namespace {

using namespace productiontest;

class NumeracionBonosTest : public PostingTest {};

TEST_P(NumeracionBonosTest, TwoUsersPostingPartsTakeConsecutiveBonoNumbers)
{
    orden();
    operacion(10, "P", 1, ", TiempoEjecucionPrev, UnidadTiempo", ", 0.5, 'Horas'");
    parte(1, 1, 10, ", TiempoEjecucion, GradoAvance", ", 1, '2'");
    parte(2, 2, 10, ", TiempoEjecucion, GradoAvance", ", 1, '2'");
    ASSERT_TRUE(actualizar(1, 1));  // every table of the posting exists before either user posts
    ASSERT_TRUE(prod->DesactualizarParte(1, Dia(2), Hora(8), 1));
    const QString adelante = dir.filePath("adelante");
    QProcess usuario1, usuario2;
    QByteArray salidaDos;
    otroProceso("NumeracionBonosChild.DISABLED_PostsTheSecondPartWhenTold", {"VOSKELT_BONO_GO=" + adelante}, &usuario2);
    while (!salidaDos.contains("ready") && usuario2.waitForReadyRead(60000))
        salidaDos += usuario2.readAllStandardOutput();
    ASSERT_TRUE(salidaDos.contains("ready")) << salidaDos.toStdString();
    otroProceso("NumeracionBonosChild.DISABLED_PostsTheFirstPartAndHoldsIt", {"VOSKELT_BONO_GO=" + adelante}, &usuario1);
    EXPECT_TRUE(usuario1.waitForFinished(60000));
    EXPECT_TRUE(usuario2.waitForFinished(60000));
    const QString primero = QString::fromUtf8(usuario1.readAllStandardOutput());
    const QString segundo = QString::fromUtf8(salidaDos + usuario2.readAllStandardOutput() + usuario2.readAllStandardError());
    EXPECT_TRUE(primero.contains("posted") && primero.contains("committed")) << s(primero);
    EXPECT_TRUE(segundo.contains("posted")) << s(segundo);
    EXPECT_EQ(s(uno("SELECT NumeroBono, CodigoOperario FROM BONO ORDER BY NumeroBono")), "1|1\r\n2|2");
}

class NumeracionBonosChild : public ChildProcess {
protected:
    void SetUp() override
    {
        ChildProcess::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ext = std::make_unique<TMDAlmacenExt>();
        alm = std::make_unique<TMDAlmacen>();
        prod = std::make_unique<TMDProduccion>();
    }
    void TearDown() override
    {
        prod.reset();
        alm.reset();
        ext.reset();
        ChildProcess::TearDown();
    }
    std::unique_ptr<TMDAlmacenExt> ext;
    std::unique_ptr<TMDAlmacen> alm;
    std::unique_ptr<TMDProduccion> prod;
};

// The first user posts its part inside a transaction of its own, tells the
// other to go on, and commits a moment later.
TEST_F(NumeracionBonosChild, DISABLED_PostsTheFirstPartAndHoldsIt)
{
    TTransaccion t(*fx->form->Database->Handle());
    if (prod->ActualizarParte(1, Dia(2), Hora(8), 1))
        printf("posted\n");
    fflush(stdout);
    QFile adelante(qEnvironmentVariable("VOSKELT_BONO_GO"));
    adelante.open(QIODevice::WriteOnly);
    adelante.close();
    QThread::msleep(1000);
    if (t.Commit())
        printf("committed\n");
}

// The second user posts another operator's part while the first holds its own.
TEST_F(NumeracionBonosChild, DISABLED_PostsTheSecondPartWhenTold)
{
    printf("ready\n");
    fflush(stdout);
    const QString adelante = qEnvironmentVariable("VOSKELT_BONO_GO");
    for (int i = 0; i < 1200 && !QFile::exists(adelante); ++i)
        QThread::msleep(50);
    try {
        printf(prod->ActualizarParte(2, Dia(2), Hora(8), 2) ? "posted\n" : "refused\n");
    } catch (const Exception& e) {
        printf("refused: %s\n", qPrintable(e.Message));
    }
}

VOSKELT_DATAMODULE_BACKENDS(NumeracionBonosTest);

}  // namespace
