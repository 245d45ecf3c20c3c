// Queries, parameters and inserts.
#include "components/QZLDatabase.h"
#include "components/QZLQuery.h"
#include "genew/datamodule/TModuloDatos.h"
#include "platform/core/Exceptions.h"
#include "genew/framework/Mensajes.h"
#include "genew/helpers/Textos.h"
#include "genew/helpers/TextosSQL.h"
#include "genew/framework/RutinasGenerales.h"
#include "genew/framework/AjustesArranque.h"
#include "genew/framework/TfGENEINIC.h"
#include "platform/core/FormatSettings.h"
#include "platform/core/TDateTime.h"
#include "platform/data/Fields.h"
#include "platform/db/SqlValues.h"

#include <QRegularExpression>
#include <algorithm>

namespace {
}

// Builds SQL statements as text, runs them through two kinds of query, and fills in their
// parameters. The options and modes are plain texts searched for words, so several can be joined
// with commas. Both EjecutarQuery versions settle the connection, decide between opening and
// executing, and on a missing table try to create it and run again. The scanner of parameter names
// and AsignaParametrosQuery walk a statement in the same way, because values are matched to names
// by position alone. InsertarComando queues a command as a row of QMANAGER by way of InsertSQL,
// which builds the statement with SentenciaInsertSQL.
QString TModuloDatos::SentenciaInsertSQL(const QString& ListaParametros, const QString& Opciones)
{
    const QStringList lineas = SplitLines(ListaParametros);
    const QString tabla = lineas.value(0);
    QString columnas = QStringLiteral("INSERT INTO ") + tabla + QStringLiteral(" (");
    QString valores = QStringLiteral(" VALUES (");
    for (int i = 1; i < lineas.size(); ++i) {
        // Only the first equals sign divides the line, so "Nota=a=b" gives the column Nota the
        // value "a=b". A line without one is skipped.
        const int igual = lineas[i].indexOf(QLatin1Char('='));
        if (igual < 0)
            continue;
        const QString columna = lineas[i].left(igual);
        // Apostrophes are kept whatever the options say ("O'Brien" is a
        // name, not a fault of the value): the literal doubles them.
        QString valor = lineas[i].mid(igual + 1);
        if (!Opciones.contains(QLatin1String("NoSustituirComillaDoble")))
            valor.replace(QLatin1Char('"'), QLatin1String("''"));
        // A column with an empty value is left out of the statement, so the database gives it its
        // default.
        if (columna.isEmpty() || valor.isEmpty())
            continue;
        // The list is split by lines, so a value cannot carry a line break itself; it travels as
        // this mark and is turned back here.
        if (Opciones.contains(QLatin1String("SustituirCRLF")))
            valor.replace(QStringLiteral("·"), CRLF);
        columnas += columna + QStringLiteral(", ");
        valores += db::QuoteSqlString(valor) + QStringLiteral(", ");
    }
    QString sentencia = columnas;
    // Each column and value was added with a trailing ", ". The columns lose theirs here and the
    // values at the end: the lines CLIENTE, Codigo=7 and Nombre= leave Codigo as the only column,
    // with one value.
    sentencia.chop(2);
    sentencia += QStringLiteral(") ") + valores;
    // This runs after the marks in the values have become line breaks. Done earlier, a semicolon
    // turned into the mark would end up as a line break too.
    if (Opciones.contains(QLatin1String("SustituirSubCRLF")))
        sentencia.replace(QLatin1Char(';'), QStringLiteral("·"));
    sentencia.chop(2);
    return sentencia + QStringLiteral(") ");
}

