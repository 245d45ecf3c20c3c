/*
 * Runs the window where bonos are entered: a grid over the bono table, two buttons above it that
 * open related windows, and labels below it for the current row. The constructor hands the column
 * list to the base class, adds calculated fields and controls, then has the tables opened. From
 * there Table1's handlers do the work: Table1CalcFields looks up what belongs to a row, and
 * opening or scrolling copies it to the labels. ValoresPorDefecto fills a new row, and ValidarBono
 * checks it and derives time, activity and unit. Fields and labels must exist before the table
 * opens, because the handlers use them unchecked.
 */
#include "bonus/TfPRIMBONO.h"

#include "bonus/TMDPrimas.h"
#include "bonus/TfPRIMIPAR.h"
#include "components/QZLDBGrid.h"
#include "genew/datamodule/SentenciasSQL.h"
#include "genew/framework/Proveedores.h"
#include "genew/framework/ServiciosVentanas.h"
#include "platform/core/Seam.h"
#include "platform/core/Variant.h"
#include "production/TfPRODTRAB.h"
#include "components/QZLTable.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/helpers/Valores.h"
#include "genew/framework/Mensajes.h"
#include "genew/framework/TfGENEINIC.h"
#include "platform/core/TDateTime.h"
#include "platform/data/DBGrid.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"

#include <QAction>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

// Points to the window created last. The destructor clears it only if it still points to the
// window being destroyed, so a newer one keeps its pointer.
TfPRIMBONO* fPRIMBONO = nullptr;

namespace {
// ValidarBono compares the row with these same literals and ValoresPorDefecto starts a bono with
// the first one, so a text changed here has to change in both.
const QStringList kTiposTrabajo = {QStringLiteral("A Prima"), QStringLiteral("A No Control"),
                                   QStringLiteral("Parada Imputable"), QStringLiteral("Parada No Imputable")};
}

TfPRIMBONO::TfPRIMBONO(QWidget* parent) : TfMantenimientoStd(parent)
{
    setObjectName(QStringLiteral("fPRIMBONO"));
    fPRIMBONO = this;
    // Each entry gives heading, field, width and pick list; an empty list leaves the column
    // without fixed values. The unit's list ends with an empty entry, which matches the blank unit
    // that ValidarBono writes for stops.
    Construir(QStringLiteral("Introducción de Bonos"), QStringLiteral("BONO"),
              {{QStringLiteral("N.Bono"), QStringLiteral("NumeroBono"), 70, {}},
               {QStringLiteral("Operario"), QStringLiteral("CodigoOperario"), 60, {}},
               {QStringLiteral("Fecha"), QStringLiteral("Fecha"), 75, {}},
               {QStringLiteral("Hora"), QStringLiteral("Hora"), 60, {}},
               {QStringLiteral("F.Final"), QStringLiteral("FechaFinal"), 75, {}},
               {QStringLiteral("H.Final"), QStringLiteral("HoraFinal"), 60, {}},
               {QStringLiteral("Cantidad"), QStringLiteral("Cantidad"), 60, {}},
               {QStringLiteral("Tiempo"), QStringLiteral("Tiempo"), 55, {}},
               {QStringLiteral("T.Previsto"), QStringLiteral("TiempoPrevisto"), 65, {}},
               {QStringLiteral("Ud.Tiempo"), QStringLiteral("UnidadTiempo"), 65,
                {QStringLiteral("P/Hora"), QStringLiteral("Horas"), QString()}},
               {QStringLiteral("Tipo Trabajo"), QStringLiteral("TipoTrabajo"), 110, kTiposTrabajo},
               {QStringLiteral("Actividad"), QStringLiteral("Actividad"), 60, {}},
               {QStringLiteral("Puntos"), QStringLiteral("Puntos"), 55, {}},
               {QStringLiteral("Importe"), QStringLiteral("Importe"), 65, {}},
               {QStringLiteral("Tpo.Acum"), QStringLiteral("TiempoAcumulado"), 65, {}},
               {QStringLiteral("Act.Móvil"), QStringLiteral("ActividadMovil"), 60, {}},
               {QStringLiteral("Ptos.Acum"), QStringLiteral("PuntosAcumulados"), 65, {}},
               {QStringLiteral("Imp.Acum"), QStringLiteral("ImporteAcumulado"), 65, {}},
               {QStringLiteral("OF"), QStringLiteral("NumeroOrden"), 60, {}},
               {QStringLiteral("N.Sec"), QStringLiteral("NumeroSecuencia"), 45, {}},
               {QStringLiteral("Proceso"), QStringLiteral("CodigoProceso"), 60, {}},
               {QStringLiteral("Incidencia"), QStringLiteral("CodigoIncidencia"), 60, {}}});
    // The last four grid columns and the four labels read calculated fields, so these are created
    // before the tables are opened further down.
    CrearCamposCalculados();
    CrearControles();
    CampoClave = QStringLiteral("NumeroBono");
    // DBGrid1DblClick and Buscar1Click both hand this number, as text, to the record search.
    IndiceBusqueda = 0;
    // The display formats go with every opening of the table: "Refrescar"
    // and a filter reopen it with fields of their own. An opening that finds
    // no bono moves to no row: the labels below the grid are emptied here.
    Table1->AfterOpen = [this](TDataSet*) {
        FormatosVisualizacion();
        MostrarDescripciones();
    };
    // AfterOpen is already in place here, so an opening made by this call gets its formats and
    // labels.
    if (fGENEINIC)
        fGENEINIC->AbrirTablasForm(this);
    // The table can still be closed at this point, for instance when there is no fGENEINIC; index
    // and formats are then left alone. Setting the formats again after the index change just
    // assigns the same strings.
    if (Table1->Active()) {
        Table1->SetIndexName(TModuloDatos::IndexNameReal(Table1, QStringLiteral("Clave2")));
        FormatosVisualizacion();
    }
    // The user's own layout of the grid (order and widths), when there is one.
    if (ModuloDatos && DBGrid1)
        ModuloDatos->AplicarConfiguracionGrid(objectName(), DBGrid1);
    ActivarModoEdicion();
    MostrarDescripciones();
    pbSalir->setFocus();
}

