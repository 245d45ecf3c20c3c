#include "genew/framework/ClaveAdjuntos.h"

#include "components/QZLComponents.h"
#include "components/QZLTable.h"
#include "genew/framework/ServiciosSQL.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"

QString ClaveAdjuntos(const TDataSet& DataSet, const QStringList& Campos)
{
    QStringList valores;
    for (const QString& campo : Campos)
        valores << TextoCampoCompleto(*DataSet.FieldByName(campo.trimmed()));
    return valores.join(QLatin1Char('|'));
}

QStringList CamposClaveAdjuntos(const QString& NombreTabla)
{
    return ServiciosSQLPrograma().NombreCamposIndice(NombreTabla, QString()).split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

QString ClaveAdjuntos(const TQZLTable& Tabla) { return ClaveAdjuntos(Tabla, CamposClaveAdjuntos(Tabla.TableName())); }
