// The document loop: forms, copies, pages, sums, page breaks and outputs.
#include "genew/printing/engine/MotorImpreso.h"

#include "genew/helpers/Ficheros.h"
#include "genew/helpers/Letras.h"
#include "genew/helpers/TextosSQL.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Interaction.h"
#include "platform/core/Numbers.h"
#include "platform/core/TDateTime.h"
#include "platform/core/Text.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTemporaryFile>
#include <algorithm>

// One instance is shared by the whole program: the constructor below takes its values over, and
// the destructor resets two of them so that they last for one engine only.
TEntregaImpreso& EntregaImpreso()
{
    static TEntregaImpreso entrega;
    return entrega;
}

namespace {

// Both names are compared with Dispositivo() throughout the run. A PDF run also uses the screen
// name, so EsSalidaPDF() has to be asked as well to tell it from a preview.
const QString kPantalla = QStringLiteral("Pantalla");
const QString kImpresora = QStringLiteral("Impresora");

// The returned text is the user's answer. Callers that ask a question compare it with "SI" and
// pass "NO" as the default, so that any other answer counts as a refusal.
QString mensaje(const QString& tipo, const QString& texto, const QString& porDefecto = QString())
{
    return Interaction().message({tipo, QString(), texto, QString(), porDefecto});
}

// The pages drawn on the screen at the screen's density; the PDF run sets
// the density of its own pages.
void fijarDensidad(QImage& img, int dpi)
{
    // Image density is stored in dots per metre and an inch is 0.0254 m: 96 dpi gives 3780 and 150
    // dpi gives 5906.
    const int dpm = qRound(dpi / 0.0254);
    img.setDotsPerMeterX(dpm);
    img.setDotsPerMeterY(dpm);
}

}  // namespace

TMotorImpreso::TMotorImpreso() : L(this), m_pdf(std::make_unique<TPdfVectorialWriter>())
{
    // A run starts uncancelled: an Esc pressed in an earlier window (or in
    // the preview of an earlier run) must not silently stop this one.
    ServiciosImpresoPrograma().CancelarProceso() = false;
    const TEntregaImpreso& e = EntregaImpreso();
    VistaPrevia = e.VistaPrevia;
    CodigoFormatoImpreso = e.CodigoFormatoImpreso;
    SinDialogoImpresora = e.SinDialogoImpresora;
    FormularioLlamador = e.FormularioLlamador;
    // The form is read here only to learn its mode. ASCII and MSWord forms leave
    // ProcesarDocumentos before any page image is made, so the preview is switched off before
    // ImprimirDocumento picks the device.
    TRegistroImpreso r;
    if (ServiciosImpresoPrograma().LeerImpreso(CodigoFormatoImpreso, r) &&
        (r.Modo == QLatin1String("ASCII") || r.Modo == QLatin1String("MSWord")))
        VistaPrevia = false;
    // The general parameter can only take the dialog away. When the hand-over has already
    // suppressed it, the parameter is not even read.
    if (!SinDialogoImpresora && ServiciosImpresoPrograma().ParametroGeneral(QStringLiteral("SolicitarDialogoImpresora")) ==
                                    QLatin1String("NO"))
        SinDialogoImpresora = true;
    m_barcode.hide();
}

TMotorImpreso::~TMotorImpreso()
{
    // The painter goes before the printer's job is ended, in the same order as at the end of
    // ProcesarDocumentos, because a painter has to let go of its device first.
    m_pintor.reset();
    if (m_impresora)
        m_impresora->Terminar();
    // FormDestroy: the hand-over's switches last one call.
    EntregaImpreso().SinDialogoImpresora = false;
    EntregaImpreso().FormularioLlamador.clear();
    // The linked tables were opened for this engine's runs only.
    ServiciosImpresoPrograma().LiberarTablasConexion();
}

void TMotorImpreso::SetTablas(TDataSet* temporal, TDataSet* ltemporal, const QString& masterFields,
                              const QString& indexFieldNames)
{
    m_temporal = temporal;
    m_ltemporal = ltemporal;
    // Field names come separated by semicolons and empty parts are dropped, so "Serie;Numero;"
    // gives two names.
    m_master = masterFields.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    m_claves = indexFieldNames.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    // The caller's own filter text is kept because FiltrarLineas replaces the table's filter for
    // each document. CondicionLineas puts this text in front of every condition it builds.
    m_filtroLineasLlamador = m_ltemporal ? m_ltemporal->Filter() : QString();
    if (m_ltemporal && !m_master.isEmpty()) {
        // The filter reads m_valoresMaestro at the moment a row is tested, so it follows the
        // current document without being installed again. Until FiltrarLineas has run once the
        // list is empty and every row is accepted. A line lacking one of the master fields is
        // rejected.
        m_ltemporal->SetOnFilterRecord([this](TDataSet* lineas, bool& accept) {
            accept = true;
            // By name: a keyed table that reopens makes its fields anew.
            for (int k = 0; k < m_master.size() && k < m_valoresMaestro.size(); ++k) {
                TField* f = lineas->FindField(m_master[k]);
                if (!f || f->AsVariant() != m_valoresMaestro[k]) {
                    accept = false;
                    return;
                }
            }
        });
        m_ltemporal->SetFiltered(true);
    }
}

// The record number as text names the document a page belongs to. NuevaPagina stores it for each
// page, and ProcesarDocumentos compares against it when only the document of the current page is
// wanted.
QString TMotorImpreso::PosicionActual() const { return m_temporal ? IntToStr(m_temporal->RecNo()) : QString(); }

