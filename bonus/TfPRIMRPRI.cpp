/*
 * Prints a summary of bonuses with one line per operator and a line of totals. TfPRIMRPRI collects
 * the ranges and analysis groups, and its CrearInforme hands them to a new TfPMQRRPRI, whose
 * constructor creates a temporary table and the bands that print from it. Nothing is read until
 * the report's BeforePrint, which queries the bonuses and adds them up in the temporary table, or
 * refuses the print. The selection therefore has to be set before printing starts, and the
 * temporary table lives as long as the report.
 */
#include "bonus/TfPRIMRPRI.h"


#include "bonus/TMDPrimas.h"
#include "bonus/TirasPrima.h"
#include "components/QZLQuery.h"
#include "components/QZLTable.h"
#include "genew/datamodule/ImpresionQR.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/helpers/TextosSQL.h"
#include "genew/helpers/Valores.h"
#include "genew/framework/Mensajes.h"
#include "genew/framework/TfGENEINIC.h"
#include "genew/records/GruposAnalisis.h"
#include "platform/data/Fields.h"
#include "platform/report/QuickRep.h"

#include <QApplication>
#include <QLayout>
#include <QPushButton>
#include <algorithm>
#include <cmath>

using namespace qr;

TfPRIMRPRI* fPRIMRPRI = nullptr;

namespace {

// The figure columns in printing order. Entry i belongs under titulos[i + 1], and each name must
// be a field of DefinicionTemporal, because detail and totals are both built from this list.
const char* const CamposSuma[] = {"TiempoAPrima",     "TiempoANoControl", "TiempoParadaImputable",
                                  "TiempoParadaNoImputable", "TiempoTotal", "Actividad",
                                  "Puntos",           "Importe"};

// Works on a copy of the report's font, so the family stays the same and the report's own font is
// not changed.
QFont LetraResumen(const TQuickRep& r, double puntos, bool negrita = false)
{
    QFont f = r.Font;
    f.setPointSizeF(puntos);
    f.setBold(negrita);
    return f;
}

}  // namespace

// One "/C/" line per field, with its number, name, type and size, and one "/I/" line for the
// index. The primary key on CodigoOperario holds the table to one row per operator. The names are
// used again in CamposSuma, the total expressions and the filling loop, so a renamed field must
// change in all of them.
QString TfPMQRRPRI::DefinicionTemporal()
{
    return QStringLiteral(
        "Tabla Temporal\r\n"
        "/C/1/CodigoOperario/ftSmallint/0/*/\r\n"
        "/C/2/Nombre/ftString/40/\r\n"
        "/C/3/TiempoAPrima/ftFloat/0/\r\n"
        "/C/4/TiempoANoControl/ftFloat/0/\r\n"
        "/C/5/TiempoParadaImputable/ftFloat/0/\r\n"
        "/C/6/TiempoParadaNoImputable/ftFloat/0/\r\n"
        "/C/7/TiempoTotal/ftFloat/0/\r\n"
        "/C/8/Actividad/ftFloat/0/\r\n"
        "/C/9/Puntos/ftFloat/0/\r\n"
        "/C/10/Importe/ftFloat/0/\r\n"
        "/I/1/<Primary>/CodigoOperario");
}

