// A custom report against a real company database, both backends: the
// check of a definition and the run of a stored statement (values,
// repeats, lists, the listing's totals and groups).
#include "components/QZLQuery.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/informes/DefinicionInforme.h"
#include "genew/informes/EjecucionInforme.h"
#include "genew/records/TfGENELPRO.h"
#include "platform/core/TDateTime.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Fields.h"
#include "tests/genew/informes/InformesFixture.h"

#include <QTextBrowser>

namespace {

using namespace informestest;
using InformesBaseDatosTest = InformesTest;

// A definition that is valid except for its order, which starts with the worker's name although
// the grouping is by category. Each caller gets its own copy and changes it freely. The
// restrictions use a number, a list and a text variable.
TDefinicionInforme operarios()
{
    TDefinicionInforme d;
    d.Tablas = {"OPERARIO", "CATEGORI"};
    d.Columnas = {"CATEGORI.Codigo", "OPERARIO.Nombre AS 'Operario'", "(OPERARIO.TarifaHoraria*2) AS 'Doble'"};
    d.Vinculos = {"OPERARIO.CodigoCategoria = CATEGORI.Codigo (No Restrictivo)"};
    d.Restricciones = {"OPERARIO.Codigo >= :#Desde", "OPERARIO.Nombre IN ( :*Nombres )", "OPERARIO.Nombre <> :$Excluido"};
    d.Ordenacion = {"OPERARIO.Nombre AS 'Operario'"};
    d.Grupos = {"CATEGORI.Codigo"};
    return d;
}

TEST_P(InformesBaseDatosTest, TheCheckCorrectsTheOrderAndTriesTheStatement)
{
    TDefinicionInforme d = operarios();
    // The answer has to be in place before the check runs, since the question is asked inside
    // ValidarInforme.
    user().answer("C", "SI");
    const QString r = ValidarInforme(d, QString());
    EXPECT_FALSE(r.startsWith("Error")) << s(r);
    EXPECT_EQ(d.Ordenacion, QStringList({"CATEGORI.Codigo", "OPERARIO.Nombre AS 'Operario'"}));
    // Expects the question and then the closing notice. ASSERT protects the indexed reads that
    // follow.
    ASSERT_EQ(user().messages.size(), 2u) << s(warnings().join("\n"));
    EXPECT_EQ(s(user().messages[0].text), "La secuencia de Ordenación deberia ser idéntica a la de los Grupos en sus "
                                          "primeros elementos. ¿Desea corregir esta anomalía?");
    // "NO" is the proposed answer, so the definition is changed only when the user chooses it.
    EXPECT_EQ(s(user().messages[0].defaultValue), "NO");
    EXPECT_EQ(s(user().messages[1].kind + ": " + user().messages[1].text), "I: El informe es correcto");

    // "NO" keeps the order; silent: nothing shown after the trial.
    d = operarios();
    // Emptied so that the count below covers this second run alone.
    user().messages.clear();
    user().answer("C", "NO");
    EXPECT_FALSE(ValidarInforme(d, "Silenciosa").startsWith("Error"));
    EXPECT_EQ(d.Ordenacion, operarios().Ordenacion);
    // Only the question about the order remains; the notice of success is not shown in silent
    // mode.
    EXPECT_EQ(user().messages.size(), 1u);

    // A failing statement: the detail viewer with the reason.
    d.Grupos.clear();
    // The groups are removed so that no question about the order comes up, and the unknown column
    // makes the trial statement fail.
    d.Columnas << "OPERARIO.NoExiste";
    QString titulo, texto;
    user().messages.clear();
    // Runs while the dialog is open and copies its title and text, because the widgets may be gone
    // once ValidarInforme returns. Returning Accepted stands for the user closing it.
    user().dialog([&](QDialog& dlg) {
        titulo = dlg.windowTitle();
        if (auto* b = dlg.findChild<QTextBrowser*>("WebBrowserDetalle"))
            texto = b->toPlainText();
        return int(QDialog::Accepted);
    });
    EXPECT_TRUE(ValidarInforme(d, QString()).startsWith("Error"));
    EXPECT_EQ(s(titulo), "Informe de Validación de la Sentencia SQL");
    EXPECT_TRUE(texto.startsWith("La Sentencia SQL es incorrecta")) << s(texto);
    EXPECT_TRUE(user().unexpected.isEmpty()) << s(user().unexpected.join("\n"));
}

TEST_P(InformesBaseDatosTest, ListsReachTheStatementAsLiterals)
{
    const QString sentencia = "SELECT OPERARIO.Nombre\r\nFROM OPERARIO\r\nWHERE OPERARIO.Nombre IN ( :*Nombres )\r\n"
                              "ORDER BY OPERARIO.Nombre\r\n";
    // Each row pairs the list as typed with the names the query should find. The second row
    // becomes a single literal that equals no name, so its OR never acts as a condition. In the
    // third, X matches nobody and only O'Brien is found.
    struct {
        const char* valor;
        const char* nombres;
    } casos[] = {
        {"A1, B2", "A1,B2"},
        {"A1') OR ('1'='1", ""},
        {"O'Brien,X", "O'Brien"},
        {"", ""},  // an empty list selects nothing, not the empty name
        {"\"\"", ""},
    };
    for (const auto& c : casos)
        EXPECT_EQ(s(nombres(sentencia, {c.valor})), c.nombres) << c.valor;

    TQZLQuery q(&form());
    PrepararConsultaInforme(q, sentencia, VariablesInforme(sentencia), {"A1, B2"});
    // The rows found do not show how the list was written, so the text of the prepared statement
    // is checked as well.
    EXPECT_TRUE(q.SQL.Text().contains("OPERARIO.Nombre IN ( 'A1','B2' )")) << s(q.SQL.Text());
    // A list written with a default is looked up by its bare name.
    EXPECT_EQ(s(nombres("SELECT Nombre FROM OPERARIO WHERE Nombre IN ( :*Nombres(X) ) ORDER BY Nombre", {"B2,A1"})),
              "A1,B2");
}

TEST_P(InformesBaseDatosTest, VariablesDefaultsAndRepeats)
{
    const QString sentencia = "SELECT Nombre FROM OPERARIO WHERE Codigo >= :#Desde(2) AND Nombre <> :$Nombre AND "
                              "Codigo <= :#Hasta AND Nombre <> :$Nombre AND Codigo >= :#Desde(2)\r\nORDER BY Nombre";
    const QList<TVariableInforme> v = VariablesInforme(sentencia);
    // There is one entry for each occurrence in the statement, in its order, and not one for each
    // name. The values are passed as a list parallel to this one.
    ASSERT_EQ(v.size(), 5);
    EXPECT_EQ(s(v[0].Etiqueta), "Desde");
    EXPECT_EQ(s(v[0].Inicial), "2");
    EXPECT_EQ(s(v[2].Inicial), "");  // no default written
    // A repeated variable stays in the list, so that positions still match, but is marked as
    // hidden.
    EXPECT_TRUE(v[3].Oculta);
    EXPECT_EQ(s(v[3].Nombre), "Nombre");
    EXPECT_TRUE(v[4].Oculta);
    EXPECT_EQ(s(v[4].Nombre), "Desde");  // a repeat written with a default: its bare name

    // The repeats take the values of their names.
    QStringList valores = {"1", "B2", "3", "", ""};
    // The two hidden entries arrive empty and are filled in place: the fourth takes "B2" from the
    // second and the fifth takes "1" from the first.
    EXPECT_TRUE(ValidarValoresParametros(v, valores));
    EXPECT_EQ(valores, QStringList({"1", "B2", "3", "B2", "1"}));
    EXPECT_EQ(s(nombres(sentencia, valores)), "A1,O'Brien");

    // Wrong numbers and dates are refused with the validators' warnings.
    valores = {"x", "", "", "", ""};
    // Desde is a number variable, so "x" is refused.
    EXPECT_FALSE(ValidarValoresParametros(v, valores));
    EXPECT_FALSE(warnings().isEmpty());
    const QList<TVariableInforme> d = VariablesInforme("SELECT 1 FROM OPERARIO WHERE :&Dia(DiaActual) > :&Otra");
    ASSERT_EQ(d.size(), 2);
    // The default DiaActual is replaced by today's date, written in the current format so that the
    // date check can read it back.
    EXPECT_EQ(s(d[0].Inicial), s(DateToStr(Date())));
    QStringList fechas = {d[0].Inicial, "31/02/2026"};
    // The first date is valid, so the refusal comes from 31 February.
    EXPECT_FALSE(ValidarValoresParametros(d, fechas));
}

TEST_P(InformesBaseDatosTest, TheListingGetsTotalsGroupsAndHiddenColumns)
{
    // An item is reduced to its title or, without one, to the name after the dot. Totals are
    // joined with commas and groups with "+".
    EXPECT_EQ(s(ColumnasConTotalesInforme({"BONO.Importe", "_Expresion AS 'Total Horas'"})), "Importe,Total Horas");
    EXPECT_EQ(s(GroupExpressionInforme({"CATEGORI.Codigo", "OPERARIO.Nombre AS 'Operario'"})), "Codigo+Operario");

    TDefinicionInforme d = operarios();
    // With the restrictions gone the statement has no variables, which is why the query is
    // prepared with two empty lists.
    d.Restricciones.clear();
    d.Ordenacion = {"CATEGORI.Codigo", "OPERARIO.Nombre AS 'Operario'"};
    d.Sumatorios = {"_Expresion AS 'Doble'"};
    // One width for each column; the -1 hides the first, as its Tag of 999 shows further down.
    d.FormatoColumnas = "-1|50|50|";
    d.Opciones = "FormatoColumnar,OrientacionApaisada,";
    TQZLQuery q(&form());
    PrepararConsultaInforme(q, d.SentenciaSQL(), {}, {});
    TClientDataSet datos;
    // An empty result means the query ran; a failure would appear here as its text.
    ASSERT_EQ(s(EjecutarConsultaInforme(q, datos)), "");
    EXPECT_EQ(datos.RecordCount(), 4);
    TfGENELPRO listado;
    ConfigurarListadoInforme(listado, datos, d.GenerarInstrucciones(), false);
    EXPECT_EQ(s(listado.ColumnasConTotales), "Doble");
    EXPECT_EQ(s(listado.GroupExpression), "Codigo");
    EXPECT_EQ(datos.Fields(0)->Tag, 999);
    EXPECT_EQ(datos.Fields(1)->Tag, 0);

    // A card report has neither totals nor groups.
    d.Opciones = "FormatoFicha(2,x),";
    TfGENELPRO ficha;
    // The same data and lists as before, with the last argument now true, so the differences below
    // come from the card format.
    ConfigurarListadoInforme(ficha, datos, d.GenerarInstrucciones(), true);
    EXPECT_TRUE(ficha.EsFormatoFicha);
    EXPECT_EQ(s(ficha.ColumnasConTotales), "Ninguna");
    EXPECT_EQ(s(ficha.GroupExpression), "");
    EXPECT_EQ(ficha.NumeroColumnasFicha, 2);
    // The "x" cannot be read as a number, so the memo lines fall back to 3, while the 2 before it
    // is still used.
    EXPECT_EQ(ficha.NumeroLineasMemoFicha, 3);
    EXPECT_TRUE(ficha.ListarSoloTotales);
}

// The tests above are parameterized, so their bodies run only through an instantiation such as
// this one.
VOSKELT_STARTUP_BACKENDS(InformesBaseDatosTest);

}  // namespace