// Returns one name per line, with its type character, in the order of the statement. "WHERE Codigo
// = :#Codigo AND Fecha = :&Fecha(HOY)" gives "#Codigo" and "&Fecha", or "&Fecha(HOY)" with
// ConValoresPorDefecto.
QString TModuloDatos::GetParametrosSentenciaSQL(const QString& SentenciaSQL, const QString& Opciones)
{
    QStringList nombres;
    // The text before the first colon is scanned as any other piece, so a
    // statement that begins with a colon stops the scan at once.
    for (QString pieza : SentenciaSQL.split(QLatin1Char(':'))) {
        // Two colons together also leave an empty piece and end the scan there.
        if (pieza.isEmpty())
            break;
        // A piece without a type character is no parameter, such as what follows the colon in
        // '10:30'.
        if (!QStringLiteral("$#&*").contains(pieza.at(0)))
            continue;
        // Any white space ends the name as a blank does: a line break however
        // the lines were stored (the console's own text, a file, another
        // program's), or a tab of a script or report written in any editor.
        for (QChar& c : pieza)
            if (c.isSpace())
                c = u' ';
        QString nombre = pieza.section(QLatin1Char(' '), 0, 0);
        if (!Opciones.contains(QLatin1String("ConValoresPorDefecto")))
            nombre = nombre.section(QLatin1Char('('), 0, 0);
        // :$Nombre and :$NOMBRE are one value, asked for once.
        const bool repetido = nombres.contains(nombre, Qt::CaseInsensitive);
        // A repeated name keeps a line of its own so that later names do not change position. For
        // $A, #B, $A the list holds two names when the third arrives, which becomes "$A_1".
        nombres << (repetido ? nombre + QLatin1Char('_') + QString::number(nombres.size() - 1) : nombre);
    }
    return TStringList(nombres).Text();
}

// ---------------------------------------------------------------- running

namespace {


QString primeraPalabra(const QString& sql) { return PrimeraPalabraSQL(sql).toUpper(); }

void avisarError(const QString& motivo, const QString& sentencia)
{
    // The reason goes to the user as a warning, the whole statement to the main object's own
    // message display when that object exists.
    MensajeAdvertencia(QStringLiteral("¡No es posible ejecutar la sentencia SQL. Motivo: ") + motivo);
    if (fGENEINIC)
        fGENEINIC->ShowMessage(QStringLiteral("Hay un error en la siguiente Sentencia SQL: ") + CRLF + sentencia);
}

// A text field whose size the database does not name (a computed text, a
// value the embedded database gives no type): its column holds the longest
// text read, and never less than the program's own size for a text value.
bool sinTamanoNombrado(const TField* f)
{
    switch (f->DataType()) {
    case ftString:
    case ftWideString:
    case ftFixedChar:
        return f->Size() <= 0;
    case ftVariant:
    case ftUnknown:
        return true;
    default:
        return false;
    }
}

// The column definition of a query field in the copy of its rows: a type
// that holds the field's values, whatever name the database gave it.
QString definicionColumna(const TField* f, int largoLeido)
{
    const QString n = f->FieldName();
    // This test comes before the switch, so a text field without a size never reaches the VARCHAR
    // that uses Size().
    if (sinTamanoNombrado(f))
        return n + QStringLiteral(" VARCHAR(") + QString::number(std::max(255, largoLeido)) + QStringLiteral(") DEFAULT ''");
    switch (f->DataType()) {
    case ftString:
    case ftWideString:
    case ftFixedChar:
        return n + QStringLiteral(" VARCHAR(") + QString::number(f->Size()) + QStringLiteral(") DEFAULT ''");
    case ftSmallint:
    case ftWord:
        return n + QStringLiteral(" SMALLINT DEFAULT 0");
    case ftInteger:
        return n + QStringLiteral(" INTEGER DEFAULT 0");
    case ftLargeint:
        return n + QStringLiteral(" BIGINT DEFAULT 0");
    case ftBoolean:
        return n + QStringLiteral(" BIT DEFAULT 0");
    case ftAutoInc:
        return n + QStringLiteral(" INTEGER IDENTITY(1,1)");
    case ftDateTime:
    case ftDate:
    case ftTime:
        return n + QStringLiteral(" DATETIME DEFAULT '") + StartupSettings().FechaCeroSQL + QLatin1Char('\'');
    case ftFloat:
    case ftBCD:
    case ftCurrency:
        // Both kinds hold 28 digits in all. Exchange rates and factors, known by the field name,
        // keep 12 decimals and so 16 whole digits; other amounts keep 8 and 20.
        return n
               + (n == QLatin1String("Cambio") || n.contains(QLatin1String("Factor")) ? QStringLiteral(" DECIMAL(28,12) DEFAULT 0")
                                                                                       : QStringLiteral(" DECIMAL(28,8) DEFAULT 0"));
    case ftGuid:
        return n + QStringLiteral(" UNIQUEIDENTIFIER");
    case ftMemo:
    case ftWideMemo:
    case ftFmtMemo:
        return n + QStringLiteral(" TEXT");
    default:  // pictures, blobs and bytes
        return n + QStringLiteral(" IMAGE");
    }
}

}  // namespace

