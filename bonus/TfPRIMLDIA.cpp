/*
 * Prints the bonos of a selection grouped by operator and, within each operator, by date, with
 * sums at the foot of both groups. The selection window creates the report and hands it the chosen
 * ranges; the report's constructor lays out the bands from the Columnas table, and the query is
 * opened only when printing starts. One list of measured widths places captions, details and sums,
 * so they stay aligned. The grouping depends on the ORDER BY of Sentencia, which has to match the
 * nesting of the group bands.
 */
#include "bonus/TfPRIMLDIA.h"

#include "components/QZLQuery.h"
#include "genew/datamodule/ImpresionQR.h"
#include "genew/datamodule/SentenciasSQL.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/helpers/TextosSQL.h"
#include "genew/framework/Mensajes.h"
#include "platform/data/Fields.h"
#include "platform/report/QuickRep.h"

#include <QCheckBox>
#include <QLayout>
#include <algorithm>
#include <cmath>

using namespace qr;

// Last selection window created; its destructor resets it unless a newer window has taken its
// place.
TfPRIMLDIA* fPRIMLDIA = nullptr;

namespace {

// One printed column. The captions are read as UTF-8 because some carry accents; the field names
// and masks are plain Latin-1.
struct Columna {
    const char* titulo;
    const char* campo;
    // Least width: the constructor may widen it but does not narrow it.
    double ancho;
    // Also decides the alignment: a mask starting with '#' is a figure and goes to the right,
    // while an empty or time mask goes to the left.
    const char* mascara;
};
// Left to right under the captions; T.Previsto is followed by its unit.
const Columna Columnas[] = {
    {"N.Bono", "NumeroBono", 50, ""},
    {"H.Inicio", "Hora", 48, "hh:nn:ss"},
    {"H.Final", "HoraFinal", 48, "hh:nn:ss"},
    {"Tipo Trabajo", "TipoTrabajo", 80, ""},
    // Up to three decimals with the 0 before them: planned times are often
    // hundredths or thousandths of an hour. None stays blank.
    {"T.Previsto", "TiempoPrevisto", 70, "#,##0.###;-#,##0.###;#"},
    {"Cantidad", "Cantidad", 50, "#,###.##"},
    {"Tiempo", "Tiempo", 45, "#,###.##"},
    {"Actividad", "Actividad", 45, "#,###.##"},
    {"Puntos", "Puntos", 50, "#,###.##"},
    {"Importe", "Importe", 50, "#,###.##"},
    {"T.Acumulado", "TiempoAcumulado", 55, "#,###.##"},
    {"A.Móvil", "ActividadMovil", 45, "#,###.##"},
    {"P.Acumulados", "PuntosAcumulados", 60, "#,###.##"},
    {"I.Acumulado", "ImporteAcumulado", 60, "#,###.##"},
};

// Fourteen columns share a portrait page: the narrow face of the report's
// family lets a time, a thousand and its decimals print whole in them.
QFont LetraDia(const TQuickRep& r, double puntos, bool negrita = false)
{
    // Starts from a copy of the report's font, so family and other traits follow it and only size,
    // weight and width differ.
    QFont f = r.Font;
    f.setPointSizeF(puntos);
    f.setBold(negrita);
    f.setStretch(QFont::SemiCondensed);
    return f;
}

}  // namespace

