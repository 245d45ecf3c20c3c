/*
 * Builds the SQL console window and turns its buttons, lists and menus into edits of one
 * statement, runs of it and uses of its result. Text reaches the memo from a stored statement, the
 * insertion lists, a column title or the AI answer, and the run paths meet in pbEjecutarClick,
 * which checks rights before EjecutarConsulta opens the query behind the grid. Two pieces of state
 * tie the methods together: ListaInstrucciones, the working option text, and m_leida, the row as
 * last read or stored, against which a save is compared. Options changed by the buttons stay in
 * memory until the statement is saved. The edit toggle takes effect at the next run, when the
 * query and the grid are set from it.
 */
#include "genew/consola/TfGENECSQL.h"

#include "components/QZLDBGrid.h"
#include "components/QZLDatabase.h"
#include "components/QZLQuery.h"
#include "components/QZLTable.h"
#include "genew/datamodule/ExportacionRegistros.h"
#include "genew/datamodule/ImpresionQR.h"
#include "genew/datamodule/SentenciasSQL.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/framework/Mensajes.h"
#include "genew/framework/RutinasGenerales.h"
#include "genew/framework/ServiciosVentanas.h"
#include "genew/framework/AplicacionesContenedoras.h"
#include "genew/framework/TfGENEINIC.h"
#include "genew/helpers/Colores.h"
#include "genew/helpers/Ficheros.h"
#include "genew/helpers/Letras.h"
#include "genew/helpers/Textos.h"
#include "genew/helpers/TextosSQL.h"
#include "genew/helpers/Valores.h"
#include "genew/records/TfGENELPRO.h"
#include "genew/records/TfGENEPREV.h"
#include "genew/records/Ventanas.h"
#include "genew/records/Visores.h"
#include "platform/core/Exceptions.h"
#include "platform/core/StringList.h"
#include "platform/data/DataSource.h"
#include "platform/data/Fields.h"
#include "platform/report/QuickRep.h"
#include "platform/widgets/FlowLayout.h"

#include <QApplication>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The width of a title of thirty characters: a longer title (an expression
// the user wrote, a long CASE) is cut at it and shows whole as its hint.
int AnchoTituloEntero(const QFontMetrics& fm) { return fm.horizontalAdvance(QString(30, QLatin1Char('x'))); }

// The result's grid: a column is as wide as its title up to that width.
class RejillaConsola : public TQZLDBGrid {
public:
    using TQZLDBGrid::TQZLDBGrid;
    // The cap is thirty times the width of "x" plus 16 pixels of padding. ConfigurarColumnas sizes
    // titles with the same cap and padding, and the hint test in eventFilter uses the same 16, so
    // the three have to change together.
    int MinimumColumnWidth(const TColumn* Columna, const TField* Campo) const override
    {
        return std::min(TQZLDBGrid::MinimumColumnWidth(Columna, Campo),
                        AnchoTituloEntero(horizontalHeader()->fontMetrics()) + 16);
    }
};


// The answer comes back through r, and callers compare it with the literals "SI" and "NO".
QString confirmar(const QString& Texto)
{
    QString r;
    MensajeConfirmacion(Texto, QStringLiteral("NO"), r);
    return r;
}

// Options go out as one text, one per line, and the chosen ones come back the same way, with blank
// lines dropped. The result is also empty when there is no main window or nothing to choose from,
// so callers must treat an empty list as nothing chosen.
QStringList elegir(const QString& Titulo, const QStringList& Opciones, bool Ordenada)
{
    if (!fGENEINIC || Opciones.isEmpty())
        return {};
    QString parametros = QStringLiteral("Titulo=") + Titulo + CRLF + QStringLiteral("Formato=0,0,300,0") + CRLF
                         + QStringLiteral("Modo=Multiple");
    if (Ordenada)
        parametros += CRLF + QStringLiteral("Opciones=Ordenada");
    QStringList out = SplitLines(fGENEINIC->SeleccionOpciones(parametros, Opciones.join(CRLF)));
    out.removeAll(QString());
    return out;
}

const QString kRecuerde = QStringLiteral("Recuerde que los cambios realizados no serán efectivos hasta que las aplicaciones de "
                                         "los usuarios afectados sean cerradas y abiertas de nuevo");

QListWidget* lista(QWidget* padre, const char* nombre)
{
    auto* l = new QListWidget(padre);
    l->setObjectName(QLatin1String(nombre));
    return l;
}

// Red goes in the lowest byte, then green, then blue: the navy (0, 0, 128) becomes 128 << 16 =
// 8388608. qcolorDe takes the three bytes apart in the same order and ignores the bits above them.
TColor colorDe(const QColor& c) { return TColor(c.red() | (c.green() << 8) | (c.blue() << 16)); }
QColor qcolorDe(TColor c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

}  // namespace

