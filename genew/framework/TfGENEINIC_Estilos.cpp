// The look of the program: the theme's configuration ("Styles/ThemesConfig.ini"),
// its colours as the application's palette and style sheet, the colours a
// control gets, the look applied to every window, the main window's
// background and the company logo.
//
// A theme's style file ("<theme>.vsf" in "Styles") is a Qt style sheet; its
// colour set in ThemesConfig.ini gives the palette.
#include "genew/helpers/Colores.h"
#include "genew/helpers/Sistema.h"
#include "genew/helpers/Textos.h"
#include "genew/framework/Aplicacion.h"
#include "genew/framework/AjustesArranque.h"
#include "genew/framework/TfGENEINIC.h"
#include "platform/data/DBControls.h"
#include "platform/data/DBGrid.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QStyle>
#include <QStyleFactory>
#include <QTableView>
#include <QTreeView>
#include <cmath>

namespace {

struct ColorSistema {
    TColor color;
    const char* nombre;
};
const ColorSistema coloresSistema[] = {
    {clBtnFace, "clBtnFace"},     {clWindow, "clWindow"},       {clWindowText, "clWindowText"},
    {clHighlight, "clHighlight"}, {clHighlightText, "clHighlightText"}, {clBtnText, "clBtnText"},
    {clBtnShadow, "clBtnShadow"}, {clInfoBk, "clInfoBk"},       {clScrollBar, "clScrollBar"},
};

QString nombreColor(TColor c)
{
    for (const ColorSistema& s : coloresSistema)
        if (s.color == c)
            return QString::fromLatin1(s.nombre);
    return NombreColorVCL(c);
}

QColor qcolor(TColor c)
{
    const TColor rgb = ColorToRGB(c);
    return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
}

// The lines of a section of an INI text, up to the next "[".
QStringList lineasSeccion(const QString& texto, const QString& seccion)
{
    QStringList out;
    bool dentro = false;
    const QString cabecera = QLatin1Char('[') + seccion + QLatin1Char(']');
    for (const QString& linea : texto.split(QLatin1Char('\n'))) {
        const QString l = linea.trimmed();
        if (l.startsWith(QLatin1Char('['))) {
            if (dentro)
                break;
            dentro = l.compare(cabecera, Qt::CaseInsensitive) == 0;
            continue;
        }
        if (dentro && !l.isEmpty())
            out << l;
    }
    return out;
}

QString valorDe(const QStringList& lineas, const QString& nombre)
{
    for (const QString& l : lineas)
        if (l.section(QLatin1Char('='), 0, 0).trimmed() == nombre)
            return l.section(QLatin1Char('='), 1).trimmed();
    return QString();
}

}  // namespace

QString TfGENEINIC::Tema() const { return StartupSettings().AspectoAplicacion; }

bool TfGENEINIC::EstiloVCLActivo() const
{
    const QString t = Tema();
    return StartupSettings().EstiloActivado() && t != QLatin1String("Windows") && t != QLatin1String("Basic")
           && !t.isEmpty();
}

QString TfGENEINIC::CarpetaEstilos() const
{
    const TStartupSettings& s = StartupSettings();
    const QString junto = s.DirectorioPrograma + QStringLiteral("Styles/");
    if (!s.DirectorioPrograma.isEmpty() && QFileInfo(junto).isDir())
        return junto;
    QString datos = s.DirectorioDatosPrograma;
    if (!datos.isEmpty() && !datos.endsWith(QLatin1Char('/')))
        datos += QLatin1Char('/');
    return datos + QStringLiteral("Styles/");
}

