// Working time from clock punches, incidence hours and the yearly incidence
// statistics.
#include "attendance/TMDPresencia.h"
#include "attendance/TiemposPresencia.h"

#include "components/QZLTable.h"
#include "genew/datamodule/SentenciasSQL.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/helpers/Fechas.h"
#include "genew/helpers/TextosSQL.h"
#include "genew/helpers/Textos.h"
#include "genew/helpers/Valores.h"
#include "genew/framework/TfGENEINIC.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Numbers.h"
#include "platform/core/Text.h"
#include "platform/core/Variant.h"
#include "platform/data/Fields.h"

#include <QCoreApplication>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

using namespace presencia;

// Reads clock punches from MARCAJE into MarcajeLeido values and reckons hours from them.
// CalculaHorasOperario works out one day: it pairs entries with exits, gets hours per incidence
// code from HorasIncidencia and adds those the yearly maximum still admits. The year's totals come
// from AcumuladoIncidencia, which reads TemporalIncidencias when the statistics are open and
// otherwise reckons the year again. InicializarCalculoEstadistico must therefore run before a
// series of days and FinalizarCalculoEstadistico after it; CalculoInicializado tells which state
// holds. CalculaTiempoSegunMarcajes and HorasPresenciaFranja pair the punches by rules of their
// own, between two instants and inside a band of hours.
struct MarcajeLeido {
    int Numero = 0;
    int CodigoOperario = 0;
    double Fecha = 0;
    double Hora = 0;  // time of day, rounded to the second
    QString TipoMarcaje;
    int NumeroHorario = 0;
    int CodigoIncidencia = 0;
};

namespace {

const QString kDatabase = QStringLiteral("Database");
// These texts are compared with the TipoMarcaje column, and some statements below spell them out
// again as SQL literals, so both places have to change together.
const QString kEntrada = QStringLiteral("Entrada");
const QString kSalida = QStringLiteral("Salida");
const QString kIncidencia = QStringLiteral("Incidencia");
// In seconds since midnight, the unit Segundos gives: 12 * 3600.
constexpr qint64 kMediodia = 43200;
constexpr qint64 D2 = 86400;


// The punches a statement answers, in its order; the columns it does not
// ask for stay at their defaults.
std::vector<MarcajeLeido> LeerMarcajes(const QString& Sentencia)
{
    const db::Result r = bd::Filas(Sentencia, {}, kDatabase);
    std::vector<MarcajeLeido> out;
    out.reserve(size_t(r.rows.size()));
    const int numero = r.columnIndex(QStringLiteral("Numero"));
    const int operario = r.columnIndex(QStringLiteral("CodigoOperario"));
    const int fecha = r.columnIndex(QStringLiteral("Fecha"));
    const int hora = r.columnIndex(QStringLiteral("Hora"));
    const int tipo = r.columnIndex(QStringLiteral("TipoMarcaje"));
    const int horario = r.columnIndex(QStringLiteral("NumeroHorario"));
    const int incidencia = r.columnIndex(QStringLiteral("CodigoIncidencia"));
    for (const QVariantList& f : r.rows) {
        MarcajeLeido p;
        if (numero >= 0)
            p.Numero = bd::EnteroDe(f.value(numero));
        if (operario >= 0)
            p.CodigoOperario = bd::EnteroDe(f.value(operario));
        // The date is cut to its whole day and the time rounded to the second, so later code can
        // compare dates with == and test for the next day with + 1.
        if (fecha >= 0)
            p.Fecha = Dia(bd::FechaDe(f.value(fecha)).value());
        if (hora >= 0)
            p.Hora = HoraRedondeada(bd::FechaDe(f.value(hora)).value());
        if (tipo >= 0)
            p.TipoMarcaje = bd::TextoDe(f.value(tipo));
        if (horario >= 0)
            p.NumeroHorario = bd::EnteroDe(f.value(horario));
        if (incidencia >= 0)
            p.CodigoIncidencia = bd::EnteroDe(f.value(incidencia));
        out.push_back(std::move(p));
    }
    return out;
}

// Passing the same day twice selects that single day, which is how CalculaHorasOperario asks for a
// day that is not a night.
QString RangoDia(double Desde, double Hasta)
{
    return CondicionRangoSQL(QStringLiteral("Fecha"), DateToStr(TDateTime(Desde)), DateToStr(TDateTime(Hasta)),
                             QStringLiteral("ftDateTime"));
}

QString FechaSQL(double Fecha) { return ValorASQL(VarFromDateTime(TDateTime(Fecha))); }

// Turns a day fraction into hours by way of whole seconds: 0.3125 is 27000 seconds, so 7.5.
double HorasDe(double HoraDelDia) { return double(Segundos(HoraDelDia)) / 3600.0; }

// The absence cases of an incidence punch, by the day's schedule and the next
// punch; the first row whose condition holds gives the end r and the hours.
enum class Turno { UnPeriodo, DosPeriodosAntes, DosPeriodosDespues, NocheTarde, NocheManana };
// Times are hours of the day, not day fractions, so 7:30 is 7.5. HorasIncidencia fills one for
// each incidence punch it evaluates, and the rows of kCasosAusencia only read it.
struct Ausencia {
    // p is the incidence's time after CuantificarIncidencia; the other four are the starts and
    // ends of the schedule's two periods on the incidence's date.
    double p, I1, F1, I2, F2;
    bool haySiguiente;   // a next punch at all
    bool mismaFecha;     // the return is on the incidence's date
    bool fechaSiguiente; // the return is on the next date
    bool antesMediodia;  // the return's time is before 12:00
    // Stays 0 when there is no next punch, so a row may use it only after haySiguiente has been
    // ruled on by itself or by an earlier row.
    double q;            // the return's hours, rounded as an entry
};
struct Tramos {
    // The hour at which the absence ends, used for the stop deduction. It passes 24 when a night
    // ends on the next date: 30 stands for 6:00.
    double r = 0;
    std::vector<double> horas;  // the amounts added, each rounded on its own
};
// The lambdas capture nothing, which is what lets them convert to plain function pointers;
// whatever a case needs has to come in through Ausencia.
struct CasoAusencia {
    Turno turno;
    bool (*Condicion)(const Ausencia& a);
    Tramos (*Resultado)(const Ausencia& a);
};
// An empty list still gives an end but no hours, and the caller then adds nothing and takes off no
// stop.
Tramos Suma(double r, std::initializer_list<double> h) { return Tramos{r, h}; }
// Order matters inside a Turno: a row relies on the earlier ones having failed, and the last row
// of each Turno accepts everything, so a result is always found. With periods 8-13 and 15-18 and
// an incidence at 10, no return gives 3 + 3 = 6 hours, a return at 12 gives 2, at 14 gives 3, and
// at 16 gives 1 + 3 = 4. In a night ending at 6, an incidence at 22 without a return gives 6 + 24
// - 22 = 8.
const CasoAusencia kCasosAusencia[] = {
    {Turno::UnPeriodo, [](const Ausencia& a) { return !a.haySiguiente || !a.mismaFecha; },
     [](const Ausencia& a) { return a.F1 >= a.p ? Suma(a.F1, {a.F1 - a.p}) : Suma(a.F1, {}); }},
    {Turno::UnPeriodo, [](const Ausencia&) { return true; }, [](const Ausencia& a) { return Suma(a.q, {a.q - a.p}); }},
    {Turno::DosPeriodosAntes, [](const Ausencia& a) { return !a.haySiguiente || !a.mismaFecha; },
     [](const Ausencia& a) { return Suma(a.F2, {a.F1 - a.p, a.F2 - a.I2}); }},
    {Turno::DosPeriodosAntes, [](const Ausencia& a) { return a.q <= a.F1; }, [](const Ausencia& a) { return Suma(a.q, {a.q - a.p}); }},
    {Turno::DosPeriodosAntes, [](const Ausencia& a) { return a.q < a.I2; }, [](const Ausencia& a) { return Suma(a.q, {a.F1 - a.p}); }},
    {Turno::DosPeriodosAntes, [](const Ausencia&) { return true; }, [](const Ausencia& a) { return Suma(a.q, {a.q - a.I2, a.F1 - a.p}); }},
    {Turno::DosPeriodosDespues, [](const Ausencia& a) { return !a.haySiguiente || !a.mismaFecha; },
     [](const Ausencia& a) { return Suma(a.F2, {a.F2 - a.p}); }},
    {Turno::DosPeriodosDespues, [](const Ausencia&) { return true; }, [](const Ausencia& a) { return Suma(a.q, {a.q - a.p}); }},
    {Turno::NocheTarde, [](const Ausencia& a) { return !a.haySiguiente; }, [](const Ausencia& a) { return Suma(a.F1 + 24, {a.F1 + 24 - a.p}); }},
    {Turno::NocheTarde, [](const Ausencia& a) { return a.mismaFecha; }, [](const Ausencia& a) { return Suma(a.q, {a.q - a.p}); }},
    {Turno::NocheTarde, [](const Ausencia& a) { return a.fechaSiguiente && a.antesMediodia; },
     [](const Ausencia& a) { return Suma(a.q + 24, {a.q + 24 - a.p}); }},
    {Turno::NocheTarde, [](const Ausencia&) { return true; }, [](const Ausencia& a) { return Suma(a.F1 + 24, {a.F1 + 24 - a.p}); }},
    {Turno::NocheManana, [](const Ausencia& a) { return !a.haySiguiente; }, [](const Ausencia& a) { return Suma(a.F1, {a.F1 - a.p}); }},
    {Turno::NocheManana, [](const Ausencia& a) { return a.mismaFecha && a.antesMediodia; },
     [](const Ausencia& a) { return Suma(a.q, {a.q - a.p}); }},
    {Turno::NocheManana, [](const Ausencia&) { return true; },
     [](const Ausencia& a) { return a.F1 > a.p ? Suma(a.F1, {a.F1 - a.p}) : Suma(a.F1, {}); }},
};

}  // namespace

