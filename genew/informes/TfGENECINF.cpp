/*
 * Lets the user compose a custom report from seven lists, a width grid and page options, and
 * stores it by name. The widgets hold the definition: Definicion reads them into a value, larger
 * edits change that value and PonerDefinicion writes the lists back. List changes that affect the
 * statement must end in ActualizarSentenciaSQL, which refreshes MemoSentenciaSQL, the coloured
 * view and the grid, because GrabarInforme stores that remembered statement. CargarInforme goes
 * the other way, from the stored row to the widgets. m_conFormato tells whether the widths are a
 * layout to be stored, and m_ultimaLista which list the pop-up acts on.
 */
#include "genew/informes/TfGENECINF.h"

#include "components/QZLDatabase.h"
#include "components/QZLTable.h"
#include "components/Transaccion.h"
#include "genew/datamodule/SentenciasSQL.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/framework/AjustesArranque.h"
#include "genew/framework/Mensajes.h"
#include "genew/framework/ServiciosVentanas.h"
#include "genew/framework/AplicacionesContenedoras.h"
#include "genew/framework/TfGENEINIC.h"
#include "genew/helpers/Ficheros.h"
#include "genew/helpers/Valores.h"
#include "genew/helpers/Textos.h"
#include "genew/helpers/TextosSQL.h"
#include "genew/informes/AlmacenInformes.h"
#include "genew/informes/TfGENEUINF.h"
#include "genew/records/EntradasBusqueda.h"
#include "genew/records/Ventanas.h"
#include "platform/core/Interaction.h"
#include "platform/core/StringList.h"
#include "platform/widgets/FlowLayout.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace {


// The item texts are the definition's data, not a display of it, so whatever is shown in a list is
// what gets stored, in the order shown.
QStringList elementos(const QListWidget* l)
{
    QStringList out;
    for (int i = 0; i < l->count(); ++i)
        out << l->item(i)->text();
    return out;
}

// Refilling drops the selection, so the row is remembered by number and selected again if it still
// exists. It may then hold another item, and reselecting it fires currentRowChanged, which makes
// this the list last used.
void poner(QListWidget* l, const QStringList& items)
{
    const int fila = l->currentRow();
    l->clear();
    l->addItems(items);
    if (fila >= 0 && fila < l->count())
        l->setCurrentRow(fila);
}

// Callers compare the answer with "SI" or "NO". Where they test for != "SI", an answer that is
// neither stops the action; where they test for == "NO", it lets the action go on.
QString confirmar(const QString& Texto)
{
    QString r;
    MensajeConfirmacion(Texto, QStringLiteral("NO"), r);
    return r;
}

// A typed answer; null when cancelled.
QString preguntar(const QString& Texto, const QString& Propuesta = QString())
{
    QString r = Propuesta;
    MensajePregunta(Texto, r);
    return r;
}

// One list of the configuration page. nombre is the widget's object name, by which lista() finds
// it and from which the names of its four buttons are made.
struct TLista {
    const char* nombre;
    const char* titulo;
    const char* clausula;
};
// The order here is the order on screen, four to a row: the first four lists fill the top row and
// Vínculos, Grupos and Sumatorios the second.
const TLista kListas[] = {{"LBTablas", "Tablas", "(FROM)"},          {"LBColumnas", "Columnas", "(SELECT)"},
                          {"LBRestricciones", "Restricciones", "(WHERE)"}, {"LBOrdenacion", "Ordenación", "(ORDER BY)"},
                          {"LBVinculos", "Vínculos", "(JOIN..ON)"},    {"LBGrupos", "Grupos", "(Datos Cabecera)"},
                          {"LBSumatorios", "Sumatorios", ""}};

// The ruler over the width grid: millimetre ticks from 0 to 400 mm, longer
// every 5 and numbered every 10 (centimetres), the part beyond the sheet
// shaded.
class TRegla : public QWidget {
public:
    TRegla(TfGENECINF* Ventana, QWidget* Padre) : QWidget(Padre), m_ventana(Ventana)
    {
        // Room for the numbers plus 14 pixels; the 27 used without fGENEINIC is the unscaled 13 +
        // 14.
        setFixedHeight(fGENEINIC ? fGENEINIC->ScaleValue(13) + 14 : 27);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // Scale and orientation are read at each painting, so a change of orientation needs no
        // more than an update() of the ruler. At 3 pixels per millimetre the shaded part begins at
        // 630 for an upright sheet (210 mm) and at 891 for a landscape one (297 mm).
        const int pxmm = m_ventana->PixelesPorMilimetro;
        const int hoja = m_ventana->OrientacionApaisada->isChecked() ? 297 : 210;
        p.fillRect(rect(), palette().color(QPalette::Base));
        p.fillRect(QRect(hoja * pxmm, 0, width() - hoja * pxmm, height()), palette().color(QPalette::Button));
        QFont f(QStringLiteral("Small Fonts"));
        f.setPixelSize(fGENEINIC ? fGENEINIC->ScaleValue(7) + 2 : 9);
        p.setFont(f);
        p.setPen(palette().color(QPalette::Text));
        const int largo = fGENEINIC ? fGENEINIC->ScaleValue(13) : 13;
        for (int mm = 0; mm <= 400; ++mm) {
            const int x = mm * pxmm;
            // Millimetre 20 gets the full tick and the number 2, millimetre 25 a tick of 5 pixels,
            // millimetre 23 one of 2. The zero carries the unit instead of a number.
            const int l = mm % 10 == 0 ? largo : (mm % 5 == 0 ? 5 : 2);
            p.drawLine(x, height() - l, x, height());
            if (mm % 10 == 0)
                p.drawText(x + 2, height() - largo + f.pixelSize() - 2,
                           mm == 0 ? QStringLiteral("cm") : QString::number(mm / 10));
        }
    }

private:
    TfGENECINF* m_ventana;
};

}  // namespace

