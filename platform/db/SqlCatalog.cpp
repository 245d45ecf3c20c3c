#include "platform/db/SqlCatalog.h"

#include "platform/db/SqlValues.h"

namespace db {

namespace {

// Quotes a database name as an identifier, doubling quotes inside it: a"b becomes "a""b". Where
// the name is an argument or a value, lit() is used instead.
QString sch(const QString& db) { return QLatin1Char('"') + QString(db).replace(u'"', QStringLiteral("\"\"")) + u'"'; }
QString lit(const QString& s) { return QuoteSqlString(s); }
// The PostgreSQL functions take the schema as a string, in lower case; where the database name
// itself is reported, lit(db) keeps its case.
QString pgSchema(const QString& db) { return lit(db.toLower()); }

// user objects only: not SQLite's own, not the layer's
const char* kSqliteUser = "m.name NOT LIKE 'sqlite!_%' ESCAPE '!' AND m.name NOT LIKE 'vk!_%' ESCAPE '!'";

}  // namespace

// Splits a declared type into a base name and up to two numbers, then looks the name up:
// "decimal(12, 2)" gives decimal, 12 and 2. The result always has a name and an xtype, since
// unknown types end in a fallback.
SqlServerType DescribeDeclaredType(QStringView declared)
{
    SqlServerType t;
    QString d = declared.trimmed().toString().toLower();
    // The identity clause goes first, because its brackets would otherwise be taken for the type's
    // arguments: "int identity(1,1)" becomes "int". The word does not occur in "uniqueidentifier",
    // which passes untouched.
    if (d.contains(u"identity")) {
        t.identity = true;
        d = d.left(d.indexOf(u"identity")).trimmed();
    }
    QString base = d;
    QString args;
    const qsizetype p = d.indexOf(u'(');
    if (p >= 0) {
        base = d.left(p).trimmed();
        args = d.mid(p + 1, d.indexOf(u')') - p - 1).trimmed();
    }
    const QStringList a = args.split(u',', Qt::SkipEmptyParts);
    // A missing number, or the word max, reads as 0, which the branches below replace with a
    // default or, for max, with -1 where they support it.
    const int n1 = a.size() > 0 ? a[0].trimmed().toInt() : 0;
    const int n2 = a.size() > 1 ? a[1].trimmed().toInt() : 0;
    const bool max = args == u"max";
    // The exact names must stay ahead of the tests by substring at the end, which would catch
    // "bigint" as int or "nvarchar" as varchar. length counts bytes and chars characters:
    // nvarchar(50) has 50 chars and length 100, and nvarchar without a size gets 128 and 256. A
    // column declared without a type, which SQLite allows, becomes sql_variant; a name that
    // nothing matches becomes float.
    if (base == u"int" || base == u"integer") { t.name = QStringLiteral("int"); t.xtype = 56; t.length = 4; t.precision = 10; }
    else if (base == u"smallint") { t.name = QStringLiteral("smallint"); t.xtype = 52; t.length = 2; t.precision = 5; }
    else if (base == u"tinyint") { t.name = QStringLiteral("tinyint"); t.xtype = 48; t.length = 1; t.precision = 3; }
    else if (base == u"bigint") { t.name = QStringLiteral("bigint"); t.xtype = 127; t.length = 8; t.precision = 19; }
    else if (base == u"bit") { t.name = QStringLiteral("bit"); t.xtype = 104; t.length = 1; t.precision = 1; }
    else if (base == u"decimal" || base == u"numeric") {
        // decimal and numeric share the rules but keep their own name and xtype. Without a
        // precision 18 is taken, with scale 0.
        t.name = base; t.xtype = base == u"decimal" ? 106 : 108; t.precision = n1 ? n1 : 18; t.scale = n2;
        // The bytes of storage grow in steps with the precision: 9 digits take 5, 12 take 9, 20
        // take 13 and 38 take 17.
        t.length = t.precision <= 9 ? 5 : t.precision <= 19 ? 9 : t.precision <= 28 ? 13 : 17;
    }
    else if (base == u"money") { t.name = QStringLiteral("money"); t.xtype = 60; t.length = 8; t.precision = 19; t.scale = 4; }
    else if (base == u"float") { t.name = QStringLiteral("float"); t.xtype = 62; t.length = 8; t.precision = 53; }
    else if (base == u"real") { t.name = QStringLiteral("real"); t.xtype = 59; t.length = 4; t.precision = 24; }
    else if (base == u"datetime" || base == u"datetime2" || base == u"date" || base == u"time") { t.name = QStringLiteral("datetime"); t.xtype = 61; t.length = 8; t.precision = 23; t.scale = 3; }
    else if (base == u"smalldatetime") { t.name = QStringLiteral("smalldatetime"); t.xtype = 58; t.length = 4; }
    else if (base == u"varchar") { t.name = QStringLiteral("varchar"); t.xtype = 167; t.chars = max ? -1 : n1; t.length = max ? -1 : n1; }
    else if (base == u"char") { t.name = QStringLiteral("char"); t.xtype = 175; t.chars = n1; t.length = n1; }
    else if (base == u"nvarchar" || base == u"sysname") { t.name = QStringLiteral("nvarchar"); t.xtype = 231; t.chars = max ? -1 : (n1 ? n1 : 128); t.length = max ? -1 : 2 * t.chars; }
    else if (base == u"nchar") { t.name = QStringLiteral("nchar"); t.xtype = 239; t.chars = n1; t.length = 2 * n1; }
    else if (base == u"text") { t.name = QStringLiteral("text"); t.xtype = 35; t.chars = 2147483647; t.length = 16; }
    else if (base == u"ntext") { t.name = QStringLiteral("ntext"); t.xtype = 99; t.chars = 1073741823; t.length = 16; }
    else if (base == u"image" || base == u"blob") { t.name = QStringLiteral("image"); t.xtype = 34; t.length = 16; }
    else if (base == u"varbinary") { t.name = QStringLiteral("varbinary"); t.xtype = 165; t.length = max ? -1 : n1; }
    else if (base == u"binary") { t.name = QStringLiteral("binary"); t.xtype = 173; t.length = n1; }
    else if (base == u"uniqueidentifier") { t.name = QStringLiteral("uniqueidentifier"); t.xtype = 36; t.length = 16; }
    else if (base.isEmpty()) { t.name = QStringLiteral("sql_variant"); t.xtype = 98; }
    else if (base.contains(u"char") || base.contains(u"text") || base.contains(u"clob")) { t.name = QStringLiteral("varchar"); t.xtype = 167; t.chars = -1; t.length = -1; }
    else if (base.contains(u"int")) { t.name = QStringLiteral("int"); t.xtype = 56; t.length = 4; }
    else { t.name = QStringLiteral("float"); t.xtype = 62; t.length = 8; }
    return t;
}

// Rewrites PostgreSQL's spelling of a type into the declared one and leaves the numbers to
// DescribeDeclaredType, so both backends share one table of types.
SqlServerType DescribePgType(QStringView f)
{
    const QString s = f.toString();
    // Only the words are replaced, so the size survives: "character varying(30)" becomes
    // "varchar(30)".
    if (s.startsWith(u"character varying"))
        return DescribeDeclaredType(QString(s).replace(QStringLiteral("character varying"), QStringLiteral("varchar")));
    // The bracket belongs to the test: only a sized "character(5)" becomes "char(5)".
    if (s.startsWith(u"character("))
        return DescribeDeclaredType(QString(s).replace(QStringLiteral("character"), QStringLiteral("char")));
    // Any precision or time zone wording after timestamp is dropped, as datetime has one fixed
    // description.
    if (s.startsWith(u"timestamp") || s == u"date")
        return DescribeDeclaredType(u"datetime");
    if (s == u"double precision")
        return DescribeDeclaredType(u"float");
    if (s == u"bytea")
        return DescribeDeclaredType(u"image");
    // A numeric column is reported as decimal, xtype 106 and not 108, with its precision and scale
    // kept.
    if (s.startsWith(u"numeric"))
        return DescribeDeclaredType(QString(s).replace(QStringLiteral("numeric"), QStringLiteral("decimal")));
    return DescribeDeclaredType(s);
}

// -------------------------------------------------------------------- SQLite

QString CatalogSysObjects(Dialect d, const QString& db)
{
    if (d == Dialect::PostgreSQL)
        return QStringLiteral("SELECT id, name COLLATE public.vk_ci_ai AS name, xtype, xtype AS type, 1 AS uid, 0 AS "
                              "parent_obj, NULL AS crdate FROM public.vk_sysobjects(%1)").arg(pgSchema(db));
    // The id is the rowid in sqlite_master, the same one the column and index queries give, so
    // they join on it. All markers are filled by one arg call, so a %1 within a database name is
    // not replaced in turn. The filter escapes the underscore, a wildcard in LIKE; a table called
    // vkData therefore stays visible while vk_data is hidden.
    return QStringLiteral(
               "SELECT m.rowid AS id, m.name COLLATE VKCI AS name, CASE m.type WHEN 'view' THEN 'V' WHEN 'trigger' "
               "THEN 'TR' ELSE 'U' END AS xtype, CASE m.type WHEN 'view' THEN 'V' WHEN 'trigger' THEN 'TR' ELSE 'U' "
               "END AS type, 1 AS uid, 0 AS parent_obj, NULL AS crdate FROM %1.sqlite_master m WHERE m.type IN "
               "('table','view','trigger') AND %2")
        .arg(sch(db), QLatin1String(kSqliteUser));
}

QString CatalogSysColumns(Dialect d, const QString& db)
{
    if (d == Dialect::PostgreSQL)
        return QStringLiteral("SELECT tid AS id, attnum AS colid, attnum AS colorder, cname COLLATE public.vk_ci_ai AS "
                              "name, public.vk_typeinfo(t, 'xtype') AS xtype, public.vk_typeinfo(t, 'xtype') AS xusertype, "
                              "public.vk_typeinfo(t, 'length') AS length, public.vk_typeinfo(t, 'prec') AS prec, "
                              "public.vk_typeinfo(t, 'scale') AS scale, CASE WHEN isnotnull THEN 0 ELSE 1 END AS isnullable, "
                              "CASE WHEN isidentity THEN 128 ELSE 0 END AS status, %2 AS collation FROM "
                              "public.vk_columns(%1)").arg(pgSchema(db), lit(kReportedCollation.toString()));
    return QStringLiteral(
               "SELECT m.rowid AS id, p.cid + 1 AS colid, p.cid + 1 AS colorder, p.name COLLATE VKCI AS name, "
               "vk_typeinfo(p.type, 'xtype') AS xtype, vk_typeinfo(p.type, 'xtype') AS xusertype, "
               "vk_typeinfo(p.type, 'length') AS length, vk_typeinfo(p.type, 'prec') AS prec, "
               "vk_typeinfo(p.type, 'scale') AS scale, CASE WHEN p.\"notnull\" OR p.pk > 0 THEN 0 ELSE 1 END AS "
               "isnullable, CASE WHEN vk_typeinfo(p.type, 'identity') = 1 THEN 128 ELSE 0 END AS status, "
               "%2 AS collation FROM %1.sqlite_master m JOIN pragma_table_info(m.name, %3) p WHERE m.type IN "
               "('table','view') AND %4")
        .arg(sch(db), lit(kReportedCollation.toString()), lit(db), QLatin1String(kSqliteUser));
}

QString CatalogSysIndexes(Dialect d, const QString& db)
{
    if (d == Dialect::PostgreSQL)
        return QStringLiteral("SELECT id, indid, name COLLATE public.vk_ci_ai AS name, isunique, 0 AS status, keycnt "
                              "FROM public.vk_sysindexes(%1)").arg(pgSchema(db));
    // The index behind a primary key is reported as the table's name plus _Clave1, so Clients
    // gives Clients_Clave1 instead of SQLite's automatic name. An INTEGER PRIMARY KEY that is the
    // rowid itself has no index and gives no row here.
    return QStringLiteral(
               "SELECT m.rowid AS id, il.seq + 1 AS indid, (CASE WHEN il.origin = 'pk' THEN m.name || '_Clave1' "
               "ELSE il.name END) COLLATE VKCI AS name, il.\"unique\" AS isunique, 0 AS status, "
               "(SELECT COUNT(*) FROM pragma_index_info(il.name, %2)) AS keycnt FROM %1.sqlite_master m JOIN "
               "pragma_index_list(m.name, %2) il WHERE m.type = 'table' AND %3")
        .arg(sch(db), lit(db), QLatin1String(kSqliteUser));
}

QString CatalogSysIndexKeys(Dialect d, const QString& db)
{
    // The star passes on whatever columns the function returns, so their names must match those of
    // the SQLite text: id, indid, colid and keyno.
    if (d == Dialect::PostgreSQL)
        return QStringLiteral("SELECT * FROM public.vk_sysindexkeys(%1)").arg(pgSchema(db));
    // indid is computed as in CatalogSysIndexes and colid as in CatalogSysColumns; change them
    // together. An index on (b, a) of a table (a, b) gives colid 2 with keyno 1, then colid 1 with
    // keyno 2. A key that is an expression has cid -2, so its colid of -1 matches no column.
    return QStringLiteral(
               "SELECT m.rowid AS id, il.seq + 1 AS indid, ii.cid + 1 AS colid, ii.seqno + 1 AS keyno FROM "
               "%1.sqlite_master m JOIN pragma_index_list(m.name, %2) il JOIN pragma_index_info(il.name, %2) ii "
               "WHERE m.type = 'table' AND %3")
        .arg(sch(db), lit(db), QLatin1String(kSqliteUser));
}

QString CatalogSysTypes(Dialect d)
{
    // Each name must be one DescribeDeclaredType knows exactly; another would silently get the
    // xtype of a fallback.
    static const char* const names[] = {"image", "text", "uniqueidentifier", "tinyint", "smallint", "int",
                                        "smalldatetime", "real", "money", "datetime", "float", "ntext", "bit",
                                        "decimal", "numeric", "bigint", "varbinary", "varchar", "binary", "char",
                                        "nvarchar", "nchar"};
    QStringList rows;
    for (const char* n : names) {
        // The names carry no size, so length is what the defaults give: 9 for decimal, 256 for
        // nvarchar, 0 for varchar.
        const SqlServerType t = DescribeDeclaredType(QString::fromLatin1(n));
        rows << QStringLiteral("SELECT %1 AS name, %2 AS xtype, %2 AS xusertype, %3 AS length")
                    .arg(lit(QString::fromLatin1(n)))
                    .arg(t.xtype)
                    .arg(t.length);
    }
    QString s = rows.join(QStringLiteral(" UNION ALL "));
    // Wrapping the union puts the collation on the name column once for all its rows; PostgreSQL
    // gets the bare union.
    if (d == Dialect::SQLite)
        s = QStringLiteral("SELECT name COLLATE VKCI AS name, xtype, xusertype, length FROM (%1)").arg(s);
    return s;
}

QString CatalogInformationSchemaColumns(Dialect d, const QString& db)
{
    if (d == Dialect::PostgreSQL)
        return QStringLiteral("SELECT %2 AS table_catalog, 'dbo' AS table_schema, tname COLLATE public.vk_ci_ai AS "
                              "table_name, cname COLLATE public.vk_ci_ai AS column_name, attnum AS ordinal_position, dflt "
                              "AS column_default, CASE WHEN isnotnull THEN 'NO' ELSE 'YES' END AS is_nullable, "
                              "public.vk_typename(t) COLLATE public.vk_ci_ai AS data_type, public.vk_typeinfo(t, 'chars') "
                              "AS character_maximum_length, public.vk_typeinfo(t, 'prec') AS numeric_precision, "
                              "public.vk_typeinfo(t, 'scale') AS numeric_scale, CASE WHEN public.vk_typeinfo(t, 'chars') "
                              "IS NOT NULL THEN %3 END AS collation_name FROM public.vk_columns(%1) ORDER BY tid, attnum")
            .arg(pgSchema(db), lit(db), lit(kReportedCollation.toString()));
    return QStringLiteral(
               "SELECT %2 AS table_catalog, 'dbo' AS table_schema, m.name COLLATE VKCI AS table_name, p.name "
               "COLLATE VKCI AS column_name, p.cid + 1 AS ordinal_position, p.dflt_value AS column_default, CASE "
               "WHEN p.\"notnull\" OR p.pk > 0 THEN 'NO' ELSE 'YES' END AS is_nullable, vk_typeinfo(p.type, "
               "'name') COLLATE VKCI AS data_type, vk_typeinfo(p.type, 'chars') AS character_maximum_length, "
               "vk_typeinfo(p.type, 'prec') AS numeric_precision, vk_typeinfo(p.type, 'scale') AS numeric_scale, "
               "CASE WHEN vk_typeinfo(p.type, 'chars') IS NOT NULL THEN %3 END AS collation_name FROM "
               "%1.sqlite_master m JOIN pragma_table_info(m.name, %2) p WHERE m.type IN ('table','view') AND %4")
        .arg(sch(db), lit(db), lit(kReportedCollation.toString()), QLatin1String(kSqliteUser));
}

QString CatalogInformationSchemaTables(Dialect d, const QString& db)
{
    // The markers are the other way round than in the SQLite text: %1 is the catalog's name and %2
    // the schema. Triggers are left out by the xtype filter.
    if (d == Dialect::PostgreSQL)
        return QStringLiteral("SELECT %1 AS table_catalog, 'dbo' AS table_schema, name AS table_name, CASE xtype "
                              "WHEN 'V' THEN 'VIEW' ELSE 'BASE TABLE' END AS table_type FROM "
                              "public.vk_sysobjects(%2) WHERE xtype IN ('U','V')")
            .arg(lit(db), pgSchema(db));
    return QStringLiteral("SELECT %2 AS table_catalog, 'dbo' AS table_schema, m.name COLLATE VKCI AS table_name, "
                          "CASE m.type WHEN 'view' THEN 'VIEW' ELSE 'BASE TABLE' END AS table_type FROM "
                          "%1.sqlite_master m WHERE m.type IN ('table','view') AND %3")
        .arg(sch(db), lit(db), QLatin1String(kSqliteUser));
}

QString CatalogSysObjectsNew(Dialect d, const QString& db)
{
    // Wraps the older listing and renames its columns, so a change to its filter or its xtype
    // letters shows here too. A letter other than V or TR is described as a user table.
    const QString base = CatalogSysObjects(d, db);
    return QStringLiteral("SELECT o.name AS name, o.id AS object_id, o.xtype AS type, CASE o.xtype WHEN 'V' THEN "
                          "'VIEW' WHEN 'TR' THEN 'SQL_TRIGGER' ELSE 'USER_TABLE' END AS type_desc, 1 AS schema_id, "
                          "0 AS parent_object_id FROM (%1) o")
        .arg(base);
}

QString CatalogSysDatabases(Dialect d)
{
    // The list of databases is a table of the layer's own, in the database master on SQLite and in
    // the schema master on PostgreSQL. Compatibility level and state are constants, the same for
    // every database.
    const QString t = d == Dialect::SQLite ? QStringLiteral("\"master\".vk_databases") : QStringLiteral("master.vk_databases");
    const QString name = d == Dialect::SQLite ? QStringLiteral("name COLLATE VKCI") : QStringLiteral("name COLLATE public.vk_ci_ai");
    return QStringLiteral("SELECT %1 AS name, dbid AS database_id, 90 AS compatibility_level, dbcollation AS "
                          "collation_name, 'ONLINE' AS state_desc, crdate AS create_date FROM %2")
        .arg(name, t);
}

QString CatalogSysAltFiles(Dialect d)
{
    const QString t = d == Dialect::SQLite ? QStringLiteral("\"master\".vk_databases") : QStringLiteral("master.vk_databases");
    // Each database gives two rows, its data file and its log. For a file x.db the second is named
    // x.db-wal, after SQLite's write-ahead log; the name is only derived from the first, with no
    // check that such a file exists.
    return QStringLiteral("SELECT dbid, 1 AS fileid, name AS name, filename AS filename FROM %1 UNION ALL SELECT "
                          "dbid, 2 AS fileid, name || '_log' AS name, filename || '-wal' AS filename FROM %1")
        .arg(t);
}

QString CatalogSysProcesses(Dialect d)
{
    const bool lite = d == Dialect::SQLite;
    // On SQLite the sessions live in a database of their own, vk_sessions, apart from the list of
    // databases; on PostgreSQL both tables are in master.
    const QString s = lite ? QStringLiteral("\"vk_sessions\".vk_sessions") : QStringLiteral("master.vk_sessions");
    const QString b = lite ? QStringLiteral("\"master\".vk_databases") : QStringLiteral("master.vk_databases");
    // The left join keeps a session whose database is not in the list, with dbid 0. Names are
    // compared in lower case, and every session is reported as sleeping whatever it is doing.
    return QStringLiteral("SELECT s.spid AS spid, COALESCE(b.dbid, 0) AS dbid, s.program_name AS program_name, "
                          "s.hostname AS hostname, s.hostprocess AS hostprocess, s.nt_username AS nt_username, "
                          "s.loginame AS loginame, s.login_time AS login_time, 'sleeping' AS status FROM %1 s "
                          "LEFT JOIN %2 b ON lower(b.name) = lower(s.dbname)")
        .arg(s, b);
}

QString CatalogMasterSysDatabases(Dialect d)
{
    const QString t = d == Dialect::SQLite ? QStringLiteral("\"master\".vk_databases") : QStringLiteral("master.vk_databases");
    // On PostgreSQL the name keeps the table's own collation here, whereas CatalogSysDatabases
    // sets vk_ci_ai on it, so comparisons of names can differ between the two.
    const QString name = d == Dialect::SQLite ? QStringLiteral("name COLLATE VKCI") : QStringLiteral("name");
    return QStringLiteral("SELECT dbid, %1 AS name, filename, crdate, 90 AS cmptlevel FROM %2").arg(name, t);
}

}  // namespace db
