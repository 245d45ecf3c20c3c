#pragma once
// The print-form language: a stored form (one `IMPRESO` row) split into its
// sections, its page set-up carried out, its element lines dispatched to the
// engine that draws them, and the coordinate model that turns form positions
// into page millimetres, page-bitmap pixels, printer units and PDF positions.
// It needs neither a database nor a window: the engine hands it the form
// record and answers the few questions it asks through TEntornoImpreso.
#include "genew/printing/forms/FormatoPagina.h"
#include "genew/printing/forms/Instruccion.h"

#include <QString>
#include <QStringList>
#include <array>

// The print-form record as the engine reads it.
struct TRegistroImpreso {
    QString Codigo;
    QString Descripcion;
    QString TipoDocumento;
    QString Modo;  // "Grafico" (or anything else), "Texto", "ASCII", "MSWord"
    QString Formato;
    QString ImpresoraPorDefecto;
    QString ControlImpresion;
    QString TablaControlImpresion;
    QString Instrucciones;
};

// What the language needs from the program around it. The defaults speak to
// the user through the interaction seam, copy files directly, keep table
// names as written and draw nothing; the engine overrides them.
class TEntornoImpreso {
public:
    virtual ~TEntornoImpreso();
    virtual void Advertencia(const QString& texto);
    // False when the user cancelled; `respuesta` comes in as the proposal.
    virtual bool Preguntar(const QString& texto, QString& respuesta);
    virtual bool CopiarArchivo(const QString& origen, const QString& destino);
    // The physical name of a table (the framework's NombreTablaReal).
    virtual QString NombreTablaReal(const QString& tabla);
    // Draws one element line (every key from Text on, see TClaveInstruccion).
    virtual void EjecutarElemento(const TInstruccion& instruccion);
};

// The running sums of a document: field names in slots 1 to 100 (filled from
// the "Suma" lines of the footers) and their amounts.
struct TSumaYSigue {
    static constexpr int Slots = 100;
    std::array<QString, Slots + 1> Campo;  // index 0 unused
    std::array<double, Slots + 1> Valor{};
    // The first slot of that name (exact), 0 when none.
    int Slot(const QString& campo) const;
    void ZeroValores() { Valor.fill(0); }
    void Vaciar();
};

class TLenguajeImpreso {
public:
    explicit TLenguajeImpreso(TEntornoImpreso* entorno = nullptr);
    TLenguajeImpreso(const TLenguajeImpreso&) = delete;
    TLenguajeImpreso& operator=(const TLenguajeImpreso&) = delete;

    void SetEntorno(TEntornoImpreso* entorno);

    // Takes the form: its mode and page size.
    void CargarImpreso(const TRegistroImpreso& impreso);
    // Splits the instruction text into the sections, collects the summed
    // fields, resets and runs the page set-up of [SISTEMA], and derives the
    // line and label limits.
    void SepararSecciones();
    // Runs one line of any section: set-up keys change the state here,
    // element keys go to the environment (errors inside a barcode, DataMatrix
    // or QR element are swallowed). Returns the line as read.
    TInstruccion EjecutarInstruccion(const QString& Linea);

    // The value of a key looked up by name instead of run: `Directiva` among
    // the [SISTEMA] lines, the others in the whole text (the first line of
    // that name counts; empty when there is none).
    QString Directiva() const;
    QString ValorClave(const QString& nombre) const;

    // Coordinates. Positions in millimetres of the page (columns and lines in
    // Texto mode), then device units.
    double PosicionX(double x) const;
    double PosicionY(double y) const;
    int PantallaX(double v) const;   // page-bitmap pixels (preview and PDF)
    int PantallaY(double v) const;
    int ImpresoraX(double v) const;  // printer device units (Texto mode: a line number for y)
    int ImpresoraY(double v) const;
    // The PDF writer draws in millimetres of the page: the position times
    // the compression.
    double PdfX(double x) const { return PosicionX(x) * CompresionX; }
    double PdfY(double y) const { return PosicionY(y) * CompresionY; }
    // Pixels of a PDF page bitmap of `mm` millimetres at `dpi`.
    static int PixelesPDF(int dpi, int mm);
    // The platform's rounding: half to even, clamped to the integer range.
    static int Round(long double v);

    // The form.
    TRegistroImpreso Impreso;
    bool EsModoTexto = false;
    TFormatoPagina Formato;
    int PaginaWidth = 210;
    int PaginaHeight = 297;

    // Sections and sums.
    QString DelimitadorStdAlt;
    QStringList InstrucSis, InstrucCab, InstrucLin, InstrucPieSumaYSigue, InstrucPie, InstrucPiePag;
    TSumaYSigue SumaYSigue;
    bool TieneInstrucciones = false;
    QString Instruccion;  // the key of the line being run

    // Page set-up.
    double MargenX = 0, MargenY = 0;
    double CompresionX = 1, CompresionY = 1;
    int NumColumnasX = 1, NumColumnasY = 1;
    double MedidasX = 0, MedidasY = 0;
    int AlturaLinea = 0;
    int InicioLineas = 0;
    int FinLineas = 0;
    int FinLineasContinuo = 9999;
    int NumeroLineasMax = 0;
    int NumeroLineasMaxContinuo = 0;
    int NumeroImpresosPorHoja = 1;
    int ContadorImpresosPorHoja = 2;
    int PosicionContadorImpresosPorHoja = 1;
    QString DriverAlternativo;
    QStringList ListaConexion;        // physical table[.link] ">" key items split by "|"
    QStringList ListaGruposAnalisis;  // key ";" parameters

    // Run state the engine keeps up to date.
    QString Dispositivo = QStringLiteral("Pantalla");  // or "Impresora"
    bool SinDialogoImpresora = false;
    int NumeroLinea = 0;
    bool EstaProcesandoLineas = false;
    bool EstaProcesandoPie = false;
    int PosYModoTexto = 0;
    int PantallaVisualWidth = 0, PantallaVisualHeight = 0;
    int AnchuraPaginaImpresora = 0, LongitudPaginaImpresora = 0;

    static constexpr int SinLimite = 9999;

private:
    void EjecutarConfiguracion(const TInstruccion& i);
    void LeerFormatoEtiqueta(const TInstruccion& i);
    int EtiquetasPorHoja() const;
    int ColumnaEtiqueta() const;
    int FilaEtiqueta() const;

    TEntornoImpreso* m_entorno;
};
