// Table and index names.
#include "genew/datamodule/TModuloDatos.h"
#include "components/QZLQuery.h"
#include "components/QZLTable.h"
#include "genew/framework/Mensajes.h"
#include "genew/framework/TfGENEINIC.h"
#include "genew/helpers/TextosSQL.h"
#include "genew/framework/AjustesArranque.h"
#include "genew/helpers/Textos.h"
#include "platform/db/SqlTokenizer.h"
#include "platform/db/SqlValues.h"

#include <QPointer>
#include <vector>


// Handles SQL Server table and index names, asks the system catalogue for columns, keys and object
// types, and moves the tables and queries of a form to another company's database. A catalogue
// question picks its connection from the kind of table and goes through the buffer in ModuloDatos;
// the rows come back as lines and leave as semicolon or comma lists. Failed questions give an
// empty result. The other field lists build on NombreCamposTabla, and the index methods share the
// rule that a table's primary index is called Tabla_Clave1.
QString TModuloDatos::NombreTablaReal(const QString& NombreTabla)
{
    if (NombreTabla.contains(QLatin1String("dbo.")))
        return NombreTabla;
    // Temporary tables of a general database given as a folder keep their name.
    const QString general = StartupSettings().AliasBaseDatosGeneral;
    if (EsTablaTemporal(NombreTabla) && (general.contains(QLatin1Char('\\')) || general.contains(QLatin1Char(':'))))
        return NombreTabla;
    return QStringLiteral("dbo.") + NombreTabla;
}

// Keeps what follows the last point: "dbo.BONO" and "GENERAL.dbo.BONO" both give "BONO", and a
// name without a point stays unchanged.
QString TModuloDatos::NombreTablaOriginal(const QString& NombreTabla)
{
    return NombreTabla.section(QLatin1Char('.'), -1);
}

QString TModuloDatos::GetMainSQLTable(const QString& SentenciaSQL)
{
    // The table named after the statement's own FROM, outside every
    // parenthesis: a subquery may read any table, the statement's own among
    // them, and a literal or a comment is no part of the statement. A name
    // keeps its qualifiers ("DBO.BONO"); a derived table, or a statement
    // without a FROM of its own, has no main table.
    std::vector<db::SqlToken> t;
    // A text that cannot be split into tokens is answered like a statement without a main table.
    try {
        t = db::TokenizeSql(SentenciaSQL);
    } catch (const std::exception&) {
        return QString();
    }
    // Counts open parentheses, so only a FROM at level 0 matters: "SELECT (SELECT MAX(x) FROM A)
    // FROM B" skips A and gives "B".
    int nivel = 0;
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i].is(db::SqlToken::LParen)) {
            ++nivel;
        } else if (t[i].is(db::SqlToken::RParen)) {
            --nivel;
        } else if (nivel == 0 && t[i].isWord("FROM")) {
            QString nombre;
            // Steps two tokens at a time, from name part to name part over the point. In "FROM
            // dbo.Bono b" it takes "dbo", sees the point, takes "Bono" and stops because "b" is no
            // point, giving "DBO.BONO". An opening parenthesis after FROM is a derived table and
            // ends in an empty result.
            for (size_t j = i + 1; j < t.size(); j += 2) {
                if (!t[j].is(db::SqlToken::Word) && !t[j].is(db::SqlToken::Quoted))
                    return QString();
                nombre += t[j].text;
                if (j + 1 >= t.size() || !t[j + 1].is(db::SqlToken::Dot))
                    break;
                nombre += QLatin1Char('.');
            }
            return nombre.toUpper();
        }
    }
    return QString();
}

// ------------------------------------------------------------ the catalog

