/*
 * Holds the attendance module's tables, its serial port and the terminal protocol object built on
 * that port. Calls to the terminals pass through here, and those that need settings get them read
 * from Parametros at that moment. While it lives, the module is reachable through MDPresencia and
 * answers the production window's calendar time through a hook. Some work can be handed to
 * MDPresenciaExt when that module lists the method.
 */
#include "attendance/TMDPresencia.h"

#include "attendance/TMDPresenciaExt.h"
#include "attendance/TSerial.h"
#include "components/QZLTable.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/framework/Mensajes.h"
#include "platform/data/Fields.h"
#include "production/TfPRODTRAB_Calendario.h"

// Set by the constructor and cleared by the destructor of the same instance, so users must expect
// null.
TMDPresencia* MDPresencia = nullptr;

namespace {

// The work-part window's time by calendar, reckoned by this module.
class TiempoCalendarioPresencia : public TiempoCalendarioProduccion {
public:
    double CalculaTiempoSegunCalendario(int CodigoOperario, TDateTime FechaInicio, TDateTime HoraInicio,
                                        TDateTime FechaFinal, TDateTime HoraFinal) override
    {
        // The hook object outlives the module, so with no module it falls back to the base class's
        // reckoning.
        if (!MDPresencia)
            return TiempoCalendarioProduccion::CalculaTiempoSegunCalendario(CodigoOperario, FechaInicio, HoraInicio,
                                                                             FechaFinal, HoraFinal);
        return MDPresencia->CalculaTiempoSegunCalendario(CodigoOperario, FechaInicio, HoraInicio, FechaFinal,
                                                         HoraFinal);
    }
};
// Static because only its address is installed in the seam, which must stay valid after any one
// module is gone.
TiempoCalendarioPresencia g_tiempoCalendario;

}  // namespace

TMDPresencia::TMDPresencia(QObject* parent) : QObject(parent)
{
    Seam<TiempoCalendarioProduccion>::install(&g_tiempoCalendario);
    setObjectName(QStringLiteral("MDPresencia"));
    MDPresencia = this;
    Parametros = new TQZLTable(this);
    Parametros->setObjectName(QStringLiteral("Parametros"));
    Parametros->SetTableName(QStringLiteral("dbo.PARAPRES"));
    Horario = new TQZLTable(this);
    Horario->setObjectName(QStringLiteral("Horario"));
    Horario->SetTableName(QStringLiteral("dbo.HORARIO"));
    Marcaje = new TQZLTable(this);
    Marcaje->setObjectName(QStringLiteral("Marcaje"));
    Marcaje->SetTableName(QStringLiteral("dbo.MARCAJE"));
    // This table gets no name here, unlike the ones above; it has to be given one before it is
    // opened.
    TemporalIncidencias = new TQZLTable(this);
    TemporalIncidencias->setObjectName(QStringLiteral("TemporalIncidencias"));
    Serial1 = new TSerial(this);
    Serial1->setObjectName(QStringLiteral("Serial1"));
    // No message handler: answers are read by polling, never by the events.
    Serial1->RxEventMode = rxMessage;
    Serial1->MessageStartChar = 0;
    Serial1->MessageAppendCount = 1;
    Serial1->NotifyErrors = neEvent;
    Serial1->OnError = [this](QObject* s) { Serial1Error(s); };
    // The protocol object works on Serial1, so the port must exist first. On destruction the order
    // is reversed: members go before the base class deletes its children, Serial1 among them.
    m_terminales = std::make_unique<TTerminalesPresencia>(*Serial1);
    ModuloDatosCreate(nullptr);
}

TMDPresencia::~TMDPresencia()
{
    // The hook is removed only if it is still this one and this is the current module, so a newer
    // instance or another hook stays in place. The test relies on MDPresencia and must come before
    // it is cleared below.
    if (MDPresencia == this && Seam<TiempoCalendarioProduccion>::installed() == &g_tiempoCalendario)
        Seam<TiempoCalendarioProduccion>::install(nullptr);
    // Run from the destructor body, while m_terminales and Serial1 still exist to close the port.
    MDPresenciaDestroy(this);
    if (MDPresencia == this)
        MDPresencia = nullptr;
}

void TMDPresencia::ModuloDatosCreate(QObject* Sender)
{
    // Tag tells the callers apart: 1 for the constructor's own call, which passes no sender, and 0
    // for a call with one.
    setProperty("Tag", Sender ? 0 : 1);
    // Not checked: without its row (or its table) every parameter reads empty.
    if (ModuloDatos)
        ModuloDatos->AbrirEIniciarTablaOK(Parametros);
    CalculoInicializado = false;
}

