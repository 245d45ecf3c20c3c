#include "genew/graficos/Grafico3D.h"

#include "platform/core/Numbers.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace {

QColor ColorDe(TColor c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

const QColor ColorPared(255, 255, 217);
const QColor ColorBorde(110, 110, 110);
const QColor ColorRejilla(150, 150, 150);

// Bars stand at their x, as on the flat chart; a series whose x run far (or
// below 0) places its bars in the order of its points instead.
constexpr int MaxPosicionBarra = 1000;

QList<int> PosicionesSerie(const SerieGrafico& s)
{
    bool enOrden = false;
    for (const PuntoGrafico& p : s.Puntos)
        enOrden = enOrden || p.X < 0 || p.X > MaxPosicionBarra;
    QList<int> r;
    for (int i = 0; i < s.Puntos.size(); ++i)
        r << (enOrden ? i : s.Puntos[i].X);
    return r;
}

bool EsBarra(TipoSerieGrafico t) { return t == TipoSerieGrafico::Barras || t == TipoSerieGrafico::BarrasH; }

// The values an axis spans, widened as series are added.
struct Rango {
    double min = std::numeric_limits<double>::max();
    double max = std::numeric_limits<double>::lowest();
    bool vacio() const { return min > max; }
    void incluir(double v)
    {
        if (!std::isfinite(v))
            return;
        min = std::min(min, v);
        max = std::max(max, v);
    }
};

// An axis: its span, its ticks, and for bar positions their labels.
struct Escala {
    double min = 0, max = 1;
    QList<double> marcas;
    bool porPosiciones = false;
    std::map<int, QString> etiquetas;
    double fraccion(double v) const { return (v - min) / (max - min); }
};

// Rounds a span out to ticks of 1, 2 or 5 times a power of ten, about five of
// them, leaving some room past the values (none past 0, where bars start).
Escala EscalaNumerica(Rango r)
{
    Escala e;
    if (r.vacio()) {
        r.incluir(0);
        r.incluir(1);
    }
    double a = r.min, b = r.max;
    if (a == b) {
        const double margen = std::max(1.0, std::abs(a) * 0.1);
        a = a == 0 ? a : a - margen;
        b = b + margen;
    } else {
        const double margen = (b - a) * 0.05;
        a = a == 0 ? a : a - margen;
        b = b == 0 ? b : b + margen;
    }
    const double paso0 = (b - a) / 5;
    if (!std::isfinite(paso0) || paso0 <= 0) {
        e.marcas = {0, 1};
        return e;
    }
    const double potencia = std::pow(10.0, std::floor(std::log10(paso0)));
    double paso = potencia;
    for (const double f : {1.0, 2.0, 5.0, 10.0})
        if (paso0 <= f * potencia) {
            paso = f * potencia;
            break;
        }
    e.min = std::floor(a / paso + 1e-9) * paso;
    e.max = std::ceil(b / paso - 1e-9) * paso;
    if (e.max <= e.min)
        e.max = e.min + paso;
    for (int i = 0; i <= 50; ++i) {
        const double v = e.min + i * paso;
        if (v > e.max + paso / 2)
            break;
        e.marcas << (std::abs(v) < paso * 1e-9 ? 0.0 : v);
    }
    return e;
}

QString TextoMarcaEje(double v, const Escala& e)
{
    const double paso = e.marcas.size() > 1 ? e.marcas[1] - e.marcas[0] : 1;
    const int decimales = std::clamp(int(-std::floor(std::log10(paso) + 1e-9)), 0, 6);
    return FormatFloat(QStringLiteral("#,##0") + (decimales ? "." + QString(decimales, u'#') : QString()), v);
}

// Where a point of the walls' space lands: x and y in axis values, z from 0
// (the front) to 1 (the back wall), shifted back and up by its depth.
struct Proyeccion {
    QRectF frente;
    double fondo = 0;  // the depth, in the drawing's units, across and up
    Escala x, y;
    QPointF punto(double X, double Y, double Z) const
    {
        // Values far out of the axes (a span too wide for a double) stay
        // near the walls, out of sight, instead of at no place at all.
        const auto cerca = [](double f) { return std::isnan(f) ? 0.0 : std::clamp(f, -4.0, 5.0); };
        const double fx = cerca(x.fraccion(X)), fy = cerca(y.fraccion(Y));
        return {frente.left() + fx * frente.width() + Z * fondo, frente.bottom() - fy * frente.height() - Z * fondo};
    }
};

// A box given by its corners in the walls' space: the front face, the top
// and the right side, the faces a viewer above and to the right sees.
// Horizontal: the front's shading runs top to bottom, as a lying bar's.
void Caja(QPainter& P, const Proyeccion& pr, double x0, double x1, double y0, double y1, double z0, double z1,
          const QColor& c, bool Horizontal)
{
    if (x0 > x1)
        std::swap(x0, x1);
    if (y0 > y1)
        std::swap(y0, y1);
    const QPointF a = pr.punto(x0, y0, z0), b = pr.punto(x1, y0, z0), cc = pr.punto(x1, y1, z0), dd = pr.punto(x0, y1, z0);
    const QPointF bb = pr.punto(x1, y0, z1), cb = pr.punto(x1, y1, z1), db = pr.punto(x0, y1, z1);
    P.setPen(QPen(c.darker(130), 1));
    P.setBrush(c.darker(150));
    P.drawPolygon(QPolygonF{b, bb, cb, cc});
    P.setBrush(c.lighter(125));
    P.drawPolygon(QPolygonF{dd, cc, cb, db});
    const QRectF frente = QRectF(dd, b).normalized();
    QLinearGradient g(frente.topLeft(), Horizontal ? frente.bottomLeft() : frente.topRight());
    g.setColorAt(0, c.lighter(170));
    g.setColorAt(1, c);
    P.setBrush(g);
    P.drawPolygon(QPolygonF{a, b, cc, dd});
}

// A point as a small solid: a cube, or a prism on a downward triangle.
void Solido(QPainter& P, QPointF Centro, double Lado, double Fondo, const QColor& c, bool Triangulo)
{
    const double m = Lado / 2;
    const QPointF atras(Fondo, -Fondo);
    P.setPen(QPen(c.darker(130), 1));
    if (Triangulo) {
        const QPointF izq = Centro + QPointF(-m, -m), der = Centro + QPointF(m, -m), pico = Centro + QPointF(0, m);
        P.setBrush(c.darker(150));
        P.drawPolygon(QPolygonF{der, der + atras, pico + atras, pico});
        P.setBrush(c.lighter(125));
        P.drawPolygon(QPolygonF{izq, der, der + atras, izq + atras});
        P.setBrush(c);
        P.drawPolygon(QPolygonF{izq, der, pico});
        return;
    }
    const QRectF f(Centro - QPointF(m, m), QSizeF(Lado, Lado));
    P.setBrush(c.darker(150));
    P.drawPolygon(QPolygonF{f.topRight(), f.topRight() + atras, f.bottomRight() + atras, f.bottomRight()});
    P.setBrush(c.lighter(125));
    P.drawPolygon(QPolygonF{f.topLeft(), f.topRight(), f.topRight() + atras, f.topLeft() + atras});
    QLinearGradient g(f.topLeft(), f.bottomRight());
    g.setColorAt(0, c.lighter(150));
    g.setColorAt(1, c);
    P.setBrush(g);
    P.drawRect(f);
}

QPointF EnElipse(const QRectF& e, double Grados)
{
    const double r = qDegreesToRadians(Grados);
    return {e.center().x() + e.width() / 2 * std::cos(r), e.center().y() - e.height() / 2 * std::sin(r)};
}

// A mark: a short arrow from the anchor, then the text, away from it.
void Marca(QPainter& P, QPointF Ancla, QPointF Direccion, double Flecha, const QString& Texto, const QColor& Color)
{
    const QFontMetricsF fm(P.font());
    const QPointF fin = Ancla + Direccion * Flecha;
    P.setPen(QPen(Color, 1));
    P.drawLine(Ancla, fin);
    const QSizeF t(fm.horizontalAdvance(Texto) + 2, fm.height());
    QPointF esquina(fin.x() - t.width() / 2, fin.y() - t.height() / 2);
    if (Direccion.x() > 0.3)
        esquina.rx() = fin.x() + 1;
    else if (Direccion.x() < -0.3)
        esquina.rx() = fin.x() - t.width() - 1;
    if (Direccion.y() < -0.3)
        esquina.ry() = fin.y() - t.height();
    else if (Direccion.y() > 0.3)
        esquina.ry() = fin.y();
    // Kept inside the drawing, at the cost of leaving its arrow's end.
    const QRectF dentro = P.clipBoundingRect();
    if (!dentro.isEmpty()) {
        esquina.rx() = std::max(dentro.left(), std::min(esquina.x(), dentro.right() - t.width()));
        esquina.ry() = std::max(dentro.top(), std::min(esquina.y(), dentro.bottom() - t.height()));
    }
    P.drawText(QRectF(esquina, t), Qt::AlignCenter, Texto);
}

}  // namespace

