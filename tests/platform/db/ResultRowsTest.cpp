// The rows of a result, kept compactly, read back exactly as the backend's
// cursor gives them (type, value, null-ness, time spec) on both backends,
// through exec, a batch and the rows a statement answers itself; and the
// row list's own behaviour (hand-built rows, copies, rows kept after their
// result goes).
#include "tests/platform/db/DbTestSupport.h"

#include <gtest/gtest.h>

namespace {

using dbtest::DbTest;

// Same type, null-ness and value; a date-time also the same time spec.
void expectSameValue(const QVariant& got, const QVariant& want, const QString& where)
{
    SCOPED_TRACE(where.toStdString());
    EXPECT_EQ(got.isValid(), want.isValid());
    EXPECT_EQ(got.typeId(), want.typeId()) << got.typeName() << " against " << want.typeName();
    EXPECT_EQ(got.isNull(), want.isNull());
    EXPECT_EQ(got, want) << got.toString().toStdString() << " against " << want.toString().toStdString();
    if (want.typeId() == QMetaType::QDateTime && got.typeId() == QMetaType::QDateTime) {
        EXPECT_EQ(got.toDateTime().timeSpec(), want.toDateTime().timeSpec());
        EXPECT_EQ(got.toDateTime().toMSecsSinceEpoch(), want.toDateTime().toMSecsSinceEpoch());
    }
    if (want.typeId() == QMetaType::QString) {
        EXPECT_EQ(got.toString().isNull(), want.toString().isNull());
    }
}

// The rows as the cursor reads them, value by value.
QList<QVariantList> cursorRows(db::Connection& c, const QString& sql)
{
    QList<QVariantList> out;
    auto cur = c.query(sql);
    while (cur->next())
        out.append(cur->row());
    return out;
}

void expectSameRows(const db::Rows& got, const QList<QVariantList>& want)
{
    ASSERT_EQ(got.size(), want.size());
    for (qsizetype i = 0; i < want.size(); ++i) {
        ASSERT_EQ(got[i].size(), want[i].size()) << "row " << i;
        for (qsizetype j = 0; j < want[i].size(); ++j)
            expectSameValue(got[i][j], want[i][j], QStringLiteral("row %1 column %2").arg(i).arg(j));
    }
}

class ResultRowsTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_db->exec("CREATE TABLE dbo.TIPOS (Id INTEGER NOT NULL, Entero INTEGER NULL, Largo BIGINT NULL, "
                   "Corto SMALLINT NULL, Real FLOAT NULL, Importe DECIMAL(28,8) NULL, Texto VARCHAR(60) NULL, "
                   "Unicode NVARCHAR(60) NULL, Marca BIT NULL, Fecha DATETIME NULL, Foto IMAGE NULL, "
                   "Notas TEXT NULL, CONSTRAINT TIPOS_Clave1 PRIMARY KEY (Id))");
        struct Case {
            int id;
            QVariantList values;
        };
        const QByteArray blob("\x00\x01\xff\x7f" "abc\x00", 8);
        const Case cases[] = {
            // every column null
            {1, {QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(),
                 QVariant(), QVariant(), QVariant()}},
            {2, {42, qlonglong(50000000000LL), 7, 1.5, 1234.56789, QStringLiteral("O'Brien \"el Peña\" áéíóú ñ €"),
                 QStringLiteral("Ñandú ü ç"), true, QDateTime(QDate(2024, 3, 15), QTime(0, 0)), blob,
                 QStringLiteral("línea 1\nlínea 2")}},
            // empty texts, negatives, a time of day on 30/12/1899 with milliseconds
            {3, {-2147483647, qlonglong(-1), -32768, -0.125, -0.00000001, QString(""), QString(""), false,
                 QDateTime(QDate(1899, 12, 30), QTime(8, 30, 15, 250)), QByteArray(""), QString("")}},
            {4, {0, qlonglong(2147483648LL), 0, 1e300, 99999999999.99999999, QStringLiteral("plain ascii"),
                 QStringLiteral("x"), true, QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59, 997)), blob,
                 QString(5000, QLatin1Char('z'))}},
        };
        for (const Case& c : cases) {
            QVariantList p{c.id};
            p += c.values;
            m_db->exec("INSERT INTO TIPOS (Id, Entero, Largo, Corto, Real, Importe, Texto, Unicode, Marca, Fecha, Foto, "
                       "Notas) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                       p);
        }
    }
    const QString kAll = QStringLiteral("SELECT * FROM TIPOS ORDER BY Id");
};

