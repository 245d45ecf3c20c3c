#include "platform/core/LocalTimeZone.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <sys/stat.h>

namespace {

// The C library's zone when TZ is unset, and TZ naming that same file. The
// library remembers the name it read last without the colon, so naming the
// file after reading it by default costs no second read.
constexpr char kDefaultFile[] = "/etc/localtime";
constexpr char kNamedDefault[] = ":/etc/localtime";
constexpr qint64 kLookEveryMs = 1000;

// What tells a replaced file: another inode, device, size or modification time.
struct FileIdentity {
    bool exists = false;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    time_t mtime = 0;
    long mtimeNs = 0;
    bool operator==(const FileIdentity&) const = default;
};

FileIdentity identityOf(const char* path)
{
    struct stat st;
    if (::stat(path, &st) != 0)
        return {};
    return {true, st.st_dev, st.st_ino, st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
}

qint64 coarseMs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    return qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

std::mutex lookMutex;
std::atomic<qint64> nextLook{0};
int perValue = 0;  // ReadPerValue objects alive
FileIdentity readFile;  // the default file as it was when the library last read it

// With TZ unset the library reads the default file (again if it changed);
// then TZ names the file, which the library takes for the zone it holds. The
// identity is taken first: a file replaced in between is read again later.
void readAndNameDefaultFile()
{
    readFile = identityOf(kDefaultFile);
    tzset();
    qputenv("TZ", kNamedDefault);
}

}  // namespace

void LocalTimeZone::check()
{
    std::lock_guard<std::mutex> lock(lookMutex);
    if (perValue == 0) {
        if (!qEnvironmentVariableIsSet("TZ")) {
            readAndNameDefaultFile();
        } else if (qgetenv("TZ") == kNamedDefault && identityOf(kDefaultFile) != readFile) {
            // replaced: read again under the default name, which the library
            // compares with the file it read last
            qunsetenv("TZ");
            readAndNameDefaultFile();
        }
    }
    nextLook.store(coarseMs() + kLookEveryMs, std::memory_order_relaxed);
}

void LocalTimeZone::keep()
{
    if (coarseMs() >= nextLook.load(std::memory_order_relaxed))
        check();
}

QDateTime LocalTimeZone::dateTime(QDate date, QTime time)
{
    keep();
    return QDateTime(date, time);
}

QDateTime LocalTimeZone::now()
{
    keep();
    return QDateTime::currentDateTime();
}

LocalTimeZone::ReadPerValue::ReadPerValue()
{
    std::lock_guard<std::mutex> lock(lookMutex);
    if (perValue++ == 0 && qgetenv("TZ") == kNamedDefault)
        qunsetenv("TZ");
}

LocalTimeZone::ReadPerValue::~ReadPerValue()
{
    {
        std::lock_guard<std::mutex> lock(lookMutex);
        --perValue;
    }
    check();
}
