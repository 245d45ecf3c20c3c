/*
 * Backs the program's WebView control with a QWebEngineView and makes such controls through a
 * factory handed to a Seam. Loads go from the WebView methods to the view, whose signals report
 * back through loadStarting and loadEnded. A control that serves a folder gets its own profile and
 * page: requests for the custom scheme are answered from that folder, and messages from the page's
 * script travel over a web channel to messageReceived. The scheme must be registered before the
 * application object exists, so prepareWebEngine has to run first.
 */
#include "platform/webengine/WebEngine.h"

#include "platform/widgets/WebView.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QMimeDatabase>
#include <QPointer>
#include <QPrinter>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebChannel>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>

#include <unistd.h>

namespace {

// The scheme of the page folders: "voskelt-pagina:chat.html".
constexpr char kEsquema[] = "voskelt-pagina";

// Serves the files right inside one folder; any other name fails.
class ManejadorCarpeta final : public QWebEngineUrlSchemeHandler {
public:
    ManejadorCarpeta(const QString& carpeta, QObject* parent) : QWebEngineUrlSchemeHandler(parent), m_carpeta(carpeta) {}
    void requestStarted(QWebEngineUrlRequestJob* job) override
    {
        const QString nombre = job->requestUrl().path();
        // The URL has no host or leading slash, so its path is the bare file name. "chat.html"
        // passes, while "../chat.html" and ".chat.html" fail before the disk is touched.
        if (nombre.isEmpty() || nombre.contains(QLatin1Char('/')) || nombre.contains(QLatin1Char('\\')) ||
            nombre.startsWith(QLatin1Char('.'))) {
            job->fail(QWebEngineUrlRequestJob::UrlInvalid);
            return;
        }
        // The job owns the file, because the engine reads the reply after this method has
        // returned.
        auto* f = new QFile(QDir(m_carpeta).filePath(nombre), job);
        if (!f->open(QIODevice::ReadOnly)) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        job->reply(QMimeDatabase().mimeTypeForFile(nombre, QMimeDatabase::MatchExtension).name().toUtf8(), f);
    }

private:
    QString m_carpeta;
};

// The object a served page reaches as window.voskeltHost.
class Anfitrion final : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Q_INVOKABLE lets the web channel offer this method to the page's script; the signal carries
    // the text on to the control.
    Q_INVOKABLE void postMessage(const QString& message) { emit recibido(message); }
signals:
    void recibido(const QString& message);
};

QString GuionCanal()
{
    QFile f(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // The library text comes first, since the added line uses the QWebChannel it defines. If the
    // resource can't be opened the script is empty and window.voskeltHost is not set.
    return QString::fromUtf8(f.readAll()) +
           QStringLiteral("\nnew QWebChannel(qt.webChannelTransport, function (c) { window.voskeltHost = c.objects.anfitrion; });");
}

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
        // The engine's loadStarted comes later, from its event handling, so the start is told here
        // at once; the connected signal tells it again.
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
        // Without this check a start would be announced with no load to end it.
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
        // The text comes through a callback, so a local event loop waits for it, 10 seconds at
        // most. The flag matters if the callback has already run: quitting a loop not yet started
        // does nothing.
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
        // Stays false when printing failed or 60 seconds passed without an answer.
        return ok;
    }
    bool runsScripts() const override { return true; }
    void setZoomFactor(double factor) override { m_view->setZoomFactor(factor); }
    double zoomFactor() const override { return m_view->zoomFactor(); }
    void runScript(const QString& script) override { m_view->page()->runJavaScript(script); }
    bool servePageFolder(const QString& folder) override
    {
        // The profile also marks that a folder is being served: a later call keeps the first
        // folder.
        if (m_perfil)
            return true;
        // A profile of its own, in memory: the folder is this control's only.
        m_perfil = new QWebEngineProfile(this);
        m_perfil->installUrlSchemeHandler(kEsquema, new ManejadorCarpeta(folder, m_perfil));
        auto* pagina = new QWebEnginePage(m_perfil, m_view);
        auto* canal = new QWebChannel(pagina);
        auto* anfitrion = new Anfitrion(canal);
        // The name has to match c.objects.anfitrion in the script from GuionCanal.
        canal->registerObject(QStringLiteral("anfitrion"), anfitrion);
        pagina->setWebChannel(canal);
        connect(anfitrion, &Anfitrion::recibido, this, &WebView::messageReceived);
        QWebEngineScript guion;
        guion.setName(QStringLiteral("voskelt-canal"));
        guion.setSourceCode(GuionCanal());
        guion.setInjectionPoint(QWebEngineScript::DocumentReady);
        // Scripts go into a separate world by default, where the page's own code would not see
        // window.voskeltHost. It is set only after the document is ready and the channel has
        // answered, so code run during parsing can't use it yet.
        guion.setWorldId(QWebEngineScript::MainWorld);
        pagina->scripts().insert(guion);
        m_view->setPage(pagina);
        return true;
    }
    QUrl pageFolderUrl(const QString& fileName) const override
    {
        return QUrl(QString::fromLatin1(kEsquema) + QLatin1Char(':') + fileName);
    }

private:
    QWebEngineView* m_view;
    QPointer<QWebEngineProfile> m_perfil;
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
    // Both settings are read when the application and engine start, so they are made only while no
    // application object exists. The call from installWebEngine may therefore come later and skips
    // them.
    if (!QCoreApplication::instance()) {
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        // An unregistered scheme comes back with an empty name, so a repeated call doesn't
        // register it twice.
        if (!QWebEngineUrlScheme::schemeByName(kEsquema).name().size()) {
            QWebEngineUrlScheme esquema(kEsquema);
            // Path syntax means a scheme followed by a plain path, the form pageFolderUrl builds
            // and the handler takes apart.
            esquema.setSyntax(QWebEngineUrlScheme::Syntax::Path);
            esquema.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalScheme);
            QWebEngineUrlScheme::registerScheme(esquema);
        }
    }
}

void installWebEngine()
{
    prepareWebEngine();
    // Static, so the pointer given to install stays valid after this returns.
    static EngineWebViewFactory factory;
    Seam<WebViewFactory>::install(&factory);
}

#include "WebEngine.moc"
