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
#include "genew/framework/TfGENEINIC_DocumentosWeb.h"
#include "genew/framework/MapasBitsRecursos.h"
#include "platform/data/DBControls.h"
#include "platform/data/DBGrid.h"
#include "platform/data/Fields.h"
#include "platform/widgets/TStatusBar.h"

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
#include <QAbstractButton>
#include <QHeaderView>
#include <QIcon>
#include <QMenuBar>
#include <QRegularExpression>
#include <functional>
#include <QMenu>
#include <QMouseEvent>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>
#include <QListView>
#include <cmath>

namespace {

// A click on the theme's information image (a label, which has no click of
// its own) opens the address the theme's hint names.
class ClicImagenTema final : public QObject {
public:
    using QObject::QObject;

protected:
    // The filter is installed on the image label itself, so Objeto is that widget. The click
    // counts on release, with the left button and only if the pointer is still inside the label;
    // dragging off before letting go cancels it. The event then goes on to the base class, so the
    // label still receives it.
    bool eventFilter(QObject* Objeto, QEvent* Evento) override
    {
        if (Evento->type() == QEvent::MouseButtonRelease) {
            const auto* raton = static_cast<QMouseEvent*>(Evento);
            const auto* imagen = static_cast<QWidget*>(Objeto);
            if (raton->button() == Qt::LeftButton && imagen->rect().contains(raton->position().toPoint()))
                OnImagenQZLClick(Objeto);
        }
        return QObject::eventFilter(Objeto, Evento);
    }
};

struct ColorSistema {
    TColor color;
    const char* nombre;
};
// GetStyleSystemColor looks a colour up in ThemeColorSet by the name given here, so a name must be
// spelled as the theme's colour set spells it.
const ColorSistema coloresSistema[] = {
    {clBtnFace, "clBtnFace"},     {clWindow, "clWindow"},       {clWindowText, "clWindowText"},
    {clHighlight, "clHighlight"}, {clHighlightText, "clHighlightText"}, {clBtnText, "clBtnText"},
    {clBtnShadow, "clBtnShadow"}, {clInfoBk, "clInfoBk"},       {clScrollBar, "clScrollBar"},
};

// This table is searched first; a colour outside it gets whatever name NombreColorVCL gives.
// Callers treat an empty name as a colour the theme cannot replace.
QString nombreColor(TColor c)
{
    for (const ColorSistema& s : coloresSistema)
        if (s.color == c)
            return QString::fromLatin1(s.nombre);
    return NombreColorVCL(c);
}

// ColorToRGB first resolves system colour constants, so the result of GetStyleSystemColor can be
// passed here even when it returned its argument unchanged. A TColor keeps red in its lowest byte,
// the reverse of Qt's order: 0x00FF8000 becomes red 0, green 128, blue 255.
QColor qcolor(TColor c)
{
    const TColor rgb = ColorToRGB(c);
    return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
}

// The menus' drawing: heights by caption and the heading line of a "--"
// item; everything else is the application style's.
class EstiloMenus : public QProxyStyle {
public:
    explicit EstiloMenus(const TfGENEINIC* servicio) : m_servicio(servicio) {}
    QSize sizeFromContents(ContentsType tipo, const QStyleOption* opcion, const QSize& tamano,
                           const QWidget* w) const override
    {
        // The width stays as the application style computed it and only the height is replaced. A
        // real separator is passed on as "-", because its height is chosen by caption in
        // OnMeasureMenuItem.
        QSize t = QProxyStyle::sizeFromContents(tipo, opcion, tamano, w);
        if (tipo == CT_MenuItem && m_servicio)
            if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(opcion))
                t.setHeight(m_servicio->OnMeasureMenuItem(
                    item->menuItemType == QStyleOptionMenuItem::Separator ? QStringLiteral("-") : item->text));
        return t;
    }
    void drawControl(ControlElement elemento, const QStyleOption* opcion, QPainter* p, const QWidget* w) const override
    {
        // Only the item whose text is exactly "--" is drawn here, and the early return keeps the
        // base style from painting the text over the line. Ordinary separators and other items
        // fall through to the base style.
        if (elemento == CE_MenuItem && m_servicio)
            if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(opcion);
                item && item->text == QLatin1String("--")) {
                const QRect r = item->rect;
                p->fillRect(r, item->palette.color(QPalette::Window));
                p->setPen(qcolor(m_servicio->GetStyleSystemColor(clBtnShadow)));
                // OnMeasureMenuItem gives this item a scaled height of 4, so a scaled 2 puts the
                // line about halfway down. Both ends are drawn in by a scaled 10. Change the two
                // heights together.
                const int y = r.top() + m_servicio->ScaleValue(2);
                p->drawLine(r.left() + m_servicio->ScaleValue(10), y, r.left() + r.width() - m_servicio->ScaleValue(10), y);
                return;
            }
        QProxyStyle::drawControl(elemento, opcion, p, w);
    }