// Qt sends this event each time the window is shown, but the sizing is done once, so a size the
// user gives it later survives hiding and showing.
void TfPRIMBONO::showEvent(QShowEvent* e)
{
    TfMantenimientoStd::showEvent(e);
    // The standard size, once the window stands in its frame: left to its
    // layout the grid would show a handful of rows, not a working day's bonos.
    if (!FDimensionada && fGENEINIC) {
        // Set before the call, so that a show event arriving during the resizing does not start it
        // again.
        FDimensionada = true;
        fGENEINIC->SetFormDimensionStd(this, QString());
    }
}

// Finds each field by name and casts it to the class that has a DisplayFormat. A field that is
// absent or of another type gives a null pointer and is passed over.
void TfPRIMBONO::FormatosVisualizacion()
{
    // In this format nn stands for the minutes, since mm belongs to the month.
    for (const char* campo : {"Hora", "HoraFinal"})
        if (auto* f = qobject_cast<TDateTimeField*>(Table1->FindField(QString::fromLatin1(campo))))
            f->DisplayFormat = QStringLiteral("hh:nn:ss");
    for (const char* campo : {"Importe", "ImporteAcumulado"})
        if (auto* f = qobject_cast<TNumericField*>(Table1->FindField(QString::fromLatin1(campo))))
            f->DisplayFormat = QStringLiteral("#,###.##");
}

// Builds the fields in code from a small table and attaches the two handlers that depend on them.
// A field added here also needs a value in Table1CalcFields.
void TfPRIMBONO::CrearCamposCalculados()
{
    const struct {
        const char* nombre;
        int tamano;  // 0: a whole number
    } calculados[] = {{"NumeroOrden", 0},     {"NumeroSecuencia", 0},  {"CodigoProceso", 8},
                      {"CodigoIncidencia", 0}, {"NombreOperario", 40},  {"DescripcionOrden", 40},
                      {"DescripcionProceso", 40}, {"DescripcionIncidencia", 40}};
    for (const auto& c : calculados) {
        TField* f = nullptr;
        // A size above zero makes a text field of that length, and zero an integer field:
        // CodigoProceso with 8 holds 8 characters, NumeroOrden with 0 holds a number.
        if (c.tamano > 0) {
            auto* t = new TStringField(Table1);
            t->SetSize(c.tamano);
            f = t;
        } else {
            f = new TIntegerField(Table1);
        }
        f->setObjectName(QStringLiteral("Table1") + QLatin1String(c.nombre));
        f->SetFieldName(QLatin1String(c.nombre));
        // A calculated field is not read from the database table; its value comes from
        // OnCalcFields, set below.
        f->SetFieldKind(fkCalculated);
        f->SetDataSet(Table1);
    }
    Table1->OnCalcFields = [this](TDataSet* d) { Table1CalcFields(d); };
    // Moving to another row refreshes the labels; an opening without rows is covered by AfterOpen
    // in the constructor.
    Table1->AfterScroll = [this](TDataSet*) { Table1AfterScroll(); };
}