// Moves the lines table to the lines of the current document. It has to run after m_temporal has
// been placed on the document and before the header is drawn, since it leaves the lines table on
// its first matching row.
void TMotorImpreso::FiltrarLineas()
{
    if (!m_ltemporal || m_master.isEmpty() || !m_ltemporal->Active())
        return;
    // The new values must be in place before the refresh below, because the record filter compares
    // rows with them while the table is read.
    m_valoresMaestro.clear();
    m_camposMaestro.clear();
    for (const QString& c : m_master) {
        TField* f = m_temporal->FindField(c);
        // A missing master field still adds an empty value, which keeps this list aligned by index
        // with m_master. CondicionLineas then finds a null and gives up the text condition.
        m_valoresMaestro << (f ? f->AsVariant() : QVariant());
        m_camposMaestro << m_ltemporal->FindField(c);
    }
    m_ltemporal->Refresh();
    // The record filter alone would make a keyed table read every block from
    // the first one up to this document's lines, so a long run would cost the
    // square of its length. The same condition as filter text lets such a
    // table ask its server for this document's lines only (an in-memory
    // table evaluates it itself); the record filter still decides.
    const QString condicion = CondicionLineas();
    // An empty condition means that the key could not be written as text. The caller's own filter
    // goes back in its place, and the record filter alone picks the document.
    const QString texto = condicion.isEmpty() ? m_filtroLineasLlamador : condicion;
    if (texto != m_ltemporal->Filter()) {
        m_ltemporal->SetFilter(texto);
    } else {
        // The filter reads this document's values: a keyed table keeps the
        // view of the previous document through a refresh, so it is built again.
        m_ltemporal->SetFiltered(false);
        m_ltemporal->SetFiltered(true);
    }
    m_ltemporal->First();
}

// Builds the filter text, or returns an empty text as soon as one key value cannot be written; a
// partial condition is never returned. With the caller's filter "Tipo = 1" and the values 15 and
// A'B for Numero and Serie, the result is (Tipo = 1) AND Numero = 15 AND Serie = 'A''B'.
QString TMotorImpreso::CondicionLineas() const
{
    QStringList partes;
    if (!m_filtroLineasLlamador.isEmpty())
        partes << QLatin1Char('(') + m_filtroLineasLlamador + QLatin1Char(')');
    for (int k = 0; k < m_master.size() && k < m_valoresMaestro.size(); ++k) {
        const QVariant& v = m_valoresMaestro[k];
        // Only whole numbers and texts read the same to every backend and to
        // the dataset's own filter; any other value keeps the record filter alone.
        if (v.isNull() || !m_ltemporal->FindField(m_master[k]))
            return QString();
        QString literal;
        switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
            literal = v.toString();
            break;
        case QMetaType::QString:
            // Quotes inside the value are doubled, as the literal would otherwise end at the first
            // of them.
            literal = QLatin1Char('\'') + v.toString().replace(QLatin1Char('\''), QStringLiteral("''")) +
                      QLatin1Char('\'');
            break;
        default:
            return QString();
        }
        partes << m_master[k] + QStringLiteral(" = ") + literal;
    }
    return partes.join(QStringLiteral(" AND "));
}

// Loads a form into the interpreter L together with its print control mode. A code that cannot be
// read falls back to the run's default form; only when that fails too does it return false, and
// then the form loaded before stays in L.
bool TMotorImpreso::CargarImpreso(const QString& codigo)
{
    TRegistroImpreso r;
    if (!ServiciosImpresoPrograma().LeerImpreso(codigo, r) && !ServiciosImpresoPrograma().LeerImpreso(CodigoFormatoImpreso, r))
        return false;
    L.CargarImpreso(r);
    ControlImpresion = ServiciosImpresoPrograma().ControlImpresionEfectivo(r.TablaControlImpresion, r.ControlImpresion);
    return true;
}

void TMotorImpreso::ImprimirDocumento()
{
    // An Esc left over from the preview or an earlier window must not make
    // this run (a PDF export from the preview) end without a word.
    ServiciosImpresoPrograma().CancelarProceso() = false;
    L.PosicionContadorImpresosPorHoja = 1;
    ListaArchivosPDF.clear();
    // A plain preview never takes the attachments route, while a PDF export started from a preview
    // does. The check is not a pure question: it moves m_temporal to its first row and loads that
    // row's form.
    if ((!VistaPrevia || EsSalidaPDF()) && DocumentosAdjuntosAuto()) {
        ImprimirDocumentosConAdjuntos();
        return;
    }
    // PDF is tested before the preview because both can be true at once when the export is started
    // from the preview window.
    if (EsSalidaPDF()) {
        SetDispositivo(kPantalla);
        m_pdf->Clear();
    } else if (VistaPrevia) {
        SetDispositivo(kPantalla);
        Fondo = QImage();
    } else {
        SetDispositivo(kImpresora);
    }
    ProcesarDocumentos();
    if (EsSalidaPDF()) {
        // A run stopped half-way is no document: the file would look complete.
        if (RunCancelado) {
            m_pdf->Clear();
            ListaArchivosPDF.clear();
            TEntornoImpreso::Advertencia(QStringLiteral("No se ha generado el archivo PDF: la impresión se ha interrumpido."));
            return;
        }
        if (L.Impreso.Modo != QLatin1String("MSWord") && m_pdf->PageCount() > 0) {
            // A name of its own: two runs (two users of one computer, two
            // programs) must not write each other's pages.
            QTemporaryFile archivo(QDir(ServiciosImpresoPrograma().CarpetaTemporal()).filePath(QStringLiteral("QZLPDFCreatorTempDoc_XXXXXX.pdf")));
            // The file must outlive this local object, since UnirArchivosPDF reads it later and
            // removes it there.
            archivo.setAutoRemove(false);
            const QString temp = archivo.open() ? archivo.fileName() : QString();
            // The object serves only to reserve a unique name. It is closed before the PDF writer
            // opens the same path on its own.
            archivo.close();
            try {
                if (temp.isEmpty())
                    throw EInOutError(QStringLiteral("No es posible crear un archivo en la carpeta temporal"));
                m_pdf->SaveToFile(temp);
                ListaArchivosPDF << temp;
            } catch (const std::exception& e) {
                // A failed save leaves this file out of the list. If nothing else is added to the
                // list, UnirArchivosPDF returns at once and the destination is not touched.
                TEntornoImpreso::Advertencia(QStringLiteral("Se ha producido un error al generar el archivo PDF. Motivo: ") +
                                             QString::fromUtf8(e.what()));
            }
            // With a preview open the page images and their keys are kept, because the window that
            // started the export still needs them.
            if (!VistaPrevia) {
                BitMap.clear();
                ListaClavesTemporal.clear();
            }
        }
        ImprimirDocumentosWord(QString());
        // Joining comes last because it empties ListaArchivosPDF; a file added after it would not
        // reach the destination.
        UnirArchivosPDF();
        return;
    }
    if (VistaPrevia) {
        if (ContadorPaginas > 0 && MostrarPrevia)
            MostrarPrevia();
        // The pages live only as long as the call to MostrarPrevia. When it returns, the images,
        // their keys and the ruler background are released.
        BitMap.clear();
        ListaClavesTemporal.clear();
        Fondo = QImage();
    }
}

