// Barcodes, DataMatrix (libdmtx) and QR codes (zxing-cpp), and the layout
// refinements of continuous pages and the TicketBAI footer.
#include "genew/printing/engine/MotorImpreso.h"

#include "platform/core/Cp1252.h"
#include "platform/core/Numbers.h"
#include "platform/core/Text.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"

#include <QPainter>
#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>
#include <dmtx.h>

namespace {

// The comparison is case sensitive, down to the capitals of "Interleaved2OF5". A tag that matches
// none of the five, "UPCA" included, falls through to EAN13, and ImprimirCBar relies on that for
// UPC-A.
TBarCodeType tipoCodigo(const QString& t)
{
    if (t == QLatin1String("EAN8"))
        return TBarCodeType::EAN8;
    if (t == QLatin1String("EAN128"))
        return TBarCodeType::EAN128;
    if (t == QLatin1String("Code39"))
        return TBarCodeType::Code39;
    if (t == QLatin1String("Code128"))
        return TBarCodeType::Code128;
    if (t == QLatin1String("Interleaved2OF5"))
        return TBarCodeType::Interleaved2Of5;
    return TBarCodeType::EAN13;
}

// Encodes the text as Windows-1252 bytes, cut to 4095 characters, with "?" for what that code page
// lacks. A null image comes back when there is no text, when the encoder cannot be created or when
// libdmtx rejects the data.
QImage matrizDataMatrix(const QString& texto)
{
    const QByteArray datos = Cp1252::encode(texto.left(4095), '?');
    if (datos.isEmpty())
        return QImage();
    DmtxEncode* enc = dmtxEncodeCreate();
    if (!enc)
        return QImage();
    // Modules are 5 pixels wide with a 10 pixel margin around them, so a symbol of 10 by 10
    // modules becomes 10 * 5 + 2 * 10 = 70 pixels square.
    dmtxEncodeSetProp(enc, DmtxPropModuleSize, 5);
    dmtxEncodeSetProp(enc, DmtxPropMarginSize, 10);
    QImage img;
    if (dmtxEncodeDataMatrix(enc, static_cast<int>(datos.size()),
                             reinterpret_cast<unsigned char*>(const_cast<char*>(datos.constData()))) == DmtxPass) {
        const int w = dmtxImageGetProp(enc->image, DmtxPropWidth);
        const int h = dmtxImageGetProp(enc->image, DmtxPropHeight);
        const int bpp = dmtxImageGetProp(enc->image, DmtxPropBytesPerPixel);
        img = QImage(w, h, QImage::Format_RGB888);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // The remainder keeps the channel index inside the pixel: with 3 bytes per pixel
                // it reads bytes 0, 1 and 2, with a single byte it reads byte 0 three times and
                // gives grey.
                const unsigned char* px = enc->image->pxl + (static_cast<size_t>(y) * w + x) * bpp;
                img.setPixel(x, y, qRgb(px[0], px[1 % bpp], px[2 % bpp]));
            }
    }
    // The encoder owns its image, so the pixels must be copied into img before this call.
    dmtxEncodeDestroy(&enc);
    return img;
}

// Asking for 0 by 0 pixels without a margin makes zxing return the bare matrix, one pixel per
// module: 21 by 21 for the smallest QR symbol. Scaling is left to the caller. The writer throws on
// an empty text, which ImprimirQRCd filters out first.
QImage matrizQR(const QString& texto)
{
    ZXing::MultiFormatWriter w(ZXing::BarcodeFormat::QRCode);
    w.setMargin(0);
    w.setEncoding(ZXing::CharacterSet::UTF8);
    const ZXing::BitMatrix m = w.encode(texto.toStdWString(), 0, 0);
    QImage img(m.width(), m.height(), QImage::Format_Mono);
    // Format_Mono pixels are palette indexes, so a set module (1) has to be mapped to black and 0
    // to white.
    img.setColor(0, qRgb(255, 255, 255));
    img.setColor(1, qRgb(0, 0, 0));
    for (int y = 0; y < m.height(); ++y)
        for (int x = 0; x < m.width(); ++x)
            img.setPixel(x, y, m.get(x, y) ? 1 : 0);
    return img.convertToFormat(QImage::Format_RGB32);
}

}  // namespace

