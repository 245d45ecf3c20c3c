// The bonus strips through the print engine, the bonos-per-day report and the
// bono summary report: the strip table's definition, the fills of both kinds,
// the reports' groups, sums and restrictions, written as PDF and read back
// with pdftotext, and a page of each compared with its reference image; on
// both backends.
#include "bonus/TfPRIMLDIA.h"
#include "bonus/TfPRIMLPRI.h"
#include "bonus/TfPRIMRPRI.h"
#include "bonus/TirasPrima.h"
#include "genew/dialogs/TfGENEPARA.h"
#include "genew/printing/TfVOREZURO.h"
#include "genew/records/TfGENEPREV.h"
#include "components/QZLDatabase.h"
#include "components/QZLQuery.h"
#include "genew/datamodule/ServiciosImpresion.h"
#include "genew/framework/AjustesArranque.h"
#include "genew/helpers/PlantillasNumero.h"
#include "platform/data/DBControls.h"
#include "platform/core/Seam.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Fields.h"
#include "platform/db/DbError.h"
#include "platform/report/QuickRep.h"
#include "platform/widgets/TStatusBar.h"
#include "tests/bonus/BonusFixture.h"
#include "tests/platform/report/ReportTools.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QDialog>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <functional>
#include <optional>

namespace {

using namespace bonustest;

struct BonoInforme {
    int numero;
    int operario;
    int dia;  // of March 2026
    const char* tipo;
    double tiempo;
    double puntos;
    double importe;
    const char* unidad = "Horas";
    double cantidad = 0;
};

class BonusReportsTest : public BonusTest {
protected:
    db::Connection& c() { return *form().Database->Handle(); }

    void SetUp() override
    {
        BonusTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        for (const char* t : {"OPERARIO", "BONO", "PARAPRIM", "IMPRESO"})
            tabla(t)->Close();
        run("INSERT INTO OPERARIO (Codigo, Nombre, CodigoCategoria) VALUES (1, 'Uno', 1)");
        run("INSERT INTO OPERARIO (Codigo, Nombre, CodigoCategoria) VALUES (2, 'Dos', 1)");
        StartupSettings().DesactivarFechaHoraEnListados = true;
    }
    void TearDown() override
    {
        StartupSettings().DesactivarFechaHoraEnListados = false;
        seam.reset();
        BonusTest::TearDown();
    }

    static QDateTime fecha(int dia) { return QDateTime(QDate(2026, 3, dia), QTime(0, 0)); }
    void insertar(const BonoInforme& b)
    {
        c().exec("INSERT INTO BONO (NumeroBono, CodigoOperario, Fecha, Hora, FechaFinal, HoraFinal, TiempoPrevisto, "
                 "UnidadTiempo, TipoTrabajo, Tiempo, Cantidad, Actividad, Puntos, PuntosAcumulados, TiempoAcumulado, "
                 "ActividadMovil, Importe, ImporteAcumulado, NumeroParte) "
                 "VALUES (?, ?, ?, ?, ?, ?, 0, ?, ?, ?, ?, 0, ?, 0, 0, 0, ?, 0, 0)",
                 {b.numero, b.operario, fecha(b.dia), QDateTime(QDate(1899, 12, 30), QTime(8, b.numero % 60)),
                  fecha(b.dia), QDateTime(QDate(1899, 12, 30), QTime(9, 0)), b.unidad, b.tipo, b.tiempo, b.cantidad,
                  b.puntos, b.importe});
    }
    // The scenario of the edge cases: operator 1 on the 2nd an "A Prima" and
    // a "Parada Imputable" bono, on the 3rd a "Parada No Imputable" one;
    // operator 2 one bono on the 2nd; operator 7 (not in OPERARIO) one bono.
    void escenario()
    {
        insertar({10, 1, 2, "A Prima", 2, 150, 3});
        insertar({11, 1, 2, "Parada Imputable", 2, 0, 1});
        insertar({12, 1, 3, "Parada No Imputable", 1, 0, 0.5});
        insertar({20, 2, 2, "A Prima", 4, 400, 10, "P/Hora", 120});
        insertar({70, 7, 2, "Otro", 1, 10, 2});
    }
    void parametrosPrimas(const QString& tipoTira)
    {
        run("DELETE FROM PARAPRIM");
        run("INSERT INTO PARAPRIM (IdRegistro, TipoTiraPrima, DecimalesActividad) VALUES (1, '" + tipoTira + "', 2)");
        crearPrimas();
    }
    void listarRestricciones()
    {
        run("DELETE FROM PARAGENE");
        run("INSERT INTO PARAGENE (IdRegistro, ListarRestricciones) VALUES (1, 'SI')");
        crear();
    }
    void impresoTira()
    {
        const QStringList lineas = {"[CABECERA]", "Font=DejaVu Sans;10", "Text=20;20;0;TIRA",
                                    "Camp=40;20;0;CodigoOperario",
                                    "Camp=60;20;0;NombreOperario", "Camp=20;30;0;Fecha;dd/mm/yyyy",
                                    "Camp=20;40;0;Tiempo;;0.00", "Camp=60;40;0;Puntos;;0.00",
                                    "Camp=100;40;0;Importe;;0.00", "Camp=20;50;0;Actividad;;0.00",
                                    "Camp=60;50;0;TiempoAPrima;;0.00", "Camp=100;50;0;TiempoParadaImputable;;0.00",
                                    "Camp=20;60;0;TiempoPrevisto;;0.00", "Camp=60;60;0;NumeroBono",
                                    "Camp=100;60;0;UnidadTiempo"};
        const QStringList fila = {"IMPRESO",          "Codigo=TIRA",   "Descripcion=Tira de prima",
                                  "TipoDocumento=Tira Prima",          "Modo=Grafico",
                                  "Formato=A4",       "ImpresoraPorDefecto=Predeterminada",
                                  "Instrucciones=" + lineas.join("·")};
        ASSERT_TRUE(TModuloDatos::InsertSQL(fila.join("\r\n"), "Database", "SustituirCRLF,NoSustituirComillaDoble"))
            << s(warnings().join("\n"));
    }
    template <class W>
    void rangos(W& w, const QString& desdeFecha = "1/3/2026", const QString& hastaFecha = "31/3/2026")
    {
        w.DesdeFecha->setText(desdeFecha);
        w.HastaFecha->setText(hastaFecha);
        w.VisualizacionPrevia->setChecked(false);
    }
    QString pdf(const QString& n) { return dir.filePath(n); }

