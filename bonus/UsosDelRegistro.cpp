/*
 * Asks each listed table in turn whether a row holds the code, and gathers the words in the order
 * of Usos; an empty list means no use was found. fGENEINIC must exist, as it is not checked.
 */
#include "bonus/UsosDelRegistro.h"

#include "components/QZLDatabase.h"
#include "genew/datamodule/SentenciasSQL.h"
#include "genew/framework/TfGENEINIC.h"

QStringList UsosEnTablas(const QString& Columna, int Codigo, std::span<const UsoEnTabla> Usos)
{
    QStringList out;
    for (const UsoEnTabla& u : Usos) {
        const QString tabla = QString::fromLatin1(u.Tabla);
        if (!fGENEINIC->Database->Handle()->tableExists(tabla))
            continue;
        if (bd::Existe(QStringLiteral("SELECT TOP 1 ") + Columna + QStringLiteral(" FROM ") + tabla
                           + QStringLiteral(" WHERE ") + Columna + QStringLiteral(" = ?"),
                       {Codigo}))
            out << QString::fromUtf8(u.Palabras);
    }
    return out;
}
