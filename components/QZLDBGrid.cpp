/*
 * Makes a grid drive its keyed table directly and lets any TDBGrid export its rows. Keys and
 * scroll bar actions become Prior, Next, First and Last on the table, with the base grid handling
 * what is left over. A menu object, child of the grid, adds the export and assistant items to
 * whichever pop-up menu is in use. Both items end in ExportarRejilla, which settles the file name
 * and format, walks the dataset from first to last row, and then puts table and position back. The
 * grid and its TQZLDataSource point at each other, so every change of source and the destructor
 * must undo the link.
 */
#include "components/QZLDBGrid.h"

#include "components/ExcelMasivo.h"
#include "components/QZLDataSource.h"
#include "components/QZLTable.h"
#include "platform/core/Desktop.h"
#include "platform/core/FormatSettings.h"
#include "platform/core/Interaction.h"
#include "platform/core/TDateTime.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSetModel.h"
#include "platform/data/DataSource.h"
#include "platform/data/Fields.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QUrl>

// This implementation gives no answer: it empties whatever text the caller passed in.
void PreguntarIA::Preguntar(const QString&, const QString&, QString& Respuesta) { Respuesta.clear(); }

namespace {

const QString kTablaActivada = QStringLiteral("La tabla o consulta debe estar activada previamente.");
const QString kSinColumnas = QStringLiteral("No hay columnas visibles para exportar.");

void Advertir(const QString& texto)
{
    Interaction().message({QStringLiteral("A"), QStringLiteral("Advertencia"), texto, QString(), QString()});
}

// Any reply other than "SI", an empty one included, counts as no.
bool Confirmar(const QString& texto)
{
    return Interaction().message({QStringLiteral("C"), QStringLiteral("Confirmar"), texto, QString(),
                                  QStringLiteral("SI")}) == QLatin1String("SI");
}

// The hourglass for a scope.
class CursorEspera {
public:
    CursorEspera() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~CursorEspera() { QApplication::restoreOverrideCursor(); }
    // A copy would restore the cursor twice for one setting, and Qt keeps override cursors as a
    // stack.
    CursorEspera(const CursorEspera&) = delete;
    CursorEspera& operator=(const CursorEspera&) = delete;
};

bool EsMemo(const TField* f)
{
    return f->DataType() == ftMemo || f->DataType() == ftFmtMemo || f->DataType() == ftWideMemo;
}

// Blob and picture columns are not exported; memos are (as text).
bool Exportable(const TField* f)
{
    // Null gives false, so a column's Field() can be passed unchecked.
    return f && !(f->IsBlob() && !EsMemo(f)) && f->DataType() != ftBytes && f->DataType() != ftVarBytes;
}

bool EsCampoHora(const TField* f)
{
    // The name test is case-sensitive: a date-time field "HoraInicio" is an hour field,
    // "horaInicio" is not.
    return f->DataType() == ftDateTime && f->FieldName().contains(QLatin1String("Hora"));
}

QString TextoMemo(const TField* f)
{
    QString t = f->AsString();
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.remove(QLatin1String("<ULTIMALINEA>"));
    return t;
}

// The text a column's cell is exported with (CSV, and the date and hour
// cells of a workbook).
QString TextoCelda(const TField* f)
{
    // The shapes written here are the ones the date and hour calls of TbcExcel parse; in another
    // shape the cells would end up as text.
    switch (f->DataType()) {
    case ftDateTime:
    case ftDate:
    case ftTime: {
        if (f->IsNull())
            return QString();
        const TDateTime v = f->AsDateTime();
        // Tested before the zero date, since midnight in an hour field is a real value and must
        // give "00:00:00".
        if (EsCampoHora(f) || f->DataType() == ftTime)
            return FormatDateTime(QStringLiteral("hh:nn:ss"), v);
        // A zero date stands for no date and leaves the cell empty.
        return double(v) == 0 ? QString() : FormatDateTime(QStringLiteral("dd/mm/yyyy"), v);
    }
    default:
        return EsMemo(f) ? TextoMemo(f) : f->DisplayText();
    }
}

QString ValorCSV(QString v)
{
    // Quotes are doubled and the whole value quoted, so 5" x becomes "5"" x". This branch comes
    // first because it also covers values that hold a separator or line break besides the quote.
    if (v.contains(QLatin1Char('"')))
        return QLatin1Char('"') + v.replace(QLatin1String("\""), QLatin1String("\"\"")) + QLatin1Char('"');
    // The semicolon separates columns and a line break ends a row, so a value with either needs
    // quotes: a;b becomes "a;b".
    if (v.contains(QLatin1Char(';')) || v.contains(QLatin1Char('\n')) || v.contains(QLatin1Char('\r')))
        return QLatin1Char('"') + v + QLatin1Char('"');
    return v;
}

// Writes one field into one cell, choosing the call by field type so that Excel gets real numbers
// and dates. Null numbers and empty dates write nothing and leave the cell blank.
void CeldaLibro(TbcExcel& libro, int fila, int col, const TField* f)
{
    switch (f->DataType()) {
    case ftDateTime:
    case ftDate:
    case ftTime: {
        const QString t = TextoCelda(f);
        if (t.isEmpty())
            return;
        if (EsCampoHora(f) || f->DataType() == ftTime)
            libro.AsignarValorCeldaHoraMasivo(fila, col, t);
        else
            libro.AsignarValorCeldaFechaMasivo(fila, col, t);
        return;
    }
    case ftFloat:
    case ftCurrency:
    case ftBCD:
        // The field's text uses the decimal separator of the format settings, but the writer
        // parses with a point: "12,5" must go as "12.5" or it would be stored as text.
        if (!f->IsNull())
            libro.AsignarValorCeldaDecimalMasivo(fila, col,
                                                 f->Text().replace(FormatSettings().DecimalSeparator, QLatin1Char('.')));
        return;
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftLargeint:
        if (!f->IsNull())
            libro.AsignarValorCeldaIntegerMasivo(fila, col, f->Text());
        return;
    default:
        libro.AsignarValorCeldaStringMasivo(fila, col, EsMemo(f) ? TextoMemo(f) : f->DisplayText());
    }
}

}  // namespace

