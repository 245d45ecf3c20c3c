// The script of a backup's statements (pg_restore's output) on any bytes,
// read for the schemas and tables it creates without failing; a name the
// script quotes comes back as written.
#include "platform/db/PgDumpScript.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString script = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    (void)db::ReadDumpObjects(script);
    // A schema statement naming a piece of the input, quoted as the backup
    // quotes it: the name comes back whole.
    const QString name = QString(script).remove(QChar(0)).left(40);
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    const db::DumpObjects after =
        db::ReadDumpObjects(QStringLiteral(";\nCREATE SCHEMA \"") + quoted + QStringLiteral("\";\n"));
    if (after.schemas != QStringList{name})
        std::abort();
    return 0;
}
