// Payroll report values: the named values of one payslip that no column
// holds (employer charges, quotas, bonuses and reductions), and the small
// formulas of report lines evaluated over an employee's payslips, per
// payslip dataset or per period.
#include "payroll/NominasSql.h"
#include "payroll/TMDNominas.h"

#include "genew/datamodule/TModuloDatos.h"
#include "components/QZLTable.h"
#include "genew/helpers/Fechas.h"
#include "genew/helpers/Textos.h"
#include "genew/framework/RutinasGenerales.h"
#include "genew/framework/Mensajes.h"

#include <QHash>

#include <cmath>
#include <optional>
#include <type_traits>
#include <utility>

using namespace nominas;

namespace {

// The fixed conversion rate: an amount in pesetas is divided by it, so 1663.86 pesetas become 10
// euros.
constexpr double kPesetasPorEuro = 166.386;

// The comparison is exact, case and accents included. The literals are decoded as UTF-8 because
// some lists below hold accented texts such as "32-Garantía juvenil".
bool EnLista(const QString& v, std::initializer_list<const char*> l)
{
    for (const char* x : l)
        if (v == QString::fromUtf8(x))
            return true;
    return false;
}

// SumaCampo::sumar leaves these columns out of the peseta conversion, since a count of days is not
// an amount: 30 days of a peseta month must stay 30. Identifier columns need no entry here,
// because sumar overwrites their sum with the raw value.
const std::initializer_list<const char*> kColumnasDias = {
    "DiasDeAlta",        "DiasILTEnfermedad", "DiasILTAccidente", "DiasILTMaternidad", "DiasNoRetribuidos",
    "DiasNoRetribuidosNoCotiza", "DiasRegulacion", "DiasDeVacaciones"};

// ------------------------------------------------------- formula terms

// One term of a formula: its operator, whether it sums quantities, and what
// it names.
struct Termino {
    // A term written without an operator is added, which is how a formula normally starts.
    QChar op = QLatin1Char('+');
    bool cantidad = false;
    QString operando;
};

// The terms up to the first empty one.
QList<Termino> Terminos(const QString& formula)
{
    // The order of the terms is kept because evaluation runs from left to right. For example
    // "101,-#205,xK0.5" gives three terms: add the amounts of concept 101, subtract the quantities
    // of concept 205, multiply by the constant 0.5.
    QList<Termino> r;
    for (int i = 0;; ++i) {
        const QString t = ExtraerToken(i, formula, QStringLiteral(","));
        if (t.isEmpty())
            break;
        Termino x;
        // The first character is tested after the empty check, so it exists. A leading "x" is
        // taken as the operator, so an operand that itself starts with a lowercase "x" needs an
        // explicit operator before it, as in "+xAlgo".
        if (QStringLiteral("+-x*/%").contains(t.at(0))) {
            x.op = t.at(0);
            x.operando = t.mid(1);
        } else {
            x.operando = t;
        }
        // The quantity mark is looked for after the operator has been cut off, so it must be
        // written between operator and operand: "-#205", not "#-205".
        if (x.operando.startsWith(QLatin1Char('#'))) {
            x.cantidad = true;
            x.operando = x.operando.mid(1);
        }
        r << x;
    }
    return r;
}

// A constant is written with "." as decimal point whatever the user's number
// format is, since "," separates terms.
bool EsConstante(const QString& o) { return o.startsWith(QLatin1Char('K')); }
double Constante(const QString& o)
{
    bool ok = false;
    const double v = o.mid(1).toDouble(&ok);
    return ok ? v : 0;
}

// An integer operand names a payroll concept, to be summed over the payslip lines. Only the form
// is tested here; the concept itself is later compared as text, so leading zeros matter.
bool EsEntero(const QString& o)
{
    bool ok = false;
    o.toInt(&ok);
    return ok;
}

bool EsReferenciaLinea(const QString& o) { return o.startsWith(QLatin1Char('L')) && o != QLatin1String("Liquido"); }
// Line numbers start at 1 while the list starts at 0, so "L3" reads lineas[2]. A number outside
// the list, or text after the L that is no number, gives 0.
double ReferenciaLinea(const QString& o, const QList<double>& lineas)
{
    bool ok = false;
    const int n = o.mid(1).toInt(&ok);
    return ok && n >= 1 && n <= lineas.size() ? lineas[n - 1] : 0;
}

// There is no operator precedence: each term acts on the total so far. "K100,+K50,xK2" gives (100
// + 50) * 2 = 300, not 200. As both evaluators start from 0, a formula whose first term multiplies
// or divides stays at 0 until something is added.
double Aplicar(TMDNominas& m, double total, QChar op, double v)
{
    switch (op.toLatin1()) {
    case '-':
        return total - v;
    case 'x':
    case '*':
        return total * v;
    case '/':
        // A line whose divisor is 0 has no value to show.
        return v == 0 ? 0 : total / v;
    // The rounding falls on the factor v / 100, not on the product, so the precision of
    // RedondeoNomina limits the percentage that can be applied.
    case '%':
        return total * m.RedondeoNomina(v / 100);
    default:
        return total + v;
    }
}

// The changeover date of the parameters; 0 when not set.
double CambioEuro(const TMDNominas& m)
{
    // The field is looked for only while the parameters table is open and has a row. A result of 0
    // switches the peseta conversion off, because EnPesetas tests for it first.
    const TField* f = m.Parametros->Active() && !m.Parametros->IsEmpty()
                          ? m.Parametros->FindField(QStringLiteral("FechaCambioEuro"))
                          : nullptr;
    return f && !f->IsNull() ? f->AsDateTime().value() : 0;
}

// The first day of the payslip's month decides. With a changeover on 1 January 2002, December 2001
// is in pesetas and January 2002 is not; with a date in mid-month, that whole month would still
// count as pesetas. Year and month are checked before EncodeDate gets them, so a payslip without a
// valid period is not converted.
bool EnPesetas(double cambio, int ano, int mes)
{
    return cambio != 0 && ano > 0 && mes >= 1 && mes <= 12 && EncodeDate(ano, mes, 1).value() < cambio;
}

// The list of types is one text, and a type is taken when its first nine characters appear
// anywhere in it. Types that share those nine characters are therefore taken together, and an
// empty type is contained in any list.
bool TipoTomado(const QString& tipos, const QString& tipo) { return tipos.contains(tipo.left(9)); }

// The answer of a one-column query read as an integer: 0 when it is none
// (no row, several rows, a fraction).
int EnteroUnico(const db::Result& r)
{
    // Several rows are treated like no row, so callers that expect one bonus line get 0 when there
    // are more.
    if (r.rows.size() != 1)
        return 0;
    // The size is checked before the cast, because converting a double outside the range of int is
    // undefined. For example 40 gives 40, and 33.5 gives 0.
    const double v = bd::NumeroDe(r.rows[0].value(0));
    return v == std::trunc(v) && std::abs(v) < 2147483647.0 ? int(v) : 0;
}

// Brings a field of any type to a double so that it can enter a formula: null is 0, a date becomes
// its day number and text is parsed as a number. The date test must precede AsFloat, and a report
// line showing a date has to turn the day number back.
double ValorCampo(const TField* f)
{
    if (f->IsNull())
        return 0;
    if (f->DataType() == ftDate || f->DataType() == ftDateTime)
        return f->AsDateTime().value();
    if (f->DataType() == ftString || f->DataType() == ftMemo || f->DataType() == ftWideString)
        return TextoANumero(f->AsString());
    return f->AsFloat();
}

// A header column summed over the payslips; identifiers give the last.
struct SumaCampo {
    // Changeover date as a day number, read once per formula; 0 means that nothing is converted.
    double cambio;
    int CodigoOperario;
    std::initializer_list<const char*> identificadores;
    // Called once per payslip with the same v, which it accumulates. A column missing from the
    // dataset leaves v as it was, except for CodigoOperario.
    void sumar(const TDataSet* n, const QString& campo, double& v) const
    {
        const TField* f = n->FindField(campo);
        if (f) {
            // The peseta amount is divided before it is rounded, and each payslip is rounded
            // before it is added. The total is thus the sum of the rounded euro amounts, not the
            // rounded sum: 16638.6 pesetas add 100.
            double x = ValorCampo(f);
            if (EnPesetas(cambio, int(Campo(n, QStringLiteral("Ano"))), int(Campo(n, QStringLiteral("Mes")))) &&
                !EnLista(campo, kColumnasDias))
                x /= kPesetasPorEuro;
            v += RedondearMonedaBase(x);
        }
        // This has to follow the addition, because it replaces the sum. The employee code is the
        // one given by the caller, even if the dataset lacks the column; other identifiers take
        // the raw value of the current row, so after the loop the last payslip in dataset order
        // wins.
        if (campo == QLatin1String("CodigoOperario"))
            v = CodigoOperario;
        else if (f && EnLista(campo, identificadores))
            v = ValorCampo(f);
    }
};

// A value worked out the first time it is asked for.
template <class F>
class Perezoso {
public:
    explicit Perezoso(F f) : f_(std::move(f)) {}
    auto operator()() const
    {
        if (!v_)
            v_ = f_();
        return *v_;
    }

private:
    F f_;
    mutable std::optional<std::invoke_result_t<F>> v_;
};

}  // namespace

