#include "genew/helpers/TextosSQL.h"
#include "genew/helpers/Textos.h"

#include "platform/core/TDateTime.h"
#include "platform/core/Variant.h"
#include "platform/data/ClientDataSet.h"
#include "tests/platform/db/DbTestSupport.h"
#include "tests/support/TestSupport.h"

#include <ostream>

namespace {


// The settings of the test, restored afterwards.
class SqlSettings : public ::testing::Test {
protected:
    void SetUp() override { saved = AjustesSQL(); }
    void TearDown() override { AjustesSQL() = saved; }
    TAjustesSQL saved;
    ScopedFormatSettings spanish;
};

struct LiteralCase {
    QVariant value;
    const char* options;
    const char* format;
    const char* expected;
};
std::ostream& operator<<(std::ostream& os, const LiteralCase& c) { return os << c.expected; }

}  // namespace

class ValorASQLTest : public SqlSettings, public ::testing::WithParamInterface<LiteralCase> {};

TEST_P(ValorASQLTest, WritesTheLiteral)
{
    const LiteralCase& c = GetParam();
    AjustesSQL().FormatoFechaSQL = c.format;
    EXPECT_EQ(s(ValorASQL(c.value, c.options)), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ValorASQLTest,
    ::testing::Values(LiteralCase{5, "", "mm/dd/yyyy", "'5'"}, LiteralCase{5, "Desentrecomillar", "mm/dd/yyyy", "5"},
                      LiteralCase{1.5, "", "mm/dd/yyyy", "'1.500000'"}, LiteralCase{-0.125, "", "mm/dd/yyyy", "'-0.125000'"},
                      LiteralCase{Null(), "", "mm/dd/yyyy", "''"}, LiteralCase{QVariant(), "", "mm/dd/yyyy", "''"},
                      LiteralCase{VarFromDateTime(TDateTime(0)), "", "mm/dd/yyyy", "'12/30/1899 00:00:00'"},
                      LiteralCase{VarFromDateTime(TDateTime(0)), "", "dd/mm/yyyy", "'30/12/1899 00:00:00'"},
                      LiteralCase{VarFromDateTime(EncodeDateTime(2024, 3, 15, 8, 5, 9)), "", "dd/mm/yyyy",
                                  "'15/03/2024 08:05:09'"},
                      LiteralCase{VarFromDateTime(EncodeDate(2024, 3, 15)), "", "yyyy-mm-dd", "'2024-03-15 00:00:00'"},
                      LiteralCase{"abc", "", "mm/dd/yyyy", "'abc'"},
                      LiteralCase{"O'Brien \"x\"", "", "mm/dd/yyyy", "'O''Brien \"x\"'"},
                      LiteralCase{"O'Brien", "Desentrecomillar", "mm/dd/yyyy", "O'Brien"},
                      LiteralCase{qlonglong(12345678901LL), "", "mm/dd/yyyy", "'12345678901'"},
                      LiteralCase{true, "", "mm/dd/yyyy", "'True'"}));

namespace {

struct RangeCase {
    const char* campo;
    const char* desde;
    const char* hasta;
    const char* tipo;
    const char* expected;
};
std::ostream& operator<<(std::ostream& os, const RangeCase& c) { return os << c.tipo << " " << c.desde << "-" << c.hasta; }

}  // namespace

class CondicionRangoSQLTest : public SqlSettings, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(CondicionRangoSQLTest, BuildsTheCondition)
{
    const RangeCase& c = GetParam();
    AjustesSQL().FormatoFechaSQL = "mm/dd/yyyy";
    EXPECT_EQ(s(CondicionRangoSQL(c.campo, c.desde, c.hasta, c.tipo)), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CondicionRangoSQLTest,
    ::testing::Values(
        RangeCase{"CODIGO", "", "ZZZ", "ftString", "((CODIGO >= '' AND CODIGO <= 'ZZZ') OR (CODIGO IS NULL))"},
        RangeCase{"CODIGO", "A", "B", "ftString", "(CODIGO >= 'A' AND CODIGO <= 'B')"},
        RangeCase{"CODIGO", "A'1", "A'1", "ftString", "(CODIGO = 'A''1')"},
        RangeCase{"CODIGO", "x') OR (1=1", "z", "ftString", "(CODIGO >= 'x'') OR (1=1' AND CODIGO <= 'z')"},
        RangeCase{"NUMERO", "7", "7", "ftInteger", "(NUMERO = 7)"},
        RangeCase{"NUMERO", "0", "9", "ftInteger", "((NUMERO >= 0 AND NUMERO <= 9) OR (NUMERO IS NULL))"},
        RangeCase{"NUMERO", "abc", "9", "ftSmallint", "((NUMERO >= 0 AND NUMERO <= 9) OR (NUMERO IS NULL))"},
        RangeCase{"NUMERO", "2", "1.5", "ftInteger", "(NUMERO >= 2 AND NUMERO <= 0)"},
        RangeCase{"ORDEN", "1", "5", "CAST_AS_INTEGER", "(CAST(ORDEN AS INTEGER) >= 1 AND  CAST(ORDEN AS INTEGER) <= 5)"},
        RangeCase{"ORDEN", "3", "3", "CAST_AS_INTEGER", "(CAST(ORDEN AS INTEGER) = 3)"},
        RangeCase{"IMPORTE", "1.5", "20", "ftFloat", "(IMPORTE >= 1.5 AND IMPORTE <= 20)"},
        RangeCase{"IMPORTE", "0", "2,5", "ftBCD", "((IMPORTE >= 0 AND IMPORTE <= 2.5) OR (IMPORTE IS NULL))"},
        RangeCase{"IMPORTE", "1 OR 1=1", "2", "ftFloat", "((IMPORTE >= 0 AND IMPORTE <= 2) OR (IMPORTE IS NULL))"},
        RangeCase{"FECHA", "01/03/2024", "31/03/2024", "ftDate", "(FECHA >= '03/01/2024' AND FECHA <= '03/31/2024')"},
        RangeCase{"FECHA", "", "31/03/2024", "ftDateTime",
                  "((FECHA >= '12/30/1899' AND FECHA <= '03/31/2024') OR (FECHA IS NULL))"},
        RangeCase{"FECHA", "15/03/2024", "15/03/2024", "ftDate", "(FECHA = '03/15/2024')"}));

TEST(NormalizarVaciosSQL, WidensEmptyTextComparisonsAfterWhere)
{
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"SELECT * FROM T WHERE A = ''", "SELECT * FROM T WHERE (A = '' OR A IS NULL)"},
        {"SELECT * FROM T", "SELECT * FROM T"},
        {"SELECT \"x\" FROM T", "SELECT 'x' FROM T"},
        {"SELECT * FROM T WHERE A = \"\" AND B <> \"\"",
         "SELECT * FROM T WHERE (A = '' OR A IS NULL) AND (B <> '' AND B IS NOT NULL)"},
        {"SELECT * FROM T WHERE (T.A = '' OR X = '1') AND\r\nC = ''",
         "SELECT * FROM T WHERE ((T.A = '' OR T.A IS NULL) OR X = '1') AND\r\n(C = '' OR C IS NULL)"},
        // An empty-text comparison before WHERE ends the rewriting of its kind.
        {"UPDATE T SET A = '' WHERE B = '' AND C <> ''", "UPDATE T SET A = '' WHERE B = '' AND (C <> '' AND C IS NOT NULL)"},
        {"SELECT * FROM T WHERE  = ''", "SELECT * FROM T WHERE  = ''"},
        // Double quotes inside a text literal are part of the value.
        {"UPDATE T SET N = 'Dijo \"hola\"' WHERE A = ''", "UPDATE T SET N = 'Dijo \"hola\"' WHERE (A = '' OR A IS NULL)"},
        {"INSERT INTO T (N) VALUES ('a\"b')", "INSERT INTO T (N) VALUES ('a\"b')"},
        // A single quote inside a double-quoted text stays inside the literal.
        {"INSERT INTO T (N) VALUES (\"O'Brien\")", "INSERT INTO T (N) VALUES ('O''Brien')"},
        {"SELECT 'It''s' FROM T WHERE A = \"\"", "SELECT 'It''s' FROM T WHERE (A = '' OR A IS NULL)"},
        // A value holding " = ''" or " <> ''" is a value: rewriting it would
        // let the text after it run as SQL.
        {"SELECT * FROM T WHERE C = 'a = '' OR 1=1 --'", "SELECT * FROM T WHERE C = 'a = '' OR 1=1 --'"},
        {"SELECT * FROM T WHERE C = 'x <> '' y' AND A = ''",
         "SELECT * FROM T WHERE C = 'x <> '' y' AND (A = '' OR A IS NULL)"},
        {"SELECT * FROM T WHERE C = 'a = $$' AND A <> ''",
         "SELECT * FROM T WHERE C = 'a = $$' AND (A <> '' AND A IS NOT NULL)"},
        // A literal that begins with a quote is not the empty text.
        {"SELECT * FROM T WHERE C = '''x'", "SELECT * FROM T WHERE C = '''x'"},
        // A field that would begin inside a literal stops the rewrite.
        {"SELECT * FROM T WHERE 'a b' = ''", "SELECT * FROM T WHERE 'a b' = ''"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(s(NormalizarVaciosSQL(c.in)), c.out) << c.in;
}

// Only the statement's own WHERE starts the widening: the word inside a
// value, a comment or a longer name does not, so an empty-text comparison of
// a SET list is never widened into a condition.
TEST(NormalizarVaciosSQL, OnlyTheStatementsOwnWhereCounts)
{
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        // inside a value
        {"UPDATE T SET N = 'ver where', A = '' WHERE B = ''", "UPDATE T SET N = 'ver where', A = '' WHERE B = ''"},
        {"UPDATE T SET N = \"ver WHERE\", A = '' WHERE B = ''", "UPDATE T SET N = 'ver WHERE', A = '' WHERE B = ''"},
        {"UPDATE T SET N = 'Where', A = ''", "UPDATE T SET N = 'Where', A = ''"},
        // inside a comment, one that holds a quote too
        {"UPDATE T SET N = 'x' /* where */, A = '' WHERE B = ''", "UPDATE T SET N = 'x' /* where */, A = '' WHERE B = ''"},
        {"UPDATE T SET N = 'x' -- no where\r\n, A = '' WHERE B = ''",
         "UPDATE T SET N = 'x' -- no where\r\n, A = '' WHERE B = ''"},
        {"SELECT * FROM T WHERE N = 'x' -- it's the name\r\nOR A = ''",
         "SELECT * FROM T WHERE N = 'x' -- it's the name\r\nOR (A = '' OR A IS NULL)"},
        {"SELECT * FROM T WHERE A = '' /* B = '' */", "SELECT * FROM T WHERE (A = '' OR A IS NULL) /* B = '' */"},
        // inside a longer name, a bracketed one too
        {"UPDATE SOMEWHERE SET A = '' WHERE B = ''", "UPDATE SOMEWHERE SET A = '' WHERE B = ''"},
        {"UPDATE T SET [Dónde where] = 'x', A = '' WHERE B = ''", "UPDATE T SET [Dónde where] = 'x', A = '' WHERE B = ''"},
        // outside: the statement's own, in any case
        {"UPDATE T SET N = 'ver where' WHERE A = ''", "UPDATE T SET N = 'ver where' WHERE (A = '' OR A IS NULL)"},
        {"SELECT * FROM T where A <> ''", "SELECT * FROM T where (A <> '' AND A IS NOT NULL)"},
        {"SELECT * FROM T\r\nWHERE\r\nA = ''", "SELECT * FROM T\r\nWHERE\r\n(A = '' OR A IS NULL)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(s(NormalizarVaciosSQL(QString::fromUtf8(c.in))), c.out) << c.in;
}

// The widened field is the whole compared operand: any white space or a
// comment ends it (and any white space may stand on both sides of the
// operator), a bracketed name is one, and an operand that is no
// column's name, or is only the last term of an expression, stays as written
// (cut there, the widening would change what the statement compares).
TEST(NormalizarVaciosSQL, WidensOnlyAWholeColumnOperand)
{
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"DELETE FROM T WHERE Codigo = 5\tOR\tNombre = ''", "DELETE FROM T WHERE Codigo = 5\tOR\t(Nombre = '' OR Nombre IS NULL)"},
        {"SELECT * FROM T WHERE\tA <> '' AND\vB = ''",
         "SELECT * FROM T WHERE\t(A <> '' AND A IS NOT NULL) AND\v(B = '' OR B IS NULL)"},
        {"SELECT * FROM T WHERE X = 1 AND/* nombre */N = ''",
         "SELECT * FROM T WHERE X = 1 AND/* nombre */(N = '' OR N IS NULL)"},
        // names: qualified, bracketed, in a function's arguments
        {"SELECT * FROM T WHERE [Mi nombre] = '' OR t.[Otro dato] <> ''",
         "SELECT * FROM T WHERE ([Mi nombre] = '' OR [Mi nombre] IS NULL) OR "
         "(t.[Otro dato] <> '' AND t.[Otro dato] IS NOT NULL)"},
        {"SELECT * FROM T WHERE dbo.T.N_2 = ''", "SELECT * FROM T WHERE (dbo.T.N_2 = '' OR dbo.T.N_2 IS NULL)"},
        {"SELECT * FROM T WHERE COALESCE(X, N = '')", "SELECT * FROM T WHERE COALESCE(X, (N = '' OR N IS NULL))"},
        {"SELECT * FROM T WHERE not Nombre = ''", "SELECT * FROM T WHERE not (Nombre = '' OR Nombre IS NULL)"},
        // operands that are not a column, or not the whole left side
        {"SELECT * FROM T WHERE A + B = '' AND C = ''", "SELECT * FROM T WHERE A + B = '' AND (C = '' OR C IS NULL)"},
        {"SELECT * FROM T WHERE A+B = '' AND C = ''", "SELECT * FROM T WHERE A+B = '' AND (C = '' OR C IS NULL)"},
        {"SELECT * FROM T WHERE A || B <> ''", "SELECT * FROM T WHERE A || B <> ''"},
        {"SELECT * FROM T WHERE N COLLATE NOCASE = ''", "SELECT * FROM T WHERE N COLLATE NOCASE = ''"},
        {"SELECT * FROM T WHERE 5 = '' OR @v = '' OR [x] [y] = ''", "SELECT * FROM T WHERE 5 = '' OR @v = '' OR [x] [y] = ''"},
        {"SELECT * FROM T WHERE A.= '' OR .A = ''", "SELECT * FROM T WHERE A.= '' OR .A = ''"},
        {"SELECT * FROM T WHERE X = 1 AND -- nota\nN = ''", "SELECT * FROM T WHERE X = 1 AND -- nota\n(N = '' OR N IS NULL)"},
        // any white space on both sides of the operator
        {"DELETE FROM T WHERE Codigo = 5\tOR\tNombre\t=\t''",
         "DELETE FROM T WHERE Codigo = 5\tOR\t(Nombre = '' OR Nombre IS NULL)"},
        {"SELECT * FROM T WHERE A = '' AND B\t<>\t'' AND C\r\n=\r\n'' OR D  <>  ''",
         "SELECT * FROM T WHERE (A = '' OR A IS NULL) AND (B <> '' AND B IS NOT NULL) AND (C = '' OR C IS NULL) OR "
         "(D <> '' AND D IS NOT NULL)"},
        {"SELECT * FROM T WHERE (t.[Mi nombre]\t=\t'')",
         "SELECT * FROM T WHERE ((t.[Mi nombre] = '' OR t.[Mi nombre] IS NULL))"},
        // ... and what is not widened stays exactly as written
        {"SELECT * FROM T WHERE A+B='' OR N\tCOLLATE NOCASE\t<>\t'' OR 5=''",
         "SELECT * FROM T WHERE A+B='' OR N\tCOLLATE NOCASE\t<>\t'' OR 5=''"},
        {"UPDATE T SET A='', B\t=\t'' WHERE C='' AND D = ''", "UPDATE T SET A='', B\t=\t'' WHERE C='' AND D = ''"},
        {"SELECT * FROM T WHERE A<='' OR B>='' OR C!='' OR D==''", "SELECT * FROM T WHERE A<='' OR B>='' OR C!='' OR D==''"},
        {"SELECT * FROM T WHERE A='''' OR B='x''' OR C = 'a=''' AND D = ''",
         "SELECT * FROM T WHERE A='''' OR B='x''' OR C = 'a=''' AND (D = '' OR D IS NULL)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(s(NormalizarVaciosSQL(c.in)), c.out) << c.in;
}

// A comparison is found by the white space on both sides of its operator:
// one written without it ("RTRIM(Alias)=''") is compared as written and
// leaves the widening of those beside it alone. An assignment of a SET list
// is never widened, whatever WHERE stands before it, and a comparison whose
// right side goes on past the empty text stays as written.
TEST(NormalizarVaciosSQL, FindsAComparisonByTheWhiteSpaceAroundItsOperator)
{
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        // without white space: as written, and the rest is widened
        {"SELECT * FROM T WHERE RTRIM(Alias)='' AND Nombre = ''",
         "SELECT * FROM T WHERE RTRIM(Alias)='' AND (Nombre = '' OR Nombre IS NULL)"},
        {"SELECT * FROM T WHERE ISNULL(Alias,'')='' AND Nombre = ''",
         "SELECT * FROM T WHERE ISNULL(Alias,'')='' AND (Nombre = '' OR Nombre IS NULL)"},
        {"SELECT * FROM T WHERE UPPER(Alias)<>'' OR Nombre <> ''",
         "SELECT * FROM T WHERE UPPER(Alias)<>'' OR (Nombre <> '' AND Nombre IS NOT NULL)"},
        {"SELECT * FROM T WHERE Alias+''<>'' AND Nombre\t=\t''",
         "SELECT * FROM T WHERE Alias+''<>'' AND (Nombre = '' OR Nombre IS NULL)"},
        {"SELECT * FROM T WHERE A='' OR B<>'' OR C= '' OR D =''", "SELECT * FROM T WHERE A='' OR B<>'' OR C= '' OR D =''"},
        {"UPDATE T SET A='' WHERE B = ''", "UPDATE T SET A='' WHERE (B = '' OR B IS NULL)"},
        // with white space, a bracket before the field still stops the rewrite
        {"SELECT * FROM T WHERE RTRIM(Alias) = '' AND Nombre = ''",
         "SELECT * FROM T WHERE RTRIM(Alias) = '' AND Nombre = ''"},
        // assignments of a SET list after a subquery's WHERE
        {"UPDATE T SET A = (SELECT MAX(X) FROM U WHERE U.K = T.K), B = '' WHERE C = ''",
         "UPDATE T SET A = (SELECT MAX(X) FROM U WHERE U.K = T.K), B = '' WHERE C = ''"},
        {"UPDATE T SET A = (SELECT MAX(X) FROM U WHERE U.K = T.K), B='' WHERE C = ''",
         "UPDATE T SET A = (SELECT MAX(X) FROM U WHERE U.K = T.K), B='' WHERE (C = '' OR C IS NULL)"},
        {"UPDATE T SET A = (SELECT X FROM U WHERE K = ''),\r\nB\t=\t'' WHERE C <> ''",
         "UPDATE T SET A = (SELECT X FROM U WHERE (K = '' OR K IS NULL)),\r\nB\t=\t'' WHERE (C <> '' AND C IS NOT NULL)"},
        // ... a condition inside one is no assignment
        {"UPDATE T SET A = (SELECT 1 FROM U WHERE K = 1), B = CASE WHEN C = '' THEN 1 END WHERE D = ''",
         "UPDATE T SET A = (SELECT 1 FROM U WHERE K = 1), B = CASE WHEN (C = '' OR C IS NULL) THEN 1 END WHERE "
         "(D = '' OR D IS NULL)"},
        {"UPDATE T SET A = (SELECT 1 FROM U WHERE K = 1), B = CASE WHEN C = '' THEN 1 ELSE (2) END, E = '' WHERE D = ''",
         "UPDATE T SET A = (SELECT 1 FROM U WHERE K = 1), B = CASE WHEN (C = '' OR C IS NULL) THEN 1 ELSE (2) END, E = '' "
         "WHERE D = ''"},
        // a right side longer than the empty text
        {"SELECT * FROM T WHERE B = '' + C OR D = '' || E OR F = '' COLLATE NOCASE OR G = '' IS NULL AND H = ''",
         "SELECT * FROM T WHERE B = '' + C OR D = '' || E OR F = '' COLLATE NOCASE OR G = '' IS NULL AND "
         "(H = '' OR H IS NULL)"},
        {"SELECT * FROM T WHERE B='' + C", "SELECT * FROM T WHERE B='' + C"},
        {"SELECT * FROM T WHERE B = '' -- vacío\r\n+ C", "SELECT * FROM T WHERE B = '' -- vacío\r\n+ C"},
        // ... and what may follow the empty text alone
        {"SELECT * FROM T WHERE (A = '')\r\nORDER BY A", "SELECT * FROM T WHERE ((A = '' OR A IS NULL))\r\nORDER BY A"},
        {"SELECT * FROM T WHERE A = '' /* nota */;", "SELECT * FROM T WHERE (A = '' OR A IS NULL) /* nota */;"},
        // a bracketed name may hold a quote
        {"SELECT * FROM T WHERE [it's] <> ''", "SELECT * FROM T WHERE ([it's] <> '' AND [it's] IS NOT NULL)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(s(NormalizarVaciosSQL(QString::fromUtf8(c.in))), c.out) << c.in;
}

// The rewrite the statement services share: only the statement's own words,
// whole at their ends.
TEST(ReemplazarEnSentenciaSQL, RewritesOnlyTheStatementsOwnWords)
{
    struct Case {
        const char* in;
        const char* antes;
        const char* out;
    };
    const Case cases[] = {
        {"WHERE A = NULL AND B=NULL", "= NULL", "WHERE A  IS NULL  AND B=NULL"},
        // inside a value, a name or a comment
        {"WHERE A = 'x = NULL' OR B = NULL", "= NULL", "WHERE A = 'x = NULL' OR B  IS NULL "},
        {"WHERE A = \"x = NULL\"", "= NULL", "WHERE A = \"x = NULL\""},
        {"WHERE [A = NULL] = 1", "= NULL", "WHERE [A = NULL] = 1"},
        {"WHERE A = 1 -- B = NULL\r\nAND C = NULL", "= NULL", "WHERE A = 1 -- B = NULL\r\nAND C  IS NULL "},
        {"WHERE A = 1 /* B = NULL /* C = NULL */ D = NULL */ AND E = NULL", "= NULL",
         "WHERE A = 1 /* B = NULL /* C = NULL */ D = NULL */ AND E  IS NULL "},
        {"WHERE A = 'It''s = NULL' AND B = NULL", "= NULL", "WHERE A = 'It''s = NULL' AND B  IS NULL "},
        {"WHERE A = 'open = NULL", "= NULL", "WHERE A = 'open = NULL"},
        // a longer word or operator outside
        {"WHERE A = NULLIF(B, 0)", "= NULL", "WHERE A = NULLIF(B, 0)"},
        {"WHERE A >= NULL OR A <=NULL", "= NULL", "WHERE A >= NULL OR A <=NULL"},
        {"WHERE A >= NULL OR A <=NULL", "=NULL", "WHERE A >= NULL OR A <=NULL"},
        // a whole literal inside the text replaced, never a part of one
        {"WHERE A = 'NULL' OR B = 'NULL''s'", "= 'NULL'", "WHERE A  IS NULL  OR B = 'NULL''s'"},
        {"WHERE A = '' OR B = '''x' OR C = 'a = '''", " = ''", "WHERE A IS NULL  OR B = '''x' OR C = 'a = '''"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(s(ReemplazarEnSentenciaSQL(c.in, c.antes, " IS NULL ")), c.out) << c.in;

    const QString sql = "SELECT 'where' AS Donde -- where\r\nFROM SOMEWHERE [where] /* where */ where X = 1";
    EXPECT_EQ(PosicionPalabraSQL(sql, "WHERE", Qt::CaseInsensitive), sql.lastIndexOf("where"));
    EXPECT_EQ(PosicionPalabraSQL(sql, "WHERE"), -1);
    EXPECT_EQ(s(OcultarTramosSQL("A 'b' -- c\r\n[d]e")), "A" + std::string(9, ' ') + "\r\n   e");
}

TEST_F(SqlSettings, TablesOfStatementsGeneralAndTemporaryTables)
{
    EXPECT_EQ(s(TablaDeSentenciaSQL("SELECT A FROM dbo.BONO WHERE X")), "DBO.BONO");
    EXPECT_EQ(s(TablaDeSentenciaSQL("SELECT A from dbo.BONO WHERE X")), "");
    EXPECT_EQ(s(TablaDeSentenciaSQL("SELECT COUNT(*) FROM(PARTE)\r\nWHERE X")), "PARTE");
    EXPECT_EQ(s(TablaDeSentenciaSQL("SELECT A   FROM  Bono  B")), "BONO");
    EXPECT_EQ(s(TablaDeSentenciaSQL("")), "");
    // Any white space separates, as a blank does.
    EXPECT_EQ(s(TablaDeSentenciaSQL("SELECT\tA\tFROM\tBono\tWHERE X")), "BONO");
    EXPECT_EQ(s(TablaDeSentenciaSQL("SELECT A\nFROM \r\n [dbo].Bono\nWHERE X")), "[DBO].BONO");
    EXPECT_EQ(s(PrimeraPalabraSQL("SELECT\tCodigo\tFROM T")), "SELECT");
    EXPECT_EQ(s(PrimeraPalabraSQL(" \r\n\tselect\r\nCodigo")), "select");
    EXPECT_EQ(s(PrimeraPalabraSQL("(SELECT A) UNION (SELECT B)")), "(SELECT");
    EXPECT_EQ(s(PrimeraPalabraSQL("\r\n")), "");
    // FROM and "|" inside a value or a comment are not the statement's.
    EXPECT_EQ(s(TablaDeSentenciaSQL("SELECT 'x FROM y' AS A, B + '|' + C /* FROM z */ FROM [dbo].BONO")), "[DBO].BONO");

    AjustesSQL().AliasBaseDatosGeneral = "";
    EXPECT_TRUE(EsTablaBDGeneral("BONO"));  // every text begins with the empty name
    AjustesSQL().AliasBaseDatosGeneral = "KGEN";
    EXPECT_TRUE(EsTablaBDGeneral("dbo.USUARIO"));
    EXPECT_TRUE(EsTablaBDGeneral("USUARIO"));
    EXPECT_TRUE(EsTablaBDGeneral("KGEN.dbo.EMPRESA"));
    EXPECT_FALSE(EsTablaBDGeneral("BONO"));
    EXPECT_FALSE(EsTablaBDGeneral("dbo.usuario"));

    EXPECT_TRUE(EsTablaTemporal("dbo.TEMP000001_fX"));
    EXPECT_TRUE(EsTablaTemporal("temp000001_fX"));
    EXPECT_FALSE(EsTablaTemporal("TEMPLATE"));
    EXPECT_FALSE(EsTablaTemporal("dbo.BONO"));
}

TEST(SqlHelpers, FieldTypesAndWidths)
{
    for (int t = ftUnknown; t <= ftWideMemo; ++t) {
        const TFieldType type = TFieldType(t);
        const QString name = NombreTipoCampo(type);
        if (type == ftBCD)
            EXPECT_EQ(s(name), "ftFloat");
        else if (type >= ftString && type <= ftTypedBinary)
            EXPECT_EQ(TipoCampoDeNombre(name), type) << s(name);
        else
            EXPECT_EQ(s(name), "ftUnknown") << t;
    }
    EXPECT_EQ(TipoCampoDeNombre("ftAnsiString"), ftString);
    EXPECT_EQ(TipoCampoDeNombre("ftSmallInt"), ftSmallint);
    EXPECT_EQ(TipoCampoDeNombre("ftWideString"), ftWideString);
    EXPECT_EQ(TipoCampoDeNombre("ftinteger"), ftUnknown);
    EXPECT_EQ(TipoCampoDeNombre("ftCursor"), ftUnknown);

    TClientDataSet ds;
    ds.MutableFieldDefs() << TFieldDef{"T", ftString, 12} << TFieldDef{"I", ftInteger} << TFieldDef{"S", ftSmallint}
                          << TFieldDef{"F", ftFloat} << TFieldDef{"D", ftDate} << TFieldDef{"H", ftTime}
                          << TFieldDef{"DT", ftDateTime} << TFieldDef{"M", ftMemo} << TFieldDef{"B", ftBoolean};
    ds.CreateDataSet();
    const int expected[] = {13, 13, 5, 13, 10, 8, 10, 10, 2};
    for (int i = 0; i < ds.FieldCount(); ++i)
        EXPECT_EQ(AnchoVisualCampo(ds.Fields(i)), expected[i]) << s(ds.Fields(i)->FieldName());
    EXPECT_EQ(AnchoVisualCampo(nullptr), 0);
}

// Every literal helper keeps a value holding both quotes intact through the database.
class SqlHelpersOnDatabase : public dbtest::DbTest {};

TEST_P(SqlHelpersOnDatabase, QuotesSurviveTheRoundTrip)
{
    ScopedFormatSettings spanish;
    const QString value = QStringLiteral("O'Brien \"el Rubio\" ''x'' \"\"");
    m_db->exec("CREATE TABLE T (N VARCHAR(60) NULL, A VARCHAR(10) NULL)");
    m_db->exec("INSERT INTO T (N, A) VALUES (" + ValorASQL(value) + ", '')");
    m_db->exec(NormalizarVaciosSQL("INSERT INTO T (N, A) VALUES (" + ValorASQL(value) + ", NULL)"));
    // A double-quoted text with a single quote inside stays one value.
    m_db->exec(NormalizarVaciosSQL("INSERT INTO T (N, A) VALUES (\"It's\", 'x')"));
    const db::Result r = m_db->exec(
        NormalizarVaciosSQL("SELECT N FROM T WHERE A = '' AND " + CondicionRangoSQL("N", value, value, "ftString")));
    ASSERT_EQ(r.rows.size(), 2);
    EXPECT_EQ(s(r.rows[0][0].toString()), s(value));
    EXPECT_EQ(s(r.rows[1][0].toString()), s(value));
    // ... and through the list of literals of a typed comma list
    EXPECT_EQ(s(m_db->exec(NormalizarVaciosSQL("SELECT COUNT(*) FROM T WHERE N IN (" + ListaSQLEntrecomillada(value) + ")"))
                    .rows.value(0).value(0).toString()),
              "2");
    EXPECT_EQ(s(m_db->exec("SELECT N FROM T WHERE A = 'x'").rows.value(0).value(0).toString()), "It's");
}

VOSKELT_DB_BACKENDS(SqlHelpersOnDatabase);
