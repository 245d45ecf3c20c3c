// Grid layouts: the stored column layout of each grid of each window (a
// FILTRO row), the in-memory snapshot of a grid's columns, and the column
// width helpers.
#include "components/QZLDBGrid.h"
#include "components/QZLTable.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/helpers/Colores.h"
#include "genew/helpers/Sistema.h"
#include "genew/helpers/Textos.h"
#include "genew/helpers/TextosSQL.h"
#include "genew/framework/Mensajes.h"
#include "genew/framework/TfGENEINIC.h"
#include "platform/core/Exceptions.h"
#include "platform/data/DataSetModel.h"
#include "platform/data/Fields.h"

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>
#include <cmath>
#include <memory>

namespace {

// Keeps the column layout of grids as text and rebuilds the columns from it. A moved column puts
// its grid on a list of changed grids; GuardarConfiguracionGrid asks about those and writes a
// FILTRO row, which AplicarConfiguracionGrid reads back. GetConfiguracionGrid and
// SetConfiguracionGrid do the same in memory with a richer format that uses this separator, so the
// two formats can't be exchanged. Both rebuilds first copy the present columns into a Disenio,
// then remove them and add the stored ones. The remaining functions fit, add or hide columns.
const QString kSeparador = QStringLiteral("$SEPARADOR$");

// This key names the grid both in the list of changed grids and in FILTRO, so saving works only if
// NombreForm equals the object name of the grid's form.
QString ClaveRejilla(const QString& NombreForm, const QWidget* grid)
{
    return NombreForm + QLatin1Char('.') + grid->objectName();
}

// The "Font=" line: name, size (or height in pixels), colour name and styles.
QString LineaFuente(const QWidget* grid, bool alturaEnPixeles)
{
    const QFont f = grid->font();
    const QColor c = grid->palette().color(QPalette::Text);
    // A TColor holds red in the lowest byte and blue in the third: pure red is 255, pure blue 255
    // << 16.
    const TColor color = (c.blue() << 16) | (c.green() << 8) | c.red();
    // A height in pixels is written as a negative number at 96 dots per inch: 10 points give -13,
    // the fraction being cut.
    QString l = QStringLiteral("Font=") + f.family() + QLatin1Char('|') +
                QString::number(alturaEnPixeles ? -f.pointSize() * 96 / 72 : f.pointSize()) + QLatin1Char('|') +
                NombreColor(color);
    if (f.bold())
        l += QStringLiteral("|fsBold");
    if (f.italic())
        l += QStringLiteral("|fsItalic");
    if (f.underline())
        l += QStringLiteral("|fsUnderline");
    if (f.strikeOut())
        l += QStringLiteral("|fsStrikeout");
    return l;
}

// Gives the column's own width if it is set or the column is hidden, otherwise the width the view
// shows. The view counts visible columns only: with column 0 hidden, column 2 is view column 1.
int AnchoColumna(TDBGrid* grid, int i)
{
    TColumn* c = grid->Columns().Items(i);
    if (c->Width > 0 || !c->Visible)
        return c->Width;
    int v = 0;
    for (int k = 0; k < i; ++k)
        if (grid->Columns().Items(k)->Visible)
            ++v;
    return grid->columnWidth(v);
}

// What AplicarConfiguracionGrid and SetConfiguracionGrid remember of the
// columns before they remove them: pick lists and the design columns.
struct Disenio {
    // Pick lists by field name. They aren't part of the stored text, so they must be carried over
    // from the old columns.
    QMap<QString, QStringList> listas;
    struct Columna {
        QString campo, titulo;
        int ancho;
        bool visible;
    };
    QList<Columna> columnas;
    // Must be built before QuitarColumnas, as it reads the columns that are about to go.
    explicit Disenio(TDBGrid* g)
    {
        for (int i = 0; i < g->Columns().Count(); ++i) {
            TColumn* c = g->Columns().Items(i);
            if (!c->PickList.isEmpty())
                listas[c->FieldName] = c->PickList;
            columnas.append({c->FieldName, c->Title.Caption, AnchoColumna(g, i), c->Visible});
        }
    }
};

// Removes every column and keeps the grid's columns the program's own (a
// cleared column list would fall back to one column per field).
void QuitarColumnas(TDBGrid* grid)
{
    // Runs backwards so that a delete doesn't shift the columns still to be removed.
    for (int i = grid->Columns().Count() - 1; i >= 0; --i)
        grid->Columns().Delete(i);
}

// A column whose title holds "..." opens something of its own: it shows the
// cell's ellipsis button.
void ConBotonElipsis(TColumn* Columna, const QString& Titulo)
{
    if (Titulo.contains(QLatin1String("...")))
        Columna->ButtonStyle = cbsEllipsis;
}

// Adds a column of a stored layout; a field the dataset no longer has is
// reported and the column dropped.
TColumn* AgregarColumna(TDBGrid* grid, const QString& campo, int ancho, const QString& titulo, const Disenio& d)
{
    TColumn* c = grid->Columns().Add();
    c->FieldName = campo;
    c->Title.Caption = titulo;
    c->Width = ancho;
    ConBotonElipsis(c, titulo);
    c->PickList = d.listas.value(campo);
    // Field names can be checked only while the dataset is open; with a closed one the column is
    // kept unchecked.
    if (grid->DataSet() && grid->DataSet()->Active() && !grid->DataSet()->FindField(campo)) {
        MensajeAdvertencia(QStringLiteral("El nombre del campo ") + campo +
                           QStringLiteral(" ha cambiado, se recomienda Restaurar la Configuración Original de la Rejilla"));
        // The column just added is the last one. After the delete c is no longer valid, so the
        // caller gets null and must test for it.
        grid->Columns().Delete(grid->Columns().Count() - 1);
        return nullptr;
    }
    return c;
}

// Reads a number with blanks around it: " 80 " gives 80, while an empty or other text gives
// defecto.
int Entero(const QString& t, int defecto)
{
    bool ok = false;
    const int v = t.trimmed().toInt(&ok);
    return ok ? v : defecto;
}

}  // namespace

