/*
 * Shows one month of an operator's calendar as a painted grid where days can be marked or deleted,
 * with that month's incidences in an editable table below. CodigoOperario, AnoCalendario and
 * MesCalendario are the shared state: the spinners change them and call CargarMes, which fills the
 * cells, loads Modelo and narrows the incidences. Painting takes the day cells from Modelo, so
 * each change to the stored days ends in Repintar, which loads it again. Typed operator and year
 * texts reach that state through TomarEdits, which the deletions call before building their SQL.
 * The mode read at creation decides which controls appear and goes along with every load and day
 * edit.
 */
#include "payroll/TfRRHHCAOP.h"

#include "attendance/ControlesCalendario.h"

#include "components/QZLDBGrid.h"
#include "components/QZLTable.h"
#include "genew/datamodule/SentenciasSQL.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/helpers/Fechas.h"
#include "genew/helpers/TextosSQL.h"
#include "genew/helpers/Textos.h"
#include "genew/helpers/Valores.h"
#include "genew/framework/Mensajes.h"
#include "genew/framework/TfGENEINIC.h"
#include "genew/records/EntradasBusqueda.h"
#include "genew/records/Visores.h"
#include "payroll/TfNOMIMAFI.h"
#include "platform/core/Interaction.h"
#include "platform/core/Variant.h"
#include "platform/data/DataSource.h"
#include "platform/data/Fields.h"

#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

// Points at the latest window created and is null once that one is destroyed, so it must be tested
// before use.
TfRRHHCAOP* fRRHHCAOP = nullptr;
// Set before the window is created. OperarioMaestro is still read at every CargarMes, so changing
// it while a window is open changes where the operator's name comes from.
TfRRHHCAOP::Presets TfRRHHCAOP::Preset;

using namespace calendarioop;

namespace {

QString msg(const QString& t) { return TModuloDatos::GetMsgIdioma(t); }

QColor tema(const QColor& c) { return calendario::ColorTema(c); }

// Hands the painting of each grid cell to the window. The base paint is not called, so Qt draws
// neither the item's text nor its selection; what SGridDrawCell paints is all there is.
class Dibujo : public QStyledItemDelegate {
public:
    // The window is also the parent because setItemDelegate takes no ownership: the parent is what
    // frees the delegate.
    explicit Dibujo(TfRRHHCAOP* v) : QStyledItemDelegate(v), m_v(v) {}
    void paint(QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& i) const override
    {
        // SGridDrawCell changes pen and font on the shared painter; without the save and restore
        // they would carry over into the next cell.
        p->save();
        m_v->SGridDrawCell(*p, i.column(), i.row(), o.rect);
        p->restore();
    }

private:
    TfRRHHCAOP* m_v;
};

// The slot names come as SLOT() strings, so a misspelt one is found at run time and not by the
// compiler. The first slot is for the lower button, the second for the upper one.
QWidget* spin(QWidget* parent, const char* nombre, QObject* v, const char* abajo, const char* arriba)
{
    return calendario::BotonesGiro(parent, nombre, v, abajo, arriba);
}

// Makes a checkable button. An invalid colour, as from QColor(), keeps the style's own text
// colour; callers that want a plain push button switch the checkable state off afterwards.
QToolButton* toggle(QWidget* parent, const char* nombre, const QString& caption, const QString& hint, const QColor& color)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(nombre));
    b->setText(caption);
    b->setToolTip(hint);
    b->setCheckable(true);
    if (color.isValid())
        b->setStyleSheet(QStringLiteral("color: ") + color.name());
    return b;
}

}  // namespace

