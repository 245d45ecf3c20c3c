#include "genew/datamodule/FirmaPDF.h"

#include "genew/datamodule/ImpresionQR.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/framework/Mensajes.h"
#include "platform/core/Exceptions.h"
#include "platform/pdf/PdfSigner.h"

#include <QStringList>

std::array<int, 4> PosicionFirmaPDF(const QString& Posicion)
{
    std::array<int, 4> r{20, 0, 100, 100};
    const QStringList items = Posicion.split(QLatin1Char(','));
    for (int i = 0; i < 4 && i < items.size(); ++i) {
        bool ok = false;
        const int v = items[i].trimmed().toInt(&ok);
        if (ok)
            r[size_t(i)] = v;
    }
    return r;
}

bool FirmarPDF(const QString& PathPDFOrigen, const QString& PathPDFDestino)
{
    QString error;
    try {
        pdf::SignatureRequest peticion;
        peticion.rect = PosicionFirmaPDF(ParametroGeneralListados(QStringLiteral("PosicionCertificadoFirma")));
        peticion.thumbprint = ModuloDatos ? ModuloDatos->GetHuellaDigitalCertificadoFirmaElectronica() : QString();
        peticion.database = TModuloDatos::CarpetaCertificadosUsuario();
        peticion.visible = true;
        if (peticion.thumbprint.trimmed().isEmpty())
            error = QStringLiteral("No hay ningún certificado de firma electrónica configurado.");
        else
            error = pdf::signPdf(PathPDFOrigen, PathPDFDestino, peticion);
    } catch (const std::exception& e) {
        error = QStringLiteral("Error: ") + ExceptionMessage(e);
    }
    if (error.isEmpty())
        return true;
    MensajeAdvertencia(QStringLiteral("Se ha producido un error al firmar el archivo PDF. Motivo: ") + error);
    return false;
}
