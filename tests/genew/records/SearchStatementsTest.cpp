// The statements of the general and the classic search, as built and as the
// databases answer them (accent classes, TOP, filters) on both backends.
#include "genew/helpers/TextosSQL.h"
#include "genew/records/Busqueda.h"
#include "tests/genew/datamodule/DataModuleFixture.h"

namespace {

using namespace datamoduletest;
using namespace busqueda;

// One entry per field as "name,type,size", with six different types, since the filters below are
// written differently for text, memo, float, integer and date fields. kFila repeats these names in
// this order, so a field added here has to be added there too.
const QStringList kCampos = {"Codigo,ftString,10", "Nombre,ftString,40", "Notas,ftMemo,10", "Importe,ftFloat,8",
                             "Unidades,ftInteger,4", "Alta,ftDateTime,8"};

// Builds the filter list that the search functions take, one "Field=value" per line of the text;
// an empty text gives a list without conditions.
TStringList filtros(const QString& texto)
{
    TStringList l;
    l.SetText(texto);
    return l;
}

// The expression a word is looked for in when no single field was named: the fields of kCampos as
// text, nulls as '', joined by spaces so that two neighbouring values do not run together. The
// statements are compared character by character, so the leading space and the double spaces after
// "+" count.
const QString kFila = " ISNULL(CAST(Codigo AS VARCHAR(MAX)), '') + ' ' +  ISNULL(CAST(Nombre AS VARCHAR(MAX)), '') + "
                      "' ' +  ISNULL(CAST(Notas AS VARCHAR(MAX)), '') + ' ' +  ISNULL(CAST(Importe AS VARCHAR(MAX)), '') "
                      "+ ' ' +  ISNULL(CAST(Unidades AS VARCHAR(MAX)), '') + ' ' +  ISNULL(CAST(Alta AS VARCHAR(MAX)), '')";

// The first characters of the text choose the mode: "*" direct, "&" restrictive, "Buscar en
// Field>>" limited to that field, and a text without such a mark comprehensive.
TEST(GeneralSearchText, ModesAndAccentClasses)
{
    EXPECT_EQ(ModoDeTexto("*A001"), Modo::Directa);
    EXPECT_EQ(ModoDeTexto("&garcia,madrid"), Modo::Restrictiva);
    EXPECT_EQ(ModoDeTexto("Buscar en Nombre>> ana"), Modo::Limitada);
    EXPECT_EQ(ModoDeTexto("perez"), Modo::Comprehensiva);
    EXPECT_EQ(s(EtiquetaModo(Modo::Comprehensiva)), "Búsqueda Comprehensiva");
    // In "PÉREZ" the capital É is outside A to Z, so it neither changes case nor becomes a class,
    // while the plain E does both: "pÉr[eé]z". A lower-case é gives the same class as an e.
    EXPECT_EQ(s(TextoConClasesAcentos("PÉREZ,Pérez,López")), "pÉr[eé]z,p[eé]r[eé]z,l[oó]p[eé]z");  // only A to Z change case
}

// Compares whole statements, so spacing, parentheses and the order of the conditions are fixed
// here as well as their meaning.
TEST(GeneralSearchText, TheStatementOfEachMode)
{
    struct Case {
        // Words are separated by commas: joined with OR in the comprehensive and limited modes,
        // with AND after "&". A leading "¬" turns LIKE into NOT LIKE, "**" becomes the wildcard %
        // and a quote is doubled, so "O'Neil**x" ends as '%[oó]''n[eé][ií]l%x%'.
        const char* texto;
        // In direct mode the conditions come from here and not from the text. "Nombre=" without a
        // value adds none; a bare "<" or ">" compares with the empty string.
        const char* filtros;
        const char* limite;
        // A QString, unlike its neighbours, because the expected texts are put together from base
        // and kFila at run time.
        QString esperada;
    };
    const QString base = "SELECT  TOP 100 *  FROM CLIENTES";
    // The last case takes one filter of each kind. "10..20" gives a >= and <= pair, and a single
    // value such as x'y gives the same pair with both ends equal. "¬ab**" gives NOT around LIKE
    // 'ab%', a memo is cast before it is compared, and numbers go without quotes: ">5" on Importe
    // gives >= 5.
    const Case cases[] = {
        {"Perez,Lopez", "", "100",
         base + " WHERE ((" + kFila + " LIKE '%p[eé]r[eé]z%') OR  (" + kFila + " LIKE '%l[oó]p[eé]z%'))  ORDER BY Codigo"},
        {"&garcia,¬baja", "", "Todos",
         "SELECT  *  FROM CLIENTES WHERE ((" + kFila + " LIKE '%g[aá]rc[ií][aá]%') AND  (" + kFila
             + " NOT LIKE '%b[aá]j[aá]%'))  ORDER BY Codigo"},
        {"O'Neil**x", "", "abc",
         base + " WHERE ((" + kFila + " LIKE '%[oó]''n[eé][ií]l%x%'))  ORDER BY Codigo"},
        {"Buscar en Nombre>> ana,luis", "", "1000",
         "SELECT  TOP 1000 *  FROM CLIENTES WHERE (( ISNULL(CAST(Nombre AS VARCHAR(MAX)), '') LIKE '%[aá]n[aá]%') OR  "
         "( ISNULL(CAST(Nombre AS VARCHAR(MAX)), '') LIKE '%l[uú][ií]s%'))  ORDER BY Codigo"},
        {"*A001", "Codigo=A001\r\nNombre=", "100",
         base + " WHERE ( (Codigo >= 'A001') AND  (Codigo <= 'A001') )  ORDER BY Codigo"},
        {"", "Unidades=10..20\r\nNombre=¬ab**\r\nNotas=x'y\r\nImporte=>5\r\nAlta=<\r\nCodigo=>", "100",
         base + " WHERE ( (Unidades >= 10) AND  (Unidades <= 20) AND  NOT ( (Nombre LIKE 'ab%')) AND  ( CAST( Notas "
                "AS VARCHAR(MAX))  >= 'x''y') AND  ( CAST( Notas AS VARCHAR(MAX))  <= 'x''y') AND  (Importe >= 5) AND  "
                "(Alta = '') AND  (Codigo = '') )  ORDER BY Codigo"},
    };
    for (const Case& c : cases) {
        // A fresh structure for each case, so that no field set for one statement reaches the
        // next.
        DatosSentencia d;
        d.TextoABuscar = QString::fromUtf8(c.texto);
        d.ListaCampos = kCampos;
        d.FiltroCampos = filtros(QString::fromUtf8(c.filtros));
        d.NombreTabla = "CLIENTES";
        d.NumeroMaximoRegistros = c.limite;
        // The key fields give the ORDER BY. The statement after the loop sets none and ends
        // without one.
        d.CamposClave = {"Codigo"};
        EXPECT_EQ(s(SentenciaBusquedaGeneral(d)), s(c.esperada)) << c.texto;
    }
    // The fixed condition comes first, in its own parentheses, and is joined with AND to the
    // words, so an OR among the words cannot get round it. The table name is used as written,
    // which lets a function call stand in its place.
    DatosSentencia d;
    d.TextoABuscar = "x";
    d.ListaCampos = {"Codigo,ftString,10"};
    d.FiltroRestrictivo = "Baja = 0";
    d.NombreTabla = "dbo.fnLista(1)";
    d.CamposVisibles = "Codigo";
    d.NumeroMaximoRegistros = "Todos";
    EXPECT_EQ(s(SentenciaBusquedaGeneral(d)),
              "SELECT  Codigo  FROM dbo.fnLista(1) WHERE (Baja = 0) AND (( ISNULL(CAST(Codigo AS VARCHAR(MAX)), '') LIKE "
              "'%x%'))");
    // The word "Ilimitado" is a wait of 0 seconds, and a number is taken as it is.
    EXPECT_EQ(SegundosEspera("Ilimitado"), 0);
    EXPECT_EQ(SegundosEspera("15"), 15);
}

TEST(GeneralSearchText, DirectValuesAndFilterChecks)
{
    // Both ";" and "," separate the values, which fill the names in order. With two names, "A001"
    // and "7" are placed and the third value, "x", is dropped.
    EXPECT_EQ(s(AsignarValoresDirectos("*A001;7,x", "Codigo=\r\nNombre=\r\n")), "Codigo=A001\r\nNombre=7\r\n");
    // An empty position skips its field: "*,7" leaves Codigo empty and gives 7 to Nombre. Notas
    // has no value left and stays as it was.
    EXPECT_EQ(s(AsignarValoresDirectos("*,7", "Codigo=\r\nNombre=\r\nNotas=\r\n")), "Codigo=\r\nNombre=7\r\nNotas=\r\n");
    // One message for each wrong filter, in filter order. "1..x" fails on its second end and
    // "ab**" is no date even with a wildcard, while 12.5 suits a float and a text field takes
    // "zz".
    const QStringList errores =
        ErroresFiltros(filtros("Unidades=1..x\r\nImporte=12.5\r\nAlta=ab**\r\nNombre=zz"), kCampos);
    EXPECT_EQ(errores, QStringList({"¡El valor de Unidades es incorrecto! Repita por favor.",
                                    "¡La fecha de Alta es incorrecta! Repita por favor."}));
}

// A cell is coloured as Palabra when its text holds a searched word, and as Filtro when its column
// is the one being filtered or searched.
TEST(GeneralSearchText, MatchingCellsAreColoured)
{
    struct Case {
        const char* texto;
        const char* filtros;
        const char* campo;
        bool flotante;
        const char* celda;
        double valor;
        ColorCelda color;
    };
    // Filtro depends on the column and not on the value: "Importe=>10" colours a cell holding 1,
    // and a search limited to Nombre colours a cell "x" without "pe". A "¬" word colours nothing,
    // since it is what the row must not hold, and "pe**na" needs both pieces in order.
    const Case cases[] = {
        {"perez", "", "Nombre", false, "PEREZ, Ana", 0, ColorCelda::Palabra},
        {"&lopez,perez", "", "Nombre", false, "Perez", 0, ColorCelda::Palabra},  // any word colours the cell
        {"pe**na", "", "Nombre", false, "Peña Pena", 0, ColorCelda::Palabra},
        {"pe**zz", "", "Nombre", false, "Perez", 0, ColorCelda::Normal},
        {"¬perez", "", "Nombre", false, "Perez", 0, ColorCelda::Normal},
        {"perez,", "", "Nombre", false, "Otro", 0, ColorCelda::Normal},  // an empty word is found nowhere
        {"2", "", "Importe", true, "12", 12, ColorCelda::Normal},  // a float cell matches by number too
        {"12", "", "Importe", true, "12", 12, ColorCelda::Palabra},
        {"x", "Nombre=\r\nImporte=>10", "Importe", true, "1", 1, ColorCelda::Filtro},
        {"Buscar en Nombre>> pe", "", "Nombre", false, "x", 0, ColorCelda::Filtro},
        {"Buscar en Nombre>> pe", "", "Codigo", false, "pe", 0, ColorCelda::Normal},
        {"*A1", "Codigo=A1", "Codigo", false, "A1", 0, ColorCelda::Filtro},
        {"*A1", "Codigo=A1", "Nombre", false, "A1", 0, ColorCelda::Normal},
    };
    for (const Case& c : cases) {
        DatosCelda celda;
        celda.Campo = c.campo;
        celda.Flotante = c.flotante;
        celda.Texto = QString::fromUtf8(c.celda);
        celda.Valor = c.valor;
        EXPECT_EQ(ColorDeCelda(QString::fromUtf8(c.texto), filtros(c.filtros), celda), c.color) << c.texto << " " << c.celda;
    }
    EXPECT_EQ(s(CampoLimitada("Buscar en Nombre>> pe")), "Nombre");
    // Without the "Buscar en ...>>" form there is no limited field, even if the text is the name
    // of one.
    EXPECT_EQ(s(CampoLimitada("Nombre")), "");
}

TEST(ClassicSearchText, TheStatementOfEachMode)
{
    struct Case {
        // The values go in order to the fields of CamposBusqueda, separated by "," or ";". With
        // fewer values than fields, the fields left over get no condition: "O'N" compares Codigo
        // alone.
        const char* dato;
        // Aproximada asks for equality on the leading fields and >= on the last one given, which
        // starts a list at that key. Parcial matches the beginning of the value with 'x%' and
        // Fonetica any part of it with '%x%'.
        ModoClasico modo;
        // "Ilimitado" leaves TOP out; a text that is no number and a zero both end as TOP 1.
        const char* limite;
        bool ordenados;
        // The fixed condition is added with AND and parentheses after the values, or stands alone
        // after WHERE when there is no value to search.
        const char* filtro;
        const char* esperada;
    };
    // Dates are typed day first and written month first, so 05/03/2024 becomes '03/05/2024'.
    // Fractions are written with three digits: ".25" gives ".250". Where no ORDER BY or filter
    // follows, the expected text keeps its final space.
    const Case cases[] = {
        {"100,5", ModoClasico::Aproximada, "100", true, "",
         "SELECT TOP 100 * FROM PEDIDO WITH(NOLOCK)  WHERE  (Codigo = '100') AND  (Linea >= '5')  ORDER BY Codigo,Linea"},
        {"100;5", ModoClasico::Parcial, "Ilimitado", false, "",
         "SELECT * FROM PEDIDO WITH(NOLOCK)  WHERE  (Codigo LIKE '100%') AND  (Linea LIKE '5%') "},
        {"100,5", ModoClasico::Fonetica, "1", false, "Baja = 0",
         "SELECT TOP 1 * FROM PEDIDO WITH(NOLOCK)  WHERE  (Codigo LIKE '%100%') AND  (Linea LIKE '%5%')  AND (Baja = 0)"},
        {"", ModoClasico::Fonetica, "x", true, "Baja = 0",
         "SELECT TOP 1 * FROM PEDIDO WITH(NOLOCK)  WHERE Baja = 0 ORDER BY Codigo,Linea"},
        {"O'N", ModoClasico::Aproximada, "0", false, "",
         "SELECT TOP 1 * FROM PEDIDO WITH(NOLOCK)  WHERE  (Codigo >= 'O''N') "},
        {"05/03/2024", ModoClasico::Aproximada, "10", false, "",
         "SELECT TOP 10 * FROM PEDIDO WITH(NOLOCK)  WHERE  (Codigo >= '03/05/2024') "},
        // A date with its time of day, to its fractions of a second.
        {"16/03/2024 08:30:15", ModoClasico::Aproximada, "10", false, "",
         "SELECT TOP 10 * FROM PEDIDO WITH(NOLOCK)  WHERE  (Codigo >= '03/16/2024 08:30:15') "},
        {"7;16/03/2024 08:30:15.25", ModoClasico::Aproximada, "10", false, "",
         "SELECT TOP 10 * FROM PEDIDO WITH(NOLOCK)  WHERE  (Codigo = '7') AND  (Linea >= '03/16/2024 08:30:15.250') "},
        // A time alone is a date only for an hour field.
        {"08:30", ModoClasico::Aproximada, "10", false, "",
         "SELECT TOP 10 * FROM PEDIDO WITH(NOLOCK)  WHERE  (Codigo >= '08:30') "},
        // The mode's form is the operator's, never the value's.
        {"a = b", ModoClasico::Parcial, "Ilimitado", false, "",
         "SELECT * FROM PEDIDO WITH(NOLOCK)  WHERE  (Codigo LIKE 'a = b%') "},
        {"f(x') >= 1", ModoClasico::Fonetica, "Ilimitado", false, "",
         "SELECT * FROM PEDIDO WITH(NOLOCK)  WHERE  (Codigo LIKE '%f(x'') >= 1%') "},
    };
    for (const Case& c : cases) {
        DatosSentenciaClasica d;
        d.DatoABuscar = c.dato;
        d.CamposBusqueda = "Codigo;Linea";
        d.Modo = c.modo;
        d.Filtro = c.filtro;
        d.CamposVisibles = "*";
        d.NombreTabla = "PEDIDO";
        d.ResultadosOrdenados = c.ordenados;
        d.NumeroMaximoRegistros = c.limite;
        EXPECT_EQ(s(SentenciaBusquedaClasica(d)), c.esperada) << c.dato;
    }
    // Writes a preference and reads it back. The order flag starts false and must come out true,
    // which shows that the reader sets it from the text.
    QString campos;
    ModoClasico modo;
    bool ordenados = false, memos = false;
    LeerPreferenciaClasica(PreferenciaClasica("Codigo;Linea", ModoClasico::Parcial, true, false), campos, modo,
                           ordenados, memos);
    EXPECT_EQ(s(campos), "Codigo;Linea");
    EXPECT_EQ(modo, ModoClasico::Parcial);
    EXPECT_TRUE(ordenados);
    EXPECT_FALSE(memos);
}

TEST(SearchSettingsText, EntriesAreReplacedWhole)
{
    bool cambiado = false;
    // The first entry of an empty text is written without a comma before it.
    QString t = SustituirEntradaConfiguracion("", "OPERARIO", "(NMR:100)(TEM:5)", cambiado);
    EXPECT_TRUE(cambiado);
    EXPECT_EQ(s(t), "OPERARIO:(NMR:100)(TEM:5)");
    // OPERARIOS begins with the name already present, so it must be added as a new entry and leave
    // the one of OPERARIO alone.
    t = SustituirEntradaConfiguracion(t, "OPERARIOS", "(NMR:Todos)", cambiado);
    EXPECT_EQ(s(t), "OPERARIO:(NMR:100)(TEM:5),OPERARIOS:(NMR:Todos)");
    // Reading gives the options with "=" where the stored text has ":".
    EXPECT_EQ(s(EntradaConfiguracion(t, "OPERARIO")), "(NMR=100)(TEM=5)");
    EXPECT_EQ(s(EntradaConfiguracion(t, "OPERARI")), "");
    // Writing the value already stored changes nothing. The flag was left true by the call before,
    // so the false below has to come from this one.
    EXPECT_EQ(s(SustituirEntradaConfiguracion(t, "OPERARIO", "(NMR:100)(TEM:5)", cambiado)), s(t));
    EXPECT_FALSE(cambiado);
}

// The statements as the databases answer them.
class SearchOnDatabaseTest : public CreatedModuleTest {};

TEST_P(SearchOnDatabaseTest, AccentClassesAndLimitsFindTheRows)
{
    // The rows differ in what the classes must level out: accents here, capitals in row 2, a quote
    // in row 3. Row 4 shares its operator, 7, with row 1 for the filter cases.
    run("INSERT INTO BONOPRB (NumeroBono, CodigoOperario, Observaciones) VALUES (1, 7, 'Pérez García')");
    run("INSERT INTO BONOPRB (NumeroBono, CodigoOperario, Observaciones) VALUES (2, 8, 'PEREZ baja')");
    run("INSERT INTO BONOPRB (NumeroBono, CodigoOperario, Observaciones) VALUES (3, 9, 'Lopez O''Neil')");
    run("INSERT INTO BONOPRB (NumeroBono, CodigoOperario, Observaciones) VALUES (4, 7, 'Otro')");
    // The real table's fields come in the "name,type,size" form of kCampos, separated by ";". A
    // wrong count stops the test before it builds statements on them.
    const QStringList campos = TModuloDatos::NombreCamposTabla("BONOPRB", "CfgExtendida").split(';', Qt::SkipEmptyParts);
    ASSERT_EQ(campos.size(), 3);
    struct Case {
        const char* texto;
        const char* filtros;
        const char* limite;
        const char* filas;
    };
    // Row 2 is PEREZ too, but "¬baja" removes it from the second case. With a limit of 1, key
    // order decides between rows 1 and 4. "¬7..8" excludes the whole range and leaves operator 9.
    const Case cases[] = {
        {"perez", "", "100", "1\r\n2"},
        {"&perez,¬baja", "", "100", "1"},
        {"o'neil", "", "100", "3"},
        {"perez,otro", "", "1", "1"},
        {"", "CodigoOperario=7", "Todos", "1\r\n4"},
        {"", "CodigoOperario=¬7..8", "Todos", "3"},
        {"*3", "", "100", "3"},
        {"Buscar en Observaciones>> garc**a", "", "100", "1"},
    };
    for (const Case& c : cases) {
        DatosSentencia d;
        d.TextoABuscar = QString::fromUtf8(c.texto);
        d.ListaCampos = campos;
        d.FiltroCampos = filtros(QString::fromUtf8(c.filtros));
        // The direct text gives no condition by itself, so its values are first laid over the
        // field names: "*3" puts 3 on NumeroBono.
        if (d.TextoABuscar.startsWith('*'))
            d.FiltroCampos = filtros(AsignarValoresDirectos(d.TextoABuscar, "NumeroBono=\r\nCodigoOperario=\r\n"));
        d.NombreTabla = "BONOPRB";
        d.CamposVisibles = "NumeroBono";
        d.NumeroMaximoRegistros = c.limite;
        d.CamposClave = {"NumeroBono"};
        EXPECT_EQ(s(sql(SentenciaBusquedaGeneral(d))), c.filas) << c.texto;
    }
    // The classic statement has no accent classes: that "pe" finds "Pérez" rests on the comparison
    // of the database itself. The rows come in the order of Observaciones, so "PEREZ baja"
    // precedes "Pérez García".
    DatosSentenciaClasica d;
    d.CamposBusqueda = "Observaciones";
    d.CamposVisibles = "NumeroBono";
    d.NombreTabla = "BONOPRB";
    d.DatoABuscar = "pe";
    d.Modo = ModoClasico::Parcial;
    EXPECT_EQ(s(sql(SentenciaBusquedaClasica(d))), "2\r\n1");
    d.DatoABuscar = "neil";
    d.Modo = ModoClasico::Fonetica;
    EXPECT_EQ(s(sql(SentenciaBusquedaClasica(d))), "3");
    // An approximate search lists from the value on: "Otro" and both Pérez rows, but not "Lopez",
    // which sorts before it.
    d.DatoABuscar = "Otro";
    d.Modo = ModoClasico::Aproximada;
    d.NumeroMaximoRegistros = "Ilimitado";
    EXPECT_EQ(s(sql(SentenciaBusquedaClasica(d))), "4\r\n2\r\n1");
    EXPECT_TRUE(warnings().isEmpty()) << s(warnings().join("\n"));
}

// A field's filter compares numbers and dates by value: "7..10" holds 10,
// and a day holds what happened during it.
TEST_P(SearchOnDatabaseTest, NumbersAndDatesInFiltersCompareByValue)
{
    // Operators 7, 10 and 12 tell numbers from texts, as "10" sorts before "7" as text and the
    // range 7..10 would then be empty. One date has a time of day.
    for (const char* fila : {"(7, '2024-03-15', 'a')", "(10, '2024-03-16 10:00:00', 'b')", "(12, '2024-03-17', 'c')"})
        run(QString("INSERT INTO MARCAPRB (CodigoOperario, Fecha, Nombre) VALUES ") + fila);
    for (const char* fila : {"(1, 1, 2.5)", "(2, 1, 10)", "(3, 1, 12.25)"})
        run(QString("INSERT INTO LINEAPRB (NumeroOrden, NumeroLinea, Importe) VALUES ") + fila);
    struct Case {
        const char* tabla;
        const char* filtros;
        const char* filas;
    };
    // ">16/03/2024" starts with that day, and "¬16/03/2024" leaves the whole day out, 10:00
    // included. With an hour the comparison is to the moment: "<16/03/2024 09:00" excludes the row
    // of 10:00. Decimals are accepted with a comma or a point.
    const Case cases[] = {
        {"MARCAPRB", "CodigoOperario=7..10", "7\r\n10"},
        {"MARCAPRB", "Fecha=16/03/2024", "10"},
        {"MARCAPRB", "Fecha=15/03/2024..16/03/2024", "7\r\n10"},
        {"MARCAPRB", "Fecha=>16/03/2024", "10\r\n12"},
        {"MARCAPRB", "Fecha=<16/03/2024 09:00", "7"},
        {"MARCAPRB", "Fecha=¬16/03/2024", "7\r\n12"},
        {"LINEAPRB", "Importe=2,5..10", "1\r\n2"},
        {"LINEAPRB", "Importe=>10.5", "3"},
    };
    for (const Case& c : cases) {
        DatosSentencia d;
        d.ListaCampos = TModuloDatos::NombreCamposTabla(c.tabla, "CfgExtendida").split(';', Qt::SkipEmptyParts);
        d.FiltroCampos = filtros(QString::fromUtf8(c.filtros));
        d.NombreTabla = c.tabla;
        // Cuts "CodigoOperario,type,size" down to its name. The table's first field is both the
        // column read and the order of the rows.
        d.CamposVisibles = d.ListaCampos.value(0).section(',', 0, 0);
        d.NumeroMaximoRegistros = "Todos";
        d.CamposClave = {d.CamposVisibles};
        EXPECT_EQ(s(sql(SentenciaBusquedaGeneral(d))), c.filas) << c.filtros;
    }
    EXPECT_TRUE(warnings().isEmpty()) << s(warnings().join("\n"));
}

// A backslash in the text searched is a plain character, in every mode.
TEST_P(SearchOnDatabaseTest, ABackslashIsSearchedAsItIs)
{
    // The doubled backslashes are C++ escapes; the stored text is C:\temp\x.
    run("INSERT INTO BONOPRB (NumeroBono, CodigoOperario, Observaciones) VALUES (1, 7, 'C:\\temp\\x')");
    run("INSERT INTO BONOPRB (NumeroBono, CodigoOperario, Observaciones) VALUES (2, 7, 'x_y')");
    run("INSERT INTO BONOPRB (NumeroBono, CodigoOperario, Observaciones) VALUES (3, 7, 'xzy')");
    DatosSentencia g;
    // The backslash is the last character of the word, right before the closing % of the pattern.
    // Taken as an escape it would make that % a plain character, and row 1 would not be found.
    g.TextoABuscar = "c:\\";
    g.ListaCampos = TModuloDatos::NombreCamposTabla("BONOPRB", "CfgExtendida").split(';', Qt::SkipEmptyParts);
    g.NombreTabla = "BONOPRB";
    g.CamposVisibles = "NumeroBono";
    g.NumeroMaximoRegistros = "100";
    g.CamposClave = {"NumeroBono"};
    EXPECT_EQ(s(sql(SentenciaBusquedaGeneral(g))), "1");
    // Both words are needed and no row has \x and y together. If the backslash were dropped, x and
    // y would find rows 2 and 3.
    g.TextoABuscar = "&\\x,y";
    EXPECT_EQ(s(sql(SentenciaBusquedaGeneral(g))), "");

    DatosSentenciaClasica d;
    d.CamposBusqueda = "Observaciones";
    d.CamposVisibles = "NumeroBono";
    d.NombreTabla = "BONOPRB";
    d.ResultadosOrdenados = true;
    struct Case {
        const char* dato;
        ModoClasico modo;
        const char* filas;
    };
    // The underscore keeps its LIKE meaning of one character, so "x_" finds "xzy" as well as
    // "x_y".
    const Case cases[] = {
        {"C:\\t", ModoClasico::Parcial, "1"},
        {"\\x", ModoClasico::Fonetica, "1"},
        {"x_", ModoClasico::Parcial, "2\r\n3"},
    };
    for (const Case& c : cases) {
        d.DatoABuscar = c.dato;
        d.Modo = c.modo;
        EXPECT_EQ(s(sql(SentenciaBusquedaClasica(d))), c.filas) << c.dato;
    }
}

// A value holding the words or marks of a condition is searched as written.
TEST_P(SearchOnDatabaseTest, TheClassicSearchLooksForTheValueAsWritten)
{
    run("INSERT INTO BONOPRB (NumeroBono, CodigoOperario, Observaciones) VALUES (1, 7, 'a = b c')");
    run("INSERT INTO BONOPRB (NumeroBono, CodigoOperario, Observaciones) VALUES (2, 7, 'a LIKE b c')");
    run("INSERT INTO BONOPRB (NumeroBono, CodigoOperario, Observaciones) VALUES (3, 7, 'f(x'') y')");
    DatosSentenciaClasica d;
    d.CamposBusqueda = "Observaciones";
    d.CamposVisibles = "NumeroBono";
    d.NombreTabla = "BONOPRB";
    struct Case {
        const char* dato;
        ModoClasico modo;
        const char* filas;
    };
    // The quote is doubled and the rest goes into the pattern as typed, so "f(x')" becomes LIKE
    // 'f(x'')%'. Rows 1 and 2 differ in the operator they contain, which shows that the word is
    // compared as text.
    const Case cases[] = {
        {"a = b", ModoClasico::Parcial, "1"},
        {"= b", ModoClasico::Fonetica, "1"},
        {"f(x')", ModoClasico::Parcial, "3"},
        {"x') y", ModoClasico::Fonetica, "3"},
    };
    for (const Case& c : cases) {
        d.DatoABuscar = c.dato;
        d.Modo = c.modo;
        EXPECT_EQ(s(sql(SentenciaBusquedaClasica(d))), c.filas) << c.dato;
    }
    EXPECT_TRUE(warnings().isEmpty()) << s(warnings().join("\n"));
}

// The classic window opens on the key of the table's record: a date with
// its time of day, or an hour, is searched from that moment on, to its
// fractions of a second.
TEST_P(SearchOnDatabaseTest, TheClassicSearchStartsAtTheMomentOfTheKey)
{
    // Two rows share the second 08:30:15 and differ by a quarter of it, so a value cut to whole
    // seconds would give other lists.
    for (const char* fila : {"(7, '2024-03-15 10:00:00', 'antes')", "(7, '2024-03-16 08:30:15', 'entera')",
                             "(7, '2024-03-16 08:30:15.250', 'fraccion')", "(7, '2024-03-16 09:00:00', 'nueve')"})
        run(QString("INSERT INTO MARCAPRB (CodigoOperario, Fecha, Nombre) VALUES ") + fila);
    // An hour is stored on 1899-12-30, day zero of TDateTime.
    for (const char* fila : {"(1, '1899-12-30 08:30:15', 'A')", "(1, '1899-12-30 08:30:15.250', 'B')",
                             "(1, '1899-12-30 09:00:00', 'C')"})
        run(QString("INSERT INTO TURNOPRB (CodigoOperario, HoraInicio, Tarea) VALUES ") + fila);
    struct Case {
        const char* tabla;
        const char* campos;
        const char* visibles;
        const char* dato;
        const char* filas;
    };
    // The operator must be equal and the moment is a lower limit. From 08:30:15.250 on, "entera"
    // is gone; a date without an hour starts at midnight, which still leaves out the row of the
    // 15th.
    const Case cases[] = {
        {"MARCAPRB", "CodigoOperario;Fecha", "Nombre", "7;16/03/2024 08:30:15", "entera\r\nfraccion\r\nnueve"},
        {"MARCAPRB", "CodigoOperario;Fecha", "Nombre", "7;16/03/2024 08:30:15.250", "fraccion\r\nnueve"},
        {"MARCAPRB", "CodigoOperario;Fecha", "Nombre", "7;16/03/2024", "entera\r\nfraccion\r\nnueve"},
        {"TURNOPRB", "CodigoOperario;HoraInicio", "Tarea", "1;08:30:15", "A\r\nB\r\nC"},
        {"TURNOPRB", "CodigoOperario;HoraInicio", "Tarea", "1;08:30:15.250", "B\r\nC"},
    };
    for (const Case& c : cases) {
        DatosSentenciaClasica d;
        d.NombreTabla = c.tabla;
        d.CamposBusqueda = c.campos;
        d.CamposVisibles = c.visibles;
        d.DatoABuscar = c.dato;
        // These statements are run and not just compared, so their dates take the format of the
        // current SQL settings.
        d.FormatoFechaSQL = AjustesSQL().FormatoFechaSQL;
        EXPECT_EQ(s(sql(SentenciaBusquedaClasica(d))), c.filas) << c.dato;
    }
    EXPECT_TRUE(warnings().isEmpty()) << s(warnings().join("\n"));
}

// Gives the TEST_P bodies above their backends; without an instantiation they have no parameter to
// run with.
VOSKELT_DATAMODULE_BACKENDS(SearchOnDatabaseTest);

}  // namespace
