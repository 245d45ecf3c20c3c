// The keyed table's index catalogue, the statements it builds and its block
// reading, on both backends.
#include "TableTestSupport.h"

#include "platform/core/Seam.h"
#include "platform/core/TDateTime.h"
#include "platform/data/DBGrid.h"
#include "platform/data/DataSetModel.h"
#include "platform/db/TextCollation.h"

#include <sqlite3.h>
// after sqlite3.h: the program's collations and text functions for a connection of another program
#include "platform/db/SqliteTextFunctions.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QFile>
#include <QRandomGenerator>
#include <algorithm>

using namespace tabletest;

class TableStatements : public TableTest {
protected:
    void SetUp() override
    {
        TableTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_db->exec("CREATE TABLE dbo.T2 (A INTEGER NOT NULL, B VARCHAR(20) NOT NULL, Nombre VARCHAR(40) NULL, "
                   "Importe DECIMAL(28,8) NULL, Fecha DATETIME NULL, CONSTRAINT T2_Clave1 PRIMARY KEY (A, B))");
        m_db->exec("CREATE INDEX T2_Clave2 ON T2 (Nombre)");
        m_db->exec("CREATE INDEX T2_Clave3 ON T2 (Nombre, B, A)");
        m_db->exec("CREATE TABLE dbo.T3 (X INTEGER NULL)");
        fill("INSERT INTO T2 (A, B, Nombre, Importe, Fecha) VALUES (?, ?, ?, ?, ?)", 27, [](int i) {
            return QVariantList{(i - 1) / 3 + 1, QString(QChar('a' + (i - 1) % 3)), QString("N%1").arg(i), i * 1.5,
                                QDateTime(QDate(2024, 3, i), QTime(0, 0))};
        });
    }
};

TEST_P(TableStatements, TheCatalogueGivesTheIndexesTheirFieldsAndUniqueness)
{
    TQZLTable* t = table("dbo.T2");
    EXPECT_EQ(s(t->IndicesTabla().join(" ")), "T2_Clave1=A|B T2_Clave2=Nombre T2_Clave3=Nombre|B|A");
    EXPECT_EQ(s(t->CamposIndice().join(";")), "A;B");
    EXPECT_EQ(s(t->TiposIndice().join(";")), "int;varchar");
    EXPECT_TRUE(t->IndiceUnico());

    struct Case {
        const char* indexName;
        const char* indexFieldNames;
        const char* fields;
        bool unique;
    };
    const Case cases[] = {
        {"Clave2", "", "Nombre", false},          {"T2_Clave3", "", "Nombre;B;A", true},
        {"", "", "A;B", true},                    {"", "B;A", "B;A", true},
        {"", "Nombre;A", "Nombre;A", false},      {"Clave9", "", "", false},
    };
    for (const Case& c : cases) {
        TQZLTable* u = table("dbo.T2", "Otra");
        u->SetIndexName(c.indexName);
        if (*c.indexFieldNames)
            u->SetIndexFieldNames(c.indexFieldNames);
        EXPECT_EQ(s(u->CamposIndice().join(";")), c.fields) << c.indexName << c.indexFieldNames;
        EXPECT_EQ(u->IndiceUnico(), c.unique) << c.indexName << c.indexFieldNames;
        delete u;
    }
}

