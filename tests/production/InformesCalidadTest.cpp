// Inspection reports of a document, their posting into production and the
// warehouse, undoing it, their state, judgement and deletion, and the
// counting of an operation's ordinary parts, on both backends; every
// writing operation all or nothing.
#include "genew/datamodule/SentenciasSQL.h"
#include "tests/production/PostingFixture.h"

#include "genew/framework/Proveedores.h"
#include "genew/framework/DialogosEjecucion.h"
#include "genew/framework/TfGENEINIC.h"
#include "genew/helpers/TextosSQL.h"
#include "production/TMDCalidad.h"
#include "production/ProduccionSQL.h"
#include "platform/core/Clock.h"
#include "platform/core/Seam.h"
#include "tests/genew/records/EleccionBusqueda.h"

namespace {

using namespace productiontest;

// The general search answers with the keys it is given (Null: cancelled).
struct Busqueda : ServiciosRegistros {
    // The table asked for is noted before the prepared keys go into r, so a test can check which
    // table was searched and how often. The keys are a list in key order: {"GA"} names one range,
    // {62, 5} a receipt and its line.
    void BuscarDatos(const QString& NombreTabla, const QString&, const QString&, QVariant& r) override
    {
        tablas << NombreTabla;
        r = respuesta;
    }
    QStringList tablas;
    QVariant respuesta;
};

// The choice list picks the options named.
struct Eleccion : VentanasDialogos {
    // Stands in for the choice window: title and options are kept for the test to look at, and the
    // selection is rebuilt from nothing as indexes into the options offered. A name in elegir that
    // is not among the options is passed over, and the answer is OK even when nothing was picked.
    int SeleccionOpciones(TDialogoOpciones& d) override
    {
        titulo = d.Titulo;
        opciones = d.Opciones;
        d.Seleccionadas.clear();
        for (int i = 0; i < d.Opciones.size(); ++i)
            if (elegir.contains(d.Opciones[i]))
                d.Seleccionadas << i;
        return mrOkDialogo;
    }
    QString titulo;
    QStringList opciones, elegir;
};

// The fixture of the tests below. Its helpers write ranges, operators and reports straight into
// the tables, so a test can start from states that a generation would not leave, such as a report
// with one held line, and then read the outcome back as text.
class InspeccionTest : public PostingTest {
protected:
    // A skip or a fatal failure inside the base SetUp ends only that function, not this one, so it
    // has to be looked at here before anything is built on the connection. TearDown still runs
    // after such a return, with cal null, which reset() accepts.
    void SetUp() override
    {
        PostingTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        cal = std::make_unique<TMDCalidad>();
    }
    // The reverse order of SetUp: cal was built on what the base prepared, so it must go before
    // the base takes that down.
    void TearDown() override
    {
        cal.reset();
        PostingTest::TearDown();
    }

    // A control range with one line per modality given ("" a manual line).
    void gama(const QString& codigo, const QString& modalidad, const QStringList& lineas = {"", ""},
              const QString& piezas = "NO")
    {
        run("INSERT INTO GCNTROL (Codigo, Modalidad, PiezasContables) VALUES ('" + codigo + "', '" + modalidad +
            "', '" + piezas + "')");
        for (int i = 0; i < lineas.size(); ++i)
            run("INSERT INTO LGCNTROL (Codigo, Linea, Modalidad) VALUES ('" + codigo + "', " + QString::number(i + 1) +
                ", '" + lineas[i] + "')");
    }
    // Operator 3 is the one the tests create and answer with. A code without a row here, such as
    // 77, counts as an operator that does not exist.
    void operario(int codigo, double tarifa = 12.5)
    {
        run("INSERT INTO OPERARIO (Codigo, TarifaHoraria) VALUES (" + QString::number(codigo) + ", " +
            QString::number(tarifa) + ")");
    }
    // A report written by hand, with its lines in the states given.
    void informe(int numero, const QString& documento, const QString& extra = QString(),
                 const QString& valores = QString(), const QStringList& lineas = {})
    {
        // The range code is fixed at G, which no test creates, so a test that depends on the
        // range's modality updates CodigoGama afterwards. extra and valores are spliced into the
        // statement: both begin with a comma and must name as many columns as they give values.
        run("INSERT INTO INSPECC (NumeroInforme, Fecha, NumeroDocumento, CodigoGama, Estado" + extra + ") VALUES (" +
            QString::number(numero) + ", '" + fechaSQL(Dia(2)) + "', '" + documento + "', 'G', 'Pendiente'" + valores +
            ")");
        // Line n of the report refers to line n of the control range. With no states given the
        // report has no lines at all, which is a case of its own when its state is worked out.
        for (int i = 0; i < lineas.size(); ++i)
            run("INSERT INTO LINSPECC (NumeroInforme, Linea, LineaGamaControl, Estado) VALUES (" +
                QString::number(numero) + ", " + QString::number(i + 1) + ", " + QString::number(i + 1) + ", '" +
                lineas[i] + "')");
    }
    // One row per report, columns parted by "|" and rows by a line break.
    // "1|OT:5|GA|4|Terminado|P|7" is report 1 of work order 5 with range GA, quantity 4, finished,
    // article P, account 7. A report without an article shows an empty column there.
    QString informes()
    {
        return uno("SELECT NumeroInforme, NumeroDocumento, CodigoGama, Cantidad, Estado, CodigoArticulo, CodigoCuenta "
                   "FROM INSPECC ORDER BY NumeroInforme");
    }
    QString lineas(int numero)
    {
        return uno("SELECT Linea, LineaGamaControl, NumeroLote, Estado FROM LINSPECC WHERE NumeroInforme = " +
                   QString::number(numero) + " ORDER BY Linea");
    }
    // The snapshot behind the all-or-nothing checks: the base fixture's state plus the reports,
    // their lines and the receipt lines, taken before a refused operation and compared after it.
    // The ordering by key keeps the comparison from depending on the order in which a backend
    // returns rows.
    QString todo()
    {
        return estado() + "#" + sql("SELECT * FROM INSPECC ORDER BY NumeroInforme") + "#" +
               sql("SELECT * FROM LINSPECC ORDER BY NumeroInforme, Linea") + "#" +
               sql("SELECT * FROM LENTRADA ORDER BY NumeroRegistro, Linea");
    }
    // Makes the database refuse the insertion of a row whose field has the given value, while
    // other rows go in. The trigger has a fixed name and nothing here drops it, so a test can call
    // this once, after the rows it needs itself are written.
    void rechazarInsercion(const QString& tabla, const QString& campo, int valor)
    {
        db::Connection* c = form().Database->Handle();
        const QString base = form().Database->DatabaseName();
        const QString v = QString::number(valor);
        if (GetParam().backend == Backend::SQLite) {
            // ABORT undoes the refused statement but leaves SQLite's transaction open with the
            // earlier rows in it. Those rows disappear only if the code under test rolls back,
            // which is what the caller checks.
            c->execNative("CREATE TRIGGER \"" + base + "\".rechazo BEFORE INSERT ON " + tabla + " WHEN NEW." + campo +
                              " = " + v + " BEGIN SELECT RAISE(ABORT, 'rechazado'); END",
                          {});
        } else {
            // PostgreSQL folds unquoted names to lower case and takes quoted ones literally, so
            // the schema name is lowered before it is quoted.
            const QString esquema = "\"" + base.toLower() + "\"";
            // PostgreSQL triggers run a function, so the condition lives in its body. Returning
            // NEW lets the other rows through; returning null from a BEFORE trigger would drop
            // them without an error.
            c->execNative("CREATE FUNCTION " + esquema + ".rechazo() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN IF NEW." +
                              campo.toLower() + " = " + v +
                              " THEN RAISE EXCEPTION 'rechazado'; END IF; RETURN NEW; END $$",
                          {});
            c->execNative("CREATE TRIGGER rechazo BEFORE INSERT ON " + esquema + "." + tabla.toLower() +
                              " FOR EACH ROW EXECUTE FUNCTION " + esquema + ".rechazo()",
                          {});
        }
    }
    // A trigger that makes the database refuse every change of a table's rows
    // while it lives; none leaves it.
    void rechazarCambios(const QString& tabla, bool rechazar)
    {
        db::Connection* c = form().Database->Handle();
        const QString base = form().Database->DatabaseName();
        // The trigger's name carries the table's, so refusals on different tables do not collide
        // and each can be dropped by itself. Only updates are refused; insertions and deletions
        // still pass.
        const QString nombre = "cambio_" + tabla.toLower();
        if (GetParam().backend == Backend::SQLite) {
            c->execNative(rechazar ? "CREATE TRIGGER \"" + base + "\"." + nombre + " BEFORE UPDATE ON " + tabla +
                                         " BEGIN SELECT RAISE(ABORT, 'rechazado'); END"
                                   : "DROP TRIGGER \"" + base + "\"." + nombre,
                          {});
        } else {
            const QString esquema = "\"" + base.toLower() + "\"";
            if (rechazar) {
                // The function is shared by the triggers of different tables and outlives them,
                // since dropping a trigger leaves its function behind. OR REPLACE lets the next
                // table's call define it again.
                c->execNative("CREATE OR REPLACE FUNCTION " + esquema + ".cambio() RETURNS trigger LANGUAGE plpgsql AS "
                                  "$$ BEGIN RAISE EXCEPTION 'rechazado'; END $$",
                              {});
                c->execNative("CREATE TRIGGER " + nombre + " BEFORE UPDATE ON " + esquema + "." + tabla.toLower() +
                                  " FOR EACH ROW EXECUTE FUNCTION " + esquema + ".cambio()",
                              {});
            } else {
                c->execNative("DROP TRIGGER " + nombre + " ON " + esquema + "." + tabla.toLower(), {});
            }
        }
    }
    static QString fecha(TDateTime t) { return ValorASQL(VarFromDateTime(t)); }

