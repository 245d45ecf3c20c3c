/*
 * Shows one month of a work calendar as a grid and lets the user mark its days, create, delete or
 * copy a whole year and store its holiday hours. CodigoCalendario, AnoCalendario and MesCalendario
 * say what is shown; navigation changes them, copies them to the text boxes and then calls
 * RellenarMes to lay out the day numbers. Painting and clicking both use BuscarDia, which moves
 * Calendario to the record of a cell. The hour totals take their year from EditEjercicio, so that
 * box must be up to date before RellenarMes runs. Deleting and copying bypass Calendario, which is
 * refreshed afterwards.
 */
#include "attendance/TfNOMICALE.h"

#include "attendance/ControlesCalendario.h"

#include "components/QZLTable.h"
#include "genew/framework/VentanasPrograma.h"
#include "genew/datamodule/SentenciasSQL.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/helpers/Fechas.h"
#include "genew/helpers/Ficheros.h"
#include "genew/helpers/Textos.h"
#include "genew/helpers/Valores.h"
#include "genew/framework/Mensajes.h"
#include "genew/framework/TfGENEINIC.h"
#include "genew/records/EntradasBusqueda.h"
#include "platform/core/Numbers.h"
#include "platform/core/TDateTime.h"
#include "platform/core/Variant.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/widgets/FocusInPanel.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScopeGuard>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

// The window opened last. The constructor sets it and the destructor clears it, so it is null
// while no such window exists.
TfNOMICALE* fNOMICALE = nullptr;

namespace {

QString msg(const QString& t) { return TModuloDatos::GetMsgIdioma(t); }
QString horas(double v) { return FormatFloat(QStringLiteral("#,###.##"), v); }
// Without the main window there is no scale to ask for, and sizes are used as they are.
int escala(int v) { return fGENEINIC ? fGENEINIC->ScaleValue(v) : v; }
QColor tema(const QColor& c) { return calendario::ColorTema(c); }

// Hands the painting of each grid cell to the window, which needs its own state and the Calendario
// record to draw it. The model index is split into column first, row second, the order
// SGridDrawCell expects.
class Dibujo : public QStyledItemDelegate {
public:
    explicit Dibujo(TfNOMICALE* v) : QStyledItemDelegate(v), m_v(v) {}
    void paint(QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& i) const override
    {
        // SGridDrawCell changes the pen and the font; saving and restoring the painter keeps them
        // from reaching the next cell.
        p->save();
        m_v->SGridDrawCell(*p, i.column(), i.row(), o.rect);
        p->restore();
    }

private:
    TfNOMICALE* m_v;
};

QWidget* spin(QWidget* parent, const char* nombre, QObject* v, const char* abajo, const char* arriba)
{
    return calendario::BotonesGiro(parent, nombre, v, abajo, arriba);
}

QToolButton* toggle(QWidget* parent, const char* nombre, const QString& caption, const QString& hint)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(nombre));
    b->setText(caption);
    b->setToolTip(hint);
    b->setCheckable(true);
    return b;
}

}  // namespace

