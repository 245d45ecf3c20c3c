#include "components/Respuestas.h"

#include "components/Transaccion.h"
#include "platform/core/Seam.h"
#include "platform/core/UnitOfWork.h"
#include "platform/db/Connection.h"

#include <QAbstractEventDispatcher>
#include <QHash>
#include <QList>
#include <QPair>
#include <QSet>
#include <QStringList>
#include <QTimer>

#include <utility>

namespace {

const QChar kSeparador(0x1f);

}  // namespace

// One unit's answers, shared by every TRespuestas that joined it and by the
// questions that went up to be asked: it lives as long as any of them.
class TRespuestas::Almacen {
public:
    struct Anotada {
        Respuesta respuesta;
        QString firma;  // kind, text and proposal: the same question asked again looks alike
    };
    QHash<QString, Anotada> respuestas;
    QHash<QString, int> vistas;       // questions met in the run, by context, kind and text
    QSet<QString> usadas;             // answers the run found
    QHash<QString, QString> nombres;  // contexts of records the unit made, and their stable names
    int preguntadas = 0;
    TDateTime ahora = Now();

    QString Siguiente(const QString& contexto, const QString& Tipo, const QString& Texto)
    {
        const QString base = contexto + kSeparador + Tipo + kSeparador + Texto;
        return base + QLatin1Char('#') + QString::number(++vistas[base]);
    }
    static QString Firma(const QString& Tipo, const QString& Texto, const QString& Propuesta)
    {
        return Tipo + kSeparador + Texto + kSeparador + Propuesta;
    }
    // An answer the unit already has for the same question, which this run
    // did not find: the question is about to be asked a second time.
    bool RepetidaSinUsar(const QString& firma) const
    {
        for (auto it = respuestas.constBegin(); it != respuestas.constEnd(); ++it)
            if (it->firma == firma && !usadas.contains(it.key()))
                return true;
        return false;
    }
    void Anotar(const QString& clave, const QString& firma, const Respuesta& r)
    {
        respuestas.insert(clave, {r, firma});
        usadas.insert(clave);
        ++preguntadas;
    }
};

namespace {

thread_local std::weak_ptr<TRespuestas::Almacen> t_almacen;
thread_local QStringList t_contextos;
// A body of a unit that began its own transaction runs on the thread.
thread_local bool t_dueno = false;

// The messages the outermost unit of the thread shows at its end, or the
// end of the transaction the thread holds open.
struct Diferidas {
    bool activa = false;
    // kept for the end of a transaction no unit of work began
    bool porTransaccion = false;
    // the event loop looks out for that end
    bool vigilada = false;
    QList<QPair<QString, std::function<void()>>> lista;
    // Messages of units, by text and how many times the same one came
    // before in the run: a run made again meets the same keys in order.
    QHash<QString, int> vistas;
    QSet<QString> mostradas;
};
thread_local Diferidas t_diferidas;

bool TransaccionAbierta() { return db::OpenTransactionsOnThisThread() > 0; }

void MostrarDiferidas()
{
    // What a message shows may leave more (an answer that warns): each in turn.
    while (!t_diferidas.lista.isEmpty()) {
        auto [clave, accion] = t_diferidas.lista.takeFirst();
        t_diferidas.mostradas.insert(clave);
        try {
            accion();
        } catch (...) {
            // a message that cannot be shown is not the unit's failure
        }
    }
}

// For an end of the transaction that no caller tells, the event loop looks
// until the thread holds none (a thread without an event loop has only the
// callers): at once, and while the transaction stays open (the event loop
// may run inside it), now and then.
void VigilarFinTransaccion(int Espera)
{
    QTimer::singleShot(Espera, [] {
        Diferidas& d = t_diferidas;
        if (!d.porTransaccion) {
            d.vigilada = false;
            return;
        }
        if (TransaccionAbierta()) {
            VigilarFinTransaccion(100);
            return;
        }
        d.vigilada = false;
        MostrarTrasTransaccion();
    });
}

// The messages kept wait for the end of the transaction the thread holds.
void RetenerHastaFinTransaccion()
{
    Diferidas& d = t_diferidas;
    if (d.porTransaccion)
        return;
    d.activa = d.porTransaccion = true;
    if (!d.vigilada && QAbstractEventDispatcher::instance()) {
        d.vigilada = true;
        VigilarFinTransaccion(0);
    }
}

void TerminarDiferidas()
{
    t_diferidas.activa = false;
    t_diferidas.porTransaccion = false;
    t_diferidas.vistas.clear();
    t_diferidas.mostradas.clear();
}

}  // namespace

TRespuestas::TRespuestas() : m_almacen(t_almacen.lock())
{
    if (!m_almacen) {
        m_almacen = std::make_shared<Almacen>();
        t_almacen = m_almacen;
    }
}

TRespuestas::~TRespuestas() = default;

void TRespuestas::Comenzar()
{
    m_almacen->vistas.clear();
    m_almacen->usadas.clear();
}

int TRespuestas::Preguntadas() const { return m_almacen->preguntadas; }

TDateTime TRespuestas::Ahora() const { return m_almacen->ahora; }

TDateTime AhoraUnidad()
{
    const std::shared_ptr<TRespuestas::Almacen> a = t_almacen.lock();
    return a ? a->ahora : Now();
}

TContextoPreguntas::TContextoPreguntas(const QString& Contexto)
{
    const std::shared_ptr<TRespuestas::Almacen> a = t_almacen.lock();
    t_contextos.append(a ? a->nombres.value(Contexto, Contexto) : Contexto);
}

