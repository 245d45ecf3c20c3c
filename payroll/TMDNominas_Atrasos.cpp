// Arrears payslips: the footer of a month's back pay, computed in full over
// an auxiliary payslip that joins the month's paid lines and the arrears
// lines, or abridged from the arrears lines alone; the bases of such a
// payslip and the regulatory bases of a leave read from the auxiliary
// payslip of the month before it.
#include "payroll/NominasSql.h"
#include "payroll/TMDNominas.h"

#include "components/QZLTable.h"
#include "components/Transaccion.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/helpers/Fechas.h"
#include "genew/helpers/Textos.h"
#include "genew/framework/Mensajes.h"

#include <algorithm>
#include <cmath>
#include <vector>

using namespace nominas;

namespace {

// The same words also stand as literals inside several statements below ('Atrasos', 'Auxiliar'),
// so a change here must be made in those SQL texts too.
const QString kAtrasos = QStringLiteral("Atrasos");
const QString kAuxiliar = QStringLiteral("Auxiliar");

// One row of a table as read, its columns in the table's order; written back
// by a statement of its own.
struct Fila {
    // The three lists run in parallel: position i holds the name, value and kind of one column.
    // Only De fills them, so a change to one list must be made to all three or values would be
    // written under the wrong column.
    QStringList nombres;
    QList<QVariant> valores;
    QList<TFieldType> tipos;

    // The kind comes first from the column's SQL type, because that is what decides later how
    // Literal writes the value; it is not changed when set replaces the value.
    static Fila De(const db::Result& r, int fila)
    {
        Fila f;
        for (int c = 0; c < r.columns.size(); ++c) {
            const db::Column& columna = r.columns[c];
            const QVariant v = r.rows[fila].value(c);
            TFieldType tipo = FieldTypeOfSqlType(columna.typeName, columna.size, columna.identity);
            // A column the answer does not describe takes the kind of its value.
            if (tipo == ftVariant) {
                switch (v.typeId()) {
                case QMetaType::Int:
                case QMetaType::LongLong:
                    tipo = ftInteger;
                    break;
                case QMetaType::Double:
                    tipo = ftFloat;
                    break;
                case QMetaType::QDateTime:
                    tipo = ftDateTime;
                    break;
                default:
                    tipo = ftString;
                }
            }
            f.nombres << columna.name;
            f.tipos << tipo;
            f.valores << v;
        }
        return f;
    }
    // Gives -1 for a column the row does not have. The comparison is case-sensitive, so a name
    // must be spelled here just as the answer spells it.
    int indice(const QString& n) const { return int(nombres.indexOf(n)); }
    // A missing column and a null both read as 0, and a date reads as its day number. That is why
    // the steps below can test a leave date with "!= 0" to know whether the line has one.
    double num(const QString& n) const
    {
        const int i = indice(n);
        if (i < 0 || valores[i].isNull())
            return 0;
        if (VarIsDateTime(valores[i]))
            return VarToDateTime(valores[i]).value();
        return valores[i].toDouble();
    }
    QString txt(const QString& n) const
    {
        const int i = indice(n);
        return i < 0 ? QString() : valores[i].toString();
    }
    // A name the row lacks is ignored without notice, so a misspelled column loses its value
    // instead of raising an error.
    void set(const QString& n, const QVariant& v)
    {
        const int i = indice(n);
        if (i >= 0)
            valores[i] = v;
    }
    // Since num reads null as 0, adding to a null column leaves a number in it: null plus 25 is
    // stored as 25. Accumulators must still be zeroed first, or the figures of an earlier run
    // would stay in the sum.
    void add(const QString& n, double v) { set(n, num(n) + v); }
    void cero(const QStringList& ns)
    {
        for (const QString& n : ns)
            set(n, 0.0);
    }
};

// A column's value in a statement: numbers and dates written as the
// statements write them (a stored number is rounded as written), a text
// bound as the statement's next value.
QString Literal(const QVariant& v, TFieldType tipo, QVariantList& valores)
{
    // Null is settled before the kind is looked at, since the conversions below would turn it into
    // 0, a date or an empty text.
    if (v.isNull())
        return QStringLiteral("NULL");
    switch (tipo) {
    case ftDate:
    case ftDateTime:
    case ftTime:
        // A date column may hold a plain number, because num hands dates out as day numbers; such
        // a number is turned back into a date before it is written.
        return ValorASQL(VarIsDateTime(v) ? v : VarFromDateTime(TDateTime(v.toDouble())));
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftLargeint:
    case ftAutoInc:
        return QString::number(v.toLongLong());
    case ftFloat:
    case ftCurrency:
    case ftBCD:
        // Fixed notation with 8 decimals keeps exponents out of the statement and drops binary
        // noise: 0.1 + 0.2 is written as 0.30000000.
        return QString::number(RedondearDecimales(v.toDouble(), 8), 'f', 8);
    default:
        // The value is appended at the same moment as its "?" is returned, so the list keeps the
        // order of the placeholders. Callers must therefore put the literals in the statement in
        // the order they asked for them.
        valores << v.toString();
        return QStringLiteral("?");
    }
}

// Writes each column the row was read with, not just the changed ones. A copied row must have its
// key columns altered before it comes here, as the copying steps do with TipoNomina and Linea.
void Insertar(const QString& tabla, const Fila& f)
{
    QStringList literales;
    QVariantList valores;
    for (int i = 0; i < f.nombres.size(); ++i)
        literales << Literal(f.valores[i], f.tipos[i], valores);
    bd::Ejecutar(QStringLiteral("INSERT INTO ") + tabla + QStringLiteral(" (") + f.nombres.join(QStringLiteral(", ")) +
                     QStringLiteral(") VALUES (") + literales.join(QStringLiteral(", ")) + QStringLiteral(")"),
                 valores);
}

// Writes the named columns of a payslip header.
void Actualizar(const Fila& f, const QStringList& columnas)
{
    QStringList asignaciones;
    QVariantList valores;
    QStringList unicas = columnas;
    // Callers join lists that share names, such as the copied and the subtracted columns of an
    // arrears header, and an UPDATE may assign a column only once.
    unicas.removeDuplicates();
    for (const QString& c : unicas) {
        const int i = f.indice(c);
        // Columns absent from the row are passed over, so one list of names can serve rows that do
        // not have them all.
        if (i >= 0)
            asignaciones << c + QStringLiteral(" = ") + Literal(f.valores[i], f.tipos[i], valores);
    }
    // The payslip type belongs to the WHERE clause, which follows the assignments, so it has to be
    // the last bound value. The key is taken from the row itself: its TipoNomina decides whether
    // the arrears or the auxiliary header is written.
    valores << f.txt(QStringLiteral("TipoNomina"));
    bd::Ejecutar(QStringLiteral("UPDATE NOMINA SET ") + asignaciones.join(QStringLiteral(", ")) + QStringLiteral(" WHERE ") +
                     ClaveNomina(int(f.num(QStringLiteral("CodigoOperario"))), int(f.num(QStringLiteral("Ano"))),
                                 int(f.num(QStringLiteral("Mes")))),
                 valores);
}

// Stores only Precio and Importe; other changes made to the row in memory do not reach the table.
// Both go through num, so a null is written as 0, and as numbers they bind nothing, which leaves
// the type as the one bound value.
void ActualizarLinea(const Fila& l)
{
    QVariantList valores;
    const QString precio = Literal(l.num(QStringLiteral("Precio")), ftFloat, valores);
    const QString importe = Literal(l.num(QStringLiteral("Importe")), ftFloat, valores);
    bd::Ejecutar(QStringLiteral("UPDATE LNOMINA SET Precio = ") + precio + QStringLiteral(", Importe = ") + importe +
                     QStringLiteral(" WHERE ") +
                     ClaveNomina(int(l.num(QStringLiteral("CodigoOperario"))), int(l.num(QStringLiteral("Ano"))),
                                 int(l.num(QStringLiteral("Mes")))) +
                     QStringLiteral("  AND Linea = ") + QString::number(int(l.num(QStringLiteral("Linea")))),
                 {l.txt(QStringLiteral("TipoNomina"))});
}

// The whole answer is read into memory before it is returned, so a caller can insert into or
// update the same table while it walks the rows.
std::vector<Fila> Filas(const QString& sentencia, const QVariantList& valores = {})
{
    const db::Result q = bd::Filas(sentencia, valores);
    std::vector<Fila> r;
    r.reserve(size_t(q.rows.size()));
    for (int i = 0; i < q.rows.size(); ++i)
        r.push_back(Fila::De(q, i));
    return r;
}

QStringList Columnas(std::initializer_list<const char*> l)
{
    QStringList r;
    for (const char* c : l)
        r << QString::fromLatin1(c);
    return r;
}

// Numbers run from desde to 5, both included: Prorratas(false, 2) gives ProrrataPagaManual2 to
// ProrrataPagaManual5, which lets a caller treat the first one apart.
QStringList Prorratas(bool automaticas, int desde)
{
    QStringList r;
    for (int i = desde; i <= 5; ++i)
        r << (automaticas ? QStringLiteral("ProrrataPagaAutomatica") : QStringLiteral("ProrrataPagaManual")) +
                 QString::number(i);
    return r;
}

// What a line adds to the header by its flags.
void SumarPorIndicadores(Fila& cab, const Fila& linea)
{
    // One amount may enter several bases. A line of 100 with IntervieneSS and IntervieneIRPF "SI"
    // and IntervieneAT "HEE" adds 100 to each of RemuneracionTotal, BaseIRPF, BaseATEP and
    // BaseHEE. The line must already carry its final Importe when it comes here, because nothing
    // corrects the header afterwards.
    const double importe = linea.num(QStringLiteral("Importe"));
    const QString at = linea.txt(QStringLiteral("IntervieneAT"));
    if (linea.txt(QStringLiteral("IntervieneSS")) == QLatin1String("SI"))
        cab.add(QStringLiteral("RemuneracionTotal"), importe);
    if (linea.txt(QStringLiteral("IntervieneIRPF")) == QLatin1String("SI"))
        cab.add(QStringLiteral("BaseIRPF"), importe);
    if (linea.txt(QStringLiteral("RetribucionEspecie")) == QLatin1String("SI"))
        cab.add(QStringLiteral("BaseEspecie"), importe);
    if (at == QLatin1String("SI") || at == QLatin1String("HEE") || at == QLatin1String("HENE"))
        cab.add(QStringLiteral("BaseATEP"), importe);
    if (at == QLatin1String("HEE"))
        cab.add(QStringLiteral("BaseHEE"), importe);
    if (at == QLatin1String("HENE"))
        cab.add(QStringLiteral("BaseHENE"), importe);
}

// tipoCondicion enters the statement as it is written. When it holds a "?" the caller must bind
// the type; with a literal type nothing is bound.
QString SelectNomina(int c, int a, int m, const QString& tipoCondicion)
{
    return QStringLiteral("SELECT * FROM NOMINA WHERE CodigoOperario = ") + ValorASQL(c) + QStringLiteral(" AND Ano = ") +
           QString::number(a) + QStringLiteral(" AND Mes = ") + QString::number(m) + QStringLiteral(" AND ") +
           tipoCondicion + QStringLiteral(" ORDER BY CodigoOperario, Ano, Mes, TipoNomina");
}

// The lines of a payslip; its type is bound.
std::vector<Fila> Lineas(int c, int a, int m, const QString& tipo, const QString& mas = QString())
{
    // The extra condition goes in ahead of the ORDER BY, so it has to begin with its own " AND".
    // Ordering by Linea matters to the steps that carry a base or a leave date from one line to
    // the next.
    return Filas(QStringLiteral("SELECT * FROM LNOMINA WHERE CodigoOperario = ") + ValorASQL(c) +
                     QStringLiteral(" AND Ano = ") + QString::number(a) + QStringLiteral(" AND Mes = ") +
                     QString::number(m) + QStringLiteral(" AND TipoNomina = ?") + mas +
                     QStringLiteral(" ORDER BY CodigoOperario, Ano, Mes, TipoNomina, Linea"),
                 {tipo});
}

bool EntreConceptos(int c, int desde, int hasta) { return c >= desde && c <= hasta; }

// A table left in edit by an interrupted computation would carry its
// half-done row into the next one.
void Cancelar(const QList<QObject*>& componentes)
{
    for (QObject* o : componentes)
        if (auto* t = qobject_cast<TQZLTable*>(o)) {
            // Each table has its own try, so one that cannot be cancelled or refreshed does not
            // keep the rest from being put in order, nor hide the message the caller is about to
            // show.
            try {
                if (t->State() == dsEdit || t->State() == dsInsert)
                    t->Cancel();
                // The computations write with direct statements, past the open tables, so these
                // are read again to show what the database really holds after the rollback.
                if (t->Active())
                    t->Refresh();
            } catch (const std::exception&) {
            }
        }
}

}  // namespace

