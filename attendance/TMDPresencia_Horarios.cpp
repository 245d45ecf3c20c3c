// Schedules and calendars of an operator, and the working time by calendar.
#include "attendance/TMDPresencia.h"
#include "attendance/TiemposPresencia.h"

#include "components/QZLTable.h"
#include "genew/datamodule/SentenciasSQL.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/helpers/Fechas.h"
#include "genew/helpers/TextosSQL.h"
#include "genew/helpers/Textos.h"
#include "genew/helpers/Valores.h"
#include "genew/framework/Mensajes.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Numbers.h"
#include "platform/core/Variant.h"
#include "platform/data/Fields.h"

#include <cmath>
#include <functional>
#include <memory>

using namespace presencia;

namespace {

const QString kBaseHorarios = QStringLiteral("Database");

// The time of day is dropped first, so the literal can be compared for equality with the date
// columns of the calendars.
QString DiaSQL(TDateTime Fecha) { return ValorASQL(VarFromDateTime(TDateTime(Dia(Fecha.value())))); }

// The first row of an answer, empty without one.
QVariantList PrimeraFila(const QString& Sentencia)
{
    // Reading any position of the empty list with value() gives an invalid QVariant, so callers
    // can read columns without testing for a row first.
    db::Result r = bd::Filas(Sentencia, {}, kBaseHorarios);
    return r.rows.isEmpty() ? QVariantList() : std::move(r.rows.first());
}

// Overlap of a member schedule with the punch interval P..U (times of day in
// seconds): every row that holds sets it, so the last one wins.
struct FilaSolape {
    bool (*Condicion)(qint64 P, qint64 U, qint64 I, qint64 F);
    qint64 (*Solape)(qint64 P, qint64 U, qint64 I, qint64 F);
};
constexpr qint64 D = 86400;
// The rows stand for punches that cover the band, arrive late, leave early or fall inside it. For
// 8:00 to 16:00 and punches 9:00 to 17:00, the second gives F - P = 7 h. Where bounds coincide
// several rows hold but give the same value, and punches outside the band match none.
const FilaSolape kSolapeDiurno[] = {
    {[](qint64 P, qint64 U, qint64 I, qint64 F) { return P <= I && U >= F; }, [](qint64, qint64, qint64 I, qint64 F) { return F - I; }},
    {[](qint64 P, qint64 U, qint64 I, qint64 F) { return I <= P && P < F && U >= F; }, [](qint64 P, qint64, qint64, qint64 F) { return F - P; }},
    {[](qint64 P, qint64 U, qint64 I, qint64 F) { return P <= I && I < U && U <= F; }, [](qint64, qint64 U, qint64 I, qint64) { return U - I; }},
    {[](qint64 P, qint64 U, qint64 I, qint64 F) { return I <= P && P < F && I < U && U <= F; }, [](qint64 P, qint64 U, qint64, qint64) { return U - P; }},
};
const FilaSolape kSolapeNocturno[] = {
    {[](qint64 P, qint64 U, qint64 I, qint64 F) { return P <= I && U >= F; }, [](qint64, qint64, qint64 I, qint64 F) { return (D - I) + F; }},
    {[](qint64 P, qint64 U, qint64 I, qint64 F) { return P >= I && U >= F; }, [](qint64 P, qint64, qint64, qint64 F) { return (D - P) + F; }},
    {[](qint64 P, qint64 U, qint64, qint64 F) { return P <= F && U >= F; }, [](qint64 P, qint64, qint64, qint64 F) { return F - P; }},
    {[](qint64 P, qint64 U, qint64 I, qint64) { return P <= I && U >= I; }, [](qint64, qint64 U, qint64 I, qint64) { return U - I; }},
    {[](qint64 P, qint64 U, qint64 I, qint64 F) { return P <= I && U <= F; }, [](qint64, qint64 U, qint64 I, qint64) { return (D - I) + U; }},
    {[](qint64 P, qint64 U, qint64 I, qint64) { return P >= I && U >= I; }, [](qint64 P, qint64 U, qint64, qint64) { return U - P; }},
    {[](qint64 P, qint64 U, qint64 I, qint64 F) { return P >= I && U <= F; }, [](qint64 P, qint64 U, qint64, qint64) { return (D - P) + U; }},
    {[](qint64 P, qint64 U, qint64, qint64 F) { return P <= F && U <= F; }, [](qint64 P, qint64 U, qint64, qint64) { return U - P; }},
    {[](qint64 P, qint64 U, qint64 I, qint64 F) { return P >= F && P <= U && U <= I; }, [](qint64, qint64, qint64, qint64) { return qint64(0); }},
};

// The day's time of a window a..b against a schedule, when clipping is on
// (seconds). The first row whose condition holds gives it.
struct Ventana {
    // Window a..b, first band I..F and second band I2..F2. A schedule with one band has I2 and F2
    // at 0.
    qint64 a, b, I, F, I2, F2;
};
struct FilaRecorte {
    bool (*Condicion)(const Ventana& v);
    qint64 (*Tiempo)(const Ventana& v);
};
// With a band of 22:00 to 6:00, a window from 20:00 to midnight gives b - I = 2 h and one from
// 0:00 to 7:00 gives F - a = 6 h. A window wholly between the end and the start of the night, such
// as 10:00 to 14:00, counts in full.
const FilaRecorte kRecorteNocturno[] = {
    {[](const Ventana& v) { return v.F < v.a && v.a <= v.I && v.F < v.b && v.b <= v.I; }, [](const Ventana& v) { return v.b - v.a; }},
    {[](const Ventana& v) { return v.F < v.a && v.a <= v.I && v.I < v.b && v.b <= D; }, [](const Ventana& v) { return v.b - v.I; }},
    {[](const Ventana& v) { return v.I < v.a && v.a <= D && v.I < v.b && v.b <= D; }, [](const Ventana& v) { return v.b - v.a; }},
    {[](const Ventana& v) { return v.a <= v.F && v.b <= v.F; }, [](const Ventana& v) { return v.b - v.a; }},
    {[](const Ventana& v) { return v.a <= v.F && v.F <= v.b && v.b < v.I; }, [](const Ventana& v) { return v.F - v.a; }},
    {[](const Ventana&) { return true; }, [](const Ventana& v) { return v.b - v.a; }},
};
// Each row relies on the earlier ones having failed, so the order must stay. With bands 8:00 to
// 13:00 and 15:00 to 18:00, a window 7:00 to 16:00 reaches the fourth row: 5 h + 1 h = 6 h. With a
// single band 8:00 to 16:00, a window 7:00 to 17:00 reaches the fifth, where the empty second band
// adds 0, giving 8 h.
const FilaRecorte kRecorteDiurno[] = {
    {[](const Ventana& v) { return v.a <= v.I && v.b <= v.I; }, [](const Ventana& v) { return v.b - v.a; }},
    {[](const Ventana& v) { return v.a <= v.I && v.b <= v.F; }, [](const Ventana& v) { return v.b - v.I; }},
    {[](const Ventana& v) { return v.a <= v.I && v.b <= v.I2; }, [](const Ventana& v) { return v.F - v.I; }},
    {[](const Ventana& v) { return v.a <= v.I && v.b <= v.F2; }, [](const Ventana& v) { return (v.F - v.I) + (v.b - v.I2); }},
    {[](const Ventana& v) { return v.a <= v.I && v.b > v.F2; }, [](const Ventana& v) { return (v.F - v.I) + (v.F2 - v.I2); }},
    {[](const Ventana& v) { return v.a <= v.F && v.b <= v.F; }, [](const Ventana& v) { return v.b - v.a; }},
    {[](const Ventana& v) { return v.a <= v.F && v.b <= v.I2; }, [](const Ventana& v) { return v.F - v.a; }},
    {[](const Ventana& v) { return v.a <= v.F && v.b <= v.F2; }, [](const Ventana& v) { return (v.F - v.a) + (v.b - v.I2); }},
    {[](const Ventana& v) { return v.a <= v.F && v.b > v.F2; }, [](const Ventana& v) { return (v.F - v.a) + (v.F2 - v.I2); }},
    {[](const Ventana& v) { return v.a <= v.I2 && v.b <= v.I2; }, [](const Ventana& v) { return v.b - v.a; }},
    {[](const Ventana& v) { return v.a <= v.I2 && v.b <= v.F2; }, [](const Ventana& v) { return v.b - v.I2; }},
    {[](const Ventana& v) { return v.a <= v.I2 && v.b > v.F2; }, [](const Ventana& v) { return v.F2 - v.I2; }},
    {[](const Ventana& v) { return v.a <= v.F2 && v.b <= v.F2; }, [](const Ventana& v) { return v.b - v.a; }},
    {[](const Ventana& v) { return v.a <= v.F2 && v.b > v.F2; }, [](const Ventana& v) { return v.F2 - v.a; }},
    {[](const Ventana&) { return true; }, [](const Ventana& v) { return v.b - v.a; }},
};

template <std::size_t N>
qint64 Recorte(const FilaRecorte (&Tabla)[N], const Ventana& v)
{
    for (const FilaRecorte& f : Tabla)
        if (f.Condicion(v))
            return f.Tiempo(v);
    // Both tables end in a row that holds for every window, so this is reached only by a table
    // without such a row, and gives the same answer.
    return v.b - v.a;
}

// The stop hours of one stop that does not cross midnight (seconds).
qint64 ParadaSimple(qint64 SP, qint64 FP, bool Nocturno, qint64 E, qint64 S)
{
    // Both ends at zero mean that no stop is set. It also covers the second half of a stop that
    // ends exactly at midnight.
    if (SP == 0 && FP == 0)
        return 0;
    bool cuenta;
    // An entry later than the exit means the presence crosses midnight, so the stop must lie
    // wholly before the exit or wholly after the entry. With 22:00 to 6:00, a stop from 2:00 to
    // 2:30 passes the first test and counts half an hour.
    if (Nocturno && E > S)
        cuenta = (FP < S && SP < S) || (SP > E && FP > E);
    else
        cuenta = SP >= E && FP <= S;
    // A stop counts whole or not at all: one from 14:00 to 15:00 counts 1 h for a presence from
    // 8:00 to 17:00, and 0 when the entry is at 14:30.
    return cuenta ? FP - SP : 0;
}

}  // namespace

