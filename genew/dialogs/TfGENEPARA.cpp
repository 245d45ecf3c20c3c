/*
 * Builds the tabbed form for the program's general parameters and saves or drops what the user
 * changes. The constructor makes the pages through Pagina, whose controls are tied by field name
 * to the ParamGenerales table, and FormCreate then opens the table and adds a row of defaults if
 * it is empty. The e-mail and IAG settings take another path: they are shown masked in unbound
 * boxes, changed in a separate editor and redrawn by MostrarConfiguraciones. Saving checks, posts,
 * puts the number template into use and offers a restart. Code that writes to a field outside the
 * bound controls must first get a yes from EnEdicion.
 */
#include "genew/dialogs/TfGENEPARA.h"
#include "genew/ai/ConfiguracionIA.h"

#include "components/QZLDataSource.h"
#include "components/QZLTable.h"
#include "genew/ai/ClienteIA.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/dialogs/ParametrosGenerales.h"
#include "genew/framework/Aplicacion.h"
#include "genew/framework/Mensajes.h"
#include "genew/framework/TfGENEINIC.h"
#include "genew/framework/VentanasRegistro.h"
#include "genew/helpers/PlantillasNumero.h"
#include "genew/helpers/Sistema.h"
#include "genew/helpers/Textos.h"
#include "platform/core/Seam.h"
#include "platform/data/DBControls.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Fields.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFontDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

// Set as soon as a window starts to be built and cleared when that same window is destroyed, so it
// is null while none is open.
TfGENEPARA* fGENEPARA = nullptr;

namespace {

const QStringList OpcionesSiNo = {QStringLiteral("SI"), QStringLiteral("NO")};

// Reads the literals as UTF-8, so accented letters in the lists come out right.
QStringList L(std::initializer_list<const char*> l)
{
    QStringList out;
    for (const char* s : l)
        out << QString::fromUtf8(s);
    return out;
}

// A page of caption + control rows.
class Pagina {
public:
    // The object is only a builder: the widgets belong to the tab control, so a Pagina can be a
    // local of the constructor and go away while its page stays. The scroll area keeps long pages
    // usable in a low window.
    Pagina(QTabWidget* tabs, const QString& titulo, TDataSource* ds) : m_ds(ds)
    {
        auto* scroll = new QScrollArea(tabs);
        scroll->setWidgetResizable(true);
        scroll->setObjectName(titulo);
        m_w = new QWidget(scroll);
        m_form = new QFormLayout(m_w);
        scroll->setWidget(m_w);
        tabs->addTab(scroll, titulo);
    }
    // Ties the control to its field and names it "Edit" plus the field, so CIF gives EditCIF. The
    // other builders follow the same naming, and code that finds controls by name depends on it.
    TDBEdit* edit(const QString& caption, const char* campo)
    {
        auto* e = new TDBEdit(m_w);
        e->setObjectName(QStringLiteral("Edit") + QLatin1String(campo));
        e->SetDataSource(m_ds);
        e->SetDataField(QLatin1String(campo));
        m_form->addRow(caption, e);
        return e;
    }
    // Takes its choices before it is tied to the field, so the list is complete when the record's
    // value arrives.
    TDBComboBox* combo(const QString& caption, const char* campo, const QStringList& items)
    {
        auto* c = new TDBComboBox(m_w);
        c->setObjectName(QStringLiteral("Edit") + QLatin1String(campo));
        c->SetItems(items);
        c->SetDataSource(m_ds);
        c->SetDataField(QLatin1String(campo));
        m_form->addRow(caption, c);
        return c;
    }
    TDBMemo* memo(const QString& caption, const char* campo)
    {
        auto* m = new TDBMemo(m_w);
        m->setObjectName(QStringLiteral("Edit") + QLatin1String(campo));
        m->SetDataSource(m_ds);
        m->SetDataField(QLatin1String(campo));
        m_form->addRow(caption, m);
        return m;
    }
    // Puts two fields side by side under one caption, a on the left and b on the right. Each keeps
    // its own name and binding.
    void dos(const QString& caption, const char* a, const char* b)
    {
        auto* fila = new QWidget(m_w);
        auto* h = new QHBoxLayout(fila);
        h->setContentsMargins(0, 0, 0, 0);
        for (const char* campo : {a, b})
            h->addWidget(editEnFila(fila, campo));
        m_form->addRow(caption, fila);
    }
    // A town row: the caption names the town, so the postal code that comes
    // first in it carries a label of its own, or a user typing by the labels
    // puts the town into the postal code.
    void poblacion(const char* codigoPostal, const char* poblacion)
    {
        auto* fila = new QWidget(m_w);
        auto* h = new QHBoxLayout(fila);
        h->setContentsMargins(0, 0, 0, 0);
        auto* etiqueta = new QLabel(QStringLiteral("Código Postal"), fila);
        TDBEdit* cp = editEnFila(fila, codigoPostal);
        // Limits the postal code to the width of ten digits in its own font, which leaves the rest
        // of the row to the town.
        cp->setMaximumWidth(cp->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 10);
        etiqueta->setBuddy(cp);
        TDBEdit* nombre = editEnFila(fila, poblacion);
        h->addWidget(etiqueta);
        h->addWidget(cp);
        h->addWidget(nombre, 1);
        // The label is made by hand because a caption given as plain text would be tied by the
        // form layout to the whole row widget. This way it belongs to the town's edit box, as the
        // other label does to the postal code.
        auto* titulo = new QLabel(QStringLiteral("Población"), m_w);
        titulo->setBuddy(nombre);
        m_form->addRow(titulo, fila);
    }
    void fila(const QString& caption, QWidget* w) { m_form->addRow(caption, w); }
    // Makes a bound edit without placing it; the caller adds it to the row's layout.
    TDBEdit* editEnFila(QWidget* fila, const char* campo)
    {
        auto* e = new TDBEdit(fila);
        e->setObjectName(QStringLiteral("Edit") + QLatin1String(campo));
        e->SetDataSource(m_ds);
        e->SetDataField(QLatin1String(campo));
        return e;
    }
    QWidget* widget() const { return m_w; }

private:
    TDataSource* m_ds;
    QWidget* m_w;
    QFormLayout* m_form;
};

}  // namespace

