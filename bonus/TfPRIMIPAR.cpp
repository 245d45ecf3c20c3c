/*
 * Runs one of two bulk actions over the bonos of an operator and date range: recording stops or
 * grouping the bonos of one operation. pbConformeClick checks the fields and passes a small lambda
 * to Ejecutar, which turns the fields into options, builds TAccionesBonos and words the result.
 * The work runs on the window's own thread, so the progress calls process pending events to keep
 * the buttons alive. Two flags tie this together: m_procesando blocks a second run and closing,
 * while m_detener, set by Salir or by a close attempt, is read back by the run through its
 * progress object.
 */
#include "bonus/TfPRIMIPAR.h"

#include "attendance/TMDPresencia.h"
#include "bonus/AccionesBonos.h"
#include "components/QZLDatabase.h"
#include "genew/helpers/Valores.h"
#include "genew/framework/Aplicacion.h"
#include "genew/datamodule/ProcesosLargos.h"
#include "genew/framework/Mensajes.h"
#include "genew/framework/TfGENEINIC.h"
#include "platform/core/TDateTime.h"
#include "platform/db/Connection.h"
#include "platform/widgets/TStatusBar.h"

#include <QApplication>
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

// The constructor points this at the newest window, and the destructor clears it only if it still
// points at the window being destroyed.
TfPRIMIPAR* fPRIMIPAR = nullptr;

namespace {

// Links the calculation unit to the window: texts go out to MostrarProgreso and the stop request
// comes back through Detener. It owns nothing, so the window and the flag must outlive it;
// Ejecutar keeps it as a local for that reason.
class ProgresoAccionesVentana : public ProgresoAccionesBonos {
public:
    ProgresoAccionesVentana(TfPRIMIPAR& v, const bool& detener) : v(v), detener(detener) {}
    void Mensaje(const QString& Texto) override { v.MostrarProgreso(Texto); }
    bool Detener() override
    {
        // A click on Salir is delivered here, so the flag must be read after the events have run.
        // Read before them, a stop would be noticed one question later.
        QApplication::processEvents();
        return detener;
    }

private:
    TfPRIMIPAR& v;
    // A reference to m_detener and not a copy: the flag changes while the run is going on, and a
    // copy would stay false.
    const bool& detener;
};

// Gives the open connection or throws, so callers need no null test. FormCreate swallows the
// exception and leaves the stop list empty, while Ejecutar shows it to the user.
db::Connection& ConexionEmpresa()
{
    db::Connection* c = fGENEINIC && fGENEINIC->Database ? fGENEINIC->Database->Handle() : nullptr;
    if (!c)
        throw std::runtime_error("No hay conexión con la base de datos de la empresa.");
    return *c;
}

}  // namespace

TfPRIMIPAR::TfPRIMIPAR(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("fPRIMIPAR"));
    setWindowTitle(QStringLiteral("Acciones Especiales en Bonos de Primas"));
    fPRIMIPAR = this;
    auto* layout = new QVBoxLayout(this);
    auto* datos = new QGridLayout;
    auto edit = [this](const char* nombre, int maximo, const QString& texto) {
        auto* e = new QLineEdit(texto, this);
        e->setObjectName(QString::fromLatin1(nombre));
        e->setMaxLength(maximo);
        return e;
    };
    DesdeOperario = edit("DesdeOperario", 4, QStringLiteral("0"));
    HastaOperario = edit("HastaOperario", 4, QStringLiteral("9999"));
    DesdeFecha = edit("DesdeFecha", 10, QString());
    HastaFecha = edit("HastaFecha", 10, QString());
    datos->addWidget(new QLabel(QStringLiteral("Desde Operario"), this), 0, 0);
    datos->addWidget(DesdeOperario, 0, 1);
    datos->addWidget(new QLabel(QStringLiteral("Hasta"), this), 0, 2);
    datos->addWidget(HastaOperario, 0, 3);
    datos->addWidget(new QLabel(QStringLiteral("Desde Fecha"), this), 1, 0);
    datos->addWidget(DesdeFecha, 1, 1);
    datos->addWidget(new QLabel(QStringLiteral("Hasta"), this), 1, 2);
    datos->addWidget(HastaFecha, 1, 3);
    InsercionAutomaticaParadas = new QRadioButton(QStringLiteral("Inserción Automática de Paradas"), this);
    InsercionAutomaticaParadas->setObjectName(QStringLiteral("InsercionAutomaticaParadas"));
    InsercionAutomaticaParadas->setChecked(true);
    datos->addWidget(InsercionAutomaticaParadas, 2, 0, 1, 4);
    CodigoParada = new QComboBox(this);
    CodigoParada->setObjectName(QStringLiteral("CodigoParada"));
    datos->addWidget(new QLabel(QStringLiteral("Parada (Incidencia)"), this), 3, 0);
    datos->addWidget(CodigoParada, 3, 1, 1, 3);
    AgrupacionBonosOperacion = new QRadioButton(QStringLiteral("Agrupación de Bonos de la Misma Operación"), this);
    AgrupacionBonosOperacion->setObjectName(QStringLiteral("AgrupacionBonosOperacion"));
    datos->addWidget(AgrupacionBonosOperacion, 4, 0, 1, 4);
    layout->addLayout(datos);
    auto* panel = new QHBoxLayout;
    panel->addStretch();
    pbConforme = new QPushButton(QStringLiteral("&Conforme"), this);
    pbConforme->setObjectName(QStringLiteral("pbConforme"));
    pbSalir = new QPushButton(QStringLiteral("&Salir"), this);
    pbSalir->setObjectName(QStringLiteral("pbSalir"));
    panel->addWidget(pbConforme);
    panel->addWidget(pbSalir);
    layout->addLayout(panel);
    StatusBar1 = new TStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->SetSimplePanel(true);
    layout->addWidget(StatusBar1);
    connect(InsercionAutomaticaParadas, &QRadioButton::clicked, this, &TfPRIMIPAR::RadioButtonClick);
    connect(AgrupacionBonosOperacion, &QRadioButton::clicked, this, &TfPRIMIPAR::RadioButtonClick);
    connect(pbConforme, &QPushButton::clicked, this, &TfPRIMIPAR::pbConformeClick);
    connect(pbSalir, &QPushButton::clicked, this, &TfPRIMIPAR::pbSalirClick);
    // Must come last, since it fills and measures widgets created above.
    FormCreate();
}

