// The schedule master: hours from the block times (day and night shifts),
// the defaults of a new schedule, the analysis group and the pick lists; on
// both backends.
#include "bonus/TfPRESHORA.h"
#include "components/QZLTable.h"
#include "genew/framework/Proveedores.h"
#include "platform/core/Seam.h"
#include "platform/data/DBGrid.h"
#include "tests/bonus/BonusFixture.h"
#include "tests/genew/records/EleccionBusqueda.h"
#include "tests/support/Teclado.h"

#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPainter>

namespace {

using namespace bonustest;

// The colour is kept as the suite keeps colours (red in the low byte).
TEST(ScheduleColourCell, TheCellIsFilledWithTheRowsColour)
{
    struct Case {
        int color;
        QColor pintado;
    };
    for (const Case& c : {Case{0x0000FF, QColor(255, 0, 0)}, Case{0xFF0000, QColor(0, 0, 255)},
                          Case{0x00FFFF, QColor(255, 255, 0)}, Case{0, QColor(0, 0, 0)}}) {
        QImage celda(40, 16, QImage::Format_RGB32);
        celda.fill(Qt::white);
        {
            QPainter p(&celda);
            TfPRESHORA::PintarCeldaColor(p, QRect(0, 0, 40, 16), c.color);
        }
        EXPECT_EQ(QColor(celda.pixel(39, 15)), c.pintado) << c.color;
    }
}

TEST(ScheduleHours, DayAndNightBlocks)
{
    struct Case {
        const char* name;
        bool nocturno;
        double i1, f1, i2, f2;  // hours
        double horas;
    };
    const Case cases[] = {
        {"two day blocks", false, 8, 13, 15, 18, 8},
        {"one day block", false, 8, 16, 0, 0, 8},
        {"night over midnight", true, 22, 6, 0, 0, 8},
        {"night block from midnight", true, 0, 6, 0, 0, 6},
        {"two night blocks", true, 22, 2, 23, 1, 6},
    };
    for (const Case& k : cases)
        EXPECT_NEAR(TfPRESHORA::HorasHorario(k.nocturno, k.i1 / 24, k.f1 / 24, k.i2 / 24, k.f2 / 24), k.horas, 1e-9)
            << k.name;
}

class ScheduleMasterTest : public BonusTest {
protected:
    void SetUp() override
    {
        BonusTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        for (const char* t : {"HORARIO", "GRANALIS"})
            tabla(t)->Close();
        run("INSERT INTO GRANALIS (Codigo, Descripcion) VALUES ('MAN', 'Mañanas')");
        run("INSERT INTO HORARIO (Numero, Descripcion, TipoHorario, TipoTurno) VALUES (1, 'Noche', 'Variable', 'Nocturno')");
    }
    static int columna(TfPRESHORA& v, const char* campo)
    {
        for (int i = 0; i < v.DBGrid1->Columns().Count(); ++i)
            if (v.DBGrid1->Columns().Items(i)->FieldName == campo)
                return i;
        return -1;
    }
    static TField* f(TfPRESHORA& v, const char* campo) { return v.Table1->FieldByName(campo); }
    // The window shown and active, wide enough for every column.
    static void mostrar(TfPRESHORA& v) { BonusTest::mostrar(v, {1300, 500}); }
};

TEST_P(ScheduleMasterTest, ANewScheduleIsFixedAndDayAndLeavingABlockWorksOutItsHours)
{
    TfPRESHORA v;
    EXPECT_EQ(s(v.windowTitle()), "Maestro de Horarios");
    v.AgregarClick();
    ASSERT_EQ(v.Table1->State(), dsInsert);
    EXPECT_EQ(s(f(v, "TipoHorario")->AsString()), "Fijo");
    EXPECT_EQ(s(f(v, "TipoTurno")->AsString()), "Diurno");
    f(v, "Numero")->SetAsInteger(2);
    f(v, "HoraInicio1")->SetAsDateTime(TDateTime(8.0 / 24));
    f(v, "HoraFinal1")->SetAsDateTime(TDateTime(13.0 / 24));
    f(v, "HoraInicio2")->SetAsDateTime(TDateTime(15.0 / 24));
    f(v, "HoraFinal2")->SetAsDateTime(TDateTime(18.0 / 24));
    EXPECT_TRUE(v.DBGrid1ColExit(columna(v, "HoraFinal2")));
    EXPECT_NEAR(f(v, "NumeroHoras")->AsFloat(), 8, 1e-9);
    v.pbConformeClick();
    EXPECT_EQ(s(sql("SELECT TipoHorario, TipoTurno, NumeroHoras FROM HORARIO WHERE Numero = 2")), "Fijo|Diurno|8");
    v.pbCancelarClick();
    EXPECT_TRUE(mensajes().isEmpty());
}

// How times and numbers are shown survives reading the table again: a
// refresh, a filter and its removal.
TEST_P(ScheduleMasterTest, DisplayFormatsSurviveRefreshingAndFiltering)
{
    run("INSERT INTO HORARIO (Numero, Descripcion, TipoHorario, TipoTurno, HoraInicio1, NumeroHoras) "
        "VALUES (2, 'Mañana', 'Fijo', 'Diurno', '1899-12-30 06:00:00', 0)");
    TfPRESHORA v;
    auto textos = [&] {
        EXPECT_TRUE(v.Table1->Locate("Numero", 2));
        const int fila = v.DBGrid1->currentIndex().row();
        QStringList t;
        for (const char* campo : {"HoraInicio1", "NumeroHoras"})
            t << v.DBGrid1->model()->index(fila, columna(v, campo)).data().toString();
        return t;
    };
    const QStringList vistos = textos();
    EXPECT_EQ(s(vistos[0]), "06:00:00");
    struct Paso {
        const char* nombre;
        std::function<void()> hacer;
    };
    const Paso pasos[] = {
        {"refresh", [&] { v.pbRefrescarClick(); }},
        {"filter", [&] {
             v.Table1->SetFiltroUsuario("(Numero = 2)");
             v.Table1->SetFiltered(true);
         }},
        {"filter removed", [&] {
             v.Table1->SetFiltroUsuario("");
             v.Table1->SetFiltered(false);
         }},
    };
    for (const Paso& p : pasos) {
        SCOPED_TRACE(p.nombre);
        p.hacer();
        EXPECT_EQ(textos(), vistos);
    }
}

TEST_P(ScheduleMasterTest, AnUnknownAnalysisGroupAndAnAccentedTypeAreRefused)
{
    TfPRESHORA v;
    v.AgregarClick();
    f(v, "Numero")->SetAsInteger(3);
    f(v, "GrupoAnalisis")->SetAsString("XX");
    EXPECT_FALSE(v.DBGrid1ColExit(columna(v, "LUGrupoAnalisis")));
    EXPECT_EQ(mensajes(), QStringList{"A: El Grupo de Análisis introducido no es válido"});
    v.pbConformeClick();
    EXPECT_TRUE(mensajes().contains("A: El Grupo de Análisis introducido no es válido"));
    EXPECT_EQ(s(sql("SELECT COUNT(*) FROM HORARIO")), "1");
    f(v, "GrupoAnalisis")->SetAsString("MAN");
    EXPECT_TRUE(v.DBGrid1ColExit(columna(v, "LUGrupoAnalisis")));
    f(v, "GrupoAnalisis")->SetAsString("");
    EXPECT_TRUE(v.DBGrid1ColExit(columna(v, "LUGrupoAnalisis")));

    f(v, "TipoHorario")->SetAsString("Automático");
    EXPECT_FALSE(v.DBGrid1ColExit(columna(v, "TipoHorario")));
    EXPECT_EQ(mensajes(), QStringList{"A: ¡ El valor \"Automático\" de la columna \"Tipo Horario\" no es correcto !"});
    f(v, "TipoHorario")->SetAsString("Automatico");
    EXPECT_TRUE(v.DBGrid1ColExit(columna(v, "TipoHorario")));
    v.pbCancelarClick();
}

// A double click on the analysis-group column searches the groups; on the
// colour column it offers the colour dialog; elsewhere it only edits.
TEST_P(ScheduleMasterTest, DoubleClicksSearchTheGroupAndChooseTheColour)
{
    TfPRESHORA v;
    ASSERT_FALSE(v.Table1->IsEmpty());

    v.DBGrid1->SetSelectedIndex(columna(v, "LUGrupoAnalisis"));
    BusquedaVista vista;
    user().dialog(ElegirEnBusqueda("", &vista));  // cancelled
    v.DBGrid1DblClick();
    EXPECT_EQ(v.Table1->State(), dsEdit);
    EXPECT_EQ(s(f(v, "GrupoAnalisis")->AsString()), "");
    user().dialog(ElegirEnBusqueda("MAN", &vista));
    v.DBGrid1DblClick();
    EXPECT_EQ(s(vista.Tabla), "GRANALIS");
    EXPECT_EQ(s(f(v, "GrupoAnalisis")->AsString()), "MAN");
    // The column shows the group's description.
    EXPECT_EQ(s(f(v, "LUGrupoAnalisis")->AsString()), "Mañanas");

    v.DBGrid1->SetSelectedIndex(columna(v, "Color"));
    user().dialog([](QDialog& d) {
        auto* c = qobject_cast<QColorDialog*>(&d);
        if (!c)
            return int(QDialog::Rejected);
        c->setCurrentColor(QColor(0x10, 0x20, 0x30));
        return int(QDialog::Accepted);
    });
    v.DBGrid1DblClick();
    EXPECT_EQ(f(v, "Color")->AsInteger(), 0x302010);
    user().dialog([](QDialog&) { return int(QDialog::Rejected); });
    v.DBGrid1DblClick();
    EXPECT_EQ(f(v, "Color")->AsInteger(), 0x302010);
    v.pbConformeClick();
    EXPECT_EQ(s(sql("SELECT GrupoAnalisis, Color FROM HORARIO WHERE Numero = 1")),
              "MAN|" + std::to_string(0x302010));
    EXPECT_TRUE(mensajes().isEmpty());
}

// The times are typed through the mask "!90:00:00;1; " in the grid as in
// an edit, and shown as hours, minutes and seconds.
TEST_P(ScheduleMasterTest, TheTimeColumnsAreTypedThroughTheirMask)
{
    TfPRESHORA v;
    v.show();
    ASSERT_FALSE(v.Table1->IsEmpty());
    EXPECT_EQ(s(f(v, "HoraInicio1")->EditMask), "!90:00:00;1; ");
    // The key column cannot be edited: the cell is chosen first.
    const QModelIndex celda = v.DBGrid1->model()->index(0, columna(v, "HoraInicio1"));
    v.DBGrid1->setCurrentIndex(celda);
    v.Table1->Edit();
    static_cast<QAbstractItemView*>(v.DBGrid1)->edit(celda);
    auto* editor = qobject_cast<QLineEdit*>(v.DBGrid1->indexWidget(celda));
    if (!editor)
        editor = v.DBGrid1->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    EXPECT_FALSE(editor->inputMask().isEmpty());
    editor->setText("07:30:00");
    QMetaObject::invokeMethod(v.DBGrid1, "commitData", Q_ARG(QWidget*, editor));
    EXPECT_NEAR(f(v, "HoraInicio1")->AsDateTime().value(), 7.5 / 24, 1e-9);
    EXPECT_EQ(s(f(v, "HoraInicio1")->DisplayText()), "07:30:00");
    v.pbCancelarClick();
}

// Typed as a user types: a time of hours and minutes is complete, Enter
// takes it and goes on to the next time; an optional time whose cell was
// opened and left empty moves on with Enter or Tab and stays empty.
TEST_P(ScheduleMasterTest, ATimeTypedAsHoursAndMinutesIsCompleteAndAnEmptyOneMovesOn)
{
    TfPRESHORA v;
    mostrar(v);
    auto teclear = [&](const QString& texto) { teclado::teclear(v.DBGrid1, texto); };
    auto tecla = [&](Qt::Key k) { teclado::tecla(v.DBGrid1, k); };
    v.AgregarClick();
    procesarEventos();
    teclear("2");
    tecla(Qt::Key_Return);
    teclear("Turno");
    tecla(Qt::Key_Return);
    while (v.DBGrid1->SelectedIndex() < columna(v, "HoraInicio1") && v.DBGrid1->SelectedIndex() >= 0)
        tecla(Qt::Key_Return);
    ASSERT_EQ(v.DBGrid1->SelectedIndex(), columna(v, "HoraInicio1"));
    teclear("0600");
    tecla(Qt::Key_Return);
    EXPECT_EQ(v.DBGrid1->SelectedIndex(), columna(v, "HoraFinal1"));
    EXPECT_NEAR(f(v, "HoraInicio1")->AsDateTime().value(), 6.0 / 24, 1e-9);
    teclear("1400");
    tecla(Qt::Key_Return);
    ASSERT_EQ(v.DBGrid1->SelectedIndex(), columna(v, "HoraInicio2"));
    EXPECT_NEAR(f(v, "HoraFinal1")->AsDateTime().value(), 14.0 / 24, 1e-9);
    // The second block is left empty: its cells opened, then Enter and Tab.
    for (Qt::Key salida : {Qt::Key_Return, Qt::Key_Tab}) {
        const int columnaVacia = v.DBGrid1->SelectedIndex();
        tecla(Qt::Key_F2);
        ASSERT_NE(qobject_cast<QLineEdit*>(QApplication::focusWidget()), nullptr);
        tecla(salida);
        EXPECT_EQ(v.DBGrid1->SelectedIndex(), columnaVacia + 1) << salida;
        EXPECT_TRUE(v.Table1->FieldByName(v.DBGrid1->Columns().Items(columnaVacia)->FieldName)->IsNull()) << salida;
    }
    EXPECT_EQ(mensajes(), QStringList());
    v.pbConformeClick();
    EXPECT_EQ(s(sql("SELECT Descripcion, NumeroHoras FROM HORARIO WHERE Numero = 2")), "Turno|8");
    v.pbCancelarClick();
}


// A saved schedule is walked through as it is: each time opens in the
// mask's hours, minutes and seconds, a time stored as 00:00:00 too, and
// Enter or Tab on an unchanged one moves on; a row copied from it on adding
// opens the same way.
TEST_P(ScheduleMasterTest, SavedTimesOpenAsTheyAreAndEnterOnThemMovesOn)
{
    run("INSERT INTO HORARIO (Numero, Descripcion, TipoHorario, TipoTurno, HoraInicio1, HoraFinal1, HoraInicio2) "
        "VALUES (2, 'Mañana', 'Fijo', 'Diurno', '1899-12-30 06:00:00', '1899-12-30 14:00:00', '1899-12-30 00:00:00')");
    TfPRESHORA v;
    mostrar(v);
    auto tecla = [&](Qt::Key k) { teclado::tecla(v.DBGrid1, k); };
    struct Paso {
        const char* campo;
        const char* mostrado;
        Qt::Key salida;
    };
    const Paso pasos[] = {{"HoraInicio1", "06:00:00", Qt::Key_Return},
                          {"HoraFinal1", "14:00:00", Qt::Key_Tab},
                          {"HoraInicio2", "00:00:00", Qt::Key_Return}};
    auto recorrer = [&] {
        v.DBGrid1->SetSelectedIndex(columna(v, pasos[0].campo));
        v.DBGrid1->setFocus();
        procesarEventos();
        for (const Paso& p : pasos) {
            SCOPED_TRACE(p.campo);
            ASSERT_EQ(v.DBGrid1->SelectedIndex(), columna(v, p.campo));
            tecla(Qt::Key_F2);
            auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
            ASSERT_NE(editor, nullptr);
            EXPECT_EQ(s(editor->displayText()), p.mostrado);
            tecla(p.salida);
            EXPECT_EQ(v.DBGrid1->SelectedIndex(), columna(v, p.campo) + 1);
            EXPECT_EQ(s(f(v, p.campo)->DisplayText()), p.mostrado);
        }
        EXPECT_EQ(mensajes(), QStringList());
    };

    ASSERT_TRUE(v.Table1->Locate("Numero", 2));
    recorrer();
    // Times left as they were are no change: the row is not being edited.
    EXPECT_EQ(v.Table1->State(), dsBrowse);
    v.pbRefrescarClick();
    ASSERT_TRUE(v.Table1->Locate("Numero", 2));
    for (const Paso& p : pasos)
        EXPECT_EQ(s(f(v, p.campo)->DisplayText()), p.mostrado) << p.campo;

    v.Agregar1->setText("&Agregar con Duplicación");
    v.AgregarClick();
    procesarEventos();
    f(v, "Numero")->SetAsInteger(3);
    recorrer();
    EXPECT_NEAR(f(v, "NumeroHoras")->AsFloat(), 8, 1e-9);
    v.pbConformeClick();
    v.pbCancelarClick();
    EXPECT_EQ(s(sql("SELECT COUNT(*) FROM HORARIO")), "3");
}

// Hours are worked out from whole blocks: a start typed before its end
// counts nothing yet, never hours before midnight.
TEST_P(ScheduleMasterTest, ABlockCountsOnceItsEndIsTyped)
{
    TfPRESHORA v;
    mostrar(v);
    auto tecla = [&](Qt::Key k) { teclado::tecla(v.DBGrid1, k); };
    v.AgregarClick();
    procesarEventos();
    teclado::teclear(v.DBGrid1, "2");
    tecla(Qt::Key_Return);
    while (v.DBGrid1->SelectedIndex() < columna(v, "HoraInicio1") && v.DBGrid1->SelectedIndex() >= 0)
        tecla(Qt::Key_Return);
    struct Paso {
        const char* hora;
        double horas;
    };
    const Paso pasos[] = {{"0600", 0}, {"1400", 8}, {"1500", 8}, {"1800", 11}};
    for (const Paso& p : pasos) {
        SCOPED_TRACE(p.hora);
        teclado::teclear(v.DBGrid1, p.hora);
        tecla(Qt::Key_Return);
        EXPECT_NEAR(f(v, "NumeroHoras")->AsFloat(), p.horas, 1e-9);
        EXPECT_FALSE(f(v, "NumeroHoras")->DisplayText().contains('-')) << s(f(v, "NumeroHoras")->DisplayText());
    }
    EXPECT_EQ(mensajes(), QStringList());
    v.pbConformeClick();
    EXPECT_EQ(s(sql("SELECT NumeroHoras FROM HORARIO WHERE Numero = 2")), "11");
    v.pbCancelarClick();
}

// A night schedule whose blocks meet at midnight leaves that midnight empty:
// an empty time is 0:00 there, so 22:00 to 06:00 over two blocks is 8 hours.
TEST_P(ScheduleMasterTest, ANightScheduleWhoseBlocksMeetAtAnEmptyMidnightCountsBoth)
{
    TfPRESHORA v;
    mostrar(v);
    auto tecla = [&](Qt::Key k) { teclado::tecla(v.DBGrid1, k); };
    v.AgregarClick();
    procesarEventos();
    f(v, "Numero")->SetAsInteger(3);
    f(v, "TipoTurno")->SetAsString("Nocturno");
    v.DBGrid1->SetSelectedIndex(columna(v, "HoraInicio1"));
    procesarEventos();
    teclado::teclear(v.DBGrid1, "2200");
    tecla(Qt::Key_Return);
    EXPECT_NEAR(f(v, "NumeroHoras")->AsFloat(), 2, 1e-9);
    // Final 1 and Inicio 2 stay empty.
    tecla(Qt::Key_Return);
    tecla(Qt::Key_Return);
    ASSERT_EQ(v.DBGrid1->SelectedIndex(), columna(v, "HoraFinal2"));
    teclado::teclear(v.DBGrid1, "0600");
    tecla(Qt::Key_Return);
    EXPECT_TRUE(f(v, "HoraFinal1")->IsNull());
    EXPECT_TRUE(f(v, "HoraInicio2")->IsNull());
    EXPECT_NEAR(f(v, "NumeroHoras")->AsFloat(), 8, 1e-9);
    EXPECT_EQ(mensajes(), QStringList());
    v.pbConformeClick();
    EXPECT_EQ(s(sql("SELECT NumeroHoras FROM HORARIO WHERE Numero = 3")), "8");
    v.pbCancelarClick();
}

// A day schedule typed across midnight, as a user types it: its hours are
// never negative, the save is refused naming "Nocturno" and nothing is
// stored; made "Nocturno" in its list, the same row saves with 8 hours.
TEST_P(ScheduleMasterTest, ADayScheduleAcrossMidnightIsRefusedUntilItIsNocturno)
{
    TfPRESHORA v;
    mostrar(v);
    auto tecla = [&](Qt::Key k) { teclado::tecla(v.DBGrid1, k); };
    QTest::mouseClick(v.pbAgregar, Qt::LeftButton);
    procesarEventos();
    for (const char* valor : {"3", "MalNoche", "", ""}) {
        teclado::teclear(v.DBGrid1, valor);
        tecla(Qt::Key_Return);
    }
    ASSERT_EQ(v.DBGrid1->SelectedIndex(), columna(v, "HoraInicio1"));
    EXPECT_EQ(s(f(v, "TipoTurno")->AsString()), "Diurno");
    for (const char* hora : {"2200", "0600"}) {
        teclado::teclear(v.DBGrid1, hora);
        tecla(Qt::Key_Return);
        EXPECT_GE(f(v, "NumeroHoras")->AsFloat(), 0) << hora;
    }
    EXPECT_EQ(s(mensajes().join('\n')), "");
    QTest::mouseClick(v.pbConforme, Qt::LeftButton);
    procesarEventos();
    EXPECT_EQ(s(mensajes().join('\n')), "A: ¡ El \"Final 1\" es anterior al \"Inicio 1\": un horario que pasa la "
                                          "medianoche es \"Nocturno\" !");
    EXPECT_EQ(s(sql("SELECT COUNT(*) FROM HORARIO WHERE Numero = 3")), "0");
    ASSERT_EQ(v.Table1->State(), dsInsert);
    EXPECT_GE(f(v, "NumeroHoras")->AsFloat(), 0);

    // "Nocturno" picked from the column's list; the hours follow it.
    v.DBGrid1->SetSelectedIndex(columna(v, "TipoTurno"));
    v.DBGrid1->setFocus();
    procesarEventos();
    tecla(Qt::Key_F2);
    auto* lista = qobject_cast<QComboBox*>(v.DBGrid1->indexWidget(v.DBGrid1->currentIndex()));
    ASSERT_NE(lista, nullptr);
    lista->setCurrentIndex(lista->findText("Nocturno"));
    lista->hidePopup();
    QTest::keyClick(lista, Qt::Key_Tab);
    procesarEventos();
    EXPECT_NEAR(f(v, "NumeroHoras")->AsFloat(), 8, 1e-9);
    QTest::mouseClick(v.pbConforme, Qt::LeftButton);
    procesarEventos();
    EXPECT_EQ(s(mensajes().join('\n')), "");
    EXPECT_EQ(s(sql("SELECT TipoTurno, NumeroHoras FROM HORARIO WHERE Numero = 3")), "Nocturno|8");
    v.pbCancelarClick();
}

// A day schedule across midnight stored with the negative hours the day
// formula once gave: made "Nocturno" and saved straight away, its hours are
// worked out again for the night.
TEST_P(ScheduleMasterTest, AStoredDayScheduleAcrossMidnightMadeNocturnoGetsItsHours)
{
    run("INSERT INTO HORARIO (Numero, Descripcion, TipoHorario, TipoTurno, HoraInicio1, HoraFinal1, NumeroHoras) "
        "VALUES (4, 'Noche', 'Fijo', 'Diurno', '1899-12-30 22:00:00', '1899-12-30 06:00:00', -16)");
    TfPRESHORA v;
    mostrar(v);
    ASSERT_TRUE(v.Table1->Locate("Numero", 4));
    v.DBGrid1->SetSelectedIndex(columna(v, "TipoTurno"));
    v.Table1->Edit();
    f(v, "TipoTurno")->SetAsString("Nocturno");
    v.pbConformeClick();
    EXPECT_EQ(s(mensajes().join('\n')), "");
    EXPECT_EQ(s(sql("SELECT TipoTurno, NumeroHoras FROM HORARIO WHERE Numero = 4")), "Nocturno|8");
}

// What a save makes of a schedule's blocks: a day block that ends before it
// starts (an empty time is 00:00) is refused, naming the block; hours typed
// by hand stay; a night block may cross midnight.
TEST_P(ScheduleMasterTest, ADayBlockEndingBeforeItStartsIsRefusedAtTheSave)
{
    const QString refusal1 = "A: ¡ El \"Final 1\" es anterior al \"Inicio 1\": un horario que pasa la medianoche es "
                             "\"Nocturno\" !";
    const QString refusal2 = "A: ¡ El \"Final 2\" es anterior al \"Inicio 2\": un horario que pasa la medianoche es "
                             "\"Nocturno\" !";
    const QString negativas = "A: ¡ El \"Número Horas\" no puede ser negativo !";
    struct Case {
        const char* name;
        const char* turno;
        double i1, f1, i2, f2;  // hours; -1 left empty
        double tecleadas;       // NumeroHoras typed by hand, -1 (or none) not typed
        QString dicho;
        const char* guardado;  // NumeroHoras stored, nullptr when refused
    };
    const Case cases[] = {
        {"second day block over midnight", "Diurno", 8, 13, 22, 2, -1, refusal2, nullptr},
        {"day start without its end", "Diurno", 8, -1, -1, -1, -1, refusal1, nullptr},
        {"day block from an empty midnight", "Diurno", -1, 6, -1, -1, -1, {}, "6"},
        {"hours typed by hand stay", "Diurno", 8, 16, -1, -1, 7.5, {}, "7,5"},
        {"negative hours typed by hand", "Diurno", 8, 16, -1, -1, -5, negativas, nullptr},
        {"night block over midnight", "Nocturno", 22, 6, -1, -1, -1, {}, "8"},
    };
    int numero = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TfPRESHORA v;
        mostrar(v);
        v.AgregarClick();
        f(v, "Numero")->SetAsInteger(++numero);
        f(v, "TipoTurno")->SetAsString(c.turno);
        const std::pair<const char*, double> horas[] = {
            {"HoraInicio1", c.i1}, {"HoraFinal1", c.f1}, {"HoraInicio2", c.i2}, {"HoraFinal2", c.f2}};
        for (const auto& [campo, hora] : horas)
            if (hora >= 0) {
                f(v, campo)->SetAsDateTime(TDateTime(hora / 24));
                EXPECT_TRUE(v.DBGrid1ColExit(columna(v, campo)));
            }
        if (c.tecleadas != -1)
            f(v, "NumeroHoras")->SetAsFloat(c.tecleadas);
        v.pbConformeClick();
        EXPECT_EQ(s(mensajes().join('\n')), s(c.dicho));
        EXPECT_EQ(s(sql(QString("SELECT NumeroHoras FROM HORARIO WHERE Numero = %1").arg(numero))),
                  c.guardado ? c.guardado : "");
        v.pbCancelarClick();
    }
}

