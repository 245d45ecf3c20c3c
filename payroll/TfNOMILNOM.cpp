/*
 * Lays out the filter controls, fills them with this month's defaults or a caller's presets, and
 * turns them into one listing. The Listar button checks the fields and raises Listando; Listado
 * then creates two temporary tables, has TListadoNominas fill them and gives them to the print
 * engine as master and detail. Events are processed while a run goes on, so Listando is what holds
 * off a second run and a close until it ends. Presets must be set before the window is
 * constructed, because the constructor reads them through FormCreate.
 */
#include "payroll/TfNOMILNOM.h"

#include "components/QZLQuery.h"
#include "components/QZLTable.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/helpers/Fechas.h"
#include "genew/helpers/TextosSQL.h"
#include "genew/helpers/Valores.h"
#include "genew/framework/Aplicacion.h"
#include "genew/framework/Mensajes.h"
#include "genew/framework/TfGENEINIC.h"
#include "genew/printing/TfVOREZURO.h"
#include "payroll/ListadoNominas.h"
#include "platform/core/Exceptions.h"
#include "platform/core/TDateTime.h"
#include "platform/data/DBControls.h"
#include "platform/data/DataSource.h"
#include "platform/data/Fields.h"
#include "platform/db/SqlValues.h"
#include "platform/widgets/TStatusBar.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

// Points at the window constructed last. The destructor clears it only while it still points at
// the one being destroyed, so an older window going away does not blank the pointer of a newer
// one.
TfNOMILNOM* fNOMILNOM = nullptr;

int InicialDesdeOperario = 0, InicialHastaOperario = 0;
QString InicialDesdeFecha, InicialHastaFecha;
int InicialDesdeCentroTrabajo = 0, InicialHastaCentroTrabajo = 0;
QString InicialDesdeSeccion, InicialHastaSeccion;
int InicialDesdeGrupoCotizacion = 0, InicialHastaGrupoCotizacion = 0;
// CargarImpresos reads the last two whatever the employee presets hold, and nothing here resets
// them, so they act on the next window too unless the caller changes them.
QString InicialFechaNomina, InicialTipoNomina, InicialCodigoImpreso, InicialTipoDocumento;

namespace {

// A temporary table of the engine, dropped when the run ends however it ends.
class TablaTemporalRun {
public:
    explicit TablaTemporalRun(TQZLTable* t) : t(t) {}
    ~TablaTemporalRun()
    {
        // This may run while another exception is unwinding, where a second one leaving the
        // destructor would end the program, so exceptions are swallowed. The name is read before
        // the table is closed, and an empty one means there is nothing to drop.
        try {
            const QString nombre = t->TableName();
            t->Close();
            if (!nombre.isEmpty())
                TModuloDatos::EjecutarSentenciaSQL(QStringLiteral("DROP TABLE ") + nombre, t->DatabaseName(),
                                                   QStringLiteral("Silenciosa"));
        } catch (...) {
        }
    }
    // A copy would close and drop the same table a second time.
    TablaTemporalRun(const TablaTemporalRun&) = delete;
    TablaTemporalRun& operator=(const TablaTemporalRun&) = delete;

private:
    TQZLTable* t;
};

}  // namespace

