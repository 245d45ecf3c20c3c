/*
 * Shows the documents tied to one record of a table, as links to outside files, folders and web
 * pages on one tab and as files stored in the database on the other, with a preview beside them.
 * NombreTabla and ClaveTabla name the record, and MostrarListaDocumentos fills both lists from
 * them, so they must be set before it runs. Shared buttons act on the tab in front. Additions and
 * deletions go to the database first, then to the list and its caption count. Selected entries
 * gather in one list per tab for mailing, and temporary copies handed to other programs are noted
 * and deleted at exit.
 */
#include "genew/records/TfGENEDOCE.h"

#include "genew/datamodule/ImpresionQR.h"
#include "genew/datamodule/SentenciasSQL.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/dialogs/TfGENEMDIA.h"
#include "genew/framework/Mensajes.h"
#include "genew/framework/TfGENEINIC.h"
#include "genew/framework/TfGENEINIC_DocumentosWeb.h"
#include "genew/helpers/Ficheros.h"
#include "genew/helpers/Textos.h"
#include "genew/records/DocumentacionElectronica.h"
#include "platform/core/Desktop.h"
#include "platform/core/Interaction.h"
#include "platform/widgets/PdfView.h"
#include "platform/widgets/WebView.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QTemporaryDir>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

// Null while no window holds it; the windows delete themselves on close, so the destructor resets
// it and code that uses it must test it first.
TfGENEDOCE* fGENEDOCE = nullptr;

using namespace docelec;

namespace {

// The one list behind AnotarCopiaTemporal, CopiasTemporales and BorrarCopiasTemporales. Being a
// static inside a function, it is built on first use, whatever the order in which the program's
// globals are set up.
QStringList& copias()
{
    static QStringList lista;
    return lista;
}

QPushButton* boton(QWidget* padre, QLayout* l, const char* nombre, const QString& texto, const QString& pista)
{
    auto* b = new QPushButton(texto, padre);
    b->setObjectName(QString::fromLatin1(nombre));
    b->setToolTip(pista);
    l->addWidget(b);
    return b;
}

// The page caption's count, between its brackets.
int NumeroEnTitulo(const QString& Titulo)
{
    // Takes the last pair of brackets, so brackets earlier in the title do no harm: "Planos (A)
    // (12)" gives 12. A caption without them, or with no number inside, counts as 0, because toInt
    // gives 0 on failure.
    const int a = Titulo.lastIndexOf(QLatin1Char('(')), c = Titulo.lastIndexOf(QLatin1Char(')'));
    return a >= 0 && c > a ? Titulo.mid(a + 1, c - a - 1).toInt() : 0;
}

// MensajePregunta edits the text in place, starting from the default. The callers take an empty
// result as nothing to do, so it doubles as the way out of the question.
QString PreguntaTexto(const QString& Texto, const QString& Defecto)
{
    QString r = Defecto;
    MensajePregunta(Texto, r);
    return r;
}

}  // namespace

// Notes a file or folder to be deleted when the program ends.
void AnotarCopiaTemporal(const QString& Ruta)
{
    // The clean-up is hooked to the application's end when the list goes from empty to filled, so
    // a run of notes connects it once and not once per path.
    if (copias().isEmpty() && QCoreApplication::instance())
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, &BorrarCopiasTemporales);
    copias() << Ruta;
}

QStringList CopiasTemporales()
{
    return copias();
}

// Deletes what was noted, folders with all they hold. A path that cannot be deleted is passed over
// without a message, and the list is emptied in either case.
void BorrarCopiasTemporales()
{
    for (const QString& r : std::as_const(copias())) {
        if (QFileInfo(r).isDir())
            QDir(r).removeRecursively();
        else
            QFile::remove(r);
    }
    copias().clear();
}

