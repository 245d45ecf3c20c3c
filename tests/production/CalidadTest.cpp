// The quality data module's calculations on both backends.
#include "genew/datamodule/SentenciasSQL.h"
#include "production/TMDCalidad.h"
#include "tests/genew/datamodule/DataModuleFixture.h"
#include "tests/production/VigilanciaSentencias.h"
#include "tests/support/LogCapturado.h"
#include "warehouse/AlmacenSQL.h"

#include <QDate>
#include <memory>

namespace {

using namespace datamoduletest;

using SentenciasCalidad = productiontest::SentenciasEnviadas;

// Each test gets its own TMDCalidad over the database that the base fixture prepares. The helpers
// write rows straight into the tables, the test then calls the module and checks the answer, in
// several tests also the exact statements sent. Since statements are compared as text, down to
// double spaces, a harmless rewording of a query in the module fails here too.
class CalidadTest : public CreatedModuleTest {
protected:
    void SetUp() override
    {
        CreatedModuleTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns to this point, it does not leave
        // this function. Without the check the module would be built on a fixture that is not
        // ready.
        if (IsSkipped() || HasFatalFailure())
            return;
        cal = std::make_unique<TMDCalidad>();
    }
    void TearDown() override
    {
        // The module goes before the base fixture takes down what it was built on. After an early
        // return from SetUp the pointer is empty and the reset does nothing.
        cal.reset();
        CreatedModuleTest::TearDown();
    }
    std::unique_ptr<TMDCalidad> cal;

