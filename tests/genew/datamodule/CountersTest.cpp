// Counters, renumbering, inserts and posts whose number is taken (also by
// other processes at the same time), the safe opening and the small tests of
// tables, filters and pick lists; on both backends.
#include "components/QZLTable.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DBControls.h"
#include "platform/data/DBGrid.h"
#include "platform/data/DataSource.h"
#include "platform/data/Fields.h"
#include "platform/db/Physical.h"
#include "tests/genew/datamodule/DataModuleFixture.h"

#include <QElapsedTimer>

namespace {

using namespace datamoduletest;

// Exercises how records get their numbers and how they are saved when a number is already taken,
// mostly against real tables on each backend. A test writes rows with plain SQL, opens a table
// through the fixture, calls the module and then reads the result back with SQL, so the outcome
// does not depend on what the open table shows. Messages to the user are collected and compared as
// well; while a transaction runs they are held back, so tests end it before reading them. The
// class adds a shortcut for writing an order line, and one test starts further processes that post
// on the same counter.
class CountersTest : public CreatedModuleTest {
protected:
    void linea(int orden, int linea, const QString& notas = "x")
    {
        run(QString("INSERT INTO LINEAPRB (NumeroOrden, NumeroLinea, Descripcion, Notas) VALUES (%1, %2, 'L%2', '%3')")
                .arg(orden)
                .arg(linea)
                .arg(notas));
    }
};

TEST_P(CountersTest, TheNextLineOfAParent)
{
    linea(12, 1);
    linea(12, 2);
    linea(12, 5);
    linea(13, 9);
    TQZLTable* t = tabla("LINEAPRB");
    t->Append();
    // The parent is taken from the record being added, which does not need to be posted first.
    t->FieldByName("NumeroOrden")->SetAsInteger(12);
    EXPECT_EQ(m().ContadorLinea(t), 6);
    EXPECT_EQ(m().ContadorLinea(t, 10), 15);
    EXPECT_EQ(m().ContadorLinea(t, 1, -1, 4), 3);  // the highest line up to 4
    EXPECT_EQ(m().ContadorLinea(t, 1, 100), 1);    // none from 100: an empty parent starts at the increment
    t->FieldByName("NumeroOrden")->SetAsInteger(14);
    // Order 14 has no lines yet, so counting starts at the increment, 1.
    EXPECT_EQ(m().ContadorLinea(t), 1);
    t->Cancel();
    // Given only a table name, the count runs over the whole table: the highest order is 13,
    // giving 14. The record for order 14 was cancelled and does not count.
    EXPECT_EQ(m().ContadorLinea("LINEAPRB"), 14);  // the first key field of the table
    tabla("BONOPRB");
    // An empty table gives the increment itself.
    EXPECT_EQ(m().ContadorLinea("BONOPRB", 5), 5);

    // A text line field: only numeric lines count.
    run("INSERT INTO LINEATXT (Grupo, Linea) VALUES (1, '7')");
    run("INSERT INTO LINEATXT (Grupo, Linea) VALUES (1, 'A9')");
    run("INSERT INTO LINEATXT (Grupo, Linea) VALUES (1, '10')");
    TQZLTable* x = tabla("LINEATXT");
    // 'A9' is passed over and 10 + 1 gives 11. Compared as texts, '7' would come after '10' and
    // the result would be 8.
    EXPECT_EQ(m().ContadorLinea(x), 11);
    EXPECT_TRUE(warnings().isEmpty()) << s(warnings().join("\n"));
}

// A text line field counts only whole numbers: texts that ISNUMERIC takes
// but that are no line number ("-", "1,000", "$") neither stop the count nor
// spoil the transaction the count is read in.
TEST_P(CountersTest, ATextLineFieldCountsOnlyWholeNumbers)
{
    TQZLTable* x = tabla("LINEATXT");
    int grupo = 0;
    for (const char* otra : {"-", "+", "1,000", ".", "$", "1.5", " 3 ", "1e3"}) {
        SCOPED_TRACE(s(otra));
        // Each text gets a group of its own, so rows from earlier rounds cannot influence the
        // count.
        ++grupo;
        for (const QString& l : {QString("1"), QString("7"), QString(otra)})
            run(QString("INSERT INTO LINEATXT (Grupo, Linea) VALUES (%1, '%2')").arg(grupo).arg(l));
        // The count runs inside a transaction because on PostgreSQL a statement that fails, such
        // as a bad conversion to a number, makes the whole transaction unusable.
        ASSERT_TRUE(form().IniciarTransaccion());
        run("INSERT INTO BONOPRB (NumeroBono) VALUES (" + QString::number(grupo) + ")");
        x->Append();
        x->FieldByName("Grupo")->SetAsInteger(grupo);
        // 7 is the highest line number, so 8 is next. Had "1e3" or "1,000" been read as a
        // thousand, the answer would be 1001.
        EXPECT_EQ(m().ContadorLinea(x), 8);
        EXPECT_EQ(m().ContadorLinea(x, 1, 2), 8);  // a lower bound on a text field
        x->Cancel();
        EXPECT_FALSE(form().TransaccionFallida());
        EXPECT_TRUE(form().IntentarFinalizarTransaccionOK());
    }
    // One row was written before each count, so a transaction lost in any round would leave fewer
    // rows than groups.
    EXPECT_EQ(sql("SELECT COUNT(*) FROM BONOPRB").toInt(), grupo);
    // the program's ISNUMERIC still takes what it took
    EXPECT_EQ(s(sql("SELECT ISNUMERIC('1,000'), ISNUMERIC('-'), ISNUMERIC('$'), ISNUMERIC('x')")), "1|1|1|0");
    EXPECT_TRUE(warnings().isEmpty()) << s(warnings().join("\n"));
}

TEST_P(CountersTest, AnInsertMovesOnWhileItsNumberIsTaken)
{
    run("INSERT INTO BONOPRB (NumeroBono) VALUES (10)");
    run("INSERT INTO BONOPRB (NumeroBono) VALUES (11)");
    // The marker is replaced wherever it occurs in the statement, inside the quoted text too, so
    // the remark names the number that was finally used.
    const QString insert = "INSERT INTO BONOPRB (NumeroBono, Observaciones) VALUES (:NUM, 'Bono \":NUM\"')";
    // 10 and 11 are taken, so the third attempt succeeds, and the result is the number used, as
    // text.
    EXPECT_EQ(s(m().DoInsertarRegistro(insert, ":NUM", 10)), "12");
    EXPECT_EQ(s(sql("SELECT Observaciones FROM BONOPRB WHERE NumeroBono = 12")), "Bono \"12\"");
    // 10, 11 and 12 are taken by now, so a limit of two ends before the free 13. The failure comes
    // back as text starting with "Error." and not as a message to the user.
    const QString r = m().DoInsertarRegistro(insert, ":NUM", 10, "MaxIteraciones=2");
    EXPECT_TRUE(r.startsWith("Error.") && r.contains("PRIMARY KEY")) << s(r);
    EXPECT_EQ(s(m().DoInsertarRegistro(insert, ":NUM", 10, "MaxIteraciones=Ilimitadas")), "13");
    // A limit that is not a number does not prevent the insert; 50 is free and is used at once.
    EXPECT_EQ(s(m().DoInsertarRegistro(insert, ":NUM", 50, "MaxIteraciones=x")), "50");
    EXPECT_TRUE(warnings().isEmpty()) << s(warnings().join("\n"));
}

TEST_P(CountersTest, APostWhoseNumberIsTakenMovesToTheNextFreeOne)
{
    run("INSERT INTO BONOPRB (NumeroBono) VALUES (5)");
    TQZLTable* t = tabla("BONOPRB");
    t->Append();
    t->FieldByName("NumeroBono")->SetAsInteger(5);
    t->FieldByName("CodigoOperario")->SetAsInteger(7);
    // The bar also separates the fields in the record clipboard, so this text shows whether the
    // posted value is affected by the copy.
    t->FieldByName("Observaciones")->SetAsString("a|b");
    m().GrabarRegistroSeguro(t, "NumeroBono");
    EXPECT_EQ(t->State(), dsBrowse);
    EXPECT_EQ(s(warnings().join("\n")), "I: El Numero Bono ha sido reasignado con el número 6");
    // Nothing of the record changed on the way.
    EXPECT_EQ(s(sql("SELECT CodigoOperario, Observaciones FROM BONOPRB WHERE NumeroBono = 6")), "7|a|b");
    // The copy still has the original number 5, and the bar in the remarks has become a space. The
    // row in the database keeps "a|b".
    EXPECT_EQ(s(BufferRegistro()), "5|7|a b|");  // the record clipboard holds the copy

    // A free number: no message.
    user().messages.clear();
    t->Append();
    t->FieldByName("NumeroBono")->SetAsInteger(20);
    m().GrabarRegistroSeguro(t, "NumeroBono");
    EXPECT_EQ(t->State(), dsBrowse);
    EXPECT_TRUE(warnings().isEmpty()) << s(warnings().join("\n"));

    // Any other failure is told, the record stays to be corrected and a
    // running transaction is marked failed; what is told waits for its end.
    ASSERT_TRUE(form().IniciarTransaccion());
    t->Append();
    t->FieldByName("NumeroBono")->SetAsInteger(21);
    t->FieldByName("Observaciones")->SetAsString(QString(70, 'x'));
    // The hook fails the post with an error that has nothing to do with a taken number, in the
    // same way on both backends.
    t->BeforePost = [](TDataSet*) { throw EDatabaseError("Campo demasiado largo"); };
    m().GrabarRegistroSeguro(t, "NumeroBono");
    // The record is still being inserted, so what the user typed is not lost.
    EXPECT_EQ(t->State(), dsInsert);
    EXPECT_TRUE(form().TransaccionFallida());
    EXPECT_TRUE(warnings().isEmpty());
    t->Cancel();
    // Ending the transaction releases the message that was held back, so it can be read only from
    // here on.
    form().FinalizarTransaccionSinCambiosSinConfirmar();
    ASSERT_EQ(warnings().size(), 1);
    EXPECT_EQ(s(warnings()[0]), "A: ¡No ha sido posible grabar el registro! Motivo: Campo demasiado largo");
}

TEST_P(CountersTest, ATakenNumberInsideATransactionKeepsTheTransaction)
{
    run("INSERT INTO BONOPRB (NumeroBono) VALUES (5)");
    TQZLTable* t = tabla("BONOPRB");
    ASSERT_TRUE(form().IniciarTransaccion());
    // This row is written before the clash; finding it after the commit proves that the refused
    // post did not take the transaction down.
    run("INSERT INTO BONOPRB (NumeroBono) VALUES (1)");
    t->Append();
    t->FieldByName("NumeroBono")->SetAsInteger(5);
    m().GrabarRegistroSeguro(t, "NumeroBono");
    EXPECT_EQ(t->State(), dsBrowse);
    EXPECT_TRUE(warnings().isEmpty());  // told once the transaction is over
    EXPECT_TRUE(form().IntentarFinalizarTransaccionOK());
    // 5 was there before, 1 came from the transaction and 6 is the number given to the record.
    EXPECT_EQ(s(sql("SELECT NumeroBono FROM BONOPRB ORDER BY 1")), "1\r\n5\r\n6");
    EXPECT_EQ(s(warnings().join("\n")), "I: El Numero Bono ha sido reasignado con el número 6");
}

// An insert that moves past a taken number inside the program's transaction
// leaves it to be committed: the rows written before it and the new one stay.
TEST_P(CountersTest, AnInsertMovingPastATakenNumberKeepsTheTransaction)
{
    run("INSERT INTO BONOPRB (NumeroBono) VALUES (10)");
    ASSERT_TRUE(form().IniciarTransaccion());
    run("INSERT INTO BONOPRB (NumeroBono) VALUES (1)");
    EXPECT_EQ(s(m().DoInsertarRegistro("INSERT INTO BONOPRB (NumeroBono) VALUES (:NUM)", ":NUM", 10)), "11");
    EXPECT_FALSE(form().TransaccionFallida());
    EXPECT_TRUE(form().IntentarFinalizarTransaccionOK());
    EXPECT_EQ(s(sql("SELECT NumeroBono FROM BONOPRB ORDER BY 1")), "1\r\n10\r\n11");

    // An insert that fails for good still spoils it: nothing of it is kept.
    ASSERT_TRUE(form().IniciarTransaccion());
    run("INSERT INTO BONOPRB (NumeroBono) VALUES (2)");
    // 10 and 11 are taken and the limit counts attempts, so the insert gives up before it reaches
    // 12, which is free.
    const QString r = m().DoInsertarRegistro("INSERT INTO BONOPRB (NumeroBono) VALUES (:NUM)", ":NUM", 10,
                                             "MaxIteraciones=2");
    EXPECT_TRUE(r.startsWith("Error.")) << s(r);
    EXPECT_TRUE(form().TransaccionFallida());
    EXPECT_FALSE(form().IntentarFinalizarTransaccionOK());
    // Row 2 is missing because the failed transaction could not be committed and was undone as a
    // whole.
    EXPECT_EQ(s(sql("SELECT NumeroBono FROM BONOPRB ORDER BY 1")), "1\r\n10\r\n11");
    user().messages.clear();
}

// Posts VOSKELT_DM_POSTS bonos numbered from the next free number, each with
// a fresh count, and prints the numbers it posted.
TEST_F(ChildProcess, DISABLED_PostBonos)
{
    // The DISABLED_ prefix keeps this out of a normal run. It does its work when a parent test
    // starts it by name and passes the number of posts in the environment; without that variable
    // the count is 0 and nothing is posted.
    auto* t = new TQZLTable(modulo.get());
    t->SetDatabaseName(fx->form->Database->DatabaseName());
    t->SetTableName("BONOPRB");
    t->Loaded();
    ASSERT_TRUE(modulo->AbrirEIniciarTablaOK(t));
    const int n = qEnvironmentVariable("VOSKELT_DM_POSTS").toInt();
    const QString proceso = QString::number(QCoreApplication::applicationPid());
    QStringList numeros;
    for (int i = 0; i < n; ++i) {
        t->Append();
        // Counting and posting are separate steps, so another process can take the number in
        // between. GrabarRegistroSeguro then has to move on to a free one.
        t->FieldByName("NumeroBono")->SetAsInteger(modulo->ContadorLinea("BONOPRB"));
        t->FieldByName("Observaciones")->SetAsString(proceso);
        modulo->GrabarRegistroSeguro(t, "NumeroBono");
        ASSERT_EQ(t->State(), dsBrowse);
        // The number is read after the post, because it may no longer be the one that was counted.
        numeros << t->FieldByName("NumeroBono")->AsString();
    }
    // The leading line break sets the list apart from the test framework's own output, and the
    // parent reads from "POSTED=" to the end of that line.
    printf("\nPOSTED=%s\n", qPrintable(numeros.join(',')));
    fflush(stdout);
}

TEST_P(CountersTest, ProcessesPostingOnTheSameCounterNeverPostTheSameNumber)
{
    const int procesos = 3;
    const int bonos = 15;
    // The table is opened here first, so the children meet one that is already in place.
    tabla("BONOPRB");
    std::vector<std::unique_ptr<QProcess>> hijos;
    for (int i = 0; i < procesos; ++i) {
        hijos.push_back(std::make_unique<QProcess>());
        otroProceso("ChildProcess.DISABLED_PostBonos", {"VOSKELT_DM_POSTS=" + QString::number(bonos)}, hijos.back().get());
    }
    // Waiting has a loop of its own: waiting where the children are started would run them one
    // after another, and they would not compete for numbers.
    for (auto& p : hijos)
        p->waitForFinished(180000);
    QStringList todos;
    for (auto& p : hijos) {
        // A child still running after the three minutes allowed for its wait is caught here,
        // before its output is read.
        ASSERT_EQ(p->state(), QProcess::NotRunning);
        const QString out = QString::fromUtf8(p->readAllStandardOutput());
        const int k = out.indexOf("POSTED=");
        ASSERT_GE(k, 0) << s(out) << s(QString::fromUtf8(p->readAllStandardError()));
        // Skips the 7 characters of "POSTED=" and stops at the line break. In "POSTED=1,4" the
        // marker is at 0 and the break at 10, so 3 characters are taken from position 7.
        const QStringList propios = out.mid(k + 7, out.indexOf('\n', k) - k - 7).split(',');
        EXPECT_EQ(propios.size(), bonos);
        todos << propios;
    }
    // Three processes with 15 posts each give 45|45|1|45: no number twice, and none left out
    // between 1 and 45.
    EXPECT_EQ(s(sql("SELECT COUNT(*), COUNT(DISTINCT NumeroBono), MIN(NumeroBono), MAX(NumeroBono) FROM BONOPRB")),
              s(QString("%1|%1|1|%1").arg(procesos * bonos)));
    // The numbers reported by the children must differ as well, so each child knew the number its
    // record really got.
    todos.removeDuplicates();
    EXPECT_EQ(todos.size(), procesos * bonos);
}

TEST_P(CountersTest, InsertingALineMovesTheLaterLinesInOneTransaction)
{
    linea(12, 1, "uno");
    linea(12, 2, "dos·tres");
    run("UPDATE LINEAPRB SET Notas = 'a' + CHAR(13) + CHAR(10) + 'b' WHERE NumeroLinea = 2");
    linea(12, 5, "cinco · punto");
    linea(13, 2, "otra orden");
    TQZLTable* t = tabla("LINEAPRB");
    ASSERT_TRUE(t->FindKey({12, 2}));
    EXPECT_TRUE(m().InsertaLineaTablaOK(t, t->GetBookmark()));
    EXPECT_EQ(s(sql("SELECT NumeroOrden, NumeroLinea, Descripcion FROM LINEAPRB ORDER BY NumeroOrden, NumeroLinea")),
              "12|1|L1\r\n12|3|L2\r\n12|6|L5\r\n13|2|L2");
    EXPECT_EQ(s(sql("SELECT Notas FROM LINEAPRB WHERE NumeroLinea = 6")), "cinco · punto");
    EXPECT_EQ(s(sql("SELECT Notas FROM LINEAPRB WHERE NumeroOrden = 12 AND NumeroLinea = 3")), "a\r\nb");
    // The method opened a transaction of its own here and must have closed it again.
    EXPECT_FALSE(form().TransaccionActiva());

    // A line that cannot move leaves every line where it was: the database
    // refuses line 2, so the last move fails after two others succeeded.
    db::Connection* c = form().Database->Handle();
    const QString base = form().Database->DatabaseName();
    if (GetParam().backend == Backend::SQLite) {
        c->execNative("CREATE TRIGGER \"" + base + "\".no2 BEFORE INSERT ON LINEAPRB WHEN NEW.NumeroLinea = 2 "
                              "BEGIN SELECT RAISE(ABORT, 'no 2'); END", {});
    } else {
        // PostgreSQL folds unquoted names to lower case, so a quoted schema name has to be given
        // in lower case to match.
        const QString esquema = "\"" + base.toLower() + "\"";
        c->execNative("CREATE FUNCTION " + esquema + ".no2() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN IF "
                              "NEW.numerolinea = 2 THEN RAISE EXCEPTION 'no 2'; END IF; RETURN NEW; END $$", {});
        c->execNative("CREATE TRIGGER no2 BEFORE INSERT ON " + esquema + ".lineaprb FOR EACH ROW EXECUTE "
                              "FUNCTION " + esquema + ".no2()", {});
    }
    run("DELETE FROM LINEAPRB WHERE NumeroOrden = 12 AND NumeroLinea = 1");
    run("INSERT INTO LINEAPRB (NumeroOrden, NumeroLinea, Descripcion) VALUES (12, 1, 'L1')");
    const QString antes = sql("SELECT NumeroLinea FROM LINEAPRB WHERE NumeroOrden = 12 ORDER BY 1");
    EXPECT_EQ(s(antes), "1\r\n3\r\n6");
    user().messages.clear();
    // The rows were changed by SQL behind the open table, so it is closed and opened again before
    // a line is looked up.
    t->Close();
    ASSERT_TRUE(m().AbrirEIniciarTablaOK(t));
    ASSERT_TRUE(t->FindKey({12, 1}));
    EXPECT_FALSE(m().InsertaLineaTablaOK(t, t->GetBookmark()));
    EXPECT_EQ(s(sql("SELECT NumeroLinea FROM LINEAPRB WHERE NumeroOrden = 12 ORDER BY 1")), s(antes));
    EXPECT_EQ(s(warnings().join("\n")), "A: ¡ Se ha producido un error insertando la línea !");
    EXPECT_FALSE(form().TransaccionActiva());

    // Inside the program's transaction only the moves are undone: what the
    // transaction wrote before stays, and it can still be committed.
    ASSERT_TRUE(form().IniciarTransaccion());
    run("INSERT INTO LINEAPRB (NumeroOrden, NumeroLinea, Descripcion) VALUES (14, 1, 'antes')");
    ASSERT_TRUE(t->FindKey({12, 1}));
    EXPECT_FALSE(m().InsertaLineaTablaOK(t, t->GetBookmark()));
    EXPECT_FALSE(form().TransaccionFallida());
    EXPECT_TRUE(form().IntentarFinalizarTransaccionOK());
    // The lines are back at 1, 3 and 6 although the transaction around the moves was committed.
    EXPECT_EQ(s(sql("SELECT NumeroLinea FROM LINEAPRB WHERE NumeroOrden = 12 ORDER BY 1")), s(antes));
    EXPECT_EQ(s(sql("SELECT Descripcion FROM LINEAPRB WHERE NumeroOrden = 14")), "antes");
}

TEST_P(CountersTest, SafeOpeningAndSmallTests)
{
    linea(1, 1);
    TQZLTable* t = tabla("LINEAPRB");
    // An index, a range and an active filter are set together, to show that the safe opening
    // removes all three and the table starts with every row in its default order.
    t->SetIndexName("Clave2");
    t->SetRange({"L1"}, {"L1"});
    t->SetFilter("NumeroLinea = 1");
    t->SetFiltered(true);
    EXPECT_TRUE(m().TieneFiltros(t));
    EXPECT_TRUE(m().AbrirEIniciarTablaOK(t));
    EXPECT_EQ(s(t->IndexName()), "");
    EXPECT_EQ(s(t->RangoActual()), "");
    EXPECT_FALSE(t->Filtered());
    // A filter made only of line breaks counts as no filter.
    t->SetFilter("\r\n");
    EXPECT_FALSE(m().TieneFiltros(t));
    t->SetFiltroUsuario("Descripcion = 'x'");
    // The user's filter is enough by itself, although the program's own filter is blank.
    EXPECT_TRUE(m().TieneFiltros(t));
    EXPECT_FALSE(m().EsTablaVacia(t));
    t->Close();
    // A closed table counts as empty even though it has a row, and so does a null pointer, so
    // callers need not test for either first.
    EXPECT_TRUE(m().EsTablaVacia(t));
    EXPECT_TRUE(m().EsTablaVacia(nullptr));

    // A table that does not exist yet is created when opened.
    auto* nueva = new TQZLTable(modulo.get());
    nueva->SetDatabaseName(form().Database->DatabaseName());
    nueva->SetTableName("SERIE");
    EXPECT_FALSE(m().ExisteTabla("SERIE"));
    EXPECT_TRUE(m().AbrirEIniciarTablaOK(nueva));
    EXPECT_TRUE(m().ExisteTabla("SERIE"));
    EXPECT_TRUE(m().ExisteTabla("LINEAPRB"));
    // A quote in the name must not break the query; the answer is simply that there is no such
    // table.
    EXPECT_FALSE(m().ExisteTabla("O'NOEXISTE"));
    EXPECT_TRUE(warnings().isEmpty()) << s(warnings().join("\n"));
}

TEST_P(CountersTest, FiltersOnCalculatedFieldsAndPickLists)
{
    TClientDataSet ds;
    for (const auto& [nombre, tipo, kind] :
         {std::tuple{"Codigo", ftInteger, fkData}, std::tuple{"Importe", ftFloat, fkCalculated},
          std::tuple{"Unidades", ftInteger, fkCalculated}, std::tuple{"Dia", ftDateTime, fkCalculated},
          std::tuple{"Nombre", ftString, fkCalculated}}) {
        // The dataset owns the fields. Codigo is an ordinary one and the other four are
        // calculated, and that difference decides which filters apply.
        TField* f = TField::Create(tipo, &ds);
        f->SetFieldName(nombre);
        f->SetFieldKind(kind);
        f->SetDataSet(&ds);
    }
    // The values are taken by copy because the method may write into the array it is given; the
    // constant list stays the same for every check.
    auto pasa = [&](QVariantList datos, const QStringList& filtros) {
        TStringList l;
        for (const QString& f : filtros)
            l.Add(f);
        return m().FiltrarCamposCalculadosOK(&ds, datos, l);
    };
    // One value for each calculated field, in field order: Importe, Unidades, Dia, Nombre. Codigo
    // has none.
    const QVariantList datos = {99.5, 3, VarFromDateTime(EncodeDate(2024, 3, 15)), "Luis"};
    EXPECT_TRUE(pasa(datos, {}));
    EXPECT_FALSE(pasa(datos, {"Importe;>=;100"}));
    // Field names are matched without regard to case, and amounts use the decimal comma. All the
    // filters have to hold.
    EXPECT_TRUE(pasa(datos, {"importe;<=;99,5", "UNIDADES;=;3"}));
    EXPECT_FALSE(pasa(datos, {"Unidades;>=;4"}));
    EXPECT_TRUE(pasa(datos, {"Dia;>=;15/03/2024", "Dia;<=;15/03/2024"}));
    EXPECT_FALSE(pasa(datos, {"Dia;>=;16/03/2024"}));
    // Codigo is not calculated, so its filter is passed over; it could not be tested against these
    // values.
    EXPECT_TRUE(pasa(datos, {"Nombre;>=;Lu", "Importe;<>;0", "Codigo;=;1"}));
    // Unlike field names, text values are compared with regard to case.
    EXPECT_FALSE(pasa(datos, {"Nombre;=;luis"}));
    QVariantList nulos = {Null(), Null(), Null(), Null()};
    TStringList l;
    l.Add("Importe;=;0");
    EXPECT_TRUE(m().FiltrarCamposCalculadosOK(&ds, nulos, l));
    EXPECT_EQ(nulos[0].toDouble(), 0.0);  // the Null became 0 in the caller's array

    // Pick lists of a grid column and items of a combo box.
    TClientDataSet lista;
    TField* tipo = TField::Create(ftString, &lista);
    tipo->SetFieldName("TipoTrabajo");
    tipo->SetSize(20);
    tipo->SetDataSet(&lista);
    TField* otro = TField::Create(ftString, &lista);
    otro->SetFieldName("Otro");
    otro->SetSize(20);
    otro->SetDataSet(&lista);
    lista.CreateDataSet();
    lista.Append();
    tipo->SetAsString("A Prima");
    TDataSource fuente;
    fuente.SetDataSet(&lista);
    TDBGrid grid;
    grid.SetDataSource(&fuente);
    TColumn* c = grid.Columns().Add();
    c->FieldName = "TipoTrabajo";
    c->Title.Caption = "Tipo de trabajo";
    // The list belongs to the column, so the check depends on which column is selected in the
    // grid.
    c->PickList = {"A Prima", "A No Control"};
    grid.Columns().Add()->FieldName = "Otro";
    grid.Columns().Changed();
    grid.SetSelectedIndex(0);
    ASSERT_EQ(grid.SelectedField(), tipo);
    EXPECT_TRUE(m().ValidacionPickList(&grid, tipo));
    tipo->SetAsString("Otro tipo");
    EXPECT_FALSE(m().ValidacionPickList(&grid, tipo));
    grid.SetSelectedIndex(1);
    // The value is still wrong, but the selected column shows another field and so has no say over
    // this one.
    EXPECT_TRUE(m().ValidacionPickList(&grid, tipo));  // another column is selected
    TDBComboBox combo;
    combo.SetItems({"A Prima", "Parada Imputable"});
    // For a combo box the value is looked for among its items, and "Otro tipo" is not one of them.
    EXPECT_FALSE(m().ValidacionPickList(&combo, tipo));
    tipo->SetAsString("Parada Imputable");
    EXPECT_TRUE(m().ValidacionPickList(&combo, tipo));
    EXPECT_TRUE(m().ValidacionPickList(nullptr, tipo));
    // Only the two refusals are told. The grid names the column by its title, while the combo box
    // message splits the field name into words.
    EXPECT_EQ(s(warnings().join("\n")),
              "A: ¡ El valor \"Otro tipo\" de la columna \"Tipo de trabajo\" no es correcto !\n"
              "A: ¡El valor \"Otro tipo\" del campo \"Tipo Trabajo\" no es correcto!");
}

TEST_P(CountersTest, TheRecordClipboard)
{
    linea(3, 4, "n");
    run("UPDATE LINEAPRB SET Importe = 2.5, HoraInicio = '1899-12-30 07:45:00' WHERE NumeroOrden = 3");
    TQZLTable* t = tabla("LINEAPRB");
    // Each field is followed by a bar, the last one too. The amount is written with a decimal
    // comma, and the time of day without the date stored with it.
    EXPECT_EQ(s(m().CopiarRegistroAlBuffer(t)), "3|4|L4|n|2,5|07:45:00|");
    t->Append();
    // "SinIndices" leaves out every field that belongs to an index, so the pasted record does not
    // bring along the key of the one it was copied from.
    m().PegarRegistroDelBuffer(t, "SinIndices");
    EXPECT_TRUE(t->FieldByName("NumeroOrden")->IsNull());
    EXPECT_TRUE(t->FieldByName("Descripcion")->IsNull());  // an indexed field too
    EXPECT_EQ(s(t->FieldByName("Notas")->AsString()), "n");
    m().PegarRegistroDelBuffer(t);
    EXPECT_EQ(t->FieldByName("NumeroLinea")->AsInteger(), 4);
    EXPECT_EQ(s(FormatDateTime("hh:nn:ss", t->FieldByName("HoraInicio")->AsDateTime())), "07:45:00");
    // After the full paste the record has the key of the existing row, 3 and 4, so it is dropped
    // and not posted.
    t->Cancel();
}

// Runs the TEST_P tests above once for each backend. The ChildProcess test is a TEST_F and is not
// multiplied.
VOSKELT_DATAMODULE_BACKENDS(CountersTest);

}  // namespace