// ------------------------------------------------------------ rounding

double TMDPresencia::CuantificarHoras(const QString& Modo, double Horas, double Cuantificacion)
{
    // Without a step or a mode the hours pass through untouched, which also keeps a zero step out
    // of the division into steps.
    if (Cuantificacion == 0 || Modo.isEmpty() || Modo == QLatin1String("Ninguno"))
        return Horas;
    const double pasos = PasosDeHoras(Horas, Cuantificacion);
    double n = std::trunc(pasos);
    // A step count that is not finite is taken as zero steps.
    if (!std::isfinite(n))
        n = 0;
    // An exact multiple is returned as it came; otherwise the mode "Arriba" would push it up by a
    // whole further step.
    if (n == pasos)
        return Horas;
    // The step is in seconds. With a step of 900, 8.1 hours are 32.4 steps: "Arriba" gives 33 *
    // 900 = 29700 seconds, or 8.25 hours, and any other mode gives 32 * 900 = 28800, or 8 hours.
    return HorasDeSegundos(Modo == QLatin1String("Arriba") ? (n + 1) * Cuantificacion : n * Cuantificacion);
}

// Entries, exits and incidences each have their own rounding mode but share the step in
// CuantificacionHoras, so changing that parameter moves the three together.
double TMDPresencia::CuantificarEntrada(double Horas)
{
    return CuantificarHoras(ParametroPresencia(QStringLiteral("RedondeoEntradas")), Horas,
                            ParametroPresenciaNumero(QStringLiteral("CuantificacionHoras")));
}

double TMDPresencia::CuantificarSalida(double Horas)
{
    return CuantificarHoras(ParametroPresencia(QStringLiteral("RedondeoSalidas")), Horas,
                            ParametroPresenciaNumero(QStringLiteral("CuantificacionHoras")));
}

double TMDPresencia::CuantificarIncidencia(double Horas)
{
    return CuantificarHoras(ParametroPresencia(QStringLiteral("RedondeoIncidencias")), Horas,
                            ParametroPresenciaNumero(QStringLiteral("CuantificacionHoras")));
}

// ------------------------------------------------------ incidence hours

namespace {
// The operator's punches of a period in time order.
std::vector<MarcajeLeido> MarcajesPeriodo(int CodigoOperario, double Desde, double Hasta)
{
    // The punches are not filtered by type or code, because HorasIncidencia picks what it needs
    // from the list and the statistics reuse one list for many codes. HorasIncidencia depends on
    // this order to find the punch that follows an incidence.
    return LeerMarcajes(QStringLiteral("SELECT Numero, CodigoOperario, Fecha, Hora, TipoMarcaje, NumeroHorario, "
                                                    "CodigoIncidencia FROM MARCAJE WHERE CodigoOperario = ")
                                         + QString::number(CodigoOperario) + QStringLiteral(" AND ") + RangoDia(Desde, Hasta)
                                         + QStringLiteral(" ORDER BY Fecha, Hora"));
}
}  // namespace

