/*
 * Paints the dictation field and restores it through one shared static record. "ON" saves the
 * palette but leaves the target alone: the caller stores that through DictadoControlObjetivo, and
 * the restore uses it, not Control.
 */
#include "genew/framework/MarcaDictado.h"

#include <QPalette>

namespace {

struct Marca {
    QPointer<QWidget> objetivo;
    QPalette paletaOriginal;
    bool paletaGuardada = false;
};

Marca& marca()
{
    static Marca m;
    return m;
}

}  // namespace

QPointer<QWidget>& DictadoControlObjetivo()
{
    return marca().objetivo;
}

void MarcarControlDictado(QWidget* Control, const QString& Modo)
{
    Marca& m = marca();
    if (Modo == QLatin1String("ON") && Control) {
        m.paletaOriginal = Control->palette();
        m.paletaGuardada = true;
        QPalette p = Control->palette();
        p.setColor(QPalette::Base, QColor(0xFF, 0xEB, 0xEB));
        Control->setPalette(p);
        return;
    }
    // The QPointer is null once its widget is destroyed.
    if (m.paletaGuardada && m.objetivo)
        m.objetivo->setPalette(m.paletaOriginal);
    m.paletaGuardada = false;
    m.objetivo = nullptr;
}
