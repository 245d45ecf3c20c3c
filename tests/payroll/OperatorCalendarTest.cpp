// The operator calendar: its month grid and modes, day editing, deletions,
// incidences and the generation of an employee's own days, on both backends.
#include "components/QZLDBGrid.h"
#include "components/QZLTable.h"
#include "genew/helpers/Ficheros.h"
#include "genew/helpers/Valores.h"
#include "genew/framework/TfGENEINIC.h"
#include "attendance/ControlesCalendario.h"
#include "payroll/CalendarioOperario.h"
#include "payroll/TfNOMIMAFI.h"
#include "payroll/TfRRHHCAOP.h"
#include "platform/data/Fields.h"
#include "tests/payroll/PayrollFixture.h"

#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QPainter>
#include <QTest>
#include <QToolButton>

namespace {

using namespace payrolltest;
using namespace calendarioop;

// Drives the operator calendar form and its day generator against a database and reads the results
// back as rows, widget states, painted pixels and queued messages. The substituted program name
// selects the form's mode, so it is set before a form is built or the generator is called. Tests
// that use the form seed rows, open it through abrir(), queue the answers to the questions to
// come, call the click handlers directly and then query the tables. The fixture owns one form at a
// time, so opening another ends the one before.
class Programa : public ProgramaEnEjecucion {
public:
    QString NombreArchivo() override { return nombre; }
    QString nombre = QStringLiteral("voskelt");
};

class OperatorCalendarTest : public PayrollTest {
protected:
    // Operator 7 and schedule 3 are the rows the tests build on; abrir() opens the form on that
    // operator.
    void SetUp() override
    {
        PayrollTest::SetUp();
        // A skip or fatal failure in the base SetUp only leaves that function, so the state is
        // checked here before anything is inserted.
        if (IsSkipped() || HasFatalFailure())
            return;
        run("INSERT INTO PERSONAL (CodigoOperario, Nombre) VALUES (7, 'GARCIA LOPEZ, JUAN')");
        run("INSERT INTO HORARIO (Numero, Descripcion) VALUES (3, 'Mañana')");
    }
    void TearDown() override
    {
        // The form is destroyed before the base class tears down. Preset is static, so it is
        // cleared to keep one test's operator and month out of the next.
        v.reset();
        TfRRHHCAOP::Preset = {};
        PayrollTest::TearDown();
    }
    // Builds a form for operator 7 on the given month. The reference it returns lasts until the
    // next call, which destroys that form.
    TfRRHHCAOP& abrir(int ano = 2024, int mes = 3, const QString& nombrePrograma = "voskelt")
    {
        v.reset();
        programa.nombre = nombrePrograma;
        // Program name and preset must both be in place before the constructor runs, because the
        // tests expect the right mode and month from the new form without any further call.
        TfRRHHCAOP::Preset = {7, 0, ano, mes, 1};
        v.reset(new TfRRHHCAOP);
        // The unique_ptr owns the form. If closing it also deleted it, the next reset would delete
        // it a second time.
        v->setAttribute(Qt::WA_DeleteOnClose, false);
        return *v;
    }
    // Gives the operator's own row for a date as its fields joined by "|", for example
    // "SI|NO|SI|NO|NO|Huelga Total", or an empty text when there is no row.
    QString dia(const QString& fecha, const QString& campos = "EsDiaTrabajado, EsDiaFestivo, EsDiaVacaciones, EsDiaPermiso, EsDiaPuente, Situacion")
    {
        return sql("SELECT " + campos + " FROM CALENOPE WHERE CodigoOperario = 7 AND Fecha = '" + fecha + "'").trimmed();
    }
    // Returns the warnings added since the previous call and moves the mark past them, so calling
    // it twice in a row gives an empty list the second time.
    QStringList mensajes()
    {
        QStringList out = warnings().mid(vistos);
        vistos = warnings().size();
        return out;
    }
    Programa programa;
    // Holds a reference to programa and so must be declared after it: members are destroyed in
    // reverse order, which ends the substitution while the object still exists.
    ScopedSeam<ProgramaEnEjecucion> seamPrograma{programa};
    std::unique_ptr<TfRRHHCAOP> v;
    int vistos = 0;
};

// Schedules whose descriptions hold "|", line breaks and quotes are offered
// whole, each with its own number.
TEST_P(OperatorCalendarTest, ScheduleDescriptionsAreOfferedWhole)
{
    const struct {
        int numero;
        const char* descripcion;
    } horarios[] = {{3, "Mañana"}, {4, "Tarde|noche"}, {5, "Turno\r\nde 2"}, {6, "O'Brien \"x\"|"}};
    // Number 3 already comes from SetUp. The rest go in as parameters, so quotes and line breaks
    // need no escaping on their way to the table.
    for (const auto& h : horarios)
        if (h.numero != 3)
            escribir("INSERT INTO HORARIO (Numero, Descripcion) VALUES (?, ?)", {h.numero, QString::fromUtf8(h.descripcion)});
    TfRRHHCAOP& w = abrir();
    // Fatal on purpose: the loop below indexes horarios by list position, and a longer list would
    // read past the array.
    ASSERT_EQ(w.EditNumeroHorario->count(), int(std::size(horarios)));
    for (int i = 0; i < w.EditNumeroHorario->count(); ++i) {
        EXPECT_EQ(s(w.EditNumeroHorario->itemText(i)), horarios[i].descripcion);
        EXPECT_EQ(w.EditNumeroHorario->itemData(i).toInt(), horarios[i].numero);
    }
}

// Grid row 0 holds the weekday names and the weeks run from Monday in column 0 to Sunday in column
// 6. The spinners stop at January of year 1 and at December 9999.
TEST_P(OperatorCalendarTest, MonthGridAndSpinners)
{
    // September 2024 starts on a Sunday: day 1 is the last cell of row 1.
    TfRRHHCAOP& w = abrir(2024, 9);
    EXPECT_EQ(w.SGrid->item(1, 6)->text(), "1");
    EXPECT_EQ(w.SGrid->item(1, 5)->text(), "");
    EXPECT_EQ(w.Modelo.FechaCelda(1, 6), QDate(2024, 9, 1));
    EXPECT_EQ(w.SGrid->item(0, 2)->text(), "Miércoles");
    // February 2021: 28 days from a Monday fill rows 1 to 4 exactly.
    abrir(2021, 2);
    EXPECT_EQ(v->SGrid->item(1, 0)->text(), "1");
    EXPECT_EQ(v->SGrid->item(4, 6)->text(), "28");
    // The grid keeps six week rows whatever the month, so those a short month does not reach must
    // be blank.
    for (int f = 5; f <= 6; ++f)
        for (int c = 0; c < 7; ++c)
            EXPECT_EQ(v->SGrid->item(f, c)->text(), "") << f << "," << c;

    // "Down" goes forward in time. From the last month of 9999 it must leave both year and month
    // alone.
    abrir(9999, 12);
    v->SpinMesDownClick();
    EXPECT_EQ(v->AnoCalendario, 9999);
    EXPECT_EQ(v->MesCalendario, 12);
    // Going forward from December 2024 carries into the year, giving January 2025, and "Up" takes
    // the same step back.
    abrir(2024, 12);
    v->SpinMesDownClick();
    EXPECT_EQ(v->EditEjercicio->text(), "2025");
    EXPECT_EQ(v->EditMes->text(), "Enero");
    v->SpinMesUpClick();
    EXPECT_EQ(v->EditMes->text(), "Diciembre");
    EXPECT_EQ(v->EditNombreOperario->text(), "GARCIA LOPEZ, JUAN");
    // At the lower limit neither the month spinner nor the year spinner may move.
    abrir(1, 1);
    v->SpinMesUpClick();
    v->SpinEjercicioUpClick();
    EXPECT_EQ(v->AnoCalendario, 1);
    EXPECT_EQ(v->MesCalendario, 1);
}

TEST_P(OperatorCalendarTest, FiveModes)
{
    // The expected state of the form per program. Showing the generate button and enabling it are
    // separate flags, since FENDOLT hides a button that is still enabled.
    struct Caso {
        const char* programa;
        bool tipos, generar, generarActivo, afi, situacion, horario, color;
    };
    // The names come with a path, in lower case and without an extension, so the mode must not
    // depend on how the executable's name is written.
    const Caso casos[] = {
        {"C:\\SUITE\\BRAQUEN.EXE", true, true, true, true, true, false, false},
        {"FENDOLT.EXE", true, false, true, false, false, true, false},
        {"golmars.exe", false, true, false, false, false, true, true},
        {"DELVARIS.EXE", true, true, true, true, true, true, false},
        {"voskelt", true, true, true, false, true, true, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.programa);
        TfRRHHCAOP& w = abrir(2024, 3, c.programa);
        EXPECT_EQ(w.pb_Trabajados->isEnabled(), c.tipos);
        EXPECT_EQ(w.pb_Permiso->isEnabled(), c.tipos);
        // The form is never shown here, so isVisible() would be false for each of its children.
        // isHidden() reports whether the widget itself was hidden.
        EXPECT_EQ(!w.pbGenerar_Calendario->isHidden(), c.generar);
        EXPECT_EQ(w.pbGenerar_Calendario->isEnabled(), c.generarActivo);
        EXPECT_EQ(!w.pbTGSS_FicheroAFI->isHidden(), c.afi);
        EXPECT_EQ(!w.EditSituacion->isHidden(), c.situacion);
        EXPECT_EQ(!w.LabelSituacion->isHidden(), c.situacion);
        EXPECT_EQ(!w.EditNumeroHorario->isHidden(), c.horario);
        // The schedule list is filled and has a selection even in the mode that hides it.
        EXPECT_EQ(w.EditNumeroHorario->currentText(), "Mañana");
        EXPECT_TRUE(w.pb_Trabajados->isChecked() && w.pb_Laborables->isChecked() && !w.pb_Festivos->isChecked());
        EXPECT_FALSE(w.pbEditar->isChecked());
        EXPECT_TRUE(w.pbZoom->isChecked());
        ASSERT_EQ(w.DBGrid1->Columns().Count(), 10);
        EXPECT_EQ(w.DBGrid1->Columns().Items(9)->Visible, c.color);
        EXPECT_EQ(w.DBGrid1->Columns().Items(1)->Title.Caption, "Lin");
    }
}

// A day's own row replaces the company's row as a whole: nothing the own row leaves empty is
// filled in from the company. CeldaEn takes the row first and then the column.
TEST_P(OperatorCalendarTest, CellsOwnOverCompany)
{
    // The 4th gets a company row and an own row with opposite worked and holiday flags, so a mix
    // of the two would show up in the marks.
    run("INSERT INTO CALENDAR (Codigo, Fecha, EsDiaTrabajado, EsDiaFestivo, EsDiaVacaciones, EsDiaPuente, NumeroHorario) "
        "VALUES (1, '2024-03-04', 'SI', 'NO', 'NO', 'NO', 3)");
    run("INSERT INTO CALENDAR (Codigo, Fecha, EsDiaTrabajado, EsDiaFestivo, EsDiaVacaciones, EsDiaPuente) "
        "VALUES (1, '2024-03-05', 'SI', '', 'NO', 'NO')");
    run("INSERT INTO CALENOPE (CodigoOperario, Fecha, EsDiaTrabajado, EsDiaFestivo, EsDiaVacaciones, EsDiaPermiso, "
        "EsDiaPuente, Situacion) VALUES (7, '2024-03-04', 'NO', 'SI', 'NO', 'SI', 'SI', 'Enfermedad + REP')");
    TfRRHHCAOP& w = abrir(2024, 3, "BRAQUEN.EXE");
    // March 2024 starts on a Friday: the 4th is row 2, column 0.
    Celda propio = w.Modelo.CeldaEn(2, 0);
    EXPECT_TRUE(propio.Propio);
    EXPECT_FALSE(propio.Empresa);
    QStringList letras;
    for (const auto& m : propio.Marcas)
        letras << m.Texto + "@" + QString::number(m.X);
    // Marks run from left to right in fixed columns 12 pixels apart: "Fe" 38, "Pu" 62, "Pe" 74.
    // The own row has worked and holidays at NO, so "Tr" and the column at 50 stay empty.
    EXPECT_EQ(letras.join(' '), "Fe@38 Pu@62 Pe@74");
    EXPECT_EQ(propio.Abreviatura, "Enf.+REP");
    EXPECT_EQ(propio.Horario, "");
    Celda empresa = w.Modelo.CeldaEn(2, 1);
    EXPECT_TRUE(empresa.Empresa);
    ASSERT_EQ(empresa.Marcas.size(), 1);  // neither "Fe" nor "La" for an empty holiday flag
    EXPECT_EQ(empresa.Marcas[0].Texto, "Tr");
    Celda nada = w.Modelo.CeldaEn(2, 2);
    EXPECT_FALSE(nada.Propio || nada.Empresa);
    EXPECT_TRUE(nada.Marcas.isEmpty());
    // The schedule number is drawn where the mode shows schedules.
    abrir(2024, 3, "DELVARIS.EXE");
    // DELVARIS shows schedules, but the own row of the 4th has none, and the company's 3 must not
    // appear in its place.
    EXPECT_EQ(v->Modelo.CeldaEn(2, 0).Horario, "");
    EXPECT_EQ(AbreviaturaSituacion("Alta"), "Alta");
    // A situation without a known abbreviation gives an empty text, not the situation's own name.
    EXPECT_EQ(AbreviaturaSituacion("Otra"), "");
    // With the own rows gone the company row shows through. GOLMARS then draws its schedule 3 but
    // no day-type marks, although the row says the day is worked.
    run("UPDATE CALENDAR SET NumeroHorario = 3");
    run("DELETE FROM CALENOPE");
    abrir(2024, 3, "GOLMARS.EXE");
    EXPECT_EQ(v->Modelo.CeldaEn(2, 0).Horario, "3");
    EXPECT_TRUE(v->Modelo.CeldaEn(2, 0).Marcas.isEmpty());
}

// The day-type letters stand in their columns 20 pixels below the cell's
// top whatever the resolution the cell is drawn at: "Tr" from 26 to 38,
// "Fe" from 38 to 50, each 6 points of the program's 96 dpi high.
TEST_P(OperatorCalendarTest, DayTypeLettersStayInTheirColumnsAtAnyResolution)
{
    run("INSERT INTO CALENDAR (Codigo, Fecha, EsDiaTrabajado, EsDiaFestivo, EsDiaVacaciones, EsDiaPuente) "
        "VALUES (1, '2024-03-05', 'SI', 'SI', 'NO', 'NO')");
    TfRRHHCAOP& w = abrir(2024, 3, "BRAQUEN.EXE");
    // Text sized in points would double its pixels at 192 dpi and leave its column, so both
    // resolutions are held to the same pixel limits.
    for (int dpi : {96, 192}) {
        QImage img(100, 40, QImage::Format_RGB32);
        img.setDotsPerMeterX(qRound(dpi / 0.0254));
        img.setDotsPerMeterY(qRound(dpi / 0.0254));
        {
            // The painter ends with this block, so the drawing is complete before the pixels are
            // read.
            QPainter p(&img);
            w.SGridDrawCell(p, 1, 2, img.rect());  // Tuesday the 5th
        }
        // Both start as null rectangles. Uniting a null rectangle with a pixel gives just that
        // pixel, so each grows into the bounding box of its colour.
        QRect tr, fe;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                // Blue "Tr" and red "Fe", their smoothed edges included.
                const QColor c(img.pixel(x, y));
                // A pixel counts as blue when blue leads both other channels by more than 60.
                // Grey, black and white have no lead, while a half-blended edge such as (127, 127,
                // 255) leads by 128 and still counts.
                if (c.blue() - std::max(c.red(), c.green()) > 60)
                    tr |= QRect(x, y, 1, 1);
                else if (c.red() - std::max(c.green(), c.blue()) > 60)
                    fe |= QRect(x, y, 1, 1);
            }
        ASSERT_FALSE(tr.isNull()) << dpi;
        ASSERT_FALSE(fe.isNull()) << dpi;
        EXPECT_GE(tr.left(), 26) << dpi;
        // QRect::right() is the last column inside the rectangle, so below 38 means that "Tr" ends
        // at 37 or earlier.
        EXPECT_LT(tr.right(), 38) << dpi;
        EXPECT_GE(fe.left(), 38) << dpi;
        EXPECT_LT(fe.right(), 50) << dpi;
        EXPECT_GE(tr.top(), 20) << dpi;
        // Six points at 96 dpi are 6 × 96 / 72 = 8 pixels; the limit leaves a little room for
        // smoothing.
        EXPECT_LE(tr.bottom(), 20 + 9) << dpi;
    }
}