namespace {


// The connection of a table's catalog questions: temporary tables live in
// the general database (named), general tables on its connection, the rest
// on the company's.
QString conexionCatalogo(const QString& tabla)
{
    // Tested first, so a temporary table goes to the general alias even if it would also pass the
    // next test.
    if (EsTablaTemporal(tabla))
        return StartupSettings().AliasBaseDatosGeneral;
    if (EsTablaBDGeneral(tabla))
        return QStringLiteral("DatabaseGeneral");
    return QStringLiteral("Database");
}

// Catalogue answers are cached for the life of the data module.
QString consultaCatalogo(const QString& sql, const QString& conexion, bool temporal)
{
    // Temporary tables are asked for afresh each time, so no buffered answer can outlive the table
    // it describes. Without the data module there is no buffer to use.
    if (!ModuloDatos || temporal)
        return TModuloDatos::EjecutarSentenciaSQL(sql, conexion, QString());
    TStringList& cache = ModuloDatos->BufferDatabaseTXT;
    // The count shows whether this very question added an entry. Only then may the last one be
    // deleted below; otherwise an older, valid answer would be lost.
    const int antes = cache.Count();
    const QString r = TModuloDatos::EjecutarSentenciaSQLBuffer(sql, cache, conexion, QStringLiteral("BufferActivado"));
    // No answer is kept for a table that does not exist yet: it may be
    // created from its definition later in the session.
    if (r.isEmpty() && cache.Count() > antes)
        cache.Delete(cache.Count() - 1);
    return r;
}

// Translates the server's type name into a field type name. A varchar with length -1 has no fixed
// limit and is treated as a memo. Types not listed here become ftUnknown.
QString tipoCatalogo(const QString& tipo, const QString& longitud)
{
    if (tipo == QLatin1String("varchar"))
        return longitud == QLatin1String("-1") ? QStringLiteral("ftMemo") : QStringLiteral("ftString");
    if (tipo == QLatin1String("datetime"))
        return QStringLiteral("ftDateTime");
    if (tipo == QLatin1String("int"))
        return QStringLiteral("ftInteger");
    if (tipo == QLatin1String("smallint"))
        return QStringLiteral("ftSmallInt");
    if (tipo == QLatin1String("text"))
        return QStringLiteral("ftMemo");
    if (tipo == QLatin1String("decimal"))
        return QStringLiteral("ftFloat");
    return QStringLiteral("ftUnknown");
}

bool esError(const QString& resultado) { return resultado.startsWith(QLatin1String("Error.")); }

}  // namespace

QString TModuloDatos::NombreCamposIndice(const QString& NombreTabla, const QString& NombreIndice)
{
    QString indice = NombreIndice;
    // A name with an underscore is taken as complete. Otherwise the table goes in front: for BONO,
    // "Fecha" becomes "BONO_Fecha", and an empty name or "<Primary>" becomes "BONO_Clave1".
    if (!indice.contains(QLatin1Char('_'))) {
        const QString tabla = NombreTablaOriginal(NombreTabla);
        indice = indice.isEmpty() || indice == QLatin1String("<Primary>") ? tabla + QStringLiteral("_Clave1")
                                                                          : tabla + QLatin1Char('_') + indice;
    }
    // Sorting by KeyNo returns the columns in their order within the key, which is what makes the
    // list usable as an index definition.
    const QString sql = QStringLiteral("SELECT C.Name   FROM SYSINDEXES I JOIN SYSINDEXKEYS K   ON I.id = K.id AND "
                                       "I.indid = K.indid   JOIN SYSCOLUMNS C ON I.id = C.id AND K.colid = C.colid   "
                                       "WHERE I.Name = ")
                        + db::QuoteSqlString(indice) + QStringLiteral("  ORDER BY K.KeyNo");
    QString r = consultaCatalogo(sql, conexionCatalogo(NombreTabla), EsTablaTemporal(NombreTabla));
    if (esError(r))
        return QString();
    return r.replace(CRLF, QStringLiteral(";"));
}

int TModuloDatos::NumeroCamposIndice(const QString& NombreTabla, const QString&)
{
    const QString campos = NombreCamposIndice(NombreTabla, QString());
    // Counts the separators and adds one: "Empresa;Codigo" gives 2. An empty list, also after a
    // failed question, gives 0.
    return campos.isEmpty() ? 0 : static_cast<int>(campos.count(QLatin1Char(';'))) + 1;
}