// The order matters: the widgets come first, then the event filter on the finished children, then
// the descriptions and the first statement, and last the database, whose table and field lists
// need the insertion panel to exist.
TfGENECSQL::TfGENECSQL(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("fGENECSQL"));
    setWindowTitle(QStringLiteral("Consultas SQL"));
    auto* raiz = new QVBoxLayout(this);

    // The button row, on as many rows as the window's width needs.
    auto* botones = new FlowLayout;
    // Without a text of its own a button takes its caption from its object name, the part before
    // "_" less its first two letters: "pbGuardar_Filtro" gives "pbGuardar" and then "Guardar".
    // Renaming such a button changes what the user reads.
    auto boton = [&](QPushButton*& b, const char* nombre, const QString& pista, void (TfGENECSQL::*slot)(),
                     const QString& texto = QString()) {
        b = new QPushButton(texto.isEmpty() ? QString::fromLatin1(nombre).section(QLatin1Char('_'), 0, 0).mid(2) : texto,
                            this);
        b->setObjectName(QLatin1String(nombre));
        b->setToolTip(pista);
        // A click leaves the focus in the memo or the grid, so typing can go on after it.
        b->setFocusPolicy(Qt::NoFocus);
        connect(b, &QPushButton::clicked, this, slot);
        botones->addWidget(b);
    };
    boton(pbEjecutar, "pbEjecutar", QStringLiteral("Ejecutar la sentencia SQL (F9)"), &TfGENECSQL::pbEjecutarClick);
    boton(pbEditar, "pbEditar", QStringLiteral("Activar/Desactivar Modificación de Datos"), &TfGENECSQL::pbEditarClick);
    // The checked state is itself the data modification mode; no separate variable holds it, and
    // every run reads it from here.
    pbEditar->setCheckable(true);
    boton(pbGuardar_Filtro, "pbGuardar_Filtro", QStringLiteral("Guardar la sentencia SQL"), &TfGENECSQL::pbGuardar_FiltroClick);
    boton(pbGuardar2_FiltroComo, "pbGuardar2_FiltroComo", QStringLiteral("Guardar la sentencia SQL como"),
          &TfGENECSQL::pbGuardar2_FiltroComoClick, QStringLiteral("Guardar como"));
    boton(pbEliminar_Filtro, "pbEliminar_Filtro", QStringLiteral("Eliminar la sentencia SQL"), &TfGENECSQL::pbEliminar_FiltroClick);
    boton(pbDatabase_Cambiar, "pbDatabase_Cambiar", QStringLiteral("Cambio de Base de Datos"),
          &TfGENECSQL::pbDatabase_CambiarClick, QStringLiteral("Base de datos"));
    boton(pbFont, "pbFont", QStringLiteral("Cambio de Tipo de Letra (Pantalla e Impresora)"), &TfGENECSQL::pbFontClick,
          QStringLiteral("Letra"));
    boton(pbImprimir, "pbImprimir", QStringLiteral("Imprimir los datos (en impresora)"), &TfGENECSQL::pbImprimirClick);
    boton(pbImprimir2_Apaisado, "pbImprimir2_Apaisado", QStringLiteral("Imprimir los datos (en impresora en formato apaisado)"),
          &TfGENECSQL::pbImprimir2_ApaisadoClick, QStringLiteral("Apaisado"));
    boton(pbRefrescar, "pbRefrescar", QStringLiteral("Refrescar el contenido de la rejilla"), &TfGENECSQL::pbRefrescarClick);
    boton(pbExportar, "pbExportar", QStringLiteral("Exportar los datos a un fichero de texto (ASCII)"),
          &TfGENECSQL::pbExportarClick);
    boton(pbImportar, "pbImportar", QStringLiteral("Importar datos desde un fichero de texto (ASCII)"),
          &TfGENECSQL::pbImportarClick);
    boton(pbExcel, "pbExcel", QStringLiteral("Exportar los datos a una Hoja Excel"), &TfGENECSQL::pbExcelClick);
    boton(pbGrid, "pbGrid", QStringLiteral("Activar/Desactivar el zoom de rejilla"), &TfGENECSQL::pbGridClick,
          QStringLiteral("Zoom"));
    pbGrid->setCheckable(true);
    boton(pbGrafico, "pbGrafico", QStringLiteral("Ver los datos en representación gráfica"), &TfGENECSQL::pbGraficoClick,
          QStringLiteral("Gráfico"));
    boton(pbUsuarios_RestringirAcceso, "pbUsuarios_RestringirAcceso",
          QStringLiteral("Restringir el Acceso a la Consulta a determinados Usuarios"),
          &TfGENECSQL::pbUsuarios_RestringirAccesoClick);
    boton(pbConfigurar_PersonalizarMenu, "pbConfigurar_PersonalizarMenu",
          QStringLiteral("Personalizar la Consulta en un Menú de Aplicación"), &TfGENECSQL::pbConfigurar_PersonalizarMenuClick,
          QStringLiteral("Menús"));
    boton(pbCopiar_Configuracion, "pbCopiar_Configuracion",
          QStringLiteral("Copiar la configuración de esta consulta a otras consultas"),
          &TfGENECSQL::pbCopiar_ConfiguracionClick, QStringLiteral("Copiar"));
    boton(pbCopiar2_AOtrasEmpresas, "pbCopiar2_AOtrasEmpresas", QStringLiteral("Copiar todas las consultas a otras empresas"),
          &TfGENECSQL::pbCopiar2_AOtrasEmpresasClick, QStringLiteral("Empresas"));
    boton(pbSalir, "pbSalir", QStringLiteral("&Salir"), &TfGENECSQL::pbSalirClick, QStringLiteral("&Salir"));
    raiz->addLayout(botones);

    // The description.
    PanelDescripcion = new QFrame(this);
    PanelDescripcion->setObjectName(QStringLiteral("PanelDescripcion"));
    auto* ld = new QHBoxLayout(PanelDescripcion);
    ld->setContentsMargins(0, 0, 4, 0);  // the combo 4 pixels from the panel's right edge
    ld->addWidget(new QLabel(QStringLiteral("Descripción de la Sentencia SQL"), PanelDescripcion));
    EditDescripcionFiltro = new QComboBox(PanelDescripcion);
    EditDescripcionFiltro->setObjectName(QStringLiteral("EditDescripcionFiltro"));
    EditDescripcionFiltro->setMaxVisibleItems(27);
    ld->addWidget(EditDescripcionFiltro, 1);
    raiz->addWidget(PanelDescripcion);
    // The activated signal comes from a choice by the user and not from setCurrentIndex, so code
    // that changes the combo has to call CargarSentencia itself.
    connect(EditDescripcionFiltro, &QComboBox::activated, this, [this](int) { EditDescripcionFiltroClick(); });

    // The statement.
    PanelSentencia = new QFrame(this);
    PanelSentencia->setObjectName(QStringLiteral("PanelSentencia"));
    auto* ls = new QVBoxLayout(PanelSentencia);
    ls->setContentsMargins(0, 0, 0, 0);
    auto* cabecera = new QHBoxLayout;
    cabecera->addWidget(new QLabel(QStringLiteral("Sentencia SQL"), PanelSentencia));
    cabecera->addStretch();
    pbIAG = new QPushButton(QStringLiteral("IA"), PanelSentencia);
    pbIAG->setObjectName(QStringLiteral("pbIAG"));
    pbIAG->setToolTip(QStringLiteral("Generar la sentencia SQL preguntando a la IA"));
    pbIAG->setFocusPolicy(Qt::NoFocus);
    connect(pbIAG, &QPushButton::clicked, this, &TfGENECSQL::pbIAGClick);
    cabecera->addWidget(pbIAG);
    ls->addLayout(cabecera);
    SentenciaSQL = new QPlainTextEdit(PanelSentencia);
    SentenciaSQL->setObjectName(QStringLiteral("SentenciaSQL"));
    QFont courier(QStringLiteral("Courier New"));
    // Where Courier New is not installed, the hint makes Qt look for another fixed-width font.
    courier.setStyleHint(QFont::Monospace);
    SentenciaSQL->setFont(courier);
    SentenciaSQL->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    SentenciaSQL->setLineWrapMode(QPlainTextEdit::NoWrap);
    ls->addWidget(SentenciaSQL);
    raiz->addWidget(PanelSentencia);

    // The result.
    QryConsultasSQL = new TQZLQuery(this);
    QryConsultasSQL->setObjectName(QStringLiteral("QryConsultasSQL"));
    DataSource1 = new TDataSource(this);
    DataSource1->setObjectName(QStringLiteral("DataSource1"));
    DataSource1->SetDataSet(QryConsultasSQL);
    DBGrid1 = new RejillaConsola(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->SetDataSource(DataSource1);
    DBGrid1->SetReadOnly(true);
    DBGrid1->horizontalHeader()->setSectionsClickable(true);
    connect(DBGrid1->horizontalHeader(), &QHeaderView::sectionClicked, this, &TfGENECSQL::DBGrid1TitleClick);
    // Tooltip events of the titles arrive at the header's viewport, not at the header, so
    // eventFilter has to watch this widget.
    DBGrid1->horizontalHeader()->viewport()->installEventFilter(this);
    raiz->addWidget(DBGrid1, 2);
    // A memo cell's button: the text viewer, editable while the grid is.
    DBGrid1->OnEditButtonClick = [this](QObject*) {
        // Cells that are not memos are ignored. On an editable grid the record is put into edit,
        // the viewer works on a copy of the text, and that copy is written back to the field. This
        // handler does not post the record, and a failure on the way is dropped without a message.
        TField* f = DBGrid1->SelectedField();
        if (!f || (f->DataType() != ftMemo && f->DataType() != ftWideMemo))
            return;
        const QString titulo = QStringLiteral("Consultas SQL; Campo ") + f->FieldName();
        try {
            if (DBGrid1->ReadOnly()) {
                VisualizarCampoTexto(QryConsultasSQL, titulo, f->FieldName());
            } else {
                QryConsultasSQL->Edit();
                QString texto = f->AsString();
                VisualizarAsignarCampoTexto(QryConsultasSQL, titulo, f->FieldName(), texto);
                f->SetAsString(texto);
            }
        } catch (const std::exception&) {
        }
    };

    // The grid's pop-up.
    PopupMenuGrid = new QMenu(this);
    PopupMenuGrid->setObjectName(QStringLiteral("PopupMenuGrid"));
    auto item = [&](QMenu* m, const char* nombre, const QString& texto, auto slot) {
        QAction* a = m->addAction(texto);
        a->setObjectName(QLatin1String(nombre));
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    // The action itself is passed on as Sender, so the three entries can share one handler.
    // FiltrarRegistrosporValoresDesdeHasta1Click finds two of them again by these object names, so
    // the names must stay in step with that method.
    for (const auto& [nombre, texto] : {std::pair{"FiltrarRegistrosporValorIgualA", "Filtrar Registros por Valor &Igual a..."},
                                        std::pair{"FiltrarRegistrosporValorDesde", "Filtrar Registros por Valor &Desde..."},
                                        std::pair{"FiltrarRegistrosporValorHasta", "Filtrar Registros por Valor &Hasta..."}}) {
        QAction* a = PopupMenuGrid->addAction(QString::fromUtf8(texto));
        a->setObjectName(QLatin1String(nombre));
        connect(a, &QAction::triggered, this, [this, a] { FiltrarRegistrosporValorClick(a); });
    }
    item(PopupMenuGrid, "CancelarFiltros1", QStringLiteral("&Cancelar Filtros"), &TfGENECSQL::CancelarFiltros1Click);
    item(PopupMenuGrid, "CancelarOrdenadoPor1", QStringLiteral("Cancelar &Ordenado Por"), &TfGENECSQL::CancelarOrdenadoPor1Click);
    item(PopupMenuGrid, "BuscarRegistro1", QStringLiteral("&Buscar Registro con Valor Igual a..."),
         &TfGENECSQL::BuscarRegistro1Click);
    DBGrid1->SetPopupMenu(PopupMenuGrid);
    DBGrid1->Loaded();

    // The insertion panel, hidden until asked for.
    PanelInserciones = new QFrame(this);
    PanelInserciones->setObjectName(QStringLiteral("PanelInserciones"));
    PanelInserciones->setFrameShape(QFrame::Panel);
    PanelInserciones->setFrameShadow(QFrame::Raised);
    PanelInserciones->setAutoFillBackground(true);
    auto* lp = new QHBoxLayout(PanelInserciones);
    auto columna = [&](const QString& titulo, QListWidget* l, int ancho) {
        auto* v = new QVBoxLayout;
        auto* t = new QLabel(titulo, PanelInserciones);
        t->setAlignment(Qt::AlignCenter);
        v->addWidget(t);
        v->addWidget(l);
        l->setMinimumWidth(ancho);
        lp->addLayout(v);
    };
    LBComandosSQL = lista(PanelInserciones, "LBComandosSQL");
    LBComandosSQL->addItems(ComandosConsolaSQL);
    LBOperacion = lista(PanelInserciones, "LBOperacion");
    LBOperacion->addItems(OperadoresConsolaSQL);
    LBTablas = lista(PanelInserciones, "LBTablas");
    // The row of a table in this list gives its alias number, so sorting also decides the aliases:
    // the table in row 3 is written as T3. Once the list holds other tables, the same table may
    // get another number.
    LBTablas->setSortingEnabled(true);
    LBCampos = lista(PanelInserciones, "LBCampos");
    columna(QStringLiteral("Comando SQL"), LBComandosSQL, 120);
    columna(QStringLiteral("OP"), LBOperacion, 40);
    columna(QStringLiteral("Tabla"), LBTablas, 120);
    columna(QStringLiteral("Campo"), LBCampos, 140);
    PanelInserciones->resize(480, 300);
    PanelInserciones->hide();
    PanelInserciones->installEventFilter(this);
    // The signal follows any change of row, by mouse, by arrow keys or by setCurrentRow, so the
    // field list keeps up with the selected table.
    connect(LBTablas, &QListWidget::currentRowChanged, this, [this](int) { LBTablasClick(); });
    connect(LBTablas, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem*) { LBTablasDblClick(); });
    connect(LBCampos, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem*) { LBCamposDblClick(); });
    connect(LBOperacion, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem*) { LBOperacionDblClick(); });
    connect(LBComandosSQL, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem*) { LBComandosSQLDblClick(); });

    // The pop-up of the window and the memo.
    PopupMenuVentana = new QMenu(this);
    PopupMenuVentana->setObjectName(QStringLiteral("PopupMenuVentana"));
    for (const auto& [nombre, texto, foco] :
         {std::tuple{"InsertarComandoSQL1", "Insertar Comando S&QL", LBComandosSQL},
          std::tuple{"InsertarTabla1", "Insertar &Tabla", LBTablas}, std::tuple{"InsertarCampo1", "Insertar &Campo", LBCampos}}) {
        QAction* a = PopupMenuVentana->addAction(QString::fromUtf8(texto));
        a->setObjectName(QLatin1String(nombre));
        // The list is copied to a plain variable because a lambda cannot capture a structured
        // binding before C++20.
        QListWidget* l = foco;
        connect(a, &QAction::triggered, this, [this, l] { PosicionaPanelInserciones(l); });
    }
    // Replaces the memo's standard context menu with the window's insertion menu.
    SentenciaSQL->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(SentenciaSQL, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { PopupMenuVentana->popup(SentenciaSQL->mapToGlobal(p)); });
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { PopupMenuVentana->popup(mapToGlobal(p)); });

    // Opening.
    if (fGENEINIC) {
        fGENEINIC->SetFormDimensionStd(this, QString());
        fGENEINIC->ConfigurarForm(this);
    }
    // Keys reach the window first, wherever the focus is.
    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);
    RellenarDescripciones(QString());
    // With no statement visible to the user the memo starts with the beginning of a query;
    // otherwise the first description, just selected, is loaded.
    if (EditDescripcionFiltro->count() == 0)
        SentenciaSQL->setPlainText(QStringLiteral("SELECT * FROM "));
    else
        CargarSentencia();
    if (fGENEINIC && fGENEINIC->Database)
        NombreBaseDatos = fGENEINIC->Database->DatabaseName();
    ConectarBaseDatos();
    SentenciaSQL->setFocus();
    // Restricting users and placing the statement in menus are for configuring users. Without the
    // data module or the main window the test gives false and both buttons stay disabled.
    const bool configurador = ModuloDatos && fGENEINIC
                              && ModuloDatos->EsUsuarioConfigurador(fGENEINIC->CodigoUsuarioActual, QStringLiteral("Silencio"));
    pbUsuarios_RestringirAcceso->setEnabled(configurador);
    pbConfigurar_PersonalizarMenu->setEnabled(configurador);
    pbIAG->setEnabled(true);
    // Import and the outputs start disabled because no result is open yet; EjecutarConsulta
    // enables them after a successful run.
    pbImportar->setEnabled(false);
    HabilitarSalidas(false);
    if (fGENEINIC)
        fGENEINIC->SetInternacionalizacion(this, QString());
}