// The table comes first because the bands refer to its fields, and the column positions next
// because titles, detail and totals share them.
TfPMQRRPRI::TfPMQRRPRI()
    : TInformeBonos(QStringLiteral("fPMQRRPRI"))
{
    Bono = new TQZLQuery(Propietario.get());
    Temporal = new TQZLTable(Propietario.get());
    TQuickRep& r = *QuickReport;
    Bono->setObjectName(QStringLiteral("Bono"));
    Temporal->setObjectName(QStringLiteral("Temporal"));
    if (fGENEINIC) {
        fGENEINIC->CreacionTablaOK(Temporal, DefinicionTemporal(), -1);
        // The creation may leave the table closed, and the report needs it open.
        if (!Temporal->Active())
            Temporal->Open();
    }
    r.DataSet = Temporal;
    // The name given here is the one the total expressions use, as in Sum(Temporal.Puntos).
    r.AddDataSet(QStringLiteral("Temporal"), Temporal);

    const QStringList titulos = {"Operario", "A Prima", "A No Contrl", "P.Imputable", "P.No Imput",
                                 "Totales",  "Actividad", "Puntos",   "Importe"};
    // The operator's column and eight of figures, each widened when its
    // caption would not print whole in it.
    QList<double> x = {0}, ancho = {std::max(235.0, AnchoParaTitulo(titulos[0]) - 1)};
    for (int i = 0; i < 8; ++i) {
        // Each column starts one unit after the end of the one before, so x has to be extended
        // before ancho. With no caption widened the starts are 0, 236, 301, 366 and so on up to
        // 691.
        x << x.last() + ancho.last() + 1;
        ancho << std::max(64.0, AnchoParaTitulo(titulos[i + 1]) - 1);
    }
    Titulos(titulos, x, ancho, 44);

    BandaDetalle = r.CreateBand(TQRBandType::rbDetail, QStringLiteral("BandaDetalle"));
    BandaDetalle->Height = 14;
    BandaDetalle->Color = QColor(0xC0, 0xC0, 0xC0);
    auto* cod = BandaDetalle->Add<TQRDBText>(QStringLiteral("QRDBCodigoOperario"));
    cod->DataField = QStringLiteral("CodigoOperario");
    cod->Font = LetraResumen(r, 7);
    cod->SetBounds(0, 1, 38, 12);
    auto* nom = BandaDetalle->Add<TQRDBText>(QStringLiteral("QRDBNombre"));
    nom->DataField = QStringLiteral("Nombre");
    nom->Font = LetraResumen(r, 7);
    nom->SetBounds(40, 1, 194, 12);
    // A name of forty letters is wider than its column: it goes on to a
    // second line of the operator.
    nom->WordWrap = nom->AutoStretch = true;
    BandaPiePrefijo = r.CreateBand(TQRBandType::rbSummary, QStringLiteral("BandaPiePrefijo"));
    BandaPiePrefijo->Height = 22;
    auto* tot = BandaPiePrefijo->Add<TQRLabel>(QStringLiteral("QRLabelTotales"));
    tot->Caption = QStringLiteral("Totales: ");
    tot->Font = LetraResumen(r, 7.5, true);
    tot->SetBounds(40, 6, 150, 14);
    auto* linea = BandaPiePrefijo->Add<TQRShape>(QStringLiteral("QRShapeTotales"));
    linea->Shape = TQRShapeType::qrsDoubleHorLine;
    // The double line spans only the figures, from the first one to the end of the last. With no
    // caption widened that is 691 + 64 + 1 - 236 = 520, eight columns of 65.
    linea->SetBounds(x[1], 0, x.last() + ancho.last() + 1 - x[1], 6);
    for (int i = 0; i < 8; ++i) {
        const QString campo = QString::fromLatin1(CamposSuma[i]);
        auto* d = BandaDetalle->Add<TQRDBText>(QStringLiteral("QRDB") + campo);
        d->DataField = campo;
        d->Mask = QStringLiteral("#,###.##");
        d->Font = LetraResumen(r, 7);
        d->Alignment = TAlignment::taRightJustify;
        // Two units less than the column keep right-aligned figures from touching the next one.
        // The totals use the same left edge and width, so they line up below.
        d->SetBounds(x[i + 1], 1, ancho[i + 1] - 2, 12);
        auto* e = BandaPiePrefijo->Add<TQRExpr>(QStringLiteral("QRExpr") + campo);
        // Activities cannot be added up, so the total is points divided by "A Prima" time. For 120
        // points in 2 and 80 points in 1, with activities 60 and 80, it gives 200 / 3 = 66.67 and
        // not 140. Without "A Prima" time it prints 0.
        e->SetExpression(campo == QLatin1String("Actividad")
                             ? QStringLiteral("IF(Sum(Temporal.TiempoAPrima)=0, 0, "
                                              "Sum(Temporal.Puntos)/Sum(Temporal.TiempoAPrima))")
                             : QStringLiteral("Sum(Temporal.") + campo + QStringLiteral(")"));
        e->Mask = QStringLiteral("#,###.##");
        e->Font = LetraResumen(r, 7, true);
        e->Alignment = TAlignment::taRightJustify;
        e->SetBounds(x[i + 1], 7, ancho[i + 1] - 2, 12);
    }
    // Setting imprimir to false in the handler stops the report before any page is made.
    r.BeforePrint = [this](TQuickRep&, bool& imprimir) { QuickReportBeforePrint(imprimir); };
}

// The table is removed in the destructor's body, while Propietario still holds the object that
// refers to it.
TfPMQRRPRI::~TfPMQRRPRI()
{
    // The summary table goes with the report form.
    EliminarTablaTemporal(*Temporal);
    QApplication::restoreOverrideCursor();
}

