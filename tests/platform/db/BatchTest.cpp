// Statements sent together (Connection::execBatch): answers per statement,
// all or nothing inside and outside a caller's transaction, the error exec
// gives, and the statement log.
#include "tests/platform/db/DbTestSupport.h"

#include <gtest/gtest.h>

namespace {

using dbtest::DbTest;

// Collects the statement log for the life of the object.
class LogRecorder {
public:
    // The listener captures this, so the object must stay at one address while registered. Entries
    // arrive in the order the connection reports them, and the tests index into that order.
    LogRecorder() : m_id(db::AddStatementListener([this](const db::StatementLogEntry& e) { entries.append(e); })) {}
    // Ends the callbacks before entries is destroyed. The blocks that hold a recorder rely on this
    // to keep later statements out of the list.
    ~LogRecorder() { db::RemoveStatementListener(m_id); }
    // A copy would carry the same m_id and remove the listener a second time, while the lambda
    // would still append to the first object.
    LogRecorder(const LogRecorder&) = delete;
    LogRecorder& operator=(const LogRecorder&) = delete;
    QList<db::StatementLogEntry> entries;

private:
    int m_id;
};

// Gives each test a BONO table beside the base fixture's database. Its primary key on Numero is
// what the tests use to provoke a refusal: a second row with the same number.
class BatchTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // A skip or a fatal assertion in the base SetUp returns from that function alone, so
        // without this check the table creation below would go on with a connection that may not
        // be usable.
        if (IsSkipped() || HasFatalFailure())
            return;
        createOperario();
        // Texto defaults to an empty string, so a row inserted with just a Numero reads back as ""
        // and any text a failed batch left behind would show up.
        m_db->exec("CREATE TABLE dbo.BONO (Numero INTEGER DEFAULT 0, Texto VARCHAR(40) DEFAULT '' NULL, "
                   "CONSTRAINT BONO_Clave1 PRIMARY KEY (Numero))");
    }
    // The table name is joined into the SQL as it stands, so pass plain literal names. COUNT gives
    // one row even for an empty table, which is why rows[0][0] can be read without a check.
    int count(const QString& table) { return m_db->exec("SELECT COUNT(*) FROM " + table).rows[0][0].toInt(); }
    // Gives BONO's keys as strings in numeric order, so a whole table state can be compared with
    // one QStringList.
    QStringList numbers()
    {
        QStringList out;
        for (const QVariantList& r : m_db->exec("SELECT Numero FROM BONO ORDER BY Numero").rows)
            out << r[0].toString();
        return out;
    }
};

