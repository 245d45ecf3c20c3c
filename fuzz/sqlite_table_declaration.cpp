// The reader of a table's declaration as a data file's schema holds it: the
// first line of the input names the columns (commas between), the rest is
// the declaration. The answer is empty or the declaration with the
// collation added after some of its texts and nothing else changed; each
// CHECK expression read is a part of the declaration.
#include "platform/db/SqliteSchemaText.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString input = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype eol = input.indexOf(QLatin1Char('\n'));
    QSet<QString> columns;
    for (const QString& c : (eol < 0 ? input : input.left(eol)).split(QLatin1Char(',')))
        columns.insert(c.trimmed().toLower());
    QString create = eol < 0 ? QString() : input.mid(eol + 1);
    for (const QString& check : db::CheckExpressions(create))
        if (!create.contains(check))
            std::abort();
    QString out = db::CollateDateTimeColumns(create, columns);
    if (out.isEmpty())
        return 0;
    const QString added = QStringLiteral(" COLLATE VKDT");
    if (out.size() != create.size() + added.size() * columns.size())
        std::abort();
    if (out.remove(added) != create.remove(added))
        std::abort();
    return 0;
}
