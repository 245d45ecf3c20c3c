#include "genew/records/TfGENELPRO.h"

#include "genew/datamodule/ImpresionQR.h"
#include "genew/datamodule/helpers/Letters.h"
#include "genew/framework/MessageWrappers.h"
#include "genew/framework/TfGENEINIC.h"
#include "genew/records/TfGENEPREV.h"
#include "platform/core/Numbers.h"
#include "platform/core/Seam.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/report/QuickRep.h"

#include <cmath>

using namespace qr;

namespace {

bool EsReal(const TField* f)
{
    return f->DataType() == ftFloat || f->DataType() == ftBCD || f->DataType() == ftCurrency;
}

QFont Letra(const TQuickRep& r, double puntos, bool negrita = false)
{
    QFont f = r.Font;
    f.setPointSizeF(puntos);
    f.setBold(negrita);
    return f;
}

}  // namespace

TfGENELPRO::TfGENELPRO() : QuickReport(std::make_unique<TQuickRep>())
{
    TQuickRep& r = *QuickReport;
    r.Name = QStringLiteral("fGENELPRO");
    m_cabecera = r.CreateBand(TQRBandType::rbPageHeader, QStringLiteral("PageHeader"));
    m_cabecera->Height = 96;
    auto* titulo = m_cabecera->Add<TQRLabel>(QStringLiteral("QRTitulo"));
    titulo->Font = Letra(r, 11, true);
    titulo->Alignment = TAlignment::taCenter;
    titulo->SetBounds(0, 8, 750, 20);
    auto* empresa = m_cabecera->Add<TQRLabel>(QStringLiteral("TituloNombreEmpresa"));
    empresa->Font = Letra(r, 9);
    empresa->Alignment = TAlignment::taCenter;
    empresa->SetBounds(0, 32, 750, 16);
    m_detalle = r.CreateBand(TQRBandType::rbDetail, QStringLiteral("BandaDetalle"));
    m_totales = r.CreateBand(TQRBandType::rbSummary, QStringLiteral("BandaTotales"));
    m_pie = r.CreateBand(TQRBandType::rbPageFooter, QStringLiteral("PageFooter"));
    m_pie->Height = 20;
    auto* pagina = m_pie->Add<TQRSysData>(QStringLiteral("QRNumeroPagina"));
    pagina->Data = TQRSysDataType::qrsPageNumber;
    pagina->Text = QStringLiteral("Página ");
    pagina->Font = Letra(r, 8);
    pagina->Alignment = TAlignment::taCenter;
    auto* fecha = m_pie->Add<TQRSysData>(QStringLiteral("QRFechaImpreso"));
    fecha->Data = TQRSysDataType::qrsDateTime;
    fecha->Text = QStringLiteral("Impreso el ");
    fecha->Font = Letra(r, 8);
    fecha->Alignment = TAlignment::taRightJustify;
    r.BeforePrint = [this](TQuickRep&, bool&) { ConstruirColumnas(); };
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

double TfGENELPRO::AnchoImprimible() const
{
    const bool a4 = TamanioPagina.isEmpty() || TamanioPagina == QLatin1String("A4");
    if (Apaisado)
        return a4 ? 1047 : 1511;
    return a4 ? 750 : 1047;
}

QList<int> TfGENELPRO::AnchosColumnas() const
{
    QList<double> bruto;
    const QStringList formato = FormatoColumnas.split(QLatin1Char(','));
    int posicion = 0;
    for (int i = 0; m_dataset && i < m_dataset->FieldCount(); ++i) {
        TField* f = m_dataset->Fields(i);
        if (f->Tag == 999 || (!CamposNoVisibles.isEmpty() && CamposNoVisibles.contains(f->FieldName())))
            continue;
        bruto << (FormatoColumnas.isEmpty() ? f->DisplayWidth() : formato.value(posicion).trimmed().toDouble());
        ++posicion;
    }
    double suma = 0;
    for (double b : bruto)
        suma += b;
    QList<int> r;
    for (double b : bruto)
        r << (suma > 0 ? int(std::trunc(b * AnchoImprimible() / suma)) : 0);
    return r;
}

void TfGENELPRO::ConstruirColumnas()
{
    TQuickRep& r = *QuickReport;
    r.PaperWidth = 210;
    r.PaperHeight = TamanioPagina == QLatin1String("A3") ? 420 : 297;
    if (TamanioPagina == QLatin1String("A3"))
        r.PaperWidth = 297;
    r.Orientation = Apaisado ? TPrinterOrientation::poLandscape : TPrinterOrientation::poPortrait;
    const double margen = ParametroGeneralListados(QStringLiteral("MargenIzquierdoImpresora")).toDouble();
    r.LeftMargin = margen != 0 ? margen : (Apaisado ? 10 : 5);
    r.RightMargin = Apaisado ? 10 : 5;
    r.TopMargin = r.BottomMargin = 10;
    const double W = AnchoImprimible();
    for (const char* n : {"QRTitulo", "TituloNombreEmpresa"})
        m_cabecera->FindControl(QString::fromLatin1(n))->Width = W;
    static_cast<TQRLabel*>(m_cabecera->FindControl(QStringLiteral("TituloNombreEmpresa")))->Caption =
        NombreEmpresaListados();
    m_pie->FindControl(QStringLiteral("QRNumeroPagina"))->SetBounds(0, 4, W, 14);
    m_pie->FindControl(QStringLiteral("QRFechaImpreso"))->SetBounds(W - 200, 4, 200, 14);

    // Controls of an earlier run go.
    for (TQRBand* b : {m_cabecera, m_detalle, m_totales}) {
        std::vector<TQRPrintable*> viejos;
        for (const auto& c : b->Controls())
            if (c->Name.startsWith(QLatin1String("LB")))
                viejos.push_back(c.get());
        for (TQRPrintable* c : viejos)
            b->Remove(c);
    }
    m_detalle->Height = 15;
    m_totales->Height = 17;
    m_totales->Enabled = !ColumnasConTotales.isEmpty();
    m_detalle->Enabled = !ListarSoloTotales;
    if (!m_dataset)
        return;
    const QList<int> anchos = AnchosColumnas();
    const QStringList conTotales = ColumnasConTotales.split(QLatin1Char(','));
    int n = 0;
    double left = 0;
    for (int i = 0; i < m_dataset->FieldCount(); ++i) {
        TField* f = m_dataset->Fields(i);
        if (f->Tag == 999 || (!CamposNoVisibles.isEmpty() && CamposNoVisibles.contains(f->FieldName())))
            continue;
        const double ancho = std::max(0, anchos.value(n) - 2);
        const QString nombre = f->FieldName();
        auto* cap = m_cabecera->Add<TQRLabel>(QStringLiteral("LBCabecera%1").arg(n));
        cap->Caption = nombre.contains(QLatin1Char(' ')) ? nombre : AbreviarTexto(nombre, 1);
        cap->Color = Qt::black;
        cap->FontColor = Qt::white;
        cap->Font = Letra(r, 8, true);
        cap->SetBounds(left, 79, ancho, 15);
        auto* det = m_detalle->Add<TQRDBText>(QStringLiteral("LBDetalle%1").arg(n));
        det->DataField = nombre;
        det->Font = Letra(r, 8);
        det->WordWrap = TieneWordWrap;
        det->AutoStretch = true;
        det->Alignment = EsReal(f) ? TAlignment::taRightJustify : TAlignment::taLeftJustify;
        det->SetBounds(left, 0, ancho, 15);
        if (EsReal(f)) {
            det->Mask = TfGENEINIC::ReasignaPlantilla(nombre);
        } else if (f->DataType() == ftDateTime || f->DataType() == ftDate || f->DataType() == ftTime) {
            det->OnPrint = [f, nombre](TQRPrintable&, QString& texto) {
                if (f->IsNull() || f->AsFloat() == 0)
                    texto.clear();
                else if (nombre.toUpper().contains(QLatin1String("HORA")))
                    texto = FormatDateTime(QStringLiteral("hh:nn:ss"), f->AsDateTime());
            };
        }
        if (EsReal(f) && (ColumnasConTotales == QLatin1String("Todas") || conTotales.contains(nombre))) {
            auto* t = m_totales->Add<TQRExpr>(QStringLiteral("LBTotales%1").arg(n));
            t->SetExpression(QStringLiteral("Sum(") + nombre + QStringLiteral(")"));
            t->Mask = TfGENEINIC::ReasignaPlantilla(nombre);
            t->Font = Letra(r, 8, true);
            t->Alignment = TAlignment::taRightJustify;
            t->SetBounds(left, 8, ancho, 15);
        }
        left += anchos.value(n);
        ++n;
    }
}

void ListadoProgramableRegistros::ListadoProgramableDataSet(TDataSet* DataSet, const QString& NombreTablaAlt,
                                                            const QString& TituloListado)
{
    if (!DataSet || !DataSet->Active()) {
        MensajeInformacion(QStringLiteral("No hay registros para listar"));
        return;
    }
    if (DataSet->RecordCount() > 1000) {
        QString r;
        MensajeConfirmacion(QStringLiteral("El informe tiene más de 1000 registros. ¿Desea continuar?"),
                            QStringLiteral("NO"), r);
        if (r == QLatin1String("NO"))
            return;
    }
    TfGENELPRO listado;
    listado.SetDataSet(DataSet);
    listado.SetTitulo(TituloListado.isEmpty() ? QStringLiteral("Listado programable de la tabla ") + NombreTablaAlt
                                              : TituloListado);
    if (!listado.QuickReport->Prepare()) {
        MensajeInformacion(QStringLiteral("No hay registros para listar"));
        return;
    }
    if (!ArchivoPDF.isEmpty())
        ExportarQR(*listado.QuickReport, ArchivoPDF);
    else
        MostrarPrevisualizacion(*listado.QuickReport);
}

void InstalarListadoProgramable()
{
    static ListadoProgramableRegistros servicio;
    Seam<ServicioListadoProgramable>::install(&servicio);
}
