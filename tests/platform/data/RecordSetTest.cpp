/*
 * Checks that TRecordRows, a store of rows of QVariant cells with an id for each row, gives back
 * exactly what was put in: same type, same nullness, same value. Rows enter whole through insert,
 * or through startRow followed by one put for each cell from left to right, and are changed by
 * setValues. The tests then copy, reorder, erase, widen and narrow the store, and check that
 * earlier copies keep their contents.
 */
#include "platform/data/RecordSet.h"

#include <QDateTime>
#include <gtest/gtest.h>
#include <ctime>

namespace {

// Values of every kind the store keeps in its own way, and some it boxes.
QVariantList sampleValues()
{
    // Several samples differ from a neighbour in one respect only: an invalid value from typed
    // nulls, a null string from an empty one, a null date from a valid one. The smallest int is
    // written as a subtraction because its digits alone do not fit an int. The byte array holds a
    // zero byte, so its length must be stored and not searched for.
    return {QVariant(),
            QVariant(QMetaType(QMetaType::Int)),
            QVariant(QMetaType(QMetaType::QString)),
            QVariant(QMetaType(QMetaType::QDateTime)),
            QVariant(0),
            QVariant(-2147483647 - 1),
            QVariant(qlonglong(1) << 40),
            QVariant(-0.25),
            QVariant(true),
            QVariant(false),
            QVariant(QString()),
            QVariant(QString("")),
            QVariant(QString("Operario 1")),
            QVariant(QString("Zoë Ñandú € 😀")),
            QVariant(QString(100000, QChar(u'x'))),
            QVariant(QByteArray()),
            QVariant(QByteArray("\0a\xff", 3)),
            QVariant(QDateTime(QDate(2024, 3, 31), QTime(2, 30))),
            QVariant(QDateTime()),
            QVariant(QDateTime(QDate(1899, 12, 30), QTime(0, 0))),
            QVariant(QDateTime(QDate(1899, 12, 30), QTime(7, 30, 15))),
            QVariant(QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59, 999))),
            QVariant(QDateTime(QDate(1, 1, 1), QTime(0, 0, 0, 1))),
            QVariant(QDateTime(QDate(-4714, 11, 23), QTime(12, 0))),
            QVariant(QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999))),
            QVariant(QDateTime(QDate(2024, 3, 15), QTime(8, 0), Qt::UTC)),
            QVariant(QDateTime(QDate(2024, 3, 15), QTime(8, 0), Qt::OffsetFromUTC, 3600)),
            QVariant(QDate(1899, 12, 30)),
            QVariant(QStringList{"a", "b"})};
}

// Equality of variants is too lenient alone: an int equals a double of the same value, and a null
// string equals an empty one. Type and nullness are therefore compared apart, and at names the
// column in a failure.
void expectSame(const QVariant& got, const QVariant& want, int at)
{
    EXPECT_EQ(got.isValid(), want.isValid()) << at;
    EXPECT_EQ(got.typeId(), want.typeId()) << at;
    EXPECT_EQ(got.isNull(), want.isNull()) << at;
    EXPECT_EQ(got, want) << at;
    if (want.typeId() == QMetaType::QString) {
        EXPECT_EQ(got.toString().isNull(), want.toString().isNull()) << at;
    }
    // Two QDateTime are equal when they are the same instant, so 8:00 UTC would pass for 9:00 at
    // an offset of one hour. Comparing the spec, the offset and the clock reading closes that gap.
    if (want.typeId() == QMetaType::QDateTime && !want.isNull()) {
        const QDateTime g = got.toDateTime(), w = want.toDateTime();
        EXPECT_EQ(g.timeSpec(), w.timeSpec()) << at;
        EXPECT_EQ(g.offsetFromUtc(), w.offsetFromUtc()) << at;
        EXPECT_EQ(g.date(), w.date()) << at;
        EXPECT_EQ(g.time(), w.time()) << at;
    }
}

