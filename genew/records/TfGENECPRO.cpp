/*
 * Lets the user design and run a listing of a table: which fields, in what order, with which
 * ranges, filters, font and page format. The design lives in m_diseno; MostrarDiseno copies it to
 * the controls and LeerControles copies them back, so actions that use the design read the
 * controls first. Data come either from a statement run by the design (TablaFisica) or from the
 * caller's own table (TablaLogica), and the grid of the last page is linked accordingly. The field
 * order exists both in the chosen list and in the grid columns, kept in step by ListaARejilla and
 * RejillaALista. ListadoProgramable opens the design before showing the window and closes it
 * afterwards.
 */
#include "genew/records/TfGENECPRO.h"

#include "components/QZLQuery.h"
#include "components/QZLTable.h"
#include "genew/datamodule/ImpresionQR.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/helpers/Letras.h"
#include "genew/framework/TfGENEINIC.h"
#include "platform/core/Graphics.h"
#include "platform/core/Interaction.h"
#include "platform/data/DBGrid.h"
#include "platform/data/DataSetModel.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Fields.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QFontDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

// The shared window. VentanaListadoProgramable makes it when it is missing and the destructor sets
// this back to null.
TfGENECPRO* fGENECPRO = nullptr;

// ------------------------------------------------------------ field lists

TListaCamposDiseno::TListaCamposDiseno(QWidget* parent) : QListWidget(parent)
{
    // Several fields can be marked and dragged in one go.
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
}

void TListaCamposDiseno::dragEnterEvent(QDragEnterEvent* e)
{
    // Only drags that start in a list widget of this program are taken; one from another
    // application has no source object, so the cast gives null.
    if (qobject_cast<QListWidget*>(e->source()))
        e->acceptProposedAction();
}

void TListaCamposDiseno::dragMoveEvent(QDragMoveEvent* e)
{
    if (qobject_cast<QListWidget*>(e->source()))
        e->acceptProposedAction();
}

void TListaCamposDiseno::dropEvent(QDropEvent* e)
{
    // The lists keep their own items: the drop only says which way.
    auto* origen = qobject_cast<QListWidget*>(e->source());
    // Qt removes the dragged items from the source list when a drag ends as a move. Answering with
    // IgnoreAction prevents that, and Soltar alone decides what changes.
    e->setDropAction(Qt::IgnoreAction);
    e->accept();
    // A drop on the list it came from does nothing, so dragging inside a list does not reorder it.
    if (origen && origen != this && AlSoltar)
        AlSoltar(origen);
}

// ------------------------------------------------------------ the window

namespace {

// The parent widget owns the button, so the pointer kept in the window needs no delete.
QToolButton* BotonHerramienta(QWidget* padre, const char* nombre, const QString& texto, const QString& hint)
{
    auto* b = new QToolButton(padre);
    b->setObjectName(QString::fromLatin1(nombre));
    b->setText(texto);
    b->setToolTip(hint);
    return b;
}

// The starting state is set here, before the constructor connects any signal.
QCheckBox* Casilla(QWidget* padre, const char* nombre, const QString& texto, bool marcada)
{
    auto* c = new QCheckBox(texto, padre);
    c->setObjectName(QString::fromLatin1(nombre));
    c->setChecked(marcada);
    return c;
}

}  // namespace