// The order matters towards the end: the tables are opened before the schedule box is filled from
// Horario, the year box is written before RellenarMes reads the hours by it, and the size is fixed
// once it is known which widgets are hidden.
TfNOMICALE::TfNOMICALE(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("fNOMICALE"));
    setWindowTitle(QStringLiteral("Maestro de Calendarios"));
    // Closing the window deletes it, so pointers to it, fNOMICALE included, must not be used after
    // that.
    setAttribute(Qt::WA_DeleteOnClose);
    fNOMICALE = this;

    Calendario = new TQZLTable(this);
    Calendario->setObjectName(QStringLiteral("Calendario"));
    Calendario->SetTableName(QStringLiteral("dbo.CALENDAR"));
    // Runs after each post of a day, whether it comes from a click or from the creation of a year.
    Calendario->AfterPost = [this](TDataSet* d) { CalendarioAfterPost(d); };
    Calendario2 = new TQZLTable(this);
    Calendario2->setObjectName(QStringLiteral("Calendario2"));
    Calendario2->SetTableName(QStringLiteral("dbo.CALENDAR"));
    Horario = new TQZLTable(this);
    Horario->setObjectName(QStringLiteral("Horario"));
    Horario->SetTableName(QStringLiteral("dbo.HORARIO"));
    Horario->AfterPost = [](TDataSet* d) {
        if (fGENEINIC)
            fGENEINIC->DataSetAfterPostStandard(d);
    };
    for (TQZLTable* t : {Calendario, Calendario2, Horario})
        t->Loaded();

    auto* raiz = new QVBoxLayout(this);
    auto* anio = new QHBoxLayout;
    auto edit = [this](const char* nombre, bool soloLectura) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QLatin1String(nombre));
        e->setReadOnly(soloLectura);
        return e;
    };
    EditEjercicio = edit("EditEjercicio", true);
    EditCalendario = edit("EditCalendario", true);
    EditHorasVacaciones = edit("EditHorasVacaciones", false);
    EditMes = edit("EditMes", true);
    EditHorasCalendario = edit("EditHorasCalendario", true);
    // The spin widgets are kept because they are also passed to RellenarMes as the sender.
    SpinEjercicio = spin(this, "SpinEjercicio", this, SLOT(SpinEjercicioDownClick()), SLOT(SpinEjercicioUpClick()));
    SpinCalendario = spin(this, "SpinCalendario", this, SLOT(SpinCalendarioDownClick()), SLOT(SpinCalendarioUpClick()));
    SpinMes = spin(this, "SpinMes", this, SLOT(SpinMesDownClick()), SLOT(SpinMesUpClick()));
    pbAceptar_HorasVacaciones = new QToolButton(this);
    pbAceptar_HorasVacaciones->setObjectName(QStringLiteral("pbAceptar_HorasVacaciones"));
    pbAceptar_HorasVacaciones->setToolTip(QStringLiteral("Guardar las horas de vacaciones del calendario y año"));
    connect(pbAceptar_HorasVacaciones, &QToolButton::clicked, this, &TfNOMICALE::pbAceptar_HorasVacacionesClick);
    anio->addWidget(new QLabel(QStringLiteral("Año"), this));
    anio->addWidget(EditEjercicio);
    anio->addWidget(SpinEjercicio);
    anio->addWidget(new QLabel(QStringLiteral("Calendario"), this));
    anio->addWidget(EditCalendario);
    anio->addWidget(SpinCalendario);
    anio->addWidget(new QLabel(QStringLiteral("H. Vacaciones"), this));
    anio->addWidget(EditHorasVacaciones);
    anio->addWidget(pbAceptar_HorasVacaciones);
    raiz->addLayout(anio);

    auto* mes = new QHBoxLayout;
    LabelHorario = new QLabel(QStringLiteral("Horario"), this);
    LabelHorario->setObjectName(QStringLiteral("LabelHorario"));
    EditNumeroHorario = new QComboBox(this);
    EditNumeroHorario->setObjectName(QStringLiteral("EditNumeroHorario"));
    mes->addWidget(new QLabel(QStringLiteral("Mes"), this));
    mes->addWidget(EditMes);
    mes->addWidget(SpinMes);
    mes->addWidget(LabelHorario);
    mes->addWidget(EditNumeroHorario);
    mes->addWidget(new QLabel(QStringLiteral("H. Calendario"), this));
    mes->addWidget(EditHorasCalendario);
    raiz->addLayout(mes);

    auto* herramientas = new QHBoxLayout;
    pbDuplicar = new QToolButton(this);
    pbDuplicar->setObjectName(QStringLiteral("pbDuplicar"));
    pbDuplicar->setToolTip(QStringLiteral("Duplicar el calendario del año actual en otro nuevo"));
    connect(pbDuplicar, &QToolButton::clicked, this, &TfNOMICALE::pbCopiar2_DuplicarClick);
    pbDuplicar2_Masiva = new QToolButton(this);
    pbDuplicar2_Masiva->setObjectName(QStringLiteral("pbDuplicar2_Masiva"));
    pbDuplicar2_Masiva->setToolTip(QStringLiteral("Duplicación masiva del calendario"));
    connect(pbDuplicar2_Masiva, &QToolButton::clicked, this, &TfNOMICALE::pbDuplicar2_MasivaClick);
    PanelTiposDia = new QWidget(this);
    PanelTiposDia->setObjectName(QStringLiteral("PanelTiposDia"));
    auto* tipos = new QHBoxLayout(PanelTiposDia);
    pb_Trabajados = toggle(PanelTiposDia, "pb_Trabajados", QStringLiteral("Tr"), QStringLiteral("Marcar/Desmarcar días TRABAJADOS"));
    pb_Laborables = toggle(PanelTiposDia, "pb_Laborables", QStringLiteral("La"), QStringLiteral("Marcar/Desmarcar días LABORABLES"));
    pb_Festivos = toggle(PanelTiposDia, "pb_Festivos", QStringLiteral("Fe"), QStringLiteral("Marcar/Desmarcar días FESTIVOS"));
    pb_Vacaciones = toggle(PanelTiposDia, "pb_Vacaciones", QStringLiteral("Va"), QStringLiteral("Marcar/Desmarcar días de VACACIONES"));
    pb_Puente = toggle(PanelTiposDia, "pb_Puente", QStringLiteral("Pu"), QStringLiteral("Marcar/Desmarcar días de PUENTE"));
    // "Va" and "Pu" share a group: pressing one releases the other.
    connect(pb_Vacaciones, &QToolButton::toggled, this, [this](bool on) {
        // Only pressing acts on the partner. Releasing does nothing, so the two handlers cannot
        // call each other endlessly, and both buttons may be up at once.
        if (on)
            pb_Puente->setChecked(false);
    });
    connect(pb_Puente, &QToolButton::toggled, this, [this](bool on) {
        if (on)
            pb_Vacaciones->setChecked(false);
    });
    for (QToolButton* b : {pb_Trabajados, pb_Laborables, pb_Festivos, pb_Vacaciones, pb_Puente})
        tipos->addWidget(b);
    herramientas->addWidget(pbDuplicar);
    herramientas->addWidget(pbDuplicar2_Masiva);
    herramientas->addWidget(PanelTiposDia);
    raiz->addLayout(herramientas);

    // Row 0 holds the day names and rows 1 to 6 hold the 42 day cells, enough for a month that
    // touches six weeks.
    SGrid = new QTableWidget(7, 7, this);
    SGrid->setObjectName(QStringLiteral("SGrid"));
    SGrid->horizontalHeader()->hide();
    SGrid->verticalHeader()->hide();
    SGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    SGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    SGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (int c = 0; c < 7; ++c)
        SGrid->setColumnWidth(c, c == 6 ? 79 : 75);
    for (int r = 0; r < 7; ++r)
        SGrid->setRowHeight(r, 32);
    SGrid->setItemDelegate(new Dibujo(this));
    SGrid->setFont(QFont(QStringLiteral("MS Sans Serif")));
    // Qt reports the row first and SGridSelectCell takes the column first, hence the swap.
    connect(SGrid, &QTableWidget::cellClicked, this, [this](int r, int c) { SGridSelectCell(c, r); });
    raiz->addWidget(SGrid);

    PanelControl = new QWidget(this);
    PanelControl->setObjectName(QStringLiteral("PanelControl"));
    auto* control = new QHBoxLayout(PanelControl);
    auto boton = [this](const char* nombre, const QString& caption, const QString& hint) {
        auto* b = new QPushButton(caption, PanelControl);
        b->setObjectName(QLatin1String(nombre));
        b->setToolTip(hint);
        return b;
    };
    pbNuevo = boton("pbNuevo", QStringLiteral("&Nuevo"), QStringLiteral("Crear un Nuevo calendario"));
    pbEliminar = boton("pbEliminar", QStringLiteral("&Eliminar"), QStringLiteral("Eliminar el calendario actual"));
    pbSalir = boton("pbSalir", QStringLiteral("&Salir"), QString());
    connect(pbNuevo, &QPushButton::clicked, this, &TfNOMICALE::pbNuevoClick);
    connect(pbEliminar, &QPushButton::clicked, this, &TfNOMICALE::pbEliminarClick);
    connect(pbSalir, &QPushButton::clicked, this, &TfNOMICALE::pbSalirClick);
    control->addWidget(pbNuevo);
    control->addWidget(pbEliminar);
    control->addStretch();
    control->addWidget(pbSalir);
    raiz->addWidget(PanelControl);

    Ficha = new QMenu(QStringLiteral("&Ficha"), this);
    Ficha->setObjectName(QStringLiteral("Ficha"));
    // Takes the slot as a member pointer, so a wrong one fails at compile time. The object name is
    // set apart from the visible text, which carries the accelerator mark.
    auto item = [this](const char* nombre, const QString& texto, const QString& pista, auto metodo) {
        QAction* a = Ficha->addAction(texto, this, metodo);
        a->setObjectName(QLatin1String(nombre));
        if (!pista.isEmpty())
            a->setToolTip(pista);
        return a;
    };
    item("IralPaneldeControl1", QStringLiteral("&Ir al Panel de Control"), QString(), &TfNOMICALE::IralPaneldeControl1Click);
    item("Agregar", QStringLiteral("&Agregar"), QStringLiteral("Agregar mas registros"), &TfNOMICALE::AgregarClick);
    item("Eliminar1", QStringLiteral("&Eliminar"), QStringLiteral("Eliminar el registro actual"), &TfNOMICALE::Eliminar1Click);
    Ficha->addAction(QStringLiteral("Eliminación &Múltiple..."))->setToolTip(QStringLiteral("Eliminacion de registros seleccionable"));
    item("Buscar1", QStringLiteral("&Buscar Registro..."), QString(), &TfNOMICALE::BuscarClick);
    for (const char* t : {"&Filtrar Registros...", "Copiar &Registros a Otras Empresas...", "&Cancelar Edición",
                          "Listado &Programable...", "&Documentación Electrónica..."})
        Ficha->addAction(QString::fromUtf8(t));
    item("Cerrar1", QStringLiteral("C&errar"), QStringLiteral("Abandonar esta pantalla"), &TfNOMICALE::Cerrar1Click);

    // Creation.
    if (fGENEINIC)
        fGENEINIC->AbrirTablasForm(this);
    const QDate hoy = QDate::currentDate();
    CodigoCalendario = 1;
    AnoCalendario = hoy.year();
    MesCalendario = hoy.month();
    EditCalendario->setText(QStringLiteral("1"));
    EditEjercicio->setText(QString::number(AnoCalendario));
    EditMes->setText(msg(NombreMes(MesCalendario)));
    // The schedules can be listed only if the table was opened above. Each entry shows Descripcion
    // and keeps Numero as its data, the value HorarioElegido returns.
    if (Horario->Active()) {
        for (Horario->First(); !Horario->Eof(); Horario->Next())
            EditNumeroHorario->addItem(Horario->FieldByName(QStringLiteral("Descripcion"))->AsString(),
                                       Horario->FieldByName(QStringLiteral("Numero"))->AsInteger());
        Horario->First();
    }
    // Row -1 means no choice, which HorarioElegido turns into 0.
    EditNumeroHorario->setCurrentIndex(EditNumeroHorario->count() ? 0 : -1);
    CreandoCalendario = false;
    // The week starts on Monday, in column 0; the names are translated through msg.
    const QStringList dias = {"Lunes", "Martes", "Miércoles", "Jueves", "Viernes", "Sábado", "Domingo"};
    for (int c = 0; c < 7; ++c)
        SGrid->setItem(0, c, new QTableWidgetItem(msg(dias[c])));
    // The running executable sets two switches. ProgramaNominas hides the schedule box and the
    // schedule numbers in the cells; ProgramaTiposDia enables the day-type buttons and their
    // marks. The first implies the second.
    ProgramaNominas = EsEjecutableActual(QStringLiteral("BRAQUEN.EXE"));
    ProgramaTiposDia = ProgramaNominas || EsEjecutableActual(QStringLiteral("FENDOLT.EXE"))
                       || EsEjecutableActual(QStringLiteral("DELVARIS.EXE"));
    PanelTiposDia->setVisible(true);
    // The buttons stay in view in every program and are merely disabled where day types are not
    // used.
    for (QToolButton* b : {pb_Trabajados, pb_Laborables, pb_Festivos, pb_Vacaciones, pb_Puente})
        b->setEnabled(ProgramaTiposDia);
    if (ProgramaNominas) {
        LabelHorario->hide();
        EditNumeroHorario->hide();
    }
    pb_Trabajados->setChecked(true);
    pb_Laborables->setChecked(true);
    // With no sender the hour boxes are filled as well. Today's date matches the three fields set
    // above, which the painting goes by.
    RellenarMes(CodigoCalendario, nullptr, hoy);
    // Taken after the schedule widgets may have been hidden, since a hidden widget takes no room
    // in the layout.
    setFixedSize(sizeHint());
    // The suite's window conventions and standard keys (F5 adds a year, F6
    // deletes it, Enter moves on when so configured).
    if (fGENEINIC)
        fGENEINIC->ConfigurarForm(this);
}

