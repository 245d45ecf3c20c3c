/*
 * Edits the text of an SQL console, tells whether it is a query, keeps named statements in the
 * FILTRO table, asks for variable values before a run, and turns results into messages or chart
 * text. The insertion functions return a new text and write at the end of its last line; tables
 * get aliases by position, and the comma left after a field is taken back by the next operator or
 * command. A stored statement is saved by handing back both the new pair of texts and the pair
 * first read, so LeerSentenciaConsola comes before GuardarSentenciaConsola.
 */
#include "genew/consola/ConsolaSQL.h"

#include "components/QZLDatabase.h"
#include "components/QZLQuery.h"
#include "genew/datamodule/SentenciasSQL.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/framework/Mensajes.h"
#include "genew/framework/TfGENEINIC.h"
#include "genew/helpers/Textos.h"
#include "genew/helpers/TextosSQL.h"
#include "genew/informes/EjecucionInforme.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Numbers.h"
#include "platform/core/StringList.h"
#include "platform/core/TDateTime.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/db/DbError.h"
#include "platform/db/SqlTranslator.h"

#include <QRegularExpression>
#include <QHash>

#include <algorithm>

// InsertarComandoConsola recognises some of these entries by their exact text. The aggregates must
// keep the space inside "( )", because that is the place where the field is put.
const QStringList ComandosConsolaSQL = {
    QStringLiteral("SELECT"),   QStringLiteral("DISTINCT"),        QStringLiteral("FROM"),       QStringLiteral("WHERE"),
    QStringLiteral("GROUP BY"), QStringLiteral("HAVING"),          QStringLiteral("ORDER BY"),   QStringLiteral("DESCENDING"),
    QStringLiteral("JOIN"),     QStringLiteral("ON"),              QStringLiteral("AND"),        QStringLiteral("OR"),
    QStringLiteral("NOT"),      QStringLiteral("LIKE"),            QStringLiteral("IS NULL"),    QStringLiteral("IS NOT NULL"),
    QStringLiteral("BETWEEN ... AND"), QStringLiteral("ALL"),      QStringLiteral("ANY"),        QStringLiteral("SOME"),
    QStringLiteral("EXISTS"),   QStringLiteral("SINGULAR"),        QStringLiteral("AVG( )"),     QStringLiteral("COUNT( )"),
    QStringLiteral("MIN( )"),   QStringLiteral("MAX( )"),          QStringLiteral("SUM( )")};

const QStringList OperadoresConsolaSQL = {QStringLiteral("="), QStringLiteral(">"), QStringLiteral("<"),
                                          QStringLiteral(">="), QStringLiteral("<="), QStringLiteral("<>"),
                                          QStringLiteral("+"), QStringLiteral("-"), QStringLiteral("*"),
                                          QStringLiteral("/")};

namespace {

// Value of NombreTabla that marks the console's rows in FILTRO. Each statement here on that table
// filters or writes by it, so rows of other kinds stay untouched.
const QString kTipoSQL = QStringLiteral("SQL");

// Splitting gives at least one element even for an empty text, which is why the callers can use
// last() without a check.
QStringList lineas(const QString& Texto) { return Texto.split(QLatin1Char('\n')); }
QString unir(const QStringList& l) { return l.join(QLatin1Char('\n')); }

// Drops the comma of a trailing ", " and keeps the space, so "T1.Nombre, " becomes "T1.Nombre "
// and the next word is still separated. A comma that is the very last character is left alone.
void quitarComa(QString& l)
{
    if (l.size() >= 2 && l.at(l.size() - 2) == QLatin1Char(','))
        l.remove(l.size() - 2, 1);
}

// The same position must be passed for a table and for its fields: position 2 gives T2 both in the
// FROM list and before a field name.
QString alias(int PosicionTabla) { return QLatin1Char('T') + QString::number(PosicionTabla); }

// The lines of the statement with its values, names and comments blanked
// out, line for line: where its own ORDER BY stands.
QStringList lineasPropias(const QString& Texto) { return lineas(OcultarTramosSQL(Texto)); }

}  // namespace

