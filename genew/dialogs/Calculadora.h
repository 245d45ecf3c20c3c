#pragma once
// The desk calculator's arithmetic, without its window: the display text,
// the pending operation and the first operand, driven by key functions
// ("0".."9", "Sumar", "Restar", "Multiplicar", "Dividir", "Igual",
// "PuntoDecimal", "PonerACero", "Apagar"). Numbers are read and shown in
// the running number format ("," is the decimal comma in Spanish).
#include <QString>

class TCalculadora {
public:
    QString Display = QStringLiteral("0");
    QString FuncionActual;      // "", "Sumar", "Restar", "Multiplicar", "Dividir" or "Igual"
    QString DisplayCaptionAnt;  // the first operand while the second is typed
    bool Apagada = false;       // "Apagar" was pressed

    void Pulsar(const QString& Funcion);
    // Backspace: the last character goes ("Error" first becomes "0").
    void Retroceso();
    // Shows a starting value, formatted "0.##".
    void Iniciar(double Valor);
    // The number shown; 0 when it is not one.
    double Resultado() const;
    // The key function of a typed character; empty when the key means nothing.
    static QString FuncionTecla(QChar c, bool Intro, bool Escape);
};