// Runs the query's statement and returns whether it succeeded. A failure returns false, unless the
// mode says "Propagar", which sends the exception on to the caller. The query's connection name,
// and for an opened query its SQL text, may be changed on the way.
bool TModuloDatos::EjecutarQuery(TQZLQuery* Query, const QString& Modo)
{
    if (!Query)
        return false;
    Query->Close();
    Query->EnableBCD = false;
    QString conexion = Query->DatabaseName();
    // A leading question mark is not part of the connection name: "?Ventas" connects to "Ventas".
    if (conexion.startsWith(QLatin1Char('?')))
        conexion = conexion.mid(1);
    // An empty name means the program's main database, and "DatabaseGeneral" stands for the real
    // name of the general one. Without fGENEINIC the name stays as given.
    if (conexion.isEmpty() && fGENEINIC)
        conexion = fGENEINIC->Database->DatabaseName();
    else if (conexion == QLatin1String("DatabaseGeneral") && fGENEINIC)
        conexion = fGENEINIC->DatabaseGeneral->DatabaseName();
    Query->SetDatabaseName(conexion);
    QString modo = Modo;
    // When the mode does not say how to run, the first word of the statement decides. Whatever
    // does not begin as a SELECT or WITH is executed without expecting rows.
    if (!modo.contains(QLatin1String("Open")) && !modo.contains(QLatin1String("ExecSQL"))) {
        const QString sql = Query->SQL.Text().trimmed().toUpper();
        const bool abrir = sql.startsWith(QLatin1String("SELECT")) || sql.startsWith(QLatin1String("(SELECT"))
                           || sql.startsWith(QLatin1String("WITH")) || sql.startsWith(QLatin1String("(WITH"));
        modo += abrir ? QStringLiteral(",Open") : QStringLiteral(",ExecSQL");
    }
    const bool abrir = modo.contains(QLatin1String("Open"));
    if (abrir) {
        // Among the statement's own words only: a value that says "= NULL"
        // is searched as it is written.
        QString sql = Query->SQL.Text();
        // In SQL a comparison with "= NULL" matches no row, so "Baja = NULL" is turned into an IS
        // NULL test. This is done only when opening, since in an UPDATE the same words assign a
        // null.
        for (const char* nulo : {"=NULL", "= NULL", "='NULL'", "= 'NULL'"})
            sql = ReemplazarEnSentenciaSQL(sql, QString::fromLatin1(nulo), QStringLiteral(" IS NULL "));
        Query->SQL.SetText(sql);
    }
    // "No Crear Tabla": a statement a user typed makes no table it misses;
    // "Propagar": the failure goes to the caller, which tells it.
    auto ejecutar = [&] {
        if (abrir)
            Query->Open();
        else
            Query->ExecSQL();
    };
    try {
        ejecutar();
    } catch (const std::exception& e) {
        const QString motivo = ExceptionMessage(e);
        bool rehecha = false;
        // The tables the statement names are created and it runs once more. If that fails too, the
        // reason reported is still the first one.
        if (!modo.contains(QLatin1String("No Crear Tabla")) && EsErrorTablaInexistente(motivo)) {
            try {
                if (CreacionTablasSentenciaSQL(Query->SQL.Text(), Query->DatabaseName())) {
                    Query->Close();
                    ejecutar();
                    rehecha = true;
                }
            } catch (const std::exception&) {
                rehecha = false;
            }
        }
        if (!rehecha) {
            // The mark is set before the failure is passed on or silenced, so the transaction
            // counts as failed whichever way the caller hears of it.
            if (fGENEINIC)
                fGENEINIC->MarcarTransaccionFallida();
            // The inner catch has already ended, so this rethrows the exception of the first run,
            // not that of the second.
            if (modo.contains(QLatin1String("Propagar")))
                throw;
            // The search is for part of a word, so "Silenciosa" silences the warning as well.
            if (!modo.contains(QLatin1String("Silencio")))
                avisarError(motivo, Query->SQL.Text());
            return false;
        }
    }
    if (abrir && modo.contains(QLatin1String("Temporal")))
        return CopiarEnTablaTemporal(Query);
    return true;
}

