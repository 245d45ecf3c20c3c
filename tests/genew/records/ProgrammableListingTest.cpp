// The programmable listing: the column widths of its layout, the service
// that lists any open dataset (checks, title, columns, totals) into a PDF.
#include "genew/datamodule/ListadoProgramable.h"
#include "genew/records/TfGENELPRO.h"
#include "platform/core/FormatSettings.h"
#include "platform/core/Interaction.h"
#include "platform/core/Seam.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Fields.h"
#include "platform/report/QuickRep.h"
#include "tests/platform/report/ReportTools.h"
#include "tests/support/TestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

std::string s(const QString& t) { return t.toStdString(); }

void Llenar(TClientDataSet& ds, int filas)
{
    ds.MutableFieldDefs() << TFieldDef{"CodigoCliente", ftInteger} << TFieldDef{"Nombre Cliente", ftString, 30}
                          << TFieldDef{"Importe", ftFloat};
    ds.CreateDataSet();
    for (int i = 1; i <= filas; ++i)
        ds.AppendRecord({i, QString("Cliente %1").arg(i), i * 1.5});
    ds.First();
}

}  // namespace

TEST(ProgrammableListing, ColumnWidthsFollowTheFormatOverThePrintableWidth)
{
    TClientDataSet ds;
    Llenar(ds, 1);
    TfGENELPRO l;
    l.SetDataSet(&ds);
    l.FormatoColumnas = "10,20,10";
    EXPECT_EQ(l.AnchosColumnas(), (QList<int>{187, 375, 187}));
    l.Apaisado = true;
    EXPECT_EQ(l.AnchosColumnas(), (QList<int>{261, 523, 261}));
    // A name inside CamposNoVisibles is hidden wherever it occurs.
    l.Apaisado = false;
    l.FormatoColumnas = "10,30";
    l.CamposNoVisibles = "Nombre ClienteX";
    EXPECT_EQ(l.AnchosColumnas(), (QList<int>{187, 562}));
}

TEST(ProgrammableListing, TheServiceListsAnOpenDatasetWithItsTotals)
{
    VOSKELT_REQUIRE_PROGRAM("pdftotext");
    ScopedFormatSettings spanish;
    QTemporaryDir dir;
    ListadoProgramableRegistros servicio;
    servicio.ArchivoPDF = dir.filePath("listado.pdf");
    ScopedSeam<ServicioListadoProgramable> instalado(servicio);
    TClientDataSet ds;
    Llenar(ds, 3);
    Seam<ServicioListadoProgramable>::get().ListadoProgramableDataSet(&ds, "CLIENTE", QString());
    const QString texto = reporttools::pdfText(servicio.ArchivoPDF, true);
    EXPECT_TRUE(texto.contains("Listado programable de la tabla CLIENTE")) << s(texto);
    // Captions: names with a blank as they are, others one letter a word.
    EXPECT_TRUE(texto.contains(QRegularExpression("C\\.Cliente\\s+Nombre Cliente\\s+Importe"))) << s(texto);
    EXPECT_TRUE(texto.contains(QRegularExpression("3\\s+Cliente 3\\s+4,5\\s"))) << s(texto);
    EXPECT_TRUE(texto.contains(QRegularExpression("\\n\\s+9\\s*\\n"))) << s(texto);

    ScriptedInteraction user;
    ScopedInteraction guarda(user);
    TClientDataSet cerrado;
    Seam<ServicioListadoProgramable>::get().ListadoProgramableDataSet(&cerrado, "X", "T");
    ASSERT_EQ(user.messages.size(), 1u);
    EXPECT_EQ(s(user.messages[0].text), "No hay registros para listar");
}
