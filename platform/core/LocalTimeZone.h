#pragma once
// The zone of the process's local time, the one Qt's local date-times and the
// C library's conversions use. With TZ unset the C library looks at
// /etc/localtime again for every conversion: a file-system call per value,
// dearer than the conversion itself. So the program names that file in TZ at
// its start, and the library reads the zone once and keeps it.
//
// The environment is written there only, while the program has a single
// thread: the C library's environment takes no writes while other threads
// (Qt's, the browser engine's) may read it. A zone file replaced while the
// program runs is therefore read at its next start; a TZ the user set is
// followed as it is.
//
// Local date-times made from their wall-clock parts are made here; code that
// needs only the date and the time of day does not make one at all.
#include <QDateTime>

class LocalTimeZone {
public:
    // Names /etc/localtime in TZ when TZ is unset. At the start of main,
    // before any thread starts.
    static void nameAtStart();
    // The local date-time of a wall-clock date and time: the same value as
    // QDateTime(date, time), for a time in a clock change too.
    static QDateTime dateTime(QDate date, QTime time);
    // The current local date-time, as QDateTime::currentDateTime().
    static QDateTime now();
};