// Builds the bar, the two list pages and the preview, then connects them. The list pages start
// without captions or rows: those come with MostrarListaDocumentos.
TfGENEDOCE::TfGENEDOCE(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("fGENEDOCE"));
    setWindowTitle(QStringLiteral("Documentación Electrónica"));
    // Closing the window destroys it, so a pointer kept elsewhere dangles after the close; the
    // destructor takes care of fGENEDOCE.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(1000, 700);
    auto* raiz = new QVBoxLayout(this);
    auto* barra = new QHBoxLayout;
    raiz->addLayout(barra);
    pbAgregar = boton(this, barra, "pbAgregar", QStringLiteral("Agregar"), QStringLiteral("Agregar un documento a la lista"));
    pbEliminar = boton(this, barra, "pbEliminar", QStringLiteral("Eliminar"), QStringLiteral("Eliminar un documento de la lista"));
    pbAgregar2_Carpeta = boton(this, barra, "pbAgregar2_Carpeta", QStringLiteral("Carpeta"),
                               QStringLiteral("Agregar una carpeta o directorio a la lista"));
    pbWeb = boton(this, barra, "pbWeb", QStringLiteral("Web"), QStringLiteral("Agregar una página web a la lista"));
    pbDownload = boton(this, barra, "pbDownload", QStringLiteral("Guardar"),
                       QStringLiteral("Guardar la documentación adjunta en disco"));
    pbEjecutar = boton(this, barra, "pbEjecutar", QStringLiteral("Abrir"),
                       QStringLiteral("Abrir el documento con la aplicación por defecto"));
    pbRecord_Audio = boton(this, barra, "pbRecord_Audio", QStringLiteral("Grabar"),
                           QStringLiteral("Realizar una grabación de audio y agregarla como Documentación Electrónica o "
                                          "Adjunta"));
    pbMailing_EnviarEMail = boton(this, barra, "pbMailing_EnviarEMail", QStringLiteral("Enviar"),
                                  QStringLiteral("Enviar los documentos seleccionados por correo electrónico"));
    barra->addStretch();
    pbPrimero = boton(this, barra, "pbPrimero", QStringLiteral("|<"), QStringLiteral("Ir al primer registro"));
    pbAnterior = boton(this, barra, "pbAnterior", QStringLiteral("<"), QStringLiteral("Ir al registro anterior"));
    pbSiguiente = boton(this, barra, "pbSiguiente", QStringLiteral(">"), QStringLiteral("Ir al registro siguiente"));
    pbUltimo = boton(this, barra, "pbUltimo", QStringLiteral(">|"), QStringLiteral("Ir al ultimo registro"));
    pnClave = new QLabel(this);
    pnClave->setObjectName(QStringLiteral("pnClave"));
    raiz->addWidget(pnClave);

    auto* cuerpo = new QHBoxLayout;
    raiz->addLayout(cuerpo, 1);
    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    cuerpo->addWidget(PageControl, 2);
    // Builds one list page. The widgets come as references to the member pointers, so the same
    // steps fill the members of either page. The order of the two calls below fixes the tab
    // indexes, 0 for links and 1 for attachments, which MostrarListaDocumentos uses when it writes
    // the captions.
    auto pagina = [this](QWidget*& hoja, const char* nombre, QTreeWidget*& lista, const char* nombreLista,
                         const QStringList& columnas, QPlainTextEdit*& memo, QPushButton*& editar,
                         const char* nombreEditar) {
        hoja = new QWidget(PageControl);
        hoja->setObjectName(QString::fromLatin1(nombre));
        auto* v = new QVBoxLayout(hoja);
        lista = new QTreeWidget(hoja);
        lista->setObjectName(QString::fromLatin1(nombreLista));
        lista->setHeaderLabels(columnas);
        lista->setRootIsDecorated(false);
        lista->setSelectionBehavior(QAbstractItemView::SelectRows);
        lista->setEditTriggers(QAbstractItemView::NoEditTriggers);
        v->addWidget(lista, 3);
        auto* h = new QHBoxLayout;
        memo = new QPlainTextEdit(hoja);
        memo->setReadOnly(true);
        h->addWidget(memo, 1);
        editar = boton(hoja, h, nombreEditar, QStringLiteral("..."), QStringLiteral("Editar la Descripción"));
        v->addLayout(h, 1);
        PageControl->addTab(hoja, QString());
    };
    // The column order is relied on by index elsewhere: text(0) is the title that identifies the
    // link in the SQL statements, and text(1) its location.
    pagina(TabSheet1, "TabSheet1", ListView1, "ListView1", {QStringLiteral("Título"), QStringLiteral("Ubicación")}, Memo1,
           pbEditar_Descripcion, "pbEditar_Descripcion");
    // Here text(0) is the id used to find the stored file, text(1) its name and text(4) its
    // extension without the dot. Moving a column means changing each of those reads.
    pagina(TabSheet2, "TabSheet2", ListView2, "ListView2",
           {QStringLiteral("Id Objeto"), QStringLiteral("Nombre"), QStringLiteral("F. Creación"),
            QStringLiteral("H. Creación"), QStringLiteral("Tipo Objeto")},
           Memo2, pbEditar_Descripcion2, "pbEditar_Descripcion2");
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo2->setObjectName(QStringLiteral("Memo2"));

    // The preview.
    auto* panelVista = new QWidget(this);
    auto* pv = new QVBoxLayout(panelVista);
    PanelPDF = new QWidget(panelVista);
    PanelPDF->setObjectName(QStringLiteral("PanelPDF"));
    auto* bp = new QHBoxLayout(PanelPDF);
    pbAnterior_Pagina = boton(PanelPDF, bp, "pbAnterior_Pagina", QStringLiteral("<"), QStringLiteral("Página anterior"));
    pbSiguiente_Pagina = boton(PanelPDF, bp, "pbSiguiente_Pagina", QStringLiteral(">"), QStringLiteral("Página siguiente"));
    bp->addWidget(new QLabel(QStringLiteral("Página"), PanelPDF));
    SpinEditPagina = new QSpinBox(PanelPDF);
    SpinEditPagina->setObjectName(QStringLiteral("SpinEditPagina"));
    // Deliberately wide: the number of pages is not known yet, and the valueChanged handler brings
    // a number that is too high back to the last page.
    SpinEditPagina->setRange(1, 1000000);
    bp->addWidget(SpinEditPagina);
    lbContadorPaginas = new QLabel(PanelPDF);
    lbContadorPaginas->setObjectName(QStringLiteral("lbContadorPaginas"));
    bp->addWidget(lbContadorPaginas);
    bp->addWidget(new QLabel(QStringLiteral("Zoom"), PanelPDF));
    SpinEditZoom = new QSpinBox(PanelPDF);
    SpinEditZoom->setObjectName(QStringLiteral("SpinEditZoom"));
    SpinEditZoom->setRange(10, 300);
    SpinEditZoom->setSingleStep(10);
    SpinEditZoom->setValue(100);
    bp->addWidget(SpinEditZoom);
    pbAjustar2_ZoomToWidth = boton(PanelPDF, bp, "pbAjustar2_ZoomToWidth", QStringLiteral("Ancho"), QStringLiteral("Ajustar al ancho"));
    pbAjustar_ZoomToFit = boton(PanelPDF, bp, "pbAjustar_ZoomToFit", QStringLiteral("Página"), QStringLiteral("Ajustar a la página"));
    pbImprimir_Documento = boton(PanelPDF, bp, "pbImprimir_Documento", QStringLiteral("Imprimir"), QStringLiteral("Imprimir el documento"));
    pbImprimir2_Pagina = boton(PanelPDF, bp, "pbImprimir2_Pagina", QStringLiteral("Imprimir página"), QStringLiteral("Imprimir la página"));
    pv->addWidget(PanelPDF);
    pbMaximizar_Stretch = new QToolButton(panelVista);
    pbMaximizar_Stretch->setObjectName(QStringLiteral("pbMaximizar_Stretch"));
    pbMaximizar_Stretch->setToolTip(QStringLiteral("Ajustar la imagen al tamaño de la ventana"));
    pbMaximizar_Stretch->setCheckable(true);
    pbMaximizar_Stretch->setText(QStringLiteral("[ ]"));
    pv->addWidget(pbMaximizar_Stretch);
    Vista = new QStackedWidget(panelVista);
    Vista->setObjectName(QStringLiteral("Vista"));
    PanelImagen = new QScrollArea(Vista);
    Image1 = new QLabel(PanelImagen);
    Image1->setObjectName(QStringLiteral("Image1"));
    PanelImagen->setWidget(Image1);
    // The image panel takes index 0 of the stack and the blank page index 1. VisualizarDocumento
    // and LimpiarVista select the blank one by that number, so the PDF and web views must be added
    // after these two.
    Vista->addWidget(PanelImagen);
    Vista->addWidget(new QWidget(Vista));  // blank
    pv->addWidget(Vista, 1);
    cuerpo->addWidget(panelVista, 3);

    connect(pbAgregar, &QPushButton::clicked, this, &TfGENEDOCE::pbAgregarClick);
    connect(pbEliminar, &QPushButton::clicked, this, &TfGENEDOCE::pbEliminarClick);
    connect(pbAgregar2_Carpeta, &QPushButton::clicked, this, &TfGENEDOCE::pbAgregar2_CarpetaClick);
    connect(pbWeb, &QPushButton::clicked, this, &TfGENEDOCE::pbWebClick);
    connect(pbDownload, &QPushButton::clicked, this, &TfGENEDOCE::pbDownloadClick);
    connect(pbEjecutar, &QPushButton::clicked, this, &TfGENEDOCE::pbEjecutarClick);
    connect(pbRecord_Audio, &QPushButton::clicked, this, &TfGENEDOCE::pbRecord_AudioClick);
    connect(pbMailing_EnviarEMail, &QPushButton::clicked, this, &TfGENEDOCE::pbMailing_EnviarEMailClick);
    // Gives a list its context menu. The move to the attachments is offered for the links only, as
    // it turns a link into a stored file.
    auto menu = [this](QMenu*& m, const char* nombre, QTreeWidget* lista, bool enlaces) {
        m = new QMenu(this);
        m->setObjectName(QString::fromLatin1(nombre));
        m->addAction(QStringLiteral("Inicializar la lista de documentos seleccionados"), this,
                     &TfGENEDOCE::InicializarListaSeleccionados);
        m->addAction(QStringLiteral("Agregar a la lista de documentos seleccionados"), this,
                     &TfGENEDOCE::AgregarAListaSeleccionados);
        m->addAction(QStringLiteral("Ver la lista de documentos seleccionados"), this,
                     &TfGENEDOCE::VerListaSeleccionados);
        m->addSeparator();
        m->addAction(QStringLiteral("Enviar la lista de documentos seleccionados por correo electrónico"), this,
                     &TfGENEDOCE::EnviarListaSeleccionadosPorCorreo);
        m->addAction(QStringLiteral("Enviar el documento seleccionado por correo electrónico"), this,
                     &TfGENEDOCE::EnviarDocumentoSeleccionadoPorCorreo);
        if (enlaces) {
            m->addSeparator();
            m->addAction(QStringLiteral("Traspasar el documento seleccionado a Documentación Adjunta"), this,
                         &TfGENEDOCE::pbTraspasarClick);
        }
        lista->setContextMenuPolicy(Qt::CustomContextMenu);
        // The position arrives in the coordinates of the list's viewport, so it is mapped from
        // there and not from the list itself, whose header would shift the menu.
        connect(lista, &QWidget::customContextMenuRequested, this, [m, lista](const QPoint& p) {
            m->popup(lista->viewport()->mapToGlobal(p));
        });
    };
    menu(PopupMenu1, "PopupMenu1", ListView1, true);
    menu(PopupMenu2, "PopupMenu2", ListView2, false);
    connect(pbEditar_Descripcion, &QPushButton::clicked, this, &TfGENEDOCE::pbEditar_DescripcionClick);
    connect(pbEditar_Descripcion2, &QPushButton::clicked, this, &TfGENEDOCE::pbEditar_DescripcionClick);
    connect(pbPrimero, &QPushButton::clicked, this, &TfGENEDOCE::pbPrimeroClick);
    connect(pbAnterior, &QPushButton::clicked, this, &TfGENEDOCE::pbAnteriorClick);
    connect(pbSiguiente, &QPushButton::clicked, this, &TfGENEDOCE::pbSiguienteClick);
    connect(pbUltimo, &QPushButton::clicked, this, &TfGENEDOCE::pbUltimoClick);
    connect(pbImprimir_Documento, &QPushButton::clicked, this, &TfGENEDOCE::pbImprimir_DocumentoClick);
    connect(pbImprimir2_Pagina, &QPushButton::clicked, this, &TfGENEDOCE::pbImprimir2_PaginaClick);
    // Connected after the pages were added, so adding them does not call EstadoBotones; the
    // constructor calls it once itself at the end.
    connect(PageControl, &QTabWidget::currentChanged, this, [this] { EstadoBotones(); });
    // The current item is null when the list is emptied or its selection dropped, and then there
    // is nothing to preview. SelectItemON is turned off by pbRecord_AudioClick to add a row
    // without opening it.
    connect(ListView1, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* actual) {
        if (actual && SelectItemON)
            VisualizarDocumento();
    });
    connect(ListView2, &QTreeWidget::currentItemChanged, this, [this] { MostrarDescripcionAdjunto(); });
    // Stretching needs both settings: the scroll area fits the label to itself and the label
    // scales its picture to that size. Once they are off, the label still has the stretched size,
    // so adjustSize returns it to that of the picture.
    connect(pbMaximizar_Stretch, &QToolButton::toggled, this, [this](bool on) {
        Image1->setScaledContents(on);
        PanelImagen->setWidgetResizable(on);
        if (!on)
            Image1->adjustSize();
    });
    // Wraps an action on the PDF view with a test of FCtrl made at click time. The view is
    // replaced with each PDF and null after LimpiarVista, so the pointer must not be captured when
    // the button is connected.
    auto pdf = [this](auto accion) {
        return [this, accion] {
            if (FCtrl)
                accion(FCtrl);
        };
    };
    // The view counts pages from 0 and the spin box from 1: index 4 shows as 5. The box is filled
    // from the view's own answer, not from the requested page.
    connect(pbAnterior_Pagina, &QPushButton::clicked, this, pdf([this](PdfView* v) {
                v->setCurrentPage(v->currentPage() - 1);
                SpinEditPagina->setValue(v->currentPage() + 1);
            }));
    connect(pbSiguiente_Pagina, &QPushButton::clicked, this, pdf([this](PdfView* v) {
                v->setCurrentPage(v->currentPage() + 1);
                SpinEditPagina->setValue(v->currentPage() + 1);
            }));
    connect(pbAjustar2_ZoomToWidth, &QPushButton::clicked, this, pdf([this](PdfView* v) {
                v->setScaleMode(PdfView::ScaleMode::FitWidth);
                // The box stops at 300. Were its signal let through, a fitted zoom of 420 would
                // come back from the box as 300, and the handler below would set that and undo the
                // fit.
                const QSignalBlocker b(SpinEditZoom);
                SpinEditZoom->setValue(v->zoomPercent());
            }));
    connect(pbAjustar_ZoomToFit, &QPushButton::clicked, this, pdf([this](PdfView* v) {
                v->setScaleMode(PdfView::ScaleMode::FitPage);
                const QSignalBlocker b(SpinEditZoom);
                SpinEditZoom->setValue(v->zoomPercent());
            }));
    connect(SpinEditPagina, &QSpinBox::valueChanged, this, [this](int valor) {
        // Ends the echo: when the buttons above write the page already shown into the box, there
        // is nothing to move.
        if (!FCtrl || valor == FCtrl->currentPage() + 1)
            return;
        // With 7 pages, typing 12 gives 7, so the view goes to index 6 and the box is set to 7,
        // which calls this handler again with a number in range and stops there. The inner max
        // keeps the upper bound from falling below the lower one, which std::clamp does not allow,
        // when the document has no pages.
        const int pagina = std::clamp(valor, 1, std::max(1, ContadorPaginas));
        FCtrl->setCurrentPage(pagina - 1);
        if (pagina != valor)
            SpinEditPagina->setValue(pagina);
    });
    connect(SpinEditZoom, &QSpinBox::valueChanged, this, [this](int valor) {
        if (FCtrl && valor != FCtrl->zoomPercent())
            FCtrl->setZoomPercent(valor);
    });

    PanelPDF->hide();
    pbMaximizar_Stretch->hide();
    PageControl->setCurrentWidget(TabSheet1);
    EstadoBotones();
}