// Adds the table, its alias and a space, so "FROM " with CLIENTES in position 1 becomes "FROM
// CLIENTES T1 ". No comma is written between tables.
QString InsertarTablaConsola(const QString& Texto, const QString& Tabla, int PosicionTabla)
{
    QStringList l = lineas(Texto);
    l.last() += Tabla + QLatin1Char(' ') + alias(PosicionTabla) + QLatin1Char(' ');
    return unir(l);
}

// Leaves ", " after the field so that another one can follow directly; whatever ends the list has
// to remove that comma.
QString InsertarCampoConsola(const QString& Texto, int PosicionTabla, const QString& Campo)
{
    QStringList l = lineas(Texto);
    l.last() += alias(PosicionTabla) + QLatin1Char('.') + Campo + QStringLiteral(", ");
    return unir(l);
}

// An operator continues the expression of the last field, so the comma goes first: "T1.Importe, "
// with ">" becomes "T1.Importe > ".
QString InsertarOperadorConsola(const QString& Texto, const QString& Operador)
{
    QStringList l = lineas(Texto);
    quitarComa(l.last());
    l.last() += Operador + QLatin1Char(' ');
    return unir(l);
}

// Handles three kinds of command: clauses that open a new line, aggregates that wrap the given
// field, and the rest, which continue the last line. PosicionTabla and Campo count only for the
// aggregates.
QString InsertarComandoConsola(const QString& Texto, const QString& Comando, int PosicionTabla, const QString& Campo)
{
    QStringList l = lineas(Texto);
    static const QStringList linea = {QStringLiteral("FROM"), QStringLiteral("WHERE"), QStringLiteral("ON"),
                                      QStringLiteral("ORDER BY"), QStringLiteral("GROUP BY")};
    static const QStringList agregados = {QStringLiteral("AVG( )"), QStringLiteral("SUM( )"), QStringLiteral("COUNT( )"),
                                          QStringLiteral("MAX( )"), QStringLiteral("MIN( )")};
    if (linea.contains(Comando)) {
        // The comma is removed before the new line is added, since afterwards last() would be the
        // new line and the field list would keep its comma.
        quitarComa(l.last());
        l << QStringLiteral("    ") + Comando + QLatin1Char(' ');
    } else if (agregados.contains(Comando)) {
        // An aggregate is an item of the field list, so it ends in ", " like a plain field and
        // does not remove the comma before it.
        l.last() += Comando + QStringLiteral(", ");
        // Fills the empty brackets just added: SUM( ) with position 2 and Importe gives
        // "SUM(T2.Importe), ".
        l.last().replace(QStringLiteral("( )"), QLatin1Char('(') + alias(PosicionTabla) + QLatin1Char('.') + Campo + QLatin1Char(')'));
    } else {
        quitarComa(l.last());
        l.last() += Comando + QLatin1Char(' ');
    }
    return unir(l);
}

// Only the last line is looked at, so a comma followed by a line break stays.
QString QuitarComaFinalConsola(const QString& Texto)
{
    QStringList l = lineas(Texto);
    quitarComa(l.last());
    return unir(l);
}

// Sets the sort order of the statement: a line that holds ORDER BY is replaced, and without one
// the order is added at the end.
QString OrdenarPorConsola(const QString& Texto, const QString& Campo)
{
    QStringList l = lineas(Texto);
    // The search runs on the blanked copy and the edit on the real text, so an ORDER BY inside a
    // quoted value or a comment is not taken for the clause. Both lists must have the same number
    // of lines, as they share the index.
    const QStringList propias = lineasPropias(Texto);
    bool hay = false;
    for (int i = 0; i < l.size(); ++i)
        if (propias[i].contains(QLatin1String("ORDER BY"))) {
            // The whole line is rewritten, so the former fields and direction of the order go with
            // it.
            l[i] = QStringLiteral("ORDER BY ") + Campo;
            hay = true;
        }
    if (!hay) {
        // A memo ending in a line break has an empty last line: the order goes there.
        if (l.last().isEmpty() && l.size() > 1)
            l.last() = QStringLiteral("ORDER BY ") + Campo;
        else
            l << QStringLiteral("ORDER BY ") + Campo;
    }
    return unir(l);
}

