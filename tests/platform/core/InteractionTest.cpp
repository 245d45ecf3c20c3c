/*
 * Exercises the ways the program talks to its user: messages, dialogs, file choice and printing.
 * ScopedInteraction makes a scripted user the one that Interaction() returns, so the code under
 * test asks as usual and gets queued answers. The other tests use real Qt widgets: the plain
 * message box, the save dialog and the print dialog. Some of them change HOME and the working
 * directory, which belong to the whole process and must be put back at the end.
 */
#include "platform/core/FileFilters.h"
#include "platform/core/Interaction.h"
#include "tests/platform/report/ReportTools.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <QDialog>
#include <gtest/gtest.h>

namespace {

TEST(Interaction, ScriptedAnswersInOrderAndLogsEverything)
{
    ScriptedInteraction user;
    ScopedInteraction use(user);
    user.answer("C", "SI").answer("P", "clave").file("/tmp/x.pdf");
    EXPECT_EQ(Interaction().message({"I", "Información", "hola", {}, {}}).toStdString(), "");
    EXPECT_EQ(Interaction().message({"M", "", "caja", {}, {}}).toStdString(), "");
    EXPECT_EQ(Interaction().message({"C", "Confirmar", "¿Seguro?", {}, "NO"}).toStdString(), "SI");
    EXPECT_EQ(Interaction().message({"P", "Pregunta", "Clave", "Password", {}}).toStdString(), "clave");
    EXPECT_EQ(Interaction().chooseFile({FileRequest::Save, "Guardar", {}, {}}).toStdString(), "/tmp/x.pdf");
    EXPECT_EQ(user.pending(), 0u);
    EXPECT_TRUE(user.unexpected.isEmpty());
    EXPECT_EQ(user.log.size(), 5);
}

TEST(Interaction, UnforeseenQuestionsTakeTheDefaultAndAreRecorded)
{
    ScriptedInteraction user;
    ScopedInteraction use(user);
    // With nothing queued, a confirmation gives back the default it was asked with, a question
    // without a default gives a null string, and a dialog is rejected. Each of the four lands in
    // unexpected, where a test can notice a question it did not foresee.
    EXPECT_EQ(Interaction().message({"C", "", "¿Borrar?", {}, "SI"}).toStdString(), "SI");
    EXPECT_EQ(Interaction().message({"C", "", "¿Borrar?", {}, "NO"}).toStdString(), "NO");
    EXPECT_TRUE(Interaction().message({"P", "", "Nombre", "x", {}}).isNull());
    QDialog dlg;
    EXPECT_EQ(Interaction().execDialog(dlg), QDialog::Rejected);
    EXPECT_EQ(user.unexpected.size(), 4);
}

TEST(Interaction, DialogStepsDriveTheWindow)
{
    ScriptedInteraction user;
    ScopedInteraction use(user);
    // The step gets the very dialog that was passed to execDialog, and what it returns becomes the
    // result of that call.
    user.dialog([](QDialog& d) {
        d.setObjectName("tocado");
        return 1;
    });
    QDialog dlg;
    EXPECT_EQ(Interaction().execDialog(dlg), 1);
    EXPECT_EQ(dlg.objectName().toStdString(), "tocado");
}

}  // namespace

// The plain box shown before the program's message window exists: the
// program's captions and buttons, and a long text that scrolls inside a box
// that fits the screen.
struct PlainKind {
    const char* kind;
    // For a C question, the answer whose button starts with the focus; empty for the other kinds.
    const char* defaultValue;
    const char* caption;
    const char* buttons;  // in order, the focused one marked with *
};

class PlainBoxKinds : public ::testing::TestWithParam<PlainKind> {};

