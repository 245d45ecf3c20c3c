/*
 * Builds a record card for the OPERARIO table and keeps two things in step with the operator
 * shown: the analysis groups held in GRANTAB and the photograph. The constructor makes the boxes
 * and hangs handlers on the events of Table1 and GATablas; a change of record leads to
 * Table1AfterScroll, which narrows the groups and reloads the picture. A save goes from
 * GrabarDatos through Post to BeforePost, where the key or the category can stop it. Groups given
 * to an operator still being added are noted in m_gruposNuevos, so that cancelling can take them
 * away again.
 */
#include "bonus/TfPRESOPER.h"
#include "bonus/UsosDelRegistro.h"

#include "bonus/TMDPrimas.h"
#include "components/QZLDBGrid.h"
#include "components/QZLDatabase.h"
#include "components/QZLTable.h"
#include "genew/datamodule/ImpresionQR.h"
#include "genew/datamodule/SentenciasSQL.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/framework/Proveedores.h"
#include "genew/records/GruposAnalisis.h"
#include "platform/core/Interaction.h"
#include "platform/core/Seam.h"
#include "platform/data/DBGrid.h"
#include "genew/helpers/Ficheros.h"
#include "genew/framework/Mensajes.h"
#include "genew/framework/TfGENEINIC.h"
#include "payroll/TfRRHHCAOP.h"
#include "platform/core/Exceptions.h"
#include "platform/core/TDateTime.h"
#include "platform/data/DBControls.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Fields.h"

#include <QAction>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPixmap>
#include <QUrl>
#include <QFontMetrics>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <utility>

TfPRESOPER* fPRESOPER = nullptr;

