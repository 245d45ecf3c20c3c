// The day segments of a payslip (LTRAMOS) and the leave percentage add-on.
#include "payroll/TMDNominas.h"

#include "components/QZLTable.h"
#include "genew/datamodule/SentenciasSQL.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/helpers/Fechas.h"
#include "genew/helpers/TextosSQL.h"
#include "genew/helpers/Valores.h"
#include "genew/framework/Mensajes.h"
#include "platform/core/Numbers.h"
#include "platform/core/Variant.h"
#include "platform/data/Fields.h"

#include <memory>
#include <vector>

namespace {

struct Dia {
    QString Situacion;
    double BaseCC = 0, BaseAT = 0;
    TDateTime Fecha;
    double BaseCCParcial = 0, BaseATParcial = 0;
    TDateTime InicioBaja;
    double Horas = 0;
    QString Tramo = QStringLiteral("NO");
    QString SoloEmpresa = QStringLiteral("NO");
};

double Num(const TDataSet* t, const QString& campo)
{
    const TField* f = t->FindField(campo);
    return f && !f->IsNull() ? f->AsFloat() : 0;
}

QString Txt(const TDataSet* t, const QString& campo)
{
    const TField* f = t->FindField(campo);
    return f ? f->AsString() : QString();
}

TDateTime Fecha(const TDataSet* t, const QString& campo)
{
    const TField* f = t->FindField(campo);
    return f && !f->IsNull() ? DateOf(f->AsDateTime()) : TDateTime();
}

// The same for a row of an answer.
double Num(const db::Result& r, int fila, QStringView campo) { return bd::NumeroDe(r.value(fila, campo)); }

QString Txt(const db::Result& r, int fila, QStringView campo) { return bd::TextoDe(r.value(fila, campo)); }

TDateTime Fecha(const db::Result& r, int fila, QStringView campo)
{
    const QVariant v = r.value(fila, campo);
    return v.isNull() ? TDateTime() : DateOf(bd::FechaDe(v));
}

// A number written into a statement: always with ".".
QString SQLNum(double v)
{
    return ValorASQL(v, QStringLiteral("Desentrecomillar"));
}

QString Lista(std::initializer_list<const char*> tipos)
{
    QStringList l;
    for (const char* t : tipos)
        l << ValorASQL(QString::fromUtf8(t));
    return l.join(QStringLiteral(", "));
}

bool SinSubsidio(const QString& codigo)
{
    return codigo.contains(QLatin1String("Sin Subsidio")) || codigo.contains(QLatin1String("Sin subsidio")) ||
           codigo.contains(QLatin1String("SIN SUBSIDIO")) || codigo.contains(QLatin1String("S/Subsidio"));
}

// The segment type of a day's situation: bonus tags and tier suffixes do not
// show in it.
QString TipoTramo(QString s)
{
    s.remove(QStringLiteral(" Bonificacion"));
    const int e = int(s.indexOf(QLatin1String(" Exoneracion")));
    if (e >= 0)
        s = s.left(e);
    if (s.contains(QLatin1String("Enfermedad")))
        return s.contains(QLatin1String("Enfermedad + REP")) ? QStringLiteral("Enfermedad + REP")
                                                             : QStringLiteral("Enfermedad");
    if (s.contains(QLatin1String("Accidente")))
        return s.contains(QLatin1String("Accidente Trabajo + REP")) ? QStringLiteral("AT + REP")
                                                                    : QStringLiteral("Accidente Trabajo");
    if (s.contains(QLatin1String("Maternidad")))
        return s.contains(QLatin1String("Maternidad + REP")) ? QStringLiteral("Maternidad + REP")
                                                             : QStringLiteral("Maternidad");
    return s;
}

}  // namespace