// Tells whether the form of the first document asks for automatic attachments. Besides answering,
// it leaves m_temporal on its first row and that form loaded in L.
bool TMotorImpreso::DocumentosAdjuntosAuto()
{
    if (!m_temporal || !m_temporal->Active() || m_temporal->IsEmpty())
        return false;
    m_temporal->First();
    QString codigo = CodigoFormatoImpreso;
    if (TField* f = m_temporal->FindField(QStringLiteral("CodigoImpreso"))) {
        // An empty code or "Por Defecto" in the row stands for the run's own format, the same rule
        // that ProcesarDocumentos applies.
        const QString c = f->AsString();
        if (!c.isEmpty() && c != QLatin1String("Por Defecto"))
            codigo = c;
    }
    return !codigo.isEmpty() && CargarImpreso(codigo) &&
           L.ValorClave(QStringLiteral("DocumentosAdjuntos")) == QLatin1String("Auto");
}

void TMotorImpreso::UnirArchivosPDF()
{
    if (ListaArchivosPDF.isEmpty())
        return;
    const QString destino = ArchivoPDF();
    QString error;
    if (ListaArchivosPDF.size() == 1) {
        // The document the user asked for is made as any file the user
        // saves, not as private as the temporary file its pages went to.
        CopiarComoArchivoNuevo(ListaArchivosPDF.first(), destino, &error);
    } else {
        // The joining service answers with an error text, and an empty one means that it worked,
        // as with the copy above.
        error = ServiciosImpresoPrograma().UnirPDF(ListaArchivosPDF, destino);
    }
    if (!error.isEmpty())
        TEntornoImpreso::Advertencia(QStringLiteral("Se ha producido un error al generar el archivo PDF. Motivo: ") + error);
    // The partial files are removed once their pages have been handled. One whose path is the
    // destination itself is left alone, as removing it would delete the result.
    for (const QString& f : ListaArchivosPDF)
        if (f != destino)
            QFile::remove(f);
    ListaArchivosPDF.clear();
}

QString TMotorImpreso::TituloDocumento() const
{
    return L.Impreso.Descripcion.isEmpty() ? QStringLiteral("Listado de Impreso ") + CodigoFormatoImpreso
                                           : L.Impreso.Descripcion;
}

// Decides whether the printer dialog is shown and opens the job. When the form has instructions, a
// named printer skips the dialog, and "Predeterminada" skips it only if SinDialogoImpresora is
// set. An empty name, "Ninguna" or a form without instructions always shows it. It returns false
// when the dialog is refused or the job cannot start.
bool TMotorImpreso::EleccionImpresora()
{
    const QString nombre = ImpresoraParaDocumentosAdjuntos;  // the printer name of the run
    const bool sinNombre = nombre.isEmpty() || nombre == QLatin1String("Ninguna");
    bool dialogo = true;
    if (!sinNombre && L.TieneInstrucciones && (SinDialogoImpresora || nombre != QLatin1String("Predeterminada")))
        dialogo = false;
    if (dialogo && !m_impresora->Dialogo(TituloDocumento()))
        return false;
    // A form without instructions draws no pages of its own, so no job is opened for it. The
    // printer chosen in the dialog is still passed on below.
    if (L.TieneInstrucciones || !dialogo) {
        m_impresora->Preparar(L.Formato, TituloDocumento());
        if (!m_impresora->Comenzar())
            return false;
        // NuevaPagina asks for a new sheet only while this flag is set, and ProcesarDocumentos
        // ends the job only if it is.
        m_trabajoImpresora = true;
    }
    // ProcesarDocumentos hands this name to ImprimirDocumentosWord after the loop, so those
    // documents go to the printer the user really picked.
    ImpresoraParaDocumentosAdjuntos = m_impresora->NombreSeleccionado();
    return true;
}

