#include "platform/webengine/WebEngine.h"

#include "platform/widgets/WebView.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPrinter>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <unistd.h>

namespace {

class EngineWebView final : public WebView {
public:
    explicit EngineWebView(QWidget* parent) : WebView(parent)
    {
        auto* v = new QVBoxLayout(this);
        v->setContentsMargins(0, 0, 0, 0);
        m_view = new QWebEngineView(this);
        v->addWidget(m_view);
        connect(m_view, &QWebEngineView::loadStarted, this, [this] { loadStarting(); });
        connect(m_view, &QWebEngineView::loadFinished, this, [this](bool ok) {
            loadEnded(ok, ok ? QString() : QStringLiteral("No se ha podido cargar la página ") + m_view->url().toString());
        });
    }

    void load(const QUrl& url) override
    {
        loadStarting();
        m_view->load(url);
    }
    void setHtml(const QString& html, const QUrl& baseUrl) override
    {
        loadStarting();
        m_view->setHtml(html, baseUrl);
    }
    QUrl url() const override { return m_view->url(); }
    QString title() const override { return m_view->title(); }
    void back() override
    {
        if (!canGoBack())
            return;
        loadStarting();
        m_view->back();
    }
    void forward() override
    {
        if (!canGoForward())
            return;
        loadStarting();
        m_view->forward();
    }
    bool canGoBack() const override { return m_view->history()->canGoBack(); }
    bool canGoForward() const override { return m_view->history()->canGoForward(); }
    void reload() override
    {
        loadStarting();
        m_view->reload();
    }
    QString pageText() override
    {
        QString text;
        bool done = false;
        QEventLoop loop;
        m_view->page()->toPlainText([&text, &done, &loop](const QString& t) {
            text = t;
            done = true;
            loop.quit();
        });
        if (!done) {
            QTimer::singleShot(10000, &loop, &QEventLoop::quit);
            loop.exec();
        }
        return text;
    }
    bool print(QPrinter& printer) override
    {
        bool done = false, ok = false;
        QEventLoop loop;
        auto c = connect(m_view, &QWebEngineView::printFinished, &loop, [&](bool success) {
            ok = success;
            done = true;
            loop.quit();
        });
        m_view->print(&printer);
        if (!done) {
            QTimer::singleShot(60000, &loop, &QEventLoop::quit);
            loop.exec();
        }
        disconnect(c);
        return ok;
    }
    bool runsScripts() const override { return true; }

private:
    QWebEngineView* m_view;
};

class EngineWebViewFactory final : public WebViewFactory {
public:
    WebView* create(QWidget* parent) override { return new EngineWebView(parent); }
};

}  // namespace

void prepareWebEngine()
{
    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    if (!QCoreApplication::instance())
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

void installWebEngine()
{
    prepareWebEngine();
    static EngineWebViewFactory factory;
    Seam<WebViewFactory>::install(&factory);
}
