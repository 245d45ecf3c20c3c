#pragma once
// The zone of the process's local time, the one Qt's local date-times and the
// C library's conversions use. With TZ unset the C library looks at
// /etc/localtime again for every conversion: a file-system call per value,
// dearer than the conversion itself. So the service names that file in TZ and
// the library reads it once and keeps it. A look at TZ and at the file, at
// most once a second, reads the zone again when the file was replaced, and
// names the file again when the program cleared TZ. A zone the program puts
// in TZ itself is followed by the library at once and left alone here.
//
// Local date-times made from their wall-clock parts are made here, so that
// the zone is kept read before any of them; code that needs only the date and
// the time of day does not make one at all.
#include <QDateTime>

class LocalTimeZone {
public:
    // The local date-time of a wall-clock date and time: the same value as
    // QDateTime(date, time), for a time in a clock change too.
    static QDateTime dateTime(QDate date, QTime time);
    // The current local date-time, as QDateTime::currentDateTime().
    static QDateTime now();
    // Keeps the zone read: costs a clock read, and the look once a second.
    static void keep();
    // The look now, without waiting for the second to pass.
    static void check();

    // While one lives TZ stays unset and the C library reads the zone for
    // every value, as in a program that never names the file: the baseline
    // the benchmarks measure against.
    class ReadPerValue {
    public:
        ReadPerValue();
        ~ReadPerValue();
        ReadPerValue(const ReadPerValue&) = delete;
        ReadPerValue& operator=(const ReadPerValue&) = delete;
    };
};
