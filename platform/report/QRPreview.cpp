/*
 * Shows one page of a prepared report as a scaled image inside a scroll area. Setting the report,
 * page or zoom stores a bounded value and ends in Mostrar, which redraws through PageImage. The
 * report is borrowed, so it must outlive its use here, and SetReport has to be called again to
 * reset the page after the report is prepared anew.
 */
#include "platform/report/QRPreview.h"

#include "platform/report/QuickRep.h"

#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>

namespace qr {

TQRPreview::TQRPreview(QWidget* parent) : QScrollArea(parent)
{
    m_imagen = new QLabel(this);
    m_imagen->setAlignment(Qt::AlignCenter);
    setWidget(m_imagen);
    setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    setBackgroundRole(QPalette::Dark);
}

void TQRPreview::SetReport(const TQuickRep* report)
{
    m_report = report;
    // Page 0 means nothing to show: PageImage returns a null image for it and Mostrar clears the
    // label.
    m_pagina = report && report->PageCount() > 0 ? 1 : 0;
    Mostrar();
}

void TQRPreview::SetPageNumber(int n)
{
    if (!m_report || m_report->PageCount() == 0)
        return;
    m_pagina = std::clamp(n, 1, m_report->PageCount());
    Mostrar();
}

void TQRPreview::SetZoom(int porcentaje)
{
    m_zoom = std::clamp(porcentaje, 10, 300);
    Mostrar();
}

int TQRPreview::ZoomToFit()
{
    if (!m_report)
        return m_zoom;
    const QSizeF s = m_report->PageSizePixels();
    const QSize v = viewport()->size();
    // The tighter ratio wins and the cast drops decimals: 0.534 gives 53 percent, so rounding
    // never enlarges the page.
    SetZoom(int(std::min(v.width() / s.width(), v.height() / s.height()) * 100));
    return m_zoom;
}

int TQRPreview::ZoomToWidth()
{
    if (!m_report)
        return m_zoom;
    const QSizeF s = m_report->PageSizePixels();
    // Room for the vertical scroll bar is taken off first, so its appearance does not force a
    // horizontal one.
    SetZoom(int((viewport()->width() - verticalScrollBar()->sizeHint().width()) / s.width() * 100));
    return m_zoom;
}

QImage TQRPreview::PageImage(int numero, int zoom) const
{
    if (!m_report || numero < 1 || numero > m_report->PageCount())
        return QImage();
    const QSizeF s = m_report->PageSizePixels() * (zoom / 100.0);
    QImage img(s.toSize(), QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.scale(zoom / 100.0, zoom / 100.0);
    p.drawPicture(0, 0, m_report->Page(numero));
    return img;
}

void TQRPreview::Mostrar()
{
    const QImage img = PageImage(m_pagina, m_zoom);
    m_imagen->setPixmap(img.isNull() ? QPixmap() : QPixmap::fromImage(img));
    m_imagen->adjustSize();
}

void TQRPreview::wheelEvent(QWheelEvent* e)
{
    emit WheelOverPage(e->angleDelta().y(), e->modifiers());
    QScrollArea::wheelEvent(e);
}

}  // namespace qr
