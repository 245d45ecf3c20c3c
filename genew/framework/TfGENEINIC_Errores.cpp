// The application's exception handler and the recording of incidents: the
// English texts of the database engine, the datasets and the class library
// become Spanish messages, shown as a warning or as an error that ends the
// program.
#include "genew/framework/TfGENEINIC.h"

#include "genew/framework/TraduccionErrores.h"
#include "genew/framework/Mensajes.h"
#include "genew/framework/AjustesArranque.h"
#include "genew/helpers/Sistema.h"
#include "genew/framework/Proveedores.h"
#include "platform/core/Exceptions.h"

#include <QGuiApplication>
#include <QRegularExpression>

namespace {

using Prueba = std::function<bool(const QString&)>;
using Texto = std::function<QString(const QString&)>;

// One row of a message table: a test on the English text, and a function that builds the Spanish
// message from that same text, so that it can carry over a field name or a word.
struct Fila {
    Prueba prueba;
    Texto mensaje;
};

// Matches only the whole text, case included; one extra character or a line break makes it fail.
Prueba igual(const char* t)
{
    const QString s = QString::fromUtf8(t);
    return [s](const QString& m) { return m == s; };
}

// Matches when at least one of the fragments occurs anywhere in the text. The list is captured by
// value because the returned function lives on in a static table, long after the arguments are
// gone.
Prueba contiene(std::initializer_list<const char*> alguno, Qt::CaseSensitivity cs = Qt::CaseSensitive)
{
    QStringList l;
    for (const char* t : alguno)
        l << QString::fromUtf8(t);
    return [l, cs](const QString& m) {
        return std::any_of(l.begin(), l.end(), [&](const QString& s) { return m.contains(s, cs); });
    };
}

// Both fragments must occur, in whatever order and at whatever distance.
Prueba contieneAmbos(const char* a, const char* b)
{
    const QString sa = QString::fromUtf8(a), sb = QString::fromUtf8(b);
    return [sa, sb](const QString& m) { return m.contains(sa) && m.contains(sb); };
}

// The message ignores the incoming text. The literal is decoded as UTF-8 once, when the table is
// built, which keeps its accents and opening exclamation marks.
Texto fijo(const char* t)
{
    const QString s = QString::fromUtf8(t);
    return [s](const QString&) { return s; };
}

// Syntax errors of the engine keep the word and the line it named.
Texto sentenciaIncorrecta(const char* prefijo)
{
    const QString p = QString::fromUtf8(prefijo);
    return [p](const QString& m) {
        QString r = m;
        // With the prefix "Token not found. Token: ", the text "Token not found. Token: FRM. Line
        // Number: 2" becomes "¡La sentencia utilizada es incorrecta! Palabra: FRM en la línea
        // número: 2". A part that is not found exactly as written stays in English.
        r.replace(p, QStringLiteral("¡La sentencia utilizada es incorrecta! Palabra: "));
        r.replace(QStringLiteral(". Line Number: "), QStringLiteral(" en la línea número: "));
        return r;
    };
}

// Recognised as a warning: the user can go on.
const std::vector<Fila>& filasAdvertencia()
{
    // Built on the first call and shared afterwards. GestionExcepciones tries every row and keeps
    // the last match, so a row placed lower wins over an earlier one that recognises the same
    // text.
    static const std::vector<Fila> filas = {
        {igual("Unable to insert a line"),
         fijo("¡La cantidad de información es excesiva! Seleccione menos datos o segrégelos en varios bloques diferentes.")},
        {igual("Record already locked by this session"), fijo("¡El registro esta bloqueado en esta sesion!")},
        {igual("Dataset not in edit or insert mode"), fijo("¡Debe estar en modo edición!")},
        {igual("Cannot perform this operation on an empty dataset"),
         fijo("¡Es imposible realizar esta operación! La Tabla está vacía.")},
        {igual("Type mismatch in expression"), fijo("¡La sentencia tiene un error de sintaxis!")},
        {igual("No SQL statement available"), fijo("¡No hay ninguna sentencia SQL disponible!")},
        {contiene({"Cannot modify a read-only dataset", "Table is read only"}),
         fijo("¡Ud. no tiene autorización para realizar modificaciones!")},
        {[](const QString& m) {
             // Only the PRIMARY KEY half ignores case; "Key violation" must match exactly.
             return m.contains(QLatin1String("PRIMARY KEY"), Qt::CaseInsensitive) || m.contains(QLatin1String("Key violation"));
         },
         fijo("¡Ya existe el registro!")},
        {contiene({"Record/Key Deleted"}, Qt::CaseInsensitive),
         fijo("¡Este registro ya no está disponible en la vista actual! Para ver la nueva situación vuelva a "
              "seleccionar o filtrar los datos que desee.")},
        {contiene({"Record locked by another user"}), fijo("¡El registro esta siendo bloqueado por otro usuario!")},
        {contiene({"already has an active transaction"}), fijo("¡Hay una transaccion activa en la Base de Datos!")},
        {contiene({"A deadlock was detected"}),
         fijo("¡El registro ha sido modificado por otro usuario! Debe cancelar la edición, salir e intentarlo de nuevo.")},
        {contiene({"is not a valid date"}), fijo("¡La fecha (u hora) introducida no es válida! Repita por favor.")},
        {contiene({"is not a valid time"}), fijo("¡La hora introducida no es válida! Repita por favor.")},
        {contiene({"is not a valid value", "is not a valid integer value", "is not a valid floating point value"}),
         fijo("¡El dato introducido no es válido! Repita por favor.")},
        {contiene({"No index currently active"}), fijo("¡La tabla no está disponible. Cierre la ventana e inténtelo de nuevo.")},
        {contieneAmbos("Field", "must have a value"),
         [](const QString& m) {
             // Skips the six characters of "Field ", so the text is expected to begin with that
             // word, although the test only proves that it occurs somewhere. "Field Nombre must
             // have a value" leaves the name Nombre.
             QString campo = m.mid(6);
             campo.remove(QStringLiteral("must have a value"));
             return QStringLiteral("¡Debe introducir un valor en el campo ") + campo + QStringLiteral("!");
         }},
        {contiene({"Invalid use of keyword"}), sentenciaIncorrecta("Invalid use of keyword. Token: ")},
        {contiene({"Token not found"}), sentenciaIncorrecta("Token not found. Token: ")},
    };
    return filas;
}

// The rows whose tables must be rebuilt afterwards are the last two.
constexpr size_t PrimeraFilaReconstruir = 8;

// Recognised as an error: the program ends once the user has read it.
const std::vector<Fila>& filasError()
{
    // The position of a row matters here: those from PrimeraFilaReconstruir on also mark the table
    // for rebuilding. The index counts from zero, so with ten rows 8 covers the last two; a row
    // added or removed above them requires changing that constant.
    static const std::vector<Fila> filas = {
        {contiene({"Cannot lock network file"}), fijo("¡Es imposible iniciar la aplicación en este momento! Inténtelo de nuevo.")},
        {igual("Cannot perform this operation on a closed dataset"),
         fijo("¡Es imposible realizar esta operación! La Tabla está cerrada.")},
        {contiene({"Table does not exist"}), fijo("¡La tabla no existe¡ Compruebe la Base de Datos por favor.")},
        {contiene({"Path not found"}), fijo("¡La dirección (path) de la Base de Datos es incorrecta!")},
        {contieneAmbos("Field", "is not of the expected type"),
         [](const QString& m) { return QStringLiteral("TRADUCIR: ") + m; }},
        {contiene({"At beginning of table"}), fijo("Al principio de la tabla.")},
        {contiene({"Some internal limit"}),
         fijo("¡Se ha producido un error de límite interno! Cierre alguna aplicación e inténtelo de nuevo.")},
        {contiene({"Access violation"}),
         fijo("¡Se ha producido un error indeterminado en el sistema! En estas condiciones es recomendable reiniciar "
              "la computadora.")},
        {contiene({"Index is out of date"}), [](const QString& m) { return QStringLiteral("TRADUCIR: ") + m; }},
        {igual("No index currently active"), fijo("No hay un índice activo en la tabla")},
    };
    return filas;
}

// The first two texts must match whole, the others anywhere. A text such as "'0.0' is not a valid
// date" also fits a warning row, but being ignored takes precedence.
bool esIgnorado(const QString& m)
{
    return m == QLatin1String("Cannot focus a disabled or invisible window")
           || m == QLatin1String("Error creating cursor handle") || m.contains(QLatin1String("Table is busy"))
           || m.contains(QLatin1String("Cursor unknown")) || m.contains(QLatin1String("'0.0' is not a valid"));
}


}  // namespace

