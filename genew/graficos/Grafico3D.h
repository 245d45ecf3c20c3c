#pragma once
// The chart window's view in depth, on Qt Data Visualization, for the charts
// it can draw: vertical bars ("Barras") as bars in depth, points ("Puntos")
// as a scatter in depth. A chart with lines, pies or horizontal bars, or
// with bars beside points (two kinds of graph), is drawn flat on Qt Charts.
// Only this library links Qt Data Visualization.
#include <QImage>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QWidget>

class QAbstract3DGraph;
class QBar3DSeries;
class QLabel;
class QScatter3DSeries;
struct ModeloGrafico;

enum class VistaGrafico { Plana, Barras, Puntos };

// How a chart is drawn: in depth unless "Vista3D" is "NO", when it has
// series and all of them are vertical bars, or all of them points.
VistaGrafico VistaDeGrafico(const ModeloGrafico& Modelo);

// The bars of a chart in depth, one series each: a row for each bar
// position (its label the bars' label there; the first bar's colour
// colours the row), one column, the series side by side in it.
struct Barras3D {
    QList<QBar3DSeries*> Series;  // the caller owns them until a graph takes them
    QStringList Etiquetas;        // the rows' labels, by position
    QList<int> Posiciones;        // the positions of the rows
};
Barras3D SeriesBarras3D(const ModeloGrafico& Modelo);
// The points of a chart in depth: each chart series at its own depth (its
// index), one series of the graph for each colour of its points.
QList<QScatter3DSeries*> SeriesPuntos3D(const ModeloGrafico& Modelo);

// Whether this session draws in depth: Qt Data Visualization needs a
// window's OpenGL surface, which the offscreen and minimal platforms do not
// give it.
bool Graficos3DDisponibles();

// The view: the graph in a window container, with the legend as a line of
// coloured titles under it and the marks as labels of each value.
class Grafico3D : public QWidget {
    Q_OBJECT
public:
    // nullptr when the chart is drawn flat or no OpenGL surface can be had.
    static Grafico3D* Crear(const ModeloGrafico& Modelo, QWidget* Padre);
    ~Grafico3D() override;
    QAbstract3DGraph* Grafico() const { return m_grafico; }
    QLabel* Leyenda() const { return m_leyenda; }
    VistaGrafico Vista() const { return m_vista; }
    void MostrarLeyenda(bool Ver);
    void MostrarMarcas(bool Ver);
    bool MarcasVisibles() const { return m_marcas; }
    // The graph drawn into a picture of that size.
    QImage Imagen(QSize Tamano) const;

private:
    Grafico3D(QWidget* Padre, QAbstract3DGraph* Grafico, VistaGrafico Vista);
    QAbstract3DGraph* m_grafico;
    QLabel* m_leyenda = nullptr;
    VistaGrafico m_vista;
    bool m_marcas = false;
    struct Marca {
        double X, Y, Z;
        QString Texto;
    };
    QList<Marca> m_valores;
};
