/*
 * Reads, edits and writes INI files while keeping the lines nobody changed as they were, and
 * builds a registry-like store on top of that. TIniFile parses the text into sections of lines,
 * looks names up without regard to case, and changes them in memory until UpdateFile writes the
 * whole text. TRegistry holds just the open key's section name: its calls load the store file
 * afresh, and those that change something save it before they return. A key has to be opened
 * before its values can be read or written.
 */
#include "platform/core/IniFile.h"

#include "platform/core/Cp1252.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Numbers.h"
#include "platform/core/StringList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringDecoder>

namespace {

// One line of the file. The raw text is what goes back to the file unless `changed` is set; then
// the line is rebuilt from key and value.
struct Line {
    enum Kind { Blank, Comment, Key, Other } kind = Blank;
    QString raw;    // as read, written back while unchanged
    QString key;    // trimmed
    QString value;  // trimmed
    bool changed = false;
};

struct Section {
    QString name;    // trimmed, as written in the file
    QString header;  // raw header line; empty for the lines before any section
    bool hasHeader = false;
    std::vector<Line> lines;
};

}  // namespace

struct TIniFile::Data {
    QString fileName;
    bool existed = false;
    bool utf8 = true;
    QString eol = QStringLiteral("\n");
    std::vector<Section> sections;  // sections[0] holds the lines before any header
    QStringList problems;

    // The section without header is there from the start, so sections.back() is valid even in an
    // empty document.
    Data() { sections.push_back(Section{}); }

    // Starts at 1, so the lines before any header cannot be reached by name. Of two sections with
    // the same name the first is found. The pointer points into the vector and does not outlive an
    // insertion or removal of sections.
    Section* find(const QString& name)
    {
        for (size_t i = 1; i < sections.size(); ++i)
            if (sections[i].name.compare(name, Qt::CaseInsensitive) == 0)
                return &sections[i];
        return nullptr;
    }
    const Section* find(const QString& name) const { return const_cast<Data*>(this)->find(name); }

    // Takes a null section as one without keys, so that callers can pass the result of find()
    // straight in.
    static Line* findKey(Section* s, const QString& key)
    {
        if (!s)
            return nullptr;
        for (Line& l : s->lines)
            if (l.kind == Line::Key && l.key.compare(key, Qt::CaseInsensitive) == 0)
                return &l;
        return nullptr;
    }
};

TIniFile::TIniFile() : d(std::make_unique<Data>()) {}

// A file that does not exist gives an empty document that keeps its name, with existed() false and
// UTF-8 as its encoding, ready to be filled and written.
TIniFile::TIniFile(const QString& fileName) : d(std::make_unique<Data>())
{
    d->fileName = fileName;
    QFileInfo fi(fileName);
    if (!fi.exists())
        return;
    bool utf8 = true;
    QString text = ReadTextFile(fileName, &utf8);
    fromText(text);
    d->existed = true;
    d->utf8 = utf8;
}

TIniFile::~TIniFile() = default;

// Copies the data itself, not the pointer, so later changes to one object do not show in the
// other.
TIniFile::TIniFile(const TIniFile& o) : d(std::make_unique<Data>(*o.d)) {}

TIniFile& TIniFile::operator=(const TIniFile& o)
{
    if (this != &o)
        *d = *o.d;
    return *this;
}

QString TIniFile::FileName() const { return d->fileName; }
void TIniFile::setFileName(const QString& fileName) { d->fileName = fileName; }
bool TIniFile::existed() const { return d->existed; }
bool TIniFile::wasUtf8() const { return d->utf8; }
QStringList TIniFile::problems() const { return d->problems; }

void TIniFile::fromText(const QString& text)
{
    d->sections.clear();
    d->sections.push_back(Section{});
    d->problems.clear();
    // One CR LF anywhere makes CR LF the line end of the whole file when it is written back.
    d->eol = text.contains(QLatin1String("\r\n")) ? QStringLiteral("\r\n") : QStringLiteral("\n");
    const QStringList lines = SplitLines(text);
    for (int n = 0; n < lines.size(); ++n) {
        const QString& raw = lines[n];
        const QString t = raw.trimmed();
        Line l;
        l.raw = raw;
        if (t.isEmpty()) {
            l.kind = Line::Blank;
        } else if (t.startsWith(QLatin1Char(';')) || t.startsWith(QLatin1Char('#'))) {
            l.kind = Line::Comment;
        } else if (t.startsWith(QLatin1Char('['))) {
            int close = t.indexOf(QLatin1Char(']'));
            // The name ends at the first "]"; what follows it stays in the raw header only. "[
            // Main ] x" gives the name "Main" and is written back unchanged.
            if (close > 0) {
                Section s;
                s.name = t.mid(1, close - 1).trimmed();
                s.header = raw;
                s.hasHeader = true;
                d->sections.push_back(s);
                continue;
            }
            l.kind = Line::Other;
            d->problems << QStringLiteral("line %1: %2").arg(n + 1).arg(raw);
        } else if (t.indexOf(QLatin1Char('=')) > 0) {
            // Splits at the first "=", so "a=b=c" is key "a" with value "b=c". A line that begins
            // with "=" has no key and falls to the last branch.
            int eq = t.indexOf(QLatin1Char('='));
            l.kind = Line::Key;
            l.key = t.left(eq).trimmed();
            l.value = t.mid(eq + 1).trimmed();
            // Still only the headerless section: the key is kept for writing back but reported,
            // since lookups by section name do not reach it.
            if (d->sections.size() == 1)
                d->problems << QStringLiteral("line %1: %2").arg(n + 1).arg(raw);
        } else {
            l.kind = Line::Other;
            d->problems << QStringLiteral("line %1: %2").arg(n + 1).arg(raw);
        }
        d->sections.back().lines.push_back(l);
    }
}

