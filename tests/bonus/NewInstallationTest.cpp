// What a user meets on a new installation, through the main window's menus:
// the bonus strips print with the form the installation ships, the
// print-form window opens from the menu on the program's company with the
// record tools working on its forms; on both backends.
#include "bonus/TfPRIMCPRI.h"
#include "bonus/TfPRIMLPRI.h"
#include "bonus/TfPRIMPARA.h"
#include "bonus/TfPRIMMENU.h"
#include "genew/datamodule/ImpresosIniciales.h"
#include "genew/dialogs/ParametrosGenerales.h"
#include "genew/datamodule/SentenciasSQL.h"
#include "genew/datamodule/ServiciosImpresion.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/framework/Aplicacion.h"
#include "genew/framework/Proveedores.h"
#include "genew/framework/ServiciosMantenimiento.h"
#include "genew/printing/TfGENEIMPR.h"
#include "components/QZLTable.h"
#include "platform/core/Seam.h"
#include "platform/data/DBControls.h"
#include "platform/data/Fields.h"
#include "tests/genew/framework/StartupFixture.h"
#include "tests/platform/report/ReportTools.h"
#include "tests/support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

namespace {

using namespace startuptest;

// The record tools as the program installs them, recording what was asked.
struct HerramientasVistas : ServiciosMantenimiento {
    QStringList llamadas;
    void anotar(const char* que, TQZLTable* t) { llamadas << QString::fromLatin1(que) + " " + t->TableName(); }
    void BuscarRegistro(TQZLTable* t, int) override { anotar("Buscar", t); }
    void FiltrarRegistros(TQZLTable* t) override { anotar("Filtrar", t); }
    void EliminacionMultiple(TQZLTable* t) override { anotar("Eliminar", t); }
    void CopiarRegistrosAOtrasEmpresas(TQZLTable* t) override { anotar("Copiar", t); }
};

class NewInstallationTest : public StartupTest {
protected:
    void SetUp() override
    {
        StartupTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        startInstalled({});
        ASSERT_TRUE(form().InicioCorrecto);
        ASSERT_TRUE(dir.isValid());
    }
    void TearDown() override
    {
        menu.reset();
        SetMainForm(nullptr);
        seam.reset();
        StartupTest::TearDown();
    }
    void arrancar()
    {
        menu = std::make_unique<TfPRIMMENU>();
        SetMainForm(menu.get());
        user().answer("P", "ADMIN");
        menu->FormShow();
        ASSERT_EQ(form().CodigoEmpresaActual, 1) << s(warnings().join("\n"));
    }
    QWidget* ventana(const char* nombre)
    {
        for (QMdiSubWindow* w : menu->mdiArea()->subWindowList())
            if (w->widget() && w->widget()->objectName() == QLatin1String(nombre))
                return w->widget();
        return nullptr;
    }
    TfGENEIMPR* ventanaImpresos()
    {
        const auto abiertas = menu->findChildren<TfGENEIMPR*>(QString(), Qt::FindDirectChildrenOnly);
        return abiertas.isEmpty() ? nullptr : abiertas.last();
    }
    static QString codigos(const QString& condicion = "1 = 1")
    {
        QStringList out;
        const db::Result r = bd::Filas("SELECT Codigo FROM IMPRESO WHERE " + condicion + " ORDER BY Codigo");
        for (int i = 0; i < r.rows.size(); ++i)
            out << bd::TextoDe(r.value(i, u"Codigo"));
        return out.join(",");
    }

