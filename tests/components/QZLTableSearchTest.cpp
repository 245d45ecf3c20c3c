// Ranges, key searches, the nearest search and Locate of the keyed table, on
// a two-field index, on both backends.
#include "TableTestSupport.h"

#include "platform/data/DBGrid.h"

#include <QApplication>

using namespace tabletest;

class TableSearch : public TableTest {
protected:
    void SetUp() override
    {
        TableTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // A = 1..9, B = a, b, c: 27 rows keyed by (A, B).
        m_db->exec("CREATE TABLE dbo.T2 (A INTEGER NOT NULL, B VARCHAR(20) NOT NULL, Nombre VARCHAR(40) NULL, "
                   "Importe DECIMAL(28,8) NULL, CONSTRAINT T2_Clave1 PRIMARY KEY (A, B))");
        fill("INSERT INTO T2 (A, B, Nombre, Importe) VALUES (?, ?, ?, ?)", 27, [](int i) {
            return QVariantList{(i - 1) / 3 + 1, QString(QChar('a' + (i - 1) % 3)), QString("N%1").arg(i), i * 1.5};
        });
    }

    static QString key(TQZLTable* t) { return t->FieldByName("A")->AsString() + t->FieldByName("B")->AsString(); }
    static QString keys(TQZLTable* t)
    {
        QStringList a = held(t, "A"), b = held(t, "B");
        for (int i = 0; i < a.size(); ++i)
            a[i] += b[i];
        return a.join(' ');
    }
};

TEST_P(TableSearch, RangesOfTheCases)
{
    struct Case {
        QVariantList start, end;
        const char* range;
        const char* rows;
    };
    const Case cases[] = {
        {{1}, {2}, "(A>= '1') AND (A<= '2')", "1a 1b 1c 2a 2b 2c"},
        {{7, "a"}, {7, "b"}, "(A = '7') AND (B>= 'a') AND (B<= 'b')", "7a 7b"},
        {{7}, {7}, "(A = '7')", "7a 7b 7c"},
        {{7, "b"}, {7, "b"}, "(A = '7') AND (B = 'b')", "7b"},
        // A null start value in the equal part adds no condition.
        {{Null(), "c"}, {Null(), "c"}, "(B = 'c')", "1c 2c 3c 4c 5c 6c 7c 8c 9c"},
        {{2, "b"}, {4, "a"}, "((A = '2' AND B>= 'b') OR (A>'2')) AND ((A = '4' AND B<= 'a') OR (A<'4'))",
         "2b 2c 3a 3b 3c 4a"},
        {{8}, {}, "(A>= '8')", "8a 8b 8c 9a 9b 9c"},
    };
    TQZLTable* t = table("dbo.T2");
    t->Open();
    for (const Case& c : cases) {
        t->SetRange(c.start, c.end);
        EXPECT_EQ(s(t->RangoActual()), c.range);
        EXPECT_EQ(s(keys(t)), c.rows) << c.range;
        EXPECT_TRUE(t->Bof());
    }

    // A closed table keeps the range for its next Open.
    t->Close();
    t->SetRange({3}, {3});
    EXPECT_FALSE(t->Active());
    t->Open();
    EXPECT_EQ(s(keys(t)), "3a 3b 3c");
    t->CancelRange();
    EXPECT_EQ(t->RecordCount(), 27);

    // Three fields: the bound of the second and third.
    m_db->exec("CREATE TABLE dbo.R3 (A INTEGER NOT NULL, B INTEGER NOT NULL, C INTEGER NOT NULL, "
               "CONSTRAINT R3_Clave1 PRIMARY KEY (A, B, C))");
    TQZLTable* r = table("dbo.R3", "Table2");
    EXPECT_EQ(s(r->CondicionRango(3, {Null(), 1, 3}, "Desde")), "((B = '1' AND C>= '3') OR (B>'1'))");
    EXPECT_EQ(s(r->CondicionRango(3, {Null(), 9, 5}, "Hasta")), "((B = '9' AND C<= '5') OR (B<'9'))");
    EXPECT_EQ(s(r->CondicionRango(0, {}, "Desde")), "(1=2)");
}

TEST_P(TableSearch, FindKeyFirstOnTheLoadedRowsThenOnTheServer)
{
    TQZLTable* t = table("dbo.T2");
    t->Open();
    StatementLog log;
    EXPECT_TRUE(t->FindKey({5, "b"}));
    EXPECT_EQ(s(key(t)), "5b");
    EXPECT_TRUE(log.statements.isEmpty());

    // A table without a data source ends holding the rows of the exact key.
    t->NumRegistrosBloqueInicial = "5";
    t->First();
    log.clear();
    EXPECT_TRUE(t->FindKey({7, "b"}));
    EXPECT_EQ(s(log.of("dbo.T2").value(0)), "SELECT A,B,Nombre,Importe FROM dbo.T2 WHERE (A = '7' AND B = 'b')");
    EXPECT_EQ(s(keys(t)), "7b");
    t->Next();
    EXPECT_EQ(s(key(t)), "7c");
    EXPECT_TRUE(t->FindKey({4}));
    EXPECT_EQ(s(keys(t)), "4a 4b 4c");

    // A key that is not there: false, and the rows stay.
    EXPECT_FALSE(t->FindKey({4, "z"}));
    EXPECT_EQ(s(keys(t)), "4a 4b 4c");
    EXPECT_FALSE(t->FindKey({10}));
}

