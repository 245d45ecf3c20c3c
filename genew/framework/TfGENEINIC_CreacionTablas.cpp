// Creating a table from its definition in the structure files (or from a
// temporary definition text), and a table's definition read back from the
// database catalog.
#include "components/RegistroConexiones.h"
#include "components/QZLDatabase.h"
#include "components/QZLQuery.h"
#include "components/QZLTable.h"
#include "components/Transaccion.h"
#include "genew/framework/ServiciosSQL.h"
#include "genew/helpers/CursorEspera.h"
#include "platform/core/Exceptions.h"
#include "genew/helpers/Ficheros.h"
#include "genew/framework/Mensajes.h"
#include "genew/helpers/Textos.h"
#include "genew/helpers/TextosSQL.h"
#include "genew/framework/AjustesArranque.h"
#include "genew/framework/TfGENEINIC.h"
#include "platform/db/NamedLock.h"
#include "platform/db/Connection.h"
#include "platform/db/SqlValues.h"

#include <QFileInfo>
#include <optional>
#include <QGuiApplication>

namespace {


// Turns the TipoCampo word of a CAMPOUSR row into the field type name a definition line carries.
// The match is exact, case included, and an unknown word gives an empty text, which
// LineasCamposUsuario takes as the sign to skip the row.
QString tipoCampoUsuario(const QString& tipo)
{
    if (tipo == QLatin1String("Alfanumerico"))
        return QStringLiteral("ftString");
    if (tipo == QLatin1String("Numerico"))
        return QStringLiteral("ftFloat");
    if (tipo == QLatin1String("Entero"))
        return QStringLiteral("ftInteger");
    if (tipo == QLatin1String("Fecha"))
        return QStringLiteral("ftDateTime");
    if (tipo == QLatin1String("Texto"))
        return QStringLiteral("ftMemo");
    return QString();
}



}  // namespace

// Reads the user fields of a table from CAMPOUSR and writes them as column lines in the form of
// the structure files. ParaCreacion chooses between two forms that differ in numbering, ending,
// row order and in whether the query runs with "Silenciosa". A query that fails throws, so a
// caller that can go on without user fields must catch it.
QStringList TfGENEINIC::LineasCamposUsuario(const QString& NombreTabla, bool ParaCreacion)
{
    // Without the general database there are no user fields to add.
    if (!DatabaseGeneral || !DatabaseGeneral->Connected())
        return {};
    const QString sql =
        ParaCreacion
            ? QStringLiteral("SELECT OrdenCampo, NombreCampo, TipoCampo, LongitudCampo FROM CAMPOUSR   WHERE NombreTabla = ")
                  + db::QuoteSqlString(NombreTabla) + QStringLiteral("  ORDER BY OrdenCampo, NombreCampo")
            : QStringLiteral("SELECT OrdenCampo, NombreCampo, TipoCampo, LongitudCampo   FROM ")
                  + StartupSettings().AliasBaseDatosGeneral + QStringLiteral(".dbo.CAMPOUSR ")
                  + QStringLiteral("  WHERE NombreTabla = ") + db::QuoteSqlString(NombreTabla);
    // The answer is one text, a line per row and "|" between columns. A failure comes back in the
    // same text, starting with "Error.", and has to be tested before the rows are split.
    const QString filas = ServiciosSQLPrograma().EjecutarSentenciaSQL(sql, QStringLiteral("DatabaseGeneral"),
                                                            ParaCreacion ? QStringLiteral("Silenciosa") : QString());
    // What follows "Motivo: " becomes the exception's message; CreacionTablaOK puts its own
    // "Motivo: " in front of it again.
    if (filas.startsWith(QLatin1String("Error.")))
        throw Exception(filas.section(QStringLiteral("Motivo: "), 1));
    QStringList out;
    // Counts the rows that are kept, so a skipped type leaves no gap. The other form ignores it
    // and adds 1000 to OrdenCampo.
    int numero = 1000;
    for (const QString& fila : SplitLines(filas)) {
        const QStringList c = fila.split(QLatin1Char('|'));
        const QString tipo = tipoCampoUsuario(c.value(2));
        if (tipo.isEmpty())
            continue;
        // A first row "5|Color|Alfanumerico|20" of table T gives "T/C/1000/Color/ftString/20/NO"
        // for creation and "T/C/1005/Color/ftString/20/" otherwise.
        if (ParaCreacion)
            out << NombreTabla + QStringLiteral("/C/") + QString::number(numero++) + QLatin1Char('/') + c.value(1)
                       + QLatin1Char('/') + tipo + QLatin1Char('/') + c.value(3) + QStringLiteral("/NO");
        else
            out << NombreTabla + QStringLiteral("/C/") + QString::number(c.value(0).toInt() + 1000) + QLatin1Char('/')
                       + c.value(1) + QLatin1Char('/') + tipo + QLatin1Char('/') + c.value(3) + QLatin1Char('/');
    }
    return out;
}

