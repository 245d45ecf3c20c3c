// The operator master: the key range, the category check before a save and
// the moving activity shown read-only; on both backends.
#include "bonus/TfPRESOPER.h"
#include "components/QZLDBGrid.h"
#include "components/QZLTable.h"
#include "genew/framework/Proveedores.h"
#include "genew/records/Ventanas.h"
#include "platform/core/Seam.h"
#include "platform/data/DBGrid.h"
#include "genew/helpers/Ficheros.h"
#include "payroll/TfRRHHCAOP.h"
#include "platform/core/Numbers.h"
#include "platform/data/DBControls.h"
#include "tests/bonus/BonusFixture.h"
#include "tests/genew/records/EleccionBusqueda.h"
#include "tests/support/Teclado.h"

#include <QAction>
#include <QApplication>
#include <QFormLayout>
#include <QImage>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {

using namespace bonustest;

class OperatorMasterTest : public BonusTest {
protected:
    void SetUp() override
    {
        BonusTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        for (const char* t : {"OPERARIO", "CATEGORI", "BONO"})
            tabla(t)->Close();
        run("INSERT INTO CATEGORI (Codigo, Descripcion) VALUES (3, 'Oficial')");
        run("INSERT INTO OPERARIO (Codigo, Nombre, CodigoCategoria) VALUES (5, 'Cinco', 3)");
        const QString hoy = QDate::currentDate().toString("yyyy-MM-dd");
        run("INSERT INTO BONO (NumeroBono, CodigoOperario, Fecha, Hora, ActividadMovil) VALUES (1, 5, '" + hoy +
            "', '1899-12-30 08:00:00', 85.5)");
        crearPrimas();
    }
    static TField* f(TfPRESOPER& v, const char* campo) { return v.Table1->FieldByName(campo); }
    // A small picture file of one colour, to give an operator as photograph.
    QString foto(const char* nombre, Qt::GlobalColor color = Qt::red)
    {
        const QString png = fotos.filePath(nombre);
        QImage imagen(8, 10, QImage::Format_RGB32);
        imagen.fill(color);
        EXPECT_TRUE(imagen.save(png));
        return png;
    }
    QTemporaryDir fotos;
};

class ProgramaSimulado : public ProgramaEnEjecucion {
public:
    QString NombreArchivo() override { return nombre; }
    QString nombre;
};

TEST_P(OperatorMasterTest, OperatorCalendarOpensFromTheCalendarProgramOnly)
{
    {
        TfPRESOPER v;
        EXPECT_FALSE(v.pbCalendario_Operario->isEnabled());
    }
    ProgramaSimulado golmars;
    golmars.nombre = "C:\\SUITE\\golmars.exe";
    ScopedSeam<ProgramaEnEjecucion> seam{golmars};
    TfPRESOPER v;
    ASSERT_TRUE(v.pbCalendario_Operario->isEnabled());
    v.pbCalendario_OperarioClick();
    EXPECT_EQ(mensajes(), QStringList{"A: ¡El Operario no tiene Calendario asignado!"});
    EXPECT_EQ(fRRHHCAOP, nullptr);

    run("UPDATE OPERARIO SET CodigoCalendario = 2 WHERE Codigo = 5");
    v.Table1->Refresh();
    v.pbCalendario_OperarioClick();
    ASSERT_NE(fRRHHCAOP, nullptr);
    EXPECT_EQ(fRRHHCAOP->CodigoOperario, 5);
    EXPECT_EQ(fRRHHCAOP->CodigoCalendario, 2);
    EXPECT_EQ(fRRHHCAOP->AnoCalendario, QDate::currentDate().year());
    EXPECT_EQ(fRRHHCAOP->MesCalendario, QDate::currentDate().month());
    // The name comes from the operator master's own table.
    EXPECT_EQ(s(fRRHHCAOP->EditNombreOperario->text()), "Cinco");
    // Its incidences grid has the grid's menu.
    ASSERT_NE(fRRHHCAOP->DBGrid1->PopupMenu(), nullptr);
    const QList<QAction*> items = fRRHHCAOP->DBGrid1->PopupMenu()->actions();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(s(items[0]->text()), "Exportar a Excel");
    delete fRRHHCAOP;
    TfRRHHCAOP::Preset = {};
}