// Replaces an open query's result by a copy in a table of the general database and opens the query
// on that copy. The query must be open on entry, because the columns are made from its fields.
// Once it has been closed, a failure leaves it without a result.
bool TModuloDatos::CopiarEnTablaTemporal(TQZLQuery* Query)
{
    const QString nombre = NombreTablaTemporal(Query->parent(), 0);
    if (nombre.isEmpty())
        return false;
    const int campos = Query->FieldCount();
    QList<int> largos(campos, 0);
    bool medir = false;
    for (int i = 0; i < campos; ++i)
        medir = medir || sinTamanoNombrado(Query->Fields(i));
    // All rows are read only when some column has no size of its own; the longest text found then
    // sets its width. Controls are disabled so that the screen does not follow the cursor through
    // the rows.
    if (medir) {
        Query->DisableControls();
        for (Query->First(); !Query->Eof(); Query->Next())
            for (int i = 0; i < campos; ++i)
                if (sinTamanoNombrado(Query->Fields(i)))
                    largos[i] = std::max(largos[i], int(Query->Fields(i)->AsString().size()));
        Query->EnableControls();
    }
    QString columnas;
    for (int i = 0; i < campos; ++i) {
        const TField* f = Query->Fields(i);
        // Fields that are not required are declared as accepting nulls, so their empty values can
        // be copied.
        columnas += definicionColumna(f, largos[i]) + (f->Required ? QStringLiteral(", ") : QStringLiteral(" NULL, "));
    }
    if (columnas.endsWith(QStringLiteral(", ")))
        columnas.chop(2);
    // The statement is kept now because the query's SQL is replaced further down.
    const QString sentencia = Query->SQL.Text();
    Query->Close();
    const QString general = StartupSettings().AliasBaseDatosGeneral;
    // A table of the same name may remain from an earlier use. The result is ignored, since a
    // failure here is the normal case when there is none.
    EjecutarSentenciaSQL(QStringLiteral("DROP TABLE ") + nombre, QStringLiteral("DatabaseGeneral"), QStringLiteral("Silenciosa"));
    // An empty answer means success; any text is an error and ends the copy.
    if (!EjecutarSentenciaSQL(QStringLiteral("CREATE TABLE ") + nombre + QStringLiteral(" (") + columnas + QLatin1Char(')'),
                              QStringLiteral("DatabaseGeneral"), QString())
             .isEmpty())
        return false;
    // The statement runs again on the main database, where its own tables are, so the target needs
    // the general database's name in front. No columns are listed: the rows go in by position,
    // which is why the table was defined in field order.
    if (!EjecutarSentenciaSQL(QStringLiteral("INSERT INTO ") + general + QStringLiteral(".dbo.") + nombre
                                  + QLatin1Char(' ') + sentencia,
                              QStringLiteral("Database"), QString())
             .isEmpty())
        return false;
    // From here on the query carries this statement, so closing and opening it again reads the
    // copy and not the original tables.
    Query->SQL.SetText(QStringLiteral("SELECT * FROM ") + general + QStringLiteral(".dbo.") + nombre);
    try {
        Query->Open();
    } catch (const std::exception& e) {
        avisarError(ExceptionMessage(e), Query->SQL.Text());
        return false;
    }
    return true;
}

