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

    // The table VACIOS with the given rows alone.
    void cargarVacios(const QString& filas)
    {
        if (!hayVacios)
            bd::Ejecutar("CREATE TABLE VACIOS (Codigo INTEGER NOT NULL, Nombre VARCHAR(20) NULL, "
                         "Alias VARCHAR(20) NULL, Nota VARCHAR(20) NULL)");
        hayVacios = true;
        bd::Ejecutar("DELETE FROM VACIOS");
        bd::Ejecutar("INSERT INTO VACIOS (Codigo, Nombre, Alias) VALUES " + filas);
    }
    // The codes of the rows of VACIOS that the condition finds, in order.
    static QString codigos(const QString& donde = QString())
    {
        QStringList r;
        for (const auto& fila : bd::Filas("SELECT Codigo FROM VACIOS " + donde + " ORDER BY Codigo").rows)
            r << QString::number(bd::EnteroDe(fila.value(0)));
        return r.join(' ');
    }

private:
    bool hayVacios = false;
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
    const auto cargar = [this] {
        cargarVacios("(1, 'uno', NULL), (5, 'cinco', NULL), (7, 'siete', NULL), (8, '', NULL), (9, NULL, NULL)");
    };
    const QString borrar = QStringLiteral("DELETE FROM VACIOS WHERE Codigo = 5\tOR\tNombre = ''");
    cargar();
    EXPECT_EQ(bd::Ejecutar(borrar), 3);
    EXPECT_EQ(s(codigos()), "1 7");
    cargar();
    EXPECT_EQ(s(TModuloDatos::EjecutarSentenciaSQL(borrar, "Database", "Silenciosa")), "");
    EXPECT_EQ(s(codigos()), "1 7");

    cargar();
    EXPECT_EQ(bd::Ejecutar("UPDATE VACIOS SET Nombre = 'x' WHERE Codigo = 7\tOR\tNombre = ?", {QString("")}), 3);
    EXPECT_EQ(s(codigos("WHERE Nombre = 'x'")), "7 8 9");
    // An expression is compared as written, never cut at its last term.
    cargar();
    EXPECT_EQ(s(TModuloDatos::EjecutarSentenciaSQL(
                  "UPDATE VACIOS SET Nombre = 'y' WHERE Codigo + 1 = 6\tOR\t'' || Nombre = ''", "Database", "Silenciosa")),
              "");
    EXPECT_EQ(s(codigos("WHERE Nombre = 'y'")), "5 8");

    // Any white space on both sides of the operator; without it the
    // comparison is the statement's own to make, as written.
    cargar();
    EXPECT_EQ(bd::Ejecutar("DELETE FROM VACIOS WHERE Codigo = 5\tOR\tNombre\r\n=\t''"), 3);
    EXPECT_EQ(s(codigos()), "1 7");
    cargar();
    EXPECT_EQ(s(TModuloDatos::EjecutarSentenciaSQL("DELETE FROM VACIOS WHERE Codigo=5 OR Nombre=''", "Database",
                                                   "Silenciosa")),
              "");
    EXPECT_EQ(s(codigos()), "1 7 9");
}