// Enter in the incidence grid moves to the next column, as Tab does.
TEST_P(OperatorCalendarTest, EnterMovesAlongTheIncidenceGrid)
{
    run("INSERT INTO INCCALOP (CodigoOperario, Fecha, Linea) VALUES (7, '2024-03-05', 1)");
    TfRRHHCAOP& w = abrir(2024, 3);
    w.show();
    // Key presses and focusWidget() depend on the active window, so the form is activated before
    // the grid takes the focus.
    QApplication::setActiveWindow(&w);
    TQZLDBGrid* g = w.DBGrid1;
    g->setFocus();
    g->setCurrentIndex(g->model()->index(0, 0));
    QCoreApplication::processEvents();
    QTest::keyClick(g, Qt::Key_Return);
    EXPECT_EQ(g->currentIndex().column(), 1);
    // The focus must stay in the grid, which shows that Enter was not used to leave it.
    EXPECT_EQ(QApplication::focusWidget(), g);
    QTest::keyClick(g, Qt::Key_Return);
    EXPECT_EQ(g->currentIndex().column(), 2);
}

// SGridSelectCell takes the column first and then the row, the reverse of CeldaEn: (0, 2) is
// Monday 4 March 2024.
TEST_P(OperatorCalendarTest, EditingDays)
{
    TfRRHHCAOP& w = abrir(2024, 3, "BRAQUEN.EXE");
    // With the edit toggle up nothing changes.
    w.SGridSelectCell(0, 2);
    EXPECT_EQ(sql("SELECT COUNT(*) FROM CALENOPE").trimmed(), "0");
    w.pbEditar->setChecked(true);
    w.pb_Vacaciones->setChecked(true);
    // setChecked() does not emit clicked(), so the signal is sent by hand to run whatever is
    // connected to it.
    emit w.pb_Vacaciones->clicked();
    w.EditSituacion->setCurrentText("Huelga Total");
    w.SGridSelectCell(0, 2);
    // Worked is SI because "Tr" is down when the form opens and pressing "Va" does not release it.
    EXPECT_EQ(dia("2024-03-04"), "SI|NO|SI|NO|NO|Huelga Total");
    // The group: pressing "Pe" releases "Va".
    w.pb_Permiso->setChecked(true);
    emit w.pb_Permiso->clicked();
    EXPECT_FALSE(w.pb_Vacaciones->isChecked());
    // Selecting the same day again rewrites its row. The count of 1 further down shows that no
    // second row was added.
    w.SGridSelectCell(0, 2);
    EXPECT_EQ(dia("2024-03-04"), "SI|NO|NO|SI|NO|Huelga Total");
    // An empty cell is no day.
    w.SGridSelectCell(0, 1);
    EXPECT_EQ(sql("SELECT COUNT(*) FROM CALENOPE").trimmed(), "1");

    // GOLMARS: a holiday gets schedule 0 and a warning.
    run("INSERT INTO CALENOPE (CodigoOperario, Fecha, EsDiaFestivo) VALUES (7, '2024-03-10', 'SI')");
    // Opening this form destroys the previous one, so w must not be used from here on.
    TfRRHHCAOP& g = abrir(2024, 3, "GOLMARS.EXE");
    g.pbEditar->setChecked(true);
    // Answers are queued before the action, because the message comes up inside the call.
    user().answer("A", "");
    // Column 6 of row 2 is Sunday the 10th, the holiday just inserted.
    g.SGridSelectCell(6, 2);
    EXPECT_EQ(mensajes().join("\n"), "A: ¡ No se puede asignar horario por ser dia festivo, puente o vacaciones !");
    EXPECT_EQ(dia("2024-03-10", "NumeroHorario"), "0");
    g.SGridSelectCell(1, 2);
    // The 5th had no row. Selecting it creates one with schedule 3, the one chosen in the list.
    EXPECT_EQ(dia("2024-03-05", "NumeroHorario"), "3");
    EXPECT_FALSE(g.pb_Trabajados->isEnabled());
}