// Runs the whole print: it takes the form of the first row to fix printer and page sizes, then
// loops over the documents and their copies. The returns before the loop cover missing data,
// missing formats, a refused printer and the ASCII and MSWord modes, which have printing routines
// of their own.
void TMotorImpreso::ProcesarDocumentos()
{
    ServiciosImpresoPrograma().CancelarProceso() = false;
    RunCancelado = false;
    HojasImpresora = 0;
    L.PosYModoTexto = 0;
    QString impresora = ImpresoraIncondicional;
    ImpresoraParaDocumentosAdjuntos = QStringLiteral("Ninguna");
    QString codigo = CodigoFormatoImpreso;
    if (!m_temporal || !m_temporal->Active()) {
        mensaje(QStringLiteral("I"), QStringLiteral("¡No hay datos para procesar!"));
        return;
    }
    m_temporal->First();
    if (TField* f = m_temporal->FindField(QStringLiteral("CodigoImpreso"))) {
        const QString c = f->AsString();
        if (!c.isEmpty() && c != QLatin1String("Por Defecto"))
            codigo = c;
    }
    if (codigo.isEmpty()) {
        TEntornoImpreso::Advertencia(QStringLiteral("¡El formato del Impreso no está definido!"));
        return;
    }
    if (!CargarImpreso(codigo)) {
        TEntornoImpreso::Advertencia(QStringLiteral("¡No existe el formato del Impreso!"));
        return;
    }
    // A printer imposed on the run wins over the one stored in the form.
    if (impresora.isEmpty())
        impresora = L.Impreso.ImpresoraPorDefecto;
    if (L.Impreso.Modo == QLatin1String("ASCII")) {
        ImprimirASCII();
        return;
    }
    if (L.Impreso.Modo == QLatin1String("MSWord")) {
        L.SepararSecciones();
        ImprimirModoWord(impresora);
        return;
    }
    L.FinLineasContinuo = TLenguajeImpreso::SinLimite;
    L.SinDialogoImpresora = SinDialogoImpresora;
    L.SepararSecciones();

    const bool pdf = EsSalidaPDF();
    if (Dispositivo() == kImpresora) {
        if (!m_impresora)
            m_impresora = ServiciosImpresoPrograma().CrearImpresora();
        m_impresora->SeleccionarPredeterminada();
        if (!impresora.isEmpty() && impresora != QLatin1String("Ninguna") && impresora != QLatin1String("Predeterminada"))
            m_impresora->Seleccionar(impresora);
    }
    // The preview size is worked out once per engine. AnchoAreaPrevia is the width of a page 210
    // wide: with 800, a 210 x 297 page becomes 800 x 1131 pixels, and the same page lying down
    // becomes 1131 wide and 800 high.
    if (!PantallaVisualAjustado) {
        L.PantallaVisualWidth = TLenguajeImpreso::Round(static_cast<long double>(AnchoAreaPrevia) / 210 * L.PaginaWidth);
        L.PantallaVisualHeight =
            TLenguajeImpreso::Round(static_cast<long double>(L.PaginaHeight) / L.PaginaWidth * L.PantallaVisualWidth);
        PantallaVisualAjustado = true;
    }
    if (pdf) {
        DPI = LeerEntero(ServiciosImpresoPrograma().ParametroGeneral(QStringLiteral("ResolucionImpresosPDF")));
        if (DPI <= 0)
            DPI = 150;
        // The preview's sizes are put aside before the PDF sizes overwrite them.
        PantallaVisualWidthAnt = L.PantallaVisualWidth;
        PantallaVisualHeightAnt = L.PantallaVisualHeight;
        L.PantallaVisualWidth = TLenguajeImpreso::PixelesPDF(DPI, L.PaginaWidth);
        L.PantallaVisualHeight = TLenguajeImpreso::PixelesPDF(DPI, L.PaginaHeight);
    }

    // The table is read again before the loop, so it may turn out empty even though it was active
    // above. That check has to stay ahead of the wait cursor, because it returns.
    m_temporal->Refresh();
    m_temporal->First();
    if (m_temporal->IsEmpty()) {
        mensaje(QStringLiteral("I"), QStringLiteral("¡No hay datos para procesar!"));
        return;
    }
    if (!pdf) {
        if (Dispositivo() == kPantalla) {
            // The ruler is drawn once on a background of its own, apart from the page images, so
            // it does not become part of a page.
            Fondo = QImage(L.PantallaVisualWidth, L.PantallaVisualHeight, QImage::Format_RGB32);
            Fondo.fill(Qt::white);
            DibujarRegla();
        } else {
            ImpresoraParaDocumentosAdjuntos = impresora;
            if (!EleccionImpresora()) {
                // Nothing printed: nothing goes with it either.
                ImpresoraParaDocumentosAdjuntos = QStringLiteral("Ninguna");
                return;
            }
            // The physical sheet is known only after the user has chosen the printer, hence the
            // reading after EleccionImpresora.
            L.AnchuraPaginaImpresora = m_impresora->AnchoFisico();
            L.LongitudPaginaImpresora = m_impresora->AltoFisico();
        }
    }

    // From here to the end of the method the loop is left with break and not with return, so that
    // the cursor is restored, the painter released and the job closed.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    L.EstaProcesandoLineas = L.EstaProcesandoPie = false;
    ContadorPaginas = 0;
    // Zero means that the number of copies of the current row has not been read yet. The loop
    // reads it then and counts it down to zero again.
    NumeroCopias = 0;
    NumeroCopia = 1;
    m_codigoAnterior = CodigoFormatoImpreso;
    // The page keys of the earlier run are copied before the list is cleared, since the search for
    // the current page's document needs them.
    const QStringList paginasPrevias = ListaClavesTemporal;
    const bool enPantalla = Dispositivo() == kPantalla;
    if (enPantalla)
        BitMap.clear(), ListaClavesTemporal.clear();

    // Each turn prints one copy of one document. The table moves on only when no copies are left,
    // so a document with three copies is processed three times on the same row.
    while (!m_temporal->Eof()) {
        // Pending events are handled here so that a cancel request from the user can arrive while
        // the loop is busy.
        QCoreApplication::processEvents();
        if (ServiciosImpresoPrograma().CancelarProceso()) {
            RunCancelado = true;
            break;
        }
        // Only the document shown on the current page is wanted. Pages count from 1, so page 3
        // looks at key 2, and rows with another record number are passed over. If the page is out
        // of range, no row is skipped.
        if (ImprimirDocumentoDePaginaActual) {
            const int p = PaginaActual - 1;
            if (p >= 0 && p < paginasPrevias.size() && paginasPrevias[p] != PosicionActual()) {
                m_temporal->Next();
                continue;
            }
        }
        QString codigoDoc = CodigoFormatoImpreso;
        if (TField* f = m_temporal->FindField(QStringLiteral("CodigoImpreso"))) {
            codigoDoc = f->AsString();
            if (codigoDoc == QLatin1String("Por Defecto"))
                codigoDoc.clear();
        }
        // The form is loaded again only when it changes from one document to the next. The print
        // control mode changes with it, so this must come before ControlarImpresion.
        if (codigoDoc != m_codigoAnterior) {
            CargarImpreso(codigoDoc.isEmpty() ? CodigoFormatoImpreso : codigoDoc);
            L.SepararSecciones();
        }
        if (!ControlarImpresion()) {
            // A refusal drops the remaining copies of the document too; zero makes the next row
            // read its own number.
            NumeroCopias = 0;
            m_codigoAnterior = codigoDoc;
            m_temporal->Next();
            continue;
        }
        // Carried sums and page numbers start afresh for every copy, or a second copy would go on
        // from the totals of the first.
        L.SumaYSigue.ZeroValores();
        NumeroPagina = 0;
        if (NumeroCopias == 0) {
            NumeroCopias = 1;
            if (TField* f = m_temporal->FindField(QStringLiteral("NumeroCopias"))) {
                double n = 0;
                // Decimals are cut, so 2.7 prints two copies. A text that is no number, or a value
                // outside 1 to 9999, leaves the single copy set above.
                if (TryStrToFloat(f->AsString(), n) && n >= 1 && n <= 9999)
                    NumeroCopias = static_cast<int>(n);
            }
            NumeroCopia = 1;
            if (enPantalla)
                NumeroCopias = 1;
        }
        // Counts the forms already placed on the sheet. With two per sheet the counter goes 1, 2
        // on the same page, and reaching 3 opens a new page and sets it back to 1.
        L.ContadorImpresosPorHoja += 1;
        if (enPantalla) {
            NuevaPagina(kPantalla);
        } else if (L.ContadorImpresosPorHoja > L.NumeroImpresosPorHoja) {
            ContadorPaginas += 1;
            L.ContadorImpresosPorHoja = ContadorPaginas == 1 ? L.PosicionContadorImpresosPorHoja : 1;
        }
        if (ContadorPaginas >= MaxPaginas)
            break;
        // Continuous mode holds only for a line maximum from 1 to 9998; any other value selects
        // ordinary paging with NumeroLineasMax.
        m_continuo = L.NumeroLineasMaxContinuo >= 1 && L.NumeroLineasMaxContinuo <= 9998;
        FiltrarLineas();
        ImprimirCabecera();
        L.NumeroLinea = 0;
        // The distance between the ordinary end of the lines and the continuous one: ends at 200
        // and 250 give 50. The carry-over footer and the frames of the header are adjusted by this
        // amount.
        const int d = L.FinLineasContinuo - L.FinLineas;
        m_pieSumaOriginal = L.InstrucPieSumaYSigue;
        if (L.InstrucLin.size() > 0 && m_ltemporal && m_ltemporal->Active()) {
            // Continuation rows left by an earlier copy or run are removed first, otherwise they
            // would be printed again beside the new ones.
            BorrarContinuaciones();
            L.NumeroLinea = 1;
            m_ltemporal->First();
            if (m_continuo) {
                // In continuous mode the memos are split before the first line is drawn, whereas
                // in ordinary mode ImprimirLinea may write rows while the loop is going on.
                DividirMemosDocumento();
                L.InstrucPieSumaYSigue = DesplazarPie(m_pieSumaOriginal, d);
                m_limite = L.NumeroLineasMaxContinuo;
            } else {
                m_limite = L.NumeroLineasMax;
            }
            while (!m_ltemporal->Eof()) {
                if (L.NumeroLinea > m_limite) {
                    ImprimirPieSumaYSigue();
                    if (m_continuo)
                        ExtenderMarcosCabecera(d);
                    ImprimirPiePagina();
                    SaltoDePagina(enPantalla);
                }
                if (TField* f = m_ltemporal->FindField(QStringLiteral("Instrucciones")))
                    L.EjecutarInstruccion(f->AsString());
                // The place is marked before the line is drawn, because the refresh below can move
                // the cursor. Without going back to it, lines would be repeated or lost.
                const TBookmark marca = m_ltemporal->GetBookmark();
                m_filasEscritas = false;
                ImprimirLinea();
                // Continuation rows a memo wrote are visited next.
                if (!m_continuo && m_filasEscritas) {
                    m_ltemporal->Refresh();
                    if (m_ltemporal->BookmarkValid(marca))
                        m_ltemporal->GotoBookmark(marca);
                }
                L.NumeroLinea += 1;
                m_ltemporal->Next();
            }
            // After the loop NumeroLinea is one more than the lines on the last page. With
            // NumeroLineasMax at 20, 20 lines give 21 and the footer stays on the page, while 21
            // lines give 22 and it moves to a new one.
            if (m_continuo && L.NumeroLinea > L.NumeroLineasMax + 1 && !NormativaTicketBAI()) {
                ImprimirPieSumaYSigue();
                ExtenderMarcosCabecera(d);
                // The final footer stands right below the header of its own page.
                SaltoDePagina(enPantalla);
            }
        }
        // The shifted carry-over footer served this document only; without the restore the next
        // one would shift it a second time.
        L.InstrucPieSumaYSigue = m_pieSumaOriginal;
        // The footer instructions are saved and put back after printing, so that whatever
        // AplicarNormativaTicketBAI does to them does not build up over copies and documents.
        const QStringList pie = L.InstrucPie;
        if (NormativaTicketBAI())
            AplicarNormativaTicketBAI();
        ImprimirPie();
        ImprimirPiePagina();
        L.InstrucPie = pie;

        NumeroCopias -= 1;
        NumeroCopia += 1;
        if (NumeroCopias == 0)
            m_temporal->Next();
        // A further sheet is asked for only if a copy or a document remains, which avoids an empty
        // sheet at the end of the job.
        if (!enPantalla && !m_temporal->Eof())
            NuevaPagina(kImpresora);
        // The question about many pages is asked once and only for a preview. Its refusal sets
        // RunCancelado but not the shared cancel flag, so the message about an interruption by the
        // user does not follow.
        if (enPantalla && !pdf && !MensajeAvisoMaxPaginasContestado && ContadorPaginas > PaginasSinPreguntar) {
            MensajeAvisoMaxPaginasContestado = true;
            const QString r = mensaje(QStringLiteral("C"),
                                      QStringLiteral("¡El número de páginas del informe es mayor que ") +
                                          IntToStr(PaginasSinPreguntar) +
                                          QStringLiteral("!. Superar este número puede ocasionarle un bloqueo del sistema ") +
                                          QStringLiteral("en caso de no disponer de recursos suficientes. ") +
                                          QStringLiteral("¿Desea continuar?"),
                                      QStringLiteral("NO"));
            if (r != QLatin1String("SI")) {
                RunCancelado = true;
                m_codigoAnterior = codigoDoc;
                break;
            }
        }
        m_codigoAnterior = codigoDoc;
    }
    m_pintor.reset();
    // A sheet that was asked for but never drawn on is dropped, as happens when the last copies
    // are refused.
    m_hojaPendiente = false;
    if (!enPantalla && m_impresora && m_trabajoImpresora) {
        m_impresora->Terminar();
        m_trabajoImpresora = false;
    }
    // The Word documents go out after the engine's own job has been closed, and not at all when
    // the run was cancelled.
    if (!enPantalla && !RunCancelado)
        ImprimirDocumentosWord(ImpresoraParaDocumentosAdjuntos);
    if (RunCancelado && ServiciosImpresoPrograma().CancelarProceso()) {
        ServiciosImpresoPrograma().CancelarProceso() = false;
        mensaje(QStringLiteral("I"), QStringLiteral("Impresión interrumpida por el usuario: ") + IntToStr(ContadorPaginas) +
                                         QStringLiteral(" páginas impresas."));
    }
    QApplication::restoreOverrideCursor();
}

