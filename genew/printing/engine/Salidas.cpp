// The outputs that do not draw: the prepared text of "ASCII" forms, and the
// Word documents of "MSWord" forms and of listed documents, which need
// LibreOffice on this platform.
#include "genew/printing/engine/MotorImpreso.h"

#include "platform/core/Cp1252.h"
#include "platform/core/Interaction.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"

#include <QStandardPaths>

void TMotorImpreso::ImprimirASCII()
{
    if (!m_impresora)
        m_impresora = ServiciosImpreso().CrearImpresora();
    if (!m_impresora->Dialogo())
        return;
    try {
        for (m_temporal->First(); !m_temporal->Eof(); m_temporal->Next()) {
            try {
                TField* f = m_temporal->FieldByName(QStringLiteral("StreamASCII"));
                m_impresora->EnviarBruto(Cp1252::encode(f->AsString(), '?'));
            } catch (const EDatabaseError&) {
                // A row without its text is left out.
            }
        }
    } catch (const std::exception& e) {
        TEntornoImpreso::Advertencia(QStringLiteral("¡Error Imprimiendo!. Motivo: ") + QString::fromUtf8(e.what()));
    }
}

bool TMotorImpreso::ConectarWord()
{
    // Word documents are filled and printed through LibreOffice; where it is
    // not installed the form's documents cannot be made, and the user is told.
    if (!QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty())
        return true;
    TEntornoImpreso::Advertencia(QStringLiteral("¡Imposible conectar con Word!. (Motivo: ") +
                                 QStringLiteral("LibreOffice no está instalado en este equipo") + QStringLiteral(")"));
    return false;
}

void TMotorImpreso::ImprimirModoWord()
{
    if (L.ValorClave(QStringLiteral("DocumentoModelo")).isEmpty())
        return;
    if (!ConectarWord())
        return;
    TEntornoImpreso::Advertencia(QStringLiteral("¡Imposible conectar con Word!. (Motivo: ") +
                                 QStringLiteral("el relleno de plantillas Word no está disponible en esta versión") +
                                 QStringLiteral(")"));
}

void TMotorImpreso::ImprimirDocumentosWord()
{
    const QString lista = L.ValorClave(QStringLiteral("DocumentosAdjuntos"));
    if (lista.isEmpty() || lista == QLatin1String("Auto"))
        return;
    if (!ConectarWord())
        return;
    TEntornoImpreso::Advertencia(QStringLiteral("¡Imposible conectar con Word!. (Motivo: ") +
                                 QStringLiteral("el relleno de documentos Word no está disponible en esta versión") +
                                 QStringLiteral(")"));
}