// Reads the period and hands it to HorasIncidencia. A caller that needs several codes for the same
// period does better to read once and call HorasIncidencia itself, as
// InicializarCalculoEstadistico does.
double TMDPresencia::CalculaHorasIncidencia(int CodigoOperario, TDateTime DesdeFecha, TDateTime HastaFecha,
                                            int CodigoIncidencia, double MultiploIncidencias)
{
    // CalculaHorasOperario holds a CacheCalculo of its own while it calls this method, so the
    // class has to bear being nested.
    CacheCalculo cache(*this);
    return HorasIncidencia(CodigoOperario,
                           MarcajesPeriodo(CodigoOperario, Dia(DesdeFecha.value()), Dia(HastaFecha.value())),
                           CodigoIncidencia, MultiploIncidencias);
}

// Adds up the hours of one incidence code in two passes over the same punches: first the stops,
// from start to end, then the absences, from the incidence to the return or to the end of the
// schedule. The punches must come in date and time order.
double TMDPresencia::HorasIncidencia(int CodigoOperario, const std::vector<MarcajeLeido>& todos, int CodigoIncidencia,
                                     double MultiploIncidencias)
{
    double T = 0;
    // Stops: neither rounded nor reduced.
    double s = -1, e = -1;
    for (const MarcajeLeido& m : todos) {
        if (m.CodigoIncidencia != CodigoIncidencia)
            continue;
        // A second start before an end replaces the first one, and an end without a start is
        // ignored.
        if (m.TipoMarcaje == QLatin1String("Inicio Parada"))
            s = HorasDe(m.Hora);
        else if (m.TipoMarcaje == QLatin1String("Final Parada") && s >= 0)
            e = HorasDe(m.Hora);
        if (s >= 0 && e >= 0) {
            // An end earlier than its start is taken as past midnight: from 22.5 to 1 gives 1 + 24
            // - 22.5 = 2.5 hours.
            T += e < s ? e + 24 - s : e - s;
            s = e = -1;
        }
    }
    // Absences, walked once in order: the punches after a return are the
    // rest of the same answer.
    std::vector<MarcajeLeido> marcajes;
    // Stop punches are left out so that one lying between an incidence and the return is not taken
    // for the next punch.
    for (const MarcajeLeido& m : todos)
        if (m.TipoMarcaje == kEntrada || m.TipoMarcaje == kSalida || m.TipoMarcaje == kIncidencia)
            marcajes.push_back(m);
    const bool paradaEsPresencia = ParametroPresencia(QStringLiteral("TiempoParadaEsPresencia")) == QLatin1String("SI");
    std::size_t i = 0;
    // Moves i to the next incidence of the wanted code without stepping past it, and tells whether
    // there is one.
    auto buscar = [&]() {
        while (i < marcajes.size()
               && !(marcajes[i].TipoMarcaje == kIncidencia && marcajes[i].CodigoIncidencia == CodigoIncidencia))
            ++i;
        return i < marcajes.size();
    };
    while (buscar()) {
        const MarcajeLeido& inc = marcajes[i];
        Ausencia a{};
        a.p = CuantificarIncidencia(HorasDe(inc.Hora));
        int numero = 0;
        QString grupo;
        bool simple = true, nocturno = false, variable = false;
        double supl = 0, minReq = 0;
        TDateTime I1(0), F1(0), I2(0), F2(0), SP(0), FP(0);
        // The schedule is asked for the date of the incidence, even when the return falls on the
        // next one.
        CalcularDatosHorario(CodigoOperario, TDateTime(inc.Fecha), numero, grupo, simple, nocturno, variable, supl,
                             minReq, I1, F1, I2, F2, SP, FP);
        a.I1 = HorasDe(I1);
        a.F1 = HorasDe(F1);
        a.I2 = HorasDe(I2);
        a.F2 = HorasDe(F2);
        // The next punch is looked at whatever its type or code; it decides below whether this
        // incidence is an absence at all.
        ++i;
        const MarcajeLeido* siguiente = i < marcajes.size() ? &marcajes[i] : nullptr;
        a.haySiguiente = siguiente != nullptr;
        if (siguiente) {
            a.mismaFecha = siguiente->Fecha == inc.Fecha;
            a.fechaSiguiente = siguiente->Fecha == inc.Fecha + 1;
            a.antesMediodia = Segundos(siguiente->Hora) < kMediodia;
        }
        // Only a return entry, or no further punch, makes an absence. If an exit or another
        // incidence follows, nothing is added for this one.
        if (!siguiente || siguiente->TipoMarcaje == kEntrada) {
            if (siguiente)
                a.q = CuantificarEntrada(HorasDe(siguiente->Hora));
            // The shift decides which rows apply. A night is split at 12: from there on the
            // schedule's end lies on the next date, before it on the same one. A schedule of two
            // periods is split at the start of the second, so an incidence in the gap between them
            // still belongs to the first case.
            Turno turno;
            if (nocturno)
                turno = a.p >= 12 ? Turno::NocheTarde : Turno::NocheManana;
            else if (simple)
                turno = Turno::UnPeriodo;
            else
                turno = a.p < a.I2 ? Turno::DosPeriodosAntes : Turno::DosPeriodosDespues;
            for (const CasoAusencia& c : kCasosAusencia) {
                if (c.turno != turno || !c.Condicion(a))
                    continue;
                const Tramos t = c.Resultado(a);
                // Two periods give two amounts, and the multiple is applied to each before adding,
                // which can differ from applying it to their sum.
                for (double h : t.horas)
                    T += AplicarMultiplo(h, MultiploIncidencias, 24);
                // When no hours were added there is nothing to take a stop from. When stop time
                // counts as presence it is not deducted here.
                if (!t.horas.empty() && !paradaEsPresencia) {
                    FilaHorario h;
                    // Read for its TipoTurno, which CalcularDatosHorario does not hand over and
                    // TiempoParada needs.
                    LeerHorario(numero, h);
                    T -= TiempoParada(SP, FP, h.TipoTurno, HorasCentesimalesAHora(a.p), HorasCentesimalesAHora(t.r));
                }
                // Only the first matching row may count; the closing row of the same shift would
                // otherwise add the absence again.
                break;
            }
        }
        if (!siguiente)
            break;
        // The search goes on after the next punch (a later time of its day).
        const double fechaSig = siguiente->Fecha;
        const qint64 horaSig = Segundos(siguiente->Hora);
        ++i;
        // The next punch is used up whatever its type, and so are others at the same second. With
        // a return at 10:00:00, a second punch at 10:00:00 is skipped and one at 10:00:01 is
        // searched.
        while (i < marcajes.size() && marcajes[i].Fecha == fechaSig && Segundos(marcajes[i].Hora) <= horaSig)
            ++i;
    }
    return T;
}