TfNOMILNOM::TfNOMILNOM(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("fNOMILNOM"));
    setWindowTitle(QStringLiteral("Listado de Nóminas"));
    setWindowFlags(windowFlags() & ~Qt::WindowMaximizeButtonHint);
    fNOMILNOM = this;
    auto* layout = new QVBoxLayout(this);
    auto* datos = new QGridLayout;
    auto edit = [this](const char* nombre, int maximo, const QString& texto) {
        auto* e = new QLineEdit(texto, this);
        e->setObjectName(QString::fromLatin1(nombre));
        e->setMaxLength(maximo);
        return e;
    };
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
    DesdeCentroTrabajo = edit("DesdeCentroTrabajo", 4, QStringLiteral("0"));
    HastaCentroTrabajo = edit("HastaCentroTrabajo", 4, QStringLiteral("9999"));
    DesdeSeccion = edit("DesdeSeccion", 6, QString());
    HastaSeccion = edit("HastaSeccion", 6, QStringLiteral("zzzzzz"));
    DesdeGrupoCotizacion = edit("DesdeGrupoCotizacion", 2, QStringLiteral("0"));
    HastaGrupoCotizacion = edit("HastaGrupoCotizacion", 2, QStringLiteral("11"));
    int fila = 1;
    // Row 0 holds the print form, so the five ranges take rows 1 to 5 and fila leaves the loop as
    // 6. Further down the increment sits on the last widget of a row, so that a label and its
    // field share it.
    for (auto [etiqueta, desde, hasta] :
         {std::tuple{"Desde Operario", DesdeOperario, HastaOperario}, std::tuple{"Desde Fecha", DesdeFecha, HastaFecha},
          std::tuple{"Desde Centro Trabajo", DesdeCentroTrabajo, HastaCentroTrabajo},
          std::tuple{"Desde Sección", DesdeSeccion, HastaSeccion},
          std::tuple{"Desde Grupo Cotización", DesdeGrupoCotizacion, HastaGrupoCotizacion}}) {
        datos->addWidget(new QLabel(QString::fromUtf8(etiqueta), this), fila, 0);
        datos->addWidget(desde, fila, 1);
        datos->addWidget(new QLabel(QStringLiteral("Hasta"), this), fila, 2);
        datos->addWidget(hasta, fila, 3);
        ++fila;
    }
    FechaNomina = edit("FechaNomina", 10, QString());
    datos->addWidget(new QLabel(QStringLiteral("Fecha Nómina"), this), fila, 0);
    datos->addWidget(FechaNomina, fila++, 1);
    TipoNomina = new QListWidget(this);
    TipoNomina->setObjectName(QStringLiteral("TipoNomina"));
    TipoNomina->setSelectionMode(QAbstractItemView::MultiSelection);
    // FormCreate selects the first entry by its position, so 1 has to stay on top. Presets and
    // TipoSeleccionado look entries up by their exact text instead.
    for (const char* t : {"1", "Extra", "Atrasos", "Finiquito", "2", "3", "4", "5", "6", "7", "8", "9"})
        TipoNomina->addItem(QString::fromLatin1(t));
    datos->addWidget(new QLabel(QStringLiteral("Tipo Nómina"), this), fila, 0);
    datos->addWidget(TipoNomina, fila++, 1, 1, 3);
    NumeroCopias = edit("NumeroCopias", 4, QStringLiteral("2"));
    datos->addWidget(new QLabel(QStringLiteral("Número de Copias"), this), fila, 0);
    datos->addWidget(NumeroCopias, fila++, 1);
    auto* emision = new QGroupBox(QStringLiteral("Tipo de Emisión"), this);
    auto* le = new QVBoxLayout(emision);
    EmisionNormal = new QCheckBox(QStringLiteral("Emitir nóminas de operarios normales"), emision);
    EmisionNormal->setObjectName(QStringLiteral("EmisionNormal"));
    EmisionNormal->setChecked(true);
    EmisionEMail = new QCheckBox(QStringLiteral("Emitir nóminas de operarios con Tipo de Emisión E-Mail"), emision);
    EmisionEMail->setObjectName(QStringLiteral("EmisionEMail"));
    le->addWidget(EmisionNormal);
    le->addWidget(EmisionEMail);
    datos->addWidget(emision, fila++, 0, 1, 4);
    auto* opciones = new QGroupBox(QStringLiteral("Opciones"), this);
    auto* lo = new QVBoxLayout(opciones);
    ListarPorNombre = new QCheckBox(QStringLiteral("Listar Nóminas ordenadas por Nombre de Operario"), opciones);
    ListarPorNombre->setObjectName(QStringLiteral("ListarPorNombre"));
    lo->addWidget(ListarPorNombre);
    datos->addWidget(opciones, fila++, 0, 1, 4);
    VisualizacionPrevia = new QCheckBox(QStringLiteral("Visualización Previa"), this);
    VisualizacionPrevia->setObjectName(QStringLiteral("VisualizacionPrevia"));
    VisualizacionPrevia->setChecked(true);
    datos->addWidget(VisualizacionPrevia, fila++, 0, 1, 4);
    layout->addLayout(datos);
    auto* panel = new QHBoxLayout;
    panel->addStretch();
    pbListar = new QPushButton(QStringLiteral("&Listar"), this);
    pbListar->setObjectName(QStringLiteral("pbListar"));
    pbListar->setToolTip(QStringLiteral("Listar por impresora o visualizar en pantalla"));
    pbSalir = new QPushButton(QStringLiteral("&Salir"), this);
    pbSalir->setObjectName(QStringLiteral("pbSalir"));
    pbSalir->setToolTip(QStringLiteral("Salir sin listar"));
    panel->addWidget(pbListar);
    panel->addWidget(pbSalir);
    layout->addLayout(panel);
    StatusBar1 = new TStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->SetSimplePanel(true);
    layout->addWidget(StatusBar1);
    connect(pbListar, &QPushButton::clicked, this, &TfNOMILNOM::pbListarClick);
    connect(pbSalir, &QPushButton::clicked, this, &TfNOMILNOM::pbSalirClick);
    DesdeFecha->installEventFilter(this);
    // Comes last because it writes into the controls and the form list built above.
    FormCreate();
}

