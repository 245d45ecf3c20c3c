/*
 * Collects the options of an irregularities search, runs it on the company database and shows its
 * report. pbProcesarClick drives it all: it checks the date, asks for confirmation, copies the
 * controls into irregularidades::Opciones and calls Buscar with the connection and the helper
 * objects for progress, table creation and records. The search runs inside the click handler, and
 * ProgresoBarra keeps the window alive by processing events between messages. The buttons
 * therefore stay disabled until the run ends, by success or by exception.
 */
#include "genew/dialogs/TfGENEBIRR.h"

#include "components/QZLDatabase.h"
#include "genew/dialogs/BusquedaIrregularidades.h"
#include "genew/framework/Aplicacion.h"
#include "genew/framework/Mensajes.h"
#include "genew/framework/Proveedores.h"
#include "genew/framework/TfGENEINIC.h"
#include "genew/helpers/Valores.h"
#include "platform/core/Seam.h"

#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>
#include <stdexcept>

// Points to the window built last, and goes back to null when that window is destroyed.
TfGENEBIRR* fGENEBIRR = nullptr;

namespace {

class ProgresoBarra : public irregularidades::Progreso {
public:
    explicit ProgresoBarra(QStatusBar* b) : barra(b) {}
    void Mensaje(const QString& texto) override
    {
        if (texto.isEmpty())
            barra->clearMessage();
        else
            barra->showMessage(texto);
        // The search occupies the GUI thread, so the bar is painted at once and pending events are
        // handled here. User input is delivered as well, which is why pbProcesarClick disables its
        // buttons first.
        barra->repaint();
        QCoreApplication::processEvents();
    }
    QStatusBar* barra;
};

// A table the search reads that the company database does not have yet is
// made from the structure files, as any other reader of the program makes it.
class TablasEmpresa : public irregularidades::CreacionTablas {
public:
    bool CrearTabla(const QString& tabla) override
    {
        // Without fGENEINIC the answer is false, meaning the table was not created.
        return fGENEINIC && fGENEINIC->CreacionTablaSQLOk(tabla, QStringLiteral("Database"), QString());
    }
};

}  // namespace

TfGENEBIRR::TfGENEBIRR(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("fGENEBIRR"));
    setWindowTitle(QStringLiteral("Búsqueda de Irregularidades Globales"));
    fGENEBIRR = this;
    auto* v = new QVBoxLayout(this);

    auto* fila = new QHBoxLayout;
    fila->addWidget(new QLabel(QStringLiteral("Aplicar el proceso desde la fecha "), this));
    // Starts at 1 January of the previous year: a window opened during 2025 shows 01/01/2024.
    DesdeFecha = new QLineEdit(QStringLiteral("01/01/") + QString::number(QDate::currentDate().year() - 1), this);
    DesdeFecha->setObjectName(QStringLiteral("DesdeFecha"));
    fila->addWidget(DesdeFecha);
    fila->addStretch();
    v->addLayout(fila);

    // The object name matters beyond lookup: ActivarOpciones picks the check boxes by it.
    auto casilla = [this](const char* nombre, const QString& texto, bool marcada) {
        auto* c = new QCheckBox(texto, this);
        c->setObjectName(QLatin1String(nombre));
        c->setChecked(marcada);
        return c;
    };
    EmitirInforme = casilla("EmitirInforme", QStringLiteral("Emitir un Informe del Proceso"), true);
    // Unticked at the start, so correcting has to be asked for explicitly.
    CorregirIrregularidades =
        casilla("CorregirIrregularidades", QStringLiteral("Corregir las Irregularidades (cuando sea posible)"), false);
    v->addWidget(EmitirInforme);
    v->addWidget(CorregirIrregularidades);

    auto* opciones = new QGroupBox(this);
    auto* vo = new QVBoxLayout(opciones);
    cbBuscarRegistrosDocumentacionElectronicaHuerfanos =
        casilla("cbBuscarRegistrosDocumentacionElectronicaHuerfanos",
                QStringLiteral("Buscar Registros de Documentación Electrónica Huérfanos"), true);
    cbBuscarRegistrosObjetosBinariosHuerfanos = casilla(
        "cbBuscarRegistrosObjetosBinariosHuerfanos", QStringLiteral("Buscar Registros de Objetos Binarios Huérfanos"), true);
    cbBuscarSeriesSolapadas = casilla("cbBuscarSeriesSolapadas", QStringLiteral("Buscar Series Solapadas"), true);
    // The layout moves these boxes from the window to the group box; ActivarOpciones still reaches
    // them because findChildren searches recursively.
    for (QCheckBox* c : {cbBuscarRegistrosDocumentacionElectronicaHuerfanos, cbBuscarRegistrosObjetosBinariosHuerfanos,
                         cbBuscarSeriesSolapadas})
        vo->addWidget(c);
    auto* botonesOpciones = new QHBoxLayout;
    pbActivar_OpcionesComercial = new QPushButton(QStringLiteral("Activar Opciones"), opciones);
    pbActivar_OpcionesComercial->setObjectName(QStringLiteral("pbActivar_OpcionesComercial"));
    pbActivar_OpcionesComercial->setToolTip(QStringLiteral("Activar todas las opciones"));
    pbDesactivar_OpcionesComercial = new QPushButton(QStringLiteral("Desactivar Opciones"), opciones);
    pbDesactivar_OpcionesComercial->setObjectName(QStringLiteral("pbDesactivar_OpcionesComercial"));
    pbDesactivar_OpcionesComercial->setToolTip(QStringLiteral("Desactivar todas las opciones"));
    botonesOpciones->addWidget(pbActivar_OpcionesComercial);
    botonesOpciones->addWidget(pbDesactivar_OpcionesComercial);
    botonesOpciones->addStretch();
    vo->addLayout(botonesOpciones);
    v->addWidget(opciones);
    connect(pbActivar_OpcionesComercial, &QPushButton::clicked, this, [this] { ActivarOpciones(true); });
    connect(pbDesactivar_OpcionesComercial, &QPushButton::clicked, this, [this] { ActivarOpciones(false); });

    auto* botones = new QHBoxLayout;
    botones->addStretch();
    pbProcesar = new QPushButton(QStringLiteral("&Iniciar Proceso"), this);
    pbProcesar->setObjectName(QStringLiteral("pbProcesar"));
    pbSalir = new QPushButton(QStringLiteral("&Salir"), this);
    pbSalir->setObjectName(QStringLiteral("pbSalir"));
    botones->addWidget(pbProcesar);
    botones->addWidget(pbSalir);
    v->addLayout(botones);
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    v->addWidget(StatusBar1);
    connect(pbProcesar, &QPushButton::clicked, this, &TfGENEBIRR::pbProcesarClick);
    connect(pbSalir, &QPushButton::clicked, this, [this] {
        // Inside an MDI area the subwindow is what must close, so that the frame goes together
        // with its content; standing alone, the window closes itself.
        if (parentWidget() && parentWidget()->inherits("QMdiSubWindow"))
            parentWidget()->close();
        else
            close();
    });
    // Comes last, when the child widgets and their object names are in place.
    if (fGENEINIC)
        fGENEINIC->ConfigurarForm(this);
}