TfPMQRLDIA::TfPMQRLDIA() : TInformeBonos(QStringLiteral("fPMQRLDIA"))
{
    Bono = new TQZLQuery(Propietario.get());
    TQuickRep& r = *QuickReport;
    Bono->setObjectName(QStringLiteral("Bono"));
    r.DataSet = Bono;
    // The name under which the expressions below reach the query, as in "Bono.Fecha" or
    // "Sum(Bono.Tiempo)".
    r.AddDataSet(QStringLiteral("Bono"), Bono);
    // Each column as drawn, or wider when its caption or a full time would
    // not print whole in it with the fonts the page is printed in.
    QList<double> anchos;
    // Widths are settled before any band is built, since captions, details and footers all take
    // them from anchos.
    for (const Columna& c : Columnas) {
        double a = std::max(c.ancho, AnchoParaTitulo(QString::fromUtf8(c.titulo)));
        // Measured with the 6.5 point font of the detail line, rounded up, plus 2 because
        // SetBounds below takes 2 off each cell. Using another size there would make this measure
        // wrong.
        if (QLatin1String(c.mascara) == QLatin1String("hh:nn:ss"))
            a = std::max(a, std::ceil(PrintedTextWidth(LetraDia(r, 6.5), QStringLiteral("23:59:59"))) + 2);
        anchos << a;
    }
    QStringList titulos;
    QList<double> x, ancho;
    double pos = 0;
    for (int i = 0; i < anchos.size(); ++i) {
        titulos << QString::fromUtf8(Columnas[i].titulo);
        x << pos;
        // One unit is left free between captions. A first column of 50 gives x 0 and width 49, and
        // the second caption starts at 50.
        ancho << anchos[i] - 1;
        pos += anchos[i];
    }
    Titulos(titulos, x, ancho, 44);

    // The operator header is created before the date header, so it is the outer group. A change of
    // CodigoOperario opens a new one.
    BandaCabeceraPrefijo = r.CreateBand(TQRBandType::rbGroupHeader, QStringLiteral("BandaCabeceraPrefijo"));
    BandaCabeceraPrefijo->Expression.SetTexto(QStringLiteral("Bono.CodigoOperario"));
    BandaCabeceraPrefijo->Height = 18;
    auto* op = BandaCabeceraPrefijo->Add<TQRLabel>(QStringLiteral("QRLabelOperario"));
    op->Caption = QStringLiteral("Operario:");
    op->Font = LetraDia(r, 8, true);
    op->SetBounds(0, 2, 60, 14);
    QRDescripcionGrupoPrefijo = BandaCabeceraPrefijo->Add<TQRLabel>(QStringLiteral("QRDescripcionGrupoPrefijo"));
    QRDescripcionGrupoPrefijo->Font = LetraDia(r, 8, true);
    QRDescripcionGrupoPrefijo->SetBounds(62, 2, 400, 14);
    // Runs for each operator header and looks the name up with its own statement. The local r is
    // the result of that statement and hides the report of the same name outside the lambda.
    BandaCabeceraPrefijo->BeforePrint = [this](TQRBand&, bool&) {
        const QString codigo = Bono->FieldByName(QStringLiteral("CodigoOperario"))->AsString();
        // The name as stored, line breaks and all; a failing statement stops
        // the report with its error.
        const db::Result r = bd::Filas(QStringLiteral("SELECT Nombre FROM OPERARIO WHERE Codigo = ") +
                                           QString::number(Bono->FieldByName(QStringLiteral("CodigoOperario"))->AsInteger()),
                                       {}, QStringLiteral("Database"));
        // An operator without a row in OPERARIO still gets a heading, with the code alone.
        // Otherwise it reads code, dash, name.
        QRDescripcionGrupoPrefijo->Caption =
            r.rows.isEmpty() ? codigo : codigo + QStringLiteral(" - ") + bd::TextoDe(r.rows.first().value(0));
    };

    BandaCabecera = r.CreateBand(TQRBandType::rbGroupHeader, QStringLiteral("BandaCabecera"));
    BandaCabecera->Expression.SetTexto(QStringLiteral("Bono.Fecha"));
    BandaCabecera->Height = 16;
    auto* fe = BandaCabecera->Add<TQRLabel>(QStringLiteral("QRLabelFecha"));
    fe->Caption = QStringLiteral("Fecha:");
    fe->Font = LetraDia(r, 7.5, true);
    fe->SetBounds(20, 1, 40, 14);
    QRDescripcionGrupo = BandaCabecera->Add<TQRLabel>(QStringLiteral("QRDescripcionGrupo"));
    QRDescripcionGrupo->Font = LetraDia(r, 7.5, true);
    QRDescripcionGrupo->SetBounds(62, 1, 200, 14);
    BandaCabecera->BeforePrint = [this](TQRBand&, bool&) {
        QRDescripcionGrupo->Caption = Bono->FieldByName(QStringLiteral("Fecha"))->AsString();
    };

    BandaDetalle = r.CreateBand(TQRBandType::rbDetail, QStringLiteral("BandaDetalle"));
    BandaDetalle->Height = 14;
    BandaDetalle->Color = QColor(0xC0, 0xC0, 0xC0);
    pos = 0;
    for (int i = 0; i < anchos.size(); ++i) {
        // A copy of the table entry that takes the measured width; the shared table stays
        // unchanged.
        Columna c = Columnas[i];
        c.ancho = anchos[i];
        const bool conUnidad = QLatin1String(c.campo) == QLatin1String("TiempoPrevisto");
        auto* d = BandaDetalle->Add<TQRDBText>(QLatin1String("QRDB") + QLatin1String(c.campo));
        d->DataField = QString::fromLatin1(c.campo);
        d->Mask = QString::fromLatin1(c.mascara);
        d->Font = LetraDia(r, 6.5);
        // Looks at the first character only. For an empty mask that is the terminating zero, so
        // the text goes to the left.
        d->Alignment = *c.mascara == '#' ? TAlignment::taRightJustify : TAlignment::taLeftJustify;
        // The planned time gives up 25 units to its unit of time. At a width of 70 the figure
        // takes 70 - 25 - 2 = 43 units from pos, and the unit begins at pos + 46 and ends with the
        // column at pos + 70.
        d->SetBounds(pos, 1, (conUnidad ? c.ancho - 25 : c.ancho) - 2, 12);
        // The page has no room left to widen the work type for "Parada No
        // Imputable": a longer type goes on to a second line of the bono.
        if (QLatin1String(c.campo) == QLatin1String("TipoTrabajo"))
            d->WordWrap = d->AutoStretch = true;
        if (conUnidad) {
            auto* u = BandaDetalle->Add<TQRDBText>(QStringLiteral("QRDBUnidadTiempo"));
            u->DataField = QStringLiteral("UnidadTiempo");
            u->Font = LetraDia(r, 5.5);
            u->SetBounds(pos + c.ancho - 24, 1, 24, 12);
        }
        pos += c.ancho;
    }

    // The day's subtotal and the operator's total: the same four sums.
    auto pie = [&](const QString& nombre, const QString& texto, TQRShapeType linea) {
        TQRBand* b = r.CreateBand(TQRBandType::rbGroupFooter, nombre);
        b->Height = 22;
        auto* l = b->Add<TQRLabel>(nombre + QStringLiteral("Texto"));
        l->Caption = texto;
        l->Font = LetraDia(r, 7.5, true);
        l->SetBounds(20, 6, 150, 14);
        auto* s = b->Add<TQRShape>(nombre + QStringLiteral("Linea"));
        s->Shape = linea;
        // Under the columns from "Cantidad" to the last.
        double inicio = 0, total = 0;
        // One pass finds where "Cantidad" begins and how wide the whole line is. If no column was
        // widened, that is 50 + 48 + 48 + 80 + 70 = 296 of 756, so the rule starts at 296 and is
        // 460 wide.
        for (int i = 0; i < anchos.size(); ++i) {
            if (QLatin1String(Columnas[i].campo) == QLatin1String("Cantidad"))
                inicio = total;
            total += anchos[i];
        }
        s->SetBounds(inicio, 0, total - inicio, 6);
        double x0 = 0;
        // Walks every column to keep x0 in step, but places a sum only under the four that are
        // added up. Activities and running totals are left out.
        for (int i = 0; i < anchos.size(); ++i) {
            Columna c = Columnas[i];
            c.ancho = anchos[i];
            const QString campo = QString::fromLatin1(c.campo);
            if (campo == QLatin1String("Cantidad") || campo == QLatin1String("Tiempo") ||
                campo == QLatin1String("Puntos") || campo == QLatin1String("Importe")) {
                auto* e = b->Add<TQRExpr>(nombre + campo);
                e->SetExpression(QStringLiteral("Sum(Bono.") + campo + QStringLiteral(")"));
                e->Mask = QStringLiteral("#,###.##");
                // Starts the sum again once printed, otherwise the second day would include the
                // first. Each footer has its own expressions, so clearing the day's sums does not
                // touch those of the operator.
                e->ResetAfterPrint = true;
                e->Font = LetraDia(r, 6.5, true);
                e->Alignment = TAlignment::taRightJustify;
                e->SetBounds(x0, 7, c.ancho - 2, 12);
            }
            x0 += c.ancho;
        }
        return b;
    };
    BandaPie = pie(QStringLiteral("BandaPie"), QStringLiteral("Subtotal : "), TQRShapeType::qrsHorLine);
    BandaPiePrefijo =
        pie(QStringLiteral("BandaPiePrefijo"), QStringLiteral("Total del Operario: "), TQRShapeType::qrsDoubleHorLine);
    // Pairs each header with its footer: the date with the subtotal, the operator with the total.
    // Swapped, the sums would be printed at the wrong group change.
    BandaCabecera->FooterBand = BandaPie;
    BandaCabeceraPrefijo->FooterBand = BandaPiePrefijo;

    r.BeforePrint = [this](TQuickRep&, bool& imprimir) { QuickReportBeforePrint(imprimir); };
}

