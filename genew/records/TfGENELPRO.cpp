/*
 * Prints the records of a dataset as columns or as cards, and offers the service that sends tables
 * and queries to the listing designer. The constructor makes the bands and their fixed controls
 * once; the controls of the fields are built again by PrepararListado each time the report starts,
 * from the properties set until then. The Tag of each field is shared state: it holds the position
 * of a visible field or the mark of a hidden one, and must be assigned before the layout is made.
 * While the report prints, the BeforePrint handlers of the bands load pictures, fonts, sums and
 * group texts for the current record. A query is first copied into a temporary keyed table, which
 * is listed in its place and then dropped.
 */
#include "genew/records/TfGENELPRO.h"

#include "components/QZLQuery.h"
#include "components/QZLTable.h"
#include "genew/datamodule/ImpresionQR.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/helpers/Letras.h"
#include "genew/helpers/TextosSQL.h"
#include "genew/helpers/Valores.h"
#include "genew/framework/Mensajes.h"
#include "genew/framework/AjustesArranque.h"
#include "genew/framework/TfGENEINIC.h"
#include "genew/helpers/Textos.h"
#include "genew/framework/Aplicacion.h"
#include "genew/records/DisenoListado.h"
#include "genew/records/Duplicacion.h"
#include "genew/records/GruposAnalisis.h"
#include "genew/records/TfGENECPRO.h"
#include "genew/records/TfGENEPREV.h"
#include "platform/core/Graphics.h"
#include "platform/core/Numbers.h"
#include "platform/core/Seam.h"
#include "platform/data/ADODB.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/report/QuickRep.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QObject>
#include <QRegularExpression>
#include <QToolButton>
#include <cmath>
#include <optional>

using namespace qr;