// --------------------------------------------------------------- schedules

TMDPresencia::CacheCalculo::CacheCalculo(TMDPresencia& m) : m_modulo(m) { ++m_modulo.m_nivelCache; }

// Guards may nest, as when a reckoning calls another that has its own. Only the end of the
// outermost one empties the caches, so the inner ones share what was read, and changes to the
// tables are seen by the next reckoning.
TMDPresencia::CacheCalculo::~CacheCalculo()
{
    if (--m_modulo.m_nivelCache == 0) {
        m_modulo.m_horarios.clear();
        m_modulo.m_sinHorario.clear();
        m_modulo.m_parametros.clear();
    }
}

// Campo is joined into the statement as a column name, so it must be a field name fixed in the
// code, not text that a user entered. Inside a reckoning a null answer is kept too, so a missing
// value is not asked for again.
QVariant TMDPresencia::ValorParametroPresencia(const QString& Campo) const
{
    if (m_nivelCache > 0) {
        auto it = m_parametros.constFind(Campo);
        if (it != m_parametros.constEnd())
            return *it;
    }
    const QVariant valor = bd::Valor(QStringLiteral("SELECT ") + Campo + QStringLiteral(" FROM PARAPRES"), {}, kBaseHorarios);
    if (m_nivelCache > 0)
        m_parametros.insert(Campo, valor);
    return valor;
}