QString TModuloDatos::NombreCamposTabla(const QString& NombreTabla, const QString& Opciones)
{
    // Several tables separated by commas give the fields they have in common, in the order and
    // spelling of the first table. If A has Codigo and Nombre, and B has CODIGO and Fecha, "A,B"
    // gives "Codigo;". This form ends in a semicolon.
    if (NombreTabla.contains(QLatin1Char(','))) {
        const QStringList tablas = NombreTabla.split(QLatin1Char(','));
        QList<QStringList> otras;
        for (int i = 1; i < tablas.size(); ++i)
            otras << NombreCamposTabla(tablas[i].trimmed(), Opciones).split(QLatin1Char(';'), Qt::SkipEmptyParts);
        QString out;
        for (const QString& campo : NombreCamposTabla(tablas[0].trimmed(), Opciones).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            bool enTodas = true;
            for (const QStringList& o : otras)
                enTodas = enTodas && o.contains(campo, Qt::CaseInsensitive);
            if (enTodas)
                out += campo + QLatin1Char(';');
        }
        return out;
    }
    QString conexion = conexionCatalogo(NombreTabla);
    QString tabla = NombreTabla;
    // With two or more points the first part names the connection and the last the table:
    // "GENERAL.dbo.BONO" is asked as BONO on GENERAL.
    if (NombreTabla.count(QLatin1Char('.')) >= 2) {
        conexion = NombreTabla.section(QLatin1Char('.'), 0, 0);
        tabla = NombreTabla.section(QLatin1Char('.'), -1);
    }
    const bool extendida = Opciones.contains(QLatin1String("CfgExtendida"));
    QString sql = extendida ? QStringLiteral("SELECT C.Name, T.Name, C.length   FROM SYSCOLUMNS C JOIN SYSOBJECTS O        "
                                             "ON C.id = O.id   JOIN SYSTYPES T ON C.xtype = T.xtype   WHERE O.name = ")
                            : QStringLiteral("SELECT C.Name   FROM SYSCOLUMNS C JOIN SYSOBJECTS O        ON C.id = O.id   "
                                             "WHERE O.name = ");
    sql += db::QuoteSqlString(tabla);
    // Has to be added here, after the table condition and before ORDER BY, for the statement to
    // remain valid.
    if (Opciones.contains(QLatin1String("SinMemos")))
        sql += QStringLiteral(" AND C.xtype <> 35 ");
    sql += QStringLiteral(" ORDER BY C.colid ");
    QString r = consultaCatalogo(sql, conexion, EsTablaTemporal(tabla));
    if (esError(r))
        return QString();
    if (extendida) {
        QStringList entradas;
        // The row "Codigo|int|4" becomes "Codigo,ftInteger,4".
        for (const QString& fila : SplitLines(r)) {
            const QStringList c = fila.split(QLatin1Char('|'));
            entradas << c.value(0) + QLatin1Char(',') + tipoCatalogo(c.value(1), c.value(2)) + QLatin1Char(',') + c.value(2);
        }
        r = entradas.join(CRLF);
        // A memo without a limit gets 10 in place of -1, and a semicolon of its own. With the
        // separator that follows, two semicolons can then stand together, so readers of this list
        // must allow for empty entries.
        r.replace(QStringLiteral("ftMemo,-1"), QStringLiteral("ftMemo,10;"));
    }
    return r.replace(CRLF, QStringLiteral(";"));
}

// Accepts the wording "Sin Campos Memo" as well as the option SinMemos, and returns one field per
// line. Doubled semicolons are reduced first, since each would leave a blank line in the list.
QString TModuloDatos::ListaCamposTabla(const QString& NombreTabla, const QString& Condiciones)
{
    QString opciones = Condiciones;
    opciones.replace(QStringLiteral("Sin Campos Memo"), QStringLiteral("SinMemos"));
    QString r = ReemplazarTextoRecursivo(QStringLiteral(";;"), QStringLiteral(";"), NombreCamposTabla(NombreTabla, opciones));
    r.replace(QLatin1Char(';'), CRLF);
    return QuitarCRLFFinal(r);
}

