/*
 * Runs SQL Server statements through a db connection on the backends the suite is instantiated
 * for, and expects the same rows, column descriptions and catalogue answers from them. The fixture
 * supplies the open connection m_db, the database names and createOperario(), which the tests that
 * need the OPERARIO table call first. The first tests cover translated statements and the
 * catalogue views; the later ones cover indexes(), whose answers are remembered by the connection
 * and must follow schema changes, undone work and explicit refreshes. The last one checks that a
 * connection serves one thread only.
 */
#include "DbTestSupport.h"

#include "platform/db/TextCollation.h"

#include <QDateTime>
#include <utility>
#include <stdexcept>
#include <thread>

using namespace db;
using dbtest::DbTest;

namespace {

// Takes one column of a result as texts, in row order. QVariantList::value() gives an invalid
// variant for an index past the end, so a short row adds an empty text instead of stopping the
// test.
QStringList columnOf(const Result& r, int c)
{
    QStringList out;
    for (const auto& row : r.rows)
        out << row.value(c).toString();
    return out;
}

}  // namespace

// TEST_P ties its tests to a fixture class by name, so this empty class gives the file a suite of
// its own while everything it uses comes from DbTest.
class ConnectionTest : public DbTest {};

TEST_P(ConnectionTest, CreatesTableOfTheStructureFilesAndDescribesItUnderSqlServerNames)
{
    createOperario();
    // The date texts are month first: 12/30/2024 has no reading with the day first. A time alone
    // is stored on the day 12/30/1899, and the checks below expect that day back with it.
    m_db->exec(QStringLiteral("INSERT INTO OPERARIO (CodigoOperario, Nombre, Categoria, Importe, FechaAlta, HoraEntrada) "
                              "VALUES ('0001', 'Ana', 2, 12.5, '12/30/2024 08:15:00', '12/30/1899 07:30:00')"));
    EXPECT_EQ(m_db->lastIdentity().toInt(), 1);
    m_db->exec(QStringLiteral("INSERT INTO OPERARIO (CodigoOperario, Nombre) VALUES ('0002', 'Luis')"));
    EXPECT_EQ(m_db->lastIdentity().toInt(), 2);
    // The identity must be readable both through the method and as SQL; both answer for the last
    // insert, so 2 here and no longer 1.
    EXPECT_EQ(m_db->exec(QStringLiteral("SELECT @@IDENTITY")).rows.value(0).value(0).toInt(), 2);

    // TOP, the dbo. prefix and the NOLOCK hint are SQL Server syntax that a backend without them
    // has to be spared, with the rows and their order unchanged.
    const Result r = m_db->exec(QStringLiteral("SELECT TOP 50 * FROM dbo.OPERARIO WITH (NOLOCK) ORDER BY CodigoOperario ASC"));
    ASSERT_EQ(r.rows.size(), 2);
    QStringList names, types;
    for (const Column& c : r.columns) {
        names << c.name;
        types << c.typeName;
    }
    // The order is that of the table's declaration. The checks by position rely on it: 0 is
    // CodigoOperario, 4 Importe and 7 Id.
    EXPECT_EQ(names.join(u','), QStringLiteral("CodigoOperario,Nombre,Categoria,Horas,Importe,FechaAlta,HoraEntrada,Id,Foto,Notas"));
    EXPECT_EQ(types.join(u','), QStringLiteral("varchar,varchar,smallint,int,decimal,datetime,datetime,int,image,text"));
    EXPECT_EQ(r.columns[0].size, 10);
    EXPECT_EQ(r.columns[4].precision, 28);
    EXPECT_EQ(r.columns[4].scale, 8);
    EXPECT_TRUE(r.columns[7].identity);
    EXPECT_EQ(r.value(0, u"Nombre").toString(), QStringLiteral("Ana"));
    EXPECT_DOUBLE_EQ(r.value(0, u"Importe").toDouble(), 12.5);
    EXPECT_EQ(r.value(0, u"FechaAlta").toDateTime(), QDateTime(QDate(2024, 12, 30), QTime(8, 15)));
    EXPECT_EQ(r.value(0, u"HoraEntrada").toDateTime(), QDateTime(QDate(1899, 12, 30), QTime(7, 30)));
    // defaults: the zero date, 0, the empty text
    EXPECT_EQ(r.value(1, u"FechaAlta").toDateTime(), QDateTime(QDate(1899, 12, 30), QTime(0, 0)));
    // Row 1 is Luis, whose insert named only two columns; what is read here comes from the column
    // defaults, and Foto, which has none, stays null.
    EXPECT_EQ(r.value(1, u"Horas").toInt(), 0);
    EXPECT_EQ(r.value(1, u"Notas").toString(), QString());
    EXPECT_TRUE(r.value(1, u"Foto").isNull());

    // names as the statement wrote them
    const Result w = m_db->exec(QStringLiteral("SELECT codigooperario, O.NOMBRE AS NombreOperario, COUNT(*) AS Total "
                                               "FROM OPERARIO O GROUP BY codigooperario, O.NOMBRE"));
    // The table declares CodigoOperario, but the statement asked for codigooperario, and callers
    // look columns up by the name they wrote.
    EXPECT_EQ(w.columns[0].name, QStringLiteral("codigooperario"));
    EXPECT_EQ(w.columns[1].name, QStringLiteral("NombreOperario"));
    EXPECT_EQ(w.columns[2].name, QStringLiteral("Total"));
    // An expression without a name (SQL Server gives it none) is named as
    // written, blanks made one: never by the backend ("sum", "?column?") nor
    // by the translation ("vk_decsum(Importe)"); a literal in it as written,
    // also when the statement's shape was translated for another one.
    const std::pair<QString, QString> literales[] = {{QStringLiteral("'Ana'"), QStringLiteral("2")},
                                                     {QStringLiteral("'O''Brien'"), QStringLiteral("3")}};
    // Both passes send a statement of the same shape with other literals. If the names were kept
    // from the first pass, the second would show 'Ana' and 2 where 'O''Brien' and 3 belong.
    for (const auto& [texto, numero] : literales) {
        const Result x = m_db->exec(QStringLiteral("SELECT TOP 10 SUM(Importe), COUNT(*),\n  ISNULL(Nombre, %1) + 'x',"
                                                   " MAX(Importe) * %2, SUM(Importe) AS Total FROM OPERARIO GROUP BY Nombre")
                                        .arg(texto, numero));
        QStringList names;
        for (const Column& col : x.columns)
            names << col.name;
        EXPECT_EQ(names.join(QStringLiteral(" | ")).toStdString(),
                  QStringLiteral("SUM(Importe) | COUNT(*) | ISNULL(Nombre, %1) + 'x' | MAX(Importe) * %2 | Total")
                      .arg(texto, numero)
                      .toStdString());
    }

    const Result u = m_db->exec(QStringLiteral("UPDATE OPERARIO SET Horas = Horas + 1 WHERE Nombre <> ''"));
    EXPECT_EQ(u.rowsAffected, 2);

    // The other types of the structure files, reported back as SQL Server
    // reports them (SYSCOLUMNS gives a national text's length in bytes).
    m_db->exec(QStringLiteral("CREATE TABLE dbo.ARTICULO (Codigo VARCHAR(10) DEFAULT '', Texto NVARCHAR(20) DEFAULT '', "
                              "Huella VARBINARY(16) , Cambio DECIMAL(28,12) DEFAULT 0, CONSTRAINT ARTICULO_Clave1 PRIMARY "
                              "KEY (Codigo))"));
    // The length is given because the second byte is zero: built from the bare literal, the array
    // would end after one byte. The value travels as a bound parameter and must come back with its
    // three bytes intact.
    const QByteArray bytes("\x01\x00\xff", 3);
    m_db->exec(QStringLiteral("INSERT INTO ARTICULO (Codigo, Texto, Huella, Cambio) VALUES ('A', N'Ñandú', ?, "
                              "1.123456789012)"), {bytes});
    const Result a = m_db->exec(QStringLiteral("SELECT * FROM ARTICULO"));
    QStringList described;
    for (const Column& c : a.columns)
        described << QStringLiteral("%1(%2,%3)").arg(c.typeName).arg(c.size).arg(c.scale);
    // For a text the size is in characters, so NVARCHAR(20) gives 20. For the decimal it is the
    // bytes of storage: DECIMAL(28,12) gives 13, not its precision of 28.
    EXPECT_EQ(described.join(u' '), QStringLiteral("varchar(10,0) nvarchar(20,0) varbinary(16,0) decimal(13,12)"));
    EXPECT_EQ(a.value(0, u"Texto").toString(), QStringLiteral("Ñandú"));
    EXPECT_EQ(a.value(0, u"Huella").toByteArray(), bytes);
    EXPECT_DOUBLE_EQ(a.value(0, u"Cambio").toDouble(), 1.123456789012);
    const Result sc = m_db->exec(QStringLiteral("SELECT C.name, T.name, C.length FROM SYSCOLUMNS C   JOIN SYSOBJECTS O ON "
                                                "C.id = O.id   JOIN SYSTYPES T ON C.xtype = T.xtype   WHERE O.Name = "
                                                "'ARTICULO'  ORDER BY C.id"));
    QStringList catalog;
    for (const auto& row : sc.rows)
        catalog << row[1].toString() + u'/' + row[2].toString();
    // Here the national text counts two bytes a character, 20 * 2 = 40, unlike the 20 in the
    // result's own description above. C.id is the same for the four columns, so they must come in
    // declared order without further sorting.
    EXPECT_EQ(catalog.join(u' '), QStringLiteral("varchar/10 nvarchar/40 varbinary/16 decimal/13"));
}

