/*
 * Turns a text and a resolution into a display list of rectangles and digits, and replays that
 * list on a painter. LayoutBarcode limits the input and passes it to the function for the
 * symbology, which works out widths in whole pixels and appends items through a Builder, whose x
 * is the running position. Code 39, Interleaved 2 of 5 and EAN without autoSizing fit themselves
 * to the given space; the others derive their size from the resolution and report it in ownSize.
 * Order matters in the list, because later rectangles cover earlier ones in both
 * PaintBarcodeLayout and RunsAlong.
 */
#include "genew/printing/barcode/DisposicionBarras.h"

#include <QFontMetricsF>
#include <QPainter>

namespace barcode {

int Nearest(double x)
{
    if (std::isnan(x))
        return 0;
    if (x >= kMaxPixels)
        return kMaxPixels;
    if (x <= -kMaxPixels)
        return -kMaxPixels;
    // Adding a half and flooring sends ties upwards, so a tie that lands on an odd number is taken
    // back by one: 2.5 gives 3 and then 2, while 3.5 gives 4 and stays.
    double r = std::floor(x + 0.5);
    if (r - x == 0.5 && std::fmod(r, 2.0) != 0)
        r -= 1;
    return int(r);
}

namespace {

using ll = long long;

int Clamp(ll v, ll lo = -kMaxPixels, ll hi = kMaxPixels) { return int(std::clamp(v, lo, hi)); }

// Appends items from left to right.
struct Builder {
    TBarcodeLayout& out;
    int x = 0;