    // Day first, then month and year: dia(5) is 5 March 2026 and dia(31, 1) is 31 January 2026,
    // both at midnight.
    static TDateTime dia(int d, int m = 3, int y = 2026) { return TDateTime::fromQDate(QDate(y, m, d)); }
    // In this format "nn" is the minutes, because "mm" is the month.
    static QString fecha(TDateTime t) { return FormatDateTime("yyyy-mm-dd hh:nn:ss", t); }
    // The quality parameters' four category levels.
    void niveles(double a, double b, double c, double d)
    {
        // Emptying the table first lets a test call this repeatedly with the same IdRegistro of 1.
        run("DELETE FROM PARACALI");
        run(QString("INSERT INTO PARACALI (IdRegistro, NivelCategoriaProveedorA, NivelCategoriaProveedorB, "
                    "NivelCategoriaProveedorC, NivelCategoriaProveedorD) VALUES (1, %1, %2, %3, %4)")
                .arg(a).arg(b).arg(c).arg(d));
        // The levels are read through an open dataset, so it is closed and opened again to pick up
        // the new row. Without this the module could go on judging by the previous levels.
        cal->Parametros->Close();
        cal->Parametros->Open();
    }
    void entrada(int numero, int proveedor, TDateTime f, const QList<double>& cantidades)
    {
        run(QString("INSERT INTO ENTRADA (NumeroRegistro, CodigoProveedor, Fecha) VALUES (%1, %2, '%3')")
                .arg(numero).arg(proveedor).arg(fecha(f)));
        for (int i = 0; i < cantidades.size(); ++i)
            run(QString("INSERT INTO LENTRADA (NumeroRegistro, Linea, CodigoArticulo, Cantidad) VALUES (%1, %2, 'A', %3)")
                    .arg(numero).arg(i + 1).arg(cantidades[i]));
    }
    // extra and valores go into the statement as they are: each must begin with a comma, both must
    // name the same number of columns, and texts in valores must bring their own quotes.
    void informe(int numero, const QString& documento, int puntos, const QString& extra = QString(),
                 const QString& valores = QString())
    {
        run(QString("INSERT INTO INSPECC (NumeroInforme, NumeroDocumento, PuntosDemerito%1) VALUES (%2, '%3', %4%5)")
                .arg(extra).arg(numero).arg(documento).arg(puntos).arg(valores));
    }
};

TEST_P(CalidadTest, CountablePiecesOfAnOperation)
{
    {
        // The recorder is declared in a block of its own so that it holds just the statements of
        // the calls beside it, not those of the inserts around them.
        SentenciasCalidad r;
        EXPECT_FALSE(cal->HayInspeccionConPiezasContables(0, 20));
        EXPECT_FALSE(cal->HayInspeccionConPiezasContables(12, 0));
        // An order or operation number of 0 is answered without going to the database.
        EXPECT_TRUE(r.sentencias.isEmpty()) << s(r.sentencias.join("\n"));
    }
    // Without report or range: no.
    EXPECT_FALSE(cal->HayInspeccionConPiezasContables(12, 20));

    // A report of the operation that counts its pieces.
    run("INSERT INTO INSPECC (NumeroInforme, NumeroDocumento, PiezasContables) VALUES (1, 'OF:12/20', 'SI')");
    run("INSERT INTO INSPECC (NumeroInforme, NumeroDocumento, PiezasContables) VALUES (2, 'OF:12/30', 'NO')");
    {
        SentenciasCalidad r;
        EXPECT_TRUE(cal->HayInspeccionConPiezasContables(12, 20));
        // MAX works on the texts: 'SI' sorts after 'NO', so one counting report among several is
        // enough for a yes.
        EXPECT_EQ(s(r.sentencias.value(0)),
                  "SELECT MAX(PiezasContables) FROM INSPECC   WHERE NumeroDocumento = 'OF:12/20'");
    }
    // The only report of 12/30 says 'NO' and the operation has no row in OORDEN yet, so there are
    // no ranges to fall back on.
    EXPECT_FALSE(cal->HayInspeccionConPiezasContables(12, 30));

    // Else the operation's ranges, one a line: one of them counting is enough;
    // a quote in a code is part of the code.
    run("INSERT INTO GCNTROL (Codigo, PiezasContables) VALUES ('G1', 'NO')");
    run("INSERT INTO GCNTROL (Codigo, PiezasContables) VALUES ('G''3', 'SI')");
    // G4 counts its pieces but is no operation's range. It is there for operation 50, whose code
    // contains its name: a quote let through unescaped would find this row and answer yes.
    run("INSERT INTO GCNTROL (Codigo, PiezasContables) VALUES ('G4', 'SI')");
    // CHAR(13) + CHAR(10) puts a line break in the memo, which then holds two codes, G1 and G'3.
    run("INSERT INTO OORDEN (NumeroOrden, NumeroSecuencia, CodigoGama) VALUES (12, 30, 'G1' + CHAR(13) + CHAR(10) + 'G''3')");
    run("INSERT INTO OORDEN (NumeroOrden, NumeroSecuencia, CodigoGama) VALUES (12, 40, 'G1')");
    run("INSERT INTO OORDEN (NumeroOrden, NumeroSecuencia, CodigoGama) VALUES (12, 50, 'G1'' OR Codigo = ''G4')");
    {
        SentenciasCalidad r;
        EXPECT_TRUE(cal->HayInspeccionConPiezasContables(12, 30));
        // Three reads in order: the reports, which say 'NO' for 12/30, then the memo of ranges,
        // then the count of those that count pieces. A 'SI' in the first read would have ended the
        // search there.
        ASSERT_EQ(r.sentencias.size(), 3) << s(r.sentencias.join("\n"));
        EXPECT_EQ(s(r.sentencias[1]), "SELECT CodigoGama FROM OORDEN   WHERE NumeroOrden = 12  AND NumeroSecuencia = 30");
        EXPECT_EQ(s(r.sentencias[2]),
                  "SELECT COUNT(*) FROM GCNTROL   WHERE Codigo IN ('G1','G''3')  AND PiezasContables = 'SI'");
    }
    EXPECT_FALSE(cal->HayInspeccionConPiezasContables(12, 40));
    // A code that reads as a condition is only a code that does not exist.
    EXPECT_FALSE(cal->HayInspeccionConPiezasContables(12, 50));
}

TEST_P(CalidadTest, SupplierCategoryFromDemeritPoints)
{
    double iqs = 0;
    // No receipts in the period: no index, no category unless D reaches -1.
    EXPECT_EQ(s(cal->CategoriaProveedor(5, dia(1), dia(31), iqs)), "?");
    // -1 marks a supplier with nothing to measure. It is still compared with the levels, which is
    // why a D level of -1 turns "?" into "D" below.
    EXPECT_EQ(iqs, -1);
    niveles(90, 60, 30, -1);
    EXPECT_EQ(s(cal->CategoriaProveedor(5, dia(1), dia(31), iqs)), "D");

    // Receipts without reports: each line with quantity is a clean inspection.
    entrada(10, 5, dia(3), {4, 0, 2});
    entrada(11, 6, dia(3), {1});  // another supplier
    entrada(12, 5, dia(1, 4), {1});  // after the period
    // Two of the three lines of receipt 10 have quantity: 101 - 2 / 2 = 100, which reaches the A
    // level of 90.
    EXPECT_EQ(s(cal->CategoriaProveedor(5, dia(1), dia(31), iqs)), "A");
    EXPECT_DOUBLE_EQ(iqs, 100);

    // Receipt 10 inspected line by line: line 1 at 250 points (100), line 3
    // uninspected (a clean one), line 2 without quantity not counted;
    // receipt 20 inspected whole at -5 points (0).
    informe(1, "10/1", 250);
    // Receipt 11 belongs to supplier 6, so these 80 points must not reach supplier 5's index.
    informe(2, "11/1", 80);
    // Midnight of the 31st is exactly the end of the period, and the end is included.
    entrada(20, 5, dia(31), {7, 7});
    informe(3, "20", -5);
    {
        SentenciasCalidad r;
        EXPECT_EQ(s(cal->CategoriaProveedor(5, dia(1), dia(31), iqs)), "B");
        // Clean 2 (weight 1 each) and 100 once: 101 - 102 / 3 = 67.
        EXPECT_DOUBLE_EQ(iqs, 67);
        const QStringList esperadas = {
            "SELECT NumeroRegistro FROM ENTRADA  WHERE CodigoProveedor = 5 AND Fecha >= '2026-03-01 00:00:00' AND "
            "Fecha <= '2026-03-31 00:00:00' ORDER BY NumeroRegistro",
            "SELECT COUNT(*) FROM INSPECC  WHERE NumeroDocumento >= '10/' AND NumeroDocumento <= '10/9999'",
            "SELECT NumeroRegistro, Linea FROM LENTRADA  WHERE NumeroRegistro = 10 AND Cantidad > 0",
            "SELECT PuntosDemerito FROM INSPECC  WHERE NumeroDocumento = '10/1'",
            "SELECT PuntosDemerito FROM INSPECC  WHERE NumeroDocumento = '10/3'",
            "SELECT COUNT(*) FROM INSPECC  WHERE NumeroDocumento >= '20/' AND NumeroDocumento <= '20/9999'",
            "SELECT PuntosDemerito FROM INSPECC  WHERE NumeroDocumento = '20'",
        };
        // Only the reads are compared, so other kinds of statement sent on the way do not matter.
        QStringList dados;
        for (const QString& t : r.sentencias)
            if (t.startsWith("SELECT"))
                dados << t;
        EXPECT_EQ(s(dados.join("\n")), s(esperadas.join("\n")));
    }
    // The levels are inclusive.
    niveles(90, 67, 30, 0);
    EXPECT_EQ(s(cal->CategoriaProveedor(5, dia(1), dia(31), iqs)), "B");
    niveles(90, 67.5, 30, 0);
    // 67 falls short of 67.5 and the next level it reaches is C at 30.
    EXPECT_EQ(s(cal->CategoriaProveedor(5, dia(1), dia(31), iqs)), "C");
    // A whole-receipt report without any line report: the lines are not counted.
    informe(4, "20", 0);
    EXPECT_EQ(s(cal->CategoriaProveedor(5, dia(1), dia(31), iqs)), "B");
    EXPECT_DOUBLE_EQ(iqs, 101.0 - 103.0 / 4.0);
}

// The count is the initial credit plus the clean finished reports, starting again without credit
// after a defective one. The last step whose minimum lies below the count gives the frequency, and
// the next inspection is made only when its number is a multiple of it. With a count of 3 and a
// frequency of 5 the next is the 4th and is skipped; with 4 it is the 5th and is made.
TEST_P(CalidadTest, InspectionExemptionByFrequency)
{
    struct Case {
        const char* name;
        int iniciales;
        QStringList informes;  // "Estado:defective", oldest first
        QList<QPair<int, int>> pasos;  // minimum, frequency
        int exenta;  // 1 exempt, 0 not, -1 the level error
    };
    // Two cases depend on which reports or step are taken. After the defective report one clean
    // finished one remains, so the next is the 2nd and a frequency of 2 makes it; the credit of 3
    // on top would make it the 5th, exempt. With five clean reports the step from 3 at one in 4
    // skips the 6th, while the step from 0 at one in 2 would have made it.
    const QList<Case> cases = {
        {"c = 3, minimum 2, frequency 5: the fourth is skipped", 0, {"Terminado:0", "Terminado:0", "Terminado:0"}, {{2, 5}}, 1},
        {"c = 4: the fifth is made", 0, {"Terminado:0", "Terminado:0", "Terminado:0", "Terminado:0"}, {{2, 5}}, 0},
        {"no step below the count", 0, {"Terminado:0"}, {{2, 5}}, 0},
        {"the credit counts until a defective report", 3, {"Terminado:0"}, {{2, 5}}, 0},
        {"a defective report takes the credit and older reports away", 3,
         {"Terminado:0", "Terminado:0", "Terminado:0", "Terminado:2", "Terminado:0", "Pendiente:0", "Retenido:0"},
         {{0, 2}}, 0},
        {"the last step below the count decides", 0,
         {"Terminado:0", "Terminado:0", "Terminado:0", "Terminado:0", "Terminado:0"}, {{0, 2}, {3, 4}, {9, 9}}, 1},
        {"frequency 0 is a data error", 0, {"Terminado:0", "Terminado:0", "Terminado:0"}, {{2, 0}}, -1},
    };
    // Each case takes a supplier of its own, so the levels and reports of earlier cases stay in
    // the tables without being counted.
    int proveedor = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++proveedor;
        run(QString("INSERT INTO NIVINSP (CodigoProveedor, CodigoArticulo, CodigoGama, InspeccionesIniciales) VALUES "
                    "(%1, 'A''1', 'G1', %2)")
                .arg(proveedor).arg(c.iniciales));
        for (int i = 0; i < c.pasos.size(); ++i)
            run(QString("INSERT INTO LNIVINSP (CodigoProveedor, CodigoArticulo, CodigoGama, Linea, NumInspeccionesMin, "
                        "FrecuenciaInspeccion) VALUES (%1, 'A''1', 'G1', %2, %3, %4)")
                    .arg(proveedor).arg(i + 1).arg(c.pasos[i].first).arg(c.pasos[i].second));
        // The reports share the document "1/1" and are told apart by supplier, article and range.
        // Their dates go up a day at a time, which makes the list order the order of age that the
        // defective report depends on.
        for (int i = 0; i < c.informes.size(); ++i)
            informe(proveedor * 100 + i, "1/1", 0, ", Fecha, CodigoCuenta, CodigoArticulo, CodigoGama, Estado, CantidadDefectuosas",
                    QString(", '%1', %2, 'A''1', 'G1', '%3', %4")
                        .arg(fecha(dia(1 + i)))
                        .arg(proveedor)
                        .arg(c.informes[i].section(':', 0, 0))
                        .arg(c.informes[i].section(':', 1)));
        // A frequency of 0 has no multiples to test against, so it is raised as an error of the
        // level rather than answered as exempt or not.
        if (c.exenta < 0) {
            EXPECT_THROW(cal->EsInspeccionExenta(proveedor, "A'1", "G1"), ENivelInspeccion);
        } else {
            EXPECT_EQ(cal->EsInspeccionExenta(proveedor, "A'1", "G1"), c.exenta == 1);
        }
    }
    // Without an inspection level: never exempt.
    EXPECT_FALSE(cal->EsInspeccionExenta(101, "A'1", "G2"));
}