TfNOMILNOM::~TfNOMILNOM()
{
    if (fNOMILNOM == this)
        fNOMILNOM = nullptr;
}

// Fills the list of print forms and picks the starting one. A preset document type is tried first;
// if it yields no form, the query is repeated for the two payslip types, so an unknown type still
// leaves something to choose.
void TfNOMILNOM::CargarImpresos()
{
    const QString cabeza = QStringLiteral("SELECT Codigo, Descripcion, TipoDocumento FROM IMPRESO ");
    const QString porDefecto = QStringLiteral("  WHERE TipoDocumento = ") + ValorASQL(QStringLiteral("Nomina")) +
                               QStringLiteral("     OR TipoDocumento = ") +
                               ValorASQL(QStringLiteral("Nomina E-Mail"));
    const QString orden = QStringLiteral("  ORDER BY Codigo");
    // The statement is kept as it ran, its values written in.
    auto leer = [this](const QString& sentencia, const QVariantList& valores) {
        m_sentenciaImpresos = db::StatementWithValues(sentencia, valores);
        Impreso->Close();
        if (!ModuloDatos)
            return;
        Impreso->SQL.SetText(m_sentenciaImpresos);
        TModuloDatos::EjecutarQuery(Impreso, QStringLiteral("Open"));
    };
    if (!InicialTipoDocumento.isEmpty()) {
        leer(cabeza + QStringLiteral("  WHERE TipoDocumento = ?") + orden, {InicialTipoDocumento});
        if (EditFormatoImpreso->count() == 0)
            leer(cabeza + porDefecto + orden, {});
    } else {
        leer(cabeza + porDefecto + orden, {});
    }
    // Starts on the first form, or on none when the list is empty. A preset code replaces that
    // choice even if it is not in the list: findData then gives -1, nothing is selected, and
    // Listado leaves the form code of the delivery as it was.
    int indice = EditFormatoImpreso->count() > 0 ? 0 : -1;
    if (!InicialCodigoImpreso.isEmpty())
        indice = EditFormatoImpreso->findData(InicialCodigoImpreso);
    EditFormatoImpreso->setCurrentIndex(indice);
}

