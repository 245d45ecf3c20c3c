// Nobody waits on a lock held by an open question: each posting of work
// parts (the posting itself, a clock-punch transfer, a quality report, the
// time split and the work-part window) asks its questions with nothing held.
// While the question is on the screen, another user on another connection
// posts a movement of the same article and a bono of the same operator, and
// is not kept waiting; then the posting finishes with the answer given. A
// lock conflict that makes the posting run again does not ask again.
#include "attendance/TMDPresencia.h"
#include "components/QZLQuery.h"
#include "platform/core/Clock.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Interaction.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "production/TfPRODREPT.h"
#include "production/TfPRODTRAB.h"
#include "genew/dialogs/TfGENEMLIS.h"
#include "tests/production/PostingFixture.h"
#include "warehouse/LibroStock.h"

#include <QCoreApplication>
#include <QThread>
#include <functional>
#include <thread>
#include <utility>

namespace {

using namespace productiontest;

// Another user of the same database, on a connection of its own thread: in
// one transaction it posts a movement of the article and a bono of the
// operator. It does not wait for a lock (a held one fails it within a
// quarter of a second); answers its failure, empty when it posted.
QString OtroUsuarioPostea(const QString& cadena, const QString& articulo, int operario)
{
    QString error = QStringLiteral("not run");
    std::thread hilo([&] {
        try {
            const std::unique_ptr<db::Connection> c = db::Connection::open(cadena);
            c->execNative(c->backend() == db::Backend::SQLite ? QStringLiteral("PRAGMA busy_timeout = 250")
                                                             : QStringLiteral("SET lock_timeout = '250ms'"));
            c->beginTransaction();
            MovimientoLibro m;
            m.CodigoArticulo = articulo;
            m.Fecha = Dia(1);
            m.Hora = Hora(12);
            m.TipoMovimiento = QStringLiteral("EC");
            m.Cantidad = 1;
            m.Precio = 2;
            m.Importe = 2;
            int numero = 0;
            if (!AnotarMovimiento(*c, AjustesLibro{}, m, nullptr, true, -1, numero))
                throw std::runtime_error("the movement was refused");
            const db::Result r = c->exec(QStringLiteral("SELECT MAX(NumeroBono) FROM BONO"));
            const int bono = (r.rows.isEmpty() ? 0 : r.rows[0][0].toInt()) + 1;
            c->exec(QStringLiteral("INSERT INTO BONO (NumeroBono, CodigoOperario, Fecha, Hora, NumeroParte, Tiempo) "
                                   "VALUES (?, ?, '2026-03-01 00:00:00', '1899-12-30 12:00:00', 0, 1)"),
                    {bono, operario});
            c->commit();
            error.clear();
        } catch (const Exception& e) {
            error = e.Message;
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        }
    });
    hilo.join();
    return error;
}

// The user: answers from the script, notes whether a transaction held the
// database at each question, and at the first one lets the other user post.
class UsuarioConOtro : public ScriptedInteraction {
public:
    explicit UsuarioConOtro(db::Connection& c) : m_c(c) {}
    QString message(const MessageRequest& r) override
    {
        if (r.kind == QLatin1String("P") || r.kind == QLatin1String("C"))
            pregunta();
        return ScriptedInteraction::message(r);
    }
    int execDialog(QDialog& d) override
    {
        pregunta();
        return ScriptedInteraction::execDialog(d);
    }
    std::function<QString()> otro;
    QString errorOtro = QStringLiteral("never asked");
    QList<bool> abierta;

private:
    void pregunta()
    {
        abierta << m_c.transactionRunning();
        if (otro)
            errorOtro = std::exchange(otro, nullptr)();
    }
    db::Connection& m_c;
};

// The first statement of the program's own thread that begins with the text
// meets another writer's lock once: the unit's work is undone and runs again.
class ConflictoUnaVez {
public:
    explicit ConflictoUnaVez(const QString& inicio)
    {
        m_id = db::AddStatementListener([this, inicio](const db::StatementLogEntry& e) {
            if (m_lanzado || !e.error.isEmpty() || !e.statement.startsWith(inicio) ||
                QThread::currentThread() != QCoreApplication::instance()->thread())
                return;
            m_lanzado = true;
            throw db::DbError(db::DbError::LockConflict, QStringLiteral("bloqueo de otro usuario"), QString());
        });
    }
    ~ConflictoUnaVez() { db::RemoveStatementListener(m_id); }
    bool lanzado() const { return m_lanzado; }

private:
    int m_id = 0;
    bool m_lanzado = false;
};

enum class Posteo { Parte, Seguimiento, Traspaso, Calidad, Reparto, Ventana };

struct Caso {
    const char* nombre;
    Posteo posteo;
    bool conflicto;
};

class PreguntasFueraDeTransaccionTest : public PostingTest {
protected:
    void SetUp() override
    {
        PostingTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Order 100 makes P in two operations; each piece of the first takes
        // one C, a lot-controlled article without stock: what the lots do not
        // cover asks for a lot number.
        parametros({"ControlNumeroLote=SI"});
        produccion({"MantenerStockEntradasComp=SI", "SolicitarDtoMateriales=NO", "OperarioPorDefecto=5"});
        articulo("C");
        articulo("D");
        articulo("P");
        orden();
        operacion(10, "P", 1, ", Cantidad, TiempoEjecucionPrev, UnidadTiempo", ", 10, 0.5, 'Horas'");
        operacion(20, "P", 2, ", Cantidad", ", 10");
        operacion(30, "P", 3, ", Cantidad", ", 10");
        material(1, "C");
        run("INSERT INTO OPERARIO (Codigo, Nombre, TarifaHoraria) VALUES (5, 'Ana', 20)");
        run("INSERT INTO PROCESO (Codigo, Descripcion, TarifaCTS) VALUES ('CP', 'Centro', 30)");
        run("INSERT INTO PARAPRES (IdRegistro) VALUES (1)");
    }
    void material(int operacionOrden, const QString& codigo)
    {
        run(QString("INSERT INTO CORDEN (NumeroOrden, CodigoArticulo, Linea, CodigoComponente, NumeroOperacion, Cantidad, "
                    "Tipo, DescuentoManual) VALUES (100, 'P', %1, '%2', %1, 1, 'Pieza', 'NO')")
                .arg(operacionOrden)
                .arg(codigo));
    }
    static QString pregunta(const QString& componente)
    {
        return "¡El movimiento de salida del componente " + componente +
               " no lleva número de lote!. Introduzca ahora el Número de Lote si lo desea: ";
    }

