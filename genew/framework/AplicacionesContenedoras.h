#pragma once
// The programs whose menus a stored query or a custom report may be put on
// (their option "AplicacionesContenedoras"): this program, whose user menus
// list what names it, and the suite's programs of the program map.
#include <QString>
#include <QStringList>

// This program's title first (the one its user menus were last built with),
// then the program map's titles numbered 100, 200 ... 9900, each once.
QStringList AplicacionesContenedorasPosibles();
// Told by the user menus when they are built.
void FijarAplicacionMenusUsuario(const QString& Aplicacion);
