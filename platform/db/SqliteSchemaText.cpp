#include "platform/db/SqliteSchemaText.h"

#include "platform/db/DateTimeText.h"

#include <QList>
#include <algorithm>
#include <functional>

namespace db {

namespace {

// The blanks and comments of SQLite's SQL from i on.
qsizetype skipBlanks(QStringView sql, qsizetype i)
{
    while (i < sql.size()) {
        if (sql[i].isSpace())
            ++i;
        else if (sql.mid(i, 2) == u"--")
            while (i < sql.size() && sql[i] != u'\n')
                ++i;
        else if (sql.mid(i, 2) == u"/*") {
            const qsizetype end = sql.indexOf(u"*/", i + 2);
            i = end < 0 ? sql.size() : end + 2;
        } else
            break;
    }
    return i;
}

// The end of the quoted text or name that begins at i (' " ` [).
qsizetype quotedEnd(QStringView sql, qsizetype i)
{
    const QChar close = sql[i] == u'[' ? QChar(u']') : sql[i];
    for (++i; i < sql.size(); ++i)
        if (sql[i] == close) {
            if (close != u']' && i + 1 < sql.size() && sql[i + 1] == close)
                ++i;
            else
                return i + 1;
        }
    return sql.size();
}

bool isWordChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$' || c.unicode() > 0x7f; }

// One name or word of SQLite's SQL at i (after blanks): its text unquoted,
// and where it ends. Empty when none is there.
QString sqlWord(QStringView sql, qsizetype& i)
{
    i = skipBlanks(sql, i);
    if (i >= sql.size())
        return QString();
    const QChar c = sql[i];
    if (c == u'"' || c == u'`' || c == u'[' || c == u'\'') {
        const qsizetype end = quotedEnd(sql, i);
        QString inner = sql.mid(i + 1, std::max<qsizetype>(0, end - i - 2)).toString();
        if (c != u'[')
            inner.replace(QString(2, c), QString(c));
        i = end;
        return inner;
    }
    const qsizetype from = i;
    while (i < sql.size() && isWordChar(sql[i]))
        ++i;
    return sql.mid(from, i - from).toString();
}

// The first character at or after i that is neither blank, comment nor in a
// quoted text or name; sql.size() when there is none.
qsizetype nextCode(QStringView sql, qsizetype i)
{
    for (i = skipBlanks(sql, i); i < sql.size(); i = skipBlanks(sql, i)) {
        const QChar c = sql[i];
        if (c != u'"' && c != u'`' && c != u'[' && c != u'\'')
            return i;
        i = quotedEnd(sql, i);
    }
    return sql.size();
}

// The end of the parenthesis that opens at i (after its closing one), quoted
// texts and nested parentheses passed over; -1 when it is not closed.
qsizetype parenthesisEnd(QStringView sql, qsizetype i)
{
    int depth = 0;
    for (i = nextCode(sql, i); i < sql.size(); i = nextCode(sql, i + 1)) {
        if (sql[i] == u'(')
            ++depth;
        else if (sql[i] == u')' && --depth == 0)
            return i + 1;
    }
    return -1;
}

}  // namespace

QString CollateDateTimeColumns(const QString& createSql, QSet<QString> columns)
{
    QStringView sql(createSql);
    // the definitions: the parts of the outermost parentheses between commas
    QList<std::pair<qsizetype, qsizetype>> parts;
    int depth = 0;
    qsizetype start = -1;
    for (qsizetype i = nextCode(sql, 0); i < sql.size(); i = nextCode(sql, i + 1)) {
        const QChar c = sql[i];
        if (c == u'(') {
            if (depth++ == 0)
                start = i + 1;
        } else if (c == u')') {
            if (--depth == 0) {
                parts.append({start, i});
                break;
            }
        } else if (c == u',' && depth == 1) {
            parts.append({start, i});
            start = i + 1;
        }
    }
    QList<qsizetype> inserts;
    for (const auto& [from, to] : parts) {
        const QStringView part = sql.mid(0, to);
        qsizetype i = from;
        const QString name = sqlWord(part, i);
        if (!columns.contains(name.toLower()))
            continue;
        qsizetype k = i;
        if (!IsDateTimeTypeName(sqlWord(part, k)))
            return QString();
        qsizetype at = k;
        k = skipBlanks(part, k);
        if (k < part.size() && part[k] == u'(') {
            const qsizetype close = part.indexOf(u')', k);
            if (close < 0)
                return QString();
            at = close + 1;
        }
        // a collation of its own, chosen by whoever made the table: kept
        for (qsizetype w = at; w < part.size();) {
            const qsizetype before = w;
            if (sqlWord(part, w).compare(u"collate", Qt::CaseInsensitive) == 0)
                return QString();
            if (w == before)
                ++w;
        }
        columns.remove(name.toLower());
        inserts.append(at);
    }
    if (!columns.isEmpty() || inserts.isEmpty())
        return QString();
    QString out = createSql;
    std::sort(inserts.begin(), inserts.end(), std::greater<>());
    for (const qsizetype at : std::as_const(inserts))
        out.insert(at, QStringLiteral(" COLLATE VKDT"));
    return out;
}

QStringList CheckExpressions(const QString& createSql)
{
    QStringView sql(createSql);
    QStringList out;
    for (qsizetype i = nextCode(sql, 0); i < sql.size(); i = nextCode(sql, i)) {
        if (!isWordChar(sql[i])) {
            ++i;
            continue;
        }
        // a word of its own, unquoted: CHECK can be no column's name
        if (sqlWord(sql, i).compare(u"check", Qt::CaseInsensitive) != 0)
            continue;
        const qsizetype open = skipBlanks(sql, i);
        if (open >= sql.size() || sql[open] != u'(')
            continue;
        const qsizetype end = parenthesisEnd(sql, open);
        if (end < 0)
            break;
        out << sql.mid(open + 1, end - open - 2).trimmed().toString();
        i = end;
    }
    return out;
}

}  // namespace db
