#pragma once
// The web-browser window fGENEWEBB ("Explorador Web"): a page of the web or
// of this machine in the program's browser control (its scripts run where
// the program installed the web engine), with the address box and the "Ir",
// "Anterior" and "Siguiente" buttons in its control panel.
#include <QDialog>
#include <QUrl>

class QLineEdit;
class QPushButton;
class WebView;

class TfGENEWEBB : public QDialog {
    Q_OBJECT
public:
    explicit TfGENEWEBB(QWidget* parent = nullptr);

    QWidget* PanelControl;
    QLineEdit* URL;  // the address box, "http://" at creation
    QPushButton* pbAplicar;
    QPushButton* pbAnterior;
    QPushButton* pbSiguiente;
    WebView* WebBrowser1;

    // Shows an address: a path of this machine is opened as a file, any
    // other text as an address (a scheme is added when it has none).
    void Navegar(const QString& Direccion);
    QUrl DireccionActual() const;
    // Why the last page could not be shown (empty when it was).
    QString UltimoError() const;

public slots:
    // Navigates to the address in the box.
    void Ir();
    void pbAnteriorClick();
    void pbSiguienteClick();
};
