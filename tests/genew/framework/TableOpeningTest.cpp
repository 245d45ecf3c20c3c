// Opening a window's tables and the standard dataset events on a real
// database, both backends.
#include "components/QZLTable.h"
#include "genew/datamodule/TModuloDatos.h"
#include "tests/genew/framework/StartupFixture.h"
#include "tests/support/TestSupport.h"

#include <QWidget>
#include <optional>

namespace {

using namespace startuptest;

// Each test starts the installed program as user ana, builds the tables it needs under a plain
// QWidget and lets the form's standard calls and events work on them. The results are read back
// through SQL, past the dataset under test, so the expectations show what the database holds and
// not what a buffer shows.
class TableOpeningTest : public StartupTest {
protected:
    void SetUp() override
    {
        StartupTest::SetUp();
        // A skip or a fatal failure in the base ends only that function, so both states are asked
        // for here before going on with a half-prepared start.
        if (IsSkipped())
            return;
        startInstalled({"U=ana"});
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(form().InicioCorrecto) << s(warnings().join("\n"));
        // The recorder goes in after the start has been checked, so the incident counts in the
        // tests begin at zero.
        usarRegistro.emplace(registro);
    }
    QString sql(const QString& statement, const QString& db = "Database")
    {
        // A statement gives its result as text: empty when an insert succeeds, columns joined by
        // "|" and rows by "\r\n", so a row with an empty text and two zeros reads "|0|0". A
        // failure comes back in the text too and shows only where the caller compares it.
        return TModuloDatos::EjecutarSentenciaSQL(statement, db, QString());
    }
    TQZLTable* table(QObject* owner, const QString& name, const QString& table)
    {
        // The owner deletes the table, and the window is all that AbrirTablasForm is given to
        // reach it. Name and table name are set before Loaded(), the order in which a stored form
        // would fill its components.
        auto* t = new TQZLTable(owner);
        t->setObjectName(name);
        t->SetTableName(table);
        t->Loaded();
        return t;
    }
    // Company 1 with its parameters, and a currency printed under a form.
    void company(const QString& controlGeneral)
    {
        // The company's database has to exist before it is activated, and the inserts below go to
        // the database activated here.
        ASSERT_TRUE(form().CreacionBDEmpresaOK(1));
        form().CodigoEmpresaActual = 1;
        form().ActivarBaseDatosEmpresa(1);
        ASSERT_EQ(s(sql("INSERT INTO PARAGENE (IdRegistro, ControlImpresionGeneral) VALUES (1, '" + controlGeneral + "')")),
                  "");
        sql("INSERT INTO MONEDA (Codigo, Abreviatura, Descripcion) VALUES (1, 'EUR', 'Euro')");
        sql("INSERT INTO MONEDA (Codigo, Abreviatura, Descripcion) VALUES (2, 'USD', 'Dolar')");
        // The form F1 leaves its control at "Por Defecto", so the general value in PARAGENE
        // decides. The CTRLIMPR row below marks only currency 1 as printed; currency 2 is the one
        // never printed.
        sql("INSERT INTO IMPRESO (Codigo, ControlImpresion, TablaControlImpresion) VALUES ('F1', 'Por Defecto', 'MONEDA')");
        sql("INSERT INTO CTRLIMPR (Id, CodigoImpreso, NombreTabla, ClaveRegistro, Fecha, Hora) VALUES "
            "(1, 'F1', 'MONEDA', '1', '2026-01-01', '1899-12-30 10:00:00')");
    }
    // The incidents since the start, as "conditions | description".
    QStringList incidencias() const
    {
        QStringList out;
        for (const auto& i : registro.incidencias)
            out << i.Condiciones + " | " + i.Descripcion;
        return out;
    }
    IncidenciasRegistradas registro;
    // Declared after the recorder it is built from, so it is destroyed first and the seam never
    // outlasts its object.
    std::optional<ScopedSeam<ServiciosIncidencias>> usarRegistro;
};

TEST_P(TableOpeningTest, AWindowsTablesOpenOnTheirDatabasesAndMissingOnesAreCreated)
{
    QWidget ventana;
    ventana.setObjectName("fPRIMPRUE");
    TQZLTable* moneda = table(&ventana, "Table1", "MONEDA");
    TQZLTable* usuario = table(&ventana, "Usuario", "USUARIO");
    TQZLTable* parametros = table(&ventana, "Parametros", "PARAGENE");
    form().AbrirTablasForm(&ventana);
    EXPECT_TRUE(moneda->Active());
    EXPECT_TRUE(usuario->Active());
    EXPECT_FALSE(parametros->Active());  // no company chosen yet
    // With no company chosen, MONEDA still opens, on the model database, while USUARIO goes to the
    // general one. PARAGENE has no such fallback and stays closed.
    EXPECT_EQ(s(moneda->DatabaseName()), s(modelo));
    EXPECT_EQ(s(usuario->DatabaseName()), s(general));
    EXPECT_TRUE(form().DatabaseGeneral->Handle()->tableExists("USUARIO"));
    EXPECT_TRUE(incidencias().isEmpty());
    EXPECT_TRUE(warnings().isEmpty()) << s(warnings().join("\n"));

    // A table no structure file defines: an incident, and the window closes.
    QWidget otra;
    otra.setObjectName("fPRIMOTRA");
    otra.show();
    table(&otra, "Table1", "NODEFINIDA");
    form().AbrirTablasForm(&otra);
    EXPECT_FALSE(otra.isVisible());
    // The three tables above left no incident, not even the closed PARAGENE, so this one belongs
    // to NODEFINIDA alone.
    ASSERT_EQ(incidencias().size(), 1);
    EXPECT_TRUE(incidencias()[0].startsWith("Al crear la tabla entrando en fGENEINIC (AbrirTablasForm) | "));
    EXPECT_TRUE(incidencias()[0].contains("Tabla: NODEFINIDA(Table1) DataBase: "));

    // The single opening gives false without a word.
    QObject modulo;
    modulo.setObjectName("MDPrueba");
    TQZLTable* sola = table(&modulo, "Sola", "NODEFINIDA");
    // AperturaTablaOK reports through its return value and shows no warning, but it still records
    // an incident. The list keeps growing, so the new entry is at index 1.
    EXPECT_FALSE(form().AperturaTablaOK(sola));
    EXPECT_EQ(incidencias().size(), 2);
    EXPECT_TRUE(incidencias()[1].startsWith("Al crear la tabla entrando en fGENEINIC (AperturaTablaOK)"));
    EXPECT_TRUE(warnings().isEmpty()) << s(warnings().join("\n"));
}

TEST_P(TableOpeningTest, RefreshingKeepsTheRecordAndPostsFillNulls)
{
    company("Ninguno");
    QWidget ventana;
    ventana.setObjectName("fPRIMPRUE");
    TQZLTable* moneda = table(&ventana, "Table1", "MONEDA");
    form().AbrirTablasForm(&ventana);
    ASSERT_TRUE(moneda->FindKey({2}));
    // Written past the open dataset, whose buffer still holds "Dolar". Reading "Dólar" after the
    // refresh shows both that the data was fetched again and that the cursor is still on currency
    // 2.
    sql("UPDATE MONEDA SET Descripcion = 'Dólar' WHERE Codigo = 2");
    form().RefrescarTablasForm(&ventana);
    EXPECT_EQ(s(moneda->FieldByName("Descripcion")->AsString()), "Dólar");

    // The event must be connected before the pending record is posted, since it is what fills the
    // fields left null.
    moneda->BeforePost = [this](TDataSet* d) { form().DataSetBeforePostStandard(d); };
    moneda->Append();
    moneda->FieldByName("Codigo")->SetAsInteger(3);
    // Append leaves the record unposted; this call posts it, which fires BeforePost.
    form().GrabarTablasPendientesForm(&ventana);
    // The conditions are part of the check: in SQL a NULL equals neither '' nor 0, so the row is
    // found only if real values were stored in the fields nobody set.
    EXPECT_EQ(s(sql("SELECT Abreviatura, Decimales, Cambio FROM MONEDA WHERE Codigo = 3 AND Abreviatura = '' AND "
                    "Decimales = 0 AND Cambio = 0")),
              "|0|0");
}

TEST_P(TableOpeningTest, PrintedDocumentsAreProtectedBeforeTheirAttachmentsGo)
{
    company("Bloqueo");
    QWidget ventana;
    ventana.setObjectName("fPRIMPRUE");
    TQZLTable* moneda = table(&ventana, "Table1", "MONEDA");
    moneda->BeforeDelete = [this](TDataSet* d) { form().DataSetBeforeDeleteStandard(d); };
    form().AbrirTablasForm(&ventana);
    // One attachment for the printed currency and one for the other, so the later counts tell
    // which deletion took its attachments along.
    sql("INSERT INTO BLOBTAB (NombreTabla, ClaveTabla, IdObjeto, Nombre) VALUES ('MONEDA', '1', 'Foto', 'f')");
    sql("INSERT INTO BLOBTAB (NombreTabla, ClaveTabla, IdObjeto, Nombre) VALUES ('MONEDA', '2', 'Foto', 'f')");
    // Claims attachments for every table and really deletes those of the current record, so a
    // rollback has something to bring back. An empty result from the statement means success, and
    // veces counts the calls.
    struct Adjuntos : ServiciosRegistros {
        bool TieneRegistrosAsociados(TQZLTable*) override { return true; }
        bool EliminarRegistrosAsociados(TQZLTable* t) override
        {
            ++veces;
            return TModuloDatos::EjecutarSentenciaSQL(
                       "DELETE FROM BLOBTAB WHERE NombreTabla = 'MONEDA' AND ClaveTabla = '" +
                       t->FieldByName("Codigo")->AsString() + "'")
                .isEmpty();
        }
        int veces = 0;
    } adjuntos;
    ScopedSeam<ServiciosRegistros> usarAdjuntos(adjuntos);
    EXPECT_EQ(s(form().GetControlImpresionEfectivo("MONEDA")), "Bloqueo");

    // A printed document under "Bloqueo": refused, and its attachments stay.
    ASSERT_TRUE(moneda->FindKey({1}));
    // The print check comes before the attachments are touched: the deletion aborts with veces
    // still 0, and both BLOBTAB rows remain.
    EXPECT_THROW(moneda->Delete(), EAbort);
    EXPECT_EQ(adjuntos.veces, 0);
    ASSERT_EQ(user().messages.size(), 1u);
    EXPECT_EQ(s(user().messages[0].text), "¡El documento actual no puede ser eliminado porque ha sido impreso previamente!");
    EXPECT_EQ(s(sql("SELECT COUNT(*) FROM BLOBTAB")), "2");
    EXPECT_EQ(s(sql("SELECT COUNT(*) FROM MONEDA WHERE Codigo = 1")), "1");

    // One never printed goes, with its attachments, in one transaction.
    ASSERT_TRUE(moneda->FindKey({2}));
    moneda->Delete();
    EXPECT_EQ(adjuntos.veces, 1);
    // Only the row of currency 1 is left, so the attachment of currency 2 went with its record.
    EXPECT_EQ(s(sql("SELECT ClaveTabla FROM BLOBTAB")), "1");
    EXPECT_EQ(s(sql("SELECT COUNT(*) FROM MONEDA WHERE Codigo = 2")), "0");
    // The form's flag and the connection are both checked, because the deletion opened its own
    // transaction and must have closed it on both levels.
    EXPECT_FALSE(form().TransaccionActiva());
    EXPECT_FALSE(form().Database->Handle()->inTransaction());

    // When the record itself cannot go, its attachments come back.
    sql("UPDATE PARAGENE SET ControlImpresionGeneral = 'Ninguno'");
    // Currency 4 was never printed and the control is now "Ninguno", so nothing but the failing
    // delete can stop what follows.
    sql("INSERT INTO MONEDA (Codigo, Abreviatura, Descripcion) VALUES (4, 'GBP', 'Libra')");
    sql("INSERT INTO BLOBTAB (NombreTabla, ClaveTabla, IdObjeto, Nombre) VALUES ('MONEDA', '4', 'Foto', 'f')");
    // The row was inserted through SQL, so the dataset must be reopened before FindKey can find
    // it.
    moneda->Close();
    moneda->Open();
    ASSERT_TRUE(moneda->FindKey({4}));
    // The dataset keeps its copy of currency 4 while the row changes and then disappears. Its own
    // delete finds no row and throws, but only after BeforeDelete has already removed the
    // attachment.
    sql("UPDATE MONEDA SET Descripcion = 'Cambiada por otro' WHERE Codigo = 4");
    sql("DELETE FROM MONEDA WHERE Codigo = 4");  // someone else took it meanwhile
    EXPECT_ANY_THROW(moneda->Delete());
    // The second call shows that the attachment really was deleted, so the row counted next was
    // restored by the rollback and not merely left alone.
    EXPECT_EQ(adjuntos.veces, 2);
    EXPECT_EQ(s(sql("SELECT COUNT(*) FROM BLOBTAB WHERE ClaveTabla = '4'")), "1");
    EXPECT_FALSE(form().Database->Handle()->inTransaction());
}

// Inside the program's transaction a deletion is a savepoint of it: a failure
// undoes the deletion's own writes and nothing the transaction wrote before.
TEST_P(TableOpeningTest, ADeletionInsideTheProgramsTransactionUndoesOnlyItself)
{
    company("Ninguno");
    QWidget ventana;
    ventana.setObjectName("fPRIMPRUE");
    TQZLTable* moneda = table(&ventana, "Table1", "MONEDA");
    moneda->BeforeDelete = [this](TDataSet* d) { form().DataSetBeforeDeleteStandard(d); };
    form().AbrirTablasForm(&ventana);
    sql("INSERT INTO BLOBTAB (NombreTabla, ClaveTabla, IdObjeto, Nombre) VALUES ('MONEDA', '2', 'Foto', 'f')");
    // Deletes first and reports failure afterwards, so the refused deletion leaves a write behind
    // that the savepoint has to undo.
    struct Adjuntos : ServiciosRegistros {
        bool TieneRegistrosAsociados(TQZLTable*) override { return true; }
        bool EliminarRegistrosAsociados(TQZLTable*) override
        {
            TModuloDatos::EjecutarSentenciaSQL("DELETE FROM BLOBTAB WHERE NombreTabla = 'MONEDA' AND ClaveTabla = '2'");
            return !falla;
        }
        bool falla = true;
    } adjuntos;
    ScopedSeam<ServiciosRegistros> usarAdjuntos(adjuntos);
    bool& falla = adjuntos.falla;
    ASSERT_TRUE(form().IniciarTransaccion());
    // Written before the deletion in the same transaction; it must survive the savepoint's
    // rollback, which the list of codes further down confirms.
    sql("INSERT INTO MONEDA (Codigo, Abreviatura, Descripcion) VALUES (3, 'GBP', 'Libra')");
    ASSERT_TRUE(moneda->FindKey({2}));
    EXPECT_THROW(moneda->Delete(), EAbort);
    EXPECT_TRUE(form().TransaccionActiva());
    // The refused deletion must not mark the outer transaction as failed, or the program could no
    // longer commit its own work.
    EXPECT_FALSE(form().TransaccionFallida());
    EXPECT_EQ(s(sql("SELECT COUNT(*) FROM BLOBTAB")), "1");

    // Kept, the deletion becomes part of the program's transaction.
    falla = false;
    ASSERT_TRUE(moneda->FindKey({2}));
    moneda->Delete();
    EXPECT_TRUE(form().TransaccionActiva());
    // Currency 2 is deleted and 3 inserted, both still uncommitted. Ending without changes then
    // undoes the two together: the codes go back from 1 and 3 to 1 and 2, and the attachment
    // returns.
    EXPECT_EQ(s(sql("SELECT Codigo FROM MONEDA ORDER BY Codigo")), "1\r\n3");
    ASSERT_TRUE(form().FinalizarTransaccionSinCambiosSinConfirmar());
    EXPECT_EQ(s(sql("SELECT Codigo FROM MONEDA ORDER BY Codigo")), "1\r\n2");
    EXPECT_EQ(s(sql("SELECT COUNT(*) FROM BLOBTAB")), "1");
    EXPECT_TRUE(user().messages.empty()) << s(warnings().join("\n"));
}

TEST_P(TableOpeningTest, WarningsAskAndTheFormDecidesByItsLastPrint)
{
    company("Por Impreso (Advertencia)");
    // The general value hands the decision to the form last used to print the table, with the one
    // in brackets as its default. F1 says "Por Defecto", so MONEDA gets "Advertencia"; OTRA was
    // never printed and gets "Ninguno".
    EXPECT_EQ(s(form().GetControlImpresionEfectivo("MONEDA")), "Advertencia");
    EXPECT_EQ(s(form().GetControlImpresionEfectivo("OTRA")), "Ninguno");
    QWidget ventana;
    ventana.setObjectName("fPRIMPRUE");
    TQZLTable* moneda = table(&ventana, "Table1", "MONEDA");
    moneda->BeforeDelete = [this](TDataSet* d) { form().DataSetBeforeDeleteStandard(d); };
    form().AbrirTablasForm(&ventana);
    ASSERT_TRUE(moneda->FindKey({1}));
    // Queues the reply to the next question of kind "C". With "NO" the deletion aborts and the
    // record stays; with "SI" below, the same deletion goes through.
    fx->user.answer("C", "NO");
    EXPECT_THROW(moneda->Delete(), EAbort);
    EXPECT_EQ(s(sql("SELECT COUNT(*) FROM MONEDA WHERE Codigo = 1")), "1");
    fx->user.answer("C", "SI");
    ASSERT_TRUE(moneda->FindKey({1}));
    moneda->Delete();
    EXPECT_EQ(s(sql("SELECT COUNT(*) FROM MONEDA WHERE Codigo = 1")), "0");
    ASSERT_EQ(user().messages.size(), 2u);
    EXPECT_EQ(s(user().messages[0].text),
              "¡El documento actual ha sido impreso previamente! ¿Está seguro de que desea eliminarlo?");

    // No print control in the general database.
    TQZLTable* usuario = table(&ventana, "Usuario", "USUARIO");
    usuario->BeforeDelete = [this](TDataSet* d) { form().DataSetBeforeDeleteStandard(d); };
    form().AbrirTablasForm(&ventana);
    sql("INSERT INTO USUARIO (Codigo, Nombre) VALUES ('ana', 'Ana')", "DatabaseGeneral");
    // Reopened to load the user inserted through SQL, so that Delete has a record to work on.
    usuario->Close();
    usuario->Open();
    usuario->Delete();
    // Still the two questions about MONEDA: the same event asks nothing for a table of the general
    // database.
    EXPECT_EQ(user().messages.size(), 2u);
}

TEST_P(TableOpeningTest, DocumentResponsibilityIsAskedOnceARecordHasNone)
{
    company("Ninguno");
    // The setting belongs to the whole process and not to this fixture, which is why the test
    // switches it off again at its end.
    StartupSettings().ResponsabilidadDocumentalActivada = true;
    struct Responsabilidad : ServiciosRegistros {
        void VisualizarResponsabilidadDocumental(TDataSet*) override { ++veces; }
        int veces = 0;
    } responsabilidad;
    ScopedSeam<ServiciosRegistros> usar(responsabilidad);
    QWidget ventana;
    ventana.setObjectName("fPRIMPRUE");
    TQZLTable* moneda = table(&ventana, "Table1", "MONEDA");
    moneda->AfterPost = [this](TDataSet* d) { form().DataSetAfterPostStandard(d); };
    form().AbrirTablasForm(&ventana);
    ASSERT_TRUE(moneda->FindKey({1}));
    moneda->Edit();
    moneda->FieldByName("Descripcion")->SetAsString("Euro €");
    moneda->Post();
    EXPECT_EQ(responsabilidad.veces, 1);
    // The key is stored here with a closing separator, "1|", unlike the plain "1" in BLOBTAB and
    // CTRLIMPR. Once this row exists the second post finds it, and the count stays at 1.
    sql("INSERT INTO RESPDOC (NombreTabla, ClaveTabla) VALUES ('MONEDA', '1|')");
    moneda->Edit();
    moneda->FieldByName("Descripcion")->SetAsString("Euro");
    moneda->Post();
    EXPECT_EQ(responsabilidad.veces, 1);
    StartupSettings().ResponsabilidadDocumentalActivada = false;
}

VOSKELT_STARTUP_BACKENDS(TableOpeningTest);

}  // namespace