// The form can be built without a data module: the controls are then tied to a data source with no
// table, and the methods that need one check for it. FormCreate comes last because it uses the
// finished controls.
TfGENEPARA::TfGENEPARA(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("fGENEPARA"));
    setWindowTitle(QStringLiteral("Parámetros Globales"));
    fGENEPARA = this;
    DataSource1 = new TDataSource(this);
    DataSource1->setObjectName(QStringLiteral("DataSource1"));
    // Typing in a bound control puts the table into edit by itself, and that state is what
    // pbGrabarClick and pbCancelarClick look at.
    DataSource1->AutoEdit = true;
    if (ModuloDatos)
        DataSource1->SetDataSet(ModuloDatos->ParamGenerales);

    auto* layout = new QVBoxLayout(this);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    layout->addWidget(PageControl1, 1);
    TDataSource* ds = DataSource1;

    Pagina general(PageControl1, QStringLiteral("General"), ds);
    general.edit(QStringLiteral("Carácter Separador ASCII"), "CaracterSeparadorASCII");
    general.combo(QStringLiteral("Solicitar Campos de Usuario"), "SolicitarCamposUsuario", OpcionesSiNo);
    general.edit(QStringLiteral("Carácter Separador CRLF"), "CaracterSeparadorCRLF");
    general.combo(QStringLiteral("Formato Plantilla Numérica por Defecto"), "PlantillaNumericaStd",
                  L({"#,###.##", "#,###.####", "#.##", "0.##", "Ninguna"}));
    general.combo(QStringLiteral("Listar Restricciones en Informes"), "ListarRestricciones", OpcionesSiNo);
    general.combo(QStringLiteral("Validar Entidad-Sucursal"), "ValidarEntidadSucursal", OpcionesSiNo);
    general.memo(QStringLiteral("Calendario de Días Festivos"), "CalendarioDiasFestivos");
    auto* organismo = general.combo(QStringLiteral("Organismo Tributario"), "OrganismoTributario",
                                    L({"Araba", "Bizkaia-240", "Bizkaia-240 (T)", "Bizkaia-140", "Bizkaia-140 (T)",
                                       "Gipuzkoa", "AEAT", "SDH", ""}));
    // The tax authority is shown for information only and cannot be changed on this form.
    organismo->setEnabled(false);

    Pagina empresa(PageControl1, QStringLiteral("Empresa"), ds);
    empresa.edit(QStringLiteral("Razón Social"), "RazonSocial");
    empresa.edit(QStringLiteral("Dirección"), "Direccion");
    empresa.poblacion("CodigoPostal", "Poblacion");
    empresa.edit(QStringLiteral("Provincia "), "Provincia");
    empresa.dos(QStringLiteral("Teléfono/FAX"), "Telefono", "FAX");
    empresa.edit(QStringLiteral("CIF"), "CIF");
    empresa.edit(QStringLiteral("Código Plaza"), "CodigoPlaza");
    empresa.edit(QStringLiteral("Código Provincia"), "CodigoProvincia");
    empresa.edit(QStringLiteral("Nombre Representante"), "NombreRepresentante");
    empresa.edit(QStringLiteral("CIF Representante"), "CIFRepresentante");
    empresa.edit(QStringLiteral("Título Representante"), "TituloRepresentante");
    empresa.edit(QStringLiteral("Persona de Contacto"), "PersonaContacto");
    empresa.edit(QStringLiteral("Datos Registro Mercantil"), "DatosRegistroMercantil");
    empresa.edit(QStringLiteral("Dirección de Correo Electrónico"), "DirecCorreoElectronico");
    empresa.edit(QStringLiteral("Código Epígrafe"), "CodigoEpigrafe");

    Pagina iva(PageControl1, QStringLiteral("Tipos IVA"), ds);
    // The field name is put together from the number, Iva1 to Iva5. The temporary byte array lives
    // until the call ends, and edit copies the name before that, so passing its pointer is sound.
    for (int i = 1; i <= 5; ++i)
        iva.edit(QStringLiteral("Tipo IVA %1").arg(i), QByteArray("Iva" + QByteArray::number(i)).constData());
    // The surcharge fields follow the same pattern, Recargo1 to Recargo5, one for each of the five
    // rates above.
    for (int i = 1; i <= 5; ++i)
        iva.edit(QStringLiteral("Tipo Recargo Equivalencia %1").arg(i),
                 QByteArray("Recargo" + QByteArray::number(i)).constData());

    Pagina impresoras(PageControl1, QStringLiteral("Impresoras"), ds);
    impresoras.edit(QStringLiteral("Márgen Izquierdo (mm)"), "MargenIzquierdoImpresora");
    impresoras.combo(QStringLiteral("Combinación de Tramas"), "TipoCombinacionTramas",
                     L({"Standard", "Basica", "Combinada", "Blanco y Negro"}));
    impresoras.combo(QStringLiteral("Solicitar Diálogo con Impresora"), "SolicitarDialogoImpresora", OpcionesSiNo);
    impresoras.combo(QStringLiteral("Formato de Visualización Previa"), "FmtVisualizacionPrevia",
                     L({"Normal", "Pagina Completa", "Ancho Ajustado"}));
    // The list itself offers only the default; other typefaces come from the font dialog that
    // eventFilter opens on a double click, hence the filter on this control.
    auto* letra = impresoras.combo(QStringLiteral("Tipo de Letra en Listados"), "TipoLetraListados", L({"Por Defecto"}));
    letra->setToolTip(QStringLiteral("Haga doble clic para acceder al diálogo de tipos de letra disponibles"));
    letra->installEventFilter(this);
    impresoras.edit(QStringLiteral("Factor de Compresión en Listados: Para el Formato"), "FCompresionListados");
    impresoras.edit(QStringLiteral("Factor de Compresión en Listados: Para el Tipo de Letra"), "FCompresionTLetraListados");
    impresoras.combo(QStringLiteral("Visualización Previa Sin Regla"), "PrevisualizacionSinRegla", OpcionesSiNo);
    impresoras.combo(QStringLiteral("Tipo de Control de Impresión (para impresión o eliminación de documentos)"),
                     "ControlImpresionGeneral",
                     L({"Ninguno", "Advertencia", "Bloqueo", "Advertencia solo para Eliminar", "Bloqueo solo para Eliminar",
                        "Por Impreso (Advertencia)", "Por Impreso (Bloqueo)",
                        "Por Impreso (Advertencia solo para Eliminar)", "Por Impreso (Bloqueo solo para Eliminar)"}));
    impresoras.combo(QStringLiteral("Resolución de Impresos en PDF"), "ResolucionImpresosPDF", L({"150", "300", "600"}));

    // Shared by the sales and purchase pages, so both offer the same numbers of rates and
    // discounts.
    const QStringList cero5 = L({"0", "1", "2", "3", "4", "5"}), cero3 = L({"0", "1", "2", "3"});
    Pagina ventas(PageControl1, QStringLiteral("Ventas"), ds);
    ventas.combo(QStringLiteral("Descuentos en Cascada"), "DtosCascadaVenta", OpcionesSiNo);
    ventas.combo(QStringLiteral("IVA Recargo Financiación"), "IVARgoFinanciacionVenta", OpcionesSiNo);
    ventas.combo(QStringLiteral("Tipo IVA Portes"), "TipoIVAPortesVenta", cero5);
    ventas.combo(QStringLiteral("Prioridad Descuentos de Línea"), "PrioridadDtosLineaVenta", L({"Cliente", "Articulo"}));
    ventas.combo(QStringLiteral("Nº Descuentos de Línea "), "NumeroDtosLineaVenta", cero3);
    ventas.combo(QStringLiteral("Incorporar Descripción Ampliada"), "IncorporarDAmpliadaVenta", OpcionesSiNo);
    ventas.combo(QStringLiteral("Tipo Portes"), "TipoPortesVenta", L({"Debidos", "Pagados", "En Factura"}));
    ventas.edit(QStringLiteral("Portes Pagados Desde"), "PortesPagadosDesdeVenta");
    ventas.combo(QStringLiteral("Incluir Portes en Descuentos"), "IncluirPortesEnDtosVenta", OpcionesSiNo);
    ventas.combo(QStringLiteral("Tarifa en Moneda Original"), "TarifaEnMonedaOriginal", OpcionesSiNo);
    ventas.combo(QStringLiteral("Tipo de Comisión"), "TipoComision",
                 L({"Porcentaje", "Importe por Cantidad", "Importe Fijo"}));
    ventas.combo(QStringLiteral("Cantidad en Unidad Alternativa"), "CantidadUdAltVenta", OpcionesSiNo);
    ventas.combo(QStringLiteral("Unidad Alternativa de Venta en Pedido"), "UdAltVentaEnPedido", OpcionesSiNo);

    Pagina compras(PageControl1, QStringLiteral("Compras"), ds);
    compras.combo(QStringLiteral("Descuentos en Cascada"), "DtosCascadaCompra", OpcionesSiNo);
    compras.combo(QStringLiteral("IVA Recargo Financiación"), "IVARgoFinanciacionCompra", OpcionesSiNo);
    compras.combo(QStringLiteral("Tipo IVA Portes"), "TipoIVAPortesCompra", cero5);
    compras.combo(QStringLiteral("Prioridad Descuentos de Línea"), "PrioridadDtosLineaCompra", L({"Proveedor", "Articulo"}));
    compras.combo(QStringLiteral("Nº Descuentos de Línea "), "NumeroDtosLineaCompra", cero3);
    compras.combo(QStringLiteral("Incorporar Descripción Ampliada"), "IncorporarDAmpliadaCompra", OpcionesSiNo);
    compras.combo(QStringLiteral("Cantidad en Unidad Alternativa"), "CantidadUdAltCompra", OpcionesSiNo);

    Pagina internacional(PageControl1, QStringLiteral("Internacional"), ds);
    // The user picks a currency by its description while the record keeps its code. These are the
    // two fields that FormCreate fills in for a new record.
    for (const auto& [caption, campo] : {std::pair{"Moneda Base", "CodigoMonedaBase"}, std::pair{"Moneda Euro", "CodigoMonedaEuro"}}) {
        auto* c = new TDBLookupComboBox(internacional.widget());
        c->setObjectName(QStringLiteral("Edit") + QLatin1String(campo));
        if (ModuloDatos)
            c->SetListSource(ModuloDatos->DSMoneda);
        c->SetKeyField(QStringLiteral("Codigo"));
        c->SetListField(QStringLiteral("Descripcion"));
        c->SetDataSource(ds);
        c->SetDataField(QLatin1String(campo));
        internacional.fila(QString::fromUtf8(caption), c);
    }
    internacional.memo(QStringLiteral("Idiomas"), "Idiomas");
    internacional.combo(QStringLiteral("Tipo de Cambio Invertido"), "TipoCambioInvertido", OpcionesSiNo);

    Pagina intrastat(PageControl1, QStringLiteral("Intrastat"), ds);
    // The empty label makes a row with nothing but a caption, which serves as a heading for the
    // fields below it.
    intrastat.fila(QStringLiteral("Datos del Tercero Declarante"), new QLabel(intrastat.widget()));
    intrastat.edit(QStringLiteral("Dirección"), "DireccionTercero");
    intrastat.poblacion("CodigoPostalTercero", "PoblacionTercero");
    intrastat.edit(QStringLiteral("Provincia "), "ProvinciaTercero");
    intrastat.edit(QStringLiteral("Nombre"), "NombreTercero");
    intrastat.edit(QStringLiteral("CIF"), "CIFTercero");
    intrastat.fila(QStringLiteral("Datos de la Oficina de Intrastat"), new QLabel(intrastat.widget()));
    intrastat.edit(QStringLiteral("Dirección"), "DireccionOfIntrastat");
    intrastat.poblacion("CodigoPostalOfIntrastat", "PoblacionOfIntrastat");
    intrastat.edit(QStringLiteral("Provincia "), "ProvinciaOfIntrastat");
    intrastat.edit(QStringLiteral("Nombre"), "NombreOfIntrastat");
    intrastat.edit(QStringLiteral("Código Oficina"), "CodigoOfIntrastat");
    // Stores the texts "SI" and "NO" like the yes/no lists on the other pages, so the field reads
    // the same whichever control wrote it.
    auto* activado = new TDBCheckBox(intrastat.widget());
    activado->setObjectName(QStringLiteral("EditIntrastatActivado"));
    activado->setText(QStringLiteral("Intrastat Activado"));
    activado->ValueChecked = QStringLiteral("SI");
    activado->ValueUnchecked = QStringLiteral("NO");
    activado->SetDataSource(ds);
    activado->SetDataField(QStringLiteral("IntrastatActivado"));
    intrastat.fila(QString(), activado);

    Pagina ga(PageControl1, QStringLiteral("G.Análisis"), ds);
    ga.memo(QStringLiteral("Perfiles de Categorías de Grupos de Análisis"), "PerfilesCategoriasGA");

    Pagina plantillas(PageControl1, QStringLiteral("Plantillas"), ds);
    // Kept in a member because the template menu is attached to it and opens at its position.
    EditPlantillaNumericaExt = plantillas.memo(QStringLiteral("Plantilla Numérica Extendida"), "PlantillaNumericaExt");
    EditPlantillaNumericaExt->setToolTip(QStringLiteral("Pulse el botón derecho para modificar las plantillas"));
    PopupPlantillas = new QMenu(this);
    // One use for each template from 1 to 5, read with n - 1: template 2 is shown as "(Precios)".
    // The list and the loop's end have to change together.
    const char* const usos[] = {"(Cantidades)", "(Precios)", "(Importes)", "(Porcentajes)", "(Coeficientes)"};
    for (int n = 1; n <= 5; ++n)
        PopupPlantillas->addAction(QStringLiteral("Configurar Plantilla Numérica %1 ").arg(n) + QLatin1String(usos[n - 1]),
                                   this, [this, n] { ConfigurarPlantilla(n); });
    // Puts back the standard templates in one step, in place of the five entries above that change
    // one each.
    PopupPlantillas->addAction(QStringLiteral("Asignar las Plantillas por Defecto"), this,
                               &TfGENEPARA::AsignarPlantillasPorDefecto);
    // Replaces the memo's usual pop-up menu with the template one. The signal gives a position
    // inside the control while popup expects one on the screen, hence the conversion.
    EditPlantillaNumericaExt->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(EditPlantillaNumericaExt, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { PopupPlantillas->popup(EditPlantillaNumericaExt->mapToGlobal(p)); });

    const QString hintCfg = QStringLiteral("Haga doble click o pulse F2 para editar los valores de configuración");
    Pagina correo(PageControl1, QStringLiteral("E-Mail"), ds);
    // A plain text box, not a bound one: it shows the settings with their secrets masked, and a
    // bound control would show the field as it is stored. It is read-only because changes go
    // through EditarConfiguracion.
    EditCfgCorreoElectronico = new QPlainTextEdit(correo.widget());
    EditCfgCorreoElectronico->setObjectName(QStringLiteral("EditCfgCorreoElectronico"));
    correo.fila(QString(), EditCfgCorreoElectronico);
    EditCfgCorreoElectronico->setToolTip(hintCfg);
    EditCfgCorreoElectronico->setReadOnly(true);
    // Both filters are needed: in a Qt text box the mouse clicks reach the inner viewport, while
    // the keys reach the box itself.
    EditCfgCorreoElectronico->viewport()->installEventFilter(this);
    EditCfgCorreoElectronico->installEventFilter(this);
    correo.memo(QStringLiteral("Texto de mensajes de correo electrónico para Envío de Documentos"), "TextoEMailEnvioDocs");

    Pagina certificados(PageControl1, QStringLiteral("Certificados"), ds);
    certificados.combo(QStringLiteral("Tipo de Ubicación del Certificado"), "TipoUbicacionCertificado",
                       L({"Interna", "Externa"}));
    certificados.edit(QStringLiteral("Huella Digital del Certificado de Firma Electrónica"), "HuellaDigitalCertificado");
    certificados.edit(QStringLiteral("Posición de la Imágen de Firma (x1,y1,x2,y2)"), "PosicionCertificadoFirma");
    certificados.edit(QStringLiteral("Huella Digital del Certificado para Organismo Tributario"), "HuellaDigitalCertifSII");
    certificados.combo(QStringLiteral("Modo de Aplicación de Firma Electrónica"), "ModoAplicHuellaDigital",
                       L({"Factura", "Nomina", "Factura-E", "TBAI", "Factura,Nomina", "Factura,Factura-E", "Factura,TBAI",
                          "Nomina,Factura-E", "Nomina,TBAI", "Factura-E,TBAI", "Factura,Nomina,Factura-E",
                          "Factura,Factura-E,TBAI", "Factura,Nomina,TBAI", "Nomina,Factura-E,TBAI",
                          "Factura,Nomina,Factura-E,TBAI"}));
    certificados.edit(QStringLiteral("Huella Digital del Certificado para Transportes"), "HuellaDigitalCertifTrans");

    Pagina web(PageControl1, QStringLiteral("Web"), ds);
    web.dos(QStringLiteral("Rango de Numeración de Ofertas Web"), "RangoOfertasWebDesde", "RangoOfertasWebHasta");
    web.dos(QStringLiteral("Rango de Numeración de Clientes Web"), "RangoClientesWebDesde", "RangoClientesWebHasta");
    web.dos(QStringLiteral("Rango de Numeración de Clientes Potenciales Web"), "RangoClientesPWebDesde",
            "RangoClientesPWebHasta");

    Pagina margenes(PageControl1, QStringLiteral("Márgenes"), ds);
    // The three margins are kept in members so that ActivarMargenesBeneficio can switch them on
    // and off with the mode below.
    EditMargenBeneficioManoObra = margenes.edit(QStringLiteral("% Margen Beneficio en Mano de Obra"), "MargenBeneficioManoObra");
    EditMargenBeneficioMaterial = margenes.edit(QStringLiteral("% Margen Beneficio en Materiales"), "MargenBeneficioMaterial");
    EditMargenBeneficioExternos = margenes.edit(QStringLiteral("% Margen Beneficio en Trabajos externos"), "MargenBeneficioExternos");
    EditModoMargenBeneficio = margenes.combo(QStringLiteral("Modo de uso de los Márgenes de Beneficio en Ofertas"),
                                             "ModoMargenBeneficio", L({"", "Simple", "Tabla"}));
    // This signal comes for changes made by code as well as by the user, so the margins also
    // follow when the list is filled from the record.
    connect(EditModoMargenBeneficio, &QComboBox::currentTextChanged, this, &TfGENEPARA::ActivarMargenesBeneficio);

    Pagina iag(PageControl1, QStringLiteral("IAG"), ds);
    // Handled like the e-mail settings: unbound, masked, read-only, and opened by a double click
    // or F2 through the same event filter.
    EditCfgIAG = new QPlainTextEdit(iag.widget());
    EditCfgIAG->setObjectName(QStringLiteral("EditCfgIAG"));
    iag.fila(QStringLiteral("Configuración"), EditCfgIAG);
    EditCfgIAG->setToolTip(hintCfg);
    EditCfgIAG->setReadOnly(true);
    EditCfgIAG->viewport()->installEventFilter(this);
    EditCfgIAG->installEventFilter(this);
    pbLimpiarContextoIA = new QPushButton(QStringLiteral("&Limpiar Contexto de Conversaciones"), iag.widget());
    pbLimpiarContextoIA->setObjectName(QStringLiteral("pbLimpiarContextoIA"));
    iag.fila(QString(), pbLimpiarContextoIA);
    connect(pbLimpiarContextoIA, &QPushButton::clicked, this, &TfGENEPARA::pbLimpiarContextoIAClick);

    auto* panel = new QHBoxLayout;
    panel->addStretch();
    pbGrabar = new QPushButton(QStringLiteral("&Grabar"), this);
    pbGrabar->setObjectName(QStringLiteral("pbGrabar"));
    pbGrabar->setToolTip(QStringLiteral("Grabar los datos en el registro"));
    pbCancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
    pbCancelar->setObjectName(QStringLiteral("pbCancelar"));
    pbCancelar->setToolTip(QStringLiteral("Abandonar sin grabar los datos en el registro"));
    // What is being thrown away is not checked on the way to "Cancelar".
    MarkGivesUpEdit(pbCancelar);
    panel->addWidget(pbGrabar);
    panel->addWidget(pbCancelar);
    layout->addLayout(panel);
    connect(pbGrabar, &QPushButton::clicked, this, &TfGENEPARA::pbGrabarClick);
    connect(pbCancelar, &QPushButton::clicked, this, &TfGENEPARA::pbCancelarClick);
    FormCreate();
}

