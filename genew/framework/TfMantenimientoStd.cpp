/*
 * Runs a window that maintains one table, through a grid or through boxes for a single record.
 * Construir builds the menu, grid and button panel and hooks the events of Table1 and DataSource1;
 * from then on the table's state decides which actions are enabled. A new row passes through
 * Table1NewRecord, which keeps a snapshot of its starting values, later used to tell typed data
 * and proposed numbers apart. Saves go through Table1BeforePost, which checks the key and the
 * lists, and end in Table1AfterPost. Deletions first ask MotivoNoEliminable whether the record is
 * still in use.
 */
#include "genew/framework/TfMantenimientoStd.h"

#include "components/QZLComponents.h"
#include "components/QZLTable.h"
#include "genew/framework/ClaveAdjuntos.h"
#include "genew/framework/Mensajes.h"
#include "genew/framework/ServiciosMantenimiento.h"
#include "genew/framework/TfGENEINIC.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Seam.h"
#include "platform/db/DbError.h"
#include "platform/data/DBControls.h"
#include "platform/data/DataSource.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/widgets/FocusInPanel.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <stdexcept>
#include <utility>

#include <utility>

// ---------------------------------------------------------------- window

namespace {

// Creates a panel button and adds it at the end of the layout. Auto-default is off so that, inside
// a dialog, Enter does not press whichever button has the focus.
QPushButton* boton(QWidget* panel, QLayout* l, const char* nombre, const QString& texto, const QString& ayuda)
{
    auto* b = new QPushButton(texto, panel);
    b->setObjectName(QString::fromLatin1(nombre));
    b->setToolTip(ayuda);
    b->setAutoDefault(false);
    l->addWidget(b);
    return b;
}

}  // namespace

TfMantenimientoStd::TfMantenimientoStd(QWidget* parent) : QWidget(parent)
{
    Table1 = new TQZLTable(this);
    Table1->setObjectName(QStringLiteral("Table1"));
    DataSource1 = new TDataSource(this);
    DataSource1->setObjectName(QStringLiteral("DataSource1"));
    DataSource1->AutoEdit = true;
    // An open drop-down closes itself when Esc is about to reach the
    // shortcuts, before "Cancelar Edición" runs: which Esc closed a list is
    // told here, where the list is still open.
    qApp->installEventFilter(this);
}

// Installed on the application, so it sees the events of other windows too. It takes note of the
// key and lets it go on, as the base class answers false.
bool TfMantenimientoStd::eventFilter(QObject* Objeto, QEvent* Evento)
{
    if (Evento->type() == QEvent::ShortcutOverride && static_cast<QKeyEvent*>(Evento)->key() == Qt::Key_Escape) {
        QWidget* dueno = QApplication::activePopupWidget();
        // Climbs from the open list to its parents: a list belonging to another window ends in
        // null and is ignored.
        while (dueno && dueno != this)
            dueno = dueno->parentWidget();
        // The list is closed by the first widget the key goes through; the
        // mark lasts as long as this key.
        if (dueno && !m_escCierraLista) {
            m_escCierraLista = true;
            // The zero timer runs when control is back in the event loop, once this key has been
            // dealt with. Without it the mark would stay set and a later Esc would be taken for
            // one that closed a list.
            QTimer::singleShot(0, this, [this] { m_escCierraLista = false; });
        }
    }
    return QWidget::eventFilter(Objeto, Evento);
}

TfMantenimientoStd::~TfMantenimientoStd()
{
    // The table and the data source outlive this part of the window: their
    // events must not reach it.
    DataSource1->OnStateChange = nullptr;
    // The state handler is removed first, so that no state change signalled by the detaching can
    // reach a window being destroyed.
    DataSource1->SetDataSet(nullptr);
    Table1->BeforeEdit = nullptr;
    Table1->BeforePost = nullptr;
    Table1->AfterPost = nullptr;
    Table1->OnNewRecord = nullptr;
    Table1->BeforeInsert = nullptr;
    Table1->BeforeDelete = nullptr;
    Table1->AfterScroll = nullptr;
}

void TfMantenimientoStd::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // Once the window stands built and its tables open: the opening itself
    // is no move of the user's.
    if (!Table1->AfterScroll)
        Table1->AfterScroll = [this](TDataSet*) {
            if (fGENEINIC)
                fGENEINIC->DocumentacionSigueRegistro(this);
        };
}

