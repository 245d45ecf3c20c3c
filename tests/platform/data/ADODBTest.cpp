/*
 * Runs the ADO-style queries against a database, for the backends the last line instantiates.
 * SetUp fills OPERARIO with three rows through m_db and opens a separate TADOConnection to the
 * same database. The tests then edit through a dataset and check the table with stored(), or
 * change the table behind the dataset's back and see what Post, Delete or Refresh makes of it.
 * StatementLog shows the SQL that the edits send.
 */
#include "DataTestSupport.h"
#include "tests/platform/db/DbTestSupport.h"

#include "platform/data/ADODB.h"

using dbtest::DbTest;
using datatest::errorOf;

namespace {

// Statements as the program gave them, while alive.
class StatementLog {
public:
    // The listener holds this and writes to both lists, so the destructor must remove it by m_id
    // before the lists are gone. Otherwise a later statement would write to a dead object.
    StatementLog()
    {
        m_id = db::AddStatementListener([this](const db::StatementLogEntry& e) {
            statements << e.statement;
            // Wrapped in a QVariant, the parameters go in as one entry, so params[i] belongs to
            // statements[i]. A list streamed bare into a QVariantList would be spliced in element
            // by element.
            params << QVariant(e.params);
        });
    }
    ~StatementLog() { db::RemoveStatementListener(m_id); }
    QStringList statements;
    QVariantList params;

private:
    int m_id;
};

}  // namespace

class ADODataSet : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // A skip or a fatal failure in the base SetUp only returns from that function, so without
        // this check the lines below would go on with a database that may not be there.
        if (IsSkipped() || HasFatalFailure())
            return;
        createOperario();
        m_db->exec("INSERT INTO OPERARIO (CodigoOperario, Nombre, Categoria, Horas, Importe, FechaAlta, HoraEntrada) "
                   "VALUES ('0001', 'Ana', 2, 40, 12.5, '2024-03-15 00:00:00', '1899-12-30 07:30:00')");
        // Horas is left out in these two rows, so that reading them shows the column's default.
        m_db->exec("INSERT INTO OPERARIO (CodigoOperario, Nombre, Categoria) VALUES ('0002', 'Luis', 1)");
        m_db->exec("INSERT INTO OPERARIO (CodigoOperario, Nombre, Categoria) VALUES ('0003', 'Eva', 1)");
        conn = std::make_unique<TADOConnection>();
        conn->setObjectName("Database");
        conn->SetConnectionString(connectionString(m_dbName));
        conn->Open();
    }

    // Returns an open query that the caller owns, on the fixture's connection unless another is
    // given.
    std::unique_ptr<TADOQuery> query(const QString& sql, TADOConnection* c = nullptr)
    {
        auto q = std::make_unique<TADOQuery>();
        q->SetConnection(c ? c : conn.get());
        q->SQL.SetText(sql);
        q->Open();
        return q;
    }

    QString stored(const QString& codigo, const QString& column)
    {
        const db::Result r = m_db->exec("SELECT " + column + " FROM OPERARIO WHERE CodigoOperario = ?", {codigo});
        return r.rows.isEmpty() ? QStringLiteral("<none>") : VarToStr(r.rows[0][0]);
    }

    // Stays null when SetUp returns early.
    std::unique_ptr<TADOConnection> conn;
};