// ------------------------------------------- formula over a payslip dataset

double TMDNominas::CalculaValorDatosAgrupacionInforme(int CodigoOperario, const QString& TiposNomina,
                                                      const QString& DatosAgrupacion, TDataSet* Nomina,
                                                      const QList<double>& ValorLineasArray)
{
    // Evaluates the formula term by term over the payslips in the Nomina argument, which hides the
    // module's table of the same name. The concept sums walk LNomina and the calculated names use
    // the Base row. If one of the tables cannot be opened the whole formula is 0.
    if (!ModuloDatos->AbrirEIniciarTablaOK(LNomina) || !ModuloDatos->AbrirEIniciarTablaOK(Base) ||
        !ModuloDatos->AbrirEIniciarTablaOK(Epigrafe))
        return 0;
    // These names go to ValoresCalculados once per payslip. A name that is not listed is taken for
    // a column of the payslip, and adds nothing if there is no such column, so a new calculated
    // value must be entered here and in ValoresNomina::Valor.
    static const std::initializer_list<const char*> calculados = {
        "CargoCCEmpresa",       "DedCCTrabSinReducciones", "CuotaCCOperarioForm",     "CargoHEEEmpresa",
        "CargoHENEEmpresa",     "CargoPSVEmpresa",         "CargoATEPEmpresa",        "CargoSolidaridadEmpresa",
        "CuotaIT",              "CuotaIMS",                "CuotaDFP",                "BonificacionCCEmpresa",
        "BonificacionATEPEmpresa", "ReduccionCCEmpresa",   "ReduccionATEPEmpresa",    "ReduccionCCOperario",
        "ReduccionATEPOperario", "BaseReducAportacionPSV", "CuotaReducAportacionPSV", "CargoAdicionalSolidaridadEmp",
        "CuotaAdicionalSolidaridadTra", "DiasCotizacion"};
    // Built once for all terms, so the changeover date is read a single time. For the listed
    // columns a sum would make no sense, and the last payslip's value is given instead.
    const SumaCampo campos{CambioEuro(*this), CodigoOperario,
                           {"Ano", "Mes", "CodigoCategoria", "CodigoEpigrafe", "CodigoEpigrafeSecundario",
                            "NumeroMatricula", "GrupoCotizacion", "CodigoContrato", "FechaInicioContrato",
                            "FechaInicioBonificacion", "FechaFinBonificacion"}};
    double total = 0;
    for (const Termino& t : Terminos(DatosAgrupacion)) {
        double v = 0;
        try {
            const QString& o = t.operando;
            // The order of the tests gives each operand its meaning: constant, concept number,
            // line reference, calculated name and, failing all these, column. A column whose name
            // fits an earlier form cannot be reached.
            if (EsConstante(o)) {
                v = Constante(o);
            } else if (EsEntero(o)) {
                // Each term that needs the payslips walks the dataset again from the first row and
                // leaves it at the end, so the caller cannot count on its earlier position.
                for (Nomina->First(); !Nomina->Eof(); Nomina->Next()) {
                    // Lower and upper limit are the same four key values, which confines LNomina
                    // to the lines of the current payslip.
                    LNomina->SetRange({int(Campo(Nomina, QStringLiteral("CodigoOperario"))),
                                       int(Campo(Nomina, QStringLiteral("Ano"))),
                                       int(Campo(Nomina, QStringLiteral("Mes"))),
                                       Texto(Nomina, QStringLiteral("TipoNomina"))},
                                      {int(Campo(Nomina, QStringLiteral("CodigoOperario"))),
                                       int(Campo(Nomina, QStringLiteral("Ano"))),
                                       int(Campo(Nomina, QStringLiteral("Mes"))),
                                       Texto(Nomina, QStringLiteral("TipoNomina"))});
                    for (LNomina->First(); !LNomina->Eof(); LNomina->Next()) {
                        // The concept is compared as text, so "5" does not match a line stored as
                        // "005".
                        if (!TipoTomado(TiposNomina, Texto(LNomina, QStringLiteral("TipoNomina"))) ||
                            Texto(LNomina, QStringLiteral("NumeroConcepto")) != o)
                            continue;
                        // Amounts are rounded line by line before they are added; quantities are
                        // added as stored, since they are not money.
                        v += t.cantidad ? Campo(LNomina, QStringLiteral("Cantidad"))
                                        : RedondearMonedaBase(Campo(LNomina, QStringLiteral("Importe")));
                    }
                }
            } else if (EsReferenciaLinea(o)) {
                v = ReferenciaLinea(o, ValorLineasArray);
            } else if (EnLista(o, calculados)) {
                for (Nomina->First(); !Nomina->Eof(); Nomina->Next())
                    if (TipoTomado(TiposNomina, Texto(Nomina, QStringLiteral("TipoNomina"))))
                        v += ValoresCalculados(int(Campo(Nomina, QStringLiteral("CodigoOperario"))),
                                               int(Campo(Nomina, QStringLiteral("Ano"))),
                                               int(Campo(Nomina, QStringLiteral("Mes"))),
                                               Texto(Nomina, QStringLiteral("TipoNomina")), o);
            } else {
                for (Nomina->First(); !Nomina->Eof(); Nomina->Next())
                    if (TipoTomado(TiposNomina, Texto(Nomina, QStringLiteral("TipoNomina"))))
                        campos.sumar(Nomina, o, v);
            }
        } catch (const std::exception& e) {
            // A term that cannot be read counts 0; the reason goes to the log.
            bd::RegistrarFallo(QStringLiteral("término ") + t.operando, e);
            // What earlier payslips had added to this term is dropped as well, so a failing term
            // does not count in part.
            v = 0;
        }
        // A term that failed is applied too, as 0: under "+" it changes nothing, but under "x" or
        // "/" it makes the total 0.
        total = Aplicar(*this, total, t.op, v);
    }
    return total;
}

