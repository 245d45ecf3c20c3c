#include "platform/core/LocalTimeZone.h"

#include <ctime>

void LocalTimeZone::nameAtStart()
{
    if (qEnvironmentVariableIsSet("TZ"))
        return;
    // With TZ unset the library reads the default file; TZ then names that
    // same file, which the library takes (without the colon) for the name it
    // read last, so it reads nothing again.
    tzset();
    qputenv("TZ", ":/etc/localtime");
}

QDateTime LocalTimeZone::dateTime(QDate date, QTime time) { return QDateTime(date, time); }

QDateTime LocalTimeZone::now() { return QDateTime::currentDateTime(); }
