// The payslip footer (line sums and the order of the footer steps) and the
// voluntary social provision (PSV): its base, the employer's line, its leave
// recalculation and the small look-ups that go with it.
#include "payroll/NominasSql.h"
#include "payroll/TMDNominas.h"

#include "components/QZLTable.h"
#include "components/Transaccion.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/helpers/Textos.h"
#include "genew/framework/Mensajes.h"

#include <cmath>
#include <memory>

using namespace nominas;

namespace {
// This text works as a key: IniciarPie deletes the line by it, and IncorporarConceptoGeroa finds
// both the line and its concept by it. Changing it would leave lines already stored under the old
// text out of reach.
const QString kLineaGeroa = QStringLiteral("Aportación Geroa Empresa");

// The footer columns the line sums start from, in the order they are reset.
const char* const kColumnasPie[] = {
    "RemuneracionTotal", "ProrrataPE",     "BaseTotalCotizacion",     "BaseATNormalizada",
    "BaseATEP",          "BaseHEE",        "BaseHENE",                "BaseIRPF",
    "BaseEspecie",       "BasePSV",        "DeduccionPSV",            "BasePE",
    "TotalDevengado",    "TotalDeducir",   "Liquido",                 "ImporteExcesPrimerTramo",
    "ImporteExcesSegundoTramo",            "ImporteExcesTercerTramo",
};

// Many footer steps update the database with direct SQL, which an open table does not notice by
// itself; without this refresh the next read through the component could return old values.
void ReleerPie(TQZLTable* t)
{
    if (!t->Active())
        ModuloDatos->AbrirEIniciarTablaOK(t);
    else
        t->Refresh();
}

// A table left in edit by an interrupted step would carry its half-done row
// into the next calculation.
void CancelarPie(const QList<QObject*>& componentes)
{
    // Each table has its own try, so one that refuses to cancel does not stop the others or hide
    // the error that brought the calculation here.
    for (QObject* o : componentes)
        if (auto* t = qobject_cast<TQZLTable*>(o)) {
            try {
                if (t->State() == dsEdit || t->State() == dsInsert)
                    t->Cancel();
            } catch (const std::exception&) {
            }
        }
}
}  // namespace

// ------------------------------------------------------------ the footer

bool TMDNominas::CalculoPieNomina(int CodigoOperario, int AnoActual, int MesActual, const QString& TipoNomina,
                                  double PorcentajeAntiguedad, double ImporteAntiguedad)
{
    // Returns true only when the whole calculation was committed. The sequence is fixed: reset the
    // header, sum the lines, compute bases and net pay, then the bonuses.
    try {
        // The footer is many steps writing the header, its lines, the bonus
        // lines and the segments: a failure half-way must not leave a
        // half-computed payslip.
        // The table components keep what a first run left in them, so a
        // lock conflict is not run again: the user is asked to retry.
        TOpcionesTransaccion opciones;
        opciones.ReintentosBloqueo = 0;
        // Tells apart the two ways of getting false back: the payslip was not found, and then the
        // flag stays false and no message is shown here, or all the steps ran and only the commit
        // failed.
        bool calculado = false;
        if (EnTransaccion(QStringLiteral("Database"), std::function<bool()>([&] {
                              if (!IniciarPie(CodigoOperario, AnoActual, MesActual, TipoNomina))
                                  return false;
                              // From here on the steps use the key read from the stored row, not
                              // the caller's arguments.
                              const ClavePie clave = SumarLineasPie(CodigoOperario, AnoActual, MesActual, TipoNomina);
                              CalcularBases(clave.Codigo, clave.Ano, clave.Mes, clave.Tipo, 0, PorcentajeAntiguedad,
                                            ImporteAntiguedad);
                              BonificacionesPie(clave);
                              calculado = true;
                              return true;
                          }),
                          opciones))
            return true;
        if (calculado) {
            // computed, but the commit was refused
            ReleerPie(Nomina);
            MensajeAdvertencia(QStringLiteral("¡ La transacción no ha sido completada !. Inténtelo de nuevo."));
        }
        return false;
    } catch (const std::exception& e) {
        // Pending edits are dropped before the header is read again, so that no half-done row is
        // still open at that moment. A failure in the reread is swallowed, because the user must
        // still get the message about the original error.
        CancelarPie(Componentes());
        try {
            ReleerPie(Nomina);
        } catch (const std::exception&) {
        }
        MensajeAdvertencia(QStringLiteral("¡No se ha podido calcular la nómina del operario ") +
                           QString::number(CodigoOperario) + QStringLiteral("!. ") + ExceptionMessage(e));
        return false;
    }
}