// An empty time is saved as 00:00:00, midnight, and shown so once saved; the
// hours worked out while typing are those of the saved times.
TEST_P(ScheduleMasterTest, AnEmptyTimeIsSavedAndShownAsMidnight)
{
    struct Case {
        const char* name;
        int numero;
        const char* turno;
        const char* tecleado[4];  // Inicio 1, Final 1, Inicio 2, Final 2
        double horas;
    };
    const Case cases[] = {
        {"day schedule from midnight", 2, "Diurno", {"", "0600", "", ""}, 6},
        {"night schedule meeting at midnight", 3, "Nocturno", {"2200", "", "", "0600"}, 8},
    };
    const char* tiempos[] = {"HoraInicio1", "HoraFinal1", "HoraInicio2", "HoraFinal2", "HoraInicioParada",
                             "HoraFinalParada"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TfPRESHORA v;
        mostrar(v);
        auto tecla = [&](Qt::Key k) { teclado::tecla(v.DBGrid1, k); };
        v.AgregarClick();
        procesarEventos();
        f(v, "Numero")->SetAsInteger(c.numero);
        f(v, "TipoTurno")->SetAsString(c.turno);
        v.DBGrid1->SetSelectedIndex(columna(v, "HoraInicio1"));
        procesarEventos();
        for (const char* hora : c.tecleado) {
            teclado::teclear(v.DBGrid1, hora);
            tecla(Qt::Key_Return);
        }
        EXPECT_NEAR(f(v, "NumeroHoras")->AsFloat(), c.horas, 1e-9);
        // The break is left empty too.
        tecla(Qt::Key_Return);
        tecla(Qt::Key_Return);
        QTest::mouseClick(v.pbConforme, Qt::LeftButton);
        procesarEventos();
        EXPECT_EQ(s(mensajes().join('\n')), "");
        EXPECT_NEAR(sql(QString("SELECT NumeroHoras FROM HORARIO WHERE Numero = %1").arg(c.numero)).toDouble(), c.horas,
                    1e-9);

        v.pbCancelarClick();  // the next new row
        v.pbRefrescarClick();
        ASSERT_TRUE(v.Table1->Locate("Numero", c.numero));
        const int fila = v.DBGrid1->currentIndex().row();
        for (int i = 0; i < 6; ++i) {
            const bool vacio = i >= 4 || !*c.tecleado[i];
            if (!vacio)
                continue;
            EXPECT_EQ(s(v.DBGrid1->model()->index(fila, columna(v, tiempos[i])).data().toString()), "00:00:00")
                << tiempos[i];
            EXPECT_EQ(s(sql(QString("SELECT COUNT(*) FROM HORARIO WHERE Numero = %1 AND %2 IS NULL")
                                .arg(c.numero)
                                .arg(tiempos[i]))),
                      "0")
                << tiempos[i];
        }
        // Walked again, the saved times give the same hours.
        v.DBGrid1->SetSelectedIndex(columna(v, "HoraFinal2"));
        v.Table1->Edit();
        f(v, "NumeroHoras")->SetAsFloat(0);
        EXPECT_TRUE(v.DBGrid1ColExit(columna(v, "HoraFinal2")));
        EXPECT_NEAR(f(v, "NumeroHoras")->AsFloat(), c.horas, 1e-9);
        v.pbCancelarClick();
    }
}

