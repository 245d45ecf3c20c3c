#include "genew/dialogs/TfGENEACER.h"

#include "genew/framework/AjustesArranque.h"
#include "genew/framework/TfGENEINIC.h"
#include "genew/framework/TfGENEINIC_DocumentosWeb.h"
#include "genew/framework/Mensajes.h"
#include "genew/helpers/Textos.h"
#include "platform/core/Desktop.h"
#include "platform/core/TDateTime.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

namespace acercade {

QString NombreFabricante() { return QStringLiteral("Brellmoor Software"); }
QString CIFFabricante() { return QStringLiteral("X0000000T"); }
// RemovePath leaves the scheme and host with no trailing slash, so a page path appended to the
// result, as Button1 does, must begin with "/".
QString DireccionWebProducto() { return QUrl(URLDescargaSoporteRemoto).adjusted(QUrl::RemovePath).toString(); }
QString DireccionWebFabricante() { return DireccionWebProducto(); }

std::optional<QColor> ColorFuenteFondo(const QString& ThemeFeatures)
{
    if (!ThemeFeatures.contains(QLatin1String("BackgroundFontColor")))
        return std::nullopt;
    bool ok = false;
    // toInt reads decimal here, so hexadecimal text such as "$FF0000" fails and takes the white
    // fallback.
    const int c = ExtraerTextoEntre(ThemeFeatures, QStringLiteral("BackgroundFontColor="), QStringLiteral(",")).trimmed().toInt(&ok);
    if (!ok)
        return QColor(255, 255, 255);
    // Red is the low byte: 255 gives pure red, while 16711680 (0xFF0000) gives 0, 0, 255, pure
    // blue.
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

QString LineaVersion(const QString& RutaPrograma, const QString& Version, const QDateTime& FechaArchivo)
{
    // Accepts either path separator and is case-sensitive: "/opt/PRAVEL2/bin/x" matches,
    // "/opt/MIPRAVEL/x" does not, because the name must start right after the separator.
    static const QRegularExpression pravel(QStringLiteral("[/\\\\]PRAVEL"));
    const QString edicion = pravel.match(RutaPrograma).hasMatch() ? QStringLiteral("PRAVEL") : QStringLiteral("ERP");
    return QStringLiteral("Kessar ") + edicion + QLatin1Char(' ') + Version + QStringLiteral(" - (") +
           DateTimeToStr(TDateTime::fromQDateTime(FechaArchivo)) + QLatin1Char(')');
}

}  // namespace acercade

TfGENEACER::TfGENEACER(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fGENEACER"));
    setWindowTitle(QStringLiteral("Acerca de..."));
    // The width is measured from the window title, so the title has to be set first.
    setFixedWidth(AnchoParaTitulo());
    auto* v = new QVBoxLayout(this);
    // Labels join the layout as they are created, so the order of these calls is the order on
    // screen from top to bottom.
    auto etiqueta = [this, v](const char* nombre) {
        auto* l = new QLabel(this);
        l->setObjectName(QLatin1String(nombre));
        l->setAlignment(Qt::AlignCenter);
        l->setWordWrap(true);
        v->addWidget(l);
        return l;
    };
    // Kept out of the layout so that it can lie behind the other labels; showEvent gives it its
    // geometry.
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setScaledContents(true);
    Image1->lower();
    LogoKessarERP = etiqueta("LogoKessarERP");
    LogoKessarERP->setText(QStringLiteral("KESSAR"));
    LogoKessarERPDark = etiqueta("LogoKessarERPDark");
    LogoKessarERPDark->setText(QStringLiteral("KESSAR"));
    LogoKessarERPDark->setVisible(false);
    for (QLabel* l : {LogoKessarERP, LogoKessarERPDark})
        l->setToolTip(QStringLiteral("Acceso a la Página Web de KESSAR"));
    NombreProducto = etiqueta("NombreProducto");
    QFont negrita = NombreProducto->font();
    negrita.setBold(true);
    NombreProducto->setFont(negrita);
    Version = etiqueta("Version");
    Copyright = etiqueta("Copyright");
    const QString hint = QStringLiteral("Enviar un mensaje a BRELLMOOR por correo electrónico");
    DireccionEMail = etiqueta("DireccionEMail");
    DireccionEMail->setText(fGENEINIC ? fGENEINIC->DireccionSoporte : QString());
    CIF = etiqueta("CIF");
    CIF->setText(QStringLiteral("CIF: ") + acercade::CIFFabricante());
    ImageLogo = etiqueta("ImageLogo");
    ImageLogo->setText(acercade::NombreFabricante());
    // QLabel has no clicked signal, so the dialog filters these labels' events. A label added here
    // also needs a branch in eventFilter to do anything.
    for (QLabel* l : {DireccionEMail, CIF, ImageLogo, Copyright, LogoKessarERP, LogoKessarERPDark}) {
        l->setCursor(Qt::PointingHandCursor);
        l->installEventFilter(this);
    }
    for (QLabel* l : {DireccionEMail, CIF, ImageLogo})
        l->setToolTip(hint);
    Button1 = new QPushButton(QStringLiteral("Acceso a Soporte Remoto"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    // Enter closes the box; the support page opens on a click only.
    Button1->setAutoDefault(false);
    v->addWidget(Button1);
    connect(Button1, &QPushButton::clicked, this,
            [] { AbrirPaginaWeb(acercade::DireccionWebProducto() + QStringLiteral("/es-ES/Contenido/Index/SoporteRemoto")); });

    // The main window's background picture.
    if (QWidget* principal = parent ? parent->window() : nullptr)
        for (QLabel* l : principal->findChildren<QLabel*>())
            if (l->objectName().compare(QLatin1String("Image1"), Qt::CaseInsensitive) == 0 && !l->pixmap().isNull()) {
                // The recursive search can also find this dialog's own Image1, a descendant of the
                // same window; it is passed over because its pixmap is still null. The first
                // filled match wins.
                Image1->setPixmap(l->pixmap());
                break;
            }
    AplicarTema(fGENEINIC ? fGENEINIC->ThemeFeatures : QString());
    if (StartupSettings().EstiloActivado()) {
        QFont menor = NombreProducto->font();
        menor.setBold(false);
        // One point below the product name, 9 becoming 8; the floor of 1 keeps the size positive,
        // as setPointSizeF requires.
        menor.setPointSizeF(std::max(1.0, NombreProducto->font().pointSizeF() - 1));
        DireccionEMail->setFont(menor);
        Copyright->setFont(menor);
    }
}

void TfGENEACER::AbrirPaginaWeb(const QString& Direccion)
{
    // The callback holds its own copy of the address, so it does not depend on the caller's string
    // still existing when it runs.
    TheDesktop().open(QUrl(Direccion), [Direccion] {
        MensajeAdvertencia(QStringLiteral("¡No hay ningún navegador que pueda abrir la página ") + Direccion +
                           QStringLiteral("!"));
    });
}

// The two parts are independent: a list that asks for no colour leaves the labels' present colour
// alone, even one set by an earlier call, while the logos are switched on every call.
void TfGENEACER::AplicarTema(const QString& ThemeFeatures)
{
    if (const auto color = acercade::ColorFuenteFondo(ThemeFeatures))
        for (QLabel* l : {NombreProducto, Version, DireccionEMail, Copyright, CIF}) {
            // Changing a copy of the label's palette keeps its other colour roles; WindowText is
            // the one a label draws its text with.
            QPalette p = l->palette();
            p.setColor(QPalette::WindowText, *color);
            l->setPalette(p);
        }
    const bool oscuro = ThemeFeatures.contains(QLatin1String("Dark"));
    LogoKessarERP->setVisible(!oscuro);
    LogoKessarERPDark->setVisible(oscuro);
}

void TfGENEACER::showEvent(QShowEvent* e)
{
    const QString programa = QCoreApplication::applicationFilePath();
    Version->setText(acercade::LineaVersion(programa, EtiquetaVersionPrograma(), QFileInfo(programa).lastModified()));
    Copyright->setText(QStringLiteral("© ") + QString::number(QDate::currentDate().year()) + QLatin1Char(' ') +
                       acercade::NombreFabricante());
    // The title and the version line wrap in the narrow box: it grows to hold
    // them at its own width (a plain adjustSize measures them on one wider line,
    // and the wrapped title then runs into the version line).
    if (QLayout* l = layout()) {
        // The texts set above alter the labels' heights, so the layout is brought up to date
        // before it is measured.
        l->activate();
        const int alto = l->hasHeightForWidth() ? l->totalHeightForWidth(width()) : l->totalSizeHint().height();
        setMinimumHeight(alto);
        resize(width(), alto);
    } else {
        adjustSize();
    }
    // Must follow the resize, since rect() has to be the final size for the picture to cover the
    // box.
    Image1->setGeometry(rect());
    QDialog::showEvent(e);
}

int TfGENEACER::AnchoParaTitulo() const
{
    // Title bars draw their caption bold, most of them centred on the whole
    // bar, with the frame's icon and three buttons beside it; a window
    // manager cuts a caption that does not fit in the middle ("Acerca de…  ir
    // Azozuv"), losing the program's name. Qt's title-bar font is the
    // desktop's where the platform tells it, else the application's.
    QFont fuente = QApplication::font("QMdiSubWindowTitleBar");
    fuente.setBold(true);
    const QFontMetrics medida(fuente);
    // With a font height of 16 this is 6 * 24 = 144, so a caption 200 wide gives 344, while one of
    // 80 gives 224 and is raised to 250.
    const int marco = 2 * 3 * (medida.height() + 8);  // three buttons' room on either side of a centred caption
    int ancho = std::max(250, medida.horizontalAdvance(windowTitle()) + marco);
    if (const QScreen* pantalla = screen())
        ancho = std::min(ancho, pantalla->availableGeometry().width());
    return ancho;
}

void TfGENEACER::changeEvent(QEvent* e)
{
    QDialog::changeEvent(e);
    // Set before the box shows, so it opens centred at its width.
    if (e->type() == QEvent::WindowTitleChange)
        setFixedWidth(AnchoParaTitulo());
}

void TfGENEACER::keyPressEvent(QKeyEvent* e)
{
    // QDialog answers Enter by clicking a default button, and this box has none, so accepting is
    // done here. The keypad's Enter counts too, because KeypadModifier is not among the modifiers
    // tested; other keys, Escape included, go on to QDialog.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) &&
        !(e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier))) {
        accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

bool TfGENEACER::eventFilter(QObject* o, QEvent* e)
{
    // Without fGENEINIC a click on the e-mail label matches no branch and does nothing. The
    // release is not consumed here but passed on to the base filter.
    if (e->type() == QEvent::MouseButtonRelease) {
        if (o == DireccionEMail && fGENEINIC)
            fGENEINIC->EnviarEMailASoporte(this);
        else if (o == Copyright || o == CIF || o == ImageLogo)
            AbrirPaginaWeb(acercade::DireccionWebFabricante());
        else if (o == LogoKessarERP || o == LogoKessarERPDark)
            AbrirPaginaWeb(acercade::DireccionWebProducto());
    }
    return QDialog::eventFilter(o, e);
}