TfGENEPARA::~TfGENEPARA()
{
    // The children are freed after this part of the window is gone: the data
    // source, freed before its controls, has them show an empty field, and
    // their signals would reach the members of a window no longer whole.
    for (QObject* child : findChildren<QObject*>())
        disconnect(child, nullptr, this, nullptr);
    // Another window may have taken over the global meanwhile; only the one it still points to
    // clears it.
    if (fGENEPARA == this)
        fGENEPARA = nullptr;
}

// The one way the form reaches its table. It gives null when there is no data module, so callers
// check the result or rely on one that has.
TQZLTable* TfGENEPARA::Tabla() const { return ModuloDatos ? ModuloDatos->ParamGenerales : nullptr; }

// Opens the table, makes sure there is a record, and only then sets the controls that depend on
// its contents: the margins and the two masked texts.
void TfGENEPARA::FormCreate()
{
    if (fGENEINIC)
        fGENEINIC->AbrirTablasForm(this);
    TQZLTable* t = Tabla();
    // A table that did not open is left alone; defaults go only into one that is open and has no
    // row, so existing parameters are never replaced here.
    if (t && t->Active() && t->IsEmpty()) {
        try {
            // The defaults go in first and the currency after them, so that the company's own
            // currency wins. If no single currency is found, both fields stay as the defaults left
            // them.
            t->Append();
            parametros::AsignarValoresPorDefecto(t, QString(), PlantillaNumerica(0));
            // The company's one currency (a new company has the euro) is its
            // base and its euro currency.
            if (const int moneda = parametros::MonedaUnica(); moneda != 0)
                for (const char* campo : {"CodigoMonedaBase", "CodigoMonedaEuro"})
                    t->FieldByName(QLatin1String(campo))->SetAsInteger(moneda);
            t->Post();
        } catch (const std::exception& e) {
            // Drops the half-filled row before the error is shown. The table would otherwise stay
            // in insert, and a later save would try to store that row.
            if (t->State() == dsInsert)
                t->Cancel();
            ManejarExcepcion(this, e);
        }
    }
    // Called here directly as well, because the mode's signal is not raised when the loaded text
    // equals the one already shown.
    ActivarMargenesBeneficio();
    MostrarConfiguraciones();
    PageControl1->setCurrentIndex(0);
    pbGrabar->setFocus();
}

