/*
 * Looks up service addresses in name=value text and passes them on to the classes that use them.
 * Valor finds one entry by name and both functions build on it: a missing or blank entry leaves
 * the address in use as it is, while one that DireccionServicioAceptada refuses becomes an empty
 * string.
 */
#include "genew/ai/ConfiguracionIA.h"

#include "genew/ai/ClienteIA.h"
#include "genew/ai/DireccionServicio.h"
#include "genew/ai/PaginaIA.h"

#include <QStringList>

namespace {

// The value of a name=value line; null when the name is not there.
QString Valor(const QString& Texto, QLatin1StringView Nombre)
{
    for (QStringView linea : QStringView(Texto).split(u'\n')) {
        linea = linea.trimmed();
        const qsizetype igual = linea.indexOf(u'=');
        // Requiring igual > 0 skips lines with no "=" or with nothing before it. The first "="
        // splits the line, so "A=x=y" gives "x=y", and the first matching line wins.
        if (igual > 0 && linea.left(igual).trimmed().compare(Nombre, Qt::CaseInsensitive) == 0)
            return linea.mid(igual + 1).trimmed().toString();
    }
    return QString();
}

}  // namespace

void AplicarDireccionesIA(const QString& CfgIAG)
{
    const QString servicio = Valor(CfgIAG, QLatin1StringView("DireccionServicioIA"));
    if (!servicio.isEmpty())
        TOpenAIClient::SetDireccionBase(DireccionServicioAceptada(servicio) ? servicio : QString());
    const QString busqueda = Valor(CfgIAG, QLatin1StringView("DireccionBusquedaMapas"));
    if (!busqueda.isEmpty())
        TGeocodificador::SetDireccionBusqueda(DireccionServicioAceptada(busqueda) ? busqueda : QString());
    const QString mapas = Valor(CfgIAG, QLatin1StringView("DireccionMapas"));
    if (!mapas.isEmpty())
        TPaginaIA::SetDireccionMapas(DireccionServicioAceptada(mapas) ? mapas : QString());
}

QString DireccionServicioIA(const QString& CfgIAG)
{
    const QString servicio = Valor(CfgIAG, QLatin1StringView("DireccionServicioIA"));
    if (servicio.isEmpty())
        return TOpenAIClient::DireccionBase();
    return DireccionServicioAceptada(servicio) ? servicio : QString();
}
