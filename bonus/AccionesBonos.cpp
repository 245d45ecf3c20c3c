/*
 * Finds the gaps between a worker's clock punches and stores them as pairs of stop punches, and
 * merges the bonuses of one worker's parts on the same operation into one. Detection goes worker
 * by worker and day by day: the punches are read, turned into text entries, and those are split
 * again and written in one transaction per day. Grouping first lists the combinations of worker,
 * order and sequence, then merges each in its own transaction. Both runs reset Hecho and look for
 * a stop request between units, so what was finished before it stays stored.
 */
#include "bonus/AccionesBonos.h"

#include "attendance/TMDPresencia.h"
#include "attendance/TiemposPresencia.h"
#include "components/Transaccion.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/helpers/TextosSQL.h"
#include "genew/helpers/Textos.h"
#include "genew/framework/Mensajes.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Text.h"
#include "platform/core/Variant.h"
#include "platform/db/Connection.h"

#include <QSet>
#include <cmath>
#include <optional>

using namespace presencia;

namespace {

// Seconds from midnight to noon. In a night shift noon separates the evening side, where the shift
// starts, from the morning side, where it ends.
constexpr qint64 kMediodia = 43200;
constexpr qint64 kDia = 86400;
// A stop punch whose number another workstation took is stored again with a
// fresh number at most this many times.
constexpr int kIntentosMarcaje = 10;

const QString kInicioParada = QStringLiteral("Inicio Parada");
const QString kFinalParada = QStringLiteral("Final Parada");

// Serves for dates and for times of day alike, since both are a number of days, a time being the
// fraction.
QString FechaLit(double d) { return ValorASQL(VarFromDateTime(TDateTime(d))); }
// Always writes a decimal point, whatever the locale, so the number can go straight into a
// statement.
QString Num(double v) { return QString::number(v, 'g', 15); }
// This and the next three readers turn a null column into 0, so rows with empty fields go through
// the calculations without checks of their own.
double NumeroDe(const QVariant& v) { return v.isNull() ? 0 : VarToFloat(v); }
qint64 EnteroDe(const QVariant& v) { return v.isNull() ? 0 : VarToInt(v); }
double FechaDe(const QVariant& v) { return v.isNull() ? 0 : Dia(VarToDateTime(v).value()); }
qint64 SegundosDe(const QVariant& v) { return v.isNull() ? 0 : Segundos(VarToDateTime(v).value()); }
qint64 SegundosDe(TDateTime t) { return Segundos(t.value()); }
QString HoraTexto(qint64 s) { return TimeToStr(TDateTime(double(s) / kSegundosDia)); }

// The comparison is exact, including case, so stored types have to be trimmed beforehand.
bool Es(const QString& t, std::initializer_list<const char*> tipos)
{
    for (const char* x : tipos)
        if (t == QLatin1String(x))
            return true;
    return false;
}

}  // namespace

// Throws when the module is missing instead of returning quietly. The call comes from inside the
// day's transaction, so the exception leaves that work and ends in the warning of GrabarParadas.
void TraspasoParadas::TraspasarMarcajeAProduccion(int Inicio, int Final, const QString& Parametros)
{
    if (!MDPresencia)
        throw EAbort(QStringLiteral("¡Parte no registrado!. Motivo: el módulo de presencia no está creado"));
    MDPresencia->TraspasarMarcajeAProduccion(Inicio, Final, Parametros);
}

// A missing progress object is replaced by m_sinProgreso, so the loops can use m_progreso without
// testing it.
TAccionesBonos::TAccionesBonos(db::Connection& Conexion, TMDPresencia& Presencia, ProgresoAccionesBonos* Progreso)
    : m_conexion(Conexion), m_presencia(Presencia), m_progreso(Progreso ? Progreso : &m_sinProgreso)
{
    // The statements run straight on the connection: their tables must exist
    // as the statement services would have made them.
    for (const char* t : {"MARCAJE", "OPERARIO", "PARTE", "BONO", "INCIDENC"})
        if (!m_conexion.tableExists(QString::fromLatin1(t)))
            TModuloDatos::CreacionTablasSentenciaSQL(QStringLiteral("SELECT * FROM ") + QString::fromLatin1(t), QString());
}

// ------------------------------------------------------------------ stops

