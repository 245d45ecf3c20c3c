#include "platform/core/LocalTimeZone.h"

#include <QDateTime>
#include <gtest/gtest.h>
#include <ctime>
#include <vector>

namespace {

// TZ as it was, put back at the end of a test.
class KeepTZ {
public:
    KeepTZ() : m_had(qEnvironmentVariableIsSet("TZ")), m_old(qgetenv("TZ")) {}
    ~KeepTZ()
    {
        if (m_had)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
        tzset();
        LocalTimeZone::check();
    }

private:
    bool m_had;
    QByteArray m_old;
};

std::vector<QDateTime> sample()
{
    std::vector<QDateTime> out;
    for (const QDate d : {QDate(1899, 12, 30), QDate(1970, 1, 1), QDate(2026, 3, 29), QDate(2026, 10, 25),
                          QDate(2038, 1, 19), QDate(2100, 6, 30)})
        for (const QTime t : {QTime(0, 0), QTime(2, 30, 0, 123), QTime(23, 59, 59, 999)})
            out.push_back(LocalTimeZone::dateTime(d, t));
    return out;
}

void expectSameTimes(const std::vector<QDateTime>& got, const std::vector<QDateTime>& want)
{
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].isValid(), want[i].isValid()) << i;
        EXPECT_EQ(got[i].date(), want[i].date()) << i;
        EXPECT_EQ(got[i].time(), want[i].time()) << i;
        EXPECT_EQ(got[i].offsetFromUtc(), want[i].offsetFromUtc()) << i;
        EXPECT_EQ(got[i].toMSecsSinceEpoch(), want[i].toMSecsSinceEpoch()) << i;
        EXPECT_EQ(got[i].timeZoneAbbreviation(), want[i].timeZoneAbbreviation()) << i;
    }
}

// With TZ unset the zone file is named in TZ, and the values are those the C
// library gives reading the file for every value.
TEST(LocalTimeZone, NamesTheDefaultZoneFileAndGivesTheSameValues)
{
    KeepTZ keep;
    qunsetenv("TZ");
    std::vector<QDateTime> perValue;
    {
        LocalTimeZone::ReadPerValue baseline;
        perValue = sample();
        EXPECT_FALSE(qEnvironmentVariableIsSet("TZ"));
    }
    EXPECT_EQ(qgetenv("TZ"), QByteArray(":/etc/localtime"));
    expectSameTimes(sample(), perValue);

    // cleared by the program: named again at the next look
    qunsetenv("TZ");
    LocalTimeZone::check();
    EXPECT_EQ(qgetenv("TZ"), QByteArray(":/etc/localtime"));
    expectSameTimes(sample(), perValue);
}

// A zone the program puts in TZ is used at once and kept.
TEST(LocalTimeZone, AZoneSetByTheProgramIsFollowedAndLeftAlone)
{
    KeepTZ keep;
    LocalTimeZone::check();
    qputenv("TZ", "Europe/Madrid");
    const QDateTime winter = LocalTimeZone::dateTime(QDate(2026, 1, 15), QTime(12, 0));
    const QDateTime gap = LocalTimeZone::dateTime(QDate(2026, 3, 29), QTime(2, 30));
    LocalTimeZone::check();
    EXPECT_EQ(qgetenv("TZ"), QByteArray("Europe/Madrid"));
    EXPECT_EQ(winter.offsetFromUtc(), 3600);
    EXPECT_FALSE(gap.isValid());
    qputenv("TZ", "Asia/Tokyo");
    EXPECT_EQ(LocalTimeZone::dateTime(QDate(2026, 7, 15), QTime(12, 0)).offsetFromUtc(), 9 * 3600);
    EXPECT_TRUE(LocalTimeZone::dateTime(QDate(2026, 3, 29), QTime(2, 30)).isValid());
    EXPECT_EQ(LocalTimeZone::now().offsetFromUtc(), 9 * 3600);
}

}  // namespace