// Sorts the exception text into a warning, an error or something to ignore, tells the user
// accordingly and then records it. The stages run in a fixed order, each able to override the
// previous one: warning table, error table, ignored texts, and last the untranslated text as a
// fallback.
void TfGENEINIC::GestionExcepciones(QObject* Sender, const std::exception& E)
{
    const QString M = ExceptionMessage(E);

    // Handled ahead of the tables and returns at once, so no incident is recorded for it.
    if (M.contains(QLatin1String("Invalid BLOB handle in record buffer"))) {
        ShowMessage(QStringLiteral("¡El número de campos Memo que se intenta manejar es excesivo!. Acote la consulta."));
        // Compares the exact class name, so a class derived from the grid with its own meta-object
        // does not match and its form stays open.
        if (Sender && QLatin1String(Sender->metaObject()->className()) == QLatin1String("TQZLDBGrid"))
            if (QWidget* form = FormularioDeControl(qobject_cast<QWidget*>(Sender)))
                form->close();
        return;
    }

    QString mensaje, tipo;
    for (const Fila& f : filasAdvertencia())
        if (f.prueba(M))
            mensaje = f.mensaje(M);
    // The type is settled before the error table is consulted, and line by line below a type
    // already set is not replaced.
    if (!mensaje.isEmpty())
        tipo = QStringLiteral("Advertencia");

    bool reconstruir = false;
    const auto& errores = filasError();
    // An error row replaces the message but not the type. "No index currently active" appears in
    // both tables: it takes the error table's text, is still shown as a warning, and marks the
    // table for rebuilding because its row has index 9.
    for (size_t i = 0; i < errores.size(); ++i)
        if (errores[i].prueba(M)) {
            mensaje = errores[i].mensaje(M);
            reconstruir = reconstruir || i >= PrimeraFilaReconstruir;
        }
    if (!mensaje.isEmpty() && tipo.isEmpty())
        tipo = QStringLiteral("Error");

    if (esIgnorado(M))
        mensaje = QStringLiteral("IGNORAR");
    if (mensaje == QLatin1String("IGNORAR"))
        tipo = QStringLiteral("IGNORAR");
    // Nothing recognised the text, so the user sees it as it came, as a warning rather than an
    // error.
    if (mensaje.isEmpty()) {
        tipo = QStringLiteral("Advertencia");
        mensaje = M;
    }

    if (tipo == QLatin1String("IGNORAR")) {
        // Qt keeps override cursors on a stack, so a single restore could uncover another busy
        // cursor left by the interrupted operation; the loop empties the stack.
        while (QGuiApplication::overrideCursor())
            QGuiApplication::restoreOverrideCursor();
    } else if (tipo == QLatin1String("Advertencia")) {
        MensajeAdvertencia(mensaje);
    } else {
        QGuiApplication::setOverrideCursor(Qt::ForbiddenCursor);
        MensajeError(mensaje);
    }

    ServiciosIncidencias& incidencias = Seam<ServiciosIncidencias>::get();
    // Receives the original English text, not the translated message, and does not depend on the
    // type or on the capture level.
    if (reconstruir)
        incidencias.RegistrarTablaPendienteDeReconstruir(M, Sender);

    // Errors are recorded at whatever capture level; warnings and ignored texts only at "Maximo".
    if (tipo == QLatin1String("Error") || NivelCapturaIncidencias == QLatin1String("Maximo"))
        incidencias.IncidenciaAplicacion(M, QString(), Sender);
}