// Must finish before the table is opened: the state handler enables and disables menu actions and
// buttons that are created here. Tabla comes without its schema, and an empty Columnas means a
// window without a grid.
void TfMantenimientoStd::Construir(const QString& Caption, const QString& Tabla, const QList<Columna>& Columnas)
{
    setWindowTitle(Caption);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);

    MenuVentana = new QMenuBar(this);
    MenuVentana->setObjectName(QStringLiteral("MainMenu1"));
    Ficha1 = MenuVentana->addMenu(QStringLiteral("&Ficha"));
    Ficha1->setObjectName(QStringLiteral("Ficha1"));
    Ficha1->menuAction()->setObjectName(QStringLiteral("Ficha1"));
    Ficha1->menuAction()->setProperty("GroupIndex", 3);
    // Adds a menu item and also attaches its action to the window. The shortcut context needs
    // that: the key then works while the focus is in this window or its children, and two windows
    // open at once do not compete for F5. An empty key sequence gives an item without a shortcut.
    auto item = [this](const char* nombre, const QString& texto, const QKeySequence& tecla, void (TfMantenimientoStd::*slot)()) {
        QAction* a = Ficha1->addAction(texto);
        a->setObjectName(QString::fromLatin1(nombre));
        a->setShortcut(tecla);
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(a);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    IralPaneldeControl1 = item("IralPaneldeControl1", QStringLiteral("&Ir al Panel de Control"), Qt::Key_F3,
                               &TfMantenimientoStd::IralPaneldeControl1Click);
    Ficha1->addSeparator();
    Agregar1 = item("Agregar1", QStringLiteral("&Agregar"), Qt::Key_F5, &TfMantenimientoStd::AgregarClick);
    Eliminar1 = item("Eliminar1", QStringLiteral("&Eliminar"), Qt::Key_F6, &TfMantenimientoStd::Eliminar1Click);
    EliminacionMultiple1 = item("EliminacionMultiple1", QStringLiteral("Eliminación &Múltiple..."), QKeySequence(),
                                &TfMantenimientoStd::EliminacionMultiple1Click);
    Ficha1->addSeparator();
    Buscar1 = item("Buscar1", QStringLiteral("&Buscar Registro..."), Qt::Key_F11, &TfMantenimientoStd::Buscar1Click);
    FiltrarRegistros1 = item("FiltrarRegistros1", QStringLiteral("&Filtrar Registros..."), Qt::Key_F12,
                             &TfMantenimientoStd::FiltrarRegistros1Click);
    CopiarRegistrosaOtrasEmpresas1 =
        item("CopiarRegistrosaOtrasEmpresas1", QStringLiteral("Copiar &Registros a Otras Empresas..."), QKeySequence(),
             &TfMantenimientoStd::CopiarRegistrosaOtrasEmpresas1Click);
    Ficha1->addSeparator();
    CancelarEdicion1 = item("CancelarEdicion1", QStringLiteral("&Cancelar Edición"), Qt::Key_Escape,
                            &TfMantenimientoStd::CancelarEdicion1Click);
    ListadoProgramable1 = item("ListadoProgramable1", QStringLiteral("Listado &Programable..."), QKeySequence(),
                               &TfMantenimientoStd::ListadoProgramable1Click);
    Ficha1->addSeparator();
    DocumentacionElectronica1 = item("DocumentacionElectronica1", QStringLiteral("&Documentación Electrónica..."),
                                     QKeySequence(), &TfMantenimientoStd::DocumentacionElectronica1Click);
    Ficha1->addSeparator();
    Cerrar1 = item("Cerrar1", QStringLiteral("C&errar"), QKeySequence(), &TfMantenimientoStd::Cerrar1Click);
    layout->setMenuBar(MenuVentana);

    Table1->SetTableName(QStringLiteral("dbo.") + Tabla);
    Table1->BeforeEdit = [this](TDataSet* d) { Table1BeforeEdit(d); };
    Table1->BeforePost = [this](TDataSet* d) { Table1BeforePost(d); };
    Table1->AfterPost = [this](TDataSet* d) { Table1AfterPost(d); };
    Table1->OnNewRecord = [this](TDataSet* d) { Table1NewRecord(d); };
    Table1->BeforeInsert = [this](TDataSet*) { AntesDeAgregar(); };
    // What other tables attach to a record goes with it, in one transaction.
    Table1->BeforeDelete = [](TDataSet* d) {
        if (fGENEINIC)
            fGENEINIC->DataSetBeforeDeleteStandard(d);
    };
    // Attached before OnStateChange is set, because that handler uses panel buttons which do not
    // exist until further down.
    DataSource1->SetDataSet(Table1);
    DataSource1->OnStateChange = [this](QObject*) { DataSource1StateChange(); };
    DataSource1->OnDataChange = [this](QObject*, TField* campo) {
        // The zero a post puts in an empty key (and takes back when a check
        // refuses the row) is not the user's.
        if (campo && Table1->State() == dsInsert && campo->FieldName().compare(CampoClave, Qt::CaseInsensitive) == 0
            && !Table1->RellenadoPorDefectoNulo(campo))
            m_claveEscrita = true;
    };

    // Without columns no grid is made. The methods that need the grid test DBGrid1 first, and the
    // checks on columns and pick lists then let everything pass.
    if (!Columnas.isEmpty()) {
        DBGrid1 = new TRejillaMantenimiento(this);
        DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
        DBGrid1->SetOptions(dgEditing | dgTitles | dgIndicator | dgColumnResize | dgColLines | dgRowLines | dgTabs
                            | dgConfirmDelete | dgCancelOnExit);
        for (const Columna& c : Columnas) {
            TColumn* col = DBGrid1->Columns().Add();
            col->Title.Caption = c.Titulo;
            col->FieldName = c.Campo;
            col->Width = c.Ancho;
            col->PickList = c.PickList;
        }
        DBGrid1->Columns().Changed();
        DBGrid1->SetDataSource(DataSource1);
        DBGrid1->OnColExit = [this](int c) { return DBGrid1ColExit(c); };
        DBGrid1->OnKeyDown = [this](QKeyEvent* e) { return DBGrid1KeyDown(e); };
        connect(DBGrid1, &QAbstractItemView::doubleClicked, this, &TfMantenimientoStd::DBGrid1DblClick);
        layout->addWidget(DBGrid1, 1);
    }

    PanelControl = new QWidget(this);
    PanelControl->setObjectName(QStringLiteral("PanelControl"));
    // Reached by Tab and by "Ir al Panel de Control", never by a click: a
    // click on one of its disabled buttons (Agregar while a new row is open)
    // would take the focus from the grid and the keys typed next with it.
    PanelControl->setFocusPolicy(Qt::TabFocus);
    auto* botones = new QHBoxLayout(PanelControl);
    botones->setContentsMargins(0, 0, 0, 0);
    const BotonesPanel b = CrearBotonesPanel(PanelControl, botones, true);
    pbPrimero = b.pbPrimero;
    pbAnterior = b.pbAnterior;
    pbSiguiente = b.pbSiguiente;
    pbUltimo = b.pbUltimo;
    pbEliminar = b.pbEliminar;
    pbAgregar = b.pbAgregar;
    pbRefrescar = b.pbRefrescar;
    pbCancelar = b.pbCancelar;
    pbConforme = b.pbConforme;
    pbSalir = b.pbSalir;
    connect(pbPrimero, &QPushButton::clicked, this, &TfMantenimientoStd::pbPrimeroClick);
    connect(pbAnterior, &QPushButton::clicked, this, &TfMantenimientoStd::pbAnteriorClick);
    connect(pbSiguiente, &QPushButton::clicked, this, &TfMantenimientoStd::pbSiguienteClick);
    connect(pbUltimo, &QPushButton::clicked, this, &TfMantenimientoStd::pbUltimoClick);
    connect(pbEliminar, &QPushButton::clicked, this, &TfMantenimientoStd::Eliminar1Click);
    connect(pbAgregar, &QPushButton::clicked, this, &TfMantenimientoStd::AgregarClick);
    connect(pbRefrescar, &QPushButton::clicked, this, &TfMantenimientoStd::pbRefrescarClick);
    connect(pbCancelar, &QPushButton::clicked, this, &TfMantenimientoStd::pbCancelarClick);
    connect(pbConforme, &QPushButton::clicked, this, &TfMantenimientoStd::pbConformeClick);
    connect(pbSalir, &QPushButton::clicked, this, &TfMantenimientoStd::Salir1Click);
    layout->addWidget(PanelControl);
}