// The widgets must all exist before LimpiarInforme and CargarInforme run at the end, since both
// write to them without checking. A standard exception from the first load is shown as a warning,
// so the window still opens, though without a loaded report.
TfGENECINF::TfGENECINF(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("fGENECINF"));
    setWindowTitle(QStringLiteral("Configuración de Informes Personalizados"));
    // The scale must be set before the ruler and the grid are used: both turn millimetres into
    // pixels with it, and the stored percentages depend on it.
    if (fGENEINIC)
        PixelesPorMilimetro = fGENEINIC->ScaleValue(3);
    auto* raiz = new QVBoxLayout(this);
    // The tool row goes on to a second row when the window is too narrow
    // for it: every button stays in sight.
    auto* barra = new QWidget(this);
    barra->setObjectName(QStringLiteral("ToolBar1"));
    auto* filaBotones = new FlowLayout(barra);
    filaBotones->setContentsMargins(0, 0, 0, 0);
    // Adds a tool button whose tooltip is the full text. It returns the button so that long
    // captions can be shortened afterwards while the tooltip keeps the whole sentence.
    auto boton = [&](const char* nombre, const QString& texto, void (TfGENECINF::*slot)()) {
        auto* b = new QPushButton(texto, barra);
        b->setObjectName(QLatin1String(nombre));
        b->setToolTip(texto);
        connect(b, &QPushButton::clicked, this, slot);
        filaBotones->addWidget(b);
        return b;
    };
    boton("pbBuscar", QStringLiteral("Buscar un Informe Existente"), &TfGENECINF::BuscarDatosDBEdit);
    boton("pbNuevo", QStringLiteral("Nuevo"), &TfGENECINF::pbNuevoClick);
    boton("pbGuardar", QStringLiteral("Guardar"), &TfGENECINF::pbGuardarClick);
    boton("pbGuardar2_Como", QStringLiteral("Guardar como..."), &TfGENECINF::pbGuardar2_ComoClick);
    boton("pbEliminar", QStringLiteral("Eliminar"), &TfGENECINF::pbEliminarClick);
    boton("pbValidar_Informe", QStringLiteral("Validar Informe"), &TfGENECINF::pbValidar_InformeClick);
    boton("pbImprimir", QStringLiteral("Imprimir el Informe Actual"), &TfGENECINF::pbImprimirClick);
    boton("pbUsuarios_RestringirAUsuarios", QStringLiteral("Restringir el Acceso al Informe a determinados Usuarios"),
          &TfGENECINF::pbUsuarios_RestringirAUsuariosClick)
        ->setText(QStringLiteral("Usuarios"));
    boton("pbConfigurar_PersonalizarMenu", QStringLiteral("Personalizar el Informe en un Menú de Aplicación"),
          &TfGENECINF::pbConfigurar_PersonalizarMenuClick)
        ->setText(QStringLiteral("Aplicaciones"));
    boton("pbCopiar_Configuracion",
          QStringLiteral("Copiar la configuración de Usuarios y Aplicaciones de este informe a otros informes"),
          &TfGENECINF::pbCopiar_ConfiguracionClick)
        ->setText(QStringLiteral("Copiar configuración"));
    boton("pbCopiar2_AOtrasEmpresas", QStringLiteral("Copiar todos los Informes a otras Empresas"),
          &TfGENECINF::pbCopiar2_AOtrasEmpresasClick)
        ->setText(QStringLiteral("Otras empresas"));
    boton("pbExportar", QStringLiteral("Exportar los datos a un fichero de texto (ASCII)"), &TfGENECINF::pbExportarClick)
        ->setText(QStringLiteral("Exportar"));
    boton("pbImportar", QStringLiteral("Importar los datos desde un fichero de texto (ASCII)"), &TfGENECINF::pbImportarClick)
        ->setText(QStringLiteral("Importar"));
    boton("pbSalir", QStringLiteral("&Salir"), &TfGENECINF::pbSalirClick);
    raiz->addWidget(barra);

    auto* fila = new QHBoxLayout;
    fila->addWidget(new QLabel(QStringLiteral("Nombre Informe"), this));
    edNombreInforme = new QLineEdit(this);
    edNombreInforme->setObjectName(QStringLiteral("edNombreInforme"));
    // The name changes only through the report chosen: the box is shown as
    // read-only and keeps out of the focus, and a double click searches.
    TModuloDatos::CambiarEstadoDBEdit(edNombreInforme, QStringLiteral("Desactivado"));
    edNombreInforme->setToolTip(QStringLiteral("Buscar un Informe Existente"));
    edNombreInforme->installEventFilter(this);
    fila->addWidget(edNombreInforme, 1);
    raiz->addLayout(fila);

    // The lists' pop-up acts on the list it was asked on, as its buttons would.
    PopMenuLB = new QMenu(this);
    PopMenuLB->setObjectName(QStringLiteral("PopMenuLB"));
    PopMenuLB->addAction(QStringLiteral("Subir el elemento seleccionado de la lista"), this, &TfGENECINF::pbSubirLBClick);
    PopMenuLB->addAction(QStringLiteral("Bajar el elemento seleccionado de la lista"), this, &TfGENECINF::pbBajarLBClick);
    PopMenuLB->addAction(QStringLiteral("Agregar un elemento a la lista"), this, &TfGENECINF::pbAgregarLBClick);
    PopMenuLB->addAction(QStringLiteral("Eliminar el elemento seleccionado de la lista"), this,
                         &TfGENECINF::pbEliminarLBClick);
    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    auto* configuracion = new QWidget(this);
    configuracion->setObjectName(QStringLiteral("TabConfiguracion"));
    auto* rejilla = new QGridLayout(configuracion);
    int n = 0;
    for (const TLista& t : kListas) {
        auto* caja = new QWidget(configuracion);
        auto* lc = new QVBoxLayout(caja);
        lc->setContentsMargins(0, 0, 0, 0);
        auto* cabecera = new QHBoxLayout;
        // The caption goes on to a second line rather than widen the window
        // past the child area beside the side menu; the clause stays whole.
        const QString clausula = QString::fromLatin1(t.clausula).replace(QLatin1Char(' '), QStringLiteral("&nbsp;"));
        auto* titulo = new QLabel(QStringLiteral("<b>%1</b> %2").arg(QString::fromUtf8(t.titulo), clausula), caja);
        titulo->setWordWrap(true);
        cabecera->addWidget(titulo, 1);
        const std::pair<const char*, void (TfGENECINF::*)()> botones[] = {
            {"pbSubir_", &TfGENECINF::pbSubirLBClick},
            {"pbBajar_", &TfGENECINF::pbBajarLBClick},
            {"pbEliminar_", &TfGENECINF::pbEliminarLBClick},
            {"pbAgregar_", &TfGENECINF::pbAgregarLBClick}};
        const char* textos[] = {"▲", "▼", "−", "+"};
        const char* pistas[] = {"Subir el elemento de la lista seleccionado", "Bajar el elemento de la lista seleccionado",
                                "Eliminar elementos de la lista", "Agregar elementos a la lista"};
        for (int b = 0; b < 4; ++b) {
            auto* pb = new QPushButton(QString::fromUtf8(textos[b]), caja);
            // The name is the link between a button and its list: "pbSubir_" + "LBTablas" gives
            // "pbSubir_LBTablas", and listaDeBoton takes what follows the first underscore. A new
            // prefix must therefore hold one underscore only, at its end.
            pb->setObjectName(QLatin1String(botones[b].first) + QLatin1String(t.nombre));
            pb->setToolTip(QString::fromUtf8(pistas[b]));
            pb->setMaximumWidth(28);
            connect(pb, &QPushButton::clicked, this, botones[b].second);
            cabecera->addWidget(pb);
        }
        lc->addLayout(cabecera);
        auto* lb = new QListWidget(caja);
        lb->setObjectName(QLatin1String(t.nombre));
        lc->addWidget(lb);
        connect(lb, &QListWidget::currentRowChanged, this, [this, lb] { m_ultimaLista = lb; });
        lb->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(lb, &QWidget::customContextMenuRequested, this, [this, lb](const QPoint& p) {
            // A right click on an empty part of a list need not change its current row, so the
            // list is noted here as well, before an action of the pop-up can run.
            m_ultimaLista = lb;
            PopMenuLB->popup(lb->viewport()->mapToGlobal(p));
        });
        rejilla->addWidget(caja, n / 4, n % 4);
        ++n;
    }
    // The members are found by object name, so this must come after the loop that creates and
    // names the lists. A name in kListas that differs from the one asked for here would leave a
    // null pointer.
    LBTablas = lista(QStringLiteral("LBTablas"));
    LBColumnas = lista(QStringLiteral("LBColumnas"));
    LBRestricciones = lista(QStringLiteral("LBRestricciones"));
    LBOrdenacion = lista(QStringLiteral("LBOrdenacion"));
    LBVinculos = lista(QStringLiteral("LBVinculos"));
    LBGrupos = lista(QStringLiteral("LBGrupos"));
    LBSumatorios = lista(QStringLiteral("LBSumatorios"));
    connect(LBColumnas, &QListWidget::itemDoubleClicked, this, &TfGENECINF::LBColumnasDblClick);
    connect(LBOrdenacion, &QListWidget::itemDoubleClicked, this, &TfGENECINF::LBOrdenacionDblClick);
    PageControl->addTab(configuracion, QStringLiteral("Configuración"));

    auto* formato = new QWidget(this);
    formato->setObjectName(QStringLiteral("TabFormato"));
    auto* lf = new QVBoxLayout(formato);
    // The options go on to further rows when the window is narrow; a number
    // stays beside its caption.
    auto* panelOpciones = new QWidget(formato);
    auto* opciones = new FlowLayout(panelOpciones);
    opciones->setContentsMargins(0, 0, 0, 0);
    auto conTitulo = [formato](const QString& Titulo, QWidget* Control) {
        auto* par = new QWidget(formato);
        auto* fila = new QHBoxLayout(par);
        fila->setContentsMargins(0, 0, 0, 0);
        fila->addWidget(new QLabel(Titulo, par));
        fila->addWidget(Control);
        return par;
    };
    // The two formats are radio buttons under one parent, which makes them exclude each other;
    // FormatoClick therefore needs the signal of only one of them.
    FormatoColumnar = new QRadioButton(QStringLiteral("Formato Columnar"), formato);
    FormatoColumnar->setObjectName(QStringLiteral("FormatoColumnar"));
    FormatoColumnar->setChecked(true);
    FormatoFicha = new QRadioButton(QStringLiteral("Formato Ficha"), formato);
    FormatoFicha->setObjectName(QStringLiteral("FormatoFicha"));
    NumeroColumnasFicha = new QSpinBox(formato);
    NumeroColumnasFicha->setObjectName(QStringLiteral("NumeroColumnasFicha"));
    // The spin box clamps what is loaded as well as what is typed: a stored value of 12 columns
    // would show, and be saved again, as 10.
    NumeroColumnasFicha->setRange(1, 10);
    NumeroLineasMemoFicha = new QSpinBox(formato);
    NumeroLineasMemoFicha->setObjectName(QStringLiteral("NumeroLineasMemoFicha"));
    NumeroLineasMemoFicha->setRange(1, 50);
    NumeroLineasMemoFicha->setValue(3);
    OrientacionApaisada = new QCheckBox(QStringLiteral("Orientación Apaisada"), formato);
    OrientacionApaisada->setObjectName(QStringLiteral("OrientacionApaisada"));
    OrientacionApaisada->setToolTip(QStringLiteral("Utilizar el formato apaisado"));
    SepararPorPaginas = new QCheckBox(QStringLiteral("Separar por Páginas"), formato);
    SepararPorPaginas->setObjectName(QStringLiteral("SepararPorPaginas"));
    opciones->addWidget(FormatoColumnar);
    opciones->addWidget(FormatoFicha);
    opciones->addWidget(conTitulo(QStringLiteral("Número de Columnas"), NumeroColumnasFicha));
    opciones->addWidget(conTitulo(QStringLiteral("Número de Líneas en Campos Memo"), NumeroLineasMemoFicha));
    opciones->addWidget(OrientacionApaisada);
    opciones->addWidget(SepararPorPaginas);
    lf->addWidget(panelOpciones);
    PanelFormatoColumnas = new QWidget(formato);
    PanelFormatoColumnas->setObjectName(QStringLiteral("PanelFormatoColumnas"));
    auto* lp = new QVBoxLayout(PanelFormatoColumnas);
    auto* ajustar = new QPushButton(QStringLiteral("Autoajuste"), PanelFormatoColumnas);
    ajustar->setObjectName(QStringLiteral("pbAjustar_Auto"));
    connect(ajustar, &QPushButton::clicked, this, &TfGENECINF::pbAjustar_AutoClick);
    lp->addWidget(ajustar, 0, Qt::AlignLeft);
    Regla = new TRegla(this, PanelFormatoColumnas);
    Regla->setObjectName(QStringLiteral("Regla"));
    lp->addWidget(Regla);
    SGFormatoColumnas = new QTableWidget(3, 0, PanelFormatoColumnas);
    SGFormatoColumnas->setObjectName(QStringLiteral("SGFormatoColumnas"));
    SGFormatoColumnas->horizontalHeader()->hide();
    SGFormatoColumnas->horizontalHeader()->setSectionsMovable(true);
    SGFormatoColumnas->verticalHeader()->hide();
    // Any resizing that reaches this signal counts as the user's layout and makes the widths part
    // of the stored definition. Code that sets widths for its own ends has to block the header's
    // signals, as CargarInforme and ReconstruirRejilla do.
    connect(SGFormatoColumnas->horizontalHeader(), &QHeaderView::sectionResized, this, [this] { m_conFormato = true; });
    // the grid is rebuilt from the lists once the header has finished its move
    connect(SGFormatoColumnas->horizontalHeader(), &QHeaderView::sectionMoved, this,
            [this] { QTimer::singleShot(0, this, &TfGENECINF::SGFormatoColumnasColumnMoved); });
    lp->addWidget(SGFormatoColumnas);
    lf->addWidget(PanelFormatoColumnas, 1);
    connect(FormatoColumnar, &QRadioButton::toggled, this, &TfGENECINF::FormatoClick);
    connect(OrientacionApaisada, &QCheckBox::toggled, Regla, qOverload<>(&QWidget::update));
    PageControl->addTab(formato, QStringLiteral("Formato"));

    auto* divisor = new QSplitter(Qt::Vertical, this);
    divisor->addWidget(PageControl);
    auto* caja = new QWidget(divisor);
    auto* ls = new QVBoxLayout(caja);
    ls->setContentsMargins(0, 0, 0, 0);
    ls->addWidget(new QLabel(QStringLiteral("Sentencia SQL"), caja));
    WebBrowser1 = new QTextBrowser(caja);
    WebBrowser1->setObjectName(QStringLiteral("WebBrowser1"));
    ls->addWidget(WebBrowser1);
    divisor->addWidget(caja);
    raiz->addWidget(divisor, 1);
    resize(980, 640);

    LimpiarInforme();
    try {
        CargarInforme(PrimerInforme());
    } catch (const std::exception& e) {
        MensajeAdvertencia(QString::fromUtf8(e.what()));
    }
}