// Builds the query from three ranges that must all hold, plus the group condition when there is
// one. The alias B is fixed: the ranges, the order and the link to the analysis groups name it.
QString TfPMQRRPRI::Sentencia(const SeleccionInformeBonos& s, const QString& join, const QString& condicion)
{
    QStringList l;
    l << QStringLiteral("SELECT * FROM BONO B ") + join;
    l << QStringLiteral(" WHERE ") +
             CondicionRangoSQL(QStringLiteral("B.CodigoOperario"), s.DesdeOperario, s.HastaOperario,
                               QStringLiteral("ftInteger")) +
             QStringLiteral(" AND ") +
             CondicionRangoSQL(QStringLiteral("B.Fecha"), s.DesdeFecha, s.HastaFecha, QStringLiteral("ftDate")) +
             QStringLiteral(" AND ") +
             CondicionRangoSQL(QStringLiteral("B.NumeroBono"), s.DesdeBono, s.HastaBono, QStringLiteral("ftInteger"));
    if (!condicion.isEmpty())
        l << QStringLiteral(" AND ") + condicion;
    l << QStringLiteral(" ORDER BY B.CodigoOperario, B.Fecha, B.Hora, B.NumeroBono");
    return l.join(QStringLiteral("\r\n"));
}

// Writes the titles, runs the query and fills Temporal with one row per operator. It leaves
// PrintReport false when there is nothing to list or the user cancels; otherwise the report goes
// on to print the rows.
void TfPMQRRPRI::QuickReportBeforePrint(bool& PrintReport)
{
    TQuickRep& r = *QuickReport;
    static_cast<TQRLabel*>(PageHeader->FindControl(QStringLiteral("TituloNombreEmpresa")))->Caption =
        NombreEmpresaListados();
    r.ReportTitle = QStringLiteral("Informe Resumen de Bonos (") + DateTimeToStr(StrToDate(Seleccion.DesdeFecha)) +
                    QStringLiteral(" - ") + DateTimeToStr(StrToDate(Seleccion.HastaFecha)) + QStringLiteral(")");
    static_cast<TQRLabel*>(PageHeader->FindControl(QStringLiteral("QRTitulo")))->Caption = r.ReportTitle;
    Bono->Close();
    Bono->SetDatabaseName(QString());
    // Emptied on each run, so without selected groups both texts stay empty and Sentencia adds no
    // condition.
    JoinGruposAnalisis.clear();
    CondicionGruposAnalisis.clear();
    if (!Seleccion.GruposAnalisis.isEmpty())
        gruposanalisis::AsignaCondicionesSQLGA(Seleccion.GruposAnalisis, QStringLiteral("OPERARIO=B.CodigoOperario"),
                                               JoinGruposAnalisis, CondicionGruposAnalisis);
    Bono->SQL.SetText(Sentencia(Seleccion, JoinGruposAnalisis, CondicionGruposAnalisis));
    bool abierta = false;
    try {
        abierta = TModuloDatos::EjecutarQuery(Bono, QStringLiteral("Open"));
    } catch (const std::exception&) {
        abierta = false;
    }
    // A query that fails, one that does not open and one without rows all end the same way, with
    // the message and no print.
    if (!abierta || !Bono->Active() || Bono->IsEmpty()) {
        MensajeInformacion(QStringLiteral("No existen datos para listar"));
        PrintReport = false;
        return;
    }
    // The report can be prepared more than once; without this a second run would add the same
    // bonuses to the earlier sums.
    VaciarTablaTemporal(*Temporal);
    // Clears a cancellation left from an earlier process, which would stop the loop at its first
    // bonus.
    if (fGENEINIC)
        fGENEINIC->CancelarProceso = false;
    const int decimales = MDPrimas ? MDPrimas->ParametrosDecimalesActividad() : 0;
    // Used only to look up names, and gone when this method ends.
    TQZLTable operario(Propietario.get());
    operario.SetTableName(QStringLiteral("dbo.OPERARIO"));
    if (ModuloDatos)
        ModuloDatos->AbrirEIniciarTablaOK(&operario);
    for (Bono->First(); !Bono->Eof(); Bono->Next()) {
        // Lets a click on cancel be handled during the loop; the flag is read right after it. The
        // rows added so far stay in the table but are not printed.
        QApplication::processEvents();
        if (fGENEINIC && fGENEINIC->CancelarProceso) {
            PrintReport = false;
            return;
        }
        const int codigo = Bono->FieldByName(QStringLiteral("CodigoOperario"))->AsInteger();
        // An operator already in the table gets this bonus added to its row; otherwise a row is
        // started with code and name. A code that is not in OPERARIO keeps an empty name but is
        // still counted.
        if (Temporal->Locate(QStringLiteral("CodigoOperario"), codigo)) {
            Temporal->Edit();
        } else {
            Temporal->Append();
            Temporal->FieldByName(QStringLiteral("CodigoOperario"))->SetAsInteger(codigo);
            if (operario.FindKey({codigo}))
                Temporal->FieldByName(QStringLiteral("Nombre"))
                    ->SetAsString(operario.FieldByName(QStringLiteral("Nombre"))->AsString());
        }
        // The figures of a new row are null, so null counts as 0 in the first sum. Temporal must
        // be in edit or insert state here.
        auto sumar = [this](const QString& campo, double v) {
            TField* f = Temporal->FieldByName(campo);
            f->SetAsFloat((f->IsNull() ? 0 : f->AsFloat()) + v);
        };
        auto valor = [this](const char* campo) {
            TField* f = Bono->FieldByName(QString::fromLatin1(campo));
            return f->IsNull() ? 0.0 : f->AsFloat();
        };
        const ColumnasTipoTrabajo c = ColumnasDeTipo(Bono->FieldByName(QStringLiteral("TipoTrabajo"))->AsString());
        // A work type without a time column of its own counts only in TiempoTotal, which can then
        // exceed the sum of the four time columns.
        if (!c.Tiempo.isEmpty())
            sumar(c.Tiempo, valor("Tiempo"));
        sumar(QStringLiteral("TiempoTotal"), valor("Tiempo"));
        sumar(QStringLiteral("Puntos"), valor("Puntos"));
        sumar(QStringLiteral("Importe"), valor("Importe"));
        TField* aPrima = Temporal->FieldByName(QStringLiteral("TiempoAPrima"));
        const double tiempo = aPrima->IsNull() ? 0 : aPrima->AsFloat();
        // Worked out again after each bonus from the running sums, not averaged. With two
        // decimals, 60 points in 1 give 60; another 40 points in 2 make it 100 / 3 = 33.33. When
        // the time is 0 the quotient is thrown away below.
        const double actividad = Temporal->FieldByName(QStringLiteral("Puntos"))->AsFloat() / tiempo;
        // Without "A Prima" time the activity keeps what it had.
        if (tiempo != 0 && std::isfinite(actividad))
            Temporal->FieldByName(QStringLiteral("Actividad"))->SetAsFloat(RedondearDecimales(actividad, decimales));
        // Posted for each bonus, so that Locate finds the row when the operator's next bonus
        // comes.
        Temporal->Post();
    }
}