// A changed line loses its spacing: "a = 1" set to 2 is written as "a=2". Each line gets a line
// end, the last one too.
QString TIniFile::toText() const
{
    QString out;
    for (const Section& s : d->sections) {
        if (s.hasHeader)
            out += s.header + d->eol;
        for (const Line& l : s.lines) {
            out += l.changed ? l.key + QLatin1Char('=') + l.value : l.raw;
            out += d->eol;
        }
    }
    return out;
}

QString TIniFile::ReadString(const QString& section, const QString& key, const QString& def) const
{
    const Line* l = Data::findKey(const_cast<Section*>(d->find(section)), key);
    return l ? l->value : def;
}

int TIniFile::ReadInteger(const QString& section, const QString& key, int def) const
{
    const Line* l = Data::findKey(const_cast<Section*>(d->find(section)), key);
    return l ? StrToIntDef(l->value, def) : def;
}

// Goes through ReadInteger, so a stored number other than 0 counts as true.
bool TIniFile::ReadBool(const QString& section, const QString& key, bool def) const
{
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

// Sets the value in memory only, adding the section at the end of the document if it is missing;
// UpdateFile brings it to disk.
void TIniFile::WriteString(const QString& section, const QString& key, const QString& value)
{
    Section* s = d->find(section);
    if (!s) {
        Section ns;
        ns.name = section.trimmed();
        ns.header = QLatin1Char('[') + ns.name + QLatin1Char(']');
        ns.hasHeader = true;
        // A blank line between sections, as the file was written before.
        Section& last = d->sections.back();
        // An empty document gets no blank line before its first section.
        bool hasContent = d->sections.size() > 1 || !last.lines.empty();
        if (hasContent && (last.lines.empty() || last.lines.back().kind != Line::Blank)) {
            Line blank;
            last.lines.push_back(blank);
        }
        d->sections.push_back(ns);
        // Taken after the insertion, which may move the sections in memory and leave earlier
        // references such as `last` invalid.
        s = &d->sections.back();
    }
    if (Line* l = Data::findKey(s, key)) {
        // An equal value leaves the line unmarked, so its original spacing survives.
        if (l->value != value.trimmed()) {
            l->value = value.trimmed();
            l->changed = true;
        }
        return;
    }
    Line l;
    l.kind = Line::Key;
    l.key = key.trimmed();
    l.value = value.trimmed();
    l.changed = true;
    // After the section's last key, before its trailing blank lines and comments.
    auto pos = s->lines.end();
    // Walks back to just behind the last key: with the lines "a=1", a comment and a blank, the new
    // key goes in right after "a=1".
    while (pos != s->lines.begin() && (pos - 1)->kind != Line::Key)
        --pos;
    if (pos == s->lines.begin()) {
        // No key yet: after leading comments, before trailing blank lines.
        pos = s->lines.end();
        while (pos != s->lines.begin() && (pos - 1)->kind == Line::Blank)
            --pos;
    }
    s->lines.insert(pos, l);
}

void TIniFile::WriteInteger(const QString& section, const QString& key, int value)
{
    WriteString(section, key, QString::number(value));
}

void TIniFile::WriteBool(const QString& section, const QString& key, bool value)
{
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool TIniFile::SectionExists(const QString& section) const { return d->find(section) != nullptr; }

bool TIniFile::ValueExists(const QString& section, const QString& key) const
{
    return Data::findKey(const_cast<Section*>(d->find(section)), key) != nullptr;
}

QStringList TIniFile::Sections() const
{
    QStringList r;
    for (size_t i = 1; i < d->sections.size(); ++i)
        r << d->sections[i].name;
    return r;
}

QStringList TIniFile::ReadSection(const QString& section) const
{
    QStringList r;
    if (const Section* s = d->find(section))
        for (const Line& l : s->lines)
            if (l.kind == Line::Key)
                r << l.key;
    return r;
}

void TIniFile::ReadSectionValues(const QString& section, TStringList& out) const
{
    out.Clear();
    if (const Section* s = d->find(section))
        for (const Line& l : s->lines)
            if (l.kind == Line::Key)
                out.Add(l.key + QLatin1Char('=') + l.value);
}

// Takes the section's comments and blank lines with it. Only the first section of that name goes.
void TIniFile::EraseSection(const QString& section)
{
    for (size_t i = 1; i < d->sections.size(); ++i) {
        if (d->sections[i].name.compare(section, Qt::CaseInsensitive) == 0) {
            d->sections.erase(d->sections.begin() + static_cast<long>(i));
            return;
        }
    }
}

void TIniFile::DeleteKey(const QString& section, const QString& key)
{
    Section* s = d->find(section);
    if (!s)
        return;
    for (auto it = s->lines.begin(); it != s->lines.end(); ++it) {
        if (it->kind == Line::Key && it->key.compare(key, Qt::CaseInsensitive) == 0) {
            s->lines.erase(it);
            return;
        }
    }
}

void TIniFile::UpdateFile() const
{
    if (d->fileName.isEmpty())
        throw EInOutError(QStringLiteral("The INI file has no name"));
    const QString text = toText();
    // A file read as Windows-1252 stays so while its text fits that encoding; one character
    // outside it turns the whole file to UTF-8.
    QByteArray bytes = (!d->utf8 && Cp1252::canEncode(text)) ? Cp1252::encode(text) : text.toUtf8();
    // QSaveFile writes to a temporary file and replaces the real one at commit, so a failed write
    // leaves the old file as it was. The commit is reached only when all bytes were taken.
    QSaveFile f(d->fileName);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        throw EInOutError(QStringLiteral("Cannot create file \"%1\". %2").arg(d->fileName, f.errorString()));
}

// ------------------------------------------------------------------ registry

TRegistry::TRegistry() = default;

// The environment variable goes before the user's configuration folder. It is looked up at each
// call, so a change takes effect at once.
QString TRegistry::storePath()
{
    const QString env = qEnvironmentVariable("VOSKELT_REGISTRY");
    if (!env.isEmpty())
        return env;
    QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/voskelt");
    return dir + QStringLiteral("/registry.ini");
}

// Makes one section name of a key path, so that differing slashes reach the same section:
// "/Software/App/" becomes RootKey, then "\Software\App". An empty path is the root itself.
QString TRegistry::section(const QString& key) const
{
    QString k = key;
    k.replace(QLatin1Char('/'), QLatin1Char('\\'));
    while (k.startsWith(QLatin1Char('\\')))
        k.remove(0, 1);
    while (k.endsWith(QLatin1Char('\\')))
        k.chop(1);
    return k.isEmpty() ? RootKey : RootKey + QLatin1Char('\\') + k;
}

bool TRegistry::KeyExists(const QString& key) const
{
    TIniFile ini(storePath());
    return ini.SectionExists(section(key));
}

// With canCreate nothing is written yet; the section comes into being with the first value
// written. A failed open leaves the key opened before as it was.
bool TRegistry::OpenKey(const QString& key, bool canCreate)
{
    const QString s = section(key);
    if (!canCreate) {
        TIniFile ini(storePath());
        if (!ini.SectionExists(s))
            return false;
    }
    m_current = s;
    m_open = true;
    return true;
}

void TRegistry::CloseKey()
{
    m_open = false;
    m_current.clear();
}

QString TRegistry::CurrentPath() const { return m_current; }

bool TRegistry::ValueExists(const QString& name) const
{
    return m_open && TIniFile(storePath()).ValueExists(m_current, name);
}

QString TRegistry::ReadString(const QString& name) const
{
    return m_open ? TIniFile(storePath()).ReadString(m_current, name) : QString();
}

// Unlike TIniFile's version there is no default: a missing value, or no open key, throws.
int TRegistry::ReadInteger(const QString& name) const
{
    if (!ValueExists(name))
        throw EConvertError(QStringLiteral("Invalid data type for '%1'").arg(name));
    return StrToInt(ReadString(name));
}

void TRegistry::WriteString(const QString& name, const QString& value)
{
    if (!m_open)
        throw EInOutError(QStringLiteral("No registry key is open"));
    const QString path = storePath();
    // The folder has to exist first, as QSaveFile does not create it.
    QDir().mkpath(QFileInfo(path).absolutePath());
    TIniFile ini(path);
    ini.WriteString(m_current, name, value);
    ini.UpdateFile();
}

void TRegistry::WriteInteger(const QString& name, int value) { WriteString(name, QString::number(value)); }

bool TRegistry::DeleteValue(const QString& name)
{
    // Also false when no key is open; the store file is then not rewritten.
    if (!ValueExists(name))
        return false;
    TIniFile ini(storePath());
    ini.DeleteKey(m_current, name);
    ini.UpdateFile();
    return true;
}

QStringList TRegistry::GetValueNames() const
{
    return m_open ? TIniFile(storePath()).ReadSection(m_current) : QStringList();
}
