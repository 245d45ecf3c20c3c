/*
 * Lists the bonus strips of an operator, date and bono range through a print form chosen by the
 * user. Listado fills a temporary table, either per bono or per day according to a parameter of
 * MDPrimas, and passes it to the print engine, which must finish before the table is dropped.
 * Filling per bono processes events as it goes, so Escape can raise the cancel flag held by the
 * main window. While m_listando is set, a second listing and closing the window are both refused.
 */
#include "bonus/TfPRIMLPRI.h"

#include "bonus/InformesBonos.h"
#include "bonus/TMDPrimas.h"
#include "bonus/TirasPrima.h"
#include "components/QZLQuery.h"
#include "components/QZLTable.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/helpers/Valores.h"
#include "genew/framework/Aplicacion.h"
#include "genew/framework/Mensajes.h"
#include "genew/framework/TfGENEINIC.h"
#include "genew/printing/TfVOREZURO.h"
#include "platform/core/TDateTime.h"
#include "platform/data/DBControls.h"
#include "platform/data/DataSource.h"
#include "platform/data/Fields.h"
#include "platform/widgets/TStatusBar.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

// Points at the last window created and is reset by that window's destructor.
TfPRIMLPRI* fPRIMLPRI = nullptr;

TfPRIMLPRI::TfPRIMLPRI(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("fPRIMLPRI"));
    setWindowTitle(QStringLiteral("Listado de Tiras de Prima"));
    fPRIMLPRI = this;
    auto* layout = new QVBoxLayout(this);
    auto* datos = new QGridLayout;
    auto edit = [this](const char* nombre, int maximo, const QString& texto) {
        auto* e = new QLineEdit(texto, this);
        e->setObjectName(QString::fromLatin1(nombre));
        e->setMaxLength(maximo);
        return e;
    };
    // The lookup chain: the query feeds the data source, the data source feeds the combo, which
    // shows Descripcion and yields Codigo as its current data. The query stays closed until
    // FormCreate gives it its statement.
    Impreso = new TQZLQuery(this);
    Impreso->setObjectName(QStringLiteral("Impreso"));
    DSImpreso = new TDataSource(this);
    DSImpreso->setObjectName(QStringLiteral("DSImpreso"));
    DSImpreso->SetDataSet(Impreso);
    EditFormatoImpreso = new TDBLookupComboBox(this);
    EditFormatoImpreso->setObjectName(QStringLiteral("EditFormatoImpreso"));
    EditFormatoImpreso->SetKeyField(QStringLiteral("Codigo"));
    EditFormatoImpreso->SetListField(QStringLiteral("Descripcion"));
    EditFormatoImpreso->SetListSource(DSImpreso);
    datos->addWidget(new QLabel(QStringLiteral("Formato del Impreso"), this), 0, 0);
    datos->addWidget(EditFormatoImpreso, 0, 1, 1, 3);
    DesdeOperario = edit("DesdeOperario", 4, QStringLiteral("0"));
    HastaOperario = edit("HastaOperario", 4, QStringLiteral("9999"));
    DesdeFecha = edit("DesdeFecha", 10, QString());
    HastaFecha = edit("HastaFecha", 10, QString());
    DesdeBono = edit("DesdeBono", 9, QStringLiteral("0"));
    HastaBono = edit("HastaBono", 9, QStringLiteral("999999999"));
    // Row 0 holds the print form, so the three ranges take rows 1 to 3 and the counter ends at 4,
    // the row of the preview box.
    int fila = 1;
    for (auto [etiqueta, desde, hasta] : {std::tuple{"Desde Operario", DesdeOperario, HastaOperario},
                                          std::tuple{"Desde Fecha", DesdeFecha, HastaFecha},
                                          std::tuple{"Desde Bono", DesdeBono, HastaBono}}) {
        datos->addWidget(new QLabel(QString::fromUtf8(etiqueta), this), fila, 0);
        datos->addWidget(desde, fila, 1);
        datos->addWidget(new QLabel(QStringLiteral("Hasta"), this), fila, 2);
        datos->addWidget(hasta, fila, 3);
        ++fila;
    }
    VisualizacionPrevia = new QCheckBox(QStringLiteral("Visualización Previa"), this);
    VisualizacionPrevia->setObjectName(QStringLiteral("VisualizacionPrevia"));
    VisualizacionPrevia->setChecked(true);
    datos->addWidget(VisualizacionPrevia, fila, 0, 1, 4);
    layout->addLayout(datos);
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
    connect(pbListar, &QPushButton::clicked, this, &TfPRIMLPRI::pbListarClick);
    connect(pbSalir, &QPushButton::clicked, this, &TfPRIMLPRI::pbSalirClick);
    // Called at the end because it writes to the fields and opens the query behind the combo.
    FormCreate();
}