TfPRIMIPAR::~TfPRIMIPAR()
{
    // If a second window has been opened since, the global already belongs to that one and is left
    // alone.
    if (fPRIMIPAR == this)
        fPRIMIPAR = nullptr;
}

void TfPRIMIPAR::FormCreate()
{
    if (fGENEINIC)
        fGENEINIC->AbrirTablasForm(this);
    DesdeFecha->setText(DateToStr(Date()));
    HastaFecha->setText(DateToStr(Date()));
    CodigoParada->clear();
    try {
        const db::Result r = ConexionEmpresa().exec(QStringLiteral("SELECT Codigo, Descripcion FROM INCIDENC ORDER BY Codigo"));
        // The columns follow the order of the SELECT: value(0) is Codigo, kept as the item's data,
        // and value(1) is Descripcion, trimmed and shown. CodigoParadaSeleccionado relies on the
        // code being there.
        for (const QVariantList& f : r.rows)
            CodigoParada->addItem(f.value(1).toString().trimmed(), f.value(0).toInt());
    } catch (const std::exception&) {
        // Without incidences no stop can be chosen; the check says so.
    }
    // With an empty list the index is -1, which CodigoParadaSeleccionado turns into 0.
    CodigoParada->setCurrentIndex(CodigoParada->count() > 0 ? 0 : -1);
    // setChecked does not emit clicked, so the enabled state of the stop list has to be set once
    // by hand.
    RadioButtonClick();
    adjustSize();
}

void TfPRIMIPAR::RadioButtonClick() { CodigoParada->setEnabled(InsercionAutomaticaParadas->isChecked()); }

int TfPRIMIPAR::CodigoParadaSeleccionado() const
{
    return CodigoParada->currentIndex() < 0 ? 0 : CodigoParada->currentData().toInt();
}

bool TfPRIMIPAR::ValidacionDatosOK()
{
    // The chain ends at the first field that fails, so at most one of these four checks refuses
    // per attempt. The result is held back until the stop code has been checked as well, so both
    // kinds of problem can be told in one go.
    const bool rangos = ValidarEntero(DesdeOperario->text(), QStringLiteral("Desde Operario")) &&
                        ValidarEntero(HastaOperario->text(), QStringLiteral("Hasta Operario")) &&
                        ValidarFecha(DesdeFecha->text(), QStringLiteral("Desde Fecha")) &&
                        ValidarFecha(HastaFecha->text(), QStringLiteral("Hasta Fecha"));
    bool parada = true;
    // Anything below 1 counts as no choice, which covers both the 0 for an empty list and an
    // incidence whose own code is 0.
    if (CodigoParadaSeleccionado() < 1) {
        MensajeAdvertencia(QStringLiteral("¡Debe introducir un Código de Parada!"));
        parada = false;
    }
    return rangos && parada;
}

void TfPRIMIPAR::MostrarProgreso(const QString& Texto)
{
    // Showing progress is secondary to the run: an error here is dropped so that it does not break
    // off the work that called it.
    try {
        if (fGENEINIC)
            fGENEINIC->MensajeStatusBar(StatusBar1, Texto);
        else
            StatusBar1->SetSimpleText(Texto);
        // The label is painted at once, because the run holds the thread and a normal repaint
        // would wait for the event loop.
        StatusBar1->repaint();
        QApplication::processEvents();
    } catch (...) {
    }
}

