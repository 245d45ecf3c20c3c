/*
 * Parses a chart's set-up text and its series lines into one model value. Both texts go through
 * the same reader of name=value pairs: the set-up as a whole, the data one line at a time, so that
 * each series keeps its pairs to itself. A point without a colour of its own takes that of its
 * series or the next one of a cycle whose counter runs on from series to series. What cannot be
 * read is skipped and reading goes on, so bad input gives a smaller model and not an error.
 */
#include "genew/dialogs/ModeloGrafico.h"

#include "genew/helpers/Colores.h"
#include "platform/core/Numbers.h"

#include <QHash>
#include <QRegularExpression>

// The order is the order of use, since LeerModeloGrafico indexes the list with its counter. A name
// put here has to be one ColorDeNombre knows, or the point comes out black.
const QStringList CicloColoresGrafico = {
    QStringLiteral("Rojo"),       QStringLiteral("Azul"),        QStringLiteral("Amarillo"),
    QStringLiteral("Verde"),      QStringLiteral("Fucsia"),      QStringLiteral("Rojo Oscuro"),
    QStringLiteral("Azul Marino"), QStringLiteral("Oliva"),      QStringLiteral("Esmeralda"),
    QStringLiteral("Purpura"),    QStringLiteral("Aguamarina"),  QStringLiteral("Verde Claro"),
    QStringLiteral("Negro"),      QStringLiteral("Gris Oscuro"), QStringLiteral("Gris"),
    QStringLiteral("Gris Claro"), QStringLiteral("Plateado"),    QStringLiteral("Blanco"),
};

namespace {

// name=value pairs between ";" or line breaks; a name's first value counts,
// names compared without case.
class Pares {
public:
    explicit Pares(const QString& Texto)
    {
        static const QRegularExpression separador(QStringLiteral("[;\\r\\n]"));
        for (const QString& linea : Texto.split(separador, Qt::SkipEmptyParts)) {
            const qsizetype igual = linea.indexOf(u'=');
            // Drops pieces without "=" and those that start with it, as neither has a name.
            if (igual <= 0)
                continue;
            const QString nombre = linea.left(igual).trimmed().toLower();
            // insert() would replace an earlier value, so the check is what makes the first one
            // count. The value keeps its blanks and any further "=": "Leyenda= SI" holds " SI" and
            // does not equal "SI".
            if (!m_valores.contains(nombre))
                m_valores.insert(nombre, linea.mid(igual + 1));
        }
    }
    bool Tiene(const char* Nombre) const { return m_valores.contains(QString::fromLatin1(Nombre).toLower()); }
    QString Valor(const char* Nombre) const { return m_valores.value(QString::fromLatin1(Nombre).toLower()); }

private:
    QHash<QString, QString> m_valores;
};

std::optional<TipoSerieGrafico> TipoDe(const QString& Texto)
{
    static const QHash<QString, TipoSerieGrafico> tipos = {
        {QStringLiteral("Lineas"), TipoSerieGrafico::Lineas}, {QStringLiteral("Tarta"), TipoSerieGrafico::Tarta},
        {QStringLiteral("Barras"), TipoSerieGrafico::Barras}, {QStringLiteral("Puntos"), TipoSerieGrafico::Puntos},
        {QStringLiteral("BarrasH"), TipoSerieGrafico::BarrasH},
    };
    // Blanks around the kind are forgiven but case is not: "barras" finds nothing and its line is
    // skipped.
    const auto it = tipos.constFind(Texto.trimmed());
    if (it == tipos.constEnd())
        return std::nullopt;
    return it.value();
}

int EnteroODefecto(const QString& Texto, int Defecto)
{
    int v = 0;
    return TryStrToInt(Texto.trimmed(), v) ? v : Defecto;
}

}  // namespace

