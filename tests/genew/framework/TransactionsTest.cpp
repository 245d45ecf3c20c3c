/*
 * Runs the form's transaction calls against real databases and checks three things after each
 * step: the state of the connections, the form's active and failed flags, and the warnings shown
 * to the user. The fixture hands the form two connections to the same database as a pair, so one
 * start or end has to act on both. MarcarTransaccionFallida sets the failed flag, after which
 * ending the transaction rolls it back and clears both flags. Guards of type TTransaccion are
 * mixed in to show that they share those flags. Two smaller groups cover the wording of database
 * errors and a form that has no connection.
 */
#include "tests/genew/framework/FrameworkFixture.h"
#include "tests/platform/db/DbTestSupport.h"

#include "components/Transaccion.h"
#include "genew/framework/RutinasGenerales.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace {


class Transactions : public dbtest::DbTest {
protected:
    void SetUp() override
    {
        dbtest::DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        createOperario();
        twin = openConnection(m_dbName);
        twin->setName("ADOConnection");
        // The pair holds plain pointers; the fixture keeps ownership of both connections, which
        // therefore have to stay open while a test uses the form.
        f.form->ParDatabase = {m_db.get(), twin.get()};
    }
    void TearDown() override
    {
        // A test that stops at a failed assertion can leave its transaction open, so it is rolled
        // back before the connections go.
        if (m_db && m_db->inTransaction())
            m_db->rollback();
        // The second connection is closed before the base tears down the database it is connected
        // to.
        twin.reset();
        dbtest::DbTest::TearDown();
    }
    void insertar(db::Connection& c, const QString& codigo)
    {
        c.exec("INSERT INTO OPERARIO (CodigoOperario, Nombre) VALUES ('" + codigo + "', 'Operario " + codigo + "')");
    }
    int operarios() { return m_db->exec("SELECT COUNT(*) FROM OPERARIO").rows[0][0].toInt(); }
    // Each warning reads as its kind and its text, such as "A: ...", in the order shown, so one
    // comparison checks the wording, the number and the order.
    QStringList avisos() const
    {
        QStringList out;
        for (const MessageRequest& m : f.user.messages)
            out << m.kind + ": " + m.text;
        return out;
    }

    FrameworkFixture f;
    std::unique_ptr<db::Connection> twin;
};

TEST_P(Transactions, NestedStartJoinsAndTheFirstEndCommitsBothTwins)
{
    ASSERT_TRUE(f.form->IniciarTransaccion());
    EXPECT_TRUE(f.form->TransaccionActiva());
    EXPECT_TRUE(m_db->inTransaction());
    EXPECT_TRUE(twin->inTransaction());
    insertar(*m_db, "1");
    // Starts are not counted: the second one joins the open transaction, and the single end below
    // commits the work of both connections.
    ASSERT_TRUE(f.form->IniciarTransaccion());  // joins
    insertar(*twin, "2");
    ASSERT_TRUE(f.form->FinalizarTransaccion());
    EXPECT_FALSE(f.form->TransaccionActiva());
    EXPECT_FALSE(m_db->inTransaction());
    EXPECT_FALSE(twin->inTransaction());
    EXPECT_EQ(operarios(), 2);
    // Nothing left to end: still true.
    EXPECT_TRUE(f.form->FinalizarTransaccion());
    EXPECT_FALSE(f.form->TransaccionFallida());
    EXPECT_TRUE(f.user.messages.empty());
}

TEST_P(Transactions, AFailedStatementRollsTheWholeTransactionBack)
{
    ASSERT_TRUE(f.form->IntentarIniciarTransaccionOK());
    insertar(*m_db, "1");
    try {
        insertar(*twin, "1");  // the same key again
        FAIL() << "the duplicate key was accepted";
    } catch (const db::DbError& e) {
        EXPECT_EQ(e.kind(), db::DbError::DuplicateKey);
        f.form->MarcarTransaccionFallida();  // as the statement services do
    }
    EXPECT_TRUE(f.form->TransaccionFallida());
    // With a failed transaction still open, a new start is refused and gives the first of the two
    // warnings compared below.
    EXPECT_FALSE(f.form->IntentarIniciarTransaccionOK());
    // False means that nothing was committed, not that the transaction is still open: it has been
    // rolled back and both flags are cleared. This gives the second warning.
    EXPECT_FALSE(f.form->IntentarFinalizarTransaccionOK());
    EXPECT_FALSE(f.form->TransaccionActiva());
    EXPECT_FALSE(f.form->TransaccionFallida());
    EXPECT_FALSE(m_db->inTransaction());
    EXPECT_EQ(operarios(), 0);  // the earlier insert is gone
    EXPECT_EQ(s(avisos().join(" | ")),
              "A: ¡ Hay otra transacción activa en curso !. Debe finalizarla previamente. | "
              "A: ¡ La transacción no ha sido completada !. Inténtelo de nuevo.");

    // Outside a transaction a failure marks nothing.
    f.form->MarcarTransaccionFallida();
    EXPECT_FALSE(f.form->TransaccionFallida());
}

