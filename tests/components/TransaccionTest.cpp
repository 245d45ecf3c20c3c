#include "components/Respuestas.h"
#include "components/Transaccion.h"
#include "tests/components/TableTestSupport.h"
#include "tests/platform/db/DbTestSupport.h"
#include "platform/core/Clock.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Seam.h"
#include "platform/core/UnitOfWork.h"
#include "platform/db/DbError.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>
#include <utility>

namespace {

class TransaccionTest : public dbtest::DbTest {
protected:
    void SetUp() override
    {
        dbtest::DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_db->exec("CREATE TABLE dbo.BONO (Numero INTEGER DEFAULT 0, CONSTRAINT BONO_Clave1 PRIMARY KEY (Numero))");
    }
    void TearDown() override
    {
        if (m_db && m_db->inTransaction())
            m_db->rollback();
        dbtest::DbTest::TearDown();
    }
    void bono(db::Connection& c, int n) { c.exec("INSERT INTO BONO (Numero) VALUES (" + QString::number(n) + ")"); }
    void bono(int n) { bono(*m_db, n); }
    // The numbers stored, in order ("1,2").
    QString bonos()
    {
        QStringList out;
        for (const QVariantList& r : m_db->exec("SELECT Numero FROM BONO ORDER BY Numero").rows)
            out << r[0].toString();
        return out.join(',');
    }
};

// One guard alone: it begins the transaction and decides it.
TEST_P(TransaccionTest, TheOutermostGuardCommitsOrRollsBackTheTransaction)
{
    {
        TTransaccion t(*m_db);
        EXPECT_FALSE(t.Anidada());
        EXPECT_TRUE(m_db->inTransaction());
        bono(1);
        EXPECT_TRUE(t.Commit());
        EXPECT_FALSE(t.Abierta());
    }
    EXPECT_FALSE(m_db->transactionRunning());
    {
        TTransaccion t(*m_db);
        bono(2);
    }  // left uncommitted
    EXPECT_FALSE(m_db->transactionRunning());
    EXPECT_EQ(bonos().toStdString(), "1");

    // A failure marked inside it: nothing is kept, and the mark goes with it.
    {
        TTransaccion t(*m_db);
        bono(3);
        m_db->markTransactionFailed();
        EXPECT_FALSE(t.Commit());
    }
    EXPECT_FALSE(m_db->transactionRunning());
    EXPECT_FALSE(m_db->transactionFailed());
    EXPECT_EQ(bonos().toStdString(), "1");
}

// A guard inside a running transaction: whatever happens to it, the outer
// transaction's earlier and later writes stay and the outer commit keeps them.
struct InnerCase {
    const char* name;
    bool failingStatement;  // a statement of the inner work fails (duplicate key)
    bool markFailed;        // ... and the program marks the transaction failed
    bool commit;            // the inner guard calls Commit()
    bool committed;         // what Commit() answers
    const char* stored;     // after the outer commit
};

TEST_P(TransaccionTest, AnInnerGuardUndoesOnlyItsOwnWrites)
{
    const InnerCase cases[] = {
        {"committed", false, false, true, true, "1,2,3,9"},
        {"left uncommitted", false, false, false, false, "1,9"},
        {"a failing statement, committed", true, false, true, true, "1,2,3,9"},
        {"a failing statement, left uncommitted", true, false, false, false, "1,9"},
        {"a failure marked, committed", true, true, true, false, "1,9"},
        {"a failure marked, left uncommitted", true, true, false, false, "1,9"},
    };
    for (const InnerCase& c : cases) {
        SCOPED_TRACE(c.name);
        m_db->exec("DELETE FROM BONO");
        m_db->beginTransaction();
        bono(1);
        bool answered = false;
        {
            TTransaccion inner(*m_db);
            EXPECT_TRUE(inner.Anidada());
            bono(2);
            if (c.failingStatement) {
                EXPECT_THROW(bono(1), db::DbError);
                if (c.markFailed)
                    m_db->markTransactionFailed();
            }
            bono(3);
            if (c.commit)
                answered = inner.Commit();
        }
        EXPECT_EQ(answered, c.committed);
        EXPECT_TRUE(m_db->inTransaction());
        EXPECT_FALSE(m_db->transactionFailed());
        EXPECT_EQ(m_db->savepointDepth(), 0);
        bono(9);  // the outer transaction goes on
        m_db->commit();
        EXPECT_EQ(bonos().toStdString(), c.stored);
    }
}

TEST_P(TransaccionTest, NestedThreeDeep)
{
    TTransaccion a(*m_db);
    bono(1);
    {
        TTransaccion b(*m_db);
        bono(2);
        {
            TTransaccion c(*m_db);
            bono(3);
            EXPECT_EQ(m_db->savepointDepth(), 2);
        }  // only 3 goes
        bono(4);
        {
            TTransaccion c(*m_db);
            bono(5);
            EXPECT_TRUE(c.Commit());
        }
        EXPECT_TRUE(b.Commit());
    }
    {
        TTransaccion b(*m_db);
        bono(6);
        {
            TTransaccion c(*m_db);
            bono(7);
            EXPECT_TRUE(c.Commit());
        }
    }  // 7 was kept by c, but goes with b
    EXPECT_TRUE(a.Commit());
    EXPECT_EQ(bonos().toStdString(), "1,2,4,5");
}

// Every named connection shares the transaction: a guard on one covers the
// writes made through another.
TEST_P(TransaccionTest, AGuardCoversEveryNamedConnection)
{
    auto general = openConnection(m_genName);
    general->exec("CREATE TABLE dbo.BONO (Numero INTEGER DEFAULT 0, CONSTRAINT BONO_Clave1 PRIMARY KEY (Numero))");
    auto generales = [&] { return general->exec("SELECT COUNT(*) FROM BONO").rows[0][0].toInt(); };
    {
        TTransaccion t(*m_db);
        bono(*general, 1);
    }
    EXPECT_EQ(generales(), 0);

    // Inside a transaction another connection began, the guard is a savepoint.
    general->beginTransaction();
    bono(*general, 1);
    {
        TTransaccion t(*m_db);
        EXPECT_TRUE(t.Anidada());
        bono(*general, 2);
        bono(3);
    }
    general->commit();
    EXPECT_EQ(generales(), 1);
    EXPECT_EQ(bonos().toStdString(), "");
}

// An inner guard opened once the transaction was already marked failed keeps
// its work there; the caller's transaction answers for its own failure.
TEST_P(TransaccionTest, AnInnerGuardInAFailedTransactionLeavesTheMark)
{
    TTransaccion a(*m_db);
    bono(1);
    m_db->markTransactionFailed();
    {
        TTransaccion b(*m_db);
        bono(2);
        EXPECT_TRUE(b.Commit());
    }
    {
        TTransaccion b(*m_db);
        bono(3);
    }
    EXPECT_TRUE(m_db->transactionFailed());
    EXPECT_FALSE(a.Commit());
    EXPECT_EQ(bonos().toStdString(), "");
}

// A guard outlived by its transaction (someone ended it inside) does nothing more.
TEST_P(TransaccionTest, AGuardWhoseTransactionEndedElsewhereLeavesItAlone)
{
    m_db->beginTransaction();
    {
        TTransaccion inner(*m_db);
        bono(1);
        m_db->commit();  // the caller ended everything
        bono(2);         // outside any transaction now
    }
    EXPECT_FALSE(m_db->transactionRunning());
    EXPECT_EQ(bonos().toStdString(), "1,2");
}

// The one way a posting writes: the body's answer, its errors and a lock
// conflict decide what stays, and the caller's mode what it hears.
struct UnidadCase {
    const char* name;
    TFalloTransaccion modo;
    int fallo;              // 0 none, 1 answers false, 2 Exception, 3 refused commit
    const char* respuesta;  // "true", "false", or the EAbort's text, or "Exception"
};

TEST_P(TransaccionTest, EnTransaccionKeepsTheWorkOnlyWhenTheBodyCompletes)
{
    const UnidadCase cases[] = {
        {"kept", TFalloTransaccion::Propagar, 0, "true"},
        {"body says no", TFalloTransaccion::Propagar, 1, "false"},
        {"body says no, abort mode", TFalloTransaccion::Abortar, 1, "false"},
        {"error propagates", TFalloTransaccion::Propagar, 2, "Exception"},
        {"error answers false", TFalloTransaccion::Falso, 2, "false"},
        {"error becomes an abort with its text", TFalloTransaccion::Abortar, 2, "sin stock"},
        {"refused commit answers false", TFalloTransaccion::Falso, 3, "false"},
        {"refused commit aborts", TFalloTransaccion::Abortar, 3, "no grabado"},
    };
    int n = 0;
    for (const UnidadCase& c : cases) {
        SCOPED_TRACE(c.name);
        m_db->exec("DELETE FROM BONO");
        TOpcionesTransaccion o;
        o.AlFallar = c.modo;
        o.TextoNoGrabado = QStringLiteral("no grabado");
        ++n;
        QString respuesta;
        try {
            const bool r = EnTransaccion(*m_db, std::function<bool()>([&] {
                                             bono(n);
                                             if (c.fallo == 1)
                                                 return false;
                                             if (c.fallo == 2)
                                                 throw Exception(QStringLiteral("sin stock"));
                                             if (c.fallo == 3)
                                                 m_db->markTransactionFailed();
                                             return true;
                                         }),
                                         o);
            respuesta = r ? QStringLiteral("true") : QStringLiteral("false");
        } catch (const EAbort& e) {
            respuesta = e.Message;
        } catch (const Exception&) {
            respuesta = QStringLiteral("Exception");
        }
        EXPECT_EQ(respuesta.toStdString(), c.respuesta);
        EXPECT_EQ(bonos().toStdString(), c.fallo == 0 ? QString::number(n).toStdString() : "");
        EXPECT_FALSE(m_db->transactionRunning());
    }
}

// Alone, a unit waits a lock conflict out and runs again; inside a caller's
// transaction it fails at once, undoing only its own writes, since the caller
// holds locks the other writer may be waiting for.
TEST_P(TransaccionTest, EnTransaccionRetriesALockConflictOnlyWhenOutermost)
{
    auto conflicto = [] { return db::DbError(db::DbError::LockConflict, QStringLiteral("bloqueo"), QString()); };
    int intentos = 0;
    EXPECT_TRUE(EnTransaccion(*m_db, [&] {
        bono(10 + intentos);
        if (++intentos < 3)
            throw conflicto();
    }));
    EXPECT_EQ(intentos, 3);
    EXPECT_EQ(bonos().toStdString(), "12");

    // a bounded wait: a conflict that never clears fails the unit
    TOpcionesTransaccion o;
    o.AlFallar = TFalloTransaccion::Falso;
    o.ReintentosBloqueo = 4;
    intentos = 0;
    EXPECT_FALSE(EnTransaccion(*m_db, std::function<bool()>([&]() -> bool {
                                   ++intentos;
                                   throw conflicto();
                               }),
                               o));
    EXPECT_EQ(intentos, 5);

    intentos = 0;
    {
        TTransaccion exterior(*m_db);
        bono(20);
        EXPECT_THROW(EnTransaccion(*m_db, [&] {
                         ++intentos;
                         bono(21);
                         throw conflicto();
                     }),
                     db::DbError);
        EXPECT_EQ(intentos, 1);
        EXPECT_TRUE(exterior.Commit());
    }
    EXPECT_EQ(bonos().toStdString(), "12,20");
}

// A unit's question is asked with nothing held: one met inside the body of
// the unit that began the transaction undoes it, is asked, and the unit runs
// again with the answer; inside a caller's unit it goes up to that one. A lock
// conflict's new run does not ask again, and an answer given before the unit
// is taken as it is.
TEST_P(TransaccionTest, AQuestionMetInsideAUnitIsAskedOnceWithTheTransactionUndone)
{
    QList<bool> abiertaAlPreguntar;
    QStringList preguntas;
    auto preguntar = [&](const QString& texto) {
        return ResponderPregunta(QStringLiteral("P"), texto, QString(), [&, texto](const QString&) {
            abiertaAlPreguntar << m_db->transactionRunning();
            preguntas << texto;
            return QStringLiteral("resp-") + texto;
        });
    };
    QStringList respuestas;
    int corridas = 0;
    bool conflicto = true;
    EXPECT_TRUE(EnTransaccion(*m_db, [&] {
        ++corridas;
        respuestas.clear();
        bono(1);
        respuestas << preguntar(QStringLiteral("a"));
        // a nested unit's question goes up to the outermost
        EnTransaccion(*m_db, [&] { respuestas << preguntar(QStringLiteral("b")); });
        if (std::exchange(conflicto, false))
            throw db::DbError(db::DbError::LockConflict, QStringLiteral("bloqueo"), QString());
        respuestas << preguntar(QStringLiteral("a"));  // the same text again is a question of its own
    }));
    EXPECT_EQ(preguntas.join(',').toStdString(), "a,b,a");
    EXPECT_FALSE(abiertaAlPreguntar.contains(true));
    EXPECT_EQ(corridas, 5);  // three questions, one conflict, the run that completes
    EXPECT_EQ(respuestas.join(',').toStdString(), "resp-a,resp-b,resp-a");
    EXPECT_EQ(bonos().toStdString(), "1");

    // Answers given before the unit: nothing asked inside, one run.
    m_db->exec("DELETE FROM BONO");
    preguntas.clear();
    corridas = 0;
    {
        TRespuestas antes;
        preguntar(QStringLiteral("c"));
        EXPECT_TRUE(EnTransaccion(*m_db, [&] {
            ++corridas;
            bono(2);
            EXPECT_EQ(preguntar(QStringLiteral("c")).toStdString(), "resp-c");
        }));
        EXPECT_EQ(antes.Preguntadas(), 1);
    }
    EXPECT_EQ(preguntas.join(',').toStdString(), "c");
    EXPECT_EQ(corridas, 1);

    // Inside a transaction nobody's unit began (a caller's own guard) the
    // question is asked where it stands: there is no unit to undo.
    preguntas.clear();
    {
        TTransaccion exterior(*m_db);
        EnTransaccion(*m_db, [&] { preguntar(QStringLiteral("d")); });
        EXPECT_TRUE(exterior.Commit());
    }
    EXPECT_EQ(preguntas.join(',').toStdString(), "d");
}

// What a unit's body shows waits for the end of the outermost unit, once
// however often the body ran; a run undone by a conflict leaves nothing.
TEST_P(TransaccionTest, MessagesOfAUnitWaitForItsEnd)
{
    QStringList mostrados;
    QList<bool> abierta;
    auto aviso = [&](const QString& texto) {
        TrasTransaccion(texto, [&, texto] {
            abierta << m_db->transactionRunning();
            mostrados << texto;
        });
    };
    int corrida = 0;
    EXPECT_TRUE(EnTransaccion(*m_db, [&] {
        ++corrida;
        aviso(QStringLiteral("corrida ") + QString::number(corrida));
        EnTransaccion(*m_db, [&] { aviso(QStringLiteral("dentro")); });
        EXPECT_TRUE(mostrados.isEmpty());
        if (corrida == 1)
            throw db::DbError(db::DbError::LockConflict, QStringLiteral("bloqueo"), QString());
    }));
    EXPECT_EQ(mostrados.join(',').toStdString(), "corrida 2,dentro");
    EXPECT_FALSE(abierta.contains(true));
    aviso(QStringLiteral("fuera"));  // outside a unit: at once
    EXPECT_EQ(mostrados.last().toStdString(), "fuera");
}

// What is shown while the thread holds a transaction that no unit began (a
// caller's guard, the program's own) waits for that transaction's end, with
// what a unit inside it showed; outside a unit each message counts. An end
// nobody tells (the connection's own) shows them before the next message, or
// when the event loop runs.
TEST_P(TransaccionTest, MessagesWhileATransactionIsOpenWaitForItsEnd)
{
    QStringList mostrados;
    QList<bool> abierta;
    auto aviso = [&](const QString& texto) {
        TrasTransaccion(texto, [&, texto] {
            abierta << m_db->transactionRunning();
            mostrados << texto;
        });
    };
    {
        TTransaccion exterior(*m_db);
        aviso(QStringLiteral("a"));
        aviso(QStringLiteral("a"));
        EnTransaccion(*m_db, [&] { aviso(QStringLiteral("unidad")); });
        EXPECT_TRUE(mostrados.isEmpty());
        EXPECT_TRUE(exterior.Commit());
    }
    EXPECT_EQ(mostrados.join(',').toStdString(), "a,a,unidad");

    // a unit inside a transaction with nothing kept yet
    mostrados.clear();
    {
        TTransaccion exterior(*m_db);
        EnTransaccion(*m_db, [&] { aviso(QStringLiteral("unidad")); });
        EXPECT_TRUE(mostrados.isEmpty());
        EXPECT_TRUE(exterior.Commit());
    }
    EXPECT_EQ(mostrados.join(',').toStdString(), "unidad");

    mostrados.clear();
    m_db->beginTransaction();
    aviso(QStringLiteral("b"));
    m_db->rollback();
    EXPECT_TRUE(mostrados.isEmpty());
    aviso(QStringLiteral("c"));
    EXPECT_EQ(mostrados.join(',').toStdString(), "b,c");
    m_db->beginTransaction();
    aviso(QStringLiteral("d"));
    m_db->rollback();
    QCoreApplication::processEvents();
    EXPECT_EQ(mostrados.join(',').toStdString(), "b,c,d");
    EXPECT_FALSE(abierta.contains(true));
}

// What a guard rolled back leaves is shown right after its roll-back, also
// when the event loop ran while it was open; after an end nobody tells, it
// comes before the next question, or with the event loop however long the
// transaction stayed open.
TEST_P(TransaccionTest, WhatARolledBackTransactionLeftIsShownBeforeAnythingElse)
{
    QStringList hechos;
    QList<bool> abierta;
    auto aviso = [&](const QString& texto) {
        TrasTransaccion(texto, [&, texto] {
            abierta << m_db->transactionRunning();
            hechos << texto;
        });
    };
    auto preguntar = [&](const QString& texto) {
        ResponderPregunta(QStringLiteral("P"), texto, QString(), [&, texto](const QString&) {
            abierta << m_db->transactionRunning();
            hechos << QStringLiteral("¿") + texto + QStringLiteral("?");
            return QString();
        });
    };
    {
        TTransaccion guarda(*m_db);
        bono(1);
        aviso(QStringLiteral("a"));
        QCoreApplication::processEvents();
        EXPECT_TRUE(hechos.isEmpty());
    }
    EXPECT_EQ(hechos.join(',').toStdString(), "a");
    {
        TTransaccion guarda(*m_db);
        aviso(QStringLiteral("b"));
        QCoreApplication::processEvents();
        bono(1);
        m_db->markTransactionFailed();  // as a statement service does: the commit undoes the work
        EXPECT_FALSE(guarda.Commit());
    }
    EXPECT_EQ(hechos.join(',').toStdString(), "a,b");

    m_db->beginTransaction();
    aviso(QStringLiteral("c"));
    QCoreApplication::processEvents();
    m_db->rollback();
    preguntar(QStringLiteral("d"));
    EXPECT_EQ(hechos.join(',').toStdString(), "a,b,c,¿d?");

    m_db->beginTransaction();
    aviso(QStringLiteral("e"));
    QCoreApplication::processEvents();
    m_db->rollback();
    QElapsedTimer reloj;
    reloj.start();
    while (hechos.size() < 5 && reloj.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_EQ(hechos.join(',').toStdString(), "a,b,c,¿d?,e");
    EXPECT_FALSE(abierta.contains(true));
    EXPECT_EQ(bonos().toStdString(), "");
}

// Each refusal a unit's body gives is told before the next question, even
// with the same text: a prompt that warns after each wrong answer warns each
// time. Only a run of the unit made again leaves out what an earlier run
// already showed; two messages alike in one run are both shown.
TEST_P(TransaccionTest, EachRefusalInAUnitIsToldBeforeTheNextQuestion)
{
    QStringList hechos;
    QStringList respuestas = {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("5")};
    int corridas = 0;
    EXPECT_TRUE(EnTransaccion(*m_db, [&] {
        ++corridas;
        bono(corridas);
        for (;;) {
            const QString codigo = ResponderPregunta(QStringLiteral("P"), QStringLiteral("Operario"), QString(),
                                                     [&](const QString&) {
                                                         hechos << QStringLiteral("¿Operario?");
                                                         return respuestas.takeFirst();
                                                     });
            if (codigo == QLatin1String("5"))
                break;
            TrasTransaccion(QStringLiteral("A|No existe"), [&] { hechos << QStringLiteral("No existe"); });
        }
        TrasTransaccion(QStringLiteral("A|Fin"), [&] { hechos << QStringLiteral("Fin"); });
        TrasTransaccion(QStringLiteral("A|Fin"), [&] { hechos << QStringLiteral("Fin"); });
    }));
    EXPECT_EQ(hechos.join(',').toStdString(),
              "¿Operario?,No existe,¿Operario?,No existe,¿Operario?,No existe,¿Operario?,Fin,Fin");
    EXPECT_EQ(corridas, 5);
    EXPECT_EQ(bonos().toStdString(), "5");
}

// A unit of work has one store of answers: a step that makes its own (it may
// run alone or inside another unit) joins the unit's, so the answer to a
// question it met goes to the unit that asked it, however the step ended.
// What the unit writes for "now" is the unit's instant, the same in every run
// however far the clock moved while the user thought; a record the run made
// under a number of its own is known to its questions by a stable name.
TEST_P(TransaccionTest, AUnitAsksEachQuestionOnceWhateverItsStepsAndTheClockDo)
{
    struct Reloj final : Clock {
        QDateTime t = QDateTime(QDate(2026, 3, 2), QTime(8, 0));
        QDateTime now() override { return t; }
    } reloj;
    const ScopedSeam<Clock> usarReloj(reloj);
    QStringList preguntas;
    auto preguntar = [&](const QString& texto) {
        return ResponderPregunta(QStringLiteral("P"), texto, QString(), [&, texto](const QString&) {
            preguntas << texto;
            reloj.t = reloj.t.addSecs(90);  // the user takes a while
            return QStringLiteral("resp-") + texto;
        });
    };
    QStringList respuestas;
    QList<TDateTime> instantes;
    int corridas = 0;
    int numero = 0;  // a number the run takes, as a counter would give it
    EXPECT_TRUE(EnTransaccion(*m_db, [&] {
        ++corridas;
        respuestas.clear();
        instantes << AhoraUnidad();
        bono(1);
        {
            TRespuestas propias;  // a step's own: it joins the unit's
            respuestas << preguntar(QStringLiteral("paso"));
        }
        const QString registro = QStringLiteral("REGISTRO ") + QString::number(++numero);
        NombrarContexto(registro, QStringLiteral("NUEVO"));
        const TContextoPreguntas contexto(registro);
        respuestas << preguntar(QStringLiteral("registro"));
    }));
    EXPECT_EQ(preguntas.join(',').toStdString(), "paso,registro");
    EXPECT_EQ(corridas, 3);
    EXPECT_EQ(respuestas.join(',').toStdString(), "resp-paso,resp-registro");
    ASSERT_EQ(instantes.size(), 3);
    EXPECT_EQ(instantes[0].value(), TDateTime::fromQDateTime(QDateTime(QDate(2026, 3, 2), QTime(8, 0))).value());
    EXPECT_EQ(instantes[2].value(), instantes[0].value());
    EXPECT_EQ(bonos().toStdString(), "1");
    // outside a unit, the clock's own time
    EXPECT_EQ(AhoraUnidad().value(), TDateTime::fromQDateTime(reloj.t).value());
}

// A question a unit answered and asks again because a run did not find the
// answer (its record's key came from the clock) is told to the watch: the
// user would be asked the same thing until the unit gives up.
TEST_P(TransaccionTest, AQuestionAskedAgainByTheSameUnitIsToldToTheWatch)
{
    struct Vigia final : InteractionWatch {
        void questionAskedAgain(const QString& texto) override { repetidas << texto; }
        QStringList repetidas;
    } vigia;
    const ScopedSeam<InteractionWatch> vigilar(vigia);
    int corridas = 0;
    EXPECT_TRUE(EnTransaccion(*m_db, [&] {
        ++corridas;
        // the record's key changes every run: its answer is never found
        const TContextoPreguntas contexto(QStringLiteral("PARTE ") + QString::number(corridas));
        if (corridas <= 2)
            ResponderPregunta(QStringLiteral("P"), QStringLiteral("lote"), QString(),
                              [](const QString&) { return QStringLiteral("L1"); });
    }));
    EXPECT_EQ(vigia.repetidas.join(',').toStdString(), "lote");

    // The same question about two records of one run is no repetition.
    vigia.repetidas.clear();
    EXPECT_TRUE(EnTransaccion(*m_db, [&] {
        for (const char* r : {"PARTE A", "PARTE B"}) {
            const TContextoPreguntas contexto(QString::fromLatin1(r));
            ResponderPregunta(QStringLiteral("P"), QStringLiteral("lote"), QString(),
                              [](const QString&) { return QStringLiteral("L1"); });
        }
    }));
    EXPECT_TRUE(vigia.repetidas.isEmpty()) << vigia.repetidas.join(',').toStdString();
}

// A wait for another user's lock that ran out undoes the unit and asks the
// user, with nothing held, whether to try again: yes runs it again, no leaves
// nothing written; nobody to ask is a no. A conflict that did not wait runs
// the unit again without asking. Inside an outer unit the conflict goes up to
// the one that began the transaction.
TEST_P(TransaccionTest, AWaitThatRanOutAsksWhetherToTryAgain)
{
    struct Bloqueo final : ServiciosBloqueo {
        explicit Bloqueo(db::Connection& c) : m_c(c) {}
        bool ReintentarRegistroBloqueado() override
        {
            abierta << m_c.transactionRunning();
            return respuestas.isEmpty() ? false : respuestas.takeFirst();
        }
        QList<bool> respuestas, abierta;
        db::Connection& m_c;
    } bloqueo(*m_db);
    auto espera = [] {
        db::DbError e(db::DbError::LockConflict, QStringLiteral("bloqueo"), QString());
        e.setWaitRanOut(true);
        return e;
    };
    TOpcionesTransaccion falso;
    falso.AlFallar = TFalloTransaccion::Falso;
    struct Case {
        const char* nombre;
        QList<bool> respuestas;
        bool anidada;
        int corridas;
        bool guardado;
    };
    const Case cases[] = {
        {"yes, then it goes through", {true}, false, 2, true},
        {"yes twice", {true, true}, false, 3, true},
        {"no", {false}, false, 1, false},
        {"nested: the outer unit asks", {true}, true, 2, true},
        {"nested, no", {false}, true, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nombre);
        m_db->exec("DELETE FROM BONO");
        bloqueo.respuestas = c.respuestas;
        bloqueo.abierta.clear();
        const ScopedSeam<ServiciosBloqueo> usar(bloqueo);
        int corridas = 0;
        const int esperas = int(c.respuestas.size());  // the runs that wait
        const bool guardado = EnTransaccion(*m_db, std::function<bool()>([&]() -> bool {
            ++corridas;
            bono(corridas);
            auto cuerpo = [&] {
                if (corridas <= esperas)
                    throw espera();
            };
            if (c.anidada)
                EnTransaccion(*m_db, cuerpo);
            else
                cuerpo();
            return true;
        }), falso);
        EXPECT_EQ(guardado, c.guardado);
        EXPECT_EQ(corridas, c.corridas);
        EXPECT_EQ(bonos().toStdString(), c.guardado ? std::to_string(c.corridas) : "");
        EXPECT_EQ(bloqueo.abierta.size(), c.respuestas.size());
        EXPECT_FALSE(bloqueo.abierta.contains(true));
        EXPECT_FALSE(m_db->transactionRunning());
    }
    // Nobody to ask: no, at once.
    int corridas = 0;
    EXPECT_FALSE(EnTransaccion(*m_db, std::function<bool()>([&]() -> bool {
        ++corridas;
        throw espera();
    }), falso));
    EXPECT_EQ(corridas, 1);
}

VOSKELT_DB_BACKENDS(TransaccionTest);

// An answer noted for a question with a proposal: a bare acceptance of a text
// follows the proposal when it changed since; an answer of one's own stays; a
// list shown with other rows is asked again, accepted as it was or not.
TEST(RespuestasTest, AnAnswerFollowsAChangedProposalOnlyWhereItTookIt)
{
    struct Case {
        const char* tipo;
        const char* propuestaAntes;
        const char* respuesta;
        const char* propuestaAhora;
        const char* esperada;  // "?" asked again
    };
    const Case cases[] = {
        {"P", "L-0055", "L-0055", "L-0055", "L-0055"},
        {"P", "L-0055", "L-0055", "L-0056", "L-0056"},
        {"P", "L-0055", "MIO", "L-0056", "MIO"},
        {"L", "A|1|", "A|1|", "A|2|", "?"},
        {"L", "A|1|", "A|3|", "A|2|", "?"},
        {"L", "A|1|", "A|3|", "A|1|", "A|3|"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tipo) + " " + c.respuesta + " " + c.propuestaAhora);
        TRespuestas r;
        ResponderPregunta(c.tipo, "texto", c.propuestaAntes, [&](const QString&) { return QString::fromUtf8(c.respuesta); });
        r.Comenzar();
        const QString v = ResponderPregunta(c.tipo, "texto", c.propuestaAhora, [](const QString&) { return QStringLiteral("?"); });
        EXPECT_EQ(v.toStdString(), c.esperada);
    }
    // a context makes the same question about another record another one
    TRespuestas r;
    {
        TContextoPreguntas k(QStringLiteral("PARTE 1"));
        ResponderPregunta("P", "lote", QString(), [](const QString&) { return QStringLiteral("X"); });
    }
    TContextoPreguntas k(QStringLiteral("PARTE 2"));
    EXPECT_EQ(ResponderPregunta("P", "lote", QString(), [](const QString&) { return QStringLiteral("Y"); }).toStdString(),
              "Y");
}

// A unit names the connection its work goes through, as the registry knows it.
class TransaccionPorNombreTest : public tabletest::TableTest {};

TEST_P(TransaccionPorNombreTest, AGuardByNameTakesTheRegisteredConnection)
{
    m_db->exec("CREATE TABLE dbo.BONO (Numero INTEGER DEFAULT 0, CONSTRAINT BONO_Clave1 PRIMARY KEY (Numero))");
    db::Connection& c = *database->Handle();
    auto bonos = [&] { return m_db->exec("SELECT COUNT(*) FROM BONO").rows[0][0].toInt(); };
    {
        TTransaccion t;  // "Database"
        EXPECT_FALSE(t.Anidada());
        EXPECT_TRUE(c.inTransaction());
        c.exec("INSERT INTO BONO (Numero) VALUES (1)");
    }
    EXPECT_EQ(bonos(), 0);
    {
        TTransaccion t("Database");
        c.exec("INSERT INTO BONO (Numero) VALUES (2)");
        EXPECT_TRUE(t.Commit());
    }
    EXPECT_EQ(bonos(), 1);
    EXPECT_THROW(TTransaccion("DatabaseGeneral"), Exception);
    EXPECT_FALSE(c.transactionRunning());
}

VOSKELT_DB_BACKENDS(TransaccionPorNombreTest);

}  // namespace
