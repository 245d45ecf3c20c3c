// The irregularities search through the program, over document links whose
// texts no record's key matches as the server writes it: an operator
// calendar of n days keyed by an operator and a date that holds fractions of
// a second, with n links under each day's key cut at the second (the text an
// earlier version filed its documents under, which the day's windows show)
// and n links under texts of no record (orphans). At 1,000 and 4,000 days on
// each backend: the statements the search runs (`statements`), which must
// not grow with the links but by one typed look-up per hundred of them, and
// its time (`ms`, `ms_per_link`).
#include "bench/BenchProgram.h"
#include "components/QZLDatabase.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/dialogs/BusquedaIrregularidades.h"
#include "genew/framework/TfGENEINIC.h"
#include "platform/db/Connection.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

using benchsupport::havePg;
using benchsupport::Program;

struct Empresa {
    Program p;
    TModuloDatos modulo;
    db::Connection* c;
    explicit Empresa(bool pg) : p(pg, QStringLiteral("H")), c(fGENEINIC->Database->Handle())
    {
        for (const char* t : {"CALENOPE", "DOCUTRON", "BLOBTAB", "SERIE"})
            fGENEINIC->CreacionTablaSQLOk(QString::fromLatin1(t), QStringLiteral("Database"), QString());
        c->refreshSchema();
    }
    // n days of operator 1, 10:30:00.250 of each, and the links.
    void llenar(int n)
    {
        c->exec(QStringLiteral("DELETE FROM CALENOPE"));
        c->exec(QStringLiteral("DELETE FROM DOCUTRON"));
        c->beginTransaction();
        const QDate inicio(2020, 1, 1);
        for (int i = 0; i < n; ++i) {
            const QDate dia = inicio.addDays(i);
            c->exec(QStringLiteral("INSERT INTO CALENOPE (CodigoOperario, Fecha) VALUES (1, ?)"),
                    {QDateTime(dia, QTime(10, 30, 0, 250))});
            const QString cortada = dia.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" 10:30:00");
            c->exec(QStringLiteral("INSERT INTO DOCUTRON (NombreTabla, ClaveTabla, Nombre) VALUES ('CALENOPE', ?, 'doc')"),
                    {QStringLiteral("1|") + cortada});
            c->exec(QStringLiteral("INSERT INTO DOCUTRON (NombreTabla, ClaveTabla, Nombre) VALUES ('CALENOPE', ?, 'doc')"),
                    {QStringLiteral("2|") + cortada});
        }
        c->commit();
    }
};

void BM_OrphanDocumentKeys(benchmark::State& st)
{
    const bool pg = st.range(0) != 0;
    const int n = int(st.range(1));
    st.SetLabel(pg ? "PostgreSQL" : "SQLite");
    if (pg && !havePg()) {
        st.SkipWithError("no PostgreSQL server (VOSKELT_PG_*)");
        return;
    }
    // The program runs one installation at a time: its own for each run.
    auto e = std::make_unique<Empresa>(pg);
    e->llenar(n);
    irregularidades::Opciones o;
    o.objetos = o.series = false;
    irregularidades::RegistrosDelPrograma registros;
    int sentencias = 0;
    const int escucha = db::AddStatementListener([&](const db::StatementLogEntry&) { ++sentencias; });
    double ns = 0;
    for (auto _ : st) {
        QElapsedTimer t;
        t.start();
        const QString informe = irregularidades::Buscar(*e->c, o, nullptr, nullptr, &registros);
        ns += double(t.nsecsElapsed());
        // Every orphan listed ("CALENOPE/2/..."), and no day's link.
        if (informe.count(QStringLiteral("CALENOPE/2/")) != n || informe.contains(QStringLiteral("CALENOPE/1/")))
            st.SkipWithError("the orphans found are not those of no day");
    }
    db::RemoveStatementListener(escucha);
    const double veces = double(st.iterations());
    st.counters["statements"] = sentencias / veces;
    st.counters["ms"] = ns / veces / 1e6;
    st.counters["ms_per_link"] = ns / veces / 1e6 / (2 * n);
}
BENCHMARK(BM_OrphanDocumentKeys)
    ->ArgsProduct({{0, 1}, {1000, 4000}})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return benchsupport::RunProgramBenchmarks(argc, argv); }
