/*
 * Shows the generated pages of a banded report in a modal window and sends that same report to the
 * printer, a file, a workbook or the AI assistant. The page and zoom boxes hold the current state:
 * buttons, wheel and the first zoom change their values, and the change handlers pass these on to
 * the preview widget. A report has to be handed over before the window is shown, because the page
 * count limits paging and the first zoom is worked out on showing. Printing and cancelling share a
 * few status fields, which decide whether a print may start and whether Esc can cancel the
 * listing.
 */
#include "genew/records/TfGENEPREV.h"

#include "components/QZLTable.h"
#include "genew/datamodule/ExportacionRegistros.h"
#include "genew/datamodule/ImpresionQR.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/helpers/Ficheros.h"
#include "genew/helpers/TextosSQL.h"
#include "genew/framework/RutinasGenerales.h"
#include "genew/framework/TfGENEINIC.h"
#include "genew/framework/Mensajes.h"
#include "genew/printing/BotonHerramienta.h"
#include "platform/core/Interaction.h"
#include "platform/core/Seam.h"
#include "platform/report/QRPreview.h"
#include "platform/report/QuickRep.h"
#include "platform/widgets/ModalWindow.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QVBoxLayout>

TfGENEPREV::TfGENEPREV(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fGENEPREV"));
    setWindowTitle(QStringLiteral("Previsualización de Informes"));
    SetModalWindowButtons(*this);
    KeepModalWindowShown(*this);
    auto* layout = new QVBoxLayout(this);
    auto* barra = new QHBoxLayout;
    barra->addWidget(new QLabel(QStringLiteral("Página"), this));
    SpinEditPagina = new QSpinBox(this);
    // The upper bound is only a wide limit for typing; SpinEditPaginaChange brings the value down
    // to UltimaPagina, which is not known until SetReport.
    SpinEditPagina->setRange(1, 999999);
    barra->addWidget(SpinEditPagina);
    pbPrimero_Pagina = BotonHerramienta(this, barra, QStringLiteral("|<"), QStringLiteral("Ir a la primera página"));
    pbUltimo_Pagina = BotonHerramienta(this, barra, QStringLiteral(">|"), QStringLiteral("Ir a la última página"));
    barra->addWidget(new QLabel(QStringLiteral("Zoom"), this));
    SpinEditZoom = new QSpinBox(this);
    // This range also bounds the zooms set by code: a result of ZoomToFit below 10 or above 300 is
    // clamped by the box before it reaches the preview.
    SpinEditZoom->setRange(10, 300);
    SpinEditZoom->setSingleStep(10);
    SpinEditZoom->setValue(100);
    barra->addWidget(SpinEditZoom);
    pbAjustar_ZoomToFit = BotonHerramienta(this, barra, QStringLiteral("[ ]"),
                                           QStringLiteral("Ajustar el área visual a la página completa"));
    pb_ZoomTo100 = BotonHerramienta(this, barra, QStringLiteral("100"), QStringLiteral("Visualizar con Zoom=100%"));
    pbAjustar2_ZoomToWidth = BotonHerramienta(this, barra, QStringLiteral("<->"),
                                              QStringLiteral("Ajustar el área visual al ancho de página completo"));
    pbImprimir = BotonHerramienta(this, barra, QStringLiteral("Imprimir"), QStringLiteral("Imprimir el documento"));
    pbImprimir2_Pagina =
        BotonHerramienta(this, barra, QStringLiteral("1"), QStringLiteral("Imprimir solo la página actual"));
    pbExportar = BotonHerramienta(this, barra, QStringLiteral("Exportar"),
                                  QStringLiteral("Exportar el informe a formato ASCII"));
    pbExcel_Exportar = BotonHerramienta(this, barra, QStringLiteral("Excel"),
                                        QStringLiteral("Exportar los datos de la tabla principal del informe a formato Excel"));
    pbPDF_Exportar = BotonHerramienta(this, barra, QStringLiteral("PDF"),
                                      QStringLiteral("Exportar los datos del informe a formato PDF"));
    pbAyuda = BotonHerramienta(this, barra, QStringLiteral("?"), QStringLiteral("Acceso a la ayuda"));
    pbIAG = BotonHerramienta(this, barra, QStringLiteral("IA"), QStringLiteral("Preguntar a la IA sobre este informe"));
    barra->addStretch();
    pbSalir = new QPushButton(QStringLiteral("&Salir"), this);
    // Enter in the page or zoom box goes to what was typed there; only a
    // click (or Alt+S) leaves the preview.
    pbSalir->setAutoDefault(false);
    pbSalir->setDefault(false);
    barra->addWidget(pbSalir);
    layout->addLayout(barra);
    QRPreview1 = new qr::TQRPreview(this);
    layout->addWidget(QRPreview1, 1);
    resize(900, 700);

    // The signals are connected last, so the starting values set above call no handler; the
    // handlers use QRPreview1, which has to exist by then.
    connect(SpinEditPagina, &QSpinBox::valueChanged, this, &TfGENEPREV::SpinEditPaginaChange);
    connect(SpinEditZoom, &QSpinBox::valueChanged, this, &TfGENEPREV::SpinEditZoomChange);
    // The buttons change the box and not the preview, so the number on screen and the page shown
    // stay together. The lambda for the last page reads UltimaPagina at the click, so it follows a
    // later SetReport.
    connect(pbPrimero_Pagina, &QToolButton::clicked, this, [this] { SpinEditPagina->setValue(1); });
    connect(pbUltimo_Pagina, &QToolButton::clicked, this, [this] { SpinEditPagina->setValue(UltimaPagina); });
    connect(pbAjustar_ZoomToFit, &QToolButton::clicked, this,
            [this] { SpinEditZoom->setValue(QRPreview1->ZoomToFit()); });
    connect(pb_ZoomTo100, &QToolButton::clicked, this, [this] { SpinEditZoom->setValue(100); });
    connect(pbAjustar2_ZoomToWidth, &QToolButton::clicked, this,
            [this] { SpinEditZoom->setValue(QRPreview1->ZoomToWidth()); });
    connect(pbImprimir, &QToolButton::clicked, this, &TfGENEPREV::pbImprimirClick);
    connect(pbImprimir2_Pagina, &QToolButton::clicked, this, &TfGENEPREV::pbImprimir2_PaginaClick);
    connect(pbExportar, &QToolButton::clicked, this, &TfGENEPREV::pbExportarClick);
    connect(pbPDF_Exportar, &QToolButton::clicked, this, &TfGENEPREV::pbPDF_ExportarClick);
    connect(pbExcel_Exportar, &QToolButton::clicked, this, &TfGENEPREV::pbExcel_ExportarClick);
    connect(pbAyuda, &QToolButton::clicked, this, &TfGENEPREV::pbAyudaClick);
    connect(pbIAG, &QToolButton::clicked, this, &TfGENEPREV::pbIAGClick);
    // Esc asks to cancel the listing rather than closing the window.
    auto* cancelar = new QAction(QStringLiteral("&Cancelar el Listado"), this);
    cancelar->setObjectName(QStringLiteral("CancelarelListado1"));
    cancelar->setShortcut(Qt::Key_Escape);
    // The shortcut works only once the action belongs to the window. With the policy below, the
    // same action also appears in the window's context menu.
    addAction(cancelar);
    setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(cancelar, &QAction::triggered, this, &TfGENEPREV::CancelarelListado1Click);
    connect(pbSalir, &QPushButton::clicked, this, &QDialog::reject);
    connect(QRPreview1, &qr::TQRPreview::WheelOverPage, this, &TfGENEPREV::RuedaRaton);
}

