// Days of a payslip period, contracts and employment status.
#include "payroll/TMDNominas.h"

#include "components/QZLTable.h"
#include "genew/datamodule/SentenciasSQL.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/helpers/Fechas.h"
#include "genew/helpers/TextosSQL.h"
#include "genew/helpers/Valores.h"
#include "genew/framework/Mensajes.h"
#include "platform/core/Variant.h"
#include "platform/data/Fields.h"

#include <cmath>
#include <memory>

namespace {
// A missing field, a NULL and a stored date value of 0 count alike as "no date". Callers read that
// as an open-ended contract or leave.
bool EsFechaVacia(const TField* f)
{
    return !f || f->IsNull() || f->AsDateTime().value() == 0;
}

// These two contribution types are paid by months of 30 days whatever the calendar says. The match
// is exact, so stray spaces or another letter case give false.
bool MesesDeTreinta(const QString& TipoCotizacion)
{
    return TipoCotizacion == QLatin1String("Mensual") || TipoCotizacion == QLatin1String("Autonomo");
}

// A date column of a row: none (0) when NULL or 0.
bool EsFechaVacia(const db::Result& r, int fila, QStringView columna)
{
    const QVariant v = r.value(fila, columna);
    return v.isNull() || bd::FechaDe(v).value() == 0;
}
}  // namespace

// Turns year and month into one running number, so that consecutive months differ by 1 even across
// a year end. With 24 from AnoDosCifras, December gives 24 * 12 + 12 = 300 and the next January 25
// * 12 + 1 = 301.
int TMDNominas::CodificaMes(TDateTime Fecha)
{
    return AnoDosCifras(Fecha) * 12 + MesDeFecha(Fecha);
}

// Counts the rows of one calendar in CALENDAR between two dates, with a day filter chosen by Tipo.
// Since it counts rows and not dates, days that were never entered in that calendar do not count,
// not even for "Naturales". An unknown Tipo gives 0 without a query.
int TMDNominas::DiasCalendario(const QString& Tipo, int CodigoCalendario, TDateTime FechaInicio, TDateTime FechaFinal)
{
    QString extra;
    if (Tipo == QLatin1String("Trabajados"))
        extra = QStringLiteral("EsDiaTrabajado = ") + ValorASQL(QStringLiteral("SI"));
    else if (Tipo == QLatin1String("Laborables"))
        extra = QStringLiteral("EsDiaFestivo = ") + ValorASQL(QStringLiteral("NO"));
    else if (Tipo == QLatin1String("Festivos"))
        extra = QStringLiteral("EsDiaFestivo = ") + ValorASQL(QStringLiteral("SI"));
    else if (Tipo == QLatin1String("Vacaciones"))
        extra = QStringLiteral("EsDiaVacaciones = ") + ValorASQL(QStringLiteral("SI"));
    else if (Tipo != QLatin1String("Naturales"))
        return 0;
    const bool naturales = Tipo == QLatin1String("Naturales");
    // "Naturales" passes the bounds with their time part, the other types as plain dates.
    const QString desde = naturales ? DateTimeToStr(FechaInicio) : DateToStr(FechaInicio);
    const QString hasta = naturales ? DateTimeToStr(FechaFinal) : DateToStr(FechaFinal);
    QString s = QStringLiteral("SELECT COUNT(*) FROM CALENDAR WHERE Codigo = ") + QString::number(CodigoCalendario) +
                QStringLiteral(" AND ") + CondicionRangoSQL(QStringLiteral("Fecha"), desde, hasta, QStringLiteral("ftDateTime"));
    // For "Naturales" the filter is empty, and appending it would leave a dangling AND in the
    // query.
    if (!naturales)
        s += QStringLiteral(" AND ") + extra;
    // A count that is not a whole number counts 0.
    const double n = bd::Numero(s);
    return n == std::trunc(n) ? int(n) : 0;
}

