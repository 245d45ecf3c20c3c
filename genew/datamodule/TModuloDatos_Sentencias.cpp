// SQL statements with text results: the one call through which the program
// runs a statement given as text and reads its rows back as text.
#include "components/RegistroConexiones.h"
#include "components/QZLDatabase.h"
#include "components/QZLQuery.h"
#include "genew/datamodule/SentenciasSQL.h"
#include "genew/datamodule/TModuloDatos.h"
#include "platform/core/Exceptions.h"
#include "genew/framework/Mensajes.h"
#include "genew/helpers/TextosSQL.h"
#include "genew/helpers/Textos.h"
#include "genew/framework/RutinasGenerales.h"
#include "genew/framework/TfGENEINIC.h"
#include "platform/db/Connection.h"

#include <optional>

namespace {



// The value of a valued option ("Name=value", up to the next comma).
QString valorOpcion(const QString& opciones, const QString& nombre)
{
    // The search is for the name with its "=" and is case sensitive. An absent option gives an
    // empty text, which the callers read as "keep the default".
    const int p = opciones.indexOf(nombre + QLatin1Char('='));
    if (p < 0)
        return QString();
    // The value ends at the next comma, so a comma can never be part of it: in
    // "Silenciosa,DelimitadorStd=;,PuntoDecimal" the option DelimitadorStd gives ";".
    return opciones.mid(p + nombre.size() + 1).section(QLatin1Char(','), 0, 0);
}

// The connection name of a statement, as the query component looks it up:
// the database the name stands for.
QString nombreConexion(const QString& nombre) { return RegistroConexiones().NombreBaseDatos(nombre); }

// How the rows are written as text, read once from the options of a call. The initial values are
// those of a call without options: "|" between fields and a blank for each line break inside a
// memo.
struct Formato {
    QString delimitador = QStringLiteral("|");
    QString crlfMemo = QStringLiteral(" ");
    bool puntoDecimal = false;
    bool rowguidOFF = false;
    bool formatoINI = false;
    bool fieldNames = false;
    bool ultimoCRLF = false;

