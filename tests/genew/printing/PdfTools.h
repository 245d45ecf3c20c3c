#pragma once
// The outside PDF tools the printing tests check their files with: qpdf for
// the structure and poppler's pdftotext for where each word lands.
#include "tests/support/TestSupport.h"

#include <QList>
#include <QString>

namespace pdftools {

bool available(const QString& program);

// A word as pdftotext -bbox reports it: points from the top-left corner.
struct Word {
    int page = 0;  // from 1
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    QString text;
};

// "" when `qpdf --check` finds nothing to say, else its output.
QString qpdfCheck(const QString& path);
QList<Word> words(const QString& path);

// The golden file of that name under tests/genew/printing/golden; with
// VOSKELT_UPDATE_GOLDEN=1 in the environment it is rewritten from `actual`.
QByteArray golden(const QString& name, const QByteArray& actual);

}  // namespace pdftools

// Skips (locally) or fails (under CI) a test whose outside tool is missing.
#define VOSKELT_REQUIRE_TOOL(program)                                                                   \
    do {                                                                                                \
        if (!::pdftools::available(program)) {                                                          \
            VOSKELT_SKIP_MISSING() << "the program " << program << " is missing: run scripts/deps to install it"; \
        }                                                                                               \
    } while (0)