    // A new part in the work-part window, of three pieces of operation 10 by
    // operator 5, not saved yet.
    static void nuevoEnVentana(TfPRODTRAB& w)
    {
        w.AplicarRango();
        w.Table1->Append();
        auto campo = [&](const char* n) { return w.Table1->FieldByName(n); };
        campo("CodigoOperario")->SetAsInteger(5);
        campo("Fecha")->SetAsDateTime(Dia(2));
        campo("Hora")->SetAsDateTime(Hora(8));
        campo("NumeroOrden")->SetAsInteger(100);
        campo("NumeroSecuencia")->SetAsInteger(10);
        campo("CodigoProceso")->SetAsString("CP");
        campo("CantidadTerminada")->SetAsFloat(3);
        campo("TiempoEjecucion")->SetAsFloat(1);
    }

    // Posts three pieces of operation 10 by operator 5 the case's way.
    void postear(Posteo p)
    {
        switch (p) {
        case Posteo::Parte:
        case Posteo::Seguimiento:
            parte(5, 1, 10, ", CantidadTerminada, TiempoEjecucion, GradoAvance", ", 3, 1, '3'");
            EXPECT_TRUE(prod->ActualizarParte(5, Dia(2), Hora(8), 1));
            break;
        case Posteo::Traspaso: {
            TMDPresencia presencia;
            auto marcaje = [&](int n, TDateTime hora, const char* tipo, const QString& extra) {
                run(QString("INSERT INTO MARCAJE (Numero, CodigoOperario, Fecha, Hora, TipoMarcaje, NumeroOrden, "
                            "NumeroSecuencia, TraspasadoProduccion%1) VALUES (%2, 5, '%3', '%4', '%5', 100, 10, 'NO'%6)")
                        .arg(extra.section('|', 0, 0))
                        .arg(n)
                        .arg(fechaSQL(Dia(2)), fechaSQL(hora), tipo, extra.section('|', 1)));
            };
            marcaje(1, Hora(8), "Inicio Trabajo", "|");
            marcaje(2, Hora(9), "Final Trabajo", ", PiezasBuenas, GradoAvance|, 3, '2'");
            presencia.TraspasarMarcajeAProduccion(1, 2, QString());
            break;
        }
        case Posteo::Calidad:
            run("INSERT INTO INSPECC (NumeroInforme, Fecha, NumeroDocumento, CodigoGama, Estado, Cantidad, CodigoOperario, "
                "GradoAvance, PiezasContables) VALUES (1, '" + fechaSQL(Dia(2)) + "', 'OF:100/10', 'G', 'Pendiente', 3, 5, "
                "'2', 'SI')");
            EXPECT_TRUE(prod->ActualizaInspeccion(1));
            break;
        case Posteo::Reparto: {
            TRepartoTiempos r;
            r.ConstruirRejilla("5,", "100/10,");
            r.SetCelda(1, 1, "1");
            r.SetCelda(2, 1, "1");
            EXPECT_TRUE(r.Grabar(DateToStr(Dia(2)), TimeToStr(Hora(8)), "3", false));
            break;
        }
        case Posteo::Ventana: {
            TfPRODTRAB w;
            nuevoEnVentana(w);
            w.pbConformeClick();
            if (w.Table1->State() == dsInsert)
                w.Table1->Cancel();
            break;
        }
        }
    }
};

TEST_P(PreguntasFueraDeTransaccionTest, AnotherUserPostsWhileAQuestionIsOnTheScreen)
{
    const Caso casos[] = {
        {"posting a part", Posteo::Parte, false},
        {"posting a part, a lock conflict on the way", Posteo::Parte, true},
        {"a follow-up part asks what only its posting shows", Posteo::Seguimiento, false},
        {"a clock-punch transfer", Posteo::Traspaso, false},
        {"a clock-punch transfer, a lock conflict on the way", Posteo::Traspaso, true},
        {"a quality report", Posteo::Calidad, false},
        {"a quality report, a lock conflict on the way", Posteo::Calidad, true},
        {"the time split", Posteo::Reparto, false},
        {"the time split, a lock conflict on the way", Posteo::Reparto, true},
        {"the work-part window", Posteo::Ventana, false},
        {"the work-part window, a lock conflict on the way", Posteo::Ventana, true},
    };
    const QString cadena = form().Database->GetConnectionString();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        for (const char* t : {"PARTE", "BONO", "PARTMAT", "MOVIMTO", "MARCAJE", "INSPECC"})
            run(QString("DELETE FROM %1").arg(t));
        run("DELETE FROM CORDEN WHERE CodigoComponente = 'D'");
        run("UPDATE OORDEN SET OperacionPERT = NULL");
        QStringList esperadas{pregunta("C")};
        if (c.posteo == Posteo::Seguimiento) {
            // Operation 10 chains to 20, whose part the posting makes and
            // posts: its material's question comes up inside the posting.
            run("UPDATE OORDEN SET OperacionPERT = 'Sig:3' WHERE NumeroSecuencia = 10");
            material(2, "D");
            esperadas << pregunta("D");
        }
        UsuarioConOtro usuario(con());
        usuario.answer("P", "L1");
        if (c.posteo == Posteo::Seguimiento)
            usuario.answer("P", "L2");
        usuario.otro = [&] { return OtroUsuarioPostea(cadena, "C", 5); };
        {
            const ScopedInteraction responder(usuario);
            const std::unique_ptr<ConflictoUnaVez> conflicto =
                c.conflicto ? std::make_unique<ConflictoUnaVez>("INSERT INTO PARTMAT") : nullptr;
            postear(c.posteo);
            if (conflicto) {
                EXPECT_TRUE(conflicto->lanzado());
            }
        }
        EXPECT_EQ(s(usuario.errorOtro), "");
        EXPECT_FALSE(usuario.abierta.contains(true)) << s(usuario.log.join("\n"));
        QStringList preguntadas;
        for (const MessageRequest& m : usuario.messages)
            if (m.kind == "P")
                preguntadas << m.text;
        // each question asked once, however often the posting ran
        EXPECT_EQ(preguntadas, esperadas) << s(usuario.log.join("\n"));
        EXPECT_TRUE(usuario.unexpected.isEmpty()) << s(usuario.unexpected.join("\n"));
        EXPECT_FALSE(con().transactionRunning());
        // the posting finished with the answer given, beside the other user's work
        EXPECT_EQ(s(uno("SELECT CodigoMaterial, NumeroLote, Cantidad FROM PARTMAT WHERE CodigoMaterial = 'C'")), "C|L1|3");
        EXPECT_EQ(s(uno("SELECT TipoMovimiento, NumeroLote FROM MOVIMTO WHERE CodigoArticulo = 'C' ORDER BY "
                        "TipoMovimiento")),
                  "EC|\r\nSOF|L1");
        EXPECT_EQ(s(uno("SELECT COUNT(*), COUNT(DISTINCT NumeroBono) FROM BONO WHERE CodigoOperario = 5")),
                  c.posteo == Posteo::Seguimiento ? "3|3" : "2|2");
    }
}

