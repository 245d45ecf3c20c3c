#pragma once
// What the rich-edit control reads of a rich-text (RTF) file, for printing
// it: paragraphs, line breaks, tabs, bold, italic and underline, font sizes,
// and the characters of the Windows code page or of Unicode. Tables,
// pictures and the other destinations are left out. A text that is no RTF
// loads as plain text, as the control does.
#include <QByteArray>
#include <QString>

class QTextDocument;

namespace qr {

// The document as HTML for a QTextDocument.
QString RtfAHtml(const QByteArray& rtf);
// Loads the file into the document; std::runtime_error when it cannot be read.
void CargarTextoEnriquecido(QTextDocument& documento, const QString& archivo);

}  // namespace qr