QStringList TAccionesBonos::ParadasDeMarcajes(const QList<MarcajeParadas>& M, const HorarioParadas& H)
{
    // Works on the list alone, without the database. The punches must come in the order they were
    // recorded, with hours as seconds since midnight. Each entry reads "schedule;start date;start
    // time;end date;end time", the layout GrabarParadasSinGuarda splits by position. Gaps after
    // arriving come first, then those after finishing, so the list is not in order of time.
    QStringList lista;
    if (M.isEmpty())
        return lista;
    const double primeraFecha = M.first().Fecha;
    const auto tomar = [&](double fechaInicio, qint64 inicio, const MarcajeParadas& pareja, qint64 fin) {
        // Past midnight the times alone cannot be subtracted, so days are turned into seconds too:
        // from 23:50:01 (85,801) to 00:09:59 (599) of the next day is 86,400 + 599 - 85,801 =
        // 1,198 seconds. Otherwise both ends carry the partner's date.
        const bool otraFecha = H.EsNocturno && pareja.Fecha != primeraFecha;
        if (otraFecha) {
            const qint64 hueco = (qint64(pareja.Fecha) * kDia + fin) - (qint64(fechaInicio) * kDia + inicio);
            // The ends lie one second inside the punches, so punches 4 seconds apart leave 2 and
            // are dropped, while 5 seconds leave 3 and count. Negative lengths, which the limits
            // of the schedule can produce, are dropped by the same test.
            if (hueco > 2)
                lista << QString::number(pareja.NumeroHorario) + QLatin1Char(';') + DateToStr(TDateTime(fechaInicio)) +
                             QLatin1Char(';') + HoraTexto(inicio) + QLatin1Char(';') +
                             DateToStr(TDateTime(pareja.Fecha)) + QLatin1Char(';') + HoraTexto(fin);
        } else if (fin - inicio > 2) {
            const QString fecha = DateToStr(TDateTime(pareja.Fecha));
            lista << QString::number(pareja.NumeroHorario) + QLatin1Char(';') + fecha + QLatin1Char(';') +
                         HoraTexto(inicio) + QLatin1Char(';') + fecha + QLatin1Char(';') + HoraTexto(fin);
        }
    };
    // Gaps after arriving.
    for (int i = 0; i < M.size(); ++i) {
        if (M[i].TipoMarcaje != QLatin1String("Entrada"))
            continue;
        // The last punch has no partner to close the gap.
        if (i + 1 >= M.size())
            break;
        // Starting one second after this punch and ending one before the next keeps the stop
        // between them: 08:00:00 and 08:30:00 give 08:00:01 to 08:29:59. Once stored, the stop
        // leaves gaps too short to be found again.
        qint64 inicio = M[i].Hora + 1;
        // Time before the shift is not a stop, so an early arrival counts from its start. In a
        // split shift an arrival during the break counts from the second start: with a break from
        // 13:00 to 15:00, 14:00 becomes 15:00.
        if (!H.EsNocturno) {
            if (inicio < H.HoraInicio1)
                inicio = H.HoraInicio1;
            if (!H.EsSimple && inicio > H.HoraFinal1 && inicio < H.HoraInicio2)
                inicio = H.HoraInicio2;
        } else if (inicio < H.HoraInicio1 && inicio > kMediodia) {
            inicio = H.HoraInicio1;
        }
        const MarcajeParadas& pareja = M[i + 1];
        // An arrival followed directly by a departure gives no stop; the second walk does accept a
        // departure as partner.
        if (Es(pareja.TipoMarcaje, {"Inicio Trabajo", "Inicio Preparacion", "Inicio Parada"}))
            tomar(M[i].Fecha, inicio, pareja, pareja.Hora - 1);
        ++i;  // the partner is consumed
    }
    // Gaps after finishing.
    for (int i = 0; i < M.size(); ++i) {
        if (!Es(M[i].TipoMarcaje, {"Final Trabajo", "Final Preparacion", "Final Parada"}))
            continue;
        if (i + 1 >= M.size())
            break;
        const qint64 inicio = M[i].Hora + 1;
        const MarcajeParadas& pareja = M[i + 1];
        qint64 fin = pareja.Hora - 1;
        // The end is cut back to the schedule: to the only end of a simple shift, or to the first
        // end when it falls in the break and to the second when it lies beyond it. With a break
        // from 13:00 to 15:00, leaving at 13:20 ends the stop at 13:00; if work finished at 13:10,
        // the length turns negative and nothing is listed.
        if (!H.EsNocturno) {
            if (H.EsSimple) {
                if (fin > H.HoraFinal1)
                    fin = H.HoraFinal1;
            } else if (fin > H.HoraFinal1 && fin < H.HoraInicio2) {
                fin = H.HoraFinal1;
            } else if (fin > H.HoraFinal2) {
                fin = H.HoraFinal2;
            }
        } else if (fin > H.HoraFinal1 && fin < kMediodia) {
            fin = H.HoraFinal1;
        }
        if (Es(pareja.TipoMarcaje, {"Salida", "Inicio Trabajo", "Inicio Preparacion", "Inicio Parada"}))
            tomar(M[i].Fecha, inicio, pareja, fin);
        // As in the first walk, the partner is passed over whatever its type and does not start a
        // gap of its own.
        ++i;
    }
    return lista;
}