// Puts the buttons above the grid and the descriptions below it, then builds the popup menu. It
// works on the layout and grid that the base class has prepared, so it has to follow Construir.
void TfPRIMBONO::CrearControles()
{
    // The cast is not checked at run time: the window must already have a layout, and it must be a
    // QVBoxLayout.
    auto* raiz = static_cast<QVBoxLayout*>(layout());
    auto* botones = new QWidget(this);
    auto* fila = new QHBoxLayout(botones);
    fila->setContentsMargins(0, 0, 0, 0);
    auto boton = [&](const char* nombre, const QString& texto, const QString& ayuda) {
        auto* b = new QPushButton(texto, botones);
        b->setObjectName(QString::fromLatin1(nombre));
        b->setToolTip(ayuda);
        b->setFlat(true);
        // Without a focus policy a click leaves the keyboard focus where it was, for instance in
        // the grid.
        b->setFocusPolicy(Qt::NoFocus);
        fila->addWidget(b);
        return b;
    };
    pbAccederA_ParteTrabajo = boton("pbAccederA_ParteTrabajo", QStringLiteral("Parte de Trabajo"),
                                    QStringLiteral("Acceso al Parte de Trabajo relacionado"));
    pbNuevo_InsertarParadas = boton("pbNuevo_InsertarParadas", QStringLiteral("Paradas Automáticas"),
                                    QStringLiteral("Insertar paradas automáticas al Operario y Día indicados"));
    fila->addStretch();
    connect(pbAccederA_ParteTrabajo, &QPushButton::clicked, this, &TfPRIMBONO::pbAccederA_ParteTrabajoClick);
    connect(pbNuevo_InsertarParadas, &QPushButton::clicked, this, &TfPRIMBONO::pbNuevo_InsertarParadasClick);
    raiz->insertWidget(0, botones);

    auto* info = new QWidget(this);
    auto* rejilla = new QGridLayout(info);
    rejilla->setContentsMargins(4, 2, 4, 2);
    // Adds a caption and its value label as a pair, which takes two grid columns: columna 0 uses 0
    // and 1, columna 1 uses 2 and 3. The parameter fila is a row number here and hides the button
    // layout of the same name.
    auto etiqueta = [&](int fila, int columna, const QString& texto, const char* nombre) {
        rejilla->addWidget(new QLabel(texto, info), fila, columna * 2);
        auto* l = new QLabel(info);
        l->setObjectName(QString::fromLatin1(nombre));
        l->setMinimumWidth(200);
        rejilla->addWidget(l, fila, columna * 2 + 1);
        return l;
    };
    LabelNombreOperario = etiqueta(0, 0, QStringLiteral("Operario:"), "LabelNombreOperario");
    LabelDescripcionOrden = etiqueta(0, 1, QStringLiteral("OF:"), "LabelDescripcionOrden");
    LabelDescripcionIncidencia = etiqueta(1, 0, QStringLiteral("Incidencia:"), "LabelDescripcionIncidencia");
    LabelDescripcionProceso = etiqueta(1, 1, QStringLiteral("Proceso:"), "LabelDescripcionProceso");
    // Column 3 holds the values of the right-hand pair, so the order and process descriptions get
    // the spare width.
    rejilla->setColumnStretch(3, 1);
    // The grid's position is asked for after the buttons went in at index 0, so it already counts
    // them and the labels land directly below the grid.
    raiz->insertWidget(raiz->indexOf(DBGrid1) + 1, info);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    FiltrarRegistros2 = PopupMenu1->addAction(QStringLiteral("&Filtrar Registros..."), this,
                                              &TfMantenimientoStd::FiltrarRegistros1Click);
    // Makes one filter entry with its shortcut. All three share a single slot, which tells them
    // apart by the action it receives.
    auto porValor = [this](const char* nombre, const QString& texto, const QKeySequence& tecla) {
        QAction* a = PopupMenu1->addAction(texto);
        a->setObjectName(QString::fromLatin1(nombre));
        a->setShortcut(tecla);
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        // The action is added to the window as well as to the menu, because a shortcut with this
        // context works from the widgets that hold the action. In the menu alone the keys would
        // not answer while the focus is in the grid.
        addAction(a);
        // The action itself travels as Sender, so its object name has to stay as it is set above.
        connect(a, &QAction::triggered, this, [this, a] { FiltrarRegistrosporValorClick(a); });
        return a;
    };
    FiltrarRegistrosporValorIgualA = porValor("FiltrarRegistrosporValorIgualA",
                                              QStringLiteral("Filtrar Registros por Valor &Igual a..."),
                                              QKeySequence(Qt::CTRL | Qt::Key_I));
    FiltrarRegistrosporValorDesde = porValor("FiltrarRegistrosporValorDesde",
                                             QStringLiteral("Filtrar Registros por Valor &Desde..."),
                                             QKeySequence(Qt::CTRL | Qt::Key_D));
    FiltrarRegistrosporValorHasta = porValor("FiltrarRegistrosporValorHasta",
                                             QStringLiteral("Filtrar Registros por Valor &Hasta..."),
                                             QKeySequence(Qt::CTRL | Qt::Key_H));
    CancelarFiltros1 = PopupMenu1->addAction(QStringLiteral("&Cancelar Filtros"), this, &TfPRIMBONO::CancelarFiltros1Click);
    CancelarFiltros1->setObjectName(QStringLiteral("CancelarFiltros1"));
    RestaurarConfiguracionOriginalRejilla1 = PopupMenu1->addAction(
        QStringLiteral("&Restaurar Configuración Original Rejilla"), this,
        &TfPRIMBONO::RestaurarConfiguracionOriginalRejilla1Click);
    RestaurarConfiguracionOriginalRejilla1->setObjectName(QStringLiteral("RestaurarConfiguracionOriginalRejilla1"));
    TMenuEmergenteRejilla::Instalar(DBGrid1, PopupMenu1);
}

