// Translations cached by the statement's shape: a statement of a known shape
// with other literals must translate exactly as its full text does.
#include "DbTestSupport.h"

#include "platform/db/TranslationCache.h"

using namespace db;

namespace {

// T (Id int, Nombre varchar, Fecha datetime) in every database.
class FakeSchema : public SchemaSource {
public:
    // Only T is known, in whatever case it is written, and any other name gets null. The answer
    // echoes the database it was asked for, so T has the same columns everywhere.
    std::shared_ptr<const TableInfo> tableInfo(const QString& database, const QString& table) override
    {
        if (table.compare(u"T", Qt::CaseInsensitive) != 0)
            return nullptr;
        auto t = std::make_shared<TableInfo>();
        t->database = database;
        t->name = QStringLiteral("T");
        // One column each of a number, text and date type, so a case can put the same literal next
        // to different types: '13/12/2026' is compared with Fecha, while Nombre gets texts that
        // only look like stored dates.
        t->columns = {ColumnInfo{QStringLiteral("Id"), QStringLiteral("int")},
                      ColumnInfo{QStringLiteral("Nombre"), QStringLiteral("varchar"), 40},
                      ColumnInfo{QStringLiteral("Fecha"), QStringLiteral("datetime")}};
        return t;
    }
};

// Flattens a translation to three entries per statement, in order, so that two translations
// compare as plain lists and a mismatch prints readable text. The bound form (boundSql,
// boundValues) is left out of the comparison.
QStringList texts(const Translation& t)
{
    QStringList out;
    for (const auto& s : t.statements)
        out << s.sql << s.after << s.conditionSql;
    return out;
}

// A pair of statements that differ in their literals, or in little else. With sameShape true the
// second must be a cache hit; with false the test only demands the right text and does not ask
// whether it was a hit.
struct ShapeCase {
    const char* name;
    const char* first;   // translated first, fills the cache
    const char* second;  // must come out as its full text translates
    bool sameShape;      // the second is served from the first's translation
};

// Where sameShape is false, the literal itself bears on the translation: a day-first date against
// Fecha, a LIKE set, a CONVERT style. A stored date such as '2026-01-05 00:00:00' can share a
// shape when compared with Fecha, but not inside DATEADD or against Nombre, where '2026-13-45
// 00:00:00' is just a text with no such month.
const ShapeCase kShapeCases[] = {
    {"key search", "SELECT TOP 1 Id FROM dbo.T WHERE ((Nombre > 'A')) ORDER BY Nombre ASC",
     "SELECT TOP 1 Id FROM dbo.T WHERE ((Nombre > 'O''Brien')) ORDER BY Nombre ASC", true},
    {"top and numbers", "SELECT TOP 50 Id FROM dbo.T WHERE Id > 7", "SELECT TOP 1000 Id FROM dbo.T WHERE Id > 123456", true},
    {"number next to a text column", "SELECT Id FROM dbo.T WHERE Nombre = 5", "SELECT Id FROM dbo.T WHERE Nombre = 77", true},
    {"char code", "SELECT Nombre + CHAR(39) FROM dbo.T", "SELECT Nombre + CHAR(34) FROM dbo.T", true},
    {"insert", "INSERT INTO T (Id, Nombre) VALUES (1, 'a')", "INSERT INTO T (Id, Nombre) VALUES (2, 'b''c')", true},
    {"comments, quoted names and names with digits",
     "SELECT [Col 1], T1.Id /* 'x' 5 */ FROM dbo.T T1 WHERE T1.Id > .5 AND T1.Id < 0x1F -- 'y' 6\n AND Nombre = N'a'",
     "SELECT [Col 1], T1.Id /* 'x' 5 */ FROM dbo.T T1 WHERE T1.Id > 1.5e3 AND T1.Id < 0x2F -- 'y' 6\n AND Nombre = N'b'",
     true},
    {"date after a text", "SELECT Id FROM dbo.T WHERE Fecha > 'x'", "SELECT Id FROM dbo.T WHERE Fecha > '13/12/2026'", false},
    {"date in an insert", "INSERT INTO T (Id, Fecha) VALUES (1, 'a')", "INSERT INTO T (Id, Fecha) VALUES (1, '13/12/2026 10:30:00')",
     false},
    {"empty text after a text", "SELECT Id FROM dbo.T WHERE Id = 'a'", "SELECT Id FROM dbo.T WHERE Id = ''", false},
    {"like with a set", "SELECT Id FROM dbo.T WHERE Nombre LIKE 'a%'", "SELECT Id FROM dbo.T WHERE Nombre LIKE '[ab]%'", false},
    {"convert style", "SELECT CONVERT(VARCHAR(10), Fecha, 103) FROM dbo.T", "SELECT CONVERT(VARCHAR(8), Fecha, 112) FROM dbo.T",
     false},
    {"convert date literal in a style", "SELECT Id FROM dbo.T WHERE Fecha = CONVERT(DATETIME, '12/01/2026', 103)",
     "SELECT Id FROM dbo.T WHERE Fecha = CONVERT(DATETIME, '12/01/2026', 101)", false},
    {"stored dates compared", "SELECT Id FROM dbo.T WHERE Fecha < '2026-01-05 00:00:00' OR (Fecha = '2026-01-05 00:00:00' AND Id > 3)",
     "SELECT Id FROM dbo.T WHERE Fecha < '1899-12-29 23:59:59' OR (Fecha = '2026-03-01 10:00:00' AND Id > 4)", true},
    {"stored date in an insert", "INSERT INTO T (Id, Fecha) VALUES (1, '2026-01-05 00:00:00')",
     "INSERT INTO T (Id, Fecha) VALUES (2, '1899-12-30 10:00:00')", true},
    {"stored date read by a function", "SELECT DATEADD(day, 1, '2026-01-05 00:00:00') FROM dbo.T",
     "SELECT DATEADD(day, 1, '2026-02-28 23:00:00') FROM dbo.T", false},
    {"stored date as a text", "SELECT Id FROM dbo.T WHERE Nombre = '2026-01-05 00:00:00' OR Nombre + '2026-01-05 00:00:00' = 'x'",
     "SELECT Id FROM dbo.T WHERE Nombre = '2026-13-45 00:00:00' OR Nombre + '2026-02-05 00:00:00' = 'x'", false},
    {"date arithmetic against stored dates", "SELECT Id FROM dbo.T WHERE Fecha - Id <= '2026-01-05 00:00:00'",
     "SELECT Id FROM dbo.T WHERE Fecha - Id <= '2026-03-01 10:00:00'", true},
    {"date arithmetic against a date text", "SELECT Id FROM dbo.T WHERE Fecha - Id <= 'x'",
     "SELECT Id FROM dbo.T WHERE Fecha - Id <= '13/12/2026'", false},
    {"a date subquery or a date text", "SELECT ISNULL((SELECT MAX(Fecha) FROM dbo.T), 'x') FROM dbo.T",
     "SELECT ISNULL((SELECT MAX(Fecha) FROM dbo.T), '13/12/2026') FROM dbo.T", false},
    {"a number expression or a text", "SELECT ISNULL(Id + Id, '7') FROM dbo.T", "SELECT ISNULL(Id + Id, ' 8') FROM dbo.T",
     true},
    {"format markers in a text", "SELECT Id FROM dbo.T WHERE Nombre = CONVERT(VARCHAR(10), 'a', 103)",
     "SELECT Id FROM dbo.T WHERE Nombre = CONVERT(VARCHAR(10), '%1%2', 103)", false},
};

}  // namespace

