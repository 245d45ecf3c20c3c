// Bono entry: the defaults of a new bono, the time derived from its start and
// end, the activity of its work type, and the checks of operator and pick
// lists; on both backends.
#include "bonus/TfPRIMBONO.h"
#include "bonus/TfPRIMIPAR.h"
#include "components/QZLQuery.h"
#include "genew/dialogs/TfGENERESP.h"
#include "genew/framework/AjustesArranque.h"
#include "genew/framework/Aplicacion.h"
#include "genew/framework/ServiciosVentanas.h"
#include "genew/framework/TfGENEINIC.h"
#include "platform/core/Clock.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Seam.h"
#include "production/TfPRODTRAB.h"
#include "genew/records/TfGENEDOCE.h"
#include "platform/core/TDateTime.h"
#include "platform/data/DBGrid.h"
#include "tests/bonus/BonusFixture.h"
#include "tests/genew/records/EleccionBusqueda.h"
#include "tests/support/LogCapturado.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <cmath>

namespace {

using namespace bonustest;

class BonoEntryTest : public BonusTest {
protected:
    void SetUp() override
    {
        BonusTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        for (const char* t : {"OPERARIO", "BONO", "PARAPRIM"})
            tabla(t)->Close();
        run("INSERT INTO OPERARIO (Codigo, Nombre) VALUES (5, 'Cinco')");
        run("INSERT INTO PARAPRIM (IdRegistro, SistemaPrimas, ActANoControl, ActParadaImputable, ActParadaNoImputable) "
            "VALUES (1, 'PIC', 95, 70, 60)");
        run("INSERT INTO BONO (NumeroBono, CodigoOperario, Fecha, Hora, TipoTrabajo, UnidadTiempo, Tiempo) "
            "VALUES (41, 5, '2026-03-02', '1899-12-30 08:00:00', 'A Prima', 'Horas', 1)");
        crearPrimas();
    }
    int columna(TfPRIMBONO& v, const char* campo)
    {
        for (int i = 0; i < v.DBGrid1->Columns().Count(); ++i)
            if (v.DBGrid1->Columns().Items(i)->FieldName == campo)
                return i;
        ADD_FAILURE() << campo;
        return -1;
    }
    TField* f(TfPRIMBONO& v, const char* campo) { return v.Table1->FieldByName(campo); }
    // A new bono of operator 5 on 2 March from 08:00 to 10:30.
    void nuevo(TfPRIMBONO& v)
    {
        v.AgregarClick();
        ASSERT_EQ(v.Table1->State(), dsInsert);
        f(v, "CodigoOperario")->SetAsInteger(5);
        const TDateTime dia(46083);  // 2 March 2026
        f(v, "Fecha")->SetAsDateTime(dia);
        f(v, "FechaFinal")->SetAsDateTime(dia);
        f(v, "Hora")->SetAsDateTime(TDateTime(8.0 / 24));
        f(v, "HoraFinal")->SetAsDateTime(TDateTime(10.5 / 24));
    }
};

TEST_P(BonoEntryTest, ANewBonoStartsNowAsAPrimaPerHourWithTheNextNumber)
{
    TfPRIMBONO v;
    EXPECT_EQ(s(v.windowTitle()), "Introducción de Bonos");
    const double antes = Now().value();
    v.AgregarClick();
    ASSERT_EQ(v.Table1->State(), dsInsert);
    EXPECT_EQ(f(v, "NumeroBono")->AsInteger(), 42);
    EXPECT_EQ(f(v, "Fecha")->AsDateTime().value(), Date().value());
    EXPECT_EQ(f(v, "FechaFinal")->AsDateTime().value(), Date().value());
    const double hora = f(v, "Hora")->AsDateTime().value();
    EXPECT_NEAR(hora, antes - std::floor(antes), 5.0 / 86400);
    EXPECT_EQ(f(v, "HoraFinal")->AsDateTime().value(), hora);
    EXPECT_EQ(s(f(v, "UnidadTiempo")->AsString()), "P/Hora");
    EXPECT_EQ(s(f(v, "TipoTrabajo")->AsString()), "A Prima");
    EXPECT_EQ(v.DBGrid1->Columns().Items(0)->Title.Caption.toStdString(), "N.Bono");
    v.pbCancelarClick();
}

TEST_P(BonoEntryTest, TheTimeComesFromStartAndEndUnlessOneWasTyped)
{
    TfPRIMBONO v;
    nuevo(v);
    EXPECT_TRUE(v.DBGrid1ColExit(columna(v, "HoraFinal")));
    EXPECT_EQ(f(v, "Tiempo")->AsFloat(), 2.5);
    // A bono that ends before it starts is refused, in its column and at the post.
    f(v, "HoraFinal")->SetAsDateTime(TDateTime(7.0 / 24));
    EXPECT_FALSE(v.DBGrid1ColExit(columna(v, "HoraFinal")));
    const QString antesDeEmpezar = "A: ¡ La fecha y hora final no pueden ser anteriores a las de inicio !";
    EXPECT_EQ(mensajes(), QStringList{antesDeEmpezar});
    f(v, "FechaFinal")->SetAsDateTime(TDateTime(46082));
    f(v, "HoraFinal")->SetAsDateTime(TDateTime(10.5 / 24));
    v.pbConformeClick();
    EXPECT_EQ(mensajes(), QStringList{antesDeEmpezar}) << "the refusal says why; no second message";
    EXPECT_EQ(s(sql("SELECT COUNT(*) FROM BONO")), "1");
    f(v, "FechaFinal")->SetAsDateTime(TDateTime(46083));

    // At the post a typed time stays; 0 is derived.
    f(v, "HoraFinal")->SetAsDateTime(TDateTime(10.5 / 24));
    f(v, "Tiempo")->SetAsFloat(3);
    v.pbConformeClick();
    EXPECT_EQ(s(sql("SELECT Tiempo FROM BONO WHERE NumeroBono = 42")), "3");
    v.pbCancelarClick();
    nuevo(v);
    f(v, "Tiempo")->SetAsFloat(0);
    v.pbConformeClick();
    EXPECT_EQ(s(sql("SELECT Tiempo FROM BONO WHERE NumeroBono = 43")), "2,5");
    EXPECT_TRUE(mensajes().isEmpty());
}

TEST_P(BonoEntryTest, TheWorkTypeSetsItsActivityAndStopsLoseTheirUnit)
{
    TfPRIMBONO v;
    nuevo(v);
    f(v, "Actividad")->SetAsFloat(120);
    f(v, "TipoTrabajo")->SetAsString("Parada Imputable");
    EXPECT_TRUE(v.DBGrid1ColExit(columna(v, "TipoTrabajo")));
    EXPECT_EQ(f(v, "Actividad")->AsFloat(), 70.0);
    v.pbConformeClick();
    EXPECT_EQ(s(sql("SELECT TipoTrabajo, Actividad, UnidadTiempo FROM BONO WHERE NumeroBono = 42")),
              "Parada Imputable|70|");
    v.pbCancelarClick();

    // Outside the column a typed activity stays, and 0 takes the default.
    nuevo(v);
    f(v, "TipoTrabajo")->SetAsString("A No Control");
    f(v, "Actividad")->SetAsFloat(0);
    v.pbConformeClick();
    EXPECT_EQ(s(sql("SELECT Actividad, UnidadTiempo FROM BONO WHERE NumeroBono = 43")), "95|P/Hora");
    EXPECT_TRUE(mensajes().isEmpty());
}

TEST_P(BonoEntryTest, AnUnknownOperatorAndAValueOutsideThePickListAreRefused)
{
    TfPRIMBONO v;
    nuevo(v);
    f(v, "CodigoOperario")->SetAsInteger(77);
    EXPECT_FALSE(v.DBGrid1ColExit(columna(v, "CodigoOperario")));
    EXPECT_EQ(mensajes(), QStringList{"A: ¡ No existe el Operario !"});
    f(v, "CodigoOperario")->SetAsInteger(5);
    EXPECT_TRUE(v.DBGrid1ColExit(columna(v, "CodigoOperario")));

    struct Case {
        const char* unidad;
        bool aceptada;
    };
    for (const Case& k : {Case{"P/HORA", false}, Case{"", true}, Case{"Horas", true}}) {
        SCOPED_TRACE(k.unidad);
        f(v, "UnidadTiempo")->SetAsString(k.unidad);
        EXPECT_EQ(v.DBGrid1ColExit(columna(v, "UnidadTiempo")), k.aceptada);
        EXPECT_EQ(mensajes(), k.aceptada ? QStringList()
                                         : QStringList{"A: ¡ El valor \"P/HORA\" de la columna \"Ud.Tiempo\" no es "
                                                       "correcto !"});
    }
    // Before a post the operator is checked as well.
    f(v, "CodigoOperario")->SetAsInteger(77);
    v.pbConformeClick();
    EXPECT_TRUE(mensajes().contains("A: ¡ No existe el Operario !"));
    EXPECT_EQ(s(sql("SELECT COUNT(*) FROM BONO")), "1");
    v.pbCancelarClick();
}

// A save refused for an unknown operator keeps what the bono's check worked
// out (the stop's activity, the time from start and end); only the empty
// fields the save itself filled are empty again.
TEST_P(BonoEntryTest, ARefusedSaveKeepsWhatTheCheckWorkedOut)
{
    TfPRIMBONO v;
    nuevo(v);
    f(v, "CodigoOperario")->SetAsInteger(77);
    f(v, "TipoTrabajo")->SetAsString("Parada Imputable");
    ASSERT_TRUE(f(v, "Actividad")->IsNull());
    ASSERT_TRUE(f(v, "Tiempo")->IsNull());
    v.pbConformeClick();
    EXPECT_EQ(mensajes(), QStringList{"A: ¡ No existe el Operario !"});
    ASSERT_EQ(v.Table1->State(), dsInsert);
    EXPECT_EQ(f(v, "Actividad")->AsFloat(), 70.0);
    EXPECT_EQ(f(v, "Tiempo")->AsFloat(), 2.5);
    for (const char* vacio : {"Cantidad", "Puntos", "Importe"})
        EXPECT_TRUE(f(v, vacio)->IsNull()) << vacio;
    f(v, "CodigoOperario")->SetAsInteger(5);
    v.pbConformeClick();
    EXPECT_EQ(mensajes(), QStringList());
    EXPECT_EQ(s(sql("SELECT Actividad, Tiempo, UnidadTiempo FROM BONO WHERE NumeroBono = 42")), "70|2,5|");
    v.pbCancelarClick();
}

// The times and amounts keep their display formats after "Refrescar" and
// after a filter, which reopen the table.
TEST_P(BonoEntryTest, DisplayFormatsSurviveARefreshAndAFilter)
{
    run("UPDATE BONO SET HoraFinal = '1899-12-30 09:30:00', Importe = 1234.5, TiempoPrevisto = 0.05 "
        "WHERE NumeroBono = 41");
    TfPRIMBONO v;
    auto celda = [&](const char* campo) {
        return s(v.DBGrid1->model()->data(v.DBGrid1->model()->index(0, columna(v, campo))).toString());
    };
    auto comprobar = [&](const char* cuando) {
        SCOPED_TRACE(cuando);
        auto* hora = qobject_cast<TDateTimeField*>(f(v, "Hora"));
        ASSERT_NE(hora, nullptr);
        EXPECT_EQ(s(hora->DisplayFormat), "hh:nn:ss") << v.Table1->Active();
        ASSERT_EQ(v.Table1->RecordCount(), 1);
        EXPECT_EQ(celda("Hora"), "08:00:00");
        EXPECT_EQ(celda("HoraFinal"), "09:30:00");
        EXPECT_EQ(celda("Importe"), "1.234,5");
    };
    comprobar("al abrir");
    v.pbRefrescarClick();
    comprobar("tras Refrescar");
    v.Table1->SetFilter("NumeroBono = 41");
    v.Table1->SetFiltered(true);
    v.pbRefrescarClick();
    comprobar("con un filtro");
    v.CancelarFiltros1Click();
    v.pbRefrescarClick();
    comprobar("sin filtro");
}

// No title, date or time of the grid is cut, whatever the font's size.
TEST_P(BonoEntryTest, TitlesDatesAndTimesFitTheirColumns)
{
    run("UPDATE BONO SET Fecha = '2026-12-28', FechaFinal = '2026-12-28', HoraFinal = '1899-12-30 20:58:58' "
        "WHERE NumeroBono = 41");
    const QFont antes = QApplication::font();
    for (int puntos : {9, 14}) {
        SCOPED_TRACE(puntos);
        QFont letra = antes;
        letra.setPointSize(puntos);
        QApplication::setFont(letra);
        TfPRIMBONO v;
        const QFontMetrics fm(v.DBGrid1->font());
        for (int i = 0; i < v.DBGrid1->model()->columnCount(); ++i) {
            const QString titulo = v.DBGrid1->model()->headerData(i, Qt::Horizontal).toString();
            EXPECT_LE(v.DBGrid1->horizontalHeader()->fontMetrics().horizontalAdvance(titulo),
                      v.DBGrid1->columnWidth(i) - 6)
                << s(titulo);
        }
        for (const char* campo : {"Fecha", "Hora", "FechaFinal", "HoraFinal"}) {
            const int c = columna(v, campo);
            const QString texto = v.DBGrid1->model()->data(v.DBGrid1->model()->index(0, c)).toString();
            EXPECT_FALSE(texto.isEmpty()) << campo;
            EXPECT_LE(fm.horizontalAdvance(texto), v.DBGrid1->columnWidth(c) - 6) << campo << " " << s(texto);
        }
    }
    QApplication::setFont(antes);
}

// The windows the bono's buttons open, made here and kept by the test.
struct VentanasBono : ServiciosVentanas {
    std::unique_ptr<QWidget> ventana;
    QStringList abiertas;
    QWidget* LlamarPrograma(const QString& NombreForm, const QString&) override
    {
        abiertas << NombreForm;
        if (NombreForm == "fPRODTRAB")
            ventana = std::make_unique<TfPRODTRAB>();
        else if (NombreForm == "fPRIMIPAR")
            ventana = std::make_unique<TfPRIMIPAR>();
        else
            ventana.reset();
        return ventana.get();
    }
};

// Bono 41 was posted from a work part; bono 42 was entered by hand.
TEST_P(BonoEntryTest, EachRowShowsItsWorkPartAndTheButtonsOpenItsPartAndItsStops)
{
    for (const char* t : {"PARTE", "ORDEN", "PROCESO", "INCIDENC"})
        tabla(t)->Close();
    run("INSERT INTO PARTE (CodigoOperario, Fecha, Hora, NumeroParte, NumeroOrden, NumeroSecuencia, CodigoProceso, "
        "CodigoIncidencia) VALUES (5, '2026-03-02', '1899-12-30 08:00:00', 1, 77, 2, 'TORNO', 3)");
    run("INSERT INTO ORDEN (Numero, Descripcion) VALUES (77, 'Ejes traseros')");
    run("INSERT INTO PROCESO (Codigo, Descripcion) VALUES ('TORNO', 'Torneado')");
    run("INSERT INTO INCIDENC (Codigo, Descripcion) VALUES (3, 'Avería')");
    run("INSERT INTO BONO (NumeroBono, CodigoOperario, Fecha, Hora, TipoTrabajo, UnidadTiempo, Tiempo) "
        "VALUES (42, 5, '2026-03-03', '1899-12-30 09:00:00', 'A Prima', 'Horas', 1)");
    VentanasBono ventanas;
    ScopedSeam<ServiciosVentanas> usar(ventanas);

    TfPRIMBONO v;
    ASSERT_TRUE(v.Table1->Locate("NumeroBono", 41));
    struct Case {
        const char* campo;
        const char* conParte;
        const char* aMano;
    };
    const Case cases[] = {
        {"NumeroOrden", "77", ""},           {"NumeroSecuencia", "2", ""},
        {"CodigoProceso", "TORNO", ""},      {"CodigoIncidencia", "3", ""},
        {"NombreOperario", "Cinco", "Cinco"}, {"DescripcionOrden", "Ejes traseros", ""},
        {"DescripcionProceso", "Torneado", ""}, {"DescripcionIncidencia", "Avería", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(s(f(v, c.campo)->AsString()), c.conParte) << c.campo;
    for (const char* campo : {"NumeroOrden", "NumeroSecuencia", "CodigoProceso", "CodigoIncidencia"})
        EXPECT_GE(columna(v, campo), 0);
    EXPECT_EQ(s(v.LabelDescripcionOrden->text()), "Ejes traseros");
    EXPECT_EQ(s(v.LabelNombreOperario->text()), "Cinco");

    v.pbAccederA_ParteTrabajoClick();
    auto* partes = qobject_cast<TfPRODTRAB*>(ventanas.ventana.get());
    ASSERT_NE(partes, nullptr);
    EXPECT_EQ(partes->Table1->FieldByName("NumeroOrden")->AsInteger(), 77);
    EXPECT_TRUE(mensajes().isEmpty());

    v.pbNuevo_InsertarParadasClick();
    auto* acciones = qobject_cast<TfPRIMIPAR*>(ventanas.ventana.get());
    ASSERT_NE(acciones, nullptr);
    EXPECT_EQ(s(acciones->DesdeOperario->text()), "5");
    EXPECT_EQ(s(acciones->HastaOperario->text()), "5");
    EXPECT_EQ(acciones->DesdeFecha->text(), f(v, "Fecha")->AsString());
    EXPECT_EQ(acciones->HastaFecha->text(), f(v, "Fecha")->AsString());

    ASSERT_TRUE(v.Table1->Locate("NumeroBono", 42));
    for (const Case& c : cases)
        EXPECT_EQ(s(f(v, c.campo)->AsString()), c.aMano) << c.campo;
    EXPECT_EQ(s(v.LabelDescripcionOrden->text()), "");
    mensajes();
    v.pbAccederA_ParteTrabajoClick();
    EXPECT_EQ(mensajes(), QStringList{"A: ¡No existe el Parte de Trabajo relacionado!"});
    EXPECT_EQ(s(ventanas.abiertas.join(' ')), "fPRODTRAB fPRIMIPAR fPRODTRAB");
}

// A description that cannot be read leaves its field empty, the others
// shown, and the reason in the log.
// A bono's documents are filed under its number, whatever order the window
// shows the bonos in (by operator, date and time): deleting the bono from
// the window takes them with it and leaves the other bono's.
TEST_P(BonoEntryTest, DeletingABonoTakesTheDocumentsFiledUnderItsNumber)
{
    run("INSERT INTO BONO (NumeroBono, CodigoOperario, Fecha, Hora, TipoTrabajo, UnidadTiempo, Tiempo) "
        "VALUES (42, 5, '2026-03-02', '1899-12-30 09:00:00', 'A Prima', 'Horas', 1)");
    const QString plano = dir.filePath("plano.pdf");
    QFile f(plano);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    TfPRIMBONO v;
    for (int bono : {41, 42}) {
        ASSERT_TRUE(v.Table1->Locate("NumeroBono", bono));
        v.DocumentacionElectronica1->trigger();
        ASSERT_TRUE(fGENEDOCE);
        EXPECT_EQ(s(fGENEDOCE->ClaveTabla), std::to_string(bono));
        user().file(plano).answer("P", "plano " + QString::number(bono));
        fGENEDOCE->pbAgregarClick();
        delete fGENEDOCE;
    }
    ASSERT_TRUE(v.Table1->Locate("NumeroBono", 41));
    mensajes();
    user().answer("C", "SI");
    v.Eliminar1Click();
    EXPECT_EQ(mensajes(), QStringList{"C: ¿ Está seguro de querer eliminar el registro ?"});
    EXPECT_EQ(s(sql("SELECT NumeroBono FROM BONO")), "42");
    EXPECT_EQ(s(sql("SELECT ClaveTabla, Nombre FROM DOCUTRON WHERE NombreTabla = 'BONO'")), "42|plano 42");
}

// The responsibility an earlier version filed from the bono window went under
// the fields the window browses by, as many as that index has (number,
// operator, date), while the documents go under the number: the bono shows
// that responsibility, and deleting it takes it with the documents and leaves
// the other bono's.
TEST_P(BonoEntryTest, TheResponsibilityFiledUnderTheBrowsingFieldsIsTheBonosAndGoesWithIt)
{
    StartupSettings().ResponsabilidadDocumentalActivada = true;
    struct Apagar {
        ~Apagar() { StartupSettings().ResponsabilidadDocumentalActivada = false; }
    } apagar;
    run("INSERT INTO BONO (NumeroBono, CodigoOperario, Fecha, Hora, TipoTrabajo, UnidadTiempo, Tiempo) "
        "VALUES (42, 5, '2026-03-02', '1899-12-30 09:00:00', 'A Prima', 'Horas', 1)");
    run("INSERT INTO CONFRESP (NombreTabla, CamposSolicitados) VALUES ('BONO', 'RealizadoPor')");
    for (const char* clave : {"41|5|02/03/2026", "42|5|02/03/2026"})
        run(QString("INSERT INTO RESPDOC (NombreTabla, ClaveTabla, RealizadoPor) VALUES ('BONO', '%1', 5)").arg(clave));
    run("INSERT INTO DOCUTRON (NombreTabla, ClaveTabla, Nombre) VALUES ('BONO', '41', 'plano')");
    TfPRIMBONO v;
    ASSERT_TRUE(v.Table1->Locate("NumeroBono", 41));
    QString titulo, realizado;
    user().dialog([&](QDialog& d) {
        titulo = d.windowTitle();
        if (auto* w = dynamic_cast<TfGENERESP*>(&d))
            realizado = w->RealizadoPor->text();
        return int(QDialog::Rejected);
    });
    fGENEINIC->VisualizarResponsabilidadDocumental(v.Table1);
    EXPECT_EQ(s(titulo), "Responsabilidad Documental (BONO: 41|5|02/03/2026)");
    EXPECT_EQ(s(realizado), "5 - Cinco");

    mensajes();
    user().answer("C", "SI");
    v.Eliminar1Click();
    EXPECT_EQ(mensajes(), QStringList{"C: ¿ Está seguro de querer eliminar el registro ?"});
    EXPECT_EQ(s(sql("SELECT NumeroBono FROM BONO")), "42");
    EXPECT_EQ(s(sql("SELECT ClaveTabla FROM RESPDOC WHERE NombreTabla = 'BONO'")), "42|5|02/03/2026");
    EXPECT_EQ(s(sql("SELECT COUNT(*) FROM DOCUTRON")), "0");
    EXPECT_TRUE(user().unexpected.isEmpty()) << s(user().unexpected.join("\n"));
}

TEST_P(BonoEntryTest, ALookupThatFailsLeavesItsFieldEmptyAndGoesToTheLog)
{
    for (const char* t : {"PARTE", "ORDEN", "PROCESO"})
        tabla(t)->Close();
    run("INSERT INTO PARTE (CodigoOperario, Fecha, Hora, NumeroParte, NumeroOrden, NumeroSecuencia, CodigoProceso, "
        "CodigoIncidencia) VALUES (5, '2026-03-02', '1899-12-30 08:00:00', 1, 77, 2, 'TORNO', 0)");
    run("INSERT INTO ORDEN (Numero, Descripcion) VALUES (77, 'Ejes traseros')");
    run("ALTER TABLE PROCESO RENAME COLUMN Descripcion TO Nombre");
    LogCapturado log;
    TfPRIMBONO v;
    ASSERT_TRUE(v.Table1->Locate("NumeroBono", 41));
    EXPECT_EQ(s(f(v, "CodigoProceso")->AsString()), "TORNO");
    EXPECT_EQ(s(f(v, "DescripcionProceso")->AsString()), "");
    EXPECT_EQ(s(f(v, "DescripcionOrden")->AsString()), "Ejes traseros");
    EXPECT_TRUE(mensajes().isEmpty());
    const QStringList fallos = LogCapturado::lineas().filter("No es posible ejecutar la sentencia SQL");
    ASSERT_FALSE(fallos.isEmpty());
    EXPECT_TRUE(fallos.first().endsWith("Sentencia SQL: SELECT Descripcion FROM PROCESO WHERE Codigo = ?"))
        << s(fallos.first());
}

// F11 lists the bonos by number and the window, in its operator order, goes
// to the bono chosen; "|<" goes back to the first one. The label below the
// grid names the operator of the bono shown.
TEST_P(BonoEntryTest, TheSearchGoesToTheBonoChosenByItsNumber)
{
    run("INSERT INTO OPERARIO (Codigo, Nombre) VALUES (6, 'Seis')");
    run("INSERT INTO BONO (NumeroBono, CodigoOperario, Fecha, Hora, TipoTrabajo, UnidadTiempo, Tiempo) "
        "VALUES (5, 6, '2026-03-03', '1899-12-30 09:00:00', 'A Prima', 'Horas', 1)");
    TfPRIMBONO v;
    v.show();
    procesarEventos();
    ASSERT_EQ(f(v, "NumeroBono")->AsInteger(), 41);
    BusquedaVista vista;
    user().dialog(ElegirEnBusqueda("5", &vista));
    v.Buscar1->trigger();
    EXPECT_EQ(s(vista.Tabla), "BONO");
    // Bono 5, not the first bono of operator 5.
    EXPECT_EQ(f(v, "NumeroBono")->AsInteger(), 5);
    EXPECT_EQ(s(v.LabelNombreOperario->text()), "Seis");
    v.pbPrimero->click();
    EXPECT_EQ(f(v, "NumeroBono")->AsInteger(), 41);
    EXPECT_EQ(s(v.LabelNombreOperario->text()), "Cinco");
    EXPECT_TRUE(mensajes().isEmpty()) << s(mensajes().join("\n"));
    EXPECT_EQ(user().pending(), 0u);
}

// The grid's layout kept per user: a window opened, its grid's columns
// moved and resized by dragging their titles, then closed as a user closes it.
class BonoLayoutTest : public BonoEntryTest {
protected:
    std::unique_ptr<TfPRIMBONO> abrir()
    {
        auto v = std::make_unique<TfPRIMBONO>();
        v->resize(1000, 400);
        v->show();
        procesarEventos();
        return v;
    }
    // Closing asks whether to keep a moved layout; the answer given.
    void cerrar(std::unique_ptr<TfPRIMBONO> v, const char* respuesta)
    {
        if (respuesta)
            user().answer("C", respuesta);
        v->close();
        procesarEventos();
    }
    // "field:width" of every column, in grid order; hidden ones marked.
    static QString disposicion(TfPRIMBONO& v)
    {
        QStringList r;
        for (int i = 0; i < v.DBGrid1->Columns().Count(); ++i) {
            const TColumn* c = v.DBGrid1->Columns().Items(i);
            r << c->FieldName + ":" + QString::number(c->Width) + (c->Visible ? "" : "(oculta)");
        }
        return r.join(' ');
    }
    void comoUsuario(const QString& codigo) { fGENEINIC->CodigoUsuarioActual = codigo; }
};

TEST_P(BonoLayoutTest, AMovedAndResizedGridComesBackAtTheNextOpening)
{
    const QString disenio = disposicion(*abrir());
    comoUsuario("ana");
    auto v = abrir();
    QHeaderView* titulos = v->DBGrid1->horizontalHeader();
    // "Tipo Trabajo" dragged to the second place, then widened; "Fecha" narrowed.
    titulos->moveSection(columna(*v, "TipoTrabajo"), 1);
    ASSERT_EQ(columna(*v, "TipoTrabajo"), 1);
    titulos->resizeSection(1, 150);
    titulos->resizeSection(columna(*v, "Fecha"), 90);
    const QString movida = disposicion(*v);
    ASSERT_NE(movida, disenio);
    EXPECT_TRUE(movida.startsWith("NumeroBono:70 TipoTrabajo:150 CodigoOperario:60 Fecha:90 ")) << s(movida);
    mensajes();
    cerrar(std::move(v), "SI");
    EXPECT_EQ(mensajes(), QStringList{"C: La Configuración de la Rejilla ha Cambiado. ¿Desea guardarla?"});

    EXPECT_EQ(s(disposicion(*abrir())), s(movida)) << "the same user, the next opening";
    comoUsuario("luis");
    EXPECT_EQ(s(disposicion(*abrir())), s(movida)) << "the layout is the installation's, not the user's";

    // Only resized, or closed answering "NO": nothing is asked or kept.
    v = abrir();
    v->DBGrid1->horizontalHeader()->resizeSection(0, 120);
    cerrar(std::move(v), nullptr);
    v = abrir();
    v->DBGrid1->horizontalHeader()->moveSection(3, 0);
    cerrar(std::move(v), "NO");
    EXPECT_EQ(mensajes(), QStringList{"C: La Configuración de la Rejilla ha Cambiado. ¿Desea guardarla?"});
    EXPECT_EQ(s(disposicion(*abrir())), s(movida)) << "the stored layout stays";
    EXPECT_TRUE(user().unexpected.isEmpty()) << s(user().unexpected.join('\n'));
}

TEST_P(BonoLayoutTest, AStoredColumnTheTableLostIsDroppedAndTheDesignComesBackOnRequest)
{
    const QString disenio = disposicion(*abrir());
    comoUsuario("ana");
    run("INSERT INTO FILTRO (NombreTabla, Descripcion, Filtro) VALUES ('fPRIMBONO.DBGrid1', '', "
        "'Font=Sans|9|Negro' + CHAR(13) + CHAR(10) + 'Campos=Importe,90,Importe|Perdido,40,P|NumeroBono,ancho,N.Bono|')");
    user().answer("A", "");
    auto v = abrir();
    EXPECT_EQ(mensajes(), QStringList{"A: El nombre del campo Perdido ha cambiado, se recomienda Restaurar la "
                                      "Configuración Original de la Rejilla"});
    // Nothing of the design is lost: the stored columns first, every other
    // design column after them in its order.
    QStringList esperado{"Importe:90", "NumeroBono:50"};
    for (const QString& c : disenio.split(' '))
        if (!c.startsWith("Importe:") && !c.startsWith("NumeroBono:"))
            esperado << c;
    EXPECT_EQ(s(disposicion(*v)), s(esperado.join(' ')));

    user().answer("I", "");
    v->RestaurarConfiguracionOriginalRejilla1->trigger();
    EXPECT_EQ(mensajes(), QStringList{"I: La Configuración de la Rejilla estará disponible la próxima vez que ejecute "
                                      "la consulta"});
    EXPECT_EQ(s(disposicion(*v)), s(esperado.join(' '))) << "the open grid stays as it is";
    cerrar(std::move(v), nullptr);
    EXPECT_EQ(s(disposicion(*abrir())), s(disenio));
    EXPECT_EQ(s(sql("SELECT COUNT(*) FROM FILTRO WHERE NombreTabla = 'fPRIMBONO.DBGrid1'")), "0");
}

VOSKELT_DATAMODULE_BACKENDS(BonoLayoutTest);

VOSKELT_DATAMODULE_BACKENDS(BonoEntryTest);

// The scripted user's answers, each message shown as a box does: a window
// that takes the focus while it is open and gives it back when it closes.
// Boxes opened from within a box are counted, not shown, so a message that
// calls itself back ends.
struct CajasConFoco : UserInteraction {
    explicit CajasConFoco(ScriptedInteraction& u) : usuario(u) {}
    ScriptedInteraction& usuario;
    int abiertas = 0;
    QString message(const MessageRequest& r) override
    {
        const QString respuesta = usuario.message(r);
        if (abiertas > 3)
            return respuesta;
        ++abiertas;
        QWidget* antes = QApplication::activeWindow();
        {
            QWidget caja;
            caja.setFocusPolicy(Qt::StrongFocus);
            caja.show();
            QApplication::setActiveWindow(&caja);
            caja.setFocus();
            QCoreApplication::processEvents();
        }
        if (antes)
            QApplication::setActiveWindow(antes);
        QCoreApplication::processEvents();
        --abiertas;
        return respuesta;
    }
    QString chooseFile(const FileRequest& r) override { return usuario.chooseFile(r); }
    bool printSetup(QPrinter& p, QWidget* w) override { return usuario.printSetup(p, w); }
    int execDialog(QDialog& d) override { return usuario.execDialog(d); }
};

// Bono entry typed as a user types it: keys into the shown grid, clicks on
// its cells and buttons, messages in boxes that take the focus.
class BonoTypedTest : public BonoEntryTest {
protected:
    void SetUp() override
    {
        BonoEntryTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        cajas = std::make_unique<CajasConFoco>(user());
        usarCajas = std::make_unique<ScopedInteraction>(*cajas);
        // The program's handling of a grid's errors, their texts in Spanish.
        SetApplicationExceptionHandler([](const Exception& e, QObject* sender) { ManejarExcepcion(sender, e); });
        v = std::make_unique<TfPRIMBONO>();
        v->resize(1000, 400);
        v->show();
        QApplication::setActiveWindow(v.get());
        procesarEventos();
    }
    void TearDown() override
    {
        v.reset();
        SetApplicationExceptionHandler(nullptr);
        usarCajas.reset();
        BonoEntryTest::TearDown();
    }
    QWidget* enFoco() { return QApplication::focusWidget() ? QApplication::focusWidget() : v->DBGrid1; }
    // Key by key, as a user types: the first key opens the cell's editor.
    void teclear(const QString& texto)
    {
        for (QChar c : texto)
            QTest::keyClicks(enFoco(), QString(c));
        procesarEventos();
    }
    void tecla(Qt::Key k)
    {
        QTest::keyClick(enFoco(), k);
        procesarEventos();
    }
    void clicEn(int columna)
    {
        const QModelIndex i = v->DBGrid1->model()->index(v->DBGrid1->currentIndex().row(), columna);
        v->DBGrid1->scrollTo(i);
        QTest::mouseClick(v->DBGrid1->viewport(), Qt::LeftButton, {}, v->DBGrid1->visualRect(i).center());
        procesarEventos();
    }
    void pulsar(QPushButton* b)
    {
        QTest::mouseClick(b, Qt::LeftButton);
        procesarEventos();
    }
    // A new row with operator 5 typed, the cursor left in the date column.
    void nuevaFilaHastaFecha()
    {
        pulsar(v->pbAgregar);
        ASSERT_EQ(v->Table1->State(), dsInsert);
        ASSERT_EQ(v->DBGrid1->SelectedIndex(), 0);
        tecla(Qt::Key_Tab);
        teclear("5");
        tecla(Qt::Key_Tab);
        ASSERT_EQ(v->DBGrid1->SelectedIndex(), 2);
        ASSERT_EQ(mensajes(), QStringList());
    }
    // A new bono of operator 5 numbered as the fixture's existing 41, saved.
    void grabarConNumeroExistente()
    {
        pulsar(v->pbAgregar);
        tecla(Qt::Key_Tab);
        teclear("5");
        clicEn(0);
        teclear("41");
        pulsar(v->pbConforme);
    }
    std::unique_ptr<CajasConFoco> cajas;
    std::unique_ptr<ScopedInteraction> usarCajas;
    std::unique_ptr<TfPRIMBONO> v;
};

TEST_P(BonoTypedTest, AnInvalidDateOrTimeKeepsTheCursorInItsCell)
{
    struct Case {
        const char* nombre;
        int columna;
        const char* texto;
        const char* mensaje;
    };
    const Case cases[] = {
        {"Fecha", 2, "99/99/2026", "A: ¡La fecha (u hora) introducida no es válida! Repita por favor."},
        {"Hora", 3, "25:61:00", "A: ¡La fecha (u hora) introducida no es válida! Repita por favor."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nombre);
        nuevaFilaHastaFecha();
        while (v->DBGrid1->SelectedIndex() < c.columna)
            tecla(Qt::Key_Tab);
        teclear(c.texto);
        tecla(Qt::Key_Tab);
        const QStringList vistos = mensajes();
        ASSERT_FALSE(vistos.isEmpty());
        EXPECT_EQ(s(vistos.first()), c.mensaje);
        EXPECT_EQ(vistos.size(), 1) << s(vistos.join('\n'));
        EXPECT_EQ(v->DBGrid1->SelectedIndex(), c.columna);
        EXPECT_EQ(v->Table1->State(), dsInsert);
        // The typed text stays in the cell's editor for the user to mend.
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(s(editor->text()), c.texto);
        editor->clear();
        teclear(c.columna == 2 ? "02/03/2026" : "08:00:00");
        tecla(Qt::Key_Tab);
        EXPECT_EQ(v->DBGrid1->SelectedIndex(), c.columna + 1);
        EXPECT_EQ(mensajes(), QStringList());
        pulsar(v->pbCancelar);
    }
}

// A bono that starts later than the clock: the end date is left while the
// end time still holds the clock's time of the new row, which is no error
// yet; Enter goes on to the end time, which edits as a time, and the bono
// typed whole is saved. An end before the start is still refused there.
TEST_P(BonoTypedTest, ABonoThatStartsLaterThanTheClockIsTypedWithEnter)
{
    struct Reloj : Clock {
        QDateTime now() override { return QDateTime(QDate(2026, 12, 10), QTime(6, 5)); }
    } reloj;
    {
        ScopedSeam<Clock> usarReloj(reloj);
        pulsar(v->pbAgregar);
    }
    ASSERT_EQ(v->Table1->State(), dsInsert);
    tecla(Qt::Key_Return);
    teclear("5");
    tecla(Qt::Key_Return);
    ASSERT_EQ(v->DBGrid1->SelectedIndex(), columna(*v, "Fecha"));
    teclear("10/12/2026");
    tecla(Qt::Key_Return);
    ASSERT_EQ(v->DBGrid1->SelectedIndex(), columna(*v, "Hora"));
    teclear("10:15");
    tecla(Qt::Key_Return);
    ASSERT_EQ(v->DBGrid1->SelectedIndex(), columna(*v, "FechaFinal"));
    teclear("10/12/2026");
    tecla(Qt::Key_Return);
    EXPECT_EQ(mensajes(), QStringList());
    ASSERT_EQ(v->DBGrid1->SelectedIndex(), columna(*v, "HoraFinal"));
    EXPECT_EQ(s(v->DBGrid1->currentIndex().data(Qt::EditRole).toString()), "06:05:00");

    // An end before the start, left: refused in its cell.
    teclear("09:00");
    tecla(Qt::Key_Return);
    EXPECT_EQ(mensajes(), QStringList{"A: ¡ La fecha y hora final no pueden ser anteriores a las de inicio !"});
    EXPECT_EQ(v->DBGrid1->SelectedIndex(), columna(*v, "HoraFinal"));

    if (auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget()))
        editor->clear();
    teclear("14:00");
    tecla(Qt::Key_Return);
    EXPECT_EQ(mensajes(), QStringList());
    EXPECT_EQ(f(*v, "FechaFinal")->AsDateTime().toQDateTime().date(), QDate(2026, 12, 10));
    EXPECT_EQ(s(FormatDateTime("hh:nn:ss", f(*v, "HoraFinal")->AsDateTime())), "14:00:00");
    pulsar(v->pbConforme);
    EXPECT_EQ(mensajes(), QStringList());
    EXPECT_EQ(s(sql("SELECT Tiempo FROM BONO WHERE NumeroBono = 42")), "3,75");
}

TEST_P(BonoTypedTest, LettersInTheNumberOfANewRowKeepTheRow)
{
    pulsar(v->pbAgregar);
    teclear("4x");
    tecla(Qt::Key_Tab);
    EXPECT_FALSE(mensajes().isEmpty());
    EXPECT_EQ(v->Table1->State(), dsInsert);
    EXPECT_EQ(v->DBGrid1->SelectedIndex(), 0);
    // The number mended, the row goes on.
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    editor->clear();
    teclear("50");
    tecla(Qt::Key_Tab);
    teclear("5");
    pulsar(v->pbConforme);
    EXPECT_EQ(mensajes(), QStringList());
    EXPECT_EQ(s(sql("SELECT CodigoOperario FROM BONO WHERE NumeroBono = 50")), "5");
}

TEST_P(BonoTypedTest, TypingInAPickListColumnEditsItsCell)
{
    run("INSERT INTO BONO (NumeroBono, CodigoOperario, Fecha, Hora, TipoTrabajo, UnidadTiempo, Tiempo) "
        "VALUES (40, 5, '2026-03-01', '1899-12-30 08:00:00', 'A Prima', 'Horas', 1)");
    pulsar(v->pbRefrescar);
    ASSERT_TRUE(v->Table1->Locate("NumeroBono", 41));
    const int fila = v->Table1->RecNo();
    clicEn(columna(*v, "UnidadTiempo"));
    teclear("P/Hora");
    tecla(Qt::Key_Tab);
    EXPECT_EQ(v->Table1->RecNo(), fila);
    EXPECT_EQ(s(f(*v, "UnidadTiempo")->AsString()), "P/Hora");
    EXPECT_EQ(mensajes(), QStringList());
    pulsar(v->pbConforme);
    EXPECT_EQ(s(sql("SELECT UnidadTiempo FROM BONO WHERE NumeroBono = 41")), "P/Hora");
}

// The work type's open list is as wide as its longest type: "Parada
// Imputable" and "Parada No Imputable" read whole, not cut alike.
TEST_P(BonoTypedTest, TheWorkTypesListShowsEveryTypeWhole)
{
    ASSERT_TRUE(v->Table1->Locate("NumeroBono", 41));
    // A column narrower than its longest type (a larger font does as much).
    const int col = columna(*v, "TipoTrabajo");
    v->DBGrid1->setColumnWidth(col, v->DBGrid1->fontMetrics().horizontalAdvance("Parada Imputable") / 2);
    clicEn(col);
    v->DBGrid1->ShowPickList();
    procesarEventos();
    auto* lista = qobject_cast<QComboBox*>(v->DBGrid1->indexWidget(v->DBGrid1->currentIndex()));
    ASSERT_NE(lista, nullptr);
    QAbstractItemView* vista = lista->view();
    ASSERT_TRUE(vista->isVisible());
    ASSERT_GE(lista->findText("Parada No Imputable"), 0);
    for (int i = 0; i < lista->count(); ++i) {
        const QModelIndex item = vista->model()->index(i, 0);
        EXPECT_GE(vista->viewport()->width(), vista->sizeHintForIndex(item).width()) << s(lista->itemText(i));
    }
    lista->hidePopup();
    tecla(Qt::Key_Escape);
}

TEST_P(BonoTypedTest, AnUnknownOperatorIsSaidOncePerMove)
{
    pulsar(v->pbAgregar);
    tecla(Qt::Key_Tab);
    teclear("77");
    tecla(Qt::Key_Tab);
    EXPECT_EQ(mensajes(), QStringList{"A: ¡ No existe el Operario !"});
    EXPECT_EQ(v->DBGrid1->SelectedIndex(), 1);
    // A click on another cell, then "Conforme": each says it once.
    clicEn(4);
    EXPECT_EQ(mensajes(), QStringList{"A: ¡ No existe el Operario !"});
    EXPECT_EQ(v->DBGrid1->SelectedIndex(), 1);
    pulsar(v->pbConforme);
    EXPECT_EQ(mensajes().count("A: ¡ No existe el Operario !"), 1);
    EXPECT_EQ(v->Table1->State(), dsInsert);
    for (int i = 0; i < 5; ++i)
        procesarEventos();
    EXPECT_EQ(mensajes(), QStringList());
    pulsar(v->pbCancelar);
    EXPECT_EQ(s(sql("SELECT COUNT(*) FROM BONO")), "1");
}

TEST_P(BonoTypedTest, ADuplicateNumberSaysWhyTheBonoWasNotSaved)
{
    grabarConNumeroExistente();
    const QStringList vistos = mensajes();
    EXPECT_TRUE(vistos.contains("A: ¡ Ya existe el registro !")) << s(vistos.join('\n'));
    EXPECT_EQ(v->Table1->State(), dsInsert);
    EXPECT_EQ(s(sql("SELECT COUNT(*) FROM BONO")), "1");
    pulsar(v->pbCancelar);
}

// After "¡ Ya existe el registro !" a free number typed instead saves (the
// check is on the bono number, not on the operator, date and time the grid
// goes by); a proposed number another user saved meanwhile is taken anew at
// the save, and the user is told.
TEST_P(BonoTypedTest, AMendedNumberSavesAndAProposalTakenMeanwhileIsRenewed)
{
    // A bono numbered as the operator's code.
    run("INSERT INTO BONO (NumeroBono, CodigoOperario, Fecha, Hora, TipoTrabajo, UnidadTiempo, Tiempo) "
        "VALUES (5, 5, '2026-03-01', '1899-12-30 08:00:00', 'A Prima', 'Horas', 1)");
    pulsar(v->pbRefrescar);
    grabarConNumeroExistente();
    EXPECT_TRUE(mensajes().contains("A: ¡ Ya existe el registro !"));
    ASSERT_EQ(v->Table1->State(), dsInsert);
    clicEn(0);
    teclear("60");
    tecla(Qt::Key_Tab);
    EXPECT_EQ(mensajes(), QStringList());
    EXPECT_EQ(v->DBGrid1->SelectedIndex(), 1);
    pulsar(v->pbConforme);
    EXPECT_EQ(mensajes(), QStringList());
    EXPECT_EQ(s(sql("SELECT CodigoOperario FROM BONO WHERE NumeroBono = 60")), "5");

    // Another copy of the program saves the number proposed here.
    pulsar(v->pbCancelar);
    pulsar(v->pbAgregar);
    ASSERT_EQ(f(*v, "NumeroBono")->AsInteger(), 61);
    run("INSERT INTO BONO (NumeroBono, CodigoOperario, Fecha, Hora, TipoTrabajo, UnidadTiempo, Tiempo) "
        "VALUES (61, 5, '2026-03-03', '1899-12-30 08:00:00', 'A Prima', 'Horas', 2)");
    clicEn(1);
    teclear("5");
    pulsar(v->pbConforme);
    EXPECT_EQ(s(mensajes().join("\n")), "I: El número 61 lo ha grabado otro usuario mientras tanto: el registro se "
                                          "graba con el número 62.");
    EXPECT_EQ(s(sql("SELECT Tiempo FROM BONO WHERE NumeroBono = 61")), "2");
    EXPECT_EQ(s(sql("SELECT CodigoOperario FROM BONO WHERE NumeroBono = 62")), "5");
    pulsar(v->pbCancelar);
}

TEST_P(BonoTypedTest, KeysTypedAfterAClickOnADisabledAgregarReachTheNewRow)
{
    // Saved: the grid opens the next row itself and Agregar is off.
    pulsar(v->pbAgregar);
    tecla(Qt::Key_Tab);
    teclear("5");
    pulsar(v->pbConforme);
    ASSERT_EQ(mensajes(), QStringList());
    ASSERT_EQ(v->Table1->State(), dsInsert);
    ASSERT_FALSE(v->pbAgregar->isEnabled());
    // The user clicks Agregar anyway and types straight on.
    pulsar(v->pbAgregar);
    EXPECT_EQ(QApplication::focusWidget(), v->DBGrid1);
    teclear("77");
    tecla(Qt::Key_Tab);
    teclear("5");
    tecla(Qt::Key_Tab);
    EXPECT_EQ(f(*v, "NumeroBono")->AsInteger(), 77);
    EXPECT_EQ(f(*v, "CodigoOperario")->AsInteger(), 5);
    pulsar(v->pbCancelar);
}

// "Cancelar" gives the new row up whatever its open cell holds: letters in
// the number are dropped with the row, never refused first, also after the
// grid's menu was opened over the cell. A click that ends off the button
// gives nothing up: the cell is left, and its letters refused once, the
// cell kept for the user to mend.
TEST_P(BonoTypedTest, CancelGivesUpTheRowWhateverItsOpenCellHolds)
{
    const QString bonos = sql("SELECT NumeroBono, Tiempo FROM BONO ORDER BY NumeroBono");
    enum Via { clic, menuAntes, soltarFuera };
    struct Case {
        const char* nombre;
        Via via;
    };
    const Case cases[] = {
        {"clic en Cancelar", clic},
        {"menu abierto sobre la celda, luego Cancelar", menuAntes},
        {"soltado fuera del boton", soltarFuera},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nombre);
        pulsar(v->pbAgregar);
        ASSERT_EQ(v->Table1->State(), dsInsert);
        teclear("4x");
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr) << "the number's cell is not being edited";
        if (c.via == menuAntes) {
            v->PopupMenu1->popup(v->DBGrid1->viewport()->mapToGlobal(QPoint(5, 5)));
            procesarEventos();
            EXPECT_EQ(mensajes(), QStringList());
            EXPECT_EQ(v->DBGrid1->indexWidget(v->DBGrid1->currentIndex()), editor);
            v->PopupMenu1->close();
            procesarEventos();
            EXPECT_EQ(QApplication::focusWidget(), editor);
        }
        if (c.via != soltarFuera) {
            pulsar(v->pbCancelar);
            EXPECT_EQ(mensajes(), QStringList());
            EXPECT_EQ(v->Table1->State(), dsBrowse);
            EXPECT_EQ(v->DBGrid1->indexWidget(v->DBGrid1->currentIndex()), nullptr);
        } else {
            QTest::mousePress(v->pbCancelar, Qt::LeftButton);
            QTest::mouseRelease(v->pbCancelar, Qt::LeftButton, {}, QPoint(-20, -20));
            procesarEventos();
            procesarEventos();
            const QStringList dichos = mensajes();
            EXPECT_EQ(dichos, QStringList{"A: ¡El dato introducido no es válido! Repita por favor."})
                << s(dichos.join('\n'));
            EXPECT_EQ(v->Table1->State(), dsInsert);
            EXPECT_EQ(QApplication::focusWidget(), editor);
            EXPECT_EQ(s(editor->text()), "4x");
            tecla(Qt::Key_Escape);
            tecla(Qt::Key_Escape);
            EXPECT_EQ(v->Table1->State(), dsBrowse);
            EXPECT_EQ(mensajes(), QStringList());
        }
        EXPECT_EQ(s(sql("SELECT NumeroBono, Tiempo FROM BONO ORDER BY NumeroBono")), s(bonos));
    }
}

VOSKELT_DATAMODULE_BACKENDS(BonoTypedTest);

}  // namespace
