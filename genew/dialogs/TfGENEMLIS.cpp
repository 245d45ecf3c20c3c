/*
 * Puts a temporary table on screen in a modal grid and closes with an accept or a cancel result.
 * The constructor takes over the opener's settings, makes the columns and hangs the window's rules
 * on the table's own events, so inserting and storing pass through them whichever control starts
 * them. ComprobarFila is the shared check: it runs when the user changes column, before a row is
 * stored and on accepting. showEvent finishes the layout and keeps a text copy of the rows, which
 * pbRestablecerClick later hands to CargarFilas to rebuild the table. Most lists that steer the
 * window are text lines cut at a separator.
 */
#include "genew/dialogs/TfGENEMLIS.h"

#include "components/QZLDBGrid.h"
#include "components/QZLDataSource.h"
#include "components/QZLTable.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/helpers/Letras.h"
#include "genew/helpers/TextosSQL.h"
#include "genew/helpers/Valores.h"
#include "genew/dialogs/EstiloLinea.h"
#include "genew/dialogs/ReglasCalculo.h"
#include "genew/framework/VentanasRegistro.h"
#include "genew/framework/Proveedores.h"
#include "genew/framework/Mensajes.h"
#include "genew/framework/TfGENEINIC.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Numbers.h"
#include "platform/core/TDateTime.h"
#include "platform/core/Variant.h"
#include "platform/data/DataSetModel.h"
#include "platform/data/Fields.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

