/*
 * Turns a choice of operators, dates and bono numbers into a printed, previewed or PDF report. A
 * press of the list button checks the typed ranges, has the derived window build its report form,
 * gives that form the standard set-up and then runs it. That order matters: the set-up records the
 * header labels that exist at that moment and reads the form's selection, so both must be complete
 * when it is called. The running flag belongs to the window and is raised and lowered by a guard
 * object. While it is up, a second run and the closing of the window are refused.
 */
#include "bonus/InformesBonos.h"

#include "bonus/TfPRIMMENU.h"
#include "genew/datamodule/ImpresionQR.h"
#include "genew/helpers/Letras.h"
#include "genew/helpers/Textos.h"
#include "genew/helpers/Valores.h"
#include "genew/framework/Aplicacion.h"
#include "genew/framework/Mensajes.h"
#include "genew/framework/AjustesArranque.h"
#include "genew/framework/TfGENEINIC.h"
#include "genew/records/TfGENEPREV.h"
#include "platform/report/QuickRep.h"
#include "platform/widgets/TStatusBar.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

using namespace qr;

namespace {

// Doubles as a marker: the header hook adds it only to text that does not contain it yet, so pages
// after the first do not repeat it.
const QString Encabezado = QStringLiteral("RESTRICCIONES Y OPCIONES DEL LISTADO: ");

}  // namespace