// Gives the name for the company 1 record that CreacionTablaOK inserts, with a fixed text when the
// startup settings hold none, so that the record is never left without a name.
QString TfGENEINIC::NombrePropietarioInstalacion() const
{
    QString nombre = StartupSettings().PropietarioInstalacion;
    return nombre.isEmpty() ? QStringLiteral("Empresa 1") : nombre;
}

// Creates the table named in Tabla and writes its final name and database back into it.
// ArchivoDATABASETXT is empty for the standard files, "main;special" for two others, or a whole
// definition text headed "Tabla Temporal". False covers a table that was already there as well as
// a definition that cannot be used, so it does not tell the two apart. A failing SQL step does not
// return: it rolls back, warns and leaves through Abort.
bool TfGENEINIC::CreacionTablaOK(TTablaCreacion& Tabla, const QString& ArchivoDATABASETXT, int CodEmpresa)
{
    const TStartupSettings& st = StartupSettings();
    const bool temporal = ArchivoDATABASETXT.contains(QLatin1String("Tabla Temporal"));
    QString texto;
    // The files read, each checked on its own so that a fault names its line.
    QList<std::pair<QString, QString>> archivos;
    try {
        if (temporal) {
            texto = ArchivoDATABASETXT;
        } else {
            QString principal = QStringLiteral("DATABASE.TXT");
            QString especial = QStringLiteral("DATABASE.ESP");
            QString complementario = QStringLiteral("DATABASE.VRT");
            // "A.TXT;B.ESP" gives A.TXT as principal and B.ESP as especial. Without a ";" especial
            // stays empty, and the complementary file takes no part when the caller names its own.
            if (!ArchivoDATABASETXT.isEmpty()) {
                principal = ArchivoDATABASETXT.section(QLatin1Char(';'), 0, 0);
                especial = ArchivoDATABASETXT.section(QLatin1Char(';'), 1, 1);
                complementario.clear();
            }
            // The table's lines are taken from this text; the loop below reads the files one by
            // one just for the error check.
            texto = GetArchivoCfg(principal, especial, complementario);
            for (const QString& nombre : {principal, especial, complementario}) {
                if (nombre.isEmpty())
                    continue;
                // A name with a "/" is used as a path, any other is looked for in the folder of
                // RutaDatabaseTXT(). A file that does not exist is passed over without an error.
                const QString ruta = nombre.contains(QLatin1Char('/'))
                                         ? nombre
                                         : QFileInfo(RutaDatabaseTXT()).path() + QLatin1Char('/') + nombre;
                if (QFileInfo::exists(ruta))
                    archivos.append({nombre, ReadTextFile(ruta)});
            }
        }
    } catch (const std::exception&) {
        MensajeError(QStringLiteral("¡ Imposible abrir el fichero de estructuras de la Base de Datos !"));
        return false;
    }

    QStringList lineas = SplitLines(texto);
    QString nombre;
    QString baseDatos = Tabla.DatabaseName;
    if (temporal) {
        // The heading is taken off so that only definition lines stay. "Tabla Temporal 3" gives
        // instance 3; a heading with no number gives 0, because the empty text converts to 0.
        const QString primera = lineas.isEmpty() ? QString() : lineas.takeFirst();
        const int instancia = primera.section(QStringLiteral("Tabla Temporal "), 1).trimmed().toInt();
        baseDatos = st.AliasBaseDatosGeneral;
        // The name is derived from the owner and the instance and replaces whatever the caller
        // had, so the caller must read TableName back to find the table.
        Tabla.TableName = ServiciosSQLPrograma().NombreTablaReal(ServiciosSQLPrograma().NombreTablaTemporal(Tabla.Owner, instancia));
        archivos = {{QStringLiteral("Tabla Temporal"), lineas.join(CRLF)}};
    }
    nombre = ServiciosSQLPrograma().NombreTablaOriginal(Tabla.TableName);
    if (nombre.isEmpty())
        return false;

    // The database asked whether the table exists. It follows from the table's name, unless the
    // "?" form below replaces it.
    TQZLDatabase* existentes = EsTablaBDGeneral(nombre) ? DatabaseGeneral : Database;
    // A leading "?" means the database is to be reached for company CodEmpresa through
    // DatabaseAlt. CreacionTablaSQLOk builds names this way. The mark is cut off before the name
    // is used in the lock and in Query1.
    if (baseDatos.startsWith(QLatin1Char('?'))) {
        ActivarBaseDatosAltEmpresa(CodEmpresa, baseDatos.mid(1));
        existentes = DatabaseAlt;
        baseDatos = baseDatos.mid(1);
    }
    if (baseDatos.isEmpty())
        baseDatos = existentes->DatabaseName();
    // Temporary tables skip this test: theirs is dropped and made again further down.
    if (!temporal && existentes->Connected() && existentes->Handle()->tableExists(nombre))
        return false;
    // Two copies of the program that meet the missing table at once (the first
    // start of a new installation): the second waits for the first and finds
    // the table made, as if it had made it itself.
    std::optional<db::NamedLock> bloqueo;
    if (!temporal && existentes->Connected()) {
        // The lock's name holds database and table, so creations of different tables do not wait
        // for each other. bloqueo is declared before guarda and so is destroyed after it: the lock
        // outlives the transaction, and whoever waits finds the table committed or not there at
        // all.
        bloqueo.emplace(*existentes->Handle(), QStringLiteral("CREATE TABLE ") + baseDatos + QLatin1Char('.') + nombre);
        // The first test ran before the lock was held, so it has to be repeated here. Unlike that
        // one it answers true, with the names filled in as after a creation.
        if (existentes->Handle()->tableExists(nombre)) {
            Tabla.TableName = QStringLiteral("dbo.") + nombre;
            Tabla.DatabaseName = baseDatos;
            return true;
        }
    }

    // A faulty definition creates nothing and says where the fault is.
    QStringList errores;
    // Files are checked under their own names, and the errors of all of them are gathered before
    // anything is shown, so one message lists every fault found. The last argument is false for a
    // .VRT file.
    for (const auto& [archivo, contenido] : archivos)
        errores << ErroresEstructuraTabla(contenido, archivo, temporal ? QString() : nombre,
                                          !archivo.endsWith(QLatin1String(".VRT"), Qt::CaseInsensitive));
    if (!errores.isEmpty()) {
        MensajeAdvertencia(QStringLiteral("No es posible crear la tabla ") + nombre
                           + QStringLiteral(" porque su definición tiene errores:") + CRLF + errores.join(CRLF));
        return false;
    }

    CursorEspera espera;
    // The table's first block (a temporary text is all of it).
    QStringList definicion;
    // Collects the run of lines whose first part is the table's name, ignoring case, and stops at
    // the first foreign line after it; a later block of the same table is not added. Lines of a
    // temporary text may leave that part empty, as in "/C/1/...", so they are all taken.
    for (const QString& l : lineas) {
        const bool deLaTabla = temporal || l.section(QLatin1Char('/'), 0, 0).compare(nombre, Qt::CaseInsensitive) == 0;
        if (deLaTabla)
            definicion << l;
        else if (!definicion.isEmpty())
            break;
    }
    QStringList columnas;
    QStringList indices;
    for (const QString& l : definicion) {
        // The second part tells the kind of line: "C" a column, "I" an index. Other kinds are left
        // out.
        const QString tipo = l.section(QLatin1Char('/'), 1, 1);
        if (tipo == QLatin1String("C"))
            columnas << l;
        else if (tipo == QLatin1String("I"))
            indices << l;
    }
    if (columnas.isEmpty())
        return false;
    // CAMPOUSR is left out because it is the very table the user fields are read from. If reading
    // them fails, columnas is untouched, since the exception comes before the append, and the
    // table is created without them after a warning.
    if (!temporal && nombre.compare(QLatin1String("CAMPOUSR"), Qt::CaseInsensitive) != 0) {
        try {
            columnas << LineasCamposUsuario(nombre, true);
        } catch (const std::exception& e) {
            MensajeAdvertencia(QStringLiteral("Se ha producido un error al incorporar los Campos de Usuario en la tabla: ")
                               + nombre + QStringLiteral(". ") + QStringLiteral("Motivo: ") + ExceptionMessage(e));
        }
    }

    QString sentencia = SentenciaCreateTable(nombre, columnas, false);
    // Under SQL authentication a temporary table belongs to the login's schema.
    if (temporal && !st.AutenticacionWindows)
        sentencia.remove(QStringLiteral("dbo."));

    TQZLDatabase* transaccion =
        EsTablaBDGeneral(nombre) || (temporal && DatabaseGeneral->DatabaseName() != st.AliasBaseDatosGeneral)
            ? DatabaseGeneral
            : Database;
    // A temporary table's name can already be taken by an earlier use with the same owner and
    // instance, and CREATE TABLE would then fail. The drop runs before guarda exists, so its
    // rollback does not bring the old table back.
    if (temporal)
        ServiciosSQLPrograma().EjecutarSentenciaSQL(QStringLiteral("IF OBJECT_ID(") + db::QuoteSqlString(nombre)
                                               + QStringLiteral(", 'U') IS NOT NULL DROP TABLE ") + nombre,
                                           baseDatos, QStringLiteral("Silenciosa"));
    // All or nothing: a transaction of its own, or a savepoint of the one
    // running, so that a failure undoes the creation alone.
    transaccion->Open();
    TTransaccion guarda(*transaccion->Handle());
    // Common end of a failed step. The rollback comes before the messages, so the transaction is
    // not held open while the user reads them. Abort then leaves the method, which is why the code
    // after each catch can count on the step having worked.
    auto fallo = [&](const QString& aviso, const QString& detalle) {
        guarda.Rollback();
        MensajeAdvertencia(aviso);
        if (!detalle.isEmpty())
            ShowMessage(detalle);
        Abort();
    };
    // Query1 is shared by the form, so whatever it had open is closed before it is pointed at
    // another database.
    Query1->Close();
    Query1->SetDatabaseName(baseDatos);
    try {
        Query1->SQL.SetText(sentencia);
        Query1->ExecSQL();
    } catch (const std::exception& e) {
        fallo(QStringLiteral("¡No es posible crear la tabla SQL (Paso 1)!. Motivo: ") + ExceptionMessage(e), sentencia);
    }
    // With names that ReglaNombreSQL leaves as they are, "CLIENTES/I/2/Nombre/Nombre;Codigo"
    // becomes CREATE INDEX CLIENTES_Nombre ON CLIENTES (Nombre,Codigo). The "<Primary>" line makes
    // no index of its own here.
    for (const QString& l : indices) {
        const QString indice = l.section(QLatin1Char('/'), 3, 3);
        if (indice == QLatin1String("<Primary>"))
            continue;
        try {
            Query1->SQL.SetText(QStringLiteral("CREATE INDEX ") + nombre + QLatin1Char('_') + ReglaNombreSQL(indice)
                                + QStringLiteral(" ON ") + nombre + QStringLiteral(" (")
                                + ReglaNombreSQL(l.section(QLatin1Char('/'), 4, 4)).replace(QLatin1Char(';'), QLatin1Char(','))
                                + QStringLiteral(") "));
            Query1->ExecSQL();
        } catch (const std::exception& e) {
            // Indexes share the transaction of the table, so one that fails takes the table with
            // it.
            fallo(QStringLiteral("No es posible crear el índice en SQL. Mensaje: ") + ExceptionMessage(e), QString());
        }
    }
    guarda.Commit();
    // Set after the commit, so that a failure of the SQL steps does not leave the caller with the
    // name of a table that was undone.
    Tabla.TableName = QStringLiteral("dbo.") + nombre;
    Tabla.DatabaseName = baseDatos;

    // Applies to any table whose name contains EMPRESA, unless the owner is fGENEACTU. The table
    // is already committed by now: if the company record cannot be inserted there is a warning,
    // and the method still returns true. The company's database is created only after its record
    // exists.
    if (nombre.contains(QLatin1String("EMPRESA")) && !(Tabla.Owner && Tabla.Owner->objectName() == QLatin1String("fGENEACTU"))) {
        const QString propietario = NombrePropietarioInstalacion();
        const bool insertado = ServiciosSQLPrograma().InsertSQL(QStringLiteral("EMPRESA\r\nCodigo=1\r\nNombre=") + propietario.left(60)
                                                           + QStringLiteral("\r\nAbreviatura=") + propietario.left(20),
                                                       QStringLiteral("DatabaseGeneral"), QStringLiteral("Silenciosa"));
        if (!insertado)
            MensajeAdvertencia(QStringLiteral("¡ Imposible crear el registro de la empresa 1 !"));
        else
            CreacionBDEmpresaOK(1);
    }
    return true;
}

