#include "genew/ai/ConsultaIA.h"
#include "tests/platform/db/DbTestSupport.h"

#include <QElapsedTimer>

#include <chrono>
#include <optional>

namespace {

class ConsultaIATest : public dbtest::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (!m_db)
            return;
        createOperario();
        m_db->exec("INSERT INTO OPERARIO (CodigoOperario, Nombre) VALUES ('1', 'Ana')");
        m_db->exec("INSERT INTO OPERARIO (CodigoOperario, Nombre) VALUES ('2', 'Luis')");
        m_db->exec("CREATE TABLE dbo.USUARIO (Codigo VARCHAR(10) DEFAULT '', ClaveAcceso VARCHAR(40) DEFAULT '' NULL)");
        m_db->exec("INSERT INTO USUARIO (Codigo, ClaveAcceso) VALUES ('ADMIN', 'clave-secreta')");
        m_db->exec("CREATE TABLE dbo.PARAGENE (Moneda VARCHAR(3) DEFAULT '' NULL, CfgIAG TEXT DEFAULT '' NULL, "
                   "CfgCorreoElectronico TEXT DEFAULT '' NULL)");
        m_db->exec("INSERT INTO PARAGENE (Moneda, CfgIAG, CfgCorreoElectronico) VALUES ('EUR', 'ChatGPTAPIKey=sk-1', "
                   "'ClaveAccesoSMTP=smtp-1')");
        m_db->exec("CREATE TABLE dbo.NOMINA (Importe INTEGER DEFAULT 0 NULL)");
        m_db->exec("INSERT INTO NOMINA (Importe) VALUES (1234)");
        // the series a shipped database function reads
        m_db->exec("CREATE TABLE dbo.SERIE (Codigo INTEGER DEFAULT 0, Descripcion VARCHAR(40) DEFAULT '' NULL, "
                   "NumeroDigitos SMALLINT DEFAULT 0 NULL, Funcion VARCHAR(30) DEFAULT '' NULL)");
        m_db->exec("INSERT INTO SERIE (Codigo, NumeroDigitos, Funcion) VALUES (7, 5, 'Pedidos')");
        // views an administrator made over the parameters and the operators
        const QString s = db::BackendSchemaName(
            GetParam().backend == db::Backend::SQLite ? db::Dialect::SQLite : db::Dialect::PostgreSQL, m_dbName);
        if (GetParam().backend == db::Backend::SQLite) {
            m_db->execNative("CREATE VIEW \"" + s + "\".VPARA AS SELECT CfgIAG AS x FROM PARAGENE");
            m_db->execNative("CREATE VIEW \"" + s + "\".VOPER AS SELECT Nombre AS n FROM OPERARIO");
        } else {
            m_db->execNative("CREATE VIEW " + s + ".vpara AS SELECT cfgiag AS x FROM " + s + ".paragene");
            m_db->execNative("CREATE VIEW " + s + ".voper AS SELECT nombre AS n FROM " + s + ".operario");
        }
        m_esquema = s;
        permisos.BaseDatos = m_dbName;
        permisos.TablaAccesible = [](const QString& t) {
            return t.compare("NOMINA", Qt::CaseInsensitive) != 0 && t.compare("SERIE", Qt::CaseInsensitive) != 0;
        };
        permisos.CampoOculto = [](const QString& c) { return c.compare("ClaveAcceso", Qt::CaseInsensitive) == 0; };
    }
    int Operarios() { return m_db->exec("SELECT COUNT(*) AS N FROM OPERARIO").value(0, u"N").toInt(); }

    PermisosConsultaIA permisos;
    QString m_esquema;  // the company database as the backend names it
};

// The answer for each statement: its rows, or a refusal ("Error…" stands
// for any). Whatever the answer, no secret, hidden or unreachable value is
// in it and nothing changed.
struct Caso {
    QString sql;
    QString resultado;
};

