#pragma once
// The framework's global service form (global instance fGENEINIC): messages,
// dialogs, transactions, database services and form conventions. It is a
// hidden widget so that the framework can own components by name, as the
// other forms do. Each area of the service lives in its own source file
// (TfGENEINIC_<area>.cpp); keep heavy includes out of this header.
#include "platform/core/TDateTime.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <exception>

class QTimer;
class TStatusBar;
namespace db {
class Connection;
}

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
    // wrappers collect their texts into MensajeProceso instead of showing
    // them; "Silencioso" makes ShowMessage collect.
    QString GradoSilencioProceso;
    QString MensajeProceso;
    // The child window that was active when the progress window opened.
    QPointer<QWidget> MDIChildForm;

    // Shows a message of a kind ("I", "A", "E", "C", "P") and leaves the
    // answer in Respuesta. After an "E" the program ends, unless the message
    // list is collecting.
    void Mensaje(const QString& Tipo, const QString& Texto, QString& Respuesta, const QString& ValorDefecto);
    // "ON" collects the texts of "I", "A" and "E" messages instead of showing
    // them; anything else stops collecting. Both empty the list.
    void InicializarListaMensajes(const QString& Modo);
    bool ListaMensajesActiva() const { return m_listaMensajesActiva; }
    // The collected texts, each followed by CR LF.
    QString ListaMensajes() const { return m_listaMensajes; }
    // The platform's plain message box.
    void ShowMessage(const QString& Msg, const QString& Opciones = QString());
    void SetGradoSilencioProceso(const QString& Grado, const QString& Opciones = QString());
    // "ON" opens, "" updates and "OFF" closes the progress window.
    void MensajeProgreso(const QString& Funcion, const QString& Titulo, const QString& Mensaje,
                         const QString& Valor = QString());
    void MensajeStatusBar(TStatusBar* StatusBar, const QString& Mensaje, const QString& Valores = QString(),
                          const QString& Opciones = QString());
    QString FmtTextoHTML(const QString& Atributos, const QString& Texto) const;
    void VerDetalleListaErrores(const QString& ListaErrores, const QString& Titulo);

    // ------------------------------------------------------ errors, incidents
    // Level of capture of application incidents ("Ninguno", "Minimo",
    // "Maximo"), from the start-up settings.
    QString NivelCapturaIncidencias = QStringLiteral("Minimo");
    // The application's exception handler: shows the error in Spanish as a
    // warning or an error (which ends the program), or ignores it.
    void GestionExcepciones(QObject* Sender, const std::exception& E);
    void GeneracionIncidenciaAplicacion(const QString& Descripcion, const QString& Condiciones, QObject* Sender);

    // ----------------------------------------------------- inactivity timer
    // Ends the program after TiempoForzarTerminacionAplicacion minutes without
    // user activity; ticks every 15 seconds while enabled.
    QTimer* TimerAplicacion = nullptr;
    QString TiempoForzarTerminacionAplicacion;  // from the start-up settings
    TDateTime UltimaActividad;                  // set by every user activity
    void TimerAplicacionTimer();

    // --------------------------------------------------------- transactions
    // One process-wide transaction at a time; starting inside an open one
    // joins it and the first end ends it. A connection of a pair with a
    // plain twin ("Database" with "ADOConnection", "DatabaseAlt" with
    // "ADOConnectionAlt") begins, commits and rolls back with its twin, so
    // that statements run through either are kept or undone together.
    struct TParConexiones {
        db::Connection* Conexion = nullptr;
        db::Connection* Gemela = nullptr;  // null while the twin has no connection string
    };
    TParConexiones ParDatabase;     // set by the start-up when it opens them
    TParConexiones ParDatabaseAlt;
    // Flags of the one transaction, whatever connection it runs on.
    bool TransaccionActiva = false;
    bool TransaccionFallida = false;
    // The statement services call this when a statement fails: inside a
    // transaction it marks it failed, so that finishing it rolls it back.
    void MarcarTransaccionFallida();

    // TransDatabase null means "Database". Each returns true on success.
    bool IniciarTransaccion(db::Connection* TransDatabase = nullptr);
    bool IntentarIniciarTransaccionOK(db::Connection* TransDatabase = nullptr);
    bool FinalizarTransaccion(db::Connection* TransDatabase = nullptr);
    bool IntentarFinalizarTransaccionOK(db::Connection* TransDatabase = nullptr);
    bool FinalizarTransaccionSinCambios(db::Connection* TransDatabase = nullptr);
    bool FinalizarTransaccionSinCambiosSinConfirmar(db::Connection* TransDatabase = nullptr);
    // Rolls back a transaction an earlier process left open; true when there
    // was none.
    bool CheckHayTransaccionActivaNOK();

    // ------------------------------------------------------- small routines
    // The AI access level ("Ninguno", "Consultas", "Total"): the start-up
    // setting, replaced by the user's level after the login.
    QString NivelAccesoIA = QStringLiteral("Ninguno");
    // The acronym of a configuration parameter's name.
    QString GetAcronimoParametroCfg(const QString& Parametro) const;

private:
    bool m_listaMensajesActiva = false;
    QString m_listaMensajes;
};

extern TfGENEINIC* fGENEINIC;

// Shows a message through the message window without the service form's
// message list: the translation of tagged engine texts, the answers by kind
// and the end of the program after an "E". Mensaje ends here, and so do the
// message wrappers before the service form exists.
void MostrarMensaje(const QString& Tipo, const QString& Texto, QString& Respuesta, const QString& ValorDefecto);