// Creates a table given by name alone, with no table component. The "?" sends CreacionTablaOK
// through DatabaseAlt for the current company; the names it writes into t are dropped.
bool TfGENEINIC::CreacionTablaSQLOk(const QString& NombreTabla, const QString& NombreDataBase, const QString& ArchivoCfg)
{
    TTablaCreacion t{NombreTabla, QLatin1Char('?') + RegistroConexiones().NombreBaseDatos(NombreDataBase), this};
    return CreacionTablaOK(t, ArchivoCfg, CodigoEmpresaActual);
}

// Rebuilds a table's definition in three passes: column lines from the catalog, index lines from
// sp_helpindex, and then a "*" on the key columns. A failed column query gives an empty text. A
// failed index query gives the columns without indexes or key marks.
QString TfGENEINIC::GetScriptCfgTablaFromDB(const QString& NombreTabla, const QString& NombreBaseDatos)
{
    // A database given by the caller wins; otherwise the table's name decides between the general
    // database and the current one.
    const QString base = !NombreBaseDatos.isEmpty()           ? NombreBaseDatos
                         : EsTablaBDGeneral(NombreTabla) ? StartupSettings().AliasBaseDatosGeneral
                                                              : Database->DatabaseName();
    QStringList lineas;
    // In declared order: SYSCOLUMNS rows of one table share their id.
    const QString columnas = ServiciosSQLPrograma().EjecutarSentenciaSQL(
        QStringLiteral("SELECT C.name, T.name, C.length FROM SYSCOLUMNS C   JOIN SYSOBJECTS O ON C.id = O.id   JOIN "
                       "SYSTYPES T ON C.xtype = T.xtype   WHERE O.Name = ")
            + db::QuoteSqlString(NombreTabla) + QStringLiteral("  ORDER BY C.id, C.colid"),
        base, QString());
    if (columnas.startsWith(QLatin1String("Error.")))
        return QString();
    int i = 0;
    for (const QString& fila : SplitLines(columnas)) {
        const QStringList c = fila.split(QLatin1Char('|'));
        QString tipo = c.value(1);
        QString longitud = c.value(2);
        // Translates SQL Server type names into field type names. Where the field type fixes the
        // size, the catalog's length is replaced by 0, and a text column gets 10.
        if (tipo == QLatin1String("int")) {
            tipo = QStringLiteral("ftInteger");
            longitud = QStringLiteral("0");
        } else if (tipo == QLatin1String("smallint")) {
            tipo = QStringLiteral("ftSmallint");
            longitud = QStringLiteral("0");
        } else if (tipo == QLatin1String("decimal")) {
            tipo = QStringLiteral("ftFloat");
            longitud = QStringLiteral("0");
        } else if (tipo == QLatin1String("text")) {
            tipo = QStringLiteral("ftMemo");
            longitud = QStringLiteral("10");
        } else if (tipo == QLatin1String("varchar")) {
            tipo = QStringLiteral("ftString");
            bool ok = false;
            longitud.toInt(&ok);
            if (!ok)
                longitud = QStringLiteral("2");
        } else if (tipo == QLatin1String("nvarchar")) {
            tipo = QStringLiteral("ftWideString");
        } else if (tipo == QLatin1String("datetime")) {
            tipo = QStringLiteral("ftDateTime");
            longitud = QStringLiteral("0");
        }
        // A third row "Nombre|varchar|40" of table T gives "T/C/3/Nombre/ftString/40/".
        lineas << NombreTabla + QStringLiteral("/C/") + QString::number(++i) + QLatin1Char('/') + c.value(0)
                      + QLatin1Char('/') + tipo + QLatin1Char('/') + longitud + QLatin1Char('/');
    }
    const QString indices =
        ServiciosSQLPrograma().EjecutarSentenciaSQL(QStringLiteral("EXEC sp_helpindex ") + NombreTabla, base, QString());
    int camposClave = 0;
    i = 0;
    if (!indices.startsWith(QLatin1String("Error.")))
        for (const QString& fila : SplitLines(indices)) {
            // Counts every index row, also those passed over below, so the numbers written can
            // have gaps.
            ++i;
            if (!fila.contains(NombreTabla + QStringLiteral("_Clave")))
                continue;
            const QStringList c = fila.split(QLatin1Char('|'));
            // For table T, the row of T_Clave1 with keys "A, B" leaves "Clave1", which is written
            // as "<Primary>". Its keys become "A,B": one comma, so camposClave is 2, and the line
            // ends in "A;B".
            QString nombreIndice = c.value(0).section(QLatin1Char('_'), 1);
            QString campos = c.value(2);
            campos.remove(QLatin1Char(' '));
            if (nombreIndice == QLatin1String("Clave1")) {
                nombreIndice = QStringLiteral("<Primary>");
                camposClave = campos.count(QLatin1Char(',')) + 1;
            }
            lineas << NombreTabla + QStringLiteral("/I/") + QString::number(i) + QLatin1Char('/') + nombreIndice
                          + QLatin1Char('/') + campos.replace(QLatin1Char(','), QLatin1Char(';'));
        }
    // Marks as many leading column lines as the key has fields. It goes by position, not by name,
    // and so relies on the key fields being the first columns of the table. The test for "C" keeps
    // the mark off index lines.
    for (int k = 0; k < camposClave && k < lineas.size(); ++k)
        if (lineas[k].section(QLatin1Char('/'), 1, 1) == QLatin1String("C"))
            lineas[k] += QLatin1Char('*');
    return TStringList(lineas).Text();
}