void TModuloDatos::GuardarRejillaCambiada(QObject* Sender, int, int)
{
    // The flag is up while the list is in use, here and in GuardarConfiguracionGrid. It must be
    // lowered again on each path, or the next caller would stay in this loop.
    while (HayQueEsperarALaListaRejillasCambiadas)
        QApplication::processEvents();
    HayQueEsperarALaListaRejillasCambiadas = true;
    if (auto* grid = qobject_cast<TDBGrid*>(Sender)) {
        const QWidget* owner = FormularioDeControl(grid);
        const QString clave = ClaveRejilla(owner ? owner->objectName() : QString(), grid);
        // A grid goes on the list once, however many times its columns are moved.
        if (ListaRejillasCambiadas.IndexOf(clave) < 0)
            ListaRejillasCambiadas.Add(clave);
    }
    HayQueEsperarALaListaRejillasCambiadas = false;
}

// Rebuilds the columns from the grid's FILTRO row, if it has one. Only the "Campos" line is used;
// the font line is passed over. The design columns supply what the row doesn't hold: pick lists
// and visibility.
void TModuloDatos::AplicarConfiguracionGrid(const QString& NombreForm, TDBGrid* ElGrid)
{
    try {
        std::unique_ptr<TQZLTable> t(CrearTablaTrabajoSinTabla(QStringLiteral("FILTRO")));
        // Abort jumps to the EAbort handler below, which shows the warning.
        if (!AbrirEIniciarTablaOK(t.get()))
            Abort();
        ElGrid->SetColumnsMovable(true);
        // Set before the row is looked up, so a grid without a stored layout also reports its
        // first change.
        ElGrid->OnColumnMoved = [this](QObject* s, int a, int b) { GuardarRejillaCambiada(s, a, b); };
        if (t->FindKey({ClaveRejilla(NombreForm, ElGrid), QString()})) {
            for (const QString& linea : t->FieldByName(QStringLiteral("Filtro"))->AsString().split(CRLF)) {
                if (linea.section(QLatin1Char('='), 0, 0) != QLatin1String("Campos"))
                    continue;
                const Disenio d(ElGrid);
                QuitarColumnas(ElGrid);
                // The design columns not yet met in the stored layout; what is left after the loop
                // is added at the end.
                QList<Disenio::Columna> pendientes = d.columnas;
                // Each item is field, width and title, as in "CODIGO,80,Código|".
                for (const QString& item : linea.section(QLatin1Char('='), 1, 1).split(QLatin1Char('|'))) {
                    // The '|' after the last column leaves an empty item, which marks the end.
                    if (item.isEmpty())
                        break;
                    const QString campo = item.section(QLatin1Char(','), 0, 0);
                    TColumn* c = AgregarColumna(ElGrid, campo, Entero(item.section(QLatin1Char(','), 1, 1), 50),
                                                item.section(QLatin1Char(','), 2, 2), d);
                    for (int k = 0; k < pendientes.size(); ++k) {
                        if (pendientes[k].campo != campo)
                            continue;
                        // The row says nothing about visibility, so a column hidden in the design
                        // is hidden again here.
                        if (c && !pendientes[k].visible)
                            c->Visible = false;
                        // Removed even if the column was dropped for a missing field, so it isn't
                        // tried and reported a second time. Only one entry goes, so a field shown
                        // in two design columns is matched one by one.
                        pendientes.removeAt(k);
                        break;
                    }
                }
                // Design columns the stored layout does not name go at the end.
                for (const Disenio::Columna& p : pendientes)
                    if (TColumn* c = AgregarColumna(ElGrid, p.campo, p.ancho > 0 ? p.ancho : 50, p.titulo, d))
                        c->Visible = p.visible;
                ElGrid->Columns().Changed();
            }
        }
    } catch (const EAbort&) {
        MensajeAdvertencia(QStringLiteral("¡Imposible restablecer la configuración de la rejilla!"));
    } catch (const std::exception&) {
        MensajeAdvertencia(QStringLiteral("¡Imposible restablecer la configuración de la rejilla!"));
    }
    // The columns were made anew: the user's hidden ones and the texts of
    // the working language go on them again.
    if (QWidget* form = FormularioDeControl(ElGrid); form && fGENEINIC) {
        // Runs after a failed load too, since it stands outside the try block.
        fGENEINIC->ReasignaVisible(form);
        fGENEINIC->SetInternacionalizacion(form, QString());
    }
}