// Splits an entry of ListaIncidencias, "code;hours;type", and looks up the rest in INCIDENC. The
// field order has to match the text CalculaHorasOperario builds.
void TMDPresencia::DesencadenaListaIncidencias(const QString& TextoIncidencia, int& CodigoIncidencia, QString& Descripcion,
                                               bool& Imputable, QString& TipoIncidencia, double& Horas, double& HorasMaximo)
{
    // The outputs get their defaults first, because the reading below may stop at any point and
    // leave the remaining ones as they are.
    CodigoIncidencia = 0;
    Descripcion = QStringLiteral("Incidencia NO Definida");
    Imputable = true;
    TipoIncidencia = QStringLiteral("Ausencia");
    Horas = 0;
    HorasMaximo = 0;
    try {
        const QStringList campos = TextoIncidencia.split(QLatin1Char(';'));
        CodigoIncidencia = StrToInt(campos.value(0));
        Horas = TextoANumeroPuntoDecimal(campos.value(1), QString());
        TipoIncidencia = campos.value(2);
        // A statement that fails ends here as any other error, in the log.
        const std::optional<db::Result> r = bd::IntentarFilas(
            QStringLiteral("SELECT Imputable, HorasMaximoAno, Descripcion FROM INCIDENC WHERE  Codigo = ")
                + QString::number(CodigoIncidencia),
            {}, kDatabase);
        // Code, hours and type are already set here; the description, the imputable mark and the
        // maximum keep their defaults.
        if (!r)
            return;
        // A code without a row is not treated like a failed statement: value() on the empty list
        // gives invalid variants, and their conversions replace the defaults.
        const QVariantList fila = r->rows.isEmpty() ? QVariantList() : r->rows.first();
        Imputable = bd::TextoDe(fila.value(0)) == QLatin1String("SI");
        HorasMaximo = bd::NumeroDe(fila.value(1));
        Descripcion = bd::TextoDe(fila.value(2));
    } catch (const std::exception&) {
        // What was read until the error stays.
    }
}

// The primary index is what FindKey uses in AcumuladoIncidencia, which passes the operator and
// then the incidence in this same order.
QString TMDPresencia::DefinicionTemporalIncidencias()
{
    return QStringLiteral("Tabla Temporal 1\r\n"
                          "/C/1/CodigoOperario/ftInteger/0/*\r\n"
                          "/C/2/CodigoIncidencia/ftSmallint/0/*\r\n"
                          "/C/3/Imputable/ftString/2/\r\n"
                          "/C/4/HorasAcumuladasAnt/ftFloat/0/\r\n"
                          "/C/5/HorasAcumuladasPost/ftFloat/0/\r\n"
                          "/I/1/<Primary>/CodigoOperario;CodigoIncidencia");
}

bool TMDPresencia::CrearTemporalIncidencias()
{
    // A null fGENEINIC gives false without a call. InicializarCalculoEstadistico then leaves
    // CalculoInicializado false, and AcumuladoIncidencia reckons the year day by day instead.
    return fGENEINIC && fGENEINIC->CreacionTablaOK(TemporalIncidencias, DefinicionTemporalIncidencias(), -1);
}

// --------------------------------------------------- statistics

void TMDPresencia::InicializarCalculoEstadistico(int DesdeCodigoOperario, int HastaCodigoOperario, TDateTime FechaInicial,
                                                 double MultiploIncidencias)
{
    // Statistics still open are closed first, since the totals they hold belong to another range
    // or starting date.
    if (CalculoInicializado)
        FinalizarCalculoEstadistico();
    int ano = 0, mes = 0, dia = 0;
    DecodeDate(FechaInicial, ano, mes, dia);
    const TDateTime Y = EncodeDate(ano, 1, 1);
    if (!CrearTemporalIncidencias())
        return;
    if (!TemporalIncidencias->Active())
        TemporalIncidencias->Open();
    const db::Result operarios = bd::Filas(QStringLiteral("SELECT Codigo FROM OPERARIO WHERE ")
                                               + CondicionRangoSQL(QStringLiteral("Codigo"), QString::number(DesdeCodigoOperario),
                                                                   QString::number(HastaCodigoOperario), QStringLiteral("ftInteger")),
                                           {}, kDatabase);
    const db::Result incidencias = bd::Filas(QStringLiteral("SELECT Codigo, Imputable FROM INCIDENC"), {}, kDatabase);
    CacheCalculo cache(*this);
    // The earlier total stops the day before the first one, because the days from FechaInicial on
    // are added one by one as CalculaHorasOperario runs.
    const double anterior = Dia(FechaInicial.value()) - 1;
    for (const QVariantList& o : operarios.rows) {
        const int operario = bd::EnteroDe(o.value(0));
        // The operator's year so far is read once for all the incidences.
        const std::vector<MarcajeLeido> marcajes = MarcajesPeriodo(operario, Y.value(), anterior);
        // A row is written for every pair of operator and incidence, even with zero hours, so
        // FindKey finds any pair of the range: 50 operators and 20 incidences make 1000 rows, but
        // only 50 readings of punches.
        for (const QVariantList& i : incidencias.rows) {
            const int incidencia = bd::EnteroDe(i.value(0));
            TemporalIncidencias->Append();
            TemporalIncidencias->FieldByName(QStringLiteral("CodigoOperario"))->SetAsInteger(operario);
            TemporalIncidencias->FieldByName(QStringLiteral("CodigoIncidencia"))->SetAsInteger(incidencia);
            // Anything other than "SI" is stored as "NO", so the column holds just these two
            // values.
            TemporalIncidencias->FieldByName(QStringLiteral("Imputable"))
                ->SetAsString(bd::TextoDe(i.value(1)) == QLatin1String("SI") ? QStringLiteral("SI") : QStringLiteral("NO"));
            TemporalIncidencias->FieldByName(QStringLiteral("HorasAcumuladasAnt"))
                ->SetAsFloat(HorasIncidencia(operario, marcajes, incidencia, MultiploIncidencias));
            // Grows later, as CalculaHorasOperario adds the hours of the days it works out.
            TemporalIncidencias->FieldByName(QStringLiteral("HorasAcumuladasPost"))->SetAsFloat(0);
            TemporalIncidencias->Post();
            // Pending events are handled between rows so that the window keeps responding during a
            // long fill. Event handlers can therefore run while the table is half full.
            QCoreApplication::processEvents();
        }
    }
    // Set only after the last row. Until then, or if an error breaks the loop, AcumuladoIncidencia
    // does not use the table.
    CalculoInicializado = true;
}