// Which of the window's fields the running program offers: MIRVOLT leaves
// the category, calendar, card number and moving activity (and their
// labels) out of reach, GOLMARS opens the operator calendar, any other
// program neither.
TEST_P(OperatorMasterTest, TheRunningProgramDecidesWhichFieldsAreOffered)
{
    struct Case {
        const char* programa;
        bool campos, calendario;
    };
    const Case cases[] = {
        {"/opt/suite/voskelt", true, false},
        {"C:\\SUITE\\Mirvolt.exe", false, false},
        {"MIRVOLT.EXE.bak", false, false},
        {"GOLMARS.EXE", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.programa);
        ProgramaSimulado programa;
        programa.nombre = c.programa;
        ScopedSeam<ProgramaEnEjecucion> seam{programa};
        TfPRESOPER v;
        auto* formulario = qobject_cast<QFormLayout*>(v.EditCategoria->parentWidget()->layout());
        ASSERT_NE(formulario, nullptr);
        for (QWidget* w : {static_cast<QWidget*>(v.EditCategoria), static_cast<QWidget*>(v.EditCalendario),
                           static_cast<QWidget*>(v.EditActividadMovil), static_cast<QWidget*>(v.EditNumeroTarjeta)}) {
            EXPECT_EQ(w->isEnabled(), c.campos) << s(w->objectName());
            ASSERT_NE(formulario->labelForField(w), nullptr) << s(w->objectName());
            EXPECT_EQ(formulario->labelForField(w)->isEnabled(), c.campos) << s(w->objectName());
        }
        for (QWidget* w : {static_cast<QWidget*>(v.EditNombre), static_cast<QWidget*>(v.EditTarifa),
                           static_cast<QWidget*>(v.EditCodigoUsuario)})
            EXPECT_TRUE(w->isEnabled()) << s(w->objectName());
        EXPECT_EQ(v.pbCalendario_Operario->isEnabled(), c.calendario);
    }
}

// An operator with bonos is not deleted (the bonos would be left without
// theirs): the refusal names them, before any question. One without is.
TEST_P(OperatorMasterTest, AnOperatorWithBonosIsNotDeletedAndTheRefusalSaysWhy)
{
    run("INSERT INTO OPERARIO (Codigo, Nombre, CodigoCategoria) VALUES (6, 'Seis', 3)");
    TfPRESOPER v;
    ASSERT_TRUE(v.Table1->FindKey({5}));
    mensajes();
    v.pbEliminar->click();
    EXPECT_EQ(mensajes(), QStringList{"A: ¡ Este registro no puede eliminarse porque tiene bonos !"});
    EXPECT_EQ(s(sql("SELECT COUNT(*) FROM OPERARIO WHERE Codigo = 5")), "1");

    ASSERT_TRUE(v.Table1->FindKey({6}));
    user().answer("C", "SI");
    v.pbEliminar->click();
    EXPECT_EQ(mensajes(), QStringList{"C: ¿ Está seguro de querer eliminar el registro ?"});
    EXPECT_EQ(s(sql("SELECT COUNT(*) FROM OPERARIO WHERE Codigo = 6")), "0");
}

