/*
 * Signs a PDF through pdf::signPdf and warns the user when that fails. FirmarPDF gathers the
 * signature box, the certificate's thumbprint and its database into one request, and lends it a
 * prompt object that asks for the store's password. A single error text decides the outcome: empty
 * means signed.
 */
#include "genew/datamodule/FirmaPDF.h"

#include "genew/datamodule/ImpresionQR.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/framework/Mensajes.h"
#include "platform/core/Exceptions.h"
#include "platform/pdf/PdfSigner.h"
#include "platform/pki/CertificateStore.h"

#include <QStringList>

namespace {

// The password of a protected certificate database or of a smart card, asked
// in a masked field each time it is needed; it goes to the store alone.
class ClaveAlmacen : public pki::PasswordPrompt {
public:
    std::optional<QString> password(const QString& token, int attempt) override
    {
        QString respuesta = QStringLiteral("Password");
        MensajePregunta((attempt > 1 ? QStringLiteral("La contraseña no es correcta. ") : QString()) +
                            QStringLiteral("Introduzca la contraseña de «") + token +
                            QStringLiteral("» para firmar el archivo PDF:"),
                        respuesta);
        // A null answer gives up with nullopt; an empty but non-null one is passed on as an empty
        // password.
        if (respuesta.isNull())
            return std::nullopt;
        return respuesta;
    }
};

}  // namespace

std::array<int, 4> PosicionFirmaPDF(const QString& Posicion)
{
    std::array<int, 4> r{20, 0, 100, 100};
    const QStringList items = Posicion.split(QLatin1Char(','));
    // An item replaces its default only if it parses, and a fifth item is ignored: "30,,200" gives
    // 30, 0, 200, 100.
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
    ClaveAlmacen clave;
    try {
        pdf::SignatureRequest peticion;
        // The request holds a plain pointer, so clave has to live until signPdf returns.
        peticion.prompt = &clave;
        peticion.rect = PosicionFirmaPDF(ParametroGeneralListados(QStringLiteral("PosicionCertificadoFirma")));
        peticion.thumbprint = ModuloDatos ? ModuloDatos->GetHuellaDigitalCertificadoFirmaElectronica() : QString();
        peticion.database = TModuloDatos::CarpetaCertificadosUsuario();
        peticion.visible = true;
        // Without ModuloDatos the thumbprint is empty too, so that case also ends here, before
        // signPdf is called.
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