// Opens a page if the current one is full. For the printer it only notes that a sheet is due and
// leaves the page counter to the callers; for the screen and PDF it counts the page, prepares its
// image and records its key.
void TMotorImpreso::NuevaPagina(const QString& dispositivo)
{
    if (!L.TieneInstrucciones)
        return;
    if (dispositivo == kImpresora) {
        L.PosYModoTexto = 0;
        // The sheet is fed when something is drawn on it, so that a copy
        // refused by the print control leaves no blank sheet behind.
        if (L.ContadorImpresosPorHoja >= L.NumeroImpresosPorHoja && m_impresora && m_trabajoImpresora)
            m_hojaPendiente = true;
        return;
    }
    if (L.ContadorImpresosPorHoja <= L.NumeroImpresosPorHoja)
        return;
    ContadorPaginas += 1;
    L.ContadorImpresosPorHoja = 1;
    // The painter may still be working on the previous page's image, so it is released before that
    // image is wiped or another one is added.
    m_pintor.reset();
    // A PDF file without preview is written from the writer's vectors: its
    // page bitmaps are only drawn on, so one is reused rather than keeping
    // every page of the run in memory.
    if (EsSalidaPDF() && !VistaPrevia && BitMap.size() == 1 && BitMap.front().width() == L.PantallaVisualWidth &&
        BitMap.front().height() == L.PantallaVisualHeight) {
        BitMap.front().fill(Qt::white);
    } else {
        QImage pagina(L.PantallaVisualWidth, L.PantallaVisualHeight, QImage::Format_RGB32);
        pagina.fill(Qt::white);
        fijarDensidad(pagina, EsSalidaPDF() ? DPI : 96);
        BitMap.push_back(std::move(pagina));
    }
    if (EsSalidaPDF())
        m_pdf->BeginPage(L.PaginaWidth, L.PaginaHeight);
    // One key is stored for each page, even when the image is reused, so that the index stays the
    // page number minus one.
    ListaClavesTemporal << PosicionActual();
}

