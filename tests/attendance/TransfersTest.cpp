// Readings into clock punches, and punches into stop bonos and manufacturing
// parts, on both backends.
#include "tests/attendance/ReckoningFixture.h"

#include "components/QZLTable.h"
#include "components/Transaccion.h"
#include "platform/core/Exceptions.h"
#include "platform/core/FormatSettings.h"
#include "platform/db/Connection.h"
#include "attendance/TMDPresenciaExt.h"
#include "production/TMDProduccion.h"
#include "warehouse/TMDAlmacen.h"
#include "warehouse/TMDAlmacenExt.h"

namespace {

using namespace attendancetest;

// The statements run while it lives, as the program gave them.
class RegistroSentencias {
public:
    // The listener captures this, so the object has to stay where it was built for as long as it
    // is registered; the tests keep it as a local variable and never copy it.
    RegistroSentencias()
    {
        id = db::AddStatementListener([this](const db::StatementLogEntry& e) { textos << e.statement; });
    }
    // Unregistering here ends the calls into textos before that list is destroyed, so later
    // statements don't reach a dead object.
    ~RegistroSentencias() { db::RemoveStatementListener(id); }
    // QStringList::contains compares whole entries, not substrings. An expected statement must
    // therefore match in full, down to its double and trailing spaces.
    bool Contiene(const QString& t) const { return textos.contains(t); }
    QStringList textos;

private:
    // Handle given by AddStatementListener, kept only so that the destructor can remove this same
    // listener.
    int id = 0;
};

class TransfersTest : public ReckoningTest {
protected:
    void SetUp() override
    {
        ReckoningTest::SetUp();
        // A skip or a fatal failure in the base SetUp() returns only from that function. Without
        // this test the rows below would be written on a fixture that isn't ready.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Schedule 1 runs from 8 to 17. It is the number the presence test expects in
        // NumeroHorario.
        horario({.numero = 1, .i1 = H(8), .f1 = H(17), .horas = 9});
        operario(1);
        operario(2);
        // Covers the seven days from d - 3 to d + 3, so the test day has entries on both sides.
        for (int k = -3; k <= 3; ++k)
            calendario(1, d + k, 1);
        // These set the window of dates the transfer reads: from Date() - 5 to Date() - 0. The day
        // d lies inside it.
        param("DiasHorizonte = 5, DiasHorizonteHasta = 0");
        // Made now, so that a test can put its trigger on them.
        for (const char* t : {"MARCAJE", "BONO", "PARTEF"})
            run(QString("SELECT COUNT(*) FROM %1").arg(t));
    }
    // The tests fill this by position, so the order of the fields matters and a new one belongs at
    // the end. For example {11, 1, H(9), "Produccion", 10, 0, 0, "", "", 5, "3"} is reading 11 of
    // operator 1 at 9:00 on order 10, with 5 good pieces and grade 3.
    struct Lectura {
        int numero, operario;
        TDateTime hora;
        QString tipo = "Indefinido";
        int orden = 0, secuencia = 0, incidencia = 0;
        QString unidad, proceso;
        double buenas = 0;
        QString grado;
        // Zero stands for "not given"; lectura() then stores the day d.
        TDateTime fecha{0};
    };
    // Each reading is stored with MarcajeTraspasado = 'NO', the state in which a transfer picks it
    // up and pendientes() lists it.
    void lectura(const Lectura& l)
    {
        run(QString("INSERT INTO LECTURA (Numero, CodigoOperario, Fecha, Hora, TipoMarcaje, NumeroOrden, NumeroSecuencia, "
                    "CodigoIncidencia, UnidadInterna, CodigoProceso, PiezasBuenas, GradoAvance, MarcajeTraspasado) "
                    "VALUES (%1, %2, %3, %4, '%5', %6, %7, %8, '%9', '%10', %11, '%12', 'NO')")
                .arg(l.numero).arg(l.operario)
                .arg(Lit(l.fecha.value() == 0 ? d : l.fecha), Lit(l.hora), l.tipo)
                .arg(l.orden).arg(l.secuencia).arg(l.incidencia)
                .arg(l.unidad, l.proceso).arg(l.buenas).arg(l.grado));
    }
    // Gives the numbers still waiting as one line, such as "3 4", by turning the row breaks of
    // sql() into spaces. It is empty when every reading was transferred.
    QString pendientes() { return sql("SELECT Numero FROM LECTURA WHERE MarcajeTraspasado = 'NO' ORDER BY Numero").replace("\r\n", " ").trimmed(); }
    // Keeps the first line of the result only, so the row break after it doesn't get into the
    // comparison.
    QString nota(int n) { return sql(QString("SELECT Observaciones FROM LECTURA WHERE Numero = %1").arg(n)).section("\r\n", 0, 0); }
    // Takes a bare condition; "1 = 1" counts every punch.
    int cuenta(const QString& where) { return sql("SELECT COUNT(*) FROM MARCAJE WHERE " + where).section("\r\n", 0, 0).toInt(); }
    // Yesterday, fixed once for each test object, so that the rows written and the values expected
    // use the same day.
    const TDateTime d = Date() - 1;
};

// Pairs are formed in order of time: 7:58 becomes the entry and 17:02 the exit, both on schedule
// 1. The reading at 18:00 has no partner, so it gets no punch and stays pending instead of
// becoming an open entry.
TEST_P(TransfersTest, PresenceReadingsPairIntoEntriesAndExitsAndAnOddOneWaits)
{
    lectura({1, 1, H(7, 58)});
    lectura({2, 1, H(17, 2)});
    lectura({3, 1, H(18)});
    lectura({4, 2, H(9)});  // another operator, not asked for
    RegistroSentencias log;
    md->TraspasarMarcajes(1);
    EXPECT_TRUE(log.Contiene("SELECT Codigo FROM OPERARIO WHERE Codigo = '1'"));
    // The first date is today less DiasHorizonte (5) and the last is today less DiasHorizonteHasta
    // (0). The comparison covers the whole text, so a change of spacing in the query fails here
    // too.
    EXPECT_TRUE(log.Contiene("SELECT Numero, Fecha, Hora FROM LECTURA WHERE CodigoOperario = '1'  AND MarcajeTraspasado = 'NO'  "
                             "AND TipoMarcaje = 'Indefinido'  AND Fecha >= " + Lit(Date() - 5) + "  AND Fecha <= " +
                             Lit(Date()) + " ORDER BY CodigoOperario, Fecha, Hora, Numero "))
        << s(log.textos.join("\n"));
    EXPECT_EQ(cuenta("TipoMarcaje = 'Entrada' AND NumeroLectura = 1 AND NumeroHorario = 1"), 1);
    EXPECT_EQ(cuenta("TipoMarcaje = 'Salida' AND NumeroLectura = 2 AND NumeroHorario = 1"), 1);
    EXPECT_EQ(cuenta("1 = 1"), 2);
    EXPECT_EQ(pendientes(), "3 4");

    // The held-back reading opens the next run's pair.
    lectura({5, 1, H(19)});
    // Operator 0 means all operators. Reading 3 now comes first and becomes an entry, and reading
    // 5 its exit, which shows that pairing starts afresh from what is pending.
    md->TraspasarMarcajes(0);
    EXPECT_EQ(cuenta("TipoMarcaje = 'Entrada' AND NumeroLectura = 3"), 1);
    EXPECT_EQ(cuenta("TipoMarcaje = 'Salida' AND NumeroLectura = 5"), 1);
    EXPECT_EQ(pendientes(), "4");  // operator 2's only reading waits for its pair
    EXPECT_TRUE(mensajes().isEmpty());
}

// The punch of reading 3 is refused after 1 and 2 already made a complete pair. No punch may
// remain, because the operator's presence readings are transferred as a whole or not at all, and
// the one message names the reading that failed.
TEST_P(TransfersTest, APresencePunchThatCannotBeSavedLeavesTheOperatorsReadingsPending)
{
    lectura({1, 1, H(8)});
    lectura({2, 1, H(12)});
    lectura({3, 1, H(13)});
    lectura({4, 1, H(17)});
    rechazarInsercion("MARCAJE", "NumeroLectura", 3);
    md->TraspasarMarcajes(1);
    EXPECT_EQ(cuenta("1 = 1"), 0);
    EXPECT_EQ(pendientes(), "1 2 3 4");
    EXPECT_EQ(mensajes(), QStringList{"A: ¡Imposible grabar el marcaje de la lectura número 3"});
}

// Each refused reading breaks one rule, while the others either pair up or simply wait. A pair
// needs the same operator, order, sequence, unit and process; an incidence makes a punch by
// itself.
TEST_P(TransfersTest, OperationWorkOrderAndIncidenceReadings)
{
    // The master rows set what exists: order 10 without sequences, sequence 20/5, and
    // manufacturing order 30 with unit U1. The readings below that name 99, 10/7, 31 or U9 are
    // refused against these.
    run("INSERT INTO ORDEN (Numero) VALUES (10)");
    run("INSERT INTO OORDEN (NumeroOrden, NumeroSecuencia) VALUES (20, 5)");
    run("INSERT INTO ORDENF (NumeroOrden) VALUES (30)");
    run("INSERT INTO UDADINT (NumeroOrden, Unidad) VALUES (30, 'U1')");
    incidencia(3, "SI", 0);
    lectura({10, 1, H(8), "Produccion", 10});
    lectura({11, 1, H(9), "Produccion", 10, 0, 0, "", "", 5, "3"});
    lectura({12, 1, H(9, 30), "Produccion", 20, 5});  // its end is another operator's: stays pending
    lectura({13, 2, H(10), "Produccion", 20, 5});
    lectura({14, 1, H(10), "Produccion", 99});       // sequence 0: tested against ORDEN
    lectura({15, 1, H(10, 5), "Produccion", 10, 7}); // sequence 7: tested against OORDEN only
    lectura({16, 1, H(11), "Incidencia", 0, 0, 3});
    lectura({17, 1, H(11, 5), "Incidencia", 0, 0, 77});
    lectura({18, 1, H(12), "Fabricacion", 30, 0, 0, "U1"});
    lectura({19, 1, H(12, 30), "Fabricacion", 30, 0, 0, "U1", "", 2, "2"});
    lectura({20, 1, H(13), "Fabricacion", 31});
    lectura({21, 1, H(13, 5), "Fabricacion", 30, 0, 0, "U9"});
    lectura({22, 1, H(14), "Fabricacion", 30, 0, 0, "", "CT1"});
    lectura({23, 1, H(14, 30), "Fabricacion", 30, 0, 0, "", "CT2"});  // another process centre: no pair
    lectura({24, 1, H(15), "Otra"});
    md->TraspasarMarcajes(0);

    // Five punches from three sources: pair 10 and 11, incidence 16 alone, and pair 18 and 19.
    // Pieces and grade sit on the end punches, as in their readings, and TraspasadoProduccion
    // starts as 'NO' so that a later transfer can find them.
    EXPECT_EQ(sql("SELECT TipoMarcaje, NumeroLectura, NumeroOrden, NumeroSecuencia, UnidadInterna, PiezasBuenas, GradoAvance, "
                  "CodigoIncidencia, TraspasadoProduccion FROM MARCAJE ORDER BY Numero"),
              "Inicio Trabajo|10|10|0||0||0|NO\r\n"
              "Final Trabajo|11|10|0||5|3|0|NO\r\n"
              "Incidencia|16|0|0||0||3|NO\r\n"
              "Inicio Trabajo|18|30|0|U1|0||0|NO\r\n"
              "Final Trabajo|19|30|0|U1|2|2|0|NO");
    EXPECT_EQ(pendientes(), "12 13 14 15 17 20 21 22 23 24");
    const struct {
        int lectura;
        const char* nota;
    } notas[] = {{12, ""},
                 {14, "No Existe La Orden"},
                 {15, "No Existe la Orden/Secuencia"},
                 {17, "Incidencia Inexistente"},
                 {20, "No Existe La Orden"},
                 {21, "No Existe la Unidad Interna"},
                 {24, ""}};
    // A refused reading carries its reason in Observaciones. Reading 12 is valid but unpaired, and
    // 24 has a kind that isn't handled, so both stay pending without a note.
    for (const auto& n : notas)
        EXPECT_EQ(nota(n.lectura), n.nota) << n.lectura;
    // Refusals go into the reading's note only; messages are kept for punches that can't be saved.
    EXPECT_TRUE(mensajes().isEmpty());

    // A second run examines the refused readings again and writes nothing new.
    md->TraspasarMarcajes(0);
    EXPECT_EQ(cuenta("1 = 1"), 5);
}

// The start punch of reading 10 would be accepted and only the end is refused. Both must go, since
// a start left behind would be a punch without its end while its reading is still pending.
TEST_P(TransfersTest, APairWhosePunchFailsLeavesBothReadingsPending)
{
    run("INSERT INTO ORDEN (Numero) VALUES (10)");
    lectura({10, 1, H(8), "Produccion", 10});
    lectura({11, 1, H(9), "Produccion", 10});
    rechazarInsercion("MARCAJE", "NumeroLectura", 11);
    md->TraspasarMarcajes(1);
    EXPECT_EQ(cuenta("1 = 1"), 0);
    EXPECT_EQ(pendientes(), "10 11");
    EXPECT_EQ(mensajes(), QStringList{"A: ¡Imposible grabar el marcaje de la lectura número 11"});
}

// The variable starts false, must turn true for reading 1 and false again for reading 2. So the
// filter has to set it on both calls and can't rely on the value it is given.
TEST_P(TransfersTest, TheFilterAcceptsOnlyPresenceReadings)
{
    lectura({1, 1, H(8)});
    lectura({2, 1, H(9), "Produccion"});
    TQZLTable* t = tabla("dbo.LECTURA");
    bool acepta = false;
    md->LecturaFilterRecord(t, acepta);
    EXPECT_TRUE(acepta);
    t->Next();
    md->LecturaFilterRecord(t, acepta);
    EXPECT_FALSE(acepta);
}

// ------------------------------------------------------------ stop bonos

class PunchesToRecordsTest : public TransfersTest {
protected:
    void SetUp() override
    {
        TransfersTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The three activities differ, so the number found in a bono tells which of these columns
        // it was taken from.
        run("INSERT INTO PARAPRIM (IdRegistro, ActANoControl, ActParadaImputable, ActParadaNoImputable) VALUES (1, 70, 80, 60)");
        // Incidences 4 and 5 differ only in the 'NO' and 'SI' that decide between the two kinds of
        // stop.
        incidencia(4, "NO", 0);
        incidencia(5, "SI", 0);
    }
    // One "number|mark" item for each punch. A punch from marcaje() has an empty mark at first, as
    // in "1| 2|", and "SI" once transferred; a deleted one drops out of the list.
    QString traspasados() { return sql("SELECT Numero, TraspasadoProduccion FROM MARCAJE ORDER BY Numero").replace("\r\n", " ").trimmed(); }
};

// Incidence 4 gives a stop that isn't imputable, with activity 60, and 5 an imputable one with 80.
// Incidence 99 has no row and is treated like 5. The time is 13 - 10 = 3 hours.
TEST_P(PunchesToRecordsTest, AStopPairBecomesAStopBonoByItsIncidence)
{
    const struct {
        int incidencia;
        const char* tipo;
        int actividad;
    } casos[] = {{4, "Parada No Imputable", 60}, {5, "Parada Imputable", 80}, {99, "Parada Imputable", 80}};
    int n = 0;
    for (const auto& c : casos) {
        const int i = marcaje(1, d, H(10), "Inicio Parada", 1, c.incidencia);
        const int f = marcaje(1, d, H(13), "Final Parada", 1, c.incidencia);
        md->TraspasarMarcajeAPrimas(i, f);
        ++n;
        // Bono numbers run on from 1, so the pass number n is also the number of the bono just
        // written.
        EXPECT_EQ(sql(QString("SELECT NumeroBono, CodigoOperario, TipoTrabajo, Actividad, Tiempo FROM BONO WHERE NumeroBono = %1").arg(n)),
                  QString("%1|1|%2|%3|3").arg(n).arg(c.tipo).arg(c.actividad))
            << c.incidencia;
        EXPECT_EQ(sql(QString("SELECT COUNT(*) FROM BONO WHERE NumeroBono = %1 AND Fecha = %2 AND Hora = %3 AND FechaFinal = %2 "
                              "AND HoraFinal = %4").arg(n).arg(Lit(d), Lit(H(10)), Lit(H(13)))),
                  "1");
    }
    EXPECT_EQ(traspasados(), "1|SI 2|SI 3|SI 4|SI 5|SI 6|SI");
    EXPECT_TRUE(mensajes().isEmpty());
}

// The punches are marked only if the bono is saved; after a refusal their marks are still empty,
// so the pair can be transferred again.
TEST_P(PunchesToRecordsTest, AStopBonoThatCannotBeSavedLeavesThePunchesUntransferred)
{
    const int i = marcaje(2, d, H(10), "Inicio Parada", 1, 4);
    const int f = marcaje(2, d, H(13), "Final Parada", 1, 4);
    rechazarInsercion("BONO", "CodigoOperario", 2);
    md->TraspasarMarcajeAPrimas(i, f);
    EXPECT_EQ(sql("SELECT COUNT(*) FROM BONO"), "0");
    EXPECT_EQ(traspasados(), "1| 2|");
    EXPECT_EQ(mensajes(), QStringList{"A: ¡No ha sido posible grabar el bono!"});
    // A missing punch writes nothing and says nothing.
    md->TraspasarMarcajeAPrimas(i, 77);
    // Reading the messages above also emptied them, so this sees only what the call with the
    // missing punch 77 produced.
    EXPECT_TRUE(mensajes().isEmpty());
}

// ------------------------------------------------------------ manufacturing parts

TEST_P(PunchesToRecordsTest, AWorkPairBecomesAManufacturingPartWithItsRate)
{
    // Three different rates show which one is used. Without a unit, the operator's 15 and the
    // process's 20 add up to 35, and 1,5 hours cost 52,5. With unit U1, its own rate of 30
    // replaces that sum, and 1,5 hours cost 45.
    run("UPDATE OPERARIO SET TarifaHoraria = 15 WHERE Codigo = 1");
    run("INSERT INTO PROCESO (Codigo, TarifaCTS) VALUES ('CT1', 20)");
    // The process CT9 of the unit is used only if the punch names none; in the third case the
    // punch's CT1 wins, while operation OP7 still comes from the unit.
    run("INSERT INTO UDADINT (NumeroOrden, Unidad, CodigoOperacion, CodigoProceso, Tarifa) VALUES (30, 'U1', 'OP7', 'CT9', 30)");
    const struct {
        const char* unidad;
        const char* proceso;
        const char* parametros;
        const char* esperado;  // Tiempo, Tarifa, Importe, CodigoProceso, CodigoOperacion, Unidad
    } casos[] = {
        // A base currency without its row keeps two decimals.
        {"", "CT1", "FactorTiempo=0,5", "1,5|35|52,5|CT1||"},
        {"U1", "", "FactorTiempo=0,5", "1,5|30|45|CT9|OP7|U1"},
        {"U1", "CT1", "FactorTiempo=mal", "3|30|90|CT1|OP7|U1"},
    };
    int hora = 8;
    for (const auto& c : casos) {
        const int i = marcaje(1, d, H(hora), "Inicio Trabajo");
        const int f = marcaje(1, d, H(hora + 3), "Final Trabajo");
        // Order, unit, process, pieces and grade are put on the end punch alone, so the part must
        // take them from there and not from the start.
        run(QString("UPDATE MARCAJE SET NumeroOrden = 30, UnidadInterna = '%1', CodigoProceso = '%2', PiezasBuenas = 4, "
                    "PiezasDefectuosas = 1, GradoAvance = '2' WHERE Numero = %3").arg(c.unidad, c.proceso).arg(f));
        {
            // The factor is read with the decimal separator in force, so "0,5" needs the comma: 3
            // hours x 0,5 = 1,5. The text "mal" is no number and leaves the 3 hours as they are.
            // The block limits the setting to the transfer.
            ScopedFormatSettings formato;
            FormatSettings().DecimalSeparator = u',';
            md->TraspasarMarcajeAFabricacion(i, f, c.parametros);
        }
        EXPECT_EQ(sql(QString("SELECT Tiempo, Tarifa, Importe, CodigoProceso, CodigoOperacion, Unidad FROM PARTEF WHERE Hora = %1")
                          .arg(Lit(H(hora)))),
                  QString(c.esperado))
            << c.parametros << " " << c.unidad;
        // Each pair starts where the last one ended (8, 11, 14), which keeps the start hour unique
        // for the lookup above.
        hora += 3;
    }
    EXPECT_EQ(sql("SELECT COUNT(*) FROM PARTEF WHERE CodigoOperario = 1 AND NumeroOrden = 30 AND CantidadRealizada = 4 AND "
                  "CantidadDefectuosas = 1 AND GradoAvance = '2' AND FechaFinal = " + Lit(d)),
              "3");
    EXPECT_EQ(traspasados(), "1|SI 2|SI 3|SI 4|SI 5|SI 6|SI");
}

TEST_P(PunchesToRecordsTest, ReadingTextsReachThePunchesAndThePartWhole)
{
    // Units and processes as typed at a terminal; the grade is one quote.
    const struct {
        // These texts hold the bar and line breaks that sql() puts between fields and rows,
        // besides quotes and accented letters. So the test writes them as bound values and reads
        // them back field by field from c.exec().
        const char *unidad, *proceso;
    } casos[] = {{"U | 1", "P|1"}, {"U\r\n2", "P\r\n2"}, {"O'Brien \"3\"", "P'\"3"}, {"Ñandú àè 4", "Pé 4"}};
    db::Connection& c = *form().Database->Handle();
    run("INSERT INTO ORDENF (NumeroOrden) VALUES (30)");
    // As in SetUp(), naming the tables through run() has them made before c.exec() writes to them
    // directly.
    run("SELECT COUNT(*) FROM UDADINT");
    run("SELECT COUNT(*) FROM LECTURA");
    int n = 0;
    for (const auto& k : casos) {
        const QString unidad = QString::fromUtf8(k.unidad), proceso = QString::fromUtf8(k.proceso);
        // The process text also serves as the unit's operation code, so the part shows whether a
        // value looked up from UDADINT survives as well.
        c.exec("INSERT INTO UDADINT (NumeroOrden, Unidad, CodigoOperacion) VALUES (30, ?, ?)", {unidad, proceso});
        // Two readings for each unit, one hour apart: 1 and 2 at 8:00 and 9:00, 3 and 4 at 10:00
        // and 11:00, up to 8 at 15:00. Unit and process must match exactly for them to pair.
        for (int extremo = 0; extremo < 2; ++extremo) {
            ++n;
            c.exec("INSERT INTO LECTURA (Numero, CodigoOperario, Fecha, Hora, TipoMarcaje, NumeroOrden, UnidadInterna, "
                   "CodigoProceso, GradoAvance, MarcajeTraspasado) VALUES (?, 1, ?, ?, 'Fabricacion', 30, ?, ?, '''', 'NO')",
                   {n, VarFromDateTime(d), VarFromDateTime(H(7 + n)), unidad, proceso});
        }
    }
    md->TraspasarMarcajes(0);
    EXPECT_EQ(pendientes(), "");
    // Ordering by reading puts each start directly before its end, so rows i and i + 1 form a pair
    // and belong to casos[i / 2].
    const db::Result marcajes =
        c.exec("SELECT Numero, UnidadInterna, CodigoProceso, GradoAvance FROM MARCAJE ORDER BY NumeroLectura");
    ASSERT_EQ(marcajes.rows.size(), 8);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(marcajes.rows[i].value(1).toString(), QString::fromUtf8(casos[i / 2].unidad)) << i;
        EXPECT_EQ(marcajes.rows[i].value(2).toString(), QString::fromUtf8(casos[i / 2].proceso)) << i;
        EXPECT_EQ(marcajes.rows[i].value(3).toString(), "'") << i;
    }
    for (int i = 0; i < 8; i += 2)
        md->TraspasarMarcajeAFabricacion(marcajes.rows[i].value(0).toInt(), marcajes.rows[i + 1].value(0).toInt(), "");
    EXPECT_TRUE(mensajes().isEmpty()) << s(mensajes().join("\n"));
    const db::Result partes = c.exec("SELECT Unidad, CodigoProceso, CodigoOperacion, GradoAvance FROM PARTEF ORDER BY Hora");
    ASSERT_EQ(partes.rows.size(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(partes.rows[i].value(0).toString(), QString::fromUtf8(casos[i].unidad)) << i;
        EXPECT_EQ(partes.rows[i].value(1).toString(), QString::fromUtf8(casos[i].proceso)) << i;
        EXPECT_EQ(partes.rows[i].value(2).toString(), QString::fromUtf8(casos[i].proceso)) << i;
        EXPECT_EQ(partes.rows[i].value(3).toString(), "'") << i;
    }
}

// The wait grows by a second with each attempt. From 10:00:00 it tries 10:00:01, then 10:00:03,
// then 10:00:06, the first free instant. The time stays 3 hours, although the start key moved.
TEST_P(PunchesToRecordsTest, ATakenStartInstantMovesThePartOnAndTheEndPunchAloneIsDeleted)
{
    const int i = marcaje(1, d, H(10), "Inicio Trabajo");
    const int f = marcaje(1, d, H(13), "Final Trabajo");
    for (TDateTime h : {H(10), H(10, 0, 1), H(10, 0, 3)})
        run(QString("INSERT INTO PARTEF (CodigoOperario, Fecha, Hora, NumeroParte) VALUES (1, %1, %2, 0)").arg(Lit(d), Lit(h)));
    md->TraspasarMarcajeAFabricacion(i, f, "");
    EXPECT_EQ(sql("SELECT Tiempo FROM PARTEF WHERE Hora = " + Lit(H(10, 0, 6))), "3");

    // Start number 0 means there is no start punch, so the hours come from the parameters: 2 x 1,5
    // = 3. The part begins and ends at the instant of the end punch, hence the two zero
    // differences.
    const int solo = marcaje(1, d, H(15), "Final Trabajo");
    md->TraspasarMarcajeAFabricacion(0, solo, "Tiempo=2\r\nFactorTiempo=1,5");
    EXPECT_EQ(sql("SELECT Tiempo, FechaFinal - Fecha, HoraFinal - Hora FROM PARTEF WHERE Hora = " + Lit(H(15))), "3|0|0");
    // Punch 3 is missing from the list: an end punch transferred alone is deleted, not marked.
    EXPECT_EQ(traspasados(), "1|SI 2|SI");
    EXPECT_TRUE(mensajes().isEmpty());
}

// The refusal goes by operator, not by hour, so moving the start on never helps and the attempts
// must come to an end. One message is given for all of them, and the punches keep their empty
// marks.
TEST_P(PunchesToRecordsTest, APartRefusedEveryTimeLeavesThePunchesAsTheyWere)
{
    const int i = marcaje(2, d, H(10), "Inicio Trabajo");
    const int f = marcaje(2, d, H(13), "Final Trabajo");
    rechazarInsercion("PARTEF", "CodigoOperario", 2);
    md->TraspasarMarcajeAFabricacion(i, f, "");
    EXPECT_EQ(sql("SELECT COUNT(*) FROM PARTEF"), "0");
    EXPECT_EQ(traspasados(), "1| 2|");
    const QStringList m = mensajes();
    ASSERT_EQ(m.size(), 1);
    EXPECT_TRUE(m[0].startsWith("A: ¡Parte no registrado!. Motivo: ")) << s(m[0]);
    // An operator that does not exist: nothing written, nothing said.
    const int otro = marcaje(9, d, H(13), "Final Trabajo");
    md->TraspasarMarcajeAFabricacion(0, otro, "Tiempo=1");
    EXPECT_TRUE(mensajes().isEmpty());
    // The lone end punch of operator 9 is still there: it is deleted only after its part has been
    // written.
    EXPECT_EQ(sql("SELECT COUNT(*) FROM MARCAJE"), "3");
}

// ------------------------------------------------------------ work parts

class WorkPartsTest : public PunchesToRecordsTest {
protected:
    void SetUp() override
    {
        PunchesToRecordsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ext = std::make_unique<TMDAlmacenExt>();
        alm = std::make_unique<TMDAlmacen>();
        prod = std::make_unique<TMDProduccion>();
        // Every punch made by punch() points to this order and sequence. The component, operation
        // and process are what a finished part must have copied from OORDEN.
        run("INSERT INTO ORDEN (Numero, CodigoArticulo, CodigoCliente) VALUES (100, 'P', 7)");
        run("INSERT INTO OORDEN (NumeroOrden, NumeroSecuencia, CodigoComponente, NumeroOperacion, CodigoProceso, TipoOperacion) "
            "VALUES (100, 10, 'C', 3, 'CP', 'Interna')");
    }
    // The modules go in reverse order of creation and before the base cleans up. Left to the
    // member destructors, they would outlive TearDown(). After a skipped SetUp() the pointers are
    // null and reset() does nothing.
    void TearDown() override
    {
        prod.reset();
        alm.reset();
        ext.reset();
        PunchesToRecordsTest::TearDown();
    }
    // A punch on order 100, sequence 10; extra is ", Col = value, ...".
    int punch(TDateTime hora, const QString& tipo, const QString& extra = QString())
    {
        const int n = marcaje(1, d, hora, tipo);
        run(QString("UPDATE MARCAJE SET NumeroOrden = 100, NumeroSecuencia = 10, TraspasadoProduccion = 'NO'%1 WHERE Numero = %2")
                .arg(extra).arg(n));
        return n;
    }
    QString partes(const QString& campos)
    {
        return sql("SELECT " + campos + " FROM PARTE ORDER BY Fecha, Hora").replace("\r\n", " ").trimmed();
    }
    int partesA(TDateTime hora) { return sql("SELECT COUNT(*) FROM PARTE WHERE Fecha = " + Lit(d) + " AND Hora = " + Lit(hora)).trimmed().toInt(); }
    // Returns the message of the EAbort by which this transfer reports a failure, unlike the
    // manufacturing one, which leaves a message in the list. If it ends normally the result is "no
    // abort", which can't match the expected beginning; other exceptions pass through.
    QString abortar(int inicio, int final_, const QString& parametros = QString())
    {
        try {
            md->TraspasarMarcajeAProduccion(inicio, final_, parametros);
        } catch (const EAbort& e) {
            return e.Message;
        }
        return "no abort";
    }
    std::unique_ptr<TMDAlmacenExt> ext;
    std::unique_ptr<TMDAlmacen> alm;
    std::unique_ptr<TMDProduccion> prod;
};

// From 8:00 to 10:30 is 2,5 hours. The kind of the end punch decides where they go: "Final
// Trabajo" makes them execution time, "Final Preparacion" set-up time, even though the start is
// "Inicio Trabajo" in each case.
TEST_P(WorkPartsTest, APairBecomesAPostedPartByItsKindAndPieces)
{
    const struct {
        const char* tipo;
        double buenas, defectuosas;
        const char* esperado;  // TiempoPreparacion, TiempoEjecucion, CantidadTerminada, CantidadDefectuosas
    } casos[] = {
        {"Final Trabajo", 5, 1, "0|2,5|5|1"},
        {"Final Trabajo", 0, 0, "0|2,5|0|0"},            // no pieces: the whole time
        // All of it is set-up; posting writes the empty execution time as 0.
        {"Final Preparacion", 5, 0, "2,5|0|5|0"},
    };
    for (const auto& c : casos) {
        // Each pass uses the same operator, day and hour, so the previous part must go or its key
        // would be taken.
        run("DELETE FROM PARTE");
        run("DELETE FROM BONO");
        const int i = punch(H(8), "Inicio Trabajo");
        const int f = punch(H(10, 30), c.tipo, QString(", PiezasBuenas = %1, PiezasDefectuosas = %2").arg(c.buenas).arg(c.defectuosas));
        RegistroSentencias log;
        md->TraspasarMarcajeAProduccion(i, f, "");
        EXPECT_EQ(partes("TiempoPreparacion, TiempoEjecucion, CantidadTerminada, CantidadDefectuosas"), c.esperado) << c.tipo;
        EXPECT_EQ(sql("SELECT COUNT(*) FROM PARTE WHERE CodigoOperario = 1 AND NumeroParte = 0 AND Fecha = " + Lit(d) +
                      " AND Hora = " + Lit(H(8)) + " AND FechaFinal = " + Lit(d) + " AND HoraFinal = " + Lit(H(10, 30)) +
                      " AND NumeroOrden = 100 AND NumeroSecuencia = 10 AND CodigoComponente = 'C' AND NumeroOperacion = 3 "
                      "AND CodigoProceso = 'CP' AND PiezasContables = 'SI'").trimmed(),
                  "1");
        // The bono is written by the posting, so its presence shows that the part was not merely
        // stored.
        EXPECT_EQ(sql("SELECT COUNT(*) FROM BONO").trimmed(), "1") << "posted";
        EXPECT_EQ(sql(QString("SELECT TraspasadoProduccion FROM MARCAJE WHERE Numero IN (%1, %2)").arg(i).arg(f)).replace("\r\n", " ").trimmed(), "SI SI");
        EXPECT_TRUE(log.Contiene("SELECT * FROM PARTE WHERE CodigoOperario = -1"));
        EXPECT_TRUE(log.Contiene("SELECT CodigoGama FROM OORDEN   WHERE NumeroOrden = 100    AND NumeroSecuencia = 10"));
    }
}

// 'Def:2/7;1/3' means 2 defective pieces of type 7 and 1 of type 3. The 2,6 hours are divided by
// 10 + 2 + 1 = 13 pieces, 0,2 each, which gives parts of 2, 0,4 and 0,2 hours. The seconds keep
// their keys apart.
TEST_P(WorkPartsTest, DeclaredDefectsShareTheTimeAmongPartsOneSecondApart)
{
    const int i = punch(H(8), "Inicio Trabajo");
    const int f = punch(H(10, 36), "Final Trabajo", ", PiezasBuenas = 10, PiezasDefectuosas = 0, Observaciones = 'Def:2/7;1/3'");
    md->TraspasarMarcajeAProduccion(i, f, "");
    EXPECT_EQ(partes("CantidadTerminada, CantidadDefectuosas, CodigoTipoDefectuosas, ROUND(TiempoEjecucion, 6), Observaciones"),
              "10|0|0|2| 0|2|7|0,4| 0|1|3|0,2|")
        << s(partes("CantidadTerminada, CantidadDefectuosas, CodigoTipoDefectuosas, ROUND(TiempoEjecucion, 6), Observaciones"));
    EXPECT_EQ(partesA(H(8)) + partesA(H(8, 0, 1)) + partesA(H(8, 0, 2)), 3);
    EXPECT_EQ(sql("SELECT COUNT(*) FROM BONO").trimmed(), "3");

    // With defectives of its own on the main part the shares still add up.
    run("DELETE FROM PARTE");
    run("DELETE FROM BONO");
    const int i2 = punch(H(8), "Inicio Trabajo");
    // The main part's own defective counts in its share: (9 + 1) x 0,2 = 2 hours, and the 3
    // declared ones take 0,6, again 2,6 in all.
    const int f2 = punch(H(10, 36), "Final Trabajo", ", PiezasBuenas = 9, PiezasDefectuosas = 1, Observaciones = 'Def:3/7'");
    md->TraspasarMarcajeAProduccion(i2, f2, "");
    EXPECT_EQ(partes("ROUND(TiempoEjecucion, 6)"), "2 0,6");
}

// The punches come from marcaje() and not punch(), so they have no order. The part then rests on
// the incidence and the hour between them, with order 0.
TEST_P(WorkPartsTest, AStopPairWithoutAnOrderBecomesAStopPart)
{
    // What the special actions hand over for each stop they store.
    const int i = marcaje(1, d, H(12), "Inicio Parada", 1, 4);
    const int f = marcaje(1, d, H(13), "Final Parada", 1, 4);
    md->TraspasarMarcajeAProduccion(i, f, "");
    EXPECT_EQ(partes("CodigoIncidencia, TiempoEjecucion, NumeroOrden, PiezasContables"), "4|1|0|SI");
    EXPECT_EQ(traspasados(), "1|SI 2|SI");
}

// The same number given as start and end means that only the start exists yet. The part opens the
// operation with grade 1, and the punch keeps its 'NO' so that it can still be transferred with
// its end.
TEST_P(WorkPartsTest, AStartPunchAloneOpensTheOperationAndStaysPending)
{
    const int n = punch(H(8), "Inicio Trabajo");
    md->TraspasarMarcajeAProduccion(n, n, "");
    EXPECT_EQ(partes("GradoAvance, NumeroOrden, NumeroSecuencia"), "1|100|10");
    EXPECT_EQ(sql(QString("SELECT TraspasadoProduccion FROM MARCAJE WHERE Numero = %1").arg(n)).trimmed(), "NO");
    // Numbers 0 and 0, and punches that do not exist: nothing at all.
    run("DELETE FROM PARTE");
    md->TraspasarMarcajeAProduccion(0, 0, "");
    // If either number has no punch the call does nothing, whichever side is missing.
    md->TraspasarMarcajeAProduccion(n, 77, "");
    md->TraspasarMarcajeAProduccion(77, n, "");
    EXPECT_EQ(sql("SELECT COUNT(*) FROM PARTE").trimmed(), "0");
    EXPECT_TRUE(mensajes().isEmpty());
}

// Without a start there is no span to measure, so "Tiempo" gives the execution time. The
// unreadable set-up time counts as 0. The part is keyed at the hour of the end punch, which is
// then deleted.
TEST_P(WorkPartsTest, AnEndPunchAloneTakesItsTimesFromTheParametersAndIsDeleted)
{
    const int f = punch(H(15), "Final Trabajo", ", PiezasBuenas = 4");
    {
        ScopedFormatSettings formato;
        FormatSettings().DecimalSeparator = u',';
        md->TraspasarMarcajeAProduccion(0, f, "Tiempo=1,5\r\nTiempoPreparacion=mal");
    }
    EXPECT_EQ(partes("TiempoPreparacion, TiempoEjecucion, CantidadTerminada"), "0|1,5|4");
    EXPECT_EQ(partesA(H(15)), 1);
    EXPECT_EQ(sql(QString("SELECT COUNT(*) FROM MARCAJE WHERE Numero = %1").arg(f)).trimmed(), "0");
}

// Without codes in CodigoGama a part gets 'SI', as the pair test shows; this list turns it into
// 'NO'. The codes are separated by a space and a line break, and G2 has no row in GCNTROL.
TEST_P(WorkPartsTest, AControlRangeThatCountsPiecesTakesThemFromThePart)
{
    run("UPDATE OORDEN SET CodigoGama = 'G1 G2\r\nG3' WHERE NumeroOrden = 100");
    run("INSERT INTO GCNTROL (Codigo, PiezasContables) VALUES ('G1', 'NO')");
    run("INSERT INTO GCNTROL (Codigo, PiezasContables) VALUES ('G3', 'SI')");
    const int i = punch(H(8), "Inicio Trabajo");
    const int f = punch(H(9), "Final Trabajo", ", PiezasBuenas = 2");
    md->TraspasarMarcajeAProduccion(i, f, "");
    EXPECT_EQ(partes("PiezasContables"), "NO");
}

// Only one further instant is tried here, 8:00:01, while manufacturing parts go on searching. With
// both taken, the second transfer aborts, the two existing parts remain and its punches keep their
// 'NO'.
TEST_P(WorkPartsTest, ATakenKeyIsTriedOnceMoreASecondLater)
{
    run("INSERT INTO PARTE (CodigoOperario, Fecha, Hora, NumeroParte) VALUES (1, " + Lit(d) + ", " + Lit(H(8)) + ", 0)");
    const int i = punch(H(8), "Inicio Trabajo");
    const int f = punch(H(9), "Final Trabajo", ", PiezasBuenas = 2");
    md->TraspasarMarcajeAProduccion(i, f, "");
    EXPECT_EQ(sql("SELECT CantidadTerminada FROM PARTE WHERE Hora = " + Lit(H(8, 0, 1))).trimmed(), "2");

    // Both instants taken: nothing of the transfer stays.
    const int i2 = punch(H(8), "Inicio Trabajo");
    const int f2 = punch(H(9), "Final Trabajo", ", PiezasBuenas = 3");
    EXPECT_TRUE(abortar(i2, f2).startsWith("¡Parte no registrado!. Motivo: "));
    EXPECT_EQ(sql("SELECT COUNT(*) FROM PARTE").trimmed(), "2");
    EXPECT_EQ(sql(QString("SELECT TraspasadoProduccion FROM MARCAJE WHERE Numero IN (%1, %2)").arg(i2).arg(f2)).replace("\r\n", " ").trimmed(), "NO NO");
}

// The method's name between colons in MetodosExtendidos is enough to divert the call; md is never
// handed x, which only has to be alive at that moment. The standard transfer then writes no part
// and marks no punch.
TEST_P(WorkPartsTest, TheOverrideModuleReplacesTheTransfer)
{
    TMDPresenciaExt x;
    x.MetodosExtendidos = ":TraspasarMarcajeAProduccion:";
    const int i = punch(H(8), "Inicio Trabajo");
    const int f = punch(H(9), "Final Trabajo", ", PiezasBuenas = 2");
    md->TraspasarMarcajeAProduccion(i, f, "");
    EXPECT_EQ(sql("SELECT COUNT(*) FROM PARTE").trimmed(), "0");
    EXPECT_EQ(sql(QString("SELECT TraspasadoProduccion FROM MARCAJE WHERE Numero = %1").arg(f)).trimmed(), "NO");
}

// The main part of 10 pieces is posted first, then the bono for the 2 defective ones is refused.
// Parts, bonos, movements and marks must all return to their earlier state, or a repeated transfer
// would post the first part twice.
TEST_P(WorkPartsTest, APostingThatFailsUndoesTheWholeTransfer)
{
    // The second part's bono is refused, after the first part was posted.
    const int i = punch(H(8), "Inicio Trabajo");
    const int f = punch(H(10, 36), "Final Trabajo", ", PiezasBuenas = 10, Observaciones = 'Def:2/7;1/3'");
    rechazarInsercion("BONO", "Cantidad", 2);
    const QString motivo = abortar(i, f);
    EXPECT_TRUE(motivo.startsWith("¡Parte no registrado!. Motivo: ")) << s(motivo);
    EXPECT_EQ(sql("SELECT COUNT(*) FROM PARTE").trimmed(), "0");
    EXPECT_EQ(sql("SELECT COUNT(*) FROM BONO").trimmed(), "0");
    EXPECT_EQ(sql("SELECT COUNT(*) FROM MOVIMTO").trimmed(), "0");
    EXPECT_EQ(sql(QString("SELECT TraspasadoProduccion FROM MARCAJE WHERE Numero IN (%1, %2)").arg(i).arg(f)).replace("\r\n", " ").trimmed(), "NO NO");

    // Inside a caller's transaction only the transfer's own work goes.
    {
        // The abort must not undo the caller's insert or spoil its transaction: Commit() still
        // succeeds and process X stays, while no part does.
        TTransaccion t(*form().Database->Handle());
        run("INSERT INTO PROCESO (Codigo) VALUES ('X')");
        EXPECT_TRUE(abortar(i, f).startsWith("¡Parte no registrado!. Motivo: "));
        EXPECT_TRUE(t.Commit());
    }
    EXPECT_EQ(sql("SELECT COUNT(*) FROM PROCESO WHERE Codigo = 'X'").trimmed(), "1");
    EXPECT_EQ(sql("SELECT COUNT(*) FROM PARTE").trimmed(), "0");
}

// Parameterised tests belong to the fixture they name, so each class needs its own line here; a
// derived fixture doesn't run its base's tests.
VOSKELT_DATAMODULE_BACKENDS(TransfersTest);
VOSKELT_DATAMODULE_BACKENDS(PunchesToRecordsTest);
VOSKELT_DATAMODULE_BACKENDS(WorkPartsTest);

}  // namespace
