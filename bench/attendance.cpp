// The operator code interchange and the calendar copies on a started program,
// each against the plain statements that do the same work:
//   - one pair over 100,000 rows that reference the operator, against the same
//     rows changed by 100,000 by-key UPDATEs (prepared, one transaction);
//   - one calendar year copied to 100 calendars, against the same 36,500 rows
//     written by plain INSERTs (prepared, one transaction);
//   - the interchange window's table of pairs: a swap of origins and
//     destinations and a shift of every destination over 4,000 pairs, against
//     the same over 1,000 (the counters "ratio_*": linear growth is 4).
// Both backends (PostgreSQL with the test server's VOSKELT_PG_* variables).
#include "bench/BenchProgram.h"
#include "attendance/CalendarioAnual.h"
#include "attendance/IntercambioOperarios.h"
#include "attendance/TfPRESIOPE.h"
#include "components/QZLTable.h"
#include "components/QZLDatabase.h"
#include "components/Transaccion.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/helpers/Ficheros.h"
#include "genew/helpers/Enmascarado.h"
#include "genew/framework/Aplicacion.h"
#include "genew/framework/AjustesArranque.h"
#include "genew/framework/TfGENEINIC.h"
#include "platform/core/Interaction.h"
#include "platform/data/Fields.h"
#include "platform/db/Connection.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>