void TMotorImpreso::EjecutarSeccion(const QStringList& lineas)
{
    for (const QString& l : lineas)
        L.EjecutarInstruccion(l);
}

// Goes to a new page in the middle of a document and draws the header there. The footers of the
// old page must be printed by the caller beforehand.
void TMotorImpreso::SaltoDePagina(bool enPantalla)
{
    L.ContadorImpresosPorHoja += 1;
    if (enPantalla) {
        NuevaPagina(kPantalla);
    } else {
        // NuevaPagina comes before the counter is set back, as it compares that counter to decide
        // about the sheet. With one form per sheet the counter rises to 2, the sheet becomes due,
        // and then the page is counted and the counter returns to 1.
        NuevaPagina(kImpresora);
        if (L.ContadorImpresosPorHoja > L.NumeroImpresosPorHoja) {
            ContadorPaginas += 1;
            L.ContadorImpresosPorHoja = 1;
        }
    }
    L.NumeroLinea = 1;
    ImprimirCabecera();
}

// Draws the header and counts the page within the current copy. The two flags are cleared first
// because the instructions run by L depend on the section being processed.
void TMotorImpreso::ImprimirCabecera()
{
    NumeroPagina += 1;
    L.EstaProcesandoLineas = L.EstaProcesandoPie = false;
    if (L.EsModoTexto) {
        m_font = QFont(QStringLiteral("Courier New"));
        m_font.setPointSize(12);
    }
    EjecutarSeccion(L.InstrucCab);
}

