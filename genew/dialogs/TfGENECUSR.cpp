/*
 * Shows a personal settings window with five tabs, whose values are kept as keys in the user's
 * section of an INI file. The constructor builds the controls and ends by filling them through
 * CargarValores; pbAplicarClick goes the other way, and until it runs edits live only in the
 * controls. The list m_sinComprobacion, filled while the diagnostics tab is built, ties both
 * directions together: its boxes are shown unticked and their keys are not written. The password
 * change stands apart, since it goes to the data module at once and does not wait for Aplicar.
 */
#include "genew/dialogs/TfGENECUSR.h"

#include "genew/datamodule/TModuloDatos.h"
#include "genew/dialogs/ConfiguracionPersonal.h"
#include "genew/dialogs/DiagnosticoInstalacion.h"
#include "genew/framework/AjustesArranque.h"
#include "genew/framework/Aplicacion.h"
#include "genew/framework/Mensajes.h"
#include "genew/framework/TfGENEINIC.h"
#include "platform/core/PasswordHash.h"
#include "platform/core/Seam.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QStringList>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

// Points to the window constructed last, and is null before the first one and after that one is
// destroyed, so users of it must test it.
TfGENECUSR* fGENECUSR = nullptr;

using namespace configpersonal;

// Builds the tabs in display order, then the button row, then the connections. CargarValores has
// to stay at the end: it writes to controls on four of the tabs and reads m_sinComprobacion, so it
// needs them all to exist.
TfGENECUSR::TfGENECUSR(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("fGENECUSR"));
    setWindowTitle(QStringLiteral("Configuración Personal"));
    fGENECUSR = this;
    auto* v = new QVBoxLayout(this);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    v->addWidget(PageControl1, 1);
    // The title doubles as the page's object name, so rewording a tab also renames the widget for
    // whoever looks it up by name.
    auto pagina = [this](const QString& titulo) {
        auto* w = new QWidget(PageControl1);
        w->setObjectName(titulo);
        PageControl1->addTab(w, titulo);
        return w;
    };
    // An editable list accepts text outside its items, such as a window size typed by hand; a
    // fixed one holds only its items or no selection. CargarValores fills the two kinds in
    // different ways for that reason.
    auto lista = [](QWidget* p, const char* nombre, const QStringList& items, bool editable) {
        auto* c = new QComboBox(p);
        c->setObjectName(QLatin1String(nombre));
        c->setEditable(editable);
        c->addItems(items);
        return c;
    };
    auto casilla = [](QWidget* p, const char* nombre, const QString& texto) {
        auto* c = new QCheckBox(texto, p);
        c->setObjectName(QLatin1String(nombre));
        return c;
    };

    QWidget* general = pagina(QStringLiteral("General"));
    auto* fg = new QFormLayout(general);
    QStringList estilos = {QStringLiteral("Windows"), QStringLiteral("Basic")};
    // Without the main window only the two built-in styles are offered. Its list comes as one text
    // with a style per line, and empty lines are dropped so that they don't become blank entries.
    if (fGENEINIC)
        estilos += fGENEINIC->GetListaEstilos().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    EditAspectoAplicacion = lista(general, "EditAspectoAplicacion", estilos, false);
    QStringList magnificaciones = {QStringLiteral("Auto")};
    // Each entry shows the percentage and the matching pixels per inch, taking 96 as 100%: for 125
    // the sum is 96 * 125 / 100 = 120, giving "125% (120 ppp)". The integer division is exact for
    // these five values; a new percentage may be rounded down.
    for (int p : {100, 125, 150, 175, 200})
        magnificaciones << QStringLiteral("%1% (%2 ppp)").arg(p).arg(96 * p / 100);
    EditMagnificacionAplicacion = lista(general, "EditMagnificacionAplicacion", magnificaciones, true);
    EditDimensionesVentanaPrincipal = lista(general, "EditDimensionesVentanaPrincipal", DimensionesVentana(), true);
    EditModalidadInterfazOperativa = lista(general, "EditModalidadInterfazOperativa", ModalidadesInterfaz(), true);
    fg->addRow(QStringLiteral("Aspecto de la Aplicación"), EditAspectoAplicacion);
    fg->addRow(QStringLiteral("Magnificación de la Aplicación"), EditMagnificacionAplicacion);
    fg->addRow(QStringLiteral("Dimensiones de la Ventana Principal"), EditDimensionesVentanaPrincipal);
    fg->addRow(QStringLiteral("Modalidad de Interfaz Operativa"), EditModalidadInterfazOperativa);
    EditAnularModalidadCoat = casilla(general, "EditAnularModalidadCoat",
                                      QStringLiteral("Mantener el aspecto, magnificación y dimensiones tradicionales"));
    ReinicializarValores = casilla(general, "ReinicializarValores",
                                   QStringLiteral("Reinicializar valores (asumir los de la Configuración del Sistema)"));
    fg->addRow(EditAnularModalidadCoat);
    fg->addRow(ReinicializarValores);

    QWidget* dashboard = pagina(QStringLiteral("Dashboard"));
    auto* fd = new QFormLayout(dashboard);
    EditSituacionInicialMiDashboard =
        lista(dashboard, "EditSituacionInicialMiDashboard",
              {QStringLiteral("Activado"), QStringLiteral("Desactivado"), QStringLiteral("Oculto"), QStringLiteral("Minimizado")},
              false);
    fd->addRow(QStringLiteral("Situación Inicial de Mi Dashboard"), EditSituacionInicialMiDashboard);
    EditCfgMiDashboardDefault = new QListWidget(dashboard);
    EditCfgMiDashboardDefault->setObjectName(QStringLiteral("EditCfgMiDashboardDefault"));
    fd->addRow(EditCfgMiDashboardDefault);
    auto* botones = new QHBoxLayout;
    // Adds each button to the row as it is created, so the order of the calls below is the order
    // on screen.
    auto boton = [this, dashboard, botones](const char* nombre, const QString& texto, const QString& hint) {
        auto* b = new QPushButton(texto, dashboard);
        b->setObjectName(QLatin1String(nombre));
        b->setToolTip(hint);
        botones->addWidget(b);
        return b;
    };
    pbSubir_Item = boton("pbSubir_Item", QStringLiteral("Subir"), QStringLiteral("Subir el elemento de la lista seleccionado"));
    pbBajar_Item = boton("pbBajar_Item", QStringLiteral("Bajar"), QStringLiteral("Bajar el elemento de la lista seleccionado"));
    pbEliminar_Item = boton("pbEliminar_Item", QStringLiteral("Eliminar"), QStringLiteral("Eliminar elementos de la lista"));
    pbAgregar_Item = boton("pbAgregar_Item", QStringLiteral("Agregar"), QStringLiteral("Agregar elementos a la lista"));
    pbRestablecer_CfgMiDashboardDefault = boton("pbRestablecer_CfgMiDashboardDefault", QStringLiteral("Restablecer"),
                                                QStringLiteral("Restablecer la configuración previa de Mi Dashboard"));
    fd->addRow(botones);
    ForzarReinicioCfgMiDashboard =
        casilla(dashboard, "ForzarReinicioCfgMiDashboard",
                QStringLiteral("Forzar el reinicio de la ubicación de los elementos de Mi Dashboard"));
    fd->addRow(ForzarReinicioCfgMiDashboard);

    QWidget* diagnostico = pagina(QStringLiteral("Diagnóstico"));
    auto* vd = new QVBoxLayout(diagnostico);
    vd->addWidget(new QLabel(QStringLiteral("Al iniciar la aplicación efectuar un diagnóstico de los siguientes puntos:"),
                             diagnostico));
    EditDiagnosticoConfiguracionRegistro = casilla(diagnostico, "EditDiagnosticoConfiguracionRegistro",
                                                   QStringLiteral("Configuracion del Registro de Windows"));
    EditDiagnosticoComprobacionDLLs = casilla(diagnostico, "EditDiagnosticoComprobacionDLLs",
                                              QStringLiteral("Comprobación de Librerías de Enlace Dinámico (DLLs)"));
    EditDiagnosticoRealizacionBackupBD = casilla(diagnostico, "EditDiagnosticoRealizacionBackupBD",
                                                 QStringLiteral("Realización Periódica de las Copias de Seguridad"));
    EditDiagnosticoAgenteMSSQL =
        casilla(diagnostico, "EditDiagnosticoAgenteMSSQL", QStringLiteral("Activación del Agente de SQL Server"));
    EditDiagnosticoPswMSSQL =
        casilla(diagnostico, "EditDiagnosticoPswMSSQL", QStringLiteral("Comprobación Contraseña de SQL Server"));
    const TStartupSettings& st = StartupSettings();
    // Worked out once from the startup settings and handed to MotivoSinComprobacion for each of
    // the five checks, which may answer differently depending on how the database is accessed.
    const bool conClave = diagnostico::AccesoConClave(st.ProviderMSSQL, st.AutenticacionWindows);
    QStringList motivos;
    // Pairs each box with the name of its INI key. The name must be spelled exactly as the key
    // that Escritura returns, because pbAplicarClick compares the two as text to decide what to
    // leave unwritten.
    for (const auto& [c, clave] : {std::pair{EditDiagnosticoConfiguracionRegistro, "DiagnosticoConfiguracionRegistro"},
                                   std::pair{EditDiagnosticoComprobacionDLLs, "DiagnosticoComprobacionDLLs"},
                                   std::pair{EditDiagnosticoRealizacionBackupBD, "DiagnosticoRealizacionBackupBD"},
                                   std::pair{EditDiagnosticoAgenteMSSQL, "DiagnosticoAgenteMSSQL"},
                                   std::pair{EditDiagnosticoPswMSSQL, "DiagnosticoPswMSSQL"}}) {
        vd->addWidget(c);
        connect(c, &QCheckBox::clicked, this, &TfGENECUSR::EditAnularModalidadCoatClick);
        const QString motivo = diagnostico::MotivoSinComprobacion(QLatin1String(clave), conClave);
        // An empty reason means the check does run in this installation, so the box stays enabled
        // and out of m_sinComprobacion.
        if (motivo.isEmpty())
            continue;
        // A tick would promise a check that never runs here; the key stays
        // as stored for an installation that has what it checks.
        c->setEnabled(false);
        c->setToolTip(motivo);
        // Remembers the box and its key: CargarValores uses the first to untick it, pbAplicarClick
        // the second to skip it.
        m_sinComprobacion.append({c, QLatin1String(clave)});
        motivos << QStringLiteral("- ") + motivo;
    }
    // Gathers the reasons in one visible text, one per line, besides the tooltip on each disabled
    // box. The label is created in any case and hidden when there are no reasons, so the member is
    // never left without a widget.
    LabelDiagnosticoAusente =
        new QLabel(QStringLiteral("Las comprobaciones desactivadas no se aplican en esta instalación:\n") +
                       motivos.join(QLatin1Char('\n')),
                   diagnostico);
    LabelDiagnosticoAusente->setObjectName(QStringLiteral("LabelDiagnosticoAusente"));
    LabelDiagnosticoAusente->setWordWrap(true);
    LabelDiagnosticoAusente->setVisible(!motivos.isEmpty());
    vd->addSpacing(8);
    vd->addWidget(LabelDiagnosticoAusente);
    vd->addStretch();

    QWidget* certificados = pagina(QStringLiteral("Certificados"));
    auto* fc = new QFormLayout(certificados);
    EditCertificadoFirmaElectronica = new QLineEdit(certificados);
    EditCertificadoFirmaElectronica->setObjectName(QStringLiteral("EditCertificadoFirmaElectronica"));
    EditCertificadoOrganismoTributario = new QLineEdit(certificados);
    EditCertificadoOrganismoTributario->setObjectName(QStringLiteral("EditCertificadoOrganismoTributario"));
    // The list is fixed, so its empty first entry is what lets the user choose no location type at
    // all.
    EditTipoUbicacionCertificado = lista(certificados, "EditTipoUbicacionCertificado",
                                         {QString(), QStringLiteral("Interna"), QStringLiteral("Externa")}, false);
    fc->addRow(QStringLiteral("Huella Digital del Certificado de Firma Electrónica"), EditCertificadoFirmaElectronica);
    fc->addRow(QStringLiteral("Huella Digital del Certificado para Organismo Tributario"),
               EditCertificadoOrganismoTributario);
    fc->addRow(QStringLiteral("Tipo de Ubicación del Certificado"), EditTipoUbicacionCertificado);

    QWidget* adicional = pagina(QStringLiteral("Adicional"));
    auto* va = new QVBoxLayout(adicional);
    pbCambiarEstado2_ClaveAcceso = new QPushButton(QStringLiteral("Cambiar la Clave de Acceso"), adicional);
    pbCambiarEstado2_ClaveAcceso->setObjectName(QStringLiteral("pbCambiarEstado2_ClaveAcceso"));
    va->addWidget(pbCambiarEstado2_ClaveAcceso);
    va->addStretch();

    // The button row belongs to the window's own layout and not to a tab, so Aplicar and Cancelar
    // stay in view whichever page is open. Aplicar saves all the tabs together.
    auto* panel = new QHBoxLayout;
    panel->addStretch();
    pbAplicar = new QPushButton(QStringLiteral("&Aplicar"), this);
    pbAplicar->setObjectName(QStringLiteral("pbAplicar"));
    pbAplicar->setToolTip(QStringLiteral("Grabar los datos en el registro"));
    pbCancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
    pbCancelar->setObjectName(QStringLiteral("pbCancelar"));
    pbCancelar->setToolTip(QStringLiteral("Abandonar sin grabar los datos en el registro"));
    panel->addWidget(pbAplicar);
    panel->addWidget(pbCancelar);
    v->addLayout(panel);

    connect(EditAnularModalidadCoat, &QCheckBox::clicked, this, &TfGENECUSR::EditAnularModalidadCoatClick);
    connect(pbAplicar, &QPushButton::clicked, this, &TfGENECUSR::pbAplicarClick);
    connect(pbCancelar, &QPushButton::clicked, this, &TfGENECUSR::Cerrar);
    connect(pbSubir_Item, &QPushButton::clicked, this, &TfGENECUSR::pbSubir_ItemClick);
    connect(pbBajar_Item, &QPushButton::clicked, this, &TfGENECUSR::pbBajar_ItemClick);
    connect(pbEliminar_Item, &QPushButton::clicked, this, &TfGENECUSR::pbEliminar_ItemClick);
    connect(pbAgregar_Item, &QPushButton::clicked, this, &TfGENECUSR::pbAgregar_ItemClick);
    // Runs the full load and not just the dashboard part, so unsaved edits on the other tabs are
    // replaced by the stored values too. The boxes ReinicializarValores and
    // ForzarReinicioCfgMiDashboard keep their state, as CargarValores doesn't touch them.
    connect(pbRestablecer_CfgMiDashboardDefault, &QPushButton::clicked, this, &TfGENECUSR::CargarValores);
    connect(pbCambiarEstado2_ClaveAcceso, &QPushButton::clicked, this, &TfGENECUSR::pbCambiarEstado2_ClaveAccesoClick);

    // Comes after all the controls have been created, so that the main window receives the
    // complete form.
    if (fGENEINIC)
        fGENEINIC->ConfigurarForm(this);
    PageControl1->setCurrentIndex(0);
    pbAplicar->setFocus();
    CargarValores();
}

