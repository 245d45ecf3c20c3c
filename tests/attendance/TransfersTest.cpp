// Readings into clock punches, and punches into stop bonos and manufacturing
// parts, on both backends.
#include "tests/attendance/ReckoningFixture.h"

#include "components/QZLTable.h"
#include "components/Transaccion.h"
#include "platform/core/Exceptions.h"
#include "platform/core/FormatSettings.h"
#include "platform/db/Connection.h"

namespace {

using namespace attendancetest;

// The statements run while it lives, as the program gave them.
class RegistroSentencias {
public:
    RegistroSentencias()
    {
        id = db::AddStatementListener([this](const db::StatementLogEntry& e) { textos << e.statement; });
    }
    ~RegistroSentencias() { db::RemoveStatementListener(id); }
    bool Contiene(const QString& t) const { return textos.contains(t); }
    QStringList textos;

private:
    int id = 0;
};

class TransfersTest : public ReckoningTest {
protected:
    void SetUp() override
    {
        ReckoningTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        horario({.numero = 1, .i1 = H(8), .f1 = H(17), .horas = 9});
        operario(1);
        operario(2);
        for (int k = -3; k <= 3; ++k)
            calendario(1, d + k, 1);
        param("DiasHorizonte = 5, DiasHorizonteHasta = 0");
        // Made now, so that a test can put its trigger on them.
        for (const char* t : {"MARCAJE", "BONO", "PARTEF"})
            run(QString("SELECT COUNT(*) FROM %1").arg(t));
    }
    struct Lectura {
        int numero, operario;
        TDateTime hora;
        QString tipo = "Indefinido";
        int orden = 0, secuencia = 0, incidencia = 0;
        QString unidad, proceso;
        double buenas = 0;
        QString grado;
        TDateTime fecha{0};
    };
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
    QString pendientes() { return sql("SELECT Numero FROM LECTURA WHERE MarcajeTraspasado = 'NO' ORDER BY Numero").replace("\r\n", " ").trimmed(); }
    QString nota(int n) { return sql(QString("SELECT Observaciones FROM LECTURA WHERE Numero = %1").arg(n)).section("\r\n", 0, 0); }
    int cuenta(const QString& where) { return sql("SELECT COUNT(*) FROM MARCAJE WHERE " + where).section("\r\n", 0, 0).toInt(); }
    const TDateTime d = Date() - 1;
};

TEST_P(TransfersTest, PresenceReadingsPairIntoEntriesAndExitsAndAnOddOneWaits)
{
    lectura({1, 1, H(7, 58)});
    lectura({2, 1, H(17, 2)});
    lectura({3, 1, H(18)});
    lectura({4, 2, H(9)});  // another operator, not asked for
    RegistroSentencias log;
    md->TraspasarMarcajes(1);
    EXPECT_TRUE(log.Contiene("SELECT Codigo FROM OPERARIO WHERE Codigo = '1'"));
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
    md->TraspasarMarcajes(0);
    EXPECT_EQ(cuenta("TipoMarcaje = 'Entrada' AND NumeroLectura = 3"), 1);
    EXPECT_EQ(cuenta("TipoMarcaje = 'Salida' AND NumeroLectura = 5"), 1);
    EXPECT_EQ(pendientes(), "4");  // operator 2's only reading waits for its pair
    EXPECT_TRUE(mensajes().isEmpty());
}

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

TEST_P(TransfersTest, OperationWorkOrderAndIncidenceReadings)
{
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
    for (const auto& n : notas)
        EXPECT_EQ(nota(n.lectura), n.nota) << n.lectura;
    EXPECT_TRUE(mensajes().isEmpty());

    // A second run examines the refused readings again and writes nothing new.
    md->TraspasarMarcajes(0);
    EXPECT_EQ(cuenta("1 = 1"), 5);
}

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
        run("INSERT INTO PARAPRIM (IdRegistro, ActANoControl, ActParadaImputable, ActParadaNoImputable) VALUES (1, 70, 80, 60)");
        incidencia(4, "NO", 0);
        incidencia(5, "SI", 0);
    }
    QString traspasados() { return sql("SELECT Numero, TraspasadoProduccion FROM MARCAJE ORDER BY Numero").replace("\r\n", " ").trimmed(); }
};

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
    EXPECT_TRUE(mensajes().isEmpty());
}

// ------------------------------------------------------------ manufacturing parts