// Compares before clearing, so that the end of one window does not wipe the pointer to another
// that has taken its place.
TfGENEDOCE::~TfGENEDOCE()
{
    if (fGENEDOCE == this)
        fGENEDOCE = nullptr;
}

// Decides for the shared buttons which list, table statements and selection list they work on.
// Code that changes the tab midway changes the target of the methods called after it.
bool TfGENEDOCE::PaginaEnlaces() const
{
    return PageControl->currentWidget() == TabSheet1;
}

// Web pages and folders can only be linked, never stored, and saving to disk only makes sense for
// a stored file. Runs at each tab change, and by direct call where the tab may not have changed.
void TfGENEDOCE::EstadoBotones()
{
    const bool enlaces = PaginaEnlaces();
    pbWeb->setEnabled(enlaces);
    pbAgregar2_Carpeta->setEnabled(enlaces);
    pbDownload->setEnabled(!enlaces);
}

// Keeps the count in the caption itself: it reads the number back, adds the change and writes the
// caption anew, so "(4)" with -1 becomes "(3)". The tables are not read again, so it must be
// called once for each row added or removed.
void TfGENEDOCE::Contador(QWidget* Pagina, int Cambio)
{
    const int i = PageControl->indexOf(Pagina);
    const QString titulo = Pagina == TabSheet1 ? TituloPaginaDocumentacionElectronica : TituloPaginaDocumentacionAdjunta;
    PageControl->setTabText(i, titulo + QStringLiteral(" (") +
                                   QString::number(NumeroEnTitulo(PageControl->tabText(i)) + Cambio) +
                                   QLatin1Char(')'));
}