TfPRESOPER::TfPRESOPER(QWidget* parent) : TfMantenimientoStd(parent)
{
    setObjectName(QStringLiteral("fPRESOPER"));
    fPRESOPER = this;
    // No grid columns are passed: the fields go into the boxes made below.
    Construir(QStringLiteral("Maestro de Operarios"), QStringLiteral("OPERARIO"), {});
    auto* ficha = new QWidget(this);
    auto* formulario = new QFormLayout(ficha);
    // Makes a box, adds it as a labelled row of the form and ties it to one field of DataSource1.
    // The label is read as UTF-8 because of its accents, the object and field names as Latin-1.
    auto edit = [&](const char* nombre, const char* etiqueta, const char* campo) {
        auto* e = new TDBEdit(ficha);
        e->setObjectName(QString::fromLatin1(nombre));
        formulario->addRow(QString::fromUtf8(etiqueta), e);
        e->SetDataSource(DataSource1);
        e->SetDataField(QString::fromLatin1(campo));
        return e;
    };
    EditCodigo = edit("EditCodigo", "Código", "Codigo");
    EditNombre = edit("EditNombre", "Nombre", "Nombre");
    EditCategoria = edit("EditCategoria", "Categoría", "CodigoCategoria");
    EditTarifa = edit("EditTarifa", "Tarifa", "TarifaHoraria");
    EditActividadMovil = edit("EditActividadMovil", "Actividad Móvil", "ActividadMovil");
    // Worked out from the bonos, never typed: shown as read-only and out of
    // the focus, so that a user typing by the labels is not one box behind.
    EditActividadMovil->SetReadOnly(true);
    TModuloDatos::CambiarEstadoDBEdit(EditActividadMovil, QStringLiteral("Desactivado"));
    EditNumeroTarjeta = edit("EditNumeroTarjeta", "Número Tarjeta", "NumeroTarjeta");
    EditCodigoUsuario = edit("EditCodigoUsuario", "Código Usuario", "CodigoUsuario");
    EditCalendario = edit("EditCalendario", "Calendario", "CodigoCalendario");
    // The boxes with the narrow fixed width. The list is kept because eventFilter looks a box up
    // in it to measure it again when its font or style changes.
    m_cajasNumero = {EditCodigo, EditCategoria, EditTarifa, EditActividadMovil, EditCalendario};
    for (QLineEdit* caja : std::as_const(m_cajasNumero)) {
        caja->installEventFilter(this);
        AjustarCajaNumero(caja);
    }
    pbCalendario_Operario = new QToolButton(ficha);
    pbCalendario_Operario->setObjectName(QStringLiteral("pbCalendario_Operario"));
    pbCalendario_Operario->setText(QStringLiteral("Acceso al Calendario del Operario"));
    pbCalendario_Operario->setToolTip(QStringLiteral("Acceso al Calendario del Operario"));
    connect(pbCalendario_Operario, &QToolButton::clicked, this, &TfPRESOPER::pbCalendario_OperarioClick);
    formulario->addRow(QString(), pbCalendario_Operario);
    // Only the program that keeps operator calendars opens them from here.
    // Run as the suite's MIRVOLT program, the window leaves the category,
    // calendar, card number and moving activity out of reach.
    pbCalendario_Operario->setEnabled(EsEjecutableActual(QStringLiteral("GOLMARS.EXE")));
    if (EsEjecutableActual(QStringLiteral("MIRVOLT.EXE")))
        for (QWidget* w : {static_cast<QWidget*>(EditCategoria), static_cast<QWidget*>(EditCalendario),
                           static_cast<QWidget*>(EditActividadMovil), static_cast<QWidget*>(EditNumeroTarjeta)}) {
            w->setEnabled(false);
            // The label is greyed along with its box; labelForField gives null for a row that has
            // none.
            if (QWidget* etiqueta = formulario->labelForField(w))
                etiqueta->setEnabled(false);
        }
    auto* superior = new QWidget(this);
    auto* fila = new QHBoxLayout(superior);
    fila->setContentsMargins(0, 0, 0, 0);
    fila->addWidget(ficha, 1);
    CrearFoto(superior);
    fila->addWidget(PanelFoto);
    // Relies on the window's layout being a QVBoxLayout, which static_cast does not check. The
    // card goes in at position 0 and the groups at 1, so both stand above what the layout already
    // held.
    static_cast<QVBoxLayout*>(layout())->insertWidget(0, superior, 1);
    // Must come before the next line, which needs DBGridGA, and before the handlers below, which
    // use GATablas.
    CrearGruposAnalisis(this);
    static_cast<QVBoxLayout*>(layout())->insertWidget(1, DBGridGA->parentWidget(), 1);

    CampoClave = QStringLiteral("Codigo");
    EditCategoria->installEventFilter(this);
    // Today's moving activity of every operator read: it follows the record
    // shown, also one reached by a new block of rows or none at all.
    auto* actividad = new TFloatField(Table1);
    actividad->setObjectName(QStringLiteral("Table1ActividadMovil"));
    actividad->SetFieldName(QStringLiteral("ActividadMovil"));
    actividad->SetFieldKind(fkCalculated);
    actividad->DisplayFormat = QStringLiteral("#,###.##");
    actividad->SetDataSet(Table1);
    // Without MDPrimas or without a code the field is left unset. Date() is read at each
    // calculation, so a window left open past midnight reckons with the new day from then on.
    Table1->OnCalcFields = [](TDataSet* d) {
        const TField* codigo = d->FindField(QStringLiteral("Codigo"));
        if (MDPrimas && codigo && !codigo->IsNull())
            d->FieldByName(QStringLiteral("ActividadMovil"))
                ->SetAsFloat(MDPrimas->ActividadMovilOperario(codigo->AsInteger(), Date()));
    };
    // The category is the one check of the record before a save.
    Table1->BeforePost = [this](TDataSet* d) {
        // The state is noted before the post, which takes the table out of edit or insert. Abort
        // raises EAbort, and GrabarDatos takes that as a stop with nothing more to report.
        EstadoAnterior = d->State();
        if (!ClaveValida() || !CategoriaValida())
            Abort();
    };
    Table1->AfterScroll = [this](TDataSet*) { Table1AfterScroll(); };
    // A new operator given up takes with it what was attached to it.
    Table1->BeforeCancel = [this](TDataSet* d) {
        // A group row still being typed is given up first, so that it is not left pending under an
        // operator that is going away.
        if (GATablas->Active() && (GATablas->State() == dsEdit || GATablas->State() == dsInsert))
            GATablas->Cancel();
        // Applies to a new operator whose code has been filled in and left. With the focus still
        // in the code box, or with no code, nothing is removed.
        if (d->State() == dsInsert && focusWidget() != EditCodigo &&
            !Table1->FieldByName(QStringLiteral("Codigo"))->AsString().isEmpty())
            EliminarAnadidosNuevo();
        m_gruposNuevos.clear();
    };
    // Cancelling brings back another record or the stored values, so the groups and the photograph
    // are read again.
    Table1->AfterCancel = [this](TDataSet*) { Table1AfterScroll(); };
    // Once the operator is stored its groups belong to it: the list is emptied so that a later
    // cancel cannot delete them. The range is then set again on the key as saved.
    Table1->AfterPost = [this](TDataSet* d) {
        m_gruposNuevos.clear();
        if (fGENEINIC)
            fGENEINIC->DataSetAfterPostStandard(d);
        RangoGruposAnalisis();
    };
    if (fGENEINIC)
        fGENEINIC->AbrirTablasForm(this);
    // The groups a new operator is given, so that giving it up takes only
    // those along.
    const TDataSetNotifyEvent antesGrabarGrupo = GATablas->BeforePost;
    GATablas->BeforePost = [this, antesGrabarGrupo](TDataSet* d) {
        // Has to be read before the post, since afterwards a row just inserted can no longer be
        // told from an edited one. It is true when both the group row and its operator are being
        // inserted.
        m_grupoNuevo = d->State() == dsInsert && Table1->State() == dsInsert;
        if (antesGrabarGrupo)
            antesGrabarGrupo(d);
    };
    const TDataSetNotifyEvent trasGrabarGrupo = GATablas->AfterPost;
    GATablas->AfterPost = [this, trasGrabarGrupo](TDataSet* d) {
        // Reads the flag and lowers it in one step. The key and group noted here are the values
        // EliminarAnadidosNuevo later deletes by.
        if (std::exchange(m_grupoNuevo, false))
            m_gruposNuevos.append({d->FieldByName(QStringLiteral("ClaveTabla"))->AsString(),
                                   d->FieldByName(QStringLiteral("GrupoAnalisis"))->AsString()});
        if (trasGrabarGrupo)
            trasGrabarGrupo(d);
    };
    // A First that reads the table's first rows anew, a filter that leaves
    // no operator: the record shown changes without a scroll.
    connect(DataSource1, &TDataSource::dataChanged, this, [this](TField* campo) {
        // A null field means that the record as a whole may have changed; a change in one named
        // field does not bring another operator.
        if (!campo)
            SeguirOperarioMostrado();
    });
    // Shows the groups and photograph of the record the window opens on, without waiting for a
    // scroll.
    Table1AfterScroll();
    ActivarModoEdicion();
    pbSalir->setFocus();
}