    std::unique_ptr<TMDCalidad> cal;
};

// ================================================================ generation

TEST_P(InspeccionTest, AnOrderOperationGetsAReportPerManualRangeWithItsLotAndQuantity)
{
    run("INSERT INTO ORDEN (Numero, CodigoArticulo, Fecha, NumeroLote) VALUES (100, 'P', '" + fechaSQL(Dia(5)) +
        "', 'L7')");
    // Four ranges in one field, parted by line breaks: GD is a document range, GA automatic, and
    // GX has no row in GCNTROL. With the plain "Generar" only GM is left to get a report, so the
    // first report number is also the only one.
    operacion(10, "P", 1, ", Cantidad, CodigoGama", ", 6, 'GD\r\nGM\r\nGA\r\nGX'");
    gama("GD", "Documento");
    gama("GM", "", {"", "Auto"});
    gama("GA", "Auto");
    Registro reg;
    EXPECT_EQ(prod->GenerarInformeInspeccion("OF:100/10", "Generar"), 1);
    EXPECT_EQ(s(informes()), "1|OF:100/10|GM|6|Pendiente||0");
    // The report is dated with its order, not with the moment of the generation.
    EXPECT_EQ(s(uno("SELECT Fecha FROM INSPECC")), s(sql("SELECT Fecha FROM ORDEN").trimmed()));
    EXPECT_EQ(s(lineas(1)), "1|1|L7|Pendiente\r\n2|2|L7|Pendiente");
    EXPECT_TRUE(reg.contiene("SELECT Fecha, NumeroLote FROM ORDEN WHERE Numero = 100"));
    EXPECT_TRUE(reg.contiene("SELECT CodigoGama, Cantidad FROM OORDEN WHERE NumeroOrden = 100   AND NumeroSecuencia = 10"));

    // Completing at birth accepts the lines; an operation's report stays pending.
    EXPECT_EQ(prod->GenerarInformeInspeccion("OF:100/10", "Generar Cumplimentar"), 2);
    EXPECT_EQ(s(uno("SELECT Estado FROM INSPECC WHERE NumeroInforme = 2")), "Pendiente");
    EXPECT_EQ(s(lineas(2)), "1|1|L7|Aceptado\r\n2|2|L7|Aceptado");
    EXPECT_TRUE(user().unexpected.isEmpty()) << s(user().unexpected.join("\n"));
}

TEST_P(InspeccionTest, AWorkOrderAutoRangeIsBornFinishedAndPostedBeforeItsLines)
{
    operario(3);
    // The work order's row names no range, so the generation has to search for one; quantity 4,
    // article P and client 7 are what the report should take from it.
    run("INSERT INTO ORDENF (NumeroOrden, CodigoArticulo, CodigoCliente, Cantidad) VALUES (5, 'P', 7, 4)");
    gama("GA", "Auto", {"", ""});
    Busqueda b;
    b.respuesta = QVariantList{"GA"};
    ScopedSeam<ServiciosRegistros> usar(b);
    // Completing at birth posts the report, and the posting needs an operator, since a new report
    // has none. This single answer also shows that the later runs in this test ask nothing.
    user().answer("P", "3");
    Registro reg;
    EXPECT_EQ(prod->GenerarInformeInspeccion("OT:5", "Generar Cumplimentar"), 1);
    EXPECT_EQ(b.tablas, QStringList{"GCNTROL"});
    EXPECT_EQ(s(informes()), "1|OT:5|GA|4|Terminado|P|7");
    EXPECT_EQ(s(uno("SELECT CodigoOperario FROM INSPECC")), "3");
    EXPECT_EQ(s(lineas(1)), "1|1||Aceptado\r\n2|2||Aceptado");
    // Matching a regular expression in a string list asks for the whole string, hence the closing
    // ".*". A missing statement gives -1, so posteo is checked against 0; linea greater than
    // posteo then proves that both were found and that the posting's update came before the first
    // line.
    const int posteo = reg.sentencias.indexOf(QRegularExpression("^UPDATE INSPECC SET CodigoOperario.*"));
    const int linea = reg.sentencias.indexOf(QRegularExpression("^INSERT INTO LINSPECC.*"));
    EXPECT_TRUE(posteo >= 0 && linea > posteo) << posteo << " " << linea;

    // By frequency and not exempt (no inspection level): pending, lines by the range.
    EXPECT_EQ(prod->GenerarInformeInspeccion("OT:5", "Generar Cumplimentar por Frecuencia"), 2);
    EXPECT_EQ(s(uno("SELECT Estado FROM INSPECC WHERE NumeroInforme = 2")), "Pendiente");
    EXPECT_EQ(s(lineas(2)), "1|1||Pendiente\r\n2|2||Pendiente");

    // A cancelled search makes none.
    b.respuesta = QVariant();
    EXPECT_EQ(prod->GenerarInformeInspeccion("OT:5", "Generar"), 0);
    EXPECT_TRUE(user().unexpected.isEmpty()) << s(user().unexpected.join("\n"));
}

// Each kind of unit has its own table: internal units have a text key and no supplier, external
// ones a supplier, and UDADCOM units their own article as well. The reports must show 0, 44 and 45
// as account, and C instead of the order's P for the last. Client 7 of the order must not appear.
TEST_P(InspeccionTest, UnitsTakeTheirRangeQuantityAndSupplier)
{
    run("INSERT INTO ORDENF (NumeroOrden, CodigoArticulo, CodigoCliente, Cantidad, FechaInicio) VALUES (5, 'P', 7, 4, '" +
        fechaSQL(Dia(9)) + "')");
    run("INSERT INTO UDADINT (NumeroOrden, Unidad, Cantidad, CodigoGama) VALUES (5, 'U1', 3, 'GS')");
    run("INSERT INTO UDADEXT (NumeroOrden, Unidad, Cantidad, CodigoGama, CodigoProveedor) VALUES (5, 2, 8, 'GM', 44)");
    run("INSERT INTO UDADCOM (NumeroOrden, Unidad, CodigoArticulo, Cantidad, CodigoGama, CodigoProveedor) VALUES "
        "(5, 3, 'C', 9, 'GM', 45)");
    gama("GS", "SemiAuto", {"", "Auto", ""});
    gama("GM", "");
    EXPECT_EQ(prod->GenerarInformeInspeccion("UI:5/U1", "Generar"), 1);
    EXPECT_EQ(prod->GenerarInformeInspeccion("UE:5/2", "Generar"), 2);
    EXPECT_EQ(prod->GenerarInformeInspeccion("UC:5/3", "Generar"), 3);
    // Order 5 has no external unit 9, so there is no range to follow and the result is 0, with no
    // number used up.
    EXPECT_EQ(prod->GenerarInformeInspeccion("UE:5/9", "Generar"), 0);
    EXPECT_EQ(s(informes()), "1|UI:5/U1|GS|3|Pendiente|P|0\r\n2|UE:5/2|GM|8|Pendiente|P|44\r\n"
                             "3|UC:5/3|GM|9|Pendiente|C|45");
    EXPECT_EQ(s(lineas(1)), "1|1||Pendiente\r\n2|2||Aceptado\r\n3|3||Pendiente");
    // The unit's report is dated with the start date of its work order.
    EXPECT_EQ(s(uno("SELECT Fecha FROM INSPECC WHERE NumeroInforme = 1")), s(sql("SELECT FechaInicio FROM ORDENF").trimmed()));
}

TEST_P(InspeccionTest, ReceiptsGiveTheirArticlesRangesOrTheOperationBoughtUnderItsReference)
{
    run("INSERT INTO ENTRADA (NumeroRegistro, CodigoProveedor, Fecha) VALUES (50, 9, '" + fechaSQL(Dia(6)) + "')");
    run("INSERT INTO LENTRADA (NumeroRegistro, Linea, CodigoArticulo, Cantidad, NumeroLote) VALUES (50, 1, 'A', 3, 'X')");
    run("INSERT INTO LENTRADA (NumeroRegistro, Linea, CodigoArticulo, Cantidad, NumeroLote) VALUES (50, 2, 'B', 4, 'Y')");
    articulo("B", ", CodigoGama", ", 'G1\r\nG2'");
    gama("G1", "");
    gama("G2", "", {""});
    // The whole receipt: one report per range of the last line's article, 3 + 4.
    EXPECT_EQ(prod->GenerarInformeInspeccion("50", "Generar"), 2);
    // The result of the generation is the number of the last report made, not a count of them:
    // here 1 and 2 were written and 2 came back, and the next call below makes one report and
    // returns 3.
    EXPECT_EQ(s(informes()), "1|50|G1|7|Pendiente|B|9\r\n2|50|G2|7|Pendiente|B|9");
    // The report of the whole receipt leaves the lot empty, although the receipt's lines have lots
    // X and Y. The report of the single line further down carries that line's lot Z.
    EXPECT_EQ(s(lineas(2)), "1|1||Pendiente");

    // A line bought for an order operation: that operation's ranges, dated with the receipt.
    run("INSERT INTO LENTRADA (NumeroRegistro, Linea, CodigoArticulo, Cantidad, NumeroLote) VALUES (50, 3, 'OF:12/20', "
        "5, 'Z')");
    // The operation's own quantity, 40, is there to be ignored: the report must take the 5
    // received. Of its two ranges GA is automatic and is passed over by "Generar", which is why
    // three reports are left at the end and not four.
    operacion(20, "P", 2, ", Cantidad, CodigoGama", ", 40, 'G2\r\nGA'", 12);
    gama("GA", "Auto");
    EXPECT_EQ(prod->GenerarInformeInspeccion("50/3", "Generar"), 3);
    EXPECT_EQ(s(uno("SELECT NumeroDocumento, CodigoGama, Cantidad, CodigoArticulo, CodigoCuenta FROM INSPECC WHERE "
                    "NumeroInforme = 3")),
              "50/3|G2|5||0");
    EXPECT_EQ(s(uno("SELECT Fecha FROM INSPECC WHERE NumeroInforme = 3")), s(sql("SELECT Fecha FROM ENTRADA").trimmed()));
    EXPECT_EQ(s(lineas(3)), "1|1|Z|Pendiente");
    EXPECT_EQ(s(uno("SELECT COUNT(*) FROM INSPECC")), "3");
}

TEST_P(InspeccionTest, CodesDescriptionsAndLotsWithSeparatorsQuotesAndAccentsAreCopiedWhole)
{
    run("INSERT INTO ENTRADA (NumeroRegistro, CodigoProveedor, Fecha) VALUES (50, 9, '" + fechaSQL(Dia(6)) + "')");
    // Texts holding what could break them on the way: the column and item separators, line breaks,
    // both kinds of quotes, and characters outside ASCII. Each goes through as article code,
    // description, notes and lot.
    const QStringList textos = {"A|B|C", "uno\r\ndos", "O'B \"x\"", "Ñandú €", "|\r\n'"};
    for (int i = 0; i < textos.size(); ++i) {
        const QString& t = textos[i];
        SCOPED_TRACE(s(t));
        // A range is one item of the article's ranges, which a line break or
        // a "|" ends.
        const QString gama = t.contains('\n') || t.contains('|') ? QString("G%1").arg(i) : t;
        // The rows are written with bound parameters, as a quote inside t would end a literal in
        // run(). The local gama also hides the fixture's helper of that name, so the range and its
        // line are inserted by hand.
        bd::Ejecutar("INSERT INTO LENTRADA (NumeroRegistro, Linea, CodigoArticulo, Cantidad, NumeroLote) VALUES "
                     "(50, ?, ?, 3, ?)",
                     {i + 1, t, "L" + t});
        bd::Ejecutar("INSERT INTO ARTICULO (Codigo, CodigoGama) VALUES (?, ?)", {t, gama});
        bd::Ejecutar("INSERT INTO GCNTROL (Codigo, Modalidad, Descripcion, Observaciones) VALUES (?, '', ?, ?)",
                     {gama, "Gama " + t, "Nota\r\n" + t});
        bd::Ejecutar("INSERT INTO LGCNTROL (Codigo, Linea, Modalidad) VALUES (?, 1, '')", {gama});
        const int n = prod->GenerarInformeInspeccion(QString("50/%1").arg(i + 1), "Generar");
        ASSERT_GT(n, 0);
        const db::Result r = bd::Filas("SELECT NumeroDocumento, CodigoGama, CodigoArticulo, Descripcion, Observaciones, "
                                       "CodigoCuenta FROM INSPECC WHERE NumeroInforme = ?",
                                       {n});
        ASSERT_EQ(r.rows.size(), 1);
        // The columns are joined with "#", which none of the texts contains, so a value cut at a
        // "|" or a line break cannot pass for a whole one. The closing 9 is the receipt's
        // supplier.
        QStringList leidos;
        for (int c = 0; c < 6; ++c)
            leidos << bd::TextoDe(r.rows[0][c]);
        EXPECT_EQ(s(leidos.join("#")), s(QString("50/%1#").arg(i + 1) + gama + "#" + t + "#Gama " + t + "#Nota\r\n" + t + "#9"));
        EXPECT_EQ(s(bd::Texto("SELECT NumeroLote FROM LINSPECC WHERE NumeroInforme = ?", {n})), s("L" + t));
    }
}

TEST_P(InspeccionTest, APlainArticlesFirstExcludedRangeEndsTheRunAndOptionalLetsTheUserChoose)
{
    run("INSERT INTO ENTRADA (NumeroRegistro, CodigoProveedor, Fecha) VALUES (50, 9, '" + fechaSQL(Dia(6)) + "')");
    run("INSERT INTO LENTRADA (NumeroRegistro, Linea, CodigoArticulo, Cantidad) VALUES (50, 1, 'A', 3)");
    articulo("A", ", CodigoGama", ", 'GE\r\nG1\r\nG2'");
    gama("GE", "Externa");
    gama("G1", "");
    gama("G2", "");
    // GE is external and comes first, so the run stops there and the manual ranges G1 and G2 after
    // it get no report either. With GE last they would have been reached before it.
    EXPECT_EQ(prod->GenerarInformeInspeccion("50/1", "Generar"), 0);
    EXPECT_EQ(s(uno("SELECT COUNT(*) FROM INSPECC")), "0");

    Eleccion e;
    // With "Opcional" the user is offered the article's ranges, the external one included, and the
    // choice decides which are followed. Picking G2 gets past GE, and its report has number 1
    // because the run above wrote none.
    e.elegir = QStringList{"G2"};
    ScopedSeam<VentanasDialogos> usar(e);
    EXPECT_EQ(prod->GenerarInformeInspeccion("50/1", "Generar Opcional"), 1);
    EXPECT_EQ(e.titulo, "Selección de Gamas de Control");
    EXPECT_EQ(e.opciones, (QStringList{"GE", "G1", "G2"}));
    EXPECT_EQ(s(informes()), "1|50/1|G2|3|Pendiente|A|9");
}

TEST_P(InspeccionTest, CompletingLaterAcceptsAutomaticReportsOnlyAndPostsTheFinished)
{
    operario(3);
    gama("GM", "");
    gama("GA", "Auto");
    gama("GS", "SemiAuto", {"", "Auto"});
    informe(1, "OT:5", QString(), QString(), {"Pendiente", "Pendiente"});
    // Report 1 is the only one so far, so the update needs no WHERE; the ones below must name
    // their report or they would turn this manual range into an automatic one.
    run("UPDATE INSPECC SET CodigoGama = 'GM'");
    const QString antes = todo();
    EXPECT_EQ(prod->GenerarInformeInspeccion("OT:5", "Cumplimentar"), 0);
    EXPECT_EQ(todo(), antes);

    // Operator and progress are given, so completing has no question to ask. Of the two lines only
    // the pending one is to be accepted: the held line stays held, and the report ends as
    // "Retenido" instead of finished.
    informe(2, "OT:5", ", CodigoOperario, GradoAvance", ", 3, '3'", {"Pendiente", "Retenido"});
    run("UPDATE INSPECC SET CodigoGama = 'GA' WHERE NumeroInforme = 2");
    informe(3, "OT:5", ", CodigoOperario, GradoAvance", ", 3, '3'", {"Pendiente", "Pendiente"});
    run("UPDATE INSPECC SET CodigoGama = 'GS' WHERE NumeroInforme = 3");
    EXPECT_EQ(prod->GenerarInformeInspeccion("OT:5", "Cumplimentar"), 3);
    EXPECT_EQ(s(lineas(2)), "1|1||Aceptado\r\n2|2||Retenido");
    EXPECT_EQ(s(lineas(3)), "1|1||Pendiente\r\n2|2||Aceptado");
    EXPECT_EQ(s(uno("SELECT NumeroInforme, Estado FROM INSPECC ORDER BY NumeroInforme")),
              "1|Pendiente\r\n2|Retenido\r\n3|Pendiente");
}

// A report completed inside another unit of work (completing the pending
// automatic reports of an operation) posts its part there: the part's list of
// materials is asked once, with nothing held, in the answers of the unit that
// runs, and the posting goes through with the list as accepted.
TEST_P(InspeccionTest, AReportPostedInsideAnotherUnitAsksItsListOnce)
{
    operario(3);
    articulo("D");
    orden();
    operacion(10, "P", 1);
    // Two D go into each piece at operation 1, and DescuentoManual makes the posting of the part
    // show the list of materials. The report's 3 finished pieces therefore use 2 x 3 = 6 D, the
    // quantity expected in PARTMAT.
    run("INSERT INTO CORDEN (NumeroOrden, CodigoArticulo, Linea, CodigoComponente, NumeroOperacion, Cantidad, Tipo, "
        "DescuentoManual) VALUES (100, 'P', 1, 'D', 1, 2, 'Pieza', 'SI')");
    gama("GA", "Auto");
    informe(1, "OF:100/10", ", Cantidad, CodigoOperario, GradoAvance, PiezasContables", ", 3, 3, '3', 'SI'",
            {"Pendiente"});
    run("UPDATE INSPECC SET CodigoGama = 'GA'");
    int listas = 0;
    // Counts how often the list is shown and accepts it unchanged. The unit may run again once the
    // answer is known, so a count of 1 shows that the answer was kept and not asked for anew.
    user().dialog([&](QDialog&) {
        ++listas;
        return int(QDialog::Accepted);
    });
    EXPECT_EQ(prod->GenerarInformeInspeccion("OF:100/10", "Cumplimentar"), 1);
    EXPECT_EQ(listas, 1);
    EXPECT_TRUE(user().unexpected.isEmpty()) << s(user().unexpected.join("\n"));
    EXPECT_EQ(s(uno("SELECT CodigoOperario, CantidadTerminada, NumeroInformeInspeccion FROM PARTE")), "3|3|1");
    EXPECT_EQ(s(uno("SELECT CodigoMaterial, Cantidad FROM PARTMAT")), "D|6");
    EXPECT_EQ(s(uno("SELECT Estado FROM INSPECC")), "Terminado");
}

TEST_P(InspeccionTest, ReferencesWhoseNumbersAreNoNumbersMakeNothing)
{
    run("INSERT INTO ENTRADA (NumeroRegistro, CodigoProveedor, Fecha) VALUES (12, 9, '" + fechaSQL(Dia(6)) + "')");
    run("INSERT INTO LENTRADA (NumeroRegistro, Linea, CodigoArticulo, Cantidad) VALUES (12, 3, 'A', 3)");
    articulo("A", ", CodigoGama", ", 'G1'");
    gama("G1", "");
    orden(1);
    operacion(2, "P", 1, ", CodigoGama", ", 'G1'", 1);
    for (const char* ref : {"OF:1 OR 1=1/2", "12'/3", "12/3 OR 1=1", "OT:5;DELETE FROM INSPECC", "UE:5/1 OR 1=1",
                            "PP:1/1'"}) {
        EXPECT_EQ(prod->GenerarInformeInspeccion(ref, "Generar Cumplimentar"), 0) << ref;
        // Deleting by such a reference finds nothing to delete and reports success, just as the
        // generation returns 0; neither leaves a warning.
        EXPECT_EQ(prod->EliminarInformeInspeccion(ref), true) << ref;
    }
    EXPECT_EQ(s(uno("SELECT COUNT(*) FROM INSPECC")), "0");
    EXPECT_TRUE(warnings().isEmpty()) << s(warnings().join("\n"));
}

TEST_P(InspeccionTest, AReportIsWrittenWithAllItsLinesOrNotAtAll)
{
    run("INSERT INTO ENTRADA (NumeroRegistro, CodigoProveedor, Fecha) VALUES (50, 9, '" + fechaSQL(Dia(6)) + "')");
    run("INSERT INTO LENTRADA (NumeroRegistro, Linea, CodigoArticulo, Cantidad) VALUES (50, 1, 'A', 3)");
    articulo("A", ", CodigoGama", ", 'G1\r\nG2'");
    gama("G1", "", {"", "", ""});
    gama("G2", "");
    const QString antes = todo();
    // G1 has three lines, so the refusal comes after the report's header and two of its lines are
    // written. G2 has only two lines and would go in by itself, but the failure ends the run, so
    // the snapshot must be the same as before.
    rechazarInsercion("LINSPECC", "Linea", 3);
    EXPECT_EQ(prod->GenerarInformeInspeccion("50/1", "Generar"), 0);
    EXPECT_EQ(todo(), antes);
    EXPECT_TRUE(avisado("¡Línea del Informe de Inspección no registrada!"));
    EXPECT_TRUE(avisado("¡Informe de Inspección no registrado!"));
}

TEST_P(InspeccionTest, AnInspectionExemptByItsFrequencyIsBornFinishedAndAFrequencyOfZeroMakesNone)
{
    operario(3);
    run("INSERT INTO ORDENF (NumeroOrden, CodigoArticulo, CodigoCliente, Cantidad, FechaInicio) VALUES (5, 'P', 7, 4, '" +
        fechaSQL(Dia(9)) + "')");
    run("INSERT INTO UDADEXT (NumeroOrden, Unidad, Cantidad, CodigoGama, CodigoProveedor) VALUES (5, 2, 8, 'GM', 44)");
    gama("GM", "");
    // The level is kept per supplier, article and range. Its line has a minimum of 2 inspections
    // and a frequency of 5: with three finished ones behind it the fourth is exempt, and with four
    // the fifth is due.
    run("INSERT INTO NIVINSP (CodigoProveedor, CodigoArticulo, CodigoGama, InspeccionesIniciales) VALUES (44, 'P', 'GM', 0)");
    run("INSERT INTO LNIVINSP (CodigoProveedor, CodigoArticulo, CodigoGama, Linea, NumInspeccionesMin, "
        "FrecuenciaInspeccion) VALUES (44, 'P', 'GM', 1, 2, 5)");
    // Three finished reports without defective pieces, for the same supplier, article and range as
    // the level. They belong to unit 1 while the new ones are for unit 2, so the history is
    // followed by that key and not by the document.
    for (int i = 1; i <= 3; ++i)
        run("INSERT INTO INSPECC (NumeroInforme, Fecha, NumeroDocumento, CodigoGama, Estado, CodigoCuenta, "
            "CodigoArticulo, CantidadDefectuosas, CodigoOperario, GradoAvance) VALUES (" + QString::number(i) + ", '" +
            fechaSQL(Dia(i)) + "', 'UE:5/1', 'GM', 'Terminado', 44, 'P', 0, 3, '3')");
    // Three clean inspections: the fourth is skipped, so completed at birth.
    user().answer("P", "3");
    EXPECT_EQ(prod->GenerarInformeInspeccion("UE:5/2", "Generar Cumplimentar por Frecuencia"), 4);
    EXPECT_EQ(s(uno("SELECT Estado, CodigoOperario FROM INSPECC WHERE NumeroInforme = 4")), "Terminado|3");
    EXPECT_EQ(s(lineas(4)), "1|1||Aceptado\r\n2|2||Aceptado");
    // Four: the fifth is made.
    EXPECT_EQ(prod->GenerarInformeInspeccion("UE:5/2", "Generar Cumplimentar por Frecuencia"), 5);
    EXPECT_EQ(s(uno("SELECT Estado FROM INSPECC WHERE NumeroInforme = 5")), "Pendiente");
    EXPECT_EQ(s(lineas(5)), "1|1||Pendiente\r\n2|2||Pendiente");

    // A frequency of 0: that range gets no report, quietly for a unit and
    // for an article's only range, raised when the article has several.
    run("UPDATE LNIVINSP SET FrecuenciaInspeccion = 0");
    EXPECT_EQ(prod->GenerarInformeInspeccion("UE:5/2", "Generar Cumplimentar por Frecuencia"), 0);
    run("INSERT INTO ENTRADA (NumeroRegistro, CodigoProveedor, Fecha) VALUES (50, 44, '" + fechaSQL(Dia(6)) + "')");
    run("INSERT INTO LENTRADA (NumeroRegistro, Linea, CodigoArticulo, Cantidad) VALUES (50, 1, 'P', 3)");
    articulo("P", ", CodigoGama", ", 'GM'");
    EXPECT_EQ(prod->GenerarInformeInspeccion("50/1", "Generar Cumplimentar por Frecuencia"), 0);
    // Naming the same range twice is enough to count as several. The exception reaches the caller
    // here, and the count below confirms that five reports remain, so no run with frequency 0
    // wrote one.
    run("UPDATE ARTICULO SET CodigoGama = 'GM\r\nGM' WHERE Codigo = 'P'");
    EXPECT_THROW(prod->GenerarInformeInspeccion("50/1", "Generar Cumplimentar por Frecuencia"), ENivelInspeccion);
    EXPECT_EQ(s(uno("SELECT COUNT(*) FROM INSPECC")), "5");
    EXPECT_TRUE(user().unexpected.isEmpty()) << s(user().unexpected.join("\n"));
}

// =================================================================== posting

TEST_P(InspeccionTest, PostingAnOperationReportAsksTheOperatorAndTheProgressAndPostsThePart)
{
    operario(3, 20);
    orden();
    operacion(10, "P", 1);
    struct Case {
        const char* respuesta;
        const char* grado;
    };
    // The two answers to whether the operation is finished and the progress each leaves in the
    // part and the report: 3 when it is, 2 when it is not.
    const Case cases[] = {{"SI", "3"}, {"NO", "2"}};
    int n = 0;
    for (const Case& c : cases) {
        ++n;
        informe(n, "OF:100/10", ", Cantidad, CantidadDefectuosas, CantidadRecuperable, Tiempo, PiezasContables",
                ", 9, 1, 2, 1.5, 'SI'");
        // Operator 77 has no row, so the posting warns and asks again; the 3 that follows is
        // accepted. The last answer is for the progress, which the report does not have yet.
        user().answer("P", "77").answer("P", "3").answer("C", c.respuesta);
        Registro reg;
        ASSERT_TRUE(prod->ActualizaInspeccion(n)) << c.respuesta;
        EXPECT_TRUE(reg.contiene("SELECT CodigoComponente, NumeroOperacion, TipoOperacion, CodigoProceso FROM OORDEN "
                                 "WHERE NumeroOrden = 100   AND NumeroSecuencia = 10"));
        EXPECT_TRUE(reg.contiene("SELECT TarifaHoraria FROM OPERARIO  WHERE Codigo = 3"));
        EXPECT_TRUE(avisado("¡No existe el operario!"));
        // The part gets its rate from the operator's row (20) and its time and quantities from the
        // report. Finished, defective and recoverable stay apart: 9, 1 and 2 are copied as they
        // are and not added up.
        EXPECT_EQ(s(uno("SELECT CodigoOperario, TarifaOperario, TiempoOperario, CantidadTerminada, "
                        "CantidadDefectuosas, CantidadRecuperable, PiezasContables, GradoAvance, NumeroOrden, "
                        "NumeroSecuencia, CodigoProceso FROM PARTE WHERE NumeroInformeInspeccion = " +
                        QString::number(n))),
                  "3|20|1,5|9|1|2|SI|" + std::string(c.grado) + "|100|10|CP");
        EXPECT_EQ(s(uno("SELECT CodigoOperario, GradoAvance FROM INSPECC WHERE NumeroInforme = " + QString::number(n))),
                  "3|" + std::string(c.grado));
        // Each posted part leaves one BONO row for the operator, so the count equals the number of
        // reports posted so far.
        EXPECT_EQ(s(uno("SELECT COUNT(*) FROM BONO WHERE CodigoOperario = 3")), std::to_string(n));
    }
    // The part is dated with the report, not with the moment it was posted.
    EXPECT_EQ(s(uno("SELECT Fecha FROM PARTE WHERE NumeroParte = 1")), s(sql("SELECT Fecha FROM INSPECC WHERE NumeroInforme = 1").trimmed()));
    EXPECT_TRUE(user().unexpected.isEmpty()) << s(user().unexpected.join("\n"));
}

TEST_P(InspeccionTest, AnOperatorNobodyGivesStopsThePostingWithNothingWritten)
{
    operario(3);
    orden();
    operacion(10, "P", 1);
    informe(1, "OF:100/10", ", Cantidad, GradoAvance", ", 9, '3'");
    const QString antes = todo();
    // An empty answer counts as giving no operator: the question is not repeated, the posting
    // returns false and the report keeps its state.
    user().answer("P", "");
    EXPECT_FALSE(prod->ActualizaInspeccion(1));
    EXPECT_EQ(todo(), antes);
    EXPECT_TRUE(avisado("¡Inspección no actualizada! No se ha indicado el operario."));

    // A silent process cannot answer: refused at once, the text collected.
    form().SetGradoSilencioProceso("Silenciosa");
    EXPECT_FALSE(prod->ActualizaInspeccion(1));
    form().SetGradoSilencioProceso("");
    EXPECT_EQ(todo(), antes);
    EXPECT_TRUE(user().unexpected.isEmpty()) << s(user().unexpected.join("\n"));
}

TEST_P(InspeccionTest, AnExternalOperationsPartHasNoOperatorAndTheReportsAmount)
{
    operario(3);
    orden();
    operacion(10, "P", 1);
    run("UPDATE OORDEN SET TipoOperacion = 'Externa'");
    // The report has an operator and 2 hours on purpose. For an external operation the part must
    // drop both and the rate too, leaving 0, and take the amount 55.5 instead. Operator and
    // progress are filled in, so no question is asked.
    informe(1, "OF:100/10", ", Cantidad, Importe, Tiempo, CodigoOperario, GradoAvance, PiezasContables",
            ", 9, 55.5, 2, 3, '2', 'SI'");
    ASSERT_TRUE(prod->ActualizaInspeccion(1));
    EXPECT_EQ(s(uno("SELECT CodigoOperario, Importe, TarifaOperario, TiempoOperario, GradoAvance FROM PARTE")),
              "0|55,5|0|0|2");
}

// A report's part takes the posting's instant cut to its second: posted in
// the last second of a day, the part is not moved to the start of its date.
TEST_P(InspeccionTest, APartPostedInTheLastSecondOfADayKeepsItsTime)
{
    struct Reloj final : Clock {
        // The fraction of 700 ms is the point of the test: rounded up, 23:59:59.7 would become
        // midnight, the start of a day, whereas cutting it leaves 23:59:59.
        QDateTime now() override { return QDateTime(QDate(2026, 3, 2), QTime(23, 59, 59, 700)); }
    } reloj;
    const ScopedSeam<Clock> usarReloj(reloj);
    operario(3);
    orden();
    operacion(10, "P", 1);
    informe(1, "OF:100/10", ", Cantidad, CodigoOperario, GradoAvance", ", 9, 3, '3'");
    ASSERT_TRUE(prod->ActualizaInspeccion(1));
    const db::Result r = con().exec("SELECT Hora FROM PARTE WHERE NumeroInformeInspeccion = 1");
    ASSERT_EQ(r.rows.size(), 1);
    // 86399 is the last second of a day: 23 x 3600 + 59 x 60 + 59. The BONO row below must have
    // the same time as the part.
    EXPECT_EQ(produccion::Segundos(produccion::LeerFecha(r.rows[0][0])), 86399);
    EXPECT_EQ(s(uno("SELECT COUNT(*) FROM BONO WHERE CodigoOperario = 3 AND Hora = '" + fechaSQL(Hora(23, 59, 59)) +
                    "'")),
              "1");
}

TEST_P(InspeccionTest, AFailingPartPostingUndoesTheWholeReportPosting)
{
    operario(3);
    orden();
    operacion(10, "P", 1);
    informe(1, "OF:100/10", ", Cantidad, PiezasContables, GradoAvance", ", 9, 'SI', ''");
    AlmacenQueFalla falla;
    // The first call to the warehouse fails, by which time both questions have been answered. The
    // snapshot must still match, so the operator and the progress just given may not stay in the
    // report either.
    falla.fallarEn = 1;
    ScopedSeam<ServiciosAlmacenProduccion> usar(falla);
    const QString antes = todo();
    user().answer("P", "3").answer("C", "SI");
    EXPECT_FALSE(prod->ActualizaInspeccion(1));
    EXPECT_EQ(todo(), antes);
    EXPECT_TRUE(avisado("¡Error actualizando el parte de trabajo!"));
}

TEST_P(InspeccionTest, APurchaseLineReportNeedsItsReceiptAndBecomesTheReceiptLines)
{
    operario(3);
    informe(1, "PP:30/2", ", Cantidad, CodigoOperario, GradoAvance, PiezasContables", ", 5, 3, '3', 'NO'");
    const QString antes = todo();
    EXPECT_FALSE(prod->ActualizaInspeccion(1));
    EXPECT_EQ(todo(), antes);
    EXPECT_TRUE(avisado("¡Debe realizar la recepción del pedido previamente!"));

    run("INSERT INTO LENTRADA (NumeroRegistro, Linea, NumeroPedido, LineaPedido, CodigoArticulo, Cantidad) VALUES "
        "(61, 4, 30, 2, 'A', 5)");
    // Declining to choose another keeps the receipt line found through the order. The report's
    // reference then changes from the order line "PP:30/2" to the receipt line "61/4".
    user().answer("C", "NO");
    ASSERT_TRUE(prod->ActualizaInspeccion(1));
    EXPECT_EQ(s(uno("SELECT NumeroDocumento FROM INSPECC")), "61/4");
    EXPECT_EQ(s(uno("SELECT Cantidad FROM LENTRADA")), "5");
    ASSERT_FALSE(user().messages.empty());
    EXPECT_EQ(s(user().messages.back().text),
              "El Documento de Registro de Entrada asociado es el 61/4. ¿Desea escoger otro en su lugar?");
}

// Answers as the scripted user does, and notes every message and search that
// comes while the company's connection runs a transaction.
struct VigiaTransaccion : UserInteraction, Busqueda {
    // One object fills two seams, the user's answers and the general search, so both kinds of
    // question are watched on the same connection. It keeps references, so the scripted user and
    // the connection must outlive it.
    VigiaTransaccion(ScriptedInteraction& u, db::Connection& c) : usuario(u), conexion(c) {}
    QString message(const MessageRequest& r) override
    {
        if (conexion.transactionRunning())
            enTransaccion << r.text;
        return usuario.message(r);
    }
    QString chooseFile(const FileRequest& r) override { return usuario.chooseFile(r); }
    bool printSetup(QPrinter& p, QWidget* w) override { return usuario.printSetup(p, w); }
    // Dialogs are passed on without being noted, so an empty enTransaccion speaks for messages and
    // searches alone. The receipt-line test counts the open transactions in its dialog handler
    // instead.
    int execDialog(QDialog& d) override { return usuario.execDialog(d); }
    void BuscarDatos(const QString& NombreTabla, const QString& a, const QString& b, QVariant& r) override
    {
        if (conexion.transactionRunning())
            enTransaccion << "BuscarDatos " + NombreTabla;
        Busqueda::BuscarDatos(NombreTabla, a, b, r);
    }
    ScriptedInteraction& usuario;
    db::Connection& conexion;
    QStringList enTransaccion;
};

TEST_P(InspeccionTest, APostingsQuestionsAreAnsweredBeforeItsTransactionOpens)
{
    operario(3, 20);
    orden();
    operacion(10, "P", 1);
    run("INSERT INTO LENTRADA (NumeroRegistro, Linea, NumeroPedido, LineaPedido, CodigoArticulo, Cantidad) VALUES "
        "(61, 4, 30, 2, 'A', 5)");
    struct Case {
        const char* documento;
        const char* operario;  // of the report
        const char* grado;     // of the report
        QStringList respuestas;  // "kind=answer"
        const char* pregunta;  // the question that must be asked
        const char* resultado; // what the posting leaves
    };
    const QString parte = "SELECT CodigoOperario, GradoAvance FROM PARTE WHERE NumeroInformeInspeccion = ";
    // Each row leaves one thing to ask: the operator, the progress or the receipt line. A report
    // with 0 as operator or an empty progress counts as not having it. In the first row 77 is
    // refused and asked again, still before any transaction.
    const Case cases[] = {
        {"OF:100/10", "0", "3", {"P=77", "P=3"}, "Introduzca el Código de Operario: ", "3|3"},
        {"OF:100/10", "3", "", {"C=SI"}, "¿Desea que la operación queda terminada?", "3|3"},
        {"OF:100/10", "3", "", {"C=NO"}, "¿Desea que la operación queda terminada?", "3|2"},
        {"PP:30/2", "3", "3", {"C=SI"}, "El Documento de Registro de Entrada asociado es el 61/4. ¿Desea escoger otro en su lugar?", "62/5"},
        {"PP:30/2", "3", "3", {"C=NO"}, "El Documento de Registro de Entrada asociado es el 61/4. ¿Desea escoger otro en su lugar?", "61/4"},
    };
    VigiaTransaccion vigia(user(), *form().Database->Handle());
    // The search answers with register and line, which the posting turns into the reference
    // "62/5". It is used by the one case that says SI to choosing another receipt line, hence the
    // single table noted at the end.
    vigia.respuesta = QVariantList{62, 5};
    ScopedInteraction responder(vigia);
    ScopedSeam<ServiciosRegistros> buscar(vigia);
    int n = 0;
    for (const Case& c : cases) {
        ++n;
        informe(n, c.documento, ", Cantidad, CodigoOperario, GradoAvance, PiezasContables",
                QString(", 9, %1, '%2', 'NO'").arg(c.operario, c.grado));
        for (const QString& r : c.respuestas)
            user().answer(r.section('=', 0, 0), r.section('=', 1));
        // Messages pile up over the cases, so only those from this index on belong to the current
        // one. Without it the same question asked in an earlier case would satisfy the check.
        const size_t antes = user().messages.size();
        ASSERT_TRUE(prod->ActualizaInspeccion(n)) << c.pregunta;
        EXPECT_EQ(user().pending(), 0u) << n;
        bool preguntada = false;
        for (size_t i = antes; i < user().messages.size(); ++i)
            preguntada = preguntada || user().messages[i].text == c.pregunta;
        EXPECT_TRUE(preguntada) << n;
        EXPECT_TRUE(vigia.enTransaccion.isEmpty()) << n << ": " << s(vigia.enTransaccion.join("\n"));
        const QString resultado = QString(c.documento).startsWith("PP")
                                      ? uno("SELECT NumeroDocumento FROM INSPECC WHERE NumeroInforme = " +
                                            QString::number(n))
                                      : uno(parte + QString::number(n));
        EXPECT_EQ(s(resultado), c.resultado) << n;
    }
    EXPECT_EQ(vigia.tablas, QStringList{"LENTRADA"});
    EXPECT_TRUE(user().unexpected.isEmpty()) << s(user().unexpected.join("\n"));
}

// A purchase-line report posted inside another unit of work (judging its
// lines, completing it at birth) asks for the receipt line in the program's
// own search window like every other question: with nothing held, once the
// unit is undone, its answer then written by the unit's next run. A cancelled
// search leaves the report as it was.
TEST_P(InspeccionTest, TheReceiptLineOfAPurchaseLineReportIsSearchedForWithNothingHeld)
{
    operario(3);
    // The automatic range is needed by the case completed at birth, where the generation reads the
    // order line's article and its range. The report judged by hand does not depend on it.
    articulo("A", ", CodigoGama", ", 'GA'");
    gama("GA", "Auto", {""});
    run("INSERT INTO LPEDIDOC (NumeroPedido, Linea, CodigoArticulo, Cantidad, Fecha) VALUES (30, 2, 'A', 5, '" +
        fechaSQL(Dia(1)) + "')");
    run("INSERT INTO LENTRADA (NumeroRegistro, Linea, NumeroPedido, LineaPedido, CodigoArticulo, Cantidad) VALUES "
        "(61, 4, 30, 2, 'A', 5)");
    // A second receipt line of the same article, not tied to the order, so that the search has
    // something else to offer than 61/4.
    run("INSERT INTO LENTRADA (NumeroRegistro, Linea, CodigoArticulo, Cantidad) VALUES (62, 5, 'A', 5)");
    const QString confirmacion =
        "El Documento de Registro de Entrada asociado es el 61/4. ¿Desea escoger otro en su lugar?";
    struct Case {
        const char* nombre;
        bool alNacer;         // completed at birth by the generation, else judged
        const char* elegido;  // the receipt chosen in the search ("" cancels it)
        const char* informe;  // the report after: reference, operator, state (none: as it was)
    };
    const Case cases[] = {
        {"judged", false, "62", "62/5|3|Terminado"},
        {"judged, the search cancelled", false, "", ""},
        {"completed at birth", true, "62", "62/5|3|Terminado"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nombre);
        // Both tables are emptied so that every case works with report number 1, whether it is
        // written by hand or generated.
        run("DELETE FROM INSPECC");
        run("DELETE FROM LINSPECC");
        if (!c.alNacer)
            informe(1, "PP:30/2", ", Cantidad, CodigoOperario, GradoAvance, PiezasContables", ", 5, 3, '3', 'NO'",
                    {"Pendiente"});
        const QString antes = todo();
        QList<int> abiertas;
        BusquedaVista vista;
        const auto elegir = ElegirEnBusqueda(c.elegido, &vista);
        // A generated report has no operator yet and must ask for one; the one written by hand
        // already has operator 3, and an answer left over would not be used.
        if (c.alNacer)
            user().answer("P", "3");
        user().answer("C", "SI").dialog([&](QDialog& d) {
            abiertas << db::OpenTransactionsOnThisThread();
            return elegir(d);
        });
        if (c.alNacer)
            EXPECT_EQ(prod->GenerarInformeInspeccion("PP:30/2", "Generar Cumplimentar"), 1);
        else
            prod->CumplimentaInspeccion(1, "Aceptado");
        // One entry means the search window opened once, and its value 0 that no transaction was
        // open on this thread while the user was choosing.
        EXPECT_EQ(abiertas, QList<int>{0});
        EXPECT_EQ(s(vista.Tabla), "LENTRADA");
        EXPECT_TRUE(vista.Codigos.contains("62")) << s(vista.Codigos.join(","));
        EXPECT_FALSE(con().transactionRunning());
        // An empty expectation stands for the cancelled search: the judgement of the line is
        // undone together with the posting, so the snapshot from before must come back whole.
        if (*c.informe == 0) {
            EXPECT_EQ(s(todo()), s(antes));
        } else {
            EXPECT_EQ(s(uno("SELECT NumeroDocumento, CodigoOperario, Estado FROM INSPECC")), c.informe);
            EXPECT_EQ(s(lineas(1)), "1|1||Aceptado");
        }
        // every question asked once, however often the unit ran
        int confirmaciones = 0;
        // Running the unit again must reuse the answers given. The confirmation is counted by its
        // text, and the messages are cleared afterwards so that the next case starts from zero.
        for (const MessageRequest& m : user().messages)
            confirmaciones += m.text == confirmacion;
        EXPECT_EQ(confirmaciones, 1);
        user().messages.clear();
        EXPECT_TRUE(user().unexpected.isEmpty()) << s(user().unexpected.join("\n"));
    }
}

TEST_P(InspeccionTest, AcceptedPiecesOfMaterialReceivedForAnOperationReplaceTheReceivedEverywhere)
{
    operario(3);
    articulo("M");
    orden();
    operacion(10, "P", 4);
    run("INSERT INTO ENTRADA (NumeroRegistro, CodigoProveedor, Fecha) VALUES (50, 9, '" + fechaSQL(Dia(1)) + "')");
    Mov m;
    m.articulo = "M";
    m.cantidad = 10;
    m.documento = 50;
    m.linea = 1;
    // The ledger before the inspection: 10 received, the same 10 handed to operation 10 of order
    // 100 an hour or more before another 5 come in. The receipt line keeps the number of the entry
    // and PARTMAT that of the issue, which is how the posting finds both.
    const int ec = post(m);
    m.tipo = "SOF";
    m.hora = Hora(11);
    m.documento = 100;
    m.linea = 10;
    const int sof = post(m);
    m.tipo = "EC";
    m.hora = Hora(12);
    m.cantidad = 5;
    post(m);
    run("INSERT INTO LENTRADA (NumeroRegistro, Linea, CodigoArticulo, Cantidad, Destino, NumeroMovimiento) VALUES "
        "(50, 1, 'M', 10, 'OF:100/10', " + QString::number(ec) + ")");
    run("INSERT INTO PARTMAT (NumeroOrden, CodigoComponente, Linea, CodigoMaterial, NumeroOperacion, Fecha, Cantidad, "
        "NumeroMovimiento) VALUES (100, 'P', 1, 'M', 4, '" + fechaSQL(Dia(1)) + "', 10, " + QString::number(sof) + ")");
    informe(1, "50/1", ", Cantidad, CodigoOperario, GradoAvance, PiezasContables", ", 8, 3, '3', 'SI'");

    AlmacenQueFalla falla;
    ScopedSeam<ServiciosAlmacenProduccion> usar(falla);
    const QString antes = todo();
    // The posting edits two movements, the entry and the issue. Failing the first call and then
    // the second shows that an edit already made is undone when the next one is refused.
    for (int n = 1; n <= 2; ++n) {
        falla.llamadas = 0;
        falla.fallarEn = n;
        EXPECT_FALSE(prod->ActualizaInspeccion(1)) << n;
        EXPECT_EQ(todo(), antes) << n;
    }
    EXPECT_TRUE(avisado("¡Ha sido imposible editar el Movimiento "));
    falla.fallarEn = 0;
    // Each row the posting changes, refused by the database in turn.
    struct Case {
        const char* tabla;
        const char* aviso;
    };
    const Case cases[] = {
        {"LENTRADA", "¡Ha sido imposible editar la Línea de Entrada 50/1!"},
        {"MOVIMTO", "¡Ha sido imposible editar el Movimiento "},
        {"PARTMAT", "¡Ha sido imposible editar el Parte de Materiales 100/P/1!"},
        {"INSPECC", "¡Error grabando la cabecera de la Inspección!"},
    };
    // Without an operator in the report the posting has to write the one answered, so a refusal on
    // INSPECC has an update to stop. The question then comes once per case, which is why four
    // answers are prepared.
    run("UPDATE INSPECC SET CodigoOperario = 0");
    const QString sinOperario = todo();
    user().answer("P", "3").answer("P", "3").answer("P", "3").answer("P", "3");
    for (const Case& c : cases) {
        rechazarCambios(c.tabla, true);
        EXPECT_FALSE(prod->ActualizaInspeccion(1)) << c.tabla;
        // The trigger is dropped before the comparison and before the next case, so that each run
        // is stopped by one table only.
        rechazarCambios(c.tabla, false);
        EXPECT_EQ(s(todo()), s(sinOperario)) << c.tabla;
        EXPECT_TRUE(avisado(c.aviso)) << c.tabla;
    }
    run("UPDATE INSPECC SET CodigoOperario = 3");
    Registro reg;
    ASSERT_TRUE(prod->ActualizaInspeccion(1));
    for (const QString& t :
         {QString("SELECT NumeroRegistro, Fecha FROM ENTRADA WHERE NumeroRegistro = 50"),
          QString("SELECT CodigoArticulo, Cantidad, Destino, NumeroMovimiento FROM LENTRADA WHERE NumeroRegistro = 50   "
                  "AND Linea = 1"),
          QString("SELECT NumeroOperacion FROM OORDEN WHERE NumeroOrden = 100   AND NumeroSecuencia =10"),
          "UPDATE LENTRADA SET Cantidad = " + ValorASQL(QVariant(8.0)) + " WHERE NumeroRegistro = 50   AND Linea = 1",
          "SELECT * FROM MOVIMTO WHERE Numero = " + QString::number(ec),
          QString("SELECT TOP 1 Comportamiento FROM ARTICULO WHERE Codigo = 'M'")})
        EXPECT_TRUE(reg.contiene(t)) << s(t);
    EXPECT_EQ(s(uno("SELECT Cantidad FROM LENTRADA")), "8");
    EXPECT_EQ(s(uno("SELECT Cantidad FROM PARTMAT")), "8");
    // The received 10 becomes the accepted 8 in both the entry and the issue. The later entry of
    // 5, numbered next after the issue, is not touched.
    EXPECT_EQ(s(uno("SELECT Numero, Cantidad FROM MOVIMTO ORDER BY Numero")),
              std::to_string(ec) + "|8\r\n" + std::to_string(sof) + "|8\r\n" + std::to_string(sof + 1) + "|5");
    // The later balances follow: 8 in, 8 out, 5 in.
    const auto l = libro("M");
    // The size is asserted first because the third entry is read by index. The final balance is 8
    // - 8 + 5 = 5; had only the entry been corrected it would be 8 - 10 + 5 = 3, and with only the
    // issue 7.
    ASSERT_EQ(l.size(), 3u);
    EXPECT_EQ(l[2].stock, 5.0);
}

TEST_P(InspeccionTest, AcceptedMaterialReceivedForStockLeavesTheQualityWarehouseWhole)
{
    operario(3);
    parametros({"ControlAlmacenes=SI", "AlmacenCalidad=CAL", "AlmacenSalida=SAL"});
    articulo("A");
    run("INSERT INTO ENTRADA (NumeroRegistro, CodigoProveedor, Fecha) VALUES (30, 9, '" + fechaSQL(Dia(1)) + "')");
    Mov m;
    m.cantidad = 10;
    m.almacen = "CAL";
    m.documento = 30;
    m.linea = 2;
    const int ec = post(m);
    run("INSERT INTO LENTRADA (NumeroRegistro, Linea, CodigoArticulo, Cantidad, NumeroMovimiento) VALUES (30, 2, 'A', "
        "10, " + QString::number(ec) + ")");
    // Not counting pieces: only the operator and the progress are recorded.
    informe(1, "30/2", ", Cantidad, PiezasContables, GradoAvance", ", 8, 'NO', '3'");
    const QString antes = estado();
    user().answer("P", "3");
    ASSERT_TRUE(prod->ActualizaInspeccion(1));
    EXPECT_EQ(estado(), antes);
    EXPECT_EQ(s(uno("SELECT CodigoOperario, GradoAvance FROM INSPECC")), "3|3");

    informe(2, "30/2", ", Cantidad, PiezasContables, CodigoOperario, GradoAvance", ", 8, 'SI', 3, '3'");
    AlmacenQueFalla falla;
    // The move between warehouses takes more than one call, and the second is made to fail. The
    // first must be undone with it, or the material would have left one warehouse without reaching
    // the other.
    falla.fallarEn = 2;
    ScopedSeam<ServiciosAlmacenProduccion> usar(falla);
    const QString todoAntes = todo();
    EXPECT_FALSE(prod->ActualizaInspeccion(2));
    EXPECT_EQ(todo(), todoAntes);
    falla.fallarEn = 0;
    ASSERT_TRUE(prod->ActualizaInspeccion(2));
    EXPECT_EQ(s(uno("SELECT TipoMovimiento, CodigoAlmacen, Cantidad, NumeroDocumento FROM MOVIMTO WHERE TipoMovimiento "
                    "IN ('ST', 'ET') ORDER BY Numero")),
              "ST|CAL|8|2\r\nET|SAL|8|2");
    // Unlike material bought for an operation, the receipt line keeps the 10 received: the
    // accepted 8 are moved from CAL to SAL by a pair of movements that carry the report's number,
    // 2, as document.
    EXPECT_EQ(s(uno("SELECT Cantidad FROM LENTRADA")), "10");
}

TEST_P(InspeccionTest, TheStateOfAReportFollowsItsLines)
{
    struct Case {
        const char* documento;
        QStringList lineas;
        const char* estado;
    };
    // One pending line outweighs a held one, and a held one outweighs the accepted. A report
    // without lines counts as finished. A purchase-line report stays pending even with its lines
    // accepted, as it has to become a receipt line's report first.
    const Case cases[] = {
        {"OF:1/1", {"Aceptado", "Retenido", "Aceptado"}, "Retenido"},
        {"OF:1/1", {"Aceptado", "Pendiente", "Retenido"}, "Pendiente"},
        {"OF:1/1", {}, "Terminado"},
        {"PP:1/1", {"Aceptado"}, "Pendiente"},
    };
    int n = 0;
    for (const Case& c : cases) {
        informe(++n, c.documento, QString(), QString(), c.lineas);
        EXPECT_TRUE(prod->AsignaEstadoInspeccion(n)) << n;
        EXPECT_EQ(s(uno("SELECT Estado FROM INSPECC WHERE NumeroInforme = " + QString::number(n))), c.estado) << n;
    }
    // Number 0 stands for no report and succeeds without doing anything, while a number that has
    // no report fails.
    EXPECT_TRUE(prod->AsignaEstadoInspeccion(0));
    EXPECT_FALSE(prod->AsignaEstadoInspeccion(99));
}

TEST_P(InspeccionTest, JudgingTakesUpOnlyOpenLinesAndPostsAnAcceptedReport)
{
    operario(3);
    informe(1, "OT:5", QString(), QString(), {"Aceptado", "Aceptado"});
    const QString antes = todo();
    // With both lines accepted there is nothing open to judge, so "Retenido" does not reopen them
    // and the report's state is not worked out again.
    prod->CumplimentaInspeccion(1, "Retenido");
    EXPECT_EQ(todo(), antes);

    // Held lines are still open, so both the held and the pending one become accepted. That
    // finishes the report, which is then posted, and the posting asks for the operator it lacks.
    informe(2, "OT:5", ", CodigoOperario, GradoAvance", ", 0, ''", {"Aceptado", "Retenido", "Pendiente"});
    user().answer("P", "3");
    prod->CumplimentaInspeccion(2, "Aceptado");
    EXPECT_EQ(s(lineas(2)), "1|1||Aceptado\r\n2|2||Aceptado\r\n3|3||Aceptado");
    EXPECT_EQ(s(uno("SELECT Estado, CodigoOperario FROM INSPECC WHERE NumeroInforme = 2")), "Terminado|3");

    // A posting that is refused leaves the judgement undone too.
    informe(3, "OT:5", QString(), QString(), {"Pendiente"});
    const QString antes3 = todo();
    user().answer("P", "");
    prod->CumplimentaInspeccion(3, "Aceptado");
    EXPECT_EQ(todo(), antes3);
}

TEST_P(InspeccionTest, DeletingAReceiptsReportsTakesItsLinesReportsToo)
{
    // The receipt is matched by its whole number: "50" takes "50", "50/1" and "50/12", but neither
    // "500/1", which merely begins with the same digits, nor "51". The lines go with their
    // reports.
    informe(1, "50", QString(), QString(), {"Pendiente"});
    informe(2, "50/1", QString(), QString(), {"Pendiente", "Aceptado"});
    informe(3, "50/12", QString(), QString(), {"Pendiente"});
    informe(4, "500/1", QString(), QString(), {"Pendiente"});
    informe(5, "51", QString(), QString(), {"Pendiente"});
    EXPECT_TRUE(prod->EliminarInformeInspeccion("50"));
    EXPECT_EQ(s(uno("SELECT NumeroInforme FROM INSPECC ORDER BY NumeroInforme")), "4\r\n5");
    EXPECT_EQ(s(uno("SELECT DISTINCT NumeroInforme FROM LINSPECC ORDER BY NumeroInforme")), "4\r\n5");
}

TEST_P(InspeccionTest, UndoingAPostingUnpostsAndDeletesEveryPartOfTheReport)
{
    operario(3);
    orden();
    operacion(10, "P", 1);
    informe(7, "OF:100/10", ", CodigoOperario", ", 3");
    // Parts 1 and 2 belong to report 7. Part 3 has the same operator and operation but report 0,
    // so it must survive the undoing.
    parte(3, 1, 10, ", NumeroInformeInspeccion, CantidadTerminada, GradoAvance", ", 7, 2, '2'");
    parte(3, 2, 10, ", NumeroInformeInspeccion, CantidadTerminada, GradoAvance", ", 7, 3, '2'", Hora(9));
    parte(3, 3, 10, ", NumeroInformeInspeccion, CantidadTerminada, GradoAvance", ", 0, 4, '2'", Hora(10));
    for (int n = 1; n <= 3; ++n)
        ASSERT_TRUE(actualizar(3, n, Hora(7 + n)));
    run("UPDATE INSPECC SET Fecha = '" + fechaSQL(Dia(2)) + "'");
    ASSERT_EQ(s(uno("SELECT COUNT(*) FROM BONO")), "3");
    // A part that cannot be unposted leaves every part of the report posted.
    {
        AlmacenQueFalla falla;
        falla.fallarEn = 2;
        ScopedSeam<ServiciosAlmacenProduccion> usar(falla);
        const QString antes = todo();
        EXPECT_FALSE(prod->DesactualizaInspeccion(7, QString()));
        EXPECT_EQ(todo(), antes);
        EXPECT_TRUE(avisado("¡Error desactualizando el Parte!"));
    }
    // The operator and date the report had when it was posted.
    EXPECT_TRUE(prod->DesactualizaInspeccion(7, "CodigoOperario=4\r\nFecha=01/03/2026"));
    // The old values given take the place of the report's own operator and date when its parts are
    // looked for. Operator 4 has none, so the call succeeds and takes nothing away. With an empty
    // text the report's operator 3 is used, and parts 1 and 2 go.
    EXPECT_EQ(s(uno("SELECT COUNT(*) FROM PARTE")), "3");
    EXPECT_TRUE(prod->DesactualizaInspeccion(7, QString()));
    EXPECT_EQ(s(uno("SELECT NumeroParte FROM PARTE")), "3");
    EXPECT_EQ(s(uno("SELECT NumeroParte FROM BONO")), "3");
}

TEST_P(InspeccionTest, OrdinaryPartsStopCountingWhileAnInspectionCountsAndEachSwitchIsWhole)
{
    operario(3);
    orden();
    operacion(10, "P", 1);
    parte(3, 1, 10, ", CantidadTerminada, GradoAvance", ", 2, '2'");
    parte(3, 2, 10, ", CantidadTerminada, GradoAvance", ", 3, '2'", Hora(9));
    ASSERT_TRUE(actualizar(3, 1));
    ASSERT_TRUE(actualizar(3, 2, Hora(9)));
    ASSERT_EQ(s(uno("SELECT COUNT(*) FROM MOVIMTO WHERE TipoMovimiento = 'EOF'")), "2");
    informe(1, "OF:100/10", ", PiezasContables", ", 'SI'");
    AlmacenQueFalla falla;
    ScopedSeam<ServiciosAlmacenProduccion> usar(falla);
    // The report counts pieces, so both ordinary parts stop counting: they are unposted and posted
    // again with "NO". Their EOF entries disappear, while their BONO rows remain, since the work
    // was still done.
    EXPECT_TRUE(prod->AjustaPiezasContablesPartes(100, 10));
    EXPECT_EQ(s(uno("SELECT NumeroParte, PiezasContables FROM PARTE ORDER BY NumeroParte")), "1|NO\r\n2|NO");
    EXPECT_EQ(s(uno("SELECT COUNT(*) FROM MOVIMTO WHERE TipoMovimiento = 'EOF'")), "0");
    EXPECT_EQ(s(uno("SELECT COUNT(*) FROM BONO")), "2");
    // Two parts were switched, so half the calls belong to each. The test below relies on this
    // figure instead of a fixed number, which would go stale if the posting made more or fewer
    // calls.
    const int porParte = falla.llamadas / 2;
    ASSERT_GT(porParte, 0);

    // Without the inspection they count again.
    run("DELETE FROM INSPECC");
    EXPECT_TRUE(prod->AjustaPiezasContablesPartes(100, 10));
    EXPECT_EQ(s(uno("SELECT NumeroParte, PiezasContables FROM PARTE ORDER BY NumeroParte")), "1|SI\r\n2|SI");
    EXPECT_EQ(s(uno("SELECT COUNT(*) FROM MOVIMTO WHERE TipoMovimiento = 'EOF'")), "2");

    // A refusal inside the second part leaves that part as it was; the first switches.
    informe(2, "OF:100/10", ", PiezasContables", ", 'SI'");
    const QString dos = uno("SELECT * FROM PARTE WHERE NumeroParte = 2");
    falla.llamadas = 0;
    // The first call after those of part 1 is made to fail, so with 2 calls per part it would be
    // the third. Each part is switched in a unit of its own: part 1 stays at "NO" while part 2
    // keeps "SI" and its EOF entry.
    falla.fallarEn = porParte + 1;
    EXPECT_FALSE(prod->AjustaPiezasContablesPartes(100, 10));
    EXPECT_TRUE(avisado("¡El parte no ha sido correctamente registrado!"));
    EXPECT_EQ(s(uno("SELECT NumeroParte, PiezasContables FROM PARTE ORDER BY NumeroParte")), "1|NO\r\n2|SI");
    EXPECT_EQ(uno("SELECT * FROM PARTE WHERE NumeroParte = 2"), dos);
    EXPECT_EQ(s(uno("SELECT COUNT(*) FROM MOVIMTO WHERE TipoMovimiento = 'EOF'")), "1");
}

// The tests above are parameterised and run only once instantiated; this line does it for the
// backends, which the trigger helpers tell apart through GetParam().
VOSKELT_DATAMODULE_BACKENDS(InspeccionTest);

}  // namespace
