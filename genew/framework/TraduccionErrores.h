#pragma once
// The English texts of the database layer, the file routines and the
// connection to the server, as the user reads them: in Spanish, naming the
// file, folder or server concerned and what can be done. Whatever else the
// text holds stays, the backend's own message (in brackets) included.
// Every message shown goes through it (the message service).
#include <QString>

QString TraducirErrorSistema(const QString& Texto);