// Reloads the window for the record in NombreTabla and ClaveTabla. Mover calls it after changing
// the key.
void TfGENEDOCE::MostrarListaDocumentos()
{
    // The key is copied first because replace works in place, and ClaveTabla must keep its "|" for
    // the queries. A key "A|12" is shown as "A / 12".
    pnClave->setText(NombreTabla + QStringLiteral(" - ") + QString(ClaveTabla).replace(QLatin1Char('|'), QStringLiteral(" / ")));
    // Clearing and selecting would otherwise set off the preview and the description once per
    // step. With the signals held back, both are called by hand further down.
    const QSignalBlocker b1(ListView1), b2(ListView2);
    // The chosen entries belong to the record being left; the mail fetches stored files with the
    // current key, so entries of another record would not match it.
    ListaDocumentosSeleccionados.clear();
    ListaDocumentosAdjuntosSeleccionados.clear();
    ListView1->clear();
    ListView2->clear();
    const QList<Enlace> enlaces = LeerEnlaces(NombreTabla, ClaveTabla);
    for (const Enlace& e : enlaces)
        new QTreeWidgetItem(ListView1, {e.Nombre, e.Ubicacion});
    PageControl->setTabText(0, TituloPaginaDocumentacionElectronica + QStringLiteral(" (") +
                                   QString::number(enlaces.size()) + QLatin1Char(')'));
    const QList<Adjunto> adjuntos = LeerAdjuntos(NombreTabla, ClaveTabla);
    for (const Adjunto& a : adjuntos)
        new QTreeWidgetItem(ListView2, {a.IdObjeto, a.Nombre, a.Fecha, a.Hora, a.TipoObjeto});
    PageControl->setTabText(1, TituloPaginaDocumentacionAdjunta + QStringLiteral(" (") +
                                   QString::number(adjuntos.size()) + QLatin1Char(')'));
    if (!adjuntos.isEmpty())
        ListView2->setCurrentItem(ListView2->topLevelItem(0));
    MostrarDescripcionAdjunto();
    // The attachments come to the front only when there are some and there are no links; a record
    // with neither shows the links page.
    PageControl->setCurrentWidget(enlaces.isEmpty() && !adjuntos.isEmpty() ? TabSheet2 : TabSheet1);
    Memo1->clear();
    Image1->clear();
    // A first link to a PDF, in upper or lower case, is left unselected, so opening or changing
    // the record does not load it; it is shown once the user picks it.
    if (!enlaces.isEmpty() && !enlaces.first().Ubicacion.endsWith(QLatin1String(".PDF"), Qt::CaseInsensitive)) {
        ListView1->setCurrentItem(ListView1->topLevelItem(0));
        if (SelectItemON)
            VisualizarDocumento();
    }
    // Needed besides the tab signal, which is not emitted when the page chosen above was already
    // in front.
    EstadoBotones();
}

// The list does not hold the descriptions, so the one of the current row is read by its id at each
// change. No row, or a failed read, leaves the memo empty instead of showing the text of another
// attachment.
void TfGENEDOCE::MostrarDescripcionAdjunto()
{
    QTreeWidgetItem* i = ListView2->currentItem();
    if (!i) {
        Memo2->clear();
        return;
    }
    try {
        Memo2->setPlainText(bd::Texto(SentenciaDescripcionAdjunto(NombreTabla, ClaveTabla, i->text(0))));
    } catch (const std::exception&) {
        Memo2->clear();
    }
}

// Previews the current link: reads its description, takes down the last view, shows the blank page
// and lets ElegirVista pick the kind of view from the location. Audio goes to the recorder window
// and folders to the desktop, so for those the blank page stays.
void TfGENEDOCE::VisualizarDocumento()
{
    QTreeWidgetItem* item = ListView1->currentItem();
    if (!item)
        return;
    // A call may come while the attachments are in front; the preview and Memo1 belong to the
    // links.
    PageControl->setCurrentWidget(TabSheet1);
    // Errors of a preview are not the user's business: the list stays usable.
    try {
        Memo1->setPlainText(bd::Texto(SentenciaDescripcionEnlace(NombreTabla, ClaveTabla, item->text(0))));
        if (WebBrowser) {
            // Taken out of the stack before it is deleted, and the pointer is nulled at once,
            // because LimpiarVista and pbEjecutarClick use it whenever it is not null.
            Vista->removeWidget(WebBrowser);
            delete WebBrowser;
            WebBrowser = nullptr;
        }
        PanelPDF->hide();
        pbMaximizar_Stretch->hide();
        Image1->clear();
        Vista->setCurrentIndex(1);
        const VistaPrevia v = ElegirVista(item->text(1));
        switch (v.Tipo) {
        case Vista::Imagen:
            pbMaximizar_Stretch->show();
            Image1->setPixmap(QPixmap(v.Ruta));
            // With stretching on, the scroll area governs the label's size; only without it must
            // the label take the size of the new picture.
            if (!pbMaximizar_Stretch->isChecked())
                Image1->adjustSize();
            Vista->setCurrentWidget(PanelImagen);
            break;
        case Vista::Pdf: {
            // Each PDF gets a new view, and the last one goes first so that the stack does not
            // pile them up.
            if (FCtrl) {
                Vista->removeWidget(FCtrl);
                delete FCtrl;
            }
            FCtrl = new PdfView(Vista);
            FCtrl->setObjectName(QStringLiteral("FCtrl"));
            Vista->addWidget(FCtrl);
            Vista->setCurrentWidget(FCtrl);
            FCtrl->setScaleMode(PdfView::ScaleMode::FitWidth);
            PanelPDF->show();
            FCtrl->load(v.Ruta);
            // Read after load, as it depends on the document. ImprimirPDF gets its last page from
            // it, and the page box its upper limit.
            ContadorPaginas = FCtrl->pageCount();
            lbContadorPaginas->setText(QLatin1Char('/') + QString::number(ContadorPaginas));
            // Setting the box back to 1 is only display here; the blocker keeps it from moving the
            // view just loaded.
            const QSignalBlocker b(SpinEditPagina);
            SpinEditPagina->setValue(1);
            SpinEditPagina->setEnabled(ContadorPaginas > 0);
            break;
        }
        case Vista::Audio:
            AbrirGrabadoraAudio(v.OpcionesGrabadora);
            break;
        case Vista::Carpeta:
            // Like every failure of the preview, a folder no program takes
            // is not told; "Abrir" tells it.
            TheDesktop().open(QUrl::fromLocalFile(v.Ruta), {});
            break;
        // The three kinds share a web view: text is turned into HTML with the file as its base
        // address, a page is loaded from its address, and EnBlanco loads nothing.
        case Vista::Pagina:
        case Vista::Texto:
        case Vista::EnBlanco:
            WebBrowser = createWebView(Vista);
            WebBrowser->setObjectName(QStringLiteral("WebBrowser"));
            WebBrowser->setFocusPolicy(Qt::NoFocus);
            Vista->addWidget(WebBrowser);
            Vista->setCurrentWidget(WebBrowser);
            if (v.Tipo == Vista::Texto) {
                WebBrowser->setHtml(PaginaDeTexto(v.Ruta), QUrl::fromLocalFile(v.Ruta));
            } else if (v.Tipo == Vista::Pagina) {
                if (v.PaginaEnBlanco)
                    NavegarAPaginaEnBlanco(WebBrowser);
                WebBrowser->load(v.Direccion);
            }
            break;
        }
    } catch (const std::exception&) {
    }
    // Gives the keyboard back to the list, so the arrow keys go on to the next link whatever view
    // was opened.
    ListView1->setFocus();
}