void TMotorImpreso::ImprimirCBar(const TInstruccion& i)
{
    const TElementoCaja c = TElementoCaja::De(i);
    QString valor = c.Valor;
    TDataSet* tabla = TablaDatos();
    // When the table has no field of that name, the name itself becomes the code: "Camp:12345"
    // without such a field prints 12345.
    if (valor.startsWith(QLatin1String("Camp:"))) {
        const QString nombre = valor.mid(5);
        if (TField* f = tabla->FindField(nombre))
            valor = f->AsString();
        else
            valor = nombre;
    }
    if (valor.startsWith(QLatin1String("Conc:")))
        valor = EvaluarConcatenacion(valor.mid(5), tabla);
    // A rotated code is left out of a simulated pass; an unrotated one goes on, and p may be null
    // further down.
    const bool rotado = !c.Rotacion.isEmpty();
    if (rotado && EsSimulacion())
        return;
    // The drawer is shared between elements and keeps its last settings, so both flags are reset
    // here before an element switches one on.
    m_barcode.SetAutoPosition(false);
    m_barcode.SetAutoSizing(false);
    // A UPC-A code is an EAN-13 with a 0 in front: the 11 digits 03600029145 become the 12 digits
    // 003600029145, and tipoCodigo gives EAN13 for this tag.
    if (c.Tipo == QLatin1String("UPCA")) {
        valor = QLatin1Char('0') + valor;
        m_barcode.SetAutoSizing(true);
    }
    m_barcode.SetText(valor);
    // The type is set before the magnification because the drawer limits or ignores the
    // magnification by the type it holds at that moment.
    m_barcode.SetBarCodeType(tipoCodigo(c.Tipo));
    m_barcode.SetMagnification(c.Magnificacion);
    if (c.Magnificacion != 1)
        m_barcode.SetHeightInInches(c.Magnificacion);
    // The size is the distance between the converted corners, so it is in device pixels like the
    // position. Equal or reversed corners give zero or less and nothing is drawn.
    const int left = X(L.PosicionX(c.X1)), top = Y(L.PosicionY(c.Y1));
    const int w = X(L.PosicionX(c.X2)) - left, h = Y(L.PosicionY(c.Y2)) - top;
    if (w <= 0 || h <= 0)
        return;
    const bool impresora = Dispositivo() == QLatin1String("Impresora");
    // Pixels per unit, read from where position 10 falls: on pixel 118 the density is 11.8, and on
    // the printer 11.8 * 1.3 = 15.34.
    m_barcode.DensidadX = X(L.PosicionX(10)) / 10.0 * (impresora ? 1.3 : 1);
    m_barcode.DensidadY = Y(L.PosicionY(10)) / 10.0;
    // The symbol is drawn on a white sheet of the element's box and the sheet
    // placed on the page: the same picture serves the page and the PDF file.
    QImage hoja(w, h, QImage::Format_RGB32);
    hoja.fill(Qt::white);
    QPainter* p = Lienzo();
    // The page's resolution, or 96 without a canvas. QImage wants dots per metre, so 96 / 0.0254 =
    // 3779.5 is rounded to 3780. Sheet and drawer share the value, which keeps the symbol at the
    // page's scale.
    const int dpi = p ? p->device()->logicalDpiX() : 96;
    const int dpm = qRound(dpi / 0.0254);
    hoja.setDotsPerMeterX(dpm);
    hoja.setDotsPerMeterY(dpm);
    // The sheet is the drawer's whole canvas, so the symbol starts at its corner; left and top
    // count only when the sheet is placed on the page.
    m_barcode.SetLeft(0);
    m_barcode.SetTop(0);
    m_barcode.SetWidth(w);
    m_barcode.SetHeight(h);
    {
        // The drawer turns the symbol into its box itself.
        QPainter ph(&hoja);
        // The painter lives in this inner block so that it has finished with the sheet before the
        // page and the PDF read it.
        if (rotado)
            m_barcode.DrawBarCodeRotated(ph, dpi, c.Rotacion);
        else
            m_barcode.DrawBarCode(ph, dpi);
    }
    if (p)
        p->drawImage(QPoint(left, top), hoja);
    if (!impresora && EsSalidaPDF())
        m_pdf->DrawGraphic(L.PdfX(c.X1), L.PdfY(c.Y1), L.PdfX(c.X2), L.PdfY(c.Y2), hoja);
}

void TMotorImpreso::ImprimirDMtx(const TInstruccion& i)
{
    if (EsSimulacion())
        return;
    const TElementoCaja c = TElementoCaja::De(i);
    const QString texto = EvaluarConcatenacion(c.Valor, TablaDatos());
    const QImage img = matrizDataMatrix(texto);
    if (img.isNull())
        return;
    Grafico(c.X1, c.Y1, c.X2, c.Y2, img);
}