// The order matters: table and widgets first, then the opening of the tables, the presets, the
// settings of the mode and the grid columns, and CargarMes near the end because it needs all of
// these.
TfRRHHCAOP::TfRRHHCAOP(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("fRRHHCAOP"));
    setWindowTitle(QStringLiteral("Maestro de Calendarios de Operario"));
    // Closing destroys the window, so pbSalirClick needs nothing but close(), and pointers to it
    // must not be kept past that.
    setAttribute(Qt::WA_DeleteOnClose);
    fRRHHCAOP = this;

    IncidenciasCalendario = new TQZLTable(this);
    IncidenciasCalendario->setObjectName(QStringLiteral("IncidenciasCalendario"));
    IncidenciasCalendario->SetTableName(QStringLiteral("dbo.INCCALOP"));
    {
        // DescripcionGA is no column of dbo.INCCALOP: it is a calculated field whose text
        // IncidenciasCalendarioCalcFields supplies. It is attached before Loaded() and before the
        // tables are opened, so that the grid can name it like a stored field.
        auto* f = new TStringField(IncidenciasCalendario);
        f->SetFieldName(QStringLiteral("DescripcionGA"));
        f->SetSize(40);
        f->SetFieldKind(fkCalculated);
        f->SetDataSet(IncidenciasCalendario);
    }
    // Both handlers are in place before the tables are opened further down, so the first rows read
    // already get their calculated description.
    IncidenciasCalendario->OnCalcFields = [this](TDataSet* d) { IncidenciasCalendarioCalcFields(d); };
    IncidenciasCalendario->OnNewRecord = [this](TDataSet* d) { IncidenciasCalendarioNewRecord(d); };
    IncidenciasCalendario->Loaded();
    DSIncidenciasCalendario = new TDataSource(this);
    DSIncidenciasCalendario->setObjectName(QStringLiteral("DSIncidenciasCalendario"));
    DSIncidenciasCalendario->SetDataSet(IncidenciasCalendario);

    auto* raiz = new QVBoxLayout(this);
    PanelSuperior = new QWidget(this);
    PanelSuperior->setObjectName(QStringLiteral("PanelSuperior"));
    auto* arriba = new QHBoxLayout(PanelSuperior);
    auto edit = [this](const char* nombre, bool soloLectura) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QLatin1String(nombre));
        e->setReadOnly(soloLectura);
        return e;
    };
    EditEjercicio = edit("EditEjercicio", false);
    // Read-only because it shows the month's name; the number is kept in MesCalendario, and the
    // month spinner writes both.
    EditMes = edit("EditMes", true);
    // Typing here loads nothing by itself. A deletion takes the number over through TomarEdits,
    // the AFI button reads it directly, and the spinner overwrites it.
    EditOperario = edit("EditOperario", false);
    EditNombreOperario = edit("EditNombreOperario", true);
    SpinEjercicio = spin(this, "SpinEjercicio", this, SLOT(SpinEjercicioDownClick()), SLOT(SpinEjercicioUpClick()));
    SpinMes = spin(this, "SpinMes", this, SLOT(SpinMesDownClick()), SLOT(SpinMesUpClick()));
    SpinOperario = spin(this, "SpinOperario", this, SLOT(SpinOperarioDownClick()), SLOT(SpinOperarioUpClick()));
    arriba->addWidget(new QLabel(QStringLiteral("Año"), this));
    arriba->addWidget(EditEjercicio);
    arriba->addWidget(SpinEjercicio);
    arriba->addWidget(new QLabel(QStringLiteral("Mes"), this));
    arriba->addWidget(EditMes);
    arriba->addWidget(SpinMes);
    arriba->addWidget(new QLabel(QStringLiteral("Operario"), this));
    arriba->addWidget(EditOperario);
    arriba->addWidget(SpinOperario);
    arriba->addWidget(EditNombreOperario);
    auto boton = [this](const char* nombre, const QString& caption, const QString& hint) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(nombre));
        b->setToolTip(hint);
        return b;
    };
    pbEliminar_AnoActual = boton("pbEliminar_AnoActual", QString(), QStringLiteral("Eliminar el año del calendario actual"));
    pbEliminar_MesActual = boton("pbEliminar_MesActual", QString(), QStringLiteral("Eliminar el mes del calendario actual"));
    for (QPushButton* b : {pbEliminar_AnoActual, pbEliminar_MesActual})
        b->setStyleSheet(QStringLiteral("background-color: red"));
    connect(pbEliminar_AnoActual, &QPushButton::clicked, this, &TfRRHHCAOP::pbEliminarEjercicioClick);
    connect(pbEliminar_MesActual, &QPushButton::clicked, this, &TfRRHHCAOP::pbEliminarClick);
    arriba->addWidget(pbEliminar_AnoActual);
    arriba->addWidget(pbEliminar_MesActual);
    LabelSituacion = new QLabel(QStringLiteral("Situación"), this);
    LabelSituacion->setObjectName(QStringLiteral("LabelSituacion"));
    EditSituacion = new QComboBox(this);
    EditSituacion->setObjectName(QStringLiteral("EditSituacion"));
    EditSituacion->setEditable(true);
    // The text itself, not its index, goes to EditarDia and to the generator, so rewording an
    // entry changes what they receive. The list is editable, so a text outside it can arrive there
    // too.
    EditSituacion->addItems({"Alta", "Huelga Total", "Huelga Parcial", "No Retribuido Cotizable", "No Retribuido No Cotizable",
                             "Regulacion Empleo", "Regulacion Empleo Parcial", "Suspension ERE y Huelga Parcial",
                             "Enfermedad", "Accidente Trabajo", "Maternidad", "Mat.Parcial", "Enfermedad + Mat.Parcial",
                             "Accidente Trabajo + Mat.Parcial", "Enfermedad + REP", "Accidente Trabajo + REP",
                             "Maternidad + REP", "Mat.Parcial + REP", ""});
    EditSituacion->setCurrentIndex(0);
    LabelHorario = new QLabel(QStringLiteral("Horario"), this);
    LabelHorario->setObjectName(QStringLiteral("LabelHorario"));
    EditNumeroHorario = new QComboBox(this);
    EditNumeroHorario->setObjectName(QStringLiteral("EditNumeroHorario"));
    arriba->addWidget(LabelSituacion);
    arriba->addWidget(EditSituacion);
    arriba->addWidget(LabelHorario);
    arriba->addWidget(EditNumeroHorario);
    raiz->addWidget(PanelSuperior);

    auto* herramientas = new QHBoxLayout;
    pbGenerar_Calendario = toggle(this, "pbGenerar_Calendario", QString(), QStringLiteral("Generar el calendario del mes para los operarios"), QColor());
    pbGenerar_Calendario->setCheckable(false);
    connect(pbGenerar_Calendario, &QToolButton::clicked, this, &TfRRHHCAOP::pbGenerar_CalendarioClick);
    pbEditar = toggle(this, "pbEditar", QString(), QStringLiteral("Activar/Desactivar Modificaciones calendario particular del operario"), QColor());
    pb_Trabajados = toggle(this, "pb_Trabajados", QStringLiteral("Tr"), QStringLiteral("Marcar/Desmarcar días TRABAJADOS"), Qt::blue);
    pb_Laborables = toggle(this, "pb_Laborables", QStringLiteral("La"), QStringLiteral("Marcar/Desmarcar días LABORABLES"), Qt::darkGreen);
    pb_Festivos = toggle(this, "pb_Festivos", QStringLiteral("Fe"), QStringLiteral("Marcar/Desmarcar días FESTIVOS"), Qt::red);
    pb_Vacaciones = toggle(this, "pb_Vacaciones", QStringLiteral("Va"), QStringLiteral("Marcar/Desmarcar días de VACACIONES"), QColor(128, 0, 0));
    pb_Puente = toggle(this, "pb_Puente", QStringLiteral("Pu"), QStringLiteral("Marcar/Desmarcar días de PUENTE"), QColor(255, 128, 0));
    pb_Permiso = toggle(this, "pb_Permiso", QStringLiteral("Pe"), QStringLiteral("Marcar/Desmarcar días de PERMISO"), QColor(255, 0, 255));
    // The three marks exclude each other through pbMarcasClick. It hangs on clicked, which
    // setChecked does not emit, so switching the other buttons off there does not call the handler
    // again.
    for (QToolButton* b : {pb_Vacaciones, pb_Puente, pb_Permiso})
        connect(b, &QToolButton::clicked, this, &TfRRHHCAOP::pbMarcasClick);
    pbTGSS_FicheroAFI = toggle(this, "pbTGSS_FicheroAFI", QStringLiteral("AFI"), QStringLiteral("Generación del fichero de afiliación(.AFI)"), QColor());
    pbTGSS_FicheroAFI->setCheckable(false);
    connect(pbTGSS_FicheroAFI, &QToolButton::clicked, this, &TfRRHHCAOP::pbTGSS_FicheroAFIClick);
    pbZoom = toggle(this, "pbZoom", QString(), QStringLiteral("Activar/Desactivar el zoom de rejilla"), QColor());
    connect(pbZoom, &QToolButton::clicked, this, &TfRRHHCAOP::pbZoomClick);
    for (QToolButton* b : {pbGenerar_Calendario, pbEditar, pb_Trabajados, pb_Laborables, pb_Festivos, pb_Vacaciones,
                           pb_Puente, pb_Permiso, pbTGSS_FicheroAFI, pbZoom})
        herramientas->addWidget(b);
    raiz->addLayout(herramientas);

    // Row 0 holds the weekday names and rows 1 to 6 the weeks. Six are needed: a month of 31 days
    // that starts in the last column takes 6 + 31 = 37 cells, more than the 35 of five weeks.
    SGrid = new QTableWidget(7, 7, this);
    SGrid->setObjectName(QStringLiteral("SGrid"));
    SGrid->horizontalHeader()->hide();
    SGrid->verticalHeader()->hide();
    SGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    SGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    SGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (int c = 0; c < 7; ++c)
        SGrid->setColumnWidth(c, 87);
    for (int r = 0; r < 7; ++r)
        SGrid->setRowHeight(r, 35);
    SGrid->setItemDelegate(new Dibujo(this));
    SGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    // Qt gives the row first and SGridSelectCell takes the column first, hence the swap.
    connect(SGrid, &QTableWidget::cellClicked, this, [this](int r, int c) { SGridSelectCell(c, r); });
    PopupDia = new QMenu(this);
    PopupDia->addAction(QStringLiteral("Despersonalizar el día actual"), this, &TfRRHHCAOP::EliminardiaClick)
        ->setObjectName(QStringLiteral("Eliminardia"));
    // For a scroll area such as this grid the requested position is in viewport coordinates, so it
    // is the viewport that maps it to the screen.
    connect(SGrid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { PopupDia->popup(SGrid->viewport()->mapToGlobal(p)); });
    raiz->addWidget(SGrid);

    P4 = new QWidget(this);
    P4->setObjectName(QStringLiteral("P4"));
    auto* p4 = new QVBoxLayout(P4);
    p4->addWidget(new QLabel(QStringLiteral("Incidencias del Calendario del Operario"), P4));
    DBGrid1 = new TQZLDBGrid(P4);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->SetDataSource(DSIncidenciasCalendario);
    DBGrid1->Loaded();
    p4->addWidget(DBGrid1);
    raiz->addWidget(P4);

    auto* pie = new QHBoxLayout;
    pbSalir = boton("pbSalir", QStringLiteral("&Salir"), QString());
    connect(pbSalir, &QPushButton::clicked, this, &TfRRHHCAOP::pbSalirClick);
    pie->addStretch();
    pie->addWidget(pbSalir);
    raiz->addLayout(pie);
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    raiz->addWidget(StatusBar1);

    // Creation.
    if (fGENEINIC)
        fGENEINIC->AbrirTablasForm(this);
    // The presets replace a missing value with today's: Ano 0 gives the current year, and Mes 0 or
    // 13 the current month. The operator and calendar codes are taken as they come.
    CodigoOperario = Preset.CodigoOperario;
    AnoCalendario = Preset.Ano > 0 ? Preset.Ano : QDate::currentDate().year();
    MesCalendario = Preset.Mes >= 1 && Preset.Mes <= 12 ? Preset.Mes : QDate::currentDate().month();
    CodigoCalendario = Preset.CodigoCalendario;
    EditOperario->setText(QString::number(CodigoOperario));
    EditEjercicio->setText(QString::number(AnoCalendario));
    EditMes->setText(msg(NombreMes(MesCalendario)));
    // These items are the source of the heading row: SGridDrawCell reads their text back when it
    // paints row 0.
    const QStringList dias = {"Lunes", "Martes", "Miércoles", "Jueves", "Viernes", "Sábado", "Domingo"};
    for (int c = 0; c < 7; ++c)
        SGrid->setItem(0, c, new QTableWidgetItem(msg(dias[c])));
    const db::Result horarios = bd::Filas(QStringLiteral("SELECT Numero, Descripcion FROM HORARIO ORDER BY Numero"));
    // The description is what the user sees; the number travels as item data, which
    // SGridSelectCell reads when it edits a day.
    for (const auto& h : horarios.rows)
        EditNumeroHorario->addItem(bd::TextoDe(h.value(1)), bd::EnteroDe(h.value(0)));
    // With no schedules the index is -1, which SGridSelectCell turns into schedule number 0.
    EditNumeroHorario->setCurrentIndex(EditNumeroHorario->count() ? 0 : -1);

    // Must be set before the first CargarMes, since Modelo.Cargar receives it.
    modo = ModoPrograma();
    const Configuracion cfg = ConfiguracionModo(modo);
    for (QToolButton* b : {pb_Trabajados, pb_Laborables, pb_Festivos, pb_Vacaciones, pb_Puente, pb_Permiso})
        b->setEnabled(cfg.TiposDiaActivos);
    pbGenerar_Calendario->setVisible(cfg.GenerarVisible);
    pbGenerar_Calendario->setEnabled(cfg.GenerarActivo);
    pbTGSS_FicheroAFI->setVisible(cfg.AFIVisible);
    LabelSituacion->setVisible(cfg.SituacionVisible);
    EditSituacion->setVisible(cfg.SituacionVisible);
    LabelHorario->setVisible(cfg.HorarioVisible);
    EditNumeroHorario->setVisible(cfg.HorarioVisible);
    if (modo == Modo::Fendolt || modo == Modo::Golmars)
        LabelHorario->setText(msg(QStringLiteral("Horario:")));
    if (cfg.HorarioBajoSituacion) {
        // The schedule goes under the situation list, as wide as it: the
        // first row keeps the panel's top 36 pixels, the list follows it.
        PanelSuperior->setFixedHeight(66);
        // Out of the layout, the two keep the geometry ColocarHorario gives them; left in, the
        // layout would move them back. They remain children of PanelSuperior, so they share
        // coordinates with the situation widgets.
        arriba->removeWidget(LabelHorario);
        arriba->removeWidget(EditNumeroHorario);
        const QMargins m = arriba->contentsMargins();
        // The bottom margin is 66 - 36 + 2 = 32, so with 2 on top the layout's row has 66 - 2 - 32
        // = 32 pixels, from 2 to 34, and stays clear of the schedule that starts at 36.
        arriba->setContentsMargins(m.left(), 2, m.right(), 66 - 36 + 2);
        // The layout still moves and stretches these two; the filter lets the schedule follow
        // them.
        EditSituacion->installEventFilter(this);
        LabelSituacion->installEventFilter(this);
        ColocarHorario();
    }
    {
        // The order here is the order on screen, and the ellipsis button below is attached by
        // position: moving or inserting an entry before DescripcionAmpliada, index 8, means
        // changing that index as well.
        const struct {
            const char *campo, *titulo;
        } columnas[] = {{"Fecha", "Fecha"},
                        {"Linea", "Lin"},
                        {"GrupoAnalisis", "Gr.Análisis"},
                        {"DescripcionGA", "Descripción G.A."},
                        {"HoraInicio", "H.Inicio"},
                        {"HoraFinal", "H.Final"},
                        {"Tiempo", "Tiempo"},
                        {"Descripcion", "Descripción"},
                        {"DescripcionAmpliada", "..."},
                        {"Color", "Color"}};
        DBGrid1->Columns().Clear();
        for (const auto& c : columnas) {
            TColumn* col = DBGrid1->Columns().Add();
            col->FieldName = QLatin1String(c.campo);
            col->Title.Caption = QString::fromUtf8(c.titulo);
            // Color is the one column that can be hidden; it is still added, so the positions of
            // the columns are the same in every mode.
            col->Visible = cfg.ColumnaColorVisible || QLatin1String(c.campo) != QLatin1String("Color");
        }
        DBGrid1->Columns().Changed();
        // Leaving a column works out the time; a double click searches the
        // analysis group, picks the colour or opens the extended text.
        if (DBGrid1->selectionModel())
            connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentChanged, this,
                    [this](const QModelIndex& actual, const QModelIndex& anterior) {
                        // A move to another row within the same column does not count as leaving
                        // it, and the first selection has no previous cell, so neither works out
                        // the time.
                        if (anterior.isValid() && actual.column() != anterior.column())
                            DBGrid1ColExit();
                    });
        connect(DBGrid1, &QAbstractItemView::doubleClicked, this, [this] {
            // The grid may have no selected field, for instance without a current column; the
            // double click then does nothing.
            if (const TField* f = DBGrid1->SelectedField())
                BuscarDatosDBEdit(f->FieldName());
        });
        // Index 8 is DescripcionAmpliada in the array above; its button opens the extended text
        // through DBGrid1EditButtonClick.
        DBGrid1->Columns().Items(8)->ButtonStyle = cbsEllipsis;
        DBGrid1->OnEditButtonClick = [this](QObject*) { DBGrid1EditButtonClick(); };
        DBGrid1->OnDrawColumnCell = [this](QObject*, QPainter& Canvas, const QRect& Rect, int DataCol, TColumn* Column,
                                           const QVariant& Valor) {
            DBGrid1DrawColumnCell(Canvas, Rect, DataCol, Column, Valor);
        };
    }

    // Worked and working day are the marks pressed at the start; SGridSelectCell passes whatever
    // is pressed at the moment of the click.
    pb_Trabajados->setChecked(true);
    pb_Laborables->setChecked(true);
    ColorCalendarioEmpresa = tema(Qt::white);
    // A fixed light yellow for the operator's own days, unlike the company colour, which goes
    // through the theme conversion.
    ColorCalendarioOperario = QColor(0xFF, 0xFF, 0xD2);
    // Matches the incidence panel, which starts visible. setChecked does not emit clicked, so
    // pbZoomClick does not run and the window keeps its height.
    pbZoom->setChecked(true);
    CargarMes();
    if (fGENEINIC)
        fGENEINIC->ConfigurarForm(this);
}