void TfGENEINIC::CargarTemaVisual()
{
    if (!StartupSettings().EstiloActivado())
        return;
    QFile f(CarpetaEstilos() + QStringLiteral("ThemesConfig.ini"));
    if (!f.open(QIODevice::ReadOnly))
        return;
    const QString texto = QString::fromUtf8(f.readAll()).replace(QLatin1String("\r\n"), QLatin1String("\n"));
    const QStringList tema = lineasSeccion(texto, QStringLiteral("THEME_") + Tema());
    const QStringList defecto = lineasSeccion(texto, QStringLiteral("THEME_Default"));
    auto valor = [&](const QString& nombre, const QString& ultimo) {
        QString v = valorDe(tema, nombre);
        if (v.isEmpty())
            v = valorDe(defecto, nombre);
        return v.isEmpty() ? ultimo : v;
    };
    const QString iconSet = valor(QStringLiteral("IconSet"), QStringLiteral("DefaultIconSet"));
    const QString colorSet = valor(QStringLiteral("SectionColorSet"), QStringLiteral("THEME_DEFAULTCOLORSET"));
    ThemeFeatures = valorDe(tema, QStringLiteral("ThemeFeatures"));
    ThemeHintText = valorDe(tema, QStringLiteral("ThemeHintText"));
    ThemeColorSet.SetText(lineasSeccion(texto, colorSet).join(QLatin1Char('\n')));
    ThemeIconsList.SetText(lineasSeccion(texto, QStringLiteral("BUTTON_ICONS")).join(QLatin1Char('\n')));
    for (int i = ThemeIconsList.Count() - 1; i >= 0; --i)
        if (ThemeIconsList[i].section(QLatin1Char('='), 1).trimmed().isEmpty())
            ThemeIconsList.Delete(i);
    QStringList menu;
    for (const QString& l : lineasSeccion(texto, QStringLiteral("MENUBUTTONS"))) {
        const QString icono = l.section(QLatin1Char('='), 0, 0).trimmed();
        QString fragmentos = l.section(QLatin1Char('='), 1);
        if (fragmentos.endsWith(QLatin1Char(',')))
            fragmentos.chop(1);
        for (const QString& frag : fragmentos.split(QLatin1Char(','), Qt::SkipEmptyParts))
            menu << frag.trimmed() + QLatin1Char('=') + icono;
    }
    ThemeMenuIconsList.SetText(menu.join(QLatin1Char('\n')));
    QImage iconos(CarpetaEstilos() + iconSet + QStringLiteral(".png"));
    delete ThemeIcons;
    ThemeIcons = nullptr;
    if (!iconos.isNull()) {
        ThemeIcons = new QImage(iconos.size(), QImage::Format_ARGB32);
        ThemeIcons->fill(qcolor(GetStyleSystemColor(clBtnFace)));
        QPainter p(ThemeIcons);
        p.drawImage(0, 0, iconos);
    }
    for (const QString& l : ThemeFeatures.split(QLatin1Char(',')))
        if (l.trimmed().startsWith(QLatin1String("FontName=")))
            FuenteFrameworkNombre = l.trimmed().mid(9);
}

void TfGENEINIC::AplicarTemaAplicacion()
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app)
        return;
    QFont fuente(FuenteFrameworkNombre);
    fuente.setFamilies({FuenteFrameworkNombre, QStringLiteral("Noto Sans"), QStringLiteral("DejaVu Sans")});
    fuente.setPointSize(FuenteFrameworkTamano + 1);
    app->setFont(fuente);
    if (!EstiloVCLActivo())
        return;
    app->setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QPalette p = app->style()->standardPalette();
    auto poner = [&](QPalette::ColorRole rol, TColor c) {
        const QColor q = qcolor(GetStyleSystemColor(c));
        p.setColor(QPalette::Active, rol, q);
        p.setColor(QPalette::Inactive, rol, q);
    };
    poner(QPalette::Window, clBtnFace);
    poner(QPalette::Button, clBtnFace);
    poner(QPalette::Base, clWindow);
    poner(QPalette::AlternateBase, clBtnFace);
    poner(QPalette::WindowText, clWindowText);
    poner(QPalette::Text, clWindowText);
    poner(QPalette::ButtonText, clBtnText);
    poner(QPalette::Highlight, clHighlight);
    poner(QPalette::HighlightedText, clHighlightText);
    poner(QPalette::ToolTipBase, clInfoBk);
    poner(QPalette::ToolTipText, clWindowText);
    app->setPalette(p);
    QFile hoja(CarpetaEstilos() + Tema() + QStringLiteral(".vsf"));
    if (hoja.open(QIODevice::ReadOnly))
        app->setStyleSheet(QString::fromUtf8(hoja.readAll()));
}