// The version for ADO queries. It reads the words Open, ExecSQL, TimeOut= and Silencio from the
// mode and answers a failed run with false instead of an exception.
bool TModuloDatos::EjecutarQuery(TADOQuery* Query, const QString& Modo)
{
    if (!Query)
        return false;
    Query->Close();
    Query->EnableBCD = false;
    QString cadena = Query->ConnectionString();
    if (cadena.startsWith(QLatin1Char('?')))
        Query->SetConnectionString(cadena.mid(1));
    // A connection string or a connection the query already has is respected; only a query with
    // neither gets the program's.
    if (Query->ConnectionString().isEmpty() && !Query->Connection() && fGENEINIC)
        Query->SetConnection(fGENEINIC->ADOConnection);
    QString modo = Modo;
    if (!modo.contains(QLatin1String("Open")) && !modo.contains(QLatin1String("ExecSQL"))) {
        const QString p = primeraPalabra(Query->SQL.Text());
        modo += p == QLatin1String("SELECT") || p == QLatin1String("(SELECT") ? QStringLiteral(",Open")
                                                                              : QStringLiteral(",ExecSQL");
    }
    const bool abrir = modo.contains(QLatin1String("Open"));
    // From "Open,TimeOut=60,Silencio" this takes what follows the equals sign up to the next
    // comma: "60". Without the word the text is empty.
    const QString tiempo = modo.contains(QLatin1String("TimeOut="))
                               ? modo.mid(modo.indexOf(QLatin1String("TimeOut=")) + 8).section(QLatin1Char(','), 0, 0)
                               : QString();
    // The engine's unspecified failures are retried, a few times only.
    for (int intento = 0;; ++intento) {
        // An empty text converts to 0, which in ADO means waiting without a limit.
        Query->CommandTimeout = tiempo.toInt();
        try {
            if (abrir)
                Query->Open();
            else
                Query->ExecSQL();
            return true;
        } catch (const std::exception& e) {
            const QString motivo = ExceptionMessage(e);
            // Creating the table and running again happens within this attempt and is tried once;
            // the loop does not repeat it.
            if (EsErrorTablaInexistente(motivo)) {
                try {
                    if (CreacionTablasSentenciaSQL(Query->SQL.Text(), QString())) {
                        Query->Close();
                        if (abrir)
                            Query->Open();
                        else
                            Query->ExecSQL();
                        return true;
                    }
                } catch (const std::exception&) {
                }
                return false;
            }
            // The timeout is known by the words of the engine's message, and matters only if the
            // mode set a limit. A silent call gives up without asking.
            if (motivo.contains(QLatin1String("tiempo de espera"), Qt::CaseInsensitive) && !tiempo.isEmpty()) {
                if (modo.contains(QLatin1String("Silencio")))
                    return false;
                QString respuesta;
                MensajeConfirmacion(QStringLiteral("El tiempo de espera para la consulta se ha agotado. ¿Desea continuar en "
                                                   "cualquier caso con el proceso?. Puede llevar un tiempo."),
                                    QStringLiteral("NO"), respuesta);
                if (respuesta != QLatin1String("SI"))
                    return false;
                // Continuing runs everything again with the limit replaced, "TimeOut=60" by
                // "TimeOut=0", and with the count of attempts back at zero.
                QString otro = modo;
                otro.replace(QStringLiteral("TimeOut=") + tiempo, QStringLiteral("TimeOut=0"));
                return EjecutarQuery(Query, otro);
            }
            // Attempts 0, 1 and 2 go round again and attempt 3 is reported, so a statement runs at
            // most four times here.
            if ((motivo.contains(QLatin1String("E_FAIL")) || motivo.contains(QLatin1String("Error no especificado")))
                && intento < 3)
                continue;
            if (!modo.contains(QLatin1String("Silencio")))
                avisarError(motivo, Query->SQL.Text());
            if (fGENEINIC)
                fGENEINIC->MarcarTransaccionFallida();
            return false;
        }
    }
}