// Creation from the standard structure files, with -1 in place of a company code.
bool TfGENEINIC::CreacionTablaOK(TQZLTable* Tabla) { return CreacionTablaOK(Tabla, QString(), -1); }

// Creates the table behind a table component and points the component at it. The component's
// parent goes along as owner, and a temporary table's name depends on it. A temporary table is
// also opened here; true says that it was created, not that it is open, so callers that need it
// open must check Active().
bool TfGENEINIC::CreacionTablaOK(TQZLTable* Tabla, const QString& ArchivoDATABASETXT, int CodEmpresa)
{
    if (!Tabla)
        return false;
    Tabla->Close();
    TTablaCreacion t{Tabla->TableName(), Tabla->DatabaseName(), Tabla->parent()};
    Tabla->SetExclusive(true);
    bool creada = false;
    try {
        creada = CreacionTablaOK(t, ArchivoDATABASETXT, CodEmpresa);
    } catch (...) {
        // Exclusive mode is taken off on this path too, since a failed SQL step leaves
        // CreacionTablaOK by exception.
        Tabla->SetExclusive(false);
        throw;
    }
    Tabla->SetExclusive(false);
    if (!creada)
        return false;
    // The creation may have changed both names, so the component takes them over before it is
    // opened.
    Tabla->SetTableName(t.TableName);
    Tabla->SetDatabaseName(t.DatabaseName);
    if (ArchivoDATABASETXT.contains(QLatin1String("Tabla Temporal"))) {
        Tabla->SetExclusive(true);
        try {
            Tabla->Open();
        } catch (const std::exception& e) {
            // Under Windows authentication the table may be found under the user's own schema, so
            // the open is tried once more with that prefix. An error of this second try goes on to
            // the caller, while under SQL authentication the first error ends in a message.
            if (StartupSettings().AutenticacionWindows) {
                Tabla->SetTableName(CodigoUsuarioActual + QLatin1Char('.') + ServiciosSQLPrograma().NombreTablaOriginal(t.TableName));
                Tabla->Open();
            } else {
                MensajeError(QStringLiteral("¡Imposible crear la tabla temporal! Motivo: ") + ExceptionMessage(e));
                Tabla->Close();
            }
        }
    }
    return true;
}