// Returns false before writing anything if the payslip does not exist. On success it leaves Nomina
// in edit with its sums at zero: SumarLineasPie has to follow, since it fills the row and posts
// it.
bool TMDNominas::IniciarPie(int CodigoOperario, int AnoActual, int MesActual, const QString& TipoNomina)
{
    ReleerPie(HContrato);
    ReleerPie(Base);
    if (!LocalizarNomina(CodigoOperario, AnoActual, MesActual, TipoNomina))
        return false;
    Nomina->Edit();
    // Several later steps add to these columns, such as ProrrataPE in the proration and
    // RemuneracionTotal in the PSV line. Without the reset each recalculation would add to the
    // result of the last one.
    for (const char* c : kColumnasPie)
        Nomina->FieldByName(QString::fromLatin1(c))->SetAsFloat(0);

    // The employer's PSV line is made again by the bases below; an old one
    // would raise them whatever the employee's rate is now.
    if (TipoNomina != QLatin1String("Atrasos"))
        bd::Ejecutar(QStringLiteral("DELETE FROM LNOMINA WHERE ") + ClaveNomina(CodigoOperario, AnoActual, MesActual) +
                         QStringLiteral("  AND Descripcion = ") + ValorASQL(kLineaGeroa),
                     {TipoNomina});
    return true;
}

TMDNominas::ClavePie TMDNominas::SumarLineasPie(int CodigoOperario, int AnoActual, int MesActual,
                                                const QString& TipoNomina)
{
    // The lines are copied into plain values first, so the summing works without table or cursor.
    std::vector<LineaPie> lineas;
    {
        const QString a = QString::number(AnoActual), m = QString::number(MesActual);
        const db::Result q = bd::Filas(
            QStringLiteral("SELECT * FROM LNOMINA WHERE CodigoOperario = ") + ValorASQL(CodigoOperario) +
                QStringLiteral(" AND ") + CondicionRangoSQL(QStringLiteral("Ano"), a, a, QStringLiteral("ftInteger")) +
                QStringLiteral(" AND ") + CondicionRangoSQL(QStringLiteral("Mes"), m, m, QStringLiteral("ftInteger")) +
                QStringLiteral(" AND ") + CondicionTexto(QStringLiteral("TipoNomina"), TipoNomina),
            {TipoNomina});
        // The columns are located once, outside the loop. The values below must keep this order,
        // because they fill LineaPie by position: swapping two of the flags would compile and give
        // wrong bases.
        const int cImporte = q.columnIndex(u"Importe"), cSS = q.columnIndex(u"IntervieneSS"),
                  cAT = q.columnIndex(u"IntervieneAT"), cIRPF = q.columnIndex(u"IntervieneIRPF"),
                  cEspecie = q.columnIndex(u"RetribucionEspecie");
        for (const auto& l : q.rows)
            lineas.push_back({bd::NumeroDe(l.value(cImporte)), bd::TextoDe(l.value(cSS)), bd::TextoDe(l.value(cAT)),
                              bd::TextoDe(l.value(cIRPF)), bd::TextoDe(l.value(cEspecie))});
    }
    const SumasPie sumas = CotizacionNomina::SumarLineasPie(lineas);
    const auto poner = [this](const char* c, double v) {
        Nomina->FieldByName(QString::fromLatin1(c))->SetAsFloat(RedondearDecimales(v, 8));
    };
    // Only these six columns come from the sums; the others that were reset stay at zero until
    // their own step fills them.
    poner("RemuneracionTotal", sumas.RemuneracionTotal);
    poner("BaseATEP", sumas.BaseATEP);
    poner("BaseHEE", sumas.BaseHEE);
    poner("BaseHENE", sumas.BaseHENE);
    poner("BaseIRPF", sumas.BaseIRPF);
    poner("BaseEspecie", sumas.BaseEspecie);
    ClavePie clave;
    // The key is taken from the row while the cursor is still on it, before posting.
    clave.Codigo = Nomina->FieldByName(QStringLiteral("CodigoOperario"))->AsInteger();
    clave.Ano = Nomina->FieldByName(QStringLiteral("Ano"))->AsInteger();
    clave.Mes = Nomina->FieldByName(QStringLiteral("Mes"))->AsInteger();
    clave.Tipo = Nomina->FieldByName(QStringLiteral("TipoNomina"))->AsString();
    Nomina->Post();
    return clave;
}