TfPMQRLDIA::~TfPMQRLDIA() = default;

// Joins the three ranges with AND, so a bono must lie in all of them. Operator and date come first
// in the order because a group breaks whenever its value changes; unsorted rows would split one
// day into several groups. Hora and then NumeroBono fix the order within the day.
QString TfPMQRLDIA::Sentencia(const SeleccionInformeBonos& s)
{
    return QStringLiteral("SELECT * FROM BONO WHERE ") +
           CondicionRangoSQL(QStringLiteral("CodigoOperario"), s.DesdeOperario, s.HastaOperario,
                             QStringLiteral("ftInteger")) +
           QStringLiteral(" AND ") +
           CondicionRangoSQL(QStringLiteral("Fecha"), s.DesdeFecha, s.HastaFecha, QStringLiteral("ftDate")) +
           QStringLiteral(" AND ") +
           CondicionRangoSQL(QStringLiteral("NumeroBono"), s.DesdeBono, s.HastaBono, QStringLiteral("ftInteger")) +
           QStringLiteral(" ") + QStringLiteral("ORDER BY CodigoOperario, Fecha, Hora, NumeroBono");
}

// Prepares each printing: company name, title, query and page breaks. Setting PrintReport to false
// cancels it.
void TfPMQRLDIA::QuickReportBeforePrint(bool& PrintReport)
{
    TQuickRep& r = *QuickReport;
    static_cast<TQRLabel*>(PageHeader->FindControl(QStringLiteral("TituloNombreEmpresa")))->Caption =
        NombreEmpresaListados();
    // The typed text is converted to a date and back, so the title shows the dates in the usual
    // format however they were entered.
    const QString desde = DateTimeToStr(StrToDate(Seleccion.DesdeFecha));
    const QString hasta = DateTimeToStr(StrToDate(Seleccion.HastaFecha));
    r.ReportTitle = QStringLiteral("Informe de Bonos por Día (") + desde + QStringLiteral(" - ") + hasta +
                    QStringLiteral(")");
    static_cast<TQRLabel*>(PageHeader->FindControl(QStringLiteral("QRTitulo")))->Caption = r.ReportTitle;
    // Closed first, because the statement is replaced and a second printing of the same report
    // would find the query open.
    Bono->Close();
    Bono->SetDatabaseName(QString());
    Bono->SQL.SetText(Sentencia(Seleccion));
    bool abierta = false;
    try {
        abierta = TModuloDatos::EjecutarQuery(Bono, QStringLiteral("Open"));
    } catch (const std::exception&) {
        abierta = false;
    }
    // A failed opening, a query left inactive and an empty result all end here, with the same
    // message and nothing printed.
    if (!abierta || !Bono->Active() || Bono->IsEmpty()) {
        MensajeInformacion(QStringLiteral("No existen datos para listar"));
        PrintReport = false;
        return;
    }
    // Set here and not in the constructor, because Seleccion is filled in after the report has
    // been built.
    BandaCabeceraPrefijo->ForceNewPage = Seleccion.SepararEnPaginas;
}