QString TModuloDatos::GetClausulaSELECTTabla(const QString& NombreTabla, const QString& Opciones)
{
    QString r = NombreCamposTabla(NombreTabla, Opciones);
    // The list for several tables ends in a semicolon. Left in place it would become a trailing
    // comma, which a SELECT does not accept.
    if (r.endsWith(QLatin1Char(';')))
        r.chop(1);
    return r.replace(QLatin1Char(';'), QLatin1Char(','));
}

// Asks the company connection directly, without the buffer or the choice of connection that
// NombreCamposTabla makes. The statement sets no order, so callers should not rely on the sequence
// of the fields.
QString TModuloDatos::GetCommonFields(const QString& NombreTabla1, const QString& NombreTabla2,
                                      const QString& CamposAExcluir)
{
    const QString r = EjecutarSentenciaSQL(
        QStringLiteral("SELECT COLUMN_NAME   FROM INFORMATION_SCHEMA.COLUMNS   WHERE TABLE_NAME = ")
            + db::QuoteSqlString(NombreTabla1) + QStringLiteral("    AND COLUMN_NAME IN (SELECT COLUMN_NAME ")
            + QStringLiteral("                          FROM INFORMATION_SCHEMA.COLUMNS ")
            + QStringLiteral("                          WHERE TABLE_NAME = ") + db::QuoteSqlString(NombreTabla2)
            + QStringLiteral(") "),
        QStringLiteral("Database"), QString());
    if (esError(r))
        return QString();
    // Names are trimmed, so "Codigo, Fecha" excludes both, and upper or lower case makes no
    // difference.
    QStringList excluir;
    for (const QString& c : CamposAExcluir.split(QLatin1Char(',')))
        excluir << c.trimmed();
    QStringList campos;
    for (const QString& c : SplitLines(r))
        if (!excluir.contains(c, Qt::CaseInsensitive))
            campos << c;
    return campos.join(QLatin1Char(','));
}

QString TModuloDatos::TipoObjetoSQLServer(const QString& NombreObjeto, const QString& NombreDatabase)
{
    QString nombre = NombreObjeto;
    // The owner goes before the alias is looked at: "GENERAL.dbo.BONO" becomes "GENERAL.BONO", and
    // the next step leaves "BONO" to be asked on the general connection.
    nombre.remove(QLatin1Char('[')).remove(QLatin1Char(']')).remove(QStringLiteral("dbo."));
    QString conexion = NombreDatabase;
    const QString general = StartupSettings().AliasBaseDatosGeneral;
    if (!general.isEmpty() && nombre.startsWith(general)) {
        nombre = nombre.section(QLatin1Char('.'), 1);
        conexion = QStringLiteral("DatabaseGeneral");
    }
    auto tipo = [&](const QString& con) {
        return EjecutarSentenciaSQL(QStringLiteral("SELECT type_desc FROM SYS.OBJECTS WHERE name = ")
                                        + db::QuoteSqlString(nombre),
                                    con, QStringLiteral("Silenciosa"));
    };
    // The catalogue's answer comes first and the name prefixes after it. An error text equals none
    // of the types, so it simply falls through to the prefixes and at the end to "Other".
    QString t = tipo(conexion);
    if (t == QLatin1String("SYSTEM_TABLE") || t == QLatin1String("USER_TABLE"))
        return QStringLiteral("Table");
    if (t == QLatin1String("SQL_TRIGGER"))
        return QStringLiteral("Trigger");
    if (nombre.startsWith(QLatin1String("fnKessar")))
        return QStringLiteral("Function");
    if (nombre.startsWith(QLatin1String("spKessar")))
        return QStringLiteral("Stored Procedure");
    if (nombre.startsWith(QLatin1String("vwKessar")))
        return QStringLiteral("View");
    // One more look in the general database for its tables, no more.
    if (EsTablaBDGeneral(nombre) && conexion != QLatin1String("DatabaseGeneral")) {
        t = tipo(QStringLiteral("DatabaseGeneral"));
        if (t == QLatin1String("SYSTEM_TABLE") || t == QLatin1String("USER_TABLE"))
            return QStringLiteral("Table");
    }
    return QStringLiteral("Other");
}

