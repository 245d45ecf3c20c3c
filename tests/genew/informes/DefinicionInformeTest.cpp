// A custom report's stored texts without a database: the statement built
// from the lists, the option text, the variables and titles of a statement,
// the trial text, the order check, the widths and the transfer file.
#include "genew/informes/DefinicionInforme.h"
#include "platform/core/Cp1252.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace {


// One row of the statement table: nombre only labels a failure, definicion is the input and
// sentencia the exact text expected, line breaks included.
struct CasoSentencia {
    const char* nombre;
    TDefinicionInforme definicion;
    const char* sentencia;
};

// Fills the five lists of a definition and leaves its other fields at their defaults. The order
// list comes before the restrictions, so a case with restrictions alone must pass two empty lists
// first.
TDefinicionInforme def(QStringList tablas, QStringList columnas, QStringList vinculos = {}, QStringList orden = {},
                       QStringList restricciones = {})
{
    TDefinicionInforme d;
    d.Tablas = tablas;
    d.Columnas = columnas;
    d.Vinculos = vinculos;
    d.Ordenacion = orden;
    d.Restricciones = restricciones;
    return d;
}

TEST(DefinicionInforme, BuildsTheStatementFromTheLists)
{
    // A key of several columns is compared as one text joined with '|'. The last case shows the
    // result: PARTE.CodigoOperario+'|'+PARTE.Fecha+'|'+PARTE.Hora.
    const QString grupo = ColumnaGrupoAnalisis("PARTE", {"CodigoOperario", "Fecha", "Hora"}, "Zona");
    // Each clause takes its own line and is left out when its list is empty. Once there are links,
    // FROM names only the first table and the others enter through their joins, so CATEGORI
    // disappears when no link mentions it. "(No Restrictivo)" turns a link into a LEFT JOIN. In
    // ORDER BY a column loses its title but keeps DESC, while an "_Expresion" item is sorted by
    // its title.
    const CasoSentencia casos[] = {
        {"columns without tables", def({}, {"OPERARIO.Nombre", "OPERARIO.Codigo AS 'Cod'"}),
         "SELECT OPERARIO.Nombre, OPERARIO.Codigo AS 'Cod'\r\n"},
        {"nothing", def({}, {}), ""},
        {"tables without links", def({"OPERARIO", "CATEGORI"}, {"OPERARIO.Nombre"}, {}, {}, {"OPERARIO.Codigo > :#Desde"}),
         "SELECT OPERARIO.Nombre\r\nFROM OPERARIO, CATEGORI\r\nWHERE OPERARIO.Codigo > :#Desde\r\n"},
        {"links name only the first table",
         def({"PARTE", "OPERARIO", "CATEGORI"}, {"PARTE.Fecha"}, {"PARTE.CodigoOperario = OPERARIO.Codigo"}),
         "SELECT PARTE.Fecha\r\nFROM PARTE\r\nJOIN OPERARIO ON  PARTE.CodigoOperario = OPERARIO.Codigo\r\n"},
        {"three links merged first, third, second",
         def({"PARTE", "OPERARIO"}, {"PARTE.Fecha"},
             {"PARTE.CodigoOperario = OPERARIO.Codigo", "OPERARIO.Nombre = 'Ana'", "PARTE.NumeroParte = OPERARIO.CodigoCategoria"}),
         "SELECT PARTE.Fecha\r\nFROM PARTE\r\nJOIN OPERARIO ON  PARTE.CodigoOperario = OPERARIO.Codigo AND "
         "PARTE.NumeroParte = OPERARIO.CodigoCategoria AND OPERARIO.Nombre = 'Ana'\r\n"},
        {"inner and outer link to one table",
         def({"PARTE", "OPERARIO", "CATEGORI"}, {"PARTE.Fecha"},
             {"PARTE.CodigoOperario = OPERARIO.Codigo", "CATEGORI.Codigo = OPERARIO.CodigoCategoria (No Restrictivo)",
              "PARTE.NumeroParte = OPERARIO.Codigo (No Restrictivo)"}),
         "SELECT PARTE.Fecha\r\nFROM PARTE\r\nJOIN OPERARIO ON  PARTE.CodigoOperario = OPERARIO.Codigo\r\n"
         "LEFT JOIN CATEGORI ON  CATEGORI.Codigo = OPERARIO.CodigoCategoria\r\n"
         "LEFT JOIN OPERARIO ON  PARTE.NumeroParte = OPERARIO.Codigo\r\n"},
        {"the two order items",
         def({"OPERARIO"}, {"OPERARIO.Nombre AS 'Operario'", "(OPERARIO.TarifaHoraria*2) AS 'Total'"}, {},
             {"_Expresion AS 'Total' DESC", "OPERARIO.Nombre AS 'Operario' DESC", "OPERARIO.Codigo"}),
         "SELECT OPERARIO.Nombre AS 'Operario', (OPERARIO.TarifaHoraria*2) AS 'Total'\r\nFROM OPERARIO\r\n"
         "ORDER BY 'Total' DESC, OPERARIO.Nombre DESC, OPERARIO.Codigo\r\n"},
        {"a comma inside an expression", def({"BONO"}, {"(ISNULL(BONO.Importe,0)) AS 'Importe'"}),
         "SELECT (ISNULL(BONO.Importe, 0)) AS 'Importe'\r\nFROM BONO\r\n"},
        {"the analysis-group column", def({"PARTE"}, {grupo}),
         "SELECT (SELECT TOP 1 GRANALIS.Descripcion FROM GRANALIS JOIN GRANTAB ON GRANTAB.NombreTabla = 'PARTE' AND "
         "GRANTAB.ClaveTabla = PARTE.CodigoOperario+'|'+PARTE.Fecha+'|'+PARTE.Hora AND GRANALIS.Codigo = "
         "GRANTAB.GrupoAnalisis WHERE GRANALIS.CategoriaGrupo = 'Zona') AS 'Zona'\r\nFROM PARTE\r\n"},
    };
    // The rows are independent and use EXPECT, so one wrong statement does not hide the results of
    // the others.
    for (const CasoSentencia& c : casos)
        EXPECT_EQ(s(c.definicion.SentenciaSQL()), c.sentencia) << c.nombre;
}

