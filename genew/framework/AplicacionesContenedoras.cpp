/*
 * Builds the list of program titles from one remembered title, placed first, and the program map,
 * leaving out empty and repeated ones.
 */
#include "genew/framework/AplicacionesContenedoras.h"

#include "genew/framework/TfGENEINIC.h"

namespace {

QString& aplicacionMenusUsuario()
{
    static QString titulo;
    return titulo;
}

}  // namespace

void FijarAplicacionMenusUsuario(const QString& Aplicacion) { aplicacionMenusUsuario() = Aplicacion; }

QStringList AplicacionesContenedorasPosibles()
{
    QStringList out;
    if (!aplicacionMenusUsuario().isEmpty())
        out << aplicacionMenusUsuario();
    // Without fGENEINIC the loop body never runs.
    for (int id = 100; fGENEINIC && id <= 9900; id += 100) {
        const QString n = fGENEINIC->GetEntradaTELQARMAP(id);
        if (!n.isEmpty() && !out.contains(n))
            out << n;
    }
    return out;
}