// Puts the window in its starting state, defaults first and a caller's presets over them. On 15
// February 2024 the range becomes 1 to 29 February and the payslip date the 15th.
void TfNOMILNOM::FormCreate()
{
    if (fGENEINIC)
        fGENEINIC->AbrirTablasForm(this);
    CargarImpresos();
    const TDateTime hoy = Date();
    DesdeFecha->setText(DateTimeToStr(PrimerDiaDelMes(hoy)));
    HastaFecha->setText(DateTimeToStr(UltimoDiaDelMes(hoy)));
    FechaNomina->setText(DateToStr(hoy));
    TipoNomina->clearSelection();
    TipoNomina->item(0)->setSelected(true);
    // Either bound is enough, so 0 to 50 counts as a preset while 0 to 0 leaves the defaults. Once
    // it applies, the dates and the other ranges are overwritten as well, so the caller has to
    // fill them too; a text left unset arrives empty.
    if (InicialDesdeOperario != 0 || InicialHastaOperario != 0) {
        DesdeOperario->setText(QString::number(InicialDesdeOperario));
        HastaOperario->setText(QString::number(InicialHastaOperario));
        DesdeFecha->setText(InicialDesdeFecha);
        HastaFecha->setText(InicialHastaFecha);
        DesdeCentroTrabajo->setText(QString::number(InicialDesdeCentroTrabajo));
        HastaCentroTrabajo->setText(QString::number(InicialHastaCentroTrabajo));
        DesdeSeccion->setText(InicialDesdeSeccion);
        HastaSeccion->setText(InicialHastaSeccion);
        DesdeGrupoCotizacion->setText(QString::number(InicialDesdeGrupoCotizacion));
        HastaGrupoCotizacion->setText(QString::number(InicialHastaGrupoCotizacion));
        FechaNomina->setText(InicialFechaNomina);
        NumeroCopias->setText(QStringLiteral("2"));
        // The default type is dropped before the preset one is looked up. Finiquito, the longest
        // entry, has nine letters, so the cut to nine keeps each entry whole, and Finiquito 2
        // would still select Finiquito. A text with no match leaves no type selected.
        TipoNomina->item(0)->setSelected(false);
        const QString tipo = InicialTipoNomina.left(9);
        for (int i = 0; i < TipoNomina->count(); ++i)
            if (TipoNomina->item(i)->text() == tipo)
                TipoNomina->item(i)->setSelected(true);
        InicialDesdeOperario = 0;
        InicialHastaOperario = 0;
    }
    // Cleared at creation, so a caller that wants a given printer or a PDF sets it after
    // constructing the window.
    ImpresoraIncondicional.clear();
    Listando = false;
    adjustSize();
}

bool TfNOMILNOM::TipoSeleccionado(const QString& Tipo) const
{
    for (int i = 0; i < TipoNomina->count(); ++i)
        if (TipoNomina->item(i)->text() == Tipo)
            return TipoNomina->item(i)->isSelected();
    return false;
}

FiltrosListadoNominas TfNOMILNOM::Filtros() const
{
    FiltrosListadoNominas f;
    f.DesdeOperario = DesdeOperario->text();
    f.HastaOperario = HastaOperario->text();
    f.DesdeFecha = DesdeFecha->text();
    f.HastaFecha = HastaFecha->text();
    f.DesdeCentroTrabajo = DesdeCentroTrabajo->text();
    f.HastaCentroTrabajo = HastaCentroTrabajo->text();
    f.DesdeSeccion = DesdeSeccion->text();
    f.HastaSeccion = HastaSeccion->text();
    f.DesdeGrupoCotizacion = DesdeGrupoCotizacion->text();
    f.HastaGrupoCotizacion = HastaGrupoCotizacion->text();
    f.FechaNomina = FechaNomina->text();
    f.NumeroCopias = NumeroCopias->text();
    // In the list's order, as the user sees them.
    for (int i = 0; i < TipoNomina->count(); ++i)
        if (TipoNomina->item(i)->isSelected())
            f.TiposNomina << TipoNomina->item(i)->text();
    f.EmisionNormal = EmisionNormal->isChecked();
    f.EmisionEMail = EmisionEMail->isChecked();
    f.ListarPorNombre = ListarPorNombre->isChecked();
    f.CodigoUsuario = fGENEINIC ? fGENEINIC->CodigoUsuarioActual : QString();
    return f;
}

bool TfNOMILNOM::ValidarFiltros()
{
    const bool cadena = ValidarEntero(DesdeOperario->text(), QStringLiteral("Desde Operario")) &&
                        ValidarEntero(HastaOperario->text(), QStringLiteral("Hasta Operario")) &&
                        ValidarFecha(DesdeFecha->text(), QStringLiteral("Desde Fecha")) &&
                        ValidarFecha(HastaFecha->text(), QStringLiteral("Hasta Fecha")) &&
                        ValidarEntero(DesdeCentroTrabajo->text(), QStringLiteral("Desde Centro Trabajo")) &&
                        ValidarEntero(HastaCentroTrabajo->text(), QStringLiteral("Hasta Centro Trabajo")) &&
                        ValidarEntero(DesdeGrupoCotizacion->text(), QStringLiteral("Desde Grupo Cotizacion")) &&
                        ValidarEntero(HastaGrupoCotizacion->text(), QStringLiteral("Hasta Grupo Cotizacion")) &&
                        ValidarFecha(FechaNomina->text(), QStringLiteral("Fecha Nomina"));
    // Checked even when a field above has failed. With neither box ticked there would be no kind
    // of employee to list, so the run is refused.
    if (!EmisionNormal->isChecked() && !EmisionEMail->isChecked()) {
        MensajeAdvertencia(QStringLiteral("¡Debe especificar algún Tipo de Emisión!"));
        return false;
    }
    return cadena;
}