QListWidget* TfGENECINF::lista(const QString& Nombre) const { return findChild<QListWidget*>(Nombre); }

// Finds the list a slot should act on: "pbAgregar_LBGrupos" leads to LBGrupos. The result can be
// null when no list has that name or none has been used yet, so callers test it or compare it with
// the known lists.
QListWidget* TfGENECINF::listaDeBoton(QObject* Boton) const
{
    // the pop-up's items (and a direct call) act on the list last used
    if (!qobject_cast<QAbstractButton*>(Boton))
        return m_ultimaLista;
    const QString n = Boton->objectName();
    return lista(n.mid(n.indexOf(QLatin1Char('_')) + 1));
}

// A snapshot of the widgets; changing it changes nothing on screen until it is put back.
// FormatoColumnas comes from the grid and not from the lists, so it fits the columns again only
// once ReconstruirRejilla has run after a change of LBColumnas.
TDefinicionInforme TfGENECINF::Definicion() const
{
    TDefinicionInforme d;
    d.Tablas = elementos(LBTablas);
    d.Columnas = elementos(LBColumnas);
    d.Restricciones = elementos(LBRestricciones);
    d.Ordenacion = elementos(LBOrdenacion);
    d.Vinculos = elementos(LBVinculos);
    d.Grupos = elementos(LBGrupos);
    d.Sumatorios = elementos(LBSumatorios);
    d.FormatoColumnas = GenerarFormatoColumnas();
    d.Opciones = GenerarOpciones();
    d.UsuariosAutorizados = UsuariosAutorizados;
    d.AplicacionesContenedoras = AplicacionesContenedoras;
    return d;
}

// Writes back the seven lists only. Options, widths, users and applications in the value are
// ignored, because those stay in their own widgets and members. The update is forced since a
// change of groups or sums leaves the statement as it was, yet the grid and the colours depend on
// the groups.
void TfGENECINF::PonerDefinicion(const TDefinicionInforme& d)
{
    poner(LBTablas, d.Tablas);
    poner(LBColumnas, d.Columnas);
    poner(LBRestricciones, d.Restricciones);
    poner(LBOrdenacion, d.Ordenacion);
    poner(LBVinculos, d.Vinculos);
    poner(LBGrupos, d.Grupos);
    poner(LBSumatorios, d.Sumatorios);
    ActualizarSentenciaSQL(QStringLiteral("Forzado"));
}

// Brings the designer back to an empty columnar report. It leaves the name and MemoSentenciaSQL
// alone; CargarInforme sets those itself.
void TfGENECINF::LimpiarInforme()
{
    for (QListWidget* l : {LBTablas, LBColumnas, LBRestricciones, LBOrdenacion, LBVinculos, LBGrupos, LBSumatorios})
        l->clear();
    UsuariosAutorizados.clear();
    AplicacionesContenedoras.clear();
    FormatoColumnar->setChecked(true);
    NumeroColumnasFicha->setValue(1);
    NumeroLineasMemoFicha->setValue(3);
    OrientacionApaisada->setChecked(false);
    SepararPorPaginas->setChecked(false);
    SGFormatoColumnas->setColumnCount(0);
    // Reset last, after the grid has been emptied, so that no signal from the steps above can
    // leave the mark set.
    m_conFormato = false;
}

// Shows the stored report of that name. A name without a row, or an empty one, leaves a blank
// definition under that name, and pbNuevoClick relies on this to begin a new report.
void TfGENECINF::CargarInforme(const QString& Nombre)
{
    edNombreInforme->setText(Nombre);
    LimpiarInforme();
    // With the remembered statement gone, the update at the end redraws even when the new report
    // has the same statement as the one before.
    MemoSentenciaSQL.clear();
    const std::optional<TFilaInforme> fila = Nombre.isEmpty() ? std::nullopt : LeerFilaInforme(Nombre);
    if (fila) {
        const TDefinicionInforme d = TDefinicionInforme::LeerInstrucciones(fila->Instrucciones);
        const TOpcionesInforme o = TOpcionesInforme::Leer(d.Opciones);
        // Both buttons are set because unchecking the checked button of an exclusive pair has no
        // effect. Going from card to columns, the first call does nothing and the second one makes
        // the switch.
        FormatoFicha->setChecked(o.Ficha);
        FormatoColumnar->setChecked(!o.Ficha);
        NumeroColumnasFicha->setValue(o.ColumnasFicha);
        NumeroLineasMemoFicha->setValue(o.LineasMemoFicha);
        OrientacionApaisada->setChecked(o.Apaisada);
        SepararPorPaginas->setChecked(o.SepararPorPaginas);
        UsuariosAutorizados = d.UsuariosAutorizados;
        AplicacionesContenedoras = d.AplicacionesContenedoras;
        poner(LBTablas, d.Tablas);
        poner(LBColumnas, d.Columnas);
        poner(LBRestricciones, d.Restricciones);
        poner(LBOrdenacion, d.Ordenacion);
        poner(LBVinculos, d.Vinculos);
        poner(LBGrupos, d.Grupos);
        poner(LBSumatorios, d.Sumatorios);
        // The grid from the columns and their stored widths (not a user's
        // resizing: no layout mark from it).
        const QSignalBlocker bloqueo(SGFormatoColumnas->horizontalHeader());
        const QStringList anchos = d.FormatoColumnas.split(QLatin1Char('|'), Qt::SkipEmptyParts);
        SGFormatoColumnas->setColumnCount(d.Columnas.size());
        // The widths are taken all together or not at all. With four columns, "25|-1|37,5|" gives
        // three widths, so none is used, the grid keeps its default widths and a save writes no
        // layout.
        m_conFormato = anchos.size() == d.Columnas.size() && !anchos.isEmpty();
        for (int i = 0; i < d.Columnas.size(); ++i) {
            // Row 0 shows the title and row 1 holds the column item. Row 1 is more than display:
            // ReconstruirRejilla matches widths by it and SGFormatoColumnasColumnMoved reads the
            // new order from it.
            SGFormatoColumnas->setItem(0, i, new QTableWidgetItem(TituloDeColumna(d.Columnas[i])));
            SGFormatoColumnas->setItem(1, i, new QTableWidgetItem(d.Columnas[i]));
            SGFormatoColumnas->setItem(2, i, new QTableWidgetItem(m_conFormato ? QStringLiteral("Formato") : QString()));
            if (m_conFormato) {
                const double w = TextoANumeroPuntoDecimal(anchos[i], QString());
                // A stored -1 means hidden. The update below keeps such a column hidden only if it
                // is a group; otherwise it comes back at the width of its title.
                if (w == -1)
                    SGFormatoColumnas->setColumnHidden(i, true);
                else
                    SGFormatoColumnas->setColumnWidth(i, AnchoEnPixeles(w, o.Apaisada, PixelesPorMilimetro));
            }
        }
    }
    ActualizarSentenciaSQL(QString());
    // Called outright because the radio button sends no signal when the loaded format is the one
    // already checked.
    FormatoClick();
}

