// The counters of an operator's day.
#include "attendance/FormulasContadores.h"
#include "attendance/TMDPresencia.h"

#include "genew/datamodule/SentenciasSQL.h"
#include "genew/helpers/Valores.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Numbers.h"
#include "platform/core/Text.h"
#include "platform/data/Fields.h"

#include <cmath>
#include <memory>

namespace {

const QString kBaseContadores = QStringLiteral("Database");
const QString kCRLF = QStringLiteral("\r\n");

// An empty list applies to every schedule. With schedule 5, "3,5" applies and "3, 5" does not,
// because its second item is " 5".
bool HorarioAplicable(const QString& HorariosAplicables, int Horario)
{
    // Items compare as whole texts: a blank after a comma belongs to the item.
    return HorariosAplicables.isEmpty() || HorariosAplicables.split(QLatin1Char(',')).contains(QString::number(Horario));
}

// A counter number as the database gives it, read as the lists' own text is.
int Contador(const QVariant& Valor, const QString& Origen)
{
    return formulas::IndiceContador(bd::TextoDe(Valor), Origen);
}

}  // namespace

double TMDPresencia::ProcesarExpresion(const QString& Expresion, const TArrayContadores& Contadores)
{
    return formulas::ProcesarExpresion(Expresion, Contadores);
}

bool TMDPresencia::EvaluarExpresion(const QString& Expresion, const TArrayContadores& Contadores)
{
    return formulas::EvaluarExpresion(Expresion, Contadores);
}

// Works in place on the caller's array: band presence is added first, then the calculated
// counters, then the conditional ones. Formulas read the same array, so the base hours must
// already be in it when this is called.
void TMDPresencia::CalculaContadores(int CodigoOperario, TDateTime Fecha, int Horario, TArrayContadores& Contadores)
{
    CacheCalculo cache(*this);
    // Schedule 0 means not known yet. Passing both times as zero asks for the day's schedule
    // without punches, which for a grouped schedule is its first member.
    if (Horario == 0)
        Horario = CalculaNumeroHorario(CodigoOperario, Fecha, TDateTime(0), TDateTime(0));
    // Presence in the schedule's time bands, fed to the counters of the band's block.
    const db::Result franjas = bd::Filas(
        QStringLiteral("SELECT DesdeHora, HastaHora, NumeroBloque FROM FRANJAHO  WHERE NumeroHorario = ") + QString::number(Horario),
        {}, kBaseContadores);
    for (const QVariantList& franja : franjas.rows) {
        const double P = HorasPresenciaFranja(bd::FechaDe(franja.value(0)), bd::FechaDe(franja.value(1)), CodigoOperario, Fecha);
        const int bloque = bd::EnteroDe(franja.value(2));
        if (bloque == 0)
            continue;
        const db::Result lineas = bd::Filas(
            QStringLiteral("SELECT ContadorPresencia FROM LBLOQUE WHERE CodigoBloque = ") + QString::number(bloque), {}, kBaseContadores);
        // Added, not assigned, so bands that feed the same counter sum up: 2 h in one band and 1.5
        // h in another leave 3.5 in it.
        for (const QVariantList& linea : lineas.rows)
            Contadores[Contador(linea.value(0), QStringLiteral("LBLOQUE.ContadorPresencia"))] += P;
    }
    // The definitions in the order of the answer; a formula may hold any text.
    auto definiciones = [&](const QString& Tipo, auto&& Aplicar) {
        const db::Result r = bd::Filas(
            QStringLiteral("SELECT Codigo, Formula, HorariosAplicables, TiempoMinimo FROM CONTADOR WHERE Tipo = ?"), {Tipo},
            kBaseContadores);
        for (const QVariantList& f : r.rows) {
            const int codigo = Contador(f.value(0), QStringLiteral("CONTADOR.Codigo"));
            if (!HorarioAplicable(bd::TextoDe(f.value(2)), Horario))
                continue;
            Aplicar(codigo, bd::TextoDe(f.value(1)), bd::NumeroDe(f.value(3)));
        }
    };
    // Calculated counters come before the conditional ones, so a condition can test their results.
    // Within one kind, a formula sees what the definitions before it in the answer have stored.
    definiciones(QStringLiteral("Calculado"), [&](int codigo, const QString& formula, double minimo) {
        const double v = formulas::ProcesarExpresion(formula, Contadores);
        // The minimum applies to the size without its sign and must be exceeded: with 0.25, a
        // result of 0.25 leaves the counter as it was and -0.5 is stored. A NaN fails the
        // comparison, so it is not stored either.
        if (std::fabs(v) > minimo)
            Contadores[codigo] = v;
    });
    // A condition that does not hold leaves the counter's earlier value instead of setting it to
    // 0. The minimum time plays no part here.
    definiciones(QStringLiteral("Condicional"), [&](int codigo, const QString& formula, double) {
        if (formulas::EvaluarExpresion(formula, Contadores))
            Contadores[codigo] = 1;
    });
}