    ScopedFormatSettings spanish;
    TServiciosImpresoModuloDatos servicios;
    std::optional<ScopedSeam<ServiciosImpreso>> seam{std::in_place, servicios};
    QTemporaryDir dir;
};

TEST(TirasPrima, TheStripTableDefinitionAndTheBonoStatementAreWrittenAsGiven)
{
    const QString comun =
        "/C/5/NumeroCopias/ftSmallint/0/\r\n/C/6/NombreOperario/ftString/40/\r\n/C/7/FechaFinal/ftDateTime/0/\r\n"
        "/C/8/HoraFinal/ftDateTime/0/\r\n/C/9/TiempoPrevisto/ftFloat/0/\r\n/C/10/UnidadTiempo/ftString/10/\r\n"
        "/C/11/TipoTrabajo/ftString/20/\r\n/C/12/Tiempo/ftFloat/0/\r\n/C/13/Cantidad/ftFloat/0/\r\n"
        "/C/14/Actividad/ftFloat/0/\r\n/C/15/Puntos/ftFloat/0/\r\n/C/16/PuntosAcumulados/ftFloat/0/\r\n"
        "/C/17/TiempoAcumulado/ftFloat/0/\r\n/C/18/ActividadMovil/ftFloat/0/\r\n/C/19/Importe/ftFloat/0/\r\n"
        "/C/20/ImporteAcumulado/ftFloat/0/\r\n/C/21/TiempoAPrima/ftFloat/0/\r\n/C/22/TiempoANoControl/ftFloat/0/\r\n"
        "/C/23/TiempoParadaImputable/ftFloat/0/\r\n/C/24/TiempoParadaNoImputable/ftFloat/0/\r\n"
        "/C/25/ImporteAPrima/ftFloat/0/\r\n/C/26/ImporteANoControl/ftFloat/0/\r\n"
        "/C/27/ImporteParadaImputable/ftFloat/0/\r\n/C/28/ImporteParadaNoImputable/ftFloat/0/\r\n";
    EXPECT_EQ(s(DefinicionTablaTiras(true)),
              s("Tabla Temporal\r\n/C/1/CodigoOperario/ftInteger/0/*\r\n/C/2/Fecha/ftDateTime/0/*\r\n"
                "/C/3/Hora/ftDateTime/0/*\r\n/C/4/NumeroBono/ftInteger/0/*\r\n" +
                comun + "/I/1/<Primary>/CodigoOperario;Fecha;Hora;NumeroBono"));
    EXPECT_EQ(s(DefinicionTablaTiras(false)),
              s("Tabla Temporal\r\n/C/1/CodigoOperario/ftInteger/0/*\r\n/C/2/Fecha/ftDateTime/0/*\r\n"
                "/C/3/Hora/ftDateTime/0/\r\n/C/4/NumeroBono/ftInteger/0/\r\n" +
                comun + "/I/1/<Primary>/CodigoOperario;Fecha"));
    const QString sentencia = SentenciaTirasPorBono({"1", "5", "1/3/2026", "31/3/2026", "10", "99"});
    EXPECT_TRUE(sentencia.startsWith("SELECT * FROM BONO WHERE ")) << s(sentencia);
    EXPECT_TRUE(sentencia.endsWith(" ORDER BY CodigoOperario, Fecha, Hora, NumeroBono")) << s(sentencia);
    EXPECT_EQ(s(TfPMQRRPRI::DefinicionTemporal().section("\r\n", 1, 1)), "/C/1/CodigoOperario/ftSmallint/0/*/");
}

// A bono adds to its day's planned time the hours it was planned to take:
// pieces over the rate of one in pieces an hour, hours a piece times the
// pieces otherwise, or the planned hours of a bono without pieces; the time
// it really took does not count.
TEST(TirasPrima, TheDayStripAddsEachBonosPlannedHours)
{
    struct Plan {
        const char* unidad;
        double previsto, cantidad, tiempo;
    };
    struct Case {
        const char* nombre;
        QList<Plan> bonos;
        double previsto;
    };
    const Case cases[] = {
        {"pieces an hour", {{"P/Hora", 20, 100, 4}}, 5},
        {"hours a piece", {{"Horas", 0.0225, 400, 8}}, 9},
        {"a rate, then hours a piece", {{"P/Hora", 20, 100, 4}, {"Horas", 0.0225, 400, 8}}, 14},
        {"hours a piece, then a rate", {{"Horas", 0.0225, 400, 8}, {"P/Hora", 20, 100, 4}}, 14},
        {"hours of a bono without pieces", {{"Horas", 1.5, 0, 2}}, 1.5},
        {"two rates", {{"P/Hora", 20, 60, 2}, {"P/Hora", 20, 30, 2}}, 4.5},
        {"a rate of 0", {{"P/Hora", 0, 120, 2}}, 0},
        {"no pieces at a rate", {{"P/Hora", 20, 0, 0}}, 0},
        {"a stop without unit", {{"", 0, 0, 1}}, 0},
        {"a stop without unit with planned hours", {{"", 0.5, 0, 1}}, 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nombre);
        TClientDataSet operarios, bonos, tiras;
        operarios.MutableFieldDefs() << TFieldDef{"Codigo", ftInteger} << TFieldDef{"Nombre", ftString, 40};
        operarios.CreateDataSet();
        operarios.AppendRecord({1, "Uno"});
        bonos.MutableFieldDefs() << TFieldDef{"NumeroBono", ftInteger} << TFieldDef{"CodigoOperario", ftInteger}
                                 << TFieldDef{"Fecha", ftDateTime} << TFieldDef{"FechaFinal", ftDateTime}
                                 << TFieldDef{"TiempoPrevisto", ftFloat} << TFieldDef{"UnidadTiempo", ftString, 10}
                                 << TFieldDef{"TipoTrabajo", ftString, 20} << TFieldDef{"Tiempo", ftFloat}
                                 << TFieldDef{"Cantidad", ftFloat} << TFieldDef{"Puntos", ftFloat}
                                 << TFieldDef{"Importe", ftFloat};
        bonos.CreateDataSet();
        int numero = 0;
        for (const Plan& b : c.bonos)
            bonos.AppendRecord({++numero, 1, 46083.0, 46083.0, b.previsto, b.unidad, "A Prima", b.tiempo, b.cantidad,
                                0, 0});
        for (const char* campo : {"CodigoOperario", "NumeroBono", "NumeroCopias"})
            tiras.MutableFieldDefs() << TFieldDef{campo, ftInteger};
        tiras.MutableFieldDefs() << TFieldDef{"Fecha", ftDateTime} << TFieldDef{"FechaFinal", ftDateTime}
                                 << TFieldDef{"NombreOperario", ftString, 40} << TFieldDef{"UnidadTiempo", ftString, 10}
                                 << TFieldDef{"TipoTrabajo", ftString, 20};
        for (const char* campo : {"TiempoPrevisto", "Tiempo", "Cantidad", "Actividad", "Puntos", "PuntosAcumulados",
                                  "TiempoAcumulado", "ActividadMovil", "Importe", "ImporteAcumulado", "TiempoAPrima",
                                  "ImporteAPrima"})
            tiras.MutableFieldDefs() << TFieldDef{campo, ftFloat};
        tiras.CreateDataSet();
        LlenarTirasPorDia(tiras, operarios, [&](int) { return &bonos; }, 0, 999999999);
        ASSERT_EQ(tiras.RecordCount(), 1);
        tiras.First();
        EXPECT_NEAR(tiras.FieldByName("TiempoPrevisto")->AsFloat(), c.previsto, 1e-9);
        EXPECT_EQ(s(tiras.FieldByName("UnidadTiempo")->AsString()), "Horas");
    }
}

TEST_P(BonusReportsTest, StripsPerDayAddTheDaysBonosAndPerBonoGiveOneStripEach)
{
    VOSKELT_REQUIRE_PROGRAM("pdftotext");
    VOSKELT_REQUIRE_PROGRAM("pdftoppm");
    escenario();
    run("UPDATE BONO SET TiempoPrevisto = 1.5 WHERE NumeroBono = 10");
    run("UPDATE BONO SET TiempoPrevisto = 20 WHERE NumeroBono = 20");
    run("UPDATE BONO SET TiempoPrevisto = 0.5, Cantidad = 4 WHERE NumeroBono = 12");
    // Operator 2 on the 4th: 100 pieces at 20 an hour in 4 hours, 400 pieces
    // of 0,0225 hours in 8.
    insertar({21, 2, 4, "A Prima", 4, 0, 0, "P/Hora", 100});
    insertar({22, 2, 4, "A Prima", 8, 0, 0, "Horas", 400});
    run("UPDATE BONO SET TiempoPrevisto = 20 WHERE NumeroBono = 21");
    run("UPDATE BONO SET TiempoPrevisto = 0.0225 WHERE NumeroBono = 22");
    impresoTira();
    parametrosPrimas("Bono Dia");
    TfPRIMLPRI w;
    ASSERT_EQ(w.EditFormatoImpreso->count(), 1);
    EXPECT_EQ(s(w.EditFormatoImpreso->currentText()), "Tira de prima");
    rangos(w);
    w.ImpresoraIncondicional = "PDF:" + pdf("dia.pdf");
    w.pbListarClick();
    EXPECT_FALSE(w.Listando());
    // Operators 1 and 2 on two days each; operator 7 is not in OPERARIO.
    EXPECT_EQ(w.TirasUltimoListado(), 4) << s(warnings().join("\n"));
    const QStringList paginas = reporttools::pdfText(pdf("dia.pdf"), true).split('\f');
    ASSERT_GE(paginas.size(), 4);
    // Tiempo 2 + 2, Puntos 150, Importe 3 + 1, activity 150 / 2 "A Prima" hours.
    EXPECT_TRUE(paginas[0].contains(QRegularExpression("1\\s+Uno"))) << s(paginas[0]);
    EXPECT_TRUE(paginas[0].contains(QRegularExpression("4,00\\s+150,00\\s+4,00"))) << s(paginas[0]);
    EXPECT_TRUE(paginas[0].contains(QRegularExpression("75,00\\s+2,00\\s+2,00"))) << s(paginas[0]);
    // A day's "T.Previsto" adds the hours each bono was planned to take: the
    // planned hours of a bono without pieces (1,5 on the 2nd), hours a piece
    // times the pieces (0,5 × 4 on the 3rd), pieces over the rate (120 at 20
    // an hour), and both kinds on one day (100 / 20 + 400 × 0,0225).
    EXPECT_TRUE(paginas[0].contains(QRegularExpression("1,50\\s+10\\s+Horas"))) << s(paginas[0]);
    EXPECT_TRUE(paginas[1].contains("03/03/2026")) << s(paginas[1]);
    EXPECT_TRUE(paginas[1].contains(QRegularExpression("2,00\\s+12\\s+Horas"))) << s(paginas[1]);
    EXPECT_TRUE(paginas[2].contains(QRegularExpression("2\\s+Dos"))) << s(paginas[2]);
    EXPECT_TRUE(paginas[2].contains(QRegularExpression("6,00\\s+20\\s+Horas"))) << s(paginas[2]);
    EXPECT_TRUE(paginas[3].contains("04/03/2026")) << s(paginas[3]);
    EXPECT_TRUE(paginas[3].contains(QRegularExpression("14,00\\s+21\\s+Horas"))) << s(paginas[3]);
    EXPECT_EQ(reporttools::compareWithReference(reporttools::pdfPage(pdf("dia.pdf"), 1), "tests/bonus/golden",
                                                "tira_dia_p1"),
              "");
    // The file has the rights of any file the user saves, not those of the
    // private temporary file its pages were written to first.
    QFile nuevo(pdf("nuevo.txt"));
    ASSERT_TRUE(nuevo.open(QIODevice::WriteOnly));
    nuevo.close();
    EXPECT_EQ(QFile::permissions(pdf("dia.pdf")), QFile::permissions(pdf("nuevo.txt")));

    // Per bono, without bono 11: one strip a bono, the missing operator's unnamed.
    parametrosPrimas("Bono");
    w.HastaBono->setText("10");
    w.ImpresoraIncondicional = "PDF:" + pdf("bono.pdf");
    w.pbListarClick();
    EXPECT_EQ(w.TirasUltimoListado(), 1);
    w.HastaBono->setText("999999999");
    w.pbListarClick();
    EXPECT_EQ(w.TirasUltimoListado(), 7);
    const QStringList bonos = reporttools::pdfText(pdf("bono.pdf"), true).split('\f');
    ASSERT_GE(bonos.size(), 7);
    // A bono's strip keeps its own planned time and unit.
    EXPECT_TRUE(bonos[4].contains(QRegularExpression("20,00\\s+21\\s+P/Hora"))) << s(bonos[4]);
    EXPECT_TRUE(bonos[6].contains(QRegularExpression("TIRA\\s+7\\s*\n"))) << s(bonos[6]);
}

// A text placed at the right of its box prints whole in the preview: the
// company name right-aligned in a wide box takes as much of the page as the
// same name printed at the left without a box.
TEST_P(BonusReportsTest, ARightAlignedTextPrintsWholeInThePreview)
{
    escenario();
    const QStringList lineas = {"[CABECERA]", "Font=DejaVu Sans;8", "Vari=20;12;0;NombreEmpresa",
                                "Vari=110;30;88;NombreEmpresa;D", "Camp=20;50;0;NumeroBono"};
    ASSERT_TRUE(TModuloDatos::InsertSQL(QStringList({"IMPRESO", "Codigo=NOMBRE", "Descripcion=Con nombre",
                                                     "TipoDocumento=Tira Prima", "Modo=Grafico", "Formato=A4",
                                                     "ImpresoraPorDefecto=Predeterminada",
                                                     "Instrucciones=" + lineas.join("·")})
                                            .join("\r\n"),
                                        "Database", "SustituirCRLF,NoSustituirComillaDoble"));
    parametrosPrimas("Bono");
    TfPRIMLPRI w;
    rangos(w);
    w.HastaBono->setText("10");
    w.VisualizacionPrevia->setChecked(true);
    QImage pagina;
    user().dialog([&](QDialog& d) {
        if (auto* previa = dynamic_cast<TfVOREZURO*>(&d); previa && !previa->Motor.BitMap.empty())
            pagina = previa->Motor.BitMap.front();
        return int(QDialog::Accepted);
    });
    w.pbListarClick();
    ASSERT_FALSE(pagina.isNull()) << s(warnings().join("\n"));
    const double pxMm = pagina.width() / 210.0;
    // The span of ink of a line of print, in pixels.
    auto tinta = [&](double desdeMm, double arribaMm) {
        int izquierda = pagina.width(), derecha = -1;
        for (int y = int(arribaMm * pxMm); y < int((arribaMm + 4) * pxMm) && y < pagina.height(); ++y)
            for (int x = int(desdeMm * pxMm); x < pagina.width(); ++x)
                if (qGray(pagina.pixel(x, y)) < 128) {
                    izquierda = std::min(izquierda, x);
                    derecha = std::max(derecha, x);
                }
        return derecha - izquierda;
    };
    const int libre = tinta(15, 12), alineado = tinta(105, 30);
    ASSERT_GT(libre, 0);
    EXPECT_NEAR(alineado, libre, 2) << "the name right-aligned in its box is cut";
}

// A preview the window manager minimises on its own comes back: the report
// window behind it waits on it, says "Creando informe..." and answers nothing
// until it closes. Neither preview offers a minimise or maximise button, and
// the status clears once it is closed. For the report pack's preview (bonos
// per day) and the print engine's (strips).
TEST_P(BonusReportsTest, APreviewMinimisedOnItsOwnComesBackAndTheStatusClearsWhenItCloses)
{
    escenario();
    impresoTira();
    parametrosPrimas("Bono");
    auto estado = [](const TStatusBar* b) { return s(b->SimplePanel() ? b->SimpleText() : b->PanelText(0)); };
    // Runs the window's listing with a preview that the window manager
    // minimises, and checks what the user sees meanwhile and afterwards.
    auto listar = [&](auto& ventana, const char* nombre) {
        SCOPED_TRACE(nombre);
        rangos(ventana);
        ventana.HastaBono->setText("10");
        ventana.VisualizacionPrevia->setChecked(true);
        bool botones = true, vuelve = false;
        std::string mientras;
        user().dialog([&](QDialog& d) {
            const Qt::WindowFlags f = d.windowFlags();
            botones = f.testFlag(Qt::WindowMinimizeButtonHint) || f.testFlag(Qt::WindowMaximizeButtonHint);
            d.show();
            d.setWindowState(Qt::WindowMinimized);
            QTest::qWait(20);
            vuelve = d.isVisible() && !d.isMinimized();
            mientras = estado(ventana.StatusBar1);
            return int(QDialog::Rejected);
        });
        ventana.pbListarClick();
        EXPECT_FALSE(botones);
        EXPECT_TRUE(vuelve);
        EXPECT_EQ(mientras, "Creando informe...");
        EXPECT_EQ(estado(ventana.StatusBar1), "");
        EXPECT_FALSE(ventana.Listando());
    };
    TfPRIMLDIA dia;
    listar(dia, "bonos per day");
    TfPRIMLPRI tiras;
    listar(tiras, "strips");
    EXPECT_TRUE(warnings().isEmpty()) << s(warnings().join("\n"));
}

TEST_P(BonusReportsTest, StripsNeedAPrintFormAndValidRanges)
{
    parametrosPrimas("Bono");
    TfPRIMLPRI w;
    EXPECT_EQ(w.EditFormatoImpreso->count(), 0);
    rangos(w);
    w.ImpresoraIncondicional = "PDF:" + pdf("nada.pdf");
    mensajes();
    w.pbListarClick();
    EXPECT_EQ(mensajes(), QStringList{"A: ¡Debe definir el Formato del Impreso"});
    EXPECT_FALSE(QFile::exists(pdf("nada.pdf")));
    impresoTira();
    TfPRIMLPRI v;
    rangos(v);
    v.DesdeBono->setText("x");
    v.pbListarClick();
    EXPECT_EQ(mensajes().size(), 1);
    EXPECT_FALSE(v.Listando());
}

TEST_P(BonusReportsTest, TheBonosPerDayReportGroupsByOperatorAndDateWithItsRestrictions)
{
    VOSKELT_REQUIRE_PROGRAM("pdftotext");
    VOSKELT_REQUIRE_PROGRAM("pdftoppm");
    escenario();
    listarRestricciones();
    run("UPDATE EMPRESA SET Nombre = 'Kessar' WHERE Codigo = 1", "DatabaseGeneral");
    TfPRIMLDIA w;
    rangos(w);
    w.ArchivoPDF = pdf("ldia.pdf");
    w.pbListarClick();
    ASSERT_TRUE(w.UltimoListadoImpreso()) << s(warnings().join("\n"));
    const QString texto = reporttools::pdfText(pdf("ldia.pdf"), true);
    EXPECT_EQ(reporttools::pdfPages(pdf("ldia.pdf")), 1);
    EXPECT_TRUE(texto.contains("Informe de Bonos por Día (01/03/2026 - 31/03/2026)")) << s(texto);
    EXPECT_TRUE(texto.contains("Kessar"));
    EXPECT_TRUE(texto.simplified().contains("RESTRICCIONES Y OPCIONES DEL LISTADO: Desde Operario: 0, Hasta Operario: "
                                            "9999, Desde Fecha: 1/3/2026, Hasta Fecha: 31/3/2026, Desde Bono: 0,"))
        << s(texto);
    EXPECT_FALSE(texto.contains("Visualización Previa"));
    EXPECT_FALSE(texto.contains("Impreso el"));
    EXPECT_TRUE(texto.contains("1 - Uno"));
    EXPECT_TRUE(texto.contains("2 - Dos"));
    EXPECT_TRUE(texto.contains(QRegularExpression("Operario:\\s+7\\s*\n")));  // not in OPERARIO
    EXPECT_EQ(texto.count("Subtotal :"), 4);
    EXPECT_EQ(texto.count("Total del Operario:"), 3);
    // Operator 1: the 2nd sums 4 hours, 150 points and 4 of amount; the operator 5, 150, 4,50.
    EXPECT_TRUE(texto.contains(QRegularExpression("Subtotal :\\s+4\\s+150\\s+4\\s*\n"))) << s(texto);
    EXPECT_TRUE(texto.contains(QRegularExpression("Total del Operario:\\s+5\\s+150\\s+4,5\\s*\n"))) << s(texto);
    EXPECT_EQ(reporttools::compareWithReference(reporttools::pdfPage(pdf("ldia.pdf"), 1), "tests/bonus/golden",
                                                "bonos_dia_p1"),
              "");

    // One page per operator, with the box's caption in the restrictions.
    w.SepararEnPaginas->setChecked(true);
    w.pbListarClick();
    const QString separado = reporttools::pdfText(pdf("ldia.pdf"), true);
    EXPECT_EQ(reporttools::pdfPages(pdf("ldia.pdf")), 3);
    EXPECT_TRUE(separado.simplified().contains("Desde Bono: 0, Hasta Bono: 999999999, Separar en Páginas,"))
        << s(separado);
    // The restrictions print on the first page only.
    EXPECT_EQ(separado.count("RESTRICCIONES"), 1);

    // No bono in the range: nothing written.
    QFile::remove(pdf("ldia.pdf"));
    mensajes();
    rangos(w, "1/4/2026", "30/4/2026");
    w.pbListarClick();
    EXPECT_FALSE(w.UltimoListadoImpreso());
    EXPECT_EQ(mensajes(), QStringList{"I: No existen datos para listar"});
    EXPECT_FALSE(QFile::exists(pdf("ldia.pdf")));
}

// Planned times below one keep their decimals: 0,05 and 0,06 are not both
// ",1", and 0,002 is not left blank (no planned time stays blank: the
// reference page of the report shows it).
TEST_P(BonusReportsTest, ThePlannedTimePrintsTheDecimalsItHas)
{
    VOSKELT_REQUIRE_PROGRAM("pdftotext");
    escenario();
    struct Case {
        int bono;
        const char* valor;
        const char* impreso;
    };
    const Case cases[] = {{10, "0.05", "0,05"}, {11, "0.06", "0,06"}, {12, "0.002", "0,002"}, {20, "12.5", "12,5"}};
    for (const Case& c : cases)
        run(QString("UPDATE BONO SET TiempoPrevisto = %1 WHERE NumeroBono = %2").arg(c.valor).arg(c.bono));
    TfPRIMLDIA w;
    rangos(w);
    w.ArchivoPDF = pdf("ldia.pdf");
    w.pbListarClick();
    ASSERT_TRUE(w.UltimoListadoImpreso()) << s(warnings().join("\n"));
    const QString texto = reporttools::pdfText(pdf("ldia.pdf"), true);
    for (const Case& c : cases)
        EXPECT_TRUE(texto.contains(QRegularExpression(QString("\\b%1\\b").arg(c.bono) + "[^\n]*\\s"
                                                      + QRegularExpression::escape(c.impreso) + "\\s")))
            << c.impreso << "\n" << s(texto);
}

// The figures of both reports print as the number templates of the general
// parameters give them: with an amount template of fixed decimals, amounts
// and their sums keep their 0 and both decimals.
TEST_P(BonusReportsTest, FiguresFollowTheNumberTemplatesOfTheGeneralParameters)
{
    VOSKELT_REQUIRE_PROGRAM("pdftotext");
    insertar({10, 1, 2, "A Prima", 2, 150, 0.62});
    insertar({11, 1, 2, "A Prima", 1, 50, 28.18});
    run("DELETE FROM PARAGENE");
    run("INSERT INTO PARAGENE (IdRegistro, PlantillaNumericaExt) VALUES (1, 'PlantillaNumerica3=#,##0.00 Importe')");
    crear();
    const auto plantillas = qScopeGuard([] { RestablecerPlantillasNumericas(); });
    parametrosPrimas("Bono");

    struct Informe {
        const char* nombre;
        std::unique_ptr<TfSeleccionBonos> ventana;
        QStringList lineas;  // as they print
    };
    Informe informes[] = {
        {"per day", std::make_unique<TfPRIMLDIA>(),
         {"\\b10\\b[^\n]*\\s0,62\\s", "Subtotal :\\s+3\\s+200\\s+28,80\\s*\n"}},
        // A total is an amount by its name: the total time takes the template too.
        {"summary", std::make_unique<TfPRIMRPRI>(),
         {"1\\s+Uno\\s+3\\s+3,00\\s+66,67\\s+200\\s+28,80\\s*\n",
          "Totales:\\s+3\\s+3,00\\s+66,67\\s+200\\s+28,80\\s*\n"}},
    };
    for (Informe& i : informes) {
        SCOPED_TRACE(i.nombre);
        rangos(*i.ventana);
        i.ventana->ArchivoPDF = pdf("informe.pdf");
        i.ventana->pbListarClick();
        ASSERT_TRUE(i.ventana->UltimoListadoImpreso()) << s(warnings().join("\n"));
        const QString texto = reporttools::pdfText(pdf("informe.pdf"), true);
        for (const QString& linea : i.lineas)
            EXPECT_TRUE(texto.contains(QRegularExpression(linea))) << s(linea) << "\n" << s(texto);
    }
}

// A template changed and saved in the global parameters window reaches the
// next report at once, without a restart.
TEST_P(BonusReportsTest, ATemplateSavedInTheGlobalParametersReachesTheNextReport)
{
    VOSKELT_REQUIRE_PROGRAM("pdftotext");
    insertar({10, 1, 2, "A Prima", 2, 150, 0.62});
    const auto plantillas = qScopeGuard([] { RestablecerPlantillasNumericas(); });
    parametrosPrimas("Bono");
    auto listar = [&] {
        TfPRIMLDIA w;
        rangos(w);
        w.ArchivoPDF = pdf("ldia.pdf");
        w.pbListarClick();
        EXPECT_TRUE(w.UltimoListadoImpreso()) << s(warnings().join("\n"));
        return reporttools::pdfText(pdf("ldia.pdf"), true);
    };
    const QRegularExpression tresDecimales("\\b10\\b[^\n]*\\s0,620\\s");
    ASSERT_FALSE(listar().contains(tresDecimales));

    TfGENEPARA parametros;
    user().answer("P", "#,##0.000").answer("P", "Importe");
    parametros.ConfigurarPlantilla(3);
    user().answer("C", "NO");  // no restart
    parametros.pbGrabarClick();
    const QString texto = listar();
    EXPECT_TRUE(texto.contains(tresDecimales)) << s(texto);
}

TEST_P(BonusReportsTest, AnOperatorsGroupIsHeadedByItsWholeNameAndAFailingLookUpStopsTheReport)
{
    escenario();
    TfPMQRLDIA informe;
    informe.Bono->SetDatabaseName(QString());
    informe.Bono->SQL.SetText("SELECT * FROM BONO WHERE CodigoOperario = 1");
    ASSERT_TRUE(TModuloDatos::EjecutarQuery(informe.Bono, "Open"));
    bool imprimir = true;
    const auto cabecera = [&] {
        informe.BandaCabeceraPrefijo->BeforePrint(*informe.BandaCabeceraPrefijo, imprimir);
        return informe.QRDescripcionGrupoPrefijo->Caption;
    };
    for (const char* nombre : {"Ana | Pérez", "Ana\r\nPérez", "O'Brien \"jefe\"", "Ñandú àèìòü ç", "|\r\n|"}) {
        c().exec("UPDATE OPERARIO SET Nombre = ? WHERE Codigo = 1", {QString::fromUtf8(nombre)});
        EXPECT_EQ(cabecera(), "1 - " + QString::fromUtf8(nombre));
    }
    run("DELETE FROM OPERARIO WHERE Codigo = 1");
    EXPECT_EQ(cabecera(), "1") << "an operator missing from OPERARIO: the code alone";
    // A look-up the database refuses is no missing operator.
    const QString base = form().Database->DatabaseName();
    if (GetParam().backend == Backend::SQLite)
        c().execNative("ALTER TABLE \"" + base + "\".OPERARIO DROP COLUMN Nombre", {});
    else
        c().execNative("ALTER TABLE \"" + base.toLower() + "\".operario DROP COLUMN nombre", {});
    EXPECT_THROW(cabecera(), db::DbError);
}

TEST_P(BonusReportsTest, TheSummaryReportSplitsTimeByWorkTypeAndTotalsTheActivityOnTheSums)
{
    VOSKELT_REQUIRE_PROGRAM("pdftotext");
    VOSKELT_REQUIRE_PROGRAM("pdftoppm");
    escenario();
    parametrosPrimas("Bono");
    TfPRIMRPRI w;
    rangos(w);
    w.ArchivoPDF = pdf("rpri.pdf");
    w.pbListarClick();
    ASSERT_TRUE(w.UltimoListadoImpreso()) << s(warnings().join("\n"));
    const QString texto = reporttools::pdfText(pdf("rpri.pdf"), true);
    EXPECT_TRUE(texto.contains("Informe Resumen de Bonos (01/03/2026 - 31/03/2026)")) << s(texto);
    // Operator 1: A Prima 2, P.Imputable 2, P.No Imput 1, total 5, activity 75.
    EXPECT_TRUE(texto.contains(QRegularExpression("1\\s+Uno\\s+2\\s+2\\s+1\\s+5\\s+75\\s+150\\s+4,5\\s*\n")))
        << s(texto);
    EXPECT_TRUE(texto.contains(QRegularExpression("2\\s+Dos\\s+4\\s+4\\s+100\\s+400\\s+10\\s*\n"))) << s(texto);
    // A work type outside the four counts only in the total, points and amount; no activity.
    EXPECT_TRUE(texto.contains(QRegularExpression("7\\s+1\\s+10\\s+2\\s*\n"))) << s(texto);
    // Totals: activity 560 points over 6 "A Prima" hours, not the mean of the operators'.
    EXPECT_TRUE(texto.contains(QRegularExpression("Totales:\\s+6\\s+2\\s+1\\s+10\\s+93,33\\s+560\\s+16,5\\s*\n")))
        << s(texto);
    EXPECT_EQ(reporttools::compareWithReference(reporttools::pdfPage(pdf("rpri.pdf"), 1), "tests/bonus/golden",
                                                "resumen_bonos_p1"),
              "");
    mensajes();
    rangos(w, "1/4/2026", "30/4/2026");
    w.pbListarClick();
    EXPECT_EQ(mensajes(), QStringList{"I: No existen datos para listar"});
}

// Every caption, the last day of a year, the last second of a day and the
// figures and their sums print whole in their columns, measured with the
// fonts as the page prints them; the figures keep the decimals their
// template gives.
TEST_P(BonusReportsTest, TitlesDatesAndTimesPrintWholeInTheirColumns)
{
    VOSKELT_REQUIRE_PROGRAM("pdftotext");
    StartupSettings().DesactivarFechaHoraEnListados = false;
    parametrosPrimas("Bono");
    const QDateTime ultimoDia(QDate(2026, 12, 31), QTime(0, 0));
    const QDateTime ultimoSegundo(QDate(1899, 12, 30), QTime(23, 59, 59));
    c().exec("INSERT INTO BONO (NumeroBono, CodigoOperario, Fecha, Hora, FechaFinal, HoraFinal, TiempoPrevisto, "
             "UnidadTiempo, TipoTrabajo, Tiempo, Cantidad, Actividad, Puntos, PuntosAcumulados, TiempoAcumulado, "
             "ActividadMovil, Importe, ImporteAcumulado, NumeroParte) "
             "VALUES (5, 1, ?, ?, ?, ?, 0, 'Horas', 'A Prima', 1234.567, 0.05, 12.5, 0.002, 0, 0, 0, 12345.67, 0, 0)",
             {ultimoDia, ultimoSegundo, ultimoDia, ultimoSegundo});
    run("UPDATE OPERARIO SET Nombre = 'Wenceslao Bartolomé Fernández-Villaverde' WHERE Codigo = 1");
    // The longest work type and a nine-digit bono number.
    c().exec("INSERT INTO BONO (NumeroBono, CodigoOperario, Fecha, Hora, FechaFinal, HoraFinal, TiempoPrevisto, "
             "UnidadTiempo, TipoTrabajo, Tiempo, Cantidad, Actividad, Puntos, PuntosAcumulados, TiempoAcumulado, "
             "ActividadMovil, Importe, ImporteAcumulado, NumeroParte) "
             "VALUES (999999999, 1, ?, ?, ?, ?, 0, 'Horas', 'Parada No Imputable', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)",
             {ultimoDia, ultimoSegundo, ultimoDia, ultimoSegundo});
    const SeleccionInformeBonos seleccion{"0", "9999", "1/12/2026", "31/12/2026", "0", "999999999", false, {}};

    struct Informe {
        const char* nombre;
        std::unique_ptr<TInformeBonos> informe;
        QStringList enteros;  // each must print whole, in its own box
    };
    Informe informes[] = {
        {"per day", std::make_unique<TfPMQRLDIA>(),
         {"N.Bono", "H.Inicio", "H.Final", "Tipo Trabajo", "T.Previsto", "Cantidad", "Tiempo", "Actividad",
          "Puntos", "Importe", "T.Acumulado", "A.Móvil", "P.Acumulados", "I.Acumulado", "31/12/2026",
          "23:59:59", "Impreso el ", "999999999", "Parada No Imputable"}},
        {"summary", std::make_unique<TfPMQRRPRI>(),
         {"Operario", "A Prima", "A No Contrl", "P.Imputable", "P.No Imput", "Totales", "Actividad", "Puntos",
          "Importe", "Impreso el ", "Wenceslao Bartolomé Fernández-Villaverde"}},
    };
    for (Informe& i : informes) {
        SCOPED_TRACE(i.nombre);
        i.informe->Seleccion = seleccion;
        i.informe->ConfiguracionEstandar(nullptr);
        ASSERT_TRUE(i.informe->Ejecutar(false, pdf(QString(i.nombre) + ".pdf"))) << s(warnings().join("\n"));
        const qr::TQuickRep& r = *i.informe->QuickReport;
        ASSERT_EQ(r.PageCount(), 1);
        const double anchoPagina = r.PageSizePixels().width() - qr::MMaPixeles(r.LeftMargin + r.RightMargin);
        // Every text of the page, sums included, prints whole inside the page
        // (a wrapped one word by word).
        for (const qr::TQRTextoImpreso& t : r.PageTexts(1)) {
            for (const QString& palabra : t.partido ? t.texto.split(' ') : QStringList{t.texto})
                EXPECT_LE(qr::PrintedTextWidth(t.letra, palabra), t.ancho) << s(t.texto) << " prints cut";
            EXPECT_LE(t.x + t.ancho, qr::MMaPixeles(r.LeftMargin) + anchoPagina + 0.5) << s(t.texto);
        }
        for (const QString& entero : i.enteros)
            EXPECT_TRUE(std::any_of(r.PageTexts(1).begin(), r.PageTexts(1).end(),
                                    [&](const qr::TQRTextoImpreso& t) {
                                        return t.texto == entero || t.texto.startsWith(entero + ' ') ||
                                               (entero.endsWith(' ') && t.texto.startsWith(entero));
                                    }))
                << s(entero) << " not printed";
    }

    // The figures of the per-day report as their template "#,###.##" gives them.
    const qr::TQuickRep& dia = *informes[0].informe->QuickReport;
    QStringList detalle;
    for (const qr::TQRTextoImpreso& t : dia.PageTexts(1))
        detalle << t.texto;
    for (const char* cifra : {"1.234,57", ",05", "12,5", "12.345,67"})
        EXPECT_TRUE(detalle.contains(cifra)) << cifra << "\n" << s(detalle.join("|"));
    EXPECT_FALSE(detalle.contains("0,002")) << "Puntos 0,002 rounds to nothing in \"#,###.##\"";
}

// Every report of bonus control printed as the print dialog drives it
// ("Print to File (PDF)"), from its window without the preview and from the
// preview's "Imprimir": the figures are read back from the printed pages,
// and a banded report prints every text its exported file holds.
TEST_P(BonusReportsTest, EveryReportPrintsItsFiguresThroughThePrintDialog)
{
    VOSKELT_REQUIRE_PROGRAM("pdftotext");
    escenario();
    impresoTira();
    // Prints from the window, or from its preview (a banded report's or the
    // print engine's), into `archivo` through the print dialog.
    auto imprimir = [&](auto& ventana, bool desdePrevia, const QString& archivo) {
        rangos(ventana);
        ventana.VisualizacionPrevia->setChecked(desdePrevia);
        if (!desdePrevia)
            user().printToFile(archivo);
        else
            user().dialog([&](QDialog& d) {
                user().printToFile(archivo);
                if (auto* previa = dynamic_cast<TfGENEPREV*>(&d))
                    previa->pbImprimir->click();
                else if (auto* motor = dynamic_cast<TfVOREZURO*>(&d))
                    motor->pbImprimir->click();
                return int(QDialog::Rejected);
            });
        ventana.pbListarClick();
    };
    struct Case {
        const char* nombre;
        const char* tipoTira;
        std::function<void(const QString&)> listar;
        int paginas;
        QStringList lineas;  // as they print
        // A banded report: the file its window exports instead, to compare.
        std::function<void(const QString&)> exportar;
    };
    auto banda = [&](auto crear, bool desdePrevia) {
        return [=, &imprimir](const QString& archivo) {
            auto ventana = crear();
            imprimir(*ventana, desdePrevia, archivo);
        };
    };
    auto exportado = [&](auto crear) {
        return [=, this](const QString& archivo) {
            auto ventana = crear();
            rangos(*ventana);
            ventana->ArchivoPDF = archivo;
            ventana->pbListarClick();
        };
    };
    auto dia = [] { return std::make_unique<TfPRIMLDIA>(); };
    auto resumen = [] { return std::make_unique<TfPRIMRPRI>(); };
    auto tiras = [&](bool desdePrevia) {
        return [=, &imprimir](const QString& archivo) {
            TfPRIMLPRI w;
            imprimir(w, desdePrevia, archivo);
        };
    };
    const QStringList lineasDia = {"1 - Uno", "Subtotal :\\s+4\\s+150\\s+4\\s*\n",
                                   "Total del Operario:\\s+5\\s+150\\s+4,5\\s*\n",
                                   "\\b20\\s+08:20:00\\s+09:00:00\\s+A Prima\\s+P/Hora\\s+120\\s+4\\s+400\\s+10\\s*\n"};
    const QStringList lineasResumen = {"1\\s+Uno\\s+2\\s+2\\s+1\\s+5\\s+75\\s+150\\s+4,5\\s*\n",
                                       "Totales:\\s+6\\s+2\\s+1\\s+10\\s+93,33\\s+560\\s+16,5\\s*\n"};
    const QStringList lineasTiraDia = {"1\\s+Uno", "4,00\\s+150,00\\s+4,00", "75,00\\s+2,00\\s+2,00"};
    const Case cases[] = {
        {"bonos per day", "Bono", banda(dia, false), 1, lineasDia, exportado(dia)},
        {"bonos per day from the preview", "Bono", banda(dia, true), 1, lineasDia, exportado(dia)},
        {"summary", "Bono", banda(resumen, false), 1, lineasResumen, exportado(resumen)},
        {"summary from the preview", "Bono", banda(resumen, true), 1, lineasResumen, exportado(resumen)},
        {"strips per day", "Bono Dia", tiras(false), 3, lineasTiraDia, {}},
        {"strips per day from the preview", "Bono Dia", tiras(true), 3, lineasTiraDia, {}},
        {"strips per bono", "Bono", tiras(false), 5, {"2,00\\s+150,00\\s+3,00", "4,00\\s+400,00\\s+10,00"}, {}},
    };
    int n = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.nombre);
        parametrosPrimas(k.tipoTira);
        const QString impreso = pdf(QString("impreso%1.pdf").arg(++n));
        k.listar(impreso);
        EXPECT_EQ(user().pending(), 0u) << "the print dialog was not shown";
        EXPECT_TRUE(warnings().isEmpty()) << s(warnings().join("\n"));
        ASSERT_TRUE(QFile::exists(impreso));
        EXPECT_EQ(reporttools::pdfPages(impreso), k.paginas);
        const QString texto = reporttools::pdfText(impreso, true);
        for (const QString& linea : k.lineas)
            EXPECT_TRUE(texto.contains(QRegularExpression(linea))) << s(linea) << "\n" << s(texto);
        if (k.exportar) {
            const QString archivo = pdf(QString("exportado%1.pdf").arg(n));
            k.exportar(archivo);
            EXPECT_EQ(s(reporttools::pdfText(impreso)), s(reporttools::pdfText(archivo)));
        }
    }
}

