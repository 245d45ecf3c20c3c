// The order of the date-time columns' collation over texts a data file may
// hold, as another program wrote them: three texts, one a line. Over UTF-8
// and UTF-16 it is the same order, and one SQLite can keep an index in
// (each pair the same both ways round, and transitive).
#include "platform/db/DateTimeText.h"

#include <QString>

#include <cstdint>
#include <cstdlib>

namespace {

int sign(int r) { return (r > 0) - (r < 0); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const QList<QByteArray> lines = input.split('\n');
    QByteArray t8[3];
    QString t16[3];
    for (int i = 0; i < 3; ++i) {
        t8[i] = lines.value(i);
        t16[i] = QString::fromUtf8(t8[i]);
    }
    int r[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            r[i][j] = sign(db::CompareDateTimeTexts(t16[i], t16[j]));
            if (sign(db::CompareDateTimeTextsUtf8(t8[i].constData(), t8[i].size(), t8[j].constData(), t8[j].size())) !=
                r[i][j])
                std::abort();
        }
    for (int i = 0; i < 3; ++i) {
        if (r[i][i] != 0)
            std::abort();
        for (int j = 0; j < 3; ++j) {
            if (r[i][j] != -r[j][i])
                std::abort();
            for (int k = 0; k < 3; ++k)
                if (r[i][j] <= 0 && r[j][k] <= 0 && r[i][k] > 0)
                    std::abort();
        }
    }
    return 0;
}
