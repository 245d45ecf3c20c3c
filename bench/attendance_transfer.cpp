// Turning readings into clock punches grows linearly with the readings
// pending: TraspasarMarcajes over 10,000 pending readings of 100 operators
// against 1,000 (half presence readings, half operation readings in start and
// end pairs), in one run, reporting the ratio of the fastest runs. The
// readings are set pending again and the punches removed between runs,
// outside the timing. Both backends (PostgreSQL with the test server's
// VOSKELT_PG_* variables).
#include "bench/BenchProgram.h"
#include "attendance/TMDPresencia.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/framework/TfGENEINIC.h"
#include "platform/db/Connection.h"

#include <QDate>
#include <QElapsedTimer>
#include <algorithm>
#include <benchmark/benchmark.h>

namespace {

using benchsupport::havePg;
using benchsupport::Program;

// With 10 and 100 readings per operator this gives the 1,000 and 10,000 readings named in the
// counters.
constexpr int kOperarios = 100;

QDateTime fecha(QDate d) { return QDateTime(d, QTime(0, 0)); }
// A time of day is stored on 30 December 1899, day zero of TDateTime. The argument is in seconds,
// so 8:00 is 8 * 3600.
QDateTime hora(int segundos) { return QDateTime(QDate(1899, 12, 30), QTime(0, 0).addSecs(segundos)); }

// p must stay the first member: the connection in c is taken from fGENEINIC once the program has
// started.
struct Transfer {
    Program p;
    TModuloDatos modulo;
    std::unique_ptr<TMDPresencia> md;
    db::Connection* c;
    explicit Transfer(bool pg) : p(pg), c(fGENEINIC->Database->Handle())
    {
        // Statements through the service make the tables, which the direct inserts below need.
        for (const char* t : {"HORARIO", "CALENDAR", "CALENOPE", "OPERARIO", "LECTURA", "MARCAJE", "PARAPRES", "ORDEN", "INCIDENC"})
            TModuloDatos::EjecutarSentenciaSQL(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(t));
        c->exec("INSERT INTO PARAPRES (IdRegistro, DiasHorizonte, DiasHorizonteHasta) VALUES (1, 40, 0)");
        c->exec("INSERT INTO HORARIO (Numero, TipoHorario, TipoTurno, HoraInicio1, HoraFinal1, HoraInicio2, HoraFinal2, "
                "HoraInicioParada, HoraFinalParada, NumeroHoras, Agrupacion) VALUES (1, 'Fijo', 'Diurno', ?, ?, ?, ?, ?, ?, 8, '')",
                {hora(8 * 3600), hora(16 * 3600), hora(0), hora(0), hora(0), hora(0)});
        // Each reading that lecturas writes names order 1, whether it is a presence or an
        // operation reading.
        c->exec("INSERT INTO ORDEN (Numero) VALUES (1)");
        c->beginTransaction();
        const QDate hoy = QDate::currentDate();
        // Writes 41 working days, from today back to day 40, in step with the 40 set in PARAPRES.
        // The oldest reading is 24 days back, so each reading has its calendar day.
        for (int k = 0; k <= 40; ++k)
            c->exec("INSERT INTO CALENDAR (Codigo, Fecha, EsDiaTrabajado, EsDiaFestivo, NumeroHorario) VALUES (1, ?, 'SI', 'NO', 1)",
                    {fecha(hoy.addDays(-k))});
        for (int op = 1; op <= kOperarios; ++op)
            c->exec("INSERT INTO OPERARIO (Codigo, Nombre, CodigoCalendario) VALUES (?, 'Op', 1)", {op});
        c->commit();
        md = std::make_unique<TMDPresencia>();
    }
    // n readings per operator over the last days, in pairs: each day two
    // presence readings and a start and end on order 1.
    void lecturas(int porOperario)
    {
        // Clearing the table first lets the numbering start again at 1 for each size.
        c->exec("DELETE FROM LECTURA");
        c->beginTransaction();
        int n = 0;
        const QDate hoy = QDate::currentDate();
        for (int op = 1; op <= kOperarios; ++op)
            for (int i = 0; i < porOperario; ++i) {
                // Four readings share a day: i = 0 to 3 fall today, 4 to 7 yesterday, and i = 99
                // falls 24 days back.
                const QDate d = hoy.addDays(-(i / 4));
                // Within a day, readings 0 and 1 are presence at 7:00 and 8:00, and 2 and 3 are
                // production at 9:00 and 10:00, so a start and its end always lie on one day.
                const bool presencia = (i / 2) % 2 == 0;
                c->exec("INSERT INTO LECTURA (Numero, CodigoOperario, Fecha, Hora, TipoMarcaje, NumeroOrden, NumeroSecuencia, "
                        "MarcajeTraspasado) VALUES (?, ?, ?, ?, ?, 1, 0, 'NO')",
                        {++n, op, fecha(d), hora(7 * 3600 + (i % 4) * 3600),
                         presencia ? QStringLiteral("Indefinido") : QStringLiteral("Produccion")});
            }
        c->commit();
    }
    // Undoes a transfer: without it a second call to medir would find nothing pending and measure
    // an empty run.
    void pendientes()
    {
        c->exec("DELETE FROM MARCAJE");
        c->exec("UPDATE LECTURA SET MarcajeTraspasado = 'NO'");
    }
    // Returns nanoseconds for the transfer alone, since the reset comes before the clock starts.
    // The counters use this figure; the benchmark's own time also includes the reset.
    double medir()
    {
        pendientes();
        QElapsedTimer t;
        t.start();
        md->TraspasarMarcajes(0);
        return double(t.nsecsElapsed());
    }
};

void BM_TraspasarMarcajes(benchmark::State& st)
{
    const bool pg = st.range(0) == 1;
    if (pg && !havePg()) {
        st.SkipWithError("no PostgreSQL server (VOSKELT_PG_*)");
        return;
    }
    Transfer t(pg);
    // The fastest run of each size is kept, starting from a value that the first measurement
    // replaces.
    double pocas = 1e300, muchas = 1e300;
    for (auto _ : st) {
        st.PauseTiming();
        t.lecturas(10);
        st.ResumeTiming();
        pocas = std::min(pocas, t.medir());
        st.PauseTiming();
        t.lecturas(100);
        st.ResumeTiming();
        muchas = std::min(muchas, t.medir());
        // The count is the first line of the returned text. A reading still pending means the
        // transfer did not do all its work, so its time is not reported as a result.
        const QString quedan = TModuloDatos::EjecutarSentenciaSQL("SELECT COUNT(*) FROM LECTURA WHERE MarcajeTraspasado = 'NO'");
        if (quedan.section("\r\n", 0, 0).toInt() != 0) {
            st.SkipWithError("readings left pending");
            break;
        }
    }
    st.counters["ms_1000_readings"] = pocas / 1e6;
    st.counters["ms_10000_readings"] = muchas / 1e6;
    st.counters["ratio"] = muchas / pocas;
    st.SetLabel(pg ? "PostgreSQL" : "SQLite");
}

BENCHMARK(BM_TraspasarMarcajes)->Arg(0)->Arg(1)->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return benchsupport::RunProgramBenchmarks(argc, argv); }