struct Grafico3D::Datos {
    ModeloGrafico modelo;
    QFont fuente;
    QColor texto;
    QList<int> enParedes;  // the series drawn between the walls, front to back
    QList<int> tartas;
    QList<QList<int>> posiciones;  // of each series' bars
    QList<QStringList> marcas;
    Escala x, y;

    void DibujarParedes(QPainter& P, const Proyeccion& pr) const;
    void DibujarEjes(QPainter& P, const Proyeccion& pr) const;
    // The series' solids, or (SoloMarcas) only its marks, drawn over all.
    void DibujarSerie(QPainter& P, const Proyeccion& pr, int Serie, double z0, double z1, bool SoloMarcas) const;
    // The radius a pie has in a cell, the room of its marks left around it.
    double RadioTarta(const QRectF& Celda, int Serie, bool ConMarcas, const QFontMetricsF& fm) const;
    void DibujarTarta(QPainter& P, const QRectF& Celda, int Serie, bool ConMarcas) const;
};

Grafico3D::Grafico3D(const ModeloGrafico& Modelo, const QFont& Fuente, const QColor& ColorTexto) : d(new Datos)
{
    d->modelo = Modelo;
    d->fuente = Fuente;
    d->texto = ColorTexto;
    Rango rx, ry;
    bool barras = false, barrasH = false;
    std::map<int, QString> etiquetasX, etiquetasY;
    for (int k = 0; k < Modelo.Series.size(); ++k) {
        const SerieGrafico& s = Modelo.Series[k];
        d->posiciones << (EsBarra(s.Tipo) ? PosicionesSerie(s) : QList<int>());
        QStringList marcas;
        if (s.Tipo == TipoSerieGrafico::Tarta) {
            d->tartas << k;
            double total = 0;
            for (const PuntoGrafico& p : s.Puntos)
                total += p.Y;
            for (const PuntoGrafico& p : s.Puntos)
                marcas << p.Etiqueta + QLatin1Char(' ')
                              + FormatFloat(QStringLiteral("##0.##"), total == 0 ? 0 : p.Y / total * 100)
                              + QStringLiteral(" %");
            d->marcas << marcas;
            continue;
        }
        d->enParedes << k;
        for (int i = 0; i < s.Puntos.size(); ++i) {
            const PuntoGrafico& p = s.Puntos[i];
            marcas << FloatToStr(p.Y);
            switch (s.Tipo) {
            case TipoSerieGrafico::Barras:
                barras = true;
                rx.incluir(d->posiciones[k][i] - 0.5);
                rx.incluir(d->posiciones[k][i] + 0.5);
                ry.incluir(p.Y);
                ry.incluir(0);
                etiquetasX[d->posiciones[k][i]] = p.Etiqueta;
                break;
            case TipoSerieGrafico::BarrasH:
                barrasH = true;
                ry.incluir(d->posiciones[k][i] - 0.5);
                ry.incluir(d->posiciones[k][i] + 0.5);
                rx.incluir(p.Y);
                rx.incluir(0);
                etiquetasY[d->posiciones[k][i]] = p.Etiqueta;
                break;
            default:
                rx.incluir(p.X);
                ry.incluir(p.Y);
                break;
            }
        }
        d->marcas << marcas;
    }
    // An axis of bar positions names them, the other carries numbers; with
    // bars of both kinds the bottom one names the upright bars' positions.
    const auto porPosiciones = [](const Rango& r, std::map<int, QString> etiquetas) {
        Escala e;
        e.porPosiciones = true;
        e.min = r.min;
        e.max = r.max;
        e.etiquetas = std::move(etiquetas);
        for (const auto& [pos, etiqueta] : e.etiquetas)
            e.marcas << pos;
        return e;
    };
    d->x = barras ? porPosiciones(rx, std::move(etiquetasX)) : EscalaNumerica(rx);
    d->y = barrasH && !barras ? porPosiciones(ry, std::move(etiquetasY)) : EscalaNumerica(ry);
}

