// Single values of INI files.
#include "genew/datamodule/TModuloDatos.h"
#include "genew/framework/Mensajes.h"
#include "genew/framework/AjustesArranque.h"
#include "platform/core/IniFile.h"

void TModuloDatos::GrabarValorArchivoINI(const QString& NombreArchivoINI, const QString& NombreSeccion,
                                         const QString& NombreCampo, const QString& Valor)
{
    const QString archivo = NombreArchivoINI.isEmpty() ? StartupSettings().PathArchivoINI : NombreArchivoINI;
    try {
        // A new section gets a blank line before it (TIniFile keeps that layout).
        TIniFile ini(archivo);
        ini.WriteString(NombreSeccion, NombreCampo, Valor);
        ini.UpdateFile();
    } catch (const std::exception& e) {
        MensajeAdvertencia(QStringLiteral("No ha sido posible grabar el valor ") + NombreCampo
                           + QStringLiteral(" en el archivo ") + archivo + QStringLiteral(". Motivo: ")
                           + QString::fromUtf8(e.what()));
    }
}