// Rebuilds the grid from LBColumnas while keeping the widths the user has given. The old widths
// must be collected first, since emptying the grid loses them.
void TfGENECINF::ReconstruirRejilla()
{
    // Widths by column text before " AS ", as the grid holds them now.
    QList<std::pair<QString, int>> actuales;
    for (int i = 0; i < SGFormatoColumnas->columnCount(); ++i) {
        const QTableWidgetItem* it = SGFormatoColumnas->item(1, i);
        // The title is cut from the key, so a column that is only retitled finds its width again.
        // -1 stands for hidden, as in the stored text.
        actuales.append({it ? it->text().section(QStringLiteral(" AS "), 0, 0) : QString(),
                         SGFormatoColumnas->isColumnHidden(i) ? -1 : SGFormatoColumnas->columnWidth(i)});
    }
    const TDefinicionInforme d = Definicion();
    // The rebuild resizes and hides columns by itself; with the signals blocked, m_conFormato
    // stays as the user left it.
    const QSignalBlocker bloqueo(SGFormatoColumnas->horizontalHeader());
    const QFontMetrics fm(SGFormatoColumnas->font());
    // Going through zero columns discards the old items together with the hidden state and dragged
    // order of their sections, so the grid's logical and visual order both start again as the
    // list's order.
    SGFormatoColumnas->setColumnCount(0);
    SGFormatoColumnas->setColumnCount(d.Columnas.size());
    for (int i = 0; i < d.Columnas.size(); ++i) {
        const QString c = d.Columnas[i];
        const QString titulo = TituloDeColumna(c);
        // The width for a column the grid did not hold yet: its title plus a margin of 8 pixels.
        int ancho = fm.horizontalAdvance(titulo) + 8;
        for (const auto& [texto, w] : actuales)
            if (texto == c.section(QStringLiteral(" AS "), 0, 0)) {
                // A group is hidden whatever its width was. A hidden column that is no longer a
                // group returns at its title's width, not at its earlier one: a column of 100
                // pixels made a group and then released does not come back at 100.
                ancho = d.EsGrupo(c) ? -1 : (w == -1 ? fm.horizontalAdvance(titulo) + 8 : w);
                break;
            }
        // Needed for a column without an earlier width, which the loop above passes by: if it is
        // already a group, it must be hidden too.
        if (d.EsGrupo(c))
            ancho = -1;
        SGFormatoColumnas->setItem(0, i, new QTableWidgetItem(titulo));
        SGFormatoColumnas->setItem(1, i, new QTableWidgetItem(c));
        SGFormatoColumnas->setItem(2, i, new QTableWidgetItem(m_conFormato ? QStringLiteral("Formato") : QString()));
        SGFormatoColumnas->setColumnHidden(i, ancho == -1);
        if (ancho != -1)
            SGFormatoColumnas->setColumnWidth(i, ancho);
    }
    // Group columns are drawn greyed in the column list.
    for (int i = 0; i < LBColumnas->count(); ++i)
        LBColumnas->item(i)->setForeground(d.EsGrupo(LBColumnas->item(i)->text()) ? palette().color(QPalette::Disabled, QPalette::Text)
                                                                                  : palette().color(QPalette::Text));
    for (int i = 0; i < LBOrdenacion->count(); ++i)
        LBOrdenacion->item(i)->setForeground(LBOrdenacion->item(i)->text().contains(QLatin1String(" DESC")) ? QColor(Qt::blue)
                                                                                                         : palette().color(QPalette::Text));
}

// Does nothing while the statement stays the same, unless "Forzado" is given. Callers force it
// where the grid or the colours can change without the statement, as with groups. MemoSentenciaSQL
// is also the text GrabarInforme stores and InformeModificado compares, so a list edit that skips
// this call would be saved with an old statement.
void TfGENECINF::ActualizarSentenciaSQL(const QString& Opciones)
{
    const QString sentencia = Definicion().SentenciaSQL();
    if (sentencia == MemoSentenciaSQL && !Opciones.contains(QLatin1String("Forzado")))
        return;
    MemoSentenciaSQL = sentencia;
    WebBrowser1->setHtml(SentenciaSQLEnHTML(sentencia));
    ReconstruirRejilla();
}

QString TfGENECINF::SentenciaSQLEnHTML(const QString& Sentencia) const
{
    // The statement is escaped before any tag goes in, or the tags would be escaped with it. From
    // here on, titles and variables have to be escaped too before they are looked for, otherwise
    // one holding "<" or "&" would not be found.
    QString t = Sentencia.toHtmlEscaped();
    t.replace(CRLF, QStringLiteral("<br>"));
    // The leading "#" is cut here because the template below writes its own before %1; the text
    // colour keeps the one it has.
    const QString fondo = palette().color(QPalette::Base).name().mid(1);
    const QString letra = palette().color(QPalette::Text).name();
    const int p = t.indexOf(QLatin1String("SELECT "));
    // Only the first SELECT is made bold, and 7 is the length of "SELECT " with its blank. The
    // words in the loop below are replaced wherever they occur.
    if (p >= 0)
        t.replace(p, 7, QStringLiteral("<b>SELECT </b>"));
    // The words carry their blanks, so letters inside a field name do not match. FROM gets a blank
    // in front to stand clear of the line break before it.
    for (const QString& w : {QStringLiteral(" AS "), QStringLiteral("FROM "), QStringLiteral("LEFT "), QStringLiteral("JOIN "),
                            QStringLiteral(" ON "), QStringLiteral("WHERE "), QStringLiteral(" AND "), QStringLiteral("ORDER BY "),
                            QStringLiteral(" DESC")})
        t.replace(w, QStringLiteral("<b>") + (w == QLatin1String("FROM ") ? QStringLiteral(" FROM ") : w) + QStringLiteral("</b>"));
    // The list holds each title once. This matters because one replace colours all its
    // occurrences, and a second pass for the same title would nest the font tags.
    for (const QString& titulo : SplitLines(ExtraerTitulosSentencia(Sentencia)))
        if (!titulo.isEmpty())
            t.replace(titulo.toHtmlEscaped(), QStringLiteral("<font color=\"blue\">") + titulo.toHtmlEscaped() + QStringLiteral("</font>"));
    for (const QString& v : SplitLines(ExtraerVariablesSentencia(Sentencia)))
        if (!v.isEmpty())
            t.replace(v.toHtmlEscaped(), QStringLiteral("<font color=\"red\">") + v.toHtmlEscaped() + QStringLiteral("</font>"));
    // The three texts go in with a single arg call, which fills the places in one pass. With
    // chained calls, a "%2" inside the statement, as a LIKE pattern may hold, would be taken for a
    // place to fill.
    return QStringLiteral("<body bgcolor=\"#%1\"><font face=\"Verdana\" size=\"1.5\" color=\"%2\">%3</font></body>").arg(fondo, letra, t);
}

QString TfGENECINF::GenerarOpciones() const
{
    TOpcionesInforme o;
    o.Ficha = FormatoFicha->isChecked();
    o.ColumnasFicha = NumeroColumnasFicha->value();
    o.LineasMemoFicha = NumeroLineasMemoFicha->value();
    o.Apaisada = OrientacionApaisada->isChecked();
    o.SepararPorPaginas = SepararPorPaginas->isChecked();
    return o.Texto();
}

// The widths as stored text, or empty while there is no layout, which lets the listing choose its
// own treatment. Columns are read in logical order, which equals the list's order because the grid
// is rebuilt after each move. The percentage depends on the orientation, so toggling it changes
// the stored text even if no column is touched.
QString TfGENECINF::GenerarFormatoColumnas() const
{
    if (!m_conFormato || SGFormatoColumnas->columnCount() == 0)
        return QString();
    QList<double> p;
    for (int i = 0; i < SGFormatoColumnas->columnCount(); ++i)
        p << (SGFormatoColumnas->isColumnHidden(i)
                  ? -1.0
                  : AnchoEnPorcentaje(SGFormatoColumnas->columnWidth(i), OrientacionApaisada->isChecked(), PixelesPorMilimetro));
    return TextoFormatoColumnas(p);
}