// Shows a text at once in the middle of a run, by repainting and letting pending events through.
// Exceptions stop here because the destructor of EnCurso calls this method, and none may leave a
// destructor.
void TfNOMILNOM::MensajeEstado(const QString& Texto)
{
    try {
        StatusBar1->SetSimpleText(Texto);
        StatusBar1->repaint();
        QApplication::processEvents();
    } catch (...) {
    }
}

void TfNOMILNOM::pbListarClick()
{
    if (Listando || !ValidarFiltros())
        return;
    // However the run ends, the window is usable and closable afterwards.
    struct EnCurso {
        TfNOMILNOM* w;
        explicit EnCurso(TfNOMILNOM* w) : w(w) { w->Listando = true; }
        ~EnCurso()
        {
            // MensajeEstado processes events, so the flag is lowered only after it. The other way
            // round, a waiting click on Listar could start a new run from inside this destructor.
            w->MensajeEstado(QString());
            w->Listando = false;
        }
    } enCurso(this);
    MensajeEstado(QStringLiteral("Creando informe..."));
    try {
        Listado();
    } catch (const std::exception& e) {
        ManejarExcepcion(this, e);
    }
}

void TfNOMILNOM::Listado()
{
    // This helper and Limpiar undo the wait cursor and the status text on each way out, early
    // return and exceptions included.
    struct Cursor {
        Cursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
        ~Cursor() { QApplication::restoreOverrideCursor(); }
    } cursor;
    auto estado = [this](const QString& t) {
        if (fGENEINIC)
            fGENEINIC->MensajeStatusBar(StatusBar1, t);
        else
            StatusBar1->SetSimpleText(t);
    };
    struct Limpiar {
        std::function<void(const QString&)> estado;
        ~Limpiar() { estado(QString()); }
    } limpiar{estado};
    // Reset before anything can fail, so that NominasUltimoListado gives 0 for a run that stopped
    // before its payslips were counted.
    m_nominas = 0;
    if (!fGENEINIC || !ModuloDatos)
        return;

    TEntregaImpreso& entrega = EntregaImpreso();
    entrega.VistaPrevia = VisualizacionPrevia->isChecked();
    const QVariant clave = EditFormatoImpreso->currentData();
    if (clave.isValid())
        entrega.CodigoFormatoImpreso = clave.toString();
    entrega.SinDialogoImpresora = false;
    // Parent of both tables below. It is declared before the two guards, so on the way out the
    // guards drop the tables first and the engine goes afterwards with the table objects.
    auto motor = std::make_unique<TfVOREZURO>(this);

    estado(QStringLiteral("Creando Temporales ..."));
    auto* temporal = new TQZLTable(motor.get());
    temporal->setObjectName(QStringLiteral("Temporal"));
    auto* ltemporal = new TQZLTable(motor.get());
    ltemporal->setObjectName(QStringLiteral("LTemporal"));
    if (!fGENEINIC->CreacionTablaOK(temporal, TListadoNominas::DefinicionTemporal(), -1) || !temporal->Active())
        throw Exception(QStringLiteral("¡Imposible crear la tabla temporal de las nóminas!"));
    // Set up before the second table is created, so that a failure there still drops this one.
    TablaTemporalRun borrarTemporal(temporal);
    if (!fGENEINIC->CreacionTablaOK(ltemporal, TListadoNominas::DefinicionTemporalLineas(), -1) ||
        !ltemporal->Active())
        throw Exception(QStringLiteral("¡Imposible crear la tabla temporal de las líneas de nómina!"));
    TablaTemporalRun borrarLTemporal(ltemporal);

    motor->Motor.ImpresoraIncondicional = ImpresoraIncondicional;
    // The lines table is filled with no index and no link to its master. Both are set after
    // Llenar, once the rows are in place.
    ltemporal->SetIndexFieldNames(QString());
    ltemporal->SetMasterFields(QString());

    estado(QStringLiteral("Calculado datos ..."));
    TListadoNominas listado(Filtros(), *temporal, *ltemporal, this);
    // A cancel left over from an earlier process would otherwise be reported at the first progress
    // call.
    fGENEINIC->CancelarProceso = false;
    // Each progress call lets pending events through, so that a cancel can arrive, and returns
    // true once CancelarProceso has been set.
    listado.Progreso = [](int) {
        QApplication::processEvents();
        return fGENEINIC && fGENEINIC->CancelarProceso;
    };
    listado.Estado = [this](const QString& t) {
        if (fGENEINIC)
            fGENEINIC->MensajeStatusBar(StatusBar1, t);
        StatusBar1->repaint();
    };
    listado.Llenar();
    // Taken before printing, so the count stands even if printing fails.
    m_nominas = listado.NominasIncluidas();

    ltemporal->SetIndexFieldNames(TListadoNominas::CamposIndiceLineas());
    ltemporal->SetMasterFields(TListadoNominas::CamposMaestroLineas());
    motor->Motor.SetTablas(temporal, ltemporal, TListadoNominas::CamposMaestroLineas(),
                           TListadoNominas::CamposIndiceLineas());
    estado(QStringLiteral("Listando ..."));
    motor->ImprimirDocumento();
}

