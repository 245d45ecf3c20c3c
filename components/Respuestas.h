#pragma once
// The answers a unit of work runs with.
//
// A unit of work that writes under EnTransaccion must not ask the user
// anything while its transaction is open: every other user's write waits on
// it for as long as the person takes to answer, and a unit that runs again
// after a lock conflict would ask again. So its questions are asked before
// the transaction opens, and the answers travel into it as a value:
// TRespuestas, the answers by question, which the caller holds while it asks
// (a pre-pass that reads without locking) and then runs the unit.
//
// A unit of work has one store of answers, however deep its callers nest: a
// TRespuestas made where none is current makes the store and is current
// while it (or any that joined it) lives; one made where a store is current
// joins it. So a step that makes its own TRespuestas (it may be called alone
// or inside another unit) answers from, and notes into, the unit it runs in.
//
// Every question of the program asked through ResponderPregunta (the message
// helpers' questions and confirmations, the list dialog) is looked up there
// first. One that nobody asked before, met inside the body of a unit that
// began its own transaction, is not asked there: it leaves the body as
// TPreguntaPendiente, the unit's transaction is undone, the question is asked
// with nothing held and the unit runs again with its answer. A question
// depends on what the body read or wrote before it (a lot proposal from the
// counter it took, the lots left after the lines before): that run shows it,
// the next finds its answer.
//
// A question is known by the context it is asked in (TContextoPreguntas: the
// record the unit works on), its kind, its text and how many times the same
// one was asked before in the same run. Nothing a run derives may change
// that key in the next run, or the answer is not found and the question comes
// back: the unit's instant is fixed with its answers (AhoraUnidad), and a
// record the run makes under a number or instant of its own is known to the
// questions by where it was made (NombrarContexto).
#include "platform/core/TDateTime.h"

#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class TRespuestas {
public:
    // Makes the thread's store of answers, or joins the one that is current.
    TRespuestas();
    ~TRespuestas();
    TRespuestas(const TRespuestas&) = delete;
    TRespuestas& operator=(const TRespuestas&) = delete;

    // A run of the unit begins: its questions are counted from the first
    // again, so that a run meets the answers of the one before in order.
    void Comenzar();
    // How many questions the user was asked for these answers.
    int Preguntadas() const;
    // The instant the unit runs at: the time the store was made, the same in
    // every run.
    TDateTime Ahora() const;

    struct Respuesta {
        QString Propuesta;  // what the question came with (incoming text, default, list)
        QString Valor;      // the answer
    };

    class Almacen;

private:
    std::shared_ptr<Almacen> m_almacen;
};

// The instant of the unit of work running on this thread (TRespuestas::Ahora):
// what a unit's body writes for "now" (a default part's time, a date of
// today) is the same in every run of the unit. Now() where no unit runs.
TDateTime AhoraUnidad();

// The record the questions asked while it lives are about (a work part by
// its key, a movement), part of their keys: the same question about two
// records of one unit is two questions.
class TContextoPreguntas {
public:
    explicit TContextoPreguntas(const QString& Contexto);
    ~TContextoPreguntas();
    TContextoPreguntas(const TContextoPreguntas&) = delete;
    TContextoPreguntas& operator=(const TContextoPreguntas&) = delete;
};

// A record the running unit made under a key that came from a counter or the
// clock (a default part, a follow-up part) is known to its questions as
// `Estable` (where it was made: the operation it finishes, the sequence it
// follows), joined to the contexts open now, instead of as `Contexto`, for
// as long as the unit's answers live: the next run may give it another key,
// and its questions must find their answers all the same.
void NombrarContexto(const QString& Contexto, const QString& Estable);

// A question that came up inside the body of a unit of work and was not
// answered before: it goes up to the outermost EnTransaccion, which undoes
// the work, asks it and runs the unit again. Not a std::exception, so that a
// unit's handlers of its own failures let it through. It holds the unit's
// answers, not a pointer to a caller's object: the answer is noted however
// the unit's callers end.
class TPreguntaPendiente {
public:
    QString Texto;
    // Asks the question and notes the answer among the unit's answers.
    std::function<void()> Preguntar;
};