QString TMDPresencia::ParametroPresencia(const QString& Campo) const
{
    return bd::TextoDe(ValorParametroPresencia(Campo)).trimmed();
}

double TMDPresencia::ParametroPresenciaNumero(const QString& Campo) const
{
    const QVariant v = ValorParametroPresencia(Campo);
    // A number kept in a text field is read in the program's number format.
    if (v.typeId() == QMetaType::QString)
        return TextoANumeroPuntoDecimal(v.toString().trimmed(), QString());
    return bd::NumeroDe(v);
}

// Fila is written only when the answer is true. A number not in the cache is sought in the open
// Horario table, which moves that table's current record.
bool TMDPresencia::LeerHorario(int Numero, FilaHorario& Fila)
{
    if (m_nivelCache > 0) {
        // Numbers known to have no row are kept in their own set, which spares a repeated seek on
        // every day of a long reckoning.
        if (m_sinHorario.contains(Numero))
            return false;
        auto it = m_horarios.constFind(Numero);
        if (it != m_horarios.constEnd()) {
            Fila = *it;
            return true;
        }
    }
    // Numbers outside the 16-bit range are answered as missing without a seek, so 40000 never
    // reaches FindKey.
    if (Numero < -32768 || Numero > 32767 || !Horario->Active() || !Horario->FindKey({Numero})) {
        // A closed table says nothing about the number, so the miss is remembered only when the
        // table was open.
        if (m_nivelCache > 0 && Horario->Active())
            m_sinHorario.insert(Numero);
        return false;
    }
    auto texto = [this](const char* n) { return Horario->FieldByName(QLatin1String(n))->AsString(); };
    auto numero = [this](const char* n) {
        TField* f = Horario->FieldByName(QLatin1String(n));
        // A null field reads as 0, which the rest of the reckoning takes as a time or amount that
        // is not set.
        return f->IsNull() ? 0.0 : f->AsFloat();
    };
    auto hora = [&](const char* n) { return HoraRedondeada(numero(n)); };
    Fila.Numero = Numero;
    Fila.TipoHorario = texto("TipoHorario");
    Fila.TipoTurno = texto("TipoTurno");
    Fila.Agrupacion = texto("Agrupacion");
    Fila.GrupoAnalisis = texto("GrupoAnalisis");
    Fila.HoraInicio1 = hora("HoraInicio1");
    Fila.HoraFinal1 = hora("HoraFinal1");
    Fila.HoraInicio2 = hora("HoraInicio2");
    Fila.HoraFinal2 = hora("HoraFinal2");
    Fila.HoraInicioParada = hora("HoraInicioParada");
    Fila.HoraFinalParada = hora("HoraFinalParada");
    Fila.NumeroHoras = numero("NumeroHoras");
    Fila.TiempoSuplementario = numero("TiempoSuplementario");
    Fila.MinReqTiempoSuplementario = numero("MinReqTiempoSuplementario");
    if (m_nivelCache > 0)
        m_horarios.insert(Numero, Fila);
    return true;
}