TEST_P(CalidadTest, PendingInspectionsOfALot)
{
    {
        SentenciasCalidad r;
        // Without an article or a lot there is nothing to look for, and no statement is sent.
        EXPECT_FALSE(cal->TieneInspeccionesPendientes("P", ""));
        EXPECT_FALSE(cal->TieneInspeccionesPendientes("", "L1"));
        EXPECT_TRUE(r.sentencias.isEmpty());
    }
    run("INSERT INTO MOVIMTO (Numero, CodigoArticulo, TipoMovimiento, NumeroDocumento, NumeroLote) VALUES (1, 'P', 'EOF', 12, 'L1')");
    run("INSERT INTO MOVIMTO (Numero, CodigoArticulo, TipoMovimiento, NumeroDocumento, NumeroLote) VALUES (2, 'P', 'SOF', 13, 'L2')");
    // Starts with the same digits as order 12. The slash after the number in the LIKE pattern,
    // 'OF:12/%', is what keeps it out.
    informe(1, "OF:123/1", 0, ", Estado", ", 'Pendiente'");
    informe(2, "OF:12/1", 0, ", Estado", ", 'Terminado'");
    informe(3, "OF:13/1", 0, ", Estado", ", 'Pendiente'");
    EXPECT_FALSE(cal->TieneInspeccionesPendientes("P", "L1"));  // order 123 is another order
    EXPECT_FALSE(cal->TieneInspeccionesPendientes("P", "L2"));  // not an order's entry
    // Order 12 already has a finished report of another operation; a single pending one is enough
    // to hold the lot.
    informe(4, "OF:12/20", 0, ", Estado", ", 'Pendiente'");
    {
        SentenciasCalidad r;
        EXPECT_TRUE(cal->TieneInspeccionesPendientes("P", "L1"));
        EXPECT_TRUE(r.sentencias.contains(
            "SELECT M.NumeroDocumento FROM MOVIMTO M   JOIN INSPECC I ON I.NumeroDocumento LIKE "
            "'OF:'+CAST(M.NumeroDocumento AS VARCHAR(20))+'/%'  WHERE M.CodigoArticulo = 'P'  AND M.NumeroLote = 'L1'  "
            "AND M.TipoMovimiento = 'EOF'  AND I.Estado = 'Pendiente'"))
            << s(r.sentencias.join("\n"));
    }
    EXPECT_FALSE(cal->TieneInspeccionesPendientes("P'", "L1"));
}

