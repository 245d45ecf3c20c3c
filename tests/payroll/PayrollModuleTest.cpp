// The payroll data module's tables, employee restriction, payslip lines,
// posting flags, code texts and pick lists.
#include "components/QZLTable.h"
#include "genew/framework/DialogosEjecucion.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Seam.h"
#include "platform/data/Fields.h"
#include "tests/payroll/PayrollFixture.h"

namespace {

using namespace payrolltest;

// Checks the payroll module where it meets its database and its user: opening tables, the
// parameter row, restrictions, lines, flags, warnings and pick lists. It adds no seed to the base
// fixture, so each test writes the rows it needs. Several tests let the database refuse a
// statement and then check both the message shown and the state the module is left in.
class PayrollModuleTest : public PayrollTest {};

TEST_P(PayrollModuleTest, OpensEveryTableAndWritesTheParameterRowOnce)
{
    // Walks the module's components instead of naming tables, so a table added later is checked
    // without touching this test.
    for (QObject* o : n().Componentes()) {
        if (auto* t = qobject_cast<TQZLTable*>(o)) {
            EXPECT_TRUE(t->Active()) << s(t->objectName());
        }
    }
    // The test has written no parameters, so this row and the values below are the defaults the
    // module creates on opening.
    EXPECT_EQ(s(sql("SELECT COUNT(*) FROM PARANOMI")), "1");
    EXPECT_EQ(s(n().ParametroTexto("SistemaLiquidacionDirecta")), "NO");
    EXPECT_EQ(s(n().ParametroTexto("ClaveSILCON")), "NO");
    EXPECT_EQ(n().ParametroNumero("MultiploMensualistas"), 0.0);
    // The default year follows the clock, so it is compared with today's year and not with a
    // constant.
    EXPECT_EQ(int(n().ParametroNumero("AnoNomina")), YearOf(Date()));
    EXPECT_EQ(n().Parametros->FieldByName("FechaCambioEuro")->AsDateTime().value(), EncodeDate(2002, 1, 1).value());
    // A second module keeps the row it finds.
    parametros("ClaveSILCON = 'SI'");
    // Built while the first module still lives. It must find the changed row, neither adding a
    // second one nor putting ClaveSILCON back to NO.
    TMDNominas otro;
    EXPECT_EQ(s(sql("SELECT COUNT(*) FROM PARANOMI")), "1");
    EXPECT_EQ(s(otro.ParametroTexto("ClaveSILCON")), "SI");
    // The global pointer follows the module built last.
    EXPECT_EQ(MDNominas, &otro);
}

TEST_P(PayrollModuleTest, TheLeaveKindComesFromTheLeaveCodes)
{
    run("INSERT INTO TSUBSDIO (Codigo, TipoBaja) VALUES ('EC', 'Enfermedad')");
    run("INSERT INTO BAJA (CodigoOperario, FechaInicio, CodigoBaja) VALUES (1, '2024-01-10', 'EC')");
    // XX has no row in TSUBSDIO, so its kind must come out empty and the leave must still be
    // listed.
    run("INSERT INTO BAJA (CodigoOperario, FechaInicio, CodigoBaja) VALUES (1, '2024-02-10', 'XX')");
    // The leaves were inserted behind the open table, which shows them only after a refresh.
    n().Baja->Refresh();
    n().Baja->First();
    // TipoBaja was not written with the leave; it is found in TSUBSDIO through CodigoBaja.
    EXPECT_EQ(s(n().Baja->FieldByName("TipoBaja")->AsString()), "Enfermedad");
    n().Baja->Next();
    EXPECT_EQ(s(n().Baja->FieldByName("TipoBaja")->AsString()), "");
}

TEST_P(PayrollModuleTest, EmployeeRestriction)
{
    struct Case {
        const char* ajuste;
        int operario;
        bool admitido;
    };
    // The setting lists the employees a user may not see, as single numbers or ranges with both
    // ends included: 10 and 20 are denied, 4 and 21 admitted. An unreadable item shuts out
    // employees it does not name, such as 6 under "5, abc".
    const Case cases[] = {
        {"5, 10-20", 5, false},  {"5, 10-20", 10, false}, {"5, 10-20", 15, false}, {"5, 10-20", 20, false},
        {"5, 10-20", 21, true},  {"5, 10-20", 4, true},   {"7", 7, false},         {"7", 8, true},
        {"", 7, true},
        // An item that names no employee denies instead of failing.
        {"5, abc", 6, false},    {"3-x", 9, false},
    };
    // Users live in the general database, not in the one the other inserts go to by default.
    run("INSERT INTO USUARIO (Codigo, Nombre) VALUES ('pepe', 'Pepe')", "DatabaseGeneral");
    for (const Case& c : cases) {
        m().GrabarConfiguracionUsuario("pepe", "OperariosNoAccesibles", c.ajuste);
        EXPECT_EQ(n().AccesoAutorizado("pepe", c.operario, "Sin Mensaje"), c.admitido) << c.ajuste << " " << c.operario;
        // Any text at all counts as a restriction, even an unreadable one; the expected value
        // simply tests whether the setting has a first character.
        EXPECT_EQ(n().UsuarioConRestricciones("pepe"), *c.ajuste != 0) << c.ajuste;
    }
    // Refusals asked for with "Sin Mensaje" must leave no trace, so the single message expected
    // below comes from the last call.
    EXPECT_TRUE(user().messages.empty());
    m().GrabarConfiguracionUsuario("pepe", "OperariosNoAccesibles", "5, 10-20");
    EXPECT_FALSE(n().AccesoAutorizado("pepe", 12, "Mostrar Mensaje"));
    ASSERT_EQ(user().messages.size(), 1u);
    EXPECT_EQ(s(user().messages[0].text), "Autorización denegada");
}

TEST_P(PayrollModuleTest, LinesAreNumberedPerPayslipAndAPayslipIsDeletedWhole)
{
    // Another payslip of the same employee and month. Numbering across the whole month would start
    // the new lines at 8 instead of 1, and a deletion that ignored the type would take this row
    // too.
    run("INSERT INTO LNOMINA (CodigoOperario, Ano, Mes, TipoNomina, Linea, Importe) VALUES (1, 2025, 3, '2', 7, 1)");
    // The two calls differ only in the concept, 10 and 11, so the result shows which line got
    // which number.
    for (int i = 0; i < 2; ++i)
        n().GrabarLNomina(1, 2025, 3, "1", "C", 10 + i, "Salario", 30, 50, 0, 1500, "SI", "SI", "SI", "NO", 0,
                          "Mes Natural", "NO", "NO", "SI", TDateTime());
    EXPECT_EQ(s(sql("SELECT Linea, NumeroConcepto, ConceptoSalarial FROM LNOMINA WHERE TipoNomina = '1' ORDER BY Linea")),
              "1|10|\r\n2|11|");
    // The listing above shows just an empty cell, so the database is asked directly whether it
    // holds NULL or an empty text.
    EXPECT_EQ(s(sql("SELECT COUNT(*) FROM LNOMINA WHERE ConceptoSalarial IS NULL AND TipoNomina = '1'")), "0");

    run("INSERT INTO NOMINA (CodigoOperario, Ano, Mes, TipoNomina) VALUES (1, 2025, 3, '1')");
    run("INSERT INTO LTRAMOS (CodigoOperario, Ano, Mes, TipoNomina, Linea) VALUES (1, 2025, 3, '1', 1)");
    // One call has to remove the payslip together with its lines and their detail rows, so that
    // nothing is left hanging from a deleted payslip.
    n().EliminaNominaMes(1, 2025, 3, "1");
    for (const char* t : {"NOMINA", "LNOMINA", "LBONIFIC", "LTRAMOS"})
        EXPECT_EQ(s(sql(QString("SELECT COUNT(*) FROM %1 WHERE TipoNomina = '1'").arg(t))), "0") << t;
    // The line of payslip 2 is the one that survives.
    EXPECT_EQ(s(sql("SELECT COUNT(*) FROM LNOMINA")), "1");
    EXPECT_TRUE(user().messages.empty());
}

TEST_P(PayrollModuleTest, PostingFlags)
{
    run("INSERT INTO NOMINA (CodigoOperario, Ano, Mes, TipoNomina) VALUES (1, 2025, 3, '1')");
    run("INSERT INTO NOMINA (CodigoOperario, Ano, Mes, TipoNomina) VALUES (1, 2025, 3, '2')");
    n().MarcarNominaContabilizada(1, 2025, 3, "1");
    n().MarcarNominaTransferida(1, 2025, 3, "2");
    // Each payslip gets a different flag, so one listing shows that a call touches neither the
    // other payslip nor the other column.
    EXPECT_EQ(s(sql("SELECT TipoNomina, Contabilizada, Transferida FROM NOMINA ORDER BY TipoNomina")),
              "1|SI|\r\n2||SI");
    EXPECT_TRUE(n().NominaAux->Active());
}

TEST_P(PayrollModuleTest, ALineTheDatabaseRefusesIsWarnedAndCancelled)
{
    // Makes the database refuse inserts into LNOMINA until admitir lifts it.
    rechazar("INSERT", "LNOMINA");
    // The refusal must end in a warning and not an exception, so a caller writing several lines
    // can go on to the next.
    EXPECT_NO_THROW(n().GrabarLNomina(7, 2025, 3, "1", "C", 10, "Salario", 30, 50, 0, 1500, "SI", "SI", "SI", "NO", 0,
                                      "Mes Natural", "NO", "NO", "SI", TDateTime()));
    ASSERT_EQ(user().messages.size(), 1u);
    EXPECT_EQ(s(user().messages[0].text), "No se ha podido grabar la línea del operario 7");
    // A table left in insert state would still hold the refused line; browse state shows that it
    // was cancelled.
    EXPECT_EQ(n().LNomina->State(), dsBrowse);
    EXPECT_EQ(s(sql("SELECT COUNT(*) FROM LNOMINA")), "0");

    // The next line after the refusal is numbered as if it had not been tried.
    admitir("INSERT", "LNOMINA");
    n().GrabarLNomina(7, 2025, 3, "1", "C", 11, "Plus", 1, 20, 0, 20, "SI", "SI", "SI", "NO", 0, "Mes Natural", "NO",
                      "NO", "SI", TDateTime());
    EXPECT_EQ(s(sql("SELECT Linea, NumeroConcepto FROM LNOMINA")), "1|11");
    // Still the one message from before: the second line went in quietly.
    EXPECT_EQ(user().messages.size(), 1u);
}

TEST_P(PayrollModuleTest, AFlagThatCannotBeSetWarnsAndAbortsSilently)
{
    struct Case {
        // A pointer to member lets both flag methods, which share a signature, run through the
        // same checks.
        void (TMDNominas::*marcar)(int, int, int, const QString&);
        const char* aviso;
    };
    const Case cases[] = {
        {&TMDNominas::MarcarNominaContabilizada, "¡No ha sido posible poner la marca de Contabilizada!"},
        {&TMDNominas::MarcarNominaTransferida, "¡No ha sido posible poner la marca de Transferida!"},
    };
    // The payslip exists, so the failure can only come from the refused update and not from a
    // missing row.
    run("INSERT INTO NOMINA (CodigoOperario, Ano, Mes, TipoNomina) VALUES (1, 2025, 3, '1')");
    rechazar("UPDATE", "NOMINA");
    for (const Case& c : cases) {
        // The messages of the case before would otherwise count here, and the check that something
        // was shown would prove nothing.
        user().messages.clear();
        // EAbort stops the caller's work without a further error box, as the user has already been
        // told.
        EXPECT_THROW((n().*c.marcar)(1, 2025, 3, "1"), EAbort) << c.aviso;
        // The query service reports the refused statement first; the flag's own warning comes last.
        ASSERT_FALSE(user().messages.empty()) << c.aviso;
        EXPECT_EQ(s(user().messages.back().text), c.aviso);
        // After a failure the query has to be closed, whereas a flag set without trouble leaves it
        // open.
        EXPECT_FALSE(n().NominaAux->Active()) << c.aviso;
    }
    EXPECT_EQ(s(sql("SELECT Contabilizada, Transferida FROM NOMINA")), "|");
}

TEST_P(PayrollModuleTest, CodeTexts)
{
    struct Case {
        // Plain function pointers work here because these functions are static and need no module.
        QString (*f)(const QString&);
        const char* codigo;
        const char* texto;
    };
    // An unknown code gives an empty text and not an error. The two key lists are separate, as L
    // has a text in only one of them, and Spain answers to both 000 and 724.
    const Case cases[] = {
        {&TMDNominas::fnTextoClaveIE, "9", "Código de Identificación Fiscal"},
        {&TMDNominas::fnTextoClaveIE, "L", ""},
        {&TMDNominas::fnTextoClaveIPF, "L", "Españoles sin DNI no residentes en España"},
        {&TMDNominas::fnTextoClaveIPF, "m", ""},
        {&TMDNominas::fnTextoCodigoPais, "000", "España"},
        {&TMDNominas::fnTextoCodigoPais, "724", "España"},
        {&TMDNominas::fnTextoCodigoPais, "528", "Países Bajos"},
        {&TMDNominas::fnTextoCodigoPais, "999", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(s(c.f(c.codigo)), c.texto) << c.codigo;
}

// The option picker answered by a script: the option at Elegida, or cancelled.
struct Selector : VentanasDialogos {
    // Position in the option list, counted from 0; any negative value means the user cancels.
    int Elegida = -1;
    TDialogoOpciones Visto;
    int SeleccionOpciones(TDialogoOpciones& d) override
    {
        // Copied before answering, so the title and options can be checked even when the pick is
        // cancelled.
        Visto = d;
        if (Elegida < 0)
            return mrCancelDialogo;
        d.Seleccionadas = {Elegida};
        return mrOkDialogo;
    }
};

TEST_P(PayrollModuleTest, PickLists)
{
    Selector sel;
    // Puts the scripted picker in place of the real dialog for the length of this test. The
    // selector is declared first so that it outlives the replacement.
    ScopedSeam<VentanasDialogos> seam(sel);
    struct Case {
        QString (TMDNominas::*f)();
        const char* titulo;
        int opciones;
        int elegida;
        const char* resultado;
    };
    // The larger lists are answered with their last option, such as 171 of 172, which also ties
    // the count to the content. The final case cancels and must return an empty text.
    const Case cases[] = {
        {&TMDNominas::SeleccionarRelacionLaboral, "Selección de indicador de Relación Laboral", 4, 1,
         "0409-Deportistas profesionales"},
        {&TMDNominas::SeleccionarTipoBonificacion, "Selección de Tipo de Bonificación", 22, 21, "Exoneracion de Cuotas"},
        {&TMDNominas::SeleccionarClaveColectivo, "Selección de Clave de Colectivo Incentivado", 172, 171,
         "9999-Declaración Responsable inexistencia de RLCE"},
        {&TMDNominas::SeleccionarDiscapacidadTrabajador, "Selección de condición de Discapacidad del Trabajador", 3, 0,
         "D-Trabajador discapacitado con grado minusvalía igual o superior al 33%"},
        {&TMDNominas::SeleccionarInformacionComplementaria, "Selección de indicador de Información Complementaria", 3,
         2, "R - Resto Años"},
        {&TMDNominas::SeleccionarModalidadCotizacion,
         "Selección de la Modalidad de Cotización Régimen Especial Agrario", 3, 0, "J - Cotización por Jornadas Reales"},
        {&TMDNominas::SeleccionarExcluidoDesempleo,
         "Selección de Exclusión de Cotizar Desempleo - Régimen Especial Agrario", 2, -1, ""},
    };
    for (const Case& c : cases) {
        sel.Elegida = c.elegida;
        EXPECT_EQ(s((n().*c.f)()), c.resultado) << c.titulo;
        EXPECT_EQ(s(sel.Visto.Titulo), c.titulo);
        EXPECT_EQ(sel.Visto.Opciones.size(), c.opciones) << c.titulo;
    }
    const QStringList claves = TMDNominas::ClavesColectivo();
    EXPECT_TRUE(claves.contains("0716-Sector juguete-"));
    EXPECT_TRUE(claves.contains("2061-Entre 16 y 30 años. < 50 trabajadores. Primer año."));
    // Strictly rising four-character codes prove both the order and that no code appears twice.
    for (int i = 1; i < claves.size(); ++i)
        EXPECT_LT(claves[i - 1].left(4), claves[i].left(4));
}

VOSKELT_DATAMODULE_BACKENDS(PayrollModuleTest);

}  // namespace
