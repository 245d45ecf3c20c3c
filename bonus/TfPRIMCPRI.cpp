/*
 * Runs the premium calculation for a range of operators and dates typed by the user.
 * pbConformeClick checks the range, copies it into the options and calls the calculation
 * synchronously; progress comes back through ProgresoCalculoVentana to the status bar. Each
 * progress report also lets pending events through, so clicks and close requests arrive in the
 * middle of a run. Two flags keep that in order: m_calculando blocks a second start and the
 * closing of the window, and m_detener, set by the exit button or a close request, is what the
 * calculation asks about in order to stop.
 */
#include "bonus/TfPRIMCPRI.h"

#include "bonus/CalculoPrimas.h"
#include "components/QZLDatabase.h"
#include "components/QZLTable.h"
#include "genew/datamodule/ProcesosLargos.h"
#include "genew/helpers/Valores.h"
#include "genew/framework/Aplicacion.h"
#include "genew/framework/Mensajes.h"
#include "genew/framework/TfGENEINIC.h"
#include "platform/core/TDateTime.h"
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

// Follows the window created last; the destructor leaves it alone when a newer window has taken it
// over.
TfPRIMCPRI* fPRIMCPRI = nullptr;

namespace {

// Carries the calculation's reports to the window. It holds references to the window and its stop
// flag, so it must not outlive them; pbConformeClick keeps it as a local of the run.
class ProgresoCalculoVentana : public ProgresoCalculoPrimas {
public:
    ProgresoCalculoVentana(TfPRIMCPRI& v, const bool& detener) : v(v), detener(detener) {}
    void Operario(int Codigo, int, int) override
    {
        v.MostrarProgreso(QStringLiteral("Calculando Prima del Operario...") + QString::number(Codigo));
    }
    // The flag is held by reference, so a stop requested after this object was made is seen at the
    // next question.
    bool Cancelado() override { return detener; }
    void ErrorGrabando(int, const QString&) override { MensajeAdvertencia(QStringLiteral("¡Error grabando el bono!")); }

private:
    TfPRIMCPRI& v;
    const bool& detener;
};

// Keeps the hourglass up and the flags set while a run lasts, whatever ends it.
class EnCalculo {
public:
    // Clearing the stop flag here keeps a stop requested in an earlier run from cancelling the new
    // one at its first check. The destructor does not touch that flag.
    EnCalculo(bool& calculando, bool& detener) : calculando(calculando)
    {
        calculando = true;
        detener = false;
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~EnCalculo()
    {
        QApplication::restoreOverrideCursor();
        calculando = false;
    }

private:
    bool& calculando;
};

}  // namespace

TfPRIMCPRI::TfPRIMCPRI(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("fPRIMCPRI"));
    setWindowTitle(QStringLiteral("Cálculo de Primas"));
    fPRIMCPRI = this;
    auto* layout = new QVBoxLayout(this);
    auto* datos = new QGridLayout;
    auto edit = [this](const char* nombre, int maximo, const QString& texto) {
        auto* e = new QLineEdit(texto, this);
        e->setObjectName(QString::fromLatin1(nombre));
        e->setMaxLength(maximo);
        return e;
    };
    DesdeOperario = edit("DesdeOperario", 4, QStringLiteral("0"));
    // The default limits, 0 to 9999, cover every number from zero up that fits in the four
    // characters allowed.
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
    InicializarAcumulados = new QCheckBox(QStringLiteral("Inicializar Acumulados"), this);
    InicializarAcumulados->setObjectName(QStringLiteral("InicializarAcumulados"));
    datos->addWidget(InicializarAcumulados, 2, 0, 1, 4);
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
    connect(pbConforme, &QPushButton::clicked, this, &TfPRIMCPRI::pbConformeClick);
    connect(pbSalir, &QPushButton::clicked, this, &TfPRIMCPRI::pbSalirClick);
    // Creates the three tables through the addresses of their member pointers, with the window as
    // parent. This has to come before FormCreate, which uses all three without checking them.
    for (auto [tabla, nombre, fisica] : {std::tuple{&Operario, "Operario", "dbo.OPERARIO"},
                                         std::tuple{&TPrima, "TPrima", "dbo.TPRIMA"},
                                         std::tuple{&ElBono, "ElBono", "dbo.BONO"}}) {
        *tabla = new TQZLTable(this);
        (*tabla)->setObjectName(QString::fromLatin1(nombre));
        (*tabla)->SetTableName(QString::fromLatin1(fisica));
        (*tabla)->Loaded();
    }
    FormCreate();
}

