#pragma once
// The barcode drawer: a control that draws a linear barcode of its text in
// one of fifteen symbologies, on screen like any control and, through
// DrawBarCode, on any other QPainter target (an image, the printer, a PDF
// device). The print engine keeps one hidden instance, sets its text, type,
// magnification and box for every barcode element of a print form and calls
// DrawBarCode (or DrawBarCodeRotated) with the page's painter.
//
// All sizes are device pixels of the target. The work is split in three:
// CodificacionBarras.h (text -> bar pattern, check digits), DisposicionBarras.h
// (pattern -> rectangles and digits, in pixels) and this control, which picks
// the resolution, the space and the offset of the target and paints the
// layout. An output that does not draw through QPainter (the engine's own PDF
// writer) asks Layout() for the display list and walks it itself.
#include "genew/printing/barcode/DisposicionBarras.h"

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>

class QPaintDevice;
class QPainter;

class TPrintBarcode : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString Text READ Text WRITE SetText)
    Q_PROPERTY(bool ClearZone READ ClearZone WRITE SetClearZone)
    Q_PROPERTY(bool AutoPosition READ AutoPosition WRITE SetAutoPosition)
    Q_PROPERTY(bool AutoSizing READ AutoSizing WRITE SetAutoSizing)
    Q_PROPERTY(double Magnification READ Magnification WRITE SetMagnification)
    Q_PROPERTY(QColor BarColor READ BarColor WRITE SetBarColor)
    Q_PROPERTY(QString DataField READ DataField WRITE SetDataField)
    Q_PROPERTY(double HeightInInches READ HeightInInches WRITE SetHeightInInches)
    Q_PROPERTY(double WidthInInches READ WidthInInches WRITE SetWidthInInches)
    Q_PROPERTY(double TopInInches READ TopInInches WRITE SetTopInInches)
    Q_PROPERTY(double LeftInInches READ LeftInInches WRITE SetLeftInInches)
