// The program as its user reaches it, with the program's own services and no
// stand-in for any of them: the started program, the login and the data
// modules, then each path driven from its window or key, the dialogs it opens
// answered by the scripted user, on both backends.
#include "bonus/TfPRESOPER.h"
#include "bonus/TfPRIMLPRI.h"
#include "bonus/TfPRIMMENU.h"
#include "genew/consola/TfGENECSQL.h"
#include "components/QZLDatabase.h"
#include "components/QZLTable.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/dialogs/DialogosMenores.h"
#include "genew/framework/Aplicacion.h"
#include "genew/framework/AjustesArranque.h"
#include "genew/framework/TfGENEINIC.h"
#include "genew/printing/TfGENEIMPR.h"
#include "genew/records/Ventanas.h"
#include "genew/records/VisorCampos.h"
#include "platform/data/DBControls.h"
#include "platform/data/DBGrid.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Fields.h"
#include "platform/report/QuickRep.h"
#include "platform/widgets/TGroupBar.h"
#include "tests/genew/framework/StartupFixture.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <memory>
#include <stdexcept>
#include <tuple>

namespace {

using namespace startuptest;

class ProgramServices : public StartupTest {
protected:
    void SetUp() override
    {
        StartupTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        startInstalled({});
        ASSERT_TRUE(form().InicioCorrecto);
    }
    void TearDown() override
    {
        menu.reset();
        SetMainForm(nullptr);
        StartupSettings() = guardados;
        StartupTest::TearDown();
    }
    // The main window after the administrator's login, every data module created.
    void arrancar(const char* modo = "Tabulada")
    {
        StartupSettings().ModalidadInterfazOperativa = modo;
        menu = std::make_unique<TfPRIMMENU>();
        SetMainForm(menu.get());
        user().answer("P", "ADMIN");
        menu->FormShow();
        ASSERT_EQ(form().CodigoEmpresaActual, 1) << s(warnings().join("\n"));
    }
    // "Maestro de Operarios" opened from the menu of the main window shown.
    bool maestroOperarios()
    {
        menu->show();
        QApplication::setActiveWindow(menu.get());
        menu->ItemMenu("MaestroOperarios1")->trigger();
        return fPRESOPER != nullptr;
    }
    QString sql(const QString& sentencia, const QString& base = "Database")
    {
        return TModuloDatos::EjecutarSentenciaSQL(sentencia, base, QString());
    }
    void run(const QString& sentencia, const QString& base = "Database")
    {
        const QString r = sql(sentencia, base);
        ASSERT_FALSE(r.startsWith("Error.")) << s(sentencia) << "\n" << s(r);
    }
    int incidencias() { return sql("SELECT COUNT(*) FROM INCAPLIC", "DatabaseGeneral").toInt(); }