TfGENEPREV::~TfGENEPREV() = default;

void TfGENEPREV::SetReport(qr::TQuickRep* report)
{
    QuickReport = report;
    // Has to be set before the page box changes, because SpinEditPaginaChange clamps against it.
    UltimaPagina = report ? report->PageCount() : 0;
    // The pages come generated: the listing is past its cancelling point.
    ListadoNoCancelable = UltimaPagina > 0;
    QRPreview1->SetReport(report);
    // A spin box emits nothing when its value stays the same, so on a new window, already at 1,
    // this does not reach SpinEditPaginaChange. It matters when a report replaces another that was
    // left on a later page.
    SpinEditPagina->setValue(1);
    if (isVisible())
        ZoomInicial();
}

// Spontaneous show events come from the window system, for instance when a minimised window is
// restored; skipping them keeps the zoom the user has chosen since.
void TfGENEPREV::showEvent(QShowEvent* ev)
{
    QDialog::showEvent(ev);
    // The whole page and the page width are worked out on the preview at the
    // size it has on screen, not at the size of a window not yet shown.
    if (!ev->spontaneous() && QuickReport)
        ZoomInicial();
}

// Turns the listing parameter into a zoom: full page, page width, or a number taken as a
// percentage. "150" gives 150 and "500" ends at 300 by the box's range; "Normal", an empty value
// or other text gives 100.
void TfGENEPREV::ZoomInicial()
{
    const QString fmt = ParametroGeneralListados(QStringLiteral("FmtVisualizacionPrevia"));
    if (fmt == QLatin1String("Pagina Completa")) {
        SpinEditZoom->setValue(QRPreview1->ZoomToFit());
    } else if (fmt == QLatin1String("Ancho Ajustado")) {
        SpinEditZoom->setValue(QRPreview1->ZoomToWidth());
    } else {
        bool ok = false;
        const int z = fmt.trimmed().toInt(&ok);
        SpinEditZoom->setValue(ok && fmt != QLatin1String("Normal") ? z : 100);
    }
    // Applied directly as well, because setValue emits no signal when the zoom equals what the box
    // already holds, such as 100 on a new window.
    QRPreview1->SetZoom(SpinEditZoom->value());
}

