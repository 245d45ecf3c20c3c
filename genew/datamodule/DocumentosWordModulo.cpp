// Word documents filled and read by the print engine's own reader of .docx
// and .odt packages: no outside program for the formats it knows; .doc and
// .rtf still go through LibreOffice.
#include "genew/datamodule/ServiciosModulo.h"
#include "genew/framework/DocumentosExternos.h"
#include "genew/printing/engine/DocumentoWord.h"

namespace {

class TDocumentosWordImpreso final : public DocumentosWord {
public:
    bool Rellenar(const QString& PathDocumento, const QString& Valores, QString& Error) override
    {
        if (TDocumentoWord::FormatoDeArchivo(PathDocumento) == TDocumentoWord::Formato::Ninguno)
            return DocumentosWord::Rellenar(PathDocumento, Valores, Error);
        TDocumentoWord documento;
        if (!documento.Abrir(PathDocumento, Error))
            return false;
        documento.Reemplazar(documentos::ParesDeValores(Valores));
        return documento.Guardar(Error);
    }
    bool Texto(const QString& PathDocumento, QString& Texto, QString& Error) override
    {
        if (TDocumentoWord::FormatoDeArchivo(PathDocumento) == TDocumentoWord::Formato::Ninguno)
            return DocumentosWord::Texto(PathDocumento, Texto, Error);
        TDocumentoWord documento;
        if (!documento.Abrir(PathDocumento, Error))
            return false;
        Texto = documento.Texto();
        return true;
    }
};

}  // namespace

void InstalarDocumentosWord()
{
    static TDocumentosWordImpreso documentos;
    Seam<DocumentosWord>::install(&documentos);
}
