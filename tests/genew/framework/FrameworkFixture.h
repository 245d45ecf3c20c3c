#pragma once
// A service form of its own for each test, a scripted user, and the end of
// the program counted instead of done.
#include "genew/framework/Application.h"
#include "genew/framework/Hooks.h"
#include "genew/framework/TfGENEINIC.h"
#include "platform/core/Interaction.h"

#include <QGuiApplication>

struct FrameworkFixture {
    FrameworkFixture()
    {
        form = new TfGENEINIC;
        fGENEINIC = form;
        TerminarAplicacionHook = [this] { ++terminaciones; };
    }
    ~FrameworkFixture()
    {
        TerminarAplicacionHook = nullptr;
        GetMsgIdiomaHook = nullptr;
        IncidenciaAplicacionHook = nullptr;
        RegistrarTablaPendienteDeReconstruirHook = nullptr;
        MostrarDetalleHook = nullptr;
        CrearVentanaProgresoHook = nullptr;
        EsCampoNoVisibleUsuarioActualHook = nullptr;
        DecimalesMonedaBaseHook = nullptr;
        AbrirVentanaIAHook = nullptr;
        delete form;
        while (QGuiApplication::overrideCursor())
            QGuiApplication::restoreOverrideCursor();
    }
    FrameworkFixture(const FrameworkFixture&) = delete;
    FrameworkFixture& operator=(const FrameworkFixture&) = delete;

    TfGENEINIC* form = nullptr;
    ScriptedInteraction user;
    ScopedInteraction use{user};
    int terminaciones = 0;
};
