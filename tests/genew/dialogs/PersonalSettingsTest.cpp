// The personal settings window on the suite INI file of a started program,
// and its password change, on both backends; the rules on plain values.
#include "genew/dialogs/ConfiguracionPersonal.h"
#include "genew/dialogs/TfGENECUSR.h"
#include "genew/framework/Aplicacion.h"
#include "genew/framework/TfGENEINIC_DocumentosWeb.h"
#include "platform/core/PasswordHash.h"
#include "platform/core/Seam.h"
#include "tests/genew/datamodule/DataModuleFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

namespace {

using namespace datamoduletest;
using namespace configpersonal;

// Drives the settings window against the user's section of the INI file. A test stores keys with
// grabar, opens the window with abrir, works its controls, applies, and reads the keys back with
// ini. The order matters: keys must be stored before the window is opened, and the user's answers
// queued before the click that asks for them. The password test also goes to the database, and the
// last test checks the rules on plain values with no window at all.
class PersonalSettingsTest : public CreatedModuleTest {
protected:
    void TearDown() override
    {
        // The window goes before the base class takes down the module it was opened on. Deleting a
        // null pointer does nothing, so a test that opens no window is fine too.
        delete ventana;
        CreatedModuleTest::TearDown();
    }
    // The "?" default marks a key without a value: one that was never stored and one that applying
    // has emptied both read back as "?".
    QString ini(const char* clave) { return TModuloDatos::LeerValorArchivoINI(QString(), TfGENECUSR::Seccion(), clave, "?"); }
    void grabar(const char* clave, const QString& valor)
    {
        TModuloDatos::GrabarValorArchivoINI(QString(), TfGENECUSR::Seccion(), clave, valor);
    }
    TfGENECUSR* abrir()
    {
        // Only one window lives at a time. Pointers to the controls of the previous one dangle
        // after this, so a test must fetch them again through ventana.
        delete ventana;
        ventana = new TfGENECUSR;
        return ventana;
    }
    void aplicar()
    {
        // Applying asks about the restart, so the answer has to be waiting before the click. "NO"
        // keeps the program's restart out of tests that are not about it.
        user().answer("C", "NO");
        ventana->pbAplicarClick();
    }
    TfGENECUSR* ventana = nullptr;
};

TEST_P(PersonalSettingsTest, WithoutAUserSectionTheDefaultsShowAndTheCoatBoxLocksTheLook)
{
    abrir();
    const int dariza = ventana->EditAspectoAplicacion->findText("Dariza");
    EXPECT_EQ(ventana->EditAspectoAplicacion->currentIndex(), dariza);
    EXPECT_EQ(s(ventana->EditMagnificacionAplicacion->currentText()), "Auto");
    EXPECT_EQ(s(ventana->EditDimensionesVentanaPrincipal->currentText()), "FullScreen");
    EXPECT_EQ(s(ventana->EditModalidadInterfazOperativa->currentText()), "Tabulada");
    EXPECT_EQ(s(ventana->EditSituacionInicialMiDashboard->currentText()), "Desactivado");
    EXPECT_TRUE(ventana->EditDiagnosticoRealizacionBackupBD->isChecked());
    EXPECT_TRUE(ventana->EditCertificadoFirmaElectronica->text().isEmpty());
    EXPECT_TRUE(ventana->EditTipoUbicacionCertificado->currentText().isEmpty());
    EXPECT_TRUE(ventana->EditAspectoAplicacion->isEnabled());

    // click() acts as the user would and toggles the box, so the second click below undoes the
    // first and gives the controls back.
    ventana->EditAnularModalidadCoat->click();
    for (QComboBox* c : {ventana->EditAspectoAplicacion, ventana->EditMagnificacionAplicacion,
                         ventana->EditDimensionesVentanaPrincipal})
        EXPECT_FALSE(c->isEnabled()) << s(c->objectName());
    ventana->EditAnularModalidadCoat->click();
    EXPECT_TRUE(ventana->EditDimensionesVentanaPrincipal->isEnabled());
}

// The look the program runs with comes from the installation's section where
// the user has none of his own: the window shows it, and applying it
// unchanged keeps it.
TEST_P(PersonalSettingsTest, AUserWithoutALookOfHisOwnSeesTheInstallationsOne)
{
    // These go to the installation's section, not to the one grabar writes, so the user's section
    // has no look when the window opens.
    for (const auto& [clave, valor] : {std::pair{"ModalidadInterfazOperativa", "Lateral"},
                                       std::pair{"AspectoAplicacion", "Basic"},
                                       std::pair{"DimensionesVentanaPrincipal", "HD 1280x720"}})
        TModuloDatos::GrabarValorArchivoINI(QString(), "Configuración", clave, valor);
    abrir();
    EXPECT_EQ(s(ventana->EditModalidadInterfazOperativa->currentText()), "Lateral");
    EXPECT_EQ(s(ventana->EditAspectoAplicacion->currentText()), "Basic");
    EXPECT_EQ(s(ventana->EditDimensionesVentanaPrincipal->currentText()), "HD 1280x720");
    // Applying the unchanged window writes the inherited look into the user's own section, which
    // is where ini reads it on the next line.
    aplicar();
    EXPECT_EQ(s(ini("ModalidadInterfazOperativa")), "Lateral");
    // The user's own setting comes first.
    grabar("ModalidadInterfazOperativa", "Clasica");
    abrir();
    EXPECT_EQ(s(ventana->EditModalidadInterfazOperativa->currentText()), "Clasica");
}

// The diagnosis offers only the checks this installation can have: the
// Windows registry, component libraries and the SQL Server agent never, a
// server password only where the database is reached through a server login
// (the test server's has one, the embedded database none). The others show
// unticked and greyed, with the reason beside them, and applying the window
// leaves their stored keys as they were.
TEST_P(PersonalSettingsTest, TheDiagnosisOffersOnlyTheChecksThisInstallationCanHave)
{
    // The two stored values differ on purpose: the "SI" shows that a check that is not offered
    // stays unticked whatever is stored, and both must survive applying.
    grabar("DiagnosticoAgenteMSSQL", "NO");
    grabar("DiagnosticoComprobacionDLLs", "SI");
    abrir();
    const bool conLogin = GetParam().backend == Backend::PostgreSQL;
    struct Caso {
        QCheckBox* casilla;
        const char* clave;
        bool ofrecida;
        const char* guardada;  // after applying
    } casos[] = {
        {ventana->EditDiagnosticoConfiguracionRegistro, "DiagnosticoConfiguracionRegistro", false, "?"},
        {ventana->EditDiagnosticoComprobacionDLLs, "DiagnosticoComprobacionDLLs", false, "SI"},
        {ventana->EditDiagnosticoRealizacionBackupBD, "DiagnosticoRealizacionBackupBD", true, "SI"},
        {ventana->EditDiagnosticoAgenteMSSQL, "DiagnosticoAgenteMSSQL", false, "NO"},
        {ventana->EditDiagnosticoPswMSSQL, "DiagnosticoPswMSSQL", conLogin, conLogin ? "SI" : "?"},
    };
    QStringList razones;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.clave);
        // One flag settles three expectations: an offered check is enabled, ticked by default and
        // has no tooltip; any other is disabled, unticked and carries its reason as tooltip.
        EXPECT_EQ(c.casilla->isEnabled(), c.ofrecida);
        EXPECT_EQ(c.casilla->isChecked(), c.ofrecida);
        EXPECT_EQ(c.casilla->toolTip().isEmpty(), c.ofrecida);
        if (!c.ofrecida)
            razones << c.casilla->toolTip();
    }
    auto* motivos = ventana->findChild<QLabel*>("LabelDiagnosticoAusente");
    ASSERT_NE(motivos, nullptr);
    // isHidden() tells whether the label itself was hidden, so it answers even though abrir never
    // shows the window; isVisible() would also depend on the parent.
    EXPECT_FALSE(motivos->isHidden());
    for (const QString& r : razones)
        EXPECT_TRUE(motivos->text().contains(r)) << s(motivos->text());
    // Reloading the stored values keeps them off.
    ventana->pbRestablecer_CfgMiDashboardDefault->click();
    EXPECT_FALSE(ventana->EditDiagnosticoComprobacionDLLs->isChecked());
    aplicar();
    // Offered checks are written as "SI". The others keep what they had: "SI" and "NO" for the two
    // stored above, and "?" where nothing was stored.
    for (const Caso& c : casos)
        EXPECT_EQ(s(ini(c.clave)), c.guardada) << c.clave;
}