// The dataset keeps its rows in its own compact form: every value reads back
// as the layer gives it, of the same type (nulls typed alike), texts beyond
// Latin-1, empty texts, binaries, date-times (null, times of day on the zero
// date, milliseconds, far dates) and computed columns included.
TEST_P(ADODataSet, HoldsEveryValueAsTheLayerReadsIt)
{
    // The length 5 is given because the bytes begin with a zero, where a QByteArray built without
    // a length would end.
    m_db->exec("INSERT INTO OPERARIO (CodigoOperario, Nombre, Categoria, Horas, Importe, Notas, Foto, FechaAlta, "
               "HoraEntrada) VALUES ('0004', 'Zoë Ñandú €', NULL, -2147483647, -0.00000001, '', ?, ?, NULL)",
               {QByteArray("\0\1bin", 5), QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 125))});
    m_db->exec("INSERT INTO OPERARIO (CodigoOperario, Nombre, Notas, FechaAlta, HoraEntrada) VALUES ('0005', '', "
               "'línea\r\nsegunda', ?, ?)",
               {QDateTime(QDate(1753, 1, 1), QTime(0, 0, 0, 7)), QDateTime(QDate(1899, 12, 30), QTime(23, 59, 59, 999))});
    // The cast comes before the product because the result does not fit 32 bits: 40 gives
    // 120000000000, and the -2147483647 of row 0004 gives about -6.4e18, still within a BIGINT.
    const QString sql = "SELECT *, CAST(Horas AS BIGINT) * 3000000000 AS Grande, Horas * 0.5 AS Mitad, "
                        "Nombre + '·' AS Marcado FROM OPERARIO ORDER BY CodigoOperario";
    // The same statement run directly on the layer gives the reference for types, nulls and
    // values.
    const db::Result expected = m_db->exec(sql);
    auto q = query(sql);
    ASSERT_EQ(q->RecordCount(), expected.rows.size());
    const TRecordSet& rs = *q->Recordset();
    // Both sizes are asserted before the loop, as it indexes the two results with the same row and
    // column.
    ASSERT_EQ(rs.defs.size(), expected.columns.size());
    for (int r = 0; r < expected.rows.size(); ++r)
        for (int c = 0; c < expected.columns.size(); ++c) {
            const QVariant want = expected.rows[r][c], got = rs.rows.value(size_t(r), c);
            // The type is compared by itself because QVariant's equality converts between numeric
            // types, so an int 1 would pass for a double 1.0.
            EXPECT_EQ(got.typeId(), want.typeId()) << r << " " << s(expected.columns[c].name);
            EXPECT_EQ(got.isNull(), want.isNull()) << r << " " << s(expected.columns[c].name);
            EXPECT_EQ(got, want) << r << " " << s(expected.columns[c].name);
            if (want.typeId() == QMetaType::QDateTime) {
                // QDateTime's equality compares moments in time, so two values with different time
                // specs could still be equal. The spec and the clock time are therefore checked
                // too.
                EXPECT_EQ(got.toDateTime().timeSpec(), want.toDateTime().timeSpec());
                EXPECT_EQ(got.toDateTime().time(), want.toDateTime().time()) << r << " " << s(expected.columns[c].name);
            }
        }
    // an edit posted and read back keeps the other values as they were
    ASSERT_TRUE(q->Locate("CodigoOperario", "0004"));
    q->Edit();
    q->FieldByName("Horas")->SetAsInteger(7);
    q->Post();
    EXPECT_EQ(s(q->FieldByName("Nombre")->AsString()), "Zoë Ñandú €");
    EXPECT_EQ(q->FieldByName("Foto")->AsVariant().toByteArray(), QByteArray("\0\1bin", 5));
    EXPECT_EQ(q->FieldByName("Horas")->AsInteger(), 7);
}