// Closing and deleting are tried separately, so an error in the first does not keep the table from
// being deleted, and the flag is cleared after either one fails.
void TMDPresencia::FinalizarCalculoEstadistico()
{
    try {
        TemporalIncidencias->Close();
    } catch (const std::exception&) {
    }
    try {
        if (!TemporalIncidencias->TableName().isEmpty() && ModuloDatos)
            TemporalIncidencias->DeleteTable();
    } catch (const std::exception&) {
    }
    CalculoInicializado = false;
}

// Gives the hours of an incidence used so far in the year, in two parts whose sum the caller sets
// against the maximum. Guardar tells the caller that TemporalIncidencias stands on the row found
// and can be edited without another search.
bool TMDPresencia::AcumuladoIncidencia(int CodigoOperario, int CodigoIncidencia, TDateTime Fecha,
                                       double MultiploIncidencia, double& Anterior, double& Posterior, bool& Guardar)
{
    // The flag is tested first, so the table is not searched before it has been filled. A pair
    // that is not in it falls through to the direct reckoning.
    Guardar = CalculoInicializado && TemporalIncidencias->Active()
              && TemporalIncidencias->FindKey({CodigoOperario, CodigoIncidencia});
    if (Guardar) {
        Anterior = TemporalIncidencias->FieldByName(QStringLiteral("HorasAcumuladasAnt"))->AsFloat();
        Posterior = TemporalIncidencias->FieldByName(QStringLiteral("HorasAcumuladasPost"))->AsFloat();
        return true;
    }
    // Without the statistics the year so far is reckoned for this day alone.
    int ano = 0, mes = 0, dia = 0;
    DecodeDate(Fecha, ano, mes, dia);
    // For 10 March this covers 1 January to 9 March, so Posterior has nothing left to hold. It
    // reads the punches of the year so far at each call, the cost the temporary table saves.
    Anterior = CalculaHorasIncidencia(CodigoOperario, EncodeDate(ano, 1, 1), TDateTime(Dia(Fecha.value()) - 1),
                                      CodigoIncidencia, MultiploIncidencia);
    Posterior = 0;
    return true;
}

// --------------------------------------------------- the day's figures