TfPRIMLDIA::TfPRIMLDIA(QWidget* parent)
    : TfSeleccionBonos(QStringLiteral("fPRIMLDIA"), QStringLiteral("Informe de Bonos por Día"), parent)
{
    fPRIMLDIA = this;
    SepararEnPaginas = new QCheckBox(QStringLiteral("Separar en Páginas"), m_panelOpciones);
    SepararEnPaginas->setObjectName(QStringLiteral("SepararEnPaginas"));
    m_panelOpciones->layout()->addWidget(SepararEnPaginas);
    // The new box goes before the preview box in the tab order.
    setTabOrder(HastaBono, SepararEnPaginas);
    setTabOrder(SepararEnPaginas, VisualizacionPrevia);
}

TfPRIMLDIA::~TfPRIMLDIA()
{
    // Leaves the global alone when it already names another window.
    if (fPRIMLDIA == this)
        fPRIMLDIA = nullptr;
}

// Builds a new report for each call and hands over its ownership. Valores replaces the whole
// selection, so the page option has to be set after it or it would be overwritten.
std::unique_ptr<TInformeBonos> TfPRIMLDIA::CrearInforme()
{
    auto informe = std::make_unique<TfPMQRLDIA>();
    informe->Seleccion = Valores();
    informe->Seleccion.SepararEnPaginas = SepararEnPaginas->isChecked();
    return informe;
}
