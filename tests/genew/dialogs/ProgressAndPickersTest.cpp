// The progress window and the file picker, without a database.
#include "genew/dialogs/TfGENEPROG.h"
#include "genew/dialogs/VentanasDialogos.h"
#include "genew/framework/Aplicacion.h"
#include "genew/framework/TfGENEINIC.h"
#include "tests/genew/framework/FrameworkFixture.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {


// Exercises the progress window and the file picker through the framework form, with the user's
// answers prepared in advance. The helper looks for the progress window among the top-level
// widgets by object name and returns null when there is none, which is how the first test sees
// that "OFF" has removed it. That test takes the window through opening, a longer message, Esc and
// closing, measuring it against the main window; the second answers the picker's dialog from a
// handler.
TfGENEPROG* progreso()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("fGENEPROG"))
            return qobject_cast<TfGENEPROG*>(w);
    return nullptr;
}

}  // namespace

TEST(ProgressWindow, SizesItselfToTheMessageAboveTheMainWindowsBottom)
{
    InstalarVentanasDialogos();
    FrameworkFixture fx;
    QWidget main;
    main.setGeometry(100, 50, 1000, 700);
    main.show();
    // Larger than the test screen, the main window is brought onto it once
    // painted, as the program's is long before any progress shows.
    QCoreApplication::processEvents();
    SetMainForm(&main);
    fx.form->MensajeProgreso("ON", "Carga de datos", "Cargando...");
    TfGENEPROG* w = progreso();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(s(w->windowTitle()), "Carga de datos");
    EXPECT_EQ(s(w->EditProgreso->text()), "Cargando...");
    EXPECT_EQ(w->width(), 330);
    EXPECT_EQ(w->height(), 78);
    const QRect area = main.frameGeometry();
    // With a frame at 100, 50 of 1000 by 700, x is 100 + 670 / 2 = 435 and y is 50 + 700 - 78 -
    // 150 = 522, which leaves 150 pixels below the window.
    EXPECT_EQ(w->x(), area.left() + (area.width() - 330) / 2);
    EXPECT_EQ(w->y(), area.top() + area.height() - 78 - 150);

    // A wider message widens the window to the message plus 40, still centred.
    const QString largo(120, QLatin1Char('W'));
    fx.form->MensajeProgreso("", "", largo);
    // Measured with the label's own font, so the expected width holds whatever font the machine
    // has.
    const int ancho = w->EditProgreso->fontMetrics().horizontalAdvance(largo) + 40;
    EXPECT_GT(ancho, 330);
    EXPECT_EQ(w->width(), ancho);
    EXPECT_EQ(w->x(), area.left() + (area.width() - ancho) / 2);

    // Esc asks whether the listing goes on: "SI" goes on, "NO" cancels it.
    for (const char* respuesta : {"NO", "SI"}) {
        // "NO" comes first, so that the "SI" pass also shows the flag being cleared again.
        fx.user.answer("C", respuesta);
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(w, &esc);
        EXPECT_EQ(fx.form->CancelarProceso, std::string(respuesta) == "NO") << respuesta;
    }
    EXPECT_EQ(s(fx.user.messages.back().text),
              "El listado será cancelado a continuación. ¿Desea continuar con el listado?");
    EXPECT_EQ(s(fx.user.messages.back().defaultValue), "NO");

    fx.form->MensajeProgreso("OFF", "", "");
    EXPECT_EQ(progreso(), nullptr);
    // main is a local of this test, so the pointer to it must be withdrawn before it goes out of
    // scope.
    SetMainForm(nullptr);
    EXPECT_TRUE(fx.user.unexpected.isEmpty()) << s(fx.user.unexpected.join("\n"));
}

TEST(FilePicker, ModesCaptionAndTheChosenPath)
{
    FrameworkFixture fx;
    QTemporaryDir dir;
    struct Case {
        const char* opciones;
        QFileDialog::FileMode modo;
        bool ocultos;
    };
    const Case cases[] = {
        {"Carpetas", QFileDialog::Directory, false},
        {"Archivos,Ocultos", QFileDialog::ExistingFile, true},
    };
    for (const Case& c : cases) {
        // The handler runs inside DlgAbrirArchivo, in place of the user. It captures c and dir by
        // reference, so it has to be used up within the same pass.
        fx.user.dialog([&](QDialog& d) {
            auto& f = dynamic_cast<QFileDialog&>(d);
            EXPECT_EQ(s(f.windowTitle()), "Elija");
            EXPECT_EQ(s(f.labelText(QFileDialog::Accept)), "Seleccionar");
            EXPECT_EQ(f.fileMode(), c.modo) << c.opciones;
            EXPECT_EQ(bool(f.filter() & QDir::Hidden), c.ocultos) << c.opciones;
            EXPECT_EQ(s(f.directory().absolutePath()), s(dir.path()));
            f.selectFile(dir.path() + "/a.txt");
            return int(QDialog::Accepted);
        });
        // carpeta goes in as the starting folder and comes back as the chosen path, so it is set
        // afresh for each case.
        QString carpeta = dir.path();
        EXPECT_TRUE(fx.form->DlgAbrirArchivo("Elija", carpeta, c.opciones));
        EXPECT_TRUE(carpeta.startsWith(dir.path())) << s(carpeta);
    }
    // Cancelled: false, the folder as it was.
    fx.user.dialog([](QDialog&) { return int(QDialog::Rejected); });
    QString carpeta = dir.path();
    EXPECT_FALSE(fx.form->DlgAbrirArchivo("Elija", carpeta, "Carpetas"));
    EXPECT_EQ(s(carpeta), s(dir.path()));
}
