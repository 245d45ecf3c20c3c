// Records created and edited by table name in the field viewer, the
// run-time record dialog and the instruction memos, on both backends, with
// the viewer scripted.
#include "genew/framework/VentanasRegistro.h"
#include "genew/framework/DialogosEjecucion.h"
#include "tests/genew/datamodule/DataModuleFixture.h"

#include <functional>

using namespace datamoduletest;

namespace {

// The viewer: remembers what it was shown, lets the test change the rows
// and answers OK or cancel.
struct VisorGuionado : VentanasRegistro {
    // Holds the rows as they were offered, before the scripted action touches them; a second call
    // overwrites it, so check it before triggering the next viewer.
    TVisorCampos visto;
    // Accepts the rows unchanged unless a test replaces it. The action receives the caller's own
    // object, so whatever it writes into Filas is what the module reads back.
    std::function<int(TVisorCampos&)> accion = [](TVisorCampos&) { return int(mrOkDialogo); };
    int VisorCampos(TVisorCampos& v) override
    {
        // The copy has to come before the action runs. In the first test visto still says
        // Descripcion=Tornillo although the action then writes Tornillo largo into the caller's
        // rows.
        visto = v;
        return accion(v);
    }
    QString ini;
    QString EditarRegistroINI(const QString& d, const QString& l, const QString& t, const QString& c,
                              const QString& o, const QString& p) override
    {
        // Empty arguments keep their place in the joined text, so an expected value ending in "##"
        // means that the last two arguments were empty.
        ini = QStringList{d, l, t, c, o, p}.join("#");
        return "Email=b@c\r\n";
    }
};

// Flattens the grid into one comparable string: cells joined by "=", rows by "|", the header row
// included, as in "Campo=Valor|NumeroOrden=7".
QString filasVisor(const TVisorCampos& v)
{
    QStringList r;
    for (const QStringList& f : v.Filas)
        r << f.join("=");
    return r.join("|");
}

}  // namespace

class RecordEntryTest : public CreatedModuleTest {
protected:
    VisorGuionado visor;
};

TEST_P(RecordEntryTest, ANewRecordIsCreatedFromTheViewerRows)
{
    ScopedSeam<VentanasRegistro> usar(visor);
    visor.accion = [](TVisorCampos& v) {
        // Row 0 is the header and rows 1 and 2 are the keys, so row 3 is the first requested
        // field, Descripcion; column 1 is its value.
        v.Filas[3][1] = "Tornillo largo";
        return int(mrOkDialogo);
    };
    ASSERT_TRUE(m().MantenerRegistroSinTabla("LINEAPRB", "7;2;", "Descripcion;Importe;Falta", "Tornillo;1,5;x"));
    EXPECT_EQ(s(visor.visto.Caption), "Crear Registro en la Tabla dbo.LINEAPRB");
    EXPECT_EQ(s(visor.visto.Modo), "VisorAgregarDatos");
    EXPECT_EQ(visor.visto.FilasFijas, 3);  // the header and the two key rows
    EXPECT_EQ(s(filasVisor(visor.visto)),
              "Campo=Valor|NumeroOrden=7|NumeroLinea=2|Descripcion=Tornillo|Importe=1,5|Falta=x");
    // A field the table lacks is reported; the others are stored.
    ASSERT_FALSE(user().messages.empty());
    EXPECT_EQ(s(user().messages.back().text), "¡El valor Falta = x es incorrecto!");
    // The stored text is the one written by the action, not the default "Tornillo", so the rows
    // are read back after the viewer is accepted.
    EXPECT_EQ(s(sql("SELECT Descripcion FROM LINEAPRB WHERE NumeroOrden = 7 AND NumeroLinea = 2")), "Tornillo largo");

    // Editing with no defaults shows the record's values; a field that is
    // missing keeps its place, so the values after it stay with their fields.
    visor.accion = [](TVisorCampos& v) {
        // Falta still occupies row 4, which puts Importe in row 5 even though the table has no
        // Falta.
        v.Filas[5][1] = "3";
        return int(mrOkDialogo);
    };
    // The key is written here without its last separator, "7;2" instead of "7;2;", and must still
    // find the record created above.
    ASSERT_TRUE(m().MantenerRegistroSinTabla("LINEAPRB", "7;2", "Descripcion;Falta;Importe", "", "Editar"));
    EXPECT_EQ(s(visor.visto.Caption), "Editar Registro en la Tabla dbo.LINEAPRB");
    EXPECT_EQ(s(filasVisor(visor.visto)),
              "Campo=Valor|NumeroOrden=7|NumeroLinea=2|Descripcion=Tornillo largo|Falta=|Importe=1,5");
    EXPECT_EQ(s(sql("SELECT Importe FROM LINEAPRB WHERE NumeroOrden = 7")), "3");

    // Cancelled, or nothing to edit: false and nothing changes.
    visor.accion = [](TVisorCampos&) { return int(mrCancelDialogo); };
    EXPECT_FALSE(m().MantenerRegistroSinTabla("LINEAPRB", "8;1", "Descripcion", "Otro"));
    EXPECT_FALSE(m().MantenerRegistroSinTabla("LINEAPRB", "9;9", "Descripcion", "", "Editar"));
    EXPECT_FALSE(m().MantenerRegistroSinTabla("NOEXISTE", "1", "Descripcion", ""));
    // The single row left is the one created at the start: neither the cancelled key 8;1 nor the
    // two failing calls inserted anything.
    EXPECT_EQ(s(sql("SELECT COUNT(*) FROM LINEAPRB")), "1");
    EXPECT_TRUE(user().unexpected.isEmpty()) << s(user().unexpected.join("\n"));
}

