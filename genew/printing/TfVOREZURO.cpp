/*
 * Builds the preview dialog around Motor, the print engine, and turns its buttons, spin boxes,
 * wheel and keys into engine calls. The constructor gives the engine a MostrarPrevia callback that
 * opens the dialog, and showing it runs FormShow, which sets the first page and the zoom. The two
 * spin boxes drive the view: a change in either leads to MostrarPagina, which scales a page image
 * from Motor.BitMap. Printing and PDF export run the same engine again with another output, so
 * their handlers put back engine state that the preview still reads, such as the page count, the
 * device or the screen size.
 */
#include "genew/printing/TfVOREZURO.h"

#include "genew/printing/BotonHerramienta.h"
#include "genew/helpers/Ficheros.h"
#include "platform/core/Interaction.h"
#include "platform/core/Numbers.h"
#include "platform/widgets/ModalWindow.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

TfVOREZURO::TfVOREZURO(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fVOREZURO"));
    SetModalWindowButtons(*this, true);
    KeepModalWindowShown(*this);
    resize(900, 700);
    auto* raiz = new QVBoxLayout(this);
    auto* barra = new QHBoxLayout;
    raiz->addLayout(barra);
    barra->addWidget(new QLabel(QStringLiteral("Página"), this));
    pbPrimero_Pagina = BotonHerramienta(this, barra, QStringLiteral("|<"), QStringLiteral("Ir a la primera página"));
    SpinEditPagina = new QSpinBox(this);
    // The range is wide on purpose: SpinEditPaginaChange does the real limiting, because the last
    // page depends on Motor.ContadorPaginas. In a 12-page preview, 99 becomes 12 and -5 becomes 1.
    SpinEditPagina->setRange(-1000000, 1000000);
    SpinEditPagina->setValue(1);
    barra->addWidget(SpinEditPagina);
    pbUltimo_Pagina = BotonHerramienta(this, barra, QStringLiteral(">|"), QStringLiteral("Ir a la última página"));
    barra->addWidget(new QLabel(QStringLiteral("Zoom"), this));
    pbAjustar_ZoomToFit = BotonHerramienta(this, barra, QStringLiteral("[ ]"), QStringLiteral("Ajustar el área visual a la página completa"));
    pb_ZoomTo100 = BotonHerramienta(this, barra, QStringLiteral("100"), QStringLiteral("Visualizar con Zoom=100%"));
    pbAjustar2_ZoomToWidth =
        BotonHerramienta(this, barra, QStringLiteral("<->"), QStringLiteral("Ajustar el área visual al ancho de página completo"));
    SpinEditZoom = new QSpinBox(this);
    // These limits also catch computed zooms: a fit or stored setting that gives 500 ends at 300,
    // and one that gives 4 ends at 10.
    SpinEditZoom->setRange(10, 300);
    SpinEditZoom->setSingleStep(10);
    SpinEditZoom->setValue(100);
    barra->addWidget(SpinEditZoom);
    barra->addWidget(new QLabel(QStringLiteral("Imprimir"), this));
    pbImprimir = BotonHerramienta(this, barra, QStringLiteral("Todo"), QStringLiteral("Imprimir todo"));
    pbImprimir2_Pagina =
        BotonHerramienta(this, barra, QStringLiteral("Doc."), QStringLiteral("Imprimir solo el Documento Asociado a la página actual"));
    barra->addWidget(new QLabel(QStringLiteral("Exportar"), this));
    pbExcel_Exportar = BotonHerramienta(this, barra, QStringLiteral("XLS"), QStringLiteral("Exportar los registros base de este impreso a Excel"));
    pbPDF_Exportar = BotonHerramienta(this, barra, QStringLiteral("PDF"), QStringLiteral("Exportar los datos del informe a formato PDF"));
    pbAyuda = BotonHerramienta(this, barra, QStringLiteral("?"), QStringLiteral("Acceso a la ayuda"));
    barra->addStretch();
    pbSalir = new QPushButton(QStringLiteral("&Salir"), this);
    pbSalir->setDefault(true);
    barra->addWidget(pbSalir);
    ScrollBox1 = new QScrollArea(this);
    // The label must keep the size MostrarPagina gives it; a resizable widget would be stretched
    // to the viewport and the zoom would have no effect.
    ScrollBox1->setWidgetResizable(false);
    // Created without a parent because setWidget below makes the scroll area its owner.
    Image1 = new QLabel;
    Image1->setScaledContents(true);
    ScrollBox1->setWidget(Image1);
    ScrollBox1->viewport()->installEventFilter(this);
    raiz->addWidget(ScrollBox1, 1);

    connect(SpinEditPagina, qOverload<int>(&QSpinBox::valueChanged), this, [this] { SpinEditPaginaChange(); });
    // Zoom changes redraw the page in the page box. Setting the zoom it already has emits no
    // signal, so that draws nothing.
    connect(SpinEditZoom, qOverload<int>(&QSpinBox::valueChanged), this, [this] { MostrarPagina(SpinEditPagina->value()); });
    connect(pbPrimero_Pagina, &QToolButton::clicked, this, [this] { SpinEditPagina->setValue(1); });
    connect(pbUltimo_Pagina, &QToolButton::clicked, this, [this] { SpinEditPagina->setValue(Motor.ContadorPaginas); });
    connect(pbAjustar_ZoomToFit, &QToolButton::clicked, this, [this] { pbAjustar_ZoomToFitClick(); });
    connect(pb_ZoomTo100, &QToolButton::clicked, this, [this] { pb_ZoomTo100Click(); });
    connect(pbAjustar2_ZoomToWidth, &QToolButton::clicked, this, [this] { pbAjustar2_ZoomToWidthClick(); });
    connect(pbImprimir, &QToolButton::clicked, this, [this] { pbImprimirClick(); });
    connect(pbImprimir2_Pagina, &QToolButton::clicked, this, [this] { pbImprimir2_PaginaClick(); });
    connect(pbPDF_Exportar, &QToolButton::clicked, this, [this] { pbPDF_ExportarClick(); });
    connect(pbExcel_Exportar, &QToolButton::clicked, this, [this] { pbExcel_ExportarClick(); });
    connect(pbAyuda, &QToolButton::clicked, this, [this] { pbAyudaClick(); });
    connect(pbSalir, &QPushButton::clicked, this, [this] { accept(); });

    // The layout may not have sized the viewport yet, so a width of 100 or less is not used and
    // the engine gets 794 instead.
    Motor.AnchoAreaPrevia = ScrollBox1->viewport()->width() > 100 ? ScrollBox1->viewport()->width() : 794;
    // FormShow runs when the window shows (showEvent): the whole-page zoom
    // needs the scroll box at the size it has on screen.
    Motor.MostrarPrevia = [this] { Interaction().execDialog(*this); };
}