    explicit Formato(const QString& opciones)
    {
        // An empty value counts as no value, so "DelimitadorStd=" leaves "|" in place; a call
        // cannot ask for fields with nothing between them.
        const QString d = valorOpcion(opciones, QStringLiteral("DelimitadorStd"));
        if (!d.isEmpty())
            delimitador = d;
        const QString m = valorOpcion(opciones, QStringLiteral("DelimitadorCRLFMemo"));
        if (!m.isEmpty())
            crlfMemo = m;
        // The switches carry no value: their name appearing anywhere in the options turns them on,
        // with the same upper and lower case. A new option must therefore not contain the name of
        // one of these.
        puntoDecimal = opciones.contains(QLatin1String("PuntoDecimal"));
        rowguidOFF = opciones.contains(QLatin1String("rowguidOFF"));
        formatoINI = opciones.contains(QLatin1String("FormatoINI"));
        fieldNames = opciones.contains(QLatin1String("FieldNamesON"));
        ultimoCRLF = opciones.contains(QLatin1String("NoEliminarUltimoCRLF"));
    }
};

bool esRowguid(const TField* f) { return f->FieldName().compare(QLatin1String("rowguid"), Qt::CaseInsensitive) == 0; }

// The rows of an open dataset as the result text.
QString textoResultado(TDataSet& q, const Formato& fmt)
{
    // The field objects are collected once and read again on each row, since moving the dataset
    // changes their values and not the objects.
    const int n = q.FieldCount();
    QList<TField*> campos;
    for (int i = 0; i < n; ++i)
        campos << q.Fields(i);
    QString out;
    bool hayFilas = false;
    for (q.First(); !q.Eof(); q.Next()) {
        // The heading waits for the first row, so a query without rows gives an empty text even
        // with FieldNamesON, and callers can still test for empty.
        if (!hayFilas && fmt.fieldNames) {
            QStringList nombres;
            for (TField* f : campos)
                if (!(fmt.rowguidOFF && esRowguid(f)))
                    nombres << f->FieldName();
            out += nombres.join(fmt.delimitador) + CRLF;
        }
        hayFilas = true;
        // A single column goes out exactly as displayed, one value per line; the memo, decimal and
        // rowguid handling below is for the general case. FormatoINI needs the field name, so it
        // takes the long way even with one column.
        if (n == 1 && !fmt.formatoINI) {
            out += campos[0]->DisplayText() + CRLF;
            continue;
        }
        QString linea;
        bool primero = true;
        for (TField* f : campos) {
            const bool rowguid = esRowguid(f);
            if (rowguid && fmt.rowguidOFF)
                continue;
            QString valor;
            // A rowguid that is not left out keeps its place with an empty value, so the other
            // columns hold their positions: the row (1, guid, A) gives "1||A", and "1|A" with
            // rowguidOFF.
            if (!rowguid) {
                // Rows are separated by CRLF, so a line break inside a memo would read as a new
                // row; it is replaced by crlfMemo, a blank unless the options say otherwise.
                if (f->DataType() == ftMemo || f->DataType() == ftWideMemo) {
                    valor = f->AsString();
                    valor.replace(CRLF, fmt.crlfMemo);
                } else {
                    valor = f->DisplayText();
                    // Only ftFloat fields are touched: a displayed "12,5" becomes "12.5", while a
                    // comma in a text field stays as it is.
                    if (fmt.puntoDecimal && f->DataType() == ftFloat)
                        valor.replace(QLatin1Char(','), QLatin1Char('.'));
                }
            }
            // The separator depends on the flag and not on whether the line is still empty,
            // because a first value may be empty itself: the values "" and "X" must give "|X" and
            // not "X".
            if (!primero)
                linea += fmt.formatoINI ? QStringLiteral("·") : fmt.delimitador;
            primero = false;
            linea += fmt.formatoINI ? f->FieldName() + QLatin1Char('=') + valor : valor;
        }
        out += linea + CRLF;
    }
    // Just the break after the last row goes, the two characters of CRLF: rows 1 and 2 give "1",
    // CRLF, "2". One row with a single empty value thus ends as an empty text, the same as no
    // rows, unless NoEliminarUltimoCRLF keeps the break.
    if (!fmt.ultimoCRLF && out.endsWith(CRLF))
        out.chop(2);
    return out;
}

// The statement as the query runs it: empty-text comparisons widened to
// nulls, "= NULL" read as IS NULL for queries; among the statement's own
// words only, so a value or a comment that holds them goes as written.
QString sentenciaNormalizada(const QString& sentencia, const QString& opciones, bool consulta)
{
    QString sql = sentencia;
    const bool xml = opciones.contains(QLatin1String("XML"));
    // With the XML option the double quotes are hidden while NormalizarVaciosSQL works, so an
    // empty attribute such as a="" is not taken for a comparison with an empty text. They come
    // back right after it, before the null replacements.
    if (xml)
        sql.replace(QLatin1Char('"'), QStringLiteral("_DOBLESCOMILLAS_"));
    sql = NormalizarVaciosSQL(sql);
    if (xml)
        sql.replace(QStringLiteral("_DOBLESCOMILLAS_"), QStringLiteral("\""));
    // Only a query may have "= NULL" rewritten. In "UPDATE T SET A = NULL" the same words are an
    // assignment, and IS NULL there would break the statement.
    if (consulta) {
        const QString esNulo = QStringLiteral(" IS NULL ");
        // Both spellings are covered, with and without the blank. The replacement brings its own
        // blanks so that it cannot join its neighbours: "A=NULL AND" becomes "A IS NULL  AND".
        sql = ReemplazarEnSentenciaSQL(sql, QStringLiteral("=NULL"), esNulo);
        sql = ReemplazarEnSentenciaSQL(sql, QStringLiteral("= NULL"), esNulo);
        // ForzarNULL goes further and reads a comparison with an empty text as a test for null
        // alone. It runs after NormalizarVaciosSQL, so it acts on what that step left in this
        // form.
        if (opciones.contains(QLatin1String("ForzarNULL"))) {
            sql = ReemplazarEnSentenciaSQL(sql, QStringLiteral(" = ''"), esNulo);
            sql = ReemplazarEnSentenciaSQL(sql, QStringLiteral(" = \"\""), esNulo);
        }
    }
    return sql;
}

}  // namespace

