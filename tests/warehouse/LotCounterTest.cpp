// The automatic lot counter under two users at once: one user's entry holds
// the counter in its open transaction while another posts three automatic
// lots. The second waits for the first instead of being refused, every lot
// takes a number of its own, and nothing is left half edited in either
// process.
#include "components/Transaccion.h"
#include "platform/core/Interaction.h"
#include "platform/db/LockWait.h"
#include "tests/warehouse/LedgerFixture.h"

#include <QFile>
#include <QProcess>
#include <QThread>

namespace {

using namespace warehousetest;

class LotCounterTest : public LedgerTest {
protected:
    // The second user starts first and waits; the first takes its lot and,
    // with its transaction still open, tells the second (through a file) to
    // go on, then holds the transaction a moment longer and ends it. Answers
    // both outputs, first's then second's.
    std::pair<QString, QString> dosUsuarios(const char* primero, const char* segundo)
    {
        const QString adelante = dir.filePath("adelante");
        QProcess uno, dos;
        QByteArray salidaDos;
        otroProceso(segundo, {"VOSKELT_LOT_GO=" + adelante}, &dos);
        while (!salidaDos.contains("ready") && dos.waitForReadyRead(60000))
            salidaDos += dos.readAllStandardOutput();
        EXPECT_TRUE(salidaDos.contains("ready")) << salidaDos.toStdString();
        otroProceso(primero, {"VOSKELT_LOT_GO=" + adelante}, &uno);
        EXPECT_TRUE(uno.waitForFinished(60000));
        EXPECT_TRUE(dos.waitForFinished(60000));
        return {QString::fromUtf8(uno.readAllStandardOutput()),
                QString::fromUtf8(salidaDos + dos.readAllStandardOutput() + dos.readAllStandardError())};
    }
};

TEST_P(LotCounterTest, TwoUsersTakeAutomaticLotsAtOnceWithNumbersOfTheirOwn)
{
    parametros({"ControlNumeroLote=SI", "PrefijoNLote=XYZ", "ContadorNLote=1"});
    // Two articles: the postings still queue behind the ledger's numbering,
    // and the lots follow in the order they were posted.
    articulo("A");
    articulo("B");
    alm->PrecioMedio("A");  // the ledger's tables exist before either user posts
    const auto [uno, dos] = dosUsuarios("LotCounterChild.DISABLED_HoldsAnAutomaticLot",
                                        "LotCounterChild.DISABLED_PostsThreeAutomaticLots");
    EXPECT_TRUE(uno.contains("committed") && !uno.contains("refused")) << s(uno);
    EXPECT_TRUE(dos.contains("posted 3 of 3")) << s(dos);
    EXPECT_TRUE(dos.contains("parameters not in edit")) << s(dos);
    EXPECT_EQ(s(sql("SELECT COUNT(*), COUNT(DISTINCT NumeroLote), MIN(NumeroLote), MAX(NumeroLote) FROM MOVIMTO")),
              "4|4|00000001|00000004");
    EXPECT_EQ(s(sql("SELECT ContadorNLote FROM PARAALMA")), "5");
}

// The counter taken straight, as a document does that gives its line a lot
// before posting it: the second user's three lots wait for the first's
// transaction and follow its number.
TEST_P(LotCounterTest, TheCounterTakenStraightWaitsForTheOtherUsersTransaction)
{
    parametros({"ControlNumeroLote=SI", "PrefijoNLote=XYZ", "ContadorNLote=1"});
    alm->PrecioMedio("A");
    const auto [uno, dos] = dosUsuarios("LotCounterChild.DISABLED_HoldsTheCounter",
                                        "LotCounterChild.DISABLED_TakesTheCounterThreeTimes");
    EXPECT_TRUE(uno.contains("lot 00000001") && uno.contains("committed")) << s(uno);
    EXPECT_TRUE(dos.contains("lots 00000002 00000003 00000004")) << s(dos);
    EXPECT_TRUE(dos.contains("parameters not in edit")) << s(dos);
    EXPECT_EQ(s(sql("SELECT ContadorNLote FROM PARAALMA")), "5");
}

// A wait for the other user's counter that runs out: the second user is
// asked, with nothing held, whether to try again. "SI" posts once the other
// has ended; "NO" leaves nothing of the second user written.
TEST_P(LotCounterTest, AWaitThatRunsOutAsksWithNothingHeld)
{
    parametros({"ControlNumeroLote=SI", "PrefijoNLote=XYZ", "ContadorNLote=1"});
    articulo("A");
    articulo("B");
    alm->PrecioMedio("A");
    struct Caso {
        const char* respuesta;
        const char* segundo;
        const char* movimientos;
        const char* contador;
    };
    const Caso casos[] = {
        {"NO", "refused", "0|-", "2"},
        {"SI", "posted", "1|00000003", "4"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.respuesta);
        QFile::remove(dir.filePath("adelante"));
        QFile::remove(dir.filePath("preguntado"));
        const QString pregunta = QStringLiteral("VOSKELT_LOT_ASKED=") + dir.filePath("preguntado");
        const QString respuesta = QStringLiteral("VOSKELT_LOT_ANSWER=") + c.respuesta;
        const QString adelante = QStringLiteral("VOSKELT_LOT_GO=") + dir.filePath("adelante");
        QProcess uno, dos;
        QByteArray salidaDos;
        otroProceso("LotCounterChild.DISABLED_PostsAnAutomaticLotAnswering", {adelante, pregunta, respuesta}, &dos);
        while (!salidaDos.contains("ready") && dos.waitForReadyRead(60000))
            salidaDos += dos.readAllStandardOutput();
        otroProceso("LotCounterChild.DISABLED_HoldsTheCounter", {adelante, pregunta}, &uno);
        EXPECT_TRUE(uno.waitForFinished(60000));
        EXPECT_TRUE(dos.waitForFinished(60000));
        const QString primero = QString::fromUtf8(uno.readAllStandardOutput() + uno.readAllStandardError());
        const QString segundo = QString::fromUtf8(salidaDos + dos.readAllStandardOutput() + dos.readAllStandardError());
        EXPECT_TRUE(primero.contains("committed")) << s(primero);
        EXPECT_TRUE(segundo.contains("asked with nothing held")) << s(segundo);
        EXPECT_FALSE(segundo.contains("asked while holding")) << s(segundo);
        EXPECT_TRUE(segundo.contains(c.segundo)) << s(segundo);
        // a refused posting leaves the counter where the other user left it
        EXPECT_EQ(s(sql("SELECT COUNT(*), COALESCE(MAX(NumeroLote), '-') FROM MOVIMTO")), c.movimientos);
        EXPECT_EQ(s(sql("SELECT ContadorNLote FROM PARAALMA")), c.contador);
        run("DELETE FROM MOVIMTO");
    }
}

class LotCounterChild : public ChildProcess {
protected:
    // The file an environment variable names, made, or waited for (a minute at most).
    static void marcar(const char* variable)
    {
        QFile f(qEnvironmentVariable(variable));
        f.open(QIODevice::WriteOnly);
        f.close();
    }
    static void esperarMarca(const char* variable)
    {
        const QString f = qEnvironmentVariable(variable);
        for (int i = 0; i < 1200 && !QFile::exists(f); ++i)
            QThread::msleep(50);
    }
    // The first user, its lot taken, tells the other to go on and ends its
    // transaction a moment later (or once the other has been asked, when
    // told to wait for that): the other's next step waits for it.
    static void adelanteYTerminar(TTransaccion& t)
    {
        fflush(stdout);
        marcar("VOSKELT_LOT_GO");
        if (qEnvironmentVariableIsSet("VOSKELT_LOT_ASKED"))
            esperarMarca("VOSKELT_LOT_ASKED");
        else
            QThread::msleep(1000);
        if (t.Commit())
            printf("committed\n");
    }
    // The second user says it is ready and waits to be told to go on.
    static void listoYEsperar()
    {
        printf("ready\n");
        fflush(stdout);
        esperarMarca("VOSKELT_LOT_GO");
    }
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
    adelanteYTerminar(t);
}

TEST_F(LotCounterChild, DISABLED_PostsThreeAutomaticLots)
{
    TMDAlmacenExt ext;
    TMDAlmacen alm;
    const int id = db::AddStatementListener([](const db::StatementLogEntry& e) {
        if (!e.error.isEmpty())
            printf("error %s: %s\n", qPrintable(e.statement.left(60)), qPrintable(e.error));
    });
    listoYEsperar();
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

TEST_F(LotCounterChild, DISABLED_HoldsTheCounter)
{
    TMDAlmacenExt ext;
    TMDAlmacen alm;
    TTransaccion t(*fx->form->Database->Handle());
    printf("lot %s\n", qPrintable(alm.AsignaNumeroLoteAutomatico("EC", 0, 0)));
    adelanteYTerminar(t);
}

TEST_F(LotCounterChild, DISABLED_TakesTheCounterThreeTimes)
{
    TMDAlmacenExt ext;
    TMDAlmacen alm;
    listoYEsperar();
    QStringList lotes;
    for (int i = 0; i < 3; ++i) {
        try {
            lotes << alm.AsignaNumeroLoteAutomatico("EC", 0, 0);
        } catch (const std::exception& e) {
            lotes << QStringLiteral("refused(%1)").arg(QString::fromUtf8(e.what()));
        }
    }
    printf("lots %s\n", qPrintable(lotes.join(' ')));
    if (alm.Parametros->State() == dsBrowse)
        printf("parameters not in edit\n");
}

// The second user waits a short time for the counter; at the question it
// tells the first to go on and answers as told, every time it is asked.
TEST_F(LotCounterChild, DISABLED_PostsAnAutomaticLotAnswering)
{
    struct Usuario final : UserInteraction {
        db::Connection* conexion = nullptr;
        QString respuesta;
        QString message(const MessageRequest& r) override
        {
            if (!r.text.contains(QStringLiteral("¡ El registro está bloqueado por otro usuario !.   ¿ Desea intentarlo de nuevo ?."))) {
                printf("other message %s: %s\n", qPrintable(r.kind), qPrintable(r.text));
                return QString();
            }
            printf(conexion->transactionRunning() ? "asked while holding\n" : "asked with nothing held\n");
            marcar("VOSKELT_LOT_ASKED");
            return respuesta;
        }
        QString chooseFile(const FileRequest&) override { return QString(); }
        bool printSetup(QPrinter&, QWidget*) override { return false; }
        int execDialog(QDialog&) override { return 0; }
    } usuario;
    usuario.conexion = fx->form->Database->Handle();
    usuario.respuesta = qEnvironmentVariable("VOSKELT_LOT_ANSWER");
    ScopedInteraction instalada(usuario);
    const db::ScopedLockWaitTimeout espera(std::chrono::milliseconds(300));
    TMDAlmacenExt ext;
    TMDAlmacen alm;
    listoYEsperar();
    printf(entrada(alm, "B") ? "posted\n" : "refused\n");
}

VOSKELT_DATAMODULE_BACKENDS(LotCounterTest);

}  // namespace