TEST_P(OperatorCalendarTest, DeletionsAskAndRunTheirStatements)
{
    // Two days in March 2024, one in the next month and one in the same month of the next year, so
    // that a range reaching too far changes the counts.
    for (const char* d : {"2024-03-04", "2024-03-05", "2024-04-01", "2025-03-04"})
        run(QString("INSERT INTO CALENOPE (CodigoOperario, Fecha) VALUES (7, '%1')").arg(d));
    run("INSERT INTO INCCALOP (CodigoOperario, Linea, Fecha) VALUES (7, 1, '2024-03-04')");
    run("INSERT INTO INCCALOP (CodigoOperario, Linea, Fecha) VALUES (7, 2, '2024-06-04')");
    TfRRHHCAOP& w = abrir(2024, 3);
    auto cuenta = [&](const char* t) { return sql(QString("SELECT COUNT(*) FROM %1").arg(t)).trimmed(); };

    user().answer("C", "NO");
    w.pbEliminarClick();
    // The question offers NO as its default.
    EXPECT_EQ(user().messages.back().defaultValue, "NO");
    EXPECT_EQ(cuenta("CALENOPE"), "4");

    // A day: the selected cell's date, as a range of that day.
    startLog();
    // The edit toggle is up, so this selection writes nothing; it only sets the date that
    // EliminardiaClick works on.
    w.SGridSelectCell(1, 2);
    user().answer("C", "SI");
    w.EliminardiaClick();
    // The range includes its start and excludes the next midnight, so it also takes in a row whose
    // date carries a time of day.
    EXPECT_TRUE(wasLogged("DELETE FROM CALENOPE WHERE CodigoOperario = 7 AND Fecha >= '2024-03-05 00:00:00' AND Fecha "
                          "< '2024-03-06 00:00:00'"))
        << s(loggedText());
    EXPECT_EQ(cuenta("CALENOPE"), "3");
    // An empty cell deletes nothing.
    logged.clear();
    w.SGridSelectCell(0, 1);
    user().answer("C", "SI");
    w.EliminardiaClick();
    EXPECT_FALSE(wasLogged("DELETE"));

    // The month, then its incidences.
    user().answer("C", "SI").answer("C", "SI");
    w.pbEliminarClick();
    EXPECT_TRUE(wasLogged("DELETE FROM CALENOPE WHERE CodigoOperario = 7 AND Fecha >= '2024-03-01 00:00:00' AND Fecha "
                          "< '2024-04-01 00:00:00'"));
    EXPECT_TRUE(wasLogged("DELETE FROM INCCALOP WHERE CodigoOperario = 7 AND Fecha >= '2024-03-01 00:00:00'"));
    // Of the three rows left, the month takes the 4th of March. 1 April 2024 and 4 March 2025
    // remain, as does the incidence of June.
    EXPECT_EQ(cuenta("CALENOPE"), "2");
    EXPECT_EQ(cuenta("INCCALOP"), "1");

    // A typed operator that is no number stops the action; the typed year
    // is loaded before the year goes.
    w.EditOperario->setText("7 OR 1=1");
    user().answer("C", "SI").answer("A", "");
    w.pbEliminarEjercicioClick();
    EXPECT_EQ(cuenta("CALENOPE"), "2");
    w.EditOperario->setText("7");
    // The form still shows 2024 at this point. Deleting by the shown year would take the row of 1
    // April 2024; deleting by the typed one takes 4 March 2025.
    w.EditEjercicio->setText("2025");
    user().answer("C", "SI").answer("C", "NO");
    w.pbEliminarEjercicioClick();
    EXPECT_EQ(w.AnoCalendario, 2025);
    EXPECT_EQ(cuenta("CALENOPE"), "1");
    EXPECT_EQ(cuenta("INCCALOP"), "1");
    // Questions that found no queued answer collect here, so an empty list means that nothing
    // extra was asked.
    EXPECT_TRUE(user().unexpected.isEmpty()) << s(user().unexpected.join("\n"));
}

