// The SQL console's rules without its window: the statement the lists and
// titles write, rights, stored statements and the chart texts (the stored
// rows on both backends).
#include "components/QZLQuery.h"
#include "genew/consola/ConsolaSQL.h"
#include "genew/datamodule/SentenciasSQL.h"
#include "genew/dialogs/ModeloGrafico.h"
#include "genew/helpers/Colores.h"
#include "platform/core/FormatSettings.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Fields.h"
#include "tests/genew/consola/ConsolaFixture.h"
#include "tests/genew/framework/FrameworkFixture.h"

namespace {

using namespace consolatest;

// Each helper takes the whole memo text and returns it changed, so each step here builds on the
// one before. The number is the table's alias: 3 gives T3. Fields and functions leave a closing ",
// " for the next item, and the clause words take it away again.
TEST(ConsolaSQLTexto, TheInsertionListsWriteOnTheLastLine)
{
    // A user's walk through the lists: each step as the memo then reads.
    QString t = "SELECT ";
    t = InsertarCampoConsola(t, 3, "Codigo");
    EXPECT_EQ(s(t), "SELECT T3.Codigo, ");
    t = InsertarComandoConsola(t, "SUM( )", 3, "Importe");
    EXPECT_EQ(s(t), "SELECT T3.Codigo, SUM(T3.Importe), ");
    t = InsertarComandoConsola(t, "FROM", 3, "Importe");
    EXPECT_EQ(s(t), "SELECT T3.Codigo, SUM(T3.Importe) \n    FROM ");
    t = InsertarTablaConsola(t, "ARTICULO", 3);
    EXPECT_EQ(s(t), "SELECT T3.Codigo, SUM(T3.Importe) \n    FROM ARTICULO T3 ");
    // Only the text after all three calls is checked: the new clause opens a third line, and no
    // comma stands between the field and the operator.
    t = InsertarComandoConsola(t, "WHERE", 3, "Importe");
    t = InsertarCampoConsola(t, 3, "Importe");
    t = InsertarOperadorConsola(t, ">=");
    EXPECT_EQ(s(t), "SELECT T3.Codigo, SUM(T3.Importe) \n    FROM ARTICULO T3 \n    WHERE T3.Importe >= ");
    t = InsertarComandoConsola(t, "IS NOT NULL", 0, "");
    EXPECT_EQ(s(t.section('\n', 2)), "    WHERE T3.Importe >= IS NOT NULL ");

    struct Case {
        const char* linea;
        const char* comando;
        const char* despues;
    };
    const Case cases[] = {
        {"SELECT T1.A, ", "GROUP BY", "SELECT T1.A \n    GROUP BY "},
        {"SELECT T1.A, ", "ORDER BY", "SELECT T1.A \n    ORDER BY "},
        {"SELECT T1.A, ", "ON", "SELECT T1.A \n    ON "},
        {"SELECT T1.A, ", "DISTINCT", "SELECT T1.A DISTINCT "},
        {"SELECT ", "COUNT( )", "SELECT COUNT(T1.A), "},
        {"SELECT MAX( ), ", "MIN( )", "SELECT MAX(T1.A), MIN(T1.A), "},  // every "( )" of the line
        {"", "SELECT", "SELECT "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(s(InsertarComandoConsola(c.linea, c.comando, 1, "A")), c.despues) << c.comando;
    EXPECT_EQ(s(QuitarComaFinalConsola("SELECT 1\nSELECT T1.A, ")), "SELECT 1\nSELECT T1.A ");
    EXPECT_EQ(s(QuitarComaFinalConsola("SELECT 'a,b'")), "SELECT 'a,b'");
    EXPECT_EQ(ComandosConsolaSQL.size(), 27);
    EXPECT_EQ(OperadoresConsolaSQL.size(), 10);
}

TEST(ConsolaSQLTexto, TitleClicksKeepASingleOrderLine)
{
    QString t = "SELECT * FROM PARTE";
    t = OrdenarPorConsola(t, "Fecha");
    t = OrdenarPorConsola(t, "Fecha");
    EXPECT_EQ(s(t), "SELECT * FROM PARTE\nORDER BY Fecha");
    // Every line holding it is replaced; a memo ending in a line break gets it on its last line.
    EXPECT_EQ(s(OrdenarPorConsola("SELECT *\n  ORDER BY A DESC\nORDER BY B", "C")), "SELECT *\nORDER BY C\nORDER BY C");
    EXPECT_EQ(s(OrdenarPorConsola("SELECT *\n", "C")), "SELECT *\nORDER BY C");
    // Taking the order away removes just the first of two order lines, whereas sorting above
    // rewrites both.
    EXPECT_EQ(s(QuitarOrdenadoPorConsola("SELECT *\nORDER BY A\nORDER BY B")), "SELECT *\nORDER BY B");
    EXPECT_EQ(s(QuitarOrdenadoPorConsola("SELECT 1")), "SELECT 1");
    // A value or a comment that says ORDER BY is not the statement's order.
    const QString texto = "SELECT * FROM T\nWHERE Nota = 'ORDER BY fecha'\n-- ORDER BY luego\nAND 'a\nORDER BY' <> Nota";
    // The third case opens a quote on one line and has ORDER BY at the start of the next, still
    // inside the literal, so looking at each line by itself would replace it. The text must come
    // through unchanged, with the real order line added at its end, and removing must then take
    // only that line.
    EXPECT_EQ(s(OrdenarPorConsola(texto, "C")), s(texto + "\nORDER BY C"));
    EXPECT_EQ(s(QuitarOrdenadoPorConsola(texto + "\nORDER BY C")), s(texto));
}

TEST(ConsolaSQLTexto, TheFirstLineAsTypedDecidesAQuery)
{
    // The first word must be SELECT or WITH, in upper or lower case, at the very first character:
    // a line break, a space or a bracket before it makes the text no query. It is a test on the
    // text alone and does not say what a WITH goes on to do.
    const std::pair<const char*, bool> cases[] = {
        {"select * from T", true},
        {"WITH d AS (SELECT 1) SELECT * FROM d", true},
        {"\nSELECT 1", false},  // a blank first line
        {" SELECT 1", false},
        {"UPDATE T SET A = 1", false},
        {"(SELECT 1)", false},
        {"", false},
    };
    for (const auto& [texto, consulta] : cases)
        EXPECT_EQ(EsConsultaConsola(texto), consulta) << texto;
    EXPECT_TRUE(NombraRegistroAccesos("delete from RegAcces"));
    EXPECT_FALSE(NombraRegistroAccesos("DELETE FROM REGISTRO"));
}

TEST(ConsolaSQLTexto, OwnCodeRunsARestrictedStatement)
{
    // No UsuariosAutorizados line, or one with an empty list, leaves the statement open to a user
    // it does not name. Otherwise the user's code must equal a whole entry, with spaces and letter
    // case ignored: " b" lets B in, while AB does not let A in.
    const std::tuple<const char*, const char*, bool> cases[] = {
        {"Font=Arial,,,10\r\n", "C", true},
        {"UsuariosAutorizados=\r\n", "C", true},
        {"UsuariosAutorizados=A,B,\r\n", "B", true},
        {"UsuariosAutorizados=A, b,\r\n", "B", true},
        {"UsuariosAutorizados=A,B,\r\n", "C", false},
        {"UsuariosAutorizados=AB,\r\n", "A", false},
    };
    for (const auto& [instrucciones, usuario, puede] : cases)
        EXPECT_EQ(AccesoSentenciaConsola(instrucciones, usuario), puede) << instrucciones << usuario;
}

TEST(ConsolaSQLTexto, OptionLinesAreMerged)
{
    const QString antes = "Font=Arial,,,10\r\nUsuariosAutorizados=A,\r\n";
    // A key already there keeps its place and gets the new value, a new key goes at the end, and
    // each line is closed by CR/LF.
    EXPECT_EQ(s(FusionarInstruccionesConsola(antes, {"UsuariosAutorizados=A,B,", "AplicacionesContenedoras=X,"})),
              "Font=Arial,,,10\r\nUsuariosAutorizados=A,B,\r\nAplicacionesContenedoras=X,\r\n");
    // An empty value removes the line, and for a key that is not there it adds none.
    EXPECT_EQ(s(FusionarInstruccionesConsola(antes, {"UsuariosAutorizados="})), "Font=Arial,,,10\r\n");
    EXPECT_EQ(s(FusionarInstruccionesConsola("", {"Font="})), "");
}

class ConsolaGraficoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The chart texts write numbers with the current decimal separator, so it is fixed here;
        // the expected 1,5 would otherwise depend on the settings in force.
        TFormatSettings fs = FormatSettings();
        fs.DecimalSeparator = u',';
        fs.ThousandSeparator = u'.';
        m_formato.emplace(fs);
        // The order of the columns matters: Mes labels the points, and the text column Nombre
        // stands between the two numeric ones to show that it makes no series.
        datos.MutableFieldDefs() << TFieldDef{"Mes", ftString, 10} << TFieldDef{"Importe", ftFloat, 0}
                                 << TFieldDef{"Nombre", ftString, 10} << TFieldDef{"Cantidad", ftInteger, 0};
        datos.CreateDataSet();
    }
    // Row i has the label Mi and Cantidad i. Importe is i + 0.5 up to row 10 and importeResto
    // after it, so its sum beyond the first ten rows is (n - 10) * importeResto.
    void filas(int n, double importeResto)
    {
        for (int i = 1; i <= n; ++i)
            datos.AppendRecord({QString("M%1").arg(i), i <= 10 ? i + 0.5 : importeResto, "x", i});
    }
    std::optional<ScopedFormatSettings> m_formato;
    TClientDataSet datos;
};

TEST_F(ConsolaGraficoTest, TenValuesAndTheRestAsOtros)
{
    filas(25, 2);
    const auto [parametros, series] = TextosGraficoConsola(datos, "Ventas", 10, false);
    EXPECT_EQ(s(parametros), "Titulo=Ventas;Medidas=450x300;PanelControl=SI;StatusBar=SI;Leyenda=SI;");
    EXPECT_TRUE(series.startsWith("Titulo=Importe;Tipo=Barras;Color=;Marcas=SI;IncluirEnLeyenda=SI;Valores=1:1,5:M1:/2:2,5:M2:/"))
        << s(series);
    const ModeloGrafico m = LeerModeloGrafico(parametros, series);
    EXPECT_EQ(m.Medidas, QSize(450, 300));
    EXPECT_TRUE(m.Leyenda);
    ASSERT_EQ(m.Series.size(), 2);  // the numeric columns only, in order
    EXPECT_EQ(s(m.Series[0].Titulo), "Importe");
    EXPECT_EQ(s(m.Series[1].Titulo), "Cantidad");
    for (const SerieGrafico& serie : m.Series) {
        EXPECT_EQ(serie.Tipo, TipoSerieGrafico::Barras);
        ASSERT_EQ(serie.Puntos.size(), 11);
        EXPECT_EQ(s(serie.Puntos[9].Etiqueta), "M10");
        EXPECT_EQ(serie.Puntos[10].X, 11);
        EXPECT_EQ(s(serie.Puntos[10].Etiqueta), "Otros");
    }
    EXPECT_DOUBLE_EQ(m.Series[0].Puntos[9].Y, 10.5);
    EXPECT_DOUBLE_EQ(m.Series[0].Puntos[10].Y, 30);              // 15 rows of 2
    EXPECT_DOUBLE_EQ(m.Series[1].Puntos[10].Y, 270);            // 11 + ... + 25
    // Bars take the viewer's colour cycle: the series named none.
    EXPECT_EQ(m.Series[0].Puntos[0].Color, ColorDeNombre("Rojo"));
    EXPECT_EQ(m.Series[0].Puntos[1].Color, ColorDeNombre("Azul"));
    EXPECT_FALSE(datos.Eof());
    EXPECT_EQ(datos.RecNo(), 1);
}

TEST_F(ConsolaGraficoTest, NoOtrosWhenTheRestSumsToZeroAndPiesHaveFixedColours)
{
    filas(12, 0);
    // Importe already adds up to 0 for the rows after the tenth. Cantidad has 11 and 12 there,
    // which would give an Otros of 23, so the last row is changed to cancel the eleventh.
    datos.Last();
    datos.Edit();
    datos.FieldByName("Cantidad")->SetAsInteger(-11);  // 11 - 11 = 0
    datos.Post();
    const auto [parametros, series] = TextosGraficoConsola(datos, "Tarta", 10, true);
    EXPECT_TRUE(parametros.contains("Medidas=400x300;"));
    const ModeloGrafico m = LeerModeloGrafico(parametros, series);
    ASSERT_EQ(m.Series.size(), 2);
    EXPECT_EQ(m.Series[0].Tipo, TipoSerieGrafico::Tarta);
    EXPECT_EQ(m.Series[0].Puntos.size(), 10);
    EXPECT_EQ(m.Series[1].Puntos.size(), 10);
    // In a pie each point carries its series' colour, the first series red and the second green,
    // where the bars changed colour from point to point.
    for (const PuntoGrafico& p : m.Series[0].Puntos)
        EXPECT_EQ(p.Color, ColorDeNombre("Rojo"));
    for (const PuntoGrafico& p : m.Series[1].Puntos)
        EXPECT_EQ(p.Color, ColorDeNombre("Verde"));
    // Fewer rows than values asked: only the rows there are.
    const auto corto = TextosGraficoConsola(datos, "T", 50, true);
    EXPECT_EQ(LeerModeloGrafico(corto.first, corto.second).Series[0].Puntos.size(), 12);
}

TEST(ConsolaGraficoColores, TheFifthSeriesOnIsMagenta)
{
    TClientDataSet d;
    for (int i = 0; i < 7; ++i)  // N0 labels the points
        d.MutableFieldDefs() << TFieldDef{QString("N%1").arg(i), ftInteger, 0};
    d.CreateDataSet();
    d.AppendRecord({1, 2, 3, 4, 5, 6, 7});
    const QString series = TextosGraficoConsola(d, "T", 10, true).second;
    QStringList colores;
    for (const QString& l : series.split("\r\n", Qt::SkipEmptyParts))
        colores << l.section("Color=", 1).section(';', 0, 0);
    // Seven columns give six series, and the sixth repeats the colour of the fifth instead of
    // starting the cycle again.
    EXPECT_EQ(colores, QStringList({"Rojo", "Verde", "Azul", "Amarillo", "Magenta", "Magenta"}));
}

// ------------------------------------------------------------ with a database

TEST_P(ConsolaTest, StoringRefusesDuplicatesAndChangesMadeMeanwhile)
{
    ASSERT_TRUE(GuardarSentenciaComoConsola("Ventas", {"SELECT 1", "Font=Arial,,,10\r\n"}));
    user().messages.clear();
    EXPECT_FALSE(GuardarSentenciaComoConsola("Ventas", {"SELECT 2", ""}));
    EXPECT_EQ(avisos(), QStringList{"A: ¡Imposible grabar el registro!"});
    // The copy read here is the basis for the store below, which goes ahead only while the row
    // still matches it.
    const std::optional<TSentenciaConsola> leida = LeerSentenciaConsola("Ventas");
    ASSERT_TRUE(leida);
    EXPECT_EQ(s(leida->Filtro), "SELECT 1");

    // Stored over the row as read.
    ASSERT_TRUE(GuardarSentenciaConsola("Ventas", {"SELECT 3", "Font=Arial,,,10\r\n"}, *leida));
    EXPECT_EQ(s(LeerSentenciaConsola("Ventas")->Filtro), "SELECT 3");
    // Another user changes it: the stale copy writes nothing.
    const TSentenciaConsola mia = *LeerSentenciaConsola("Ventas");
    // Only the options change and the statement stays SELECT 3, so the comparison must cover the
    // options too to see that mia is old.
    bd::Ejecutar("UPDATE FILTRO SET Instrucciones = 'UsuariosAutorizados=B,' WHERE Descripcion = 'Ventas'");
    user().messages.clear();
    EXPECT_FALSE(GuardarSentenciaConsola("Ventas", {"SELECT 4", ""}, mia));
    EXPECT_EQ(avisos(), QStringList{"A: ¡El registro está siendo utilizado por otro usuario!"});
    EXPECT_EQ(s(LeerSentenciaConsola("Ventas")->Filtro), "SELECT 3");
    EXPECT_EQ(s(LeerSentenciaConsola("Ventas")->Instrucciones), "UsuariosAutorizados=B,");
    // A row without options or statement compares as empty.
    bd::Ejecutar("INSERT INTO FILTRO (NombreTabla, Descripcion) VALUES ('SQL', 'Vacia')");
    EXPECT_TRUE(GuardarSentenciaConsola("Vacia", {"SELECT 5", ""}, {"", ""}));

    // The options are replaced whole: the list of users just put on Ventas goes as well. NoEsta
    // has no row and does not stop the others.
    CopiarConfiguracionConsola({"Ventas", "Vacia", "NoEsta"}, "Font=Courier,,,9\r\n");
    EXPECT_EQ(s(LeerSentenciaConsola("Vacia")->Instrucciones), "Font=Courier,,,9\r\n");
    EXPECT_EQ(s(LeerSentenciaConsola("Ventas")->Instrucciones), "Font=Courier,,,9\r\n");
    EliminarSentenciaConsola("Vacia");
    EXPECT_FALSE(LeerSentenciaConsola("Vacia"));
}

TEST_P(ConsolaTest, AProfileSeesARestrictedStatementOnlyItsOwnCodeRunsIt)
{
    usuarios();
    ASSERT_TRUE(GuardarSentenciaComoConsola("De A y B", {"SELECT 1", "UsuariosAutorizados=A,B,\r\n"}));
    ASSERT_TRUE(GuardarSentenciaComoConsola("Libre", {"SELECT 2", ""}));
    EXPECT_EQ(SentenciasVisiblesConsola("C"), QStringList({"De A y B", "Libre"}));  // C's profile is A
    EXPECT_EQ(SentenciasVisiblesConsola("D"), QStringList({"Libre"}));
    const QString instrucciones = LeerSentenciaConsola("De A y B")->Instrucciones;
    // Seeing and running use different rules: the list accepts C through its profile A, while this
    // check compares the code alone, and C is not in A,B.
    EXPECT_FALSE(AccesoSentenciaConsola(instrucciones, "C"));
    EXPECT_TRUE(AccesoSentenciaConsola(instrucciones, "A"));
}

TEST_P(ConsolaTest, OnlyDatabasesOfThisInstallation)
{
    EXPECT_TRUE(EsBaseDatosInstalacion(form().Database->DatabaseName()));
    EXPECT_TRUE(EsBaseDatosInstalacion(form().DatabaseGeneral->DatabaseName()));
    // Besides an empty name and one that is not there, the list has the names of two SQL Server
    // system databases and a text that would add a setting of its own if put into a connection
    // string.
    for (const char* otra : {"", "master", "tempdb", "NoHayTal", "x;Data Source=otra"})
        EXPECT_FALSE(EsBaseDatosInstalacion(otra)) << otra;
}

TEST_P(ConsolaTest, VariablesAreAskedRepeatsAndListsFilled)
{
    TQZLQuery q(&form());
    // Answers are used in the order of the questions. The first fills the IN list with two values,
    // the apostrophe included; the second replaces the default 2, and :#Cat_1 takes the same 1
    // without a question of its own. Both named operators are of category 1, so both come back.
    user().answer("P", "A1,O'Brien").answer("P", "1");
    ASSERT_TRUE(PrepararVariablesConsola(
        q, "SELECT Nombre FROM OPERARIO WHERE Nombre IN ( :*Nombres ) AND CodigoCategoria = :#Cat(2) AND "
           "CodigoCategoria <= :#Cat_1 ORDER BY Nombre"));
    ASSERT_GE(user().messages.size(), 2u);
    EXPECT_EQ(s(user().messages[0].text), "Introduzca el valor para la variable *Nombres");
    EXPECT_EQ(s(user().messages[1].text), "Introduzca el valor para la variable Cat");
    EXPECT_EQ(s(user().messages[1].answer), "2");  // the default proposed
    ASSERT_TRUE(TModuloDatos::EjecutarQuery(&q, QString()));
    QStringList nombres;
    for (q.First(); !q.Eof(); q.Next())
        nombres << q.Fields(0)->AsString();
    EXPECT_EQ(nombres, QStringList({"A1", "O'Brien"}));

    // A date that is no date is told, and the program goes on.
    user().messages.clear();
    user().answer("P", "abc");
    int fines = 0;
    FinContado fin{fines};
    const ScopedSeam<ServiciosAplicacion> usarFin(fin);
    EXPECT_FALSE(PrepararVariablesConsola(q, "SELECT * FROM PARTE WHERE Fecha = :&Dia"));
    EXPECT_EQ(user().messages.back().kind, "E");
    EXPECT_EQ(fines, 0);
}

// Only the tests on ConsolaTest run once per backend; the text and chart tests above need no
// database and run once. A fixture derived from ConsolaTest needs its own instantiation.
INSTANTIATE_TEST_SUITE_P(Backends, ConsolaTest,
                         ::testing::Values(BackendParam{Backend::SQLite}, BackendParam{Backend::PostgreSQL}), paramName);

}  // namespace