// The opener's table must exist with its fields already defined, because the columns are made from
// its field list. It also needs a GENEMLISLinea field, which numbers the rows and is looked up by
// name.
TfGENEMLIS::TfGENEMLIS(TDialogoLista& d, QWidget* parent) : QDialog(parent), Temporal(d.Temporal)
{
    setObjectName(QStringLiteral("fGENEMLIS"));
    setWindowTitle(d.Titulo.isEmpty() ? QStringLiteral("Mantenimiento de Lista") : d.Titulo);
    // Each measure falls back on its own: a width of 0 with a height of 250 gives 600 x 250.
    resize(d.Geometria.Width ? d.Geometria.Width : 600, d.Geometria.Height ? d.Geometria.Height : 400);
    // A position of 0,0 counts as none given and leaves the placing of the window to the system.
    if (d.Geometria.Left || d.Geometria.Top)
        move(d.Geometria.Left, d.Geometria.Top);

    DataSource1 = new TQZLDataSource(this);
    DataSource1->setObjectName(QStringLiteral("DataSource1"));
    DataSource1->SetDataSet(Temporal);
    DataSource1->Loaded();
    DBGrid1 = new TQZLDBGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    DBGrid1->SetPopupMenu(PopupMenu1);
    PanelTotales = new QFrame(this);
    PanelTotales->setObjectName(QStringLiteral("PanelTotales"));
    LBTextoTotales = new QLabel(PanelTotales);
    LBTextoTotales->setAlignment(Qt::AlignRight | Qt::AlignTop);
    LBTotales = new QLabel(PanelTotales);
    LBTotales->setAlignment(Qt::AlignRight | Qt::AlignTop);
    auto* totales = new QHBoxLayout(PanelTotales);
    totales->setContentsMargins(0, 0, 0, 0);
    totales->addWidget(LBTextoTotales, 1);
    totales->addWidget(LBTotales);
    PanelControl = new QFrame(this);
    PanelControl->setObjectName(QStringLiteral("PanelControl"));
    pbAceptar = new QPushButton(QStringLiteral("&Aceptar"), PanelControl);
    pbAceptar->setObjectName(QStringLiteral("pbAceptar"));
    pbAceptar->setToolTip(QStringLiteral("Aceptar los datos actuales"));
    pbRestablecer = new QPushButton(QStringLiteral("&Restablecer"), PanelControl);
    pbRestablecer->setObjectName(QStringLiteral("pbRestablecer"));
    pbRestablecer->setToolTip(QStringLiteral("Restablecer los datos originales"));
    pbCancelar = new QPushButton(QStringLiteral("&Cancelar"), PanelControl);
    pbCancelar->setObjectName(QStringLiteral("pbCancelar"));
    pbCancelar->setToolTip(QStringLiteral("Abandonar sin asignar los datos"));
    auto* botones = new QHBoxLayout(PanelControl);
    botones->addStretch();
    botones->addWidget(pbAceptar);
    botones->addWidget(pbRestablecer);
    botones->addWidget(pbCancelar);
    botones->addStretch();
    auto* todo = new QVBoxLayout(this);
    todo->addWidget(DBGrid1, 1);
    todo->addWidget(PanelTotales);
    todo->addWidget(PanelControl);
    // The current column is checked first, then a row still being edited is stored, which runs the
    // check again through BeforePost. The window closes last, so a row whose storing throws keeps
    // it open.
    connect(pbAceptar, &QPushButton::clicked, this, [this] {
        if (ComprobarFila()) {
            if (Temporal->State() == dsEdit || Temporal->State() == dsInsert)
                Temporal->Post();
            done(mrOkDialogo);
        }
    });
    connect(pbCancelar, &QPushButton::clicked, this, [this] { done(mrCancelDialogo); });
    connect(pbRestablecer, &QPushButton::clicked, this, [this] { pbRestablecerClick(); });

    // What the opener hands over.
    TipoInterfaz = d.TipoInterfaz;
    // The lists are copied, so the window works on its own set while it is open.
    ListaReglasCalculo = d.ListaReglasCalculo;
    ListaTablasConexion = d.ListaTablasConexion;
    ListaCampos = d.ListaCampos;
    ListaValoresLimite = d.ListaValoresLimite;
    CamposTotalizadores = d.CamposTotalizadores;
    OpcionNoRedimensionarDBGrid = d.OpcionNoRedimensionarDBGrid;
    // In range mode each row stands for one entry of ListaCampos, found by its line number, so no
    // rows may be added there even if the opener allows it.
    PermitirInsercion = d.PermitirInsercion && !ModoRango();
    if (!d.CaptionAceptar.isEmpty())
        pbAceptar->setText(d.CaptionAceptar);
    // Null and empty differ here: a null hint keeps the default one, while an empty one that is
    // not null removes it.
    if (!d.HintAceptar.isNull())
        pbAceptar->setToolTip(d.HintAceptar);
    if (!d.HintCancelar.isNull())
        pbCancelar->setToolTip(d.HintCancelar);
    pbRestablecer->setVisible(!d.OcultarRestablecer);
    DBGrid1->SetReadOnly(d.SoloLectura);
    // The opener's choices are added to the options the grid already has; the result is set
    // further down, once the grid is loaded.
    int opciones = DBGrid1->Options();
    if (d.SeleccionFilas)
        opciones |= dgRowSelect;
    if (d.MultiSeleccion)
        opciones |= dgMultiSelect;
    // Every field gets a column in table order, also those to be hidden, which are only made
    // invisible. A field for which the opener gives no width gets -1.
    for (TField* f : Temporal->FieldList()) {
        TColumn* c = DBGrid1->Columns().Add();
        c->FieldName = f->FieldName();
        c->Title.Caption = TituloColumnaResultado(f->FieldName());
        c->Visible = !d.ColumnasOcultas.contains(f->FieldName());
        c->Width = d.AnchosColumna.value(f->FieldName(), -1);
    }
    DBGrid1->SetDataSource(DataSource1);
    DBGrid1->setItemDelegate(new TDelegadoEstiloLinea(DBGrid1));
    DBGrid1->Loaded();
    DBGrid1->SetOptions(opciones);
    DBGrid1->Columns().Changed();

    // PermitirInsercion is read at the moment of the insertion, not when the handler is set, which
    // lets CargarFilas open the way for its own rows.
    Temporal->BeforeInsert = [this](TDataSet*) {
        if (!PermitirInsercion)
            Abort();
    };
    Temporal->OnNewRecord = [this](TDataSet*) {
        if (!PermitirInsercion)
            Abort();
        // The new line number is the highest in use plus one, so gaps are not filled: rows 1, 2
        // and 5 give 6, and an empty table gives 1.
        int siguiente = 0;
        const TField* linea = Temporal->FieldByName(QStringLiteral("GENEMLISLinea"));
        for (int i = 0; i < Temporal->RecordCount(); ++i)
            siguiente = std::max(siguiente, Temporal->ValueAt(i, linea).toInt());
        Temporal->FieldByName(QStringLiteral("GENEMLISLinea"))->SetAsInteger(siguiente + 1);
    };
    // Covers the rows stored without the accept button; Abort keeps a row that fails its check
    // from being stored.
    Temporal->BeforePost = [this](TDataSet*) {
        if (!ComprobarFila())
            Abort();
    };
    Temporal->AfterDelete = [this](TDataSet*) { CalcularTotales(); };
    // Connected only after the grid has its data: a Qt view gets a new selection model whenever
    // its model is set, and a connection made earlier would stay with the old one.
    connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& a, const QModelIndex& b) { ColumnaCambiada(a, b); });
    connect(DBGrid1, &QAbstractItemView::doubleClicked, this, [this] { DBGrid1DblClick(); });
    if (!ModoRango()) {
        const struct {
            const char* nombre;
            const char* caption;
        } filtros[] = {{"FiltrarRegistrosporValorIgualA", "Filtrar Registros por Valor &Igual a..."},
                       {"FiltrarRegistrosporValorDesde", "Filtrar Registros por Valor &Desde..."},
                       {"FiltrarRegistrosporValorHasta", "Filtrar Registros por Valor &Hasta..."}};
        // The three items share one slot, which tells them apart by the object name, so these
        // names must stay as they are.
        for (const auto& f : filtros) {
            QAction* a = PopupMenu1->addAction(QString::fromUtf8(f.caption));
            a->setObjectName(QString::fromLatin1(f.nombre));
            connect(a, &QAction::triggered, this, [this, a] { FiltrarRegistrosporValorClick(a); });
        }
        PopupMenu1->addAction(QStringLiteral("&Filtrar Registros por Valores Desde-Hasta..."), this, [this] {
            QString campo;
            // When whole rows are selected no single cell tells which field is meant, so the user
            // picks it from a list that leaves out the line number. Otherwise the field name is
            // passed on empty.
            if (DBGrid1->Options() & dgRowSelect) {
                QStringList campos;
                for (int i = 0; i < DBGrid1->Columns().Count(); ++i)
                    if (TField* f = DBGrid1->Columns().Items(i)->Field(); f && f->FieldName() != QLatin1String("GENEMLISLinea"))
                        campos << f->FieldName();
                campo = fGENEINIC ? fGENEINIC->SeleccionOpciones(
                                        QStringLiteral("Titulo=Seleccione el campo\r\nFormato=0,0,400,0"), campos.join(QStringLiteral("\r\n")))
                                  : QString();
                // Nothing chosen, or no framework window to ask with, ends the action before a
                // filter is touched.
                if (campo.isEmpty())
                    return;
            }
            // Runs the "from" filter and then the "to" filter by passing a short-lived object that
            // carries the name of the matching menu item. The totals follow each half that is
            // applied, so they are right even if the second is given up.
            for (const char* nombre : {"FiltrarRegistrosporValorDesde", "FiltrarRegistrosporValorHasta"}) {
                QObject item;
                item.setObjectName(QString::fromLatin1(nombre));
                if (fGENEINIC && fGENEINIC->FiltrarRegistrosporValorClick(&item, DBGrid1, QStringLiteral("Campo=") + campo))
                    CalcularTotales();
            }
        });
        PopupMenu1->addAction(QStringLiteral("&Cancelar Filtros"), this, [this] {
            try {
                // The user's filter text goes first, then the table's filter and its switch. An
                // error in between is swallowed so that the totals are still worked out from the
                // rows then in view.
                Temporal->SetFiltroUsuario(QString());
                Temporal->SetFilter(QString());
                Temporal->SetFiltered(false);
            } catch (const std::exception&) {
            }
            CalcularTotales();
        });
        PopupMenu1->addAction(QStringLiteral("&Ver Detalle"), this, [this] { VerDetalle1Click(); })
            ->setObjectName(QStringLiteral("VerDetalle1"));
        PopupMenu1->addAction(QStringLiteral("Listado Programable..."), this, [this] { ListadoProgramable1Click(); })
            ->setObjectName(QStringLiteral("ListadoProgramable1"));
    }
    // The program's conventions (scaling, templates, standard keys, rights,
    // translation and look) once the window is built.
    if (fGENEINIC)
        fGENEINIC->ConfigurarForm(this);
}