// Looks up the schedule number of the day, first in the operator's own calendar and then in the
// general calendar assigned to the operator. ResolverHorario then turns that number into the
// schedule that applies, using the two punches when it is an automatic group.
int TMDPresencia::CalculaNumeroHorario(int CodigoOperario, TDateTime Fecha, TDateTime HoraPrimerMarcaje,
                                       TDateTime HoraUltimoMarcaje)
{
    if (!ModuloDatos || !ModuloDatos->AbrirEIniciarTablaOK(Horario))
        return 0;
    TDateTime dia(Dia(Fecha.value()));
    // A first punch later than the last one means a shift across midnight. With the parameter at
    // "SI", a shift from 22:00 on the 3rd to 6:00 is looked up on the 4th.
    if (Segundos(HoraPrimerMarcaje) > Segundos(HoraUltimoMarcaje)
        && ParametroPresencia(QStringLiteral("ImputarNocturnasDiaSalida")) == QLatin1String("SI"))
        dia += 1;
    int numero = 0;
    const QVariantList operario =
        PrimeraFila(QStringLiteral("SELECT Codigo, CodigoCalendario FROM OPERARIO WHERE Codigo = ") + QString::number(CodigoOperario));
    if (!operario.isEmpty()) {
        numero = bd::EnteroDe(bd::Valor(QStringLiteral("SELECT NumeroHorario FROM CALENOPE WHERE CodigoOperario = ")
                                            + QString::number(CodigoOperario) + QStringLiteral(" AND Fecha = ") + DiaSQL(dia),
                                        {}, kBaseHorarios));
        // An own entry with number 0 counts the same as no entry: the general calendar decides.
        if (numero == 0)
            numero = bd::EnteroDe(bd::Valor(QStringLiteral("SELECT NumeroHorario FROM CALENDAR WHERE Codigo = ")
                                                + QString::number(bd::EnteroDe(operario.value(1)))
                                                + QStringLiteral(" AND Fecha = ") + DiaSQL(dia),
                                            {}, kBaseHorarios));
    }
    return ResolverHorario(numero, HoraPrimerMarcaje, HoraUltimoMarcaje);
}

// Gives back the number itself when it has no schedule row or is not automatic, except that
// without punches the first member of its group is taken. An automatic schedule yields the member
// that best overlaps the punches.
int TMDPresencia::ResolverHorario(int Numero, double Primero, double Ultimo)
{
    FilaHorario h;
    if (!LeerHorario(Numero, h))
        return Numero;
    const QStringList miembros = h.Agrupacion.split(QLatin1Char(','));
    const qint64 P = Segundos(Primero), U = Segundos(Ultimo);
    // Both times at zero stand for a question without punches, and this comes before the type
    // test, so it holds for every type. A group "7,8,9" gives 7; without a readable first number
    // the schedule stands for itself.
    if (P == 0 && U == 0) {
        int primero = 0;
        return TryStrToInt(miembros.value(0).trimmed(), primero) ? primero : Numero;
    }
    if (h.TipoHorario != QLatin1String("Automatico"))
        return Numero;
    int mejor = 0;
    qint64 mejorSolape = 0;
    for (const QString& item : miembros) {
        // An empty item ends the list, so "7,8,,9" tries only 7 and 8, and an empty group tries
        // none.
        if (item.isEmpty())
            break;
        // StrToInt's conversion error reaches the caller.
        const int miembro = StrToInt(item);
        FilaHorario m;
        if (!LeerHorario(miembro, m))
            continue;
        // Only the first band of a member takes part in the choice; its second band is not looked
        // at.
        const qint64 I = Segundos(m.HoraInicio1), F = Segundos(m.HoraFinal1);
        qint64 solape = 0;
        if (m.EsNocturno()) {
            for (const FilaSolape& f : kSolapeNocturno)
                if (f.Condicion(P, U, I, F))
                    solape = f.Solape(P, U, I, F);
        } else {
            for (const FilaSolape& f : kSolapeDiurno)
                if (f.Condicion(P, U, I, F))
                    solape = f.Solape(P, U, I, F);
        }
        // The comparison is strict, so on a tie the earlier member of the list stays, and an
        // overlap of 12 h or more is not accepted. Punches 7:00 to 15:00 overlap 6:00 to 14:00 by
        // 7 h and 14:00 to 22:00 by 1 h, so the first of these is chosen.
        if (solape > mejorSolape && solape < D / 2) {
            mejorSolape = solape;
            mejor = miembro;
        }
    }
    // Still 0 when no member had an acceptable overlap; the group's own number is not used in its
    // place.
    return mejor;
}