// Adds up, leave by leave, the days of type Tipo that fall between DesdeFecha and HastaFecha. Each
// leave is cut to the period and then counted by DiasCalendario on the worker's own calendar, so
// the result is in the same unit that DiasADevengar subtracts it from.
int TMDNominas::DiasDeBaja(const QString& Tipo, int CodigoOperario, TDateTime DesdeFecha, TDateTime HastaFecha,
                           TDateTime FechaInicioContrato)
{
    // Leaves that cannot be read count no days (the failure is logged).
    const auto q = bd::IntentarFilas(
        QStringLiteral("SELECT B.*,(SELECT TOP 1 TipoBaja FROM TSUBSDIO WHERE Codigo = CodigoBaja) AS "
                       "TipoBaja, P.CodigoCalendario FROM BAJA B   JOIN PERSONAL P ON B.CodigoOperario = "
                       "P.CodigoOperario   WHERE P.CodigoOperario = ") +
        QString::number(CodigoOperario));
    if (!q)
        return 0;
    int dias = 0;
    for (int i = 0; i < q->rows.size(); ++i) {
        const TDateTime inicio = bd::FechaDe(q->value(i, u"FechaInicio"));
        const bool abierta = EsFechaVacia(*q, i, u"FechaFinal");
        const TDateTime fin = abierta ? TDateTime() : bd::FechaDe(q->value(i, u"FechaFinal"));
        // A finished leave is dropped when it lies wholly before or after the period. An open one
        // has fin = 0, which would compare as earlier than DesdeFecha, so it must stay out of this
        // test.
        if (!abierta && (fin < DesdeFecha || inicio > HastaFecha))
            continue;
        // Leaves that began before this contract did are not charged to it, even if they reach
        // into the period.
        if (inicio < FechaInicioContrato)
            continue;
        const QString tipoBaja = bd::TextoDe(q->value(i, u"TipoBaja"));
        // Partial maternity leave takes no days off the period.
        if (tipoBaja == QLatin1String("Mat.Parcial"))
            continue;
        // Start from the whole period and narrow it. A leave that began before DesdeFecha keeps s
        // there, and one that is open or ends after HastaFecha keeps e there.
        TDateTime s = DesdeFecha, e = HastaFecha;
        if (inicio >= DesdeFecha) {
            if (tipoBaja == QLatin1String("Accidente Trabajo")) {
                s = inicio;
            } else {
                // Except for work accidents, the day the leave starts is not counted as leave.
                // From the 10th to the 14th gives 4 days (11 to 14), while a work accident with
                // the same dates gives 5.
                s = TDateTime(inicio.value() + 1);
                // Exception to the skipped first day: the leave has a FechaBajaInicial, starts on
                // the very day the contract does, and the contract is of a type marked
                // FijoDiscontinuo. The first day then counts too.
                if (!EsFechaVacia(*q, i, u"FechaBajaInicial") && DateOf(inicio) == DateOf(FechaInicioContrato)) {
                    const QString fijo = bd::Texto(
                        QStringLiteral("SELECT C.FijoDiscontinuo FROM HCONTRAT H JOIN CONTRATO C  ON H.CodigoContrato = "
                                       "C.Codigo   WHERE H.CodigoOperario = ") +
                        QString::number(CodigoOperario) + QStringLiteral(" AND ") +
                        QStringLiteral("  H.FechaInicioContrato = ") + ValorASQL(VarFromDateTime(FechaInicioContrato)));
                    if (fijo.trimmed() == QLatin1String("SI"))
                        s = inicio;
                }
            }
        }
        if (!abierta && fin <= HastaFecha)
            e = fin;
        dias += DiasCalendario(Tipo, bd::EnteroDe(q->value(i, u"CodigoCalendario")), DateOf(s),
                               DateOf(e));
    }
    return dias;
}

