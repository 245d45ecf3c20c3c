// The programmable listing: the column widths of its layout, the service
// that lists any open dataset (checks, title, columns, totals) into a PDF,
// and the report preview window over a generated listing.
#include "genew/datamodule/ListadoProgramable.h"
#include "genew/records/TfGENELPRO.h"
#include "genew/records/TfGENEPREV.h"
#include "platform/core/FormatSettings.h"
#include "platform/core/Interaction.h"
#include "platform/core/Seam.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Fields.h"
#include "platform/report/QuickRep.h"
#include "tests/platform/report/ReportTools.h"
#include "tests/support/TestSupport.h"

#include <QSpinBox>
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

TEST(ReportPreview, PagesZoomAndExportsOfAGeneratedReport)
{
    ScopedFormatSettings spanish;
    QTemporaryDir dir;
    TClientDataSet ds;
    Llenar(ds, 120);
    TfGENELPRO l;
    l.SetDataSet(&ds);
    l.SetTitulo("Clientes");
    ASSERT_TRUE(l.QuickReport->Prepare());
    ASSERT_GE(l.QuickReport->PageCount(), 2);

    ScriptedInteraction user;
    ScopedInteraction guarda(user);
    TfGENEPREV v;
    v.resize(800, 600);
    v.SetReport(l.QuickReport.get());
    EXPECT_EQ(v.UltimaPagina, l.QuickReport->PageCount());
    EXPECT_EQ(v.SpinEditZoom->value(), 100);  // no general parameter: zoom 100
    // A page past the last shows the last; the wheel turns pages, with Ctrl it zooms.
    v.SpinEditPagina->setValue(99);
    EXPECT_EQ(v.SpinEditPagina->value(), v.UltimaPagina);
    v.RuedaRaton(120, Qt::NoModifier);
    EXPECT_EQ(v.SpinEditPagina->value(), v.UltimaPagina);
    v.RuedaRaton(-120, Qt::NoModifier);
    EXPECT_EQ(v.SpinEditPagina->value(), v.UltimaPagina - 1);
    v.RuedaRaton(120, Qt::ControlModifier);
    EXPECT_EQ(v.SpinEditZoom->value(), 110);
    EXPECT_EQ(s(v.NombreExportacion()), "Clientes");

    // CSV uses ";"; a failed export says so.
    ASSERT_TRUE(v.Exportar(dir.filePath("INFORME"), 2));
    EXPECT_TRUE(reporttools::readFile(dir.filePath("INFORME.CSV")).contains("120;Cliente 120;180\r\n"));
    EXPECT_FALSE(v.Exportar(dir.filePath("no/existe/INFORME"), 3));
    ASSERT_EQ(user.messages.size(), 1u);
    EXPECT_EQ(s(user.messages[0].text), "¡No ha sido posible grabar el informe!");
    // No second print while one is under way.
    v.SituacionImpresion = "En Progreso";
    v.pbImprimirClick();
    EXPECT_EQ(s(user.messages.back().text), "¡Debe esperar a que finalice el informe en curso!");
}
