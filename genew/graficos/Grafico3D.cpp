#include "genew/graficos/Grafico3D.h"

#include "genew/dialogs/ModeloGrafico.h"
#include "platform/core/Numbers.h"

#include <QGuiApplication>
#include <QLabel>
#include <QQuaternion>
#include <QVBoxLayout>
#include <QtDataVisualization/Q3DBars>
#include <QtDataVisualization/Q3DCamera>
#include <QtDataVisualization/Q3DScatter>
#include <QtDataVisualization/Q3DScene>
#include <QtDataVisualization/Q3DTheme>
#include <QtDataVisualization/QBar3DSeries>
#include <QtDataVisualization/QBarDataProxy>
#include <QtDataVisualization/QCategory3DAxis>
#include <QtDataVisualization/QCustom3DLabel>
#include <QtDataVisualization/QScatter3DSeries>
#include <QtDataVisualization/QScatterDataProxy>
#include <QtDataVisualization/QValue3DAxis>

#include <algorithm>
#include <map>

namespace {

QColor ColorDe(TColor c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

// As the flat chart: bars stand at their x, unless a series' x run far (or
// below 0), when its bars stand in the order of their points.
constexpr int kMaxPosicion = 1000;

QList<int> PosicionesSerie(const SerieGrafico& s)
{
    bool enOrden = false;
    for (const PuntoGrafico& p : s.Puntos)
        enOrden = enOrden || p.X < 0 || p.X > kMaxPosicion;
    QList<int> r;
    for (int i = 0; i < s.Puntos.size(); ++i)
        r << (enOrden ? i : s.Puntos[i].X);
    return r;
}

}  // namespace

VistaGrafico VistaDeGrafico(const ModeloGrafico& Modelo)
{
    if (!Modelo.Vista3D || Modelo.Series.isEmpty())
        return VistaGrafico::Plana;
    const auto todas = [&](TipoSerieGrafico t) {
        return std::all_of(Modelo.Series.begin(), Modelo.Series.end(), [t](const SerieGrafico& s) { return s.Tipo == t; });
    };
    if (todas(TipoSerieGrafico::Barras))
        return VistaGrafico::Barras;
    if (todas(TipoSerieGrafico::Puntos))
        return VistaGrafico::Puntos;
    return VistaGrafico::Plana;
}

Barras3D SeriesBarras3D(const ModeloGrafico& Modelo)
{
    Barras3D r;
    std::map<int, QString> etiquetas;
    QList<QList<int>> posiciones;
    for (const SerieGrafico& s : Modelo.Series) {
        posiciones << PosicionesSerie(s);
        for (int i = 0; i < s.Puntos.size(); ++i)
            etiquetas.emplace(posiciones.last()[i], s.Puntos[i].Etiqueta);
    }
    for (const auto& [pos, etiqueta] : etiquetas) {
        r.Posiciones << pos;
        r.Etiquetas << etiqueta;
    }
    for (int k = 0; k < Modelo.Series.size(); ++k) {
        const SerieGrafico& s = Modelo.Series[k];
        auto* serie = new QBar3DSeries;
        serie->setName(s.Titulo);
        serie->setMesh(QAbstract3DSeries::MeshBevelBar);
        auto* filas = new QBarDataArray;
        QList<QColor> colores;
        for (int pos : r.Posiciones) {
            auto* fila = new QBarDataRow;
            QColor color = Qt::white;
            // The last of the series' bars at a position stands, as on the flat chart.
            for (int i = int(s.Puntos.size()) - 1; i >= 0; --i)
                if (posiciones[k][i] == pos) {
                    fila->append(QBarDataItem(float(s.Puntos[i].Y)));
                    color = ColorDe(s.Puntos[i].Color);
                    break;
                }
            filas->append(fila);
            colores << color;
        }
        serie->dataProxy()->resetArray(filas, r.Etiquetas, {QString()});
        serie->setRowColors(colores);
        if (!colores.isEmpty())
            serie->setBaseColor(colores.first());
        r.Series << serie;
    }
    return r;
}

QList<QScatter3DSeries*> SeriesPuntos3D(const ModeloGrafico& Modelo)
{
    QList<QScatter3DSeries*> r;
    for (int k = 0; k < Modelo.Series.size(); ++k) {
        const SerieGrafico& s = Modelo.Series[k];
        QList<TColor> orden;
        std::map<TColor, QScatterDataArray*> porColor;
        for (const PuntoGrafico& p : s.Puntos) {
            auto it = porColor.find(p.Color);
            if (it == porColor.end()) {
                it = porColor.emplace(p.Color, new QScatterDataArray).first;
                orden << p.Color;
            }
            it->second->append(QScatterDataItem(QVector3D(float(p.X), float(p.Y), float(k))));
        }
        for (TColor c : orden) {
            auto* serie = new QScatter3DSeries;
            serie->setName(s.Titulo);
            serie->setColorStyle(Q3DTheme::ColorStyleUniform);
            serie->setBaseColor(ColorDe(c));
            if (s.TrianguloInvertido) {
                serie->setMesh(QAbstract3DSeries::MeshPyramid);
                serie->setMeshRotation(QQuaternion::fromAxisAndAngle(1, 0, 0, 180));
            } else {
                serie->setMesh(QAbstract3DSeries::MeshSphere);
            }
            serie->dataProxy()->resetArray(porColor[c]);
            r << serie;
        }
    }
    return r;
}

bool Graficos3DDisponibles()
{
    const QString plataforma = QGuiApplication::platformName();
    return plataforma != QLatin1String("offscreen") && plataforma != QLatin1String("minimal");
}

Grafico3D::Grafico3D(QWidget* Padre, QAbstract3DGraph* Grafico, VistaGrafico Vista)
    : QWidget(Padre), m_grafico(Grafico), m_vista(Vista)
{
    setObjectName(QStringLiteral("Chart3D"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    QWidget* contenedor = QWidget::createWindowContainer(m_grafico, this);
    contenedor->setObjectName(QStringLiteral("Chart3DContainer"));
    v->addWidget(contenedor, 1);
    m_leyenda = new QLabel(this);
    m_leyenda->setObjectName(QStringLiteral("Leyenda3D"));
    m_leyenda->setTextFormat(Qt::RichText);
    m_leyenda->setAlignment(Qt::AlignCenter);
    m_leyenda->hide();
    v->addWidget(m_leyenda);
}

Grafico3D::~Grafico3D() = default;

Grafico3D* Grafico3D::Crear(const ModeloGrafico& Modelo, QWidget* Padre)
{
    const VistaGrafico vista = VistaDeGrafico(Modelo);
    if (vista == VistaGrafico::Plana || !Graficos3DDisponibles())
        return nullptr;
    QAbstract3DGraph* grafico =
        vista == VistaGrafico::Barras ? static_cast<QAbstract3DGraph*>(new Q3DBars) : new Q3DScatter;
    if (!grafico->hasContext()) {
        delete grafico;
        return nullptr;
    }
    Q3DTheme* tema = grafico->activeTheme();
    tema->setType(Q3DTheme::ThemeQt);
    tema->setBackgroundColor(QColor(255, 255, 217));
    tema->setWindowColor(Qt::white);
    tema->setLabelTextColor(Qt::black);
    grafico->setShadowQuality(QAbstract3DGraph::ShadowQualityNone);
    auto* vista3D = new Grafico3D(Padre, grafico, vista);
    QStringList leyenda;
    const auto entrada = [&](const SerieGrafico& s, const QColor& c) {
        if (s.IncluirEnLeyenda)
            leyenda << QStringLiteral("<span style=\"color:%1\">&#9632;</span> %2")
                           .arg(c.name(), s.Titulo.toHtmlEscaped());
    };
    if (vista == VistaGrafico::Barras) {
        auto* barras = static_cast<Q3DBars*>(grafico);
        const Barras3D b = SeriesBarras3D(Modelo);
        barras->rowAxis()->setLabels(b.Etiquetas);
        barras->columnAxis()->setLabels({QString()});
        for (int k = 0; k < b.Series.size(); ++k) {
            barras->addSeries(b.Series[k]);
            const SerieGrafico& s = Modelo.Series[k];
            entrada(s, s.Puntos.isEmpty() ? QColor(Qt::white) : ColorDe(s.Puntos.first().Color));
            for (int i = 0; i < s.Puntos.size(); ++i) {
                const int fila = int(b.Posiciones.indexOf(PosicionesSerie(s)[i]));
                vista3D->m_valores.append({0, s.Puntos[i].Y, double(fila), FloatToStr(s.Puntos[i].Y)});
            }
        }
        // Seen from the side, the rows run from left to right and the series
        // stand one behind the other.
        barras->scene()->activeCamera()->setCameraPosition(-70, 15, 100);
    } else {
        auto* puntos = static_cast<Q3DScatter*>(grafico);
        for (QScatter3DSeries* s : SeriesPuntos3D(Modelo))
            puntos->addSeries(s);
        for (int k = 0; k < Modelo.Series.size(); ++k) {
            const SerieGrafico& s = Modelo.Series[k];
            entrada(s, s.Puntos.isEmpty() ? QColor(Qt::white) : ColorDe(s.Puntos.first().Color));
            for (const PuntoGrafico& p : s.Puntos)
                vista3D->m_valores.append({double(p.X), p.Y, double(k), FloatToStr(p.Y)});
        }
        puntos->axisZ()->setRange(-0.5f, float(Modelo.Series.size()) - 0.5f);
        puntos->axisZ()->setSegmentCount(std::max(1, int(Modelo.Series.size())));
        puntos->scene()->activeCamera()->setCameraPreset(Q3DCamera::CameraPresetIsometricLeft);
    }
    vista3D->m_leyenda->setText(leyenda.join(QStringLiteral("&nbsp;&nbsp;&nbsp;")));
    return vista3D;
}

void Grafico3D::MostrarLeyenda(bool Ver) { m_leyenda->setVisible(Ver && !m_leyenda->text().isEmpty()); }

void Grafico3D::MostrarMarcas(bool Ver)
{
    if (Ver == m_marcas)
        return;
    m_marcas = Ver;
    if (!Ver) {
        m_grafico->removeCustomItems();
        return;
    }
    for (const Marca& m : m_valores) {
        auto* etiqueta = new QCustom3DLabel;
        etiqueta->setText(m.Texto);
        etiqueta->setPosition(QVector3D(float(m.X), float(m.Y), float(m.Z)));
        etiqueta->setFacingCamera(true);
        etiqueta->setScaling(QVector3D(1.5f, 1.5f, 1.5f));
        m_grafico->addCustomItem(etiqueta);
    }
}

QImage Grafico3D::Imagen(QSize Tamano) const { return m_grafico->renderToImage(0, Tamano); }