TEST_P(TableStatements, EveryModeBuildsItsStatement)
{
    TQZLTable* t = table("dbo.T2");
    // Before the table has fields: all columns.
    EXPECT_EQ(s(t->ConstruirSentenciaSQL("first")), "SELECT TOP 50 * FROM dbo.T2 ORDER BY A ASC, B ASC");
    EXPECT_EQ(s(t->BloqueActual()), "50");
    t->Open();
    ASSERT_TRUE(t->FindKey({7, "b"}));
    const QString F = "A,B,Nombre,Importe,Fecha";
    const QStringList clave{"7", "b"};
    const QStringList prefijo{"7"};
    struct Case {
        const char* mode;
        const QStringList* values;
        const char* top;
        QString expected;
        const char* block;
    };
    const Case cases[] = {
        {"first", nullptr, "", "SELECT TOP 50 " + F + " FROM dbo.T2 ORDER BY A ASC, B ASC", "50"},
        {"last", nullptr, "",
         "SELECT " + F + " FROM (SELECT TOP 50 " + F + "      FROM dbo.T2      ORDER BY A DESC, B DESC) AS C ORDER BY A "
         "ASC, B ASC", "50"},
        {"next", nullptr, "",
         "SELECT TOP 1000 " + F + " FROM dbo.T2 WHERE ((A = '7' AND B > 'b') OR ((A > '7'))) ORDER BY A ASC, B ASC",
         "1000"},
        {"prior", nullptr, "1",
         "SELECT " + F + " FROM (SELECT TOP 1 " + F + "      FROM dbo.T2      WHERE ((A = '7' AND B < 'b') OR ((A < "
         "'7')))      ORDER BY A DESC, B DESC) AS C ORDER BY A ASC, B ASC", "1"},
        {"findkey", &clave, "", "SELECT " + F + " FROM dbo.T2 WHERE (A = '7' AND B = 'b')", "50"},
        {"findkey", &prefijo, "", "SELECT " + F + " FROM dbo.T2 WHERE (A = '7')", "50"},
        {"findnearest", &clave, "1",
         "SELECT TOP 1 " + F + " FROM dbo.T2 WHERE ((A = '7' AND B>= 'b') OR ((A>'7'))) ORDER BY A ASC, B ASC", "1"},
        {"findnearest", &prefijo, "1", "SELECT TOP 1 " + F + " FROM dbo.T2 WHERE ((A>= '7')) ORDER BY A ASC, B ASC", "1"},
        {"range", nullptr, "", "SELECT TOP 50 " + F + " FROM dbo.T2 ORDER BY A ASC, B ASC", "50"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(s(t->ConstruirSentenciaSQL(c.mode, c.values, c.top)), s(c.expected)) << c.mode;
        EXPECT_EQ(s(t->BloqueActual()), c.block) << c.mode;
    }

    // Filters enter only while Filtered is on; with a range, W is the range
    // and each filter in parentheses.
    t->SetFiltroWHERE("Importe > 0");
    t->SetFilter("Nombre <> ''");
    EXPECT_EQ(s(t->ConstruirSentenciaSQL("first")), "SELECT TOP 50 " + s(F) + " FROM dbo.T2 ORDER BY A ASC, B ASC");
    t->SetFiltered(true);
    t->SetRange({2}, {8});
    EXPECT_EQ(s(t->CalculaRangoFiltro()), "((A>= '2') AND (A<= '8')) AND (Nombre <> '') AND (Importe > 0)");
    ASSERT_TRUE(t->FindKey({7, "b"}));
    EXPECT_EQ(s(t->ConstruirSentenciaSQL("next")),
              "SELECT TOP 1000 " + s(F) +
                  " FROM dbo.T2 WHERE ((A = '7' AND B > 'b') OR ((A > '7')))         AND ((A>= '2') AND (A<= '8')) AND "
                  "(Nombre <> '') AND (Importe > 0) ORDER BY A ASC, B ASC");
    EXPECT_EQ(s(t->ConstruirSentenciaSQL("prior")),
              "SELECT " + s(F) + " FROM (SELECT TOP 1000 " + s(F) +
                  "      FROM dbo.T2      WHERE ((A = '7' AND B < 'b') OR ((A < '7')))           AND ((A>= '2') AND "
                  "(A<= '8')) AND (Nombre <> '') AND (Importe > 0)      ORDER BY A DESC, B DESC) AS C ORDER BY A ASC, "
                  "B ASC");
    EXPECT_EQ(s(t->ConstruirSentenciaSQL("findkey", &clave)),
              "SELECT " + s(F) +
                  " FROM dbo.T2 WHERE (A = '7' AND B = 'b')         AND ((A>= '2') AND (A<= '8')) AND (Nombre <> '') "
                  "AND (Importe > 0)");
    t->SetFiltered(false);
    t->CancelRange();

    // A field listed as descending is ordered the other way, also the last one.
    t->SetDescendingFields("B");
    EXPECT_EQ(s(t->ConstruirSentenciaSQL("last")),
              "SELECT " + s(F) + " FROM (SELECT TOP 50 " + s(F) + "      FROM dbo.T2      ORDER BY A DESC, B ASC) AS C ORDER BY "
                                                                 "A ASC, B DESC");
    t->SetDescendingFields("");

    t->Mostrar0Percent = true;
    EXPECT_EQ(s(t->ConstruirSentenciaSQL("first")), "SELECT TOP 0 PERCENT " + s(F) + " FROM dbo.T2 ORDER BY A ASC, B ASC");
    t->Mostrar0Percent = false;
    t->Mostrar100Percent = true;
    EXPECT_EQ(s(t->ConstruirSentenciaSQL("next")).substr(0, 23), "SELECT TOP 100 PERCENT ");
    t->Mostrar100Percent = false;

    // A filter handler or a computed filter reads the whole result.
    t->SetOnFilterRecord([](TDataSet*, bool&) {});
    EXPECT_EQ(s(t->ConstruirSentenciaSQL("first")).substr(0, 23), "SELECT TOP 100 PERCENT ");
    t->SetOnFilterRecord({});
    t->SetFiltroCalculado("A > 1");
    t->ConstruirSentenciaSQL("first");
    EXPECT_EQ(s(t->BloqueActual()), "100 PERCENT");
    t->SetFiltroCalculado("");
    // So does a report band's table, as the report layer answers.
    struct Informe : InformesTabla {
        const TQZLTable* tabla = nullptr;
        bool EsDataSetDeInforme(const TQZLTable* x) override { return x == tabla; }
    } informe;
    informe.tabla = t;
    {
        ScopedSeam<InformesTabla> instalado(informe);
        EXPECT_EQ(s(t->ConstruirSentenciaSQL("first")).substr(0, 23), "SELECT TOP 100 PERCENT ");
    }
    EXPECT_EQ(s(t->ConstruirSentenciaSQL("first")).substr(0, 14), "SELECT TOP 50 ");

    // Building without applying leaves the block size as it was.
    const TQZLTable::Sentencia sonda = t->Construir(TQZLTable::ModoSentencia::Sonda, {}, "1", false);
    EXPECT_EQ(s(sonda.bloque), "1");
    EXPECT_EQ(s(sonda.texto), s(t->ConstruirSentenciaSQL("prior", nullptr, "1")));
    t->ConstruirSentenciaSQL("first");
    t->Construir(TQZLTable::ModoSentencia::Siguiente);
    EXPECT_EQ(s(t->BloqueActual()), "50");

    // An index that is not unique reads the whole result; literals follow the column types.
    t->SetIndexFieldNames("Importe;Fecha");
    ASSERT_TRUE(t->Active());
    t->Last();
    EXPECT_EQ(s(t->ConstruirSentenciaSQL("prior")),
              "SELECT " + s(F) + " FROM (SELECT TOP 100 PERCENT " + s(F) +
                  "      FROM dbo.T2      WHERE ((Importe = 40.500000 AND Fecha < '27/03/2024') OR ((Importe < "
                  "40.500000)))      ORDER BY Importe DESC, Fecha DESC) AS C ORDER BY Importe ASC, Fecha ASC");

    // A table without index fields is read whole, in no particular order.
    TQZLTable* u = table("dbo.T3", "Table3");
    EXPECT_EQ(s(u->ConstruirSentenciaSQL("first")), "SELECT TOP 100 PERCENT * FROM dbo.T3 ORDER BY 1 ASC");
    EXPECT_EQ(s(u->ConstruirSentenciaSQL("next")), "SELECT TOP 100 PERCENT * FROM dbo.T3 WHERE ((1=2)) ORDER BY 1 ASC");
}

VOSKELT_DB_BACKENDS(TableStatements);

// ---------------------------------------------------------------------------------------------

class TableBlocks : public TableTest {
protected:
    void SetUp() override
    {
        TableTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_db->exec("CREATE TABLE dbo.T (Id INTEGER NOT NULL, Nombre VARCHAR(40) NULL, CONSTRAINT T_Clave1 PRIMARY KEY (Id))");
        fill("INSERT INTO T (Id, Nombre) VALUES (?, ?)", 120, [](int i) { return QVariantList{i, QString("N%1").arg(i)}; });
    }
};

TEST_P(TableBlocks, ReadsInBlocksWithProbesAtTheEdges)
{
    StatementLog log;
    TQZLTable* t = table("dbo.T");
    log.clear();
    t->Open();
    EXPECT_EQ(s(log.of("dbo.T").join("\n")), "SELECT TOP 50 * FROM dbo.T ORDER BY Id ASC");
    EXPECT_EQ(t->RecordCount(), 50);
    EXPECT_TRUE(t->Bof());

    // First while at the beginning runs nothing.
    log.clear();
    t->First();
    EXPECT_TRUE(log.statements.isEmpty());

    for (int i = 1; i < 50; ++i)
        t->Next();
    EXPECT_EQ(t->FieldByName("Id")->AsInteger(), 50);
    EXPECT_TRUE(log.statements.isEmpty());
    t->Next();
    EXPECT_EQ(s(log.of("dbo.T").join("\n")),
              "SELECT TOP 1 Id,Nombre FROM dbo.T WHERE ((Id > '50')) ORDER BY Id ASC\n"
              "SELECT TOP 1000 Id,Nombre FROM dbo.T WHERE ((Id > '50')) ORDER BY Id ASC\n"
              "SELECT Id,Nombre FROM (SELECT TOP 1 Id,Nombre      FROM dbo.T      WHERE ((Id < '51'))      ORDER BY Id "
              "DESC) AS C ORDER BY Id ASC");
    EXPECT_EQ(t->FieldByName("Id")->AsInteger(), 51);
    EXPECT_EQ(t->RecordCount(), 70);
    EXPECT_FALSE(t->Bof());

    while (t->FieldByName("Id")->AsInteger() < 120)
        t->Next();
    log.clear();
    t->Next();
    EXPECT_EQ(s(log.of("dbo.T").join("\n")), "SELECT TOP 1 Id,Nombre FROM dbo.T WHERE ((Id > '120')) ORDER BY Id ASC");
    EXPECT_TRUE(t->Eof());
    EXPECT_EQ(t->FieldByName("Id")->AsInteger(), 120);
    log.clear();
    t->Next();
    t->Last();
    EXPECT_TRUE(log.statements.isEmpty());
    EXPECT_TRUE(t->Eof());

    // Back over the edge of the block: the block before the current row.
    while (t->FieldByName("Id")->AsInteger() > 51)
        t->Prior();
    log.clear();
    t->Prior();
    EXPECT_EQ(s(log.of("dbo.T").join("\n")),
              "SELECT Id,Nombre FROM (SELECT TOP 1 Id,Nombre      FROM dbo.T      WHERE ((Id < '51'))      ORDER BY Id "
              "DESC) AS C ORDER BY Id ASC\n"
              "SELECT Id,Nombre FROM (SELECT TOP 1000 Id,Nombre      FROM dbo.T      WHERE ((Id < '51'))      ORDER BY Id "
              "DESC) AS C ORDER BY Id ASC\n"
              "SELECT TOP 1 Id,Nombre FROM dbo.T WHERE ((Id > '50')) ORDER BY Id ASC");
    EXPECT_EQ(t->FieldByName("Id")->AsInteger(), 50);
    EXPECT_EQ(t->RecordCount(), 50);
    EXPECT_FALSE(t->Eof());

    // Last and First read their blocks.
    log.clear();
    t->Last();
    EXPECT_EQ(s(log.of("dbo.T").join("\n")),
              "SELECT Id,Nombre FROM (SELECT TOP 50 Id,Nombre      FROM dbo.T      ORDER BY Id DESC) AS C ORDER BY Id ASC");
    EXPECT_EQ(t->FieldByName("Id")->AsInteger(), 120);
    EXPECT_TRUE(t->Eof());
    log.clear();
    t->First();
    EXPECT_EQ(s(log.of("dbo.T").join("\n")), "SELECT TOP 50 Id,Nombre FROM dbo.T ORDER BY Id ASC");
    EXPECT_TRUE(t->Bof());
    EXPECT_FALSE(t->Eof());
}

TEST_P(TableBlocks, WalksEveryRowOnceEachWay)
{
    TQZLTable* t = table("dbo.T");
    t->Open();
    QList<int> ida, vuelta;
    while (!t->Eof()) {
        ida << t->FieldByName("Id")->AsInteger();
        t->Next();
    }
    t->Last();
    while (!t->Bof()) {
        vuelta.prepend(t->FieldByName("Id")->AsInteger());
        t->Prior();
    }
    QList<int> todos;
    for (int i = 1; i <= 120; ++i)
        todos << i;
    EXPECT_EQ(ida, todos);
    EXPECT_EQ(vuelta, todos);
}

// NULL sorts first, as on SQL Server, whichever backend runs the blocks.
TEST_P(TableBlocks, WalksAColumnHoldingNullsInTheSameOrderBothWays)
{
    m_db->exec("UPDATE T SET Nombre = NULL WHERE Id IN (3, 60, 119)");
    QList<int> esperado = {3, 60, 119};
    QList<int> resto;
    for (int i = 1; i <= 120; ++i)
        if (i != 3 && i != 60 && i != 119)
            resto << i;
    std::sort(resto.begin(), resto.end(),
              [](int a, int b) { return db::CompareText(QString("N%1").arg(a), QString("N%1").arg(b)) < 0; });
    esperado << resto;
    TQZLTable* t = table("dbo.T");
    t->SetIndexFieldNames("Nombre;Id");
    t->Open();
    QList<int> ida, vuelta;
    while (!t->Eof()) {
        ida << t->FieldByName("Id")->AsInteger();
        t->Next();
    }
    t->Last();
    while (!t->Bof()) {
        vuelta.prepend(t->FieldByName("Id")->AsInteger());
        t->Prior();
    }
    EXPECT_EQ(ida, esperado);
    // Walking back from the last block, the block before is found by key
    // comparisons, which no NULL key meets (on SQL Server as well): the rows
    // without a name stay behind, the others come in the same order.
    EXPECT_EQ(vuelta, resto);
}

TEST_P(TableBlocks, AnEmptyResultOpensAtBothEndsAndBookmarksGoBackByKey)
{
    TQZLTable* t = table("dbo.T");
    t->SetFiltroWHERE("Id > 500");
    t->SetFiltered(true);
    t->Open();
    EXPECT_TRUE(t->Bof());
    EXPECT_TRUE(t->Eof());
    EXPECT_TRUE(t->IsEmpty());
    t->SetFiltered(false);
    EXPECT_EQ(t->RecordCount(), 50);

    ASSERT_TRUE(t->FindKey({77}));
    const QString texto = t->BookMark();
    EXPECT_EQ(s(texto), "TQZLTable77\r\n");
    const TBookmark marca = t->GetBookmark();
    t->First();
    t->SetBookMark(texto);
    EXPECT_EQ(t->FieldByName("Id")->AsInteger(), 77);
    t->Close();
    t->Open();
    t->GotoBookmark(marca);
    EXPECT_EQ(t->FieldByName("Id")->AsInteger(), 77);

    // A one-row table refreshes without searching its key again.
    t->SetRange({5}, {5});
    StatementLog log;
    t->Refresh();
    EXPECT_EQ(s(log.of("dbo.T").join("\n")), "SELECT TOP 50 Id,Nombre FROM dbo.T WHERE ((Id = '5')) ORDER BY Id ASC");
    EXPECT_EQ(t->FieldByName("Id")->AsInteger(), 5);
}

// Deleting the last row held: the following row is in the next block.
TEST_P(TableBlocks, DeletingTheLastRowHeldStandsOnTheFollowingKey)
{
    TQZLTable* t = table("dbo.T");
    t->Open();
    while (t->FieldByName("Id")->AsInteger() < 50)
        t->Next();
    ASSERT_EQ(t->RecordCount(), 50);
    t->Delete();
    EXPECT_EQ(t->FieldByName("Id")->AsInteger(), 51);
    EXPECT_FALSE(t->Eof());
    t->Prior();
    EXPECT_EQ(t->FieldByName("Id")->AsInteger(), 49);
    QList<int> ida;
    for (t->First(); !t->Eof(); t->Next())
        ida << t->FieldByName("Id")->AsInteger();
    QList<int> esperado;
    for (int i = 1; i <= 120; ++i)
        if (i != 50)
            esperado << i;
    EXPECT_EQ(ida, esperado);

    // The last row of the table leaves the one before, the end of the table.
    t->Last();
    t->Delete();
    EXPECT_EQ(t->FieldByName("Id")->AsInteger(), 119);
    t->Next();
    EXPECT_TRUE(t->Eof());
    EXPECT_EQ(t->FieldByName("Id")->AsInteger(), 119);
}

// A descending key walked in blocks: every row once, in its order, both ways.
TEST_P(TableBlocks, ADescendingKeyIsWalkedInBlocks)
{
    QList<int> esperado;
    for (int i = 120; i >= 1; --i)
        esperado << i;
    TQZLTable* t = table("dbo.T");
    t->NumRegistrosBloqueInicial = "7";
    t->SetDescendingFields("Id");
    t->Open();
    QList<int> ida, vuelta;
    for (int n = 0; !t->Eof() && n < 500; ++n) {
        ida << t->FieldByName("Id")->AsInteger();
        t->Next();
    }
    EXPECT_EQ(ida, esperado);
    t->Last();
    for (int n = 0; !t->Bof() && n < 500; ++n) {
        vuelta.prepend(t->FieldByName("Id")->AsInteger());
        t->Prior();
    }
    EXPECT_EQ(vuelta, esperado);

    // A key search reads the block from the key in the same order.
    ASSERT_TRUE(t->FindKey({60}));
    t->Next();
    EXPECT_EQ(t->FieldByName("Id")->AsInteger(), 59);
    t->FindNearest({200});
    EXPECT_EQ(t->FieldByName("Id")->AsInteger(), 120);
    t->FindNearest({0});
    EXPECT_EQ(t->FieldByName("Id")->AsInteger(), 1);
}

VOSKELT_DB_BACKENDS(TableBlocks);

// ---------------------------------------------------------------------------------------------

// A date key that holds a time of day: the row after it is found from all
// the key holds.
class TableDateKeys : public TableTest {
protected:
    // Two operators' punches on one day, some a fraction of a second apart;
    // the table's last key holds one too.
    void fichajes()
    {
        m_db->exec("CREATE TABLE dbo.FICHAJE (CodigoOperario INTEGER NOT NULL, Fecha DATETIME NOT NULL, "
                   "CONSTRAINT FICHAJE_Clave1 PRIMARY KEY (CodigoOperario, Fecha))");
        const QList<QPair<int, QTime>> filas = {{7, QTime(8, 30, 15)},      {7, QTime(8, 30, 15, 250)},
                                                {7, QTime(8, 30, 15, 500)}, {7, QTime(8, 30, 16, 125)},
                                                {8, QTime(0, 0, 0, 5)},     {8, QTime(0, 0, 1, 125)}};
        fill("INSERT INTO FICHAJE (CodigoOperario, Fecha) VALUES (?, ?)", int(filas.size()),
             [&](int i) { return QVariantList{filas[i - 1].first, QDateTime(dia, filas[i - 1].second)}; });
    }
    static QString clave(TQZLTable* t)
    {
        return t->FieldByName("CodigoOperario")->AsString() + " " +
               FormatDateTime("hh:nn:ss.zzz", t->FieldByName("Fecha")->AsDateTime());
    }
    void keysInOtherFormsAreWalkedOnceInTimeOrder(bool olderFile);
    const QDate dia{2024, 3, 16};
};

TEST_P(TableDateKeys, ADateKeyWithATimeOfDayIsWalkedOnce)
{
    m_db->exec("CREATE TABLE dbo.FICHAJE (CodigoOperario INTEGER NOT NULL, Fecha DATETIME NOT NULL, "
               "CONSTRAINT FICHAJE_Clave1 PRIMARY KEY (CodigoOperario, Fecha))");
    // The last key of the table, and the key before the last operator's
    // first one, hold a time of day.
    const QList<QPair<int, QDateTime>> filas = {{7, QDateTime(QDate(2024, 3, 15), QTime(0, 0))},
                                                {7, QDateTime(QDate(2024, 3, 16), QTime(8, 30))},
                                                {7, QDateTime(QDate(2024, 3, 16), QTime(8, 30, 15))},
                                                {8, QDateTime(QDate(2024, 3, 16), QTime(8, 30))},
                                                {8, QDateTime(QDate(2024, 3, 16), QTime(8, 30, 15))}};
    fill("INSERT INTO FICHAJE (CodigoOperario, Fecha) VALUES (?, ?)", int(filas.size()),
         [&](int i) { return QVariantList{filas[i - 1].first, filas[i - 1].second}; });
    const std::string esperado = "7 15/03/2024, 7 16/03/2024 08:30:00, 7 16/03/2024 08:30:15, "
                                 "8 16/03/2024 08:30:00, 8 16/03/2024 08:30:15";
    TQZLTable* t = table("dbo.FICHAJE");
    t->NumRegistrosBloqueInicial = "1";
    t->Open();
    auto clave = [t] { return t->FieldByName("CodigoOperario")->AsString() + " " + t->FieldByName("Fecha")->AsString(); };
    QStringList ida, vuelta;
    for (int n = 0; !t->Eof() && n < 20; ++n) {
        ida << clave();
        t->Next();
    }
    EXPECT_EQ(s(ida.join(", ")), esperado);
    t->Last();
    for (int n = 0; !t->Bof() && n < 20; ++n) {
        vuelta.prepend(clave());
        t->Prior();
    }
    EXPECT_EQ(s(vuelta.join(", ")), esperado);
}

// Keys a fraction of a second apart: the row after (or before) the current
// one is found from all the key holds, in a SQL date format with or without
// a time of day, and the walk ends.
TEST_P(TableDateKeys, KeysAFractionOfASecondApartAreWalkedOnceEachWay)
{
    fichajes();
    const std::string esperado = "7 08:30:15.000, 7 08:30:15.250, 7 08:30:15.500, 7 08:30:16.125, "
                                 "8 00:00:00.005, 8 00:00:01.125";
    for (const char* formato : {"dd/mm/yyyy", "yyyy-mm-dd hh:nn:ss"}) {
        database->SetFormatoFechaSQL(formato);
        TQZLTable* t = table("dbo.FICHAJE");
        t->NumRegistrosBloqueInicial = "1";
        t->Open();
        QStringList ida, vuelta;
        for (int n = 0; !t->Eof() && n < 20; ++n) {
            ida << clave(t);
            t->Next();
        }
        EXPECT_EQ(s(ida.join(", ")), esperado) << formato;
        t->Last();
        for (int n = 0; !t->Bof() && n < 20; ++n) {
            vuelta.prepend(clave(t));
            t->Prior();
        }
        EXPECT_EQ(s(vuelta.join(", ")), esperado) << formato;
        delete t;
    }
}

// Every way back to a row by its key finds the row a fraction of a second
// holds, not the one of the whole second: bookmarks (text and dataset), a
// key search, Locate on the index and a range, each from another block.
TEST_P(TableDateKeys, AKeyWithFractionsOfASecondLeadsBackToItsRow)
{
    fichajes();
    const QDateTime t250(dia, QTime(8, 30, 15, 250)), t500(dia, QTime(8, 30, 15, 500));
    for (const char* formato : {"dd/mm/yyyy", "yyyy-mm-dd hh:nn:ss"}) {
        database->SetFormatoFechaSQL(formato);
        TQZLTable* t = table("dbo.FICHAJE");
        t->NumRegistrosBloqueInicial = "1";
        t->Open();
        t->Next();
        t->Next();
        ASSERT_EQ(s(clave(t)), "7 08:30:15.500") << formato;
        const QString texto = t->BookMark();
        EXPECT_EQ(s(texto), "TQZLTable7\r\n16/03/2024 08:30:15.500\r\n") << formato;
        const TBookmark marca = t->GetBookmark();
        t->First();
        t->SetBookMark(texto);
        EXPECT_EQ(s(clave(t)), "7 08:30:15.500") << formato << " text bookmark";
        t->First();
        t->GotoBookmark(marca);
        EXPECT_EQ(s(clave(t)), "7 08:30:15.500") << formato << " bookmark";

        t->First();
        EXPECT_TRUE(t->FindKey({7, t250})) << formato;
        EXPECT_EQ(s(clave(t)), "7 08:30:15.250") << formato << " FindKey";
        t->First();
        EXPECT_TRUE(t->Locate("CodigoOperario;Fecha", VarArrayOf({7, t500}))) << formato;
        EXPECT_EQ(s(clave(t)), "7 08:30:15.500") << formato << " Locate";

        t->SetRange({7, t250}, {7, t500});
        QStringList rango;
        for (t->First(); !t->Eof(); t->Next())
            rango << clave(t);
        EXPECT_EQ(s(rango.join(", ")), "7 08:30:15.250, 7 08:30:15.500") << formato << " range";
        delete t;
    }
}

// Punches another program wrote in the other forms SQLite's date functions
// read (fractions of any length, a "T" before the time, no seconds, a date
// alone; on PostgreSQL the same texts as literals): the walk, in blocks of
// one row and of a thousand, visits each row once and in time order both
// ways, and the bookmark of every row leads back to it.
// olderFile: on SQLite the table as the program declared it before its
// date-time columns took their collation, and the file opened anew (which
// gives the columns their collation).
void TableDateKeys::keysInOtherFormsAreWalkedOnceInTimeOrder(bool olderFile)
{
    m_db->exec("CREATE TABLE dbo.FICHAJE (CodigoOperario INTEGER NOT NULL, Fecha DATETIME NOT NULL, "
               "CONSTRAINT FICHAJE_Clave1 PRIMARY KEY (CodigoOperario, Fecha))");
    const QList<QPair<int, const char*>> filas = {
        {7, "2024-03-16 08:30:16.000"}, {7, "2024-03-16T08:30:17"},  {7, "2024-03-16 08:30:14.000"},
        {7, "2024-03-16 08:31"},        {7, "2024-03-16 08:30:15.7500"}, {7, "2024-03-17"},
        {7, "2024-03-16T08:30:15.5"},   {7, "2024-03-16 08:30:15.000"}, {8, "2024-03-16 08:30:14.000"}};
    if (GetParam().backend == db::Backend::SQLite) {
        // As the sqlite3 shell with the program's extension writes them.
        sqlite3* otro = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(m_dir.path() + u'/' + m_dbName + QStringLiteral(".db")).constData(), &otro),
                  SQLITE_OK);
        ASSERT_EQ(db::sqlitetext::registerTextFunctions(otro), SQLITE_OK);
        if (olderFile) {
            sqlite3_stmt* st = nullptr;
            ASSERT_EQ(sqlite3_prepare_v2(otro, "SELECT sql FROM sqlite_master WHERE name = 'FICHAJE'", -1, &st, nullptr),
                      SQLITE_OK);
            ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
            const QByteArray create = QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))).replace(" COLLATE VKDT", "");
            sqlite3_finalize(st);
            ASSERT_EQ(sqlite3_exec(otro, "DROP TABLE FICHAJE", nullptr, nullptr, nullptr), SQLITE_OK);
            ASSERT_EQ(sqlite3_exec(otro, create.constData(), nullptr, nullptr, nullptr), SQLITE_OK) << create.constData();
        }
        for (const auto& [codigo, fecha] : filas) {
            const QByteArray sql = QStringLiteral("INSERT INTO FICHAJE (CodigoOperario, Fecha) VALUES (%1, '%2')")
                                       .arg(codigo)
                                       .arg(QLatin1String(fecha))
                                       .toUtf8();
            EXPECT_EQ(sqlite3_exec(otro, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(otro);
        }
        sqlite3_close(otro);
        if (olderFile) {
            // the file opened anew: the last connection on it closed first
            m_db.reset();
            database->Close();
            database->Open();
            m_db = openConnection(m_dbName);
        }
    } else {
        for (const auto& [codigo, fecha] : filas)
            m_db->exec(QStringLiteral("INSERT INTO FICHAJE (CodigoOperario, Fecha) VALUES (%1, '%2')")
                           .arg(codigo)
                           .arg(QLatin1String(fecha)));
    }
    const std::string esperado = "7 16 08:30:14.000, 7 16 08:30:15.000, 7 16 08:30:15.500, 7 16 08:30:15.750, "
                                 "7 16 08:30:16.000, 7 16 08:30:17.000, 7 16 08:31:00.000, 7 17 00:00:00.000, "
                                 "8 16 08:30:14.000";
    auto clave = [](TQZLTable* t) {
        return t->FieldByName("CodigoOperario")->AsString() + " " +
               FormatDateTime("dd hh:nn:ss.zzz", t->FieldByName("Fecha")->AsDateTime());
    };
    for (const char* bloque : {"1", "1000"}) {
        TQZLTable* t = table("dbo.FICHAJE");
        t->NumRegistrosBloqueInicial = bloque;
        t->Open();
        QStringList ida, vuelta, marcas;
        for (int n = 0; !t->Eof() && n < 20; ++n) {
            ida << clave(t);
            marcas << t->BookMark();
            t->Next();
        }
        EXPECT_EQ(s(ida.join(", ")), esperado) << bloque;
        t->Last();
        for (int n = 0; !t->Bof() && n < 20; ++n) {
            vuelta.prepend(clave(t));
            t->Prior();
        }
        EXPECT_EQ(s(vuelta.join(", ")), esperado) << bloque;
        for (int i = 0; i < marcas.size() && i < ida.size(); ++i) {
            t->First();
            t->SetBookMark(marcas[i]);
            EXPECT_EQ(s(clave(t)), s(ida[i])) << bloque << " bookmark " << s(marcas[i]);
            t->Last();
            t->SetBookMark(marcas[i]);
            EXPECT_EQ(s(clave(t)), s(ida[i])) << bloque << " bookmark from the end " << s(marcas[i]);
        }
        delete t;
    }
}