// ---------------------------------------------------------- bases

void TMDNominas::CalcularBasesAtrasos(int CodigoOperario, int AnoActual, int MesActual, const QString& TipoNomina)
{
    auto filas = Filas(SelectNomina(CodigoOperario, AnoActual, MesActual, QStringLiteral("TipoNomina = ?")), {TipoNomina});
    // Without the payslip there is nothing to derive: a new empty header
    // would only be refused.
    if (filas.empty())
        return;
    Fila& n = filas.front();
    BuscaBasesYTipos(Base, AnoActual, MesActual);
    // Reads the row at the moment of the call, so each base below sees the ones set before it. The
    // order of the assignments is therefore part of the computation.
    const auto v = [&](const char* c) { return n.num(QString::fromLatin1(c)); };
    n.set(QStringLiteral("BaseTotalCotizacion"), v("RemuneracionTotal") + v("ProrrataPE"));
    // With RemuneracionTotal 1000, ProrrataPE 200, sickness base 300, maternity base 100 and
    // BaseHEE 50, BaseTotalCotizacion is 1200 and BaseATNormalizada 1600; BaseTarifa is 1600 too
    // and BaseATEP 1650.
    n.set(QStringLiteral("BaseATNormalizada"),
          v("BaseTotalCotizacion") + v("BaseILTEnfermedad") + v("BaseILTAccidente") + v("BaseILTMaternidad"));
    n.set(QStringLiteral("BaseTarifa"), v("BaseATNormalizada"));
    n.set(QStringLiteral("BaseATEP"), v("BaseATNormalizada") + v("BaseHEE") + v("BaseHENE"));
    // The two Operario bases leave the maternity base out. With the same figures
    // BaseTarifaOperario is 1500 and BaseATEPOperario 1550.
    n.set(QStringLiteral("BaseTarifaOperario"), v("BaseTotalCotizacion") + v("BaseILTEnfermedad") + v("BaseILTAccidente"));
    n.set(QStringLiteral("BaseATEPOperario"),
          v("BaseTotalCotizacion") + v("BaseHEE") + v("BaseHENE") + v("BaseILTEnfermedad") + v("BaseILTAccidente"));
    Actualizar(n, Columnas({"BaseTotalCotizacion", "BaseATNormalizada", "BaseTarifa", "BaseATEP", "BaseTarifaOperario",
                            "BaseATEPOperario"}));
}

