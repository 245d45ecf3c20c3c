#include "genew/framework/TfGENEWEBB.h"

#include <QDesktopServices>
#include <QEventLoop>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPushButton>
#include <QStringDecoder>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

TfGENEWEBB::TfGENEWEBB(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fGENEWEBB"));
    setWindowTitle(QStringLiteral("Explorador Web"));
    resize(900, 650);
    auto* v = new QVBoxLayout(this);
    PanelControl = new QWidget(this);
    PanelControl->setObjectName(QStringLiteral("PanelControl"));
    auto* h = new QHBoxLayout(PanelControl);
    h->setContentsMargins(0, 0, 0, 0);
    BotonAtras = new QPushButton(QStringLiteral("&Atrás"), PanelControl);
    BotonAtras->setObjectName(QStringLiteral("Atras"));
    URL = new QLineEdit(PanelControl);
    URL->setObjectName(QStringLiteral("URL"));
    BotonIr = new QPushButton(QStringLiteral("&Ir"), PanelControl);
    BotonIr->setObjectName(QStringLiteral("Ir"));
    BotonNavegador = new QPushButton(QStringLiteral("Abrir en el &navegador"), PanelControl);
    BotonNavegador->setObjectName(QStringLiteral("AbrirEnNavegador"));
    h->addWidget(BotonAtras);
    h->addWidget(URL, 1);
    h->addWidget(BotonIr);
    h->addWidget(BotonNavegador);
    WebBrowser = new QTextBrowser(this);
    WebBrowser->setObjectName(QStringLiteral("WebBrowser"));
    WebBrowser->setOpenLinks(false);
    v->addWidget(PanelControl);
    v->addWidget(WebBrowser, 1);
    connect(BotonIr, &QPushButton::clicked, this, &TfGENEWEBB::Ir);
    connect(URL, &QLineEdit::returnPressed, this, &TfGENEWEBB::Ir);
    connect(BotonAtras, &QPushButton::clicked, this, &TfGENEWEBB::Atras);
    connect(BotonNavegador, &QPushButton::clicked, this, &TfGENEWEBB::AbrirEnNavegador);
    connect(WebBrowser, &QTextBrowser::anchorClicked, this, [this](const QUrl& u) {
        // Links inside the page stay on it; others are resolved against it.
        if (u.scheme().isEmpty() && u.path().isEmpty() && !u.fragment().isEmpty()) {
            WebBrowser->scrollToAnchor(u.fragment());
            return;
        }
        Mostrar(m_actual.resolved(u), true);
    });
}

void TfGENEWEBB::Ir() { Navegar(URL->text()); }

void TfGENEWEBB::Atras()
{
    if (m_historial.isEmpty())
        return;
    Mostrar(m_historial.takeLast(), false);
}

void TfGENEWEBB::AbrirEnNavegador()
{
    if (m_actual.isValid() && !m_actual.isEmpty())
        QDesktopServices::openUrl(m_actual);
}

void TfGENEWEBB::Navegar(const QString& Direccion)
{
    const QString d = Direccion.trimmed();
    if (d.isEmpty() || d == QLatin1String("about:blank")) {
        m_historial.clear();
        m_actual = QUrl();
        m_error.clear();
        WebBrowser->clear();
        return;
    }
    // A path of this machine is a file; anything else is read as an address.
    const QUrl u = QFileInfo::exists(d) ? QUrl::fromLocalFile(QFileInfo(d).absoluteFilePath()) : QUrl::fromUserInput(d);
    Mostrar(u, true);
}

void TfGENEWEBB::MostrarError(const QUrl& Url, const QString& Motivo)
{
    m_error = Motivo;
    WebBrowser->setHtml(QStringLiteral("<h3>No se puede mostrar la página</h3><p>") + Url.toString().toHtmlEscaped() +
                        QStringLiteral("</p><p>") + Motivo.toHtmlEscaped() + QStringLiteral("</p>"));
}

void TfGENEWEBB::Mostrar(const QUrl& Url, bool Historial)
{
    if (Historial && m_actual.isValid() && !m_actual.isEmpty())
        m_historial << m_actual;
    m_actual = Url;
    m_error.clear();
    URL->setText(Url.isLocalFile() ? Url.toLocalFile() : Url.toString());
    const QString esquema = Url.scheme().toLower();
    if (Url.isLocalFile()) {
        if (!QFileInfo::exists(Url.toLocalFile())) {
            MostrarError(Url, QStringLiteral("No se encuentra el archivo: ") + Url.toLocalFile());
            return;
        }
        WebBrowser->setSource(Url);
        return;
    }
    if (esquema != QLatin1String("http") && esquema != QLatin1String("https")) {
        // mailto:, tel: ... belong to the desktop's programs.
        QDesktopServices::openUrl(Url);
        return;
    }
    QNetworkAccessManager red;
    QNetworkRequest peticion(Url);
    peticion.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    peticion.setTransferTimeout(LimiteDescargaMs);
    QNetworkReply* r = red.get(peticion);
    QEventLoop loop;
    connect(r, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!r->isFinished())
        loop.exec();
    const QByteArray cuerpo = r->readAll();
    const QString error = r->error() == QNetworkReply::NoError ? QString() : r->errorString();
    const QString tipo = r->header(QNetworkRequest::ContentTypeHeader).toString();
    const QUrl llegada = r->url();
    r->deleteLater();
    if (!error.isEmpty()) {
        MostrarError(Url, error);
        return;
    }
    m_actual = llegada;
    QString juego = tipo.section(QStringLiteral("charset="), 1).section(QLatin1Char(';'), 0, 0).trimmed();
    QStringDecoder decoder(juego.isEmpty() ? "UTF-8" : juego.toLatin1().constData());
    if (!decoder.isValid())
        decoder = QStringDecoder(QStringDecoder::Utf8);
    const QString texto = decoder(cuerpo);
    WebBrowser->document()->setBaseUrl(llegada);
    if (tipo.startsWith(QLatin1String("text/plain")))
        WebBrowser->setPlainText(texto);
    else
        WebBrowser->setHtml(texto);
}
