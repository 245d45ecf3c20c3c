// The description of the SQL functions the installation gives the model:
// every example it shows runs, through the model's own path, on both
// backends and gives the value it states.
#include "genew/ai/ConsultaIA.h"
#include "tests/platform/db/DbTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QFile>

namespace {

struct Ejemplo {
    QString sql;
    QString valor;
};

// Reads the examples from the lines that start with the nine characters of the prefix. In
// "Ejemplo: SELECT 1 => 1" the arrow is at 17, so the statement is 8 characters from 9 and the
// value starts at 21. A file that does not open gives an empty list.
QList<Ejemplo> Ejemplos()
{
    QFile f(testsupport::sourceDir() + "/data/DBFUNCS.TXT");
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QList<Ejemplo> l;
    for (const QString& linea : QString::fromUtf8(f.readAll()).split('\n')) {
        if (!linea.startsWith("Ejemplo: "))
            continue;
        // The last arrow splits the line, so an earlier one may be part of the statement; without
        // an arrow the expected value is empty.
        const qsizetype flecha = linea.lastIndexOf(" => ");
        l << Ejemplo{linea.mid(9, flecha - 9).trimmed(), flecha < 0 ? QString() : linea.mid(flecha + 4).trimmed()};
    }
    return l;
}

class ShippedFunctions : public dbtest::DbTest {};

TEST_P(ShippedFunctions, EveryExampleRunsAndGivesItsValue)
{
    m_db->exec("CREATE TABLE dbo.SERIE (Codigo INTEGER DEFAULT 0, Descripcion VARCHAR(40) DEFAULT '' NULL, "
               "NumeroDigitos SMALLINT DEFAULT 0 NULL, Funcion VARCHAR(30) DEFAULT '' NULL, "
               "CONSTRAINT SERIE_Clave1 PRIMARY KEY (Codigo))");
    m_db->exec("INSERT INTO SERIE (Codigo, NumeroDigitos, Funcion) VALUES (7, 5, 'Pedidos')");
    m_db->exec("CREATE TABLE dbo.COMPONEN (CodigoArticulo VARCHAR(20) DEFAULT '', CodigoRuta VARCHAR(20) DEFAULT '', "
               "NumeroSecuencia SMALLINT DEFAULT 0, CodigoComponente VARCHAR(20) DEFAULT '', "
               "CodigoRutaComponente VARCHAR(20) DEFAULT '', Cantidad DECIMAL(28,8) DEFAULT 0 NULL, "
               "Tipo VARCHAR(20) DEFAULT '' NULL, NumeroOperacion SMALLINT DEFAULT 0 NULL)");
    // The rows form a structure of two levels: A1 takes 2 of B and 1 of C, and each B takes 3 of
    // D, so one A1 needs 6 of D.
    for (const char* sql : {"INSERT INTO COMPONEN (CodigoArticulo, CodigoRuta, NumeroSecuencia, CodigoComponente, "
                            "CodigoRutaComponente, Cantidad, Tipo) VALUES ('A1', '1', 1, 'B', '1', 2, 'Conjunto')",
                            "INSERT INTO COMPONEN (CodigoArticulo, CodigoRuta, NumeroSecuencia, CodigoComponente, "
                            "CodigoRutaComponente, Cantidad, Tipo) VALUES ('A1', '1', 2, 'C', '', 1, 'Pieza')",
                            "INSERT INTO COMPONEN (CodigoArticulo, CodigoRuta, NumeroSecuencia, CodigoComponente, "
                            "CodigoRutaComponente, Cantidad, Tipo) VALUES ('B', '1', 1, 'D', '', 3, 'Pieza')"})
        m_db->exec(QString::fromLatin1(sql));
    PermisosConsultaIA permisos;
    permisos.BaseDatos = m_dbName;
    const QList<Ejemplo> ejemplos = Ejemplos();
    // An unreadable file, or one without examples, would otherwise pass with nothing checked.
    ASSERT_FALSE(ejemplos.isEmpty());
    for (const Ejemplo& e : ejemplos) {
        const QString r = EjecutarConsultaIA(*m_db, e.sql, permisos);
        // The answer is compared whole, with its heading line; a mismatch names the statement and
        // the loop goes on to the next example.
        EXPECT_EQ(r.toStdString(), ("Resultado\r\n" + e.valor).toStdString()) << e.sql.toStdString();
    }
}

VOSKELT_DB_BACKENDS(ShippedFunctions);

}  // namespace