// Fills the counters for the day and returns one "label: value" line for each listed number. The
// list only chooses what is shown; the whole array is reckoned whichever numbers it holds.
QString TMDPresencia::VerListaContadores(int CodigoOperario, TDateTime Fecha, const QString& Opcion,
                                         TArrayContadores& Contadores)
{
    CacheCalculo cache(*this);
    QString resultado;
    // Cleared before the early return below, so a caller with no configured list gets zeros and an
    // empty text.
    Contadores.fill(0);
    QString lista;
    if (Opcion.isEmpty()) {
        lista = ParametroPresencia(QStringLiteral("ListaContadores"));
        if (lista.isEmpty())
            return resultado;
    } else if (Opcion.compare(QLatin1String("TODOS"), Qt::CaseInsensitive) == 0) {
        QStringList codigos;
        for (const QVariantList& fila : bd::Filas(QStringLiteral("SELECT Codigo FROM CONTADOR"), {}, kBaseContadores).rows)
            codigos << bd::TextoDe(fila.value(0));
        lista = codigos.join(QLatin1Char(','));
    } else {
        throw EConvertError(QStringLiteral("La opción '%1' no es válida para ver los contadores: debe estar vacía o ser \"TODOS\"").arg(Opcion));
    }
    // Every listed number is checked before the day is reckoned.
    QList<int> mostrar;
    if (!lista.isEmpty())
        for (const QString& item : lista.split(QLatin1Char(',')))
            mostrar << formulas::IndiceContador(item, QStringLiteral("lista de contadores"));

    double presencia = 0, imputadas = 0, actividad = 0, turno = 0, extra = 0;
    int horario = 0;
    QString grupo;
    bool nocturno = false, ausencia = false, suplementario = false;
    QStringList incidencias;
    CalculaHorasOperario(CodigoOperario, Fecha, ParametroPresenciaNumero(QStringLiteral("ToleranciaHorarioEntrada")),
                         ParametroPresenciaNumero(QStringLiteral("MultiploHorasExtra")),
                         ParametroPresenciaNumero(QStringLiteral("MultiploHorasActividad")),
                         ParametroPresenciaNumero(QStringLiteral("MultiploHorasIncidencia")), presencia, imputadas,
                         actividad, turno, extra, horario, grupo, nocturno, ausencia, suplementario, incidencias);
    for (const QString& entrada : std::as_const(incidencias)) {
        // Each entry holds the incidence code, its hours and its type, parted by semicolons. Only
        // absences reach the counters.
        const QStringList campos = entrada.split(QLatin1Char(';'));
        if (campos.value(2) != QLatin1String("Ausencia"))
            continue;
        const int codigo = StrToInt(campos.value(0));
        // Incidence slots start at 200 in an array of 1000, so code 15 goes to slot 215 and code
        // 799 to the last one, 999. A larger code would write past the end.
        if (codigo < 0 || codigo >= formulas::kNumeroContadores - formulas::kBaseIncidencias)
            throw EConvertError(QStringLiteral("La incidencia %1 está fuera de los contadores de incidencias (0 a 799)").arg(codigo));
        const double h = TextoANumeroPuntoDecimal(campos.value(1), QString());
        Contadores[formulas::kBaseIncidencias + codigo] = h;
        const QString imputable =
            bd::Texto(QStringLiteral("SELECT Imputable FROM INCIDENC WHERE Codigo = ") + QString::number(codigo), {}, kBaseContadores);
        // Absence hours add up over the day, in 102 for imputable incidences and in 103 for the
        // others.
        Contadores[imputable == QLatin1String("SI") ? 102 : 103] += h;
    }
    // These four must be in place before the formulas run, since the formulas may refer to them.
    Contadores[100] = turno;
    Contadores[101] = presencia;
    Contadores[104] = actividad;
    Contadores[105] = extra;
    CalculaContadores(CodigoOperario, Fecha, horario, Contadores);
    for (int n : std::as_const(mostrar)) {
        const QString etiqueta =
            bd::Texto(QStringLiteral("SELECT DescripcionAbreviada FROM CONTADOR WHERE  Codigo = ") + QString::number(n), {}, kBaseContadores);
        // A formula can leave an infinite value. The text shows it as 0.00, while the array handed
        // back keeps it.
        const double v = std::isfinite(Contadores[n]) ? Contadores[n] : 0.0;
        resultado += etiqueta + QStringLiteral(": ") + FormatFloat(QStringLiteral("0.00"), v) + kCRLF;
    }
    return resultado;
}