// --------------------------------------------------- formula over a period

double TMDNominas::CalculaValorDatosAgrupacionInforme2(int CodigoOperario, int Ejercicio, int DesdeMes, int HastaMes,
                                                       const QString& TiposNomina, const QString& DatosAgrupacion,
                                                       TDataSet* Nomina, const QList<double>& ValorLineasArray)
{
    // The year in the queries is taken from each payslip row, so this parameter has no part in the
    // result.
    Q_UNUSED(Ejercicio);
    // Works like CalculaValorDatosAgrupacionInforme, but it also checks the months of settlements
    // and asks the database for the concept sums, so it does not need LNomina open.
    if (!ModuloDatos->AbrirEIniciarTablaOK(Base) || !ModuloDatos->AbrirEIniciarTablaOK(Epigrafe))
        return 0;
    static const std::initializer_list<const char*> calculados = {
        "CargoCCEmpresa",       "DedCCTrabSinReducciones", "CuotaCCOperarioForm",     "CargoHEEEmpresa",
        "CargoHENEEmpresa",     "CargoPSVEmpresa",         "CargoATEPEmpresa",        "CargoSolidaridadEmpresa",
        "CuotaIT",              "CuotaIMS",                "CuotaDFP",                "BonificacionCCEmpresa",
        "BonificacionATEPEmpresa", "ReduccionCCEmpresa",   "ReduccionCCOperario",     "ReduccionATEPEmpresa",
        "BaseReducAportacionPSV", "CuotaReducAportacionPSV", "CargoAdicionalSolidaridadEmp",
        "CuotaAdicionalSolidaridadTra", "DiasCotizacion"};
    const SumaCampo campos{CambioEuro(*this), CodigoOperario,
                           {"Ano", "Mes", "CodigoCategoria", "CodigoEpigrafe", "CodigoEpigrafeSecundario",
                            "NumeroMatricula", "GrupoCotizacion", "CodigoContrato", "FechaAntiguedad",
                            "FechaInicioContrato", "FechaInicioBonificacion", "FechaFinBonificacion"}};
    // A settlement counts in the months it settles, whatever month it is of.
    const auto liquidada = [&]() {
        // An empty text marks an ordinary payslip, which is accepted. Otherwise the second part
        // between semicolons is the month settled: with 5 there, the payslip counts for months 4
        // to 6 and not for 1 to 3.
        const QString f = Texto(Nomina, QStringLiteral("NominaFiniquitada"));
        if (f.isEmpty())
            return true;
        const int mes = TextoAEntero(ExtraerToken(1, f, QStringLiteral(";")));
        return mes >= DesdeMes && mes <= HastaMes;
    };
    // Used where values come from the payslip itself: both the settled month and the type must
    // fit.
    const auto tomada = [&]() {
        return liquidada() && TipoTomado(TiposNomina, Texto(Nomina, QStringLiteral("TipoNomina")));
    };
    double total = 0;
    for (const Termino& t : Terminos(DatosAgrupacion)) {
        double v = 0;
        try {
            const QString& o = t.operando;
            if (EsConstante(o)) {
                v = Constante(o);
            } else if (EsEntero(o)) {
                for (Nomina->First(); !Nomina->Eof(); Nomina->Next()) {
                    // The query runs once for each accepted payslip. The payslip type is bound as
                    // a parameter, while the concept goes into the text; having passed EsEntero,
                    // it is a number and holds no quote that would end the literal.
                    if (!liquidada())
                        continue;
                    // A sum that cannot be read leaves the term at 0 (the
                    // failure is logged).
                    const auto r = bd::IntentarFilas(
                        (t.cantidad ? QStringLiteral("SELECT SUM(Cantidad) As Valor FROM LNOMINA ")
                                    : QStringLiteral("SELECT SUM(Importe) As Valor FROM LNOMINA ")) +
                            QStringLiteral("WHERE CodigoOperario = ") +
                            QString::number(int(Campo(Nomina, QStringLiteral("CodigoOperario")))) +
                            QStringLiteral(" AND ") + QStringLiteral("Ano = ") +
                            QString::number(int(Campo(Nomina, QStringLiteral("Ano")))) + QStringLiteral(" AND ") +
                            QStringLiteral("Mes =") + QString::number(int(Campo(Nomina, QStringLiteral("Mes")))) +
                            QStringLiteral(" AND ") + QStringLiteral("TipoNomina = ?") + QStringLiteral(" AND ") +
                            QStringLiteral("NumeroConcepto = ") + QStringLiteral("'") + o + QStringLiteral("'"),
                        {Texto(Nomina, QStringLiteral("TipoNomina"))});
                    if (!r) {
                        // The sums already added are discarded: if two payslips gave 100 and 50
                        // and the third query fails, the term is 0 and not 150. The break leaves
                        // the payslip loop, and the formula goes on with the next term.
                        v = 0;
                        break;
                    }
                    v += Campo(*r, 0, u"Valor");
                }
            } else if (EnLista(o, calculados)) {
                for (Nomina->First(); !Nomina->Eof(); Nomina->Next())
                    if (tomada())
                        v += ValoresCalculados(int(Campo(Nomina, QStringLiteral("CodigoOperario"))),
                                               int(Campo(Nomina, QStringLiteral("Ano"))),
                                               int(Campo(Nomina, QStringLiteral("Mes"))),
                                               Texto(Nomina, QStringLiteral("TipoNomina")), o);
            } else {
                for (Nomina->First(); !Nomina->Eof(); Nomina->Next())
                    if (tomada())
                        campos.sumar(Nomina, o, v);
            }
            // A line reference reaches this point after the column branch above has run with a
            // name like "L2". The assignment replaces whatever that branch summed, so the line's
            // value is what counts.
            if (EsReferenciaLinea(o))
                v = ReferenciaLinea(o, ValorLineasArray);
        } catch (const std::exception& e) {
            // A term that cannot be read counts 0; the reason goes to the log.
            bd::RegistrarFallo(QStringLiteral("término ") + t.operando, e);
            v = 0;
        }
        total = Aplicar(*this, total, t.op, v);
    }
    return total;
}