// The next date is the last calibration plus the interval in months, unless the equipment is
// locked. Without any calibration the user is asked. Answers are queued in advance, "P" for a
// prompt and "A" for a message, and the log shows what was put to the user.
TEST_P(CalidadTest, CalibrationDates)
{
    EXPECT_EQ(cal->FechaUltimaCalibracion("E1").value(), 0);
    run("INSERT INTO EQUIPO (CodigoEquipo, IntervaloCalibracion, FechaProxCalBloqueada) VALUES ('E1', 1, 'NO')");
    run("INSERT INTO EQUIPO (CodigoEquipo, IntervaloCalibracion, FechaProxCalBloqueada, FechaProximaCalibracion) "
        "VALUES ('E2', 1, 'SI', '" + fecha(dia(5)) + "')");
    run("INSERT INTO EQUIPO (CodigoEquipo, IntervaloCalibracion) VALUES ('E''3', 12)");
    run("INSERT INTO CALIBRAC (CodigoEquipo, Fecha) VALUES ('E1', '" + fecha(dia(31, 1)) + "')");
    // Inserted after the later calibration, so taking the last row written instead of the latest
    // date would give 15 January.
    run("INSERT INTO CALIBRAC (CodigoEquipo, Fecha) VALUES ('E1', '" + fecha(dia(15, 1)) + "')");
    run("INSERT INTO CALIBRAC (CodigoEquipo, Fecha) VALUES ('E2', '" + fecha(dia(15, 1)) + "')");
    EXPECT_EQ(cal->FechaUltimaCalibracion("E1").value(), dia(31, 1).value());

    // Reads the stored date as text, doubling quotes so that E'3 can be looked up. An empty date
    // comes back as "".
    auto proxima = [this](const QString& codigo) {
        const QString r = sql("SELECT FechaProximaCalibracion FROM EQUIPO WHERE CodigoEquipo = '" +
                              QString(codigo).replace("'", "''") + "'");
        return s(r);
    };
    // By calendar months: 31 January and one month is the last of February.
    cal->AjustaFechaProximaCalibracion("E1");
    EXPECT_EQ(s(FormatDateTime("yyyy-mm-dd", almacen::LeerFecha(QString::fromStdString(proxima("E1"))))), "2026-02-28");
    // Locked: unchanged.
    cal->AjustaFechaProximaCalibracion("E2");
    EXPECT_EQ(s(FormatDateTime("yyyy-mm-dd", almacen::LeerFecha(QString::fromStdString(proxima("E2"))))), "2026-03-05");
    // Unknown equipment: nothing asked.
    cal->AjustaFechaProximaCalibracion("E9");
    // Never calibrated: asked until a valid date or an empty answer.
    user().answer("P", "31/02/2026").answer("A", "").answer("P", "15/06/2026");
    // 31 February is refused with a message, the prompt comes again, and 15/06/2026 is accepted.
    cal->AjustaFechaProximaCalibracion("E'3");
    EXPECT_EQ(s(FormatDateTime("yyyy-mm-dd", almacen::LeerFecha(QString::fromStdString(proxima("E'3"))))), "2026-06-15");
    EXPECT_TRUE(user().log.contains("P: Introduzca la Fecha de Próxima Calibración para el Equipo E'3"))
        << s(user().log.join("\n"));
    EXPECT_TRUE(user().log.contains("A: ¡La fecha de Fecha de Próxima Calibración es incorrecta! Repita por favor."))
        << s(user().log.join("\n"));
    // Clears the date stored by the previous call, so that the empty text checked below shows that
    // an empty answer writes nothing.
    run("UPDATE EQUIPO SET FechaProximaCalibracion = NULL WHERE CodigoEquipo = 'E''3'");
    user().answer("P", "");
    cal->AjustaFechaProximaCalibracion("E'3");
    EXPECT_EQ(proxima("E'3"), "");
    // No answer is left over, so the prompts and messages came exactly as often as scripted.
    EXPECT_EQ(user().pending(), 0u);
}