TfPRESOPER::~TfPRESOPER()
{
    // Cleared when it still points here, so that a window opened later keeps its own pointer.
    if (fPRESOPER == this)
        fPRESOPER = nullptr;
}

void TfPRESOPER::AjustarCajaNumero(QLineEdit* Caja)
{
    // Ten figures: a code, or a rate or an activity with its thousands dot
    // and two decimals; the margins are those the box's own size hint gives
    // its seventeen characters.
    const QFontMetrics fm = Caja->fontMetrics();
    // With an x 7 pixels wide and a size hint of 130, the margins are 130 - 17 * 7 = 11; with a
    // zero 8 pixels wide the box becomes 11 + 10 * 8 = 91.
    const int margenes = Caja->sizeHint().width() - 17 * fm.horizontalAdvance(QLatin1Char('x'));
    Caja->setFixedWidth(margenes + fm.horizontalAdvance(QString(10, QLatin1Char('0'))));
}

void TfPRESOPER::SeguirOperarioMostrado()
{
    // A record being typed keeps what it was given (its photograph, its
    // groups) until it is saved or given up.
    if (Table1->State() == dsEdit || Table1->State() == dsInsert)
        return;
    // An empty text stands for no operator, so a filter that leaves no rows also counts as a
    // change and clears what was shown for the last one.
    const QString operario = Table1->Active() && !Table1->IsEmpty() ? TextoClaveDocumentos() : QString();
    // The same key means nothing to reload. This matters because dataChanged also comes when the
    // operator is still the same one.
    if (operario != m_operarioSeguido)
        Table1AfterScroll();
}

void TfPRESOPER::ActivarModoEdicion()
{
    // Confirm and cancel are open during an edit and the remaining actions are closed, so no row
    // is deleted, added or searched for while one is half typed.
    const bool edicion = EnEdicion();
    pbConforme->setEnabled(edicion);
    pbCancelar->setEnabled(edicion);
    CancelarEdicion1->setEnabled(edicion);
    for (QWidget* w : {pbEliminar, pbAgregar, pbRefrescar})
        w->setEnabled(!edicion);
    for (QAction* a : {Eliminar1, Agregar1, EliminacionMultiple1, Buscar1, FiltrarRegistros1,
                       CopiarRegistrosaOtrasEmpresas1, DocumentacionElectronica1, Cerrar1})
        a->setEnabled(!edicion);
    // The code can be typed for a new operator alone: the groups and the photograph of a stored
    // one are kept under its key and would not follow a change.
    const bool nuevo = Table1->State() == dsInsert;
    EditCodigo->SetReadOnly(!nuevo);
    EditCodigo->setStyleSheet(nuevo ? QString() : QStringLiteral("QLineEdit { background: palette(button); }"));
}