void TMDPresencia::CalculaHorasOperario(int CodigoOperario, TDateTime Fecha, double ToleranciaHorarioEntrada,
                                        double MultiploHorasExtra, double MultiploHorasActividad,
                                        double MultiploHorasIncidencia, double& HorasPresencia, double& HorasImputadas,
                                        double& HorasActividad, double& HorasTurno, double& HorasExtra,
                                        int& NumeroHorario, QString& CodigoGrupoAnalisis, bool& EsNocturno,
                                        bool& EsAusencia, bool& EsDiaConTiempoSuplementario, QStringList& ListaIncidencias)
{
    // One day goes through fixed steps: schedule, punches, presence, incidences, imputed hours,
    // supplement, extra hours. Later steps use the running value of HorasActividad, so moving one
    // changes the figures that follow.
    CacheCalculo cache(*this);
    HorasPresencia = HorasImputadas = HorasActividad = HorasExtra = 0;
    HorasTurno = this->HorasPorTurno(CodigoOperario, Fecha);
    CodigoGrupoAnalisis.clear();
    EsDiaConTiempoSuplementario = EsAusencia = false;
    ListaIncidencias.clear();
    bool simple = true, variable = false;
    double supl = 0, minReq = 0;
    TDateTime I1(0), F1(0), I2(0), F2(0), SP(0), FP(0);
    CalcularDatosHorario(CodigoOperario, Fecha, NumeroHorario, CodigoGrupoAnalisis, simple, EsNocturno, variable, supl,
                         minReq, I1, F1, I2, F2, SP, FP);
    // A day without a schedule is an absence and its punches are not read, but the extra hours at
    // the end are still reckoned, from zero activity.
    if (NumeroHorario == 0) {
        EsAusencia = true;
    } else {
        const double dia = Dia(Fecha.value());
        QString condicion;
        if (!EsNocturno) {
            condicion = RangoDia(dia, dia);
        } else {
            // A night runs from 12:00 of one date to just before 12:00 of the next. For the 10th
            // it starts on the 9th when nights are imputed to the day of the exit, and on the 10th
            // otherwise.
            const double desde = ParametroPresencia(QStringLiteral("ImputarNocturnasDiaSalida")) == QLatin1String("SI") ? dia - 1 : dia;
            const QString formato = AjustesSQL().FormatoFechaSQL;
            // Hora is compared as a full date and time on the zero date, so midday has to be
            // written with that date in front.
            const QString mediodia = QuotedStr(FormatDateTime(formato, TDateTime(0)) + QStringLiteral(" 12:00:00"));
            condicion = QStringLiteral("((Fecha = ") + QuotedStr(FormatDateTime(formato, TDateTime(desde)))
                        + QStringLiteral(" AND Hora >= ") + mediodia + QStringLiteral(") OR (Fecha = ")
                        + QuotedStr(FormatDateTime(formato, TDateTime(desde + 1))) + QStringLiteral(" AND Hora < ")
                        + mediodia + QStringLiteral("))");
        }
        const std::vector<MarcajeLeido> marcajes =
            LeerMarcajes(QStringLiteral("SELECT CodigoOperario, Fecha, Hora, TipoMarcaje, CodigoIncidencia FROM MARCAJE "
                                              "WHERE CodigoOperario = ")
                                   + QString::number(CodigoOperario) + QStringLiteral(" AND ") + condicion
                                   + QStringLiteral(" ORDER BY Fecha, Hora"));
        const double cuantificacion = ParametroPresenciaNumero(QStringLiteral("CuantificacionHoras"));
        const bool paradaEsPresencia = ParametroPresencia(QStringLiteral("TiempoParadaEsPresencia")) == QLatin1String("SI");
        const QString turno = EsNocturno ? QStringLiteral("Nocturno") : QString();
        // Presence: every exit pairs with the latest entry before it.
        bool hayEntrada = false;
        double entradaBruta = 0, E = 0;
        for (const MarcajeLeido& m : marcajes) {
            if (m.TipoMarcaje == kEntrada) {
                hayEntrada = true;
                entradaBruta = HorasDe(m.Hora);
                // The tolerance comes before the rounding so that it judges the real punch; after
                // rounding, a small delay could already have grown to a whole step.
                E = CuantificarEntrada(AplicarToleranciaEntrada(NumeroHorario, TDateTime(m.Hora), ToleranciaHorarioEntrada));
            } else if (m.TipoMarcaje == kSalida && hayEntrada) {
                const double salidaBruta = HorasDe(m.Hora);
                // The raw times serve only to measure how far apart the pair is; the hours added
                // come from the rounded ones. A rounded entry at 22 and exit at 6 add 6 + 24 - 22
                // = 8.
                const double S = CuantificarSalida(salidaBruta);
                // A pair across midnight is apart by the hours through midnight.
                double separacion = salidaBruta - entradaBruta;
                if (separacion < 0)
                    separacion += 24;
                if (HorasAlMenos(separacion, cuantificacion))
                    HorasActividad += E > S ? S + 24 - E : S - E;
                if (!paradaEsPresencia)
                    HorasActividad -= TiempoParada(SP, FP, turno, HorasCentesimalesAHora(E), HorasCentesimalesAHora(S));
            }
        }
        // The incidences of the day, once per code.
        QList<int> codigos;
        for (const MarcajeLeido& m : marcajes) {
            const bool ausencia = m.TipoMarcaje == kIncidencia;
            // A stop is taken up at its end punch, since without an end it has no hours. A code
            // already listed is skipped, because one call below sums its stops and absences of
            // that date together and a second would count them twice.
            if ((!ausencia && m.TipoMarcaje != QLatin1String("Final Parada")) || codigos.contains(m.CodigoIncidencia))
                continue;
            codigos << m.CodigoIncidencia;
            // Asked for the punch's own date, which in a night can differ from Fecha.
            const double h = CalculaHorasIncidencia(CodigoOperario, TDateTime(m.Fecha), TDateTime(m.Fecha),
                                                    m.CodigoIncidencia, MultiploHorasIncidencia);
            // DesencadenaListaIncidencias splits this text again further down, so the three fields
            // and their order have to stay in step with it.
            ListaIncidencias << QString::number(m.CodigoIncidencia) + QLatin1Char(';') + FormatFloat(QStringLiteral("#.###,##"), h)
                                    + QLatin1Char(';') + (ausencia ? QStringLiteral("Ausencia") : QStringLiteral("Parada"));
        }
        HorasActividad = AplicarMultiplo(HorasActividad, MultiploHorasActividad, 0);
        HorasImputadas = 0;
        const bool contarImputables = ParametroPresencia(QStringLiteral("ContarIncImputables")) == QLatin1String("SI");
        const bool contarNoImputables = ParametroPresencia(QStringLiteral("ContarIncNoImputables")) == QLatin1String("SI");
        // as_const keeps the range loop from detaching the list, which Qt would do for a container
        // that is not const.
        for (const QString& entrada : std::as_const(ListaIncidencias)) {
            int codigo = 0;
            QString descripcion, tipo;
            bool imputable = false;
            double horas = 0, maximo = 0;
            DesencadenaListaIncidencias(entrada, codigo, descripcion, imputable, tipo, horas, maximo);
            double anterior = 0, posterior = 0;
            bool guardar = false;
            AcumuladoIncidencia(CodigoOperario, codigo, Fecha, MultiploHorasIncidencia, anterior, posterior, guardar);
            // Absences always count; the two parameters decide only about stops, by whether the
            // incidence is imputable.
            const bool cuenta = tipo == QLatin1String("Ausencia") || (contarImputables && imputable)
                                || (contarNoImputables && !imputable);
            if (cuenta) {
                // With a maximum of 40, 35 hours before and 3 since, 2 remain: an incidence of 4
                // hours imputes 2. A maximum of 0 leaves nothing to impute.
                const double resto = maximo - anterior - posterior;
                if (resto > 0)
                    HorasImputadas += std::min(horas, resto);
            }
            // The full hours are stored, also those over the maximum or not counted. The edit
            // relies on the table still standing on the row AcumuladoIncidencia found. Working out
            // the same day twice with the statistics open adds its hours twice.
            if (guardar) {
                TemporalIncidencias->Edit();
                TemporalIncidencias->FieldByName(QStringLiteral("HorasAcumuladasPost"))->SetAsFloat(posterior + horas);
                TemporalIncidencias->Post();
            }
        }
        // Taken before the imputed hours and the supplement are added, so presence holds only time
        // from punches.
        HorasPresencia = HorasActividad;
        HorasActividad += HorasImputadas;
        // The minimum is compared with the activity including imputed hours, so an imputed absence
        // can help to earn the supplement.
        EsDiaConTiempoSuplementario = HorasAlMenos(HorasActividad, minReq) && supl != 0;
        if (EsDiaConTiempoSuplementario)
            HorasActividad += supl;
    }
    // Reckoned before the adjustment below, so raising a variable day to its full shift does not
    // change the extra hours.
    HorasExtra = AplicarMultiplo(HorasActividad - HorasTurno, MultiploHorasExtra, 0);
    // A variable schedule forgives a shortfall within the tolerance: with a shift of 8, a
    // tolerance of 0.25 and 7.8 hours worked, 8.05 reaches 8 and the day counts as 8.
    if (variable && !HorasAlMenos(HorasActividad, HorasTurno)
        && HorasAlMenos(HorasActividad + ToleranciaHorarioEntrada, HorasTurno))
        HorasActividad = HorasTurno;
}