// Proposes a date range for the selected type. On 15 May, Atrasos gives 1 January to 31 May and
// the other types give 1 to 31 May. Dates typed before are overwritten.
void TfNOMILNOM::TipoNomina2Change()
{
    const TDateTime hoy = Date();
    if (TipoSeleccionado(QStringLiteral("Atrasos"))) {
        DesdeFecha->setText(DateTimeToStr(EncodeDate(AnoDeFecha(hoy), 1, 1)));
        HastaFecha->setText(DateTimeToStr(UltimoDiaDelMes(hoy)));
    } else {
        DesdeFecha->setText(DateTimeToStr(PrimerDiaDelMes(hoy)));
        HastaFecha->setText(DateTimeToStr(UltimoDiaDelMes(hoy)));
    }
}

// Leaving the start date copies it to the end date, so a single day is typed once and a longer
// range needs its end entered afterwards. Atrasos spans months, so its end date is left alone.
void TfNOMILNOM::DesdeFechaExit()
{
    if (!TipoSeleccionado(QStringLiteral("Atrasos")))
        HastaFecha->setText(DesdeFecha->text());
}

void TfNOMILNOM::pbSalirClick()
{
    // Inside an MDI area the frame has to be closed, not just its content. QMdiSubWindow asks the
    // inner widget to close first, so closeEvent can still refuse during a run.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->close();
    else
        close();
}

bool TfNOMILNOM::eventFilter(QObject* obj, QEvent* ev)
{
    if (obj == DesdeFecha && ev->type() == QEvent::FocusOut)
        DesdeFechaExit();
    return QWidget::eventFilter(obj, ev);
}

void TfNOMILNOM::keyPressEvent(QKeyEvent* e)
{
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && (!fGENEINIC || fGENEINIC->EnterComoTab)) {
        focusNextChild();
        return;
    }
    if (fGENEINIC) {
        // The handler works on this copy of the key. A zero afterwards means the press has been
        // dealt with, and the base class does not see it.
        int key = e->key();
        fGENEINIC->FormKeyDownStandard(this, key, e->modifiers());
        if (key == 0)
            return;
    }
    QWidget::keyPressEvent(e);
}

void TfNOMILNOM::closeEvent(QCloseEvent* e)
{
    // The run still uses this window's controls, and its event processing can deliver a close
    // request, so the request is refused until Listando is lowered.
    if (Listando) {
        e->ignore();
        return;
    }
    QWidget::closeEvent(e);
}
