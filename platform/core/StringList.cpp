/*
 * Implements an ordered list of lines on top of a QStringList, with name=value access, delimited
 * text and file storage. The name=value methods store nothing extra: they search the lines for the
 * first separator at each call, so edits to a line take effect at once. Loading runs from the
 * file's bytes through DecodeTextFile to SplitLines, and saving runs through Text. The public
 * option fields steer comparison, quoting and splitting at the moment of the call, so a text
 * should be read back under the settings it was written with.
 */
#include "platform/core/StringList.h"

#include "platform/core/Cp1252.h"
#include "platform/core/Exceptions.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <algorithm>

void TStringList::checkIndex(int i) const
{
    if (i < 0 || i >= Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(i));
}

const QString& TStringList::operator[](int i) const
{
    checkIndex(i);
    return m_items[i];
}

QString& TStringList::operator[](int i)
{
    checkIndex(i);
    return m_items[i];
}

int TStringList::Add(const QString& s)
{
    m_items.append(s);
    return Count() - 1;
}

// Has its own range check because i equal to Count() is valid here and appends.
void TStringList::Insert(int i, const QString& s)
{
    if (i < 0 || i > Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(i));
    m_items.insert(i, s);
}

void TStringList::Delete(int i)
{
    checkIndex(i);
    m_items.removeAt(i);
}

// The target is the index the line has afterwards: moving 0 to 2 in A, B, C gives B, C, A.
void TStringList::Move(int from, int to)
{
    checkIndex(from);
    checkIndex(to);
    m_items.move(from, to);
}

void TStringList::Exchange(int a, int b)
{
    checkIndex(a);
    checkIndex(b);
    m_items.swapItemsAt(a, b);
}

int TStringList::IndexOf(const QString& s) const
{
    for (int i = 0; i < Count(); ++i)
        if (m_items[i].compare(s, cs()) == 0)
            return i;
    return -1;
}

void TStringList::Sort()
{
    const Qt::CaseSensitivity sens = cs();
    // The stable sort keeps lines that compare equal, such as "a" and "A" without CaseSensitive,
    // in their earlier order.
    std::stable_sort(m_items.begin(), m_items.end(),
                     [sens](const QString& a, const QString& b) { return a.compare(b, sens) < 0; });
}

// The first separator splits the line, so "a=b=c" has the name "a" and the value "b=c". An empty
// result can mean a missing separator or an empty name.
QString TStringList::Names(int i) const
{
    const QString& s = (*this)[i];
    int p = s.indexOf(NameValueSeparator);
    return p < 0 ? QString() : s.left(p);
}

QString TStringList::ValueFromIndex(int i) const
{
    const QString& s = (*this)[i];
    int p = s.indexOf(NameValueSeparator);
    return p < 0 ? QString() : s.mid(p + 1);
}

// An empty value removes the line, which shifts the indexes of the lines after it; a loop over
// indexes must allow for that.
void TStringList::SetValueFromIndex(int i, const QString& value)
{
    if (value.isEmpty()) {
        Delete(i);
        return;
    }
    QString name = Names(i);
    (*this)[i] = name + NameValueSeparator + value;
}

int TStringList::IndexOfName(const QString& name) const
{
    for (int i = 0; i < Count(); ++i) {
        const QString& s = m_items[i];
        int p = s.indexOf(NameValueSeparator);
        // Requiring p >= 0 keeps lines without a separator from matching an empty name. The view
        // compares the name part without copying it.
        if (p >= 0 && QStringView(s).left(p).compare(name, cs()) == 0)
            return i;
    }
    return -1;
}

QString TStringList::Values(const QString& name) const
{
    int i = IndexOfName(name);
    return i < 0 ? QString() : ValueFromIndex(i);
}

// Later lines with the same name stay as they are, and after a deletion the next of them becomes
// the one Values finds.
void TStringList::SetValue(const QString& name, const QString& value)
{
    int i = IndexOfName(name);
    if (value.isEmpty()) {
        if (i >= 0)
            Delete(i);
        return;
    }
    if (i < 0)
        Add(name + NameValueSeparator + value);
    else
        m_items[i] = name + NameValueSeparator + value;
}

QString TStringList::Text() const
{
    QString r;
    for (const QString& s : m_items) {
        r += s;
        r += QLatin1String("\r\n");
    }
    return r;
}

// Scans once, with start marking the beginning of the current line. "a\r\n\nb" gives "a", "" and
// "b": the CR LF pair counts as one break, and the following LF ends an empty line.
QStringList SplitLines(const QString& text)
{
    QStringList out;
    const int n = text.size();
    int start = 0;
    int i = 0;
    while (i < n) {
        QChar c = text[i];
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            out << text.mid(start, i - start);
            if (c == QLatin1Char('\r') && i + 1 < n && text[i + 1] == QLatin1Char('\n'))
                ++i;
            start = i + 1;
        }
        ++i;
    }
    // After a final break start equals n, so no empty line is added; otherwise the unfinished last
    // line is taken.
    if (start < n)
        out << text.mid(start);
    return out;
}