// ----------------------------------------------- presence between instants

double TMDPresencia::CalculaTiempoSegunMarcajes(int CodigoOperario, TDateTime FechaInicio, TDateTime HoraInicio,
                                                TDateTime FechaFinal, TDateTime HoraFinal)
{
    // A table that cannot be opened gives 0, which the caller cannot tell from no presence.
    if (!ModuloDatos || !ModuloDatos->AbrirEIniciarTablaOK(Marcaje) || !ModuloDatos->AbrirEIniciarTablaOK(Horario))
        return 0;
    CacheCalculo cache(*this);
    const double inicio = Dia(FechaInicio.value()), final = Dia(FechaFinal.value());
    const qint64 hInicio = Segundos(HoraInicio), hFinal = Segundos(HoraFinal);
    // The items: the kept punches in time order, with a start and an end
    // standing in for a missing entry or exit.
    struct Item {
        double Fecha = 0;
        double Hora = 0;
        bool Entrada = false;
        int NumeroHorario = 0;
    };
    std::vector<Item> items;
    for (const MarcajeLeido& m : LeerMarcajes(QStringLiteral("SELECT Numero, Fecha, Hora, TipoMarcaje, NumeroHorario FROM MARCAJE "
                                                            "WHERE CodigoOperario = ")
                                                 + QString::number(CodigoOperario)
                                                 + QStringLiteral(" AND TipoMarcaje IN ('Entrada', 'Salida') AND ")
                                                 + RangoDia(inicio, final) + QStringLiteral(" ORDER BY Fecha, Hora, Numero"))) {
        // The hour limits apply only on the first and the last day; days between are taken whole.
        // A punch exactly on a limit is kept.
        if ((m.Fecha == inicio && Segundos(m.Hora) < hInicio) || (m.Fecha == final && Segundos(m.Hora) > hFinal))
            continue;
        items.push_back({m.Fecha, m.Hora, m.TipoMarcaje == kEntrada, m.NumeroHorario});
    }
    const Item itemInicio{inicio, HoraRedondeada(HoraInicio), true,
                          CalculaNumeroHorario(CodigoOperario, TDateTime(inicio), HoraInicio, HoraInicio)};
    // This has to come before the next test, which calls back() and needs at least one item. With
    // no punches kept, start and end are both added and form one pair.
    if (items.empty() || !items.front().Entrada)
        items.insert(items.begin(), itemInicio);
    if (items.back().Entrada)
        items.push_back({final, HoraRedondeada(HoraFinal), false,
                         CalculaNumeroHorario(CodigoOperario, TDateTime(final), HoraFinal, HoraFinal)});
    const double tolerancia = ParametroPresenciaNumero(QStringLiteral("ToleranciaHorarioEntrada"));
    // T is the total, A the hours of the day being walked, and E the hour of the open entry, with
    // 0 standing for none.
    double T = 0, A = 0, E = 0;
    bool noche = false, arrastre = false, extendido = false;
    double L = final;
    FilaHorario horario;  // the schedule of the last item that had one
    bool hayHorario = false;
    std::size_t k = 0;
    for (double d = inicio; d <= L; d += 1) {
        for (; k < items.size() && items[k].Fecha <= d; ++k) {
            const Item& it = items[k];
            if (it.Fecha != d)
                continue;
            const qint64 hora = Segundos(it.Hora);
            // The first punch after 12:00 that follows a night closes it: its hours go to the
            // total and an entry left open is dropped, so it cannot pair with an exit of the new
            // evening.
            if (arrastre && hora > kMediodia) {
                T += A;
                A = 0;
                E = 0;
                arrastre = false;
            }
            FilaHorario h;
            if (it.NumeroHorario != 0 && LeerHorario(it.NumeroHorario, h)) {
                horario = h;
                hayHorario = true;
            }
            // Follows the last punch seen, so at the end of the day it tells whether a night shift
            // was under way after 12:00.
            if (hayHorario)
                noche = horario.EsNocturno() && hora > kMediodia;
            const bool variable = hayHorario && horario.TipoHorario == QLatin1String("Variable");
            if (it.Entrada) {
                qint64 e = hora;
                // Time before the schedule does not count: with periods 8-13 and 15-18, an entry
                // at 7:45 becomes 8:00 and one at 14:10 becomes 15:00. A second period starting at
                // 0 never matches the gap test. Variable schedules keep the real time.
                if (hayHorario && !variable) {
                    if (e < Segundos(horario.HoraInicio1))
                        e = Segundos(horario.HoraInicio1);
                    else if (e > Segundos(horario.HoraFinal1) && e < Segundos(horario.HoraInicio2))
                        e = Segundos(horario.HoraInicio2);
                }
                E = AplicarToleranciaEntrada(hayHorario ? horario.Numero : 0, TDateTime(double(e) / kSegundosDia), tolerancia);
            } else if (E != 0) {
                qint64 x = hora;
                // An exit before the start is moved up as its entry was. Otherwise an entry moved
                // to 8:00 with an exit at 7:50 would look like a pair across midnight and add
                // almost 24 hours. A night is left alone, as its exit normally lies before its
                // start hour.
                if (hayHorario && !horario.EsNocturno() && x < Segundos(horario.HoraInicio1))
                    x = Segundos(horario.HoraInicio1);
                const double Xh = double(x) / 3600.0;
                // An entry later than the exit means midnight was passed: from 22 to 6 gives 24 -
                // 22 + 6 = 8.
                A += E > Xh ? 24 - E + Xh : Xh - E;
                if (hayHorario)
                    A -= TiempoParada(TDateTime(horario.HoraInicioParada), TDateTime(horario.HoraFinalParada), horario.TipoTurno,
                                      HorasCentesimalesAHora(E), HorasCentesimalesAHora(Xh));
                E = 0;
            }
        }
        // The day's hours are added once: a night keeps its open entry for
        // the next day, not hours already counted.
        T += A;
        A = 0;
        arrastre = noche;
        if (d == L && E != 0 && !extendido) {
            L += 1;
            extendido = true;
        }
    }
    return RedondearDecimales(T, 2);
}

// ----------------------------------------------------- presence in a band

