#pragma once
// The assistant's warm-up: the core store (the structure, foreign-key and
// function files) built in the background once the main window is up, so
// that the first general conversation finds it ready.
#include <QString>
#include <QStringList>

// Starts the warm-up on a thread of its own ("WarmUpThread") and returns at
// once. The service's address and the files' paths are read here, on the
// caller's (main) thread; the thread touches no window and no connection,
// and its errors are dropped. Nothing while one is still running.
void PrepararAlmacenIA(const QString& Clave, const QString& Modelo, const QStringList& Archivos);
// Asks the warm-up to stop and waits for it at most EsperaMs; false when it
// did not end by then (it is left to end on its own). Runs when the
// application quits.
bool DetenerPreparacionAlmacenIA(int EsperaMs = 3000);
bool PreparacionAlmacenIAEnCurso();
// Makes the warm-up the program's answer to the framework's request.
void InstalarPreparacionAlmacenIA();
