#pragma once
// What the service form's mail asks of the general data module: the user's
// mail settings, the instruction memos of customers, suppliers and staff,
// and the default subject and text of a mailed document. The data module
// installs them while it exists (a seam, platform/core/Seam.h); the plain
// answers are empty, so that nothing is looked up without it.
#include "platform/core/Seam.h"

#include <QString>

class ServiciosCorreo {
public:
    virtual ~ServiciosCorreo() = default;
    // The mail settings of a user ("Masivo": those of mass mailings), as
    // name=value lines. Plain: none.
    virtual QString GetCfgCorreoElectronico(const QString& CodUsuario, const QString& Opciones);
    // A name=value line of a record's instruction memo. Plain: empty.
    virtual QString GetValorInstruccionTabla(const QString& NombreTabla, const QString& ClaveTabla,
                                             const QString& NombreCampo);
    // The default subject and text of a mailed document from its variables
    // (name=value lines). Plain: empty.
    virtual QString GetAsuntoEMailEnvioDocs(const QString& Variables);
    virtual QString GetTextoEMailEnvioDocs(const QString& Variables);
};

// A value of a mail configuration text (name=value lines, names in any
// letter case); empty when missing.
QString ValorConfiguracionCorreo(const QString& Configuracion, const QString& Nombre);
