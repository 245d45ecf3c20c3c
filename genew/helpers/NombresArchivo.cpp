/*
 * Completes file names by appending a missing extension; an empty name stays empty.
 */
#include "genew/helpers/NombresArchivo.h"

QString ConExtension(const QString& Archivo, const QString& Extension)
{
    if (Archivo.isEmpty() || Archivo.endsWith(Extension, Qt::CaseInsensitive))
        return Archivo;
    return Archivo + Extension;
}