// Clears the global only if it still points here: when a second window was opened before this one
// was destroyed, the pointer belongs to that one and must survive.
TfGENECUSR::~TfGENECUSR()
{
    if (fGENECUSR == this)
        fGENECUSR = nullptr;
}

QString TfGENECUSR::ArchivoINI() { return QString(); }  // the suite INI file in use
QString TfGENECUSR::Seccion() { return StartupSettings().SeccionUsuario(); }

// Refills the controls from the INI file, both at construction and when the user presses
// Restablecer. It can run again at any time because it replaces the contents of the controls,
// including the dashboard list, and adds nothing to what was there.
void TfGENECUSR::CargarValores()
{
    const QString ini = ArchivoINI(), seccion = Seccion();
    // The look the program runs with is read from the user's section and,
    // where the user set nothing, from the installation's: the window shows
    // that look, so that applying it unchanged changes nothing.
    static const QStringList deLaInstalacion = {
        QStringLiteral("AspectoAplicacion"), QStringLiteral("MagnificacionAplicacion"),
        QStringLiteral("DimensionesVentanaPrincipal"), QStringLiteral("ModalidadInterfazOperativa"),
        QStringLiteral("AnularModalidadCoat")};
    // Leer asks for each value through this function, which tries up to three sources: the user's
    // section, the installation's section for the five look keys, and the default. With no
    // AspectoAplicacion of the user's and "Basic" in the installation's section, the result is
    // "Basic"; a diagnostics key missing from the user's section goes straight to its default. A
    // key stored with an empty value counts as missing.
    const Valores v = Leer([&](const QString& clave, const QString& defecto) {
        QString valor = TModuloDatos::LeerValorArchivoINI(ini, seccion, clave, QString());
        if (valor.isEmpty() && deLaInstalacion.contains(clave))
            valor = TModuloDatos::LeerValorArchivoINI(ini, QStringLiteral("Configuración"), clave, QString());
        return valor.isEmpty() ? defecto : valor;
    });
    // findText gives -1 for a stored style that is not in the list, which leaves the box with no
    // selection instead of keeping the previous one. The editable boxes below take any text
    // through setCurrentText.
    EditAspectoAplicacion->setCurrentIndex(EditAspectoAplicacion->findText(v.AspectoAplicacion));
    EditMagnificacionAplicacion->setCurrentText(v.MagnificacionAplicacion);
    EditDimensionesVentanaPrincipal->setCurrentText(v.DimensionesVentanaPrincipal);
    EditModalidadInterfazOperativa->setCurrentText(v.ModalidadInterfazOperativa);
    EditAnularModalidadCoat->setChecked(v.AnularModalidadCoat);
    EditSituacionInicialMiDashboard->setCurrentIndex(EditSituacionInicialMiDashboard->findText(v.SituacionInicialMiDashboard));
    EditCfgMiDashboardDefault->clear();
    EditCfgMiDashboardDefault->addItems(v.Dashboard);
    EditDiagnosticoConfiguracionRegistro->setChecked(v.DiagnosticoConfiguracionRegistro);
    EditDiagnosticoComprobacionDLLs->setChecked(v.DiagnosticoComprobacionDLLs);
    EditDiagnosticoRealizacionBackupBD->setChecked(v.DiagnosticoRealizacionBackupBD);
    EditDiagnosticoAgenteMSSQL->setChecked(v.DiagnosticoAgenteMSSQL);
    EditDiagnosticoPswMSSQL->setChecked(v.DiagnosticoPswMSSQL);
    // Must follow the setChecked calls above, as it overrides what was stored for checks that
    // don't run here. The stored value is not lost, because pbAplicarClick leaves those keys
    // alone.
    for (const auto& [casilla, clave] : std::as_const(m_sinComprobacion))
        casilla->setChecked(false);
    EditCertificadoFirmaElectronica->setText(v.CertificadoFirmaElectronica);
    EditCertificadoOrganismoTributario->setText(v.CertificadoOrganismoTributario);
    EditTipoUbicacionCertificado->setCurrentIndex(EditTipoUbicacionCertificado->findText(v.TipoUbicacionCertificado));
    // setChecked doesn't emit clicked, the signal this handler is connected to, so it has to be
    // called by hand for the look boxes to match the loaded state.
    EditAnularModalidadCoatClick();
}

