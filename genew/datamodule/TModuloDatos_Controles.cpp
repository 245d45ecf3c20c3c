// Helpers around the windows' controls: clearing a control's field,
// emptying a string grid, outline trees, the calendar ruler, the screen
// resolution and edit boxes switched between editable and read-only.
#include "genew/datamodule/TModuloDatos.h"
#include "genew/helpers/Fechas.h"
#include "genew/helpers/NumerosSemana.h"
#include "genew/framework/Aplicacion.h"
#include "platform/core/Graphics.h"
#include "platform/core/TDateTime.h"
#include "platform/data/DBControls.h"
#include "platform/data/DBGrid.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Fields.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QTableWidget>
#include <QTreeWidget>
#include <cmath>

namespace {

// Gives null when the control has no source, no dataset or no such field, so callers must test the
// result.
TField* CampoControl(const TDBFieldControl* c)
{
    TDataSet* ds = c->DataSource() ? c->DataSource()->DataSet() : nullptr;
    return ds ? ds->FindField(c->DataField()) : nullptr;
}

// System colours such as clBtnFace are not RGB values; ColorToRGB turns them into real ones before
// the three bytes are taken apart.
QColor Rgb(TColor c)
{
    const TColor rgb = ColorToRGB(c);
    return QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}

}  // namespace

// Puts the dataset into edit state and leaves the cleared value unposted. A combo without a field
// is left alone before that, so its dataset does not enter edit state for nothing. Errors are
// dropped without a message.
void TModuloDatos::InicializaDBLookUpComboBox(TDBLookupComboBox* Combo)
{
    if (!Combo)
        return;
    try {
        TDataSet* ds = Combo->DataSource() ? Combo->DataSource()->DataSet() : nullptr;
        TField* f = ds ? ds->FindField(Combo->DataField()) : nullptr;
        if (!f)
            return;
        ds->Edit();
        if (f->DataType() == ftInteger || f->DataType() == ftSmallint)
            f->SetAsInteger(0);
        else
            f->SetAsString(QString());
    } catch (const std::exception&) {
    }
}

// Finds the kind of control by trying casts in order. Bound controls come before the plain
// QLineEdit, so that a bound edit has its field reset and not just its visible text. Kinds that
// match nothing are left as they are.
void TModuloDatos::InicializaCampoControl(QWidget* Ctrl)
{
    if (auto* lookup = qobject_cast<TDBLookupComboBox*>(Ctrl)) {
        InicializaDBLookUpComboBox(lookup);
        return;
    }
    TDBFieldControl* enlazado = nullptr;
    if (auto* c = qobject_cast<TDBCheckBox*>(Ctrl))
        enlazado = c;
    else if (auto* c = qobject_cast<TDBComboBox*>(Ctrl))
        enlazado = c;
    else if (auto* c = qobject_cast<TDBImage*>(Ctrl))
        enlazado = c;
    else if (auto* c = qobject_cast<TDBEdit*>(Ctrl))
        enlazado = c;
    if (enlazado) {
        if (TField* f = CampoControl(enlazado))
            InicializaValorCampo(f);
        return;
    }
    if (auto* grid = qobject_cast<TDBGrid*>(Ctrl)) {
        TField* f = grid->SelectedField();
        // In a grid only a selected lookup column is cleared; ordinary columns keep their value.
        if (!f || !f->Lookup() || !f->DataSet())
            return;
        try {
            // A lookup value follows from its key fields, so these are reset as well. KeyFields
            // "A; B" gives A and B once trimmed.
            for (const QString& clave : f->KeyFields.split(QLatin1Char(';'), Qt::SkipEmptyParts))
                if (TField* k = f->DataSet()->FindField(clave.trimmed()))
                    InicializaValorCampo(k);
            InicializaValorCampo(f);
        } catch (const std::exception&) {
        }
        return;
    }
    if (auto* edit = qobject_cast<QLineEdit*>(Ctrl)) {
        edit->setText(QString());
        return;
    }
    // The class name is checked as well, so an ordinary label keeps its content.
    if (auto* imagen = qobject_cast<QLabel*>(Ctrl); imagen && Ctrl->inherits("TImage"))
        imagen->setPixmap(QPixmap());
}