// TranslateSql on the full text is the reference for every lookup: the first statement, the second
// one, and the second one repeated.
TEST(TranslationCacheTest, AStatementOfAKnownShapeTranslatesAsItsFullText)
{
    FakeSchema schema;
    for (const Dialect dialect : {Dialect::SQLite, Dialect::PostgreSQL}) {
        TranslateContext ctx;
        ctx.dialect = dialect;
        ctx.database = QStringLiteral("KDAT1");
        // Day first, so '13/12/2026' reads as 13 December; taken month first it would not be a
        // date at all.
        ctx.dateOrder = SqlDateOrder::DMY;
        ctx.schema = &schema;
        for (const ShapeCase& c : kShapeCases) {
            SCOPED_TRACE(std::string(c.name) + (dialect == Dialect::SQLite ? " / SQLite" : " / PostgreSQL"));
            // A fresh cache for each case and dialect, so a hit on the second statement can only
            // come from this case's first one and not from a shape left by an earlier row of the
            // table.
            TranslationCache cache;
            const QString first = QString::fromUtf8(c.first), second = QString::fromUtf8(c.second);
            EXPECT_EQ(texts(*cache.get(first, ctx)), texts(TranslateSql(first, ctx)));
            // Starts as true, so the check for a hit passes only if get() itself clears the flag.
            bool translated = true;
            const auto t = cache.get(second, ctx, &translated);
            EXPECT_EQ(texts(*t), texts(TranslateSql(second, ctx)));
            if (c.sameShape) {
                EXPECT_FALSE(translated);
            }
            // and again, from the cache in either case
            EXPECT_EQ(texts(*cache.get(second, ctx, &translated)), texts(TranslateSql(second, ctx)));
            // For the pairs that do not share a shape this shows that the second statement's own
            // translation was kept, not just worked out and dropped.
            EXPECT_FALSE(translated);
        }
    }
}

