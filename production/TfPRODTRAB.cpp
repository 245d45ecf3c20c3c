/*
 * Edits work parts in a grid over a live query of PARTE and keeps each change in step with the
 * part's posting. The ranges chosen by the user become the query through SentenciaRango and
 * AplicarRango. A post checks the row and notes its key in Table1BeforePost, unposts, writes and
 * posts it in one transaction in GrabarParte, and rereads the grid in Table1AfterPost; deletion
 * follows a similar path. The noted key and m_grabado carry the outcome between those steps. Times
 * are kept in hours, with a record of those just typed in another unit.
 */
#include "production/TfPRODTRAB.h"

#include "components/QZLDBGrid.h"
#include "components/QZLDatabase.h"
#include "components/QZLQuery.h"
#include "components/QZLTable.h"
#include "components/Respuestas.h"
#include "components/Transaccion.h"
#include "genew/datamodule/SentenciasSQL.h"
#include "genew/datamodule/ListadoProgramable.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/helpers/Fechas.h"
#include "genew/helpers/Valores.h"
#include "genew/framework/ClaveAdjuntos.h"
#include "genew/framework/RutinasGenerales.h"
#include "genew/framework/Proveedores.h"
#include "genew/framework/Mensajes.h"
#include "genew/framework/TfGENEINIC.h"
#include "genew/framework/TfMantenimientoStd.h"
#include "genew/framework/ServiciosMantenimiento.h"
#include "genew/framework/ServiciosVentanas.h"
#include "genew/records/Duplicacion.h"
#include "genew/records/EliminacionRegistros.h"
#include "genew/records/Ventanas.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Graphics.h"
#include "platform/core/Interaction.h"
#include "platform/core/Numbers.h"
#include "platform/core/Variant.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Fields.h"
#include "platform/widgets/FocusInPanel.h"
#include "production/ProduccionSQL.h"
#include "production/TMDCalidad.h"
#include "production/TMDProduccion.h"
#include "production/TfPRODPART.h"
#include "production/TfPRODREPT.h"
#include "production/TfPRODTRAB_Calendario.h"
#include "warehouse/TMDAlmacen.h"

#include <QAction>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

using namespace produccion;

TfPRODTRAB* fPRODTRAB = nullptr;

// Dates and times are fractions of a day, so the difference times 24 gives hours, rounded to
// hundredths: 08:00 to 09:20 is 1.33. An end at or before the start gives 0 and not a negative
// time. The first argument is not used here.
double TiempoCalendarioProduccion::CalculaTiempoSegunCalendario(int, TDateTime FechaInicio, TDateTime HoraInicio,
                                                                 TDateTime FechaFinal, TDateTime HoraFinal)
{
    const double dias = (FechaFinal.value() + HoraFinal.value()) - (FechaInicio.value() + HoraInicio.value());
    return dias <= 0 ? 0.0 : std::round(dias * 24.0 * 100.0) / 100.0;
}

// ------------------------------------------------------- the parts' query

namespace {

// The live query of the window: its write of a row, and of a deletion, is
// the middle step of the window's one unit of work that unposts the part,
// writes it and posts it again.
class TConsultaPartes : public TQZLQuery {
public:
    using TQZLQuery::TQZLQuery;
    // Runs the unit around the write it is given; none: the write alone.
    std::function<void(const std::function<void()>& Escribir)> AlGrabar, AlEliminar;

protected:
    // The lambda names the base class's InternalPost outright; a virtual call would come back here
    // and never reach the write. Whoever receives the lambda decides when the row is written and
    // what surrounds it.
    void InternalPost() override
    {
        if (AlGrabar)
            AlGrabar([this] { TQZLQuery::InternalPost(); });
        else
            TQZLQuery::InternalPost();
    }
    // Works as the post does: the handler gets the bare deletion and has to call it itself, or the
    // row stays.
    void InternalDelete() override
    {
        if (AlEliminar)
            AlEliminar([this] { TQZLQuery::InternalDelete(); });
        else
            TQZLQuery::InternalDelete();
    }
};

const char* const kTitulo = "Introducción de Partes de Trabajo";
const QString kNoGrabado = QStringLiteral("¡No ha sido posible grabar el registro!");
const QString kErrorDesactualizar = QStringLiteral("¡Error en la desactualización del parte!");
const QString kSoloLectura = QStringLiteral("¡ Su acceso a este programa es de Solo Lectura !");

struct ColumnaParte {
    const char* campo;
    const char* titulo;
    int ancho;
};
// The order here is the order in the grid. CodigoOperario must stay first: DBGrid1KeyDown treats
// column 0 as the key column, and new rows start their typing there. A width of -1 leaves the
// column at the grid's own width.
const ColumnaParte kColumnas[] = {
    {"CodigoOperario", "Operario", 53},     {"Fecha", "Fecha", 66},
    {"Hora", "Hora", 48},                   {"FechaFinal", "F.Final", 66},
    {"HoraFinal", "H.Final", 48},           {"NumeroOrden", "Orden", 74},
    {"NumeroSecuencia", "SECU", 33},        {"CodigoProceso", "Proceso", 55},
    {"CantidadTerminada", "Cantidad", 54},  {"CantidadDefectuosas", "Defectsas", 52},
    {"CodigoTipoDefectuosas", "T.Def", 32}, {"CantidadRecuperable", "Recuprble", 53},
    {"TiempoPreparacion", "T.Prep", 38},    {"TiempoEjecucion", "T.Ejecuc", 48},
    {"GradoAvance", "GA", 19},              {"Tarifa", "Tarifa", 65},
    {"TiempoOperario", "T.Operario", -1},   {"TarifaOperario", "Tarifa Operario", -1},
    {"CodigoIncidencia", "Incidencia", 58}, {"Observaciones", "Observaciones", 219},
    {"PiezasContables", "Contables", -1},   {"NumeroInformeInspeccion", "Inf.Inspección", -1},
};

struct CampoCalculado {
    const char* nombre;
    int tamano;  // 0: a number
};
// These fields are filled by Table1CalcFields. Several also name a label in the information panel,
// and Table1BeforeDelete reads OperacionPERT, so a name changed here has to change there too.
const CampoCalculado kCalculados[] = {
    {"DescripcionArticulo", 40},  {"DescripcionProceso", 40}, {"DescripcionOperacion", 40},
    {"CodigoArticulo", 30},       {"PHoraPrevista", 0},       {"PHoraReal", 0},
    {"Rendimiento", 0},           {"NombreOperario", 40},     {"DescripcionIncidencia", 40},
    {"OperacionPERT", 30},        {"DescripcionTipoDefectuosas", 40},
};

QPushButton* boton(QWidget* padre, QLayout* l, const char* nombre, const QString& texto, const QString& ayuda)
{
    auto* b = new QPushButton(texto, padre);
    b->setObjectName(QString::fromLatin1(nombre));
    b->setToolTip(ayuda);
    b->setAutoDefault(false);
    l->addWidget(b);
    return b;
}

QString Usuario() { return fGENEINIC ? fGENEINIC->CodigoUsuarioActual : QString(); }

bool Acceso(const QString& Titulo)
{
    return ServiciosVentanasPrograma().AccesoProgramaAutorizado(Usuario(), Titulo, QString());
}

// The answer starts as "NO" and callers go ahead only on "SI", so a closed or unanswered question
// counts as a refusal.
QString Confirmar(const QString& Texto)
{
    QString r;
    MensajeConfirmacion(Texto, QStringLiteral("NO"), r);
    return r;
}

QColor ColorQtTrabajo(int c)
{
    c = ColorToRGB(c);
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

}  // namespace

// Works out pieces per hour, planned and real, and the second as a percentage of the first. With
// the unit "P/Hora" the planned value is already pieces per hour; otherwise it is taken as time
// per piece and inverted, 0.05 giving 20. For example, 60 planned and 90 pieces in 2 hours give 45
// real and a yield of 75.
TRendimientoParte TRendimientoParte::Calcular(const QString& UnidadTiempo, double TiempoEjecucionPrev,
                                              double CantidadTerminada, double TiempoEjecucion)
{
    const double vacio = std::nan("");
    // Not-a-number stands for "no value" and passes through each later division, so a part without
    // execution time has neither a real rate nor a yield. A quotient too large for a double
    // becomes 0.
    auto cociente = [&](double a, double b) {
        if (std::isnan(a) || std::isnan(b) || b == 0)
            return vacio;
        const double q = a / b;
        return std::isfinite(q) ? q : 0.0;
    };
    TRendimientoParte r;
    r.PHoraPrevista = UnidadTiempo == QLatin1String("P/Hora") ? TiempoEjecucionPrev : cociente(1, TiempoEjecucionPrev);
    r.PHoraReal = cociente(CantidadTerminada, TiempoEjecucion);
    r.Rendimiento = cociente(r.PHoraReal, r.PHoraPrevista);
    if (!std::isnan(r.Rendimiento))
        r.Rendimiento *= 100;
    return r;
}

// The key of a part: a duplicated row takes everything else.
const QStringList kClaveParte = {QStringLiteral("CodigoOperario"), QStringLiteral("Fecha"), QStringLiteral("Hora"),
                                 QStringLiteral("NumeroParte")};
// A part's documents go by its operator, date and time (not its number).
const QStringList kCamposDocumentos = {QStringLiteral("CodigoOperario"), QStringLiteral("Fecha"),
                                       QStringLiteral("Hora")};

// ---------------------------------------------------------------- window

TfPRODTRAB::TfPRODTRAB(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("fPRODTRAB"));
    // Publishes the window through the global pointer; the destructor clears it only if it still
    // points to this window.
    fPRODTRAB = this;
    // The query must be a TConsultaPartes, since the destructor casts Table1 back to it. Its two
    // handlers put GrabarParte and EliminarParte around every write that goes through the query.
    auto* consulta = new TConsultaPartes(this);
    consulta->AlGrabar = [this](const std::function<void()>& escribir) { GrabarParte(escribir); };
    consulta->AlEliminar = [this](const std::function<void()>& escribir) { EliminarParte(escribir); };
    Table1 = consulta;
    Table1->setObjectName(QStringLiteral("Table1"));
    if (fGENEINIC && fGENEINIC->Database)
        Table1->SetDatabaseName(fGENEINIC->Database->DatabaseName());
    // Posting rewrites the movement numbers of the row behind the query's
    // back: a change is found by its key alone.
    Table1->UpdateCriteria = ucKeyOnly;
    DataSource1 = new TDataSource(this);
    DataSource1->setObjectName(QStringLiteral("DataSource1"));
    DataSource1->AutoEdit = true;
    // The query and the data source have to exist by now: Construir binds the grid and the table's
    // events to them. The calculated fields are added before the first opening, so that it already
    // includes them.
    Construir();
    CrearCamposCalculados();

    // Opening.
    setWindowTitle(QString::fromUtf8(kTitulo));
    if (fGENEINIC) {
        fGENEINIC->SetFormDimensionStd(this, QString());
        fGENEINIC->AbrirTablasForm(this);
    }
    // The grid opens empty whatever the parameter tables hold: a condition on
    // PARAGENE would read every part of a company whose copy of it is empty.
    Table1->SQL.SetText(QStringLiteral("SELECT * FROM ") + NombreTabla + QStringLiteral("  WHERE 1 = 0"));
    TModuloDatos::EjecutarQuery(Table1, QStringLiteral("Open"));
    ActivarModoEdicion(false);
    pbSalir->setFocus();
    DocumentacionElectronica1->setEnabled(true);
    CopiarRegistrosaOtrasEmpresas1->setVisible(true);
    if (ModuloDatos && MDProduccion && MDProduccion->Parametros)
        ModuloDatos->RefrescarTabla(MDProduccion->Parametros);
    pbAccederA_BonoPrimas->setEnabled(true);
    UltimaFecha = DateToStr(Date());
    // The filter is installed on the whole application, because keys are delivered to the grid,
    // its editors and the buttons and not to the window. eventFilter then lets pass whatever lies
    // outside this window.
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
}

TfPRODTRAB::~TfPRODTRAB()
{
    // The query and the data source are children of the window and are destroyed after this body,
    // when the window's own members are already gone. The state handler goes first, so that
    // detaching the table cannot call ActivarModoEdicion.
    DataSource1->OnStateChange = nullptr;
    DataSource1->SetDataSet(nullptr);
    // The write handlers capture the window as well. With them cleared, a write would be the plain
    // one of the base query.
    static_cast<TConsultaPartes*>(Table1)->AlGrabar = nullptr;
    static_cast<TConsultaPartes*>(Table1)->AlEliminar = nullptr;
    for (TDataSetNotifyEvent* e : {&Table1->BeforeInsert, &Table1->OnNewRecord, &Table1->BeforeEdit,
                                   &Table1->BeforePost, &Table1->AfterPost, &Table1->BeforeDelete,
                                   &Table1->AfterDelete, &Table1->OnCalcFields, &Table1->AfterOpen,
                                   &Table1->AfterScroll})
        *e = nullptr;
    if (fPRODTRAB == this)
        fPRODTRAB = nullptr;
}