int TfGENEINIC::GetStyleSystemColor(int Color) const
{
    const TStartupSettings& s = StartupSettings();
    if (Color == clWindowText
        && (s.AnularModalidadCoat == QLatin1String("SI") || Tema() == QLatin1String("Windows") || Tema() == QLatin1String("Basic")))
        return clBlack;
    if (!s.EstiloActivado() || !EstiloVCLActivo())
        return Color;
    const QString nombre = nombreColor(Color);
    const QString valor = nombre.isEmpty() ? QString() : ThemeColorSet.Values(nombre);
    if (valor.isEmpty())
        return Color;
    try {
        return ColorDeTextoHex(valor);
    } catch (const std::exception&) {
        return Color;
    }
}

int TfGENEINIC::GetBetterColor(int Color) const
{
    const TStartupSettings& s = StartupSettings();
    if (Color == clWindowText
        && (s.AnularModalidadCoat == QLatin1String("SI") || Tema() == QLatin1String("Windows") || Tema() == QLatin1String("Basic")))
        return clBlack;
    if (!s.EstiloActivado())
        return Color;
    if (Color == clWhite)
        return GetStyleSystemColor(clWindow);
    if (Color == clBlack)
        return GetStyleSystemColor(clWindowText);
    const QString nombre = nombreColor(Color);
    if (nombre.isEmpty())
        return Color;
    try {
        return ColorDeTextoHex(ThemeColorSet.Values(nombre));
    } catch (const std::exception&) {
        return clBlack;
    }
}

int TfGENEINIC::OscurecerColor(int Color, int Grado)
{
    const double factor = 1.0 - Grado / 100.0;
    int out = Color & 0xFF000000;
    for (int desplazamiento : {0, 8, 16}) {
        const double v = ((Color >> desplazamiento) & 0xFF) * factor;
        // Half to even, as the platform's rounding of a floating value does.
        const int r = std::clamp(int(std::nearbyint(v)), 0, 255);
        out |= r << desplazamiento;
    }
    return out;
}

QString TfGENEINIC::GetListaEstilos() const
{
    QString out;
    for (const QFileInfo& f : QDir(CarpetaEstilos()).entryInfoList({QStringLiteral("*.vsf")}, QDir::Files, QDir::Name))
        out += f.fileName().section(QLatin1Char('.'), 0, 0) + QStringLiteral("\r\n");
    return out;
}

void TfGENEINIC::ConfigurarAspecto(QWidget* Sender)
{
    if (!Sender)
        return;
    const TStartupSettings& s = StartupSettings();
    if (Sender == MainForm()) {
        if (Tema() != QLatin1String("Basic"))
            if (auto* img = qobject_cast<QWidget*>(BuscarComponente(Sender, QStringLiteral("Image1"), true)))
                img->hide();
        if (auto* web = qobject_cast<QLabel*>(BuscarComponente(Sender, QStringLiteral("IrAPaginaWeb"), true))) {
            web->hide();
            web->setText(s.URLAccesoMenuWebDistribuidor);
            web->setEnabled(!s.URLAccesoMenuWebDistribuidor.isEmpty());
        }
    }
    const bool lineas = !ThemeFeatures.contains(QLatin1String("PrettyGrid"));
    for (QTableView* g : Sender->findChildren<QTableView*>())
        g->setShowGrid(lineas || !qobject_cast<TDBGrid*>(g));
    for (QWidget* w : Sender->findChildren<QWidget*>()) {
        QFont f = w->font();
        if (f.family() == QLatin1String("MS Sans Serif")) {
            f.setFamily(FuenteFrameworkNombre);
            f.setPointSize(ScaleValue(FuenteFrameworkTamano));
            w->setFont(f);
        } else if (f.family() == QLatin1String("MS Reference Sans Serif")) {
            f.setFamily(FuenteFrameworkNombre);
            w->setFont(f);
        }
    }
    if (!s.EstiloActivado())
        return;
    // Read-only controls show it by their background.
    const QColor soloLectura = qcolor(GetStyleSystemColor(clInfoBk));
    auto marcar = [&](QWidget* w) {
        QPalette p = w->palette();
        p.setColor(QPalette::Base, soloLectura);
        w->setPalette(p);
    };
    for (QWidget* w : Sender->findChildren<QWidget*>()) {
        if (auto* g = qobject_cast<TDBGrid*>(w); g && g->ReadOnly())
            marcar(g);
        else if (auto* e = qobject_cast<QLineEdit*>(w); e && e->isReadOnly())
            marcar(e);
        else if (auto* m = qobject_cast<QPlainTextEdit*>(w); m && m->isReadOnly())
            marcar(m);
    }
}