// Ctrl+Del and the multiple deletion run the same check for every record:
// the operators with bonos stay and are named, the others go.
TEST_P(OperatorMasterTest, NoDeletionLeavesBonosWithoutTheirOperator)
{
    run("INSERT INTO OPERARIO (Codigo, Nombre, CodigoCategoria) VALUES (6, 'Seis', 3)");
    run("INSERT INTO OPERARIO (Codigo, Nombre, CodigoCategoria) VALUES (7, 'Siete', 3)");
    run("INSERT INTO OPERARIO (Codigo, Nombre, CodigoCategoria) VALUES (8, 'Ocho', 3)");
    run("INSERT INTO BONO (NumeroBono, CodigoOperario, Fecha, Hora) VALUES (2, 7, '2026-03-02', "
        "'1899-12-30 08:00:00')");
    TfPRESOPER v;
    ASSERT_TRUE(v.Table1->FindKey({5}));
    mensajes();
    QKeyEvent ctrlSupr(QEvent::KeyPress, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_TRUE(v.DBGrid1KeyDown(&ctrlSupr));
    EXPECT_EQ(mensajes(), QStringList{"A: ¡ Este registro no puede eliminarse porque tiene bonos !"});

    QString detalle;
    user().answer("C", "SI").answer("C", "SI").answer("C", "SI").dialog([&](QDialog& d) {
        if (auto* m = d.findChild<QPlainTextEdit*>("MemoDetalle"))
            detalle = m->toPlainText();
        return int(QDialog::Accepted);
    });
    v.EliminacionMultiple1->trigger();
    EXPECT_EQ(s(sql("SELECT COUNT(*) FROM OPERARIO WHERE Codigo IN (5, 7)")), "2");
    EXPECT_EQ(s(sql("SELECT COUNT(*) FROM OPERARIO WHERE Codigo IN (6, 8)")), "0");
    EXPECT_EQ(s(sql("SELECT COUNT(*) FROM BONO WHERE CodigoOperario NOT IN (SELECT Codigo FROM OPERARIO)")), "0");
    EXPECT_TRUE(detalle.contains("Registro 5: ¡ Este registro no puede eliminarse porque tiene bonos !"))
        << s(detalle);
    EXPECT_TRUE(detalle.contains("Registro 7: ¡ Este registro no puede eliminarse porque tiene bonos !"))
        << s(detalle);
    // Each record kept is named once, also the one before the last record deleted.
    EXPECT_EQ(detalle.count("Registro 5:"), 1) << s(detalle);
    EXPECT_EQ(detalle.count("Registro 7:"), 1) << s(detalle);
    EXPECT_EQ(user().pending(), 0u);
    // The table's own before-delete is back once the deletion is over.
    ASSERT_TRUE(v.Table1->FindKey({7}));
    EXPECT_NO_THROW(v.Table1->BeforeDelete(v.Table1));
}

TEST_P(OperatorMasterTest, KeysOutOfRangeAndUnknownCategoriesAreRefused)
{
    TfPRESOPER v;
    EXPECT_EQ(s(v.windowTitle()), "Maestro de Operarios");
    EXPECT_EQ(s(v.EditActividadMovil->text()), "85,5");
    for (int codigo : {0, 10000}) {
        v.AgregarClick();
        ASSERT_EQ(v.Table1->State(), dsInsert);
        f(v, "Codigo")->SetAsInteger(codigo);
        EXPECT_FALSE(v.CampoClaveExit());
        EXPECT_EQ(mensajes(), QStringList{"A: ¡ El valor debe estar entre 1 y 9999 !"});
        v.pbCancelarClick();
    }
    v.AgregarClick();
    f(v, "Codigo")->SetAsInteger(5);
    EXPECT_FALSE(v.CampoClaveExit());
    EXPECT_EQ(mensajes(), QStringList{"A: ¡ Ya existe el registro !"});

    f(v, "Codigo")->SetAsInteger(8);
    EXPECT_TRUE(v.CampoClaveExit());
    f(v, "CodigoCategoria")->SetAsInteger(7);
    v.GrabarDatos();
    EXPECT_EQ(mensajes(), QStringList{"A: ¡No existe la Categoría 7!"});
    EXPECT_EQ(s(sql("SELECT COUNT(*) FROM OPERARIO")), "1");
    f(v, "CodigoCategoria")->SetAsInteger(0);
    v.GrabarDatos();
    EXPECT_EQ(s(sql("SELECT Codigo, CodigoCategoria FROM OPERARIO WHERE Codigo = 8")), "8|0");
    // The next operator is being added.
    EXPECT_EQ(v.Table1->State(), dsInsert);
    v.pbCancelarClick();
    // Operator 8 has no bonos.
    ASSERT_TRUE(v.Table1->FindKey({8}));
    EXPECT_EQ(s(v.EditActividadMovil->text()), s(FormatFloat("#,###.##", 0)));
    v.pbUltimoClick();
    v.pbSiguienteClick();
    EXPECT_EQ(mensajes(), QStringList{"I: Está Vd. en el último registro"});
}

// The moving activity is worked out, never typed: it looks unlike the boxes
// a user types in and takes no focus, so typing by the labels from the rate
// goes on in the card number.
TEST_P(OperatorMasterTest, TheMovingActivityLooksReadOnlyAndTakesNoFocus)
{
    TfPRESOPER v;
    mostrar(v);
    ASSERT_TRUE(v.Table1->FindKey({5}));
    EXPECT_NE(v.EditActividadMovil->palette().color(QPalette::Base), v.EditTarifa->palette().color(QPalette::Base));
    QTest::mouseClick(v.EditActividadMovil, Qt::LeftButton);
    EXPECT_NE(QApplication::focusWidget(), v.EditActividadMovil);

    v.EditTarifa->setFocus();
    QCoreApplication::processEvents();
    teclado::teclear(&v, "12");
    teclado::tecla(&v, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), v.EditNumeroTarjeta);
    teclado::teclear(&v, "77");
    teclado::tecla(&v, Qt::Key_Tab);
    EXPECT_EQ(s(f(v, "NumeroTarjeta")->AsString()), "77");
    EXPECT_EQ(s(v.EditActividadMovil->text()), "85,5");
    v.pbCancelarClick();
}

