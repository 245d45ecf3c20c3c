#pragma once
// A browser control: one widget that shows a page from an address or an HTML
// text, keeps its history, gives the text it shows and prints it. Every window
// of the program that shows web content holds one, made by createWebView.
//
// Two implementations: the plain one shows HTML in a text browser (no
// scripts, pages fetched over Qt Network); the program installs the one on
// Qt WebEngine (platform/webengine), which runs the pages' scripts. Only that
// library links Qt WebEngine, so the rest of the program and its tests build
// and run without it.
#include "platform/core/Seam.h"

#include <QString>
#include <QUrl>
#include <QWidget>

class QPrinter;

class WebView : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    virtual void load(const QUrl& url) = 0;
    virtual void setHtml(const QString& html, const QUrl& baseUrl = QUrl()) = 0;
    virtual QUrl url() const = 0;
    virtual QString title() const = 0;
    virtual void back() = 0;
    virtual void forward() = 0;
    virtual bool canGoBack() const = 0;
    virtual bool canGoForward() const = 0;
    virtual void reload() = 0;
    // The text the page shows now (after its scripts ran).
    virtual QString pageText() = 0;
    // Prints the whole page on the printer, which is set up; true when done.
    virtual bool print(QPrinter& printer) = 0;
    // Whether pages run their scripts.
    virtual bool runsScripts() const = 0;
    // Runs a script in the page shown (nothing where pages run no scripts).
    virtual void runScript(const QString& script) { Q_UNUSED(script); }
    // Serves the files right inside one folder (no sub-folders) at
    // pageFolderUrl(name), so that a page can be loaded without a web
    // server; false where the control cannot. Pages served so post their
    // messages with window.voskeltHost.postMessage(text).
    virtual bool servePageFolder(const QString& folder) { Q_UNUSED(folder); return false; }
    virtual QUrl pageFolderUrl(const QString& fileName) const { Q_UNUSED(fileName); return QUrl(); }
    // The page's magnification, 1 showing it at its own size. The plain
    // control only keeps the value.
    virtual void setZoomFactor(double factor) { m_zoomFactor = factor; }
    virtual double zoomFactor() const { return m_zoomFactor; }

    bool isLoading() const { return m_loading; }
    // Waits (running events) while a load is in progress; true when the last
    // load ended well.
    bool waitForLoad(int timeoutMs = 30000);
    // Why the last load failed (empty when it did not).
    QString lastError() const { return m_lastError; }

signals:
    void loadFinished(bool ok);
    // A message a page posted to the program.
    void messageReceived(const QString& message);

protected:
    void loadStarting();
    void loadEnded(bool ok, const QString& error = QString());

private:
    bool m_loading = false;
    bool m_lastOk = true;
    QString m_lastError;
    double m_zoomFactor = 1.0;
};

// Makes the browser controls. The plain one makes the text-browser control.
class WebViewFactory {
public:
    virtual ~WebViewFactory() = default;
    virtual WebView* create(QWidget* parent);
};

// A browser control of the implementation in force.
WebView* createWebView(QWidget* parent = nullptr);