void TModuloDatos::CrearParametro(TADOQuery* Query, const QString& Nombre, int Direccion, TFieldType Tipo, int Tamano)
{
    Q_UNUSED(Direccion);
    Q_UNUSED(Tipo);
    Q_UNUSED(Tamano);
    // The statement's parameters carry names and values; the server reads
    // the type from the value.
    Query->Parameters().ParseSQL(Query->SQL.Text());
    // When the statement does not name the parameter, the list is parsed from a text with the name
    // added at the end. The query's own SQL stays unchanged.
    if (!Query->Parameters().FindParam(Nombre))
        Query->Parameters().ParseSQL(Query->SQL.Text() + QStringLiteral(" :") + Nombre);
}

bool TModuloDatos::InsertSQL(const QString& ListaParametros, const QString& NombreDatabase, const QString& Opciones)
{
    const QString sentencia = SentenciaInsertSQL(ListaParametros, Opciones);
    // The same options serve to build the statement and to run it, and the word ADOConnection
    // among them chooses the way. Both ways return an empty text on success.
    const QString r = Opciones.contains(QLatin1String("ADOConnection"))
                          ? EjecutarSentenciaADOSQL(nullptr, sentencia, NombreDatabase, Opciones)
                          : EjecutarSentenciaSQL(sentencia, NombreDatabase, Opciones);
    return r.isEmpty();
}

bool TModuloDatos::InsertADOSQL(const QString& ListaParametros, const QString& NombreDatabase, const QString& Opciones)
{
    return InsertSQL(ListaParametros, NombreDatabase,
                     Opciones.isEmpty() ? QStringLiteral("ADOConnection") : Opciones + QStringLiteral(",ADOConnection"));
}

// Adds a command to the queue table and returns its Id as text, or "Error" when no attempt
// succeeded. Empty Fecha and Hora mean the present moment.
QString TModuloDatos::InsertarComando(const QString& Comando, const QString& Funcion, const QString& Parametros,
                                      const QString& Origen, const QString& Fecha, const QString& Hora,
                                      const QString& IdInstanciaQM)
{
    // The clock is read once, so a command queued around midnight cannot get the date of one day
    // and the hour of the next.
    const TDateTime ahora = Now();
    // Dates reach the database in its SQL date format.
    const QString fecha = Fecha.isEmpty() ? FormatDateTime(StartupSettings().FormatoFechaSQL, ahora) : Fecha;
    QString hora = Hora.isEmpty() || Hora == QLatin1String("Auto") ? FormatDateTime(FormatSettings().LongTimeFormat, ahora) : Hora;
    const QString fechaCero = StartupSettings().FechaCeroSQL.section(QLatin1Char(' '), 0, 0);
    // The hour is stored together with the zero date, so "08:30:00" gets that date and a blank in
    // front. An hour that already begins with it is not given it twice.
    if (!hora.startsWith(fechaCero))
        hora = fechaCero + QLatin1Char(' ') + hora;
    const QString estado =
        Parametros.contains(QLatin1String("EstadoFinalizado")) ? QStringLiteral("Finalizado") : QStringLiteral("Encolado");
    // Inside SentenciaInsertSQL the marks become line breaks first and the semicolons become marks
    // afterwards: "A·B;C" is stored as A, a line break, and "B·C".
    QString opciones = QStringLiteral("SustituirCRLF,SustituirSubCRLF");
    if (Funcion == QLatin1String("ModuloDatos.EjecutarSentenciaSQL"))
        opciones += QStringLiteral(",NoSustituirComillaSimple");
    QString parametros = Parametros;
    // The parameters must stay on one line of the list built below. Left as it is, a second line
    // such as "B=2" would be read as a column B.
    parametros.replace(CRLF, QStringLiteral("·"));
    const QString operario = QString::number(ModuloDatos ? ModuloDatos->CodigoOperario : 0);
    // A number another program took between the read and the insert is tried
    // again; only the last attempt tells the user, once, why the command
    // could not be queued (each failed attempt is still in the log).
    const int intentos = 101;
    for (int intento = 0; intento < intentos; ++intento) {
        const bool ultimo = intento == intentos - 1;
        // The maximum is read anew on each attempt, so a number taken meanwhile by another program
        // is passed over.
        const QString maximo = EjecutarSentenciaSQL(QStringLiteral("SELECT MAX(Id) FROM QMANAGER"), QStringLiteral("Database"),
                                                    ultimo ? QString() : QStringLiteral("Silenciosa"));
        // A failed read gives no number to try.
        if (maximo.startsWith(QLatin1String("Error.")))
            continue;
        // An empty table has no maximum; a text that is not a number converts to 0, so the first
        // Id is 1.
        const int id = maximo.toInt() + 1;
        // The table comes first and the columns follow as name=value, the form SentenciaInsertSQL
        // reads. Empty values, such as a missing IdInstanciaQM, leave their column out.
        const QStringList lista = {QStringLiteral("QMANAGER"),
                                   QStringLiteral("Id=") + QString::number(id),
                                   QStringLiteral("Comando=") + Comando,
                                   QStringLiteral("Funcion=") + Funcion,
                                   QStringLiteral("Fecha=") + fecha,
                                   QStringLiteral("Hora=") + hora,
                                   QStringLiteral("Parametros=") + parametros,
                                   QStringLiteral("CodigoUsuario=") + (fGENEINIC ? fGENEINIC->CodigoUsuarioActual : QString()),
                                   QStringLiteral("CodigoOperario=") + operario,
                                   QStringLiteral("Estado=") + estado,
                                   QStringLiteral("IdFromDevice=") + StartupSettings().NombreEquipo,
                                   QStringLiteral("Origen=") + Origen,
                                   QStringLiteral("IdInstanciaQM=") + IdInstanciaQM};
        if (InsertSQL(lista.join(CRLF), QStringLiteral("Database"),
                      ultimo ? opciones : opciones + QStringLiteral(",Silenciosa")))
            return QString::number(id);
    }
    return QStringLiteral("Error");
}