// The analysis groups and the photograph follow the operator shown, and go
// with it when it is deleted; a new operator given up takes its groups along.
TEST_P(OperatorMasterTest, GroupsAndPhotographFollowTheOperatorAndGoWithIt)
{
    for (const char* t : {"GRANALIS", "GRANTAB", "BLOBTAB"})
        tabla(t)->Close();
    run("INSERT INTO GRANALIS (Codigo, CategoriaGrupo, Descripcion) VALUES ('MAN', 'Turno', 'Mañanas')");
    run("INSERT INTO GRANALIS (Codigo, CategoriaGrupo, Descripcion) VALUES ('TAR', 'Turno', 'Tardes')");
    run("INSERT INTO OPERARIO (Codigo, Nombre) VALUES (6, 'Seis')");
    run("INSERT INTO GRANTAB (NombreTabla, ClaveTabla, GrupoAnalisis) VALUES ('OPERARIO', '5', 'MAN')");
    run("INSERT INTO GRANTAB (NombreTabla, ClaveTabla, GrupoAnalisis) VALUES ('OPERARIO', '6', 'TAR')");
    const QString png = foto("foto.png");

    TfPRESOPER v;
    ASSERT_TRUE(v.Table1->FindKey({5}));
    ASSERT_EQ(v.GATablas->RecordCount(), 1);
    EXPECT_EQ(s(v.GATablas->FieldByName("GrupoAnalisis")->AsString()), "MAN");
    EXPECT_EQ(s(v.GATablas->FieldByName("CategoriaGA")->AsString()), "Turno");
    EXPECT_EQ(s(v.GATablas->FieldByName("DescripcionGA")->AsString()), "Mañanas");
    ASSERT_TRUE(v.Table1->FindKey({6}));
    EXPECT_EQ(s(v.GATablas->FieldByName("GrupoAnalisis")->AsString()), "TAR");

    // The multiple selection makes the grid read-only and enables copy and delete.
    EXPECT_FALSE(v.CopiarGAs1->isEnabled());
    v.SeleccionMultipleGA1Click();
    EXPECT_EQ(s(v.SeleccionMultipleGA1->text()), "Selección Múltiple de GA (Activada)");
    EXPECT_TRUE(v.CopiarGAs1->isEnabled() && v.EliminarGAs1->isEnabled());
    EXPECT_TRUE(v.DBGridGA->ReadOnly());
    v.SeleccionMultipleGA1Click();
    EXPECT_EQ(s(v.SeleccionMultipleGA1->text()), "&Selección Múltiple de GA (Desactivada)");
    EXPECT_FALSE(v.CopiarGAs1->isEnabled() || v.EliminarGAs1->isEnabled() || v.DBGridGA->ReadOnly());

    // The photograph is stored for the operator and shown when it comes back.
    ASSERT_TRUE(v.Table1->FindKey({5}));
    user().file(png);
    v.Examinar1Click();
    EXPECT_EQ(s(sql("SELECT COUNT(*) FROM BLOBTAB WHERE NombreTabla = 'OPERARIO' AND ClaveTabla = '5' AND "
                    "IdObjeto = 'Foto'")),
              "1");
    ASSERT_TRUE(v.Table1->FindKey({6}));
    EXPECT_TRUE(v.Foto->pixmap().isNull());
    ASSERT_TRUE(v.Table1->FindKey({5}));
    EXPECT_EQ(v.Foto->pixmap().size(), QSize(8, 10));

    // A new operator with a group, given up: the group goes with it.
    v.AgregarClick();
    f(v, "Codigo")->SetAsInteger(9);
    run("INSERT INTO GRANTAB (NombreTabla, ClaveTabla, GrupoAnalisis) VALUES ('OPERARIO', '9', 'MAN')");
    v.pbSalir->setFocus();
    v.pbCancelarClick();
    EXPECT_EQ(s(sql("SELECT COUNT(*) FROM GRANTAB WHERE ClaveTabla = '9'")), "0");

    // Deleting operator 5 (without bonos) deletes its groups and its
    // photograph, nobody else's.
    run("DELETE FROM BONO WHERE CodigoOperario = 5");
    ASSERT_TRUE(v.Table1->FindKey({5}));
    mensajes();
    user().answer("C", "SI");
    v.Eliminar1Click();
    EXPECT_EQ(mensajes(), QStringList{"C: ¿ Está seguro de querer eliminar el registro ?"});
    EXPECT_EQ(s(sql("SELECT COUNT(*) FROM OPERARIO WHERE Codigo = 5")), "0");
    EXPECT_EQ(s(sql("SELECT ClaveTabla FROM GRANTAB")), "6");
    EXPECT_EQ(s(sql("SELECT COUNT(*) FROM BLOBTAB")), "0");
}