// Equipment is due once its next calibration date less its DiasAntelacion has been reached: E1,
// for the 20th with 10 days' notice, is due from the 10th.
TEST_P(CalidadTest, EquipmentDueForCalibration)
{
    // baja goes into the statement as it is, so a date must come with its own quotes while NULL
    // must have none.
    auto equipo = [this](const char* codigo, TDateTime proxima, int antelacion, const QString& baja = "NULL") {
        run(QString("INSERT INTO EQUIPO (CodigoEquipo, Descripcion, FechaProximaCalibracion, DiasAntelacion, FechaBaja) "
                    "VALUES ('%1', 'Equipo %1', %2, %3, %4)")
                .arg(codigo)
                .arg(proxima.value() == 0 ? QString("NULL") : "'" + fecha(proxima) + "'")
                .arg(antelacion)
                .arg(baja));
    };
    equipo("E1", dia(20), 10);   // due from the 10th
    equipo("E2", dia(12), 0);    // due on the 12th
    equipo("E3", dia(15), 0);    // not yet
    equipo("E4", TDateTime(0), 0);  // no date
    equipo("E5", dia(1), 0, "'" + fecha(dia(2)) + "'");  // out of service
    equipo("E6", dia(2), 0, "'" + fecha(TDateTime(0)) + "'");  // in service (date 0)
    const QStringList filas = cal->GetEquiposSinCalibrar(dia(12)).split("\r\n");
    QStringList codigos;
    for (const QString& f : filas)
        codigos << f.section('|', 1, 1);
    // The order follows the calibration date, not the day the notice starts: E1 is due from the
    // 10th but comes after E2, because its date is the 20th and E2's the 12th.
    EXPECT_EQ(s(codigos.join(",")), "E6,E2,E1") << s(filas.join("\n"));
    EXPECT_EQ(s(filas.value(1)), s(DateTimeToStr(dia(12)) + "|E2|Equipo E2"));

    // The rows themselves keep a code or description that the text cannot.
    bd::Ejecutar("INSERT INTO EQUIPO (CodigoEquipo, Descripcion, FechaProximaCalibracion, DiasAntelacion) VALUES "
                 "(?, ?, '" + fecha(dia(11)) + "', 0)",
                 {QStringLiteral("E|7"), QStringLiteral("Calibre | 0,01\r\n\"digital\" ñ")});
    // The rows are checked by column, code and then description. In the joined text the "|" inside
    // E|7 and the line break in its description could not be told from the separators.
    const db::Result r = cal->EquiposSinCalibrar(dia(12));
    QStringList leidos;
    for (const auto& f : r.rows)
        leidos << bd::TextoDe(f.at(1)) + "=" + bd::TextoDe(f.at(2));
    EXPECT_EQ(s(leidos.join("/")),
              s("E6=Equipo E6/E|7=Calibre | 0,01\r\n\"digital\" ñ/E2=Equipo E2/E1=Equipo E1"));
    // Another day: the same statement with another date gives that day's list.
    QStringList delDia10;
    // On the 10th E1's notice has just begun, while E|7 on the 11th and E2 on the 12th are still
    // to come.
    for (const auto& f : cal->EquiposSinCalibrar(dia(10)).rows)
        delDia10 << bd::TextoDe(f.at(1));
    EXPECT_EQ(s(delDia10.join(",")), "E6,E1");
}