double TMDPresencia::HorasPresencia(const QString& DesdeHora, const QString& HastaHora, int CodigoOperario, TDateTime Fecha)
{
    TDateTime desde(0), hasta(0);
    // Text that cannot be read as a time becomes 0:00. As the upper limit this carries the band
    // over to the midnight that ends the day.
    if (!TryStrToDateTime(DesdeHora.trimmed(), desde))
        desde = TDateTime(0);
    if (!TryStrToDateTime(HastaHora.trimmed(), hasta))
        hasta = TDateTime(0);
    return HorasPresenciaFranja(desde, hasta, CodigoOperario, Fecha);
}

// Works in whole seconds and turns them into hours only on return, so sums and comparisons are
// exact. The punches count as they are, without rounding, tolerance or schedule.
double TMDPresencia::HorasPresenciaFranja(TDateTime DesdeHora, TDateTime HastaHora, int CodigoOperario, TDateTime Fecha)
{
    const qint64 Dh = Segundos(DesdeHora), Hh = Segundos(HastaHora);
    const double dia = Dia(Fecha.value());
    const QString operario = QString::number(CodigoOperario);
    const QString D = ValorASQL(VarFromDateTime(TDateTime(double(Dh) / kSegundosDia)));
    const QString H = ValorASQL(VarFromDateTime(TDateTime(double(Hh) / kSegundosDia)));
    QString condicion;
    // A band such as 22:00 to 6:00 takes the punches from 22:00 on its date and up to 6:00 on the
    // next. Both ends are included.
    if (Hh > Dh)
        condicion = QStringLiteral("Fecha = ") + FechaSQL(dia) + QStringLiteral(" AND Hora BETWEEN ") + D + QStringLiteral(" AND ") + H;
    else
        condicion = QStringLiteral("((Fecha = ") + FechaSQL(dia) + QStringLiteral(" AND Hora >= ") + D + QStringLiteral(") OR (Fecha = ")
                    + FechaSQL(dia + 1) + QStringLiteral(" AND Hora <= ") + H + QStringLiteral("))");
    // Incidence punches add no hours, but they keep the list from being empty and, standing last,
    // keep the time up to the band's end from being added.
    const std::vector<MarcajeLeido> marcajes = LeerMarcajes(
        QStringLiteral("SELECT Numero, Fecha, Hora, TipoMarcaje FROM MARCAJE WHERE CodigoOperario = ") + operario
                  + QStringLiteral(" AND TipoMarcaje IN ('Entrada', 'Salida', 'Incidencia') AND ") + condicion
                  + QStringLiteral(" ORDER BY Fecha, Hora, Numero"));
    // A band across midnight ends on the next day.
    auto hasta24 = [](qint64 desde, qint64 hasta) { return hasta < desde ? hasta + D2 : hasta; };
    if (marcajes.empty()) {
        // With no punch inside the band, the last one before it that day decides: after an entry
        // the operator is in for the whole band, so 22:00 to 6:00 gives 8 hours; after anything
        // else, or nothing, it gives 0.
        const std::vector<MarcajeLeido> ultimo = LeerMarcajes(
            QStringLiteral("SELECT TOP 1 Hora, TipoMarcaje FROM MARCAJE WHERE  CodigoOPerario = ") + operario
                      + QStringLiteral(" AND Fecha = ") + FechaSQL(dia) + QStringLiteral(" AND Hora < ") + D
                      + QStringLiteral(" ORDER BY Hora DESC"));
        if (!ultimo.empty() && ultimo.front().TipoMarcaje == kEntrada)
            return double(hasta24(Dh, Hh) - Dh) / 3600.0;
        return 0;
    }
    // C is where the current stretch of presence begins. It starts at the band's start, so an exit
    // with no entry before it counts from there. In a band 8-14 with an exit at 10 and an entry at
    // 12, the exit adds 2 hours and the open entry another 2 up to the end.
    qint64 C = Dh;
    qint64 total = 0;
    for (const MarcajeLeido& m : marcajes) {
        const qint64 t = Segundos(m.Hora);
        if (m.TipoMarcaje == kSalida)
            total += hasta24(C, t) - C;
        else if (m.TipoMarcaje == kEntrada)
            C = t;
    }
    if (marcajes.back().TipoMarcaje == kEntrada)
        total += hasta24(C, Hh) - C;
    return double(total) / 3600.0;
}

double TMDPresencia::HorasAusencia(const QString&, const QString&, int, TDateTime) { return 0; }

bool TMDPresencia::OperarioPresente(int, TDateTime, TDateTime) { return true; }

// Tells whether LECTURA already holds a reading of the same operator and type within
// DepurarMarcajes seconds before or after. The limits are included, so a reading already stored
// would match itself; ask before storing it.
bool TMDPresencia::HayCopiaMarcaje(int CodigoOperario, TDateTime Fecha, TDateTime Hora, const QString& TipoMarcaje)
{
    const int N = int(ParametroPresenciaNumero(QStringLiteral("DepurarMarcajes")));
    // Zero or a negative value turns the check off.
    if (N <= 0)
        return false;
    // The window is split into whole days, which move the date, and a rest, which moves the time:
    // 90000 seconds are 1 day and 1 hour. With 120 seconds both dates are the same, and a punch at
    // 8:00:00 looks from 7:58:00 to 8:02:00.
    const int dias = N / 86400;
    const double t = double(N % 86400) / kSegundosDia;
    const double dia = Dia(Fecha.value());
    const QString D1 = FechaSQL(dia - dias), D2s = FechaSQL(dia + dias);
    const QString H1 = ValorASQL(VarFromDateTime(TDateTime(HoraRedondeada(Hora) - t)));
    const QString H2 = ValorASQL(VarFromDateTime(TDateTime(HoraRedondeada(Hora) + t)));
    return bd::Numero(QStringLiteral("SELECT COUNT(*) FROM LECTURA   WHERE CodigoOperario = ") + QString::number(CodigoOperario)
                          + QStringLiteral("  AND TipoMarcaje = ? AND ((Fecha = ") + D1 + QStringLiteral(" AND Hora >= ") + H1
                          + QStringLiteral(") OR Fecha > ") + D1 + QStringLiteral(") AND ((Fecha = ") + D2s
                          + QStringLiteral(" AND Hora <= ") + H2 + QStringLiteral(") OR Fecha < ") + D2s + QStringLiteral(")"),
                      {TipoMarcaje}, kDatabase)
           > 0;
}