public:
    static constexpr int MaxTextLength = 280;

    // Interleaved 2 of 5 of "1234", auto sizing and quiet zones on,
    // magnification 1, black bars on white, at least 100 pixels wide.
    explicit TPrintBarcode(QWidget* AOwner = nullptr);
    ~TPrintBarcode() override;

    // The data; keeps at most MaxTextLength characters.
    QString Text() const { return FText; }
    void SetText(const QString& Value);
    // Setting a POSTNET type also switches AutoSizing on.
    TBarCodeType BarCodeType() const { return FBarCodeType; }
    void SetBarCodeType(TBarCodeType Value);
    bool ClearZone() const { return FClearZone; }
    void SetClearZone(bool Value) { FClearZone = Value; }
    bool AutoPosition() const { return FAutoPosition; }
    void SetAutoPosition(bool Value) { FAutoPosition = Value; }
    bool AutoSizing() const { return FAutoSizing; }
    void SetAutoSizing(bool Value) { FAutoSizing = Value; }
    // Kept only while the type is Code128, EAN128 (limited to 0.2 to 1.25) or
    // one of the EAN types (0.8 to 2.0); other types ignore the write, so set
    // the type first. A NaN is ignored too.
    double Magnification() const { return FMagnification; }
    void SetMagnification(double Value);
    QColor BarColor() const { return FBarColor; }
    void SetBarColor(const QColor& Value);
    // Colour of the spaces (white at creation).
    QColor Color() const { return FColor; }
    void SetColor(const QColor& Value);

    // The control's box in inches at the resolution of its own canvas.
    double HeightInInches() const;
    double WidthInInches() const;
    double TopInInches() const;
    double LeftInInches() const;
    void SetHeightInInches(double Value);
    void SetWidthInInches(double Value);
    void SetTopInInches(double Value);
    void SetLeftInInches(double Value);

    // The control's box in pixels, under the names the print engine uses.
    int Left() const { return x(); }
    int Top() const { return y(); }
    int Width() const { return width(); }
    int Height() const { return height(); }
    void SetLeft(int Value) { move(Value, y()); }
    void SetTop(int Value) { move(x(), Value); }
    void SetWidth(int Value) { resize(std::max(Value, 0), height()); }
    void SetHeight(int Value) { resize(width(), std::max(Value, 0)); }

    // Pixels per millimetre of the target across and down, as the print
    // engine sets them; only the UPC-A digit offsets use them.
    double DensidadX = 0;
    double DensidadY = 0;

    // The field link: when both are set, DataChange (called by the data link
    // when the field's value changes) copies the value into Text.
    QString DataField() const { return FDataField; }
    void SetDataField(const QString& Value) { FDataField = Value; }
    QObject* DataSource() const { return FDataSource; }
    void SetDataSource(QObject* Value) { FDataSource = Value; }

    // Draws the symbol on a painter's target. The resolution across is
    // UsePixelsPerInchX (the screen's when below 5), the printer's own dots
    // per inch (across and down) when the painter works on a printer. A painter
    // on this control is its own canvas: the symbol starts at (0, 0), a text
    // that does not fit outlines the control, and some symbologies size the
    // control; on any other target the symbol starts at Left, Top (scaled to
    // the target with AutoPosition) and a text that does not fit draws nothing.
    // The painter's state is kept.
    void DrawBarCode(QPainter& PrintWhere, int UsePixelsPerInchX);
    // The same on a paint device (an image, a pixmap); this control or none
    // repaints the control.
    void DrawBarCode(QPaintDevice* PrintWhere, int UsePixelsPerInchX);
    // The print engine's rotations, by the print form's rotation item: "" none,
    // "Girar+90" a quarter turn anticlockwise, "Girar-90" clockwise, "Girar180"
    // half a turn; any other text draws unrotated. The symbol is laid out in
    // the control's box turned (width and height exchanged for a quarter turn)
    // and drawn turned into the box at Left, Top, so that its start sits at the
    // bottom for "Girar+90", at the top for "Girar-90" and at the right for
    // "Girar180". Always another canvas.
    void DrawBarCodeRotated(QPainter& Canvas, int UsePixelsPerInchX, const QString& Rotacion);

    // What DrawBarCode would paint on another canvas of that resolution
    // (PixelsPerInchY below 5: the same as across), and where: for outputs
    // that do not draw through QPainter.
    barcode::TBarcodeLayout Layout(int PixelsPerInchX, int PixelsPerInchY) const;
    QPoint Origin(int PixelsPerInchX, int PixelsPerInchY) const;

    static int ScreenPixelsPerInch();

public slots:
    // The data link's notice: the field's value becomes Text; EAN13 and ITF14
    // values get "0" in front up to 12 characters, EAN8 values up to 7.
    void DataChange(const QVariant& FieldValue);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    struct Frame;
    // Resolution, offset and space for a target (none: another canvas);
    // pixelsPerInchY below 5 follows the resolution across.
    Frame FrameFor(const QPaintDevice* device, int usePixelsPerInchX, int pixelsPerInchY = 0) const;
    barcode::TBarcodeLayout LayoutFor(const Frame& frame, bool swapped) const;
    void Repaint();
    void UpdateCursor(const QPoint& at);

    QString FText = QStringLiteral("1234");
    TBarCodeType FBarCodeType = TBarCodeType::Interleaved2Of5;
    bool FDesignable = true;
    bool FAutoPosition = false;
    bool FAutoSizing = true;
    double FMagnification = 1.0;
    QColor FBarColor = Qt::black;
    QColor FColor = Qt::white;
    bool FClearZone = true;
    QString FDataField;
    QPointer<QObject> FDataSource;

    // Mouse moving and resizing (parent coordinates).
    QRect FStart;        // the control's box when the drag began
    QPoint FStartMouse;  // the mouse when the drag began
    QRect FNew;          // the box being dragged to
    bool MoveTop = false, MoveLeft = false, MoveRight = false, MoveBottom = false, MoveAll = false;
    bool FDragging = false;
    QPointer<QWidget> FFeedback;  // shows FNew over the parent while dragging
};
