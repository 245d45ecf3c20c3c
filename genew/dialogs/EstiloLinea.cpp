/*
 * Styles the rows of a grid from a text value stored in each record. While a cell is being
 * prepared for painting, the delegate reads the "EstiloLinea" field of its row, TEstiloLinea::Leer
 * splits it into colours and a font style, and these replace the defaults in the paint option.
 * Date-time cells also get their text from the data module, whether or not the style column
 * exists.
 */
#include "genew/dialogs/EstiloLinea.h"

#include "genew/datamodule/TModuloDatos.h"
#include "genew/helpers/Colores.h"
#include "genew/framework/TfGENEINIC.h"
#include "platform/core/Graphics.h"
#include "platform/data/DBGrid.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSetModel.h"
#include "platform/data/Fields.h"

namespace {

// The theme adjustment comes first, then ColorToRGB resolves the colour to plain bytes. For
// 0xFF8000 the result is red 0, green 128, blue 255.
QColor Color(const QString& Texto)
{
    int c = int(ColorDeTexto(Texto.trimmed()));
    if (fGENEINIC)
        c = fGENEINIC->GetBetterColor(c);
    const TColor rgb = ColorToRGB(TColor(c));
    // TColor keeps red in the low byte.
    return QColor(int(rgb) & 0xFF, (int(rgb) >> 8) & 0xFF, (int(rgb) >> 16) & 0xFF);
}

}  // namespace

// Missing items read as empty, so short values are valid: "clRed,fsBold" sets the font colour and
// Estilo 0 and leaves Fondo unset.
TEstiloLinea TEstiloLinea::Leer(const QString& Valor)
{
    TEstiloLinea e;
    const QStringList items = Valor.split(QLatin1Char(','));
    if (!items.value(0).trimmed().isEmpty())
        e.Fuente = Color(items.value(0));
    if (!items.value(1).trimmed().isEmpty()) {
        e.ConEstilo = true;
        const int n = EstiloFuenteDeNombre(items.value(1).trimmed());
        // Names that give a number above 3 become -1. ConEstilo is already true, so they make the
        // font plain instead of leaving it unchanged.
        e.Estilo = n <= 3 ? n : -1;
    }
    if (!items.value(2).trimmed().isEmpty())
        e.Fondo = Color(items.value(2));
    return e;
}

// Sets all four attributes, so at most one remains on and -1 clears them all.
void TEstiloLinea::Aplicar(QFont& Font) const
{
    if (!ConEstilo)
        return;
    Font.setBold(Estilo == 0);
    Font.setItalic(Estilo == 1);
    Font.setUnderline(Estilo == 2);
    Font.setStrikeOut(Estilo == 3);
}

// The grid is also the QObject parent and destroys the delegate, so m_grid is not owned.
TDelegadoEstiloLinea::TDelegadoEstiloLinea(TDBGrid* Grid) : QStyledItemDelegate(Grid), m_grid(Grid) {}

void TDelegadoEstiloLinea::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    // The base class fills in the option first; called later, it would overwrite the changes
    // below.
    QStyledItemDelegate::initStyleOption(option, index);
    TDataSet* ds = m_grid->DataSet();
    if (!ds || index.row() >= ds->RecordCount())
        return;
    // Dates as the data module shows them: nothing for the zero date or a
    // time without a date.
    if (const TField* f = m_grid->Model() ? m_grid->Model()->FieldAt(index.column()) : nullptr;
        f && f->DataType() == ftDateTime) {
        // GetTextFecha receives the field without a row, so the scope must stay alive during the
        // call to make this row the active one.
        TDataSet::ActiveRecordScope fila(ds, index.row());
        QString texto;
        TModuloDatos::GetTextFecha(f, texto, true);
        option->text = texto;
    }
    const TField* campo = ds->FindField(QStringLiteral("EstiloLinea"));
    if (!campo)
        return;
    const TEstiloLinea e = TEstiloLinea::Leer(ds->ValueAt(index.row(), campo).toString());
    if (e.Fuente) {
        // Set for selected rows as well, so the font colour survives the highlight.
        option->palette.setColor(QPalette::Text, *e.Fuente);
        option->palette.setColor(QPalette::HighlightedText, *e.Fuente);
    }
    if (e.Fondo)
        option->backgroundBrush = QBrush(*e.Fondo);
    e.Aplicar(option->font);
}