// Only the texts go: rows, columns and headers stay. A cell that was never filled has no item,
// hence the null test.
void TModuloDatos::VaciarStringGrid(QTableWidget* StringGrid)
{
    if (!StringGrid)
        return;
    for (int r = 0; r < StringGrid->rowCount(); ++r)
        for (int c = 0; c < StringGrid->columnCount(); ++c)
            if (QTableWidgetItem* i = StringGrid->item(r, c))
                i->setText(QString());
}

int TModuloDatos::MaxNivelOutline(QTreeWidget* Outline)
{
    int maximo = 0;
    if (!Outline)
        return 0;
    for (QTreeWidgetItemIterator it(Outline); *it; ++it) {
        // Top-level items are level 1, and each ancestor adds one: a root with a child and a
        // grandchild gives 3. An empty tree gives 0.
        int nivel = 1;
        for (QTreeWidgetItem* p = (*it)->parent(); p; p = p->parent())
            ++nivel;
        maximo = std::max(maximo, nivel);
    }
    return maximo;
}

// Removes the items that have no children at the time of the call. In a chain A, B, C only C goes,
// and B becomes the new leaf. That is why all leaves are marked first: testing for children during
// deletion would take B and A as well.
void TModuloDatos::EliminaHojasOutline(QTreeWidget* Outline)
{
    if (!Outline)
        return;
    QList<QTreeWidgetItem*> items;
    for (QTreeWidgetItemIterator it(Outline); *it; ++it)
        items << *it;
    for (QTreeWidgetItem* i : items)
        if (i->childCount() == 0)
            i->setText(0, QStringLiteral("hoja"));
    // From the last to the first, so that an item's children have gone
    // before it is looked at.
    for (int k = int(items.size()) - 1; k >= 0; --k)
        if (items[k]->text(0) == QLatin1String("hoja"))
            delete items[k];
}