TEST_P(ADODataSet, ReadsRowsIntoFieldsOfTheColumnTypes)
{
    auto q = query("SELECT * FROM OPERARIO ORDER BY CodigoOperario");
    ASSERT_EQ(q->RecordCount(), 3);
    EXPECT_TRUE(qobject_cast<TStringField*>(q->FieldByName("CodigoOperario")));
    EXPECT_EQ(q->FieldByName("CodigoOperario")->Size(), 10);
    EXPECT_TRUE(qobject_cast<TSmallintField*>(q->FieldByName("Categoria")));
    EXPECT_EQ(q->FieldByName("Importe")->DataType(), ftBCD);
    EXPECT_EQ(q->FieldByName("Id")->DataType(), ftAutoInc);
    EXPECT_TRUE(q->FieldByName("Id")->ReadOnly());
    EXPECT_TRUE(qobject_cast<TBlobField*>(q->FieldByName("Foto")));
    EXPECT_TRUE(qobject_cast<TMemoField*>(q->FieldByName("Notas")));
    EXPECT_EQ(s(q->FieldByName("Nombre")->AsString()), "Ana");
    EXPECT_EQ(q->FieldByName("Horas")->AsInteger(), 40);
    EXPECT_DOUBLE_EQ(q->FieldByName("Importe")->AsFloat(), 12.5);
    EXPECT_DOUBLE_EQ(q->FieldByName("FechaAlta")->AsDateTime().value(), EncodeDate(2024, 3, 15).value());
    EXPECT_EQ(s(q->FieldByName("HoraEntrada")->AsString()), "30/12/1899 07:30:00");
    EXPECT_TRUE(q->FieldByName("Foto")->IsNull());
    q->Next();
    EXPECT_EQ(q->FieldByName("Horas")->AsInteger(), 0);  // the column's default

    auto f = std::make_unique<TADOQuery>();
    // With EnableBCD off, the Importe column that gave an ftBCD field above gives an ftFloat one.
    f->EnableBCD = false;
    f->SetConnection(conn.get());
    f->SQL.SetText("SELECT Importe FROM OPERARIO WHERE Categoria = :Cat ORDER BY CodigoOperario");
    f->Open();
    EXPECT_EQ(f->FieldByName("Importe")->DataType(), ftFloat);
    // The parameter came from the SQL text without a call to ParseSQL, and opening with it unset
    // raised no error.
    EXPECT_EQ(f->Parameters().Count(), 1);
    f->Close();
    // The statement says :Cat, so parameter names are found whatever their letter case. Categoria
    // 1 matches Luis and Eva.
    f->Parameters().ParamByName("cat").Value = 1;
    f->Open();
    EXPECT_EQ(f->RecordCount(), 2);
    EXPECT_EQ(errorOf([&] { f->Parameters().ParamByName("Otro"); }), "Parameter 'Otro' not found");
    f->Close();
    f->SQL.Clear();
    EXPECT_EQ(errorOf([&] { f->Open(); }), "No SQL statement available");

    // A repeated column name gets its own field.
    auto d = query("SELECT A.Nombre, B.Nombre, B.Nombre FROM OPERARIO A JOIN OPERARIO B ON B.CodigoOperario = '0002' "
                   "WHERE A.CodigoOperario = '0001'");
    EXPECT_EQ(s(d->FieldByName("Nombre")->AsString()), "Ana");
    EXPECT_EQ(s(d->FieldByName("Nombre_1")->AsString()), "Luis");
    EXPECT_EQ(s(d->FieldByName("Nombre_2")->AsString()), "Luis");
}