// For incidents raised by the program itself: every level except "Ninguno" lets them through.
void TfGENEINIC::GeneracionIncidenciaAplicacion(const QString& Descripcion, const QString& Condiciones, QObject* Sender)
{
    if (NivelCapturaIncidencias != QLatin1String("Ninguno"))
        Seam<ServiciosIncidencias>::get().IncidenciaAplicacion(Descripcion, Condiciones, Sender);
}

namespace {

// Compares only the beginning and ignores case, so a provider written as "sqlite3" counts too.
bool esSQLite() { return StartupSettings().ProviderMSSQL.startsWith(QLatin1String("SQLite"), Qt::CaseInsensitive); }

// Where the databases are, as the INI file names them.
QString lugarBasesDatos()
{
    // Returns a phrase with its article, ready to be placed inside a sentence: "la carpeta de
    // datos X" for SQLite, "el servidor PostgreSQL X" or plain "el servidor X" otherwise.
    const TStartupSettings& st = StartupSettings();
    if (esSQLite())
        return QStringLiteral("la carpeta de datos ") + st.NombreServidorSQL;
    const bool postgres = st.ProviderMSSQL.startsWith(QLatin1String("PostgreSQL"), Qt::CaseInsensitive);
    return (postgres ? QStringLiteral("el servidor PostgreSQL ") : QStringLiteral("el servidor ")) + st.NombreServidorSQL;
}

// Falls back to the bare file name when the settings hold no path, so the messages still name a
// file to edit.
QString archivoINI()
{
    const QString ini = StartupSettings().PathArchivoINI;
    return ini.isEmpty() ? QStringLiteral("TELQAR.INI") : ini;
}

// Pairs a pattern for an English sentence with a function that writes the Spanish one from the
// match, giving it access to the captured names.
struct Traduccion {
    QRegularExpression ingles;
    std::function<QString(const QRegularExpressionMatch&)> espanol;
};

const std::vector<Traduccion>& traducciones()
{
    using M = QRegularExpressionMatch;
    // The patterns use raw strings with the delimiter re because some contain a parenthesis
    // followed by a quote, which would end an undelimited raw string early.
    auto re = [](const char* p) { return QRegularExpression(QString::fromUtf8(p)); };
    static const std::vector<Traduccion> t = {
        {re(R"re(The database file '(.+?)' is damaged or is not a database file\.)re"),
         [](const M& m) {
             return QStringLiteral("El archivo de base de datos ") + m.captured(1)
                    + QStringLiteral(" está dañado o no es un archivo de base de datos. Restáurelo desde una copia de "
                                     "seguridad; si no la tiene, cámbielo de nombre para conservarlo y el programa "
                                     "creará una base de datos vacía.");
         }},
        {re(R"re(A database file of the data folder '(.*?)' is damaged or is not a database file\.)re"),
         [](const M& m) {
             return QStringLiteral("Un archivo de base de datos de la carpeta de datos ") + m.captured(1)
                    + QStringLiteral(" está dañado o no es un archivo de base de datos. Restaure la carpeta desde una "
                                     "copia de seguridad.");
         }},
        {re(R"re(^(?:database disk image is malformed|file is not a database)$)re"),
         [](const M&) {
             // The pattern is anchored at both ends, so it applies only when the engine's sentence
             // is the whole text. It captures no file name, hence the message gives the configured
             // place instead.
             return QStringLiteral("Un archivo de base de datos de ") + lugarBasesDatos()
                    + QStringLiteral(" está dañado o no es un archivo de base de datos. Restáurelo desde una copia de "
                                     "seguridad.");
         }},
        {re(R"re(Database '(.+?)' already exists\. Choose a different database name\.)re"),
         [](const M& m) {
             return QStringLiteral("La base de datos ") + m.captured(1) + QStringLiteral(" ya existe en ")
                    + lugarBasesDatos()
                    + QStringLiteral(". Si es de otra instalación, indique otros nombres (AliasBaseDatosGeneral, "
                                     "AliasBaseDatosModelo) en el archivo ")
                    + archivoINI() + QStringLiteral("; si no la necesita, elimínela o apártela.");
         }},
        {re(R"re(Provider cannot be found\. It may not be properly installed\. The provider "(.*?)" is not available: use "SQLite" or "PostgreSQL"\.)re"),
         [](const M& m) {
             return QStringLiteral("El proveedor de base de datos \"") + m.captured(1)
                    + QStringLiteral("\" no está disponible. Indique ProviderMSSQL=SQLite (bases de datos en una "
                                     "carpeta) o ProviderMSSQL=PostgreSQL en la sección [Microsoft SQL Server] del "
                                     "archivo ")
                    + archivoINI() + QLatin1Char('.');
         }},
        {re(R"re(Cannot create file "(.+?)"\.)re"),
         [](const M& m) {
             return QStringLiteral("No es posible crear el archivo ") + m.captured(1)
                    + QStringLiteral(". Compruebe que la carpeta existe y que tiene permiso para escribir en ella.");
         }},
        {re(R"re(\[DBNETLIB\]\[ConnectionOpen \(Connect\(\)\)\.\]SQL Server does not exist or access denied\.)re"),
         [](const M&) {
             // One connection error gets two different pieces of advice: with SQLite there is no
             // server to start, so the user is sent to check the folder and its permissions.
             if (esSQLite())
                 return QStringLiteral("No es posible abrir ") + lugarBasesDatos()
                        + QStringLiteral(". Compruebe que existe, que tiene permiso para escribir en ella y el valor "
                                         "NombreServidorSQL del archivo ")
                        + archivoINI() + QLatin1Char('.');
             return QStringLiteral("No es posible conectar con ") + lugarBasesDatos()
                    + QStringLiteral(". Compruebe que el servidor está en marcha y admite conexiones desde este equipo, "
                                     "y el valor NombreServidorSQL (servidor:puerto/base de datos) del archivo ")
                    + archivoINI() + QLatin1Char('.');
         }},
        {re(R"re(Login failed for user(?: '(.*?)')?\.)re"),
         [](const M& m) {
             // The quoted user is optional in the pattern. "Login failed for user 'ana'." names
             // ana; without a name the capture is empty and the configured SQL user is named.
             const QString usuario = m.captured(1).isEmpty() ? StartupSettings().CodigoUsuarioSQL : m.captured(1);
             return lugarBasesDatos().replace(0, 1, QStringLiteral("E")) + QStringLiteral(" no acepta el usuario ")
                    + usuario
                    + QStringLiteral(" con la clave indicada. Compruebe CodigoUsuarioSQL y ClaveUsuarioSQL en el "
                                     "archivo ")
                    + archivoINI() + QStringLiteral(" o escriba la clave cuando el programa la pida.");
         }},
        {re(R"re(Cannot open database "(.+?)" requested by the login\. The login failed\.)re"),
         [](const M& m) {
             return QStringLiteral("No existe la base de datos ") + m.captured(1) + QStringLiteral(" en ")
                    + lugarBasesDatos() + QLatin1Char('.');
         }},
    };
    return t;
}

}  // namespace

