#pragma once
// The installation diagnosis window. It has no controls and is never shown:
// one call gathers the settings, computes the report
// (DiagnosticoInstalacion.h) and shows it in the detail viewer when it is
// not empty. There is nothing to repair on this system, so no question
// follows.
#include <QWidget>

class TfGENEDIAG : public QWidget {
    Q_OBJECT
public:
    explicit TfGENEDIAG(QWidget* parent = nullptr);

    // True when nothing was found.
    bool DiagnosticoInstalacionOK(const QString& Opciones);
};

// Makes the framework's installation diagnosis run through this window.
void InstalarDiagnosticoInstalacion();
