// The installations the database tests start from: built once, a copy of its
// own for every test, and a connection that outlives its test reported.
#include "platform/db/Connection.h"
#include "tests/platform/db/DbTestSupport.h"
#include "tests/support/Installation.h"

#include <QTemporaryDir>

namespace {

using testsupport::Installation;

// Works on Installation directly instead of deriving from DbTest, whose SetUp would create
// databases of its own. A short name given by the test keeps its installations apart under root:
// "a" lives in a/data.
class InstallationTest : public ::testing::TestWithParam<dbtest::Backend> {
protected:
    void SetUp() override
    {
        if (GetParam().backend == db::Backend::PostgreSQL)
            VOSKELT_REQUIRE_PG();
        ASSERT_TRUE(root.isValid());
    }
    testsupport::Store store() const
    {
        return GetParam().backend == db::Backend::SQLite ? testsupport::Store::SQLite : testsupport::Store::PostgreSQL;
    }
    // An installation of the kind the running test alone uses.
    std::unique_ptr<Installation> prepare(const QString& test)
    {
        // For a parameterised test this name ends in the backend, such as "/SQLite", so the two
        // backends use different kinds, while repeated calls within one test ask for the same kind
        // and can share what was kept.
        const QString kind = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        return std::make_unique<Installation>(store(), kind, root.filePath(test + "/data"));
    }
    // SQLite finds the installation by the folder of `test`, PostgreSQL by i.database(), so both
    // arguments must belong to the same prepare() call.
    std::unique_ptr<db::Connection> open(const Installation& i, const QString& test, const QString& database)
    {
        if (GetParam().backend == db::Backend::SQLite)
            return db::Connection::open("Provider=SQLite;User ID=sa;Initial Catalog=" + database +
                                        ";Data Source=" + root.filePath(test + "/data"));
        const auto pg = testsupport::pgServer();
        return db::Connection::open("Provider=PostgreSQL;User ID=" + pg->user + ";Password=" + pg->password +
                                    ";Initial Catalog=" + database + ";Data Source=" + pg->host + ":" +
                                    QString::number(pg->port) + "/" + i.database());
    }
    // The ORDER BY makes the text comparable: rows 2 and 1 give "1,2".
    QString rows(db::Connection& c)
    {
        QStringList out;
        for (const auto& row : c.exec("SELECT Codigo FROM PRUEBA ORDER BY Codigo").rows)
            out << row.value(0).toString();
        return out.join(',');
    }
    // Outlives the locals of the test body, so connections held there close before the folder is
    // removed.
    QTemporaryDir root;
};

TEST_P(InstallationTest, EveryTestWritesOnACopyOfItsOwn)
{
    auto first = prepare("a");
    // Built only when there is nothing to copy yet; keep() then makes it the source for the later
    // prepare() calls.
    if (!first->copied()) {
        auto master = open(*first, "a", "master");
        master->exec("CREATE DATABASE INST");
        auto c = open(*first, "a", "INST");
        c->exec("CREATE TABLE PRUEBA (Codigo INTEGER PRIMARY KEY)");
        c->exec("INSERT INTO PRUEBA (Codigo) VALUES (1)");
        // Both connections are closed before keep(), so the installation is kept with neither open
        // on it.
        c.reset();
        master.reset();
        first->keep();
    }
    auto second = prepare("b");
    auto third = prepare("c");
    ASSERT_TRUE(second->copied());
    ASSERT_TRUE(third->copied());
    {
        // Both copies stay open while they are written in turn: c still reads "1" after b added 2,
        // and b reads "1,2" after c added 3. The block closes them before drop(), which would
        // report them otherwise.
        auto b = open(*second, "b", "INST");
        EXPECT_EQ(rows(*b).toStdString(), "1");
        b->exec("INSERT INTO PRUEBA (Codigo) VALUES (2)");
        auto c = open(*third, "c", "INST");
        EXPECT_EQ(rows(*c).toStdString(), "1");
        c->exec("INSERT INTO PRUEBA (Codigo) VALUES (3)");
        EXPECT_EQ(rows(*b).toStdString(), "1,2");
    }
    EXPECT_EQ(second->drop().toStdString(), "");
    EXPECT_EQ(third->drop().toStdString(), "");
}

TEST_P(InstallationTest, AConnectionThatOutlivesItsTestIsReported)
{
    auto mine = prepare("a");
    if (!mine->copied()) {
        // The temporary connection closes at the end of this statement.
        open(*mine, "a", "master")->exec("CREATE DATABASE INST");
        {
            auto c = open(*mine, "a", "INST");
            c->exec("CREATE TABLE PRUEBA (Codigo INTEGER PRIMARY KEY)");
        }
        mine->keep();
    }
    // Stays open across drop(), whose non-empty answer is the report under test; the earlier
    // connections are closed by then, leaving this one to cause it.
    auto left = open(*mine, "a", "INST");
    EXPECT_NE(mine->drop().toStdString(), "");
    left.reset();
}

VOSKELT_DB_BACKENDS(InstallationTest);

}  // namespace