// Takes out the first line with an ORDER BY of the statement's own, found as in OrdenarPorConsola;
// a text without one comes back unchanged.
QString QuitarOrdenadoPorConsola(const QString& Texto)
{
    QStringList l = lineas(Texto);
    const QStringList propias = lineasPropias(Texto);
    for (int i = 0; i < l.size(); ++i)
        if (propias[i].contains(QLatin1String("ORDER BY"))) {
            // Removing a line shifts the later ones against the blanked copy, so the loop must
            // stop here.
            l.removeAt(i);
            break;
        }
    return unir(l);
}

// Judges by the first line alone, in any letter case and without trimming: a blank first line or a
// leading space makes the answer false.
bool EsConsultaConsola(const QString& Texto)
{
    QString primera = Texto.section(QLatin1Char('\n'), 0, 0);
    if (primera.endsWith(QLatin1Char('\r')))
        primera.chop(1);
    primera = primera.toUpper();
    return primera.startsWith(QLatin1String("SELECT")) || primera.startsWith(QLatin1String("WITH"));
}

// Picks the message for a text that was not accepted as a query, telling a misspelt first word
// from a real statement of another kind.
QString MotivoNoConsulta(const QString& Texto)
{
    QString primera = Texto.section(QLatin1Char('\n'), 0, 0).trimmed();
    static const QRegularExpression palabra(QStringLiteral("^[A-Za-z_]+"));
    const QString verbo = palabra.match(primera).captured(0).toUpper();
    static const QStringList sentencias = {
        QStringLiteral("INSERT"), QStringLiteral("UPDATE"),   QStringLiteral("DELETE"),  QStringLiteral("MERGE"),
        QStringLiteral("CREATE"), QStringLiteral("ALTER"),    QStringLiteral("DROP"),    QStringLiteral("TRUNCATE"),
        QStringLiteral("EXEC"),   QStringLiteral("EXECUTE"),  QStringLiteral("GRANT"),   QStringLiteral("REVOKE"),
        QStringLiteral("DECLARE"), QStringLiteral("SET"),     QStringLiteral("BEGIN"),   QStringLiteral("USE"),
        QStringLiteral("IF"),     QStringLiteral("WHILE"),    QStringLiteral("BACKUP"),  QStringLiteral("RESTORE"),
        QStringLiteral("DBCC"),   QStringLiteral("SELECT"),   QStringLiteral("WITH")};
    // "SELEC * FROM X" gives SELEC, which is not in the list, so the message quotes the word as
    // typed. When the line does not begin with a letter or underscore, verbo is empty and the
    // general message below is used.
    if (!verbo.isEmpty() && !sentencias.contains(verbo))
        return QStringLiteral("¡La sentencia SQL no se ha ejecutado! «") + primera.left(verbo.size()) +
               QStringLiteral("» no es una palabra de SQL: una consulta empieza por SELECT o WITH en su primera línea.");
    return QStringLiteral("¡La sentencia SQL no es una consulta y no se ha ejecutado! Para cambiar datos pulse el botón "
                          "«Editar» (Activar/Desactivar Modificación de Datos) y vuelva a ejecutarla.");
}

// A plain search over the whole text, so the name also counts inside a quoted value, a comment or
// a longer name.
bool NombraRegistroAccesos(const QString& Texto) { return Texto.toUpper().contains(QLatin1String("REGACCES")); }

// Reads the comma-separated users in the instructions and compares them trimmed and without regard
// to case: "ANA, LUIS" admits "luis" and refuses "EVA".
bool AccesoSentenciaConsola(const QString& Instrucciones, const QString& CodUsuario)
{
    const QStringList lista =
        GetValorTexto(QStringLiteral("UsuariosAutorizados"), Instrucciones).split(QLatin1Char(','), Qt::SkipEmptyParts);
    bool alguno = false;
    for (const QString& u : lista) {
        if (u.trimmed().isEmpty())
            continue;
        // Set only for a name that is not blank, so a list such as " , " counts as no list.
        alguno = true;
        if (u.trimmed().compare(CodUsuario, Qt::CaseInsensitive) == 0)
            return true;
    }
    // Without any name the statement is open to every user; with names, reaching this point means
    // that none matched.
    return !alguno;
}

