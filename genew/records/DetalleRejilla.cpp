/*
 * Shows the detail rows behind a figure in a read-only grid, with the sums of chosen columns
 * beneath it. The constructor builds the controls and leaves DataSource1 without a data set, so
 * whoever opens the window must attach one, and fill CamposTotalizadores if totals are wanted,
 * before showing it. On showing, the window fits its width to the columns, assigns the display
 * formats and computes the totals. Setting or cancelling a filter from the grid's menu computes
 * them again, as they cover only the rows the data set lets through.
 */
#include "genew/records/DetalleRejilla.h"

#include "components/QZLDBGrid.h"
#include "components/QZLQuery.h"
#include "components/QZLTable.h"
#include "genew/datamodule/ListadoProgramable.h"
#include "genew/framework/TfGENEINIC.h"
#include "platform/core/Seam.h"
#include "platform/core/Numbers.h"
#include "platform/data/DataSource.h"
#include "platform/data/Fields.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

QString TotalesDetalle(TDataSet* DataSet, const QString& CamposTotalizadores)
{
    QString r;
    if (!DataSet || CamposTotalizadores.isEmpty())
        return r;
    // The walk moves the data set's current row; with the controls disabled the grid does not
    // follow every step.
    DataSet->DisableControls();
    for (const QString& campo : CamposTotalizadores.split(QLatin1Char(';'))) {
        // An empty name ends the list rather than being skipped: "A;B;" totals A and B, but "A;;B"
        // only A.
        if (campo.isEmpty())
            break;
        double suma = 0;
        for (DataSet->First(); !DataSet->Eof(); DataSet->Next()) {
            // A value that cannot be read as a number, or a field that does not exist, adds
            // nothing, so one bad cell does not stop the sum.
            try {
                suma += DataSet->FieldByName(campo)->AsFloat();
            } catch (const std::exception&) {
            }
        }
        // The column's own display format is used when it has one, so the total reads like the
        // cells above it.
        const QString plantilla = TfGENEINIC::ReasignaPlantilla(campo);
        const QString valor = plantilla.isEmpty() ? FloatToStr(suma) : FormatFloat(plantilla, suma);
        r += (r.isEmpty() ? QStringLiteral("Total ") : QStringLiteral(", Total ")) + campo + QStringLiteral(": ") + valor
             + QStringLiteral("  ");
    }
    DataSet->EnableControls();
    return r;
}

// Fits the window to its columns, one extra pixel each plus 41 fixed. Columns of 100 and 60 give
// 41 + 101 + 61 = 203; on a screen 1280 wide the result stops at 1239.
int AnchoVentanaDetalle(const QList<int>& AnchosColumnas, int AnchoPantalla)
{
    int ancho = 41;
    for (int a : AnchosColumnas)
        ancho += a + 1;
    return qMin(ancho, AnchoPantalla - 41);
}

TfGENEVDET::TfGENEVDET(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fGENEVDET"));
    // Closing only hides the window, so its owner can still use the object afterwards.
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto* v = new QVBoxLayout(this);
    DataSource1 = new TDataSource(this);
    TablaDetalle = new TQZLTable(this);
    QueryDetalle = new TQZLQuery(this);
    DBGrid1 = new TQZLDBGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->SetDataSource(DataSource1);
    DBGrid1->SetReadOnly(true);
    DBGrid1->Loaded();
    v->addWidget(DBGrid1, 1);
    PanelTotales = new QLabel(this);
    PanelTotales->setObjectName(QStringLiteral("PanelTotales"));
    PanelTotales->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    PanelTotales->hide();
    v->addWidget(PanelTotales);
    auto* botones = new QHBoxLayout;
    auto* salir = new QPushButton(QStringLiteral("&Salir"), this);
    salir->setObjectName(QStringLiteral("pbSalir"));
    salir->setToolTip(QStringLiteral("Salir"));
    botones->addStretch();
    botones->addWidget(salir);
    botones->addStretch();
    v->addLayout(botones);
    connect(salir, &QPushButton::clicked, this, &QDialog::accept);
    if (QMenu* menu = DBGrid1->PopupMenu()) {
        menu->addSeparator();
        // Each item bears the name the framework's filter takes its comparison from.
        const struct {
            const char* nombre;
            const char* texto;
        } filtros[] = {{"FiltrarRegistrosporValorIgualA", "Filtrar Registros por Valor &Igual a..."},
                       {"FiltrarRegistrosporValorDesde", "Filtrar Registros por Valor &Desde..."},
                       {"FiltrarRegistrosporValorHasta", "Filtrar Registros por Valor &Hasta..."}};
        for (const auto& f : filtros) {
            QAction* a = menu->addAction(QString::fromUtf8(f.texto));
            a->setObjectName(QString::fromLatin1(f.nombre));
            // The action itself is passed on because its object name selects the comparison.
            // Totals are redone only when the call reports that a filter was applied.
            connect(a, &QAction::triggered, this, [this, a] {
                if (fGENEINIC && fGENEINIC->FiltrarRegistrosporValorClick(a, DBGrid1))
                    CalcularTotales();
            });
        }
        menu->addAction(QStringLiteral("&Cancelar Filtros"), this, &TfGENEVDET::CancelarFiltros);
        menu->addAction(QStringLiteral("Listado Programable..."), this, &TfGENEVDET::ListadoProgramable);
    }
}

void TfGENEVDET::CalcularTotales()
{
    // Without total fields the panel is hidden, leaving its room to the grid.
    if (CamposTotalizadores.isEmpty()) {
        PanelTotales->hide();
        return;
    }
    PanelTotales->show();
    PanelTotales->setText(TotalesDetalle(DataSource1->DataSet(), CamposTotalizadores));
}

void TfGENEVDET::CancelarFiltros()
{
    if (TDataSet* d = DataSource1->DataSet()) {
        // A data set that refuses the change is tolerated, and the totals are still brought up to
        // date with whatever rows it shows.
        try {
            d->SetFilter(QString());
            d->SetFiltered(false);
        } catch (const std::exception&) {
        }
    }
    CalcularTotales();
}

void TfGENEVDET::ListadoProgramable()
{
    Seam<ServicioListadoProgramable>::get().ListadoProgramableDataSet(DBGrid1->DataSource()
                                                                          ? DBGrid1->DataSource()->DataSet()
                                                                          : nullptr,
                                                                      objectName(), QString());
}

// Runs at each showing, so a data set changed in between gets its width, formats and totals
// afresh. The height is kept.
void TfGENEVDET::showEvent(QShowEvent* e)
{
    QList<int> anchos;
    for (int i = 0; i < DBGrid1->Columns().Count(); ++i)
        anchos << DBGrid1->Columns().Items(i)->Width;
    const QScreen* pantalla = QApplication::primaryScreen();
    resize(AnchoVentanaDetalle(anchos, pantalla ? pantalla->availableGeometry().width() : 1280), height());
    // Comes before the totals so that the columns have their formats when the window appears.
    if (fGENEINIC)
        fGENEINIC->ReasignaPlantillaComponente(DataSource1->DataSet());
    CalcularTotales();
    QDialog::showEvent(e);
}