private:
    // Not owned. AsignarDrawItem makes the service the parent of this style, so the service
    // outlives it in normal destruction.
    const TfGENEINIC* m_servicio;
};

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

// The first line with this name wins, and the name is case-sensitive, unlike the section header.
// The value is everything after the first "=", so "ThemeFeatures=FontName=Arial" gives
// "FontName=Arial". A missing name and an empty value both return an empty string.
QString valorDe(const QStringList& lineas, const QString& nombre)
{
    for (const QString& l : lineas)
        if (l.section(QLatin1Char('='), 0, 0).trimmed() == nombre)
            return l.section(QLatin1Char('='), 1).trimmed();
    return QString();
}

}  // namespace

QString TfGENEINIC::Tema() const { return StartupSettings().AspectoAplicacion; }

// Stricter than EstiloActivado alone: the themes "Windows" and "Basic", and an empty theme name,
// count as unstyled even with styles switched on. Methods here that test only EstiloActivado
// therefore still run for those themes.
bool TfGENEINIC::EstiloVCLActivo() const
{
    const QString t = Tema();
    return StartupSettings().EstiloActivado() && t != QLatin1String("Windows") && t != QLatin1String("Basic")
           && !t.isEmpty();
}

// A "Styles" folder beside the program wins over the one in the data directory. DirectorioPrograma
// must already end in a separator, since none is added to it, while the data directory gets one if
// needed. The result ends in "/", so callers append file names directly; the fallback folder is
// not checked for existence.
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

// Fills the theme's lists, icon sheet and font name that the other methods read, so it has to run
// before AplicarTemaAplicacion and AsignarIconosTema. With styles off, or if the configuration
// cannot be opened, it returns early and leaves those fields as they were.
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
    // Looks in the theme's own section, then in THEME_Default, then takes the literal given. An
    // empty value in the theme counts as missing and also falls through.
    auto valor = [&](const QString& nombre, const QString& ultimo) {
        QString v = valorDe(tema, nombre);
        if (v.isEmpty())
            v = valorDe(defecto, nombre);
        return v.isEmpty() ? ultimo : v;
    };
    const QString iconSet = valor(QStringLiteral("IconSet"), QStringLiteral("DefaultIconSet"));
    const QString colorSet = valor(QStringLiteral("SectionColorSet"), QStringLiteral("THEME_DEFAULTCOLORSET"));
    // Features and hint text are taken from the theme's own section only, so a theme that lacks
    // them does not inherit those of THEME_Default.
    ThemeFeatures = valorDe(tema, QStringLiteral("ThemeFeatures"));
    ThemeHintText = valorDe(tema, QStringLiteral("ThemeHintText"));
    ThemeColorSet.SetText(lineasSeccion(texto, colorSet).join(QLatin1Char('\n')));
    ThemeIconsList.SetText(lineasSeccion(texto, QStringLiteral("BUTTON_ICONS")).join(QLatin1Char('\n')));
    // Entries without a position are dropped, so that IndexOfName in AsignarIconosTema does not
    // find them and moves on to its next candidate key. The loop runs backwards because a deletion
    // shifts the indexes after it.
    for (int i = ThemeIconsList.Count() - 1; i >= 0; --i)
        if (ThemeIconsList[i].section(QLatin1Char('='), 1).trimmed().isEmpty())
            ThemeIconsList.Delete(i);
    QStringList menu;
    // Turns each line round, from an icon with its captions to a caption with its icon:
    // "mbA=Ventas,Compras," becomes "Ventas=mbA" and "Compras=mbA". The file's order is kept, and
    // it matters, because AsignarIconosTema takes the first caption that fits.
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
    // The sheet is owned through a raw pointer. It is cleared after the delete so that a picture
    // that fails to load leaves null, which AsignarIcono tests, and not a dangling pointer.
    delete ThemeIcons;
    ThemeIcons = nullptr;
    if (!iconos.isNull()) {
        // The icon set is painted over the button face colour, so its transparent parts take that
        // colour and the icons cut from it are opaque. ThemeColorSet must already be filled at
        // this point, or the fill would use the previous set's colour.
        ThemeIcons = new QImage(iconos.size(), QImage::Format_ARGB32);
        ThemeIcons->fill(qcolor(GetStyleSystemColor(clBtnFace)));
        QPainter p(ThemeIcons);
        p.drawImage(0, 0, iconos);
    }
    // The features are a comma-separated list. The 9 is the length of "FontName=", and if the
    // entry is repeated the last one wins.
    for (const QString& l : ThemeFeatures.split(QLatin1Char(',')))
        if (l.trimmed().startsWith(QLatin1String("FontName=")))
            FuenteFrameworkNombre = l.trimmed().mid(9);
    // The shared glyphs in the theme's drawing, where its icon set has them.
    const struct {
        const char* boton;
        QPixmap* bitmap;
    } glifos[] = {
        {"pbSeleccionado", &BMPSeleccionado},
        {"pbDocumentacionElectronicaON", &BMPDocElectronicaON},
        {"pbDocumentacionElectronica", &BMPDocElectronicaOFF},
        {"pbSemaforoROJO", &BMPSemaforoGNEROJO},
        {"pbSemaforoAMBAR", &BMPSemaforoGNEAMBAR},
        {"pbSemaforoVERDE", &BMPSemaforoGNEVERDE},
        {"pbSemaforo", &BMPSemaforo},
        {"pbContextMenuPanelControl", &BMPContextMenuPanelControl},
        {"pbLedVerde", &BMPLedVerdeON},
        {"pbLedAmbar", &BMPLedAmbarON},
        {"pbLedRojo", &BMPLedRojoON},
        {"pbInformacion", &BMPInformacion},
    };
    // AsignarIcono leaves a pixmap untouched when the theme has no icon for it, so the pictures
    // loaded by CargarBitmapsRecursos remain as the fallback. Running that method after this one
    // would overwrite the theme's glyphs.
    for (const auto& g : glifos)
        AsignarIcono(QString::fromLatin1(g.boton), *g.bitmap, QString());
}

