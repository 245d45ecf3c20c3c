/*
 * Edits the bonus parameters and two production activities in one window, with controls bound to
 * two tables, PARAPRIM and PARAPROD. The constructor creates the tables and data sources, then the
 * controls that point at them, and ends with FormCreate, which opens the tables and adds the
 * default bonus row when there is none. What is typed stays pending in the tables until
 * pbGrabarClick posts it or pbCancelarClick drops it. When the window closes, closeEvent refreshes
 * the parameter tables that the rest of the program reads.
 */
#include "bonus/TfPRIMPARA.h"

#include "bonus/TMDPrimas.h"
#include "components/QZLTable.h"
#include "production/TMDProduccion.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/framework/Aplicacion.h"
#include "genew/framework/Mensajes.h"
#include "genew/framework/TfGENEINIC.h"
#include "platform/data/DBControls.h"
#include "platform/data/DataSource.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <utility>

TfPRIMPARA* fPRIMPARA = nullptr;

// FormCreate has to stay the last step: it uses PageControl1, General and pbGrabar, and the tables
// it opens feed controls that must already be bound.
TfPRIMPARA::TfPRIMPARA(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("fPRIMPARA"));
    setWindowTitle(QStringLiteral("Parámetros de Dovuzav ir Azozuv"));
    fPRIMPARA = this;
    Parametros = new TQZLTable(this);
    Parametros->setObjectName(QStringLiteral("Parametros"));
    Parametros->SetTableName(QStringLiteral("dbo.PARAPRIM"));
    DataSource1 = new TDataSource(this);
    DataSource1->setObjectName(QStringLiteral("DataSource1"));
    DataSource1->SetDataSet(Parametros);
    // With AutoEdit the first change in a bound control puts the table in edit state, the state
    // that pbGrabarClick and pbCancelarClick look for.
    DataSource1->AutoEdit = true;
    ParametrosProduccion = new TQZLTable(this);
    ParametrosProduccion->setObjectName(QStringLiteral("ParametrosProduccion"));
    ParametrosProduccion->SetTableName(QStringLiteral("dbo.PARAPROD"));
    // The table's one row: the production windows read it the same way.
    ParametrosProduccion->OnNewRecord = [](TDataSet* d) {
        // Typing into the empty table starts an insert; this gives the new row its key, which no
        // control on the window asks for.
        d->FieldByName(QStringLiteral("IdRegistro"))->SetAsInteger(1);
    };
    DSParametrosProduccion = new TDataSource(this);
    DSParametrosProduccion->setObjectName(QStringLiteral("DSParametrosProduccion"));
    DSParametrosProduccion->SetDataSet(ParametrosProduccion);
    DSParametrosProduccion->AutoEdit = true;

    auto* layout = new QVBoxLayout(this);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    General = new QWidget(PageControl1);
    General->setObjectName(QStringLiteral("General"));
    PageControl1->addTab(General, QStringLiteral("General"));
    layout->addWidget(PageControl1, 1);

    auto* g = new QGridLayout(General);
    // The next free grid row. The call that places the last control of a row advances it with
    // fila++, so a new row needs exactly one increment, in its last call.
    int fila = 0;
    // The chosen text itself goes into the field, so the defaults written by InicializarParametros
    // have to be texts of these lists, such as "Bono Dia" or "SI".
    auto lista = [this](const char* nombre, const char* campo, const QStringList& valores) {
        auto* c = new TDBComboBox(General);
        c->setObjectName(QString::fromLatin1(nombre));
        c->SetItems(valores);
        c->SetDataSource(DataSource1);
        c->SetDataField(QString::fromLatin1(campo));
        return c;
    };
    // Without origen the edit is bound to PARAPRIM; the two production activities pass their own
    // data source.
    auto numero = [this](const char* nombre, const char* campo, TDataSource* origen = nullptr) {
        auto* e = new TDBEdit(General);
        e->setObjectName(QString::fromLatin1(nombre));
        e->SetDataSource(origen ? origen : DataSource1);
        e->SetDataField(QString::fromLatin1(campo));
        return e;
    };
    auto etiqueta = [this](const QString& t) { return new QLabel(t, General); };
    g->addWidget(etiqueta(QStringLiteral("Sistema de Primas")), fila, 0);
    g->addWidget(lista("EditSistemaPrimas", "SistemaPrimas", {QStringLiteral("PIC"), QStringLiteral("Bedaux")}), fila++, 1);
    g->addWidget(etiqueta(QStringLiteral("Tipo de Tira de Prima")), fila, 0);
    g->addWidget(lista("EditTipoTiraPrima", "TipoTiraPrima", {QStringLiteral("Bono"), QStringLiteral("Bono Dia")}), fila++, 1);
    // Label, list and label share one grid cell so that they read as a sentence around the list:
    // "Número de", "Bonos" or "Dias", "para Cálculo Actividad Móvil". The number itself goes in
    // the next column.
    auto* movil = new QWidget(General);
    auto* hm = new QHBoxLayout(movil);
    hm->setContentsMargins(0, 0, 0, 0);
    hm->addWidget(new QLabel(QStringLiteral("Número de"), movil));
    hm->addWidget(lista("EditModoCalculoActMovil", "ModoCalculoActMovil", {QStringLiteral("Bonos"), QStringLiteral("Dias")}));
    hm->addWidget(new QLabel(QStringLiteral("para Cálculo Actividad Móvil"), movil));
    g->addWidget(movil, fila, 0);
    g->addWidget(numero("EditNumeroBonosActMovil", "NumeroBonosActMovil"), fila++, 1);
    g->addWidget(etiqueta(QStringLiteral("Factor Corrector para el Porcentaje de Ahorro")), fila, 0);
    g->addWidget(numero("EditFactorCorrectorAhorro", "FactorCorrectorAhorro"), fila++, 1);
    g->addWidget(etiqueta(QStringLiteral("Iniciar la Actividad Móvil Con los Acumulados")), fila, 0);
    g->addWidget(lista("EditIniciarActMovilAcumulados", "IniciarActMovilAcumulados", {QStringLiteral("SI"), QStringLiteral("NO")}), fila++, 1);
    g->addWidget(etiqueta(QStringLiteral("Número de Decimales de la Actividad")), fila, 0);
    g->addWidget(lista("EditDecimalesActividad", "DecimalesActividad",
                       {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")}),
                 fila++, 1);
    g->addWidget(etiqueta(QStringLiteral("Por Defecto")), fila, 1);
    g->addWidget(etiqueta(QStringLiteral("Máxima")), fila++, 2);
    const struct {
        const char* texto;
        const char* defecto;
        const char* maxima;
    } actividades[] = {
        {"Actividad Tipo de Trabajo a No Control", "ActANoControl", "ActMaxANoControl"},
        {"Actividad Tipo de Trabajo a Parada Imputable", "ActParadaImputable", "ActMaxParadaImputable"},
        {"Actividad Tipo de Trabajo a Parada No Imputable", "ActParadaNoImputable", "ActMaxParadaNoImputable"},
    };
    for (const auto& a : actividades) {
        g->addWidget(etiqueta(QString::fromUtf8(a.texto)), fila, 0);
        // The control is named after its field: "ActANoControl" gives "EditActANoControl". The
        // joined byte array lives until the end of the statement, long enough because numero turns
        // the name into a QString at once.
        g->addWidget(numero((QByteArray("Edit") + a.defecto).constData(), a.defecto), fila, 1);
        g->addWidget(numero((QByteArray("Edit") + a.maxima).constData(), a.maxima), fila++, 2);
    }
    // The activities of the production parameters the bonus run divides by:
    // bonos in "P/Hora" need both, the Bedaux system the standard one.
    const QString ayuda = QStringLiteral("Actividades de producción: los bonos en P/Hora necesitan las dos y el "
                                         "sistema Bedaux la Standard");
    for (const auto& [texto, campo] : {std::pair{"Actividad Mínima", "ActividadMinima"},
                                       std::pair{"Actividad Standard", "ActividadStandard"}}) {
        // Bound to PARAPROD, so a change here leaves PARAPRIM out of edit state and only the
        // production row is posted.
        auto* e = numero((QByteArray("Edit") + campo).constData(), campo, DSParametrosProduccion);
        e->setToolTip(ayuda);
        g->addWidget(etiqueta(QString::fromUtf8(texto)), fila, 0);
        g->addWidget(e, fila++, 1);
    }
    // The empty row after the last one takes the spare height and keeps the rows together at the
    // top.
    g->setRowStretch(fila, 1);

    auto* panel = new QHBoxLayout;
    panel->addStretch();
    pbGrabar = new QPushButton(QStringLiteral("&Grabar"), this);
    pbGrabar->setObjectName(QStringLiteral("pbGrabar"));
    pbCancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
    pbCancelar->setObjectName(QStringLiteral("pbCancelar"));
    // What is being thrown away is not checked on the way to "Cancelar".
    MarkGivesUpEdit(pbCancelar);
    panel->addWidget(pbGrabar);
    panel->addWidget(pbCancelar);
    layout->addLayout(panel);
    connect(pbGrabar, &QPushButton::clicked, this, &TfPRIMPARA::pbGrabarClick);
    connect(pbCancelar, &QPushButton::clicked, this, &TfPRIMPARA::pbCancelarClick);
    FormCreate();
}

TfPRIMPARA::~TfPRIMPARA()
{
    // A window created later has already put itself in the global, and then it must not be
    // cleared.
    if (fPRIMPARA == this)
        fPRIMPARA = nullptr;
}

void TfPRIMPARA::FormCreate()
{
    if (fGENEINIC)
        fGENEINIC->AbrirTablasForm(this);
    // The table stays closed when there is no fGENEINIC or it could not be opened, so the check
    // for emptiness, and the insert, wait for an active table.
    if (Parametros->Active() && Parametros->IsEmpty())
        InicializarParametros();
    adjustSize();
    PageControl1->setCurrentWidget(General);
    pbGrabar->setFocus();
}

// Adds the row with key 1 and posts it at once, so the defaults are stored even if the user then
// cancels. A failure is reported and the window still opens, without the row.
void TfPRIMPARA::InicializarParametros()
{
    // The six activities get no default: 0 means "no limit" for the maxima.
    try {
        Parametros->Append();
        Parametros->FieldByName(QStringLiteral("IdRegistro"))->SetAsInteger(1);
        Parametros->FieldByName(QStringLiteral("SistemaPrimas"))->SetAsString(QStringLiteral("PIC"));
        Parametros->FieldByName(QStringLiteral("NumeroBonosActMovil"))->SetAsInteger(10);
        Parametros->FieldByName(QStringLiteral("FactorCorrectorAhorro"))->SetAsFloat(1);
        Parametros->FieldByName(QStringLiteral("TipoTiraPrima"))->SetAsString(QStringLiteral("Bono Dia"));
        Parametros->FieldByName(QStringLiteral("ModoCalculoActMovil"))->SetAsString(QStringLiteral("Bonos"));
        Parametros->FieldByName(QStringLiteral("IniciarActMovilAcumulados"))->SetAsString(QStringLiteral("SI"));
        Parametros->FieldByName(QStringLiteral("DecimalesActividad"))->SetAsInteger(2);
        Parametros->Post();
    } catch (const std::exception& e) {
        // Append itself may have failed, so only an insert that is really pending is cancelled.
        if (Parametros->State() == dsInsert)
            Parametros->Cancel();
        ManejarExcepcion(this, e);
    }
}

// Posts the bonus row first and the production row second. If the second fails, the first is
// already stored; it has left edit state, so the next click skips it and tries only the other.
void TfPRIMPARA::pbGrabarClick()
{
    if (!ValidacionDatosOK())
        return;
    for (TQZLTable* t : {Parametros, ParametrosProduccion}) {
        // A table nobody typed in has nothing to post, and Post outside edit or insert state would
        // raise an error.
        if (t->State() != dsEdit && t->State() != dsInsert)
            continue;
        try {
            // Every control typed in hands its text, not only the one with
            // the focus.
            t->UpdateRecord();
            t->Post();
        } catch (const std::exception& e) {
            // Reported by the framework; the window stays open.
            ManejarExcepcion(this, e);
            // Leaving here keeps the rejected row in edit state, so the user can correct it, and
            // skips the restart question.
            return;
        }
    }
    // Reached also when neither table had changes: the question then comes without anything having
    // been written.
    ParametrosFormClose();
}

void TfPRIMPARA::ParametrosFormClose() { TfGENEINIC::ParametrosFormClose(this); }

void TfPRIMPARA::pbCancelarClick()
{
    // The pending rows are dropped before closing, including a PARAPROD row that was only begun by
    // typing.
    for (TQZLTable* t : {Parametros, ParametrosProduccion})
        if (t->State() == dsEdit || t->State() == dsInsert)
            t->Cancel();
    // Inside the main window's MDI area the parent is the sub-window frame; closing only the inner
    // widget would leave an empty frame behind.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->close();
    else
        close();
}

// Runs after cancelling as well as after saving, so both refreshes happen on each close. Each
// needs its data module and ModuloDatos, and is skipped when one of them does not exist.
void TfPRIMPARA::closeEvent(QCloseEvent* e)
{
    // Later calculations read the new values.
    if (MDPrimas && ModuloDatos)
        ModuloDatos->RefrescarTabla(MDPrimas->Parametros);
    if (MDProduccion && ModuloDatos)
        ModuloDatos->RefrescarTabla(MDProduccion->Parametros);
    QWidget::closeEvent(e);
}
