#pragma once
// The chart window: a chart described by its two texts (ModeloGrafico.h)
// drawn flat on Qt Charts or in depth (Grafico3D.h), with the legend and
// marks toggles and printing. Only this library links Qt Charts; callers
// reach the window through ServiciosVentanas::VisualizarGrafico.
#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class Grafico3D;
class QChartView;
class QGraphicsTextItem;
class QHorizontalStackedBarSeries;
class QLabel;
class QLineSeries;
class QPieSeries;
class QPrinter;
class QPushButton;
class QScatterSeries;
class QStackedBarSeries;
struct ModeloGrafico;

class TfGENEGRAF : public QDialog {
    Q_OBJECT
public:
    explicit TfGENEGRAF(QWidget* parent = nullptr);
    ~TfGENEGRAF() override;

    QString ParametrosGrafico;
    QString DatosGrafico;
    // The set-up lines and the series lines of the chart shown.
    QStringList ListaDatos;
    QStringList ListaDatosGrafico;

    // The chart's series by kind, at most ten each. Bars are stacked sets of
    // one bar each, so that every bar keeps its own colour; points of other
    // colours than a triangle series' first go into companion series that
    // have no place in these lists and no legend entry.
    QList<QLineSeries*> LineSeries;
    QList<QPieSeries*> PieSeries;
    QList<QStackedBarSeries*> BarSeries;
    QList<QScatterSeries*> PointSeries;
    QList<QHorizontalStackedBarSeries*> HorizBarSeries;
    int IXLineSeries = 0;
    int IXPieSeries = 0;
    int IXBarSeries = 0;
    int IXPointSeries = 0;
    int IXHorizBarSeries = 0;

    QWidget* PanelControl = nullptr;
    QPushButton* pbImprimir = nullptr;
    QPushButton* pbEtiqueta_Leyenda = nullptr;
    QPushButton* pbEtiqueta2_Marcas = nullptr;
    QChartView* Chart1 = nullptr;
    // The chart in depth, which Chart1 shows instead of its flat chart
    // unless "Vista3D" is "NO" (then nullptr). The flat chart still holds
    // the series and follows the toggles.
    std::unique_ptr<Grafico3D> Chart3D;
    QLabel* PanelStatusBar = nullptr;

    // Draws the chart of the two texts; runs once, before the window shows
    // (showing runs it when nobody did).
    void FormShow();
    // The chart's title as drawn (nullptr without one), kept at the left.
    QGraphicsTextItem* ElementoTitulo() const;
    void AlinearTitulo();
    // Prints the chart on a printer already set up (the one shown, flat or
    // in depth): 5 % margins on every side of the page, the picture keeping
    // its proportions.
    void ImprimirGrafico(QPrinter& Printer);

public slots:
    void pbImprimirClick();
    void pbEtiqueta_LeyendaClick();
    void pbEtiqueta2_MarcasClick();

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void AgregarSerie(const struct SerieGrafico& Serie);
    void AjustarEjes();
    bool m_mostrado = false;
    struct Ejes;
    Ejes* m_ejes = nullptr;
};

// The downward triangle a point series draws for each point, in a colour.
class QImage;
class QColor;
QImage TrianguloInvertido(const QColor& Color, int Lado);

extern TfGENEGRAF* fGENEGRAF;

// Shows the chart of the two texts modally (through the user-interaction
// seam) and frees the window.
void VisualizarGrafico(const QString& Parametros, const QString& Datos);
// Makes ServiciosVentanas::VisualizarGrafico open this window (the program
// entry and the tests call it at start).
void InstalarVisorGraficos();