// Reads the day's punches, gets the worker's schedule for that date and has the gaps worked out. A
// day without punches returns an empty list before any schedule is calculated.
QStringList TAccionesBonos::ParadasDia(int CodigoOperario, TDateTime Dia)
{
    const auto leer = [&](const QString& sql) {
        QList<MarcajeParadas> out;
        // In the order they were recorded: the walks pair each punch with the next.
        const db::Result r = m_conexion.exec(sql + QStringLiteral(" ORDER BY Fecha, Hora, Numero"));
        // Columns are found by name because the statement selects all of them, and without regard
        // to case because backends differ in it. A column not found gives -1, for which value()
        // returns an empty variant, read as 0 or as empty text.
        const auto columna = [&](const char* nombre) {
            for (int i = 0; i < r.columns.size(); ++i)
                if (r.columns[i].name.compare(QLatin1String(nombre), Qt::CaseInsensitive) == 0)
                    return i;
            return -1;
        };
        const int fecha = columna("Fecha"), hora = columna("Hora"), tipo = columna("TipoMarcaje"),
                  horario = columna("NumeroHorario");
        for (const QVariantList& f : r.rows)
            out.append({FechaDe(f.value(fecha)), SegundosDe(f.value(hora)), f.value(tipo).toString().trimmed(),
                        int(EnteroDe(f.value(horario)))});
        return out;
    };
    const QString base = QStringLiteral("SELECT * FROM MARCAJE WHERE CodigoOperario = ") +
                         QuotedStr(QString::number(CodigoOperario)) + QStringLiteral(" AND ");
    QList<MarcajeParadas> marcajes = leer(base + QStringLiteral(" Fecha = ") + FechaLit(Dia.value()));
    if (marcajes.isEmpty())
        return {};
    int numero = 0;
    QString grupo;
    bool simple = false, nocturno = false, variable = false;
    double suplementario = 0, minimo = 0;
    TDateTime i1, f1, i2, f2, ip, fp;
    m_presencia.CalcularDatosHorario(CodigoOperario, TDateTime(marcajes.first().Fecha), numero, grupo, simple, nocturno,
                                     variable, suplementario, minimo, i1, f1, i2, f2, ip, fp);
    HorarioParadas h{nocturno, simple, SegundosDe(i1), SegundosDe(f1), SegundosDe(i2), SegundosDe(f2)};
    // A night shift ends on the following date, so the punches are read again with that day
    // included. This can only be done now, since the schedule is what tells whether the shift is a
    // night one.
    if (nocturno)
        marcajes = leer(base + QStringLiteral(" (Fecha = ") + FechaLit(Dia.value()) + QStringLiteral(" OR ") +
                        QStringLiteral(" Fecha = ") + FechaLit(Dia.value() + 1) + QLatin1Char(')'));
    return ParadasDeMarcajes(marcajes, h);
}