// Controls are built first and connected last, so the starting values run no handler. The tabs are
// added in the order Selección, Desde-Hasta, Filtros, Ajustar, and the rest of the code compares
// tab indexes with PaginaSeleccion and PaginaAjustar: moving an addTab call means checking those
// constants.
TfGENECPRO::TfGENECPRO(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fGENECPRO"));
    setWindowTitle(QStringLiteral("Listado Programable"));
    auto* v = new QVBoxLayout(this);

    auto* barra = new QHBoxLayout;
    barra->addWidget(new QLabel(QStringLiteral("Nombre del Formato"), this));
    NombreFormato = new QComboBox(this);
    NombreFormato->setObjectName(QStringLiteral("NombreFormato"));
    NombreFormato->setToolTip(QStringLiteral("Seleccione el formato a utilizar"));
    NombreFormato->setMinimumWidth(160);
    barra->addWidget(NombreFormato);
    pbPrimero = BotonHerramienta(this, "pbPrimero", QStringLiteral("|<"), QStringLiteral("Navegador de Formatos"));
    pbAnterior = BotonHerramienta(this, "pbAnterior", QStringLiteral("<"), QStringLiteral("Navegador de Formatos"));
    pbSiguiente = BotonHerramienta(this, "pbSiguiente", QStringLiteral(">"), QStringLiteral("Navegador de Formatos"));
    pbUltimo = BotonHerramienta(this, "pbUltimo", QStringLiteral(">|"), QStringLiteral("Navegador de Formatos"));
    pbGuardar = BotonHerramienta(this, "pbGuardar", QStringLiteral("Guardar"), QStringLiteral("Guardar el formato actual"));
    pbGuardar2_Como = BotonHerramienta(this, "pbGuardar2_Como", QStringLiteral("Guardar como"),
                            QStringLiteral("Guardar el formato actual como..."));
    pbEliminar = BotonHerramienta(this, "pbEliminar", QStringLiteral("Eliminar"), QStringLiteral("Eliminar el formato"));
    pbRestablecer_Standard = BotonHerramienta(this, "pbRestablecer_Standard", QStringLiteral("Estándar"),
                                   QStringLiteral("Recuperar el formato estándar por defecto"));
    pbFont = BotonHerramienta(this, "pbFont", QStringLiteral("Letra"), QStringLiteral("Cambio de Tipo de Letra (Pantalla e Impresora)"));
    pbDatabase_TablaLogica = BotonHerramienta(this, "pbDatabase_TablaLogica", QStringLiteral("Tabla Lógica"),
                                   QStringLiteral("Activar el origen de datos desde la Tabla Física/Lógica de la Base de Datos"));
    pbDatabase_TablaLogica->setCheckable(true);
    pbExcel_Exportar = BotonHerramienta(this, "pbExcel_Exportar", QStringLiteral("Excel"), QStringLiteral("Exportar los datos a una Hoja Excel"));
    pbExcel_Exportar->setCheckable(true);
    for (QToolButton* b : {pbPrimero, pbAnterior, pbSiguiente, pbUltimo, pbGuardar, pbGuardar2_Como, pbEliminar,
                           pbRestablecer_Standard, pbFont, pbDatabase_TablaLogica, pbExcel_Exportar})
        barra->addWidget(b);
    barra->addStretch();
    v->addLayout(barra);

    auto* lineaTitulo = new QHBoxLayout;
    lineaTitulo->addWidget(new QLabel(QStringLiteral("Título del Listado"), this));
    Titulo = new QLineEdit(this);
    Titulo->setObjectName(QStringLiteral("Titulo"));
    Titulo->setToolTip(QStringLiteral("Introduzca aquí el título del listado"));
    lineaTitulo->addWidget(Titulo);
    v->addLayout(lineaTitulo);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    v->addWidget(PageControl1, 1);

    // "Selección"
    auto* seleccion = new QWidget(PageControl1);
    auto* hs = new QHBoxLayout(seleccion);
    auto* colDisp = new QVBoxLayout;
    colDisp->addWidget(new QLabel(QStringLiteral("Campos Disponibles"), seleccion));
    LBDisponible = new TListaCamposDiseno(seleccion);
    LBDisponible->setObjectName(QStringLiteral("LBDisponible"));
    colDisp->addWidget(LBDisponible);
    auto* colSel = new QVBoxLayout;
    colSel->addWidget(new QLabel(QStringLiteral("Campos Seleccionados"), seleccion));
    LBSeleccionado = new TListaCamposDiseno(seleccion);
    LBSeleccionado->setObjectName(QStringLiteral("LBSeleccionado"));
    colSel->addWidget(LBSeleccionado);
    hs->addLayout(colDisp);
    hs->addLayout(colSel);
    PageControl1->addTab(seleccion, QStringLiteral("Selección"));
    // Each list passes itself as the destination and the list the drag came from as the origin;
    // Soltar needs both to know the direction.
    LBDisponible->AlSoltar = [this](QListWidget* o) { Soltar(LBDisponible, o); };
    LBSeleccionado->AlSoltar = [this](QListWidget* o) { Soltar(LBSeleccionado, o); };
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("PopupMenu1"));
    menu->addAction(QStringLiteral("&Borrar filtros"), this, &TfGENECPRO::BorrarFiltros1Click);
    menu->addAction(QStringLiteral("&Deseleccionar Todos los Campos Seleccionados"), this,
                    &TfGENECPRO::DeseleccionarTodos1Click);
    menu->addAction(QStringLiteral("&Seleccionar Todos los Campos Disponibles"), this,
                    &TfGENECPRO::SeleccionarTodos1Click);
    // One menu serves both lists. The list is captured so that the click position is converted
    // from the right widget to screen coordinates.
    for (QWidget* w : {static_cast<QWidget*>(LBDisponible), static_cast<QWidget*>(LBSeleccionado)}) {
        w->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(w, &QWidget::customContextMenuRequested, this,
                [menu, w](const QPoint& p) { menu->popup(w->mapToGlobal(p)); });
    }

    // "Desde-Hasta"
    StringGrid = new QTableWidget(PageControl1);
    StringGrid->setObjectName(QStringLiteral("StringGrid"));
    StringGrid->setColumnCount(3);
    StringGrid->setHorizontalHeaderLabels({QStringLiteral("Campo"), QStringLiteral("Desde Valor"), QStringLiteral("Hasta Valor")});
    StringGrid->verticalHeader()->hide();
    PageControl1->addTab(StringGrid, QStringLiteral("Desde-Hasta"));

    // "Filtros"
    auto* filtros = new QWidget(PageControl1);
    auto* vf = new QVBoxLayout(filtros);
    auto* lf = new QFormLayout;
    ListaCamposFiltros = new QComboBox(filtros);
    ListaCamposFiltros->setObjectName(QStringLiteral("ListaCamposFiltros"));
    Operador = new QComboBox(filtros);
    Operador->setObjectName(QStringLiteral("Operador"));
    Operador->addItems({QStringLiteral("="), QStringLiteral("<"), QStringLiteral(">"), QStringLiteral(">="),
                        QStringLiteral("<="), QStringLiteral("<>")});
    Valor = new QLineEdit(filtros);
    Valor->setObjectName(QStringLiteral("Valor"));
    lf->addRow(QStringLiteral("Campo"), ListaCamposFiltros);
    lf->addRow(QStringLiteral("Operador"), Operador);
    lf->addRow(QStringLiteral("Valor"), Valor);
    vf->addLayout(lf);
    pbAgregar = new QPushButton(QStringLiteral("&Agregar"), filtros);
    pbAgregar->setObjectName(QStringLiteral("pbAgregar"));
    pbAgregar->setToolTip(QStringLiteral("Agregar el filtro a la lista"));
    vf->addWidget(pbAgregar);
    vf->addWidget(new QLabel(QStringLiteral("Filtros"), filtros));
    MemoFiltros = new QPlainTextEdit(filtros);
    MemoFiltros->setObjectName(QStringLiteral("MemoFiltros"));
    vf->addWidget(MemoFiltros);
    PageControl1->addTab(filtros, QStringLiteral("Filtros"));

    // "Ajustar"
    auto* ajustar = new QWidget(PageControl1);
    auto* va = new QVBoxLayout(ajustar);
    // The grid shows data through this source. It starts without a data set and is linked or
    // unlinked as the origin and the page change.
    DSAjustar = new TDataSource(this);
    DSAjustar->setObjectName(QStringLiteral("DSAjustar"));
    DBGrid1 = new TDBGrid(ajustar);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setToolTip(
        QStringLiteral("Utilice el ratón para ajustar la posición y el tamaño proporcional de las columnas"));
    // The grid serves to arrange columns, so its cells cannot be edited; with the caller's own
    // table linked, an edit would reach real records.
    DBGrid1->SetReadOnly(true);
    DBGrid1->horizontalHeader()->setSectionsMovable(true);
    va->addWidget(DBGrid1, 1);
    auto* ficha = new QHBoxLayout;
    FormatoFicha = Casilla(ajustar, "FormatoFicha", QStringLiteral("Formato Ficha"), false);
    NumeroColumnasFicha = new QSpinBox(ajustar);
    NumeroColumnasFicha->setObjectName(QStringLiteral("NumeroColumnasFicha"));
    NumeroColumnasFicha->setRange(1, 10);
    NumeroColumnasFicha->setValue(1);
    SepararPorPaginas = Casilla(ajustar, "SepararPorPaginas", QStringLiteral("Separar por Página"), false);
    NumeroLineasMemoFicha = new QSpinBox(ajustar);
    NumeroLineasMemoFicha->setObjectName(QStringLiteral("NumeroLineasMemoFicha"));
    NumeroLineasMemoFicha->setRange(1, 50);
    NumeroLineasMemoFicha->setValue(3);
    ficha->addWidget(FormatoFicha);
    ficha->addWidget(new QLabel(QStringLiteral("Columnas"), ajustar));
    ficha->addWidget(NumeroColumnasFicha);
    ficha->addWidget(SepararPorPaginas);
    ficha->addWidget(new QLabel(QStringLiteral("Líneas Memo"), ajustar));
    ficha->addWidget(NumeroLineasMemoFicha);
    ficha->addStretch();
    va->addLayout(ficha);
    PageControl1->addTab(ajustar, QStringLiteral("Ajustar"));
    // These three belong to the card format, which starts unchecked. FormatoFichaClick enables
    // them.
    for (QWidget* w : {static_cast<QWidget*>(NumeroColumnasFicha), static_cast<QWidget*>(SepararPorPaginas),
                       static_cast<QWidget*>(NumeroLineasMemoFicha)})
        w->setEnabled(false);

    auto* pie = new QHBoxLayout;
    auto* formato = new QGroupBox(QStringLiteral("Formato"), this);
    auto* hfmt = new QHBoxLayout(formato);
    cbApaisado = Casilla(formato, "cbApaisado", QStringLiteral("Apaisado"), false);
    cbTamanio = new QComboBox(formato);
    cbTamanio->setObjectName(QStringLiteral("cbTamanio"));
    cbTamanio->addItems({QStringLiteral("A3"), QStringLiteral("A4")});
    cbTamanio->setCurrentText(QStringLiteral("A4"));
    hfmt->addWidget(cbApaisado);
    hfmt->addWidget(new QLabel(QStringLiteral("Tamaño"), formato));
    hfmt->addWidget(cbTamanio);
    auto* opciones = new QGroupBox(QStringLiteral("Opciones"), this);
    auto* hop = new QHBoxLayout(opciones);
    VisualizacionPrevia = Casilla(opciones, "VisualizacionPrevia", QStringLiteral("Visualización Previa"), true);
    cbClasificado = Casilla(opciones, "cbClasificado", QStringLiteral("Clasificado"), true);
    cbClasificado->setToolTip(QStringLiteral("Clasificar el listado por los campos seleccionados"));
    LimitarPalabras = Casilla(opciones, "LimitarPalabras", QStringLiteral("Limitar Palabras"), false);
    LimitarPalabras->setToolTip(QStringLiteral("Limitar las palabras al tamaño del campo"));
    hop->addWidget(VisualizacionPrevia);
    hop->addWidget(cbClasificado);
    hop->addWidget(LimitarPalabras);
    pie->addWidget(formato);
    pie->addWidget(opciones);
    pie->addStretch();
    pbConforme = new QPushButton(QStringLiteral("Conforme"), this);
    pbConforme->setObjectName(QStringLiteral("pbConforme"));
    pbConforme->setDefault(true);
    pbSalir = new QPushButton(QStringLiteral("&Salir "), this);
    pbSalir->setObjectName(QStringLiteral("pbSalir"));
    pie->addWidget(pbConforme);
    pie->addWidget(pbSalir);
    v->addLayout(pie);

    // The activated signal comes only from a choice by the user, so refilling the box from code
    // does not load a format again.
    connect(NombreFormato, &QComboBox::activated, this, &TfGENECPRO::NombreFormatoChange);
    // The four navigation buttons move the design to another format and redraw. The controls are
    // not read first, so what was typed and not yet taken into the design is replaced.
    connect(pbPrimero, &QToolButton::clicked, this, [this] {
        m_diseno.MoverFormato(TDisenoListado::Movimiento::Primero);
        MostrarDiseno();
    });
    connect(pbAnterior, &QToolButton::clicked, this, [this] {
        m_diseno.MoverFormato(TDisenoListado::Movimiento::Anterior);
        MostrarDiseno();
    });
    connect(pbSiguiente, &QToolButton::clicked, this, [this] {
        m_diseno.MoverFormato(TDisenoListado::Movimiento::Siguiente);
        MostrarDiseno();
    });
    connect(pbUltimo, &QToolButton::clicked, this, [this] {
        m_diseno.MoverFormato(TDisenoListado::Movimiento::Ultimo);
        MostrarDiseno();
    });
    connect(pbGuardar, &QToolButton::clicked, this, &TfGENECPRO::pbGuardarClick);
    connect(pbGuardar2_Como, &QToolButton::clicked, this, &TfGENECPRO::pbGuardar2_ComoClick);
    connect(pbEliminar, &QToolButton::clicked, this, &TfGENECPRO::pbEliminarClick);
    connect(pbRestablecer_Standard, &QToolButton::clicked, this, &TfGENECPRO::pbRestablecer_StandardClick);
    connect(pbFont, &QToolButton::clicked, this, &TfGENECPRO::pbFontClick);
    connect(pbDatabase_TablaLogica, &QToolButton::clicked, this, &TfGENECPRO::pbDatabase_TablaLogicaClick);
    connect(pbAgregar, &QPushButton::clicked, this, &TfGENECPRO::pbAgregarClick);
    connect(pbConforme, &QPushButton::clicked, this, &TfGENECPRO::pbConformeClick);
    connect(pbSalir, &QPushButton::clicked, this, &TfGENECPRO::pbSalirClick);
    connect(FormatoFicha, &QCheckBox::clicked, this, &TfGENECPRO::FormatoFichaClick);
    connect(PageControl1, &QTabWidget::currentChanged, this, &TfGENECPRO::PageControl1Change);
    // Resizing a column gives its field the display width the listing
    // shares the page by; moving one moves it in the chosen list.
    connect(DBGrid1->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int columna, int, int ancho) {
        if (TField* f = DBGrid1->Model()->FieldAt(columna)) {
            // Pixels become characters: with a digit 7 pixels wide, a column of 78 gives (78 - 8)
            // / 7 = 10. Both limits of 1 matter, one against a division by zero, the other so that
            // a very narrow column keeps a width.
            const int caracter = std::max(1, QFontMetrics(DBGrid1->font()).horizontalAdvance(QLatin1Char('0')));
            f->SetDisplayWidth(std::max(1, (ancho - 8) / caracter));
        }
    });
    // The move signal also arrives while the window is being filled; RejillaALista ignores it
    // then.
    connect(DBGrid1->horizontalHeader(), &QHeaderView::sectionMoved, this, [this] { RejillaALista(); });
}

