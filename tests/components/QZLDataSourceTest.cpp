// Master and detail tables linked by the data source, on both backends.
#include "TableTestSupport.h"

using namespace tabletest;

// Fixture that wires a master table and a detail table through one data source, both closed when a
// test begins. The rows are chosen so that each stop of the master gives a distinct detail: one
// line for A/1, two for A/2, none for A/3 and three for B/1.
class MasterDetail : public TableTest {
protected:
    void SetUp() override
    {
        TableTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so without
        // this check the statements below would still run.
        if (IsSkipped() || HasFatalFailure())
            return;
        m_db->exec("CREATE TABLE dbo.CAB (Serie VARCHAR(4) NOT NULL, Numero INTEGER NOT NULL, Cliente VARCHAR(40) NULL, "
                   "CONSTRAINT CAB_Clave1 PRIMARY KEY (Serie, Numero))");
        m_db->exec("CREATE TABLE dbo.LIN (Serie VARCHAR(4) NOT NULL, Numero INTEGER NOT NULL, Linea INTEGER NOT NULL, "
                   "Articulo VARCHAR(20) NULL, CONSTRAINT LIN_Clave1 PRIMARY KEY (Serie, Numero, Linea))");
        // Documents A/1 ... A/3 and B/1 (no lines for A/3); n lines for document n.
        fill("INSERT INTO CAB (Serie, Numero, Cliente) VALUES (?, ?, ?)", 4, [](int i) {
            // The index runs from 1, so row 4 becomes B/1 with client "Cliente 4", the value a
            // later Locate looks for.
            return QVariantList{i < 4 ? "A" : "B", i < 4 ? i : 1, QString("Cliente %1").arg(i)};
        });
        // Articulo spells out the key of its row: the second line of A/2 is "A2-2". A wrong row in
        // the detail is therefore readable straight from the failed comparison.
        for (const auto& [serie, numero, lineas] : std::initializer_list<std::tuple<const char*, int, int>>{
                 {"A", 1, 1}, {"A", 2, 2}, {"B", 1, 3}})
            for (int l = 1; l <= lineas; ++l)
                m_db->exec("INSERT INTO LIN (Serie, Numero, Linea, Articulo) VALUES (?, ?, ?, ?)",
                           {serie, numero, l, QString("%1%2-%3").arg(serie).arg(numero).arg(l)});

        cab = table("dbo.CAB", "Cabecera");
        dsCab = new TQZLDataSource(form.get());
        dsCab->setObjectName("DataSource1");
        dsCab->SetDataSet(cab);
        dsCab->OnDataChange = [this](QObject*, TField*) { ++cambiosFormulario; };
        lin = table("dbo.LIN", "Lineas");
        lin->SetMasterFields("Serie;Numero");
        lin->SetMasterSource(dsCab);
        // Records the key fields as they stand when the handler runs, which shows whether the
        // master's values were already in the new record by then.
        lin->OnNewRecord = [this](TDataSet* ds) {
            nuevoVio = ds->FieldByName("Serie")->AsString() + "/" + ds->FieldByName("Numero")->AsString();
        };
        // Loaded is called once every link and handler is in place: first the source, then the
        // master, then the detail.
        dsCab->Loaded();
        cab->Loaded();
        lin->Loaded();
    }

    // Joins the articles the detail holds with spaces. A closed table gives "<closed>", so it
    // cannot be mistaken for an open detail without rows, which gives an empty string.
    QString lineas() const
    {
        if (!lin->Active())
            return "<closed>";
        return held(lin, "Articulo").join(' ');
    }

    TQZLTable* cab = nullptr;
    TQZLTable* lin = nullptr;
    TQZLDataSource* dsCab = nullptr;
    int cambiosFormulario = 0;
    QString nuevoVio;
};