void TMDNominas::CalcularBasesAtrasosAbreviado(int CodigoOperario, int AnoActual, int MesActual,
                                               const QString& TipoNomina)
{
    // The abridged payslip derives its bases by the same sums, so a change to the full method
    // reaches both.
    CalcularBasesAtrasos(CodigoOperario, AnoActual, MesActual, TipoNomina);
}

// --------------------------------------------- regulatory bases in arrears

static TDateTime MesAnteriorDe(TDateTime Fecha)
{
    // Only the month counts, so any day of it gives the first day of the month before: 17 March
    // gives 1 February, and a January date gives 1 December of the year before.
    const int a = AnoDeFecha(Fecha), m = MesDeFecha(Fecha);
    return m == 1 ? EncodeDate(a - 1, 12, 1) : EncodeDate(a, m - 1, 1);
}

// Daily base for a leave: the bases of the previous month's auxiliary payslip divided by its days.
// Without that payslip, the base stored with the latest leave begun on or before FechaInicio is
// used.
double TMDNominas::BuscaBaseReguladoraSSAtrasos(int CodigoOperario, TDateTime FechaInicio)
{
    const TDateTime anterior = MesAnteriorDe(FechaInicio);
    // The outer join keeps the payslip when no contract matches it; an inner join would drop the
    // row and send the search to the leave table instead.
    const db::Result q = bd::Filas(
        QStringLiteral("SELECT N.DiasDeAlta, N.DiasILTEnfermedad, N.DiasILTAccidente, N.DiasILTMaternidad, "
                       "N.DiasRegulacion, N.BaseTarifa, N.BaseRegulacionCC,  H.CodigoContrato, "
                       "H.PorcentajeReduccionJornad FROM NOMINA N LEFT OUTER JOIN HCONTRAT H  ON (N.CodigoOperario = "
                       "H.CodigoOperario) AND (N.CodigoContrato = H.CodigoContrato) WHERE    (N.CodigoOperario = ") +
            ValorASQL(CodigoOperario) + QStringLiteral(") AND     (N.Ano = ") + ValorASQL(AnoDeFecha(anterior)) +
            QStringLiteral(") AND     (N.Mes = ") + ValorASQL(MesDeFecha(anterior)) +
            QStringLiteral(") AND     (N.TipoNomina = 'Auxiliar')"));
    if (!q.rows.isEmpty()) {
        const auto v = [&](const char* c) { return Campo(q, 0, QString::fromLatin1(c)); };
        // Regulation days are left out of the divisor for a contract with reduced hours. With
        // bases adding up to 1920, 30 registered days and 2 regulation days, the result is 1920 /
        // 30 = 64 with a reduction and 1920 / 32 = 60 without.
        const bool reducida = v("CodigoContrato") != 0 && v("PorcentajeReduccionJornad") != 0 && v("DiasRegulacion") != 0;
        const double dias = v("DiasDeAlta") + v("DiasILTEnfermedad") + v("DiasILTAccidente") + v("DiasILTMaternidad") +
                            (reducida ? 0 : v("DiasRegulacion"));
        // A payslip that exists but has no days gives 0; it does not fall back to the stored leave
        // base.
        return dias == 0 ? 0 : RedondeoNomina((v("BaseTarifa") + v("BaseRegulacionCC")) / dias);
    }
    // Ordering by start date downwards and taking one row picks the most recent leave that had
    // already begun on the date asked for.
    return bd::Numero(QStringLiteral("SELECT TOP 1 BaseReguladoraSS FROM BAJA WHERE (CodigoOperario = ") +
                      ValorASQL(CodigoOperario) + QStringLiteral(") AND     (FechaInicio <= ") + FechaSQL(FechaInicio) +
                      QStringLiteral(")  ORDER BY FechaInicio DESC"));
}

// The counterpart for the AT base, read through the table components instead of a statement. It
// moves Nomina, and may move HContrato and Contrato, so a caller must not count on their current
// rows afterwards.
double TMDNominas::BuscaBaseReguladoraATAtrasos(int CodigoOperario, TDateTime FechaInicio)
{
    if (!ModuloDatos->AbrirEIniciarTablaOK(Nomina))
        return 0;
    const TDateTime anterior = MesAnteriorDe(FechaInicio);
    const QString indice = QStringLiteral("CodigoOperario;Ano;Mes;TipoNomina");
    // FindKey matches its values against the index fields in order, so the index must be these
    // four columns, and a range left by an earlier step could hide the payslip being sought.
    Nomina->SetIndexFieldNames(indice);
    Nomina->CancelRange();
    double r = 0;
    if (Nomina->FindKey({CodigoOperario, AnoDeFecha(anterior), MesDeFecha(anterior), kAuxiliar})) {
        const auto v = [&](const char* c) { return Campo(Nomina, QString::fromLatin1(c)); };
        bool reducida = false;
        // The conditions run from left to right: the contract is looked for only if its table
        // opened, and its fields are read below only when this search has left the table on the
        // right row.
        if (ModuloDatos->AbrirEIniciarTablaOK(HContrato) &&
            HContrato->FindKey({CodigoOperario, int(v("NumeroContrato"))}) && v("DiasRegulacion") != 0) {
            // The contract type is the payslip's, not whatever an earlier
            // step left the contract table on.
            bool fijoDiscontinuo = false;
            if (ModuloDatos->AbrirEIniciarTablaOK(Contrato) && Contrato->FindKey({int(v("CodigoContrato"))}))
                fijoDiscontinuo = Texto(Contrato, QStringLiteral("FijoDiscontinuo")) == QLatin1String("SI");
            // Here a contract whose type is FijoDiscontinuo leaves the regulation days out as
            // well, which the other look-up does not consider.
            reducida = Campo(HContrato, QStringLiteral("PorcentajeReduccionJornad")) != 0 || fijoDiscontinuo;
        }
        // Only the registered and the sickness days are cut to whole days; the other two kinds and
        // the regulation days enter with their decimals.
        const double dias = std::trunc(v("DiasDeAlta")) + std::trunc(v("DiasILTEnfermedad")) + v("DiasILTAccidente") +
                            v("DiasILTMaternidad") + (reducida ? 0 : v("DiasRegulacion"));
        const double base = v("BaseATNormalizada") + v("BaseRegulacionAT");
        // The average is added after the daily base has been rounded, and only when there are days
        // to divide by; otherwise the result stays 0 and the average is not asked for.
        if (dias != 0)
            r = RedondeoNomina(base / dias) + MediaHE12MesesAnteriores(CodigoOperario, FechaInicio);
    } else {
        r = bd::Numero(QStringLiteral("SELECT TOP 1 BaseReguladoraAT FROM BAJA WHERE (CodigoOperario = ") +
                       ValorASQL(CodigoOperario) + QStringLiteral(") AND     (FechaInicio <= ") + FechaSQL(FechaInicio) +
                       QStringLiteral(")  ORDER BY FechaInicio DESC"));
    }
    // Nomina is left on this index and without a range, whatever the calls in between did to it.
    if (Nomina->IndexFieldNames() != indice)
        Nomina->SetIndexFieldNames(indice);
    Nomina->CancelRange();
    return r;
}

