// Posting and unposting work parts: the data module's operations over the
// engine of ActualizacionPartes.h, each the outermost unit of work of its
// caller or a savepoint in the caller's; and the default part of an
// operation.
#include "components/Respuestas.h"
#include "components/Transaccion.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/framework/Mensajes.h"
#include "genew/framework/TfGENEINIC.h"
#include "platform/core/Exceptions.h"
#include "platform/db/DbError.h"
#include "production/ActualizacionPartes.h"
#include "production/ProduccionSQL.h"
#include "production/ServiciosAlmacen.h"
#include "production/TMDProduccion.h"

#include <optional>

using namespace produccion;

namespace {

// Settings are compared with this text exactly, so "si" in small letters or an empty value does
// not match; the same text fills PiezasContables in the part shown to the questions.
const QString kSI = QStringLiteral("SI");

ServiciosAlmacenProduccion& Almacen() { return Seam<ServiciosAlmacenProduccion>::get(); }

// The module's own operations, with their override hooks, as the engine
// asks them.
class ServiciosModulo final : public ServiciosPartes {
public:
    explicit ServiciosModulo(TMDProduccion& m) : m_m(m) {}
    QString CodigoAlmacenOF(int o) override { return m_m.CodigoAlmacenOF(o); }
    bool EsUltimaOperacion(int o, int s) override { return m_m.EsUltimaOperacion(o, s); }
    QString VersionComponenteOF(int o, const QString& c) override { return m_m.VersionComponenteOF(o, c); }
    QString GradoAvanceOperacion(int o, int s) override { return m_m.GradoAvanceOperacion(o, s); }
    double CalculaPrecioCosteUnitario(int o, int s, TDateTime f) override
    {
        return m_m.CalculaPrecioCosteUnitario(o, s, f);
    }
    bool RecalculaEntradas(int o, const QString& c) override { return m_m.RecalculaEntradas(o, c); }
    bool RecalculaEntradasPosteriores(int o, TDateTime f, TDateTime h) override
    {
        return m_m.RecalculaEntradasPosteriores(o, f, h);
    }

private:
    // Held by reference: the adapter lives in a Motor on the stack of one of the module's own
    // methods, so the module outlives it.
    TMDProduccion& m_m;
};

// The user, through the framework's questions: an answer given before the
// transaction is taken from the unit's answers, one met inside it is asked
// once the transaction is undone (components/Respuestas.h).
class PreguntasPrograma final : public PreguntasParte {
public:
    QString Pregunta(const QString& Texto, const QString& Propuesta) override
    {
        // The proposal goes into a local that MensajePregunta works on; what the local holds
        // afterwards is the answer, so an untouched proposal comes back as it was.
        QString respuesta = Propuesta;
        MensajePregunta(Texto, respuesta);
        return respuesta;
    }
    QString Lista(const QString& Parametros, const QString& Datos) override
    {
        // Without the fGENEINIC form there is nobody to edit the list, and the data goes back
        // unchanged as the answer.
        return fGENEINIC ? fGENEINIC->MantenimientoLista(Parametros, Datos) : Datos;
    }
    void Aviso(const QString& Texto) override { MensajeAdvertencia(Texto); }
};

// The engine on the company connection, with the module's settings.
struct Motor {
    // The order of the members matters: they are built as declared, and partes receives servicios
    // and preguntas in its constructor, so both must stay above it.
    ServiciosModulo servicios;
    PreguntasPrograma preguntas;
    ActualizacionPartes partes;
    // The settings are read each time a Motor is built, so a parameter changed between two
    // operations reaches the next one without restarting anything.
    Motor(TMDProduccion& m, db::Connection& c)
        : servicios(m), partes(c, m.AjustesPosteo(), servicios, Almacen(), preguntas)
    {
    }
};

// The company connection with the module's tables; Exception when no
// company is open.
db::Connection& ConexionPartes()
{
    db::Connection& c = Conexion();
    AsegurarTablas(c, false);
    return c;
}

}  // namespace

