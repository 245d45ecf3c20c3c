// The next movement number under another writer: a posting that keeps losing
// the race for it to a busy writer still gets one, and a clash on some other
// key is not mistaken for that race.
#include "tests/warehouse/LedgerFixture.h"

#include <thread>

namespace {

using namespace warehousetest;

class StockLedgerNumberingTest : public LedgerTest {};

TEST_P(StockLedgerNumberingTest, APostingThatKeepsLosingTheNextNumberGoesOnWhileTheLedgerGrows)
{
    // Another writer takes each number just read: a second physical connection
    // commits while this one's transaction is open. SQLite's single writer
    // would make it wait for this transaction instead.
    if (GetParam().backend != Backend::PostgreSQL)
        GTEST_SKIP() << "needs two writers at once";
    articulo("A");
    articulo("B");
    alm->PrecioMedio("A");
    const QString cadena = form().Database->GetConnectionString();
    constexpr int kRivales = 30;
    int rivales = 0;
    QString falloRival;
    const std::thread::id principal = std::this_thread::get_id();
    const int id = db::AddStatementListener([&](const db::StatementLogEntry& e) {
        // the rival's own statements come here too, from its thread
        if (std::this_thread::get_id() != principal)
            return;
        if (e.statement != QLatin1String("SELECT MAX(Numero) FROM MOVIMTO") || !e.error.isEmpty() || rivales >= kRivales)
            return;
        ++rivales;
        std::thread([&] {
            try {
                auto c = db::Connection::open(cadena);
                const int n = c->exec("SELECT MAX(Numero) FROM MOVIMTO").rows.value(0).value(0).toInt() + 1;
                c->exec(QString("INSERT INTO MOVIMTO (Numero, CodigoArticulo, Fecha, Hora, TipoMovimiento, Cantidad) "
                                "VALUES (%1, 'B', '2026-03-01 00:00:00', '1899-12-30 10:00:00', 'EC', 1)")
                            .arg(n));
            } catch (const std::exception& x) {
                falloRival = QString::fromUtf8(x.what());
            }
        }).join();
    });
    Mov m;
    m.cantidad = 1;
    const int n = post(m);
    db::RemoveStatementListener(id);
    EXPECT_EQ(s(falloRival), "");
    EXPECT_EQ(rivales, kRivales);
    EXPECT_EQ(n, kRivales + 1);
    EXPECT_EQ(s(sql("SELECT COUNT(*), MAX(Numero) FROM MOVIMTO WHERE CodigoArticulo = 'A'").trimmed()), "1|31");
    const auto filas = libro();
    ASSERT_EQ(filas.size(), 1u);
    EXPECT_DOUBLE_EQ(filas.back().stock, 1);
}

TEST_P(StockLedgerNumberingTest, AClashOnAnotherKeyFailsAtOnce)
{
    articulo("A");
    alm->PrecioMedio("A");
    run("CREATE UNIQUE INDEX MOVIMTO_Observaciones ON MOVIMTO (Observaciones)");
    run("INSERT INTO MOVIMTO (Numero, CodigoArticulo, TipoMovimiento, Cantidad, Observaciones) VALUES (1, 'B', 'EC', 1, "
        "'x')");
    int inserciones = 0;
    const int id = db::AddStatementListener([&](const db::StatementLogEntry& e) {
        if (e.statement.startsWith(QLatin1String("INSERT INTO MOVIMTO")))
            ++inserciones;
    });
    Mov m;
    m.cantidad = 1;
    m.observaciones = "x";
    post(m, false);
    db::RemoveStatementListener(id);
    EXPECT_EQ(inserciones, 1);
    EXPECT_EQ(s(sql("SELECT COUNT(*) FROM MOVIMTO").trimmed()), "1");
}

VOSKELT_DATAMODULE_BACKENDS(StockLedgerNumberingTest);

}  // namespace