// Failures while running the statement or reading its rows come back as a text that starts with
// "Error", not as an exception, so a caller must look at the result. A statement without rows
// gives an empty text when it succeeds, as does a query that finds nothing.
QString TModuloDatos::EjecutarSentenciaSQL(const QString& SentenciaSQL, const QString& NombreDatabase,
                                           const QString& Opciones)
{
    if (SentenciaSQL.isEmpty())
        return QString();
    const QString errorEjecucion = QStringLiteral("Error. No es posible ejecutar la sentencia SQL. Motivo: ");
    if (!fGENEINIC)
        return errorEjecucion + QStringLiteral("no hay conexión con la base de datos.");
    const bool silenciosa = Opciones.contains(QLatin1String("Silenciosa"));
    // The Query option makes the statement count as a query whatever its first word, for those
    // whose beginning does not show that they return rows. It also brings in the null rewriting
    // that is kept for queries.
    const QString palabra =
        Opciones.contains(QLatin1String("Query")) ? QStringLiteral("Query") : PrimeraPalabraSQL(SentenciaSQL);
    const bool consulta =
        palabra == QLatin1String("SELECT") || palabra == QLatin1String("WITH") || palabra == QLatin1String("Query");
    const bool exec = palabra == QLatin1String("EXEC");

    TQZLQuery q(fGENEINIC);
    q.SetDatabaseName(nombreConexion(NombreDatabase));
    const QString sql = sentenciaNormalizada(SentenciaSQL, Opciones, consulta);
    q.SQL.SetText(sql);
    // A procedure runs once: opened, its rows (if any) are read below.
    auto ejecutar = [&] {
        // An EXEC is opened like a query because it may return rows; any other statement that is
        // not a query is just executed.
        if (consulta || exec)
            q.Open();
        else
            q.ExecSQL();
    };
    try {
        ejecutar();
    } catch (const std::exception& e) {
        const QString motivo = ExceptionMessage(e);
        bool creadas = false;
        // A missing table is the one failure that earns a second try, after creating it. EXEC is
        // excluded because running a procedure again could repeat the work it did before failing,
        // and "No Crear Tabla" lets the caller decline.
        if (!Opciones.contains(QLatin1String("No Crear Tabla")) && !exec && EsErrorTablaInexistente(motivo)) {
            // A creation that fails in any way leaves the statement failed,
            // reported below as any other failure.
            try {
                creadas = CreacionTablasSentenciaSQL(sql, q.DatabaseName());
            } catch (const std::exception&) {
                creadas = false;
            }
        }
        if (!creadas) {
            fGENEINIC->MarcarTransaccionFallida();
            const QString resultado = errorEjecucion + motivo;
            // Silenciosa replaces the messages on screen with a record of the failure; the
            // returned text is the same in both cases.
            if (!silenciosa) {
                MensajeAdvertencia(resultado);
                fGENEINIC->ShowMessage(QStringLiteral("Hay un error en la siguiente Sentencia SQL: ") + CRLF + sql);
            } else {
                bd::RegistrarFallo(sql, motivo);
            }
            return resultado;
        }
        try {
            // The failed attempt may have left the query open, so it is closed before running
            // again. This second attempt is the last: its failure is reported and no more tables
            // are created.
            q.Close();
            ejecutar();
        } catch (const std::exception& e2) {
            fGENEINIC->MarcarTransaccionFallida();
            const QString resultado = QStringLiteral("Error. ¡Se ha producido un error en la Sentencia SQL!. Motivo: ")
                                      + ExceptionMessage(e2);
            if (!silenciosa) {
                fGENEINIC->ShowMessage(QStringLiteral("La siguiente sentencia SQL es errónea:") + CRLF + SentenciaSQL);
                MensajeError(resultado);
            } else {
                bd::RegistrarFallo(SentenciaSQL, e2);
            }
            return resultado;
        }
    }
    if (!consulta && !exec)
        return QString();
    try {
        // A procedure may finish without a result set and leave the query inactive; that counts as
        // success with an empty text. Reading stays inside the try because fetching rows can fail
        // after a correct opening.
        return q.Active() ? textoResultado(q, Formato(Opciones)) : QString();
    } catch (const std::exception& e) {
        const QString resultado =
            QStringLiteral("Error. ¡Se ha producido un error en la Sentencia SQL!. Motivo: ") + ExceptionMessage(e);
        if (!silenciosa) {
            fGENEINIC->ShowMessage(QStringLiteral("La siguiente sentencia SQL es errónea:") + CRLF + SentenciaSQL);
            MensajeError(resultado);
        }
        return resultado;
    }
}