// Days that one contract accrues in one month: the month is cut to the contract's start and end,
// counted according to Tipo and TipoCotizacion, and reduced by the leaves from DiasDeBaja. A
// missing contract or start date shows a message and returns 0, which the caller cannot tell from
// a month with nothing accrued.
int TMDNominas::DiasADevengar(const QString& Tipo, const QString& TipoCotizacion, int CodigoOperario,
                              int NumeroContrato, int AnoActual, int MesActual)
{
    TDateTime f = EncodeDate(AnoActual, MesActual, 1);
    TDateTime l = UltimoDiaDelMes(f);
    const db::Result q = bd::Filas(
        QStringLiteral("SELECT FechaInicioContrato, FechaFinalContrato, PorcentajeReduccionJornad, "
                       "FijoDiscontinuo FROM HCONTRAT  JOIN CONTRATO ON Codigo = CodigoContrato WHERE "
                       "CodigoOperario = ") +
        QString::number(CodigoOperario) + QStringLiteral(" AND NumeroContrato = ") + QString::number(NumeroContrato));
    if (q.rows.isEmpty()) {
        MensajeInformacion(QStringLiteral("¡ No existe Contrato para este Operario..") + QString::number(CodigoOperario) +
                           QStringLiteral("!"));
        return 0;
    }
    if (EsFechaVacia(q, 0, u"FechaInicioContrato")) {
        MensajeInformacion(QStringLiteral("¡ El dato de Fecha de Inicio del Contrato es un dato obligatorio !"));
        return 0;
    }
    const TDateTime inicio = bd::FechaDe(q.value(0, u"FechaInicioContrato"));
    const TDateTime final =
        EsFechaVacia(q, 0, u"FechaFinalContrato") ? TDateTime() : bd::FechaDe(q.value(0, u"FechaFinalContrato"));
    const bool empiezaEnElMes = AnoDeFecha(inicio) == AnoActual && MesDeFecha(inicio) == MesActual;
    // f and l move only when the contract starts or ends inside this month. Otherwise they stay on
    // the month's first and last day.
    if (empiezaEnElMes)
        f = DateOf(inicio);
    // The test for 0 comes first so that a contract without an end date is never taken for one
    // ending in some month.
    const bool acabaEnElMes = final.value() != 0 && AnoDeFecha(final) == AnoActual && MesDeFecha(final) == MesActual;
    if (acabaEnElMes)
        l = DateOf(final);
    // A contract that ends on the month's last day accrues the month as one
    // that goes on.
    const bool acabaAntesDelFinDeMes = l.value() < UltimoDiaDelMes(f).value();
    const bool naturales = Tipo == QLatin1String("Naturales");
    const bool treinta = naturales && MesesDeTreinta(TipoCotizacion);
    int dias;
    if (!naturales) {
        // If the worker's record cannot be found, the count runs against calendar 0.
        int calendario = 0;
        if (ModuloDatos->AbrirEIniciarTablaOK(Personal) && Personal->FindKey({CodigoOperario}))
            calendario = Personal->FieldByName(QStringLiteral("CodigoCalendario"))->AsInteger();
        dias = DiasCalendario(Tipo, calendario, f, l);
    } else if (!treinta) {
        // Both ends count, hence the + 1: from the 10th to the 31st is 22 days.
        dias = int(Redondear(l.value() - f.value() + 1));
    } else if (!acabaAntesDelFinDeMes) {
        // For a contract already running, f is the 1st and 31 - 1 gives 30 in any month, February
        // included. One that starts this month gets its real days, so a start on 16 April gives 30
        // - 16 + 1 = 15.
        dias = empiezaEnElMes ? int(l.value() - f.value() + 1) : 31 - DiaDeFecha(f);
    } else {
        // A contract that ends before the month does gets its real days: from the 1st to the 14th
        // is 14.
        dias = int(l.value() - f.value() + 1);
    }
    // Brings full months counted by real days to 30. A contract starting on 1 March counts 31 and
    // becomes 30; one starting on 1 February of a 28-day month counts 28 and becomes 30.
    if (treinta) {
        if (dias == 28 && MesActual == 2 && DiaDeFecha(inicio) == 1)
            dias = 30;
        else if (dias == 31)
            dias = 30;
    }
    // The leaves are counted over the already trimmed f to l, so days outside the contract are not
    // subtracted.
    const int baja = DiasDeBaja(Tipo, CodigoOperario, f, l, inicio);
    dias -= baja;
    // Leave is counted in real days but the month as 30, so a leave covering all of a 28-day
    // February would still leave 30 - 28 = 2 days. This forces it to 0.
    if (treinta && MesActual == 2 && baja == (EsAnoBisiesto(AnoActual) ? 29 : 28))
        dias = 0;
    // The same mismatch the other way round: a leave of 31 days taken from a month of 30 gives -1,
    // which is raised to 0.
    if (naturales && dias < 0)
        dias = 0;
    return dias;
}