// Adds the row to the carried sums and then draws it. As page breaks are handled before this call,
// the carry-over footer shows the total of the lines already drawn and not of the one still
// waiting.
void TMotorImpreso::ImprimirLinea()
{
    // Sum fields are numbered from 1, so an empty first name means that the form carries no sums
    // and the fields need not be searched.
    if (!L.SumaYSigue.Campo[1].isEmpty()) {
        TField* inst = m_ltemporal->FindField(QStringLiteral("Instrucciones"));
        // A row marked with exactly this instruction is still drawn but stays out of the sums.
        if (!inst || inst->AsString() != QLatin1String("Inst=NoSumaYSigue")) {
            for (TField* f : m_ltemporal->FieldList()) {
                // Slot gives the position of the field among the summed ones, and 0 means that it
                // is not summed.
                const int s = L.SumaYSigue.Slot(f->FieldName());
                if (s == 0)
                    continue;
                double v = 0;
                if (f->IsNull())
                    continue;
                if (TryStrToFloat(f->AsString(), v))
                    L.SumaYSigue.Valor[static_cast<size_t>(s)] += v;
            }
        }
    }
    L.EstaProcesandoLineas = true;
    L.EstaProcesandoPie = false;
    EjecutarSeccion(L.InstrucLin);
}

// Puts the interpreter in footer state, which the three footer methods need before their
// instructions run. In text mode without a fixed end for the lines, the vertical position also
// starts again from 0.
void TMotorImpreso::SeccionPie()
{
    if (L.EsModoTexto && L.FinLineas == TLenguajeImpreso::SinLimite)
        L.PosYModoTexto = 0;
    L.EstaProcesandoLineas = false;
    L.EstaProcesandoPie = true;
}

void TMotorImpreso::ImprimirPieSumaYSigue()
{
    SeccionPie();
    EjecutarSeccion(L.InstrucPieSumaYSigue);
}

void TMotorImpreso::ImprimirPie()
{
    SeccionPie();
    EjecutarSeccion(L.InstrucPie);
}

void TMotorImpreso::ImprimirPiePagina()
{
    SeccionPie();
    EjecutarSeccion(L.InstrucPiePag);
}

// Removes the rows whose LineaMemo is above zero, going from the last row to the first. A table
// without that field is left as it is.
void TMotorImpreso::BorrarContinuaciones()
{
    try {
        m_ltemporal->Last();
        while (!m_ltemporal->Bof() && !m_ltemporal->IsEmpty()) {
            TField* f = m_ltemporal->FindField(QStringLiteral("LineaMemo"));
            if (!f)
                return;
            if (f->AsInteger() > 0) {
                m_ltemporal->Delete();
                if (m_ltemporal->IsEmpty())
                    break;
                // After a deletion the cursor already stands on another row, so that row is tested
                // without stepping back; stepping first could pass over a continuation.
                continue;
            }
            if (m_ltemporal->RecNo() <= 1)
                break;
            m_ltemporal->Prior();
        }
    } catch (const std::exception&) {
    }
}