// Called by the dataset for each row it calculates, at a cost of two to five queries: operator and
// work part, then order, process and incidence where the part names them. A field that gets no
// value here shows nothing.
void TfPRIMBONO::Table1CalcFields(TDataSet* DataSet)
{
    auto f = [DataSet](const char* c) { return DataSet->FieldByName(QLatin1String(c)); };
    // Gives the first row of a query, or an empty list both when nothing matches and when the
    // query fails. Callers need one isEmpty test, and a database error does not escape into the
    // drawing of the grid.
    auto primero = [](const QString& sql, const QVariantList& valores) -> QVariantList {
        try {
            const db::Result r = bd::Filas(sql, valores);
            return r.rows.isEmpty() ? QVariantList() : r.rows[0];
        } catch (const std::exception& e) {
            // A lookup that fails leaves its field empty, and the log says why.
            bd::RegistrarFallo(sql, e);
            return {};
        }
    };
    const QVariantList operario = primero(QStringLiteral("SELECT Nombre FROM OPERARIO WHERE Codigo = ?"),
                                          {f("CodigoOperario")->AsInteger()});
    if (!operario.isEmpty())
        f("NombreOperario")->SetAsString(operario[0].toString());
    // The bono holds no reference to its part here; the two are matched by equal operator, date
    // and start time. Changing any of the three on the bono can therefore make its order and
    // process disappear from the row.
    const QVariantList parte = primero(
        QStringLiteral("SELECT NumeroOrden, NumeroSecuencia, CodigoProceso, CodigoIncidencia FROM PARTE "
                       "WHERE CodigoOperario = ? AND Fecha = ? AND Hora = ?"),
        {f("CodigoOperario")->AsInteger(), VarFromDateTime(f("Fecha")->AsDateTime()),
         VarFromDateTime(f("Hora")->AsDateTime())});
    // The operator's name is already set by now, so a bono without a part still shows it and
    // leaves the other fields empty.
    if (parte.isEmpty())
        return;
    const int orden = parte[0].toInt();
    // Trimming makes a code of blanks count as empty, so the test below skips its query.
    const QString proceso = parte[2].toString().trimmed();
    const int incidencia = parte[3].toInt();
    f("NumeroOrden")->SetAsInteger(orden);
    f("NumeroSecuencia")->SetAsInteger(parte[1].toInt());
    f("CodigoProceso")->SetAsString(proceso);
    f("CodigoIncidencia")->SetAsInteger(incidencia);
    // Copies the first column of a lookup into the field; a code without a record leaves the
    // description empty.
    auto descripcion = [&](const char* campo, const QString& sql, const QVariant& clave) {
        const QVariantList r = primero(sql, {clave});
        if (!r.isEmpty())
            f(campo)->SetAsString(r[0].toString());
    };
    // Zero means that the part has no order, and a null column also turns into zero through toInt,
    // so both skip the query. The incidence below follows the same rule.
    if (orden != 0)
        descripcion("DescripcionOrden", QStringLiteral("SELECT Descripcion FROM ORDEN WHERE Numero = ?"), orden);
    if (!proceso.isEmpty())
        descripcion("DescripcionProceso", QStringLiteral("SELECT Descripcion FROM PROCESO WHERE Codigo = ?"), proceso);
    if (incidencia != 0)
        descripcion("DescripcionIncidencia", QStringLiteral("SELECT Descripcion FROM INCIDENC WHERE Codigo = ?"),
                    incidencia);
}