TfVOREZURO::~TfVOREZURO() = default;

void TfVOREZURO::pbExcel_ExportarClick()
{
    // The documents and their lines as the caller filled them; the user
    // chooses the workbook there.
    ServiciosImpresoPrograma().ExportarRegistrosAExcel(Motor.Temporal(), Motor.LTemporal(), QString(), QString());
}

void TfVOREZURO::pbAyudaClick() { ServiciosImpresoPrograma().MostrarAyudaVentana(windowTitle()); }

void TfVOREZURO::FormShow()
{
    // Showing the window again starts afresh: first page, and no leftover restriction to a single
    // document.
    Motor.ImprimirDocumentoDePaginaActual = false;
    const QString d = Motor.L.Impreso.Descripcion;
    setWindowTitle(d.isEmpty() ? QStringLiteral("Previsualización de Impresos") : QStringLiteral("Previsualización de ") + d);
    {
        // Without the blocker, coming back from another page would run SpinEditPaginaChange and
        // draw the page once more than needed.
        const QSignalBlocker b(SpinEditPagina);
        SpinEditPagina->setValue(1);
    }
    // Drawn before the zoom is chosen, because a zoom equal to the current one sends no signal and
    // would leave the label without this page.
    MostrarPagina(1);
    // A value other than the three names is read as a zoom number. If it reads as 0 but is not
    // written "0", 100 is used; a real 0 goes to the spin box, which raises it to 10.
    const QString fmt = ServiciosImpresoPrograma().ParametroGeneral(QStringLiteral("FmtVisualizacionPrevia"));
    if (fmt == QLatin1String("Normal") || fmt == QLatin1String("Ancho Ajustado"))
        pb_ZoomTo100Click();
    else if (fmt == QLatin1String("Pagina Completa"))
        pbAjustar_ZoomToFitClick();
    else
        SpinEditZoom->setValue(LeerEntero(fmt, 100) == 0 && fmt.trimmed() != QLatin1String("0") ? 100 : LeerEntero(fmt, 100));
}

