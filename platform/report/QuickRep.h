#pragma once
// The banded report: a report over a dataset made of bands (title, page
// header, column header, group headers, detail, group footers, summary, page
// footer) holding printable controls (labels, data texts, memos, expressions
// with sums, images, shapes, system data). Positions and sizes are in report
// pixels, 96 to the inch, as the report forms were designed. `Prepare`
// generates every page as a picture (QPicture) with the texts it holds; the
// preview shows those pictures, the printer and the PDF export replay them
// and the text, CSV, HTML and workbook exports read the texts.
#include "platform/report/QRExpr.h"

#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QImage>
#include <QPicture>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class QPagedPaintDevice;
class QPainter;
class TDataSet;
class TField;

namespace qr {

class TQuickRep;
class TQRBand;

enum class TQRBandType {
    rbTitle,
    rbPageHeader,
    rbColumnHeader,
    rbGroupHeader,
    rbDetail,
    rbGroupFooter,
    rbSummary,
    rbPageFooter
};
enum class TAlignment { taLeftJustify, taRightJustify, taCenter };
enum class TQRShapeType { qrsRectangle, qrsHorLine, qrsVertLine, qrsDoubleHorLine };
enum class TQRSysDataType { qrsPageNumber, qrsDate, qrsTime, qrsDateTime, qrsReportTitle, qrsDetailNo };
enum class TPrinterOrientation { poPortrait, poLandscape };

// One text as printed on a page, in page pixels (for the text exports).
struct TQRTextoImpreso {
    double x = 0, y = 0, ancho = 0;
    TAlignment alineacion = TAlignment::taLeftJustify;
    QString texto;
    int fila = 0;  // the band print it belongs to, counted over the page
    QFont letra;   // the font it prints in
    bool partido = false;  // wrapped at blanks to its width
};

class TQRPrintable {
public:
    explicit TQRPrintable(TQRBand& band) : Band(band) {}
    virtual ~TQRPrintable() = default;
    TQRPrintable(const TQRPrintable&) = delete;
    TQRPrintable& operator=(const TQRPrintable&) = delete;

    TQRBand& Band;
    QString Name;
    double Left = 0, Top = 0, Width = 64, Height = 17;
    bool Enabled = true;
    QFont Font;
    QColor FontColor = Qt::black;
    QColor Color = Qt::transparent;  // the background
    TAlignment Alignment = TAlignment::taLeftJustify;
    bool AutoStretch = false;  // grows downwards with its text
    bool WordWrap = false;
    bool Frame = false;
    // The text stays within the control's width: a figure (a number, a date
    // or a time) prints smaller, any other text is cut short with "…".
    bool FitWidth = false;
    // Called before the control prints with the text it would print.
    std::function<void(TQRPrintable&, QString& texto)> OnPrint;

