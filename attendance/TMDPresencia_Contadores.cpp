// The counters of an operator's day.
#include "attendance/FormulasContadores.h"
#include "attendance/TMDPresencia.h"

#include "components/QZLQuery.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/datamodule/helpers/Values.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Numbers.h"
#include "platform/core/Text.h"
#include "platform/data/Fields.h"

#include <cmath>
#include <memory>

namespace {

const QString kDatabase = QStringLiteral("Database");
const QString kCRLF = QStringLiteral("\r\n");

// The lines of an answer, none for no row or a failure.
QStringList Filas(const QString& Sentencia)
{
    const QString r = TModuloDatos::EjecutarSentenciaADOSQL(Sentencia, kDatabase, QStringLiteral("Silenciosa"));
    if (r.isEmpty() || r.startsWith(QLatin1String("Error.")))
        return {};
    return r.split(kCRLF);
}

bool HorarioAplicable(const QString& HorariosAplicables, int Horario)
{
    // Items compare as whole texts: a blank after a comma belongs to the item.
    return HorariosAplicables.isEmpty() || HorariosAplicables.split(QLatin1Char(',')).contains(QString::number(Horario));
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

void TMDPresencia::CalculaContadores(int CodigoOperario, TDateTime Fecha, int Horario, TArrayContadores& Contadores)
{
    CacheCalculo cache(*this);
    if (Horario == 0)
        Horario = CalculaNumeroHorario(CodigoOperario, Fecha, TDateTime(0), TDateTime(0));
    // Presence in the schedule's time bands, fed to the counters of the band's block.
    for (const QString& franja : Filas(QStringLiteral("SELECT DesdeHora, HastaHora, NumeroBloque FROM FRANJAHO  WHERE NumeroHorario = ")
                                       + QString::number(Horario))) {
        const QStringList campos = franja.split(QLatin1Char('|'));
        const double P = HorasPresencia(campos.value(0), campos.value(1), CodigoOperario, Fecha);
        int bloque = 0;
        if (!TryStrToInt(campos.value(2).trimmed(), bloque) || bloque == 0)
            continue;
        for (const QString& linea : Filas(QStringLiteral("SELECT ContadorPresencia FROM LBLOQUE WHERE CodigoBloque = ")
                                          + QString::number(bloque)))
            Contadores[formulas::IndiceContador(linea.section(QLatin1Char('|'), 0, 0), QStringLiteral("LBLOQUE.ContadorPresencia"))] += P;
    }
    // The definitions are read field by field: a formula may hold any text.
    auto definiciones = [&](const QString& Tipo, auto&& Aplicar) {
        auto q = std::make_unique<TQZLQuery>(this);
        q->SQL.SetText(QStringLiteral("SELECT Codigo, Formula, HorariosAplicables, TiempoMinimo FROM CONTADOR WHERE Tipo = ")
                       + QuotedStr(Tipo));
        if (!TModuloDatos::EjecutarQuery(q.get(), QStringLiteral("Silencio")))
            return;
        for (q->First(); !q->Eof(); q->Next()) {
            const int codigo = formulas::IndiceContador(q->Fields(0)->AsString(), QStringLiteral("CONTADOR.Codigo"));
            if (!HorarioAplicable(q->Fields(2)->AsString(), Horario))
                continue;
            Aplicar(codigo, q->Fields(1)->AsString(), q->Fields(3)->IsNull() ? 0.0 : q->Fields(3)->AsFloat());
        }
    };
    definiciones(QStringLiteral("Calculado"), [&](int codigo, const QString& formula, double minimo) {
        const double v = formulas::ProcesarExpresion(formula, Contadores);
        if (std::fabs(v) > minimo)
            Contadores[codigo] = v;
    });
    definiciones(QStringLiteral("Condicional"), [&](int codigo, const QString& formula, double) {
        if (formulas::EvaluarExpresion(formula, Contadores))
            Contadores[codigo] = 1;
    });
}

QString TMDPresencia::VerListaContadores(int CodigoOperario, TDateTime Fecha, const QString& Opcion,
                                         TArrayContadores& Contadores)
{
    CacheCalculo cache(*this);
    QString resultado;
    Contadores.fill(0);
    QString lista;
    if (Opcion.isEmpty()) {
        lista = ParametroPresencia(QStringLiteral("ListaContadores"));
        if (lista.isEmpty())
            return resultado;
    } else if (Opcion.compare(QLatin1String("TODOS"), Qt::CaseInsensitive) == 0) {
        QStringList codigos;
        for (const QString& fila : Filas(QStringLiteral("SELECT Codigo FROM CONTADOR")))
            codigos << fila.section(QLatin1Char('|'), 0, 0);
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
        const QStringList campos = entrada.split(QLatin1Char(';'));
        if (campos.value(2) != QLatin1String("Ausencia"))
            continue;
        const int codigo = StrToInt(campos.value(0));
        if (codigo < 0 || codigo >= formulas::kNumeroContadores - formulas::kBaseIncidencias)
            throw EConvertError(QStringLiteral("La incidencia %1 está fuera de los contadores de incidencias (0 a 799)").arg(codigo));
        const double h = TextoANumeroPuntoDecimal(campos.value(1), QString());
        Contadores[formulas::kBaseIncidencias + codigo] = h;
        const QString imputable =
            Filas(QStringLiteral("SELECT Imputable FROM INCIDENC WHERE Codigo = ") + QString::number(codigo)).value(0);
        Contadores[imputable == QLatin1String("SI") ? 102 : 103] += h;
    }
    Contadores[100] = turno;
    Contadores[101] = presencia;
    Contadores[104] = actividad;
    Contadores[105] = extra;
    CalculaContadores(CodigoOperario, Fecha, horario, Contadores);
    for (int n : std::as_const(mostrar)) {
        const QString etiqueta =
            Filas(QStringLiteral("SELECT DescripcionAbreviada FROM CONTADOR WHERE  Codigo = ") + QString::number(n)).value(0);
        const double v = std::isfinite(Contadores[n]) ? Contadores[n] : 0.0;
        resultado += etiqueta + QStringLiteral(": ") + FormatFloat(QStringLiteral("0.00"), v) + kCRLF;
    }
    return resultado;
}