TContextoPreguntas::~TContextoPreguntas() { t_contextos.removeLast(); }

void NombrarContexto(const QString& Contexto, const QString& Estable)
{
    if (const std::shared_ptr<TRespuestas::Almacen> a = t_almacen.lock())
        a->nombres.insert(Contexto, Estable);
}

bool PreguntaPendienteSiFalta() { return t_dueno && unitofwork::depth() > 0; }

QString ResponderPregunta(const QString& Tipo, const QString& Texto, const QString& Propuesta,
                          const std::function<QString(const QString& Propuesta)>& Preguntar)
{
    const std::shared_ptr<TRespuestas::Almacen> r = t_almacen.lock();
    // what a transaction over since left is told before the question
    if (!r) {
        MostrarTrasTransaccion();
        return Preguntar(Propuesta);
    }
    const QString clave = r->Siguiente(t_contextos.join(QLatin1Char('/')), Tipo, Texto);
    if (const auto a = r->respuestas.constFind(clave); a != r->respuestas.constEnd()) {
        const TRespuestas::Respuesta& v = a->respuesta;
        // A list shown with other rows than the ones answered is shown again:
        // nothing is written that the user did not see. An answer that took
        // the proposal follows a proposal that changed since (a lot number
        // from a counter that moved); one of the user's own stays.
        if (v.Propuesta == Propuesta || Tipo != QLatin1String("L")) {
            r->usadas.insert(clave);
            return v.Propuesta == Propuesta ? v.Valor : v.Valor == v.Propuesta ? Propuesta : v.Valor;
        }
    }
    const QString firma = TRespuestas::Almacen::Firma(Tipo, Texto, Propuesta);
    if (r->RepetidaSinUsar(firma))
        Seam<InteractionWatch>::get().questionAskedAgain(Texto);
    if (PreguntaPendienteSiFalta())
        throw TPreguntaPendiente{Texto, [r, clave, firma, Propuesta, Preguntar] {
                                     r->Anotar(clave, firma, {Propuesta, Preguntar(Propuesta)});
                                 }};
    MostrarTrasTransaccion();
    const QString valor = Preguntar(Propuesta);
    r->Anotar(clave, firma, {Propuesta, valor});
    return valor;
}

void TrasTransaccion(const QString& Clave, std::function<void()> Accion)
{
    Diferidas& d = t_diferidas;
    // what waited for a transaction over since goes first
    MostrarTrasTransaccion();
    const bool enUnidad = unitofwork::depth() > 0;
    if (!d.activa) {
        if (!enUnidad && !TransaccionAbierta()) {
            Accion();
            return;
        }
        RetenerHastaFinTransaccion();
    }
    // Each message counts, also one alike an earlier one (a refusal after
    // each wrong answer). Only a run of a unit made again meets again what an
    // earlier run showed: the same text for the same time in the run.
    QString clave = Clave;
    if (enUnidad) {
        clave += kSeparador + QString::number(++d.vistas[Clave]);
        if (d.mostradas.contains(clave))
            return;
    }
    d.lista.append({clave, std::move(Accion)});
}

void MostrarTrasTransaccion()
{
    const Diferidas& d = t_diferidas;
    if (!d.activa || !d.porTransaccion || TransaccionAbierta())
        return;
    MostrarDiferidas();
    TerminarDiferidas();
}

// ----------------------------------------------------------------- units

TUnidadPreguntas::TUnidadPreguntas(bool Dueno) : m_dueno(Dueno)
{
    MostrarTrasTransaccion();
    m_exterior = !t_diferidas.activa;
    if (m_exterior) {
        t_diferidas.activa = true;
        t_diferidas.lista.clear();
        t_diferidas.vistas.clear();
        t_diferidas.mostradas.clear();
    }
    m_vistas = t_diferidas.vistas;
    // The unit's answers: its caller's, or its own from before its first run.
    if (m_dueno)
        m_respuestas.emplace();
}

TUnidadPreguntas::~TUnidadPreguntas()
{
    if (!m_exterior)
        return;
    // A unit inside a caller's transaction leaves its messages for that
    // transaction's end.
    if (!t_diferidas.lista.isEmpty() && TransaccionAbierta()) {
        RetenerHastaFinTransaccion();
        return;
    }
    MostrarDiferidas();
    TerminarDiferidas();
}

void TUnidadPreguntas::Comenzar()
{
    if (m_respuestas)
        m_respuestas->Comenzar();
    m_marca = t_diferidas.lista.size();
    t_diferidas.vistas = m_vistas;
}

void TUnidadPreguntas::Descartar()
{
    if (t_diferidas.lista.size() > m_marca)
        t_diferidas.lista.resize(m_marca);
}

void TUnidadPreguntas::Preguntar(TPreguntaPendiente& Pregunta)
{
    MostrarDiferidas();
    Pregunta.Preguntar();
}

bool TUnidadPreguntas::ReintentarBloqueo()
{
    Descartar();
    return Seam<ServiciosBloqueo>::get().ReintentarRegistroBloqueado();
}

TUnidadPreguntas::Cuerpo::Cuerpo(TUnidadPreguntas& Unidad) : m_duenoAntes(t_dueno)
{
    if (Unidad.Dueno())
        t_dueno = true;
}

TUnidadPreguntas::Cuerpo::~Cuerpo() { t_dueno = m_duenoAntes; }