    void Fill(TBarcodeItem::Kind kind, int left, int top, int width, int height)
    {
        TBarcodeItem item;
        item.kind = kind;
        // A negative width or height becomes 0, which gives an empty rectangle that the painter
        // and RunsAlong pass over.
        item.rect = QRect(left, top, std::max(width, 0), std::max(height, 0));
        out.items << item;
    }
    void Element(bool dark, int width, int top, int height)
    {
        Fill(dark ? TBarcodeItem::Bar : TBarcodeItem::Space, x, top, width, height);
        x += width;
    }
    // An element string ('n'/'w'), bar first.
    void Elements(const QString& elements, int wide, int narrow, int height)
    {
        bool dark = true;
        for (QChar c : elements) {
            Element(dark, c == QLatin1Char('w') ? wide : narrow, 0, height);
            dark = !dark;
        }
    }
    void Text(int left, int top, const QString& text, int fontHeight)
    {
        TBarcodeItem item;
        item.kind = TBarcodeItem::Text;
        // The width stays 0 because it depends on the font; PaintBarcodeLayout measures the text
        // when it draws it.
        item.rect = QRect(left, top, 0, fontHeight);
        item.text = text;
        item.fontHeight = fontHeight;
        out.items << item;
    }
};

TBarcodeLayout Empty()
{
    TBarcodeLayout l;
    l.empty = true;
    return l;
}

TBarcodeLayout TooSmall()
{
    TBarcodeLayout l;
    l.tooSmall = true;
    return l;
}

// The ladder of (wide, narrow) pairs of Code 39 and Interleaved 2 of 5, from
// the widest down.
constexpr int kLadder[][2] = {{24, 9}, {20, 8}, {16, 6}, {13, 5}, {10, 4}, {8, 3}, {6, 2}, {5, 2}, {3, 1}};

// The first pair whose symbol fits; when even the widest fits the elements
// grow, in the ratio 8 : 3, until the symbol fills the space (unit = how many
// pixels one step of the ratio takes). (2, 1) when none fits.
template <typename Fits, typename Unit>
void ChooseWidths(Fits fits, Unit unit, int& wide, int& narrow)
{
    wide = 2;
    narrow = 1;
    for (const auto& p : kLadder) {
        if (fits(p[0], p[1])) {
            wide = p[0];
            narrow = p[1];
            // Only the top pair grows. 24 : 9 is three steps of 8 : 3, so a symbol that fits with
            // it gets a unit of at least 3 and never comes out narrower than this entry.
            if (&p == &kLadder[0]) {
                const ll u = unit();
                wide = Clamp(8 * u);
                narrow = Clamp(3 * u);
            }
            return;
        }
    }
}

TBarcodeLayout LayoutCode39(const TBarcodeLayoutInput& in, int Wa, int Ha)
{
    const QString& text = in.text;
    const ll n = text.size();
    if (n == 0)
        return Empty();
    if (Wa < 13 * (n + 2) + 18)
        return TooSmall();
    auto quiet = [&](int W) { return in.clearZone ? (W < 4 ? 16 : 20) : 0; };
    int W, N;
    // Example with n = 3 and a clear zone: the pair (24, 9) needs 135 * 5 + 9 * 20 = 855 pixels.
    // At Wa = 1000 it fits, the unit is 1000 / (225 + 60) = 3, and the widths stay 24 and 9.
    ChooseWidths([&](int w, int nn) { return Wa >= ll(3 * w + 7 * nn) * (n + 2) + ll(nn) * quiet(w); },
                 [&] { return Wa / (45 * (n + 2) + 3 * quiet(24)); }, W, N);
    // L is the space left over, and k the leading margin in narrow widths; the trailing margin
    // gets k - 1. As 2 * k * N is at most L + N, both margins together stay within L. In the
    // example above L = 325 and k = 18, so they are 162 and 153 pixels.
    const ll L = Wa - ll(3 * W + 7 * N) * (n + 2);
    const ll k = (L + N) / (2 * N);

    TBarcodeLayout out;
    out.encodedText = text;
    out.module = N;
    out.items.reserve(10 * (n + 2) + 2);
    Builder b{out};
    if (k > 0)
        b.Element(false, Clamp(k * N), 0, Ha);
    b.Elements(Code39Elements(text), W, N, Ha);
    if (k - 1 > 0)
        b.Element(false, Clamp((k - 1) * N), 0, Ha);
    return out;
}

TBarcodeLayout LayoutInterleaved(const QString& source, const TBarcodeLayoutInput& in, int Wa, int Ha)
{
    if (source.isEmpty())
        return Empty();
    // The encoded string may be longer than the source, so the widths below are counted on it.
    const QString text = Interleaved2Of5Text(source);
    const ll n = text.size();
    if (Wa < 7 * n + 16)
        return TooSmall();
    auto quiet = [&](int W) { return in.clearZone ? (W < 3 ? 12 : W == 3 ? 20 : 21) : 0; };
    int W, N;
    ChooseWidths([&](int w, int nn) { return Wa >= ll(nn) * quiet(w) + 8LL * nn + ll(2 * w + 3 * nn) * n; },
                 [&] { return Wa / (3 * quiet(24) + 24 + 25 * n); }, W, N);
    const ll L = Wa - ll(2 * W + 3 * N) * n - 8LL * N;
    const ll k = (L + N) / (2 * N);

    TBarcodeLayout out;
    out.encodedText = text;
    out.module = N;
    out.items.reserve(5 * n + 11);
    Builder b{out};
    if (k > 0)
        b.Element(false, Clamp(k * N), 0, Ha);
    const int start = b.x;
    b.Elements(Interleaved2Of5Elements(text), W, N, Ha);
    if (k - 1 > 0)
        b.Element(false, Clamp((k - 1) * N), 0, Ha);
    // Bearer bars along the top and the bottom.
    const int length = Clamp(ll(2 * W + 3 * N) * n + 8LL * N);
    // Added last because the bearer bars must cover the light elements already in the list; a line
    // through them reads as dark there.
    b.Fill(TBarcodeItem::Bar, start, 0, length, 2 * N);
    b.Fill(TBarcodeItem::Bar, start, Ha - 2 * N, length, 2 * N);
    return out;
}

TBarcodeLayout LayoutCode128(const TBarcodeLayoutInput& in, bool ean128)
{
    // A module is 0.03937 inch times the magnification, but at least one pixel. At 96 ppi and
    // magnification 0.2 that is 0.76, rounded to 1, so h is 32; for EAN 128 it is then raised to
    // 0.7874 inch, 76 pixels.
    const ll m = std::max(1, Nearest(in.ppiX * 0.03937 * in.magnification));
    ll h = 32 * m;
    if (ean128)
        h = std::max<ll>(h, Nearest(in.ppiX * 0.7874));
    const QVector<int> values = Code128Values(in.text, ean128);
    if (values.isEmpty())
        return TooSmall();
    const ll z = in.clearZone ? 10 : 0;
    // Each value takes 11 modules and the stop pattern 13. The sum is made in 64 bits and checked
    // before anything is narrowed to int.
    const ll total = m * (11 * ll(values.size()) + 13 + 2 * z);
    if (total > kMaxPixels || h > kMaxPixels)
        return TooSmall();

    TBarcodeLayout out;
    out.encodedText = in.text;
    out.module = int(m);
    out.ownSize = QSize(int(total), int(h));
    out.items.reserve(6 * values.size() + 10);
    Builder b{out};
    b.Fill(TBarcodeItem::Space, 0, 0, int(total), int(h));
    if (z)
        b.Element(false, int(z * m), 0, int(h));
    bool dark = true;
    for (QChar w : Code128SymbolWidths(values)) {
        b.Element(dark, int((w.unicode() - '0') * m), 0, int(h));
        dark = !dark;
    }
    if (z)
        b.Element(false, int(z * m), 0, int(h));
    return out;
}

TBarcodeLayout LayoutPostnet(const TBarcodeLayoutInput& in)
{
    const QString text = PostnetText(in.type, in.text);
    if (text.isEmpty())
        return Empty();
    // The pitch, the tall bar and the short bar are 1/22, 1/8 and 1/20 inch, rounded by adding
    // half the divisor first. At 300 ppi P is 311 / 22 = 14, split into a bar and a space of 7
    // each, with heights 38 and 15. An odd pitch gives its extra pixel to the space.
    const ll P = (ll(in.ppiX) + 11) / 22;
    const ll barW = P / 2;
    const ll spaceW = P - barW;
    const ll tall = (ll(in.ppiY) + 4) / 8;
    const ll shortBar = std::min<ll>((ll(in.ppiY) + 10) / 20, tall);
    const QString bars = PostnetBars(text);
    const ll ownWidth = (5 * ll(text.size()) + 2) * P + 4;
    if (ownWidth > kMaxPixels || tall > kMaxPixels)
        return TooSmall();

    TBarcodeLayout out;
    out.encodedText = text;
    out.module = int(P);
    out.ownSize = QSize(int(ownWidth), -1);
    out.items.reserve(3 * bars.size());
    Builder b{out};
    for (qsizetype i = 0; i < bars.size(); ++i) {
        const int x = b.x;
        if (bars[i] == QLatin1Char('T')) {
            b.Fill(TBarcodeItem::Bar, x, 0, int(barW), int(tall));
        } else {
            b.Fill(TBarcodeItem::Space, x, 0, int(barW), int(tall - shortBar));
            b.Fill(TBarcodeItem::Bar, x, int(tall - shortBar), int(barW), int(shortBar));
        }
        b.x += int(barW);
        if (i + 1 < bars.size())
            b.Element(false, int(spaceW), 0, int(tall));
    }
    return out;
}

TBarcodeLayout LayoutEan(const TBarcodeLayoutInput& in, int Wa, int Ha)
{
    // The text, not in.type, decides between the two sizes of symbol; 0 marks a text that gives
    // neither.
    const int kind = EanKind(in.text);
    if (kind == 0)
        return TooSmall();
    const int areaModules = kind == 13 ? 113 : 81;
    ll m;
    ll barH;
    int margin;
    TBarcodeLayout out;
    if (!in.autoSizing) {
        m = Wa / areaModules;
        if (m <= 0)
            return TooSmall();
        barH = Ha - 12 * m;
        margin = kind == 13 ? 11 : 7;
    } else {
        const double mag = in.magnification;
        // The second candidate is a lower limit that ignores the magnification: the whole number
        // just above 0.7 of the nominal module. At 300 ppi and magnification 1 the three are 4, 3
        // and 1, so m is 4.
        if (kind == 13)
            m = std::max<ll>({Nearest(in.ppiX * 1.23 * mag / 95), ll(in.ppiX * 1.22 * 0.7 / 95) + 1, 1});
        else
            m = std::max<ll>({Nearest(in.ppiX * 0.87 * mag / 67), ll(in.ppiX * 0.86 * 0.7 / 67) + 1, 1});
        barH = 55 * m;
        // With autoSizing the first of 13 digits is not written beside the bars, so 7 modules on
        // the left are enough instead of 11.
        margin = 7;
        if (66 * m <= kMaxPixels)
            out.ownSize = QSize(int(areaModules * m), int(66 * m));
    }
    if (areaModules * m > kMaxPixels || barH + 14 * m > kMaxPixels)
        return TooSmall();

    const QString text = EanText(in.text);
    out.encodedText = text;
    out.module = int(m);
    out.items.reserve(96);
    Builder b{out};
    b.Fill(TBarcodeItem::Space, 0, 0, int(areaModules * m), int(barH + 11 * m));

    // Bars and spaces, one rectangle per run of equal modules; the guards
    // reach five modules further down.
    const QString modules = EanModules(text);
    const int x0 = int(margin * m);
    for (int i = 0; i < modules.size();) {
        const bool dark = modules[i] == QLatin1Char('1');
        const bool guard = EanGuardModule(kind, i);
        int j = i + 1;
        // A run also ends where the guard state changes, since the rectangles on the two sides
        // differ in height even when they share a colour.
        while (j < modules.size() && (modules[j] == QLatin1Char('1')) == dark && EanGuardModule(kind, j) == guard)
            ++j;
        b.Fill(dark ? TBarcodeItem::Bar : TBarcodeItem::Space, x0 + int(i * m), int(m), int((j - i) * m),
               int(guard ? barH + 5 * m : barH));
        i = j;
    }

    // Human-readable digits, each at the left edge of its seven modules, the
    // top one module above the bottom of the bars.
    const int fontH = int(14 * m);
    int top = int(barH);
    int shiftOuter = 0;
    int shiftInner = 0;
    // A 13-digit text with a leading 0 is a UPC-A number. Its digits sit 0.7 mm lower; the first
    // and last of the twelve move 3.3 mm outwards and those between 0.8 mm. At 12 pixels per
    // millimetre and magnification 1 that is 40 and 10 pixels. A density of 0 gives no offset.
    const bool upc = text.size() == 13 && text[0] == QLatin1Char('0');
    if (upc) {
        top += Nearest(0.7 * in.magnification * in.densidadY);
        shiftOuter = Nearest(3.3 * in.magnification * in.densidadX);
        shiftInner = Nearest(0.8 * in.magnification * in.densidadX);
    }
    auto digit = [&](int i, ll moduleX, int shift) {
        if (i < text.size())
            b.Text(Clamp(x0 + moduleX * m + shift), top, text.mid(i, 1), fontH);
    };
    if (kind == 13) {
        if (!in.autoSizing)
            digit(0, 5 - margin, 0);
        // The left half starts after the 3 modules of the outer guard, the right half past the
        // middle one, at 3 + 6 * 7 + 5 = 50. With four digits a side that becomes 3 + 4 * 7 + 5 =
        // 36.
        for (int i = 1; i <= 6; ++i)
            digit(i, 3 + 7 * (i - 1), i == 1 ? -shiftOuter : -shiftInner);
        for (int i = 7; i <= 12; ++i)
            digit(i, 50 + 7 * (i - 7), i == 12 ? shiftOuter : shiftInner);
    } else {
        for (int i = 0; i < 4; ++i)
            digit(i, 3 + 7 * i, 0);
        for (int i = 4; i < 8; ++i)
            digit(i, 36 + 7 * (i - 4), 0);
    }
    return out;
}

TBarcodeLayout LayoutFim(const TBarcodeLayoutInput& in)
{
    const QString positions = FimPositions(in.type);
    const ll barW = (ll(in.ppiX) + 16) / 32;
    const ll h = (ll(in.ppiY) * 5 + 4) / 8;
    const ll ownWidth = ll(in.ppiX) / 2 + barW + 2;
    if (18 * barW > kMaxPixels || h > kMaxPixels || ownWidth > kMaxPixels)
        return TooSmall();
    TBarcodeLayout out;
    // Relies on FIMA, FIMB and FIMC being consecutive enumerators, which turns the type into the
    // letter A, B or C.
    out.encodedText = QString(QChar('A' + int(in.type) - int(TBarCodeType::FIMA)));
    out.module = int(barW);
    out.ownSize = QSize(int(ownWidth), int(h));
    Builder b{out};
    for (QChar p : positions) {
        b.Element(p == QLatin1Char('1'), int(barW), 0, int(h));
        b.Element(false, int(barW), 0, int(h));
    }
    return out;
}

}  // namespace

TBarcodeLayout LayoutBarcode(const TBarcodeLayoutInput& source)
{
    TBarcodeLayoutInput in = source;
    in.ppiX = Clamp(in.ppiX, 1);
    in.ppiY = Clamp(in.ppiY, 1);
    // A density that is not finite counts as none. The magnification needs no such step, since it
    // reaches integers only through Nearest, which copes with NaN and infinity.
    if (!std::isfinite(in.densidadX))
        in.densidadX = 0;
    if (!std::isfinite(in.densidadY))
        in.densidadY = 0;
    const int Wa = Clamp(in.availableWidth);
    const int Ha = Clamp(in.availableHeight);

    switch (in.type) {
    case TBarCodeType::Code39:
        return LayoutCode39(in, Wa, Ha);
    case TBarCodeType::Interleaved2Of5:
        return LayoutInterleaved(in.text, in, Wa, Ha);
    case TBarCodeType::ITF14: {
        const QString text = Itf14Text(in.text);
        return text.isEmpty() ? TooSmall() : LayoutInterleaved(text, in, Wa, Ha);
    }
    case TBarCodeType::Code128:
        return LayoutCode128(in, false);
    case TBarCodeType::EAN128:
        return LayoutCode128(in, true);
    case TBarCodeType::PostNet:
    case TBarCodeType::PostnetZip:
    case TBarCodeType::PostNetZipPlus4:
    case TBarCodeType::Postnet11:
        return LayoutPostnet(in);
    case TBarCodeType::EAN:
    case TBarCodeType::EAN8:
    case TBarCodeType::EAN13:
        return LayoutEan(in, Wa, Ha);
    case TBarCodeType::FIMA:
    case TBarCodeType::FIMB:
    case TBarCodeType::FIMC:
        return LayoutFim(in);
    }
    return Empty();
}

// Changes the painter's font and pen without putting them back; a caller that needs them must save
// the painter first.
void PaintBarcodeLayout(QPainter& canvas, const TBarcodeLayout& layout, const QPoint& origin,
                        const QColor& barColor, const QColor& spaceColor)
{
    QFont font;
    int fontFor = -1;
    for (const TBarcodeItem& item : layout.items) {
        if (item.kind != TBarcodeItem::Text) {
            if (!item.rect.isEmpty())
                canvas.fillRect(item.rect.translated(origin), item.kind == TBarcodeItem::Bar ? barColor : spaceColor);
            continue;
        }
        if (item.fontHeight <= 0 || item.text.isEmpty())
            continue;
        if (fontFor != item.fontHeight) {
            // The cell height (ascent + descent) is what is asked for; pixel
            // sizes set the em, so scale by the face's own proportion.
            font = QFont(QString::fromLatin1(kEanFontFamily));
            font.setStyleHint(QFont::SansSerif);
            font.setBold(true);
            font.setPixelSize(std::max(1, item.fontHeight));
            // If 28 pixels are asked for and the face measures 35 at that size, the second size is
            // 28 * 28 / 35 = 22.4, rounded to 22, whose cell is close to 28.
            const qreal cell = QFontMetricsF(font, canvas.device()).height();
            if (cell > 0)
                font.setPixelSize(std::max(1, qRound(item.fontHeight * item.fontHeight / cell)));
            fontFor = item.fontHeight;
        }
        canvas.setFont(font);
        const QFontMetricsF fm(font, canvas.device());
        const QPointF at = QPointF(item.rect.topLeft() + origin);
        canvas.fillRect(QRectF(at, QSizeF(fm.horizontalAdvance(item.text), item.fontHeight)), spaceColor);
        canvas.setPen(Qt::black);
        canvas.drawText(at + QPointF(0, fm.ascent()), item.text);
    }
}

QVector<int> RunsAlong(const TBarcodeLayout& layout, int y, bool* startsDark)
{
    int left = INT_MAX;
    int right = INT_MIN;
    for (const TBarcodeItem& item : layout.items) {
        if (item.kind == TBarcodeItem::Text || item.rect.isEmpty() || y < item.rect.top() || y > item.rect.bottom())
            continue;
        left = std::min(left, item.rect.left());
        right = std::max(right, item.rect.right() + 1);
    }
    QVector<int> runs;
    // The buffer below takes one byte per pixel, so a very wide line gives an empty result, as
    // does one that crosses nothing; startsDark is not written then.
    if (left >= right || ll(right) - left > 64 * 1024 * 1024)
        return runs;
    std::vector<char> dark(size_t(right - left), 0);
    for (const TBarcodeItem& item : layout.items) {
        if (item.kind == TBarcodeItem::Text || item.rect.isEmpty() || y < item.rect.top() || y > item.rect.bottom())
            continue;
        // Items overwrite one another in list order, as when painted, so a bar on top of a
        // background space counts as dark.
        std::fill(dark.begin() + (item.rect.left() - left), dark.begin() + (item.rect.right() + 1 - left),
                  char(item.kind == TBarcodeItem::Bar));
    }
    if (startsDark)
        *startsDark = dark[0];
    for (size_t i = 0; i < dark.size();) {
        size_t j = i + 1;
        while (j < dark.size() && dark[j] == dark[i])
            ++j;
        runs << int(j - i);
        i = j;
    }
    return runs;
}

}  // namespace barcode