TfGENECSQL::~TfGENECSQL() = default;

QString TfGENECSQL::DescripcionActual() const { return EditDescripcionFiltro->currentText(); }

// Refills the combo and selects Mostrar. When it is empty or not in the list the first entry is
// taken (indexOf gives -1, and max(0, -1) is 0), and an empty list selects nothing. A failed read
// counts as an empty list. The statement is not loaded here, so callers follow with
// CargarSentencia.
void TfGENECSQL::RellenarDescripciones(const QString& Mostrar)
{
    QStringList visibles;
    try {
        visibles = SentenciasVisiblesConsola(fGENEINIC ? fGENEINIC->CodigoUsuarioActual : QString());
    } catch (const std::exception&) {
    }
    EditDescripcionFiltro->blockSignals(true);
    EditDescripcionFiltro->clear();
    EditDescripcionFiltro->addItems(visibles);
    const int i = Mostrar.isEmpty() ? 0 : visibles.indexOf(Mostrar);
    EditDescripcionFiltro->setCurrentIndex(visibles.isEmpty() ? -1 : std::max(0, i));
    EditDescripcionFiltro->blockSignals(false);
}

void TfGENECSQL::CargarSentencia()
{
    // Both are emptied before the read, so a missing row or a failure leaves no options of the
    // previous statement behind. Those options include the list of authorised users, which must
    // not pass from one statement to another.
    m_leida = {};
    ListaInstrucciones.clear();
    try {
        if (const std::optional<TSentenciaConsola> f = LeerSentenciaConsola(DescripcionActual())) {
            // m_leida keeps the row as it was read, for the comparison when saving;
            // ListaInstrucciones is the copy that the buttons change.
            m_leida = *f;
            ListaInstrucciones = f->Instrucciones;
        }
    } catch (const std::exception&) {
    }
    SentenciaSQL->setPlainText(m_leida.Filtro);
    try {
        // A filter set on the previous result may name fields that the new statement lacks.
        QryConsultasSQL->SetFilter(QString());
    } catch (const std::exception&) {
    }
}

