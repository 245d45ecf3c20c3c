#pragma once
// What the chart viewer draws, read from its two texts without a window: the
// set-up ("Titulo=Ventas;Medidas=450x300" ...) and one line per series
// ("Tipo=Barras;Color=Azul;Titulo=...;Valores=1:12,5:Enero/2:7:Febrero").
#include "platform/core/Graphics.h"

#include <QList>
#include <QSize>
#include <QString>
#include <optional>

enum class TipoSerieGrafico { Lineas, Tarta, Barras, Puntos, BarrasH };

struct PuntoGrafico {
    int X = 0;          // for BarrasH the position on the vertical axis
    double Y = 0;       // for BarrasH the bar's length
    QString Etiqueta;
    TColor Color = 0;
};

struct SerieGrafico {
    TipoSerieGrafico Tipo = TipoSerieGrafico::Lineas;
    QString Titulo;
    bool IncluirEnLeyenda = false;
    bool TrianguloInvertido = false;  // points drawn as downward triangles
    QList<PuntoGrafico> Puntos;
};

struct ModeloGrafico {
    QString Titulo;
    bool Degradado = true;
    bool Vista3D = true;
    bool Marcas = false;
    bool Leyenda = false;
    std::optional<QSize> Medidas;  // unscaled; absent when not given
    bool PanelControl = true;
    bool StatusBar = true;
    QList<SerieGrafico> Series;
};

// The colours a series without colours of its own takes, one per point, shared
// by every series of a chart; after the last one it stays on "Blanco".
extern const QStringList CicloColoresGrafico;
// At most this many series of each kind; the lines after are skipped.
constexpr int MaxSeriesPorTipoGrafico = 10;

// Reads the two texts. A series line of no known kind, an eleventh series of a
// kind, and a point whose numbers cannot be read are skipped.
ModeloGrafico LeerModeloGrafico(const QString& ParametrosGrafico, const QString& DatosGrafico);