// A user who takes a while to answer: the clock moves on by a minute at each
// question, and meanwhile another user posts a part elsewhere (the next part
// number moves on too).
class UsuarioLento : public ScriptedInteraction {
public:
    explicit UsuarioLento(std::function<void()> otro) : m_otro(std::move(otro)) {}
    struct Reloj final : Clock {
        QDateTime t = QDateTime(QDate(2026, 3, 2), QTime(10, 0));
        QDateTime now() override { return t; }
    } reloj;
    QString message(const MessageRequest& r) override
    {
        pensar();
        return ScriptedInteraction::message(r);
    }
    int execDialog(QDialog& d) override
    {
        pensar();
        return ScriptedInteraction::execDialog(d);
    }

private:
    void pensar()
    {
        reloj.t = reloj.t.addSecs(60);
        m_otro();
    }
    std::function<void()> m_otro;
};

// Closing an order finishes its operations with default parts, whose number
// and time the closing's unit takes: however long the user takes and whatever
// another user posts meanwhile, each question is asked once and the order is
// closed with the answers given.
TEST_P(PreguntasFueraDeTransaccionTest, ClosingAnOrderAsksEachQuestionOnceWhateverTheClockDoes)
{
    // Operation 20 deducts D by hand, with no quantity per piece: its default
    // part asks for one.
    run("INSERT INTO CORDEN (NumeroOrden, CodigoArticulo, Linea, CodigoComponente, NumeroOperacion, Cantidad, Tipo, "
        "DescuentoManual) VALUES (100, 'P', 2, 'D', 2, 0, 'Pieza', 'SI')");
    produccion({"MantenerStockEntradasComp=SI", "SolicitarDtoMateriales=SI", "OperarioPorDefecto=5"});
    const QString cantidad = "Introduzca la cantidad para el componente D de la OF/Secuencia 100/20:";
    struct Case {
        const char* nombre;
        bool cerrarOrden;  // CerrarOrden, else CerrarOperaciones with the standard data
        QStringList respuestas;
        QStringList preguntas;
    };
    const Case cases[] = {
        {"closing the order", true, {"2"}, {cantidad}},
        // the standard data finish 10 pieces: C of operation 10 has no lot
        // with stock, and the entry of the last operation asks for its lot
        // (the 20 pieces of D are then proposed in the list, accepted as shown)
        {"finishing with the standard data",
         false,
         {"LC", "2", "(lista)", "LP"},
         {pregunta("C"), cantidad, "Introduzca el Número de Lote para la OF: 100 (Artículo: P): "}},
    };
    int otros = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nombre);
        for (const char* t : {"PARTE", "BONO", "PARTMAT", "MOVIMTO"})
            run(QString("DELETE FROM %1").arg(t));
        run("UPDATE ORDEN SET Situacion = 'Abierta'");
        UsuarioLento usuario([&] { parte(9, 500 + ++otros, 10, "", "", Hora(8), 200); });
        for (const QString& r : c.respuestas)
            if (r == "(lista)")
                usuario.dialog([](QDialog&) { return int(QDialog::Accepted); });
            else
                usuario.answer("P", r);
        {
            const ScopedSeam<Clock> reloj(usuario.reloj);
            const ScopedInteraction responder(usuario);
            if (c.cerrarOrden)
                EXPECT_TRUE(prod->CerrarOrden(100, 5, Dia(2), "Sin Preguntar"));
            else
                EXPECT_TRUE(prod->CerrarOperaciones(100, 5, Dia(2), "Finalizar Operacion con Datos Standard"));
        }
        QStringList preguntadas;
        for (const MessageRequest& m : usuario.messages)
            preguntadas << m.text;
        EXPECT_EQ(preguntadas, c.preguntas) << s(usuario.log.join("\n"));
        EXPECT_TRUE(usuario.unexpected.isEmpty()) << s(usuario.unexpected.join("\n"));
        // one default part a operation, all at the closing's own time
        EXPECT_EQ(s(uno("SELECT NumeroSecuencia, GradoAvance FROM PARTE WHERE NumeroOrden = 100 AND Hora = '" +
                        fechaSQL(Hora(10)) + "' ORDER BY NumeroSecuencia")),
                  "10|3\r\n20|3\r\n30|3");
        if (c.cerrarOrden)
            EXPECT_EQ(s(uno("SELECT Situacion FROM ORDEN WHERE Numero = 100")), "Cerrada");
        else
            EXPECT_EQ(s(uno("SELECT CodigoMaterial, NumeroLote, Cantidad FROM PARTMAT ORDER BY CodigoMaterial") + "#" +
                        uno("SELECT NumeroLote FROM MOVIMTO WHERE TipoMovimiento = 'EOF'")),
                      "C|LC|10\r\nD||20#LP");
    }
}