// ------------------------------------------------------ full computation

namespace {

// The day segments of the month's other payslips for a leave (0 when none,
// and for a sum that is not a whole number).
int DiasTramos(const Fila& linea, const QString& condicionTipo)
{
    // The leave is recognised by its start date, so segments of other leaves in the same month are
    // not counted. condicionTipo is joined straight to the text and must begin with " AND".
    const double dias =
        bd::Numero(QStringLiteral("SELECT SUM(DiasDeCotizacion) FROM LTRAMOS WHERE CodigoOperario = ") +
                   QString::number(int(linea.num(QStringLiteral("CodigoOperario")))) + QStringLiteral(" AND Ano = ") +
                   QString::number(int(linea.num(QStringLiteral("Ano")))) + QStringLiteral(" AND Mes = ") +
                   QString::number(int(linea.num(QStringLiteral("Mes")))) + condicionTipo +
                   QStringLiteral(" AND FechaBaja = ") + FechaSQL(TDateTime(linea.num(QStringLiteral("FechaBaja")))));
    return dias == std::trunc(dias) ? int(dias) : 0;
}

// Accumulators cleared before the paid payslips are added, so that running the computation again
// does not pile up on the former result. DiasDeAlta is not among them, so the arrears header keeps
// its own; BaseRegulacionCC, BaseRegulacionAT and DeduccionPSV are cleared here without being
// summed in step 3.
const char* const kCeroAtrasos[] = {
    "DiasNoRetribuidos", "DiasDeVacaciones", "DiasILTEnfermedad", "DiasILTAccidente", "DiasILTMaternidad",
    "BaseBajaCC", "BaseBajaAT", "RemuneracionTotal", "ProrrataPE", "BaseTotalCotizacion", "BasePE",
    "BaseATNormalizada", "BaseTarifa", "BaseATEP", "BaseTarifaOperario", "BaseATEPOperario", "BaseIRPF",
    "BaseEspecie", "BaseHEE", "BaseHENE", "BasePSV", "BaseRegulacionCC", "BaseRegulacionAT", "DeduccionPSV"};

// The steps of an arrears payslip's footer over the rows they share: the
// arrears header, the auxiliary payslip and the month's paid payslips.
class PieAtrasos {
public:
    // Holds a reference to the data module, which must outlive the object, and its own copy of the
    // arrears header. The steps are to be called in the order of their numbers, since each one
    // leaves in the members or in the tables what the next ones read.
    PieAtrasos(TMDNominas& md, int c, int a, int m, double PorcentajeAtrasos, Fila atrasos)
        : md(md), c(c), a(a), m(m), PorcentajeAtrasos(PorcentajeAtrasos), atrasos(std::move(atrasos))
    {
    }

    // Step 3: the paid payslips' figures, summed.
    void SumarPagadas()
    {
        QStringList cero;
        for (const char* col : kCeroAtrasos)
            cero << QString::fromLatin1(col);
        cero << Prorratas(true, 1) << Prorratas(false, 1);
        atrasos.cero(cero);
        // The range compares text, not numbers: it takes the digits '1' to '9', and would take
        // '10' too. 'Extra' lies outside it and is named apart, while the arrears and auxiliary
        // payslips stay out, so they are not added to themselves.
        pagadas =
            Filas(SelectNomina(c, a, m,
                                     QStringLiteral("((TipoNomina >= '1' AND TipoNomina <= '9') OR  (TipoNomina = 'Extra'))")));
        const QStringList dias = Columnas({"DiasNoRetribuidos", "DiasDeVacaciones", "DiasILTEnfermedad",
                                           "DiasILTAccidente", "DiasILTMaternidad"});
        // ProrrataPagaManual1 is missing from this list on purpose of the sum below: it is added
        // there by percentage, and listing it here would count it twice.
        const QStringList sumas = Columnas({"BaseBajaCC", "BaseBajaAT", "RemuneracionTotal", "ProrrataPE",
                                            "BaseTotalCotizacion", "BasePE", "BaseATNormalizada"}) +
                                  Prorratas(true, 1) + Prorratas(false, 2) +
                                  Columnas({"BaseTarifa", "BaseATEP", "BaseTarifaOperario", "BaseATEPOperario",
                                            "BaseIRPF", "BaseEspecie", "BaseHEE", "BaseHENE", "BasePSV"});
        for (const Fila& p : pagadas) {
            const QString tipo = p.txt(QStringLiteral("TipoNomina"));
            // Payslips of types "6" and "7" bring their amounts but not their days, so the day
            // totals come from the other types alone.
            if (tipo != QLatin1String("6") && tipo != QLatin1String("7"))
                for (const QString& d : dias)
                    atrasos.add(d, p.num(d));
            for (const QString& s : sumas)
                atrasos.add(s, p.num(s));
            // Only the arrears percentage of this share is taken: 200 with a PorcentajeAtrasos of
            // 3 adds 6. Each payslip's part is rounded before it is added.
            atrasos.add(QStringLiteral("ProrrataPagaManual1"),
                        md.RedondeoNomina(p.num(QStringLiteral("ProrrataPagaManual1")) * PorcentajeAtrasos / 100));
        }
        // Each column summed above is also in the cleared list, so this one list writes both the
        // zeros and the sums.
        Actualizar(atrasos, cero);
    }

    // Steps 4 and 5: the auxiliary payslip starts again from the sums.
    void IniciarAuxiliar()
    {
        // The auxiliary payslip of an earlier run must go first, or its lines would meet the
        // copies inserted by the next two steps.
        md.EliminaNominaMes(c, a, m, kAuxiliar);
        // Copied after the sums are made, so the auxiliary header starts with the month's totals
        // and not with the arrears' own figures.
        aux = atrasos;
        const bool hayAuxiliar =
            !Filas(SelectNomina(c, a, m, QStringLiteral("TipoNomina = 'Auxiliar'"))).empty();
        aux.set(QStringLiteral("TipoNomina"), kAuxiliar);
        // These are built up again from the lines and payslips copied next. What is not listed
        // keeps the sum of the paid payslips, as DiasILTEnfermedad does, which step 7 uses when a
        // leave has no segments.
        aux.cero(Columnas({"DiasDeAlta", "RemuneracionTotal", "ProrrataPE", "BaseIRPF", "BaseEspecie", "BaseHEE",
                           "BaseHENE", "BasePSV", "BaseILTEnfermedad", "BaseILTAccidente", "BaseILTMaternidad",
                           "BaseBajaCC", "BaseBajaAT", "BaseRegulacionCC", "BaseRegulacionAT", "DiasRegulacion",
                           "DeduccionPSV"}));
        // If a header is still there after the deletion, inserting would repeat its key; its
        // values are then replaced by the update that closes step 7.
        if (!hayAuxiliar)
            Insertar(QStringLiteral("NOMINA"), aux);
    }