// Gives the typed names of a statement their values, separated by "|" in the order of the names.
// With "7|Ana", "Codigo = :#Codigo AND Nombre = :$Nombre" becomes "Codigo = :vkp0 AND Nombre =
// :vkp1", holding the integer 7 and the text Ana. The query's SQL is rewritten, so a second call
// finds no typed names: the original statement must be set again first.
void TModuloDatos::AsignaParametrosQuery(TQZLQuery* Query, const QString& Valores)
{
    const QStringList sin = SplitLines(GetParametrosSentenciaSQL(Query->SQL.Text(), QString()));
    const QStringList con = SplitLines(GetParametrosSentenciaSQL(Query->SQL.Text(), QStringLiteral("ConValoresPorDefecto")));
    QString sql = Query->SQL.Text();
    // The default in parentheses is cut from the statement, ":&Fecha(HOY)" to ":&Fecha"; otherwise
    // it would remain as text behind the parameter.
    for (const QString& c : con)
        if (c.contains(QLatin1Char('(')))
            sql.replace(c, c.section(QLatin1Char('('), 0, 0));
    // The values go by position, as the statement names its parameters: each
    // typed name becomes a parameter of its own (its type character is no
    // part of a name the database layer reads).
    static const QRegularExpression nombre(QStringLiteral("^[$#&]\\w+"));
    QStringList piezas = sql.split(QLatin1Char(':'));
    const QStringList valores = Valores.split(QLatin1Char('|'));
    QList<std::pair<QString, QVariant>> parametros;
    int k = 0;
    // The pieces are walked as the scanner walks them, so that the values
    // keep their positions.
    for (int i = 0; i < piezas.size(); ++i) {
        if (piezas[i].isEmpty())
            break;
        const QChar tipo = piezas[i].at(0);
        if (!QStringLiteral("$#&*").contains(tipo))
            continue;
        // With fewer values than names, the missing ones are empty texts.
        const QString v = valores.value(k);
        // The counter moves on before the test below, so a name marked "*" uses up its value
        // though it becomes no parameter.
        const QString propio = QStringLiteral("vkp%1").arg(k++);
        // A mark at the very start has no colon to make it a parameter.
        if (tipo == QLatin1Char('*') || i == 0)
            continue;
        piezas[i].replace(nombre, propio);
        QVariant valor;
        if (tipo == QLatin1Char('$')) {
            valor = v;
        } else if (tipo == QLatin1Char('#')) {
            // A whole number stays an integer. Anything else has its comma turned into a point, so
            // "12,5" gives 12.5, and a text that is no number gives 0.
            bool entero = false;
            const int n = v.trimmed().toInt(&entero);
            valor = entero ? QVariant(n) : QVariant(QString(v).replace(QLatin1Char(','), QLatin1Char('.')).toDouble());
        } else {
            // Only "&" is left at this point, which marks a date.
            valor = StrToDateTime(v).toQDateTime();
        }
        parametros.append({propio, valor});
    }
    Query->SQL.SetText(piezas.join(QLatin1Char(':')));
    // The old parameters are dropped and new ones read from the rewritten statement. Values can be
    // set only after that, because parsing is what creates the parameters.
    Query->Parameters().Clear();
    Query->Parameters().ParseSQL(Query->SQL.Text());
    for (const auto& [n, valor] : parametros)
        if (TParameter* p = Query->Parameters().FindParam(n))
            p->Value = valor;
}

