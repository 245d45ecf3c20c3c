// The time reckoning of the attendance module grows linearly with the span it
// covers. Each benchmark runs the same work over a short and a long span in
// one run and reports the ratio of their times:
//   - CalculaTiempoSegunCalendario over 365 days against 30 days (a day
//     schedule with a stop, the company calendar of 2025); the 30 days are the
//     mean of the year's twelve 30-day spans, so both sides read the same
//     days (one span repeated would keep its few statements warm in every
//     cache and look cheaper per day than it is);
//   - InicializarCalculoEstadistico for 50 operators and 10 incidences, with
//     4 punches a day and a weekly absence all year, at 31 December against
//     1 April.
// The ratio compares the fastest run of each span, so that a busy machine
// slowing one run does not decide it. Both backends (PostgreSQL with the test
// server's VOSKELT_PG_* variables).
#include "bench/BenchProgram.h"
#include "attendance/TMDPresencia.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/framework/TfGENEINIC.h"
#include "platform/core/Interaction.h"
#include "platform/db/Connection.h"

#include <QApplication>
#include <QDate>
#include <QElapsedTimer>
#include <algorithm>
#include <benchmark/benchmark.h>

namespace {

using benchsupport::havePg;
using benchsupport::Program;

constexpr int kOperarios = 50;
constexpr int kIncidencias = 10;

bool preparado(benchmark::State& st, bool pg)
{
    if (pg && !havePg()) {
        st.SkipWithError("no PostgreSQL server (VOSKELT_PG_*)");
        return false;
    }
    return true;
}

QDateTime fecha(QDate d) { return QDateTime(d, QTime(0, 0)); }
QDateTime hora(int h) { return QDateTime(QDate(1899, 12, 30), QTime(h, 0)); }
TDateTime dia(QDate d) { return TDateTime::fromQDate(d); }

struct Reckoning {
    Program p;
    TModuloDatos modulo;
    std::unique_ptr<TMDPresencia> md;
    db::Connection* c;
    explicit Reckoning(bool pg) : p(pg), c(fGENEINIC->Database->Handle())
    {
        // Statements through the services make the tables.
        for (const char* t : {"HORARIO", "CALENDAR", "CALENOPE", "OPERARIO", "INCIDENC", "MARCAJE", "PARAPRES"})
            TModuloDatos::EjecutarSentenciaSQL(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(t));
        c->exec("INSERT INTO PARAPRES (IdRegistro) VALUES (1)");
        c->exec("INSERT INTO HORARIO (Numero, TipoHorario, TipoTurno, HoraInicio1, HoraFinal1, HoraInicio2, HoraFinal2, "
                "HoraInicioParada, HoraFinalParada, NumeroHoras, Agrupacion) VALUES (1, 'Fijo', 'Diurno', ?, ?, ?, ?, ?, ?, 8, '')",
                {hora(8), hora(16), hora(0), hora(0), hora(12), QDateTime(QDate(1899, 12, 30), QTime(12, 30))});
        c->beginTransaction();
        for (QDate d(2025, 1, 1); d.year() == 2025; d = d.addDays(1))
            c->exec("INSERT INTO CALENDAR (Codigo, Fecha, EsDiaTrabajado, EsDiaFestivo, NumeroHorario) VALUES (1, ?, 'SI', 'NO', 1)",
                    {fecha(d)});
        for (int op = 1; op <= kOperarios; ++op)
            c->exec("INSERT INTO OPERARIO (Codigo, Nombre, CodigoCalendario) VALUES (?, 'Op', 1)", {op});
        for (int i = 1; i <= kIncidencias; ++i)
            c->exec("INSERT INTO INCIDENC (Codigo, Descripcion, Imputable, HorasMaximoAno) VALUES (?, 'Inc', 'SI', 40)", {i});
        c->commit();
        md = std::make_unique<TMDPresencia>();
    }
    // Four punches a day; on Mondays the morning is an absence.
    void marcajes()
    {
        c->beginTransaction();
        int n = 0;
        auto marcaje = [&](int op, QDate d, int h, const char* tipo, int inc) {
            c->exec("INSERT INTO MARCAJE (Numero, CodigoOperario, Fecha, Hora, TipoMarcaje, NumeroHorario, CodigoIncidencia) "
                    "VALUES (?, ?, ?, ?, ?, 1, ?)",
                    {++n, op, fecha(d), hora(h), QString::fromLatin1(tipo), inc});
        };
        for (int op = 1; op <= kOperarios; ++op)
            for (QDate d(2025, 1, 1); d.year() == 2025; d = d.addDays(1)) {
                if (d.dayOfWeek() == 1)
                    marcaje(op, d, 8, "Incidencia", 1 + (d.dayOfYear() / 7) % kIncidencias);
                else
                    marcaje(op, d, 8, "Entrada", 0);
                marcaje(op, d, 12, "Salida", 0);
                marcaje(op, d, 13, "Entrada", 0);
                marcaje(op, d, 17, "Salida", 0);
            }
        c->commit();
    }
};

void BM_TimeByCalendar(benchmark::State& st)
{
    const bool pg = st.range(0) == 1;
    if (!preparado(st, pg))
        return;
    Reckoning r(pg);
    const TDateTime inicio = dia(QDate(2025, 1, 1));
    double corto = 1e300, largo = 1e300;
    for (auto _ : st) {
        QElapsedTimer t;
        t.start();
        for (int k = 0; k < 12; ++k)
            benchmark::DoNotOptimize(r.md->CalculaTiempoSegunCalendario(1, inicio + 30.0 * k, TDateTime(10 / 24.0),
                                                                        inicio + 30.0 * k + 29.0, TDateTime(15 / 24.0)));
        corto = std::min(corto, double(t.nsecsElapsed()) / 12);
        t.restart();
        benchmark::DoNotOptimize(r.md->CalculaTiempoSegunCalendario(1, inicio, TDateTime(10 / 24.0), inicio + 364.0, TDateTime(15 / 24.0)));
        largo = std::min(largo, double(t.nsecsElapsed()));
    }
    st.counters["ms_30_days"] = corto / 1e6;
    st.counters["ms_365_days"] = largo / 1e6;
    st.counters["ratio"] = largo / corto;
    st.SetLabel(pg ? "PostgreSQL" : "SQLite");
}

void BM_IncidenceStatistics(benchmark::State& st)
{
    const bool pg = st.range(0) == 1;
    if (!preparado(st, pg))
        return;
    Reckoning r(pg);
    r.marcajes();
    double abril = 1e300, diciembre = 1e300;
    for (auto _ : st) {
        QElapsedTimer t;
        t.start();
        r.md->InicializarCalculoEstadistico(1, kOperarios, dia(QDate(2025, 4, 1)), 0);
        abril = std::min(abril, double(t.nsecsElapsed()));
        t.restart();
        r.md->InicializarCalculoEstadistico(1, kOperarios, dia(QDate(2025, 12, 31)), 0);
        diciembre = std::min(diciembre, double(t.nsecsElapsed()));
        if (!r.md->CalculoInicializado) {
            st.SkipWithError("the statistics were not built");
            break;
        }
    }
    r.md->FinalizarCalculoEstadistico();
    st.counters["ms_1_april"] = abril / 1e6;
    st.counters["ms_31_december"] = diciembre / 1e6;
    st.counters["ratio"] = diciembre / abril;
    st.SetLabel(pg ? "PostgreSQL" : "SQLite");
}

BENCHMARK(BM_TimeByCalendar)->Arg(0)->Arg(1)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IncidenceStatistics)->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return benchsupport::RunProgramBenchmarks(argc, argv); }