TEST_P(ADODataSet, ChangesAreWrittenByKeyWithParameters)
{
    auto q = query("SELECT * FROM OPERARIO ORDER BY CodigoOperario");
    // The quotes, the comment mark and the semicolon would change the statement if the text were
    // joined into it. It must travel as a parameter and reach the table unchanged.
    const QString tricky = QStringLiteral("O'Brien \"el Rubio\" -- ;DROP");
    // Made after the query is open, so the log starts with what the edits send.
    StatementLog log;
    q->Edit();
    q->FieldByName("Nombre")->SetAsString(tricky);
    q->FieldByName("Importe")->SetAsFloat(99.75);
    q->Post();
    ASSERT_FALSE(log.statements.isEmpty());
    // Taken right after Post, before stored() runs a SELECT of its own: the listener is not tied
    // to one connection.
    const QString update = log.statements.last();
    EXPECT_TRUE(update.startsWith("UPDATE OPERARIO SET ")) << s(update);
    EXPECT_FALSE(update.contains("Brien")) << s(update);
    EXPECT_TRUE(update.contains("CodigoOperario = ?")) << s(update);
    EXPECT_EQ(s(stored("0001", "Nombre")), s(tricky));
    // A column the edit did not touch keeps its value.
    EXPECT_EQ(s(stored("0001", "Horas")), "40");

    // Insert: the columns set by the program; identity and defaults come back.
    q->Append();
    q->FieldByName("CodigoOperario")->SetAsString("0004");
    q->FieldByName("Nombre")->SetAsString(tricky);
    q->FieldByName("FechaAlta")->SetAsDateTime(EncodeDateTime(2024, 5, 1, 10, 15, 0));
    q->Post();
    // The whole log is searched rather than its last entry, since reading back the identity and
    // the defaults may take a statement after the INSERT. The column list holds just the three
    // fields that were set.
    EXPECT_FALSE(log.statements.filter("INSERT INTO OPERARIO (CodigoOperario, Nombre, FechaAlta) VALUES (?, ?, ?)").isEmpty())
        << s(log.statements.join('\n'));
    // The program set neither Id nor Horas, so Post must have fetched them: three rows existed,
    // and the new one gets identity 4.
    EXPECT_EQ(q->FieldByName("Id")->AsInteger(), 4);
    EXPECT_EQ(q->FieldByName("Horas")->AsInteger(), 0);
    EXPECT_EQ(s(q->FieldByName("FechaAlta")->AsString()), "01/05/2024 10:15:00");
    EXPECT_EQ(s(stored("0004", "Nombre")), s(tricky));

    // A key that exists is the database's duplicate-key error.
    q->Append();
    q->FieldByName("CodigoOperario")->SetAsString("0002");
    EXPECT_NE(errorOf([&] { q->Post(); }).find("PRIMARY KEY"), std::string::npos);
    // Drops the refused record, so that it does not count in the total at the end.
    q->Cancel();

    // Changing the key writes the new key where the old one was.
    ASSERT_TRUE(q->Locate("CodigoOperario", "0003"));
    q->Edit();
    q->FieldByName("CodigoOperario")->SetAsString("0033");
    q->Post();
    EXPECT_EQ(s(stored("0003", "Nombre")), "<none>");
    EXPECT_EQ(s(stored("0033", "Nombre")), "Eva");

    // The cursor is still on the record whose key was changed, so the DELETE has to look for 0033,
    // not the 0003 that was first read.
    q->Delete();
    EXPECT_TRUE(log.statements.last().startsWith("DELETE FROM OPERARIO WHERE CodigoOperario = ?"));
    EXPECT_EQ(s(stored("0033", "Nombre")), "<none>");
    // Three rows at first, plus 0004, less 0033.
    EXPECT_EQ(q->RecordCount(), 3);
}

// Two datasets on separate connections read the same rows, then theirs writes first and mine posts
// from what it read earlier. By default a Post is refused when the column it changes was changed
// by someone else, but not when another column was. With ucAllColumns a change in either is enough
// to refuse it.
TEST_P(ADODataSet, AnUpdateOfARowChangedOrDeletedMeanwhileFails)
{
    auto mine = query("SELECT * FROM OPERARIO ORDER BY CodigoOperario");
    TADOConnection other;
    other.SetConnectionString(connectionString(m_dbName));
    auto theirs = query("SELECT * FROM OPERARIO ORDER BY CodigoOperario", &other);

    theirs->Edit();
    theirs->FieldByName("Nombre")->SetAsString("Ana María");
    theirs->Post();

    mine->Edit();
    mine->FieldByName("Nombre")->SetAsString("Anita");
    const std::string error = errorOf([&] { mine->Post(); });
    // rfind with position 0 can match only at the start, so the result 0 means the message begins
    // with this text.
    EXPECT_EQ(error.rfind("Record/Key Deleted", 0), 0u) << error;
    // A refused Post leaves the dataset in edit state and the table as the other user left it. The
    // caller can then Cancel and Refresh to start from the current row, as done here.
    EXPECT_EQ(mine->State(), dsEdit);
    EXPECT_EQ(s(stored("0001", "Nombre")), "Ana María");
    mine->Cancel();
    mine->Refresh();
    EXPECT_EQ(s(mine->FieldByName("Nombre")->AsString()), "Ana María");

    // Another column changed meanwhile: both changes stay.
    theirs->Edit();
    theirs->FieldByName("Horas")->SetAsInteger(35);
    theirs->Post();
    mine->Edit();
    mine->FieldByName("Nombre")->SetAsString("Anita");
    mine->Post();
    EXPECT_EQ(s(stored("0001", "Nombre")), "Anita");
    EXPECT_EQ(s(stored("0001", "Horas")), "35");

    // Comparing every column refuses that too.
    mine->UpdateCriteria = ucAllColumns;
    theirs->Edit();
    // mine has not read this 36, so its row no longer matches when all columns are compared,
    // although it changes only Nombre.
    theirs->FieldByName("Horas")->SetAsInteger(36);
    theirs->Post();
    mine->Edit();
    mine->FieldByName("Nombre")->SetAsString("Ana");
    EXPECT_EQ(errorOf([&] { mine->Post(); }).rfind("Record/Key Deleted", 0), 0u);
    mine->Cancel();

    // A row deleted meanwhile can be neither updated nor deleted.
    theirs->Next();
    theirs->Delete();
    mine->Next();
    mine->Edit();
    mine->FieldByName("Nombre")->SetAsString("Luisa");
    EXPECT_EQ(errorOf([&] { mine->Post(); }).rfind("Record/Key Deleted", 0), 0u);
    mine->Cancel();
    EXPECT_EQ(errorOf([&] { mine->Delete(); }).rfind("Record/Key Deleted", 0), 0u);
    // A refused Delete takes nothing out of the dataset: mine still shows three rows while the
    // table has two.
    EXPECT_EQ(mine->RecordCount(), 3);
}