// ------------------------------------------------- named payslip values

namespace {

// The named values of one payslip over its row as read, with the base row in
// force; each part of the context is read the first time a name needs it.
class ValoresNomina {
public:
    // The caller must have placed md.Base on the row for the payslip's period and read the payslip
    // into the two maps. What nearly every name needs is worked out here; what costs a query is
    // left to the cached methods. Under regime "0163" BD is BaseTarifa, otherwise BaseATEP.
    ValoresNomina(TMDNominas& md, int CodigoOperario, int Ejercicio, int Mes, const QString& TipoNomina,
                  QHash<QString, double> numeros, QHash<QString, QString> textos)
        : md(md), CodigoOperario(CodigoOperario), Ejercicio(Ejercicio), Mes(Mes), TipoNomina(TipoNomina),
          numeros(std::move(numeros)), textos(std::move(textos)), c(QString::number(CodigoOperario)),
          clave(c + QStringLiteral(" AND ") + QStringLiteral("Ano = ") + QString::number(Ejercicio) +
                QStringLiteral(" AND ") + QStringLiteral("Mes = ") + QString::number(Mes) + QStringLiteral(" AND ") +
                QStringLiteral("TipoNomina = ?")),
          valorTipo({TipoNomina}), codigoContrato(int(n("CodigoContrato"))),
          M(TMDNominas::RecargoEquidadAno(Ejercicio).Empresa),
          BD(md.ParametroTexto(QStringLiteral("RegimenSS")) == QLatin1String("0163") ? n("BaseTarifa")
                                                                                     : n("BaseATEP")),
          extra(TipoNomina == QLatin1String("Extra")),
          B1(n("BaseATEP") - n("BaseILTEnfermedad") - n("BaseILTAccidente") - n("BaseILTMaternidad") -
             n("BaseILTMaternidadParcial")),
          conBajas(n("DiasILTEnfermedad") != 0 || n("DiasILTMaternidad") != 0 || n("DiasILTMaternidadParcial") != 0 ||
                   n("DiasILTAccidente") != 0 || n("BaseRegulacionAT") != 0),
          tipoBonificacion(texto("TipoBonificacion")),
          conBonificacion(EnLista(tipoBonificacion, {"Bonificacion", "Reduccion", "Boni.Maternidad"})),
          claveNomina(texto("ClaveColectivo"))
    {
    }

    // Picks the formula by name and returns its result before currency conversion and final
    // rounding, which ValoresCalculados does for all names alike.
    double Valor(const QString& nombre)
    {
        if (EnLista(nombre, {"CuotaCCOperarioForm", "CargoCCEmpresa", "DedCCTrabSinReducciones"}))
            return ContingenciasComunes(nombre);
        if (EnLista(nombre, {"CargoHEEEmpresa", "CargoHENEEmpresa", "CargoPSVEmpresa", "CargoSolidaridadEmpresa"}))
            return CargosEmpresa(nombre);
        if (nombre == QLatin1String("CargoATEPEmpresa"))
            return CargoATEPEmpresa();
        if (nombre == QLatin1String("CuotaDFP"))
            return CuotaDFP();
        if (nombre == QLatin1String("CuotaIT") || nombre == QLatin1String("CuotaIMS"))
            return CuotaITIMS(nombre == QLatin1String("CuotaIT"));
        if (nombre == QLatin1String("BonificacionCCEmpresa"))
            return BonificacionCCEmpresa();
        if (nombre == QLatin1String("BonificacionATEPEmpresa"))
            return BonificacionATEPEmpresa();
        if (EnLista(nombre, {"ReduccionCCEmpresa", "ReduccionAgraria", "ReduccionCCOperario"}))
            return Reducciones(nombre);
        if (nombre == QLatin1String("BaseReducAportacionPSV") || nombre == QLatin1String("CuotaReducAportacionPSV"))
            return ReduccionAportacionPSV(nombre == QLatin1String("CuotaReducAportacionPSV"));
        if (nombre == QLatin1String("CargoAdicionalSolidaridadEmp"))
            return md.CotizacionAdicionalSolidaridadEmpresa(CodigoOperario, Ejercicio, Mes, TipoNomina);
        if (nombre == QLatin1String("CuotaAdicionalSolidaridadTra"))
            return n("ImporteExcesPrimerTramo") + n("ImporteExcesSegundoTramo") + n("ImporteExcesTercerTramo");
        // Names without a formula end here with 0. DiasCotizacion is one of them: its days are
        // added by ValoresCalculados afterwards.
        return 0;
    }

private:
    // ----------------------------------------------------------- context
    double n(const char* col) const { return numeros.value(QString::fromLatin1(col)); }
    // A column that is not in the map gives an empty text, just as n() gives 0. Text columns are
    // not in the numeric map, so they must be read through this method.
    QString texto(const char* col) const { return textos.value(QString::fromLatin1(col)); }
    // Reads the live row of md.Base, not a copy, so nothing called during a calculation may leave
    // that table on another row.
    double b(const char* col) const { return Campo(md.Base, QString::fromLatin1(col)); }
    double R(double x) const { return md.RedondeoNomina(x); }