TfPRIMRPRI::TfPRIMRPRI(QWidget* parent)
    : TfSeleccionBonos(QStringLiteral("fPRIMRPRI"), QStringLiteral("Informe Resumen de Bonos"), parent)
{
    fPRIMRPRI = this;
    // The button is added to the option panel that the base window provides, after whatever its
    // layout already holds.
    pbRangoGruposAnalisis = new QPushButton(QStringLiteral("Desde-Hasta Grupo de Análisis"), m_panelOpciones);
    pbRangoGruposAnalisis->setObjectName(QStringLiteral("pbRangoGruposAnalisis"));
    m_panelOpciones->layout()->addWidget(pbRangoGruposAnalisis);
    connect(pbRangoGruposAnalisis, &QPushButton::clicked, this, &TfPRIMRPRI::pbRangoGruposAnalisisClick);
}

TfPRIMRPRI::~TfPRIMRPRI()
{
    if (fPRIMRPRI == this)
        fPRIMRPRI = nullptr;
}

void TfPRIMRPRI::pbRangoGruposAnalisisClick()
{
    // The current choice is passed in and the result replaces it; it is kept in the window until
    // CrearInforme takes it.
    GruposAnalisisSeleccionados =
        gruposanalisis::SeleccionGruposAnalisis(QStringLiteral("Operario"), GruposAnalisisSeleccionados);
}

std::unique_ptr<TInformeBonos> TfPRIMRPRI::CrearInforme()
{
    auto informe = std::make_unique<TfPMQRRPRI>();
    // Valores() replaces the whole selection, so the groups have to be assigned after it or they
    // would be lost. Both must be in place before the report is returned, since its BeforePrint
    // reads them.
    informe->Seleccion = Valores();
    informe->Seleccion.GruposAnalisis = GruposAnalisisSeleccionados;
    return informe;
}
