#pragma once
// The SQL Server functions the program calls, computed in C++ for the SQLite
// backend (the PostgreSQL backend defines the same functions in SQL). Values
// are date-times in the canonical text, numbers, or texts.
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <optional>

namespace db::fn {

std::optional<QDateTime> ToDateTime(const QVariant& v);  // canonical, ISO or d/m/y text
QVariant DateAdd(const QString& part, double n, const QVariant& d);
QVariant DateDiff(const QString& part, const QVariant& a, const QVariant& b);
QVariant DatePart(const QString& part, const QVariant& d);
QString DateStyle(const QDateTime& d, int style);  // CONVERT(VARCHAR, d, style)
bool IsNumeric(const QVariant& v);

}  // namespace db::fn
