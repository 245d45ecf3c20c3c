#pragma once
// Plain routines of the framework unit that other units call without going
// through the service form: registry values, published properties, the
// user's hidden fields, missing-table errors, rounding to the base currency,
// asking for a date, helper processes, batch files and the AI assistant.
#include "platform/core/TDateTime.h"

#include <QString>
#include <QVariant>

class QObject;

// Reads a registry value from a name=value description ("RootKey", "Clave",
// "NombreValor", "Tipo" of "dword", "string" or "binary", and "Opciones");
// empty when it cannot be read. An error is shown in a plain box unless the
// options hold "Silenciosa".
QString LeerValorRegistro(const QString& Descripcion);
QString LeerValorRegistroWindows(const QString& RootKey, const QString& Clave, const QString& NombreValor,
                                 const QString& Tipo);
void GrabarValorRegistro(const QString& RootKey, const QString& Clave, const QString& NombreValor, const QString& Tipo,
                         const QString& Valor);

// Published (Qt) properties by exact name.
bool TienePropiedad(const QObject* Componente, const QString& Propiedad);
// The value, an enumeration as its name; an empty text when it cannot be read.
QVariant GetValorPropiedad(const QObject* Componente, const QString& Propiedad);
void SetValorPropiedad(QObject* Componente, const QString& Propiedad, const QVariant& Valor);

// Hides in a window (or a report) the controls of the fields the current user
// may not see.
void OcultarCamposNoVisiblesUsuario(QObject* Componente);

// True for the engine's "table does not exist" errors, in any letter case.
bool EsErrorTablaInexistente(const QString& Error);

// Rounded half away from zero to the decimals of the base currency.
double RedondearMonedaBase(double Valor);

// Asks for a date until a valid one (after 1/1/1890) is given.
void PedirFecha(const QString& Pregunta, TDateTime& Fecha);

// Starts a program hidden and waits for its end, keeping the windows alive.
// The command line holds the arguments (after the program name, which it may
// repeat first).
void EjecutarYEsperar(const QString& Programa, const QString& LineaComando);

// Writes a command file (executable); false, after a message, when it cannot.
// Returns one second later either way, so that the file settles before use.
bool CrearArchivoBat(const QString& Archivo, const QString& Texto);

// Opens the AI assistant when the access level allows the origin.
void AbrirConsultaIA(const QString& ArchivoAdjunto, const QString& Origen, QString& Respuesta);
// Makes the data grids' "Preguntar a la IA" open the assistant through
// AbrirConsultaIA (done by the start-up).
void InstalarPreguntarIAGrid();