// Keeping the traditional look makes style, magnification and size irrelevant, so their boxes are
// disabled. They keep their text, which pbAplicarClick still reads, and the operating mode box
// remains available.
void TfGENECUSR::EditAnularModalidadCoatClick()
{
    const bool activos = !EditAnularModalidadCoat->isChecked();
    for (QComboBox* c : {EditAspectoAplicacion, EditMagnificacionAplicacion, EditDimensionesVentanaPrincipal})
        c->setEnabled(activos);
}

// Moves the selected element one place up. The first row and the absence of a selection (-1) are
// both ruled out by the same test.
void TfGENECUSR::pbSubir_ItemClick()
{
    const int i = EditCfgMiDashboardDefault->currentRow();
    if (i <= 0)
        return;
    // The argument is evaluated before the call, so the item is already out when its new place is
    // counted: with A, B, C and row 2, taking C leaves A, B, and inserting at 1 gives A, C, B.
    // takeItem releases the item and insertItem gives it back to the list, so nothing is to be
    // deleted.
    EditCfgMiDashboardDefault->insertItem(i - 1, EditCfgMiDashboardDefault->takeItem(i));
    // Keeps the selection on the moved element, so that pressing the button again moves the same
    // one further.
    EditCfgMiDashboardDefault->setCurrentRow(i - 1);
}

