/*
 * Reads, displays, edits, deletes and generates the day-by-day calendar of an employee, kept in
 * CALENOPE with one row per employee and date. The company calendar CALENDAR stands in for days
 * without a row of their own. LeerDias is the common reader: ModeloMes uses it to build the cells
 * of a month, EditarDia to see whether a day must be inserted first, and Generador to tell new
 * days from existing ones. The running program's mode decides which columns are shown and written.
 * Edits and generation run inside a transaction, while the deletion functions only return the SQL
 * text for the caller to run.
 */
#include "payroll/CalendarioOperario.h"

#include "components/Transaccion.h"
#include "genew/datamodule/SentenciasSQL.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/helpers/Ficheros.h"
#include "genew/helpers/TextosSQL.h"
#include "genew/framework/Mensajes.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Variant.h"
#include "platform/data/Fields.h"

#include <memory>
#include <optional>

namespace calendarioop {

namespace {

QString FechaSQLCalendario(const QDate& d) { return ValorASQL(VarFromDateTime(TDateTime::fromQDate(d))); }

// The rows of a statement on the company database; a failure raises.
db::Result LeerCalendario(const QString& sentencia) { return bd::Filas(sentencia); }

QString TextoCalendario(const db::Result& r, int fila, const char* campo)
{
    return bd::TextoDe(r.value(fila, QString::fromLatin1(campo)));
}

// A null or zero date becomes an invalid QDate, which the callers can test with isValid(). The
// generator relies on this: an invalid final date makes a contract or leave open-ended.
QDate FechaCalendario(const db::Result& r, int fila, const char* campo)
{
    const QVariant v = r.value(fila, QString::fromLatin1(campo));
    if (v.isNull() || bd::FechaDe(v).value() == 0)
        return QDate();
    return bd::FechaDe(v).toQDate();
}

// Why a write failed: the database's reason, and whether the row was there
// already.
struct Fallo {
    QString motivo;
    bool duplicado = false;
};

// Runs a write; its failure, if any, goes to the program's log.
std::optional<Fallo> Ejecutar(const QString& sentencia, const QVariantList& valores = {})
{
    // An empty result means success, so "if (Ejecutar(...))" in the callers is the failure branch.
    try {
        bd::Ejecutar(sentencia, valores);
        return std::nullopt;
    } catch (const std::exception& e) {
        bd::RegistrarFallo(sentencia, e);
        // The cast gives null for errors that do not come from the database layer; those are
        // reported with their message but never as a duplicate.
        const auto* d = dynamic_cast<const db::DbError*>(&e);
        return Fallo{ExceptionMessage(e), d && d->kind() == db::DbError::DuplicateKey};
    }
}

QString SiNoDe(bool b) { return b ? QStringLiteral("SI") : QStringLiteral("NO"); }

}  // namespace

// The mode follows from the name of the running executable, so a renamed program falls into
// Modo::Otro.
Modo ModoPrograma()
{
    if (EsEjecutableActual(QStringLiteral("BRAQUEN.EXE")))
        return Modo::Braquen;
    if (EsEjecutableActual(QStringLiteral("FENDOLT.EXE")))
        return Modo::Fendolt;
    if (EsEjecutableActual(QStringLiteral("GOLMARS.EXE")))
        return Modo::Golmars;
    if (EsEjecutableActual(QStringLiteral("DELVARIS.EXE")))
        return Modo::Delvaris;
    return Modo::Otro;
}

Configuracion ConfiguracionModo(Modo m)
{
    // The flags are filled by position, so they must keep the order of Configuracion's fields; a
    // field inserted in the middle there shifts the values of all the rows here. Without a default
    // label, a compiler can warn when a new mode has no case.
    switch (m) {
    case Modo::Braquen:
        return {true, true, true, true, true, false, false, false};
    case Modo::Fendolt:
        return {true, false, true, false, false, true, false, false};
    case Modo::Golmars:
        return {false, true, false, false, false, true, false, true};
    case Modo::Delvaris:
        return {true, true, true, true, true, true, true, false};
    case Modo::Otro:
        break;
    }
    return {true, true, true, false, true, true, false, true};
}

QString AbreviaturaSituacion(const QString& Situacion)
{
    // The situation must match a key exactly, capitals and spaces included; an unknown one gives
    // an empty text. The " + REP" keys correspond to the texts GeneraCalendarioOperario composes:
    // "Enfermedad" with " + REP" added is found here as "Enf.+REP". A new leave type needs entries
    // here to show an abbreviation.
    static const QHash<QString, QString> tabla = {
        {QStringLiteral("Alta"), QStringLiteral("Alta")},
        {QStringLiteral("Huelga Total"), QStringLiteral("H.T.")},
        {QStringLiteral("Huelga Parcial"), QStringLiteral("H.P.")},
        {QStringLiteral("No Retribuido Cotizable"), QStringLiteral("N.R.C.")},
        {QStringLiteral("No Retribuido No Cotizable"), QStringLiteral("N.R.N.C.")},
        {QStringLiteral("Regulacion Empleo"), QStringLiteral("R.E.")},
        {QStringLiteral("Regulacion Empleo Parcial"), QStringLiteral("R.E.P.")},
        {QStringLiteral("Suspension ERE y Huelga Parcial"), QStringLiteral("E+HP")},
        {QStringLiteral("Enfermedad"), QStringLiteral("Enf.")},
        {QStringLiteral("Accidente Trabajo"), QStringLiteral("A.T.")},
        {QStringLiteral("Maternidad"), QStringLiteral("Mat.")},
        {QStringLiteral("Mat.Parcial"), QStringLiteral("M.P.")},
        {QStringLiteral("Enfermedad + REP"), QStringLiteral("Enf.+REP")},
        {QStringLiteral("Accidente Trabajo + REP"), QStringLiteral("A.T.+REP")},
        {QStringLiteral("Maternidad + REP"), QStringLiteral("Mat.+REP")},
        {QStringLiteral("Mat.Parcial + REP"), QStringLiteral("M.P.+REP")},
        {QStringLiteral("Enfermedad + Mat.Parcial"), QStringLiteral("Enf.+MP")},
        {QStringLiteral("Accidente Trabajo + Mat.Parcial"), QStringLiteral("A.T.+MP")}};
    return tabla.value(Situacion);
}

QHash<QDate, Dia> LeerDias(const QString& Tabla, const QString& CampoCodigo, int Codigo, const QDate& Desde,
                           const QDate& Hasta)
{
    // Hasta is included. The statement asks for dates before the following day, so a row on the
    // last day counts even if its date carries a time: 1 to 31 March is read as from 1 March and
    // before 1 April. The result has an entry only for dates with a row, and should a date come
    // twice, the later row read replaces the earlier.
    QHash<QDate, Dia> dias;
    const bool propio = Tabla == QLatin1String("CALENOPE");
    const db::Result q = LeerCalendario(QStringLiteral("SELECT * FROM ") + Tabla + QStringLiteral(" WHERE ") + CampoCodigo +
                              QStringLiteral(" = ") + QString::number(Codigo) + QStringLiteral(" AND Fecha >= ") +
                              FechaSQLCalendario(Desde) + QStringLiteral(" AND Fecha < ") + FechaSQLCalendario(Hasta.addDays(1)));
    for (int i = 0; i < q.rows.size(); ++i) {
        Dia d;
        d.EsDiaTrabajado = TextoCalendario(q, i, "EsDiaTrabajado");
        d.EsDiaFestivo = TextoCalendario(q, i, "EsDiaFestivo");
        d.EsDiaVacaciones = TextoCalendario(q, i, "EsDiaVacaciones");
        d.EsDiaPuente = TextoCalendario(q, i, "EsDiaPuente");
        // Only the employee's own table is asked for leave permission and situation; for the
        // company calendar both stay empty.
        if (propio) {
            d.EsDiaPermiso = TextoCalendario(q, i, "EsDiaPermiso");
            d.Situacion = TextoCalendario(q, i, "Situacion");
        }
        d.NumeroHorario = bd::EnteroDe(q.value(i, u"NumeroHorario"));
        dias.insert(FechaCalendario(q, i, "Fecha"), d);
    }
    return dias;
}

// ------------------------------------------------------------- the month

void ModeloMes::Cargar(Modo m, int CodigoOperario, int CodigoCalendario, int Ano, int Mes)
{
    // Must run before cells are asked for: it fixes the month's layout and reads the employee's
    // and the company's days once, so that painting the cells needs no queries. Ano and Mes must
    // form a valid month.
    modo = m;
    ano = Ano;
    mes = Mes;
    celdas = calendario::DisposicionMes(Ano, Mes);
    const QDate primero(Ano, Mes, 1);
    const QDate ultimo(Ano, Mes, primero.daysInMonth());
    propios = LeerDias(QStringLiteral("CALENOPE"), QStringLiteral("CodigoOperario"), CodigoOperario, primero, ultimo);
    empresa = LeerDias(QStringLiteral("CALENDAR"), QStringLiteral("Codigo"), CodigoCalendario, primero, ultimo);
}

QDate ModeloMes::FechaCelda(int Fila, int Columna) const
{
    // Rows count from 1 and columns from 0, seven to a row: row 2, column 3 is cell 10. Row 0,
    // positions beyond the layout and the blank cells around the month give an invalid date. The
    // column is not checked by itself, so callers must keep it within 0 to 6.
    const int i = (Fila - 1) * 7 + Columna;
    if (Fila < 1 || i < 0 || i >= celdas.size() || celdas.at(i).isEmpty())
        return QDate();
    return QDate(ano, mes, celdas.at(i).toInt());
}

std::optional<Dia> ModeloMes::Propio(const QDate& d) const
{
    // An absent row is told apart from a row whose fields are empty; CeldaEn falls back to the
    // company calendar only for the former.
    auto it = propios.constFind(d);
    return it == propios.cend() ? std::nullopt : std::optional<Dia>(*it);
}

std::optional<Dia> ModeloMes::Empresa(const QDate& d) const
{
    auto it = empresa.constFind(d);
    return it == empresa.cend() ? std::nullopt : std::optional<Dia>(*it);
}

Celda ModeloMes::CeldaEn(int Fila, int Columna) const
{
    Celda c;
    const QDate d = FechaCelda(Fila, Columna);
    if (!d.isValid())
        return c;
    c.Texto = QString::number(d.day());
    c.Hoy = d == QDate::currentDate();
    // The employee's row replaces the company's as a whole, not field by field, so an empty field
    // in it is not filled from CALENDAR. At most one of the flags Propio and Empresa is set, and a
    // day found in neither table shows just its number.
    std::optional<Dia> dia = Propio(d);
    c.Propio = dia.has_value();
    if (!dia) {
        dia = Empresa(d);
        c.Empresa = dia.has_value();
    }
    if (!dia)
        return c;
    if (modo == Modo::Braquen || modo == Modo::Delvaris || modo == Modo::Fendolt) {
        // The day types go into the calendario type of the same name, because MarcasDia works on
        // that one and not on this namespace's Dia.
        calendario::Dia tipos;
        tipos.EsDiaTrabajado = dia->EsDiaTrabajado;
        tipos.EsDiaFestivo = dia->EsDiaFestivo;
        tipos.EsDiaVacaciones = dia->EsDiaVacaciones;
        tipos.EsDiaPuente = dia->EsDiaPuente;
        c.Marcas = calendario::MarcasDia(tipos);
        // Permission and situation are taken only from the employee's own row, as LeerDias does
        // not read them for the company.
        if (c.Propio) {
            if (dia->EsDiaPermiso == QLatin1String("SI"))
                c.Marcas << calendario::Marca{QStringLiteral("Pe"), QColor(255, 0, 255), true, 74};
            c.Abreviatura = AbreviaturaSituacion(dia->Situacion);
        }
    }
    // Schedule 0 means none and leaves the text empty. Golmars shows the schedule without day
    // marks, and Braquen the marks without the schedule.
    if ((modo == Modo::Golmars || modo == Modo::Fendolt || modo == Modo::Delvaris) && dia->NumeroHorario != 0)
        c.Horario = QString::number(dia->NumeroHorario);
    return c;
}

// ----------------------------------------------------------- day editing

QString EditarDia(Modo m, int CodigoOperario, int CodigoCalendario, const QDate& FechaCalendario, const Botones& b,
                  int HorarioElegido, const QString& Situacion)
{
    // The same date as both limits reads a single day. Within this function FechaCalendario is the
    // parameter and hides the helper of that name.
    const QHash<QDate, Dia> propio = LeerDias(QStringLiteral("CALENOPE"), QStringLiteral("CodigoOperario"), CodigoOperario, FechaCalendario, FechaCalendario);
    const bool existe = propio.contains(FechaCalendario);
    // For a day without a row this is an empty Dia with schedule 0, and the row is inserted
    // further down before the update.
    Dia d = propio.value(FechaCalendario);
    // The assignments of the day's row, the texts bound in their order.
    QStringList campos;
    QVariantList valores;
    QString aviso;
    if (m == Modo::Braquen || m == Modo::Delvaris || m == Modo::Fendolt) {
        bool horario = false;
        // These modes write the chosen schedule as it comes, 0 included.
        if (m == Modo::Fendolt || m == Modo::Delvaris) {
            d.NumeroHorario = HorarioElegido;
            horario = true;
        }
        // With no chosen schedule, the company's is copied only when the day has no row or its
        // schedule is 0. A day that already has schedule 3 keeps it, because the column is then
        // left out of the update.
        if ((m == Modo::Braquen || m == Modo::Delvaris) && !horario && (!existe || d.NumeroHorario == 0)) {
            const QHash<QDate, Dia> empresa = LeerDias(QStringLiteral("CALENDAR"), QStringLiteral("Codigo"), CodigoCalendario, FechaCalendario, FechaCalendario);
            if (empresa.contains(FechaCalendario)) {
                d.NumeroHorario = empresa.value(FechaCalendario).NumeroHorario;
                horario = true;
            }
        }
        if (horario)
            campos << QStringLiteral("NumeroHorario = ") + QString::number(d.NumeroHorario);
        // Three outcomes: La gives "NO" and is looked at first, Fe gives "SI", and with neither
        // the text is empty instead of "NO".
        const QString festivo = b.La ? QStringLiteral("NO") : b.Fe ? QStringLiteral("SI") : QString();
        campos << QStringLiteral("EsDiaTrabajado = ") + ValorASQL(SiNoDe(b.Tr))
               << QStringLiteral("EsDiaFestivo = ") + ValorASQL(festivo)
               << QStringLiteral("EsDiaVacaciones = ") + ValorASQL(SiNoDe(b.Va))
               << QStringLiteral("EsDiaPuente = ") + ValorASQL(SiNoDe(b.Pu))
               << QStringLiteral("EsDiaPermiso = ") + ValorASQL(SiNoDe(b.Pe));
    }
    if (m == Modo::Braquen || m == Modo::Delvaris) {
        // The only value bound to a placeholder; the other assignments carry theirs in the text. A
        // further "?" must add its value to valores in the same order as its assignment joins
        // campos.
        campos << QStringLiteral("Situacion = ?");
        valores << Situacion;
    }
    // Here only the schedule is edited. If the employee's row marks the day as holiday, bridge or
    // vacation, the schedule is written as 0 and the warning is returned once the write has
    // succeeded.
    if (m == Modo::Golmars) {
        if (d.EsDiaVacaciones == QLatin1String("SI") || d.EsDiaPuente == QLatin1String("SI") ||
            d.EsDiaFestivo == QLatin1String("SI")) {
            campos << QStringLiteral("NumeroHorario = 0");
            aviso = QStringLiteral("¡ No se puede asignar horario por ser dia festivo, puente o vacaciones !");
        } else {
            campos << QStringLiteral("NumeroHorario = ") + QString::number(HorarioElegido);
        }
    }
    const QString clave = QStringLiteral("CodigoOperario = ") + QString::number(CodigoOperario) +
                          QStringLiteral(" AND Fecha = ") + FechaSQLCalendario(FechaCalendario);
    try {
        // Insert and update share one transaction, so that a failed update does not leave behind a
        // new row without its data. The lambda answers false as soon as a write fails.
        const bool hecho = EnTransaccion(QStringLiteral("Database"), [&]() -> bool {
            if (!existe && Ejecutar(QStringLiteral("INSERT INTO CALENOPE (CodigoOperario, Fecha) VALUES (") +
                                    QString::number(CodigoOperario) + QStringLiteral(", ") + FechaSQLCalendario(FechaCalendario) +
                                    QStringLiteral(")")))
                return false;
            // A mode that assigns nothing, such as Otro, would otherwise produce an UPDATE with an
            // empty SET list; it only gets the row inserted.
            if (!campos.isEmpty() && Ejecutar(QStringLiteral("UPDATE CALENOPE SET ") + campos.join(QStringLiteral(", ")) +
                                                  QStringLiteral(" WHERE ") + clave,
                                              valores))
                return false;
            return true;
        });
        if (!hecho)
            return QStringLiteral("¡ Calendario no actualizado !");
    } catch (const std::exception&) {
        return QStringLiteral("¡ Calendario no actualizado !");
    }
    // Empty when there is nothing to tell. A text does not by itself mean failure: the schedule
    // warning also arrives here, after the day has been saved.
    return aviso;
}

// ------------------------------------------------------------- deletions

namespace {
// Opens the condition with WHERE, while Entre continues it with AND, so the two must be joined in
// that order. Their leading spaces separate them from the text before.
QString DondeOperario(int CodigoOperario) { return QStringLiteral(" WHERE CodigoOperario = ") + QString::number(CodigoOperario); }
// The end date is excluded here, unlike Hasta in LeerDias, so callers pass the first day that must
// stay.
QString Entre(const QDate& desde, const QDate& hasta)
{
    return QStringLiteral(" AND Fecha >= ") + FechaSQLCalendario(desde) + QStringLiteral(" AND Fecha < ") + FechaSQLCalendario(hasta);
}
}  // namespace

QString SentenciaBorrarDia(int CodigoOperario, int Ano, int Mes, int Dia)
{
    // The parameter Dia is the day number and hides the struct of that name in this function.
    const QDate d(Ano, Mes, Dia);
    return QStringLiteral("DELETE FROM CALENOPE") + DondeOperario(CodigoOperario) + Entre(d, d.addDays(1));
}

QString SentenciaBorrarMes(const QString& Tabla, int CodigoOperario, int Ano, int Mes)
{
    // Starting from the first of the month, one month later is the first day to keep: December
    // 2023 runs from 1 December 2023 to before 1 January 2024. Tabla must have the columns
    // CodigoOperario and Fecha.
    const QDate d(Ano, Mes, 1);
    return QStringLiteral("DELETE FROM ") + Tabla + DondeOperario(CodigoOperario) + Entre(d, d.addMonths(1));
}

QString SentenciaBorrarAno(const QString& Tabla, int CodigoOperario, int Ano)
{
    // Covers 1 January up to, but not including, 1 January of the next year, so leap years need no
    // special handling.
    const QDate d(Ano, 1, 1);
    return QStringLiteral("DELETE FROM ") + Tabla + DondeOperario(CodigoOperario) + Entre(d, d.addYears(1));
}

// ------------------------------------------------------------ generation

bool Generador::GeneraCalendarioOperario(int CodigoOperario, const QDate& Desde, const QDate& Hasta,
                                         const QString& Situacion)
{
    // Only these two modes generate, the same ones for which EditarDia writes the situation. The
    // others get false without a message and before anything is read.
    const Modo m = ModoPrograma();
    if (m != Modo::Braquen && m != Modo::Delvaris)
        return false;
    const QString op = QString::number(CodigoOperario);
    // Serves both lists: contracts fill numero and leave tipo empty, leaves do the opposite.
    struct Periodo {
        QDate inicio, final;  // final invalid: open-ended
        int numero = 0;
        QString tipo;
    };
    // The contracts and leaves are read once: a day's search is then the
    // highest contract, and the first leave pair, that covers it.
    QList<Periodo> contratos, bajas;
    const db::Result c = LeerCalendario(QStringLiteral("SELECT NumeroContrato, FechaInicioContrato, FechaFinalContrato FROM HCONTRAT "
                                             "WHERE CodigoOperario = ") + op);
    for (int i = 0; i < c.rows.size(); ++i)
        contratos << Periodo{FechaCalendario(c, i, "FechaInicioContrato"), FechaCalendario(c, i, "FechaFinalContrato"),
                             bd::EnteroDe(c.value(i, u"NumeroContrato")), QString()};
    // The order decides which leave counts when several cover a day: the first by type and then by
    // start date. With an "Accidente Trabajo" and an "Enfermedad" on the same day, the accident is
    // taken.
    const db::Result b = LeerCalendario(QStringLiteral("SELECT DISTINCT TSUBSDIO.TipoBaja, BAJA.FechaInicio, BAJA.FechaFinal FROM "
                                             "BAJA INNER JOIN TSUBSDIO ON BAJA.CodigoBaja = TSUBSDIO.Codigo WHERE "
                                             "BAJA.CodigoOperario = ") + op +
                              QStringLiteral(" ORDER BY TSUBSDIO.TipoBaja, BAJA.FechaInicio"));
    for (int i = 0; i < b.rows.size(); ++i)
        bajas << Periodo{FechaCalendario(b, i, "FechaInicio"), FechaCalendario(b, i, "FechaFinal"), 0, TextoCalendario(b, i, "TipoBaja")};
    // Both ends are included. A period without a start covers no day, and one without an end
    // covers each day from its start on.
    auto cubre = [](const Periodo& p, const QDate& d) {
        return p.inicio.isValid() && p.inicio <= d && (!p.final.isValid() || p.final >= d);
    };

    // Read before the transaction starts. A failure in these queries raises to the caller instead
    // of ending in the warnings below.
    const QHash<QDate, Dia> propios = LeerDias(QStringLiteral("CALENOPE"), QStringLiteral("CodigoOperario"), CodigoOperario, Desde, Hasta);
    const QHash<QDate, Dia> empresa = LeerDias(QStringLiteral("CALENDAR"), QStringLiteral("Codigo"), CodigoCalendario, Desde, Hasta);
    QString fallo;
    bool existente = false;
    const bool generado = EnTransaccion(QStringLiteral("Database"), [&]() -> bool {
        // Reset inside the lambda, so that if it were run again it would not start with the
        // failure of the run before.
        fallo.clear();
        existente = false;
        for (QDate d = Desde; d <= Hasta && fallo.isEmpty(); d = d.addDays(1)) {
            // 0 stands for no contract, and such a day is skipped without writing anything. The
            // number itself is not stored; it only tells whether the day is covered.
            int contrato = 0;
            for (const Periodo& p : std::as_const(contratos))
                if (cubre(p, d))
                    contrato = std::max(contrato, p.numero);
            if (contrato != 0) {
                const QString clave = QStringLiteral(" WHERE CodigoOperario = ") + op + QStringLiteral(" AND Fecha = ") + FechaSQLCalendario(d);
                QString situacion = Situacion;
                const Periodo* baja = nullptr;
                for (const Periodo& p : std::as_const(bajas))
                    if (cubre(p, d)) {
                        baja = &p;
                        break;
                    }
                // A leave replaces the requested situation only for these three; a strike, for
                // instance, stays as requested. The day a work accident starts also keeps the
                // requested one: with an accident from 10 to 12 March and "Alta" requested, the
                // 10th stays "Alta" and the 11th and 12th become "Accidente Trabajo".
                if (baja && !baja->tipo.isEmpty() &&
                    (Situacion == QLatin1String("Alta") || Situacion == QLatin1String("Regulacion Empleo") ||
                     Situacion == QLatin1String("Regulacion Empleo Parcial")) &&
                    !(baja->tipo == QLatin1String("Accidente Trabajo") && baja->inicio == d)) {
                    situacion = baja->tipo;
                    // Partial regulation is kept beside the leave, giving for example "Enfermedad
                    // + REP"; with "Regulacion Empleo" the leave's type stands alone.
                    if (Situacion == QLatin1String("Regulacion Empleo Parcial"))
                        situacion += QStringLiteral(" + REP");
                }
                if (!propios.contains(d)) {
                    // A new day takes its types from the weekday, August and
                    // the company calendar, and the situation in one go.
                    const calendario::Dia n = calendario::DiaNuevo(d, 0);
                    // Filled by position, in the order of Dia's fields: permission comes fourth,
                    // before the bridge day. The situation stays empty here because the insert
                    // binds the local situacion instead.
                    Dia v{n.EsDiaTrabajado, n.EsDiaFestivo, n.EsDiaVacaciones, QStringLiteral("NO"), n.EsDiaPuente, QString(), 0};
                    // A company row replaces the four day types together, even those it leaves
                    // empty. Its schedule is not taken over, and the insert does not name that
                    // column.
                    if (empresa.contains(d)) {
                        const Dia& e = empresa[d];
                        v.EsDiaTrabajado = e.EsDiaTrabajado;
                        v.EsDiaFestivo = e.EsDiaFestivo;
                        v.EsDiaVacaciones = e.EsDiaVacaciones;
                        v.EsDiaPuente = e.EsDiaPuente;
                    }
                    // Permission is the literal 'NO' in the middle of the list, so five values are
                    // bound for the six columns after the date; their order must follow the
                    // placeholders.
                    if (const auto f = Ejecutar(QStringLiteral("INSERT INTO CALENOPE (CodigoOperario, Fecha, EsDiaTrabajado, "
                                                               "EsDiaFestivo, EsDiaVacaciones, EsDiaPermiso, EsDiaPuente, "
                                                               "Situacion) VALUES (") +
                                                    op + QStringLiteral(", ") + FechaSQLCalendario(d) +
                                                    QStringLiteral(", ?, ?, ?, 'NO', ?, ?)"),
                                                {v.EsDiaTrabajado, v.EsDiaFestivo, v.EsDiaVacaciones, v.EsDiaPuente,
                                                 situacion})) {
                        fallo = f->motivo;
                        // The day was not among those read beforehand, yet the table already holds
                        // its key; this selects the warning about an existing calendar.
                        existente = f->duplicado;
                        break;
                    }
                } else if (const auto f = Ejecutar(QStringLiteral("UPDATE CALENOPE SET Situacion = ?") + clave, {situacion})) {
                    fallo = f->motivo;
                    break;
                }
            }
            // The callback is optional. It is told of each day passed, including those without a
            // contract, and runs inside the open transaction, so a slow one prolongs it.
            if (Progreso)
                Progreso(QStringLiteral("Generando Calendario Operario..") + op + QStringLiteral(" Fecha..") +
                         DateToStr(TDateTime::fromQDate(d)));
        }
        return fallo.isEmpty();
    });
    // False can also mean that all the days were written but the transaction was not confirmed;
    // fallo is then empty, and the message below gives that reason instead.
    if (generado)
        return true;
    // Nothing of this employee stays; the others of the range still follow.
    if (existente)
        MensajeAdvertencia(QStringLiteral("¡ Está intentando grabar un calendario que ya existe !"));
    else
        MensajeAdvertencia(QStringLiteral("No se ha podido generar el calendario del operario ") + op + QStringLiteral(": ") +
                           (fallo.isEmpty() ? QStringLiteral("la transacción no se ha confirmado.") : fallo));
    return false;
}

}  // namespace calendarioop
