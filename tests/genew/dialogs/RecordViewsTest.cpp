// The views of the current record, the print-form picker, on both backends,
// with the record tools' windows scripted.
#include "genew/framework/VentanasRegistro.h"
#include "genew/framework/DialogosEjecucion.h"
#include "genew/framework/AjustesArranque.h"
#include "genew/dialogs/TfGENEMLIS.h"
#include "genew/dialogs/TfGENESELE.h"
#include "genew/framework/Proveedores.h"
#include "genew/framework/ServiciosVentanas.h"
#include "tests/genew/datamodule/DataModuleFixture.h"

#include <QLabel>
#include <QWidget>
#include <QLineEdit>
#include <QListWidget>
#include <QWidget>
#include <functional>

using namespace datamoduletest;

namespace {

struct Ventanas : VentanasRegistro {
    QList<TVisorCampos> vistos;
    // Cancels by default, so a test that only looks at the rows needs no action of its own.
    std::function<int(TVisorCampos&)> accion = [](TVisorCampos&) { return int(mrCancelDialogo); };
    int VisorCampos(TVisorCampos& v) override
    {
        // The action runs before the copy is stored, so vistos keeps the rows as the action left
        // them, one entry for each call.
        const int r = accion(v);
        vistos << v;
        return r;
    }
    // Each call adds one "table#key" entry, so the lists show both what was passed and how many
    // times a window was asked for.
    QStringList responsabilidad, documentos;
    void ResponsabilidadDocumental(const QString& t, const QString& c) override { responsabilidad << t + "#" + c; }
    void DocumentacionElectronica(const QString& t, const QString& c) override { documentos << t + "#" + c; }
};

// Writes the rows as one string, cells joined by "=" and rows by "|", with the header row first.
QString filas(const TVisorCampos& v)
{
    QStringList r;
    for (const QStringList& f : v.Filas)
        r << f.join("=");
    return r.join("|");
}

// A setting of the start-up changed for one test.
struct Ajuste {
    // A reference to the live setting, which must outlive this object because the destructor
    // writes to it.
    bool& valor;
    bool antes;
    // The old value is saved in the initialiser list, before the body overwrites the setting;
    // reading it in the body after the assignment would lose it.
    Ajuste(bool& v, bool nuevo) : valor(v), antes(v) { v = nuevo; }
    // Runs also when an ASSERT leaves the test early, so a changed setting does not leak into the
    // next test.
    ~Ajuste() { valor = antes; }
};

}  // namespace

// The scripted windows are a fixture member, so each test starts with empty lists and the
// cancelling default, and they outlive the local seam that points to them.
class RecordViewsTest : public CreatedModuleTest {
protected:
    Ventanas ventanas;
};

TEST_P(RecordViewsTest, AllFieldsOfTheCurrentRecord)
{
    ScopedSeam<VentanasRegistro> usar(ventanas);
    // The memo is given a real line break and the time is stored on the day 1899-12-30, the two
    // values whose display differs from what is stored.
    run("INSERT INTO LINEAPRB (NumeroOrden, NumeroLinea, Descripcion, Notas, Importe, HoraInicio) "
        "VALUES (4, 1, 'Eje', 'uno' + CHAR(13) + CHAR(10) + 'dos', 2.5, '1899-12-30 07:15:00')");
    TQZLTable* t = tabla("dbo.LINEAPRB");
    form().VisualizarCamposRegistro(t);
    // Must be an ASSERT: the next line takes a reference to the first element, which an empty list
    // does not have.
    ASSERT_EQ(ventanas.vistos.size(), 1);
    const TVisorCampos& v = ventanas.vistos[0];
    EXPECT_EQ(s(v.Modo), "VisorCampos");
    EXPECT_EQ(s(filas(v)),
              "Campo=Valor|NumeroOrden=4|NumeroLinea=1|Descripcion=Eje|Notas=uno dos|Importe=2,5|HoraInicio=07:15:00");
    // The grid row shows the memo's line break as a space, while the memo list marks it with "·",
    // so the break can still be told from a typed space. The name and the text are separated by
    // "ÿ".
    EXPECT_EQ(s(v.ListaCamposMemo.join("|")), "Notasÿuno·dos");
}

