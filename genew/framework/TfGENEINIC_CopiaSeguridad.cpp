// Backup and restore of a database through the server's own statements, on a
// plain query of the system database.
#include "genew/framework/TfGENEINIC.h"
#include "platform/core/Text.h"
#include "platform/data/ADODB.h"
#include "platform/data/Fields.h"

#include <QDateTime>
#include <QDir>

namespace {


// The progress window, closed at the end also when an error escapes.
class Progreso {
public:
    // Holds the form by reference, so the form must outlive this object; both uses here are locals
    // of the form's own methods.
    Progreso(TfGENEINIC& Form, const QString& Titulo, const QString& Texto) : m_form(Form)
    {
        m_form.MensajeProgreso(QStringLiteral("ON"), Titulo, Texto);
    }
    ~Progreso() { m_form.MensajeProgreso(QStringLiteral("OFF"), QString(), QString()); }
    Progreso(const Progreso&) = delete;
    Progreso& operator=(const Progreso&) = delete;

private:
    TfGENEINIC& m_form;
};

// The plain query on the system database, with no time limit.
std::unique_ptr<TADOQuery> ConsultaSistema(const TfGENEINIC& Form)
{
    auto q = std::make_unique<TADOQuery>();
    // The connection is to msdb because SQL Server refuses to restore a database over a connection
    // that is itself using it.
    q->SetConnectionString(Form.GetADOConnectionString(QStringLiteral("msdb")));
    // BACKUP and RESTORE each run as one statement whose duration grows with the size of the
    // database, so a finite limit could cut off a large one.
    q->CommandTimeout = 0;
    return q;
}

}  // namespace

bool TfGENEINIC::DoBackupBaseDatos(const QString& NombreBaseDatos, const QString& Carpeta)
{
    QString carpeta = Carpeta;
    // The dialog is shown only when the caller gave no folder; if it returns false, the method
    // ends before the progress window opens or any SQL runs.
    if (carpeta.isEmpty() &&
        !DlgAbrirArchivo(QStringLiteral("Seleccione la carpeta destino para la Copia de Seguridad"), carpeta,
                         QStringLiteral("Carpetas")))
        return false;
    const QString baseDatos = NombreBaseDatos.isEmpty() ? DatabaseNameEmpresa(CodigoEmpresaActual) : NombreBaseDatos;
    // The time stamp keeps successive backups apart: a database EMP1 saved on 5 March 2024 at
    // 14:07:09 gives dbb_EMP1_20240305140709.bak. SQL Server resolves this path on its own
    // machine, not on the client.
    const QString archivo = QDir(carpeta).filePath(QStringLiteral("dbb_") + baseDatos + QLatin1Char('_') +
                                                   QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss")) +
                                                   QStringLiteral(".bak"));
    // Declared before the query, so it is destroyed after it and the window stays up until the
    // query is released.
    Progreso progreso(*this, QStringLiteral("Copia de Seguridad de la Base de Datos"),
                      QStringLiteral("Generando...") + archivo);
    auto q = ConsultaSistema(*this);
    q->SQL.SetText(QStringLiteral("BACKUP DATABASE ") + baseDatos + QStringLiteral("  TO DISK = ") + QuotedStr(archivo) +
                   QStringLiteral("  WITH FORMAT"));
    q->ExecSQL();
    // Set only after the statement has run, so an exception from it leaves the name of the
    // previous backup in place.
    UltimoArchivoBackup = archivo;
    return true;
}

