#include "genew/framework/MapasBitsRecursos.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <functional>
#include <vector>

namespace {

const QColor rojo(0xE0, 0x20, 0x20);
const QColor ambar(0xF0, 0xA0, 0x00);
const QColor verde(0x20, 0xB8, 0x20);

// A transparent canvas of the glyph's size, antialiased.
QPixmap dibujar(int ancho, int alto, const std::function<void(QPainter&)>& pintar)
{
    QImage imagen(ancho, alto, QImage::Format_ARGB32_Premultiplied);
    imagen.fill(Qt::transparent);
    {
        QPainter p(&imagen);
        p.setRenderHint(QPainter::Antialiasing);
        pintar(p);
    }
    return QPixmap::fromImage(imagen);
}

// A hand pointing right with its index finger: the mark of the selected row.
void mano(QPainter& p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x2C, 0x4A, 0x8C));
    p.drawRect(QRectF(0, 6, 2.5, 8));
    QPainterPath palma;
    palma.addRoundedRect(QRectF(2.5, 6, 7.5, 8), 2, 2);
    palma.addRoundedRect(QRectF(8, 6, 7.5, 3), 1.5, 1.5);   // index finger
    palma.addRoundedRect(QRectF(4.5, 3.5, 3.5, 4), 1.5, 1.5);  // thumb
    palma = palma.simplified();
    p.setPen(QPen(QColor(0x8A, 0x5A, 0x2B), 1));
    p.setBrush(QColor(0xF6, 0xCF, 0xA3));
    p.drawPath(palma);
    // The folded fingers.
    p.setPen(QPen(QColor(0x8A, 0x5A, 0x2B), 0.8));
    p.drawLine(QPointF(7.5, 10.5), QPointF(11, 10.5));
    p.drawLine(QPointF(7.5, 12.5), QPointF(10.5, 12.5));
}

// A sheet with its corner folded; with documents it is written on and
// carries a green mark, without them it is a grey blank sheet.
void documento(QPainter& p, bool conDocumentos)
{
    const QColor borde = conDocumentos ? QColor(0x50, 0x50, 0x50) : QColor(0x9A, 0x9A, 0x9A);
    QPolygonF hoja({QPointF(2.5, 0.5), QPointF(9.5, 0.5), QPointF(13.5, 4.5), QPointF(13.5, 15.5), QPointF(2.5, 15.5)});
    p.setPen(QPen(borde, 1));
    p.setBrush(conDocumentos ? QColor(Qt::white) : QColor(0xE8, 0xE8, 0xE8));
    p.drawPolygon(hoja);
    p.setBrush(conDocumentos ? QColor(0xD0, 0xD0, 0xD0) : QColor(0xC8, 0xC8, 0xC8));
    p.drawPolygon(QPolygonF({QPointF(9.5, 0.5), QPointF(9.5, 4.5), QPointF(13.5, 4.5)}));
    p.setPen(QPen(conDocumentos ? QColor(0x2A, 0x5C, 0xB8) : QColor(0xBE, 0xBE, 0xBE), 1));
    for (double y : {6.5, 8.5, 10.5})
        p.drawLine(QPointF(4.5, y), QPointF(11.5, y));
    p.drawLine(QPointF(4.5, 12.5), QPointF(8, 12.5));
    if (conDocumentos) {
        p.setPen(QPen(QColor(0x10, 0x70, 0x10), 1));
        p.setBrush(verde);
        p.drawEllipse(QPointF(11.5, 12.5), 3, 3);
    }
}

// A traffic light of three lamps, red on top and green below; one lit.
void semaforo(QPainter& p, const QColor& encendida)
{
    p.setPen(QPen(QColor(0x10, 0x10, 0x10), 1));
    p.setBrush(QColor(0x34, 0x34, 0x34));
    p.drawRoundedRect(QRectF(3.5, 0.5, 9, 15), 2.5, 2.5);
    const struct {
        QColor color;
        double y;
    } lamparas[] = {{rojo, 3.4}, {ambar, 8}, {verde, 12.6}};
    for (const auto& l : lamparas) {
        const bool lit = l.color == encendida;
        p.setPen(Qt::NoPen);
        p.setBrush(lit ? l.color : QColor(0x5C, 0x5C, 0x5C));
        p.drawEllipse(QPointF(8, l.y), 2.4, 2.4);
        if (lit) {
            p.setBrush(l.color.lighter(160));
            p.drawEllipse(QPointF(7.3, l.y - 0.8), 0.8, 0.8);
        }
    }
}

// A lit LED: a round lamp with its shine towards the top left.
void led(QPainter& p, const QColor& color)
{
    QRadialGradient brillo(QPointF(6, 6), 7, QPointF(5.5, 5.5));
    brillo.setColorAt(0, color.lighter(170));
    brillo.setColorAt(0.45, color);
    brillo.setColorAt(1, color.darker(150));
    p.setPen(QPen(QColor(0x30, 0x30, 0x30), 1));
    p.setBrush(brillo);
    p.drawEllipse(QPointF(8, 8), 6, 6);
}

// The small arrow of the record-actions button: its menu drops below.
void flechaMenu(QPainter& p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x40, 0x40, 0x40));
    p.drawPolygon(QPolygonF({QPointF(3, 1.5), QPointF(12, 1.5), QPointF(7.5, 6)}));
}

// A blue disc with a white "i".
void informacion(QPainter& p)
{
    p.setPen(QPen(QColor(0x1B, 0x4A, 0x94), 1));
    p.setBrush(QColor(0x2A, 0x6F, 0xD6));
    p.drawEllipse(QPointF(8, 8), 7, 7);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(8, 4.5), 1.3, 1.3);
    p.drawRoundedRect(QRectF(6.9, 6.8, 2.2, 5.8), 0.6, 0.6);
}

struct Recurso {
    const char* nombre;
    int ancho, alto;
    std::function<void(QPainter&)> pintar;
};

const std::vector<Recurso>& recursos()
{
    static const std::vector<Recurso> lista = {
        {"MANOD", 16, 16, mano},
        {"DOCEON", 16, 16, [](QPainter& p) { documento(p, true); }},
        {"DOCEOFF", 16, 16, [](QPainter& p) { documento(p, false); }},
        {"GNEVERDE", 16, 16, [](QPainter& p) { semaforo(p, verde); }},
        {"GNEROJO", 16, 16, [](QPainter& p) { semaforo(p, rojo); }},
        {"GNEAMBAR", 16, 16, [](QPainter& p) { semaforo(p, ambar); }},
        {"LEDVON", 16, 16, [](QPainter& p) { led(p, verde); }},
        {"LEDAON", 16, 16, [](QPainter& p) { led(p, ambar); }},
        {"LEDRON", 16, 16, [](QPainter& p) { led(p, rojo); }},
        // Fits the 17 x 9 button it shows on, with a pixel to spare.
        {"CTXTMENU", 15, 7, flechaMenu},
        {"BTNINFORMACION", 16, 16, informacion},
    };
    return lista;
}

}  // namespace

QPixmap MapaBitsRecurso(const QString& Nombre)
{
    for (const Recurso& r : recursos())
        if (Nombre == QLatin1String(r.nombre))
            return dibujar(r.ancho, r.alto, r.pintar);
    return QPixmap();
}

QStringList NombresMapasBitsRecursos()
{
    QStringList out;
    for (const Recurso& r : recursos())
        out << QString::fromLatin1(r.nombre);
    return out;
}