TfGENEMLIS::~TfGENEMLIS()
{
    // The table outlives the window: its handlers must not call into it.
    Temporal->BeforeInsert = nullptr;
    Temporal->OnNewRecord = nullptr;
    Temporal->BeforePost = nullptr;
    Temporal->AfterDelete = nullptr;
    // The exception is held back because one that leaves a destructor ends the program.
    if (KeyPadActivado())
        try {
            fGENEINIC->DesactivarKeyPad();
        } catch (const std::exception&) {
        }
}

QString TfGENEMLIS::NombreColumnaActual() const
{
    const TField* f = DBGrid1->SelectedField();
    return f ? f->FieldName() : QString();
}

// Checks the column being left, not the one entered. A move to another row in the same column is
// not handled here; the check before storing covers it.
void TfGENEMLIS::ColumnaCambiada(const QModelIndex& actual, const QModelIndex& anterior)
{
    // There is no previous cell on the first selection. The flag is set while the selection is
    // being put back, because that move raises this same signal and would otherwise start a second
    // check.
    if (m_volviendo || !anterior.isValid() || actual.column() == anterior.column())
        return;
    const TField* f = DBGrid1->Model()->FieldAt(anterior.column());
    if (!f || ComprobarFila(f->FieldName()))
        return;
    // Back to the cell that failed its check.
    m_volviendo = true;
    DBGrid1->SetSelectedIndex(anterior.column());
    m_volviendo = false;
}