// A statement of a known shape also comes with its compared literals as
// parameters, typed as the backend types them written; literals anywhere else,
// integers past int8 and (on SQLite) decimals stay written.
TEST(TranslationCacheTest, AStatementOfAKnownShapeBindsItsComparedLiterals)
{
    FakeSchema schema;
    for (const Dialect dialect : {Dialect::SQLite, Dialect::PostgreSQL}) {
        SCOPED_TRACE(dialect == Dialect::SQLite ? "SQLite" : "PostgreSQL");
        TranslateContext ctx;
        ctx.dialect = dialect;
        ctx.database = QStringLiteral("KDAT1");
        ctx.schema = &schema;
        TranslationCache cache;
        // The four markers are compared literals. The 5 of TOP, the 'a' of the select list and the
        // 1 of ORDER BY are not, and must stay written: ORDER BY 1 names a column by position,
        // which a parameter could not do.
        const QString shape = QStringLiteral("SELECT TOP 5 Id, 'a' AS K FROM dbo.T WHERE Nombre > %1 AND Id <= %2 "
                                             "AND Id <> %3 AND Id > %4 ORDER BY 1");
        // Makes the shape known; its result is not needed. The lookups below that check bound
        // values are each preceded by one like this.
        cache.get(shape.arg("'x'", "1", "2", "3"), ctx);
        // One literal for each rule: a text with a doubled quote, an integer too big for 32 bits
        // (past 2147483647) that still fits int8, a decimal, and a 20-digit integer that is past
        // int8 (9223372036854775807).
        const auto t = cache.get(shape.arg("'O''Brien'", "3000000000", "2.5", "99999999999999999999"), ctx);
        ASSERT_EQ(t->statements.size(), 1);
        const TranslatedStatement& st = t->statements[0];
        // PostgreSQL takes a decimal as its written text, typed numeric as the literal is
        const bool pg = dialect == Dialect::PostgreSQL;
        // The text and 3000000000 are bound on both backends, which makes 2; PostgreSQL also binds
        // 2.5, which makes 3. The 20-digit integer is bound on neither.
        EXPECT_EQ(st.boundSql.count(u'?'), pg ? 3 : 2) << st.boundSql.toStdString();
        QVariantList expected = {QStringLiteral("O'Brien"), qlonglong(3000000000)};
        if (pg)
            expected << QVariant::fromValue(db::NumericText{QStringLiteral("2.5")});
        EXPECT_EQ(st.boundValues, expected);
        // Checked apart from the list above because QVariant compares numbers by value, so an int
        // or a double there could pass as equal.
        EXPECT_EQ(st.boundValues.value(1).typeId(), QMetaType::LongLong);
        // The blank before 1 and 5 matters: a bare "5" would also be found in 2.5 and prove
        // nothing about the row limit. On PostgreSQL 2.5 is skipped, as it is bound there.
        for (const char* written : {"2.5", "99999999999999999999", "'a'", " 1", " 5"})
            if (!pg || QByteArray(written) != "2.5") {
                EXPECT_TRUE(st.boundSql.contains(QLatin1String(written))) << written << " in " << st.boundSql.toStdString();
            }
        // The written form stays complete beside the bound one, with its literals in place and no
        // placeholder.
        EXPECT_FALSE(st.sql.contains(u'?'));
        // a text compared for equality, without its trailing blanks on PostgreSQL
        const QString equal = QStringLiteral("SELECT Id FROM dbo.T WHERE Nombre = %1");
        cache.get(equal.arg("'a'"), ctx);
        const auto e = cache.get(equal.arg("'b '"), ctx);
        // The value keeps its trailing blank on both backends, so the blank is not dropped from
        // the parameter. value(0) gives an empty statement if there is none, which fails the check
        // instead of reading past the end.
        EXPECT_EQ(e->statements.value(0).boundValues, QVariantList({QStringLiteral("b ")}));
        // a literal that touches the next word leaves the placeholder apart from it
        const QString touching = QStringLiteral("SELECT Id FROM dbo.T WHERE Id = %1AND Nombre = 'z'");
        cache.get(touching.arg("'5'"), ctx);
        const auto j = cache.get(touching.arg("'6'"), ctx);
        EXPECT_TRUE(j->statements.value(0).boundSql.contains(QLatin1String("? AND")))
            << j->statements.value(0).boundSql.toStdString();
    }
}