// Applies the bonuses once bases and net pay are stored. The exception for a missing payslip
// leaves the transaction and reaches the handler in CalculoPieNomina, so the footer is not
// committed without its bonuses.
void TMDNominas::BonificacionesPie(const ClavePie& k)
{
    // The steps before close and reopen the header table: its row again.
    if (!ReleerNomina(k.Codigo, k.Ano, k.Mes, k.Tipo))
        throw EDatabaseError(QStringLiteral("¡No se puede encontrar la nómina!"));
    if (TextoANumero(Texto(Nomina, QStringLiteral("IncContratoInferior7Dias"))) != 0)
        IncrementoContratoInferior7Dias(k.Codigo, k.Ano, k.Mes, k.Tipo);
    // The increment for short contracts may have moved or changed the header, so the row is
    // located again before its contract number is read.
    ReleerNomina(k.Codigo, k.Ano, k.Mes, k.Tipo);
    const int contrato = int(Campo(Nomina, QStringLiteral("NumeroContrato")));
    // Both systems end with their check of the maximum, which has to see all the bonus lines and
    // so must stay last. CalculaBonificacionesNuevo runs in both; the older system first adds its
    // three bonuses of its own.
    if (ParametroTexto(QStringLiteral("NuevoSistemaBonificacion")) == QLatin1String("SI")) {
        CalculaBonificacionesNuevo(k.Codigo, k.Ano, k.Mes, contrato, k.Tipo);
        ComprobarMaximoBonificacionesNuevo(k.Codigo, k.Ano, k.Mes, k.Tipo);
    } else {
        BonificacionMayores60(k.Codigo, k.Ano, k.Mes, k.Tipo);
        PorReduccionCCExceptoIT(k.Codigo, k.Ano, k.Mes, k.Tipo);
        BonificacionERE(k.Codigo, k.Ano, k.Mes, k.Tipo);
        CalculaBonificacionesNuevo(k.Codigo, k.Ano, k.Mes, contrato, k.Tipo);
        ComprobarMaximoBonificaciones(k.Codigo, k.Ano, k.Mes);
    }
}