TfNOMICALE::~TfNOMICALE()
{
    // If a second window has taken over the pointer, closing the first must not clear it.
    if (fNOMICALE == this)
        fNOMICALE = nullptr;
}

// Answers the schedule's Numero, not its row in the box. With no schedules it is 0, and
// SGridDrawCell paints no number for a day with schedule 0.
int TfNOMICALE::HorarioElegido() const
{
    // The box's row; the first schedule while the box is hidden.
    return EditNumeroHorario->currentIndex() >= 0 ? EditNumeroHorario->currentData().toInt() : 0;
}

calendario::Botones TfNOMICALE::EstadoBotones() const
{
    // The values are matched by position, so their order must follow the fields of
    // calendario::Botones.
    return {pb_Trabajados->isChecked(), pb_Laborables->isChecked(), pb_Festivos->isChecked(),
            pb_Vacaciones->isChecked(), pb_Puente->isChecked()};
}

// Lays out the day numbers for Fecha, but BuscarDia rebuilds the date of a cell from AnoCalendario
// and MesCalendario. Callers must therefore set those two to the month of Fecha first, or clicks
// and marks would go to another month.
void TfNOMICALE::RellenarMes(int Codigo, QObject* Sender, const QDate& Fecha)
{
    const QStringList celdas = calendario::DisposicionMes(Fecha.year(), Fecha.month());
    // Cell i goes to row 1 + i / 7 and column i % 7: cell 9 lands in row 2, column 2, a Wednesday.
    // setItem deletes the item it replaces, so nothing piles up from month to month.
    for (int i = 0; i < 42; ++i)
        SGrid->setItem(1 + i / 7, i % 7, new QTableWidgetItem(celdas[i]));
    if (Sender != SpinMes) {
        EditHorasCalendario->setText(horas(LeerHorasCalendario(Codigo)));
        EditHorasVacaciones->setText(horas(LeerHorasVacaciones(Codigo)));
    }
    // The cells also show what is in the table, so they are repainted even when their texts have
    // not changed.
    SGrid->viewport()->update();
}