// The QR matrix has one pixel per module and gets its size from the element's box. A QRect built
// from two points includes both of them, so corners at 100 and 199 span 100 pixels.
void TMotorImpreso::ImprimirQRCd(const TInstruccion& i)
{
    if (EsSimulacion())
        return;
    const TElementoCaja c = TElementoCaja::De(i);
    // An element whose value is exactly "QRSDH" prints on page 1 only.
    if (c.Valor == QLatin1String("QRSDH") && NumeroPagina != 1)
        return;
    const QString texto = EvaluarConcatenacion(c.Valor, TablaDatos());
    // The word "null", in upper or lower case, counts as no value, just like an empty text.
    if (texto.isEmpty() || texto.toLower() == QLatin1String("null"))
        return;
    const QImage img = matrizQR(texto);
    if (img.isNull())
        return;
    // Both corners are given: the code is always stretched into its box.
    if (QPainter* p = Lienzo())
        p->drawImage(QRect(QPoint(X(L.PosicionX(c.X1)), Y(L.PosicionY(c.Y1))),
                           QPoint(X(L.PosicionX(c.X2)), Y(L.PosicionY(c.Y2)))),
                     img);
    if (Dispositivo() == QLatin1String("Pantalla") && EsSalidaPDF())
        m_pdf->DrawGraphic(L.PdfX(c.X1), L.PdfY(c.Y1), L.PdfX(c.X2), L.PdfY(c.Y2), img);
}

// Continuous pages.

namespace {

// The "=" is part of the test: "Line" matches "Line=10;20" but not "Lineas=10".
bool empiezaPor(const QString& linea, std::initializer_list<const char*> claves)
{
    for (const char* c : claves)
        if (linea.startsWith(QLatin1String(c) + QLatin1Char('=')))
            return true;
    return false;
}

// The keys are grouped by where their vertical positions stand: these have two corners, with y in
// items 1 and 3, while kTextLike has a single y in item 1.
const std::initializer_list<const char*> kRectLike{"Rect", "Line", "Graf", "CBar", "DMtx", "QRCd"};
const std::initializer_list<const char*> kTextLike{"Text", "Vari", "Camp", "Conc", "Expr", "Suma"};

// The line with its vertical items moved: each becomes the integer part of
// (value + 1) plus d; rebuilt from its first 16 items.
QString moverLinea(const QString& linea, int d, int* mayorAntes = nullptr)
{
    // The key stays glued to item 0, so "Rect=10;250;200;270" has 250 at index 1 and 270 at index
    // 3. With d = -40 they become 251 - 40 = 211 and 271 - 40 = 231.
    QStringList items = linea.split(QLatin1Char(';'));
    QList<int> indices;
    if (empiezaPor(linea, kRectLike))
        indices = {1, 3};
    else if (empiezaPor(linea, kTextLike))
        indices = {1};
    else
        return linea;
    // Padding makes the indexes below valid on short lines and gives the rebuilding loop its 16
    // items; items past the sixteenth are dropped.
    while (items.size() < 16)
        items << QString();
    for (int k : indices) {
        const int v = static_cast<int>(LeerDecimal(items[k]) + 1);
        // Records the position before d is added, on top of what the caller already had there; in
        // the example above it ends at 271.
        if (mayorAntes)
            *mayorAntes = std::max(*mayorAntes, v);
        items[k] = IntToStr(v + d);
    }
    QString r;
    for (int k = 0; k < 16; ++k)
        r += items[k] + QLatin1Char(';');
    return r;
}

}  // namespace

QStringList TMotorImpreso::DesplazarPie(const QStringList& lineas, int d) const
{
    QStringList r;
    for (const QString& l : lineas)
        r << moverLinea(l, d);
    return r;
}