// Checks the definition and stores it under the given name. "Nuevo" skips the check, because a
// report just created is still empty. False means that the user declined to store a failing report
// or that the store refused the row; callers use it to stay on the current report.
bool TfGENECINF::GrabarInforme(const QString& Nombre, const QString& Opciones)
{
    if (!Opciones.contains(QLatin1String("Nuevo"))) {
        TDefinicionInforme d = Definicion();
        const QString r = ValidarInforme(d, QStringLiteral("Silenciosa"));
        // The check works on a copy and may have reordered it. The new order goes back to the
        // list, and the remembered statement with it, before the row is written, so the statement
        // and the options stored agree.
        if (d.Ordenacion != elementos(LBOrdenacion)) {
            poner(LBOrdenacion, d.Ordenacion);
            ActualizarSentenciaSQL(QStringLiteral("Forzado"));
        }
        // A failing trial run does not forbid the save: an unfinished report can be kept, and only
        // the answer "NO" stops it.
        if (r.startsWith(QLatin1String("Error"))
            && confirmar(QStringLiteral("El informe contiene errores. ¿Desea continuar con la grabación?")) == QLatin1String("NO"))
            return false;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool ok = GrabarFilaInforme(Nombre, MemoSentenciaSQL, Definicion().GenerarInstrucciones());
    QApplication::restoreOverrideCursor();
    return ok;
}

// Compares the stored texts with those generated now, character by character. A name without a row
// counts as modified, and so does a row whose option text was written in another form, even if
// nothing was edited.
bool TfGENECINF::InformeModificado() const
{
    const std::optional<TFilaInforme> fila = LeerFilaInforme(edNombreInforme->text());
    if (!fila)
        return true;
    return fila->Filtro != MemoSentenciaSQL || fila->Instrucciones != Definicion().GenerarInstrucciones();
}

void TfGENECINF::BuscarDatosDBEdit()
{
    // The conditions run left to right: the save is tried only after a "SI", and a save that fails
    // ends the search so the edits stay on screen. Any other answer goes on and drops them when
    // another report is loaded.
    if (!edNombreInforme->text().isEmpty() && InformeModificado()
        && confirmar(QStringLiteral("¿Desea guardar los cambios del informe actual?")) == QLatin1String("SI")
        && !GrabarInforme(edNombreInforme->text(), QString()))
        return;
    // the general search over the stored reports: the classic search answers
    // the name first, the other one after the table's name
    const QVariant r = BuscarDatos(QStringLiteral("FILTRO"), QStringLiteral("CamposVisibles=Descripcion"),
                                   QStringLiteral("(NombreTabla = ") + ValorASQL(kNombreTablaInformes) + QLatin1Char(')'));
    if (r.isNull())
        return;
    const QVariantList valores = r.toList();
    const QString nombre = valores.value(StartupSettings().BusquedaClasicaActivada ? 0 : 1).toString();
    if (!nombre.isEmpty())
        CargarInforme(nombre);
}

bool TfGENECINF::eventFilter(QObject* o, QEvent* e)
{
    if (o == edNombreInforme && e->type() == QEvent::MouseButtonDblClick) {
        BuscarDatosDBEdit();
        // Consumed here, so the box does not also select the word under the pointer.
        return true;
    }
    return QWidget::eventFilter(o, e);
}

void TfGENECINF::pbNuevoClick()
{
    if (!edNombreInforme->text().isEmpty() && InformeModificado()
        && confirmar(QStringLiteral("¿Desea guardar las modificaciones al informe anterior?")) == QLatin1String("SI"))
        GrabarInforme(edNombreInforme->text(), QString());
    const QString nombre = preguntar(QStringLiteral("Introduzca el Nombre del Nuevo Informe: "));
    PageControl->setCurrentIndex(0);
    if (nombre.isEmpty())
        return;
    // The test must precede CargarInforme: an existing name would load that report instead of a
    // blank one, and the save after it would write over its row.
    if (ExisteInforme(nombre)) {
        MensajeAdvertencia(QStringLiteral("¡El nombre del informe indicado ya existe!"));
        return;
    }
    // Loading a name that has no row clears the designer and puts the name in the box; the save
    // then creates the row at once, so that the new report can be found from the start.
    CargarInforme(nombre);
    GrabarInforme(nombre, QStringLiteral("Nuevo"));
}

void TfGENECINF::pbGuardarClick()
{
    if (!edNombreInforme->text().isEmpty())
        GrabarInforme(edNombreInforme->text(), QString());
}

void TfGENECINF::pbGuardar2_ComoClick()
{
    const QString nombre = preguntar(QStringLiteral("Introduzca el Nombre del Nuevo Informe: "), edNombreInforme->text());
    if (nombre.isEmpty())
        return;
    // Loading after the save moves the designer on to the copy, so later edits go to the new name.
    // If the save fails, the name and the edits stay as they were.
    if (GrabarInforme(nombre, QString()))
        CargarInforme(nombre);
}

void TfGENECINF::pbEliminarClick()
{
    const QString nombre = edNombreInforme->text();
    if (confirmar(QStringLiteral("¿Está seguro de que quiere eliminar el Informe actual?")) != QLatin1String("SI"))
        return;
    if (!BorrarFilaInforme(nombre))
        return;
    // The neighbour is looked up by the name of the row just deleted. With nothing before it the
    // first report is shown, and an empty answer there leaves a blank designer without a name.
    QString siguiente = InformeAnterior(nombre);
    if (siguiente.isEmpty())
        siguiente = PrimerInforme();
    CargarInforme(siguiente);
}

void TfGENECINF::pbValidar_InformeClick()
{
    // The check may correct the order of its copy. That correction is shown in the list but not
    // stored; it reaches the row with the next save.
    TDefinicionInforme d = Definicion();
    ValidarInforme(d, QString());
    if (d.Ordenacion != elementos(LBOrdenacion)) {
        poner(LBOrdenacion, d.Ordenacion);
        ActualizarSentenciaSQL(QStringLiteral("Forzado"));
    }
}

void TfGENECINF::pbImprimirClick()
{
    const QString nombre = edNombreInforme->text();
    if (nombre.isEmpty())
        return;
    // The runner receives only the name, so edits that are not stored would be missing from the
    // printout. An unmodified report opens without a question; a refusal or a failed save opens
    // nothing.
    if (InformeModificado()
        && (confirmar(QStringLiteral("El informe debe ser guardado antes de imprimir. ¿Desea continuar?")) != QLatin1String("SI")
            || !GrabarInforme(nombre, QString())))
        return;
    AbrirInformePersonalizado(nombre);
}

void TfGENECINF::pbUsuarios_RestringirAUsuariosClick()
{
    QStringList opciones;
    try {
        const db::Result r = bd::Filas(QStringLiteral("SELECT Codigo, Nombre FROM USUARIO   ORDER BY Codigo"), {},
                                       QStringLiteral("DatabaseGeneral"));
        const QStringList actuales = UsuariosAutorizados.split(QLatin1Char(','), Qt::SkipEmptyParts);
        for (int i = 0; i < r.rows.size(); ++i) {
            const QString codigo = bd::TextoDe(r.rows[i].value(0));
            // A user already authorised is offered with a leading "*". The code must come first
            // and be followed by a blank, because the answer is cut at the first one: "12 -
            // Almacen" becomes "12,".
            opciones << (actuales.contains(codigo) ? QStringLiteral("*") : QString()) + codigo + QStringLiteral(" - ")
                            + bd::TextoDe(r.rows[i].value(1));
        }
    } catch (const std::exception& e) {
        MensajeAdvertencia(QString::fromUtf8(e.what()));
        return;
    }
    QString valor;
    for (const QString& l : Elegir(QStringLiteral("Seleccion de Usuarios"), opciones, true, true))
        valor += l.section(QLatin1Char(' '), 0, 0) + QLatin1Char(',');
    // The new choice replaces the old one, and choosing nobody leaves the list empty. Only the
    // member changes here; the row keeps the old users until the report is saved.
    UsuariosAutorizados = valor;
    EsperarMilisegundos(500);
    MensajeInformacion(QStringLiteral("Recuerde que los cambios realizados no serán efectivos hasta que las aplicaciones de los "
                                      "usuarios afectados sean cerradas y abiertas de nuevo"));
}

void TfGENECINF::pbConfigurar_PersonalizarMenuClick()
{
    // This program is none of the suite's module programs: itself and the
    // names of the program map.
    QStringList opciones;
    const QStringList actuales = AplicacionesContenedoras.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString& n : AplicacionesContenedorasPosibles())
            opciones << (actuales.contains(n) ? QStringLiteral("*") : QString()) + n;
    QString valor;
    // Unlike the users, each answer is kept whole, since the option is the application's name and
    // nothing else.
    for (const QString& l : Elegir(QStringLiteral("Seleccion de Aplicaciones Contenedoras"), opciones, true, true))
        valor += l + QLatin1Char(',');
    AplicacionesContenedoras = valor;
    EsperarMilisegundos(500);
    MensajeInformacion(QStringLiteral("Recuerde que los cambios realizados no serán efectivos hasta que las aplicaciones de los "
                                      "usuarios afectados sean cerradas y abiertas de nuevo"));
}