    // Step 6: the paid lines, copied.
    void CopiarLineasPagadas()
    {
        for (const Fila& p : pagadas) {
            const QString tipo = p.txt(QStringLiteral("TipoNomina"));
            if (tipo != QLatin1String("6") && tipo != QLatin1String("7") && tipo != kAtrasos)
                for (const char* col : {"DiasDeAlta", "DiasRegulacion", "BaseRegulacionCC", "BaseRegulacionAT"})
                    aux.add(QString::fromLatin1(col), p.num(QString::fromLatin1(col)));
            // An "Extra" payslip gives its days and regulation bases to the header, but its lines
            // are not copied and so do not enter the sums by flags.
            if (tipo == QLatin1String("Extra"))
                continue;
            for (Fila l : Lineas(c, a, m, tipo, QStringLiteral(" AND NumeroConcepto <> 116"))) {
                l.set(QStringLiteral("Linea"), TextoAEntero(tipo) * 100 + int(l.num(QStringLiteral("Linea"))));
                if (tipo == QLatin1String("2"))
                    l.set(QStringLiteral("DiasPE"), 0.0);
                l.set(QStringLiteral("TipoNomina"), kAuxiliar);
                const int concepto = int(l.num(QStringLiteral("NumeroConcepto")));
                // Leave lines are copied at zero, so the leave does not enter the sums at its old
                // price; step 7 brings the arrears' own leave lines with new ones. Concepts 107
                // and 109 are cleared only when their rounded percentage is not 0, and 108 keeps
                // its amount.
                if (EntreConceptos(concepto, 101, 106) ||
                    ((concepto == 107 || concepto == 109) && Redondear(l.num(QStringLiteral("Porcentaje"))) != 0)) {
                    l.set(QStringLiteral("Precio"), 0.0);
                    l.set(QStringLiteral("Importe"), 0.0);
                }
                // Must follow the clearing above, because it adds the Importe the line holds at
                // that moment. The sums stay in memory until step 7 writes the header.
                SumarPorIndicadores(aux, l);
                Insertar(QStringLiteral("LNOMINA"), l);
            }
        }
    }

    // Step 7: the arrears lines, copied and their leave lines priced.
    void CopiarLineasAtrasos()
    {
        // These live outside the loop, so a line without a leave date is priced with the bases of
        // the last dated line before it.
        double baseCC = 0, baseAT = 0, mediaHE = 0, ultimaBaja = 0;
        for (Fila l : Lineas(c, a, m, kAtrasos)) {
            const int linea = int(l.num(QStringLiteral("Linea")));
            const int concepto = int(l.num(QStringLiteral("NumeroConcepto")));
            const double fechaBaja = l.num(QStringLiteral("FechaBaja"));
            // The paid lines were numbered from their type times 100, so adding 1000 keeps the
            // arrears lines apart from them; step 13 finds the copy again by this number. Only the
            // copy changes: the arrears line in the table keeps its price until then.
            l.set(QStringLiteral("Linea"), linea + 1000);
            l.set(QStringLiteral("TipoNomina"), kAuxiliar);
            l.set(QStringLiteral("OrigenConcepto"), QStringLiteral("X"));
            if (fechaBaja != 0) {
                baseCC = md.BuscaBaseReguladoraSSAtrasos(c, TDateTime(fechaBaja));
                baseAT = md.BuscaBaseReguladoraATAtrasos(c, TDateTime(fechaBaja));
            }
            const double cantidad = l.num(QStringLiteral("Cantidad"));
            const double porcentaje = l.num(QStringLiteral("Porcentaje"));
            // The price is the daily base, and the daily part is rounded before the days multiply
            // it. With a base of 60, 75 per cent and 5 days: 45 a day, Importe 225.
            if ((concepto == 101 || concepto == 104 || concepto == 107) && linea < 600) {
                l.set(QStringLiteral("Precio"), baseCC);
                if (porcentaje == 0) {
                    // Without a percentage of its own, a line that carries an amount takes
                    // PorcentajeAtrasos: base 60, 3 per cent and 5 days give 1.80 a day and 9 in
                    // all, with the price left at 0. A line with no amount keeps the base as its
                    // price.
                    if (l.num(QStringLiteral("Importe")) != 0) {
                        l.set(QStringLiteral("Importe"),
                              md.RedondeoNomina(cantidad * md.RedondeoNomina(baseCC * PorcentajeAtrasos / 100)));
                        l.set(QStringLiteral("Precio"), 0.0);
                    }
                } else {
                    l.set(QStringLiteral("Importe"), md.RedondeoNomina(cantidad * md.RedondeoNomina(baseCC * porcentaje / 100)));
                }
            }
            // The average is looked up only for a leave recorded with exactly this start date;
            // otherwise the value of an earlier line stays.
            if (fechaBaja != 0 &&
                bd::Numero(QStringLiteral("SELECT COUNT(*) FROM BAJA WHERE CodigoOperario = ") + QString::number(c) +
                           QStringLiteral(" AND FechaInicio = ") + FechaSQL(TDateTime(fechaBaja))) > 0)
                mediaHE = md.MediaHE12MesesAnteriores(c, TDateTime(fechaBaja));
            if ((concepto == 102 || concepto == 105 || concepto == 108) && linea < 600) {
                // A base that cannot be found leaves the line priced as it
                // came; only this look-up is undone.
                try {
                    double precio = 0, importe = 0;
                    if (EnTransaccion(QStringLiteral("Database"), [&] {
                            precio = md.BuscaBaseReguladoraATAtrasos(c, TDateTime(fechaBaja)) + mediaHE;
                            importe = md.RedondeoNomina(cantidad * md.RedondeoNomina(precio * porcentaje / 100));
                        })) {
                        // Price and amount are copied to the line only after the inner transaction
                        // has succeeded, so the line never carries one without the other.
                        l.set(QStringLiteral("Precio"), precio);
                        l.set(QStringLiteral("Importe"), importe);
                    }
                } catch (const std::exception&) {
                }
            }
            if (linea < 600) {
                const auto sumar = [&](const char* col, double v) { aux.add(QString::fromLatin1(col), v); };
                if (concepto == 101 || concepto == 104) {
                    int n = DiasTramos(l, QStringLiteral(" AND TipoNomina <> 'Atrasos' AND TipoNomina <> '6' AND "
                                                         "TipoNomina <> 'Auxiliar' AND Tipo LIKE '%Enfermedad%'"));
                    // When the first leave of the month has no day segments, all the sickness days
                    // summed from the paid payslips are taken as its own. A later leave gets no
                    // such substitute, or the same days would be counted again.
                    if (ultimaBaja == 0 && n == 0)
                        n = int(aux.num(QStringLiteral("DiasILTEnfermedad")));
                    // Several lines may belong to one leave, and its days count once. With 10 days
                    // and a base of 60, a 101 line adds 600 to the three bases and a 104 line of
                    // the same date after it adds 0. A line with no date matches the initial 0 and
                    // adds nothing.
                    if (ultimaBaja == fechaBaja)
                        n = 0;
                    sumar("BaseILTEnfermedad", n * baseCC);
                    sumar("BaseBajaCC", n * baseCC);
                    sumar("BaseBajaAT", n * baseCC);
                    ultimaBaja = fechaBaja;
                } else if (concepto == 102) {
                    baseAT = baseAT + mediaHE;
                    int n = DiasTramos(l, QStringLiteral(" AND TipoNomina <> 'Atrasos' AND TipoNomina <> 'Auxiliar' "
                                                         "AND Tipo LIKE '%Accidente%'"));
                    // ultimaBaja is shared with the sickness lines, so a 102 line that follows any
                    // of them with the same leave date adds no days either.
                    if (ultimaBaja == fechaBaja)
                        n = 0;
                    sumar("BaseILTAccidente", n * baseAT);
                    sumar("BaseBajaCC", n * baseCC);
                    sumar("BaseBajaAT", n * baseAT);
                    ultimaBaja = fechaBaja;
                } else if (concepto == 103) {
                    // Concept 103 neither reads nor sets ultimaBaja: each such line counts the
                    // maternity segments of its date.
                    const int n = DiasTramos(l, QStringLiteral(" AND TipoNomina <> 'Atrasos' AND TipoNomina <> "
                                                               "'Auxiliar' AND Tipo LIKE '%Maternidad%'"));
                    sumar("BaseILTMaternidad", n * baseAT);
                    sumar("BaseBajaCC", n * baseCC);
                    sumar("BaseBajaAT", n * baseAT);
                }
            }
            // Runs after the pricing, so the header receives the new amounts and not those the
            // arrears line came with.
            SumarPorIndicadores(aux, l);
            Insertar(QStringLiteral("LNOMINA"), l);
        }
        {
            // The key columns are left out of the assignments, as they are what the update finds
            // the row by.
            QStringList todas = aux.nombres;
            for (const char* k : {"CodigoOperario", "Ano", "Mes", "TipoNomina"})
                todas.removeAll(QString::fromLatin1(k));
            // The header has to be in the table before step 8, whose methods are given only the
            // key and not this copy in memory.
            Actualizar(aux, todas);
        }
    }