// A record being typed in is shown as typed, and left being typed: the
// list of its fields neither saves it nor gives it up.
TEST_P(RecordViewsTest, ARecordBeingTypedInIsShownAsTypedAndNotSaved)
{
    ScopedSeam<VentanasRegistro> usar(ventanas);
    run("INSERT INTO LINEAPRB (NumeroOrden, NumeroLinea, Descripcion) VALUES (4, 1, 'Eje')");
    QWidget ventana;
    TQZLTable* t = tabla("dbo.LINEAPRB", &ventana);
    // The record is changed but not posted, so the table's buffer and the database now hold
    // different texts and the checks below can tell which one was shown.
    t->Edit();
    t->FieldByName("Descripcion")->SetAsString("Eje nuevo");
    form().VisualizarCamposRegistro(t);
    ASSERT_EQ(ventanas.vistos.size(), 1);
    // The bars around the text make the whole row match; without them a longer value beginning
    // with "Eje nuevo" would pass as well.
    EXPECT_TRUE(s(filas(ventanas.vistos[0])).find("|Descripcion=Eje nuevo|") != std::string::npos)
        << s(filas(ventanas.vistos[0]));
    // Three checks together: still in edit state, the typed text still in the buffer, and the old
    // text still in the database. A hidden post would change the last, a hidden cancel the second.
    EXPECT_EQ(t->State(), dsEdit);
    EXPECT_EQ(s(t->FieldByName("Descripcion")->AsString()), "Eje nuevo");
    EXPECT_EQ(s(sql("SELECT Descripcion FROM LINEAPRB")), "Eje");
    // Ends the edit before the window given to the table goes out of scope.
    t->Cancel();
}

TEST_P(RecordViewsTest, TheAccessHistoryFindsKeysWithAndWithoutTheLastSeparator)
{
    Ajuste activado(StartupSettings().RegistroAccesosActivado, true);
    ScopedSeam<VentanasRegistro> usar(ventanas);
    run("INSERT INTO LINEAPRB (NumeroOrden, NumeroLinea, Descripcion) VALUES (4, 1, 'Eje')");
    // The three log rows differ in their keys: "4|1|" and "4|1" both mean the current record. This
    // one also carries a separator inside the user and the data, to show how each is split: the
    // user is cut to "ana", the data becomes two lines.
    run("INSERT INTO REGACCES (NombreTabla, ClaveTabla, CodigoUsuario, Fecha, Accion, Datos) VALUES "
        "('LINEAPRB', '4|1|', 'ana|x', '2026-03-01 10:00:00', 'Alta', 'a|b')");
    run("INSERT INTO REGACCES (NombreTabla, ClaveTabla, CodigoUsuario, Fecha, Accion, Datos) VALUES "
        "('LINEAPRB', '4|1', 'luis', '2026-03-02 10:00:00', 'Cambio', 'c')");
    // Key "4|10" begins with "4|1", so a search by bare prefix would wrongly bring this row in;
    // "eva" must not appear in the result.
    run("INSERT INTO REGACCES (NombreTabla, ClaveTabla, CodigoUsuario, Fecha, Accion, Datos) VALUES "
        "('LINEAPRB', '4|10', 'eva', '2026-03-03 10:00:00', 'Otro', '')");
    // A window's table: the data module's own tables keep no history to show.
    QWidget ventana;
    TQZLTable* t = tabla("dbo.LINEAPRB", &ventana);
    // The script has to be queued before the view is asked for. Its body runs while the history
    // window is open, so it is the only place where the window's contents can be checked.
    user().dialog([&](QDialog& d) {
        auto& w = dynamic_cast<TfGENEMLIS&>(d);
        EXPECT_EQ(s(w.windowTitle()), "Historial de Accesos al Registro: LINEAPRB - 4|1|");
        // This local list hides the helper function of the same name inside the lambda.
        QStringList filas;
        // The rows are walked in the window's own order, so the expected text also fixes the
        // sorting: the entry of 2 March comes before that of 1 March.
        for (w.Temporal->First(); !w.Temporal->Eof(); w.Temporal->Next())
            filas << w.Temporal->FieldByName("CodigoUsuario")->AsString() + "," +
                         w.Temporal->FieldByName("Accion")->AsString() + "," +
                         w.Temporal->FieldByName("Datos")->AsString();
        // The data's fields one to a line of the memo.
        EXPECT_EQ(s(filas.join(";")), "luis,Cambio,c;ana,Alta,a\r\nb");
        return 2;
    });
    // The answer is true although the window was closed with 2; it tells that a history was shown,
    // not how the user left it.
    EXPECT_TRUE(form().VisualizarHistorialRegistroAccesos(t));
    // Without the access log kept there is nothing to show, and the answer
    // says so (the key that asked is left to the control).
    {
        // Nested inside the outer setting: at the end of this block the log is on again, and the
        // outer object later restores the value found at the start. No dialog is queued here, so
        // none may open.
        Ajuste apagado(StartupSettings().RegistroAccesosActivado, false);
        EXPECT_FALSE(form().VisualizarHistorialRegistroAccesos(t));
    }
    EXPECT_TRUE(user().unexpected.isEmpty()) << s(user().unexpected.join("\n"));
}

