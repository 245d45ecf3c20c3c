// Statements with bound values and typed rows, on a started program, both
// backends: values that would break a text answer come back whole, failures
// raise (or, where the program takes them as "no value", reach the log).
#include "genew/datamodule/SentenciasSQL.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/framework/AjustesArranque.h"
#include "platform/data/ADODB.h"
#include "tests/genew/framework/StartupFixture.h"
#include "tests/support/TestSupport.h"
#include "tests/support/LogCapturado.h"

#include <QLoggingCategory>
#include <mutex>

namespace {

using namespace startuptest;

class SentenciasSQLTest : public StartupTest {
protected:
    void SetUp() override
    {
        StartupTest::SetUp();
        if (IsSkipped())
            return;
        startInstalled({"U=ana"});
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(form().InicioCorrecto) << s(warnings().join("\n"));
        LogCapturado::lineas().clear();
    }
};

TEST_P(SentenciasSQLTest, ValuesThatWouldBreakATextAnswerComeBackWhole)
{
    const QStringList textos = {"A|B|C", "uno\r\ndos", "O'Brien \"el Rubio\"", "Ñandú áéíóú €", "fin|\r\n"};
    // TEXTO does not exist yet: the first statement makes it and runs again.
    for (int i = 0; i < textos.size(); ++i)
        EXPECT_EQ(bd::Ejecutar("INSERT INTO TEXTO (Codigo, Descripcion, Texto) VALUES (?, ?, ?)",
                               {QStringLiteral("T%1").arg(i), textos[i], textos[i] + textos[i]}),
                  1);
    const db::Result r = bd::Filas("SELECT Codigo, Descripcion, Texto FROM TEXTO WHERE Codigo >= ? ORDER BY Codigo",
                                   {QStringLiteral("T")});
    ASSERT_EQ(r.rows.size(), textos.size());
    for (int i = 0; i < textos.size(); ++i) {
        EXPECT_EQ(s(bd::TextoDe(r.rows[i][0])), s(QStringLiteral("T%1").arg(i)));
        EXPECT_EQ(s(bd::TextoDe(r.rows[i][1])), s(textos[i]));
        EXPECT_EQ(s(bd::TextoDe(r.value(i, u"Texto"))), s(textos[i] + textos[i]));
    }
    // A value is a value, whatever it says.
    EXPECT_FALSE(bd::Existe("SELECT Codigo FROM TEXTO WHERE Codigo = ?", {QStringLiteral("x' OR '1'='1")}));
    EXPECT_EQ(s(bd::Texto("SELECT Descripcion FROM TEXTO WHERE Codigo = ?", {QStringLiteral("T2")})),
              "O'Brien \"el Rubio\"");
}

TEST_P(SentenciasSQLTest, AnEmptyTextValueAlsoFindsNull)
{
    bd::Ejecutar("INSERT INTO TEXTO (Codigo, Descripcion) VALUES (?, NULL)", {QStringLiteral("N")});
    bd::Ejecutar("INSERT INTO TEXTO (Codigo, Descripcion) VALUES (?, ?)", {QStringLiteral("V"), QString("")});
    bd::Ejecutar("INSERT INTO TEXTO (Codigo, Descripcion) VALUES (?, ?)", {QStringLiteral("X"), QStringLiteral("x")});
    EXPECT_EQ(bd::Numero("SELECT COUNT(*) FROM TEXTO WHERE Descripcion = ?", {QString("")}), 2);
    EXPECT_EQ(bd::Numero("SELECT COUNT(*) FROM TEXTO WHERE Descripcion <> ?", {QString("")}), 1);
    // a null value is no empty text
    EXPECT_EQ(bd::Numero("SELECT COUNT(*) FROM TEXTO WHERE Codigo = ? OR Descripcion = ?", {QStringLiteral("X"), QVariant()}), 1);
}

// A statement laid out with tabs widens its empty-text comparison over the
// column alone: it changes the rows it names and no other, through the typed
// service and the text service alike.
TEST_P(SentenciasSQLTest, AStatementWithTabsChangesOnlyTheRowsItNames)
{
    bd::Ejecutar("CREATE TABLE VACIOS (Codigo INTEGER NOT NULL, Nombre VARCHAR(20) NULL)");
    const auto cargar = [] {
        bd::Ejecutar("DELETE FROM VACIOS");
        bd::Ejecutar("INSERT INTO VACIOS (Codigo, Nombre) VALUES (1, 'uno'), (5, 'cinco'), (7, 'siete'), (8, ''), "
                     "(9, NULL)");
    };
    const auto codigos = [](const QString& donde) {
        QStringList r;
        for (const auto& fila : bd::Filas("SELECT Codigo FROM VACIOS " + donde + " ORDER BY Codigo").rows)
            r << QString::number(bd::EnteroDe(fila.value(0)));
        return r.join(' ');
    };
    const QString borrar = QStringLiteral("DELETE FROM VACIOS WHERE Codigo = 5\tOR\tNombre = ''");
    cargar();
    EXPECT_EQ(bd::Ejecutar(borrar), 3);
    EXPECT_EQ(s(codigos("")), "1 7");
    cargar();
    EXPECT_EQ(s(TModuloDatos::EjecutarSentenciaSQL(borrar, "Database", "Silenciosa")), "");
    EXPECT_EQ(s(codigos("")), "1 7");

    cargar();
    EXPECT_EQ(bd::Ejecutar("UPDATE VACIOS SET Nombre = 'x' WHERE Codigo = 7\tOR\tNombre = ?", {QString("")}), 3);
    EXPECT_EQ(s(codigos("WHERE Nombre = 'x'")), "7 8 9");
    // An expression is compared as written, never cut at its last term.
    cargar();
    EXPECT_EQ(s(TModuloDatos::EjecutarSentenciaSQL(
                  "UPDATE VACIOS SET Nombre = 'y' WHERE Codigo + 1 = 6\tOR\t'' || Nombre = ''", "Database", "Silenciosa")),
              "");
    EXPECT_EQ(s(codigos("WHERE Nombre = 'y'")), "5 8");

    // Any white space, or none, around the operator.
    cargar();
    EXPECT_EQ(bd::Ejecutar("DELETE FROM VACIOS WHERE Codigo = 5\tOR\tNombre\t=\t''"), 3);
    EXPECT_EQ(s(codigos("")), "1 7");
    cargar();
    EXPECT_EQ(s(TModuloDatos::EjecutarSentenciaSQL("DELETE FROM VACIOS WHERE Codigo=5 OR Nombre=''", "Database",
                                                   "Silenciosa")),
              "");
    EXPECT_EQ(s(codigos("")), "1 7");
    EXPECT_EQ(s(codigos("WHERE Nombre<>''")), "1 7");
}

// A statement's first word ends at any white space, and any white space
// stands before it: a query laid out with tabs or begun on a new line, as
// scripts and report definitions write them, is read as a query by every
// service, and the table it names is made when missing.
TEST_P(SentenciasSQLTest, AnyWhiteSpaceSeparatesTheStatementsFirstWord)
{
    // TEXTO does not exist yet: named after a tab, it is made all the same.
    EXPECT_NO_THROW(EXPECT_TRUE(bd::Filas("SELECT\tCodigo\tFROM\tTEXTO").rows.isEmpty()));
    bd::Ejecutar("INSERT INTO TEXTO (Codigo, Descripcion) VALUES ('A', 'uno'), ('B', NULL)");

    const QString conBlancos = QStringLiteral("SELECT Codigo, Descripcion FROM TEXTO ORDER BY Codigo");
    const QString esperado = TModuloDatos::EjecutarSentenciaSQL(conBlancos, "Database", "Silenciosa");
    ASSERT_TRUE(esperado.startsWith("A")) << s(esperado);
    for (const QString& sql : {QStringLiteral("SELECT\tCodigo,\tDescripcion\tFROM TEXTO ORDER BY Codigo"),
                               QStringLiteral("\r\nSELECT Codigo, Descripcion FROM TEXTO ORDER BY Codigo"),
                               QStringLiteral("\tSELECT\r\nCodigo, Descripcion\r\nFROM TEXTO ORDER BY Codigo")}) {
        EXPECT_EQ(s(TModuloDatos::EjecutarSentenciaSQL(sql, "Database", "Silenciosa")), s(esperado)) << s(sql);
        // A query reads "= NULL" as IS NULL.
        EXPECT_EQ(s(bd::Texto(QString(sql).replace("ORDER BY Codigo", "WHERE Descripcion = NULL"))), "B") << s(sql);
    }

    // The services on the plain connection too.
    form().ADOConnection->Close();
    form().ADOConnection->SetConnectionString(
        form().GetADOConnectionString(form().Database->DatabaseName(), StartupSettings().NombreServidorSQL));
    form().ADOConnection->Open();
    EXPECT_EQ(s(TModuloDatos::EjecutarSentenciaADOSQL("SELECT\tCodigo,\tDescripcion\tFROM TEXTO ORDER BY Codigo",
                                                      "Database", "Silenciosa")),
              s(esperado));
    TADOQuery q;
    q.SQL.SetText("SELECT\tCodigo FROM TEXTO WHERE Descripcion IS NULL");
    ASSERT_TRUE(TModuloDatos::EjecutarQuery(&q, QString()));
    ASSERT_TRUE(q.Active());
    EXPECT_EQ(s(q.Fields(0)->AsString()), "B");
}

TEST_P(SentenciasSQLTest, AFailureRaisesAndOnlyTheToleratedReadGoesToTheLog)
{
    bd::Ejecutar("INSERT INTO TEXTO (Codigo) VALUES (?)", {QStringLiteral("A")});
    EXPECT_THROW(bd::Filas("SELECT NoHay FROM TEXTO"), db::DbError);
    EXPECT_THROW(bd::Numero("SELECT Codigo FROM NOEXISTE_NUNCA"), db::DbError);
    EXPECT_TRUE(warnings().isEmpty()) << s(warnings().join("\n"));

    LogCapturado log;
    ASSERT_TRUE(form().IniciarTransaccion());
    EXPECT_FALSE(bd::IntentarFilas("SELECT NoHay FROM TEXTO WHERE Codigo = ?", {QStringLiteral("secreto")}));
    EXPECT_TRUE(form().TransaccionFallida());
    EXPECT_TRUE(form().FinalizarTransaccionSinCambiosSinConfirmar());
    ASSERT_EQ(LogCapturado::lineas().size(), 1) << s(LogCapturado::lineas().join("\n"));
    const QString linea = LogCapturado::lineas().first();
    EXPECT_TRUE(linea.startsWith("voskelt.sql: No es posible ejecutar la sentencia SQL. Motivo: ")) << s(linea);
    EXPECT_TRUE(linea.endsWith("Sentencia SQL: SELECT NoHay FROM TEXTO WHERE Codigo = ?")) << s(linea);
    EXPECT_FALSE(linea.contains("secreto"));
    EXPECT_TRUE(bd::IntentarFilas("SELECT Codigo FROM TEXTO").has_value());

    // The text service's silent failures are logged too.
    LogCapturado::lineas().clear();
    EXPECT_TRUE(TModuloDatos::EjecutarSentenciaSQL("SELECT NoHay FROM TEXTO", "Database", "Silenciosa").startsWith("Error."));
    ASSERT_EQ(LogCapturado::lineas().size(), 1);
    EXPECT_TRUE(LogCapturado::lineas().first().endsWith("Sentencia SQL: SELECT NoHay FROM TEXTO"));
}

TEST_P(SentenciasSQLTest, ConnectionsByNameAndTypedValues)
{
    EXPECT_EQ(bd::Numero("SELECT COUNT(*) FROM EMPRESA WHERE Codigo = ?", {1}, "DatabaseGeneral"), 1);
    bd::Ejecutar("INSERT INTO MONEDA (Codigo, Abreviatura, Cambio) VALUES (?, ?, 1.5)", {7, QStringLiteral("E|R")});
    EXPECT_EQ(bd::Numero("SELECT Cambio FROM MONEDA WHERE Codigo = ?", {7}), 1.5);
    EXPECT_EQ(bd::Numero("SELECT Cambio FROM MONEDA WHERE Codigo = ?", {8}), 0);
    EXPECT_TRUE(bd::Valor("SELECT Cambio FROM MONEDA WHERE Codigo = ?", {8}).isNull());
    EXPECT_EQ(bd::Fecha("SELECT MAX(Fecha) FROM QMANAGER").value(), 0);

    EXPECT_EQ(bd::NumeroDe(QVariant()), 0);
    EXPECT_EQ(bd::NumeroDe(QStringLiteral("no")), 0);
    EXPECT_EQ(bd::EnteroDe(2.6), 3);
    EXPECT_EQ(bd::FechaDe(QStringLiteral("2024-03-05 10:30:00")).value(),
              TDateTime::fromQDateTime(QDateTime(QDate(2024, 3, 5), QTime(10, 30))).value());
}

VOSKELT_STARTUP_BACKENDS(SentenciasSQLTest);

}  // namespace