void TfGENECSQL::EditDescripcionFiltroClick()
{
    CargarSentencia();
    // With the zoom on, the memo is hidden and only the result shows, so the chosen statement runs
    // at once.
    if (pbGrid->isChecked())
        pbEjecutarClick();
}

// ----------------------------------------------------------- the database

void TfGENECSQL::ConectarBaseDatos()
{
    // With no name or no main window the query and both lists stay as they are.
    if (NombreBaseDatos.isEmpty() || !fGENEINIC)
        return;
    // The query is closed before it is pointed at another database, so no open result of the old
    // one stays in the grid.
    QryConsultasSQL->Close();
    QryConsultasSQL->SetDatabaseName(NombreBaseDatos);
    // The general database shows only its own tables and any other database shows the rest, so the
    // name, compared without regard to case, decides which list is asked for.
    const bool general = fGENEINIC->DatabaseGeneral
                         && NombreBaseDatos.compare(fGENEINIC->DatabaseGeneral->DatabaseName(), Qt::CaseInsensitive) == 0;
    LBTablas->clear();
    // Keeps the lines that hold at least one character other than white space, so a blank line
    // takes no row and no alias number.
    LBTablas->addItems(SplitLines(fGENEINIC->GetTablasFromArchivoCfg(
                                      general ? QStringLiteral("IncluirSoloTablasBDGeneral") : QStringLiteral("ExcluirTablasBDGeneral")))
                           .filter(QRegularExpression(QStringLiteral("\\S"))));
    if (LBTablas->count() > 0)
        LBTablas->setCurrentRow(0);
    // Also covers an empty table list, where no row can be selected and the field list has to end
    // up empty.
    CargaLBCampos();
}

// Fills the field list for the selected table, first from the database's own catalogue. A failed
// catalogue query is treated like one without rows, so both lead to the structure files. With no
// table selected the list stays empty.
void TfGENECSQL::CargaLBCampos()
{
    LBCampos->clear();
    if (!LBTablas->currentItem())
        return;
    const QString tabla = LBTablas->currentItem()->text();
    try {
        const db::Result r = bd::Filas(
            QStringLiteral("SELECT COLUMN_NAME FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_NAME = ?"), {tabla}, NombreBaseDatos);
        for (const auto& fila : r.rows)
            LBCampos->addItem(bd::TextoDe(fila.value(0)));
    } catch (const std::exception&) {
    }
    // A table not made yet in this database: its fields from the structure files.
    if (LBCampos->count() == 0 && fGENEINIC)
        for (const QString& c : SplitLines(fGENEINIC->GetCamposTablaFromArchivoCfg(tabla, QString())))
            if (!c.isEmpty())
                LBCampos->addItem(c);
}

void TfGENECSQL::LBTablasClick() { CargaLBCampos(); }

void TfGENECSQL::pbDatabase_CambiarClick()
{
    QString nombre = NombreBaseDatos;
    MensajePregunta(QStringLiteral("Introduzca el nombre de la nueva Base de Datos: "), nombre);
    nombre = nombre.trimmed();
    // The same name in other capitals counts as no change, so the open result and the lists are
    // kept.
    if (nombre.compare(NombreBaseDatos, Qt::CaseInsensitive) == 0)
        return;
    // Only a database of this installation: the name goes into a connection.
    if (!EsBaseDatosInstalacion(nombre)) {
        MensajeAdvertencia(QStringLiteral("¡La base de datos ") + nombre + QStringLiteral(" no existe en esta instalación!"));
        return;
    }
    NombreBaseDatos = nombre;
    ConectarBaseDatos();
}

// ------------------------------------------------------- insertion panel

void TfGENECSQL::PosicionaPanelInserciones(QListWidget* Foco)
{
    // Centres the panel at each call: a 480 by 300 panel in a 1000 by 700 window goes to (260,
    // 200). A position it was dragged to is therefore not kept.
    PanelInserciones->move((width() - PanelInserciones->width()) / 2, (height() - PanelInserciones->height()) / 2);
    PanelInserciones->show();
    PanelInserciones->raise();
    if (Foco)
        Foco->setFocus();
}

namespace {

// No selected row counts as row 0, so an alias number is never negative.
int posicion(QListWidget* l) { return l->currentRow() < 0 ? 0 : l->currentRow(); }

}  // namespace

// The whole memo is passed out and replaced by the returned text. setPlainText clears the undo
// history and moves the cursor, and the same holds for the other insertion methods.
void TfGENECSQL::LBTablasDblClick()
{
    if (LBTablas->currentItem())
        SentenciaSQL->setPlainText(InsertarTablaConsola(SentenciaSQL->toPlainText(), LBTablas->currentItem()->text(),
                                                        posicion(LBTablas)));
}

void TfGENECSQL::LBCamposDblClick()
{
    if (LBCampos->currentItem())
        SentenciaSQL->setPlainText(
            InsertarCampoConsola(SentenciaSQL->toPlainText(), posicion(LBTablas), LBCampos->currentItem()->text()));
}

void TfGENECSQL::LBOperacionDblClick()
{
    if (LBOperacion->currentItem())
        SentenciaSQL->setPlainText(InsertarOperadorConsola(SentenciaSQL->toPlainText(), LBOperacion->currentItem()->text()));
}

void TfGENECSQL::LBComandosSQLDblClick()
{
    if (!LBComandosSQL->currentItem())
        return;
    // With no field selected an empty name is passed, so a command can be inserted before any
    // field is chosen.
    SentenciaSQL->setPlainText(InsertarComandoConsola(SentenciaSQL->toPlainText(), LBComandosSQL->currentItem()->text(),
                                                      posicion(LBTablas),
                                                      LBCampos->currentItem() ? LBCampos->currentItem()->text() : QString()));
}