void TfGENECUSR::pbBajar_ItemClick()
{
    const int i = EditCfgMiDashboardDefault->currentRow();
    if (i < 0 || i >= EditCfgMiDashboardDefault->count() - 1)
        return;
    // Index i + 1 is right because the list is one shorter by then: with A, B, C and row 0, taking
    // A leaves B, C, and inserting at 1 gives B, A, C.
    EditCfgMiDashboardDefault->insertItem(i + 1, EditCfgMiDashboardDefault->takeItem(i));
    EditCfgMiDashboardDefault->setCurrentRow(i + 1);
}

void TfGENECUSR::pbEliminar_ItemClick()
{
    const int i = EditCfgMiDashboardDefault->currentRow();
    if (i < 0)
        return;
    // takeItem hands the item over to the caller, so it has to be deleted here.
    delete EditCfgMiDashboardDefault->takeItem(i);
    if (EditCfgMiDashboardDefault->count() > 0)
        EditCfgMiDashboardDefault->setCurrentRow(std::max(0, i - 1));
}

// Asks for title and address in turn, and an empty answer to either one leaves the list unchanged.
// The new element goes to the end as a single text, "title - address", the same form in which the
// list is loaded and saved.
void TfGENECUSR::pbAgregar_ItemClick()
{
    QString titulo, direccion;
    MensajePregunta(QStringLiteral("Introduzca el título del nuevo elemento:"), titulo);
    if (titulo.isEmpty())
        return;
    MensajePregunta(QStringLiteral("Introduzca la dirección Web del nuevo elemento (url):"), direccion);
    if (direccion.isEmpty())
        return;
    EditCfgMiDashboardDefault->addItem(titulo + QStringLiteral(" - ") + direccion);
}