TEST_P(ADODataSet, ReadOnlyAndUnwritableQueriesRefuseEditsClearly)
{
    auto q = query("SELECT * FROM OPERARIO");
    // The lock type is set on a query already open and counts from then on.
    q->SetLockType(ltReadOnly);
    EXPECT_FALSE(q->CanModify());
    EXPECT_EQ(errorOf([&] { q->Edit(); }), "Cannot modify a read-only dataset");
    EXPECT_EQ(errorOf([&] { q->Delete(); }), "Cannot modify a read-only dataset");

    auto join = query("SELECT A.CodigoOperario, B.Nombre FROM OPERARIO A JOIN OPERARIO B ON A.CodigoOperario = "
                      "B.CodigoOperario");
    // A join, even of a table with itself, gives no single base table to write to. The refusal
    // comes at Edit, before a value is typed, and the dataset stays in dsBrowse.
    EXPECT_EQ(errorOf([&] { join->Edit(); }), "Insufficient base table information for updating or refreshing");
    EXPECT_EQ(join->State(), dsBrowse);

    m_db->exec("CREATE TABLE SINCLAVE (A INTEGER, B VARCHAR(10))");
    m_db->exec("INSERT INTO SINCLAVE (A, B) VALUES (1, 'x')");
    // SINCLAVE declares no primary key, so there is nothing to tell which row an edit should
    // write.
    auto nokey = query("SELECT * FROM SINCLAVE");
    EXPECT_EQ(errorOf([&] { nokey->Edit(); }), "Insufficient key column information for updating or refreshing");
    // Given a key, it writes.
    nokey->Close();
    // Names by hand the column that identifies a row, and is set while the query is closed.
    nokey->UpdateKeyFields = "A";
    nokey->Open();
    nokey->Edit();
    nokey->FieldByName("B")->SetAsString("y");
    nokey->Post();
    EXPECT_EQ(s(VarToStr(m_db->exec("SELECT B FROM SINCLAVE").rows[0][0])), "y");

    // Expressions are not written back.
    auto expr = query("SELECT CodigoOperario, Horas * 2 AS Doble FROM OPERARIO WHERE CodigoOperario = '0001'");
    expr->Edit();
    // The row can be edited, as it has its key and one base table. Post accepts the new Doble
    // without an error, and Horas keeps its 40.
    expr->FieldByName("Doble")->SetAsInteger(1);
    expr->Post();
    EXPECT_EQ(s(stored("0001", "Horas")), "40");
}

