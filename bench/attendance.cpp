// The operator code interchange and the calendar copies on a started program,
// each against the plain statements that do the same work:
//   - one pair over 100,000 rows that reference the operator, against the same
//     rows changed by 100,000 by-key UPDATEs (prepared, one transaction);
//   - one calendar year copied to 100 calendars, against the same 36,500 rows
//     written by plain INSERTs (prepared, one transaction).
// Both backends (PostgreSQL with the test server's VOSKELT_PG_* variables).
#include "bench/BenchProgram.h"
#include "attendance/CalendarioAnual.h"
#include "attendance/IntercambioOperarios.h"
#include "components/QZLDatabase.h"
#include "components/Transaccion.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/helpers/Ficheros.h"
#include "genew/helpers/Enmascarado.h"
#include "genew/framework/Aplicacion.h"
#include "genew/framework/AjustesArranque.h"
#include "genew/framework/TfGENEINIC.h"
#include "platform/core/Interaction.h"
#include "platform/db/Connection.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int kReferencias = 100000;
constexpr int kCalendarios = 100;

using benchsupport::havePg;
using benchsupport::Program;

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
        TTransaccion tr(QStringLiteral("Database"));
        if (!t.ProcesarEquivalencia(origen, destino) || !tr.Commit()) {
            st.SkipWithError("the pair failed");
            break;
        }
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
    TModuloDatos::EjecutarSentenciaSQL("SELECT COUNT(*) FROM CALENDAR");
    db::Connection* c = p.c();
    c->beginTransaction();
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
    for (int c = 2; c <= kCalendarios + 1; ++c)
        destinos << c;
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
    std::vector<Fila> filas;
    for (QDate d(2025, 1, 1); d.year() == 2025; d = d.addDays(1))
        filas.push_back({QDateTime(d, QTime(0, 0)), calendario::DiaNuevo(d, 1)});
    for (auto _ : st) {
        c->beginTransaction();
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

BENCHMARK(BM_InterchangePair)->Arg(0)->Arg(1)->Iterations(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ByKeyUpdates)->Arg(0)->Arg(1)->Iterations(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CalendarCopy)->Arg(0)->Arg(1)->Iterations(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainInserts)->Arg(0)->Arg(1)->Iterations(4)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return benchsupport::RunProgramBenchmarks(argc, argv); }