// The year comes from the text box, not from AnoCalendario, so the box has to be written before
// this is called.
double TfNOMICALE::LeerHorasCalendario(int Codigo) const
{
    return calendario::LeerHorasCalendario(Codigo, EditEjercicio->text().toInt());
}

double TfNOMICALE::LeerHorasVacaciones(int Codigo) const
{
    return calendario::LeerHorasVacaciones(Codigo, EditEjercicio->text().toInt());
}

// True when the cell is a day with a record in the calendar shown, and Calendario is then placed
// on that record. Both callers rely on this and read or edit the current record straight after.
// The day names, blank cells and a closed table answer false before any search is made.
bool TfNOMICALE::BuscarDia(int Columna, int Fila)
{
    if (Fila == 0 || !Calendario->Active())
        return false;
    const QTableWidgetItem* item = SGrid->item(Fila, Columna);
    // A blank cell converts to 0, which is no day of a month.
    const int dia = item ? item->text().toInt() : 0;
    if (dia == 0)
        return false;
    // The month shown is the one the cells were laid out for.
    const QDate fecha(AnoCalendario, MesCalendario, dia);
    if (!fecha.isValid())
        return false;
    // The key is the calendar code followed by the date, in that order.
    return Calendario->FindKey({CodigoCalendario, VarFromDateTime(TDateTime::fromQDate(fecha))});
}