// Adds up the day columns of a worker's payslips over a range of months, across all contracts,
// with one query. DiasTotales comes from the dates alone and does not depend on which payslips
// exist.
TMDNominas::DiasOperario TMDNominas::CalcularDiasOperario(int CodigoOperario, int DesdeAno, int DesdeMes,
                                                          int HastaAno, int HastaMes)
{
    DiasOperario r;
    const TDateTime primero = EncodeDate(DesdeAno, DesdeMes, 1);
    const TDateTime ultimo = UltimoDiaDelMes(EncodeDate(HastaAno, HastaMes, 1));
    r.DiasTotales = int(ultimo.value() - primero.value() + 1);
    const QString tipo =
        bd::Texto(QStringLiteral("SELECT TipoCotizacion FROM PERSONAL WHERE CodigoOperario = ") + QString::number(CodigoOperario))
            .trimmed();
    // Monthly types replace the real length by 30 per month: November to February gives 120.
    if (MesesDeTreinta(tipo)) {
        r.DiasTotales = 0;
        for (TDateTime d = primero; d <= ultimo; d = IncrementarMeses(d, 1))
            r.DiasTotales += 30;
    }
    const QString a1 = QString::number(DesdeAno), a2 = QString::number(HastaAno);
    const QString m1 = QString::number(DesdeMes), m2 = QString::number(HastaMes);
    QString meses;
    // Year and month are separate columns, so the range needs a different condition within one
    // year, across two adjoining years, and across more. Each variant ends in AND because the
    // query text continues right after it.
    if (DesdeAno == HastaAno)
        meses = QStringLiteral("N.Ano = ") + a1 + QStringLiteral(" AND ") + QStringLiteral("N.Mes >= ") + m1 +
                QStringLiteral(" AND ") + QStringLiteral("N.Mes <= ") + m2 + QStringLiteral(" AND ");
    else if (HastaAno - DesdeAno == 1)
        meses = QStringLiteral("((N.Ano = ") + a1 + QStringLiteral(" AND ") + QStringLiteral("N.Mes >= ") + m1 +
                QStringLiteral(") OR ") + QStringLiteral(" (N.Ano = ") + a2 + QStringLiteral(" AND ") +
                QStringLiteral("N.Mes <= ") + m2 + QStringLiteral(")) AND ");
    else
        // The whole years between the first and the last count as well.
        meses = QStringLiteral("((N.Ano = ") + a1 + QStringLiteral(" AND ") + QStringLiteral("N.Mes >= ") + m1 +
                QStringLiteral(") OR ") + QStringLiteral(" (N.Ano > ") + a1 + QStringLiteral(" AND N.Ano < ") + a2 +
                QStringLiteral(") OR ") + QStringLiteral(" (N.Ano = ") + a2 + QStringLiteral(" AND ") +
                QStringLiteral("N.Mes <= ") + m2 + QStringLiteral(")) AND ");
    // Leaves out arrears and settlement payslips, and also the ordinary payslips of a contract in
    // any year where it has a settlement with a non-zero BaseIRPF. The join relies on one HCONTRAT
    // row per worker and start date; a second one would add the same payslip twice.
    const QString s =
        QStringLiteral("SELECT N.DiasDeAlta,N.DiasILTEnfermedad,N.DiasILTAccidente,N.DiasILTMaternidad,N.DiasNoRetribuidos,"
                       "N.DiasNoRetribuidosNoCotiza,N.DiasRegulacion,N.DiasDeVacaciones FROM NOMINA N JOIN HCONTRAT H  ON "
                       "N.CodigoOperario = H.CodigoOperario WHERE N.CodigoOperario = ") +
        QString::number(CodigoOperario) + QStringLiteral(" AND ") + meses +
        QStringLiteral("N.FechaInicioContrato = H.FechaInicioContrato  AND ") + QStringLiteral("N.TipoNomina <> ") +
        ValorASQL(QStringLiteral("Atrasos")) + QStringLiteral(" AND ") + QStringLiteral("N.TipoNomina NOT LIKE ") +
        ValorASQL(QStringLiteral("Finiquito%")) + QStringLiteral(" AND ") +
        QStringLiteral("N.CodigoOperario NOT IN (SELECT DISTINCT N2.CodigoOperario ") + QStringLiteral("FROM NOMINA N2 ") +
        QStringLiteral("WHERE ") + QStringLiteral("N2.FechaInicioContrato = N.FechaInicioContrato  AND ") +
        QStringLiteral("N2.TipoNomina LIKE ") + ValorASQL(QStringLiteral("Finiquito%")) + QStringLiteral(" AND ") +
        QStringLiteral("N2.Ano = N.Ano AND ") + QStringLiteral("N2.BaseIRPF <> 0  AND ") +
        QStringLiteral("N2.CodigoOperario = N.CodigoOperario)");
    // Payslips that cannot be read leave the sums at 0 (the failure is logged).
    const auto q = bd::IntentarFilas(s);
    // DiasTotales is already set at this point and is still returned.
    if (!q)
        return r;
    for (const auto& fila : q->rows) {
        // Columns are read by position, so these indexes must follow the order of the SELECT list.
        // Fractions are cut off row by row, before adding.
        const auto n = [&fila](int i) { return int(bd::NumeroDe(fila.value(i))); };
        r.DiasAlta += n(0);
        r.DiasEnfermedad += n(1);
        r.DiasAccidente += n(2);
        r.DiasMaternidad += n(3);
        r.DiasNoRetribuidos += n(4);
        r.DiasNoRetribuidosNoCotizables += n(5);
        r.DiasRegulacion += n(6);
        // DiasERE and DiasRegulacion are both fed from the DiasRegulacion column.
        r.DiasERE += n(6);
        r.DiasVacaciones += n(7);
    }
    return r;
}