TQZLDBGrid::TQZLDBGrid(QWidget* owner) : TDBGrid(owner)
{
    // Qt emits actionTriggered when the slider position has been adjusted but the value has not
    // yet changed. Setting the position back to the value therefore cancels the step.
    connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this, [this](int action) {
        QScrollBar* sb = verticalScrollBar();
        switch (action) {
        case QAbstractSlider::SliderSingleStepSub:
            // The table has already moved a row; letting the bar scroll as well would shift the
            // view a second time.
            if (Mensaje_VScroll(scLineUp, sb->value(), sb->minimum(), sb->maximum()))
                sb->setSliderPosition(sb->value());
            break;
        case QAbstractSlider::SliderSingleStepAdd:
            if (Mensaje_VScroll(scLineDown, sb->value(), sb->minimum(), sb->maximum()))
                sb->setSliderPosition(sb->value());
            break;
        // For page steps the result is ignored: the table moves one row and the bar still scrolls
        // its page.
        case QAbstractSlider::SliderPageStepSub:
            Mensaje_VScroll(scPageUp, sb->value(), sb->minimum(), sb->maximum());
            break;
        case QAbstractSlider::SliderPageStepAdd:
            Mensaje_VScroll(scPageDown, sb->value(), sb->minimum(), sb->maximum());
            break;
        default:
            break;
        }
    });
    // Dragging the thumb does nothing to the table until it is let go; then the place where it was
    // dropped decides.
    connect(verticalScrollBar(), &QAbstractSlider::sliderReleased, this, [this] {
        QScrollBar* sb = verticalScrollBar();
        Mensaje_VScroll(scPosition, sb->sliderPosition(), sb->minimum(), sb->maximum());
    });
    // A column dragged by its title moves the column itself.
    SetColumnsMovable(true);
}

TQZLDBGrid::~TQZLDBGrid()
{
    // The data source may outlive the grid and must not keep pointing at it. The link is cleared
    // only if it still names this grid, as another may have taken it over.
    if (auto* qs = qobject_cast<TQZLDataSource*>(m_source.data()); qs && qs->MyGrid() == this)
        qs->SetMyGrid(nullptr);
}