// The process's local zone for a while.
class LocalZone {
public:
    // Remembers whether TZ was set at all, since an unset variable and an empty one do not mean
    // the same zone. The C library takes up the new value at tzset. The change holds for the whole
    // process, not just for this thread.
    explicit LocalZone(const char* zone) : m_had(qEnvironmentVariableIsSet("TZ")), m_old(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~LocalZone()
    {
        if (m_had)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    bool m_had;
    QByteArray m_old;
};

}  // namespace

TEST(RecordRows, EveryValueReadsBackAsItWasStored)
{
    const QVariantList values = sampleValues();
    TRecordRows rows;
    rows.setColumns(int(values.size()));
    rows.insert(0, values, 1);
    // the same values put one by one, as a fetch puts them
    rows.startRow(2);
    for (const QVariant& v : values)
        rows.put(v);
    for (size_t r = 0; r < 2; ++r)
        for (int c = 0; c < values.size(); ++c)
            expectSame(rows.value(r, c), values[c], c);
    // One column past the last reads as an invalid value.
    EXPECT_FALSE(rows.value(0, int(values.size())).isValid());
    EXPECT_EQ(rows.id(1), 2u);
}

// Both half past two of the night the clocks go back read back as the
// instant they were, and so do the days around a change, stored or edited.
TEST(RecordRows, LocalDateTimesKeepTheirInstantAcrossClockChanges)
{
    LocalZone madrid("Europe/Madrid");
    // The clocks go back at 01:00 UTC that night, so 00:30 UTC is 02:30 at two hours' offset, and
    // 01:30 UTC is 02:30 again at one hour's. Date and time alone cannot tell the two apart.
    const qint64 first = QDateTime(QDate(2031, 10, 26), QTime(0, 30), Qt::UTC).toMSecsSinceEpoch();
    const QVariantList values = {QDateTime::fromMSecsSinceEpoch(first),
                                 QDateTime::fromMSecsSinceEpoch(first + 3600 * 1000),
                                 QDateTime(QDate(2031, 10, 26), QTime(12, 0)),
                                 QDateTime(QDate(2031, 3, 30), QTime(3, 0)),
                                 QDateTime(QDate(2031, 7, 1), QTime(8, 0))};
    // The premise of the test: if the zone were not in force, the two readings would differ and
    // nothing would be proved.
    ASSERT_EQ(values[0].toDateTime().time(), values[1].toDateTime().time());
    TRecordRows rows;
    rows.setColumns(int(values.size()));
    rows.startRow(1);
    for (const QVariant& v : values)
        rows.put(v);
    for (int c = 0; c < values.size(); ++c) {
        expectSame(rows.value(0, c), values[c], c);
        EXPECT_EQ(rows.value(0, c).toDateTime().toMSecsSinceEpoch(), values[c].toDateTime().toMSecsSinceEpoch()) << c;
    }
    // edited in place, a copy keeping the values it had
    const TRecordRows before = rows;
    // Reversed, so that all cells but the middle one get another value, and one becomes a null
    // that still has to keep its date type.
    QVariantList edited(values.rbegin(), values.rend());
    edited[1] = QVariant(QMetaType(QMetaType::QDateTime));
    rows.setValues(0, edited);
    for (int c = 0; c < values.size(); ++c) {
        expectSame(rows.value(0, c), edited[c], c);
        expectSame(before.value(0, c), values[c], c);
    }
}

TEST(RecordRows, TypedPutsReadAsTheLayerWouldGiveThem)
{
    TRecordRows rows;
    rows.setColumns(6);
    rows.startRow(1);
    rows.putNull(QMetaType::Double);
    rows.putInt(-7);
    rows.putLongLong(qint64(1) << 50);
    rows.putDouble(1.5);
    rows.putUtf8("ascii", 5);
    // The length is in bytes: ñ takes two and u one, so 3 bytes read back as two characters.
    rows.putUtf8("\xc3\xb1u", 3);
    const QVariantList want = {QVariant(QMetaType(QMetaType::Double)), -7, qlonglong(1) << 50, 1.5, QString("ascii"),
                               QString("ñu")};
    for (int c = 0; c < want.size(); ++c)
        expectSame(rows.value(0, c), want[c], c);
}

TEST(RecordRows, CopiesAreIndependentAndRowsMoveWithTheirIds)
{
    TRecordRows rows;
    rows.setColumns(2);
    for (int i = 0; i < 5; ++i)
        rows.insert(rows.size(), {i, QString("fila %1").arg(i)}, quint64(100 + i));
    TRecordRows copy = rows;
    copy.setValues(1, {42, QString("cambiada")});
    copy.erase(0);
    // After the erase the copy holds ids 101 to 104. Inserting at 2 gives 101, 102, 999, 103, 104,
    // while the original still has its five rows unchanged.
    copy.insert(2, {7, QString("nueva")}, 999);
    EXPECT_EQ(rows.values(1), (QVariantList{1, QString("fila 1")}));
    EXPECT_EQ(rows.size(), 5u);
    EXPECT_EQ(copy.values(0), (QVariantList{42, QString("cambiada")}));
    EXPECT_EQ(copy.id(2), 999u);

    // Row 0 is now the old row 4, and its id and cells come along together.
    rows.reorder({4, 3, 2, 1, 0});
    EXPECT_EQ(rows.id(0), 104u);
    EXPECT_EQ(rows.value(0, 1), QVariant(QString("fila 4")));
    // The ids go from 104, 103, 102, 101, 100 to 103, 102, 101, 100, 104: the rows in between move
    // up by one.
    rows.move(0, 4);
    EXPECT_EQ(rows.id(4), 104u);
    EXPECT_EQ(rows.id(0), 103u);

    // a column added later reads Null in the rows already held
    rows.setColumns(3);
    EXPECT_EQ(rows.values(4), (QVariantList{4, QString("fila 4"), QVariant()}));
    rows.clear();
    EXPECT_TRUE(rows.empty());
    EXPECT_EQ(copy.value(0, 1), QVariant(QString("cambiada")));
}

// A large record set (its cells spread over several blocks) reads every row
// back, also after its columns change and in a copy; rows held before any
// column existed read Null in the columns added.
TEST(RecordRows, ManyRowsReadBackAcrossColumnChanges)
{
    constexpr int kMany = 5000;
    TRecordRows rows;
    rows.setColumns(2);
    for (int i = 0; i < kMany; ++i) {
        rows.startRow(quint64(i));
        rows.putInt(i);
        rows.putUtf8("x", 1);
    }
    const TRecordRows copy = rows;
    rows.setColumns(3);
    // Only the last row gets a value in the new column; its neighbour, kMany - 2, is read below to
    // show that the write stayed in its own row.
    rows.setValues(4999, {-1, QString("y"), 2.5});
    for (int i : {0, 2047, 2048, 4095, 4096, kMany - 2})
        EXPECT_EQ(rows.values(size_t(i)), (QVariantList{i, QString("x"), QVariant()})) << i;
    EXPECT_EQ(rows.values(4999), (QVariantList{-1, QString("y"), 2.5}));
    // Narrowing drops the cells past the first column here, but the copy taken earlier still has
    // both of its own.
    rows.setColumns(1);
    EXPECT_EQ(rows.values(4999), (QVariantList{-1}));
    EXPECT_EQ(copy.values(4999), (QVariantList{4999, QString("x")}));

    TRecordRows bare;
    for (int i = 0; i < 3000; ++i)
        bare.startRow(quint64(i));
    bare.setColumns(2);
    EXPECT_EQ(bare.values(2999), (QVariantList{QVariant(), QVariant()}));
    // Reading Null is not enough: a row started without columns must also accept values once it
    // has them.
    bare.setValues(2999, {1, 2});
    EXPECT_EQ(bare.values(2999), (QVariantList{1, 2}));
}