    // Step 8: the auxiliary payslip's footer, as an ordinary payslip's.
    void PieAuxiliar()
    {
        md.CalcularBases(c, a, m, kAuxiliar, PorcentajeAtrasos, 0, 0);
        md.BonificacionMayores60(c, a, m, kAuxiliar);
        md.PorReduccionCCExceptoIT(c, a, m, kAuxiliar);
        md.BonificacionERE(c, a, m, kAuxiliar);
        // The calls above worked on the stored payslips, so both copies in memory are out of date
        // and are read again. A missing arrears header makes at(0) throw, which undoes the whole
        // computation just as the exception for the auxiliary one does.
        atrasos = Filas(SelectNomina(c, a, m, QStringLiteral("TipoNomina = 'Atrasos'"))).at(0);
        {
            auto auxiliares = Filas(SelectNomina(c, a, m, QStringLiteral("TipoNomina = 'Auxiliar'")));
            if (auxiliares.empty())
                throw EDatabaseError(QStringLiteral("¡No se puede encontrar la nómina auxiliar!"));
            aux = auxiliares.front();
        }
    }

    // Steps 9 and 10: the month recomputed, its tranches from nothing.
    void RecalcularMes()
    {
        copiadas =
            Columnas({"RemuneracionTotal", "ProrrataPE", "BaseTotalCotizacion", "BasePE", "BaseATNormalizada"}) +
            Prorratas(true, 1) + Prorratas(false, 1) +
            Columnas({"BaseTarifa", "BaseATEP", "BaseTarifaOperario", "BaseATEPOperario", "BaseIRPF", "BaseEspecie",
                      "BaseHEE", "BaseHENE", "BasePSV", "BaseBajaCC", "BaseBajaAT", "BaseILTEnfermedad",
                      "BaseILTAccidente", "BaseILTMaternidad", "ImporteBonificacion60", "ImporReduccionCCExceptoIT",
                      "BoniFormacionPresencial", "BoniFormacionADistancia", "BaseRegulacionCC", "BaseRegulacionAT",
                      "DiasRegulacion"});
        // From here the arrears header holds the whole month as recomputed, not yet the
        // difference; step 11 turns it into one.
        for (const QString& col : copiadas)
            atrasos.set(col, aux.num(col));
        // This column is in neither the copied nor the subtracted list, so step 12 has to name it
        // when it writes the header.
        atrasos.set(QStringLiteral("ImporteBonificacion"), 0.0);

        // Step 10: the tranches of the recomputed month, from nothing: a month
        // that no longer exceeds its base has none.
        tramos = Columnas({"ImporteExcesPrimerTramo", "ImporteExcesSegundoTramo", "ImporteExcesTercerTramo"});
        atrasos.cero(tramos);
        // Taken after the copy, so the excess is measured on the bases of the complete recomputed
        // month and not on the arrears alone.
        const double total = atrasos.num(QStringLiteral("BaseTotalCotizacion"));
        const double tarifa = atrasos.num(QStringLiteral("BaseTarifa"));
        if (total > tarifa && atrasos.txt(QStringLiteral("TipoCotizacion")) != QLatin1String("Autonomo")) {
            // Base must stand on the rates of this year and month before the three percentages are
            // read from it.
            md.BuscaBasesYTipos(md.Base, a, m);
            const int decimales = md.DecimalesNomina();
            const auto tipo = [&](const char* col) { return Campo(md.Base, QString::fromLatin1(col)); };
            const TramosSolidaridadNomina t = CotizacionNomina::TramosSolidaridad(
                total, tarifa, tipo("CotAdicSolidaridadTraTr1"), tipo("CotAdicSolidaridadTraTr2"),
                tipo("CotAdicSolidaridadTraTr3"), decimales);
            atrasos.set(tramos[0], t.Importe1);
            // The second and third amounts are stored only when the total goes beyond the limit
            // where their tranche begins; otherwise they keep the zero set above. The positions in
            // tramos follow the order of its names.
            if (total > CotizacionNomina::LimiteSolidaridad1(tarifa, decimales))
                atrasos.set(tramos[1], t.Importe2);
            if (total > CotizacionNomina::LimiteSolidaridad2(tarifa, decimales))
                atrasos.set(tramos[2], t.Importe3);
        }
    }

    // Steps 11 and 12: less what the paid payslips already carried; the
    // bases re-derived when the month has leave bases.
    void RestarPagadas()
    {
        const QStringList restadas =
            Columnas({"RemuneracionTotal", "BaseTotalCotizacion", "ProrrataPE", "BasePE"}) + Prorratas(true, 1) +
            Prorratas(false, 1) +
            Columnas({"BaseATNormalizada", "BaseTarifa", "BaseATEP", "BaseTarifaOperario", "BaseATEPOperario", "BaseIRPF",
                      "BaseEspecie", "BaseHEE", "BaseHENE", "BasePSV", "BaseBajaCC", "BaseBajaAT", "BaseILTEnfermedad",
                      "BaseILTAccidente", "BaseILTMaternidad", "ImporteBonificacion60", "ImporReduccionCCExceptoIT",
                      "BoniFormacionPresencial", "BoniFormacionADistancia", "BaseRegulacionCC", "BaseRegulacionAT",
                      "DiasRegulacion"}) +
            tramos;
        // What remains is the arrears alone: a recomputed RemuneracionTotal of 2100 less paid
        // payslips of 1500 and 500 leaves 100. Types "6" and "7" and "Extra" are subtracted as
        // well, since step 3 read them all.
        for (const Fila& p : pagadas) {
            for (const QString& col : restadas)
                atrasos.add(col, -p.num(col));
            // The partial maternity base is kept in a column of its own in the paid payslips, so
            // it is taken off the maternity base separately.
            atrasos.add(QStringLiteral("BaseILTMaternidad"), -p.num(QStringLiteral("BaseILTMaternidadParcial")));
        }

        // Step 12: bases re-derived when the month has leave bases.
        const auto v = [&](const char* col) { return atrasos.num(QString::fromLatin1(col)); };
        // Tested after the subtraction, on the leave bases that are left. When they add up to 0,
        // the plain differences stand.
        if (v("BaseILTEnfermedad") + v("BaseILTAccidente") + v("BaseILTMaternidad") != 0) {
            // The order matters, since later bases read earlier ones. With BaseTotalCotizacion 100
            // and a sickness base and BaseBajaCC of 60, BaseATNormalizada and BaseTarifa are 160,
            // and BaseATEP is 160 plus BaseHEE and BaseHENE.
            atrasos.set(QStringLiteral("BaseATNormalizada"), v("BaseTotalCotizacion") + v("BaseILTEnfermedad") +
                                                                 v("BaseILTAccidente") + v("BaseILTMaternidad"));
            atrasos.set(QStringLiteral("BaseTarifa"), v("BaseTotalCotizacion") + v("BaseBajaCC"));
            atrasos.set(QStringLiteral("BaseATEP"), v("BaseATNormalizada") + v("BaseHEE") + v("BaseHENE"));
            atrasos.set(QStringLiteral("BaseTarifaOperario"), v("BaseTarifa"));
            atrasos.set(QStringLiteral("BaseATEPOperario"), v("BaseATEP"));
        }
        // The two lists overlap and Actualizar drops the repeats; restadas also brings the tranche
        // columns, which copiadas does not have.
        Actualizar(atrasos, copiadas + Columnas({"ImporteBonificacion"}) + restadas);
    }