void TfGENECINF::pbCopiar_ConfiguracionClick()
{
    QStringList nombres = SplitLines(TModuloDatos::GetFormatosPersonalizados(QString(), QString(), kNombreTablaInformes));
    nombres.removeAll(QString());
    const QStringList elegidos = Elegir(QStringLiteral("Seleccion de Informes"), nombres, true, true);
    EsperarMilisegundos(500);
    // An empty choice ends here without a question, since the confirmation is asked only when
    // there is something to copy.
    if (elegidos.isEmpty()
        || confirmar(QStringLiteral("¿Está seguro de querer copiar la configuración de usuarios y aplicaciones a los informes indicados?"))
               != QLatin1String("SI"))
        return;
    // All the chosen reports or none.
    try {
        // Without the Commit after the loop the updates are not kept, so an exception on the third
        // report also undoes the first two.
        TTransaccion t;
        for (const QString& n : elegidos) {
            const std::optional<TFilaInforme> fila = LeerFilaInforme(n);
            if (!fila)
                continue;
            // Only two keys are replaced in each report's own option text; its tables, columns and
            // layout stay. The values copied are those in the designer now, saved or not.
            QString instrucciones = fila->Instrucciones;
            SetValorTexto(QStringLiteral("UsuariosAutorizados"), UsuariosAutorizados, instrucciones);
            SetValorTexto(QStringLiteral("AplicacionesContenedoras"), AplicacionesContenedoras, instrucciones);
            // The option text has CR LF between its lines and none after the last. The final one
            // is cut to keep the stored text in the form InformeModificado compares with.
            bd::Ejecutar(QStringLiteral("UPDATE FILTRO SET Instrucciones = ?   WHERE NombreTabla = ?    AND Descripcion = ?"),
                         {QuitarCRLFFinal(instrucciones), kNombreTablaInformes, n});
        }
        t.Commit();
    } catch (const std::exception& e) {
        MensajeAdvertencia(QStringLiteral("¡No ha sido posible grabar el registro!. Motivo: ") + QString::fromUtf8(e.what()));
        return;
    }
    MensajeInformacion(QStringLiteral("Recuerde que los cambios realizados no serán efectivos hasta que las aplicaciones de los "
                                      "usuarios afectados sean cerradas y abiertas de nuevo"));
}

void TfGENECINF::pbCopiar2_AOtrasEmpresasClick()
{
    const QString nombre = edNombreInforme->text();
    if (nombre.isEmpty() || !fGENEINIC
        || confirmar(QStringLiteral("Esta opción copiará el registro actual en la empresa destino. ¿Desea continuar?"))
               == QLatin1String("NO"))
        return;
    // The copy works from the stored row, so edits not yet saved are not in it. The table is
    // opened first and then filtered to the one report, which limits what
    // CopiarRegistrosAOtrasEmpresas is given.
    TQZLTable tabla(this);
    tabla.SetDatabaseName(fGENEINIC->Database->DatabaseName());
    tabla.SetTableName(QStringLiteral("FILTRO"));
    tabla.Loaded();
    if (!fGENEINIC->AperturaTablaOK(&tabla))
        return;
    tabla.SetFiltroUsuario(QStringLiteral("NombreTabla=") + Entrecomillar(kNombreTablaInformes) + QStringLiteral(" AND ")
                           + QStringLiteral("Descripcion=") + Entrecomillar(nombre));
    tabla.SetFiltered(true);
    TfGENECOPI copia(this);
    copia.CopiarRegistrosAOtrasEmpresas(&tabla, QStringLiteral("SinPreguntar"));
    tabla.SetFiltroUsuario(QString());
}

void TfGENECINF::pbExportarClick()
{
    const QString nombre = edNombreInforme->text();
    if (nombre.isEmpty()
        || confirmar(QStringLiteral("Se guadarán los datos del registro actual previamente. ¿Desea continuar en cualquier caso?"))
               != QLatin1String("SI"))
        return;
    // The export is called with the name alone, so the current state has to be stored first; if
    // that fails or is declined, no file is asked for.
    if (!GrabarInforme(nombre, QString()))
        return;
    FileRequest req;
    req.kind = FileRequest::Save;
    req.caption = QStringLiteral("Exportar a un Archivo de Texto");
    req.directory = QStringLiteral("INFORME.TXT");
    const QString archivo = Interaction().chooseFile(req);
    if (!archivo.isEmpty())
        ExportarInforme(nombre, archivo);
}

