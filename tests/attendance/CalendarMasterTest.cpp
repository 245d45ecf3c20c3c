// The calendar master: the month layout and the day rules as plain code; the
// window on both backends (year creation, clicks and toggles, holiday hours,
// duplications and their failures, drawing and keys).
#include "attendance/CalendarioAnual.h"
#include "attendance/TfNOMICALE.h"
#include "components/QZLTable.h"
#include "genew/helpers/TextosSQL.h"
#include "genew/framework/TfGENEINIC.h"
#include "genew/records/Ventanas.h"
#include "platform/core/Variant.h"
#include "platform/data/Fields.h"
#include "tests/attendance/AttendanceFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QTableWidget>
#include <QToolButton>

namespace {

using namespace attendancetest;

TEST(CalendarLayout, MonthsStartOnTheirWeekdayAndUseTheRowsTheyNeed)
{
    // The layout is 42 cells, six weeks of seven days starting on Monday. 1 March 2026 is a
    // Sunday, so day 1 sits in cell 6 and day 31 in cell 36, which is row 36 / 7 + 1 = 6. February
    // 2027 fills cells 0 to 27 and needs only four rows.
    struct Case {
        const char* name;
        int anio, mes;
        int primera;     // cell of day 1
        int ultimaFila;  // last row (1..6) holding a day
    } casos[] = {
        {"starts on a Sunday", 2026, 3, 6, 6},
        {"31 days from a Saturday", 2026, 8, 5, 6},
        {"28 days from a Monday", 2027, 2, 0, 4},
        {"leap February", 2024, 2, 3, 5},
    };
    for (const Case& c : casos) {
        const QStringList celdas = calendario::DisposicionMes(c.anio, c.mes);
        ASSERT_EQ(celdas.size(), 42) << c.name;
        EXPECT_EQ(celdas.indexOf("1"), c.primera) << c.name;
        // Rows are counted from 1 because row 0 of the window's grid holds the weekday titles.
        int ultima = 0;
        for (int i = 0; i < 42; ++i)
            if (!celdas[i].isEmpty())
                ultima = i / 7 + 1;
        EXPECT_EQ(ultima, c.ultimaFila) << c.name;
        // Counting the purely numeric cells catches a missing or surplus day that the first and
        // last positions would not show.
        EXPECT_EQ(celdas.filter(QRegularExpression("^\\d+$")).size(), QDate(c.anio, c.mes, 1).daysInMonth()) << c.name;
    }
}

TEST(CalendarDays, NewDaysAndClickedDays)
{
    using calendario::Dia;
    // The fields run worked, holiday, holidays taken, bridge day and schedule number; a new day is
    // never a bridge day in these cases, so that flag is fixed at "NO".
    auto dia = [](const char* t, const char* f, const char* v, int h) { return Dia{t, f, v, "NO", h}; };
    struct Case {
        const char* name;
        QDate fecha;
        Dia esperado;
    } casos[] = {
        {"Sunday 1 January", QDate(2023, 1, 1), dia("NO", "SI", "NO", 0)},
        {"Monday", QDate(2023, 1, 2), dia("SI", "NO", "NO", 3)},
        {"Saturday", QDate(2023, 1, 7), dia("NO", "NO", "NO", 3)},
        {"August Monday", QDate(2023, 8, 7), dia("NO", "NO", "SI", 0)},
        {"August Saturday", QDate(2023, 8, 5), dia("NO", "NO", "SI", 0)},
        {"August Sunday", QDate(2023, 8, 6), dia("NO", "SI", "SI", 0)},
    };
    // The schedule passed in is 3. Sundays and August days lose it and get 0, while an ordinary
    // Saturday keeps it although it is not a worked day.
    for (const Case& c : casos)
        EXPECT_EQ(calendario::DiaNuevo(c.fecha, 3), c.esperado) << c.name;

    // The five booleans stand for the buttons Tr, La, Fe, Va and Pu in that order. La and Fe share
    // the holiday flag: La writes "NO", Fe alone writes "SI", and with neither down the flag is
    // empty.
    Dia d;
    calendario::AplicarBotones({true, false, false, true, false}, d);
    EXPECT_EQ(d, dia("SI", "", "SI", 0)) << "La and Fe up";
    calendario::AplicarBotones({false, true, true, false, true}, d);
    EXPECT_EQ(d, (Dia{"NO", "NO", "NO", "SI", 0})) << "La wins over Fe";
    calendario::AplicarBotones({false, false, true, false, false}, d);
    EXPECT_EQ(d.EsDiaFestivo, "SI");

    // Each mark is written as text@x. The empty holiday flag yields no mark at all, so only three
    // of the four flags appear.
    QStringList marcas;
    for (const calendario::Marca& m : calendario::MarcasDia(Dia{"SI", "", "SI", "SI", 0}))
        marcas << m.Texto + "@" + QString::number(m.X);
    EXPECT_EQ(marcas, QStringList({"Tr@26", "Va@50", "Pu@62"}));
    EXPECT_EQ(calendario::MarcasDia(Dia{"NO", "SI", "NO", "NO", 0}).at(0).Texto, "Fe");
}

class CalendarMasterTest : public AttendanceTest {
protected:
    void SetUp() override
    {
        AttendanceTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The tests fill and read these tables with plain SQL, so the components are closed first.
        // The two schedules differ in number and hours, which lets a test tell which one a day was
        // given.
        tabla("HORARIO")->Close();
        tabla("CALENDAR")->Close();
        tabla("CALEANIO")->Close();
        run("INSERT INTO HORARIO (Numero, Descripcion, NumeroHoras) VALUES (1, 'Mañana', 8)");
        run("INSERT INTO HORARIO (Numero, Descripcion, NumeroHoras) VALUES (2, 'Tarde', 7.5)");
    }
    int filas(const QString& where)
    {
        return sql("SELECT COUNT(*) FROM CALENDAR WHERE " + where).toInt();
    }
    // The literal is built by ValorASQL rather than written out, so the same test text serves both
    // backends.
    static QString fecha(int a, int m, int d) { return ValorASQL(VarFromDateTime(TDateTime::fromQDate(QDate(a, m, d)))); }
    QString dia(int codigo, int a, int m, int d)
    {
        // s() prints this row with bars between the columns, in this order: worked, holiday,
        // holidays taken, bridge day, schedule. A plain Sunday reads "NO|SI|NO|NO|0".
        return sql("SELECT EsDiaTrabajado, EsDiaFestivo, EsDiaVacaciones, EsDiaPuente, NumeroHorario FROM CALENDAR "
                   "WHERE Codigo = " + QString::number(codigo) + " AND Fecha = " + fecha(a, m, d));
    }
    // The window on a given calendar, year and month.
    void ir(TfNOMICALE& v, int codigo, int anio, int mes)
    {
        // The window holds the calendar and the year both in fields and in edits; they are set
        // together so that they agree when RellenarMes loads the month.
        v.CodigoCalendario = codigo;
        v.EditCalendario->setText(QString::number(codigo));
        v.AnoCalendario = anio;
        v.MesCalendario = mes;
        v.EditEjercicio->setText(QString::number(anio));
        v.RellenarMes(codigo, nullptr, QDate(anio, mes, 1));
    }
    void crearAnio(TfNOMICALE& v)
    {
        // The confirmation is queued before the click because pbNuevoClick asks for it while it
        // runs.
        user().answer("C", "SI");
        v.pbNuevoClick();
    }
    static QPoint celda(TfNOMICALE& v, int d)
    {
        // The search starts at row 1 to pass over the titles. The result is x = column and y =
        // row, the order SGridSelectCell and SGridDrawCell take, and (-1, -1) when the month shown
        // has no such day.
        for (int r = 1; r < 7; ++r)
            for (int c = 0; c < 7; ++c)
                if (v.SGrid->item(r, c) && v.SGrid->item(r, c)->text() == QString::number(d))
                    return {c, r};
        return {-1, -1};
    }
};

TEST_P(CalendarMasterTest, ALeapYearIsCreatedWholeWithTheDayRules)
{
    // The name is set before the window is built, since the state of the day-type buttons is
    // checked straight after construction.
    programa.nombre = "FENDOLT.EXE";
    TfNOMICALE v;
    EXPECT_EQ(v.windowTitle(), "Maestro de Calendarios");
    EXPECT_TRUE(v.pb_Trabajados->isEnabled());
    EXPECT_EQ(v.SGrid->item(0, 2)->text(), "Miércoles");
    ir(v, 1, 2024, 1);
    EXPECT_EQ(v.EditHorasCalendario->text(), "");
    crearAnio(v);
    EXPECT_EQ(filas("Codigo = 1"), 366);
    EXPECT_EQ(s(dia(1, 2024, 1, 7)), "NO|SI|NO|NO|0") << "a Sunday";
    EXPECT_EQ(s(dia(1, 2024, 1, 6)), "NO|NO|NO|NO|1") << "a Saturday";
    EXPECT_EQ(s(dia(1, 2024, 8, 5)), "NO|NO|SI|NO|0") << "an August Monday";
    EXPECT_EQ(s(dia(1, 2024, 2, 29)), "SI|NO|NO|NO|1");
    // 2024: 262 weekdays, 22 of them in August, and 52 Saturdays, 5 in August: 287 scheduled days.
    EXPECT_NEAR(v.LeerHorasCalendario(1), 287 * 8, 1e-6);
    // 287 * 8 = 2296, shown with a point as thousands separator.
    EXPECT_EQ(v.EditHorasCalendario->text(), "2.296") << "refreshed at the end";
    EXPECT_TRUE(mensajes().filter("A:").isEmpty());
}

TEST_P(CalendarMasterTest, CreationStopsAtTheFirstDayThatExists)
{
    // One day in the middle of the year is already there, so the creation runs into it after two
    // complete months.
    run("INSERT INTO CALENDAR (Codigo, Fecha, EsDiaTrabajado, EsDiaFestivo, EsDiaVacaciones, EsDiaPuente, NumeroHorario) "
        "VALUES (2, " + fecha(2023, 3, 1) + ", 'NO', 'NO', 'NO', 'NO', 0)");
    TfNOMICALE v;
    ir(v, 2, 2023, 1);
    // Two dialogs follow one another in this click: the confirmation and then the warning about
    // the existing calendar.
    user().answer("C", "SI").answer("A", "");
    v.pbNuevoClick();
    // The days written before the collision stay: January, February and the row of 1 March
    // inserted above make 60.
    EXPECT_EQ(filas("Codigo = 2"), 31 + 28 + 1);
    EXPECT_TRUE(mensajes().contains("A: ¡ Está intentando grabar un calendario que ya existe !"));
    // Answered "NO": nothing.
    user().answer("C", "NO");
    v.pbNuevoClick();
    EXPECT_EQ(filas("Codigo = 2"), 60);
}

TEST_P(CalendarMasterTest, ClicksStampDaysByProgram)
{
    // tiposDia tells whether the program has the day-type buttons, and horarioVisible whether the
    // schedule can be chosen. The expected row is 3 March after the click.
    struct Case {
        const char* programa;
        bool tiposDia, horarioVisible;
        const char* esperado;
    } casos[] = {
        {"voskelt", false, true, "SI|NO|NO|NO|2"},
        {"DELVARIS.EXE", true, true, "NO||SI|NO|2"},
        {"BRAQUEN.EXE", true, false, "NO||SI|NO|1"},
    };
    for (const Case& c : casos) {
        programa.nombre = c.programa;
        // Each round creates 2025 for calendar 1 again, which would stop at 1 January if the rows
        // of the previous round were still there.
        run("DELETE FROM CALENDAR");
        TfNOMICALE v;
        ir(v, 1, 2025, 1);
        crearAnio(v);
        ir(v, 1, 2025, 3);
        EXPECT_EQ(v.pb_Festivos->isEnabled(), c.tiposDia) << c.programa;
        EXPECT_EQ(v.EditNumeroHorario->isVisibleTo(&v), c.horarioVisible) << c.programa;
        // Index 1 is the second entry, schedule 2. Where the box is hidden it is left alone and
        // the day is stamped with schedule 1.
        if (c.horarioVisible)
            v.EditNumeroHorario->setCurrentIndex(1);
        if (c.tiposDia) {
            v.pb_Trabajados->click();  // up
            v.pb_Laborables->click();  // up, "Fe" up too: an empty holiday flag
            // Pu has to go down before Va, so that the click on Va has something to release. The
            // buttons then read Tr, La, Fe and Pu up and Va down, which stamps "NO", empty, "SI",
            // "NO".
            v.pb_Puente->click();
            v.pb_Vacaciones->click();
            EXPECT_FALSE(v.pb_Puente->isChecked()) << "Va releases Pu";
        }
        const QPoint p = celda(v, 3);  // Monday 3 March 2025
        v.SGridSelectCell(p.x(), p.y());
        EXPECT_EQ(s(dia(1, 2025, 3, 3)), c.esperado) << c.programa;
        // The title row, an empty cell and a day that does not exist change nothing.
        v.SGridSelectCell(0, 0);
        // 1 March 2025 is a Saturday, so the Monday cell of the first week is empty.
        v.SGridSelectCell(0, 1);
        run("DELETE FROM CALENDAR WHERE Fecha = " + fecha(2025, 3, 4));
        // The row is gone from the table but the grid has not been refilled, so the 4 can still be
        // found and clicked. The click must not insert the day again.
        const QPoint q = celda(v, 4);
        v.SGridSelectCell(q.x(), q.y());
        EXPECT_EQ(filas("Fecha = " + fecha(2025, 3, 4)), 0);
        EXPECT_TRUE(mensajes().filter("A:").isEmpty()) << c.programa;
    }
}

TEST_P(CalendarMasterTest, HolidayHoursInACommaFormatOnBothPaths)
{
    TfNOMICALE v;
    ir(v, 3, 2024, 5);
    EXPECT_EQ(v.EditHorasVacaciones->text(), "");
    v.EditHorasVacaciones->setText("40,5");
    v.pbAceptar_HorasVacacionesClick();
    // No row exists yet for calendar 3 and 2024, so the first acceptance inserts and the second
    // updates; the count of one row below shows that the second did not add another.
    EXPECT_DOUBLE_EQ(v.LeerHorasVacaciones(3), 40.5) << "inserted";
    v.EditHorasVacaciones->setText("12,25");
    v.pbAceptar_HorasVacacionesClick();
    EXPECT_DOUBLE_EQ(v.LeerHorasVacaciones(3), 12.25) << "updated";
    EXPECT_EQ(sql("SELECT COUNT(*) FROM CALEANIO").toInt(), 1);
    user().answer("A", "");
    // Text that is no number is answered with a warning and leaves the stored 12.25 untouched.
    v.EditHorasVacaciones->setText("mucho");
    v.pbAceptar_HorasVacacionesClick();
    EXPECT_DOUBLE_EQ(v.LeerHorasVacaciones(3), 12.25);
    EXPECT_TRUE(mensajes().contains("A: ¡El valor de Horas Vacaciones es incorrecto! Repita por favor."));
    // The hours belong to a calendar and a year. The neighbouring year has no row and shows an
    // empty edit; back on 2024 the stored value is read again.
    v.SpinEjercicioDownClick();
    EXPECT_EQ(v.EditHorasVacaciones->text(), "") << "another year";
    v.SpinEjercicioUpClick();
    EXPECT_EQ(v.EditHorasVacaciones->text(), "12,25");
}

TEST_P(CalendarMasterTest, DuplicationsCopyTheYearAndRefuseTheCalendarShown)
{
    TfNOMICALE v;
    ir(v, 1, 2025, 2);
    crearAnio(v);
    // Onto 4: the year of 1 whole.
    user().answer("P", "4");
    v.pbCopiar2_DuplicarClick();
    EXPECT_EQ(filas("Codigo = 4"), 365);
    // After a copy the window shows the target, so the next answer "4" names the calendar on
    // display.
    EXPECT_EQ(v.CodigoCalendario, 4);
    EXPECT_EQ(v.EditCalendario->text(), "4");
    // Onto itself: refused, nothing deleted.
    user().answer("P", "4").answer("A", "");
    v.pbCopiar2_DuplicarClick();
    EXPECT_EQ(filas("Codigo = 4"), 365);
    EXPECT_EQ(mensajes().filter("A:").size(), 1);
    // Not a whole number.
    user().answer("P", "x").answer("A", "");
    v.pbCopiar2_DuplicarClick();
    EXPECT_TRUE(mensajes().contains("A: ¡El valor de Código de Calendario es incorrecto! Repita por favor."));
    // A range that includes the calendar shown leaves it out.
    run("UPDATE CALENDAR SET NumeroHorario = 2 WHERE Codigo = 4 AND Fecha = " + fecha(2025, 2, 3));
    // The answer is a first and a last calendar separated by a slash; 3, 5 and 6 are written and
    // the window ends on the first bound.
    user().answer("C", "SI").answer("P", "3/6");
    v.pbDuplicar2_MasivaClick();
    for (int c : {3, 4, 5, 6})
        EXPECT_EQ(filas("Codigo = " + QString::number(c)), 365) << c;
    EXPECT_EQ(s(dia(5, 2025, 2, 3)), "SI|NO|NO|NO|2");
    EXPECT_EQ(v.CodigoCalendario, 3);
    // "5/3": nothing, calendar 5 shown.
    user().answer("C", "SI").answer("P", "5/3");
    v.pbDuplicar2_MasivaClick();
    EXPECT_EQ(v.CodigoCalendario, 5);
    // The five calendars are 1, 3, 4, 5 and 6; the reversed range has neither added nor removed a
    // row.
    EXPECT_EQ(filas("1 = 1"), 365 * 5);
    // A bound that is no number: nothing, silently.
    user().answer("C", "SI").answer("P", "7/x");
    v.pbDuplicar2_MasivaClick();
    EXPECT_EQ(v.CodigoCalendario, 5);
    // mensajes() hands out each message only once, so this covers everything shown since the check
    // on "x".
    EXPECT_TRUE(mensajes().filter("A:").isEmpty());
}

TEST_P(CalendarMasterTest, AFailedCopyLeavesEveryTargetAsItWas)
{
    TfNOMICALE v;
    ir(v, 1, 2025, 1);
    crearAnio(v);
    // Calendars 7 and 8 start with a single holiday on schedule 9, a row that no copy of calendar
    // 1 would produce, so a replaced target is easy to recognise.
    for (int c : {7, 8})
        run("INSERT INTO CALENDAR (Codigo, Fecha, EsDiaTrabajado, EsDiaFestivo, EsDiaVacaciones, EsDiaPuente, NumeroHorario) "
            "VALUES (" + QString::number(c) + ", " + fecha(2025, 5, 5) + ", 'NO', 'SI', 'NO', 'NO', 9)");
    // The trigger comes after the rows above, because it would refuse the one for calendar 8 as
    // well. With 8 as the last of the range, the failure can come after 6 and 7 have been written.
    rechazarInsercion("CALENDAR", "Codigo", 8);
    user().answer("C", "SI").answer("P", "6/8").answer("A", "");
    v.pbDuplicar2_MasivaClick();
    // All three targets are back in their earlier state: 6 empty, 7 and 8 with their one row. The
    // copy therefore has to be undone as a whole and not calendar by calendar.
    EXPECT_EQ(filas("Codigo = 6"), 0);
    EXPECT_EQ(s(dia(7, 2025, 5, 5)), "NO|SI|NO|NO|9");
    EXPECT_EQ(filas("Codigo = 7"), 1);
    EXPECT_EQ(filas("Codigo = 8"), 1);
    EXPECT_EQ(mensajes().filter("A: No se ha podido duplicar").size(), 1);
    // The window moves to a target only when the copy succeeds, and the failed one must not leave
    // its transaction open.
    EXPECT_EQ(v.CodigoCalendario, 1);
    EXPECT_FALSE(form().TransaccionActiva());
}

TEST_P(CalendarMasterTest, DrawingShowsTheMarksOfADayTypeProgramAndSpinsStopAtTheEnds)
{
    // A pixel counts as blue when that channel exceeds both others by more than 60. White and grey
    // have equal channels and never qualify.
    auto azul = [](const QImage& img) {
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QColor c = img.pixelColor(x, y);
                if (c.blue() > c.red() + 60 && c.blue() > c.green() + 60)
                    return true;
            }
        return false;
    };
    for (const char* prog : {"FENDOLT.EXE", "voskelt"}) {
        programa.nombre = prog;
        run("DELETE FROM CALENDAR");
        TfNOMICALE v;
        ir(v, 1, 2025, 1);
        crearAnio(v);
        ir(v, 1, 2025, 3);
        const QPoint p = celda(v, 3);
        QImage img(75, 32, QImage::Format_RGB32);
        img.fill(Qt::white);
        {
            QPainter painter(&img);
            // The cell is painted straight into an image, so the drawing can be examined without
            // showing the window.
            v.SGridDrawCell(painter, p.x(), p.y(), QRect(0, 0, 75, 32));
        }
        EXPECT_EQ(azul(img), std::string(prog) == "FENDOLT.EXE") << prog << ": the blue \"Tr\" of a worked day";
    }
    TfNOMICALE v;
    ir(v, 1, 9999, 12);
    // Down goes to the next month and Up to the previous one. December 9999 and January of year 1
    // are the ends, where a click changes nothing; in between, Up from January 2025 crosses into
    // December 2024.
    v.SpinMesDownClick();
    EXPECT_EQ(v.AnoCalendario, 9999);
    EXPECT_EQ(v.MesCalendario, 12);
    ir(v, 1, 1, 1);
    v.SpinMesUpClick();
    EXPECT_EQ(v.AnoCalendario, 1);
    EXPECT_EQ(v.MesCalendario, 1);
    ir(v, 1, 2025, 1);
    v.SpinMesUpClick();
    EXPECT_EQ(v.AnoCalendario, 2024);
    EXPECT_EQ(v.MesCalendario, 12);
    EXPECT_EQ(v.EditEjercicio->text(), "2024");
    // A widget gets the keyboard focus only once its window is visible, so the window is shown
    // before Enter is tried.
    v.show();
    v.EditEjercicio->setFocus();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(&v, &enter);
    procesarEventos();
    EXPECT_NE(QApplication::focusWidget(), v.EditEjercicio) << "Enter moves on";
}

