// The work-part window offscreen on both backends: the preselection and the
// restrictions, the checks on leaving a column and at save, the row's
// figures, and every save, delete and date change either posted whole or
// left as the database held it, with no transaction left open.
#include "components/QZLQuery.h"
#include "components/QZLDatabase.h"
#include "genew/datamodule/SentenciasSQL.h"
#include "genew/dialogs/TfGENEMLIS.h"
#include "components/QZLTable.h"
#include "genew/framework/Proveedores.h"
#include "genew/framework/ServiciosMantenimiento.h"
#include "genew/framework/TfGENEINIC.h"
#include "genew/framework/ServiciosVentanas.h"
#include "genew/records/TfGENEDOCE.h"
#include "platform/data/DataSet.h"
#include "platform/core/Variant.h"
#include "platform/data/Fields.h"
#include "production/TMDCalidad.h"
#include "production/TfPRODTRAB.h"
#include "production/TfPRODTRAB_Calendario.h"
#include "tests/production/PostingFixture.h"
#include "tests/production/VigilanciaSentencias.h"
#include "tests/support/LogCapturado.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QTest>
#include <QPointer>
#include <algorithm>
#include <QPushButton>
#include <cmath>
#include <functional>

namespace {

using namespace productiontest;

// The rights of the user: one access type for every program.
struct Derechos : ServiciosVentanas {
    QString tipo = QStringLiteral("Total");
    QString TipoAccesoPrograma(const QString&, const QString&, const QString&) override { return tipo; }
};

class WorkPartWindowTest : public PostingTest {
protected:
    void SetUp() override
    {
        PostingTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        orden();
        operacion(10, "P", 1, ", Cantidad, TiempoPreparacionPrev, Descripcion", ", 10, 2, 'Corte'");
        operacion(20, "P", 2, ", Cantidad, Descripcion", ", 10, 'Pulido'");
        run("INSERT INTO OPERARIO (Codigo, Nombre, TarifaHoraria) VALUES (5, 'Ana', 20)");
        run("INSERT INTO PROCESO (Codigo, Descripcion, TarifaCTS) VALUES ('CP', 'Centro', 30)");
        articulo("P", ", Descripcion", ", 'Pieza'");
    }

    // The window with every part of operator > 0 shown.
    std::unique_ptr<TfPRODTRAB> ventana()
    {
        auto w = std::make_unique<TfPRODTRAB>();
        w->AplicarRango();
        return w;
    }
    TField* campo(TfPRODTRAB& w, const char* nombre) { return w.Table1->FieldByName(nombre); }
    void columna(TfPRODTRAB& w, const char* nombre) { w.DBGrid1->SetSelectedIndex(w.ColumnaDe(nombre)); }
    bool salir(TfPRODTRAB& w, const char* nombre) { return w.DBGrid1ColExit(w.ColumnaDe(nombre)); }