// Paints the day number, bold if the day has a record, and then its marks and schedule. Painting
// moves Calendario from record to record, so other code must not count on the current record
// surviving a repaint.
void TfNOMICALE::SGridDrawCell(QPainter& p, int Columna, int Fila, const QRect& Rect)
{
    // A brush already set on the painter wins; otherwise the cell gets the window's base colour.
    p.fillRect(Rect, p.brush().style() == Qt::NoBrush ? palette().base() : p.brush());
    const QTableWidgetItem* item = SGrid->item(Fila, Columna);
    const QString texto = item ? item->text() : QString();
    // The cheap tests come first, so day names and blank cells cost no search in the table.
    const bool existe = Fila != 0 && !texto.isEmpty() && BuscarDia(Columna, Fila);
    QFont f = SGrid->font();
    const QPoint origen = Rect.topLeft() + QPoint(2, 2);
    if (Fila == 0) {
        f.setPointSize(escala(8));
        f.setBold(true);
        p.setFont(f);
        p.drawText(QRect(origen, Rect.bottomRight()), Qt::AlignLeft | Qt::AlignTop, texto);
        return;
    }
    if (texto.isEmpty())
        return;
    const QDate hoy = QDate::currentDate();
    // Today is red only when its own month is shown. The comparison is between texts, so it needs
    // cells with plain numbers, "7" and not "07".
    if (hoy.year() == AnoCalendario && hoy.month() == MesCalendario && texto == QString::number(hoy.day()))
        p.setPen(tema(QColor(255, 0, 0)));
    f.setBold(existe);
    p.setFont(f);
    p.drawText(QRect(origen, Rect.bottomRight()), Qt::AlignLeft | Qt::AlignTop, texto);
    // From here on the fields of Calendario are read, which makes sense only while it stands on
    // this day's record.
    if (!existe)
        return;
    calendario::Dia d;
    d.EsDiaTrabajado = Calendario->FieldByName(QStringLiteral("EsDiaTrabajado"))->AsString();
    d.EsDiaFestivo = Calendario->FieldByName(QStringLiteral("EsDiaFestivo"))->AsString();
    d.EsDiaVacaciones = Calendario->FieldByName(QStringLiteral("EsDiaVacaciones"))->AsString();
    d.EsDiaPuente = Calendario->FieldByName(QStringLiteral("EsDiaPuente"))->AsString();
    d.NumeroHorario = Calendario->FieldByName(QStringLiteral("NumeroHorario"))->AsInteger();
    QFont marcas(QStringLiteral("Small Fonts"));
    marcas.setPointSize(escala(6));
    marcas.setBold(true);
    p.setFont(marcas);
    if (ProgramaTiposDia)
        for (const calendario::Marca& m : calendario::MarcasDia(d)) {
            // Tema tells whether the mark's colour is passed through the theme or used as it is.
            p.setPen(m.Tema ? tema(m.Color) : m.Color);
            // drawText at a point takes the baseline, so the ascent is added to make 20 the top of
            // the letters, before scaling.
            p.drawText(Rect.left() + escala(m.X), Rect.top() + escala(20) + p.fontMetrics().ascent(), m.Texto);
        }
    // Schedule 0 means none and is not drawn.
    if (!ProgramaNominas && d.NumeroHorario != 0) {
        const QString n = QString::number(d.NumeroHorario);
        p.setPen(QColor(166, 202, 240));
        // Aligned to the right by subtracting the width of the text: a number 12 pixels wide
        // starts 15 pixels before the right edge when the scale is 1.
        p.drawText(Rect.right() - p.fontMetrics().horizontalAdvance(n) - escala(3),
                   Rect.top() + escala(3) + p.fontMetrics().ascent(), n);
    }
}

