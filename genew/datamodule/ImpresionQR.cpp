#include "genew/datamodule/ImpresionQR.h"

#include "components/QZLTable.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/framework/MessageWrappers.h"
#include "genew/framework/TfGENEINIC.h"
#include "platform/core/Interaction.h"
#include "platform/data/Fields.h"
#include "platform/report/QuickRep.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QPrinterInfo>

namespace {

void PrepararImpresora(qr::TQuickRep& r, QPrinter& p)
{
    p.setPageLayout(QPageLayout(QPageSize(r.PageSizeMM(), QPageSize::Millimeter), QPageLayout::Portrait,
                                QMarginsF(0, 0, 0, 0)));
    p.setFullPage(true);
    p.setDocName(r.ReportTitle);
}

bool Imprimir(qr::TQuickRep& r, QPrinter& p)
{
    if (r.PageCount() == 0 && !r.Prepare())
        return false;
    const int desde = p.fromPage(), hasta = p.toPage();
    r.PaintPages(p, desde, hasta);
    return true;
}

}  // namespace

bool& MostrarRestriccionesListado()
{
    static bool mostrar = false;
    return mostrar;
}

QString ParametroGeneralListados(const QString& Nombre)
{
    TQZLTable* p = ModuloDatos ? ModuloDatos->ParamGenerales : nullptr;
    if (!p || !p->Active())
        return QString();
    const TField* f = p->FindField(Nombre);
    return f ? f->AsString() : QString();
}

bool ImprimirQR(qr::TQuickRep& QuickRep, const QString& ImpresoraPorDefecto)
{
    QPrinter printer(QPrinter::HighResolution);
    PrepararImpresora(QuickRep, printer);
    if (!ImpresoraPorDefecto.isEmpty()) {
        for (const QString& n : QPrinterInfo::availablePrinterNames())
            if (n.contains(ImpresoraPorDefecto)) {
                printer.setPrinterName(n);
                return Imprimir(QuickRep, printer);
            }
        return false;
    }
    if (ParametroGeneralListados(QStringLiteral("SolicitarDialogoImpresora")) == QLatin1String("NO"))
        return Imprimir(QuickRep, printer);
    return DialogoImpresoraQR(QuickRep, printer) && Imprimir(QuickRep, printer);
}

bool DialogoImpresoraQR(qr::TQuickRep& QuickRep, QPrinter& printer)
{
    if (QuickRep.PageCount() > 0)
        printer.setFromTo(1, QuickRep.PageCount());
    return Interaction().printSetup(printer, QApplication::activeWindow());
}

bool ExportarQR(qr::TQuickRep& QuickRep, const QString& NombreArchivo)
{
    const QString carpeta = QFileInfo(NombreArchivo).absolutePath();
    if (!QDir(carpeta).exists() && !QDir().mkpath(carpeta)) {
        MensajeAdvertencia(QStringLiteral("¡No ha sido posible crear la carpeta ") + carpeta + QStringLiteral("!"));
        return false;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    MostrarRestriccionesListado() = true;
    QString motivo;
    if (QuickRep.PageCount() == 0 && !QuickRep.Prepare())
        motivo = QStringLiteral("El informe no tiene páginas");
    else
        motivo = QuickRep.ExportToPDF(NombreArchivo);
    QApplication::restoreOverrideCursor();
    if (!motivo.isEmpty()) {
        MensajeAdvertencia(QStringLiteral("¡No ha sido posible grabar el informe! Motivo: ") + motivo);
        return false;
    }
    return true;
}

QString NombreEmpresaListados()
{
    if (!fGENEINIC || fGENEINIC->CodigoEmpresaActual <= 0)
        return QString();
    const QString r = TModuloDatos::EjecutarSentenciaSQL(
        QStringLiteral("SELECT Nombre FROM EMPRESA WHERE Codigo = ") + QString::number(fGENEINIC->CodigoEmpresaActual),
        QStringLiteral("DatabaseGeneral"), QStringLiteral("Silenciosa"));
    return r.startsWith(QLatin1String("Error.")) ? QString() : r.section(QStringLiteral("\r\n"), 0, 0);
}