    // A new part of operator 5 on day 2 at the given hour, typed and saved.
    void nuevo(TfPRODTRAB& w, int hora, int secuencia = 20, double cantidad = 4)
    {
        w.Table1->Append();
        campo(w, "CodigoOperario")->SetAsInteger(5);
        campo(w, "Fecha")->SetAsDateTime(Dia(2));
        campo(w, "Hora")->SetAsDateTime(Hora(hora));
        campo(w, "NumeroOrden")->SetAsInteger(100);
        campo(w, "NumeroSecuencia")->SetAsInteger(secuencia);
        campo(w, "CodigoProceso")->SetAsString("CP");
        campo(w, "CantidadTerminada")->SetAsFloat(cantidad);
        campo(w, "TiempoEjecucion")->SetAsFloat(2);
        w.pbConformeClick();
    }
    // Drops a new part left open, so that the next steps start on stored parts.
    static void sinParteNueva(TfPRODTRAB& w)
    {
        if (w.Table1->State() == dsInsert)
            w.Table1->Cancel();
    }
    bool transaccion() { return con().transactionRunning(); }
};

// The program's from/to dialog on the window's table, its first row (the
// operator) given the values; 1 accepts, 2 cancels.
std::function<int(QDialog&)> preseleccion(int respuesta, const QString& desde = QString(), const QString& hasta = QString(),
                                          QStringList* vistos = nullptr)
{
    return [=](QDialog& d) {
        auto& lista = dynamic_cast<TfGENEMLIS&>(d);
        TQZLTable* t = lista.Temporal;
        t->First();
        if (vistos)
            *vistos << d.windowTitle() << lista.ListaCampos.value(0).section(',', 0, 0)
                    << t->FieldByName("ValorDesde")->AsString();
        if (!desde.isEmpty() || !hasta.isEmpty()) {
            t->Edit();
            t->FieldByName("ValorDesde")->SetAsString(desde);
            t->FieldByName("ValorHasta")->SetAsString(hasta);
            t->Post();
        }
        return respuesta;
    };
}

TEST_P(WorkPartWindowTest, OpensEmptyAndThePreselectionDialogRestrictsWhatItShows)
{
    parte(5, 1, 10);
    parte(7, 1, 10);
    parte(0, 2, 10);  // a part of the exterior
    TfPRODTRAB w;
    EXPECT_EQ(s(w.windowTitle()), "Introducción de Partes de Trabajo");
    ASSERT_TRUE(w.Table1->Active());
    EXPECT_TRUE(w.Table1->IsEmpty());
    EXPECT_FALSE(w.pbPreseleccionDatos->isHidden());

    // F10: the dialog opens on the table's fields; accepted as it opens it
    // restricts nothing, so the window asks first.
    QStringList vistos;
    user().dialog(preseleccion(1, {}, {}, &vistos));
    user().answer("C", "NO");
    w.PreseleccionarDatos1->trigger();
    EXPECT_EQ(s(vistos.join("|")), "Preselección de Datos (PARTE)|CodigoOperario|");
    EXPECT_TRUE(w.Table1->IsEmpty());
    EXPECT_FALSE(w.pbPreseleccionDatos->isHidden());
    ASSERT_FALSE(user().messages.empty());
    EXPECT_EQ(s(user().messages.back().text), "No ha realizado ninguna restricción de valores. ¿Desea continuar y "
                                              "presentar todos los datos disponibles?");
    EXPECT_EQ(s(user().messages.back().defaultValue), "NO");

    user().dialog(preseleccion(1));
    user().answer("C", "SI");
    w.pbPreseleccionDatosClick();
    EXPECT_EQ(w.Table1->RecordCount(), 2);  // operator 0 never shows
    EXPECT_TRUE(w.pbPreseleccionDatos->isHidden());
    EXPECT_EQ(s(w.Table1->SQL.Text().trimmed()).find("WHERE (CodigoOperario > 0)  ORDER BY  CodigoOperario, Fecha, "
                                                     "Hora") != std::string::npos,
              true)
        << s(w.Table1->SQL.Text());

    // Values on the operator keep its parts only.
    user().dialog(preseleccion(1, "7", "7"));
    w.pbPreseleccionDatosClick();
    ASSERT_EQ(w.Table1->RecordCount(), 1);
    EXPECT_EQ(w.Table1->FieldByName("CodigoOperario")->AsInteger(), 7);

    // The dialog opens on the values given last; cancelled, nothing changes.
    vistos.clear();
    user().dialog(preseleccion(2, {}, {}, &vistos));
    w.pbPreseleccionDatosClick();
    EXPECT_EQ(s(vistos.value(2)), "7");
    EXPECT_EQ(w.Table1->RecordCount(), 1);
    EXPECT_TRUE(user().unexpected.isEmpty()) << s(user().unexpected.join("\n"));
}

// Operators 1 to 2 are operators 1 and 2: the preselection compares numbers
// as numbers, where "10" and "12" would lie between "1" and "2" as texts.
TEST_P(WorkPartWindowTest, ThePreselectionComparesNumbersAsNumbers)
{
    for (int op : {1, 2, 10, 12})
        parte(op, 1, 10);
    TfPRODTRAB w;
    user().dialog(preseleccion(1, "1", "2"));
    w.pbPreseleccionDatosClick();
    QStringList operarios;
    for (w.Table1->First(); !w.Table1->Eof(); w.Table1->Next())
        operarios << w.Table1->FieldByName("CodigoOperario")->AsString();
    EXPECT_EQ(s(operarios.join(",")), "1,2");
    EXPECT_TRUE(user().unexpected.isEmpty()) << s(user().unexpected.join("\n"));
}

// The grid's value filters each ask for their own value: equal to, from,
// up to (the framework's filter takes its comparison from the item).
TEST_P(WorkPartWindowTest, TheValueFiltersAskForTheirOwnValue)
{
    parte(1, 1, 10);
    struct Case {
        QAction* TfPRODTRAB::*item;
        const char* pregunta;
    };
    const Case cases[] = {
        {&TfPRODTRAB::FiltrarIgual1, "P: Introduzca el valor del campo "},
        {&TfPRODTRAB::FiltrarDesde1, "P: Introduzca el valor Desde "},
        {&TfPRODTRAB::FiltrarHasta1, "P: Introduzca el valor Hasta "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pregunta);
        auto w = ventana();
        columna(*w, "CodigoOperario");
        user().answer("P", "");
        (w.get()->*c.item)->trigger();
        ASSERT_FALSE(user().log.isEmpty());
        EXPECT_TRUE(user().log.last().startsWith(c.pregunta)) << s(user().log.last());
    }
    EXPECT_TRUE(user().unexpected.isEmpty()) << s(user().unexpected.join("\n"));
}

// The grid's value filters compare a number column as numbers, a decimal
// one as decimals and a text column as texts, a quote in a text included;
// a value that is no number for a number column is refused as a number box
// refuses it, and the parts shown stay as they were.
TEST_P(WorkPartWindowTest, TheValueFiltersCompareEachColumnByItsType)
{
    parte(1, 1, 10, ", Observaciones, CantidadTerminada", ", '10', 10");
    parte(2, 1, 10, ", Observaciones, CantidadTerminada", ", '2', 10.5");
    parte(10, 1, 10, ", Observaciones, CantidadTerminada", ", 'O''Brien', 2");
    parte(12, 1, 10, ", Observaciones, CantidadTerminada", ", '1', 100");
    const QString noValido = "A: ¡El dato introducido no es válido! Repita por favor.";
    struct Case {
        QAction* TfPRODTRAB::*item;
        const char* columna;
        const char* valor;
        const char* operarios;  // those shown afterwards
        bool rechazado;
    };
    const Case cases[] = {
        {&TfPRODTRAB::FiltrarIgual1, "CodigoOperario", "2", "2", false},
        {&TfPRODTRAB::FiltrarHasta1, "CodigoOperario", "2", "1,2", false},
        {&TfPRODTRAB::FiltrarDesde1, "CodigoOperario", "10", "10,12", false},
        {&TfPRODTRAB::FiltrarHasta1, "CodigoOperario", "dos", "1,2,10,12", true},
        {&TfPRODTRAB::FiltrarDesde1, "CantidadTerminada", "10,5", "2,12", false},
        {&TfPRODTRAB::FiltrarIgual1, "CantidadTerminada", "diez", "1,2,10,12", true},
        {&TfPRODTRAB::FiltrarHasta1, "Observaciones", "2", "1,2,12", false},
        {&TfPRODTRAB::FiltrarIgual1, "Observaciones", "O'Brien", "10", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.columna) + " " + c.valor);
        auto w = ventana();
        columna(*w, c.columna);
        user().messages.clear();
        user().answer("P", c.valor);
        (w.get()->*c.item)->trigger();
        QStringList operarios;
        for (w->Table1->First(); !w->Table1->Eof(); w->Table1->Next())
            operarios << w->Table1->FieldByName("CodigoOperario")->AsString();
        EXPECT_EQ(s(operarios.join(",")), c.operarios);
        QStringList avisos = warnings();
        avisos.removeIf([](const QString& m) { return m.startsWith("P: "); });
        EXPECT_EQ(avisos, c.rechazado ? QStringList{noValido} : QStringList()) << s(avisos.join("\n"));
    }
    EXPECT_TRUE(user().unexpected.isEmpty()) << s(user().unexpected.join("\n"));
}