// Common frame of both actions: it locks the window, collects the options, calls accion with the
// worker and the options, sums up and unlocks. The caller must have validated the fields, since
// the texts are converted here without further checks.
template <class Accion>
void TfPRIMIPAR::Ejecutar(Accion accion)
{
    if (!MDPresencia)
        return;
    // Set before anything that processes events, so that a click arriving during the run finds the
    // window busy. Clearing m_detener drops a stop request left over from an earlier run.
    m_procesando = true;
    m_detener = false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    pbConforme->setEnabled(false);
    try {
        OpcionesAccionesBonos o;
        o.DesdeOperario = DesdeOperario->text().trimmed().toInt();
        o.HastaOperario = HastaOperario->text().trimmed().toInt();
        o.DesdeFecha = StrToDate(DesdeFecha->text().trimmed());
        o.HastaFecha = StrToDate(HastaFecha->text().trimmed());
        o.CodigoParada = CodigoParadaSeleccionado();
        ProgresoAccionesVentana progreso(*this, m_detener);
        TAccionesBonos acciones(ConexionEmpresa(), *MDPresencia, &progreso);
        // Describes the run by its ranges, for example "operarios 0 a 9999, " followed by the two
        // dates. Terminar is reached only when the action returns without throwing.
        TProcesoLargo marca(windowTitle(), QStringLiteral("operarios ") + DesdeOperario->text().trimmed()
                                               + QStringLiteral(" a ") + HastaOperario->text().trimmed()
                                               + QStringLiteral(", ") + DesdeFecha->text().trimmed()
                                               + QStringLiteral(" a ") + HastaFecha->text().trimmed());
        accion(acciones, o);
        const TAccionesBonos::Recuento& h = acciones.Hecho;
        // The wording follows the chosen action. With 12 operators, 30 days written and 2 failed
        // it reads "12 operarios, paradas grabadas en 30 días (2 días no se han podido grabar)";
        // the bracket is left out when no day failed.
        QString resumen = InsercionAutomaticaParadas->isChecked()
                              ? QString::number(h.Operarios) + QStringLiteral(" operarios, paradas grabadas en ")
                                    + QString::number(h.DiasConParadas) + QStringLiteral(" días")
                                    + (h.DiasFallidos ? QStringLiteral(" (") + QString::number(h.DiasFallidos)
                                                            + QStringLiteral(" días no se han podido grabar)")
                                                      : QString())
                              : QString::number(h.Grupos) + QStringLiteral(" operaciones agrupadas");
        if (h.Detenido)
            resumen += QStringLiteral(". Detenido antes del final del rango");
        marca.Terminar(resumen + QLatin1Char('.'));
    } catch (const std::exception& e) {
        // Whole days stay as they were written.
        ManejarExcepcion(this, e);
    }
    // Stands after the catch so that a finished run and a failed one both give back the button,
    // the cursor and the busy flag.
    pbConforme->setEnabled(true);
    QApplication::restoreOverrideCursor();
    m_procesando = false;
    MostrarProgreso(QString());
}

void TfPRIMIPAR::DetectarParadas()
{
    Ejecutar([](TAccionesBonos& a, const OpcionesAccionesBonos& o) { a.DetectarParadas(o); });
}

void TfPRIMIPAR::AgruparBonosOperacion()
{
    Ejecutar([](TAccionesBonos& a, const OpcionesAccionesBonos& o) { a.AgruparBonosOperacion(o); });
}

void TfPRIMIPAR::pbConformeClick()
{
    // The busy test comes first, so a click during a run shows no validation messages.
    if (m_procesando || !ValidacionDatosOK())
        return;
    if (InsercionAutomaticaParadas->isChecked())
        DetectarParadas();
    else if (AgrupacionBonosOperacion->isChecked())
        AgruparBonosOperacion();
}

void TfPRIMIPAR::pbSalirClick()
{
    // Only leaves a request: the window stays open and the run sees the flag the next time it asks
    // Detener. A further click is needed to close.
    if (m_procesando) {
        m_detener = true;
        return;
    }
    // Inside an MDI area the frame has to be closed, or it would remain there empty.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->close();
    else
        close();
}

void TfPRIMIPAR::keyPressEvent(QKeyEvent* e)
{
    // Enter moves to the next field as Tab does, and the key is not passed on.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        focusNextChild();
        return;
    }
    QWidget::keyPressEvent(e);
}

void TfPRIMIPAR::closeEvent(QCloseEvent* e)
{
    // Ejecutar is still on the call stack and uses this window, so closing is refused and taken as
    // a request to stop.
    if (m_procesando) {
        m_detener = true;
        e->ignore();
        return;
    }
    QWidget::closeEvent(e);
}