// A click writes the state of the buttons and the chosen schedule into the day. Days without a
// record are ignored: records are not created here but by pbNuevoClick, a whole year at a time.
void TfNOMICALE::SGridSelectCell(int Columna, int Fila)
{
    if (!BuscarDia(Columna, Fila))
        return;
    try {
        Calendario->Edit();
        // Starts from an empty day and not from the stored one, so the marks written come from the
        // buttons and not from what the record held before.
        calendario::Dia d;
        if (ProgramaTiposDia) {
            calendario::AplicarBotones(EstadoBotones(), d);
            Calendario->FieldByName(QStringLiteral("EsDiaTrabajado"))->SetAsString(d.EsDiaTrabajado);
            Calendario->FieldByName(QStringLiteral("EsDiaFestivo"))->SetAsString(d.EsDiaFestivo);
            Calendario->FieldByName(QStringLiteral("EsDiaVacaciones"))->SetAsString(d.EsDiaVacaciones);
            Calendario->FieldByName(QStringLiteral("EsDiaPuente"))->SetAsString(d.EsDiaPuente);
        }
        // Written in every program, also where the schedule box is hidden; the first schedule of
        // the list is used there.
        Calendario->FieldByName(QStringLiteral("NumeroHorario"))->SetAsInteger(HorarioElegido());
        Calendario->Post();
    } catch (const std::exception&) {
        // A failed post leaves the record in edit mode, and it must be cancelled before the table
        // can be used for the next search. If Edit itself failed there is nothing to cancel.
        if (Calendario->State() != dsBrowse)
            Calendario->Cancel();
        MensajeAdvertencia(QStringLiteral("¡ Calendario no actualizado !"));
    }
    SGrid->viewport()->update();
}

void TfNOMICALE::CalendarioAfterPost(TDataSet*)
{
    // While a year is being created the total is not read after each of its 365 or 366 posts;
    // pbNuevoClick reads it once at the end.
    if (!CreandoCalendario)
        EditHorasCalendario->setText(horas(LeerHorasCalendario(CodigoCalendario)));
}

// Only writes the two boxes. It goes before RellenarMes, which reads the year back from
// EditEjercicio.
void TfNOMICALE::MostrarMes()
{
    EditEjercicio->setText(QString::number(AnoCalendario));
    EditMes->setText(msg(NombreMes(MesCalendario)));
}

// The Down button goes forward in time and the Up button back, and the month and calendar buttons
// work the same way. The year stays within 1..9999; at the limit the same month is laid out again.
void TfNOMICALE::SpinEjercicioDownClick()
{
    if (AnoCalendario < 9999)
        ++AnoCalendario;
    EditEjercicio->setText(QString::number(AnoCalendario));
    RellenarMes(CodigoCalendario, SpinEjercicio, QDate(AnoCalendario, MesCalendario, 1));
}

void TfNOMICALE::SpinEjercicioUpClick()
{
    if (AnoCalendario > 1)
        --AnoCalendario;
    EditEjercicio->setText(QString::number(AnoCalendario));
    RellenarMes(CodigoCalendario, SpinEjercicio, QDate(AnoCalendario, MesCalendario, 1));
}

// December moves on to January of the next year, so 12/2024 becomes 1/2025. At 12/9999 neither
// value changes.
void TfNOMICALE::SpinMesDownClick()
{
    if (MesCalendario < 12)
        ++MesCalendario;
    else if (AnoCalendario < 9999) {
        MesCalendario = 1;
        ++AnoCalendario;
    }
    MostrarMes();
    RellenarMes(CodigoCalendario, SpinMes, QDate(AnoCalendario, MesCalendario, 1));
}

// January goes back to December of the year before, so 1/2024 becomes 12/2023. At 1/1 neither
// value changes.
void TfNOMICALE::SpinMesUpClick()
{
    if (MesCalendario > 1)
        --MesCalendario;
    else if (AnoCalendario > 1) {
        MesCalendario = 12;
        --AnoCalendario;
    }
    MostrarMes();
    RellenarMes(CodigoCalendario, SpinMes, QDate(AnoCalendario, MesCalendario, 1));
}

// Codes run from 1 to 9999, and the month in view is kept. A code without records is shown too,
// with no day in bold; that is how the user reaches a free code before creating a calendar.
void TfNOMICALE::SpinCalendarioDownClick()
{
    if (CodigoCalendario < 9999)
        ++CodigoCalendario;
    EditCalendario->setText(QString::number(CodigoCalendario));
    RellenarMes(CodigoCalendario, SpinCalendario, QDate(AnoCalendario, MesCalendario, 1));
}

void TfNOMICALE::SpinCalendarioUpClick()
{
    if (CodigoCalendario > 1)
        --CodigoCalendario;
    EditCalendario->setText(QString::number(CodigoCalendario));
    RellenarMes(CodigoCalendario, SpinCalendario, QDate(AnoCalendario, MesCalendario, 1));
}

