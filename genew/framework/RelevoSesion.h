#pragma once
// The signed-in user handed to the program's next run when it starts itself
// again (after the personal settings or the parameters change): the new run
// gets a one-time token on its command line ("R="), and a file of the system
// user's private folder says which user the token stands for, until when and
// for which INI file. No password travels. The file is written only by this
// system user, is taken once and is good for two minutes.
#include <QString>

namespace relevo {

// Writes the hand-off of a user; answers the token (empty when the private
// folder cannot be written, and the next run then asks as usual).
QString Preparar(const QString& CodigoUsuario, const QString& ArchivoINI);
// The user a token stands for, taking the hand-off (a second call answers
// nothing); empty when there is none, it has expired, it is for another INI
// file or its file is not the system user's own.
QString Tomar(const QString& Token, const QString& ArchivoINI);

}  // namespace relevo