TEST_P(RecordViewsTest, UserFieldsAreShownAndStored)
{
    ScopedSeam<VentanasRegistro> usar(ventanas);
    run("INSERT INTO LINEAPRB (NumeroOrden, NumeroLinea, Descripcion, Importe) VALUES (4, 1, 'Eje', 1234.5)");
    run("INSERT INTO LINEAPRB (NumeroOrden, NumeroLinea, Descripcion, Importe) VALUES (4, 2, 'Rueda', 1)");
    // The field definitions are written through "DatabaseGeneral", while the LINEAPRB rows above
    // go to the default database of the helper.
    run("INSERT INTO CAMPOUSR (NombreTabla, NombreCampo, TipoCampo, OrdenCampo, NombreTablaConexion) VALUES "
        "('LINEAPRB', 'Descripcion', 'Texto', 1, 'TEXTO')",
        "DatabaseGeneral");
    run("INSERT INTO CAMPOUSR (NombreTabla, NombreCampo, TipoCampo, OrdenCampo) VALUES "
        "('LINEAPRB', 'Importe', 'Numerico', 2)",
        "DatabaseGeneral");
    // A definition for another table, which must not add a row to the view.
    run("INSERT INTO CAMPOUSR (NombreTabla, NombreCampo, TipoCampo, OrdenCampo) VALUES "
        "('OTRA', 'Nada', 'Texto', 1)",
        "DatabaseGeneral");
    QWidget ventana;
    // The table is built by hand with a named window as its owner, because a dataset of a data
    // module gets no view, as the end of the test shows.
    ventana.setObjectName("fPRUEBA");
    auto* t = new TQZLTable(&ventana);
    t->SetDatabaseName(form().Database->DatabaseName());
    t->SetTableName("dbo.LINEAPRB");
    // Loaded is normally called once a form has been read in; a table created in code has to be
    // given that call explicitly, after its properties are set and before it is opened.
    t->Loaded();
    ASSERT_TRUE(m().AbrirEIniciarTablaOK(t));
    // Moves off the first record, so the checks on NumeroLinea = 2 prove that the edit reaches the
    // current record and not simply the first one.
    t->Last();
    ventanas.accion = [](TVisorCampos& v) {
        // No key rows come first here: row 1 is Descripcion and row 2 is Importe, in the sequence
        // given by OrdenCampo.
        v.Filas[1][1] = "Rueda grande";
        // Typed with a thousands point and a decimal comma, and stored as one thousand five
        // hundred and a quarter.
        v.Filas[2][1] = "1.500,25";
        return int(mrOkDialogo);
    };
    form().VisualizarCamposUsuarioRegistro(t);
    ASSERT_EQ(ventanas.vistos.size(), 1);
    EXPECT_EQ(s(ventanas.vistos[0].Modo), "VisorCamposUsuario");
    // The header and the two fields defined for LINEAPRB; the definition for OTRA would have made
    // it four.
    EXPECT_EQ(ventanas.vistos[0].Filas.size(), 3);
    // One entry for each field: Descripcion has its lookup table, Importe has none and leaves an
    // empty entry.
    EXPECT_EQ(s(ventanas.vistos[0].TablasBusqueda.join("|")), "TEXTO|");
    EXPECT_EQ(s(sql("SELECT Descripcion FROM LINEAPRB WHERE NumeroLinea = 2")), "Rueda grande");
    // Only the first six characters are compared, so the number of decimals in the text, such as
    // 1500,25 or 1500,2500, does not matter.
    EXPECT_EQ(s(sql("SELECT Importe FROM LINEAPRB WHERE NumeroLinea = 2")).substr(0, 6), "1500,2");
    // A dataset of a data module gets no view.
    form().VisualizarCamposUsuarioRegistro(tabla("dbo.LINEAPRB"));
    // The count has not moved since the first view, so the second request did not reach the
    // viewer.
    EXPECT_EQ(ventanas.vistos.size(), 1);
    EXPECT_TRUE(user().unexpected.isEmpty()) << s(user().unexpected.join("\n"));
}