QString TModuloDatos::EjecutarSentenciaSQLBuffer(const QString& SentenciaSQL, TStringList& Buffer,
                                                 const QString& NombreDatabase, const QString& Opciones)
{
    // Buffering is turned on either for the whole program, in ModuloDatos, or for this call by its
    // option; otherwise the list is neither read nor written.
    if (!(ModuloDatos && ModuloDatos->BufferActivado) && !Opciones.contains(QLatin1String("BufferActivado")))
        return EjecutarSentenciaSQL(SentenciaSQL, NombreDatabase, Opciones);
    // The entry is dropped before the search, since deleting afterwards would shift the index
    // found. Each call removes at most one, which is enough because each call adds at most one.
    if (Buffer.Count() > 20000)
        Buffer.Delete(0);
    // Entries are held as "key=value" and split at the "=", so those of the statement are masked:
    // "WHERE A=1" is kept as "WHERE A$IGUAL$1". The database name goes in front, so the same
    // statement on two databases has two entries.
    QString clave = NombreDatabase + SentenciaSQL;
    clave.replace(QLatin1Char('='), QStringLiteral("$IGUAL$"));
    const int i = Buffer.IndexOfName(clave);
    if (i < 0) {
        const QString resultado = EjecutarSentenciaSQL(SentenciaSQL, NombreDatabase, Opciones);
        // An empty result is stored under a word of its own, so that a query known to return
        // nothing is still found in the list and is not run again.
        QString guardado = resultado.isEmpty() ? QStringLiteral("Conjunto_Vacio") : resultado;
        guardado.replace(QLatin1Char('='), QStringLiteral("$IGUAL$")).replace(CRLF, QStringLiteral("$CRLF$"));
        Buffer.Add(clave + QLatin1Char('=') + guardado);
        return resultado;
    }
    QString valor = Buffer.ValueFromIndex(i);
    if (valor == QLatin1String("Conjunto_Vacio"))
        return QString();
    // Undoes the masking done when storing, so a buffered answer has the same "=" signs and line
    // breaks as a fresh one. Both places must change together.
    return valor.replace(QStringLiteral("$IGUAL$"), QStringLiteral("=")).replace(QStringLiteral("$CRLF$"), CRLF);
}

QString TModuloDatos::EjecutarSentenciaADOSQL(const QString& SentenciaSQL, const QString& NombreDatabase,
                                              const QString& Opciones)
{
    return EjecutarSentenciaSQL(SentenciaSQL, NombreDatabase, Opciones);
}