TEST(DefinicionInforme, QuotedValuesStayValues)
{
    // Titles, constants and constant lists are literals: an apostrophe is
    // doubled and cannot end the value.
    EXPECT_EQ(s(ColumnaTitulada("OPERARIO.Nombre", "D'Artagnan")), "OPERARIO.Nombre AS 'D''Artagnan'");
    // The expression is wrapped in parentheses, and the AS part is written even when the title is
    // empty.
    EXPECT_EQ(s(ColumnaExpresion("1+1", "")), "(1+1) AS ''");
    EXPECT_EQ(s(RestriccionConstante("OPERARIO.Nombre", "=", "O'Brien")), "OPERARIO.Nombre = 'O''Brien'");
    // The list is split at its commas and each value trimmed and quoted separately, giving
    // 'A1','O''B'.
    EXPECT_EQ(s(RestriccionListaConstante("OPERARIO.Nombre", "IN", "A1, O'B")), "OPERARIO.Nombre IN ('A1','O''B')");
    // Taking the part after the first ") AS " drops the whole subselect, so only the quoting of
    // the title is compared.
    EXPECT_EQ(s(ColumnaGrupoAnalisis("PARTE", {"Fecha"}, "L'Aula").section(") AS ", 1)), "'L''Aula'");
    // An expression is referred to only by its title, behind the marker "_Expresion"; a plain
    // column is returned unchanged. The order and total lists store their items in this form.
    EXPECT_EQ(s(ItemDeColumna("(SUM(BONO.Tiempo)) AS 'Total Horas'")), "_Expresion AS 'Total Horas'");
    EXPECT_EQ(s(ItemDeColumna("BONO.Importe AS 'Imp'")), "BONO.Importe AS 'Imp'");
}