void TQZLDBGrid::Loaded()
{
    if (FUseCustomRowHeight)
        ApplyRowHeight();
    CrearMenuEmergente();
}

// Null when the dataset is not a TQZLTable; the callers here then leave the work to the base grid
// or do nothing.
TQZLTable* TQZLDBGrid::Tabla() const { return qobject_cast<TQZLTable*>(DataSet()); }

void TQZLDBGrid::CrearMenuEmergente() { TMenuEmergenteRejilla::Instalar(this, m_popup); }

// The installed menu goes before m_popup, since a grid given no menu may have had one created for
// it.
QMenu* TQZLDBGrid::PopupMenu() const
{
    const TMenuEmergenteRejilla* menu = TMenuEmergenteRejilla::De(this);
    return menu ? menu->Menu() : m_popup.data();
}

// Before the menu object exists the menu is just remembered, and CrearMenuEmergente passes it on
// later. Afterwards the items move to the new menu at once; with null the grid is left without a
// pop-up menu.
void TQZLDBGrid::SetPopupMenu(QMenu* menu)
{
    m_popup = menu;
    if (TMenuEmergenteRejilla::De(this))
        TMenuEmergenteRejilla::Instalar(this, menu);
}

// Null until the menu object has been installed.
QAction* TQZLDBGrid::ExportarAExcelAction() const
{
    const TMenuEmergenteRejilla* menu = TMenuEmergenteRejilla::De(this);
    return menu ? menu->Exportar() : nullptr;
}

QAction* TQZLDBGrid::PreguntarIAAction() const
{
    const TMenuEmergenteRejilla* menu = TMenuEmergenteRejilla::De(this);
    return menu ? menu->PreguntarIA() : nullptr;
}

// ------------------------------------------------------------ pop-up menu

TMenuEmergenteRejilla::TMenuEmergenteRejilla(TDBGrid* Rejilla) : QObject(Rejilla), m_rejilla(Rejilla)
{
    setObjectName(QStringLiteral("MenuEmergenteRejilla"));
    // The items live as long as the grid: they move with its menu.
    m_exportar = new QAction(QStringLiteral("Exportar a Excel"), this);
    m_preguntarIA = new QAction(QStringLiteral("Preguntar a la IA"), this);
    Habilitar();
    // Empty name and options mean the full dialogue: a name is proposed from the grid's object
    // name, with .xlsx as format.
    connect(m_exportar, &QAction::triggered, this, [this] { ExportarRejilla(*m_rejilla, QString(), QString()); });
    connect(m_preguntarIA, &QAction::triggered, this, [this] { PreguntarIARejilla(*m_rejilla); });
    Rejilla->setContextMenuPolicy(Qt::CustomContextMenu);
    // For scroll areas such as this one Qt gives the point in viewport coordinates, hence the
    // mapping through the viewport and not the grid.
    connect(Rejilla, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        if (m_menu)
            m_menu->popup(m_rejilla->viewport()->mapToGlobal(p));
    });
}

// Runs at construction and again each time the menu is about to show, because the dataset's state
// changes in between.
void TMenuEmergenteRejilla::Habilitar()
{
    // Both read the rows afresh (a keyed table is closed and opened whole
    // for it), which would throw away a row being typed.
    const TDataSet* ds = m_rejilla->DataSet();
    const bool tecleando = ds && (ds->State() == dsEdit || ds->State() == dsInsert);
    m_exportar->setEnabled(!tecleando);
    // There is nothing to ask without an assistant or with the data closed.
    m_preguntarIA->setEnabled(!tecleando && PuedePreguntarIARejilla(*m_rejilla));
}