// Collects the controls into a Valores, writes the resulting keys and offers a restart. The
// warning about critical dimensions only informs; saving continues after it.
void TfGENECUSR::pbAplicarClick()
{
    const QString ini = ArchivoINI(), seccion = Seccion();
    if (DimensionesCriticas(EditDimensionesVentanaPrincipal->currentText()))
        MensajeInformacion(QStringLiteral("Tenga en cuenta que, en dimensiones críticas de la Ventana Principal, la "
                                          "visualización de ciertos elementos puede verse afectada"));
    Valores v;
    v.AspectoAplicacion = EditAspectoAplicacion->currentText();
    v.MagnificacionAplicacion = EditMagnificacionAplicacion->currentText();
    v.DimensionesVentanaPrincipal = EditDimensionesVentanaPrincipal->currentText();
    v.ModalidadInterfazOperativa = EditModalidadInterfazOperativa->currentText();
    v.AnularModalidadCoat = EditAnularModalidadCoat->isChecked();
    v.SituacionInicialMiDashboard = EditSituacionInicialMiDashboard->currentText();
    // Read from top to bottom, so the order arranged with Subir and Bajar is the order handed over
    // for saving.
    for (int i = 0; i < EditCfgMiDashboardDefault->count(); ++i)
        v.Dashboard << EditCfgMiDashboardDefault->item(i)->text();
    v.DiagnosticoConfiguracionRegistro = EditDiagnosticoConfiguracionRegistro->isChecked();
    v.DiagnosticoComprobacionDLLs = EditDiagnosticoComprobacionDLLs->isChecked();
    v.DiagnosticoRealizacionBackupBD = EditDiagnosticoRealizacionBackupBD->isChecked();
    v.DiagnosticoAgenteMSSQL = EditDiagnosticoAgenteMSSQL->isChecked();
    v.DiagnosticoPswMSSQL = EditDiagnosticoPswMSSQL->isChecked();
    v.CertificadoFirmaElectronica = EditCertificadoFirmaElectronica->text();
    v.CertificadoOrganismoTributario = EditCertificadoOrganismoTributario->text();
    v.TipoUbicacionCertificado = EditTipoUbicacionCertificado->currentText();
    // The dashboard text as it stands in the file before anything is written; Escritura needs it
    // along with the new values, so it must be read ahead of the loop below.
    const QString almacenado = TModuloDatos::LeerValorArchivoINI(ini, seccion, QStringLiteral("CfgMiDashboardDefault"), QString());
    auto sinComprobacion = [this](const QString& clave) {
        return std::any_of(m_sinComprobacion.cbegin(), m_sinComprobacion.cend(),
                           [&clave](const auto& c) { return c.second == clave; });
    };
    // Escritura turns the values and the two reset boxes into pairs of key and text. A key whose
    // check doesn't run here is passed over, since its box was unticked by the window and not by
    // the user; writing it would replace the stored choice.
    for (const auto& [clave, valor] :
         Escritura(v, ReinicializarValores->isChecked(), ForzarReinicioCfgMiDashboard->isChecked(), almacenado))
        if (!sinComprobacion(clave))
            TModuloDatos::GrabarValorArchivoINI(ini, seccion, clave, valor);

    QString respuesta;
    MensajeConfirmacion(QStringLiteral("Para hacer efectivos los cambios realizados es necesario reiniciar la aplicación. "
                                       "¿Desea hacerlo ahora?"),
                        QStringLiteral("NO"), respuesta);
    // Closes before the restart is requested. From here on only the local answer is used, not the
    // window's controls.
    Cerrar();
    // The settings are written whatever the answer; the new run keeps the
    // signed-in user.
    if (respuesta == QLatin1String("SI"))
        Seam<ServiciosAplicacion>::get().Reiniciar();
}

