/*
 * Shows pages in a QTextBrowser and keeps the load state that waitForLoad reads. Addresses end in
 * show, which calls loadStarting and then loadEnded once on each of its paths, so that a load in
 * progress gets its result. New addresses come through go, which records the history first; back,
 * forward and reload call show directly. A web page is fetched inside show with an event loop of
 * its own, so load returns only when the page is shown or has failed.
 */
#include "platform/widgets/WebView.h"

#include "platform/core/Cp1252.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPrinter>
#include <QStringDecoder>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

bool WebView::waitForLoad(int timeoutMs)
{
    // With no load in progress the last result is answered at once: no signal would come to end
    // the loop before the time limit.
    if (m_loading) {
        QEventLoop loop;
        QTimer limite;
        limite.setSingleShot(true);
        connect(&limite, &QTimer::timeout, &loop, &QEventLoop::quit);
        connect(this, &WebView::loadFinished, &loop, &QEventLoop::quit);
        limite.start(timeoutMs);
        loop.exec();
        // Signal and timer both quit the loop; a flag still set means no result came in time.
        if (m_loading)
            return false;
    }
    return m_lastOk;
}

void WebView::loadStarting()
{
    m_loading = true;
}

void WebView::loadEnded(bool ok, const QString& error)
{
    // The result is stored before the signal goes out, so slots and waitForLoad read the state of
    // the finished load.
    m_loading = false;
    m_lastOk = ok;
    m_lastError = ok ? QString() : error;
    emit loadFinished(ok);
}

namespace {

// The page shown in a text browser: files directly, http(s) pages fetched
// and given as HTML; no scripts run. Links inside the page are followed.
class TextWebView final : public WebView {
public:
    explicit TextWebView(QWidget* parent) : WebView(parent)
    {
        auto* v = new QVBoxLayout(this);
        v->setContentsMargins(0, 0, 0, 0);
        m_browser = new QTextBrowser(this);
        m_browser->setOpenLinks(false);
        v->addWidget(m_browser);
        connect(m_browser, &QTextBrowser::anchorClicked, this, [this](const QUrl& u) {
            // A link that is only a fragment, such as #notes, scrolls the page shown, with no load
            // and no history entry.
            if (u.scheme().isEmpty() && u.path().isEmpty() && !u.fragment().isEmpty()) {
                m_browser->scrollToAnchor(u.fragment());
                return;
            }
            go(m_url.resolved(u), true);
        });
    }

    void load(const QUrl& url) override { go(url, true); }
    void setHtml(const QString& html, const QUrl& baseUrl) override
    {
        pushHistory();
        m_url = baseUrl;
        loadStarting();
        m_browser->document()->setBaseUrl(baseUrl);
        m_browser->setHtml(html);
        loadEnded(true);
    }
    QUrl url() const override { return m_url; }
    QString title() const override { return m_browser->documentTitle(); }
    void back() override
    {
        if (m_back.isEmpty())
            return;
        // With A in m_back and B shown, this puts B in m_forward and shows A. Calling show instead
        // of go matters: pushHistory would clear m_forward.
        m_forward << m_url;
        show(m_back.takeLast());
    }
    void forward() override
    {
        if (m_forward.isEmpty())
            return;
        m_back << m_url;
        show(m_forward.takeLast());
    }
    bool canGoBack() const override { return !m_back.isEmpty(); }
    bool canGoForward() const override { return !m_forward.isEmpty(); }
    void reload() override { show(m_url); }
    QString pageText() override { return m_browser->toPlainText(); }
    bool print(QPrinter& printer) override
    {
        m_browser->document()->print(&printer);
        return printer.printerState() != QPrinter::Error;
    }
    bool runsScripts() const override { return false; }

private:
    void pushHistory()
    {
        // Content shown without an address cannot be loaded again, so it is not recorded. The
        // forward list goes in either case, as a new page starts a new branch.
        if (m_url.isValid() && !m_url.isEmpty())
            m_back << m_url;
        m_forward.clear();
    }
    void go(const QUrl& url, bool history)
    {
        if (history)
            pushHistory();
        show(url);
    }
    void failed(const QUrl& url, const QString& why)
    {
        m_browser->setHtml(QStringLiteral("<h3>No se puede mostrar la página</h3><p>") +
                           url.toString().toHtmlEscaped() + QStringLiteral("</p><p>") + why.toHtmlEscaped() +
                           QStringLiteral("</p>"));
        loadEnded(false, why);
    }
    void show(const QUrl& url)
    {
        m_url = url;
        loadStarting();
        if (url.isEmpty() || url == QUrl(QStringLiteral("about:blank"))) {
            m_browser->clear();
            loadEnded(true);
            return;
        }
        if (url.isLocalFile()) {
            if (!QFileInfo::exists(url.toLocalFile())) {
                failed(url, QStringLiteral("No se encuentra el archivo: ") + url.toLocalFile());
                return;
            }
            // The same address again must show the file as it is now.
            if (m_browser->source() == url)
                m_browser->reload();
            else
                m_browser->setSource(url);
            loadEnded(true);
            return;
        }
        const QString scheme = url.scheme().toLower();
        if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
            failed(url, QStringLiteral("Dirección no admitida: ") + url.toString());
            return;
        }
        QNetworkAccessManager net;
        QNetworkRequest request(url);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
        request.setTransferTimeout(30000);
        QNetworkReply* r = net.get(request);
        QEventLoop loop;
        connect(r, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        // A reply that has already finished will not signal again, and the loop would have nothing
        // to end it.
        if (!r->isFinished())
            loop.exec();
        const QByteArray body = r->readAll();
        const QString error = r->error() == QNetworkReply::NoError ? QString() : r->errorString();
        const QString type = r->header(QNetworkRequest::ContentTypeHeader).toString();
        const QUrl arrived = r->url();
        r->deleteLater();
        if (!error.isEmpty()) {
            failed(url, error);
            return;
        }
        // After a redirect the address reached counts, for url(), the history and the relative
        // links in the page.
        m_url = arrived;
        // For "text/html; charset=ISO-8859-1; x=y" this gives ISO-8859-1; a header without a
        // charset gives an empty text.
        const QString charset =
            type.section(QStringLiteral("charset="), 1).section(QLatin1Char(';'), 0, 0).trimmed();
        QString text;
        if (Cp1252::readsLabel(charset)) {
            text = Cp1252::decode(body);  // as web clients read a Latin-1 label
        } else {
            QStringDecoder decoder(charset.isEmpty() ? "UTF-8" : charset.toLatin1().constData());
            // A charset name Qt does not know gives an invalid decoder; the page is then read as
            // UTF-8.
            if (!decoder.isValid())
                decoder = QStringDecoder(QStringDecoder::Utf8);
            text = decoder(body);
        }
        m_browser->document()->setBaseUrl(arrived);
        if (type.startsWith(QLatin1String("text/plain")))
            m_browser->setPlainText(text);
        else
            m_browser->setHtml(text);
        loadEnded(true);
    }

    QTextBrowser* m_browser;
    QUrl m_url;
    QList<QUrl> m_back, m_forward;
};

}  // namespace

WebView* WebViewFactory::create(QWidget* parent)
{
    return new TextWebView(parent);
}

WebView* createWebView(QWidget* parent)
{
    return Seam<WebViewFactory>::get().create(parent);
}