// Decides whether the current document may be printed and writes an entry in CTRLIMPR. Returns
// before that entry cover forms without control, simulations, previews and documents without a
// key.
bool TMotorImpreso::ControlarImpresion()
{
    if (ControlImpresion == QLatin1String("Ninguno") || ControlImpresion.isEmpty() || EsSimulacion())
        return true;
    // Only paper and PDF files are prints: a preview neither checks nor counts.
    if (Dispositivo() == kPantalla && !EsSalidaPDF())
        return true;
    // The document's key: its values of the business table's key fields.
    QStringList valores;
    // The key is made from the fields of the index Clave1 that the document table also has, joined
    // with a bar: Serie A and Numero 15 give "A|15". The same order is needed each time, or
    // earlier entries would not be found.
    const QStringList campos = ServiciosImpresoPrograma()
                                   .NombreCamposIndice(L.Impreso.TablaControlImpresion, QStringLiteral("Clave1"))
                                   .split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString& c : campos)
        if (TField* f = m_temporal->FindField(c))
            valores << f->AsString();
    const QString clave = valores.join(QLatin1Char('|'));
    if (clave.isEmpty())
        return true;
    const QString codigo = L.Impreso.Codigo;
    bool permitir = true;
    // Modes containing this text do not look for earlier prints, but the entry further down is
    // still written.
    if (!ControlImpresion.contains(QLatin1String("solo para Eliminar"))) {
        // Only the latest entry is needed, and Id settles the order when date and time are equal.
        const QList<QVariantMap> filas = ServiciosImpresoPrograma().Consultar(
            QStringLiteral("SELECT TOP 1 * FROM CTRLIMPR   WHERE CodigoImpreso = ") + QuotedStr(codigo) +
            QStringLiteral("    AND ClaveRegistro = ") + QuotedStr(clave) +
            QStringLiteral("  ORDER BY Fecha DESC, Hora DESC, Id DESC"));
        if (!filas.isEmpty()) {
            const QVariantMap& f = filas.first();
            const QDateTime fecha = f.value(QStringLiteral("Fecha")).toDateTime();
            const QDateTime hora = f.value(QStringLiteral("Hora")).toDateTime();
            const QString fechaTxt = fecha.isValid() ? fecha.toString(QStringLiteral("dd/MM/yyyy"))
                                                     : f.value(QStringLiteral("Fecha")).toString();
            // When the value cannot be read as a date and time, the hour is cut from the text: the
            // last eight characters of "1899-12-30 14:35:20" are 14:35:20, and the first five of
            // those are 14:35.
            const QString horaTxt = hora.isValid() ? hora.toString(QStringLiteral("hh:mm"))
                                                   : f.value(QStringLiteral("Hora")).toString().right(8).left(5);
            const QString usuario = f.value(QStringLiteral("CodigoUsuario")).toString();
            const QString texto = QStringLiteral("El documento actual N.") + clave + QStringLiteral(" ya ha sido impreso el ") +
                                  fechaTxt + QStringLiteral(" a las ") + horaTxt + QStringLiteral(" por el usuario ") + usuario;
            // Only the mode "Advertencia" lets the user decide; the other checked modes refuse a
            // document that already has an entry.
            if (ControlImpresion == QLatin1String("Advertencia")) {
                const QString r = mensaje(QStringLiteral("C"),
                                          texto + QStringLiteral(". ") +
                                              QStringLiteral("¿Desea volverlo a imprimir en cualquier caso?"),
                                          QStringLiteral("NO"));
                permitir = r == QLatin1String("SI");
            } else {
                mensaje(QStringLiteral("I"),
                        texto + QStringLiteral(" y ha sido bloqueado. Para desbloquearlo póngase en contacto con el Administrador."));
                permitir = false;
            }
        }
    }
    // Both dates as the database reads date texts: a regional date the
    // database reads in another order is refused or stored as another day.
    const QString cero = ServiciosImpresoPrograma().FechaHoraCero().section(QLatin1Char(' '), 0, 0);
    QStringList p;
    // The insert service receives the table name first and then one Field=value item per line, so
    // the name has to stay at the head of the list.
    p << QStringLiteral("CTRLIMPR")
      << QStringLiteral("Id=") + IntToStr(ServiciosImpresoPrograma().ContadorLinea(QStringLiteral("CTRLIMPR"), QStringLiteral("Id")))
      << QStringLiteral("CodigoImpreso=") + codigo
      << QStringLiteral("NombreTabla=") + L.Impreso.TablaControlImpresion << QStringLiteral("ClaveRegistro=") + clave
      << QStringLiteral("Fecha=") + FormatDateTime(AjustesSQL().FormatoFechaSQL, Date())
      << QStringLiteral("Hora=") + cero + QLatin1Char(' ') + FormatDateTime(QStringLiteral("hh:nn:ss"), Now())
      << QStringLiteral("CodigoUsuario=") + ServiciosImpresoPrograma().CodigoUsuario();
    ServiciosImpresoPrograma().InsertSQL(p.join(QStringLiteral("\r\n")));
    return permitir;
}

bool TMotorImpreso::CopiarArchivo(const QString& origen, const QString& destino)
{
    // The alternative driver is a file of the installation: it is copied only
    // between paths inside the program's driver folder, so that a stored form
    // cannot overwrite any file the user may write.
    const QString carpeta = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("drivers"));
    auto dentro = [&carpeta](const QString& ruta) {
        // A relative path is taken from the drivers folder and its ".." parts are resolved before
        // comparing: "../x.dll" ends up outside and is refused. The slash added below keeps a
        // sibling folder such as "drivers2" from matching.
        const QString abs = QDir::cleanPath(QDir(carpeta).absoluteFilePath(ruta));
        return abs.startsWith(QDir::cleanPath(carpeta) + QLatin1Char('/'));
    };
    if (!dentro(origen) || !dentro(destino))
        return false;
    return TEntornoImpreso::CopiarArchivo(QDir(carpeta).absoluteFilePath(origen), QDir(carpeta).absoluteFilePath(destino));
}

// Draws the measuring grid of the preview on Fondo, which must exist already; without it nothing
// is drawn.
void TMotorImpreso::DibujarRegla()
{
    if (ServiciosImpresoPrograma().ParametroGeneral(QStringLiteral("PrevisualizacionSinRegla")) == QLatin1String("SI"))
        return;
    if (Fondo.isNull())
        return;
    // The form's compression would also shrink the grid, so it is set to 1 while drawing and put
    // back at the end. Both early returns come before this change, so they leave nothing to
    // restore.
    const double cx = L.CompresionX, cy = L.CompresionY;
    L.CompresionX = L.CompresionY = 1;
    QPainter p(&Fondo);
    QFont f(QStringLiteral("Small Fonts"));
    f.setPixelSize(8);
    p.setFont(f);
    const QColor gris(0x80, 0x80, 0x80), plata(0xC0, 0xC0, 0xC0);
    for (int m = 0; m <= L.PaginaWidth; m += 10) {
        const int px = L.PantallaX(m);
        p.setPen(gris);
        // Text is placed by its baseline, so the ascent is added to bring the whole number below
        // the upper edge.
        p.drawText(px + 1, 1 + QFontMetrics(f).ascent(), IntToStr(m));
        p.setPen(plata);
        p.drawLine(px, 0, px, L.PantallaVisualHeight);
    }
    // Text mode has a horizontal line every 6 units instead of every 10. The vertical lines keep
    // their step of 10, so a page 210 wide gets 22 of them, from 0 to 210.
    const int paso = L.EsModoTexto ? 6 : 10;
    for (int m = 0; m <= L.PaginaHeight; m += paso) {
        const int py = L.PantallaY(m);
        p.setPen(gris);
        p.drawText(1, py + 1 + QFontMetrics(f).ascent(), IntToStr(m));
        p.setPen(plata);
        p.drawLine(0, py, L.PantallaVisualWidth, py);
    }
    L.CompresionX = cx;
    L.CompresionY = cy;
}