// An INSERT's values that stand alone in its one row are bound too (the
// server types them by their column); values inside an expression, and the
// values of several rows, stay written.
TEST(TranslationCacheTest, AnInsertOfOneRowBindsItsValues)
{
    FakeSchema schema;
    for (const Dialect dialect : {Dialect::SQLite, Dialect::PostgreSQL}) {
        SCOPED_TRACE(dialect == Dialect::SQLite ? "SQLite" : "PostgreSQL");
        TranslateContext ctx;
        ctx.dialect = dialect;
        ctx.database = QStringLiteral("KDAT1");
        ctx.schema = &schema;
        TranslationCache cache;
        // NULL is part of the shape and takes no parameter, so only the first two places count as
        // values.
        const QString one = QStringLiteral("INSERT INTO dbo.T (Id, Nombre, Fecha) VALUES (%1, %2, NULL)");
        cache.get(one.arg("1", "'a'"), ctx);
        // The text holds a doubled quote, brackets and a comma, the very characters that separate
        // values. Looking for the ends of the values without heeding quotes would cut it at "(x)"
        // or at the comma.
        const auto t = cache.get(one.arg("7", "'it''s (x), y'"), ctx);
        ASSERT_EQ(t->statements.size(), 1);
        const TranslatedStatement& st = t->statements[0];
        EXPECT_EQ(st.boundValues, QVariantList({7, QStringLiteral("it's (x), y")})) << st.boundSql.toStdString();
        EXPECT_EQ(st.boundSql.count(u'?'), 2) << st.boundSql.toStdString();
        EXPECT_TRUE(st.sql.contains(QLatin1String("'it''s (x), y'"))) << st.sql.toStdString();
        // With 2 and 'b' the row is (2 + 1, 'b'): the 2 is only part of a value and stays written,
        // so "b" is the single parameter.
        const QString expression = QStringLiteral("INSERT INTO dbo.T (Id, Nombre) VALUES (%1 + 1, %2)");
        cache.get(expression.arg("1", "'a'"), ctx);
        const auto x = cache.get(expression.arg("2", "'b'"), ctx);
        EXPECT_EQ(x->statements.value(0).boundValues, QVariantList({QStringLiteral("b")}))
            << x->statements.value(0).boundSql.toStdString();
        // arg() replaces both %1 markers at once, so the second lookup has the rows (2, 'c') and
        // (2, 'b'). An empty boundSql means that the statement has no bound form at all, not one
        // with fewer values.
        const QString two = QStringLiteral("INSERT INTO dbo.T (Id, Nombre) VALUES (%1, %2), (%1, 'b')");
        cache.get(two.arg("1", "'a'"), ctx);
        const auto m = cache.get(two.arg("2", "'c'"), ctx);
        EXPECT_TRUE(m->statements.value(0).boundSql.isEmpty()) << m->statements.value(0).boundSql.toStdString();
    }
}