// Stores a link and shows it as the current row. The database comes first: if it refuses the row,
// the message is shown and neither the list nor the count changes. The callers see to the lengths,
// 30 for the title and 255 for the location.
void TfGENEDOCE::InsertarEnlace(const QString& Titulo, const QString& Ubicacion, const QString& Descripcion)
{
    try {
        bd::Ejecutar(QStringLiteral("INSERT INTO DOCUTRON (NombreTabla, ClaveTabla, Nombre, Ubicacion, Descripcion) "
                                    "VALUES (?, ?, ?, ?, ?)"),
                     {NombreTabla, ClaveTabla, Titulo, Ubicacion, Descripcion});
    } catch (const std::exception& e) {
        MensajeErrorVentana(QString::fromUtf8(e.what()) +
                            QStringLiteral("\r\n¡No ha sido posible registrar el Documento!"));
        return;
    }
    auto* item = new QTreeWidgetItem(ListView1, {Titulo, Ubicacion});
    Contador(TabSheet1, +1);
    // Selecting the row fires currentItemChanged, so the new link is previewed at once unless
    // SelectItemON is off.
    ListView1->setCurrentItem(item);
}

void TfGENEDOCE::pbAgregarClick()
{
    FileRequest r;
    r.caption = QStringLiteral("Agregar un documento");
    const QString archivo = Interaction().chooseFile(r);
    if (archivo.isEmpty())
        return;
    AgregarDocumento(archivo);
}

// Adds a file to the tab in front, as a link or as a stored copy. Used both for a chosen file and
// for a recording.
void TfGENEDOCE::AgregarDocumento(const QString& Archivo)
{
    const QFileInfo fi(Archivo);
    const QString unc = TfGENEINIC::GetUNCName(fi.absoluteFilePath());
    // completeBaseName drops only the last extension, so "informe.v2.pdf" proposes "informe.v2".
    const QString titulo = PreguntaTexto(QStringLiteral("Introduzca el Nombre del Documento:"), fi.completeBaseName());
    if (titulo.isEmpty())
        return;
    if (PaginaEnlaces()) {
        // Measured on the converted name, which may be longer than the chosen path. A title can be
        // cut, but a cut path would lead nowhere, so a long one is refused.
        if (unc.size() > 255) {
            MensajeAdvertencia(QStringLiteral("¡La ubicación del documento supera los 255 caracteres!"));
            return;
        }
        InsertarEnlace(titulo.left(30), unc);
    } else {
        // The extension is kept in upper case and without its dot, "pdf" as "PDF"; opening and
        // saving put the dot back.
        GuardarDocumentoAdjunto(fi.suffix().toUpper(), titulo, unc);
    }
}

// Asks where the recording will go, records it and adds it. The tab is read once at the start, and
// the question names it to the user.
void TfGENEDOCE::pbRecord_AudioClick()
{
    const bool enlaces = PaginaEnlaces();
    QString respuesta;
    MensajeConfirmacion(QStringLiteral("La grabación se adjuntará como ") +
                            (enlaces ? TituloPaginaDocumentacionElectronica : TituloPaginaDocumentacionAdjunta) +
                            QStringLiteral(". ") + QStringLiteral("¿Está conforme con esta opción?"),
                        QStringLiteral("NO"), respuesta);
    // Only a plain "SI" goes on; "NO" is the default, and any other answer ends here too.
    if (respuesta != QLatin1String("SI"))
        return;
    // Leaving the recorder gives nothing: nothing is added.
    const QString grabacion = AbrirGrabadoraAudio(QString());
    if (grabacion.isEmpty() || grabacion.startsWith(QLatin1String("Error:")))
        return;
    QString archivo;
    if (enlaces) {
        // A link needs a file that lasts: the recording is copied where the
        // user says.
        FileRequest r;
        r.kind = FileRequest::Save;
        r.caption = QStringLiteral("Guardar la grabación");
        r.directory = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("MyAudio.wav"));
        r.filter = QStringLiteral("Archivos de Audio (*.WAV *.wav)");
        archivo = Interaction().chooseFile(r);
        if (archivo.isEmpty())
            return;
        // A file of that name is replaced only once the copy is whole.
        if (QString motivo; !CopiarArchivo(TfGENEMDIA::ArchivoGrabacion(), archivo, &motivo)) {
            MensajeErrorVentana(QStringLiteral("¡No ha sido posible copiar el archivo!. Motivo: ") + motivo);
            return;
        }
    } else {
        // The content goes into the database, so the recorder's own file will do as the source and
        // the user is not asked for a place.
        archivo = TfGENEMDIA::ArchivoGrabacion();
    }
    // The new item is not played back.
    SelectItemON = false;
    // Without the switch, InsertarEnlace would select the row, VisualizarDocumento would find an
    // audio file and the recorder would open again on what was just recorded.
    AgregarDocumento(archivo);
    SelectItemON = true;
}

// Stores the file and adds its row. When there is no data module or the storing fails, no row is
// added, and pbTraspasarClick relies on that to tell whether the copy was made.
void TfGENEDOCE::GuardarDocumentoAdjunto(const QString& Extension, const QString& Nombre, const QString& Path)
{
    if (!ModuloDatos)
        return;
    QString id;
    try {
        // Qualified because the method of the same name would hide the function of the namespace.
        // It returns the id under which the file can later be fetched.
        id = docelec::GuardarDocumentoAdjunto(*ModuloDatos, NombreTabla, ClaveTabla, Extension, Nombre, Path);
    } catch (const std::exception& e) {
        MensajeErrorVentana(QString::fromUtf8(e.what()));
        return;
    }
    // The row shows this machine's clock at the moment of saving; the list is not read again from
    // the database.
    const QDateTime ahora = QDateTime::currentDateTime();
    auto* item = new QTreeWidgetItem(ListView2, {id, Nombre.left(255), DateToStr(TDateTime::fromQDate(ahora.date())),
                                                 TimeToStr(TDateTime::fromQTime(ahora.time())), Extension});
    Contador(TabSheet2, +1);
    ListView2->setCurrentItem(item);
}

// Links a web page. An address over 255 characters is refused before the title is asked for, and
// the address itself, cut to 30 characters, is the proposed title if the user keeps it.
void TfGENEDOCE::pbWebClick()
{
    const QString url = PreguntaTexto(QStringLiteral("Introduzca la dirección de la página Web:"), QString());
    if (url.isEmpty())
        return;
    if (url.size() > 255) {
        MensajeAdvertencia(QStringLiteral("¡La url de la página web supera los 255 caracteres!"));
        return;
    }
    const QString titulo = PreguntaTexto(QStringLiteral("Introduzca el Nombre del Documento:"), url).left(30);
    if (titulo.isEmpty())
        return;
    InsertarEnlace(titulo, url);
}