void TMDNominas::ConstruyeTramos(int CodigoOperario, int AnoActual, int MesActual, const QString& TipoNomina)
{
    const QString c = QString::number(CodigoOperario), a = QString::number(AnoActual), m = QString::number(MesActual);
    // The payslip's condition; its type is bound.
    const QString nomina = QStringLiteral(" CodigoOperario = ") + c + QStringLiteral(" AND ") + QStringLiteral(" Ano = ") +
                           a + QStringLiteral(" AND ") + QStringLiteral(" Mes = ") + m + QStringLiteral(" AND ") +
                           QStringLiteral(" TipoNomina = ?");
    const QVariantList valorTipo = {TipoNomina};
    bd::Ejecutar(QStringLiteral("DELETE FROM LTRAMOS    WHERE CodigoOperario = ") + c + QStringLiteral(" AND ") +
                     QStringLiteral("         Ano = ") + a + QStringLiteral("  AND Mes = ") + m +
                     QStringLiteral("  AND TipoNomina = ?"),
                 valorTipo);

    const db::Result cabecera =
        bd::Filas(QStringLiteral("SELECT * FROM NOMINA WHERE CodigoOperario = ") + c + QStringLiteral(" AND Ano = ") + a +
                      QStringLiteral(" AND Mes = ") + m + QStringLiteral(" AND TipoNomina = ?") + QStringLiteral(" AND ") +
                      QStringLiteral("TipoCotizacion <> ") + ValorASQL(QStringLiteral("Autonomo")),
                  valorTipo);
    if (cabecera.rows.isEmpty())
        return;
    // The header's columns.
    const auto cabNum = [&cabecera](QStringView campo) { return Num(cabecera, 0, campo); };
    const TDateTime desde = Fecha(cabecera, 0, QStringLiteral("DesdeFecha"));
    const TDateTime hasta = Fecha(cabecera, 0, QStringLiteral("HastaFecha"));
    const bool finiquito = TipoNomina.left(9) == QLatin1String("Finiquito");
    const bool auxiliarOAtrasos = TipoNomina == QLatin1String("Auxiliar") || TipoNomina == QLatin1String("Atrasos");
    const bool soloEmpresa = Txt(cabecera, 0, QStringLiteral("CotExclusivamenteEmpresa")) == QLatin1String("SI");

    // The contract, its type and the employee of the payslip.
    double reduccion = 0, horasContrato = 0;
    TDateTime inicioContrato, finalContrato;
    if (ModuloDatos->AbrirEIniciarTablaOK(HContrato) &&
        HContrato->FindKey({CodigoOperario, int(cabNum(QStringLiteral("NumeroContrato")))})) {
        reduccion = Num(HContrato, QStringLiteral("PorcentajeReduccionJornad"));
        horasContrato = Num(HContrato, QStringLiteral("HorasMes"));
        inicioContrato = Fecha(HContrato, QStringLiteral("FechaInicioContrato"));
        finalContrato = Fecha(HContrato, QStringLiteral("FechaFinalContrato"));
    }
    const bool discontinuo =
        ModuloDatos->AbrirEIniciarTablaOK(Contrato) &&
        Contrato->FindKey({int(cabNum(QStringLiteral("CodigoContrato")))}) &&
        Txt(Contrato, QStringLiteral("FijoDiscontinuo")) == QLatin1String("SI");
    const QString tipoCotizacionPersonal =
        ModuloDatos->AbrirEIniciarTablaOK(Personal) && Personal->FindKey({CodigoOperario})
            ? Txt(Personal, QStringLiteral("TipoCotizacion"))
            : QString();
    const double w = reduccion == 0 ? 100 : 100 - reduccion;

    // One entry a day of the period, at work with the month's whole bases.
    std::vector<Dia> dias;
    for (double d = desde.value(); d <= hasta.value(); d += 1) {
        Dia x;
        x.Situacion = QStringLiteral("Alta");
        x.BaseCC = cabNum(QStringLiteral("BaseTarifa")) - cabNum(QStringLiteral("BaseBajaCC"));
        x.BaseAT = cabNum(QStringLiteral("BaseATEP")) - cabNum(QStringLiteral("BaseBajaAT"));
        x.Fecha = TDateTime(d);
        x.Horas = cabNum(QStringLiteral("HorasMes"));
        x.SoloEmpresa = soloEmpresa ? QStringLiteral("SI") : QStringLiteral("NO");
        dias.push_back(x);
    }
    if (dias.empty())
        return;
    const auto indice = [&](TDateTime f) { return int(f.value() - desde.value()); };
    double sumNRC_CC = 0, sumNRC_AT = 0;

    if (!finiquito) {
        // Leaves of the contract.
        QString s =
            QStringLiteral("SELECT B1.*, (SELECT TOP 1 T.TipoBaja FROM TSUBSDIO T WHERE T.Codigo = B1.CodigoBaja) AS "
                           "TipoBaja,        (CASE WHEN  (cast(B1.FechaBajaInicial as datetime) < 1)   THEN 0          "
                           "                     ELSE (SELECT SUM(CAST((B2.FechaFinal - B2.FechaInicio + 1) AS NUMERIC))  "
                           "                                   FROM BAJA B2                                     WHERE "
                           "B2.CodigoOperario = B1.CodigoOperario AND                                        "
                           "((B2.FechaInicio = B1.FechaBajaInicial) OR ((B2.FechaBajaInicial <> 0) AND (B2.FechaInicio < "
                           "B1.FechaInicio) AND (B2.FechaBajaInicial = B1.FechaBajaInicial)))                             "
                           "        ) END) AS TotalSubsidiado FROM BAJA B1 WHERE CodigoOperario = ") +
            c + QStringLiteral("  AND B1.FechaInicio >= ") + ValorASQL(VarFromDateTime(inicioContrato));
        if (finalContrato.value() != 0)
            s += QStringLiteral(" AND FechaInicio <= ") + ValorASQL(VarFromDateTime(finalContrato));
        const db::Result bajas = bd::Filas(s);
        for (int b = 0; b < bajas.rows.size(); ++b) {
            const QString tipo = Txt(bajas, b, u"TipoBaja");
            const QString codigo = Txt(bajas, b, u"CodigoBaja");
            const TDateTime inicio = Fecha(bajas, b, u"FechaInicio");
            const TDateTime final = Fecha(bajas, b, u"FechaFinal");
            const TDateTime inicial = Fecha(bajas, b, u"FechaBajaInicial");
            TDateTime primero = inicio;
            if (tipo == QLatin1String("Accidente Trabajo") &&
                !(inicial.value() != 0 && inicio.value() == inicioContrato.value() && discontinuo))
                primero = TDateTime(inicio.value() + 1);
            if (codigo.contains(QLatin1String("COVID19")))
                primero = inicio;
            if (inicio > hasta || (final.value() != 0 && final < desde))
                continue;
            const TDateTime ultimo = final.value() == 0 || final > hasta ? hasta : final;
            if (primero < desde)
                primero = desde;
            int cuenta = 0;
            if (tipo == QLatin1String("Enfermedad")) {
                if (inicial.value() > 0) {
                    cuenta = int(bd::Numero(QStringLiteral("SELECT SUM(CAST((FechaFinal + 1 - FechaInicio) AS INTEGER))  "
                                                           "FROM BAJA    WHERE CodigoOperario = ") +
                                            c + QStringLiteral("  AND ((FechaInicio = ") +
                                            ValorASQL(VarFromDateTime(inicial)) + QStringLiteral(") OR ") +
                                            QStringLiteral("       (FechaInicio <") + ValorASQL(VarFromDateTime(inicio)) +
                                            QStringLiteral(") AND ") + QStringLiteral("       (FechaBajaInicial = ") +
                                            ValorASQL(VarFromDateTime(inicial)) + QStringLiteral("))")));
                    if (inicio < desde)
                        cuenta += int(desde.value() - inicio.value());
                } else if (inicio <= desde) {
                    cuenta = int(desde.value() - inicio.value());
                }
            }
            const double n = cabNum(QStringLiteral("DiasILTEnfermedad")) +
                             cabNum(QStringLiteral("DiasILTAccidente")) +
                             cabNum(QStringLiteral("DiasILTMaternidad"));
            const auto cociente = [](double x, double y) { return y != 0 ? x / y : 0.0; };
            for (double f = primero.value(); f <= ultimo.value(); f += 1) {
                const int i = indice(TDateTime(f));
                if (i < 0 || i >= int(dias.size()))
                    continue;
                Dia& d = dias[size_t(i)];
                ++cuenta;
                if (tipo == QLatin1String("Enfermedad") && cuenta >= 16 && cuenta <= 20) {
                    d.Situacion = tipo + QStringLiteral(" T2");
                    d.Tramo = QStringLiteral("60");
                } else if (tipo == QLatin1String("Enfermedad") && cuenta >= 21) {
                    d.Situacion = tipo + QStringLiteral(" T3");
                    d.Tramo = QStringLiteral("75");
                } else if (tipo == QLatin1String("Accidente Trabajo")) {
                    d.Situacion = QStringLiteral("Accidente Trabajo");
                    d.Tramo = QStringLiteral("75");
                } else {
                    d.Situacion = tipo;
                    d.Tramo = QStringLiteral("NO");
                }
                const bool sinSubsidio = SinSubsidio(codigo);
                if (sinSubsidio)
                    d.Situacion = tipo + QStringLiteral(" T4");
                d.SoloEmpresa = QStringLiteral("NO");
                if (!auxiliarOAtrasos) {
                    if (tipo == QLatin1String("Mat.Parcial")) {
                        d.BaseCCParcial = Num(bajas, b, u"BaseReguladoraSS");
                        d.BaseATParcial = Num(bajas, b, u"BaseReguladoraAT");
                    } else {
                        d.BaseCC = Num(bajas, b, u"BaseReguladoraSS");
                        d.BaseAT = Num(bajas, b, u"BaseReguladoraAT");
                    }
                } else {
                    d.BaseCC = 0;
                    d.BaseCCParcial = 0;
                    const double bajaCC = cabNum(QStringLiteral("BaseBajaCC"));
                    const auto por = [&](const char* dias, const char* base) {
                        const double nd = cabNum(QString::fromLatin1(dias));
                        if (nd != 0) {
                            d.BaseCC = cociente(bajaCC, n);
                            d.BaseAT = cociente(cabNum(QString::fromLatin1(base)), nd);
                        }
                    };
                    if (tipo == QLatin1String("Enfermedad"))
                        por("DiasILTEnfermedad", "BaseILTEnfermedad");
                    else if (tipo == QLatin1String("Accidente Trabajo"))
                        por("DiasILTAccidente", "BaseILTAccidente");
                    else if (tipo == QLatin1String("Maternidad"))
                        por("DiasILTMaternidad", "BaseILTMaternidad");
                    else {
                        d.BaseCCParcial = cociente(cabNum(QStringLiteral("BaseILTMaternidadParcial")),
                                                   cabNum(QStringLiteral("DiasILTMaternidadParcial")));
                        d.BaseATParcial = d.BaseCCParcial;
                    }
                }
                d.InicioBaja = inicio;
                if (tipo == QLatin1String("Maternidad") && i > 0) {
                    const Dia& antes = dias[size_t(i - 1)];
                    if ((antes.Situacion == d.Situacion && antes.InicioBaja.value() != inicio.value()) ||
                        antes.Situacion == QLatin1String("Maternidad T2"))
                        d.Situacion = QStringLiteral("Maternidad T2");
                }
                if (tipo != QLatin1String("Mat.Parcial"))
                    d.Horas = 0;
                if (tipo == QLatin1String("Maternidad") || tipo == QLatin1String("Mat.Parcial"))
                    d.Tramo = QStringLiteral("NO");
                if (sinSubsidio) {
                    d.Tramo = QStringLiteral("NO");
                    d.SoloEmpresa = QStringLiteral("SI");
                }
                if (tipo == QLatin1String("Maternidad") || soloEmpresa)
                    d.SoloEmpresa = QStringLiteral("SI");
            }
        }

        // Situations of the employee's own calendar.
        const db::Result cal =
            bd::Filas(QStringLiteral("SELECT C.*, P.BaseRegulacionCC, P.BaseRegulacionAT FROM CALENOPE C   LEFT OUTER "
                                     "JOIN PERSONAL P ON C.CodigoOperario = P.CodigoOperario    WHERE     "
                                     "C.CodigoOperario = ") +
                      QString::number(ModuloDatos->CodigoOperarioCalendarios(CodigoOperario)) + QStringLiteral(" AND ") +
                      CondicionRangoSQL(QStringLiteral("C.Fecha"), DateToStr(desde), DateToStr(hasta),
                                        QStringLiteral("ftDateTime")));
        static const QStringList situaciones = {
            QStringLiteral("Regulacion Empleo"),      QStringLiteral("Regulacion Empleo Parcial"),
            QStringLiteral("No Retribuido Cotizable"), QStringLiteral("No Retribuido No Cotizable"),
            QStringLiteral("Huelga Parcial"),         QStringLiteral("Huelga Total"),
            QStringLiteral("Enfermedad + REP"),       QStringLiteral("Accidente Trabajo + REP"),
            QStringLiteral("Maternidad + REP"),       QStringLiteral("Mat.Parcial + REP")};
        const int cFecha = cal.columnIndex(u"Fecha"), cSituacion = cal.columnIndex(u"Situacion"),
                  cRegCC = cal.columnIndex(u"BaseRegulacionCC"), cRegAT = cal.columnIndex(u"BaseRegulacionAT");
        for (const auto& fila : cal.rows) {
            const QVariant fecha = fila.value(cFecha);
            const int i = indice(fecha.isNull() ? TDateTime() : DateOf(bd::FechaDe(fecha)));
            if (i < 0 || i >= int(dias.size()))
                continue;
            Dia& d = dias[size_t(i)];
            const QString sit = bd::TextoDe(fila.value(cSituacion));
            const double regCC = bd::NumeroDe(fila.value(cRegCC));
            const double regAT = bd::NumeroDe(fila.value(cRegAT));
            if (situaciones.contains(sit)) {
                QString sufijo;
                if (d.Situacion.contains(QLatin1String("T2")))
                    sufijo = QStringLiteral(" T2");
                else if (d.Situacion.contains(QLatin1String("T3")))
                    sufijo = QStringLiteral(" T3");
                else if (d.Situacion.contains(QLatin1String("T4")))
                    sufijo = QStringLiteral(" T4");
                d.Situacion = sit + sufijo;
            }
            if (sit == QLatin1String("Regulacion Empleo")) {
                d.BaseCC = regCC;
                d.BaseAT = regAT;
                d.SoloEmpresa = QStringLiteral("SI");
            } else if (sit == QLatin1String("Regulacion Empleo Parcial") || sit == QLatin1String("Enfermedad + REP") ||
                       sit == QLatin1String("Accidente Trabajo + REP") || sit == QLatin1String("Maternidad + REP")) {
                d.BaseCCParcial = regCC;
                d.BaseATParcial = regAT;
            } else if (sit == QLatin1String("Mat.Parcial + REP")) {
                d.BaseCC = d.BaseCCParcial;
                d.BaseAT = d.BaseATParcial;
                d.BaseCCParcial = regCC;
                d.BaseATParcial = regAT;
            } else if (sit == QLatin1String("No Retribuido Cotizable")) {
                const QString tipoCot = Txt(cabecera, 0, QStringLiteral("TipoCotizacion"));
                double minimo = Minimo(int(cabNum(QStringLiteral("GrupoCotizacion"))), tipoCot);
                if (tipoCot == QLatin1String("Mensual"))
                    minimo /= 30;
                d.BaseCC = minimo * w / 100;
                d.BaseAT = Txt(cabecera, 0, QStringLiteral("ClaveColectivo")) == QLatin1String("4230")
                               ? 0
                               : TopeMinimo(CodigoOperario, tipoCot, desde) / 30;
                sumNRC_CC += d.BaseCC;
                sumNRC_AT += d.BaseAT;
            } else if (sit == QLatin1String("No Retribuido No Cotizable") || sit == QLatin1String("Huelga Total")) {
                d.BaseCC = 0;
                d.BaseAT = 0;
            }
        }

        // Bonus tags.
        const db::Result bon = bd::Filas(QStringLiteral("SELECT * FROM LBONIFIC WHERE ") + nomina, valorTipo);
        for (int k = 0; k < bon.rows.size(); ++k) {
            const TDateTime ini = Fecha(bon, k, u"FechaInicio");
            if (ini > hasta)
                continue;
            const TDateTime fin0 = Fecha(bon, k, u"FechaFin");
            const TDateTime de = ini > desde ? ini : desde;
            const TDateTime a2 = fin0.value() == 0 || fin0 > hasta ? hasta : fin0;
            const QString tipoBono = Txt(bon, k, u"Tipo");
            for (double f = de.value(); f <= a2.value(); f += 1) {
                const int i = indice(TDateTime(f));
                if (i < 0 || i >= int(dias.size()))
                    continue;
                Dia& d = dias[size_t(i)];
                if (tipoBono == QLatin1String("07-Bonificacion Maternidad")) {
                    if (d.Situacion != QLatin1String("Maternidad T2"))
                        d.Situacion = QStringLiteral("Maternidad T3");
                } else if (tipoBono == QLatin1String("Exoneracion de Cuotas")) {
                    d.Situacion += QStringLiteral(" Exoneracion ") + FloatToStr(Num(bon, k, u"Porcentaje"));
                } else {
                    d.Situacion += QStringLiteral(" Bonificacion");
                }
            }
        }
    }

    // The segments: a new one at every change of situation.
    if (!LTramos->Active())
        ModuloDatos->AbrirEIniciarTablaOK(LTramos);
    const auto grabar = [&](size_t primero, size_t ultimo) {
        const Dia& d = dias[primero];
        int linea = 0;
        try {
            LTramos->Append();
            LTramos->FieldByName(QStringLiteral("CodigoOperario"))->SetAsInteger(CodigoOperario);
            LTramos->FieldByName(QStringLiteral("Ano"))->SetAsInteger(AnoActual);
            LTramos->FieldByName(QStringLiteral("Mes"))->SetAsInteger(MesActual);
            LTramos->FieldByName(QStringLiteral("TipoNomina"))->SetAsString(TipoNomina);
            linea = ModuloDatos->ContadorLinea(LTramos, 1);
            LTramos->FieldByName(QStringLiteral("Linea"))->SetAsInteger(linea);
            const QString tipo = TipoTramo(d.Situacion);
            LTramos->FieldByName(QStringLiteral("Tipo"))->SetAsString(tipo);
            LTramos->FieldByName(QStringLiteral("FechaInicio"))->SetAsDateTime(d.Fecha);
            LTramos->FieldByName(QStringLiteral("FechaFin"))->SetAsDateTime(dias[ultimo].Fecha);
            LTramos->FieldByName(QStringLiteral("ImporteBaseCC"))->SetAsFloat(d.BaseCC);
            LTramos->FieldByName(QStringLiteral("ImporteBaseAT"))->SetAsFloat(d.BaseAT);
            LTramos->FieldByName(QStringLiteral("ImporteBaseCCParcial"))->SetAsFloat(d.BaseCCParcial);
            LTramos->FieldByName(QStringLiteral("ImporteBaseATParcial"))->SetAsFloat(d.BaseATParcial);
            LTramos->FieldByName(QStringLiteral("FechaBaja"))->SetAsDateTime(d.InicioBaja);
            LTramos->FieldByName(QStringLiteral("TramoSubsidiado"))->SetAsString(d.Tramo);
            LTramos->FieldByName(QStringLiteral("CotExclusivamenteEmpresa"))->SetAsString(d.SoloEmpresa);
            LTramos->FieldByName(QStringLiteral("Horas"))
                ->SetAsFloat(tipo == QLatin1String("Alta") || tipo == QLatin1String("Mat.Parcial") ? d.Horas : 0);
            LTramos->Post();
        } catch (const std::exception&) {
            MensajeAdvertencia(QStringLiteral("No se ha podido generar el Tramo Op: ") + c + QStringLiteral(" Año: ") + a +
                               QStringLiteral(" Mes: ") + m + QStringLiteral(" Tipo Nomina: ") + TipoNomina +
                               QStringLiteral(" Linea: ") + QString::number(linea));
            try {
                LTramos->Cancel();
            } catch (const std::exception&) {
            }
        }
    };
    size_t inicio = 0;
    for (size_t i = 1; i <= dias.size(); ++i) {
        if (i == dias.size() || dias[i].Situacion != dias[i - 1].Situacion) {
            grabar(inicio, i - 1);
            inicio = i;
        }
    }

    bd::Ejecutar(
        QStringLiteral("UPDATE LTRAMOS SET DiasDeCotizacion = CAST((FechaFin - FechaInicio) AS INTEGER) + 1   WHERE ") +
            nomina,
        valorTipo);
    const QString condicion = QStringLiteral(" WHERE CodigoOperario = ") + c + QStringLiteral(" AND Ano = ") + a +
                              QStringLiteral(" AND Mes = ") + m + QStringLiteral(" AND TipoNomina = ?");

    // Thirty-day months for monthly contributors.
    if (!finiquito && tipoCotizacionPersonal == QLatin1String("Mensual")) {
        QString tipos;
        QVariantList valoresTipos;
        if (TipoNomina == QLatin1String("Atrasos") || TipoNomina == QLatin1String("Auxiliar")) {
            tipos = QStringLiteral(" AND TipoNomina = ?");
            valoresTipos = valorTipo;
        } else {
            tipos = QStringLiteral(" AND TipoNomina NOT IN (") + Lista({"Extra", "Atrasos", "Auxiliar"}) +
                    QStringLiteral(") AND TipoNomina NOT LIKE ") + ValorASQL(QStringLiteral("Finiquito%"));
        }
        const double total = bd::Numero(QStringLiteral("SELECT SUM(DiasDeCotizacion) FROM LTRAMOS WHERE CodigoOperario = ") +
                                            c + QStringLiteral(" AND Ano = ") + a + QStringLiteral(" AND Mes = ") + m + tipos,
                                        valoresTipos);
        int l = 0, dCorr = 0;
        if (MesActual == 2) {
            l = EsAnoBisiesto(AnoActual) ? 29 : 28;
            dCorr = EsAnoBisiesto(AnoActual) ? 1 : 2;
        } else if (DaysInAMonth(AnoActual, MesActual) == 31) {
            l = 31;
            dCorr = total == 31 ? -1 : 0;
        }
        if (total >= l) {
            // The " AND " before the type conditions keeps the statement valid.
            const QString ultima =
                bd::Texto(QStringLiteral("SELECT TOP 1 TipoNomina FROM NOMINA  WHERE  CodigoOperario = ") + c +
                          QStringLiteral(" AND Ano = ") + a + QStringLiteral(" AND Mes = ") + m + QStringLiteral(" AND ") +
                          QStringLiteral(" TipoNomina NOT IN (") + Lista({"Extra", "Atrasos", "Auxiliar"}) +
                          QStringLiteral(") ") + QStringLiteral(" AND ") + QStringLiteral(" TipoNomina NOT LIKE ") +
                          ValorASQL(QStringLiteral("Finiquito%")) + QStringLiteral(" ORDER BY TipoNomina Desc "));
            const auto diasDe = [&](const QString& lista) {
                return bd::Numero(QStringLiteral("SELECT SUM(DiasDeCotizacion) FROM LTRAMOS WHERE CodigoOperario = ") + c +
                                      QStringLiteral(" AND Ano = ") + a + QStringLiteral(" AND Mes = ") + m +
                                      QStringLiteral(" AND TipoNomina = ?") + QStringLiteral(" AND Tipo IN (") + lista +
                                      QStringLiteral(")"),
                                  {ultima});
            };
            double baja, regulacion;
            if (reduccion == 0 && !discontinuo) {
                baja = diasDe(Lista({"Regulacion Empleo", "Regulacion Empleo Parcial", "Enfermedad", "Accidente Trabajo",
                                     "Maternidad", "Mat.Parcial"}));
                regulacion = 0;
            } else {
                regulacion = diasDe(Lista({"Regulacion Empleo", "Regulacion Empleo Parcial", "Mat.Parcial"}));
                baja = diasDe(Lista({"Enfermedad", "Accidente Trabajo", "Maternidad"}));
                if (baja != 0)
                    dCorr = 0;
            }
            QString tiposTramo;
            bool corregir = true;
            if (baja != 0 || regulacion != 0) {
                tiposTramo = Lista({"Regulacion Empleo", "Regulacion Empleo Parcial", "Enfermedad", "Accidente Trabajo",
                                    "Maternidad", "Mat.Parcial"});
                corregir = !(reduccion != 0 && discontinuo);
            } else {
                tiposTramo = Lista({"Alta", "Regulacion Empleo Parcial"});
            }
            if (corregir && dCorr != 0) {
                const QVariant linea = bd::Valor(QStringLiteral("SELECT TOP 1 Linea FROM LTRAMOS") + condicion +
                                                     QStringLiteral(" AND Tipo IN (") + tiposTramo +
                                                     QStringLiteral(") ORDER BY FechaInicio DESC"),
                                                 valorTipo);
                if (!linea.isNull())
                    bd::Ejecutar(QStringLiteral("UPDATE LTRAMOS SET DiasDeCotizacion = DiasDeCotizacion + ") +
                                     QString::number(dCorr) + condicion + QStringLiteral(" AND Linea = ") +
                                     QString::number(bd::EnteroDe(linea)),
                                 valorTipo);
            }
        }
    }

    // Unpaid contributable days come out of the days at work.
    const double n2 = bd::Numero(QStringLiteral("SELECT SUM(DiasDeCotizacion) FROM LTRAMOS") + condicion +
                                     QStringLiteral(" AND Tipo IN (") +
                                     Lista({"Alta", "Huelga Parcial", "Regulacion Empleo Parcial"}) + QStringLiteral(")"),
                                 valorTipo);
    if (n2 != 0)
        bd::Ejecutar(QStringLiteral("UPDATE LTRAMOS SET ImporteBaseCC = (ImporteBaseCC - ") + SQLNum(sumNRC_CC) +
                         QStringLiteral(") / ") + SQLNum(n2) +
                         QStringLiteral(" * DiasDeCotizacion, ImporteBaseAT = (ImporteBaseAT - ") + SQLNum(sumNRC_AT) +
                         QStringLiteral(") / ") + SQLNum(n2) + QStringLiteral(" * DiasDeCotizacion") + condicion +
                         QStringLiteral(" AND Tipo IN (") +
                         Lista({"Alta", "Huelga Parcial", "Regulacion Empleo Parcial"}) + QStringLiteral(")"),
                     valorTipo);

    // Per-day bases to amounts, capped by the maximum accident base.
    if (!finiquito) {
        const QString max = SQLNum(RedondeoNomina(TopeMaximo(CodigoOperario, QStringLiteral("Mensual"),
                                                             EncodeDate(AnoActual, MesActual, 1))));
        QStringList sets;
        for (const char* b : {"ImporteBaseCC", "ImporteBaseAT", "ImporteBaseCCParcial", "ImporteBaseATParcial"}) {
            const QString base = QString::fromLatin1(b);
            sets << base + QStringLiteral(" = CASE WHEN (") + base + QStringLiteral(" * DiasDecotizacion) < ") + max +
                        QStringLiteral(" THEN ") + base + QStringLiteral(" * DiasDeCotizacion ELSE ") + max +
                        QStringLiteral(" END");
        }
        bd::Ejecutar(QStringLiteral("UPDATE LTRAMOS SET ") + sets.join(QStringLiteral(", ")) + condicion +
                         QStringLiteral(" AND Tipo IN (") +
                         Lista({"No Retribuido Cotizable", "Huelga Total", "Enfermedad", "Accidente Trabajo",
                                "Maternidad", "Enfermedad + REP", "AT + REP ", "Maternidad + REP", "Mat.Parcial + REP",
                                "Regulacion Empleo"}) +
                         QStringLiteral(")"),
                     valorTipo);
    }
    bd::Ejecutar(QStringLiteral("UPDATE LTRAMOS SET ImporteBaseCCParcial = ImporteBaseCCParcial * DiasDeCotizacion, "
                                "ImporteBaseATParcial = ImporteBaseATParcial * DiasDeCotizacion") +
                     condicion + QStringLiteral(" AND Tipo IN (") +
                     Lista({"Mat.Parcial", "Huelga Parcial", "Regulacion Empleo Parcial"}) + QStringLiteral(")"),
                 valorTipo);

    // Hours of the days at work.
    const double horasMes = cabNum(QStringLiteral("HorasMes"));
    const double alta = cabNum(QStringLiteral("DiasDeAlta"));
    const double noRetribuidos = cabNum(QStringLiteral("DiasNoRetribuidos"));
    const double diasHoras = horasMes != horasContrato
                                 ? alta - noRetribuidos
                                 : alta + cabNum(QStringLiteral("DiasILTEnfermedad")) +
                                       cabNum(QStringLiteral("DiasILTAccidente")) +
                                       cabNum(QStringLiteral("DiasILTMaternidad")) - noRetribuidos;
    if (diasHoras != 0)
        bd::Ejecutar(QStringLiteral("UPDATE LTRAMOS SET Horas = (") + SQLNum(horasMes) + QStringLiteral(" / ") +
                         SQLNum(diasHoras) + QStringLiteral(") * DiasDeCotizacion") + condicion +
                         QStringLiteral(" AND Tipo IN (") + Lista({"Alta", "Regulacion Empleo Parcial", "Mat.Parcial"}) +
                         QStringLiteral(")"),
                     valorTipo);
}