// Computes the payslip from the bases to the net pay. An employee with PSV goes through the bases
// twice: the first pass yields the deduction, and the second takes in the employer's line made
// from it.
void TMDNominas::CalcularBases(int CodigoOperario, int AnoActual, int MesActual, const QString& TipoNomina,
                               double PorcentajeAtrasos, double PorcentajeAntiguedad, double ImporteAntiguedad)
{
    Q_UNUSED(PorcentajeAtrasos);
    // An extra pay has no proration and no contribution bases, so it goes straight to rates and
    // amounts.
    if (TipoNomina != QLatin1String("Extra")) {
        CalculoProrrata(CodigoOperario, AnoActual, MesActual, TipoNomina, PorcentajeAntiguedad, ImporteAntiguedad);
        CalcularBaseATNormalizada(CodigoOperario, AnoActual, MesActual, TipoNomina);
        CalcularBasesCotizacion(CodigoOperario, AnoActual, MesActual, TipoNomina);
    }
    CalcularTiposEImportes(CodigoOperario, AnoActual, MesActual, TipoNomina);
    const double psv = PSVOperario(CodigoOperario);
    if (AnoActual > 2013 && psv != 0) {
        // IniciarPie set this column to zero, so a value here was written by the steps above in
        // this same run. It is read from the database because those steps may not have left the
        // table on its row.
        const double deduccion = bd::Numero(QStringLiteral("SELECT DeduccionPSV FROM NOMINA WHERE ") +
                                                ClaveNomina(CodigoOperario, AnoActual, MesActual),
                                            {TipoNomina});
        if (deduccion != 0) {
            // The new line counts for SS and AT, so the bases and the amounts that depend on them
            // are computed again. The proration is not repeated: the line has DiasPE 0 and would
            // not change it, while a second run would add the shares to ProrrataPE again.
            IncorporarConceptoGeroa(CodigoOperario, AnoActual, MesActual, TipoNomina, deduccion);
            CalcularBaseATNormalizada(CodigoOperario, AnoActual, MesActual, TipoNomina);
            CalcularBasesCotizacion(CodigoOperario, AnoActual, MesActual, TipoNomina);
            CalcularTiposEImportes(CodigoOperario, AnoActual, MesActual, TipoNomina);
        }
    }
    // This has to follow IncorporarConceptoGeroa, which sets BasePSV afresh and would wipe out the
    // leave part added here.
    if (psv != 0)
        RecalculaGeroa(CodigoOperario, AnoActual, MesActual, TipoNomina);
    ReleerPie(Personal);
    // An employee who is missing from the table is skipped, just like the self-employed.
    if (Personal->FindKey({CodigoOperario}) &&
        Texto(Personal, QStringLiteral("TipoCotizacion")) != QLatin1String("Autonomo"))
        CotizacionAdicionalSolidaridad(CodigoOperario, AnoActual, MesActual, TipoNomina);
    // The net pay comes last because the PSV and solidarity steps above can still change what it
    // is computed from.
    CalcularLiquido(CodigoOperario, AnoActual, MesActual, TipoNomina);
}

// --------------------------------------------------------------- PSV

double TMDNominas::PSVOperario(int CodigoOperario)
{
    // A rate of 0 makes CalcularBases skip both PSV steps.
    return bd::Numero(QStringLiteral("SELECT TipoPSVOperario FROM PERSONAL   WHERE CodigoOperario = ") +
                      QString::number(CodigoOperario));
}