// Takes the day's schedule from the punches themselves, not from the calendars: the first entry,
// exit or incidence, in time order, whose schedule number has a row supplies the data.
void TMDPresencia::CalcularDatosHorario(int CodigoOperario, TDateTime Fecha, int& NumeroHorario,
                                        QString& CodigoGrupoAnalisis, bool& EsSimple, bool& EsNocturno,
                                        bool& EsVariable, double& TiempoSuplementario, double& MinReq,
                                        TDateTime& HoraInicio1, TDateTime& HoraFinal1, TDateTime& HoraInicio2,
                                        TDateTime& HoraFinal2, TDateTime& HoraInicioParada, TDateTime& HoraFinalParada)
{
    NumeroHorario = 0;
    CodigoGrupoAnalisis.clear();
    EsSimple = true;
    EsNocturno = false;
    EsVariable = false;
    TiempoSuplementario = 0;
    MinReq = 0;
    HoraInicioParada = TDateTime(0);
    HoraFinalParada = TDateTime(0);
    if (!ModuloDatos || !ModuloDatos->AbrirEIniciarTablaOK(Horario))
        return;
    const QString dia = DateToStr(TDateTime(Dia(Fecha.value())));
    const db::Result r = bd::Filas(
        QStringLiteral("SELECT Numero, CodigoOperario, Fecha, Hora, TipoMarcaje, NumeroHorario, CodigoIncidencia "
                       "FROM MARCAJE WHERE  CodigoOperario = ")
            + QString::number(CodigoOperario) + QStringLiteral(" AND ")
            + CondicionRangoSQL(QStringLiteral("Fecha"), dia, dia, QStringLiteral("ftDateTime"))
            + QStringLiteral(" ORDER BY Fecha, Hora, Numero "),
        {}, kBaseHorarios);
    const int cTipo = r.columnIndex(QStringLiteral("TipoMarcaje")), cHorario = r.columnIndex(QStringLiteral("NumeroHorario"));
    for (const QVariantList& m : r.rows) {
        const QString tipo = bd::TextoDe(m.value(cTipo));
        if (tipo != QLatin1String("Entrada") && tipo != QLatin1String("Salida") && tipo != QLatin1String("Incidencia"))
            continue;
        // Set before the row is looked up, so when no punch has a readable schedule the caller
        // receives the number of the last one tried.
        NumeroHorario = bd::EnteroDe(m.value(cHorario));
        FilaHorario h;
        if (!LeerHorario(NumeroHorario, h))
            continue;
        CodigoGrupoAnalisis = h.GrupoAnalisis;
        // A day that opens with an exit belongs to a night shift.
        EsNocturno = h.EsNocturno() || tipo == QLatin1String("Salida");
        // A second band that starts at zero is taken as absent, which makes the schedule a simple
        // one.
        EsSimple = Segundos(h.HoraInicio2) == 0;
        TiempoSuplementario = h.TiempoSuplementario;
        MinReq = h.MinReqTiempoSuplementario;
        HoraInicio1 = TDateTime(h.HoraInicio1);
        HoraInicio2 = TDateTime(h.HoraInicio2);
        HoraFinal1 = TDateTime(h.HoraFinal1);
        HoraFinal2 = TDateTime(h.HoraFinal2);
        HoraInicioParada = TDateTime(h.HoraInicioParada);
        HoraFinalParada = TDateTime(h.HoraFinalParada);
        EsVariable = h.TipoHorario == QLatin1String("Variable");
        return;
    }
}

// One statement brings both candidates: H1 through the operator's own calendar and H2 through the
// general one. The hours are those of the schedule row itself; no member of a group is chosen
// here.
double TMDPresencia::HorasPorTurno(int CodigoOperario, TDateTime Fecha)
{
    const QString dia = DiaSQL(Fecha);
    const QVariantList f = PrimeraFila(
        QStringLiteral("SELECT H1.Numero, H1.NumeroHoras, H2.NumeroHoras FROM OPERARIO O "
                       "LEFT OUTER JOIN CALENOPE CO ON O.Codigo = CO.CodigoOperario AND CO.Fecha = ")
        + dia
        + QStringLiteral(" LEFT OUTER JOIN HORARIO H1 ON CO.NumeroHorario = H1.Numero "
                         "LEFT OUTER JOIN CALENDAR C ON O.CodigoCalendario = C.Codigo AND C.Fecha = ")
        + dia
        + QStringLiteral(" LEFT OUTER JOIN HORARIO H2 ON C.NumeroHorario = H2.Numero WHERE O.Codigo = ")
        + QString::number(CodigoOperario));
    // A null H1.Numero means there is no own entry for the day or its schedule does not exist, so
    // the general calendar's hours are used. An unknown operator gives no row, and the result is
    // 0.
    return bd::NumeroDe(f.value(f.value(0).isNull() ? 2 : 1));
}

