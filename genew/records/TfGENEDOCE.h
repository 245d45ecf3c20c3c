#pragma once
// The electronic documents window fGENEDOCE ("Documentación Electrónica") of
// one record: its links and the files stored in the database, each on a
// page, with the preview of the selected link (picture, PDF, folder or web
// page or, for a recording, the audio player), adding, describing, deleting, opening, moving a linked file into
// the database, saving a stored file and stepping to the neighbouring
// records of the table that have documents.
#include <QStringList>
#include <QWidget>

class PdfView;
class QLabel;
class QMenu;
class QAction;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QSpinBox;
class QStackedWidget;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class WebView;

class TfGENEDOCE : public QWidget {
    Q_OBJECT
public:
    explicit TfGENEDOCE(QWidget* parent = nullptr);
    ~TfGENEDOCE() override;

    QString NombreTabla, ClaveTabla;
    const QString TituloPaginaDocumentacionElectronica = QStringLiteral("Documentación Electrónica");
    const QString TituloPaginaDocumentacionAdjunta = QStringLiteral("Documentación Adjunta");
    int ContadorPaginas = 0;
    bool SelectItemON = true;

    QTabWidget* PageControl;
    QWidget *TabSheet1, *TabSheet2;
    QTreeWidget *ListView1, *ListView2;
    QPlainTextEdit *Memo1, *Memo2;
    QLabel* pnClave;
    QPushButton *pbAgregar, *pbEliminar, *pbAgregar2_Carpeta, *pbWeb, *pbDownload, *pbEjecutar, *pbPrimero,
        *pbAnterior, *pbSiguiente, *pbUltimo, *pbEditar_Descripcion, *pbEditar_Descripcion2, *pbRecord_Audio,
        *pbMailing_EnviarEMail;
    // The documents gathered for a mail, one list per page: sorted, each
    // entry once, emptied whenever a record is listed.
    QStringList ListaDocumentosSeleccionados, ListaDocumentosAdjuntosSeleccionados;
    // The lists' pop-up menus (links, stored files).
    QMenu *PopupMenu1, *PopupMenu2;
    QToolButton* pbMaximizar_Stretch;
    // The preview: picture, PDF with its bar, or browser.
    QStackedWidget* Vista;
    QScrollArea* PanelImagen;
    QLabel* Image1;
    QWidget* PanelPDF;
    PdfView* FCtrl = nullptr;
    QLabel* lbContadorPaginas;
    QSpinBox *SpinEditPagina, *SpinEditZoom;
    QPushButton *pbAnterior_Pagina, *pbSiguiente_Pagina, *pbAjustar2_ZoomToWidth, *pbAjustar_ZoomToFit,
        *pbImprimir_Documento, *pbImprimir2_Pagina;
    WebView* WebBrowser = nullptr;

    void MostrarListaDocumentos();
    // The preview of the selected link.
    void VisualizarDocumento();
    // An empty preview: no page, picture, PDF or description.
    void LimpiarVista();
    // Stores a file as a new object of the record and lists it.
    void GuardarDocumentoAdjunto(const QString& Extension, const QString& Nombre, const QString& Path);

public slots:
    void pbAgregarClick();
    void pbEliminarClick();
    void pbAgregar2_CarpetaClick();
    void pbWebClick();
    void pbDownloadClick();
    void pbEjecutarClick();
    void pbTraspasarClick();
    // Records an audio note with the recorder and adds it to the active page.
    void pbRecord_AudioClick();
    // The current page's selection list.
    void InicializarListaSeleccionados();
    void AgregarAListaSeleccionados();
    void VerListaSeleccionados();
    void EnviarListaSeleccionadosPorCorreo();
    void EnviarDocumentoSeleccionadoPorCorreo();
    void pbMailing_EnviarEMailClick();
    void pbEditar_DescripcionClick();
    void pbPrimeroClick();
    void pbAnteriorClick();
    void pbSiguienteClick();
    void pbUltimoClick();
    void pbImprimir_DocumentoClick();
    void pbImprimir2_PaginaClick();

private:
    bool PaginaEnlaces() const;
    void EstadoBotones();
    void Contador(QWidget* Pagina, int Cambio);
    void Mover(int Movimiento);
    void InsertarEnlace(const QString& Titulo, const QString& Ubicacion, const QString& Descripcion = QString());
    void ImprimirPDF(int Primera, int Ultima);
    void MostrarDescripcionAdjunto();
    // Adds a file to the active page: asks its title, then a link or a
    // stored file.
    void AgregarDocumento(const QString& Archivo);
    QStringList& ListaPagina();
    // The selected row's entry; empty without a selected row.
    QString EntradaSeleccionada() const;
    // Mails the current page's list, then empties it.
    void EnviarDocumentosPorCorreo();
};

// Adds an entry to a selection list in its sorted place, unless it is there.
void AgregarEntradaOrdenada(QStringList& Lista, const QString& Entrada);

extern TfGENEDOCE* fGENEDOCE;

// The copies of stored files written for opening them with their program:
// they stay while the program runs (the program may still show them) and go
// when it ends.
void AnotarCopiaTemporal(const QString& Ruta);
QStringList CopiasTemporales();
void BorrarCopiasTemporales();
