/*
 * Checks how exceptions become messages for the user: which text is shown, with which kind, and
 * what is recorded or counted besides. A table of rows drives the main test: a row's text is
 * thrown as one of three exception types, handed to GestionExcepciones, and the effects are read
 * back from the fixture and from an incident recorder installed for the duration of the test.
 * Separate tests cover the recording levels, silent aborts, the override cursor, closing a grid's
 * window, recognising a missing table and translating system errors. The last of these changes
 * settings shared by the whole process and puts them back at the end.
 */
#include "tests/genew/framework/FrameworkFixture.h"
#include "tests/support/TestSupport.h"

#include "genew/framework/TraduccionErrores.h"
#include "genew/framework/RutinasGenerales.h"
#include "genew/framework/AjustesArranque.h"
#include "genew/framework/Aplicacion.h"
#include "platform/core/Exceptions.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <gtest/gtest.h>
#include <ostream>

namespace {


// Chooses the exception class that raise() throws, so a text reaches the handler with the dynamic
// type its row asks for.
enum class Origen { Motor, BaseDatos, Dataset };

// One row of the table. It holds only pointers to string literals, so copying it as a test
// parameter is cheap and the texts outlive the tests.
struct Caso {
    // Becomes the last part of the test's name, so it must be unique and use only letters, digits
    // and underscores. The test body also compares it with "fila28" and "fila29", so renaming
    // those rows changes what is expected of them.
    const char* nombre;
    Origen origen;
    // UTF-8 text given to the exception. It is also the expected Descripcion of a recorded
    // incident, which keeps this original wording and not the translation.
    const char* error;
    const char* mostrado;  // as the user reads it; empty: nothing shown
    // Also decides the expected side effects: "E" means one termination and one recorded incident,
    // the other values mean none.
    const char* tipo;      // "A", "E" or "" (ignored)
};

// GoogleTest prints a parameter with this operator when a row fails; without it the output would
// be a dump of the struct's bytes.
std::ostream& operator<<(std::ostream& os, const Caso& c) { return os << c.nombre; }

// Every row of the translation tables, fed the database engine's text or the
// text our database layer (EOleException) and datasets (EDatabaseError) raise.
const Caso casos[] = {
    {"fila01", Origen::Motor, "Unable to insert a line",
     "¡La cantidad de información es excesiva! Seleccione menos datos o segrégelos en varios bloques diferentes.", "A"},
    {"fila02", Origen::Motor, "Record already locked by this session", "¡El registro esta bloqueado en esta sesion!", "A"},
    {"fila03", Origen::Dataset, "Dataset not in edit or insert mode", "¡Debe estar en modo edición!", "A"},
    {"fila04", Origen::Dataset, "Cannot perform this operation on an empty dataset",
     "¡Es imposible realizar esta operación! La Tabla está vacía.", "A"},
    {"fila05", Origen::Motor, "Type mismatch in expression", "¡La sentencia tiene un error de sintaxis!", "A"},
    {"fila06", Origen::Dataset, "No SQL statement available", "¡No hay ninguna sentencia SQL disponible!", "A"},
    {"fila07a", Origen::Dataset, "Cannot modify a read-only dataset", "¡Ud. no tiene autorización para realizar modificaciones!", "A"},
    {"fila07b", Origen::Motor, "Table is read only: BONO", "¡Ud. no tiene autorización para realizar modificaciones!", "A"},
    {"fila08a", Origen::BaseDatos,
     "Violation of PRIMARY KEY constraint 'PK_BONO'. Cannot insert duplicate key in object 'dbo.BONO'.",
     "¡Ya existe el registro!", "A"},
    {"fila08b", Origen::BaseDatos, "violation of primary key constraint", "¡Ya existe el registro!", "A"},
    {"fila08c", Origen::Motor, "Key violation.", "¡Ya existe el registro!", "A"},
    {"fila09", Origen::Motor, "record/key deleted.",
     "¡Este registro ya no está disponible en la vista actual! Para ver la nueva situación vuelva a seleccionar o "
     "filtrar los datos que desee.",
     "A"},
    {"fila10", Origen::Motor, "Record locked by another user.", "¡El registro esta siendo bloqueado por otro usuario!", "A"},
    {"fila11", Origen::BaseDatos, "Connection already has an active transaction",
     "¡Hay una transaccion activa en la Base de Datos!", "A"},
    {"fila12", Origen::BaseDatos, "Transaction (Process ID 53) failed: A deadlock was detected",
     "¡El registro ha sido modificado por otro usuario! Debe cancelar la edición, salir e intentarlo de nuevo.", "A"},
    {"fila13", Origen::Dataset, "'31/02/2024' is not a valid date",
     "¡La fecha (u hora) introducida no es válida! Repita por favor.", "A"},
    {"fila14", Origen::Dataset, "'25:61' is not a valid time", "¡La hora introducida no es válida! Repita por favor.", "A"},
    {"fila15a", Origen::Dataset, "'abc' is not a valid integer value", "¡El dato introducido no es válido! Repita por favor.", "A"},
    {"fila15b", Origen::Dataset, "'1,2,3' is not a valid floating point value",
     "¡El dato introducido no es válido! Repita por favor.", "A"},
    {"fila16", Origen::Dataset, "BONO: No index currently active",
     "¡La tabla no está disponible. Cierre la ventana e inténtelo de nuevo.", "A"},
    {"fila17", Origen::Dataset, "Field 'Codigo' must have a value", "¡Debe introducir un valor en el campo 'Codigo' !", "A"},
    {"fila18", Origen::BaseDatos, "Invalid use of keyword. Token: FROM. Line Number: 3",
     "¡La sentencia utilizada es incorrecta! Palabra: FROM en la línea número: 3", "A"},
    {"fila19", Origen::BaseDatos, "Token not found. Token: WHERE. Line Number: 12",
     "¡La sentencia utilizada es incorrecta! Palabra: WHERE en la línea número: 12", "A"},
    {"fila20", Origen::Motor, "Cannot lock network file C:\\PDOXUSRS.NET",
     "¡Es imposible iniciar la aplicación en este momento! Inténtelo de nuevo.", "E"},
    {"fila21", Origen::Dataset, "Cannot perform this operation on a closed dataset",
     "¡Es imposible realizar esta operación! La Tabla está cerrada.", "E"},
    {"fila22", Origen::Motor, "Table does not exist. BONO", "¡La tabla no existe¡ Compruebe la Base de Datos por favor.", "E"},
    {"fila23", Origen::Motor, "Path not found. C:\\DATOS", "¡La dirección (path) de la Base de Datos es incorrecta!", "E"},
    {"fila24", Origen::Dataset, "Field 'Fecha' is not of the expected type", "El campo 'Fecha' no es del tipo adecuado.", "E"},
    {"fila25", Origen::Motor, "At beginning of table", "Al principio de la tabla.", "E"},
    {"fila26", Origen::Motor, "Some internal limit (see context) has been exceeded",
     "¡Se ha producido un error de límite interno! Cierre alguna aplicación e inténtelo de nuevo.", "E"},
    {"fila27", Origen::Motor, "Access violation at address 0040A1B2", 
     "¡Se ha producido un error indeterminado en el sistema! En estas condiciones es recomendable reiniciar la "
     "computadora.",
     "E"},
    {"fila28", Origen::Motor, "Index is out of date", "El índice no está actualizado.", "E"},
    // Rows 16 and 29 both match: the later message, the earlier kind.
    {"fila29", Origen::Dataset, "No index currently active", "No hay un índice activo en la tabla", "A"},
    {"ignorada1", Origen::Motor, "Cannot focus a disabled or invisible window", "", ""},
    {"ignorada2", Origen::Motor, "Error creating cursor handle", "", ""},
    {"ignorada3", Origen::Motor, "Table is busy", "", ""},
    {"ignorada4", Origen::Motor, "Cursor unknown", "", ""},
    {"ignorada5", Origen::Dataset, "'0.0' is not a valid floating point value", "", ""},
    // Unrecognised texts are shown as they come, as a warning.
    {"desconocida1", Origen::BaseDatos, "El nombre de objeto 'BONO' no es válido.", "El nombre de objeto 'BONO' no es válido.", "A"},
    {"desconocida2", Origen::BaseDatos, "Operation cancelled by the server.", "Operation cancelled by the server.", "A"},
};

// GoogleTest builds a new fixture object for each row, so the messages and the termination count
// start afresh and the test can compare exact totals.
class ErrorTranslation : public ::testing::TestWithParam<Caso> {
protected:
    FrameworkFixture f;
};

// Leaves by throwing for each of the three origins. There is no default branch, so an enumerator
// added without a case would return normally, the handler would not be called, and an ignored row
// would pass without testing anything.
void raise(const Caso& c)
{
    switch (c.origen) {
    case Origen::BaseDatos:
        // The literals hold accented letters in UTF-8, so they are decoded explicitly here and in
        // the other two branches.
        throw EOleException(QString::fromUtf8(c.error));
    case Origen::Dataset:
        throw EDatabaseError(QString::fromUtf8(c.error));
    case Origen::Motor:
        throw Exception(QString::fromUtf8(c.error));
    }
}

// Takes one row from throw to visible result. For fila21, a closed dataset error must give the
// Spanish text with kind "E", one termination and one incident that still carries the English
// text.
TEST_P(ErrorTranslation, GivesTheListedMessageAndKind)
{
    const Caso& c = GetParam();
    // Only its address matters: the recorded incident must point back to this same object.
    QObject sender;
    IncidenciasRegistradas registro;
    // Declared after registro so that it is destroyed first, and the recorder is not still
    // installed once it is gone.
    ScopedSeam<ServiciosIncidencias> usar(registro);
    try {
        raise(c);
    } catch (const std::exception& e) {
        // Called inside the catch block, while the thrown object is alive. Catching by reference
        // keeps the derived type, which a copy into std::exception would slice away.
        f.form->GestionExcepciones(&sender, e);
    }
    // Copied into a std::string so that the comparisons below look at the characters; == on two
    // const char* would compare addresses.
    const std::string tipo = c.tipo;
    if (tipo.empty()) {
        EXPECT_TRUE(f.user.messages.empty());
    } else {
        // Fatal on purpose: with no message recorded, the [0] accesses below would read out of
        // range.
        ASSERT_EQ(f.user.messages.size(), 1u);
        EXPECT_EQ(s(f.user.messages[0].kind), tipo);
        EXPECT_EQ(s(f.user.messages[0].text), c.mostrado);
    }
    EXPECT_EQ(f.terminaciones, tipo == "E" ? 1 : 0);
    // At the default level only errors are recorded.
    EXPECT_EQ(registro.incidencias.size(), tipo == "E" ? 1 : 0);
    // Runs once for an "E" row and not at all for the others, whose incident list has just been
    // checked to be empty.
    for (const auto& i : registro.incidencias) {
        EXPECT_EQ(s(i.Descripcion), c.error);
        EXPECT_TRUE(i.Condiciones.isEmpty());
        EXPECT_EQ(i.Sender, &sender);
    }
    const std::string nombre = c.nombre;
    // Rebuilding is expected for just these two rows. fila16 holds the same words as fila29 but
    // with "BONO: " in front, and it must not ask for a rebuild. The comparisons bind tighter than
    // ||, and || tighter than ?:, so no parentheses are needed.
    EXPECT_EQ(registro.reconstrucciones.size(), nombre == "fila28" || nombre == "fila29" ? 1 : 0);
}

// Names each test after its row, for example
// Tablas/ErrorTranslation.GivesTheListedMessageAndKind/fila01, so a single row can be picked with
// a filter.
INSTANTIATE_TEST_SUITE_P(Tablas, ErrorTranslation, ::testing::ValuesIn(casos),
                         [](const auto& info) { return std::string(info.param.nombre); });

class ExceptionHandling : public ::testing::Test {
protected:
    FrameworkFixture f;
};

// Recording and showing are independent. At "Maximo" the ignored text and the unknown one are both
// recorded, giving two incidents, but only the unknown one is shown, giving one message.
TEST_F(ExceptionHandling, MaximumLevelRecordsEveryIncidentAndNoneRecordsNothingDirectly)
{
    IncidenciasRegistradas registro;
    ScopedSeam<ServiciosIncidencias> usar(registro);
    f.form->NivelCapturaIncidencias = "Maximo";
    f.form->GestionExcepciones(nullptr, Exception("Cannot focus a disabled or invisible window"));
    f.form->GestionExcepciones(nullptr, Exception("algo raro"));
    EXPECT_EQ(registro.incidencias.size(), 2);
    EXPECT_EQ(f.user.messages.size(), 1u);

    // An incident reported directly, without an exception, is the third at "Maximo". The same call
    // at "Ninguno" must leave the count at three.
    f.form->GeneracionIncidenciaAplicacion("tabla creada", "BONO", nullptr);
    EXPECT_EQ(registro.incidencias.size(), 3);
    f.form->NivelCapturaIncidencias = "Ninguno";
    f.form->GeneracionIncidenciaAplicacion("tabla creada", "BONO", nullptr);
    EXPECT_EQ(registro.incidencias.size(), 3);
}

// An action stopped by a silent abort (a refused row, after its warning)
// that leaves an event handler shows nothing more: never the abort's own
// English text. Any other exception is still shown.
TEST_F(ExceptionHandling, ASilentAbortLeavingAnEventHandlerShowsNothing)
{
    try {
        Abort();
    } catch (const std::exception& e) {
        ManejarExcepcion(nullptr, e);
    }
    // This abort carries a readable sentence of its own and must still stay silent, so the outcome
    // cannot depend on the default abort text.
    ManejarExcepcion(nullptr, EAbort("¡El contador de números de lote no existe!"));
    // front() is evaluated only when the expectation fails, which means the list has an element,
    // so it is not called on an empty list.
    EXPECT_TRUE(f.user.messages.empty()) << s(f.user.messages.front().text);
    ManejarExcepcion(nullptr, Exception("algo raro"));
    ASSERT_EQ(f.user.messages.size(), 1u);
    EXPECT_EQ(s(f.user.messages[0].text), "algo raro");
}

// Qt keeps override cursors in an application-wide stack, and overrideCursor() returns null only
// when that stack is empty. The second call must therefore undo the cursor set by the first, which
// also leaves nothing behind for later tests.
TEST_F(ExceptionHandling, AnErrorShowsTheForbiddenCursorAndIgnoredOnesRestoreIt)
{
    f.form->GestionExcepciones(nullptr, EDatabaseError("Cannot perform this operation on a closed dataset"));
    // Fatal because the next line dereferences the pointer.
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::ForbiddenCursor);
    f.form->GestionExcepciones(nullptr, Exception("Table is busy"));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// Q_OBJECT gives the class its own meta-object, so className() and inherits() report it; without
// the macro they would see a plain QWidget. Since the class is defined in a .cpp, the generated
// .moc must be included after it, at the end.
class TQZLDBGrid : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
};