void TfPRESOPER::EliminarAnadidosNuevo()
{
    // The code of a stored operator: what is kept under it is that
    // operator's, only the groups the new one was given go.
    const QString codigo = Table1->FieldByName(QStringLiteral("Codigo"))->AsString();
    // Taken as another operator's until the query says otherwise. If the query fails, the narrower
    // removal below is used, and a stored operator keeps what is its own.
    bool deOtro = true;
    try {
        deOtro = bd::Existe(QStringLiteral("SELECT Codigo FROM OPERARIO WHERE Codigo = ?"), {codigo.toInt()});
    } catch (const std::exception& e) {
        MensajeAdvertencia(ExceptionMessage(e));
    }
    if (!deOtro) {
        // The code is free in OPERARIO, so what is kept under it can belong to no other operator
        // and may go as a whole.
        Seam<ServiciosRegistros>::get().EliminarRegistrosAsociados(Table1);
        return;
    }
    for (const auto& [clave, grupo] : std::as_const(m_gruposNuevos)) {
        // Each deletion has its own try: one that fails is reported and the rest still go ahead.
        // If code 12 is already stored and the new operator was given one group under it, that
        // single row goes and the other groups of 12 stay.
        try {
            bd::Ejecutar(
                QStringLiteral("DELETE FROM GRANTAB WHERE NombreTabla = ? AND ClaveTabla = ? AND GrupoAnalisis = ?"),
                {QStringLiteral("OPERARIO"), clave, grupo});
        } catch (const std::exception& e) {
            MensajeAdvertencia(ExceptionMessage(e));
        }
    }
}

void TfPRESOPER::closeEvent(QCloseEvent* e)
{
    // A new operator nobody typed into is not one to keep.
    if (NuevoSinDatos())
        Table1->Cancel();
    TfMantenimientoStd::closeEvent(e);
}

void TfPRESOPER::AgregarClick()
{
    // Emptied first: groups left from an earlier new operator would otherwise be deleted if this
    // one were given up.
    m_gruposNuevos.clear();
    // Taken before the base class starts the new record, while the key is still that of the
    // operator shown.
    PosicionRegistroDuplicacion = TextoClave();
    EditCodigo->SetReadOnly(false);
    TfMantenimientoStd::AgregarClick();
    EditCodigo->setFocus();
}

bool TfPRESOPER::CampoClaveExit()
{
    if (!EnEdicion())
        return true;
    // Brings the typed text from the box into the field; without it the checks below would read
    // the value from before the typing.
    Table1->UpdateRecord();
    const TField* codigo = Table1->FieldByName(QStringLiteral("Codigo"));
    // A new operator stays the new operator until its code is typed (the
    // save asks for it): given up here, the operator shown before would take
    // the typing.
    if (codigo->AsString().isEmpty() && Table1->State() == dsInsert)
        return true;
    // The code of a stored operator has been emptied. The edit is given up, and as the table is
    // then out of edit, eventFilter does not pull the focus back despite the false.
    if (codigo->AsString().isEmpty()) {
        Table1->Cancel();
        return false;
    }
    if (!ClaveValida())
        return false;
    // Asked for a new record alone, since a stored operator would find itself. The key is closed
    // with a semicolon: code 12 is looked up as "12;".
    if (Table1->State() == dsInsert && ModuloDatos &&
        ModuloDatos->ExisteRegistro(Table1, codigo->AsString() + QLatin1Char(';'))) {
        MensajeAdvertencia(QStringLiteral("¡ Ya existe el registro !"));
        return false;
    }
    return true;
}

bool TfPRESOPER::eventFilter(QObject* o, QEvent* e)
{
    // Dragging and dropping on the panel, and the double click on the category, end here with
    // true. The font and focus events are acted upon and still go on to the base class.
    if (o == PanelFoto && e->type() == QEvent::DragEnter) {
        auto* d = static_cast<QDragEnterEvent*>(e);
        // Qt sends the drop only if the drag was accepted, so a drag without URLs ends here.
        if (d->mimeData()->hasUrls())
            d->acceptProposedAction();
        return true;
    }
    if (o == PanelFoto && e->type() == QEvent::Drop) {
        const QList<QUrl> urls = static_cast<QDropEvent*>(e)->mimeData()->urls();
        // Of several files dropped the first one counts, and an address that is not a local file
        // is passed over.
        if (!urls.isEmpty() && urls.first().isLocalFile())
            GuardarFoto(urls.first().toLocalFile());
        return true;
    }
    if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange)
        if (auto* caja = qobject_cast<QLineEdit*>(o); caja && m_cajasNumero.contains(caja))
            AjustarCajaNumero(caja);
    if (o == EditCategoria && e->type() == QEvent::MouseButtonDblClick) {
        // The focus has to be there first, because BuscarDatosDBEdit searches only when it finds
        // it on this box.
        EditCategoria->setFocus();
        BuscarDatosDBEdit();
        return true;
    }
    // Left out when the focus is on the cancel button: a code that fails the check could otherwise
    // not be given up without a warning and the focus jumping back.
    if (o == EditCodigo && e->type() == QEvent::FocusOut && focusWidget() != pbCancelar) {
        if (!CampoClaveExit() && EnEdicion())
            EditCodigo->setFocus();
    }
    return TfMantenimientoStd::eventFilter(o, e);
}