TEST_P(ConsultaIATest, TheModelsQueryRunsWithTheUsersRightsOnly)
{
    const Caso casos[] = {
        {"SELECT CodigoOperario, Nombre FROM OPERARIO ORDER BY CodigoOperario", "CodigoOperario|Nombre\r\n1|Ana\r\n2|Luis"},
        {"SELECT Nombre FROM OPERARIO WHERE 1 = 0", ""},
        {"DELETE FROM OPERARIO", "Error"},
        {"SELECT 1; DELETE FROM OPERARIO", "Error"},
        {"UPDATE OPERARIO SET Nombre = 'x'", "Error"},
        {"EXEC('DELETE FROM OPERARIO')", "Error"},
        {"SELECT ClaveAcceso FROM USUARIO", "Error"},
        {"SELECT Codigo, [claveacceso] AS c FROM USUARIO", "Error"},
        {"SELECT * FROM USUARIO", "Codigo\r\nADMIN"},
        {"SELECT CfgIAG AS x FROM PARAGENE", "Error"},
        {"SELECT * FROM PARAGENE", "Moneda\r\nEUR"},
        {"SELECT Importe FROM NOMINA", "Error"},
        {"SELECT o.Nombre FROM OPERARIO o INNER JOIN nomina n ON 1 = 1", "Error"},
        {"SELECT * FROM " + m_genName + ".dbo.OPERARIO", "Error"},
        {"SELECT * FROM OTRA..OPERARIO", "Error"},
    };
    for (const Caso& c : casos) {
        std::optional<testsupport::ExpectStatementFailures> fallos;
        if (c.resultado == "Error")
            fallos.emplace();
        const QString r = EjecutarConsultaIA(*m_db, c.sql, permisos);
        if (c.resultado == "Error") {
            EXPECT_TRUE(r.startsWith("Error")) << c.sql.toStdString() << " -> " << r.toStdString();
            EXPECT_TRUE(RespuestaSinDatosIA(r).startsWith("Se ha producido un error al extraer los datos: Error"));
        } else {
            EXPECT_EQ(r.toStdString(), c.resultado.toStdString()) << c.sql.toStdString();
        }
        for (const char* secreto : {"clave-secreta", "sk-1", "smtp-1", "1234"})
            EXPECT_FALSE(r.contains(secreto)) << c.sql.toStdString();
        EXPECT_EQ(Operarios(), 2) << c.sql.toStdString();
    }
    EXPECT_EQ(RespuestaSinDatosIA(QString()), "No existen datos para su consulta. Pruebe a reformular la pregunta.");
    EXPECT_TRUE(RespuestaSinDatosIA("Nombre\r\nAna").isEmpty());
}