TEST_P(RecordViewsTest, ResponsibilityOnlyForConfiguredTables)
{
    Ajuste activado(StartupSettings().ResponsabilidadDocumentalActivada, true);
    ScopedSeam<VentanasRegistro> usar(ventanas);
    run("INSERT INTO LINEAPRB (NumeroOrden, NumeroLinea, Descripcion) VALUES (4, 1, 'Eje')");
    TQZLTable* t = tabla("dbo.LINEAPRB");
    // The feature is switched on but CONFRESP has no row for the table yet, so the window must not
    // be asked for. The same call after the insert does reach it.
    form().VisualizarResponsabilidadDocumental(t);
    EXPECT_TRUE(ventanas.responsabilidad.isEmpty());
    run("INSERT INTO CONFRESP (NombreTabla, CamposSolicitados) VALUES ('LINEAPRB', 'RegistradoPor')");
    form().VisualizarResponsabilidadDocumental(t);
    // The list holds a single entry, which also confirms that the first request left nothing
    // behind. Here the table keeps its "dbo." prefix; the electronic documents below receive the
    // name without it.
    EXPECT_EQ(s(ventanas.responsabilidad.join(";")), "dbo.LINEAPRB#4|1");
    form().TratamientoDocumentacionElectronica("dbo.LINEAPRB", "4|1");
    EXPECT_EQ(s(ventanas.documentos.join(";")), "LINEAPRB#4|1");
}

TEST_P(RecordViewsTest, APrintFormAndItsPrinter)
{
    run("INSERT INTO IMPRESO (Codigo, Descripcion, TipoDocumento) VALUES ('F1', 'Factura A4', 'Factura')");
    run("INSERT INTO IMPRESO (Codigo, Descripcion, TipoDocumento) VALUES ('F2', 'Factura - copia', 'Factura')");
    // The printer is stored for a form and a computer together, so the row must carry this
    // computer's name to be found. F2 gets no such row on purpose.
    run("INSERT INTO QMIMPRES (CodigoImpreso, IdFromDevice, IdImpresora) VALUES ('F1', " +
        QString("'%1'").arg(StartupSettings().NombreEquipo) + ", 'Laser 1')");
    // Queues one run of the picker: a row number selects that form and accepts, a negative number
    // closes the window with nothing chosen.
    auto elegir = [&](int fila) {
        // The row is captured by value because the script runs later, when the picker opens, and
        // by then the parameter of elegir no longer exists.
        user().dialog([fila](QDialog& d) {
            auto* lista = d.findChild<QListWidget*>();
            EXPECT_EQ(lista ? lista->count() : -1, 2);
            EXPECT_EQ(s(d.windowTitle()), "Seleccione el impreso");
            if (fila < 0)
                return 2;
            lista->item(fila)->setSelected(true);
            return 1;
        });
    };
    elegir(0);
    // The form's code and its printer, separated by "|"; with a stored printer no print dialog is
    // scripted or needed.
    EXPECT_EQ(s(form().SeleccionarImpreso("Factura")), "F1|Laser 1");
    // Without a stored printer the print dialog decides.
    elegir(1);
    // The refused print dialog gives the same "Cancelar" as closing the picker itself, so a caller
    // cannot tell the two apart.
    user().print(false);
    EXPECT_EQ(s(form().SeleccionarImpreso("Factura")), "Cancelar");
    elegir(-1);
    EXPECT_EQ(s(form().SeleccionarImpreso("Factura")), "Cancelar");
    EXPECT_TRUE(user().unexpected.isEmpty()) << s(user().unexpected.join("\n"));
}

