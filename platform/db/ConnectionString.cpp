/*
 * Splits a connection text into an ordered list of entries, looks keys up in it and writes it
 * back. Look-ups go through find(), which compares keys by their canonicalKey(), while the entries
 * keep the spelling they were read with for toString(). withValue() changes a copy, so the object
 * it is called on stays as it was.
 */
#include "platform/db/ConnectionString.h"

#include <QMap>

namespace db {

namespace {

// The canonical name of a key: aliases of the same entry give one name.
QString canonicalKey(const QString& key)
{
    // Trimmed and lower-cased first, so " UID " and "User" both give "user id"; a key without an
    // alias comes back in that form.
    const QString k = key.trimmed().toLower();
    if (k == u"database")
        return QStringLiteral("initial catalog");
    if (k == u"server")
        return QStringLiteral("data source");
    if (k == u"uid" || k == u"user")
        return QStringLiteral("user id");
    if (k == u"pwd")
        return QStringLiteral("password");
    return k;
}

bool needsQuotes(const QString& v)
{
    if (v.isEmpty())
        return false;
    // The values parse() would not read back bare: it ends one at ";", takes a leading quote as an
    // opening one and trims blanks. A quote further in, as in a"b, needs nothing.
    return v.contains(u';') || v.front() == u'"' || v.front() == u'\'' || v.front().isSpace() || v.back().isSpace();
}

QString quoted(const QString& v, QChar q)
{
    QString out = q;
    for (const QChar c : v) {
        if (c == q)
            out += q;
        out += c;
    }
    return out + q;
}

}  // namespace

ConnectionString ConnectionString::parse(const QString& text)
{
    ConnectionString cs;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        // A rest without "=" makes no entry and ends the reading.
        const qsizetype eq = text.indexOf(u'=', i);
        if (eq < 0)
            break;
        Entry e;
        e.key = text.mid(i, eq - i).trimmed();
        i = eq + 1;
        while (i < n && text[i] == u' ')
            ++i;
        if (i < n && (text[i] == u'"' || text[i] == u'\'')) {
            e.quote = text[i++];
            while (i < n) {
                if (text[i] == e.quote) {
                    // A doubled quote stands for one, so "a""b" gives a"b; a single one closes the
                    // value.
                    if (i + 1 < n && text[i + 1] == e.quote) {
                        e.value += e.quote;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                e.value += text[i++];
            }
            // Text between the closing quote and the next ";" is dropped. When the closing quote
            // is missing, the value has already run to the end of the text.
            const qsizetype semi = text.indexOf(u';', i);
            i = semi < 0 ? n : semi + 1;
        } else {
            const qsizetype semi = text.indexOf(u';', i);
            e.value = text.mid(i, (semi < 0 ? n : semi) - i).trimmed();
            i = semi < 0 ? n : semi + 1;
        }
        cs.m_entries.append(e);
    }
    return cs;
}

qsizetype ConnectionString::find(const QString& key) const
{
    const QString k = canonicalKey(key);
    for (qsizetype i = m_entries.size() - 1; i >= 0; --i)
        if (canonicalKey(m_entries[i].key) == k)
            return i;
    return -1;
}

QString ConnectionString::value(const QString& key) const
{
    const qsizetype i = find(key);
    return i < 0 ? QString() : m_entries[i].value;
}

bool ConnectionString::contains(const QString& key) const { return find(key) >= 0; }

QString ConnectionString::provider() const { return value(QStringLiteral("Provider")); }
QString ConnectionString::database() const { return value(QStringLiteral("Initial Catalog")); }
QString ConnectionString::dataSource() const { return value(QStringLiteral("Data Source")); }
QString ConnectionString::user() const { return value(QStringLiteral("User ID")); }
QString ConnectionString::password() const { return value(QStringLiteral("Password")); }
QString ConnectionString::applicationName() const { return value(QStringLiteral("Application Name")); }
// 0 when the port is absent or not a number.
int ConnectionString::port() const { return value(QStringLiteral("Port")).toInt(); }

ConnectionString ConnectionString::withValue(const QString& key, const QString& value) const
{
    ConnectionString cs = *this;
    const qsizetype i = find(key);
    if (i < 0) {
        cs.m_entries.append({key, value, QChar()});
    } else {
        cs.m_entries[i].value = value;
        // The old quote went with the old value; cleared, it lets toString() decide afresh for the
        // new one.
        cs.m_entries[i].quote = QChar();
    }
    return cs;
}

ConnectionString ConnectionString::withDatabase(const QString& database) const
{
    return withValue(QStringLiteral("Initial Catalog"), database);
}

QString ConnectionString::toString() const
{
    QString out;
    for (const Entry& e : m_entries) {
        if (!out.isEmpty())
            out += u';';
        out += e.key + u'=';
        // A remembered quote is used again. Otherwise " is taken unless the value contains one:
        // a"b;c is written 'a"b;c'.
        if (!e.quote.isNull())
            out += quoted(e.value, e.quote);
        else if (needsQuotes(e.value))
            out += quoted(e.value, e.value.contains(u'"') ? u'\'' : u'"');
        else
            out += e.value;
    }
    return out;
}

bool operator==(const ConnectionString& a, const ConnectionString& b)
{
    auto normal = [](const ConnectionString& cs) {
        QMap<QString, QString> m;
        // insert() overwrites, so a repeated key counts with its last value, as in find().
        for (const ConnectionString::Entry& e : cs.m_entries)
            m.insert(canonicalKey(e.key), e.value);
        return m;
    };
    return normal(a) == normal(b);
}

}  // namespace db
