#pragma once
// What the warehouse module reads of the general data module: the company
// parameters (PARAGENE) and its VAT table.
#include "components/QZLTable.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/framework/Mensajes.h"
#include "platform/data/Fields.h"

#include <QString>

namespace almacen {

// A field of the general parameter row; empty without the module or the row.
inline QString ParametroGeneral(const QString& Campo)
{
    if (!ModuloDatos || !ModuloDatos->ParamGenerales || !ModuloDatos->ParamGenerales->Active() ||
        ModuloDatos->ParamGenerales->IsEmpty())
        return QString();
    TField* f = ModuloDatos->ParamGenerales->FindField(Campo);
    return f ? f->AsString() : QString();
}

// The VAT (or surcharge) percentage of a type. The table has types 0 to 5: an
// article carrying any other is a data error, warned about and taken as 0 %.
inline double PorcentajeTipo(int Tipo, bool Recargo, const QString& CodigoArticulo)
{
    if (Tipo < 0 || Tipo > 5) {
        MensajeAdvertencia(QStringLiteral("¡El tipo de IVA ") + QString::number(Tipo) + QStringLiteral(" del artículo ") +
                           CodigoArticulo + QStringLiteral(" no es válido! Se toma el 0 %."));
        return 0;
    }
    if (!ModuloDatos)
        return 0;
    return Recargo ? ModuloDatos->PorcentajeRgo[Tipo] : ModuloDatos->PorcentajeIVA[Tipo];
}

}  // namespace almacen