// The flag is held by reference, so it must outlive this object, as must the bar. Qt stacks
// override cursors, so the one set here needs exactly one restore, which the destructor makes.
EnListado::EnListado(bool& listando, TStatusBar* barra) : listando(listando), barra(barra)
{
    listando = true;
    Estado(QStringLiteral("Creando informe..."));
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

EnListado::~EnListado()
{
    QApplication::restoreOverrideCursor();
    Estado(QString());
    listando = false;
}

// With no main window the text goes straight to the bar, which must then not be null.
void EnListado::Estado(const QString& t)
{
    if (fGENEINIC)
        fGENEINIC->MensajeStatusBar(barra, t);
    else
        barra->SetSimpleText(t);
}

// ------------------------------------------------------------ report forms

TInformeBonos::TInformeBonos(const QString& nombre)
    : Propietario(std::make_unique<QObject>()), QuickReport(std::make_unique<TQuickRep>())
{
    Propietario->setObjectName(nombre);
    TQuickRep& r = *QuickReport;
    r.Name = nombre;
    r.PaperWidth = 210;
    r.PaperHeight = 297;
    r.TopMargin = 10;
    r.BottomMargin = 10;
    r.LeftMargin = 5;
    r.RightMargin = 5;
    r.FirstPageHeader = true;
    r.LastPageFooter = true;
    r.PrintIfEmpty = false;
    // The 10 mm are the left and right margins of 5 mm each, leaving 200 of the 210 mm.
    // ConfiguracionEstandar subtracts the same amount for the memo, so a change of margins has to
    // reach both places.
    const double ancho = r.PageSizePixels().width() - MMaPixeles(10);

    PageHeader = r.CreateBand(TQRBandType::rbPageHeader, QStringLiteral("PageHeader"));
    PageHeader->Height = 62;
    // ConfiguracionEstandar finds the logo by this name, to load its picture and to place the
    // restrictions under it.
    auto* logo = PageHeader->Add<TQRImage>(QStringLiteral("TituloLogotipoEmpresa"));
    logo->SetBounds(0, 0, 60, 40);
    auto* titulo = PageHeader->Add<TQRLabel>(QStringLiteral("QRTitulo"));
    titulo->Font = r.Font;
    titulo->Font.setPointSize(11);
    titulo->Font.setBold(true);
    titulo->Alignment = TAlignment::taCenter;
    titulo->SetBounds(0, 0, ancho, 20);
    auto* empresa = PageHeader->Add<TQRLabel>(QStringLiteral("TituloNombreEmpresa"));
    empresa->Font = r.Font;
    empresa->Font.setPointSize(9);
    empresa->Alignment = TAlignment::taCenter;
    empresa->SetBounds(0, 22, ancho, 16);

    PageFooter = r.CreateBand(TQRBandType::rbPageFooter, QStringLiteral("PageFooter"));
    PageFooter->Height = 20;
    auto* pagina = PageFooter->Add<TQRSysData>(QStringLiteral("QRNumeroPagina"));
    pagina->Data = TQRSysDataType::qrsPageNumber;
    pagina->Text = QStringLiteral("Página ");
    pagina->Font = r.Font;
    pagina->Alignment = TAlignment::taCenter;
    pagina->SetBounds(0, 4, ancho, 14);
    auto* fecha = PageFooter->Add<TQRSysData>(QStringLiteral("QRFechaImpreso"));
    fecha->Data = TQRSysDataType::qrsDateTime;
    // ConfiguracionEstandar recognises the print date by this wording when the settings ask for it
    // to be left out, so the two texts must change together.
    fecha->Text = QStringLiteral("Impreso el ");
    fecha->Font = r.Font;
    fecha->Alignment = TAlignment::taRightJustify;
    // Wide enough for any date and time of printing in the current formats.
    const double anchoFecha = std::max(200.0, std::ceil(fecha->WidestPrintedWidth()));
    fecha->SetBounds(ancho - anchoFecha, 4, anchoFecha, 14);
}

// Defined here because unique_ptr needs the complete TQuickRep to delete it, and the header only
// declares that class. Members go in reverse order of declaration, so the report is destroyed
// before Propietario, the owner of its data components.
TInformeBonos::~TInformeBonos() = default;

QFont TInformeBonos::LetraTitulos() const
{
    // Fourteen captions share a portrait page: the narrow face of the report's
    // family keeps their size and lets each print whole.
    QFont f = QuickReport->Font;
    f.setPointSizeF(6);
    f.setBold(true);
    f.setStretch(QFont::SemiCondensed);
    return f;
}

// The 3 is that one pixel plus the two of black. A caption measuring 41.2 pixels rounds up to 42
// and asks for a column of 45; its label is then 44 wide, one pixel more than the text on each
// side.
double TInformeBonos::AnchoParaTitulo(const QString& titulo) const
{
    // The caption's label is one pixel narrower than its column; a pixel of
    // black is left on each side of the text.
    return std::ceil(PrintedTextWidth(LetraTitulos(), titulo)) + 3;
}

// Both x and ancho need at least as many entries as titulos, since they are indexed by caption.
// Call it before ConfiguracionEstandar: labels added later are not in the recorded positions and
// would not move down for the restrictions memo.
void TInformeBonos::Titulos(const QStringList& titulos, const QList<double>& x, const QList<double>& ancho, double top)
{
    for (int i = 0; i < titulos.size(); ++i) {
        auto* l = PageHeader->Add<TQRLabel>(QStringLiteral("QRLabel%1").arg(i + 1));
        l->Caption = titulos[i];
        l->Font = LetraTitulos();
        l->FontColor = Qt::white;
        l->Color = Qt::black;
        l->Alignment = TAlignment::taCenter;
        l->SetBounds(x[i], top, ancho[i], 14);
    }
}

void TInformeBonos::ConfiguracionEstandar(QWidget* ventanaSeleccion)
{
    TQuickRep& r = *QuickReport;
    // Escape in the selection window raises this flag, so it is lowered here to keep an earlier
    // key press from counting against the new run.
    if (fGENEINIC)
        fGENEINIC->CancelarProceso = false;
    // Figures print with the number templates of the general parameters.
    TfGENEINIC::ReasignaPlantillaInforme(r);
    // The company's logo; a picture that cannot be read leaves it empty.
    if (auto* logo = dynamic_cast<TQRImage*>(PageHeader->FindControl(QStringLiteral("TituloLogotipoEmpresa")))) {
        logo->Picture = QImage(TfPRIMMENU::PathLogoEmpresa());
        logo->Center = logo->Stretch = true;
    }
    // Only items with the print date's wording are switched off; the page number is a TQRSysData
    // too and stays.
    if (StartupSettings().DesactivarFechaHoraEnListados)
        for (const auto& b : r.Bands())
            for (const auto& c : b->Controls())
                if (auto* s = dynamic_cast<TQRSysData*>(c.get()); s && s->Text.contains(QLatin1String("Impreso el")))
                    s->Enabled = false;
    // The steps above apply to every report, those below only when the restrictions are to print.
    // A header that already has a BeforePrint hook keeps it, which also means that a second call
    // adds no second memo.
    if (ParametroGeneralListados(QStringLiteral("ListarRestricciones")) != QLatin1String("SI") ||
        PageHeader->BeforePrint || !ventanaSeleccion || ventanaSeleccion->objectName() == QLatin1String("fGENECPRO"))
        return;
    // The height and tops before any shift. The hook computes from these on every page, so the
    // shift never accumulates.
    m_alturaCabecera = PageHeader->Height;
    m_posicionesCabecera.clear();
    for (const auto& c : PageHeader->Controls())
        if (dynamic_cast<TQRLabel*>(c.get()))
            m_posicionesCabecera.append({c->Name, c->Top});
    auto* logo = PageHeader->FindControl(QStringLiteral("TituloLogotipoEmpresa"));
    MemoRestricciones = PageHeader->Add<TQRMemo>(QStringLiteral("MemoRestriccionesListado"));
    MemoRestricciones->Font = QFont(QStringLiteral("DejaVu Sans"));
    MemoRestricciones->Font.setPointSize(8);
    MemoRestricciones->FontColor = QColor(0x80, 0, 0);  // maroon
    MemoRestricciones->WordWrap = true;
    // The memo starts 2 pixels under the logo: with the logo's height of 40 its top is 42, so the
    // title at 0 and the company name at 22 stay where they are while captions at 42 or lower
    // move.
    MemoRestricciones->SetBounds(0, (logo ? logo->Height : 0) + 2, r.PageSizePixels().width() - MMaPixeles(10), 15);
    QString texto = TextoRestriccionesVentana(ventanaSeleccion);
    // The groups come from Seleccion and not from the window, so Seleccion must be filled before
    // this call.
    if (ventanaSeleccion->findChild<QObject*>(QStringLiteral("pbRangoGruposAnalisis")) &&
        !Seleccion.GruposAnalisis.isEmpty())
        texto += DescripcionRangos(Seleccion.GruposAnalisis);
    MemoRestricciones->Lines = QStringList{texto};
    MostrarRestriccionesListado() = true;

    // The restrictions print on the first page only, under the logo; what
    // was below them moves down by the memo's height.
    PageHeader->BeforePrint = [this](TQRBand& b, bool&) {
        QString t = MemoRestricciones->Lines.join(QString());
        // The assignment inside the list also updates t, so the height below is worked out with
        // the heading included.
        if (!t.isEmpty() && !t.contains(Encabezado))
            MemoRestricciones->Lines = QStringList{t = Encabezado + t};
        const bool landscape = QuickReport->Orientation == TPrinterOrientation::poLandscape;
        // Estimates 15 pixels a line, at 150 characters a line in portrait and 240 in landscape,
        // with integer division. In portrait 320 characters give 320 / 150 + 1 = 3 lines, 45
        // pixels; a text of a single line is raised to 30.
        double alto = 15.0 * (t.size() / (landscape ? 240 : 150) + 1);
        if (alto <= 15)
            alto = 30;
        MemoRestricciones->Height = alto;
        const bool mostrar = MostrarRestriccionesListado() && !t.isEmpty();
        MemoRestricciones->Enabled = mostrar;
        // With a base height of 62 and a memo of 45 the first header is 107 high, and later ones
        // return to 62 because mostrar is then false.
        b.Height = m_alturaCabecera + (mostrar ? alto : 0);
        for (const auto& [nombre, top] : m_posicionesCabecera)
            if (TQRPrintable* c = b.FindControl(nombre))
                c->Top = top + (mostrar && top >= MemoRestricciones->Top ? alto : 0);
        // Lowered last, after this page has used it, so the following headers print without the
        // memo.
        MostrarRestriccionesListado() = false;
    };
}

// Nothing is output unless Prepare succeeds. A PDF path takes precedence over the preview, and a
// preview counts as done once shown, whatever the user does in it.
bool TInformeBonos::Ejecutar(bool previa, const QString& pdf)
{
    if (!QuickReport->Prepare())
        return false;
    if (!pdf.isEmpty())
        return ExportarQR(*QuickReport, pdf);
    if (previa) {
        MostrarPrevisualizacion(*QuickReport);
        return true;
    }
    return ImprimirQR(*QuickReport);
}

// -------------------------------------------------------- selection window

TfSeleccionBonos::TfSeleccionBonos(const QString& nombre, const QString& titulo, QWidget* parent) : QWidget(parent)
{
    setObjectName(nombre);
    setWindowTitle(titulo);
    auto* layout = new QVBoxLayout(this);
    auto* datos = new QGridLayout;
    auto edit = [this](const char* n, int maximo, const QString& texto) {
        auto* e = new QLineEdit(texto, this);
        e->setObjectName(QString::fromLatin1(n));
        e->setMaxLength(maximo);
        return e;
    };
    // The length limits match the widest defaults, 9999 and 999999999; nine digits also fit a
    // 32-bit int.
    DesdeOperario = edit("DesdeOperario", 4, QStringLiteral("0"));
    HastaOperario = edit("HastaOperario", 4, QStringLiteral("9999"));
    int ano = 0, mes = 0, dia = 0;
    DecodeDate(Date(), ano, mes, dia);
    // The dates default to the current month so far: on the 15th of March the range starts at 1/3
    // of that year and ends on the 15th.
    DesdeFecha = edit("DesdeFecha", 10, QStringLiteral("1/") + QString::number(mes) + QStringLiteral("/") +
                                            QString::number(ano));
    HastaFecha = edit("HastaFecha", 10, DateToStr(Date()));
    DesdeBono = edit("DesdeBono", 9, QStringLiteral("0"));
    HastaBono = edit("HastaBono", 9, QStringLiteral("999999999"));
    int fila = 0;
    for (auto [etiqueta, desde, hasta] : {std::tuple{"Desde Operario", DesdeOperario, HastaOperario},
                                          std::tuple{"Desde Fecha", DesdeFecha, HastaFecha},
                                          std::tuple{"Desde Bono", DesdeBono, HastaBono}}) {
        datos->addWidget(new QLabel(QString::fromUtf8(etiqueta), this), fila, 0);
        datos->addWidget(desde, fila, 1);
        datos->addWidget(new QLabel(QStringLiteral("Hasta"), this), fila, 2);
        datos->addWidget(hasta, fila, 3);
        ++fila;
    }
    layout->addLayout(datos);
    m_panelOpciones = new QWidget(this);
    new QVBoxLayout(m_panelOpciones);
    m_panelOpciones->layout()->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_panelOpciones);
    VisualizacionPrevia = new QCheckBox(QStringLiteral("Visualización Previa"), this);
    VisualizacionPrevia->setObjectName(QStringLiteral("VisualizacionPrevia"));
    VisualizacionPrevia->setChecked(true);
    layout->addWidget(VisualizacionPrevia);
    auto* panel = new QHBoxLayout;
    panel->addStretch();
    pbListar = new QPushButton(QStringLiteral("&Listar"), this);
    pbListar->setObjectName(QStringLiteral("pbListar"));
    pbSalir = new QPushButton(QStringLiteral("&Salir"), this);
    pbSalir->setObjectName(QStringLiteral("pbSalir"));
    panel->addWidget(pbListar);
    panel->addWidget(pbSalir);
    layout->addLayout(panel);
    StatusBar1 = new TStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->SetSimplePanel(true);
    layout->addWidget(StatusBar1);
    connect(pbListar, &QPushButton::clicked, this, &TfSeleccionBonos::pbListarClick);
    connect(pbSalir, &QPushButton::clicked, this, &TfSeleccionBonos::pbSalirClick);
}