TEST_P(PlainBoxKinds, CaptionsAndButtonsAreSpanish)
{
    const PlainKind& k = GetParam();
    PlainMessageBox box({k.kind, QString(), "Texto", "Password", k.defaultValue});
    box.show();
    QStringList buttons;
    // Builds a text such as "&SI*,&No" to compare with the table. The box's own focusWidget() is
    // asked, not the application's, because it is known even when the window is not the active
    // one.
    for (QPushButton* b : box.findChildren<QPushButton*>())
        buttons << b->text() + (b == box.focusWidget() ? "*" : "");
    EXPECT_EQ(box.windowTitle().toStdString(), k.caption);
    EXPECT_EQ(buttons.join(",").toStdString(), k.buttons);
    // A P question has an input field, masked here because the request says "Password". The field
    // takes the focus, which is why the button in the P row carries no star.
    if (std::string(k.kind) == "P") {
        ASSERT_NE(box.answer, nullptr);
        EXPECT_EQ(box.answer->echoMode(), QLineEdit::Password);
        EXPECT_EQ(box.focusWidget(), box.answer);
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, PlainBoxKinds,
                         ::testing::Values(PlainKind{"I", "", "Información", "&Aceptar*"},
                                           PlainKind{"A", "", "Advertencia", "&Aceptar*"},
                                           PlainKind{"E", "", "Error", "&Aceptar*"},
                                           PlainKind{"C", "SI", "Confirmar", "&SI*,&No"},
                                           PlainKind{"C", "NO", "Confirmar", "&SI,&No*"},
                                           PlainKind{"P", "", "Pregunta", "&Aceptar"}));

TEST(PlainBox, AThousandLinesScrollAndTheButtonStaysOnScreen)
{
    QStringList lines;
    for (int i = 1; i <= 1000; ++i)
        lines << QString("line %1: esto no es una clave").arg(i);
    PlainMessageBox box({"M", QString(), lines.join("\n"), QString(), QString()});
    box.show();
    // Lets pending layout events run before any geometry is read.
    QCoreApplication::processEvents();
    const QRect screen = box.screen()->availableGeometry();
    EXPECT_TRUE(screen.contains(box.geometry()));
    QPushButton* ok = box.findChild<QPushButton*>("ok");
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->text().toStdString(), "&Aceptar");
    // The button's corner is translated into the box's coordinates. The button lying inside the
    // box, and the box inside the screen, together show that it can be reached.
    EXPECT_TRUE(box.rect().contains(QRect(ok->mapTo(&box, QPoint(0, 0)), ok->size())));
    // A scroll range above zero means the text is taller than its view, so it scrolls and does not
    // stretch the box.
    EXPECT_GT(box.scroll->verticalScrollBar()->maximum(), 0);

    // A short text keeps a small box.
    PlainMessageBox small({"M", QString(), "Hola", QString(), QString()});
    small.show();
    EXPECT_LT(small.height(), 200);
}

namespace {

// The folder a save dialog opens on, read from the real dialog and then
// cancelled.
QString CarpetaPropuesta(const QString& propuesto)
{
    QString vista;
    // chooseFile does not return until the dialog is closed, so the look at it is queued
    // beforehand and runs inside the dialog's own event loop. Rejecting the dialog there is what
    // lets chooseFile return.
    QTimer::singleShot(0, [&vista] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible()) {
                vista = d->directory().absolutePath();
                d->reject();
            }
    });
    WidgetInteraction interaccion;
    FileRequest r;
    r.kind = FileRequest::Save;
    r.caption = "Exportar";
    r.directory = propuesto;
    // A cancelled dialog gives an empty path.
    EXPECT_TRUE(interaccion.chooseFile(r).isEmpty());
    return vista;
}

}  // namespace

// An export proposed by its file name alone opens in the user's documents,
// not in the folder the program was started from; a full path stays.
TEST(Interaction, ASaveProposedByNameOpensInTheUsersDocuments)
{
    QTemporaryDir casa, otra;
    const QByteArray antes = qgetenv("HOME");
    // Moves the documents folder into a temporary directory, away from the real user's files.
    // writableLocation names the folder without creating it, hence the mkpath below.
    qputenv("HOME", casa.path().toUtf8());
    const QString documentos = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QDir().mkpath(documentos);
    const QString actual = QDir::currentPath();
    // The working directory is made a different folder from the documents, so a dialog that opened
    // on it by mistake would show up in the comparison.
    QDir::setCurrent(otra.path());
    EXPECT_EQ(CarpetaPropuesta("SQL.TXT"), QDir(documentos).absolutePath());
    EXPECT_EQ(CarpetaPropuesta(""), QDir(documentos).absolutePath());
    EXPECT_EQ(CarpetaPropuesta(otra.filePath("INFORME.TXT")), QDir(otra.path()).absolutePath());
    // Both are restored before the temporary directories are removed, so later tests do not run
    // from a folder that is gone.
    QDir::setCurrent(actual);
    qputenv("HOME", antes);
}

