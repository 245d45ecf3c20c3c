#pragma once
// The installation diagnosis as a computation: what the window finds, from
// values gathered by its caller, so it runs without the window.
//
// On this system there is no Windows registry, network clock command nor
// component registration: the areas "Configuracion" and "RegistroDLL" find,
// repair and run nothing. The database area checks the backups under the
// names our backup writes ("dbb_" + database + "_" + time + ".bak") and the
// password of a PostgreSQL login; the server agent of the other engine does
// not exist here, so nothing is reported about it.
#include <QDateTime>
#include <QString>

namespace diagnostico {

struct TDatosDiagnostico {
    QString Opciones;                // the areas to check, by name
    QString OpcionesDiagnostico;     // "Clave=SI" lines: the user's diagnosis keys
    QString UbicacionArchivosCopia;  // the backups' folder
    QString BasesDatos;              // database names separated by "·"
    bool LoginSinClave = false;      // a server login with an empty password
    QDateTime Ahora;                 // the clock
};

// The report; empty when nothing was found.
QString InformeDiagnostico(const TDatosDiagnostico& Datos);

// The backup file names of one database written by the backup of this
// program, for a folder listing.
QString MascaraCopias(const QString& BaseDatos);

// Whether the database is reached through a server login that may lack a
// password: a PostgreSQL server without the system's authentication (an
// embedded database file has no login).
bool AccesoConClave(const QString& Proveedor, bool AutenticacionSistema);

// Why the check of one of the user's diagnosis keys has nothing to look at
// on this installation, as the personal settings tell it; empty when it has.
QString MotivoSinComprobacion(const QString& Clave, bool ConClave);

}  // namespace diagnostico
