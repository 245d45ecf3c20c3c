#include "genew/ai/ConsultaIA.h"
#include "tests/platform/db/DbTestSupport.h"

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
        permisos.BaseDatos = m_dbName;
        permisos.TablaAccesible = [](const QString& t) { return t.compare("NOMINA", Qt::CaseInsensitive) != 0; };
        permisos.CampoOculto = [](const QString& c) { return c.compare("ClaveAcceso", Qt::CaseInsensitive) == 0; };
    }
    int Operarios() { return m_db->exec("SELECT COUNT(*) AS N FROM OPERARIO").value(0, u"N").toInt(); }

    PermisosConsultaIA permisos;
};

TEST_P(ConsultaIATest, TheModelsQueryRunsWithTheUsersRightsOnly)
{
    struct Caso {
        QString sql;
        QString resultado;  // "Error…" stands for any refusal
    } casos[] = {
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

VOSKELT_DB_BACKENDS(ConsultaIATest);

}  // namespace