TEST_P(OperatorCalendarTest, Incidences)
{
    EXPECT_DOUBLE_EQ(TfRRHHCAOP::TiempoIncidencia(EncodeTime(8, 0, 0), EncodeTime(13, 30, 0)), 5.5);
    // A final hour before the initial one gives a negative time. It does not wrap past midnight,
    // which would give 18.5.
    EXPECT_DOUBLE_EQ(TfRRHHCAOP::TiempoIncidencia(EncodeTime(13, 30, 0), EncodeTime(8, 0, 0)), -5.5);
    run("INSERT INTO GRANALIS (Codigo, Descripcion) VALUES ('GA1', 'Montaje')");
    TfRRHHCAOP& w = abrir(2024, 3);
    TQZLTable* t = w.IncidenciasCalendario;
    ASSERT_TRUE(t->Active());
    // Appending fills in the form's operator and the line number, 1 here because the table is
    // empty.
    t->Append();
    EXPECT_EQ(t->FieldByName("CodigoOperario")->AsInteger(), 7);
    EXPECT_EQ(t->FieldByName("Linea")->AsInteger(), 1);
    t->FieldByName("GrupoAnalisis")->SetAsString("GA1");
    t->FieldByName("HoraInicio")->SetAsDateTime(EncodeTime(8, 0, 0));
    t->FieldByName("HoraFinal")->SetAsDateTime(EncodeTime(13, 30, 0));
    // No Post is called in this test: leaving the column is what works out the time and stores the
    // row.
    w.DBGrid1ColExit();
    EXPECT_EQ(sql("SELECT COUNT(*) FROM INCCALOP").trimmed(), "1") << s(warnings().join("\n"));
    EXPECT_DOUBLE_EQ(TextoANumero(sql("SELECT Tiempo FROM INCCALOP WHERE CodigoOperario = 7").trimmed()), 5.5);
    // The description is not stored by the test; it comes from GRANALIS through the code GA1.
    EXPECT_EQ(t->FieldByName("DescripcionGA")->AsString(), "Montaje");
}

