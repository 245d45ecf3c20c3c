/*
 * Shows a chart, described by one string of parameters and one of data, in a window with buttons
 * for printing, legend and marks. FormShow has the strings read into a model, adds its series to a
 * flat Qt chart while Ejes gathers their value ranges and bar labels, and then fits the axes to
 * what was gathered. If the model asks for depth it also makes a Grafico3D, which from then on is
 * what the view paints and the printer gets, though the flat chart still holds the series. Both
 * strings must be set before FormShow, which builds the chart once and ignores later calls.
 */
#include "genew/graficos/TfGENEGRAF.h"

#include "genew/graficos/Grafico3D.h"
#include "genew/datamodule/ImpresionQR.h"
#include "genew/datamodule/ServiciosModulo.h"
#include "genew/dialogs/ModeloGrafico.h"
#include "genew/framework/TfGENEINIC.h"
#include "genew/helpers/Ficheros.h"
#include "platform/core/Interaction.h"
#include "platform/widgets/ModalWindow.h"
#include "platform/core/Numbers.h"
#include "platform/core/Seam.h"

#include <QApplication>
#include <QGraphicsLayout>
#include <QGraphicsTextItem>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPrinter>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QHorizontalStackedBarSeries>
#include <QtCharts/QLegend>
#include <QtCharts/QLegendMarker>
#include <QtCharts/QBarSet>
#include <QtCharts/QLineSeries>
#include <QtCharts/QPieSeries>
#include <QtCharts/QPieSlice>
#include <QtCharts/QScatterSeries>
#include <QtCharts/QStackedBarSeries>
#include <QtCharts/QValueAxis>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

// The window constructed last, or null. A window being destroyed clears it only if it still points
// to that window.
TfGENEGRAF* fGENEGRAF = nullptr;