TfPRIMCPRI::~TfPRIMCPRI()
{
    if (fPRIMCPRI == this)
        fPRIMCPRI = nullptr;
}

void TfPRIMCPRI::FormCreate()
{
    if (fGENEINIC)
        fGENEINIC->AbrirTablasForm(this);
    // Open only to be there: the run reads the database afresh.
    for (TQZLTable* t : {Operario, TPrima, ElBono})
        t->Close();
    // Proposes the range from the first of the current month to today; in March the first date
    // begins with "1/3/".
    int ano = 0, mes = 0, dia = 0;
    DecodeDate(Date(), ano, mes, dia);
    // Always day first, whatever the short date format.
    DesdeFecha->setText(QStringLiteral("1/") + QString::number(mes) + QStringLiteral("/") + QString::number(ano));
    HastaFecha->setText(DateToStr(Date()));
    adjustSize();
}

// The checks stop at the first field refused, so the user deals with one at a time. The dates are
// compared only after both have passed ValidarFecha, because StrToDate needs a text that is a
// date. Equal dates pass and give a run of one day.
bool TfPRIMCPRI::ValidacionDatosOK()
{
    if (!(ValidarEntero(DesdeOperario->text(), QStringLiteral("Desde Operario")) &&
          ValidarEntero(HastaOperario->text(), QStringLiteral("Hasta Operario")) &&
          ValidarFecha(DesdeFecha->text(), QStringLiteral("Desde Fecha")) &&
          ValidarFecha(HastaFecha->text(), QStringLiteral("Hasta Fecha"))))
        return false;
    // Dates typed the wrong way round find no bono, and a run over them
    // would only tell the user that nothing was calculated.
    if (StrToDate(DesdeFecha->text()).value() > StrToDate(HastaFecha->text()).value()) {
        MensajeAdvertencia(QStringLiteral("¡La fecha de Desde Fecha es posterior a la de Hasta Fecha! Repita por favor."));
        DesdeFecha->setFocus();
        return false;
    }
    return true;
}

void TfPRIMCPRI::MostrarProgreso(const QString& Texto)
{
    // Showing progress must not break a calculation, so a failure in here is dropped and the run
    // goes on.
    try {
        if (fGENEINIC)
            fGENEINIC->MensajeStatusBar(StatusBar1, Texto);
        else
            StatusBar1->SetSimpleText(Texto);
        // The run keeps the event loop waiting, so the new text is painted at once.
        StatusBar1->repaint();
        // This is what lets a click on the exit button or a close request arrive during a run;
        // without it the stop flag could not be set until the end. It also means that other
        // handlers of this window can run inside the calculation.
        QApplication::processEvents();
    } catch (...) {
    }
}

namespace {

// What the user is told when a run ends: how far it got, in counts.
QString ResumenCalculo(const ResultadoCalculoPrimas& r)
{
    // Picks singular or plural for each count and adds the rest only when it applies: 3 operators,
    // 1 bono, 2 errors and a stop give "3 operarios, 1 bono calculado, 2 sin grabar (detenido por
    // el usuario).".
    QString t = QString::number(r.Operarios) + (r.Operarios == 1 ? QStringLiteral(" operario, ") : QStringLiteral(" operarios, "))
                + QString::number(r.BonosGrabados)
                + (r.BonosGrabados == 1 ? QStringLiteral(" bono calculado") : QStringLiteral(" bonos calculados"));
    if (r.Errores)
        t += QStringLiteral(", ") + QString::number(r.Errores) + QStringLiteral(" sin grabar");
    if (r.Cancelado)
        t += QStringLiteral(" (detenido por el usuario)");
    t += QLatin1Char('.');
    if (const QString sinTabla = TextoOperariosSinTabla(r.SinTablaPrima); !sinTabla.isEmpty())
        t += QStringLiteral("\r\n") + sinTabla;
    return t;
}

}  // namespace