void TfVOREZURO::MostrarPagina(int p)
{
    // A page without an image is ignored and the previous picture stays. This also covers an empty
    // Motor.BitMap, where the index p - 1 would be out of range.
    if (p < 1 || p > static_cast<int>(Motor.BitMap.size()))
        return;
    const int z = SpinEditZoom->value();
    // PantallaVisualWidth and PantallaVisualHeight are the page size at 100%: a width of 800 at
    // zoom 50 gives 400.
    const int w = TLenguajeImpreso::Round(static_cast<long double>(z) / 100 * Motor.L.PantallaVisualWidth);
    const int h = TLenguajeImpreso::Round(static_cast<long double>(z) / 100 * Motor.L.PantallaVisualHeight);
    // Scaling makes a new image, so the engine's page keeps its full resolution for the next zoom.
    // RGB32 leaves no transparency to disturb the bitwise operation below.
    QImage copia = Motor.BitMap[static_cast<size_t>(p - 1)].scaled(w, h).convertToFormat(QImage::Format_RGB32);
    if (!Motor.Fondo.isNull()) {
        QPainter pintor(&copia);
        // A bitwise AND of page and background: where one is white the other shows, and black in
        // either stays black. Plain painting would cover the page with the background.
        pintor.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
        pintor.drawImage(QRect(0, 0, w, h), Motor.Fondo);
    }
    Image1->setPixmap(QPixmap::fromImage(copia));
    Image1->resize(w, h);
    const QSize area = ScrollBox1->viewport()->size();
    // A page smaller than the viewport is centred, so 400 in 900 starts at 250; a larger one
    // starts at 0 and is reached by scrolling.
    const int left = w < area.width() ? TLenguajeImpreso::Round((area.width() - w) / 2.0L) : 0;
    const int top = h < area.height() ? TLenguajeImpreso::Round((area.height() - h) / 2.0L) : 0;
    Image1->move(left, top);
    m_paginaMostrada = p;
}

void TfVOREZURO::SpinEditPaginaChange()
{
    // The print handlers set this device while they run the engine, and a page change in that time
    // must neither redraw nor touch PaginaActual.
    if (Motor.Dispositivo() == QLatin1String("Impresora"))
        return;
    int v = SpinEditPagina->value();
    if (v < 1)
        v = 1;
    // The upper limit comes last, so with no pages v ends at 0, which MostrarPagina ignores.
    if (v > Motor.ContadorPaginas)
        v = Motor.ContadorPaginas;
    if (v != SpinEditPagina->value()) {
        // Writes the corrected number back without calling this handler a second time.
        const QSignalBlocker b(SpinEditPagina);
        SpinEditPagina->setValue(v);
    }
    Motor.PaginaActual = v;
    MostrarPagina(v);
}

void TfVOREZURO::pb_ZoomTo100Click() { SpinEditZoom->setValue(100); }

void TfVOREZURO::pbAjustar_ZoomToFitClick()
{
    // Takes the smaller of the two ratios so that both sides fit. A viewport of 880 x 600 and a
    // page of 800 x 1100 give 110 and 54, so the zoom is 54; the integer division rounds down,
    // which keeps the page inside.
    const QSize a = ScrollBox1->viewport()->size();
    if (Motor.L.PantallaVisualWidth <= 0 || Motor.L.PantallaVisualHeight <= 0)
        return;
    SpinEditZoom->setValue(std::min(a.width() * 100 / Motor.L.PantallaVisualWidth, a.height() * 100 / Motor.L.PantallaVisualHeight));
}

void TfVOREZURO::pbAjustar2_ZoomToWidthClick()
{
    if (Motor.L.PantallaVisualWidth <= 0)
        return;
    // One point below the exact fit keeps the page slightly narrower than the viewport: 880 over
    // 800 gives 110, so 109 is set and the page is 872 wide.
    SpinEditZoom->setValue(ScrollBox1->viewport()->width() * 100 / Motor.L.PantallaVisualWidth - 1);
}

void TfVOREZURO::RuedaRaton(bool arriba, Qt::KeyboardModifiers estado)
{
    if (estado == Qt::ControlModifier) {
        // A last step that would pass the limit is cut by the spin box: 295 goes to 300, not 305.
        if (arriba && SpinEditZoom->value() < SpinEditZoom->maximum())
            SpinEditZoom->setValue(SpinEditZoom->value() + SpinEditZoom->singleStep());
        else if (!arriba && SpinEditZoom->value() > SpinEditZoom->minimum())
            SpinEditZoom->setValue(SpinEditZoom->value() - SpinEditZoom->singleStep());
        return;
    }
    if (arriba && SpinEditPagina->value() < Motor.ContadorPaginas)
        SpinEditPagina->setValue(SpinEditPagina->value() + 1);
    else if (!arriba && SpinEditPagina->value() >= 2)
        SpinEditPagina->setValue(SpinEditPagina->value() - 1);
}