TEST_P(WorkPartWindowTest, TheRangeJoinsItsFragmentsAndTheOrderRestrictionTakesOnlyAWholeNumber)
{
    TfPRODTRAB w;
    const QString campos = TModuloDatos::NombreCamposTabla("PARTE").replace(';', ',');
    struct Case {
        const char *pre, *op, *fechas, *ordenes, *where;
    };
    const Case cases[] = {
        {"", "", "", "", " WHERE (CodigoOperario > 0)"},
        {"X = 1", "", "", "", " WHERE  X = 1 AND (CodigoOperario > 0)"},
        {"", "(CodigoOperario = 5)", "(Fecha = 1)", "", " WHERE  (CodigoOperario = 5) AND (Fecha = 1) AND (CodigoOperario > 0)"},
        {"X = 1", "(CodigoOperario > 0)", "", "(NumeroOrden = 7)", " WHERE  X = 1 AND (CodigoOperario > 0) AND (NumeroOrden = 7)"},
    };
    for (const Case& c : cases) {
        w.RangoPreseleccionDatosWHERE = c.pre;
        w.RangoOperariosWHERE = c.op;
        w.RangoFechasWHERE = c.fechas;
        w.RangoOrdenesWHERE = c.ordenes;
        w.ClausulaORDERBY.clear();
        EXPECT_EQ(s(w.SentenciaRango()), s("SELECT " + campos + " FROM PARTE " + c.where + "  ORDER BY  CodigoOperario, Fecha, Hora"))
            << c.where;
    }
    w.pbConmutar_Clave->click();
    EXPECT_TRUE(w.RestringirAUnaOrden1->isVisible() || w.RestringirAUnaOrden1->isEnabled());
    EXPECT_FALSE(w.RestringirAUnOperario1->isEnabled());
    EXPECT_TRUE(w.SentenciaRango().endsWith(" ORDER BY NumeroOrden, Fecha, Hora, CodigoOperario"));

    parte(5, 1, 10);
    parte(5, 2, 10, "", "", Hora(9), 200);
    w.RangoPreseleccionDatosWHERE.clear();
    user().answer("P", "1 OR 1=1");
    w.RestringirAUnaOrdenClick();
    EXPECT_TRUE(avisado("¡El valor de Número de Orden es incorrecto! Repita por favor.")) << s(warnings().join("\n"));
    EXPECT_TRUE(w.RangoOrdenesWHERE.isEmpty());
    user().answer("P", "200");
    w.RestringirAUnaOrdenClick();
    EXPECT_EQ(s(w.RangoOrdenesWHERE), "(NumeroOrden = 200)");
    EXPECT_EQ(w.Table1->RecordCount(), 1);
    w.EliminarRestricciones1Click();
    EXPECT_EQ(w.Table1->RecordCount(), 2);
}

TEST_P(WorkPartWindowTest, LeavingAColumnChecksTheOperatorAndFillsTheOperation)
{
    parte(7, 1, 10, ", CantidadTerminada", ", 7");
    run("INSERT INTO OPERARIO (Codigo, Nombre, TarifaHoraria) VALUES (7, 'Luis', 25)");
    auto w = ventana();
    w->Table1->Append();
    for (int op : {0, 10000}) {
        campo(*w, "CodigoOperario")->SetAsInteger(op);
        user().messages.clear();
        EXPECT_FALSE(salir(*w, "CodigoOperario")) << op;
        EXPECT_TRUE(avisado("¡ El valor debe estar entre 1 y 9999 !")) << op;
    }
    campo(*w, "CodigoOperario")->SetAsInteger(5);
    EXPECT_TRUE(salir(*w, "CodigoOperario"));
    EXPECT_EQ(campo(*w, "TarifaOperario")->AsFloat(), 20.0);

    // A centre with an order and no sequence takes the first operation on it.
    campo(*w, "NumeroOrden")->SetAsInteger(100);
    campo(*w, "CodigoProceso")->SetAsString("CP");
    EXPECT_TRUE(salir(*w, "CodigoProceso"));
    EXPECT_EQ(campo(*w, "NumeroSecuencia")->AsInteger(), 10);
    EXPECT_EQ(campo(*w, "Tarifa")->AsFloat(), 30.0);

    // 7 of 10 done proposes 3 and the pending set-up time; 12 of 10, 0.
    EXPECT_TRUE(salir(*w, "NumeroSecuencia"));
    EXPECT_EQ(campo(*w, "CantidadTerminada")->AsFloat(), 3.0);
    EXPECT_EQ(campo(*w, "TiempoPreparacion")->AsFloat(), 2.0);
    EXPECT_EQ(s(campo(*w, "PiezasContables")->AsString()), "SI");
    run("UPDATE PARTE SET CantidadTerminada = 12");
    EXPECT_TRUE(salir(*w, "NumeroSecuencia"));
    EXPECT_EQ(campo(*w, "CantidadTerminada")->AsFloat(), 0.0);

    // An inspection of the operation that counts the pieces makes this part's not count.
    TMDCalidad calidad;
    run("INSERT INTO INSPECC (NumeroInforme, NumeroDocumento, PiezasContables) VALUES (1, 'OF:100/10', 'SI')");
    EXPECT_TRUE(salir(*w, "NumeroSecuencia"));
    EXPECT_EQ(s(campo(*w, "PiezasContables")->AsString()), "NO");

    campo(*w, "NumeroSecuencia")->SetAsInteger(90);
    EXPECT_FALSE(salir(*w, "NumeroSecuencia"));
    EXPECT_TRUE(avisado("¡ No existe la Secuencia !"));
    w->Table1->Cancel();
}