// Runs the same five statements four times: two rounds outside a transaction, then two inside one.
// The answers must be the same each time.
TEST_P(BatchTest, EachStatementAnswersItsOwnResult)
{
    m_db->exec("INSERT INTO BONO (Numero, Texto) VALUES (1, 'uno')");
    m_db->exec("INSERT INTO BONO (Numero, Texto) VALUES (2, 'dos')");
    for (const bool inTransaction : {false, true}) {
        SCOPED_TRACE(inTransaction ? "inside a transaction" : "outside a transaction");
        if (inTransaction)
            m_db->beginTransaction();
        const QString code = inTransaction ? "T2" : "T1";
        // twice: a session's first identity may go another way than the next ones
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            // Gives T10, T11, T20 and T21, so each run inserts an operario of its own and the
            // SELECT by code finds exactly one row.
            const QString op = code + QString::number(round);
            // Mixes bound parameters with literals, and puts quotes and non-ASCII letters in both,
            // since the two kinds of text may reach the server by different ways. The third
            // statement reads what the first wrote, so the order within the batch counts too.
            const QList<db::Result> r = m_db->execBatch({
                {"INSERT INTO OPERARIO (CodigoOperario, Nombre) VALUES (?, ?)", {op, QStringLiteral("O'Brien Ñandú")}},
                {"UPDATE BONO SET Texto = 'D''Árbol' WHERE Numero >= 1", {}},
                {"SELECT CodigoOperario, Nombre, Id FROM OPERARIO WHERE CodigoOperario = '" + op + "'", {}},
                {"DELETE FROM BONO WHERE Numero = 99", {}},
                {"SELECT Texto FROM BONO WHERE Numero = 2", {}},
            });
            ASSERT_EQ(r.size(), 5);
            EXPECT_EQ(r[0].rowsAffected, 1);
            EXPECT_FALSE(r[0].hasRows);
            // Rows 1 and 2 both match in every round, even when Texto already holds the new value:
            // the count is of rows matched, not of rows whose content differs.
            EXPECT_EQ(r[1].rowsAffected, 2);
            ASSERT_TRUE(r[2].hasRows);
            ASSERT_EQ(r[2].rows.size(), 1);
            EXPECT_EQ(r[2].value(0, u"Nombre").toString(), QStringLiteral("O'Brien Ñandú"));
            EXPECT_EQ(r[2].columns[2].name, "Id");
            // A DELETE that matches nothing still takes its place in the list with 0, so the
            // answers after it keep their index.
            EXPECT_EQ(r[3].rowsAffected, 0);
            ASSERT_EQ(r[4].rows.size(), 1);
            EXPECT_EQ(r[4].rows[0][0].toString(), QStringLiteral("D'Árbol"));
            // the identity of the batch's INSERT, as exec would leave it
            EXPECT_EQ(m_db->lastIdentity().toLongLong(), r[2].value(0, u"Id").toLongLong());
        }
        if (inTransaction)
            m_db->commit();
    }
    // Two modes times two rounds, one operario each; the rows written inside the transaction were
    // committed.
    EXPECT_EQ(count("OPERARIO"), 4);
    EXPECT_EQ(m_db->exec("SELECT Texto FROM BONO WHERE Numero = 1").rows[0][0].toString(), QStringLiteral("D'Árbol"));
}

