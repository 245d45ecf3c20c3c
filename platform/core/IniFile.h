#pragma once
// INI files that keep their layout: sections and keys stay in their order,
// comments, blank lines and unrecognised lines are written back as they were,
// and a changed key is rewritten in place. Section and key names compare
// without regard to letter case and may hold accents and blanks
// ("Configuración ana"). Names and values are trimmed of blanks.
#include <QString>
#include <QStringList>
#include <memory>

class TStringList;

class TIniFile {
public:
    TIniFile();
    // Reads the file when it exists; a missing file is an empty INI that
    // UpdateFile creates. Raises EInOutError when an existing file cannot be
    // read.
    explicit TIniFile(const QString& fileName);
    ~TIniFile();
    TIniFile(const TIniFile&);
    TIniFile& operator=(const TIniFile&);

    QString FileName() const;
    bool existed() const;  // the file was there when read
    bool wasUtf8() const;  // false when the file was read as Windows-1252

    // Lines that are neither a section header, a key, a comment nor blank,
    // and keys before the first section, as "line N: text". They are kept
    // and written back unchanged.
    QStringList problems() const;

    QString ReadString(const QString& section, const QString& key, const QString& def = QString()) const;
    int ReadInteger(const QString& section, const QString& key, int def) const;
    bool ReadBool(const QString& section, const QString& key, bool def) const;
    void WriteString(const QString& section, const QString& key, const QString& value);
    void WriteInteger(const QString& section, const QString& key, int value);
    void WriteBool(const QString& section, const QString& key, bool value);

    bool SectionExists(const QString& section) const;
    bool ValueExists(const QString& section, const QString& key) const;
    QStringList Sections() const;
    QStringList ReadSection(const QString& section) const;  // key names in order
    void ReadSectionValues(const QString& section, TStringList& out) const;  // name=value lines
    void EraseSection(const QString& section);
    void DeleteKey(const QString& section, const QString& key);

    // The whole file as text, and reading from text.
    QString toText() const;
    void fromText(const QString& text);

    // Writes the file (atomically): in Windows-1252 when it was read so and
    // every character fits, otherwise UTF-8; with the line ends it was read
    // with. Raises EInOutError.
    void UpdateFile() const;
    void setFileName(const QString& fileName);

private:
    struct Data;
    std::unique_ptr<Data> d;
};

// The registry stand-in: keys under a root ("HKEY_CURRENT_USER\Control
// Panel\Desktop\WindowMetrics") are sections of an INI file in the user's
// configuration folder, values are its keys.
class TRegistry {
public:
    TRegistry();
    // The file behind the registry: $VOSKELT_REGISTRY when set, else
    // "registry.ini" in the user's configuration folder for the program.
    static QString storePath();

    QString RootKey = QStringLiteral("HKEY_CURRENT_USER");
    bool OpenKey(const QString& key, bool canCreate);
    bool OpenKeyReadOnly(const QString& key) { return OpenKey(key, false); }
    bool KeyExists(const QString& key) const;
    void CloseKey();
    QString CurrentPath() const;

    bool ValueExists(const QString& name) const;
    QString ReadString(const QString& name) const;
    int ReadInteger(const QString& name) const;  // EConvertError when missing or not a number
    void WriteString(const QString& name, const QString& value);
    void WriteInteger(const QString& name, int value);
    bool DeleteValue(const QString& name);
    QStringList GetValueNames() const;

private:
    QString section(const QString& key) const;
    QString m_current;
    bool m_open = false;
};
