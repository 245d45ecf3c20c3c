#pragma once
// The about box: the program's title and release over the main window's
// picture, with the maker's and the product family's links.
#include <QColor>
#include <QDateTime>
#include <QDialog>
#include <optional>

class QLabel;
class QPushButton;

namespace acercade {

// The fixed texts of this build.
QString NombreFabricante();
QString CIFFabricante();
QString DireccionWebFabricante();
QString DireccionWebProducto();

// The labels' colour a theme's feature list asks for ("BackgroundFontColor="
// up to the next ",", a Delphi colour number, blue in the high byte);
// white when it cannot be read; none when the list does not ask.
std::optional<QColor> ColorFuenteFondo(const QString& ThemeFeatures);
// "Kessar " + edition + " " + release + " - (" + the file's date and time + ")";
// the edition is PRAVEL when the program's path holds a folder or file
// beginning with PRAVEL.
QString LineaVersion(const QString& RutaPrograma, const QString& Version, const QDateTime& FechaArchivo);

}  // namespace acercade

class TfGENEACER : public QDialog {
    Q_OBJECT
public:
    explicit TfGENEACER(QWidget* parent = nullptr);

    QLabel* Image1 = nullptr;
    QLabel* NombreProducto = nullptr;
    QLabel* Version = nullptr;
    QLabel* Copyright = nullptr;
    QLabel* DireccionEMail = nullptr;
    QLabel* CIF = nullptr;
    QLabel* ImageLogo = nullptr;
    QLabel* LogoKessarERP = nullptr;
    QLabel* LogoKessarERPDark = nullptr;
    QPushButton* Button1 = nullptr;

    // Takes the theme's colours and logo (called at creation; public so that
    // a test can give another feature list).
    void AplicarTema(const QString& ThemeFeatures);

protected:
    // The page on the desktop's browser; told when there is none.
    static void AbrirPaginaWeb(const QString& Direccion);
    void showEvent(QShowEvent* e) override;
    // The caption the caller gives ("Acerca de Kessar ERP - " and the
    // program's name) sets the box's width.
    void changeEvent(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    // 250, or wider to show the caption whole in the title bar with the
    // frame's buttons on either side; never wider than the screen.
    int AnchoParaTitulo() const;
};