    void SetBounds(double l, double t, double w, double h)
    {
        Left = l;
        Top = t;
        Width = w;
        Height = h;
    }
    // The text the control prints now (empty for pictures and shapes).
    virtual QString Texto() const { return QString(); }
    virtual bool EsTexto() const { return true; }
    // Height needed for the text at the control's width.
    double AlturaNecesaria(const QString& texto) const;
    // The text and font it prints in a width (FitWidth; else as they are).
    void Ajustar(QString& texto, QFont& letra, double ancho) const;
    virtual void Pintar(QPainter& p, const QRectF& r, const QString& texto) const;
};

class TQRLabel : public TQRPrintable {
public:
    using TQRPrintable::TQRPrintable;
    QString Caption;
    QString Texto() const override { return Caption; }
};

class TQRDBText : public TQRPrintable {
public:
    using TQRPrintable::TQRPrintable;
    TDataSet* DataSet = nullptr;  // the report's dataset when null
    QString DataField;
    QString Mask;  // a number or date-time format; else the field's display text
    QString Texto() const override;
};

class TQRMemo : public TQRPrintable {
public:
    using TQRPrintable::TQRPrintable;
    QStringList Lines;
    QString Texto() const override { return Lines.join(QLatin1Char('\n')); }
};

class TQRExpr : public TQRPrintable {
public:
    using TQRPrintable::TQRPrintable;
    TExpresion Expression;
    QString Mask;
    bool ResetAfterPrint = false;
    void SetExpression(const QString& e) { Expression.SetTexto(e); }
    QString Texto() const override;
};

class TQRSysData : public TQRPrintable {
public:
    using TQRPrintable::TQRPrintable;
    TQRSysDataType Data = TQRSysDataType::qrsDateTime;
    QString Text;  // printed in front of the value
    QString Texto() const override;
    // The widest its text can print, in report pixels: dates and times as
    // the last second of a year in the current formats.
    double WidestPrintedWidth() const;
};

class TQRImage : public TQRPrintable {
public:
    using TQRPrintable::TQRPrintable;
    QImage Picture;
    bool Stretch = false;
    bool Center = false;
    bool EsTexto() const override { return false; }
    void Pintar(QPainter& p, const QRectF& r, const QString& texto) const override;
};

class TQRShape : public TQRPrintable {
public:
    using TQRPrintable::TQRPrintable;
    TQRShapeType Shape = TQRShapeType::qrsRectangle;
    QColor PenColor = Qt::black;
    double PenWidth = 1;
    QColor BrushColor = Qt::transparent;
    bool EsTexto() const override { return false; }
    void Pintar(QPainter& p, const QRectF& r, const QString& texto) const override;
};

class TQRBand {
public:
    TQRBand(TQuickRep& report, TQRBandType type, const QString& name);
    TQRBand(const TQRBand&) = delete;
    TQRBand& operator=(const TQRBand&) = delete;

    TQuickRep& Report;
    TQRBandType BandType;
    QString Name;
    double Height = 20;
    QColor Color = Qt::transparent;
    bool Enabled = true;
    bool ForceNewPage = false;
    // Group headers: the expression whose change starts a group, and the
    // footer band that closes it.
    TExpresion Expression;
    TQRBand* FooterBand = nullptr;
    // Called before the band prints; clearing PrintBand leaves it out.
    std::function<void(TQRBand&, bool& PrintBand)> BeforePrint;

    template <class T>
    T* Add(const QString& name = QString())
    {
        auto c = std::make_unique<T>(*this);
        c->Name = name;
        T* r = c.get();
        m_controls.push_back(std::move(c));
        return r;
    }
    // Frees a control created earlier (layouts rebuilt on every run).
    void Remove(TQRPrintable* control);
    const std::vector<std::unique_ptr<TQRPrintable>>& Controls() const { return m_controls; }
    TQRPrintable* FindControl(const QString& name) const;

private:
    std::vector<std::unique_ptr<TQRPrintable>> m_controls;
};

class TQuickRep {
public:
    TQuickRep();
    ~TQuickRep();
    TQuickRep(const TQuickRep&) = delete;
    TQuickRep& operator=(const TQuickRep&) = delete;

    QString Name;
    TDataSet* DataSet = nullptr;
    QString ReportTitle;
    // Paper in millimetres (A4 by default) and margins in millimetres.
    double PaperWidth = 210, PaperHeight = 297;
    double TopMargin = 10, BottomMargin = 10, LeftMargin = 5, RightMargin = 5;
    TPrinterOrientation Orientation = TPrinterOrientation::poPortrait;
    bool FirstPageHeader = true;
    bool LastPageFooter = true;
    bool PrintIfEmpty = false;
    QFont Font;  // the font controls start with

    // True while a report exists whose records come from the dataset (a
    // dataset that feeds a report is read whole by its owner).
    static bool FeedsAReport(const TDataSet* dataSet);

    // Further datasets that field references may name ("Tabla.Campo").
    void AddDataSet(const QString& nombre, TDataSet* d) { m_datasets.push_back({nombre, d}); }