TEST_P(PersonalSettingsTest, TheDashboardLayoutIsResetOnlyWhenThePanelsChangeOrOnRequest)
{
    // Each panel is stored as name|address followed by a middle dot, the last one included. The
    // list shows the same panel as "name - address".
    grabar("CfgMiDashboardDefault", "Uno|http://127.0.0.1/1·Dos|http://127.0.0.1/2·");
    grabar("CfgMiDashboard", "disposición");
    abrir();
    ASSERT_EQ(ventana->EditCfgMiDashboardDefault->count(), 2);
    EXPECT_EQ(s(ventana->EditCfgMiDashboardDefault->item(0)->text()), "Uno - http://127.0.0.1/1");
    aplicar();
    EXPECT_EQ(s(ini("CfgMiDashboard")), "disposición") << "left as loaded";

    abrir();
    // Empty answers add nothing.
    user().answer("P", "");
    ventana->pbAgregar_ItemClick();
    // A name with an empty address adds nothing either, so the count stays at two.
    user().answer("P", "Tres").answer("P", "");
    ventana->pbAgregar_ItemClick();
    EXPECT_EQ(ventana->EditCfgMiDashboardDefault->count(), 2);
    // Moving the second row up takes the selection with it, from row 1 to row 0, and the new order
    // counts as a change of panels.
    ventana->EditCfgMiDashboardDefault->setCurrentRow(1);
    ventana->pbSubir_ItemClick();
    EXPECT_EQ(ventana->EditCfgMiDashboardDefault->currentRow(), 0);
    aplicar();
    EXPECT_EQ(s(ini("CfgMiDashboard")), "?") << "reordered: the layout is emptied";
    EXPECT_EQ(s(ini("CfgMiDashboardDefault")), "Dos|http://127.0.0.1/2·Uno|http://127.0.0.1/1·");

    // The layout was emptied by the previous step, so it is stored again. This time the panels
    // stay as loaded, and only the ticked box can cause the reset.
    grabar("CfgMiDashboard", "otra");
    abrir();
    ventana->ForzarReinicioCfgMiDashboard->setChecked(true);
    aplicar();
    EXPECT_EQ(s(ini("CfgMiDashboard")), "?");
}