TEST_P(MasterDetail, TheDetailFollowsItsMasterAfterEveryMove)
{
    // A detail opened while its master is closed stays closed.
    lin->Open();
    EXPECT_FALSE(lin->Active());

    // The log starts before the master opens, so the comparison below expects exactly one
    // statement on LIN for that opening.
    StatementLog log;
    cab->Open();
    EXPECT_EQ(s(lineas()), "A1-1");
    // Both key values are written as quoted text, the integer Numero included. The order covers
    // the whole primary key, so Linea sorts the rows although it is no master field.
    EXPECT_EQ(s(log.of("dbo.LIN").join("\n")),
              "SELECT TOP 100 PERCENT * FROM dbo.LIN WHERE ((Serie = 'A') AND (Numero = '1')) ORDER BY Serie ASC, "
              "Numero ASC, Linea ASC");
    EXPECT_GT(cambiosFormulario, 0);
    EXPECT_EQ(lin->MasterSource(), dsCab);

    cab->Next();
    EXPECT_EQ(s(lineas()), "A2-1 A2-2");
    cab->Next();
    // A/3 has no lines. The empty string, instead of "<closed>", shows that the detail stays open
    // on an empty range.
    EXPECT_EQ(s(lineas()), "");
    EXPECT_TRUE(lin->IsEmpty());
    cab->Next();
    EXPECT_EQ(s(lineas()), "B1-1 B1-2 B1-3");
    cab->First();
    EXPECT_EQ(s(lineas()), "A1-1");
    cab->Last();
    EXPECT_EQ(s(lineas()), "B1-1 B1-2 B1-3");
    ASSERT_TRUE(cab->FindKey({"A", 2}));
    EXPECT_EQ(s(lineas()), "A2-1 A2-2");
    ASSERT_TRUE(cab->Locate("Cliente", "Cliente 4"));
    EXPECT_EQ(s(lineas()), "B1-1 B1-2 B1-3");
    cab->Prior();
    EXPECT_EQ(s(lineas()), "");

    // A reload of the master keeps the master's row and the detail's.
    ASSERT_TRUE(cab->FindKey({"B", 1}));
    // Puts the detail on its second line, because a reload that went back to the first row would
    // show B1-1 below instead of B1-2.
    ASSERT_TRUE(lin->FindKey({"B", 1, 2}));
    // The change goes through the test's own connection, so the master can only learn of it by
    // reading again.
    m_db->exec("UPDATE CAB SET Cliente = 'Nuevo' WHERE Serie = 'B'");
    cab->Refresh();
    EXPECT_EQ(s(cab->FieldByName("Cliente")->AsString()), "Nuevo");
    EXPECT_EQ(s(lin->FieldByName("Articulo")->AsString()), "B1-2");
    cab->Prior();
    EXPECT_EQ(s(lineas()), "");

    // A change of a field that is no master field leaves the detail alone.
    cab->Edit();
    // Cleared after Edit, so that only statements caused by the field assignment are counted.
    log.clear();
    cab->FieldByName("Cliente")->SetAsString("Otro");
    EXPECT_TRUE(log.of("dbo.LIN").isEmpty());
    cab->Cancel();

    // The master going back to a detail that was closed loads it again.
    lin->Close();
    // The master was left on A/3 by the Prior above, so First is a real move, to A/1.
    cab->First();
    EXPECT_EQ(s(lineas()), "A1-1");
}

TEST_P(MasterDetail, ANewDetailRecordGetsTheMasterKeyBeforeTheFormsHandler)
{
    cab->Open();
    cab->Last();
    ASSERT_EQ(s(lineas()), "B1-1 B1-2 B1-3");
    lin->Append();
    EXPECT_EQ(s(nuevoVio), "B/1");
    // Linea is not a master field, so the caller must supply it. 4 is the next free number after
    // the three lines of B/1.
    lin->FieldByName("Linea")->SetAsInteger(4);
    lin->FieldByName("Articulo")->SetAsString("B1-4");
    lin->Post();
    // Read back from the database by the full key: Serie and Numero were never set here, so
    // finding the row proves they came from the master.
    const db::Result r = m_db->exec("SELECT Articulo FROM LIN WHERE Serie = 'B' AND Numero = 1 AND Linea = 4");
    ASSERT_EQ(r.rows.size(), 1);
    EXPECT_EQ(s(r.rows[0][0].toString()), "B1-4");
    cab->First();
    EXPECT_EQ(s(lineas()), "A1-1");
}

TEST_P(MasterDetail, MasterFieldsBeyondSixAreRefusedWithAMessage)
{
    // Messages to the user are collected in this object while the scope below lasts, and the test
    // reads them from there.
    ScriptedInteraction user;
    ScopedInteraction use(user);
    cab->Open();
    // Seven names, one above the limit of six. Repeating valid fields makes their number the only
    // thing wrong.
    lin->SetMasterFields("Serie;Numero;Serie;Numero;Serie;Numero;Serie");
    // Taken before the move. The master goes on to A/2, but the refused range must leave the
    // detail's rows as they were.
    const QString antes = lineas();
    cab->Next();
    ASSERT_FALSE(user.messages.empty());
    EXPECT_EQ(s(user.messages.back().text),
              "Error en el evento OnDataChange de DataSource1. Número de campos MasterFields excesivo (>6) en Lineas");
    EXPECT_EQ(lineas(), antes);

    // A master field that does not exist: the message names the detail, then the error alone.
    user.messages.clear();
    lin->SetMasterFields("Serie;NoExiste");
    cab->Next();
    ASSERT_EQ(user.messages.size(), 2u);
    EXPECT_EQ(s(user.messages[0].text.section("\r\n", 0, 0)),
              "Error en el evento OnDataChange de DataSource1. Error aplicando SetRange (Master/Detail) en Lineas");
    // The first message holds the context line, a line break and then the error text. Everything
    // after that first break must equal the second message.
    EXPECT_EQ(s(user.messages[1].text), s(user.messages[0].text.section("\r\n", 1)));

    // Assigning the master source of a table ranges it at once.
    TQZLTable* otra = table("dbo.LIN", "Lineas2");
    otra->SetMasterFields("Serie;Numero");
    otra->SetMasterSource(dsCab);
    // Nobody called Open on this table: assigning the source of an open master was enough to
    // activate it.
    EXPECT_TRUE(otra->Active());
    EXPECT_EQ(otra->RecordCount(), 0);  // the master stands on A/3
    // Dropping the source also removes the range, so no restriction from the old master stays
    // behind.
    otra->SetMasterSource(nullptr);
    EXPECT_TRUE(otra->RangoActual().isEmpty());
}