// The global is cleared only when it points to this window, so destroying a second one does not
// lose the shared one.
TfGENECPRO::~TfGENECPRO()
{
    if (fGENECPRO == this)
        fGENECPRO = nullptr;
}

// The window is made without a parent at the first request, and again if the earlier one has been
// destroyed.
TfGENECPRO& VentanaListadoProgramable()
{
    if (!fGENECPRO)
        fGENECPRO = new TfGENECPRO;
    return *fGENECPRO;
}

void TfGENECPRO::ListadoProgramable(TQZLTable* Tabla, const QString& NombreTablaAlt, const QString& TituloListado,
                                    const QString& Opciones)
{
    // The origin follows the button, which keeps its state from one call to the next. It has to be
    // set before Abrir, and the grid is unlinked so that it does not go on showing the data of an
    // earlier listing.
    m_diseno.origen = pbDatabase_TablaLogica->isChecked() ? TDisenoListado::Origen::TablaLogica
                                                          : TDisenoListado::Origen::TablaFisica;
    DSAjustar->SetDataSet(nullptr);
    DBGrid1->SetDataSource(nullptr);
    // When the design cannot be opened, the window is not shown and the grid stays unlinked.
    if (!m_diseno.Abrir(Tabla, NombreTablaAlt, TituloListado, Opciones))
        return;
    if (m_diseno.origen == TDisenoListado::Origen::TablaLogica) {
        // Columns of an earlier table are dropped before the new one is linked.
        DBGrid1->Columns().Clear();
        DSAjustar->SetDataSet(Tabla);
        DBGrid1->SetDataSource(DSAjustar);
    }
    m_paginaActual = PaginaSeleccion;
    {
        // With its signal free, the tab change would run PageControl1Change, which would read the
        // controls of the earlier listing into the design just opened.
        const QSignalBlocker b(PageControl1);
        PageControl1->setCurrentIndex(PaginaSeleccion);
    }
    CargarFormato();
    // If the window is already on screen, only its contents are renewed; the call that showed it
    // is the one that closes the design.
    if (!isVisible()) {
        Interaction().execDialog(*this);
        m_diseno.Cerrar();
        // The caller's table may not outlive this call.
        DBGrid1->SetDataSource(nullptr);
        DSAjustar->SetDataSet(nullptr);
    }
}