void TfGENEINIC::AsignarBackgroundTema(QWidget* AForm)
{
    if (!AForm || Tema() == QLatin1String("Basic"))
        return;
    const TStartupSettings& s = StartupSettings();
    if (auto* image1 = qobject_cast<QLabel*>(BuscarComponente(AForm, QStringLiteral("Image1"), true))) {
        QPixmap fondo(CarpetaEstilos() + (s.EstiloActivado() ? Tema() + QStringLiteral("Background.jpg")
                                                              : QStringLiteral("DefaultBackground.jpg")));
        if (fondo.isNull())
            fondo.load(CarpetaEstilos() + QStringLiteral("DefaultBackground.jpg"));
        if (fondo.isNull()) {
            fondo = QPixmap(1, 1);
            fondo.fill(Qt::white);
        }
        image1->setPixmap(fondo);
        // The child area shows the background behind the windows.
        if (fondo.width() > 1)
            if (QMdiArea* mdi = AForm->findChild<QMdiArea*>())
                mdi->setBackground(QBrush(fondo));
    }
    if (auto* info = qobject_cast<QLabel*>(BuscarComponente(AForm, QStringLiteral("ImagenQZL"), true))) {
        info->setObjectName(QStringLiteral("InfoTheme"));
        info->setPixmap(AForm->style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
        info->adjustSize();
        const QString modo = s.ModalidadInterfazOperativa;
        int top = 24;
        if (modo == QLatin1String("Tabulada") || modo == QLatin1String("Auto"))
            top += ScaleValue(22);
        QWidget* cliente = info->parentWidget() ? info->parentWidget() : AForm;
        info->move(cliente->width() - info->width() - 24, top);
        info->setCursor(Qt::PointingHandCursor);
        QString hint = QStringLiteral("\r\n");
        int lineas = 0;
        for (const QString& l : ThemeHintText.split(QStringLiteral("·"), Qt::SkipEmptyParts)) {
            if (l.startsWith(QLatin1String("URL")))
                continue;
            hint += QStringLiteral("  ") + l + QStringLiteral("  \r\n");
            ++lineas;
        }
        info->setToolTip(hint);
        info->setVisible(lineas > 0);
    }
}

void TfGENEINIC::AsignarLogoEmpresa(QLabel* Imagen, const QString& Path)
{
    if (!Imagen)
        return;
    if (Path.isEmpty() || !QFileInfo::exists(Path)) {
        Imagen->hide();
        return;
    }
    Imagen->hide();
    if (!StartupSettings().VisualizarLogoEmpresaEnMenu)
        return;
    QImage logo(Path);
    if (logo.isNull())
        return;
    const QString ext = Path.toUpper();
    if (ext.endsWith(QLatin1String(".PNG"))) {
        QImage fondo(logo.size(), QImage::Format_RGB32);
        fondo.fill(Qt::white);
        QPainter p(&fondo);
        p.drawImage(0, 0, logo);
        logo = fondo;
    } else if (!ext.endsWith(QLatin1String(".BMP")) && !ext.endsWith(QLatin1String(".JPG"))
               && !ext.endsWith(QLatin1String(".JPEG"))) {
        logo = logo.convertToFormat(QImage::Format_RGB32);
        QPainter p(&logo);
        p.setPen(QPen(qcolor(GetStyleSystemColor(clWindowText)), 2));
        p.drawRect(QRectF(1, 1, logo.width() - 2, logo.height() - 2));
    }
    Imagen->setPixmap(QPixmap::fromImage(logo));
    Imagen->adjustSize();
    Imagen->show();
}
