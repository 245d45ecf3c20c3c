#pragma once
// The web-browser window fGENEWEBB ("Explorador Web"): a page of the program's
// folders or of the web shown in a text browser, with an address field and
// buttons in its control panel. Pages that need scripts are offered to the
// desktop's browser.
#include <QDialog>
#include <QUrl>

class QLineEdit;
class QPushButton;
class QTextBrowser;

class TfGENEWEBB : public QDialog {
    Q_OBJECT
public:
    explicit TfGENEWEBB(QWidget* parent = nullptr);

    QWidget* PanelControl;
    QLineEdit* URL;  // the address field
    QPushButton* BotonIr;
    QPushButton* BotonAtras;
    QPushButton* BotonNavegador;
    QTextBrowser* WebBrowser;

    // Shows an address: a local file or folder path, a file:// address, or
    // an http(s) page fetched and shown as HTML (a failure is shown as a
    // page that says why). Other schemes go to the desktop.
    void Navegar(const QString& Direccion);
    // The address shown and the reason when the last page could not be shown.
    QUrl DireccionActual() const { return m_actual; }
    QString UltimoError() const { return m_error; }
    // How long a web page may take to arrive.
    int LimiteDescargaMs = 30000;

public slots:
    // Navigates to the address in the field.
    void Ir();
    void Atras();
    void AbrirEnNavegador();

private:
    void Mostrar(const QUrl& Url, bool Historial);
    void MostrarError(const QUrl& Url, const QString& Motivo);
    QUrl m_actual;
    QString m_error;
    QList<QUrl> m_historial;
};