// Stores one punch, marked as not yet transferred to production, and returns the number it was
// given, which the caller needs for the transfer.
int TAccionesBonos::GrabarMarcaje(int CodigoOperario, double Fecha, double Hora, int NumeroHorario, const QString& Tipo,
                                  int CodigoParada)
{
    for (int intento = 1;; ++intento) {
        const db::Result m = m_conexion.exec(QStringLiteral("SELECT MAX(Numero) FROM MARCAJE"));
        // The maximum of an empty table is null and counts as 0, so the first punch gets 1; after
        // 57 comes 58.
        const int numero = int(m.rows.isEmpty() ? 0 : EnteroDe(m.rows[0].value(0))) + 1;
        try {
            m_conexion.exec(QStringLiteral("INSERT INTO MARCAJE (Numero, CodigoOperario, Fecha, Hora, NumeroHorario, "
                                           "TipoMarcaje, CodigoIncidencia, TraspasadoProduccion) VALUES (") +
                            QString::number(numero) + QStringLiteral(", ") + QString::number(CodigoOperario) +
                            QStringLiteral(", ") + FechaLit(Fecha) + QStringLiteral(", ") + FechaLit(Hora) +
                            QStringLiteral(", ") + QString::number(NumeroHorario) + QStringLiteral(", ") +
                            QuotedStr(Tipo) + QStringLiteral(", ") + QString::number(CodigoParada) +
                            QStringLiteral(", 'NO')"));
            return numero;
        } catch (const db::DbError&) {
            // Any database error leads to a new attempt with the maximum read again; the tenth
            // failure is passed on to the caller.
            if (intento >= kIntentosMarcaje)
                throw;
        }
    }
}

// Opens no transaction of its own, so it has to be called within one, as GrabarParadas does;
// otherwise a failure halfway could leave a start without its end.
void TAccionesBonos::GrabarParadasSinGuarda(int CodigoOperario, const QStringList& ListaParadas, int CodigoParada)
{
    const bool traspasar = m_presencia.ParametroPresencia(QStringLiteral("TraspasoMarcajesAuto")) == QLatin1String("SI");
    for (const QString& entrada : ListaParadas) {
        bool ok = false;
        // A schedule that is not a number is stored as 0 and does not stop the batch.
        int horario = ExtraerToken(0, entrada, QStringLiteral(";")).toInt(&ok);
        if (!ok)
            horario = 0;
        // Date and time are read back from the text that DateToStr and TimeToStr wrote, so both
        // sides have to keep the same format.
        const double fechaInicio = Dia(StrToDate(ExtraerToken(1, entrada, QStringLiteral(";"))).value());
        const double horaInicio = HoraRedondeada(StrToTime(ExtraerToken(2, entrada, QStringLiteral(";"))).value());
        const double fechaFinal = Dia(StrToDate(ExtraerToken(3, entrada, QStringLiteral(";"))).value());
        const double horaFinal = HoraRedondeada(StrToTime(ExtraerToken(4, entrada, QStringLiteral(";"))).value());
        const int inicio = GrabarMarcaje(CodigoOperario, fechaInicio, horaInicio, horario, kInicioParada, CodigoParada);
        const int final_ = GrabarMarcaje(CodigoOperario, fechaFinal, horaFinal, horario, kFinalParada, CodigoParada);
        // Comes after both inserts because the transfer is given the numbers of the two punches.
        if (traspasar)
            Seam<TraspasoParadas>::get().TraspasarMarcajeAProduccion(inicio, final_, QString());
    }
}

// All stops of one worker and day share a transaction. A false result and an exception both end in
// a warning and false, so the run goes on with the next day; only the exception has a text to add.
bool TAccionesBonos::GrabarParadas(int CodigoOperario, const QStringList& ListaParadas, int CodigoParada)
{
    try {
        if (EnTransaccion(m_conexion, [&] { GrabarParadasSinGuarda(CodigoOperario, ListaParadas, CodigoParada); }))
            return true;
        MensajeAdvertencia(QStringLiteral("¡No han podido grabarse las paradas del Operario ") +
                           QString::number(CodigoOperario) + QStringLiteral("!"));
    } catch (const Exception& e) {
        MensajeAdvertencia(QStringLiteral("¡No han podido grabarse las paradas del Operario ") +
                           QString::number(CodigoOperario) + QStringLiteral("! ") + e.Message);
    }
    return false;
}

