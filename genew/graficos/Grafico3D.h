#pragma once
// A chart drawn in depth with Qt's painter, on whatever the painter paints: a
// window on any platform (with or without OpenGL), a picture, a printer's
// page. Every kind of series has depth: bars and horizontal bars are boxes,
// points small solids (cubes, or prisms for downward triangles), lines
// ribbons, a pie a tilted disc with its rim. The series of the walls stand one
// behind the other, the first in front; an oblique projection shifts each
// depth back and up by as much. The walls take the chart's wall colour, the
// background its gradient; marks and legend read as on the flat chart.
#include "genew/dialogs/ModeloGrafico.h"

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

#include <memory>

class QPainter;

class Grafico3D {
public:
    // Fuente: the font of marks, axes and legend, sized in pixels (the title
    // is its bold, larger form), so that a drawing scaled onto a page keeps
    // the proportions of the one on screen. ColorTexto: the marks' colour.
    Grafico3D(const ModeloGrafico& Modelo, const QFont& Fuente, const QColor& ColorTexto);
    ~Grafico3D();
    Grafico3D(const Grafico3D&) = delete;
    Grafico3D& operator=(const Grafico3D&) = delete;

    bool Leyenda = false;
    bool Marcas = false;

    // The whole chart (background, title, legend, walls, series, marks)
    // inside Zona, in the painter's coordinates.
    void Dibujar(QPainter& P, const QRectF& Zona) const;

    // The texts of a series' marks, one a point, as drawn: the value, or for
    // a pie the label with its share of the total.
    QStringList TextosMarcas(int Serie) const;

private:
    struct Datos;
    std::unique_ptr<Datos> d;
};