// A new part left without its operator stays the new part: what is typed
// next goes into it, never into the part shown before, and the save asks for
// the operator.
TEST_P(WorkPartWindowTest, ANewPartLeftWithoutItsOperatorStaysNew)
{
    auto w = ventana();
    nuevo(*w, 8);
    sinParteNueva(*w);
    const QString antes = estado();
    w->Table1->Append();
    campo(*w, "NumeroOrden")->SetAsInteger(100);
    columna(*w, "NumeroSecuencia");
    EXPECT_TRUE(salir(*w, "NumeroOrden"));
    EXPECT_EQ(w->Table1->State(), dsInsert);
    EXPECT_EQ(campo(*w, "NumeroOrden")->AsInteger(), 100);
    EXPECT_TRUE(campo(*w, "CodigoOperario")->IsNull());
    user().messages.clear();
    w->pbConformeClick();
    EXPECT_TRUE(avisado("¡No puede introducir un Parte del Exterior!. Utilice la Introducción de Partes del Exterior."));
    EXPECT_EQ(w->Table1->State(), dsInsert);
    w->Table1->Cancel();
    EXPECT_EQ(estado(), antes);
}

TEST_P(WorkPartWindowTest, TimesFollowTheUnitOfMeasureAndTheCalendar)
{
    struct Case {
        const char* unidad;
        double tecleado, esperado;
    };
    const Case cases[] = {{"Sexagesimal", 1.30, 1.5}, {"Minutos", 90, 1.5}, {"Centesimal", 1.3, 1.3}};
    for (const Case& c : cases) {
        produccion({QString("UnidadMedidaTiempo=") + c.unidad, "AsignarTiempoOperarioAuto=SI"});
        auto w = ventana();
        w->Table1->Append();
        campo(*w, "CodigoOperario")->SetAsInteger(5);
        campo(*w, "TiempoEjecucion")->SetAsFloat(c.tecleado);
        EXPECT_TRUE(salir(*w, "TiempoEjecucion"));
        EXPECT_NEAR(campo(*w, "TiempoEjecucion")->AsFloat(), c.esperado, 1e-9) << c.unidad;
        // The operator's time is the one typed, before the unit is applied.
        EXPECT_NEAR(campo(*w, "TiempoOperario")->AsFloat(), c.tecleado, 1e-9) << c.unidad;
        w->Table1->Cancel();
    }

    struct Calendario : TiempoCalendarioProduccion {
        double CalculaTiempoSegunCalendario(int, TDateTime, TDateTime, TDateTime, TDateTime) override { return 6.25; }
    } calendario;
    auto w = ventana();
    w->Table1->Append();
    campo(*w, "CodigoOperario")->SetAsInteger(5);
    campo(*w, "Fecha")->SetAsDateTime(Dia(2));
    campo(*w, "Hora")->SetAsDateTime(Hora(8));
    campo(*w, "FechaFinal")->SetAsDateTime(Dia(2));
    campo(*w, "HoraFinal")->SetAsDateTime(Hora(10, 15));
    EXPECT_TRUE(salir(*w, "HoraFinal")) << "plain: elapsed hours";
    EXPECT_EQ(campo(*w, "TiempoEjecucion")->AsFloat(), 2.25);
    ScopedSeam<TiempoCalendarioProduccion> usar(calendario);
    EXPECT_TRUE(salir(*w, "HoraFinal"));
    EXPECT_EQ(campo(*w, "TiempoEjecucion")->AsFloat(), 6.25);
    w->Table1->Cancel();
}

