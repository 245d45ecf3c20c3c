/*
 * Runs the editing window for IMPRESO records. A constructor settles which datasets to use,
 * Construir builds the widgets and binds them through one shared data source, and FormCreate then
 * picks the company, applies the user's rights and sets the buttons. From there the dataset's
 * state drives the window: entering or leaving an edit or insert reaches HabilitarBotones, and
 * saving passes through ValidarDatos before Post. The preview saves first and then hands the
 * form's code and a one-line sample document to the print engine. Contexto is static text shared
 * by all windows of this class and has to be set before construction.
 */
#include "genew/printing/TfGENEIMPR.h"

#include "genew/printing/BotonHerramienta.h"
#include "genew/printing/TfVOREZURO.h"
#include "platform/core/Cp1252.h"
#include "platform/core/Interaction.h"
#include "platform/core/Text.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DBControls.h"
#include "platform/data/DBGrid.h"
#include "platform/data/DataSource.h"
#include "platform/data/Fields.h"
#include "platform/widgets/FocusInPanel.h"

#include <QAction>
#include <QFile>
#include <QFontDialog>
#include <QFormLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QHBoxLayout>
#include <QPrinterInfo>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Shows the text as a message of kind "A"; the navigation notices use "I" and the delete question
// "C".
void aviso(const QString& texto) { Interaction().message({QStringLiteral("A"), QString(), texto, QString(), QString()}); }

}  // namespace

// Built once, on the first call, and shared by reference; each window copies it into
// ListaTiposDocumento, so a type added by one window does not reach the others.
const QStringList& TfGENEIMPR::TiposDocumento()
{
    // The text starts with a separator, so the split gives "", "10T", "110" and so on. The empty
    // first entry lets the user choose no type, and it makes a blank type count as already listed
    // in OfrecerTipoDocumento.
    static const QStringList tipos = QString::fromUtf8(
        "|10T|110|190|347|Accion Correctora|Albaran|Albaran Aduana|Albaran EDI|Asignados|Averia|Aviso|Aviso Transporte|"
        "Bono Trabajo|Carta CYC|Certificado Calidad|Certificado Empresa|Cesta|Consignacion|Contrato|Contrato Equipo|"
        "Contrato Mantenimien|Discrepancia Interna|Discrepancia Prov.|Doc.Usuario Web|Envio|Etiqueta Adjunta OF|"
        "Etiqueta Agente|Etiqueta Almacen|Etiqueta Articulo|Etiqueta Cliente|Etiqueta Envio|Etiqueta Expedicion|"
        "Etiqueta ODETTE|Etiqueta Operacion|Etiqueta Operario|Etiqueta Proceso|Etiqueta Proveedor|Etiqueta Recepcion|"
        "Etiqueta Ubicacion|Factura|Factura E-Mail|Factura Emitida|Factura Proveedor|Factura Recibida|Ficha Candidato|"
        "Ficha Personal|Ficha Vida Equipo|Gama Control|Hoja Ruta|Hoja Ruta Auxiliar|Homologacion|Homologacion 2|"
        "Inspeccion OF|Inspeccion Recepcion|Intrastat N-Exp|Intrastat N-Imp|Intrastat O-Exp|Intrastat O-Imp|"
        "Intrastat S-Exp|Intrastat S-Imp|Lista Empaque|Lista Expedicion|Lista Recambios|Mandato|Mensaje|Mensaje DELINS|"
        "Mensaje DELINS C|Movimiento Almacen|No Conformidad|Nomina|Nomina E-Mail|Oferta Cliente|Oferta Proveedor|"
        "Op.Intracomunitaria|Orden Almacen|Orden Expedicion|Orden Fabricacion|Orden Recepcion|Orden Trabajo|"
        "Orden Transferencia|ParteAviso|Pedido Cliente|Pedido Proveedor|Peticion Derogacion|Pizarra|Plan Mantenimiento|"
        "Presupuesto|Prorroga Contrato|Proyecto|Recibo|Reclamacion Cliente|Registro Entrada|Solicitud Material|"
        "Solicitud Oferta|TA2|Talon|Talon Nomina|TC1|TC2|Ticket|Tira Prima|Transporte|Vale|Visita")
                                        .split(QLatin1Char('|'));
    return tipos;
}

// The tables stay the caller's: the owning pointers remain empty here. A history table handed over
// must outlive the window, because the destructor still removes its filter.
TfGENEIMPR::TfGENEIMPR(TDataSet* impreso, TDataSet* historial, QWidget* parent)
    : QDialog(parent), m_impreso(impreso), m_historial(historial)
{
    Construir();
    FormCreate();
}