// The user whose rights a user shares (the profile), or the user itself.
QString perfilDeUsuario(const QString& CodUsuario)
{
    const QString perfil = TModuloDatos::EjecutarSentenciaSQL(
        QStringLiteral("SELECT CodigoUsuarioPerfil FROM USUARIO WHERE Codigo = ") + db::QuoteSqlString(CodUsuario),
        QStringLiteral("DatabaseGeneral"), QStringLiteral("Silenciosa"));
    // An empty answer means the user has no profile. That and a failed read both fall back to the
    // user's own code.
    return perfil.isEmpty() || perfil.startsWith(QLatin1String("Error.")) ? CodUsuario : perfil;
}

// Returns the descriptions of the stored formats of one type, one per line, limited to those the
// program contains and the user may use. A failed query gives an empty text.
QString TModuloDatos::GetFormatosPersonalizados(const QString& CodUsuario, const QString& Aplicacion, const QString& Tipo)
{
    const QString clase = Tipo == QLatin1String("ConsultasSQL") ? QStringLiteral("SQL") : Tipo;
    TQZLQuery q(fGENEINIC);
    q.SQL.SetText(QStringLiteral("SELECT Descripcion, Instrucciones FROM FILTRO   WHERE NombreTabla = ")
                  + db::QuoteSqlString(clase) + QStringLiteral("  ORDER BY Descripcion"));
    if (!EjecutarQuery(&q, QStringLiteral("Open")))
        return QString();
    const QString perfil = perfilDeUsuario(CodUsuario);
    QString out;
    for (q.First(); !q.Eof(); q.Next()) {
        const QString descripcion = q.FieldByName(QStringLiteral("Descripcion"))->AsString();
        // With neither user nor program given, every description of the type is listed without
        // looking at its instructions.
        if (CodUsuario.isEmpty() && Aplicacion.isEmpty()) {
            out += descripcion + CRLF;
            continue;
        }
        const QString instrucciones = q.FieldByName(QStringLiteral("Instrucciones"))->AsString();
        const QStringList contenedoras =
            GetValorTexto(QStringLiteral("AplicacionesContenedoras"), instrucciones).split(QLatin1Char(','));
        bool enPrograma = false;
        // One matching program is enough. If a user is given but Aplicacion is empty, nothing
        // matches and the list stays empty.
        for (const QString& a : Aplicacion.split(QLatin1Char(',')))
            enPrograma = enPrograma || (!a.trimmed().isEmpty() && contenedoras.contains(a.trimmed()));
        const QString autorizados = GetValorTexto(QStringLiteral("UsuariosAutorizados"), instrucciones);
        // A format that names no authorised users is open to everyone. Otherwise the list is
        // compared with the profile's code, which is the user's own only when there is no profile.
        if (enPrograma && (autorizados.isEmpty() || autorizados.split(QLatin1Char(',')).contains(perfil)))
            out += descripcion + CRLF;
    }
    return out;
}
