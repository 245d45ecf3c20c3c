/*
 * Shows one PDF page as a picture in a scroll area and prints page ranges. Loading a file or
 * changing the page, scale mode or zoom sets members and then calls render(), which asks scale()
 * for the factor and draws the page anew. Printing renders its pages separately and leaves the
 * view alone.
 */
#include "platform/widgets/PdfView.h"

#include <QLabel>
#include <QPainter>
#include <QPrinter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <poppler-qt6.h>

// m_doc itself stays set for the widget's whole life; the `doc` inside is null while no PDF is
// loaded, and that is what the methods test.
struct PdfView::Document {
    std::unique_ptr<Poppler::Document> doc;
};

PdfView::PdfView(QWidget* parent) : QWidget(parent), m_doc(std::make_unique<Document>())
{
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    m_area = new QScrollArea(this);
    m_area->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_area->setBackgroundRole(QPalette::Dark);
    m_area->setStyleSheet(QStringLiteral("background-color: gray;"));
    m_label = new QLabel(m_area);
    m_area->setWidget(m_label);
    v->addWidget(m_area);
}

// Defaulted here because deleting m_doc needs Document to be a complete type.
PdfView::~PdfView() = default;

bool PdfView::load(const QString& path)
{
    m_doc->doc = Poppler::Document::load(path);
    // A document that still needs a password is dropped, so it counts as not loaded.
    if (m_doc->doc && m_doc->doc->isLocked())
        m_doc->doc.reset();
    if (m_doc->doc) {
        m_doc->doc->setRenderHint(Poppler::Document::Antialiasing);
        m_doc->doc->setRenderHint(Poppler::Document::TextAntialiasing);
    }
    m_page = 0;
    render();
    return m_doc->doc != nullptr;
}

int PdfView::pageCount() const
{
    return m_doc->doc ? m_doc->doc->numPages() : 0;
}

void PdfView::setCurrentPage(int page)
{
    // Without pages the upper bound is max(0, -1) = 0; clamp must not get a bound below its lower
    // one.
    m_page = std::clamp(page, 0, std::max(0, pageCount() - 1));
    render();
}

void PdfView::setScaleMode(ScaleMode mode)
{
    m_mode = mode;
    render();
}

double PdfView::scale() const
{
    if (!m_doc->doc || pageCount() == 0)
        return m_zoom / 100.0;
    const std::unique_ptr<Poppler::Page> p(m_doc->doc->page(m_page));
    const QSizeF size = p ? p->pageSizeF() : QSizeF(595, 842);  // points
    const QSize view = m_area->viewport()->size();
    const double dpi = logicalDpiX() > 0 ? logicalDpiX() : 96;
    // A point is 1/72 inch: a page 600 points wide at 96 dpi takes 800 pixels, so a viewport 404
    // wide gives (404 - 4) / 800 = 0.5 in FitWidth.
    const double w = size.width() * dpi / 72.0, h = size.height() * dpi / 72.0;
    switch (m_mode) {
    case ScaleMode::FitWidth:
        return w > 0 ? std::max(0.1, (view.width() - 4) / w) : 1.0;
    case ScaleMode::FitPage:
        return w > 0 && h > 0 ? std::max(0.1, std::min((view.width() - 4) / w, (view.height() - 4) / h)) : 1.0;
    case ScaleMode::Zoom:
        break;
    }
    return m_zoom / 100.0;
}

int PdfView::zoomPercent() const
{
    return qRound(scale() * 100);
}

void PdfView::setZoomPercent(int percent)
{
    m_zoom = std::max(1, percent);
    m_mode = ScaleMode::Zoom;
    render();
}

void PdfView::render()
{
    if (!m_doc->doc || pageCount() == 0) {
        m_label->clear();
        m_label->resize(0, 0);
        return;
    }
    const std::unique_ptr<Poppler::Page> p(m_doc->doc->page(m_page));
    if (!p)
        return;
    // The factor goes into the resolution instead of stretching a finished picture: 96 * 0.5
    // renders at 48 dpi.
    const double dpi = (logicalDpiX() > 0 ? logicalDpiX() : 96) * scale();
    const QImage img = p->renderToImage(dpi, dpi);
    m_label->setPixmap(QPixmap::fromImage(img));
    // The scroll area leaves its widget's size alone, so the label must take the picture's size
    // itself.
    m_label->resize(img.size());
}

void PdfView::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    if (m_mode != ScaleMode::Zoom)
        render();
}

bool PdfView::print(QPrinter& printer, int first, int last)
{
    if (!m_doc->doc)
        return false;
    first = std::max(0, first);
    last = std::min(last, pageCount() - 1);
    if (first > last)
        return false;
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    // A 1200 dpi printer still gets 300 dpi images, which limits the memory per page; drawImage
    // stretches them to the printable area.
    const double dpi = std::min(300, printer.resolution());
    for (int i = first; i <= last; ++i) {
        if (i > first && !printer.newPage())
            return false;
        const std::unique_ptr<Poppler::Page> p(m_doc->doc->page(i));
        if (!p)
            continue;
        const QImage img = p->renderToImage(dpi, dpi, -1, -1, -1, -1, Poppler::Page::Rotate0);
        const QRect area = painter.viewport();
        painter.drawImage(area, img);
    }
    return painter.end();
}
