// Local date-times written and read back through the database layer and a
// query dataset, around the clock changes of a zone with summer time and in
// zones without, to the millisecond, and in the zone the process is in when
// it reads them.
#include "platform/core/TDateTime.h"
#include "platform/core/Variant.h"
#include "platform/data/ADODB.h"
#include "tests/platform/db/DbTestSupport.h"

#include <gtest/gtest.h>
#include <ctime>
#include <string>

namespace {

using dbtest::DbTest;

// The process's local zone for a while, as the program would change it.
class ZoneForTest {
public:
    explicit ZoneForTest(const char* zone) : m_had(qEnvironmentVariableIsSet("TZ")), m_old(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~ZoneForTest()
    {
        if (m_had)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
        tzset();
    }
    ZoneForTest(const ZoneForTest&) = delete;
    ZoneForTest& operator=(const ZoneForTest&) = delete;

private:
    bool m_had;
    QByteArray m_old;
};

struct WallTime {
    const char* name;
    QDate date;
    QTime time;
};

// Europe/Madrid moves from 02:00 to 03:00 on 29 March 2026 and from 03:00
// back to 02:00 on 25 October 2026.
const WallTime kWallTimes[] = {
    {"before the spring change", QDate(2026, 3, 29), QTime(1, 59, 59, 999)},
    {"first instant of the spring gap", QDate(2026, 3, 29), QTime(2, 0)},
    {"inside the spring gap", QDate(2026, 3, 29), QTime(2, 30, 0, 123)},
    {"last instant of the spring gap", QDate(2026, 3, 29), QTime(2, 59, 59, 999)},
    {"after the spring change", QDate(2026, 3, 29), QTime(3, 0, 0, 1)},
    {"before the autumn change", QDate(2026, 10, 25), QTime(1, 59, 59, 999)},
    {"first instant of the autumn overlap", QDate(2026, 10, 25), QTime(2, 0)},
    {"inside the autumn overlap", QDate(2026, 10, 25), QTime(2, 30, 0, 456)},
    {"last instant of the autumn overlap", QDate(2026, 10, 25), QTime(2, 59, 59, 999)},
    {"after the autumn change", QDate(2026, 10, 25), QTime(3, 0)},
    {"the zero date's time of day", QDate(1899, 12, 30), QTime(7, 45, 30, 250)},
};

TDateTime tdt(const WallTime& w)
{
    return ComposeDateTime(TDateTime::fromQDate(w.date), TDateTime::fromQTime(w.time));
}

// A value read as the local date-time Qt makes of the same wall-clock time in
// the zone in force: valid or not, same offset, same instant.
void expectLocal(const QVariant& got, const WallTime& w, const std::string& where)
{
    const std::string at = where + ": " + w.name;
    ASSERT_EQ(got.typeId(), QMetaType::QDateTime) << at;
    const QDateTime g = got.toDateTime();
    const QDateTime want(w.date, w.time);
    EXPECT_EQ(g.timeSpec(), Qt::LocalTime) << at;
    EXPECT_EQ(g.date(), w.date) << at;
    EXPECT_EQ(g.time(), w.time) << at;
    EXPECT_EQ(g.isValid(), want.isValid()) << at;
    EXPECT_EQ(g.offsetFromUtc(), want.offsetFromUtc()) << at;
    EXPECT_EQ(g.toMSecsSinceEpoch(), want.toMSecsSinceEpoch()) << at;
    EXPECT_EQ(g, want) << at;
    EXPECT_EQ(TDateTime::fromQDateTime(g).value(), tdt(w).value()) << at;
}

class LocalDateTimeTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (!m_db)
            return;
        m_db->exec(QStringLiteral("CREATE TABLE dbo.MARCAJE (Numero INTEGER NOT NULL, Momento DATETIME NULL, "
                                  "CONSTRAINT MARCAJE_Clave1 PRIMARY KEY (Numero))"));
    }

    void write()
    {
        int n = 0;
        for (const WallTime& w : kWallTimes)
            m_db->exec(QStringLiteral("INSERT INTO MARCAJE (Numero, Momento) VALUES (?, ?)"),
                       {++n, VarFromDateTime(tdt(w))});
    }

    // Through the layer and through a query dataset, as the forms read them.
    void expectReadBack(const std::string& zone)
    {
        const db::Result r = m_db->exec(QStringLiteral("SELECT Numero, Momento FROM MARCAJE ORDER BY Numero"));
        ASSERT_EQ(r.rows.size(), qsizetype(std::size(kWallTimes))) << zone;
        for (size_t i = 0; i < std::size(kWallTimes); ++i)
            expectLocal(r.rows[qsizetype(i)][1], kWallTimes[i], zone + " layer");

        TADOConnection conn;
        conn.SetConnectionString(connectionString(m_dbName));
        TADOQuery q;
        q.SetConnection(&conn);
        q.SQL.SetText(QStringLiteral("SELECT Numero, Momento FROM MARCAJE ORDER BY Numero"));
        q.Open();
        TField* momento = q.FieldByName(QStringLiteral("Momento"));
        size_t i = 0;
        for (q.First(); !q.Eof(); q.Next(), ++i) {
            ASSERT_LT(i, std::size(kWallTimes));
            expectLocal(momento->Value(), kWallTimes[i], zone + " dataset");
            EXPECT_EQ(momento->AsDateTime().value(), tdt(kWallTimes[i]).value()) << zone << ": " << kWallTimes[i].name;
        }
        EXPECT_EQ(i, std::size(kWallTimes)) << zone;
    }
};

TEST_P(LocalDateTimeTest, ReadBackToTheMillisecondAcrossClockChanges)
{
    for (const char* zone : {"Europe/Madrid", "Asia/Tokyo", "UTC"}) {
        SCOPED_TRACE(zone);
        ZoneForTest inZone(zone);
        m_db->exec(QStringLiteral("DELETE FROM MARCAJE"));
        write();
        expectReadBack(zone);
    }
}

// Values read before the zone changes do not stand in for the new zone's.
TEST_P(LocalDateTimeTest, AZoneChangedWhileRunningGivesTheNewZonesValues)
{
    write();
    expectReadBack("process zone");
    {
        ZoneForTest madrid("Europe/Madrid");
        expectReadBack("Europe/Madrid");
        {
            ZoneForTest tokyo("Asia/Tokyo");
            expectReadBack("Asia/Tokyo");
        }
        expectReadBack("Europe/Madrid again");
    }
    expectReadBack("process zone again");
}

VOSKELT_DB_BACKENDS(LocalDateTimeTest);

}  // namespace