TEST_P(TableDateKeys, KeysWrittenByAnotherProgramInOtherFormsAreWalkedOnceInTimeOrder)
{
    keysInOtherFormsAreWalkedOnceInTimeOrder(false);
}

// SQLite only: PostgreSQL's date-time columns never held texts.
TEST_P(TableDateKeys, KeysInOtherFormsOfAFileMadeBeforeTheirCollationAreWalkedOnceInTimeOrder)
{
    if (GetParam().backend != db::Backend::SQLite)
        GTEST_SKIP() << "PostgreSQL's date-time columns are timestamps";
    keysInOtherFormsAreWalkedOnceInTimeOrder(true);
}

VOSKELT_DB_BACKENDS(TableDateKeys);

// ---------------------------------------------------------------------------------------------

class TableTextKeys : public TableTest {};

// Keys unique as the databases compare them (without case or accents) but
// written with every mix of letter case and accents: the block reads compare
// them in SQL, the table in memory, and neither may skip or repeat one.
TEST_P(TableTextKeys, MixedCaseAndAccentedKeysAreNeitherSkippedNorRepeated)
{
    m_db->exec("CREATE TABLE dbo.CLAVES (Codigo VARCHAR(20) NOT NULL, Linea INTEGER NOT NULL, "
               "CONSTRAINT CLAVES_Clave1 PRIMARY KEY (Codigo, Linea))");
    const QStringList variantes[] = {{"a", "A", "á", "Á"}, {"e", "E", "é", "É"}, {"o", "O", "ó", "Ó"},
                                     {"n", "N", "ñ", "Ñ"}, {"u", "U", "ü", "Ú"}};
    QRandomGenerator rnd(20240315);
    QStringList codigos;
    for (int a = 0; a < 5; ++a)
        for (int b = 0; b < 5; ++b)
            for (int c = 0; c < 5; ++c)
                for (int d = 0; d < 5; ++d) {
                    QString k;
                    for (int letra : {a, b, c, d})
                        k += variantes[letra][int(rnd.bounded(4))];
                    codigos << k;
                }
    // 625 codes, two lines each: blocks end inside the lines of one code.
    fill("INSERT INTO CLAVES (Codigo, Linea) VALUES (?, ?)", 1250,
         [&](int i) { return QVariantList{codigos[(i - 1) / 2], (i - 1) % 2 + 1}; });
    QStringList esperado;
    for (const QVariantList& r : m_db->exec("SELECT Codigo, Linea FROM CLAVES ORDER BY Codigo, Linea").rows)
        esperado << r[0].toString() + "/" + r[1].toString();
    // The database's order is the order of the shared comparison.
    QStringList ordenados = codigos;
    std::sort(ordenados.begin(), ordenados.end(), db::TextLess());
    for (int i = 0; i < ordenados.size(); ++i)
        ASSERT_EQ(s(esperado[2 * i].section('/', 0, 0)), s(ordenados[i])) << i;

    TQZLTable* t = table("dbo.CLAVES");
    t->NumRegistrosBloqueInicial = "7";
    t->Open();
    QStringList ida;
    while (!t->Eof()) {
        ida << t->FieldByName("Codigo")->AsString() + "/" + t->FieldByName("Linea")->AsString();
        t->Next();
    }
    EXPECT_EQ(ida, esperado);
    t->Last();
    QStringList vuelta;
    while (!t->Bof()) {
        vuelta.prepend(t->FieldByName("Codigo")->AsString() + "/" + t->FieldByName("Linea")->AsString());
        t->Prior();
    }
    EXPECT_EQ(vuelta, esperado);

    // A key searched in other letters and accents is the same key.
    const QString buscado = db::FoldText(codigos[300]).toUpper();
    ASSERT_TRUE(t->FindKey({buscado, 2}));
    EXPECT_EQ(s(t->FieldByName("Codigo")->AsString()), s(codigos[300]));
    EXPECT_EQ(t->FieldByName("Linea")->AsInteger(), 2);
}

