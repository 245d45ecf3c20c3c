#pragma once
// A JSON value that keeps its members in the order they were given, and its
// text: the service and the cache files get members in a fixed order, and
// every character below 32 or above 127 written as a \u escape, so that the
// text is plain ASCII.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class ValorJson {
public:
    enum Clase { Nulo, Texto, Numero, Logico, Objeto, Lista };

    ValorJson() = default;
    ValorJson(const QString& texto) : m_clase(Texto), m_texto(texto) {}
    ValorJson(const char* texto) : m_clase(Texto), m_texto(QString::fromUtf8(texto)) {}
    static ValorJson Entero(qint64 n);
    static ValorJson Booleano(bool b);
    static ValorJson NuevoObjeto(QList<QPair<QString, ValorJson>> miembros = {});
    static ValorJson NuevaLista(QList<ValorJson> elementos = {});
    static ValorJson ListaDeTextos(const QStringList& textos);

    // Appends a member (objects) or an element (lists).
    ValorJson& Agregar(const QString& nombre, const ValorJson& valor);
    ValorJson& Agregar(const ValorJson& valor);

    QByteArray Escribir() const;

private:
    void EscribirEn(QByteArray& salida) const;
    Clase m_clase = Nulo;
    QString m_texto;
    QList<QPair<QString, ValorJson>> m_miembros;
    QList<ValorJson> m_elementos;
};

// A text as a JSON string literal, quotes included.
QByteArray TextoJson(const QString& texto);