TfGENEBIRR::~TfGENEBIRR()
{
    // A newer window may have taken over the pointer, and destroying this one must not clear it.
    if (fGENEBIRR == this)
        fGENEBIRR = nullptr;
}

void TfGENEBIRR::ActivarOpciones(bool Activar)
{
    // The test is case-sensitive and matches the three search options. EmitirInforme and
    // CorregirIrregularidades contain no "cb" and keep their state; a new option needs "cb" in its
    // name to be switched with the others.
    for (QCheckBox* c : findChildren<QCheckBox*>())
        if (c->objectName().contains(QLatin1String("cb")))
            c->setChecked(Activar);
}

void TfGENEBIRR::pbProcesarClick()
{
    if (!ValidarFecha(DesdeFecha->text(), QStringLiteral("Desde fecha")))
        return;
    QString respuesta;
    MensajeConfirmacion(QStringLiteral("El proceso se iniciará a continuación. ¿Desea continuar?"), QStringLiteral("NO"),
                        respuesta);
    // Anything but an exact "SI", an empty answer included, leaves without touching the database.
    if (respuesta != QLatin1String("SI"))
        return;
    irregularidades::Opciones o;
    o.documentos = cbBuscarRegistrosDocumentacionElectronicaHuerfanos->isChecked();
    o.objetos = cbBuscarRegistrosObjetosBinariosHuerfanos->isChecked();
    o.series = cbBuscarSeriesSolapadas->isChecked();
    o.corregir = CorregirIrregularidades->isChecked();
    // d and M take one or two digits, so both 01/01/2024 and 1/1/2024 are read; text that does not
    // fit the pattern gives an invalid QDate.
    o.desdeFecha = QDate::fromString(DesdeFecha->text().trimmed(), QStringLiteral("d/M/yyyy"));
    // Override cursors stack, so this one needs exactly one restoreOverrideCursor on each way out,
    // along with enabling both buttons again.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    pbProcesar->setEnabled(false);
    pbSalir->setEnabled(false);
    ProgresoBarra progreso(StatusBar1);
    try {
        db::Connection* c = fGENEINIC && fGENEINIC->Database ? fGENEINIC->Database->Handle() : nullptr;
        // Thrown inside the try so that a lacking connection takes the same path as a failed
        // search: controls restored, then the error reported.
        if (!c)
            throw std::runtime_error("No hay conexión con la base de datos de la empresa.");
        TablasEmpresa tablas;
        irregularidades::RegistrosDelPrograma registros;
        // Assigned when Buscar returns, so a search that throws leaves the previous report in
        // InformeGlobal.
        InformeGlobal = irregularidades::Buscar(*c, o, &progreso, &tablas, &registros);
    } catch (const std::exception& e) {
        // The controls and cursor are restored before the error is handled, so the wait cursor is
        // gone by then.
        pbProcesar->setEnabled(true);
        pbSalir->setEnabled(true);
        QApplication::restoreOverrideCursor();
        ManejarExcepcion(this, e);
        return;
    }
    pbProcesar->setEnabled(true);
    pbSalir->setEnabled(true);
    QApplication::restoreOverrideCursor();
    if (EmitirInforme->isChecked()) {
        const int tamano = fGENEINIC ? fGENEINIC->ScaleValue(2) : 2;
        // arg() acts on the opening tag alone, before the report is joined on, so a "%1" inside
        // the report's own text is left as it is.
        Seam<ServiciosRegistros>::get().MostrarDetalle(
            QStringLiteral("<font face=\"Segoe UI\" size=\"%1\">").arg(tamano) + InformeGlobal + QStringLiteral("</font>"),
            QStringLiteral("Informe de Búsqueda de Irregularidades Globales"),
            QStringLiteral("Interprete=HTML\r\nFormato=500,400"));
    }
}