void TfGENECPRO::CargarFormato(bool estandar)
{
    // The design loads the format and the window then shows it. True, sent by the standard format
    // button, asks for the standard one.
    m_diseno.CargarFormato(estandar);
    MostrarDiseno();
}

void TfGENECPRO::MostrarDiseno()
{
    // While this is set, PageControl1Change and RejillaALista return at once, so a half-filled
    // window is not read back into the design.
    m_cargando = true;
    const TDisenoListado& d = m_diseno;
    NombreFormato->clear();
    NombreFormato->addItems(d.NombresFormatos());
    NombreFormato->setCurrentText(d.NombreFormatoActual());
    Titulo->setText(d.Titulo);
    LBDisponible->clear();
    LBDisponible->addItems(d.Disponibles);
    LBSeleccionado->clear();
    LBSeleccionado->addItems(d.Seleccionados);
    ListaCamposFiltros->clear();
    ListaCamposFiltros->addItems(d.CamposFiltro);
    // No operator is preselected; the user has to pick one for a new filter.
    Operador->setCurrentIndex(-1);
    Valor->clear();
    MemoFiltros->setPlainText(d.MemoFiltros);
    StringGrid->setRowCount(int(d.ListaCampos.size()));
    // The two value columns share what the first leaves free. A viewport of 627 with 12 fields
    // gives 627 - 127 - 8 = 492, so 246 each; in a very small window they stop at 40.
    const int ancho = StringGrid->viewport()->width() - 127 - (d.ListaCampos.size() > 10 ? 8 : 0);
    StringGrid->setColumnWidth(0, 120);
    StringGrid->setColumnWidth(1, std::max(40, ancho / 2));
    StringGrid->setColumnWidth(2, std::max(40, ancho / 2));
    for (int i = 0; i < d.ListaCampos.size(); ++i) {
        // The cell shows the translated and shortened title while the real field name stays in
        // UserRole. LeerControles matches rows to fields by position, so the rows must keep the
        // order of ListaCampos.
        auto* campo = new QTableWidgetItem(AbreviarTexto(TModuloDatos::GetMsgIdioma(d.ListaCampos[i]), 1));
        campo->setData(Qt::UserRole, d.ListaCampos[i]);
        campo->setFlags(Qt::ItemIsEnabled);
        StringGrid->setItem(i, 0, campo);
        // When a range list is shorter than the field list, value(i) gives an empty text instead
        // of failing.
        StringGrid->setItem(i, 1, new QTableWidgetItem(d.Desde.value(i)));
        StringGrid->setItem(i, 2, new QTableWidgetItem(d.Hasta.value(i)));
    }
    // This has to come last: ListaARejilla calls LeerControles, which would otherwise copy
    // controls not yet filled over the design.
    if (d.origen == TDisenoListado::Origen::TablaLogica)
        ListaARejilla();
    m_cargando = false;
}