// The moving activity and the groups are those of the operator shown,
// however it was reached: "|<" after a search brings in the table's first
// rows anew, a filter may leave no operator at all (every box empty then).
TEST_P(OperatorMasterTest, WhatIsShownOfAnOperatorFollowsItHoweverItIsReached)
{
    for (const char* t : {"GRANALIS", "GRANTAB"})
        tabla(t)->Close();
    run("INSERT INTO OPERARIO (Codigo, Nombre, CodigoCategoria, TarifaHoraria, CodigoCalendario) "
        "VALUES (1, 'Uno', 3, 12.5, 2)");
    run("INSERT INTO OPERARIO (Codigo, Nombre) VALUES (7, 'Gil')");
    run("INSERT INTO BONO (NumeroBono, CodigoOperario, Fecha, Hora, ActividadMovil) VALUES (2, 1, '" +
        QDate::currentDate().toString("yyyy-MM-dd") + "', '1899-12-30 09:00:00', 95.56)");
    run("INSERT INTO GRANALIS (Codigo, CategoriaGrupo, Descripcion) VALUES ('TAR', 'Turno', 'Tardes')");
    run("INSERT INTO GRANTAB (NombreTabla, ClaveTabla, GrupoAnalisis) VALUES ('OPERARIO', '7', 'TAR')");
    TfPRESOPER v;
    mostrar(v);
    auto cajas = [&] {
        QStringList t;
        for (QLineEdit* e : std::initializer_list<QLineEdit*>{v.EditCodigo, v.EditNombre, v.EditCategoria,
                                                              v.EditTarifa, v.EditActividadMovil, v.EditCalendario})
            t << e->text();
        return t.join('|');
    };
    ASSERT_EQ(s(cajas()), "1|Uno|3|12,5|95,56|2");

    auto filtrar = [&](const char* condicion) {
        user().dialog([condicion](QDialog& d) {
            auto& filtro = dynamic_cast<TfGENEFILT&>(d);
            if (*condicion)
                filtro.MemoFiltros->setPlainText(condicion);
            else
                filtro.pbRestablecerClick();
            return int(QDialog::Accepted);
        });
        v.FiltrarRegistros1->trigger();
    };
    filtrar("Codigo = 99");
    EXPECT_TRUE(v.Table1->IsEmpty());
    EXPECT_EQ(s(cajas()), "|||||");
    filtrar("");
    EXPECT_EQ(s(cajas()), "1|Uno|3|12,5|95,56|2");

    user().dialog(ElegirEnBusqueda("7"));
    v.Buscar1->trigger();
    ASSERT_EQ(s(v.EditCodigo->text()), "7");
    EXPECT_EQ(v.GATablas->RecordCount(), 1);
    v.pbPrimero->click();
    EXPECT_EQ(s(cajas()), "1|Uno|3|12,5|95,56|2");
    EXPECT_TRUE(v.GATablas->IsEmpty());
    EXPECT_EQ(user().pending(), 0u);
}

// A number stands beside its label, in a box as wide as its figures need: a
// window opened over the rest of the master (a filter, the detail of a
// deletion) leaves every number in sight, whole.
TEST_P(OperatorMasterTest, NumbersStandBesideTheirLabels)
{
    run("UPDATE OPERARIO SET TarifaHoraria = 12345.67, CodigoCalendario = 123 WHERE Codigo = 5");
    TfPRESOPER v;
    mostrar(v, QSize(1366, 640));
    ASSERT_TRUE(v.Table1->FindKey({5}));
    const std::pair<QLineEdit*, const char*> numeros[] = {{v.EditCodigo, "5"},
                                                        {v.EditCategoria, "3"},
                                                        {v.EditTarifa, "12345,67"},
                                                        {v.EditActividadMovil, "85,5"},
                                                        {v.EditCalendario, "123"}};
    for (const auto& [caja, texto] : numeros) {
        SCOPED_TRACE(s(caja->objectName()));
        EXPECT_EQ(s(caja->text()), texto);
        EXPECT_LT(caja->mapTo(&v, QPoint(caja->width(), 0)).x(), v.width() / 2);
        EXPECT_LE(caja->fontMetrics().horizontalAdvance(caja->text()) + 4, caja->contentsRect().width());
    }
}

VOSKELT_DATAMODULE_BACKENDS(OperatorMasterTest);

