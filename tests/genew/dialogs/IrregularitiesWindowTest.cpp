// The irregularities search window over a started program's company
// database: the question, the date check and the report it shows.
#include "genew/dialogs/TfGENEBIRR.h"
#include "genew/framework/Proveedores.h"
#include "platform/core/Seam.h"
#include "tests/genew/datamodule/DataModuleFixture.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>

namespace {

using namespace datamoduletest;

// Receives the report in place of the detail window and keeps it as "title|options|text". The
// number of entries tells whether a run reached its end, and the joined form lets a case check the
// three parts at once.
struct Detalle : ServiciosRegistros {
    QStringList vistos;
    void MostrarDetalle(const QString& Texto, const QString& Titulo, const QString& Opciones) override
    {
        vistos << Titulo + "|" + Opciones + "|" + Texto;
    }
};

class IrregularitiesWindowTest : public CreatedModuleTest {};

TEST_P(IrregularitiesWindowTest, ARunAsksFirstChecksTheDateAndShowsItsReport)
{
    TfGENEBIRR v;
    // The proposed date is 1 January of last year, so the expected text is worked out from today's
    // date.
    EXPECT_EQ(s(v.DesdeFecha->text()), "01/01/" + std::to_string(QDate::currentDate().year() - 1));
    Detalle detalle;
    ScopedSeam<ServiciosRegistros> seam(detalle);
    // With the search boxes off, the confirmed run further down yields a report that is just its
    // heading.
    v.pbDesactivar_OpcionesComercial->click();
    EXPECT_FALSE(v.cbBuscarSeriesSolapadas->isChecked());
    EXPECT_TRUE(v.EmitirInforme->isChecked()) << "only the search boxes";

    // The answer is queued before the click because the question is put and answered inside it. A
    // "NO" ends the run with no report.
    user().answer("C", "NO");
    v.pbProcesarClick();
    EXPECT_TRUE(detalle.vistos.isEmpty());

    // February has no 31st day, so the text cannot be read as a date.
    v.DesdeFecha->setText("31/02/2025");
    v.pbProcesarClick();
    EXPECT_TRUE(detalle.vistos.isEmpty()) << "an invalid date stops the run";
    EXPECT_TRUE(user().unexpected.isEmpty());

    v.DesdeFecha->setText("01/01/2025");
    user().answer("C", "SI");
    v.pbProcesarClick();
    ASSERT_EQ(detalle.vistos.size(), 1);
    // The start and the end are checked apart because the font size between them is left open. The
    // heading sits inside an outer font tag, hence the second closing one.
    EXPECT_TRUE(detalle.vistos[0].startsWith("Informe de Búsqueda de Irregularidades Globales|Interprete=HTML\r\n"
                                             "Formato=500,400|<font face=\"Segoe UI\" size="));
    EXPECT_TRUE(detalle.vistos[0].endsWith("INFORME DE BUSQUEDA DE IRREGULARIDADES</font></b></center></font>"));
    // The button must be usable again once the run is over.
    EXPECT_TRUE(v.pbProcesar->isEnabled());
}

// With its default options on a company that has never kept document links,
// stored files or series: the tables are made as any reader makes them, and
// the report comes out with nothing left in the status bar.
TEST_P(IrregularitiesWindowTest, DefaultOptionsOnTablesNotMadeYetGiveTheWholeReport)
{
    db::Connection& c = *form().Database->Handle();
    // A DROP of a table that is not there would fail, so each is looked for first.
    for (const char* t : {"DOCUTRON", "BLOBTAB", "SERIE"})
        if (c.tableExists(QString::fromLatin1(t)))
            c.exec(QStringLiteral("DROP TABLE ") + QString::fromLatin1(t));
    TfGENEBIRR v;
    Detalle detalle;
    ScopedSeam<ServiciosRegistros> seam(detalle);
    user().answer("C", "SI");
    v.pbProcesarClick();
    EXPECT_TRUE(user().unexpected.isEmpty()) << s(user().unexpected.join("\n"));
    ASSERT_EQ(detalle.vistos.size(), 1);
    // These sentences are for tables without rows; the search words it differently when there are
    // links but no orphans among them.
    for (const char* bloque : {"No hay registros de Documentación Electrónica.", "No hay registros de Objetos Binarios.",
                               "No hay series solapadas."})
        EXPECT_TRUE(detalle.vistos[0].contains(QString::fromUtf8(bloque))) << bloque << "\n" << s(detalle.vistos[0]);
    EXPECT_TRUE(v.StatusBar1->currentMessage().isEmpty()) << s(v.StatusBar1->currentMessage());
    // The tables were created during the run, so the connection rereads its schema before being
    // asked about them.
    c.refreshSchema();
    for (const char* t : {"DOCUTRON", "BLOBTAB", "SERIE"})
        EXPECT_TRUE(c.tableExists(QString::fromLatin1(t))) << t;
    EXPECT_TRUE(v.pbProcesar->isEnabled());
}

VOSKELT_DATAMODULE_BACKENDS(IrregularitiesWindowTest);

}  // namespace
