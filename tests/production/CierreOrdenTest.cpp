// Closing and reopening orders and changing the quantity launched, on both
// backends: the question about an unfinished last operation, the default
// parts children before parents, the direct-cost entry, and a failure at any
// step leaving the order as it was.
#include "tests/production/PostingFixture.h"

#include "genew/helpers/TextosSQL.h"
#include "genew/framework/Proveedores.h"
#include "platform/core/Clock.h"
#include "platform/core/Seam.h"
#include "platform/core/Variant.h"
#include "platform/db/SqlTranslator.h"
#include "production/ProduccionSQL.h"

#include <cmath>

namespace {

using namespace productiontest;
using produccion::LeerFecha;

// The tests take the whole state of the tables as text before a call and compare it afterwards, so
// a step that fails has to undo what the earlier steps wrote. A test builds its order with
// ordenConSubconjunto() and, where the database must refuse something, puts a trigger in the way
// with rechazar() and removes it with quitarRechazo().
class CierreOrdenTest : public PostingTest {
protected:
    // Order 100 of P, open, for warehouse "01"; its sub-assembly S (sequences
    // 10 and 20) is made in it before P's own operations 30 and 40.
    void ordenConSubconjunto()
    {
        orden();
        // There is no WHERE clause, so every row of ORDEN gets these values; the tests work with
        // order 100 alone.
        run("UPDATE ORDEN SET Situacion = 'Abierta', Version = 'V1', CodigoAlmacen = '01', Cantidad = 100");
        // The sequence numbers run against the component codes. Sorted by component and then
        // operation the rows come as 30, 40, 10, 20, so sequence 20 is the last operation although
        // 40 is the highest number.
        operacion(30, "P", 1, ", Cantidad, SituacionOrden", ", 100, 'Abierta'");
        operacion(40, "P", 2, ", Cantidad, SituacionOrden", ", 100, 'Abierta'");
        operacion(10, "S", 1, ", Cantidad, SituacionOrden", ", 100, 'Abierta'");
        // This quantity differs from the other three so that scaling can be seen row by row: from
        // 100 to 150 pieces launched, this 200 must become 300.
        operacion(20, "S", 2, ", Cantidad, SituacionOrden", ", 200, 'Abierta'");
        run("INSERT INTO CORDEN (NumeroOrden, CodigoArticulo, Linea, CodigoComponente, Cantidad, Tipo, SituacionOrden) "
            "VALUES (100, 'P', 1, 'S', 2, 'Conjunto', 'Abierta')");
    }
    // The states of the order, its operations and its components, joined by slashes. DISTINCT
    // folds equal rows into one, so "Cerrada/Cerrada/Cerrada" can come out only if every operation
    // and every component has that state; a mixture would add further values to its part of the
    // text.
    QString situacion()
    {
        return uno("SELECT Situacion FROM ORDEN WHERE Numero = 100") + "/" +
               uno("SELECT DISTINCT SituacionOrden FROM OORDEN WHERE NumeroOrden = 100") + "/" +
               uno("SELECT DISTINCT SituacionOrden FROM CORDEN WHERE NumeroOrden = 100");
    }
    // Everything closing and reopening may write.
    QString todo()
    {
        // Each query has a fixed ORDER BY, because two snapshots are compared as plain text and a
        // different row order would look like a change.
        return estado() + "#" + sql("SELECT * FROM ORDEN ORDER BY Numero") + "#" +
               sql("SELECT * FROM OORDEN ORDER BY NumeroOrden, NumeroSecuencia") + "#" +
               sql("SELECT * FROM CORDEN ORDER BY NumeroOrden, CodigoArticulo, Linea");
    }
    // A trigger of the test that makes the database refuse an INSERT or
    // UPDATE of a table's rows (those whose new Campo is the literal Valor,
    // when given).
    void rechazar(const QString& tabla, const QString& operacion = "UPDATE", const QString& campo = QString(),
                  const QString& valor = QString())
    {
        const bool pg = con().backend() == db::Backend::PostgreSQL;
        const QString esquema =
            db::BackendSchemaName(pg ? db::Dialect::PostgreSQL : db::Dialect::SQLite, con().database());
        if (!pg) {
            // SQLite takes the condition in the trigger itself as a WHEN clause, or none to refuse
            // every row. RAISE(ABORT) makes the statement fail and undoes its changes. With PARTE,
            // INSERT, NumeroSecuencia and 30 the trigger reads BEFORE INSERT ON "PARTE" WHEN
            // NEW.NumeroSecuencia = 30. The value goes in as written, so a text value must bring
            // its own quotes.
            con().execNative(QStringLiteral("CREATE TRIGGER \"%1\".rechazo BEFORE %3 ON \"%2\" %4 BEGIN SELECT "
                                            "RAISE(ABORT, 'rechazado'); END")
                                 .arg(esquema, tabla, operacion,
                                      campo.isEmpty() ? QString() : "WHEN NEW." + campo + " = " + valor));
        } else {
            // PostgreSQL needs a function behind the trigger, and the condition goes into its IF.
            // RETURN NEW lets the other rows through; returning null from a BEFORE row trigger
            // would silently skip them. OR REPLACE matters because quitarRechazo() drops the
            // trigger but leaves the function, which the next call then redefines.
            con().execNative(QStringLiteral("CREATE OR REPLACE FUNCTION %1.rechazo() RETURNS trigger AS $$ BEGIN IF "
                                            "%2 THEN RAISE EXCEPTION 'rechazado'; END IF; RETURN NEW; END $$ "
                                            "LANGUAGE plpgsql")
                                 .arg(esquema, campo.isEmpty() ? QString("true")
                                                               : "NEW." + campo.toLower() + " = " + valor));
            con().execNative(QStringLiteral("CREATE TRIGGER rechazo BEFORE %3 ON %1.%2 FOR EACH ROW EXECUTE "
                                            "FUNCTION %1.rechazo()")
                                 .arg(esquema, tabla.toLower(), operacion));
        }
        // Kept for quitarRechazo(), since PostgreSQL names the table when dropping a trigger. One
        // name is remembered, so only one refusal can be in force at a time.
        m_rechazo = tabla;
    }
    // To be called after each rechazar() and before the next: the trigger name is fixed, and
    // SQLite would refuse a second trigger of the same name in the schema.
    void quitarRechazo()
    {
        const bool pg = con().backend() == db::Backend::PostgreSQL;
        const QString esquema =
            db::BackendSchemaName(pg ? db::Dialect::PostgreSQL : db::Dialect::SQLite, con().database());
        if (!pg)
            con().execNative(QStringLiteral("DROP TRIGGER \"%1\".rechazo").arg(esquema));
        else
            con().execNative(QStringLiteral("DROP TRIGGER rechazo ON %1.%2").arg(esquema, m_rechazo.toLower()));
    }
    QString m_rechazo;
    // The messages pile up over a test, so the tests compare totals or note the count before a
    // call.
    int mensajes() const { return int(fx->user.messages.size()); }
};

TEST_P(CierreOrdenTest, MissingClosedAndOpenOrders)
{
    // Order 555 does not exist: closing it fails, and without a message.
    EXPECT_FALSE(prod->CerrarOrden(555, 1, Dia(5), "Sin Preguntar"));
    EXPECT_EQ(mensajes(), 0);
    ordenConSubconjunto();
    // Only the order itself is marked closed; its operations and components stay open. If closing
    // went on past the order's state, it would change them and the snapshot would differ.
    run("UPDATE ORDEN SET Situacion = 'Cerrada'");
    const QString antes = todo();
    // An order already closed counts as success. The options are empty and the last operation is
    // unfinished, so an open order would bring up the question here; no message shows that the
    // state is looked at first.
    EXPECT_TRUE(prod->CerrarOrden(100, 1, Dia(5), ""));
    EXPECT_EQ(todo(), antes);
    EXPECT_EQ(mensajes(), 0);
    // reopening an order that is not closed does nothing
    run("UPDATE ORDEN SET Situacion = 'Abierta'");
    const QString abierta = todo();
    EXPECT_TRUE(prod->ReabrirOrden(100));
    // Unlike closing, reopening an order that does not exist reports success.
    EXPECT_TRUE(prod->ReabrirOrden(555));
    EXPECT_EQ(todo(), abierta);
}

TEST_P(CierreOrdenTest, AnUnfinishedLastOperationIsAskedAbout)
{
    ordenConSubconjunto();
    const QString antes = todo();
    fx->user.answer("C", "NO");
    // Answering no is not a failure: the call returns true although the order stays open, so the
    // result alone does not tell a caller that the order was closed.
    EXPECT_TRUE(prod->CerrarOrden(100, 1, Dia(5), ""));
    ASSERT_EQ(mensajes(), 1);
    EXPECT_EQ(s(fx->user.messages[0].text),
              "¡La última operación no está terminada!. ¿Desea cerrar la Orden en cualquier caso?");
    EXPECT_EQ(todo(), antes);

    fx->user.answer("C", "SI");
    EXPECT_TRUE(prod->CerrarOrden(100, 1, Dia(5), ""));
    // The total goes from one to two, so the second attempt asked exactly once more.
    EXPECT_EQ(mensajes(), 2);
    EXPECT_EQ(s(situacion()), "Cerrada/Cerrada/Cerrada");
}

TEST_P(CierreOrdenTest, ClosingFinishesEveryOperationChildrenBeforeParents)
{
    ordenConSubconjunto();
    // the last operation (by component code, then operation) is finished
    // already: no question, and no part for it
    parte(8, 1, 20, ", GradoAvance, FechaFinal, HoraFinal", ", '3', '" + fechaSQL(Dia(2)) + "', '" +
                                                                fechaSQL(Hora(9)) + "'");
    // The date of the part is moved to day 4, away from the day 2 of its FechaFinal, so that the
    // checks below can tell which of the two the closing uses.
    run("UPDATE PARTE SET Fecha = '" + fechaSQL(Dia(4)) + "'");
    Registro reg;
    // A zero date leaves the choice of the closing date to the method, which takes it from the
    // order's parts. The 3 is the operator written on the default parts.
    ASSERT_TRUE(prod->CerrarOrden(100, 3, TDateTime(0.0), "")) << s(warnings().join("\n"));
    EXPECT_EQ(mensajes(), 0);
    // Part 1 was there before, so these are the default parts in the order they were made. S's
    // operation 10 comes before P's 30 and 40, and 20 is missing because it was already finished.
    EXPECT_EQ(s(uno("SELECT NumeroSecuencia, CodigoOperario, GradoAvance FROM PARTE WHERE NumeroParte > 1 ORDER BY "
                    "NumeroParte")),
              "10|3|3\r\n30|3|3\r\n40|3|3");
    // the date of the latest part of the order
    EXPECT_EQ(s(uno("SELECT COUNT(*) FROM PARTE WHERE Fecha = '" + fechaSQL(Dia(4)) + "'")), "4");
    EXPECT_EQ(s(situacion()), "Cerrada/Cerrada/Cerrada");
    // The order's final date is the same day 4, not today.
    EXPECT_TRUE(reg.contiene("UPDATE ORDEN SET Situacion = 'Cerrada', FechaFinal = " +
                             ValorASQL(VarFromDateTime(Dia(4))) + " WHERE Numero = 100"));
    EXPECT_TRUE(reg.contiene("SELECT NumeroSecuencia, CodigoProceso, TipoOperacion FROM OORDEN WHERE NumeroOrden = 100 "
                             "AND CodigoComponente = 'S' ORDER BY NumeroSecuencia DESC"));
    // no direct costs asked for: no entry of line 0
    EXPECT_EQ(s(uno("SELECT COUNT(*) FROM MOVIMTO WHERE LineaDocumento = 0")), "0");
}

TEST_P(CierreOrdenTest, WithoutPartsTheOrderClosesToday)
{
    ordenConSubconjunto();
    ASSERT_TRUE(prod->CerrarOrden(100, 3, TDateTime(0.0), "Sin Preguntar"));
    EXPECT_EQ(mensajes(), 0);
    // The order and its default parts must agree on the date, even when neither an argument nor an
    // earlier part supplies one.
    EXPECT_EQ(s(uno("SELECT FechaFinal FROM ORDEN")), s(uno("SELECT Fecha FROM PARTE WHERE NumeroSecuencia = 10")));
    EXPECT_EQ(LeerFecha(produccion::Valor("SELECT FechaFinal FROM ORDEN")).value(), Date().value());
}

// The default parts of a closing take the unit's instant cut to its second:
// closed in the last second of a day, they stay at the end of that day.
TEST_P(CierreOrdenTest, ADefaultPartInTheLastSecondOfADayStaysInIt)
{
    // The clock stands 700 ms into the last second of day 5. Rounding to the nearest second would
    // give 00:00:00 of day 6; cutting keeps 23:59:59 of day 5.
    struct Reloj final : Clock {
        QDateTime now() override { return QDateTime(QDate(2026, 3, 5), QTime(23, 59, 59, 700)); }
    } reloj;
    // The fixed clock is in force only while this object lives, so it has to be in place before
    // the order is closed.
    const ScopedSeam<Clock> usarReloj(reloj);
    ordenConSubconjunto();
    ASSERT_TRUE(prod->CerrarOrden(100, 3, TDateTime(0.0), "Sin Preguntar"));
    const db::Result r = con().exec("SELECT DISTINCT Fecha, Hora FROM PARTE");
    // One distinct row means that all the default parts share a single date and time.
    ASSERT_EQ(r.rows.size(), 1);
    EXPECT_EQ(LeerFecha(r.rows[0][0]).value(), Dia(5).value());
    // 23 x 3600 + 59 x 60 + 59 = 86399, the last second of a day counted from 0.
    EXPECT_EQ(produccion::Segundos(LeerFecha(r.rows[0][1])), 86399);
}

TEST_P(CierreOrdenTest, DirectCostsAreBookedOnceAndReopeningRemovesThem)
{
    ordenConSubconjunto();
    // the last operation finished 5 pieces at 08:00 of day 2
    parte(8, 1, 40, ", GradoAvance, CantidadTerminada", ", '3', 5");
    // Posting the part writes the finished-pieces entry whose time the direct-cost entry must
    // follow later in the test.
    ASSERT_TRUE(actualizar(8, 1));
    // with all direct costs 0 nothing is booked
    ASSERT_TRUE(prod->CerrarOrden(100, 3, Dia(5), "Sin Preguntar;Imputar Costes Directos"));
    EXPECT_EQ(s(uno("SELECT COUNT(*) FROM MOVIMTO WHERE LineaDocumento = 0")), "0");
    // Reopening also succeeds when there is no direct-cost entry to remove.
    ASSERT_TRUE(prod->ReabrirOrden(100));
    EXPECT_EQ(s(situacion()), "Abierta/Abierta/Abierta");

    // The two amounts add up to 15.504, a figure with a third decimal, so that the rounding can be
    // seen.
    run("UPDATE ORDEN SET CostoDirecto2 = 10.004, CostoDirecto7 = 5.5");
    Registro cierre;
    ASSERT_TRUE(prod->CerrarOrden(100, 3, Dia(5), "Sin Preguntar;Imputar Costes Directos"));
    EXPECT_TRUE(cierre.contiene("SELECT TOP 1 Fecha, Hora FROM MOVIMTO WHERE NumeroDocumento = 100 AND TipoMovimiento = "
                                "'EOF' ORDER BY Fecha DESC, Hora DESC"));
    // amount only, rounded to the base currency's decimals, one second after
    // the order's latest entry
    EXPECT_EQ(s(uno("SELECT CodigoArticulo, TipoMovimiento, CodigoCuenta, CodigoAlmacen, Cantidad, Precio, Version "
                    "FROM MOVIMTO WHERE LineaDocumento = 0 AND NumeroDocumento = 100")),
              "P|EOF|7|01|0|0|V1");
    const db::Result r = con().exec("SELECT Importe, Fecha, Hora FROM MOVIMTO WHERE LineaDocumento = 0");
    ASSERT_EQ(r.rows.size(), 1);
    const double escala = std::pow(10.0, Seam<ServiciosModuloDatos>::get().DecimalesMonedaBase());
    // With two decimals, for example, 15.504 x 100 = 1550.4 rounds to 1550 and gives 15.50. The
    // scale comes from the service, so the check holds for another number of decimals too.
    EXPECT_DOUBLE_EQ(r.rows[0][0].toDouble(), std::round(15.504 * escala) / escala);
    // The entry is dated after the latest entry of the order, on day 2, and not on the closing
    // date, day 5.
    EXPECT_EQ(LeerFecha(r.rows[0][1]).value(), Dia(2).value());
    EXPECT_EQ(produccion::Segundos(LeerFecha(r.rows[0][2])), produccion::Segundos(Hora(8, 0, 1)));

    Registro reg;
    ASSERT_TRUE(prod->ReabrirOrden(100));
    EXPECT_EQ(s(situacion()), "Abierta/Abierta/Abierta");
    EXPECT_EQ(s(uno("SELECT COUNT(*) FROM MOVIMTO WHERE LineaDocumento = 0")), "0");
    EXPECT_TRUE(reg.contiene("SELECT Numero FROM MOVIMTO WHERE NumeroDocumento = 100 AND TipoMovimiento = 'EOF' AND "
                             "LineaDocumento = 0 ORDER BY Fecha DESC, Hora DESC"));
    // the finishing parts stay
    EXPECT_EQ(s(uno("SELECT COUNT(*) FROM PARTE")), "4");
}

// The warehouse refuses the direct-cost entry with its reason.
class SinCostesDirectos : public ServiciosAlmacenProduccion {
public:
    bool InsertarMovimiento(const QString& a, TDateTime f, TDateTime h, const QString& t, int c, const QString& al,
                            double q, double p, double i, int d, int l, const QString& lo, TDateTime fc,
                            const QString& v, const QString& o, const QString& u, int& n, QString& e) override
    {
        if (l == 0) {
            e = "almacén bloqueado";
            return false;
        }
        return ServiciosAlmacenProduccion::InsertarMovimiento(a, f, h, t, c, al, q, p, i, d, l, lo, fc, v, o, u, n, e);
    }
};

TEST_P(CierreOrdenTest, AFailureAtAnyStepOfClosingChangesNothing)
{
    ordenConSubconjunto();
    // With all direct costs at 0 no entry would be attempted, and the last case could not fail.
    run("UPDATE ORDEN SET CostoDirecto1 = 3");
    // Taken once for all the cases: each failed closing must bring the tables back to this same
    // state, which is also where the next case starts.
    const QString antes = todo();
    struct Case {
        const char* nombre;
        const char* tabla;  // refused by the database, empty: none
        const char* operacion;
        const char* campo;  // the refused rows' field and value, empty: all
        const char* valor;
        const char* aviso;
    };
    // The second case refuses only sequence 30. As the children go first, the parts of 10 and 20
    // are already written by then and have to be undone.
    const Case cases[] = {
        {"the first default part", "PARTE", "INSERT", "", "", "¡Generación incorrecta del parte de trabajo!"},
        {"a later default part", "PARTE", "INSERT", "NumeroSecuencia", "30",
         "¡Generación incorrecta del parte de trabajo!"},
        {"operations", "OORDEN", "UPDATE", "SituacionOrden", "'Cerrada'", "¡La operación de la OF no ha sido cerrada!"},
        {"components", "CORDEN", "UPDATE", "SituacionOrden", "'Cerrada'", "¡El componente de la OF no ha sido cerrado!"},
        {"the order", "ORDEN", "UPDATE", "Situacion", "'Cerrada'", "¡La OF no ha sido cerrada!"},
        {"direct costs", "", "", "", "",
         "¡Se ha producido un error asignando los costes directos! (OF: 100). Motivo: almacén bloqueado"},
    };
    for (const Case& c : cases) {
        const QString tabla = c.tabla;
        if (!tabla.isEmpty())
            rechazar(tabla, c.operacion, c.campo, c.valor);
        // Only messages added by this case are searched; an earlier case may have left the same
        // text.
        const int vistos = mensajes();
        {
            // The refusing warehouse is declared before the object that installs it, so it is
            // destroyed after the real service is back.
            SinCostesDirectos almacen;
            ScopedSeam<ServiciosAlmacenProduccion> usar(almacen);
            EXPECT_FALSE(prod->CerrarOrden(100, 3, Dia(5), "Sin Preguntar;Imputar Costes Directos")) << c.nombre;
        }
        if (!tabla.isEmpty())
            quitarRechazo();
        EXPECT_EQ(todo(), antes) << c.nombre;
        bool visto = false;
        // The expected text may stand among other messages, so any of the new ones will do.
        for (int i = vistos; i < mensajes(); ++i)
            visto = visto || fx->user.messages[size_t(i)].text == QString(c.aviso);
        EXPECT_TRUE(visto) << c.nombre << "\n" << s(warnings().join("\n"));
    }
    // and with nothing refused it closes
    EXPECT_TRUE(prod->CerrarOrden(100, 3, Dia(5), "Sin Preguntar;Imputar Costes Directos"));
    EXPECT_EQ(s(situacion()), "Cerrada/Cerrada/Cerrada");
}

TEST_P(CierreOrdenTest, AFailedReopeningLeavesTheOrderClosedWithItsEntry)
{
    ordenConSubconjunto();
    run("UPDATE ORDEN SET CostoDirecto1 = 3");
    ASSERT_TRUE(prod->CerrarOrden(100, 3, Dia(5), "Sin Preguntar;Imputar Costes Directos"));
    const QString cerrada = todo();
    {
        // This time the warehouse fails while the direct-cost entry is being removed; the order
        // must not be left open with the entry still booked.
        AlmacenQueFalla falla;
        falla.fallarEn = 1;
        ScopedSeam<ServiciosAlmacenProduccion> usar(falla);
        EXPECT_FALSE(prod->ReabrirOrden(100));
    }
    EXPECT_EQ(todo(), cerrada);
    EXPECT_TRUE(avisado("¡No han sido eliminados los costes directos de la OF 100!")) << s(warnings().join("\n"));
    // Now the change of the order's own state is refused. The match with the closed snapshot shows
    // that nothing of the reopening is left behind.
    rechazar("ORDEN", "UPDATE", "Situacion", "'Abierta'");
    EXPECT_FALSE(prod->ReabrirOrden(100));
    quitarRechazo();
    EXPECT_EQ(todo(), cerrada);
    EXPECT_TRUE(avisado("¡La OF no ha sido reabierta!"));
    // closing again after a good reopening books the costs once
    ASSERT_TRUE(prod->ReabrirOrden(100));
    ASSERT_TRUE(prod->CerrarOrden(100, 3, Dia(5), "Sin Preguntar;Imputar Costes Directos"));
    EXPECT_EQ(s(uno("SELECT COUNT(*) FROM MOVIMTO WHERE LineaDocumento = 0")), "1");
}

TEST_P(CierreOrdenTest, TheQuantityLaunchedScalesThePlannedQuantities)
{
    ordenConSubconjunto();
    Registro reg;
    ASSERT_TRUE(prod->ModificarCantidadLanzada(100, 150));
    EXPECT_EQ(s(uno("SELECT Cantidad FROM ORDEN")), "150");
    // Each row is scaled by 150 / 100, so sequence 20 goes from 200 to 300.
    EXPECT_EQ(s(uno("SELECT NumeroSecuencia, Cantidad FROM OORDEN ORDER BY NumeroSecuencia")),
              "10|150\r\n20|300\r\n30|150\r\n40|150");
    EXPECT_EQ(s(uno("SELECT Cantidad FROM CORDEN")), "2");  // per unit of the parent
    EXPECT_TRUE(reg.contiene("UPDATE ORDEN SET Cantidad = 150 WHERE Numero = 100"));
    // The multiplication comes before the division: 200 x 150 / 100 = 300, whereas 150 / 100
    // worked out first in whole numbers would give 1 and lose the change. The old quantity is the
    // divisor.
    EXPECT_TRUE(reg.contiene("UPDATE OORDEN SET Cantidad = (Cantidad * 150) / 100 WHERE NumeroOrden = 100"));

    const QString antes = todo();
    EXPECT_FALSE(prod->ModificarCantidadLanzada(100, 0));
    EXPECT_FALSE(prod->ModificarCantidadLanzada(100, -5));
    EXPECT_FALSE(prod->ModificarCantidadLanzada(555, 10));
    // An old quantity of 0 would be the divisor of the scaling, so the change is refused and
    // nothing is written.
    run("UPDATE ORDEN SET Cantidad = 0");
    const QString cero = todo();
    EXPECT_FALSE(prod->ModificarCantidadLanzada(100, 10));
    EXPECT_EQ(todo(), cero);
    // Putting 150 back must give the first snapshot again, which shows that none of the refused
    // calls touched the operations or components.
    run("UPDATE ORDEN SET Cantidad = 150");
    EXPECT_EQ(todo(), antes);
    // the operations refused: the order keeps its quantity too
    rechazar("OORDEN");
    EXPECT_FALSE(prod->ModificarCantidadLanzada(100, 75));
    quitarRechazo();
    EXPECT_EQ(todo(), antes);
}

TEST_P(CierreOrdenTest, TheOverrideModuleTakesTheOperationsItLists)
{
    ordenConSubconjunto();
    const QString antes = todo();
    TMDProduccionExt ext;
    prod->Extension = &ext;
    // Each name stands between its own pair of colons, which is what tells CerrarOrden from a
    // longer name that begins with it.
    prod->MetodosExtendidos = ":CerrarOrden::CerrarOperaciones::CalculaCostesOF:";
    // its answers, and nothing of the plain operations runs
    EXPECT_TRUE(prod->CerrarOrden(555, 3, Dia(5), "Sin Preguntar"));
    // The extension's answer is false here and true for closing order 555, which the plain method
    // refuses. Both differ from the plain result or effect, so the calls must have gone to the
    // extension.
    EXPECT_FALSE(prod->CerrarOperaciones(100, 3, Dia(5), "Finalizar Operacion"));
    TCostesOF costes;
    prod->CalculaCostesOF(100, costes, QString(), TDateTime(0.0));
    EXPECT_EQ(todo(), antes);
    EXPECT_EQ(mensajes(), 0);
    // an operation not listed is the plain one
    prod->MetodosExtendidos = ":CerrarOrdenX:";
    // The list now holds CerrarOrdenX, which contains CerrarOrden as text. A search without the
    // closing colon would still call the extension and return true.
    EXPECT_FALSE(prod->CerrarOrden(555, 3, Dia(5), "Sin Preguntar"));
    // The extension is a local object of this test, so the module must let go of its address
    // before the object is destroyed.
    prod->Extension = nullptr;
}

VOSKELT_DATAMODULE_BACKENDS(CierreOrdenTest);

}  // namespace