// Runs each calculation with codes holding the separators, quotes, line breaks and accents that
// would break a value pasted into a statement or split out of a joined text. Rows are inserted
// with parameters so that the stored code is exactly the text.
TEST_P(CalidadTest, CodesAndTextsWithSeparatorsQuotesAndAccentsAreReadWhole)
{
    const QStringList textos = {"A|B|C", "1\r\n2", "O'B \"x\"", "Ñandú €", "|\r\n'"};
    for (int i = 0; i < textos.size(); ++i) {
        const QString t = textos[i];
        SCOPED_TRACE(s(t));
        // Numbers derived from i keep the suppliers, reports, orders and movements of the five
        // texts apart, as all of them stay in the same tables.
        const int proveedor = 300 + i;
        // exemption: three clean finished reports, a step from 2 at one in 5
        bd::Ejecutar("INSERT INTO NIVINSP (CodigoProveedor, CodigoArticulo, CodigoGama, InspeccionesIniciales) VALUES "
                     "(?, ?, ?, 0)",
                     {proveedor, t, t});
        bd::Ejecutar("INSERT INTO LNIVINSP (CodigoProveedor, CodigoArticulo, CodigoGama, Linea, NumInspeccionesMin, "
                     "FrecuenciaInspeccion) VALUES (?, ?, ?, 1, 2, 5)",
                     {proveedor, t, t});
        for (int k = 0; k < 3; ++k)
            bd::Ejecutar("INSERT INTO INSPECC (NumeroInforme, NumeroDocumento, Fecha, CodigoCuenta, CodigoArticulo, "
                         "CodigoGama, Estado, CantidadDefectuosas) VALUES (?, '1/1', '" + fecha(dia(1 + k)) +
                             "', ?, ?, ?, 'Terminado', 0)",
                         {proveedor * 10 + k, proveedor, t, t});
        EXPECT_TRUE(cal->EsInspeccionExenta(proveedor, t, t));
        // The level exists only for the range t, so the same reports give no exemption under
        // another range.
        EXPECT_FALSE(cal->EsInspeccionExenta(proveedor, t, "G"));

        // a lot with an order's entry whose report is pending
        bd::Ejecutar("INSERT INTO MOVIMTO (Numero, CodigoArticulo, TipoMovimiento, NumeroDocumento, NumeroLote) VALUES "
                     "(?, ?, 'EOF', ?, ?)",
                     {100 + i, t, 500 + i, t + "L"});
        bd::Ejecutar("INSERT INTO INSPECC (NumeroInforme, NumeroDocumento, Estado) VALUES (?, ?, 'Pendiente')",
                     {9000 + i, QString("OF:%1/10").arg(500 + i)});
        EXPECT_TRUE(cal->TieneInspeccionesPendientes(t, t + "L"));
        // The lot is t followed by "L"; the bare text names no lot and must not match in part.
        EXPECT_FALSE(cal->TieneInspeccionesPendientes(t, t));

        // calibrations of the equipment
        bd::Ejecutar("INSERT INTO EQUIPO (CodigoEquipo, IntervaloCalibracion) VALUES (?, 1)", {t});
        bd::Ejecutar("INSERT INTO CALIBRAC (CodigoEquipo, Fecha) VALUES (?, '" + fecha(dia(31, 1)) + "')", {t});
        EXPECT_EQ(cal->FechaUltimaCalibracion(t).value(), dia(31, 1).value());
        cal->AjustaFechaProximaCalibracion(t);
        EXPECT_EQ(bd::Fecha("SELECT FechaProximaCalibracion FROM EQUIPO WHERE CodigoEquipo = ?", {t}).value(),
                  dia(28, 2).value());

        // a range of the operation's memo (one code a line) that counts pieces
        if (!t.contains('\n')) {
            bd::Ejecutar("INSERT INTO GCNTROL (Codigo, PiezasContables) VALUES (?, 'SI')", {t});
            // X is not in GCNTROL, so a yes can only come from the second line of the memo. Texts
            // with a line break are left out because the memo would split them into two codes.
            bd::Ejecutar("INSERT INTO OORDEN (NumeroOrden, NumeroSecuencia, CodigoGama) VALUES (?, 10, ?)",
                         {700 + i, "X\r\n" + t});
            EXPECT_TRUE(cal->HayInspeccionConPiezasContables(700 + i, 10));
        }
    }
    // Nothing of another case was taken for this one's.
    EXPECT_EQ(bd::Numero("SELECT COUNT(*) FROM EQUIPO WHERE FechaProximaCalibracion IS NOT NULL"), textos.size());
}