TEST_P(Transactions, RollingBackAsksFirst)
{
    ASSERT_TRUE(f.form->IniciarTransaccion());
    insertar(*m_db, "1");
    // The replies are used in order: "NO" leaves the transaction open with its insert, and "SI" on
    // the second attempt rolls it back.
    f.user.answer("C", "NO").answer("C", "SI");
    EXPECT_FALSE(f.form->FinalizarTransaccionSinCambios());
    EXPECT_TRUE(m_db->inTransaction());
    EXPECT_TRUE(f.form->TransaccionActiva());
    EXPECT_TRUE(f.form->FinalizarTransaccionSinCambios());
    EXPECT_FALSE(f.form->TransaccionActiva());
    EXPECT_EQ(operarios(), 0);
    ASSERT_EQ(f.user.messages.size(), 2u);
    EXPECT_EQ(s(f.user.messages[0].text), "¿Realmente desea finalizar la transacción sin grabar los cambios realizados?");
    EXPECT_EQ(s(f.user.messages[0].defaultValue), "NO");
    // Without a transaction nothing is asked.
    EXPECT_TRUE(f.form->FinalizarTransaccionSinCambios());
    EXPECT_EQ(f.user.messages.size(), 2u);
}

TEST_P(Transactions, ATwinWithoutConnectionStringTakesNoPart)
{
    // The second connection stays open but is no longer in the pair, so a start must leave it
    // alone.
    f.form->ParDatabase.Gemela = nullptr;
    ASSERT_TRUE(f.form->IniciarTransaccion());
    EXPECT_TRUE(m_db->inTransaction());
    EXPECT_FALSE(twin->inTransaction());
    // This variant asks nothing, so no reply has to be queued.
    EXPECT_TRUE(f.form->FinalizarTransaccionSinCambiosSinConfirmar());
    EXPECT_FALSE(m_db->inTransaction());
}

TEST_P(Transactions, TheOtherCompanyDatabaseSharesTheFlags)
{
    auto alt = openConnection(m_genName);
    // A second pair, with no twin. Its transaction is started and ended by passing its connection,
    // yet it sets the same active flag that the main pair uses.
    f.form->ParDatabaseAlt = {alt.get(), nullptr};
    // Created before the start, so the table is not part of the transaction being tested.
    alt->exec("CREATE TABLE dbo.NOTA (Id INT NOT NULL, CONSTRAINT NOTA_Clave1 PRIMARY KEY (Id))");
    ASSERT_TRUE(f.form->IniciarTransaccion(alt.get()));
    EXPECT_TRUE(f.form->TransaccionActiva());
    EXPECT_TRUE(alt->inTransaction());
    EXPECT_FALSE(m_db->inTransaction());
    alt->exec("INSERT INTO NOTA (Id) VALUES (1)");
    EXPECT_TRUE(f.form->FinalizarTransaccion(alt.get()));
    EXPECT_FALSE(f.form->TransaccionActiva());
    EXPECT_EQ(alt->exec("SELECT COUNT(*) FROM NOTA").rows[0][0].toInt(), 1);
}

TEST_P(Transactions, AnUnfinishedTransactionIsRolledBackNeverCommitted)
{
    // True means that there was nothing to close. With a transaction left open the call rolls it
    // back, warns and returns false, as both rounds below show.
    EXPECT_TRUE(f.form->CheckHayTransaccionActivaNOK());
    EXPECT_TRUE(f.user.messages.empty());

    const QString aviso =
        "A: Un proceso anterior no ha finalizado correctamente y la aplicación cerrará la transacción de forma "
        "autómática. Compruebe que sus últimas acciones realizadas han sido registradas y después continúe con el "
        "proceso actual, si lo desea.";
    // The sound transaction is rolled back just like the failed one; only the warnings differ. Key
    // "1" can be inserted again in the second round because the first one left no row.
    for (bool fallida : {false, true}) {
        f.user.messages.clear();
        ASSERT_TRUE(f.form->IniciarTransaccion());
        insertar(*m_db, "1");
        if (fallida)
            f.form->MarcarTransaccionFallida();
        EXPECT_FALSE(f.form->CheckHayTransaccionActivaNOK());
        EXPECT_EQ(operarios(), 0) << "failed: " << fallida;
        EXPECT_FALSE(m_db->inTransaction());
        EXPECT_FALSE(f.form->TransaccionActiva());
        EXPECT_FALSE(f.form->TransaccionFallida());
        const QString esperado =
            fallida ? aviso + " | A: ¡ La transacción no ha sido completada ! Inténtelo de nuevo." : aviso;
        EXPECT_EQ(s(avisos().join(" | ")), s(esperado));
    }
}

