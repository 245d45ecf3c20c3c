// The service form's pickers: a file or folder, and a print form with the
// printer it goes to on this computer.
#include "genew/helpers/TextosSQL.h"
#include "genew/framework/ServiciosSQL.h"
#include "genew/framework/AjustesArranque.h"
#include "genew/framework/TfGENEINIC.h"
#include "platform/core/Interaction.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPrinter>

// Both pickers tell the caller of a cancel: the path picker returns false and leaves CarpetaRaiz
// untouched, the print form picker returns the text Cancelar. The latter lists the forms of a
// document type, takes the code from the chosen line and looks up the printer stored for that code
// and this computer. The user is asked for a printer only when that lookup gives nothing.
bool TfGENEINIC::DlgAbrirArchivo(const QString& Titulo, QString& CarpetaRaiz, const QString& Opciones)
{
    QFileDialog d(nullptr, Titulo, CarpetaRaiz);
    d.setObjectName(QStringLiteral("DlgAbrirArchivo"));
    d.setOption(QFileDialog::DontUseNativeDialog);
    // Carpetas wins when Opciones holds both words; with neither, a name that does not exist yet
    // is accepted too.
    if (Opciones.contains(QLatin1String("Carpetas"))) {
        d.setFileMode(QFileDialog::Directory);
        d.setOption(QFileDialog::ShowDirsOnly);
    } else if (Opciones.contains(QLatin1String("Archivos"))) {
        d.setFileMode(QFileDialog::ExistingFile);
    } else {
        d.setFileMode(QFileDialog::AnyFile);
    }
    if (Opciones.contains(QLatin1String("Ocultos")))
        d.setFilter(d.filter() | QDir::Hidden);
    // A folder opens as itself; a file name is offered in its folder.
    if (!CarpetaRaiz.isEmpty() && !QFileInfo(CarpetaRaiz).isDir())
        d.selectFile(CarpetaRaiz);
    // Set last: a change of mode puts the platform's own caption back.
    d.setLabelText(QFileDialog::Accept, QStringLiteral("Seleccionar"));
    if (Interaction().execDialog(d) != QDialog::Accepted || d.selectedFiles().isEmpty())
        return false;
    CarpetaRaiz = QDir::toNativeSeparators(d.selectedFiles().first());
    return true;
}

QString TfGENEINIC::SeleccionarImpreso(const QString& TipoDocumento)
{
    const QString cancelar = QStringLiteral("Cancelar");
    QString impresos = ServiciosSQLPrograma().EjecutarSentenciaSQL(
        QStringLiteral("SELECT Codigo + ' - ' + Descripcion   FROM IMPRESO   WHERE TipoDocumento = ") +
            ValorASQL(TipoDocumento),
        QStringLiteral("Database"), QString());
    // A failed query is reported as text in the result, which would otherwise be offered as a form
    // to choose.
    if (impresos.startsWith(QLatin1String("Error.")))
        impresos.clear();
    const QString elegido = SeleccionOpciones(QStringLiteral("Titulo=Seleccione el impreso\r\nFormato=0,0,300,0"), impresos);
    if (elegido.isEmpty())
        return cancelar;
    // The first separator ends the code, so "F1 - Carta - A4" gives "F1" even though the
    // description contains another one.
    const int guion = elegido.indexOf(QLatin1String(" - "));
    const QString codigo = guion >= 0 ? elegido.left(guion) : elegido;
    QString impresora = ServiciosSQLPrograma().EjecutarSentenciaSQL(
        QStringLiteral("SELECT IdImpresora FROM QMIMPRES   WHERE CodigoImpreso = ") + ValorASQL(codigo) +
            QStringLiteral("    AND IdFromDevice = ") + ValorASQL(StartupSettings().NombreEquipo),
        QStringLiteral("Database"), QString());
    if (impresora.startsWith(QLatin1String("Error.")))
        impresora.clear();
    // Several rows may match; the first one decides, and a blank name counts as no printer.
    impresora = impresora.section(QStringLiteral("\r\n"), 0, 0).trimmed();
    if (impresora.isEmpty()) {
        QPrinter printer;
        if (!Interaction().printSetup(printer, nullptr))
            return cancelar;
        impresora = printer.printerName();
    }
    // For example "F1|Laser", or plain "F1" when the setup was accepted without a printer name.
    return impresora.isEmpty() ? codigo : codigo + QLatin1Char('|') + impresora;
}