// True when the worker has at least one payslip in those months of the year whose type does not
// begin with "Finiquito". Arrears payslips count here, unlike in the day sums.
bool TMDNominas::EstaDeAltaEnPeriodo(int CodigoOperario, int EjercicioInforme, int DesdeMesInforme,
                                     int HastaMesInforme)
{
    return bd::Existe(
        QStringLiteral("SELECT CodigoOperario FROM NOMINA WHERE   CodigoOperario = ") + QString::number(CodigoOperario) +
        QStringLiteral("  AND Ano = ") + QString::number(EjercicioInforme) + QStringLiteral("  AND Mes >= ") +
        QString::number(DesdeMesInforme) + QStringLiteral(" AND Mes <= ") + QString::number(HastaMesInforme) +
        QStringLiteral("  AND SUBSTRING(TipoNomina, 1, 9) <> ") + ValorASQL(QStringLiteral("Finiquito")));
}

// Returns an empty text if the contract table cannot be opened, but "Indefinido", after a warning,
// if the table opens and the code is not in it.
QString TMDNominas::TipoContrato(int CodigoContrato)
{
    if (!ModuloDatos->AbrirEIniciarTablaOK(Contrato))
        return QString();
    if (Contrato->FindKey({CodigoContrato}))
        return Contrato->FieldByName(QStringLiteral("TipoContrato"))->AsString();
    // Nomina serves just to name the worker in the warning, and it may be closed or empty at this
    // point.
    const QString operario = Nomina->Active() && !Nomina->IsEmpty()
                                 ? Nomina->FieldByName(QStringLiteral("CodigoOperario"))->AsString()
                                 : QString();
    MensajeAdvertencia(QStringLiteral("¡No existe el contrato ") + QString::number(CodigoContrato) +
                       QStringLiteral(" para el Operario: ") + operario);
    return QStringLiteral("Indefinido");
}

