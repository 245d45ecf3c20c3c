/*
 * Runs a small browser dialog: an address box, back and forward buttons and a web view. The "Ir"
 * button and Enter in the box both go through Ir to Navegar, which turns the text into a file or
 * web address and loads it. When a page finishes loading, the box is rewritten from the view, so
 * it also follows moves made with the history buttons.
 */
#include "genew/framework/TfGENEWEBB.h"

#include "platform/widgets/WebView.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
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
    pbAnterior = new QPushButton(QStringLiteral("Anterior"), PanelControl);
    pbAnterior->setObjectName(QStringLiteral("pbAnterior"));
    pbSiguiente = new QPushButton(QStringLiteral("Siguiente"), PanelControl);
    pbSiguiente->setObjectName(QStringLiteral("pbSiguiente"));
    URL = new QLineEdit(QStringLiteral("http://"), PanelControl);
    URL->setObjectName(QStringLiteral("URL"));
    pbAplicar = new QPushButton(QStringLiteral("Ir"), PanelControl);
    pbAplicar->setObjectName(QStringLiteral("pbAplicar"));
    h->addWidget(pbAnterior);
    h->addWidget(pbSiguiente);
    h->addWidget(URL, 1);
    h->addWidget(pbAplicar);
    WebBrowser1 = createWebView(this);
    WebBrowser1->setObjectName(QStringLiteral("WebBrowser1"));
    v->addWidget(PanelControl);
    v->addWidget(WebBrowser1, 1);
    connect(pbAplicar, &QPushButton::clicked, this, &TfGENEWEBB::Ir);
    connect(URL, &QLineEdit::returnPressed, this, &TfGENEWEBB::Ir);
    connect(pbAnterior, &QPushButton::clicked, this, &TfGENEWEBB::pbAnteriorClick);
    connect(pbSiguiente, &QPushButton::clicked, this, &TfGENEWEBB::pbSiguienteClick);
    // The box follows the page shown, also after a link inside it.
    connect(WebBrowser1, &WebView::loadFinished, this, [this](bool) {
        // An empty or invalid address, as a blank page may give, leaves the text of the box alone.
        const QUrl u = WebBrowser1->url();
        if (u.isValid() && !u.isEmpty())
            URL->setText(u.isLocalFile() ? u.toLocalFile() : u.toString());
    });
}

void TfGENEWEBB::Ir()
{
    Navegar(URL->text());
}

void TfGENEWEBB::pbAnteriorClick()
{
    WebBrowser1->back();
}

void TfGENEWEBB::pbSiguienteClick()
{
    WebBrowser1->forward();
}

void TfGENEWEBB::Navegar(const QString& Direccion)
{
    const QString d = Direccion.trimmed();
    // Blank text and "about:blank" clear the view without touching the box.
    if (d.isEmpty() || d == QLatin1String("about:blank")) {
        WebBrowser1->setHtml(QString());
        return;
    }
    const QUrl u = QFileInfo::exists(d) ? QUrl::fromLocalFile(QFileInfo(d).absoluteFilePath()) : QUrl::fromUserInput(d);
    // The box shows the completed address at once, before the load ends; files appear as plain
    // paths.
    URL->setText(u.isLocalFile() ? u.toLocalFile() : u.toString());
    WebBrowser1->load(u);
}

QUrl TfGENEWEBB::DireccionActual() const
{
    return WebBrowser1->url();
}

QString TfGENEWEBB::UltimoError() const
{
    return WebBrowser1->lastError();
}