// Works on the page already drawn: header frames and lines that reach FinLineas are painted over
// in white and drawn again with their bottom moved by d. A negative d shortens them. The stored
// header instructions are not changed.
void TMotorImpreso::ExtenderMarcosCabecera(int d)
{
    int m = 0;
    QList<TInstruccion> marcos;
    for (const QString& l : L.InstrucCab) {
        if (!l.startsWith(QLatin1String("Rect=")) && !l.startsWith(QLatin1String("Line=")))
            continue;
        const TInstruccion i = AnalizarInstruccion(l, L.DelimitadorStdAlt);
        marcos << i;
        // Decimal counts items from 1 and Items from 0, so Decimal(4) and items[3] are the same
        // bottom coordinate.
        m = std::max(m, static_cast<int>(i.Decimal(4)));
    }
    auto linea = [](const TInstruccion& i, QStringList items) {
        return i.Clave + QLatin1Char('=') + items.join(QLatin1Char(';'));
    };
    // The erasing is a pass of its own: were each frame erased and redrawn in turn, the white of a
    // later one could cover a neighbour just redrawn.
    for (const TInstruccion& i : marcos) {
        const int y2 = static_cast<int>(i.Decimal(4));
        if (y2 < L.FinLineas || y2 > m)
            continue;
        QStringList items = i.Items;
        while (items.size() < 8)
            items << QString();
        items[4] = QStringLiteral("Blanco");
        if (i.Clave == QLatin1String("Rect"))
            items[7] = QStringLiteral("Blanco");
        else
            items[5] = QStringLiteral("Blanco");
        L.EjecutarInstruccion(linea(i, items));
    }
    for (const TInstruccion& i : marcos) {
        const int y1 = static_cast<int>(i.Decimal(2)), y2 = static_cast<int>(i.Decimal(4));
        const int y = std::max(y1, y2);
        if (y < L.FinLineas || y > m)
            continue;
        QStringList items = i.Items;
        // A horizontal line moves whole, a taller shape only at its end. With d = -40 a line at
        // 255 goes to 215, while a frame from 60 to 260 becomes 60 to 220.
        if (i.Clave == QLatin1String("Line") && y1 == y2)
            items[1] = IntToStr(y + d);
        items[3] = IntToStr(y + d);
        L.EjecutarInstruccion(linea(i, items));
    }
}

void TMotorImpreso::DividirMemosDocumento()
{
    // The lines are counted before they print: memo fields are split into
    // their continuation rows for the whole document first.
    if (EsSimulacion() || !m_ltemporal)
        return;
    L.EstaProcesandoLineas = true;
    m_ltemporal->First();
    while (!m_ltemporal->Eof()) {
        if (LineaMemo(m_ltemporal) == 0) {
            // Splitting a memo can move the row set's cursor, so the place is marked and restored
            // before Next.
            const TBookmark marca = m_ltemporal->GetBookmark();
            for (const QString& l : L.InstrucLin) {
                const TInstruccion i = AnalizarInstruccion(l, L.DelimitadorStdAlt);
                // Fonts are applied as they come up, so a memo is measured in the font in force at
                // its own instruction.
                if (i.Tipo == TClaveInstruccion::Font && !L.EsModoTexto)
                    AplicarFont(i);
                if (i.Tipo != TClaveInstruccion::Camp || i.Item(4).contains(QLatin1Char('.')))
                    continue;
                TField* f = m_ltemporal->FindField(TReferenciaCampo::De(i.Item(4)).Nombre);
                if (!f || (f->DataType() != ftMemo && f->DataType() != ftWideMemo))
                    continue;
                // Measured on the page in its font, drawn later by the loop.
                m_soloMedir = true;
                // A memo that fails to measure is passed over, and execution still reaches the
                // line that switches m_soloMedir off.
                try {
                    ImprimirMemo(TElementoValor::De(i), f->FieldName(), 0, m_ltemporal, false);
                } catch (const std::exception&) {
                }
                m_soloMedir = false;
            }
            if (m_ltemporal->BookmarkValid(marca))
                m_ltemporal->GotoBookmark(marca);
        }
        m_ltemporal->Next();
    }
    L.EstaProcesandoLineas = false;
    m_ltemporal->Refresh();
    m_ltemporal->First();
}

// Needs the general parameter at exactly "SI", the directive in the form and both fields in the
// data; the fields are looked up only once the first two hold.
bool TMotorImpreso::NormativaTicketBAI()
{
    return ServiciosImpresoPrograma().ParametroGeneral(QStringLiteral("TieneTicketBAI")) == QLatin1String("SI") &&
           L.Directiva().contains(QLatin1String("TicketBAI")) && m_temporal->FindField(QStringLiteral("IdTicketBAI")) &&
           m_temporal->FindField(QStringLiteral("QRTicketBAI"));
}

