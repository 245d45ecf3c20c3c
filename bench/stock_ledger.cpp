// The stock ledger: postings in date order (50 articles, every balance
// switch on) against raw autocommit INSERTs of the same rows; the batch
// regeneration of an article of 2,000 rows over 200 lots against one
// regeneration per combination (the walk each combination repeats) and
// against raw autocommit UPDATEs of the same rows; the batch regeneration of
// the postings' whole ledger against raw autocommit UPDATEs of its rows;
// both backends; the postings also inside one transaction of their caller.
// VOSKELT_BENCH_POSTINGS sets the postings and ledger rows. Several users:
// 8 processes of this program posting 500 movements each of the same five
// articles into one ledger at once (VOSKELT_BENCH_USERS, _USER_POSTINGS),
// and beside them one more regenerating one of the articles again and again
// (VOSKELT_BENCH_REGENERATING=0 leaves it out).
#include "bench/BenchProgram.h"
#include "components/QZLDatabase.h"
#include "components/QZLTable.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/helpers/Ficheros.h"
#include "genew/helpers/Enmascarado.h"
#include "genew/framework/Aplicacion.h"
#include "genew/framework/AjustesArranque.h"
#include "genew/framework/TfGENEINIC.h"
#include "platform/core/Interaction.h"
#include "platform/db/Connection.h"
#include "tests/support/TestSupport.h"
#include "warehouse/TMDAlmacen.h"
#include "warehouse/TMDAlmacenExt.h"

#include <QApplication>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

