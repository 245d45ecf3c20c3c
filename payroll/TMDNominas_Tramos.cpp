// The day segments of a payslip (LTRAMOS) and the leave percentage add-on.
#include "payroll/TMDNominas.h"
#include "payroll/TramosNomina.h"

#include "components/QZLDatabase.h"
#include "components/QZLTable.h"
#include "genew/datamodule/SentenciasSQL.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/framework/Mensajes.h"
#include "genew/framework/TfGENEINIC.h"
#include "genew/helpers/TextosSQL.h"
#include "genew/helpers/Valores.h"
#include "platform/core/Exceptions.h"
#include "platform/data/Fields.h"

namespace {

// A missing field and a null one both count as 0, so callers cannot tell them from a stored zero.
// The data set itself must not be null.
double NumTramo(const TDataSet* t, const QString& campo)
{
    const TField* f = t->FindField(campo);
    return f && !f->IsNull() ? f->AsFloat() : 0;
}

QString TxtTramo(const TDataSet* t, const QString& campo)
{
    const TField* f = t->FindField(campo);
    return f ? f->AsString() : QString();
}

// Cuts off the time of day, so dates compare by whole days; a missing or null field gives a
// default TDateTime.
TDateTime FechaTramo(const TDataSet* t, const QString& campo)
{
    const TField* f = t->FindField(campo);
    return f && !f->IsNull() ? DateOf(f->AsDateTime()) : TDateTime();
}

// The same for a row of an answer.
double NumTramo(const db::Result& r, int fila, QStringView campo) { return bd::NumeroDe(r.value(fila, campo)); }

QString TxtTramo(const db::Result& r, int fila, QStringView campo) { return bd::TextoDe(r.value(fila, campo)); }

// What the segments read from the module's shared tables, where they stand:
// the contract and the employee found by key, the base limits at the base
// table's current row.
class FuenteModulo : public FuenteTramos {
public:
    FuenteModulo(TMDNominas& md, const ParametrosTramos& p) : m(md), p(p) {}

    // Gathers data from three tables, each looked up on its own, so one that fails to open or has
    // no match leaves only its own fields at their initial values. The lookups move the current
    // row of these shared tables.
    ContratoTramos Contrato(int NumeroContrato, int CodigoContrato) override
    {
        ContratoTramos c;
        // The key is the employee first and then the contract number. The table must be open
        // before FindKey, which the && guarantees.
        if (ModuloDatos->AbrirEIniciarTablaOK(m.HContrato) && m.HContrato->FindKey({p.CodigoOperario, NumeroContrato})) {
            c.PorcentajeReduccionJornada = NumTramo(m.HContrato, QStringLiteral("PorcentajeReduccionJornad"));
            c.HorasMes = NumTramo(m.HContrato, QStringLiteral("HorasMes"));
            c.FechaInicioContrato = FechaTramo(m.HContrato, QStringLiteral("FechaInicioContrato"));
            c.FechaFinalContrato = FechaTramo(m.HContrato, QStringLiteral("FechaFinalContrato"));
        }
        // True only for the exact text "SI"; a contract type that is not found counts as false.
        c.FijoDiscontinuo = ModuloDatos->AbrirEIniciarTablaOK(m.Contrato) && m.Contrato->FindKey({CodigoContrato}) &&
                            TxtTramo(m.Contrato, QStringLiteral("FijoDiscontinuo")) == QLatin1String("SI");
        if (ModuloDatos->AbrirEIniciarTablaOK(m.Personal) && m.Personal->FindKey({p.CodigoOperario}))
            c.TipoCotizacionPersonal = TxtTramo(m.Personal, QStringLiteral("TipoCotizacion"));
        return c;
    }
    int CodigoOperarioCalendarios() override { return ModuloDatos->CodigoOperarioCalendarios(p.CodigoOperario); }
    double Minimo(int GrupoCotizacion, const QString& TipoCotizacion) override
    {
        return m.Minimo(GrupoCotizacion, TipoCotizacion);
    }
    double TopeMinimo(const QString& TipoCotizacion, TDateTime FechaTramo) override
    {
        return m.TopeMinimo(p.CodigoOperario, TipoCotizacion, FechaTramo);
    }
    // The monthly ceiling is rounded with the payroll rule here, whereas TopeMinimo passes its
    // value on as it comes. The parameter hides the FechaTramo helper inside both methods.
    double TopeMaximoMensual(TDateTime FechaTramo) override
    {
        return m.RedondeoNomina(m.TopeMaximo(p.CodigoOperario, QStringLiteral("Mensual"), FechaTramo));
    }
    // Opens LTRAMOS only if it is closed, so a table already in use is not opened again.
    void AntesDeGrabar() override
    {
        if (!m.LTramos->Active())
            ModuloDatos->AbrirEIniciarTablaOK(m.LTramos);
    }
    // Warns the user with the full key of the segment and returns normally; it does not throw.
    void ErrorGrabando(int Linea) override
    {
        MensajeAdvertencia(QStringLiteral("No se ha podido generar el Tramo Op: ") + QString::number(p.CodigoOperario) +
                           QStringLiteral(" Año: ") + QString::number(p.Ano) + QStringLiteral(" Mes: ") +
                           QString::number(p.Mes) + QStringLiteral(" Tipo Nomina: ") + p.TipoNomina +
                           QStringLiteral(" Linea: ") + QString::number(Linea));
    }

private:
    TMDNominas& m;
    // Held by reference, like the module, so the parameters must outlive this object.
    const ParametrosTramos& p;
};

}  // namespace

// Never returns null: without a framework object, database or handle it throws, so callers can use
// the reference unchecked. The connection stays owned by the database component.
db::Connection& TMDNominas::Conexion() const
{
    db::Connection* c = fGENEINIC && fGENEINIC->Database ? fGENEINIC->Database->Handle() : nullptr;
    if (!c)
        throw Exception(QStringLiteral("No hay conexión con la base de datos."));
    return *c;
}

// The work is done by TramosNomina, which reads the module through FuenteModulo. The parameters
// are declared before the source because it keeps a reference to them, and both live until
// Construir returns.
void TMDNominas::ConstruyeTramos(int CodigoOperario, int AnoActual, int MesActual, const QString& TipoNomina)
{
    const ParametrosTramos p{CodigoOperario, AnoActual, MesActual, TipoNomina};
    FuenteModulo fuente(*this, p);
    TramosNomina(Conexion(), fuente).Construir(p);
}

// Adds up the part of the daily amount that the leave percentage does not cover, times the
// quantity of each line. With a daily amount of 10, Porcentaje 75 and Cantidad 4, a line adds 10 *
// 25 / 100 * 4 = 10.00. A line at 100 per cent adds nothing, and no matching lines give 0.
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
        if (TxtTramo(q, i, u"TipoNomina") == QLatin1String("Atrasos"))
            continue;
        const int concepto = int(NumTramo(q, i, u"NumeroConcepto"));
        // Only these four concepts count; lines with other numbers are left out of the sum.
        if (concepto != 101 && concepto != 102 && concepto != 104 && concepto != 105)
            continue;
        // Each line is rounded before it is added, so the total matches the sum of the rounded
        // lines. Three lines of 7.5075 give 3 * 7.51 = 22.53, while rounding at the end would give
        // 22.52.
        suma += RedondearDecimales(ImporteProrrataDiaria * (100 - NumTramo(q, i, u"Porcentaje")) / 100 * NumTramo(q, i, u"Cantidad"),
                                   2);
    }
    return suma;
}