// Does three jobs for the child widgets: sends the window's shortcuts to keyPressEvent, shows cut
// column titles as hints and drags the insertion panel. Returning true ends the event here;
// anything else goes on to the widget.
bool TfGENECSQL::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::KeyPress && o != this) {
        auto* k = static_cast<QKeyEvent*>(e);
        const bool ctrlShift = (k->modifiers() & Qt::ControlModifier) && (k->modifiers() & Qt::ShiftModifier);
        // The shortcuts are taken before the focused child sees them; otherwise the memo or the
        // grid could give Ctrl+Shift+C and Ctrl+Shift+V a meaning of their own.
        if (k->key() == Qt::Key_F9 || (ctrlShift && (k->key() == Qt::Key_C || k->key() == Qt::Key_V))) {
            keyPressEvent(k);
            return true;
        }
        // Return moves one cell to the right. In the last column it stays where it is, but the key
        // is still consumed.
        if (o == DBGrid1 && (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)) {
            const QModelIndex i = DBGrid1->currentIndex();
            if (i.isValid() && i.column() + 1 < DBGrid1->model()->columnCount())
                DBGrid1->setCurrentIndex(i.siblingAtColumn(i.column() + 1));
            return true;
        }
    }
    if (e->type() == QEvent::ToolTip && DBGrid1 && o == DBGrid1->horizontalHeader()->viewport()) {
        // A title the column cuts shows whole as its hint.
        const auto* ayuda = static_cast<QHelpEvent*>(e);
        const QHeaderView* cabecera = DBGrid1->horizontalHeader();
        // Past the last column the index is -1, which gives an empty title and so hides any hint.
        const int seccion = cabecera->logicalIndexAt(ayuda->pos());
        const QString titulo = seccion < 0 ? QString() : DBGrid1->model()->headerData(seccion, Qt::Horizontal).toString();
        // The 16 is the padding used when the columns are sized. A title of 190 pixels needs 206,
        // so it gets a hint in a section of 180 and none in one of 220.
        if (!titulo.isEmpty() &&
            QFontMetrics(cabecera->font()).horizontalAdvance(titulo) + 16 > cabecera->sectionSize(seccion))
            QToolTip::showText(ayuda->globalPos(), titulo, cabecera->viewport());
        else
            QToolTip::hideText();
        return true;
    }
    if (o == PanelInserciones) {
        if (e->type() == QEvent::MouseButtonPress) {
            // The drag is measured in global coordinates, because positions relative to the panel
            // would shift as it moves. Pressed at (500, 400) with the panel at (260, 200), a move
            // to (530, 390) puts the panel at (290, 190).
            EstaMoviendoPanelInserciones = true;
            PosicionInicialMouse = static_cast<QMouseEvent*>(e)->globalPosition().toPoint();
            PosicionInicialPanel = PanelInserciones->pos();
        } else if (e->type() == QEvent::MouseMove && EstaMoviendoPanelInserciones) {
            PanelInserciones->move(PosicionInicialPanel + static_cast<QMouseEvent*>(e)->globalPosition().toPoint()
                                   - PosicionInicialMouse);
        } else if (e->type() == QEvent::MouseButtonRelease) {
            EstaMoviendoPanelInserciones = false;
        }
    }
    // Mouse events on the panel are not consumed, so it still receives them after the drag has
    // used them.
    return QWidget::eventFilter(o, e);
}

// Reached both by keys sent to the window itself and by the shortcuts that eventFilter forwards.
// Copying and pasting a record need an open query; without one the key does nothing.
void TfGENECSQL::keyPressEvent(QKeyEvent* e)
{
    const bool ctrlShift = (e->modifiers() & Qt::ControlModifier) && (e->modifiers() & Qt::ShiftModifier);
    if (ctrlShift && e->key() == Qt::Key_C) {
        if (QryConsultasSQL->Active())
            ServiciosVentanasPrograma().CopiarRegistroAlBuffer(QryConsultasSQL);
    } else if (ctrlShift && e->key() == Qt::Key_V) {
        if (QryConsultasSQL->Active())
            ServiciosVentanasPrograma().PegarRegistroDelBuffer(QryConsultasSQL, QString());
    } else if (e->key() == Qt::Key_F9) {
        pbEjecutarClick();
    } else {
        QWidget::keyPressEvent(e);
    }
}

// ------------------------------------------------------------------ running

void TfGENECSQL::pbEjecutarClick()
{
    // The common entry for F9, the button, the column titles, cancelling the order, the zoomed
    // combo and the AI answer. A new way of running a statement should come through here too, so
    // that the checks below apply to it.
    if (SentenciaSQL->toPlainText().isEmpty())
        return;
    // The working options are checked, not the stored row, so a change of users made in this
    // window counts before it is saved.
    if (!AccesoSentenciaConsola(ListaInstrucciones, fGENEINIC ? fGENEINIC->CodigoUsuarioActual : QString())) {
        MensajeAdvertencia(QStringLiteral("¡Vd. no tiene acceso a la consulta!"));
        return;
    }
    // Needed only with the modification on: with it off, EjecutarConsulta refuses whatever is not
    // a query and marks the run as read-only.
    if (pbEditar->isChecked() && NombraRegistroAccesos(SentenciaSQL->toPlainText())) {
        MensajeAdvertencia(QStringLiteral("¡No es posible manipular el registro de accesos!"));
        return;
    }
    // The grid follows the toggle at the moment of the run, not when the toggle is clicked. This
    // is why ActivarModificacionDatos tells the user to run the statement again.
    DBGrid1->SetReadOnly(!pbEditar->isChecked());
    EjecutarConsulta();
    if (fGENEINIC)
        fGENEINIC->SetInternacionalizacion(this, QString());
}

// Reads the "Font" option as family, style, colour and size, parted by commas, the form
// pbFontClick writes. Missing parts read as empty: "Arial,,,12" sets the family and the size and
// leaves the colour alone. Without the option the grid keeps the font it has.
void TfGENECSQL::AplicarFuente()
{
    const QString opcion = GetValorTexto(QStringLiteral("Font"), ListaInstrucciones);
    if (opcion.isEmpty())
        return;
    const QStringList partes = opcion.split(QLatin1Char(','));
    QFont f = DBGrid1->font();
    const QFont estandar = QApplication::font();
    const QString nombre = partes.value(0).trimmed();
    // Two family names stand for the application's own font: the first takes just its family, the
    // second the whole font with its size scaled. Other names are used as written.
    if (nombre == QLatin1String("MS Reference Sans Serif"))
        f.setFamily(estandar.family());
    else if (nombre == QLatin1String("MS Sans Serif")) {
        f = estandar;
        if (fGENEINIC && estandar.pointSize() > 0)
            f.setPointSize(fGENEINIC->ScaleValue(estandar.pointSize()));
    } else if (!nombre.isEmpty())
        f.setFamily(nombre);
    // The numbers 0 to 3 pick bold, italic, underline or strike-out. Since every flag is assigned,
    // at most one is set afterwards, and any other number clears all four.
    const int estilo = EstiloFuenteDeNombre(partes.value(1).trimmed());
    f.setBold(estilo == 0);
    f.setItalic(estilo == 1);
    f.setUnderline(estilo == 2);
    f.setStrikeOut(estilo == 3);
    bool ok = false;
    const int tamano = partes.value(3).trimmed().toInt(&ok);
    // A size that is missing, not a number or not positive changes nothing, and neither does one
    // equal to the application font's.
    if (ok && tamano > 0 && tamano != estandar.pointSize())
        f.setPointSize(fGENEINIC ? fGENEINIC->ScaleValue(tamano) : tamano);
    DBGrid1->setFont(f);
    if (!partes.value(2).trimmed().isEmpty()) {
        QPalette p = DBGrid1->palette();
        p.setColor(QPalette::Text, qcolorDe(ColorDeNombre(partes.value(2).trimmed())));
        DBGrid1->setPalette(p);
    }
    QFont titulo = f;
    DBGrid1->horizontalHeader()->setFont(titulo);
    QPalette ph = DBGrid1->horizontalHeader()->palette();
    ph.setColor(QPalette::ButtonText, QColor(0, 0, 128));
    DBGrid1->horizontalHeader()->setPalette(ph);
}

