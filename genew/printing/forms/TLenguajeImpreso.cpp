/*
 * Turns a stored print form into page set-up values and lists of section lines, and form positions
 * into device units. CargarImpreso has to come before SepararSecciones, which splits the text it
 * stored, runs the [SISTEMA] lines and derives the limits from them. Every line passes through
 * EjecutarInstruccion: elements go to the environment, set-up keys change the public fields here.
 * The position methods read those fields together with the line number, footer flags and label
 * counter, so the caller must have these current before asking for a coordinate.
 */
#include "genew/printing/forms/TLenguajeImpreso.h"

#include "genew/helpers/Ficheros.h"
#include "platform/core/Interaction.h"
#include "platform/core/Numbers.h"
#include "platform/core/StringList.h"
#include "platform/core/Text.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

TEntornoImpreso& entornoPorDefecto()
{
    // Built on first use and shared by all instances given a null environment; it holds no state,
    // so sharing it mixes nothing up.
    static TEntornoImpreso entorno;
    return entorno;
}

const QString kSistema = QStringLiteral("[SISTEMA]");
const QString kCabecera = QStringLiteral("[CABECERA]");
const QString kLineas = QStringLiteral("[LINEAS]");
const QString kPieSumaYSigue = QStringLiteral("[PIESUMAYSIGUE]");
const QString kPie = QStringLiteral("[PIE]");
const QString kPiePagina = QStringLiteral("[PIEPAGINA]");

}  // namespace

TEntornoImpreso::~TEntornoImpreso() = default;

void TEntornoImpreso::Advertencia(const QString& texto)
{
    Interaction().message({QStringLiteral("A"), QString(), texto, QString(), QStringLiteral("NO")});
}

bool TEntornoImpreso::Preguntar(const QString& texto, QString& respuesta)
{
    // The current value of `respuesta` goes in as the proposal. Only a null result counts as
    // cancelled: an empty answer is still an answer and replaces it.
    const QString a = Interaction().message({QStringLiteral("P"), QString(), texto, respuesta, QStringLiteral("NO")});
    if (a.isNull())
        return false;
    respuesta = a;
    return true;
}

bool TEntornoImpreso::CopiarArchivo(const QString& origen, const QString& destino)
{
    // The leading "::" picks the free function; without it the method would call itself without
    // end.
    return ::CopiarArchivo(origen, destino);
}

QString TEntornoImpreso::NombreTablaReal(const QString& tabla) { return tabla; }

void TEntornoImpreso::EjecutarElemento(const TInstruccion&) {}

int TSumaYSigue::Slot(const QString& campo) const
{
    // Counting starts at 1 because 0 is the answer for "not found". When a field was summed in two
    // footer lines, the lower slot wins; an empty name finds the first free slot.
    for (int i = 1; i <= Slots; ++i)
        if (Campo[static_cast<size_t>(i)] == campo)
            return i;
    return 0;
}

void TSumaYSigue::Vaciar()
{
    for (QString& c : Campo)
        c.clear();
    ZeroValores();
}

TLenguajeImpreso::TLenguajeImpreso(TEntornoImpreso* entorno)
    : m_entorno(entorno ? entorno : &entornoPorDefecto())
{
}

void TLenguajeImpreso::SetEntorno(TEntornoImpreso* entorno) { m_entorno = entorno ? entorno : &entornoPorDefecto(); }

void TLenguajeImpreso::CargarImpreso(const TRegistroImpreso& impreso)
{
    Impreso = impreso;
    EsModoTexto = impreso.Modo == QLatin1String("Texto");
    // The page size is the divisor of every screen and printer conversion below, so a form must be
    // loaded before positions are converted.
    Formato = FormatoPagina(impreso.Formato);
    PaginaWidth = Formato.PaginaWidth;
    PaginaHeight = Formato.PaginaHeight;
}