TEST_P(CalidadTest, AReadThatFailsRaisesUnlessTheProgramTakesItAsNoneAndThenTheLogHasIt)
{
    // All rows are written before the first rename, since the inserts name the columns that are
    // renamed later. A renamed column makes the module's own statement fail while the table and
    // its rows remain.
    db::Connection& c = *form().Database->Handle();
    testsupport::ExpectStatementFailures esperadas;
    run("INSERT INTO NIVINSP (CodigoProveedor, CodigoArticulo, CodigoGama, InspeccionesIniciales) VALUES (5, 'A', 'G', 0)");
    run("INSERT INTO EQUIPO (CodigoEquipo, IntervaloCalibracion) VALUES ('E1', 1)");
    run("INSERT INTO CALIBRAC (CodigoEquipo, Fecha) VALUES ('E1', '" + fecha(dia(31, 1)) + "')");
    entrada(10, 5, dia(3), {4, 2});
    run("INSERT INTO INSPECC (NumeroInforme, NumeroDocumento, PuntosDemerito) VALUES (1, '10', 80)");
    run("INSERT INTO MOVIMTO (Numero, CodigoArticulo, TipoMovimiento, NumeroDocumento, NumeroLote) VALUES (1, 'P', 'EOF', 12, 'L1')");

    // An inspection level or an interval that cannot be read is no level
    // and no interval: the caller hears of it, nothing is written.
    productiontest::RenombrarColumna(c, "NIVINSP", "InspeccionesIniciales", "Iniciales");
    EXPECT_THROW(cal->EsInspeccionExenta(5, "A", "G"), db::DbError);
    productiontest::RenombrarColumna(c, "EQUIPO", "IntervaloCalibracion", "Intervalo");
    const QString equipo = sql("SELECT * FROM EQUIPO");
    EXPECT_THROW(cal->AjustaFechaProximaCalibracion("E1"), db::DbError);
    EXPECT_EQ(sql("SELECT * FROM EQUIPO"), equipo);

    // The supplier's category, the last calibration and the pending check
    // take a failed read as none, and the program's log keeps each failure.
    LogCapturado log;
    productiontest::RenombrarColumna(c, "INSPECC", "PuntosDemerito", "Puntos");
    double iqs = 0;
    cal->CategoriaProveedor(5, dia(1), dia(31), iqs);
    // Had the report been read, its 80 points would have given 101 - 80 = 21. Unread, the two
    // lines give 101 - 2 / 2 = 100.
    EXPECT_DOUBLE_EQ(iqs, 100);  // the report unread, the receipt's two lines count as clean
    productiontest::RenombrarColumna(c, "CALIBRAC", "Fecha", "Dia");
    // The same 0 as for equipment never calibrated; only the log tells the two apart.
    EXPECT_EQ(cal->FechaUltimaCalibracion("E1").value(), 0);
    productiontest::RenombrarColumna(c, "MOVIMTO", "NumeroLote", "Lote");
    EXPECT_FALSE(cal->TieneInspeccionesPendientes("P", "L1"));
    const QStringList fallos = LogCapturado::fallos();
    // One failure for each of the three calls above. The capture starts after the two reads that
    // raised, so those are not among them.
    ASSERT_EQ(fallos.size(), 3) << s(LogCapturado::lineas().join("\n"));
    EXPECT_TRUE(fallos[0].endsWith("SELECT PuntosDemerito FROM INSPECC  WHERE NumeroDocumento = '10'")) << s(fallos[0]);
    EXPECT_TRUE(fallos[1].endsWith("SELECT MAX(Fecha) FROM CALIBRAC   WHERE CodigoEquipo = ?")) << s(fallos[1]);
}

// Tests written with TEST_P run only once their suite is given parameters; this line runs every
// test above on each backend.
VOSKELT_DATAMODULE_BACKENDS(CalidadTest);

}  // namespace