TfRRHHCAOP::~TfRRHHCAOP()
{
    // A later window may have taken the pointer over; the test keeps this one's end from clearing
    // it.
    if (fRRHHCAOP == this)
        fRRHHCAOP = nullptr;
}

// ----------------------------------------------------------------- month

void TfRRHHCAOP::CargarMes()
{
    // The 42 texts run row by row from the first week: i = 9 goes to row 1 + 9 / 7 = 2, column 9 %
    // 7 = 2. The table owns its items and deletes the ones that setItem replaces.
    const QStringList celdas = calendario::DisposicionMes(AnoCalendario, MesCalendario);
    for (int i = 0; i < 42; ++i)
        SGrid->setItem(1 + i / 7, i % 7, new QTableWidgetItem(celdas[i]));
    // From here on Modelo answers for this operator and month: painting, clicks on a day and the
    // deletion of a day all ask it which cell is which.
    Modelo.Cargar(modo, CodigoOperario, CodigoCalendario, AnoCalendario, MesCalendario);
    const QString op = QString::number(CodigoOperario);
    // OperarioMaestro selects the table: nonzero reads OPERARIO by Codigo, zero reads PERSONAL by
    // CodigoOperario. The code joined to the text is an int, so no quoting is needed.
    EditNombreOperario->setText(bd::Texto(Preset.OperarioMaestro != 0
                                              ? QStringLiteral("SELECT Nombre FROM OPERARIO WHERE Codigo = ") + op
                                              : QStringLiteral("SELECT Nombre FROM PERSONAL WHERE CodigoOperario = ") + op));
    AplicarRangoIncidencias();
    SGrid->viewport()->update();
}