// Runs the statement over an ADO connection, in a single attempt: a missing table is reported like
// any other failure and not created. Errors come back as text here too.
QString TModuloDatos::EjecutarSentenciaADOSQL(TADOConnection* ADOConnectionLocal, const QString& SentenciaSQL,
                                              const QString& NombreDatabase, const QString& Opciones)
{
    if (SentenciaSQL.isEmpty())
        return QString();
    const QString errorEjecucion = QStringLiteral("Error. No es posible ejecutar la sentencia SQL. Motivo: ");
    if (!fGENEINIC)
        return errorEjecucion + QStringLiteral("no hay conexión con la base de datos.");
    const bool silenciosa = Opciones.contains(QLatin1String("Silenciosa"));
    const QString servidor = valorOpcion(Opciones, QStringLiteral("ServerName"));
    TADOQuery q;
    q.EnableBCD = false;
    // In ADO a timeout of zero means waiting without limit, so a long statement is not cut off.
    q.CommandTimeout = 0;
    // A connection given by the caller wins over the database name. Without one, an empty name or
    // "Database" means the main connection, "DatabaseAlt" the alternative one, and any other name
    // gets a connection string built for it, the only case that uses ServerName.
    if (ADOConnectionLocal)
        q.SetConnection(ADOConnectionLocal);
    else if (NombreDatabase.isEmpty() || NombreDatabase == QLatin1String("Database"))
        q.SetConnection(fGENEINIC->ADOConnection);
    else if (NombreDatabase == QLatin1String("DatabaseAlt"))
        q.SetConnection(fGENEINIC->ADOConnectionAlt);
    else
        q.SetConnectionString(fGENEINIC->GetADOConnectionString(NombreDatabase, servidor));
    // Only a statement that begins with SELECT has its rows read here; others are executed and
    // give an empty text.
    const bool consulta = PrimeraPalabraSQL(SentenciaSQL) == QLatin1String("SELECT");
    // Of all the options only ForzarNULL reaches the normalization, so XML has no effect in this
    // path.
    const QString sql = sentenciaNormalizada(SentenciaSQL, Opciones.contains(QLatin1String("ForzarNULL"))
                                                               ? QStringLiteral("ForzarNULL")
                                                               : QString(),
                                             consulta);
    q.SQL.SetText(sql);
    try {
        if (consulta)
            q.Open();
        else
            q.ExecSQL();
    } catch (const std::exception& e) {
        const QString resultado = errorEjecucion + ExceptionMessage(e);
        if (!silenciosa) {
            MensajeAdvertencia(resultado);
            fGENEINIC->ShowMessage(QStringLiteral("Hay un error en la siguiente Sentencia SQL: ") + CRLF + sql);
        } else {
            bd::RegistrarFallo(sql, e);
        }
        return resultado;
    }
    if (!consulta)
        return QString();
    try {
        // The format starts from the defaults and takes just two options, the memo line break and
        // the final CRLF; fields are always separated by "|" here.
        Formato fmt{QString()};
        const QString m = valorOpcion(Opciones, QStringLiteral("DelimitadorCRLFMemo"));
        if (!m.isEmpty())
            fmt.crlfMemo = m;
        fmt.ultimoCRLF = Opciones.contains(QLatin1String("NoEliminarUltimoCRLF"));
        return textoResultado(q, fmt);
    } catch (const std::exception& e) {
        const QString resultado =
            QStringLiteral("Error. Se ha producido un error en la Sentencia SQL!. Motivo: ") + ExceptionMessage(e);
        if (!silenciosa) {
            fGENEINIC->ShowMessage(QStringLiteral("La siguiente sentencia SQL es errónea:") + CRLF + SentenciaSQL);
            MensajeError(resultado);
        }
        return resultado;
    }
}

// ------------------------------------------------------- missing tables

