#pragma once
// The message wrappers every unit talks to the user through. Each forwards to
// the service form's message service with its kind, except while a silent
// process runs (fGENEINIC->GradoSilencioProceso == "Silenciosa"): then
// information, warnings and errors are collected into MensajeProceso, a
// confirmation takes its default answer and a question keeps its incoming one.
#include <QString>

void MensajeInformacion(const QString& Texto);
void MensajeAdvertencia(const QString& Texto);
// An error ends the program once the user has closed its message.
void MensajeError(const QString& Texto);
// An error of one window, that the window itself survives: shown as an error,
// and the program goes on.
void MensajeErrorVentana(const QString& Texto);
void MensajeConfirmacion(const QString& Texto, const QString& ValorDefecto, QString& Respuesta);
void MensajePregunta(const QString& Texto, QString& Respuesta);

// Whether to try again what another user's lock kept waiting until the wait
// ran out: "  ¡ El registro está bloqueado por otro usuario !.   ¿ Desea
// intentarlo de nuevo ?.", default "NO" (a silent process takes it). Asked
// afresh each time: it is about the other user, not the data, so no unit's
// answers hold it.
bool ReintentarRegistroBloqueado();

// Makes the shared helpers' warnings go through MensajeAdvertencia and the
// units of work's question about a lock that kept them waiting through
// ReintentarRegistroBloqueado (both sit below the framework). The program
// entry and the test support call it once at start.
void InstalarAvisosFramework();