// Does nothing unless the grid is on the list of changed grids.
void TModuloDatos::GuardarConfiguracionGrid(const QString& NombreForm, TDBGrid* ElGrid)
{
    const QString clave = ClaveRejilla(NombreForm, ElGrid);
    while (HayQueEsperarALaListaRejillasCambiadas)
        QApplication::processEvents();
    HayQueEsperarALaListaRejillasCambiadas = true;
    const int posicion = ListaRejillasCambiadas.IndexOf(clave);
    // Taken off the list before the question, so an answer of NO also forgets the change until a
    // column is moved again.
    if (posicion >= 0)
        ListaRejillasCambiadas.Delete(posicion);
    HayQueEsperarALaListaRejillasCambiadas = false;
    if (posicion < 0)
        return;
    QString respuesta;
    MensajeConfirmacion(QStringLiteral("La Configuración de la Rejilla ha Cambiado. ¿Desea guardarla?"),
                        QStringLiteral("NO"), respuesta);
    if (respuesta == QLatin1String("NO"))
        return;
    std::unique_ptr<TQZLTable> t(CrearTablaTrabajoSinTabla(QStringLiteral("FILTRO")));
    if (!AbrirEIniciarTablaOK(t.get()))
        return;  // silent: the table could not be opened
    QString campos = QStringLiteral("Campos=");
    // Hidden columns are written as well, without a sign that they are hidden.
    for (int i = 0; i < ElGrid->Columns().Count(); ++i) {
        TColumn* c = ElGrid->Columns().Items(i);
        campos += c->FieldName + QLatin1Char(',') + QString::number(AnchoColumna(ElGrid, i)) + QLatin1Char(',') +
                  c->Title.Caption + QLatin1Char('|');
    }
    try {
        // Changes the grid's row if there is one, otherwise adds it under the same key that the
        // search uses.
        if (t->FindKey({clave, QString()})) {
            t->Edit();
        } else {
            t->Append();
            t->FieldByName(QStringLiteral("NombreTabla"))->SetAsString(clave);
            t->FieldByName(QStringLiteral("Descripcion"))->SetAsString(QStringLiteral(""));
        }
        t->FieldByName(QStringLiteral("Filtro"))->SetAsString(LineaFuente(ElGrid, false) + CRLF + campos);
        t->Post();
    } catch (const std::exception&) {
        MensajeAdvertencia(QStringLiteral("No ha sido posible guardar la configuración de la Rejilla"));
        // Drops the unfinished edit or insert.
        t->Cancel();
    }
}