// The window owns both tables here. m_impreso and m_historial are plain views of the owning
// pointers, so the other methods need not know which constructor ran.
TfGENEIMPR::TfGENEIMPR(QWidget* parent) : QDialog(parent)
{
    m_impresoPropio = ServiciosImpresoPrograma().AbrirTabla(QStringLiteral("IMPRESO"));
    m_historialPropio = ServiciosImpresoPrograma().AbrirTabla(QStringLiteral("CTRLIMPR"));
    m_impreso = m_impresoPropio.get();
    m_historial = m_historialPropio.get();
    if (!m_impreso) {
        // Nothing to keep: the window closes at once, as for a company not chosen.
        m_abierta = false;
        // An empty table with a single field stands in for IMPRESO, because Construir and the
        // handlers use m_impreso without a null test. FormCreate is skipped, so no company is
        // asked for and no rights are read.
        auto vacia = std::make_unique<TClientDataSet>();
        vacia->MutableFieldDefs() << TFieldDef{"Codigo", ftString, 20};
        vacia->CreateDataSet();
        m_impresoPropio = std::move(vacia);
        m_impreso = m_impresoPropio.get();
        m_historial = nullptr;
        Construir();
        return;
    }
    Construir();
    FormCreate();
}

// Needs m_impreso and m_historial already set, since it binds the controls and installs the
// history filter. The signals are connected last, when the widgets their handlers use exist.
void TfGENEIMPR::Construir()
{
    setObjectName(QStringLiteral("fGENEIMPR"));
    setWindowTitle(QStringLiteral("Configuración de Impresos"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    ListaTiposDocumento = TiposDocumento();
    m_fuente = new TDataSource(this);
    m_fuente->SetDataSet(m_impreso);

    auto* raiz = new QVBoxLayout(this);
    MenuVentana = new QMenuBar(this);
    raiz->setMenuBar(MenuVentana);
    Ficha1 = MenuVentana->addMenu(QStringLiteral("&Ficha"));
    // Makes a menu entry that calls a member function of this window. An empty key sequence leaves
    // the entry without a shortcut; the action is returned so that HabilitarBotones can switch it
    // later.
    auto accion = [this](const QString& texto, const QKeySequence& atajo, void (TfGENEIMPR::*metodo)()) {
        QAction* a = Ficha1->addAction(texto);
        if (!atajo.isEmpty())
            a->setShortcut(atajo);
        connect(a, &QAction::triggered, this, [this, metodo] { (this->*metodo)(); });
        return a;
    };
    IralPaneldeControl1 = accion(QStringLiteral("&Ir al Panel de Control"), QKeySequence(Qt::Key_F3),
                                 &TfGENEIMPR::IrAlPanelDeControl);
    Agregar1 = accion(QStringLiteral("&Agregar"), QKeySequence(Qt::Key_F5), &TfGENEIMPR::pbAgregarClick);
    Eliminar1 = accion(QStringLiteral("&Eliminar"), QKeySequence(Qt::Key_F6), &TfGENEIMPR::pbEliminarClick);
    EliminacionMultiple1 = accion(QStringLiteral("Eliminación &Múltiple..."), {}, &TfGENEIMPR::EliminacionMultiple1Click);
    Buscar1 = accion(QStringLiteral("&Buscar Registro..."), QKeySequence(Qt::Key_F11), &TfGENEIMPR::Buscar1Click);
    FiltrarRegistros1 =
        accion(QStringLiteral("&Filtrar Registros..."), QKeySequence(Qt::Key_F12), &TfGENEIMPR::FiltrarRegistros1Click);
    CopiarRegistrosaOtrasEmpresas1 = accion(QStringLiteral("Copiar &Registros a Otras Empresas..."), {},
                                            &TfGENEIMPR::CopiarRegistrosaOtrasEmpresas1Click);
    // Escape fires this action while it is enabled, that is, during an edit or insert. At other
    // times the key arrives at keyPressEvent, which swallows it.
    CancelarEdicion1 = accion(QStringLiteral("&Cancelar Edición"), QKeySequence(Qt::Key_Escape), &TfGENEIMPR::pbCancelarClick);
    ListadoProgramable1 =
        accion(QStringLiteral("Listado &Programable..."), {}, &TfGENEIMPR::ListadoProgramable1Click);
    DocumentacionElectronica1 = Ficha1->addAction(QStringLiteral("&Documentación Electrónica..."));
    DocumentacionElectronica1->setEnabled(false);
    Cerrar1 = accion(QStringLiteral("C&errar"), {}, &TfGENEIMPR::Cerrar1Click);

    auto* barra = new QHBoxLayout;
    raiz->addLayout(barra);
    PanelControl = new QWidget(this);
    PanelControl->setObjectName(QStringLiteral("PanelControl"));
    // Reached by Tab, never by a click on one of its disabled buttons.
    PanelControl->setFocusPolicy(Qt::TabFocus);
    auto* navegador = new QHBoxLayout(PanelControl);
    navegador->setContentsMargins(0, 0, 0, 0);
    barra->addWidget(PanelControl);
    pbPrimero = BotonHerramienta(PanelControl, navegador, QStringLiteral("|<"), QStringLiteral("Ir al primer registro"));
    pbAnterior = BotonHerramienta(PanelControl, navegador, QStringLiteral("<"), QStringLiteral("Ir al registro anterior"));
    pbSiguiente = BotonHerramienta(PanelControl, navegador, QStringLiteral(">"), QStringLiteral("Ir al registro siguiente"));
    pbUltimo = BotonHerramienta(PanelControl, navegador, QStringLiteral(">|"), QStringLiteral("Ir al ultimo registro"));
    pbAgregar = BotonHerramienta(this, barra, QStringLiteral("+"), QStringLiteral("Agregar registros"));
    pbEliminar = BotonHerramienta(this, barra, QStringLiteral("-"), QStringLiteral("Eliminar el registro actual"));
    pbConforme = BotonHerramienta(this, barra, QStringLiteral("OK"), QStringLiteral("Aceptar y grabar los datos actuales"));
    pbCancelar = BotonHerramienta(this, barra, QStringLiteral("X"), QStringLiteral("Cancelar la edicion sin grabar"));
    pbRefrescar = BotonHerramienta(this, barra, QStringLiteral("R"), QStringLiteral("Refrescar todas las tablas"));
    // Pressing cancel takes the focus, so that leaving the code for it checks nothing.
    pbCancelar->setFocusPolicy(Qt::StrongFocus);
    pbPrevisualizar_Simular =
        BotonHerramienta(this, barra, QStringLiteral("F9"), QStringLiteral("Salvar y Simular la previsualización del informe"));
    pbFont = BotonHerramienta(this, barra, QStringLiteral("Aa"), QStringLiteral("Cambiar el font de las instrucciones"));
    pbImportar = BotonHerramienta(this, barra, QStringLiteral("Imp."), QStringLiteral("Importar las instrucciones desde un fichero de texto (ASCII)"));
    pbExportar = BotonHerramienta(this, barra, QStringLiteral("Exp."), QStringLiteral("Exportar las instrucciones a un fichero de texto (ASCII)"));
    barra->addStretch();
    pbSalir = BotonHerramienta(this, barra, QStringLiteral("Salir"), QStringLiteral("Salir"));

    auto* ficha = new QFormLayout;
    raiz->addLayout(ficha);
    // Binds a control to a field of the current IMPRESO record. The generic parameter keeps the
    // concrete control type, so the result goes straight into the typed member without a cast.
    auto enlazar = [this](auto* control, const char* campo) {
        control->SetDataSource(m_fuente);
        control->SetDataField(QString::fromLatin1(campo));
        return control;
    };
    EditCodigo = enlazar(new TDBEdit(this), "Codigo");
    EditDescripcion = enlazar(new TDBEdit(this), "Descripcion");
    EditTipoDocumento = enlazar(new TDBComboBox(this), "TipoDocumento");
    EditTipoDocumento->setEditable(true);
    EditTipoDocumento->SetItems(ListaTiposDocumento);
    // Not made editable, unlike the type and format boxes, so the mode is picked from these
    // spellings. ValidarDatos compares with "ASCII" exactly; renaming that entry would stop it
    // from forcing the format.
    EditModo = enlazar(new TDBComboBox(this), "Modo");
    EditModo->SetItems({QStringLiteral("Grafico"), QStringLiteral("Texto"), QStringLiteral("ASCII"), QStringLiteral("MSWord")});
    EditFormato = enlazar(new TDBComboBox(this), "Formato");
    EditFormato->setEditable(true);
    EditFormato->SetItems({QStringLiteral("A4"), QStringLiteral("A4-Apaisado"), QStringLiteral("A5"),
                           QStringLiteral("A5-Apaisado"), QStringLiteral("Sin Formato")});
    // The two fixed choices come first and the installed printers follow. The printer names are
    // read once, while the window is built, so a printer installed later shows up in the next
    // window.
    EditImpresoraPorDefecto = enlazar(new TDBComboBox(this), "ImpresoraPorDefecto");
    EditImpresoraPorDefecto->SetItems(QStringList{QStringLiteral("Predeterminada"), QStringLiteral("Ninguna")} +
                                      QPrinterInfo::availablePrinterNames());
    EditControlImpresion = enlazar(new TDBComboBox(this), "ControlImpresion");
    EditControlImpresion->SetItems({QStringLiteral("Ninguno"), QStringLiteral("Por Defecto"), QStringLiteral("Advertencia"),
                                    QStringLiteral("Bloqueo"), QStringLiteral("Advertencia solo para Eliminar"),
                                    QStringLiteral("Bloqueo solo para Eliminar")});
    EditTablaControlImpresion = enlazar(new TDBComboBox(this), "TablaControlImpresion");
    EditTablaControlImpresion->setEditable(true);
    ficha->addRow(QStringLiteral("Código"), EditCodigo);
    ficha->addRow(QStringLiteral("Descripción"), EditDescripcion);
    ficha->addRow(QStringLiteral("Tipo Documento"), EditTipoDocumento);
    ficha->addRow(QStringLiteral("Modo"), EditModo);
    ficha->addRow(QStringLiteral("Formato"), EditFormato);
    ficha->addRow(QStringLiteral("Impresora"), EditImpresoraPorDefecto);
    ficha->addRow(QStringLiteral("Control Impresión"), EditControlImpresion);
    ficha->addRow(QStringLiteral("Tabla Control"), EditTablaControlImpresion);

    auto* pestanas = new QTabWidget(this);
    EditInstrucciones = enlazar(new TDBMemo(pestanas), "Instrucciones");
    pestanas->addTab(EditInstrucciones, QStringLiteral("Instrucciones"));
    m_fuenteHistorial = new TDataSource(this);
    DBGridHistorial = new TDBGrid(pestanas);
    if (m_historial) {
        // The history of the current form only, read-only.
        m_historial->SetOnFilterRecord([this](TDataSet* ds, bool& accept) {
            TField* f = ds->FindField(QStringLiteral("CodigoImpreso"));
            // Compares with the code of the current record at the moment the filter runs, not with
            // a copy taken here. A history table without a CodigoImpreso field shows no rows. The
            // lambda holds this window's pointer, which is why the destructor has to take it off.
            accept = f && f->AsString() == Valor(QStringLiteral("Codigo"));
        });
        m_historial->SetFiltered(true);
        m_fuenteHistorial->SetDataSet(m_historial);
        DBGridHistorial->SetDataSource(m_fuenteHistorial);
        const std::pair<const char*, const char*> columnas[] = {
            {"Fecha", "Fecha"}, {"Hora", "Hora"}, {"NombreTabla", "Tabla"},
            {"ClaveRegistro", "N.Documento (Clave Registro)"}, {"CodigoUsuario", "Usuario"}, {"Id", "Id"}};
        for (auto [campo, titulo] : columnas) {
            TColumn* c = DBGridHistorial->Columns().Add();
            c->FieldName = QString::fromLatin1(campo);
            c->Title.Caption = QString::fromUtf8(titulo);
            c->ReadOnly = true;
        }
    }
    pestanas->addTab(DBGridHistorial, QStringLiteral("Historial"));
    pestanas->setCurrentIndex(0);
    raiz->addWidget(pestanas, 1);

    connect(pbPrimero, &QToolButton::clicked, this, [this] { pbPrimeroClick(); });
    connect(pbAnterior, &QToolButton::clicked, this, [this] { pbAnteriorClick(); });
    connect(pbSiguiente, &QToolButton::clicked, this, [this] { pbSiguienteClick(); });
    connect(pbUltimo, &QToolButton::clicked, this, [this] { pbUltimoClick(); });
    connect(pbRefrescar, &QToolButton::clicked, this, [this] { pbRefrescarClick(); });
    connect(pbFont, &QToolButton::clicked, this, [this] {
        QFontDialog dialogo(EditInstrucciones->font(), this);
        if (Interaction().execDialog(dialogo) == QDialog::Accepted)
            EditInstrucciones->setFont(dialogo.selectedFont());
    });
    // Qt sends this signal both on Enter and when the field loses the focus, so SalidaCodigo can
    // run more than once for one code and has to cope with being called again.
    connect(EditCodigo, &QLineEdit::editingFinished, this, [this] { SalidaCodigo(); });
    // Append, Edit, Post and Cancel change the state of the dataset, so the buttons follow even
    // when the change starts from typing in a bound control instead of a button.
    connect(m_fuente, &TDataSource::stateChanged, this, [this] { HabilitarBotones(); });
    connect(pbAgregar, &QToolButton::clicked, this, [this] { pbAgregarClick(); });
    connect(pbEliminar, &QToolButton::clicked, this, [this] { pbEliminarClick(); });
    connect(pbConforme, &QToolButton::clicked, this, [this] { pbConformeClick(); });
    connect(pbCancelar, &QToolButton::clicked, this, [this] { pbCancelarClick(); });
    connect(pbPrevisualizar_Simular, &QToolButton::clicked, this, [this] { pbPrevisualizar_SimularClick(); });
    connect(pbImportar, &QToolButton::clicked, this, [this] { pbImportarClick(); });
    connect(pbExportar, &QToolButton::clicked, this, [this] { pbExportarClick(); });
    // This button accepts and the Cerrar menu entry rejects, but both end in done(), where
    // Contexto is cleared.
    connect(pbSalir, &QToolButton::clicked, this, [this] { accept(); });
}

// Runs after Construir because it changes the title, fills a combo box and sets the buttons.
// Rights are read before HabilitarBotones, which needs m_soloLectura to decide on the changing
// actions.
void TfGENEIMPR::FormCreate()
{
    // Three cases: "Contexto" skips the company step altogether, "Empresa Actual" takes the
    // company in use, and anything else, including the empty default, asks for one through
    // CambioEmpresa.
    if (Contexto() != QLatin1String("Contexto")) {
        QString abreviatura;
        bool elegida = false;
        // From the program's own menu the window keeps the forms of the
        // company the program works on: choosing another one here would
        // change the company of every window open.
        const bool empresaActual = Contexto() == ContextoEmpresaActual();
        try {
            elegida = empresaActual ? ServiciosImpresoPrograma().EmpresaActual(abreviatura)
                                    : ServiciosImpresoPrograma().CambioEmpresa(abreviatura);
        } catch (const std::exception&) {
            // A failure while finding the company counts as no company chosen: m_abierta turns
            // false and the rest of the set-up is skipped, so the opener must test Abierta()
            // before showing the window.
            elegida = false;
        }
        if (!elegida) {
            m_abierta = false;
            return;
        }
        // With the abbreviation "ABC" the title becomes "ABC: Configuración de Impresos". Ayuda
        // cuts at the same ": " to get the plain title back, so the separator must stay equal in
        // both places.
        if (!abreviatura.isEmpty())
            setWindowTitle(abreviatura + QStringLiteral(": ") + windowTitle());
    }
    // Read-only is set on the datasets as well as in m_soloLectura, so typing in a bound control
    // is covered and not just the buttons and menu entries.
    if (!ServiciosImpresoPrograma().EsProcesoAutorizado(QStringLiteral("Modificar Impresos"))) {
        m_soloLectura = true;
        m_impreso->SetReadOnly(true);
        if (m_historial)
            m_historial->SetReadOnly(true);
    }
    QStringList tablas = ServiciosImpresoPrograma().TablasEmpresa();
    tablas.sort(Qt::CaseInsensitive);
    EditTablaControlImpresion->SetItems(tablas);
    HabilitarBotones();
    pbSalir->setFocus();
}

QString TfGENEIMPR::ContextoEmpresaActual() { return QStringLiteral("Empresa Actual"); }

// One text for the whole program, returned by reference so that openers can assign it. Set it just
// before creating the window: FormCreate reads it during construction, and closing empties it.
QString& TfGENEIMPR::Contexto()
{
    static QString contexto;
    return contexto;
}

// accept() and reject() both pass through here, so Contexto is emptied however the dialog ends and
// the next window does not inherit it.
void TfGENEIMPR::done(int r)
{
    Contexto().clear();
    QDialog::done(r);
}

// Contexto is cleared here too, for a window destroyed without done() having run, such as one
// whose opening failed. The history filter must go because it captures this window, while a table
// handed over by the caller lives on.
TfGENEIMPR::~TfGENEIMPR()
{
    Contexto().clear();
    if (m_historial) {
        m_historial->SetFiltered(false);
        m_historial->SetOnFilterRecord({});
    }
}

// A field missing from the table reads as an empty text, so the checks treat a missing field like
// a blank one.
QString TfGENEIMPR::Valor(const QString& campo) const
{
    TField* f = m_impreso->FindField(campo);
    return f ? f->AsString() : QString();
}

// Ignores a field the table does not have. It does not start an edit itself: callers make sure the
// dataset is in edit or insert first, as pbAgregarClick does with Append.
void TfGENEIMPR::Asignar(const QString& campo, const QString& valor)
{
    if (TField* f = m_impreso->FindField(campo))
        f->SetAsString(valor);
}

// Sets everything from two facts: whether a record is being edited, and whether the user may
// change forms. Accept and cancel are enabled during an edit; adding, deleting and importing need
// no edit in progress and the right to change. The preview, font and export buttons are left
// alone.
void TfGENEIMPR::HabilitarBotones()
{
    // pbConforme is null until Construir has made the buttons, so an earlier call does nothing.
    if (!pbConforme)
        return;
    const bool editando = m_impreso->State() == dsEdit || m_impreso->State() == dsInsert;
    const bool cambios = !m_soloLectura;
    pbConforme->setEnabled(editando);
    pbCancelar->setEnabled(editando);
    CancelarEdicion1->setEnabled(editando);
    for (QToolButton* b : {pbRefrescar, pbSalir})
        b->setEnabled(!editando);
    for (QAction* a : {Buscar1, FiltrarRegistros1, Cerrar1})
        a->setEnabled(!editando);
    for (QToolButton* b : {pbEliminar, pbAgregar, pbImportar})
        b->setEnabled(!editando && cambios);
    for (QAction* a : {Agregar1, Eliminar1, EliminacionMultiple1, CopiarRegistrosaOtrasEmpresas1})
        a->setEnabled(!editando && cambios);
    // The code can be typed while inserting and is locked afterwards. History rows are matched by
    // this code, so changing it on a saved form would leave its earlier history out of the list.
    // The grey background shows the lock.
    EditCodigo->SetReadOnly(m_impreso->State() != dsInsert);
    EditCodigo->setStyleSheet(m_impreso->State() == dsInsert ? QString()
                                                              : QStringLiteral("QLineEdit { background: palette(button); }"));
}

// An error in the search is reported as not found, so a caller cannot tell the two apart from the
// result.
bool TfGENEIMPR::PosicionarImpreso(const QString& codigo)
{
    try {
        return m_impreso->Locate(QStringLiteral("Codigo"), codigo);
    } catch (const std::exception&) {
        return false;
    }
}

// Runs each time the code field is left during an edit. A blank code drops the record, a code
// already taken warns and brings the focus back, and anything else lets the user go on.
bool TfGENEIMPR::SalidaCodigo()
{
    if (m_comprobandoCodigo || (m_impreso->State() != dsEdit && m_impreso->State() != dsInsert))
        return true;
    // Whoever is leaving the field to press cancel gets no warning about a code that is about to
    // be discarded. This relies on the button taking the focus on a click, as set in Construir.
    if (pbCancelar->hasFocus())
        return true;
    // Cancels instead of warning. Since pbConformeClick opens a new record after each insert,
    // leaving its code blank is the way to end the series. A code of spaces counts as blank.
    if (Valor(QStringLiteral("Codigo")).trimmed().isEmpty()) {
        pbCancelarClick();
        return true;
    }
    m_comprobandoCodigo = true;  // a warning takes the focus, which would leave the field again
    bool ok = ValidarDatos(QStringLiteral("EditCodigo"));
    TRegistroImpreso existente;
    // Looked up for new records alone: a record under edit is already in the table and would be
    // found as its own duplicate.
    if (ok && m_impreso->State() == dsInsert &&
        ServiciosImpresoPrograma().LeerImpreso(Valor(QStringLiteral("Codigo")), existente)) {
        aviso(QStringLiteral("¡ Ya existe el registro !"));
        ok = false;
    }
    m_comprobandoCodigo = false;
    if (!ok)
        EditCodigo->setFocus();
    return ok;
}

void TfGENEIMPR::pbPrimeroClick() { m_impreso->First(); }

void TfGENEIMPR::pbAnteriorClick()
{
    m_impreso->Prior();
    if (m_impreso->Bof())
        Interaction().message({QStringLiteral("I"), QString(), QStringLiteral("Está Vd. en el primer registro"), QString(), QString()});
}

void TfGENEIMPR::pbSiguienteClick()
{
    m_impreso->Next();
    if (m_impreso->Eof())
        Interaction().message({QStringLiteral("I"), QString(), QStringLiteral("Está Vd. en el último registro"), QString(), QString()});
}

void TfGENEIMPR::pbUltimoClick() { m_impreso->Last(); }

// Skips a missing history table and any table that is not open. The button is disabled during an
// edit, so unsaved changes are not in play when it is pressed.
void TfGENEIMPR::pbRefrescarClick()
{
    for (TDataSet* t : {m_impreso, m_historial})
        if (t && t->Active())
            t->Refresh();
}

void TfGENEIMPR::IrAlPanelDeControl() { FocusFirstControlIn(*PanelControl); }

// Removes the menu's mnemonic marks before quoting the text, so "Eliminación &Múltiple..." is
// shown as "Eliminación Múltiple...".
void TfGENEIMPR::HerramientaNoDisponible(QAction* item)
{
    QString texto = item ? item->text() : QString();
    texto.remove(QLatin1Char('&'));
    Interaction().message({QStringLiteral("I"), QString(),
                           QStringLiteral("\"") + texto +
                               QStringLiteral("\" todavía no está disponible en esta versión del programa."),
                           QString(), QString()});
}

// Three outcomes: an exception shows its own text and stops, false means that the program has no
// such tool, and true is silent. The buttons are set again after the last two, as the tool worked
// on the same dataset and may have changed its state.
void TfGENEIMPR::Herramienta(const QString& herramienta, QAction* item)
{
    bool hecha = false;
    try {
        hecha = ServiciosImpresoPrograma().HerramientaRegistro(herramienta, m_impreso);
    } catch (const std::exception& e) {
        aviso(QString::fromUtf8(e.what()));
        return;
    }
    if (!hecha)
        HerramientaNoDisponible(item);
    HabilitarBotones();
}

// The state is tested here as well as in HabilitarBotones, because the method is public and can be
// called without the menu. The search, filter and copy tools below follow the same rule.
void TfGENEIMPR::EliminacionMultiple1Click()
{
    if (m_impreso->State() == dsBrowse)
        Herramienta(QStringLiteral("EliminacionMultiple"), EliminacionMultiple1);
}
void TfGENEIMPR::Buscar1Click()
{
    if (m_impreso->State() == dsBrowse)
        Herramienta(QStringLiteral("Buscar"), Buscar1);
}
void TfGENEIMPR::FiltrarRegistros1Click()
{
    if (m_impreso->State() == dsBrowse)
        Herramienta(QStringLiteral("Filtrar"), FiltrarRegistros1);
}
void TfGENEIMPR::CopiarRegistrosaOtrasEmpresas1Click()
{
    if (m_impreso->State() == dsBrowse)
        Herramienta(QStringLiteral("CopiarAOtrasEmpresas"), CopiarRegistrosaOtrasEmpresas1);
}
void TfGENEIMPR::ListadoProgramable1Click() { Herramienta(QStringLiteral("ListadoProgramable"), ListadoProgramable1); }
void TfGENEIMPR::Cerrar1Click() { reject(); }

// In "ABC: Configuración de Impresos" the separator is at position 4, counting from 1, so the copy
// starts at 6 and gives "Configuración de Impresos". A title without a separator is used whole.
void TfGENEIMPR::Ayuda()
{
    // The title without the company's abbreviation names the window in the map.
    QString titulo = windowTitle();
    const int dos = Pos(QStringLiteral(": "), titulo);
    if (dos > 0)
        titulo = Copy(titulo, dos + 2);
    ServiciosImpresoPrograma().MostrarAyudaVentana(titulo);
}

void TfGENEIMPR::keyPressEvent(QKeyEvent* e)
{
    // Only Shift, Ctrl and Alt count as modifiers. Enter on the numeric keypad carries Qt's keypad
    // flag, which this mask drops, so it works like the main Enter key.
    const auto mods = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    if (mods == Qt::NoModifier && e->key() == Qt::Key_F1) {
        Ayuda();
        return;
    }
    if (mods == Qt::NoModifier && e->key() == Qt::Key_F9) {
        pbPrevisualizar_SimularClick();
        return;
    }
    // Returns before QDialog sees the key, since QDialog would press a default button on Enter.
    // The memo and the history grid are left out so that they keep their own use of it.
    if (mods == Qt::NoModifier && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) &&
        !EditInstrucciones->hasFocus() && !DBGridHistorial->hasFocus()) {
        // Enter moves on, as in every window of the program; the memo takes it as a new line.
        focusNextChild();
        return;
    }
    if (mods == Qt::NoModifier && e->key() == Qt::Key_Escape) {
        // Esc cancels an edit; it does not close the window.
        if (m_impreso->State() == dsEdit || m_impreso->State() == dsInsert)
            pbCancelarClick();
        // Returns even when nothing was being edited, because QDialog's own handling of Escape
        // would reject the dialog.
        return;
    }
    QDialog::keyPressEvent(e);
}

// Passes at once when no edit is in progress. Without a control name it runs all the checks and
// stops at the first failure; with "EditCodigo" it tests the code alone, as SalidaCodigo needs
// while the other fields are still unfilled.
bool TfGENEIMPR::ValidarDatos(const QString& control)
{
    if (m_impreso->State() != dsEdit && m_impreso->State() != dsInsert)
        return true;
    const bool todos = control.isEmpty();
    if ((todos || control == QLatin1String("EditCodigo")) && Valor(QStringLiteral("Codigo")).trimmed().isEmpty()) {
        aviso(QStringLiteral("¡No es posible crear registros con el código en blanco!"));
        return false;
    }
    // This step changes the record: a form in ASCII mode is stored as "Sin Formato" whatever
    // format was chosen. It runs before the print control checks, so the new format stays even if
    // one of those fails.
    if (todos && Valor(QStringLiteral("Modo")) == QLatin1String("ASCII"))
        Asignar(QStringLiteral("Formato"), QStringLiteral("Sin Formato"));
    const QString general = ServiciosImpresoPrograma().ParametroGeneral(QStringLiteral("ControlImpresionGeneral"));
    // The general parameter switches these two checks on. If it is empty or "Ninguno", both fields
    // may be blank; with "Advertencia", for example, a form without a control mode or without a
    // control table is refused.
    if (todos && !general.isEmpty() && general != QLatin1String("Ninguno")) {
        if (Valor(QStringLiteral("ControlImpresion")).isEmpty()) {
            aviso(QStringLiteral("¡Debe indicar una modalidad para el Control de Impresión!"));
            return false;
        }
        if (Valor(QStringLiteral("TablaControlImpresion")).isEmpty()) {
            aviso(QStringLiteral("¡Debe indicar una tabla para el Control de Impresión!"));
            return false;
        }
    }
    return true;
}

// True also when there was nothing to save, which lets the preview go ahead on a record that is
// only being viewed.
bool TfGENEIMPR::GrabarDatos()
{
    // Kept before Post because Cancel ends the edit, and the error message below still has to know
    // whether a record was being changed or added.
    const TDataSetState estado = m_impreso->State();
    if (estado != dsEdit && estado != dsInsert)
        return true;
    if (!ValidarDatos())
        return false;
    try {
        m_impreso->Post();
    } catch (const std::exception&) {
        // A failed save drops the typed values and leaves the edit, so the user starts again from
        // the stored record.
        m_impreso->Cancel();
        aviso(estado == dsEdit
                  ? QStringLiteral("¡Imposible modificar el registro!. Es posible que esté siendo modificado por otro usuario.")
                  : QStringLiteral("¡ Este registro ya existe !"));
        HabilitarBotones();
        return false;
    }
    OfrecerTipoDocumento();
    HabilitarBotones();
    return true;
}

// New records start with the type "Otro", which the built-in list lacks, so the first one saved
// with it adds "Otro" here. A type already present leaves the list and the combo box untouched.
void TfGENEIMPR::OfrecerTipoDocumento()
{
    const QString tipo = Valor(QStringLiteral("TipoDocumento"));
    if (!ListaTiposDocumento.contains(tipo)) {
        ListaTiposDocumento << tipo;
        ListaTiposDocumento.sort();
        EditTipoDocumento->SetItems(ListaTiposDocumento);
    }
}

void TfGENEIMPR::pbAgregarClick()
{
    if (m_soloLectura)
        return;
    // Writable before the record starts, so that its data link edits from the start.
    EditCodigo->SetReadOnly(false);
    m_impreso->Append();
    // The defaults go in after Append, because the fields belong to the new record from then on.
    // Modo, Formato and ImpresoraPorDefecto take entries that their combo boxes offer.
    Asignar(QStringLiteral("TipoDocumento"), QStringLiteral("Otro"));
    Asignar(QStringLiteral("Modo"), QStringLiteral("Grafico"));
    Asignar(QStringLiteral("Formato"), QStringLiteral("A4"));
    Asignar(QStringLiteral("ImpresoraPorDefecto"), QStringLiteral("Predeterminada"));
    HabilitarBotones();
    EditCodigo->setFocus();
}

// Accepting a changed record saves it and stays on it. Accepting a new one saves it and opens the
// next at once, so the series goes on until the user cancels or leaves the code blank.
void TfGENEIMPR::pbConformeClick()
{
    if (m_impreso->State() != dsInsert) {
        GrabarDatos();
        return;
    }
    if (!ValidarDatos())
        return;
    try {
        m_impreso->Post();
    } catch (const std::exception&) {
        m_impreso->Cancel();
        aviso(QStringLiteral("¡ El registro no ha sido grabado !"));
        HabilitarBotones();
        return;
    }
    OfrecerTipoDocumento();
    pbAgregarClick();  // forms are entered one after another
}

void TfGENEIMPR::pbCancelarClick()
{
    m_impreso->Cancel();
    HabilitarBotones();
}

// Does nothing without the right to change, during an edit or on an empty table. Any answer other
// than "SI" keeps the record, and a refused delete is reported without leaving the window.
void TfGENEIMPR::pbEliminarClick()
{
    if (m_soloLectura || m_impreso->State() != dsBrowse || m_impreso->IsEmpty())
        return;
    const QString r = Interaction().message({QStringLiteral("C"), QString(),
                                             QStringLiteral("¿ Está seguro de querer eliminar el registro ?"), QString(),
                                             QStringLiteral("NO")});
    if (r != QLatin1String("SI"))
        return;
    try {
        m_impreso->Delete();
    } catch (const std::exception&) {
        aviso(QStringLiteral("¡ Este registro no puede eliminarse !"));
    }
}

// A record that cannot be saved stops the preview, so the form simulated is the stored one. The
// code and the preview flag are handed over through EntregaImpreso before the engine object is
// created.
void TfGENEIMPR::pbPrevisualizar_SimularClick()
{
    if (!GrabarDatos())
        return;
    EntregaImpreso().FormularioLlamador = QStringLiteral("fGENEIMPR");
    EntregaImpreso().VistaPrevia = true;
    EntregaImpreso().CodigoFormatoImpreso = Valor(QStringLiteral("Codigo"));
    TfVOREZURO motor(this);
    // The two temporary tables of a simulation: one document of one line.
    TClientDataSet temporal, lineas;
    temporal.MutableFieldDefs() << TFieldDef{"CodigoTemporal", ftInteger};
    temporal.CreateDataSet();
    lineas.MutableFieldDefs() << TFieldDef{"CodigoTemporal", ftInteger} << TFieldDef{"Linea", ftSmallint}
                              << TFieldDef{"LineaMemo", ftSmallint};
    lineas.CreateDataSet();
    // The index names the same fields, in the same order, as the key given to SetTablas below;
    // change both together. The document {1} and the line {1, 1, 0} share CodigoTemporal 1, which
    // ties the line to its document.
    lineas.SetIndexFieldNames(QStringLiteral("CodigoTemporal;Linea;LineaMemo"));
    temporal.AppendRecord({1});
    lineas.AppendRecord({1, 1, 0});
    motor.Motor.SetTablas(&temporal, &lineas, QStringLiteral("CodigoTemporal"), QStringLiteral("CodigoTemporal;Linea;LineaMemo"));
    motor.ImprimirDocumento();
}

// Reads the file before touching the record, so a cancelled choice or an unreadable file changes
// nothing. The text replaces the instructions in an open edit, where it still has to be accepted
// or can be cancelled.
void TfGENEIMPR::pbImportarClick()
{
    FileRequest r;
    r.kind = FileRequest::Open;
    r.caption = QStringLiteral("Importar desde un Archivo de Texto");
    if (m_soloLectura)
        return;
    const QString archivo = Interaction().chooseFile(r);
    if (archivo.isEmpty())
        return;
    QFile f(archivo);
    if (!f.open(QIODevice::ReadOnly)) {
        aviso(QStringLiteral("No es posible leer el archivo ") + archivo);
        return;
    }
    // Starts an edit if the record is just being viewed. If one is already open, the text goes
    // into it and the other unsaved fields are kept.
    if (m_impreso->State() == dsBrowse)
        m_impreso->Edit();
    // The file holds one byte per character in Windows-1252, so it is decoded before it goes into
    // the field; pbExportarClick encodes the same way, which keeps accents intact on a round trip.
    Asignar(QStringLiteral("Instrucciones"), Cp1252::decode(f.readAll()));
    HabilitarBotones();
}

// Leaves the record unchanged and is not tied to the right to change forms. An existing file is
// replaced.
void TfGENEIMPR::pbExportarClick()
{
    FileRequest r;
    r.kind = FileRequest::Save;
    r.caption = QStringLiteral("Exportar a un Archivo de Texto");
    r.filter = QStringLiteral("Archivos de Texto (*.TXT);;Todos los Archivos (*.*)");
    const QString archivo = Interaction().chooseFile(r);
    if (archivo.isEmpty())
        return;
    QFile f(archivo);
    // The write is tried only if the file opened, and a negative result from it means an error, so
    // both failures share one warning. The file is closed when f goes out of scope.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(Cp1252::encode(Valor(QStringLiteral("Instrucciones")))) < 0)
        aviso(QStringLiteral("No es posible escribir el archivo ") + archivo);
}