Grafico3D::~Grafico3D() = default;

QStringList Grafico3D::TextosMarcas(int Serie) const { return d->marcas.value(Serie); }

void Grafico3D::Datos::DibujarParedes(QPainter& P, const Proyeccion& pr) const
{
    const QRectF& f = pr.frente;
    const QPointF atras(pr.fondo, -pr.fondo);
    const QRectF fondo = f.translated(atras);
    P.setPen(QPen(ColorBorde, 1));
    P.setBrush(ColorPared);
    P.drawRect(fondo);
    P.drawPolygon(QPolygonF{f.topLeft(), f.bottomLeft(), fondo.bottomLeft(), fondo.topLeft()});
    P.drawPolygon(QPolygonF{f.bottomLeft(), f.bottomRight(), fondo.bottomRight(), fondo.bottomLeft()});
    // The grid: the numbers across the back and the left wall, positions
    // along the back and the floor.
    P.setPen(QPen(ColorRejilla, 1, Qt::DotLine));
    if (!y.porPosiciones)
        for (double v : y.marcas) {
            if (v <= y.min || v >= y.max)
                continue;
            const QPointF delante = pr.punto(x.min, v, 0), detras = pr.punto(x.min, v, 1);
            P.drawLine(delante, detras);
            P.drawLine(detras, pr.punto(x.max, v, 1));
        }
    if (!x.porPosiciones)
        for (double v : x.marcas) {
            if (v <= x.min || v >= x.max)
                continue;
            const QPointF delante = pr.punto(v, y.min, 0), detras = pr.punto(v, y.min, 1);
            P.drawLine(delante, detras);
            P.drawLine(detras, pr.punto(v, y.max, 1));
        }
}