ModeloGrafico LeerModeloGrafico(const QString& ParametrosGrafico, const QString& DatosGrafico)
{
    ModeloGrafico m;
    const Pares p(ParametrosGrafico);
    m.Titulo = p.Valor("Titulo");
    // Each switch is compared with the one word that departs from its default, so a missing or
    // misspelt value leaves the default: on for those tested with !=, off for those tested with
    // ==.
    m.Degradado = p.Valor("ColorFondo") != QLatin1String("Ninguno");
    m.Vista3D = p.Valor("Vista3D") != QLatin1String("NO");
    m.Marcas = p.Valor("Marcas") == QLatin1String("SI");
    m.Leyenda = p.Valor("Leyenda") == QLatin1String("SI");
    // Tiene tells "not given" from "given but empty", which Valor alone cannot. "450x300" gives
    // 450 by 300, "450" gives 450 by 100, and an empty value 200 by 100.
    if (p.Tiene("Medidas")) {
        const QString medidas = p.Valor("Medidas");
        const qsizetype x = medidas.indexOf(u'x', 0, Qt::CaseInsensitive);
        const QString ancho = x < 0 ? medidas : medidas.left(x);
        const QString alto = x < 0 ? QString() : medidas.mid(x + 1);
        m.Medidas = QSize(EnteroODefecto(ancho, 200), EnteroODefecto(alto, 100));
    }
    m.PanelControl = p.Valor("PanelControl") != QLatin1String("NO");
    m.StatusBar = p.Valor("StatusBar") != QLatin1String("NO");

    // Counts the points that took a cycle colour; a point coloured by itself or by its series does
    // not move it. The index stops at 17, the last of the 18 entries.
    int ciclo = 0;
    QHash<int, int> porTipo;
    for (const QString& linea : DatosGrafico.split(QRegularExpression(QStringLiteral("[\\r\\n]+")), Qt::SkipEmptyParts)) {
        const Pares s(linea);
        const std::optional<TipoSerieGrafico> tipo = TipoDe(s.Valor("Tipo"));
        // The kind is tested first because *tipo may not be read when empty. A skipped line adds
        // nothing to the counts and uses no colour of the cycle.
        if (!tipo || porTipo[int(*tipo)] >= MaxSeriesPorTipoGrafico)
            continue;
        ++porTipo[int(*tipo)];
        SerieGrafico serie;
        serie.Tipo = *tipo;
        serie.Titulo = s.Valor("Titulo");
        serie.IncluirEnLeyenda = s.Valor("IncluirEnLeyenda") == QLatin1String("SI");
        serie.TrianguloInvertido =
            *tipo == TipoSerieGrafico::Puntos && s.Valor("Estilo") == QLatin1String("Triangulo Invertido");
        // black, like an unknown name, is no colour for a series
        const TColor colorSerie = ColorDeNombre(s.Valor("Color").trimmed());
        for (const QString& item : s.Valor("Valores").split(u'/')) {
            // An empty item ends the list, be it after a closing "/" or in the middle: "1:12//2:5"
            // keeps just the first point.
            if (item.isEmpty())
                break;
            const QStringList partes = item.split(u':');
            PuntoGrafico punto;
            // value() gives an empty text for a missing part, so a short item fails the number
            // test instead of reading past the end.
            if (!TryStrToInt(partes.value(0).trimmed(), punto.X) || partes.size() < 2 ||
                !TryStrToFloat(partes.value(1).trimmed(), punto.Y))
                continue;
            punto.Etiqueta = partes.value(2);
            // An empty colour item ("1:5:Enero:/", as the SQL console writes
            // its points) names no colour.
            if (partes.size() > 3 && !partes.value(3).trimmed().isEmpty())
                punto.Color = ColorDeNombre(partes.value(3).trimmed());
            else if (colorSerie != clBlack)
                punto.Color = colorSerie;
            else
                punto.Color = ColorDeNombre(CicloColoresGrafico[std::min<int>(ciclo++, int(CicloColoresGrafico.size()) - 1)]);
            serie.Puntos << punto;
        }
        // A series is kept even when none of its points could be read, and it counts towards the
        // limit of its kind.
        m.Series << serie;
    }
    return m;
}
