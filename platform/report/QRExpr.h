#pragma once
// The banded report's expressions: numbers, texts in single quotes, field
// references ("Tabla.Campo" or "Campo"), + - * / and the comparisons, and the
// functions IF, SUM, COUNT, MAX, MIN and AVERAGE. The aggregates keep their
// own running value: the report feeds them once per detail record
// (`Acumular`) and resets them after their band prints.
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <stdexcept>

namespace qr {

class EExpresion : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Answers a field reference with its value (an invalid QVariant when the
// name is unknown).
using TResolverCampo = std::function<QVariant(const QString& referencia)>;

class TExpresion {
public:
    TExpresion();
    ~TExpresion();
    TExpresion(const TExpresion&) = delete;
    TExpresion& operator=(const TExpresion&) = delete;

    // Parses the text; EExpresion on a syntax fault.
    void SetTexto(const QString& texto);
    const QString& Texto() const { return m_texto; }
    bool Vacia() const;
    bool TieneAgregados() const;

    QVariant Valor(const TResolverCampo& campos) const;
    void Acumular(const TResolverCampo& campos);
    void Reiniciar();

    struct Nodo;

private:
    QString m_texto;
    std::unique_ptr<Nodo> m_raiz;
};

}  // namespace qr