// Each case runs the failing statement through exec first, to learn the message and kind, and then
// puts the same statement fourth in a batch, which must throw the same error and leave nothing of
// its own behind.
TEST_P(BatchTest, AFailureUndoesTheBatchAloneAndThrowsWhatExecThrows)
{
    struct Case {
        const char* name;
        bool callerTransaction;
        // Takes effect only together with callerTransaction, because the mark is set inside that
        // branch.
        bool markedFailed;
        QString failing;
    };
    const QList<Case> cases = {
        {"duplicate key, no transaction", false, false, "INSERT INTO BONO (Numero) VALUES (1)"},
        {"duplicate key, caller's transaction", true, false, "INSERT INTO BONO (Numero) VALUES (1)"},
        {"missing table, caller's transaction", true, false, "UPDATE NOHAY SET Numero = 1 WHERE Numero = 2"},
        {"missing table, no transaction", false, false, "SELECT Numero FROM NOHAY WHERE Numero = 3"},
        {"transaction marked failed", true, true, "INSERT INTO BONO (Numero) VALUES (1)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts the tables back to a single row 1 with empty text. That row makes INSERT 1 a
        // duplicate both in the exec below and later in the batch.
        m_db->exec("DELETE FROM BONO");
        m_db->exec("DELETE FROM OPERARIO");
        m_db->exec("INSERT INTO BONO (Numero) VALUES (1)");
        QString execMessage;
        db::DbError::Kind execKind = db::DbError::Other;
        try {
            // Run outside any transaction and before the recorder exists, so it neither disturbs
            // the caller's transaction nor counts among the logged entries.
            m_db->exec(c.failing);
            ADD_FAILURE() << "the failing statement ran";
        } catch (const db::DbError& e) {
            execMessage = e.Message;
            execKind = e.kind();
        }
        if (c.callerTransaction) {
            m_db->beginTransaction();
            m_db->exec("INSERT INTO BONO (Numero) VALUES (5)");  // the caller's work before the batch
            if (c.markedFailed)
                m_db->markTransactionFailed();
        }
        // Compared after the failure: a savepoint the batch opened for itself and did not close
        // would leave the depth higher.
        const int depth = m_db->savepointDepth();
        {
            LogRecorder log;
            try {
                // The first three statements succeed and so leave work to undo: a new row 2, a
                // changed text in row 1 and an operario. The last would add row 3 if the batch
                // went on past the failure.
                m_db->execBatch({
                    {"INSERT INTO BONO (Numero, Texto) VALUES (2, 'antes')", {}},
                    {"UPDATE BONO SET Texto = 'cambiado' WHERE Numero = 1", {}},
                    {"INSERT INTO OPERARIO (CodigoOperario) VALUES (?)", {"OP1"}},
                    {c.failing, {}},
                    {"INSERT INTO BONO (Numero) VALUES (3)", {}},
                });
                ADD_FAILURE() << "the batch did not fail";
            } catch (const db::DbError& e) {
                EXPECT_EQ(e.kind(), execKind);
                EXPECT_EQ(e.Message, execMessage);
            }
            // logged up to the failing statement, which carries the error; the one after it never ran
            ASSERT_EQ(log.entries.size(), 4);
            EXPECT_EQ(log.entries[3].statement, c.failing);
            EXPECT_EQ(log.entries[3].error, execMessage);
            for (int i = 0; i < 3; ++i)
                EXPECT_TRUE(log.entries[i].error.isEmpty()) << i;
        }
        EXPECT_EQ(m_db->inTransaction(), c.callerTransaction);
        EXPECT_EQ(m_db->savepointDepth(), depth);
        // The batch's failure must neither set the caller's failed mark nor clear one that was
        // already there.
        EXPECT_EQ(m_db->transactionFailed(), c.markedFailed);
        // the caller's transaction goes on
        if (c.callerTransaction) {
            m_db->exec("INSERT INTO BONO (Numero) VALUES (6)");
            m_db->commit();
        }
        // With a caller's transaction, 5 was written before the batch and 6 after it, and both are
        // committed, even in the case marked failed. Row 2 is missing because it was undone, row 3
        // because it never ran.
        EXPECT_EQ(numbers(), c.callerTransaction ? QStringList({"1", "5", "6"}) : QStringList({"1"}));
        // Row 1 has its empty default again, so 'cambiado' was undone. A null QString compares
        // equal to an empty one.
        EXPECT_EQ(m_db->exec("SELECT Texto FROM BONO WHERE Numero = 1").rows[0][0].toString(), QString());
        EXPECT_EQ(count("OPERARIO"), 0);
    }
}

// A statement that cannot travel with others (a table made, a database
// changed) sends the batch one statement at a time, still all or nothing.
TEST_P(BatchTest, ABatchWithATableMadeInItIsStillAllOrNothing)
{
    // The failing run must come first: it has to leave neither NUEVA nor row 10 behind, or the
    // succeeding run could not create the same table and insert the same key.
    for (const bool fails : {true, false}) {
        SCOPED_TRACE(fails ? "failing" : "succeeding");
        QList<db::BatchStatement> batch = {
            {"INSERT INTO BONO (Numero) VALUES (10)", {}},
            {"CREATE TABLE dbo.NUEVA (Codigo VARCHAR(10) DEFAULT '', CONSTRAINT NUEVA_Clave1 PRIMARY KEY (Codigo))", {}},
            {"INSERT INTO NUEVA (Codigo) VALUES (?)", {QStringLiteral("Ñ'1")}},
            {"SELECT Codigo FROM NUEVA", {}},
        };
        // The fifth statement repeats the key inserted by the batch's own first one, so the
        // failure comes after the table has been made and filled.
        if (fails)
            batch.append(db::BatchStatement{"INSERT INTO BONO (Numero) VALUES (10)", {}});
        if (fails) {
            EXPECT_THROW(m_db->execBatch(batch), db::DbError);
            // The CREATE TABLE is undone along with the rows, not just the INSERTs.
            EXPECT_FALSE(m_db->tableExists("NUEVA"));
            EXPECT_EQ(count("BONO"), 0);
        } else {
            const QList<db::Result> r = m_db->execBatch(batch);
            ASSERT_EQ(r.size(), 4);
            EXPECT_EQ(r[2].rowsAffected, 1);
            ASSERT_EQ(r[3].rows.size(), 1);
            EXPECT_EQ(r[3].rows[0][0].toString(), QStringLiteral("Ñ'1"));
            EXPECT_EQ(count("NUEVA"), 1);
        }
        EXPECT_FALSE(m_db->transactionRunning());
    }
}

// The edges of execBatch: no statements, one statement, and statements that would start or end a
// transaction.
TEST_P(BatchTest, EmptyAndSingleBatchesAndRefusedTransactionStatements)
{
    LogRecorder log;
    // An empty batch gives an empty list, logs nothing and leaves no transaction open.
    EXPECT_TRUE(m_db->execBatch({}).isEmpty());
    EXPECT_TRUE(log.entries.isEmpty());
    EXPECT_FALSE(m_db->transactionRunning());

    const QList<db::Result> one = m_db->execBatch({{"INSERT INTO BONO (Numero, Texto) VALUES (?, ?)", {7, "siete"}}});
    ASSERT_EQ(one.size(), 1);
    EXPECT_EQ(one[0].rowsAffected, 1);
    EXPECT_EQ(count("BONO"), 1);

    // the batch decides its own transaction: BEGIN/COMMIT inside it are refused and nothing runs
    for (const QString& tx : {QStringLiteral("COMMIT TRANSACTION"), QStringLiteral("BEGIN TRANSACTION")}) {
        SCOPED_TRACE(tx.toStdString());
        // The INSERT stands before the refused statement, so a count still at 1 (the row 7 from
        // above) shows that row 8 was not kept, although nothing was wrong with its own statement.
        EXPECT_THROW(m_db->execBatch({{"INSERT INTO BONO (Numero) VALUES (8)", {}}, {tx, {}}}), db::DbError);
        EXPECT_EQ(count("BONO"), 1);
        EXPECT_FALSE(m_db->transactionRunning());
    }
}

// A batch of one statement refused half-way through its rows, inside a
// caller's transaction: none of its rows change, the caller's earlier writes
// stay and the transaction goes on to commit.
TEST_P(BatchTest, ARefusedSingleStatementIsUndoneAloneInsideATransaction)
{
    m_db->exec("INSERT INTO BONO (Numero, Texto) VALUES (1, 'uno')");
    m_db->exec("INSERT INTO BONO (Numero, Texto) VALUES (2, 'dos')");
    m_db->exec("INSERT INTO BONO (Numero, Texto) VALUES (5, 'cinco')");
    m_db->beginTransaction();
    // The caller's earlier write, on a row that the refused UPDATE's condition (Numero < 5) leaves
    // out. It must still be there after the commit.
    m_db->exec("UPDATE BONO SET Texto = 'antes' WHERE Numero = 5");
    // 1 and 2 both become 3: the second row collides with the first
    EXPECT_THROW(m_db->execBatch({{"UPDATE BONO SET Numero = 3 WHERE Numero < 5", {}}}), db::DbError);
    // The refusal costs the caller nothing but that statement: the transaction is open and not
    // marked failed, so the INSERT of 9 and the commit can follow.
    EXPECT_TRUE(m_db->transactionRunning());
    EXPECT_FALSE(m_db->transactionFailed());
    m_db->exec("INSERT INTO BONO (Numero, Texto) VALUES (9, 'nueve')");
    m_db->commit();
    EXPECT_EQ(numbers(), QStringList({"1", "2", "5", "9"}));
    EXPECT_EQ(m_db->exec("SELECT Texto FROM BONO WHERE Numero = 5").rows[0][0].toString(), "antes");
}

// Runs the same statements through exec and then through execBatch and compares the two logs entry
// by entry, so exec's log is the measure for the batch's.
TEST_P(BatchTest, TheLogShowsEachStatementAsGivenAndAsRun)
{
    const QList<db::BatchStatement> batch = {
        {"INSERT INTO BONO (Numero, Texto) VALUES (?, ?)", {4, QStringLiteral("cuatro")}},
        {"UPDATE BONO SET Texto = 'x' WHERE Numero = 4", {}},
        {"SELECT TOP 1 Numero FROM BONO", {}},
    };
    QList<db::StatementLogEntry> byExec;
    {
        LogRecorder log;
        for (const db::BatchStatement& s : batch)
            m_db->exec(s.tsql, s.params);
        // Copied out before the recorder goes away at the end of this block.
        byExec = log.entries;
    }
    // Removes row 4 so that the batch's INSERT does not collide with it. It runs before the second
    // recorder is made, so entry 0 there is the batch's first statement.
    m_db->exec("DELETE FROM BONO");
    LogRecorder log;
    m_db->execBatch(batch);
    ASSERT_EQ(log.entries.size(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(log.entries[i].connection, "Database");
        EXPECT_EQ(log.entries[i].statement, batch[i].tsql);
        EXPECT_EQ(log.entries[i].translated, byExec[i].translated);
        EXPECT_FALSE(log.entries[i].translated.isEmpty());
        EXPECT_EQ(log.entries[i].params, batch[i].params);
        EXPECT_EQ(log.entries[i].rowsAffected, byExec[i].rowsAffected);
        EXPECT_TRUE(log.entries[i].error.isEmpty());
    }
}

// A statement kept prepared from an earlier batch whose table changed shape
// since gives the table's new columns.
TEST_P(BatchTest, AStatementPreparedBeforeATableChangedAnswersItsNewShape)
{
    m_db->exec("INSERT INTO BONO (Numero, Texto) VALUES (1, 'uno')");
    const QList<db::BatchStatement> batch = {{"UPDATE BONO SET Texto = 'a' WHERE Numero = 1", {}},
                                             {"SELECT * FROM BONO WHERE Numero = 1", {}}};
    // SELECT * gives Numero and Texto here; the shape seen in these rounds is the one that must
    // not be reused after the ALTER.
    for (int i = 0; i < 2; ++i)  // the second time by prepared statements
        EXPECT_EQ(m_db->execBatch(batch)[1].columns.size(), 2);
    m_db->exec("ALTER TABLE BONO ADD Importe DECIMAL(28,8) DEFAULT 0 NULL");
    // The changed table is asked for both outside and inside a transaction, as the batch may be
    // sent differently in each.
    for (const bool inTransaction : {false, true}) {
        SCOPED_TRACE(inTransaction);
        if (inTransaction)
            m_db->beginTransaction();
        const QList<db::Result> r = m_db->execBatch(batch);
        ASSERT_EQ(r[1].columns.size(), 3);
        // The UPDATE in front of the SELECT still answers for itself: one row matched, though its
        // text was already 'a'.
        EXPECT_EQ(r[0].rowsAffected, 1);
        if (inTransaction)
            m_db->commit();
    }
}

// Many statements with many answers: more than the connection's buffers hold
// both ways, so sending must not wait for a server that waits to answer.
TEST_P(BatchTest, ALargeBatchWithLargeAnswersCompletes)
{
    QList<db::BatchStatement> batch;
    // Fills BONO with the numbers 0 to 19, each with a text of 40 characters, the column's full
    // width.
    for (int i = 0; i < 20; ++i)
        batch.append(db::BatchStatement{"INSERT INTO BONO (Numero, Texto) VALUES (?, ?)", {i, QString(40, u'x')}});
    m_db->execBatch(batch);
    batch.clear();
    const QString long_(2000, u'y');  // 20 MB sent, 10 MB answered
    // No stored text equals the 2000 letters, so the second condition is true for each row and
    // serves only to make the statement big. The first one decides the answer: Numero >= i % 20
    // gives 20 - i % 20 rows.
    for (int i = 0; i < 10000; ++i)
        batch.append(db::BatchStatement{"SELECT Numero, Texto FROM BONO WHERE Numero >= ? AND Texto <> ?", {i % 20, long_}});
    const QList<db::Result> r = m_db->execBatch(batch);
    ASSERT_EQ(r.size(), 10000);
    EXPECT_EQ(r[0].rows.size(), 20);
    // 9999 % 20 is 19, so only row 19 matches and the last answer has one row, against 20 for the
    // first. That tells an answer in the right place from a shifted one.
    EXPECT_EQ(r[9999].rows.size(), 20 - 9999 % 20);
}

// Writes held to travel with the transaction's end (on a server, in its trip):
// kept by the commit or a savepoint's release, run before any other statement,
// dropped by a roll-back; a refused one undoes the work that held it, never the
// caller's.
TEST_P(BatchTest, HeldWritesTravelWithTheEndOrUndoTheWorkThatHeldThem)
{
    // One write changes a row that was there and one adds a row, so both kinds show in the final
    // state.
    const QList<db::BatchStatement> writes = {{"UPDATE BONO SET Texto = 'h1' WHERE Numero = 1", {}},
                                              {"INSERT INTO BONO (Numero, Texto) VALUES (2, 'h2')", {}}};
    // The second write collides with row 1. The first must then be undone and the third never run,
    // which is why no case expects a row 3.
    const QList<db::BatchStatement> refused = {{"UPDATE BONO SET Texto = 'h1' WHERE Numero = 1", {}},
                                               {"INSERT INTO BONO (Numero) VALUES (1)", {}},
                                               {"INSERT INTO BONO (Numero) VALUES (3)", {}}};
    QString duplicate;
    // Learns the error text for a second row 1 on this backend. The refused writes use the same
    // key, so their message can be compared with it whole, even if it quotes the key.
    try {
        m_db->exec("INSERT INTO BONO (Numero) VALUES (1)");
        m_db->exec("INSERT INTO BONO (Numero) VALUES (1)");
    } catch (const db::DbError& e) {
        duplicate = e.Message;
    }
    ASSERT_FALSE(duplicate.isEmpty());
    enum class End { Commit, Release, NextStatement, Rollback, RollbackToSavepoint };
    struct Case {
        const char* name;
        End end;
        bool refuse;
        // Each entry is the number, a space and the text, so a row with empty text ends in the
        // space: "5 ".
        QStringList kept;  // BONO's numbers and texts afterwards
    };
    const QList<Case> cases = {
        {"with the commit", End::Commit, false, {"1 h1", "2 h2", "5 ", "7 "}},
        {"with the release", End::Release, false, {"1 h1", "2 h2", "5 ", "7 "}},
        {"before the next statement", End::NextStatement, false, {"1 h1", "2 h2", "5 ", "7 "}},
        {"dropped by the roll-back", End::Rollback, false, {"1 ", "7 "}},
        {"dropped by the roll-back to the savepoint", End::RollbackToSavepoint, false, {"1 ", "5 ", "7 "}},
        {"refused at the commit", End::Commit, true, {"1 ", "7 "}},
        {"refused at the release", End::Release, true, {"1 ", "5 ", "7 "}},
        {"refused before the next statement", End::NextStatement, true, {"1 ", "7 "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_db->exec("DELETE FROM BONO");
        m_db->exec("INSERT INTO BONO (Numero) VALUES (1)");
        m_db->exec("INSERT INTO BONO (Numero) VALUES (7)");
        m_db->beginTransaction();
        m_db->exec("INSERT INTO BONO (Numero) VALUES (5)");  // the caller's work
        const bool nested = c.end == End::Release || c.end == End::RollbackToSavepoint;
        // Read before the savepoint is taken, so finding the same depth afterwards shows that the
        // savepoint was ended, also when its release was refused.
        const int depth = m_db->savepointDepth();
        const int sp = nested ? m_db->savepoint() : 0;
        // A real write under the savepoint that sets the text row 7 already has, so the expected
        // rows are the same whether it is kept or undone.
        if (nested)
            m_db->exec("UPDATE BONO SET Texto = '' WHERE Numero = 7");  // the work under the savepoint
        LogRecorder log;
        QString error;
        // Covers the holding and the ending together: whichever call throws, the message lands in
        // error and is compared after the block.
        try {
            m_db->holdWrites(c.refuse ? refused : writes);
            switch (c.end) {
            case End::Commit: m_db->commit(); break;
            case End::Release: EXPECT_TRUE(m_db->releaseSavepoint(sp)); break;
            case End::NextStatement: {
                // Only row 1 gets 'h1'; the held INSERT writes 'h2'. In the refused case this exec
                // throws instead, since the held writes run before it.
                const db::Result r = m_db->exec("SELECT COUNT(*) FROM BONO WHERE Texto = 'h1'");
                EXPECT_EQ(r.rows[0][0].toInt(), 1);  // the read sees them
                break;
            }
            case End::Rollback: m_db->rollback(); break;
            case End::RollbackToSavepoint: EXPECT_TRUE(m_db->rollbackToSavepoint(sp)); break;
            }
        } catch (const db::DbError& e) {
            error = e.Message;
        }
        EXPECT_EQ(error, c.refuse ? duplicate : QString());
        if (c.refuse) {
            // logged up to the refused write, which carries the error
            QStringList logged;
            // Statements that undo work are left out, as a backend may or may not log them. What
            // remains must be the first write and the refused one, marked with " !"; neither the
            // third write nor the SELECT of the next-statement case may appear.
            for (const db::StatementLogEntry& e : log.entries)
                if (!e.statement.startsWith("ROLLBACK"))
                    logged << e.statement + (e.error.isEmpty() ? "" : " !");
            EXPECT_EQ(logged, QStringList({refused[0].tsql, refused[1].tsql + " !"}));
        } else if (c.end == End::Commit || c.end == End::Release) {
            // At least two, not exactly two, because the statement that ends the transaction or
            // savepoint may be logged after the writes.
            ASSERT_GE(log.entries.size(), 2);
            EXPECT_EQ(log.entries[0].statement, writes[0].tsql);
            EXPECT_EQ(log.entries[0].rowsAffected, 1);
            EXPECT_EQ(log.entries[1].statement, writes[1].tsql);
        }
        // the savepoint is ended either way; the caller's transaction goes on after a release
        EXPECT_EQ(m_db->savepointDepth(), depth);
        if (c.end == End::NextStatement) {
            // A refusal met by an ordinary statement leaves the transaction open but marked
            // failed, so the caller still has to roll it back, as done below.
            EXPECT_EQ(m_db->transactionFailed(), c.refuse);
        }
        // In these cases the transaction is still open and must be ended here; a commit, even a
        // refused one, and a roll-back have already ended it.
        if (nested || c.end == End::NextStatement) {
            EXPECT_TRUE(m_db->inTransaction());
            if (m_db->transactionFailed())
                m_db->rollback();
            else
                m_db->commit();
        }
        EXPECT_FALSE(m_db->transactionRunning());
        QStringList rows;
        for (const QVariantList& r : m_db->exec("SELECT Numero, Texto FROM BONO ORDER BY Numero").rows)
            rows << r[0].toString() + " " + r[1].toString();
        EXPECT_EQ(rows, c.kept);
    }
    // outside a transaction they run at once
    m_db->holdWrites({{"UPDATE BONO SET Texto = 'ya' WHERE Numero = 1", {}}});
    EXPECT_EQ(m_db->exec("SELECT Texto FROM BONO WHERE Numero = 1").rows[0][0].toString(), "ya");
}

// A tentative batch runs inside the caller's transaction, and its answers can be read before
// deciding. keepTentative makes it part of the work and logs it; dropTentative undoes it in
// silence.
TEST_P(BatchTest, ATentativeBatchIsLoggedWhenKeptAndLeavesNoTraceOtherwise)
{
    const QList<db::BatchStatement> guess = {{"SELECT COUNT(*) FROM BONO", {}},
                                             {"INSERT INTO BONO (Numero, Texto) VALUES (2, 'g')", {}},
                                             {"UPDATE BONO SET Texto = 'g' WHERE Numero = 7", {}},
                                             {"SELECT MAX(Numero) FROM BONO", {}}};
    // The first INSERT succeeds before the second is refused, so a row 2 in the table would betray
    // a half-undone batch.
    const QList<db::BatchStatement> refused = {{"INSERT INTO BONO (Numero, Texto) VALUES (2, 'g')", {}},
                                               {"INSERT INTO BONO (Numero) VALUES (1)", {}},
                                               {"INSERT INTO BONO (Numero) VALUES (3)", {}}};
    // Nothing stands for the refused batch, after which neither keepTentative nor dropTentative is
    // called.
    enum class Then { Keep, Drop, Nothing };
    enum class Outer { None, Released, RolledBack };
    struct Case {
        const char* name;
        // A reference, so the lists above must outlive cases.
        const QList<db::BatchStatement>& batch;
        Then then;
        Outer outer;
        QStringList kept;  // BONO's numbers and texts after the commit
    };
    const QList<Case> cases = {
        {"kept", guess, Then::Keep, Outer::None, {"1 ", "2 g", "5 ", "7 g"}},
        {"dropped", guess, Then::Drop, Outer::None, {"1 ", "5 ", "7 "}},
        {"refused at its second statement", refused, Then::Nothing, Outer::None, {"1 ", "5 ", "7 "}},
        {"kept under a savepoint released", guess, Then::Keep, Outer::Released, {"1 ", "2 g", "5 ", "7 g"}},
        {"kept under a savepoint rolled back", guess, Then::Keep, Outer::RolledBack, {"1 ", "5 ", "7 "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_db->exec("DELETE FROM BONO");
        m_db->exec("INSERT INTO BONO (Numero) VALUES (1)");
        m_db->exec("INSERT INTO BONO (Numero) VALUES (7)");
        m_db->beginTransaction();
        m_db->exec("INSERT INTO BONO (Numero) VALUES (5)");  // the caller's work
        const int sp = c.outer != Outer::None ? m_db->savepoint() : 0;
        // Read after the caller's own savepoint is taken, so the later comparison shows only what
        // the tentative batch itself left open.
        const int depth = m_db->savepointDepth();
        LogRecorder log;
        // A refused batch gives an empty list rather than an exception, and the log stays silent
        // in every case until the decision is made.
        const QList<db::Result> r = m_db->execTentative(c.batch);
        EXPECT_TRUE(log.entries.isEmpty());
        if (c.then == Then::Nothing) {
            EXPECT_TRUE(r.isEmpty());
        } else {
            ASSERT_EQ(r.size(), 4);
            // Counted before the batch's own INSERT: rows 1, 5 and 7. MAX in the last answer is 7,
            // as the new row is 2.
            EXPECT_EQ(r[0].rows[0][0].toInt(), 3);
            EXPECT_EQ(r[1].rowsAffected, 1);
            EXPECT_EQ(r[3].rows[0][0].toInt(), 7);
            if (c.then == Then::Keep)
                m_db->keepTentative();
            else
                m_db->dropTentative();
        }
        EXPECT_EQ(m_db->savepointDepth(), depth);
        // Holds for the refused batch as well: a guess that failed does not spoil the caller's
        // transaction.
        EXPECT_FALSE(m_db->transactionFailed());
        QStringList logged;
        for (const db::StatementLogEntry& e : log.entries)
            logged << e.statement;
        if (c.then == Then::Keep) {
            // Keeping reports all four statements in their order, reads included, with their row
            // counts.
            ASSERT_EQ(logged.size(), guess.size());
            for (int i = 0; i < guess.size(); ++i)
                EXPECT_EQ(logged[i], guess[i].tsql);
            EXPECT_EQ(log.entries[2].rowsAffected, 1);
        } else {
            EXPECT_TRUE(logged.isEmpty()) << logged.join("\n").toStdString();
        }
        // the work goes on in the same transaction, and sees what was kept
        const int seen = m_db->exec("SELECT COUNT(*) FROM BONO").rows[0][0].toInt();
        EXPECT_EQ(seen, c.then == Then::Keep ? 4 : 3);
        if (c.outer == Outer::Released) {
            EXPECT_TRUE(m_db->releaseSavepoint(sp));
        } else if (c.outer == Outer::RolledBack) {
            EXPECT_TRUE(m_db->rollbackToSavepoint(sp));
        }
        m_db->commit();
        EXPECT_FALSE(m_db->transactionRunning());
        QStringList rows;
        for (const QVariantList& row : m_db->exec("SELECT Numero, Texto FROM BONO ORDER BY Numero").rows)
            rows << row[0].toString() + " " + row[1].toString();
        EXPECT_EQ(rows, c.kept);
    }
    // outside a transaction nothing is sent
    LogRecorder log;
    // Unlike execBatch, which opens a transaction of its own where there is none, this gives an
    // empty list and does nothing.
    EXPECT_TRUE(m_db->execTentative(guess).isEmpty());
    EXPECT_TRUE(log.entries.isEmpty());
    // The three rows left by the last case, 1, 5 and 7: the guess's INSERT did not run.
    EXPECT_EQ(count("BONO"), 3);
}

// TEST_P only defines the tests; they run once the fixture is instantiated with its parameters, so
// this has to stay for the fixture.
VOSKELT_DB_BACKENDS(BatchTest);

}  // namespace