// A changed part's materials are shown as the unit will write them: its old
// posting gives its lots back inside the unit, so the split the user approves
// is worked out on that stock and is the one written.
TEST_P(PreguntasFueraDeTransaccionTest, TheMaterialSplitShownIsTheOneWritten)
{
    // Operation 10 deducts D by hand, one a piece: 5 in lot L1, 10 in L2.
    run("DELETE FROM CORDEN");
    run("INSERT INTO CORDEN (NumeroOrden, CodigoArticulo, Linea, CodigoComponente, NumeroOperacion, Cantidad, Tipo, "
        "DescuentoManual) VALUES (100, 'P', 1, 'D', 1, 1, 'Pieza', 'SI')");
    produccion({"MantenerStockEntradasComp=SI", "SolicitarDtoMateriales=SI", "OperarioPorDefecto=5"});
    Mov m;
    m.articulo = "D";
    m.fecha = Dia(1);
    m.cantidad = 5;
    m.lote = "L1";
    post(m);
    m.cantidad = 10;
    m.lote = "L2";
    m.hora = Hora(11);
    post(m);
    QStringList mostradas;
    const auto lista = [&](QDialog& d) {
        TQZLTable* t = dynamic_cast<TfGENEMLIS&>(d).Temporal;
        QStringList filas;
        for (t->First(); !t->Eof(); t->Next())
            filas << t->FieldByName("CodigoArticulo")->AsString() + "|" + t->FieldByName("NumeroLote")->AsString() +
                         "|" + t->FieldByName("Cantidad")->AsString();
        mostradas << filas.join(",");
        return int(QDialog::Accepted);
    };
    const auto escritas = [&] {
        return uno("SELECT CodigoMaterial, NumeroLote, Cantidad FROM PARTMAT ORDER BY Linea").replace("\r\n", ",");
    };
    TfPRODTRAB w;
    nuevoEnVentana(w);
    user().dialog(lista);
    w.pbConformeClick();
    ASSERT_EQ(mostradas.size(), 1);
    EXPECT_EQ(s(mostradas.last()), "D|L1|3");
    EXPECT_EQ(s(escritas()), "D|L1|3");

    // Another field changes: the old posting's 3 pieces of L1 come back
    // before the split is made, so it is the same one.
    w.DBGrid1->SetSelectedIndex(w.ColumnaDe("TiempoEjecucion"));
    w.Table1->Edit();
    w.Table1->FieldByName("TiempoEjecucion")->SetAsFloat(2);
    user().dialog(lista);
    w.pbConformeClick();
    ASSERT_EQ(mostradas.size(), 2) << s(user().log.join("\n"));
    EXPECT_EQ(s(mostradas.last()), s(escritas()));
    EXPECT_EQ(s(escritas()), "D|L1|3");
    EXPECT_EQ(s(uno("SELECT TiempoEjecucion FROM PARTE")), "2");
    EXPECT_TRUE(user().unexpected.isEmpty()) << s(user().unexpected.join("\n"));
}

VOSKELT_DATAMODULE_BACKENDS(PreguntasFueraDeTransaccionTest);

}  // namespace