TEST_P(OperatorCalendarTest, IncidenceGridButtonColourCellAndColourDialog)
{
    // 255 is 0x0000FF, and with red in the low byte that is pure red.
    run("INSERT INTO INCCALOP (CodigoOperario, Fecha, Linea, Color) VALUES (7, '2024-03-05', 1, 255)");
    TfRRHHCAOP& w = abrir(2024, 3);
    w.resize(1600, 900);
    w.show();
    QCoreApplication::processEvents();
    TQZLDBGrid* g = w.DBGrid1;
    ASSERT_EQ(g->model()->rowCount(), 1);

    // The colour cell is filled with its stored colour (red in the low byte).
    const QModelIndex color = g->model()->index(0, 9);
    g->scrollTo(color);
    const QRect rc = g->visualRect(color);
    const QImage img = g->viewport()->grab().toImage();
    // Sampled two pixels in from the bottom right corner, away from the text and the grid lines.
    // The cell to its left must not share the colour, which shows that the fill belongs to one
    // cell.
    EXPECT_EQ(QColor(img.pixel(rc.right() - 2, rc.bottom() - 2)), QColor(255, 0, 0));
    const QRect rl = g->visualRect(g->model()->index(0, 8));
    ASSERT_TRUE(img.rect().contains(QPoint(rl.right() - 2, rl.bottom() - 2)));
    EXPECT_NE(QColor(img.pixel(rl.right() - 2, rl.bottom() - 2)), QColor(255, 0, 0));

    // The ellipsis of the extended description shows on its current cell;
    // a click on it opens the text viewer and stores what comes back.
    const QModelIndex amp = g->model()->index(0, 8);
    // The cell has to be current before the click, since the button exists only there.
    g->setCurrentIndex(amp);
    g->scrollTo(amp);
    QString titulo;
    // This runs later, while the click below has the dialog open. It may capture titulo by
    // reference because both happen within this test.
    user().dialog([&](QDialog& d) {
        titulo = d.windowTitle();
        if (auto* memo = d.findChild<QPlainTextEdit*>())
            memo->setPlainText("Revisar la máquina");
        return int(QDialog::Accepted);
    });
    const QRect boton = TDBGrid::EditButtonRect(g->visualRect(amp));
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, boton.center());
    EXPECT_EQ(titulo, "Fecha " + DateToStr(EncodeDate(2024, 3, 5)) + " - Descripción Ampliada");
    EXPECT_EQ(sql("SELECT DescripcionAmpliada FROM INCCALOP WHERE CodigoOperario = 7").trimmed(), "Revisar la máquina");
    // A click elsewhere in the cell is no button press.
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(amp).topLeft() + QPoint(3, 3));
    // The first click used up the queued dialog. A second one opened by this click would find no
    // answer and show up in the unexpected list checked at the end.
    EXPECT_EQ(user().pending(), 0u);

    // The colour column picks its colour through the dialog.
    user().dialog([](QDialog& d) {
        auto& c = static_cast<QColorDialog&>(d);
        c.setCurrentColor(QColor(0, 0, 255));
        // QColorDialog fixes its selected colour on acceptance, so setting the current colour
        // alone would not be enough.
        c.accept();
        return int(QDialog::Accepted);
    });
    w.BuscarDatosDBEdit("Color");
    // The chosen colour is left in a row still being edited and reaches the table with this Post.
    w.IncidenciasCalendario->Post();
    // Blue sits in the third byte: 255 × 65536 = 16711680.
    EXPECT_EQ(sql("SELECT Color FROM INCCALOP WHERE CodigoOperario = 7").trimmed(), "16711680");
    // A cancelled dialog leaves the colour alone.
    user().dialog([](QDialog&) { return int(QDialog::Rejected); });
    w.BuscarDatosDBEdit("Color");
    // The table is still browsing, so cancelling does not leave an edit open.
    EXPECT_EQ(w.IncidenciasCalendario->State(), dsBrowse);
    EXPECT_TRUE(user().unexpected.isEmpty()) << s(user().unexpected.join("\n"));
}

