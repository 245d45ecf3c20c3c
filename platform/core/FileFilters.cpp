/*
 * Turns a filter text into the list of entries Qt's file dialog takes. QtFileFilters picks the
 * form by whether the text holds a "|": without one it is split at ";;", otherwise it is read as
 * description and pattern pairs. QtFilterEntry then builds the entry, leaving out repeated
 * patterns. A blank filter gives an empty list.
 */
#include "platform/core/FileFilters.h"

#include <QRegularExpression>

namespace {

// One entry of Qt's filter list from a description and its patterns (taken
// from the description's parentheses when none are given).
QString QtFilterEntry(QString description, QString patterns)
{
    static const QRegularExpression inParentheses(QStringLiteral("\\(([^()]*)\\)\\s*$"));
    static const QRegularExpression separators(QStringLiteral("[\\s;,]+"));
    description = description.trimmed();
    patterns = patterns.trimmed();
    const QRegularExpressionMatch m = inParentheses.match(description);
    // The parentheses leave the description even when patterns were given apart, so "Text (*.txt)"
    // with "*.txt" gives "Text (*.txt)" and not the pattern twice.
    if (m.hasMatch()) {
        if (patterns.isEmpty())
            patterns = m.captured(1);
        description = description.left(m.capturedStart()).trimmed();
    }
    if (patterns.startsWith(QLatin1Char('(')) && patterns.endsWith(QLatin1Char(')')))
        patterns = patterns.mid(1, patterns.size() - 2);
    QStringList list;
    for (QString p : patterns.split(separators, Qt::SkipEmptyParts)) {
        if (p == QLatin1String("*.*"))
            p = QStringLiteral("*");
        if (!list.contains(p))
            list << p;
    }
    if (list.isEmpty())
        list << QStringLiteral("*");
    const QString joined = list.join(QLatin1Char(' '));
    return description.isEmpty() ? joined : description + QStringLiteral(" (") + joined + QLatin1Char(')');
}

}  // namespace

QStringList QtFileFilters(const QString& filter)
{
    QStringList out;
    if (filter.trimmed().isEmpty())
        return out;
    if (!filter.contains(QLatin1Char('|'))) {
        for (const QString& entry : filter.split(QStringLiteral(";;"), Qt::SkipEmptyParts))
            out << (entry.trimmed().endsWith(QLatin1Char(')')) ? QtFilterEntry(entry, QString()) : entry.trimmed());
        return out;
    }
    const QStringList parts = filter.split(QLatin1Char('|'));
    // Steps by pairs. An odd last description gets empty patterns, so "Text|*.txt|All (*.*)" gives
    // "Text (*.txt)" and "All (*)".
    for (qsizetype i = 0; i < parts.size(); i += 2) {
        const QString patterns = i + 1 < parts.size() ? parts[i + 1] : QString();
        if (parts[i].trimmed().isEmpty() && patterns.trimmed().isEmpty())
            continue;
        out << QtFilterEntry(parts[i], patterns);
    }
    return out;
}

