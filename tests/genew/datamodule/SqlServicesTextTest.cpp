// The text side of the general data module's SQL services: names, the main
// table of a statement, INSERT statements and stored-statement parameters.
#include "genew/datamodule/TModuloDatos.h"
#include "genew/framework/AjustesArranque.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace {


TEST(SqlServicesText, TableNames)
{
    StartupSettings().AliasBaseDatosGeneral = "KGENERAL";
    EXPECT_EQ(s(TModuloDatos::NombreTablaReal("PARAGENE")), "dbo.PARAGENE");
    EXPECT_EQ(s(TModuloDatos::NombreTablaReal("KDAT7.dbo.BONO")), "KDAT7.dbo.BONO");
    EXPECT_EQ(s(TModuloDatos::NombreTablaReal("TEMP000001_fPRIMCPRI")), "dbo.TEMP000001_fPRIMCPRI");
    StartupSettings().AliasBaseDatosGeneral = "C:\\Datos";
    EXPECT_EQ(s(TModuloDatos::NombreTablaReal("TEMP000001_fPRIMCPRI")), "TEMP000001_fPRIMCPRI");
    EXPECT_EQ(s(TModuloDatos::NombreTablaReal("BONO")), "dbo.BONO");
    StartupSettings().AliasBaseDatosGeneral.clear();
    EXPECT_EQ(s(TModuloDatos::NombreTablaOriginal("KDAT7.dbo.BONO")), "BONO");
    EXPECT_EQ(s(TModuloDatos::NombreTablaOriginal("BONO")), "BONO");
}

TEST(SqlServicesText, MainTableOfAStatement)
{
    struct Case {
        const char* sentencia;
        const char* tabla;
    };
    const Case cases[] = {
        {"SELECT A FROM Bono WHERE X = 1", "BONO"},
        {"SELECT (SELECT MAX(N) FROM PARTE) AS M FROM BONO", "BONO"},
        {"SELECT * FROM OPERARIO WHERE C IN (SELECT C FROM CATEGORI)", "OPERARIO"},
        {"UPDATE BONO SET A = 1", ""},
        // The outer statement's table, also when a subquery reads it too.
        {"SELECT * FROM BONO WHERE NumeroBono IN (SELECT NumeroBono FROM BONO WHERE Tiempo > 1)", "BONO"},
        {"SELECT (SELECT MAX(N) FROM BONO B2) M, B.* FROM BONO B", "BONO"},
        {"SELECT * FROM dbo.BONO WHERE 1 = 1", "DBO.BONO"},
        {"SELECT * FROM [BONO]", "BONO"},
        // A FROM inside a literal, a comment or a derived table is not the statement's.
        {"SELECT ' FROM X' AS T, B.* FROM BONO B", "BONO"},
        {"SELECT -- FROM X\r\n * FROM BONO", "BONO"},
        {"SELECT * FROM (SELECT * FROM BONO) T", ""},
        {"SELECT 'sin cerrar FROM BONO", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(s(TModuloDatos::GetMainSQLTable(c.sentencia)), c.tabla) << c.sentencia;
}

TEST(SqlServicesText, InsertStatements)
{
    const QString list = "QMANAGER\r\nId=7\r\nComando=O'Brien \"dice\"\r\n=sin nombre\r\nVacio=\r\nParametros=a;b·c";
    // Apostrophes stay whatever the options say, doubled inside the literal.
    EXPECT_EQ(s(TModuloDatos::SentenciaInsertSQL(list, "")),
              "INSERT INTO QMANAGER (Id, Comando, Parametros)  VALUES ('7', 'O''Brien ''''dice''''', 'a;b·c') ");
    EXPECT_EQ(s(TModuloDatos::SentenciaInsertSQL(list, "NoSustituirComillaSimple,NoSustituirComillaDoble")),
              "INSERT INTO QMANAGER (Id, Comando, Parametros)  VALUES ('7', 'O''Brien \"dice\"', 'a;b·c') ");
    EXPECT_EQ(s(TModuloDatos::SentenciaInsertSQL(list, "SustituirCRLF,SustituirSubCRLF")),
              "INSERT INTO QMANAGER (Id, Comando, Parametros)  VALUES ('7', 'O''Brien ''''dice''''', 'a·b\r\nc') ");
    EXPECT_EQ(s(TModuloDatos::SentenciaInsertSQL("T\r\nA='\r\nB=1\r\nC=", "")),
              "INSERT INTO T (A, B)  VALUES ('''', '1') ");
}

TEST(SqlServicesText, StoredStatementParameters)
{
    const QString sql = "SELECT * FROM BONO WHERE Operario = :#Oper(5) AND Fecha >= :&Desde\r\n"
                        "AND Nombre = :$Nom AND Otro = :$Nom AND X = :*Libre AND H = '10:30'";
    EXPECT_EQ(s(TModuloDatos::GetParametrosSentenciaSQL(sql)), "#Oper\r\n&Desde\r\n$Nom\r\n$Nom_2\r\n*Libre\r\n");
    EXPECT_EQ(s(TModuloDatos::GetParametrosSentenciaSQL(sql, "ConValoresPorDefecto")),
              "#Oper(5)\r\n&Desde\r\n$Nom\r\n$Nom_2\r\n*Libre\r\n");
    EXPECT_EQ(s(TModuloDatos::GetParametrosSentenciaSQL("WHERE A = :$Cod(5) AND B = :$Cod")), "$Cod\r\n$Cod_0\r\n");
    // Any white space ends a name, as a blank does.
    EXPECT_EQ(s(TModuloDatos::GetParametrosSentenciaSQL("WHERE A = :$Cod\tAND B = :#N\vAND C = :&F\nAND D = 1")),
              "$Cod\r\n#N\r\n&F\r\n");
}

// A line break of any kind ends a variable as a blank does; a name met again
// in any letter case is a repeat; a statement that begins with a colon has
// no variables.
TEST(SqlServicesText, VariablesEndAtAnyLineBreakAndRepeatInAnyCase)
{
    const struct {
        const char* sentencia;
        const char* variables;
        const char* conDefectos;
    } casos[] = {
        {"WHERE Codigo >= :#C\nAND Codigo <= :#C", "#C\r\n#C_0\r\n", "#C\r\n#C_0\r\n"},
        {"WHERE Codigo >= :#C\r\nAND Codigo <= :#C", "#C\r\n#C_0\r\n", "#C\r\n#C_0\r\n"},
        {"WHERE Codigo >= :#C\rAND Codigo <= :#C", "#C\r\n#C_0\r\n", "#C\r\n#C_0\r\n"},
        {"WHERE Codigo = :#Codigo(5)\nORDER BY Nombre", "#Codigo\r\n", "#Codigo(5)\r\n"},
        {"WHERE Nombre = :$Nombre OR Nombre = :$NOMBRE", "$Nombre\r\n$NOMBRE_0\r\n", "$Nombre\r\n$NOMBRE_0\r\n"},
        {":$A = :$B", "", ""},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(s(TModuloDatos::GetParametrosSentenciaSQL(c.sentencia)), c.variables) << c.sentencia;
        EXPECT_EQ(s(TModuloDatos::GetParametrosSentenciaSQL(c.sentencia, "ConValoresPorDefecto")), c.conDefectos)
            << c.sentencia;
    }
}

}  // namespace