    bool reduccionTotal()
    {
        // True only if the contract named by the payslip's NumeroContrato has a percentage of
        // exactly 100; no value counts as no total reduction. The answer is kept because several
        // formulas ask for it.
        if (!reduccionTotal_) {
            const QVariant r =
                bd::Valor(QStringLiteral("SELECT PorReduccionCCExceptoIT  FROM HCONTRAT WHERE CodigoOperario = ") + c +
                          QStringLiteral(" AND ") + QStringLiteral("NumeroContrato = ") +
                          QString::number(int(n("NumeroContrato"))));
            reduccionTotal_ = !r.isNull() && bd::NumeroDe(r) == 100;
        }
        return *reduccionTotal_;
    }
    QString clase()
    {
        // The contract class chooses between the general, part-time and apprentice formulas, so it
        // is asked for many times and looked up once.
        if (!clase_)
            clase_ = md.TipoContrato(codigoContrato);
        return *clase_;
    }
    double DE()
    {
        // The unemployment rate depends on the contract class. A class without columns of its own
        // uses the general DesempleoEmpresa; DO does the same for the worker's rate.
        const auto d = ColumnasDesempleoContrato(clase());
        return b(d ? d->empresa : "DesempleoEmpresa");
    }
    double DO()
    {
        const auto d = ColumnasDesempleoContrato(clase());
        return b(d ? d->operario : "DesempleoOperario");
    }
    QString claveColectivo()
    {
        // The key of the payslip's first bonus line by Linea. It is not the same as claveNomina,
        // which comes from the ClaveColectivo column of the payslip itself.
        if (!claveColectivo_)
            claveColectivo_ = bd::Texto(QStringLiteral("SELECT TOP 1 ClaveColectivo FROM LBONIFIC WHERE CodigoOperario = ") +
                                            clave + QStringLiteral(" ORDER BY Linea ASC"),
                                        valorTipo)
                                  .trimmed();
        return *claveColectivo_;
    }
    // The share an exemption of the collective leaves to pay.
    double exoneracion(const QString& colectivo)
    {
        // An exemption of 40 percent leaves 0.6 of the quota to pay. With no matching line, or
        // more than one, EnteroUnico gives 0 and the factor is 1, so nothing is exempted.
        const int p = EnteroUnico(bd::Filas(QStringLiteral("SELECT Porcentaje FROM LBONIFIC WHERE CodigoOperario = ") +
                                                clave + QStringLiteral(" AND ") + QStringLiteral("Tipo = ") +
                                                ValorASQL(QStringLiteral("Exoneracion de Cuotas")) +
                                                QStringLiteral(" AND ") + QStringLiteral("ClaveColectivo = ") +
                                                ValorASQL(colectivo) + QStringLiteral(" ORDER BY Linea ASC"),
                                            valorTipo));
        return (100.0 - p) / 100;
    }
    double FRE()
    {
        // The factor for the regulation bases. FAlta is its counterpart for the ordinary bases,
        // and the formulas below keep the two apart because their exemptions may differ.
        if (!FRE_)
            FRE_ = exoneracion(QStringLiteral("RE"));
        return *FRE_;
    }
    double FAlta()
    {
        if (!FAlta_)
            FAlta_ = exoneracion(QStringLiteral("Alta"));
        return *FAlta_;
    }
    // The regulation base with its exempt part already taken off. Quotas worked out on B2 must not
    // be multiplied by FRE again.
    double RA() { return R(n("BaseRegulacionAT") * FRE()); }
    // For these classes the base row holds fixed quotas, which the formulas return as they are
    // instead of applying a percentage to a base.
    bool aprendiz() { return clase() == QLatin1String("Aprendizaje") || clase() == QLatin1String("Formacion"); }
    bool parcialReducido() { return clase() == QLatin1String("Parcial Reducido"); }
    // The employer's joint rate in percent: with 0.6 for training, 0.2 for Fogasa and 5.5 for
    // unemployment it is 6.3.
    double E() { return b("FPEmpresa") + b("FogasaEmpresa") + DE(); }
    // Under a total reduction only the part of the rate outside CCEmpresaExceptoIT remains: with
    // 23.6 and 20, it is 3.6.
    double ccEmpresa() { return reduccionTotal() ? b("CCEmpresa") - b("CCEmpresaExceptoIT") : b("CCEmpresa"); }
    db::Result lineasBonificacion() const
    {
        return bd::Filas(QStringLiteral("SELECT * FROM LBONIFIC WHERE CodigoOperario = ") + clave, valorTipo);
    }
    // The whole benefit of one bonus line: its general amount plus the parts for sickness,
    // accident, maternity, part-time maternity and regulation.
    static double sumaLinea(const db::Result& l, int i)
    {
        return Campo(l, i, u"Importe") + Campo(l, i, u"BonificacionEnfermedad") + Campo(l, i, u"BonificacionAccidente") +
               Campo(l, i, u"BonificacionMaternidad") + Campo(l, i, u"BonificacionMaternidadPar") +
               Campo(l, i, u"BonificacionRegulacion");
    }
    // The IT and IMS quotas on a base: the payslip's epigraphs, or 126 for
    // the leave and regulation bases.
    void itims(double base, bool epigrafe126, double& it, double& ims)
    {
        // Both results are set to 0 before the call, so no value from an earlier call can remain
        // in the caller's variables.
        it = ims = 0;
        md.CalculaCuotasITIMS(base, Ejercicio, epigrafe126 ? 126 : int(n("CodigoEpigrafe")),
                              epigrafe126 ? 0 : int(n("CodigoEpigrafeSecundario")), texto("CodigoOcupacion"), it, ims);
    }
    // The counterpart of B1: the leave bases that B1 takes out of BaseATEP, plus the regulation
    // base. With a BaseATEP of 1000, of which 300 are for sickness, B1 is 700 and B2 is 300 if
    // there is no regulation.
    double B2()
    {
        return n("BaseILTEnfermedad") + n("BaseILTMaternidad") + n("BaseILTMaternidadParcial") + n("BaseILTAccidente") +
               RA();
    }
    // The contract row a bonus needs; warns when the payslip names none.
    bool contratoBonifica(const char* interviene, bool& existe)
    {
        // Leaves md.Contrato on the contract row, which the tests below read. The existe result is
        // separate from the return value because BonificacionCCEmpresa still adds its fixed amount
        // when the contract exists but the percentage does not apply to the quota.
        existe = ModuloDatos->AbrirEIniciarTablaOK(md.Contrato) && md.Contrato->FindKey({codigoContrato});
        if (!existe) {
            MensajeAdvertencia(QStringLiteral("¡No existe el contrato ") + QString::number(codigoContrato) +
                               QStringLiteral(" para el Operario: ") + c);
            return false;
        }
        // The percentage applies if the contract marks both the given column and CuotaEmpresarial
        // with "SI". A maternity bonus applies whatever those marks say, though it too needs the
        // contract row.
        return (Texto(md.Contrato, QString::fromLatin1(interviene)) == QLatin1String("SI") &&
                Texto(md.Contrato, QStringLiteral("CuotaEmpresarial")) == QLatin1String("SI")) ||
               texto("TipoBonificacion") == QLatin1String("Boni.Maternidad");
    }

