/*
 * A widget that shows a barcode and can also draw it on a printer or another canvas at that
 * target's resolution. Each drawing path runs the same way: FrameFor works out resolution, offset
 * and space, LayoutFor combines them with the control's settings into a layout, and
 * PaintBarcodeLayout draws it. On its own canvas the control afterwards takes the size the layout
 * asks for. The mouse handlers share state: a press records the geometry and the edges held, moves
 * compute a new rectangle, and the release applies it.
 */
#include "genew/printing/barcode/TPrintBarcode.h"

#include "platform/core/Variant.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPagedPaintDevice>
#include <QPaintDevice>
#include <QPainter>
#include <QScreen>

using namespace barcode;

namespace {

bool IsPostnet(TBarCodeType t)
{
    return t == TBarCodeType::PostNet || t == TBarCodeType::PostnetZip || t == TBarCodeType::PostNetZipPlus4 ||
           t == TBarCodeType::Postnet11;
}

bool IsEan(TBarCodeType t) { return t == TBarCodeType::EAN || t == TBarCodeType::EAN8 || t == TBarCodeType::EAN13; }

bool IsFim(TBarCodeType t) { return t == TBarCodeType::FIMA || t == TBarCodeType::FIMB || t == TBarCodeType::FIMC; }

// Symbologies whose space follows the target's resolution under AutoSizing.
bool SpaceScales(TBarCodeType t)
{
    return t == TBarCodeType::Code39 || t == TBarCodeType::Interleaved2Of5 || t == TBarCodeType::ITF14;
}

// Multiplies in 64 bits before dividing: 200 pixels at 300 ppi on a 96 ppi screen give 60000 / 96
// = 625. screen must not be 0, which ScreenPixelsPerInch sees to.
int Scaled(int pixels, int ppi, int screen)
{
    return int(std::clamp<long long>((long long)pixels * ppi / screen, -kMaxPixels, kMaxPixels));
}

// Inches <-> pixels of the control's own canvas.
double ToInches(int pixels, int resolution) { return Nearest(double(pixels) / resolution * 1000) / 1000.0; }

// Shows the box being dragged over the parent; transparent to the mouse.
class DragFeedback : public QWidget {
public:
    DragFeedback(QWidget* parent, const QColor& color) : QWidget(parent), FColor(color)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setGeometry(parent->rect());
        raise();
        show();
    }
    void SetBox(const QRect& box)
    {
        FBox = box;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // The same limit as in mouseReleaseEvent: a box that would not be applied is not shown.
        if (FBox.width() <= 8 || FBox.height() <= 8)
            return;
        QPainter p(this);
        p.setPen(QPen(FColor, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRect(FBox);
    }

private:
    QColor FColor;
    QRect FBox;
};

}  // namespace

// What a drawing needs to know about its target. own is true only on the control's own canvas,
// where offset stays (0, 0); elsewhere offset is the symbol's position.
struct TPrintBarcode::Frame {
    bool own = false;
    int ppiX = 96;
    int ppiY = 96;
    QPoint offset;
    int Wa = 0;
    int Ha = 0;
};

TPrintBarcode::TPrintBarcode(QWidget* AOwner) : QWidget(AOwner)
{
    // Without tracking, moves arrive only while a button is down, and UpdateCursor could not show
    // which edge is under the pointer.
    setMouseTracking(true);
    if (width() < 100)
        resize(100, height());
}

TPrintBarcode::~TPrintBarcode() = default;

int TPrintBarcode::ScreenPixelsPerInch()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int ppi = screen ? qRound(screen->logicalDotsPerInchX()) : 96;
    return ppi > 0 ? ppi : 96;
}

void TPrintBarcode::Repaint()
{
    if (parentWidget() && isVisible())
        update();
}

void TPrintBarcode::SetText(const QString& Value)
{
    FText = Value.left(MaxTextLength);
    Repaint();
}

void TPrintBarcode::SetBarCodeType(TBarCodeType Value)
{
    FBarCodeType = Value;
    if (IsPostnet(Value))
        FAutoSizing = true;
    if (isVisible())
        update();
}