TfPRIMLPRI::~TfPRIMLPRI()
{
    // A later window may have taken over the global; then it is not ours to clear.
    if (fPRIMLPRI == this)
        fPRIMLPRI = nullptr;
}

void TfPRIMLPRI::FormCreate()
{
    if (fGENEINIC)
        fGENEINIC->AbrirTablasForm(this);
    // The print forms of the strips, by their document type.
    Impreso->SetDatabaseName(QString());
    Impreso->SQL.SetText(QStringLiteral("SELECT Codigo, Descripcion FROM IMPRESO WHERE TipoDocumento = 'Tira Prima' "
                                        "ORDER BY Codigo"));
    try {
        if (ModuloDatos)
            TModuloDatos::EjecutarQuery(Impreso, QStringLiteral("Open"));
    } catch (const std::exception&) {
        // No forms to offer: the check of the run says so.
    }
    // Takes the first form as the default, or -1 when there are none, which leaves the data empty
    // for ValidacionDatosOK to refuse.
    EditFormatoImpreso->setCurrentIndex(EditFormatoImpreso->count() > 0 ? 0 : -1);
    int ano = 0, mes = 0, dia = 0;
    DecodeDate(Date(), ano, mes, dia);
    // The range starts on the first day of the current month and ends today. In the middle of
    // March it begins with "1/3/" followed by the year.
    DesdeFecha->setText(QStringLiteral("1/") + QString::number(mes) + QStringLiteral("/") + QString::number(ano));
    HastaFecha->setText(DateToStr(Date()));
    m_listando = false;
    adjustSize();
}

bool TfPRIMLPRI::ValidacionDatosOK()
{
    bool ok = true;
    if (EditFormatoImpreso->currentData().toString().isEmpty()) {
        MensajeAdvertencia(QStringLiteral("¡Debe definir el Formato del Impreso"));
        ok = false;
    }
    // ok is the last term on purpose: a missing print form has already been told, and the fields
    // are still checked. The chain itself stops at the first field that fails.
    return ValidarEntero(DesdeOperario->text(), QStringLiteral("Desde Operario")) &&
           ValidarEntero(HastaOperario->text(), QStringLiteral("Hasta Operario")) &&
           ValidarFecha(DesdeFecha->text(), QStringLiteral("Desde Fecha")) &&
           ValidarFecha(HastaFecha->text(), QStringLiteral("Hasta Fecha")) &&
           ValidarEntero(DesdeBono->text(), QStringLiteral("Desde Bono")) &&
           ValidarEntero(HastaBono->text(), QStringLiteral("Hasta Bono")) && ok;
}

void TfPRIMLPRI::pbListarClick()
{
    // Events can be processed during a listing, so a second click may arrive here before the first
    // has returned.
    if (m_listando || !ValidacionDatosOK())
        return;
    // Receives m_listando and the status bar, and lives until the method returns, so it also spans
    // the error message in the catch.
    EnListado guarda(m_listando, StatusBar1);
    try {
        Listado();
    } catch (const std::exception& e) {
        ManejarExcepcion(this, e);
    }
}