TEST_F(ExceptionHandling, TooManyMemoFieldsInAGridClosesItsWindow)
{
    QMdiArea mdi;
    // Neither pointer is deleted by hand: the grid belongs to the form, the form to its subwindow
    // and the subwindow to mdi, which destroys them at the end of the test.
    auto* form = new QWidget;
    auto* grid = new TQZLDBGrid(form);
    QMdiSubWindow* sub = mdi.addSubWindow(form);
    // A widget is visible only when its ancestors are shown too. Without both show() calls the
    // form would be hidden from the start and the later check that it was closed would prove
    // nothing.
    mdi.show();
    sub->show();
    ASSERT_TRUE(form->isVisible());
    IncidenciasRegistradas registro;
    ScopedSeam<ServiciosIncidencias> usar(registro);
    f.form->GestionExcepciones(grid, EOleException("Invalid BLOB handle in record buffer"));
    ASSERT_EQ(f.user.messages.size(), 1u);
    EXPECT_EQ(s(f.user.messages[0].kind), "M");
    EXPECT_EQ(s(f.user.messages[0].text), "¡El número de campos Memo que se intenta manejar es excesivo!. Acote la consulta.");
    // Reads through the form pointer after its window was closed, so closing must not destroy the
    // form before the handler returns.
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(registro.incidencias.isEmpty());
    EXPECT_EQ(f.terminaciones, 0);
}

