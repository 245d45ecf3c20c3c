#include "genew/printing/TfGENEIMPR.h"

#include "genew/printing/BotonHerramienta.h"
#include "genew/printing/TfVOREZURO.h"
#include "platform/core/Cp1252.h"
#include "platform/core/Interaction.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DBControls.h"
#include "platform/data/DBGrid.h"
#include "platform/data/DataSource.h"
#include "platform/data/Fields.h"

#include <QFile>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPrinterInfo>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

void aviso(const QString& texto) { Interaction().message({QStringLiteral("A"), QString(), texto, QString(), QString()}); }

}  // namespace

const QStringList& TfGENEIMPR::TiposDocumento()
{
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

TfGENEIMPR::TfGENEIMPR(TDataSet* impreso, TDataSet* historial, QWidget* parent)
    : QDialog(parent), m_impreso(impreso), m_historial(historial)
{
    setObjectName(QStringLiteral("fGENEIMPR"));
    setWindowTitle(QStringLiteral("Configuración de Impresos"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    ListaTiposDocumento = TiposDocumento();
    m_fuente = new TDataSource(this);
    m_fuente->SetDataSet(m_impreso);

    auto* raiz = new QVBoxLayout(this);
    auto* barra = new QHBoxLayout;
    raiz->addLayout(barra);
    pbAgregar = BotonHerramienta(this, barra, QStringLiteral("+"), QStringLiteral("Agregar registros"));
    pbEliminar = BotonHerramienta(this, barra, QStringLiteral("-"), QStringLiteral("Eliminar el registro actual"));
    pbConforme = BotonHerramienta(this, barra, QStringLiteral("OK"), QStringLiteral("Aceptar y grabar los datos actuales"));
    pbCancelar = BotonHerramienta(this, barra, QStringLiteral("X"), QStringLiteral("Cancelar la edicion sin grabar"));
    pbPrevisualizar_Simular =
        BotonHerramienta(this, barra, QStringLiteral("F9"), QStringLiteral("Salvar y Simular la previsualización del informe"));
    pbImportar = BotonHerramienta(this, barra, QStringLiteral("Imp."), QStringLiteral("Importar las instrucciones desde un fichero de texto (ASCII)"));
    pbExportar = BotonHerramienta(this, barra, QStringLiteral("Exp."), QStringLiteral("Exportar las instrucciones a un fichero de texto (ASCII)"));
    barra->addStretch();
    pbSalir = BotonHerramienta(this, barra, QStringLiteral("Salir"), QStringLiteral("Salir"));

    auto* ficha = new QFormLayout;
    raiz->addLayout(ficha);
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
    EditModo = enlazar(new TDBComboBox(this), "Modo");
    EditModo->SetItems({QStringLiteral("Grafico"), QStringLiteral("Texto"), QStringLiteral("ASCII"), QStringLiteral("MSWord")});
    EditFormato = enlazar(new TDBComboBox(this), "Formato");
    EditFormato->setEditable(true);
    EditFormato->SetItems({QStringLiteral("A4"), QStringLiteral("A4-Apaisado"), QStringLiteral("A5"),
                           QStringLiteral("A5-Apaisado"), QStringLiteral("Sin Formato")});
    EditImpresoraPorDefecto = enlazar(new TDBComboBox(this), "ImpresoraPorDefecto");
    EditImpresoraPorDefecto->SetItems(QStringList{QStringLiteral("Predeterminada"), QStringLiteral("Ninguna")} +
                                      QPrinterInfo::availablePrinterNames());
    EditControlImpresion = enlazar(new TDBComboBox(this), "ControlImpresion");
    EditControlImpresion->SetItems({QStringLiteral("Ninguno"), QStringLiteral("Por Defecto"), QStringLiteral("Advertencia"),
                                    QStringLiteral("Bloqueo"), QStringLiteral("Advertencia solo para Eliminar"),
                                    QStringLiteral("Bloqueo solo para Eliminar")});
    EditTablaControlImpresion = enlazar(new TDBEdit(this), "TablaControlImpresion");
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

    connect(pbAgregar, &QToolButton::clicked, this, [this] { pbAgregarClick(); });
    connect(pbEliminar, &QToolButton::clicked, this, [this] { pbEliminarClick(); });
    connect(pbConforme, &QToolButton::clicked, this, [this] { pbConformeClick(); });
    connect(pbCancelar, &QToolButton::clicked, this, [this] { pbCancelarClick(); });
    connect(pbPrevisualizar_Simular, &QToolButton::clicked, this, [this] { pbPrevisualizar_SimularClick(); });
    connect(pbImportar, &QToolButton::clicked, this, [this] { pbImportarClick(); });
    connect(pbExportar, &QToolButton::clicked, this, [this] { pbExportarClick(); });
    connect(pbSalir, &QToolButton::clicked, this, [this] { accept(); });
    HabilitarBotones();
}

TfGENEIMPR::~TfGENEIMPR()
{
    if (m_historial) {
        m_historial->SetFiltered(false);
        m_historial->SetOnFilterRecord({});
    }
}

QString TfGENEIMPR::Valor(const QString& campo) const
{
    TField* f = m_impreso->FindField(campo);
    return f ? f->AsString() : QString();
}

void TfGENEIMPR::Asignar(const QString& campo, const QString& valor)
{
    if (TField* f = m_impreso->FindField(campo))
        f->SetAsString(valor);
}

void TfGENEIMPR::HabilitarBotones()
{
    const bool editando = m_impreso->State() == dsEdit || m_impreso->State() == dsInsert;
    pbConforme->setEnabled(editando);
    pbCancelar->setEnabled(editando);
    pbAgregar->setEnabled(!editando);
    pbEliminar->setEnabled(!editando);
    pbSalir->setEnabled(!editando);
    EditCodigo->SetReadOnly(m_impreso->State() != dsInsert);
}

bool TfGENEIMPR::ValidarDatos(const QString& control)
{
    if (m_impreso->State() != dsEdit && m_impreso->State() != dsInsert)
        return true;
    const bool todos = control.isEmpty();
    if ((todos || control == QLatin1String("EditCodigo")) && Valor(QStringLiteral("Codigo")).trimmed().isEmpty()) {
        aviso(QStringLiteral("¡No es posible crear registros con el código en blanco!"));
        return false;
    }
    if (todos && Valor(QStringLiteral("Modo")) == QLatin1String("ASCII"))
        Asignar(QStringLiteral("Formato"), QStringLiteral("Sin Formato"));
    const QString general = ServiciosImpreso().ParametroGeneral(QStringLiteral("ControlImpresionGeneral"));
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

bool TfGENEIMPR::GrabarDatos()
{
    const TDataSetState estado = m_impreso->State();
    if (estado != dsEdit && estado != dsInsert)
        return true;
    if (!ValidarDatos())
        return false;
    try {
        m_impreso->Post();
    } catch (const std::exception&) {
        m_impreso->Cancel();
        aviso(estado == dsEdit
                  ? QStringLiteral("¡Imposible modificar el registro!. Es posible que esté siendo modificado por otro usuario.")
                  : QStringLiteral("¡ Este registro ya existe !"));
        HabilitarBotones();
        return false;
    }
    const QString tipo = Valor(QStringLiteral("TipoDocumento"));
    if (!ListaTiposDocumento.contains(tipo)) {
        ListaTiposDocumento << tipo;
        ListaTiposDocumento.sort();
        EditTipoDocumento->SetItems(ListaTiposDocumento);
    }
    HabilitarBotones();
    return true;
}

void TfGENEIMPR::pbAgregarClick()
{
    m_impreso->Append();
    Asignar(QStringLiteral("TipoDocumento"), QStringLiteral("Otro"));
    Asignar(QStringLiteral("Modo"), QStringLiteral("Grafico"));
    Asignar(QStringLiteral("Formato"), QStringLiteral("A4"));
    Asignar(QStringLiteral("ImpresoraPorDefecto"), QStringLiteral("Predeterminada"));
    HabilitarBotones();
    EditCodigo->setFocus();
}

void TfGENEIMPR::pbConformeClick()
{
    const bool nuevo = m_impreso->State() == dsInsert;
    if (GrabarDatos() && nuevo)
        pbAgregarClick();  // forms are entered one after another
}

void TfGENEIMPR::pbCancelarClick()
{
    m_impreso->Cancel();
    HabilitarBotones();
}

void TfGENEIMPR::pbEliminarClick()
{
    if (m_impreso->State() != dsBrowse || m_impreso->IsEmpty())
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
    lineas.SetIndexFieldNames(QStringLiteral("CodigoTemporal;Linea;LineaMemo"));
    temporal.AppendRecord({1});
    lineas.AppendRecord({1, 1, 0});
    motor.Motor.SetTablas(&temporal, &lineas, QStringLiteral("CodigoTemporal"), QStringLiteral("CodigoTemporal;Linea;LineaMemo"));
    motor.ImprimirDocumento();
}

void TfGENEIMPR::pbImportarClick()
{
    FileRequest r;
    r.kind = FileRequest::Open;
    r.caption = QStringLiteral("Importar desde un Archivo de Texto");
    const QString archivo = Interaction().chooseFile(r);
    if (archivo.isEmpty())
        return;
    QFile f(archivo);
    if (!f.open(QIODevice::ReadOnly)) {
        aviso(QStringLiteral("No es posible leer el archivo ") + archivo);
        return;
    }
    if (m_impreso->State() == dsBrowse)
        m_impreso->Edit();
    Asignar(QStringLiteral("Instrucciones"), Cp1252::decode(f.readAll()));
    HabilitarBotones();
}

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
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(Cp1252::encode(Valor(QStringLiteral("Instrucciones")))) < 0)
        aviso(QStringLiteral("No es posible escribir el archivo ") + archivo);
}