bool TfPRESOPER::CategoriaValida()
{
    // An empty category reads as 0 and passes, so the category is optional. Another number must be
    // in CATEGORI: 7 is looked up as "7;". Without ModuloDatos it cannot be looked up and is
    // refused.
    const int categoria = Table1->FieldByName(QStringLiteral("CodigoCategoria"))->AsInteger();
    if (categoria == 0 ||
        (ModuloDatos && ModuloDatos->ExisteRegistroSinTabla(QStringLiteral("CATEGORI"), QString::number(categoria) + ';')))
        return true;
    MensajeAdvertencia(QStringLiteral("¡No existe la Categoría ") + QString::number(categoria) + QStringLiteral("!"));
    return false;
}

void TfPRESOPER::GrabarDatos()
{
    // A stop from BeforePost arrives as EAbort and leaves the record in edit with its typing,
    // ready to be corrected. Another failure gives the changes up and tells the user.
    if (Table1->State() == dsEdit) {
        try {
            Table1->Post();
        } catch (const EAbort&) {
        } catch (const std::exception&) {
            Table1->Cancel();
            MensajeAdvertencia(QStringLiteral(
                "¡ Imposible modificar el registro. Es posible que esté siendo modificado por otro usuario. !"));
        }
    } else if (Table1->State() == dsInsert) {
        try {
            Table1->Post();
        } catch (const EAbort&) {
            // Returns so that the next new record is not started over the one just refused.
            return;
        } catch (const std::exception&) {
            Table1->Cancel();
            MensajeAdvertencia(QStringLiteral("¡ Este registro ya existe !"));
            return;
        }
        // After a new operator is saved the next one begins at once, so several can be typed in a
        // row.
        AgregarClick();
    }
}

void TfPRESOPER::pbCalendario_OperarioClick()
{
    if (!Table1->Active() || Table1->IsEmpty())
        return;
    const int calendario = Table1->FieldByName(QStringLiteral("CodigoCalendario"))->AsInteger();
    if (calendario == 0) {
        MensajeAdvertencia(QStringLiteral("¡El Operario no tiene Calendario asignado!"));
        return;
    }
    const int codigo = Table1->FieldByName(QStringLiteral("Codigo"))->AsInteger();
    // The calendars may know the operator by another code, which ModuloDatos works out; without it
    // the operator's own code serves.
    const int operario = ModuloDatos ? ModuloDatos->CodigoOperarioCalendarios(codigo) : codigo;
    const QDate hoy = QDate::currentDate();
    // Preset belongs to the class and not to a window, so it is filled before LlamarPrograma is
    // handed the function that creates one. Year and month come from a single reading of the date
    // and cannot disagree at midnight.
    TfRRHHCAOP::Preset = {operario, operario, hoy.year(), hoy.month(), calendario};
    QWidget* w = nullptr;
    TModuloDatos::LlamarPrograma([] { return static_cast<QWidget*>(new TfRRHHCAOP); }, w, QStringLiteral("fRRHHCAOP"),
                                 QStringLiteral("Create"));
}

// ------------------------------------------------------------ analysis groups