void TLenguajeImpreso::SepararSecciones()
{
    const QStringList lineas = SplitLines(Impreso.Instrucciones);
    // Chosen from the whole text, not line by line, so that the substitute cannot clash with a
    // character of any line. It must be set before the first EjecutarInstruccion.
    DelimitadorStdAlt = DelimitadorNoUsado(Impreso.Instrucciones);

    InstrucSis.clear();
    InstrucCab.clear();
    InstrucLin.clear();
    InstrucPieSumaYSigue.clear();
    InstrucPie.clear();
    InstrucPiePag.clear();
    SumaYSigue.Vaciar();

    QStringList* seccion = nullptr;  // lines before the first header run nowhere
    bool esPie = false;
    int slot = 0;
    // Headers are matched exactly: one with other capitals or a trailing blank is an ordinary line
    // of the section before it. A header that appears twice continues the same list.
    for (const QString& linea : lineas) {
        if (linea == kSistema) {
            seccion = &InstrucSis;
            esPie = false;
        } else if (linea == kCabecera) {
            seccion = &InstrucCab;
            esPie = false;
        } else if (linea == kLineas) {
            seccion = &InstrucLin;
            esPie = false;
        } else if (linea == kPieSumaYSigue) {
            seccion = &InstrucPieSumaYSigue;
            esPie = true;
        } else if (linea == kPie) {
            seccion = &InstrucPie;
            esPie = true;
        } else if (linea == kPiePagina) {
            seccion = &InstrucPiePag;
            esPie = true;
        }
        if (!seccion)
            continue;
        // The header itself is stored as well. It does nothing when run, but a section with only
        // its header already counts as non-empty for TieneInstrucciones.
        seccion->append(linea);
        // Sum slots beyond the hundredth are not kept.
        if (esPie && linea.startsWith(QLatin1String("Suma")) && slot < TSumaYSigue::Slots)
            SumaYSigue.Campo[static_cast<size_t>(++slot)] = linea.section(QLatin1Char(';'), 3, 3);
    }

    // [SISTEMA] is left out: a form with set-up lines alone prints nothing.
    TieneInstrucciones = !InstrucCab.isEmpty() || !InstrucLin.isEmpty() || !InstrucPieSumaYSigue.isEmpty() ||
                         !InstrucPie.isEmpty() || !InstrucPiePag.isEmpty();

    // InicioLineas, FinLineas and FinLineasContinuo carry over from the
    // previous form of the run unless this one sets them.
    MargenX = MargenY = 0;
    CompresionX = CompresionY = 1;
    NumColumnasX = NumColumnasY = 1;
    MedidasX = MedidasY = 0;
    AlturaLinea = 0;
    DriverAlternativo.clear();
    ListaConexion.clear();
    ListaGruposAnalisis.clear();

    // These lines must run after the resets above and before the code below, which reads the
    // driver, line and label values they set.
    for (const QString& linea : InstrucSis)
        EjecutarInstruccion(linea);

    if (!DriverAlternativo.isEmpty()) {
        // With "a.drv>b.drv" the sign is at 6, so the source is characters 1 to 5 and the target
        // starts at 7. Without a ">" the test on p stops before any copy is tried.
        const int p = Pos(QStringLiteral(">"), DriverAlternativo);
        const QString origen = Copy(DriverAlternativo, 1, p - 1);
        const QString destino = Copy(DriverAlternativo, p + 1);
        if (p == 0 || !m_entorno->CopiarArchivo(origen, destino))
            m_entorno->Advertencia(QStringLiteral("¡Imposible copiar el Driver Alternativo!"));
    }

    // Whole lines that fit between InicioLineas and the given end: from 100 to 252 with a height
    // of 5 gives 30. SinLimite passes through unchanged, and a height of 0 gives 0 instead of a
    // division by zero. The subtraction is done in 64 bits because two extreme integers could
    // overflow it.
    auto lineasMax = [this](int fin) {
        if (fin == SinLimite)
            return SinLimite;
        if (AlturaLinea == 0)
            return 0;
        const qint64 n = (static_cast<qint64>(fin) - InicioLineas) / AlturaLinea;
        return static_cast<int>(std::clamp<qint64>(n, INT_MIN, INT_MAX));
    };
    NumeroLineasMax = lineasMax(FinLineas);
    NumeroLineasMaxContinuo = lineasMax(FinLineasContinuo);

    NumeroImpresosPorHoja = EtiquetasPorHoja();
    // Starts one past the last label, as after a full sheet: 3 columns by 8 rows give 24 labels
    // and a counter of 25.
    ContadorImpresosPorHoja = NumeroImpresosPorHoja + 1;
}

TInstruccion TLenguajeImpreso::EjecutarInstruccion(const QString& Linea)
{
    using K = TClaveInstruccion;
    TInstruccion i = AnalizarInstruccion(Linea, DelimitadorStdAlt);
    Instruccion = i.Clave;
    switch (i.Tipo) {
    case K::Ninguna:
        break;
    case K::Font:
        // Font lines have no effect in Texto mode.
        if (!EsModoTexto)
            m_entorno->EjecutarElemento(i);
        break;
    case K::CBar:
    case K::DMtx:
    case K::QRCd:
        try {
            m_entorno->EjecutarElemento(i);
        } catch (const std::exception&) {
            // A code that cannot be drawn leaves its place empty.
        }
        break;
    case K::Suma:
    case K::ISum:
        // Sums are held back while the document lines are being processed; in other sections they
        // go to the environment like the other elements.
        if (!EstaProcesandoLineas)
            m_entorno->EjecutarElemento(i);
        break;
    default:
        // Whatever is not an element is set-up and changes this object only.
        if (EsClaveElemento(i.Tipo))
            m_entorno->EjecutarElemento(i);
        else
            EjecutarConfiguracion(i);
        break;
    }
    return i;
}