// A report printed to the PDF file the print dialog proposes, as a user
// without a printer does: the file is written in the folder proposed, named
// for the report with its dates' "/" made "-" (the strips for their form);
// from the window without the preview and from the preview's "Imprimir".
TEST_P(BonusReportsTest, AReportPrintsToTheFileThePrintDialogProposes)
{
    escenario();
    impresoTira();
    parametrosPrimas("Bono Dia");
    struct Case {
        const char* nombre;
        std::function<void()> listar;
        const char* archivo;
    };
    auto desde = [&](auto& ventana, bool previa) {
        rangos(ventana);
        ventana.VisualizacionPrevia->setChecked(previa);
        if (!previa)
            user().printToProposedFile(dir.path());
        else
            user().dialog([&](QDialog& d) {
                user().printToProposedFile(dir.path());
                if (auto* motor = dynamic_cast<TfVOREZURO*>(&d))
                    motor->pbImprimir->click();
                else
                    dynamic_cast<TfGENEPREV&>(d).pbImprimir->click();
                return int(QDialog::Rejected);
            });
        ventana.pbListarClick();
    };
    const Case cases[] = {
        {"summary", [&] { TfPRIMRPRI w; desde(w, false); }, "Informe Resumen de Bonos (01-03-2026 - 31-03-2026).pdf"},
        {"bonos per day", [&] { TfPRIMLDIA w; desde(w, false); }, "Informe de Bonos por Día (01-03-2026 - 31-03-2026).pdf"},
        {"summary from the preview", [&] { TfPRIMRPRI w; desde(w, true); },
         "Informe Resumen de Bonos (01-03-2026 - 31-03-2026).pdf"},
        {"strips", [&] { TfPRIMLPRI w; desde(w, false); }, "Tira de prima.pdf"},
        {"strips from the preview", [&] { TfPRIMLPRI w; desde(w, true); }, "Tira de prima.pdf"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.nombre);
        QFile::remove(dir.filePath(k.archivo));
        k.listar();
        EXPECT_EQ(user().pending(), 0u) << "the print dialog was not shown";
        EXPECT_TRUE(warnings().isEmpty()) << s(warnings().join("\n"));
        EXPECT_TRUE(QFile::exists(dir.filePath(k.archivo))) << s(QDir(dir.path()).entryList(QDir::Files).join(", "));
    }
}

VOSKELT_DATAMODULE_BACKENDS(BonusReportsTest);

}  // namespace