// Judges by the last contract in HContrato's order. A worker on file without contracts counts as
// active, and the contract's end day itself no longer does. EsPersonalActivo decides both cases
// the other way.
bool TMDNominas::OperarioActivo(int CodigoOperario)
{
    if (!Personal->Active())
        ModuloDatos->AbrirEIniciarTablaOK(Personal);
    if (!Personal->Locate(QStringLiteral("CodigoOperario"), CodigoOperario))
        return false;
    if (!ModuloDatos->AbrirEIniciarTablaOK(HContrato))
        return false;
    // The range and the position on the last contract stay in place after returning, so code that
    // uses HContrato next, such as HorasMes, sees that row.
    HContrato->SetRange({CodigoOperario}, {CodigoOperario});
    HContrato->Last();
    if (HContrato->IsEmpty())
        return true;
    const TField* fin = HContrato->FieldByName(QStringLiteral("FechaFinalContrato"));
    return EsFechaVacia(fin) || Date() < DateOf(fin->AsDateTime());
}

// Judges by the contract with the latest start date, read by query so that no shared table moves.
// No contracts means not active, and the end day still counts as active.
bool TMDNominas::EsPersonalActivo(int CodigoOperario)
{
    const db::Result q =
        bd::Filas(QStringLiteral("SELECT FechaInicioContrato, FechaFinalContrato FROM HCONTRAT WHERE CodigoOperario = ") +
                  QString::number(CodigoOperario) + QStringLiteral(" ORDER BY FechaInicioContrato ASC"));
    if (q.rows.isEmpty())
        return false;
    const int ultima = int(q.rows.size()) - 1;
    if (EsFechaVacia(q, ultima, u"FechaInicioContrato"))
        return false;
    return EsFechaVacia(q, ultima, u"FechaFinalContrato") ||
           Date() <= DateOf(bd::FechaDe(q.value(ultima, u"FechaFinalContrato")));
}

// Takes the hours from the row HContrato is on, so the caller must have placed it on the right
// contract. A closed or empty table, or hours of 0 or less, gives 8.
void TMDNominas::HorasMes(int CodigoOperario, TDateTime Fecha, double& HorasMes)
{
    HorasMes = 8.0;
    if (HContrato->Active() && !HContrato->IsEmpty()) {
        const double h = HContrato->FieldByName(QStringLiteral("HorasContrato"))->AsFloat();
        if (h > 0)
            HorasMes = h;
    }
}

// Walks the worker's leaves from last to first and returns the start of the first one with this
// code that touches the month, or 0 if there is none. The range on Baja stays set afterwards.
TDateTime TMDNominas::FechaInicioBaja(int CodigoOperario, int ElEjercicio, int ElMes, const QString& CodigoBaja)
{
    const TDateTime referencia = EncodeDate(ElEjercicio, ElMes, 1);
    if (!ModuloDatos->AbrirEIniciarTablaOK(Baja))
        return TDateTime();
    Baja->SetRange({CodigoOperario}, {CodigoOperario});
    for (Baja->Last(); !Baja->Bof(); Baja->Prior()) {
        if (Baja->FieldByName(QStringLiteral("CodigoBaja"))->AsString() != CodigoBaja)
            continue;
        const TDateTime inicio = Baja->FieldByName(QStringLiteral("FechaInicio"))->AsDateTime();
        const TField* final = Baja->FieldByName(QStringLiteral("FechaFinal"));
        // Needed because the other test looks at the 1st alone: a leave starting on 10 March is
        // later than 1 March yet belongs to March. A leave from 20 January to 5 March is found for
        // March through that other test.
        const bool enElMes = AnoDeFecha(inicio) == ElEjercicio && MesDeFecha(inicio) == ElMes;
        if (enElMes || (inicio <= referencia && (EsFechaVacia(final) || final->AsDateTime() >= referencia)))
            return inicio;
        if (Baja->IsEmpty())
            break;
    }
    return TDateTime();
}