// Copies the current row's calculated fields to the labels without any query of its own. With a
// closed or empty table the texts are blank, so the descriptions of an earlier row do not linger.
void TfPRIMBONO::MostrarDescripciones()
{
    const bool fila = Table1->Active() && !Table1->IsEmpty();
    auto texto = [&](const char* campo) { return fila ? Table1->FieldByName(QLatin1String(campo))->AsString() : QString(); };
    LabelNombreOperario->setText(texto("NombreOperario"));
    LabelDescripcionOrden->setText(texto("DescripcionOrden"));
    LabelDescripcionIncidencia->setText(texto("DescripcionIncidencia"));
    LabelDescripcionProceso->setText(texto("DescripcionProceso"));
}

// The table is refreshed only when fGENEINIC answers true; any other outcome leaves the rows on
// screen as they are.
void TfPRIMBONO::FiltrarRegistrosporValorClick(QObject* Sender)
{
    if (fGENEINIC && fGENEINIC->FiltrarRegistrosporValorClick(Sender, DBGrid1))
        Refrescar();
}

// Switches filtering off first, so the filter text is emptied while it no longer applies. An
// exception from the table ends the attempt without a message.
void TfPRIMBONO::CancelarFiltros1Click()
{
    try {
        Table1->SetFiltered(false);
        Table1->SetFilter(QString());
    } catch (const std::exception&) {
    }
}

void TfPRIMBONO::RestaurarConfiguracionOriginalRejilla1Click()
{
    // The object name is the key to the stored layout. The constructor loads with it and
    // closeEvent saves with it, so the three calls have to agree.
    if (ModuloDatos && DBGrid1)
        ModuloDatos->EliminarConfiguracionGrid(objectName(), DBGrid1);
}

void TfPRIMBONO::closeEvent(QCloseEvent* e)
{
    TfMantenimientoStd::closeEvent(e);
    // The base class has decided by now whether the window may close. A refused close stores
    // nothing, since the user goes on working with the grid.
    if (e->isAccepted() && ModuloDatos && DBGrid1)
        ModuloDatos->GuardarConfiguracionGrid(objectName(), DBGrid1);
}