    // ------------------------------------------------------------ values
    double ContingenciasComunes(const QString& nombre)
    {
        // Apprentice quotas are left at 0 on an "Extra" payslip: being fixed amounts, they would
        // otherwise be charged again there.
        double q = 0;
        if (nombre == QLatin1String("CuotaCCOperarioForm")) {
            if (aprendiz() && !extra) {
                q = b("CCOperarioAprendizaje");
                // The deduction is made only if the payslip has exactly one bonus line and its
                // percentage is 100. With two lines EnteroUnico gives 0 and the quota stays whole.
                if (EnteroUnico(bd::Filas(QStringLiteral("SELECT Porcentaje FROM LBONIFIC WHERE CodigoOperario = ") +
                                              clave + QStringLiteral(" ORDER BY Linea ASC"),
                                          valorTipo)) == 100)
                    q -= 1.26;
            }
        } else if (nombre == QLatin1String("CargoCCEmpresa")) {
            // Each base is rounded by itself with its own exemption factor. A BaseTarifa of 1000
            // at 23.6 percent gives 236, or 141.60 when 40 percent is exempt.
            // ImporteIncInferior7Dias is added whole, outside both exemptions.
            if (!aprendiz() && !parcialReducido())
                q = R(n("BaseTarifa") * ccEmpresa() / 100 * FAlta()) +
                    R(n("BaseRegulacionCC") * ccEmpresa() / 100 * FRE()) + n("ImporteIncInferior7Dias");
            else if (!aprendiz() && parcialReducido())
                q = R(n("BaseTarifa") * b("CCParcialesEmpresa") / 100);
            else if (!extra)
                q = b("CCEmpresaAprendizaje");
        } else if (nombre == QLatin1String("DedCCTrabSinReducciones")) {
            // Under a total reduction the worker's quota is worked out again from the rate;
            // otherwise the deduction stored in the payslip is taken.
            if (!aprendiz())
                q = reduccionTotal() ? R(n("BaseTarifa") * b("CCOperario") / 100 * FAlta()) : n("DeduccionCC");
            else if (!extra)
                q = b("CCOperarioAprendizaje");
        }
        return q;
    }

    double CargosEmpresa(const QString& nombre)
    {
        double q = 0;
        if (nombre == QLatin1String("CargoHEEEmpresa")) {
            q = R(n("BaseHEE") * b("HEEEmpresa") / 100 * FAlta());
        } else if (nombre == QLatin1String("CargoHENEEmpresa")) {
            q = R(n("BaseHENE") * b("HENEEmpresa") / 100 * FAlta());
        } else if (nombre == QLatin1String("CargoPSVEmpresa")) {
            // The worker's deduction serves as the switch: if the payslip deducted nothing for
            // this concept, the employer is charged nothing either. Solidarity below follows the
            // same rule.
            if (n("DeduccionPSV") != 0)
                q = R(n("BasePSV") * b("PSVEmpresa") / 100);
        } else if (nombre == QLatin1String("CargoSolidaridadEmpresa")) {
            if (n("DeduccionSolidaridad") != 0)
                q = R(n("BaseTarifa") * b("CuotaSolidaridadEmpresa") / 100);
        }
        return q;
    }

    double CargoATEPEmpresa()
    {
        double q = 0;
        // A total reduction comes first and cancels the charge for every contract class. After it
        // the general, part-time and apprentice cases exclude one another.
        if (reduccionTotal())
            q = 0;
        else if (!aprendiz() && !parcialReducido())
            q = R(E() / 100 * BD * FAlta()) + R(E() / 100 * n("BaseRegulacionAT") * FRE());
        else if (!aprendiz())
            q = R(b("FogasaParcialesEmpresa") / 100 * BD);
        else if (!extra && claveColectivo() != QLatin1String("9928")) {
            // Apprentices pay fixed quotas. Unemployment is added only for the keys "4204" and
            // "4208", and the key "9928" pays none of this; the key is that of the first bonus
            // line, not the payslip's.
            q = b("FogasaEmpresaAprendizaje") + b("FPEmpresaAprendizaje");
            if (claveColectivo() == QLatin1String("4204") || claveColectivo() == QLatin1String("4208"))
                q += b("DesempEmpresaAprendizaje");
        }
        return q;
    }

