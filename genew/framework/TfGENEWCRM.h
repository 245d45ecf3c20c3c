#pragma once
// The CRM page fGENEWCRM: a modal window showing a page of the suite's CRM
// web service for one recipient, whose code travels scrambled in the
// address ("&filtro="), with a refresh button.
#include <QDialog>

class QPushButton;
class WebView;

class TfGENEWCRM : public QDialog {
    Q_OBJECT
public:
    explicit TfGENEWCRM(QWidget* parent = nullptr);

    QString UrlWeb;  // the page address; after Iniciar, the address navigated to
    QString Filtro;  // the recipient code; after Iniciar, its scrambled form
    bool EsRefrescarPagina = false;
    WebView* WebBrowser1;
    QPushButton* pbRefrescar;

    // Completes the address and navigates to it; an empty address warns and
    // answers false (the window is then not shown).
    bool Iniciar();

public slots:
    void pbRefrescarClick();
};

// Shows the CRM page of a recipient modally.
void AbrirURLWebCRM(const QString& Url, const QString& CodigoDestinatario);