void TStringList::SetText(const QString& text) { m_items = SplitLines(text); }

QString TStringList::DelimitedText() const
{
    // An empty text reads back as no items, so a single empty item needs the quote pair to
    // survive.
    if (Count() == 1 && m_items[0].isEmpty())
        return QString(2, QuoteChar);
    QString r;
    for (int i = 0; i < Count(); ++i) {
        const QString& s = m_items[i];
        bool quote = s.isEmpty();
        if (!quote) {
            for (QChar c : s) {
                // With StrictDelimiter blanks need no quotes, since SetDelimitedText then does not
                // split at them.
                if ((!StrictDelimiter && c.unicode() <= ' ') || c == QuoteChar || c == Delimiter) {
                    quote = true;
                    break;
                }
            }
        }
        if (i > 0)
            r += Delimiter;
        if (quote) {
            QString q = s;
            q.replace(QuoteChar, QString(2, QuoteChar));
            r += QuoteChar + q + QuoteChar;
        } else {
            r += s;
        }
    }
    return r;
}

// Reads one item per turn, quoted or plain, then steps over at most one delimiter. With the
// default settings `a, "b c",` gives "a", "b c" and an empty item.
void TStringList::SetDelimitedText(const QString& text)
{
    m_items.clear();
    const int n = text.size();
    int p = 0;
    auto isBlank = [&](int i) { return i < n && text[i].unicode() >= 1 && text[i].unicode() <= ' '; };
    while (isBlank(p))
        ++p;
    while (p < n) {
        QString s;
        if (text[p] == QuoteChar) {
            ++p;
            while (p < n) {
                if (text[p] == QuoteChar) {
                    // A doubled quote inside a quoted item stands for one quote character; a
                    // single one closes the item. Without a closing quote the item runs to the end
                    // of the text.
                    if (p + 1 < n && text[p + 1] == QuoteChar) {
                        s += QuoteChar;
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                s += text[p++];
            }
        } else {
            int p1 = p;
            while (p < n && (StrictDelimiter || text[p].unicode() > ' ') && text[p] != Delimiter)
                ++p;
            s = text.mid(p1, p - p1);
        }
        m_items.append(s);
        if (!StrictDelimiter)
            while (isBlank(p))
                ++p;
        if (p < n && text[p] == Delimiter) {
            // A delimiter at the very end announces one more, empty item, which the outer loop
            // would not reach.
            if (p + 1 >= n)
                m_items.append(QString());
            do {
                ++p;
            } while (!StrictDelimiter && isBlank(p));
        }
    }
}

QString TStringList::CommaText() const
{
    TStringList copy(*this);
    copy.Delimiter = QLatin1Char(',');
    copy.QuoteChar = QLatin1Char('"');
    copy.StrictDelimiter = false;
    return copy.DelimitedText();
}

void TStringList::SetCommaText(const QString& text)
{
    // SetDelimitedText reads the option fields, so they are switched to the comma form for the
    // call and put back afterwards.
    QChar d = Delimiter, q = QuoteChar;
    bool strict = StrictDelimiter;
    Delimiter = QLatin1Char(',');
    QuoteChar = QLatin1Char('"');
    StrictDelimiter = false;
    SetDelimitedText(text);
    Delimiter = d;
    QuoteChar = q;
    StrictDelimiter = strict;
}

QString ReadTextFile(const QString& path, bool* wasUtf8)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("Cannot open file \"%1\". %2").arg(path, f.errorString()));
    return DecodeTextFile(f.readAll(), wasUtf8);
}

QString DecodeTextFile(QByteArray bytes, bool* wasUtf8)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    // Stateless makes a multi-byte sequence cut off at the end count as an error instead of being
    // held back for a further call. hasError must be asked after the text has been built, because
    // the conversion happens on that assignment.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError()) {
        if (wasUtf8)
            *wasUtf8 = true;
        return text;
    }
    if (wasUtf8)
        *wasUtf8 = false;
    return Cp1252::decode(bytes);
}

void TStringList::LoadFromFile(const QString& path) { SetText(ReadTextFile(path)); }

void TStringList::SaveToFile(const QString& path) const
{
    // QSaveFile writes to a temporary file and replaces the target at commit, so a failed save
    // leaves the earlier file in place. The text goes out as UTF-8 without a byte-order mark.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(Text().toUtf8()) < 0 || !f.commit())
        throw EInOutError(QStringLiteral("Cannot create file \"%1\". %2").arg(path, f.errorString()));
}
