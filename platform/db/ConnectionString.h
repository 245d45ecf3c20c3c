#pragma once
// The ADO connection string of the program as a value: its "key=value"
// entries in the order written, read with the aliases the providers accept
// ("Initial Catalog" or "Database", "Data Source" or "Server", ...).
// toString() gives the text back as written, so a string changed in one
// entry (withDatabase) keeps the exact form of the rest.
#include <QList>
#include <QString>

namespace db {

class ConnectionString {
public:
    ConnectionString() = default;
    // Keys are case-insensitive; values may be quoted with " or ' (a quote
    // inside doubled). Blanks around keys and unquoted values are dropped.
    static ConnectionString parse(const QString& text);

    QString provider() const;
    QString database() const;     // Initial Catalog
    QString dataSource() const;   // data folder (SQLite) or host[:port][/database] (PostgreSQL)
    QString user() const;
    QString password() const;
    QString applicationName() const;
    int port() const;

    // The value of a key (any case); empty when absent. A key given twice
    // counts with its last value.
    QString value(const QString& key) const;
    bool contains(const QString& key) const;

    // A copy with the key's value replaced where it is written (or the entry
    // added at the end).
    ConnectionString withValue(const QString& key, const QString& value) const;
    // The same connection on another database.
    ConnectionString withDatabase(const QString& database) const;

    // The text: entries joined by ";", a value quoted when it was quoted or
    // would not read back otherwise.
    QString toString() const;

    // The same entries and values, whatever the order, the case of the keys
    // or the quoting.
    friend bool operator==(const ConnectionString& a, const ConnectionString& b);
    friend bool operator!=(const ConnectionString& a, const ConnectionString& b) { return !(a == b); }

private:
    struct Entry {
        QString key;       // as written
        QString value;
        QChar quote;       // the quote it was written with, or none
    };
    // The index of the entry that answers for a key and its aliases (the
    // last written), or -1.
    qsizetype find(const QString& key) const;
    QList<Entry> m_entries;
};

}  // namespace db