void TfPRODTRAB::Construir()
{
    // Runs once, from the constructor. Many handlers capture only the window and read its members
    // when they fire, so a menu entry may refer to a panel that is created further down.
    auto* raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(2, 2, 2, 2);

    // The menu.
    MainMenu1 = new QMenuBar(this);
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    Ficha1 = MainMenu1->addMenu(QStringLiteral("&Ficha"));
    Ficha1->setObjectName(QStringLiteral("Ficha1"));
    Ficha1->menuAction()->setObjectName(QStringLiteral("Ficha1"));
    Ficha1->menuAction()->setProperty("GroupIndex", 3);
    // Besides the menu, each action is added to the window itself with a shortcut that covers its
    // children. That is what makes the keys of the pop-up menu work while the menu is closed.
    auto item = [this](QMenu* m, const char* nombre, const QString& texto, const QKeySequence& tecla,
                       std::function<void()> accion) {
        QAction* a = m->addAction(texto);
        a->setObjectName(QString::fromLatin1(nombre));
        a->setShortcut(tecla);
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(a);
        connect(a, &QAction::triggered, this, [accion] { accion(); });
        return a;
    };
    IralPaneldeControl1 = item(Ficha1, "IralPaneldeControl1", QStringLiteral("&Ir al Panel de Control"), Qt::Key_F3,
                               [this] { FocusFirstControlIn(*PanelControl); });
    Ficha1->addSeparator();
    // Named "Agregar": Ctrl+F5 finds the item by that name to switch it to
    // add-with-duplication and back.
    Agregar1 = item(Ficha1, "Agregar", QStringLiteral("&Agregar"), Qt::Key_F5, [this] {
        // Choosing the item adds; only Ctrl+F5 switches its check mark.
        if (Agregar1->isCheckable())
            Agregar1->setChecked(Agregar1->text() == QStringLiteral("&Agregar con Duplicación"));
        AgregarClick();
    });
    Eliminar1 = item(Ficha1, "Eliminar1", QStringLiteral("&Eliminar"), Qt::Key_F6, [this] { Eliminar1Click(); });
    EliminacionMultiple1 = item(Ficha1, "EliminacionMultiple1", QStringLiteral("Eliminación &Múltiple..."),
                                QKeySequence(), [this] { EliminacionMultiple1Click(); });
    Ficha1->addSeparator();
    PreseleccionarDatos1 = item(Ficha1, "PreseleccionarDatos1", QStringLiteral("Preseleccionar Datos..."), Qt::Key_F10,
                                [this] { pbPreseleccionDatosClick(); });
    Buscar1 = item(Ficha1, "Buscar1", QStringLiteral("&Buscar Registro..."), Qt::Key_F11, [this] { Buscar1Click(); });
    FiltrarRegistros1 = item(Ficha1, "FiltrarRegistros1", QStringLiteral("&Filtrar Registros..."), Qt::Key_F12,
                             [this] { FiltrarRegistros1Click(); });
    CopiarRegistrosaOtrasEmpresas1 =
        item(Ficha1, "CopiarRegistrosaOtrasEmpresas1", QStringLiteral("Copiar &Registros a Otras Empresas..."),
             QKeySequence(), [this] { CopiarRegistrosaOtrasEmpresas1Click(); });
    Ficha1->addSeparator();
    // Escape reaches this entry only during an edit, because ActivarModoEdicion disables it at
    // other times.
    CancelarEdicion1 = item(Ficha1, "CancelarEdicion1", QStringLiteral("&Cancelar Edición"), Qt::Key_Escape,
                            [this] { pbCancelarClick(); });
    ListadoProgramable1 = item(Ficha1, "ListadoProgramable1", QStringLiteral("Listado &Programable..."),
                               QKeySequence(), [this] { ListadoProgramable1Click(); });
    DocumentacionElectronica1 = item(Ficha1, "DocumentacionElectronica1",
                                     QStringLiteral("&Documentación Electrónica..."), QKeySequence(),
                                     [this] { DocumentacionElectronica1Click(); });
    Ficha1->addSeparator();
    Cerrar1 = item(Ficha1, "Cerrar1", QStringLiteral("C&errar"), QKeySequence(), [this] { Cerrar1Click(); });
    raiz->setMenuBar(MainMenu1);

    // The grid's pop-up menu. The value filters bear the names the
    // framework's filter takes its comparison from.
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    FiltrarRegistros2 = item(PopupMenu1, "FiltrarRegistros2", QStringLiteral("&Filtrar Registros..."),
                             QKeySequence(), [this] { FiltrarRegistros1Click(); });
    // The filter receives the action itself as its sender. The lambda reads the member when it is
    // clicked, by which time the assignment on this line has been made.
    FiltrarIgual1 = item(PopupMenu1, "FiltrarRegistrosporValorIgualA",
                         QStringLiteral("Filtrar Registros por Valor &Igual a..."), QKeySequence(Qt::CTRL | Qt::Key_I),
                         [this] { FiltrarPorValorClick(FiltrarIgual1); });
    FiltrarDesde1 = item(PopupMenu1, "FiltrarRegistrosporValorDesde",
                         QStringLiteral("Filtrar Registros por Valor &Desde..."), QKeySequence(Qt::CTRL | Qt::Key_D),
                         [this] { FiltrarPorValorClick(FiltrarDesde1); });
    FiltrarHasta1 = item(PopupMenu1, "FiltrarRegistrosporValorHasta",
                         QStringLiteral("Filtrar Registros por Valor &Hasta..."), QKeySequence(Qt::CTRL | Qt::Key_H),
                         [this] { FiltrarPorValorClick(FiltrarHasta1); });
    PopupMenu1->addSeparator();
    RestringirAUnOperario1 = item(PopupMenu1, "RestringirAUnOperario1", QStringLiteral("Restringir a un &Operario"),
                                  QKeySequence(Qt::CTRL | Qt::Key_O), [this] { RestringirAUnOperarioClick(); });
    RestringirAUnaFecha1 =
        item(PopupMenu1, "RestringirAUnaFecha1", QStringLiteral("Restringir a una &Fecha del Operario"),
             QKeySequence(Qt::CTRL | Qt::Key_F), [this] { RestringirAUnaFechaClick(); });
    RestringirAUnaOrden1 =
        item(PopupMenu1, "RestringirAUnaOrden1", QStringLiteral("Restringir a una Orden de Fabricación"),
             QKeySequence(Qt::CTRL | Qt::Key_B), [this] { RestringirAUnaOrdenClick(); });
    // The window starts ordered by operator, so the restriction to an order waits until
    // pbConmutar_ClaveClick swaps the entries. It is disabled as well as hidden, which also turns
    // off Ctrl+B.
    RestringirAUnaOrden1->setVisible(false);
    RestringirAUnaOrden1->setEnabled(false);
    EliminarRestricciones1 = item(PopupMenu1, "EliminarRestricciones1", QStringLiteral("Eliminar Restricciones"),
                                  QKeySequence(), [this] { EliminarRestricciones1Click(); });
    PopupMenu1->addSeparator();
    ModificarFecha1 = item(PopupMenu1, "ModificarFecha1", QStringLiteral("Modificar Fecha"), QKeySequence(),
                           [this] { ModificarFecha1Click(); });

    // The grid, covered by the preselection button until the first query.
    auto* zona = new QWidget(this);
    // The grid and the preselection button share cell (0, 0) of this layout, so the button lies
    // over the grid until AplicarRango hides it.
    auto* capas = new QGridLayout(zona);
    capas->setContentsMargins(0, 0, 0, 0);
    DBGrid1 = new TRejillaPartes(zona);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->SetOptions(dgEditing | dgTitles | dgIndicator | dgColumnResize | dgColLines | dgRowLines | dgTabs |
                        dgConfirmDelete | dgCancelOnExit);
    for (const ColumnaParte& c : kColumnas) {
        TColumn* col = DBGrid1->Columns().Add();
        col->FieldName = QLatin1String(c.campo);
        col->Title.Caption = QString::fromUtf8(c.titulo);
        if (c.ancho > 0)
            col->Width = c.ancho;
        const QString campo = col->FieldName;
        // The list is more than a help for typing: ValorEnPickList checks the value against it, so
        // the grades named here are the ones that can be saved.
        if (campo == QLatin1String("GradoAvance"))
            col->PickList = {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")};
        if (campo == QLatin1String("PiezasContables")) {
            col->PickList = {QStringLiteral("SI"), QStringLiteral("NO")};
            // PiezasContables is not typed: ValidarParte sets it when the sequence is left,
            // according to whether an inspection of that operation already counts its pieces.
            col->ReadOnly = true;
        }
        if (campo == QLatin1String("NumeroInformeInspeccion"))
            col->ReadOnly = true;
    }
    DBGrid1->Columns().Changed();
    DBGrid1->SetDataSource(DataSource1);
    DBGrid1->OnColExit = [this](int c) { return DBGrid1ColExit(c); };
    DBGrid1->OnKeyDown = [this](QKeyEvent* e) { return DBGrid1KeyDown(e); };
    TMenuEmergenteRejilla::Instalar(DBGrid1, PopupMenu1);
    connect(DBGrid1, &QAbstractItemView::doubleClicked, this, [this] { DBGrid1DblClick(); });
    // Two cases are painted here. The progress grade gets the background colour MDAlmacen gives
    // for it; the three quantities of a part whose PiezasContables is "NO" are greyed, as they do
    // not count. Other cells return without being painted here.
    DBGrid1->OnDrawColumnCell = [this](QObject*, QPainter& p, const QRect& r, int, TColumn* c, const QVariant& v) {
        if (!c)
            return;
        if (c->FieldName == QLatin1String("GradoAvance") && !v.toString().isEmpty() && MDAlmacen) {
            p.fillRect(r, ColorQtTrabajo(MDAlmacen->ColorGradoAvance(v.toString())));
            p.drawText(r.adjusted(2, 0, -2, 0), Qt::AlignVCenter | Qt::AlignLeft, v.toString());
            return;
        }
        static const QStringList cantidades = {QStringLiteral("CantidadTerminada"),
                                               QStringLiteral("CantidadDefectuosas"),
                                               QStringLiteral("CantidadRecuperable")};
        if (!cantidades.contains(c->FieldName))
            return;
        // The cell being painted need not be on the current record, so its row is found from the
        // rectangle and the values are asked for by row number.
        const int fila = DBGrid1->rowAt(r.center().y());
        const TField* contables = Table1->FindField(QStringLiteral("PiezasContables"));
        const TField* campo = Table1->FindField(c->FieldName);
        if (fila < 0 || !contables || !campo || Table1->ValueAt(fila, contables).toString() != QLatin1String("NO"))
            return;
        const int plata = fGENEINIC ? fGENEINIC->GetBetterColor(0xC0C0C0) : 0xC0C0C0;
        p.fillRect(r.adjusted(1, 1, -1, -1), DBGrid1->palette().base());
        p.setPen(ColorQtTrabajo(plata));
        p.drawText(r.adjusted(2, 0, -2, 0), Qt::AlignVCenter | Qt::AlignRight, Table1->DisplayTextAt(fila, campo));
    };
    capas->addWidget(DBGrid1, 0, 0);
    pbPreseleccionDatos = new QPushButton(QStringLiteral("Haga click aquí o pulse F10 para Preseleccionar Datos"), zona);
    pbPreseleccionDatos->setObjectName(QStringLiteral("pbPreseleccionDatos"));
    pbPreseleccionDatos->setAutoDefault(false);
    capas->addWidget(pbPreseleccionDatos, 0, 0);
    connect(pbPreseleccionDatos, &QPushButton::clicked, this, [this] { pbPreseleccionDatosClick(); });
    raiz->addWidget(zona, 1);

    // The information panel of the current row.
    auto* info = new QWidget(this);
    info->setObjectName(QStringLiteral("PanelInformacion"));
    auto* rejillaInfo = new QGridLayout(info);
    rejillaInfo->setContentsMargins(2, 2, 2, 2);
    const struct {
        const char* etiqueta;
        QStringList campos;
    } paneles[] = {{"Centro Proceso", {QStringLiteral("DescripcionProceso")}},
                   {"Operación", {QStringLiteral("DescripcionOperacion")}},
                   {"Artículo", {QStringLiteral("CodigoArticulo"), QStringLiteral("DescripcionArticulo")}},
                   {"P/Hora Prevista", {QStringLiteral("PHoraPrevista")}},
                   {"P/Hora Real", {QStringLiteral("PHoraReal")}},
                   {"Operario", {QStringLiteral("NombreOperario")}},
                   {"Rendimiento", {QStringLiteral("Rendimiento")}},
                   {"Incidencia", {QStringLiteral("DescripcionIncidencia")}},
                   {"T.Defectuosas", {QStringLiteral("DescripcionTipoDefectuosas")}}};
    int fila = 0;
    for (const auto& p : paneles) {
        rejillaInfo->addWidget(new QLabel(QString::fromUtf8(p.etiqueta), info), fila / 3, (fila % 3) * 3);
        int col = 1;
        for (const QString& campo : p.campos) {
            auto* l = new QLabel(info);
            l->setObjectName(QStringLiteral("Info") + campo);
            l->setFrameShape(QFrame::Panel);
            l->setFrameShadow(QFrame::Sunken);
            rejillaInfo->addWidget(l, fila / 3, (fila % 3) * 3 + col++);
            // The label is stored under its field's name, which is all MostrarInformacion needs to
            // fill it.
            Informacion.insert(campo, l);
        }
        ++fila;
    }
    raiz->addWidget(info);

    // The tool panel.
    auto* herramientas = new QWidget(this);
    herramientas->setObjectName(QStringLiteral("PanelHerramientas"));
    auto* h = new QHBoxLayout(herramientas);
    h->setContentsMargins(0, 0, 0, 0);
    pbAccederA_BonoPrimas = boton(herramientas, h, "pbAccederA_BonoPrimas", QStringLiteral("Bono"),
                                  QStringLiteral("Acceso al Bono de Primas relacionado"));
    pbAnclar_ArrastrarUltimaFecha = boton(herramientas, h, "pbAnclar_ArrastrarUltimaFecha", QStringLiteral("Fecha"),
                                          QStringLiteral("Arrastrar la última fecha introducida"));
    pbAnclar_ArrastrarUltimaFecha->setCheckable(true);
    pbCalcular_RepartirTiempos = boton(herramientas, h, "pbCalcular_RepartirTiempos", QStringLiteral("Repartir"),
                                       QStringLiteral("Asistente para Repartir Tiempos entre Operarios y Operaciones"));
    pbConmutar_Clave = boton(herramientas, h, "pbConmutar_Clave", QStringLiteral("Por OF"),
                             QStringLiteral("Conmutar entre Introducción de Partes por Operario o por OF"));
    pbConmutar_Clave->setCheckable(true);
    pbAplicar_ResolverSolapamientos =
        boton(herramientas, h, "pbAplicar_ResolverSolapamientos", QStringLiteral("Solapamientos"),
              QStringLiteral("Resolver solapamiento de tiempos en partes de trabajo"));
    h->addStretch();
    connect(pbAccederA_BonoPrimas, &QPushButton::clicked, this, [this] { pbAccederA_BonoPrimasClick(); });
    connect(pbCalcular_RepartirTiempos, &QPushButton::clicked, this, [this] { pbCalcular_RepartirTiemposClick(); });
    connect(pbConmutar_Clave, &QPushButton::clicked, this, [this] { pbConmutar_ClaveClick(); });
    connect(pbAplicar_ResolverSolapamientos, &QPushButton::clicked, this,
            [this] { pbAplicar_ResolverSolapamientosClick(); });
    raiz->addWidget(herramientas);

    // The navigator panel.
    PanelControl = new QWidget(this);
    PanelControl->setObjectName(QStringLiteral("PanelControl"));
    PanelControl->setFocusPolicy(Qt::StrongFocus);
    auto* b = new QHBoxLayout(PanelControl);
    b->setContentsMargins(0, 0, 0, 0);
    b->addStretch();
    // The shared maintenance code creates the buttons and this window keeps pointers to them, so
    // that it can enable them and connect its own actions.
    const TfMantenimientoStd::BotonesPanel botones = TfMantenimientoStd::CrearBotonesPanel(PanelControl, b, false);
    pbPrimero = botones.pbPrimero;
    pbAnterior = botones.pbAnterior;
    pbSiguiente = botones.pbSiguiente;
    pbUltimo = botones.pbUltimo;
    pbEliminar = botones.pbEliminar;
    pbAgregar = botones.pbAgregar;
    pbRefrescar = botones.pbRefrescar;
    pbCancelar = botones.pbCancelar;
    pbConforme = botones.pbConforme;
    pbSalir = botones.pbSalir;
    b->addStretch();
    connect(pbPrimero, &QPushButton::clicked, this, [this] { TfMantenimientoStd::IrAlPrimero(Table1); });
    connect(pbAnterior, &QPushButton::clicked, this, [this] { TfMantenimientoStd::IrAlAnterior(Table1); });
    connect(pbSiguiente, &QPushButton::clicked, this, [this] { TfMantenimientoStd::IrAlSiguiente(Table1); });
    connect(pbUltimo, &QPushButton::clicked, this, [this] { TfMantenimientoStd::IrAlUltimo(Table1); });
    connect(pbEliminar, &QPushButton::clicked, this, [this] { Eliminar1Click(); });
    connect(pbAgregar, &QPushButton::clicked, this, [this] { AgregarClick(); });
    connect(pbRefrescar, &QPushButton::clicked, this, [this] { pbRefrescarClick(); });
    connect(pbCancelar, &QPushButton::clicked, this, [this] { pbCancelarClick(); });
    connect(pbConforme, &QPushButton::clicked, this, [this] { pbConformeClick(); });
    connect(pbSalir, &QPushButton::clicked, this, [this] { Cerrar1Click(); });
    raiz->addWidget(PanelControl);

    Table1->BeforeInsert = [this](TDataSet* d) { Table1BeforeInsert(d); };
    Table1->OnNewRecord = [this](TDataSet* d) { Table1NewRecord(d); };
    Table1->BeforeEdit = [this](TDataSet* d) { Table1BeforeEdit(d); };
    Table1->BeforePost = [this](TDataSet* d) { Table1BeforePost(d); };
    Table1->AfterPost = [this](TDataSet* d) { Table1AfterPost(d); };
    Table1->BeforeDelete = [this](TDataSet* d) { Table1BeforeDelete(d); };
    Table1->AfterDelete = [this](TDataSet* d) { Table1AfterDelete(d); };
    Table1->OnCalcFields = [this](TDataSet* d) { Table1CalcFields(d); };
    Table1->AfterOpen = [this](TDataSet* d) { Table1AfterOpen(d); };
    // Moving to another record changes both the times taken as hours and the texts of the
    // information panel, so both are renewed at each scroll.
    Table1->AfterScroll = [this](TDataSet*) {
        TomarHorasFila();
        MostrarInformacion();
    };
    // A new row's times (duplicated ones included) and a row put back are
    // in hours.
    Table1->AfterInsert = [this](TDataSet*) { TomarHorasFila(); };
    Table1->AfterCancel = [this](TDataSet*) { TomarHorasFila(); };
    DataSource1->SetDataSet(Table1);
    // The enabled buttons follow the table's state from here, whichever way an edit began: by
    // typing, by a button or from code.
    DataSource1->OnStateChange = [this](QObject*) {
        ActivarModoEdicion(EnEdicion());
        MostrarInformacion();
    };
}

// Creates one text or number field per entry of kCalculados. The name, size and kind are set
// before the field joins the table; as calculated fields they hold no column of PARTE and take
// their values from Table1CalcFields.
void TfPRODTRAB::CrearCamposCalculados()
{
    for (const CampoCalculado& c : kCalculados) {
        TField* f = nullptr;
        if (c.tamano > 0) {
            auto* s = new TStringField(Table1);
            s->SetSize(c.tamano);
            f = s;
        } else {
            auto* n = new TFloatField(Table1);
            n->DisplayFormat = QStringLiteral("#,###.##");
            f = n;
        }
        f->setObjectName(QStringLiteral("Table1") + QLatin1String(c.nombre));
        f->SetFieldName(QLatin1String(c.nombre));
        f->SetFieldKind(fkCalculated);
        f->SetDataSet(Table1);
    }
}

void TfPRODTRAB::Table1AfterOpen(TDataSet* DataSet)
{
    // The formats and handlers are set at every opening. A name the query does not return is
    // passed over, because the cast of a null field gives null.
    const struct {
        const char* campo;
        const char* formato;
    } formatos[] = {{"CantidadTerminada", "#,###.##"},   {"CantidadDefectuosas", "##,###.##"},
                    {"CantidadRecuperable", "##,###.##"}, {"TiempoPreparacion", "##,###.##"},
                    {"TiempoEjecucion", "##,###.##"},     {"Tarifa", "#,###.##"},
                    {"Importe", "#,###.##"}};
    for (const auto& f : formatos)
        if (auto* n = qobject_cast<TFloatField*>(DataSet->FindField(QLatin1String(f.campo))))
            n->DisplayFormat = QLatin1String(f.formato);
    if (auto* h = qobject_cast<TDateTimeField*>(DataSet->FindField(QStringLiteral("HoraFinal")))) {
        h->DisplayFormat = QStringLiteral("hh:nn:ss");
        h->EditMask = QStringLiteral("!90:00:00;1; ");
    }
    if (auto* h = qobject_cast<TDateTimeField*>(DataSet->FindField(QStringLiteral("Hora"))))
        h->DisplayFormat = QStringLiteral("hh:nn:ss");
    // This handler is how the window learns that a time was typed. Without it m_tiemposEnUnidad
    // would stay empty and times typed in minutes would be saved as if they were hours.
    for (const QString& tiempo : {QStringLiteral("TiempoPreparacion"), QStringLiteral("TiempoEjecucion")})
        if (TField* t = DataSet->FindField(tiempo))
            t->OnChange = [this](TField* Campo) { TiempoCambiado(Campo); };
    // A new part takes the table's part number (0): the window never sets it.
    if (TField* n = DataSet->FindField(QStringLiteral("NumeroParte")))
        n->Required = false;
    MostrarInformacion();
}

bool TfPRODTRAB::eventFilter(QObject* Objeto, QEvent* Evento)
{
    // Keys alone matter here, and without fGENEINIC there are no standard keys to apply.
    if (Evento->type() != QEvent::KeyPress || !Objeto->isWidgetType() || !fGENEINIC)
        return QWidget::eventFilter(Objeto, Evento);
    auto* receptor = static_cast<QWidget*>(Objeto);
    if (receptor != this && !isAncestorOf(receptor))
        return false;
    // The event goes on to the parents of the control it was sent to: only
    // its first delivery is the window's (a new event may reuse the address
    // of the last one, but it starts again at a control, not at a parent).
    if (Evento == m_teclaVista && m_receptorTecla && receptor != m_receptorTecla
        && receptor->isAncestorOf(m_receptorTecla))
        return false;
    // The event's address is kept for comparison and is not followed later, when the event may be
    // gone.
    m_teclaVista = Evento;
    m_receptorTecla = receptor;

    auto* tecla = static_cast<QKeyEvent*>(Evento);
    int key = tecla->key();
    // The standard handler takes the key by reference and may change it: 0 means it has dealt with
    // the key, and Tab asks for a move to the next control.
    fGENEINIC->FormKeyDownStandard(this, key, tecla->modifiers());
    if (key == 0)
        return true;
    // The replacement is sent as a new event, since the one in hand cannot change its key. When it
    // passes this filter its own key is already Tab, so this branch does not take it a second
    // time.
    if (key == Qt::Key_Tab && tecla->key() != Qt::Key_Tab) {
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QCoreApplication::sendEvent(receptor, &tab);
        return true;
    }
    if (tecla->text().size() == 1) {
        QChar c = tecla->text().at(0);
        const QChar antes = c;
        fGENEINIC->FormKeyPressStandard(this, c, tecla->modifiers() & Qt::KeypadModifier);
        if (c.isNull())
            return true;
        if (c != antes) {
            // The changed character is sent as a tab, a comma or, for anything else, a colon. The
            // keypad modifier is dropped, so on its way through this filter the new event counts
            // as an ordinary key.
            const int codigo = c == QLatin1Char('\t') ? Qt::Key_Tab : c == QLatin1Char(',') ? Qt::Key_Comma : Qt::Key_Colon;
            QKeyEvent otra(QEvent::KeyPress, codigo, tecla->modifiers() & ~Qt::KeypadModifier,
                           c == QLatin1Char('\t') ? QString() : QString(c));
            QCoreApplication::sendEvent(receptor, &otra);
            return true;
        }
    }
    return false;
}

void TfPRODTRAB::closeEvent(QCloseEvent* e)
{
    // An edit still open is given up and not saved. An error while cancelling is swallowed, so it
    // cannot keep the window from closing.
    if (EnEdicion()) {
        try {
            Table1->Cancel();
        } catch (const std::exception&) {
        }
    }
    QWidget::closeEvent(e);
}

void TfPRODTRAB::resizeEvent(QResizeEvent* e) { QWidget::resizeEvent(e); }

// ------------------------------------------------------------ the look

bool TfPRODTRAB::EnEdicion() const { return Table1->State() == dsEdit || Table1->State() == dsInsert; }

void TfPRODTRAB::ActivarModoEdicion(bool Edicion)
{
    // Adding, deleting, searching and leaving belong to browsing, accepting and cancelling to
    // editing; the two sets are switched in opposite directions so that a row half typed is not
    // abandoned by another command.
    for (QWidget* w : {pbRefrescar, pbEliminar, pbAgregar})
        w->setEnabled(!Edicion);
    for (QAction* a : {Eliminar1, Agregar1, EliminacionMultiple1, Buscar1, FiltrarRegistros1,
                       CopiarRegistrosaOtrasEmpresas1, DocumentacionElectronica1, Cerrar1})
        a->setEnabled(!Edicion);
    pbConforme->setEnabled(Edicion);
    pbCancelar->setEnabled(Edicion);
    CancelarEdicion1->setEnabled(Edicion);
    // A new row starts its typing at the operator, the first column of the grid.
    if (Table1->State() == dsInsert)
        IrAPrimeraColumna();
}

void TfPRODTRAB::MostrarInformacion()
{
    for (auto it = Informacion.cbegin(); it != Informacion.cend(); ++it) {
        // With the table closed or empty the labels are blanked, so the data of a row no longer
        // shown does not stay on the panel.
        const TField* f = Table1->Active() ? Table1->FindField(it.key()) : nullptr;
        it.value()->setText(f && !Table1->IsEmpty() ? f->DisplayText() : QString());
    }
}

// Finds the column by field name, ignoring case, and gives -1 if the grid has none.
int TfPRODTRAB::ColumnaDe(const QString& Campo) const
{
    for (int i = 0; i < DBGrid1->Columns().Count(); ++i)
        if (DBGrid1->Columns().Items(i)->FieldName.compare(Campo, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void TfPRODTRAB::IrAPrimeraColumna()
{
    DBGrid1->setFocus();
    DBGrid1->SetSelectedIndex(0);
}

// The access is looked up by the window's title, so a changed title would ask for the rights of
// another program.
bool TfPRODTRAB::SoloLectura() const
{
    return ServiciosVentanasPrograma().TipoAccesoPrograma(Usuario(), windowTitle(), QStringLiteral("Silenciosa")) ==
           QLatin1String("Solo Lectura");
}

// Joins the four key texts with semicolons; a field that is missing gives an empty text.
// AgregarClick keeps the result to know that there was a row to duplicate.
QString TfPRODTRAB::Clave() const
{
    auto texto = [this](const char* c) {
        const TField* f = Table1->FindField(QLatin1String(c));
        return f ? f->AsString() : QString();
    };
    return texto("CodigoOperario") + QLatin1Char(';') + texto("Fecha") + QLatin1Char(';') + texto("Hora") +
           QLatin1Char(';') + texto("NumeroParte");
}

// ---------------------------------------------------- the preselection

QString TfPRODTRAB::SentenciaRango()
{
    QString w;
    // Each range that is set adds " AND " and its condition, so the text starts with one AND too
    // many. With only operator 12 chosen it reads " WHERE  AND (CodigoOperario = 12)".
    for (const QString* f : {&RangoPreseleccionDatosWHERE, &RangoOperariosWHERE, &RangoFechasWHERE, &RangoOrdenesWHERE})
        if (!f->isEmpty())
            w += QStringLiteral(" AND ") + *f;
    w = QStringLiteral(" WHERE ") + w;
    // Cuts that first AND: "WHERE  AND" with its two spaces is the 10 characters replaced. With no
    // range at all just " WHERE " is left, and it is cleared below.
    const int i = w.indexOf(QLatin1String("WHERE  AND"));
    if (i >= 0)
        w.replace(i, 10, QStringLiteral("WHERE "));
    if (w == QLatin1String(" WHERE "))
        w.clear();
    // Parts without operator belong to the exterior and never show here.
    const QString conOperario = QStringLiteral("(CodigoOperario > 0)");
    // The condition is added unless its exact text is already there, as RestringirAUnOperarioClick
    // writes it when no operator is given. Both places must keep the same spelling, or it appears
    // twice.
    if (!w.contains(conOperario))
        w = w.isEmpty() ? QStringLiteral(" WHERE ") + conOperario : w + QStringLiteral(" AND ") + conOperario;
    // The order is kept in the member with its "ORDER BY" prefix. pbConmutar_ClaveClick stores it
    // without the prefix, and the test below adds it once.
    if (ClausulaORDERBY.isEmpty())
        ClausulaORDERBY = QStringLiteral(" CodigoOperario, Fecha, Hora");
    if (!ClausulaORDERBY.contains(QLatin1String("ORDER BY")))
        ClausulaORDERBY = QStringLiteral(" ORDER BY ") + ClausulaORDERBY;
    // The table's field names come separated by semicolons and a SELECT needs commas.
    const QString campos = TModuloDatos::NombreCamposTabla(NombreTabla).replace(QLatin1Char(';'), QLatin1Char(','));
    return QStringLiteral("SELECT ") + campos + QStringLiteral(" FROM ") + NombreTabla + QStringLiteral(" ") + w +
           QStringLiteral(" ") + ClausulaORDERBY;
}

void TfPRODTRAB::AplicarRango()
{
    const QString sentencia = SentenciaRango();
    // The query is closed before its text and its live mode change. A user with read-only access
    // gets a query that is not live and is marked read-only, so the grid cannot start an edit.
    Table1->Close();
    const bool viva = !SoloLectura();
    Table1->SetRequestLive(viva);
    Table1->SetReadOnly(!viva);
    Table1->SQL.SetText(sentencia);
    TModuloDatos::EjecutarQuery(Table1, QStringLiteral("Open"));
    // From the first query on the grid is what the user needs to see, so the button covering it
    // goes away.
    pbPreseleccionDatos->hide();
}

bool TfPRODTRAB::LocalizarParte(int Operario, TDateTime Dia, TDateTime Inicio)
{
    // The operator and the day replace the ranges in force and the order range is dropped; the
    // preselection stays and still limits what can be found. The time is left to Locate, so the
    // grid shows the operator's whole day with the part selected.
    RangoOperariosWHERE = QStringLiteral("(CodigoOperario = ") + QString::number(Operario) + QStringLiteral(")");
    RangoFechasWHERE = QStringLiteral("(Fecha = ") + Fecha(DiaDe(Dia)) + QStringLiteral(")");
    RangoOrdenesWHERE.clear();
    AplicarRango();
    try {
        // A part that is missing, a query that did not open and a failed search all answer false.
        return Table1->Active() &&
               Table1->Locate(QStringLiteral("CodigoOperario;Fecha;Hora"),
                              QVariantList{Operario, VarFromDateTime(DiaDe(Dia)), VarFromDateTime(HoraDe(Inicio))});
    } catch (const std::exception&) {
        return false;
    }
}

void TfPRODTRAB::pbPreseleccionDatosClick()
{
    QString r = TModuloDatos::GetClausulaWHERETabla(NombreTabla, ValoresPreseleccion, QString(), QString());
    // The dialogue answers with a WHERE clause, with an empty text when nothing was restricted, or
    // with the word "Cancelar", which leaves everything as it was.
    if (r == QLatin1String("Cancelar"))
        return;
    if (r.isEmpty()) {
        // No restriction means reading every part with an operator, so it is confirmed first. A
        // refusal forgets the last preselection but does not reopen the query.
        if (Confirmar(QStringLiteral("No ha realizado ninguna restricción de valores. ¿Desea continuar y presentar "
                                     "todos los datos disponibles?")) != QLatin1String("SI")) {
            RangoPreseleccionDatosWHERE.clear();
            return;
        }
    } else {
        // The leading "WHERE " (6 characters) is removed because SentenciaRango writes its own and
        // joins the ranges with AND.
        const int i = r.indexOf(QLatin1String("WHERE "));
        if (i >= 0)
            r.remove(i, 6);
    }
    RangoPreseleccionDatosWHERE = r;
    AplicarRango();
}

void TfPRODTRAB::RestringirAUnOperarioClick()
{
    const TField* op = Table1->Active() ? Table1->FindField(QStringLiteral("CodigoOperario")) : nullptr;
    // The operator of the current row is proposed as the answer.
    QString r = op ? op->AsString() : QString();
    MensajePregunta(QStringLiteral("Introduzca el Código del Operario: "), r);
    bool ok = false;
    const int n = r.trimmed().toInt(&ok);
    // An answer that is empty, not a number or 0 means all operators. Only the converted number
    // enters the statement, not the text typed.
    RangoOperariosWHERE = ok && n != 0 ? QStringLiteral("(CodigoOperario = ") + QString::number(n) + QStringLiteral(")")
                                       : QStringLiteral("(CodigoOperario > 0)");
    // The date and the order belonged to the previous restriction; left in place they would narrow
    // the new one without the user seeing why.
    RangoFechasWHERE.clear();
    RangoOrdenesWHERE.clear();
    AplicarRango();
}

void TfPRODTRAB::RestringirAUnaFechaClick()
{
    TDateTime d = Date();
    PedirFecha(QStringLiteral("Introduzca la Fecha: "), d);
    const TField* op = Table1->Active() ? Table1->FindField(QStringLiteral("CodigoOperario")) : nullptr;
    // The date is combined with the operator of the current row. Without a row the operator is 0,
    // and since SentenciaRango also demands an operator above 0, the grid comes out empty.
    RangoOperariosWHERE = QStringLiteral("(CodigoOperario = ") + QString::number(op ? op->AsInteger() : 0) +
                          QStringLiteral(")");
    RangoFechasWHERE = QStringLiteral("(Fecha = ") + Fecha(DiaDe(d)) + QStringLiteral(")");
    RangoOrdenesWHERE.clear();
    AplicarRango();
}

void TfPRODTRAB::RestringirAUnaOrdenClick()
{
    const TField* o = Table1->Active() ? Table1->FindField(QStringLiteral("NumeroOrden")) : nullptr;
    QString r = o ? o->AsString() : QString();
    MensajePregunta(QStringLiteral("Introduzca el Número de Orden: "), r);
    r = r.trimmed();
    // The answer reaches the statement only as a whole number.
    if (!r.isEmpty() && !ValidarEntero(r, QStringLiteral("Número de Orden")))
        return;
    RangoOperariosWHERE = QStringLiteral("(CodigoOperario > 0)");
    // An empty answer lifts the restriction by order, whereas a text that is not a whole number
    // has already returned above with nothing changed.
    if (r.isEmpty()) {
        RangoOrdenesWHERE.clear();
    } else {
        int n = 0;
        TryStrToInt(r, n);
        RangoOrdenesWHERE = QStringLiteral("(NumeroOrden = ") + QString::number(n) + QStringLiteral(")");
    }
    RangoFechasWHERE.clear();
    AplicarRango();
}

void TfPRODTRAB::EliminarRestricciones1Click()
{
    // The preselection is not cleared: the grid goes back to the range the user first asked for.
    RangoOperariosWHERE.clear();
    RangoFechasWHERE.clear();
    RangoOrdenesWHERE.clear();
    AplicarRango();
}

void TfPRODTRAB::pbConmutar_ClaveClick()
{
    // Switches between working by operator and working by order: the pop-up entries that make
    // sense change places, and so does the sort order. The query is not reopened here, so the grid
    // takes the new order the next time AplicarRango runs.
    const bool porOrden = pbConmutar_Clave->isChecked();
    for (QAction* a : {RestringirAUnOperario1, RestringirAUnaFecha1}) {
        a->setVisible(!porOrden);
        a->setEnabled(!porOrden);
    }
    RestringirAUnaOrden1->setVisible(porOrden);
    RestringirAUnaOrden1->setEnabled(porOrden);
    ClausulaORDERBY = porOrden ? QStringLiteral("NumeroOrden, Fecha, Hora, CodigoOperario")
                               : QStringLiteral("CodigoOperario, Fecha, Hora");
    // The restrictions of one way of working have no menu entry in the other, so they do not
    // outlive the switch.
    RangoOperariosWHERE.clear();
    RangoFechasWHERE.clear();
    RangoOrdenesWHERE.clear();
}

// ------------------------------------------------------------ a new row

void TfPRODTRAB::AgregarClick()
{
    if (!Table1->Active())
        return;
    // Taken before the new row exists; an empty text says that there was no row to duplicate.
    PosicionRegistroDuplicacion = Table1->IsEmpty() ? QString() : Clave();
    // The row to duplicate is the one shown: its values are taken before the
    // new row leaves it (a search by the key's texts would depend on how the
    // backend reads a date written as text).
    m_duplicado.clear();
    // The text of the menu entry is the mode itself: Ctrl+F5 changes it, and Table1NewRecord looks
    // at the same text. Calculated fields are left out because they are worked out anew, key
    // fields because the new part needs its own key.
    if (Agregar1->text() == QStringLiteral("&Agregar con Duplicación") && !PosicionRegistroDuplicacion.isEmpty())
        for (TField* f : Table1->FieldList())
            if (!f->Calculated() && !kClaveParte.contains(f->FieldName(), Qt::CaseInsensitive))
                m_duplicado.insert(f->FieldName(), f->Value());
    IrAPrimeraColumna();
    // Append calls Table1NewRecord through the table's event. An EAbort means the insertion was
    // called off and the user already knows why, so it goes no further.
    try {
        Table1->Append();
    } catch (const EAbort&) {
    }
}

// Opens the next empty part after a new one was saved. It arrives through a timer, so the state is
// looked at again in case an edit has begun meanwhile. Nothing is duplicated, because the previous
// new row has emptied m_duplicado.
void TfPRODTRAB::AgregarSiguiente()
{
    if (Table1->State() != dsBrowse)
        return;
    IrAPrimeraColumna();
    try {
        Table1->Append();
    } catch (const EAbort&) {
    }
}

void TfPRODTRAB::Table1BeforeInsert(TDataSet*) { DBGrid1->SetSelectedIndex(0); }

void TfPRODTRAB::Table1NewRecord(TDataSet* DataSet)
{
    // The order of the steps matters: the defaults come first, so a duplicated grade can replace
    // the "2"; the movement numbers are cleared after the copy; and the dragged date comes last,
    // to win over today's.
    DataSet->FieldByName(QStringLiteral("GradoAvance"))->SetAsString(QStringLiteral("2"));
    DataSet->FieldByName(QStringLiteral("Fecha"))->SetAsDateTime(DiaDe(Date()));
    DataSet->FieldByName(QStringLiteral("Hora"))->SetAsDateTime(HoraDe(Time()));
    if (Agregar1->text() == QStringLiteral("&Agregar con Duplicación") && !PosicionRegistroDuplicacion.isEmpty())
        for (auto it = m_duplicado.cbegin(); it != m_duplicado.cend(); ++it)
            if (TField* f = DataSet->FindField(it.key()))
                f->SetValue(it.value());
    m_duplicado.clear();
    // These numbers point to the movements of the part that was copied. A new part has none until
    // it is posted, and keeping them would tie it to the other part's movements.
    DataSet->FieldByName(QStringLiteral("NumeroMovimientoEntrada"))->Clear();
    DataSet->FieldByName(QStringLiteral("NumeroMovimientoDefect"))->Clear();
    DataSet->FieldByName(QStringLiteral("NumeroMovimientoSalida"))->Clear();
    // The last date comes from the part saved last, or is the day the window was opened. If its
    // text cannot be read as a date, today's stays.
    if (pbAnclar_ArrastrarUltimaFecha->isChecked()) {
        TDateTime u;
        if (TryStrToDate(UltimaFecha, u))
            DataSet->FieldByName(QStringLiteral("Fecha"))->SetAsDateTime(DiaDe(u));
    }
}

// ------------------------------------------------------------ editing rules

void TfPRODTRAB::Table1BeforeEdit(TDataSet* DataSet)
{
    // The column that is selected when editing starts decides: operator, date and time identify
    // the part. Abort raises, which is how the table learns that the edit is refused.
    const TColumn* c = DBGrid1->Columns().Items(DBGrid1->SelectedIndex());
    const QString campo = c ? c->FieldName : QString();
    if (campo == QLatin1String("CodigoOperario") || campo == QLatin1String("Fecha") || campo == QLatin1String("Hora")) {
        MensajeAdvertencia(QStringLiteral("¡ No se puede modificar la clave del registro !"));
        Abort();
    }
    // A part that belongs to an inspection report is corrected through that report, so its row
    // does not open for editing here.
    if (DataSet->FieldByName(QStringLiteral("NumeroInformeInspeccion"))->AsInteger() != 0) {
        MensajeAdvertencia(QStringLiteral("¡ Previamente debe modificar el informe de inspección !"));
        Abort();
    }
}

bool TfPRODTRAB::DBGrid1KeyDown(QKeyEvent* Tecla)
{
    // Ctrl+Del is reported as handled whatever the answer was, so the grid does not go on to a
    // deletion of its own without this question.
    if (Tecla->key() == Qt::Key_Delete && (Tecla->modifiers() & Qt::KeyboardModifierMask) == Qt::ControlModifier) {
        if (Table1->State() == dsBrowse && !Table1->IsEmpty() &&
            Confirmar(QStringLiteral("¿ Está seguro de querer eliminar la linea ?")) == QLatin1String("SI")) {
            try {
                Table1->Delete();
            } catch (const EAbort&) {
            } catch (const std::exception&) {
                MensajeAdvertencia(QStringLiteral("¡No ha sido posible eliminar la línea!"));
            }
        }
        return true;
    }
    // Typing over the operator of an existing part is refused key by key. Keys without a printable
    // character, such as the arrows, still pass, so the user can leave the column.
    if (Table1->State() == dsEdit && DBGrid1->SelectedIndex() == 0 && !Tecla->text().isEmpty() &&
        Tecla->text().at(0).isPrint()) {
        MensajeAdvertencia(QStringLiteral("¡ No se puede modificar la clave del registro !"));
        return true;
    }
    return false;
}

void TfPRODTRAB::DBGrid1DblClick()
{
    const TColumn* c = DBGrid1->Columns().Items(DBGrid1->SelectedIndex());
    if (!c || !Table1->Active())
        return;
    static const QHash<QString, QString> tablas = {
        {QStringLiteral("CodigoOperario"), QStringLiteral("OPERARIO")},
        {QStringLiteral("NumeroOrden"), QStringLiteral("ORDEN")},
        {QStringLiteral("NumeroSecuencia"), QStringLiteral("OORDEN")},
        {QStringLiteral("CodigoProceso"), QStringLiteral("PROCESO")},
        {QStringLiteral("CodigoTipoDefectuosas"), QStringLiteral("TIPDEFCT")},
        {QStringLiteral("CodigoIncidencia"), QStringLiteral("INCIDENC")}};
    // Columns without a lookup table answer an empty name, and the double click does nothing
    // there.
    const QString tabla = tablas.value(c->FieldName);
    if (tabla.isEmpty())
        return;
    if (Table1->State() == dsBrowse) {
        try {
            // The row enters editing before the search, so the choice has somewhere to go. In
            // browse mode the operator column is turned down by Table1BeforeEdit, so this search
            // for an operator works only on a new part.
            Table1->Edit();
        } catch (const EAbort&) {
            return;
        }
    }
    if (!EnEdicion())
        return;
    QVariant r;
    Seam<ServiciosRegistros>::get().BuscarDatos(tabla, QString(), QString(), r);
    const QVariantList claves = r.toList();
    if (r.isNull() || claves.isEmpty())
        return;
    // An operation is identified by two values, so choosing a sequence writes the order too;
    // otherwise the sequence could end up beside a different order.
    if (tabla == QLatin1String("OORDEN")) {
        if (claves.size() < 2)
            return;
        Table1->FieldByName(QStringLiteral("NumeroOrden"))->SetAsString(claves[0].toString());
        Table1->FieldByName(QStringLiteral("NumeroSecuencia"))->SetAsString(claves[1].toString());
    } else {
        Table1->FieldByName(c->FieldName)->SetAsString(claves[0].toString());
    }
}

// --------------------------------------------------------------- checks

bool TfPRODTRAB::DBGrid1ColExit(int Columna)
{
    // Answers true to let the user leave the column and false to refuse the value. Outside an edit
    // there is nothing to check.
    if (!EnEdicion())
        return true;
    const TField* operario = Table1->FieldByName(QStringLiteral("CodigoOperario"));
    // A new part stays the new part until its operator is typed (the save
    // asks for it): given up here, the part shown before would take what is
    // typed next.
    if ((operario->IsNull() || operario->AsString().isEmpty()) && Table1->State() == dsInsert)
        return true;
    // An existing part whose operator was emptied has lost its key, so the edit is given up.
    if (operario->IsNull() || operario->AsString().isEmpty()) {
        Table1->Cancel();
        return false;
    }
    const TColumn* c = DBGrid1->Columns().Items(Columna);
    const QString campo = c ? c->FieldName : QString();
    if (campo == QLatin1String("CodigoOperario")) {
        const int v = operario->AsInteger();
        if (v < 1 || v > 9999) {
            MensajeAdvertencia(QStringLiteral("¡ El valor debe estar entre 1 y 9999 !"));
            return false;
        }
    }
    // Tells the user of a clash while the time is still being typed. It compares operator, date
    // and time and not the part number, and only for a new part: an existing one would find
    // itself.
    if (campo == QLatin1String("Hora") && Table1->State() == dsInsert) {
        const db::Result r = Ejecutar(
            QStringLiteral("SELECT COUNT(*) FROM PARTE WHERE CodigoOperario = ") + Entero(operario->AsInteger()) +
            QStringLiteral(" AND Fecha = ") + Fecha(DiaDe(Table1->FieldByName(QStringLiteral("Fecha"))->AsDateTime())) +
            QStringLiteral(" AND Hora = ") + Fecha(HoraDe(Table1->FieldByName(QStringLiteral("Hora"))->AsDateTime())));
        if (!r.rows.isEmpty() && LeerEntero(r.rows[0][0]) > 0) {
            MensajeAdvertencia(QStringLiteral("¡ Ya existe el registro !"));
            return false;
        }
    }
    return ValidarParte(Columna);
}

// A field without a column, or a column without a list, accepts any value.
bool TfPRODTRAB::ValorEnPickList(const QString& Campo)
{
    const int i = ColumnaDe(Campo);
    if (i < 0)
        return true;
    const TColumn* c = DBGrid1->Columns().Items(i);
    return c->PickList.isEmpty() || c->PickList.contains(Table1->FieldByName(Campo)->AsString());
}

QString TfPRODTRAB::ValorSQL(const QString& Sentencia, const QVariantList& Valores) const
{
    return bd::Texto(Sentencia, Valores, QStringLiteral("Database"));
}

// Leida separates a true 0 from having read nothing: it stays false without MDProduccion, with a
// short answer or with a null value, and the function returns 0 in all three cases.
double TfPRODTRAB::CantidadHecha(int Orden, int Secuencia, int Elemento, const QString& Campos, bool& Leida) const
{
    Leida = false;
    if (!MDProduccion)
        return 0;
    const QVariantList v = MDProduccion->SituacionOperacionVar(Orden, Secuencia, Campos, TDateTime(0)).toList();
    if (Elemento >= v.size() || v[Elemento].isNull())
        return 0;
    Leida = true;
    return LeerNumero(v[Elemento]);
}

// Has two uses: with a column number it checks the field just left and fills in what follows from
// it; with -1, from Table1BeforePost, it checks the whole row. Only the failures that go through
// fallo refuse the value; the other warnings let the row pass.
bool TfPRODTRAB::ValidarParte(int Columna)
{
    // When the focus is on the cancel button the user is leaving the edit, and a complaint about
    // the field would be in the way.
    if (!EnEdicion() || focusWidget() == pbCancelar)
        return true;
    const TColumn* col = Columna >= 0 ? DBGrid1->Columns().Items(Columna) : nullptr;
    const QString dejada = col ? col->FieldName : QString();
    const bool alGrabar = Columna < 0;
    auto f = [this](const char* c) { return Table1->FieldByName(QLatin1String(c)); };
    // True only for a column that was just left. On saving, dejada is empty and this is false, so
    // the steps guarded by it alone are not repeated over what the user has changed since.
    auto sale = [&](std::initializer_list<const char*> campos) {
        for (const char* c : campos)
            if (dejada == QLatin1String(c))
                return true;
        return false;
    };
    auto fallo = [](bool& ok, const QString& texto) {
        // An empty text marks the failure without a message, as the grade's check does.
        if (!texto.isEmpty())
            MensajeAdvertencia(texto);
        ok = false;
    };
    bool ok = true;
    const int operario = f("CodigoOperario")->AsInteger();
    const int orden = f("NumeroOrden")->AsInteger();

    if (alGrabar || sale({"CodigoOperario"})) {
        if (operario == 0) {
            fallo(ok, QStringLiteral("¡No puede introducir un Parte del Exterior!. Utilice la Introducción de Partes "
                                     "del Exterior."));
        } else {
            // The same query proves that the operator exists and supplies the hourly rate, which
            // is copied into the part.
            const db::Result r =
                Ejecutar(QStringLiteral("SELECT TarifaHoraria FROM OPERARIO WHERE Codigo = ") + Entero(operario));
            if (r.rows.isEmpty())
                fallo(ok, QStringLiteral("¡No existe el Operario!"));
            else
                f("TarifaOperario")->SetAsFloat(LeerNumero(r.rows[0][0]));
        }
    }
    // Order 0 is accepted and means a part without an order. A closed order only brings a warning,
    // so late parts can still be entered.
    if ((alGrabar || sale({"NumeroOrden"})) && orden != 0) {
        const db::Result r = Ejecutar(QStringLiteral("SELECT Situacion FROM ORDEN WHERE Numero = ") + Entero(orden));
        if (r.rows.isEmpty())
            fallo(ok, QStringLiteral("¡ No existe la Orden !"));
        else if (r.rows[0][0].toString().trimmed() == QLatin1String("Cerrada"))
            MensajeAdvertencia(QStringLiteral("¡ La Orden está cerrada !"));
    }
    // Leaving the sequence pulls in what the operation knows: its process centre, that centre's
    // rate and whether the pieces count. This does not run on saving, so values the user corrected
    // afterwards are kept.
    if (sale({"NumeroSecuencia"})) {
        const int secuencia = f("NumeroSecuencia")->AsInteger();
        const db::Result r = Ejecutar(
            QStringLiteral("SELECT TipoOperacion, TextoAviso, CodigoProceso, Cantidad, TiempoPreparacionPrev FROM "
                           "OORDEN WHERE NumeroOrden = ") +
            Entero(orden) + QStringLiteral(" AND NumeroSecuencia = ") + Entero(secuencia));
        if (!r.rows.isEmpty() && orden != 0) {
            const QVariantList& op = r.rows[0];
            if (op[0].toString().trimmed() == QLatin1String("Externa")) {
                fallo(ok, QStringLiteral("¡Esta operación es del exterior!"));
            } else {
                if (ModuloDatos)
                    ModuloDatos->MostrarAviso(QStringLiteral("Aviso por Defecto:"), op[1].toString());
                const QString proceso = op[2].toString();
                f("CodigoProceso")->SetAsString(proceso);
                const bool inspeccion = MDCalidad && MDCalidad->HayInspeccionConPiezasContables(orden, secuencia);
                f("PiezasContables")->SetAsString(inspeccion ? QStringLiteral("NO") : QStringLiteral("SI"));
                const db::Result p =
                    Ejecutar(QStringLiteral("SELECT TarifaCTS FROM PROCESO WHERE Codigo = ") + ValorASQL(proceso));
                if (!p.rows.isEmpty())
                    f("Tarifa")->SetAsFloat(LeerNumero(p.rows[0][0]));
                // The proposals are for new parts alone; in an existing part they would overwrite
                // quantities that have already been posted.
                if (Table1->State() == dsInsert && MDProduccion) {
                    const QVariantList v =
                        MDProduccion
                            ->SituacionOperacionVar(orden, secuencia,
                                                    QStringLiteral("CantidadTerminada;GradoAvance;TiempoPreparacion"),
                                                    TDateTime(0))
                            .toList();
                    if (v.value(1).toString() == QLatin1String("3"))
                        MensajeAdvertencia(QStringLiteral("¡ El Grado de Avance de esta Operación es 3 !"));
                    const double cantidad = LeerNumero(op[3]);
                    const double preparacion = LeerNumero(op[4]);
                    // Proposes what is still to be made. With 100 ordered and 30 reported it gives
                    // 70; with 120 reported the difference is -20 and 0 is written below. Nothing
                    // reported yet proposes the full quantity.
                    const double pendiente = v.value(0).isNull() ? cantidad : cantidad - LeerNumero(v.value(0));
                    const double prepPendiente =
                        v.value(2).isNull() ? preparacion : preparacion - LeerNumero(v.value(2));
                    // The preparation still open is written only when some is left. It goes
                    // through EscribirHoras because the planned time is already in hours and must
                    // not be converted when the user tabs over it.
                    if (prepPendiente > 0)
                        EscribirHoras(f("TiempoPreparacion"), prepPendiente);
                    f("CantidadTerminada")->SetAsFloat(pendiente < 0 ? 0 : pendiente);
                }
            }
        } else if (orden != 0 && secuencia != 0) {
            fallo(ok, QStringLiteral("¡ No existe la Secuencia !"));
        }
    }
    if (alGrabar || sale({"Fecha"})) {
        TField* ff = f("FechaFinal");
        TField* hf = f("HoraFinal");
        // Only when both final fields are empty does the part end at its own start; a final date
        // or time already typed is respected.
        if (ff->AsFloat() == 0 && hf->AsFloat() == 0) {
            ff->SetAsDateTime(f("Fecha")->AsDateTime());
            hf->SetAsDateTime(HoraDe(f("Hora")->AsDateTime()));
        }
    }
    // Leaving the final time works out the execution time from start to end. The result is in
    // hours, so EscribirHoras records it as such.
    if (sale({"HoraFinal"}))
        EscribirHoras(f("TiempoEjecucion"), Seam<TiempoCalendarioProduccion>::get().CalculaTiempoSegunCalendario(
                                                operario, f("Fecha")->AsDateTime(), f("Hora")->AsDateTime(),
                                                f("FechaFinal")->AsDateTime(), f("HoraFinal")->AsDateTime()));
    if (sale({"TiempoEjecucion"}) && MDProduccion &&
        MDProduccion->ParametroTexto(QStringLiteral("AsignarTiempoOperarioAuto")) == QLatin1String("SI") &&
        f("TiempoEjecucion")->AsFloat() > 0) {
        f("TarifaOperario")->SetAsFloat(LeerNumero(
            Valor(QStringLiteral("SELECT TarifaHoraria FROM OPERARIO   WHERE Codigo = ") + Entero(operario))));
        f("TiempoOperario")->SetAsFloat(f("TiempoEjecucion")->AsFloat());
    }
    // An empty centre is accepted only in a part without an order. The rate is taken from the
    // centre when its column is left and not on saving, so a rate typed by hand survives.
    if (alGrabar || sale({"CodigoProceso"})) {
        const QString proceso = f("CodigoProceso")->AsString();
        if (!proceso.isEmpty() || orden != 0) {
            const db::Result p =
                Ejecutar(QStringLiteral("SELECT TarifaCTS FROM PROCESO WHERE Codigo = ") + ValorASQL(proceso));
            if (p.rows.isEmpty()) {
                fallo(ok, QStringLiteral("¡ No existe el Centro de Proceso !"));
            } else {
                if (sale({"CodigoProceso"}))
                    f("Tarifa")->SetAsFloat(LeerNumero(p.rows[0][0]));
                // Order and centre are known but the sequence is not: the lowest sequence of that
                // order in that centre is taken.
                if (!proceso.isEmpty() && orden != 0 && f("NumeroSecuencia")->AsInteger() == 0) {
                    const db::Result s = Ejecutar(
                        QStringLiteral("SELECT NumeroSecuencia FROM OORDEN WHERE NumeroOrden = ") + Entero(orden) +
                        QStringLiteral(" AND CodigoProceso = ") + ValorASQL(proceso) +
                        QStringLiteral(" ORDER BY NumeroSecuencia"));
                    if (!s.rows.isEmpty())
                        f("NumeroSecuencia")->SetAsInteger(LeerEntero(s.rows[0][0]));
                }
            }
        }
    }
    if (alGrabar || sale({"CodigoTipoDefectuosas"})) {
        const int tipo = f("CodigoTipoDefectuosas")->AsInteger();
        if (tipo != 0 && Ejecutar(QStringLiteral("SELECT Codigo FROM TIPDEFCT   WHERE Codigo = ") + Entero(tipo))
                             .rows.isEmpty())
            fallo(ok, QStringLiteral("¡No existe el Tipo de Defectuosas!"));
    }
    if (alGrabar || sale({"CodigoIncidencia"})) {
        const int inc = f("CodigoIncidencia")->AsInteger();
        if (inc != 0 &&
            Ejecutar(QStringLiteral("SELECT Codigo FROM INCIDENC WHERE Codigo = ") + Entero(inc)).rows.isEmpty())
            fallo(ok, QStringLiteral("¡ No existe la Incidencia !"));
    }
    if (sale({"CantidadTerminada"}) && Table1->State() == dsInsert) {
        const db::Result r = Ejecutar(QStringLiteral("SELECT Cantidad FROM OORDEN WHERE NumeroOrden = ") +
                                      Entero(orden) + QStringLiteral(" AND NumeroSecuencia = ") +
                                      Entero(f("NumeroSecuencia")->AsInteger()));
        if (!r.rows.isEmpty()) {
            bool leida = false;
            const double hecha = CantidadHecha(orden, f("NumeroSecuencia")->AsInteger(), 0,
                                               QStringLiteral("CantidadTerminada"), leida);
            // Only a warning: with 100 to make and 80 reported, entering 30 makes 110 and the user
            // is told, but the value stands.
            if (LeerNumero(r.rows[0][0]) < f("CantidadTerminada")->AsFloat() + hecha)
                MensajeAdvertencia(
                    QStringLiteral("¡La cantidad terminada en la operación supera a la cantidad a fabricar!"));
        }
    }
    if (sale({"TiempoPreparacion", "TiempoEjecucion"}) && MDProduccion) {
        TField* t = f(dejada == QLatin1String("TiempoPreparacion") ? "TiempoPreparacion" : "TiempoEjecucion");
        // Tabbing through a time the window filled in (or converted already)
        // must not convert it again.
        if (m_tiemposEnUnidad.contains(t->FieldName())) {
            // Converts the typed time into hours. In minutes, 90 becomes 1.5 and 20 becomes 0.333,
            // rounded to three decimals. With any other setting the value is taken as hours
            // already.
            const QString unidad = MDProduccion->ParametroTexto(QStringLiteral("UnidadMedidaTiempo"));
            if (unidad == QLatin1String("Sexagesimal"))
                EscribirHoras(t, HorasMinutosADecimal(t->AsFloat()));
            else if (unidad == QLatin1String("Minutos"))
                EscribirHoras(t, RedondearDecimales(t->AsFloat() / 60.0, 3));
            // Once here the value counts as hours even if no conversion was needed, so leaving the
            // column again finds nothing to do.
            m_tiemposEnUnidad.remove(t->FieldName());
        }
    }
    if ((alGrabar || sale({"GradoAvance"})) && !ValorEnPickList(QStringLiteral("GradoAvance")))
        fallo(ok, QString());
    // On saving, the focus returns to the grid so that the user can correct the row; when a column
    // is left it has not gone anywhere else.
    if (!ok && alGrabar)
        DBGrid1->setFocus();
    return ok;
}

// The one way for the window to write a time that is already in hours. It takes the field off the
// list of those waiting for conversion and remembers the value together with its displayed text,
// which TiempoCambiado compares later.
void TfPRODTRAB::EscribirHoras(TField* Campo, double Horas)
{
    m_escribiendoHoras = true;
    // The guard lowers the flag even if setting the field raises; were it left up, TiempoCambiado
    // would ignore every time typed afterwards.
    struct Fin {
        bool& b;
        ~Fin() { b = false; }
    } fin{m_escribiendoHoras};
    Campo->SetAsFloat(Horas);
    m_tiemposEnUnidad.remove(Campo->FieldName());
    m_horasEscritas.insert(Campo->FieldName(), HorasEscritas{Horas, Campo->Text()});
}

// Runs at every change of a time and decides whether the user typed it. What EscribirHoras writes
// is skipped by the flag; text equal to the remembered one is the grid handing back what it
// showed; anything else is new and waits for conversion.
void TfPRODTRAB::TiempoCambiado(TField* Campo)
{
    if (m_escribiendoHoras)
        return;
    const auto escrita = m_horasEscritas.constFind(Campo->FieldName());
    if (escrita != m_horasEscritas.cend() && Campo->Text() == escrita->texto) {
        // Shown rounded, handed back unchanged: the hours as they were.
        if (Campo->AsFloat() != escrita->horas)
            EscribirHoras(Campo, escrita->horas);
        return;
    }
    // A newly typed value replaces the remembered one, which must go, or typing the same text as
    // before would be mistaken for an untouched field.
    m_horasEscritas.remove(Campo->FieldName());
    m_tiemposEnUnidad.insert(Campo->FieldName());
}

// Takes the times of the row now current as hours, as the database holds them, and forgets what
// was typed in another row. It has to run whenever the row changes, or the marks of one part would
// convert the times of the next.
void TfPRODTRAB::TomarHorasFila()
{
    m_tiemposEnUnidad.clear();
    m_horasEscritas.clear();
    if (!Table1->Active())
        return;
    for (const QString& tiempo : {QStringLiteral("TiempoPreparacion"), QStringLiteral("TiempoEjecucion")})
        if (const TField* t = Table1->FindField(tiempo))
            m_horasEscritas.insert(tiempo, HorasEscritas{t->AsFloat(), t->Text()});
}

// --------------------------------------------------------------- saving

void TfPRODTRAB::Table1BeforePost(TDataSet* DataSet)
{
    // Notes the state and the key before the write. After it the table is no longer in edit or
    // insert, and GrabarParte, Table1AfterPost and Releer still need to know which part it was and
    // whether it was new.
    EstadoAnterior = DataSet->State();
    CodigoOperarioAnt = DataSet->FieldByName(QStringLiteral("CodigoOperario"))->AsInteger();
    FechaAnt = DiaDe(DataSet->FieldByName(QStringLiteral("Fecha"))->AsDateTime());
    HoraAnt = HoraDe(DataSet->FieldByName(QStringLiteral("Hora"))->AsDateTime());
    NumeroParteAnt = DataSet->FieldByName(QStringLiteral("NumeroParte"))->AsInteger();
    // Abort stops the post before anything is written, and the row stays open with what the user
    // typed.
    if (!ValidarParte(-1))
        Abort();
    m_grabado = true;
    if (DataSet->State() == dsEdit) {
        // The key does not change in a correction: the part is unposted by it.
        m_claveAnterior = {CodigoOperarioAnt, FechaAnt, HoraAnt, NumeroParteAnt};
        // Posting again gives the part new movements.
        DataSet->FieldByName(QStringLiteral("NumeroMovimientoEntrada"))->SetAsInteger(0);
        DataSet->FieldByName(QStringLiteral("NumeroMovimientoDefect"))->SetAsInteger(0);
        DataSet->FieldByName(QStringLiteral("NumeroMovimientoSalida"))->SetAsString(QString());
    }
}

// Takes a copy of the row's values for GrabarParte, so that the preparation and the posting work
// from the same part while the table is being written. Date and time are reduced to their own
// halves, the way the key stores them.
TDatosParteProduccion TfPRODTRAB::DatosParte() const
{
    auto f = [this](const char* c) { return Table1->FieldByName(QLatin1String(c)); };
    TDatosParteProduccion p;
    p.CodigoOperario = f("CodigoOperario")->AsInteger();
    p.Fecha = DiaDe(f("Fecha")->AsDateTime());
    p.Hora = HoraDe(f("Hora")->AsDateTime());
    p.NumeroParte = f("NumeroParte")->AsInteger();
    p.NumeroOrden = f("NumeroOrden")->AsInteger();
    p.NumeroSecuencia = f("NumeroSecuencia")->AsInteger();
    p.CodigoProceso = f("CodigoProceso")->AsString();
    p.CantidadTerminada = f("CantidadTerminada")->AsFloat();
    p.CantidadDefectuosas = f("CantidadDefectuosas")->AsFloat();
    p.CantidadRecuperable = f("CantidadRecuperable")->AsFloat();
    p.TiempoPreparacion = f("TiempoPreparacion")->AsFloat();
    p.TiempoEjecucion = f("TiempoEjecucion")->AsFloat();
    p.GradoAvance = f("GradoAvance")->AsString();
    p.PiezasContables = f("PiezasContables")->AsString();
    p.NumeroInformeInspeccion = f("NumeroInformeInspeccion")->AsInteger();
    p.CodigoIncidencia = f("CodigoIncidencia")->AsInteger();
    return p;
}

// One unit of work for a saved part: the old posting undone, the row
// written, the part posted again. Its questions are asked before it opens,
// so nobody waits on the part's lots while the user answers. A new part's
// are asked ahead; a changed part's materials come from the stock its old
// posting gives back inside the unit, so the unit shows them (its first run
// undone to ask them), as it will write them.
void TfPRODTRAB::GrabarParte(const std::function<void()>& Escribir)
{
    const TDatosParteProduccion parte = DatosParte();
    const bool edicion = EstadoAnterior == dsEdit;
    TRespuestas respuestas;
    if (MDProduccion && !edicion)
        MDProduccion->PrepararParte(parte);
    // Separates the two ways of failing: an old posting that cannot be undone is an error that
    // aborts the post, while a new posting that fails leaves m_grabado false for Table1AfterPost.
    bool desactualizado = true;
    m_enUnidad = true;
    bool ok = false;
    try {
        ok = EnTransaccion(Conexion(), [&]() -> bool {
            // Set again inside, because the unit can run more than once and the result of an
            // undone run must not count.
            desactualizado = true;
            if (edicion) {
                try {
                    desactualizado = MDProduccion && MDProduccion->DesactualizarParte(
                                                         m_claveAnterior.CodigoOperario, m_claveAnterior.Fecha,
                                                         m_claveAnterior.Hora, m_claveAnterior.NumeroParte);
                } catch (const std::exception&) {
                    // An error while unposting is treated like a refusal: the unit ends with false
                    // and the row is not written.
                    desactualizado = false;
                }
                if (!desactualizado)
                    return false;
            }
            // The write goes between the two postings: before it the old values must be unposted,
            // and after it the posting finds the new ones in the table.
            Escribir();
            try {
                return MDProduccion && MDProduccion->ActualizarParte(parte.CodigoOperario, parte.Fecha, parte.Hora,
                                                                     parte.NumeroParte);
            } catch (const EAbort&) {
                // An EAbort here rolls the unit back with false; other exceptions leave through
                // the outer catch, which lowers m_enUnidad before passing them on.
                return false;
            }
        });
    } catch (...) {
        m_enUnidad = false;
        throw;
    }
    m_enUnidad = false;
    if (!desactualizado) {
        MensajeError(kErrorDesactualizar);
        // Raised only after the unit has closed, so the transaction is already undone when the
        // post is refused.
        Abort();
    }
    // A posting that failed undid the write too: the grid shows the parts as
    // the database holds them.
    m_grabado = ok;
}

void TfPRODTRAB::Table1AfterPost(TDataSet* DataSet)
{
    // This is the date that the next new part takes while the "Fecha" button is pressed.
    UltimaFecha = DateToStr(DataSet->FieldByName(QStringLiteral("Fecha"))->AsDateTime());
    if (fGENEINIC)
        fGENEINIC->DataSetAfterPostStandard(DataSet);
    const bool grabado = m_grabado;
    if (!grabado)
        MensajeAdvertencia(kNoGrabado);
    // Either way the grid shows the parts as the database holds them.
    Releer();
    DBGrid1->setFocus();
    // The next empty part is opened once this event has returned, because the table is still
    // finishing its post here. It happens only after a new part that was really saved, and not in
    // a window that is hidden.
    if (EstadoAnterior == dsInsert && grabado && isVisible())
        QTimer::singleShot(0, this, [this] { AgregarSiguiente(); });
}

// Closes and opens the query to show the rows as stored and returns to the part noted in the Ant
// fields, which callers must set beforehand. Errors are swallowed so that EnableControls is
// reached; without it the grid would stay frozen.
void TfPRODTRAB::Releer()
{
    if (!Table1->Active())
        return;
    const QVariant clave = QVariantList{CodigoOperarioAnt, VarFromDateTime(FechaAnt), VarFromDateTime(HoraAnt)};
    Table1->DisableControls();
    try {
        Table1->Close();
        Table1->Open();
        Table1->Locate(QStringLiteral("CodigoOperario;Fecha;Hora"), clave);
    } catch (const std::exception&) {
    }
    Table1->EnableControls();
    MostrarInformacion();
}

void TfPRODTRAB::pbConformeClick()
{
    if (Table1->State() == dsEdit) {
        GrabarDatos();
    } else if (Table1->State() == dsInsert) {
        // A new part that cannot be saved stays open for correction, whereas GrabarDatos cancels a
        // failed change of an existing one.
        try {
            Table1->Post();
        } catch (const std::exception&) {
            MensajeAdvertencia(QStringLiteral("¡ El registro no ha sido grabado !"));
            return;
        }
        IrAPrimeraColumna();
    }
}

void TfPRODTRAB::GrabarDatos()
{
    if (Table1->State() != dsEdit)
        return;
    try {
        Table1->Post();
    } catch (const std::exception&) {
        // Cancelling puts the stored values back, so the grid does not show a change that was not
        // saved.
        Table1->Cancel();
        MensajeAdvertencia(QStringLiteral("¡ No se puede grabar el registro porque está bloqueado por otro usuario o "
                                          "porque el dato introducido no es válido !"));
    }
}

void TfPRODTRAB::pbCancelarClick()
{
    if (EnEdicion())
        Table1->Cancel();
}

// ------------------------------------------------------------- deleting

void TfPRODTRAB::Eliminar1Click()
{
    if (EnEdicion() || !Table1->Active() || Table1->IsEmpty())
        return;
    if (Confirmar(QStringLiteral("¿ Está seguro de querer eliminar el registro ?")) != QLatin1String("SI"))
        return;
    try {
        Table1->Delete();
    } catch (const EAbort&) {
    } catch (const std::exception&) {
        MensajeAdvertencia(QStringLiteral("¡ Este registro no puede eliminarse !"));
    }
}

void TfPRODTRAB::EliminacionMultiple1Click()
{
    if (EnEdicion() || !Table1->Active())
        return;
    // While this is set, the per-row questions and warnings of the delete events stay silent; the
    // one question passed below covers the whole run.
    m_eliminacionMultiple = true;
    try {
        eliminacion::EliminacionMultipleRegistros(
            Table1, QStringLiteral("Los partes podrían estar relacionados con otros que se corresponden con la "
                                   "operación siguiente (Sig.3). Estos partes también serán eliminados. ") +
                        QStringLiteral("\r\n") +
                        QStringLiteral("No se eliminarán los partes con informes de inspección asociados. ¿Desea "
                                       "continuar de todas formas?"));
    } catch (const std::exception&) {
    }
    m_eliminacionMultiple = false;
    // The rows are read once at the end instead of after each deletion, since Table1AfterDelete
    // skips its rereading during a multiple deletion.
    try {
        Table1->Close();
        Table1->Open();
    } catch (const std::exception&) {
    }
}

void TfPRODTRAB::Table1BeforeDelete(TDataSet* DataSet)
{
    // The text "Sig:3" in the operation's OperacionPERT marks a part tied to one of the following
    // operation. Anything but "SI" aborts the deletion.
    if (!m_eliminacionMultiple &&
        DataSet->FieldByName(QStringLiteral("OperacionPERT"))->AsString().contains(QLatin1String("Sig:3")) &&
        Confirmar(QStringLiteral("Este parte está relacionado con otro que se corresponde con la operación siguiente, "
                                 "el cual también será eliminado. ¿Está seguro de querer continuar?")) !=
            QLatin1String("SI"))
        Abort();
    // Noted before the row disappears: EliminarParte needs the key to unpost, the order and
    // component to price the entries again, and Releer the key to find the part if the deletion is
    // undone.
    NumeroOrdenAnt = DataSet->FieldByName(QStringLiteral("NumeroOrden"))->AsInteger();
    CodigoComponenteAnt = DataSet->FieldByName(QStringLiteral("CodigoComponente"))->AsString();
    FechaAnt = DiaDe(DataSet->FieldByName(QStringLiteral("Fecha"))->AsDateTime());
    HoraAnt = HoraDe(DataSet->FieldByName(QStringLiteral("Hora"))->AsDateTime());
    CodigoOperarioAnt = DataSet->FieldByName(QStringLiteral("CodigoOperario"))->AsInteger();
    NumeroParteAnt = DataSet->FieldByName(QStringLiteral("NumeroParte"))->AsInteger();
    // A part with an inspection report is not deleted. In a multiple deletion it is passed over
    // without a message, as that run's question has announced.
    if (DataSet->FieldByName(QStringLiteral("NumeroInformeInspeccion"))->AsInteger() != 0) {
        if (!m_eliminacionMultiple)
            MensajeAdvertencia(QStringLiteral("¡ Previamente debe dar de baja el informe de inspección !"));
        Abort();
    }
    if (fGENEINIC)
        fGENEINIC->DataSetBeforeDeleteStandard(DataSet);
}

// One unit of work for a deleted part: unposted, deleted and the order's
// entries re-priced.
void TfPRODTRAB::EliminarParte(const std::function<void()>& Escribir)
{
    // Read before the unit opens; the setting decides whether the deletion must also price the
    // order's entries again.
    const bool recalcular =
        MDProduccion && MDProduccion->ParametroTexto(QStringLiteral("RecalculoCosteAutomatico")) == QLatin1String("SI");
    bool desactualizado = true;
    m_grabado = true;
    m_enUnidad = true;
    bool ok = false;
    try {
        ok = EnTransaccion(Conexion(), [&]() -> bool {
            try {
                desactualizado = MDProduccion && MDProduccion->DesactualizarParte(CodigoOperarioAnt, FechaAnt, HoraAnt,
                                                                                  NumeroParteAnt);
            } catch (const std::exception&) {
                desactualizado = false;
            }
            if (!desactualizado)
                return false;
            // The documents its window shows go with the part.
            eliminacion::EliminarDocumentosRegistro(*Table1, NombreTabla, kCamposDocumentos);
            // By now the part is unposted and its documents are gone, both of which still needed
            // the row. If a later step fails, the transaction brings row, documents and posting
            // back together.
            Escribir();
            if (!recalcular)
                return true;
            try {
                // The later entries are worked out only if the order's own succeeded. A failure of
                // either undoes the deletion too, so prices and parts stay in agreement.
                return MDProduccion->RecalculaEntradas(NumeroOrdenAnt, CodigoComponenteAnt) &&
                       MDProduccion->RecalculaEntradasPosteriores(NumeroOrdenAnt, FechaAnt, HoraAnt);
            } catch (const EAbort&) {
                return false;
            }
        });
    } catch (...) {
        m_enUnidad = false;
        throw;
    }
    m_enUnidad = false;
    if (!desactualizado) {
        MensajeError(kErrorDesactualizar);
        Abort();
    }
    m_grabado = ok;
}

void TfPRODTRAB::Table1AfterDelete(TDataSet*)
{
    // After a good deletion the grid is already right, and in a multiple one
    // EliminacionMultiple1Click rereads it at the end.
    if (m_grabado || m_eliminacionMultiple)
        return;
    MensajeAdvertencia(kNoGrabado);
    // The part is back in the database: the grid shows it again.
    Releer();
}

// --------------------------------------------------- calculated fields

void TfPRODTRAB::Table1CalcFields(TDataSet* DataSet)
{
    // Runs for each row whose calculated fields are needed and queries the database several times
    // per row, so anything added here is paid for on every row shown.
    auto f = [DataSet](const char* c) { return DataSet->FieldByName(QLatin1String(c)); };
    const int orden = f("NumeroOrden")->AsInteger();
    const int secuencia = f("NumeroSecuencia")->AsInteger();
    // Tells whether the article exists, besides writing its description; the fallback below uses
    // that answer.
    auto descripcionArticulo = [&](const QString& codigo) {
        const db::Result a = Ejecutar(QStringLiteral("SELECT Descripcion FROM ARTICULO WHERE Codigo = ?"), {codigo});
        if (!a.rows.isEmpty())
            f("DescripcionArticulo")->SetAsString(a.rows[0][0].toString());
        return !a.rows.isEmpty();
    };
    // Turns the not-a-number of TRendimientoParte into an empty field, so a part without time
    // shows a blank and not a 0.
    auto numero = [&](const char* c, double v) {
        if (std::isnan(v))
            f(c)->Clear();
        else
            f(c)->SetAsFloat(v);
    };
    // A lookup that fails raises: the row would otherwise show as one of an
    // order or operation that does not exist.
    if (secuencia != 0) {
        const db::Result o = Ejecutar(
            QStringLiteral("SELECT CodigoComponente, Descripcion, OperacionPERT, UnidadTiempo, TiempoEjecucionPrev "
                           "FROM OORDEN WHERE NumeroOrden = ") +
            Entero(orden) + QStringLiteral(" AND NumeroSecuencia = ") + Entero(secuencia));
        if (!o.rows.isEmpty()) {
            const QVariantList& op = o.rows[0];
            f("CodigoArticulo")->SetAsString(op[0].toString());
            f("DescripcionOperacion")->SetAsString(op[1].toString());
            f("OperacionPERT")->SetAsString(op[2].toString());
            descripcionArticulo(op[0].toString());
            const TRendimientoParte r =
                TRendimientoParte::Calcular(op[3].toString().trimmed(), LeerNumero(op[4]),
                                            f("CantidadTerminada")->AsFloat(), f("TiempoEjecucion")->AsFloat());
            numero("PHoraPrevista", r.PHoraPrevista);
            numero("PHoraReal", r.PHoraReal);
            numero("Rendimiento", r.Rendimiento);
        }
    } else {
        const db::Result o =
            Ejecutar(QStringLiteral("SELECT CodigoArticulo FROM ORDEN WHERE Numero = ") + Entero(orden));
        if (!o.rows.isEmpty()) {
            f("CodigoArticulo")->SetAsString(o.rows[0][0].toString());
            descripcionArticulo(o.rows[0][0].toString());
        }
    }
    // When neither the operation nor the order gave an article, the part's own component is used,
    // but only if it exists as an article.
    if (f("CodigoArticulo")->AsString().isEmpty()) {
        const QString componente = f("CodigoComponente")->AsString();
        if (!componente.isEmpty() && descripcionArticulo(componente))
            f("CodigoArticulo")->SetAsString(componente);
    }
    f("DescripcionProceso")
        ->SetAsString(ValorSQL(QStringLiteral("SELECT Descripcion FROM PROCESO WHERE Codigo = ?"),
                               {f("CodigoProceso")->AsString()}));
    f("DescripcionTipoDefectuosas")
        ->SetAsString(ValorSQL(QStringLiteral("SELECT Descripcion FROM TIPDEFCT   WHERE Codigo = ") +
                               Entero(f("CodigoTipoDefectuosas")->AsInteger())));
    f("DescripcionIncidencia")
        ->SetAsString(ValorSQL(QStringLiteral("SELECT Descripcion FROM INCIDENC WHERE Codigo = ") +
                               Entero(f("CodigoIncidencia")->AsInteger())));
    f("NombreOperario")->SetAsString(ValorSQL(QStringLiteral("SELECT Nombre FROM OPERARIO WHERE Codigo = ") +
                                              Entero(f("CodigoOperario")->AsInteger())));
}

// ------------------------------------------------------- date change

void TfPRODTRAB::ModificarFecha1Click()
{
    if (EnEdicion() || !Table1->Active() || Table1->IsEmpty())
        return;
    // It writes: a read-only user may not run it.
    if (SoloLectura()) {
        MensajeAdvertencia(kSoloLectura);
        return;
    }
    if (Confirmar(QStringLiteral("¿ Éstá seguro de querer modificar la fecha del parte de trabajo ?")) !=
        QLatin1String("SI"))
        return;
    // The old key is copied before the questions are asked; the unposting and the update find the
    // part by it, while the new date and time go to the posting.
    const int operario = Table1->FieldByName(QStringLiteral("CodigoOperario"))->AsInteger();
    const int numero = Table1->FieldByName(QStringLiteral("NumeroParte"))->AsInteger();
    const TDateTime fechaVieja = DiaDe(Table1->FieldByName(QStringLiteral("Fecha"))->AsDateTime());
    const TDateTime horaVieja = HoraDe(Table1->FieldByName(QStringLiteral("Hora"))->AsDateTime());
    QString texto = DateToStr(fechaVieja);
    MensajePregunta(QStringLiteral("Introduzca la nueva Fecha para el parte de trabajo"), texto);
    if (!ValidarFecha(texto, QStringLiteral("Parte de trabajo")))
        return;
    const TDateTime fecha = DiaDe(StrToDate(texto));
    texto = TimeToStr(horaVieja);
    MensajePregunta(QStringLiteral("Introduzca la nueva Hora para el parte de trabajo"), texto);
    if (!ValidarHora(texto, QStringLiteral("Parte de trabajo")))
        return;
    const TDateTime hora = HoraDe(StrToTime(texto));
    // Any part of the operator at the new instant stops the change, whatever its number. It also
    // stops a change to the same date and time, because the part finds itself.
    const db::Result existe = Ejecutar(QStringLiteral("SELECT COUNT(*) FROM PARTE WHERE CodigoOperario = ") +
                                       Entero(operario) + QStringLiteral(" AND Fecha = ") + Fecha(fecha) +
                                       QStringLiteral(" AND Hora = ") + Fecha(hora));
    if (!existe.rows.isEmpty() && LeerEntero(existe.rows[0][0]) > 0) {
        MensajeAdvertencia(QStringLiteral("¡Ya existe parte de trabajo para esa Fecha/Hora!"));
        return;
    }
    // No questions ahead: the part's materials at its new instant come from
    // the stock the unposting inside the unit gives back, so the unit's first
    // run meets them and is undone to ask them, with nothing held.
    bool ok = false;
    m_enUnidad = true;
    try {
        ok = EnTransaccion(Conexion(), [&]() -> bool {
            // Unposted under the old key, moved, then posted under the new one. The order cannot
            // change: each posting call finds the part by the key it holds at that moment.
            if (!MDProduccion || !MDProduccion->DesactualizarParte(operario, fechaVieja, horaVieja, numero))
                return false;
            // The movement numbers are emptied along with the move, since the unposting has
            // removed what they pointed to and the posting assigns new ones. The full old key in
            // the condition, number included, keeps the update to this one part.
            bd::Ejecutar(QStringLiteral("UPDATE PARTE SET Fecha = ") + Fecha(fecha) +
                             QStringLiteral("               , Hora = ") + Fecha(hora) +
                             QStringLiteral("               , NumeroMovimientoEntrada = 0") +
                             QStringLiteral("               , NumeroMovimientoDefect = 0") +
                             QStringLiteral("               , NumeroMovimientoSalida = '' ") +
                             QStringLiteral(" WHERE CodigoOperario = ") + Entero(operario) +
                             QStringLiteral("   AND Fecha = ") + Fecha(fechaVieja) + QStringLiteral("   AND Hora = ") +
                             Fecha(horaVieja) + QStringLiteral("   AND NumeroParte = ") + Entero(numero),
                         {}, QStringLiteral("Database"));
            return MDProduccion->ActualizarParte(operario, fecha, hora, numero);
        }, {TFalloTransaccion::Falso});
    } catch (...) {
        ok = false;
    }
    m_enUnidad = false;
    // Releer returns to the part noted here: at its new instant if the change was kept, at the old
    // one if the unit was undone.
    if (ok) {
        CodigoOperarioAnt = operario;
        FechaAnt = fecha;
        HoraAnt = hora;
    } else {
        MensajeAdvertencia(kNoGrabado);
        CodigoOperarioAnt = operario;
        FechaAnt = fechaVieja;
        HoraAnt = horaVieja;
    }
    Releer();
}

// ------------------------------------------------------ other commands

void TfPRODTRAB::pbAccederA_BonoPrimasClick()
{
    if (!Table1->Active() || Table1->IsEmpty() || !Acceso(QStringLiteral("Introducción de Bonos")))
        return;
    // The bonus is looked up by the same operator, date and time as the part.
    const QVariant clave = QVariantList{Table1->FieldByName(QStringLiteral("CodigoOperario"))->AsInteger(),
                                        VarFromDateTime(DiaDe(Table1->FieldByName(QStringLiteral("Fecha"))->AsDateTime())),
                                        VarFromDateTime(HoraDe(Table1->FieldByName(QStringLiteral("Hora"))->AsDateTime()))};
    QWidget* w = ServiciosVentanasPrograma().LlamarPrograma(QStringLiteral("fPRIMBONO"), QString());
    // The other window is known only by its name; its parts are reached through the child called
    // "Table1". A window that did not open or a table that is closed counts as not found.
    TDataSet* bono = w ? w->findChild<TDataSet*>(QStringLiteral("Table1")) : nullptr;
    bool hallado = false;
    try {
        hallado = bono && bono->Active() && bono->Locate(QStringLiteral("CodigoOperario;Fecha;Hora"), clave);
    } catch (const std::exception&) {
        hallado = false;
    }
    if (hallado)
        return;
    // A bonus window without the bonus is of no use, so it is closed again. If it sits inside an
    // MDI frame the frame is closed, or an empty one would remain.
    if (w) {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget()))
            sub->close();
        else
            w->close();
    }
    MensajeAdvertencia(QStringLiteral("¡No existe el Bono relacionado!"));
}

void TfPRODTRAB::pbCalcular_RepartirTiemposClick()
{
    if (!Acceso(QStringLiteral("Reparto de Tiempos por Operario/Operación")))
        return;
    {
        // The dialogue lives in its own block, so it is gone before the tables are refreshed. The
        // refresh follows even if it was left without saving.
        TfPRODREPT reparto(this);
        Interaction().execDialog(reparto);
    }
    if (fGENEINIC)
        fGENEINIC->RefrescarTablasForm(this);
}

void TfPRODTRAB::pbAplicar_ResolverSolapamientosClick()
{
    // It rewrites parts: a read-only user may not run it.
    if (SoloLectura()) {
        MensajeAdvertencia(kSoloLectura);
        return;
    }
    {
        TfPRODPART resolucion;
        resolucion.ResolverSolapamientosPartesTrabajo();
    }
    // Parts may have been deleted and created by the run, so the grid is read again whatever its
    // result.
    pbRefrescarClick();
}

void TfPRODTRAB::pbRefrescarClick()
{
    if (fGENEINIC)
        fGENEINIC->RefrescarTablasForm(this, QStringLiteral("Apertura/Cierre"));
    // A refresh also drops the filter text, so the user sees the whole range again.
    Table1->SetFilter(QString());
}

void TfPRODTRAB::Buscar1Click()
{
    if (!Table1->Active())
        return;
    QVariant r;
    Seam<ServiciosRegistros>::get().BuscarDatos(NombreTabla, QString::number(IndiceBusqueda), QString(), r);
    const QVariantList k = r.toList();
    // Fewer than three values cannot identify a part: operator, date and time are needed.
    if (r.isNull() || k.size() < 3)
        return;
    TDateTime fecha, hora;
    // The search hands back texts. Each is tried as a plain date or time first and then as both
    // together; if neither can be read, the grid stays where it was.
    if (!TryStrToDate(k[1].toString(), fecha) && !TryStrToDateTime(k[1].toString(), fecha))
        return;
    if (!TryStrToTime(k[2].toString(), hora) && !TryStrToDateTime(k[2].toString(), hora))
        return;
    QVariantList valores{k[0].toInt(), VarFromDateTime(DiaDe(fecha)), VarFromDateTime(HoraDe(hora))};
    QString campos = QStringLiteral("CodigoOperario;Fecha;Hora");
    // The part number joins the search only when the answer brings it; otherwise the first three
    // fields have to be enough.
    if (k.size() >= 4) {
        campos += QStringLiteral(";NumeroParte");
        valores << k[3].toInt();
    }
    if (!Table1->Locate(campos, QVariant(valores)))
        MensajeAdvertencia(QStringLiteral("¡ No existe el registro !"));
}

void TfPRODTRAB::FiltrarRegistros1Click()
{
    if (Table1->Active())
        VentanaFiltro().FiltrarRegistros(Table1);
}

void TfPRODTRAB::FiltrarPorValorClick(QObject* Sender)
{
    if (!fGENEINIC || !Table1->Active())
        return;
    // The framework builds the filter from the entry chosen and the cell selected in the grid.
    // Only when it reports a filter is the query closed and reopened with filtering switched on.
    if (fGENEINIC->FiltrarRegistrosporValorClick(Sender, DBGrid1)) {
        Table1->Close();
        Table1->SetFiltered(true);
        Table1->Open();
    }
}

void TfPRODTRAB::ListadoProgramable1Click()
{
    Seam<ServicioListadoProgramable>::get().ListadoProgramableDataSet(Table1, QStringLiteral("P.TRABAJO"), QString());
}

void TfPRODTRAB::DocumentacionElectronica1Click()
{
    if (!ModuloDatos || !Table1->Active() || Table1->IsEmpty())
        return;
    // The documents are kept under the same three fields that EliminarParte uses to delete them,
    // so the two must go on sharing kCamposDocumentos.
    ModuloDatos->DocumentacionElectronica(
        NombreTabla, ClavesAdjuntos(*Table1, NombreTabla, kCamposDocumentos).Archivada(GrupoAdjuntos::Documentos));
}

// The copy works on a keyed table: the work parts the grid shows are the
// rows of PARTE under the query's condition and the grid's filter.
void TfPRODTRAB::CopiarRegistrosaOtrasEmpresas1Click()
{
    if (!Table1->Active())
        return;
    // The condition is recovered from the query's own text. Single spaces are forced first so that
    // the searches below match, and the 7 characters skipped are " WHERE " itself. What remains
    // is, for example, "(CodigoOperario = 12) AND (CodigoOperario > 0)", once the sort order is
    // cut off.
    QString condicion = Table1->SQL.Text().simplified();
    const int donde = condicion.indexOf(QLatin1String(" WHERE "), 0, Qt::CaseInsensitive);
    condicion = donde < 0 ? QString() : condicion.mid(donde + 7);
    const int orden = condicion.lastIndexOf(QLatin1String(" ORDER BY "), -1, Qt::CaseInsensitive);
    if (orden >= 0)
        condicion.truncate(orden);
    TQZLTable partes(this);
    partes.setObjectName(QStringLiteral("PartesCopia"));
    partes.SetDatabaseName(Table1->DatabaseName());
    partes.SetTableName(NombreTabla);
    partes.SetFiltroWHERE(condicion.trimmed());
    // The grid's filter is passed on as well, so what is copied is what the user sees and not the
    // whole range.
    if (Table1->Filtered() && !Table1->Filter().isEmpty())
        partes.SetFilter(Table1->Filter());
    partes.SetFiltered(true);
    partes.Open();
    Seam<ServiciosMantenimiento>::get().CopiarRegistrosAOtrasEmpresas(&partes);
}

void TfPRODTRAB::Cerrar1Click()
{
    // Inside an MDI area the frame has to be closed, or it would remain open and empty; on its own
    // the window closes itself.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->close();
    else
        close();
}
