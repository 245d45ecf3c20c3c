/*
 * Builds a tree of JSON values and writes it as ASCII text. The static functions and Agregar fill
 * the field that belongs to the value's class, and Escribir walks the tree through EscribirEn,
 * which appends everything to one buffer. Texts and member names both go through TextoJson, so the
 * escaping rules live in one place.
 */
#include "genew/ai/EscritorJson.h"

ValorJson ValorJson::Entero(qint64 n)
{
    ValorJson v;
    v.m_clase = Numero;
    // Kept as text, so the full qint64 range is written digit by digit without passing through a
    // double.
    v.m_texto = QString::number(n);
    return v;
}

ValorJson ValorJson::Booleano(bool b)
{
    ValorJson v;
    v.m_clase = Logico;
    v.m_texto = b ? QStringLiteral("true") : QStringLiteral("false");
    return v;
}

ValorJson ValorJson::NuevoObjeto(QList<QPair<QString, ValorJson>> miembros)
{
    ValorJson v;
    v.m_clase = Objeto;
    v.m_miembros = std::move(miembros);
    return v;
}

ValorJson ValorJson::NuevaLista(QList<ValorJson> elementos)
{
    ValorJson v;
    v.m_clase = Lista;
    v.m_elementos = std::move(elementos);
    return v;
}

ValorJson ValorJson::ListaDeTextos(const QStringList& textos)
{
    ValorJson v = NuevaLista();
    for (const QString& t : textos)
        v.m_elementos.append(ValorJson(t));
    return v;
}

ValorJson& ValorJson::Agregar(const QString& nombre, const ValorJson& valor)
{
    // The name is not looked up first, so a name given twice is written twice. Members are written
    // only when the class is Objeto.
    m_miembros.append({nombre, valor});
    return *this;
}

ValorJson& ValorJson::Agregar(const ValorJson& valor)
{
    m_elementos.append(valor);
    return *this;
}

QByteArray TextoJson(const QString& texto)
{
    QByteArray s;
    // Enough for a text without escapes plus its two quotes; escapes make the buffer grow.
    s.reserve(texto.size() + 2);
    s += '"';
    for (const QChar c : texto) {
        const char16_t u = c.unicode();
        if (u == '"')
            s += "\\\"";
        else if (u == '\\')
            s += "\\\\";
        else if (u < 32 || u > 127) {
            // UTF-16 units: a character beyond the basic plane is two escapes.
            static const char hex[] = "0123456789abcdef";
            s += "\\u";
            s += hex[(u >> 12) & 15];
            s += hex[(u >> 8) & 15];
            s += hex[(u >> 4) & 15];
            s += hex[u & 15];
        } else
            s += char(u);
    }
    s += '"';
    return s;
}

void ValorJson::EscribirEn(QByteArray& salida) const
{
    switch (m_clase) {
    case Nulo:
        salida += "null";
        break;
    case Texto:
        salida += TextoJson(m_texto);
        break;
    case Numero:
    case Logico:
        // The text holds only digits, a minus sign, true or false, so Latin-1 loses nothing and no
        // quotes are added.
        salida += m_texto.toLatin1();
        break;
    case Objeto: {
        salida += '{';
        bool primero = true;
        for (const auto& [nombre, valor] : m_miembros) {
            if (!primero)
                salida += ',';
            primero = false;
            salida += TextoJson(nombre);
            salida += ':';
            valor.EscribirEn(salida);
        }
        salida += '}';
        break;
    }
    case Lista: {
        salida += '[';
        for (qsizetype i = 0; i < m_elementos.size(); ++i) {
            if (i)
                salida += ',';
            m_elementos[i].EscribirEn(salida);
        }
        salida += ']';
        break;
    }
    }
}

QByteArray ValorJson::Escribir() const
{
    QByteArray s;
    EscribirEn(s);
    return s;
}