// Times the window writes are in hours: tabbing through them in the grid
// (the editor hands back the text it showed) converts nothing, whether the
// calendar filled them, a conversion did or the table held them. What the
// user types is converted once.
TEST_P(WorkPartWindowTest, TimesTheWindowWroteInHoursAreNotConvertedAgain)
{
    struct Calendario : TiempoCalendarioProduccion {
        double CalculaTiempoSegunCalendario(int, TDateTime, TDateTime, TDateTime, TDateTime) override { return 9.5; }
    } calendario;
    ScopedSeam<TiempoCalendarioProduccion> usar(calendario);
    parte(5, 1, 10, ", TiempoPreparacion, TiempoEjecucion", ", 1.25, 2.117");
    for (const char* unidad : {"Minutos", "Sexagesimal"}) {
        produccion({QString("UnidadMedidaTiempo=") + unidad});
        auto w = ventana();
        ASSERT_EQ(w->Table1->RecordCount(), 1);
        w->show();
        QApplication::setActiveWindow(w.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
        w->DBGrid1->setFocus();
        auto pulsar = [&](int tecla, Qt::KeyboardModifiers m = Qt::NoModifier) {
            QWidget* foco = QApplication::focusWidget() ? QApplication::focusWidget() : w.get();
            QTest::keyClick(foco, static_cast<Qt::Key>(tecla), m);
            QCoreApplication::processEvents();
        };
        auto tiempos = [&] {
            return QString::number(campo(*w, "TiempoPreparacion")->AsFloat()) + " " +
                   QString::number(campo(*w, "TiempoEjecucion")->AsFloat());
        };
        // From "T.Prep" through "T.Ejecuc" with the editor open, as a user
        // tabs along the row.
        auto recorrer = [&] {
            columna(*w, "TiempoPreparacion");
            static_cast<QAbstractItemView*>(w->DBGrid1)->edit(w->DBGrid1->currentIndex());
            pulsar(Qt::Key_Tab);
            pulsar(Qt::Key_Tab);
        };

        // The stored part: its times are hours.
        recorrer();
        EXPECT_EQ(s(tiempos()), "1.25 2.117") << unidad;
        w->Table1->Cancel();

        // A new part: the calendar fills the execution time in hours.
        w->Table1->Append();
        campo(*w, "CodigoOperario")->SetAsInteger(5);
        campo(*w, "Fecha")->SetAsDateTime(Dia(2));
        campo(*w, "Hora")->SetAsDateTime(Hora(8));
        campo(*w, "FechaFinal")->SetAsDateTime(Dia(2));
        campo(*w, "HoraFinal")->SetAsDateTime(Hora(17, 30));
        EXPECT_TRUE(salir(*w, "HoraFinal"));
        recorrer();
        EXPECT_EQ(s(tiempos()), "0 9.5") << unidad;

        // Typed in the unit: converted when left, and only then.
        columna(*w, "TiempoEjecucion");
        pulsar(Qt::Key_9);
        pulsar(Qt::Key_0);
        pulsar(Qt::Key_Tab);
        const double convertido = std::string(unidad) == "Minutos" ? 1.5 : 90;
        EXPECT_NEAR(campo(*w, "TiempoEjecucion")->AsFloat(), convertido, 1e-9) << unidad;
        pulsar(Qt::Key_Tab, Qt::ShiftModifier);
        pulsar(Qt::Key_Tab);
        EXPECT_NEAR(campo(*w, "TiempoEjecucion")->AsFloat(), convertido, 1e-9) << unidad;
        w->Table1->Cancel();
    }
    EXPECT_FALSE(transaccion());
}

TEST_P(WorkPartWindowTest, TheRowShowsPiecesPerHourAndPerformance)
{
    struct Case {
        const char* unidad;
        double prevista, cantidad, tiempo;
        double pPrevista, pReal, rendimiento;  // NaN: empty
    };
    const double nada = std::nan("");
    const Case cases[] = {
        {"P/Hora", 120, 30, 0.25, 120, 120, 100},
        {"Horas", 0, 30, 0.25, nada, 120, nada},
        {"Horas", 0.5, 30, 0, 2, nada, nada},
        {"", 0.01, 1, 1, 100, 1, 1},
    };
    for (const Case& c : cases) {
        const TRendimientoParte r = TRendimientoParte::Calcular(c.unidad, c.prevista, c.cantidad, c.tiempo);
        for (auto [obtenido, esperado] : {std::pair{r.PHoraPrevista, c.pPrevista}, std::pair{r.PHoraReal, c.pReal},
                                          std::pair{r.Rendimiento, c.rendimiento}}) {
            if (std::isnan(esperado))
                EXPECT_TRUE(std::isnan(obtenido)) << c.unidad << " " << c.prevista;
            else
                EXPECT_NEAR(obtenido, esperado, 1e-9) << c.unidad << " " << c.prevista;
        }
    }
    run("UPDATE OORDEN SET UnidadTiempo = 'P/Hora', TiempoEjecucionPrev = 120 WHERE NumeroSecuencia = 10");
    parte(5, 1, 10, ", CantidadTerminada, TiempoEjecucion, CodigoComponente", ", 30, 0.25, 'P'");
    auto w = ventana();
    ASSERT_EQ(w->Table1->RecordCount(), 1);
    EXPECT_EQ(campo(*w, "Rendimiento")->AsFloat(), 100.0);
    EXPECT_EQ(s(campo(*w, "DescripcionOperacion")->AsString()), "Corte");
    EXPECT_EQ(s(campo(*w, "DescripcionArticulo")->AsString()), "Pieza");
    EXPECT_EQ(s(campo(*w, "NombreOperario")->AsString()), "Ana");
    EXPECT_EQ(s(campo(*w, "DescripcionProceso")->AsString()), "Centro");
    EXPECT_EQ(s(w->Informacion.value("NombreOperario")->text()), "Ana");
}

TEST_P(WorkPartWindowTest, TheRowsLookupsReadTextsWholeAndOneThatFailsIsToldNotLeftEmpty)
{
    const QString codigo = "C|'1", descripcion = "Centro | \"A\"\r\nñ", nombre = "Eva | 'B'\r\n\"ñ\"";
    bd::Ejecutar("INSERT INTO PROCESO (Codigo, Descripcion) VALUES (?, ?)", {codigo, descripcion});
    bd::Ejecutar("INSERT INTO OPERARIO (Codigo, Nombre) VALUES (6, ?)", {nombre});
    parte(6, 1, 10, ", CantidadTerminada", ", 1");
    bd::Ejecutar("UPDATE PARTE SET CodigoProceso = ?", {codigo});
    auto w = ventana();
    ASSERT_EQ(w->Table1->RecordCount(), 1);
    EXPECT_EQ(s(campo(*w, "DescripcionProceso")->AsString()), s(descripcion));
    EXPECT_EQ(s(campo(*w, "NombreOperario")->AsString()), s(nombre));

    // A lookup that fails is told, not shown as a row whose article has no
    // description.
    testsupport::ExpectStatementFailures esperadas;
    RenombrarColumna(con(), "ARTICULO", "Descripcion", "Nombre");
    w->AplicarRango();
    EXPECT_TRUE(avisado("¡No es posible ejecutar la sentencia SQL")) << s(warnings().join("\n"));
}

TEST_P(WorkPartWindowTest, AnEditedPartIsPostedAgainWithExactlyOneBono)
{
    auto w = ventana();
    nuevo(*w, 8);
    EXPECT_FALSE(transaccion());
    ASSERT_EQ(s(uno("SELECT COUNT(*) FROM PARTE")), "1") << s(warnings().join("\n"));
    EXPECT_EQ(s(uno("SELECT Cantidad FROM BONO WHERE CodigoOperario = 5")), "4");
    EXPECT_NE(s(uno("SELECT FechaFinal FROM PARTE")), "");

    sinParteNueva(*w);
    ASSERT_TRUE(w->Table1->Locate("CodigoOperario", 5));
    columna(*w, "CantidadTerminada");
    w->Table1->Edit();
    campo(*w, "CantidadTerminada")->SetAsFloat(6);
    w->pbConformeClick();
    EXPECT_FALSE(transaccion());
    EXPECT_EQ(s(uno("SELECT COUNT(*), MAX(Cantidad) FROM BONO")), "1|6") << s(warnings().join("\n"));

    // The key and a part with an inspection report cannot be edited.
    columna(*w, "Hora");
    EXPECT_THROW(w->Table1->Edit(), EAbort);
    EXPECT_TRUE(avisado("¡ No se puede modificar la clave del registro !"));
}

TEST_P(WorkPartWindowTest, AFailedPostingOrAnExteriorPartLeavesTheDatabaseAsItWas)
{
    auto w = ventana();
    nuevo(*w, 8);
    sinParteNueva(*w);
    const QString antes = estado();

    // Operator 0 is refused at save.
    w->Table1->Append();
    campo(*w, "CodigoOperario")->SetAsInteger(0);
    campo(*w, "Fecha")->SetAsDateTime(Dia(2));
    w->pbConformeClick();
    EXPECT_TRUE(avisado("¡No puede introducir un Parte del Exterior!. Utilice la Introducción de Partes del Exterior."));
    EXPECT_FALSE(transaccion());
    w->Table1->Cancel();

    // The warehouse refuses while the edited part is posted again.
    AlmacenQueFalla falla;
    falla.fallarEn = 2;
    ScopedSeam<ServiciosAlmacenProduccion> usar(falla);
    ASSERT_TRUE(w->Table1->Locate("CodigoOperario", 5));
    columna(*w, "CantidadTerminada");
    w->Table1->Edit();
    campo(*w, "CantidadTerminada")->SetAsFloat(9);
    user().messages.clear();
    w->pbConformeClick();
    EXPECT_TRUE(avisado("¡No ha sido posible grabar el registro!") || avisado("¡Error en la desactualización del parte!"))
        << s(warnings().join("\n"));
    EXPECT_FALSE(transaccion());
    EXPECT_EQ(estado(), antes);
    EXPECT_EQ(campo(*w, "CantidadTerminada")->AsFloat(), 4.0);

    // ... and while a new part is posted.
    falla.llamadas = 0;
    falla.fallarEn = 1;
    nuevo(*w, 10);
    EXPECT_FALSE(transaccion());
    EXPECT_EQ(estado(), antes);
}

TEST_P(WorkPartWindowTest, TheDateChangeMovesThePartOrRefusesATakenInstantAndReadOnlyUsers)
{
    auto w = ventana();
    nuevo(*w, 8);
    nuevo(*w, 9);
    sinParteNueva(*w);
    w->Table1->First();
    const QString antes = estado();

    // A taken instant.
    user().answer("C", "SI").answer("P", DateToStr(Dia(2))).answer("P", "09:00:00");
    w->ModificarFecha1Click();
    EXPECT_TRUE(avisado("¡Ya existe parte de trabajo para esa Fecha/Hora!")) << s(warnings().join("\n"));
    EXPECT_EQ(estado(), antes);

    // A read-only user may neither move parts nor resolve overlaps.
    {
        Derechos soloLectura;
        soloLectura.tipo = "Solo Lectura";
        ScopedSeam<ServiciosVentanas> usar(soloLectura);
        user().messages.clear();
        w->ModificarFecha1Click();
        w->pbAplicar_ResolverSolapamientosClick();
        EXPECT_EQ(std::count_if(user().messages.begin(), user().messages.end(),
                                [](const MessageRequest& m) { return m.text.contains("Solo Lectura"); }),
                  2);
        EXPECT_EQ(estado(), antes);
    }

    // A posting that fails puts everything back.
    {
        AlmacenQueFalla falla;
        falla.fallarEn = 1;
        ScopedSeam<ServiciosAlmacenProduccion> usar(falla);
        user().answer("C", "SI").answer("P", DateToStr(Dia(3))).answer("P", "07:00:00");
        w->ModificarFecha1Click();
        EXPECT_TRUE(avisado("¡No ha sido posible grabar el registro!"));
        EXPECT_FALSE(transaccion());
        EXPECT_EQ(estado(), antes);
    }

    Registro reg;
    user().answer("C", "SI").answer("P", DateToStr(Dia(3))).answer("P", "07:00:00");
    w->ModificarFecha1Click();
    EXPECT_FALSE(transaccion());
    EXPECT_EQ(s(uno("SELECT COUNT(*) FROM PARTE WHERE Fecha = '" + fechaSQL(Dia(3)) + "'")), "1");
    EXPECT_EQ(s(uno("SELECT COUNT(*) FROM BONO WHERE Fecha = '" + fechaSQL(Dia(3)) + "'")), "1");
    EXPECT_EQ(s(uno("SELECT COUNT(*) FROM BONO")), "2");
    EXPECT_EQ(reg.sentencias.filter("UPDATE PARTE SET Fecha").size(), 1);
    EXPECT_TRUE(reg.sentencias.filter("UPDATE PARTE SET Fecha").value(0).startsWith("UPDATE PARTE SET Fecha = '" + fechaSQL(Dia(3)) + "'               , Hora = '" +
                             fechaSQL(Hora(7)) +
                             "'               , NumeroMovimientoEntrada = 0               , NumeroMovimientoDefect = 0"
                             "               , NumeroMovimientoSalida = ''  WHERE CodigoOperario = 5   AND Fecha = '" +
                             fechaSQL(Dia(2)) + "'   AND Hora = '" + fechaSQL(Hora(8)) + "'   AND NumeroParte = 0"))
        << s(reg.sentencias.filter("UPDATE PARTE SET Fecha").join("\n"));
}

TEST_P(WorkPartWindowTest, DeletingUnpostsThePartAndAnInspectionReportRefusesIt)
{
    auto w = ventana();
    nuevo(*w, 8);
    nuevo(*w, 9);
    sinParteNueva(*w);
    run("UPDATE PARTE SET NumeroInformeInspeccion = 4 WHERE Hora = '" + fechaSQL(Hora(9)) + "'");
    w->pbRefrescarClick();
    w->AplicarRango();
    const QString antes = estado();
    w->Table1->Last();
    user().answer("C", "SI");
    w->Eliminar1Click();
    EXPECT_TRUE(avisado("¡ Previamente debe dar de baja el informe de inspección !"));
    EXPECT_FALSE(transaccion());
    EXPECT_EQ(estado(), antes);

    w->Table1->First();
    user().answer("C", "NO");
    w->Eliminar1Click();
    EXPECT_EQ(estado(), antes);
    user().answer("C", "SI");
    w->Eliminar1Click();
    EXPECT_FALSE(transaccion());
    EXPECT_EQ(s(uno("SELECT COUNT(*) FROM PARTE")), "1");
    EXPECT_EQ(s(uno("SELECT COUNT(*) FROM BONO")), "1");
}

// A part's documents go by its operator, date and time, as its documents
// window files and shows them: deleting the part takes its links and stored
// files and no other part's. Another part of that operator, date and time
// shows them too: they stay for it, and the program's log says why, until
// the last of those parts goes.
TEST_P(WorkPartWindowTest, DeletingAPartTakesTheDocumentsItsWindowShows)
{
    const QString documento = dir.filePath("plano.pdf");
    QFile f(documento);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("%PDF-1.4 plano");
    f.close();
    auto w = ventana();
    nuevo(*w, 8);
    nuevo(*w, 9);
    sinParteNueva(*w);
    // A link and a stored file in the documents window of the part of the
    // hour given; the key they went under.
    auto adjuntar = [&](int hora, const QString& n) {
        if (!w->Table1->Locate("Hora", VarFromDateTime(Hora(hora))))
            return QString();
        w->DocumentacionElectronica1Click();
        if (!fGENEDOCE)
            return QString();
        const QString clave = fGENEDOCE->ClaveTabla;
        user().file(documento).answer("P", "doc-" + n);
        fGENEDOCE->pbAgregarClick();
        fGENEDOCE->PageControl->setCurrentWidget(fGENEDOCE->TabSheet2);
        user().file(documento).answer("P", "adj-" + n);
        fGENEDOCE->pbAgregarClick();
        delete fGENEDOCE;
        return clave;
    };
    const QString ocho = adjuntar(8, "8"), nueve = adjuntar(9, "9");
    ASSERT_TRUE(ocho.startsWith("5|")) << s(ocho);
    ASSERT_NE(ocho, nueve);
    auto documentos = [&] {
        return s(sql("SELECT Nombre FROM DOCUTRON WHERE NombreTabla = 'PARTE' UNION ALL "
                     "SELECT Nombre FROM BLOBTAB WHERE NombreTabla = 'PARTE' ORDER BY 1")
                     .replace("\r\n", " "));
    };
    ASSERT_EQ(documentos(), "adj-8 adj-9 doc-8 doc-9");

    // A second part of 08:00, numbered after the first.
    parte(5, 1 + uno("SELECT MAX(NumeroParte) FROM PARTE").toInt(), 20, QString(), QString(), Hora(8));
    w->pbRefrescarClick();
    w->AplicarRango();
    ASSERT_TRUE(w->Table1->Locate("Hora", VarFromDateTime(Hora(8))));
    {
        LogCapturado log;
        user().answer("C", "SI");
        w->Eliminar1Click();
        EXPECT_EQ(s(uno("SELECT COUNT(*) FROM PARTE")), "2");
        EXPECT_EQ(documentos(), "adj-8 adj-9 doc-8 doc-9");
        EXPECT_EQ(LogCapturado::lineas()
                      .filter("tabla PARTE con clave " + ocho
                              + " no se eliminan: otro registro de la tabla tiene la misma clave")
                      .size(),
                  1)
            << s(LogCapturado::texto());
    }
    ASSERT_TRUE(w->Table1->Locate("Hora", VarFromDateTime(Hora(8))));
    user().answer("C", "SI");
    w->Eliminar1Click();
    EXPECT_EQ(s(uno("SELECT COUNT(*) FROM PARTE")), "1");
    EXPECT_EQ(documentos(), "adj-9 doc-9");
    EXPECT_FALSE(transaccion());
    EXPECT_TRUE(user().unexpected.isEmpty()) << s(user().unexpected.join("\n"));
}

TEST_P(WorkPartWindowTest, TheBonoButtonFindsThePartsBonoOrSaysThereIsNone)
{
    // The bono window as the program opens it: a window with its bonos in Table1.
    struct VentanaBonos : Derechos {
        QStringList abiertas;
        QPointer<QWidget> ultima;
        QWidget* LlamarPrograma(const QString& NombreForm, const QString&) override
        {
            abiertas << NombreForm;
            auto* v = new QWidget;
            auto* q = new TQZLQuery(v);
            q->setObjectName("Table1");
            q->SetDatabaseName(fGENEINIC->Database->DatabaseName());
            q->SQL.SetText("SELECT * FROM BONO");
            q->Open();
            ultima = v;
            return v;
        }
    } bonos;
    ScopedSeam<ServiciosVentanas> usar(bonos);
    auto w = ventana();
    nuevo(*w, 8);
    sinParteNueva(*w);
    ASSERT_EQ(s(uno("SELECT COUNT(*) FROM BONO")), "1");
    user().messages.clear();
    w->pbAccederA_BonoPrimasClick();
    EXPECT_EQ(s(bonos.abiertas.join(' ')), "fPRIMBONO");
    EXPECT_FALSE(avisado("¡No existe el Bono relacionado!")) << s(warnings().join("\n"));
    delete bonos.ultima.data();

    run("DELETE FROM BONO");
    w->pbAccederA_BonoPrimasClick();
    EXPECT_TRUE(avisado("¡No existe el Bono relacionado!"));
    delete bonos.ultima.data();
}

// A part is found by its operator, day and time; the copy to other companies
// takes the parts the window shows (its restriction and its filter).
TEST_P(WorkPartWindowTest, ThePartIsLocatedAndTheCopyTakesThePartsShown)
{
    run("INSERT INTO OPERARIO (Codigo, Nombre) VALUES (6, 'Seis')");
    parte(5, 1, 10);
    parte(5, 2, 10, QString(), QString(), Hora(9));
    parte(6, 3, 10);
    struct Copia : ServiciosMantenimiento {
        QStringList tablas;
        QList<QStringList> partes;
        void CopiarRegistrosAOtrasEmpresas(TQZLTable* Tabla) override
        {
            tablas << Tabla->TableName();
            QStringList p;
            for (Tabla->First(); !Tabla->Eof(); Tabla->Next())
                p << Tabla->FieldByName("CodigoOperario")->AsString() + "/" + Tabla->FieldByName("NumeroParte")->AsString();
            partes << p;
        }
    } copia;
    ScopedSeam<ServiciosMantenimiento> usar(copia);
    TfPRODTRAB w;
    // Before any restriction the window shows nothing, and nothing is copied.
    w.CopiarRegistrosaOtrasEmpresas1->trigger();

    EXPECT_TRUE(w.LocalizarParte(5, Dia(2), Hora(9)));
    EXPECT_EQ(campo(w, "NumeroParte")->AsInteger(), 2);
    EXPECT_EQ(w.Table1->RecordCount(), 2);
    EXPECT_FALSE(w.LocalizarParte(5, Dia(2), Hora(11)));
    w.CopiarRegistrosaOtrasEmpresas1->trigger();
    w.Table1->SetFilter("NumeroParte = 1");
    w.Table1->SetFiltered(true);
    w.CopiarRegistrosaOtrasEmpresas1->trigger();

    ASSERT_EQ(copia.partes.size(), 3);
    EXPECT_TRUE(copia.tablas[0].endsWith("PARTE", Qt::CaseInsensitive)) << s(copia.tablas[0]);
    EXPECT_EQ(copia.partes[0], QStringList());
    EXPECT_EQ(copia.partes[1], QStringList({"5/1", "5/2"}));
    EXPECT_EQ(copia.partes[2], QStringList({"5/1"}));
    EXPECT_FALSE(avisado("Esta opción no está disponible actualmente"));
}

// The window's keys go through the suite's standard keyboard: Ctrl+F5 turns
// "&Agregar" into add-with-duplication and back, Enter moves to the next
// column, the record tools open on the grid's dataset, Esc cancels.
TEST_P(WorkPartWindowTest, TheStandardKeysReachTheWindow)
{
    struct Herramientas : ServiciosVentanas {
        QStringList llamadas;
        void VisualizarCamposRegistro(TDataSet* d) override { llamadas << "campos " + d->objectName(); }
        bool VisualizarHistorialRegistroAccesos(TDataSet* d) override
        {
            llamadas << "accesos " + d->objectName();
            return true;
        }
    } herramientas;
    ScopedSeam<ServiciosVentanas> usar(herramientas);
    parte(5, 1, 10, ", Observaciones", ", 'Primera'");
    auto w = ventana();
    ASSERT_EQ(w->Table1->RecordCount(), 1);
    w->show();
    QApplication::setActiveWindow(w.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    w->DBGrid1->setFocus();
    columna(*w, "Observaciones");
    auto pulsar = [&](int tecla, Qt::KeyboardModifiers m = Qt::NoModifier) {
        QWidget* foco = QApplication::focusWidget() ? QApplication::focusWidget() : w.get();
        QTest::keyClick(foco, static_cast<Qt::Key>(tecla), m);
        QCoreApplication::processEvents();
    };

    // Add with duplication copies the row that was current; plain add does not.
    pulsar(Qt::Key_F5, Qt::ControlModifier);
    EXPECT_EQ(s(w->Agregar1->text()), "&Agregar con Duplicación");
    pulsar(Qt::Key_F5);
    ASSERT_EQ(w->Table1->State(), dsInsert);
    EXPECT_EQ(s(campo(*w, "Observaciones")->AsString()), "Primera");
    EXPECT_EQ(campo(*w, "NumeroSecuencia")->AsInteger(), 10);
    EXPECT_EQ(w->DBGrid1->SelectedIndex(), 0);
    pulsar(Qt::Key_Escape);
    ASSERT_EQ(w->Table1->State(), dsBrowse);
    EXPECT_EQ(w->Table1->RecordCount(), 1);
    pulsar(Qt::Key_F5, Qt::ControlModifier);
    EXPECT_EQ(s(w->Agregar1->text()), "&Agregar");
    // The shift state must match exactly.
    pulsar(Qt::Key_F5, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(s(w->Agregar1->text()), "&Agregar");
    pulsar(Qt::Key_F5);
    ASSERT_EQ(w->Table1->State(), dsInsert);
    EXPECT_EQ(s(campo(*w, "Observaciones")->AsString()), "");
    EXPECT_EQ(campo(*w, "NumeroSecuencia")->AsInteger(), 0);

    // Enter moves to the next column (leaving it runs its checks).
    campo(*w, "CodigoOperario")->SetAsInteger(5);
    pulsar(Qt::Key_Return);
    EXPECT_EQ(w->DBGrid1->SelectedIndex(), 1);
    w->Table1->Cancel();
    ASSERT_EQ(w->Table1->State(), dsBrowse);
    columna(*w, "CodigoOperario");
    pulsar(Qt::Key_Return);
    EXPECT_EQ(w->DBGrid1->SelectedIndex(), 1);

    // The record tools open on the grid's dataset.
    pulsar(Qt::Key_Z, Qt::ControlModifier);
    pulsar(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(s(herramientas.llamadas.join(", ")), "campos Table1, accesos Table1");

    // Esc stops long work.
    fGENEINIC->CancelarProceso = false;
    pulsar(Qt::Key_Escape);
    EXPECT_TRUE(fGENEINIC->CancelarProceso);
    fGENEINIC->CancelarProceso = false;
    EXPECT_FALSE(transaccion());
}

VOSKELT_DATAMODULE_BACKENDS(WorkPartWindowTest);

}  // namespace