void TAccionesBonos::DetectarParadas(const OpcionesAccionesBonos& O)
{
    const db::Result operarios = m_conexion.exec(
        QStringLiteral("SELECT Codigo FROM OPERARIO WHERE Codigo >= ") + QString::number(O.DesdeOperario) +
        QStringLiteral(" AND Codigo <= ") + QString::number(O.HastaOperario) + QStringLiteral(" ORDER BY Codigo"));
    // Stays alive until the function returns, the early return included, and so covers the
    // schedule calculations of the whole run.
    TMDPresencia::CacheCalculo cache(m_presencia);
    Hecho = {};
    for (const QVariantList& f : operarios.rows) {
        const int codigo = int(EnteroDe(f.value(0)));
        m_progreso->Mensaje(QStringLiteral("Procesando datos del Operario...") + QString::number(codigo));
        ++Hecho.Operarios;
        // Both ends are included: from the 1st to the 3rd makes three passes, and an end before
        // the start makes none.
        for (double d = Dia(O.DesdeFecha.value()); d <= Dia(O.HastaFecha.value()); d += 1) {
            // Asked before each day, so a day is never left half done. The counts in Hecho then
            // cover what was processed up to here, including the worker just begun.
            if (m_progreso->Detener()) {
                Hecho.Detenido = true;
                return;
            }
            // Days without gaps count neither as done nor as failed.
            const QStringList lista = ParadasDia(codigo, TDateTime(d));
            if (!lista.isEmpty())
                ++(GrabarParadas(codigo, lista, O.CodigoParada) ? Hecho.DiasConParadas : Hecho.DiasFallidos);
        }
    }
}

// ------------------------------------------------------------------ grouping

namespace {

// A part with its bonus. Start and end are kept twice: as whole seconds, to compare across
// midnight, and as separate date and time, to write back to the bonus. The parts that reach the
// list all have Bono set, which the code after the reading loop relies on.
struct ParteGrupo {
    int CodigoOperario = 0;
    qint64 Inicio = 0, Final = 0;  // seconds since the epoch of days
    double Fecha = 0, Hora = 0, FechaFinal = 0, HoraFinal = 0;
    double TiempoPreparacion = 0, TiempoEjecucion = 0, Cantidad = 0;
    std::optional<int> Bono;
};

}  // namespace