// Replaces each shared glyph unconditionally, so it belongs before CargarTemaVisual. BMPSemaforo
// and BMPSemaforoGNEVERDE start from the same resource, yet the theme can set them apart because
// their keys differ.
void TfGENEINIC::CargarBitmapsRecursos()
{
    const struct {
        QPixmap* bitmap;
        const char* recurso;
    } recursos[] = {
        {&BMPSeleccionado, "MANOD"},       {&BMPDocElectronicaON, "DOCEON"},   {&BMPDocElectronicaOFF, "DOCEOFF"},
        {&BMPSemaforo, "GNEVERDE"},        {&BMPSemaforoGNEVERDE, "GNEVERDE"}, {&BMPSemaforoGNEROJO, "GNEROJO"},
        {&BMPSemaforoGNEAMBAR, "GNEAMBAR"}, {&BMPLedVerdeON, "LEDVON"},        {&BMPLedAmbarON, "LEDAON"},
        {&BMPLedRojoON, "LEDRON"},         {&BMPContextMenuPanelControl, "CTXTMENU"},
        {&BMPInformacion, "BTNINFORMACION"},
    };
    for (const auto& r : recursos)
        *r.bitmap = MapaBitsRecurso(QString::fromLatin1(r.recurso));
}

// DestRect is passed by reference and altered for the caller too, even when the bitmap is null and
// nothing is drawn. An OffSet of -1 means the left edge stays where it is.
void TfGENEINIC::DrawBitmapInCanvas(QPainter& Canvas, const QPixmap& Bitmap, QRect& DestRect, int OffSet)
{
    DestRect.setWidth(20);  // the icon's 16 pixels and a margin of 4
    if (OffSet != -1)
        DestRect.setLeft(OffSet);
    if (Bitmap.isNull())
        return;
    // Centres the glyph in the box: 16 by 16 pixels in a box of 20 by 20 start 2 pixels in from
    // the left and the top.
    const QPoint destino(DestRect.left() + (DestRect.width() - Bitmap.width()) / 2,
                         DestRect.top() + (DestRect.height() - Bitmap.height()) / 2);
    // The colour already under the glyph's first pixel fills the box.
    QColor fondo = Canvas.background().color();
    // The position is in the painter's coordinates, while the pixel is read from the device's
    // picture, so the painter's transform has to be applied first.
    const QPoint enDispositivo = Canvas.transform().map(destino);
    // Only images and pixmaps can be read back. For another kind of device lienzo stays null,
    // valid() is false and the painter's background colour is used; the same happens when the
    // position lies outside the picture.
    QImage lienzo;
    if (auto* imagen = dynamic_cast<QImage*>(Canvas.device()))
        lienzo = *imagen;
    else if (auto* pixmap = dynamic_cast<QPixmap*>(Canvas.device()))
        lienzo = pixmap->toImage();
    if (lienzo.valid(enDispositivo))
        fondo = lienzo.pixelColor(enDispositivo);
    Canvas.fillRect(DestRect, fondo);
    // The glyph's bottom-left colour is its transparent colour.
    QImage glifo = Bitmap.toImage().convertToFormat(QImage::Format_ARGB32);
    // The null test above guarantees at least one pixel here. The match is exact and covers the
    // whole glyph, so a glyph whose bottom-left pixel belongs to the drawing would lose that
    // colour everywhere. The conversion to ARGB32 is what allows the rows to be read as QRgb
    // values and to hold transparency.
    const QRgb transparente = glifo.pixel(0, glifo.height() - 1);
    for (int y = 0; y < glifo.height(); ++y) {
        auto* linea = reinterpret_cast<QRgb*>(glifo.scanLine(y));
        for (int x = 0; x < glifo.width(); ++x)
            if (linea[x] == transparente)
                linea[x] = qRgba(0, 0, 0, 0);
    }
    Canvas.drawImage(destino, glifo);
}