// The suite's "description|pattern|…" filters as Qt's list, in the forms the
// program passes them; Qt's own form keeps its entries.
TEST(Interaction, FileFiltersBecomeQtsList)
{
    struct Case {
        const char* filtro;
        QStringList lista;
    };
    // The pattern after the bar replaces the one in the description: "(*.xlsx)|*.XLSX" gives
    // "(*.XLSX)". Semicolons and commas between patterns become spaces, and *.* becomes *. A last
    // description without a pattern uses the one in its own parentheses, and a description without
    // parentheses gets them added.
    const Case cases[] = {
        {"Archivos de Texto (*.TXT)|*.TXT|Todos los Archivos (*.*)|*.*",
         {"Archivos de Texto (*.TXT)", "Todos los Archivos (*)"}},
        {"Archivos de Imagen (*.BMP,*.JPG,*.JPEG,*.PNG)|*.BMP;*.JPG;*.JPEG;*.PNG",
         {"Archivos de Imagen (*.BMP *.JPG *.JPEG *.PNG)"}},
        {"Archivos Excel (*.xlsx)|*.XLSX|Archivos CSV (*.csv)|*.CSV|Todos los Archivos (*.*)|(*.*)",
         {"Archivos Excel (*.XLSX)", "Archivos CSV (*.CSV)", "Todos los Archivos (*)"}},
        {"Archivos Excel (*.xlsx)|*.XLSX|Todos los Archivos (*.*)",
         {"Archivos Excel (*.XLSX)", "Todos los Archivos (*)"}},
        {"Ficheros de Afiliacion|*.AFI", {"Ficheros de Afiliacion (*.AFI)"}},
        {"Archivos CSV (*.csv);;Todos los Archivos (*.*)", {"Archivos CSV (*.csv)", "Todos los Archivos (*)"}},
        {"Archivos de Audio (*.WAV *.wav)", {"Archivos de Audio (*.WAV *.wav)"}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QtFileFilters(c.filtro), c.lista) << c.filtro;
}

// The file a script's print dialog proposes is the one Qt's print dialog
// proposes for the same document: named, named as if with an extension, with
// a "/", and without a name. Qt's dialog names it so on X11 only (elsewhere
// it proposes the folder): the comparison runs in a run of this test program
// on an X server of its own.
TEST(Interaction, TheProposedPrintFileIsTheOneQtsDialogProposes)
{
    // The second run is on xcb and skips this branch, so the test does not go on starting itself.
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        VOSKELT_REQUIRE_PROGRAM("xvfb-run");
        QProcess x;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "xcb");
        x.setProcessEnvironment(env);
        // Both output streams come back as one text, which is shown if the run fails.
        x.setProcessChannelMode(QProcess::MergedChannels);
        x.start("xvfb-run", {"-a", QCoreApplication::applicationFilePath(),
                             "--gtest_filter=Interaction.TheProposedPrintFileIsTheOneQtsDialogProposes"});
        ASSERT_TRUE(x.waitForFinished(120000)) << "the run on the X server did not end";
        const QString salida = QString::fromUtf8(x.readAll());
        // The exit code alone is not enough: googletest also returns zero when the filter matches
        // no test or the test is skipped. The summary line proves that one test ran and passed.
        EXPECT_TRUE(x.exitCode() == 0 && salida.contains("[  PASSED  ] 1 test")) << salida.toStdString();
        return;
    }
    QTemporaryDir casa;
    const QByteArray antes = qgetenv("HOME");
    qputenv("HOME", casa.path().toUtf8());
    const QString actual = QDir::currentPath();
    // HOME, the working directory and the folder given to the scripted user are all the same one,
    // so the two proposals can differ in the file name alone.
    QDir::setCurrent(casa.path());
    for (const char* nombre : {"Informe Resumen de Bonos", "carta.rtf", "Bonos 1.5 h", "Pedido 7/3", ""}) {
        SCOPED_TRACE(nombre);
        QPrinter impresora;
        impresora.setDocName(nombre);
        QPrintDialog dialogo(&impresora);
        // The field is found by the object name Qt gives it inside its own dialog, so the test
        // depends on that name.
        auto* propuesto = dialogo.findChild<QLineEdit*>("filename");
        ASSERT_NE(propuesto, nullptr);
        ScriptedInteraction user;
        user.printToProposedFile(casa.path());
        // A second printer with the same document name keeps whatever the dialog did to the first
        // one out of the result.
        QPrinter otra;
        otra.setDocName(nombre);
        // Called on the scripted user directly, so no ScopedInteraction is needed.
        EXPECT_TRUE(user.printSetup(otra, nullptr));
        EXPECT_EQ(otra.outputFileName().toStdString(), propuesto->text().toStdString());
        EXPECT_EQ(otra.outputFormat(), QPrinter::PdfFormat);
    }
    QDir::setCurrent(actual);
    qputenv("HOME", antes);
}