// Sets up the delivery, creates and fills the temporary table, and prints it. Errors travel up to
// pbListarClick, and the local objects clean up on the way.
void TfPRIMLPRI::Listado()
{
    // A reference to shared settings, not a copy: what is set here stays set after this listing.
    TEntregaImpreso& entrega = EntregaImpreso();
    entrega.VistaPrevia = VisualizacionPrevia->isChecked();
    const QVariant clave = EditFormatoImpreso->currentData();
    // Without a valid key the form code already in the shared settings is kept.
    if (clave.canConvert<QString>() && clave.isValid())
        entrega.CodigoFormatoImpreso = clave.toString();
    entrega.SinDialogoImpresora = false;
    // Has the window as parent, yet the unique_ptr deletes it when the method ends; Qt then takes
    // it off the parent's list, so it is not deleted twice.
    auto motor = std::make_unique<TfVOREZURO>(this);
    motor->Motor.ImpresoraIncondicional = ImpresoraIncondicional;

    // Without MDPrimas, or with any other parameter value, the strips are made per day.
    const bool porBono = MDPrimas && MDPrimas->ParametrosTipoTiraPrima() == QLatin1String("Bono");
    // Child of the engine, so it lives exactly as long as the engine does.
    auto* temporal = new TQZLTable(motor.get());
    temporal->setObjectName(QStringLiteral("Temporal"));
    if (!fGENEINIC || !ModuloDatos)
        return;
    // The table is defined again for every run: the two kinds differ in key.
    if (!fGENEINIC->CreacionTablaOK(temporal, DefinicionTablaTiras(porBono), -1)) {
        EliminarTablaTemporal(*temporal);
        fGENEINIC->CreacionTablaOK(temporal, DefinicionTablaTiras(porBono), -1);
    }
    // Drops the table on every way out from here, exceptions included. Being declared after motor,
    // it is destroyed before it, while the table object still exists.
    struct Eliminar {
        TQZLTable& t;
        ~Eliminar() { EliminarTablaTemporal(t); }
    } eliminar{*temporal};
    VaciarTablaTemporal(*temporal);

    RangosTirasPrima r{DesdeOperario->text(), HastaOperario->text(), DesdeFecha->text(),
                       HastaFecha->text(),    DesdeBono->text(),     HastaBono->text()};
    // The flag is shared and may still be set from an Escape pressed earlier, which would cancel
    // this listing at its first check.
    fGENEINIC->CancelarProceso = false;
    if (porBono) {
        TQZLQuery bonos(this);
        bonos.SetDatabaseName(QString());
        bonos.SQL.SetText(SentenciaTirasPorBono(r));
        TModuloDatos::EjecutarQuery(&bonos, QStringLiteral("Open"));
        TQZLTable operario(this);
        operario.SetTableName(QStringLiteral("dbo.OPERARIO"));
        ModuloDatos->AbrirEIniciarTablaOK(&operario);
        LlenarTirasPorBono(
            *temporal, bonos,
            [&operario](int codigo) {
                // Gives the name for a code, or an empty text when the operator does not exist, so
                // its bonos need not be skipped for lack of a name.
                return operario.FindKey({codigo}) ? operario.FieldByName(QStringLiteral("Nombre"))->AsString()
                                                  : QString();
            },
            [] {
                // Lets a waiting Escape reach keyPressEvent before the flag is read; without it
                // the listing could not be cancelled from the keyboard.
                QApplication::processEvents();
                return fGENEINIC && fGENEINIC->CancelarProceso;
            });
    } else {
        TQZLTable operarios(this);
        operarios.SetTableName(QStringLiteral("dbo.OPERARIO"));
        ModuloDatos->AbrirEIniciarTablaOK(&operarios);
        // Both ends are given as numbers, so the default texts "0" and "9999" become the range 0
        // to 9999 of the operator key.
        operarios.SetRange({DesdeOperario->text().trimmed().toInt()}, {HastaOperario->text().trimmed().toInt()});
        TQZLTable bonos(this);
        bonos.SetTableName(QStringLiteral("dbo.BONO"));
        ModuloDatos->AbrirEIniciarTablaOK(&bonos);
        // The index has to be chosen before any range is set: the ranges below give operator and
        // date, in that order, as its leading fields.
        bonos.SetIndexName(TModuloDatos::IndexNameReal(&bonos, QStringLiteral("Clave2")));
        const QVariant desde = StrToDate(DesdeFecha->text()).toQDateTime();
        const QVariant hasta = StrToDate(HastaFecha->text()).toQDateTime();
        LlenarTirasPorDia(
            *temporal, operarios,
            [&](int codigo) -> TDataSet* {
                // The whole last day: its bonos carry their start time in Hora.
                bonos.SetRange({codigo, desde}, {codigo, hasta});
                return &bonos;
            },
            DesdeBono->text().trimmed().toInt(), HastaBono->text().trimmed().toInt());
    }
    // Counted after the filling and before eliminar removes the table.
    m_tiras = temporal->RecordCount();
    motor->Motor.SetTablas(temporal);
    // Must stay inside this method, because the table it prints is dropped on return.
    motor->ImprimirDocumento();
}

void TfPRIMLPRI::pbSalirClick()
{
    // In an MDI area the frame around the window is the one to close. A listing in progress is not
    // cancelled from here; closeEvent refuses the closing.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->close();
    else
        close();
}

void TfPRIMLPRI::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        focusNextChild();
        return;
    }
    // Only raises the flag; the listing stops when it next reads it. Outside a listing it has no
    // effect on the next one, since Listado clears it first. The key still goes on to the base
    // class.
    if (fGENEINIC && e->key() == Qt::Key_Escape)
        fGENEINIC->CancelarProceso = true;
    QWidget::keyPressEvent(e);
}

void TfPRIMLPRI::closeEvent(QCloseEvent* e)
{
    // Listado may be on the call stack with tables that have this window as parent, so the window
    // has to stay until it returns.
    if (m_listando) {
        e->ignore();
        return;
    }
    QWidget::closeEvent(e);
}
