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
// one was asked before in the same run.
#include <QHash>
#include <QString>

#include <functional>
#include <optional>

class TRespuestas {
public:
    // Becomes the answers of the questions asked on this thread while it
    // lives (the innermost one wins).
    TRespuestas();
    ~TRespuestas();
    TRespuestas(const TRespuestas&) = delete;
    TRespuestas& operator=(const TRespuestas&) = delete;
    static TRespuestas* Actual();

    // A run of the unit begins: its questions are counted from the first
    // again, so that a run meets the answers of the one before in order.
    void Comenzar();
    // How many questions the user was asked for these answers.
    int Preguntadas() const { return m_preguntadas; }

    struct Respuesta {
        QString Propuesta;  // what the question came with (incoming text, default, list)
        QString Valor;      // the answer
    };
    // The key of the next question of this kind and text in the run.
    QString Siguiente(const QString& Tipo, const QString& Texto);
    std::optional<Respuesta> Buscar(const QString& Clave) const;
    void Anotar(const QString& Clave, const Respuesta& Valor);

private:
    QHash<QString, Respuesta> m_respuestas;
    QHash<QString, int> m_vistas;
    int m_preguntadas = 0;
    TRespuestas* m_anterior = nullptr;
};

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

// A question that came up inside the body of a unit of work and was not
// answered before: it goes up to the outermost EnTransaccion, which undoes
// the work, asks it and runs the unit again. Not a std::exception, so that a
// unit's handlers of its own failures let it through.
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
// through.
class TConflictoPendiente {
public:
    QString Texto;
};

// The answer to a question: the one noted in the current answers when there
// is one (when the proposal changed since, an answer that only took the
// proposal takes the new one; a list changed since is asked again); else,
// inside the body of a unit that can run again, TPreguntaPendiente; else
// asked now (Preguntar, given the proposal) and noted.
QString ResponderPregunta(const QString& Tipo, const QString& Texto, const QString& Propuesta,
                          const std::function<QString(const QString& Propuesta)>& Preguntar);

// Whether a question met now would go up as TPreguntaPendiente: the thread
// runs the body of a unit that began its own transaction.
bool PreguntaPendienteSiFalta();

// What a unit of work shows the user once its outermost transaction is over:
// messages met inside its body wait for its end (at once outside one). A run
// undone to run again drops what it left; a second one with the same key in
// the same unit is shown once.
void TrasTransaccion(const QString& Clave, std::function<void()> Accion);

// ------------------------------------------------------ for EnTransaccion
// The state EnTransaccion keeps on the thread for one unit of work: whether
// it began its own transaction (so it can undo it, ask and run again) and
// the messages its body left for its end.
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
    void Mostrar();
    bool m_dueno;
    bool m_exterior;
    std::optional<TRespuestas> m_propias;
    qsizetype m_marca = 0;
};