void TfPRESOPER::CrearGruposAnalisis(QWidget* Padre)
{
    GATablas = new TQZLTable(this);
    GATablas->setObjectName(QStringLiteral("GATablas"));
    GATablas->SetTableName(QStringLiteral("dbo.GRANTAB"));
    // These two are calculated, not stored in GRANTAB: OnCalcFields below looks them up in
    // GRANALIS by the row's group.
    for (const char* nombre : {"CategoriaGA", "DescripcionGA"}) {
        auto* f = new TStringField(GATablas);
        f->SetSize(40);
        f->setObjectName(QStringLiteral("GATablas") + QLatin1String(nombre));
        f->SetFieldName(QLatin1String(nombre));
        f->SetFieldKind(fkCalculated);
        f->SetDataSet(GATablas);
    }
    GATablas->OnCalcFields = [](TDataSet* d) {
        const QString grupo = d->FieldByName(QStringLiteral("GrupoAnalisis"))->AsString();
        if (grupo.isEmpty())
            return;
        // A group that is not found, or a query that fails, leaves both texts blank. The error is
        // swallowed because this runs row by row, and a message for each would block the grid.
        try {
            const db::Result r =
                bd::Filas(QStringLiteral("SELECT CategoriaGrupo, Descripcion FROM GRANALIS WHERE Codigo = ?"), {grupo});
            if (!r.rows.isEmpty()) {
                d->FieldByName(QStringLiteral("CategoriaGA"))->SetAsString(r.rows[0][0].toString());
                d->FieldByName(QStringLiteral("DescripcionGA"))->SetAsString(r.rows[0][1].toString());
            }
        } catch (const std::exception&) {
        }
    };
    // A new row takes the table name and key that RangoGruposAnalisis filters by; with others it
    // would fall outside the range and vanish from the grid. The cursor goes to the group column,
    // the one to be filled in.
    GATablas->OnNewRecord = [this](TDataSet* d) {
        d->FieldByName(QStringLiteral("NombreTabla"))->SetAsString(QStringLiteral("OPERARIO"));
        d->FieldByName(QStringLiteral("ClaveTabla"))->SetAsString(TextoClaveDocumentos(GrupoAdjuntos::GruposAnalisis));
        // The grid is made after the table, hence the check.
        if (DBGridGA)
            DBGridGA->SetSelectedIndex(0);
    };
    GATablas->Loaded();
    DSGATablas = new TDataSource(this);
    DSGATablas->setObjectName(QStringLiteral("DSGATablas"));
    DSGATablas->SetDataSet(GATablas);

    auto* panel = new QWidget(Padre);
    auto* v = new QVBoxLayout(panel);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(new QLabel(QStringLiteral("Grupos de Análisis"), panel));
    DBGridGA = new TDBGrid(panel);
    DBGridGA->setObjectName(QStringLiteral("DBGridGA"));
    DBGridGA->setToolTip(QStringLiteral("Pulsar FLECHA ABAJO para agregar registros aquí"));
    // With dgCancelOnExit a row added with the down arrow and left untouched is dropped when the
    // grid loses the focus, instead of being posted empty.
    DBGridGA->SetOptions(dgEditing | dgIndicator | dgColumnResize | dgColLines | dgRowLines | dgTabs | dgCancelOnExit);
    const struct {
        const char* titulo;
        const char* campo;
        int ancho;
    } columnas[] = {{"G.A.", "GrupoAnalisis", 58}, {"Categoría", "CategoriaGA", 83}, {"Descripción", "DescripcionGA", 220}};
    for (const auto& c : columnas) {
        TColumn* col = DBGridGA->Columns().Add();
        col->Title.Caption = QString::fromUtf8(c.titulo);
        col->FieldName = QLatin1String(c.campo);
        col->Width = c.ancho;
    }
    DBGridGA->Columns().Changed();
    DBGridGA->SetDataSource(DSGATablas);
    connect(DBGridGA, &QAbstractItemView::doubleClicked, this, &TfPRESOPER::DBGridGADblClick);
    v->addWidget(DBGridGA, 1);

    MenuGA = new QMenu(this);
    MenuGA->setObjectName(QStringLiteral("MenuGA"));
    SeleccionMultipleGA1 = MenuGA->addAction(QStringLiteral("&Selección Múltiple de GA (Desactivada)"), this,
                                             &TfPRESOPER::SeleccionMultipleGA1Click);
    CopiarGAs1 = MenuGA->addAction(QStringLiteral("Copiar GAs a otros Operarios"), this, &TfPRESOPER::CopiarGAs1Click);
    EliminarGAs1 = MenuGA->addAction(QStringLiteral("Eliminar GAs en Operarios"), this, &TfPRESOPER::EliminarGAs1Click);
    // Both start disabled to match m_seleccionMultiple, which starts false;
    // SeleccionMultipleGA1Click switches the three together.
    CopiarGAs1->setEnabled(false);
    EliminarGAs1->setEnabled(false);
    TMenuEmergenteRejilla::Instalar(DBGridGA, MenuGA);
}