// A double click puts the row into edit mode in any column; in the operator column it goes on to
// open the operator search and writes the chosen code.
void TfPRIMBONO::DBGrid1DblClick()
{
    if (!EnEdicion()) {
        try {
            Table1->Edit();
        } catch (const std::exception&) {
            // A row that cannot be edited ends the double click quietly, before any search opens.
            return;
        }
    }
    // The state is asked again because Edit can return without an exception and still leave the
    // table out of edit mode.
    if (!EnEdicion() || !DBGrid1 || DBGrid1->SelectedIndex() != ColumnaDe(QStringLiteral("CodigoOperario")))
        return;
    QVariant codigo;
    Seam<ServiciosRegistros>::get().BuscarDatos(QStringLiteral("OPERARIO"), QString::number(IndiceBusqueda), QString(),
                                                codigo);
    // The search may answer with one value or with a list whose first item is the code: a list of
    // 12 and a name gives 12. An empty list gives a null value, treated below like a search
    // without a choice.
    const QVariant primero = codigo.typeId() == QMetaType::QVariantList ? codigo.toList().value(0) : codigo;
    // When nothing was chosen, the operator already in the row stays.
    if (!primero.isNull() && !primero.toString().isEmpty())
        Table1->FieldByName(QStringLiteral("CodigoOperario"))->SetAsString(primero.toString());
}

void TfPRIMBONO::Buscar1Click()
{
    if (!Table1->Active())
        return;
    QVariant r;
    Seam<ServiciosRegistros>::get().BuscarDatos(QStringLiteral("BONO"), QString::number(IndiceBusqueda), QString(), r);
    // Takes the number from a single value or from the head of a list, as DBGrid1DblClick does
    // with the operator.
    const QVariant numero = r.typeId() == QMetaType::QVariantList ? r.toList().value(0) : r;
    if (numero.isNull() || numero.toString().isEmpty())
        return;
    try {
        // The number is turned into an integer to match the key. A bono that is not found and a
        // search that throws give the user the same message.
        if (!Table1->Locate(QStringLiteral("NumeroBono"), numero.toString().toInt()))
            MensajeAdvertencia(QStringLiteral("¡No ha sido posible encontrar el dato solicitado!"));
    } catch (const std::exception&) {
        MensajeAdvertencia(QStringLiteral("¡No ha sido posible encontrar el dato solicitado!"));
    }
}

// Without ModuloDatos or fGENEINIC there is no user to check, and the answer is no. The two
// buttons then return without opening their window.
bool TfPRIMBONO::Acceso(const QString& Programa) const
{
    return ModuloDatos && fGENEINIC && ModuloDatos->AccesoProgramaAutorizado(fGENEINIC->CodigoUsuarioActual, Programa);
}

// Opens the work parts window and asks it for the part with this row's operator, date and start
// time, the same match that Table1CalcFields makes. If the part is not found, the window just
// opened is closed again before the user is told.
void TfPRIMBONO::pbAccederA_ParteTrabajoClick()
{
    if (!Table1->Active() || Table1->IsEmpty() || !Acceso(QStringLiteral("Introducción de Partes de Trabajo")))
        return;
    auto campo = [this](const char* c) { return Table1->FieldByName(QLatin1String(c)); };
    QWidget* w = ServiciosVentanasPrograma().LlamarPrograma(QStringLiteral("fPRODTRAB"), QString());
    // The cast gives null when no window came back or when it is of another class, and both go on
    // to the failure path below.
    auto* partes = qobject_cast<TfPRODTRAB*>(w);
    if (partes && partes->LocalizarParte(campo("CodigoOperario")->AsInteger(), campo("Fecha")->AsDateTime(),
                                         campo("Hora")->AsDateTime()))
        return;
    if (w) {
        // Inside the main window the form sits in a QMdiSubWindow, and closing that frame takes
        // the form with it; closing the form alone would leave the frame. A form without such a
        // frame is closed directly.
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget()))
            sub->close();
        else
            w->close();
    }
    MensajeAdvertencia(QStringLiteral("¡No existe el Parte de Trabajo relacionado!"));
}

// Opens the automatic stops window with its range narrowed to this bono's operator and day. It
// only fills in the four limits; no stop is inserted from here.
void TfPRIMBONO::pbNuevo_InsertarParadasClick()
{
    if (!Table1->Active() || Table1->IsEmpty() || !Acceso(QStringLiteral("Acciones Especiales en Bonos de Primas")))
        return;
    // Both values are copied before the other window opens, so nothing that happens to this table
    // meanwhile can change them.
    const QString operario = Table1->FieldByName(QStringLiteral("CodigoOperario"))->AsString();
    const QString fecha = Table1->FieldByName(QStringLiteral("Fecha"))->AsString();
    QWidget* w = ServiciosVentanasPrograma().LlamarPrograma(QStringLiteral("fPRIMIPAR"), QString());
    if (auto* acciones = qobject_cast<TfPRIMIPAR*>(w)) {
        acciones->DesdeOperario->setText(operario);
        acciones->HastaOperario->setText(operario);
        acciones->DesdeFecha->setText(fecha);
        acciones->HastaFecha->setText(fecha);
    }
}