// Makes sure the record can be written to and says whether it can. On failure the user has already
// been told, so callers just return. It leaves the table in edit; posting or cancelling is up to
// the form's buttons.
bool TfGENEPARA::EnEdicion()
{
    TQZLTable* t = Tabla();
    if (!t)
        return false;
    // A record being inserted is as writable as one being edited, and a pending change must go on
    // as it is.
    if (t->State() == dsEdit || t->State() == dsInsert)
        return true;
    try {
        t->Edit();
        return true;
    } catch (const std::exception& e) {
        ManejarExcepcion(this, e);
        return false;
    }
}

// Lets the three percentages be typed only when the chosen mode uses them. The values are kept
// while the boxes are disabled.
void TfGENEPARA::ActivarMargenesBeneficio()
{
    const bool activos = parametros::MargenesActivos(EditModoMargenBeneficio->currentText());
    for (QWidget* w : {static_cast<QWidget*>(EditMargenBeneficioManoObra), static_cast<QWidget*>(EditMargenBeneficioMaterial),
                       static_cast<QWidget*>(EditMargenBeneficioExternos)})
        w->setEnabled(activos);
}

// Changes one of the numbered templates, 1 to 5, which are all kept in a single text field. The
// current format and field names are taken out of it, offered to the user one after the other, and
// worked back into the whole text.
void TfGENEPARA::ConfigurarPlantilla(int NumeroPlantilla)
{
    TQZLTable* t = Tabla();
    if (!t)
        return;
    const QString ext = t->FieldByName(QStringLiteral("PlantillaNumericaExt"))->AsString();
    const auto actual = parametros::LeerPlantilla(ext, NumeroPlantilla);
    // These two carry the proposed text into the questions and the answers out of them.
    QString plantilla = actual.first, campos = actual.second;
    MensajePregunta(QStringLiteral("Introduzca el formato de la plantilla número ") + QString::number(NumeroPlantilla),
                    plantilla);
    MensajePregunta(QStringLiteral("Introduzca los nombres de los campos para la plantilla número ") +
                        QString::number(NumeroPlantilla) + QStringLiteral(" separados por comas"),
                    campos);
    // Edit is asked for only once the questions are over, so the record is not held in edit while
    // the user is thinking.
    if (!EnEdicion())
        return;
    // Builds on the text read at the start, so the templates with other numbers are carried over
    // from there.
    t->FieldByName(QStringLiteral("PlantillaNumericaExt"))
        ->SetAsString(parametros::ConfigurarPlantilla(ext, NumeroPlantilla, plantilla, campos));
}

