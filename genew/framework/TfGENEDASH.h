#pragma once
// The user's dashboard fGENEDASH ("Mi Dashboard"): a child window holding web
// panels the user arranges by docking, each a title over a page. The panels
// come from "CfgMiDashboardDefault" of the user's section of the suite INI
// file (title, "|" and address, entries ended by "·"); the arrangement is
// kept in "CfgMiDashboard" as the dock layout in hexadecimal.
#include <QStringList>
#include <QWidget>

class QDockWidget;
class QLabel;
class QMainWindow;
class WebView;

class TfGENEDASH : public QWidget {
    Q_OBJECT
public:
    explicit TfGENEDASH(QWidget* parent = nullptr);
    ~TfGENEDASH() override;

    QMainWindow* MainDockSite;
    QStringList ListaVParts;  // the entries, title "|" address
    QList<QDockWidget*> VParts;
    QList<QLabel*> Labels;
    QList<WebView*> WebBrowsers;

    // Builds the panels from the INI file and restores the stored layout.
    void CargarConfiguracion();
    // Writes the layout to the INI file at once.
    void GuardarConfiguracion();
    // The address of an entry.
    QString DireccionPanel(int Indice) const;

public slots:
    void AbrirMiDashboardClick(QObject* Sender = nullptr);
    void CerrarMiDashboardClick(QObject* Sender = nullptr);
    void GuardarConfiguracionActualMiDashboardClick(QObject* Sender = nullptr);
    void OcultarMiDashboardClick(QObject* Sender = nullptr);
    void MostrarMiDashboardClick(QObject* Sender = nullptr);
    void RestablecerConfiguracionPreviaMiDashboardClick(QObject* Sender = nullptr);
    // A panel's title: its browser goes back to the entry's address.
    void LabelClick(QObject* Sender);

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void LiberarPaneles();
    // The window the user sees: the child-area frame, or this one alone.
    QWidget* Marco();
    bool m_cargado = false;
};
