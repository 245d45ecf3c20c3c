// Document responsibility as a user reaches it, on both backends: Ctrl+R in
// a window of the program runs the framework's keys, which ask the record
// tools, which show the responsibility window of the record the window's
// data source stands on; what the user saves there is the row stored.
#include "genew/dialogs/TfGENERESP.h"
#include "genew/framework/AjustesArranque.h"
#include "genew/framework/Proveedores.h"
#include "genew/framework/ServiciosMantenimiento.h"
#include "genew/framework/VentanasRegistro.h"
#include "genew/records/ServiciosRegistros.h"
#include "platform/data/DataSource.h"
#include "tests/genew/datamodule/DataModuleFixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

namespace {

using namespace datamoduletest;

class DocumentResponsibilityPath : public CreatedModuleTest {
protected:
    void SetUp() override
    {
        CreatedModuleTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The record tools' windows, as the program installs them; the
        // plain ones come back at the end.
        InstalarServiciosRegistros();
        StartupSettings().ResponsabilidadDocumentalActivada = true;
    }
    void TearDown() override
    {
        StartupSettings().ResponsabilidadDocumentalActivada = false;
        Seam<ServiciosMantenimiento>::install(mantenimiento);
        Seam<ServiciosRegistros>::install(registros);
        Seam<VentanasRegistro>::install(ventanas);
        CreatedModuleTest::TearDown();
    }
    ServiciosMantenimiento* mantenimiento = Seam<ServiciosMantenimiento>::installed();
    ServiciosRegistros* registros = Seam<ServiciosRegistros>::installed();
    VentanasRegistro* ventanas = Seam<VentanasRegistro>::installed();
};

TEST_P(DocumentResponsibilityPath, CtrlRInAWindowShowsTheRecordsResponsibilityAndSavesIt)
{
    run("INSERT INTO BONOPRB (NumeroBono, CodigoOperario, Observaciones) VALUES (12, 7, 'Uno')");
    run("INSERT INTO OPERARIO (Codigo, Nombre, CodigoUsuario) VALUES (4, 'Ana Pérez', '" + form().CodigoUsuarioActual
        + "')");
    run("INSERT INTO CONFRESP (NombreTabla, CamposSolicitados) VALUES ('BONOPRB', 'RealizadoPor' + CHAR(13) + CHAR(10) "
        "+ 'FechaRealizacion')");

    TQZLTable* bono = tabla("BONOPRB");
    ASSERT_TRUE(bono->FindKey({12}));
    QWidget ventana;
    ventana.setObjectName("fPRUEBA");
    ventana.setWindowTitle("Bonos");
    auto* campo = new QLineEdit(&ventana);
    (new QVBoxLayout(&ventana))->addWidget(campo);
    auto* fuente = new TDataSource(&ventana);
    fuente->setObjectName("DataSource1");
    fuente->SetDataSet(bono);
    form().ConfigurarForm(&ventana);
    ventana.show();
    QApplication::setActiveWindow(&ventana);
    campo->setFocus();
    QApplication::processEvents();

    bool mostrada = false;
    user().dialog([&](QDialog& d) {
        mostrada = true;
        auto* w = dynamic_cast<TfGENERESP*>(&d);
        EXPECT_TRUE(w);
        if (!w)
            return 0;
        EXPECT_EQ(s(w->windowTitle()), "Responsabilidad Documental (BONOPRB: 12)");
        // A new record: the user's own operator and today.
        EXPECT_EQ(s(w->RealizadoPor->text()), "4 - Ana Pérez");
        EXPECT_EQ(w->FechaRealizacion->text(), QDate::currentDate().toString("dd/MM/yyyy"));
        w->FechaRealizacion->setText("03/02/2026");
        w->pbGrabar->click();
        return w->result();
    });
    QTest::keyClick(campo, Qt::Key_R, Qt::ControlModifier);
    EXPECT_TRUE(mostrada);
    EXPECT_EQ(s(sql("SELECT ClaveTabla, RealizadoPor, FechaRealizacion FROM RESPDOC WHERE NombreTabla = 'BONOPRB'")),
              "12|4|03/02/2026");
    EXPECT_TRUE(user().unexpected.isEmpty()) << s(user().unexpected.join("\n"));

    // A table without configuration: the same keys show nothing.
    run("DELETE FROM CONFRESP");
    QTest::keyClick(campo, Qt::Key_R, Qt::ControlModifier);
    EXPECT_TRUE(user().unexpected.isEmpty()) << s(user().unexpected.join("\n"));
}

VOSKELT_DATAMODULE_BACKENDS(DocumentResponsibilityPath);

}  // namespace