// Links a folder, proposing the last part of its path as the title: "/datos/planos" gives
// "planos". As with files, the limit of 255 applies to the converted name.
void TfGENEDOCE::pbAgregar2_CarpetaClick()
{
    QString carpeta;
    if (!fGENEINIC || !fGENEINIC->DlgAbrirArchivo(QStringLiteral("Seleccione la carpeta que desea incorporar"), carpeta,
                                                  QStringLiteral("Carpetas")))
        return;
    const QString unc = TfGENEINIC::GetUNCName(carpeta);
    if (unc.size() > 255) {
        MensajeAdvertencia(QStringLiteral("¡La ubicación de la carpeta supera los 255 caracteres!"));
        return;
    }
    const QString titulo =
        PreguntaTexto(QStringLiteral("Introduzca el Nombre del Documento:"), QDir(carpeta).dirName()).left(30);
    if (titulo.isEmpty())
        return;
    InsertarEnlace(titulo, unc);
}

// Edits the description on the tab in front. On the links page with no row chosen it makes a new
// entry from a title and a text, with an empty location, so a note can be kept without any
// document.
void TfGENEDOCE::pbEditar_DescripcionClick()
{
    if (!fGENEINIC)
        return;
    if (PaginaEnlaces()) {
        QTreeWidgetItem* i = ListView1->currentItem();
        if (i) {
            const QString texto = fGENEINIC->EditarTexto(QStringLiteral("Titulo=Descripción del Documento"), Memo1->toPlainText());
            // The title picks the row to update, so it must be sent just as the list shows it.
            bd::Ejecutar(SentenciaActualizarDescripcionEnlace(NombreTabla, ClaveTabla, i->text(0), texto));
            Memo1->setPlainText(texto);
            return;
        }
        const QString titulo = PreguntaTexto(QStringLiteral("Introduzca el Título:"), QString()).left(30);
        if (titulo.isEmpty())
            return;
        const QString texto = fGENEINIC->EditarTexto(QStringLiteral("Titulo=Descripción"), QString());
        InsertarEnlace(titulo, QString(), texto);
        Memo1->setPlainText(texto);
        return;
    }
    QTreeWidgetItem* i = ListView2->currentItem();
    if (!i) {
        Memo2->clear();
        return;
    }
    const QString texto =
        fGENEINIC->EditarTexto(QStringLiteral("Titulo=Descripción del Documento adjunto"), Memo2->toPlainText());
    bd::Ejecutar(SentenciaActualizarDescripcionAdjunto(NombreTabla, ClaveTabla, i->text(0), texto));
    Memo2->setPlainText(texto);
}

// Deletes the current row of the tab in front, a link by its title and an attachment by its id. If
// the database refuses, the list stays as it was. Only the record goes: the file or folder that a
// link points to is not touched.
void TfGENEDOCE::pbEliminarClick()
{
    const bool enlaces = PaginaEnlaces();
    QTreeWidget* lista = enlaces ? ListView1 : ListView2;
    QTreeWidgetItem* i = lista->currentItem();
    if (!i)
        return;
    try {
        bd::Ejecutar(enlaces ? SentenciaEliminarEnlace(NombreTabla, ClaveTabla, i->text(0))
                             : SentenciaEliminarAdjunto(NombreTabla, ClaveTabla, i->text(0)));
    } catch (const std::exception& e) {
        MensajeErrorVentana(
            QString::fromUtf8(e.what()) + QStringLiteral("\r\n") +
            (enlaces ? QStringLiteral("¡No ha sido posible eliminar el registro del Documento!")
                     : QStringLiteral("¡No ha sido posible eliminar el registro de la Documentación Adjunta!")));
        return;
    }
    {
        // The list picks no other link behind the user's back: the preview
        // and description of the deleted one go, and nothing is shown until
        // a link is chosen.
        const QSignalBlocker b(lista);
        delete i;
        lista->setCurrentItem(nullptr);
    }
    // With the list's signals held back, nobody else refreshes the right-hand side or the memo, so
    // it is done by hand for the tab concerned.
    if (enlaces)
        LimpiarVista();
    else
        MostrarDescripcionAdjunto();
    Contador(enlaces ? TabSheet1 : TabSheet2, -1);
}

// Empties the preview and Memo1. Unlike VisualizarDocumento, it also destroys the PDF view; the
// null FCtrl then turns the page, zoom and print buttons into no-ops.
void TfGENEDOCE::LimpiarVista()
{
    if (WebBrowser) {
        Vista->removeWidget(WebBrowser);
        delete WebBrowser;
        WebBrowser = nullptr;
    }
    if (FCtrl) {
        Vista->removeWidget(FCtrl);
        delete FCtrl;
        FCtrl = nullptr;
    }
    PanelPDF->hide();
    pbMaximizar_Stretch->hide();
    Image1->clear();
    Memo1->clear();
    Vista->setCurrentIndex(1);
}

// Opens the current document: a link with the desktop's program for it, a stored file by first
// writing it out as a temporary copy. Stored images and audio open in the program's own windows,
// the rest on the desktop.
void TfGENEDOCE::pbEjecutarClick()
{
    if (PaginaEnlaces()) {
        QTreeWidgetItem* i = ListView1->currentItem();
        if (!i)
            return;
        Image1->clear();
        if (WebBrowser)
            NavegarAPaginaEnBlanco(WebBrowser);
        const QString u = i->text(1);
        // An absolute path must be told apart first, or a drive letter could be read as the scheme
        // of an address. Anything else is left to fromUserInput, which completes an address typed
        // without its scheme.
        const QUrl url = QDir::isAbsolutePath(u) ? QUrl::fromLocalFile(u) : QUrl::fromUserInput(u);
        // The text is captured by value, so the message still holds if the failure is reported
        // after this method has returned.
        TheDesktop().open(url, [u] {
            MensajeErrorVentana(QStringLiteral("¡Imposible ejecutar la aplicación!") + CRLF +
                                QStringLiteral("No hay ningún programa que pueda abrir ") + u + QLatin1Char('.'));
        });
        return;
    }
    QTreeWidgetItem* i = ListView2->currentItem();
    if (!i || !ModuloDatos)
        return;
    const QString ruta = ModuloDatos->GetArchivoEnBLOBTAB(NombreTabla, ClaveTabla, i->text(0));
    if (ruta.isEmpty())
        return;
    // Column 4 holds the bare extension, so the dot is added to make the ".JPG" form that
    // TipoArchivo is given.
    if (TipoArchivo(QStringLiteral(".") + i->text(4)) == QLatin1String("Img")) {
        ShowWebBrowser(ruta, QString());
        // The copy is deleted as soon as the call returns, so ShowWebBrowser must be done with the
        // file by then; the same goes for the recorder below.
        QFile::remove(ruta);
        return;
    }
    if (TipoArchivo(QStringLiteral(".") + i->text(4)) == QLatin1String("Audio")) {
        AbrirGrabadoraAudio(QStringLiteral("Opciones=PlayOnly,FileName:") + ruta);
        QFile::remove(ruta);
        return;
    }
    // The program that opens the copy may show it long after this call
    // returns: the copy goes when this program ends.
    AnotarCopiaTemporal(ruta);
    TheDesktop().open(QUrl::fromLocalFile(ruta), [ruta] {
        MensajeErrorVentana(QStringLiteral("¡Imposible ejecutar la aplicación!") + CRLF +
                            QStringLiteral("No hay ningún programa que pueda abrir ") + ruta + QLatin1Char('.'));
    });
}