// Limits the table below to the shown operator and month. CargarMes calls it at each change of
// either, and pbZoomClick when the panel is shown or hidden. With the table closed it does
// nothing.
void TfRRHHCAOP::AplicarRangoIncidencias()
{
    if (!IncidenciasCalendario->Active())
        return;
    // The range values are matched against the fields of the current index, so the index has to be
    // chosen before SetRange.
    IncidenciasCalendario->SetIndexName(TModuloDatos::IndexNameReal(IncidenciasCalendario, QStringLiteral("Clave2")));
    const QDate primero(AnoCalendario, MesCalendario, 1);
    // Both ends are included. The last day gets 0.99999 of a day added, about 23:59:59, so entries
    // with a time on that day still fall inside: for February 2024 the range runs from the 1st at
    // 0:00 to the end of the 29th.
    IncidenciasCalendario->SetRange(
        {CodigoOperario, VarFromDateTime(TDateTime::fromQDate(primero))},
        {CodigoOperario, VarFromDateTime(TDateTime::fromQDate(primero.addDays(primero.daysInMonth() - 1)) + 0.99999)});
}

// For changes inside the month already shown: it loads the stored days again but leaves the cell
// layout, the operator's name and the incidence range alone. A change of operator, year or month
// needs CargarMes.
void TfRRHHCAOP::Repintar()
{
    Modelo.Cargar(modo, CodigoOperario, CodigoCalendario, AnoCalendario, MesCalendario);
    SGrid->viewport()->update();
}

