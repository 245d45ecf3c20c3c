/*
 * Parses the expressions of a report into a tree and evaluates them against fields supplied by a
 * resolver. SetTexto runs a recursive-descent parser, in which each precedence level calls the
 * next tighter one, and keeps the resulting tree. Valor walks that tree without changing it.
 * Aggregates such as SUM hold their running state in their own nodes: Acumular must be called once
 * for each row to be counted, Valor then reads the totals, and Reiniciar clears them for the next
 * group.
 */
#include "platform/report/QRExpr.h"

#include <QDateTime>
#include <cmath>
#include <vector>

namespace qr {

// One node of the tree. The parser fixes its kind, name and children; afterwards only the running
// state changes, and only aggregates use it.
struct TExpresion::Nodo {
    enum Tipo { Numero, Texto, Campo, Binario, Negativo, Funcion };
    Tipo tipo = Numero;
    QVariant valor;     // Numero, Texto
    QString nombre;     // Campo, the operator of Binario, the function's name
    std::vector<std::unique_ptr<Nodo>> hijos;
    // An aggregate's running state.
    double suma = 0;
    double cuenta = 0;
    // Tells whether extremo holds a real value yet. Without it, the maximum of -5 and -3 would
    // come out as the initial 0.
    bool hayValor = false;
    double extremo = 0;