VOSKELT_DB_BACKENDS(TableTextKeys);

// ---------------------------------------------------------------------------------------------


// A table of 10,000 rows reached through the plain dataset and through a grid.
class TableThroughTheDataSet : public TableTest {
protected:
    static constexpr int kRows = 10000;
    void SetUp() override
    {
        TableTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_db->exec("CREATE TABLE dbo.T (Id INTEGER NOT NULL, Nombre VARCHAR(40) NULL, CONSTRAINT T_Clave1 PRIMARY KEY (Id))");
        constexpr int kBatch = 200;
        QStringList marks;
        for (int j = 0; j < kBatch; ++j)
            marks << "(?, ?)";
        const QString insert = "INSERT INTO T (Id, Nombre) VALUES " + marks.join(", ");
        m_db->beginTransaction();
        for (int i = 1; i <= kRows; i += kBatch) {
            QVariantList params;
            for (int j = i; j < i + kBatch; ++j)
                params << j << QString("N%1").arg(j);
            m_db->exec(insert, params);
        }
        m_db->commit();
        t = table("dbo.T");
    }
    int id() const { return t->FieldByName("Id")->AsInteger(); }
    TQZLTable* t = nullptr;
};

TEST_P(TableThroughTheDataSet, APlainDataSetWalksTheWholeTableBothWays)
{
    t->Loaded();
    t->Open();
    TDataSet* ds = t;
    int seen = 0, previous = 0;
    bool inOrder = true;
    for (ds->First(); !ds->Eof(); ds->Next()) {
        inOrder = inOrder && id() == previous + 1;
        previous = id();
        ++seen;
    }
    EXPECT_EQ(seen, kRows);
    EXPECT_TRUE(inOrder);
    seen = 0;
    for (ds->Last(); !ds->Bof(); ds->Prior()) {
        inOrder = inOrder && id() == previous;
        --previous;
        ++seen;
    }
    EXPECT_EQ(seen, kRows);
    EXPECT_TRUE(inOrder);

    // A bookmark of a row in another block goes back to it by its key.
    ds->Last();
    const TBookmark last = ds->GetBookmark();
    ds->First();
    ASSERT_EQ(ds->RecordCount(), 50);
    ds->GotoBookmark(last);
    EXPECT_EQ(id(), kRows);
}