// Returns true when there is nothing to change, that is, without a component or without fGENEINIC.
// The first table that fails to open ends the work with false, and those handled before it stay on
// the new database.
bool TModuloDatos::CambiarBaseDatosForm(QObject* Componente, int CodEmpresa)
{
    if (!Componente || !fGENEINIC)
        return true;
    // Guarded: reopening a table creates and frees objects of its own.
    QList<QPointer<QObject>> componentes;
    // The search goes through all levels below the component. Objects directly under a dataset are
    // left out, as they belong to it and are not switched on their own.
    for (QObject* c : Componente->findChildren<QObject*>())
        if (!qobject_cast<TDataSet*>(c->parent()))
            componentes << c;
    for (const QPointer<QObject>& c : componentes) {
        if (!c)
            continue;
        if (auto* q = qobject_cast<TQZLQuery*>(c)) {
            // Each dataset is closed before its database changes. Queries stay closed and their
            // owner has to open them again, while tables are reopened below.
            q->Close();
            fGENEINIC->AsignarDatabaseNameAlternativo(q, CodEmpresa);
        } else if (auto* t = qobject_cast<TQZLTable*>(c); t && !t->TableName().isEmpty()) {
            t->Close();
            fGENEINIC->AsignarDatabaseNameAlternativo(t, CodEmpresa);
            if (!fGENEINIC->AperturaTablaOK(t)) {
                MensajeError(QStringLiteral("¡No ha sido posible abrir la tabla ") + t->objectName());
                return false;
            }
        }
    }
    return true;
}

// Same answer as for the table's name; a null table gives an empty list.
QString TModuloDatos::NombreCamposIndice(TQZLTable* Tabla, const QString& NombreIndice)
{
    return Tabla ? NombreCamposIndice(Tabla->TableName(), NombreIndice) : QString();
}

int TModuloDatos::NumeroCamposIndice(TQZLTable* Tabla, const QString& NombreIndice)
{
    return Tabla ? NumeroCamposIndice(Tabla->TableName(), NombreIndice) : 0;
}

// Builds the full index name by the same rule as NombreCamposIndice: for BONO, "Fecha" gives
// "BONO_Fecha" and an empty suffix "BONO_Clave1". The suffix comes back unchanged if there is no
// table, if it already holds an underscore, or if an open table reports no index fields.
QString TModuloDatos::IndexNameReal(TQZLTable* Tabla, const QString& Sufijo)
{
    if (!Tabla)
        return Sufijo;
    if (Tabla->Active() && Tabla->IndexFieldCount() == 0)
        return Sufijo;
    if (Sufijo.contains(QLatin1Char('_')))
        return Sufijo;
    const QString tabla = NombreTablaOriginal(Tabla->TableName());
    if (Sufijo.isEmpty() || Sufijo == QLatin1String("<Primary>"))
        return tabla + QStringLiteral("_Clave1");
    return tabla + QLatin1Char('_') + Sufijo;
}

// Returns true if the table ends up on the wanted index, also when it was there already, in which
// case the index is not set again.
bool TModuloDatos::CambiarIndiceTabla(TQZLTable* Tabla, const QString& Indice)
{
    if (!Tabla)
        return false;
    const QString nombre = IndexNameReal(Tabla, Indice);
    if (Tabla->IndexName() == nombre)
        return true;
    const QString anterior = Tabla->IndexName();
    try {
        Tabla->SetIndexName(nombre);
        return true;
    } catch (const std::exception&) {
        // Tries to go back to the earlier index after a failure. If that fails too, the exception
        // is swallowed, so the caller sees only false and cannot assume which index is in force.
        try {
            Tabla->SetIndexName(anterior);
        } catch (const std::exception&) {
        }
        return false;
    }
}