namespace {

// The red part sits in the low byte of a TColor, so 0x0000FF gives pure red and 0xFF0000 pure
// blue, the reverse of the usual RGB notation.
QColor QColorDe(TColor c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

// Without the main form there is no scale to ask for and sizes stay as given.
int Escalado(int Valor) { return fGENEINIC ? fGENEINIC->ScaleValue(Valor) : Valor; }

// The marks' font: the application's, normal, at the scaled size.
QFont FuenteMarcas()
{
    QFont fuente = QApplication::font();
    fuente.setBold(false);
    fuente.setItalic(false);
    // A font set in pixels reports a point size of -1. It is left at its own size, since scaling
    // -1 would give Qt an invalid size.
    if (fuente.pointSize() > 0)
        fuente.setPointSize(Escalado(fuente.pointSize()));
    return fuente;
}

// Chart1: the flat chart, or the chart in depth drawn over its whole view.
class VistaGrafico : public QChartView {
public:
    VistaGrafico(QChart* Chart, QWidget* Padre, const std::unique_ptr<Grafico3D>& Grafico)
        : QChartView(Chart, Padre), m_grafico(Grafico)
    {
    }

protected:
    void paintEvent(QPaintEvent* e) override
    {
        // In depth the base class is not called at all, so nothing of the flat chart shows
        // through. The painter opens on the viewport because a scroll area draws there and not on
        // its own frame.
        if (!m_grafico) {
            QChartView::paintEvent(e);
            return;
        }
        QPainter p(viewport());
        m_grafico->Dibujar(p, viewport()->rect());
    }

private:
    // A reference to the window's own pointer, not a copy of its value: it is still null when the
    // view is built, and FormShow fills it later. The next paint then sees the new chart without
    // the view being told. The view does not own it.
    const std::unique_ptr<Grafico3D>& m_grafico;
};

// Bars stand at their x; a chart whose x run far (or below 0) places its
// bars in the order of their points instead.
constexpr int MaxPosicionBarra = 1000;

// The value range an axis must show, widened as series are added.
struct Rango {
    // The limits start crossed, so the first value included replaces both and vacio is true until
    // then. The upper one needs lowest(), since min() of a double is the smallest positive number
    // and would hide negative values.
    double min = std::numeric_limits<double>::max();
    double max = std::numeric_limits<double>::lowest();
    bool vacio() const { return min > max; }
    void incluir(double v)
    {
        min = std::min(min, v);
        max = std::max(max, v);
    }
};

// Leaves the axis alone when no series made it or no point widened its range. Otherwise it adds 5%
// of the span at both ends: 100 to 300 becomes 90 to 310.
void AplicarRango(QValueAxis* Eje, const Rango& R)
{
    if (!Eje || R.vacio())
        return;
    double a = R.min, b = R.max;
    // Equal limits would leave an axis of no length, so a tenth of the value is used, and at least
    // 1: a lone 50 shows 45 to 55.
    const double margen = a == b ? std::max(1.0, std::abs(a) * 0.1) : (b - a) * 0.05;
    // A lower limit of exactly 0 gets no margin, so that positive bars stand on the edge of the
    // plot: 0 to 200 becomes 0 to 210.
    Eje->setRange(a == 0 ? a : a - margen, b + margen);
}

}  // namespace

// The axes shared by the series: numbers on the bottom and on the left,
// bar positions with their labels on the bottom (bars) or the left
// (horizontal bars). Made when a series first needs them.
struct TfGENEGRAF::Ejes {
    // The axes belong to the chart, which takes them over in addAxis; deleting Ejes frees only
    // this record. A pointer stays null while no series has needed that axis, and AjustarEjes
    // relies on that.
    QValueAxis* abajo = nullptr;
    QValueAxis* izquierda = nullptr;
    QCategoryAxis* posicionesAbajo = nullptr;
    QCategoryAxis* posicionesIzquierda = nullptr;
    Rango rangoAbajo, rangoIzquierda;
    // Labels by bar position, shared by the bar series of the same direction: a later bar at a
    // position already taken replaces its label. The order of the map gives AjustarEjes the first
    // and last positions.
    std::map<int, QString> etiquetasAbajo, etiquetasIzquierda;
};

// Draws the marker picture of a downward triangle. With y growing downwards, a side of 12 gives
// the corners (0,0), (12,0) and (6,12), so the point is at the bottom.
QImage TrianguloInvertido(const QColor& Color, int Lado)
{
    QImage img(Lado, Lado, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels; without this fill the area around the triangle could
    // show rubbish.
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath t;
    t.moveTo(0, 0);
    t.lineTo(Lado, 0);
    t.lineTo(Lado / 2.0, Lado);
    t.closeSubpath();
    p.fillPath(t, Color);
    p.setPen(QPen(Color.darker(150), 1));
    p.drawPath(t);
    return img;
}

TfGENEGRAF::TfGENEGRAF(QWidget* parent) : QDialog(parent), m_ejes(new Ejes)
{
    setObjectName(QStringLiteral("fGENEGRAF"));
    fGENEGRAF = this;
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    PanelControl = new QWidget(this);
    PanelControl->setObjectName(QStringLiteral("PanelControl"));
    auto* h = new QHBoxLayout(PanelControl);
    auto boton = [this, h](const char* nombre, const QString& texto, const QString& hint, bool conmutable) {
        auto* b = new QPushButton(texto, PanelControl);
        b->setObjectName(QLatin1String(nombre));
        b->setToolTip(hint);
        b->setCheckable(conmutable);
        h->addWidget(b);
        return b;
    };
    pbImprimir = boton("pbImprimir", QStringLiteral("Imprimir"), QStringLiteral("Imprimir el Gráfico"), false);
    pbEtiqueta_Leyenda = boton("pbEtiqueta_Leyenda", QStringLiteral("Leyenda"), QStringLiteral("Ver/No Ver Leyenda"), true);
    pbEtiqueta2_Marcas = boton("pbEtiqueta2_Marcas", QStringLiteral("Marcas"), QStringLiteral("Ver/No Ver Marcas"), true);
    h->addStretch();
    v->addWidget(PanelControl);

    auto* chart = new QChart;
    chart->setObjectName(QStringLiteral("Chart"));
    Chart1 = new VistaGrafico(chart, this, Chart3D);
    Chart1->setObjectName(QStringLiteral("Chart1"));
    Chart1->setRenderHint(QPainter::Antialiasing);
    v->addWidget(Chart1, 1);

    PanelStatusBar = new QLabel(this);
    PanelStatusBar->setObjectName(QStringLiteral("PanelStatusBar"));
    PanelStatusBar->setFrameShape(QFrame::StyledPanel);
    PanelStatusBar->setMinimumHeight(20);
    v->addWidget(PanelStatusBar);

    connect(pbImprimir, &QPushButton::clicked, this, &TfGENEGRAF::pbImprimirClick);
    connect(pbEtiqueta_Leyenda, &QPushButton::clicked, this, &TfGENEGRAF::pbEtiqueta_LeyendaClick);
    connect(pbEtiqueta2_Marcas, &QPushButton::clicked, this, &TfGENEGRAF::pbEtiqueta2_MarcasClick);
    // The program's conventions, its keys among them (the framework's filter
    // takes the keys of configured windows).
    if (fGENEINIC)
        fGENEINIC->ConfigurarForm(this);
    // The default size; FormShow replaces it when the model brings its own measures.
    resize(Escalado(640), Escalado(480));
}

TfGENEGRAF::~TfGENEGRAF()
{
    // Allocated in the constructor and owned by this window alone.
    delete m_ejes;
    if (fGENEGRAF == this)
        fGENEGRAF = nullptr;
}

void TfGENEGRAF::showEvent(QShowEvent* e)
{
    // Builds the chart before the window appears, unless VisualizarGrafico has already had it
    // built; the second call then returns at once.
    FormShow();
    QDialog::showEvent(e);
}

void TfGENEGRAF::keyPressEvent(QKeyEvent* e)
{
    // Keys the framework's filter did not take: Enter still moves on (the
    // buttons press on it) instead of closing the window.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && e->modifiers() == Qt::NoModifier
        && !qobject_cast<QPushButton*>(focusWidget())) {
        focusNextChild();
        return;
    }
    QDialog::keyPressEvent(e);
}

// Builds the whole chart from the two strings. The order matters: series first, as they create the
// axes and ranges, then the axes, then the chart in depth, and last the button handlers, which
// need all of these.
void TfGENEGRAF::FormShow()
{
    if (m_mostrado)
        return;
    m_mostrado = true;
    // A copy, because replace changes the string in place and LeerModeloGrafico below must still
    // get the parameters as they were given. "a;b" becomes the list a, b, and empty entries are
    // dropped.
    QString p = ParametrosGrafico;
    ListaDatos = p.replace(QLatin1Char(';'), QLatin1Char('\n')).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ListaDatosGrafico = DatosGrafico.split(QRegularExpression(QStringLiteral("[\\r\\n]+")), Qt::SkipEmptyParts);
    const ModeloGrafico m = LeerModeloGrafico(ParametrosGrafico, DatosGrafico);
    QChart* chart = Chart1->chart();

    // Titulo, at the left: the chart lays its title out centred, so it is
    // moved every time the chart is laid out again.
    setWindowTitle(m.Titulo);
    chart->setTitle(m.Titulo);
    connect(chart, &QChart::plotAreaChanged, this, &TfGENEGRAF::AlinearTitulo, Qt::UniqueConnection);
    // ColorFondo
    QLinearGradient degradado(0, 0, 0, 1);
    // The gradient's coordinates run from 0 to 1 over the painted area, so it goes from blue at
    // the top to pale yellow at the bottom at whatever size the window has.
    degradado.setCoordinateMode(QGradient::ObjectBoundingMode);
    degradado.setColorAt(0, QColor(0, 128, 255));
    degradado.setColorAt(1, QColor(255, 255, 128));
    chart->setBackgroundBrush(m.Degradado ? QBrush(degradado) : QBrush(Qt::white));
    chart->setPlotAreaBackgroundBrush(QColor(255, 255, 217));
    chart->setPlotAreaBackgroundVisible(true);
    // Vista3D: below, once the flat chart holds the series too.
    // Marcas, Leyenda
    pbEtiqueta2_Marcas->setChecked(m.Marcas);
    pbEtiqueta_Leyenda->setChecked(m.Leyenda);
    // Medidas
    if (m.Medidas)
        resize(Escalado(m.Medidas->width()), Escalado(m.Medidas->height()));
    PanelControl->setVisible(m.PanelControl);
    PanelStatusBar->setVisible(m.StatusBar);

    for (const SerieGrafico& s : m.Series)
        AgregarSerie(s);
    // Only now do the ranges cover the points of the whole model; fitting the axes after each
    // series would also append the bar categories again.
    AjustarEjes();
    if (m.Vista3D) {
        // Sized in pixels of the view, so that the page printed keeps the
        // proportions of the chart shown.
        QFont fuente = FuenteMarcas();
        // A point is 1/72 inch, so 9 points on a view of 96 dots per inch give 12 pixels. A font
        // already sized in pixels reports no point size and is kept.
        if (fuente.pointSizeF() > 0)
            fuente.setPixelSize(std::max(1, int(std::lround(fuente.pointSizeF() * Chart1->logicalDpiY() / 72.0))));
        Chart3D = std::make_unique<Grafico3D>(m, fuente, QApplication::palette().color(QPalette::WindowText));
    }
    // setChecked does not emit clicked, so the handlers are called by hand to apply the model's
    // initial state. They come after Chart3D is made, or it would keep its own defaults of no
    // legend and no marks.
    pbEtiqueta_LeyendaClick();
    pbEtiqueta2_MarcasClick();
}

// Turns one series of the model into Qt series, adds them to the flat chart and widens the shared
// ranges. In each case the series joins the chart before its axes are attached and its legend
// entry is set, because Qt attaches only axes of the same chart and makes the markers when a
// series is added.
void TfGENEGRAF::AgregarSerie(const SerieGrafico& Serie)
{
    QChart* chart = Chart1->chart();
    Ejes& e = *m_ejes;
    const QFont fuente = FuenteMarcas();
    const QColor texto = QApplication::palette().color(QPalette::WindowText);

    // Only the series' first legend entry stays, titled with the series.
    auto leyenda = [&](QAbstractSeries* s) {
        const QList<QLegendMarker*> marcas = chart->legend()->markers(s);
        for (int i = 0; i < marcas.size(); ++i) {
            marcas[i]->setVisible(i == 0 && Serie.IncluirEnLeyenda);
            if (i == 0)
                marcas[i]->setLabel(Serie.Titulo);
        }
    };
    auto ejeAbajo = [&] {
        if (!e.abajo) {
            e.abajo = new QValueAxis(chart);
            chart->addAxis(e.abajo, Qt::AlignBottom);
        }
        return e.abajo;
    };
    auto ejeIzquierda = [&] {
        if (!e.izquierda) {
            e.izquierda = new QValueAxis(chart);
            chart->addAxis(e.izquierda, Qt::AlignLeft);
        }
        return e.izquierda;
    };
    // Takes the pointer by reference so that the new axis is stored in Ejes and the next bar
    // series on that side shares it.
    auto posiciones = [&](QCategoryAxis*& eje, Qt::Alignment lado) {
        if (!eje) {
            eje = new QCategoryAxis(chart);
            eje->setLabelsPosition(QCategoryAxis::AxisLabelsPositionCenter);
            chart->addAxis(eje, lado);
        }
        return eje;
    };

    switch (Serie.Tipo) {
    case TipoSerieGrafico::Lineas:
    case TipoSerieGrafico::Puntos: {
        const bool lineas = Serie.Tipo == TipoSerieGrafico::Lineas;
        QXYSeries* principal = lineas ? static_cast<QXYSeries*>(new QLineSeries) : new QScatterSeries;
        principal->setName(Serie.Titulo);
        QList<QXYSeries*> todas{principal};
        if (lineas) {
            LineSeries << static_cast<QLineSeries*>(principal);
            // The size after adding, so the first line series gives 1, not 0. The other IX fields
            // are set in the same way.
            IXLineSeries = int(LineSeries.size());
            principal->setPointsVisible(true);
            if (!Serie.Puntos.isEmpty())
                principal->setColor(QColorDe(Serie.Puntos.first().Color));
        } else {
            PointSeries << static_cast<QScatterSeries*>(principal);
            IXPointSeries = int(PointSeries.size());
        }
        // A triangle series draws a picture per point, one picture a series:
        // points of another colour go into a companion of that colour.
        std::map<TColor, QXYSeries*> porColor;
        for (const PuntoGrafico& pt : Serie.Puntos) {
            e.rangoAbajo.incluir(pt.X);
            e.rangoIzquierda.incluir(pt.Y);
            QXYSeries* destino = principal;
            if (Serie.TrianguloInvertido) {
                auto it = porColor.find(pt.Color);
                if (it == porColor.end()) {
                    // The first colour met uses the main series and each further one a new
                    // companion: red, blue, red puts points one and three in the main series and
                    // point two in a companion.
                    QXYSeries* s = porColor.empty() ? principal : new QScatterSeries;
                    const int lado = Escalado(12);
                    static_cast<QScatterSeries*>(s)->setMarkerSize(lado);
                    s->setLightMarker(TrianguloInvertido(QColorDe(pt.Color), lado));
                    s->setColor(QColorDe(pt.Color));
                    if (s != principal)
                        todas << s;
                    it = porColor.emplace(pt.Color, s).first;
                }
                destino = it->second;
            }
            destino->append(pt.X, pt.Y);
            // Configures the point just appended, hence count minus one. Triangles need no such
            // colour, as their picture already carries it.
            if (!Serie.TrianguloInvertido)
                destino->setPointConfiguration(int(destino->count()) - 1, QXYSeries::PointConfiguration::Color,
                                               QColorDe(pt.Color));
        }
        for (QXYSeries* s : todas) {
            s->setPointLabelsFormat(QStringLiteral("@yPoint"));
            s->setPointLabelsFont(fuente);
            s->setPointLabelsColor(texto);
            // Lets the marks of points near the edge of the plot run past it instead of being cut
            // off.
            s->setPointLabelsClipping(false);
            chart->addSeries(s);
            s->attachAxis(ejeAbajo());
            s->attachAxis(ejeIzquierda());
            // Companions have the chart's markers too; hidden, they leave the main series as the
            // only entry.
            if (s != principal)
                for (QLegendMarker* mk : chart->legend()->markers(s))
                    mk->setVisible(false);
        }
        leyenda(principal);
        break;
    }
    case TipoSerieGrafico::Tarta: {
        auto* s = new QPieSeries;
        s->setName(Serie.Titulo);
        for (const PuntoGrafico& pt : Serie.Puntos) {
            QPieSlice* t = s->append(pt.Etiqueta, pt.Y);
            t->setColor(QColorDe(pt.Color));
            t->setLabelFont(fuente);
            t->setLabelColor(texto);
            t->setLabelArmLengthFactor(0.05);
        }
        // The label with its share of the total.
        for (QPieSlice* t : s->slices())
            t->setLabel(t->label() + QLatin1Char(' ') + FormatFloat(QStringLiteral("##0.##"), t->percentage() * 100)
                        + QStringLiteral(" %"));
        PieSeries << s;
        IXPieSeries = int(PieSeries.size());
        chart->addSeries(s);
        leyenda(s);
        break;
    }
    case TipoSerieGrafico::Barras:
    case TipoSerieGrafico::BarrasH: {
        const bool horizontal = Serie.Tipo == TipoSerieGrafico::BarrasH;
        QAbstractBarSeries* s = horizontal ? static_cast<QAbstractBarSeries*>(new QHorizontalStackedBarSeries)
                                           : new QStackedBarSeries;
        s->setName(Serie.Titulo);
        s->setLabelsFormat(QStringLiteral("@value"));
        s->setBarWidth(0.7);
        // A single x outside 0 to 1000 moves the whole series to places by order. With x of 2023
        // and 2024 the bars stand at 0 and 1, where their real positions would need 2025 values in
        // each set.
        bool enOrden = false;
        for (const PuntoGrafico& pt : Serie.Puntos)
            enOrden = enOrden || pt.X < 0 || pt.X > MaxPosicionBarra;
        int huecos = 0;
        for (int i = 0; i < Serie.Puntos.size(); ++i)
            huecos = std::max(huecos, (enOrden ? i : Serie.Puntos[i].X) + 1);
        // One set a bar, holding its value at its position and nothing
        // elsewhere: stacked, each bar keeps its own colour.
        for (int i = 0; i < Serie.Puntos.size(); ++i) {
            const PuntoGrafico& pt = Serie.Puntos[i];
            const int pos = enOrden ? i : pt.X;
            auto* set = new QBarSet(pt.Etiqueta);
            // With bars at x 2 and 5 there are 6 places, and the bar at 2 holds 0, 0, its value,
            // 0, 0, 0. Places start at 0, so the count is the highest position plus one.
            QList<qreal> valores(huecos, 0.0);
            valores[pos] = pt.Y;
            set->append(valores);
            const QColor color = QColorDe(pt.Color);
            // The shading runs across the thickness of the bar, left to right on upright bars and
            // top to bottom on horizontal ones, from a lighter tone to the point's colour.
            QLinearGradient g(0, 0, horizontal ? 0 : 1, horizontal ? 1 : 0);
            g.setCoordinateMode(QGradient::ObjectBoundingMode);
            g.setColorAt(0, color.lighter(170));
            g.setColorAt(1, color);
            set->setBrush(g);
            set->setPen(QPen(color.darker(130)));
            set->setLabelFont(fuente);
            set->setLabelColor(texto);
            s->append(set);
            (horizontal ? e.rangoAbajo : e.rangoIzquierda).incluir(pt.Y);
            (horizontal ? e.rangoAbajo : e.rangoIzquierda).incluir(0);
            (horizontal ? e.etiquetasIzquierda : e.etiquetasAbajo)[pos] = pt.Etiqueta;
        }
        chart->addSeries(s);
        if (horizontal) {
            HorizBarSeries << static_cast<QHorizontalStackedBarSeries*>(s);
            IXHorizBarSeries = int(HorizBarSeries.size());
            s->attachAxis(ejeAbajo());
            s->attachAxis(posiciones(e.posicionesIzquierda, Qt::AlignLeft));
        } else {
            BarSeries << static_cast<QStackedBarSeries*>(s);
            IXBarSeries = int(BarSeries.size());
            s->attachAxis(posiciones(e.posicionesAbajo, Qt::AlignBottom));
            s->attachAxis(ejeIzquierda());
        }
        leyenda(s);
        break;
    }
    }
}

// Fits the axes to what AgregarSerie gathered. It appends categories without clearing earlier
// ones, so it is meant to run once per chart.
void TfGENEGRAF::AjustarEjes()
{
    Ejes& e = *m_ejes;
    AplicarRango(e.abajo, e.rangoAbajo);
    AplicarRango(e.izquierda, e.rangoIzquierda);
    // Each bar position gets its label in the middle of its band; the axis
    // wants distinct, non-empty names, so gaps and repeats are told apart
    // by zero-width spaces.
    auto etiquetar = [](QCategoryAxis* eje, const std::map<int, QString>& etiquetas) {
        if (!eje || etiquetas.empty())
            return;
        const int primera = etiquetas.begin()->first;
        const int ultima = etiquetas.rbegin()->first;
        // Bands are one unit wide around each position: with positions 2 to 4 the first starts at
        // 1.5 and they end at 2.5, 3.5 and 4.5. Qt wants each end beyond the one before, which the
        // rising loop ensures.
        eje->setStartValue(primera - 0.5);
        QStringList usadas;
        for (int pos = primera; pos <= ultima; ++pos) {
            const auto it = etiquetas.find(pos);
            QString etiqueta = it == etiquetas.end() ? QString() : it->second;
            // An empty name hides the label of the band below it.
            if (etiqueta.isEmpty())
                etiqueta = QChar(0x200B);
            // Adds one more invisible character until the name is new: two bars labelled A give A
            // and A plus one space, which look the same to the reader but are distinct to the
            // axis.
            while (usadas.contains(etiqueta))
                etiqueta += QChar(0x200B);
            usadas << etiqueta;
            eje->append(etiqueta, pos + 0.5);
        }
        eje->setRange(primera - 0.5, ultima + 0.5);
    };
    etiquetar(e.posicionesAbajo, e.etiquetasAbajo);
    etiquetar(e.posicionesIzquierda, e.etiquetasIzquierda);
}

// QChart gives no access to its title item, so it is sought among the chart's children by its
// visible text. The result is null when no item shows exactly the title.
QGraphicsTextItem* TfGENEGRAF::ElementoTitulo() const
{
    QChart* chart = Chart1->chart();
    for (QGraphicsItem* i : chart->childItems())
        if (auto* t = qgraphicsitem_cast<QGraphicsTextItem*>(i); t && t->isVisible() && t->toPlainText() == chart->title())
            return t;
    return nullptr;
}

// Runs each time the plot area changes and moves the title to the left edge, at the layout's left
// margin plus the chart's own. It sets only x, leaving the height to the chart.
void TfGENEGRAF::AlinearTitulo()
{
    QChart* chart = Chart1->chart();
    QGraphicsTextItem* titulo = chart->title().isEmpty() ? nullptr : ElementoTitulo();
    if (!titulo)
        return;
    qreal izquierda = 0;
    if (chart->layout())
        chart->layout()->getContentsMargins(&izquierda, nullptr, nullptr, nullptr);
    titulo->setX(izquierda + chart->margins().left());
}

// The button has already switched when clicked arrives, so isChecked is the new state. The chart
// in depth is not a widget and needs its repaint asked for.
void TfGENEGRAF::pbEtiqueta_LeyendaClick()
{
    Chart1->chart()->legend()->setVisible(pbEtiqueta_Leyenda->isChecked());
    if (Chart3D) {
        Chart3D->Leyenda = pbEtiqueta_Leyenda->isChecked();
        Chart1->viewport()->update();
    }
}

void TfGENEGRAF::pbEtiqueta2_MarcasClick()
{
    const bool ver = pbEtiqueta2_Marcas->isChecked();
    // Goes through the chart's own series rather than the window's lists, because the companions
    // of triangle series are in the chart but not in PointSeries.
    for (QAbstractSeries* s : Chart1->chart()->series()) {
        if (auto* xy = qobject_cast<QXYSeries*>(s))
            xy->setPointLabelsVisible(ver);
        else if (auto* pie = qobject_cast<QPieSeries*>(s))
            pie->setLabelsVisible(ver);
        else if (auto* bar = qobject_cast<QAbstractBarSeries*>(s))
            bar->setLabelsVisible(ver);
    }
    if (Chart3D) {
        Chart3D->Marcas = ver;
        Chart1->viewport()->update();
    }
}

void TfGENEGRAF::pbImprimirClick()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(NombreArchivoDeTitulo(windowTitle()));
    if (!Interaction().printSetup(printer, this))
        return;
    // Comes after the user's choices and before painting begins, since a printer ignores many of
    // its settings once a painter is active on it.
    Seam<DestinoImpresion>::get().Preparar(printer);
    ImprimirGrafico(printer);
}