TEST(DefinicionInforme, TheOptionTextHoldsAllKeysInOrder)
{
    // These values contain commas on purpose. The comma also separates list items, so one inside
    // an item is stored as "[coma]": IN ('A','B') becomes IN ('A'[coma]'B').
    TDefinicionInforme d = def({"BONO", "OPERARIO"}, {"(ISNULL(BONO.Importe,0)) AS 'Importe'", "OPERARIO.Nombre"},
                               {"BONO.CodigoOperario = OPERARIO.Codigo (No Restrictivo)"}, {"OPERARIO.Nombre"},
                               {"BONO.TipoTrabajo IN ('A','B')"});
    d.Grupos = {"OPERARIO.Nombre"};
    d.Sumatorios = {"_Expresion AS 'Importe'"};
    // Widths are separated by bars, so the decimal comma of "37,5" needs no replacement here.
    d.FormatoColumnas = TextoFormatoColumnas({25, -1, 37.5});
    d.Opciones = TOpcionesInforme{}.Texto();
    // This field already holds its stored form, final comma included, and is written out as it
    // stands.
    d.UsuariosAutorizados = "ana,";
    const QString texto = d.GenerarInstrucciones();
    // The whole text is compared, which fixes the order of the keys too. A key without a value is
    // still written, and no line break follows the last one.
    EXPECT_EQ(s(texto),
              "ListaTablas=BONO,OPERARIO,\r\n"
              "ListaColumnas=(ISNULL(BONO.Importe[coma]0)) AS 'Importe',OPERARIO.Nombre,\r\n"
              "ListaRestricciones=BONO.TipoTrabajo IN ('A'[coma]'B'),\r\n"
              "ListaOrdenacion=OPERARIO.Nombre,\r\n"
              "ListaVinculos=BONO.CodigoOperario = OPERARIO.Codigo (No Restrictivo),\r\n"
              "ListaGrupos=OPERARIO.Nombre,\r\n"
              "ListaSumatorios=_Expresion AS 'Importe',\r\n"
              "FormatoColumnas=25|-1|37,5|\r\n"
              "Opciones=FormatoColumnar,\r\n"
              "UsuariosAutorizados=ana,\r\n"
              "AplicacionesContenedoras=");
    const TDefinicionInforme leida = TDefinicionInforme::LeerInstrucciones(texto);
    // Columns and restrictions are the lists with replaced commas, so these two checks show that
    // "[coma]" is turned back into a comma on reading.
    EXPECT_EQ(leida.Columnas, d.Columnas);
    EXPECT_EQ(leida.Restricciones, d.Restricciones);
    // Writing the definition just read must give the same text again, which covers the fields not
    // compared one by one.
    EXPECT_EQ(s(leida.GenerarInstrucciones()), s(texto));
    // Keys are found by name, whatever their order and case.
    EXPECT_EQ(TDefinicionInforme::LeerInstrucciones("listagrupos=A,B,\r\nListaTablas=T,").Grupos, QStringList({"A", "B"}));
}

TEST(DefinicionInforme, PageOptions)
{
    // Each row gives an option text and the values it should produce. One column and three memo
    // lines are the defaults, used when the numbers are absent or unreadable. The comma in
    // "FormatoFicha(2,5)" belongs to the option although commas also separate options, so the text
    // cannot simply be split at each comma.
    struct {
        const char* texto;
        bool ficha;
        int columnas, lineas;
        bool apaisada, separar;
    } casos[] = {
        {"FormatoColumnar,OrientacionApaisada,", false, 1, 3, true, false},
        {"FormatoFicha(2,5),SepararPorPaginas,", true, 2, 5, false, true},
        {"FormatoFicha(x,),", true, 1, 3, false, false},  // unreadable numbers
        {"FormatoFicha,", true, 1, 3, false, false},
    };
    for (const auto& c : casos) {
        const TOpcionesInforme o = TOpcionesInforme::Leer(c.texto);
        // The option text itself labels a failure, as these rows have no name.
        EXPECT_EQ(o.Ficha, c.ficha) << c.texto;
        EXPECT_EQ(o.ColumnasFicha, c.columnas) << c.texto;
        EXPECT_EQ(o.LineasMemoFicha, c.lineas) << c.texto;
        EXPECT_EQ(o.Apaisada, c.apaisada) << c.texto;
        EXPECT_EQ(o.SepararPorPaginas, c.separar) << c.texto;
    }
    // The opposite direction: options set field by field and then written. The columns come before
    // the memo lines, and each option ends with a comma, the last included.
    TOpcionesInforme o;
    o.Ficha = true;
    o.ColumnasFicha = 3;
    o.LineasMemoFicha = 10;
    o.Apaisada = o.SepararPorPaginas = true;
    EXPECT_EQ(s(o.Texto()), "FormatoFicha(3,10),OrientacionApaisada,SepararPorPaginas,");
}