AjustesPartes TMDProduccion::AjustesPosteo() const
{
    ServiciosAlmacenProduccion& alm = Almacen();
    AjustesPartes a;
    // The whole text has to match; with any other cost method the flag is false.
    a.PrecioStandard = ParametroTexto(QStringLiteral("TipoCalculoCostes")) == QLatin1String("A Precio Standard");
    a.RecalculoCosteAutomatico = ParametroTexto(QStringLiteral("RecalculoCosteAutomatico")) == kSI;
    a.OperarioPorDefecto = int(ParametroNumero(QStringLiteral("OperarioPorDefecto")));
    a.MantenerStockEntradasComp = ParametroTexto(QStringLiteral("MantenerStockEntradasComp")) == kSI;
    // The reverse of the other yes/no settings: only an exact "NO" switches it off, so an empty
    // text leaves it on, while the ones compared with kSI would be off.
    a.SolicitarDtoMateriales = ParametroTexto(QStringLiteral("SolicitarDtoMateriales")) != QLatin1String("NO");
    // These last two settings come from the warehouse services and not from the module's own
    // parameters.
    a.ControlNumeroLote = alm.Parametro(QStringLiteral("ControlNumeroLote")) == kSI;
    a.ControlVersion = alm.Parametro(QStringLiteral("ControlVersion")) == kSI;
    return a;
}

// Runs the engine's questions for a part that need not be in the table yet, as
// GenerarPartePorDefecto does with one filled in by hand. That caller declares its TRespuestas
// first, so the answers are still there when the posting asks again.
void TMDProduccion::PrepararParte(const TDatosParteProduccion& Parte)
{
    // What cannot be read here the posting reads again, and fails there
    // with its own reason.
    try {
        Motor m(*this, ConexionPartes());
        m.partes.Preparar(Parte);
    } catch (const std::exception&) {
    }
}

// ===================================================================== posting

bool TMDProduccion::ActualizarParte(int CodigoOperario, TDateTime Fecha, TDateTime Hora, int NumeroParte)
{
    // Both conditions are needed: an extension that takes the method over replaces everything
    // below, transaction and questions included, while a method marked as extended with no
    // Extension object runs the standard code.
    if (EsMetodoExtendido(QStringLiteral("ActualizarParte")) && Extension)
        return Extension->ActualizarParte(CodigoOperario, Fecha, Hora, NumeroParte);
    // Whatever stops the posting leaves as the silent abort carrying its text,
    // a company connection that is not open included.
    db::Connection* conexion = nullptr;
    try {
        conexion = &ConexionPartes();
    } catch (const Exception& e) {
        throw EAbort(e.Message);
    }
    Motor m(*this, *conexion);
    const ClaveParte clave{CodigoOperario, Fecha, Hora, NumeroParte};
    // Outermost, the posting asks its questions first; inside a caller's
    // transaction its caller asked them, or undoes its work to ask them.
    TRespuestas respuestas;
    // When GenerarPartePorDefecto calls from inside its unit, a transaction is already running and
    // this block is skipped; it has put the questions itself through PrepararParte.
    if (!conexion->transactionRunning()) {
        try {
            TDatosParteProduccion p;
            // What is read here serves the questions alone: Actualizar gets only the key. A part
            // that cannot be found asks nothing, and the posting below still runs and decides the
            // outcome.
            if (m.partes.LeerParte(clave, p))
                m.partes.Preparar(p);
        } catch (const std::exception&) {
        }
    }
    // Failure is reported differently by the two operations: here a missing connection throws
    // EAbort, while DesactualizarParte returns false, and the modes Abortar and Falso given to
    // EnTransaccion follow the same split. A caller has to be ready for the exception here.
    return EnTransaccion(*conexion, [&] { m.partes.Actualizar(clave); }, {TFalloTransaccion::Abortar});
}

// ================================================================== unposting