// Clamps the typed page to 1..UltimaPagina. With 5 pages, typing 12 gives n = 5; setValue(5) calls
// this method again, and that inner call moves the preview while the outer one returns.
void TfGENEPREV::SpinEditPaginaChange()
{
    int n = SpinEditPagina->value();
    if (n <= 0)
        n = 1;
    if (n > UltimaPagina)
        n = UltimaPagina;
    // With no pages n is 0, which the box cannot hold as its minimum is 1; the n > 0 test then
    // skips the correction and passes 0 to the preview.
    if (n != SpinEditPagina->value() && n > 0) {
        SpinEditPagina->setValue(n);
        return;
    }
    QRPreview1->SetPageNumber(n);
}

void TfGENEPREV::SpinEditZoomChange() { QRPreview1->SetZoom(SpinEditZoom->value()); }

// Ctrl alone zooms in steps of 10; with other modifiers, or none, the wheel turns pages, a
// positive delta going forward. The comparison is exact, so Ctrl+Shift also turns pages.
void TfGENEPREV::RuedaRaton(int delta, Qt::KeyboardModifiers estado)
{
    if (estado == Qt::ControlModifier) {
        // A step past the limit is cut by the box's range: from 295 the sum is 305 and the zoom
        // becomes 300.
        if (delta > 0 && SpinEditZoom->value() < 300)
            SpinEditZoom->setValue(SpinEditZoom->value() + 10);
        else if (delta < 0 && SpinEditZoom->value() > 10)
            SpinEditZoom->setValue(SpinEditZoom->value() - 10);
        return;
    }
    if (delta > 0 && SpinEditPagina->value() < UltimaPagina)
        SpinEditPagina->setValue(SpinEditPagina->value() + 1);
    else if (delta < 0 && SpinEditPagina->value() > 1)
        SpinEditPagina->setValue(SpinEditPagina->value() - 1);
}

