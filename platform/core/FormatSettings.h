#pragma once
// The program's number and date format settings. Texts shown to users and SQL
// date literals are written and read with these; the defaults are those of a
// Spanish installation.
#include <QString>
#include <QStringList>
#include <QChar>

struct TFormatSettings {
    QChar DecimalSeparator = QLatin1Char(',');
    QChar ThousandSeparator = QLatin1Char('.');
    QChar DateSeparator = QLatin1Char('/');
    QChar TimeSeparator = QLatin1Char(':');
    QString ShortDateFormat = QStringLiteral("dd/mm/yyyy");
    QString LongDateFormat = QStringLiteral("dddd, d' de 'mmmm' de 'yyyy");
    QString ShortTimeFormat = QStringLiteral("hh:nn");
    QString LongTimeFormat = QStringLiteral("hh:nn:ss");
    QString TimeAMString = QStringLiteral("a.m.");
    QString TimePMString = QStringLiteral("p.m.");
    QStringList ShortMonthNames = {"ene", "feb", "mar", "abr", "may", "jun",
                                   "jul", "ago", "sep", "oct", "nov", "dic"};
    QStringList LongMonthNames = {"enero", "febrero", "marzo", "abril", "mayo", "junio",
                                  "julio", "agosto", "septiembre", "octubre", "noviembre", "diciembre"};
    // Index 0 is Sunday, as the day-of-week numbering of the date routines.
    QStringList ShortDayNames = {"dom", "lun", "mar", "mié", "jue", "vie", "sáb"};
    QStringList LongDayNames = {"domingo", "lunes", "martes", "miércoles", "jueves", "viernes", "sábado"};
    // Two-digit years fall within this many years of the current one.
    int TwoDigitYearCenturyWindow = 50;

    // Settings whose short date format and separator come from a date format
    // text such as "dd/mm/yyyy", "mm/dd/yyyy" or "yyyy-mm-dd".
    static TFormatSettings withDateFormat(const QString& dateFormat);
};

// The settings of the running program (mutable; the start-up settings fill it).
TFormatSettings& FormatSettings();

// Restores the program's settings when it goes out of scope (tests, and code
// that formats with another setting for a moment).
class ScopedFormatSettings {
public:
    ScopedFormatSettings() : m_saved(FormatSettings()) {}
    explicit ScopedFormatSettings(const TFormatSettings& temporary) : m_saved(FormatSettings()) {
        FormatSettings() = temporary;
    }
    ~ScopedFormatSettings() { FormatSettings() = m_saved; }
    ScopedFormatSettings(const ScopedFormatSettings&) = delete;
    ScopedFormatSettings& operator=(const ScopedFormatSettings&) = delete;

private:
    TFormatSettings m_saved;
};