    // Step 13: the leave lines as differences.
    void DiferenciasBaja()
    {
        // The arrears lines still hold the amounts they came with, because step 7 priced only the
        // copies. That is what makes the difference between the two possible here.
        std::vector<Fila> auxiliares = Lineas(c, a, m, kAuxiliar);
        for (Fila l : Lineas(c, a, m, kAtrasos)) {
            const int concepto = int(l.num(QStringLiteral("NumeroConcepto")));
            if (!EntreConceptos(concepto, 101, 109) || l.num(QStringLiteral("Importe")) == 0)
                continue;
            const int linea = int(l.num(QStringLiteral("Linea")));
            // Rebuilds the number step 7 gave to the copy of a three-digit line: 205 gives "1" +
            // "205" = 1205, the same as 205 + 1000.
            const int numeroAux = TextoAEntero(QStringLiteral("1") + QString::number(linea).left(3));
            const auto x = std::find_if(auxiliares.begin(), auxiliares.end(), [&](const Fila& f) {
                return int(f.num(QStringLiteral("Linea"))) == numeroAux;
            });
            // A line without a counterpart in the auxiliary payslip keeps its price and amount.
            if (x == auxiliares.end())
                continue;
            const double auxPrecio = x->num(QStringLiteral("Precio")), auxImporte = x->num(QStringLiteral("Importe"));
            double precio = auxPrecio - l.num(QStringLiteral("Precio"));
            double importe = auxImporte - l.num(QStringLiteral("Importe"));
            // What the type "6" payslip paid for the line, when it has it.
            const db::Result pagado = bd::Filas(
                QStringLiteral("SELECT Precio, Importe FROM LNOMINA   WHERE CodigoOperario = ") + ValorASQL(c) +
                QStringLiteral("   AND Ano = ") + ValorASQL(a) + QStringLiteral("   AND Mes = ") + ValorASQL(m) +
                QStringLiteral("   AND TipoNomina = '6'   AND Linea = ") + ValorASQL(linea));
            if (!pagado.rows.isEmpty()) {
                precio -= bd::NumeroDe(pagado.rows[0].value(0));
                importe -= bd::NumeroDe(pagado.rows[0].value(1));
            }
            // A negative difference in either figure clears both, so price and amount stay
            // consistent, and lines numbered above 700 are cleared whatever they come to.
            if (precio < 0 || importe < 0 || linea > 700) {
                precio = 0;
                importe = 0;
            }
            // For this concept the difference is turned round. With 300 in the auxiliary line, 250
            // in its own and 20 paid by type "6", the difference is 30 and the line keeps 300 - 30
            // = 270. If the difference was cleared above, it takes the auxiliary figures whole.
            if (concepto == 109) {
                precio = auxPrecio - precio;
                importe = auxImporte - importe;
            }
            l.set(QStringLiteral("Precio"), precio);
            l.set(QStringLiteral("Importe"), importe);
            ActualizarLinea(l);
        }
    }

private:
    TMDNominas& md;
    const int c, a, m;
    const double PorcentajeAtrasos;
    Fila atrasos, aux;
    std::vector<Fila> pagadas;
    QStringList copiadas, tramos;
};

}  // namespace

// Returns true only when all the steps have run and the transaction has been committed; in the
// cases that end in false after the tables have opened, a message tells the user why.
bool TMDNominas::CalculoPieAtrasos(int CodigoOperario, int AnoActual, int MesActual, const QString& TipoNomina,
                                   bool RecalculoSubsidio, double PorcentajeAtrasos)
{
    if (!ModuloDatos->AbrirEIniciarTablaOK(LNominaAtrasos) || !ModuloDatos->AbrirEIniciarTablaOK(LNominaAux))
        return false;
    const int c = CodigoOperario, a = AnoActual, m = MesActual;
    try {
        // The auxiliary payslip is deleted and rebuilt and the arrears header
        // and lines rewritten in many steps: a failure half-way must leave
        // them all as they were.
        // The table components keep what a first run left in them, so a
        // lock conflict is not run again: the user is asked to retry.
        TOpcionesTransaccion opciones;
        opciones.ReintentosBloqueo = 0;
        // Both are set inside the transaction and read after it, to tell apart two failures that
        // come back as the same false: there was no arrears payslip, or the work was done but not
        // committed.
        bool sinNomina = false, calculado = false;
        if (EnTransaccion(QStringLiteral("Database"), std::function<bool()>([&] {
                              auto cabeceras = Filas(SelectNomina(c, a, m, QStringLiteral("TipoNomina = 'Atrasos'")));
                              if (cabeceras.empty()) {
                                  sinNomina = true;
                                  // Returning false gives the transaction up before anything has
                                  // been written.
                                  return false;
                              }
                              PieAtrasos pie(*this, c, a, m, PorcentajeAtrasos, cabeceras.front());
                              pie.SumarPagadas();
                              pie.IniciarAuxiliar();
                              pie.CopiarLineasPagadas();
                              pie.CopiarLineasAtrasos();
                              pie.PieAuxiliar();
                              pie.RecalcularMes();
                              pie.RestarPagadas();
                              // Step 13 reads the auxiliary lines and rewrites the arrears ones,
                              // so it must follow the copying and come before the rates and the
                              // net pay.
                              if (RecalculoSubsidio)
                                  pie.DiferenciasBaja();

                              // Step 14: rates, the PSV line and the net pay.
                              CalcularTiposEImportesYLiquidoAtrasos(c, a, m, TipoNomina);
                              calculado = true;
                              return true;
                          }),
                          opciones))
            return true;
        if (sinNomina)
            MensajeAdvertencia(QStringLiteral("¡No se puede encontrar la nómina!"));
        if (calculado) {
            // computed, but the commit was refused
            Cancelar(Componentes());
            MensajeAdvertencia(QStringLiteral("¡ La transacción no ha sido completada !. Inténtelo de nuevo."));
        }
        return false;
    } catch (const std::exception& e) {
        // An exception from any step ends here, outside the transaction, so the tables are
        // refreshed when the writes have already been undone.
        Cancelar(Componentes());
        MensajeAdvertencia(QStringLiteral("¡No se han podido calcular los atrasos del operario ") + QString::number(c) +
                           QStringLiteral("!. ") + ExceptionMessage(e));
        return false;
    }
}