// Creates one record for each day of the year shown, under the code shown, with the values
// DiaNuevo gives for the date and the chosen schedule.
void TfNOMICALE::pbNuevoClick()
{
    QString r;
    MensajeConfirmacion(QStringLiteral("¿ Realmente desea crear un nuevo calendario para este año ?"), QStringLiteral("NO"), r);
    if (r == QLatin1String("NO"))
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Set only after the user has agreed, so the early return cannot leave it on; it must be
    // cleared again at the end or the hour total would stop following later clicks.
    CreandoCalendario = true;
    if (fGENEINIC)
        fGENEINIC->MensajeProgreso(QStringLiteral("ON"), QStringLiteral("Creación de nuevo calendario"), QStringLiteral("Creando..."));
    const int horario = HorarioElegido();
    // Ends when the date passes into the next year, so leap years need no special case.
    for (QDate d(AnoCalendario, 1, 1); d.year() == AnoCalendario; d = d.addDays(1)) {
        if (fGENEINIC)
            fGENEINIC->MensajeProgreso(QString(), QString(),
                                       QStringLiteral("Asignando día ") + DateToStr(TDateTime::fromQDate(d)));
        const calendario::Dia dia = calendario::DiaNuevo(d, horario);
        try {
            Calendario->Append();
            Calendario->FieldByName(QStringLiteral("Codigo"))->SetAsInteger(CodigoCalendario);
            Calendario->FieldByName(QStringLiteral("Fecha"))->SetAsDateTime(TDateTime::fromQDate(d));
            Calendario->FieldByName(QStringLiteral("EsDiaTrabajado"))->SetAsString(dia.EsDiaTrabajado);
            Calendario->FieldByName(QStringLiteral("EsDiaFestivo"))->SetAsString(dia.EsDiaFestivo);
            Calendario->FieldByName(QStringLiteral("EsDiaVacaciones"))->SetAsString(dia.EsDiaVacaciones);
            Calendario->FieldByName(QStringLiteral("EsDiaPuente"))->SetAsString(dia.EsDiaPuente);
            Calendario->FieldByName(QStringLiteral("NumeroHorario"))->SetAsInteger(dia.NumeroHorario);
            Calendario->Post();
        } catch (const std::exception&) {
            // Leaves edit mode before stopping, so that the grid can search the table again. The
            // first day that cannot be stored ends the whole loop, which gives one warning instead
            // of one for each remaining day.
            if (Calendario->State() != dsBrowse)
                Calendario->Cancel();
            MensajeAdvertencia(QStringLiteral("¡ Está intentando grabar un calendario que ya existe !"));
            break;
        }
    }
    if (fGENEINIC)
        fGENEINIC->MensajeProgreso(QStringLiteral("OFF"), QString(), QString());
    CreandoCalendario = false;
    QApplication::restoreOverrideCursor();
    EditHorasCalendario->setText(horas(LeerHorasCalendario(CodigoCalendario)));
    // The day numbers are the same, but the new records turn them bold and add their marks.
    SGrid->viewport()->update();
}

// Deletes the shown year of the shown calendar; other years under the same code are not meant by
// the statement's two values.
void TfNOMICALE::pbEliminarClick()
{
    QString r;
    MensajeConfirmacion(QStringLiteral("¿ Realmente desea eliminar el calendario ?"), QStringLiteral("NO"), r);
    if (r == QLatin1String("NO"))
        return;
    {
        // A deletion the database refuses reaches the framework's error
        // report, with the pointer back to normal.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const auto cursor = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
        bd::Ejecutar(calendario::SentenciaBorrado(EditCalendario->text(), EditEjercicio->text().toInt()), {},
                     QStringLiteral("Database"));
        // The rows were deleted by a direct statement, so the open table has to be read again or
        // it would still find them.
        if (Calendario->Active())
            Calendario->Refresh();
    }
    // Repaints the days without their records and reads both hour boxes again.
    RellenarMes(CodigoCalendario, pbEliminar, QDate(AnoCalendario, MesCalendario, 1));
}

// Copies the shown year to the calendars Desde..Hasta and then shows the first of them. Sender
// chooses the progress texts and is passed on to RellenarMes.
void TfNOMICALE::Duplicar(int Desde, int Hasta, QObject* Sender)
{
    // The calendar shown is the origin: copying onto it would first delete
    // what is being copied.
    QList<int> destinos;
    for (int c = Desde; c <= Hasta; ++c)
        if (c != CodigoCalendario)
            destinos << c;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (fGENEINIC)
        fGENEINIC->MensajeProgreso(QStringLiteral("ON"),
                                   Sender == pbDuplicar ? QStringLiteral("Duplicación de Calendario") : QStringLiteral("Duplicación de Calendarios"),
                                   Sender == pbDuplicar ? QStringLiteral("Duplicando calendario...") : QStringLiteral("Eliminando calendarios destino..."));
    QString error;
    const bool ok = calendario::DuplicarAnio(CodigoCalendario, EditEjercicio->text().toInt(), destinos, &error);
    // Refreshed whether or not the copy worked, because it was written outside this table.
    if (Calendario->Active())
        Calendario->Refresh();
    if (fGENEINIC)
        fGENEINIC->MensajeProgreso(QStringLiteral("OFF"), QString(), QString());
    QApplication::restoreOverrideCursor();
    // Tested after the progress window and the pointer are back to normal, so the warning is not
    // shown under a wait cursor. On failure the origin stays on view.
    if (!ok) {
        MensajeAdvertencia(QStringLiteral("No se ha podido duplicar el calendario; los calendarios destino quedan como estaban.\n") + error);
        return;
    }
    CodigoCalendario = Desde;
    EditCalendario->setText(QString::number(Desde));
    // The month shown stays; the grid is laid out for it.
    RellenarMes(CodigoCalendario, Sender, QDate(AnoCalendario, MesCalendario, 1));
}