    // Relies on the parser having stored function names in upper case.
    bool EsAgregado() const
    {
        return tipo == Funcion && (nombre == "SUM" || nombre == "COUNT" || nombre == "MAX" || nombre == "MIN" ||
                                   nombre == "AVERAGE");
    }
};

namespace {

using Nodo = TExpresion::Nodo;

bool EsNumero(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

// Turns a value into a number for arithmetic and comparison: null and unreadable text count as 0.
// A date becomes days since 30 December 1899, with the time as a fraction, so noon of the
// following day is 1.5.
double Numero(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return 0;
    if (v.typeId() == QMetaType::QDateTime)
        return (v.toDateTime().toMSecsSinceEpoch() - QDateTime(QDate(1899, 12, 30), QTime(0, 0)).toMSecsSinceEpoch()) /
               86400000.0;
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok ? d : 0;
}

class Analizador {
public:
    explicit Analizador(const QString& t) : t(t) {}

    // Text left over after a complete expression is an error: "2 3" parses the 2 and then fails on
    // the 3.
    std::unique_ptr<Nodo> Todo()
    {
        auto n = Comparacion();
        Blancos();
        if (p < t.size())
            throw EExpresion(("Unexpected text in expression: " + t.mid(p)).toStdString());
        return n;
    }

private:
    void Blancos()
    {
        while (p < t.size() && t[p].isSpace())
            ++p;
    }
    // Consumes the token if it comes next, and otherwise moves only past the blanks, so callers
    // can try one token after another.
    bool Toma(const QString& s)
    {
        Blancos();
        if (t.mid(p, s.size()) == s) {
            p += s.size();
            return true;
        }
        return false;
    }
    static std::unique_ptr<Nodo> Binario(const QString& op, std::unique_ptr<Nodo> a, std::unique_ptr<Nodo> b)
    {
        auto n = std::make_unique<Nodo>();
        n->tipo = Nodo::Binario;
        n->nombre = op;
        n->hijos.push_back(std::move(a));
        n->hijos.push_back(std::move(b));
        return n;
    }
    std::unique_ptr<Nodo> Comparacion()
    {
        auto a = Suma();
        for (const char* op : {"<>", "<=", ">=", "=", "<", ">"}) {
            if (Toma(QString::fromLatin1(op)))
                return Binario(QString::fromLatin1(op), std::move(a), Suma());
        }
        return a;
    }
    std::unique_ptr<Nodo> Suma()
    {
        auto a = Producto();
        // The loop makes the operators left-associative: 10 - 3 - 2 is built as (10 - 3) - 2 and
        // gives 5.
        for (;;) {
            if (Toma("+"))
                a = Binario("+", std::move(a), Producto());
            else if (Toma("-"))
                a = Binario("-", std::move(a), Producto());
            else
                return a;
        }
    }
    std::unique_ptr<Nodo> Producto()
    {
        auto a = Unario();
        for (;;) {
            if (Toma("*"))
                a = Binario("*", std::move(a), Unario());
            else if (Toma("/"))
                a = Binario("/", std::move(a), Unario());
            else
                return a;
        }
    }
    std::unique_ptr<Nodo> Unario()
    {
        if (Toma("-")) {
            auto n = std::make_unique<Nodo>();
            n->tipo = Nodo::Negativo;
            n->hijos.push_back(Unario());
            return n;
        }
        return Primario();
    }
    std::unique_ptr<Nodo> Primario()
    {
        Blancos();
        if (p >= t.size())
            throw EExpresion("Expression ends too early");
        if (Toma("(")) {
            auto n = Comparacion();
            if (!Toma(")"))
                throw EExpresion("Missing ')' in expression");
            return n;
        }
        auto n = std::make_unique<Nodo>();
        const QChar c = t[p];
        if (c == '\'') {
            QString s;
            ++p;
            for (;;) {
                if (p >= t.size())
                    throw EExpresion("Unterminated text in expression");
                if (t[p] == '\'') {
                    // Two quotes in a row stand for one quote within the text: 'it''s' gives it's.
                    if (p + 1 < t.size() && t[p + 1] == '\'') {
                        s += '\'';
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                s += t[p++];
            }
            n->tipo = Nodo::Texto;
            n->valor = s;
            return n;
        }
        if (c.isDigit() || c == '.') {
            const int i = p;
            while (p < t.size() && (t[p].isDigit() || t[p] == '.'))
                ++p;
            n->tipo = Nodo::Numero;
            n->valor = t.mid(i, p - i).toDouble();
            return n;
        }
        if (c.isLetter() || c == '_') {
            const int i = p;
            // A dot belongs to the name, so a qualified field such as Table.Field reaches the
            // resolver in one piece.
            while (p < t.size() && (t[p].isLetterOrNumber() || t[p] == '_' || t[p] == '.'))
                ++p;
            const QString nombre = t.mid(i, p - i);
            // Only the parenthesis makes a name a function: SUM on its own is read as a field.
            // Blanks before it are allowed.
            if (Toma("(")) {
                n->tipo = Nodo::Funcion;
                n->nombre = nombre.toUpper();
                if (!Toma(")")) {
                    do
                        n->hijos.push_back(Comparacion());
                    while (Toma(","));
                    if (!Toma(")"))
                        throw EExpresion("Missing ')' after the arguments of " + nombre.toStdString());
                }
                static const QStringList conocidas = {"IF", "SUM", "COUNT", "MAX", "MIN", "AVERAGE"};
                if (!conocidas.contains(n->nombre))
                    throw EExpresion("Unknown function " + nombre.toStdString());
                // COUNT takes any number of arguments, including none, since they are never
                // evaluated. The check made here is what lets Evaluar and Acumular index the
                // children without testing how many there are.
                const int esperados = n->nombre == "IF" ? 3 : n->nombre == "COUNT" ? -1 : 1;
                if (esperados >= 0 && int(n->hijos.size()) != esperados)
                    throw EExpresion("Wrong number of arguments of " + nombre.toStdString());
                return n;
            }
            n->tipo = Nodo::Campo;
            n->nombre = nombre;
            return n;
        }
        throw EExpresion(("Unexpected character in expression: " + QString(c)).toStdString());
    }

    const QString& t;
    int p = 0;
};

QVariant Evaluar(const Nodo& n, const TResolverCampo& campos);

QVariant Comparar(const QString& op, const QVariant& a, const QVariant& b)
{
    int r;
    // A number on either side makes the comparison numeric: '10' compared with 9 is greater, while
    // '10' compared with '9' is smaller, as text. Text is compared without regard to case.
    if (EsNumero(a) || EsNumero(b) || a.typeId() == QMetaType::QDateTime) {
        const double x = Numero(a), y = Numero(b);
        r = x < y ? -1 : x > y ? 1 : 0;
    } else {
        r = QString::compare(a.toString(), b.toString(), Qt::CaseInsensitive);
    }
    bool v = false;
    if (op == "=")
        v = r == 0;
    else if (op == "<>")
        v = r != 0;
    else if (op == "<")
        v = r < 0;
    else if (op == ">")
        v = r > 0;
    else if (op == "<=")
        v = r <= 0;
    else
        v = r >= 0;
    return v;
}

QVariant Evaluar(const Nodo& n, const TResolverCampo& campos)
{
    switch (n.tipo) {
    case Nodo::Numero:
    case Nodo::Texto:
        return n.valor;
    case Nodo::Campo: {
        const QVariant v = campos ? campos(n.nombre) : QVariant();
        // An invalid value is how the resolver reports an unknown field. A null but valid value
        // passes and counts as 0 in arithmetic.
        if (!v.isValid())
            throw EExpresion("Unknown field " + n.nombre.toStdString());
        return v;
    }
    case Nodo::Negativo:
        return -Numero(Evaluar(*n.hijos[0], campos));
    case Nodo::Binario: {
        const QVariant a = Evaluar(*n.hijos[0], campos);
        const QVariant b = Evaluar(*n.hijos[1], campos);
        const QString& op = n.nombre;
        if (op == "+") {
            // Joins only when the left side is text and the right side is no number: '2' + '3'
            // gives 23, but '2' + 3 gives 5.
            if (!EsNumero(a) && !EsNumero(b) && a.typeId() == QMetaType::QString)
                return a.toString() + b.toString();
            return Numero(a) + Numero(b);
        }
        if (op == "-")
            return Numero(a) - Numero(b);
        if (op == "*")
            return Numero(a) * Numero(b);
        if (op == "/") {
            // Always a floating-point division; a zero divisor gives 0
            // rather than an infinity printed on the page.
            const double d = Numero(b);
            return d == 0 ? 0.0 : Numero(a) / d;
        }
        return Comparar(op, a, b);
    }
    case Nodo::Funcion:
        // Evaluates only the chosen branch, so an unknown field in the other one raises no error.
        if (n.nombre == "IF")
            return Evaluar(*n.hijos[Evaluar(*n.hijos[0], campos).toBool() ? 1 : 2], campos);
        if (n.nombre == "SUM")
            return n.suma;
        if (n.nombre == "COUNT")
            return n.cuenta;
        if (n.nombre == "AVERAGE")
            return n.cuenta == 0 ? 0.0 : n.suma / n.cuenta;
        // The parser admits no other function names, so what remains here is MAX or MIN; with
        // nothing accumulated the result is 0.
        return n.hayValor ? n.extremo : 0.0;  // MAX, MIN
    }
    return QVariant();
}

void Acumular(Nodo& n, const TResolverCampo& campos)
{
    if (n.EsAgregado()) {
        n.cuenta += 1;
        if (n.nombre == "COUNT")
            return;
        const double v = Numero(Evaluar(*n.hijos[0], campos));
        n.suma += v;
        // The first value is taken whatever its size; later ones must exceed it for MAX or fall
        // below it for MIN.
        if (!n.hayValor || (n.nombre == "MAX" ? v > n.extremo : v < n.extremo))
            n.extremo = v;
        n.hayValor = true;
        return;
    }
    // Goes through both branches of an IF and its condition, so an aggregate keeps counting even
    // on rows where its branch is not chosen.
    for (auto& h : n.hijos)
        Acumular(*h, campos);
}

void Reiniciar(Nodo& n)
{
    n.suma = n.cuenta = n.extremo = 0;
    n.hayValor = false;
    for (auto& h : n.hijos)
        Reiniciar(*h);
}

bool TieneAgregados(const Nodo& n)
{
    if (n.EsAgregado())
        return true;
    for (const auto& h : n.hijos)
        if (TieneAgregados(*h))
            return true;
    return false;
}

}  // namespace

TExpresion::TExpresion() = default;
// Defined here because destroying the tree needs the complete Nodo type, which exists only from
// this point on.
TExpresion::~TExpresion() = default;

void TExpresion::SetTexto(const QString& texto)
{
    std::unique_ptr<Nodo> raiz;
    // The new text is parsed before anything is stored, so an EExpresion leaves the previous text,
    // tree and totals in place. Blank text gives an empty expression, and a successful call starts
    // its aggregates from zero.
    if (!texto.trimmed().isEmpty())
        raiz = Analizador(texto).Todo();
    m_texto = texto;
    m_raiz = std::move(raiz);
}

bool TExpresion::Vacia() const { return !m_raiz; }
// The qr:: prefix is needed because the member of the same name hides the free function; Acumular
// and Reiniciar below do the same.
bool TExpresion::TieneAgregados() const { return m_raiz && qr::TieneAgregados(*m_raiz); }

QVariant TExpresion::Valor(const TResolverCampo& campos) const
{
    // An empty expression yields an empty text rather than an invalid value.
    return m_raiz ? Evaluar(*m_raiz, campos) : QVariant(QString());
}

void TExpresion::Acumular(const TResolverCampo& campos)
{
    if (m_raiz)
        qr::Acumular(*m_raiz, campos);
}

void TExpresion::Reiniciar()
{
    if (m_raiz)
        qr::Reiniciar(*m_raiz);
}

}  // namespace qr