namespace {

using benchsupport::havePg;
using benchsupport::Program;


// 10,000 by default; VOSKELT_BENCH_POSTINGS asks for another size (100,000 is the target's).
const int kPostings = qEnvironmentVariableIsSet("VOSKELT_BENCH_POSTINGS") ? qEnvironmentVariableIntValue("VOSKELT_BENCH_POSTINGS")
                                                                           : 10000;
// Posting i goes to article i % 50, so 10,000 postings give each article 200 movements.
constexpr int kArticles = 50;

// A started program with an empty ledger, ready for postings. The order of the members matters: p
// comes first, so the program runs before the modules are made and before c takes its connection
// from fGENEINIC. Destruction goes the other way, so the modules are gone before the program ends.
struct Ledger {
    Program p;
    TModuloDatos modulo;
    TMDAlmacenExt ext;
    TMDAlmacen alm;
    db::Connection* c;
    explicit Ledger(bool pg) : p(pg), c(fGENEINIC->Database->Handle())
    {
        alm.PrecioMedio("A0");  // makes the ledger's tables
        c->exec("DELETE FROM PARAALMA");
        c->exec("INSERT INTO PARAALMA (IdRegistro, ControlAlmacenes, ControlNumeroLote, ControlVersion, "
                "ControlUbicaciones) VALUES (1, 'SI', 'SI', 'SI', 'SI')");
        // The settings row was replaced directly through the connection, behind the open dataset.
        // Closing and opening it makes the module read the new row.
        alm.Parametros->Close();
        alm.Parametros->Open();
        // Each article and its record in warehouse W1 exist before the first movement refers to
        // them.
        for (int a = 0; a < kArticles; ++a) {
            c->exec(QStringLiteral("INSERT INTO ARTICULO (Codigo) VALUES ('A%1')").arg(a));
            c->exec(QStringLiteral("INSERT INTO ALMACEN (CodigoArticulo, CodigoAlmacen) VALUES ('A%1', 'W1')").arg(a));
        }
        // The rows written straight into the table number themselves from 1, and later checks
        // count all rows, so the table has to start empty.
        c->exec("DELETE FROM MOVIMTO");
    }
};

// 200 movements a day from 1 January 2026: i = 0 to 199 fall on that day, i = 200 on the next, and
// i = 9,999 on 19 February.
TDateTime dia(int i) { return TDateTime::fromQDate(QDate(2026, 1, 1).addDays(i / 200)); }
// One movement a minute from 08:00, as a fraction of a day: i = 0 gives 28,800 / 86,400 and i =
// 199 gives 11:19. At i = 200 the time returns to 08:00 while dia moves to the next day, so date
// and time together rise with i.
TDateTime hora(int i) { return TDateTime((8 * 3600 + (i % 200) * 60) / 86400.0); }

// Returns true when the caller has to return at once, the run being already marked as skipped. The
// SQLite variants go on whether or not there is a server.
bool skipPg(benchmark::State& st, bool pg)
{
    if (pg && !havePg()) {
        st.SkipWithError("no PostgreSQL server (VOSKELT_PG_*)");
        return true;
    }
    return false;
}

// callerTransaction: every posting inside one transaction of its caller (a
// savepoint each), as production posts.
void posting(benchmark::State& st, bool pg, bool callerTransaction = false)
{
    if (skipPg(st, pg))
        return;
    for (auto _ : st) {
        st.PauseTiming();
        Ledger l(pg);
        // Cleared after the ledger is built, because building it runs statements too and the
        // counters below are meant for the postings.
        db::ProcessTranslationStats() = {};
        // marks in a server's statement log: what lies between them is the postings' own
        l.c->execNative(QStringLiteral("SELECT 'postings begin'"));
        st.ResumeTiming();
        // Both the start of the transaction and its commit lie inside the timed span, so their
        // cost counts as part of the postings.
        if (callerTransaction)
            l.c->beginTransaction();
        for (int i = 0; i < kPostings; ++i) {
            // VOSKELT_BENCH_TRACE lists the statements of the last posting, the steady state
            const int traza = i == kPostings - 1 && qEnvironmentVariableIsSet("VOSKELT_BENCH_TRACE")
                                  ? db::AddStatementListener([](const db::StatementLogEntry& e) {
                                        fprintf(stderr, "  %s\n", qPrintable(e.statement.simplified().left(110)));
                                    })
                                  : 0;
            int n = 0;
            // Two movements in (EC) for each one out (SV): i = 0 and 1 are in, i = 2 is out.
            // Article A2 therefore begins with an SV, and the sum of its movements starts at -5.
            const bool entrada = i % 3 != 2;
            // Articles repeat every 50 movements and lots every 7, so 350 combinations of article
            // and lot take turns. With 10,000 postings each combination gets 28 or 29 movements.
            if (!l.alm.InsertarMovimiento(QStringLiteral("A%1").arg(i % kArticles), dia(i), hora(i),
                                          entrada ? "EC" : "SV", 0, "W1", 5, 2, 10, 0, 0,
                                          QStringLiteral("L%1").arg(i % 7), TDateTime(0.0), "V1", "", "U1", "", n,
                                          QString())) {
                st.SkipWithError("a posting failed");
                return;
            }
            // 0 stands for no listener. The listener goes as soon as the traced posting ends, so
            // it does not print the commit or the end mark.
            if (traza)
                db::RemoveStatementListener(traza);
        }
        if (callerTransaction)
            l.c->commit();
        st.PauseTiming();
        l.c->execNative(QStringLiteral("SELECT 'postings end'"));
        // The timer has to run again before the iteration ends, since the library stops it itself
        // after the last one.
        st.ResumeTiming();
    }
    st.counters["movements"] = kPostings;
    // the ledger's texts carry their dates as literals: how many needed the translator
    st.counters["statements"] = double(db::ProcessTranslationStats().statements);
    st.counters["translated"] = double(db::ProcessTranslationStats().translated);
    st.counters["translation_ms"] = double(db::ProcessTranslationStats().nanoseconds) / 1e6;
}

// The floor that the postings are compared with. No transaction is opened, so each INSERT commits
// by itself, and the balance columns are not written.
void rawInserts(benchmark::State& st, bool pg)
{
    if (skipPg(st, pg))
        return;
    for (auto _ : st) {
        st.PauseTiming();
        Ledger l(pg);
        st.ResumeTiming();
        // The column for the time holds a date as well, so 1899-12-30, the zero day of TDateTime,
        // goes before it. QTime's format replaces only HH, mm and ss and copies the other
        // characters as they stand.
        for (int i = 0; i < kPostings; ++i)
            l.c->exec(QStringLiteral("INSERT INTO MOVIMTO (Numero, CodigoArticulo, Fecha, Hora, TipoMovimiento, CodigoCuenta, "
                                     "CodigoAlmacen, Cantidad, Precio, Importe, NumeroDocumento, LineaDocumento, NumeroLote, "
                                     "Version, FechaCaducidad, Observaciones, Ubicacion, Auto) VALUES (%1, 'A%2', '%3', "
                                     "'%4', 'EC', 0, 'W1', '5.000000', '2.000000', '10.000000', 0, 0, 'L%5', 'V1', "
                                     "'12/30/1899 00:00:00', '', 'U1', 'SI')")
                          .arg(i + 1)
                          .arg(i % kArticles)
                          .arg(dia(i).toQDate().toString("yyyy-MM-dd"))
                          .arg(hora(i).toQTime().toString("1899-12-30 HH:mm:ss"))
                          .arg(i % 7));
    }
    st.counters["movements"] = kPostings;
}

// One article of 2,000 rows over 200 lots, balances spoiled.
void article(Ledger& l)
{
    // A single commit keeps the preparation short. The callers run this while the timer is paused.
    l.c->beginTransaction();
    // Lot i % 200 and 200 movements a day give each lot one row a day for ten days: lot L5 gets i
    // = 5, 205, up to 1805, each at 08:05. The balance columns are left out, so the regeneration
    // has to work them out.
    for (int i = 0; i < 2000; ++i)
        l.c->exec(QStringLiteral("INSERT INTO MOVIMTO (Numero, CodigoArticulo, Fecha, Hora, TipoMovimiento, CodigoAlmacen, "
                                 "Cantidad, Precio, Importe, NumeroLote, Version, Ubicacion, Auto) VALUES (%1, 'A0', '%2', "
                                 "'%3', '%4', 'W1', 5, 2, 10, 'L%5', 'V1', 'U1', 'SI')")
                      .arg(i + 1)
                      .arg(dia(i).toQDate().toString("yyyy-MM-dd"))
                      .arg(hora(i).toQTime().toString("1899-12-30 HH:mm:ss"))
                      .arg(i % 3 == 2 ? "SV" : "EC")
                      .arg(i % 200));
    l.c->commit();
}

// Regenerates the whole article in one call, on the same rows that perCombination handles in 200
// calls.
void batch(benchmark::State& st, bool pg)
{
    if (skipPg(st, pg))
        return;
    for (auto _ : st) {
        st.PauseTiming();
        Ledger l(pg);
        article(l);
        st.ResumeTiming();
        // An article and a date, separated by a bar. The date is the day of row i = 0, so none of
        // the article's rows lies before it.
        l.alm.RegeneraMovimientos("A0|01/01/2026", "");
    }
}

void perCombination(benchmark::State& st, bool pg)
{
    if (skipPg(st, pg))
        return;
    for (auto _ : st) {
        st.PauseTiming();
        Ledger l(pg);
        article(l);
        st.ResumeTiming();
        // The article has one warehouse, version and location, so its 200 lots are all its
        // combinations. Each call covers a lot of ten rows, from the same first day as the batch.
        for (int lote = 0; lote < 200; ++lote)
            l.alm.RegeneraMovimientos("A0", "W1", QStringLiteral("L%1").arg(lote), "V1", "U1",
                                      TDateTime::fromQDate(QDate(2026, 1, 1)), TDateTime(0.0), 0, "");
    }
}

// The floor for batch and perCombination: one UPDATE with its own commit for each of the 2,000
// rows, with no reading or calculating before it.
void rawUpdates(benchmark::State& st, bool pg)
{
    if (skipPg(st, pg))
        return;
    for (auto _ : st) {
        st.PauseTiming();
        Ledger l(pg);
        article(l);
        st.ResumeTiming();
        // The first arg fills all the %1 places at once, so the four balances get the same number
        // i. They are not true balances, as only the cost of writing counts. Numero is i + 1, as
        // article numbered the rows.
        for (int i = 0; i < 2000; ++i)
            l.c->exec(QStringLiteral("UPDATE MOVIMTO SET Cantidad = '5.000000', Precio = '2.000000', Importe = '10.00', "
                                     "PrecioMedio='2.000000', StockArticulo='%1', StockAlmacen='%1', StockVersion='%1', "
                                     "StockUbicacion='%1', StockLote='1.000000' WHERE Numero = %2")
                          .arg(i)
                          .arg(i + 1));
    }
}

// The posting benchmark's ledger written straight (balances spoiled), in
// slices of one trip each so that building 100,000 rows stays short.
void ledger(Ledger& l)
{
    l.c->beginTransaction();
    // The values are written into the text of each statement, so the parameter list beside it
    // stays empty.
    QList<db::BatchStatement> slice;
    for (int i = 0; i < kPostings; ++i) {
        slice.append({QStringLiteral("INSERT INTO MOVIMTO (Numero, CodigoArticulo, Fecha, Hora, TipoMovimiento, CodigoCuenta, "
                                     "CodigoAlmacen, Cantidad, Precio, Importe, NumeroDocumento, LineaDocumento, NumeroLote, "
                                     "Version, FechaCaducidad, Observaciones, Ubicacion, Auto) VALUES (%1, 'A%2', '%3', "
                                     "'%4', '%5', 0, 'W1', '5.000000', '2.000000', '10.000000', 0, 0, 'L%6', 'V1', "
                                     "'12/30/1899 00:00:00', '', 'U1', 'SI')")
                          .arg(i + 1)
                          .arg(i % kArticles)
                          .arg(dia(i).toQDate().toString("yyyy-MM-dd"))
                          .arg(hora(i).toQTime().toString("1899-12-30 HH:mm:ss"))
                          .arg(i % 3 == 2 ? "SV" : "EC")
                          .arg(i % 7),
                      {}});
        // Sends a full slice, or what is left at the last row: 2,500 rows go as 1,000, 1,000 and
        // 500. The exchange hands the slice over and leaves an empty list for the next one.
        // Without the second condition the last, shorter slice would be lost.
        if (slice.size() == 1000 || i == kPostings - 1)
            l.c->execBatch(std::exchange(slice, {}));
    }
    l.c->commit();
}

// The batch overload over every article of the posting benchmark's ledger.
void batchLedger(benchmark::State& st, bool pg)
{
    if (skipPg(st, pg))
        return;
    for (auto _ : st) {
        st.PauseTiming();
        Ledger l(pg);
        ledger(l);
        QStringList datos;
        // One line for each article, in the form that batch uses for its single article; the lines
        // are joined with CR LF in the call below.
        for (int a = 0; a < kArticles; ++a)
            datos << QStringLiteral("A%1|01/01/2026").arg(a);
        st.ResumeTiming();
        l.alm.RegeneraMovimientos(datos.join("\r\n"), "");
        st.PauseTiming();
        // the last row of an article carries the sum of its movements
        const QString suma = l.c->exec("SELECT SUM(CASE WHEN TipoMovimiento = 'EC' THEN Cantidad ELSE -Cantidad END) FROM "
                                       "MOVIMTO WHERE CodigoArticulo = 'A1'").rows.value(0).value(0).toString();
        const QString ultima = l.c->exec("SELECT TOP 1 StockArticulo FROM MOVIMTO WHERE CodigoArticulo = 'A1' ORDER BY "
                                         "Fecha DESC, Hora DESC, Numero DESC").rows.value(0).value(0).toString();
        // Compared as numbers, so that a different count of trailing zeros in the two texts does
        // not matter.
        if (suma.toDouble() != ultima.toDouble()) {
            st.SkipWithError("the ledger was not regenerated");
            return;
        }
        st.ResumeTiming();
    }
    st.counters["rows"] = kPostings;
}

// Raw autocommit UPDATEs of the same rows.
void rawUpdatesLedger(benchmark::State& st, bool pg)
{
    if (skipPg(st, pg))
        return;
    for (auto _ : st) {
        st.PauseTiming();
        Ledger l(pg);
        ledger(l);
        st.ResumeTiming();
        // Reaches every row because ledger numbers them from 1 to kPostings without gaps.
        for (int i = 0; i < kPostings; ++i)
            l.c->exec(QStringLiteral("UPDATE MOVIMTO SET Cantidad = '5.000000', Precio = '2.000000', Importe = '10.00', "
                                     "PrecioMedio='2.000000', StockArticulo='%1', StockAlmacen='%1', StockVersion='%1', "
                                     "StockUbicacion='%1', StockLote='1.000000' WHERE Numero = %2")
                          .arg(i)
                          .arg(i + 1));
    }
    st.counters["rows"] = kPostings;
}

// ----------------------------------------------------------- several users

const int kUsers = qEnvironmentVariableIsSet("VOSKELT_BENCH_USERS") ? qEnvironmentVariableIntValue("VOSKELT_BENCH_USERS") : 8;
// Counted for each user: 8 users with 500 postings give a ledger of 4,000 rows.
const int kUserPostings = qEnvironmentVariableIsSet("VOSKELT_BENCH_USER_POSTINGS")
                              ? qEnvironmentVariableIntValue("VOSKELT_BENCH_USER_POSTINGS")
                              : 500;
// Far fewer articles than in the single-user ledger, so that the users meet on the same ones.
constexpr int kUserArticles = 5;
// On unless the variable is exactly "0": an unset variable gives an empty string, which also
// differs from it.
const bool kRegenerating = qEnvironmentVariable("VOSKELT_BENCH_REGENERATING") != u"0";

// The regenerating user (number "r"): regenerates the first article whole
// from the go file until the parent's done file appears (the posting users
// have ended); writes the start and end of its run (ms since the epoch), the
// regenerations done, those a lock conflict made fail, and each one's time
// (µs) to result-r.
void regenerate(TMDAlmacen& alm, const QString& folder)
{
    int hechas = 0, fallidas = 0;
    bool conflicto = false;
    // A conflict is noticed through the statement log, not through the call's result. The listener
    // holds references to locals of this function, so it has to be removed before the function
    // returns.
    const int oyente = db::AddStatementListener([&](const db::StatementLogEntry& e) {
        if (!e.error.isEmpty() && e.errorKind == db::DbError::LockConflict)
            conflicto = true;
    });
    std::vector<qint64> tiempos;
    const qint64 inicio = QDateTime::currentMSecsSinceEpoch();
    QElapsedTimer t;
    // The file is looked for only between two regenerations, so one that has begun runs to its
    // end.
    while (!QFile::exists(folder + "/done")) {
        // Cleared for each run, so that a conflict counts against that run only. Several conflicts
        // in one run still count as one failure.
        conflicto = false;
        t.start();
        alm.RegeneraMovimientos("A0|01/01/2026", "");
        tiempos.push_back(t.nsecsElapsed() / 1000);
        ++(conflicto ? fallidas : hechas);
    }
    // Taken after the last regeneration has ended, so the span covers whole runs and suits a rate.
    const qint64 fin = QDateTime::currentMSecsSinceEpoch();
    db::RemoveStatementListener(oyente);
    QFile out(folder + "/result-r");
    out.open(QIODevice::WriteOnly);
    // The parent reads these numbers by position, so their order has to match severalUsers. The
    // times follow, one to a line, those of failed runs included.
    QByteArray texto = QByteArray::number(inicio) + ' ' + QByteArray::number(fin) + ' ' + QByteArray::number(hechas) + ' ' +
                       QByteArray::number(fallidas) + '\n';
    for (qint64 us : tiempos)
        texto += QByteArray::number(us) + '\n';
    out.write(texto);
}

// One user: this program started again on the parent's installation
// (VOSKELT_BENCH_USER = folder|number), ready when its module is made; it
// posts when the parent's go file appears and writes the start and end of
// its run (ms since the epoch) and each posting's time (µs) to result-<n>.
int runUser()
{
    const QString folder = qEnvironmentVariable("VOSKELT_BENCH_USER").section(u'|', 0, 0);
    const QString n = qEnvironmentVariable("VOSKELT_BENCH_USER").section(u'|', 1, 1);
    // The application is set up on the parent's folder first, then fGENEINIC is made and its
    // FormCreate runs, and only then the modules, which need a started program.
    InicializarAplicacion("AnularModalidadCoat=NO", {}, folder);
    RutasInstalacion().PathBaseDatosGeneral = testsupport::sourceDir() + "/data";
    fGENEINIC = new TfGENEINIC;
    fGENEINIC->FormCreate();
    int fallos = 0;
    std::vector<qint64> tiempos;
    qint64 inicio = 0, fin = 0;
    {
        // The block ends the modules' lives before fGENEINIC is deleted at the end of the
        // function.
        TModuloDatos modulo;
        TMDAlmacenExt ext;
        TMDAlmacen alm;
        // The first use of the module comes before the ready file, so that its cost stays out of
        // the measured times.
        alm.PrecioMedio("A0");
        // The files ready, go and done are empty: that they exist is the whole message.
        QFile(folder + "/ready-" + n).open(QIODevice::WriteOnly);
        // All users wait here, looking about once a millisecond, so that they begin nearly
        // together and not in the order in which they were started.
        while (!QFile::exists(folder + "/go"))
            QThread::msleep(1);
        // This user writes its own result file. The tests of n further down keep it out of the
        // postings and of the other result.
        if (n == u"r")
            regenerate(alm, folder);
        tiempos.reserve(size_t(kUserPostings));
        inicio = QDateTime::currentMSecsSinceEpoch();
        QElapsedTimer t;
        // i starts at 0 in each user, so all of them post the same articles, dates and lots in the
        // same order and compete for the same balances.
        for (int i = 0; i < kUserPostings && n != u"r"; ++i) {
            t.start();
            int numero = 0;
            const bool entrada = i % 3 != 2;
            // A failed posting is counted and the run goes on. Its time is kept too, but the
            // parent rejects the whole measurement if any user reports a failure.
            if (!alm.InsertarMovimiento(QStringLiteral("A%1").arg(i % kUserArticles), dia(i), hora(i), entrada ? "EC" : "SV",
                                        0, "W1", 5, 2, 10, 0, 0, QStringLiteral("L%1").arg(i % 7), TDateTime(0.0), "V1",
                                        "", "U1", "", numero, QString()))
                ++fallos;
            tiempos.push_back(t.nsecsElapsed() / 1000);
        }
        fin = QDateTime::currentMSecsSinceEpoch();
    }
    if (n != u"r") {
        QFile out(folder + "/result-" + n);
        out.open(QIODevice::WriteOnly);
        // First line: start, end and failures. Then one line for each posting, in the order
        // severalUsers expects.
        QByteArray texto =
            QByteArray::number(inicio) + ' ' + QByteArray::number(fin) + ' ' + QByteArray::number(fallos) + '\n';
        for (qint64 us : tiempos)
            texto += QByteArray::number(us) + '\n';
        out.write(texto);
        out.close();
    }
    delete fGENEINIC;
    return 0;
}

// Starts the users as processes, lets them go together and gathers their result files. The time
// reported is not this function's own, which would include starting the processes, but the span
// taken from the files.
void severalUsers(benchmark::State& st, bool pg)
{
    if (skipPg(st, pg))
        return;
    for (auto _ : st) {
        // Makes the installation and the empty ledger that all the users work on. It has to live
        // until the last check, since the folder and the connection are its own.
        Ledger l(pg);
        const QString folder = l.p.dir.path();
        // the posting users, then the regenerating one ("r")
        std::vector<std::unique_ptr<QProcess>> users;
        // With 8 users, 0 to 7 give "0" to "7" and 8 gives "r", so the regenerating user is the
        // last in the list.
        auto numero = [](int u) { return u < kUsers ? QString::number(u) : QStringLiteral("r"); };
        const int todos = kRegenerating ? kUsers + 1 : kUsers;
        for (int u = 0; u < todos; ++u) {
            auto p = std::make_unique<QProcess>();
            // A copy of this process's environment, so settings such as the number of postings
            // reach the users as well.
            QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
            e.insert("VOSKELT_BENCH_USER", folder + "|" + numero(u));
            p->setProcessEnvironment(e);
            // Only the error channel is passed on, so what a user prints to standard output does
            // not mix with the results.
            p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            // The same executable again: main finds VOSKELT_BENCH_USER set and calls runUser
            // instead of the benchmarks.
            p->start(QCoreApplication::applicationFilePath(), {});
            users.push_back(std::move(p));
        }
        // Waiting up to 5 ms for the process to end serves as the pause between two looks, and it
        // also notices a user that ended early, whose file would never come.
        for (int u = 0; u < todos; ++u)
            while (!QFile::exists(folder + "/ready-" + numero(u)))
                if (users[size_t(u)]->waitForFinished(5)) {
                    st.SkipWithError("a user ended before it was ready");
                    // Leaving destroys the QProcess objects, which kills users still waiting for
                    // the go file.
                    return;
                }
        QFile(folder + "/go").open(QIODevice::WriteOnly);
        // No time limit here: the posting users end by themselves after their last posting.
        for (int u = 0; u < kUsers; ++u)
            users[size_t(u)]->waitForFinished(-1);
        // Written only when all the posting users have ended, so the regeneration goes on beside
        // them for their whole run. Waiting for the regenerating user before this would never end.
        QFile(folder + "/done").open(QIODevice::WriteOnly);
        if (kRegenerating)
            users.back()->waitForFinished(-1);
        qint64 inicio = 0, fin = 0;
        int fallos = 0;
        std::vector<qint64> tiempos;
        for (int u = 0; u < kUsers; ++u) {
            QFile f(folder + "/result-" + QString::number(u));
            if (!f.open(QIODevice::ReadOnly)) {
                st.SkipWithError("a user wrote no result");
                return;
            }
            const QList<QByteArray> lineas = f.readAll().split('\n');
            const QList<QByteArray> cabeza = lineas.value(0).split(' ');
            // The first user sets the start, because the initial 0 would otherwise remain the
            // minimum. The end can begin at 0, as it is a maximum.
            inicio = u == 0 ? cabeza.value(0).toLongLong() : std::min(inicio, cabeza.value(0).toLongLong());
            fin = std::max(fin, cabeza.value(1).toLongLong());
            fallos += cabeza.value(2).toInt();
            // Skips the heading line. The text ends with a line break, so the split leaves an
            // empty last piece, which must not count as a posting of 0 µs.
            for (qsizetype i = 1; i < lineas.size(); ++i)
                if (!lineas[i].isEmpty())
                    tiempos.push_back(lineas[i].toLongLong());
        }
        if (fallos) {
            st.SkipWithError("a posting failed");
            return;
        }
        // The percentiles below are read by position, so the times have to be in order: of 4,000
        // times, p50 is at index 2,000 and p95 at index 3,800.
        std::sort(tiempos.begin(), tiempos.end());
        // From the earliest start to the latest end. If one user runs from 1,000 to 5,000 ms and
        // another from 1,200 to 5,600 ms, the span is 4.6 s, and their 1,000 postings make about
        // 217 a second.
        const double segundos = double(fin - inicio) / 1000.0;
        st.SetIterationTime(segundos);
        st.counters["postings"] = double(tiempos.size());
        st.counters["postings_per_s"] = double(tiempos.size()) / segundos;
        st.counters["p50_ms"] = double(tiempos[tiempos.size() / 2]) / 1000.0;
        st.counters["p95_ms"] = double(tiempos[tiempos.size() * 95 / 100]) / 1000.0;
        st.counters["max_ms"] = double(tiempos.back()) / 1000.0;
        if (kRegenerating) {
            QFile r(folder + "/result-r");
            if (!r.open(QIODevice::ReadOnly)) {
                st.SkipWithError("the regenerating user wrote no result");
                return;
            }
            const QList<QByteArray> regeneraciones = r.readAll().split('\n');
            const QList<QByteArray> cabeza = regeneraciones.value(0).split(' ');
            qint64 masLarga = 0;
            // The empty last piece reads as 0 here, which does not change a maximum.
            for (qsizetype i = 1; i < regeneraciones.size(); ++i)
                masLarga = std::max(masLarga, regeneraciones[i].toLongLong());
            // Uses the regenerating user's own start and end, since it runs on for a while after
            // the last posting. The rate counts only the regenerations without a conflict.
            const double segundosRegenerando = double(cabeza.value(1).toLongLong() - cabeza.value(0).toLongLong()) / 1000.0;
            st.counters["regenerations"] = cabeza.value(2).toDouble();
            st.counters["regenerations_per_s"] = cabeza.value(2).toDouble() / segundosRegenerando;
            st.counters["regenerations_failed"] = cabeza.value(3).toDouble();
            st.counters["regeneration_max_ms"] = double(masLarga) / 1000.0;
        }
        // every row once, numbered 1 to the last
        const QString numeros = l.c->exec("SELECT COUNT(*), MAX(Numero) FROM MOVIMTO").rows.value(0).value(0).toString();
        if (numeros.toInt() != int(tiempos.size())) {
            st.SkipWithError("the ledger does not hold every posting");
            return;
        }
    }
}

void BM_Posting_SQLite(benchmark::State& st) { posting(st, false); }
void BM_Posting_PostgreSQL(benchmark::State& st) { posting(st, true); }
void BM_PostingInCallerTransaction_SQLite(benchmark::State& st) { posting(st, false, true); }
void BM_PostingInCallerTransaction_PostgreSQL(benchmark::State& st) { posting(st, true, true); }
void BM_RawInserts_SQLite(benchmark::State& st) { rawInserts(st, false); }
void BM_RawInserts_PostgreSQL(benchmark::State& st) { rawInserts(st, true); }
void BM_BatchRegeneration_SQLite(benchmark::State& st) { batch(st, false); }
void BM_BatchRegeneration_PostgreSQL(benchmark::State& st) { batch(st, true); }
void BM_RegenerationPerCombination_SQLite(benchmark::State& st) { perCombination(st, false); }
void BM_RegenerationPerCombination_PostgreSQL(benchmark::State& st) { perCombination(st, true); }
void BM_RawUpdates_SQLite(benchmark::State& st) { rawUpdates(st, false); }
void BM_RawUpdates_PostgreSQL(benchmark::State& st) { rawUpdates(st, true); }
void BM_LedgerRegeneration_SQLite(benchmark::State& st) { batchLedger(st, false); }
void BM_LedgerRegeneration_PostgreSQL(benchmark::State& st) { batchLedger(st, true); }
void BM_LedgerRawUpdates_SQLite(benchmark::State& st) { rawUpdatesLedger(st, false); }
void BM_LedgerRawUpdates_PostgreSQL(benchmark::State& st) { rawUpdatesLedger(st, true); }
void BM_SeveralUsers_SQLite(benchmark::State& st) { severalUsers(st, false); }
void BM_SeveralUsers_PostgreSQL(benchmark::State& st) { severalUsers(st, true); }
// One iteration is already the whole workload on a new ledger, so the time shown is that of all
// the postings together, not of one.
BENCHMARK(BM_Posting_SQLite)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawInserts_SQLite)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Posting_PostgreSQL)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawInserts_PostgreSQL)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PostingInCallerTransaction_SQLite)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PostingInCallerTransaction_PostgreSQL)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BatchRegeneration_SQLite)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RegenerationPerCombination_SQLite)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawUpdates_SQLite)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BatchRegeneration_PostgreSQL)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RegenerationPerCombination_PostgreSQL)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawUpdates_PostgreSQL)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LedgerRegeneration_SQLite)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LedgerRawUpdates_SQLite)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LedgerRegeneration_PostgreSQL)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LedgerRawUpdates_PostgreSQL)->Iterations(1)->Unit(benchmark::kMillisecond);
// Manual time makes the library report what severalUsers passes to SetIterationTime instead of its
// own clock.
BENCHMARK(BM_SeveralUsers_SQLite)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SeveralUsers_PostgreSQL)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    benchsupport::startAsTheProgram();
    // Set only in the processes that severalUsers starts. Without this branch each of them would
    // run the benchmarks again.
    if (qEnvironmentVariableIsSet("VOSKELT_BENCH_USER")) {
        // Lets a user run without a display, unless the caller has chosen a platform. It has to be
        // set before QApplication is made, which reads it.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        ScriptedInteraction user;
        SetInteraction(&user);
        const int r = runUser();
        // Taken back before the local object that the pointer refers to is destroyed.
        SetInteraction(nullptr);
        return r;
    }
    return benchsupport::RunProgramBenchmarks(argc, argv);
}