double TMDNominas::AgregaPorcentajesBaja(int CodigoOperario, int DesdeAno, int DesdeMes, int HastaAno, int HastaMes,
                                         double ImporteProrrataDiaria)
{
    const db::Result q =
        bd::Filas(QStringLiteral("SELECT * FROM LNOMINA WHERE CodigoOperario = ") + QString::number(CodigoOperario) +
                  QStringLiteral(" AND ") +
                  CondicionRangoSQL(QStringLiteral("Ano"), QString::number(DesdeAno), QString::number(HastaAno),
                                    QStringLiteral("ftInteger")) +
                  QStringLiteral(" AND ") +
                  CondicionRangoSQL(QStringLiteral("Mes"), QString::number(DesdeMes), QString::number(HastaMes),
                                    QStringLiteral("ftInteger")) +
                  QStringLiteral(" AND ") +
                  CondicionRangoSQL(QStringLiteral("TipoNomina"), QStringLiteral("1"), QStringLiteral("9"),
                                    QStringLiteral("ftString")));
    double suma = 0;
    for (int i = 0; i < q.rows.size(); ++i) {
        if (Txt(q, i, u"TipoNomina") == QLatin1String("Atrasos"))
            continue;
        const int concepto = int(Num(q, i, u"NumeroConcepto"));
        if (concepto != 101 && concepto != 102 && concepto != 104 && concepto != 105)
            continue;
        suma += RedondearDecimales(ImporteProrrataDiaria * (100 - Num(q, i, u"Porcentaje")) / 100 * Num(q, i, u"Cantidad"),
                                   2);
    }
    return suma;
}