// Creates the buttons in the order in which they appear and returns them unconnected; the caller
// wires the clicks. With HuecoTrasAgregar a stretch after "Agregar" pushes "Refrescar" and the
// buttons after it to the far end of the row.
TfMantenimientoStd::BotonesPanel TfMantenimientoStd::CrearBotonesPanel(QWidget* Panel, QBoxLayout* Fila,
                                                                      bool HuecoTrasAgregar)
{
    BotonesPanel b;
    b.pbPrimero = boton(Panel, Fila, "pbPrimero", QStringLiteral("|<"), QStringLiteral("Ir al primer registro"));
    b.pbAnterior = boton(Panel, Fila, "pbAnterior", QStringLiteral("<"), QStringLiteral("Ir al registro anterior"));
    b.pbSiguiente = boton(Panel, Fila, "pbSiguiente", QStringLiteral(">"), QStringLiteral("Ir al registro siguiente"));
    b.pbUltimo = boton(Panel, Fila, "pbUltimo", QStringLiteral(">|"), QStringLiteral("Ir al ultimo registro"));
    b.pbEliminar = boton(Panel, Fila, "pbEliminar", QStringLiteral("Eliminar"), QStringLiteral("Eliminar el registro actual"));
    b.pbAgregar = boton(Panel, Fila, "pbAgregar", QStringLiteral("Agregar"), QStringLiteral("Agregar registros"));
    if (HuecoTrasAgregar)
        Fila->addStretch();
    b.pbRefrescar = boton(Panel, Fila, "pbRefrescar", QStringLiteral("Refrescar"), QStringLiteral("Refrescar todas las tablas"));
    b.pbCancelar = boton(Panel, Fila, "pbCancelar", QStringLiteral("Cancelar"), QStringLiteral("Cancelar la edicion sin grabar"));
    // What is being thrown away is not checked on the way to "Cancelar".
    MarkGivesUpEdit(b.pbCancelar);
    b.pbConforme = boton(Panel, Fila, "pbConforme", QStringLiteral("Conforme"), QStringLiteral("Aceptar y grabar los datos actuales"));
    b.pbSalir = boton(Panel, Fila, "pbSalir", QStringLiteral("Salir"), QStringLiteral("Salir"));
    return b;
}

// Finds the name by which messages call the key, trying what the user sees first: the title of its
// column, then the label of its box, then the field's display label, and at last the bare field
// name.
QString TfMantenimientoStd::NombreClave() const
{
    const int columna = ColumnaClave();
    if (columna >= 0)
        return DBGrid1->Columns().Items(columna)->Title.Caption;
    // A one-record window: the label of the key's box.
    for (const QLabel* etiqueta : findChildren<QLabel*>()) {
        // A label without a buddy, or whose buddy is not a data control, gives null here and is
        // passed over. For a match the shortcut mark is removed, so "&Código" is told as "Código".
        const auto* control = dynamic_cast<const TDBFieldControl*>(etiqueta->buddy());
        if (control && control->DataField().compare(CampoClave, Qt::CaseInsensitive) == 0)
            return QString(etiqueta->text()).remove(QLatin1Char('&'));
    }
    const TField* clave = Table1->FindField(CampoClave);
    return clave ? clave->DisplayLabel() : CampoClave;
}