// A lock conflict met inside the body of a unit that runs inside another's:
// it goes up to the unit that began the transaction, which undoes its work
// and runs it again, as it does with a conflict of its own. Not a
// std::exception either: a nested unit's handlers of its failures let it
// through. Esperada: the conflict came after a wait for another user's lock
// that ran out (the user decides whether to try again).
class TConflictoPendiente {
public:
    QString Texto;
    bool Esperada = false;
};

// The answer to a question: the one noted in the current answers when there
// is one (when the proposal changed since, an answer that only took the
// proposal takes the new one; a list shown with other rows is asked again, so
// that nothing is written that the user did not see); else, inside the body
// of a unit that can run again, TPreguntaPendiente; else asked now
// (Preguntar, given the proposal) and noted. A question the unit answered
// before, asked again because a run did not find its answer, is told to the
// InteractionWatch (a key that changed between runs).
QString ResponderPregunta(const QString& Tipo, const QString& Texto, const QString& Propuesta,
                          const std::function<QString(const QString& Propuesta)>& Preguntar);

// Whether a question met now would go up as TPreguntaPendiente: the thread
// runs the body of a unit that began its own transaction.
bool PreguntaPendienteSiFalta();

// A message (information, a warning, an error) is shown once nothing holds
// the database: met inside the body of a unit of work it waits for the end of
// the outermost unit (or for the question that stops a run), met while the
// thread holds another transaction open (the program's own, a caller's
// guard) it waits for that transaction's end, committed or rolled back;
// otherwise it is shown at once. Each is shown, also one alike an earlier
// one; a run undone to run again drops what it left, and a run made again
// leaves out what an earlier run showed (the same key for the same time).
void TrasTransaccion(const QString& Clave, std::function<void()> Accion);

// Shows what waited for a transaction that no unit of work began, once the
// thread holds none: the ends of such transactions call it (the program's
// transaction, a guard's commit or roll-back); a message, a question or a
// unit that comes later, or the event loop, does too, so that nothing waits
// for an end that came another way.
void MostrarTrasTransaccion();

// ------------------------------------------------------ for EnTransaccion
// The state EnTransaccion keeps on the thread for one unit of work: whether
// it began its own transaction (so it can undo it, ask and run again), its
// answers, and the messages its body left for its end.
class TUnidadPreguntas {
public:
    // Dueno: the unit begins its own transaction. The outermost unit of the
    // thread also keeps the messages of its body.
    explicit TUnidadPreguntas(bool Dueno);
    ~TUnidadPreguntas();  // the outermost shows the messages left
    TUnidadPreguntas(const TUnidadPreguntas&) = delete;
    TUnidadPreguntas& operator=(const TUnidadPreguntas&) = delete;

    bool Dueno() const { return m_dueno; }
    // A run begins: its answers counted from the first, its messages marked.
    void Comenzar();
    // The run is undone to run again after a lock conflict: what it left goes.
    void Descartar();
    // The run stopped on a question: what it left is shown, then the question asked.
    void Preguntar(TPreguntaPendiente& Pregunta);
    // The run was undone after a wait for another user's lock ran out: what
    // it left is shown, then the user is asked whether to try again (the
    // default, "NO", where nobody can be asked). True: run again.
    bool ReintentarBloqueo();
    // Held while the body runs.
    class Cuerpo {
    public:
        explicit Cuerpo(TUnidadPreguntas& Unidad);
        ~Cuerpo();
        Cuerpo(const Cuerpo&) = delete;
        Cuerpo& operator=(const Cuerpo&) = delete;

    private:
        bool m_duenoAntes;
    };

private:
    bool m_dueno;
    bool m_exterior;
    std::optional<TRespuestas> m_respuestas;
    qsizetype m_marca = 0;
    QHash<QString, int> m_vistas;  // the messages counted before the unit began
};
