#pragma once
// The desktop's opening of addresses (mail, web, files) taken by a test for
// its scope: what was handed over, and whether the desktop has a program for
// it (`programa`; without one the caller is told at once).
#include "platform/core/Desktop.h"
#include "platform/core/Seam.h"

#include <QList>
#include <QUrl>

struct EscritorioPrueba : Desktop {
    EscritorioPrueba() : instalado(*this) {}
    void open(const QUrl& u, const std::function<void()>& NoTomada) override
    {
        abiertas << u;
        if (!programa && NoTomada)
            NoTomada();
    }
    QList<QUrl> abiertas;
    bool programa = true;
    ScopedSeam<Desktop> instalado;
};