// Rounds hours to whole multiples, with Direccion as the point towards which positive hours are
// rounded. A multiple of 0 turns the rounding off.
double TMDPresencia::AplicarMultiplo(double Horas, double Multiplo, double Direccion)
{
    if (Multiplo == 0)
        return Horas;
    auto division = [](double a, double b) {
        const double r = a / b;
        return std::isfinite(r) ? r : 0.0;
    };
    const double b = std::trunc(Redondear(division(Direccion, Multiplo)));
    // Hours on a multiple keep it: 8,9 / 0,1 is 88,999… in floating point.
    double x = PasosDeHoras(Horas, Multiplo);
    if (!std::isfinite(x))
        x = 0;
    // Truncating the distance to b rounds up below Direccion and down above it. With 1.7 h and a
    // multiple of 0.5 there are 3.4 steps: Direccion 0 gives 3 steps, 1.5 h, while Direccion 2
    // gives b = 4 and 4 + trunc(-0.6) = 4 steps, 2 h.
    if (Horas >= 0)
        return HorasDeSegundos(Multiplo * (b + std::trunc(x - b)));
    // Negative hours ignore Direccion and go to the next multiple away from zero. At 0.5, -1.7 h
    // is -3.4 steps, and -3.899 rounds to -4, so -2 h. The 0.499 keeps an exact -3 steps at -3.
    return HorasDeSegundos(Multiplo * Redondear(x - 0.499));
}

// Returns the entry as decimal hours, moved back to the start of its band when the delay is within
// the tolerance. With a start at 8:00 and a tolerance of 0.25, an entry at 8:10 becomes 8.0 and
// one at 8:20 stays at 8.33.
double TMDPresencia::AplicarToleranciaEntrada(int NumeroHorario, TDateTime HoraEntrada, double ToleranciaHorarioEntrada)
{
    double resultado = HorasDecimales(HoraEntrada);
    const QVariantList r = PrimeraFila(
        QStringLiteral("SELECT TipoHorario, HoraInicio1, HoraFinal1, HoraInicio2, HoraFinal2 FROM HORARIO  WHERE Numero = ")
        + QString::number(NumeroHorario));
    if (r.isEmpty() || bd::TextoDe(r.value(0)) == QLatin1String("Variable"))
        return resultado;
    auto hora = [&](int n) { return Segundos(bd::FechaDe(r.value(n))); };
    const qint64 I1 = hora(1), F1 = hora(2), I2 = hora(3), F2 = hora(4);
    if (I1 == 0 && F1 == 0 && I2 == 0 && F2 == 0)
        return resultado;
    const qint64 E = Segundos(HoraEntrada);
    auto tolerancia = [&](qint64 Inicio) {
        const double inicio = double(Inicio) / 3600.0;
        if (HorasAlMenos(inicio + ToleranciaHorarioEntrada, resultado))
            resultado = inicio;
    };
    // The start itself is excluded, so an early or punctual entry keeps its own time: 7:50 is not
    // moved forward to 8:00. The second band is tried only when the entry is not in the first.
    if (I1 < E && E <= F1)
        tolerancia(I1);
    else if (I2 < E && E <= F2)
        tolerancia(I2);
    return resultado;
}

