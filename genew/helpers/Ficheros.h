#pragma once
// Files and folders of the installation, pauses that keep the windows alive,
// and outside programs started with or without waiting.
#include "platform/core/Seam.h"

#include <QString>
#include <QStringList>

// Folders of the installation that the start-up fills from the suite INI file.
struct TRutasInstalacion {
    QString DirectorioTemporal;    // DirectorioTemporalWindows; empty: the system's temporary folder
    QString PathBaseDatosGeneral;  // folder of the structure files
};
TRutasInstalacion& RutasInstalacion();

// Copies a file over Destino; true on success. The copy replaces Destino
// whole once written, so one that fails leaves Destino as it was (one killed
// midway leaves a part file beside it, open to its writer alone, which the
// next copy to Destino removes); onto another name of the same file (a link,
// "./") it leaves the file as it is and is true. A Destino that is a link to
// another file replaces that file. The copy takes Origen's permissions and
// keeps the access list and users' attributes of the Destino it replaces,
// and its owner and group where the user may give them (the superuser's
// copy over a user's file stays the user's). A
// Destino the user may not write is not replaced, as it would not be
// written into: false. On false, Motivo (when given) receives why, for the
// user, with the system's reason.
bool CopiarArchivo(const QString& Origen, const QString& Destino, QString* Motivo = nullptr);
// As CopiarArchivo, but the copy gets the permissions of a file the user
// saves (those of the file it replaces, or of any new file in its folder:
// the file-creation mask or the folder's default access list), not those of
// Origen: for a document made in a private temporary file.
bool CopiarComoArchivoNuevo(const QString& Origen, const QString& Destino, QString* Motivo = nullptr);
// Moves a file over Destino in one step (a copy and a delete across file
// systems); true on success. A move that fails leaves both as they were,
// but for a move across file systems whose source cannot be deleted after
// the copy: Destino then holds the copy, Origen stays, and it is false too.
// A move onto another name of the same file leaves it as it is and is true.
// On false, Motivo (when given) receives why, for the user.
bool MoverArchivo(const QString& Origen, const QString& Destino, QString* Motivo = nullptr);
// Deletes every file matching a path mask ("*" and "?" in the file name,
// matched as the suite's masks are written: "*.*" is every file, letter case
// ignored). True when every delete succeeded or nothing matched.
bool EliminarArchivos(const QString& Mascara);
bool BorrarArchivos(const QString& Mascara);
// The files matching the masks (one per line) and, for masks whose name also
// matches folders, every file below those folders: for each file in the
// order found, every folder on its path from the top down, then the file;
// each line followed by CR LF. Hidden files and folders are left out.
QString ListaArchivos(const QString& Mascaras);

// A title (a report's, a document's, a window's) as the name of a file: "/",
// which would make it a path through folders, becomes "-"; ":", "." (which
// a dialog would take for the start of an extension) and control characters
// become blanks; a title too long for a file name is cut where one with an
// extension added still fits a folder. Printers get their documents' names
// through it, since the print dialog proposes that name for a PDF file.
QString NombreArchivoDeTitulo(const QString& Titulo);
// Nombre ending in Extension (".pdf"): as it is when it ends in it already,
// in any letter case, else with Extension added.
QString ConExtension(const QString& Nombre, const QString& Extension);

// The system's temporary folder, with a final separator.
QString CarpetaTemporal();
// The temporary folder of the installation (its setting, else the system's).
QString CarpetaTemporalInstalacion();
// The folder of the running program, with a final separator.
QString CarpetaPrograma();
// The structure file "DATABASE.TXT" in a data folder (by default the
// installation's).
QString RutaDatabaseTXT();
QString RutaDatabaseTXT(const QString& CarpetaDatos);
// The help file "TELQAR.CHM" in the temporary folder, copied there from the
// program folder when missing; the program folder's when the copy fails.
QString RutaAyuda();
QString RutaAyuda(const QString& CarpetaTemporal, const QString& CarpetaPrograma);
// True when Nombre, in any letter case, is or is part of the running
// program's file name; false for an empty Nombre.
bool EsEjecutableActual(const QString& Nombre);
// The running program's file name, as EsEjecutableActual reads it; tests run
// as the suite's sibling programs through this seam.
class ProgramaEnEjecucion {
public:
    virtual ~ProgramaEnEjecucion() = default;
    virtual QString NombreArchivo();
};

// Returns after N milliseconds, processing the window messages meanwhile.
void EsperarMilisegundos(int N);
// Runs a command line and waits, without a time limit, until it ends: 0 once
// it ended, -1 when it could not start. Modo "MSDOS" runs the line through
// the command shell. ModoVentana (a window show mode the callers pass) has
// no meaning for the programs started here.
int EjecutarProcesoYEsperar(const QString& LineaComando, int ModoVentana, const QString& Modo);
int EjecutarMSDOSYEsperar(const QString& LineaComando, int ModoVentana);
// Starts a command line without waiting; a failure is shown in a plain box
// unless Opciones holds "SinMensaje". True when it started.
bool EjecutarPrograma(const QString& LineaComando, const QString& Opciones);
// The same for a program and its arguments, each handed over as one word as
// it stands: an empty value keeps its place, and blanks or quotes in a value
// never split it.
bool EjecutarPrograma(const QString& Programa, const QStringList& Argumentos, const QString& Opciones);