// A comparison with the empty text written without white space around its
// operator ("RTRIM(Alias)=''") is compared as written and leaves the
// widening of those beside it alone; an assignment of a SET list stays an
// assignment after a subquery's WHERE, and an empty text that only begins
// the right side is compared as written. Every statement finds, and every
// write changes, the rows it names, through the typed service and the text
// service alike.
TEST_P(SentenciasSQLTest, AComparisonWithoutBlanksLeavesTheWideningBesideIt)
{
    const QString filas = QStringLiteral("(1, NULL, ''), (2, '', ''), (3, 'x', ''), (4, NULL, 'a'), (5, NULL, NULL)");
    cargarVacios(filas);
    const auto texto = [](const QString& sql) {
        return TModuloDatos::EjecutarSentenciaSQL(sql, "Database", "Silenciosa")
            .replace(QLatin1String("\r\n"), QLatin1String(" "))
            .trimmed();
    };
    struct Consulta {
        const char* donde;
        const char* filas;
    };
    const Consulta consultas[] = {
        {"WHERE RTRIM(Alias)='' AND Nombre = ''", "1 2"},
        {"WHERE ISNULL(Alias,'')='' AND Nombre = ''", "1 2 5"},
        {"WHERE UPPER(Alias)<>'' AND Nombre = ''", "4"},
        {"WHERE Alias+''<>'' AND Nombre\t=\t''", "4"},
        {"WHERE Nombre='' + Alias", "2"},
        {"WHERE Nombre = '' + Alias", "2"},
    };
    for (const Consulta& c : consultas) {
        const QString sql = "SELECT Codigo FROM VACIOS " + QString(c.donde) + " ORDER BY Codigo";
        EXPECT_NO_THROW(EXPECT_EQ(s(codigos(c.donde)), c.filas) << c.donde);
        EXPECT_EQ(s(texto(sql)), c.filas) << c.donde;
    }

    EXPECT_EQ(s(texto("DELETE FROM VACIOS WHERE RTRIM(Alias)='' AND Nombre = ''")), "");
    EXPECT_EQ(s(codigos()), "3 4 5");
    cargarVacios(filas);
    EXPECT_EQ(bd::Ejecutar("DELETE FROM VACIOS WHERE ISNULL(Alias,'')='' AND Nombre = ?", {QString("")}), 3);
    EXPECT_EQ(s(codigos()), "3 4");
    cargarVacios(filas);
    EXPECT_EQ(s(texto("UPDATE VACIOS SET Nota = 'u' WHERE UPPER(Alias)<>'' AND Nombre = ''")), "");
    EXPECT_EQ(bd::Ejecutar("UPDATE VACIOS SET Nota = Nota + 'v' WHERE Alias+''<>'' AND Nombre = ?", {QString("")}), 1);
    EXPECT_EQ(s(codigos("WHERE Nota = 'uv'")), "4");

    // An assignment after a subquery's WHERE, with or without blanks.
    const auto asignado = [] {
        const db::Result r = bd::Filas("SELECT Nombre, Nota FROM VACIOS WHERE Codigo = 3");
        return r.rows.size() == 1 && r.rows[0][0].toString() == "" && !r.rows[0][0].isNull() &&
               r.rows[0][1].toString() == "a";
    };
    for (const char* asignacion : {"Nombre=''", "Nombre = ''", "Nombre\t=\t''"}) {
        cargarVacios(filas);
        EXPECT_EQ(s(texto("UPDATE VACIOS SET Nota = (SELECT MAX(V.Alias) FROM VACIOS V WHERE V.Codigo = 4), " +
                          QString(asignacion) + " WHERE Codigo = 3")),
                  "")
            << asignacion;
        EXPECT_TRUE(asignado()) << asignacion;
    }
    for (const char* asignacion : {"Nombre=?", "Nombre = ?"}) {
        cargarVacios(filas);
        EXPECT_NO_THROW(EXPECT_EQ(bd::Ejecutar("UPDATE VACIOS SET Nota = (SELECT MAX(V.Alias) FROM VACIOS V WHERE "
                                               "V.Codigo = ?), " + QString(asignacion) + " WHERE Codigo = ?",
                                               {4, QString(""), 3}),
                                  1))
            << asignacion;
        EXPECT_TRUE(asignado()) << asignacion;
    }

    // An assignment written without blanks before the WHERE leaves its
    // comparison widened.
    cargarVacios(filas);
    EXPECT_EQ(s(texto("UPDATE VACIOS SET Nota='' WHERE Nombre = ''")), "");
    EXPECT_EQ(s(codigos("WHERE Nota IS NOT NULL")), "1 2 4 5");
    cargarVacios(filas);
    EXPECT_EQ(bd::Ejecutar("UPDATE VACIOS SET Nota=? WHERE Nombre = ?", {QString(""), QString("")}), 4);
    EXPECT_EQ(s(codigos("WHERE Nota IS NOT NULL")), "1 2 4 5");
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