// The font is set for every theme, while style, palette and style sheet follow only when
// EstiloVCLActivo holds. It relies on CargarTemaVisual having set the font name and the colours.
// Without a QApplication, as in a console run, nothing is done.
void TfGENEINIC::AplicarTemaAplicacion()
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app)
        return;
    QFont fuente(FuenteFrameworkNombre);
    // The families are tried in order, so text still gets a sensible font where the theme's own is
    // not installed.
    fuente.setFamilies({FuenteFrameworkNombre, QStringLiteral("Noto Sans"), QStringLiteral("DejaVu Sans")});
    fuente.setPointSize(FuenteFrameworkTamano + 1);
    app->setFont(fuente);
    if (!EstiloVCLActivo())
        return;
    app->setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    // Starting from the new style's standard palette keeps sensible colours for the roles not set
    // below. The helper sets the active and inactive groups only, so disabled controls keep
    // Fusion's greyed look.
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
    // The sheet is optional: if it cannot be opened, the palette set above still gives the theme's
    // colours.
    QFile hoja(CarpetaEstilos() + Tema() + QStringLiteral(".vsf"));
    if (hoja.open(QIODevice::ReadOnly))
        app->setStyleSheet(QString::fromUtf8(hoja.readAll()));
}

// Returns the theme's value for a system colour, or the argument itself when styles are inactive,
// the colour has no name, or the set has no entry for it. The result can therefore still be a
// system constant, which must be resolved before its bytes are used, as qcolor does.
int TfGENEINIC::GetStyleSystemColor(int Color) const
{
    const TStartupSettings& s = StartupSettings();
    // This comes before the test for active styles, so window text is black under "Windows",
    // "Basic" or the "SI" setting even with styles off.
    if (Color == clWindowText
        && (s.AnularModalidadCoat == QLatin1String("SI") || Tema() == QLatin1String("Windows") || Tema() == QLatin1String("Basic")))
        return clBlack;
    if (!s.EstiloActivado() || !EstiloVCLActivo())
        return Color;
    const QString nombre = nombreColor(Color);
    const QString valor = nombre.isEmpty() ? QString() : ThemeColorSet.Values(nombre);
    if (valor.isEmpty())
        return Color;
    // A value that is not a readable colour raises an exception, and the control then falls back
    // to the system colour instead of the error reaching the caller.
    try {
        return ColorDeTextoHex(valor);
    } catch (const std::exception&) {
        return Color;
    }
}

// Differs from GetStyleSystemColor in that plain white and black are also translated, to the
// theme's window and window text colours, so fixed colours stay legible on a dark theme. A value
// that cannot be converted gives black here, not the original colour.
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

// Grado is a percentage: 0 keeps the colour and 100 gives black. The bytes are used directly, so
// Color must be a plain RGB value, not a system constant; the top byte is carried over. For
// 0x00FF8040 and 20 the factor is 0.8, so 64, 128 and 255 become 51, 102 and 204, giving
// 0x00CC6633.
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

