/*
 * Shows a calculator keypad over a TCalculadora, Calculo, which holds the arithmetic and the
 * display text. Buttons and keys are turned into function names that PanelClick hands to Calculo,
 * copying its display back to the label afterwards. Closing goes through done, which stores the
 * result for the caller.
 */
#include "genew/dialogs/TfGENECALC.h"

#include "genew/framework/DialogosEjecucion.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

TfGENECALC* fGENECALC = nullptr;

TfGENECALC::TfGENECALC(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fGENECALC"));
    setWindowTitle(QStringLiteral("Calculadora"));
    Display = new QLabel(QStringLiteral("0"), this);
    Display->setObjectName(QStringLiteral("Display"));
    Display->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* rejilla = new QGridLayout(this);
    rejilla->addWidget(Display, 0, 0, 1, 4);
    const struct {
        const char* nombre;
        const char* caption;
        int fila, col;
    } teclas[] = {{"fnPonerACero", "C", 1, 0}, {"fnDividir", "/", 1, 1}, {"fnMultiplicar", "x", 1, 2},
                  {"fnRestar", "-", 1, 3},     {"fn7", "7", 2, 0},        {"fn8", "8", 2, 1},
                  {"fn9", "9", 2, 2},          {"fnSumar", "+", 2, 3},    {"fn4", "4", 3, 0},
                  {"fn5", "5", 3, 1},          {"fn6", "6", 3, 2},        {"fnIgual", "=", 3, 3},
                  {"fn1", "1", 4, 0},          {"fn2", "2", 4, 1},        {"fn3", "3", 4, 2},
                  {"fnApagar", "Off", 4, 3},   {"fn0", "0", 5, 0},        {"fnPuntoDecimal", ",", 5, 1}};
    for (const auto& t : teclas) {
        auto* b = new QPushButton(QString::fromUtf8(t.caption), this);
        b->setObjectName(QString::fromLatin1(t.nombre));
        // Keeps a focused button from taking Enter as its own click, so that the key can reach
        // keyPressEvent.
        b->setAutoDefault(false);
        rejilla->addWidget(b, t.fila, t.col);
        // Drops the "fn" prefix: "fn7" becomes "7" and "fnSumar" becomes "Sumar", the names Pulsar
        // receives.
        const QString funcion = QString::fromLatin1(t.nombre).mid(2);
        connect(b, &QPushButton::clicked, this, [this, funcion] { PanelClick(funcion); });
    }
}

void TfGENECALC::Iniciar(double Valor)
{
    Calculo.Iniciar(Valor);
    Display->setText(Calculo.Display);
}

void TfGENECALC::PanelClick(const QString& Funcion)
{
    Calculo.Pulsar(Funcion);
    Display->setText(Calculo.Display);
    // Calculo may switch itself off while handling the function, and that closes the dialog.
    if (Calculo.Apagada)
        done(mrOkDialogo);
}

void TfGENECALC::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Backspace) {
        Calculo.Retroceso();
        Display->setText(Calculo.Display);
        return;
    }
    const QString t = e->text();
    // Keys without text, such as the arrows, pass a null QChar. QDialog's handler is not called,
    // so Escape closes nothing by itself and acts through the function it maps to.
    const QString f = TCalculadora::FuncionTecla(t.isEmpty() ? QChar() : t[0],
                                                 e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter,
                                                 e->key() == Qt::Key_Escape);
    if (!f.isEmpty())
        PanelClick(f);
}

void TfGENECALC::done(int r)
{
    // accept and reject both end in done, so Resultado is set whichever way the dialog closes, and
    // before the base class ends it.
    Resultado = Calculo.Resultado();
    QDialog::done(r);
}
