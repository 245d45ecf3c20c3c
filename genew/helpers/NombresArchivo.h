#pragma once
// File names as the user typed them.
#include <QString>

// The file name a user chose with the extension its kind needs: added only
// when the name does not end with it already ("informe.pdf" stays as it is,
// "informe" becomes "informe.pdf"); the comparison ignores case.
QString ConExtension(const QString& Archivo, const QString& Extension);