bool TfSeleccionBonos::ValidacionDatosOK()
{
    return ValidarEntero(DesdeOperario->text(), QStringLiteral("Desde Operario")) &&
           ValidarEntero(HastaOperario->text(), QStringLiteral("Hasta Operario")) &&
           ValidarFecha(DesdeFecha->text(), QStringLiteral("Desde Fecha")) &&
           ValidarFecha(HastaFecha->text(), QStringLiteral("Hasta Fecha")) &&
           ValidarEntero(DesdeBono->text(), QStringLiteral("Desde Bono")) &&
           ValidarEntero(HastaBono->text(), QStringLiteral("Hasta Bono"));
}

// Fills only the six range texts; SepararEnPaginas and GruposAnalisis keep their defaults, for a
// derived window to set.
SeleccionInformeBonos TfSeleccionBonos::Valores() const
{
    SeleccionInformeBonos s;
    s.DesdeOperario = DesdeOperario->text().trimmed();
    s.HastaOperario = HastaOperario->text().trimmed();
    s.DesdeFecha = DesdeFecha->text().trimmed();
    s.HastaFecha = HastaFecha->text().trimmed();
    s.DesdeBono = DesdeBono->text().trimmed();
    s.HastaBono = HastaBono->text().trimmed();
    return s;
}