// Draws the chart on one page, centred in depth, inside margins of 5%. If the printer cannot be
// started it returns without drawing.
void TfGENEGRAF::ImprimirGrafico(QPrinter& Printer)
{
    QPainter p;
    if (!p.begin(&Printer))
        return;
    const QRect pagina = Printer.pageLayout().paintRectPixels(Printer.resolution());
    const QRect hoja(0, 0, pagina.width() - 1, pagina.height() - 1);
    // Multiplied before dividing, as 5 / 100 alone is 0 in whole numbers: a width of 4799 gives a
    // margin of 239.
    const int mx = hoja.width() * 5 / 100, my = hoja.height() * 5 / 100;
    const QRect destino = hoja.adjusted(mx, my, -mx, -my);
    if (Chart3D) {
        // The chart as the window shows it, scaled onto the page (a window
        // not laid out yet prints at the size it asked for).
        QSizeF vista = Chart1->viewport()->size();
        if (vista.isEmpty())
            vista = Chart1->sizeHint().expandedTo(QSize(1, 1));
        // The largest size of the view's proportions that fits: a view of 640 by 400 on 3200 by
        // 4000 becomes 3200 by 2000, scaled by 5 and moved down 1000 to the middle.
        const QSizeF tamano = vista.scaled(destino.size(), Qt::KeepAspectRatio);
        p.translate(destino.x() + (destino.width() - tamano.width()) / 2,
                    destino.y() + (destino.height() - tamano.height()) / 2);
        // Scaling after the translation keeps the offset in page pixels; the other way round it
        // would be multiplied by the scale too.
        p.scale(tamano.width() / vista.width(), tamano.height() / vista.height());
        Chart3D->Dibujar(p, QRectF(QPointF(0, 0), vista));
    } else {
        Chart1->render(&p, QRectF(destino), Chart1->viewport()->rect(), Qt::KeepAspectRatio);
    }
    p.end();
}

void VisualizarGrafico(const QString& Parametros, const QString& Datos)
{
    TfGENEGRAF w(WindowInFront());
    w.ParametrosGrafico = Parametros;
    w.DatosGrafico = Datos;
    // Builds and sizes the chart before the dialog is run; the strings have to be in place by
    // then, as FormShow reads them only once.
    w.FormShow();
    Interaction().execDialog(w);
}

// Hands the function over as a callback, so that whoever opens a chart needs only the two strings
// and nothing of this window's class.
void InstalarVisorGraficos() { RegistrarAperturaGraficos(&VisualizarGrafico); }