void TfGENECINF::pbImportarClick()
{
    if (!edNombreInforme->text().isEmpty()
        && confirmar(QStringLiteral("¿Desea guadar los datos del registro actual previamente?")) == QLatin1String("SI"))
        GrabarInforme(edNombreInforme->text(), QString());
    FileRequest req;
    req.kind = FileRequest::Open;
    req.caption = QStringLiteral("Importar desde un Archivo de Texto");
    const QString archivo = Interaction().chooseFile(req);
    if (archivo.isEmpty())
        return;
    QFile f(archivo);
    // Opened without text mode, so LeerTransferencia receives the bytes as they are, with any
    // byte-order mark and the original line ends.
    if (!f.open(QIODevice::ReadOnly)) {
        MensajeAdvertencia(QStringLiteral("¡No ha sido posible grabar el registro!. Motivo: ") + f.errorString());
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const TInformeTransferido t = LeerTransferencia(f.readAll());
    QApplication::restoreOverrideCursor();
    // The description inside the file is only proposed as the name. The user can give another one,
    // and an empty answer imports nothing.
    const QString nombre = preguntar(QStringLiteral("Introduzca un nuevo nombre para el Informe:"), t.Descripcion);
    if (nombre.isEmpty())
        return;
    // Loaded only after a successful import; otherwise the report on screen stays.
    if (ImportarInforme(t, nombre))
        CargarInforme(nombre);
}

void TfGENECINF::pbAjustar_AutoClick()
{
    // The proposals are 20 mm less than the sheet widths the ruler uses: 297 - 20 = 277 and 210 -
    // 20 = 190.
    const QString r = preguntar(QStringLiteral("Introduzca la anchura máxima para el ajuste: "),
                                OrientacionApaisada->isChecked() ? QStringLiteral("277") : QStringLiteral("190"));
    if (r.isNull())
        return;
    QList<int> anchos;
    // Hidden columns go in as -1 and are skipped on the way back, so they take no part of the
    // width and stay hidden.
    for (int i = 0; i < SGFormatoColumnas->columnCount(); ++i)
        anchos << (SGFormatoColumnas->isColumnHidden(i) ? -1 : SGFormatoColumnas->columnWidth(i));
    anchos = AjustarColumnas(anchos, r.trimmed().toInt(), PixelesPorMilimetro);
    for (int i = 0; i < anchos.size(); ++i)
        if (anchos[i] != -1)
            SGFormatoColumnas->setColumnWidth(i, anchos[i]);
    // Set by hand because no signal comes when the columns already fit: having asked for the
    // adjustment is enough for the widths to be stored.
    m_conFormato = true;
}

void TfGENECINF::pbSalirClick()
{
    if (!edNombreInforme->text().isEmpty() && InformeModificado()
        && confirmar(QStringLiteral("El informe ha sido modificado. ¿Desea guardarlo antes de salir?")) == QLatin1String("SI"))
        GrabarInforme(edNombreInforme->text(), QString());
    // The question has been asked above; the mark keeps closeEvent, which the close below sets
    // off, from asking it a second time.
    m_saliendo = true;
    // Inside an MDI area the frame has to be closed, not just its content, or an empty frame would
    // remain. Elsewhere the window closes itself.
    if (auto* sub = qobject_cast<QWidget*>(parentWidget()); sub && sub->inherits("QMdiSubWindow"))
        sub->close();
    else
        close();
    m_saliendo = false;
}

// Serves the closings that do not come from pbSalirClick, such as the frame's own button. The
// event is passed on whatever the answer, so declining drops the changes and does not keep the
// window open.
void TfGENECINF::closeEvent(QCloseEvent* e)
{
    if (!m_saliendo && !edNombreInforme->text().isEmpty() && InformeModificado()
        && confirmar(QStringLiteral("El informe ha sido modificado. ¿Desea guardarlo antes de salir?")) == QLatin1String("SI"))
        GrabarInforme(edNombreInforme->text(), QString());
    QWidget::closeEvent(e);
}

// A column moved in the layout grid moves in the column list: the list takes
// the grid's order.
void TfGENECINF::SGFormatoColumnasColumnMoved()
{
    // After a drag only the visual order has changed, while the items keep their logical columns.
    // With A, B, C and C dragged to the front, visual 0 is logical 2 and the order read is C, A,
    // B.
    const QHeaderView* h = SGFormatoColumnas->horizontalHeader();
    QStringList orden;
    for (int v = 0; v < SGFormatoColumnas->columnCount(); ++v)
        if (const QTableWidgetItem* it = SGFormatoColumnas->item(1, h->logicalIndex(v)))
            orden << it->text();
    TDefinicionInforme d = Definicion();
    // A grid without an item for each column cannot give a full order and is ignored; an unchanged
    // order needs no rebuild.
    if (orden.size() != d.Columnas.size() || orden == d.Columnas)
        return;
    d.Columnas = orden;
    // The forced update rebuilds the grid in the new order, and the widths follow because they are
    // matched by column text and not by position.
    PonerDefinicion(d);
}

// Widths have a meaning only for columns; in the card format the ruler, the grid and the
// adjustment are hidden but keep their contents.
void TfGENECINF::FormatoClick() { PanelFormatoColumnas->setVisible(FormatoColumnar->isChecked()); }

// ------------------------------------------------------------------ lists

void TfGENECINF::pbSubirLBClick()
{
    QListWidget* l = listaDeBoton(sender());
    const int i = l ? l->currentRow() : -1;
    if (i <= 0)
        return;
    l->insertItem(i - 1, l->takeItem(i));
    l->setCurrentRow(i - 1);
    // Not forced: moving a column, an order item or the like changes the statement and so redraws,
    // while moving a group or a sum changes neither the statement nor the grid and is simply read
    // at the next save.
    ActualizarSentenciaSQL(QString());
}

void TfGENECINF::pbBajarLBClick()
{
    QListWidget* l = listaDeBoton(sender());
    const int i = l ? l->currentRow() : -1;
    if (i < 0 || i >= l->count() - 1)
        return;
    // The item is taken out first, which shifts those below up by one. In A, B, C with A selected,
    // B and C remain and inserting at 1 gives B, A, C.
    l->insertItem(i + 1, l->takeItem(i));
    l->setCurrentRow(i + 1);
    ActualizarSentenciaSQL(QString());
}

void TfGENECINF::pbEliminarLBClick()
{
    QListWidget* l = listaDeBoton(sender());
    const int i = l ? l->currentRow() : -1;
    if (i < 0)
        return;
    const QString item = l->item(i)->text();
    // The edit is made on the value and not in the widget, because deleting a table or a column
    // also takes items out of other lists; PonerDefinicion then shows them all at once.
    TDefinicionInforme d = Definicion();
    if (l == LBTablas) {
        if (confirmar(QStringLiteral("Esta acción eliminará todas las referencias del informe a la tabla ") + item
                      + QStringLiteral(". ¿Está seguro de continuar?"))
            == QLatin1String("NO"))
            return;
        d.EliminarTabla(item);
    } else if (l == LBColumnas) {
        if (confirmar(QStringLiteral("Esta acción eliminará todas las referencias del informe a la columna ")
                      + item.section(QLatin1Char(' '), 0, 0) + QStringLiteral(". ¿Está seguro de continuar?"))
            == QLatin1String("NO"))
            return;
        d.EliminarColumna(i);
    } else {
        // The two arrays run in parallel: a widget and its list must hold the same position. These
        // five have nothing depending on them, so the item goes without a question.
        QStringList* listas[] = {&d.Restricciones, &d.Ordenacion, &d.Vinculos, &d.Grupos, &d.Sumatorios};
        QListWidget* widgets[] = {LBRestricciones, LBOrdenacion, LBVinculos, LBGrupos, LBSumatorios};
        for (int k = 0; k < 5; ++k)
            if (widgets[k] == l)
                listas[k]->removeAt(i);
    }
    PonerDefinicion(d);
    // Selects the row above the deleted one, or the first: after deleting row 3 it is row 2, after
    // row 0 it is the new row 0. On a list left empty it is -1, no selection.
    l->setCurrentRow(std::max(0, i - 1) < l->count() ? std::max(0, i - 1) : -1);
}

void TfGENECINF::pbAgregarLBClick()
{
    QListWidget* l = listaDeBoton(sender());
    if (l == LBTablas)
        AgregarTablas();
    else if (l == LBColumnas)
        AgregarColumnasInforme();
    else if (l == LBRestricciones)
        AgregarRestriccion();
    else if (l == LBOrdenacion)
        AgregarOrdenacion();
    else if (l == LBVinculos)
        AgregarVinculo();
    else if (l == LBGrupos)
        AgregarGrupos();
    else if (l == LBSumatorios)
        AgregarSumatorios();
}

// Shows the framework's selection window and returns the chosen lines. An empty result also stands
// for a missing fGENEINIC or for no options at all, so callers treat it as nothing chosen and use
// first() only after testing it.
QStringList TfGENECINF::Elegir(const QString& Titulo, const QStringList& Opciones, bool Multiple, bool Ordenada)
{
    if (!fGENEINIC || Opciones.isEmpty())
        return {};
    QString parametros = QStringLiteral("Titulo=") + Titulo + CRLF + QStringLiteral("Formato=0,0,300,0");
    if (Multiple)
        parametros += CRLF + QStringLiteral("Modo=Multiple");
    if (Ordenada)
        parametros += CRLF + QStringLiteral("Opciones=Ordenada");
    QStringList out = SplitLines(fGENEINIC->SeleccionOpciones(parametros, Opciones.join(CRLF)));
    out.removeAll(QString());
    return out;
}

// The fields of the report's tables as "TABLA.Campo", or "TABLA.Campo/ftFloat" with the type.
// Callers split the second form at "/", and the part before it must equal the text used in the
// column items.
QStringList TfGENECINF::CamposTablas(bool ConTipo) const
{
    QStringList out;
    if (!fGENEINIC)
        return out;
    for (const QString& t : elementos(LBTablas))
        for (const QString& c : SplitLines(fGENEINIC->GetCamposTablaFromArchivoCfg(t, ConTipo ? QStringLiteral("IncluirTipo") : QString())))
            if (!c.isEmpty())
                out << t + QLatin1Char('.') + c;
    return out;
}

namespace {
// Adds only texts the list does not hold yet, at its end, so choosing the same option again
// changes neither the item there nor its place.
void agregarNuevos(QListWidget* l, const QStringList& items)
{
    for (const QString& i : items)
        if (l->findItems(i, Qt::MatchExactly).isEmpty())
            l->addItem(i);
}
}  // namespace

void TfGENECINF::AgregarTablas()
{
    if (!fGENEINIC)
        return;
    QStringList tablas = SplitLines(fGENEINIC->GetTablasFromArchivoCfg(QStringLiteral("ExcluirTablasBDGeneral")));
    tablas.removeAll(QString());
    agregarNuevos(LBTablas, Elegir(QStringLiteral("Seleccion de Tablas"), tablas, true, true));
    ActualizarSentenciaSQL(QString());
}

void TfGENECINF::AgregarColumnasInforme()
{
    const QStringList elegidos = Elegir(QStringLiteral("Seleccion de Campos"),
                                        QStringList{QStringLiteral("_Expresion"), QStringLiteral("_Expresion_GrupoAnalisis")} + CamposTablas(false),
                                        true, true);
    for (const QString& e : elegidos) {
        if (e == QLatin1String("_Expresion")) {
            const QString expresion = preguntar(QStringLiteral("Introduzca la expresión: "));
            if (expresion.isEmpty())
                continue;
            // The parentheses are what marks a column as an expression: candidatas and
            // LBColumnasDblClick both look for them.
            const QString item = QLatin1Char('(') + expresion + QLatin1Char(')');
            agregarNuevos(LBColumnas, {item});
            // The titling acts on the current row, so the new item, added last, has to be selected
            // first. The title matters beyond the heading: candidatas offers an expression for
            // groups and sums only if it has an " AS ".
            LBColumnas->setCurrentRow(LBColumnas->count() - 1);
            LBColumnasDblClick();
        } else if (e == QLatin1String("_Expresion_GrupoAnalisis")) {
            const QStringList tabla = Elegir(QStringLiteral("Seleccion de Tabla con G.Análisis"), elementos(LBTablas), false, true);
            if (tabla.isEmpty())
                continue;
            const QString categoria = preguntar(QStringLiteral("Introduzca la Categoría del Grupo de Análisis: "));
            if (categoria.isEmpty())
                continue;
            // The index fields come joined by ";", so "A;B" gives the two key fields that the
            // analysis group expression needs.
            const QStringList clave = TModuloDatos::NombreCamposIndice(tabla.first(), QString()).split(QLatin1Char(';'), Qt::SkipEmptyParts);
            agregarNuevos(LBColumnas, {ColumnaGrupoAnalisis(tabla.first(), clave, categoria)});
        } else {
            agregarNuevos(LBColumnas, {e});
        }
    }
    ActualizarSentenciaSQL(QStringLiteral("Forzado"));
}

// Builds one condition from a field, a relation and a second part, which can be a constant, a
// variable or another field. Giving up at any question leaves the list as it was, since the item
// is added only at the end.
void TfGENECINF::AgregarRestriccion()
{
    const QStringList campo = Elegir(QStringLiteral("Seleccion de Campo (Parte A)"), CamposTablas(false), false, true);
    if (campo.isEmpty())
        return;
    const QStringList relaciones = {QStringLiteral("Igual a"), QStringLiteral("Mayor que"), QStringLiteral("Menor que"),
                                    QStringLiteral("Mayor o igual que"), QStringLiteral("Menor o igual que"),
                                    QStringLiteral("Distinto de"), QStringLiteral("Incluido en"), QStringLiteral("No incluido en")};
    // Runs parallel to relaciones: "Mayor o igual que" stands at index 3 and gives ">=". An entry
    // added to one list needs its pair at the same place in the other.
    const QStringList signos = {QStringLiteral("="), QStringLiteral(">"), QStringLiteral("<"), QStringLiteral(">="),
                                QStringLiteral("<="), QStringLiteral("<>"), QStringLiteral("IN"), QStringLiteral("NOT IN")};
    const QStringList relacion = Elegir(QStringLiteral("Seleccion de Relación"), relaciones, false, false);
    if (relacion.isEmpty())
        return;
    const QString signo = signos.value(relaciones.indexOf(relacion.first()));
    // Of the signs above only "IN" and "NOT IN" contain these letters; they take a list as second
    // part, so single constants and fields are not offered for them.
    const bool multiple = signo.contains(QLatin1String("IN"));
    // The "*" in front of the variable option belongs to the selection window and is not part of
    // the answer, which is compared below without it.
    QStringList opciones = multiple ? QStringList{QStringLiteral("_Una constante multiple"), QStringLiteral("*_Una variable multiple")}
                                    : QStringList{QStringLiteral("_Una constante"), QStringLiteral("*_Una variable")};
    if (!multiple) {
        QStringList campos = CamposTablas(false);
        campos.sort();
        opciones += campos;
    }
    const QStringList valor = Elegir(QStringLiteral("Seleccion de Campo (Parte B)"), opciones, false, false);
    if (valor.isEmpty())
        return;
    QString item;
    const QString v = valor.first();
    if (v == QLatin1String("_Una constante")) {
        const QString c = preguntar(QStringLiteral("Introduzca el valor de la constante: "));
        // Only a cancelled question is null. An empty answer is a valid constant and gives a
        // comparison with an empty text.
        if (c.isNull())
            return;
        item = RestriccionConstante(campo.first(), signo, c);
    } else if (v == QLatin1String("_Una constante multiple")) {
        const QString c = preguntar(QStringLiteral("Introduzca el valor de las constantes separadas por una coma: "));
        if (c.isNull())
            return;
        item = RestriccionListaConstante(campo.first(), signo, c);
    } else if (v.startsWith(QLatin1String("_Una variable"))) {
        QString nombre = preguntar(QStringLiteral("Introduzca el nombre de la variable: "));
        // Blanks are taken out because a variable's name ends at the first character that cannot
        // belong to it: "Fecha Desde" becomes "FechaDesde".
        nombre.remove(QLatin1Char(' '));
        if (nombre.isEmpty())
            return;
        if (v == QLatin1String("_Una variable multiple")) {
            // The ":*" mark stands where the list will go; PrepararConsultaInforme later puts the
            // quoted values, or NULL, inside these parentheses.
            item = campo.first() + QLatin1Char(' ') + signo + QStringLiteral(" ( :*") + nombre + QStringLiteral(" )");
        } else {
            // The mark carries the type the runner will check and ask for: text unless the field's
            // type says number or date. A ftFloat field with ">" and the name Minimo gives
            // "T.Importe > :#Minimo", and a ftDateTime one would get ":&".
            QString marca = QStringLiteral(":$");
            bool encontrado = false;
            for (const QString& c : CamposTablas(true))
                if (c.section(QLatin1Char('/'), 0, 0) == campo.first()) {
                    encontrado = true;
                    const QString tipo = c.section(QLatin1Char('/'), 1);
                    if (tipo == QLatin1String("ftInteger") || tipo == QLatin1String("ftSmallint") || tipo == QLatin1String("ftFloat")
                        || tipo == QLatin1String("ftBCD"))
                        marca = QStringLiteral(":#");
                    else if (tipo == QLatin1String("ftDateTime"))
                        marca = QStringLiteral(":&");
                }
            item = campo.first() + QLatin1Char(' ') + signo + QLatin1Char(' ') + (encontrado ? marca : QString()) + nombre;
        }
    } else {
        item = campo.first() + QLatin1Char(' ') + signo + QLatin1Char(' ') + v;
    }
    LBRestricciones->addItem(item);
    ActualizarSentenciaSQL(QString());
}

void TfGENECINF::AgregarOrdenacion()
{
    QStringList opciones;
    // Only columns of the report can order it, and they are offered in the form the order list
    // uses, so that items can be matched between the lists when a column is retitled or deleted.
    for (const QString& c : elementos(LBColumnas))
        opciones << ItemDeColumna(c);
    agregarNuevos(LBOrdenacion, Elegir(QStringLiteral("Seleccion de Ordenación"), opciones, true, true));
    ActualizarSentenciaSQL(QStringLiteral("Forzado"));
}

void TfGENECINF::AgregarVinculo()
{
    // A link is stored as plain text, "A.Codigo = B.Codigo", and the question at the end decides
    // whether it is an outer one.
    const QStringList a = Elegir(QStringLiteral("Seleccion de Campo (Parte A)"), CamposTablas(false), false, true);
    if (a.isEmpty())
        return;
    QStringList campos = CamposTablas(false);
    campos.sort();
    const QStringList b = Elegir(QStringLiteral("Seleccion de Campo (Parte B)"), QStringList{QStringLiteral("Una constante")} + campos,
                                 false, false);
    if (b.isEmpty())
        return;
    QString segundo = b.first();
    if (segundo == QLatin1String("Una constante")) {
        const QString c = preguntar(QStringLiteral("Introduzca el valor de la constante: "));
        if (c.isNull())
            return;
        // A constant has to stand in the join as a literal, so it is quoted here; a field goes in
        // as it is.
        segundo = Entrecomillar(c);
    }
    const bool exterior = confirmar(QStringLiteral("¿Es un vínculo no restrictivo (LEFT JOIN)?")) == QLatin1String("SI");
    // The kind of join has no field of its own: the suffix " (No Restrictivo)" is part of the item
    // and must be kept to the letter when items are edited.
    LBVinculos->addItem(a.first() + QStringLiteral(" = ") + segundo + (exterior ? QStringLiteral(" (No Restrictivo)") : QString()));
    ActualizarSentenciaSQL(QString());
}

namespace {
// Column items of fields of the given types, then the expressions.
QStringList candidatas(const QStringList& Columnas, const QStringList& CamposConTipo, const QStringList& Tipos, bool Grupos)
{
    QStringList out;
    for (const QString& c : Columnas) {
        // An item with a parenthesis has no field type to look up, so it is judged by its form.
        // For groups any such item will do; for sums it must begin with the parenthesis, as
        // "(Precio*Cantidad) AS 'Importe'" does. Either way it needs a title, by which the listing
        // can name it.
        if (c.contains(QLatin1Char('('))) {
            if (Grupos || c.startsWith(QLatin1Char('(')))
                if (c.contains(QLatin1String(" AS ")) && !out.contains(ItemDeColumna(c)))
                    out << ItemDeColumna(c);
            continue;
        }
        // The text up to the first blank is the field, so "T.Importe AS 'Total'" is looked up as
        // T.Importe against "T.Importe/ftFloat". The item is offered whole, with its title.
        const QString campo = c.section(QLatin1Char(' '), 0, 0);
        for (const QString& ct : CamposConTipo)
            if (ct.section(QLatin1Char('/'), 0, 0) == campo && Tipos.contains(ct.section(QLatin1Char('/'), 1)))
                out << c;
    }
    return out;
}
}  // namespace

void TfGENECINF::AgregarSumatorios()
{
    // Of the plain fields, only ftFloat and ftBCD ones are offered for totals; whole-number fields
    // are left out. The update needs no force, as a sum changes neither the statement nor the
    // grid.
    agregarNuevos(LBSumatorios, Elegir(QStringLiteral("Seleccion de Sumatorios"),
                                       candidatas(elementos(LBColumnas), CamposTablas(true),
                                                  {QStringLiteral("ftFloat"), QStringLiteral("ftBCD")}, false),
                                       true, true));
    ActualizarSentenciaSQL(QString());
}

void TfGENECINF::AgregarGrupos()
{
    agregarNuevos(LBGrupos, Elegir(QStringLiteral("Seleccion de Grupos"),
                                   candidatas(elementos(LBColumnas), CamposTablas(true),
                                              {QStringLiteral("ftString"), QStringLiteral("ftInteger"), QStringLiteral("ftSmallint"),
                                               QStringLiteral("ftDateTime")},
                                              true),
                                   true, true));
    // Forced because a group does not appear in the statement: without it the new group column
    // would stay visible in the grid and keep its normal colour in the column list.
    ActualizarSentenciaSQL(QStringLiteral("Forzado"));
}

void TfGENECINF::LBColumnasDblClick()
{
    const int i = LBColumnas->currentRow();
    if (i < 0)
        return;
    const QString item = LBColumnas->item(i)->text();
    const bool titulada = item.contains(QLatin1String(" AS "));
    // The name shown in the question: the field behind the dot, or "Expresion" for an untitled
    // expression, which has no field name to show.
    const QString nombre = titulada ? item.section(QStringLiteral(" AS "), 0, 0).section(QLatin1Char('.'), 1)
                                    : (item.contains(QLatin1Char('(')) ? QStringLiteral("Expresion") : item.section(QLatin1Char('.'), 1));
    const QString propuesta = titulada ? TituloDeColumna(item) : TituloPorDefecto(item);
    const QString titulo = preguntar(QStringLiteral("Introduzca el Título para la columna ") + nombre, propuesta);
    // Null means cancelled. An empty title goes on to TitularColumna, since that is how the user
    // takes a title off a table column.
    if (titulo.isNull())
        return;
    // Done through the definition because the order, group and sum items that refer to this column
    // have to change with it.
    TDefinicionInforme d = Definicion();
    d.TitularColumna(i, titulo);
    PonerDefinicion(d);
    LBColumnas->setCurrentRow(i);
}

void TfGENECINF::LBOrdenacionDblClick()
{
    const int i = LBOrdenacion->currentRow();
    if (i < 0)
        return;
    // The toggle changes the item's text, which feeds both the statement and the blue colour of
    // descending items, so it also goes through PonerDefinicion.
    TDefinicionInforme d = Definicion();
    d.AlternarDescendente(i);
    PonerDefinicion(d);
    LBOrdenacion->setCurrentRow(i);
}