// A new schedule saved before its Número is typed is told so once, naming
// it; the row stays as typed and the user moves round its columns without
// the message following him, then types the number and saves.
TEST_P(ScheduleMasterTest, ANumberNotTypedIsToldAtTheSaveOnlyAndTheRowStaysAsTyped)
{
    TfPRESHORA v;
    mostrar(v);
    auto tecla = [&](Qt::Key k) { teclado::tecla(v.DBGrid1, k); };
    v.AgregarClick();
    procesarEventos();
    tecla(Qt::Key_Return);
    ASSERT_EQ(v.DBGrid1->SelectedIndex(), columna(v, "Descripcion"));
    teclado::teclear(v.DBGrid1, "Tarde");
    tecla(Qt::Key_Return);
    EXPECT_EQ(mensajes(), QStringList());
    v.pbConformeClick();
    EXPECT_EQ(mensajes(), QStringList{"A: ¡ Debe introducir un valor en el campo Número !"});
    EXPECT_TRUE(f(v, "Numero")->IsNull());
    for (int i = 0; i < 4; ++i)
        tecla(Qt::Key_Tab);
    tecla(Qt::Key_Backtab);
    EXPECT_EQ(mensajes(), QStringList());
    EXPECT_EQ(s(f(v, "Descripcion")->AsString()), "Tarde");
    f(v, "Numero")->SetAsInteger(4);
    v.pbConformeClick();
    EXPECT_EQ(mensajes(), QStringList());
    EXPECT_EQ(s(sql("SELECT Descripcion FROM HORARIO WHERE Numero = 4")), "Tarde");
}