// Deletes the stored row but leaves the grid on screen untouched; the next load finds no row and
// keeps the design columns. A missing row is no error.
void TModuloDatos::EliminarConfiguracionGrid(const QString& NombreForm, TDBGrid* ElGrid)
{
    MensajeInformacion(QStringLiteral("La Configuración de la Rejilla estará disponible la próxima vez que ejecute la consulta"));
    std::unique_ptr<TQZLTable> t(CrearTablaTrabajoSinTabla(QStringLiteral("FILTRO")));
    if (!AbrirEIniciarTablaOK(t.get()))
        return;
    try {
        if (t->FindKey({ClaveRejilla(NombreForm, ElGrid), QString()}))
            t->Delete();
    } catch (const std::exception&) {
        MensajeAdvertencia(QStringLiteral("No ha sido posible restaurar la configuración de la Rejilla"));
    }
}

// Writes field, width, title, number format and visibility for each column. The long separator
// lets a title contain commas, but '|' still ends a column.
QString TModuloDatos::GetConfiguracionGrid(TDBGrid* ElGrid)
{
    QString campos = QStringLiteral("Campos=");
    for (int i = 0; i < ElGrid->Columns().Count(); ++i) {
        TColumn* c = ElGrid->Columns().Items(i);
        // Columns without a field or with a field that isn't numeric write an empty format, which
        // keeps the later parts in place.
        const auto* numerico = qobject_cast<const TNumericField*>(c->Field());
        campos += c->FieldName + kSeparador + QString::number(AnchoColumna(ElGrid, i)) + kSeparador + c->Title.Caption +
                  kSeparador + (numerico ? numerico->DisplayFormat : QString()) + kSeparador +
                  (c->Visible ? QStringLiteral("Visible") : QStringLiteral("NoVisible")) + kSeparador + QLatin1Char('|');
    }
    return LineaFuente(ElGrid, true) + CRLF + campos;
}

// Reads the text of GetConfiguracionGrid. Unlike AplicarConfiguracionGrid, it doesn't add columns
// that the text leaves out.
void TModuloDatos::SetConfiguracionGrid(TDBGrid* ElGrid, const QString& ConfiguracionGrid)
{
    for (const QString& linea : ConfiguracionGrid.split(CRLF)) {
        if (linea.section(QLatin1Char('='), 0, 0) != QLatin1String("Campos"))
            continue;
        const Disenio d(ElGrid);
        QuitarColumnas(ElGrid);
        // Takes all that follows the first '=', so a title may hold that sign.
        for (const QString& item : linea.mid(linea.indexOf(QLatin1Char('=')) + 1).split(QLatin1Char('|'))) {
            if (item.isEmpty())
                break;
            const QStringList p = item.split(kSeparador);
            TColumn* c = AgregarColumna(ElGrid, p.value(0), Entero(p.value(1), 50), p.value(2), d);
            if (!c)
                continue;
            // Visibility is the fifth part; any text other than "Visible" hides the column.
            c->Visible = p.value(4) == QLatin1String("Visible");
            if (!p.value(3).isEmpty())
                if (auto* numerico = qobject_cast<TNumericField*>(c->Field()))
                    numerico->DisplayFormat = p.value(3);
        }
        ElGrid->Columns().Changed();
    }
}

// Shares the grid's width among the visible columns in proportion to the visual width of their
// fields. The first pass only measures; the second sets the widths.
void TModuloDatos::RedimensionarDBGrid(TDBGrid* DBGrid, const QString& Opciones)
{
    TDBGridColumns& cols = DBGrid->Columns();
    if (cols.Count() == 0)
        return;
    // The 12 pixels are the indicator column, counted the same way in GeTQZLDBGridColumnsSize.
    const int W = (DBGrid->Options() & dgIndicator) ? DBGrid->viewport()->width() - 12 : DBGrid->width();
    int k = 0;
    for (const QString& o : Opciones.split(QLatin1Char(',')))
        if (o.startsWith(QLatin1String("ColumnaInicial:")))
            k = Entero(o.mid(15), 0);
    // S adds up the measured widths, T the width really used, so that the last column can take up
    // the difference.
    double S = 0, T = 0;
    QList<int> anchos;
    for (int i = 0; i < cols.Count(); ++i) {
        TColumn* c = cols.Items(i);
        anchos << AnchoColumna(DBGrid, i);
        if (!c->Visible)
            continue;
        if (i < k) {
            S += anchos[i];
            T += anchos[i];
        } else {
            if (!c->Field())
                return;  // a column without its field leaves the grid as it is
            S += AnchoVisualCampo(c->Field());
        }
    }
    // Without any visible width there is nothing to share, and S is the divisor below.
    if (S <= 0)
        return;
    int ultima = 0;
    for (int i = 0; i < cols.Count(); ++i) {
        TColumn* c = cols.Items(i);
        if (!c->Visible)
            continue;
        ultima = i;
        if (i < k) {
            c->Width = anchos[i];
            continue;
        }
        // With W 400 and fields of 50 and 150, S is 200 and the columns get 100 and 300. T adds
        // one pixel per column and reaches 402.
        c->Width = int(std::nearbyint(AnchoVisualCampo(c->Field()) * W / S));
        T += c->Width + 1;
    }
    // The last visible column takes the rounding and the line pixels: in that example 300 becomes
    // 298, and then 297 with the final pixel taken off.
    TColumn* u = cols.Items(ultima);
    if (int(T) != W)
        u->Width += W - int(T);
    u->Width -= 1;
    cols.Changed();
}

