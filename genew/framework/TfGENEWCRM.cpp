/*
 * Shows a CRM web page in a modal dialog. AbrirURLWebCRM fills in the address and the recipient
 * code, and Iniciar completes the address and starts the load before the dialog runs. A refresh
 * takes two steps joined by EsRefrescarPagina: the button shows a blank page, and the end of that
 * load brings the stored address back.
 */
#include "genew/framework/TfGENEWCRM.h"

#include "genew/framework/Mensajes.h"
#include "genew/framework/TfGENEINIC.h"
#include "genew/helpers/Enmascarado.h"
#include "platform/core/Interaction.h"
#include "platform/widgets/WebView.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

TfGENEWCRM::TfGENEWCRM(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fGENEWCRM"));
    setWindowTitle(QStringLiteral("CRM"));
    auto* v = new QVBoxLayout(this);
    auto* h = new QHBoxLayout;
    pbRefrescar = new QPushButton(QStringLiteral("Refrescar"), this);
    pbRefrescar->setObjectName(QStringLiteral("pbRefrescar"));
    pbRefrescar->setToolTip(QStringLiteral("Refrescar"));
    h->addWidget(pbRefrescar);
    h->addStretch();
    v->addLayout(h);
    WebBrowser1 = createWebView(this);
    WebBrowser1->setObjectName(QStringLiteral("WebBrowser1"));
    v->addWidget(WebBrowser1, 1);
    connect(pbRefrescar, &QPushButton::clicked, this, &TfGENEWCRM::pbRefrescarClick);
    // A refresh passes through a blank page, then loads the address again.
    connect(WebBrowser1, &WebView::loadFinished, this, [this](bool) {
        // Without this test the end of the reload would start another reload, and so on without
        // end.
        if (!EsRefrescarPagina)
            return;
        // Cleared before the load, so that the loadFinished of the real page is ignored.
        EsRefrescarPagina = false;
        WebBrowser1->load(QUrl(UrlWeb));
    });
    resize(1024, 768);
}

bool TfGENEWCRM::Iniciar()
{
    if (UrlWeb.isEmpty()) {
        MensajeAdvertencia(QStringLiteral("¡ La Url no es correcta !"));
        setResult(QDialog::Rejected);
        return false;
    }
    if (!UrlWeb.contains(QLatin1String("://")))
        UrlWeb = QStringLiteral("http://") + UrlWeb;
    if (!Filtro.isEmpty()) {
        // UrlWeb and Filtro are rewritten in place: a second call would scramble the code again
        // and append another filter.
        Filtro = EncriptarTextoQZL(Filtro, QStringLiteral("HEX"));
        UrlWeb += QStringLiteral("&filtro=") + Filtro;
    }
    WebBrowser1->load(QUrl(UrlWeb));
    return true;
}

void TfGENEWCRM::pbRefrescarClick()
{
    EsRefrescarPagina = true;
    WebBrowser1->setHtml(QString(), QUrl(QStringLiteral("about:blank")));
}

void AbrirURLWebCRM(const QString& Url, const QString& CodigoDestinatario)
{
    TfGENEWCRM ventana;
    ventana.UrlWeb = Url;
    ventana.Filtro = CodigoDestinatario;
    if (!ventana.Iniciar())
        return;
    Interaction().execDialog(ventana);
}