// Changes only the record in edit: Grabar stores the new templates and Cancelar drops them.
void TfGENEPARA::AsignarPlantillasPorDefecto()
{
    if (!EnEdicion())
        return;
    parametros::AsignarValoresPorDefecto(Tabla(), QStringLiteral("PlantillasExt"), PlantillaNumerica(0));
}

// Opens the settings editor for one of the two text fields. Any name other than
// CfgCorreoElectronico is treated as the IAG settings, so a third kind would need its own template
// and options here.
void TfGENEPARA::EditarConfiguracion(const QString& Campo)
{
    if (!EnEdicion())
        return;
    const bool correo = Campo == QLatin1String("CfgCorreoElectronico");
    TField* f = Tabla()->FieldByName(Campo);
    // Kept apart because the editor gets only the masked text, and the real secrets must be found
    // again afterwards.
    const QString original = f->AsString();
    const QString editado = Seam<VentanasRegistro>::get().EditarRegistroINI(
        correo ? parametros::PlantillaCfgCorreoElectronico() : parametros::PlantillaCfgIAG(),
        parametros::OcultarSecretos(original), QStringLiteral("Instrucciones"), QStringLiteral("Campo;Valor"),
        correo ? parametros::OpcionesCfgCorreoElectronico() : parametros::OpcionesCfgIAG(),
        QStringLiteral("Formato=0,0,450,0"));
    // Puts the secrets back where the user left the mask. Without this step the mask itself would
    // be stored in their place.
    f->SetAsString(parametros::RestaurarSecretos(editado, original));
    // The box on the form is not bound to the field and would go on showing the old text.
    MostrarConfiguraciones();
}