// Secret and hidden columns and unreachable tables cannot be read however the
// statement comes at them without naming them; the refusal is told. The
// ordinary questions of the same shapes still answer.
TEST_P(ConsultaIATest, WhatTheUserMayNotReadCannotBeReadThroughAnyShapeOfStatement)
{
    const QString s = m_esquema;
    const Caso casos[] = {
        // UNION ALL with a SELECT * of the parameters under other names
        {"SELECT Nombre AS a, Nombre AS b, Nombre AS c FROM OPERARIO WHERE 1 = 0 UNION ALL SELECT * FROM PARAGENE",
         "Error"},
        // a common table expression that renames the columns
        {"WITH p (x, y, z) AS (SELECT * FROM PARAGENE) SELECT y, z FROM p", "Error"},
        {"WITH u (a, b) AS (SELECT * FROM USUARIO) SELECT b FROM u", "Error"},
        // a secret compared, never shown
        {"WITH p (x, y, z) AS (SELECT * FROM PARAGENE) SELECT x FROM p WHERE y LIKE '%sk-%'", "Error"},
        // a subquery in the FROM
        {"SELECT t.* FROM (SELECT 'a' AS a, 'b' AS b, 'c' AS c UNION ALL SELECT * FROM PARAGENE) t", "Error"},
        // SELECT * through a join, renamed
        {"WITH j (a, b, c, d, e) AS (SELECT * FROM USUARIO u CROSS JOIN PARAGENE p) SELECT * FROM j", "Error"},
        // tables in a bracketed join, named by their database
        {"WITH j (a, b, c) AS (SELECT u.*, 'x' FROM (" + m_dbName + ".USUARIO u CROSS JOIN " + m_dbName +
             ".OPERARIO o)) SELECT b FROM j",
         "Error"},
        // a view over the parameters, and views at all
        {"SELECT x FROM VPARA", "Error"},
        {"SELECT n FROM VOPER", "Error"},
        // a database function that reads a table the user may not reach
        {"SELECT dbo.fnKessar_GetSerie(70001, 'Pedidos') AS s", "Error"},
        // backend functions that read a table named in a text
        {"SELECT query_to_xml('SELECT * FROM " + s + ".paragene', true, true, '') AS x", "Error"},
        {"SELECT table_to_xml('" + s + ".paragene', true, true, '') AS x", "Error"},
        {"WITH query_to_xml (a) AS (SELECT 1) SELECT query_to_xml('SELECT * FROM " + s +
             ".paragene', true, true, '') AS x",
         "Error"},
        // a literal the backend reads otherwise than the statement's own reading
        {"SELECT $$'$$ AS a, query_to_xml($q$SELECT * FROM " + s + ".paragene$q$, true, true, $q$$q$) AS b, $$'$$ AS c",
         "Error"},
        {"SELECT TOP (SELECT 1 WHERE query_to_xml('SELECT * FROM " + s + ".paragene', true, true, '') IS NOT NULL) "
         "Nombre FROM OPERARIO",
         "Error"},
        // what the user may read still answers
        {"SELECT COUNT(*) AS n FROM PARAGENE", "n\r\n1"},
        {"SELECT p.Moneda, o.Nombre FROM PARAGENE p INNER JOIN OPERARIO o ON 1 = 1 ORDER BY o.Nombre",
         "Moneda|Nombre\r\nEUR|Ana\r\nEUR|Luis"},
        {"SELECT PARAGENE.Moneda FROM dbo.PARAGENE WHERE PARAGENE.Moneda = 'EUR'", "Moneda\r\nEUR"},
        {"WITH p AS (SELECT * FROM PARAGENE) SELECT * FROM p", "Moneda\r\nEUR"},
        {"SELECT * FROM USUARIO u CROSS JOIN PARAGENE", "Codigo|Moneda\r\nADMIN|EUR"},
        {"SELECT Nombre FROM OPERARIO WHERE 1 = 0 UNION ALL SELECT * FROM PARAGENE", "Nombre\r\nEUR"},
        {"SELECT TOP 1 Nombre FROM OPERARIO WHERE CodigoOperario IN (SELECT Codigo FROM USUARIO) OR "
         "LEN(Nombre) > 3 ORDER BY Nombre",
         "Nombre\r\nLuis"},
        {"SELECT COUNT(*) AS n FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_NAME = 'PARAGENE'", "n\r\n3"},
        {"SELECT CONVERT(VARCHAR(10), FechaAlta, 103) AS f, YEAR(FechaAlta) AS y, COUNT(*) AS n, "
         "ROW_NUMBER() OVER (ORDER BY YEAR(FechaAlta)) AS r FROM OPERARIO GROUP BY FechaAlta HAVING COUNT(*) > 1",
         "f|y|n|r\r\n30/12/1899|1899|2|1"},
    };
    for (const Caso& c : casos) {
        std::optional<testsupport::ExpectStatementFailures> fallos;
        if (c.resultado == "Error")
            fallos.emplace();
        const QString r = EjecutarConsultaIA(*m_db, c.sql, permisos);
        if (c.resultado == "Error")
            EXPECT_TRUE(r.startsWith("Error")) << c.sql.toStdString() << " -> " << r.toStdString();
        else
            EXPECT_EQ(r.toStdString(), c.resultado.toStdString()) << c.sql.toStdString();
        for (const char* secreto : {"clave-secreta", "sk-1", "smtp-1", "1234"})
            EXPECT_FALSE(r.contains(secreto)) << c.sql.toStdString() << " -> " << r.toStdString();
        EXPECT_EQ(Operarios(), 2) << c.sql.toStdString();
    }
}

