// The runner of the stored user queries against a real company database,
// both backends: loading by description, the variable panel, the checks of
// the values, query or process, what a query may not do to data, the window's
// width, the rights, saving edited rows, and the "Adicional" entry.
#include "components/QZLDBGrid.h"
#include "components/QZLDatabase.h"
#include "components/QZLQuery.h"
#include "genew/consola/TfGENECSQL.h"
#include "genew/consultasusuario/ConsultaUsuario.h"
#include "genew/consultasusuario/InstalacionConsultas.h"
#include "genew/consultasusuario/TfGENEUSQL.h"
#include "genew/datamodule/SentenciasSQL.h"
#include "genew/datamodule/ServiciosModulo.h"
#include "genew/framework/Aplicacion.h"
#include "genew/framework/DialogosEjecucion.h"
#include "platform/core/Seam.h"
#include "platform/core/TDateTime.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Fields.h"
#include "tests/genew/informes/InformesFixture.h"
#include "tests/platform/report/ReportTools.h"

#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QComboBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

namespace {

using namespace informestest;

// Drives the query window and its helper functions against the rows the base fixture loads into
// OPERARIO. Going by the values expected below, operators 1, 2 and 3 are A1, B2 and O'Brien with
// hourly rates 10, 12.5 and 20, and operator 4 has a blank name. The expected strings lean on
// these rows, so changing them in the fixture breaks tests across this class.
class ConsultasUsuarioTest : public InformesTest {
protected:
    void SetUp() override
    {
        // A skip or fatal failure inside the base SetUp only returns from that function, so it has
        // to be asked for here. Without the check the lines below would go on to use a form and a
        // database that may not have been set up.
        InformesTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The company as a login leaves it: its plain connection too, which
        // the right check reads through.
        form().ADOConnection->Close();
        // An ADO connection takes a new connection string only while it is closed, hence the order
        // Close, set, Open. The string is built for the same database the form already has open,
        // so both connections see the rows a test stores.
        form().ADOConnection->SetConnectionString(
            form().GetADOConnectionString(form().Database->DatabaseName(), StartupSettings().NombreServidorSQL));
        form().ADOConnection->Open();
        modulo = std::make_unique<TModuloDatos>();  // the rights are its questions
    }
    void TearDown() override
    {
        // The module is created after the base SetUp, so it goes before the base TearDown takes
        // the rest apart. GoogleTest calls TearDown after a skipped SetUp too; the pointer is null
        // then and reset does nothing.
        modulo.reset();
        InformesTest::TearDown();
    }
    std::unique_ptr<TModuloDatos> modulo;