// Keeps the bonus of the part that starts first, deletes the others and gives the kept one the
// latest end and the sums. Parts from 08:00 to 10:00 with 5 pieces and from 10:00 to 12:00 with 7
// leave the 08:00 bonus, ending at 12:00 with 12. The dates of the options do not apply here: one
// part within them brings in all the worker's parts of that operation.
void TAccionesBonos::AgruparGrupo(int O, qint64 N, int S)
{
    const db::Result r = m_conexion.exec(
        QStringLiteral("SELECT CodigoOperario, Fecha, Hora, FechaFinal, HoraFinal, TiempoPreparacion, TiempoEjecucion, "
                       "CantidadTerminada, CantidadDefectuosas, CantidadRecuperable FROM PARTE WHERE NumeroOrden = ") +
        QString::number(N) + QStringLiteral(" AND NumeroSecuencia = ") + QString::number(S) +
        QStringLiteral(" ORDER BY NumeroOrden, NumeroSecuencia, NumeroParte"));
    QList<ParteGrupo> partes;
    for (const QVariantList& f : r.rows) {
        ParteGrupo p;
        p.CodigoOperario = int(EnteroDe(f.value(0)));
        p.Fecha = FechaDe(f.value(1));
        p.Hora = double(SegundosDe(f.value(2))) / kSegundosDia;
        p.FechaFinal = FechaDe(f.value(3));
        p.HoraFinal = double(SegundosDe(f.value(4))) / kSegundosDia;
        p.Inicio = qint64(p.Fecha) * kDia + SegundosDe(f.value(2));
        p.Final = qint64(p.FechaFinal) * kDia + SegundosDe(f.value(4));
        p.TiempoPreparacion = NumeroDe(f.value(5));
        p.TiempoEjecucion = NumeroDe(f.value(6));
        // Good, defective and recoverable pieces all count towards the bonus.
        p.Cantidad = NumeroDe(f.value(7)) + NumeroDe(f.value(8)) + NumeroDe(f.value(9));
        // The statement selects by order and sequence only, so other workers' parts are dropped
        // here, as are those with preparation time.
        if (p.CodigoOperario != O || p.TiempoPreparacion != 0)
            continue;
        // A part holds no bonus number; the two are matched by worker, start date and start time.
        // If several match, the lowest number is taken, and a part without a bonus adds nothing to
        // the sums.
        const db::Result b = m_conexion.exec(
            QStringLiteral("SELECT NumeroBono FROM BONO WHERE CodigoOperario = ") + QString::number(O) +
            QStringLiteral(" AND Fecha = ") + FechaLit(p.Fecha) + QStringLiteral(" AND Hora = ") + FechaLit(p.Hora) +
            QStringLiteral(" ORDER BY NumeroBono"));
        if (b.rows.isEmpty())
            continue;
        p.Bono = int(EnteroDe(b.rows[0].value(0)));
        partes.append(p);
    }
    if (partes.isEmpty())
        return;
    // These point into the list, which must not change from here on.
    const ParteGrupo* primera = nullptr;
    const ParteGrupo* ultima = nullptr;
    double tiempo = 0, cantidad = 0;
    for (const ParteGrupo& p : partes) {
        // With equal starts the first in the list stays, which is the lowest part number because
        // of the ORDER BY.
        if (!primera || p.Inicio < primera->Inicio)
            primera = &p;
        if (!ultima || p.Final > ultima->Final)
            ultima = &p;
        tiempo += p.TiempoEjecucion;
        cantidad += p.Cantidad;
    }
    const int guardado = *primera->Bono;
    QString aviso = QStringLiteral("¡Error eliminando el Bono!");
    try {
        const bool agrupado = EnTransaccion(m_conexion, [&] {
            // The text follows the step in progress, so whichever statement fails, the warning
            // names the right one.
            aviso = QStringLiteral("¡Error eliminando el Bono!");
            QSet<int> eliminados;
            for (const ParteGrupo& p : partes) {
                // Parts with the same start share a bonus, so the kept one can turn up again under
                // another part and must not be deleted; the set keeps any other from being deleted
                // twice.
                if (*p.Bono == guardado || eliminados.contains(*p.Bono))
                    continue;
                m_conexion.exec(QStringLiteral("DELETE FROM BONO WHERE NumeroBono = ") + QString::number(*p.Bono));
                eliminados.insert(*p.Bono);
            }
            aviso = QStringLiteral("¡Error grabando el Bono!");
            // The start needs no change, since the kept bonus already belongs to the earliest
            // part. A group with a single bonus deletes nothing and only has its end, quantity and
            // time written anew.
            m_conexion.exec(QStringLiteral("UPDATE BONO SET FechaFinal = ") + FechaLit(ultima->FechaFinal) +
                            QStringLiteral(", HoraFinal = ") + FechaLit(ultima->HoraFinal) +
                            QStringLiteral(", Cantidad = ") + Num(cantidad) + QStringLiteral(", Tiempo = ") +
                            Num(tiempo) + QStringLiteral(" WHERE NumeroBono = ") + QString::number(guardado));
        });
        if (!agrupado)
            MensajeAdvertencia(aviso);
    } catch (const Exception&) {
        // Only the step is shown; the text of the exception is not passed on.
        MensajeAdvertencia(aviso);
    }
}

// DISTINCT gives one row per worker, order and sequence, so each group is merged once however many
// parts it has in the range.
void TAccionesBonos::AgruparBonosOperacion(const OpcionesAccionesBonos& O)
{
    const db::Result grupos = m_conexion.exec(
        QStringLiteral("SELECT DISTINCT CodigoOperario, NumeroOrden, NumeroSecuencia FROM PARTE WHERE ") +
        CondicionRangoSQL(QStringLiteral("CodigoOperario"), QString::number(O.DesdeOperario),
                          QString::number(O.HastaOperario), QStringLiteral("ftSmallInt")) +
        QStringLiteral(" AND ") +
        CondicionRangoSQL(QStringLiteral("Fecha"), DateToStr(O.DesdeFecha), DateToStr(O.HastaFecha),
                          QStringLiteral("ftDateTime")));
    Hecho = {};
    for (const QVariantList& g : grupos.rows) {
        // Asked between groups, so a merge once begun is completed.
        if (m_progreso->Detener()) {
            Hecho.Detenido = true;
            return;
        }
        AgruparGrupo(int(EnteroDe(g.value(0))), EnteroDe(g.value(1)), int(EnteroDe(g.value(2))));
        // Counts the groups gone through, including those with nothing to merge or whose merge
        // ended in a warning.
        ++Hecho.Grupos;
    }
}