// Opciones is searched for pieces of text, so "Cabecera Dias" also switches "Dias" on. "Cabecera"
// keeps the lettering and leaves out the marks, "Linea" does the opposite, and both together draw
// neither. Weeks and months follow the same pattern.
void TModuloDatos::DibujaDatosDiasCanvas(QPainter* Canvas, const QRect& Rect, TDateTime FechaInicioHorizonte,
                                         TDateTime FechaFinalHorizonte, const QString& Opciones)
{
    if (!Canvas)
        return;
    // Times are cut off so that both ends are whole days, and the last day counts: from day 10 to
    // day 16 there are 7 days. An end before the start draws nothing.
    const double inicio = std::floor(double(FechaInicioHorizonte));
    const double fin = std::floor(double(FechaFinalHorizonte));
    const double dias = fin - inicio + 1;
    if (dias <= 0)
        return;
    // The width of a day stays fractional so that rounding does not add up along the ruler. With
    // 700 pixels for 7 days, c is 100 and the third day starts 200 pixels from the left edge.
    const double c = Rect.width() / dias;
    // Halves go to the even pixel.
    auto x = [&](double d) { return Rect.left() + int(std::nearbyint((d - inicio) * c)); };
    auto linea = [&](int px, const QColor& color) {
        Canvas->setPen(color);
        Canvas->drawLine(px, Rect.top(), px, Rect.bottom());
    };
    auto texto = [&](int px, int fila, const QString& t, int puntos, const QColor& color, bool negrita) {
        QFont f = Canvas->font();
        f.setPointSize(puntos);
        f.setBold(negrita);
        Canvas->setFont(f);
        Canvas->setPen(color);
        // drawText places the baseline, so the ascent is added to make fila the top of the
        // letters.
        Canvas->drawText(QPoint(px, fila + QFontMetrics(f).ascent()), t);
    };
    // The helpers change pen and font; save and restore give the caller its painter back as it
    // was. The early returns all come before this point.
    Canvas->save();
    if (Opciones.contains(QLatin1String("Dias")))
        for (double d = inicio; d <= fin; ++d) {
            const int px = x(d);
            if (!Opciones.contains(QLatin1String("Cabecera Dias"))) {
                Canvas->setPen(Rgb(clSilver));
                Canvas->drawPoint(px, Rect.top() + Rect.height() / 2);
            }
            // Days of 5 pixels or less get no letter, as the letters would run into each other.
            if (!Opciones.contains(QLatin1String("Linea Dias")) && c > 5) {
                const QString letra = NombreDiaSemana(DiaSemana(TDateTime(d))).left(1).toUpper();
                texto(px + 3, 4, letra, 6, Rgb(letra == QLatin1String("D") ? clRed : clGray), false);
            }
        }
    if (Opciones.contains(QLatin1String("Semanas"))) {
        double lunes = inicio;
        // Moves on to the first day numbered 1, at most six steps, so an incomplete week at the
        // start gets no mark or number.
        while (DiaSemana(TDateTime(lunes)) != 1)
            ++lunes;
        for (double d = lunes; d <= fin; d += 7) {
            const int px = x(d);
            if (!Opciones.contains(QLatin1String("Cabecera Semanas")))
                linea(px, Rgb(clSilver));
            if (!Opciones.contains(QLatin1String("Linea Semanas")))
                texto(px + 3, 0, QString::number(Semana(TDateTime(d))), 8, Rgb(clGray), false);
        }
    }
    if (Opciones.contains(QLatin1String("Meses"))) {
        int a = 0, m = 0, dia = 0;
        DecodeDate(TDateTime(inicio), a, m, dia);
        double d = inicio;
        // A month already begun is not labelled; drawing starts at the first day of the next one.
        // From 15 December that is 1 January of the following year, hence the separate case for
        // month 12.
        if (dia != 1)
            d = (m == 12 ? double(EncodeDate(a + 1, 1, 1)) : double(EncodeDate(a, m + 1, 1)));
        while (d <= fin) {
            DecodeDate(TDateTime(d), a, m, dia);
            const int px = x(d);
            if (!Opciones.contains(QLatin1String("Cabecera Meses"))) {
                Canvas->setBrush(Qt::white);
                linea(px, Rgb(clGray));
            }
            if (!Opciones.contains(QLatin1String("Linea Meses")))
                texto(px + 3, 0, NombreMes(m).left(3), 8, Qt::black, true);
            d = m == 12 ? double(EncodeDate(a + 1, 1, 1)) : double(EncodeDate(a, m + 1, 1));
        }
    }
    // The current time keeps its fraction here, so the line moves during the day: at 100 pixels a
    // day, noon on the third day is 250 pixels from the left.
    if (Opciones.contains(QLatin1String("Hoy")))
        linea(x(double(Now())), Rgb(clFuchsia));
    Canvas->restore();
}

namespace {

// Dots per inch come from the main window, or from the primary screen while there is no main
// window, or are taken as 96 when there is no screen either.
int Resolucion(bool horizontal)
{
    const QWidget* main = MainForm();
    if (main)
        return horizontal ? main->logicalDpiX() : main->logicalDpiY();
    const QScreen* s = QGuiApplication::primaryScreen();
    return s ? int(horizontal ? s->logicalDotsPerInchX() : s->logicalDotsPerInchY()) : 96;
}

}  // namespace

int TModuloDatos::GetResolucionH() { return Resolucion(true); }
int TModuloDatos::GetResolucionV() { return Resolucion(false); }

// Only the exact words "Activado" and "Desactivado" have an effect; any other state, or a control
// that is not a line edit, changes nothing.
void TModuloDatos::CambiarEstadoDBEdit(QWidget* Sender, const QString& NuevoEstado)
{
    auto* edit = qobject_cast<QLineEdit*>(Sender);
    if (!edit)
        return;
    const bool desactivar = NuevoEstado == QLatin1String("Desactivado");
    if (!desactivar && NuevoEstado != QLatin1String("Activado"))
        return;
    edit->setReadOnly(desactivar);
    QPalette p = edit->palette();
    p.setColor(QPalette::Base, Rgb(desactivar ? clBtnFace : clWindow));
    edit->setPalette(p);
    // A read-only edit could still take the focus, so that is switched off too; both clicks and
    // the tab key then pass it by.
    edit->setFocusPolicy(desactivar ? Qt::NoFocus : Qt::StrongFocus);
}