    // A user of no category (the installation's is the administrator).
    void entrarComo(const QString& codigo, const QString& programasNoAccesibles = QString())
    {
        // Users live in the general database, while the queries and operators are in the
        // company's. The row is written first and the current user switched afterwards, so a right
        // check made from then on finds the user. The second value names the programs this user
        // may not open; left out, nothing is barred.
        bd::Ejecutar("INSERT INTO USUARIO (Codigo, ProgramasNoAccesibles) VALUES (?, ?)", {codigo, programasNoAccesibles},
                     "DatabaseGeneral");
        form().CodigoUsuarioActual = codigo;
    }
    // Stores a query as a FILTRO row whose NombreTabla is "SQL", which is what the window loads by
    // description. The instructions are lines of the form Key=value,value, with a comma after each
    // value, the last one included, and a line break at the end.
    void guardar(const QString& descripcion, const QString& sentencia, const QString& instrucciones = QString())
    {
        bd::Ejecutar("INSERT INTO FILTRO (NombreTabla, Descripcion, Filtro, Instrucciones) VALUES (?, ?, ?, ?)",
                     {"SQL", descripcion, sentencia, instrucciones});
    }
    // Walks the dataset from its first row to the end and leaves it there, so a test that edits
    // afterwards calls First() again. A blank name still adds its comma: the four operators give
    // "A1,B2,O'Brien,", and the trailing comma is operator 4. A single row with a blank name gives
    // the same empty text as no rows.
    QString nombres(TClientDataSet& d, const char* campo = "Nombre")
    {
        QStringList out;
        for (d.First(); !d.Eof(); d.Next())
            out << d.FieldByName(campo)->AsString();
        return out.join(",");
    }
    // Asks the database itself, not the window's dataset, so it shows what was really written. The
    // order is by Codigo, so a renamed operator keeps its place in the text: renaming operator 1
    // to Z1 gives "Z1,B2,O'Brien,".
    QString nombresBase()
    {
        QStringList out;
        const db::Result r = bd::Filas("SELECT Nombre FROM OPERARIO ORDER BY Codigo");
        for (const auto& f : r.rows)
            out << bd::TextoDe(f.value(0));
        return out.join(",");
    }
    // The panel's visible fields as name=initial text.
    static QStringList campos(const TfGENEUSQL& w)
    {
        // A repeated variable has its own edit in edParametros, but hidden; leaving it out here
        // gives what the user is asked. isHidden() is used because it reports an explicit hide,
        // whereas isVisible() is also false for every child of a window that is not on screen.
        QStringList out;
        for (QLineEdit* ed : w.edParametros)
            if (!ed->isHidden())
                out << ed->objectName() + "=" + ed->text();
        return out;
    }
    QStringList avisos() const { return warnings(); }
};

TEST(ConsultaUsuarioRules, OnlySelectAndWithAreQueries)
{
    // Leading blanks and line breaks are skipped and letter case is ignored, so the first word
    // decides. An opening parenthesis is not skipped: "(SELECT ..." counts as no query although it
    // returns rows, and the window then treats it as a process. Empty text is no query either.
    const struct {
        const char* sentencia;
        bool consulta;
    } casos[] = {
        {"SELECT 1", true},
        {"  select * FROM T", true},
        {"\r\nWITH a AS (SELECT 1) SELECT * FROM a", true},
        {"(SELECT Codigo FROM OPERARIO)", false},
        {"UPDATE T SET A = 1", false},
        {"EXEC sp_algo", false},
        {"", false},
    };
    for (const auto& c : casos)
        EXPECT_EQ(EsSentenciaConsulta(c.sentencia), c.consulta) << c.sentencia;
}

TEST_P(ConsultasUsuarioTest, ADescriptionWithoutARowLeavesTheWindowMinimizedAndEmpty)
{
    // A missing row is not an error here: the window takes the description as its title, stays
    // open and gives no warning. Callers can tell it from a loaded query by the minimized state
    // and the inactive dataset.
    TfGENEUSQL w;
    w.EjecutarConsultaSQL("No Existe");
    EXPECT_EQ(s(w.windowTitle()), "No Existe");
    EXPECT_TRUE(w.windowState() & Qt::WindowMinimized);
    EXPECT_FALSE(w.ClientDataSet1->Active());
    EXPECT_FALSE(w.Cerrada());
    EXPECT_TRUE(avisos().isEmpty()) << s(avisos().join("\n"));
}

TEST_P(ConsultasUsuarioTest, AQueryWithoutVariablesShowsItsRowsAtOnce)
{
    guardar("Operarios", "SELECT Codigo, Nombre FROM OPERARIO ORDER BY Codigo\r\n");
    TfGENEUSQL w;
    w.EjecutarConsultaSQL("Operarios");
    ASSERT_TRUE(w.ClientDataSet1->Active()) << s(avisos().join("\n"));
    // Four rows, the last with a blank name. After operator 4 is deleted below, the same query
    // gives the text without its trailing comma, which is how the second run is told from the
    // first.
    EXPECT_EQ(s(nombres(*w.ClientDataSet1)), "A1,B2,O'Brien,");
    EXPECT_FALSE(w.PanelParametros->isVisibleTo(&w));
    EXPECT_FALSE(w.windowState() & Qt::WindowMinimized);
    EXPECT_GE(w.width(), 640);
    EXPECT_TRUE(w.pbExportar->isEnabled());
    EXPECT_TRUE(w.pbImprimir->isEnabled());
    EXPECT_FALSE(w.pbGuardar_Cambios->isEnabled());
    EXPECT_FALSE(w.Cerrada());
    // F9 runs it again, reading what changed meanwhile.
    run("DELETE FROM OPERARIO WHERE Codigo = 4");
    QTest::keyClick(&w, Qt::Key_F9);
    EXPECT_EQ(s(nombres(*w.ClientDataSet1)), "A1,B2,O'Brien");
}

// The rows printed without the preview, as the print dialog drives it
// ("Print to File (PDF)"): the figures and their total are on the page.
TEST_P(ConsultasUsuarioTest, TheRowsPrintTheirFiguresThroughThePrintDialog)
{
    VOSKELT_REQUIRE_PROGRAM("pdftotext");
    guardar("Tarifas", "SELECT Nombre, TarifaHoraria FROM OPERARIO ORDER BY Codigo\r\n");
    TfGENEUSQL w;
    w.EjecutarConsultaSQL("Tarifas");
    ASSERT_TRUE(w.ClientDataSet1->Active()) << s(avisos().join("\n"));
    QTemporaryDir dir;
    // The dialogs open inside the click, which does not return until they are done, so their
    // answers are queued beforehand. The pending count of 0 afterwards shows that the queued
    // answers were really asked for.
    user().answer("C", "NO").printToFile(dir.filePath("tarifas.pdf"));
    w.pbImprimir->click();
    EXPECT_EQ(user().pending(), 0u);
    const QString texto = reporttools::pdfText(dir.filePath("tarifas.pdf"), true);
    // Blanks between columns depend on the page layout, so the patterns accept any run of them.
    // Figures carry a decimal comma. The total 43,5 covers all four rows: 10 + 12,5 + 20 makes
    // 42,5, and operator 4, whose name is blank, adds the remaining 1.
    for (const char* linea : {"A1\\s+10\\s", "B2\\s+12,5\\s", "O'Brien\\s+20\\s", "\\s43,5\\s"})
        EXPECT_TRUE(texto.contains(QRegularExpression(linea))) << linea << "\n" << s(texto);
}

TEST_P(ConsultasUsuarioTest, ATranslatedCaptionMapsBackToItsQueryOrStandsForItself)
{
    guardar("Operarios", "SELECT Nombre FROM OPERARIO WHERE Codigo = 1");
    guardar("Sin traducir", "SELECT Nombre FROM OPERARIO WHERE Codigo = 2");
    // The window is opened by the caption the user sees, so "Operators" has to be traced back to
    // the key "Operarios" before the query is looked up. "Sin traducir" has no such row and is
    // looked up as it stands. In both cases the title keeps the caption it was given.
    bd::Ejecutar("INSERT INTO TXIDIOMA (Idioma, ClaveTexto, Texto) VALUES ('EN', 'Operarios', 'Operators')", {},
                 "DatabaseGeneral");
    form().CodigoIdiomaActual = "EN";
    const struct {
        const char* caption;
        const char* nombres;
    } casos[] = {{"Operators", "A1"}, {"Sin traducir", "B2"}};
    for (const auto& c : casos) {
        TfGENEUSQL w;
        w.EjecutarConsultaSQL(c.caption);
        ASSERT_TRUE(w.ClientDataSet1->Active()) << c.caption << s(avisos().join("\n"));
        EXPECT_EQ(s(nombres(*w.ClientDataSet1)), c.nombres);
        EXPECT_EQ(s(w.windowTitle()), c.caption);
    }
    form().CodigoIdiomaActual.clear();
}

TEST_P(ConsultasUsuarioTest, ThePanelAsksForEachVariableOnceWithItsDefault)
{
    const QString hoy = DateToStr(Date());
    const struct {
        const char* sentencia;
        QStringList campos;
        // The width follows the kinds of field and not just their number: two fields that are not
        // dates take 573, while two dates and a number take only 494. A lone field takes 325
        // whether it is text or a date. The repeated Fecha is hidden and adds nothing.
        int ancho;  // of the inner panel, before magnification
    } casos[] = {
        {"SELECT Nombre FROM OPERARIO WHERE Nombre = :$Cliente(ACME)", {"Cliente=ACME"}, 325},
        {"SELECT Nombre FROM OPERARIO WHERE Codigo = :#Cantidad AND Nombre = :$Nombre", {"Cantidad=", "Nombre="}, 573},
        {"SELECT Nombre FROM OPERARIO WHERE :&Desde(DiaActual) <= :&Hasta AND :#N = 1",
         {"Desde=" + hoy, "Hasta=", "N="}, 494},
        {"SELECT Nombre FROM OPERARIO WHERE :&Fecha >= :&Fecha ", {"Fecha="}, 325},
        {"SELECT Nombre FROM OPERARIO WHERE Nombre IN (:$A,:$B)", {"A,=", "B)="}, 573},
        {"SELECT Nombre FROM OPERARIO WHERE Nombre IN (:$A , :$B )", {"A=", "B="}, 573},
    };
    // In the cases above a name runs on to the next blank, colon or end of text, and only a
    // parenthesised default is cut from it. So ":$A,:$B)" yields the names "A," and "B)", while
    // ":$A , :$B )" yields A and B. Stored queries need a blank after a variable for this reason.
    int i = 0;
    for (const auto& c : casos) {
        const QString d = "Consulta " + QString::number(++i);
        guardar(d, c.sentencia);
        TfGENEUSQL w;
        w.EjecutarConsultaSQL(d);
        EXPECT_TRUE(w.EsConsultaInteractiva) << c.sentencia;
        EXPECT_EQ(campos(w), c.campos) << c.sentencia;
        EXPECT_EQ(w.PanelParametrosInterno->width(), form().ScaleValue(c.ancho)) << c.sentencia;
        EXPECT_EQ(s(w.LBPanelParametros->text()), "Introduzca los valores para la consulta");
        EXPECT_FALSE(w.ClientDataSet1->Active()) << "nothing runs before Aplicar: " << c.sentencia;
        EXPECT_FALSE(w.windowState() & Qt::WindowMinimized);
    }
}

TEST_P(ConsultasUsuarioTest, AVariableWithADefaultRunsUnderItsBareNameAndRepeatsTakeItsValue)
{
    guardar("Por nombre", "SELECT Nombre FROM OPERARIO WHERE Nombre = :$Nombre(B2) OR Nombre = :$Nombre ORDER BY Nombre");
    TfGENEUSQL w;
    w.EjecutarConsultaSQL("Por nombre");
    // Both occurrences have an edit, although the panel shows one, because each place in the
    // statement needs its own value. The first starts with the default B2, and a run copies the
    // visible value into the hidden repeat.
    ASSERT_EQ(w.edParametros.size(), 2);
    w.pbAplicar->click();
    EXPECT_EQ(s(nombres(*w.ClientDataSet1)), "B2");
    w.edParametros[0]->setText("A1");
    QTest::keyClick(&w, Qt::Key_F9);
    // Had the repeat kept its old value, the condition would read A1 or B2 and the result would be
    // "A1,B2". Getting A1 alone shows that the copy is made anew on every run, through F9 as well
    // as the button.
    EXPECT_EQ(s(nombres(*w.ClientDataSet1)), "A1");
    EXPECT_EQ(s(w.edParametros[1]->text()), "A1");
}

TEST_P(ConsultasUsuarioTest, NumbersAreCheckedAndPassedAsIntegerOrFloatingPoint)
{
    guardar("Tarifas", "SELECT Nombre FROM OPERARIO WHERE TarifaHoraria >= :#Tarifa ORDER BY Nombre");
    const struct {
        const char* valor;
        const char* nombres;  // null: refused, nothing runs
        int tipo;
    } casos[] = {
        {"12,5", "B2,O'Brien", QMetaType::Double},
        {"13", "O'Brien", QMetaType::Int},
        {"abc", nullptr, 0},
    };
    for (const auto& c : casos) {
        // avisos() gathers what the user was shown, so the messages of the previous case are
        // dropped first; otherwise the comparison with a list of one warning would not hold.
        user().messages.clear();
        TfGENEUSQL w;
        w.EjecutarConsultaSQL("Tarifas");
        w.edParametros[0]->setText(c.valor);
        w.pbAplicar->click();
        if (!c.nombres) {
            EXPECT_FALSE(w.ClientDataSet1->Active()) << c.valor;
            EXPECT_EQ(avisos(), QStringList{"A: ¡El valor de Tarifa es incorrecto! Repita por favor."}) << c.valor;
            continue;
        }
        EXPECT_EQ(s(nombres(*w.ClientDataSet1)), c.nombres) << c.valor;
        ASSERT_EQ(w.QryConsultasSQL->Parameters().Count(), 1);
        // The text decides the type of the value: "12,5" with its decimal comma is passed as a
        // double and "13" as an integer. Against the rates 10, 12.5 and 20, the first finds B2 and
        // O'Brien and the second only O'Brien.
        EXPECT_EQ(w.QryConsultasSQL->Parameters().Items(0).Value.typeId(), c.tipo) << c.valor;
    }
}

TEST_P(ConsultasUsuarioTest, DatesAreCheckedEachWithItsWarning)
{
    guardar("Fechas", "SELECT Nombre FROM OPERARIO WHERE :&Desde <= :&Hasta");
    TfGENEUSQL w;
    w.EjecutarConsultaSQL("Fechas");
    w.edParametros[0]->setText("1/1/2020");
    w.pbAplicar->click();
    // Hasta was left blank, and a blank date is refused like a malformed one. The warning names
    // the variable, and the valid Desde gives none. Nothing is run until both pass.
    EXPECT_EQ(avisos(), QStringList{"A: ¡La fecha de Hasta es incorrecta! Repita por favor."});
    EXPECT_FALSE(w.ClientDataSet1->Active());
    w.edParametros[1]->setText("2/1/2020");
    user().messages.clear();
    w.pbAplicar->click();
    EXPECT_TRUE(avisos().isEmpty()) << s(avisos().join("\n"));
    // The condition compares the two values with each other and no column, so once 1/1/2020 <=
    // 2/1/2020 holds, all four operators come back.
    EXPECT_EQ(w.ClientDataSet1->RecordCount(), 4);
}

TEST_P(ConsultasUsuarioTest, AListVariableReachesTheStatementAsLiterals)
{
    // The blank before the closing parenthesis is needed, since a parenthesis straight after the
    // name would become part of it.
    guardar("Lista", "SELECT Nombre FROM OPERARIO WHERE Nombre IN ( :*Nombres ) ORDER BY Nombre");
    TfGENEUSQL w;
    w.EjecutarConsultaSQL("Lista");
    // One field stands for several values: the text is split at the comma, the blank after it is
    // dropped, and the apostrophe in O'Brien stays inside its literal. Passed as a single
    // parameter, the whole text would be compared as one name and find nobody.
    w.edParametros[0]->setText("A1, O'Brien");
    w.pbAplicar->click();
    EXPECT_EQ(s(nombres(*w.ClientDataSet1)), "A1,O'Brien");
}

TEST_P(ConsultasUsuarioTest, AProcessRunsAsStoredReportsItsEndAndClosesTheWindow)
{
    const struct {
        const char* sentencia;
        const char* despues;  // the names afterwards
    } casos[] = {
        {"UPDATE OPERARIO SET Nombre = 'Z1' WHERE Codigo = 1", "Z1,B2,O'Brien,"},
        // Opened by the SQL service, but no grid: a process for this window.
        {"(SELECT Codigo FROM OPERARIO)", "Z1,B2,O'Brien,"},
    };
    // The cases share one database and run in order. The second changes nothing, so it still
    // expects the Z1 written by the first; swapping them would break both expected texts.
    int i = 0;
    for (const auto& c : casos) {
        user().messages.clear();
        const QString d = "Proceso " + QString::number(++i);
        guardar(d, c.sentencia);
        TfGENEUSQL w;
        w.EjecutarConsultaSQL(d);
        EXPECT_EQ(avisos(), QStringList{"I: El proceso ha finalizado correctamente"}) << c.sentencia;
        EXPECT_TRUE(w.Cerrada()) << c.sentencia;
        EXPECT_FALSE(w.ClientDataSet1->Active()) << c.sentencia;
        EXPECT_EQ(s(nombresBase()), c.despues) << c.sentencia;
    }
    // With variables: the process panel, no grid, and the window stays.
    guardar("Renombrar", "UPDATE OPERARIO SET Nombre = :$Nuevo WHERE Codigo = :#Codigo");
    user().messages.clear();
    TfGENEUSQL w;
    w.EjecutarConsultaSQL("Renombrar");
    EXPECT_EQ(s(w.LBPanelParametros->text()), "Introduzca los datos para realizar el proceso");
    EXPECT_FALSE(w.PanelGrid->isVisibleTo(&w));
    EXPECT_FALSE(w.pbEditar->isEnabled());
    w.edParametros[0]->setText("Y2");
    w.edParametros[1]->setText("2");
    w.pbAplicar->click();
    EXPECT_EQ(avisos(), QStringList{"I: El proceso ha finalizado correctamente"});
    // A process with a panel may be run again with other values, so its window stays open after
    // the end message, unlike the processes above that have nothing to ask.
    EXPECT_FALSE(w.Cerrada());
    EXPECT_EQ(s(nombresBase()), "Z1,Y2,O'Brien,");
}

TEST_P(ConsultasUsuarioTest, AFailedRunClosesTheWindowOnlyWithoutAPanel)
{
    guardar("Mala", "SELECT NoExiste FROM OPERARIO");
    guardar("Mala con panel", "SELECT NoExiste FROM OPERARIO WHERE Codigo = :#C");
    TfGENEUSQL w;
    w.EjecutarConsultaSQL("Mala");
    EXPECT_TRUE(w.Cerrada());
    ASSERT_FALSE(avisos().isEmpty());
    EXPECT_TRUE(avisos()[0].startsWith("A: ¡No es posible ejecutar la sentencia SQL. Motivo: ")) << s(avisos()[0]);
    user().messages.clear();
    TfGENEUSQL p;
    p.EjecutarConsultaSQL("Mala con panel");
    p.edParametros[0]->setText("1");
    // Called directly to see its result: a failed run comes back as a text and not as an
    // exception. The statement and instructions are the ones the window loaded. The panel keeps
    // the window open, so the user can correct a value and try again.
    EXPECT_EQ(s(p.EjecutarConsulta(p.SentenciaSQL, p.Instrucciones)), "Error: No ha sido posible realizar la consulta SQL");
    EXPECT_FALSE(p.Cerrada());
    EXPECT_FALSE(p.ClientDataSet1->Active());
}

// A stored text nested deeper than any statement may be is refused with a
// message; the program goes on.
TEST_P(ConsultasUsuarioTest, AQueryNestedTooDeeplyIsRefusedWithAMessage)
{
    // The parentheses are balanced, so nesting depth is the only thing wrong with the text. It
    // starts with SELECT and therefore goes the way of a query, and having no panel the window
    // closes after the refusal.
    guardar("Honda", "SELECT " + QString(25000, u'(') + "1" + QString(25000, u')') + " AS x");
    testsupport::ExpectStatementFailures fallo;
    TfGENEUSQL w;
    w.EjecutarConsultaSQL("Honda");
    EXPECT_TRUE(w.Cerrada());
    ASSERT_FALSE(avisos().isEmpty());
    EXPECT_TRUE(avisos()[0].startsWith("A: ¡No es posible ejecutar la sentencia SQL. Motivo: Some part of your SQL "
                                       "statement is nested too deeply."))
        << s(avisos()[0]);
}

TEST_P(ConsultasUsuarioTest, AQueryCannotChangeData)
{
    // Both texts begin like queries, so EsSentenciaConsulta accepts them and the refusal has to
    // come when they are run. One hides the change behind a semicolon, the other inside a WITH
    // using PostgreSQL's RETURNING. A window that merely closes is not enough, so the table is
    // read again each time.
    const char* casos[] = {
        "SELECT Codigo FROM OPERARIO; DELETE FROM OPERARIO",
        "WITH d AS (DELETE FROM OPERARIO RETURNING *) SELECT * FROM d",
    };
    testsupport::ExpectStatementFailures fallos;  // the refusals are the point
    int i = 0;
    for (const char* c : casos) {
        user().messages.clear();
        const QString d = "Trampa " + QString::number(++i);
        guardar(d, c);
        TfGENEUSQL w;
        w.EjecutarConsultaSQL(d);
        EXPECT_TRUE(w.Cerrada()) << c;
        EXPECT_FALSE(avisos().isEmpty()) << c;
        EXPECT_EQ(s(nombresBase()), "A1,B2,O'Brien,") << c;
    }
}

TEST_P(ConsultasUsuarioTest, ASecondNarrowerResultKeepsTheWindowWidth)
{
    guardar("Ancha", "SELECT * FROM OPERARIO WHERE Codigo >= :#Desde");
    TfGENEUSQL w;
    // Starts narrower than the minimum, so the first result has to widen the window: to at least
    // 640 scaled, and at least the inner panel plus a margin of 40 scaled.
    w.resize(400, 300);
    w.EjecutarConsultaSQL("Ancha");
    w.edParametros[0]->setText("1");
    w.pbAplicar->click();
    ASSERT_TRUE(w.ClientDataSet1->Active());
    const int ancho = w.width();
    EXPECT_GE(ancho, form().ScaleValue(640));
    EXPECT_GE(ancho, w.PanelParametrosInterno->width() + form().ScaleValue(40));
    // Replaces the loaded statement in place, keeping the same variable so that the existing panel
    // still fits it. The result has a single column, which would need far less room, yet the width
    // must not change under the user between runs.
    w.SentenciaSQL = "SELECT Codigo FROM OPERARIO WHERE Codigo >= :#Desde";
    w.pbAplicar->click();
    ASSERT_EQ(w.ClientDataSet1->FieldCount(), 1);
    EXPECT_EQ(w.width(), ancho);
}

TEST_P(ConsultasUsuarioTest, AQueryTheUserMayNotRunRunsNothing)
{
    // An UPDATE is used because a run that slipped through would leave its mark: without a WHERE,
    // every name would become X. The list of authorised users does not contain ana here, and does
    // in the next query, which is therefore run.
    guardar("Ajena", "UPDATE OPERARIO SET Nombre = 'X'", "UsuariosAutorizados=otro,\r\n");
    guardar("Propia", "UPDATE OPERARIO SET Nombre = 'Y' WHERE Codigo = 1", "UsuariosAutorizados=otro,ana,\r\n");
    entrarComo("ana");
    TfGENEUSQL w;
    w.EjecutarConsultaSQL("Ajena");
    EXPECT_EQ(s(nombresBase()), "A1,B2,O'Brien,");
    EXPECT_EQ(s(avisos().join("\n")), "A: ¡No está autorizado a ejecutar la consulta Ajena!");
    // Refusal is not a failed run: the window stays open with its warning, whereas a failed
    // statement without a panel closes it.
    EXPECT_FALSE(w.Cerrada());
    TfGENEUSQL p;
    p.EjecutarConsultaSQL("Propia");
    EXPECT_EQ(s(nombresBase()), "Y,B2,O'Brien,");
}

TEST_P(ConsultasUsuarioTest, EditedRowsAreSavedAndAConflictOverwritesNothing)
{
    guardar("Editable", "SELECT Codigo, Nombre, TarifaHoraria FROM OPERARIO ORDER BY Codigo");
    TfGENEUSQL w;
    w.EjecutarConsultaSQL("Editable");
    ASSERT_TRUE(w.pbEditar->isEnabled());
    EXPECT_FALSE(w.pbGuardar_Cambios->isEnabled());
    w.pbEditar->click();
    EXPECT_EQ(avisos(), QStringList{"I: Para hacer efectiva la activación de la Modificación de Datos debe volver a "
                                    "ejecutar la consulta."});
    // Pressing the edit button alone does not make the rows on screen editable; the query has to
    // be run again with it down. Only then does the grid lose its read-only state and the save
    // button become available.
    w.pbEjecutar->click();
    ASSERT_TRUE(w.pbGuardar_Cambios->isEnabled());
    EXPECT_FALSE(w.DBGrid1->ReadOnly());

    TClientDataSet& d = *w.ClientDataSet1;
    d.First();
    d.Edit();
    d.FieldByName("Nombre")->SetAsString("Z1");
    d.Post();
    w.pbGuardar_Cambios->click();
    EXPECT_EQ(s(nombresBase()), "Z1,B2,O'Brien,");

    // Two rows edited; one of them changed by someone else meanwhile: neither
    // is written.
    d.First();
    d.Edit();
    d.FieldByName("Nombre")->SetAsString("Z2");
    d.Post();
    d.Next();
    d.Edit();
    // The column edited here is the very one changed behind the window's back below. Operator 2
    // was read with 12.5 and now holds 13, so the save finds a row that differs from what was
    // read. The 50 is not written, and neither is the Z2 of operator 1, though nobody else touched
    // that row.
    d.FieldByName("TarifaHoraria")->SetAsFloat(50);
    d.Post();
    run("UPDATE OPERARIO SET TarifaHoraria = 13 WHERE Codigo = 2");
    user().messages.clear();
    w.pbGuardar_Cambios->click();
    ASSERT_EQ(avisos().size(), 1);
    EXPECT_TRUE(avisos()[0].startsWith("A: ¡No ha sido posible grabar los cambios! Otro usuario")) << s(avisos()[0]);
    EXPECT_EQ(s(nombresBase()), "Z1,B2,O'Brien,");
    EXPECT_EQ(bd::Numero("SELECT TarifaHoraria FROM OPERARIO WHERE Codigo = 2"), 13);
}

// The rows of a query whose subquery reads its own table are saved into
// that table: the outer statement's table is the one edited.
TEST_P(ConsultasUsuarioTest, ARowOfAQueryWhoseSubqueryReadsItsOwnTableIsSaved)
{
    guardar("Subconsulta", "SELECT Codigo, Nombre FROM OPERARIO WHERE Codigo IN "
                           "(SELECT Codigo FROM OPERARIO WHERE Codigo <= 2) ORDER BY Codigo");
    TfGENEUSQL w;
    w.EjecutarConsultaSQL("Subconsulta");
    w.pbEditar->click();
    w.pbEjecutar->click();
    ASSERT_TRUE(w.pbGuardar_Cambios->isEnabled());
    user().messages.clear();
    TClientDataSet& d = *w.ClientDataSet1;
    d.First();
    d.Edit();
    d.FieldByName("Nombre")->SetAsString("Z1");
    d.Post();
    w.pbGuardar_Cambios->click();
    EXPECT_EQ(s(avisos().join("\n")), "");
    EXPECT_EQ(s(nombresBase()), "Z1,B2,O'Brien,");
}

TEST_P(ConsultasUsuarioTest, SavingWritesAddedAndDeletedRowsAllOrNothing)
{
    TQZLQuery q(&form());
    TClientDataSet d;
    // The function returns an error text, empty when all went well.
    ASSERT_TRUE(EjecutarSentenciaUsuario(q, d, "SELECT Codigo, Nombre FROM OPERARIO ORDER BY Codigo", {}, {}).isEmpty());
    // Holds the rows as read and has to be taken before the edits, since saving works by comparing
    // this set with the edited one. The result 2 below counts the rows written: operator 4 deleted
    // and operator 5 added.
    const TRecordSetPtr leido = d.Recordset();
    d.Last();
    d.Delete();  // operator 4
    d.Append();
    d.FieldByName("Codigo")->SetAsInteger(5);
    d.FieldByName("Nombre")->SetAsString("E5");
    d.Post();
    db::Connection& c = *form().Database->Handle();
    EXPECT_EQ(GrabarCambiosConsulta(c, "OPERARIO", *leido, *d.Recordset()), 2);
    EXPECT_EQ(s(nombresBase()), "A1,B2,O'Brien,E5");

    // A row deleted by someone else: the insert before it is undone too.
    const TRecordSetPtr leido2 = d.Recordset();
    d.First();
    d.Delete();  // operator 1
    d.Append();
    d.FieldByName("Codigo")->SetAsInteger(6);
    d.FieldByName("Nombre")->SetAsString("F6");
    d.Post();
    run("DELETE FROM OPERARIO WHERE Codigo = 1");
    // Operator 1 is gone already, so its deletion finds no row and counts as a conflict. F6 is
    // missing from the names afterwards, which shows that the whole save was rolled back and not
    // just the failing row.
    EXPECT_THROW(GrabarCambiosConsulta(c, "OPERARIO", *leido2, *d.Recordset()), TConflictoGrabacion);
    EXPECT_EQ(s(nombresBase()), "B2,O'Brien,E5");
    EXPECT_THROW(GrabarCambiosConsulta(c, "OPERARIO; DROP TABLE OPERARIO", *leido2, *d.Recordset()), std::exception);
}

TEST_P(ConsultasUsuarioTest, OnlyUsersWhoMayOpenTheConsoleMayEdit)
{
    // The right to edit hangs on the console: a user barred from "Consultas SQL" can still run
    // stored queries and see their rows, but not change them.
    entrarComo("ana", "Consultas SQL");
    guardar("Editable", "SELECT Codigo, Nombre FROM OPERARIO ORDER BY Codigo");
    TfGENEUSQL w;
    w.EjecutarConsultaSQL("Editable");
    EXPECT_FALSE(w.pbEditar->isEnabled());
    // setChecked() works on a disabled button, where click() would do nothing. This puts the
    // window in the state that normally turns editing on, so the run itself has to ask for the
    // right again.
    w.pbEditar->setChecked(true);  // even forced down
    w.pbEjecutar->click();
    EXPECT_FALSE(w.pbGuardar_Cambios->isEnabled());
    EXPECT_FALSE(w.pbImportar->isEnabled());
    EXPECT_TRUE(w.DBGrid1->ReadOnly());
}

// The program's main window as far as its "Adicional" menu goes, with the
// stored queries of this program on it.
struct VentanaPrincipal {
    // Declared first because the widgets below take it as their parent. It owns and deletes them,
    // so the plain pointers need no cleanup of their own.
    QMainWindow principal;
    QMdiArea* mdi = new QMdiArea(&principal);
    QMenuBar* barra = new QMenuBar(&principal);
    QMenu* adicional = nullptr;
    VentanaPrincipal()
    {
        mdi->setObjectName("MDIArea");
        principal.setCentralWidget(mdi);
        barra->setObjectName("MainMenu1");
        principal.setMenuBar(barra);
        adicional = barra->addMenu("A&dicional");
        adicional->setObjectName("Adicional1");
        adicional->menuAction()->setObjectName("Adicional1");
        // An entry the program has by itself; the stored queries are expected after it, behind a
        // separator.
        adicional->addAction("Calculadora");
        principal.resize(1000, 700);
        SetMainForm(&principal);
        principal.show();
    }
    ~VentanaPrincipal()
    {
        // The body runs before the members are destroyed, so the query windows close while their
        // area still exists. The main form is then unset, so that later tests do not find a
        // pointer to a destroyed window.
        mdi->closeAllSubWindows();
        SetMainForm(nullptr);
    }
    void personalizar() { fGENEINIC->PersonalizarMenuUsuario("ana", "Control de Bonos", barra); }
    // The window the entry of that caption opened.
    TfGENEUSQL* abrir(const QString& caption)
    {
        for (QAction* a : adicional->actions())
            if (a->text() == caption) {
                a->trigger();
                // A replaced window is deleted by a posted event, and no event loop runs here to
                // deliver it. Sending those events now removes the old window from the list, so
                // the search below finds the new one. The result is null when no entry has the
                // caption or no window was opened.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                for (QMdiSubWindow* s : mdi->subWindowList())
                    if (auto* w = qobject_cast<TfGENEUSQL*>(s->widget()); w && w->windowTitle() == caption)
                        return w;
            }
        return nullptr;
    }
};

TEST_P(ConsultasUsuarioTest, TheAdicionalEntryOpensTheRunnerInTheMainWindow)
{
    InstalarServiciosVentanas();
    InstalarConsultasUsuario();
    guardar("Operarios", "SELECT Codigo, Nombre FROM OPERARIO ORDER BY Codigo",
            "AplicacionesContenedoras=Control de Bonos,\r\n");
    guardar("Otra aplicación", "SELECT Codigo FROM OPERARIO", "AplicacionesContenedoras=Almacén,\r\n");
    VentanaPrincipal v;
    QMdiArea* mdi = v.mdi;
    QMenu* adicional = v.adicional;
    v.personalizar();
    QStringList titulos;
    for (QAction* a : adicional->actions())
        titulos << (a->isSeparator() ? "-" : a->text());
    // "Otra aplicación" names only Almacén as its application, so the menu built for "Control de
    // Bonos" leaves it out. This also settles that the last action, triggered below, is Operarios.
    EXPECT_EQ(titulos, QStringList({"Calculadora", "-", "Operarios"}));
    for (int vez = 0; vez < 2; ++vez) {
        adicional->actions().last()->trigger();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The second time the open window is replaced.
        ASSERT_EQ(mdi->subWindowList().size(), 1) << vez << s(avisos().join("\n"));
        auto* w = qobject_cast<TfGENEUSQL*>(mdi->subWindowList()[0]->widget());
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(s(w->windowTitle()), "Operarios");
        EXPECT_EQ(s(nombres(*w->ClientDataSet1)), "A1,B2,O'Brien,");
    }
}

// The option dialog chooses the options of these texts.
class Eleccion : public VentanasDialogos {
public:
    QStringList elegir;
    QStringList ofrecidas;
    // Answers in place of the dialog: keeps the texts offered, marks the positions of those listed
    // in elegir and accepts. With the options Almacén and "Control de Bonos" and the second one
    // wanted, Seleccionadas becomes {1}. A text that is not offered is silently passed over, so
    // the test checks ofrecidas as well.
    int SeleccionOpciones(TDialogoOpciones& d) override
    {
        ofrecidas = d.Opciones;
        d.Seleccionadas.clear();
        for (int i = 0; i < d.Opciones.size(); ++i)
            if (elegir.contains(d.Opciones[i]))
                d.Seleccionadas << i;
        return mrOkDialogo;
    }
};

// A query the console stored, with its lines as typed there, run from the
// "Adicional" menu: a line break ends a variable, so a repeat across lines
// is one field and the values keep their places; a name met again in
// another letter case is a repeat too.
TEST_P(ConsultasUsuarioTest, AConsoleQueryFromTheAdicionalMenuEndsItsVariablesAtLineBreaks)
{
    InstalarServiciosVentanas();
    InstalarConsultasUsuario();
    VentanaPrincipal v;
    v.personalizar();
    const struct {
        const char* descripcion;
        const char* sentencia;
        QStringList campos;
        const char* valor;
        const char* nombres;
    } casos[] = {
        {"Entre códigos", "SELECT Nombre FROM OPERARIO WHERE Codigo >= :#C\nAND Codigo <= :#C\nORDER BY Nombre", {"C="},
         "3", "O'Brien"},
        {"Por nombre", "SELECT Nombre FROM OPERARIO WHERE Nombre = :$Nombre\nOR Nombre = :$NOMBRE\nORDER BY Nombre",
         {"Nombre="}, "B2", "B2"},
    };
    for (const auto& c : casos) {
        TfGENECSQL consola;
        consola.SentenciaSQL->setPlainText(c.sentencia);
        // No stored filter is selected, so the description comes from the answer queued next.
        consola.EditDescripcionFiltro->setCurrentIndex(-1);
        user().answer("P", c.descripcion);
        consola.pbGuardar_Filtro->click();
        Eleccion eleccion;
        eleccion.elegir = {"Control de Bonos"};
        // Declared after eleccion so that it is destroyed first: the replacement is withdrawn
        // before the object it points to is gone.
        ScopedSeam<VentanasDialogos> dialogos(eleccion);
        user().answer("C", "SI");
        consola.pbConfigurar_PersonalizarMenu->click();
        ASSERT_TRUE(eleccion.ofrecidas.contains("Control de Bonos")) << s(eleccion.ofrecidas.join("|"));
    }
    // The menu was first built before these queries were stored, so it has to be built again for
    // their entries to appear.
    v.personalizar();
    for (const auto& c : casos) {
        SCOPED_TRACE(c.descripcion);
        user().messages.clear();
        TfGENEUSQL* w = v.abrir(c.descripcion);
        ASSERT_NE(w, nullptr) << s(avisos().join("\n"));
        EXPECT_EQ(campos(*w), c.campos);
        for (QLineEdit* ed : w->edParametros)
            if (!ed->isHidden())
                ed->setText(c.valor);
        w->pbAplicar->click();
        // With 3 in the one visible C, both bounds become 3 and only O'Brien is left. In the
        // second case Nombre and NOMBRE share the field named after the first spelling, and both
        // take B2.
        EXPECT_EQ(s(nombres(*w->ClientDataSet1)), c.nombres) << s(avisos().join("\n"));
    }
    EXPECT_TRUE(user().unexpected.isEmpty()) << s(user().unexpected.join("\n"));
}

// A statement that begins with a colon has no variables: it runs at once.
TEST_P(ConsultasUsuarioTest, AStatementBeginningWithAColonHasNoVariables)
{
    guardar("Dos puntos", ":#N");
    testsupport::ExpectStatementFailures esperadas;  // it is no statement the database takes
    TfGENEUSQL w;
    w.EjecutarConsultaSQL("Dos puntos");
    // The same ":#N" gives a field when text comes before it, as in the panel test above. Here it
    // is sent as it stands, the database refuses it, and with no panel to return to the window
    // closes.
    EXPECT_FALSE(w.EsConsultaInteractiva);
    EXPECT_TRUE(w.edParametros.isEmpty());
    EXPECT_TRUE(w.Cerrada());
}

// TEST_P bodies run only once they are instantiated for a set of parameters; the plain TEST of the
// rules at the top needs no database and stays outside this.
VOSKELT_STARTUP_BACKENDS(ConsultasUsuarioTest);

}  // namespace