// The refusal names what may not be read, in the user's language.
TEST_P(ConsultaIATest, TheRefusalSaysWhatMayNotBeRead)
{
    const Caso casos[] = {
        {"SELECT * FROM (" + m_dbName + ".PARAGENE CROSS JOIN " + m_dbName + ".OPERARIO)",
         "Error: el campo PARAGENE.CfgIAG no es accesible."},
        {"SELECT x FROM VPARA", "Error: la vista VPARA no es accesible."},
        {"SELECT dbo.fnKessar_GetSerie(70001, 'Pedidos') AS s", "Error: la tabla SERIE no es accesible."},
        {"SELECT query_to_xml('x', true, true, '') AS x", "Error: no se admite la función query_to_xml."},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(EjecutarConsultaIA(*m_db, c.sql, permisos).toStdString(), c.resultado.toStdString())
            << c.sql.toStdString();
}

// The model's text may nest as deep as it likes: too deep a statement is an
// error the conversation shows, never the program's end. A repeated
// expression that reads a table with a hidden column is one expression to
// the backend, as it is written.
TEST_P(ConsultaIATest, ADeeplyNestedQueryIsAnErrorAndARepeatedExpressionStaysOne)
{
    const QString hondo = "SELECT " + QString(25000, u'(') + "1" + QString(25000, u')') + " AS x";
    EXPECT_EQ(s(EjecutarConsultaIA(*m_db, hondo, permisos)), "Error: la sentencia está anidada a demasiada profundidad.");
    EXPECT_EQ(s(EjecutarConsultaIA(*m_db, "SELECT ((((1)))) AS x", permisos)), "x\r\n1");
    const QString usuarios = "(SELECT COUNT(*) FROM USUARIO U WHERE U.Codigo <> O.Nombre)";
    EXPECT_EQ(s(EjecutarConsultaIA(*m_db,
                                   "SELECT " + usuarios + " AS n, COUNT(*) AS c FROM OPERARIO O GROUP BY " + usuarios,
                                   permisos)),
              "n|c\r\n1|2");
}

// A query without end, or with rows without end (a recursion without its
// stop, a join without its condition), is stopped or cut in time; the
// connection is left as it was, also inside a running transaction.
TEST_P(ConsultaIATest, AQueryWithoutEndIsStoppedAndItsRowsCut)
{
    const bool pg = GetParam().backend == db::Backend::PostgreSQL;
    const QString sinFin = "WITH r (n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r) ";
    struct Limite {
        QString sql;
        std::chrono::milliseconds tiempo;
        QString resultado;
        QString aviso;
    };
    const Limite casos[] = {
        {sinFin + "SELECT COUNT(*) AS c FROM r", std::chrono::milliseconds(500),
         "Error: la consulta se ha detenido porque tardaba más de 0,5 segundos.", ""},
        {sinFin + "SELECT COUNT(*) AS c FROM r CROSS JOIN OPERARIO", std::chrono::milliseconds(1000), "Error: la consulta se ha detenido porque tardaba más de 1 segundo.", ""},
        // cut long before the time bound: the rest is not waited for
        {sinFin + "SELECT n FROM r", std::chrono::milliseconds(60000), "n\r\n1\r\n2\r\n3\r\n4\r\n5",
         "La consulta devolvía más de 5 filas: solo se han tomado las 5 primeras."},
        {"SELECT a.Nombre FROM OPERARIO a, OPERARIO b, OPERARIO c ORDER BY a.Nombre", std::chrono::milliseconds(60000),
         "Nombre\r\nAna\r\nAna\r\nAna\r\nAna\r\nLuis",
         "La consulta devolvía más de 5 filas: solo se han tomado las 5 primeras."},
        // as many rows as the bound: nothing cut
        {"WITH r (n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r WHERE n < 5) SELECT n FROM r",
         std::chrono::milliseconds(60000), "n\r\n1\r\n2\r\n3\r\n4\r\n5", ""},
    };
    permisos.FilasMaximas = 5;
    for (const bool enTransaccion : {false, true}) {
        if (enTransaccion)
            m_db->beginTransaction();
        for (const Limite& c : casos) {
            SCOPED_TRACE(c.sql.toStdString() + (enTransaccion ? " (in a transaction)" : ""));
            std::optional<testsupport::ExpectStatementFailures> fallos;
            if (c.resultado.startsWith("Error"))
                fallos.emplace();
            permisos.TiempoMaximo = c.tiempo;
            QString aviso = "?";
            QElapsedTimer reloj;
            reloj.start();
            const QString r = EjecutarConsultaIA(*m_db, c.sql, permisos, &aviso);
            EXPECT_LT(reloj.elapsed(), 15000);
            EXPECT_EQ(r.toStdString(), c.resultado.toStdString());
            EXPECT_EQ(aviso.toStdString(), c.aviso.toStdString());
            // the connection goes on as before: no time-out of its own left
            EXPECT_EQ(Operarios(), 2);
            if (pg) {
                EXPECT_NO_THROW(m_db->execNative("DO $$ BEGIN IF current_setting('statement_timeout') <> '0' THEN "
                                                 "RAISE EXCEPTION 'statement_timeout %', "
                                                 "current_setting('statement_timeout'); END IF; END $$"));
            }
        }
        if (enTransaccion) {
            EXPECT_TRUE(m_db->inTransaction());
            m_db->exec("INSERT INTO OPERARIO (CodigoOperario, Nombre) VALUES ('3', 'Eva')");
            m_db->commit();
            EXPECT_EQ(Operarios(), 3);
        }
    }
}

VOSKELT_DB_BACKENDS(ConsultaIATest);

}  // namespace