// Enter past the last column of a saved schedule goes on to the row's first
// column without opening its key; a key left as it was is never refused, and
// "Agregar" then adds a row that takes what is typed.
TEST_P(ScheduleMasterTest, EnterPastTheLastColumnLeavesTheKeyClosedAndAgregarAdds)
{
    TfPRESHORA v;
    mostrar(v);
    auto tecla = [&](Qt::Key k) { teclado::tecla(v.DBGrid1, k); };
    auto editorAbierto = [&] { return v.DBGrid1->indexWidget(v.DBGrid1->currentIndex()) != nullptr; };
    ASSERT_TRUE(v.Table1->Locate("Numero", 1));
    v.DBGrid1->SetSelectedIndex(columna(v, "HoraInicio1"));
    v.DBGrid1->setFocus();
    procesarEventos();
    tecla(Qt::Key_F2);
    teclado::teclear(v.DBGrid1, "2200");
    const int color = columna(v, "Color");
    for (int i = columna(v, "HoraInicio1"); i < color; ++i)
        tecla(Qt::Key_Return);
    ASSERT_EQ(v.DBGrid1->SelectedIndex(), color);
    tecla(Qt::Key_Return);
    EXPECT_EQ(mensajes(), QStringList());
    EXPECT_EQ(v.DBGrid1->SelectedIndex(), 0);
    EXPECT_FALSE(editorAbierto());
    EXPECT_NEAR(v.Table1->FieldByName("HoraInicio1")->AsDateTime().value(), 22.0 / 24, 1e-9);
    EXPECT_EQ(v.Table1->State(), dsBrowse);
    EXPECT_EQ(s(sql("SELECT COUNT(*) FROM HORARIO WHERE Numero = 1 AND HoraInicio1 IS NOT NULL")), "1");

    // The key opened and left unchanged.
    tecla(Qt::Key_F2);
    ASSERT_TRUE(editorAbierto());
    tecla(Qt::Key_Return);
    EXPECT_EQ(mensajes(), QStringList());
    EXPECT_EQ(v.Table1->State(), dsBrowse);

    QTest::mouseClick(v.pbAgregar, Qt::LeftButton);
    procesarEventos();
    ASSERT_EQ(v.Table1->State(), dsInsert);
    EXPECT_EQ(v.Table1->RecordCount(), 2);
    teclado::teclear(v.DBGrid1, "2");
    tecla(Qt::Key_Tab);
    teclado::teclear(v.DBGrid1, "Tarde");
    tecla(Qt::Key_Tab);
    QTest::mouseClick(v.pbConforme, Qt::LeftButton);
    procesarEventos();
    EXPECT_EQ(mensajes(), QStringList());
    EXPECT_EQ(s(sql("SELECT Numero, Descripcion FROM HORARIO ORDER BY Numero")), "1|Noche\r\n2|Tarde");
    v.pbCancelarClick();
}