// "Categoría" searches the categories, by a double click and by the search
// key: the code chosen goes into the operator being edited.
TEST_P(OperatorMasterTest, TheCategorySearchesTheCategories)
{
    run("INSERT INTO CATEGORI (Codigo, Descripcion) VALUES (4, 'Peón')");
    TfPRESOPER v;
    v.show();
    ASSERT_TRUE(v.Table1->FindKey({5}));
    BusquedaVista vista;
    user().dialog(ElegirEnBusqueda("4", &vista));
    QTest::mouseDClick(v.EditCategoria, Qt::LeftButton);
    EXPECT_EQ(s(vista.Tabla), "CATEGORI");
    EXPECT_EQ(v.Table1->State(), dsEdit);
    EXPECT_EQ(f(v, "CodigoCategoria")->AsInteger(), 4);
    v.pbCancelarClick();

    v.EditCategoria->setFocus();
    ASSERT_EQ(v.focusWidget(), v.EditCategoria);
    ASSERT_EQ(f(v, "CodigoCategoria")->AsInteger(), 3);
    user().dialog(ElegirEnBusqueda("4", &vista));
    int tecla = Qt::Key_F2;
    form().FormKeyDownStandard(&v, tecla, Qt::NoModifier);
    EXPECT_EQ(f(v, "CodigoCategoria")->AsInteger(), 4);
    v.pbCancelarClick();
    // Elsewhere the search key only edits.
    v.EditNombre->setFocus();
    tecla = Qt::Key_F2;
    form().FormKeyDownStandard(&v, tecla, Qt::NoModifier);
    EXPECT_TRUE(user().unexpected.isEmpty()) << s(user().unexpected.join("\n"));
    EXPECT_EQ(user().pending(), 0u);
    v.pbCancelarClick();
}

// The group search of the operator's groups offers the groups of the
// categories the "Operario" profile of the general parameters names, and the
// group chosen goes into the row.
TEST_P(OperatorMasterTest, TheGroupSearchOffersTheCategoriesOfTheOperatorProfile)
{
    for (const char* t : {"GRANALIS", "GRANTAB"})
        tabla(t)->Close();
    run("INSERT INTO GRANALIS (Codigo, CategoriaGrupo, Descripcion) VALUES ('TAR', 'Turno', 'Tardes')");
    run("INSERT INTO GRANALIS (Codigo, CategoriaGrupo, Descripcion) VALUES ('NOR', 'Zona', 'Norte')");
    run("DELETE FROM PARAGENE");
    run("INSERT INTO PARAGENE (IdRegistro, PerfilesCategoriasGA) VALUES (1, 'Cliente=Zona\r\nOperario=Turno, Sección "
        "A')");
    TfPRESOPER v;
    ASSERT_TRUE(v.Table1->FindKey({5}));
    v.DBGridGA->SetSelectedIndex(0);
    BusquedaVista vista;
    user().dialog(ElegirEnBusqueda("TAR", &vista));
    v.DBGridGADblClick();
    EXPECT_EQ(s(vista.Tabla), "GRANALIS");
    EXPECT_EQ(s(vista.Filtro), "(CategoriaGrupo = 'Turno') OR (CategoriaGrupo = 'SecciónA')");
    EXPECT_EQ(vista.Codigos, QStringList{"TAR"});
    EXPECT_EQ(s(v.GATablas->FieldByName("GrupoAnalisis")->AsString()), "TAR");
    EXPECT_TRUE(mensajes().isEmpty());
    EXPECT_TRUE(user().unexpected.isEmpty()) << s(user().unexpected.join("\n"));
}

}  // namespace

namespace {

using namespace bonustest;

// A new operator left without its code stays the new operator: what is typed
// next goes into it, never into the operator shown before, and the save asks
// for the code.
TEST_P(OperatorMasterTest, ANewOperatorLeftWithoutACodeStaysNew)
{
    TfPRESOPER v;
    mostrar(v);
    QTest::mouseClick(v.pbAgregar, Qt::LeftButton);
    procesarEventos();
    ASSERT_EQ(QApplication::focusWidget(), v.EditCodigo);
    teclado::tecla(&v, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), v.EditNombre);
    EXPECT_EQ(v.Table1->State(), dsInsert);
    EXPECT_TRUE(f(v, "Codigo")->IsNull());
    teclado::teclear(&v, "Nuevo");
    teclado::tecla(&v, Qt::Key_Tab);
    QTest::mouseClick(v.pbConforme, Qt::LeftButton);
    procesarEventos();
    EXPECT_EQ(mensajes(), QStringList{"A: ¡ Debe introducir un valor en el campo Código !"});
    EXPECT_EQ(v.Table1->State(), dsInsert);
    EXPECT_EQ(s(f(v, "Nombre")->AsString()), "Nuevo");
    EXPECT_EQ(s(sql("SELECT Codigo, Nombre FROM OPERARIO")), "5|Cinco");