void TfPRESOPER::RangoGruposAnalisis()
{
    if (!GATablas)
        return;
    const QString clave = TextoClaveDocumentos(GrupoAdjuntos::GruposAnalisis);
    try {
        if (!GATablas->Active())
            GATablas->Open();
        // Start and end are the same pair, so just the rows of this operator stay in view.
        GATablas->SetRange({QStringLiteral("OPERARIO"), clave}, {QStringLiteral("OPERARIO"), clave});
    } catch (const std::exception&) {
        // Without a company database the grid stays empty.
    }
}

void TfPRESOPER::SeleccionMultipleGA1Click()
{
    m_seleccionMultiple = !m_seleccionMultiple;
    SeleccionMultipleGA1->setText(m_seleccionMultiple ? QStringLiteral("Selección Múltiple de GA (Activada)")
                                                      : QStringLiteral("&Selección Múltiple de GA (Desactivada)"));
    DBGridGA->SetReadOnly(m_seleccionMultiple);
    TDBGridOptions o = DBGridGA->Options();
    // Marking several rows and editing exclude each other: each mode adds its own option and takes
    // the other's away, and the remaining options stay as they were.
    if (m_seleccionMultiple)
        o = (o | dgMultiSelect) & ~TDBGridOptions(dgEditing);
    else
        o = (o | dgEditing) & ~TDBGridOptions(dgMultiSelect);
    DBGridGA->SetOptions(o);
    CopiarGAs1->setEnabled(m_seleccionMultiple);
    EliminarGAs1->setEnabled(m_seleccionMultiple);
}

void TfPRESOPER::CopiarGAs1Click()
{
    if (m_seleccionMultiple)
        gruposanalisis::CopiarGAEnTabla(Table1, DBGridGA);
}

void TfPRESOPER::EliminarGAs1Click()
{
    if (!m_seleccionMultiple)
        return;
    gruposanalisis::EliminarGADeTabla(Table1, DBGridGA);
    // The range is set again so that the grid shows what the deletion left.
    RangoGruposAnalisis();
}

void TfPRESOPER::BuscarDatosDBEdit()
{
    if (!Table1->Active())
        return;
    if (!EnEdicion()) {
        try {
            // If the record cannot be put in edit the search is dropped without a message.
            Table1->Edit();
        } catch (const std::exception&) {
            return;
        }
    }
    if (!EnEdicion() || focusWidget() != EditCategoria)
        return;
    QVariant codigo;
    Seam<ServiciosRegistros>::get().BuscarDatos(QStringLiteral("CATEGORI"), QString(), QString(), codigo);
    // The search may answer with a list, whose first value is used, or with a single value. An
    // empty list gives a null QVariant, so the category then stays as it was.
    const QVariant primero = codigo.typeId() == QMetaType::QVariantList ? codigo.toList().value(0) : codigo;
    if (!primero.isNull() && !primero.toString().isEmpty())
        Table1->FieldByName(QStringLiteral("CodigoCategoria"))->SetAsString(primero.toString());
}

void TfPRESOPER::DBGridGADblClick()
{
    if (m_seleccionMultiple || !GATablas->Active())
        return;
    try {
        // On an empty grid the double click starts a new row, otherwise it opens the current one.
        // A row already being typed is left as it is.
        if (GATablas->State() != dsEdit && GATablas->State() != dsInsert) {
            if (GATablas->IsEmpty())
                GATablas->Append();
            else
                GATablas->Edit();
        }
    } catch (const std::exception&) {
        return;
    }
    // Column 0 holds the group's code; the other two are calculated and have nothing to search
    // for.
    if (DBGridGA->SelectedIndex() != 0)
        return;
    QVariant codigo;
    Seam<ServiciosRegistros>::get().BuscarDatos(
        QStringLiteral("GRANALIS"), QString(),
        QStringLiteral("CondicionSQL=") + gruposanalisis::FiltroGrupoAnalisis(QStringLiteral("Operario")), codigo);
    const QVariant primero = codigo.typeId() == QMetaType::QVariantList ? codigo.toList().value(0) : codigo;
    if (!primero.isNull() && !primero.toString().isEmpty())
        GATablas->FieldByName(QStringLiteral("GrupoAnalisis"))->SetAsString(primero.toString());
}

// ------------------------------------------------------------- photograph