// Takes the number of an exit punch, finds the nearest earlier entry of the same operator, and
// writes to both punches the schedule worked out from the pair.
void TMDPresencia::ReasignarHorarios(int NumeroMarcaje)
{
    if (!ModuloDatos || !ModuloDatos->AbrirEIniciarTablaOK(Marcaje) || !Marcaje->FindKey({NumeroMarcaje}))
        return;
    // These values are copied before the index and range change and the walk back move the table
    // to other records.
    const int operario = Marcaje->FieldByName(QStringLiteral("CodigoOperario"))->AsInteger();
    const double fecha = Dia(Marcaje->FieldByName(QStringLiteral("Fecha"))->AsFloat());
    const TDateTime horaSalida(Marcaje->FieldByName(QStringLiteral("Hora"))->AsFloat());
    Marcaje->SetIndexName(TModuloDatos::IndexNameReal(Marcaje, QStringLiteral("Clave2")));
    const int horizonte = int(ParametroPresenciaNumero(QStringLiteral("DiasHorizonte")));
    // The range bounds the search for the entry. With a horizon of 2 days and an exit on the 10th,
    // it runs from the 7th to the 10th.
    Marcaje->SetRange({operario, VarFromDateTime(TDateTime(fecha - (horizonte + 1)))}, {operario, VarFromDateTime(TDateTime(fecha))});
    // The walk back has to start at the exit punch, so the record is sought again within the new
    // range.
    if (!Marcaje->Locate(QStringLiteral("Numero"), NumeroMarcaje))
        return;
    int entrada = 0;
    TDateTime fechaEntrada, horaEntrada;
    while (!Marcaje->Bof()) {
        if (Marcaje->FieldByName(QStringLiteral("TipoMarcaje"))->AsString() == QLatin1String("Entrada")) {
            entrada = Marcaje->FieldByName(QStringLiteral("Numero"))->AsInteger();
            fechaEntrada = TDateTime(Marcaje->FieldByName(QStringLiteral("Fecha"))->AsFloat());
            horaEntrada = TDateTime(Marcaje->FieldByName(QStringLiteral("Hora"))->AsFloat());
            break;
        }
        Marcaje->Prior();
    }
    // No entry within the horizon: neither punch is changed.
    if (entrada == 0)
        return;
    // Worked out once, from the entry's date and the times of both punches, before either record
    // is edited, so both receive the same number.
    const int n = CalculaNumeroHorario(operario, fechaEntrada, horaEntrada, horaSalida);
    auto asignar = [&](int Numero, const QString& Aviso) {
        try {
            // Raised so that a missing record takes the same path as a failed write and ends in
            // the warning. The error goes no further, so a failure on the entry does not keep the
            // exit from being assigned.
            if (!Marcaje->Locate(QStringLiteral("Numero"), Numero))
                throw EDatabaseError(QStringLiteral("Record not found"));
            Marcaje->Edit();
            Marcaje->FieldByName(QStringLiteral("NumeroHorario"))->SetAsInteger(n);
            Marcaje->Post();
        } catch (const std::exception&) {
            // Leaves the table out of edit state after a failed write, so the next assignment can
            // move to its own record.
            if (Marcaje->State() != dsBrowse)
                Marcaje->Cancel();
            MensajeAdvertencia(Aviso);
        }
    };
    asignar(entrada, QStringLiteral("¡No ha sido posible asignar el horario al marcaje de Entrada!"));
    asignar(NumeroMarcaje, QStringLiteral("¡No ha sido posible asignar el horario al marcaje de Salida!"));
}

// -------------------------------------------------- working time by calendar

double TMDPresencia::TiempoParada(TDateTime HoraInicioParada, TDateTime HoraFinalParada, const QString& TipoTurno,
                                  TDateTime HoraEntrada, TDateTime HoraSalida)
{
    const qint64 SP = Segundos(HoraInicioParada), FP = Segundos(HoraFinalParada);
    const qint64 E = Segundos(HoraEntrada), S = Segundos(HoraSalida);
    const bool nocturno = TipoTurno == QLatin1String("Nocturno");
    qint64 segundos;
    // With a night shift from 22:00 to 6:00, a stop from 23:30 to 0:30 is split at midnight into
    // two halves of 0.5 h, both inside the presence, 1 h in all.
    if (SP > FP) {
        // A stop across midnight: each half counts on its own.
        segundos = ParadaSimple(SP, D, nocturno, E, S) + ParadaSimple(0, FP, nocturno, E, S);
    } else {
        segundos = ParadaSimple(SP, FP, nocturno, E, S);
    }
    return double(segundos) / 3600.0;
}

