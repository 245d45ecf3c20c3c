// Single settings kept as name=value lines in the Instrucciones memo of a
// master record (operators by CodigoOperario, other tables by Codigo).
#include "genew/datamodule/TModuloDatos.h"
#include "genew/helpers/TextosSQL.h"
#include "genew/helpers/Textos.h"

namespace {

// The condition of the record: the key as a text literal, so that whatever
// the caller hands in stays a value.
QString Condicion(const QString& NombreTabla, const QString& ClaveTabla)
{
    return (NombreTabla.compare(QLatin1String("PERSONAL"), Qt::CaseInsensitive) == 0
                ? QStringLiteral("  WHERE CodigoOperario = ")
                : QStringLiteral("  WHERE Codigo = ")) +
           ValorASQL(ClaveTabla);
}

// The memo, or nothing when it could not be read.
bool LeerMemo(const QString& NombreTabla, const QString& ClaveTabla, QString& Memo)
{
    const QString r = TModuloDatos::EjecutarSentenciaSQL(
        QStringLiteral("SELECT Instrucciones FROM ") + NombreTabla + Condicion(NombreTabla, ClaveTabla),
        QStringLiteral("Database"), QStringLiteral("DelimitadorCRLFMemo=\r\n"));
    if (r.startsWith(QLatin1String("Error.")))
        return false;
    Memo = r;
    return true;
}

}  // namespace

QString TModuloDatos::GetValorInstruccionTabla(const QString& NombreTabla, const QString& ClaveTabla,
                                               const QString& NombreCampo)
{
    QString memo;
    if (!LeerMemo(NombreTabla, ClaveTabla, memo))
        return QString();
    return GetValorTexto(NombreCampo, memo);
}

void TModuloDatos::SetValorInstruccionTabla(const QString& NombreTabla, const QString& ClaveTabla,
                                            const QString& NombreCampo, const QString& Valor)
{
    QString memo;
    // A memo that could not be read is not overwritten with the new line alone.
    if (!LeerMemo(NombreTabla, ClaveTabla, memo))
        return;
    SetValorTexto(NombreCampo, Valor, memo);
    EjecutarSentenciaSQL(QStringLiteral("UPDATE ") + NombreTabla + QStringLiteral("  SET Instrucciones = ") +
                             ValorASQL(memo) + Condicion(NombreTabla, ClaveTabla),
                         QStringLiteral("Database"), QString());
}