// Changes the signed-in user's password in steps: confirm, prove the current one, type the new
// one, confirm again. Any refusal or mismatch returns before EstablecerClaveAcceso, so nothing has
// been changed by then. It needs both the main window, for the user, and the data module, for the
// storage.
void TfGENECUSR::pbCambiarEstado2_ClaveAccesoClick()
{
    if (!fGENEINIC || !ModuloDatos)
        return;
    QString respuesta;
    MensajeConfirmacion(QStringLiteral("Este proceso cambiará su Clave de Acceso actual. ¿Desea continuar?"),
                        QStringLiteral("NO"), respuesta);
    if (respuesta != QLatin1String("SI"))
        return;
    // Both answers are typed in masked fields that start empty.
    QString actual = QStringLiteral("Password");
    MensajePregunta(QStringLiteral("Introduzca su Clave de Acceso actual: "), actual);
    // A run that got its user from the one that restarted it keeps no
    // password: the stored one answers.
    const bool correcta = fGENEINIC->ClaveUsuarioActual.isEmpty()
                              ? ModuloDatos->ClaveAccesoCorrecta(fGENEINIC->CodigoUsuarioActual, actual)
                              : SecretsEqual(actual, fGENEINIC->ClaveUsuarioActual);
    if (!correcta) {
        MensajeAdvertencia(QStringLiteral("La clave intruducida no coincide con su Clave de Acceso actual"));
        return;
    }
    QString nueva = QStringLiteral("Password");
    MensajePregunta(QStringLiteral("Introduzca su nueva Clave de Acceso: "), nueva);
    // An empty password is allowed but takes a confirmation of its own, on top of the general one
    // that follows.
    if (nueva.isEmpty()) {
        MensajeConfirmacion(QStringLiteral("Su Clave de Acceso actual quedará en blanco. ¿Desea continuar?"),
                            QStringLiteral("NO"), respuesta);
        if (respuesta != QLatin1String("SI"))
            return;
    }
    MensajeConfirmacion(QStringLiteral("Su Clave de Acceso actual será sustituida por la nueva. ¿Desea continuar?"),
                        QStringLiteral("NO"), respuesta);
    if (respuesta != QLatin1String("SI"))
        return;
    // The session's copy changes only once the new password has been stored, because the next
    // change in this run is checked against it. If the new one is blank, the copy is empty and
    // that next check goes to the data module instead.
    if (ModuloDatos->EstablecerClaveAcceso(fGENEINIC->CodigoUsuarioActual, nueva))
        fGENEINIC->ClaveUsuarioActual = nueva;
}

// Shared by Cancelar and Aplicar. Inside an MDI area the parent is the subwindow that frames this
// widget, and it is the frame that has to be closed; closing just the widget would not be asking
// the frame itself to close. Anywhere else the widget closes itself.
void TfGENECUSR::Cerrar()
{
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->close();
    else
        close();
}
