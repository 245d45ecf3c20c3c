#pragma once
// Driving the real program from outside (acceptance tests, demonstrations):
// when the environment names a script of answers, every question the program
// asks is answered from it instead of a window, and every message is written
// to a log file, one line each, as it happens.
//
//   VOSKELT_AUTOMATION      the script: one answer a line, "kind|answer", kind
//                           being C (yes/no: SI or NO), P (a typed answer) or
//                           * (any); lines starting with "#" and empty lines
//                           are skipped. Answers are taken in order.
//   VOSKELT_AUTOMATION_LOG  the log (default: the script's path + ".log").
//
// Log lines: "<kind>: <text>" for every message (kinds I, A, E, C, P and M
// for plain boxes), "-> <answer>" after each answered question,
// or "-> ********" after a masked one (a password is never written down),
// "UNEXPECTED <kind>: <text>" for a question the script did not answer (it
// gets the default answer), "INICIO DE SESION: <user>" when start-up reaches
// the login and "SESION INICIADA: <user>" when the user has signed in. Line
// breaks inside texts are written as "\n".
#include <QString>

// Installs the scripted answers when the environment asks for them; true when
// the program runs automated. Call once, before anything asks.
bool IniciarAutomatizacion();
bool AutomatizacionActiva();
// Appends a line to the automation log (nothing when not automated).
void RegistrarAutomatizacion(const QString& Linea);

// Start-up has reached the login: recorded in the automation log
// ("INICIO DE SESION: " and the command-line user) just before the login
// asks.
void InicioSesionPendiente();
// The user signed in: recorded ("SESION INICIADA: " and the user code), and
// an automated run ends here with success.
void SesionIniciada(const QString& CodigoUsuario);
// True once a user has signed in in this process: a run that ends without
// it was a refused start (the program entry ends it with a non-zero status).
bool SesionUsuarioIniciada();