void TPrintBarcode::SetMagnification(double Value)
{
    if (std::isnan(Value))
        return;
    // The range follows the type set at this moment, and a type outside both groups leaves the
    // value as it was, so set the type first.
    if (IsEan(FBarCodeType))
        FMagnification = std::clamp(Value, 0.8, 2.0);
    else if (FBarCodeType == TBarCodeType::Code128 || FBarCodeType == TBarCodeType::EAN128)
        FMagnification = std::clamp(Value, 0.2, 1.25);
}

void TPrintBarcode::SetBarColor(const QColor& Value)
{
    FBarColor = Value;
    if (isVisible())
        update();
}

void TPrintBarcode::SetColor(const QColor& Value)
{
    FColor = Value;
    if (isVisible())
        update();
}

// Reading rounds to thousandths of an inch, and the setters round back to pixels: 100 pixels at 96
// dpi read as 1.042, and setting 1.042 gives 100.03, which is 100 again.
double TPrintBarcode::HeightInInches() const { return ToInches(height(), logicalDpiY()); }
double TPrintBarcode::WidthInInches() const { return ToInches(width(), logicalDpiX()); }
double TPrintBarcode::TopInInches() const { return ToInches(y(), logicalDpiY()); }
double TPrintBarcode::LeftInInches() const { return ToInches(x(), logicalDpiX()); }

void TPrintBarcode::SetHeightInInches(double Value)
{
    if (!std::isnan(Value))
        SetHeight(Nearest(logicalDpiY() * Value));
}

void TPrintBarcode::SetWidthInInches(double Value)
{
    if (!std::isnan(Value))
        SetWidth(Nearest(logicalDpiX() * Value));
}

void TPrintBarcode::SetTopInInches(double Value)
{
    if (!std::isnan(Value))
        SetTop(Nearest(logicalDpiY() * Value));
}

void TPrintBarcode::SetLeftInInches(double Value)
{
    if (!std::isnan(Value))
        SetLeft(Nearest(logicalDpiX() * Value));
}

void TPrintBarcode::DataChange(const QVariant& FieldValue)
{
    if (FDataField.isEmpty() || !FDataSource)
        return;
    QString value = VarToStr(FieldValue);
    const int least = FBarCodeType == TBarCodeType::EAN13 || FBarCodeType == TBarCodeType::ITF14 ? 12
                      : FBarCodeType == TBarCodeType::EAN8                                       ? 7
                                                                                                 : 0;
    // Short values get leading zeros: 12345 becomes 000000012345 for EAN-13, and an empty value
    // becomes twelve zeros. Longer ones go on to SetText unchanged.
    if (value.size() < least)
        value.prepend(QString(least - value.size(), QLatin1Char('0')));
    SetText(value);
}

// ---------------------------------------------------------------- drawing

TPrintBarcode::Frame TPrintBarcode::FrameFor(const QPaintDevice* device, int usePixelsPerInchX,
                                             int pixelsPerInchY) const
{
    Frame f;
    const int screen = ScreenPixelsPerInch();
    f.own = device == this;
    // Values below 5 mean that no resolution was given: X then falls back to the screen and Y to
    // X. A printer or paged device overrides both with its own.
    f.ppiX = usePixelsPerInchX < 5 ? screen : std::min(usePixelsPerInchX, kMaxPixels);
    f.ppiY = pixelsPerInchY < 5 ? f.ppiX : std::min(pixelsPerInchY, kMaxPixels);
    if (device && (device->devType() == QInternal::Printer || dynamic_cast<const QPagedPaintDevice*>(device))) {
        f.ppiX = std::max(1, device->logicalDpiX());
        f.ppiY = std::max(1, device->logicalDpiY());
    }
    if (!f.own) {
        f.offset = pos();
        if (FAutoPosition)
            f.offset = QPoint(Scaled(x(), f.ppiX, screen), Scaled(y(), f.ppiY, screen));
    }
    f.Wa = width();
    f.Ha = height();
    // The control's size is in screen pixels. Only the types that fit themselves to the space need
    // it scaled to the target; under AutoSizing the others derive their size from the resolution.
    if (FAutoSizing && SpaceScales(FBarCodeType)) {
        f.Wa = Scaled(width(), f.ppiX, screen);
        f.Ha = Scaled(height(), f.ppiY, screen);
    }
    // Replaces the offset computed above: x is counted back from the control's width by two
    // inches, 18 bar widths and 2 pixels. At 300 ppi that is 600 + 162 + 2 = 764.
    if (IsFim(FBarCodeType) && !f.own && FAutoPosition) {
        const int barW = (f.ppiX + 16) / 32;
        f.offset = QPoint(width() - 2 * f.ppiX - 18 * barW - 2, 1);
    }
    return f;
}