TEST_P(PunchesToRecordsTest, AWorkPairBecomesAManufacturingPartWithItsRate)
{
    run("UPDATE OPERARIO SET TarifaHoraria = 15 WHERE Codigo = 1");
    run("INSERT INTO PROCESO (Codigo, TarifaCTS) VALUES ('CT1', 20)");
    run("INSERT INTO UDADINT (NumeroOrden, Unidad, CodigoOperacion, CodigoProceso, Tarifa) VALUES (30, 'U1', 'OP7', 'CT9', 30)");
    const struct {
        const char* unidad;
        const char* proceso;
        const char* parametros;
        const char* esperado;  // Tiempo, Tarifa, Importe, CodigoProceso, CodigoOperacion, Unidad
    } casos[] = {
        // Without a base currency amounts round to whole units, halves away from zero.
        {"", "CT1", "FactorTiempo=0,5", "1,5|35|53|CT1||"},
        {"U1", "", "FactorTiempo=0,5", "1,5|30|45|CT9|OP7|U1"},
        {"U1", "CT1", "FactorTiempo=mal", "3|30|90|CT1|OP7|U1"},
    };
    int hora = 8;
    for (const auto& c : casos) {
        const int i = marcaje(1, d, H(hora), "Inicio Trabajo");
        const int f = marcaje(1, d, H(hora + 3), "Final Trabajo");
        run(QString("UPDATE MARCAJE SET NumeroOrden = 30, UnidadInterna = '%1', CodigoProceso = '%2', PiezasBuenas = 4, "
                    "PiezasDefectuosas = 1, GradoAvance = '2' WHERE Numero = %3").arg(c.unidad, c.proceso).arg(f));
        {
            ScopedFormatSettings formato;
            FormatSettings().DecimalSeparator = u',';
            md->TraspasarMarcajeAFabricacion(i, f, c.parametros);
        }
        EXPECT_EQ(sql(QString("SELECT Tiempo, Tarifa, Importe, CodigoProceso, CodigoOperacion, Unidad FROM PARTEF WHERE Hora = %1")
                          .arg(Lit(H(hora)))),
                  QString(c.esperado))
            << c.parametros << " " << c.unidad;
        hora += 3;
    }
    EXPECT_EQ(sql("SELECT COUNT(*) FROM PARTEF WHERE CodigoOperario = 1 AND NumeroOrden = 30 AND CantidadRealizada = 4 AND "
                  "CantidadDefectuosas = 1 AND GradoAvance = '2' AND FechaFinal = " + Lit(d)),
              "3");
    EXPECT_EQ(traspasados(), "1|SI 2|SI 3|SI 4|SI 5|SI 6|SI");
}

TEST_P(PunchesToRecordsTest, ATakenStartInstantMovesThePartOnAndTheEndPunchAloneIsDeleted)
{
    const int i = marcaje(1, d, H(10), "Inicio Trabajo");
    const int f = marcaje(1, d, H(13), "Final Trabajo");
    for (TDateTime h : {H(10), H(10, 0, 1), H(10, 0, 3)})
        run(QString("INSERT INTO PARTEF (CodigoOperario, Fecha, Hora, NumeroParte) VALUES (1, %1, %2, 0)").arg(Lit(d), Lit(h)));
    md->TraspasarMarcajeAFabricacion(i, f, "");
    EXPECT_EQ(sql("SELECT Tiempo FROM PARTEF WHERE Hora = " + Lit(H(10, 0, 6))), "3");

    const int solo = marcaje(1, d, H(15), "Final Trabajo");
    md->TraspasarMarcajeAFabricacion(0, solo, "Tiempo=2\r\nFactorTiempo=1,5");
    EXPECT_EQ(sql("SELECT Tiempo, FechaFinal - Fecha, HoraFinal - Hora FROM PARTEF WHERE Hora = " + Lit(H(15))), "3|0|0");
    EXPECT_EQ(traspasados(), "1|SI 2|SI");
    EXPECT_TRUE(mensajes().isEmpty());
}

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
    EXPECT_EQ(sql("SELECT COUNT(*) FROM MARCAJE"), "3");
}

TEST_P(PunchesToRecordsTest, TheTransferToWorkPartsSaysItIsNotAvailable)
{
    try {
        md->TraspasarMarcajeAProduccion(1, 2, "");
        FAIL() << "no abort";
    } catch (const EAbort& e) {
        EXPECT_TRUE(e.Message.startsWith("¡Parte no registrado!. Motivo: ")) << s(e.Message);
    }
}

VOSKELT_DATAMODULE_BACKENDS(TransfersTest);
VOSKELT_DATAMODULE_BACKENDS(PunchesToRecordsTest);

}  // namespace