TEST_P(TableThroughTheDataSet, AGridScrollsToTheLastRow)
{
    auto* source = new TQZLDataSource(form.get());
    source->SetDataSet(t);
    source->Loaded();
    t->Loaded();
    auto* grid = new TDBGrid(form.get());
    grid->SetDataSource(source);
    source->SetMyGrid(grid);
    form->resize(400, 600);
    grid->setGeometry(0, 0, 400, 600);
    form->show();
    TDataSetModel* model = grid->Model();
    t->Open();
    QApplication::processEvents();
    ASSERT_EQ(model->rowCount(), 50);

    // The tester asks for more rows itself, as any view may.
    StatementLog log;
    ModelWarnings warnings;
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::Warning);
    for (int i = 0; i < 200 && model->canFetchMore(QModelIndex()); ++i) {
        grid->scrollToBottom();
        QApplication::processEvents();
    }
    EXPECT_EQ(model->rowCount(), kRows);
    EXPECT_FALSE(model->canFetchMore(QModelIndex()));
    EXPECT_EQ(s(model->data(model->index(kRows - 1, 0)).toString()), "10000");
    const QStringList reads = log.of("dbo.T");
    // Blocks of 1,000 rows after the last row held, until one comes back short.
    ASSERT_EQ(reads.size(), 10);
    for (int i = 0; i < reads.size(); ++i)
        EXPECT_EQ(s(reads[i]), s(QString("SELECT TOP 1000 Id,Nombre FROM dbo.T WHERE ((Id > '%1')) ORDER BY Id ASC")
                                      .arg(50 + 1000 * i)));
    // The cursor stayed on the first row meanwhile.
    EXPECT_EQ(id(), 1);

    // Choosing the last row puts the table on it; the table goes on from there.
    grid->setCurrentIndex(model->index(kRows - 1, 0));
    EXPECT_EQ(id(), kRows);
    t->Next();
    EXPECT_TRUE(t->Eof());
    t->Prior();
    EXPECT_EQ(id(), kRows - 1);
    EXPECT_TRUE(warnings.messages().isEmpty()) << s(warnings.messages().join("\n"));
}

VOSKELT_DB_BACKENDS(TableThroughTheDataSet);