TEST(MissingTable, EngineTextsInAnyLetterCase)
{
    EXPECT_TRUE(EsErrorTablaInexistente("El nombre de objeto 'BONO' no es válido."));
    // Differs from the line above in letter case, including the accented Á, and in lacking the
    // final full stop; neither may prevent the match.
    EXPECT_TRUE(EsErrorTablaInexistente("EL NOMBRE DE OBJETO 'bono' NO ES VÁLIDO"));
    EXPECT_TRUE(EsErrorTablaInexistente("table does not exist"));
    EXPECT_TRUE(EsErrorTablaInexistente("Table unknown: BONO"));
    // The opening words with a table name are not enough; the part saying the name is not valid
    // must be there as well.
    EXPECT_FALSE(EsErrorTablaInexistente("El nombre de objeto 'BONO'"));
    EXPECT_FALSE(EsErrorTablaInexistente("Login failed for user 'sa'."));
}

// The database layer's and the file routines' English sentences as the user
// reads them: Spanish, naming the file, folder, server or INI file; what
// follows them (the backend's message) stays.
TEST(SystemErrorTexts, AreSpanishAndNameWhatIsConcerned)
{
    // A reference to settings shared by the process, so the assignments below are seen by
    // TraducirErrorSistema. The copy in saved is what restores them.
    TStartupSettings& st = StartupSettings();
    const TStartupSettings saved = st;
    st.PathArchivoINI = "/inst/TELQAR.INI";
    struct Case {
        const char* provider;
        const char* server;
        const char* text;
        const char* shown;
    };
    // Names come from the message when it holds them and otherwise from the settings: the first
    // row takes the KDAT.db path from its text, while the second has no path and names the folder
    // /inst/data. Text around the recognised sentence survives, such as the leading "Motivo: " and
    // the trailing bracketed detail. The last row is already Spanish and must pass through
    // unchanged.
    const Case cases[] = {
        {"SQLite", "/inst/data", "The database file '/inst/data/KDAT.db' is damaged or is not a database file. [file is not a database]",
         "El archivo de base de datos /inst/data/KDAT.db está dañado o no es un archivo de base de datos. Restáurelo desde "
         "una copia de seguridad; si no la tiene, cámbielo de nombre para conservarlo y el programa creará una base de "
         "datos vacía. [file is not a database]"},
        {"SQLite", "/inst/data", "database disk image is malformed",
         "Un archivo de base de datos de la carpeta de datos /inst/data está dañado o no es un archivo de base de datos. "
         "Restáurelo desde una copia de seguridad."},
        {"SQLite", "/inst/data",
         "[DBNETLIB][ConnectionOpen (Connect()).]SQL Server does not exist or access denied. [the data folder /x does not exist]",
         "No es posible abrir la carpeta de datos /inst/data. Compruebe que existe, que tiene permiso para escribir en ella "
         "y el valor NombreServidorSQL del archivo /inst/TELQAR.INI. [the data folder /x does not exist]"},
        {"PostgreSQL", "db1:5433/erp", "Motivo: Login failed for user 'ana'. [FATAL: password authentication failed]",
         "Motivo: El servidor PostgreSQL db1:5433/erp no acepta el usuario ana con la clave indicada. Compruebe "
         "CodigoUsuarioSQL y ClaveUsuarioSQL en el archivo /inst/TELQAR.INI o escriba la clave cuando el programa la "
         "pida. [FATAL: password authentication failed]"},
        {"PostgreSQL", "db1:5433/erp", "Cannot open database \"KDAT\" requested by the login. The login failed.",
         "No existe la base de datos KDAT en el servidor PostgreSQL db1:5433/erp."},
        {"SQLite", "/inst/data", "Cannot create file \"/inst/x.pdf\". Permission denied",
         "No es posible crear el archivo /inst/x.pdf. Compruebe que la carpeta existe y que tiene permiso para escribir en "
         "ella. Permission denied"},
        {"SQLite", "/inst/data", "¡Ya existe el registro!", "¡Ya existe el registro!"},
    };
    for (const Case& c : cases) {
        st.ProviderMSSQL = c.provider;
        st.NombreServidorSQL = c.server;
        // Keep this check non-fatal: an ASSERT would return from the test before the settings are
        // restored, and later tests would run with these values.
        EXPECT_EQ(s(TraducirErrorSistema(c.text)), c.shown) << c.text;
    }
    st = saved;
}

}  // namespace

#include "ErrorTranslationTest.moc"