void Grafico3D::Datos::DibujarEjes(QPainter& P, const Proyeccion& pr) const
{
    const QFontMetricsF fm(P.font());
    const double marca = fm.height() / 4;
    P.setPen(QPen(ColorBorde, 1));
    P.drawLine(pr.frente.bottomLeft(), pr.frente.topLeft());
    P.drawLine(pr.frente.bottomLeft(), pr.frente.bottomRight());
    P.setPen(QPen(texto, 1));
    QRectF anterior;
    for (double v : y.marcas) {
        const QString t = y.porPosiciones ? y.etiquetas.at(int(v)) : TextoMarcaEje(v, y);
        const QPointF p = pr.punto(x.min, v, 0);
        P.drawLine(p, p - QPointF(marca, 0));
        const QRectF r(p.x() - marca - 2 - fm.horizontalAdvance(t) - 2, p.y() - fm.height() / 2,
                       fm.horizontalAdvance(t) + 2, fm.height());
        // Labels that would overlap the one before are left out.
        if (anterior.isNull() || !r.intersects(anterior)) {
            P.drawText(r, Qt::AlignRight | Qt::AlignVCenter, t);
            anterior = r;
        }
    }
    anterior = QRectF();
    for (double v : x.marcas) {
        const QString t = x.porPosiciones ? x.etiquetas.at(int(v)) : TextoMarcaEje(v, x);
        const QPointF p = pr.punto(v, y.min, 0);
        P.drawLine(p, p + QPointF(0, marca));
        const double ancho = fm.horizontalAdvance(t) + 2;
        const QRectF r(p.x() - ancho / 2, p.y() + marca + 1, ancho, fm.height());
        if (anterior.isNull() || !r.adjusted(-2, 0, 2, 0).intersects(anterior)) {
            P.drawText(r, Qt::AlignCenter, t);
            anterior = r;
        }
    }
}

