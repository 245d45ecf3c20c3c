// The schedule master: hours from the block times (day and night shifts),
// the defaults of a new schedule, the analysis group and the pick lists; on
// both backends.
#include "bonus/TfPRESHORA.h"
#include "platform/data/DBGrid.h"
#include "tests/bonus/BonusFixture.h"

namespace {

using namespace bonustest;

TEST(ScheduleHours, DayAndNightBlocks)
{
    struct Case {
        const char* name;
        bool nocturno;
        double i1, f1, i2, f2;  // hours
        double horas;
    };
    const Case cases[] = {
        {"two day blocks", false, 8, 13, 15, 18, 8},
        {"one day block", false, 8, 16, 0, 0, 8},
        {"night over midnight", true, 22, 6, 0, 0, 8},
        {"night block from midnight", true, 0, 6, 0, 0, 6},
        {"two night blocks", true, 22, 2, 23, 1, 6},
    };
    for (const Case& k : cases)
        EXPECT_NEAR(TfPRESHORA::HorasHorario(k.nocturno, k.i1 / 24, k.f1 / 24, k.i2 / 24, k.f2 / 24), k.horas, 1e-9)
            << k.name;
}

class ScheduleMasterTest : public BonusTest {
protected:
    void SetUp() override
    {
        BonusTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        for (const char* t : {"HORARIO", "GRANALIS"})
            tabla(t)->Close();
        run("INSERT INTO GRANALIS (Codigo, Descripcion) VALUES ('MAN', 'Mañanas')");
        run("INSERT INTO HORARIO (Numero, Descripcion, TipoHorario, TipoTurno) VALUES (1, 'Noche', 'Variable', 'Nocturno')");
    }
    static int columna(TfPRESHORA& v, const char* campo)
    {
        for (int i = 0; i < v.DBGrid1->Columns().Count(); ++i)
            if (v.DBGrid1->Columns().Items(i)->FieldName == campo)
                return i;
        return -1;
    }
    static TField* f(TfPRESHORA& v, const char* campo) { return v.Table1->FieldByName(campo); }
};

TEST_P(ScheduleMasterTest, ANewScheduleIsFixedAndDayAndLeavingABlockWorksOutItsHours)
{
    TfPRESHORA v;
    EXPECT_EQ(s(v.windowTitle()), "Maestro de Horarios");
    v.AgregarClick();
    ASSERT_EQ(v.Table1->State(), dsInsert);
    EXPECT_EQ(s(f(v, "TipoHorario")->AsString()), "Fijo");
    EXPECT_EQ(s(f(v, "TipoTurno")->AsString()), "Diurno");
    f(v, "Numero")->SetAsInteger(2);
    f(v, "HoraInicio1")->SetAsDateTime(TDateTime(8.0 / 24));
    f(v, "HoraFinal1")->SetAsDateTime(TDateTime(13.0 / 24));
    f(v, "HoraInicio2")->SetAsDateTime(TDateTime(15.0 / 24));
    f(v, "HoraFinal2")->SetAsDateTime(TDateTime(18.0 / 24));
    EXPECT_TRUE(v.DBGrid1ColExit(columna(v, "HoraFinal2")));
    EXPECT_NEAR(f(v, "NumeroHoras")->AsFloat(), 8, 1e-9);
    v.pbConformeClick();
    EXPECT_EQ(s(sql("SELECT TipoHorario, TipoTurno, NumeroHoras FROM HORARIO WHERE Numero = 2")), "Fijo|Diurno|8");
    v.pbCancelarClick();
    EXPECT_TRUE(mensajes().isEmpty());
}

TEST_P(ScheduleMasterTest, AnUnknownAnalysisGroupAndAnAccentedTypeAreRefused)
{
    TfPRESHORA v;
    v.AgregarClick();
    f(v, "Numero")->SetAsInteger(3);
    f(v, "GrupoAnalisis")->SetAsString("XX");
    EXPECT_FALSE(v.DBGrid1ColExit(columna(v, "GrupoAnalisis")));
    EXPECT_EQ(mensajes(), QStringList{"A: El Grupo de Análisis introducido no es válido"});
    v.pbConformeClick();
    EXPECT_TRUE(mensajes().contains("A: El Grupo de Análisis introducido no es válido"));
    EXPECT_EQ(s(sql("SELECT COUNT(*) FROM HORARIO")), "1");
    f(v, "GrupoAnalisis")->SetAsString("MAN");
    EXPECT_TRUE(v.DBGrid1ColExit(columna(v, "GrupoAnalisis")));
    f(v, "GrupoAnalisis")->SetAsString("");
    EXPECT_TRUE(v.DBGrid1ColExit(columna(v, "GrupoAnalisis")));

    f(v, "TipoHorario")->SetAsString("Automático");
    EXPECT_FALSE(v.DBGrid1ColExit(columna(v, "TipoHorario")));
    EXPECT_EQ(mensajes(), QStringList{"A: ¡ El valor \"Automático\" de la columna \"Tipo Horario\" no es correcto !"});
    f(v, "TipoHorario")->SetAsString("Automatico");
    EXPECT_TRUE(v.DBGrid1ColExit(columna(v, "TipoHorario")));
    v.pbCancelarClick();
}

VOSKELT_DATAMODULE_BACKENDS(ScheduleMasterTest);

}  // namespace
