#pragma once
// The clock the program reads the time of day from (Now, Date and Time of
// TDateTime.h): a seam (Seam<Clock>), so that a test can move the time on
// while a person "thinks", and see what a unit of work does when its runs
// are seconds apart. Plain: the system's local time.
#include <QDateTime>

class Clock {
public:
    virtual ~Clock();
    virtual QDateTime now();
};