bool TMDProduccion::DesactualizarParte(int CodigoOperario, TDateTime Fecha, TDateTime Hora, int NumeroParte)
{
    if (EsMetodoExtendido(QStringLiteral("DesactualizarParte")) && Extension)
        return Extension->DesactualizarParte(CodigoOperario, Fecha, Hora, NumeroParte);
    db::Connection* conexion = nullptr;
    try {
        conexion = &ConexionPartes();
    } catch (const std::exception&) {
        return false;  // no company connection: nothing to undo
    }
    Motor m(*this, *conexion);
    // Read once, before the unit starts, so every run of the unit sees the same value. Without a
    // ModuloDatos the flag is false.
    const bool silencio = ModuloDatos && ModuloDatos->EsEliminacionMultiple;
    return EnTransaccion(
        *conexion, [&] { return m.partes.Desactualizar({CodigoOperario, Fecha, Hora, NumeroParte}, silencio); },
        {TFalloTransaccion::Falso});
}

// ================================================================ default part

bool TMDProduccion::GenerarPartePorDefecto(int CodigoOperario, int NumeroOrden, int NumeroSecuencia,
                                           TDateTime FechaInicio, TDateTime HoraInicio, TDateTime FechaFinal,
                                           TDateTime HoraFinal, const QString& Modo)
{
    // The mode decides the quantities, times and progress; then the posting's questions are asked,
    // and finally the part is inserted and posted in one unit. True also covers the cases with
    // nothing to do, so it does not prove that a part was created. Failures inside the try block
    // end as a warning and false, without their reason reaching the caller.
    if (EsMetodoExtendido(QStringLiteral("GenerarPartePorDefecto")) && Extension)
        return Extension->GenerarPartePorDefecto(CodigoOperario, NumeroOrden, NumeroSecuencia, FechaInicio,
                                                 HoraInicio, FechaFinal, HoraFinal, Modo);
    // The part's key is made of operator, day, time and number, so this same horaInicio has to go
    // into the INSERT and into ActualizarParte, or the posting would look for another row.
    const TDateTime horaInicio = HoraDe(HoraInicio), horaFinal = HoraDe(HoraFinal);
    const bool estandar = Modo == QLatin1String("Finalizar Operacion con Datos Standard");
    const bool iniciar = Modo == QLatin1String("Iniciar Operacion");
    try {
        QVariantList situacion;
        // The values come back in the order of the field list: index 0 is the finished quantity
        // and index 1 the preparation time, as read further down. In the start mode, an operation
        // whose progress is no longer "0" has nothing to start, and the method returns true
        // without a part.
        if (estandar)
            situacion = SituacionOperacionVar(NumeroOrden, NumeroSecuencia,
                                              QStringLiteral("CantidadTerminada;TiempoPreparacion"), TDateTime(0.0))
                            .toList();
        else if (iniciar && GradoAvanceOperacion(NumeroOrden, NumeroSecuencia) != QLatin1String("0"))
            return true;
        const db::Result o = Ejecutar(QStringLiteral("SELECT * FROM OORDEN WHERE NumeroOrden = ") + Entero(NumeroOrden) +
                                      QStringLiteral(" AND NumeroSecuencia = ") + Entero(NumeroSecuencia));
        // An operation that is not in OORDEN gives no part and no warning, only true.
        if (o.rows.isEmpty())
            return true;
        auto v = [&](const char* c) { return o.value(0, QString::fromLatin1(c)); };
        // These stay at zero unless the mode is the standard one; starting an operation, or
        // finishing it without standard data, records no pieces or time.
        double q = 0, tp = 0, te = 0;
        if (estandar) {
            const double cantidad = LeerNumero(v("Cantidad"));
            // The part takes what is still pending. With 100 ordered and 30 finished, q is 70;
            // with no finished quantity recorded it is the full 100; with 120 finished the result
            // would be -20 and is raised to 0.
            q = situacion.size() >= 1 && !situacion[0].isNull() ? cantidad - LeerNumero(situacion[0]) : cantidad;
            if (q < 0)
                q = 0;
            const double tep = LeerNumero(v("TiempoEjecucionPrev"));
            // In "P/Hora" the planned figure is a rate and divides: 70 pieces at 35 per hour give
            // 2, and a rate of zero gives 0 instead of a division by zero. In other units it is a
            // time per piece and multiplies: 70 pieces at 0.05 give 3.5.
            if (v("UnidadTiempo").toString() == QLatin1String("P/Hora"))
                te = tep != 0 ? q / tep : 0;
            else
                te = tep * q;
            const double tpp = LeerNumero(v("TiempoPreparacionPrev"));
            const double tpHecho = situacion.size() >= 2 ? LeerNumero(situacion[1]) : 0;
            // Preparation is charged whole or not at all: with 0.5 planned and nothing recorded tp
            // is 0.5, but with 0.2 already recorded it is 0, not the remaining 0.3.
            tp = tpp != 0 && tpHecho == 0 ? tpp : 0;
        }
        // External operations are booked to operator 0. From here on use operario and not
        // CodigoOperario, since the tariff, the question context, the INSERT and the posting must
        // agree on the key.
        const int operario = v("TipoOperacion").toString() == QLatin1String("Externa") ? 0 : CodigoOperario;
        QString tarifaOperario = QStringLiteral("0"), tiempoOperario = QStringLiteral("0");
        // Both figures are already SQL text because they are joined straight into the INSERT. The
        // operator's time equals te, so it is 0 outside the standard mode.
        if (ParametroTexto(QStringLiteral("AsignarTiempoOperarioAuto")) == kSI) {
            tarifaOperario = Decimal(LeerNumero(
                Valor(QStringLiteral("SELECT TarifaHoraria FROM OPERARIO   WHERE Codigo = ") + Entero(operario))));
            tiempoOperario = Decimal(te);
        }
        // Starting gives "1", either way of finishing gives "3", and any other mode leaves the
        // progress empty.
        const QString grado = iniciar ? QStringLiteral("1")
                              : (estandar || Modo == QLatin1String("Finalizar Operacion")) ? QStringLiteral("3")
                                                                                           : QString();
        // The part's number is taken inside the unit and may differ in its
        // next run: its questions know it as the default part of its operation.
        TRespuestas respuestas;
        // Built only from values that do not change between runs: operator 7, order 1500 and
        // sequence 20 give "PARTE POR DEFECTO 7;1500/20".
        const QString nombre = QStringLiteral("PARTE POR DEFECTO ") + Entero(operario) + QLatin1Char(';') +
                               Entero(NumeroOrden) + QLatin1Char('/') + Entero(NumeroSecuencia);
        // Used twice, for the expected number before the transaction and for the real one inside
        // it, so that answers given under the first are found under the second.
        const auto nombrar = [&](int numero) {
            NombrarContexto(ContextoParte({operario, DiaDe(FechaInicio), horaInicio, numero}), nombre);
        };
        // The questions of posting the part come before its transaction.
        if (!Conexion().transactionRunning()) {
            // The row does not exist yet, so the part is filled in by hand. Keep these values in
            // step with the INSERT below, or the user would be asked about a part different from
            // the one posted.
            TDatosParteProduccion p;
            p.CodigoOperario = operario;
            p.Fecha = DiaDe(FechaInicio);
            p.Hora = horaInicio;
            p.NumeroOrden = NumeroOrden;
            p.NumeroSecuencia = NumeroSecuencia;
            p.CantidadTerminada = q;
            p.TiempoPreparacion = tp;
            p.TiempoEjecucion = te;
            p.PiezasContables = kSI;
            p.GradoAvance = grado;
            // Only a forecast: another session may take this number before the INSERT, which reads
            // the maximum again.
            p.NumeroParte = LeerEntero(Valor(QStringLiteral("SELECT MAX(NumeroParte) FROM PARTE"))) + 1;
            nombrar(p.NumeroParte);
            PrepararParte(p);
        }
        // Insert and posting share one unit, so an exception from either undoes both.
        const bool guardado = EnTransaccion(Conexion(), [&] {
            int numero = LeerEntero(Valor(QStringLiteral("SELECT MAX(NumeroParte) FROM PARTE"))) + 1;
            // Reading the maximum reserves nothing. If two sessions both read 500, both try 501;
            // the one refused with DuplicateKey reads again and tries 502. Other database errors
            // leave at once, and after kIntentosGrabar refused inserts the attempt is given up.
            for (int intento = 1;; ++intento) {
                try {
                    // Columns and values pair by position, so a new column needs its value at the
                    // same place. Process, component, operation number and tariff are copied from
                    // the operation's row in OORDEN.
                    Ejecutar(QStringLiteral("INSERT INTO PARTE (CodigoOperario, Fecha, Hora, FechaFinal, HoraFinal, "
                                            "NumeroParte, NumeroOrden, NumeroSecuencia, CodigoProceso, CodigoComponente, "
                                            "NumeroOperacion, Tarifa, CantidadTerminada, TiempoPreparacion, "
                                            "TiempoEjecucion, TarifaOperario, TiempoOperario, PiezasContables, "
                                            "GradoAvance) VALUES (") +
                             Entero(operario) + QStringLiteral(", ") + Fecha(DiaDe(FechaInicio)) + QStringLiteral(", ") +
                             Fecha(horaInicio) + QStringLiteral(", ") + Fecha(DiaDe(FechaFinal)) + QStringLiteral(", ") +
                             Fecha(horaFinal) + QStringLiteral(", ") + Entero(numero) + QStringLiteral(", ") +
                             Entero(NumeroOrden) + QStringLiteral(", ") + Entero(NumeroSecuencia) + QStringLiteral(", ") +
                             ValorASQL(v("CodigoProceso").toString()) + QStringLiteral(", ") +
                             ValorASQL(v("CodigoComponente").toString()) + QStringLiteral(", ") +
                             Entero(LeerEntero(v("NumeroOperacion"))) + QStringLiteral(", ") +
                             Decimal(LeerNumero(v("Tarifa"))) + QStringLiteral(", ") + Decimal(q) + QStringLiteral(", ") +
                             Decimal(tp) + QStringLiteral(", ") + Decimal(te) + QStringLiteral(", ") + tarifaOperario +
                             QStringLiteral(", ") + tiempoOperario + QStringLiteral(", 'SI', ") + ValorASQL(grado) +
                             QStringLiteral(")"));
                    break;
                } catch (const db::DbError& e) {
                    if (e.kind() != db::DbError::DuplicateKey)
                        throw;
                    if (intento >= kIntentosGrabar)
                        throw EAbort(QStringLiteral("¡No queda número de parte libre!"));
                    numero = LeerEntero(Valor(QStringLiteral("SELECT MAX(NumeroParte) FROM PARTE"))) + 1;
                }
            }
            // Has to come before the posting, whose questions are looked up under the context of
            // the number actually saved.
            nombrar(numero);
            // A false result is turned into an exception because returning normally would let the
            // unit keep the inserted part.
            if (!ActualizarParte(operario, DiaDe(FechaInicio), horaInicio, numero))
                throw EAbort(QStringLiteral("Error actualizando el parte de trabajo!"));
        });
        // Covers a unit that reports its failure as false; one that throws reaches the same catch
        // directly.
        if (!guardado)
            throw EAbort(QStringLiteral("Error actualizando el parte de trabajo!"));
        return true;
    } catch (const std::exception&) {
        // Nothing of the part stays: a saved part left unposted would hold
        // pieces that no bono, entry or material backs.
        MensajeAdvertencia(QStringLiteral("¡Generación incorrecta del parte de trabajo!"));
        return false;
    }
}