// Copies the window into the design, replacing what it held. The origin and the font are not
// touched here; they are set when their own buttons are used.
void TfGENECPRO::LeerControles()
{
    TDisenoListado& d = m_diseno;
    d.Titulo = Titulo->text();
    // The order of the list is the order of the fields in the design.
    d.Seleccionados.clear();
    for (int i = 0; i < LBSeleccionado->count(); ++i)
        d.Seleccionados << LBSeleccionado->item(i)->text();
    d.MemoFiltros = MemoFiltros->toPlainText();
    // Both lists get one entry per field, so that index i means the same field in ListaCampos,
    // Desde and Hasta.
    d.Desde = QStringList(d.ListaCampos.size(), QString());
    d.Hasta = d.Desde;
    for (int i = 0; i < d.ListaCampos.size() && i < StringGrid->rowCount(); ++i) {
        // A table widget has no item for a cell that was never set; such a cell counts as an empty
        // limit.
        d.Desde[i] = StringGrid->item(i, 1) ? StringGrid->item(i, 1)->text() : QString();
        d.Hasta[i] = StringGrid->item(i, 2) ? StringGrid->item(i, 2)->text() : QString();
    }
    d.FormatoFicha = FormatoFicha->isChecked();
    d.NumeroColumnasFicha = NumeroColumnasFicha->value();
    d.SepararPorPaginas = SepararPorPaginas->isChecked();
    d.NumeroLineasMemoFicha = NumeroLineasMemoFicha->value();
    d.Apaisado = cbApaisado->isChecked();
    d.Tamanio = cbTamanio->currentText();
    d.VisualizacionPrevia = VisualizacionPrevia->isChecked();
    d.Clasificado = cbClasificado->isChecked();
    d.LimitarPalabras = LimitarPalabras->isChecked();
    d.ExportarExcel = pbExcel_Exportar->isChecked();
}