// Fills both boxes from the record, always masked. With no table, a closed one or one without rows
// they are emptied, and the fields are not touched.
void TfGENEPARA::MostrarConfiguraciones()
{
    TQZLTable* t = Tabla();
    const bool hay = t && t->Active() && !t->IsEmpty();
    EditCfgCorreoElectronico->setPlainText(
        hay ? parametros::OcultarSecretos(t->FieldByName(QStringLiteral("CfgCorreoElectronico"))->AsString()) : QString());
    EditCfgIAG->setPlainText(hay ? parametros::OcultarSecretos(t->FieldByName(QStringLiteral("CfgIAG"))->AsString())
                                 : QString());
}

// Expects a table, which pbGrabarClick has checked before calling. The value is tested as a
// variant, so the rule itself decides what an unset resolution means.
bool TfGENEPARA::ValidarParametros()
{
    if (!parametros::ResolucionPDFValida(Tabla()->FieldByName(QStringLiteral("ResolucionImpresosPDF"))->AsVariant())) {
        MensajeAdvertencia(QStringLiteral("¡La Resolución de Impresos en PDF no puede ser menor que 72!"));
        return false;
    }
    return true;
}

// Saves in a fixed order: check, post, put the number template into use, refresh the main window's
// menu, ask about restarting. A failed check or post stops there, with the form open and the
// user's values still in it.
void TfGENEPARA::pbGrabarClick()
{
    TQZLTable* t = Tabla();
    if (!t)
        return;
    if (!ValidarParametros())
        return;
    // With nothing changed there is nothing to post, but the steps that follow still run, the
    // question about restarting included.
    if (t->State() == dsEdit || t->State() == dsInsert) {
        try {
            t->Post();
        } catch (const std::exception& e) {
            ManejarExcepcion(this, e);
            return;
        }
    }
    // Template 0 is the program's general one, held in memory. It is read back after the post, so
    // it follows what was really stored and takes effect without a restart.
    SetPlantillaNumerica(0, parametros::PlantillaEnUso(t->FieldByName(QStringLiteral("PlantillaNumericaStd"))->AsString()));
    // When the form sits inside the main window, that one is the active window; when it stands
    // alone it is itself the active one and is skipped. The method is called by name, so this form
    // needs no knowledge of the main window's class.
    if (QWidget* principal = QApplication::activeWindow(); principal && principal != this)
        EjecutarMetodoPorNombre(principal, QStringLiteral("SetOpcionesMenu"), this);
    ParametrosFormClose();
}