VOSKELT_DB_BACKENDS(MasterDetail);

// A master keyed by a date-time a fraction of a second from its neighbour:
// the detail shows the lines of that master alone, and a new line is written
// under that master's key, not the whole second's.
class MasterDetailByDate : public TableTest {};

TEST_P(MasterDetailByDate, TheDetailFollowsAMasterKeyedToTheMillisecond)
{
    m_db->exec("CREATE TABLE dbo.TURNO (Inicio DATETIME NOT NULL, Nombre VARCHAR(20) NULL, "
               "CONSTRAINT TURNO_Clave1 PRIMARY KEY (Inicio))");
    m_db->exec("CREATE TABLE dbo.PASO (Inicio DATETIME NOT NULL, Linea INTEGER NOT NULL, Texto VARCHAR(20) NULL, "
               "CONSTRAINT PASO_Clave1 PRIMARY KEY (Inicio, Linea))");
    const QDate dia(2024, 3, 16);
    // Both keys fall in the same second, 250 milliseconds apart. A comparison by whole seconds
    // would mix up the two masters.
    const QDateTime t000(dia, QTime(8, 30, 15)), t250(dia, QTime(8, 30, 15, 250));
    // The dates are bound as parameters, so the stored keys do not depend on any date format.
    m_db->exec("INSERT INTO TURNO (Inicio, Nombre) VALUES (?, 'entero')", {t000});
    m_db->exec("INSERT INTO TURNO (Inicio, Nombre) VALUES (?, 'fraccion')", {t250});
    m_db->exec("INSERT INTO PASO (Inicio, Linea, Texto) VALUES (?, 1, 'E1')", {t000});
    m_db->exec("INSERT INTO PASO (Inicio, Linea, Texto) VALUES (?, 1, 'F1')", {t250});
    // This format has only the day. The detail must still tell 08:30:15 from 08:30:15.250 when it
    // filters by the master's key.
    database->SetFormatoFechaSQL("yyyy-mm-dd");

    TQZLTable* turno = table("dbo.TURNO", "Turno");
    auto* ds = new TQZLDataSource(form.get());
    ds->setObjectName("DataSource1");
    ds->SetDataSet(turno);
    TQZLTable* paso = table("dbo.PASO", "Paso");
    paso->SetMasterFields("Inicio");
    paso->SetMasterSource(ds);
    ds->Loaded();
    turno->Loaded();
    paso->Loaded();
    turno->Open();
    EXPECT_EQ(s(held(paso, "Texto").join(' ')), "E1");
    turno->Next();
    ASSERT_EQ(s(turno->FieldByName("Nombre")->AsString()), "fraccion");
    EXPECT_EQ(s(held(paso, "Texto").join(' ')), "F1");

    // Inicio is deliberately not assigned, as it has to arrive from the master with its
    // milliseconds.
    paso->Append();
    paso->FieldByName("Linea")->SetAsInteger(2);
    paso->FieldByName("Texto")->SetAsString("F2");
    paso->Post();
    // The bound value matches the exact key. With the fraction lost, the new line would belong to
    // the other master and only F1 would be found here.
    const db::Result r = m_db->exec("SELECT Texto FROM PASO WHERE Inicio = ? ORDER BY Linea", {t250});
    ASSERT_EQ(r.rows.size(), 2);
    EXPECT_EQ(s(r.rows[1][0].toString()), "F2");
    // Leaving the master and coming back makes the detail load its range again, now with both
    // lines.
    turno->First();
    turno->Next();
    EXPECT_EQ(s(held(paso, "Texto").join(' ')), "F1 F2");
}

VOSKELT_DB_BACKENDS(MasterDetailByDate);