// Fields are copied towards the chosen list and removed on the way back. The available list never
// changes, so a field taken out of the choice can be chosen again.
void TfGENECPRO::Soltar(TListaCamposDiseno* destino, QListWidget* origen)
{
    if (destino == LBSeleccionado && origen == LBDisponible) {
        for (int i = 0; i < LBDisponible->count(); ++i) {
            QListWidgetItem* it = LBDisponible->item(i);
            // A field already chosen is skipped: dragging A and B onto a list that holds A adds
            // only B, at the end.
            if (it->isSelected() && LBSeleccionado->findItems(it->text(), Qt::MatchExactly).isEmpty())
                LBSeleccionado->addItem(it->text());
        }
    } else if (destino == LBDisponible && origen == LBSeleccionado) {
        // Deleting an item takes it out of its list. The loop is unharmed because selectedItems
        // returns a separate list of pointers.
        for (QListWidgetItem* it : LBSeleccionado->selectedItems())
            delete it;
    }
}

// Rebuilds the grid columns from the chosen list. It is used with the caller's table, where the
// grid is linked from the start; without a data set it does nothing.
void TfGENECPRO::ListaARejilla()
{
    TDataSet* ds = DSAjustar->DataSet();
    if (!ds)
        return;
    // The list may have changed since the design was last read, and the column order below is
    // taken from the design.
    LeerControles();
    TDBGridColumns& columnas = DBGrid1->Columns();
    // Clearing gives the grid its default columns again: ours come after
    // them, and then they go.
    columnas.Clear();
    const int porDefecto = columnas.Count();
    // Fields that are not chosen, or that the current user may not see, still get a column, only
    // an invisible one.
    for (TField* f : m_diseno.CamposEnOrdenRejilla(ds)) {
        TColumn* c = columnas.Add();
        c->FieldName = f->FieldName();
        c->Title.Caption = TituloColumnaResultado(f->FieldName());
        c->Visible = m_diseno.Seleccionados.contains(f->FieldName()) &&
                     !(ModuloDatos && ModuloDatos->EsCampoNoVisibleUsuarioActual(f->FieldName()));
    }
    // Deleting index 0 each time works because the rest move down: with 3 default columns and 5 of
    // ours, three deletions leave our 5.
    for (int i = 0; i < porDefecto; ++i)
        columnas.Delete(0);
    columnas.Changed();
}

// Carries the column order of the grid back to the chosen list and to the design. It must run
// while the grid is still linked, since the field names come from its model.
void TfGENECPRO::RejillaALista()
{
    if (m_cargando)
        return;
    QHeaderView* cabecera = DBGrid1->horizontalHeader();
    QStringList orden;
    // The loop goes by the position on screen and converts it to the model's column. If the third
    // column was dragged to the front of A, B, C, the order read is C, A, B.
    for (int visual = 0; visual < cabecera->count(); ++visual) {
        const int logica = cabecera->logicalIndex(visual);
        if (cabecera->isSectionHidden(logica))
            continue;
        if (TField* f = DBGrid1->Model()->FieldAt(logica))
            orden << f->FieldName();
    }
    // A grid with no visible field says nothing about the order, so the chosen list stays as it
    // is.
    if (orden.isEmpty())
        return;
    // Fields hidden for the user stay chosen where they were.
    for (int i = 0; i < LBSeleccionado->count(); ++i)
        if (!orden.contains(LBSeleccionado->item(i)->text()))
            orden.insert(std::min<int>(i, orden.size()), LBSeleccionado->item(i)->text());
    // Cleared only now, because the loop above still reads it. With A, H, B chosen, H hidden and
    // the grid showing B, A, H returns to position 1 and the list becomes B, H, A.
    LBSeleccionado->clear();
    LBSeleccionado->addItems(orden);
    m_diseno.Seleccionados = orden;
}

// Hides the columns the current user may not see, whatever data the grid holds. Without the data
// module nothing is hidden.
void TfGENECPRO::OcultarCamposNoVisiblesUsuario()
{
    if (!ModuloDatos || !DBGrid1->Model())
        return;
    for (int i = 0; i < DBGrid1->Model()->columnCount(); ++i)
        if (TField* f = DBGrid1->Model()->FieldAt(i))
            DBGrid1->setColumnHidden(i, ModuloDatos->EsCampoNoVisibleUsuarioActual(f->FieldName()));
}