TEST_P(OperatorCalendarTest, DelvarisPutsTheScheduleUnderTheSituation)
{
    TfRRHHCAOP& w = abrir(2024, 3, "DELVARIS.EXE");
    w.resize(1400, 800);
    w.show();
    // The positions are read after pending resize events have run; the same holds for the second
    // resize below.
    QCoreApplication::processEvents();
    EXPECT_EQ(w.PanelSuperior->height(), 66);
    EXPECT_EQ(w.EditNumeroHorario->parentWidget(), w.PanelSuperior);
    EXPECT_EQ(w.EditNumeroHorario->y(), 36);
    EXPECT_EQ(w.LabelHorario->y(), 36);
    EXPECT_EQ(w.EditNumeroHorario->x(), w.EditSituacion->x());
    EXPECT_EQ(w.EditNumeroHorario->width(), w.EditSituacion->width());
    EXPECT_EQ(w.LabelHorario->x(), w.LabelSituacion->x());
    EXPECT_LE(w.EditSituacion->geometry().bottom(), 36);
    // The list follows the situation list when the window is resized.
    w.resize(1000, 800);
    QCoreApplication::processEvents();
    EXPECT_EQ(w.EditNumeroHorario->x(), w.EditSituacion->x());
    EXPECT_EQ(w.EditNumeroHorario->width(), w.EditSituacion->width());
}