TBarcodeLayout TPrintBarcode::LayoutFor(const Frame& f, bool swapped) const
{
    TBarcodeLayoutInput in;
    in.type = FBarCodeType;
    in.text = FText;
    // In a quarter turn the symbol's horizontal runs along the target's vertical, so space,
    // resolution and density must change places together, or the widths would be worked out for
    // the wrong axis.
    in.availableWidth = swapped ? f.Ha : f.Wa;
    in.availableHeight = swapped ? f.Wa : f.Ha;
    in.ppiX = swapped ? f.ppiY : f.ppiX;
    in.ppiY = swapped ? f.ppiX : f.ppiY;
    in.magnification = FMagnification;
    in.clearZone = FClearZone;
    in.autoSizing = FAutoSizing;
    in.densidadX = swapped ? DensidadY : DensidadX;
    in.densidadY = swapped ? DensidadX : DensidadY;
    return LayoutBarcode(in);
}

TBarcodeLayout TPrintBarcode::Layout(int PixelsPerInchX, int PixelsPerInchY) const
{
    return LayoutFor(FrameFor(nullptr, PixelsPerInchX, PixelsPerInchY), false);
}

QPoint TPrintBarcode::Origin(int PixelsPerInchX, int PixelsPerInchY) const
{
    return FrameFor(nullptr, PixelsPerInchX, PixelsPerInchY).offset;
}

void TPrintBarcode::DrawBarCode(QPainter& PrintWhere, int UsePixelsPerInchX)
{
    if (!PrintWhere.isActive())
        return;
    const Frame f = FrameFor(PrintWhere.device(), UsePixelsPerInchX);
    const TBarcodeLayout layout = LayoutFor(f, false);
    // PaintBarcodeLayout and the outline change the pen, font or brush, so the caller's state is
    // kept here.
    PrintWhere.save();
    if (layout.tooSmall) {
        if (f.own) {
            PrintWhere.setPen(FBarColor);
            PrintWhere.setBrush(FColor);
            PrintWhere.drawRect(0, 0, width() - 1, height() - 1);
        }
    } else if (!layout.empty) {
        if (f.own && IsEan(FBarCodeType))
            PrintWhere.fillRect(rect(), FColor);
        PaintBarcodeLayout(PrintWhere, layout, f.offset, FBarColor, FColor);
    }
    PrintWhere.restore();

    // Drawn on itself, the control takes the symbol's size; not while
    // painting, so the resize waits for the event loop.
    if (f.own && !layout.tooSmall && !layout.empty) {
        // The sizes asked for depend on text, resolution and magnification, not on the present
        // size, so the repaint after the resize asks for the same again and no further resize
        // follows. The timer is bound to this and is dropped if the control is destroyed first.
        const QSize want(layout.ownSize.width() >= 0 ? layout.ownSize.width() : width(),
                         layout.ownSize.height() >= 0 ? layout.ownSize.height() : height());
        if (want != size())
            QTimer::singleShot(0, this, [this, want] { resize(want); });
    }
}

void TPrintBarcode::DrawBarCode(QPaintDevice* PrintWhere, int UsePixelsPerInchX)
{
    // Qt allows painting on a widget only from its paint event, so drawing on the control itself
    // becomes a repaint request.
    if (!PrintWhere || PrintWhere == this) {
        update();
        return;
    }
    QPainter painter(PrintWhere);
    DrawBarCode(painter, UsePixelsPerInchX);
}