// What is applied is written whatever the answer to the restart; "SI" starts
// the program again through the application's one restart.
TEST_P(PersonalSettingsTest, ApplyingWritesTheSettingsWhetherOrNotTheProgramRestarts)
{
    struct Aplicacion : ServiciosAplicacion {
        int reinicios = 0;
        void Reiniciar() override { ++reinicios; }
        void Terminar() override {}
    } aplicacion;
    // Declared after aplicacion, so it is destroyed first and never outlives the object it refers
    // to.
    ScopedSeam<ServiciosAplicacion> usar(aplicacion);
    // "NO" has to come first because reinicios adds up over both passes: it is still 0 after "NO"
    // and 1 after "SI". Each pass also applies another mode, so the second cannot succeed on what
    // the first wrote.
    for (const char* respuesta : {"NO", "SI"}) {
        SCOPED_TRACE(respuesta);
        abrir();
        const QString modo = QString(respuesta) == "SI" ? "Clasica" : "Lateral";
        ventana->EditModalidadInterfazOperativa->setCurrentText(modo);
        ventana->EditCertificadoFirmaElectronica->setText(respuesta);
        // aplicar() is not used here, since it would queue its own "NO".
        user().answer("C", respuesta);
        ventana->pbAplicarClick();
        EXPECT_EQ(s(ini("ModalidadInterfazOperativa")), s(modo));
        EXPECT_EQ(s(ini("CertificadoFirmaElectronica")), respuesta);
        EXPECT_EQ(aplicacion.reinicios, QString(respuesta) == "SI" ? 1 : 0);
    }
}

TEST_P(PersonalSettingsTest, ReinitialisingEmptiesOnlyTheLookKeysAndTheSizeNoticeOnlyInforms)
{
    grabar("AspectoAplicacion", "Basic");
    grabar("DimensionesVentanaPrincipal", "HD 1280x720");
    grabar("ModalidadInterfazOperativa", "Lateral");
    abrir();
    // A critical size is chosen to bring up the notice. With the reset ticked the choice is not
    // written: the key keeps "HD 1280x720", neither emptied nor changed to XGA.
    ventana->EditDimensionesVentanaPrincipal->setCurrentText("XGA 1024x768");
    ventana->ReinicializarValores->setChecked(true);
    ventana->EditDiagnosticoRealizacionBackupBD->setChecked(false);
    ventana->EditCertificadoFirmaElectronica->setText("AB12");
    // Counted just before applying, so that messages[antes] is the first message applying shows,
    // the size notice.
    const size_t antes = user().messages.size();
    aplicar();
    ASSERT_GT(user().messages.size(), antes);
    EXPECT_EQ(s(user().messages[antes].text), "Tenga en cuenta que, en dimensiones críticas de la Ventana Principal, la "
                                              "visualización de ciertos elementos puede verse afectada");
    EXPECT_EQ(s(ini("AspectoAplicacion")), "?");
    EXPECT_EQ(s(ini("DimensionesVentanaPrincipal")), "HD 1280x720");
    EXPECT_EQ(s(ini("ModalidadInterfazOperativa")), "Lateral");
    // The reset does not hold back the other settings: the changes made to the diagnosis and the
    // certificate are written in the same step.
    EXPECT_EQ(s(ini("DiagnosticoRealizacionBackupBD")), "NO");
    EXPECT_EQ(s(ini("CertificadoFirmaElectronica")), "AB12");
}