// Works in three steps: calculation rules, lookups, then the limits of range mode. It can change
// the row as well as judge it, and passes at once when no row is being edited or inserted.
bool TfGENEMLIS::ComprobarFila(const QString& Columna)
{
    if (Temporal->State() != dsEdit && Temporal->State() != dsInsert)
        return true;
    const QString columna = Columna.isEmpty() ? NombreColumnaActual() : Columna;
    // The rules run first so that the checks below see the values they leave behind.
    AplicarReglasCalculo(ListaReglasCalculo, Temporal, columna);
    TField* seleccionado = Temporal->FindField(columna);
    // A line is cut at ">" into table, field and an optional marker: "Articulos>Codigo>?" checks
    // the column Codigo against the table Articulos. The third part matters only to
    // DBGrid1DblClick.
    for (const QString& linea : ListaTablasConexion) {
        // A cell the user emptied is not looked up, also once the table has
        // given it its null default on the way to being stored.
        if (linea.section(QLatin1Char('>'), 1, 1) != columna || !seleccionado || seleccionado->AsString().isEmpty()
            || Temporal->RellenadoPorDefectoNulo(seleccionado))
            continue;
        // The value goes in as a key closed by ";", so 45 is looked for as "45;". With no data
        // module there is nothing to look in and the value passes.
        if (ModuloDatos &&
            !ModuloDatos->ExisteRegistroSinTabla(linea.section(QLatin1Char('>'), 0, 0), seleccionado->AsString() + ";",
                                                 QStringLiteral("ClaveParcial"))) {
            MensajeAdvertencia(QStringLiteral("¡No existe el registro!"));
            return false;
        }
    }
    if (!ModoRango() || (columna != QLatin1String("ValorDesde") && columna != QLatin1String("ValorHasta")))
        return true;
    TField* desde = Temporal->FieldByName(QStringLiteral("ValorDesde"));
    TField* hasta = Temporal->FieldByName(QStringLiteral("ValorHasta"));
    // Copies the lower limit over the upper one each time ValorDesde is checked in an edited row,
    // so a single value typed once becomes a full range: 10 gives 10 to 10. Rows that CargarFilas
    // puts back are in insert state and keep their own upper limit.
    if (columna == QLatin1String("ValorDesde") && Temporal->State() == dsEdit)
        hasta->SetAsString(desde->AsString());
    const QStringList def =
        ListaCampos.value(Temporal->FieldByName(QStringLiteral("GENEMLISLinea"))->AsInteger() - 1).split(QLatin1Char(','));
    const QString nombre = def.value(0).trimmed(), tipo = def.value(1).trimmed();
    // Text takes any value, and leaves before the step that clears both limits.
    if (tipo == QLatin1String("ftString"))
        return true;
    TField* celda = Temporal->FieldByName(columna);
    const QString valor = celda->AsString();
    // Emptying one limit empties the other too, which takes the field out of the range altogether.
    if (valor.isEmpty()) {
        desde->SetAsString(QStringLiteral(""));
        hasta->SetAsString(QStringLiteral(""));
        return true;
    }
    const QString descripcion = AbreviarTexto(columna, 1) + QLatin1Char(' ') + nombre;
    if (tipo == QLatin1String("ftInteger") || tipo.compare(QLatin1String("ftSmallInt"), Qt::CaseInsensitive) == 0)
        return ValidarEntero(valor, descripcion);
    // Dates and times share one type, so the field's name decides: "HoraInicio" is checked as a
    // time, "FechaAlta" as a date. The match is case-sensitive.
    if (tipo == QLatin1String("ftDateTime")) {
        if (nombre.contains(QLatin1String("Hora")))
            return ValidarHora(valor, descripcion);
        if (!ValidarFecha(valor, descripcion))
            return false;
        // Rewrites the accepted date in the standard form and drops any time typed with it. It has
        // to follow the check, since the conversion needs a valid date.
        celda->SetAsString(DateToStr(StrToDateTime(valor)));
        return true;
    }
    if (tipo == QLatin1String("ftFloat") || tipo == QLatin1String("ftBCD"))
        return ValidarNumero(valor, descripcion);
    return true;
}