void TPrintBarcode::DrawBarCodeRotated(QPainter& Canvas, int UsePixelsPerInchX, const QString& Rotacion)
{
    int turn;  // clockwise degrees
    // "Girar+90" turns counterclockwise, hence the minus, as QPainter counts clockwise on screen.
    // An unknown string draws the symbol unturned.
    if (Rotacion == QLatin1String("Girar+90"))
        turn = -90;
    else if (Rotacion == QLatin1String("Girar-90"))
        turn = 90;
    else if (Rotacion == QLatin1String("Girar180"))
        turn = 180;
    else
        return DrawBarCode(Canvas, UsePixelsPerInchX);
    if (!Canvas.isActive())
        return;

    const Frame f = FrameFor(Canvas.device(), UsePixelsPerInchX);
    const bool quarter = turn != 180;
    const TBarcodeLayout layout = LayoutFor(f, quarter);
    if (layout.tooSmall || layout.empty)
        return;
    // The origin goes to the corner where the turned symbol starts: lower left for -90, where its
    // x runs up and its y to the right, upper right for 90 and lower right for 180. Translating
    // has to come before rotating, or the shift itself would be turned.
    Canvas.save();
    // Map the symbol's own box (0, 0)-(w, h) into the target box, turned.
    if (turn == -90)
        Canvas.translate(f.offset.x(), f.offset.y() + f.Ha);
    else if (turn == 90)
        Canvas.translate(f.offset.x() + f.Wa, f.offset.y());
    else
        Canvas.translate(f.offset.x() + f.Wa, f.offset.y() + f.Ha);
    Canvas.rotate(turn);
    PaintBarcodeLayout(Canvas, layout, QPoint(0, 0), FBarColor, FColor);
    Canvas.restore();
}

void TPrintBarcode::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    DrawBarCode(painter, 0);
}

// ------------------------------------------------------- mouse editing

void TPrintBarcode::UpdateCursor(const QPoint& at)
{
    const int x = at.x();
    const int y = at.y();
    const int w = width();
    const int h = height();
    Qt::CursorShape shape = Qt::ArrowCursor;
    if (x < 3)
        shape = y < 3 ? Qt::SizeFDiagCursor : y > h - 7 ? Qt::SizeBDiagCursor : Qt::SizeHorCursor;
    else if (x > w - 7)
        shape = y < 2 ? Qt::SizeBDiagCursor : y > h - 7 ? Qt::SizeFDiagCursor : Qt::SizeHorCursor;
    else if (y < 2 || y > h - 7)
        shape = Qt::SizeVerCursor;
    setCursor(shape);
}

void TPrintBarcode::mousePressEvent(QMouseEvent* event)
{
    if (!FDesignable || !parentWidget())
        return QWidget::mousePressEvent(event);
    const QPoint at = event->position().toPoint();
    // Two neighbouring flags together mean a corner; with none set the whole box moves.
    MoveLeft = at.x() < 3;
    MoveTop = at.y() < 3;
    MoveRight = at.x() > width() - 7;
    MoveBottom = at.y() > height() - 7;
    MoveAll = !(MoveLeft || MoveTop || MoveRight || MoveBottom);
    FStart = geometry();
    FNew = FStart;
    FStartMouse = mapToParent(at);
    FDragging = true;
    delete FFeedback;
    FFeedback = new DragFeedback(parentWidget(), FColor);
}

void TPrintBarcode::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    if (!FDragging) {
        if (FDesignable)
            UpdateCursor(at);
        return QWidget::mouseMoveEvent(event);
    }
    // Measured from the press in parent coordinates, not from the last event, so skipped moves
    // lose nothing.
    const QPoint d = mapToParent(at) - FStartMouse;
    // Right and bottom are held one past the last pixel. A control at 10 with width 100 has x2 =
    // 110; pulling its right edge by 5 gives 115 and a width of 105.
    int x1 = FStart.left(), y1 = FStart.top(), x2 = FStart.right() + 1, y2 = FStart.bottom() + 1;
    if (MoveAll) {
        x1 += d.x();
        x2 += d.x();
        y1 += d.y();
        y2 += d.y();
    } else {
        if (MoveLeft)
            x1 += d.x();
        if (MoveRight)
            x2 += d.x();
        if (MoveTop)
            y1 += d.y();
        if (MoveBottom)
            y2 += d.y();
    }
    FNew = QRect(QPoint(x1, y1), QPoint(x2 - 1, y2 - 1));
    if (FFeedback)
        static_cast<DragFeedback*>(FFeedback.data())->SetBox(FNew);
}

void TPrintBarcode::mouseReleaseEvent(QMouseEvent* event)
{
    if (!FDragging)
        return QWidget::mouseReleaseEvent(event);
    FDragging = false;
    delete FFeedback;
    // Also turns down a box whose edge was pulled past the opposite one, as that side is then 0 or
    // negative; the control keeps its old geometry.
    if (FNew.width() > 8 && FNew.height() > 8)
        setGeometry(FNew);
}
