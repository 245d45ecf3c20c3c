// The about box: the theme's label colour and logo, the edition by the
// program's path with the program file's date in the program's format, and
// the copyright year by the clock.
#include "genew/dialogs/TfGENEACER.h"

#include <QCoreApplication>
#include <QLabel>
#include <gtest/gtest.h>

namespace {

TEST(AboutBox, LabelColourFromTheThemeFeatures)
{
    struct Caso {
        const char* rasgos;
        std::optional<QColor> color;
    } casos[] = {
        {"Dark,BackgroundFontColor=255,Other", QColor(255, 0, 0)},
        {"BackgroundFontColor=abc,", QColor(255, 255, 255)},
        {"BackgroundFontColor=16711680,", QColor(0, 0, 255)},
        {"Dark", std::nullopt},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(acercade::ColorFuenteFondo(QString::fromLatin1(c.rasgos)), c.color) << c.rasgos;
}

TEST(AboutBox, EditionFollowsTheProgramPath)
{
    const QDateTime fecha(QDate(2026, 3, 1), QTime(9, 30));
    struct Caso {
        const char* ruta;
        const char* inicio;
    } casos[] = {
        {"/opt/PRAVEL/voskelt", "Kessar PRAVEL 1.0 - ("},
        {"/opt/bin/PRAVEL2", "Kessar PRAVEL 1.0 - ("},
        {"C:\\PRAVEL\\KessarERP.exe", "Kessar PRAVEL 1.0 - ("},
        {"/opt/voskelt/bin/voskelt", "Kessar ERP 1.0 - ("},
        {"/opt/xPRAVEL/voskelt", "Kessar ERP 1.0 - ("},
    };
    for (const Caso& c : casos)
        EXPECT_TRUE(acercade::LineaVersion(QString::fromLatin1(c.ruta), "1.0", fecha).startsWith(QLatin1String(c.inicio)))
            << c.ruta;
    // The file's date as the program writes dates, whatever the machine's
    // language: never "1 Mar 2026".
    EXPECT_EQ(acercade::LineaVersion("/opt/voskelt/bin/voskelt", "1.0", fecha).toStdString(),
              "Kessar ERP 1.0 - (01/03/2026 09:30:00)");
}

TEST(AboutBox, DarkThemesShowTheDarkLogoAndTheYearIsTodays)
{
    TfGENEACER acerca;
    acerca.AplicarTema(QStringLiteral("Dark,BackgroundFontColor=255,"));
    EXPECT_TRUE(acerca.LogoKessarERP->isHidden());
    EXPECT_FALSE(acerca.LogoKessarERPDark->isHidden());
    EXPECT_EQ(acerca.NombreProducto->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    acerca.AplicarTema(QString());
    EXPECT_FALSE(acerca.LogoKessarERP->isHidden());
    acerca.show();
    EXPECT_TRUE(acerca.Copyright->text().contains(QString::number(QDate::currentDate().year())));
    EXPECT_TRUE(acerca.Version->text().startsWith(QLatin1String("Kessar ERP ")));
    EXPECT_EQ(acerca.width(), 250);
}

TEST(AboutBox, ALongTitleWrapsAboveTheVersionLine)
{
    TfGENEACER acerca;
    acerca.NombreProducto->setText(
        QStringLiteral("Kessar ERP - Control de Primas, Producción y Presencia de la Planta de Montaje Norte"));
    acerca.show();
    QCoreApplication::processEvents();
    // Every line shows whole at its height for the box's width, and the title
    // ends before the version line starts.
    for (QLabel* l : {acerca.NombreProducto, acerca.Version, acerca.Copyright})
        EXPECT_GE(l->height(), l->heightForWidth(l->width())) << l->objectName().toStdString();
    EXPECT_LE(acerca.NombreProducto->geometry().bottom(), acerca.Version->geometry().top());
    const QString carpeta = qEnvironmentVariable("VOSKELT_CAPTURAS");
    if (!carpeta.isEmpty())
        acerca.grab().save(carpeta + QStringLiteral("/acerca.png"));
}

}  // namespace
