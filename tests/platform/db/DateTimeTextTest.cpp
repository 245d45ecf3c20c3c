// The order of the date-time columns' collation on SQLite (over UTF-16 and
// UTF-8 texts alike): texts in every
// form SQLite's date functions read compare as the instants they name, and
// the order is one SQLite can keep an index in (every pair agrees with the
// order of the list, both ways round).
#include "platform/db/DateTimeText.h"
#include "tests/support/TestSupport.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace {

// In order; the texts of one line name the same instant.
const QStringList kEnOrden[] = {
    {"", "abc", "x2024-03-16"},  // no date-time: before every date, as texts among themselves
    {"2024-03-16", "2024-03-16 00:00", "2024-03-16T00:00:00.000", " 2024-03-16 00:00:00 "},
    {"2024-03-16 08:30:14", "2024-03-16 08:30:14.000", "2024-03-16T08:30:14.0000000000", "2024-03-16 8:30:14 AM"},
    {"2024-03-16 08:30:14.0999", "2024-03-16 08:30:14.099"},
    {"2024-03-16T08:30:15.5", "2024-03-16 08:30:15.500"},
    {"2024-03-16 08:30:15.7500"},
    {"2024-03-16 08:31", "2024-03-16 08:31:00", "2024-03-16 8:31:00 AM"},
    {"2024-03-16 20:31:00", "2024-03-16 08:31 PM"},
    {"2024-03-17"},
    {"2025-01-01 00:00:00.001"},
};

TEST(DateTimeText, TextsCompareAsTheInstantsTheyName)
{
    const int grupos = int(std::size(kEnOrden));
    for (int g = 0; g < grupos; ++g)
        for (int h = 0; h < grupos; ++h)
            for (const QString& a : kEnOrden[g])
                for (const QString& b : kEnOrden[h]) {
                    const QByteArray a8 = a.toUtf8(), b8 = b.toUtf8();
                    for (const int r : {db::CompareDateTimeTexts(a, b),
                                        db::CompareDateTimeTextsUtf8(a8.constData(), a8.size(), b8.constData(), b8.size())}) {
                        if (g == 0 && h == 0)
                            EXPECT_EQ(r < 0, a < b) << s(a) << " / " << s(b);
                        else
                            EXPECT_EQ((r > 0) - (r < 0), (g > h) - (g < h)) << s(a) << " / " << s(b);
                    }
                }
}

// Random texts of the shapes the program and other programs write, some
// naming no valid date or time, against a plain reading of their parts:
// texts of one shape and of different shapes alike.
TEST(DateTimeText, RandomTextsCompareAsAPlainReadingOfTheirParts)
{
    struct Texto {
        QString texto;
        bool valido;
        qint64 dia;
        int ms;
    };
    QRandomGenerator rnd(20261217);
    auto texto = [&rnd] {
        const int y = 2023 + int(rnd.bounded(3)), mo = int(rnd.bounded(14)), d = int(rnd.bounded(33));
        const int h = int(rnd.bounded(26)), mi = int(rnd.bounded(62)), se = int(rnd.bounded(62));
        const int ms = int(rnd.bounded(1000));
        static const int largos[] = {10, 16, 19, 21, 22, 23};
        const int largo = largos[rnd.bounded(6)];
        const QChar sep = rnd.bounded(4) == 0 ? QChar(u'T') : QChar(u' ');
        QString t = QString::asprintf("%04d-%02d-%02d", y, mo, d);
        int hh = 0, mmi = 0, ss = 0, mss = 0;
        if (largo >= 16) {
            t += sep + QString::asprintf("%02d:%02d", h, mi);
            hh = h;
            mmi = mi;
        }
        if (largo >= 19) {
            t += QString::asprintf(":%02d", se);
            ss = se;
        }
        if (largo >= 21) {
            const int cifras = largo - 20;
            const QString f = QString::asprintf("%03d", ms).left(cifras);
            t += QLatin1Char('.') + f;
            mss = f.toInt() * (cifras == 1 ? 100 : cifras == 2 ? 10 : 1);
        }
        const bool valido = QDate::isValid(y, mo, d) && hh < 24 && mmi < 60 && ss < 60;
        return Texto{t, valido, valido ? QDate(y, mo, d).toJulianDay() : 0, ((hh * 60 + mmi) * 60 + ss) * 1000 + mss};
    };
    auto signo = [](auto x, auto y) { return (x > y) - (x < y); };
    for (int i = 0; i < 20000; ++i) {
        const Texto a = texto();
        // Half the pairs share the first's day, so that times decide.
        Texto b = texto();
        if (i % 2 && a.valido && b.valido && a.texto.size() >= 10)
            b = Texto{a.texto.left(10) + b.texto.mid(10), true, a.dia, b.ms};
        int esperado;
        if (a.valido && b.valido)
            esperado = a.dia != b.dia ? signo(a.dia, b.dia) : signo(a.ms, b.ms);
        else if (a.valido != b.valido)
            esperado = a.valido ? 1 : -1;
        else
            esperado = signo(a.texto.compare(b.texto), 0);
        const int r = db::CompareDateTimeTexts(a.texto, b.texto);
        ASSERT_EQ(signo(r, 0), esperado) << s(a.texto) << " / " << s(b.texto);
        const QByteArray a8 = a.texto.toUtf8(), b8 = b.texto.toUtf8();
        ASSERT_EQ(signo(db::CompareDateTimeTextsUtf8(a8.constData(), a8.size(), b8.constData(), b8.size()), 0), esperado)
            << s(a.texto) << " / " << s(b.texto) << " (UTF-8)";
    }
}

TEST(DateTimeText, ReadsEveryFormToTheMillisecond)
{
    QDate d;
    QTime t;
    ASSERT_TRUE(db::ReadDateTimeText(u"2024-03-16T08:30:15.123456789012", d, t));
    EXPECT_EQ(d, QDate(2024, 3, 16));
    EXPECT_EQ(t, QTime(8, 30, 15, 123));
    for (const char* no : {"2024-02-30", "2024-03-16 24:00", "2024-03-16X08:30", "2024-03-16 08:30:15.", "16/03/2024",
                           "08:30:15", "2024-03-16 08:30:15Z"})
        EXPECT_FALSE(db::ReadDateTimeText(QString::fromLatin1(no), d, t)) << no;
}

}  // namespace