namespace {

// A name as a statement writes it, without the punctuation that may follow
// it ("BONO," "BONO)") or brackets around it.
QString nombreTablaEscrito(const QString& palabra)
{
    QString n = palabra;
    n.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
    // Several marks may follow one another, hence the loop: "[dbo].[BONO])," loses its brackets,
    // then the comma, then the parenthesis, and leaves "dbo.BONO".
    while (!n.isEmpty() && (n.endsWith(QLatin1Char(',')) || n.endsWith(QLatin1Char(')')) || n.endsWith(QLatin1Char(';'))))
        n.chop(1);
    return n;
}

// Whether the table exists; nullopt when its database cannot be reached (a
// company without a database), where no table can be made either.
std::optional<bool> existeTabla(const QString& conexion, const QString& tabla)
{
    try {
        TQZLQuery q(fGENEINIC);
        q.SetDatabaseName(conexion);
        return q.ActiveConnection().tableExists(tabla);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace

// Marks each keyword that precedes a table name, cuts the statement at the marks and takes the
// first word of each piece as a table, creating those that do not exist. A true result tells
// EjecutarSentenciaSQL to run the statement again.
bool TModuloDatos::CreacionTablasSentenciaSQL(const QString& SentenciaSQL, const QString& NombreDataBase)
{
    // The mark must not occur in the statement, or the split below would also cut where there is
    // no keyword.
    const QString separador = CaracterNoUsado(SentenciaSQL);
    // The keywords are looked for among the statement's own words: a value or
    // a comment that says "FROM Bilbao" names no table. Any white space
    // separates a keyword from its name, as a blank does. Each keyword becomes
    // the separator and blanks, so positions stay those of the statement.
    QString copia = SentenciaSQL;
    // Two copies go in step: keywords are searched in this one, with values and comments hidden,
    // and marked in the other, from which the names are read. That works only while both keep the
    // same length.
    QString palabras = OcultarTramosSQL(SentenciaSQL);
    for (QString* t : {&copia, &palabras})
        for (QChar& c : *t)
            if (c.isSpace())
                c = u' ';
    // "DELETE FROM " goes before "FROM " so that it is taken whole; once blanked it is not found
    // again by the shorter keyword.
    for (const char* c : {"DELETE FROM ", "FROM ", "JOIN ", "UPDATE ", " INTO "}) {
        const QString clave = QString::fromLatin1(c);
        for (int at = PosicionPalabraSQL(palabras, clave); at >= 0;
             at = PosicionPalabraSQL(palabras, clave, Qt::CaseSensitive, at)) {
            // The replacement is as long as the keyword: "FROM BONO" becomes the mark, four blanks
            // and "BONO". Blanking the same stretch in the search copy lets the loop move on to
            // the next occurrence.
            copia.replace(at, clave.size(), separador + QString(clave.size() - 1, QLatin1Char(' ')));
            palabras.replace(at, clave.size(), QString(clave.size(), QLatin1Char(' ')));
        }
    }
    const QStringList piezas = copia.split(separador);
    bool resultado = true;
    // The first piece is the text before any keyword and names no table, so the count starts at 1.
    for (int k = 1; k < piezas.size(); ++k) {
        const QString nombre = nombreTablaEscrito(piezas[k].trimmed().section(QLatin1Char(' '), 0, 0));
        if (nombre.isEmpty())
            break;
        // A name qualified with its database is created in that database.
        const QStringList partes = nombre.split(QLatin1Char('.'));
        // With three parts, as in "EMP.dbo.BONO", the first is the database; "dbo.BONO" or "BONO"
        // stay in the database received. The table is the last part in every case.
        const QString base = partes.size() >= 3 ? partes.first() : NombreDataBase;
        const QString tabla = partes.last();
        const std::optional<bool> existe = existeTabla(base, tabla);
        if (!existe) {
            resultado = false;
            continue;
        }
        // A table named twice in the statement is created once, since by its second turn it
        // already exists.
        if (*existe)
            continue;
        TfGENEINIC::TTablaCreacion t{tabla, QLatin1Char('?') + base, fGENEINIC};
        resultado = fGENEINIC->CreacionTablaOK(t, QString(), fGENEINIC->CodigoEmpresaActual);
    }
    return resultado;
}