TEST_P(ADODataSet, RefreshKeepsTheRecordByItsKeyAndBookmarksSurvive)
{
    auto q = query("SELECT CodigoOperario, Nombre FROM OPERARIO ORDER BY CodigoOperario");
    q->Edit();  // learns the key
    q->Cancel();
    q->Last();
    const TBookmark bm = q->GetBookmark();
    // The new row sorts first, so 0003 moves from the third place to the fourth. A Refresh that
    // went back by position would land on 0002.
    m_db->exec("INSERT INTO OPERARIO (CodigoOperario, Nombre) VALUES ('0000', 'Primero')");
    q->Refresh();
    EXPECT_EQ(q->RecordCount(), 4);
    EXPECT_EQ(s(q->FieldByName("CodigoOperario")->AsString()), "0003");
    q->First();
    q->GotoBookmark(bm);
    EXPECT_EQ(s(q->FieldByName("Nombre")->AsString()), "Eva");
    // Requery goes to the first record, while Refresh stayed on the current one.
    q->Requery();
    EXPECT_EQ(q->RecNo(), 1);

    TADOQuery exec;
    exec.SetConnection(conn.get());
    exec.SQL.SetText("UPDATE OPERARIO SET Horas = :H WHERE Categoria = :C");
    // This statement is never opened, so its parameters are read from the text here, before they
    // are looked up by name.
    exec.Parameters().ParseSQL(exec.SQL.Text());
    exec.Parameters().ParamByName("H").Value = 7;
    exec.Parameters().ParamByName("C").Value = 1;
    // ExecSQL returns the number of rows changed: Luis and Eva, the two with Categoria 1.
    EXPECT_EQ(exec.ExecSQL(), 2);
    // The connection closes the datasets that use it.
    conn->Close();
    EXPECT_FALSE(q->Active());
}

// A filter goes on filtering a query closed and opened again, on the
// statement as it stands then: the fields of the new opening are new ones,
// of the same columns or in another order, and the filter reads those.
TEST_P(ADODataSet, AFilterGoesOnFilteringAQueryOpenedAgain)
{
    // Categoria 10 shows that the filter compares numbers: as texts, "10" comes before "2" and
    // this row would be left out.
    m_db->exec("INSERT INTO OPERARIO (CodigoOperario, Nombre, Categoria) VALUES ('0010', 'Paz', 10)");
    auto q = query("SELECT CodigoOperario, Nombre, Categoria FROM OPERARIO ORDER BY CodigoOperario");
    q->SetFilter("Categoria >= 2 AND Nombre <> 'Luis'");
    q->SetFiltered(true);
    // Walks with First and Next, so it sees only the rows that pass the filter. The field is
    // looked up again on each row because a reopened query has new field objects.
    auto codigos = [&] {
        QStringList r;
        for (q->First(); !q->Eof(); q->Next())
            r << q->FieldByName("CodigoOperario")->AsString();
        return s(r.join(','));
    };
    EXPECT_EQ(codigos(), "0001,0010");
    // Categoria is the third column, then the first, then the third of five, and Nombre moves as
    // well. A filter tied to the old positions or fields would read other values.
    for (const char* sql : {"SELECT CodigoOperario, Nombre, Categoria FROM OPERARIO ORDER BY CodigoOperario",
                            "SELECT Categoria, Nombre, CodigoOperario FROM OPERARIO ORDER BY CodigoOperario",
                            "SELECT Nombre, Horas, Categoria, Importe, CodigoOperario FROM OPERARIO ORDER BY CodigoOperario"}) {
        SCOPED_TRACE(sql);
        // Only the statement changes between Close and Open; the filter is not set again.
        q->Close();
        q->SQL.SetText(sql);
        q->Open();
        EXPECT_EQ(codigos(), "0001,0010");
    }
    // Opened on a statement without a column the filter names, the filter
    // says so as it says it on a filter set on it.
    q->Close();
    q->SQL.SetText("SELECT CodigoOperario, Nombre FROM OPERARIO");
    EXPECT_EQ(errorOf([&] { q->Open(); }), "Field 'Categoria' not found");
}

// Gives the TEST_P cases above their backends; without it none of them would run.
VOSKELT_DB_BACKENDS(ADODataSet);