TEST_P(RecordViewsTest, AnEditFieldIsBoundToItsSearchTable)
{
    // Stands in for the search window: it notes the table asked for and answers with a one-element
    // list, the code T1 for TEXTO and A1 for other tables.
    struct Busqueda : ServiciosRegistros {
        QStringList tablas;
        void BuscarDatos(const QString& t, const QString&, const QString&, QVariant& r) override
        {
            tablas << t;
            r = QVariantList{t == "TEXTO" ? QVariant("T1") : QVariant("A1")};
        }
    } busqueda;
    ScopedSeam<ServiciosRegistros> usar(busqueda);
    run("INSERT INTO TEXTO (Codigo, Descripcion, Texto) VALUES ('T1', 'Saludo', 'Buenos días')");
    // Picks the option of a given text in the option window.
    auto elegir = [&](const QString& opcion, QString* descripcion = nullptr) {
        // The text and the pointer are copied into the script, which runs only at the next double
        // click; the string pointed to must therefore still exist by then.
        user().dialog([opcion, descripcion](QDialog& d) {
            auto& w = dynamic_cast<TfGENESELE&>(d);
            if (descripcion)
                *descripcion = w.Descripcion->text();
            // The option is found by its exact text and not by position, so a reordered window
            // still works and a reworded option fails the count below.
            const auto items = w.ListBox1->findItems(opcion, Qt::MatchExactly);
            EXPECT_EQ(items.size(), 1) << s(opcion);
            // Drops whatever the window had preselected, so that the wanted option alone is
            // chosen.
            w.ListBox1->clearSelection();
            for (auto* i : items)
                i->setSelected(true);
            return 1;
        });
    };
    QLineEdit codigo, operario, articulo;
    // Bindings are kept under the control's object name, so each edit needs a distinct one. The
    // window's text splits it into words, \"Edit Codigo\", while the stored name stays EditCodigo.
    codigo.setObjectName("EditCodigo");
    operario.setObjectName("EditOperario");
    articulo.setObjectName("EditArticulo");

    // "Never ask" binds "Ninguna": later double clicks do nothing.
    QString descripcion;
    elegir("No preguntar nunca más para este control", &descripcion);
    form().OnDblClick(&codigo);
    EXPECT_EQ(s(descripcion), "Actualmente no existe una tabla de búsqueda asociada al control \"Edit Codigo\". "
                              "Escoja la opción adecuada entre las siguientes:");
    // Nothing is queued for this second double click; a window opened here would be unscripted.
    form().OnDblClick(&codigo);
    EXPECT_EQ(s(ServiciosVentanasPrograma().GetTablaBusqueda("EditCodigo")), "Ninguna");

    // The texts table: the field gets the text; an operator control is bound per program.
    elegir("Asociar permanentemente la tabla de Textos");
    form().OnDblClick(&operario);
    EXPECT_EQ(s(operario.text()), "Buenos días");
    // The binding of the operator control carries the program's name in front, unlike the other
    // two, which are stored under the control's name alone.
    EXPECT_EQ(s(ServiciosVentanasPrograma().GetTablaBusqueda("TEST_DIALOGS.EditOperario")), "TEXTO");

    // A table chosen now, kept when the user agrees.
    elegir("Localizar una tabla adecuada ahora");
    // The second queued window: the first answers how to find a table, this one picks it from the
    // list. Scripts must be queued in the order in which the windows open.
    elegir("LINEAPRB");
    user().answer("C", "SI");
    form().OnDblClick(&articulo);
    EXPECT_EQ(s(articulo.text()), "A1");
    EXPECT_EQ(s(ServiciosVentanasPrograma().GetTablaBusqueda("EditArticulo")), "LINEAPRB");
    EXPECT_EQ(s(user().messages.back().text),
              "El control \"EditArticulo\" se asociará con la tabla LINEAPRB de forma permanente. ¿Está conforme?");
    // Two searches in all: the control bound to "Ninguna" never started one.
    EXPECT_EQ(s(busqueda.tablas.join(",")), "TEXTO,LINEAPRB");
    EXPECT_TRUE(user().unexpected.isEmpty()) << s(user().unexpected.join("\n"));
}

VOSKELT_STARTUP_BACKENDS(RecordViewsTest);
