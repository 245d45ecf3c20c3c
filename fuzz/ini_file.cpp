// The INI reader on any bytes: a file's text decoded as the program reads
// one (UTF-8, else Windows-1252), its layout kept. Written back and read again
// it gives the same text, and a key written reads back as written.
#include "platform/core/IniFile.h"
#include "platform/core/StringList.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TIniFile ini;
    ini.fromText(DecodeTextFile(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size))));
    const QString once = ini.toText();
    TIniFile again;
    again.fromText(once);
    if (again.toText() != once)
        std::abort();

    const QStringList sections = ini.Sections();
    for (const QString& section : sections) {
        for (const QString& key : ini.ReadSection(section)) {
            (void)ini.ReadString(section, key);
            (void)ini.ReadInteger(section, key, 0);
            (void)ini.ReadBool(section, key, false);
        }
    }
    if (!sections.isEmpty()) {
        const QString section = sections.first().trimmed();
        if (!section.isEmpty() && !ini.ValueExists(section, QStringLiteral("ClaveFuzz"))) {
            ini.WriteString(section, QStringLiteral("ClaveFuzz"), QStringLiteral("Valor"));
            if (ini.ReadString(section, QStringLiteral("ClaveFuzz")) != QStringLiteral("Valor"))
                std::abort();
            ini.DeleteKey(section, QStringLiteral("ClaveFuzz"));
            if (ini.ValueExists(section, QStringLiteral("ClaveFuzz")))
                std::abort();
        }
    }
    return 0;
}
