// Bono entry: the defaults of a new bono, the time derived from its start and
// end, the activity of its work type, and the checks of operator and pick
// lists; on both backends.
#include "bonus/TfPRIMBONO.h"
#include "bonus/TfPRIMIPAR.h"
#include "components/QZLQuery.h"
#include "genew/framework/ServiciosVentanas.h"
#include "platform/core/Seam.h"
#include "production/TfPRODTRAB.h"
#include "platform/core/TDateTime.h"
#include "platform/data/DBGrid.h"
#include "tests/bonus/BonusFixture.h"

#include <QLabel>
#include <QLineEdit>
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
    f(v, "HoraFinal")->SetAsDateTime(TDateTime(7.0 / 24));
    EXPECT_TRUE(v.DBGrid1ColExit(columna(v, "HoraFinal")));
    EXPECT_EQ(f(v, "Tiempo")->AsFloat(), 0.0);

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

VOSKELT_DATAMODULE_BACKENDS(BonoEntryTest);

}  // namespace
