#pragma once
// An ordered list of texts with name=value access, as the program keeps its
// option texts, settings memos and lists. Names are compared without regard to
// letter case unless CaseSensitive is set.
#include <QString>
#include <QStringList>

class TStringList {
public:
    TStringList() = default;
    explicit TStringList(const QStringList& lines) : m_items(lines) {}

    // Lines.
    int Count() const { return static_cast<int>(m_items.size()); }
    const QString& operator[](int i) const;
    QString& operator[](int i);
    QString Strings(int i) const { return (*this)[i]; }
    void SetStrings(int i, const QString& s) { (*this)[i] = s; }
    int Add(const QString& s);
    void Insert(int i, const QString& s);
    void Delete(int i);
    void Clear() { m_items.clear(); }
    void Move(int from, int to);
    void Exchange(int a, int b);
    int IndexOf(const QString& s) const;
    // Sorts by text, ignoring letter case unless CaseSensitive.
    void Sort();
    const QStringList& lines() const { return m_items; }
    QStringList& lines() { return m_items; }

    // Name=value lines. A line without the separator has no name and no value.
    QString Names(int i) const;
    QString ValueFromIndex(int i) const;
    void SetValueFromIndex(int i, const QString& value);
    int IndexOfName(const QString& name) const;
    QString Values(const QString& name) const;
    // Sets the value of the first line of that name, appending one when there
    // is none; an empty value deletes the line.
    void SetValue(const QString& name, const QString& value);

    // The whole list as one text: every line followed by CR LF. Setting it
    // splits at CR LF, CR or LF; a final line break adds no empty line.
    QString Text() const;
    void SetText(const QString& text);

    // Items joined by the delimiter; items holding a blank, a control
    // character, the quote or the delimiter are quoted (inner quotes doubled),
    // an empty item is written as two quotes. Setting it splits at the
    // delimiter and, unless StrictDelimiter, at blanks too.
    QString DelimitedText() const;
    void SetDelimitedText(const QString& text);
    QString CommaText() const;
    void SetCommaText(const QString& text);

    // Files: UTF-8 (with or without BOM); a file that is not valid UTF-8 is
    // read as Windows-1252, the code page of files written by older versions.
    // Raises EInOutError when the file cannot be read or written.
    void LoadFromFile(const QString& path);
    void SaveToFile(const QString& path) const;

    bool CaseSensitive = false;
    bool StrictDelimiter = false;
    QChar Delimiter = QLatin1Char(',');
    QChar QuoteChar = QLatin1Char('"');
    QChar NameValueSeparator = QLatin1Char('=');

    bool operator==(const TStringList& o) const { return m_items == o.m_items; }

private:
    Qt::CaseSensitivity cs() const { return CaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive; }
    void checkIndex(int i) const;
    QStringList m_items;
};

// Splits a text at CR LF, CR or LF, as TStringList::SetText does.
QStringList SplitLines(const QString& text);
// Reads a text file as TStringList::LoadFromFile does; `wasUtf8` tells whether
// it was valid UTF-8. Raises EInOutError.
QString ReadTextFile(const QString& path, bool* wasUtf8 = nullptr);
// The text of a file's bytes as ReadTextFile reads them: UTF-8 (a byte-order
// mark dropped) when they are valid UTF-8, else Windows-1252.
QString DecodeTextFile(QByteArray bytes, bool* wasUtf8 = nullptr);