    double CuotaDFP()
    {
        double q = 0;
        if (n("ImporReduccionCCExceptoIT") != 0)
            return q;
        if (!aprendiz() && !parcialReducido()) {
            if (!reduccionTotal()) {
                // The worker's joint rate, matching E() for the employer. The worker's base B may
                // differ from BD, so the two are charged separately.
                const double O = b("FPOperario") + b("FogasaOperario") + DO();
                const double B = n("BaseATEPOperario");
                q = R(B * E() / 100);
                // With equal bases the exemption has to be applied here, because the difference BD
                // - B in the last step is then 0 and would carry none of it.
                if (BD == B)
                    q = R(q * FAlta());
                // The worker's share is left out when the company alone contributes. It is not
                // reduced by FAlta, which acts on the employer's quota.
                if (texto("CotExclusivamenteEmpresa") != QLatin1String("SI"))
                    q += R(B * O / 100);
                // The part of BD above the worker's base bears the employer's rate only. With BD
                // 1000, B 800, rates of 6 and 2 percent and no exemption or regulation, the quota
                // is 48 + 16 + 12 = 76.
                q += R((BD - B) * E() / 100 * FAlta()) + R(n("BaseRegulacionAT") * E() / 100 * FRE());
            }
        } else if (!aprendiz()) {
            // Employer and worker rates are added before rounding, so the joint quota is rounded
            // once.
            q = R((b("FogasaParcialesEmpresa") + b("FogasaParcialesOperario")) / 100 * BD);
        } else if (!extra && claveColectivo() != QLatin1String("9928")) {
            q = b("FogasaEmpresaAprendizaje") + b("FPEmpresaAprendizaje") + b("FogasaOperarioAprendizaje") +
                b("FPOperarioAprendizaje");
            if (claveColectivo() == QLatin1String("4204") || claveColectivo() == QLatin1String("4208"))
                q += b("DesempEmpresaAprendizaje") + b("DesempOperarioAprendizaje");
        }
        return q;
    }

    double CuotaITIMS(bool it)
    {
        if (aprendiz() && !extra)
            return b(it ? "ILTEmpresaAprendizaje" : "IMSEmpresaAprendizaje");
        double cit = 0, cims = 0;
        itims(B1, false, cit, cims);
        // The ordinary part uses the payslip's own epigraphs and bears the exemption FAlta. The
        // part for leave and regulation is added as it comes, since RA() has already taken the
        // exempt share off its base.
        double q = R((it ? cit : cims) * FAlta());
        if (conBajas) {
            itims(B2(), true, cit, cims);
            q += it ? cit : cims;
        }
        return q;
    }

    double BonificacionCCEmpresa()
    {
        double q = 0;
        // Formation contracts and these payslip keys get no percentage bonus here, but the amounts
        // further down, from the payslip and its bonus lines, are still added for them.
        if (conBonificacion && clase() != QLatin1String("Formacion") &&
            !EnLista(claveNomina, {"4204", "4208", "9928"})) {
            bool existe = false;
            const bool cuota = contratoBonifica("IntervieneCC", existe);
            if (existe) {
                const double pb = n("PorcentajeBonificacion");
                // The quota is rounded first and the bonus on it again: 1000 at 23.6 percent is
                // 236, and half of it is 118. The order matters for the last cent.
                if (cuota)
                    q += R(R(n("BaseTarifa") * b("CCEmpresa") / 100) * pb / 100);
                // The fixed amount needs the contract to exist, but not its marks.
                q += n("ImporteBonificacion");
                if (pb != 0)
                    q += R(n("BaseRegulacionCC") * b("CCEmpresa") / 100 * pb / 100);
            }
        }
        if (n("ImporteBonificacion60") != 0)
            q += R(n("ImporteBonificacion60")) +
                 R(R(n("BaseRegulacionCC") * b("CCEmpresaExceptoIT") / 100) * n("PorcentajeBonificacion60") / 100);
        q += R(n("BoniFormacionPresencial")) + R(n("BoniFormacionADistancia"));
        // Bonus lines count by the full text of their type, accents included, so a type whose
        // stored wording changes drops out of the sum without any error. These types and those in
        // Reducciones do not overlap, so no line is counted in both.
        const db::Result l = lineasBonificacion();
        for (int i = 0; i < l.rows.size(); ++i)
            if (EnLista(Texto(l, i, u"Tipo"),
                        {"07-Bonificacion Maternidad", "07-Bonificacion", "10-Bonificacion Formacion Teorica Presencial",
                         "11-Bonificacion Formacion Teorica a Distancia", "13-Bonificacion Centros Especiales Empleo",
                         "16-Bonificacion Mayores 60 años", "20-Bonificacion Ceuta y Melilla",
                         "22-Programa Fomento Empleo desde 6/2006 (Importe)",
                         "23-Bonificacion Plan apoyo al sector Textil", "24-Bonificacion I + D + I",
                         "28-Bonificaciones por Exped.Regulacion Empleo", "32-Garantía juvenil",
                         "33-Bonificación Tutorías", "22-Bonificacion primeros 500 euros"}))
                q += sumaLinea(l, i);
        return q;
    }

    double BonificacionATEPEmpresa()
    {
        double q = 0;
        // Only the key "9928" is excluded here; "4204" and "4208", which lose the percentage in
        // BonificacionCCEmpresa, keep this one.
        if (conBonificacion && clase() != QLatin1String("Formacion") && claveNomina != QLatin1String("9928")) {
            bool existe = false;
            const bool cuota = contratoBonifica("IntervieneCP", existe);
            if (existe && cuota) {
                const double P = n("PorcentajeBonificacion");
                double it1 = 0, ims1 = 0, it2 = 0, ims2 = 0;
                itims(B1, false, it1, ims1);
                itims(B2(), true, it2, ims2);
                // The percentage is applied to each quota in turn: IT and IMS on the ordinary
                // base, the same on the leave base, the joint rate E() on BaseATEP plus
                // regulation, and both kinds of overtime. Each product is rounded separately
                // except the one with E(), where only the quota is rounded.
                q = R(P * (it1 + ims1) / 100) + R(P * (it2 + ims2) / 100) + P / 100 * R(E() / 100 * (n("BaseATEP") + RA())) +
                    R(n("BaseHEE") * b("HEEEmpresa") / 100 * P / 100) + R(n("BaseHENE") * b("HENEEmpresa") / 100 * P / 100);
            }
        }
        return q;
    }