void TfSeleccionBonos::pbListarClick()
{
    if (m_listando || !ValidacionDatosOK())
        return;
    // Declared outside the try, so the flag is still up while an exception is being handled.
    EnListado guarda(m_listando, StatusBar1);
    // Cleared first, so that a run ended by an exception reports nothing printed.
    m_impreso = false;
    try {
        std::unique_ptr<TInformeBonos> informe = CrearInforme();
        informe->ConfiguracionEstandar(this);
        m_impreso = informe->Ejecutar(VisualizacionPrevia->isChecked(), ArchivoPDF);
    } catch (const std::exception& e) {
        ManejarExcepcion(this, e);
    }
}

// Inside an MDI area the frame around this widget is what has to close. QMdiSubWindow closes its
// widget first, so closeEvent can still refuse.
void TfSeleccionBonos::pbSalirClick()
{
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->close();
    else
        close();
}

void TfSeleccionBonos::keyPressEvent(QKeyEvent* e)
{
    // Enter moves to the next field, as Tab does, and goes no further.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        focusNextChild();
        return;
    }
    if (fGENEINIC && e->key() == Qt::Key_Escape)
        fGENEINIC->CancelarProceso = true;
    QWidget::keyPressEvent(e);
}

void TfSeleccionBonos::closeEvent(QCloseEvent* e)
{
    // During a run pbListarClick is still on the stack and its guard refers to this window's flag
    // and status bar, which must not be destroyed under it.
    if (m_listando) {
        e->ignore();
        return;
    }
    QWidget::closeEvent(e);
}