TEST_P(CalendarMasterTest, TheRecordSearchMovesToTheChosenDay)
{
    TfNOMICALE v;
    // The year to be found belongs to calendar 2 while the window stands on calendar 1 in July
    // 2025, so calendar, year and month all have to change.
    ir(v, 2, 2028, 1);
    crearAnio(v);
    ir(v, 1, 2025, 7);
    // The test owns this search window; it deletes it and clears the global pointer at the end so
    // that nothing later meets a dangling one.
    fGENEBUSG = new TfGENEBUSG;
    // A cancelled search changes nothing.
    user().dialog([](QDialog&) { return int(QDialog::Rejected); });
    v.BuscarClick();
    EXPECT_EQ(QString("%1 %2 %3").arg(v.CodigoCalendario).arg(v.AnoCalendario).arg(v.MesCalendario), "1 2025 7");
    QString elegido;
    // The function stands in for the user: it works the search window and its return value is the
    // dialog's result.
    user().dialog([&](QDialog& d) {
        auto& b = static_cast<TfGENEBUSG&>(d);
        b.TextoABuscar->setText("*2");
        b.pbBuscarClick();
        // The column is looked up by its title instead of a fixed position; if it is not found, -1
        // keeps the row loop from running.
        int fecha = -1;
        for (int c = 0; c < b.DBGrid1->columnCount(); ++c)
            if (b.DBGrid1->horizontalHeaderItem(c) && b.DBGrid1->horizontalHeaderItem(c)->text() == "Fecha")
                fecha = c;
        for (int r = 0; fecha >= 0 && r < b.DBGrid1->rowCount(); ++r) {
            const QString t = b.DBGrid1->item(r, fecha)->text();
            // The date may be shown as day/month/year or in ISO form, so both spellings of March
            // 2028 are accepted.
            if (t.contains("/03/2028") || t.startsWith("2028-03-")) {
                elegido = t;
                b.DBGrid1->setCurrentCell(r, 0);
                b.DBGrid1->selectRow(r);
                break;
            }
        }
        return int(QDialog::Accepted);
    });
    v.BuscarClick();
    ASSERT_FALSE(elegido.isEmpty()) << "no day of March 2028 among the rows found";
    EXPECT_EQ(QString("%1 %2 %3").arg(v.CodigoCalendario).arg(v.AnoCalendario).arg(v.MesCalendario), "2 2028 3") << s(elegido);
    EXPECT_EQ(v.EditCalendario->text(), "2");
    EXPECT_EQ(v.EditEjercicio->text(), "2028");
    delete fGENEBUSG;
    // The pointer is cleared right after the deletion because it is shared by the whole program.
    fGENEBUSG = nullptr;
    EXPECT_TRUE(user().unexpected.isEmpty()) << s(user().unexpected.join("\n"));
}