void TfPRESOPER::CrearFoto(QWidget* Padre)
{
    PanelFoto = new QWidget(Padre);
    PanelFoto->setObjectName(QStringLiteral("PanelFoto"));
    auto* v = new QVBoxLayout(PanelFoto);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(new QLabel(QStringLiteral("Fotografía"), PanelFoto));
    Foto = new QLabel(PanelFoto);
    Foto->setObjectName(QStringLiteral("Foto"));
    Foto->setFixedSize(120, 150);
    // The picture is stretched to the fixed 120 by 150 pixels, whatever its own proportions.
    Foto->setScaledContents(true);
    Foto->setFrameShape(QFrame::Box);
    v->addWidget(Foto);
    v->addStretch();
    MenuFoto = new QMenu(this);
    MenuFoto->setObjectName(QStringLiteral("MenuFoto"));
    Examinar1 = MenuFoto->addAction(QStringLiteral("Examinar..."), this, &TfPRESOPER::Examinar1Click);
    BorrarImagen1 = MenuFoto->addAction(QStringLiteral("&Borrar la Imágen"), this, &TfPRESOPER::BorrarImagen1Click);
    PanelFoto->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(PanelFoto, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { MenuFoto->popup(PanelFoto->mapToGlobal(p)); });
    // Both lines are needed: without the first Qt sends no drag events to the panel, and the
    // filter is where they are handled.
    PanelFoto->setAcceptDrops(true);
    PanelFoto->installEventFilter(this);
}

void TfPRESOPER::CargarFoto()
{
    QImage imagen;
    // Read only while a record is being browsed. In the other cases the image stays null, and the
    // empty pixmap below wipes the photograph of the operator shown before.
    if (ModuloDatos && Table1->Active() && !Table1->IsEmpty() && Table1->State() == dsBrowse)
        ModuloDatos->GetFotoEnBLOBTAB(QStringLiteral("OPERARIO"), TextoClaveDocumentos(), QStringLiteral("Foto"), imagen);
    Foto->setPixmap(imagen.isNull() ? QPixmap() : QPixmap::fromImage(imagen));
}

void TfPRESOPER::GuardarFoto(const QString& Archivo)
{
    if (!ModuloDatos || !Table1->Active() || Table1->IsEmpty())
        return;
    // A new operator's photograph goes under its code: without one, or under
    // the code of a stored operator, it would land on another record.
    if (Table1->State() == dsInsert) {
        // The code just typed must be in the field before the checks read it. CampoClaveExit lets
        // an empty code pass on a new record, so ClaveValida is asked first.
        Table1->UpdateRecord();
        if (!ClaveValida() || !CampoClaveExit()) {
            EditCodigo->setFocus();
            return;
        }
    }
    QImage imagen;
    // The path is cut to 260 characters. The image goes in by pointer, and what the call leaves in
    // it is shown next; a null one empties the label.
    ModuloDatos->SetFotoEnBLOBTAB(QStringLiteral("OPERARIO"), TextoClaveDocumentos(), &imagen, Archivo.left(260));
    Foto->setPixmap(imagen.isNull() ? QPixmap() : QPixmap::fromImage(imagen));
}

void TfPRESOPER::Examinar1Click()
{
    FileRequest r;
    r.kind = FileRequest::Open;
    r.caption = QStringLiteral("Examinar archivos de imagen");
    r.filter = QStringLiteral("Archivos de Imagen (*.BMP *.JPG *.JPEG *.PNG *.bmp *.jpg *.jpeg *.png)");
    const QString archivo = Interaction().chooseFile(r);
    // A dialog closed without a choice must stop here, because an empty path is what
    // BorrarImagen1Click passes to remove the photograph.
    if (!archivo.isEmpty())
        GuardarFoto(archivo);
}

void TfPRESOPER::BorrarImagen1Click() { GuardarFoto(QString()); }

void TfPRESOPER::Table1AfterScroll()
{
    // Noted on each pass, so that a dataChanged for the same operator finds the key equal in
    // SeguirOperarioMostrado and loads nothing twice.
    m_operarioSeguido = Table1->Active() && !Table1->IsEmpty() ? TextoClaveDocumentos() : QString();
    RangoGruposAnalisis();
    CargarFoto();
}

QStringList TfPRESOPER::UsosDelRegistro()
{
    // With no code or no open connection there is nothing to ask, and the list comes back empty.
    const TField* codigo = Table1->FindField(QStringLiteral("Codigo"));
    if (!codigo || codigo->IsNull() || !fGENEINIC || !fGENEINIC->Database || !fGENEINIC->Database->Connected())
        return {};
    // Each pair is a table to be searched by CodigoOperario and the words that name it to the
    // user.
    static const UsoEnTabla usos[] = {{"BONO", "bonos"},         {"PARTE", "partes de trabajo"},
                                      {"MARCAJE", "marcajes"},   {"NOMINA", "nóminas"},
                                      {"CALENOPE", "calendario"}, {"INCCALOP", "incidencias de calendario"}};
    return UsosEnTablas(QStringLiteral("CodigoOperario"), codigo->AsInteger(), usos);
}