TEST_P(RecordEntryTest, KeysHoldingTimesAndLookupsReachTheViewer)
{
    ScopedSeam<VentanasRegistro> usar(visor);
    run("INSERT INTO TURNOPRB (CodigoOperario, HoraInicio, Tarea) VALUES (5, '1899-12-30 08:30:00', 'Corte')");
    visor.accion = [](TVisorCampos& v) {
        v.Filas[3][1] = "5";
        return int(mrOkDialogo);
    };
    // The key part "8:30" has to match a time stored on the day 1899-12-30. In "OPERARIO>Tarea"
    // the lookup table stands before the ">" and only the field name after it labels the row.
    ASSERT_TRUE(m().MantenerRegistroSinTabla("TURNOPRB", "5;8:30;", "OPERARIO>Tarea", "", "Editar"));
    EXPECT_EQ(s(filasVisor(visor.visto)), "Campo=Valor|CodigoOperario=5|HoraInicio=08:30:00|Tarea=Corte");
    // There is one entry for each row below the header: two empty ones for the keys, then the
    // lookup of Tarea.
    EXPECT_EQ(s(visor.visto.ListaTablasConexion.join("|")), "||OPERARIO>Tarea");
    EXPECT_EQ(s(sql("SELECT Tarea FROM TURNOPRB WHERE CodigoOperario = 5")), "5");
}

TEST_P(RecordEntryTest, TheRecordDialogGivesOneLinePerRow)
{
    ScopedSeam<VentanasRegistro> usar(visor);
    // Fields are separated by ";" and their parts by ",". Given the value 0,5, the ftDateTime
    // field HoraFin comes back as 12:00:00, half a day.
    const QString parametros =
        "Titulo=Datos\r\nOpciones=RespetarNombresCampos\r\n"
        "DefinicionCampos=Codigo,ftString,,,ARTICULO,,NoValidar;HoraFin,ftDateTime;Tipo,ftString,,,,A/B;Notas,ftMemo";
    visor.accion = [](TVisorCampos& v) {
        v.Filas[1][1] = "A7";
        return int(mrOkDialogo);
    };
    // Fewer values than fields: the missing ones are empty.
    EXPECT_EQ(s(form().MantenimientoRegistro(parametros, "A1\r\n0,5")),
              "Codigo=A7\r\nHoraFin=12:00:00\r\nTipo=\r\nNotas=\r\n");
    EXPECT_EQ(s(visor.visto.Caption), "Datos");
    EXPECT_EQ(s(visor.visto.Opciones), "RespetarNombresCampos");
    // Four entries for four fields. Tipo has a list of choices but no table, so its entry starts
    // with "?" and its own name; HoraFin and Notas leave theirs empty.
    EXPECT_EQ(s(visor.visto.ListaTablasConexion.join("|")), "ARTICULO>Codigo>>NoValidar||?Tipo>Tipo>A/B>|");
    EXPECT_EQ(s(visor.visto.ListaCamposMemo.join("|")), "Notasÿ");
    // Cancelling gives an empty text, which a caller can tell from an accepted record with empty
    // values, since that still lists its field names.
    visor.accion = [](TVisorCampos&) { return int(mrCancelDialogo); };
    EXPECT_EQ(s(form().MantenimientoRegistro(parametros, "")), "");
}

TEST_P(RecordEntryTest, InstructionsAreEditedInTheRecordEditor)
{
    ScopedSeam<VentanasRegistro> usar(visor);
    EXPECT_EQ(s(m().MantenerRegistroInstrucciones("Email=a@b", "")), "Email=b@c\r\n");
    // With an empty second argument the instructions themselves are passed twice, as defaults and
    // as current lines. When defaults are given, as in the next call, they go first and the
    // instructions second.
    EXPECT_EQ(s(visor.ini), "Email=a@b#Email=a@b#Mantenimiento de Instrucciones#Instrucción;Valor##");
    m().MantenerRegistroInstrucciones("Email=a@b", "Email=\r\nFax=");
    EXPECT_EQ(s(visor.ini.section('#', 0, 1)), "Email=\r\nFax=#Email=a@b");
}

TEST(RecordEditorLines, TheDefaultsFixNamesAndOrder)
{
    VentanasRegistro plain;
    // The first text decides which names appear, their spelling and their order; the second only
    // supplies values, matched without regard to case. So A takes 9 from "a=9", B keeps its
    // default 1 and C, unknown to the defaults, is dropped.
    EXPECT_EQ(plain.EditarRegistroINI("B=1\r\nA=2", "a=9\r\nC=3", "", "", "", "").toStdString(), "B=1\r\nA=9\r\n");
    EXPECT_EQ(plain.EditarRegistroINI("A=1", "", "", "", "", "Accion=CancelacionEfectiva").toStdString(), "Cancelada");
}

// Parameterised tests run only once their suite is instantiated, which happens here;
// RecordEditorLines is a plain TEST and does not depend on it.
VOSKELT_STARTUP_BACKENDS(RecordEntryTest);