// Lists the stored descriptions in order, keeping those that ModuloDatos authorises for the user.
// Without ModuloDatos the list is empty.
QStringList SentenciasVisiblesConsola(const QString& CodUsuario)
{
    const db::Result r =
        bd::Filas(QStringLiteral("SELECT Descripcion FROM FILTRO   WHERE NombreTabla = ?  ORDER BY Descripcion"), {kTipoSQL});
    QStringList out;
    for (const auto& fila : r.rows) {
        const QString d = bd::TextoDe(fila.value(0));
        if (ModuloDatos && ModuloDatos->EsConsultaSQLAutorizada(d, CodUsuario))
            out << d;
    }
    return out;
}

// Applies "name=value" changes to the instructions and leaves the other lines as they are. With
// "A=1" and "B=2" stored, the changes "b=" and "C=3" leave "A=1" and "C=3".
QString FusionarInstruccionesConsola(const QString& Instrucciones, const QStringList& Cambios)
{
    QStringList l = SplitLines(Instrucciones);
    // Blank lines at the end are dropped first, or an added name would land after them.
    while (!l.isEmpty() && l.last().isEmpty())
        l.removeLast();
    for (const QString& c : Cambios) {
        // The first "=" separates name and value, so a value may itself contain "="; a change
        // without one is skipped.
        const int igual = c.indexOf(QLatin1Char('='));
        if (igual < 0)
            continue;
        const QString nombre = c.left(igual);
        const QString valor = c.mid(igual + 1);
        int i = 0;
        // Names are compared in any letter case; i ends at l.size() when the name is not there
        // yet.
        while (i < l.size() && l[i].section(QLatin1Char('='), 0, 0).compare(nombre, Qt::CaseInsensitive) != 0)
            ++i;
        // An empty value removes the entry, and does nothing if it was not there.
        if (valor.isEmpty()) {
            if (i < l.size())
                l.removeAt(i);
        } else if (i < l.size()) {
            l[i] = nombre + QLatin1Char('=') + valor;
        } else {
            l << nombre + QLatin1Char('=') + valor;
        }
    }
    // Text that is not empty ends in a line break; when all entries are gone the result is empty,
    // not a lone break.
    return l.isEmpty() ? QString() : l.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

// Brings mixed line breaks to CRLF for storage. The pairs are reduced to a single character first;
// otherwise each CRLF would turn into two breaks.
QString FiltroGuardadoConsola(const QString& Texto)
{
    QString t = Texto;
    t.replace(CRLF, QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t.replace(QLatin1Char('\n'), CRLF);
}

// Returns no value when the description is not stored, which differs from a stored statement with
// empty texts. Keep the result unchanged while editing: GuardarSentenciaConsola compares against
// it.
std::optional<TSentenciaConsola> LeerSentenciaConsola(const QString& Descripcion)
{
    const db::Result r = bd::Filas(
        QStringLiteral("SELECT Filtro, Instrucciones FROM FILTRO   WHERE NombreTabla = ?    AND Descripcion = ?"),
        {kTipoSQL, Descripcion});
    if (r.rows.empty())
        return std::nullopt;
    return TSentenciaConsola{bd::TextoDe(r.rows[0].value(0)), bd::TextoDe(r.rows[0].value(1))};
}

// Leida must hold the texts as they were read, not the edited ones. True means that exactly one
// row was written; otherwise the user has already been warned.
bool GuardarSentenciaConsola(const QString& Descripcion, const TSentenciaConsola& Nueva, const TSentenciaConsola& Leida)
{
    // The row is written only as it was read: a change made meanwhile by
    // another user is not overwritten.
    qint64 filas = 0;
    try {
        // The old texts are part of the condition, so a row changed or deleted since the reading
        // matches nothing. COALESCE lets a NULL column match an empty text, as "=" never matches
        // NULL.
        filas = bd::Ejecutar(QStringLiteral("UPDATE FILTRO SET Filtro = ?, Instrucciones = ?   WHERE NombreTabla = ?    AND "
                                            "Descripcion = ?    AND COALESCE(Filtro, '') = ?    AND "
                                            "COALESCE(Instrucciones, '') = ?"),
                             {Nueva.Filtro, Nueva.Instrucciones, kTipoSQL, Descripcion, Leida.Filtro, Leida.Instrucciones});
    } catch (const std::exception& e) {
        bd::RegistrarFallo(QStringLiteral("UPDATE FILTRO"), e);
    }
    // After a database error filas is still 0, so a failure and a conflict end in the same
    // warning; only the failure is logged.
    if (filas == 1)
        return true;
    MensajeAdvertencia(QStringLiteral("¡El registro está siendo utilizado por otro usuario!"));
    return false;
}

// Adds a new row and does not replace an existing one. If the insertion fails, the error is
// logged, the user is warned and false is returned.
bool GuardarSentenciaComoConsola(const QString& Descripcion, const TSentenciaConsola& Nueva)
{
    try {
        bd::Ejecutar(QStringLiteral("INSERT INTO FILTRO (NombreTabla, Descripcion, Filtro, Instrucciones) VALUES (?, ?, ?, ?)"),
                     {kTipoSQL, Descripcion, Nueva.Filtro, Nueva.Instrucciones});
        return true;
    } catch (const std::exception& e) {
        bd::RegistrarFallo(QStringLiteral("INSERT INTO FILTRO"), e);
    }
    MensajeAdvertencia(QStringLiteral("¡Imposible grabar el registro!"));
    return false;
}

// A failure is logged and does not reach the caller; a description that is not stored is no error.
void EliminarSentenciaConsola(const QString& Descripcion)
{
    try {
        bd::Ejecutar(QStringLiteral("DELETE FROM FILTRO   WHERE NombreTabla = ?    AND Descripcion = ?"), {kTipoSQL, Descripcion});
    } catch (const std::exception& e) {
        bd::RegistrarFallo(QStringLiteral("DELETE FROM FILTRO"), e);
    }
}

// Replaces the whole instructions of each description, without comparing what was there. An
// exception is not caught here: it reaches the caller and the remaining descriptions are not
// written.
void CopiarConfiguracionConsola(const QStringList& Descripciones, const QString& Instrucciones)
{
    for (const QString& d : Descripciones)
        bd::Ejecutar(QStringLiteral("UPDATE FILTRO SET Instrucciones = ?   WHERE NombreTabla = ?    AND Descripcion = ?"),
                     {Instrucciones, kTipoSQL, d});
}

// True only when the connected server has a database of that name and it is not one of the
// server's own. A missing connection or any failure while asking gives false.
bool EsBaseDatosInstalacion(const QString& Nombre)
{
    const QString n = Nombre.trimmed();
    if (n.isEmpty() || !fGENEINIC || !fGENEINIC->Database)
        return false;
    for (const char* servidor : {"master", "msdb", "tempdb", "model"})
        if (n.compare(QLatin1String(servidor), Qt::CaseInsensitive) == 0)
            return false;
    try {
        // The connection is opened before its handle is used for the question.
        fGENEINIC->Database->Open();
        return fGENEINIC->Database->Handle()->databaseExists(n);
    } catch (const std::exception&) {
        return false;
    }
}

// Asks the user for the statement's variables and hands the values to PrepararConsultaInforme. On
// false the query has not been prepared and must not be run.
bool PrepararVariablesConsola(TQZLQuery& Query, const QString& Sentencia)
{
    const QList<TVariableInforme> variables = VariablesInforme(Sentencia);
    QStringList valores;
    QHash<QString, QString> guardados;  // by the name up to its first "_", in any letter case
    for (const TVariableInforme& v : variables) {
        // The key is the name cut at the first "_" and at the first "(", case-folded, so "Fecha_2"
        // and "FECHA" share one value.
        const QString clave = v.Entrada.section(QLatin1Char('_'), 0, 0).section(QLatin1Char('('), 0, 0).toCaseFolded();
        QString valor;
        if (v.Entrada.contains(QLatin1Char('_'))) {
            // A name with "_" reuses the answer given to its base name instead of asking again.
            // The base must come earlier in the list; otherwise the value is empty.
            valor = guardados.value(clave);
        } else {
            QString nombre = v.Entrada;
            // The marks are taken off only for the question shown; the key is built from the entry
            // as it stands.
            nombre.remove(QLatin1Char('$')).remove(QLatin1Char('#')).remove(QLatin1Char('&'));
            valor = v.Inicial;
            MensajePregunta(QStringLiteral("Introduzca el valor para la variable ") + nombre, valor);
            // Only variables marked "&" are checked as dates. The converted date is discarded, and
            // the text as typed is what gets passed on.
            if (v.Marca == QLatin1Char('&')) {
                try {
                    StrToDateTime(valor);
                } catch (const std::exception& e) {
                    // A mistyped date is the console's error: the user types
                    // it again, the program goes on.
                    MensajeErrorVentana(ExceptionMessage(e));
                    return false;
                }
            }
        }
        guardados.insert(clave, valor);
        // One value is added for each variable, in the same order, because the two lists are
        // passed on side by side.
        valores << valor;
    }
    PrepararConsultaInforme(Query, Sentencia, variables, valores);
    return true;
}

namespace {

// Decides which columns become a chart series; a type not listed here is left out of the chart.
bool esNumerico(const TField* f)
{
    switch (f->DataType()) {
    case ftFloat:
    case ftBCD:
    case ftInteger:
    case ftSmallint:
    case ftLargeint:
        return true;
    default:
        return false;
    }
}

}  // namespace

// Logs the failure with its statement and returns a Spanish explanation for the user. Errors of
// the database layer are explained by their kind, any other exception by its own message.
QString MensajeFalloConsola(const QString& Sentencia, const std::exception& Error)
{
    const QString aviso = QStringLiteral("¡No se ha podido ejecutar la sentencia SQL! ");
    // The pointer form of the cast gives null for another type of exception instead of throwing.
    const auto* e = dynamic_cast<const db::DbError*>(&Error);
    bd::RegistrarFallo(Sentencia, Error);
    if (!e)
        return aviso + QStringLiteral("Motivo: ") + ExceptionMessage(Error);
    const QString texto = e->serverText();
    QString motivo;
    // A kind without a case would leave the reason empty after "Motivo: ", so a new kind needs one
    // here.
    switch (e->kind()) {
    case db::DbError::Syntax:
        // This kind covers several situations that only the text tells apart, so these comparisons
        // depend on the exact English wording of the messages.
        if (texto.startsWith(QLatin1String("Only one statement"))) {
            motivo = QStringLiteral("Sin la Modificación de Datos activada se ejecuta una sola consulta.");
        } else if (texto.startsWith(QLatin1String("There is no statement"))) {
            motivo = QStringLiteral("No hay ninguna sentencia que ejecutar.");
        } else if (texto == db::kNestedTooDeeplyText) {
            motivo = QStringLiteral("La sentencia está anidada a demasiada profundidad.");
        } else {
            // "Incorrect syntax near 'X'." names where the parser stopped.
            const QString cerca = texto.startsWith(QLatin1String("Incorrect syntax near"))
                                      ? texto.section(QLatin1Char('\''), 1, 1)
                                      : QString();
            motivo = QStringLiteral("La sentencia tiene un error de sintaxis") +
                     (cerca.isEmpty() ? QString() : QStringLiteral(" cerca de «") + cerca + QStringLiteral("»")) +
                     QLatin1Char('.');
        }
        break;
    case db::DbError::MissingObject:
        // Uses the object the error carries or, failing that, the first name in single quotes in
        // its text.
        motivo = QStringLiteral("No existe la tabla u objeto «") +
                 (e->object().isEmpty() ? texto.section(QLatin1Char('\''), 1, 1) : e->object()) +
                 QStringLiteral("» en esta base de datos.");
        break;
    case db::DbError::DuplicateKey:
        motivo = QStringLiteral("Ya existe un registro con la misma clave.");
        break;
    case db::DbError::LockConflict:
        motivo = QStringLiteral("Los datos están bloqueados por otro usuario; inténtelo de nuevo.");
        break;
    case db::DbError::Incompatible:
        motivo = QStringLiteral("La base de datos no admite una función, un operador o un tipo de la sentencia.");
        break;
    case db::DbError::LoginFailed:
    case db::DbError::DatabaseNotFound:
    case db::DbError::CannotConnect:
    case db::DbError::ProviderNotAvailable:
        motivo = QStringLiteral("No hay conexión con la base de datos.");
        break;
    case db::DbError::Denied:
        motivo = QStringLiteral("La sentencia lee datos a los que no tiene acceso.");
        break;
    case db::DbError::Other:
        // The texts of the SQL Server's kind that the program writes in
        // Spanish say it best; any other is the database's own.
        if (texto.startsWith(QLatin1String("This statement cannot run here")))
            motivo = QStringLiteral("Sin la Modificación de Datos activada la sentencia no puede cambiar datos.");
        else if (texto.contains(QStringLiteral("no es válido")))
            motivo = texto;
        else
            motivo = QStringLiteral("La base de datos la ha rechazado.");
        break;
    }
    return aviso + QStringLiteral("Motivo: ") + motivo;
}

// Zero and negative counts both read as no record changed; 1 takes the singular.
QString MensajeFilasCambiadasConsola(qint64 Filas)
{
    if (Filas <= 0)
        return QStringLiteral("La sentencia SQL se ha ejecutado: no ha cambiado ningún registro.");
    return QStringLiteral("La sentencia SQL se ha ejecutado: ha cambiado ") + QString::number(Filas) +
           (Filas == 1 ? QStringLiteral(" registro.") : QStringLiteral(" registros."));
}

// Returns the chart's general settings and its data, one line for each numeric column. The first
// column gives the labels. The data set's cursor is moved, and is left on the first row.
std::pair<QString, QString> TextosGraficoConsola(TDataSet& Datos, const QString& Titulo, int Valores, bool Tarta)
{
    const QString tipo = Tarta ? QStringLiteral("Tarta") : QStringLiteral("Barras");
    const QString parametros = QStringLiteral("Titulo=") + Titulo + QLatin1Char(';')
                               + (Tarta ? QStringLiteral("Medidas=400x300;") : QStringLiteral("Medidas=450x300;"))
                               + QStringLiteral("PanelControl=SI;StatusBar=SI;Leyenda=SI;");
    static const QStringList colores = {QStringLiteral("Rojo"), QStringLiteral("Verde"), QStringLiteral("Azul"),
                                        QStringLiteral("Amarillo"), QStringLiteral("Magenta")};
    QString datos;
    int serie = 0;
    // Column 0 is skipped as the label column, unless it is the only one; then it serves as both
    // label and value.
    for (int c = Datos.FieldCount() > 1 ? 1 : 0; c < Datos.FieldCount(); ++c) {
        TField* campo = Datos.Fields(c);
        if (!esNumerico(campo))
            continue;
        QString valores;
        // Each column walks all the rows, so the cursor goes back to the start for each series.
        Datos.First();
        // Takes the first Valores rows as "number:value:label:/". With Valores 2 and rows A 10, B
        // 20, C 5, D 7 the result is "1:10:A:/2:20:B:/", and C and D are left for the sum.
        for (int n = 1; n <= Valores && !Datos.Eof(); ++n) {
            valores += QString::number(n) + QLatin1Char(':') + campo->AsString() + QLatin1Char(':')
                       + Datos.Fields(0)->AsString() + QStringLiteral(":/");
            Datos.Next();
        }
        // Goes on from the row where the loop above stopped, so no row is counted twice. In that
        // example resto is 12 and adds "3:12:Otros:/".
        double resto = 0;
        for (; !Datos.Eof(); Datos.Next())
            resto += campo->AsFloat();
        // No "Otros" point is written when no rows are left or when their sum is zero.
        if (resto != 0)
            valores += QString::number(Valores + 1) + QLatin1Char(':') + FloatToStr(resto) + QStringLiteral(":Otros:/");
        // Pie series take their colours in order, and from the fifth on they all use the last one;
        // bars leave the colour empty. serie counts only numeric columns, so skipped ones use up
        // no colour.
        datos += QStringLiteral("Titulo=") + campo->FieldName() + QStringLiteral(";Tipo=") + tipo + QLatin1Char(';')
                 + (Tarta ? QStringLiteral("Color=") + colores[std::min(serie, int(colores.size()) - 1)] + QLatin1Char(';')
                          : QStringLiteral("Color=;Marcas=SI;"))
                 + QStringLiteral("IncluirEnLeyenda=SI;Valores=") + valores + QStringLiteral("\r\n");
        ++serie;
    }
    Datos.First();
    return {parametros, datos};
}