void TfNOMICALE::pbCopiar2_DuplicarClick()
{
    QString r;
    MensajePregunta(QStringLiteral("Introduzca el código de calendario en el que desea duplicar el calendario/año actual: "), r);
    if (r.isEmpty())
        return;
    if (!ValidarEntero(r, QStringLiteral("Código de Calendario")))
        return;
    const int destino = TextoAEntero(r);
    // Refused here with a message, since Duplicar would just leave the code out of its list.
    if (destino == CodigoCalendario) {
        MensajeAdvertencia(QStringLiteral("¡El calendario destino es el calendario que se está duplicando!"));
        return;
    }
    Duplicar(destino, destino, pbDuplicar);
}

void TfNOMICALE::pbDuplicar2_MasivaClick()
{
    QString r;
    MensajeConfirmacion(QStringLiteral("Este proceso duplica de forma masiva el calendario/año actual. Los calendarios destino se "
                                       "crearán nuevos o se modificarán definitivamente. ¿Desea continuar?"),
                        QStringLiteral("NO"), r);
    if (r == QLatin1String("NO"))
        return;
    QString rango;
    MensajePregunta(QStringLiteral("Introduzca el rango de calendarios destino (Desde/Hasta)"), rango);
    bool ok1 = false, ok2 = false;
    // The tokens count from 0: "2/5" gives 2 and 5, and blanks around either number do no harm.
    int desde = ExtraerToken(0, rango, QStringLiteral("/")).trimmed().toInt(&ok1);
    int hasta = ExtraerToken(1, rango, QStringLiteral("/")).trimmed().toInt(&ok2);
    if (!ok1)
        desde = 0;
    if (!ok2)
        hasta = 0;
    // 0 stands for a limit that is missing or is not a number, so such a range ends the process
    // without copying anything; a 0 typed by the user does the same.
    if (desde == 0 || hasta == 0)
        return;
    Duplicar(desde, hasta, pbDuplicar2_Masiva);
}

void TfNOMICALE::pbAceptar_HorasVacacionesClick()
{
    // Checked before storing, because this is the only hour box the user can type in and its text
    // is passed on as it stands.
    if (!ValidarNumero(EditHorasVacaciones->text(), QStringLiteral("Horas Vacaciones")))
        return;
    if (!calendario::GrabarHorasVacaciones(EditCalendario->text(), EditEjercicio->text(), EditHorasVacaciones->text()))
        MensajeAdvertencia(QStringLiteral("¡No se han podido guardar las horas de vacaciones!"));
}

// Kept behind a virtual method so that another search can take its place. The leading colons in
// the call pick the global function; without them the name would refer to this method.
QVariant BusquedaCalendario::BuscarRegistro(TQZLTable* Tabla)
{
    QVariant resultado;
    ::BuscarRegistro(Tabla, 0, QString(), resultado);
    return resultado;
}

// Moves the window to the calendar and month of the record found. The answer must be a list with
// the code first and the date second; a null or shorter one leaves everything as it was.
void TfNOMICALE::BuscarClick()
{
    const QVariant v = Seam<BusquedaCalendario>::get().BuscarRegistro(Calendario);
    if (v.isNull() || !v.isValid())
        return;
    const QVariantList clave = v.toList();
    if (clave.size() < 2)
        return;
    // The search gives the key as the user reads it: the date in the
    // suite's short format.
    QDate fecha;
    // A text is first read in the suite's format, and only if that fails by Qt's own conversion. A
    // value of another type goes straight to Qt.
    if (clave[1].typeId() == QMetaType::QString) {
        TDateTime d;
        if (TryStrToDateTime(clave[1].toString(), d))
            fecha = d.toQDate();
        else
            fecha = clave[1].toDateTime().date();
    } else {
        fecha = clave[1].toDateTime().date();
    }
    // Nothing has been changed up to here, so an unreadable date leaves the month on view intact.
    if (!fecha.isValid())
        return;
    CodigoCalendario = clave[0].toInt();
    AnoCalendario = fecha.year();
    MesCalendario = fecha.month();
    EditCalendario->setText(QString::number(CodigoCalendario));
    // Writes the year found into its box before RellenarMes reads the hours for it.
    MostrarMes();
    RellenarMes(CodigoCalendario, Ficha, fecha);
}

void TfNOMICALE::pbSalirClick() { CerrarVentanaPrograma(this); }
void TfNOMICALE::Cerrar1Click() { CerrarVentanaPrograma(this); }
// The menu entries call the button handlers, so both ways ask the same confirmation.
void TfNOMICALE::AgregarClick() { pbNuevoClick(); }
void TfNOMICALE::Eliminar1Click() { pbEliminarClick(); }
void TfNOMICALE::IralPaneldeControl1Click() { FocusFirstControlIn(*PanelControl); }
void TfNOMICALE::BuscarDatosDBEdit(QObject*) {}

void TfNOMICALE::keyPressEvent(QKeyEvent* e)
{
    // Enter moves on only while the suite's switch says so; the framework
    // has already turned it into Tab then, so only a window outside the
    // framework gets here with it.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        if (!fGENEINIC)
            focusNextChild();
        // Enter is used up here in either case and does not go on to the parent widget.
        return;
    }
    QWidget::keyPressEvent(e);
}