TEST_P(Transactions, WarningsAreCollectedInASilentProcess)
{
    f.form->SetGradoSilencioProceso("Silenciosa");
    ASSERT_TRUE(f.form->IniciarTransaccion());
    f.form->MarcarTransaccionFallida();
    EXPECT_FALSE(f.form->IntentarFinalizarTransaccionOK());
    EXPECT_TRUE(f.user.messages.empty());
    // In silent mode the warning is appended to MensajeProceso behind a line break instead of
    // being shown, hence the leading "\r\n".
    EXPECT_EQ(s(f.form->MensajeProceso), "\r\n¡ La transacción no ha sido completada !. Inténtelo de nuevo.");
}

// The form's flags are the database layer's: a guard's transaction counts, and
// a guard inside the program's transaction undoes only its own work, failure
// mark included.
TEST_P(Transactions, TheFlagsFollowTheGuardsAndAFailedGuardLeavesTheProgramsWork)
{
    {
        TTransaccion guarda(*twin);
        EXPECT_TRUE(f.form->TransaccionActiva());
        f.form->MarcarTransaccionFallida();
        EXPECT_TRUE(f.form->TransaccionFallida());
        // The failure mark makes the guard refuse to commit. Leaving the block then undoes its
        // work and clears both flags.
        EXPECT_FALSE(guarda.Commit());
    }
    EXPECT_FALSE(f.form->TransaccionActiva());
    EXPECT_FALSE(f.form->TransaccionFallida());

    ASSERT_TRUE(f.form->IntentarIniciarTransaccionOK());
    insertar(*m_db, "1");
    {
        TTransaccion guarda(*twin);
        // The guard is nested although it was opened on the twin, because the program's
        // transaction covers both connections of the pair.
        EXPECT_TRUE(guarda.Anidada());
        insertar(*twin, "2");
        EXPECT_THROW(insertar(*twin, "1"), db::DbError);
        f.form->MarcarTransaccionFallida();
        EXPECT_TRUE(f.form->TransaccionFallida());
    }
    // The guard left without a commit, so its "2" and the failure mark are gone. The outer
    // transaction can commit its own "1", and one row remains.
    EXPECT_FALSE(f.form->TransaccionFallida());
    EXPECT_TRUE(f.form->IntentarFinalizarTransaccionOK());
    EXPECT_EQ(operarios(), 1);
    EXPECT_TRUE(f.user.messages.empty());
}

VOSKELT_DB_BACKENDS(Transactions);

// The errors the database layer raises reach the user in Spanish.
class DatabaseErrors : public dbtest::DbTest {
protected:
    QString shown(const std::function<void()>& statement)
    {
        // Earlier messages are dropped first, so the text returned belongs to this statement. It
        // is empty if nothing was thrown or the handler showed nothing.
        f.user.messages.clear();
        try {
            statement();
        } catch (const std::exception& e) {
            f.form->GestionExcepciones(nullptr, e);
        }
        return f.user.messages.empty() ? QString() : f.user.messages.back().kind + ": " + f.user.messages.back().text;
    }
    FrameworkFixture f;
};

TEST_P(DatabaseErrors, AreTranslated)
{
    createOperario();
    m_db->exec("INSERT INTO OPERARIO (CodigoOperario) VALUES ('1')");
    EXPECT_EQ(s(shown([&] { m_db->exec("INSERT INTO OPERARIO (CodigoOperario) VALUES ('1')"); })),
              "A: ¡Ya existe el registro!");
    QString missing;
    try {
        m_db->exec("SELECT * FROM NOEXISTE");
    } catch (const db::DbError& e) {
        missing = e.Message;
    }
    // The missing table is recognised from the text of the error, which each backend words in its
    // own way, so the real message is tested here.
    EXPECT_TRUE(EsErrorTablaInexistente(missing)) << s(missing);
    EXPECT_EQ(f.terminaciones, 0);
}

VOSKELT_DB_BACKENDS(DatabaseErrors);

TEST(TransactionsWithoutConnection, StartingFailsQuietly)
{
    FrameworkFixture f;
    // No pair was given to the form, so a start returns false and shows no warning, while an end
    // still succeeds because there is nothing to finish.
    EXPECT_FALSE(f.form->IniciarTransaccion());
    EXPECT_FALSE(f.form->TransaccionActiva());
    EXPECT_TRUE(f.form->FinalizarTransaccion());
    EXPECT_TRUE(f.user.messages.empty());
}

}  // namespace