    std::unique_ptr<TfPRIMMENU> menu;
    TServiciosImpresoModuloDatos servicios;
    std::optional<ScopedSeam<ServiciosImpreso>> seam{std::in_place, servicios};
    QTemporaryDir dir;
};

TEST(ImpresosIniciales, AShippedFormIsItsRecordLinesThenItsInstructions)
{
    const ImpresoInicial i = LeerImpresoInicial(
        "Codigo=T1\r\nDescripcion=Tira\r\nTipoDocumento=Tira Prima\r\nModo=Grafico\r\nFormato=A4\r\n\r\n"
        "[CABECERA]\r\nText=1;1;0;a=b\r\n\r\n");
    EXPECT_EQ(s(i.Codigo), "T1");
    EXPECT_EQ(s(i.TipoDocumento), "Tira Prima");
    EXPECT_EQ(s(i.Formato), "A4");
    EXPECT_EQ(s(i.Instrucciones), "[CABECERA]\r\nText=1;1;0;a=b");
    EXPECT_TRUE(LeerImpresoInicial("[CABECERA]\r\nText=1;1;0;x").Codigo.isEmpty());

    // What the installation ships: a strip form, and nothing it cannot print.
    const QList<ImpresoInicial> enviados = ImpresosIniciales(testsupport::sourceDir() + "/data/Impresos");
    ASSERT_FALSE(enviados.isEmpty());
    EXPECT_EQ(s(enviados[0].TipoDocumento), "Tira Prima");
    EXPECT_TRUE(enviados[0].Instrucciones.startsWith("[CABECERA]"));
}

// The strips of a new installation print from the menus without anybody
// writing a form: the first start adds the shipped one, and it prints.
TEST_P(NewInstallationTest, TheStripsPrintFromTheMenusWithTheShippedForm)
{
    VOSKELT_REQUIRE_PROGRAM("pdftotext");
    arrancar();
    EXPECT_EQ(s(codigos("TipoDocumento = 'Tira Prima'")), "TIRA PRIMA");
    bd::Ejecutar("INSERT INTO OPERARIO (Codigo, Nombre, CodigoCategoria) VALUES (1, 'Uno', 1)");
    bd::Ejecutar("INSERT INTO BONO (NumeroBono, CodigoOperario, Fecha, Hora, FechaFinal, HoraFinal, TiempoPrevisto, "
                 "UnidadTiempo, TipoTrabajo, Tiempo, Cantidad, Actividad, Puntos, PuntosAcumulados, TiempoAcumulado, "
                 "ActividadMovil, Importe, ImporteAcumulado, NumeroParte) "
                 "VALUES (10, 1, ?, ?, ?, ?, 0.05, 'Horas', 'A Prima', 2, 0, 75, 150, 0, 0, 0, 3, 0, 0)",
                 {QDateTime(QDate(2026, 3, 2), QTime(0, 0)), QDateTime(QDate(1899, 12, 30), QTime(8, 0)),
                  QDateTime(QDate(2026, 3, 2), QTime(0, 0)), QDateTime(QDate(1899, 12, 30), QTime(10, 0))});

    menu->ItemMenu("ListadoTirasPrima1")->trigger();
    auto* tiras = qobject_cast<TfPRIMLPRI*>(ventana("fPRIMLPRI"));
    ASSERT_NE(tiras, nullptr);
    ASSERT_EQ(tiras->EditFormatoImpreso->count(), 1);
    EXPECT_EQ(s(tiras->EditFormatoImpreso->currentText()), "Tira de Prima");
    tiras->DesdeFecha->setText("1/3/2026");
    tiras->HastaFecha->setText("31/3/2026");
    tiras->VisualizacionPrevia->setChecked(false);
    const QString pdf = dir.filePath("tiras.pdf");
    tiras->ImpresoraIncondicional = "PDF:" + pdf;
    user().messages.clear();
    tiras->pbListar->click();
    EXPECT_TRUE(warnings().isEmpty()) << s(warnings().join("\n"));
    EXPECT_EQ(tiras->TirasUltimoListado(), 1);
    const QString texto = reporttools::pdfText(pdf, true);
    EXPECT_TRUE(texto.contains("TIRA DE PRIMA")) << s(texto);
    EXPECT_TRUE(texto.contains(QRegularExpression("1\\s+Uno"))) << s(texto);
    EXPECT_TRUE(texto.contains(QRegularExpression("2[,.]00\\s+0[,.]00\\s+\\S+\\s+75[,.]00\\s+150[,.]00\\s+3[,.]00")))
        << s(texto);

    // The shipped form is added to a company without a form of its type
    // only: not again, not over the user's own strip form.
    EXPECT_EQ(CargarImpresosIniciales(ImpresosIniciales(CarpetaImpresosIniciales())), 0);
    bd::Ejecutar("DELETE FROM IMPRESO");
    bd::Ejecutar("INSERT INTO IMPRESO (Codigo, Descripcion, TipoDocumento) VALUES ('MIA', 'Mía', 'Tira Prima')");
    EXPECT_EQ(CargarImpresosIniciales(ImpresosIniciales(CarpetaImpresosIniciales())), 0);
    EXPECT_EQ(s(codigos()), "MIA");
}

// A new company's money keeps its cents, and its bonos in "P/Hora" are
// calculated as soon as the bonus parameters window has the two activities
// they need, without a restart; what cannot be calculated yet is named.
TEST_P(NewInstallationTest, MoneyKeepsItsCentsAndPerHourBonosAreCalculatedOnceTheirActivitiesAreSet)
{
    arrancar();
    EXPECT_EQ(s(bd::Texto("SELECT Abreviatura FROM MONEDA WHERE Codigo = 1 AND Decimales = 2 AND Cambio = 1")), "EUR");
    EXPECT_EQ(Seam<ServiciosModuloDatos>::get().DecimalesMonedaBase(), 2);
    // The general parameters, once written, name it.
    menu->ItemMenu("ParametrosGlobales1")->trigger();
    EXPECT_EQ(s(bd::Texto("SELECT CodigoMonedaBase FROM PARAGENE")), "1");
    EXPECT_EQ(s(bd::Texto("SELECT CodigoMonedaEuro FROM PARAGENE")), "1");
    EXPECT_EQ(Seam<ServiciosModuloDatos>::get().DecimalesMonedaBase(), 2);
    if (QWidget* w = ventana("fGENEPARA"))
        w->parentWidget()->close();
    // A company that keeps its currencies is left alone.
    bd::Ejecutar("INSERT INTO MONEDA (Codigo, Abreviatura, Decimales, Cambio) VALUES (2, 'JPY', 0, 160)");
    EXPECT_FALSE(parametros::InstalarMonedaBase());
    EXPECT_EQ(bd::Numero("SELECT COUNT(*) FROM MONEDA"), 2.0);

    bd::Ejecutar("INSERT INTO CATEGORI (Codigo, Descripcion) VALUES (1, 'Oficial')");
    bd::Ejecutar("INSERT INTO OPERARIO (Codigo, Nombre, CodigoCategoria) VALUES (1, 'Uno', 1)");
    bd::Ejecutar("INSERT INTO TPRIMA (CodigoCategoria, Linea, PorcentajeAhorro, Actividad, ImporteHora) "
                 "VALUES (1, 1, 0, 100, 4.5)");
    const QString bono = "INSERT INTO BONO (NumeroBono, CodigoOperario, Fecha, Hora, FechaFinal, HoraFinal, "
                         "TiempoPrevisto, UnidadTiempo, TipoTrabajo, Tiempo, Cantidad, Actividad, Puntos, "
                         "PuntosAcumulados, TiempoAcumulado, ActividadMovil, Importe, ImporteAcumulado) "
                         "VALUES (?, 1, ?, ?, ?, ?, ?, ?, 'A Prima', ?, ?, 0, 0, 0, 0, 0, 0, 0)";
    const QDateTime dia(QDate(2026, 3, 2), QTime(0, 0));
    auto hora = [](int h) { return QDateTime(QDate(1899, 12, 30), QTime(h, 0)); };
    // 4,50 an hour for one hour, and 100 pieces in 5 h planned at 20 an hour.
    bd::Ejecutar(bono, {10, dia, hora(8), dia, hora(9), 1, "Horas", 1, 0});
    bd::Ejecutar(bono, {11, dia, hora(9), dia, hora(14), 20, "P/Hora", 5, 100});

    auto calcular = [&] {
        menu->ItemMenu("CalculoPrimas1")->trigger();
        auto* v = qobject_cast<TfPRIMCPRI*>(ventana("fPRIMCPRI"));
        ASSERT_NE(v, nullptr) << s(warnings().join("\n"));
        v->DesdeFecha->setText("1/3/2026");
        v->HastaFecha->setText("31/3/2026");
        user().messages.clear();
        v->pbConforme->click();
    };
    auto importe = [](int n) { return bd::Numero("SELECT Importe FROM BONO WHERE NumeroBono = ?", {n}); };
    calcular();
    EXPECT_EQ(importe(10), 4.5);
    EXPECT_EQ(importe(11), 0.0);
    EXPECT_EQ(s(warnings().join("\n")),
              "A: ¡No se han calculado el bono 11 porque faltan la Actividad Mínima y la Actividad Standard de los "
              "Parámetros de Dovuzav ir Azozuv (Tablas, Parámetros)! Los demás bonos se han calculado.");

    menu->ItemMenu("ParametrosPrimas1")->trigger();
    auto* parametros = qobject_cast<TfPRIMPARA*>(ventana("fPRIMPARA"));
    ASSERT_NE(parametros, nullptr) << s(warnings().join("\n"));
    for (const auto& [nombre, valor] : {std::pair{"EditActividadMinima", "60"}, std::pair{"EditActividadStandard", "80"}}) {
        auto* e = parametros->findChild<QLineEdit*>(nombre);
        ASSERT_NE(e, nullptr) << nombre;
        e->setFocus();
        QTest::keyClicks(e, valor);
    }
    user().answer("C", "NO");
    parametros->pbGrabar->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(bd::Numero("SELECT COUNT(*) FROM PARAPROD"), 1.0);
    EXPECT_EQ(bd::Numero("SELECT ActividadMinima FROM PARAPROD WHERE IdRegistro = 1"), 60.0);
    EXPECT_EQ(bd::Numero("SELECT ActividadStandard FROM PARAPROD WHERE IdRegistro = 1"), 80.0);

    // Expected 100 / (60/80 × 20) = 6.67 h for 5: savings 33 %, the band at
    // 0 %, 5 h at 4,50.
    calcular();
    EXPECT_EQ(importe(11), 22.5);
    EXPECT_EQ(importe(10), 4.5);
    // Nothing left out: the run only says it ended.
    EXPECT_EQ(s(warnings().join("\n")), "I: Cálculo de Primas terminado: 1 operario, 2 bonos calculados.");
}

// The print-form window opens from the main menu on the program's company
// (none asked for), and its record tools work on its forms.
TEST_P(NewInstallationTest, ThePrintFormWindowOpensFromTheMenuWithItsRecordTools)
{
    arrancar();
    HerramientasVistas herramientas;
    ScopedSeam<ServiciosMantenimiento> usar(herramientas);
    user().messages.clear();
    menu->ItemMenu("ConfiguracionImpresos1")->trigger();
    TfGENEIMPR* w = ventanaImpresos();
    ASSERT_NE(w, nullptr) << s(warnings().join("\n"));
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(w->isModal());
    EXPECT_TRUE(warnings().isEmpty()) << s(warnings().join("\n"));
    const QString abreviatura = bd::Texto("SELECT Abreviatura FROM EMPRESA WHERE Codigo = 1", {}, "DatabaseGeneral");
    EXPECT_EQ(s(w->windowTitle()), s(abreviatura + ": Configuración de Impresos"));
    EXPECT_EQ(s(w->EditCodigo->text()), "TIRA PRIMA");
    EXPECT_EQ(form().CodigoEmpresaActual, 1);
    EXPECT_TRUE(TfGENEIMPR::Contexto().isEmpty());

    // The menu again brings the same window forward.
    menu->ItemMenu("ConfiguracionImpresos1")->trigger();
    EXPECT_EQ(menu->findChildren<TfGENEIMPR*>(QString(), Qt::FindDirectChildrenOnly).size(), 1);

    struct Case {
        QAction* item;
        const char* llamada;
    };
    const Case cases[] = {
        {w->Buscar1, "Buscar dbo.IMPRESO"},
        {w->FiltrarRegistros1, "Filtrar dbo.IMPRESO"},
        {w->EliminacionMultiple1, "Eliminar dbo.IMPRESO"},
        {w->CopiarRegistrosaOtrasEmpresas1, "Copiar dbo.IMPRESO"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(s(c.item->text()));
        herramientas.llamadas.clear();
        user().messages.clear();
        c.item->trigger();
        EXPECT_EQ(herramientas.llamadas, QStringList{c.llamada});
        EXPECT_TRUE(warnings().isEmpty()) << s(warnings().join("\n"));
    }
    // While a form is being added the tools wait.
    w->pbAgregarClick();
    herramientas.llamadas.clear();
    w->Buscar1Click();
    w->EliminacionMultiple1Click();
    EXPECT_TRUE(herramientas.llamadas.isEmpty());
    w->pbCancelarClick();
}

// "Salir" of a window opened from the menu closes its frame: no empty tab
// is left behind.
TEST_P(NewInstallationTest, SalirLeavesNoEmptyTabBehind)
{
    arrancar();
    struct Case {
        const char* item;
        const char* ventana;
    };
    const Case cases[] = {
        {"MaestroCalendarios1", "fNOMICALE"},
        {"IntercambioCodigosOperarios1", "fPRESIOPE"},
        {"ListadoTirasPrima1", "fPRIMLPRI"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        menu->ItemMenu(c.item)->trigger();
        QWidget* w = ventana(c.ventana);
        ASSERT_NE(w, nullptr) << s(warnings().join("\n"));
        auto* salir = w->findChild<QPushButton*>("pbSalir");
        ASSERT_NE(salir, nullptr);
        salir->click();
        QCoreApplication::processEvents();
        EXPECT_TRUE(menu->mdiArea()->subWindowList().isEmpty());
    }
}

VOSKELT_STARTUP_BACKENDS(NewInstallationTest);

}  // namespace
