#pragma once
// A service form of its own for each test, a scripted user, and the end of
// the program counted instead of done.
#include "genew/framework/Aplicacion.h"
#include "genew/framework/Proveedores.h"
#include "genew/framework/TfGENEINIC.h"
#include "platform/core/Interaction.h"
#include "platform/core/Seam.h"

#include <QGuiApplication>
#include <QList>

// Counts the ends of the program instead of ending it.
struct FinContado : ServiciosAplicacion {
    explicit FinContado(int& veces) : veces(veces) {}
    void Terminar() override { ++veces; }
    int& veces;
};

// Records the incidents and the tables to rebuild that the framework reports.
struct IncidenciasRegistradas : ServiciosIncidencias {
    struct Incidencia {
        QString Descripcion;
        QString Condiciones;
        QObject* Sender;
    };
    void IncidenciaAplicacion(const QString& Descripcion, const QString& Condiciones, QObject* Sender) override
    {
        incidencias.append({Descripcion, Condiciones, Sender});
    }
    void RegistrarTablaPendienteDeReconstruir(const QString& Mensaje, QObject*) override { reconstrucciones << Mensaje; }
    QList<Incidencia> incidencias;
    QStringList reconstrucciones;
};

struct FrameworkFixture {
    FrameworkFixture()
    {
        form = new TfGENEINIC;
        fGENEINIC = form;
    }
    ~FrameworkFixture()
    {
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
    FinContado fin{terminaciones};
    ScopedSeam<ServiciosAplicacion> usarFin{fin};
};