namespace {

// Field with the print instructions of each record: "Negrita" in its first line makes the record
// bold, and lines such as "Importe=JR" act on one field. CamposListados leaves it out of the
// listing when it is the last field of the dataset.
const QString kInstrucciones = QStringLiteral("InstruccionesListado");
const QString kLineaCopia = QStringLiteral("GENEMLISLinea");
// Tag of a hidden field. Visible fields carry their position from 0 in the same Tag, so a listing
// must stay at 999 visible fields or fewer for the two meanings not to meet.
constexpr int kNoVisible = 999;
// Report pixels (4 mm, three figures or so) between a column's values and
// the next column's: a figure at the right of one column and a code at the
// left of the next ("12" and "1") read as two values, not as "12 1".
constexpr int kHuecoColumnas = 15;

// Decides which fields get a numeric template, right alignment and sums. Integer fields are not
// among them: they print as plain text at the left and are never totalled.
bool EsReal(const TField* f)
{
    return f->DataType() == ftFloat || f->DataType() == ftBCD || f->DataType() == ftCurrency;
}

bool EsFecha(const TField* f)
{
    return f->DataType() == ftDateTime || f->DataType() == ftDate || f->DataType() == ftTime;
}

// A blob of no declared kind counts as a picture too, so it gets an image control and is left out
// when the texts are measured.
bool EsImagen(const TField* f)
{
    return f->DataType() == ftGraphic || f->DataType() == ftBlob;
}

// Matters for cards, where a memo is given a box of NumeroLineasMemoFicha lines instead of one.
bool EsMemo(const TField* f)
{
    return f->DataType() == ftMemo || f->DataType() == ftFmtMemo || f->DataType() == ftWideMemo;
}

// Turns a TColor into a QColor, after the main window, if there is one, has swapped it for its
// theme's. ColorToRGB comes before the bytes are split because system colours are not stored as
// RGB. A TColor keeps red in its lowest byte: 0x000080 gives red 128, green 0, blue 0.
QColor ColorTema(TColor c)
{
    if (fGENEINIC)
        c = fGENEINIC->GetBetterColor(c);
    c = ColorToRGB(c);
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// The weight is set in both directions, so a bold base font comes out normal unless bold is asked
// for.
QFont Letra(const QFont& base, double puntos, bool negrita = false)
{
    QFont f = base;
    f.setPointSizeF(puntos);
    f.setBold(negrita);
    return f;
}

// A name with a space is taken as a caption already written for the reader and stays as it is.
QString TextoCabecera(const QString& nombre)
{
    return nombre.contains(QLatin1Char(' ')) ? nombre : TituloColumnaResultado(nombre);
}

// The text a value prints in its column: a number in its field's template,
// the time alone of a field named for hours, nothing for a zero date.
void FormatearValor(TField* f, QString& texto)
{
    // The text arrives already filled with the field's usual display and is changed just where a
    // rule applies. A null number prints as nothing, not as a formatted zero.
    if (EsReal(f)) {
        texto = f->IsNull() ? QString() : FormatFloat(TfGENEINIC::ReasignaPlantilla(f->FieldName()), f->AsFloat());
    } else if (EsFecha(f)) {
        // The match is anywhere in the name and ignores case, so FechaHora also prints its time
        // alone. This test comes before the one for zero dates, so midnight in such a field prints
        // 00:00:00 instead of an empty text.
        if (f->FieldName().toUpper().contains(QLatin1String("HORA")))
            texto = f->IsNull() ? QString() : FormatDateTime(QStringLiteral("hh:nn:ss"), f->AsDateTime());
        else if (f->IsNull() || f->AsFloat() == 0)
            texto.clear();
    }
}

// Keeps the dataset's controls disabled for the life of the object, so that an early return or an
// exception cannot leave them disabled. It must not outlive the dataset.
class ControlesDesactivados {
public:
    explicit ControlesDesactivados(TDataSet* d) : m_d(d) { m_d->DisableControls(); }
    ~ControlesDesactivados() { m_d->EnableControls(); }
    // A copy would enable the controls a second time for a single disabling.
    ControlesDesactivados(const ControlesDesactivados&) = delete;
    ControlesDesactivados& operator=(const ControlesDesactivados&) = delete;

private:
    TDataSet* m_d;
};

}  // namespace

// Shares W among the columns; the result keeps their order and never adds up to more than W. It
// expects puntos <= inicial <= cabecera in each column. With W 100, A (relative 30, values 20,
// caption 30) and B (relative 10, values 40, caption 30), and small minimums, the shares are 75
// and 25. A starts at 20 and B at 25, the values take B to 40 and the caption takes A to 30. B's
// final share of 25 is below its 40, so it keeps 40 and A gets the other 60.
QList<int> RepartirAnchos(const QList<AnchoColumna>& columnas, double W)
{
    const qsizetype n = columnas.size();
    // The page shared in the proportions of the relative widths. A column
    // never prints its values smaller or shorter than in that share; only
    // the room its values do not need is free for the others.
    double suma = 0;
    for (const AnchoColumna& c : columnas)
        suma += c.relativo;
    QList<double> actual;
    double libre = W;
    for (const AnchoColumna& c : columnas) {
        // Truncated so that the shares together cannot pass W. Where no column has a relative
        // width they are all 0, and the whole page is free room for the steps below.
        const double parte = suma > 0 ? std::trunc(c.relativo * W / suma) : 0;
        // A negative valores marks a column with nothing to measure, a picture: it holds its whole
        // share and gives no room away.
        actual << (c.valores < 0 ? parte : std::min(parte, c.valores));
        libre -= actual.last();
    }
    // Goals are never below the width already reached, so the steps that follow can only widen a
    // column and the differences in acercar are never negative.
    auto meta = [&](double AnchoColumna::*campo) {
        QList<double> m;
        for (qsizetype i = 0; i < n; ++i)
            m << std::max(actual[i], columnas[i].*campo);
        return m;
    };
    // Each width goes towards its goal with the free room, in proportion to
    // what each one lacks.
    auto acercar = [&](const QList<double>& objetivo) {
        double falta = 0;
        for (qsizetype i = 0; i < n; ++i)
            falta += objetivo[i] - actual[i];
        // Nothing is lacking, and the division below would be by zero.
        if (falta <= 0)
            return;
        // The part of the need that can be met, from 0 to 1. With 40 lacking and 10 free it is
        // 0.25, and each column gets a quarter of what it lacks; with 60 free it is 1 and the goal
        // is reached.
        const double parte = std::min(1.0, std::max(0.0, libre) / falta);
        for (qsizetype i = 0; i < n; ++i)
            actual[i] += (objetivo[i] - actual[i]) * parte;
        libre -= falta * parte;
    };
    // No caption is an empty box: its "…" comes first, from the values'
    // room too where nothing else is free (a page of more columns than
    // it can hold).
    double falta = 0, sobra = 0;
    for (qsizetype i = 0; i < n; ++i) {
        falta += std::max(0.0, columnas[i].puntos - actual[i]);
        sobra += std::max(0.0, actual[i] - columnas[i].puntos);
    }
    // Takes from the columns wider than their "…" just what the free room cannot cover, in
    // proportion to their excess. With 20 lacking, 5 free and an excess of 60, 15 are taken, a
    // quarter of each excess. No column falls below its own puntos by this.
    if (falta > libre && sobra > 0) {
        const double toma = std::min(falta - libre, sobra);
        for (qsizetype i = 0; i < n; ++i)
            if (actual[i] > columnas[i].puntos)
                actual[i] -= (actual[i] - columnas[i].puntos) * toma / sobra;
        libre += toma;
    }
    acercar(meta(&AnchoColumna::puntos));
    // Then each caption's first letter and "…", then the values whole at
    // their size, then the captions whole.
    acercar(meta(&AnchoColumna::inicial));
    acercar(meta(&AnchoColumna::valores));
    acercar(meta(&AnchoColumna::cabecera));
    // What is left goes in the proportions of the relative widths; a column
    // whose share of it would be below what it reached keeps that.
    const QList<double> minimo = actual;
    QList<double> ancho(n, -1);  // -1: shares the rest
    // Fixing a column at its minimum leaves less for the others, whose shares may then fall below
    // their own minimums, so the sharing is repeated. Each repetition has fixed at least one more
    // column, which is what makes the loop end.
    for (bool otra = true; otra;) {
        otra = false;
        double resto = W, sumaLibres = 0;
        int libres = 0;
        for (qsizetype i = 0; i < n; ++i) {
            if (ancho[i] >= 0) {
                resto -= ancho[i];
            } else {
                sumaLibres += columnas[i].relativo;
                ++libres;
            }
        }
        // A column's share of the rest (an equal one where no column has a width).
        auto parte = [&](qsizetype i) {
            return sumaLibres > 0 ? columnas[i].relativo * resto / sumaLibres : resto / libres;
        };
        // The rest and the sum of widths do not change during this pass, so the columns are
        // compared with the same shares whatever their order.
        for (qsizetype i = 0; i < n; ++i)
            if (ancho[i] < 0 && parte(i) < minimo[i]) {
                ancho[i] = minimo[i];
                otra = true;
            }
        if (!otra)
            for (qsizetype i = 0; i < n; ++i)
                if (ancho[i] < 0)
                    ancho[i] = parte(i);
    }
    // Truncating loses less than a pixel per column; rounding up could push the last one off the
    // page.
    QList<int> r;
    for (double a : ancho)
        r << int(std::trunc(a));
    return r;
}

// Makes what does not depend on the fields. Other methods find these controls by name and cast
// them to the type created here, so names and types must change together with those lookups. The
// handlers capture this, so the report must not print after the object is gone.
TfGENELPRO::TfGENELPRO() : QuickReport(std::make_unique<TQuickRep>())
{
    TQuickRep& r = *QuickReport;
    r.Name = QStringLiteral("fGENELPRO");
    r.Font = QFont(QStringLiteral("DejaVu Sans"));
    r.Font.setPointSize(8);
    r.TopMargin = r.BottomMargin = 10;
    r.LeftMargin = r.RightMargin = 5;
    r.FirstPageHeader = r.LastPageFooter = true;
    r.PrintIfEmpty = false;

    m_cabecera = r.CreateBand(TQRBandType::rbPageHeader, QStringLiteral("PageHeader"));
    // Room for the column captions too, which ConstruirColumnas places at 79 with a height of 15.
    m_cabecera->Height = 99;
    auto* titulo = m_cabecera->Add<TQRLabel>(QStringLiteral("QRTitulo"));
    titulo->Font = Letra(r.Font, 12, true);
    titulo->FontColor = QColor(0, 128, 128);
    titulo->Alignment = TAlignment::taCenter;
    titulo->SetBounds(0, 4, 750, 22);
    auto* empresa = m_cabecera->Add<TQRLabel>(QStringLiteral("TituloNombreEmpresa"));
    empresa->Font = Letra(r.Font, 10, true);
    empresa->Alignment = TAlignment::taCenter;
    empresa->SetBounds(0, 30, 750, 18);
    auto* logo = m_cabecera->Add<TQRImage>(QStringLiteral("TituloLogotipoEmpresa"));
    logo->Center = logo->Stretch = true;
    logo->SetBounds(0, 0, 100, 75);

    m_cabeceraGrupo = r.CreateBand(TQRBandType::rbGroupHeader, QStringLiteral("BandaCabeceraGrupo"));
    m_cabeceraGrupo->Height = 32;
    m_cabeceraGrupo->Enabled = false;
    m_cabeceraGrupo->Add<TQRImage>(QStringLiteral("ImgCabeceraGrupo"));
    auto* sepCabecera = m_cabeceraGrupo->Add<TQRShape>(QStringLiteral("SeparadorCabecera"));
    sepCabecera->Shape = TQRShapeType::qrsHorLine;
    sepCabecera->SetBounds(0, 28, 750, 2);
    m_cabeceraGrupo->BeforePrint = [this](TQRBand& b, bool&) { PintarCabeceraGrupo(b); };

    m_detalle = r.CreateBand(TQRBandType::rbDetail, QStringLiteral("BandaDetalle"));
    m_detalle->Height = 15;
    m_detalle->Color = QColor(0xC0, 0xC0, 0xC0);
    auto* borde = m_detalle->Add<TQRShape>(QStringLiteral("BordeBandaDetalle"));
    borde->Shape = TQRShapeType::qrsRectangle;
    borde->Enabled = false;
    m_detalle->BeforePrint = [this](TQRBand&, bool&) { AntesDetalle(); };

    m_pieGrupo = r.CreateBand(TQRBandType::rbGroupFooter, QStringLiteral("BandaPieGrupo"));
    m_pieGrupo->Height = 17;
    m_pieGrupo->Enabled = false;
    auto* sepPie = m_pieGrupo->Add<TQRShape>(QStringLiteral("SeparadorPieGrupo"));
    sepPie->Shape = TQRShapeType::qrsHorLine;
    sepPie->SetBounds(0, 0, 750, 2);
    m_pieGrupo->BeforePrint = [this](TQRBand& b, bool&) { AntesSumas(b); };
    // Ties the footer to the group it closes. In columns both bands are switched on together;
    // cards use the header alone.
    m_cabeceraGrupo->FooterBand = m_pieGrupo;

    m_totales = r.CreateBand(TQRBandType::rbSummary, QStringLiteral("BandaTotales"));
    m_totales->Height = 32;
    auto* sepTotales = m_totales->Add<TQRShape>(QStringLiteral("SeparadorTotales"));
    sepTotales->Shape = TQRShapeType::qrsHorLine;
    sepTotales->SetBounds(0, 3, 750, 2);
    m_totales->BeforePrint = [this](TQRBand& b, bool&) { AntesSumas(b); };

    m_pie = r.CreateBand(TQRBandType::rbPageFooter, QStringLiteral("PageFooter"));
    m_pie->Height = 45;
    auto* pagina = m_pie->Add<TQRSysData>(QStringLiteral("QRNumeroPagina"));
    pagina->Data = TQRSysDataType::qrsPageNumber;
    pagina->Text = QStringLiteral("Página  ");
    pagina->Font = Letra(r.Font, 8);
    pagina->Alignment = TAlignment::taCenter;
    pagina->SetBounds(0, 14, 750, 15);
    auto* fecha = m_pie->Add<TQRSysData>(QStringLiteral("QRFechaImpreso"));
    fecha->Data = TQRSysDataType::qrsDateTime;
    // The start of this text is also how the control is recognised below when no print date is
    // wanted, so the two strings must agree.
    fecha->Text = QStringLiteral("Impreso el ");
    fecha->Font = Letra(r.Font, 8);
    fecha->Alignment = TAlignment::taRightJustify;
    fecha->SetBounds(550, 14, 200, 15);

    if (fGENEINIC)
        fGENEINIC->CancelarProceso = false;
    // No print date when the installation asks so.
    if (StartupSettings().DesactivarFechaHoraEnListados)
        for (const auto& b : r.Bands())
            for (const auto& c : b->Controls())
                if (auto* s = dynamic_cast<TQRSysData*>(c.get()); s && s->Text.startsWith(QLatin1String("Impreso el")))
                    s->Enabled = false;

    // The restrictions of the window the listing was asked from.
    QMdiArea* mdi = MainFormMdiArea();
    QMdiSubWindow* activa = mdi ? mdi->activeSubWindow() : nullptr;
    // Read now, while the asking window is still the active one, so the object must be created
    // before another window takes its place. The designer's own window is left out: its ranges are
    // added by ConstruirRestricciones.
    if (QWidget* ventana = activa ? activa->widget() : nullptr; ventana && ventana->objectName() != QLatin1String("fGENECPRO")) {
        InstalarCabeceraRestricciones();
        QString texto = TextoRestriccionesVentana(ventana);
        if (ventana->findChild<QObject*>(QStringLiteral("pbRangoGruposAnalisis")))
            texto += DescripcionRangos(gruposanalisis::UltimaSeleccionGruposAnalisis());
        // The text becomes one flowing paragraph, since AntesCabecera works out its height from
        // the number of characters and not from line breaks.
        texto.remove(QStringLiteral("\r\n"));
        texto.remove(QStringLiteral("Edit"));
        m_memoRestricciones->Lines = QStringList{texto};
    }

    // The layout waits until printing starts, so that the dataset, group, totals, page size and
    // order set after construction are taken into account.
    r.BeforePrint = [this](TQuickRep&, bool&) { PrepararListado(); };
}

// Records the top of each header label and the height of the band as they are without
// restrictions. AntesCabecera adds its shift to these saved values, so the first step puts a moved
// header back; saving moved positions would push the labels further down on each run.
void TfGENELPRO::GuardarPosicionesCabecera()
{
    // A run before may have left the header moved under its restrictions.
    if (!m_posicionesCabecera.empty()) {
        // The captions may have been rebuilt with fewer columns since the positions were saved, so
        // a name that is no longer there is passed over.
        for (const auto& [nombre, top] : m_posicionesCabecera)
            if (TQRPrintable* c = m_cabecera->FindControl(nombre))
                c->Top = top;
        m_cabecera->Height = m_alturaCabecera;
    }
    m_posicionesCabecera.clear();
    for (const auto& c : m_cabecera->Controls())
        if (dynamic_cast<TQRLabel*>(c.get()))
            m_posicionesCabecera.emplace_back(c->Name, c->Top);
    m_alturaCabecera = m_cabecera->Height;
}

// Can be called again on each run: positions, flag and handler are set anew, while the memo is
// created the first time and then kept with its text.
void TfGENELPRO::InstalarCabeceraRestricciones()
{
    GuardarPosicionesCabecera();
    // This flag lives outside the object. AntesCabecera clears it after the first header, which
    // keeps the restrictions off the following pages.
    MostrarRestriccionesListado() = true;
    m_cabecera->BeforePrint = [this](TQRBand& b, bool&) { AntesCabecera(b); };
    if (m_memoRestricciones)
        return;
    TQRPrintable* logo = m_cabecera->FindControl(QStringLiteral("TituloLogotipoEmpresa"));
    m_memoRestricciones = m_cabecera->Add<TQRMemo>(QStringLiteral("MemoRestriccionesListado"));
    m_memoRestricciones->Font = QFont(QStringLiteral("DejaVu Sans"));
    m_memoRestricciones->Font.setPointSize(8);
    m_memoRestricciones->FontColor = ColorTema(clMaroon);
    m_memoRestricciones->WordWrap = true;
    m_memoRestricciones->SetBounds(0, (logo ? logo->Height : 0) + 2, AnchoImprimible(), 15);
}

// Composes the text from up to three sources. For a query other than QryConsultasSQL its SQL and
// filter take the place of the text already in the memo; for other datasets that text stays. The
// ranges and filters of the designer, if it exists, are then added at the end.
void TfGENELPRO::ConstruirRestricciones()
{
    InstalarCabeceraRestricciones();
    QString texto = m_memoRestricciones->Lines.join(QString());
    if (auto* q = dynamic_cast<TQZLQuery*>(m_dataset); q && q->objectName() != QLatin1String("QryConsultasSQL")) {
        texto = QStringLiteral("Sentencia SQL: ") + q->SQL.Text();
        if (!q->Filter().isEmpty())
            texto += QStringLiteral(". Filtro: ") + q->Filter();
    }
    if (fGENECPRO) {
        const TDisenoListado& d = fGENECPRO->Diseno();
        for (int i = 0; i < d.ListaCampos.size(); ++i) {
            // The limits go with the fields by index, and a list shorter than ListaCampos gives
            // empty limits. A field with either limit is written with both: Codigo from 1 to 9
            // reads "Desde Codigo: 1, Hasta Codigo: 9, ".
            const QString desde = d.Desde.value(i), hasta = d.Hasta.value(i);
            if (desde.isEmpty() && hasta.isEmpty())
                continue;
            const QString campo = d.ListaCampos[i];
            texto += QStringLiteral("Desde ") + campo + QStringLiteral(": ") + desde + QStringLiteral(", ") +
                     QStringLiteral("Hasta ") + campo + QStringLiteral(": ") + hasta + QStringLiteral(", ");
        }
        if (!d.MemoFiltros.trimmed().isEmpty())
            texto += QStringLiteral(" Filtros: ") + d.MemoFiltros;
    }
    texto.remove(QStringLiteral("\r\n"));
    texto.remove(QStringLiteral("Edit"));
    m_memoRestricciones->Lines = QStringList{texto};
}

// Runs before each page header and makes room for the restrictions on the page that shows them. On
// the others it puts the header back to its saved height and positions.
void TfGENELPRO::AntesCabecera(TQRBand& b)
{
    static const QString encabezado = QStringLiteral("RESTRICCIONES Y OPCIONES DEL LISTADO: ");
    QString t = m_memoRestricciones ? m_memoRestricciones->Lines.join(QString()) : QString();
    // The memo keeps its lines from page to page and run to run, so the heading is added only
    // where it is not there yet.
    if (!t.isEmpty() && !t.contains(encabezado))
        m_memoRestricciones->Lines = QStringList{t = encabezado + t};
    const bool apaisado = QuickReport->Orientation == TPrinterOrientation::poLandscape;
    // An estimate of 15 pixels per line, with 240 characters to a line in landscape and 150 in
    // portrait. The division is a whole one: 320 characters in portrait give 2 + 1 lines, 45
    // pixels. A text of one line still gets the height of two.
    double alto = 15.0 * (t.size() / (apaisado ? 240 : 150) + 1);
    if (alto <= 15)
        alto = 30;
    const bool mostrar = MostrarRestriccionesListado() && !t.isEmpty();
    if (m_memoRestricciones) {
        m_memoRestricciones->Height = alto;
        m_memoRestricciones->Width = AnchoImprimible();
        m_memoRestricciones->Enabled = mostrar;
    }
    // Starts from the saved height, not from the present one, so the band does not grow with each
    // page.
    b.Height = m_alturaCabecera + (mostrar ? alto : 0);
    // The company name moves under the restrictions, and so does whatever
    // the restrictions would cover (the column captions).
    const double topMemo = m_memoRestricciones ? m_memoRestricciones->Top : 0;
    // With the logo 75 high the memo stands at 77. The column captions at 79 are below that and
    // move down by its height, the title at 4 stays, and the company name at 30 moves because it
    // is named here.
    for (const auto& [nombre, top] : m_posicionesCabecera)
        if (TQRPrintable* c = b.FindControl(nombre))
            c->Top = top + (mostrar && (nombre == QLatin1String("TituloNombreEmpresa") || top >= topMemo) ? alto : 0);
    MostrarRestriccionesListado() = false;
}

TfGENELPRO::~TfGENELPRO() = default;

void TfGENELPRO::SetDataSet(TDataSet* d)
{
    m_dataset = d;
    QuickReport->DataSet = d;
}

void TfGENELPRO::SetTitulo(const QString& t)
{
    QuickReport->ReportTitle = t;
    static_cast<TQRLabel*>(m_cabecera->FindControl(QStringLiteral("QRTitulo")))->Caption = t;
}

void TfGENELPRO::SetApaisado(bool apaisado)
{
    QuickReport->Orientation = apaisado ? TPrinterOrientation::poLandscape : TPrinterOrientation::poPortrait;
}

// Width of the layout in report pixels. A size other than empty or A4 is treated as A3, whose
// portrait width is that of A4 in landscape. The orientation and TamanioPagina must be settled
// before the layout asks for it.
double TfGENELPRO::AnchoImprimible() const
{
    const bool a4 = TamanioPagina.isEmpty() || TamanioPagina == QLatin1String("A4");
    if (QuickReport->Orientation == TPrinterOrientation::poLandscape)
        return a4 ? 1047 : 1511;
    return a4 ? 750 : 1047;
}

// Gives the fields in listing order, hidden ones included, so callers must still check the Tag.
// Those named in OrdenCampos come first and the rest follow in dataset order: A, B, C with the
// order C, A gives C, A, B. Unknown names are ignored and a repeated one counts once.
QList<TField*> TfGENELPRO::CamposListados() const
{
    QList<TField*> r;
    if (!m_dataset)
        return r;
    r = m_dataset->FieldList();
    // Recognised by its place as well as its name: elsewhere in the dataset it would be listed
    // like other fields.
    if (!r.isEmpty() && r.last()->FieldName() == kInstrucciones)
        r.removeLast();
    if (OrdenCampos.isEmpty())
        return r;
    QList<TField*> ordenados;
    for (const QString& n : OrdenCampos)
        for (TField* f : r)
            if (f->FieldName() == n && !ordenados.contains(f))
                ordenados << f;
    for (TField* f : r)
        if (!ordenados.contains(f))
            ordenados << f;
    return ordenados;
}

// Numbers the visible fields from 0 without gaps, in the order of CamposListados, so the Tag is
// also the index into the widths and into m_campos. A field already marked as hidden stays hidden
// on later runs until something else changes its Tag.
void TfGENELPRO::AsignarTags()
{
    const QList<TField*> listados = CamposListados();
    // CamposListados drops no field but the instructions one, so a shorter list means that the
    // dataset has it.
    m_tieneInstrucciones = m_dataset && listados.size() < m_dataset->FieldCount();
    int n = 0;
    for (TField* f : listados) {
        if (f->Tag == kNoVisible || (!CamposNoVisibles.isEmpty() && CamposNoVisibles.contains(f->FieldName())))
            f->Tag = kNoVisible;
        else
            f->Tag = n++;
    }
}

// Reads the whole dataset to find the widest text each column will print, sums included. Formats
// and fonts must match those used in printing (FormatearValor, bold records, masks of the sums),
// or a column would come out too narrow for its values. An inactive dataset gives zeros. The
// dataset is left at its end, not at the record it was on.
QList<double> TfGENELPRO::AnchosValores(const QList<TField*>& campos) const
{
    QList<double> r(campos.size(), 0);
    if (!m_dataset || !m_dataset->Active() || campos.isEmpty())
        return r;
    const QFont base = LetraValores();
    const QFont normal = Letra(base, base.pointSizeF()), negrita = Letra(base, base.pointSizeF(), true);
    const QFont letraSumas = Letra(base, 8, true);
    const bool todas = ColumnasConTotales == QLatin1String("Todas");
    const QStringList nombradas = ColumnasConTotales.split(QLatin1Char(','));
    QList<bool> conSuma;
    for (qsizetype i = 0; i < campos.size(); ++i) {
        TField* f = campos[i];
        // A picture keeps the width it is given.
        if (EsImagen(f))
            r[i] = -1;
        // The same condition as in AntesSumas, so that width is kept just for the sums that print.
        // The names in ColumnasConTotales are compared without trimming: "Base,Total" and not
        // "Base, Total".
        conSuma << (!ColumnasConTotales.isEmpty() && EsReal(f) &&
                    (todas || nombradas.contains(f->FieldName(), Qt::CaseInsensitive)));
    }
    std::vector<double> sumaGrupo(campos.size(), 0), sumaTotal(campos.size(), 0);
    // Sums are measured apart because they can be wider than any value of their column: 600 and
    // 600 have three figures each, and their sum, 1200, has four.
    auto medirSumas = [&](const std::vector<double>& sumas) {
        for (qsizetype i = 0; i < campos.size(); ++i)
            if (conSuma[i]) {
                const QString mascara = TfGENEINIC::ReasignaPlantilla(campos[i]->FieldName());
                const QString texto = FormatFloat(mascara, sumas[size_t(i)]);
                r[i] = std::max(r[i], PrintedTextWidth(letraSumas, texto));
            }
    };
    static const QRegularExpression finDeLinea(QStringLiteral("\r\n|\n|\r"));
    const bool conGrupos = !GroupExpression.isEmpty();
    // Has no value until the first record is read, so that record opens a group without closing an
    // earlier one.
    std::optional<QVariant> grupo;
    ControlesDesactivados desactivados(m_dataset);
    for (m_dataset->First(); !m_dataset->Eof(); m_dataset->Next()) {
        if (conGrupos) {
            QVariant valor;
            try {
                // An expression that cannot be evaluated leaves an empty value, and the records
                // that share it count as one group.
                valor = m_cabeceraGrupo->Expression.Valor(QuickReport->Resolver());
            } catch (const std::exception&) {
            }
            // A change of value is where the group footer prints, so the sums are measured there
            // and start again from zero.
            if (grupo && valor != *grupo) {
                medirSumas(sumaGrupo);
                std::fill(sumaGrupo.begin(), sumaGrupo.end(), 0.0);
            }
            grupo = valor;
        }
        // Bold text is wider, so the record is measured in the weight that AntesDetalle will give
        // it.
        const bool enNegrita = m_tieneInstrucciones && m_dataset->FieldByName(kInstrucciones)
                                                           ->AsString()
                                                           .section(finDeLinea, 0, 0)
                                                           .contains(QLatin1String("Negrita"));
        for (qsizetype i = 0; i < campos.size(); ++i) {
            TField* f = campos[i];
            if (EsImagen(f))
                continue;
            // With totals alone the detail band is off, and its values must not take room from the
            // sums.
            if (!ListarSoloTotales) {
                QString texto = f->IsNull() ? QString() : f->DisplayText();
                try {
                    FormatearValor(f, texto);
                } catch (const std::exception&) {
                }
                r[i] = std::max(r[i], PrintedTextWidth(enNegrita ? negrita : normal, texto));
            }
            if (conSuma[i]) {
                const double v = f->IsNull() ? 0.0 : f->AsFloat();
                sumaGrupo[size_t(i)] += v;
                sumaTotal[size_t(i)] += v;
            }
        }
    }
    // No change of value follows the last group, so its sums are measured after the loop.
    if (conGrupos && grupo)
        medirSumas(sumaGrupo);
    if (!m_dataset->IsEmpty())
        medirSumas(sumaTotal);
    // Adds the gap that ConstruirColumnas later takes off, plus one pixel to spare. A text of 40.2
    // asks for 41 + 16 = 57, and a column of that width prints in a control of 42. The -1 of the
    // pictures is kept.
    for (double& a : r)
        if (a >= 0)
            a = std::ceil(a) + kHuecoColumnas + 1;
    return r;
}

// Gathers what RepartirAnchos needs for each visible field. It skips fields by the same rule as
// AsignarTags and follows the same order, so the width at index n belongs to the field whose Tag
// is n.
QList<int> TfGENELPRO::AnchosColumnas() const
{
    const QStringList formato = FormatoColumnas.split(QLatin1Char('|'));
    const QFont letraCabecera = Letra(LetraValores(), 8, true);
    QList<TField*> campos;
    QList<AnchoColumna> columnas;
    for (TField* f : CamposListados()) {
        if (f->Tag == kNoVisible || (!CamposNoVisibles.isEmpty() && CamposNoVisibles.contains(f->FieldName())))
            continue;
        double b = f->DisplayWidth();
        if (!FormatoColumnas.isEmpty()) {
            bool ok = false;
            // The parts go by the field's index in the dataset, not by its place in the listing,
            // and take a comma or a point for decimals. "10|7,5|" gives 10, 7.5 and 0: an empty,
            // missing or unreadable part counts as 0, and the column then depends on its minimum
            // widths.
            b = formato.value(f->Index()).trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
            if (!ok)
                b = 0;
        }
        const QString titulo = TextoCabecera(f->FieldName());
        const double hueco = kHuecoColumnas + 1;
        AnchoColumna c;
        c.relativo = std::max(0.0, b);
        c.cabecera = std::ceil(PrintedTextWidth(letraCabecera, titulo)) + hueco;
        // A short caption can be narrower than its first letter with "…", so the minimums are
        // capped to keep puntos <= inicial <= cabecera.
        c.inicial = std::min(c.cabecera,
                             std::ceil(PrintedTextWidth(letraCabecera, titulo.left(1) + QStringLiteral("…"))) + hueco);
        c.puntos = std::min(c.inicial, std::ceil(PrintedTextWidth(letraCabecera, QStringLiteral("…"))) + hueco);
        columnas << c;
        campos << f;
    }
    // Measured for the columns together, so the dataset is read once and not once per column.
    const QList<double> valores = AnchosValores(campos);
    for (qsizetype i = 0; i < columnas.size(); ++i)
        columnas[i].valores = valores[i];
    return RepartirAnchos(columnas, AnchoImprimible());
}

// This and the three lookups below go by position among the visible fields and give null out of
// range or before a layout exists. The next run removes these controls, so their pointers must not
// be kept between runs.
TQRPrintable* TfGENELPRO::Cabecera(int n) const
{
    return n >= 0 && n < int(m_campos.size()) ? m_campos[n].cabecera : nullptr;
}

TQRPrintable* TfGENELPRO::Detalle(int n) const
{
    return n >= 0 && n < int(m_campos.size()) ? m_campos[n].detalle : nullptr;
}

TQRPrintable* TfGENELPRO::PieGrupo(int n) const
{
    return n >= 0 && n < int(m_campos.size()) ? m_campos[n].pieGrupo : nullptr;
}

TQRPrintable* TfGENELPRO::Totales(int n) const
{
    return n >= 0 && n < int(m_campos.size()) ? m_campos[n].totales : nullptr;
}

// Removes the controls of the fields, known by the "LB" at the start of their names; a fixed
// control of these bands must not be named that way. The list of fields is emptied with them
// because it points to the removed controls.
void TfGENELPRO::BorrarControles()
{
    for (TQRBand* b : {m_cabecera, m_detalle, m_pieGrupo, m_totales}) {
        // Gathered first, since removing a control changes the list being walked.
        std::vector<TQRPrintable*> viejos;
        for (const auto& c : b->Controls())
            if (c->Name.startsWith(QLatin1String("LB")))
                viejos.push_back(c.get());
        for (TQRPrintable* c : viejos)
            b->Remove(c);
    }
    m_campos.clear();
}

QFont TfGENELPRO::LetraValores() const
{
    return LBFont ? *LBFont : QuickReport->Font;
}

// Runs as the report starts, and its order matters: the table is opened in full before its fields
// are measured, and paper and orientation are fixed before the width is taken. The header
// positions are saved after the captions exist and before the restrictions can move them.
void TfGENELPRO::PrepararListado()
{
    TQuickRep& r = *QuickReport;
    // A keyed table is read whole in one statement rather than block by block.
    if (auto* t = dynamic_cast<TQZLTable*>(m_dataset); t && !t->Mostrar100Percent) {
        // Closed before the mode changes, so that the new opening reads the table in full.
        t->Close();
        t->Mostrar100Percent = true;
        t->Open();
    }
    if (TamanioPagina.isEmpty())
        TamanioPagina = QStringLiteral("A4");
    if (TamanioPagina == QLatin1String("A4")) {
        r.PaperWidth = 210;
        r.PaperHeight = 297;
    } else if (TamanioPagina == QLatin1String("A3")) {
        r.PaperWidth = 297;
        r.PaperHeight = 420;
    }
    const bool apaisado = r.Orientation == TPrinterOrientation::poLandscape;
    // A parameter that is missing, zero or not a number leaves the margin at its default, 10 in
    // landscape and 5 in portrait.
    const double margen = ParametroGeneralListados(QStringLiteral("MargenIzquierdoImpresora")).toDouble();
    r.LeftMargin = margen != 0 ? margen : (apaisado ? 10 : 5);
    r.RightMargin = apaisado ? 10 : 5;
    const double W = AnchoImprimible();
    // Goes before the layout because ConstruirColumnas copies the width of the company name to the
    // separators.
    ColocarCabeceraListado(W);
    if (EsFormatoFicha)
        ConstruirFicha(W);
    else
        ConstruirColumnas(W);
    // The column captions are made with the layout, after the restrictions
    // of the window the listing was asked from: they move under them too.
    if (m_memoRestricciones)
        GuardarPosicionesCabecera();
    // Raises the flag again for this run. Without the parameter, the restrictions taken from the
    // window show only while the flag raised by the constructor has not been spent.
    if (ParametroGeneralListados(QStringLiteral("ListarRestricciones")) == QLatin1String("SI"))
        ConstruirRestricciones();
    m_detalle->Enabled = !ListarSoloTotales;
    AplicarParametrosQuickReport(r);
    // The company's logo; a picture that cannot be read leaves it empty.
    if (auto* logo = dynamic_cast<TQRImage*>(m_cabecera->FindControl(QStringLiteral("TituloLogotipoEmpresa")))) {
        const QString ruta = Seam<EntornoListados>::get().PathLogoEmpresa();
        logo->Picture = ruta.isEmpty() ? QImage() : QImage(ruta);
    }
}

void TfGENELPRO::ColocarCabeceraListado(double W)
{
    // Placed again on every run: the print parameters may have moved them.
    for (const char* n : {"QRTitulo", "TituloNombreEmpresa"}) {
        m_cabecera->FindControl(QString::fromLatin1(n))->Left = 0;
        m_cabecera->FindControl(QString::fromLatin1(n))->Width = W;
    }
    m_pie->FindControl(QStringLiteral("QRNumeroPagina"))->Left = 0;
    static_cast<TQRLabel*>(m_cabecera->FindControl(QStringLiteral("TituloNombreEmpresa")))->Caption =
        NombreEmpresaListados();
    m_pie->FindControl(QStringLiteral("QRNumeroPagina"))->Width = W;
    auto* fecha = static_cast<TQRSysData*>(m_pie->FindControl(QStringLiteral("QRFechaImpreso")));
    // Wide enough for any date and time of printing in the current formats.
    fecha->Width = std::max(fecha->Width, std::ceil(fecha->WidestPrintedWidth()));
    fecha->Left = W - fecha->Width;
}

// Lays out one column per visible field: caption in the page header, value in the detail and a sum
// in both the group footer and the totals. It resets what a run as cards may have changed, such as
// the border, the separators and the page breaks.
void TfGENELPRO::ConstruirColumnas(double W)
{
    const bool conGrupos = !GroupExpression.isEmpty();
    if (conGrupos)
        m_cabeceraGrupo->Expression.SetTexto(GroupExpression);
    m_cabeceraGrupo->Enabled = m_pieGrupo->Enabled = conGrupos;
    m_totales->Enabled = !ColumnasConTotales.isEmpty();
    m_detalle->FindControl(QStringLiteral("BordeBandaDetalle"))->Enabled = false;
    m_detalle->ForceNewPage = false;
    m_cabeceraGrupo->ForceNewPage = m_totales->ForceNewPage = SepararPorPaginas;

    // The new controls reuse the names of the old ones, so these must go first.
    BorrarControles();
    const double anchoEmpresa = m_cabecera->FindControl(QStringLiteral("TituloNombreEmpresa"))->Width;
    for (const char* n : {"SeparadorCabecera", "SeparadorPieGrupo", "SeparadorTotales"}) {
        TQRPrintable* s = QuickReport->FindControl(QString::fromLatin1(n));
        s->Left = 0;
        s->Width = anchoEmpresa;
        s->Enabled = true;
    }
    QuickReport->FindControl(QStringLiteral("SeparadorCabecera"))->Enabled = ColumnasConTotales.isEmpty();
    QuickReport->FindControl(QStringLiteral("SeparadorPieGrupo"))->Enabled = !ColumnasConTotales.isEmpty();

    // The widths are looked up by Tag below, so the Tags are numbered before anything else is
    // worked out.
    AsignarTags();
    const QList<int> anchos = AnchosColumnas();
    const QFont base = LetraValores();
    double left = 0;
    for (TField* f : CamposListados()) {
        if (f->Tag == kNoVisible)
            continue;
        Campo c;
        c.campo = f;
        c.posicion = f->Tag;
        const int n = c.posicion;
        // Columns keep a gap, so that a figure at the right of one is not
        // read with the next column's first one.
        const double ancho = std::max(0, anchos.value(n) - kHuecoColumnas);
        const QString nombre = f->FieldName();

        auto* cap = m_cabecera->Add<TQRLabel>(QStringLiteral("LBCabecera%1").arg(n));
        cap->Caption = TextoCabecera(nombre);
        cap->Color = Qt::black;
        cap->FontColor = Qt::white;
        cap->Font = Letra(base, 8, true);
        cap->SetBounds(left, 79, ancho, 15);
        cap->FitWidth = true;
        c.cabecera = cap;

        if (EsImagen(f)) {
            auto* img = m_detalle->Add<TQRImage>(QStringLiteral("LBImagen%1").arg(n));
            img->SetBounds(left, 0, ancho, m_detalle->Height);
            c.detalle = img;
        } else {
            auto* det = m_detalle->Add<TQRDBText>(QStringLiteral("LBDetalle%1").arg(n));
            det->DataSet = m_dataset;
            det->DataField = nombre;
            det->Font = Letra(base, base.pointSizeF());
            det->FontColor = Qt::black;
            det->WordWrap = TieneWordWrap;
            det->AutoStretch = true;
            // Figures go to the right so that their units line up. ImprimirValor can change this
            // for each record.
            det->Alignment = EsReal(f) ? TAlignment::taRightJustify : TAlignment::taLeftJustify;
            det->SetBounds(left, 0, ancho, 15);
            det->FitWidth = true;
            c.detalle = det;
        }
        // Each column gets both sum controls, whether it is totalled or not; AntesSumas enables
        // the wanted ones when the band prints. The tops of 2 and 8 keep them below the separator
        // line of their band.
        for (auto [banda, top, destino] : {std::tuple{m_pieGrupo, 2.0, &c.pieGrupo}, std::tuple{m_totales, 8.0, &c.totales}}) {
            auto* e = banda->Add<TQRExpr>(QString::fromLatin1(banda == m_pieGrupo ? "LBPieGrupo%1" : "LBTotales%1").arg(n));
            if (EsReal(f))
                e->SetExpression(QStringLiteral("Sum(") + nombre + QStringLiteral(")"));
            e->Mask = TfGENEINIC::ReasignaPlantilla(nombre);
            e->Font = Letra(base, 8, true);
            e->FontColor = Qt::black;
            e->Alignment = TAlignment::taRightJustify;
            e->AutoStretch = true;
            e->WordWrap = TieneWordWrap;
            // The sum starts again once printed, so each group footer shows its own group and not
            // the running total.
            e->ResetAfterPrint = true;
            e->SetBounds(left, top, ancho, 15);
            e->FitWidth = true;
            *destino = e;
        }
        m_campos.push_back(c);
        left += anchos.value(n);
    }
    // Each handler holds its own copy of the entry, so it does not depend on where m_campos keeps
    // its elements, but it does need the field and the control to exist while the report prints.
    for (const Campo& c : m_campos)
        if (auto* det = dynamic_cast<TQRDBText*>(c.detalle))
            det->OnPrint = [this, c](TQRPrintable&, QString& texto) { ImprimirValor(c, texto); };
    m_listaColumnasConTotales = ColumnasConTotales.split(QLatin1Char(','));
    // A run as cards leaves the detail band as tall as a card.
    m_detalle->Height = 15;
    m_totales->Height = 17;
}

// Lays out each record as a card inside the detail band, with caption and value side by side.
// Fields go down the first card column and then on to the next. With 8 fields in 2 columns there
// are 4 lines to each, and position 5 falls in the second column (5 / 4 = 1), second line (5 % 4 =
// 1), at a top of 34.
void TfGENELPRO::ConstruirFicha(double W)
{
    for (const char* n : {"SeparadorCabecera", "SeparadorPieGrupo", "SeparadorTotales"})
        QuickReport->FindControl(QString::fromLatin1(n))->Enabled = false;
    TQRPrintable* borde = m_detalle->FindControl(QStringLiteral("BordeBandaDetalle"));
    borde->Enabled = true;
    m_detalle->ForceNewPage = SepararPorPaginas;
    m_cabeceraGrupo->ForceNewPage = m_totales->ForceNewPage = false;
    const bool conGrupos = !GroupExpression.isEmpty();
    if (conGrupos)
        m_cabeceraGrupo->Expression.SetTexto(GroupExpression);
    m_cabeceraGrupo->Enabled = conGrupos;
    // Cards carry no sums.
    m_pieGrupo->Enabled = m_totales->Enabled = false;
    BorrarControles();
    AsignarTags();

    const QList<TField*> listados = CamposListados();
    int K = 0;
    for (TField* f : listados)
        K += f->Tag != kNoVisible;
    if (K <= 0)
        K = int(listados.size());
    // Zero or a negative number of columns would break the divisions below.
    const int columnas = std::max(1, NumeroColumnasFicha);
    // At least one line per card column, whatever the number of fields.
    const int R = std::max(1, int(Redondear(double(K) / columnas)));
    const double C = W / columnas;
    const QFont base = LetraValores();
    double top = 0;
    double M = 17;
    for (TField* f : listados) {
        if (f->Tag == kNoVisible)
            continue;
        Campo c;
        c.campo = f;
        c.posicion = f->Tag;
        const int j = c.posicion;
        const double X = std::trunc(C * (j / R));
        top = j % R == 0 ? 17 : top + 17;
        auto* cap = m_detalle->Add<TQRLabel>(QStringLiteral("LBCabecera%1").arg(j));
        cap->Caption = TextoCabecera(f->FieldName());
        cap->Color = Qt::black;
        cap->FontColor = Qt::white;
        cap->Font = Letra(base, 8, true);
        // The caption takes a third of the card column and the value the other two. With C 375 the
        // caption goes from 4 to 125 and the value from 129 to 371, which leaves 4 pixels before
        // the next column.
        cap->SetBounds(X + 4, top, std::trunc(C / 3) - 4, 15);
        c.cabecera = cap;
        const double left = cap->Left + cap->Width + 4;
        const double ancho = std::trunc(2 * C / 3) - 8;
        if (EsImagen(f)) {
            auto* img = m_detalle->Add<TQRImage>(QStringLiteral("LBImagen%1").arg(j));
            img->SetBounds(left, top, ancho, 15);
            c.detalle = img;
        } else {
            auto* det = m_detalle->Add<TQRDBText>(QStringLiteral("LBDetalle%1").arg(j));
            det->DataSet = m_dataset;
            det->DataField = f->FieldName();
            det->Font = Letra(base, base.pointSizeF());
            det->FontColor = Qt::black;
            det->WordWrap = TieneWordWrap;
            det->Alignment = TAlignment::taLeftJustify;
            det->SetBounds(left, top, ancho, EsMemo(f) ? NumeroLineasMemoFicha * 15 + 2 : 17);
            c.detalle = det;
        }
        // Moves down by what the memo takes beyond a normal line. With 3 lines its box is 47 high;
        // 32 are added here and 17 by the next field, which so starts 49 below the memo's top and
        // does not touch it.
        if (EsMemo(f))
            top += NumeroLineasMemoFicha * 15 - 13;
        // Keeps the lowest top of the card columns, since memos can make one longer than another.
        // The band then adds 32 to it, for the last line and some space under it.
        M = std::max(M, top);
        m_campos.push_back(c);
    }
    for (const Campo& c : m_campos)
        if (auto* det = dynamic_cast<TQRDBText*>(c.detalle))
            det->OnPrint = [this, c](TQRPrintable&, QString& texto) { ImprimirValor(c, texto); };
    m_detalle->Height = M + 32;
    borde->SetBounds(0, 2, W - 2, m_detalle->Height - 2);
    m_listaColumnasConTotales = ColumnasConTotales.split(QLatin1Char(','));
}

// Prepares the detail controls for the current record before the band prints. The instructions
// read here are the ones ImprimirValor uses for the values of this same record.
void TfGENELPRO::AntesDetalle()
{
    // The image controls are not tied to the dataset, so their pictures are loaded by hand. Empty
    // or unreadable data gives a null image, which also clears the picture of the record before.
    for (const Campo& c : m_campos)
        if (auto* img = dynamic_cast<TQRImage*>(c.detalle))
            if (auto* blob = dynamic_cast<TBlobField*>(c.campo))
                img->Picture = QImage::fromData(blob->AsBytes());
    if (!m_tieneInstrucciones)
        return;
    const QFont base = LetraValores();
    m_listaInstrucciones = m_dataset->FieldByName(kInstrucciones)->AsString().split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    // The weight is set for each record, bold or not, so that it does not pass from one record to
    // the next.
    const bool negrita = m_listaInstrucciones.value(0).contains(QLatin1String("Negrita"));
    for (const Campo& c : m_campos)
        if (auto* det = dynamic_cast<TQRDBText*>(c.detalle))
            det->Font = Letra(base, base.pointSizeF(), negrita);
}

// Gives what follows the "=" in the first instruction line for the field, ignoring case:
// "IMPORTE=JR" gives "JR" for the field Importe. Without such a line the result is empty.
QString TfGENELPRO::Instruccion(const QString& campo) const
{
    const QString prefijo = campo + QLatin1Char('=');
    for (const QString& l : m_listaInstrucciones)
        if (l.startsWith(prefijo, Qt::CaseInsensitive))
            return l.mid(prefijo.size());
    return QString();
}

void TfGENELPRO::ImprimirValor(const Campo& c, QString& texto)
{
    TField* f = c.campo;
    try {
        FormatearValor(f, texto);
    } catch (const std::exception&) {
        return;  // the value prints as text
    }
    if (!m_tieneInstrucciones)
        return;
    // The alignment goes back to its usual value for each record before "JR" is looked for,
    // because the control is the same for the whole listing and would keep the one of an earlier
    // record.
    c.detalle->Alignment = EsFormatoFicha || !EsReal(f) ? TAlignment::taLeftJustify : TAlignment::taRightJustify;
    if (Instruccion(f->FieldName()).contains(QLatin1String("JR")))
        c.detalle->Alignment = TAlignment::taRightJustify;
}

// Serves both the group footer and the totals and tells them apart by the band's address. A sum
// prints for real fields alone, when they are named in ColumnasConTotales, in any case, or when
// that is exactly "Todas".
void TfGENELPRO::AntesSumas(TQRBand& banda)
{
    if (EsFormatoFicha)
        return;
    const bool todas = ColumnasConTotales == QLatin1String("Todas");
    for (const Campo& c : m_campos) {
        TQRPrintable* suma = &banda == m_pieGrupo ? c.pieGrupo : c.totales;
        if (!suma)
            continue;
        const bool nombrada = m_listaColumnasConTotales.contains(c.campo->FieldName(), Qt::CaseInsensitive);
        suma->Enabled = EsReal(c.campo) && (todas || nombrada);
    }
}

// Gives the texts that identify a group: caption and value of each field that is hidden but takes
// part in the grouping, since visible ones already show in their column. The expression is cut at
// "+" and a name counts bare or between single quotes, so "Provincia+Zona" with both hidden gives
// two pairs. Positions leave 4 pixels after a caption and 8 after a value, measured in bold
// because both print in bold.
std::vector<TfGENELPRO::TextoCabeceraGrupo> TfGENELPRO::TextosCabeceraGrupo() const
{
    std::vector<TextoCabeceraGrupo> r;
    if (!m_dataset)
        return r;
    const QStringList nombres = GroupExpression.split(QLatin1Char('+'));
    QFont negrita = LetraValores();
    negrita.setBold(true);
    // Spaced by the widths the texts take on paper, whatever the screen.
    double x = 0;
    for (TField* f : m_dataset->FieldList()) {
        if (f->Tag != kNoVisible)
            continue;
        const QString n = f->FieldName();
        if (!nombres.contains(n, Qt::CaseInsensitive) && !nombres.contains(QLatin1Char('\'') + n + QLatin1Char('\''), Qt::CaseInsensitive))
            continue;
        const QString etiqueta = TextoCabecera(n) + QLatin1Char(':');
        r.push_back({etiqueta, x, true});
        x += PrintedTextWidth(negrita, etiqueta) + 4;
        const QString valor = f->DisplayText();
        r.push_back({valor, x, false});
        x += PrintedTextWidth(negrita, valor) + 8;
    }
    return r;
}

void TfGENELPRO::PintarCabeceraGrupo(TQRBand& banda)
{
    // The captions and values go on the band as texts, not as a picture of
    // them: they look the same, and a copy of the page (its text, a sheet,
    // a search in the preview) keeps them.
    auto* img = static_cast<TQRImage*>(banda.FindControl(QStringLiteral("ImgCabeceraGrupo")));
    const double W = AnchoImprimible();
    img->SetBounds(0, 0, W, banda.Height);
    img->Picture = QImage();
    // The labels of the group before are still on the band and must go, or the new texts would
    // print over them.
    std::vector<TQRPrintable*> viejos;
    for (const auto& c : banda.Controls())
        if (c->Name.startsWith(QLatin1String("TextoCabeceraGrupo")))
            viejos.push_back(c.get());
    for (TQRPrintable* c : viejos)
        banda.Remove(c);
    QFont negrita = LetraValores();
    negrita.setBold(true);
    int n = 0;
    for (const TextoCabeceraGrupo& t : TextosCabeceraGrupo()) {
        // Texts that would begin past the right edge are dropped; one that begins inside and would
        // cross it is narrowed to the room left.
        if (t.x >= W)
            break;
        auto* l = banda.Add<TQRLabel>(QStringLiteral("TextoCabeceraGrupo%1").arg(n++));
        l->Caption = t.texto;
        l->Font = negrita;
        l->FontColor = t.etiqueta ? ColorTema(clNavy) : ColorTema(clWindowText);
        l->SetBounds(t.x, 4, std::min(std::ceil(PrintedTextWidth(negrita, t.texto)) + 2, W - t.x), 15);
        l->FitWidth = true;
    }
}

// ------------------------------------------------------------ the service

QString ListadoProgramableRegistros::EstructuraCopia(TDataSet* DataSet)
{
    // The keyed table needs a key: a line number that is never listed.
    QString e = QStringLiteral("Tabla Temporal\r\n/C/1/") + kLineaCopia + QStringLiteral("/ftInteger/0/*/\r\n");
    // Number 1 is the line field, so the copied ones start at 2, each on its own line with number,
    // name, type and size. A source field that already has the name of the line field is skipped,
    // since the copy cannot hold the name twice.
    int n = 2;
    for (TField* f : DataSet->FieldList())
        if (f->FieldName().compare(kLineaCopia, Qt::CaseInsensitive) != 0)
            e += QStringLiteral("/C/%1/%2/%3/%4/").arg(n++).arg(f->FieldName(), NombreTipoCampo(f->DataType())).arg(f->Size()) +
                 QStringLiteral("\r\n");
    // The primary index goes on the line number, which is unique whatever values the source
    // repeats.
    return e + QStringLiteral("/I/1/<Primary>/") + kLineaCopia;
}

// A keyed table is listed directly and a query goes through a temporary copy. Nothing happens for
// another kind of dataset or for null.
void ListadoProgramableRegistros::ListadoProgramableTabla(TDataSet* DataSet)
{
    if (auto* t = dynamic_cast<TQZLTable*>(DataSet)) {
        VentanaListadoProgramable().ListadoProgramable(t, QString(), QString(), QString());
    } else if (dynamic_cast<TQZLQuery*>(DataSet)) {
        ListadoProgramableDataSet(DataSet, QString(), QString());
    }
}

void ListadoProgramableRegistros::ListadoProgramableTablaLogica(TQZLTable* Tabla, const QString& NombreTablaAlt)
{
    TfGENECPRO& v = VentanaListadoProgramable();
    v.pbDatabase_TablaLogica->setChecked(true);
    v.ListadoProgramable(Tabla, NombreTablaAlt, QString(), QString());
}

namespace {

// The temporary copy of a dataset, dropped whatever ends the listing.
class CopiaTemporal {
public:
    // The table belongs to m_owner, which is destroyed after the destructor's body has run, so the
    // table object still exists when its data are closed and deleted there.
    CopiaTemporal()
    {
        m_owner.setObjectName(QStringLiteral("fGENECPRO"));
        tabla = new TQZLTable(&m_owner);
        tabla->setObjectName(QStringLiteral("TablaListado"));
        // Set from the start, so that PrepararListado finds the copy already in full mode and does
        // not close and open it again.
        tabla->Mostrar100Percent = true;
    }
    ~CopiaTemporal()
    {
        // A destructor must not throw, and it also runs when the table could not be created and
        // there is nothing to delete.
        try {
            tabla->Close();
            tabla->DeleteTable();
        } catch (...) {
        }
    }
    CopiaTemporal(const CopiaTemporal&) = delete;
    CopiaTemporal& operator=(const CopiaTemporal&) = delete;
    TQZLTable* tabla;

private:
    QObject m_owner;
};

}  // namespace

// Copies the records of the dataset into a temporary table and opens the designer on it. The copy
// is declared before the designer is used and so is destroyed last, which keeps the table in
// existence until the listing has ended. The caller's dataset goes back to its record when its
// bookmark can still be reached.
void ListadoProgramableRegistros::ListadoProgramableDataSet(TDataSet* DataSet, const QString& NombreTablaAlt,
                                                            const QString& TituloListado)
{
    if (!DataSet || !DataSet->Active()) {
        MensajeInformacion(QStringLiteral("No hay registros para listar"));
        return;
    }
    // A listing of exactly 1000 records starts without the question. The answer comes back in r.
    if (DataSet->RecordCount() > 1000) {
        QString r;
        MensajeConfirmacion(QStringLiteral("El informe tiene más de 1000 registros. ¿Desea continuar?"),
                            QStringLiteral("NO"), r);
        if (r == QLatin1String("NO"))
            return;
    }
    CopiaTemporal copia;
    {
        // The block ends before the designer opens, so the wait cursor and the disabled controls
        // last just for the copying, and an early return or an exception restores them too.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        struct Cursor {
            ~Cursor() { QApplication::restoreOverrideCursor(); }
        } cursor;
        // Without the main window, which creates the table, or if the creation fails, the method
        // ends here without listing.
        if (!fGENEINIC || !fGENEINIC->CreacionTablaOK(copia.tabla, EstructuraCopia(DataSet), -1) ||
            !copia.tabla->Active())
            return;
        ControlesDesactivados desactivados(DataSet);
        const TBookmark marca = DataSet->GetBookmark();
        int linea = 0;
        for (DataSet->First(); !DataSet->Eof(); DataSet->Next()) {
            try {
                copia.tabla->Append();
                duplicacion::CopiaCamposCoincidentes(DataSet, copia.tabla, QString(), QString());
                // Set after the matching fields are copied, so that none of them can replace the
                // key. The number advances even if the record then fails to post, which leaves a
                // gap but never a repeated key.
                copia.tabla->FieldByName(kLineaCopia)->SetAsInteger(++linea);
                copia.tabla->Post();
            } catch (const std::exception&) {
                // a record the copy cannot hold is left out of the listing
                if (copia.tabla->State() == dsInsert || copia.tabla->State() == dsEdit)
                    copia.tabla->Cancel();
            }
        }
        // A bookmark that can no longer be reached does not stop the listing.
        try {
            DataSet->GotoBookmark(marca);
        } catch (const std::exception&) {
        }
        copia.tabla->Close();
        copia.tabla->Open();
    }
    // The caller's title goes first, then the table named in the query's SQL, then the alternative
    // name; with none of them the title stays empty.
    QString titulo = TituloListado;
    if (titulo.isEmpty()) {
        if (auto* q = dynamic_cast<TADOQuery*>(DataSet))
            titulo = QStringLiteral("Listado programable de la tabla ") + TablaDeSentenciaSQL(q->SQL.Text());
        else if (!NombreTablaAlt.isEmpty())
            // Not the temporary copy's name, which means nothing to the user.
            titulo = QStringLiteral("Listado programable de la tabla ") + NombreTablaAlt;
    }
    // The display widths of the caller's dataset give the column proportions.
    for (TField* f : DataSet->FieldList())
        if (TField* g = copia.tabla->FindField(f->FieldName()))
            g->SetDisplayWidth(f->DisplayWidth());
    TfGENECPRO& v = VentanaListadoProgramable();
    // The copy is listed as it is: the designer may not switch to a table
    // that exists only for this listing.
    struct BotonLogico {
        QToolButton* b;
        explicit BotonLogico(QToolButton* boton) : b(boton)
        {
            b->setChecked(true);
            b->setEnabled(false);
        }
        // Runs as well when the listing ends with an exception. The button is left unchecked
        // whatever its state was before.
        ~BotonLogico()
        {
            b->setEnabled(true);
            b->setChecked(false);
        }
        BotonLogico(const BotonLogico&) = delete;
        BotonLogico& operator=(const BotonLogico&) = delete;
    } boton(v.pbDatabase_TablaLogica);
    v.ListadoProgramable(copia.tabla, NombreTablaAlt, titulo, QStringLiteral("CamposOrdenadosOFF"));
    // Closes the design while the copy still exists; the table is dropped right after, when copia
    // goes out of scope.
    v.Diseno().Cerrar();
}

// The service is static because its address is what gets installed, so it must outlive this call.
// Calling again installs the same object.
void InstalarListadoProgramable()
{
    static ListadoProgramableRegistros servicio;
    Seam<ServicioListadoProgramable>::install(&servicio);
}