    TStartupSettings guardados = StartupSettings();
    std::unique_ptr<TfPRIMMENU> menu;
};

// Ctrl+T in an edit puts in the text block of the code typed there; a code
// nobody stored opens the search of the texts on that code.
TEST_P(ProgramServices, CtrlTInsertsTheTextBlockOfTheCodeTyped)
{
    arrancar();
    run("INSERT INTO TEXTO (Codigo, Descripcion, Tipo, Texto) VALUES ('SAL', 'Saludo', 'Normal', 'Saludos cordiales.')");
    run("INSERT INTO OPERARIO (Codigo, Nombre) VALUES (5, 'Ana')");
    ASSERT_TRUE(maestroOperarios());
    TfPRESOPER& v = *fPRESOPER;
    ASSERT_TRUE(v.Table1->Locate("Codigo", 5));
    v.EditNombre->setFocus();
    v.EditNombre->setText("SAL");
    QTest::keyClick(v.EditNombre, Qt::Key_T, Qt::ControlModifier);
    EXPECT_EQ(v.Table1->State(), dsEdit);
    EXPECT_TRUE(v.Table1->FieldByName("Nombre")->AsString().endsWith("Saludos cordiales."))
        << s(v.Table1->FieldByName("Nombre")->AsString());
    v.Table1->Cancel();

    QString buscado, titulo;
    user().dialog([&](QDialog& d) {
        auto& b = dynamic_cast<TfGENEBUSG&>(d);
        titulo = b.windowTitle();
        buscado = b.TextoABuscar->text();
        b.TextoABuscar->setText("SAL");
        b.pbBuscarClick();
        b.DBGrid1->setCurrentCell(0, 0);
        b.DBGrid1->selectRow(0);
        return int(QDialog::Accepted);
    });
    v.EditNombre->setFocus();
    v.EditNombre->setText("SALUDO");
    QTest::keyClick(v.EditNombre, Qt::Key_T, Qt::ControlModifier);
    EXPECT_EQ(s(titulo), "Búsqueda General en la tabla TEXTO");
    EXPECT_EQ(s(buscado), "SALUDO");
    EXPECT_TRUE(v.Table1->FieldByName("Nombre")->AsString().endsWith("Saludos cordiales."))
        << s(v.Table1->FieldByName("Nombre")->AsString());
    v.Table1->Cancel();
    EXPECT_TRUE(user().unexpected.isEmpty()) << s(user().unexpected.join("\n"));
}

// The user fields of a record: F2 on a field searches the table its
// definition names and takes the first key value of the record chosen.
TEST_P(ProgramServices, AUserFieldSearchesItsConnectedTable)
{
    arrancar();
    run("INSERT INTO TEXTO (Codigo, Descripcion, Tipo, Texto) VALUES ('SAL', 'Saludo', 'Normal', 'Hola')");
    run("INSERT INTO OPERARIO (Codigo, Nombre) VALUES (5, 'Ana')");
    run("INSERT INTO CAMPOUSR (NombreTabla, NombreCampo, TipoCampo, LongitudCampo, OrdenCampo, NombreTablaConexion) "
        "VALUES ('OPERARIO', 'NumeroTarjeta', 'Texto', 20, 1, 'TEXTO')",
        "DatabaseGeneral");
    TfPRESOPER v;
    ASSERT_TRUE(v.Table1->Locate("Codigo", 5));
    QString tablaBuscada;
    user().dialog([&](QDialog& d) {
        auto& visor = dynamic_cast<TfGENEVLIS&>(d);
        visor.show();
        EXPECT_EQ(s(visor.windowTitle()), "Introducción de Campos de Usuario");
        visor.StringGrid->setCurrentCell(0, 1);
        QTest::keyClick(&visor, Qt::Key_F2);
        visor.pbGrabarClick();
        return visor.result();
    });
    user().dialog([&](QDialog& d) {
        auto& b = dynamic_cast<TfGENEBUSG&>(d);
        tablaBuscada = b.NombreTabla;
        b.pbBuscarClick();
        b.DBGrid1->setCurrentCell(0, 0);
        b.DBGrid1->selectRow(0);
        return int(QDialog::Accepted);
    });
    form().VisualizarCamposUsuarioRegistro(v.Table1);
    EXPECT_EQ(s(tablaBuscada), "TEXTO");
    EXPECT_EQ(s(sql("SELECT NumeroTarjeta FROM OPERARIO WHERE Codigo = 5")), "SAL");
    EXPECT_TRUE(user().unexpected.isEmpty()) << s(user().unexpected.join("\n"));
}

// Every field viewer opens where the last one was left, however that one
// was closed: the read-only one of Ctrl+Z with Ctrl+Z, the user fields' one
// with "&Cancelar", Esc, its window's close or "&Grabar".
TEST_P(ProgramServices, TheFieldViewerOpensWhereTheLastOneWasLeft)
{
    arrancar();
    run("INSERT INTO OPERARIO (Codigo, Nombre) VALUES (5, 'Ana')");
    run("INSERT INTO CAMPOUSR (NombreTabla, NombreCampo, TipoCampo, LongitudCampo, OrdenCampo) "
        "VALUES ('OPERARIO', 'NumeroTarjeta', 'Texto', 20, 1)",
        "DatabaseGeneral");
    ASSERT_TRUE(maestroOperarios());
    TfPRESOPER& v = *fPRESOPER;
    ASSERT_TRUE(v.Table1->Locate("Codigo", 5));
    v.EditNombre->setFocus();
    const auto camposRegistro = [&] { QTest::keyClick(v.EditNombre, Qt::Key_Z, Qt::ControlModifier); };
    // What Ctrl and the numeric pad's "+" run in the window.
    const auto camposUsuario = [&] { form().CamposUsuarioClick(&v); };
    const auto boton = [](TfGENEVLIS& visor, const char* nombre) {
        auto* b = visor.findChild<QPushButton*>(nombre);
        ASSERT_NE(b, nullptr) << nombre;
        b->click();
    };
    struct Caso {
        const char* nombre;
        std::function<void()> abrir;
        const char* titulo;
        std::function<void(TfGENEVLIS&)> cerrar;
    };
    const Caso casos[] = {
        {"read-only, Ctrl+Z", camposRegistro, "Visor de Campos",
         [](TfGENEVLIS& visor) { QTest::keyClick(&visor, Qt::Key_Z, Qt::ControlModifier); }},
        {"user fields, Cancelar", camposUsuario, "Introducción de Campos de Usuario",
         [&](TfGENEVLIS& visor) { boton(visor, "pbCancelar"); }},
        {"user fields, Esc", camposUsuario, "Introducción de Campos de Usuario",
         [](TfGENEVLIS& visor) { QTest::keyClick(&visor, Qt::Key_Escape); }},
        {"user fields, the window's close", camposUsuario, "Introducción de Campos de Usuario",
         [](TfGENEVLIS& visor) { visor.close(); }},
        {"user fields, Grabar", camposUsuario, "Introducción de Campos de Usuario",
         [&](TfGENEVLIS& visor) { boton(visor, "pbGrabar"); }},
        {"read-only after a saved one", camposRegistro, "Visor de Campos",
         [](TfGENEVLIS& visor) { QTest::keyClick(&visor, Qt::Key_Z, Qt::ControlModifier); }},
    };
    QRect dejado;  // where the last viewer was left
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        QRect abierto;
        QString titulo;
        bool cerrado = false;
        const QRect aqui(dejado.x() + 37, dejado.y() + 23, 420, dejado.height() + 11 + 300 * dejado.isNull());
        user().dialog([&](QDialog& d) {
            auto& visor = dynamic_cast<TfGENEVLIS&>(d);
            abierto = visor.geometry();
            visor.show();
            titulo = visor.windowTitle();
            visor.setGeometry(aqui);
            c.cerrar(visor);
            cerrado = visor.isHidden();
            return visor.result();
        });
        c.abrir();
        EXPECT_EQ(s(titulo), c.titulo);
        EXPECT_TRUE(cerrado);
        // The first viewer of the run opens where an earlier test left one.
        if (!dejado.isNull()) {
            EXPECT_EQ(std::make_tuple(abierto.x(), abierto.y(), abierto.height()),
                      std::make_tuple(dejado.x(), dejado.y(), dejado.height()));
        }
        dejado = aqui;
    }
    EXPECT_TRUE(user().unexpected.isEmpty()) << s(user().unexpected.join("\n"));
}