void TMDNominas::CalcularTiposEImportesYLiquidoAtrasos(int CodigoOperario, int AnoActual, int MesActual,
                                                        const QString& TipoNomina)
{
    CalcularTiposEImportes(CodigoOperario, AnoActual, MesActual, TipoNomina);
    const double psv = bd::Numero(QStringLiteral("SELECT DeduccionPSV FROM NOMINA WHERE ") +
                                      ClaveNomina(CodigoOperario, AnoActual, MesActual),
                                  {TipoNomina});
    // If the payslip has no line with concept 116, the update touches no row and the rest goes on.
    bd::Ejecutar(QStringLiteral("UPDATE LNOMINA SET Importe = ") + ValorASQL(psv) +
                 QStringLiteral("  WHERE CodigoOperario = ") + QString::number(CodigoOperario) +
                 QStringLiteral("  AND Ano = ") + QString::number(AnoActual) + QStringLiteral("  AND Mes = ") +
                 QString::number(MesActual) + QStringLiteral("  AND TipoNomina = 'Atrasos'  AND NumeroConcepto = 116"));
    CalcularLiquido(CodigoOperario, AnoActual, MesActual, TipoNomina);
}

// ---------------------------------------------------- abridged computation

bool TMDNominas::CalculoPieAtrasosAbreviado(int CodigoOperario, int AnoActual, int MesActual,
                                            const QString& TipoNomina, bool RecalculoSubsidio,
                                            double PorcentajeAtrasos)
{
    Q_UNUSED(RecalculoSubsidio);
    Q_UNUSED(PorcentajeAtrasos);
    if (!ModuloDatos->AbrirEIniciarTablaOK(LNominaAtrasos) || !ModuloDatos->AbrirEIniciarTablaOK(LNominaAux))
        return false;
    const int c = CodigoOperario, a = AnoActual, m = MesActual;
    try {
        // The table components keep what a first run left in them, so a
        // lock conflict is not run again: the user is asked to retry.
        TOpcionesTransaccion opciones;
        opciones.ReintentosBloqueo = 0;
        bool calculado = false;
        if (EnTransaccion(QStringLiteral("Database"), [&] {
            auto cabeceras = Filas(SelectNomina(c, a, m, QStringLiteral("TipoNomina = 'Atrasos'")));
            if (!cabeceras.empty()) {
                Fila cab = cabeceras.front();
                // DiasDeAlta is left out of the list because it is the divisor of the daily price
                // below and nothing here would restore it.
                QStringList cero = Columnas({"DiasNoRetribuidos", "DiasDeVacaciones", "BaseBajaCC", "BaseBajaAT",
                                             "RemuneracionTotal", "ProrrataPE", "BaseTotalCotizacion", "BasePE",
                                             "BaseATNormalizada"}) +
                                   Prorratas(true, 1) + Prorratas(false, 1) +
                                   Columnas({"BaseTarifa", "BaseATEP", "BaseTarifaOperario", "BaseATEPOperario",
                                             "BaseIRPF", "BaseEspecie", "BaseHEE", "BaseHENE", "BasePSV",
                                             "BaseRegulacionCC", "BaseRegulacionAT", "DeduccionPSV"});
                cab.cero(cero);
                const QString sa = QString::number(a), sm = QString::number(m);
                // Giving the same value as both ends of each range selects one year, one month and
                // one type.
                const std::vector<Fila> lineas =
                    Filas(QStringLiteral("SELECT * FROM LNOMINA WHERE CodigoOperario = ") + ValorASQL(c) +
                                    QStringLiteral(" AND ") +
                                    CondicionRangoSQL(QStringLiteral("Ano"), sa, sa, QStringLiteral("ftInteger")) +
                                    QStringLiteral(" AND ") +
                                    CondicionRangoSQL(QStringLiteral("Mes"), sm, sm, QStringLiteral("ftInteger")) +
                                    QStringLiteral(" AND ") +
                                    CondicionRangoSQL(QStringLiteral("TipoNomina"), kAtrasos, kAtrasos,
                                                      QStringLiteral("ftString")));
                // All the lines are added before any is priced, because the daily price of a leave
                // line depends on the remuneration of the whole payslip. The new amounts set below
                // do not flow back into that total.
                for (const Fila& l : lineas)
                    SumarPorIndicadores(cab, l);
                const double remuneracion = cab.num(QStringLiteral("RemuneracionTotal"));
                const double alta = cab.num(QStringLiteral("DiasDeAlta"));
                for (Fila l : lineas) {
                    const int concepto = int(l.num(QStringLiteral("NumeroConcepto")));
                    if (!EntreConceptos(concepto, 101, 109))
                        continue;
                    // The price is the remuneration of one day registered; the
                    // days multiply it once, in the amount and in the leave base.
                    const double cantidad = l.num(QStringLiteral("Cantidad"));
                    // With a remuneration of 3000 and 30 days registered the price is 100; at 75
                    // per cent for 4 days the Importe is 300, while the leave base takes the full
                    // 400. With no registered days the price is 0, which avoids the division.
                    const double precio = alta > 0 ? RedondeoNomina(remuneracion / alta) : 0;
                    l.set(QStringLiteral("Precio"), precio);
                    l.set(QStringLiteral("Importe"),
                          RedondeoNomina(precio * l.num(QStringLiteral("Porcentaje")) / 100 * cantidad));
                    ActualizarLinea(l);
                    const double x = RedondeoNomina(precio * cantidad);
                    // Only concepts 101 and 104 feed a leave base; the other concepts from 101 to
                    // 109 are priced and stored, and leave the header as it is.
                    const QString ilt = concepto == 101   ? QStringLiteral("BaseILTEnfermedad")
                                        : concepto == 104 ? QStringLiteral("BaseILTAccidente")
                                                          : QString();
                    if (!ilt.isEmpty()) {
                        cab.set(ilt, cab.num(QStringLiteral("BaseBajaCC")) + x);
                        cab.add(QStringLiteral("BaseBajaCC"), x);
                        cab.add(QStringLiteral("BaseBajaAT"), x);
                    }
                }
                cab.set(QStringLiteral("BaseTotalCotizacion"), remuneracion);
                // Read after the loop, when BaseBajaCC holds the leave days of all the lines: 3000
                // of remuneration and 400 of leave make 3400 in each of the five bases.
                const double normalizada = remuneracion + cab.num(QStringLiteral("BaseBajaCC"));
                for (const char* col : {"BaseATNormalizada", "BaseTarifa", "BaseATEP", "BaseTarifaOperario", "BaseATEPOperario"})
                    cab.set(QString::fromLatin1(col), normalizada);
                // Replaces the sum made by flags, so the whole remuneration is the tax base here,
                // whatever IntervieneIRPF says on each line.
                cab.set(QStringLiteral("BaseIRPF"), remuneracion);
                // The two leave bases are not in the cleared list, so they must be named for their
                // new values to be written.
                Actualizar(cab, cero + Columnas({"BaseILTEnfermedad", "BaseILTAccidente"}));
            }
            // Runs once the header and lines are stored, since it is given only the key and reads
            // DeduccionPSV back from the table.
            CalcularTiposEImportesYLiquidoAtrasos(c, a, m, TipoNomina);
            calculado = true;
        }, opciones))
            return true;
        if (calculado) {
            // computed, but the commit was refused
            Cancelar(Componentes());
            MensajeAdvertencia(QStringLiteral("¡ La transacción no ha sido completada !. Inténtelo de nuevo."));
        }
        return false;
    } catch (const std::exception& e) {
        Cancelar(Componentes());
        MensajeAdvertencia(QStringLiteral("¡No se han podido calcular los atrasos del operario ") + QString::number(c) +
                           QStringLiteral("!. ") + ExceptionMessage(e));
        return false;
    }
}