void TfGENEPREV::Imprimir(bool SoloPaginaActual)
{
    if (!QuickReport)
        return;
    // Holds while PaintPages runs below, so a second request arriving during the painting is
    // turned away instead of starting another print of the same report.
    if (SituacionImpresion == QLatin1String("En Progreso")) {
        MensajeAdvertencia(QStringLiteral("¡Debe esperar a que finalice el informe en curso!"));
        return;
    }
    // From here on CancelarelListado1Click no longer refuses outright, and a confirmed cancel
    // closes the window. Both fields are set before the printer dialog, so they stay set even if
    // the dialog is refused.
    ListadoNoCancelable = false;
    ListadoDesdePrevisualizacion = true;
    MostrarRestriccionesListado() = true;
    QPrinter printer(QPrinter::HighResolution);
    // The page takes the report's own size in millimetres, without margins, and full-page mode
    // puts the painter's origin at the paper's corner rather than at that of the printable area.
    printer.setPageLayout(QPageLayout(QPageSize(QuickReport->PageSizeMM(), QPageSize::Millimeter),
                                      QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    printer.setFullPage(true);
    printer.setDocName(NombreExportacion());
    // Without the printer dialog both buttons print every page generated;
    // with it, the pages chosen there, or the page shown.
    int desde = 0, hasta = 0;
    if (ParametroGeneralListados(QStringLiteral("SolicitarDialogoImpresora")) != QLatin1String("NO")) {
        printer.setFromTo(1, UltimaPagina);
        if (!Interaction().printSetup(printer, this))
            return;
        // For the current page both ends are the same number, so page 4 prints as 4 to 4 whatever
        // range the dialog returned.
        desde = SoloPaginaActual ? SpinEditPagina->value() : printer.fromPage();
        hasta = SoloPaginaActual ? SpinEditPagina->value() : printer.toPage();
    }
    // Runs after the dialog, so the printer already carries the user's choices, and before any
    // page is painted on it.
    Seam<DestinoImpresion>::get().Preparar(printer);
    SituacionImpresion = QStringLiteral("En Progreso");
    QuickReport->PaintPages(printer, desde, hasta);
    SituacionImpresion = QStringLiteral("Finalizada");
}

void TfGENEPREV::pbImprimirClick() { Imprimir(false); }
void TfGENEPREV::pbImprimir2_PaginaClick() { Imprimir(true); }

// The export methods return an error text, empty on success. The user sees a general message
// instead of that text, and the caller gets false. An index outside 2 to 4 writes plain text.
bool TfGENEPREV::Exportar(const QString& archivo, int indiceFiltro)
{
    if (!QuickReport)
        return false;
    QString error;
    switch (indiceFiltro) {
    case 2:
        error = QuickReport->ExportToCSV(ConExtension(archivo, QStringLiteral(".CSV")), QLatin1Char(';'));
        break;
    case 3:
        MostrarRestriccionesListado() = true;
        error = QuickReport->ExportToHTML(ConExtension(archivo, QStringLiteral(".HTM")));
        break;
    case 4:
        // The workbook of today rather than the old binary format.
        error = QuickReport->ExportToXLSX(ConExtension(archivo, QStringLiteral(".XLSX")));
        break;
    default:
        error = QuickReport->ExportToText(ConExtension(archivo, QStringLiteral(".TXT")));
        break;
    }
    if (!error.isEmpty()) {
        MensajeAdvertencia(QStringLiteral("¡No ha sido posible grabar el informe!"));
        return false;
    }
    return true;
}

void TfGENEPREV::pbExportarClick()
{
    FileRequest r;
    r.kind = FileRequest::Save;
    r.directory = QStringLiteral("INFORME");
    r.filter = QStringLiteral("Archivos de Texto (*.TXT);;Formato CSV (*.CSV);;Documento HTML (*.HTM);;"
                              "Documento XLS (*.XLSX)");
    const QString elegido = Interaction().chooseFile(r);
    if (elegido.isEmpty())
        return;
    // The kind follows the extension typed, as the dialog's filter would.
    const QStringList extensiones = {QStringLiteral("TXT"), QStringLiteral("CSV"), QStringLiteral("HTM"),
                                     QStringLiteral("XLSX")};
    // Takes what follows the last dot, in upper case, so "ventas.csv" gives "CSV". A dot in a
    // folder name can yield odd text here, which matches no entry and falls back to plain text.
    const QString ext = elegido.contains(QLatin1Char('.')) ? elegido.section(QLatin1Char('.'), -1).toUpper() : QString();
    const qsizetype indice = extensiones.indexOf(ext);
    // List positions start at 0 and filter indexes at 1: "CSV" is found at 1 and becomes 2, while
    // a name with no known extension gives -1 and becomes 1.
    Exportar(elegido, indice < 0 ? 1 : int(indice) + 1);
}

// Also names the print job and the workbook export. Without a report it starts from an empty
// string, so it can be called before SetReport.
QString TfGENEPREV::NombreExportacion() const
{
    return NombreArchivoDeTitulo(QuickReport && !QuickReport->ReportTitle.isEmpty() ? QuickReport->ReportTitle
                                 : QuickReport                                         ? QuickReport->Name
                                                                                       : QString());
}

void TfGENEPREV::pbPDF_ExportarClick()
{
    if (!QuickReport)
        return;
    FileRequest r;
    r.kind = FileRequest::Save;
    r.directory = NombreExportacion();
    r.filter = QStringLiteral("Archivos PDF (*.PDF)");
    const QString elegido = Interaction().chooseFile(r);
    if (elegido.isEmpty())
        return;
    ExportarQR(*QuickReport, ConExtension(elegido, QStringLiteral(".pdf")));
}

// Both outputs are assigned on every path; Lineas stays null unless the lines table is open, and
// Cabecera is null when there is neither a report dataset nor an open export table.
void TfGENEPREV::DatosExportacion(TDataSet*& Cabecera, TDataSet*& Lineas) const
{
    Cabecera = QuickReport ? QuickReport->DataSet : nullptr;
    Lineas = nullptr;
    // The lines table is tested first: testing the header table first would pick the header alone
    // and lose the lines when both are open.
    if (ModuloDatos && ModuloDatos->QR_Export_LTable->Active()) {
        Cabecera = ModuloDatos->QR_Export_Table;
        Lineas = ModuloDatos->QR_Export_LTable;
    } else if (ModuloDatos && ModuloDatos->QR_Export_Table->Active()) {
        Cabecera = ModuloDatos->QR_Export_Table;
    }
}

void TfGENEPREV::pbExcel_ExportarClick()
{
    if (!QuickReport)
        return;
    QString r;
    MensajeConfirmacion(QStringLiteral("No se garantiza que la exportación a hoja Excel desde la previsualización muestre "
                                       "todos los datos que espera. ¿Desea continuar en cualquier caso?"),
                        QStringLiteral("NO"), r);
    if (r == QLatin1String("NO"))
        return;
    TDataSet* cabecera = nullptr;
    TDataSet* lineas = nullptr;
    DatosExportacion(cabecera, lineas);
    ExportarRegistrosAExcel(cabecera, lineas, NombreExportacion(), QString());
}

void TfGENEPREV::pbAyudaClick()
{
    // Help is requested by the window's title, so changing the title in the constructor changes
    // what is asked for.
    MostrarAyudaVentana(windowTitle());
}

QString TfGENEPREV::ArchivoIA()
{
    // The Windows temporary folder's variable, else the system's folder.
    QString carpeta = qEnvironmentVariable("TEMP");
    if (carpeta.isEmpty())
        carpeta = QDir::tempPath();
    // Adds the separator only where it is lacking: "/tmp" gives "/tmp/fGENEPREV_IA.pdf". The name
    // is fixed, so each question writes to the same path.
    if (!carpeta.endsWith(QLatin1Char('/')))
        carpeta += QLatin1Char('/');
    return carpeta + QStringLiteral("fGENEPREV_IA.pdf");
}

void TfGENEPREV::pbIAGClick()
{
    if (!QuickReport)
        return;
    const QString archivo = ArchivoIA();
    // Its destructor deletes the file on every way out. It is declared before the export so that
    // whatever a failed export left behind is removed too; the file lasts only until
    // AbrirConsultaIA returns.
    struct Borrado {
        QString archivo;
        ~Borrado() { QFile::remove(archivo); }
    } borrado{archivo};
    if (!ExportarQR(*QuickReport, archivo))
        return;
    QString respuesta;
    AbrirConsultaIA(archivo, QStringLiteral("Origen:TfGENEPREV"), respuesta);
}

void TfGENEPREV::CancelarelListado1Click()
{
    // A report over a TQZLTable that is not temporary leaves here silently while cancelling is
    // allowed; other datasets, for which the cast gives null, go on to the question.
    auto* t = QuickReport ? dynamic_cast<TQZLTable*>(QuickReport->DataSet) : nullptr;
    if (!ListadoNoCancelable && t && !EsTablaTemporal(t->TableName()))
        return;
    // SetReport sets this field for a report with pages, so Esc gets only this warning until
    // Imprimir clears it.
    if (ListadoNoCancelable) {
        MensajeAdvertencia(QStringLiteral("¡No es posible cancelar el listado en este momento!"));
        return;
    }
    QString r;
    MensajeConfirmacion(QStringLiteral("El listado será cancelado a continuación. ¿Desea continuar con el listado?"),
                        QStringLiteral("NO"), r);
    // The question asks whether to continue with the listing, so "SI" keeps it and another answer
    // cancels it.
    if (r == QLatin1String("SI") || !fGENEINIC)
        return;
    fGENEINIC->CancelarProceso = true;
    // The window closes only if printing was started from it; otherwise only the cancel flag is
    // raised and the preview stays open.
    if (ListadoDesdePrevisualizacion) {
        SituacionImpresion = QStringLiteral("Finalizada");
        reject();
    }
}

// The window keeps a plain pointer to the report, which has to live until the dialog ends.
// SetReport comes before the window is shown, so the first zoom is left to showEvent.
void MostrarPrevisualizacion(qr::TQuickRep& report, QWidget* parent)
{
    TfGENEPREV v(parent);
    v.SetReport(&report);
    Interaction().execDialog(v);
}
