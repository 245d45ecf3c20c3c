// The questions of a posting are asked before its transaction: no other user
// waits on the ledger while this one answers, and a transaction run again
// after a lock conflict does not ask again.
#include "genew/dialogs/TfGENEMLIS.h"
#include "platform/core/Interaction.h"
#include "platform/db/DbError.h"
#include "tests/warehouse/LedgerFixture.h"

namespace {

using namespace warehousetest;

// Answers from the script and notes, for each question and window, whether a
// transaction was running when it came.
class Observador : public ScriptedInteraction {
public:
    explicit Observador(db::Connection& c) : m_c(c) {}
    QString message(const MessageRequest& request) override
    {
        enTransaccion << m_c.transactionRunning();
        return ScriptedInteraction::message(request);
    }
    int execDialog(QDialog& dialog) override
    {
        enTransaccion << m_c.transactionRunning();
        return ScriptedInteraction::execDialog(dialog);
    }
    QList<bool> enTransaccion;

private:
    db::Connection& m_c;
};

// The first statement that begins with the text meets another writer's lock
// once: the posting's transaction is undone and runs again.
class ConflictoUnaVez {
public:
    explicit ConflictoUnaVez(const QString& inicio)
    {
        m_id = db::AddStatementListener([this, inicio](const db::StatementLogEntry& e) {
            if (m_lanzado || !e.error.isEmpty() || !e.statement.startsWith(inicio))
                return;
            m_lanzado = true;
            throw db::DbError(db::DbError::LockConflict, QStringLiteral("bloqueo de otro proceso"), QString());
        });
    }
    ~ConflictoUnaVez() { db::RemoveStatementListener(m_id); }
    bool lanzado() const { return m_lanzado; }

private:
    int m_id = 0;
    bool m_lanzado = false;
};

class PostingQuestionsTest : public LedgerTest {
protected:
    void SetUp() override
    {
        LedgerTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        obs = std::make_unique<Observador>(con());
        uso = std::make_unique<ScopedInteraction>(*obs);
        alm->PrecioMedio("A");  // the ledger's tables exist before the conflict is armed
    }
    void TearDown() override
    {
        uso.reset();
        obs.reset();
        LedgerTest::TearDown();
    }
    // Asked once, outside any transaction, though the posting ran twice.
    void preguntadoUnaVezFuera(const ConflictoUnaVez& conflicto, int preguntas = 1)
    {
        EXPECT_TRUE(conflicto.lanzado());
        EXPECT_EQ(obs->enTransaccion.size(), preguntas) << s(obs->log.join("; "));
        EXPECT_FALSE(obs->enTransaccion.contains(true)) << s(obs->log.join("; "));
        EXPECT_TRUE(obs->unexpected.isEmpty()) << s(obs->unexpected.join("; "));
        EXPECT_FALSE(con().transactionRunning());
    }
    std::unique_ptr<Observador> obs;
    std::unique_ptr<ScopedInteraction> uso;
};

TEST_P(PostingQuestionsTest, TheMissingWarehouseOfAPostingOrAChange)
{
    parametros({"ControlAlmacenes=SI"});
    articulo("A");
    Mov m;
    m.cantidad = 2;
    {
        obs->answer("P", "W7");
        ConflictoUnaVez conflicto("INSERT INTO MOVIMTO");
        post(m);
        preguntadoUnaVezFuera(conflicto);
    }
    EXPECT_EQ(s(sql("SELECT CodigoAlmacen, StockAlmacen FROM MOVIMTO")), "W7|2");
    EXPECT_EQ(s(sql("SELECT Codigo FROM NALMACEN")), "W7");

    // a change that leaves the warehouse out asks for it before its transaction
    obs->enTransaccion.clear();
    obs->answer("P", "W8");
    ConflictoUnaVez conflicto("INSERT INTO MOVIMTO");
    int nuevo = 0;
    EXPECT_TRUE(alm->ModificarMovimiento(libro().front().numero, "A", Dia(2), Hora(10), "EC", 0, "", 3, 0, 0, 0, 0, "",
                                         TDateTime(0.0), "", "", "", nuevo, QString()));
    preguntadoUnaVezFuera(conflicto);
    EXPECT_EQ(s(sql("SELECT CodigoAlmacen, Cantidad, StockAlmacen FROM MOVIMTO")), "W8|3|3");
    EXPECT_EQ(s(sql("SELECT Codigo FROM NALMACEN ORDER BY Codigo")), "W7\r\nW8");
}

TEST_P(PostingQuestionsTest, TheManualLotWithoutACounter)
{
    parametros({"ControlNumeroLote=SI", "PrefijoNLote=DOC:3", "ContadorNLote=0"});
    articulo("A");
    Mov m;
    m.cantidad = 2;
    m.documento = 42;
    m.lote = "MANUAL";
    obs->answer("P", "M-1");
    ConflictoUnaVez conflicto("INSERT INTO MOVIMTO");
    post(m);
    preguntadoUnaVezFuera(conflicto);
    ASSERT_EQ(obs->messages.size(), 1u);
    // the proposal was the automatic lot
    EXPECT_EQ(s(obs->messages[0].answer), "042");
    EXPECT_EQ(s(sql("SELECT NumeroLote, StockLote FROM MOVIMTO")), "M-1|2");
}

// The proposed serial numbers of an order's range, and of an order without
// one when no lot counter is in use.
TEST_P(PostingQuestionsTest, TheProposedSerialNumbers)
{
    parametros({"ControlNumeroLote=SI"});
    articulo("S", ", ControlNumerosSerie", ", 'SI'");
    run("INSERT INTO ORDEN (Numero, NumeroLote) VALUES (7, 'Auto')");
    run("INSERT INTO ORDEN (Numero, NumeroLote) VALUES (8, '0008-0010')");
    const std::pair<int, const char*> casos[] = {{8, "0008,0009"}, {7, "0001,0002"}};
    for (const auto& [orden, lotes] : casos) {
        SCOPED_TRACE(orden);
        run("DELETE FROM MOVIMTO");
        obs->enTransaccion.clear();
        QString propuestos;
        obs->dialog([&propuestos](QDialog& d) {
            TQZLTable* t = dynamic_cast<TfGENEMLIS&>(d).Temporal;
            QStringList l;
            for (t->First(); !t->Eof(); t->Next())
                l << t->FieldByName("NumeroLote")->AsString();
            propuestos = l.join(",");
            return 1;
        });
        Mov m;
        m.articulo = "S";
        m.tipo = "EOF";
        m.documento = orden;
        m.cantidad = 2;
        m.precio = 2;
        ConflictoUnaVez conflicto("INSERT INTO MOVIMTO");
        post(m);
        preguntadoUnaVezFuera(conflicto);
        EXPECT_EQ(s(propuestos), lotes);
        QStringList escritos;
        for (const auto& f : libro("S"))
            escritos << f.lote;
        EXPECT_EQ(s(escritos.join(",")), lotes);
    }
}

// With the setting "SI", a sale of an assembled article asks whether to
// assemble it now: posted with its assembly, or assembled afterwards.
TEST_P(PostingQuestionsTest, TheAssemblyConfirmation)
{
    parametros({"MontajeAutomatico=SI"});
    articulo("K", ", MontajeAutomatico", ", 'SI'");
    articulo("P1");
    run("INSERT INTO COMPONEN (CodigoArticulo, CodigoRuta, NumeroSecuencia, CodigoComponente, CodigoRutaComponente, "
        "Cantidad, Tipo) VALUES ('K', '', 1, 'P1', '', 2, 'Pieza')");
    {
        obs->answer("C", "SI");
        ConflictoUnaVez conflicto("INSERT INTO MOVIMTO");
        int sv = 0;
        EXPECT_TRUE(alm->ActualizarMovimiento(0, "K", Dia(1), Hora(10), "SV", 0, "", 2, 0, 0, 5, 1, "", TDateTime(0.0), "",
                                              "", "", sv, QString()));
        preguntadoUnaVezFuera(conflicto);
    }
    EXPECT_EQ(s(sql("SELECT CodigoArticulo, TipoMovimiento, Cantidad FROM MOVIMTO ORDER BY Numero")),
              "K|SV|2\r\nK|EOF|2\r\nP1|SOF|4");

    run("DELETE FROM MOVIMTO");
    Mov venta;
    venta.articulo = "K";
    venta.tipo = "SV";
    venta.cantidad = 1;
    const int n = post(venta);
    obs->enTransaccion.clear();
    obs->answer("C", "SI");
    ConflictoUnaVez conflicto("INSERT INTO MOVIMTO");
    EXPECT_TRUE(alm->InsertarMovimientosMontaje(n));
    preguntadoUnaVezFuera(conflicto);
    EXPECT_EQ(s(sql("SELECT CodigoArticulo, TipoMovimiento, Cantidad FROM MOVIMTO ORDER BY Numero")),
              "K|SV|1\r\nK|EOF|1\r\nP1|SOF|2");
}

VOSKELT_DATAMODULE_BACKENDS(PostingQuestionsTest);

}  // namespace
