/*
 * Takes TDateTime values apart into calendar or clock fields with the platform's date routines,
 * and rebuilds dates from changed fields. The functions that rebuild through EncodeDate pass only
 * year, month and day, which is why they lose the time of day. The two conversions that take hours
 * as a double round the scaled value first, so binary noise does not reach the minutes. Nothing is
 * kept between calls.
 */
#include "genew/helpers/Fechas.h"

#include "genew/helpers/Valores.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Numbers.h"

#include <cmath>

namespace {

QString twoDigits(int v) { return QString::number(v).rightJustified(2, QLatin1Char('0')); }

}  // namespace

int AnoDeFecha(TDateTime Fecha) { return YearOf(Fecha); }
int MesDeFecha(TDateTime Fecha) { return MonthOf(Fecha); }
int DiaDeFecha(TDateTime Fecha) { return DayOf(Fecha); }

QString AnoDeFechaTexto(TDateTime Fecha) { return QString::number(YearOf(Fecha)).rightJustified(4, QLatin1Char('0')); }

QString AnoDosCifrasTexto(TDateTime Fecha) { return AnoDeFechaTexto(Fecha).right(2); }

QString MesDeFechaTexto(TDateTime Fecha) { return twoDigits(MonthOf(Fecha)); }

QString DiaDeFechaTexto(TDateTime Fecha) { return twoDigits(DayOf(Fecha)); }

int AnoDosCifras(TDateTime Fecha) { return StrToInt(QString::number(YearOf(Fecha)).mid(2, 4)); }

TDateTime IncrementarMeses(TDateTime Fecha, int Meses) { return IncMonth(Fecha, Meses); }

TDateTime IncrementarAnos(int n, TDateTime Fecha)
{
    int y, m, d;
    DecodeDate(Fecha, y, m, d);
    y += n;
    // Tested after n is added, because it is the target year that may lack the day: 29/02/2024
    // plus 1 gives 28/02/2025, plus 4 stays 29/02/2028.
    if (m == 2 && d == 29 && !IsLeapYear(y))
        d = 28;
    return EncodeDate(y, m, d);
}

int AnoCuatroCifras(int Ano)
{
    if (Ano >= 100)
        return Ano;
    return Ano >= 50 ? 1900 + Ano : 2000 + Ano;
}

bool EsAnoBisiesto(int Ano) { return IsLeapYear(Ano); }

int DiasDelMes(TDateTime Fecha)
{
    int y, m, d;
    DecodeDate(Fecha, y, m, d);
    return DaysInAMonth(y, m);
}

TDateTime PrimerDiaDelMes(TDateTime Fecha)
{
    int y, m, d;
    DecodeDate(Fecha, y, m, d);
    return EncodeDate(y, m, 1);
}

TDateTime UltimoDiaDelMes(TDateTime Fecha)
{
    int y, m, d;
    DecodeDate(Fecha, y, m, d);
    return EncodeDate(y, m, DaysInAMonth(y, m));
}

QString NombreMes(int N)
{
    static const char* const names[] = {"Enero", "Febrero", "Marzo",     "Abril",   "Mayo",      "Junio",
                                        "Julio", "Agosto",  "Septiembre", "Octubre", "Noviembre", "Diciembre"};
    return N >= 1 && N <= 12 ? QString::fromLatin1(names[N - 1]) : QString();
}

QString NombreDiaSemana(int N)
{
    // Unlike the months, two of these names have accented letters, which fromLatin1 would misread
    // from UTF-8 bytes.
    static const QString names[] = {QStringLiteral("Lunes"),   QStringLiteral("Martes"),  QStringLiteral("Miércoles"),
                                    QStringLiteral("Jueves"),  QStringLiteral("Viernes"), QStringLiteral("Sábado"),
                                    QStringLiteral("Domingo")};
    return N >= 1 && N <= 7 ? names[N - 1] : QString();
}

QString FechaEnLetras(TDateTime Fecha)
{
    int y, m, d;
    DecodeDate(Fecha, y, m, d);
    return QString::number(d) + QStringLiteral(" de ") + NombreMes(m) + QStringLiteral(" de ") + QString::number(y);
}

double HorasDecimales(TDateTime Hora)
{
    int h, n, s, ms;
    DecodeTime(Hora, h, n, s, ms);
    // Milliseconds are left out: 18:30:36.900 gives 18.51, the same as 18:30:36.
    return h + n / 60.0 + s / 3600.0;
}

TDateTime HorasCentesimalesAHora(double Horas)
{
    // Six digits hhmmss of hundredths: the hundredths of an hour and of a
    // minute become minutes and seconds (× 0.6).
    const double scaled = Redondear(static_cast<long double>(Horas) * 10000);
    // Checked before the cast below, which is undefined for NaN or a value too large for qint64;
    // the upper limit also keeps the number within six digits.
    if (!std::isfinite(scaled) || scaled < 0 || scaled > 999999)
        return TDateTime(0);
    // The padding keeps the hours in the first two places: 8.75 becomes 87500, then "087500", read
    // as 8 hours and 75 hundredths, 45 minutes.
    const QString digits = QString::number(static_cast<qint64>(scaled)).rightJustified(6, QLatin1Char('0'));
    const int h = digits.mid(0, 2).toInt();
    const int n = digits.mid(2, 2).toInt() * 6 / 10;
    const int s = digits.mid(4, 2).toInt() * 6 / 10;
    TDateTime t;
    // Hours 24 to 99 pass the range check above, so it is left to this call to turn them down.
    return TryEncodeTime(h, n, s, 0, t) ? t : TDateTime(0);
}

double HorasMinutosADecimal(double Valor)
{
    // The fraction holds the typed minutes: taken as minutes (to the
    // millionth, dropping the binary noise of the typed decimals) and turned
    // into hours, so 2.45 gives exactly 2.75.
    const long double v = Valor;
    // trunc cuts towards zero, so the fraction keeps the sign of the hours: -1.30 splits into -1
    // and -30 minutes, giving -1.5.
    const long double whole = std::trunc(v);
    const long double minutes = RedondearDecimales((v - whole) * 100, 6);
    return static_cast<double>(whole + minutes / 60);
}

TDateTime TextoAFechaHora(const QString& Texto)
{
    TDateTime r;
    return TryStrToDateTime(Texto, r) ? r : TDateTime(0);
}
