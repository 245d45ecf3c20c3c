// The automatic lot counter under two users at once: one user's entry holds
// the counter in its open transaction while another posts three automatic
// lots. The second waits for the first instead of being refused, every lot
// takes a number of its own, and nothing is left half edited in either
// process.
#include "components/Transaccion.h"
#include "tests/warehouse/LedgerFixture.h"

#include <QFile>
#include <QProcess>
#include <QThread>

namespace {

using namespace warehousetest;

class LotCounterTest : public LedgerTest {};

TEST_P(LotCounterTest, TwoUsersTakeAutomaticLotsAtOnceWithNumbersOfTheirOwn)
{
    parametros({"ControlNumeroLote=SI", "PrefijoNLote=XYZ", "ContadorNLote=1"});
    // of two articles, so that the ledger's own lock of an article does not
    // make the second user wait before it reaches the counter
    articulo("A");
    articulo("B");
    alm->PrecioMedio("A");  // the ledger's tables exist before either user posts
    // The second user starts first and waits; the first posts its entry and,
    // with its transaction still open, tells the second (through this file)
    // to post, then holds the transaction a moment longer and ends it.
    const QString adelante = dir.filePath("adelante");
    QProcess primero, segundo;
    const auto esperar = [](QProcess& p, const char* texto, QByteArray& salida) {
        while (!salida.contains(texto) && p.waitForReadyRead(60000))
            salida += p.readAllStandardOutput();
        return salida.contains(texto);
    };
    QByteArray salidaSegundo, salidaPrimero;
    otroProceso("LotCounterChild.DISABLED_PostsThreeAutomaticLots", {"VOSKELT_LOT_GO=" + adelante}, &segundo);
    ASSERT_TRUE(esperar(segundo, "ready", salidaSegundo)) << salidaSegundo.toStdString();
    otroProceso("LotCounterChild.DISABLED_HoldsAnAutomaticLot", {"VOSKELT_LOT_GO=" + adelante}, &primero);
    ASSERT_TRUE(primero.waitForFinished(60000));
    ASSERT_TRUE(segundo.waitForFinished(60000));
    const QString uno = QString::fromUtf8(salidaPrimero + primero.readAllStandardOutput());
    const QString dos =
        QString::fromUtf8(salidaSegundo + segundo.readAllStandardOutput() + segundo.readAllStandardError());
    EXPECT_TRUE(uno.contains("committed") && !uno.contains("refused")) << s(uno);
    EXPECT_TRUE(dos.contains("posted 3 of 3")) << s(dos);
    EXPECT_TRUE(dos.contains("parameters not in edit")) << s(dos);
    EXPECT_EQ(s(sql("SELECT COUNT(*), COUNT(DISTINCT NumeroLote), MIN(NumeroLote), MAX(NumeroLote) FROM MOVIMTO")),
              "4|4|00000001|00000004");
    EXPECT_EQ(s(sql("SELECT ContadorNLote FROM PARAALMA")), "5");
}

class LotCounterChild : public ChildProcess {
protected:
    bool entrada(TMDAlmacen& alm, const char* articulo)
    {
        int n = 0;
        return alm.InsertarMovimiento(articulo, Dia(1), Hora(10), "EC", 0, "", 1, 2, 2, 0, 0, "AUTOMATICO", TDateTime(0.0), "",
                                      "", "", n, QString());
    }
};

TEST_F(LotCounterChild, DISABLED_HoldsAnAutomaticLot)
{
    TMDAlmacenExt ext;
    TMDAlmacen alm;
    TTransaccion t(*fx->form->Database->Handle());
    if (!entrada(alm, "A"))
        printf("refused\n");
    printf("held\n");
    fflush(stdout);
    QFile adelante(qEnvironmentVariable("VOSKELT_LOT_GO"));
    adelante.open(QIODevice::WriteOnly);
    adelante.close();
    // the other user's first entry now waits for this transaction
    QThread::msleep(1000);
    if (t.Commit())
        printf("committed\n");
}

TEST_F(LotCounterChild, DISABLED_PostsThreeAutomaticLots)
{
    TMDAlmacenExt ext;
    TMDAlmacen alm;
    const int id = db::AddStatementListener([](const db::StatementLogEntry& e) {
        if (!e.error.isEmpty())
            printf("error %s: %s\n", qPrintable(e.statement.left(60)), qPrintable(e.error));
    });
    printf("ready\n");
    fflush(stdout);
    const QString adelante = qEnvironmentVariable("VOSKELT_LOT_GO");
    for (int i = 0; i < 1200 && !QFile::exists(adelante); ++i)
        QThread::msleep(50);
    int bien = 0;
    for (int i = 0; i < 3; ++i)
        if (entrada(alm, "B"))
            ++bien;
    db::RemoveStatementListener(id);
    printf("posted %d of 3\n", bien);
    for (const QString& m : testsupport::defaultUser().log)
        printf("%s\n", qPrintable(m));
    if (alm.Parametros->State() == dsBrowse)
        printf("parameters not in edit\n");
}

VOSKELT_DATAMODULE_BACKENDS(LotCounterTest);

}  // namespace
