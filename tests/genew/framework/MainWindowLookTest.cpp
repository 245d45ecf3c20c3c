// The main window as a user sees it, in each interface mode, at a small and a
// large screen size, with the shipped theme: nothing of the menu, the side
// panel or the tabs cut or overlapping. With VOSKELT_CAPTURAS naming a
// folder, a picture of each is saved there to be looked at.
#include "WindowFixture.h"
#include "platform/widgets/TGroupBar.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFontMetrics>
#include <QFormLayout>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QStyle>
#include <QTabBar>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>
#include <utility>

namespace {

// The application's look as a test found it, put back afterwards.
struct AspectoGuardado {
    AspectoGuardado()
        : hoja(qApp->styleSheet()), paleta(qApp->palette()), fuente(qApp->font()), estilo(qApp->style()->name())
    {
    }
    ~AspectoGuardado()
    {
        qApp->setStyleSheet(hoja);
        QApplication::setStyle(estilo);
        qApp->setPalette(paleta);
        qApp->setFont(fuente);
    }
    QString hoja;
    QPalette paleta;
    QFont fuente;
    QString estilo;
};

QWidget* ventanaDeEjemplo(const QString& titulo)
{
    auto* w = new QWidget;
    w->setObjectName("fPRIMBONO");
    w->setWindowTitle(titulo);
    auto* l = new QFormLayout(w);
    l->addRow("Código de operario", new QLineEdit("000123"));
    l->addRow("Fecha del bono", new QLineEdit("13/12/2026"));
    auto* grid = new QTableWidget(4, 3);
    grid->setHorizontalHeaderLabels({"Operación", "Horas", "Importe"});
    l->addRow(grid);
    l->addRow(new QPushButton("&Aceptar"));
    return w;
}

// The shipped theme in the given interface mode, at a main window size of
// the given screen.
void usarTemaDelPrograma(FrameworkFixture& f, const char* modo, QSize tamano)
{
    TStartupSettings& st = StartupSettings();
    st.OpcionesAspecto = "ADO,evo,Coat";
    st.AspectoAplicacion = "Vevovudu";
    st.Notificaciones = "Tema,";
    st.ModalidadInterfazOperativa = modo;
    st.DirectorioDatosPrograma = testsupport::sourceDir() + "/data/";
    st.DirectorioPrograma.clear();
    st.MagnificacionDPI = st.ReferenceDPI = 96;
    st.DimensionesVentanaPrincipal = QString("Prueba %1x%2").arg(tamano.width()).arg(tamano.height());
    f.form->CargarTemaVisual();
    f.form->AplicarTemaAplicacion();
}

class MainWindowLook : public ::testing::TestWithParam<std::tuple<const char*, QSize>> {
protected:
    AjustesGuardados ajustes;
    AspectoGuardado aspecto;
    FrameworkFixture f;
    VentanasEnMemoria servicios;
    ScopedSeam<ServiciosVentanas> usar{servicios};
};

TEST_P(MainWindowLook, NothingIsCutOrOverlapping)
{
    const auto [modo, tamano] = GetParam();
    usarTemaDelPrograma(f, modo, tamano);

    TestMainWindow principal;
    SetMainForm(&principal);
    f.form->ConfigurarForm(&principal);
    f.form->SetFormDimensionStd(&principal, "Fit");
    ASSERT_EQ(principal.size(), tamano);
    principal.show();
    f.form->AsignarBackgroundTema(&principal);
    f.form->MainFormActivateStandard(&principal);
    for (const char* t : {"Introducción de Bonos", "Liquidación de Bonos"}) {
        QWidget* w = ventanaDeEjemplo(t);
        principal.mdi->addSubWindow(w)->show();
        f.form->ConfigurarForm(w);
        f.form->SetFormDimensionStd(w, "");
    }
    QTest::qWait(50);

    if (principal.menuWidget() == principal.MainMenu1) {
        // Every top-level menu fits on the bar, in one row.
        for (QAction* a : principal.MainMenu1->actions()) {
            const QRect r = principal.MainMenu1->actionGeometry(a);
            EXPECT_LE(r.right(), principal.MainMenu1->width()) << a->text().toStdString();
            EXPECT_LT(r.top(), principal.MainMenu1->height() / 2) << a->text().toStdString();
        }
    }
    if (QWidget* panel = principal.findChild<QWidget*>("PanelGroupBarMenu")) {
        // The side panel and the child area lie side by side.
        const QRect p(panel->mapTo(&principal, QPoint(0, 0)), panel->size());
        const QRect m(principal.mdi->mapTo(&principal, QPoint(0, 0)), principal.mdi->size());
        EXPECT_FALSE(p.intersects(m));
        EXPECT_GE(p.height(), tamano.height() / 2);
        // The group captions are readable within the panel.
        auto* bar = principal.findChild<TGroupBar*>("GroupBarMenu");
        ASSERT_NE(bar, nullptr);
        ASSERT_FALSE(bar->isHidden());
        for (int i = 0; i < bar->GroupCount(); ++i)
            EXPECT_LE(QFontMetrics(bar->Groups(i)->font()).horizontalAdvance(bar->Groups(i)->Caption()) + 30,
                      bar->viewport()->width())
                << bar->Groups(i)->Caption().toStdString();
        // The tool bar's buttons fit its width.
        int derecha = 0;
        for (QToolButton* b : panel->findChild<QWidget*>("ToolBarGroupBarMenu")->findChildren<QToolButton*>())
            derecha = std::max(derecha, b->geometry().right());
        EXPECT_LE(derecha, panel->width());
    }
    if (QString(modo) == "Tabulada") {
        auto* tabs = principal.mdi->findChild<QTabBar*>("FTabsBarMainForm");
        ASSERT_NE(tabs, nullptr);
        EXPECT_EQ(tabs->count(), 2);
        EXPECT_TRUE(tabs->isVisible());
    } else {
        // Child windows open inside the child area.
        for (QMdiSubWindow* s : principal.mdi->subWindowList())
            EXPECT_TRUE(principal.mdi->viewport()->rect().contains(s->geometry().topLeft())) << modo;
    }
    const QString carpeta = qEnvironmentVariable("VOSKELT_CAPTURAS");
    if (!carpeta.isEmpty()) {
        QDir().mkpath(carpeta);
        if (!principal.menuWidget() || principal.menuWidget() != principal.MainMenu1) {
            // nothing to open
        } else {
            principal.MainMenu1->setActiveAction(principal.MainMenu1->actions().value(1));
        }
        QTest::qWait(100);
        principal.grab().save(QString("%1/principal-%2-%3x%4.png").arg(carpeta, modo).arg(tamano.width()).arg(tamano.height()));
    }
    SetMainForm(nullptr);
}

// The columns a tab's label inks, left of its close button: the first and the
// last that hold a dark pixel, counted from the tab's left edge.
std::pair<int, int> tintaDeEtiqueta(const QImage& imagen, const QRect& pestana)
{
    int primera = -1, ultima = -1;
    for (int x = pestana.left() + 2; x <= pestana.right() - 24; ++x)
        for (int y = pestana.top() + 3; y < pestana.bottom() - 2; ++y)
            if (qGray(imagen.pixel(x, y)) < 110) {
                if (primera < 0)
                    primera = x - pestana.left();
                ultima = x - pestana.left();
                break;
            }
    return {primera, ultima};
}

TEST(MainWindowTabs, ManyTabsKeepTheirLabelsWhole)
{
    AjustesGuardados ajustes;
    AspectoGuardado aspecto;
    FrameworkFixture f;
    VentanasEnMemoria servicios;
    ScopedSeam<ServiciosVentanas> usar{servicios};
    usarTemaDelPrograma(f, "Tabulada", QSize(1366, 768));

    TestMainWindow principal;
    SetMainForm(&principal);
    f.form->ConfigurarForm(&principal);
    f.form->SetFormDimensionStd(&principal, "Fit");
    principal.show();
    f.form->MainFormActivateStandard(&principal);
    const QStringList titulos = {"Introducción de Bonos", "Liquidación de Bonos", "Maestro de Operarios",
                                 "Maestro de Horarios", "Tablas de Prima", "Incidencias", "Conforme",
                                 "Maestro de Secciones", "Consulta de Producción", "Almacén", "Nóminas",
                                 "Documentación Electrónica", "Resumen de Primas", "Control de Presencia"};
    for (const QString& t : titulos) {
        QWidget* w = ventanaDeEjemplo(t);
        principal.mdi->addSubWindow(w)->show();
        f.form->ConfigurarForm(w);
    }
    QTest::qWait(50);
    auto* tabs = principal.mdi->findChild<QTabBar*>("FTabsBarMainForm");
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->count(), titulos.size());
    const QString carpeta = qEnvironmentVariable("VOSKELT_CAPTURAS");
    if (!carpeta.isEmpty())
        QDir().mkpath(carpeta);
    // A tab's label reads the same whether the tab is active or not: the
    // active one is told by its background, never by a wider font that its
    // elided label no longer fits (the first letter and the dots were cut).
    for (int i : {0, 3, int(titulos.size()) - 1}) {
        const int otra = i == 0 ? 1 : i - 1;
        tabs->setCurrentIndex(otra);
        QTest::qWait(20);
        const QRect inactiva = tabs->tabRect(i);
        const auto tintaInactiva = tintaDeEtiqueta(tabs->grab().toImage(), inactiva);
        tabs->setCurrentIndex(i);
        QTest::qWait(20);
        EXPECT_EQ(tabs->tabRect(i).width(), inactiva.width()) << titulos[i].toStdString();
        EXPECT_EQ(tintaDeEtiqueta(tabs->grab().toImage(), tabs->tabRect(i)), tintaInactiva) << titulos[i].toStdString();
        if (!carpeta.isEmpty())
            principal.grab().save(QString("%1/pestanas-activa-%2.png").arg(carpeta).arg(i));
    }
    SetMainForm(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Modes, MainWindowLook,
                         ::testing::Combine(::testing::Values("Tabulada", "Lateral", "Clasica"),
                                            ::testing::Values(QSize(1366, 768), QSize(1920, 1080))));

}  // namespace