template <class HorasDia, class HorarioDia>
double TMDPresencia::TiempoPorCalendario(TDateTime FechaInicio, TDateTime HoraInicio, TDateTime FechaFinal,
                                         TDateTime HoraFinal, HorasDia horasDia, HorarioDia horarioDia)
{
    // Shared day loop for operators and calendars: horasDia gives the hours of a complete day, and
    // horarioDia the schedule for the part of a day between two times. Without the schedule table
    // the result is 0.
    if (!ModuloDatos || !ModuloDatos->AbrirEIniciarTablaOK(Horario))
        return 0;
    CacheCalculo cache(*this);
    const double inicio = Dia(FechaInicio.value()), final = Dia(FechaFinal.value());
    // An interval that ends before it starts gives 0 instead of negative time.
    if (inicio > final || (inicio == final && Segundos(HoraInicio) > Segundos(HoraFinal)))
        return 0;
    // Clipping to the schedule is the default: only "NO" turns it off, and an empty parameter
    // leaves it on.
    const bool ajuste = ParametroPresencia(QStringLiteral("AjusteTiempoAHorario")) != QLatin1String("NO");
    double T = 0;  // seconds
    for (double d = inicio; d <= final; d += 1) {
        qint64 a = 0, b = D;
        // Only days strictly between the first and the last take their full scheduled hours. From
        // the 3rd at 14:00 to the 5th at 10:00, that is the 4th alone. The window becomes 0..0, so
        // the steps below add no time and take off no stop for that day.
        if (d != inicio && d != final) {
            T += horasDia(TDateTime(d)) * 3600.0;
            a = b = 0;
        }
        // The first day counts from the start time to midnight and the last from midnight to the
        // end time. When both are the same day, both tests hold and the window runs between the
        // two times.
        if (d == inicio)
            a = Segundos(HoraInicio);
        if (d == final)
            b = Segundos(HoraFinal);
        const int n = horarioDia(TDateTime(d), double(a) / kSegundosDia, double(b) / kSegundosDia);
        FilaHorario h;
        // Without a schedule there is nothing to clip against and no stop to take off, so the
        // plain length of the window counts.
        if (!LeerHorario(n, h)) {
            T += double(b - a);
            continue;
        }
        if (!ajuste) {
            T += double(b - a);
        } else {
            const Ventana v{a, b, Segundos(h.HoraInicio1), Segundos(h.HoraFinal1), Segundos(h.HoraInicio2), Segundos(h.HoraFinal2)};
            T += double(h.EsNocturno() ? Recorte(kRecorteNocturno, v) : Recorte(kRecorteDiurno, v));
        }
        // The stop is taken off whether or not clipping is on, but only when it lies inside this
        // day's window, so a part day that misses it loses nothing.
        T -= 3600.0 * TiempoParada(TDateTime(h.HoraInicioParada), TDateTime(h.HoraFinalParada), h.TipoTurno,
                                   TDateTime(double(a) / kSegundosDia), TDateTime(double(b) / kSegundosDia));
    }
    // The sum stays in seconds to the end, so the hours are rounded to two decimals once and not
    // day by day.
    return RedondearDecimales(T / 3600.0, 2);
}

double TMDPresencia::CalculaTiempoSegunCalendario(int CodigoOperario, TDateTime FechaInicio, TDateTime HoraInicio,
                                                  TDateTime FechaFinal, TDateTime HoraFinal)
{
    return TiempoPorCalendario(
        FechaInicio, HoraInicio, FechaFinal, HoraFinal, [&](TDateTime d) { return HorasPorTurno(CodigoOperario, d); },
        [&](TDateTime d, double a, double b) { return CalculaNumeroHorario(CodigoOperario, d, TDateTime(a), TDateTime(b)); });
}

// The same reckoning for a calendar without an operator: both the full-day hours and the schedule
// come from CALENDAR, so no operator's own entries take part.
double TMDPresencia::CalculaTiempoCalendario(int CodigoCalendario, TDateTime FechaInicio, TDateTime HoraInicio,
                                             TDateTime FechaFinal, TDateTime HoraFinal)
{
    return TiempoPorCalendario(
        FechaInicio, HoraInicio, FechaFinal, HoraFinal, [&](TDateTime d) { return HorasPorTurnoCalendario(CodigoCalendario, d); },
        [&](TDateTime d, double a, double b) {
            return CalculaNumeroHorarioCalendario(CodigoCalendario, d, TDateTime(a), TDateTime(b));
        });
}

double TMDPresencia::HorasPorTurnoCalendario(int CodigoCalendario, TDateTime Fecha)
{
    return bd::Numero(QStringLiteral("SELECT H2.NumeroHoras FROM CALENDAR C LEFT OUTER JOIN HORARIO H2 ON "
                                     "C.NumeroHorario = H2.Numero WHERE C.Fecha = ")
                          + DiaSQL(Fecha) + QStringLiteral(" AND C.Codigo = ") + QString::number(CodigoCalendario),
                      {}, kBaseHorarios);
}

// Differs from the operator's version in that the given date is used as it is: punches across
// midnight do not move the search to the next day.
int TMDPresencia::CalculaNumeroHorarioCalendario(int CodigoCalendario, TDateTime Fecha, TDateTime HoraPrimerMarcaje,
                                                 TDateTime HoraUltimoMarcaje)
{
    if (!ModuloDatos || !ModuloDatos->AbrirEIniciarTablaOK(Horario))
        return 0;
    const int numero = bd::EnteroDe(bd::Valor(QStringLiteral("SELECT NumeroHorario FROM CALENDAR WHERE Codigo = ")
                                                  + ValorASQL(CodigoCalendario) + QStringLiteral(" AND Fecha = ")
                                                  + DiaSQL(Fecha),
                                              {}, kBaseHorarios));
    return ResolverHorario(numero, HoraPrimerMarcaje, HoraUltimoMarcaje);
}