// Prepares the grid for the adjusting page. The answer is false only when the statement could not
// be run, and PageControl1Change then returns to the first page.
bool TfGENECPRO::EntrarAjustar()
{
    LeerControles();
    if (m_diseno.origen == TDisenoListado::Origen::TablaLogica) {
        // The filters go to the caller's table itself and no statement is run, so this branch
        // cannot fail.
        m_diseno.AplicarFiltrosTablaLogica();
        ListaARejilla();
        return true;
    }
    if (!m_diseno.EjecutarConsultaListado())
        return false;
    // The query stays owned by the design; the grid only borrows it. Its date and time formats are
    // set before it is shown.
    TDisenoListado::FormatosFechaHora(m_diseno.Query1.get());
    DSAjustar->SetDataSet(m_diseno.Query1.get());
    DBGrid1->Columns().Clear();
    DBGrid1->SetDataSource(DSAjustar);
    // The titles are set after the link, because the model has its columns only once the data set
    // is attached.
    for (int i = 0; i < DBGrid1->Model()->columnCount(); ++i)
        if (TField* f = DBGrid1->Model()->FieldAt(i))
            DBGrid1->Model()->setHeaderData(i, Qt::Horizontal, TituloColumnaResultado(f->FieldName()));
    return true;
}

// Moves data between the list and the grid according to the page being left, then prepares the
// page being entered.
void TfGENECPRO::PageControl1Change(int pagina)
{
    if (m_cargando)
        return;
    // The signal brings the new page; m_paginaActual still holds the one being left until it is
    // updated below.
    const int anterior = m_paginaActual;
    LeerControles();
    if (anterior == PaginaSeleccion && m_diseno.origen == TDisenoListado::Origen::TablaLogica)
        ListaARejilla();
    // This comes before the grid is unlinked further down, or the order the user gave the columns
    // would be lost.
    if (anterior == PaginaAjustar)
        RejillaALista();
    m_paginaActual = pagina;
    if (pagina == PaginaAjustar && !EntrarAjustar()) {
        // Going back is done with the signal blocked; otherwise this handler would run again for a
        // move the user did not make.
        const QSignalBlocker b(PageControl1);
        PageControl1->setCurrentIndex(PaginaSeleccion);
        m_paginaActual = PaginaSeleccion;
    }
    if (m_diseno.origen == TDisenoListado::Origen::TablaFisica && m_paginaActual != PaginaAjustar) {
        // The grid shows the statement only on its own page.
        DBGrid1->SetDataSource(nullptr);
    }
    // Last, because it works on the columns the steps above have left in the grid.
    OcultarCamposNoVisiblesUsuario();
}

void TfGENECPRO::NombreFormatoChange()
{
    // A false answer leaves the window as it is.
    if (m_diseno.IrAFormato(NombreFormato->currentText())) {
        PageControl1->setCurrentIndex(PaginaSeleccion);
        MostrarDiseno();
    }
}

void TfGENECPRO::pbGuardarClick()
{
    // The design saves its own contents, so what is on screen has to be read into it first.
    LeerControles();
    m_diseno.Guardar();
}

void TfGENECPRO::pbGuardar2_ComoClick()
{
    LeerControles();
    // When the format was not saved under a new name, the list of names is still right and is not
    // refilled.
    if (!m_diseno.GuardarComo())
        return;
    // Only the names are renewed; the other controls were read into the design just above and
    // already agree with it.
    m_cargando = true;
    NombreFormato->clear();
    NombreFormato->addItems(m_diseno.NombresFormatos());
    NombreFormato->setCurrentText(m_diseno.NombreFormatoActual());
    m_cargando = false;
}

void TfGENECPRO::pbEliminarClick()
{
    m_diseno.Eliminar();
    // Shows whatever format the design is left with after the deletion.
    MostrarDiseno();
}

void TfGENECPRO::pbRestablecer_StandardClick()
{
    CargarFormato(true);
}

void TfGENECPRO::pbFontClick()
{
    // The dialog starts from the font in use, and cancelling changes nothing.
    QFontDialog dialogo(DBGrid1->font(), this);
    if (Interaction().execDialog(dialogo) != QDialog::Accepted)
        return;
    const QFont letra = dialogo.selectedFont();
    DBGrid1->horizontalHeader()->setFont(letra);
    QPalette p = DBGrid1->horizontalHeader()->palette();
    // The title colour is adjusted by the service form when there is one; otherwise plain navy is
    // used.
    TColor navy = fGENEINIC ? fGENEINIC->GetBetterColor(clNavy) : clNavy;
    navy = ColorToRGB(navy);
    // The colour keeps red in its lowest byte and blue in the third, the reverse of the usual
    // RRGGBB order: 0x800000 becomes red 0, green 0, blue 128.
    p.setColor(QPalette::ButtonText, QColor(navy & 0xFF, (navy >> 8) & 0xFF, (navy >> 16) & 0xFF));
    DBGrid1->horizontalHeader()->setPalette(p);
    DBGrid1->setFont(letra);
    // The design gets the font too, since the grid shows it only on screen.
    m_diseno.Letra = letra;
}

void TfGENECPRO::pbDatabase_TablaLogicaClick()
{
    // The table is noted before Cerrar, so that reopening does not depend on what Cerrar leaves in
    // the design.
    TQZLTable* tabla = m_diseno.TablaOrigen;
    m_diseno.Cerrar();
    m_diseno.origen = pbDatabase_TablaLogica->isChecked() ? TDisenoListado::Origen::TablaLogica
                                                          : TDisenoListado::Origen::TablaFisica;
    DSAjustar->SetDataSet(nullptr);
    DBGrid1->SetDataSource(nullptr);
    // The same table is opened again under the other origin, with no alternative name, title or
    // options. If that fails, the grid stays unlinked.
    if (!m_diseno.Abrir(tabla, QString(), QString(), QString()))
        return;
    if (m_diseno.origen == TDisenoListado::Origen::TablaLogica) {
        DBGrid1->Columns().Clear();
        DSAjustar->SetDataSet(tabla);
        DBGrid1->SetDataSource(DSAjustar);
    }
    {
        const QSignalBlocker b(PageControl1);
        PageControl1->setCurrentIndex(PaginaSeleccion);
    }
    m_paginaActual = PaginaSeleccion;
    // The design was opened anew, so a format has to be loaded into it before the window can show
    // it.
    CargarFormato();
}