TEST_P(ConnectionTest, KeyedTableStatementsOfTheBlockReader)
{
    createOperario();
    // The codes are padded to four digits, 7 becoming "0007", so that their order as texts is also
    // their order as numbers. The blocks below, cut at codes like '0050', count on that.
    for (int i = 1; i <= 120; ++i)
        m_db->exec(QStringLiteral("INSERT INTO OPERARIO (CodigoOperario, Nombre) VALUES (?, ?)"),
                   {QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0')), QStringLiteral("N%1").arg(i)});
    // first block
    Result r = m_db->exec(QStringLiteral("SELECT TOP 50 CodigoOperario,Nombre FROM dbo.OPERARIO ORDER BY CodigoOperario ASC"));
    ASSERT_EQ(r.rows.size(), 50);
    EXPECT_EQ(r.rows.last().value(0).toString(), QStringLiteral("0050"));
    // next block from the 50th row
    r = m_db->exec(QStringLiteral("SELECT TOP 1000 CodigoOperario,Nombre FROM dbo.OPERARIO WHERE ((CodigoOperario > '0050')) "
                                  "ORDER BY CodigoOperario ASC"));
    // Codes 0051 to 0120 remain, which makes 70 rows, fewer than the 1000 asked for.
    EXPECT_EQ(r.rows.size(), 70);
    // last block: a derived table with TOP and the opposite order
    r = m_db->exec(QStringLiteral("SELECT CodigoOperario,Nombre FROM (SELECT TOP 50 CodigoOperario,Nombre      FROM "
                                  "dbo.OPERARIO      ORDER BY CodigoOperario DESC) AS C ORDER BY CodigoOperario ASC"));
    ASSERT_EQ(r.rows.size(), 50);
    // The inner select takes 0120 down to 0071 and the outer one turns them round. A first row of
    // 0001 would mean that TOP was applied after the outer order, or not at all.
    EXPECT_EQ(r.rows.first().value(0).toString(), QStringLiteral("0071"));
    EXPECT_EQ(r.columns[0].name, QStringLiteral("CodigoOperario"));
    // prior block
    r = m_db->exec(QStringLiteral("SELECT CodigoOperario,Nombre FROM (SELECT TOP 1000 CodigoOperario,Nombre      FROM "
                                  "dbo.OPERARIO      WHERE ((CodigoOperario < '0051'))           AND (Nombre <> '')      "
                                  "ORDER BY CodigoOperario DESC) AS C ORDER BY CodigoOperario ASC"));
    // The rows before '0051' are 0001 to 0050. The extra condition on Nombre drops none, as every
    // name was filled in.
    EXPECT_EQ(r.rows.size(), 50);
    // whole result and no rows
    EXPECT_EQ(m_db->exec(QStringLiteral("SELECT TOP 100 PERCENT * FROM dbo.OPERARIO ORDER BY 1 ASC")).rows.size(), 120);
    r = m_db->exec(QStringLiteral("SELECT TOP 0 PERCENT * FROM dbo.OPERARIO ORDER BY 1 ASC"));
    EXPECT_EQ(r.rows.size(), 0);
    // A statement that asks for no rows still has to describe its columns, so that a caller can
    // learn the table's layout from it.
    EXPECT_EQ(r.columns.size(), 10);
    // ... also inside the derived table of the "last" and "prior" forms
    r = m_db->exec(QStringLiteral("SELECT CodigoOperario,Nombre FROM (SELECT TOP 100 PERCENT CodigoOperario,Nombre      FROM "
                                  "dbo.OPERARIO      ORDER BY CodigoOperario DESC) AS C ORDER BY CodigoOperario ASC"));
    ASSERT_EQ(r.rows.size(), 120);
    EXPECT_EQ(r.rows.first().value(0).toString(), QStringLiteral("0001"));
    r = m_db->exec(QStringLiteral("SELECT CodigoOperario,Nombre FROM (SELECT TOP 0 PERCENT CodigoOperario,Nombre      FROM "
                                  "dbo.OPERARIO      WHERE ((CodigoOperario < '0051'))      ORDER BY CodigoOperario DESC) AS C "
                                  "ORDER BY CodigoOperario ASC"));
    EXPECT_EQ(r.rows.size(), 0);
    EXPECT_EQ(r.columns.size(), 2);
    // the index catalogue
    r = m_db->exec(QStringLiteral(
        "SELECT I.Name, C.Name FROM SYSINDEXES I      JOIN SYSINDEXKEYS K ON I.id = K.id AND I.indid = K.indid      "
        "JOIN SYSCOLUMNS C ON I.id = C.id AND K.colid = C.colid WHERE I.Name LIKE 'OPERARIO_%' ORDER BY I.name, K.KeyNo"));
    QStringList lines;
    for (const auto& row : r.rows)
        lines << row[0].toString() + u'|' + row[1].toString();
    // An index on two fields gives one line per field, in key order: Nombre comes before
    // CodigoOperario although the table declares them the other way round.
    EXPECT_EQ(lines, (QStringList{QStringLiteral("OPERARIO_Clave1|CodigoOperario"), QStringLiteral("OPERARIO_Clave2|Nombre"),
                                  QStringLiteral("OPERARIO_Clave2|CodigoOperario")}));
    r = m_db->exec(QStringLiteral("SELECT column_name, data_type FROM information_schema.columns WHERE table_name = 'OPERARIO'"));
    ASSERT_EQ(r.rows.size(), 10);
    EXPECT_EQ(r.rows[0][0].toString(), QStringLiteral("CodigoOperario"));
    EXPECT_EQ(r.rows[0][1].toString(), QStringLiteral("varchar"));
    EXPECT_EQ(r.rows[5][1].toString(), QStringLiteral("datetime"));
    r = m_db->exec(QStringLiteral("SELECT C.Name   FROM SYSCOLUMNS C JOIN SYSOBJECTS O        ON C.id = O.id   WHERE "
                                  "O.name = 'OPERARIO' AND C.xtype <> 35  ORDER BY C.colid "));
    // The condition on xtype leaves out one of the ten columns. It only works if the view gives
    // the type numbers that SQL Server statements compare with.
    EXPECT_EQ(r.rows.size(), 9);
    r = m_db->exec(QStringLiteral("SELECT C.name, T.name, C.length FROM SYSCOLUMNS C   JOIN SYSOBJECTS O ON C.id = O.id   "
                                  "JOIN SYSTYPES T ON C.xtype = T.xtype   WHERE O.Name = 'OPERARIO'  ORDER BY C.id"));
    // Exactly one row per column: a type listed twice in SYSTYPES under the same xtype would
    // double the rows of this join.
    ASSERT_EQ(r.rows.size(), 10);
    EXPECT_EQ(columnOf(r, 1).join(u','), QStringLiteral("varchar,varchar,smallint,int,decimal,datetime,datetime,int,image,text"));
    EXPECT_EQ(r.rows[0][2].toInt(), 10);
    EXPECT_EQ(m_db->exec(QStringLiteral("SELECT type_desc FROM SYS.OBJECTS WHERE name = 'OPERARIO'")).rows.value(0).value(0),
              QStringLiteral("USER_TABLE"));
    r = m_db->exec(QStringLiteral("EXEC sp_helpindex dbo.OPERARIO"));
    ASSERT_EQ(r.rows.size(), 2);
    // The third column holds the index's fields as a single text, separated by a comma and a
    // blank, again in key order.
    EXPECT_EQ(r.rows[1][2].toString(), QStringLiteral("Nombre, CodigoOperario"));

    // A primary key of one integer column is listed like any other.
    m_db->exec(QStringLiteral("CREATE TABLE dbo.BONO (NumeroBono INTEGER DEFAULT 0, Horas INTEGER DEFAULT 0 NULL, "
                              "CONSTRAINT BONO_Clave1 PRIMARY KEY (NumeroBono))"));
    r = m_db->exec(QStringLiteral(
        "SELECT I.Name, C.Name FROM SYSINDEXES I      JOIN SYSINDEXKEYS K ON I.id = K.id AND I.indid = K.indid      "
        "JOIN SYSCOLUMNS C ON I.id = C.id AND K.colid = C.colid WHERE I.Name LIKE 'BONO_%' ORDER BY I.name, K.KeyNo"));
    // SQLite keeps such a key as the row id and builds no index for it, so the view has to supply
    // the row, under the constraint's own name.
    ASSERT_EQ(r.rows.size(), 1);
    EXPECT_EQ(r.rows[0][0].toString() + u'|' + r.rows[0][1].toString(), QStringLiteral("BONO_Clave1|NumeroBono"));
    r = m_db->exec(QStringLiteral("SELECT C.name, T.name FROM SYSCOLUMNS C JOIN SYSOBJECTS O ON C.id = O.id "
                                  "JOIN SYSTYPES T ON C.xtype = T.xtype WHERE O.Name = 'BONO' ORDER BY C.colid"));
    EXPECT_EQ(columnOf(r, 1).join(u','), QStringLiteral("int,int"));
}

TEST_P(ConnectionTest, AnswersATablesIndexesAndForgetsThemWhenTheSchemaChanges)
{
    createOperario();
    // Puts an index into one text, such as "OPERARIO_Clave1 unique CodigoOperario", so that a
    // failed comparison shows name, uniqueness and field order at once.
    auto shown = [&](const QString& table) {
        QStringList out;
        for (const IndexInfo& i : m_db->indexes(table))
            out << i.name + (i.unique ? QStringLiteral(" unique ") : QStringLiteral(" ")) + i.fields.join(u',');
        return out;
    };
    const QStringList both = {QStringLiteral("OPERARIO_Clave1 unique CodigoOperario"),
                              QStringLiteral("OPERARIO_Clave2 Nombre,CodigoOperario")};
    EXPECT_EQ(shown(QStringLiteral("dbo.OPERARIO")), both);
    // The table may be named bare, with its owner, or with database and owner; the three forms
    // used in this test must lead to the same table. An unknown table gives an empty list and no
    // exception.
    EXPECT_EQ(shown(m_dbName + QStringLiteral(".dbo.OPERARIO")), both);
    EXPECT_TRUE(shown(QStringLiteral("dbo.NOEXISTE")).isEmpty());
    // The calls above have already read the table's indexes. Both statements must drop that
    // knowledge, or the check after them would still show OPERARIO_Clave2 and miss
    // OPERARIO_Clave3.
    m_db->exec(QStringLiteral("DROP INDEX OPERARIO.OPERARIO_Clave2"));
    m_db->exec(QStringLiteral("CREATE UNIQUE INDEX OPERARIO_Clave3 ON OPERARIO (Id)"));
    EXPECT_EQ(shown(QStringLiteral("OPERARIO")),
              (QStringList{both[0], QStringLiteral("OPERARIO_Clave3 unique Id")}));
    // from another connection of the process, on another database
    auto other = openConnection(m_genName);
    // The other connection has a different current database, so only the database in the full name
    // leads it to this table.
    EXPECT_EQ(other->indexes(m_dbName + QStringLiteral(".dbo.OPERARIO")), m_db->indexes(QStringLiteral("OPERARIO")));
}

// A table's keys are read from the backend's catalogue for that table alone;
// they must be what the catalogue views give for it.
TEST_P(ConnectionTest, ATablesKeysAreThoseOfTheCatalogueViews)
{
    createOperario();
    m_db->exec(QStringLiteral("CREATE TABLE dbo.BONO (NumeroBono INTEGER DEFAULT 0, Horas INTEGER DEFAULT 0 NULL, "
                              "CONSTRAINT BONO_Clave1 PRIMARY KEY (NumeroBono))"));
    // The name with ñ tries the matching of names outside ASCII: below it is asked for as LINEAAÑO
    // and must still be found.
    m_db->exec(QStringLiteral("CREATE TABLE dbo.LineaAño (Año SMALLINT DEFAULT 0, Mes SMALLINT DEFAULT 0, Texto "
                              "VARCHAR(20) DEFAULT '' NULL, CONSTRAINT LineaAño_Clave1 PRIMARY KEY (Año, Mes))"));
    m_db->exec(QStringLiteral("CREATE UNIQUE INDEX LineaAño_Clave2 ON LineaAño (Texto, Mes)"));
    m_db->exec(QStringLiteral("CREATE TABLE dbo.SINCLAVE (Texto VARCHAR(20) DEFAULT '' NULL)"));
    // Gives the expected side: one text per index field, "name field 0|1", from the joined views.
    // The read lambda below builds the same form from indexes(), so the two lists can be compared
    // directly, order included.
    auto views = [&](const QString& table) {
        const Result r = m_db->exec(
            QStringLiteral("SELECT I.name, C.name, I.isunique FROM SYSINDEXES I JOIN SYSINDEXKEYS K ON I.id = K.id AND "
                           "I.indid = K.indid JOIN SYSCOLUMNS C ON I.id = C.id AND K.colid = C.colid JOIN SYSOBJECTS O "
                           "ON I.id = O.id WHERE O.name = ? ORDER BY I.name, K.keyno"),
            {table});
        QStringList out;
        for (const QVariantList& row : r.rows)
            out << row.value(0).toString() + u' ' + row.value(1).toString() + u' ' + row.value(2).toString();
        return out;
    };
    auto read = [&](const QString& table) {
        QStringList out;
        for (const IndexInfo& i : m_db->indexes(table))
            for (const QString& f : i.fields)
                if (!i.name.isEmpty())  // SQLite's row-id key is outside its catalogue views
                    out << i.name + u' ' + f + (i.unique ? QStringLiteral(" 1") : QStringLiteral(" 0"));
        return out;
    };
    // The table is asked for in one spelling and looked up in the views in the declared one, so a
    // difference in case can only come from indexes().
    const struct {
        QString asked, inViews;
    } cases[] = {
        {QStringLiteral("OPERARIO"), QStringLiteral("OPERARIO")},
        {QStringLiteral("operario"), QStringLiteral("OPERARIO")},  // names compared as the catalogue compares them
        {QStringLiteral("BONO"), QStringLiteral("BONO")},
        {QStringLiteral("LINEAAÑO"), QStringLiteral("LineaAño")},
        {QStringLiteral("SINCLAVE"), QStringLiteral("SINCLAVE")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked.toStdString());
        EXPECT_EQ(read(c.asked), views(c.inViews));
    }
    // Written out in full because the comparison with the views would also pass if both sides were
    // empty. Clave2 lists Texto before Mes, the order of the index and not of the table.
    EXPECT_EQ(read(QStringLiteral("LineaAño")),
              (QStringList{QStringLiteral("LineaAño_Clave1 Año 1"), QStringLiteral("LineaAño_Clave1 Mes 1"),
                           QStringLiteral("LineaAño_Clave2 Texto 1"), QStringLiteral("LineaAño_Clave2 Mes 1")}));
    // the key of one INTEGER column: SQLite keeps it as the row id
    const QList<IndexInfo> bono = m_db->indexes(QStringLiteral("BONO"));
    ASSERT_EQ(bono.size(), 1);
    EXPECT_TRUE(bono[0].unique);
    EXPECT_EQ(bono[0].fields, QStringList{QStringLiteral("NumeroBono")});
    EXPECT_TRUE(m_db->indexes(QStringLiteral("SINCLAVE")).isEmpty());
    // A table of that name exists in the current database; a name with another database in front
    // must not fall back to it.
    EXPECT_TRUE(m_db->indexes(QStringLiteral("NOEXISTE.dbo.OPERARIO")).isEmpty());
}

// What is known of a table goes with the transaction or savepoint that made
// it, and stays when an undone one changed no table.
TEST_P(ConnectionTest, KeysOfTablesMadeInUndoneWorkAreForgotten)
{
    createOperario();
    const auto keys = [&](const QString& table) {
        QStringList out;
        for (const IndexInfo& i : m_db->indexes(table))
            out << i.name;
        return out;
    };
    // This first reading makes the keys known to the connection, so the checks after each undone
    // piece of work test what it kept or forgot, not a fresh reading.
    const QStringList operario = keys(QStringLiteral("OPERARIO"));
    ASSERT_EQ(operario.size(), 2);
    m_db->beginTransaction();
    m_db->exec(QStringLiteral("INSERT INTO OPERARIO (CodigoOperario, Nombre) VALUES ('0001', 'Ana')"));
    m_db->rollback();
    EXPECT_EQ(keys(QStringLiteral("OPERARIO")), operario);

    m_db->beginTransaction();
    m_db->exec(QStringLiteral("CREATE TABLE dbo.TEMPORAL (Codigo VARCHAR(10) DEFAULT '', CONSTRAINT TEMPORAL_Clave1 "
                              "PRIMARY KEY (Codigo))"));
    // Asking inside the transaction matters: it makes the connection remember the keys of a table
    // that the rollback then takes away.
    EXPECT_EQ(keys(QStringLiteral("TEMPORAL")), QStringList{QStringLiteral("TEMPORAL_Clave1")});
    m_db->rollback();
    EXPECT_TRUE(keys(QStringLiteral("TEMPORAL")).isEmpty());

    m_db->beginTransaction();
    const int sp = m_db->savepoint();
    m_db->exec(QStringLiteral("CREATE INDEX OPERARIO_Clave3 ON OPERARIO (Categoria)"));
    EXPECT_EQ(keys(QStringLiteral("OPERARIO")).size(), 3);
    // Only the index made after the savepoint goes. The transaction itself stays open, which is
    // why the test still has to commit at its end.
    ASSERT_TRUE(m_db->rollbackToSavepoint(sp));
    EXPECT_EQ(keys(QStringLiteral("OPERARIO")), operario);
    m_db->commit();
}

// What a connection knows of a table stays until a refresh (as a named lock
// makes), which shows what another connection changed meanwhile.
TEST_P(ConnectionTest, ARefreshShowsWhatAnotherConnectionChanged)
{
    createOperario();
    // Reads the indexes before the other connection changes them, so that there is something
    // outdated for the refresh to replace.
    ASSERT_EQ(m_db->indexes(QStringLiteral("OPERARIO")).size(), 2);
    const auto otherThread = [&](const QString& sql) {
        // The connection is opened and used inside the new thread, because one refuses calls from
        // a thread other than its own. join() makes sure the change is done before the caller
        // refreshes. The statement must succeed: an exception leaving the thread's function ends
        // the process.
        std::thread([&] { openConnection(m_dbName)->exec(sql); }).join();
    };
    otherThread(QStringLiteral("CREATE INDEX OPERARIO_Clave3 ON OPERARIO (Categoria)"));
    m_db->refreshSchema();
    EXPECT_EQ(m_db->indexes(QStringLiteral("OPERARIO")).size(), 3);
    // A refresh that finds no change must leave the answer complete: still three indexes, neither
    // lost nor doubled.
    m_db->refreshSchema();  // nothing changed since
    EXPECT_EQ(m_db->indexes(QStringLiteral("OPERARIO")).size(), 3);
    otherThread(QStringLiteral("DROP INDEX OPERARIO.OPERARIO_Clave3"));
    m_db->refreshSchema();
    EXPECT_EQ(m_db->indexes(QStringLiteral("OPERARIO")).size(), 2);
}

TEST_P(ConnectionTest, RefusesUseOnAnotherThread)
{
    std::string refused;
    // The exception is caught inside the thread, since it could not pass through join(). Only its
    // text comes out, and it is read after join(), when the thread can no longer write it.
    std::thread([&] {
        try {
            m_db->exec(QStringLiteral("SELECT 1"));
        } catch (const std::logic_error& e) {
            refused = e.what();
        }
    }).join();
    // Were the call accepted, the text would stay empty, find() would return npos and the check
    // would fail. The statement after it shows that the refused call left the connection usable on
    // its own thread.
    EXPECT_NE(refused.find("thread"), std::string::npos);
    EXPECT_EQ(m_db->exec(QStringLiteral("SELECT 1")).rows.size(), 1);
}

// Tests written with TEST_P run only once their suite is instantiated with parameters; this line
// does it for the whole suite, so a new test above needs no entry of its own.
VOSKELT_DB_BACKENDS(ConnectionTest);