// Finds the grid's menu object by its type among the direct children, so a grid nested deeper
// cannot lend its own. Null for a null grid or one without a menu object.
TMenuEmergenteRejilla* TMenuEmergenteRejilla::De(const TDBGrid* Rejilla)
{
    return Rejilla ? Rejilla->findChild<TMenuEmergenteRejilla*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

// Keeps one menu object per grid: the first call creates it, later ones hand the new menu to the
// existing one.
TMenuEmergenteRejilla* TMenuEmergenteRejilla::Instalar(TDBGrid* Rejilla, QMenu* Propio)
{
    if (!Rejilla)
        return nullptr;
    TMenuEmergenteRejilla* menu = De(Rejilla);
    if (!menu) {
        // A menu is created just on this first installation; a later call with null leaves the
        // grid without one.
        menu = new TMenuEmergenteRejilla(Rejilla);
        // A grid without a menu of the window's gets one of its own.
        if (!Propio)
            menu->m_menuPropio = Propio = new QMenu(Rejilla->parentWidget() ? Rejilla->parentWidget() : Rejilla);
    }
    menu->Asignar(Propio);
    return menu;
}

// Moves the two items from the menu in use to another. The old menu must lose items, separator and
// signal connection first, or it would go on offering them.
void TMenuEmergenteRejilla::Asignar(QMenu* Propio)
{
    if (m_menu == Propio)
        return;
    if (m_menu) {
        m_menu->removeAction(m_exportar);
        m_menu->removeAction(m_preguntarIA);
        if (m_separador)
            m_menu->removeAction(m_separador);
        disconnect(m_menu, &QMenu::aboutToShow, this, nullptr);
    }
    delete m_separador;
    // Only the menu created by Instalar is deleted here; one that came from the window belongs to
    // the window.
    if (m_menuPropio && m_menuPropio != Propio)
        delete m_menuPropio;
    m_menu = Propio;
    if (!m_menu)
        return;
    connect(m_menu, &QMenu::aboutToShow, this, [this] { Habilitar(); });
    // Must be read before the insertion, after which the menu is no longer empty.
    const bool teniaMenu = !m_menu->actions().isEmpty();
    // In an empty menu this is null, and Qt then appends. Otherwise the order becomes export,
    // assistant, separator, then the menu's earlier items.
    QAction* antes = m_menu->actions().value(0);
    m_menu->insertAction(antes, m_exportar);
    m_menu->insertAction(antes, m_preguntarIA);
    if (teniaMenu)
        m_separador = m_menu->insertSeparator(antes);
}

void TQZLDBGrid::SetDataSource(TDataSource* source)
{
    // The old source is released before m_source is overwritten, as this is the last place that
    // knows it.
    if (auto* anterior = qobject_cast<TQZLDataSource*>(m_source.data()); anterior && anterior->MyGrid() == this)
        anterior->SetMyGrid(nullptr);
    TDBGrid::SetDataSource(source);
    m_source = source;
    if (auto* nueva = qobject_cast<TQZLDataSource*>(source))
        nueva->SetMyGrid(this);
}

void TQZLDBGrid::SetOptions(TDBGridOptions options)
{
    // Read before the base class takes the new options; afterwards the old state is gone.
    const bool multiAntes = Options() & dgMultiSelect;
    TDBGrid::SetOptions(options);
    TQZLTable* t = Tabla();
    // Only turning multiple selection on over an open table needs the reopening below; turning it
    // off, or leaving it on, does not.
    if (!t || multiAntes || !(options & dgMultiSelect) || !t->Active())
        return;
    // The table now reads its whole result: reopen it where it stood, with
    // the columns as they were.
    const QString marca = t->BookMark();
    QList<bool> visibles;
    for (int i = 0; i < Columns().Count(); ++i)
        visibles << Columns().Items(i)->Visible;
    t->Close();
    t->Open();
    // Flags go back by position, and the double bound covers a column count that differs after
    // reopening.
    for (int i = 0; i < Columns().Count() && i < visibles.size(); ++i)
        Columns().Items(i)->Visible = visibles[i];
    Columns().Changed();
    t->SetBookMark(marca);
}

// Heights under 9 are ignored and the former one stays. While custom heights are off, the value is
// stored without touching the rows.
void TQZLDBGrid::SetCustomRowHeight(int value)
{
    if (value == FCustomRowHeight || value < 9)
        return;
    FCustomRowHeight = value;
    if (FUseCustomRowHeight)
        ApplyRowHeight();
}

void TQZLDBGrid::SetUseCustomRowHeight(bool value)
{
    FUseCustomRowHeight = value;
    ApplyRowHeight();
}

void TQZLDBGrid::ApplyRowHeight()
{
    QHeaderView* h = verticalHeader();
    if (FUseCustomRowHeight) {
        // The header's minimum is lowered first, as it would otherwise hold back a smaller height:
        // with a minimum of 20 and a height of 15 it becomes 15. It is never raised again here.
        h->setMinimumSectionSize(std::min(h->minimumSectionSize(), FCustomRowHeight));
        h->setSectionResizeMode(QHeaderView::Fixed);
        h->setDefaultSectionSize(FCustomRowHeight);
    } else {
        h->setSectionResizeMode(QHeaderView::Interactive);
        // Back to a height that follows the font: a font 16 pixels high gives rows of 20.
        h->setDefaultSectionSize(QFontMetrics(font()).height() + 4);
    }
    viewport()->update();
}

// A custom height is applied again at every showing; without one the header is left as it is.
void TQZLDBGrid::showEvent(QShowEvent* e)
{
    TDBGrid::showEvent(e);
    if (FUseCustomRowHeight)
        ApplyRowHeight();
}

// Moves the table before the base grid sees the key. A key accepted here does not reach the base
// class, which would otherwise act on it a second time.
void TQZLDBGrid::keyPressEvent(QKeyEvent* e)
{
    TQZLTable* t = Tabla();
    if (!t || !t->Active())
        return TDBGrid::keyPressEvent(e);
    // Control must be the sole modifier: Ctrl+Shift+End goes to the base grid.
    const bool ctrlSolo = e->modifiers() == Qt::ControlModifier;
    switch (e->key()) {
    // Page keys do both: the table moves one row, then the base grid handles its page.
    case Qt::Key_PageUp:
        t->Prior();
        return TDBGrid::keyPressEvent(e);
    case Qt::Key_PageDown:
        t->Next();
        return TDBGrid::keyPressEvent(e);
    case Qt::Key_Up: {
        // Read before Prior, which may change the state.
        const bool insertando = t->State() == dsInsert;
        t->Prior();
        // At the start of the table the base grid gets the key, and the extra Next for an
        // insertion is skipped.
        if (t->Bof())
            return TDBGrid::keyPressEvent(e);
        if (insertando)
            t->Next();
        e->accept();
        return;
    }
    case Qt::Key_Down:
        t->Next();
        if (t->Eof())
            return TDBGrid::keyPressEvent(e);
        e->accept();
        return;
    case Qt::Key_End:
        if (ctrlSolo) {
            t->Last();
            e->accept();
            return;
        }
        break;
    case Qt::Key_Home:
        if (ctrlSolo) {
            t->First();
            e->accept();
            return;
        }
        break;
    default:
        break;
    }
    TDBGrid::keyPressEvent(e);
}

// Turns a scroll action into a table move. True tells the caller the table has done the whole
// move, so a line step of the bar is cancelled; false leaves the bar its own scrolling.
bool TQZLDBGrid::Mensaje_VScroll(TScrollCode Code, int Pos, int Min, int Max)
{
    TQZLTable* t = Tabla();
    if (!t || !t->Active())
        return false;
    switch (Code) {
    case scLineUp:
        t->Prior();
        return true;
    case scLineDown:
        t->Next();
        return true;
    case scPageUp:
        t->Prior();
        return false;
    case scPageDown:
        t->Next();
        return false;
    case scPosition: {
        const double p = Pos, max = Max;
        // A thumb dropped near the bottom goes to the last row, with a lower threshold for short
        // bars. With Max 100 it takes a position above 70; with Max 15 position 10 is enough
        // (above 9), and with Max 9 position 5 (above 4.5).
        if (p > 0.7 * max || (max < 20 && p > 0.6 * max) || (max < 10 && p > 0.5 * max)) {
            t->Last();
            return true;
        }
        // The lowest tenth goes to the first row: up to 10 with Max 100. A bar with Max 0 lands
        // here too, since 0 is not above 0 in the test before.
        if (p <= std::max(double(Min), 0.1 * max)) {
            t->First();
            return true;
        }
        return false;
    }
    default:
        return false;
    }
}

void TQZLDBGrid::SetScrollPosicion()
{
    // Only the ends: in between, Qt's bar scrolls the rows themselves, and a
    // thumb put in the middle would hide the current row.
    TQZLTable* t = Tabla();
    if (!t || !t->Active())
        return;
    QScrollBar* sb = verticalScrollBar();
    // Bof is asked first, so when both ends are reported the thumb goes to the top. setValue does
    // not emit actionTriggered, so this does not come back as a table move.
    if (t->Bof())
        sb->setValue(sb->minimum());
    else if (t->Eof())
        sb->setValue(sb->maximum());
}

namespace {

// Writes titles and rows to the file, reading the dataset from start to end and leaving it there;
// the caller restores the position. `ok` is left untouched on an early return, so it must come in
// false.
void EscribirExportacion(TDBGrid& Rejilla, bool csv, const QString& archivo, bool sinDialogo, bool& ok)
{
    TDataSet* ds = Rejilla.DataSet();
    QList<TColumn*> columnas;
    for (int i = 0; i < Rejilla.Columns().Count(); ++i) {
        TColumn* c = Rejilla.Columns().Items(i);
        TField* f = c->Field();
        // Exportable refuses null, so every column kept has a field and later steps use Field()
        // without a check.
        if (c->Visible && Exportable(f))
            columnas << c;
    }
    auto titulo = [](TColumn* c) { return c->Title.Caption.isEmpty() ? c->Field()->DisplayLabel() : c->Title.Caption; };
    if (csv) {
        // The whole text is gathered before the file is opened, so an exception while reading rows
        // leaves an existing file as it was.
        QString texto;
        QStringList linea;
        for (TColumn* c : columnas)
            linea << ValorCSV(titulo(c));
        texto += linea.join(QLatin1Char(';')) + QLatin1String("\r\n");
        for (ds->First(); !ds->Eof(); ds->Next()) {
            linea.clear();
            for (TColumn* c : columnas)
                linea << ValorCSV(TextoCelda(c->Field()));
            texto += linea.join(QLatin1Char(';')) + QLatin1String("\r\n");
        }
        QFile f(archivo);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            if (!sinDialogo)
                Advertir(QStringLiteral("No ha sido posible crear el archivo. ") + f.errorString());
            return;
        }
        // The UTF-8 byte order mark lets Excel recognise the encoding; without it accented letters
        // may come out wrong.
        f.write("\xEF\xBB\xBF");
        f.write(texto.toUtf8());
        // Writes are buffered, so a full disk may show up no earlier than this flush.
        ok = f.flush();
        f.close();
        if (!ok && !sinDialogo)
            Advertir(QStringLiteral("No ha sido posible grabar el archivo. ") + f.errorString());
        return;
    }
    // If reading throws midway, the destructor closes this workbook, so a partly filled file may
    // remain.
    TbcExcel libro;
    QString msgError;
    if (!libro.CrearDocumentoMasivo(archivo, msgError)) {
        if (!sinDialogo)
            Advertir(QStringLiteral("No ha sido posible crear el archivo. ") + msgError);
        return;
    }
    libro.IniciarDatosColumnas();
    for (int i = 0; i < columnas.size(); ++i) {
        const int ancho = columnas[i]->Width > 0 ? columnas[i]->Width : Rejilla.columnWidth(i);
        // Pixels become characters at about 7 each, held between 8 and 255, Excel's widest column:
        // 140 pixels give 20, and 40 give 5, raised to 8.
        libro.AsignarAnchoColumnaMasivo(i + 1, std::clamp(ancho / 7, 8, 255));
    }
    libro.CerrarDatosColumnas();
    libro.IniciarDatosHoja();
    libro.IniciarFilaMasivo(1);
    for (int i = 0; i < columnas.size(); ++i)
        libro.AsignarValorCeldaStringMasivo(1, i + 1, titulo(columnas[i]));
    libro.CerrarFilaMasivo();
    // Row 1 holds the titles, so the first record goes to row 2. Rows only grow, as the writer's
    // constant memory mode requires.
    int fila = 1;
    for (ds->First(); !ds->Eof(); ds->Next()) {
        ++fila;
        libro.IniciarFilaMasivo(fila);
        for (int i = 0; i < columnas.size(); ++i)
            CeldaLibro(libro, fila, i + 1, columnas[i]->Field());
        libro.CerrarFilaMasivo();
    }
    libro.CerrarDatosHoja();
    ok = libro.CerrarDocumentoMasivo(msgError);
    if (!ok && !sinDialogo)
        Advertir(QStringLiteral("No ha sido posible grabar el archivo. ") + msgError);
}

}  // namespace