namespace {

// Shared by the interchange and its by-key baseline, as kCalendarios is by the copy and the plain
// inserts, so that both sides of a comparison handle the same number of rows.
constexpr int kReferencias = 100000;
constexpr int kCalendarios = 100;

using benchsupport::havePg;
using benchsupport::Program;

// A false return has already marked the run as skipped; the caller must return before it builds a
// Program on a server that is not there.
bool preparado(benchmark::State& st, bool pg)
{
    if (pg && !havePg()) {
        st.SkipWithError("no PostgreSQL server (VOSKELT_PG_*)");
        return false;
    }
    return true;
}

// REFOPER holds the operator 12 in every one of its rows.
void referencias(Program& p)
{
    TModuloDatos::EjecutarSentenciaSQL("CREATE TABLE REFOPER (Id int NOT NULL PRIMARY KEY, CodigoOperario smallint)");
    TModuloDatos::EjecutarSentenciaSQL("INSERT INTO OPERARIO (Codigo, Nombre) VALUES (12, 'Ana')");
    db::Connection* c = p.c();
    // The rows go in under one transaction, outside the timed loops of both benchmarks that call
    // this.
    c->beginTransaction();
    for (int i = 1; i <= kReferencias; ++i)
        c->exec("INSERT INTO REFOPER (Id, CodigoOperario) VALUES (?, 12)", {i});
    c->commit();
}

void BM_InterchangePair(benchmark::State& st)
{
    const bool pg = st.range(0) == 1;
    if (!preparado(st, pg))
        return;
    Program p(pg);
    referencias(p);
    intercambio::TIntercambio t(QStringLiteral("REFOPER/C/1/Id/ftInteger/0/*/\r\nREFOPER/C/2/CodigoOperario/ftSmallint/0/NO/\r\n"));
    int origen = 12, destino = 40;
    for (auto _ : st) {
        // The transaction opens and commits inside the timed loop, as in BM_ByKeyUpdates, so both
        // pay for a commit. Commit is not tried when the pair itself fails.
        TTransaccion tr(QStringLiteral("Database"));
        if (!t.ProcesarEquivalencia(origen, destino) || !tr.Commit()) {
            st.SkipWithError("the pair failed");
            break;
        }
        // The codes trade places so that the next iteration again finds every row to change: 12
        // becomes 40, then 40 becomes 12. With a fixed pair, the second iteration would find no
        // operator 12 left.
        std::swap(origen, destino);
    }
    st.SetLabel(pg ? "PostgreSQL" : "SQLite");
    st.SetItemsProcessed(st.iterations() * kReferencias);
}

void BM_ByKeyUpdates(benchmark::State& st)
{
    const bool pg = st.range(0) == 1;
    if (!preparado(st, pg))
        return;
    Program p(pg);
    referencias(p);
    db::Connection* c = p.c();
    int destino = 40;
    for (auto _ : st) {
        c->beginTransaction();
        for (int i = 1; i <= kReferencias; ++i)
            c->exec("UPDATE REFOPER SET CodigoOperario = ? WHERE Id = ?", {destino, i});
        // The operator's own record changes too, as part of the interchange being matched. The old
        // code is whichever of the two destino is not: with destino 40 the record is found under
        // 12.
        c->exec("UPDATE OPERARIO SET Codigo = ? WHERE Codigo = ?", {destino, destino == 40 ? 12 : 40});
        c->commit();
        destino = destino == 40 ? 12 : 40;
    }
    st.SetLabel(pg ? "PostgreSQL" : "SQLite");
    st.SetItemsProcessed(st.iterations() * kReferencias);
}

// Calendar 1 holds the year 2025.
void anio(Program& p)
{
    // Running a statement through the service makes the table; the inserts below go straight to
    // the connection and need it there.
    TModuloDatos::EjecutarSentenciaSQL("SELECT COUNT(*) FROM CALENDAR");
    db::Connection* c = p.c();
    c->beginTransaction();
    // The loop stops when the date leaves 2025, after 365 rows, the figure the item counts of both
    // calendar benchmarks rely on.
    for (QDate d(2025, 1, 1); d.year() == 2025; d = d.addDays(1)) {
        const calendario::Dia x = calendario::DiaNuevo(d, 1);
        c->exec("INSERT INTO CALENDAR (Codigo, Fecha, EsDiaTrabajado, EsDiaFestivo, EsDiaVacaciones, EsDiaPuente, NumeroHorario) "
                "VALUES (1, ?, ?, ?, ?, ?, ?)",
                {QDateTime(d, QTime(0, 0)), x.EsDiaTrabajado, x.EsDiaFestivo, x.EsDiaVacaciones, x.EsDiaPuente, x.NumeroHorario});
    }
    c->commit();
}

void BM_CalendarCopy(benchmark::State& st)
{
    const bool pg = st.range(0) == 1;
    if (!preparado(st, pg))
        return;
    Program p(pg);
    anio(p);
    QList<int> destinos;
    // Targets are calendars 2 to 101; calendar 1 is the source and must stay out of the list.
    for (int c = 2; c <= kCalendarios + 1; ++c)
        destinos << c;
    // The targets are the same in each iteration, so from the second one on the copy meets
    // calendars that already hold the year.
    for (auto _ : st)
        if (!calendario::DuplicarAnio(1, 2025, destinos)) {
            st.SkipWithError("the copy failed");
            break;
        }
    st.SetLabel(pg ? "PostgreSQL" : "SQLite");
    st.SetItemsProcessed(st.iterations() * kCalendarios * 365);
}

void BM_PlainInserts(benchmark::State& st)
{
    const bool pg = st.range(0) == 1;
    if (!preparado(st, pg))
        return;
    Program p(pg);
    anio(p);
    db::Connection* c = p.c();
    struct Fila {
        QDateTime fecha;
        calendario::Dia d;
    };
    // The year's rows are worked out once before the loop, so the timing covers the statements and
    // not DiaNuevo.
    std::vector<Fila> filas;
    for (QDate d(2025, 1, 1); d.year() == 2025; d = d.addDays(1))
        filas.push_back({QDateTime(d, QTime(0, 0)), calendario::DiaNuevo(d, 1)});
    for (auto _ : st) {
        c->beginTransaction();
        // Removes the rows of the iteration before, which would otherwise be written twice, and
        // spares calendar 1. It belongs to the timed transaction.
        c->exec("DELETE FROM CALENDAR WHERE Codigo >= 2");
        for (int cal = 2; cal <= kCalendarios + 1; ++cal)
            for (const Fila& f : filas)
                c->exec("INSERT INTO CALENDAR (Codigo, Fecha, EsDiaTrabajado, EsDiaFestivo, EsDiaVacaciones, EsDiaPuente, "
                        "NumeroHorario) VALUES (?, ?, ?, ?, ?, ?, ?)",
                        {cal, f.fecha, f.d.EsDiaTrabajado, f.d.EsDiaFestivo, f.d.EsDiaVacaciones, f.d.EsDiaPuente,
                         f.d.NumeroHorario});
        c->commit();
    }
    st.SetLabel(pg ? "PostgreSQL" : "SQLite");
    st.SetItemsProcessed(st.iterations() * kCalendarios * 365);
}

// The window's swap and shift over n pairs, in ms: the pairs are loaded from a
// file as destination;origin, so that the swap makes each a pair its check
// takes (an operator as origin, a code no operator has as destination), and
// the shift adds 1 to every destination.
struct TiemposPares {
    // Both times are set to -1 when the result of the run is wrong, so a caller needs to test only
    // one of them.
    double swap = 0, shift = 0;
};
TiemposPares paresIntercambio(Program& p, int n)
{
    QByteArray texto;
    // For i = 0 the line is "5000;1": after the swap, origin 1 has destination 5000, and the shift
    // makes it 5001. The last line, i = n - 1, ends with origin n and destination 5000 + n.
    for (int i = 0; i < n; ++i)
        texto += QByteArray::number(5000 + i) + ";" + QByteArray::number(1 + i) + "\r\n";
    const QString archivo = p.dir.filePath(QStringLiteral("PARES.TXT"));
    QFile f(archivo);
    // Truncate matters because the runs of 1,000 and 4,000 pairs write to the same file name.
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(texto);
    f.close();
    // Stands in for the user while the window works. The file name and the answer must each be
    // queued before the call that asks for them.
    ScriptedInteraction user;
    ScopedInteraction usar(user);
    TfPRESIOPE v;
    user.file(archivo);
    v.ImportarTexto();
    TiemposPares r;
    QElapsedTimer t;
    t.start();
    v.IntercambiarOrigenDestino();
    r.swap = double(t.nsecsElapsed()) / 1e6;
    // Queued between the two measurements, so it counts in neither.
    user.answer(QStringLiteral("P"), QStringLiteral("1"));
    t.restart();
    v.AgregarCifra();
    r.shift = double(t.nsecsElapsed()) / 1e6;
    auto destino = [&](int origen) {
        // A missing origin gives 0, which no expected destination equals, so the check below fails
        // instead of reading whatever record is current.
        return v.Temporal->FindKey({QString::number(origen)})
                   ? v.Temporal->FieldByName(QStringLiteral("DatoDestino"))->AsInteger()
                   : 0;
    };
    // A fast run counts only if its work was done: all n pairs are still there, no unforeseen
    // question came up, and the first and last pairs hold their swapped and shifted destinations.
    if (v.Temporal->RecordCount() != n || !user.unexpected.isEmpty() || destino(1) != 5001 || destino(n) != 5000 + n)
        r.swap = r.shift = -1;
    return r;
}

void BM_InterchangePairsTable(benchmark::State& st)
{
    const bool pg = st.range(0) == 1;
    if (!preparado(st, pg))
        return;
    Program p(pg);
    TModuloDatos modulo;
    TModuloDatos::EjecutarSentenciaSQL("SELECT COUNT(*) FROM OPERARIO");  // made on first use
    db::Connection* c = p.c();
    c->beginTransaction();
    // Operators 1 to 4000 cover the origins of the larger run. Destinations lie from 5000 to 9000
    // across both steps, so none of them is an existing operator; raising the pair count past 4000
    // needs more operators here.
    for (int i = 1; i <= 4000; ++i)
        c->exec("INSERT INTO OPERARIO (Codigo, Nombre) VALUES (?, 'Operario')", {i});
    c->commit();
    // Starts far above a real time, so the first measurement always replaces it. Swap and shift
    // keep their minimum separately and may come from different iterations.
    TiemposPares pocos{1e300, 1e300}, muchos{1e300, 1e300};
    for (auto _ : st) {
        const TiemposPares a = paresIntercambio(p, 1000), b = paresIntercambio(p, 4000);
        if (a.swap < 0 || b.swap < 0) {
            st.SkipWithError("the pairs were not all swapped and shifted");
            break;
        }
        pocos = {std::min(pocos.swap, a.swap), std::min(pocos.shift, a.shift)};
        muchos = {std::min(muchos.swap, b.swap), std::min(muchos.shift, b.shift)};
    }
    st.counters["swap_ms_1000"] = pocos.swap;
    st.counters["swap_ms_4000"] = muchos.swap;
    st.counters["shift_ms_1000"] = pocos.shift;
    st.counters["shift_ms_4000"] = muchos.shift;
    st.counters["ratio_swap"] = muchos.swap / pocos.swap;
    st.counters["ratio_shift"] = muchos.shift / pocos.shift;
    st.SetLabel(pg ? "PostgreSQL" : "SQLite");
}

// Argument 0 selects SQLite and 1 PostgreSQL. Preparation sits before each benchmark's loop, so
// the fixed iterations share one database and must leave it ready for the next.
BENCHMARK(BM_InterchangePair)->Arg(0)->Arg(1)->Iterations(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ByKeyUpdates)->Arg(0)->Arg(1)->Iterations(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CalendarCopy)->Arg(0)->Arg(1)->Iterations(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainInserts)->Arg(0)->Arg(1)->Iterations(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InterchangePairsTable)->Arg(0)->Arg(1)->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return benchsupport::RunProgramBenchmarks(argc, argv); }
