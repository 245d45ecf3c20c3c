#pragma once
// The framework's global service form (global instance fGENEINIC): messages,
// dialogs, transactions, database services and form conventions. It is a
// hidden widget so that the framework can own components by name, as the
// other forms do. Each area of the service lives in its own source file
// (TfGENEINIC_<area>.cpp); keep heavy includes out of this header.
#include <QString>
#include <QWidget>

class TfGENEINIC : public QWidget {
    Q_OBJECT
public:
    // Builds the bare form; the creation sequence of the program (settings,
    // connections, session) is run by the program entry, not here, so that
    // tests can create the form alone.
    explicit TfGENEINIC(QWidget* parent = nullptr);
    ~TfGENEINIC() override;

    // ------------------------------------------------------------ messages
    // Silence grade of the running process: "Silenciosa" makes the message
    // wrappers collect their texts into MensajeProceso instead of showing them.
    QString GradoSilencioProceso;
    QString MensajeProceso;

    // Shows a message of a kind ("I", "A", "E", "C", "P") and leaves the
    // answer in Respuesta.
    void Mensaje(const QString& Tipo, const QString& Texto, QString& Respuesta, const QString& ValorDefecto);
    void SetGradoSilencioProceso(const QString& Grado, const QString& Opciones = QString());
};

extern TfGENEINIC* fGENEINIC;
