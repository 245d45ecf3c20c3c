#include "components/Respuestas.h"

#include "platform/core/UnitOfWork.h"

#include <QList>
#include <QPair>
#include <QSet>
#include <QStringList>

#include <utility>

namespace {

thread_local TRespuestas* t_respuestas = nullptr;
thread_local QStringList t_contextos;
// A body of a unit that began its own transaction runs on the thread.
thread_local bool t_dueno = false;

// The messages the outermost unit of the thread shows at its end.
struct Diferidas {
    bool activa = false;
    QList<QPair<QString, std::function<void()>>> lista;
    QSet<QString> mostradas;
};
thread_local Diferidas t_diferidas;

const QChar kSeparador(0x1f);

}  // namespace

TRespuestas::TRespuestas() : m_anterior(t_respuestas) { t_respuestas = this; }

TRespuestas::~TRespuestas()
{
    if (t_respuestas == this)
        t_respuestas = m_anterior;
}

TRespuestas* TRespuestas::Actual() { return t_respuestas; }

void TRespuestas::Comenzar() { m_vistas.clear(); }

QString TRespuestas::Siguiente(const QString& Tipo, const QString& Texto)
{
    const QString base = t_contextos.join(QLatin1Char('/')) + kSeparador + Tipo + kSeparador + Texto;
    return base + QLatin1Char('#') + QString::number(++m_vistas[base]);
}

std::optional<TRespuestas::Respuesta> TRespuestas::Buscar(const QString& Clave) const
{
    const auto it = m_respuestas.constFind(Clave);
    if (it == m_respuestas.constEnd())
        return std::nullopt;
    return *it;
}

void TRespuestas::Anotar(const QString& Clave, const Respuesta& Valor)
{
    m_respuestas.insert(Clave, Valor);
    ++m_preguntadas;
}

TContextoPreguntas::TContextoPreguntas(const QString& Contexto) { t_contextos.append(Contexto); }
TContextoPreguntas::~TContextoPreguntas() { t_contextos.removeLast(); }

bool PreguntaPendienteSiFalta() { return t_dueno && unitofwork::depth() > 0; }

QString ResponderPregunta(const QString& Tipo, const QString& Texto, const QString& Propuesta,
                          const std::function<QString(const QString& Propuesta)>& Preguntar)
{
    TRespuestas* r = TRespuestas::Actual();
    QString clave;
    if (r) {
        clave = r->Siguiente(Tipo, Texto);
        if (const std::optional<TRespuestas::Respuesta> a = r->Buscar(clave)) {
            if (a->Propuesta == Propuesta)
                return a->Valor;
            if (a->Valor == a->Propuesta)
                return Propuesta;
            if (Tipo != QLatin1String("L"))
                return a->Valor;
        }
    }
    if (r && PreguntaPendienteSiFalta())
        throw TPreguntaPendiente{Texto, [r, clave, Propuesta, Preguntar] {
                                     r->Anotar(clave, {Propuesta, Preguntar(Propuesta)});
                                 }};
    const QString valor = Preguntar(Propuesta);
    if (r)
        r->Anotar(clave, {Propuesta, valor});
    return valor;
}

void TrasTransaccion(const QString& Clave, std::function<void()> Accion)
{
    Diferidas& d = t_diferidas;
    if (!d.activa) {
        Accion();
        return;
    }
    if (d.mostradas.contains(Clave))
        return;
    for (const auto& p : std::as_const(d.lista))
        if (p.first == Clave)
            return;
    d.lista.append({Clave, std::move(Accion)});
}

// ----------------------------------------------------------------- units

TUnidadPreguntas::TUnidadPreguntas(bool Dueno) : m_dueno(Dueno), m_exterior(!t_diferidas.activa)
{
    if (m_exterior) {
        t_diferidas.activa = true;
        t_diferidas.lista.clear();
        t_diferidas.mostradas.clear();
    }
    if (m_dueno && !TRespuestas::Actual())
        m_propias.emplace();
}

TUnidadPreguntas::~TUnidadPreguntas()
{
    if (!m_exterior)
        return;
    Mostrar();
    t_diferidas.activa = false;
    t_diferidas.mostradas.clear();
}

void TUnidadPreguntas::Comenzar()
{
    if (m_dueno && TRespuestas::Actual())
        TRespuestas::Actual()->Comenzar();
    m_marca = t_diferidas.lista.size();
}

void TUnidadPreguntas::Descartar()
{
    if (t_diferidas.lista.size() > m_marca)
        t_diferidas.lista.resize(m_marca);
}

void TUnidadPreguntas::Preguntar(TPreguntaPendiente& Pregunta)
{
    Mostrar();
    Pregunta.Preguntar();
}

void TUnidadPreguntas::Mostrar()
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

TUnidadPreguntas::Cuerpo::Cuerpo(TUnidadPreguntas& Unidad) : m_duenoAntes(t_dueno)
{
    if (Unidad.Dueno())
        t_dueno = true;
}

TUnidadPreguntas::Cuerpo::~Cuerpo() { t_dueno = m_duenoAntes; }