// Sets the PSV base, writes the employer's line with the amount of the employee's deduction and
// adds that amount to the header totals. The totals are added to, so it may run only once after
// each reset of the header.
void TMDNominas::IncorporarConceptoGeroa(int CodigoOperario, int AnoActual, int MesActual, const QString& TipoNomina,
                                         double Importe)
{
    Q_UNUSED(Importe);
    const QString donde = QStringLiteral("  WHERE ") + ClaveNomina(CodigoOperario, AnoActual, MesActual);
    // Any value other than "NO", an empty one included, takes the first form. With 2000, 500 on
    // leave and 200 in regulation the base is 1700; the second form leaves out the regulation and
    // gives 1500. An auxiliary payslip under "NO" keeps the base it had. The column is assigned,
    // not added to, so repeating this update changes nothing.
    if (ParametroTexto(QStringLiteral("ClaveSILCON")) != QLatin1String("NO"))
        bd::Ejecutar(QStringLiteral("UPDATE NOMINA SET BasePSV = BaseTarifa - BaseBajaCC + BaseRegulacionCC") + donde,
                     {TipoNomina});
    else if (TipoNomina != QLatin1String("Auxiliar"))
        bd::Ejecutar(QStringLiteral("UPDATE NOMINA SET BasePSV = BaseTarifa - BaseBajaCC ") + donde, {TipoNomina});
    const double deduccion = bd::Numero(QStringLiteral("SELECT DeduccionPSV FROM NOMINA WHERE ") +
                                            ClaveNomina(CodigoOperario, AnoActual, MesActual),
                                        {TipoNomina});
    // IniciarPie deletes the old line with direct SQL; without this reread Locate could find a row
    // that is no longer in the database.
    ReleerPie(LNomina);
    const bool existe = LNomina->Locate(QStringLiteral("CodigoOperario;Ano;Mes;TipoNomina;Descripcion"),
                                        QVariantList{CodigoOperario, AnoActual, MesActual, TipoNomina, kLineaGeroa});
    auto f = [this](const char* n) { return LNomina->FieldByName(QString::fromLatin1(n)); };
    // IniciarPie does not delete the line of an arrears payslip, so there it may still exist. Then
    // only the amount changes, and the line keeps its number, concept and flags.
    if (existe) {
        LNomina->Edit();
        f("Importe")->SetAsFloat(deduccion);
    } else {
        // The concept of that description (the lowest code when several
        // have it, whatever order the server reads them in); 99 when there
        // is none.
        const QVariant codigo = bd::Valor(QStringLiteral("SELECT Codigo FROM CONCNOMI WHERE Descripcion = ") +
                                          ValorASQL(kLineaGeroa) + QStringLiteral(" ORDER BY Codigo"));
        // Stays false both when no concept is found and when the code is not a number, so the two
        // cases end in 99.
        bool ok = false;
        int concepto = codigo.isNull() ? 0 : codigo.toInt(&ok);
        if (!ok)
            concepto = 99;
        LNomina->Append();
        f("CodigoOperario")->SetAsInteger(CodigoOperario);
        f("Ano")->SetAsInteger(AnoActual);
        f("Mes")->SetAsInteger(MesActual);
        f("TipoNomina")->SetAsString(TipoNomina);
        f("Linea")->SetAsInteger(ModuloDatos->ContadorLinea(LNomina, 1));
        // Origin, type and flags decide what the other calculations make of this line. DiasPE at 0
        // makes CalcularBasePagas skip it, so it does not raise the extra pays; SS and AT at "SI"
        // let it into the contribution bases, and IRPF at "NO" keeps it out of the tax base.
        f("OrigenConcepto")->SetAsString(QStringLiteral("A"));
        f("NumeroConcepto")->SetAsInteger(concepto);
        f("Descripcion")->SetAsString(kLineaGeroa);
        f("TipoConcepto")->SetAsString(QStringLiteral("Fijo"));
        f("Cantidad")->SetAsFloat(0);
        f("Precio")->SetAsFloat(0);
        f("Importe")->SetAsFloat(deduccion);
        f("IntervieneSS")->SetAsString(QStringLiteral("SI"));
        f("IntervieneAT")->SetAsString(QStringLiteral("SI"));
        f("IntervieneIRPF")->SetAsString(QStringLiteral("NO"));
        f("DiasPE")->SetAsFloat(0);
        f("Eventual")->SetAsString(QStringLiteral("NO"));
        f("Oculto")->SetAsString(QStringLiteral("SI"));
        f("RetribucionEspecie")->SetAsString(QStringLiteral("NO"));
        f("ConceptoSalarial")->SetAsString(QStringLiteral("SI"));
    }
    LNomina->Post();
    // A new line came too late for SumarLineasPie, which had already added up the lines, so its
    // amount goes into the totals here.
    bd::Ejecutar(QStringLiteral("UPDATE NOMINA SET RemuneracionTotal = RemuneracionTotal + DeduccionPSV,                   "
                                "BaseTotalCotizacion = BaseTotalCotizacion + DeduccionPSV") +
                     donde,
                 {TipoNomina});
    // The updates above went past the table component, and the next steps read the header through
    // it.
    ReleerPie(Nomina);
}