void TLenguajeImpreso::EjecutarConfiguracion(const TInstruccion& i)
{
    using K = TClaveInstruccion;
    switch (i.Tipo) {
    case K::Margenes:
        MargenX = i.Decimal(1);
        MargenY = i.Decimal(2);
        break;
    case K::FormatoEtiqueta:
        LeerFormatoEtiqueta(i);
        break;
    case K::Compresion:
        // A factor that is missing, not a number or 0 stays 1: a scale of 0
        // would put every element at one point and divide the margins by 0.
        CompresionX = i.Decimal(1, 1);
        CompresionY = i.Decimal(2, 1);
        if (CompresionX == 0)
            CompresionX = 1;
        if (CompresionY == 0)
            CompresionY = 1;
        break;
    case K::AlturaLinea:
        AlturaLinea = i.Entero(1);
        break;
    case K::InicioLineas:
        InicioLineas = i.Entero(1);
        break;
    case K::FinLineas:
        FinLineas = i.Entero(1);
        break;
    case K::FinLineasContinuo:
        FinLineasContinuo = i.Entero(1);
        break;
    case K::DriverAlternativo:
        DriverAlternativo = i.Item(1);
        break;
    case K::Conexion: {
        // After the substitution "CLIENTES.Codigo>A;B" arrives with "A|B" as its keys. It splits
        // into table "CLIENTES", link ".Codigo" (the dot stays with it) and keys "A|B"; only the
        // table is translated. The ">" is written back even when there are no keys, so each entry
        // can be split at it.
        const int mayor = Pos(QStringLiteral(">"), i.Parametros);
        const QString origen = mayor > 0 ? Copy(i.Parametros, 1, mayor - 1) : i.Parametros;
        const QString claves = mayor > 0 ? Copy(i.Parametros, mayor + 1) : QString();
        const int punto = Pos(QStringLiteral("."), origen);
        const QString tabla = punto > 0 ? Copy(origen, 1, punto - 1) : origen;
        const QString enlace = punto > 0 ? Copy(origen, punto) : QString();
        ListaConexion.append(m_entorno->NombreTablaReal(tabla) + enlace + QLatin1Char('>') + claves);
        break;
    }
    case K::GrupoAnalisis:
        // The key is kept with the parameters because its last two characters carry the group
        // number.
        ListaGruposAnalisis.append(i.Clave + QLatin1Char(';') + i.Parametros);
        break;
    default:
        break;
    }
}

void TLenguajeImpreso::LeerFormatoEtiqueta(const TInstruccion& i)
{
    // Columns or rows below 1 are read as 1: the label arithmetic divides by
    // the columns, and a sheet has at least one label.
    NumColumnasX = std::max(1, i.Entero(1));
    NumColumnasY = std::max(1, i.Entero(2));
    MedidasX = i.Decimal(3);
    MedidasY = i.Decimal(4);
    // The first label of the first sheet is chosen only on the printer; the
    // preview and PDF files always start at label 1.
    if (Dispositivo != QLatin1String("Impresora"))
        return;
    // Needs the column and row counts read above.
    const int etiquetas = EtiquetasPorHoja();
    QString posicion = i.Item(5);
    // Repeats until the position fits the sheet. A position that is too high is reported and
    // cleared, which leads to the question on the next pass. With SinDialogoImpresora an empty
    // position becomes 1 without asking, and as a sheet has at least one label the loop then ends.
    for (;;) {
        if (posicion.isEmpty()) {
            posicion = QStringLiteral("1");
            if (!SinDialogoImpresora && !m_entorno->Preguntar(QStringLiteral("Introduzca la posición de la primera etiqueta: "), posicion))
                posicion.clear();
        }
        PosicionContadorImpresosPorHoja = LeerEntero(posicion);
        if (PosicionContadorImpresosPorHoja > etiquetas) {
            m_entorno->Advertencia(QStringLiteral("La posición no puede ser mayor que ") + IntToStr(etiquetas));
            posicion.clear();
            continue;
        }
        break;
    }
    // A cancelled question or a position that is not a number starts at the
    // first label rather than one label before the sheet.
    if (PosicionContadorImpresosPorHoja < 1)
        PosicionContadorImpresosPorHoja = 1;
}

QString TLenguajeImpreso::Directiva() const
{
    TStringList sistema(InstrucSis);
    return sistema.Values(QStringLiteral("Directiva"));
}