// Replaces the known English sentences inside a system error text with Spanish ones and returns
// the rest unchanged. Texts with no known sentence come back as they were.
QString TraducirErrorSistema(const QString& Texto)
{
    // Most texts hold none of these: a cheap look first.
    static const QStringList claves = {
        QStringLiteral("database file"), QStringLiteral("malformed"), QStringLiteral("not a database"),
        QStringLiteral("already exists"), QStringLiteral("Provider cannot"), QStringLiteral("Cannot create file"),
        QStringLiteral("DBNETLIB"), QStringLiteral("Login failed"), QStringLiteral("requested by the login")};
    // Acts as a gate for the whole table: a new translation whose sentence contains none of these
    // keys would never be reached, so its key must be added here as well. The comparison is
    // case-sensitive.
    if (std::none_of(claves.begin(), claves.end(), [&](const QString& c) { return Texto.contains(c); }))
        return Texto;
    QString t = Texto;
    // Each pattern is tried once, in table order, on the text as already rewritten by the earlier
    // ones, so one text can have several different sentences translated, but only the first
    // occurrence of each.
    for (const Traduccion& tr : traducciones()) {
        // Only the layer's own sentence is replaced: the backend's message
        // that follows it in brackets stays as the backend wrote it.
        const QRegularExpressionMatch m = tr.ingles.match(t);
        if (!m.hasMatch())
            continue;
        // The positions come from a match on the current value of t, so the match has to be made
        // afresh in each round; one taken before an earlier replacement would point to the wrong
        // characters.
        t.replace(m.capturedStart(), m.capturedLength(), tr.espanol(m));
    }
    return t;
}
