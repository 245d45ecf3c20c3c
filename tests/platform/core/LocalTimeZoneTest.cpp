#include "platform/core/LocalTimeZone.h"

#include <QDateTime>
#include <QProcessEnvironment>
#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <ctime>
#include <thread>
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
// library gives reading the file for every value; a zone the user set is
// kept, and followed.
TEST(LocalTimeZone, NamesTheDefaultZoneFileAndGivesTheSameValues)
{
    KeepTZ keep;
    qunsetenv("TZ");
    tzset();
    const std::vector<QDateTime> perValue = sample();
    EXPECT_FALSE(qEnvironmentVariableIsSet("TZ"));
    LocalTimeZone::nameAtStart();
    EXPECT_EQ(qgetenv("TZ"), QByteArray(":/etc/localtime"));
    expectSameTimes(sample(), perValue);

    qputenv("TZ", "Asia/Tokyo");
    LocalTimeZone::nameAtStart();
    EXPECT_EQ(qgetenv("TZ"), QByteArray("Asia/Tokyo"));
    EXPECT_EQ(LocalTimeZone::dateTime(QDate(2026, 7, 15), QTime(12, 0)).offsetFromUtc(), 9 * 3600);
    EXPECT_TRUE(LocalTimeZone::dateTime(QDate(2026, 3, 29), QTime(2, 30)).isValid());
    EXPECT_EQ(LocalTimeZone::now().offsetFromUtc(), 9 * 3600);
}

// Making date-times writes nothing into the environment, which the threads
// of Qt and of the browser engine read meanwhile: not for over a second (the
// time a look at the zone file waited) with TZ unset, nor on several threads
// at once with the zone named, as the program runs. (With TZ unset the C
// library frees and copies the zone's name under a lock of its own at every
// conversion, which ThreadSanitizer does not see: the threads run named.)
TEST(LocalTimeZone, DateTimesLeaveTheEnvironmentAlone)
{
    KeepTZ keep;
    qunsetenv("TZ");
    const QStringList before = QProcessEnvironment::systemEnvironment().toStringList();
    for (const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1100);
         std::chrono::steady_clock::now() < until;) {
        (void)sample();
        (void)LocalTimeZone::now();
    }
    EXPECT_EQ(QProcessEnvironment::systemEnvironment().toStringList(), before);

    LocalTimeZone::nameAtStart();
    const QStringList named = QProcessEnvironment::systemEnvironment().toStringList();
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    std::atomic<int> made{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t)
        threads.emplace_back([&] {
            while (std::chrono::steady_clock::now() < until) {
                made += int(sample().size());
                (void)LocalTimeZone::now();
            }
        });
    int changed = 0;
    while (std::chrono::steady_clock::now() < until)
        changed += qgetenv("TZ") == ":/etc/localtime" ? 0 : 1;
    for (std::thread& t : threads)
        t.join();
    EXPECT_GT(made.load(), 0);
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(QProcessEnvironment::systemEnvironment().toStringList(), named);
}

}  // namespace