TfPRIMBONO::~TfPRIMBONO()
{
    if (fPRIMBONO == this)
        fPRIMBONO = nullptr;
}

// Gives a new bono the same start and end, today at the current time, so its elapsed time is zero
// until the user changes one of the four fields.
void TfPRIMBONO::ValoresPorDefecto(TDataSet* DataSet)
{
    const TDateTime hoy = Date();
    // TimeOf drops the date part. ValidarBono adds date and time together, so a time that still
    // carried its date would count the day twice.
    const TDateTime ahora = TimeOf(Now());
    DataSet->FieldByName(QStringLiteral("Fecha"))->SetAsDateTime(hoy);
    DataSet->FieldByName(QStringLiteral("FechaFinal"))->SetAsDateTime(hoy);
    DataSet->FieldByName(QStringLiteral("Hora"))->SetAsDateTime(ahora);
    DataSet->FieldByName(QStringLiteral("HoraFinal"))->SetAsDateTime(ahora);
    // Unit and work type have to be spelled as in their pick lists, because ValidarBono checks
    // them against those before the post.
    DataSet->FieldByName(QStringLiteral("UnidadTiempo"))->SetAsString(QStringLiteral("P/Hora"));
    DataSet->FieldByName(QStringLiteral("TipoTrabajo"))->SetAsString(QStringLiteral("A Prima"));
    // A null proposal leaves the number as it was, for the user to type.
    if (const QVariant numero = NumeroPropuesto(); !numero.isNull())
        DataSet->FieldByName(QStringLiteral("NumeroBono"))->SetValue(numero);
}

QVariant TfPRIMBONO::NumeroPropuesto()
{
    // Without ModuloDatos there is no counter, and the null answer tells ValoresPorDefecto to
    // propose nothing.
    return ModuloDatos ? QVariant(ModuloDatos->ContadorLinea(Table1)) : QVariant();
}