    // Events.
    std::function<void(TQuickRep&, bool& PrintReport)> BeforePrint;
    std::function<void(TQuickRep&)> AfterPrint;
    std::function<bool()> Cancelar;              // asked before each record
    std::function<void(int pagina)> OnPageAvailable;
    std::function<void(int porcentaje)> OnProgress;

    TQRBand* CreateBand(TQRBandType type, const QString& name = QString());
    TQRBand* Band(const QString& name) const;
    const std::vector<std::unique_ptr<TQRBand>>& Bands() const { return m_bands; }
    // The control of that name in any band.
    TQRPrintable* FindControl(const QString& name) const;

    // Generates the pages. False when nothing was generated: the before-print
    // handler refused, no record and not PrintIfEmpty, or a cancellation.
    bool Prepare();
    bool Cancelled() const { return m_cancelado; }
    int PageCount() const { return int(m_paginas.size()); }
    const QPicture& Page(int numero) const { return m_paginas.at(numero - 1).dibujo; }
    const std::vector<TQRTextoImpreso>& PageTexts(int numero) const { return m_paginas.at(numero - 1).textos; }
    // Page size in report pixels, turned for landscape.
    QSizeF PageSizePixels() const;
    QSizeF PageSizeMM() const;

    // Replays pages onto a device (printer or PDF writer) at the device's
    // resolution, each page filling its sheet; from/to 0 = all.
    void PaintPages(QPagedPaintDevice& device, int desde = 0, int hasta = 0) const;
    // Exports of the generated pages. Each returns an empty text on success,
    // else the reason.
    QString ExportToPDF(const QString& archivo) const;
    QString ExportToText(const QString& archivo) const;
    QString ExportToCSV(const QString& archivo, QChar separador = QLatin1Char(';')) const;
    QString ExportToHTML(const QString& archivo) const;
    QString ExportToXLSX(const QString& archivo) const;
    // The rows of texts of every page (one list of cells per printed line).
    std::vector<QStringList> FilasDeTexto() const;

    // State during generation.
    int PageNumber() const { return m_numeroPagina; }
    int DetailNumber() const { return m_numeroDetalle; }
    QDateTime PrintDateTime() const { return m_momento; }
    // A field of the report's datasets by reference; null when unknown.
    TField* Campo(const QString& referencia) const;
    QVariant ValorCampo(const QString& referencia) const;
    TResolverCampo Resolver() const;

private:
    struct Pagina {
        QPicture dibujo;
        std::vector<TQRTextoImpreso> textos;
    };
    void NuevaPagina();
    void CerrarPagina(bool ultima);
    bool ImprimirBanda(TQRBand& b, bool comprobarEspacio = true);
    void DibujarBanda(TQRBand& b, double y, const std::vector<QString>& textos, double alto);
    void CabecerasDesde(size_t k);
    void PiesHasta(size_t k);
    void AcumularExpresiones();
    std::vector<TQRBand*> DeTipo(TQRBandType t) const;

    std::vector<std::unique_ptr<TQRBand>> m_bands;
    std::vector<std::pair<QString, TDataSet*>> m_datasets;
    std::vector<Pagina> m_paginas;
    std::unique_ptr<QPainter> m_pintor;
    double m_y = 0;
    bool m_paginaAbierta = false;
    bool m_paginaVacia = true;  // nothing below the page header yet
    int m_fila = 0;
    int m_numeroPagina = 0;
    int m_numeroDetalle = 0;
    bool m_cancelado = false;
    QDateTime m_momento;
    std::vector<TQRBand*> m_grupos;
    std::vector<QVariant> m_valoresGrupo;
};

// Millimetres to report pixels.
inline double MMaPixeles(double mm) { return mm * 96.0 / 25.4; }

// The width a text takes on paper, in report pixels: measured as the PDF
// writer (96 dots an inch) and a printer (600) lay it out, the wider of the
// two, so that neither depends on the screen a report is prepared on.
double PrintedTextWidth(const QFont& font, const QString& text);

}  // namespace qr
