#pragma once
// The addresses of the outside services the assistant calls are settings:
// HTTPS, or plain HTTP only to this machine (the tests' fake services).
#include <QString>
#include <QUrl>

inline bool DireccionServicioAceptada(const QString& Direccion)
{
    const QUrl url(Direccion);
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    return url.scheme() == QLatin1String("http") && url.host() == QLatin1String("127.0.0.1");
}
