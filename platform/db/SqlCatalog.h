#pragma once
// The SQL Server catalog as the program queries it, written per backend as a
// subquery that the translator puts where the statement names the view
// (SYSOBJECTS, SYSCOLUMNS, SYSINDEXES, SYSINDEXKEYS, SYSTYPES,
// INFORMATION_SCHEMA.COLUMNS/TABLES, SYS.OBJECTS, sys.databases,
// sys.sysaltfiles, master.dbo.sysprocesses, master.dbo.sysdatabases). Columns
// carry SQL Server names and type names; names keep their declared case.
#include "platform/db/SqlTranslator.h"

namespace db {

QString CatalogSysObjects(Dialect d, const QString& database);
QString CatalogSysColumns(Dialect d, const QString& database);
QString CatalogSysIndexes(Dialect d, const QString& database);
QString CatalogSysIndexKeys(Dialect d, const QString& database);
QString CatalogSysTypes(Dialect d);
QString CatalogInformationSchemaColumns(Dialect d, const QString& database);
QString CatalogInformationSchemaTables(Dialect d, const QString& database);
QString CatalogSysObjectsNew(Dialect d, const QString& database);
QString CatalogSysDatabases(Dialect d);
QString CatalogSysAltFiles(Dialect d);
QString CatalogSysProcesses(Dialect d);
QString CatalogMasterSysDatabases(Dialect d);

// SQL Server description of a declared column type ("VARCHAR(10)",
// "INTEGER IDENTITY(1,1)", "DECIMAL(28,8)" ...): type name, xtype, length
// (bytes as syscolumns has it), characters, precision, scale, identity.
struct SqlServerType {
    QString name;
    int xtype = 0;
    int length = 0;
    int chars = 0;      // character length (-1 for MAX/text); 0 for non-text
    int precision = 0;
    int scale = 0;
    bool identity = false;
};
SqlServerType DescribeDeclaredType(QStringView declared);
// The same from a PostgreSQL format_type() text, for columns made without
// the layer (no declared type stored).
SqlServerType DescribePgType(QStringView formatType);

// The database collation name reported by the catalog.
inline constexpr QStringView kReportedCollation = u"Modern_Spanish_CI_AI";

}  // namespace db