// Adds up each listed column over all the rows the table counts, reading them by index. isHidden
// tells whether the panel was hidden on purpose, so the sums are also made while the window is
// still on its way to the screen.
void TfGENEMLIS::CalcularTotales()
{
    if (PanelTotales->isHidden() || CamposTotalizadores.isEmpty())
        return;
    // Fifteen pixels for each name: "Base;Cuota" has one separator, hence two lines and 30 pixels.
    PanelTotales->setFixedHeight((CamposTotalizadores.count(QLatin1Char(';')) + 1) * 15);
    QString textos, sumas;
    for (const QString& campo : CamposTotalizadores.split(QLatin1Char(';'))) {
        // An empty name ends the list instead of being skipped: "Base;;Cuota" totals only Base.
        if (campo.isEmpty())
            break;
        double suma = 0;
        const TField* f = Temporal->FindField(campo);
        // A field the table does not have shows a total of 0.00, and values that are not numbers
        // are left out of the sum.
        for (int i = 0; f && i < Temporal->RecordCount(); ++i) {
            bool ok = false;
            const double v = Temporal->ValueAt(i, f).toDouble(&ok);
            if (ok)
                suma += v;
        }
        // Both texts grow by one line for each field, which keeps every sum level with its caption
        // in the neighbouring label.
        textos += QStringLiteral("Total ") + SepararPalabras(campo) + QStringLiteral(": \n");
        sumas += FormatFloat(QStringLiteral("#,##0.00"), suma) + QStringLiteral("       \n");
    }
    LBTextoTotales->setText(textos);
    LBTotales->setText(sumas);
}