void TMotorImpreso::AplicarNormativaTicketBAI()
{
    // A form without a line height has no band to reserve.
    if (L.AlturaLinea == 0)
        return;
    bool forzada = false;
    // Tests whether 40 units still fit under the printed lines. With 30 lines of height 5 the
    // limit is 30 - 8 = 22: at NumeroLinea 23 the page is kept, at 24 it is closed and a new one
    // started.
    if (L.NumeroLineasMax - 40 / L.AlturaLinea < L.NumeroLinea - 1) {
        ImprimirPieSumaYSigue();
        ImprimirPiePagina();
        L.ContadorImpresosPorHoja += 1;
        if (Dispositivo() == QLatin1String("Pantalla")) {
            NuevaPagina(QStringLiteral("Pantalla"));
        } else {
            NuevaPagina(QStringLiteral("Impresora"));
            // Several forms may share a sheet, so the page count rises only when the sheet is
            // full: with 2 per sheet the counter goes from 2 to 3, then back to 1.
            if (L.ContadorImpresosPorHoja > L.NumeroImpresosPorHoja) {
                ContadorPaginas += 1;
                L.ContadorImpresosPorHoja = 1;
            }
        }
        L.NumeroLinea = 1;
        ImprimirCabecera();
        forzada = true;
    }
    int a = 0;
    for (const QString& l : L.InstrucCab)
        if (l.startsWith(QLatin1String("Rect=")) || l.startsWith(QLatin1String("Line=")))
            a = std::max(a, static_cast<int>(AnalizarInstruccion(l, L.DelimitadorStdAlt).Decimal(4)));
    ExtenderMarcosCabecera(-40);
    if (forzada) {
        for (const QString& l : L.InstrucLin) {
            const TInstruccion i = AnalizarInstruccion(l, L.DelimitadorStdAlt);
            if (i.Tipo == TClaveInstruccion::Camp && l.contains(QLatin1String("Descripcion"))) {
                L.EstaProcesandoLineas = false;
                Texto(i.Decimal(1), L.InicioLineas, i.Decimal(3), QStringLiteral("Página forzada por normativa TicketBAI"),
                      QString());
                break;
            }
        }
    }
    int w = 0;
    QStringList pie;
    // The footer moves up 40 to free the band, while a keeps the lowest position from before the
    // move; the QR code's bottom edge is placed there.
    for (const QString& l : L.InstrucPie) {
        int antes = 0;
        pie << moverLinea(l, -40, &antes);
        a = std::max(a, antes);
    }
    for (const QString& l : L.InstrucCab + L.InstrucPie)
        if (l.startsWith(QLatin1String("Rect=")) || l.startsWith(QLatin1String("Line=")))
            w = std::max(w, static_cast<int>(AnalizarInstruccion(l, L.DelimitadorStdAlt).Decimal(3)));
    // Replaces the stored footer, so a second call on the same instructions would lift it again.
    L.InstrucPie = pie;
    L.EjecutarInstruccion(QStringLiteral("Font=;;Negro;"));
    const QString f = L.Impreso.Formato;
    int p = 210;
    bool derecha = false;
    if (f == QLatin1String("A4")) {
    } else if (f == QLatin1String("A4-Apaisado")) {
        p = 297, derecha = true;
    } else if (f == QLatin1String("A5")) {
        p = 148;
    } else if (f == QLatin1String("A5-Apaisado")) {
        derecha = true;
    } else if (f.contains(QLatin1Char('x'))) {
        // A custom size is width x height: "300x200" gives p = 300 and, since 200 < 300, the
        // landscape layout. Unknown names keep 210 and portrait.
        p = LeerEntero(f.section(QLatin1Char('x'), 0, 0), 210);
        derecha = LeerEntero(f.section(QLatin1Char('x'), 1), 297) < p;
    }
    if (w == 0)
        w = p;
    const QString d = L.DelimitadorStdAlt;
    // Portrait centres the code on the paper: p = 210 and a = 280 put the identifier at 245 and
    // the QR at 90 to 120 across, 250 to 280 down. Landscape sets it against the right edge of the
    // frames instead: w = 280 gives 245 to 275.
    if (!derecha) {
        L.EjecutarInstruccion(QStringLiteral("Camp=0;%1;%2;IdTicketBAI;C").arg(a - 35).arg(p));
        L.EjecutarInstruccion(QStringLiteral("QRCd=%1;%2;%3;%4;QRTicketBAI").arg(p / 2 - 15).arg(a - 30).arg(p / 2 + 15).arg(a));
    } else {
        L.EjecutarInstruccion(QStringLiteral("Camp=0;%1;%2;IdTicketBAI;D").arg(a - 35).arg(w));
        L.EjecutarInstruccion(QStringLiteral("QRCd=%1;%2;%3;%4;QRTicketBAI").arg(w - 35).arg(a - 30).arg(w - 5).arg(a));
    }
    Q_UNUSED(d);
}
