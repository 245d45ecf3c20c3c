// Stored texts, the incident log and the dashboard's hand-off file on a real
// installation, both backends.
#include "genew/helpers/Enmascarado.h"
#include "genew/framework/TfGENEINIC.h"
#include "tests/genew/datamodule/DataModuleFixture.h"

#include <QFile>
#include <QFileInfo>

namespace {

using namespace datamoduletest;

class IncidentsTest : public CreatedModuleTest {};

TEST_P(IncidentsTest, IncidentsAreNumberedFromOneUnlessCaptureIsOff)
{
    // Emptying the table first is what lets the query below expect exactly the numbers 1 and 2,
    // whatever rows the installation started with.
    run("DELETE FROM INCAPLIC", "DatabaseGeneral");
    QObject emisor;
    emisor.setObjectName("pbCalcular");
    m().GeneracionIncidenciaAplicacion("Fallo al calcular", "Bono 7", &emisor);
    m().GeneracionIncidenciaAplicacion("Otro fallo", "", nullptr);
    // The helper joins columns with "|" and rows with a line break, so the second row ends in "|"
    // because its conditions were passed empty.
    EXPECT_EQ(s(sql("SELECT NumeroIncidencia, CodigoEmpresa, Condiciones FROM INCAPLIC ORDER BY 1", "DatabaseGeneral")),
              "1|1|Bono 7\r\n2|1|");
    const QString d = sql("SELECT Descripcion FROM INCAPLIC WHERE NumeroIncidencia = 1", "DatabaseGeneral");
    EXPECT_TRUE(d.startsWith("Fallo al calcular")) << s(d);
    // The sender is written as its object name and its class, here "pbCalcular = QObject"; the
    // second call above passes nullptr and is still recorded.
    EXPECT_TRUE(d.contains("Sender: pbCalcular = QObject")) << s(d);
    form().NivelCapturaIncidencias = "Ninguno";
    // The level is lowered only after two incidents are stored, so a count still at 2 shows that
    // this call added no row.
    m().GeneracionIncidenciaAplicacion("No se guarda", "", nullptr);
    EXPECT_EQ(s(sql("SELECT COUNT(*) FROM INCAPLIC", "DatabaseGeneral")), "2");
    EXPECT_TRUE(warnings().isEmpty()) << s(warnings().join("\n"));
}

TEST_P(IncidentsTest, StoredTextsAndTemplates)
{
    run("INSERT INTO TEXTO (Codigo, Descripcion, Tipo, Texto) VALUES ('SALUDO', 'Saludo', 'Normal', 'Hola' + CHAR(13) + "
        "CHAR(10) + 'y adiós')");
    EXPECT_EQ(s(m().GetTextoFromTEXTO("SALUDO")), "Hola\r\ny adiós");
}

TEST_P(IncidentsTest, TheDashboardHandOffIsTheUsersAlone)
{
    form().CodigoUsuarioActual = "ana";
    form().ClaveUsuarioActual = "secreta";
    const QString ruta = m().EscribirArchivoDashboardQB("Panel=Ventas\r\nAnio=2026");
    EXPECT_TRUE(QFileInfo(ruta).fileName().startsWith("QB_"));
    EXPECT_TRUE(ruta.endsWith(".TMP"));
    // The file carries the user's access key, so the group and other bits are masked out of the
    // permissions and none of them may be set.
    EXPECT_EQ(QFile::permissions(ruta) & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup |
                                          QFileDevice::WriteOther),
              QFileDevice::Permissions());
    QFile f(ruta);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Three lines about the user and the company come before the caller's text, and the key goes
    // in encrypted. The text gains a closing line break that the argument did not have.
    EXPECT_EQ(s(QString::fromUtf8(f.readAll())), s("__CodigoUsuario=ana\r\n__ClaveAcceso=" + EncriptarTextoQZL("secreta") +
                                                   "\r\n__CodigoEmpresa=1\r\nPanel=Ventas\r\nAnio=2026\r\n"));
    QFile::remove(ruta);
}

VOSKELT_DATAMODULE_BACKENDS(IncidentsTest);

}  // namespace