// One generation run: the statements that prepare the tables, the situation asked for, the first
// and last day, both included, and the rows expected afterwards. An empty expectation means that
// no row may be written.
struct CasoGeneracion {
    const char* nombre;
    QStringList datos;
    const char* situacion;
    const char* desde;
    const char* hasta;
    QStringList esperado;  // "date: values"
};

TEST_P(OperatorCalendarTest, GenerationOfOwnDays)
{
    // The contract has no final date, so it covers each day the cases use. Without one the
    // generator writes nothing.
    const QString contrato = "INSERT INTO HCONTRAT (CodigoOperario, NumeroContrato, FechaInicioContrato, "
                             "FechaFinalContrato) VALUES (7, 1, '2024-01-01', NULL)";
    const QString baja = "INSERT INTO TSUBSDIO (Codigo, TipoBaja) VALUES ('ENF', 'Enfermedad'), ('ACC', 'Accidente Trabajo')";
    // Without a company row the weekday and month decide: a Saturday is neither worked nor a
    // holiday, and a Sunday in August is both holiday and vacation. A company row supplies its own
    // flags, while an existing own row keeps its types, unset ones included, and takes just the
    // situation. Leave changes the situation except in a strike. The accident begins on the 10th,
    // which stays "Alta", and counts from the 11th.
    const std::vector<CasoGeneracion> casos = {
        {"no contract, no row", {}, "Alta", "2024-03-09", "2024-03-09", {}},
        {"a Saturday in March", {contrato}, "Alta", "2024-03-09", "2024-03-09", {"2024-03-09: NO|NO|NO|NO|NO|Alta"}},
        {"a Sunday in August", {contrato}, "Alta", "2024-08-04", "2024-08-04", {"2024-08-04: NO|SI|SI|NO|NO|Alta"}},
        {"a company holiday; an own row keeps its types",
         {contrato,
          "INSERT INTO CALENDAR (Codigo, Fecha, EsDiaTrabajado, EsDiaFestivo, EsDiaVacaciones, EsDiaPuente) VALUES "
          "(1, '2024-03-11', 'NO', 'SI', 'NO', 'SI'), (1, '2024-03-12', 'NO', 'SI', 'NO', 'NO')",
          "INSERT INTO CALENOPE (CodigoOperario, Fecha, EsDiaTrabajado, EsDiaFestivo) VALUES (7, '2024-03-12', 'SI', 'NO')"},
         "Huelga Total", "2024-03-11", "2024-03-12",
         {"2024-03-11: NO|SI|NO|NO|SI|Huelga Total", "2024-03-12: SI|NO||||Huelga Total"}},
        {"partial regulation on sick leave",
         {contrato, baja, "INSERT INTO BAJA (CodigoOperario, FechaInicio, FechaFinal, CodigoBaja) VALUES (7, '2024-03-01', NULL, 'ENF')"},
         "Regulacion Empleo Parcial", "2024-03-04", "2024-03-04", {"2024-03-04: SI|NO|NO|NO|NO|Enfermedad + REP"}},
        {"a strike ignores the leave",
         {contrato, baja, "INSERT INTO BAJA (CodigoOperario, FechaInicio, FechaFinal, CodigoBaja) VALUES (7, '2024-03-01', NULL, 'ENF')"},
         "Huelga Total", "2024-03-04", "2024-03-04", {"2024-03-04: SI|NO|NO|NO|NO|Huelga Total"}},
        {"an accident from its second day",
         {contrato, baja, "INSERT INTO BAJA (CodigoOperario, FechaInicio, FechaFinal, CodigoBaja) VALUES (7, '2024-03-10', '2024-03-20', 'ACC')"},
         "Alta", "2024-03-10", "2024-03-11",
         {"2024-03-10: NO|SI|NO|NO|NO|Alta", "2024-03-11: SI|NO|NO|NO|NO|Accidente Trabajo"}},
    };
    programa.nombre = "BRAQUEN.EXE";
    Generador g;
    // Matches the Codigo of the CALENDAR rows in the cases.
    g.CodigoCalendario = 1;
    for (const CasoGeneracion& c : casos) {
        SCOPED_TRACE(c.nombre);
        // Each case starts from empty tables, so a contract or leave from the one before cannot
        // decide its result.
        for (const char* t : {"CALENOPE", "CALENDAR", "HCONTRAT", "BAJA", "TSUBSDIO"})
            run(QString("DELETE FROM %1").arg(t));
        for (const QString& d : c.datos)
            run(d);
        g.GeneraCalendarioOperario(7, QDate::fromString(c.desde, Qt::ISODate), QDate::fromString(c.hasta, Qt::ISODate),
                                   c.situacion);
        QStringList filas;
        // Dates come back as dd/MM/yyyy and are turned into ISO form to match the expectations.
        // Skipping empty parts makes a query without rows an empty list, as the first case needs.
        for (const QString& l : sql("SELECT Fecha, EsDiaTrabajado, EsDiaFestivo, EsDiaVacaciones, EsDiaPermiso, "
                                    "EsDiaPuente, Situacion FROM CALENOPE ORDER BY Fecha")
                                    .split("\r\n", Qt::SkipEmptyParts))
            filas << QDate::fromString(l.left(10), "dd/MM/yyyy").toString(Qt::ISODate) + ": " + l.section('|', 1);
        EXPECT_EQ(filas, c.esperado) << s(filas.join("\n"));
    }
    EXPECT_TRUE(mensajes().isEmpty());

    // Another program writes nothing.
    run("DELETE FROM CALENOPE");
    // The contract of the last case is still there, so the missing rows are due to the program
    // name alone.
    programa.nombre = "FENDOLT.EXE";
    EXPECT_FALSE(g.GeneraCalendarioOperario(7, QDate(2024, 3, 4), QDate(2024, 3, 8), "Alta"));
    EXPECT_EQ(sql("SELECT COUNT(*) FROM CALENOPE").trimmed(), "0");

    // A refused day undoes the employee's days and says why.
    programa.nombre = "DELVARIS.EXE";
    // Makes inserts into CALENOPE fail until admitir() lifts it. One message for a range of five
    // days shows that the failure is not reported day by day.
    rechazar("INSERT", "CALENOPE");
    user().answer("A", "");
    EXPECT_FALSE(g.GeneraCalendarioOperario(7, QDate(2024, 3, 4), QDate(2024, 3, 8), "Alta"));
    admitir("INSERT", "CALENOPE");
    EXPECT_EQ(sql("SELECT COUNT(*) FROM CALENOPE").trimmed(), "0");
    const QStringList m = mensajes();
    ASSERT_EQ(m.size(), 1);
    EXPECT_TRUE(m[0].startsWith("A: No se ha podido generar el calendario del operario 7: ")) << s(m[0]);
}

