#pragma once
// A PDF viewer widget: one page at a time, fitted to the width, to the page
// or at a zoom percentage, with its annotations, and printing of a range of
// pages. Only its source sees poppler's headers.
#include <QWidget>

#include <memory>

class QLabel;
class QPrinter;
class QScrollArea;

class PdfView : public QWidget {
    Q_OBJECT
public:
    enum class ScaleMode { FitWidth, FitPage, Zoom };

    explicit PdfView(QWidget* parent = nullptr);
    ~PdfView() override;

    // False (and nothing shown) when the file is no readable PDF.
    bool load(const QString& path);
    int pageCount() const;
    int currentPage() const { return m_page; }  // from 0
    void setCurrentPage(int page);              // kept within the document
    ScaleMode scaleMode() const { return m_mode; }
    void setScaleMode(ScaleMode mode);
    // The percentage the page is shown at (computed in the fitting modes).
    int zoomPercent() const;
    // Zoom mode at that percentage.
    void setZoomPercent(int percent);
    // Prints the pages first..last (from 0) in one job, each over the whole
    // printable area with its annotations, a new sheet between pages. False
    // when the printer fails or there is nothing to print.
    bool print(QPrinter& printer, int first, int last);

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void render();
    double scale() const;
    struct Document;
    std::unique_ptr<Document> m_doc;
    QScrollArea* m_area;
    QLabel* m_label;
    int m_page = 0;
    int m_zoom = 100;
    ScaleMode m_mode = ScaleMode::FitWidth;
};