// On "SI" the restart is handed over and the form is not closed here; any other answer just closes
// it. "NO" is the default, so a hasty Enter does not restart the program.
void TfGENEPARA::ParametrosFormClose()
{
    QString respuesta;
    MensajeConfirmacion(QStringLiteral("Para hacer efectivos los cambios realizados puede ser necesario reiniciar la "
                                       "aplicación. ¿Desea hacerlo ahora?"),
                        QStringLiteral("NO"), respuesta);
    if (respuesta == QLatin1String("SI")) {
        Seam<ServiciosAplicacion>::get().Reiniciar();
        return;
    }
    Cerrar();
}

// The pending change is cancelled first and the masked boxes are refilled after it, so that they
// show the stored settings and not the dropped ones.
void TfGENEPARA::pbCancelarClick()
{
    if (TQZLTable* t = Tabla(); t && (t->State() == dsEdit || t->State() == dsInsert))
        t->Cancel();
    MostrarConfiguraciones();
    Cerrar();
}

// Inside the main window the form is wrapped in a sub-window. Closing only the form would leave an
// empty frame behind, while closing the frame closes the form with it, so closeEvent runs in both
// cases.
void TfGENEPARA::Cerrar()
{
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->close();
    else
        close();
}

// Clears the assistant's stored conversations after a confirmation. The wait cursor covers the
// whole call.
void TfGENEPARA::pbLimpiarContextoIAClick()
{
    QString respuesta;
    MensajeConfirmacion(QStringLiteral("Esta acción limpiará todo el contexto de conversaciones de la IA. ¿Desea continuar?"),
                        QStringLiteral("NO"), respuesta);
    if (respuesta == QLatin1String("NO"))
        return;
    // Taken from the field and not from the box on the form, where the key is masked. It includes
    // changes not yet saved, and is empty when there is no table.
    const QString cfg = Tabla() ? Tabla()->FieldByName(QStringLiteral("CfgIAG"))->AsString() : QString();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        // The addresses of the same settings are applied before the client is made, so that key,
        // model and address belong together.
        AplicarDireccionesIA(cfg);
        TOpenAIClient cliente(GetValorTexto(QStringLiteral("ChatGPTAPIKey"), cfg),
                              GetValorTexto(QStringLiteral("LangModel"), cfg));
        cliente.ResetAllContext();
        // Qt stacks override cursors, so each one set needs exactly one restore. That is why both
        // ways out have their own, and on failure it comes before the error is shown.
        QApplication::restoreOverrideCursor();
    } catch (const std::exception& e) {
        QApplication::restoreOverrideCursor();
        ManejarExcepcion(this, e);
    }
}