TEST_P(OperatorCalendarTest, GenerateButtonAsksForTheRanges)
{
    run("INSERT INTO HCONTRAT (CodigoOperario, NumeroContrato, FechaInicioContrato) VALUES (7, 1, '2024-01-01')");
    TfRRHHCAOP& w = abrir(2024, 3, "BRAQUEN.EXE");
    // The four prompts come in this order: first and last operator, then first and last date. The
    // range 0 to 10 takes in operator 7, and the 4th to the 6th makes three rows.
    user().answer("P", "0").answer("P", "10").answer("P", DateToStr(EncodeDate(2024, 3, 4))).answer("P", DateToStr(EncodeDate(2024, 3, 6)));
    w.pbGenerar_CalendarioClick();
    EXPECT_EQ(sql("SELECT COUNT(*) FROM CALENOPE").trimmed(), "3");
    EXPECT_EQ(user().messages[2].text, "Introduzca Desde Fecha: ");
    // The same form already shows the new row, so the grid's data is reloaded after generating.
    EXPECT_TRUE(w.Modelo.CeldaEn(2, 0).Propio);
    // In another program the questions come and nothing is written.
    run("DELETE FROM CALENOPE");
    TfRRHHCAOP& o = abrir(2024, 3, "voskelt");
    user().answer("P", "0").answer("P", "10").answer("P", DateToStr(EncodeDate(2024, 3, 4))).answer("P", DateToStr(EncodeDate(2024, 3, 6)));
    o.pbGenerar_CalendarioClick();
    EXPECT_EQ(sql("SELECT COUNT(*) FROM CALENOPE").trimmed(), "0");
    // A wrong first operator ends the questions at once, so one answer and one acknowledgement are
    // enough.
    user().answer("P", "x").answer("A", "");
    o.pbGenerar_CalendarioClick();
    EXPECT_EQ(warnings().last(), "A: ¡El valor de Desde Operario es incorrecto! Repita por favor.");
    EXPECT_TRUE(user().unexpected.isEmpty()) << s(user().unexpected.join("\n"));
}

TEST_P(OperatorCalendarTest, AffiliationFileOfTheShownMonth)
{
    TfRRHHCAOP& w = abrir(2024, 3, "BRAQUEN.EXE");
    // No operator 0 exists, so a message must appear instead of the affiliation form.
    w.EditOperario->setText("0");
    user().answer("A", "");
    w.pbTGSS_FicheroAFIClick();
    EXPECT_EQ(warnings().last(), "A: ¡No existe el operario!");
    w.EditOperario->setText("7");
    w.pbTGSS_FicheroAFIClick();
    ASSERT_NE(fNOMIMAFI, nullptr);
    EXPECT_EQ(fNOMIMAFI->DesdeOperario->text(), "7");
    // The final date is the last day of the month shown, 31 March.
    EXPECT_EQ(fNOMIMAFI->HastaFecha->text(), DateToStr(EncodeDate(2024, 3, 31)));
    // The affiliation form does not belong to the fixture, so the test deletes it itself.
    delete fNOMIMAFI;
}

// TEST_P bodies do not run until they are instantiated; this supplies the backends as their
// parameter.
VOSKELT_DATAMODULE_BACKENDS(OperatorCalendarTest);

}  // namespace
