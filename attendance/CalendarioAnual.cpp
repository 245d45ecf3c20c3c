/*
 * Works out a calendar year in plain values and texts, and reads and writes it in CALENDAR and
 * CALEANIO through SQL built here. A Dia carries its day type as "SI"/"NO" texts: DiaNuevo fills a
 * fresh one, AplicarBotones rewrites one from the toggles and MarcasDia turns it into coloured
 * marks. The deletion builders only return text, and DuplicarAnio runs one of them before each
 * copy. Nothing is remembered between calls, so the database holds the only lasting state.
 */
#include "attendance/CalendarioAnual.h"

#include "components/Transaccion.h"
#include "genew/datamodule/SentenciasSQL.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/helpers/TextosSQL.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Numbers.h"
#include "platform/core/TDateTime.h"
#include "platform/core/Variant.h"

namespace calendario {

namespace {
QString fechaSQL(const QDate& d) { return ValorASQL(VarFromDateTime(TDateTime::fromQDate(d))); }
// The fragment opens with AND, so it must follow a WHERE that already has a condition. Both ends
// belong to the year: 2024 gives 1 January 2024 to 31 December 2024.
QString limitesAnio(int Anio)
{
    return QStringLiteral("    AND Fecha >= ") + fechaSQL(QDate(Anio, 1, 1)) + QStringLiteral("    AND Fecha <= ")
           + fechaSQL(QDate(Anio, 12, 31));
}
const QString kBase = QStringLiteral("Database");
}  // namespace

QStringList DisposicionMes(int Anio, int Mes)
{
    QStringList celdas;
    const QDate primero(Anio, Mes, 1);
    // Qt counts Monday as 1, so this is the number of empty cells before day 1. March 2024 starts
    // on a Friday: antes is 4, cell 4 holds "1", cell 34 holds "31" and cells 35 to 41 stay empty.
    const int antes = primero.dayOfWeek() - 1;
    // Six weeks are needed at worst: 6 leading blanks and 31 days take 37 cells, more than five
    // rows hold. An invalid month has no days and yields 42 empty cells.
    for (int i = 0; i < 42; ++i) {
        const int dia = i - antes + 1;
        celdas << (dia >= 1 && dia <= primero.daysInMonth() ? QString::number(dia) : QString());
    }
    return celdas;
}

Dia DiaNuevo(const QDate& Fecha, int HorarioElegido)
{
    Dia d;
    const int semana = Fecha.dayOfWeek();
    // Saturday (6) meets neither test and keeps "NO" for both holiday and worked.
    if (semana == 7)
        d.EsDiaFestivo = QStringLiteral("SI");
    else if (semana <= 5)
        d.EsDiaTrabajado = QStringLiteral("SI");
    // This must come after the weekday rule, whose "SI" for worked it takes back. A Sunday in
    // August ends up both holiday and leave.
    if (Fecha.month() == 8) {
        d.EsDiaVacaciones = QStringLiteral("SI");
        d.EsDiaTrabajado = QStringLiteral("NO");
    }
    const bool libre = d.EsDiaVacaciones == QLatin1String("SI") || d.EsDiaPuente == QLatin1String("SI")
                       || d.EsDiaFestivo == QLatin1String("SI");
    // A Saturday outside August is not free in this sense, so it gets the chosen schedule although
    // it is not marked as worked.
    d.NumeroHorario = libre ? 0 : HorarioElegido;
    return d;
}

// NumeroHorario is left as it was; a caller that changes the day type has to settle the schedule
// itself.
void AplicarBotones(const Botones& b, Dia& d)
{
    d.EsDiaTrabajado = b.Tr ? QStringLiteral("SI") : QStringLiteral("NO");
    // Three outcomes: La wins over Fe, and with neither pressed the text is empty, which MarcasDia
    // draws as no mark at all.
    d.EsDiaFestivo = b.La ? QStringLiteral("NO") : b.Fe ? QStringLiteral("SI") : QString();
    d.EsDiaVacaciones = b.Va ? QStringLiteral("SI") : QStringLiteral("NO");
    d.EsDiaPuente = b.Pu ? QStringLiteral("SI") : QStringLiteral("NO");
}

QList<Marca> MarcasDia(const Dia& d)
{
    QList<Marca> m;
    if (d.EsDiaTrabajado == QLatin1String("SI"))
        m << Marca{QStringLiteral("Tr"), QColor(0, 0, 255), true, 26};
    // La and Fe exclude each other, so they can share offset 38; the remaining marks have their
    // own places, 12 apart. A default Dia has "NO" here and therefore shows "La".
    if (d.EsDiaFestivo == QLatin1String("NO"))
        m << Marca{QStringLiteral("La"), QColor(0, 128, 0), true, 38};
    else if (d.EsDiaFestivo == QLatin1String("SI"))
        m << Marca{QStringLiteral("Fe"), QColor(255, 0, 0), true, 38};
    if (d.EsDiaVacaciones == QLatin1String("SI"))
        m << Marca{QStringLiteral("Va"), QColor(128, 0, 0), true, 50};
    if (d.EsDiaPuente == QLatin1String("SI"))
        m << Marca{QStringLiteral("Pu"), QColor(255, 128, 0), false, 62};
    return m;
}

QString SentenciaBorrado(const QString& Codigo, int Anio)
{
    return QStringLiteral("DELETE FROM CALENDAR   WHERE Codigo = ") + Codigo + limitesAnio(Anio);
}

// Both codes are included in the range; with Desde above Hasta no row matches.
QString SentenciaBorradoRango(int Desde, int Hasta, int Anio)
{
    return QStringLiteral("DELETE FROM CALENDAR   WHERE Codigo >= ") + QString::number(Desde)
           + QStringLiteral("    AND Codigo <= ") + QString::number(Hasta) + limitesAnio(Anio);
}

double LeerHorasCalendario(int Codigo, int Anio)
{
    // The inner join leaves out days whose NumeroHorario has no HORARIO row. The other days each
    // add the hours of their schedule, so 220 days on an 8-hour schedule give 1760.
    return bd::Numero(QStringLiteral("SELECT SUM(H.NumeroHoras) FROM CALENDAR C     JOIN HORARIO H ON H.Numero = C.NumeroHorario "
                                     "WHERE C.Codigo = ")
                          + QString::number(Codigo) + QStringLiteral("  AND YEAR(C.Fecha) = ") + QString::number(Anio),
                      {}, kBase);
}

double LeerHorasVacaciones(int Codigo, int Anio)
{
    return bd::Numero(QStringLiteral("SELECT HorasVacaciones FROM CALEANIO WHERE CodigoCalendario = ") + QString::number(Codigo)
                          + QStringLiteral("  AND Ejercicio = ") + QString::number(Anio),
                      {}, kBase);
}

bool GrabarHorasVacaciones(const QString& Calendario, const QString& Anio, const QString& Texto)
{
    double horas = 0;
    // A text that is no number writes nothing. The caller gets the same false as from an insert
    // that fails.
    if (!TryStrToFloat(Texto.trimmed(), horas))
        return false;
    // The number goes as a number on both paths: a text such as "40,5" is
    // no number for the database.
    const QString valor = ValorASQL(horas, QStringLiteral("Desentrecomillar"));
    // The key is given as values each closed by ";", for example "3;2024;". Without a ModuloDatos
    // the row cannot be looked up and the insert is tried.
    if (ModuloDatos && ModuloDatos->ExisteRegistroSinTabla(QStringLiteral("CALEANIO"), Calendario + ';' + Anio + ';')) {
        bd::Ejecutar(QStringLiteral("UPDATE CALEANIO SET HorasVacaciones=") + valor + QStringLiteral(" WHERE CodigoCalendario=")
                         + Calendario + QStringLiteral("  AND Ejercicio=") + Anio,
                     {}, kBase);
        return true;
    }
    return TModuloDatos::InsertSQL(QStringLiteral("CALEANIO\r\nCodigoCalendario=") + Calendario
                                       + QStringLiteral("\r\nEjercicio=") + Anio + QStringLiteral("\r\nHorasVacaciones=")
                                       + valor,
                                   QStringLiteral("Database"));
}

bool DuplicarAnio(int Origen, int Anio, const QList<int>& Destinos, QString* Error)
{
    try {
        const bool copiado = EnTransaccion(kBase, [&] {
            for (int destino : Destinos) {
                // Emptying the target year first keeps a repeated copy from doubling its days.
                // Origen must not be among Destinos, as its rows would be gone before the SELECT
                // reads them.
                bd::Ejecutar(SentenciaBorrado(QString::number(destino), Anio), {}, kBase);
                bd::Ejecutar(QStringLiteral("INSERT INTO CALENDAR (Codigo, Fecha, EsDiaTrabajado, EsDiaFestivo, EsDiaVacaciones, "
                                            "EsDiaPuente, NumeroHorario) SELECT ")
                                 + QString::number(destino)
                                 + QStringLiteral(", Fecha, EsDiaTrabajado, EsDiaFestivo, EsDiaVacaciones, EsDiaPuente, "
                                                  "NumeroHorario FROM CALENDAR WHERE Codigo = ")
                                 + QString::number(Origen) + limitesAnio(Anio),
                             {}, kBase);
            }
        });
        // EnTransaccion can also answer false without an exception, so that case needs its own
        // text in Error.
        if (copiado)
            return true;
        if (Error)
            *Error = QStringLiteral("La transacción no ha podido confirmarse.");
    } catch (const std::exception& e) {
        // The guard has rolled every target back.
        if (Error)
            *Error = ExceptionMessage(e);
    }
    return false;
}

}  // namespace calendario
