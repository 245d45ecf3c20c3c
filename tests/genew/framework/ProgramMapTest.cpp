// The program map files of the working folder.
#include "genew/framework/AjustesArranque.h"
#include "tests/genew/framework/FrameworkFixture.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QImage>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {


// A failed ASSERT leaves this helper but not the calling test, which goes on without the file.
void write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

TEST(ProgramMapTest, LoadsTheThreeListsAndLooksUpByNumber)
{
    FrameworkFixture fx;
    QTemporaryDir dir;
    StartupSettings().DirectorioTrabajo = dir.path() + "/";
    // The first word is dropped, underscores become blanks and the last word is the number, so "#x
    // Ficha_de_Operarios 6210" loads as "Ficha de Operarios=6210". The blank line is skipped.
    write(dir.filePath("TELQAR.MAP"), "#x Ficha_de_Operarios 6210\r\n\r\n#y Primas 100\r\n#z Otra_Ficha 6210\r\n"
                                      "#w Sin_Numero abc\r\n");
    write(dir.filePath("KessarERP.MAP"), "Primas=Ficha de Operarios,Bonos\r\n");
    fx.form->CargarMapasProgramas();
    EXPECT_EQ(s(fx.form->ListaTELQARMAP.Text()),
              "Ficha de Operarios=6210\r\nPrimas=100\r\nOtra Ficha=6210\r\nSin Numero=abc\r\n");
    // Two entries carry 6210; the first in file order wins.
    EXPECT_EQ(s(fx.form->GetEntradaTELQARMAP(6210)), "Ficha de Operarios");
    EXPECT_EQ(s(fx.form->GetEntradaTELQARMAP(100)), "Primas");
    // "abc" counts as 0, so looking up 0 finds that entry, while an unknown number gives an empty
    // text.
    EXPECT_EQ(s(fx.form->GetEntradaTELQARMAP(0)), "Sin Numero");
    EXPECT_EQ(s(fx.form->GetEntradaTELQARMAP(7777)), "");
    EXPECT_EQ(s(fx.form->ListaKessarERPMAP.Values("Primas")), "Ficha de Operarios,Bonos");
    EXPECT_EQ(fx.form->ListaTELQARVDE.Count(), 0);  // missing file: empty list

    // A load that fails, for an empty path or an absent file, must leave the list's previous
    // content alone.
    TStringList untouched({"a"});
    EXPECT_FALSE(fx.form->LoadFromFile(untouched, QString()));
    EXPECT_FALSE(fx.form->LoadFromFile(untouched, dir.filePath("NOHAY.TXT")));
    EXPECT_EQ(untouched.Count(), 1);
    // Here the file exists but holds no picture, so the load fails and the image stays null.
    QImage image;
    EXPECT_FALSE(fx.form->LoadFromFile(image, dir.filePath("KessarERP.MAP")));
    EXPECT_TRUE(image.isNull());
}

TEST(ProgramMapTest, HelpVideos)
{
    FrameworkFixture fx;
    QTemporaryDir dir;
    StartupSettings().DirectorioTrabajo = dir.path() + "/";
    write(dir.filePath("TELQAR.VDE"), "Alta_de_Bonos=videos.example/alta\r\nCalculo=https://videos.example/c\r\n");
    fx.form->CargarMapasProgramas();
    EXPECT_EQ(s(fx.form->GetURLVideoAyuda("Alta_de_Bonos")), "http://videos.example/alta");
    EXPECT_EQ(s(fx.form->GetURLVideoAyuda("Calculo")), "https://videos.example/c");
    QPushButton button;
    // The list has no entry for this video, so the click ends in a message.
    button.setToolTip("Vídeo de ayuda (Otro video)");
    fx.form->MostrarVideoAyuda(&button);
    ASSERT_EQ(fx.user.messages.size(), 1u);
    EXPECT_EQ(s(fx.user.messages[0].text), "¡La URL no es correcta!");
}

}  // namespace