// Adds one column per line of "title,field,width", as in "Código,CODIGO,80", after those already
// there. The title goes through the language lookup.
void TModuloDatos::AgregarColumnasDBGrid(const QString& ParametrosColumnas, TDBGrid* DBGrid)
{
    for (const QString& linea : ParametrosColumnas.split(QLatin1Char('\n'))) {
        const QString l = linea.trimmed();
        if (l.isEmpty())
            continue;
        TColumn* c = DBGrid->Columns().Add();
        c->Title.Caption = GetMsgIdioma(l.section(QLatin1Char(','), 0, 0));
        c->FieldName = l.section(QLatin1Char(','), 1, 1).trimmed();
        // A missing width becomes -1, which AnchoColumna treats as not set.
        c->Width = Entero(l.section(QLatin1Char(','), 2, 2), -1);
    }
    // Goes over all the grid's columns, not just the new ones, and only hides; it doesn't show a
    // hidden one again.
    for (int i = 0; i < DBGrid->Columns().Count(); ++i)
        if (Seam<ServiciosModuloDatos>::get().EsCampoNoVisibleUsuarioActual(DBGrid->Columns().Items(i)->FieldName))
            DBGrid->Columns().Items(i)->Visible = false;
    DBGrid->Columns().Changed();
}

// Two visible columns of 100 and 50 with column lines and indicator give 101 + 51 + 12 = 164.
int TModuloDatos::GeTQZLDBGridColumnsSize(TDBGrid* DBGrid)
{
    int total = 0;
    for (int i = 0; i < DBGrid->Columns().Count(); ++i)
        if (DBGrid->Columns().Items(i)->Visible)
            total += AnchoColumna(DBGrid, i) + ((DBGrid->Options() & dgColLines) ? 1 : 0);
    if (DBGrid->Options() & dgIndicator)
        total += 12;
    return total;
}

// Widens the last visible column to fill the free space; it doesn't narrow columns that are
// already too wide. A grid whose dataset is closed is left alone.
void AjustarUltimaColumnaDBGrid(TDBGrid* DBGrid, const QString& Opciones)
{
    if (DBGrid->Columns().Count() == 0)
        return;
    if (DBGrid->DataSet() && !DBGrid->DataSet()->Active())
        return;
    int disponible = DBGrid->viewport()->width();
    // Keeps room for a vertical scroll bar, whether or not one is showing.
    if (Opciones.contains(QLatin1String("AjustarScrollBar")))
        disponible -= DBGrid->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const int usado = TModuloDatos::GeTQZLDBGridColumnsSize(DBGrid);
    if (usado >= disponible)
        return;
    for (int i = DBGrid->Columns().Count() - 1; i >= 0; --i) {
        if (!DBGrid->Columns().Items(i)->Visible)
            continue;
        // With 500 available, 420 used and a last column of 60, it becomes 140.
        DBGrid->Columns().Items(i)->Width = AnchoColumna(DBGrid, i) + disponible - usado;
        DBGrid->Columns().Changed();
        return;
    }
}

// Hides the first column of that field and stops; an unknown name changes nothing.
void OcultarColumnaDBGrid(const QString& NombreCampo, TDBGrid* DBGrid)
{
    for (int i = 0; i < DBGrid->Columns().Count(); ++i) {
        if (DBGrid->Columns().Items(i)->FieldName == NombreCampo) {
            DBGrid->Columns().Items(i)->Visible = false;
            DBGrid->Columns().Changed();
            return;
        }
    }
}
