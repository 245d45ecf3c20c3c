#pragma once
// The document print engine: the caller's documents (one row of Temporal
// each, their lines in LTemporal) laid out by a print form onto page bitmaps
// (the preview, and a PDF file through the PDF writer) or onto the printer.
// It has no window of its own: TfVOREZURO shows its pages.
#include "genew/printing/barcode/TPrintBarcode.h"
#include "genew/printing/engine/ServiciosImpreso.h"
#include "genew/printing/forms/TLenguajeImpreso.h"
#include "genew/printing/pdf/TPdfVectorialWriter.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class QPainter;
class TDataSet;
class TField;

// The hand-over of the callers (one set for the program).
struct TEntregaImpreso {
    bool VistaPrevia = false;
    QString CodigoFormatoImpreso;
    bool SinDialogoImpresora = false;
    QString FormularioLlamador;  // "fGENEIMPR" makes the run a simulation
};
TEntregaImpreso& EntregaImpreso();

class TMotorImpreso : public TEntornoImpreso {
public:
    static constexpr int MaxPaginas = 10000;
    static constexpr int PaginasSinPreguntar = 25;

    // Takes the hand-over as the caller set it (FormCreate).
    TMotorImpreso();
    ~TMotorImpreso() override;
    TMotorImpreso(const TMotorImpreso&) = delete;
    TMotorImpreso& operator=(const TMotorImpreso&) = delete;

    // The caller's tables (not owned). The lines of a document are the
    // LTemporal rows whose `masterFields` equal those of the Temporal row;
    // `indexFieldNames` is LTemporal's key in order (LineaMemo last).
    void SetTablas(TDataSet* temporal, TDataSet* ltemporal = nullptr, const QString& masterFields = QString(),
                   const QString& indexFieldNames = QString());
    TDataSet* Temporal() const { return m_temporal; }
    TDataSet* LTemporal() const { return m_ltemporal; }

    // Prints as the hand-over asks; returns when printed, written or the
    // preview closed. The preview is shown through `MostrarPrevia`.
    void ImprimirDocumento();
    void ProcesarDocumentos();
    std::function<void()> MostrarPrevia;

    // Hand-over and outputs.
    QString ImpresoraIncondicional;
    bool VistaPrevia = false;
    QString CodigoFormatoImpreso;
    bool SinDialogoImpresora = false;
    QString FormularioLlamador;
    bool EsSimulacion() const { return FormularioLlamador == QLatin1String("fGENEIMPR"); }

    // Run state.
    TLenguajeImpreso L;
    QString Dispositivo() const { return L.Dispositivo; }
    void SetDispositivo(const QString& d) { L.Dispositivo = d; }
    std::vector<QImage> BitMap;  // page n is BitMap[n - 1]
    QImage Fondo;                // the ruler of a preview run (null otherwise)
    int ContadorPaginas = 0;
    int NumeroPagina = 0;
    QStringList ListaClavesTemporal;
    int NumeroCopias = 0;
    int NumeroCopia = 1;
    bool ImprimirDocumentoDePaginaActual = false;
    int PaginaActual = 1;  // the preview's page number
    bool MensajeAvisoMaxPaginasContestado = false;
    QString ControlImpresion = QStringLiteral("Ninguno");
    QString ImpresoraParaDocumentosAdjuntos = QStringLiteral("Ninguna");
    QStringList ListaArchivosPDF;
    int DPI = 150;
    int PantallaVisualWidthAnt = 0, PantallaVisualHeightAnt = 0;
    bool PantallaVisualAjustado = false;
    int AnchoAreaPrevia = 794;  // the preview area's width in pixels
    // True when the last run was stopped by the cancel flag.
    bool RunCancelado = false;
    // Sheets started on the printer by the last run (for the callers' checks).
    int HojasImpresora = 0;

    TPdfVectorialWriter& Pdf() { return *m_pdf; }
    bool EsSalidaPDF() const { return ImpresoraIncondicional.startsWith(QLatin1String("PDF:")); }
    QString ArchivoPDF() const { return ImpresoraIncondicional.mid(4); }

    // The ruler into Fondo (the preview calls it through the engine).
    void DibujarRegla();
    // The position text of the current Temporal row.
    QString PosicionActual() const;

    // TEntornoImpreso.
    void EjecutarElemento(const TInstruccion& i) override;
    bool CopiarArchivo(const QString& origen, const QString& destino) override;
    QString NombreTablaReal(const QString& tabla) override { return tabla; }

