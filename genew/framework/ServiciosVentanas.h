#pragma once
// What the framework's window conventions (form configuration, keys, menus,
// the main window's activation) ask of the units above it: the user's
// rights and configuration, the stored formats, the opening of program
// windows by form name, and the AI warm-up. A seam (platform/core/Seam.h):
// the general data module installs its answers (ModuleServices), tests
// install theirs for a scope; while nothing is installed each member does
// the plain thing written beside it.
#include "platform/core/Seam.h"

#include <QString>
#include <QStringList>
#include <functional>

class QFont;
class QObject;
class QWidget;
class TDataSet;

class ServiciosVentanas {
public:
    virtual ~ServiciosVentanas() = default;
    // True once the general data module exists. Plain: false (the steps
    // that need it are skipped).
    virtual bool ModuloDatosDisponible() { return false; }
    // "Total", "Solo Lectura" or "Ninguno" for a program title. Plain: "Total".
    virtual QString TipoAccesoPrograma(const QString& CodUsuario, const QString& TituloPrograma, const QString& Opciones)
    {
        return QStringLiteral("Total");
    }
    // Plain: every program may be opened.
    virtual bool AccesoProgramaAutorizado(const QString& CodUsuario, const QString& TituloPrograma,
                                          const QString& Opciones)
    {
        return true;
    }
    // Plain: nobody configures.
    virtual bool EsUsuarioConfigurador(const QString& CodUsuario) { return false; }
    // A value of the user's configuration ("Favoritos", "ControlesNoVisibles",
    // "DesactivarPuntoPorComaDecimal" ...). Plain: the default, and nothing
    // is stored.
    virtual QString LeerConfiguracionUsuario(const QString& CodUsuario, const QString& Nombre, const QString& Defecto)
    {
        return Defecto;
    }
    virtual void GrabarConfiguracionUsuario(const QString& CodUsuario, const QString& Nombre, const QString& Valor) {}
    // The descriptions of the stored formats of a kind ("ConsultasSQL",
    // "GeneradorInformes") the user may run, one a line. Plain: none.
    virtual QString GetFormatosPersonalizados(const QString& CodUsuario, const QString& Aplicacion,
                                              const QString& Tipo)
    {
        return QString();
    }
    // The per-user program log. Plain: nothing.
    virtual void RegistrarAccesoAPrograma(QWidget* Form, const QString& Accion) {}
    // The program title of a menu item (its caption behind its parents').
    // Plain: the item's own text.
    virtual QString ExtraerCaptiondeArbol(QObject* Item);
    // Opens a program window by its form name (the classes registered with
    // RegistrarClaseVentana). Plain: the registered class through the main
    // window's child area; nullptr for a name nobody registered.
    virtual QWidget* LlamarPrograma(const QString& NombreForm, const QString& Opciones);
    // The print-form window, modal, on the form of that code (Ctrl+P on a
    // print-form lookup box). Plain: nothing.
    virtual void AbrirConfiguracionImpresos(const QString& Codigo) {}
    // The text block stored under a code. Plain: none.
    virtual QString GetTextoFromTEXTO(const QString& Codigo) { return QString(); }
    // True for a field that holds a time of day. Plain: its name holds "Hora".
    virtual bool EsCampoHora(const QString& NombreCampo) { return NombreCampo.contains(QLatin1String("Hora")); }
    // The record views behind the keyboard's shortcuts. Plain: the service
    // form's. The access history answers whether it was shown (or its
    // failure told): a key that showed nothing is still the control's.
    virtual void VisualizarCamposRegistro(TDataSet* DataSet);
    virtual bool VisualizarHistorialRegistroAccesos(TDataSet* DataSet);
    // The search table bound to a control ("BUSQUEDA.TXT"): a table name,
    // "TEXTO" or "Ninguna"; empty when unbound. Plain: unbound, and nothing
    // is stored.
    virtual QString GetTablaBusqueda(const QString& NombreControl) { return QString(); }
    virtual void SetTablaBusqueda(const QString& NombreControl, const QString& NombreTabla) {}
    // The record tools behind the keyboard's shortcuts. Plain: nothing.
    virtual void CopiarRegistroAlBuffer(TDataSet* DataSet) {}
    virtual void PegarRegistroDelBuffer(TDataSet* DataSet, const QString& Opciones) {}
    virtual void AccesoMensajeriaInterna() {}
    // Ctrl+I: the control's field gets its initial value. Plain: nothing.
    virtual void InicializaCampoControl(QWidget* Control) {}
    // Ctrl+L: the font dialog, starting from Fuente; true and the chosen font
    // in Fuente when accepted. Plain: cancelled.
    virtual bool DialogoFuente(QFont& Fuente) { return false; }
    // The main table of a statement (the key of a query's foreign-key
    // navigation). Plain: none.
    virtual QString GetMainSQLTable(const QString& SentenciaSQL) { return QString(); }
    // The list-exchange dialog: list B as the user left it, or the initial
    // list B when cancelled. Plain: cancelled.
    virtual QStringList IntercambiarListas(const QString& Opciones, const QStringList& ListaA,
                                           const QStringList& ListaB)
    {
        return ListaB;
    }
    // The search-and-choose dialog: the chosen option, empty when cancelled.
    // Plain: cancelled.
    virtual QString BuscarYSeleccionarOpcion(const QString& Opciones, const QStringList& Lista) { return QString(); }
    // Runs a stored SQL query or custom report by description. Plain: nothing.
    virtual void EjecutarConsultaSQL(const QString& Descripcion) {}
    virtual void EjecutarInformePersonalizado(const QString& Descripcion) {}
    // The modal chart window for a chart described by its two texts (set-up
    // lines, one line per series). Plain: nothing.
    virtual void VisualizarGrafico(const QString& ParametrosGrafico, const QString& DatosGrafico) {}
    // Starts the preparation of the AI assistant's core retrieval store in
    // the background and returns at once (called on the main thread, once
    // per run). Plain: nothing.
    virtual void PrepararAlmacenIA(const QString& ClaveAPI, const QString& Modelo, const QStringList& Archivos) {}
    // The AI configuration memo of the general parameters (name=value
    // lines). Plain: empty.
    virtual QString ConfiguracionIA() { return QString(); }
    // F7: starts or stops voice dictation into the control. Plain: nothing.
    virtual void ConmutarDictado(QWidget* Control) {}
};

inline ServiciosVentanas& ServiciosVentanasPrograma() { return Seam<ServiciosVentanas>::get(); }

// Program windows by form name: the unit that defines a window registers how
// to build it, so that the framework can open it without knowing its class.
void RegistrarClaseVentana(const QString& NombreForm, std::function<QWidget*()> Clase);
std::function<QWidget*()> ClaseVentana(const QString& NombreForm);

// The clock of the inactivity end, so that a test can move time on. Plain:
// the system's clock.
class RelojActividad {
public:
    virtual ~RelojActividad() = default;
    virtual double Ahora();  // a TDateTime value (days)
};