void Grafico3D::Datos::DibujarSerie(QPainter& P, const Proyeccion& pr, int Serie, double z0, double z1,
                                    bool SoloMarcas) const
{
    const SerieGrafico& s = modelo.Series[Serie];
    const QList<PuntoGrafico>& pts = s.Puntos;
    const double flecha = std::max(3.0, QFontMetricsF(P.font()).height() / 4);
    const double zm = (z0 + z1) / 2;
    // Nearer to a viewer above and to the right: what stands further right
    // (or higher, for lying bars) is drawn last.
    QList<int> orden;
    for (int i = 0; i < pts.size(); ++i)
        orden << i;
    struct Ancla {
        QPointF punto, direccion;
        int indice;
    };
    QList<Ancla> anclas;
    switch (s.Tipo) {
    case TipoSerieGrafico::Barras:
    case TipoSerieGrafico::BarrasH: {
        const bool h = s.Tipo == TipoSerieGrafico::BarrasH;
        const QList<int>& pos = posiciones[Serie];
        std::stable_sort(orden.begin(), orden.end(), [&](int a, int b) { return pos[a] < pos[b]; });
        for (int i : orden) {
            const double v = pts[i].Y, p = pos[i];
            // A bar of 0 has no height: drawn, it would lie on the floor as a
            // slab in a colour the legend does not have. Its mark stays.
            if (!SoloMarcas && v != 0 && h)
                Caja(P, pr, 0, v, p - 0.35, p + 0.35, z0, z1, ColorDe(pts[i].Color), true);
            else if (!SoloMarcas && v != 0)
                Caja(P, pr, p - 0.35, p + 0.35, 0, v, z0, z1, ColorDe(pts[i].Color), false);
            if (h)
                anclas.append({pr.punto(v, p, v >= 0 ? zm : z0), QPointF(v >= 0 ? 1 : -1, 0), i});
            else
                anclas.append({v >= 0 ? pr.punto(p, v, zm) : pr.punto(p, v, z0), QPointF(0, v >= 0 ? -1 : 1), i});
        }
        break;
    }
    case TipoSerieGrafico::Puntos: {
        std::stable_sort(orden.begin(), orden.end(),
                         [&](int a, int b) { return pts[a].X + pts[a].Y * 1e-9 < pts[b].X + pts[b].Y * 1e-9; });
        const double lado = std::max(6.0, QFontMetricsF(P.font()).height() * 0.9);
        const double fondo = std::min(lado, (z1 - z0) * pr.fondo);
        for (int i : orden) {
            const QPointF c = pr.punto(pts[i].X, pts[i].Y, zm) - QPointF(fondo / 2, -fondo / 2);
            if (!SoloMarcas)
                Solido(P, c, lado, fondo, ColorDe(pts[i].Color), s.TrianguloInvertido);
            anclas.append({c + QPointF(fondo / 2, -fondo / 2 - lado / 2), QPointF(0, -1), i});
        }
        break;
    }
    case TipoSerieGrafico::Lineas: {
        // A ribbon: each stretch in the colour of the point it reaches; its
        // upper face where the viewer sees it, its under face, darker, where
        // the line climbs steeper than the view looks down.
        for (int i = 1; i < pts.size() && !SoloMarcas; ++i) {
            const QPointF a = pr.punto(pts[i - 1].X, pts[i - 1].Y, z0), b = pr.punto(pts[i].X, pts[i].Y, z0);
            const QPointF ab = pr.punto(pts[i - 1].X, pts[i - 1].Y, z1), bb = pr.punto(pts[i].X, pts[i].Y, z1);
            const QPolygonF cinta{a, b, bb, ab};
            double area = 0;
            for (int k = 0; k < 4; ++k)
                area += cinta[k].x() * cinta[(k + 1) % 4].y() - cinta[(k + 1) % 4].x() * cinta[k].y();
            const QColor c = ColorDe(pts[i].Color);
            P.setPen(QPen(c.darker(130), 1));
            P.setBrush(area <= 0 ? c : c.darker(150));
            P.drawPolygon(cinta);
        }
        if (pts.size() == 1 && !SoloMarcas)
            Solido(P, pr.punto(pts[0].X, pts[0].Y, z0), std::max(6.0, QFontMetricsF(P.font()).height() * 0.5),
                   (z1 - z0) * pr.fondo, ColorDe(pts[0].Color), false);
        for (int i = 0; i < pts.size(); ++i)
            anclas.append({pr.punto(pts[i].X, pts[i].Y, zm), QPointF(0, -1), i});
        break;
    }
    case TipoSerieGrafico::Tarta:
        break;
    }
    if (!SoloMarcas)
        return;
    for (const Ancla& a : anclas)
        Marca(P, a.punto, a.direccion, flecha, marcas[Serie].value(a.indice), texto);
}