QString TLenguajeImpreso::ValorClave(const QString& nombre) const
{
    TStringList todo(SplitLines(Impreso.Instrucciones));
    return todo.Values(nombre);
}

int TLenguajeImpreso::EtiquetasPorHoja() const
{
    // Kept below the integer limit so that the counter can pass it by one.
    return static_cast<int>(std::min<qint64>(static_cast<qint64>(NumColumnasX) * NumColumnasY, INT_MAX - 1));
}

int TLenguajeImpreso::ColumnaEtiqueta() const
{
    // Column from 1 upwards, filling each row from left to right: with 3 columns, counters 1 to 6
    // give 1, 2, 3, 1, 2, 3.
    int c = ContadorImpresosPorHoja;
    if (c >= NumColumnasX) {
        c %= NumColumnasX;
        if (c == 0)
            c = NumColumnasX;
    }
    return c;
}

int TLenguajeImpreso::FilaEtiqueta() const
{
    // Row from 0 upwards, so the first row adds no offset. With 3 columns, counter 3 divides to 1
    // but still belongs to row 0, hence the step back on exact multiples; counter 4 gives 1.
    int r = ContadorImpresosPorHoja / NumColumnasX;
    if (ContadorImpresosPorHoja % NumColumnasX == 0)
        r -= 1;
    return r;
}

double TLenguajeImpreso::PosicionX(double x) const
{
    // Divided by the compression because the graphic conversions and PdfX multiply by it
    // afterwards, which keeps margins and label steps at their true size: margin 10 at compression
    // 0.5 becomes 20 here and 10 mm on the page.
    double p = x + MargenX / CompresionX;
    if (NumColumnasX != 1)
        p += (ColumnaEtiqueta() - 1) * MedidasX / CompresionX;
    return p;
}

double TLenguajeImpreso::PosicionY(double y) const
{
    double p = y + MargenY / CompresionY;
    // With no lower limit for the lines, the footer follows the last line instead of standing at a
    // fixed height.
    const bool pieFluido = EstaProcesandoPie && FinLineas == SinLimite;
    if (pieFluido && EsModoTexto)
        p += PosYModoTexto;
    else if (EstaProcesandoLineas || pieFluido)
        p += InicioLineas + (NumeroLinea - 1) * static_cast<double>(AlturaLinea);
    if (NumColumnasY != 1)
        p += MedidasY * FilaEtiqueta() / CompresionY;
    return p;
}

int TLenguajeImpreso::PantallaX(double v) const
{
    // In Texto mode v is a column of 2.54 mm and compression is not applied: column 10 on a 210 mm
    // page 2100 pixels wide falls at pixel 254.
    if (EsModoTexto)
        return Round(static_cast<long double>(v) * PantallaVisualWidth / PaginaWidth * 2.54L);
    return Round(static_cast<long double>(PantallaVisualWidth) / PaginaWidth * v * CompresionX);
}

int TLenguajeImpreso::PantallaY(double v) const
{
    // A text line is 25.4 / 6 mm high, so six lines make 25.4 mm.
    if (EsModoTexto)
        return Round(static_cast<long double>(v) * PantallaVisualHeight / PaginaHeight * 25.4L / 6);
    return Round(static_cast<long double>(PantallaVisualHeight) / PaginaHeight * v * CompresionY);
}

int TLenguajeImpreso::ImpresoraX(double v) const
{
    if (EsModoTexto)
        return Round(static_cast<long double>(v) * AnchuraPaginaImpresora / PaginaWidth * 2.54L);
    return Round(static_cast<long double>(AnchuraPaginaImpresora) / PaginaWidth * v * CompresionX);
}

int TLenguajeImpreso::ImpresoraY(double v) const
{
    // The text printer takes a line number, so no page size enters here.
    if (EsModoTexto)
        return Round(v);
    return Round(static_cast<long double>(LongitudPaginaImpresora) / PaginaHeight * v * CompresionY);
}

// An A4 width of 210 mm at 300 dpi gives 2480 pixels.
int TLenguajeImpreso::PixelesPDF(int dpi, int mm) { return Round(static_cast<long double>(dpi) * mm * 0.0393700787L); }

int TLenguajeImpreso::Round(long double v)
{
    if (std::isnan(v))
        return 0;
    // Under the default rounding mode 2.5 becomes 2 and 3.5 becomes 4. The limits are tested
    // before the cast, since converting a value outside the integer range is undefined; infinities
    // end at the limits too.
    const long double r = std::nearbyint(v);
    if (r >= static_cast<long double>(INT_MAX))
        return INT_MAX;
    if (r <= static_cast<long double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(r);
}