TEST(TranslationCacheTest, KeepsARecentlyUsedEntryPastItsCapacity)
{
    TranslateContext ctx;
    ctx.database = QStringLiteral("KDAT1");
    TranslationCache cache(3);
    // The table's name belongs to the shape, so each name takes an entry of its own; statements
    // differing only in a literal would share one and never fill the cache.
    auto sql = [](const char* table) { return QStringLiteral("SELECT A FROM dbo.%1").arg(QLatin1String(table)); };
    bool translated = false;
    for (const char* t : {"HOT", "B", "C"})
        cache.get(sql(t), ctx);
    // This hit is what saves HOT. It was put in first, so without the lookup it would be the
    // oldest entry and D would push it out instead of B.
    cache.get(sql("HOT"), ctx, &translated);
    EXPECT_FALSE(translated);
    cache.get(sql("D"), ctx);  // evicts B, the least recently used
    cache.get(sql("HOT"), ctx, &translated);
    EXPECT_FALSE(translated);
    // B has to be translated again and takes the place of another entry, so the size stays at 3.
    // This lookup comes last because it changes what the cache holds.
    cache.get(sql("B"), ctx, &translated);
    EXPECT_TRUE(translated);
    EXPECT_EQ(cache.size(), 3);
}

// Through a connection: each statement of one shape reads its own rows, and
// the log shows the text as given and as run with its own literal.
class ShapedStatementsTest : public dbtest::DbTest {};