// Rereads the table on closing, whether by a button or by the window's own close control, so the
// rest of the program does not go on with a stale record.
void TfGENEPARA::closeEvent(QCloseEvent* e)
{
    if (ModuloDatos && Tabla())
        ModuloDatos->RefrescarTabla(Tabla());
    QWidget::closeEvent(e);
}

// Serves the controls that have no editing of their own: a double click or F2 opens the settings
// editor from the two masked boxes, and a double click on the typeface list opens the font dialog.
// Handled events return true so that the control does not act on them too.
bool TfGENEPARA::eventFilter(QObject* o, QEvent* e)
{
    // Gives the settings field behind the object, taking a box and its viewport as the same thing,
    // and an empty name for anything else.
    auto campo = [this, o]() -> QString {
        if (o == EditCfgCorreoElectronico || o == EditCfgCorreoElectronico->viewport())
            return QStringLiteral("CfgCorreoElectronico");
        if (o == EditCfgIAG || o == EditCfgIAG->viewport())
            return QStringLiteral("CfgIAG");
        return QString();
    };
    if (e->type() == QEvent::MouseButtonDblClick) {
        if (const QString c = campo(); !c.isEmpty()) {
            EditarConfiguracion(c);
            return true;
        }
        // The test by type is enough because the typeface list is the only combo box given this
        // filter. Another one with it would also write to TipoLetraListados.
        if (auto* letra = qobject_cast<TDBComboBox*>(o); letra && EnEdicion()) {
            bool ok = false;
            const QFont fuente = QFontDialog::getFont(&ok, letra->font(), this);
            // Only the family name is kept: choosing Arial in bold at 12 points stores "Arial".
            // Giving up the dialog leaves the field as it was.
            if (ok)
                Tabla()->FieldByName(QStringLiteral("TipoLetraListados"))->SetAsString(fuente.family());
            return true;
        }
    }
    // The key works for the two settings boxes only; on the typeface list it goes on to the normal
    // handling.
    if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_F2) {
        if (const QString c = campo(); !c.isEmpty()) {
            EditarConfiguracion(c);
            return true;
        }
    }
    return QWidget::eventFilter(o, e);
}