void TMDPresencia::MDPresenciaDestroy(QObject*)
{
    DesconectarPuerto();
    FinalizarCalculoEstadistico();
}

ConfiguracionTerminales TMDPresencia::LeerConfiguracionTerminales() const
{
    // A closed or empty table, a missing column and a null value all read as an empty text, so the
    // terminal code gets a full set of settings with blanks and no exception.
    auto campo = [this](const char* nombre) -> QString {
        if (!Parametros->Active() || Parametros->IsEmpty())
            return QString();
        TField* f = Parametros->FindField(QLatin1String(nombre));
        return f && !f->IsNull() ? f->AsString() : QString();
    };
    ConfiguracionTerminales c;
    c.Puerto = campo("Puerto");
    c.Velocidad = campo("Velocidad");
    c.Paridad = campo("Paridad");
    c.BitsStop = campo("BitsStop");
    c.BitsDatos = campo("BitsDatos");
    c.TipoTerminal = campo("TipoTerminal");
    c.TerminalesInactivos = campo("TerminalesInactivos");
    return c;
}

// The settings are read again on each of these calls, so a change in the current Parametros row
// counts from the next call without recreating the module. Closing the port and recognising an
// acknowledgement need no settings.
void TMDPresencia::ConfigurarControlComunicaciones() { m_terminales->ConfigurarControlComunicaciones(LeerConfiguracionTerminales()); }
bool TMDPresencia::DesconectarPuerto() { return m_terminales->DesconectarPuerto(); }
QString TMDPresencia::LeerMarcaje(int n) { return m_terminales->LeerMarcaje(LeerConfiguracionTerminales(), n); }
bool TMDPresencia::PonerEnHora(TDateTime h) { return m_terminales->PonerEnHora(LeerConfiguracionTerminales(), h); }
bool TMDPresencia::PonerEnFecha(TDateTime f) { return m_terminales->PonerEnFecha(LeerConfiguracionTerminales(), f); }
void TMDPresencia::AlmacenarTarjeta(qint64 t) { m_terminales->AlmacenarTarjeta(LeerConfiguracionTerminales(), t); }
void TMDPresencia::EnviarReconocimiento(bool b) { m_terminales->EnviarReconocimiento(LeerConfiguracionTerminales(), b); }
bool TMDPresencia::EsReconocimiento(const QString& m) { return TTerminalesPresencia::EsReconocimiento(m); }
QString TMDPresencia::CalcularLCR(const QString& m) { return TTerminalesPresencia::CalcularLCR(LeerConfiguracionTerminales(), m); }
bool TMDPresencia::EsTerminalInactivo(int n) { return TTerminalesPresencia::EsTerminalInactivo(LeerConfiguracionTerminales(), n); }
QString TMDPresencia::DireccionTerminal(int n) { return TTerminalesPresencia::DireccionTerminal(LeerConfiguracionTerminales(), n); }
QString TMDPresencia::ComponerMensaje(const QString& m) { return TTerminalesPresencia::ComponerMensaje(LeerConfiguracionTerminales(), m); }

bool TMDPresencia::EsMetodoExtendido(const QString& Metodo) const
{
    // Names must be listed between colons, as in ":TraspasarMarcajeAProduccion:"; the colons keep
    // a short name from matching inside a longer one.
    return MDPresenciaExt && MDPresenciaExt->MetodosExtendidos.contains(QLatin1Char(':') + Metodo + QLatin1Char(':'));
}

bool TMDPresencia::TraspasarMarcajeAProduccionExtendido(int Inicio, int Final, const QString& Param)
{
    // False means that nothing was done and the transfer is still the caller's. The test also
    // guarantees that MDPresenciaExt is not null for the call below.
    if (!EsMetodoExtendido(QStringLiteral("TraspasarMarcajeAProduccion")))
        return false;
    MDPresenciaExt->TraspasarMarcajeAProduccion(Inicio, Final, Param);
    // True only says that the extension was called; its outcome is not looked at, and an exception
    // from it passes through.
    return true;
}

void TMDPresencia::Serial1Error(QObject*)
{
    // The code and text are taken from Serial1 itself, not from the sender, so this handler suits
    // that port alone.
    MensajeAdvertencia(QStringLiteral("Ha ocurrido un error en la comunicación Serie. Código = ")
                       + QString::number(Serial1->ErrorCode()) + QStringLiteral("; Texto = ") + Serial1->ErrorText());
}
