// The exports of a generated report: the pages replayed into a PDF file, and
// the printed texts as lines of plain text, CSV, an HTML table or a workbook.
#include "platform/report/QuickRep.h"

#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextStream>
#include <algorithm>
#include <map>
#include <xlsxwriter.h>

namespace qr {

namespace {

// A text line's cells in order, and the columns they start at.
struct Linea {
    // Borrowed pointers into the vector given to LineasPagina, which must outlive the line.
    std::vector<const TQRTextoImpreso*> celdas;
};

// Groups the texts of a page into lines, from top to bottom within each band print, with the cells
// of a line from left to right.
std::vector<Linea> LineasPagina(const std::vector<TQRTextoImpreso>& textos)
{
    // One line per band print and top: controls side by side share a line.
    std::map<std::pair<int, int>, Linea> lineas;
    // The top is cut to whole pixels: 10.2 and 10.9 fall on one line, 11.0 starts another. The
    // map's key order, band print first and then top, becomes the order of the lines.
    for (const TQRTextoImpreso& t : textos)
        lineas[{t.fila, int(t.y)}].celdas.push_back(&t);
    std::vector<Linea> r;
    for (auto& [clave, l] : lineas) {
        // A stable sort, so cells with the same left edge keep the order in which they were
        // printed.
        std::stable_sort(l.celdas.begin(), l.celdas.end(),
                         [](const TQRTextoImpreso* a, const TQRTextoImpreso* b) { return a->x < b->x; });
        r.push_back(std::move(l));
    }
    return r;
}

// Replaces each line break by one blank, so the length stays the same and the column arithmetic of
// ExportToText holds.
QString Plano(QString s)
{
    s.replace(QLatin1Char('\n'), QLatin1Char(' '));
    s.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return s;
}

// Replaces the file with the text in UTF-8. Like the exports, it answers with an empty string on
// success and the reason otherwise.
QString Escribir(const QString& archivo, const QString& contenido)
{
    QFile f(archivo);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return f.errorString();
    const QByteArray datos = contenido.toUtf8();
    if (f.write(datos) != datos.size())
        return f.errorString();
    f.close();
    return QString();
}

}  // namespace

// Rows of all pages in a single list, without page marks. A cell's position counts the texts of
// its own line, so the same index in two rows need not be the same column on paper.
std::vector<QStringList> TQuickRep::FilasDeTexto() const
{
    std::vector<QStringList> filas;
    for (int n = 1; n <= PageCount(); ++n)
        for (const Linea& l : LineasPagina(PageTexts(n))) {
            QStringList celdas;
            for (const TQRTextoImpreso* t : l.celdas)
                celdas << Plano(t->texto).trimmed();
            filas.push_back(celdas);
        }
    return filas;
}

QString TQuickRep::ExportToPDF(const QString& archivo) const
{
    if (PageCount() == 0)
        return QStringLiteral("The report has no pages");
    // Opened first only to obtain a readable error, such as a missing folder or a denied write.
    // This already empties an existing file.
    QFile prueba(archivo);
    if (!prueba.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return prueba.errorString();
    prueba.close();
    {
        // The inner block ends the writer, and with it the file, before the size is measured
        // below.
        QPdfWriter w(archivo);
        w.setCreator(QStringLiteral("VOSKELT"));
        w.setTitle(ReportTitle);
        w.setResolution(96);
        // Portrait takes the size as given, without swapping its sides, and the zero margins put
        // the painting origin at the corner of the sheet.
        w.setPageLayout(QPageLayout(QPageSize(PageSizeMM(), QPageSize::Millimeter), QPageLayout::Portrait,
                                    QMarginsF(0, 0, 0, 0)));
        PaintPages(w);
    }
    QFile hecho(archivo);
    // The trial open left an empty file behind, so existence alone proves nothing; a size of 0
    // means that no PDF content arrived.
    if (!hecho.exists() || hecho.size() == 0)
        return QStringLiteral("The PDF file was not written");
    return QString();
}

QString TQuickRep::ExportToText(const QString& archivo) const
{
    // Columns of 6 report pixels to the character keep the layout readable.
    const double anchoCaracter = 6.0;
    QString out;
    for (int n = 1; n <= PageCount(); ++n) {
        if (n > 1)
            out += QLatin1Char('\f');
        for (const Linea& l : LineasPagina(PageTexts(n))) {
            QString linea;
            for (const TQRTextoImpreso* t : l.celdas) {
                const QString s = Plano(t->texto);
                int columna = int((t->x - MMaPixeles(LeftMargin)) / anchoCaracter);
                // Right-aligned text is placed by its end: a right edge 300 pixels from the margin
                // is column 50, so 8 characters start at column 42. Centred text takes half its
                // length from the middle in the same way.
                if (t->alineacion == TAlignment::taRightJustify)
                    columna = int((t->x + t->ancho - MMaPixeles(LeftMargin)) / anchoCaracter) - s.size();
                else if (t->alineacion == TAlignment::taCenter)
                    columna = int((t->x + t->ancho / 2 - MMaPixeles(LeftMargin)) / anchoCaracter) - s.size() / 2;
                // Keeps at least one blank after the previous cell and never goes back: with 45
                // characters already in the line, column 42 becomes 46. It also lifts a negative
                // column to 0, so the padding below is never negative.
                columna = std::max(columna, linea.isEmpty() ? 0 : int(linea.size()) + 1);
                linea += QString(columna - linea.size(), QLatin1Char(' ')) + s;
            }
            out += linea + QStringLiteral("\r\n");
        }
    }
    return Escribir(archivo, out);
}

QString TQuickRep::ExportToCSV(const QString& archivo, QChar separador) const
{
    QString out;
    for (const QStringList& fila : FilasDeTexto()) {
        QStringList celdas;
        for (QString c : fila) {
            // Line breaks are already gone from the cells, so only the separator and the quote
            // call for quoting. With a semicolon as separator, a;"b" is written as "a;""b""".
            if (c.contains(separador) || c.contains(QLatin1Char('"'))) {
                c.replace(QLatin1String("\""), QLatin1String("\"\""));
                c = QLatin1Char('"') + c + QLatin1Char('"');
            }
            celdas << c;
        }
        out += celdas.join(separador) + QStringLiteral("\r\n");
    }
    return Escribir(archivo, out);
}

QString TQuickRep::ExportToHTML(const QString& archivo) const
{
    QString out = QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>") +
                  ReportTitle.toHtmlEscaped() + QStringLiteral("</title></head><body>\n");
    for (int n = 1; n <= PageCount(); ++n) {
        out += QStringLiteral("<table class=\"pagina\" data-pagina=\"%1\">\n").arg(n);
        for (const Linea& l : LineasPagina(PageTexts(n))) {
            out += QStringLiteral("<tr>");
            for (const TQRTextoImpreso* t : l.celdas) {
                const char* al = t->alineacion == TAlignment::taRightJustify ? "right"
                                 : t->alineacion == TAlignment::taCenter   ? "center"
                                                                           : "left";
                // The text is escaped before its line breaks become <br>, otherwise the tags would
                // be escaped too. It is joined after arg has run, so a %1 within the text stays as
                // it is.
                out += QStringLiteral("<td style=\"text-align:%1\">").arg(QLatin1String(al)) +
                       t->texto.toHtmlEscaped().replace(QLatin1String("\n"), QLatin1String("<br>")) +
                       QStringLiteral("</td>");
            }
            out += QStringLiteral("</tr>\n");
        }
        out += QStringLiteral("</table>\n");
    }
    out += QStringLiteral("</body></html>\n");
    return Escribir(archivo, out);
}

// Writes every cell as text, numbers included, with the rows of all pages one below the other on a
// single sheet.
QString TQuickRep::ExportToXLSX(const QString& archivo) const
{
    lxw_workbook* libro = workbook_new(archivo.toLocal8Bit().constData());
    if (!libro)
        return QStringLiteral("The workbook could not be created");
    lxw_worksheet* hoja = workbook_add_worksheet(libro, nullptr);
    lxw_row_t fila = 0;
    for (const QStringList& celdas : FilasDeTexto()) {
        lxw_col_t col = 0;
        for (const QString& c : celdas)
            worksheet_write_string(hoja, fila, col++, c.toUtf8().constData(), nullptr);
        ++fila;
    }
    // The file is written at this point, so errors such as an unwritable path show up here; the
    // call also frees the workbook.
    const lxw_error e = workbook_close(libro);
    if (e != LXW_NO_ERROR)
        return QString::fromUtf8(lxw_strerror(e));
    return QString();
}

}  // namespace qr