// Answers -1 both without a grid and when the key is not among the columns, so callers must test
// the result before using it as an index.
int TfMantenimientoStd::ColumnaClave() const
{
    if (!DBGrid1)
        return -1;
    for (int i = 0; i < DBGrid1->Columns().Count(); ++i)
        if (DBGrid1->Columns().Items(i)->FieldName.compare(CampoClave, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

bool TfMantenimientoStd::EnEdicion() const
{
    return Table1->State() == dsEdit || Table1->State() == dsInsert;
}

// Does nothing in a window without a grid, where the focus stays where it is.
void TfMantenimientoStd::IrAPrimeraColumna()
{
    if (!DBGrid1)
        return;
    DBGrid1->setFocus();
    DBGrid1->SetSelectedIndex(0);
}

void TfMantenimientoStd::FormActivate() { update(); }

void TfMantenimientoStd::closeEvent(QCloseEvent* e)
{
    // A record being typed is not thrown away without asking. A window the
    // framework configured asks through the query it installed.
    if (fGENEINIC && !property("ConfiguradoFramework").toBool()) {
        // Starts as true, so the close goes ahead unless the query sets it to false.
        bool puede = true;
        fGENEINIC->FormCloseQueryStandard(this, puede);
        if (!puede) {
            e->ignore();
            return;
        }
    }
    QWidget::closeEvent(e);
}

void TfMantenimientoStd::keyPressEvent(QKeyEvent* e) { QWidget::keyPressEvent(e); }

// ------------------------------------------------------------- the look

void TfMantenimientoStd::DataSource1StateChange() { ActivarModoEdicion(); }

// Splits the controls into two opposite groups: those that end an edit work while one is open, the
// others while none is. Navigation, "Salir", "Listado Programable" and "Ir al Panel de Control"
// are not touched and stay as they are in both modes.
void TfMantenimientoStd::ActivarModoEdicion()
{
    const bool edicion = EnEdicion();
    for (QWidget* w : {static_cast<QWidget*>(pbConforme), static_cast<QWidget*>(pbCancelar)})
        w->setEnabled(edicion);
    // While this action is disabled its Esc shortcut does not fire, so Esc in a browsing window
    // cancels nothing.
    CancelarEdicion1->setEnabled(edicion);
    for (QWidget* w : {pbRefrescar, pbEliminar, pbAgregar})
        w->setEnabled(!edicion);
    for (QAction* a : {Eliminar1, Agregar1, EliminacionMultiple1, Buscar1, FiltrarRegistros1,
                       CopiarRegistrosaOtrasEmpresas1, DocumentacionElectronica1, Cerrar1})
        a->setEnabled(!edicion);
    // Done from the state change, so the focus goes to the first column however the insertion was
    // started.
    if (Table1->State() == dsInsert)
        IrAPrimeraColumna();
}

// ------------------------------------------------------------ navigation

void TfMantenimientoStd::IrAlPrimero(TDataSet* DataSet) { DataSet->First(); }
void TfMantenimientoStd::IrAlUltimo(TDataSet* DataSet) { DataSet->Last(); }

void TfMantenimientoStd::IrAlAnterior(TDataSet* DataSet)
{
    // Bof is read after the move, so the message tells where the move ended.
    DataSet->Prior();
    if (DataSet->Bof())
        MensajeInformacion(QStringLiteral("Está Vd. en el primer registro"));
}

void TfMantenimientoStd::IrAlSiguiente(TDataSet* DataSet)
{
    DataSet->Next();
    if (DataSet->Eof())
        MensajeInformacion(QStringLiteral("Está Vd. en el último registro"));
}

void TfMantenimientoStd::pbPrimeroClick() { IrAlPrimero(Table1); }
void TfMantenimientoStd::pbUltimoClick() { IrAlUltimo(Table1); }
void TfMantenimientoStd::pbAnteriorClick() { IrAlAnterior(Table1); }
void TfMantenimientoStd::pbSiguienteClick() { IrAlSiguiente(Table1); }

// ---------------------------------------------------------------- adding

bool TfMantenimientoStd::HayRegistroClave() const
{
    // An empty table with a new row open counts as having a record: the key is then read from the
    // row being typed.
    return Table1->Active() && (!Table1->IsEmpty() || Table1->State() == dsInsert);
}

QString TfMantenimientoStd::TextoClaveDocumentos(GrupoAdjuntos Grupo) const
{
    return HayRegistroClave() ? ClavesAdjuntos(*Table1).Archivada(Grupo) : QString();
}

// Joins the texts of the key fields, with a semicolon after each one, the last included: fields
// reading A1 and 7 give "A1;7;". Fields the table lacks are skipped, and without a record the text
// is empty. EliminacionMultiple1Click relies on the final semicolon when it shortens the text.
QString TfMantenimientoStd::TextoClave() const
{
    if (!HayRegistroClave())
        return QString();
    // The primary key, whatever index the window browses in (the bonos go
    // by operator, date and time).
    QStringList campos;
    try {
        campos = CamposClaveAdjuntos(Table1->TableName());
    } catch (const std::exception&) {
        // A failed lookup is treated like an empty one: the fields of the current index are used
        // instead.
        campos.clear();
    }
    if (campos.isEmpty())
        campos = Table1->CamposIndice();
    QString texto;
    for (const QString& campo : campos)
        if (const TField* f = Table1->FindField(campo.trimmed()))
            texto += TextoCampoCompleto(*f) + QLatin1Char(';');
    return texto;
}

// Compares the new row with the snapshot taken by Table1NewRecord. What counts is the value, not
// whether the user typed: a field that starts at 0, is changed to 5 and then put back to 0 still
// counts as untouched.
bool TfMantenimientoStd::NuevoSinDatos() const
{
    if (Table1->State() != dsInsert)
        return false;
    for (TField* f : Table1->FieldList())
        if (f->Value() != m_valoresNuevo.value(f->FieldName()))
            return false;
    return true;
}

void TfMantenimientoStd::AgregarClick()
{
    // A new row that holds only its defaults is not a record to keep.
    if (NuevoSinDatos())
        Table1->Cancel();
    // Read after the cancel above and before Append, so that it does not name the discarded row or
    // the new one.
    PosicionRegistroDuplicacion = TextoClave();
    // The record to duplicate, taken before the new row leaves it.
    m_duplicado.clear();
    // The caption of the menu item is what switches duplication on, for the panel button as well.
    // Fields of the current index are left out, so the copy does not start with the key of its
    // source.
    if (Agregar1->text() == QStringLiteral("&Agregar con Duplicación") && Table1->Active() && !Table1->IsEmpty())
        for (TField* f : Table1->FieldList())
            if (!Table1->CamposIndice().contains(f->FieldName(), Qt::CaseInsensitive))
                m_duplicado.insert(f->FieldName(), f->Value());
    IrAPrimeraColumna();
    try {
        Table1->Append();
    } catch (const EAbort&) {
    }
    // Also reached when the insertion was aborted, so it cannot assume that a new row is open.
    DespuesDeAgregar();
}

void TfMantenimientoStd::Table1NewRecord(TDataSet* DataSet)
{
    if (Agregar1->text() == QStringLiteral("&Agregar con Duplicación"))
        for (auto it = m_duplicado.cbegin(); it != m_duplicado.cend(); ++it)
            if (TField* f = DataSet->FindField(it.key()))
                f->SetValue(it.value());
    // Runs after the copy, so a default replaces a copied value of the same field.
    ValoresPorDefecto(DataSet);
    // Cleared after the defaults, because filling in the key here can pass through OnDataChange
    // and look like typing.
    m_claveEscrita = false;
    // The snapshot comes last: it must hold the copied values and the defaults, or an untouched
    // row would seem to contain user data.
    m_valoresNuevo.clear();
    for (TField* f : DataSet->FieldList())
        m_valoresNuevo.insert(f->FieldName(), f->Value());
}

void TfMantenimientoStd::AgregarSiguiente()
{
    // After a save from "Conforme" the next row is asked for twice, directly and by the timer of
    // Table1AfterPost. The first call leaves the table in dsInsert, so the second stops here
    // instead of opening another row.
    if (Table1->State() != dsBrowse)
        return;
    IrAPrimeraColumna();
    // Emptied so that the row following a save starts from the defaults, even while the menu
    // stands at duplication.
    m_duplicado.clear();
    try {
        Table1->Append();
    } catch (const EAbort&) {
    }
}

// ---------------------------------------------------------- the key, checks

void TfMantenimientoStd::Table1BeforeEdit(TDataSet*)
{
    // Without a grid there is no selected column to judge by; a changed key is then caught by
    // ClaveValida at the save.
    if (!DBGrid1)
        return;
    const int actual = DBGrid1->SelectedIndex();
    const int clave = ColumnaClave();
    // Two rules lock a column: being the key column, or lying before PrimeraColumnaNoIndice. With
    // a value of 2, columns 0 and 1 refuse the edit. When the key is not shown, the second rule
    // alone applies.
    if ((clave >= 0 && actual == clave) || actual < PrimeraColumnaNoIndice) {
        MensajeAdvertencia(QStringLiteral("¡ No se puede modificar la clave del registro !"));
        // Abort raises EAbort, which stops the edit before the record enters dsEdit.
        Abort();
    }
}

// Tells whether a column's value is in its pick list. True also means that there was nothing to
// check: no grid, no edit open, a column out of range or one without a list.
bool TfMantenimientoStd::ValorEnPickList(int Columna)
{
    if (!DBGrid1 || !EnEdicion() || Columna < 0 || Columna >= DBGrid1->Columns().Count())
        return true;
    // On the way to "Cancelar" the row is about to be dropped, so a wrong value must not hold the
    // user back.
    if (focusWidget() == pbCancelar)
        return true;
    // An empty first column is taken as a row not yet begun. Index 0 exists here, since the range
    // test above has already refused a grid without columns.
    const TColumn* primera = DBGrid1->Columns().Items(0);
    const TField* fp = Table1->FindField(primera->FieldName);
    if (!fp || fp->AsString().isEmpty())
        return true;
    const TColumn* c = DBGrid1->Columns().Items(Columna);
    if (c->PickList.isEmpty())
        return true;
    const TField* f = Table1->FindField(c->FieldName);
    const QString valor = f ? f->AsString() : QString();
    // The match is exact: with "SI" in the list, "si" is refused. An empty value passes just when
    // the list holds an empty entry.
    if (c->PickList.contains(valor, Qt::CaseSensitive))
        return true;
    MensajeAdvertencia(QStringLiteral("¡ El valor \"") + valor + QStringLiteral("\" de la columna \"") + c->Title.Caption
                       + QStringLiteral("\" no es correcto !"));
    return false;
}

// A column number checks that column alone; a negative one checks them all and stops at the first
// refusal, so the user gets a single warning.
bool TfMantenimientoStd::ValidacionDatosOK(int Columna)
{
    if (Columna >= 0)
        return ValorEnPickList(Columna);
    // Before a post every column with a pick list, whichever has the focus.
    for (int i = 0; DBGrid1 && i < DBGrid1->Columns().Count(); ++i)
        if (!ValorEnPickList(i))
            return false;
    return true;
}

// True means that the key is free. Meant for a new row: a stored record would find itself.
bool TfMantenimientoStd::SalidaClaveNueva()
{
    if (Seam<ServiciosMantenimiento>::get().ExisteRegistro(Table1, TextoClave())) {
        MensajeAdvertencia(QStringLiteral("¡ Ya existe el registro !"));
        return false;
    }
    return true;
}

// Checks the key in a fixed order: changed in a stored record, missing, then out of range. Each
// refusal gives its own message, and a table without the key field passes. Both leaving a column
// and saving come through here.
bool TfMantenimientoStd::ClaveValida()
{
    TField* clave = Table1->FindField(CampoClave);
    if (!clave)
        return true;
    // A stored record keeps its key: what refers to it names it.
    if (Table1->State() == dsEdit && clave->AsVariant().toString() != clave->OldValue().toString()) {
        MensajeAdvertencia(QStringLiteral("¡ No se puede modificar la clave del registro !"));
        // The old key is put back, so the rest of the edit can still be saved on the next attempt.
        clave->SetValue(clave->OldValue());
        return false;
    }
    // The zero a save puts in a key never typed is not a key out of range:
    // the key is missing.
    if (clave->IsNull() || clave->AsString().isEmpty() || Table1->RellenadoPorDefectoNulo(clave)) {
        MensajeAdvertencia(QStringLiteral("¡ Debe introducir un valor en el campo ") + NombreClave() +
                           QStringLiteral(" !"));
        return false;
    }
    // The limits depend on the field type and are narrower than what it can hold: in a small
    // integer key 1 and 9999 pass, while 0 and 10000 are refused. Text keys have no range check.
    if (clave->DataType() == ftSmallint || clave->DataType() == ftWord) {
        const int v = clave->AsInteger();
        if (v < 1 || v > 9999) {
            MensajeAdvertencia(QStringLiteral("¡ El valor debe estar entre 1 y 9999 !"));
            return false;
        }
    } else if (clave->DataType() == ftInteger || clave->DataType() == ftAutoInc) {
        const qint64 v = clave->AsLargeInt();
        if (v < 1 || v > 999999999) {
            MensajeAdvertencia(QStringLiteral("¡ El valor debe estar entre 1 y 999999999 !"));
            return false;
        }
    }
    return true;
}

// Answers whether the column may be left. Outside an edit it may; within one, the key is checked
// first and then the pick list of that column.
bool TfMantenimientoStd::DBGrid1ColExit(int Columna)
{
    if (!EnEdicion())
        return true;
    const TField* clave = Table1->FindField(CampoClave);
    if (clave && (clave->IsNull() || clave->AsString().isEmpty())) {
        // A new row is filled in the order the user likes: a key not typed
        // yet is asked for at the post. A key the user erased drops the row.
        if (Table1->State() == dsInsert && !m_claveEscrita)
            return true;
        // Reached when the key was erased in a stored record, or typed and then erased in a new
        // one. Cancelling drops all the other changes in the row as well.
        Table1->Cancel();
        return false;
    }
    if (!ClaveValida() || !ValidacionDatosOK(Columna))
        return false;
    // The search for a duplicate is made just on leaving the key column of a new row, which spares
    // a query on the other columns.
    if (Columna == ColumnaClave() && Table1->State() == dsInsert) {
        // The window's own proposal, left as it was, is checked (and taken
        // anew when another user saved it) at the save.
        const TField* propuesto = Table1->FindField(CampoNumeroPropuesto());
        // If the window proposed 25 and the field still holds 25, it passes without a query; if
        // the user typed 30, the search below is made. When the proposed number is not the key,
        // the search is made too.
        if (propuesto && propuesto->FieldName() == CampoClave &&
            propuesto->Value() == m_valoresNuevo.value(propuesto->FieldName()))
            return true;
        return SalidaClaveNueva();
    }
    return true;
}

// --------------------------------------------------------------- posting

void TfMantenimientoStd::Table1BeforePost(TDataSet* DataSet)
{
    // Kept for Table1AfterPost: by then the table has left dsInsert, and nothing else would tell
    // whether the saved row was new.
    EstadoAnterior = DataSet->State();
    // A row whose key was never left through its column is checked here.
    if (!ClaveValida() || !ValidacionDatosOK(-1))
        Abort();
    // Drops the notice of an earlier attempt that was renumbered but then failed to save.
    m_avisoNumero.clear();
    if (DataSet->State() == dsInsert)
        RenovarNumeroPropuesto();
}

// Takes a fresh number for a new row when the proposed one has been saved by somebody else
// meanwhile. If 25 was proposed and now exists, and NumeroPropuesto answers 26, the row is saved
// with 26 and a notice is prepared.
void TfMantenimientoStd::RenovarNumeroPropuesto()
{
    const QString campo = CampoNumeroPropuesto();
    TField* f = campo.isEmpty() ? nullptr : Table1->FindField(campo);
    // A number the user changed is respected: it differs from the snapshot and is left as typed.
    if (!f || Table1->State() != dsInsert || f->Value() != m_valoresNuevo.value(f->FieldName()))
        return;
    if (!Seam<ServiciosMantenimiento>::get().ExisteRegistro(Table1, TextoClave()))
        return;
    const QString antes = f->AsString();
    const QVariant nuevo = NumeroPropuesto();
    // With no other number to offer the field stays as it is, and the save itself has to report
    // the duplicate.
    if (nuevo.isNull() || nuevo == f->Value())
        return;
    f->SetValue(nuevo);
    // The snapshot follows the new number, so it still counts as a proposal: another attempt can
    // renew it again, and it is not mistaken for typed data.
    m_valoresNuevo.insert(f->FieldName(), f->Value());
    m_avisoNumero = QStringLiteral("El número ") + antes +
                    QStringLiteral(" lo ha grabado otro usuario mientras tanto: el registro se graba con el número ") +
                    f->AsString() + QLatin1Char('.');
}

void TfMantenimientoStd::Table1AfterPost(TDataSet* DataSet)
{
    // The notice waits until the row is stored, because before that the save could still fail. It
    // is emptied as it is read, so it appears once.
    if (!m_avisoNumero.isEmpty())
        MensajeInformacion(std::exchange(m_avisoNumero, QString()));
    if (fGENEINIC)
        fGENEINIC->DataSetAfterPostStandard(DataSet);
    if (DBGrid1)
        DBGrid1->setFocus();
    // The next row comes once the post has finished.
    if (EstadoAnterior == dsInsert && AgregarTrasGrabarNuevo())
        QTimer::singleShot(0, this, [this] { AgregarSiguiente(); });
    else if (EstadoAnterior == dsInsert)
        IrAPrimeraColumna();
}

// Saves what is being edited. A stored record goes through GrabarDatos, which gives up the edit if
// the post fails; a new row is posted here, so that after a failure it stays open with what was
// typed.
void TfMantenimientoStd::pbConformeClick()
{
    // A cell whose text its field refuses (a code too long for its number)
    // saves nothing and drops nothing: the refusal is told and the text stays
    // in the cell to be mended.
    if (DBGrid1 && !DBGrid1->CommitOpenCell())
        return;
    if (Table1->State() == dsEdit) {
        GrabarDatos();
    } else if (Table1->State() == dsInsert) {
        if (DescartarNuevoVacio())
            return;
        try {
            Table1->Post();
        } catch (const EAbort&) {
            // The row check refused it and said why: the row stays as typed.
            return;
        } catch (const std::exception& e) {
            // A key another row holds is the usual reason: it is named.
            const auto* bd = dynamic_cast<const db::DbError*>(&e);
            // The error kind is trusted first. When it does not speak of a duplicate, the key is
            // looked up, and a failure of that lookup is swallowed so that the general message
            // below is still given.
            bool repetida = bd && bd->kind() == db::DbError::DuplicateKey;
            try {
                repetida = repetida || Seam<ServiciosMantenimiento>::get().ExisteRegistro(Table1, TextoClave());
            } catch (const std::exception&) {
            }
            if (repetida)
                MensajeAdvertencia(QStringLiteral("¡ Ya existe el registro !"));
            MensajeAdvertencia(QStringLiteral("¡ El registro no ha sido grabado !"));
            return;
        }
        if (AgregarTrasGrabarNuevo())
            AgregarSiguiente();
    }
}

// True means that the row was dropped and the caller must not post. A window without a grid keeps
// its new row even when untouched.
bool TfMantenimientoStd::DescartarNuevoVacio()
{
    // A copy of another record is meant to be kept as it is.
    if (!DBGrid1 || !NuevoSinDatos() || !m_duplicado.isEmpty())
        return false;
    Table1->Cancel();
    MensajeAdvertencia(QStringLiteral("¡ No hay datos que grabar en la línea !"));
    return true;
}

QString TfMantenimientoStd::MensajeEdicionNoGrabada() const
{
    return QStringLiteral(
        "¡ No se puede grabar el registro porque está bloqueado por otro usuario o porque el dato introducido no es "
        "válido !");
}

// Saves without the button's handling of errors: a post that fails for a reason other than an
// abort is cancelled, for new rows too, whereas pbConformeClick leaves a new row open.
void TfMantenimientoStd::GrabarDatos()
{
    // A refusal of the row check was said by the check: the record stays as
    // the user left it, to be mended.
    if (Table1->State() == dsEdit) {
        try {
            Table1->Post();
        } catch (const EAbort&) {
        } catch (const std::exception&) {
            // Cancelled before the message, so the record is no longer being edited while the
            // message is open.
            Table1->Cancel();
            MensajeAdvertencia(MensajeEdicionNoGrabada());
        }
    } else if (Table1->State() == dsInsert) {
        if (DescartarNuevoVacio())
            return;
        try {
            Table1->Post();
        } catch (const EAbort&) {
            return;
        } catch (const std::exception&) {
            Table1->Cancel();
            MensajeAdvertencia(QStringLiteral("¡ Este registro ya existe !"));
            return;
        }
        if (AgregarTrasGrabarNuevo())
            AgregarSiguiente();
    }
}

void TfMantenimientoStd::CancelarEdicion1Click()
{
    // Esc closes a drop-down or the cell's editor first: the record typed so
    // far is thrown away only by a second Esc, as the grid does.
    QWidget* lista = QApplication::activePopupWidget();
    // As in eventFilter, a list counts if its chain of parents reaches this window.
    QWidget* dueno = lista;
    while (dueno && dueno != this)
        dueno = dueno->parentWidget();
    // Reads the mark and clears it in one step, so a second Esc arriving before the timer is not
    // taken for the same one.
    const bool cerroLista = std::exchange(m_escCierraLista, false);
    if ((lista && dueno) || cerroLista) {
        if (lista && dueno)
            lista->close();
        if (DBGrid1)
            DBGrid1->CancelarEdicionCelda();
        return;
    }
    // A true answer means that a cell editor was open and has been closed; this Esc ends there and
    // the row stays in edition.
    if (DBGrid1 && DBGrid1->CancelarEdicionCelda())
        return;
    pbCancelarClick();
}

void TfMantenimientoStd::pbCancelarClick()
{
    if (EnEdicion())
        Table1->Cancel();
}

// -------------------------------------------------------------- deleting

QString TfMantenimientoStd::MotivoNoEliminable()
{
    // An empty answer means that the record may be deleted. The uses are joined into one sentence:
    // "2 facturas" and "1 pedido" give "... porque tiene 2 facturas, 1 pedido !".
    QStringList usos;
    try {
        usos = UsosDelRegistro();
    } catch (const std::exception& e) {
        // When the uses cannot be read the deletion is refused: not knowing counts as being in
        // use.
        return QStringLiteral("¡ Este registro no puede eliminarse ! Motivo: ") + ExceptionMessage(e);
    }
    if (usos.isEmpty())
        return QString();
    return QStringLiteral("¡ Este registro no puede eliminarse porque tiene ") + usos.join(QStringLiteral(", ")) +
           QStringLiteral(" !");
}

void TfMantenimientoStd::Eliminar1Click()
{
    if (EnEdicion() || !Table1->Active() || Table1->IsEmpty())
        return;
    // Asked before the confirmation, so the user is not made to confirm something that would then
    // be refused.
    if (const QString motivo = MotivoNoEliminable(); !motivo.isEmpty()) {
        MensajeAdvertencia(motivo);
        return;
    }
    QString respuesta;
    MensajeConfirmacion(QStringLiteral("¿ Está seguro de querer eliminar el registro ?"), QStringLiteral("NO"), respuesta);
    // Nothing but "SI" deletes; an empty answer keeps the record.
    if (respuesta != QLatin1String("SI"))
        return;
    try {
        Table1->Delete();
    } catch (const std::exception&) {
        MensajeAdvertencia(QStringLiteral("¡ Este registro no puede eliminarse !"));
    }
}

// Handles Ctrl+Del in the grid. True tells the grid that the key has been dealt with, and false
// leaves any other key to it.
bool TfMantenimientoStd::DBGrid1KeyDown(QKeyEvent* Tecla)
{
    if (Tecla->key() != Qt::Key_Delete || !(Tecla->modifiers() & Qt::ControlModifier))
        return false;
    // The grid's own delete never runs.
    if (EnEdicion() || !Table1->Active() || Table1->IsEmpty())
        return true;
    // The same records are kept as by "Eliminar".
    if (const QString motivo = MotivoNoEliminable(); !motivo.isEmpty()) {
        MensajeAdvertencia(motivo);
        return true;
    }
    QString respuesta;
    MensajeConfirmacion(QStringLiteral("¿ Está seguro de querer eliminar la linea ?"), QStringLiteral("NO"), respuesta);
    if (respuesta == QLatin1String("SI")) {
        try {
            Table1->Delete();
        } catch (const std::exception&) {
            MensajeAdvertencia(QStringLiteral("¡No ha sido posible eliminar la línea!"));
        }
    }
    return true;
}

// ------------------------------------------------------------ other items

void TfMantenimientoStd::EliminacionMultiple1Click()
{
    // Every record goes through the check of "Eliminar": one that others
    // refer to is refused with its key, stepped over and told with the other
    // incidences of the deletion.
    const TDataSetNotifyEvent antes = Table1->BeforeDelete;
    // Replaces the table's handler while the service runs. The check comes first and the previous
    // handler after it, so what is attached to a record is not removed when the record itself is
    // refused.
    Table1->BeforeDelete = [this, antes](TDataSet* d) {
        if (const QString motivo = MotivoNoEliminable(); !motivo.isEmpty()) {
            QString clave = TextoClave();
            // Takes off the final semicolon of TextoClave: "A1;7;" becomes "A1;7", and the message
            // shows "A1, 7".
            clave.chop(1);
            throw std::runtime_error(
                (QStringLiteral("Registro ") + clave.replace(QLatin1Char(';'), QStringLiteral(", ")) +
                 QStringLiteral(": ") + motivo)
                    .toStdString());
        }
        if (antes)
            antes(d);
    };
    // Puts the previous handler back when the function ends, also if the service throws. Otherwise
    // the check would stay installed and a later single deletion would run it again.
    struct Restaurar {
        TQZLTable* t;
        TDataSetNotifyEvent antes;
        ~Restaurar() { t->BeforeDelete = antes; }
    } restaurar{Table1, antes};
    Seam<ServiciosMantenimiento>::get().EliminacionMultiple(Table1);
}
void TfMantenimientoStd::Buscar1Click() { Seam<ServiciosMantenimiento>::get().BuscarRegistro(Table1, IndiceBusqueda); }
void TfMantenimientoStd::FiltrarRegistros1Click() { Seam<ServiciosMantenimiento>::get().FiltrarRegistros(Table1); }
void TfMantenimientoStd::CopiarRegistrosaOtrasEmpresas1Click()
{
    Seam<ServiciosMantenimiento>::get().CopiarRegistrosAOtrasEmpresas(Table1);
}
void TfMantenimientoStd::ListadoProgramable1Click() { Seam<ServiciosMantenimiento>::get().ListadoProgramable(Table1); }

void TfMantenimientoStd::DocumentacionElectronica1Click()
{
    const QString clave = TextoClaveDocumentos();
    // The key is empty when there is no record, and documents cannot then be attached to anything.
    if (clave.isEmpty() || !fGENEINIC)
        return;
    fGENEINIC->TratamientoDocumentacionElectronica(Table1->TableName(), clave);
}
void TfMantenimientoStd::IralPaneldeControl1Click() { FocusFirstControlIn(*PanelControl); }
void TfMantenimientoStd::Salir1Click() { Cerrar1Click(); }

void TfMantenimientoStd::Cerrar1Click()
{
    // Inside an MDI area the frame is closed, not just its content, so no empty frame remains. Qt
    // passes the close on to this widget, so closeEvent can still refuse it.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->close();
    else
        close();
}

void TfMantenimientoStd::pbRefrescarClick() { Refrescar(); }

void TfMantenimientoStd::Refrescar()
{
    // The whole window is handed over, not just Table1; without the framework object a refresh
    // does nothing.
    if (fGENEINIC)
        fGENEINIC->RefrescarTablasForm(this, QStringLiteral("Apertura/Cierre"));
}