TEST_P(PersonalSettingsTest, ThePasswordChangeChecksTheCurrentOneAndStoresOnlyAHash)
{
    // The current password is set both in the form and in the database before the window opens, so
    // that "vieja" is the right answer later on.
    form().CodigoUsuarioActual = "ADMIN";
    form().ClaveUsuarioActual = "vieja";
    ASSERT_TRUE(m().EstablecerClaveAcceso("ADMIN", "vieja"));
    abrir();
    // A wrong current password ends the change at once: no answer is queued for a new one.
    user().answer("C", "SI").answer("P", "otra");
    ventana->pbCambiarEstado2_ClaveAccesoClick();
    EXPECT_EQ(s(user().messages.back().text), "La clave intruducida no coincide con su Clave de Acceso actual");

    const size_t antes = user().messages.size();
    user().answer("C", "SI").answer("P", "vieja").answer("P", "N3ueva!").answer("C", "SI");
    ventana->pbCambiarEstado2_ClaveAccesoClick();
    // Four messages, one for each queued answer: the question, the current password, the new one
    // and the final confirmation. The two passwords are therefore at antes + 1 and antes + 2.
    ASSERT_EQ(user().messages.size(), antes + 4);
    // Both answers are typed masked, the new one from an empty field.
    EXPECT_EQ(s(user().messages[antes + 1].answer), "Password");
    EXPECT_EQ(s(user().messages[antes + 2].answer), "Password");
    const QString guardada = sql("SELECT ClaveAcceso FROM USUARIO WHERE Codigo = '" + form().CodigoUsuarioActual + "'",
                                 "DatabaseGeneral");
    EXPECT_TRUE(IsPasswordHash(guardada));
    EXPECT_TRUE(VerifyPasswordHash("N3ueva!", guardada));
    // The form goes on with the new password in plain text while the database holds only its hash.
    // The text must not turn up in the log or in the input parameters.
    EXPECT_EQ(s(form().ClaveUsuarioActual), "N3ueva!");
    for (const QString& l : user().log)
        EXPECT_FALSE(l.contains("N3ueva!")) << s(l);
    EXPECT_FALSE(GetParametrosEntrada().contains("N3ueva!"));
}

// The TEST_P bodies above run only for the parameters their suite is instantiated with; GetParam()
// returns the backend of the current run.
VOSKELT_DATAMODULE_BACKENDS(PersonalSettingsTest);

TEST(PersonalSettingsRules, SizesPanelsAndWrites)
{
    // WXGA 1280x768 is as high as the critical XGA 1024x768 and still is not critical, so height
    // alone does not decide. FullScreen carries no size and is not critical.
    for (const auto& [d, critica] : {std::pair{"XGA 1024x768", true}, std::pair{"HD 1280x720", false},
                                     std::pair{"FullScreen", false}, std::pair{"WXGA 1280x768", false},
                                     std::pair{"SVGA 800x600", true}})
        EXPECT_EQ(DimensionesCriticas(QString::fromLatin1(d)), critica) << d;
    const QStringList paneles = {"A - http://h/a", "B - http://h/b"};
    EXPECT_EQ(PanelesMostrados(PanelesAlmacenados(paneles)), paneles);

    Valores v;
    v.Dashboard = paneles;
    // Keeps the keys in the order of writing, which the check on the first three relies on.
    auto claves = [](const QList<QPair<QString, QString>>& w) {
        QStringList k;
        for (const auto& p : w)
            k << p.first;
        return k;
    };
    // The last argument is the panel list as stored. When it matches v.Dashboard the layout key is
    // left out, unless the third argument asks for the reset.
    EXPECT_FALSE(claves(Escritura(v, false, false, PanelesAlmacenados(paneles))).contains("CfgMiDashboard"));
    EXPECT_TRUE(claves(Escritura(v, false, true, PanelesAlmacenados(paneles))).contains("CfgMiDashboard"));
    // With the second argument true the look keys come first, and the main window's size is left
    // out. So is the layout, although the third argument is true again.
    const QStringList reinicio = claves(Escritura(v, true, true, QString()));
    EXPECT_EQ(reinicio.mid(0, 3), QStringList({"AnularModalidadCoat", "AspectoAplicacion", "MagnificacionAplicacion"}));
    EXPECT_FALSE(reinicio.contains("DimensionesVentanaPrincipal"));
    EXPECT_FALSE(reinicio.contains("CfgMiDashboard"));
    EXPECT_TRUE(reinicio.contains("DiagnosticoPswMSSQL"));
}

}  // namespace