double Grafico3D::Datos::RadioTarta(const QRectF& Celda, int Serie, bool ConMarcas, const QFontMetricsF& fm) const
{
    const double flecha = std::max(3.0, fm.height() / 4);
    double ancho = 0;
    if (ConMarcas)
        for (const QString& t : marcas[Serie])
            ancho = std::max(ancho, fm.horizontalAdvance(t));
    const double libreX = ConMarcas ? ancho + flecha * 2 + 4 : 2;
    const double libreY = ConMarcas ? fm.height() + flecha * 2 : 2;
    // Tilted: the disc's height half its width, the rim a sixth of its radius.
    return std::min((Celda.width() - 2 * libreX) / 2, (Celda.height() - 2 * libreY) / 1.16);
}

void Grafico3D::Datos::DibujarTarta(QPainter& P, const QRectF& Celda, int Serie, bool ConMarcas) const
{
    const SerieGrafico& s = modelo.Series[Serie];
    double total = 0;
    for (const PuntoGrafico& p : s.Puntos)
        total += std::max(0.0, p.Y);
    if (total <= 0 || !std::isfinite(total))
        return;
    const QFontMetricsF fm(P.font());
    const double flecha = std::max(3.0, fm.height() / 4);
    // Marks take room around the pie, but in a narrow cell they rather reach
    // out of it than shrink the pie to nothing.
    const double entero = std::min(Celda.width() / 2, Celda.height() / 1.16) - 2;
    const double rx = std::max({8.0, entero * 0.6, RadioTarta(Celda, Serie, ConMarcas, fm)});
    const double ry = rx * 0.5, canto = rx * 0.16;
    const QRectF disco(Celda.center().x() - rx, Celda.center().y() - canto / 2 - ry, 2 * rx, 2 * ry);
    const QPointF abajo(0, canto);

    struct Porcion {
        double desde, barrido;  // degrees, counter-clockwise from three o'clock
        QColor color;
        int indice;
    };
    QList<Porcion> porciones;
    double angulo = 90;  // from twelve o'clock, clockwise
    for (int i = 0; i < s.Puntos.size(); ++i) {
        if (s.Puntos[i].Y <= 0)
            continue;
        const double barrido = -360 * s.Puntos[i].Y / total;
        porciones.append({angulo, barrido, ColorDe(s.Puntos[i].Color), i});
        angulo += barrido;
    }
    // The rim: the part of each slice on the near half of the disc (below
    // its centre), shaded darker toward the sides as a cylinder's.
    for (const Porcion& p : porciones) {
        const double hasta = p.desde, desde = p.desde + p.barrido;
        for (const double cerca : {-180.0, 180.0}) {
            const double a = std::max(desde, cerca), b = std::min(hasta, cerca + 180);
            if (b - a < 0.01)
                continue;
            QPolygonF borde;
            const int pasos = std::max(2, int((b - a) / 3));
            for (int k = 0; k <= pasos; ++k)
                borde << EnElipse(disco, a + (b - a) * k / pasos);
            for (int k = pasos; k >= 0; --k)
                borde << EnElipse(disco, a + (b - a) * k / pasos) + abajo;
            QLinearGradient g(disco.left(), 0, disco.right(), 0);
            g.setColorAt(0, p.color.darker(185));
            g.setColorAt(0.4, p.color.darker(140));
            g.setColorAt(1, p.color.darker(175));
            P.setPen(QPen(p.color.darker(200), 1));
            P.setBrush(g);
            P.drawPolygon(borde);
        }
    }
    for (const Porcion& p : porciones) {
        QPainterPath porcion;
        porcion.moveTo(disco.center());
        porcion.arcTo(disco, p.desde, p.barrido);
        porcion.closeSubpath();
        QRadialGradient g(disco.center(), rx);
        g.setColorAt(0, p.color.lighter(135));
        g.setColorAt(1, p.color);
        P.setPen(QPen(p.color.darker(120), 1));
        P.setBrush(g);
        P.drawPath(porcion);
    }
    if (!ConMarcas)
        return;
    for (const Porcion& p : porciones) {
        const double medio = p.desde + p.barrido / 2;
        const double r = qDegreesToRadians(medio);
        QPointF ancla = EnElipse(disco, medio);
        if (std::sin(r) < 0)
            ancla += abajo;
        Marca(P, ancla, QPointF(std::cos(r), -std::sin(r)), flecha, marcas[Serie].value(p.indice), texto);
    }
}