void TfPRIMCPRI::pbConformeClick()
{
    // The flag is tested first, so a second call that arrives while a run is pumping events does
    // nothing, not even validate.
    if (m_calculando || !ValidacionDatosOK())
        return;
    OpcionesCalculoPrimas o;
    o.DesdeOperario = DesdeOperario->text().trimmed().toInt();
    o.HastaOperario = HastaOperario->text().trimmed().toInt();
    o.DesdeFecha = DesdeFecha->text();
    o.HastaFecha = HastaFecha->text();
    o.InicializarAcumulados = InicializarAcumulados->isChecked();
    {
        // The guard's block closes before the last MostrarProgreso, so the events handled there
        // find the cursor restored and the window free to close.
        EnCalculo guarda(m_calculando, m_detener);
        pbConforme->setEnabled(false);
        try {
            // With no main form, no database or no open handle, the pointer is null and the
            // exception below takes the same path as a failure during the run.
            db::Connection* c = fGENEINIC && fGENEINIC->Database ? fGENEINIC->Database->Handle() : nullptr;
            if (!c)
                throw std::runtime_error("No hay conexión con la base de datos de la empresa.");
            ProgresoCalculoVentana progreso(*this, m_detener);
            // A run of thousands of bonos takes long enough to be cut short;
            // its mark tells the next start that it did not end.
            TProcesoLargo marca(QStringLiteral("Cálculo de Primas"),
                                QStringLiteral("operarios ") + DesdeOperario->text().trimmed() + QStringLiteral(" a ")
                                    + HastaOperario->text().trimmed() + QStringLiteral(", ") + o.DesdeFecha
                                    + QStringLiteral(" a ") + o.HastaFecha);
            // Does not return until the range is done or the stop flag has been noticed; until
            // then, control comes back to the window through progreso.
            const ResultadoCalculoPrimas r = CalculoPrimas(*c, ParametrosCalculoPrimas::DeLaEmpresa()).Ejecutar(o, &progreso);
            // The bonos left out are told with what the others got, so the
            // user reads one message at the end of the run.
            if (const QString omitidos = TextoBonosOmitidos(r.Omitidos); !omitidos.isEmpty()) {
                const QString sinTabla = TextoOperariosSinTabla(r.SinTablaPrima);
                MensajeAdvertencia(sinTabla.isEmpty() ? omitidos : omitidos + QStringLiteral("\r\n") + sinTabla);
            } else
                marca.Terminar(ResumenCalculo(r));
        } catch (const std::exception& e) {
            // What was written until here stays written.
            ManejarExcepcion(this, e);
        }
        // The handler above takes in a failure of the run, so the button comes back after an error
        // as well.
        pbConforme->setEnabled(true);
    }
    // An empty text clears the last operator from the status bar.
    MostrarProgreso(QString());
}

// During a run this button means stop: it sets the flag and leaves the window open, so the user
// sees the result and has to press again to leave.
void TfPRIMCPRI::pbSalirClick()
{
    if (m_calculando) {
        m_detener = true;
        return;
    }
    // Within the main window the frame around the form is what has to be closed; otherwise the
    // form closes itself.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->close();
    else
        close();
}

void TfPRIMCPRI::keyPressEvent(QKeyEvent* e)
{
    // Enter moves to the next control, as Tab does, and is not passed on to the base class.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        focusNextChild();
        return;
    }
    QWidget::keyPressEvent(e);
}

void TfPRIMCPRI::closeEvent(QCloseEvent* e)
{
    // A window closed during a run would be freed under the run's feet.
    if (m_calculando) {
        // The refused close still counts as a request to stop. The window does not close by itself
        // afterwards; the user has to ask again once the run is over.
        m_detener = true;
        e->ignore();
        return;
    }
    QWidget::closeEvent(e);
}