// Checks that there is something to export, settles name and format, writes the file and restores
// the dataset. Returns false on cancelling as well as on failure. With SINDIALOGO it shows no
// message, asks nothing and replaces an existing file.
bool ExportarRejilla(TDBGrid& Rejilla, const QString& NombreFichero, const QString& Opciones)
{
    TDataSet* ds = Rejilla.DataSource() ? Rejilla.DataSource()->DataSet() : nullptr;
    if (!ds)
        return false;
    // Upper case makes option names match in any spelling, such as the "SinDialogo" passed by
    // PreguntarIARejilla.
    const QString opciones = Opciones.toUpper();
    const bool sinDialogo = opciones.contains(QLatin1String("SINDIALOGO"));
    bool csv = opciones.contains(QLatin1String("FORMATOCSV"));
    if (!ds->Active()) {
        if (!sinDialogo)
            Advertir(kTablaActivada);
        return false;
    }
    // Looked for before the file dialog, so the user is not asked for a name when nothing can be
    // exported.
    bool hayColumnas = false;
    for (int i = 0; i < Rejilla.Columns().Count() && !hayColumnas; ++i) {
        TColumn* c = Rejilla.Columns().Items(i);
        TField* f = c->Field();
        hayColumnas = c->Visible && Exportable(f);
    }
    if (!hayColumnas) {
        if (!sinDialogo)
            Advertir(kSinColumnas);
        return false;
    }
    QString archivo = NombreFichero;
    if (!sinDialogo) {
        const QString base = NombreFichero.isEmpty() ? Rejilla.objectName() : NombreFichero;
        const QFileInfo fi(base);
        // "Ventas" is proposed as "Ventas.xlsx", without the "./" that QFileInfo would put before
        // it; "C:/datos/x.csv" keeps its folder and becomes "C:/datos/x.xlsx".
        const QString propuesto = (fi.path() == QLatin1String(".") && !base.startsWith(QLatin1String("."))
                                       ? fi.completeBaseName()
                                       : fi.path() + QLatin1Char('/') + fi.completeBaseName()) +
                                  (csv ? QStringLiteral(".csv") : QStringLiteral(".xlsx"));
        FileRequest req;
        req.kind = FileRequest::Save;
        req.caption = QStringLiteral("Introducir el Nombre del Fichero de exportación");
        req.directory = propuesto;
        req.filter = csv ? QStringLiteral("Archivos CSV (*.csv);;Archivos Excel (*.xlsx);;Todos los Archivos (*.*)")
                         : QStringLiteral("Archivos Excel (*.xlsx);;Archivos CSV (*.csv);;Todos los Archivos (*.*)");
        archivo = Interaction().chooseFile(req);
        if (archivo.isEmpty())
            return false;
    }
    const QFileInfo fi(archivo);
    // Reached without a dialog when no name was given, or when the name ends in a slash.
    if (fi.fileName().isEmpty())
        return false;
    // The extension overrides the format option: "x.csv" is written as CSV even without
    // FORMATOCSV. Another extension keeps name and chosen format, and a missing one is added, so
    // "datos" becomes "datos.xlsx".
    const QString ext = fi.suffix().toLower();
    if (ext == QLatin1String("csv"))
        csv = true;
    else if (ext == QLatin1String("xlsx"))
        csv = false;
    else if (ext.isEmpty())
        archivo += csv ? QStringLiteral(".csv") : QStringLiteral(".xlsx");
    // Asked after the extension is settled, since that is the file that would be replaced.
    if (!sinDialogo && QFileInfo::exists(archivo) &&
        !Confirmar(QStringLiteral("El archivo ya existe. Desea reemplazarlo?")))
        return false;

    bool ok = false;
    {
        // The block ends the hourglass before the closing question is asked.
        CursorEspera espera;
        auto* t = qobject_cast<TQZLTable*>(ds);
        // A table showing only a block of its rows is reopened whole, or the export would hold
        // just that block.
        const bool cambiarTabla = t && t->BloqueActual() != QLatin1String("100 PERCENT");
        QString marcaTabla;
        if (cambiarTabla) {
            // Two positions are kept: this one, taken before the reopening, serves to return to
            // the row in the block view; the dataset bookmark below belongs to the opening being
            // exported.
            marcaTabla = t->BookMark();
            t->Mostrar100Percent = true;
            t->Close();
            t->Open();
        }
        // Keeps the grid from following every row read. Each call needs its EnableControls, which
        // restaurar makes on both ways out.
        ds->DisableControls();
        TBookmark marca = ds->GetBookmark();
        auto restaurar = [&] {
            // The bookmark is used and freed before the table is closed below, and the flag is
            // lowered before Open so that the table comes back in blocks.
            if (!marca.isEmpty() && ds->BookmarkValid(marca))
                ds->GotoBookmark(marca);
            ds->FreeBookmark(marca);
            if (cambiarTabla) {
                t->Mostrar100Percent = false;
                t->Close();
                t->Open();
                t->SetBookMark(marcaTabla);
            }
            ds->EnableControls();
        };
        try {
            EscribirExportacion(Rejilla, csv, archivo, sinDialogo, ok);
        } catch (...) {
            // The table and controls must be put back before the exception goes on to the caller.
            restaurar();
            throw;
        }
        restaurar();
    }
    if (ok && !sinDialogo &&
        Confirmar(QStringLiteral("El resultado ha sido guardado en ") + archivo +
                  QStringLiteral(". Desea abrir el archivo y visualizar su contenido?")))
        // The desktop may say long after this that no program took the file:
        // the error names the file (kept, the window goes on) whenever it comes.
        TheDesktop().open(QUrl::fromLocalFile(archivo), [archivo] {
            // The name is captured by copy because this may run long after the function has
            // returned.
            Interaction().message({QStringLiteral("E"), MessageKindCaption(QStringLiteral("E")),
                                   QStringLiteral("¡Imposible ejecutar la aplicación!\r\nNo hay ningún programa que "
                                                  "pueda abrir ") +
                                       archivo + QLatin1Char('.'),
                                   QString(), QStringLiteral("NO")});
        });
    return ok;
}