// Adds to the PSV base the part for days on leave, valued at the daily base of the month before
// each leave began, and then computes the deduction again from the higher base. The base is added
// to, so a second run would count the leave twice.
void TMDNominas::RecalculaGeroa(int CodigoOperario, int AnoActual, int MesActual, const QString& TipoNomina)
{
    const QString clave = ClaveNomina(CodigoOperario, AnoActual, MesActual);
    const double p = bd::Numero(QStringLiteral("SELECT PorcentajePSV FROM NOMINA WHERE ") + clave, {TipoNomina});
    // Without a rate the deduction would be 0 whatever the base.
    if (p == 0)
        return;
    // One row for each leave and type, with the days of its segments added up. Segments with the
    // zero date belong to no leave and are left out.
    const db::Result q = bd::Filas(
        QStringLiteral("SELECT FechaBaja, Tipo, SUM(DiasDeCotizacion) AS DiasDeCotizacion FROM LTRAMOS   WHERE ") + clave +
            QStringLiteral("  AND FechaBaja <> ") + FechaSQL(TDateTime(0)) + QStringLiteral("  GROUP BY FechaBaja, Tipo ") +
            QStringLiteral("  ORDER BY FechaBaja DESC"),
        {TipoNomina});
    // The working-time share of a payslip's contract (1 without reduction).
    const auto factor = [](int c, int a, int m, const QString& t) {
        const double r = bd::Numero(
            QStringLiteral("SELECT H.PorcentajeReduccionJornad FROM NOMINA N JOIN HCONTRAT H ON N.CodigoOperario = "
                           "H.CodigoOperario AND N.NumeroContrato = H.NumeroContrato WHERE N.CodigoOperario = ") +
                QString::number(c) + QStringLiteral("  AND N.Ano = ") + QString::number(a) +
                QStringLiteral("  AND N.Mes = ") + QString::number(m) + QStringLiteral("  AND N.TipoNomina = ?"),
            {t});
        return (100 - r) / 100;
    };
    const double actual = factor(CodigoOperario, AnoActual, MesActual, TipoNomina);
    // An auxiliary payslip is compared with the auxiliary one of the reference month; the other
    // types look at the payslip of type "1".
    const QString tipoReferencia = TipoNomina == QLatin1String("Auxiliar") ? TipoNomina : QStringLiteral("1");
    double extra = 0;
    for (int i = 0; i < q.rows.size(); ++i) {
        const TDateTime baja = Fecha(q, i, u"FechaBaja");
        // The reference month is the one before the leave started: a leave from 10 January 2024
        // takes December 2023, and one from March takes February of the same year.
        int a = YearOf(baja), m = MonthOf(baja) - 1;
        if (m == 0) {
            m = 12;
            --a;
        }
        const QString referencia = QStringLiteral("  WHERE N.CodigoOperario = ") + QString::number(CodigoOperario) +
                                   QStringLiteral("  AND N.Ano = ") + QString::number(a) + QStringLiteral("  AND N.Mes = ") +
                                   QString::number(m) + QStringLiteral("  AND N.TipoNomina = ?");
        // A reference payslip without days has no daily base: nothing to add,
        // and no division the server would refuse.
        const double dias = bd::Numero(QStringLiteral("SELECT N.DiasDeAlta + N.DiasILTEnfermedad + N.DiasILTAccidente + "
                                                      "N.DiasILTMaternidad + N.DiasRegulacion  FROM NOMINA N ") +
                                           referencia,
                                       {tipoReferencia});
        if (dias == 0)
            continue;
        const double diaria = bd::Numero(
            QStringLiteral("SELECT N.BasePSV / (N.DiasDeAlta + N.DiasILTEnfermedad + N.DiasILTAccidente + "
                           "N.DiasILTMaternidad + N.DiasRegulacion)  FROM NOMINA N ") +
                referencia,
            {tipoReferencia});
        const double previo = factor(CodigoOperario, a, m, TipoNomina);
        // A previous share of 0 would divide by zero below, so that leave adds nothing.
        if (previo == 0)
            continue;
        // Partial maternity leave covers the time that is not worked: with a present share of 0.75
        // it counts 0.25. Other leaves count the present share itself.
        const double fcur = Texto(q, i, u"Tipo") == QLatin1String("Mat.Parcial") ? 1 - actual : actual;
        // Dividing by the former share brings the daily base to full time, and the present one
        // scales it back. Ten days at 60, from a former share of 1 to one of 0.5, add 300. Each
        // leave is rounded to a whole number before being added, so rounding only the total could
        // give another result.
        extra += RedondearDecimales(Campo(q, i, u"DiasDeCotizacion") * diaria * fcur / previo, 0);
    }
    const QString donde = QStringLiteral("  WHERE ") + clave;
    // The sum is already whole, and this format writes it without exponent or decimal separator,
    // so it can go straight into the SQL text.
    bd::Ejecutar(QStringLiteral("UPDATE NOMINA SET BasePSV = BasePSV  + ") + QString::number(extra, 'f', 0) + donde,
                 {TipoNomina});
    // Must come after the update of the base. A base of 1700 raised by 300 at a rate of 2 gives a
    // deduction of 40.
    bd::Ejecutar(QStringLiteral("UPDATE NOMINA SET DeduccionPSV = ROUND(((BasePSV * PorcentajePSV) / 100), 2) ") + donde,
                 {TipoNomina});
    ReleerPie(Nomina);
}