// Sorted by name, with a line break after every entry including the last. A name is cut at its
// first dot, so "Azul.v2.vsf" is listed as "Azul". Without style files the result is empty.
QString TfGENEINIC::GetListaEstilos() const
{
    QString out;
    for (const QFileInfo& f : QDir(CarpetaEstilos()).entryInfoList({QStringLiteral("*.vsf")}, QDir::Files, QDir::Name))
        out += f.fileName().section(QLatin1Char('.'), 0, 0) + QStringLiteral("\r\n");
    return out;
}

// Link, grid lines and fonts are handled whatever the theme; icons and read-only colours only with
// styles enabled. It works on the children that exist at the time of the call, so controls created
// later need another call.
void TfGENEINIC::ConfigurarAspecto(QWidget* Sender)
{
    if (!Sender)
        return;
    const TStartupSettings& s = StartupSettings();
    if (Sender == MainForm()) {
        if (Tema() != QLatin1String("Basic"))
            if (auto* img = qobject_cast<QWidget*>(BuscarComponente(Sender, QStringLiteral("Image1"), true)))
                img->hide();
        // The link starts hidden in either case; here it only receives its text, and is enabled if
        // there is an address to open.
        if (auto* web = qobject_cast<QLabel*>(BuscarComponente(Sender, QStringLiteral("IrAPaginaWeb"), true))) {
            web->hide();
            web->setText(s.URLAccesoMenuWebDistribuidor);
            web->setEnabled(!s.URLAccesoMenuWebDistribuidor.isEmpty());
        }
    }
    // "PrettyGrid" removes the lines from TDBGrid tables only; other table views keep theirs.
    const bool lineas = !ThemeFeatures.contains(QLatin1String("PrettyGrid"));
    for (QTableView* g : Sender->findChildren<QTableView*>())
        g->setShowGrid(lineas || !qobject_cast<TDBGrid*>(g));
    for (QWidget* w : Sender->findChildren<QWidget*>()) {
        QFont f = w->font();
        // Only these two families are replaced, so a control given another font keeps it. The
        // first also takes the framework's scaled size, while the second keeps its own size.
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
    AsignarIconosTema(Sender);
    // Read-only controls show it by their background.
    const QColor soloLectura = qcolor(GetStyleSystemColor(clInfoBk));
    // Only the Base role changes, the one these controls use behind their text. The read-only
    // state is read once, so a control that switches later keeps its colour until it is set again.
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
        // Tries the theme's picture, for example "AzulBackground.jpg" for a theme "Azul", then the
        // default one, and last a single white pixel, so the label always receives a valid pixmap.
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
        // Places the image 24 pixels from the right edge: in an area 800 wide, a label 32 wide
        // goes to x = 744. adjustSize has to come first, because the label's width enters the sum.
        // The tabbed modes push it down by a further scaled 22.
        QWidget* cliente = info->parentWidget() ? info->parentWidget() : AForm;
        info->move(cliente->width() - info->width() - 24, top);
        // The hand promises a click that opens something: the theme's address.
        info->setCursor(DireccionTema(ThemeHintText).isEmpty() ? Qt::ArrowCursor : Qt::PointingHandCursor);
        // The filter is created as the label's child, so it is destroyed together with it.
        if (!info->findChild<ClicImagenTema*>(QString(), Qt::FindDirectChildrenOnly))
            info->installEventFilter(new ClicImagenTema(info));
        // The hint text is split at "·" and each part becomes one padded line. "Azul·URL...·Nuevo"
        // gives the two lines "Azul" and "Nuevo", since parts beginning with "URL" are not meant
        // for reading. Without any readable line the image is hidden, even if there is an address.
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
    // The label is hidden first and shown only at the very end, so a disabled setting or an
    // unreadable file leaves no old logo on screen.
    Imagen->hide();
    if (!StartupSettings().VisualizarLogoEmpresaEnMenu)
        return;
    QImage logo(Path);
    if (logo.isNull())
        return;
    const QString ext = Path.toUpper();
    // The treatment goes by the file's extension. A PNG is laid on white because it may have
    // transparent parts; BMP and JPG are used as they are.
    if (ext.endsWith(QLatin1String(".PNG"))) {
        QImage fondo(logo.size(), QImage::Format_RGB32);
        fondo.fill(Qt::white);
        QPainter p(&fondo);
        p.drawImage(0, 0, logo);
        logo = fondo;
    } else if (!ext.endsWith(QLatin1String(".BMP")) && !ext.endsWith(QLatin1String(".JPG"))
               && !ext.endsWith(QLatin1String(".JPEG"))) {
        // The conversion gives a format a painter can draw on, which indexed pictures do not. The
        // pen is 2 wide and centred on a rectangle 1 pixel inside the edge, so the frame covers
        // the outermost two pixels without being clipped.
        logo = logo.convertToFormat(QImage::Format_RGB32);
        QPainter p(&logo);
        p.setPen(QPen(qcolor(GetStyleSystemColor(clWindowText)), 2));
        p.drawRect(QRectF(1, 1, logo.width() - 2, logo.height() - 2));
    }
    Imagen->setPixmap(QPixmap::fromImage(logo));
    Imagen->adjustSize();
    Imagen->show();
}

// EstiloMenus asks for each item's height here. "-" is a separator and "--" the heading line;
// other captions get a fixed 22 at the reference DPI and a scaled 18 at other magnifications.
int TfGENEINIC::OnMeasureMenuItem(const QString& Caption) const
{
    if (Caption == QLatin1String("-"))
        return ScaleValue(8);
    if (Caption == QLatin1String("--"))
        return ScaleValue(4);
    const TStartupSettings& s = StartupSettings();
    return s.MagnificacionDPI == s.ReferenceDPI ? 22 : ScaleValue(18);
}

void TfGENEINIC::AsignarDrawItem(QMenu* MenuItem)
{
    if (!MenuItem)
        return;
    // One style object serves all the menus of this service and is found again by its object name.
    // QWidget::setStyle does not take ownership, so the service is made its parent to have it
    // freed.
    auto* estilo = findChild<EstiloMenus*>(QStringLiteral("EstiloMenus"));
    if (!estilo) {
        estilo = new EstiloMenus(this);
        estilo->setObjectName(QStringLiteral("EstiloMenus"));
        estilo->setParent(this);
    }
    QPalette p = MenuItem->palette();
    p.setColor(QPalette::Window, qcolor(GetStyleSystemColor(clBtnFace)));
    p.setColor(QPalette::WindowText, qcolor(GetStyleSystemColor(clWindowText)));
    // Menu text takes the window text colour for this role too, unlike the application palette,
    // where ButtonText comes from clBtnText.
    p.setColor(QPalette::ButtonText, qcolor(GetStyleSystemColor(clWindowText)));
    p.setColor(QPalette::Highlight, qcolor(GetStyleSystemColor(clHighlight)));
    p.setColor(QPalette::HighlightedText, qcolor(GetStyleSystemColor(clHighlightText)));
    MenuItem->setPalette(p);
    MenuItem->setStyle(estilo);
    // Heading lines are disabled so that they cannot be chosen, and submenus are treated
    // recursively. Items or submenus added afterwards are not covered until the method is called
    // again.
    for (QAction* a : MenuItem->actions()) {
        if (a->text() == QLatin1String("--"))
            a->setEnabled(false);
        if (a->menu())
            AsignarDrawItem(a->menu());
    }
}

// The result has red in the lowest byte, as TColor does: red 255, green 128, blue 0 gives
// 0x0080FF. With styles off it is the control's own background; with styles on the class decides,
// and only a tree view still answers from its own palette.
int TfGENEINIC::GetStyleColor(QWidget* Control) const
{
    if (!Control)
        return clBtnFace;
    const QColor propio = Control->palette().color(Control->backgroundRole());
    if (!StartupSettings().EstiloActivado())
        return propio.red() | (propio.green() << 8) | (propio.blue() << 16);
    if (qobject_cast<QLineEdit*>(Control))
        return GetStyleSystemColor(clWindow);
    if (qobject_cast<QTreeView*>(Control)) {
        const QColor c = Control->palette().color(QPalette::Base);
        return c.red() | (c.green() << 8) | (c.blue() << 16);
    }
    if (qobject_cast<QListView*>(Control))
        return GetStyleSystemColor(clWindow);
    return GetStyleSystemColor(clBtnFace);
}

// Only these two font names follow the theme; for any other name the caller's default comes back
// unchanged.
int TfGENEINIC::GetStyleFontColor(const QString& StyleFont, int DefaultColor) const
{
    if (!StartupSettings().EstiloActivado())
        return DefaultColor;
    if (StyleFont == QLatin1String("sfGridItemNormal") || StyleFont == QLatin1String("sfTextLabelNormal"))
        return GetStyleSystemColor(clWindowText);
    return DefaultColor;
}

void TfGENEINIC::SetDBGridStyleColor(TDBGrid* DBGrid, const QString& Opciones)
{
    if (!DBGrid)
        return;
    const bool estilo = StartupSettings().EstiloActivado();
    QPalette p = DBGrid->palette();
    // A case-sensitive search for "ReadOnly" anywhere in the options. The cell background is set
    // with or without styles, but the Button role, meant for the titles, only with them.
    if (Opciones.contains(QLatin1String("ReadOnly"))) {
        p.setColor(QPalette::Base, qcolor(GetStyleSystemColor(clInfoBk)));
        if (estilo)
            p.setColor(QPalette::Button, qcolor(GetStyleSystemColor(clScrollBar)));
    } else {
        p.setColor(QPalette::Base, qcolor(GetStyleSystemColor(clWindow)));
        if (estilo)
            p.setColor(QPalette::Button, qcolor(GetStyleSystemColor(clBtnFace)));
    }
    DBGrid->setPalette(p);
    // The header is a widget of its own, so it is given the palette explicitly.
    DBGrid->horizontalHeader()->setPalette(p);
}

void TfGENEINIC::OnStatusBarDrawPanel(TStatusBar* StatusBar, int Panel, QPainter& Canvas, const QRect& Rect)
{
    // Under the styled look the theme paints the panels itself.
    if (!StatusBar || StartupSettings().EstiloActivado())
        return;
    // Child and normal windows share the button face as background here.
    Canvas.fillRect(Rect, qcolor(GetStyleSystemColor(clBtnFace)));
    Canvas.setPen(StatusBar->palette().color(QPalette::WindowText));
    Canvas.drawText(Rect, Qt::AlignLeft | Qt::AlignTop, StatusBar->PanelText(Panel));
}

// Acts on memo columns only and leaves other cells as already painted. A memo with text shows "
// ->" in the theme's version of red, an empty one " ..." in the current pen.
void TfGENEINIC::DBGridDrawColumnCellStandard(QObject* Sender, QPainter& Canvas, const QRect& Rect, int, TColumn* Column,
                                              const QVariant& Value)
{
    TField* campo = Column ? Column->Field() : nullptr;
    if (!campo || !qobject_cast<TMemoField*>(campo))
        return;
    // The mark replaces the memo's text in the cell.
    if (auto* grid = qobject_cast<QWidget*>(Sender))
        Canvas.fillRect(Rect.adjusted(1, 1, -1, -1), grid->palette().color(QPalette::Base));
    // The same painter may go on to draw further cells, so its pen is put back at the end.
    const QPen anterior = Canvas.pen();
    const bool conTexto = !Value.toString().isEmpty();
    if (conTexto)
        Canvas.setPen(qcolor(GetBetterColor(clRed)));
    // Drawing at a point places the baseline there, hence the added ascent. With a cell top of 100
    // and an ascent of 12 the baseline is at 114, which leaves 2 pixels above the text.
    Canvas.drawText(QPoint(Rect.left(), Rect.top() + 2 + Canvas.fontMetrics().ascent()),
                    conTexto ? QStringLiteral(" ->") : QStringLiteral(" ..."));
    Canvas.setPen(anterior);
}

// The list gives an icon's pixel position in the sheet as "x,y"; "32,48" copies columns 32 to 47
// and rows 48 to 63. Without an entry or a loaded sheet BitMap is left untouched, and callers rely
// on that to keep a fallback or to detect a missing icon.
void TfGENEINIC::AsignarIcono(const QString& NombreBoton, QPixmap& BitMap, const QString&) const
{
    const QString valor = ThemeIconsList.Values(NombreBoton);
    bool okX = false, okY = false;
    int x = valor.section(QLatin1Char(','), 0, 0).trimmed().toInt(&okX);
    int y = valor.section(QLatin1Char(','), 1, 1).trimmed().toInt(&okY);
    if (!okX)
        x = -1;
    if (!okY)
        y = -1;
    if ((x == -1 && y == -1) || !ThemeIcons)
        return;
    BitMap = QPixmap::fromImage(ThemeIcons->copy(x, y, 16, 16));
}

void TfGENEINIC::AsignarIconosTema(QWidget* Form)
{
    if (!Form)
        return;
    for (QAbstractButton* b : Form->findChildren<QAbstractButton*>()) {
        // The prefix decides: "pbx_" buttons keep their own icon, "pb_" buttons lose theirs, and
        // the rest are looked up in the theme. A button without a name cannot be looked up and is
        // skipped.
        const QString nombre = b->objectName();
        if (nombre.isEmpty() || nombre.startsWith(QLatin1String("pbx_")))
            continue;
        if (nombre.startsWith(QLatin1String("pb_"))) {
            b->setIcon(QIcon());
            continue;
        }
        // Tries the full name, then the part before the first underscore, then the general
        // "pbSinImagen". So "pbGrabar_Todo" uses the entry "pbGrabar" if it has none of its own.
        // If no key is found the button keeps its icon.
        QString clave;
        if (ThemeIconsList.IndexOfName(nombre) >= 0)
            clave = nombre;
        else if (ThemeIconsList.IndexOfName(nombre.section(QLatin1Char('_'), 0, 0)) >= 0)
            clave = nombre.section(QLatin1Char('_'), 0, 0);
        else if (ThemeIconsList.IndexOfName(QStringLiteral("pbSinImagen")) >= 0)
            clave = QStringLiteral("pbSinImagen");
        if (clave.isEmpty())
            continue;
        // The grey variant: the key without the digits 2 to 6, then "G".
        QString gris = clave;
        // The numbered variants thus share one grey icon: "pbBuscar3" looks for "pbBuscarG".
        gris.remove(QRegularExpression(QStringLiteral("[2-6]")));
        gris += QLatin1Char('G');
        QPixmap normal, apagado;
        AsignarIcono(clave, normal, QString());
        AsignarIcono(gris, apagado, QString());
        QIcon icono;
        if (!normal.isNull())
            icono.addPixmap(normal, QIcon::Normal);
        // When the theme has no grey icon, Qt derives the disabled look from the normal one.
        if (!apagado.isNull())
            icono.addPixmap(apagado, QIcon::Disabled);
        b->setIcon(icono);
    }
    QMenuBar* menu = nullptr;
    if (Form == MainForm())
        menu = qobject_cast<QMenuBar*>(BuscarComponente(Form, QStringLiteral("MainMenu1"), true));
    if (!menu)
        menu = Form->findChild<QMenuBar*>();
    if (!menu)
        return;
    QAction* aplicaciones = nullptr;
    for (QAction* a : menu->actions())
        if (a->objectName() == QLatin1String("Aplicaciones1"))
            aplicaciones = a;
    // Menu icons go only to what lies under "Aplicaciones1"; a window without that menu is
    // finished here.
    if (!aplicaciones || !aplicaciones->menu())
        return;
    // A std::function, because the lambda has to call itself by name for the submenus.
    std::function<void(QMenu*)> recorrer = [&](QMenu* m) {
        for (QAction* a : m->actions()) {
            if (a->isSeparator())
                continue;
            // The caption is compared without its accelerator mark, and of a caption with " > "
            // only the second part counts: "Ventas > &Facturas" is looked up as "Facturas".
            // Captions starting with "-" are skipped together with any submenu they have.
            QString caption = QString(a->text()).remove(QLatin1Char('&'));
            if (caption.contains(QLatin1String(" > ")))
                caption = caption.section(QStringLiteral(" > "), 1, 1);
            if (caption.startsWith(QLatin1Char('-')))
                continue;
            QString icono;
            // The first list entry that the caption starts with wins, so in the theme file a
            // longer caption must stand before a shorter one that begins it. An item with a
            // submenu uses the variant ending in "3", so "mbA" becomes "mbA3".
            for (int i = 0; i < ThemeMenuIconsList.Count() && icono.isEmpty(); ++i)
                if (caption.startsWith(ThemeMenuIconsList.Names(i)))
                    icono = ThemeMenuIconsList.ValueFromIndex(i) + (a->menu() ? QStringLiteral("3") : QString());
            // The default icon is the same for items with and without a submenu. If the theme
            // lacks that one too, the item keeps the icon it had.
            if (icono.isEmpty())
                icono = QStringLiteral("mbDefault");
            QPixmap imagen;
            AsignarIcono(icono, imagen, QString());
            if (!imagen.isNull())
                a->setIcon(QIcon(imagen));
            if (a->menu())
                recorrer(a->menu());
        }
    };
    recorrer(aplicaciones->menu());
}