TEST_P(ResultRowsTest, EveryTypeReadsBackAsTheCursorGivesIt)
{
    const QList<QString> queries = {
        kAll,
        // values a statement computes, and literals
        QStringLiteral("SELECT Id, Entero + 1, Largo + 1, Importe * 2, Texto + 'ñ', LEN(Texto), "
                       "CONVERT(VARCHAR(10), Fecha, 103), ISNULL(Entero, 0), NULL, 'lit', 3, 2.5 FROM TIPOS ORDER BY Id"),
        QStringLiteral("SELECT COUNT(*), SUM(Importe), MAX(Texto), MIN(Fecha) FROM TIPOS"),
        QStringLiteral("SELECT * FROM TIPOS WHERE Id < 0"),
    };
    for (const QString& sql : queries) {
        SCOPED_TRACE(sql.toStdString());
        const QList<QVariantList> want = cursorRows(*m_db, sql);
        const db::Result r = m_db->exec(sql);
        EXPECT_TRUE(r.hasRows);
        expectSameRows(r.rows, want);
        // the same statement in a batch
        const QList<db::Result> batch = m_db->execBatch({{sql, {}}, {"SELECT 1", {}}});
        ASSERT_EQ(batch.size(), 2);
        expectSameRows(batch[0].rows, want);
        // and inside a transaction (on PostgreSQL the rows then come within a savepoint)
        m_db->beginTransaction();
        const db::Result inside = m_db->exec(sql);
        m_db->commit();
        expectSameRows(inside.rows, want);
    }
    // the values themselves, where a cursor and a result could agree on a wrong one
    const db::Result r = m_db->exec(kAll);
    ASSERT_EQ(r.rows.size(), 4);
    EXPECT_EQ(r.value(1, u"Texto").toString(), QStringLiteral("O'Brien \"el Peña\" áéíóú ñ €"));
    EXPECT_EQ(r.value(1, u"Foto").toByteArray(), QByteArray("\x00\x01\xff\x7f" "abc\x00", 8));
    EXPECT_EQ(r.value(2, u"Fecha").toDateTime(), QDateTime(QDate(1899, 12, 30), QTime(8, 30, 15, 250)));
    EXPECT_EQ(r.value(2, u"Texto").toString(), QString(""));
    EXPECT_EQ(r.value(3, u"Largo").toLongLong(), 2147483648LL);
    EXPECT_EQ(r.value(3, u"Notas").toString().size(), 5000);
    for (int c = 1; c < r.columns.size(); ++c) {
        SCOPED_TRACE(r.columns[c].name.toStdString());
        EXPECT_TRUE(r.rows[0][c].isNull());
        EXPECT_NE(r.rows[0][c].typeId(), QMetaType::UnknownType);  // a typed null
    }
}

TEST_P(ResultRowsTest, RowsAnsweredByTheStatementItself)
{
    // no backend rows: the layer answers these itself
    const db::Result r = m_db->exec("EXEC sp_helpindex 'TIPOS'");
    ASSERT_TRUE(r.hasRows);
    ASSERT_EQ(r.rows.size(), 1);
    EXPECT_EQ(r.rows[0].size(), 3);
    EXPECT_EQ(r.rows[0][0].toString(), QStringLiteral("TIPOS_Clave1"));
    EXPECT_EQ(r.rows[0][2].toString(), QStringLiteral("Id"));
}

TEST(ResultRows, HandBuiltRowsCopiesAndKeptRows)
{
    db::Rows rows{{1, QStringLiteral("uno")}, {2, QStringLiteral("dós"), QDateTime(QDate(2024, 1, 2), QTime(3, 4))}};
    // a longer row widens every row; the shorter ones read Null past their values
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].size(), 3);
    EXPECT_FALSE(rows[0][2].isValid());
    EXPECT_EQ(rows[1][1].toString(), QStringLiteral("dós"));
    EXPECT_EQ(rows[1].toList(), (QVariantList{2, QStringLiteral("dós"), QDateTime(QDate(2024, 1, 2), QTime(3, 4))}));
    // out of range: nothing, as QList::value answers
    EXPECT_FALSE(rows[0][7].isValid());
    EXPECT_TRUE(rows.value(5).isEmpty());
    EXPECT_TRUE(rows[5].isEmpty());

    // a copy keeps its values when the original changes, and the other way round
    db::Rows copy = rows;
    rows.setValue(0, 1, QStringLiteral("cambiado"));
    rows.append({3});
    EXPECT_EQ(copy.size(), 2);
    EXPECT_EQ(copy[0][1].toString(), QStringLiteral("uno"));
    EXPECT_EQ(rows[0][1].toString(), QStringLiteral("cambiado"));
    copy.setValue(1, 0, 20);
    EXPECT_EQ(rows[1][0].toInt(), 2);

    // a row taken out outlives the rows it came from
    db::Rows::Row kept = db::Rows{{QStringLiteral("solo")}}.first();
    EXPECT_EQ(kept[0].toString(), QStringLiteral("solo"));

    // range-for, as a list of lists
    QStringList seen;
    for (const QVariantList& row : rows)
        seen << row.value(0).toString();
    EXPECT_EQ(seen, (QStringList{"1", "2", "3"}));
    EXPECT_EQ(rows.toList().size(), 3);
    rows.clear();
    EXPECT_TRUE(rows.isEmpty());
}

TEST(ResultRows, RowsAcrossBlocksKeepTheirValuesWhenWidened)
{
    // blocks of 2,048 rows: the first grows row by row, the next ones are made whole
    db::Rows rows;
    constexpr int kRows = 5000;
    for (int i = 0; i < kRows; ++i)
        rows.append({i, QStringLiteral("fila %1").arg(i)});
    rows.append({kRows, QString(), 2.5});  // widens every row held
    ASSERT_EQ(rows.size(), kRows + 1);
    for (int i : {0, 2047, 2048, 2049, 4095, 4096, 4999}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i].size(), 3);
        EXPECT_EQ(rows[i][0], QVariant(i));
        EXPECT_EQ(rows[i][1].toString(), QStringLiteral("fila %1").arg(i));
        EXPECT_FALSE(rows[i][2].isValid());
    }
    EXPECT_EQ(rows[kRows][2].toDouble(), 2.5);
    rows.append({-1, QStringLiteral("última")});
    EXPECT_EQ(rows.last()[1].toString(), QStringLiteral("última"));
    EXPECT_FALSE(rows.last()[2].isValid());
}

VOSKELT_DB_BACKENDS(ResultRowsTest);

}  // namespace