bool TfVOREZURO::eventFilter(QObject* obj, QEvent* ev)
{
    if (obj == ScrollBox1->viewport() && ev->type() == QEvent::Wheel) {
        auto* w = static_cast<QWheelEvent*>(ev);
        RuedaRaton(w->angleDelta().y() > 0, w->modifiers());
        // Returning false lets the scroll area handle the same wheel event too, so it still
        // scrolls a page taller than the viewport.
        return false;
    }
    return QDialog::eventFilter(obj, ev);
}

// Spontaneous show events come from the window system, for example when a minimised window is
// restored; skipping them keeps the user's page and zoom.
void TfVOREZURO::showEvent(QShowEvent* ev)
{
    QDialog::showEvent(ev);
    // By now the layout has given the scroll box its size on screen.
    if (!ev->spontaneous())
        FormShow();
}

void TfVOREZURO::keyPressEvent(QKeyEvent* ev)
{
    // Esc leaves the preview and asks the framework's loops to stop.
    if (ev->key() == Qt::Key_Escape)
        ServiciosImpresoPrograma().CancelarProceso() = true;
    // The base class closes the dialog on Esc through reject, so the flag is already set when
    // execDialog returns.
    QDialog::keyPressEvent(ev);
}

void TfVOREZURO::pbImprimirClick()
{
    Motor.SetDispositivo(QStringLiteral("Impresora"));
    // The page box and the last-page button take their limit from ContadorPaginas, so the
    // preview's count is kept aside during the print run.
    const int paginas = Motor.ContadorPaginas;
    Motor.ProcesarDocumentos();
    Motor.ContadorPaginas = paginas;
    // Until the device is the screen again, SpinEditPaginaChange ignores page changes.
    Motor.SetDispositivo(QStringLiteral("Pantalla"));
}

void TfVOREZURO::pbImprimir2_PaginaClick()
{
    ServiciosImpresoPrograma().CancelarProceso() = false;
    const int paginas = Motor.ContadorPaginas;
    // ProcesarDocumentos takes no arguments, so the page and the flag must be set in the engine
    // before the call.
    Motor.PaginaActual = SpinEditPagina->value();
    Motor.ImprimirDocumentoDePaginaActual = true;
    Motor.SetDispositivo(QStringLiteral("Impresora"));
    Motor.ProcesarDocumentos();
    Motor.SetDispositivo(QStringLiteral("Pantalla"));
    Motor.ContadorPaginas = paginas;
    // Cleared so that a later full print does not inherit the single-document choice.
    Motor.ImprimirDocumentoDePaginaActual = false;
}

QString TfVOREZURO::NombrePDFPropuesto(const QString& descripcion)
{
    return descripcion.isEmpty() ? QStringLiteral("Impreso") : NombreArchivoDeTitulo(descripcion);
}

void TfVOREZURO::pbPDF_ExportarClick()
{
    FileRequest r;
    r.kind = FileRequest::Save;
    r.caption = QStringLiteral("Introducir el Nombre del Fichero PDF");
    r.directory = NombrePDFPropuesto(Motor.L.Impreso.Descripcion);
    r.filter = QStringLiteral("Archivos PDF (*.PDF)");
    const QString archivo = Interaction().chooseFile(r);
    if (!archivo.isEmpty()) {
        // The target file travels inside the printer name, after the "PDF:" prefix. An empty name
        // from the dialog skips the export.
        Motor.ImpresoraIncondicional = QStringLiteral("PDF:") + ConExtension(archivo, QStringLiteral(".pdf"));
        // Catching here keeps the preview open after a failed export and lets the clean-up below
        // run.
        try {
            Motor.ImprimirDocumento();
        } catch (const std::exception& e) {
            Interaction().message({QStringLiteral("A"), QString(),
                                   QStringLiteral("¡No ha sido posible grabar el informe! Motivo: ") + QString::fromUtf8(e.what()),
                                   QString(), QString()});
            QApplication::restoreOverrideCursor();
        }
        // Reached after success and after a caught failure; otherwise the next run would still be
        // sent to this PDF.
        Motor.ImpresoraIncondicional.clear();
    }
    // Puts back the saved screen size when there is one, since MostrarPagina and the fit buttons
    // take it as 100%.
    if (Motor.PantallaVisualWidthAnt > 0) {
        Motor.L.PantallaVisualWidth = Motor.PantallaVisualWidthAnt;
        Motor.L.PantallaVisualHeight = Motor.PantallaVisualHeightAnt;
    }
}