// Without a grid a key search reads only the row it looks for; whether rows
// lie before or after it is probed when that is wanted, from the row found.
TEST_P(TableSearch, FindKeyProbesTheRowsAroundOnlyWhenAsked)
{
    struct Case {
        QVariantList key;
        bool bof;            // no row lies before the key
        const char* prior;   // the key Prior stands on
        const char* next;    // the key Next stands on
        bool eofAfterNext;
    };
    const Case cases[] = {
        {{5, "b"}, false, "5a", "5c", false},
        {{1, "a"}, true, "1a", "1b", false},
        {{9, "c"}, false, "9b", "9c", true},
    };
    TQZLTable* t = table("dbo.T2");
    t->NumRegistrosBloqueInicial = "5";
    t->Open();
    // Each search goes to the server: the rows held are a block away from its key.
    auto away = [&](const Case& c) {
        t->Close();
        t->Open();
        if (c.key.value(0).toInt() < 3)
            t->Last();
    };
    auto search = [&](const Case& c) {
        away(c);
        return t->FindKey(c.key);
    };
    for (const Case& c : cases) {
        const std::string at = s(c.key.value(0).toString() + c.key.value(1).toString());
        {
            away(c);
            StatementLog log;
            ASSERT_TRUE(t->FindKey(c.key)) << at;
            EXPECT_EQ(log.of("dbo.T2").size(), 1) << at;
            EXPECT_EQ(s(keys(t)), at);
            t->Prior();
            EXPECT_EQ(s(key(t)), c.prior) << at;
        }
        {
            ASSERT_TRUE(search(c)) << at;
            StatementLog log;
            EXPECT_EQ(t->Bof(), c.bof) << at;
            EXPECT_EQ(t->Bof(), c.bof) << at;
            EXPECT_EQ(log.of("dbo.T2").size(), 1) << at << ": the probe runs once";
        }
        ASSERT_TRUE(search(c)) << at;
        t->Next();
        EXPECT_EQ(s(key(t)), c.next) << at;
        EXPECT_EQ(t->Eof(), c.eofAfterNext) << at;
        // A grid asking whether rows follow the single row found.
        ASSERT_TRUE(search(c)) << at;
        EXPECT_EQ(t->CanFetchMore(), !c.eofAfterNext) << at;
    }

    // An edit runs the probes left pending first, from the row as it was read.
    ASSERT_TRUE(search(cases[2]));
    t->Edit();
    t->FieldByName("Nombre")->SetAsString("cambiado");
    t->Post();
    EXPECT_FALSE(t->CanFetchMore());
    EXPECT_EQ(s(t->FieldByName("Nombre")->AsString()), "cambiado");

    // A search that fails leaves the rows and their edges as they were.
    ASSERT_TRUE(search(cases[0]));
    EXPECT_FALSE(t->FindKey({5, "z"}));
    EXPECT_FALSE(t->Bof());
    EXPECT_EQ(s(key(t)), "5b");
}

TEST_P(TableSearch, FindNearestStandsOnTheNextKeyOrTheLastRow)
{
    TQZLTable* t = table("dbo.T2");
    t->Open();
    StatementLog log;
    t->FindNearest({4, "bb"});
    EXPECT_EQ(s(log.of("dbo.T2").value(0)),
              "SELECT TOP 1 A,B,Nombre,Importe FROM dbo.T2 WHERE ((A = '4' AND B>= 'bb') OR ((A>'4'))) ORDER BY A ASC, "
              "B ASC");
    EXPECT_EQ(s(key(t)), "4c");
    t->Next();
    EXPECT_EQ(s(key(t)), "5a");
    t->FindNearest({6});
    EXPECT_EQ(s(key(t)), "6a");
    t->FindNearest({99});
    EXPECT_EQ(s(key(t)), "9c");
    EXPECT_TRUE(t->Eof() || (t->Next(), t->Eof()));
    EXPECT_EQ(s(key(t)), "9c");
}