TEST(DefinicionInforme, VariablesAndTitlesOfAStatement)
{
    const QString sentencia = "SELECT A AS 'Uno', B AS 'Dos', C AS 'Uno', (D) AS 'O''Brien'\r\nFROM T\r\n"
                              "WHERE A = :$Nombre AND B >= :&Desde(DiaActual) AND\r\nC = :#Cant AND D IN ( :*Codigos ) "
                              "AND E = :$Nombre AND F = :#Cant\r\n";
    // A variable used twice is listed once, and a default in parentheses stays part of its entry.
    // The list does not follow the statement: :$Nombre appears there first but is third here.
    EXPECT_EQ(s(ExtraerVariablesSentencia(sentencia)), ":#Cant\r\n:&Desde(DiaActual)\r\n:$Nombre\r\n:*Codigos\r\n");
    // A statement without variables gives an empty text, not an empty line.
    EXPECT_EQ(s(ExtraerVariablesSentencia("SELECT 1\r\n")), "");
    // Any white space ends a name, as a blank does.
    EXPECT_EQ(s(ExtraerVariablesSentencia("SELECT A FROM T WHERE A = :$Nombre\tAND B = :#Cant\nAND C = 1")),
              ":#Cant\r\n:$Nombre\r\n");
    // Titles do keep the order of the statement. They stay quoted with their apostrophes doubled,
    // and the second 'Uno' is dropped.
    EXPECT_EQ(s(ExtraerTitulosSentencia(sentencia)), "'Uno'\r\n'Dos'\r\n'O''Brien'\r\n");
}

TEST(DefinicionInforme, TheTrialStatementHasNeutralValues)
{
    // One restriction for each of the four variable marks, so that each kind of replacement is
    // seen once.
    TDefinicionInforme d = def({"PARTE"}, {"PARTE.Fecha"}, {}, {},
                               {"PARTE.Fecha >= :&Desde", "PARTE.CodigoOperario IN ( :*Codigos )",
                                "PARTE.NumeroOrden = :#Orden", "PARTE.CodigoProceso = :$Proceso"});
    // TOP 1 limits the trial to a single row. A date variable becomes '1/1/1900', a number 0, a
    // text '' and a list a pair of double quotes. Line breaks turn into blanks, which is why the
    // result ends in one.
    EXPECT_EQ(s(SentenciaPruebaInforme(d.SentenciaSQL())),
              "SELECT TOP 1 PARTE.Fecha FROM PARTE WHERE PARTE.Fecha >= '1/1/1900' AND PARTE.CodigoOperario IN ( \"\" ) "
              "AND PARTE.NumeroOrden = 0 AND PARTE.CodigoProceso = '' ");
}

TEST(DefinicionInforme, TheOrderFollowsTheGroups)
{
    // The order must begin with the groups, in their sequence. Items are compared up to their
    // first blank, so "OPERARIO.Nombre DESC" matches "OPERARIO.Nombre AS 'Op'". The last field is
    // read only for rows that do not match, so the others leave it empty.
    struct {
        const char* nombre;
        QStringList orden, grupos;
        bool coincide;
        QStringList corregido;
    } casos[] = {
        {"order missing the group", {"OPERARIO.Nombre"}, {"CATEGORI.Codigo"}, false, {"CATEGORI.Codigo", "OPERARIO.Nombre"}},
        {"fewer order items", {"CATEGORI.Codigo"}, {"CATEGORI.Codigo", "OPERARIO.Nombre AS 'Op'"}, false,
         {"CATEGORI.Codigo", "OPERARIO.Nombre AS 'Op'"}},
        {"the group later in the order", {"OPERARIO.Nombre AS 'Op' DESC", "CATEGORI.Codigo"}, {"CATEGORI.Codigo"}, false,
         {"CATEGORI.Codigo", "OPERARIO.Nombre AS 'Op' DESC"}},
        {"same up to the first blank", {"OPERARIO.Nombre DESC", "CATEGORI.Codigo"}, {"OPERARIO.Nombre AS 'Op'"}, true, {}},
        {"no groups", {}, {}, true, {}},
    };
    for (const auto& c : casos) {
        TDefinicionInforme d;
        d.Ordenacion = c.orden;
        d.Grupos = c.grupos;
        EXPECT_EQ(d.OrdenCoincideConGrupos(), c.coincide) << c.nombre;
        if (!c.coincide) {
            // The correction puts the groups first and keeps the remaining items in their old
            // sequence. A group that stood later in the order is moved, not repeated:
            // CATEGORI.Codigo ends up there once.
            d.CorregirOrdenacion();
            EXPECT_EQ(d.Ordenacion, c.corregido) << c.nombre;
            // The corrected order has to pass the check that rejected it, otherwise the two
            // methods would disagree about the rule.
            EXPECT_TRUE(d.OrdenCoincideConGrupos()) << c.nombre;
        }
    }
}