    // The elements' helpers, open for the tests.
    QString EvaluarConcatenacion(const QString& expresion, TDataSet* tabla);
    // Leading inline marks applied to the current font; returns the rest.
    QString AplicarMarcasTexto(const QString& texto);
    // Word-wraps a paragraph text into lines no wider than `ancho` pixels.
    QStringList PartirTexto(const QString& texto, int ancho);

private:
    // Loop.
    bool CargarImpreso(const QString& codigo);
    bool ControlarImpresion();
    void NuevaPagina(const QString& dispositivo);
    void ImprimirCabecera();
    // A new sheet within a document: on a printer the sheets count as pages
    // only once the forms a sheet holds are used up.
    void SaltoDePagina(bool enPantalla);
    void ImprimirLinea();
    void ImprimirPieSumaYSigue();
    void ImprimirPie();
    void ImprimirPiePagina();
    void EjecutarSeccion(const QStringList& lineas);
    void SeccionPie();
    bool EleccionImpresora();
    // The form's description, or its code named as a listing.
    QString TituloDocumento() const;
    void FiltrarLineas();
    void BorrarContinuaciones();
    void DividirMemosDocumento();
    QStringList DesplazarPie(const QStringList& lineas, int d) const;
    void ExtenderMarcosCabecera(int d);
    void AplicarNormativaTicketBAI();
    bool NormativaTicketBAI();
    void UnirArchivosPDF();
    void ImprimirASCII();
    bool ConectarWord();
    void ImprimirModoWord(const QString& impresora);
    void ImprimirDocumentosWord(const QString& impresora);
    void ImprimirDocumentosConAdjuntos();
    // The run's form (of its first document) prints each document with its attachments.
    bool DocumentosAdjuntosAuto();
    // A file of its own in the temporary folder: prefix, a unique part, ".pdf".
    QString ArchivoTemporal(const QString& prefijo) const;
    // Fills a working copy of a Word document; the file filled (the copy, or
    // its .docx form for older formats), empty when it could not be opened.
    QString RellenarDocumentoWord(const QString& copia, const QList<QPair<QString, QString>>& valores, QString& error);
    // A filled document to the printer, or to a PDF file of the run's list.
    void SalidaDocumentoWord(const QString& archivo, const QString& impresora, int numero);

    // Elements.
    TDataSet* TablaDatos() const;
    QPainter* Lienzo();
    int X(double v) const;
    int Y(double v) const;
    void ImprimirText(const TInstruccion& i);
    void Texto(double x, double y, double ancho, QString texto, QString alineacion);
    void ImprimirVari(const TInstruccion& i);
    void ImprimirRect(const TInstruccion& i);
    void ImprimirLine(const TInstruccion& i);
    void AplicarFont(const TInstruccion& i);
    void ImprimirGraf(const TInstruccion& i);
    void Grafico(double x1, double y1, double x2, double y2, const QImage& imagen);
    void EnviarAsci(const TInstruccion& i);
    void EnviarTextoImpresora(const QString& texto);
    void ImprimirCamp(const TInstruccion& i);
    void ImprimirMemo(const TElementoValor& e, const QString& campo, int n, TDataSet* tabla, bool conexion);
    void ImprimirExpr(const TInstruccion& i);
    void ImprimirConc(const TInstruccion& i);
    void ImprimirSuma(const TInstruccion& i);
    void InicializarSuma(const TInstruccion& i);
    void ImprimirCBar(const TInstruccion& i);
    void ImprimirDMtx(const TInstruccion& i);
    void ImprimirQRCd(const TInstruccion& i);
    QString TextoCampo(TField* f, const TElementoValor& e, int n);
    QString ValorCampoConexion(const QString& referencia, TDataSet* tabla);
    TDataSet* LocalizarConexion(const QString& referencia, TDataSet* tabla, QString& campo);
    // The key values of one link entry's items (after its ">") for a table
    // whose primary key has `camposClave` fields.
    QVariantList ValoresClaveConexion(const QString& tablaFisica, const QString& claves, TDataSet* tabla, int camposClave);
    QString ValorGrupoAnalisis(const QString& nombre, TDataSet* tabla);
    QString FormatearNumero(double v, const QString& f1, const QString& f2, const QString& f3, const QString& campo);
    int LineaMemo(TDataSet* tabla) const;
    void FuenteAlPdf();
    bool LeerMarcas(QString& texto, bool aplicar, QString* marcas);

    TDataSet* m_temporal = nullptr;
    TDataSet* m_ltemporal = nullptr;
    QStringList m_master;
    QStringList m_claves;
    QVariantList m_valoresMaestro;
    QList<TField*> m_camposMaestro;
    QString m_filtroLineasLlamador;  // the caller's own filter text on LTemporal
    // This document's lines as filter text ("" when the values do not allow it).
    QString CondicionLineas() const;
    bool m_filasEscritas = false;
    bool m_soloMedir = false;  // memo splitting ahead of the lines
    std::unique_ptr<TPdfVectorialWriter> m_pdf;
    std::unique_ptr<TImpresora> m_impresora;
    bool m_trabajoImpresora = false;
    bool m_hojaPendiente = false;
    std::unique_ptr<QPainter> m_pintor;  // on the current page bitmap
    QFont m_font;
    TColor m_color = 0;
    TFontStyles m_estilo;
    TPrintBarcode m_barcode;
    QString m_codigoAnterior;
    bool m_continuo = false;
    int m_limite = 0;
    QStringList m_pieSumaOriginal;
};