// Turns a link into a stored file: the content is saved first, and only then is the link deleted,
// so a failure midway leaves the link in place.
void TfGENEDOCE::pbTraspasarClick()
{
    QTreeWidgetItem* i = ListView1->currentItem();
    if (!i) {
        MensajeAdvertencia(QStringLiteral("¡Debe seleccionar algún documento electrónico para traspasar!"));
        return;
    }
    const QFileInfo fi(i->text(1));
    // Web addresses, folders, files that are gone and entries without a location all fail here, as
    // there is no content to store.
    if (i->text(1).isEmpty() || !fi.isFile()) {
        MensajeAdvertencia(QStringLiteral("¡No se puede traspasar este tipo de documento electrónico!"));
        return;
    }
    // GuardarDocumentoAdjunto returns nothing and shows its own errors; an unchanged number of
    // rows is the sign that it failed.
    const int antes = ListView2->topLevelItemCount();
    GuardarDocumentoAdjunto(fi.suffix().toUpper(), fi.completeBaseName(), fi.absoluteFilePath());
    if (ListView2->topLevelItemCount() == antes)
        return;
    // pbEliminarClick works on the tab in front and its current row, so both are set to the link
    // before it is called.
    PageControl->setCurrentWidget(TabSheet1);
    ListView1->setCurrentItem(i);
    pbEliminarClick();
}

// Saves the current attachment in a folder the user picks, under its listed name and its extension
// in lower case: "Plano" and "PDF" give "Plano.pdf".
void TfGENEDOCE::pbDownloadClick()
{
    QTreeWidgetItem* i = ListView2->currentItem();
    if (!i || !ModuloDatos || !fGENEINIC)
        return;
    QString carpeta;
    if (!fGENEINIC->DlgAbrirArchivo(QStringLiteral("Seleccione la carpeta donde guardar el documento adjunto"), carpeta,
                                    QStringLiteral("Carpetas")))
        return;
    try {
        const QString destino = TfGENEINIC::GetUNCName(carpeta) + QLatin1Char('/') + i->text(1) + QLatin1Char('.') +
                                i->text(4).toLower();
        ModuloDatos->GetArchivoEnBLOBTAB(NombreTabla, ClaveTabla, i->text(0), destino);
        MensajeInformacion(QStringLiteral("Documento adjunto guardado correctamente"));
    } catch (const std::exception&) {
        MensajeErrorVentana(QStringLiteral("No se ha podido guardar el documento adjunto"));
    }
}

// Moves to another record of the same table. RegistroVecino gives its key, or an empty one when
// there is none; then the window stays as it is, and only the steps forward and back tell the user
// so.
void TfGENEDOCE::Mover(int Movimiento)
{
    const auto m = static_cast<docelec::Movimiento>(Movimiento);
    const QString clave = RegistroVecino(NombreTabla, ClaveTabla, m);
    if (clave.isEmpty()) {
        if (m == docelec::Movimiento::Siguiente)
            MensajeInformacion(QStringLiteral("Está Vd. en el último registro"));
        else if (m == docelec::Movimiento::Anterior)
            MensajeInformacion(QStringLiteral("Esta Vd. en el primer registro"));
        return;
    }
    // The key must change before the reload, which reads both lists through it.
    ClaveTabla = clave;
    MostrarListaDocumentos();
}

void TfGENEDOCE::pbPrimeroClick() { Mover(int(docelec::Movimiento::Primero)); }
void TfGENEDOCE::pbAnteriorClick() { Mover(int(docelec::Movimiento::Anterior)); }
void TfGENEDOCE::pbSiguienteClick() { Mover(int(docelec::Movimiento::Siguiente)); }
void TfGENEDOCE::pbUltimoClick() { Mover(int(docelec::Movimiento::Ultimo)); }

// Prints a range of pages, counted from 0 with both ends included. Leaving the printer dialog
// prints nothing.
void TfGENEDOCE::ImprimirPDF(int Primera, int Ultima)
{
    if (!FCtrl)
        return;
    QPrinter printer(QPrinter::HighResolution);
    if (!Interaction().printSetup(printer, this))
        return;
    // Comes after the dialog, which settles the printer, and before the first page is drawn.
    Seam<DestinoImpresion>::get().Preparar(printer);
    if (!FCtrl->print(printer, Primera, Ultima))
        MensajeAdvertencia(QStringLiteral("No se ha podido imprimir el documento"));
}

void TfGENEDOCE::pbImprimir_DocumentoClick()
{
    // With 7 pages the range is 0 to 6.
    ImprimirPDF(0, ContadorPaginas - 1);
}

void TfGENEDOCE::pbImprimir2_PaginaClick()
{
    if (FCtrl)
        ImprimirPDF(FCtrl->currentPage(), FCtrl->currentPage());
}

// ------------------------------------------------------------ selection lists and mail