TEST(DefinicionInforme, WidthsInPixelsAndPercentages)
{
    // The results fit a full width of 210 times the last argument, or 297 times it when the flag
    // is true. Here 0.5% of 2100 is 10.5, and in the third check 25% of 891 is 222.75.
    EXPECT_EQ(AnchoEnPixeles(0.5, false, 10), 10);  // 10.5: halves go to the even pixel
    EXPECT_EQ(AnchoEnPixeles(1.5, false, 10), 32);  // 31.5
    EXPECT_EQ(AnchoEnPixeles(25, true, 3), 223);    // 222.75
    // The inverse calculation: 630 pixels are the full width of 210 times 3, hence 100%.
    EXPECT_DOUBLE_EQ(AnchoEnPorcentaje(630, false, 3), 100.0);
    EXPECT_EQ(AnchoEnPixeles(25, false, 3), 158);   // 157.5
    EXPECT_DOUBLE_EQ(AnchoEnPorcentaje(315, false, 3), 50.0);
    // Each width is followed by a bar, and -1 is written like any other width. An empty list gives
    // an empty text.
    EXPECT_EQ(s(TextoFormatoColumnas({25, -1, 37.5})), "25|-1|37,5|");
    EXPECT_EQ(s(TextoFormatoColumnas({})), "");
}

TEST(DefinicionInforme, TheTransferFile)
{
    // Both values contain line breaks, and the file keeps each key on one line. A break inside a
    // value is therefore written as "·" and restored on reading, even the one that ends the
    // statement.
    const QString filtro = "SELECT OPERARIO.Nombre AS 'Año'\r\nFROM OPERARIO\r\n";
    const QString instrucciones = "ListaTablas=OPERARIO,\r\nListaColumnas=OPERARIO.Nombre AS 'Año',\r\nFormatoColumnas=";
    const QByteArray bytes = TextoTransferencia("Señas", filtro, instrucciones);
    // The value of Instrucciones has "=" signs of its own, so a reader can split a line only at
    // its first one.
    EXPECT_EQ(bytes,
              Cp1252::encode("NombreTabla=GeneradorInformes\r\nDescripcion=Señas\r\n"
                             "Filtro=SELECT OPERARIO.Nombre AS 'Año'·FROM OPERARIO·\r\n"
                             "Instrucciones=ListaTablas=OPERARIO,·ListaColumnas=OPERARIO.Nombre AS 'Año',·FormatoColumnas=\r\n"));
    EXPECT_TRUE(bytes.contains('\xF1'));  // ñ as one Windows-1252 byte
    // The same content is read twice, as Windows-1252 bytes and as UTF-8 with a byte order mark.
    // Both must give the same texts, accents included.
    for (const QByteArray& archivo : {bytes, QByteArray("\xEF\xBB\xBF") + Cp1252::decode(bytes).toUtf8()}) {
        const TInformeTransferido t = LeerTransferencia(archivo);
        EXPECT_EQ(s(t.Descripcion), "Señas");
        EXPECT_EQ(s(t.Filtro), s(filtro));
        EXPECT_EQ(s(t.Instrucciones), s(instrucciones));
    }
    // Empty values are left out.
    EXPECT_EQ(TextoTransferencia("X", "", ""), QByteArray("NombreTabla=GeneradorInformes\r\nDescripcion=X\r\n"));
}

}  // namespace