void TfGENECPRO::pbAgregarClick()
{
    // A filter without a value is not added.
    if (Valor->text().isEmpty())
        return;
    // AgregarFiltro works on the text in the design. Taking the memo first keeps the lines the
    // user typed by hand, which the last step would otherwise overwrite.
    m_diseno.MemoFiltros = MemoFiltros->toPlainText();
    m_diseno.AgregarFiltro(ListaCamposFiltros->currentText(), Operador->currentText(), Valor->text());
    MemoFiltros->setPlainText(m_diseno.MemoFiltros);
}

void TfGENECPRO::pbConformeClick()
{
    LeerControles();
    TDisenoListado& d = m_diseno;
    // With the physical table the statement must have been run before listing. On the adjusting
    // page that happened on entering it, so only the column order is taken; from another page it
    // is run now, and a failure ends the call without a listing.
    if (d.origen == TDisenoListado::Origen::TablaFisica) {
        if (PageControl1->currentIndex() == PaginaAjustar)
            RejillaALista();
        else if (!d.EjecutarConsultaListado())
            return;
    } else {
        // With the logical table the listing goes through the adjusting page. The signal is
        // blocked and the steps of PageControl1Change are done here by hand: list to grid first,
        // then the page, then the filters.
        if (PageControl1->currentIndex() != PaginaAjustar) {
            const QSignalBlocker b(PageControl1);
            if (m_paginaActual == PaginaSeleccion)
                ListaARejilla();
            PageControl1->setCurrentIndex(PaginaAjustar);
            m_paginaActual = PaginaAjustar;
            EntrarAjustar();
        }
        RejillaALista();
        // The grid is disabled while the caller's table is being listed and enabled again
        // afterwards.
        DBGrid1->setEnabled(false);
    }
    d.Listar();
    if (d.origen == TDisenoListado::Origen::TablaLogica) {
        // After the listing the source is set to the table again and the columns are rebuilt from
        // the chosen list.
        DSAjustar->SetDataSet(d.TablaOrigen);
        DBGrid1->setEnabled(true);
        ListaARejilla();
    }
}

void TfGENECPRO::pbSalirClick()
{
    // This only ends the dialog; ListadoProgramable closes the design once execDialog has
    // returned.
    reject();
}

void TfGENECPRO::closeEvent(QCloseEvent* e)
{
    // Closing by the window frame comes through here, and ListadoProgramable calls Cerrar again
    // afterwards, so Cerrar has to accept a second call.
    m_diseno.Cerrar();
    QDialog::closeEvent(e);
}

void TfGENECPRO::keyPressEvent(QKeyEvent* e)
{
    // Escape takes the same way out as the exit button.
    if (e->key() == Qt::Key_Escape) {
        pbSalirClick();
        return;
    }
    if (e->key() == Qt::Key_F1 && e->modifiers() == Qt::NoModifier) {
        MostrarAyudaVentana(windowTitle());
        return;
    }
    // QDialog would press the default button, pbConforme, on Enter and start the listing.
    // Returning before the base handler avoids it; the filter memo and the range grid are left out
    // of this rule.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && !MemoFiltros->hasFocus() &&
        !StringGrid->hasFocus()) {
        // Enter moves on, as in every window of the program.
        focusNextChild();
        return;
    }
    QDialog::keyPressEvent(e);
}

void TfGENECPRO::FormatoFichaClick()
{
    const bool ficha = FormatoFicha->isChecked();
    NumeroColumnasFicha->setEnabled(ficha);
    NumeroLineasMemoFicha->setEnabled(ficha);
    SepararPorPaginas->setEnabled(ficha);
    // Turning the card format on also checks one card per page, which the user may uncheck;
    // turning it off clears it.
    SepararPorPaginas->setChecked(ficha);
    if (!ficha) {
        // These are the values the constructor gives, so no card setting stays behind in a
        // disabled control.
        NumeroColumnasFicha->setValue(1);
        NumeroLineasMemoFicha->setValue(3);
    }
}

void TfGENECPRO::BorrarFiltros1Click()
{
    // The from/to ranges stay. The design learns of the change at the next LeerControles.
    MemoFiltros->clear();
}

void TfGENECPRO::DeseleccionarTodos1Click()
{
    LBSeleccionado->clear();
}

void TfGENECPRO::SeleccionarTodos1Click()
{
    // Emptying the list first avoids duplicates, but any order the user had given is replaced by
    // that of the available fields.
    LBSeleccionado->clear();
    for (int i = 0; i < LBDisponible->count(); ++i)
        LBSeleccionado->addItem(LBDisponible->item(i)->text());
}