// The typed operator and year, checked and loaded before anything uses them.
bool TfRRHHCAOP::TomarEdits()
{
    // Both texts are checked before either is converted, and the first failure ends the check. On
    // false the loaded state is unchanged, and the caller must stop.
    if (!ValidarEntero(EditOperario->text(), QStringLiteral("Operario")) ||
        !ValidarEntero(EditEjercicio->text(), QStringLiteral("Año")))
        return false;
    const int op = TextoAEntero(EditOperario->text());
    const int ano = TextoAEntero(EditEjercicio->text());
    // The same limits as the year spinner, tested before AnoCalendario changes, so a refused year
    // leaves the month on screen as it was.
    if (ano < 1 || ano > 9999) {
        MensajeAdvertencia(QStringLiteral("¡El valor de Año es incorrecto! Repita por favor."));
        return false;
    }
    // Loading only on a difference saves the queries when nothing was typed. When something was,
    // Modelo has to be loaded before the caller asks it for a date.
    if (op != CodigoOperario || ano != AnoCalendario) {
        CodigoOperario = op;
        AnoCalendario = ano;
        CargarMes();
    }
    return true;
}

// Paints in layers: background, owner's colour, marks, the texts on the right and the day number
// last, so that the number stays on top. Columna and Fila are grid positions, with row 0 as the
// heading.
void TfRRHHCAOP::SGridDrawCell(QPainter& p, int Columna, int Fila, const QRect& Rect)
{
    // The whole cell is filled first because nothing else clears it, the base delegate's paint
    // being bypassed.
    p.fillRect(Rect, SGrid->palette().base());
    QFont f = p.font();
    if (Fila == 0) {
        f.setBold(true);
        f.setPointSize(8);
        p.setFont(f);
        p.setPen(tema(Qt::blue));
        const QTableWidgetItem* it = SGrid->item(0, Columna);
        p.drawText(Rect.adjusted(2, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop, it ? it->text() : QString());
        return;
    }
    // A cell without text belongs to no day of the month and keeps the plain background.
    const Celda c = Modelo.CeldaEn(Fila, Columna);
    if (c.Texto.isEmpty())
        return;
    // The operator's own day wins over the company's: when both are set, the operator's colour is
    // the one shown.
    if (c.Propio)
        p.fillRect(Rect, ColorCalendarioOperario);
    else if (c.Empresa)
        p.fillRect(Rect, ColorCalendarioEmpresa);
    // 6 points of the 96 dpi the columns are laid out for, in pixels, so
    // that the letters keep to their 12-pixel columns on any screen; a
    // narrow face where "Small Fonts" is missing.
    QFont marcas;
    marcas.setFamilies({QStringLiteral("Small Fonts"), QStringLiteral("DejaVu Sans Condensed"),
                        QStringLiteral("Liberation Sans Narrow"), QStringLiteral("DejaVu Sans")});
    // Points are 1/72 of an inch, so 6 x 96 / 72 = 8 pixels. A pixel size does not grow with the
    // screen's resolution as a point size would.
    marcas.setPixelSize(8);
    marcas.setBold(true);
    p.setFont(marcas);
    for (const calendario::Marca& m : c.Marcas) {
        p.setPen(m.Tema ? tema(m.Color) : m.Color);
        // drawText with a point places the baseline there. Adding the ascent turns it into a top
        // edge, so the letters start 20 pixels below the cell's top whichever font was found.
        p.drawText(Rect.left() + m.X, Rect.top() + 20 + QFontMetrics(marcas).ascent(), m.Texto);
    }
    const QColor celeste(0xA6, 0xCA, 0xF0);
    // Shared by the two texts on the right, both kept 3 pixels from the edge: the schedule starts
    // 3 pixels from the top and the abbreviation at 12.
    p.setPen(celeste);
    if (!c.Abreviatura.isEmpty())
        p.drawText(Rect.adjusted(0, 12, -3, 0), Qt::AlignRight | Qt::AlignTop, c.Abreviatura);
    if (!c.Horario.isEmpty())
        p.drawText(Rect.adjusted(0, 3, -3, 0), Qt::AlignRight | Qt::AlignTop, c.Horario);
    // f was copied before the small font was set, so the day number returns to the grid's own
    // font, in bold.
    f.setBold(true);
    p.setFont(f);
    p.setPen(c.Hoy ? tema(Qt::red) : SGrid->palette().text().color());
    p.drawText(Rect.adjusted(2, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop, c.Texto);
}

void TfRRHHCAOP::SGridSelectCell(int Columna, int Fila)
{
    // Kept even when editing is off, because EliminardiaClick later takes its day from this
    // position.
    filaSel = Fila;
    columnaSel = Columna;
    if (!pbEditar->isChecked())
        return;
    // The heading row and the cells outside the month are expected to give an invalid date here,
    // which ends the edit before anything is stored.
    const QDate d = Modelo.FechaCelda(Fila, Columna);
    if (!d.isValid())
        return;
    // Filled by position: the order must be that of the members of Botones.
    Botones b{pb_Trabajados->isChecked(), pb_Laborables->isChecked(), pb_Festivos->isChecked(),
              pb_Vacaciones->isChecked(), pb_Puente->isChecked(),     pb_Permiso->isChecked()};
    const int horario = EditNumeroHorario->currentIndex() >= 0 ? EditNumeroHorario->currentData().toInt() : 0;
    // A returned text is a warning for the user; empty means there is nothing to tell. The repaint
    // below runs in both cases, so the grid shows what is stored.
    const QString aviso = EditarDia(modo, CodigoOperario, CodigoCalendario, d, b, horario, EditSituacion->currentText());
    if (!aviso.isEmpty())
        MensajeAdvertencia(aviso);
    Repintar();
}

void TfRRHHCAOP::pbMarcasClick()
{
    // Depends on the signal's sender, so a direct call finds no button and does nothing. Releasing
    // a mark also ends here and leaves the other buttons as they are.
    auto* pulsado = qobject_cast<QToolButton*>(sender());
    if (!pulsado || !pulsado->isChecked())
        return;
    for (QToolButton* b : {pb_Vacaciones, pb_Puente, pb_Permiso})
        if (b != pulsado)
            b->setChecked(false);
    // Vacation, bridge day and leave are combined with a working day and not with a holiday. The
    // worked button keeps its state.
    pb_Laborables->setChecked(true);
    pb_Festivos->setChecked(false);
}

// -------------------------------------------------------------- spinners

void TfRRHHCAOP::SpinEjercicioDownClick()
{
    // The Down handlers of the three spinners count forward and the Up handlers back. At 9999 the
    // year stays and the same month is loaded again.
    AnoCalendario = std::min(9999, AnoCalendario + 1);
    EditEjercicio->setText(QString::number(AnoCalendario));
    CargarMes();
}

// Year 1 is the lowest; below it min and max would let QDate meet a year 0, which it does not
// have.
void TfRRHHCAOP::SpinEjercicioUpClick()
{
    AnoCalendario = std::max(1, AnoCalendario - 1);
    EditEjercicio->setText(QString::number(AnoCalendario));
    CargarMes();
}

void TfRRHHCAOP::SpinMesDownClick()
{
    // Passing December enters the next year: 12/2024 becomes 1/2025. In December 9999 neither
    // branch applies, and month and year stay.
    if (MesCalendario < 12)
        ++MesCalendario;
    else if (AnoCalendario < 9999) {
        MesCalendario = 1;
        ++AnoCalendario;
    }
    EditEjercicio->setText(QString::number(AnoCalendario));
    EditMes->setText(msg(NombreMes(MesCalendario)));
    CargarMes();
}

void TfRRHHCAOP::SpinMesUpClick()
{
    // The mirror of the forward step: 1/2024 becomes 12/2023, and January of year 1 stays.
    if (MesCalendario > 1)
        --MesCalendario;
    else if (AnoCalendario > 1) {
        MesCalendario = 12;
        --AnoCalendario;
    }
    EditEjercicio->setText(QString::number(AnoCalendario));
    EditMes->setText(msg(NombreMes(MesCalendario)));
    CargarMes();
}

void TfRRHHCAOP::SpinOperarioDownClick()
{
    // Counts from the loaded code, not from the typed text: with 5 loaded and 80 typed but not
    // taken over, the result is 6. Codes without an operator are not skipped.
    CodigoOperario = std::min(9999, CodigoOperario + 1);
    EditOperario->setText(QString::number(CodigoOperario));
    CargarMes();
}

void TfRRHHCAOP::SpinOperarioUpClick()
{
    // Stops at 1, so the spinner does not reach 0, the code that the AFI button refuses.
    CodigoOperario = std::max(1, CodigoOperario - 1);
    EditOperario->setText(QString::number(CodigoOperario));
    CargarMes();
}

// ------------------------------------------------------------- deletions

namespace {
// Only the exact answer "SI" counts as consent; "NO", the proposed answer, and an empty one both
// refuse.
bool Confirmar(const QString& pregunta)
{
    QString r;
    MensajeConfirmacion(pregunta, QStringLiteral("NO"), r);
    return r == QLatin1String("SI");
}
// Runs one deletion behind the wait cursor. Qt stacks override cursors, so each set needs its
// restore. The statement goes straight to the database, so the callers must bring Modelo and the
// incidence table up to date.
void Borrar(const QString& sentencia)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    TModuloDatos::EjecutarSentenciaSQL(sentencia, QStringLiteral("Database"), QString());
    QApplication::restoreOverrideCursor();
}
}  // namespace

void TfRRHHCAOP::EliminardiaClick()
{
    if (!Confirmar(QStringLiteral("¿Realmente desea despersonalizar el día seleccionado del calendario?")))
        return;
    if (!TomarEdits())
        return;
    // Asked after TomarEdits, which may have loaded another year, so that date and operator belong
    // to the same loaded calendar.
    const QDate d = Modelo.FechaCelda(filaSel, columnaSel);
    if (!d.isValid())
        return;  // an empty cell names no day
    // The day's parts come from the date that Modelo returned, not from the edits.
    Borrar(SentenciaBorrarDia(CodigoOperario, d.year(), d.month(), d.day()));
    Repintar();
}

void TfRRHHCAOP::pbEliminarClick()
{
    // The question comes first, so refusing leaves even the typed values untaken. TomarEdits then
    // fixes operator and year for both deletions below.
    if (!Confirmar(QStringLiteral("¿ Realmente desea eliminar el mes del calendario ?")) || !TomarEdits())
        return;
    // Two tables and two separate answers: the calendar days go now, the incidences only after a
    // second yes. Refusing that one does not bring the days back, hence the repaint in between.
    Borrar(SentenciaBorrarMes(QStringLiteral("CALENOPE"), CodigoOperario, AnoCalendario, MesCalendario));
    Repintar();
    if (!Confirmar(QStringLiteral("¿ Realmente desea eliminar las incidencias del mes ?")))
        return;
    Borrar(SentenciaBorrarMes(QStringLiteral("INCCALOP"), CodigoOperario, AnoCalendario, MesCalendario));
    // The rows were deleted by SQL behind the table's back; without the refresh the grid would go
    // on listing them. A closed table has nothing to refresh.
    if (IncidenciasCalendario->Active())
        IncidenciasCalendario->Refresh();
    Repintar();
}

void TfRRHHCAOP::pbEliminarEjercicioClick()
{
    // Works like the deletion of a month, but over the whole of AnoCalendario, so the months that
    // are not on screen go too.
    if (!Confirmar(QStringLiteral("¿ Realmente desea eliminar el año del calendario ?")) || !TomarEdits())
        return;
    Borrar(SentenciaBorrarAno(QStringLiteral("CALENOPE"), CodigoOperario, AnoCalendario));
    Repintar();
    if (!Confirmar(QStringLiteral("¿ Realmente desea eliminar las incidencias del año ?")))
        return;
    // Covers the operator's incidences of the entire year, although the table below lists one
    // month.
    Borrar(SentenciaBorrarAno(QStringLiteral("INCCALOP"), CodigoOperario, AnoCalendario));
    if (IncidenciasCalendario->Active())
        IncidenciasCalendario->Refresh();
}

// ------------------------------------------------------------ incidences

void TfRRHHCAOP::IncidenciasCalendarioNewRecord(TDataSet* DataSet)
{
    // The new row gets the loaded operator, which is also the first value of the range in
    // AplicarRangoIncidencias; with another code it would fall outside the list.
    DataSet->FieldByName(QStringLiteral("CodigoOperario"))->SetAsInteger(CodigoOperario);
    // The line number comes from the data module's counter; without a data module the field is
    // left for the user.
    if (ModuloDatos)
        DataSet->FieldByName(QStringLiteral("Linea"))->SetAsInteger(ModuloDatos->ContadorLinea(IncidenciasCalendario, 1));
    DataSet->FieldByName(QStringLiteral("Fecha"))->SetAsDateTime(Date());
}

void TfRRHHCAOP::IncidenciasCalendarioCalcFields(TDataSet* DataSet)
{
    TField* ga = DataSet->FindField(QStringLiteral("DescripcionGA"));
    const TField* codigo = DataSet->FindField(QStringLiteral("GrupoAnalisis"));
    // Without both fields, or with no group entered, there is nothing to look up and no query is
    // made.
    if (!ga || !codigo || codigo->AsString().isEmpty())
        return;
    // A description that cannot be read is left empty (the failure is logged).
    const auto r = bd::IntentarFilas(QStringLiteral("SELECT Descripcion FROM GRANALIS WHERE Codigo = ?"), {codigo->AsString()});
    // No matching row gives an empty text as well. The query runs each time the field is worked
    // out for a row with a group, so it should stay small.
    ga->SetAsString(r && !r->rows.isEmpty() ? bd::TextoDe(r->rows[0].value(0)) : QString());
}

void TfRRHHCAOP::ColocarHorario()
{
    // Places the schedule by hand at 36 pixels from the panel's top, aligned with the situation
    // label and as wide as the situation list. It has to run again whenever those two move or
    // change size.
    LabelHorario->setGeometry(LabelSituacion->x(), 36, LabelHorario->sizeHint().width(), EditNumeroHorario->sizeHint().height());
    EditNumeroHorario->setGeometry(EditSituacion->x(), 36, EditSituacion->width(), EditNumeroHorario->sizeHint().height());
}

bool TfRRHHCAOP::eventFilter(QObject* o, QEvent* e)
{
    // Only the situation widgets are watched, so the geometry set on the schedule does not lead
    // back here. The event still goes to the base class and is handled as usual.
    if ((o == EditSituacion || o == LabelSituacion) && (e->type() == QEvent::Move || e->type() == QEvent::Resize))
        ColocarHorario();
    return QWidget::eventFilter(o, e);
}

// A plain difference: decimal values of 8.5 and 10.25 give 1.75. The dates of the two arguments
// are not compared here.
double TfRRHHCAOP::TiempoIncidencia(TDateTime Inicio, TDateTime Final)
{
    return HorasDecimales(Final) - HorasDecimales(Inicio);
}

void TfRRHHCAOP::DBGrid1ColExit()
{
    TQZLTable* t = IncidenciasCalendario;
    if (!t->Active())
        return;
    const TField* i = t->FieldByName(QStringLiteral("HoraInicio"));
    const TField* f = t->FieldByName(QStringLiteral("HoraFinal"));
    // A zero value counts as not filled in, just like a null, so Tiempo is worked out only once
    // both times are present.
    if (i->IsNull() || f->IsNull() || i->AsDateTime().value() == 0 || f->AsDateTime().value() == 0)
        return;
    // Edit is called only from browsing. A row already being edited or inserted keeps what the
    // user has typed so far, and the Post below saves that together with the time.
    if (t->State() == dsBrowse)
        t->Edit();
    t->FieldByName(QStringLiteral("Tiempo"))->SetAsFloat(TiempoIncidencia(i->AsDateTime(), f->AsDateTime()));
    t->Post();
}

void TfRRHHCAOP::DBGrid1EditButtonClick()
{
    TQZLTable* t = IncidenciasCalendario;
    // A local copy goes to the viewer, and its content afterwards is written to the field and
    // posted, whether or not it was changed.
    QString texto = t->FieldByName(QStringLiteral("DescripcionAmpliada"))->AsString();
    VisualizarAsignarCampoTexto(t,
                                QStringLiteral("Fecha ") + t->FieldByName(QStringLiteral("Fecha"))->AsString() +
                                    QStringLiteral(" - Descripción Ampliada"),
                                QStringLiteral("DescripcionAmpliada"), texto, QString());
    if (t->State() == dsBrowse)
        t->Edit();
    t->FieldByName(QStringLiteral("DescripcionAmpliada"))->SetAsString(texto);
    t->Post();
}

void TfRRHHCAOP::DBGrid1DrawColumnCell(QPainter& Canvas, const QRect& Rect, int, TColumn* Column, const QVariant& Valor)
{
    // The other columns, and a row without a colour, are left as the grid has drawn them.
    if (!Column || Column->FieldName != QLatin1String("Color") || Valor.isNull())
        return;
    const int color = Valor.toInt();
    // The number is written over its own colour, in the window's text colour.
    Canvas.fillRect(Rect, ColorDeCampo(color));
    Canvas.setPen(palette().color(QPalette::WindowText));
    Canvas.drawText(Rect.adjusted(2, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop, QString::number(color));
}

// Undoes the packing in BuscarDatosDBEdit: 33023 is 0x0080FF, which gives red 255, green 128 and
// blue 0.
QColor TfRRHHCAOP::ColorDeCampo(int Color)
{
    // Stored as the class library keeps colours: red in the low byte.
    return QColor(Color & 0xFF, (Color >> 8) & 0xFF, (Color >> 16) & 0xFF);
}

// Called with the field under a double click; fields other than the two named here are ignored.
// The chosen value is left in the row being edited and is not posted here.
void TfRRHHCAOP::BuscarDatosDBEdit(const QString& Campo)
{
    TQZLTable* t = IncidenciasCalendario;
    if (Campo == QLatin1String("GrupoAnalisis")) {
        // A null result means that no group was chosen; leaving before Edit keeps the row
        // untouched.
        const QVariant r = BuscarDatos(QStringLiteral("GRANALIS"));
        if (r.isNull())
            return;
        if (t->State() == dsBrowse)
            t->Edit();
        t->FieldByName(QStringLiteral("GrupoAnalisis"))->SetAsString(VariantATexto(r));
    } else if (Campo == QLatin1String("Color")) {
        QColorDialog dialogo;
        if (Interaction().execDialog(dialogo) != QDialog::Accepted)
            return;
        const QColor c = dialogo.selectedColor();
        if (t->State() == dsBrowse)
            t->Edit();
        // Red goes to the low byte, the order ColorDeCampo expects: red 255, green 128, blue 0 is
        // stored as 255 + 128 x 256 = 33023.
        t->FieldByName(QStringLiteral("Color"))->SetAsInteger(c.red() | (c.green() << 8) | (c.blue() << 16));
        DBGrid1->viewport()->update();
    }
}

// ------------------------------------------------------------ the rest

void TfRRHHCAOP::pbZoomClick()
{
    // The window grows or shrinks by the panel's preferred height, so the calendar keeps its size.
    // The button has already changed state when this runs, so checked means that the panel is
    // being shown.
    const int alto = P4->sizeHint().height();
    P4->setVisible(pbZoom->isChecked());
    resize(width(), height() + (pbZoom->isChecked() ? alto : -alto));
    AplicarRangoIncidencias();
}

void TfRRHHCAOP::pbTGSS_FicheroAFIClick()
{
    if (!ValidarEntero(EditOperario->text(), QStringLiteral("Operario")))
        return;
    // The operator is the one typed, even if it has not been loaded, while the period below is the
    // month on screen.
    const int op = TextoAEntero(EditOperario->text());
    if (op == 0) {
        MensajeAdvertencia(QStringLiteral("¡No existe el operario!"));
        return;
    }
    // From the first to the last day of the shown month: for February 2024 that is the 1st and,
    // with 28 days added, the 29th.
    const QDate primero(AnoCalendario, MesCalendario, 1);
    // The presets are filled before the window is created because its constructor reads them.
    // First and last operator are the same, so the range holds one person.
    TfNOMIMAFI::Preset.DesdeFecha = DateToStr(TDateTime::fromQDate(primero));
    TfNOMIMAFI::Preset.HastaFecha = DateToStr(TDateTime::fromQDate(primero.addDays(primero.daysInMonth() - 1)));
    TfNOMIMAFI::Preset.DesdeOperario = op;
    TfNOMIMAFI::Preset.HastaOperario = op;
    // A second window is not created while one is open: both the program's own check and the
    // global pointer have to say there is none.
    if (!TModuloDatos::FormActivado(QStringLiteral("fNOMIMAFI")) && !fNOMIMAFI) {
        QWidget* w = nullptr;
        TModuloDatos::LlamarPrograma([] { return static_cast<QWidget*>(new TfNOMIMAFI); }, w,
                                     QStringLiteral("fNOMIMAFI"), QStringLiteral("Create"));
    }
}

void TfRRHHCAOP::pbGenerar_CalendarioClick()
{
    // Four questions in a row, each checked before the next is asked. A rejected answer ends the
    // method before anything is generated.
    QString desde, hasta, fechaDesde = DateToStr(Date()), fechaHasta;
    MensajePregunta(QStringLiteral("Introduzca Desde Operario:"), desde);
    if (!ValidarEntero(desde, QStringLiteral("Desde Operario")))
        return;
    MensajePregunta(QStringLiteral("Introduzca Hasta Operario:"), hasta);
    if (!ValidarEntero(hasta, QStringLiteral("Hasta Operario")))
        return;
    MensajePregunta(QStringLiteral("Introduzca Desde Fecha: "), fechaDesde);
    if (!ValidarFecha(fechaDesde, QStringLiteral("Desde Fecha")))
        return;
    // The end date proposes the start date just given, so accepting it generates a single day.
    fechaHasta = fechaDesde;
    MensajePregunta(QStringLiteral("Introduzca Hasta Fecha: "), fechaHasta);
    if (!ValidarFecha(fechaHasta, QStringLiteral("Hasta Fecha")))
        return;
    // The limits are converted to numbers and back to text, so the condition is built from plain
    // digits whatever way they were typed. Only codes found in PERSONAL are generated.
    const db::Result r = bd::Filas(QStringLiteral("SELECT CodigoOperario FROM PERSONAL WHERE ") +
                                   CondicionRangoSQL(QStringLiteral("CodigoOperario"), QString::number(TextoAEntero(desde)),
                                                     QString::number(TextoAEntero(hasta)), QStringLiteral("ftInteger")));
    Generador g;
    g.CodigoCalendario = CodigoCalendario;
    // The loop below does not return to the event loop, so the bar is repainted at once; otherwise
    // the messages would not show until the end.
    g.Progreso = [this](const QString& t) {
        StatusBar1->showMessage(t);
        StatusBar1->repaint();
    };
    // Converted once, after ValidarFecha has accepted both texts, and used for every operator.
    const QDate d1 = StrToDate(fechaDesde).toQDate(), d2 = StrToDate(fechaHasta).toQDate();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Each operator gets the same period and the situation selected in the window. With no
    // matching operator the loop does nothing.
    for (const auto& fila : r.rows)
        g.GeneraCalendarioOperario(bd::EnteroDe(fila.value(0)), d1, d2, EditSituacion->currentText());
    QApplication::restoreOverrideCursor();
    // The shown month may be among those just generated, so the stored days are read again.
    Repintar();
}

void TfRRHHCAOP::pbSalirClick() { close(); }