// A shortcut's key does not also reach the control it was pressed in: Ctrl
// and the numeric pad's "+" (the record's user fields) and Ctrl+Z (the list
// of its fields) neither type into the field nor undo what was typed there,
// in the operator's name or in a cell of its groups' grid, with the operator
// as stored or being typed in; the record is left as it was, and a second
// press opens the dialog again.
TEST_P(ProgramServices, AShortcutsKeyDoesNotReachTheFieldItWasPressedIn)
{
    arrancar();
    run("INSERT INTO OPERARIO (Codigo, Nombre) VALUES (5, 'Ana')");
    run("INSERT INTO GRANALIS (Codigo, CategoriaGrupo, Descripcion) VALUES ('MAN', 'Turno', 'Mañanas')");
    run("INSERT INTO GRANTAB (NombreTabla, ClaveTabla, GrupoAnalisis) VALUES ('OPERARIO', '5', 'MAN')");
    run("INSERT INTO CAMPOUSR (NombreTabla, NombreCampo, TipoCampo, LongitudCampo, OrdenCampo) "
        "VALUES ('OPERARIO', 'NumeroTarjeta', 'Texto', 20, 1)",
        "DatabaseGeneral");
    ASSERT_TRUE(maestroOperarios());
    TfPRESOPER& v = *fPRESOPER;
    const auto nombre = [&] {
        v.EditNombre->setFocus();
        QApplication::processEvents();
    };
    const auto nombreTecleado = [&] {
        nombre();
        QTest::keyClicks(v.EditNombre, "X");
    };
    const auto fila = [&] {
        v.DBGridGA->setFocus();
        v.DBGridGA->SetSelectedIndex(0);
        QApplication::processEvents();
    };
    // The group's cell, opened by typing in it.
    const auto celdaTecleada = [&] {
        fila();
        QTest::keyClicks(v.DBGridGA, "T");
        QApplication::processEvents();
        ASSERT_TRUE(v.DBGridGA->isAncestorOf(QApplication::focusWidget())) << "no cell editor";
    };
    QWidget* control = nullptr;  // where the keys are pressed
    // What the user sees: the text of the control, both tables' states and
    // the name and group held.
    const auto visto = [&] {
        auto* e = qobject_cast<QLineEdit*>(control);
        return s((e ? e->text() : QString("-")) + " | " + QString::number(int(v.Table1->State())) + " " +
                 QString::number(int(v.GATablas->State())) + " | " + v.Table1->FieldByName("Nombre")->AsString() +
                 " | " + v.GATablas->FieldByName("GrupoAnalisis")->AsString());
    };
    const Qt::KeyboardModifiers ctrlTeclado = Qt::ControlModifier | Qt::KeypadModifier;
    const QString camposUsuario = "Introducción de Campos de Usuario", camposRegistro = "Visor de Campos";
    struct Caso {
        const char* nombre;
        std::function<void()> preparar;
        Qt::Key tecla;
        Qt::KeyboardModifiers mods;
        QStringList dialogos;  // the titles of the dialogs the two presses open
    };
    const Caso casos[] = {
        {"Ctrl+pad + in the stored name", nombre, Qt::Key_Plus, ctrlTeclado, {camposUsuario, camposUsuario}},
        {"Ctrl+Z in the stored name", nombre, Qt::Key_Z, Qt::ControlModifier, {camposRegistro, camposRegistro}},
        // A record being typed in has no user fields to show; the key is
        // still the shortcut's, never a "+" in the name.
        {"Ctrl+pad + in the name being typed", nombreTecleado, Qt::Key_Plus, ctrlTeclado, {}},
        {"Ctrl+Z in the name being typed", nombreTecleado, Qt::Key_Z, Qt::ControlModifier,
         {camposRegistro, camposRegistro}},
        {"Ctrl+Z on the group's row", fila, Qt::Key_Z, Qt::ControlModifier, {camposRegistro, camposRegistro}},
        {"Ctrl+pad + in the group's cell being typed", celdaTecleada, Qt::Key_Plus, ctrlTeclado,
         {camposUsuario, camposUsuario}},
        {"Ctrl+Z in the group's cell being typed", celdaTecleada, Qt::Key_Z, Qt::ControlModifier,
         {camposRegistro, camposRegistro}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        QApplication::setActiveWindow(menu.get());
        ASSERT_TRUE(v.Table1->Locate("Codigo", 5));
        c.preparar();
        control = QApplication::focusWidget();
        ASSERT_NE(control, nullptr);
        const std::string antes = visto();
        QStringList titulos;
        for (qsizetype i = 0; i < c.dialogos.size(); ++i)
            user().dialog([&](QDialog& d) {
                d.show();
                titulos << d.windowTitle();
                d.close();
                return d.result();
            });
        for (int vez = 0; vez < 2; ++vez) {
            QTest::keyClick(control, c.tecla, c.mods);
            QApplication::processEvents();
        }
        EXPECT_EQ(s(titulos.join(" / ")), s(c.dialogos.join(" / ")));
        EXPECT_EQ(visto(), antes);
        EXPECT_EQ(user().takeUnused(), QStringList());
        // What was typed is given up, as the user gives it up.
        v.pbCancelarClick();
        QApplication::processEvents();
    }
    EXPECT_TRUE(user().unexpected.isEmpty()) << s(user().unexpected.join("\n"));
    EXPECT_EQ(s(sql("SELECT Nombre FROM OPERARIO WHERE Codigo = 5")), "Ana");
    EXPECT_EQ(s(sql("SELECT GrupoAnalisis FROM GRANTAB")), "MAN");
}

// A new operator typed in from the keyboard alone: Enter moves on from box
// to box and, past the last box, to a control the user sees and types in
// (the analysis groups' grid), never to the photograph or a disabled button.
TEST_P(ProgramServices, EnterPastTheOperatorsLastBoxGoesOnToAControlTheUserTypesIn)
{
    arrancar();
    run("INSERT INTO CATEGORI (Codigo, Descripcion) VALUES (2, 'Peón')");
    ASSERT_TRUE(maestroOperarios());
    TfPRESOPER& v = *fPRESOPER;
    QApplication::processEvents();
    const auto pulsar = [](Qt::Key tecla) {
        QWidget* foco = QApplication::focusWidget();
        ASSERT_NE(foco, nullptr);
        QTest::keyClick(foco, tecla);
        QApplication::processEvents();
    };
    const auto teclear = [](const char* texto) {
        QWidget* foco = QApplication::focusWidget();
        ASSERT_NE(foco, nullptr);
        QTest::keyClicks(foco, texto);
        QApplication::processEvents();
    };
    const auto donde = [] {
        QWidget* w = QApplication::focusWidget();
        return w ? s(w->objectName() + " (" + w->metaObject()->className() + ")") : std::string("none");
    };
    pulsar(Qt::Key_F5);
    ASSERT_EQ(v.Table1->State(), dsInsert);
    ASSERT_EQ(QApplication::focusWidget(), v.EditCodigo);
    for (const char* texto : {"10", "Diez", "2", "12,5"}) {
        teclear(texto);
        pulsar(Qt::Key_Return);
    }
    // Past the moving activity, worked out and never typed.
    EXPECT_EQ(QApplication::focusWidget(), v.EditNumeroTarjeta) << donde();
    for (TDBEdit* siguiente : {v.EditCodigoUsuario, v.EditCalendario}) {
        pulsar(Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget(), siguiente) << donde();
    }
    pulsar(Qt::Key_Return);
    QWidget* foco = QApplication::focusWidget();
    ASSERT_NE(foco, nullptr);
    EXPECT_TRUE(foco == v.DBGridGA || v.DBGridGA->isAncestorOf(foco)) << donde();
    EXPECT_TRUE(foco->isVisible() && foco->isEnabled() && (foco->focusPolicy() & Qt::TabFocus)) << donde();
    // What is typed there goes into the operator's first group.
    teclear("7");
    QApplication::processEvents();
    foco = QApplication::focusWidget();
    auto* celda = qobject_cast<QLineEdit*>(foco);
    ASSERT_NE(celda, nullptr) << donde();
    EXPECT_EQ(s(celda->text()), "7");
    EXPECT_TRUE(user().unexpected.isEmpty()) << s(user().unexpected.join("\n"));
    v.pbCancelarClick();
}

// Ctrl+A in the statement box of the SQL console selects the statement, as
// in any edit: the console has no record whose access history could open,
// so typing after it replaces the statement. Ctrl+Z likewise undoes there.
TEST_P(ProgramServices, CtrlAInTheConsolesStatementSelectsAllOfIt)
{
    arrancar();
    menu->show();
    QApplication::setActiveWindow(menu.get());
    menu->ItemMenu("ConsultasSQL1")->trigger();
    TfGENECSQL* consola = VentanaAbierta<TfGENECSQL>(menu->mdiArea());
    ASSERT_NE(consola, nullptr) << s(warnings().join("\n"));
    QPlainTextEdit* sentencia = consola->SentenciaSQL;
    QTest::mouseClick(sentencia->viewport(), Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), sentencia);
    sentencia->setPlainText("SELECT 1");
    sentencia->moveCursor(QTextCursor::End);
    QTest::keyClick(sentencia, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(sentencia, "X");
    EXPECT_EQ(s(sentencia->toPlainText()), "X");
    QTest::keyClick(sentencia, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(s(sentencia->toPlainText()), "SELECT 1");
    // A statement that found rows gives the console a record; with no access
    // log kept its history shows nothing, and the key still selects.
    run("INSERT INTO OPERARIO (Codigo, Nombre) VALUES (5, 'Ana')");
    sentencia->setPlainText("SELECT Codigo, Nombre FROM OPERARIO");
    consola->pbEjecutar->click();
    QApplication::processEvents();
    ASSERT_TRUE(consola->DataSource1->DataSet()->Active()) << s(warnings().join("\n"));
    ASSERT_FALSE(consola->DataSource1->DataSet()->IsEmpty());
    sentencia->setFocus();
    sentencia->moveCursor(QTextCursor::End);
    QTest::keyClick(sentencia, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(sentencia, "X");
    EXPECT_EQ(s(sentencia->toPlainText()), "X");
    EXPECT_EQ(user().takeUnused(), QStringList());
    EXPECT_TRUE(user().unexpected.isEmpty()) << s(user().unexpected.join("\n"));
}

// Ctrl+P on the strips' print-form box opens the print-form window on the
// form chosen there, modally; the box keeps that form, as the window left it.
TEST_P(ProgramServices, CtrlPOnAPrintFormBoxOpensThePrintFormWindowOnItsForm)
{
    arrancar();
    for (const char* fila : {"('TIRA', 'Tira de prima')", "('TIRB', 'Otra tira')"})
        run(QString("INSERT INTO IMPRESO (Codigo, Descripcion, TipoDocumento, Modo, Formato) VALUES ") +
            QString(fila).chopped(1) + ", 'Tira Prima', 'Grafico', 'A4')");
    menu->show();
    menu->ItemMenu("ListadoTirasPrima1")->trigger();
    ASSERT_NE(fPRIMLPRI, nullptr);
    TDBLookupComboBox* caja = fPRIMLPRI->EditFormatoImpreso;
    // The company's own forms besides the one the installation ships.
    ASSERT_EQ(caja->count(), 3);
    ASSERT_GE(caja->findData("TIRA"), 0);
    ASSERT_GE(caja->findData("TIRB"), 0);
    caja->setCurrentIndex(caja->findData("TIRB"));
    QString visto, contexto;
    user().dialog([&](QDialog& d) {
        auto& impresos = dynamic_cast<TfGENEIMPR&>(d);
        contexto = TfGENEIMPR::Contexto();
        visto = impresos.EditCodigo->text();
        // The form is renamed in the window.
        TDataSet* tabla = impresos.EditDescripcion->DataSource()->DataSet();
        tabla->Edit();
        tabla->FieldByName("Descripcion")->SetAsString("Tira nueva");
        impresos.pbConformeClick();
        return int(QDialog::Accepted);
    });
    caja->setFocus();
    QTest::keyClick(caja, Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(s(contexto), "Contexto");
    EXPECT_EQ(s(visto), "TIRB");
    EXPECT_EQ(s(caja->KeyValue().toString()), "TIRB");
    EXPECT_EQ(s(caja->currentText()), "Tira nueva");
    EXPECT_TRUE(user().unexpected.isEmpty()) << s(user().unexpected.join("\n"));
}

// "Configurar Favoritos" in the side menu: the two lists of the menu's
// options, and the choice kept for this program and company.
TEST_P(ProgramServices, TheFavouritesAreChosenInTheTwoListsAndKeptPerCompany)
{
    arrancar("Lateral");
    form().MainFormActivateStandard(menu.get());
    auto* configurar = menu->findChild<QToolButton*>("pbConfigurar");
    ASSERT_NE(configurar, nullptr);
    QStringList disponibles, elegidos;
    QString titulo;
    user().dialog([&](QDialog& d) {
        auto& listas = dynamic_cast<TfGENEXLIS&>(d);
        titulo = d.windowTitle();
        disponibles = TfGENEXLIS::Elementos(listas.ListaA);
        for (const QString& opcion : {QString("Maestro de Operarios"), QString("Cálculo de Primas")})
            for (QListWidgetItem* i : listas.ListaA->findItems(opcion, Qt::MatchEndsWith))
                i->setSelected(true);
        TfGENEXLIS::MoverSeleccionados(listas.ListaA, listas.ListaB);
        elegidos = TfGENEXLIS::Elementos(listas.ListaB);
        return int(QDialog::Accepted);
    });
    configurar->click();
    EXPECT_EQ(s(titulo), "Configuración de Favoritos");
    ASSERT_EQ(elegidos.size(), 2) << s(disponibles.join("|"));
    const QString guardado = sql("SELECT Favoritos FROM USUARIO WHERE Codigo = 'ADMIN'", "DatabaseGeneral");
    EXPECT_TRUE(guardado.contains("[" + form().SeccionFavoritos() + "]")) << s(guardado);
    EXPECT_TRUE(form().SeccionFavoritos().endsWith("_1"));
    EXPECT_EQ(form().ListaFavoritos(), elegidos);
    auto* favoritos = menu->findChild<TGroupBar*>("GroupBarFavoritos");
    ASSERT_NE(favoritos, nullptr);
    EXPECT_FALSE(favoritos->isHidden());

    // Cancelled, the favourites stay.
    user().dialog([](QDialog&) { return int(QDialog::Rejected); });
    configurar->click();
    EXPECT_EQ(form().ListaFavoritos(), elegidos);
    EXPECT_TRUE(user().unexpected.isEmpty()) << s(user().unexpected.join("\n"));
}

// An exception handled at the configured level and a table that cannot be
// created write their row to the application incident log.
TEST_P(ProgramServices, IncidentsAreWrittenToTheApplicationLog)
{
    arrancar();
    const int antes = incidencias();
    struct Caso {
        const char* nivel;
        int filas;
    } casos[] = {{"Minimo", 0}, {"Maximo", 1}, {"Ninguno", 0}};
    int esperadas = antes;
    for (const Caso& c : casos) {
        form().NivelCapturaIncidencias = c.nivel;
        // A message nobody translates: a warning, an incident at "Maximo" only.
        form().GestionExcepciones(menu.get(), std::runtime_error("Something went wrong"));
        esperadas += c.filas;
        EXPECT_EQ(incidencias(), esperadas) << c.nivel;
    }
    const QString descripcion =
        sql("SELECT Descripcion FROM INCAPLIC WHERE NumeroIncidencia = " + QString::number(antes + 1), "DatabaseGeneral");
    EXPECT_TRUE(descripcion.startsWith("Something went wrong")) << s(descripcion);

    // A table the structure files do not define cannot be created.
    form().NivelCapturaIncidencias = "Minimo";
    QWidget ventana;
    ventana.setObjectName("fPRUEBA");
    auto* tabla = new TQZLTable(&ventana);
    tabla->setObjectName("Tabla1");
    tabla->SetDatabaseName(form().Database->DatabaseName());
    tabla->SetTableName("NOEXISTE");
    tabla->Loaded();
    form().AbrirTablasForm(&ventana);
    EXPECT_FALSE(tabla->Active());
    ASSERT_EQ(incidencias(), esperadas + 1);
    EXPECT_EQ(s(sql("SELECT Condiciones FROM INCAPLIC WHERE NumeroIncidencia = " + QString::number(esperadas + 1),
                    "DatabaseGeneral")),
              "Al crear la tabla entrando en fGENEINIC (AbrirTablasForm)");
}

// A keyed table that feeds a report is read whole, so the report's progress
// counts all of its records.
TEST_P(ProgramServices, AKeyedTableThatFeedsAReportIsReadWhole)
{
    arrancar();
    for (int i = 1; i <= 60; ++i)
        run("INSERT INTO OPERARIO (Codigo, Nombre) VALUES (" + QString::number(i) + ", 'Op')");
    QObject propietario;
    auto* tabla = new TQZLTable(&propietario);
    tabla->SetDatabaseName(form().Database->DatabaseName());
    tabla->SetTableName("OPERARIO");
    tabla->Loaded();
    ASSERT_TRUE(form().AperturaTablaOK(tabla));
    EXPECT_EQ(s(tabla->BloqueActual()), "50");  // a table of a window reads in blocks
    tabla->Close();

    // A report's window opens its tables once the report exists.
    qr::TQuickRep informe;
    informe.DataSet = tabla;
    informe.CreateBand(qr::TQRBandType::rbDetail, "Detalle");
    ASSERT_TRUE(form().AperturaTablaOK(tabla));
    EXPECT_EQ(s(tabla->BloqueActual()), "100 PERCENT");
    EXPECT_EQ(tabla->RecordCount(), 60);
    QList<int> progreso;
    informe.OnProgress = [&](int p) { progreso << p; };
    ASSERT_TRUE(informe.Prepare());
    ASSERT_EQ(progreso.size(), 60);
    EXPECT_EQ(progreso[29], 50);
    EXPECT_EQ(progreso.last(), 100);
}

VOSKELT_STARTUP_BACKENDS(ProgramServices);

}  // namespace