// Needs both an available assistant and an open dataset; the menu uses it to enable its item.
bool PuedePreguntarIARejilla(const TDBGrid& Rejilla)
{
    const TDataSet* ds = Rejilla.DataSource() ? Rejilla.DataSource()->DataSet() : nullptr;
    return Seam<PreguntarIA>::get().Disponible() && ds && ds->Active();
}

void PreguntarIARejilla(TDBGrid& Rejilla)
{
    // Checked again here because the call can also come from PreguntarIAGrid, without the menu.
    if (!PuedePreguntarIARejilla(Rejilla))
        return;
    QString temp = qEnvironmentVariable("TEMP");
    if (temp.isEmpty())
        temp = QDir::tempPath();
    // The temporary folder is shared: the rows go into a folder only this
    // user may enter, so nobody else can read them or plant the file first.
    QTemporaryDir privada(QDir(temp).filePath(QStringLiteral("IA_XXXXXX")));
    // When the folder could not be created the request ends without a message.
    if (!privada.isValid())
        return;
    const QString archivo = privada.filePath((Rejilla.objectName().isEmpty() ? QStringLiteral("TQZLDBGrid") : Rejilla.objectName()) +
                                             QStringLiteral("_IA.xlsx"));
    // Runs without dialogs, so a failed export simply asks nothing. The folder and its file are
    // deleted when `privada` goes out of scope, so Preguntar must have finished with the file by
    // the time it returns.
    if (ExportarRejilla(Rejilla, archivo, QStringLiteral("SinDialogo"))) {
        QString respuesta;
        Seam<PreguntarIA>::get().Preguntar(archivo, QStringLiteral("Origen:TQZLDBGrid"), respuesta);
    }
}

bool TQZLDBGrid::ExportarAExcel(const QString& NombreFichero, const QString& Opciones)
{
    return ExportarRejilla(*this, NombreFichero, Opciones);
}

// Does nothing when PuedePreguntarIA is false.
void TQZLDBGrid::PreguntarIAGrid() { PreguntarIARejilla(*this); }

bool TQZLDBGrid::PuedePreguntarIA() const { return PuedePreguntarIARejilla(*this); }