TEST_P(ShapedStatementsTest, ReadTheirOwnRowsAndLogTheirOwnLiterals)
{
    createOperario();
    // These inserts run before the listener is added and before the counters are read, so they
    // show up in neither the log nor the difference.
    for (const char* c : {"0001", "0002", "O'Neil"})
        m_db->exec(QStringLiteral("INSERT INTO OPERARIO (CodigoOperario, Nombre) VALUES (?, ?)"),
                   {QString::fromUtf8(c), QStringLiteral("N") + QString::fromUtf8(c)});
    QList<StatementLogEntry> log;
    // The listener writes to the local log by reference, so it must be removed before the test
    // returns.
    const int id = AddStatementListener([&](const StatementLogEntry& e) { log << e; });
    // Finds the first code at or above the key, so the key need not exist: "O'N" sorts just before
    // "O'Neil" and finds it. With no row the result is an empty string, which fails the
    // comparison.
    auto nombre = [&](const QString& key) {
        const QString sql = QStringLiteral("SELECT TOP 1 Nombre FROM dbo.OPERARIO WHERE ((CodigoOperario >= %1)) ORDER BY "
                                           "CodigoOperario ASC")
                                .arg(QuoteSqlString(key));
        return m_db->exec(sql).rows.value(0).value(0).toString();
    };
    // The counters belong to the whole process and other tests move them too, so only the
    // difference from this point is meaningful.
    const db::TranslationStats before = ProcessTranslationStats();
    EXPECT_EQ(nombre(QStringLiteral("0002")), QStringLiteral("N0002"));
    EXPECT_EQ(nombre(QStringLiteral("0001")), QStringLiteral("N0001"));
    EXPECT_EQ(nombre(QStringLiteral("O'N")), QStringLiteral("NO'Neil"));
    // Three reads but one translation: the first key makes the shape known and the other two reuse
    // it.
    EXPECT_EQ(ProcessTranslationStats().translated - before.translated, 1);
    RemoveStatementListener(id);
    // Stops the test here if an entry is missing, since log[2] is read next.
    ASSERT_EQ(log.size(), 3);
    EXPECT_TRUE(log[2].statement.contains(QStringLiteral("'O''N'")));
    ASSERT_EQ(log[2].translated.size(), 1);
    EXPECT_TRUE(log[2].translated[0].contains(QStringLiteral("'O''N'"))) << log[2].translated[0].toStdString();
    // The text that ran, taken from the cached shape, must equal what the connection gives when
    // asked to translate the same statement.
    EXPECT_EQ(log[2].translated, m_db->translate(log[2].statement));
}

// Dates in the stored form are literals of the shape: one translation each
// for the insert and the read, every row written and found by its own date.
TEST_P(ShapedStatementsTest, StoredDatesShareTheirStatementsShape)
{
    createOperario();
    // Taken after the table is created, so that its statements do not count.
    const db::TranslationStats before = ProcessTranslationStats();
    // Not in date order, so the sorted read at the end cannot pass by returning the rows as they
    // were inserted.
    const char* fechas[] = {"2026-01-05 00:00:00", "1899-12-30 10:00:00", "2026-03-01 23:59:59"};
    for (int i = 0; i < 3; ++i)
        m_db->exec(QStringLiteral("INSERT INTO OPERARIO (CodigoOperario, FechaAlta) VALUES ('%1', '%2')")
                       .arg(i)
                       .arg(QLatin1String(fechas[i])));
    // Counts the rows strictly before the date; a row with exactly that date is left out.
    auto antes = [&](const char* fecha) {
        return m_db->exec(QStringLiteral("SELECT COUNT(*) FROM OPERARIO WHERE FechaAlta < '%1'").arg(QLatin1String(fecha)))
            .rows.value(0)
            .value(0)
            .toInt();
    };
    // The bounds sit on a stored date or one second beside it. The latest date leaves out its own
    // row and counts 2; 00:00:01 on 5 January takes in that day's row, again 2; 00:00:00 leaves it
    // out, 1; one second before the oldest gives 0.
    EXPECT_EQ(antes("2026-03-01 23:59:59"), 2);
    EXPECT_EQ(antes("2026-01-05 00:00:01"), 2);
    EXPECT_EQ(antes("2026-01-05 00:00:00"), 1);
    EXPECT_EQ(antes("1899-12-30 09:59:59"), 0);
    // One for the three inserts and one for the four counts. The read below is a new shape, so it
    // has to come after this check.
    EXPECT_EQ(ProcessTranslationStats().translated - before.translated, 2);
    const db::Result r = m_db->exec(QStringLiteral("SELECT FechaAlta FROM OPERARIO ORDER BY FechaAlta"));
    ASSERT_EQ(r.rows.size(), 3);
    // The latest date comes back last with its seconds intact, so it was stored as a whole date
    // and time and not cut to the day.
    EXPECT_EQ(r.rows[2].value(0).toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString(),
              "2026-03-01 23:59:59");
}

VOSKELT_DB_BACKENDS(ShapedStatementsTest);
