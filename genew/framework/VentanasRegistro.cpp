/*
 * Answers for the record windows while none is installed, and merges name=value texts by splitting
 * both into lines and matching them by name.
 */
#include "genew/framework/VentanasRegistro.h"

#include "genew/framework/DialogosEjecucion.h"
#include "genew/helpers/Textos.h"

namespace {


// Drops one CR before each LF, so both line endings read alike; empty lines are left out.
QStringList LineasTexto(const QString& Texto)
{
    QStringList r;
    for (QString l : Texto.split(QLatin1Char('\n'))) {
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
        if (!l.isEmpty())
            r << l;
    }
    return r;
}

}  // namespace

int VentanasRegistro::VisorCampos(TVisorCampos&) { return mrCancelDialogo; }

QString VentanasRegistro::EditarRegistroINI(const QString& LineasPorDefecto, const QString& Lineas, const QString&,
                                            const QString&, const QString&, const QString& Parametros)
{
    if (ValorOpcionDialogo(Parametros, QStringLiteral("Accion")) == QLatin1String("CancelacionEfectiva"))
        return QStringLiteral("Cancelada");
    return LineasRegistroINI(LineasPorDefecto, Lineas);
}

QString LineasRegistroINI(const QString& LineasPorDefecto, const QString& Lineas)
{
    const QStringList actuales = LineasTexto(Lineas);
    QString r;
    for (const QString& l : LineasTexto(LineasPorDefecto)) {
        const QString nombre = l.section(QLatin1Char('='), 0, 0);
        QString linea = l;
        // The first match wins, whatever its case, and current names without a default are
        // dropped.
        for (const QString& a : actuales)
            if (a.section(QLatin1Char('='), 0, 0).compare(nombre, Qt::CaseInsensitive) == 0) {
                // Everything after the first "=" is the value: default "Ruta=x" with current
                // "RUTA=a=b" gives "Ruta=a=b".
                linea = nombre + QLatin1Char('=') + a.section(QLatin1Char('='), 1);
                break;
            }
        r += linea + CRLF;
    }
    return r;
}
