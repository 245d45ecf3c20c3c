#pragma once
// The company calendars by year (CALENDAR, CALEANIO) without the window: the
// month layout, the values of a new day and of a clicked day, the marks a
// day cell draws, the hours of a calendar year, the holiday hours and the
// deletion and copies of a year. The calendar master drives it.
#include <QColor>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace calendario {

// The 42 cells of a month, week rows Monday to Sunday: empty, then the day
// numbers, then empty.
QStringList DisposicionMes(int Anio, int Mes);

struct Dia {
    QString EsDiaTrabajado = QStringLiteral("NO"), EsDiaFestivo = QStringLiteral("NO"),
            EsDiaVacaciones = QStringLiteral("NO"), EsDiaPuente = QStringLiteral("NO");
    int NumeroHorario = 0;
    bool operator==(const Dia&) const = default;
};

// A day of a new year: Sundays holidays, Monday to Friday worked, August on
// leave; the chosen schedule unless the day is on leave, a bridge or a holiday.
Dia DiaNuevo(const QDate& Fecha, int HorarioElegido);

// The day-type toggles as they stand.
struct Botones {
    bool Tr = true, La = true, Fe = false, Va = false, Pu = false;
};
void AplicarBotones(const Botones& b, Dia& d);

// A mark of a day cell: its text, colour (before the theme mapping when
// Tema is true) and its offset from the cell's left edge (unscaled).
struct Marca {
    QString Texto;
    QColor Color;
    bool Tema;
    int X;
};
QList<Marca> MarcasDia(const Dia& d);

// "DELETE FROM CALENDAR ..." of one calendar's year, the code as written.
QString SentenciaBorrado(const QString& Codigo, int Anio);
QString SentenciaBorradoRango(int Desde, int Hasta, int Anio);

// Hours of the scheduled days of a calendar's year, and its holiday hours
// (0 when there is none); a statement that fails raises.
double LeerHorasCalendario(int Codigo, int Anio);
double LeerHorasVacaciones(int Codigo, int Anio);

// Stores the holiday hours typed in the current number format (Texto must
// have passed ValidarNumero): the row is updated or inserted with the value
// as a number. True when it was written; a failing update raises.
bool GrabarHorasVacaciones(const QString& Calendario, const QString& Anio, const QString& Texto);

// Copies the year of Origen onto each target (its year deleted first), all
// in one transaction: on a failure no target changes and Error tells why.
bool DuplicarAnio(int Origen, int Anio, const QList<int>& Destinos, QString* Error = nullptr);

}  // namespace calendario