bool TfGENEINIC::DoRestoreBaseDatos(const QString& NombreBaseDatos, const QString& NombreArchivoBackup)
{
    QString archivo = NombreArchivoBackup;
    if (archivo.isEmpty() && !DlgAbrirArchivo(QStringLiteral("Seleccione el archivo de backup para restaurar"), archivo,
                                              QStringLiteral("Archivos")))
        return false;
    const QString baseDatos = NombreBaseDatos.isEmpty() ? DatabaseNameEmpresa(CodigoEmpresaActual) : NombreBaseDatos;
    Progreso progreso(*this, QStringLiteral("Restauración de la Copia de Seguridad de la Base de Datos"),
                      QStringLiteral("Restaurando...") + archivo);
    auto q = ConsultaSistema(*this);
    QString datos, log, nombreDatos, nombreLog;
    // The target's file paths and logical names are read before the restore, because afterwards
    // the catalogue describes the restored files.
    q->SQL.SetText(QStringLiteral("SELECT * FROM sys.sysaltfiles WHERE dbid = DB_ID(") + QuotedStr(baseDatos) +
                   QLatin1Char(')'));
    q->Open();
    for (; !q->Eof(); q->Next()) {
        // File id 1 is the primary data file in SQL Server; another id is taken as the log.
        if (q->FieldByName(QStringLiteral("fileid"))->AsInteger() == 1) {
            datos = q->FieldByName(QStringLiteral("filename"))->AsString().trimmed();
            nombreDatos = q->FieldByName(QStringLiteral("name"))->AsString().trimmed();
        } else {
            log = q->FieldByName(QStringLiteral("filename"))->AsString().trimmed();
            nombreLog = q->FieldByName(QStringLiteral("name"))->AsString().trimmed();
        }
    }
    q->Close();
    QString backupDatos, backupLog;
    q->SQL.SetText(QStringLiteral("RESTORE FILELISTONLY FROM DISK=") + QuotedStr(archivo));
    q->Open();
    for (; !q->Eof(); q->Next()) {
        // FILELISTONLY marks data files with D and log files with L, and gives the logical names
        // stored in the backup, which MOVE needs.
        if (q->FieldByName(QStringLiteral("Type"))->AsString().trimmed() == QLatin1String("D"))
            backupDatos = q->FieldByName(QStringLiteral("LogicalName"))->AsString().trimmed();
        else
            backupLog = q->FieldByName(QStringLiteral("LogicalName"))->AsString().trimmed();
    }
    q->Close();
    QString sentencia = QStringLiteral("RESTORE DATABASE ") + baseDatos + QStringLiteral("  FROM DISK = ") +
                        QuotedStr(archivo) + QStringLiteral("WITH REPLACE ");
    // Differing logical names mean the backup came from another database: with Pruebas on the
    // server and Ventas in the backup, the files are moved and renamed; with Ventas in both, a
    // plain restore is enough.
    const bool mover = nombreDatos != backupDatos;
    // MOVE pairs the backup's logical name with the target's present path; without it the server
    // would restore to the paths recorded in the backup.
    if (mover)
        sentencia += QStringLiteral(", ") + QStringLiteral(" MOVE ") + QuotedStr(backupDatos) + QStringLiteral(" TO ") +
                     QuotedStr(datos) + QStringLiteral(", ") + QStringLiteral(" MOVE ") + QuotedStr(backupLog) +
                     QStringLiteral(" TO ") + QuotedStr(log);
    q->SQL.SetText(sentencia);
    q->ExecSQL();
    // The restored files carry the backup's logical names, so the target's earlier ones are put
    // back, here Ventas to Pruebas. This must follow the restore, since NAME has to match a file
    // the database now has.
    if (mover) {
        q->SQL.SetText(QStringLiteral("ALTER DATABASE ") + baseDatos + QStringLiteral(" MODIFY FILE (NAME=") +
                       QuotedStr(backupDatos) + QStringLiteral(", NEWNAME=") + QuotedStr(nombreDatos) + QStringLiteral(") "));
        q->ExecSQL();
        q->SQL.SetText(QStringLiteral("ALTER DATABASE ") + baseDatos + QStringLiteral(" MODIFY FILE (NAME=") +
                       QuotedStr(backupLog) + QStringLiteral(", NEWNAME=") + QuotedStr(nombreLog) + QStringLiteral(") "));
        q->ExecSQL();
    }
    return true;
}