TEST_P(TableSearch, LocateByTheIndexByLoadedRowsAndOnTheServer)
{
    TQZLTable* t = table("dbo.T2");
    t->NumRegistrosBloqueInicial = "6";
    t->Open();
    StatementLog log;
    // The index fields in their order: straight to the key search.
    EXPECT_TRUE(t->Locate("A;B", VarArrayOf({8, "a"})));
    EXPECT_EQ(s(log.of("dbo.T2").value(0)), "SELECT A,B,Nombre,Importe FROM dbo.T2 WHERE (A = '8' AND B = 'a')");
    EXPECT_EQ(s(key(t)), "8a");
    t->First();
    // Other fields: the loaded rows first.
    log.clear();
    EXPECT_TRUE(t->Locate("Nombre", "n5", loCaseInsensitive));
    EXPECT_EQ(s(key(t)), "2b");
    EXPECT_TRUE(log.statements.isEmpty());
    // Then the server, and the key search of what it found.
    EXPECT_TRUE(t->Locate("Nombre", "N20"));
    EXPECT_EQ(s(log.of("dbo.T2").value(0)), "SELECT TOP 1 A,B FROM dbo.T2 WHERE Nombre = 'N20' ORDER BY A,B");
    EXPECT_EQ(s(key(t)), "7b");
    log.clear();
    EXPECT_TRUE(t->Locate("Nombre;Importe", VarArrayOf({"N26", 39.0})));
    EXPECT_EQ(s(log.of("dbo.T2").value(0)),
              "SELECT TOP 1 A,B FROM dbo.T2 WHERE (Nombre='N26') AND (Importe=39) ORDER BY A,B");
    EXPECT_EQ(s(key(t)), "9b");
    // Values never change the statement: quotes are doubled, a number that is
    // not one is a text.
    EXPECT_FALSE(t->Locate("Nombre", "x' OR '1'='1"));
    EXPECT_FALSE(t->Locate("Nombre;Importe", VarArrayOf({"O'Brien", "1) OR (1=1"})));
    EXPECT_EQ(s(key(t)), "9b");
    // With a range, the server search stays inside it.
    t->SetRange({1}, {3});
    EXPECT_FALSE(t->Locate("Nombre", "N20"));
    EXPECT_TRUE(t->Locate("Nombre", "N8"));
    EXPECT_EQ(s(key(t)), "3b");
}

VOSKELT_DB_BACKENDS(TableSearch);

// ---------------------------------------------------------------------------------------------

class TableWithGrid : public TableTest {
protected:
    void SetUp() override
    {
        TableTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_db->exec("CREATE TABLE dbo.T (Id INTEGER NOT NULL, Nombre VARCHAR(40) NULL, CONSTRAINT T_Clave1 PRIMARY KEY (Id))");
        fill("INSERT INTO T (Id, Nombre) VALUES (?, ?)", 1000, [](int i) { return QVariantList{i, QString("N%1").arg(i)}; });
        t = table("dbo.T");
        ds = new TQZLDataSource(form.get());
        ds->setObjectName("DataSource1");
        ds->SetDataSet(t);
        ds->Loaded();
        t->Loaded();
        grid = new TDBGrid(form.get());
        grid->SetDataSource(ds);
        ds->SetMyGrid(grid);
    }
    int id() const { return t->FieldByName("Id")->AsInteger(); }

    TQZLTable* t = nullptr;
    TQZLDataSource* ds = nullptr;
    TDBGrid* grid = nullptr;
};

TEST_P(TableWithGrid, FindKeyNearTheEndLoadsTheLastBlock)
{
    t->Open();
    ASSERT_EQ(t->MyDataSource.data(), ds);
    StatementLog log;
    EXPECT_TRUE(t->FindKey({990}));
    const QStringList st = log.of("dbo.T");
    ASSERT_GE(st.size(), 2);
    EXPECT_EQ(s(st[0]), "SELECT TOP 50 Id,Nombre FROM dbo.T WHERE ((Id>= '990')) ORDER BY Id ASC");
    EXPECT_TRUE(st.contains("SELECT Id,Nombre FROM (SELECT TOP 50 Id,Nombre      FROM dbo.T      ORDER BY Id DESC) AS C "
                            "ORDER BY Id ASC"));
    EXPECT_EQ(id(), 990);
    EXPECT_EQ(s(held(t, "Id").first()), "951");
    EXPECT_EQ(t->RecordCount(), 50);

    // A key in the middle: the block begins at the key.
    EXPECT_TRUE(t->FindKey({500}));
    EXPECT_EQ(s(held(t, "Id").first()), "500");
    EXPECT_EQ(t->RecordCount(), 50);
    // A key that is not there leaves the block as it was.
    EXPECT_FALSE(t->FindKey({5000}));
    EXPECT_EQ(s(held(t, "Id").first()), "500");
    EXPECT_EQ(id(), 500);
}

TEST_P(TableWithGrid, AShownGridKeepsItsRowsAcrossABlock)
{
    form->resize(400, 600);
    grid->setGeometry(0, 0, 400, 600);
    form->show();
    QApplication::processEvents();
    ASSERT_TRUE(grid->isVisible());
    t->Open();
    while (id() < 50)
        t->Next();
    const int visibles = grid->VisibleRowCount();
    ASSERT_GT(visibles, 2);
    t->Next();
    EXPECT_EQ(id(), 51);
    EXPECT_EQ(held(t, "Id").first().toInt(), 50 - (visibles - 1) + 1);
    // Up on the first row of a block reads the previous block, keeping the grid's rows.
    t->First();
    t->FindKey({700});
    EXPECT_EQ(s(held(t, "Id").first()), "700");
    const int ahora = grid->VisibleRowCount();
    t->Prior();
    EXPECT_EQ(id(), 699);
    EXPECT_EQ(held(t, "Id").last().toInt(), 700 + (ahora - 1) - 1);
}

VOSKELT_DB_BACKENDS(TableWithGrid);