// Runs after a query has opened, when its fields exist. It settles the title, the editor and the
// display of each column by the field's type and then its width, and tells the grid once at the
// end. Columns without a field are skipped.
void TfGENECSQL::ConfigurarColumnas()
{
    OcultarCamposNoVisiblesUsuario(this);
    for (int i = 0; i < DBGrid1->Columns().Count(); ++i) {
        TColumn* c = DBGrid1->Columns().Items(i);
        TField* f = c->Field();
        if (!f)
            continue;
        c->Title.Caption = TituloColumnaResultado(f->FieldName());
        switch (f->DataType()) {
        case ftMemo:
        case ftWideMemo:
            // The button in the cell is what leads to the text viewer set up in the constructor.
            c->ButtonStyle = cbsEllipsis;
            // The width step below recognises memo columns by this same 200 and leaves them alone,
            // so both places must change together.
            c->Width = 200;
            break;
        case ftFloat:
        case ftBCD:
            c->ButtonStyle = cbsAuto;
            // The display format belongs to numeric fields, so the cast guards against a field
            // object of another class.
            if (auto* n = qobject_cast<TNumericField*>(f))
                n->DisplayFormat = TfGENEINIC::ReasignaPlantilla(f->FieldName());
            c->Width = DBGrid1->fontMetrics().horizontalAdvance(QString(std::max(1, f->DisplayWidth()), QLatin1Char('Z')));
            break;
        case ftDate:
        case ftTime:
        case ftDateTime:
            c->ButtonStyle = cbsAuto;
            f->SetDisplayWidth(10);
            // The field's name, not its type, decides how the value is shown: "FechaHora" holds
            // "HORA" in capitals and gets GetTextHora, while "Fecha" gets GetTextFecha.
            if (f->FieldName().toUpper().contains(QLatin1String("HORA")))
                f->OnGetText = &TModuloDatos::GetTextHora;
            else
                f->OnGetText = &TModuloDatos::GetTextFecha;
            break;
        default:
            c->ButtonStyle = cbsAuto;
        }
        // A short column is as wide as its title, up to thirty characters:
        // a longer title (an expression, a long CASE) is cut, and shows whole
        // as its hint.
        if (c->Width != 200) {
            const QFontMetrics fm(DBGrid1->horizontalHeader()->font());
            const int titulo = std::min(fm.horizontalAdvance(c->Title.Caption), AnchoTituloEntero(fm)) + 16;
            // A width already set is respected. Otherwise it comes from the field's display width,
            // held between 1 and 40 characters: a text field of 200 is measured as 40. The column
            // then takes the wider of title and data.
            const int datos = c->Width > 0 ? c->Width
                                           : DBGrid1->fontMetrics().horizontalAdvance(
                                                 QString(std::clamp(f->DisplayWidth(), 1, 40), QLatin1Char('Z')));
            c->Width = std::max(titulo, datos);
        }
    }
    DBGrid1->Columns().Changed();
}

// These buttons need an open result. Import is left out because it also needs the modification on,
// so callers set it themselves.
void TfGENECSQL::HabilitarSalidas(bool Exportar)
{
    pbExportar->setEnabled(Exportar);
    for (QPushButton* b : {pbExcel, pbImprimir, pbImprimir2_Apaisado, pbGrafico})
        b->setEnabled(Exportar);
}

// Closes the old result, tidies the text, asks for the variables, refuses a statement that is no
// query while the modification is off, and then runs. Each step can end the run, and by then the
// previous result is already closed.
void TfGENECSQL::EjecutarConsulta()
{
    pbImportar->setEnabled(false);
    QryConsultasSQL->Close();
    AplicarFuente();
    // The ", " the lists leave is taken out of the text that runs.
    const QString texto = QuitarComaFinalConsola(SentenciaSQL->toPlainText());
    // The memo is rewritten only when the text really changed, since setPlainText would clear the
    // undo history and move the cursor.
    if (texto != SentenciaSQL->toPlainText())
        SentenciaSQL->setPlainText(texto);
    // Comes before the run because it puts the statement and its parameters into the query.
    if (!PrepararVariablesConsola(*QryConsultasSQL, texto))
        return;
    const bool consulta = EsConsultaConsola(texto);
    if (!consulta && !pbEditar->isChecked()) {
        MensajeAdvertencia(MotivoNoConsulta(texto));
        HabilitarSalidas(false);
        return;
    }
    // The panel floats over the window and would cover the result.
    PanelInserciones->hide();
    // With the edit toggle up nothing the statement does to data may survive.
    QryConsultasSQL->ReadOnlyRun = !pbEditar->isChecked();
    QryConsultasSQL->SetReadOnly(!pbEditar->isChecked());
    // A statement a user typed never makes a table: one the database lacks
    // is told, as any other failure, in one message.
    QString aviso, informacion;
    {
        // Messages wait in the two strings until the normal cursor is back, so no dialog opens
        // under the wait cursor. Qt stacks override cursors, so each one set has to be restored
        // once; the catch below makes both outcomes reach that line.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        try {
            // For a query the option text reads "Open,No Crear Tabla,Propagar". The failure has to
            // arrive here as an exception, because the catch turns it into the one warning shown.
            TModuloDatos::EjecutarQuery(QryConsultasSQL, (consulta ? QStringLiteral("Open") : QStringLiteral("ExecSQL")) +
                                                             QStringLiteral(",No Crear Tabla,Propagar"));
            if (consulta) {
                ConfigurarColumnas();
                QryConsultasSQL->First();
                HabilitarSalidas(true);
                // Importing adds to the result, so it needs a query that has opened and the
                // modification on.
                pbImportar->setEnabled(pbEditar->isChecked());
            } else {
                HabilitarSalidas(false);
                informacion = MensajeFilasCambiadasConsola(QryConsultasSQL->RowsAffected());
            }
        } catch (const std::exception& e) {
            aviso = MensajeFalloConsola(texto, e);
            HabilitarSalidas(false);
        }
        QApplication::restoreOverrideCursor();
    }
    if (!aviso.isEmpty())
        MensajeAdvertencia(aviso);
    if (!informacion.isEmpty())
        MensajeInformacion(informacion);
}

void TfGENECSQL::pbEditarClick() { ActivarModificacionDatos(); }

// Switching off disables import at once. Switching on changes neither the query nor the grid, so
// the user is told that a new run is needed.
void TfGENECSQL::ActivarModificacionDatos()
{
    if (!pbEditar->isChecked())
        pbImportar->setEnabled(false);
    else
        MensajeInformacion(QStringLiteral(
            "Para hacer efectiva la activación de la Modificación de Datos debe volver a ejecutar la Sentencia SQL."));
}

void TfGENECSQL::pbRefrescarClick()
{
    // A failed refresh is ignored, without a message.
    try {
        QryConsultasSQL->Refresh();
    } catch (const std::exception&) {
    }
}

void TfGENECSQL::DBGrid1TitleClick(int Columna)
{
    if (!QryConsultasSQL->Active())
        return;
    // The header reports a section number, which has to be turned into the grid's column. A column
    // without a field name cannot be ordered by and is ignored.
    TColumn* c = DBGrid1->ColumnAtView(Columna);
    if (!c || c->FieldName.isEmpty())
        return;
    // The order is written into the statement itself and the statement runs again with all its
    // checks. Clicking Codigo on a text without an order adds the line "ORDER BY Codigo". The
    // stored row does not change until the user saves.
    SentenciaSQL->setPlainText(OrdenarPorConsola(SentenciaSQL->toPlainText(), c->FieldName));
    pbEjecutarClick();
}

void TfGENECSQL::CancelarOrdenadoPor1Click()
{
    // The statement runs again even when it held no order to take away.
    SentenciaSQL->setPlainText(QuitarOrdenadoPorConsola(SentenciaSQL->toPlainText()));
    pbEjecutarClick();
}

void TfGENECSQL::CancelarFiltros1Click()
{
    try {
        // The filter works on the open result, so the statement is not run again. Both the text
        // and the switch are reset, so a filter set later does not meet the old one.
        QryConsultasSQL->SetFilter(QString());
        QryConsultasSQL->SetFiltered(false);
    } catch (const std::exception&) {
    }
}

void TfGENECSQL::FiltrarRegistrosporValorClick(QObject* Sender)
{
    if (fGENEINIC)
        fGENEINIC->FiltrarRegistrosporValorClick(Sender, DBGrid1);
}

void TfGENECSQL::FiltrarRegistrosporValoresDesdeHasta1Click()
{
    // Applies the lower limit first and then the upper, through the same handler as the menu
    // entries. A name not found in the menu is skipped.
    for (const char* n : {"FiltrarRegistrosporValorDesde", "FiltrarRegistrosporValorHasta"})
        if (QAction* a = PopupMenuGrid->findChild<QAction*>(QLatin1String(n)))
            FiltrarRegistrosporValorClick(a);
}