void TfGENEMLIS::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (KeyPadActivado()) {
        QFont f = DBGrid1->font();
        f.setPointSize(fGENEINIC->ScaleValue(14));
        DBGrid1->setFont(f);
    }
    if (DBGrid1->ReadOnly()) {
        QPalette p = DBGrid1->palette();
        p.setColor(QPalette::Base, QApplication::palette().color(QPalette::ToolTipBase));
        DBGrid1->setPalette(p);
    }
    if (ModoRango()) {
        PanelTotales->hide();
        DBGrid1->SetPopupMenu(nullptr);
    }
    // Has to come before CalcularTotales below, which does nothing while the panel is hidden.
    PanelTotales->setVisible(!ModoRango() && !CamposTotalizadores.isEmpty());
    // Each visible column is made as wide as its field's length in letters Z: a field 10
    // characters wide gets the width of ten. Without this option the data module sets the widths.
    if (OpcionNoRedimensionarDBGrid) {
        const QFontMetrics fm(DBGrid1->font());
        for (int i = 0; i < DBGrid1->Columns().Count(); ++i)
            if (TColumn* c = DBGrid1->Columns().Items(i); c->Visible && c->Field())
                c->Width = fm.horizontalAdvance(QString(AnchoVisualCampo(c->Field()), QLatin1Char('Z')));
        DBGrid1->Columns().Changed();
    } else if (ModuloDatos) {
        ModuloDatos->RedimensionarDBGrid(DBGrid1);
    }
    // Decimal fields take the number template tied to their name; those without one keep their
    // format.
    for (TField* f : Temporal->FieldList())
        if (auto* n = dynamic_cast<TFloatField*>(f); n && fGENEINIC)
            if (const QString plantilla = TfGENEINIC::ReasignaPlantilla(f->FieldName()); !plantilla.isEmpty())
                n->DisplayFormat = plantilla;
    // The layout as set up here is put back once the look and the totals
    // have had their say.
    const QString configuracion = TModuloDatos::GetConfiguracionGrid(DBGrid1);
    // Keeps each row as text in field order, for example "1|Tornillo|5|". CargarFilas reads the
    // parts back by position, so both must go through the same field list.
    m_datosOriginales.clear();
    for (Temporal->First(); !Temporal->Eof(); Temporal->Next()) {
        QString fila;
        for (TField* f : Temporal->FieldList())
            fila += f->AsString() + QLatin1Char('|');
        m_datosOriginales << fila;
    }
    // The walk above ends past the last row, so the cursor is brought back to the first.
    Temporal->First();
    if (fGENEINIC)
        fGENEINIC->ConfigurarAspecto(this);
    pbAceptar->setFocus();
    CalcularTotales();
    TModuloDatos::SetConfiguracionGrid(DBGrid1, configuracion);
    if (fGENEINIC)
        fGENEINIC->SetInternacionalizacion(this, QString());
}

// True only when the framework window exists, which is why callers use fGENEINIC after it without
// a check of their own.
bool TfGENEMLIS::KeyPadActivado()
{
    return fGENEINIC && fGENEINIC->ModoTactil == QLatin1String("SI");
}

// Acts on memo fields only; on other cells the menu item does nothing.
void TfGENEMLIS::VerDetalle1Click()
{
    TField* f = DBGrid1->SelectedField();
    if (!f || !(f->DataType() == ftMemo || f->DataType() == ftFmtMemo || f->DataType() == ftWideMemo))
        return;
    Seam<ServiciosRegistros>::get().MostrarDetalle(
        f->AsString(), QStringLiteral("Detalle del campo ") + SepararPalabras(f->FieldName()), QString());
}

void TfGENEMLIS::ListadoProgramable1Click()
{
    Seam<VentanasRegistro>::get().ListadoProgramableDataSet(Temporal, QStringLiteral("fGENEMLIS"), windowTitle());
}

// Empties the table and rebuilds it from text rows through the normal insert and store steps, so
// the window's handlers run for each row. The grid is cut off from the table meanwhile and does
// not follow every step.
void TfGENEMLIS::CargarFilas(const QStringList& filas)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (fGENEINIC)
        fGENEINIC->MensajeProgreso(QStringLiteral("ON"), QStringLiteral("Carga de datos"), QStringLiteral("Cargando..."));
    // Without this the insert handlers would abort each row wherever insertion is denied, as in
    // range mode.
    PermitirInsercion = true;
    Temporal->DisableControls();
    try {
        Temporal->EmptyTable();
        Temporal->Close();
        Temporal->Open();
    } catch (const std::exception&) {
    }
    for (int i = 0; i < filas.size(); ++i) {
        if (fGENEINIC)
            fGENEINIC->MensajeProgreso(QString(), QString(), QStringLiteral("Cargando...%1/%2").arg(i + 1).arg(filas.size()));
        const QStringList items = filas[i].split(QLatin1Char('|'));
        try {
            // OnNewRecord gives the row a fresh line number here, which the loop below replaces
            // with the stored one.
            Temporal->Append();
            const QList<TField*> campos = Temporal->FieldList();
            for (int k = 0; k < campos.size(); ++k) {
                // Read-only fields are opened for the moment of writing, so that their stored text
                // can go back too.
                const bool soloLectura = campos[k]->ReadOnly();
                campos[k]->SetReadOnly(false);
                // A row with too few parts fills the remaining fields with empty text. The empty
                // part after the closing "|" is never read, as the loop counts fields.
                campos[k]->SetAsString(items.value(k));
                campos[k]->SetReadOnly(soloLectura);
            }
            Temporal->Post();
        } catch (const std::exception&) {
            Temporal->Cancel();  // a row that fails is left out
        }
    }
    Temporal->EnableControls();
    PermitirInsercion = false;
    Temporal->First();
    CalcularTotales();
    if (fGENEINIC)
        fGENEINIC->MensajeProgreso(QStringLiteral("OFF"), QString(), QString());
    QApplication::restoreOverrideCursor();
}

