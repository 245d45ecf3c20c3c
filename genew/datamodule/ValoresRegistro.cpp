/*
 * Converts field values to text and back so that an hour field carries only its time of day.
 * EsCampoHora picks the path for both directions, and hour texts read or written pass through
 * TextoHoraDelDia, which gives them one format. The remaining functions work out position values,
 * table names and list items.
 */
#include "genew/datamodule/ValoresRegistro.h"

#include "components/QZLComponents.h"
#include "components/QZLQuery.h"
#include "components/QZLTable.h"
#include "genew/helpers/TextosSQL.h"
#include "genew/helpers/Textos.h"
#include "platform/core/TDateTime.h"
#include "platform/core/Variant.h"
#include "platform/data/DataSet.h"

namespace registros {

// Both type and name must match: a text field named "Hora" is not an hour field, nor is a null
// pointer.
bool EsCampoHora(const TField* Campo)
{
    if (!Campo)
        return false;
    const TFieldType t = Campo->DataType();
    return (t == ftDateTime || t == ftDate || t == ftTime) &&
           Campo->FieldName().contains(QLatin1String("hora"), Qt::CaseInsensitive);
}

namespace {

QString TextoHoraDelDia(TDateTime t)
{
    const TDateTime hora = TimeOf(t);
    // The format is chosen from the time itself, so fractions of a second are kept.
    return FormatDateTime(FormatoConMilisegundos(FormatSettings().LongTimeFormat, hora), hora);
}

}  // namespace

QString TextoCampo(const TField* Campo)
{
    if (!EsCampoHora(Campo))
        return TextoCampoCompleto(*Campo);
    if (Campo->IsNull())
        return QString();
    return TextoHoraDelDia(Campo->AsDateTime());
}

QString TextoHora(const QString& Texto)
{
    TDateTime t;
    // A full date-time text is accepted as well, but its date is then dropped.
    if (!TryStrToTime(Texto, t) && !TryStrToDateTime(Texto, t))
        return Texto;
    return TextoHoraDelDia(t);
}

void AsignarTextoCampo(TField* Campo, const QString& Texto)
{
    Campo->SetAsString(EsCampoHora(Campo) ? TextoHora(Texto) : Texto);
}

QVariant ValorPosicion(const TField* Campo)
{
    const TFieldType t = Campo->DataType();
    // A null date skips the conversion, which would turn it into a real date.
    if ((t == ftDateTime || t == ftDate || t == ftTime) && !Campo->IsNull())
        return VarFromDateTime(Campo->AsDateTime());
    return Campo->AsVariant();
}

QString TablaDataSet(const TDataSet* DataSet)
{
    // A null DataSet fails each cast and ends as the empty text.
    if (const auto* t = qobject_cast<const TQZLTable*>(DataSet))
        return t->TableName();
    // The query component and the plain ADO query: the main table of the SQL.
    if (const auto* q = qobject_cast<const TADOQuery*>(DataSet))
        return TablaDeSentenciaSQL(q->SQL.Text());
    // A plain ADO table names its table in its command text.
    if (const auto* a = qobject_cast<const TCustomADODataSet*>(DataSet))
        return a->CommandText();
    return QString();
}

QString Item(const QString& Texto, int i) { return ExtraerToken(i, Texto, QStringLiteral(";")); }

}  // namespace registros
