// The elements that draw: texts, values, lines, boxes, fonts, pictures and raw
// codes, on the current page bitmap or the printer, and in a PDF run also to
// the PDF writer in millimetres.
#include "genew/printing/engine/MotorImpreso.h"

#include "genew/helpers/Colores.h"
#include "genew/helpers/Documentos.h"
#include "genew/helpers/Letras.h"
#include "platform/core/Cp1252.h"
#include "platform/core/Numbers.h"
#include "platform/core/TDateTime.h"
#include "platform/core/Text.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"

#include <QDate>
#include <QDir>
#include <QFontMetrics>
#include <QPainter>
#include <QRegularExpression>
#include <cmath>

namespace {

QColor qcolor(TColor c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

// Dotted and clear pens keep their style on the canvas; the other styles are drawn solid. The PDF
// writer is given the TPenStyle itself, so it does not pass through here.
Qt::PenStyle qpen(TPenStyle s)
{
    switch (s) {
    case psDot:
        return Qt::DotLine;
    case psClear:
        return Qt::NoPen;
    default:
        return Qt::SolidLine;
    }
}

// An omitted colour counts as 0, which qcolor turns into black.
TColor colorItem(const QString& item) { return item.isEmpty() ? 0 : ColorDeTexto(item); }

// Memo fields are wrapped over several lines by ImprimirMemo; the other types become one text in
// TextoCampo.
bool esMemo(const TField* f) { return f->DataType() == ftMemo || f->DataType() == ftWideMemo || f->DataType() == ftFmtMemo; }
// Tells ImprimirGraf whether a field holds the picture's bytes or the name of a picture file.
bool esBinario(const TField* f)
{
    return f->DataType() == ftGraphic || f->DataType() == ftBlob || f->DataType() == ftBytes ||
           f->DataType() == ftVarBytes || f->DataType() == ftTypedBinary;
}

// The bytes carry no file name to tell the format from, so the formats are tried in turn. If none
// reads them the null image returned makes ImprimirGraf draw nothing.
QImage leerImagen(const QByteArray& datos)
{
    QImage img;
    if (img.loadFromData(datos, "BMP") || img.loadFromData(datos, "JPEG") || img.loadFromData(datos, "PNG"))
        return img;
    return QImage();
}

// A bare name is looked for in the current directory, and backslashes become slashes so that a
// Windows path such as C:\LOGOS\A.JPG is usable as C:/LOGOS/A.JPG. The extension is searched for
// anywhere in the upper-cased name; a name with none of the known ones is taken as BMP.
QImage leerArchivoImagen(QString nombre)
{
    if (!nombre.contains(QLatin1Char('\\')) && !nombre.contains(QLatin1Char('/')))
        nombre = QDir::current().filePath(nombre);
    nombre.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString may = nombre.toUpper();
    const char* formato = may.contains(QLatin1String(".JPEG")) || may.contains(QLatin1String(".JPG")) ? "JPEG"
                          : may.contains(QLatin1String(".PNG"))                                        ? "PNG"
                                                                                                        : "BMP";
    QImage img(nombre, formato);
    return img;
}

}  // namespace

// Elements read their fields from the lines table while lines are being processed, if there is
// one, and from the main temporary table otherwise. The same instruction can therefore give
// different data depending on when it runs.
TDataSet* TMotorImpreso::TablaDatos() const
{
    return L.EstaProcesandoLineas && m_ltemporal ? m_ltemporal : m_temporal;
}

// Answers the painter of the current device, or null when there is no print job or no page bitmap;
// callers must test it. On the printer the call can also start a sheet, so it is more than a
// getter.
QPainter* TMotorImpreso::Lienzo()
{
    if (Dispositivo() == QLatin1String("Impresora"))
    {
        if (!m_impresora || !m_trabajoImpresora)
            return nullptr;
        // A pending sheet is begun when something asks for the canvas, and counted at that moment.
        // The flag is cleared first so that further elements on the page do not eject another
        // sheet.
        if (m_hojaPendiente) {
            m_hojaPendiente = false;
            m_impresora->NuevaHoja();
            ++HojasImpresora;
        }
        return m_impresora->Lienzo();
    }
    if (BitMap.empty())
        return nullptr;
    // The painter is created once, on the last bitmap, and then kept with a pointer to it. Code
    // that adds a page bitmap has to release m_pintor first, or drawing would go on against the
    // earlier one.
    if (!m_pintor) {
        m_pintor = std::make_unique<QPainter>(&BitMap.back());
        m_pintor->setRenderHint(QPainter::TextAntialiasing);
    }
    return m_pintor.get();
}

// Turns a position of the design into pixels of the current device; whatever is not "Impresora"
// uses the screen scale. PDF coordinates do not come through here but through L.PdfX and L.PdfY.
int TMotorImpreso::X(double v) const
{
    return Dispositivo() == QLatin1String("Impresora") ? L.ImpresoraX(v) : L.PantallaX(v);
}

int TMotorImpreso::Y(double v) const
{
    return Dispositivo() == QLatin1String("Impresora") ? L.ImpresoraY(v) : L.PantallaY(v);
}

// Answers 0 for a normal row, and also without a table, without the field or with an empty table.
// A positive number marks a continuation row, as ImprimirMemo writes them for the second and later
// lines of a memo.
int TMotorImpreso::LineaMemo(TDataSet* tabla) const
{
    if (!tabla)
        return 0;
    TField* f = tabla->FindField(QStringLiteral("LineaMemo"));
    return f && !tabla->IsEmpty() ? f->AsInteger() : 0;
}

// The PDF writer has its own current font, so this must be called after changing m_font, m_color
// or m_estilo. The style is taken from m_estilo and not from the flags of m_font, which is why
// both are kept in step.
void TMotorImpreso::FuenteAlPdf()
{
    if (Dispositivo() == QLatin1String("Pantalla") && EsSalidaPDF())
        m_pdf->SetFont(m_font.family(), m_font.pointSize(), m_color, m_estilo);
}

// Font and ISum print nothing themselves: they change the current font and the running totals that
// later instructions use, so the order in which instructions are executed matters. A type without
// a case here is ignored.
void TMotorImpreso::EjecutarElemento(const TInstruccion& i)
{
    using K = TClaveInstruccion;
    try {
        switch (i.Tipo) {
        case K::Text:
            ImprimirText(i);
            break;
        case K::Vari:
            ImprimirVari(i);
            break;
        case K::Rect:
            ImprimirRect(i);
            break;
        case K::Line:
            ImprimirLine(i);
            break;
        case K::Font:
            AplicarFont(i);
            break;
        case K::Graf:
            ImprimirGraf(i);
            break;
        case K::Asci:
            EnviarAsci(i);
            break;
        case K::Camp:
            ImprimirCamp(i);
            break;
        case K::Expr:
            ImprimirExpr(i);
            break;
        case K::Conc:
            ImprimirConc(i);
            break;
        case K::Suma:
            ImprimirSuma(i);
            break;
        case K::ISum:
            InicializarSuma(i);
            break;
        case K::CBar:
            ImprimirCBar(i);
            break;
        case K::DMtx:
            ImprimirDMtx(i);
            break;
        case K::QRCd:
            ImprimirQRCd(i);
            break;
        default:
            break;
        }
    } catch (const std::exception&) {
        // An element whose data cannot be read draws nothing; the document goes on.
    }
}

// Reads the marks at the start of a text, with blanks allowed between them, and takes them off. "
// <N><12>Total" leaves "  Total", asks for bold at 12 points and adds "<N><12>" to `marcas`. With
// `aplicar` the current font is changed and not restored: that is left to the caller. Answers
// whether some mark was read.
bool TMotorImpreso::LeerMarcas(QString& texto, bool aplicar, QString* marcas)
{
    int blancos = 0;
    int pos = 0;
    QString color;
    QStringList estilos;
    int size = 0;
    bool fin = false, alguna = false;
    while (pos < texto.size()) {
        const QChar c = texto.at(pos);
        if (c == QLatin1Char(' ')) {
            ++blancos;
            ++pos;
            continue;
        }
        if (c != QLatin1Char('<'))
            break;
        const int cierre = texto.indexOf(QLatin1Char('>'), pos);
        if (cierre < 0)
            break;
        const QString m = texto.mid(pos + 1, cierre - pos - 1);
        // "</>" closes the marks: nothing is applied, not even marks read before it. Since it
        // still counts as a mark, in a memo it replaces the marks carried over from earlier
        // paragraphs.
        if (m == QLatin1String("/")) {
            fin = true;
            pos = cierre + 1;
            break;
        }
        bool ok = false;
        const int n = m.toInt(&ok);
        // A later colour or size replaces an earlier one, while styles accumulate.
        if (m == QLatin1String("R"))
            color = QStringLiteral("Rojo");
        else if (m == QLatin1String("V"))
            color = QStringLiteral("Verde");
        else if (m == QLatin1String("A"))
            color = QStringLiteral("Azul");
        else if (m == QLatin1String("N") || m == QLatin1String("C") || m == QLatin1String("S")) {
            // Up to three style marks are taken; a fourth is still removed from the text but has
            // no effect.
            if (estilos.size() < 3)
                estilos << (m == QLatin1String("N") ? QStringLiteral("Negrita")
                            : m == QLatin1String("C") ? QStringLiteral("Italica")
                                                      : QStringLiteral("Subrayado"));
        } else if (ok && n != 0)
            size = n;
        else
            break;  // an unknown mark ends the reading and stays in the text
        alguna = true;
        if (marcas)
            *marcas += texto.mid(pos, cierre - pos + 1);
        pos = cierre + 1;
    }
    if (fin && marcas)
        *marcas += QStringLiteral("</>");
    // Blanks found between the marks are gathered in front of what is left, so the indentation
    // survives: " <R> Total" becomes "  Total".
    texto = QString(blancos, QLatin1Char(' ')) + texto.mid(pos);
    if (!fin && aplicar) {
        if (!color.isEmpty())
            m_color = ColorDeTexto(color);
        // Styles are added to those already in force, whereas colour and size replace the current
        // ones. The range test keeps a name that gives no valid style number away from the cast.
        for (const QString& e : estilos) {
            const int s = EstiloFuenteDeNombre(e);
            if (s >= 0 && s <= 3)
                m_estilo += static_cast<TFontStyle>(s);
        }
        if (size != 0)
            m_font.setPointSize(size);
        // The canvas draws with m_font and the PDF with m_estilo, so the flags of the font are
        // rebuilt from the style set.
        m_font.setBold(m_estilo.contains(fsBold));
        m_font.setItalic(m_estilo.contains(fsItalic));
        m_font.setUnderline(m_estilo.contains(fsUnderline));
        m_font.setStrikeOut(m_estilo.contains(fsStrikeOut));
        FuenteAlPdf();
    }
    return fin || alguna;
}

// The font changed by the marks stays in force on return; Texto saves it before the call and puts
// it back at the end.
QString TMotorImpreso::AplicarMarcasTexto(const QString& texto)
{
    QString t = texto;
    LeerMarcas(t, true, nullptr);
    return t;
}

void TMotorImpreso::ImprimirText(const TInstruccion& i)
{
    const TElementoTexto t = TElementoTexto::De(i);
    Texto(t.X, t.Y, t.Ancho, t.Texto, t.Alineacion);
}

// Text, Vari, Camp, Expr, Conc and Suma elements all end here. The text is cleaned of marks,
// measured with the resulting font, placed on the canvas or sent as raw characters in text mode,
// and repeated to the PDF in its own coordinates. The font in force on entry is restored before
// leaving.
void TMotorImpreso::Texto(double x, double y, double ancho, QString texto, QString alineacion)
{
    // A measuring pass goes through the elements without drawing, so it must leave before Lienzo
    // can start a sheet.
    if (m_soloMedir)
        return;
    const QString may = texto.toUpper();
    // These tax notices belong on the first page, so later pages skip them. The whole text is
    // compared, ignoring case and before its marks are removed.
    if (NumeroPagina > 1 &&
        (may == QLatin1String("VERI*FACTU") || may == QStringLiteral("FACTURA VERIFICABLE EN LA SEDE ELECTRÓNICA DE LA AEAT") ||
         may == QLatin1String("QR TRIBUTARIO:") || may == QLatin1String("QR TRIBUTARIO")))
        return;
    // On a continuation row of a memo just the Camp elements go on. Fixed texts, variables and
    // totals would otherwise be repeated beside each extra line.
    if (L.EstaProcesandoLineas && L.Instruccion != QLatin1String("Camp") && LineaMemo(m_ltemporal) != 0)
        return;
    // Marks hold for this one text: the font, colour and style are kept here to be restored at the
    // end.
    const QFont fuente = m_font;
    const TColor color = m_color;
    const TFontStyles estilo = m_estilo;
    texto = AplicarMarcasTexto(texto);
    // ImprimirMemo puts this tag at the end of a memo's last line. It is cut off before measuring,
    // and a justified last line is set to the left so that its few words are not stretched over
    // the full width.
    const int ultima = texto.indexOf(QLatin1String("<ULTIMALINEA>"));
    if (ultima >= 0) {
        texto = texto.left(ultima);
        if (alineacion == QLatin1String("J"))
            alineacion = QStringLiteral("I");
    }
    const bool impresora = Dispositivo() == QLatin1String("Impresora");
    // Right and centred placing need a width to place within. With a width of 0 the text simply
    // starts at x.
    const bool alineada = (alineacion == QLatin1String("D") || alineacion == QLatin1String("C")) && ancho != 0;
    const QString sinRelleno = texto;
    // Where a right or centred text begins, in millimetres from x. Blanks
    // before the text would place it only as well as the width of a blank
    // is rounded: on the page and in the PDF the text is placed by its own
    // measure, one blank in from the right edge.
    double desplazamiento = 0;
    QPainter* p = Lienzo();
    if (p) {
        p->setFont(m_font);
        const QFontMetrics fm(m_font, p->device());
        if (alineada) {
            const int blanco = std::max(1, fm.horizontalAdvance(QLatin1Char(' ')));
            // The version padded with blanks serves text mode, where blanks are the only way to
            // move along the row. With 100 pixels spare and a blank of 10, n is 10: a
            // right-aligned text gets 9 blanks and a centred one 5.
            int n = TLenguajeImpreso::Round(static_cast<long double>(X(ancho) - fm.horizontalAdvance(texto)) / blanco);
            if (alineacion == QLatin1String("D") && n > 0)
                n -= 1;
            if (alineacion == QLatin1String("C"))
                n /= 2;
            if (n > 0)
                texto = QString(n, QLatin1Char(' ')) + texto;
            const QFontMetricsF medida(m_font, p->device());
            const double pixeles = X(ancho);
            // Example: a width of 50 mm is 200 pixels, the text measures 120 and a blank 8.
            // Right-aligned leaves 80 - 8 = 72 pixels, that is 72 * 50 / 200 = 18 mm from x;
            // centred leaves 40 pixels, 10 mm. A text wider than its box keeps offset 0 and starts
            // at x.
            double libre = pixeles - medida.horizontalAdvance(sinRelleno);
            if (alineacion == QLatin1String("D"))
                libre -= medida.horizontalAdvance(QLatin1Char(' '));
            else
                libre /= 2;
            if (libre > 0 && pixeles > 0)
                desplazamiento = libre * ancho / pixeles;
        }
        p->setPen(qcolor(m_color));
        const int px = X(L.PosicionX(x)), py = Y(L.PosicionY(y));
        // In text mode the printer receives characters instead of drawing, and positions are rows
        // and columns. L.PosYModoTexto holds the row reached: from row 10, a text for row 12 sends
        // two line feeds, one for row 8 sends the escape sequence twice, and one for row 10 sends
        // neither.
        if (impresora && L.EsModoTexto) {
            const int fila = L.ImpresoraY(L.PosicionY(y));
            QString salida;
            if (fila <= L.PosYModoTexto)
                for (int k = 0; k < L.PosYModoTexto - fila; ++k)
                    salida += QStringLiteral("\x1bj$");
            else
                salida += QString(fila - L.PosYModoTexto, QLatin1Char('\n'));
            // Here x and the width count characters: x = 5 gives five blanks, and a width of 20
            // cuts the text at 20 characters.
            salida += QString(std::max(0, TLenguajeImpreso::Round(x)), QLatin1Char(' '));
            salida += ancho != 0 ? texto.left(std::max(0, TLenguajeImpreso::Round(ancho))) : texto;
            // The carriage return goes back to the first column, from which the blanks of the next
            // text are counted, even on the same row.
            salida += QLatin1Char('\r');
            EnviarTextoImpresora(salida);
            // The row must be recorded after each text, as the next vertical move is worked out
            // from it.
            L.PosYModoTexto = fila;
        } else if (ancho == 0) {
            // The y of an element is the top of the text, but drawText at a point expects the
            // baseline, so the ascent is added. Without a width there is nothing to clip to.
            p->drawText(px, py + fm.ascent(), texto);
        } else if (alineacion != QLatin1String("J")) {
            // The text is clipped to its column so that a long value does not run over its
            // neighbour. save and restore confine the clipping to this text, since the painter is
            // shared by the whole page.
            const QRect caja(px, py, X(L.PosicionX(x) + ancho) - px, fm.height());
            p->save();
            p->setClipRect(caja);
            if (alineada)
                p->drawText(QPointF(px + X(desplazamiento), py + fm.ascent()), sinRelleno);
            else
                p->drawText(caja, Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, texto);
            p->restore();
        } else {
            // Justified: the spare width goes to the blanks between words.
            const QStringList palabras = texto.split(QLatin1Char(' '));
            const int huecos = static_cast<int>(palabras.size()) - 1;
            const int sobra = X(ancho) - fm.horizontalAdvance(texto) - (impresora ? 10 : 0);
            double cx = px;
            // The spare pixels are shared among the gaps: 60 spare with three words make two gaps
            // of 30 more each. A single word or a text that already fills the width gets none and
            // keeps its natural spacing. On the printer 10 pixels are held back from the share.
            const double extra = huecos > 0 && sobra > 0 ? static_cast<double>(sobra) / huecos : 0;
            for (int k = 0; k < palabras.size(); ++k) {
                p->drawText(QPointF(cx, py + fm.ascent()), palabras[k]);
                cx += fm.horizontalAdvance(palabras[k] + QLatin1Char(' ')) + extra;
            }
        }
    }
    // The PDF takes the text without padding, moved by the offset measured on the canvas. With no
    // canvas there is no such measure and the text starts at x.
    if (!impresora && EsSalidaPDF()) {
        FuenteAlPdf();
        if (alineada && p)
            m_pdf->DrawText(L.PdfX(x + desplazamiento), L.PdfY(y), sinRelleno);
        else
            m_pdf->DrawText(L.PdfX(x), L.PdfY(y), texto);
    }
    // The PDF writer has to be told as well, or the next text there would keep the font of these
    // marks.
    m_font = fuente;
    m_color = color;
    m_estilo = estilo;
    FuenteAlPdf();
}

// Prints a value of the run itself rather than of the data. A name not listed here prints nothing.
void TMotorImpreso::ImprimirVari(const TInstruccion& i)
{
    const TElementoTexto t = TElementoTexto::De(i);
    const QString v = t.Texto;
    QString valor;
    if (v == QLatin1String("NumeroPagina"))
        valor = IntToStr(NumeroPagina);
    else if (v == QLatin1String("ContadorPaginas"))
        valor = IntToStr(ContadorPaginas);
    else if (v == QLatin1String("NumeroCopia"))
        valor = IntToStr(NumeroCopia);
    else if (v.contains(QLatin1String("OriginalCopia"))) {
        // The words may follow the name: "OriginalCopia,Factura,Duplicado" prints Factura on copy
        // 1 and Duplicado on the others. The default words come in when both are empty; if just
        // one is given, the other stays empty.
        const QStringList partes = v.split(QLatin1Char(','));
        QString original = partes.value(1), copia = partes.value(2);
        if (original.isEmpty() && copia.isEmpty()) {
            original = QStringLiteral("ORIGINAL");
            copia = QStringLiteral("COPIA");
        }
        valor = NumeroCopia == 1 ? original : copia;
    } else if (v == QLatin1String("FechaImpresion"))
        valor = DateToStr(Date());
    else if (v == QLatin1String("FechaYHoraImpresion"))
        valor = DateTimeToStr(Now());
    else if (v == QLatin1String("NombreEmpresa"))
        valor = ServiciosImpresoPrograma().NombreEmpresa();
    else
        return;
    Texto(t.X, t.Y, t.Ancho, valor, t.Alineacion);
}

// The box is drawn on the canvas in pixels and then again in the PDF from its original
// coordinates, so the PDF part does not depend on there being a canvas.
void TMotorImpreso::ImprimirRect(const TInstruccion& i)
{
    const TElementoTrazo r = TElementoTrazo::DeRect(i);
    const TColor pluma = colorItem(r.ColorPluma), brocha = colorItem(r.ColorBrocha);
    const bool pdf = Dispositivo() == QLatin1String("Pantalla") && EsSalidaPDF();
    if (QPainter* p = Lienzo()) {
        p->setPen(QPen(qcolor(pluma), r.AnchoPluma, qpen(r.EstiloPluma)));
        p->setBrush(r.EstiloBrocha == bsSolid ? QBrush(qcolor(brocha)) : QBrush(Qt::NoBrush));
        const QPoint a(X(L.PosicionX(r.X1)), Y(L.PosicionY(r.Y1)));
        const QPoint b(X(L.PosicionX(r.X2)), Y(L.PosicionY(r.Y2)));
        // drawRoundedRect takes radii and the element gives the full width and height of the
        // corner, hence the halves.
        if (r.RX != 0 || r.RY != 0)
            p->drawRoundedRect(QRect(a, b), X(L.PosicionX(r.RX)) / 2.0, Y(L.PosicionY(r.RY)) / 2.0);
        else
            p->drawRect(QRect(a, b));
    }
    if (pdf)
        m_pdf->DrawRect(L.PdfX(r.X1), L.PdfY(r.Y1), L.PdfX(r.X2), L.PdfY(r.Y2), L.PdfX(r.RX), L.PdfY(r.RY),
                        r.AnchoPluma, DPI, pluma, r.EstiloPluma, brocha, r.EstiloBrocha);
}

void TMotorImpreso::ImprimirLine(const TInstruccion& i)
{
    const TElementoTrazo r = TElementoTrazo::DeLine(i);
    const TColor pluma = colorItem(r.ColorPluma);
    if (QPainter* p = Lienzo()) {
        p->setPen(QPen(qcolor(pluma), r.AnchoPluma, qpen(r.EstiloPluma)));
        p->drawLine(X(L.PosicionX(r.X1)), Y(L.PosicionY(r.Y1)), X(L.PosicionX(r.X2)), Y(L.PosicionY(r.Y2)));
    }
    if (Dispositivo() == QLatin1String("Pantalla") && EsSalidaPDF())
        m_pdf->DrawLine(L.PdfX(r.X1), L.PdfY(r.Y1), L.PdfX(r.X2), L.PdfY(r.Y2), r.AnchoPluma, DPI, pluma, r.EstiloPluma);
}

// Sets the font for the texts that follow, until the next Font element. An omitted name or size
// keeps the current one, but an omitted colour goes back to black and omitted styles to none.
void TMotorImpreso::AplicarFont(const TInstruccion& i)
{
    const TElementoFuente f = TElementoFuente::De(i);
    if (!f.Nombre.isEmpty())
        m_font.setFamily(f.Nombre);
    if (f.Tamano != 0) {
        // The size follows the vertical compression, or the horizontal one when the vertical is 1.
        // Size 10 at 0.85 gives 8.5, cut to 8; the result does not go below 1 because Qt refuses a
        // point size of 0.
        const double t = L.CompresionY != 1 ? f.Tamano * L.CompresionY : f.Tamano * L.CompresionX;
        m_font.setPointSize(std::max(1, static_cast<int>(t)));
    }
    m_color = f.Color.isEmpty() ? ColorDeTexto(QStringLiteral("Negro")) : ColorDeTexto(f.Color);
    m_estilo = TFontStyles();
    // Two styles at most are read from the element; the marks inside a text may add more.
    for (int k = 0; k < f.Estilos.size() && k < 2; ++k) {
        const int s = EstiloFuenteDeNombre(f.Estilos[k]);
        if (s >= 0 && s <= 3)
            m_estilo += static_cast<TFontStyle>(s);
    }
    m_font.setBold(m_estilo.contains(fsBold));
    m_font.setItalic(m_estilo.contains(fsItalic));
    m_font.setUnderline(m_estilo.contains(fsUnderline));
    m_font.setStrikeOut(m_estilo.contains(fsStrikeOut));
    FuenteAlPdf();
}

// "Camp:" before the value means the picture comes from a field: of a linked table if the name has
// a dot, of the current one otherwise. Without the prefix the value is itself a file name. A
// simulation draws no pictures, and one that cannot be read is skipped.
void TMotorImpreso::ImprimirGraf(const TInstruccion& i)
{
    if (EsSimulacion())
        return;
    const TElementoCaja c = TElementoCaja::De(i);
    QImage img;
    if (c.Valor.startsWith(QLatin1String("Camp:"))) {
        const QString nombre = c.Valor.mid(5);
        if (nombre.contains(QLatin1Char('.'))) {
            QString campo;
            TDataSet* t = LocalizarConexion(nombre, TablaDatos(), campo);
            if (!t)
                return;
            TField* f = t->FieldByName(campo);
            // In a linked table the name decides: a reference containing BLOBTAB holds the
            // picture's bytes, and another one names a file. For a field of the current table its
            // data type decides instead.
            img = nombre.toUpper().contains(QLatin1String("BLOBTAB")) ? leerImagen(f->AsVariant().toByteArray())
                                                                      : leerArchivoImagen(f->AsString());
        } else {
            TField* f = TablaDatos()->FieldByName(nombre);
            img = esBinario(f) ? leerImagen(f->AsVariant().toByteArray()) : leerArchivoImagen(f->AsString());
        }
    } else {
        img = leerArchivoImagen(c.Valor);
    }
    if (img.isNull())
        return;
    Grafico(c.X1, c.Y1, c.X2, c.Y2, img);
}

// With x2 and y2 both 0 the picture is drawn at its own size from the first corner; otherwise it
// is stretched to the rectangle.
void TMotorImpreso::Grafico(double x1, double y1, double x2, double y2, const QImage& imagen)
{
    if (QPainter* p = Lienzo()) {
        const QPoint a(X(L.PosicionX(x1)), Y(L.PosicionY(y1)));
        if (x2 != 0 || y2 != 0)
            p->drawImage(QRect(a, QPoint(X(L.PosicionX(x2)), Y(L.PosicionY(y2)))), imagen);
        else
            p->drawImage(a, imagen);
    }
    if (Dispositivo() == QLatin1String("Pantalla") && EsSalidaPDF()) {
        double bx = L.PdfX(x2), by = L.PdfY(y2);
        if (x2 == 0 && y2 == 0) {
            // The PDF needs the far corner even at natural size, so pixels are turned into page
            // units. A picture 100 pixels wide, on a page of 210 shown in 840 pixels without
            // compression, takes 100 * 210 / 840 = 25.
            bx = L.PdfX(x1) + imagen.width() * static_cast<double>(L.PaginaWidth) / L.PantallaVisualWidth / L.CompresionX;
            by = L.PdfY(y1) + imagen.height() * static_cast<double>(L.PaginaHeight) / L.PantallaVisualHeight / L.CompresionY;
        }
        m_pdf->DrawGraphic(L.PdfX(x1), L.PdfY(y1), bx, by, imagen);
    }
}

// The codes are meant for the printer, so on the screen and in the PDF the element does nothing.
void TMotorImpreso::EnviarAsci(const TInstruccion& i)
{
    if (Dispositivo() != QLatin1String("Impresora"))
        return;
    QString t;
    for (int c : CodigosAsci(i.Parametros))
        t += QChar(c);
    EnviarTextoImpresora(t);
}

// Shared by text mode in Texto and by EnviarAsci. The bytes go to the printer without passing
// through the painter; with no printer the call does nothing.
void TMotorImpreso::EnviarTextoImpresora(const QString& texto)
{
    if (!m_impresora)
        return;
    const QByteArray bytes = Cp1252::encode(QuitarAcentos(texto), ' ');
    // The driver takes blocks of at most 65,535 bytes: a longer text goes in several.
    for (qsizetype k = 0; k < bytes.size(); k += 65535)
        m_impresora->EnviarBruto(bytes.mid(k, 65535));
}

// Up to three formats are joined with semicolons, the sections FormatFloat uses for positive,
// negative and zero: "0.00" and "-0.00" make "0.00;-0.00". The third counts only if there is a
// second. With no format the field's template is used, and without a template the plain number.
QString TMotorImpreso::FormatearNumero(double v, const QString& f1, const QString& f2, const QString& f3,
                                       const QString& campo)
{
    QString f = f1;
    if (!f2.isEmpty()) {
        f += QLatin1Char(';') + f2;
        if (!f3.isEmpty())
            f += QLatin1Char(';') + f3;
    }
    if (f.isEmpty())
        f = ServiciosImpresoPrograma().Plantilla(campo);
    if (f.isEmpty())
        return FloatToStr(v);
    return FormatFloat(f, v);
}

// `n` picks one piece, counted from 1, of a text field separated by semicolons: with
// "rojo;verde;azul", 2 gives "verde" and 5 gives an empty text. With 0 the whole text is kept, and
// the other field types ignore it.
QString TMotorImpreso::TextoCampo(TField* f, const TElementoValor& e, int n)
{
    QString t;
    if (f->DataType() == ftDateTime || f->DataType() == ftDate || f->DataType() == ftTime) {
        // An hour prints empty only when it is null, because 0 is midnight and a valid time. A
        // date of 0 is treated as no date and prints empty.
        if (ServiciosImpresoPrograma().EsCampoHora(f->FieldName()))
            t = f->IsNull() ? QString() : FormatDateTime(QStringLiteral("hh:nn:ss"), f->AsDateTime());
        else
            t = f->IsNull() || f->AsDateTime() == 0 ? QString() : f->AsString();
    } else if (f->DataType() == ftFloat || f->DataType() == ftBCD || f->DataType() == ftCurrency) {
        t = FormatearNumero(f->AsFloat(), e.Formato, e.Formato2, e.Formato3, f->FieldName());
    } else if (f->DataType() == ftInteger || f->DataType() == ftSmallint || f->DataType() == ftWord ||
               f->DataType() == ftLargeint || f->DataType() == ftAutoInc) {
        // Unlike decimals, whole numbers do not fall back on the field's template: without a
        // format they print as they are.
        t = e.Formato.isEmpty() ? f->AsString()
                                : FormatFloat(e.Formato + QLatin1Char(';') + e.Formato2 + QLatin1Char(';') + e.Formato3,
                                              f->AsFloat());
    } else {
        t = f->AsString();
        if (n > 0)
            t = t.split(QLatin1Char(';')).value(n - 1);
    }
    // Translation comes last and receives the finished text, whatever the type of the field.
    if (!e.Idioma.isEmpty())
        t = ServiciosImpresoPrograma().Traducir(t, e.Idioma);
    return t;
}

// Cases are tried in order: linked table, simulation, analysis group, memo, hidden field and
// ordinary field. A simulation prints a shortened field name and reads no data.
void TMotorImpreso::ImprimirCamp(const TInstruccion& i)
{
    const TElementoValor e = TElementoValor::De(i);
    const TReferenciaCampo r = TReferenciaCampo::De(e.Valor);
    TDataSet* tabla = TablaDatos();
    const int lm = LineaMemo(tabla);
    if (r.EsConexion) {
        // Linked values were printed with the first line of the row, so they are not repeated on
        // its continuation rows.
        if (lm != 0)
            return;
        if (EsSimulacion()) {
            Texto(e.X, e.Y, e.Ancho, AbreviarTexto(r.Nombre.section(QLatin1Char('.'), -1), 1), e.Alineacion);
            return;
        }
        QString campo;
        TDataSet* t = LocalizarConexion(r.Nombre, tabla, campo);
        if (!t)
            return;
        TField* f = t->FieldByName(campo);
        if (esMemo(f))
            ImprimirMemo(e, campo, r.NumeroItem, t, true);
        else
            Texto(e.X, e.Y, e.Ancho, TextoCampo(f, e, r.NumeroItem), e.Alineacion);
        return;
    }
    if (EsSimulacion()) {
        Texto(e.X, e.Y, e.Ancho, AbreviarTexto(r.Nombre, 1), e.Alineacion);
        return;
    }
    // A group key is not a field of the table, so it has to be resolved before the field lookup
    // below.
    if (EsClaveGrupoAnalisis(r.Nombre)) {
        Texto(e.X, e.Y, e.Ancho, ValorGrupoAnalisis(r.Nombre, tabla), e.Alineacion);
        return;
    }
    TField* f = tabla->FieldByName(r.Nombre);
    // A continuation row carries one line of a memo and nothing else: its
    // other fields are empty and would print as zeros under the amounts.
    if (lm > 0 && !esMemo(f))
        return;
    if (esMemo(f)) {
        // The field of a continuation row already holds one cut line, with its marks and perhaps
        // the last-line tag, so it is printed directly and not wrapped again.
        if (lm > 0)
            Texto(e.X, e.Y, e.Ancho, f->AsString(), e.AlineacionMemo);
        else
            ImprimirMemo(e, r.Nombre, r.NumeroItem, tabla, false);
        return;
    }
    if (ServiciosImpresoPrograma().EsCampoNoVisible(r.Nombre)) {
        Texto(e.X, e.Y, e.Ancho, QString(), e.Alineacion);
        return;
    }
    Texto(e.X, e.Y, e.Ancho, TextoCampo(f, e, r.NumeroItem), e.Alineacion);
}

// Fills lines word by word up to `ancho` pixels. With a width of 100 and words of 40, 50 and 30
// pixels, the first two share a line and the third starts another. A word wider than the line is
// not split but stands alone. It measures with m_font, so marks must be applied beforehand.
QStringList TMotorImpreso::PartirTexto(const QString& parrafo, int ancho)
{
    QPainter* p = Lienzo();
    const QFontMetrics fm = p ? QFontMetrics(m_font, p->device()) : QFontMetrics(m_font);
    QString t = parrafo;
    // A word is closed by the blank after it, so the closing blank keeps the last word from being
    // lost. It also makes an empty paragraph give one line, so the result has at least one.
    if (!t.endsWith(QLatin1Char(' ')))
        t += QLatin1Char(' ');
    QStringList palabras;
    QString palabra;
    for (const QChar c : t) {
        palabra += c;
        if (c == QLatin1Char(' ')) {
            palabras << palabra;
            palabra.clear();
        }
    }
    QStringList lineas;
    QString linea;
    for (const QString& w : palabras) {
        if (!linea.isEmpty() && fm.horizontalAdvance(linea + w) > ancho) {
            lineas << linea;
            linea.clear();
        }
        linea += w;
    }
    lineas << linea;
    return lineas;
}

// Among the lines it prints the first line now and stores the others as continuation rows of the
// lines table, which ImprimirCamp prints later. Elsewhere it prints the lines itself, down to
// MaximoLineas; with a maximum of 0 nothing is printed there.
void TMotorImpreso::ImprimirMemo(const TElementoValor& e, const QString& campo, int n, TDataSet* tabla, bool conexion)
{
    if (e.MaximoLineas <= 0 && !L.EstaProcesandoLineas)
        return;
    TField* f = tabla->FieldByName(campo);
    QString texto = f->AsString();
    // Line breaks count as separators too: piece 2 of "a\r\nb;c" is "b".
    if (n > 0) {
        texto.replace(QLatin1String("\r\n"), QLatin1String(";"));
        texto = texto.split(QLatin1Char(';')).value(n - 1);
    }
    if (texto.isEmpty())
        return;
    const QStringList parrafos = texto.split(QRegularExpression(QStringLiteral("\r\n|\n")));
    const int ancho = X(e.Ancho);
    QStringList lineas;
    QString marcas;
    const QFont fuente = m_font;
    const TColor color = m_color;
    const TFontStyles estilo = m_estilo;
    for (QString par : parrafos) {
        QString propias;
        QString resto = par;
        // Marks last until a later paragraph brings its own. In "<N>Uno\r\nDos" both paragraphs
        // are bold, and the second is also measured in bold, because the carried marks are applied
        // before it is cut.
        if (LeerMarcas(resto, true, &propias)) {
            marcas = propias;
            par = resto;
        } else if (!marcas.isEmpty()) {
            QString r2 = marcas + par;
            LeerMarcas(r2, true, nullptr);
        }
        // The marks are written again before each line, since every line is printed by a separate
        // call to Texto, perhaps from another row.
        for (QString l : PartirTexto(par, ancho))
            lineas << marcas + l.remove(QLatin1Char('\t'));
        // Applying marks adds styles to the current ones, so without this reset those of one
        // paragraph would pile up on the next.
        m_font = fuente;
        m_color = color;
        m_estilo = estilo;
    }
    const QString alineacion = e.AlineacionMemo;
    if (L.EstaProcesandoLineas) {
        if (lineas.size() == 1)
            lineas[0] += QStringLiteral("<ULTIMALINEA>");
        Texto(e.X, e.Y, e.Ancho, lineas.first(), alineacion);
        // A linked record gives its first line only: the lines table has no field of its own to
        // hold the rest.
        if (conexion || lineas.size() < 2 || !m_ltemporal)
            return;
        // Writing rows moves the lines table, so its position is kept and taken back below for
        // whoever is going through it.
        const TBookmark actual = m_ltemporal->GetBookmark();
        QVariantList claves;
        const QStringList nombres = m_claves;
        for (const QString& c : nombres)
            claves << m_ltemporal->FieldByName(c)->AsVariant();
        for (int r = 1; r < lineas.size(); ++r) {
            try {
                QVariantList buscadas = claves;
                if (!buscadas.isEmpty())
                    buscadas.last() = r;
                const bool existe = nombres.size() >= 2 &&
                                    m_ltemporal->Locate(nombres.join(QLatin1Char(';')), QVariant(buscadas));
                if (existe)
                    m_ltemporal->Edit();
                else
                    m_ltemporal->Append();
                for (int k = 0; k < nombres.size(); ++k)
                    m_ltemporal->FieldByName(nombres[k])->SetAsVariant(claves[k]);
                // This has to follow the copy of the keys: if LineaMemo is one of them, the copy
                // has just put the first row's number there.
                m_ltemporal->FieldByName(QStringLiteral("LineaMemo"))->SetAsInteger(r);
                QString l = lineas[r];
                if (r == lineas.size() - 1)
                    l += QStringLiteral("<ULTIMALINEA>");
                m_ltemporal->FieldByName(campo)->SetAsString(l);
                m_ltemporal->Post();
                m_filasEscritas = true;
            } catch (const std::exception& ex) {
                // Leaving edit mode lets the loop go on with the next line after a row that could
                // not be saved.
                if (m_ltemporal->State() != dsBrowse)
                    m_ltemporal->Cancel();
                TEntornoImpreso::Advertencia(QStringLiteral("Imposible grabar el registro. Motivo: ") +
                                             QString::fromUtf8(ex.what()));
            }
        }
        if (m_ltemporal->BookmarkValid(actual))
            m_ltemporal->GotoBookmark(actual);
        return;
    }
    // Header and footers: up to the maximum of lines, one text line apart.
    QPainter* p = Lienzo();
    int alto = 1;
    if (!L.EsModoTexto && p) {
        const int y100 = Y(100);
        // Height of a text line in millimetres, from the pixels that 100 mm take: 40 pixels high
        // with 800 for 100 mm gives 40 * 100 / 800 = 5. In text mode it stays 1, one row per line.
        alto = y100 > 0 ? QFontMetrics(m_font, p->device()).height() * 100 / y100 : 1;
    }
    const int maximo = std::min<int>(e.MaximoLineas, static_cast<int>(lineas.size()));
    for (int r = 0; r < maximo; ++r) {
        QString al = alineacion;
        // Only the true end of the memo loses justification. When the maximum cuts the text short,
        // the last printed line is a full one and stays justified.
        if (r == maximo - 1 && r == lineas.size() - 1 && al == QLatin1String("J"))
            al = QStringLiteral("I");
        Texto(e.X, e.Y + r * alto, e.Ancho, lineas[r], al);
    }
}

// Operations are worked out strictly from left to right, without precedence: "2 + 3 * 4" gives 20.
// An operator is recognised with a blank on both sides, and " x " multiplies like " * ".
void TMotorImpreso::ImprimirExpr(const TInstruccion& i)
{
    const TElementoValor e = TElementoValor::De(i);
    if (EsSimulacion()) {
        Texto(e.X, e.Y, e.Ancho, AbreviarTexto(e.Valor, 1), e.Alineacion);
        return;
    }
    static const QStringList operadores{QStringLiteral(" + "), QStringLiteral(" - "), QStringLiteral(" * "),
                                        QStringLiteral(" x "), QStringLiteral(" / ")};
    QStringList operandos;
    QList<QChar> ops;
    QString resto = e.Valor;
    for (;;) {
        int mejor = -1;
        QString op;
        for (const QString& o : operadores) {
            const int p = resto.indexOf(o);
            // The operator nearest the start is cut off first, whatever its place in the list.
            // This keeps ops[k - 1] the operator between operands k - 1 and k.
            if (p >= 0 && (mejor < 0 || p < mejor)) {
                mejor = p;
                op = o;
            }
        }
        if (mejor < 0) {
            operandos << resto;
            break;
        }
        operandos << resto.left(mejor);
        ops << (op == QLatin1String(" x ") ? QLatin1Char('*') : op.at(1));
        resto = resto.mid(mejor + op.size());
    }
    TDataSet* tabla = TablaDatos();
    // An operand is a number, a linked field if it has a dot, or a field of the current table.
    // What cannot be read counts as 0, so one bad operand does not stop the element.
    auto valor = [&](QString o) {
        o.remove(QLatin1Char('+')).remove(QLatin1Char('-')).remove(QLatin1Char('*')).remove(QLatin1Char('/'));
        o = o.trimmed();
        double v = 0;
        if (TryStrToFloat(o, v))
            return v;
        try {
            if (o.contains(QLatin1Char('.'))) {
                QString t = ValorCampoConexion(o, tabla);
                t.replace(QLatin1Char(','), QLatin1Char('.'));
                bool ok = false;
                v = t.toDouble(&ok);
                return ok ? v : 0.0;
            }
            TField* f = tabla->FindField(o);
            return f ? f->AsFloat() : 0.0;
        } catch (const std::exception&) {
            return 0.0;
        }
    };
    double r = valor(operandos.first());
    for (int k = 1; k < operandos.size(); ++k) {
        const double v = valor(operandos[k]);
        switch (ops[k - 1].toLatin1()) {
        case '+':
            r += v;
            break;
        case '-':
            r -= v;
            break;
        case '*':
            r *= v;
            break;
        default:
            // Dividing by 0 gives 0, which keeps infinities off the page.
            r = v == 0 ? 0 : r / v;
            break;
        }
    }
    // Without a format of its own the result takes the template of the last operand: "Cantidad *
    // Precio" is written like Precio.
    Texto(e.X, e.Y, e.Ancho, FormatearNumero(r, e.Formato, e.Formato2, e.Formato3, operandos.last().trimmed()),
          e.Alineacion);
}

// Joins the parts between plus signs: quoted text as it is, a name with a dot from a linked table,
// and another name from `tabla`. With Serie = A and Numero = 12, Serie+"-"+Numero gives "A-12".
// Blanks around a part are dropped, but those inside quotes stay.
QString TMotorImpreso::EvaluarConcatenacion(const QString& expresion, TDataSet* tabla)
{
    // A plus written as "\+" is text and must not split. It is hidden behind a private-use
    // character during the split and put back at the end.
    const QChar protegido(0xE000);
    QString ex = expresion;
    ex.replace(QLatin1String("\\+"), QString(protegido));
    QString r;
    for (QString parte : ex.split(QLatin1Char('+'))) {
        parte = parte.trimmed();
        // Quotes are tested before the dot, so a literal such as "S.A." is not taken for a table
        // reference.
        if (parte.startsWith(QLatin1Char('"'))) {
            parte.remove(QLatin1Char('"'));
            r += parte == QLatin1String("CHR(13)CHR(10)") ? QStringLiteral("\r\n") : parte;
        } else if (parte.contains(QLatin1Char('.'))) {
            r += ValorCampoConexion(parte, tabla);
        } else if (!parte.isEmpty()) {
            r += tabla->FieldByName(parte)->AsString();
        }
    }
    r.replace(protegido, QLatin1Char('+'));
    return r;
}

void TMotorImpreso::ImprimirConc(const TInstruccion& i)
{
    const TElementoValor e = TElementoValor::De(i);
    if (EsSimulacion()) {
        Texto(e.X, e.Y, e.Ancho, AbreviarTexto(e.Valor, 1), e.Alineacion);
        return;
    }
    Texto(e.X, e.Y, e.Ancho, EvaluarConcatenacion(e.Valor, TablaDatos()), e.Alineacion);
}

void TMotorImpreso::ImprimirSuma(const TInstruccion& i)
{
    const TElementoValor e = TElementoValor::De(i);
    if (EsSimulacion()) {
        Texto(e.X, e.Y, e.Ancho, AbreviarTexto(e.Valor, 1), e.Alineacion);
        return;
    }
    // Slot 0 means there is no total of that name, and nothing is printed.
    const int s = L.SumaYSigue.Slot(e.Valor);
    if (s == 0)
        return;
    Texto(e.X, e.Y, e.Ancho,
          FormatearNumero(L.SumaYSigue.Valor[static_cast<size_t>(s)], e.Formato, e.Formato2, e.Formato3, e.Valor),
          e.Alineacion);
}

void TMotorImpreso::InicializarSuma(const TInstruccion& i)
{
    // A simulation must not reset the totals of the run.
    if (EsSimulacion())
        return;
    const int s = L.SumaYSigue.Slot(i.Item(1));
    if (s > 0)
        L.SumaYSigue.Valor[static_cast<size_t>(s)] = 0;
}

// Gives the values LocalizarConexion searches with, taken from up to four items separated by bars.
// An item may be a quoted constant, an analysis group or a field. An unknown one gives an empty
// value instead of being left out, so the later ones still match their key fields.
QVariantList TMotorImpreso::ValoresClaveConexion(const QString& tablaFisica, const QString& claves, TDataSet* tabla,
                                                int camposClave)
{
    const QStringList items = claves.split(QLatin1Char('|')).mid(0, 4);
    const bool docutron = tablaFisica.compare(QLatin1String("DOCUTRON"), Qt::CaseInsensitive) == 0;
    QVariantList valores;
    for (int n = 0; n < items.size(); ++n) {
        const QString& item = items[n];
        if (docutron && n == 1 && item.startsWith(QLatin1Char('"'))) {
            // The record key of a stored document: fields joined by a bar,
            // written as Campo1+"|"+Campo2 (the bar arrives as the substitute).
            QString lista = item;
            if (!L.DelimitadorStdAlt.isEmpty())
                lista.replace(L.DelimitadorStdAlt, QStringLiteral("|"));
            QStringList campos;
            for (QString nombre : lista.split(QStringLiteral("+\"|\"+"))) {
                nombre.remove(QLatin1Char('"'));
                if (tabla->FindField(nombre.trimmed()))
                    campos << nombre.trimmed();
            }
            // The first item is passed on as already resolved, so it must come before this one in
            // the list. Names the table does not have were left out above.
            valores << ServiciosImpresoPrograma().ClaveAdjuntos(*tabla, campos, valores.value(0).toString(),
                                                                tablaFisica);
        } else if (item.startsWith(QLatin1Char('"'))) {
            valores << item.section(QLatin1Char('"'), 1, 1);
        } else if (EsClaveGrupoAnalisis(item)) {
            valores << ValorGrupoAnalisis(item, tabla);
        } else if (TField* f = tabla->FindField(item)) {
            valores << f->AsString();
        } else {
            valores << QString();
        }
    }
    // Only a key of a single item is read as a reference. One that matches none of the kinds below
    // stays as the value itself.
    if (valores.size() != 1)
        return valores;
    // One item is a document reference ("OF:1234/2"): its parts are the key.
    const QString ref = valores.first().toString();
    if (EsDocumentoOF(ref)) {
        valores = {ParteDocumento(QStringLiteral("OF"), ref)};
        // The second part is added only if the target table's key has more than one field to
        // compare it with.
        if (camposClave > 1)
            valores << ParteDocumento(QStringLiteral("SEC"), ref);
    } else if (EsDocumentoPP(ref)) {
        valores = {ParteDocumento(QStringLiteral("PP"), ref), ParteDocumento(QStringLiteral("LIN"), ref)};
    } else if (EsDocumentoII(ref)) {
        valores = {ParteDocumento(QStringLiteral("II"), ref)};
    } else if (EsDocumentoOT(ref)) {
        valores = {ParteDocumento(QStringLiteral("OT"), ref)};
    } else if (EsDocumentoUE(ref)) {
        valores = {ParteDocumento(QStringLiteral("OT"), ref), ParteDocumento(QStringLiteral("UE"), ref)};
    } else if (EsDocumentoUC(ref)) {
        valores = {ParteDocumento(QStringLiteral("OT"), ref), ParteDocumento(QStringLiteral("UC"), ref)};
    }
    return valores;
}

// Finds the record a reference points to and leaves the returned table positioned on it, with the
// field's name in `campo`. Null means that the reference has no dot, the table is not available or
// no record matches. `campo` may be filled in even then, so the result is what has to be tested.
TDataSet* TMotorImpreso::LocalizarConexion(const QString& referencia, TDataSet* tabla, QString& campo)
{
    // "table.field" or "table.link.field", optionally followed by ",n".
    const QStringList partes = referencia.section(QLatin1Char(','), 0, 0).split(QLatin1Char('.'));
    if (partes.size() < 2)
        return nullptr;
    campo = partes.last();
    const QString enlace = partes.size() > 2 ? partes[1] : QString();
    const QString fisico = NombreTablaReal(partes.first());
    TDataSet* t = ServiciosImpresoPrograma().TablaConexion(fisico);
    if (!t)
        return nullptr;
    const QStringList claves =
        ServiciosImpresoPrograma().NombreCamposIndice(fisico, QStringLiteral("Clave1")).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    bool encontrado = false;
    // An entry reads table.link>items. Reading does not stop at the first match: if several
    // entries fit, the last one decides both the result and the record the table is left on.
    // Naming the link in the reference narrows the choice.
    for (const QString& entrada : L.ListaConexion) {
        const QString origen = entrada.section(QLatin1Char('>'), 0, 0);
        if (!entrada.contains(QLatin1Char('>')) ||
            origen.section(QLatin1Char('.'), 0, 0).compare(fisico, Qt::CaseInsensitive) != 0)
            continue;
        if (!enlace.isEmpty() && origen.section(QLatin1Char('.'), 1) != enlace)
            continue;
        try {
            const QVariantList valores =
                ValoresClaveConexion(fisico, entrada.section(QLatin1Char('>'), 1), tabla, static_cast<int>(claves.size()));
            // The search uses as many leading key fields as there are values, four at most: with
            // key A;B;C and two values it looks by A;B. Locate takes a lone value as it is, and
            // several as a list.
            const QStringList usadas = claves.mid(0, std::min<qsizetype>(4, valores.size()));
            encontrado = !usadas.isEmpty() &&
                         t->Locate(usadas.join(QLatin1Char(';')),
                                   usadas.size() == 1 ? valores.first() : QVariant(valores.mid(0, usadas.size())));
        } catch (const std::exception&) {
            // A failed search counts as not found, and the following entries are still tried.
            encontrado = false;
        }
    }
    return encontrado ? t : nullptr;
}

QString TMotorImpreso::ValorCampoConexion(const QString& referencia, TDataSet* tabla)
{
    QString campo;
    TDataSet* t = LocalizarConexion(referencia, tabla, campo);
    return t ? t->FieldByName(campo)->AsString() : QString();
}

// An entry is the name, a semicolon and three values separated by commas, the third being the
// field of `tabla` that gives the record's key. If the table lacks that field, the key is asked
// for with an empty list. The first entry with the name answers; without one the result is empty.
QString TMotorImpreso::ValorGrupoAnalisis(const QString& nombre, TDataSet* tabla)
{
    for (const QString& g : L.ListaGruposAnalisis) {
        if (g.section(QLatin1Char(';'), 0, 0) != nombre)
            continue;
        const QStringList p = g.section(QLatin1Char(';'), 1).split(QLatin1Char(','));
        const QStringList campo = tabla->FindField(p.value(2)) ? QStringList{p.value(2)} : QStringList();
        return ServiciosImpresoPrograma().GrupoAnalisisDelDato(
            p.value(0), p.value(1),
            ServiciosImpresoPrograma().ClaveAdjuntos(*tabla, campo, p.value(0), QStringLiteral("GRANTAB")));
    }
    return QString();
}
