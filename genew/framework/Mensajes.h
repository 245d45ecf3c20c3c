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

// Makes the shared helpers' warnings go through MensajeAdvertencia (the
// helpers sit below the framework). The program entry and the test support
// call it once at start.
void InstalarAvisosFramework();
