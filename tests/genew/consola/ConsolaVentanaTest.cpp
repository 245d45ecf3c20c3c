// The SQL console driven as a user would, both backends, offscreen.
#include "components/QZLDBGrid.h"
#include "components/QZLQuery.h"
#include "genew/consola/TfGENECSQL.h"
#include "genew/datamodule/SentenciasSQL.h"
#include "genew/dialogs/ModeloGrafico.h"
#include "genew/framework/Proveedores.h"
#include "genew/framework/ServiciosVentanas.h"
#include "genew/framework/TfGENEINIC.h"
#include "platform/core/Seam.h"
#include "platform/data/Fields.h"
#include "platform/db/Connection.h"
#include "tests/genew/consola/ConsolaFixture.h"
#include "tests/platform/report/ReportTools.h"
#include "tests/support/TestSupport.h"

#include <QComboBox>
#include <QHeaderView>
#include <QHelpEvent>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QToolTip>

namespace {

using namespace consolatest;

class ConsolaVentanaTest : public ConsolaTest {
protected:
    QString nombres() { return sql("SELECT Nombre FROM OPERARIO ORDER BY Codigo"); }
    void ejecutar(TfGENECSQL& w, const QString& texto)
    {
        w.SentenciaSQL->setPlainText(texto);
        w.pbEjecutar->click();
    }
    QStringList filas(TfGENECSQL& w, const char* campo)
    {
        QStringList out;
        if (!w.QryConsultasSQL->Active())
            return {"<cerrada>"};
        for (w.QryConsultasSQL->First(); !w.QryConsultasSQL->Eof(); w.QryConsultasSQL->Next())
            out << w.QryConsultasSQL->FieldByName(campo)->AsString();
        return out;
    }
};

TEST_P(ConsolaVentanaTest, TheEditToggleDecidesWhatMayChangeData)
{
    TfGENECSQL w;
    const QString antes = nombres();
    user().messages.clear();
    // Toggle up: not a query, nothing runs and the user is told why, naming
    // the button that allows changes; a blank first line makes no query; a
    // misspelt first word is no SQL at all.
    const QString editar = "A: ¡La sentencia SQL no es una consulta y no se ha ejecutado! Para cambiar datos pulse el "
                           "botón «Editar» (Activar/Desactivar Modificación de Datos) y vuelva a ejecutarla.";
    const std::pair<const char*, QString> noConsultas[] = {
        {"UPDATE OPERARIO SET Nombre = 'X'", editar},
        {"\nSELECT * FROM OPERARIO", editar},
        {"SELEC * FRM BONO", "A: ¡La sentencia SQL no se ha ejecutado! «SELEC» no es una palabra de SQL: una consulta "
                             "empieza por SELECT o WITH en su primera línea."},
    };
    EXPECT_EQ(s(w.pbEditar->text()), "Editar");
    for (const auto& [texto, aviso] : noConsultas) {
        user().messages.clear();
        ejecutar(w, texto);
        EXPECT_EQ(s(nombres()), s(antes));
        EXPECT_FALSE(w.QryConsultasSQL->Active()) << texto;
        EXPECT_EQ(avisos(), QStringList{aviso});
    }

    // Texts that begin as a query but would change data run read-only: refused or undone.
    {
        testsupport::ExpectStatementFailures esperadas;
        QStringList textos = {"SELECT 1 AS N; DELETE FROM OPERARIO"};
        if (GetParam().backend == Backend::PostgreSQL)
            textos << "WITH d AS (DELETE FROM OPERARIO RETURNING *) SELECT * FROM d";
        for (const QString& t : textos) {
            user().messages.clear();
            ejecutar(w, t);
            EXPECT_EQ(s(nombres()), s(antes)) << s(t);
            ASSERT_EQ(avisos().size(), 1) << s(t) << s(avisos().join("\n"));
            EXPECT_TRUE(avisos()[0].startsWith("A: ¡No se ha podido ejecutar la sentencia SQL! Motivo: "))
                << s(avisos()[0]);
            EXPECT_FALSE(w.pbExportar->isEnabled());
        }
    }

    // Toggle down: told to run again; then the update runs and says how many
    // rows it changed.
    user().messages.clear();
    w.pbEditar->click();
    EXPECT_EQ(avisos(), QStringList{"I: Para hacer efectiva la activación de la Modificación de Datos debe volver a "
                                      "ejecutar la Sentencia SQL."});
    user().messages.clear();
    ejecutar(w, "UPDATE OPERARIO SET Nombre = 'X' WHERE Codigo = 1");
    EXPECT_EQ(avisos(), QStringList{"I: La sentencia SQL se ha ejecutado: ha cambiado 1 registro."});
    EXPECT_EQ(s(sql("SELECT Nombre FROM OPERARIO WHERE Codigo = 1")), "X");
    user().messages.clear();
    ejecutar(w, "UPDATE OPERARIO SET TarifaHoraria = TarifaHoraria WHERE Codigo > 100");
    EXPECT_EQ(avisos(), QStringList{"I: La sentencia SQL se ha ejecutado: no ha cambiado ningún registro."});
    EXPECT_FALSE(w.pbExportar->isEnabled());

    // The access history stays as it is, in any letter case.
    user().messages.clear();
    ejecutar(w, "DELETE FROM RegAcces");
    EXPECT_EQ(avisos(), QStringList{"A: ¡No es posible manipular el registro de accesos!"});

    // A query with the toggle down gives an editable grid and import.
    ejecutar(w, "SELECT Codigo, Nombre FROM OPERARIO ORDER BY Codigo");
    EXPECT_FALSE(w.DBGrid1->ReadOnly());
    EXPECT_TRUE(w.pbImportar->isEnabled());
    EXPECT_TRUE(w.pbExportar->isEnabled() && w.pbGrafico->isEnabled() && w.pbExcel->isEnabled());
}

// A view made in the console is the company database's: the console reads
// it back.
TEST_P(ConsolaVentanaTest, AViewMadeInTheConsoleIsReadBack)
{
    TfGENECSQL w;
    w.pbEditar->click();
    user().messages.clear();
    ejecutar(w, "CREATE VIEW VCATEGORIAS AS SELECT O.Nombre, C.Descripcion FROM OPERARIO O INNER JOIN CATEGORI C "
                "ON C.Codigo = O.CodigoCategoria");
    for (const QString& a : avisos())
        EXPECT_FALSE(a.startsWith("A: ")) << s(a);
    w.pbEditar->click();
    user().messages.clear();
    ejecutar(w, "SELECT Nombre, Descripcion FROM VCATEGORIAS ORDER BY Nombre");
    EXPECT_EQ(s(avisos().join("\n")), "");
    EXPECT_EQ(s(filas(w, "Descripcion").join(",")), "Oficial,Peón,Oficial");
}

// The result printed without the preview, as the print dialog drives it
// ("Print to File (PDF)"): its rows and the totals are on the page.
TEST_P(ConsolaVentanaTest, TheResultPrintsItsFiguresThroughThePrintDialog)
{
    VOSKELT_REQUIRE_PROGRAM("pdftotext");
    TfGENECSQL w;
    ejecutar(w, "SELECT Codigo, Nombre, TarifaHoraria FROM OPERARIO ORDER BY Codigo");
    QTemporaryDir dir;
    user().answer("C", "NO").printToFile(dir.filePath("consulta.pdf"));
    w.pbImprimir->click();
    EXPECT_EQ(user().pending(), 0u);
    const QString texto = reporttools::pdfText(dir.filePath("consulta.pdf"), true);
    for (const char* linea : {"1\\s+A1\\s+10\\s", "2\\s+B2\\s+12,5\\s", "3\\s+O'Brien\\s+20\\s", "\\n\\s+42,5\\s"})
        EXPECT_TRUE(texto.contains(QRegularExpression(linea))) << linea << "\n" << s(texto);
}

// A statement typed in the console never makes a table, and whatever the
// database refuses is one message in Spanish; an aggregate is a number.
TEST_P(ConsolaVentanaTest, TypedStatementsMakeNoTableFailuresAreOneMessageAndSumsAreNumbers)
{
    TfGENECSQL w;
    db::Connection& empresa = *form().Database->Handle();
    ASSERT_FALSE(empresa.tableExists("EMPRESA"));  // a table of the general database
    const std::string hondo = "SELECT " + std::string(25000, '(') + "1" + std::string(25000, ')') + " AS x";
    testsupport::ExpectStatementFailures esperadas;
    struct Caso {
        const char* nombre;
        const char* texto;
        bool edicion;
        const char* motivo;  // how the message goes on after "Motivo: "
    };
    const Caso casos[] = {
        {"a table of another database", "SELECT * FROM EMPRESA", false,
         "No existe la tabla u objeto «EMPRESA» en esta base de datos."},
        {"and with the toggle down", "SELECT * FROM USUARIO", true,
         "No existe la tabla u objeto «USUARIO» en esta base de datos."},
        {"a write on it", "DELETE FROM EMPRESA", true, "No existe la tabla u objeto «EMPRESA» en esta base de datos."},
        {"a syntax error", "SELECT * FRM OPERARIO", false, "La sentencia tiene un error de sintaxis"},
        {"a statement nested too deeply", hondo.c_str(), false, "La sentencia está anidada a demasiada profundidad."},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        w.pbEditar->setChecked(c.edicion);
        user().messages.clear();
        ejecutar(w, c.texto);
        const QStringList dichos = avisos();
        ASSERT_EQ(dichos.size(), 1) << s(dichos.join("\n"));
        EXPECT_TRUE(dichos[0].startsWith(QString("A: ¡No se ha podido ejecutar la sentencia SQL! Motivo: ") + c.motivo))
            << s(dichos[0]);
        EXPECT_FALSE(dichos[0].contains("syntax") || dichos[0].contains("table")) << s(dichos[0]);
    }
    for (const char* tabla : {"EMPRESA", "USUARIO"})
        EXPECT_FALSE(empresa.tableExists(tabla)) << tabla;

    w.pbEditar->setChecked(false);
    ejecutar(w, "SELECT CodigoCategoria, SUM(TarifaHoraria) AS Total, COUNT(*) AS Cuantos FROM OPERARIO "
                "GROUP BY CodigoCategoria ORDER BY CodigoCategoria");
    const TField* total = w.QryConsultasSQL->FieldByName("Total");
    const TField* cuantos = w.QryConsultasSQL->FieldByName("Cuantos");
    EXPECT_TRUE(total->DataType() == ftFloat || total->DataType() == ftBCD) << total->DataType();
    EXPECT_TRUE(cuantos->DataType() == ftInteger || cuantos->DataType() == ftLargeint) << cuantos->DataType();
    EXPECT_DOUBLE_EQ(total->AsFloat(), 30);
    EXPECT_EQ(cuantos->AsInteger(), 2);
}

TEST_P(ConsolaVentanaTest, TitlesSortAndTheListsWriteTheStatement)
{
    TfGENECSQL w;
    EXPECT_EQ(s(w.SentenciaSQL->toPlainText()), "SELECT * FROM ");  // no stored statement yet
    // The tables of the company database, the fields of the selected one from the database.
    const QList<QListWidgetItem*> operario = w.LBTablas->findItems("OPERARIO", Qt::MatchExactly);
    ASSERT_EQ(operario.size(), 1);
    EXPECT_TRUE(w.LBTablas->findItems("USUARIO", Qt::MatchExactly).isEmpty());  // a table of the general database
    w.LBTablas->setCurrentItem(operario[0]);
    const QList<QListWidgetItem*> nombre = w.LBCampos->findItems("Nombre", Qt::MatchFixedString);
    ASSERT_EQ(nombre.size(), 1);

    w.SentenciaSQL->setPlainText("SELECT ");
    w.LBCampos->setCurrentItem(nombre[0]);
    w.LBCamposDblClick();
    w.LBComandosSQL->setCurrentRow(ComandosConsolaSQL.indexOf("FROM"));
    w.LBComandosSQLDblClick();
    w.LBTablasDblClick();
    const QString alias = "T" + QString::number(w.LBTablas->currentRow());
    EXPECT_EQ(s(w.SentenciaSQL->toPlainText()), s("SELECT " + alias + "." + nombre[0]->text() + " \n    FROM OPERARIO " + alias + " "));

    // The ", " a list leaves is not part of what runs.
    ejecutar(w, "SELECT Nombre, Codigo FROM OPERARIO WHERE Codigo > 0, ");
    EXPECT_EQ(filas(w, "Nombre").size(), 3);

    // Two clicks on a title leave one order line.
    const int columnaNombre = 0;
    w.DBGrid1->horizontalHeader()->sectionClicked(columnaNombre);
    w.DBGrid1->horizontalHeader()->sectionClicked(columnaNombre);
    EXPECT_EQ(s(w.SentenciaSQL->toPlainText()), "SELECT Nombre, Codigo FROM OPERARIO WHERE Codigo > 0 \nORDER BY Nombre");
    EXPECT_EQ(filas(w, "Nombre"), QStringList({"A1", "B2", "O'Brien"}));
    w.CancelarOrdenadoPor1Click();
    EXPECT_FALSE(w.SentenciaSQL->toPlainText().contains("ORDER BY"));

    // The search: found, and not found.
    w.DBGrid1->SetSelectedIndex(0);
    user().answer("P", "B2");
    w.BuscarRegistro1Click();
    EXPECT_EQ(s(w.QryConsultasSQL->FieldByName("Nombre")->AsString()), "B2");
    user().messages.clear();
    user().answer("P", "Nadie");
    w.BuscarRegistro1Click();
    EXPECT_EQ(s(user().messages.back().text), "No se ha encontrado ninguna coincidencia");

    // F9 runs the statement.
    w.SentenciaSQL->setPlainText("SELECT Nombre FROM OPERARIO WHERE Codigo = 2");
    QKeyEvent f9(QEvent::KeyPress, Qt::Key_F9, Qt::NoModifier);
    QCoreApplication::sendEvent(w.SentenciaSQL, &f9);
    EXPECT_EQ(filas(w, "Nombre"), QStringList({"B2"}));

    // A field's column is titled by its name abbreviated; an expression's by
    // its name as written, never cut into letters ("C.)").
    ejecutar(w, "SELECT CodigoCategoria, COUNT(*), MAX(Nombre) FROM OPERARIO GROUP BY CodigoCategoria");
    ASSERT_TRUE(w.QryConsultasSQL->Active());
    ASSERT_EQ(w.DBGrid1->Columns().Count(), 3);
    QStringList titulos, esperados{"C.Categoria"};
    for (int i = 0; i < 3; ++i)
        titulos << w.DBGrid1->model()->headerData(i, Qt::Horizontal).toString();
    for (int i = 1; i < 3; ++i)
        esperados << w.QryConsultasSQL->Fields(i)->FieldName();
    EXPECT_EQ(titulos, esperados);
}

TEST_P(ConsolaVentanaTest, StoringLoadingAndWhoRuns)
{
    TfGENECSQL w;
    ejecutar(w, "SELECT Nombre FROM OPERARIO");
    user().answer("P", "Operarios");
    w.pbGuardar_Filtro->click();  // no description shown: "store as"
    EXPECT_EQ(s(w.DescripcionActual()), "Operarios");
    EXPECT_EQ(s(LeerSentenciaConsola("Operarios")->Filtro), "SELECT Nombre FROM OPERARIO");

    // The same description again is refused.
    user().messages.clear();
    user().answer("P", "Operarios");
    w.pbGuardar2_FiltroComo->click();
    EXPECT_EQ(avisos(), QStringList{"A: ¡Imposible grabar el registro!"});

    // Another user changes the row: storing over it is refused.
    w.SentenciaSQL->setPlainText("SELECT Codigo FROM OPERARIO");
    bd::Ejecutar("UPDATE FILTRO SET Filtro = 'SELECT 2' WHERE NombreTabla = 'SQL' AND Descripcion = 'Operarios'");
    user().messages.clear();
    w.pbGuardar_Filtro->click();
    EXPECT_EQ(avisos(), QStringList{"A: ¡El registro está siendo utilizado por otro usuario!"});
    EXPECT_EQ(s(LeerSentenciaConsola("Operarios")->Filtro), "SELECT 2");

    // Restricted to A and B: the configurator sees it, but runs it only by own code.
    usuarios();
    ASSERT_TRUE(GuardarSentenciaComoConsola("De A y B", {"SELECT Nombre FROM OPERARIO", "UsuariosAutorizados=A,B,\r\n"}));
    TfGENECSQL otra;
    ASSERT_EQ(otra.EditDescripcionFiltro->findText("De A y B"), 0);
    otra.EditDescripcionFiltro->setCurrentIndex(0);
    otra.EditDescripcionFiltroClick();
    EXPECT_EQ(s(otra.SentenciaSQL->toPlainText()), "SELECT Nombre FROM OPERARIO");
    user().messages.clear();
    otra.pbEjecutar->click();
    EXPECT_EQ(avisos(), QStringList{"A: ¡Vd. no tiene acceso a la consulta!"});
    EXPECT_FALSE(otra.QryConsultasSQL->Active());

    // Deleting asks first; "NO" keeps it.
    user().answer("C", "NO");
    otra.pbEliminar_Filtro->click();
    EXPECT_TRUE(LeerSentenciaConsola("De A y B"));
    user().answer("C", "SI");
    otra.pbEliminar_Filtro->click();
    EXPECT_FALSE(LeerSentenciaConsola("De A y B"));
    EXPECT_EQ(s(otra.DescripcionActual()), "Operarios");
}

// A line break ends a variable, a name met again in any letter case is
// asked for once, and a statement is stored with its lines by CR/LF.
TEST_P(ConsolaVentanaTest, VariablesEndAtLineBreaksRepeatsInAnyCaseAreAskedOnceAndLinesAreStoredByCrLf)
{
    TfGENECSQL w;
    const struct {
        const char* texto;
        const char* respuesta;
        const char* pregunta;
        QStringList nombres;
    } casos[] = {
        {"SELECT Nombre FROM OPERARIO WHERE Codigo >= :#C\nAND Codigo <= :#C", "3", "C", {"O'Brien"}},
        {"SELECT Nombre FROM OPERARIO WHERE Nombre = :$Nombre OR Nombre = :$NOMBRE\nORDER BY Nombre", "B2", "Nombre",
         {"B2"}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        user().messages.clear();
        user().answer("P", c.respuesta);
        ejecutar(w, c.texto);
        QStringList preguntas;
        for (const MessageRequest& m : user().messages)
            if (m.kind == "P")
                preguntas << m.text;
        EXPECT_EQ(preguntas, QStringList{QString("Introduzca el valor para la variable ") + c.pregunta});
        EXPECT_EQ(filas(w, "Nombre"), c.nombres);
    }
    EXPECT_TRUE(user().unexpected.isEmpty()) << s(user().unexpected.join("\n"));

    // Stored with CR/LF, shown again by lines, and stored over once more.
    w.SentenciaSQL->setPlainText(casos[0].texto);
    user().answer("P", "Entre códigos");
    w.pbGuardar_Filtro->click();
    EXPECT_EQ(s(LeerSentenciaConsola("Entre códigos")->Filtro),
              "SELECT Nombre FROM OPERARIO WHERE Codigo >= :#C\r\nAND Codigo <= :#C");
    EXPECT_EQ(s(w.SentenciaSQL->toPlainText()), casos[0].texto);
    w.SentenciaSQL->setPlainText(w.SentenciaSQL->toPlainText() + "\nORDER BY Nombre");
    user().messages.clear();
    w.pbGuardar_Filtro->click();
    EXPECT_EQ(avisos(), QStringList());
    EXPECT_EQ(s(LeerSentenciaConsola("Entre códigos")->Filtro),
              "SELECT Nombre FROM OPERARIO WHERE Codigo >= :#C\r\nAND Codigo <= :#C\r\nORDER BY Nombre");
}

TEST_P(ConsolaVentanaTest, OnlyADatabaseOfThisInstallation)
{
    TfGENECSQL w;
    const QString empresa = w.NombreBaseDatos;
    EXPECT_EQ(s(empresa), s(form().Database->DatabaseName()));
    user().messages.clear();
    user().answer("P", "master");
    w.pbDatabase_Cambiar->click();
    EXPECT_EQ(avisos(), QStringList{"A: ¡La base de datos master no existe en esta instalación!"});
    EXPECT_EQ(s(w.NombreBaseDatos), s(empresa));

    user().answer("P", form().DatabaseGeneral->DatabaseName());
    w.pbDatabase_Cambiar->click();
    EXPECT_EQ(s(w.NombreBaseDatos), s(form().DatabaseGeneral->DatabaseName()));
    EXPECT_EQ(w.LBTablas->findItems("USUARIO", Qt::MatchExactly).size(), 1);
    EXPECT_TRUE(w.LBTablas->findItems("OPERARIO", Qt::MatchExactly).isEmpty());
    // Runs go to that database now.
    ejecutar(w, "SELECT Codigo FROM EMPRESA WHERE Codigo = 1");
    EXPECT_EQ(filas(w, "Codigo"), QStringList({"1"}));
}

TEST_P(ConsolaVentanaTest, AnAssistantStatementRunsOnlyWhenItIsAQuery)
{
    struct Asistente : ServiciosDialogos {
        QString AbrirVentanaIA(const QString&, const QString& p, bool modal) override
        {
            origen = p;
            EXPECT_TRUE(modal);
            return respuesta;
        }
        QString origen;
        QString respuesta;
    } asistente;
    ScopedSeam<ServiciosDialogos> usar(asistente);
    form().NivelAccesoIA = "Total";
    TfGENECSQL w;
    w.pbEditar->setChecked(true);

    asistente.respuesta = "SELECT Nombre FROM OPERARIO ORDER BY Nombre";
    w.pbIAG->click();
    EXPECT_EQ(s(asistente.origen), "Origen:GetTransactSQL(FullAccess)");
    EXPECT_FALSE(w.pbEditar->isChecked());
    EXPECT_EQ(filas(w, "Nombre"), QStringList({"A1", "B2", "O'Brien"}));
    EXPECT_TRUE(w.DBGrid1->ReadOnly());

    const QString antes = nombres();
    w.pbEditar->setChecked(true);
    asistente.respuesta = "UPDATE OPERARIO SET Nombre = 'IA'";
    w.pbIAG->click();
    EXPECT_EQ(s(w.SentenciaSQL->toPlainText()), "UPDATE OPERARIO SET Nombre = 'IA'");  // shown, not run
    EXPECT_EQ(s(nombres()), s(antes));
}

// The chart viewer as the window services hand it the chart.
struct VisorGrafico : ServiciosVentanas {
    void VisualizarGrafico(const QString& p, const QString& d) override
    {
        parametros = p;
        datos = d;
        ++veces;
    }
    QString parametros, datos;
    int veces = 0;
};

// A column is titled by what the user wrote: an aggregate the statement
// leaves without a name is titled as written on both backends, not by the
// database's name for it ("sum") nor by the translation's
// ("vk_decsum(TarifaHoraria)"), in the grid and in the chart's legend.
TEST_P(ConsolaVentanaTest, AnExpressionIsTitledAsWrittenInTheGridAndTheChart)
{
    VisorGrafico visor;
    ScopedSeam<ServiciosVentanas> usar(visor);
    TfGENECSQL w;
    ejecutar(w, "SELECT Nombre, SUM(TarifaHoraria), COUNT(*), sum(TarifaHoraria)  *  2, SUM(TarifaHoraria) AS Total\n"
                "FROM OPERARIO GROUP BY Nombre ORDER BY Nombre");
    ASSERT_TRUE(w.QryConsultasSQL->Active()) << s(avisos().join("\n"));
    QStringList titulos;
    for (int i = 0; i < w.DBGrid1->model()->columnCount(); ++i)
        titulos << w.DBGrid1->model()->headerData(i, Qt::Horizontal).toString();
    EXPECT_EQ(s(titulos.join(" | ")), "Nombre | SUM(TarifaHoraria) | COUNT(*) | sum(TarifaHoraria) * 2 | Total");

    user().answer("P", "10").answer("C", "NO");
    w.pbGrafico->click();
    ASSERT_EQ(visor.veces, 1);
    QStringList leyenda;
    for (const SerieGrafico& serie : LeerModeloGrafico(visor.parametros, visor.datos).Series)
        leyenda << serie.Titulo;
    EXPECT_EQ(s(leyenda.join(" | ")), "SUM(TarifaHoraria) | COUNT(*) | sum(TarifaHoraria) * 2 | Total");
}

// A long expression (a CASE) no longer makes its column wider than the
// window: the column is cut, and its title shows whole as its hint.
TEST_P(ConsolaVentanaTest, ALongExpressionsColumnIsCutAndItsTitleShowsWholeAsItsHint)
{
    TfGENECSQL w;
    w.resize(800, 600);
    w.show();
    QCoreApplication::processEvents();
    const QString caso = "CASE WHEN CodigoCategoria = 1 THEN 'Oficial de primera' WHEN CodigoCategoria = 2 THEN 'Peón "
                         "especialista' WHEN CodigoCategoria = 3 THEN 'Encargado de sección' ELSE 'Sin categoría' END";
    ejecutar(w, "SELECT Nombre, " + caso + " FROM OPERARIO");
    ASSERT_TRUE(w.QryConsultasSQL->Active()) << s(avisos().join("\n"));
    QCoreApplication::processEvents();
    QHeaderView* cabecera = w.DBGrid1->horizontalHeader();
    EXPECT_EQ(s(w.DBGrid1->model()->headerData(1, Qt::Horizontal).toString()), s(caso));
    EXPECT_LT(cabecera->sectionSize(1), w.DBGrid1->viewport()->width() / 2);
    EXPECT_EQ(filas(w, caso.toUtf8().constData()), QStringList({"Oficial de primera", "Peón especialista",
                                                                 "Oficial de primera"}));

    const QPoint centro(cabecera->sectionViewportPosition(1) + cabecera->sectionSize(1) / 2, cabecera->height() / 2);
    QHelpEvent pista(QEvent::ToolTip, centro, cabecera->viewport()->mapToGlobal(centro));
    QCoreApplication::sendEvent(cabecera->viewport(), &pista);
    EXPECT_EQ(s(QToolTip::text()), s(caso));
    QToolTip::hideText();
}

TEST_P(ConsolaVentanaTest, TheChartIsHandedToTheViewer)
{
    VisorGrafico visor;
    ScopedSeam<ServiciosVentanas> usar(visor);
    TfGENECSQL w;
    ejecutar(w, "SELECT Nombre FROM OPERARIO WHERE Codigo > 100");
    user().messages.clear();
    w.pbGrafico->setEnabled(true);
    w.pbGrafico->click();
    EXPECT_EQ(avisos(), QStringList{"I: No es posible realizar una representación gráfica de los datos"});

    // The first column labels the points, whatever its type: a code is no series.
    ejecutar(w, "SELECT Codigo, TarifaHoraria FROM OPERARIO ORDER BY Codigo");
    user().answer("P", "2").answer("C", "NO");
    w.pbGrafico->click();
    ASSERT_EQ(visor.veces, 1);
    {
        const ModeloGrafico m = LeerModeloGrafico(visor.parametros, visor.datos);
        ASSERT_EQ(m.Series.size(), 1);
        EXPECT_EQ(s(m.Series[0].Titulo), "TarifaHoraria");
        EXPECT_EQ(s(m.Series[0].Puntos[1].Etiqueta), "2");
    }

    ejecutar(w, "SELECT Nombre, Codigo, TarifaHoraria FROM OPERARIO ORDER BY Codigo");
    user().answer("P", "2").answer("C", "NO");
    w.pbGrafico->click();
    ASSERT_EQ(visor.veces, 2);
    const ModeloGrafico m = LeerModeloGrafico(visor.parametros, visor.datos);
    ASSERT_EQ(m.Series.size(), 2);
    EXPECT_EQ(s(m.Series[1].Titulo), "TarifaHoraria");
    ASSERT_EQ(m.Series[1].Puntos.size(), 3);
    EXPECT_EQ(s(m.Series[1].Puntos[0].Etiqueta), "A1");
    EXPECT_DOUBLE_EQ(m.Series[1].Puntos[1].Y, 12.5);
    EXPECT_EQ(s(m.Series[1].Puntos[2].Etiqueta), "Otros");
    EXPECT_DOUBLE_EQ(m.Series[1].Puntos[2].Y, 20);

    // The number of values must be a whole number: a wrong one is warned of
    // and asked for again; the same wrong one again gives up.
    user().messages.clear();
    user().answer("P", "diez").answer("P", "1").answer("C", "NO");
    w.pbGrafico->click();
    ASSERT_EQ(visor.veces, 3);
    EXPECT_EQ(LeerModeloGrafico(visor.parametros, visor.datos).Series[1].Puntos.size(), 2);
    QStringList preguntas;
    for (const MessageRequest& m : user().messages)
        preguntas << m.kind + ": " + m.text;
    EXPECT_EQ(preguntas, QStringList({"P: Introduzca el número de Valores a Representar",
                                      "A: ¡El valor de Valores a Representar es incorrecto! Repita por favor.",
                                      "P: Introduzca el número de Valores a Representar",
                                      "C: ¿Desea que la representación sea en forma de tarta?"}));
    user().messages.clear();
    user().answer("P", "diez").answer("P", "diez");
    w.pbGrafico->click();
    EXPECT_EQ(visor.veces, 3);
    EXPECT_EQ(user().messages.size(), 3u);
    EXPECT_TRUE(user().unexpected.isEmpty()) << s(user().unexpected.join("\n"));
}

INSTANTIATE_TEST_SUITE_P(Backends, ConsolaVentanaTest,
                         ::testing::Values(BackendParam{Backend::SQLite}, BackendParam{Backend::PostgreSQL}), paramName);

}  // namespace