void TfGENECSQL::BuscarRegistro1Click()
{
    TField* f = DBGrid1->SelectedField();
    if (!f || !QryConsultasSQL->Active())
        return;
    // The question starts with the selected cell's text as displayed, so accepting it unchanged
    // searches for the current value.
    QString valor = f->DisplayText();
    MensajePregunta(QStringLiteral("Introduzca el valor a buscar en el campo ") + TituloColumnaResultado(f->FieldName()), valor);
    try {
        // False means no match. An exception, such as for a value that does not suit the field, is
        // told as a field that cannot be searched.
        if (!QryConsultasSQL->Locate(f->FieldName(), valor))
            MensajeInformacion(QStringLiteral("No se ha encontrado ninguna coincidencia"));
    } catch (const std::exception&) {
        MensajeAdvertencia(QStringLiteral("No se puede realizar una búsqueda por este campo"));
    }
}

// ------------------------------------------------------------------ storing

void TfGENECSQL::pbGuardar_FiltroClick()
{
    // A statement without a description has no row to write over, so it is saved as a new one.
    const QString descripcion = DescripcionActual();
    if (descripcion.isEmpty()) {
        pbGuardar2_FiltroComoClick();
        return;
    }
    const TSentenciaConsola nueva{FiltroGuardadoConsola(SentenciaSQL->toPlainText()), ListaInstrucciones};
    // After a successful save the new content becomes the reference. Without this, a second save
    // would compare the row with the older text and take the user's own change for another user's.
    // After a refusal m_leida stays, so the conflict is found again.
    if (GuardarSentenciaConsola(descripcion, nueva, m_leida))
        m_leida = nueva;
}

void TfGENECSQL::pbGuardar2_FiltroComoClick()
{
    QString descripcion;
    MensajePregunta(QStringLiteral("Introduzca la Descripción de la Sentencia SQL: "), descripcion);
    if (descripcion.isEmpty())
        return;
    if (!GuardarSentenciaComoConsola(descripcion, {FiltroGuardadoConsola(SentenciaSQL->toPlainText()), ListaInstrucciones}))
        return;
    RellenarDescripciones(descripcion);
    // A statement the user may not see (restricted to others) still shows.
    if (DescripcionActual() != descripcion) {
        // RellenarDescripciones falls back to the first entry when the new description is not
        // among the visible ones. It is added and selected by hand here; otherwise CargarSentencia
        // would load a different statement.
        EditDescripcionFiltro->addItem(descripcion);
        EditDescripcionFiltro->setCurrentText(descripcion);
    }
    // Reads the new row back, so that m_leida matches what is stored.
    CargarSentencia();
}

void TfGENECSQL::pbEliminar_FiltroClick()
{
    // Without a description the question is not even asked, because the first condition already
    // ends the method.
    if (DescripcionActual().isEmpty()
        || confirmar(QStringLiteral("¿Está seguro de querer eliminar la sentencia SQL?")) == QLatin1String("NO"))
        return;
    EliminarSentenciaConsola(DescripcionActual());
    // The first remaining statement is selected and then loaded, so the memo does not keep the
    // text of the deleted one.
    RellenarDescripciones(QString());
    CargarSentencia();
}

// Changes the working options and not the stored row; saving is left to the caller or the user.
void TfGENECSQL::FusionarInstrucciones(const QStringList& Cambios)
{
    ListaInstrucciones = FusionarInstruccionesConsola(ListaInstrucciones, Cambios);
}

void TfGENECSQL::PreguntarGuardar()
{
    EsperarMilisegundos(500);
    MensajeInformacion(kRecuerde);
    // Only "SI" saves. Otherwise the change stays in ListaInstrucciones and is lost when another
    // statement is loaded.
    if (confirmar(QStringLiteral("Para que los cambios realizados queden registrados debe guardar la Sentencia SQL actual. "
                                 "¿Desea hacerlo a continuación?"))
        == QLatin1String("SI"))
        pbGuardar_FiltroClick();
}

void TfGENECSQL::pbUsuarios_RestringirAccesoClick()
{
    QStringList opciones;
    try {
        const db::Result r = bd::Filas(QStringLiteral("SELECT Codigo, Nombre FROM USUARIO   ORDER BY Codigo"), {},
                                       QStringLiteral("DatabaseGeneral"));
        const QStringList actuales =
            GetValorTexto(QStringLiteral("UsuariosAutorizados"), ListaInstrucciones).split(QLatin1Char(','), Qt::SkipEmptyParts);
        for (const auto& fila : r.rows) {
            const QString codigo = bd::TextoDe(fila.value(0));
            // Users already authorised carry a "*" at the end. A line such as "U1 - Nombre*" is
            // later cut at its first space, which leaves "U1" and drops both name and mark, so
            // this relies on codes without spaces.
            opciones << codigo + QStringLiteral(" - ") + bd::TextoDe(fila.value(1))
                            + (actuales.contains(codigo) ? QStringLiteral("*") : QString());
        }
    } catch (const std::exception& e) {
        MensajeAdvertencia(ExceptionMessage(e));
        return;
    }
    QString valor;
    for (const QString& l : elegir(QStringLiteral("Seleccion de Usuarios"), opciones, false))
        valor += l.section(QLatin1Char(' '), 0, 0) + QLatin1Char(',');
    // Choosing U1 and U2 gives "U1,U2,"; the readers skip the empty piece after the last comma.
    // Choosing nobody gives an empty value, which removes the option and with it the restriction.
    FusionarInstrucciones({QStringLiteral("UsuariosAutorizados=") + valor});
    PreguntarGuardar();
}

void TfGENECSQL::pbConfigurar_PersonalizarMenuClick()
{
    // This program is none of the suite's module programs: itself and the
    // program map's names.
    QStringList opciones;
    const QStringList actuales =
        GetValorTexto(QStringLiteral("AplicacionesContenedoras"), ListaInstrucciones).split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString& n : AplicacionesContenedorasPosibles())
            opciones << n + (actuales.contains(n) ? QStringLiteral("*") : QString());
    QString valor;
    // Asked for with the ordered option. The names are joined in the order in which they come
    // back, with a comma after each one as in the list of users.
    for (const QString& l : elegir(QStringLiteral("Seleccion de Aplicaciones Contenedoras"), opciones, true))
        valor += l + QLatin1Char(',');
    FusionarInstrucciones({QStringLiteral("AplicacionesContenedoras=") + valor});
    PreguntarGuardar();
}

void TfGENECSQL::pbCopiar_ConfiguracionClick()
{
    QStringList nombres =
        SplitLines(TModuloDatos::GetFormatosPersonalizados(QString(), QString(), QStringLiteral("ConsultasSQL")));
    nombres.removeAll(QString());
    const QStringList elegidos = elegir(QStringLiteral("Selección de Consultas SQL"), nombres, false);
    if (elegidos.isEmpty())
        return;
    EsperarMilisegundos(500);
    if (confirmar(QStringLiteral("¿Está seguro de querer copiar la configuración a las consultas SQL indicadas?"))
        != QLatin1String("SI"))
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        // The working options are copied, including changes not yet saved, and they replace the
        // whole option text of the chosen statements instead of being merged into it.
        CopiarConfiguracionConsola(elegidos, ListaInstrucciones);
    } catch (const std::exception& e) {
        // The cursor is restored on this path as well, before the warning opens.
        QApplication::restoreOverrideCursor();
        MensajeAdvertencia(ExceptionMessage(e));
        return;
    }
    QApplication::restoreOverrideCursor();
    // The current statement may be among those just rewritten. Reading it again keeps the next
    // save from taking this change for another user's. The memo and the working options are left
    // alone, so unsaved edits survive.
    if (const auto f = LeerSentenciaConsola(DescripcionActual()))
        m_leida = *f;
    MensajeInformacion(kRecuerde);
}