// The colour column's number is read on the row's colour: light on the
// black of a schedule given no colour, dark on a light colour.
TEST_P(ScheduleMasterTest, TheColourColumnsNumberIsReadableOnItsColour)
{
    run("INSERT INTO HORARIO (Numero, Descripcion, TipoHorario, TipoTurno, Color) VALUES (2, 'Negro', 'Fijo', 'Diurno', 0)");
    run("INSERT INTO HORARIO (Numero, Descripcion, TipoHorario, TipoTurno, Color) "
        "VALUES (3, 'Blanco', 'Fijo', 'Diurno', 16777215)");
    TfPRESHORA v;
    v.resize(1300, 500);
    v.show();
    procesarEventos();
    struct Caso {
        int numero;
        bool textoClaro;
    };
    for (const Caso& c : {Caso{2, true}, Caso{3, false}}) {
        ASSERT_TRUE(v.Table1->Locate("Numero", c.numero));
        const QModelIndex indice = v.DBGrid1->model()->index(v.DBGrid1->currentIndex().row(), columna(v, "Color"));
        v.DBGrid1->scrollTo(indice);
        procesarEventos();
        const QImage rejilla = v.DBGrid1->viewport()->grab().toImage();
        const QRect celda = v.DBGrid1->visualRect(indice);
        ASSERT_TRUE(rejilla.rect().contains(celda)) << c.numero;
        int claros = 0, oscuros = 0;
        for (int y = celda.top(); y <= celda.bottom(); ++y)
            for (int x = celda.left(); x <= celda.right(); ++x)
                (QColor(rejilla.pixel(x, y)).lightness() > 160 ? claros : oscuros)++;
        // The text is a few pixels of the cell; the rest is its colour.
        EXPECT_GT(c.textoClaro ? claros : oscuros, 5) << c.numero;
        EXPECT_GT(c.textoClaro ? oscuros : claros, celda.width() * celda.height() / 2) << c.numero;
    }
}

VOSKELT_DATAMODULE_BACKENDS(ScheduleMasterTest);

}  // namespace