    double Reducciones(const QString& nombre)
    {
        double q = 0;
        if (nombre == QLatin1String("ReduccionCCEmpresa")) {
            const double imp = n("ImporReduccionCCExceptoIT");
            if (imp != 0 && imp != 100)
                q += R(R((n("BaseTarifa") + n("BaseRegulacionCC")) * b("CCEmpresaExceptoIT") / 100) *
                       n("PorReduccionCCExceptoIT") / 100);
            const db::Result l = lineasBonificacion();
            for (int i = 0; i < l.rows.size(); ++i)
                if (EnLista(Texto(l, i, u"Tipo"),
                            {"06-Reduccion", "06-Trabajadores de 59 años de edad y 5 o más años",
                             "18-Reducción por Exención de desempleo", "25-Exención desempleo hijos < 30 años Autónomos",
                             "26-Reducciones REA Cuantía mensual", "27-Reducciones REA Jornadas reales",
                             "29-Reducciones SEA. Contingencias comunes", "31-Reducciones RDL-3/2014",
                             "34-Tarifa Reducida 500 primeros euros"}))
                    q += sumaLinea(l, i);
        } else if (nombre == QLatin1String("ReduccionAgraria")) {
            // This name is not among the calculated ones of the two formula evaluators, where it
            // is summed as a column. It is reached only by calling ValoresCalculados with it.
            if (n("ReduccionAgraria") != 0)
                q = R(n("ReduccionAgraria"));
        } else if (nombre == QLatin1String("ReduccionCCOperario")) {
            // Here the line's own key decides, not its type: each "9928" line contributes its
            // percentage of the worker's fixed apprentice quota.
            const db::Result l = lineasBonificacion();
            for (int i = 0; i < l.rows.size(); ++i)
                if (Texto(l, i, u"ClaveColectivo") == QLatin1String("9928"))
                    q += md.ImporteCuota(Campo(l, i, u"Porcentaje"), b("CCOperarioAprendizaje"));
        }
        return q;
    }

    double ReduccionAportacionPSV(bool cuota)
    {
        // Takes the amount of concept 116, but only if the payslip's BasePSV is not 0 and lies
        // below BaseTarifa and its key is not "9928". The quota also requires a contract code
        // other than 0.
        const double importe = bd::Numero(
            QStringLiteral("SELECT L.Importe FROM LNOMINA L JOIN NOMINA N ON N.CodigoOperario = L.CodigoOperario AND "
                           "N.Ano = L.Ano  AND N.Mes = L.mes AND                  N.TipoNomina = L.TipoNomina WHERE "
                           "L.CodigoOperario = ") +
                c + QStringLiteral("  AND L.NumeroConcepto = 116") + QStringLiteral("  AND L.Ano = ") +
                QString::number(Ejercicio) + QStringLiteral("  AND L.Mes = ") + QString::number(Mes) +
                QStringLiteral("  AND L.TipoNomina = ?") + QStringLiteral("  AND N.ClaveColectivo <> ") +
                ValorASQL(QStringLiteral("9928")) +
                (cuota ? QStringLiteral("  AND N.CodigoContrato <> ") + ValorASQL(QStringLiteral("0")) : QString()) +
                QStringLiteral("  AND N.BasePSV < N.BaseTarifa ") + QStringLiteral("  AND N.BasePSV <> 0"),
            valorTipo);
        // The quota applies the employer's rate less M: an amount of 200 with rates of 23.6 and
        // 0.6 gives 200 * 23 / 100 = 46.
        return cuota ? importe * (ccEmpresa() - M) / 100 : importe;
    }

    // Members are initialised in the order declared here, whatever the order in the constructor.
    // The maps must stay above codigoContrato, BD, B1 and the others that read them through n()
    // and texto(), and c above clave.
    TMDNominas& md;
    const int CodigoOperario, Ejercicio, Mes;
    const QString TipoNomina;
    const QHash<QString, double> numeros;
    const QHash<QString, QString> textos;
    const QString c;
    // The payslip's condition after "CodigoOperario = "; its type is bound.
    const QString clave;
    const QVariantList valorTipo;
    const int codigoContrato;
    const double M, BD;
    const bool extra;
    const double B1;
    const bool conBajas;
    const QString tipoBonificacion;
    const bool conBonificacion;
    const QString claveNomina;
    // Empty until first asked for. They are never reset, so one object may serve one payslip only.
    std::optional<bool> reduccionTotal_;
    std::optional<QString> clase_, claveColectivo_;
    std::optional<double> FRE_, FAlta_;
};

}  // namespace

double TMDNominas::ValoresCalculados(int CodigoOperario, int Ejercicio, int Mes, const QString& TipoNomina,
                                     const QString& NombreCampo)
{
    // Returns one named value of one payslip in euros, rounded. A payslip that does not exist
    // gives 0, like an unknown name, so the caller cannot tell the two apart.
    if (!ModuloDatos->AbrirEIniciarTablaOK(Nomina))
        return 0;
    if (!Nomina->FindKey({CodigoOperario, Ejercicio, Mes, TipoNomina}))
        return 0;
    // This must come before ValoresNomina is used, because its rates are read from the current row
    // of Base.
    BuscaBasesYTipos(Base, Ejercicio, Mes);
    // The payslip as it is now: the look-ups below move the module's tables.
    QHash<QString, double> numeros;
    QHash<QString, QString> textos;
    // All columns go into the text map, but only those that are not text into the numeric one; a
    // null number is stored as 0.
    for (const TField* f : Nomina->FieldList()) {
        textos.insert(f->FieldName(), f->AsString());
        if (f->DataType() != ftString && f->DataType() != ftMemo && f->DataType() != ftWideString)
            numeros.insert(f->FieldName(), f->IsNull() ? 0 : ValorCampo(f));
    }
    const double dias = numeros.value(QStringLiteral("DiasDeAlta")) + numeros.value(QStringLiteral("DiasILTEnfermedad")) +
                        numeros.value(QStringLiteral("DiasILTAccidente")) +
                        numeros.value(QStringLiteral("DiasILTMaternidad")) +
                        numeros.value(QStringLiteral("DiasNoRetribuidos"));
    const double q = ValoresNomina(*this, CodigoOperario, Ejercicio, Mes, TipoNomina, numeros, textos).Valor(NombreCampo);

    // Conversion comes before rounding, so a peseta result is rounded only once to the base
    // currency: 16638.6 gives 100.
    double r = EnPesetas(CambioEuro(*this), Ejercicio, Mes) ? RedondearMonedaBase(q / kPesetasPorEuro)
                                                             : RedondearMonedaBase(q);
    // The days are added after the conversion so that they are not divided by the peseta rate. For
    // this name r is 0 up to here, so 20 days of work and 10 of sickness give 30.
    if (NombreCampo == QLatin1String("DiasCotizacion"))
        r += dias;
    return r;
}