bool TMDNominas::SistemaLiquidacionDirecta()
{
    return ParametroTexto(QStringLiteral("SistemaLiquidacionDirecta")) == QLatin1String("SI");
}

// Tells whether a contract has a line of concept 111 with an amount other than zero on some
// payslip that is not of arrears. Lines at 0 do not count, so an empty concept does not mark the
// contract as settled.
bool TMDNominas::ContratoFiniquitadoParaPagaExtra(int CodigoOperario, TDateTime FechaInicioContrato)
{
    // The same value is used as both ends of the range, which asks for equality. Time is included
    // in the text, unlike in CalculoProrrateada, which passes only the date.
    const QString d = DateTimeToStr(FechaInicioContrato);
    return bd::Existe(
        QStringLiteral("SELECT N.CodigoOperario FROM NOMINA N   JOIN LNOMINA L ON N.CodigoOperario = L.CodigoOperario "
                       "AND N.Ano = L.Ano AND N.Mes = L.Mes AND   N.TipoNomina = L.TipoNomina  WHERE ") +
        CondicionRangoSQL(QStringLiteral("FechaInicioContrato"), d, d, QStringLiteral("ftDateTime")) +
        QStringLiteral("  AND L.NumeroConcepto = 111 ") + QStringLiteral("  AND L.TipoNomina <> ") +
        ValorASQL(QStringLiteral("Atrasos")) + QStringLiteral("  AND L.Importe <> 0 ") +
        QStringLiteral("  AND L.CodigoOperario = ") + QString::number(CodigoOperario));
}

// Reads one named value out of the free text in the employee's Instrucciones field. An unknown
// employee gives an empty string, not an error.
QString TMDNominas::GetValorInstruccionOperario(int CodigoOperario, const QString& NombreCampo)
{
    const db::Result q = bd::Filas(QStringLiteral("SELECT Instrucciones FROM PERSONAL   WHERE CodigoOperario = ") +
                                   QString::number(CodigoOperario));
    if (q.rows.isEmpty())
        return QString();
    return GetValorTexto(NombreCampo, Texto(q, 0, u"Instrucciones"));
}