void AgregarEntradaOrdenada(QStringList& Lista, const QString& Entrada)
{
    // Upper and lower case are compared only when the texts are otherwise equal, so "Ana" and
    // "ana" stand side by side as two entries in a fixed order. lower_bound needs the list sorted
    // by this same rule, so entries must be added through this function and not appended.
    const auto antes = [](const QString& a, const QString& b) {
        const int c = QString::compare(a, b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    };
    const auto p = std::lower_bound(Lista.begin(), Lista.end(), Entrada, antes);
    // lower_bound gives the first place not before the entry; an identical entry, if there is one,
    // stands right there, so adding it twice changes nothing.
    if (p == Lista.end() || *p != Entrada)
        Lista.insert(p, Entrada);
}

// Returns the list itself and not a copy: the callers clear it, replace it or add to it through
// the reference. The reference stays with its list even if the tab changes afterwards.
QStringList& TfGENEDOCE::ListaPagina()
{
    return PaginaEnlaces() ? ListaDocumentosSeleccionados : ListaDocumentosAdjuntosSeleccionados;
}

// Gives the current row in the text form the selection lists keep, or an empty string when no row
// is chosen. For an attachment, only the id, name and type are filled in.
QString TfGENEDOCE::EntradaSeleccionada() const
{
    if (PaginaEnlaces()) {
        const QTreeWidgetItem* i = ListView1->currentItem();
        return i ? EntradaEnlace(i->text(0), i->text(1)) : QString();
    }
    const QTreeWidgetItem* i = ListView2->currentItem();
    if (!i)
        return QString();
    Adjunto a;
    a.IdObjeto = i->text(0);
    a.Nombre = i->text(1);
    a.TipoObjeto = i->text(4);
    return EntradaAdjunto(a);
}

void TfGENEDOCE::InicializarListaSeleccionados()
{
    ListaPagina().clear();
}

void TfGENEDOCE::AgregarAListaSeleccionados()
{
    if (const QString e = EntradaSeleccionada(); !e.isEmpty())
        AgregarEntradaOrdenada(ListaPagina(), e);
}

// Shows the selection list of the tab in front in an editor that can delete entries, then takes
// over what remains.
void TfGENEDOCE::VerListaSeleccionados()
{
    if (!fGENEINIC)
        return;
    const bool enlaces = PaginaEnlaces();
    const QString parametros =
        (enlaces ? QStringLiteral("Titulo=Lista de Documentos Seleccionados")
                 : QStringLiteral("Titulo=Lista de Documentación Adjunta Seleccionadas")) +
        QStringLiteral("\r\nFormato=0,0,530,0;\r\nNumeroCampos=2\r\n") +
        (enlaces ? QStringLiteral("DefinicionCampos=Titulo,ftString,125;Ubicacion,ftString,255;")
                 : QStringLiteral("DefinicionCampos=IdObjeto,ftString,40;Nombre,ftString,255;")) +
        QStringLiteral("\r\nModo=Consulta,Eliminar");
    QStringList& lista = ListaPagina();
    // Each entry goes in as its two values: a "|" inside a link's title or a
    // stored file's name stays in it.
    QList<QVariantList> filas;
    for (const QString& e : std::as_const(lista)) {
        // The free text is on a different side in each case. A link "A|B|C:/x.txt" is cut at the
        // last bar into "A|B" and "C:/x.txt"; an attachment "7|a|b.PDF" at the first, into "7" and
        // "a|b.PDF".
        const qsizetype p = enlaces ? e.lastIndexOf(QLatin1Char('|')) : e.indexOf(QLatin1Char('|'));
        filas << QVariantList{e.left(p), e.mid(p + 1)};
    }
    const QString r = fGENEINIC->MantenimientoLista(parametros, filas);
    QStringList nueva;
    // What comes back is one entry per line, added again one by one so that the order
    // AgregarEntradaOrdenada needs holds whatever order the editor returned. If all were deleted,
    // the list ends up empty.
    for (const QString& l : r.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
        AgregarEntradaOrdenada(nueva, l);
    lista = nueva;
}

void TfGENEDOCE::EnviarListaSeleccionadosPorCorreo()
{
    EnviarDocumentosPorCorreo();
}

// Mails just the current row. It replaces the selection list of this tab, so entries gathered
// there before are lost.
void TfGENEDOCE::EnviarDocumentoSeleccionadoPorCorreo()
{
    const QString e = EntradaSeleccionada();
    if (e.isEmpty()) {
        MensajeAdvertencia(PaginaEnlaces() ? QStringLiteral("¡Debe seleccionar algún documento!")
                                           : QStringLiteral("¡Debe seleccionar algún documento adjunto!"));
        return;
    }
    ListaPagina() = QStringList{e};
    EnviarDocumentosPorCorreo();
}

// Entries gathered earlier take precedence over the current row; the row is sent only when the
// list is empty.
void TfGENEDOCE::pbMailing_EnviarEMailClick()
{
    if (ListaPagina().isEmpty())
        EnviarDocumentoSeleccionadoPorCorreo();
    else
        EnviarDocumentosPorCorreo();
}

// Mails the selection list of the tab in front. It checks the entries, finds the recipient, builds
// the mail and sends it, and empties the list at the end. The early returns before that leave the
// list for another try.
void TfGENEDOCE::EnviarDocumentosPorCorreo()
{
    const bool enlaces = PaginaEnlaces();
    QStringList& lista = ListaPagina();
    if (enlaces) {
        if (const QString error = ComprobarEnlaces(lista); !error.isEmpty()) {
            MensajeAdvertencia(error);
            return;
        }
    } else if (lista.isEmpty()) {
        MensajeAdvertencia(QStringLiteral("¡Debe seleccionar algún documento adjunto!"));
        return;
    }
    if (!fGENEINIC || !ModuloDatos)
        return;
    QString destinatario;
    // An address that cannot be read does not stop the mail: the default recipient stands in for
    // it.
    try {
        destinatario = DireccionCorreo(NombreTabla, ClaveTabla);
    } catch (const std::exception&) {
        destinatario.clear();
    }
    if (destinatario.isEmpty())
        destinatario = DestinatarioPorDefecto;
    // When the program itself sends by SMTP the recipient must be known beforehand, so the address
    // found is offered for correction and an empty one cancels.
    if (ParametroGeneralListados(QStringLiteral("CfgCorreoElectronico")).contains(QLatin1String("ClienteSMTP=Indy"))) {
        MensajePregunta(QStringLiteral("Introduzca la dirección de correo electrónica del destinatario:"), destinatario);
        if (destinatario.isEmpty())
            return;
    }
    const QString cfg = ModuloDatos->GetCfgCorreoElectronico(fGENEINIC->CodigoUsuarioActual);
    // The stored files are written into a folder of this mail's own, so that
    // two files of one name, or a file of that name already in the
    // temporary folder, are neither mixed nor deleted.
    std::unique_ptr<QTemporaryDir> carpeta;
    Correo correo;
    try {
        if (enlaces) {
            correo = CorreoEnlaces(lista);
        } else {
            carpeta = std::make_unique<QTemporaryDir>(QDir(CarpetaTemporalInstalacion()).filePath(QStringLiteral("correo-XXXXXX")));
            // Thrown so that it ends in the handlers below, like the other failures of building
            // the mail.
            if (!carpeta->isValid())
                throw std::runtime_error("No se puede crear la carpeta temporal del correo");
            QStringList rutas, usados;
            for (const QString& e : std::as_const(lista)) {
                const QString nombre = NombreArchivoEntrada(e);
                QDir d(carpeta->path());
                // A repeated name goes into a subfolder named after the number of names used so
                // far. For "a.pdf", "A.PDF" and "a.pdf" the files are "a.pdf", "1/A.PDF" and
                // "2/a.pdf". Case is ignored because on some file systems the first two would be
                // the same file.
                if (usados.contains(nombre, Qt::CaseInsensitive)) {
                    const QString sub = QString::number(usados.size());
                    d.mkpath(sub);
                    d.cd(sub);
                }
                // Noted for repeated names as well, so the number keeps growing and no subfolder
                // is used twice.
                usados << nombre;
                const QString ruta = d.filePath(nombre);
                // The part before the first bar is the attachment's id. Only files really written
                // out join the attached paths, which may thus be fewer than the entries.
                if (ModuloDatos->GetArchivoEnBLOBTAB(NombreTabla, ClaveTabla, e.section(QLatin1Char('|'), 0, 0), ruta)
                        .isEmpty())
                    continue;  // no longer stored: nothing to attach
                rutas << ruta;
            }
            correo = CorreoAdjuntos(lista, rutas);
        }
        QString error;
        const bool enviado = fGENEINIC->EnviarEMail(cfg, destinatario, correo.Asunto, correo.Texto,
                                                    correo.TextoAdjuntos(), error, QString(), QString());
        // Not sent: the list stays for another try, as when the server
        // refuses the mail.
        if (!enviado && !error.isEmpty()) {
            MensajeErrorVentana(error);
            return;
        }
    } catch (const Exception& e) {
        MensajeErrorVentana(e.Message);
        return;
    } catch (const std::exception& e) {
        MensajeErrorVentana(QString::fromUtf8(e.what()));
        return;
    }
    // The list is a reference, so this empties the tab's own selection and the next mail starts
    // afresh.
    lista.clear();
    // The desktop's mail program reads the files after this call returns:
    // they stay until the program ends. Sent by SMTP they go now.
    if (carpeta && !cfg.contains(QLatin1String("ClienteSMTP=Indy"))) {
        // Must be set before the pointer goes out of scope, or the folder would vanish as this
        // method returns. From here on the noted path is what gets it deleted at exit.
        carpeta->setAutoRemove(false);
        AnotarCopiaTemporal(carpeta->path());
    }
}