    v.EditCodigo->setFocus();
    teclado::teclear(&v, "8");
    QTest::mouseClick(v.pbConforme, Qt::LeftButton);
    procesarEventos();
    EXPECT_EQ(mensajes(), QStringList());
    EXPECT_EQ(s(sql("SELECT Codigo, Nombre FROM OPERARIO ORDER BY Codigo")), "5|Cinco\r\n8|Nuevo");
    // The next operator, left untouched, goes when the window closes.
    ASSERT_EQ(v.Table1->State(), dsInsert);
    EXPECT_TRUE(v.close());
    EXPECT_EQ(mensajes(), QStringList());
    EXPECT_EQ(s(sql("SELECT COUNT(*) FROM OPERARIO")), "2");
}

// Giving up a new operator takes with it only what the new operator added:
// the groups and the photograph of the operator whose code was typed stay.
TEST_P(OperatorMasterTest, GivingUpANewOperatorWithATakenCodeKeepsThatOperatorsData)
{
    for (const char* t : {"GRANALIS", "GRANTAB", "BLOBTAB"})
        tabla(t)->Close();
    run("INSERT INTO GRANALIS (Codigo, CategoriaGrupo, Descripcion) VALUES ('MAN', 'Turno', 'Mañanas')");
    run("INSERT INTO GRANALIS (Codigo, CategoriaGrupo, Descripcion) VALUES ('TAR', 'Turno', 'Tardes')");
    run("INSERT INTO GRANTAB (NombreTabla, ClaveTabla, GrupoAnalisis) VALUES ('OPERARIO', '5', 'MAN')");
    const QString png = foto("foto.png");

    TfPRESOPER v;
    mostrar(v);
    ASSERT_TRUE(v.Table1->FindKey({5}));
    user().file(png);
    v.Examinar1Click();

    v.AgregarClick();
    f(v, "Codigo")->SetAsInteger(5);
    EXPECT_FALSE(v.CampoClaveExit());
    EXPECT_EQ(mensajes(), QStringList{"A: ¡ Ya existe el registro !"});
    // A group given to the new operator under that code is its own.
    v.GATablas->Append();
    v.GATablas->FieldByName("GrupoAnalisis")->SetAsString("TAR");
    v.GATablas->Post();
    v.pbCancelar->setFocus();
    v.pbCancelarClick();
    EXPECT_EQ(v.Table1->State(), dsBrowse);
    EXPECT_EQ(s(sql("SELECT ClaveTabla, GrupoAnalisis FROM GRANTAB")), "5|MAN");
    EXPECT_EQ(s(sql("SELECT COUNT(*) FROM BLOBTAB WHERE NombreTabla = 'OPERARIO' AND ClaveTabla = '5'")), "1");

    // A new operator with a free code takes all of its own along.
    v.AgregarClick();
    f(v, "Codigo")->SetAsInteger(9);
    EXPECT_TRUE(v.CampoClaveExit());
    v.GATablas->Append();
    v.GATablas->FieldByName("GrupoAnalisis")->SetAsString("TAR");
    v.GATablas->Post();
    v.pbCancelar->setFocus();
    v.pbCancelarClick();
    EXPECT_EQ(s(sql("SELECT ClaveTabla, GrupoAnalisis FROM GRANTAB")), "5|MAN");
    EXPECT_EQ(mensajes(), QStringList());
}

// A photograph given to a new operator goes under the operator's own code:
// never under a stored operator's code, nor under no code at all.
TEST_P(OperatorMasterTest, APhotographForANewOperatorNeedsItsOwnCode)
{
    tabla("BLOBTAB")->Close();
    const QString roja = foto("roja.png", Qt::red), azul = foto("azul.png", Qt::blue);
    auto guardadas = [&] {
        return s(sql("SELECT ClaveTabla, LENGTH(Objeto) FROM BLOBTAB WHERE NombreTabla = 'OPERARIO' "
                     "ORDER BY ClaveTabla"));
    };

    TfPRESOPER v;
    mostrar(v);
    ASSERT_TRUE(v.Table1->FindKey({5}));
    user().file(roja);
    v.Examinar1Click();
    const std::string antes = guardadas();
    ASSERT_NE(antes, "");

    v.AgregarClick();
    user().file(azul);
    v.Examinar1Click();
    EXPECT_EQ(s(mensajes().join("\n")), "A: ¡ Debe introducir un valor en el campo Código !");
    f(v, "Codigo")->SetAsInteger(5);
    user().file(azul);
    v.Examinar1Click();
    EXPECT_EQ(mensajes(), QStringList{"A: ¡ Ya existe el registro !"});
    EXPECT_EQ(guardadas(), antes) << "the stored operator's photograph was replaced";
    EXPECT_EQ(v.Table1->State(), dsInsert);

    f(v, "Codigo")->SetAsInteger(9);
    user().file(azul);
    v.Examinar1Click();
    EXPECT_EQ(mensajes(), QStringList());
    EXPECT_EQ(s(sql("SELECT COUNT(*) FROM BLOBTAB WHERE NombreTabla = 'OPERARIO' AND ClaveTabla = '9'")), "1");
}

}  // namespace