// Same sums as CalcularDiasOperario, but walking the Nomina table, and limited to one contract
// when FechaInicioContrato is not 0. If the worker is not found, DiasTotales is not worked out
// either.
TMDNominas::DiasOperario TMDNominas::CalcularDiasOperarioPagaFiniquito(int CodigoOperario, int DesdeAno, int DesdeMes,
                                                                       int HastaAno, int HastaMes,
                                                                       TDateTime FechaInicioContrato)
{
    DiasOperario r;
    if (!ModuloDatos->AbrirEIniciarTablaOK(Personal) || !Personal->FindKey({CodigoOperario}))
        return r;
    // Nomina is shared: closing and reopening it drops the caller's position and range, and
    // nothing here restores them.
    Nomina->Close();
    Nomina->SetIndexFieldNames(QString());
    ModuloDatos->AbrirEIniciarTablaOK(Nomina);
    // Worker, year and month are compared as one key, so a range from November to the next
    // February needs no special case for the year change.
    Nomina->SetRange({CodigoOperario, DesdeAno, DesdeMes}, {CodigoOperario, HastaAno, HastaMes});
    auto n = [this](const char* c) {
        const TField* f = Nomina->FieldByName(QString::fromLatin1(c));
        return f->IsNull() ? 0 : int(f->AsFloat());
    };
    for (Nomina->First(); !Nomina->Eof(); Nomina->Next()) {
        const TDateTime inicio = Nomina->FieldByName(QStringLiteral("FechaInicioContrato"))->AsDateTime();
        const QString tipo = Nomina->FieldByName(QStringLiteral("TipoNomina"))->AsString();
        if ((FechaInicioContrato.value() != 0 && DateOf(inicio) != DateOf(FechaInicioContrato)) ||
            tipo == QLatin1String("Atrasos"))
            continue;
        // Skips the payslip if the same contract has a settlement with a non-zero BaseIRPF in the
        // same year. Payslips of that contract from other years still count.
        const bool finiquitado = bd::Existe(
            QStringLiteral("SELECT CodigoOperario FROM NOMINA WHERE ") +
            CondicionRangoSQL(QStringLiteral("FechaInicioContrato"), DateTimeToStr(inicio), DateTimeToStr(inicio),
                              QStringLiteral("ftDateTime")) +
            QStringLiteral("  AND TipoNomina LIKE ") + ValorASQL(QStringLiteral("Finiquito%")) +
            QStringLiteral("  AND Ano = ") + QString::number(n("Ano")) + QStringLiteral("  AND BaseIRPF <> 0 ") +
            QStringLiteral("  AND CodigoOperario = ") + QString::number(n("CodigoOperario")));
        if (finiquitado)
            continue;
        // A settlement with BaseIRPF 0 passes the query above, so its own row has to be left out
        // here.
        if (tipo.left(9) == QLatin1String("Finiquito"))
            continue;
        r.DiasAlta += n("DiasDeAlta");
        r.DiasEnfermedad += n("DiasILTEnfermedad");
        r.DiasAccidente += n("DiasILTAccidente");
        r.DiasMaternidad += n("DiasILTMaternidad");
        r.DiasNoRetribuidos += n("DiasNoRetribuidos");
        r.DiasNoRetribuidosNoCotizables += n("DiasNoRetribuidosNoCotiza");
        r.DiasRegulacion += n("DiasRegulacion");
        r.DiasERE += n("DiasRegulacion");
        r.DiasVacaciones += n("DiasDeVacaciones");
    }
    const TDateTime primero = EncodeDate(DesdeAno, DesdeMes, 1);
    const TDateTime ultimo = UltimoDiaDelMes(EncodeDate(HastaAno, HastaMes, 1));
    // Personal is still on the row found by FindKey at the start, which is where the contribution
    // type is read from.
    if (MesesDeTreinta(Personal->FieldByName(QStringLiteral("TipoCotizacion"))->AsString())) {
        for (TDateTime d = primero; d <= ultimo; d = IncrementarMeses(d, 1))
            r.DiasTotales += 30;
    } else {
        r.DiasTotales = int(ultimo.value() - primero.value() + 1);
    }
    Nomina->CancelRange();
    return r;
}
