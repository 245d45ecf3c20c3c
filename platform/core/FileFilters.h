#pragma once
// File filters as Qt's file dialog takes them.
#include <QString>
#include <QStringList>

// A file filter as the entries of Qt's filter list, each "description
// (pattern pattern …)": the suite's "description|pattern|…" form (patterns
// parted by ";" or ",", a pattern in parentheses, a last description
// without its pattern) and Qt's own "…;;…" form alike. "*.*" becomes "*",
// so that "all files" are all of them, also those without an extension.
QStringList QtFileFilters(const QString& filter);