void TfGENEMLIS::FiltrarRegistrosporValorClick(QObject* Sender)
{
    if (fGENEINIC && fGENEINIC->FiltrarRegistrosporValorClick(Sender, DBGrid1))
        CalcularTotales();
}

// Outside range mode the rows go back to what was shown at the start. In range mode the user
// chooses: "SI" puts in the limit values, any other answer still brings back the starting rows.
void TfGENEMLIS::pbRestablecerClick()
{
    QStringList filas = m_datosOriginales;
    if (ModoRango()) {
        QString respuesta;
        MensajeConfirmacion(QStringLiteral("¿Desea restablecer los datos a sus valores límite?"), QStringLiteral("NO"),
                            respuesta);
        if (respuesta == QLatin1String("SI")) {
            filas.clear();
            for (Temporal->First(); !Temporal->Eof(); Temporal->Next()) {
                const int linea = Temporal->FieldByName(QStringLiteral("GENEMLISLinea"))->AsInteger();
                filas << QString::number(linea) + QLatin1Char('|') +
                             Temporal->FieldByName(QStringLiteral("Campo"))->AsString() + QLatin1Char('|') +
                             ListaValoresLimite.value(linea - 1);
            }
        }
    }
    CargarFilas(filas);
}

void TfGENEMLIS::DBGrid1DblClick()
{
    // In a read-only grid a double click means choosing the row: it accepts at once, with no
    // check.
    if (DBGrid1->ReadOnly()) {
        done(mrOkDialogo);
        return;
    }
    QString campo = NombreColumnaActual();
    // In range mode the cell's column is just one of the limits, so the real field name comes from
    // the entry of ListaCampos for this line.
    if (ModoRango())
        campo = ListaCampos.value(Temporal->FieldByName(QStringLiteral("GENEMLISLinea"))->AsInteger() - 1)
                    .section(QLatin1Char(','), 0, 0)
                    .trimmed();
    TField* celda = DBGrid1->SelectedField();
    for (const QString& linea : ListaTablasConexion) {
        if (linea.section(QLatin1Char('>'), 1, 1) != campo || !celda)
            continue;
        const QString tabla = linea.section(QLatin1Char('>'), 0, 0);
        try {
            // The row goes into edit before the user is asked, so if it cannot be edited the
            // exception skips the choice.
            Temporal->Edit();
            // The "?" marker opens the search window for the table; without it the values are
            // offered in a simple list.
            if (linea.section(QLatin1Char('>'), 2, 2) == QLatin1String("?")) {
                QVariant r;
                Seam<ServiciosRegistros>::get().BuscarDatos(tabla, QString(), QString(), r);
                // The search answers with a list whose first value goes into the cell; a null
                // answer leaves the cell as it was.
                if (!r.isNull())
                    celda->SetAsString(VarToStr(r.toList().value(0)));
            } else if (ModuloDatos && fGENEINIC) {
                const QString opciones = ModuloDatos->ListaParaComboBox(tabla, campo, QString(), QString(), QString());
                const QString elegida = fGENEINIC->SeleccionOpciones(
                    QStringLiteral("Titulo=Selección de ") + SepararPalabras(campo) + QStringLiteral("\r\nModo=Normal"),
                    opciones);
                if (!elegida.isEmpty())
                    celda->SetAsString(elegida);
            }
        } catch (const std::exception&) {
        }
    }
}