namespace {

using namespace bonustest;

// "Cancelar" gives the edit up whatever the boxes hold: letters typed into
// the rate are thrown away with the rest, never refused first, and the
// stored operator stays as it was; so does "Cancelar Edición" chosen from
// the menu. Typing that is kept is still checked when the box is left.
TEST_P(OperatorMasterTest, CancelGivesUpTheEditWhateverTheBoxesHold)
{
    run("UPDATE OPERARIO SET TarifaHoraria = 7.25 WHERE Codigo = 5");
    TfPRESOPER v;
    mostrar(v);
    ASSERT_TRUE(v.Table1->FindKey({5}));
    const QString tarifa = v.EditTarifa->text();
    auto teclearTarifa = [&] {
        QTest::mouseClick(v.EditNombre, Qt::LeftButton);
        teclado::teclear(&v, "X");
        QTest::mouseClick(v.EditTarifa, Qt::LeftButton);
        v.EditTarifa->selectAll();
        teclado::teclear(&v, "12abc,5x");
        ASSERT_EQ(v.Table1->State(), dsEdit);
    };
    auto sinCambios = [&] {
        EXPECT_EQ(mensajes(), QStringList());
        EXPECT_EQ(v.Table1->State(), dsBrowse);
        EXPECT_EQ(s(v.EditTarifa->text()), s(tarifa));
        EXPECT_EQ(s(v.EditNombre->text()), "Cinco");
        EXPECT_EQ(s(sql("SELECT Nombre, TarifaHoraria FROM OPERARIO WHERE Codigo = 5")),
                  s("Cinco|" + FormatFloat("0.00", 7.25)));
    };
    teclearTarifa();
    QTest::mouseClick(v.pbCancelar, Qt::LeftButton);
    procesarEventos();
    sinCambios();

    teclearTarifa();
    v.Ficha1->popup(v.mapToGlobal(QPoint(0, 0)));
    procesarEventos();
    QTest::mouseClick(v.Ficha1, Qt::LeftButton, {}, v.Ficha1->actionGeometry(v.CancelarEdicion1).center());
    procesarEventos();
    sinCambios();

    // A click that ends off the button gives nothing up: the rate is left,
    // and its letters refused.
    teclearTarifa();
    QTest::mousePress(v.pbCancelar, Qt::LeftButton);
    QTest::mouseRelease(v.pbCancelar, Qt::LeftButton, {}, QPoint(-20, -20));
    procesarEventos();
    procesarEventos();
    ASSERT_EQ(mensajes().size(), 1);
    EXPECT_EQ(v.Table1->State(), dsEdit);
    EXPECT_EQ(QApplication::focusWidget(), v.EditTarifa);
    teclado::tecla(&v, Qt::Key_Escape);
    teclado::tecla(&v, Qt::Key_Escape);
    sinCambios();
}

// A new operator saved with only its name: the message names the code box,
// and while it is shown the boxes hold what the user typed, no zeros put in
// for the save; the operator stays new, as typed.
TEST_P(OperatorMasterTest, ANewOperatorWithoutACodeIsToldSoAndShowsOnlyWhatWasTyped)
{
    TfPRESOPER v;
    mostrar(v);
    UsuarioQueMira usuario(user(), [&] {
        QStringList cajas;
        for (TDBEdit* e : {v.EditCodigo, v.EditNombre, v.EditCategoria, v.EditTarifa, v.EditCalendario})
            cajas << e->objectName() + "=" + e->text();
        return cajas.join(' ');
    });

    QTest::mouseClick(v.pbAgregar, Qt::LeftButton);
    procesarEventos();
    QTest::mouseClick(v.EditNombre, Qt::LeftButton);
    teclado::teclear(&v, "Nuevo");
    QTest::mouseClick(v.pbConforme, Qt::LeftButton);
    procesarEventos();
    EXPECT_EQ(mensajes(), QStringList{"A: ¡ Debe introducir un valor en el campo Código !"});
    EXPECT_EQ(usuario.vistas,
              QStringList{"EditCodigo= EditNombre=Nuevo EditCategoria= EditTarifa= EditCalendario="});
    EXPECT_EQ(v.Table1->State(), dsInsert);
    for (TDBEdit* e : {v.EditCodigo, v.EditCategoria, v.EditTarifa, v.EditCalendario})
        EXPECT_EQ(s(e->text()), "") << s(e->objectName());
    EXPECT_EQ(s(sql("SELECT COUNT(*) FROM OPERARIO")), "1");
    v.pbCancelarClick();
}

}  // namespace