// Searches the columns anew at each call, because the user can move them and a saved layout may be
// in force, so a position cannot be kept. Case is ignored in the comparison.
int TfPRIMBONO::ColumnaDe(const QString& Campo) const
{
    for (int i = 0; DBGrid1 && i < DBGrid1->Columns().Count(); ++i)
        if (DBGrid1->Columns().Items(i)->FieldName.compare(Campo, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Tells whether a check belongs to this call: before a post it does, and otherwise only if the
// column being left shows the field. A field without a column gives -1, which cannot equal a
// column of 0 or more, so it is checked at the post alone.
bool TfPRIMBONO::Aplica(int Columna, const QString& Campo) const
{
    return Columna < 0 || (Columna >= 0 && Columna == ColumnaDe(Campo));
}

bool TfPRIMBONO::ValidacionDatosOK(int Columna) { return ValidarBono(Columna); }

// Besides checking, this writes Tiempo, Actividad and UnidadTiempo into the row. An unknown
// operator does not stop it: the derivations still run and false is returned at the end, while an
// end before the start returns at once.
bool TfPRIMBONO::ValidarBono(int Columna)
{
    // With the focus on the cancel button the row is let through, so a user who wants to drop a
    // bad row is not held in it by messages.
    if (!EnEdicion() || focusWidget() == pbCancelar)
        return true;
    bool ok = true;
    auto campo = [this](const char* nombre) { return Table1->FieldByName(QString::fromLatin1(nombre)); };

    if (Aplica(Columna, QStringLiteral("CodigoOperario"))) {
        // The key is passed as text closed by a semicolon, so operator 12 becomes "12;". Without
        // ModuloDatos the operator counts as not existing.
        const bool existe = ModuloDatos && ModuloDatos->ExisteRegistroSinTabla(
                                               QStringLiteral("OPERARIO"), campo("CodigoOperario")->AsString() + ';');
        if (!existe) {
            MensajeAdvertencia(QStringLiteral("¡ No existe el Operario !"));
            ok = false;
        }
    }

    // These four columns change the elapsed time. The test for 0 or more is needed because
    // ColumnaDe gives -1 for a field without a column, which would match the -1 of a post.
    const bool columnaTiempo = Columna >= 0 && (Columna == ColumnaDe(QStringLiteral("Fecha")) ||
                                                Columna == ColumnaDe(QStringLiteral("Hora")) ||
                                                Columna == ColumnaDe(QStringLiteral("FechaFinal")) ||
                                                Columna == ColumnaDe(QStringLiteral("HoraFinal")));
    // A date counts whole days and a time is a fraction of a day, so their sum is one instant:
    // 06:00 adds 0.25 to its date.
    const double inicio = campo("Fecha")->AsDateTime().value() + campo("Hora")->AsDateTime().value();
    const double fin = campo("FechaFinal")->AsDateTime().value() + campo("HoraFinal")->AsDateTime().value();
    // A bono that ends before it starts is refused when its end time is left
    // and at the post, not on leaving the end date: the end time still holds
    // the new row's clock time then, and the user is on the way to type it.
    // A zero end date is a bono without its end.
    const bool conFin = !campo("FechaFinal")->IsNull() && campo("FechaFinal")->AsDateTime().value() != 0
                        && !campo("HoraFinal")->IsNull();
    // Equal start and end are accepted. The test on ok spares the user a second message when the
    // operator was already refused.
    if (ok && conFin && fin < inicio && (Columna < 0 || Columna == ColumnaDe(QStringLiteral("HoraFinal")))) {
        MensajeAdvertencia(QStringLiteral("¡ La fecha y hora final no pueden ser anteriores a las de inicio !"));
        return false;
    }
    // Leaving a date or time column recalculates the time, replacing what was there. Before a post
    // it is filled only when it is zero, so a time typed by hand is kept.
    if (columnaTiempo || (Columna < 0 && campo("Tiempo")->AsFloat() == 0)) {
        // The difference is in days, so 24 turns it into hours: from 08:00 to 10:30 gives 2.5, and
        // ten minutes, 0.1667 hours, are stored as 0.17.
        double tiempo = RedondearDecimales((long double)(fin - inicio) * 24, 2);
        // The result is negative while the end is still to be typed, or when the end date is zero;
        // the time is then stored as 0.
        if (tiempo < 0)
            tiempo = 0;
        campo("Tiempo")->SetAsFloat(tiempo);
    }

    const QString tipo = campo("TipoTrabajo")->AsString();
    if (Columna < 0 || Columna == ColumnaDe(QStringLiteral("TipoTrabajo"))) {
        const bool enColumna = Columna >= 0;
        // Leaving the work type column replaces the activity with the one set for that type.
        // Before a post only a zero activity is filled, so one corrected by hand survives. "A
        // Prima" has no branch below and leaves the activity alone.
        if ((campo("Actividad")->AsFloat() == 0 || enColumna) && MDPrimas) {
            if (tipo == QLatin1String("A No Control"))
                campo("Actividad")->SetAsFloat(MDPrimas->ParametrosActANoControl());
            else if (tipo == QLatin1String("Parada Imputable"))
                campo("Actividad")->SetAsFloat(MDPrimas->ParametrosActParadaImputable());
            else if (tipo == QLatin1String("Parada No Imputable"))
                campo("Actividad")->SetAsFloat(MDPrimas->ParametrosActParadaNoImputable());
        }
    }

    // Stops are saved without a time unit. This has to come before the pick list check, which then
    // sees the blank value and not the unit the new row started with.
    if (Columna < 0 && (tipo == QLatin1String("Parada Imputable") || tipo == QLatin1String("Parada No Imputable")))
        campo("UnidadTiempo")->SetAsString(QString());

    // The first pick list that refuses its value ends the checks.
    for (const QString& f : {QStringLiteral("TipoTrabajo"), QStringLiteral("UnidadTiempo")}) {
        const int c = ColumnaDe(f);
        // A field that the grid does not show has no column to check and is passed over; when a
        // single column is left, only that one is looked at.
        if (c >= 0 && (Columna < 0 || Columna == c) && !ValorEnPickList(c)) {
            ok = false;
            break;
        }
    }
    return ok;
}