void TfGENECSQL::pbCopiar2_AOtrasEmpresasClick()
{
    if (!fGENEINIC)
        return;
    // Declared before the copy window, so it is destroyed after it and outlives its use there.
    TQZLTable tabla(this);
    tabla.SetDatabaseName(fGENEINIC->Database->DatabaseName());
    tabla.SetTableName(QStringLiteral("FILTRO"));
    tabla.Loaded();
    if (!fGENEINIC->AperturaTablaOK(&tabla))
        return;
    // The combo's entries are the statements this user can see, and their quoted descriptions
    // limit the rows to copy. With no entries the IN part is left out, since an empty IN list is
    // not valid SQL, and the condition on NombreTabla stands alone.
    QStringList literales;
    for (int i = 0; i < EditDescripcionFiltro->count(); ++i)
        literales << Entrecomillar(EditDescripcionFiltro->itemText(i));
    tabla.SetFiltroUsuario(QStringLiteral("NombreTabla=") + Entrecomillar(QStringLiteral("SQL"))
                           + (literales.isEmpty() ? QString() : QStringLiteral(" AND Descripcion IN (") + literales.join(QLatin1Char(','))
                                                                    + QLatin1Char(')')));
    tabla.SetFiltered(true);
    TfGENECOPI copia(this);
    copia.CopiarRegistrosAOtrasEmpresas(&tabla, QString());
}

// -------------------------------------------------------------- the rest

void TfGENECSQL::pbFontClick()
{
    QFont f = DBGrid1->font();
    if (!ServiciosVentanasPrograma().DialogoFuente(f))
        return;
    DBGrid1->setFont(f);
    DBGrid1->horizontalHeader()->setFont(f);
    TFontStyles estilos;
    for (const auto& [puesto, estiloFuente] : {std::pair{f.bold(), fsBold}, std::pair{f.italic(), fsItalic},
                                               std::pair{f.underline(), fsUnderline}, std::pair{f.strikeOut(), fsStrikeOut}})
        if (puesto)
            estilos += estiloFuente;
    // Empty unless exactly one style is set.
    const QString estilo = NombreEstiloFuente(estilos);
    // Writes family, style, colour and size in the order AplicarFuente reads them. The size is -1
    // for a font measured in pixels, which AplicarFuente ignores. The option reaches the database
    // when the user saves the statement.
    FusionarInstrucciones({QStringLiteral("Font=") + f.family() + QLatin1Char(',') + estilo + QLatin1Char(',')
                           + NombreColor(colorDe(DBGrid1->palette().color(QPalette::Text))) + QLatin1Char(',')
                           + QString::number(f.pointSize())});
}

void TfGENECSQL::Imprimir(bool Apaisado)
{
    if (!QryConsultasSQL->Active())
        return;
    // The report lives as long as this call. The preview and the printing receive references to
    // it, so they must be done with it when they return.
    TfGENELPRO listado;
    listado.SetDataSet(QryConsultasSQL);
    listado.SetTitulo(DescripcionActual());
    listado.TieneWordWrap = true;
    listado.ColumnasConTotales = QStringLiteral("Todas");
    listado.SetApaisado(Apaisado);
    listado.LBFont = DBGrid1->font();
    // When the report cannot be prepared, the user is not asked about the preview and nothing is
    // printed.
    if (!listado.QuickReport->Prepare())
        return;
    if (confirmar(QStringLiteral("¿Desea realizar una visualización previa?")) == QLatin1String("SI"))
        MostrarPrevisualizacion(*listado.QuickReport, this);
    else
        ImprimirQR(*listado.QuickReport);
}

void TfGENECSQL::pbImprimirClick() { Imprimir(false); }
void TfGENECSQL::pbImprimir2_ApaisadoClick() { Imprimir(true); }

void TfGENECSQL::pbExportarClick() { ExportarRegistros(QryConsultasSQL, nullptr, QStringLiteral("SQL.TXT"), QString()); }

// Works on the open query, which is why its button is enabled only after a query run with the
// modification on.
void TfGENECSQL::pbImportarClick() { ImportarRegistros(QryConsultasSQL, nullptr, QStringLiteral("SQL.TXT"), QString()); }

void TfGENECSQL::pbExcelClick()
{
    // A record still being edited or inserted has to be finished first, so the sheet does not come
    // from a half-written row.
    if (QryConsultasSQL->State() == dsEdit || QryConsultasSQL->State() == dsInsert) {
        MensajeInformacion(QStringLiteral("Debe finalizar la edición o grabación del registro antes de exportar"));
        return;
    }
    // Between this call and EnableControls the grid does not follow the dataset, so it does not
    // redraw for each row exported.
    QryConsultasSQL->DisableControls();
    ExportarRegistrosAExcel(QryConsultasSQL, nullptr, QStringLiteral("SQL"), QString());
    QryConsultasSQL->EnableControls();
}

// Hiding the statement gives its space to the grid. EditDescripcionFiltroClick reads the same
// toggle to run a statement as soon as it is chosen.
void TfGENECSQL::pbGridClick() { PanelSentencia->setVisible(!pbGrid->isChecked()); }

void TfGENECSQL::pbGraficoClick()
{
    if (!QryConsultasSQL->Active() || QryConsultasSQL->IsEmpty()) {
        MensajeInformacion(QStringLiteral("No es posible realizar una representación gráfica de los datos"));
        return;
    }
    // A wrong number is asked for again, as its warning says; a question
    // cancelled, or the same wrong answer again, gives up.
    QString valores = QStringLiteral("10");
    QString erroneo;
    for (;;) {
        MensajePregunta(QStringLiteral("Introduzca el número de Valores a Representar"), valores);
        // A null answer is a cancelled question. Typing "abc" fails the check and is remembered:
        // "abc" again leaves, while "20" goes on to the chart. On the first round erroneo is null,
        // so there is nothing to compare with.
        if (valores.isNull() || (!erroneo.isNull() && valores == erroneo))
            return;
        if (ValidarEntero(valores, QStringLiteral("Valores a Representar")))
            break;
        erroneo = valores;
    }
    QString tarta;
    MensajeConfirmacion(QStringLiteral("¿Desea que la representación sea en forma de tarta?"), QStringLiteral("NO"), tarta);
    const auto [parametros, datos] =
        TextosGraficoConsola(*QryConsultasSQL, DescripcionActual(), valores.trimmed().toInt(), tarta == QLatin1String("SI"));
    ServiciosVentanasPrograma().VisualizarGrafico(parametros, datos);
}

void TfGENECSQL::pbIAGClick()
{
    QString respuesta;
    AbrirConsultaIA(QString(), QStringLiteral("Origen:GetTransactSQL(FullAccess)"), respuesta);
    // The answer replaces the memo even when it is empty, but an empty one is not run. The working
    // options remain those of the loaded statement, so its list of users still decides whether the
    // answer may run.
    SentenciaSQL->setPlainText(respuesta);
    // Released, so that a statement that changes data is shown, not run.
    pbEditar->setChecked(false);
    // setChecked does not emit clicked, so pbEditarClick does not run and import has to be
    // disabled here.
    pbImportar->setEnabled(false);
    if (!respuesta.isEmpty())
        pbEjecutarClick();
}

void TfGENECSQL::pbSalirClick()
{
    // Inside an MDI area the frame around this widget is what must close; closing just the widget
    // would not address the frame.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->close();
    else
        close();
}

void InstalarConsolaSQL()
{
    // Registers the function that creates the window under its name, so this has to run before the
    // console is opened by that name. A new window is made at each call.
    RegistrarClaseVentana(QStringLiteral("fGENECSQL"), []() -> QWidget* { return new TfGENECSQL; });
}