void Grafico3D::Dibujar(QPainter& P, const QRectF& Zona) const
{
    const ModeloGrafico& m = d->modelo;
    P.save();
    P.setClipRect(Zona);
    P.setRenderHint(QPainter::Antialiasing);
    if (m.Degradado) {
        QLinearGradient g(Zona.topLeft(), Zona.bottomLeft());
        g.setColorAt(0, QColor(0, 128, 255));
        g.setColorAt(1, QColor(255, 255, 128));
        P.fillRect(Zona, g);
    } else {
        P.fillRect(Zona, Qt::white);
    }
    P.setFont(d->fuente);
    const QFontMetricsF fm(d->fuente);
    const double margen = fm.height() / 2;
    QRectF libre = Zona.adjusted(margen, margen, -margen, -margen);

    if (!m.Titulo.isEmpty()) {
        QFont f = d->fuente;
        f.setBold(true);
        f.setPixelSize(std::max(1, int(std::lround(QFontInfo(d->fuente).pixelSize() * 1.25))));
        const QFontMetricsF ft(f);
        P.setFont(f);
        P.setPen(d->texto);
        P.drawText(QRectF(libre.left(), libre.top(), libre.width(), ft.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   m.Titulo);
        libre.setTop(libre.top() + ft.height() + margen / 2);
        P.setFont(d->fuente);
    }
    if (Leyenda) {
        // One entry a series that asks for it, in the colour of its first
        // point, in rows centred under the title.
        struct Entrada {
            QString titulo;
            QColor color;
            double ancho;
        };
        QList<Entrada> entradas;
        const double cuadro = fm.height() * 0.7, hueco = fm.height();
        for (const SerieGrafico& s : m.Series)
            if (s.IncluirEnLeyenda)
                entradas.append({s.Titulo, s.Puntos.isEmpty() ? QColor(Qt::white) : ColorDe(s.Puntos.first().Color),
                                 cuadro + 4 + fm.horizontalAdvance(s.Titulo)});
        QList<QList<Entrada>> filas;
        double usado = 0;
        for (const Entrada& e : entradas) {
            if (filas.isEmpty() || (usado + e.ancho > libre.width() && !filas.last().isEmpty())) {
                filas.append(QList<Entrada>());
                usado = 0;
            }
            filas.last() << e;
            usado += e.ancho + hueco;
        }
        for (const QList<Entrada>& fila : filas) {
            double ancho = -hueco;
            for (const Entrada& e : fila)
                ancho += e.ancho + hueco;
            double x = libre.center().x() - ancho / 2;
            for (const Entrada& e : fila) {
                P.setPen(QPen(e.color.darker(150), 1));
                P.setBrush(e.color);
                P.drawRect(QRectF(x, libre.top() + (fm.height() - cuadro) / 2, cuadro, cuadro));
                P.setPen(d->texto);
                P.drawText(QRectF(x + cuadro + 4, libre.top(), e.ancho - cuadro - 4 + 2, fm.height()),
                           Qt::AlignLeft | Qt::AlignVCenter, e.titulo);
                x += e.ancho + hueco;
            }
            libre.setTop(libre.top() + fm.height());
        }
        if (!filas.isEmpty())
            libre.setTop(libre.top() + margen / 2);
    }

    // Pies beside the walls take a column at the right; alone, the whole
    // chart. Several share it in the rows and columns that give them most
    // room.
    QRectF tartas;
    const bool soloTartas = d->enParedes.isEmpty() && !d->tartas.isEmpty();
    if (soloTartas) {
        tartas = libre;
    } else if (!d->tartas.isEmpty()) {
        tartas = QRectF(libre.right() - libre.width() / 3, libre.top(), libre.width() / 3, libre.height());
        libre.setRight(tartas.left() - margen);
    }
    const int nTartas = int(d->tartas.size());
    int columnas = 1;
    double mejor = std::numeric_limits<double>::lowest();
    for (int c = 1; c <= nTartas; ++c) {
        const int filas = (nTartas + c - 1) / c;
        const QRectF celda(0, 0, tartas.width() / c, tartas.height() / filas);
        double radio = std::numeric_limits<double>::max();
        for (int t : d->tartas)
            radio = std::min(radio, d->RadioTarta(celda, t, Marcas, fm));
        if (radio > mejor + 0.5) {
            mejor = radio;
            columnas = c;
        }
    }
    if (!soloTartas) {
        // Room for the axes' labels left and below, then the walls.
        Proyeccion pr;
        pr.x = d->x;
        pr.y = d->y;
        double izquierda = 0;
        for (double v : pr.y.marcas)
            izquierda = std::max(izquierda, fm.horizontalAdvance(pr.y.porPosiciones ? pr.y.etiquetas.at(int(v))
                                                                                   : TextoMarcaEje(v, pr.y)));
        const QRectF paredes = libre.adjusted(izquierda + fm.height() / 4 + 6, 0, 0, -(fm.height() * 1.25 + 2));
        if (paredes.width() > 20 && paredes.height() > 20) {
            const int n = std::max<int>(1, int(d->enParedes.size()));
            const double base = std::min(paredes.width(), paredes.height());
            pr.fondo = base * std::min(0.3, 0.1 + 0.05 * n);
            pr.frente = paredes.adjusted(0, pr.fondo, -pr.fondo, 0);
            d->DibujarParedes(P, pr);
            d->DibujarEjes(P, pr);
            // Back to front, so that the nearer series cover the farther.
            for (int k = n - 1; k >= 0 && k < d->enParedes.size(); --k)
                d->DibujarSerie(P, pr, d->enParedes[k], (k + 0.1) / n, (k + 0.9) / n, false);
            // The marks over every series.
            if (Marcas)
                for (int k = n - 1; k >= 0 && k < d->enParedes.size(); --k)
                    d->DibujarSerie(P, pr, d->enParedes[k], (k + 0.1) / n, (k + 0.9) / n, true);
        }
    }
    for (int i = 0; i < nTartas; ++i) {
        const int filas = (nTartas + columnas - 1) / columnas;
        const QSizeF celda(tartas.width() / columnas, tartas.height() / filas);
        d->DibujarTarta(P,
                        QRectF(tartas.topLeft() + QPointF(i % columnas * celda.width(), i / columnas * celda.height()),
                               celda),
                        d->tartas[i], Marcas);
    }
    P.restore();
}