TEST_P(CalendarMasterTest, TheFrameworkHandsTheStandardKeysToTheWindow)
{
    TfNOMICALE v;
    EXPECT_TRUE(v.property("ConfiguradoFramework").toBool());
    ir(v, 3, 2027, 1);
    v.show();
    // The window is made active explicitly, since key handling depends on the focus and no user
    // brings it to the front.
    QApplication::setActiveWindow(&v);
    v.EditEjercicio->setFocus();
    auto pulsar = [&](int tecla) {
        QKeyEvent k(QEvent::KeyPress, tecla, Qt::NoModifier);
        // The key goes to the focused control, as a real one would, and not to the window's
        // handler directly; the framework has to pass it on.
        QCoreApplication::sendEvent(v.focusWidget() ? v.focusWidget() : &v, &k);
        procesarEventos();
    };
    // F5 adds (a year here), F6 deletes it.
    user().answer("C", "SI");
    pulsar(Qt::Key_F5);
    EXPECT_EQ(filas("Codigo = 3"), 365);
    user().answer("C", "SI");
    pulsar(Qt::Key_F6);
    EXPECT_EQ(filas("Codigo = 3"), 0);
    // The flag is lowered first, so that finding it raised can only come from Escape.
    fGENEINIC->CancelarProceso = false;
    pulsar(Qt::Key_Escape);
    EXPECT_TRUE(fGENEINIC->CancelarProceso);
    fGENEINIC->CancelarProceso = false;
    // Without the suite's switch Enter stays put (with it, it moves on: see above).
    QApplication::setActiveWindow(&v);
    fGENEINIC->EnterComoTab = false;
    v.EditEjercicio->setFocus();
    pulsar(Qt::Key_Return);
    EXPECT_EQ(v.focusWidget(), v.EditEjercicio);
    // The switch lives in a global object, so it is put back for the tests that follow.
    fGENEINIC->EnterComoTab = true;
}

VOSKELT_DATAMODULE_BACKENDS(CalendarMasterTest);

}  // namespace
