#pragma once
// The preview control of banded reports: one generated page at a zoom
// percentage, whole page or page width in view.
#include <QScrollArea>

class QLabel;

namespace qr {

class TQuickRep;

class TQRPreview : public QScrollArea {
    Q_OBJECT
public:
    explicit TQRPreview(QWidget* parent = nullptr);

    void SetReport(const TQuickRep* report);
    const TQuickRep* Report() const { return m_report; }
    int PageNumber() const { return m_pagina; }
    void SetPageNumber(int n);
    int Zoom() const { return m_zoom; }
    void SetZoom(int porcentaje);
    // Whole page in view, or its width; both return the zoom set.
    int ZoomToFit();
    int ZoomToWidth();
    // The page as shown now (for the tests and the window's checks).
    QImage PageImage(int numero, int zoom) const;

signals:
    void WheelOverPage(int delta, Qt::KeyboardModifiers modifiers);

protected:
    void wheelEvent(QWheelEvent* e) override;

private:
    void Mostrar();
    const TQuickRep* m_report = nullptr;
    QLabel* m_imagen = nullptr;
    int m_pagina = 0;
    int m_zoom = 100;
};

}  // namespace qr
