/*
 * Builds the rows of the bonus strips in a temporary table, by one of two fills. Both copy the
 * fields a bono shares with the strip by name, then set what the strip alone holds and spread time
 * and amount over the columns of the work type. The fill per day also looks for a strip already
 * made for the operator and date and adds to it. The table must be defined with the PorBono that
 * matches the fill, as its primary key depends on it, and must be open and emptied before the fill
 * starts.
 */
#include "bonus/TirasPrima.h"

#include "components/QZLTable.h"
#include "genew/datamodule/SentenciasSQL.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/helpers/Textos.h"
#include "genew/helpers/TextosSQL.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"

#include <cmath>

namespace {


// A missing field and a null one both count as 0, so the sums and quotients below need no checks
// of their own.
double Numero(TDataSet& d, const char* campo)
{
    TField* f = d.FindField(QString::fromLatin1(campo));
    return f && !f->IsNull() ? f->AsFloat() : 0;
}

// Adds to the current record, which must already be in edit or insert state. A null field counts
// as 0, and a field the dataset lacks is passed over.
void Sumar(TDataSet& d, const QString& campo, double v)
{
    if (TField* f = d.FindField(campo))
        f->SetAsFloat((f->IsNull() ? 0 : f->AsFloat()) + v);
}

void Sumar(TDataSet& d, const char* campo, double v) { Sumar(d, QString::fromLatin1(campo), v); }

double Cociente(double a, double b)
{
    // A zero divisor gives infinity or NaN in floating point, not an exception; both become 0, so
    // neither reaches a strip.
    const double q = a / b;
    return std::isfinite(q) ? q : 0;
}

// What a bono adds to its day's planned time: the hours it was planned to
// take at standard activity, as the bonus calculation reckons them. A rate
// in pieces an hour plans its pieces over the rate; planned hours are per
// piece, or for the whole bono when it has no quantity. The day's strip adds
// them up from its first bono on, so its "Horas" do not depend on which bono
// of the day comes first.
double ContribucionPrevista(TDataSet& bono)
{
    const double previsto = Numero(bono, "TiempoPrevisto");
    const double cantidad = Numero(bono, "Cantidad");
    // In pieces an hour, 120 pieces at a rate of 60 plan 120 / 60 = 2 hours; a rate of 0 gives 0.
    if (bono.FieldByName(QStringLiteral("UnidadTiempo"))->AsString() == QLatin1String("P/Hora"))
        return Cociente(cantidad, previsto);
    // Planned hours of 0.05 for 40 pieces give 2 hours; with quantity 0, planned hours of 1.5 stay
    // 1.5 for the whole bono.
    const double horas = cantidad != 0 ? previsto * cantidad : previsto;
    return std::isfinite(horas) ? horas : 0;
}

}  // namespace

QString DefinicionTablaTiras(bool PorBono)
{
    struct Columna {
        const char* campo;
        const char* tipo;
        int tamano;
        int clave;  // 0 no, 1 always, 2 only per bono
    };
    // Names shared with BONO are what CopiarCamposCoincidentes matches on, and the time and amount
    // names by type must agree with ColumnasDeTipo. Renaming a column here alone would stop it
    // from being filled.
    static const Columna columnas[] = {
        {"CodigoOperario", "ftInteger", 0, 1},
        {"Fecha", "ftDateTime", 0, 1},
        {"Hora", "ftDateTime", 0, 2},
        {"NumeroBono", "ftInteger", 0, 2},
        {"NumeroCopias", "ftSmallint", 0, 0},
        {"NombreOperario", "ftString", 40, 0},
        {"FechaFinal", "ftDateTime", 0, 0},
        {"HoraFinal", "ftDateTime", 0, 0},
        {"TiempoPrevisto", "ftFloat", 0, 0},
        {"UnidadTiempo", "ftString", 10, 0},
        {"TipoTrabajo", "ftString", 20, 0},
        {"Tiempo", "ftFloat", 0, 0},
        {"Cantidad", "ftFloat", 0, 0},
        {"Actividad", "ftFloat", 0, 0},
        {"Puntos", "ftFloat", 0, 0},
        {"PuntosAcumulados", "ftFloat", 0, 0},
        {"TiempoAcumulado", "ftFloat", 0, 0},
        {"ActividadMovil", "ftFloat", 0, 0},
        {"Importe", "ftFloat", 0, 0},
        {"ImporteAcumulado", "ftFloat", 0, 0},
        {"TiempoAPrima", "ftFloat", 0, 0},
        {"TiempoANoControl", "ftFloat", 0, 0},
        {"TiempoParadaImputable", "ftFloat", 0, 0},
        {"TiempoParadaNoImputable", "ftFloat", 0, 0},
        {"ImporteAPrima", "ftFloat", 0, 0},
        {"ImporteANoControl", "ftFloat", 0, 0},
        {"ImporteParadaImputable", "ftFloat", 0, 0},
        {"ImporteParadaNoImputable", "ftFloat", 0, 0},
    };
    QString t = QStringLiteral("Tabla Temporal") + CRLF;
    int n = 0;
    for (const Columna& c : columnas) {
        const bool clave = c.clave == 1 || (c.clave == 2 && PorBono);
        t += QStringLiteral("/C/") + QString::number(++n) + QLatin1Char('/') + QLatin1String(c.campo) +
             QLatin1Char('/') + QLatin1String(c.tipo) + QLatin1Char('/') + QString::number(c.tamano) +
             QLatin1Char('/') + (clave ? QStringLiteral("*") : QString()) + CRLF;
    }
    // The index names the same columns the key marks give above; a change to one needs the same
    // change in the other. Per day, a second row for an operator and date would break the key.
    t += PorBono ? QStringLiteral("/I/1/<Primary>/CodigoOperario;Fecha;Hora;NumeroBono")
                 : QStringLiteral("/I/1/<Primary>/CodigoOperario;Fecha");
    return t;
}

QString SentenciaTirasPorBono(const RangosTirasPrima& r)
{
    // All columns are read because the fill copies by name, and the order is that of the strips'
    // primary key per bono.
    return QStringLiteral("SELECT * FROM BONO WHERE ") +
           CondicionRangoSQL(QStringLiteral("CodigoOperario"), r.DesdeOperario, r.HastaOperario,
                             QStringLiteral("ftInteger")) +
           QStringLiteral(" AND ") +
           CondicionRangoSQL(QStringLiteral("Fecha"), r.DesdeFecha, r.HastaFecha, QStringLiteral("ftDate")) +
           QStringLiteral(" AND ") +
           CondicionRangoSQL(QStringLiteral("NumeroBono"), r.DesdeBono, r.HastaBono, QStringLiteral("ftInteger")) +
           QStringLiteral(" ") + QStringLiteral("ORDER BY CodigoOperario, Fecha, Hora, NumeroBono");
}

// The comparison is exact, capitals included. Callers test Tiempo for empty, so a bono of another
// type keeps its general time and amount but adds to none of the four pairs.
ColumnasTipoTrabajo ColumnasDeTipo(const QString& TipoTrabajo)
{
    if (TipoTrabajo == QLatin1String("A Prima"))
        return {QStringLiteral("TiempoAPrima"), QStringLiteral("ImporteAPrima")};
    if (TipoTrabajo == QLatin1String("A No Control"))
        return {QStringLiteral("TiempoANoControl"), QStringLiteral("ImporteANoControl")};
    if (TipoTrabajo == QLatin1String("Parada Imputable"))
        return {QStringLiteral("TiempoParadaImputable"), QStringLiteral("ImporteParadaImputable")};
    if (TipoTrabajo == QLatin1String("Parada No Imputable"))
        return {QStringLiteral("TiempoParadaNoImputable"), QStringLiteral("ImporteParadaNoImputable")};
    return {};
}

void VaciarTablaTemporal(TQZLTable& tabla)
{
    // Rows left over from the last run would be printed again: a failure
    // stops the run.
    bd::Ejecutar(QStringLiteral("DELETE FROM ") + tabla.TableName(), {}, tabla.DatabaseName());
    // The DELETE does not go through the dataset, so an open table has to be read again. Either
    // branch leaves it open, as the fills need it.
    if (tabla.Active())
        tabla.Refresh();
    else
        tabla.Open();
}

void EliminarTablaTemporal(TQZLTable& tabla)
{
    try {
        const QString nombre = tabla.TableName();
        // Closed before the drop, so that this dataset does not hold the table while it is being
        // removed.
        tabla.Close();
        if (!nombre.isEmpty())
            TModuloDatos::EjecutarSentenciaSQL(QStringLiteral("DROP TABLE ") + nombre, tabla.DatabaseName(),
                                               QStringLiteral("Silenciosa"));
    } catch (...) {
    }
}

void CopiarCamposCoincidentes(TDataSet& origen, TDataSet& destino)
{
    // Going through the target's fields leaves those the source lacks as they are. The target must
    // be in edit or insert state, and a null in the source is copied as well.
    for (int i = 0; i < destino.FieldCount(); ++i) {
        TField* d = destino.Fields(i);
        if (TField* o = origen.FindField(d->FieldName()))
            d->SetAsVariant(o->AsVariant());
    }
}

void LlenarTirasPorBono(TDataSet& tiras, TDataSet& bonos, const std::function<QString(int)>& NombreOperario,
                        const std::function<bool()>& Cancelado)
{
    if (!bonos.Active())
        return;
    for (bonos.First(); !bonos.Eof(); bonos.Next()) {
        // Asked before Append, so cancelling leaves no half-made record; the strips already posted
        // remain.
        if (Cancelado && Cancelado())
            break;
        tiras.Append();
        CopiarCamposCoincidentes(bonos, tiras);
        // Set after the copy, so a field of the same name in the bono cannot replace it.
        tiras.FieldByName(QStringLiteral("NumeroCopias"))->SetAsString(QStringLiteral("1"));
        const int operario = int(Numero(bonos, "CodigoOperario"));
        tiras.FieldByName(QStringLiteral("NombreOperario"))->SetAsString(NombreOperario ? NombreOperario(operario)
                                                                                        : QString());
        const ColumnasTipoTrabajo c = ColumnasDeTipo(bonos.FieldByName(QStringLiteral("TipoTrabajo"))->AsString());
        if (!c.Tiempo.isEmpty()) {
            tiras.FieldByName(c.Tiempo)->SetAsFloat(Numero(bonos, "Tiempo"));
            tiras.FieldByName(c.Importe)->SetAsFloat(Numero(bonos, "Importe"));
        }
        tiras.Post();
    }
}

// Makes or extends a strip for each bono within the number range, both ends included. Bonos must
// come in date and time order, because the running totals on a strip are those of the last one
// read.
void LlenarTirasPorDia(TDataSet& tiras, TDataSet& operarios, const std::function<TDataSet*(int)>& BonosOperario,
                       int DesdeBono, int HastaBono)
{
    if (!operarios.Active())
        return;
    for (operarios.First(); !operarios.Eof(); operarios.Next()) {
        const int codigo = int(Numero(operarios, "Codigo"));
        const QString nombre = operarios.FieldByName(QStringLiteral("Nombre"))->AsString();
        TDataSet* bonos = BonosOperario(codigo);
        // An operator without a dataset, or with a closed one, gets no strips and the fill goes on
        // with the next.
        if (!bonos || !bonos->Active())
            continue;
        for (bonos->First(); !bonos->Eof(); bonos->Next()) {
            const int numero = int(Numero(*bonos, "NumeroBono"));
            if (numero < DesdeBono || numero > HastaBono)
                continue;
            const double tiempo = Numero(*bonos, "Tiempo");
            const QVariant fecha = bonos->FieldByName(QStringLiteral("Fecha"))->AsVariant();
            // The strip is searched for in the table, not remembered from the previous bono. Edit
            // or Append then leaves it open for changes, so the steps after the branch serve both
            // cases.
            const bool hallada = tiras.Locate(QStringLiteral("CodigoOperario;Fecha"), QVariantList{codigo, fecha});
            if (hallada) {
                tiras.Edit();
                TField* fin = tiras.FieldByName(QStringLiteral("FechaFinal"));
                TField* finBono = bonos->FieldByName(QStringLiteral("FechaFinal"));
                if (!finBono->IsNull() && (fin->IsNull() || finBono->AsFloat() < fin->AsFloat()))
                    fin->SetAsVariant(finBono->AsVariant());
                Sumar(tiras, "TiempoPrevisto", ContribucionPrevista(*bonos));
                for (const char* campo : {"Tiempo", "Cantidad", "Puntos", "Importe"})
                    Sumar(tiras, campo, Numero(*bonos, campo));
                // These are running totals in the bono already, so they are replaced, not added:
                // after 100 and then 180 accumulated points the strip holds 180, not 280.
                for (const char* campo : {"PuntosAcumulados", "TiempoAcumulado", "ActividadMovil", "ImporteAcumulado"})
                    tiras.FieldByName(QString::fromLatin1(campo))->SetAsFloat(Numero(*bonos, campo));
            } else {
                tiras.Append();
                CopiarCamposCoincidentes(*bonos, tiras);
                tiras.FieldByName(QStringLiteral("NombreOperario"))->SetAsString(nombre);
                tiras.FieldByName(QStringLiteral("NumeroCopias"))->SetAsString(QStringLiteral("1"));
                // Replaces the copied unit and planned time: the day's bonos may be planned in
                // different units, and ContribucionPrevista brings them all to hours that can be
                // added.
                tiras.FieldByName(QStringLiteral("UnidadTiempo"))->SetAsString(QStringLiteral("Horas"));
                tiras.FieldByName(QStringLiteral("TiempoPrevisto"))->SetAsFloat(ContribucionPrevista(*bonos));
            }
            const QString tipo = bonos->FieldByName(QStringLiteral("TipoTrabajo"))->AsString();
            const ColumnasTipoTrabajo c = ColumnasDeTipo(tipo);
            if (!c.Tiempo.isEmpty()) {
                // Runs for a new strip too, whose column for the type starts without a value and
                // counts as 0.
                Sumar(tiras, c.Tiempo, tiempo);
                Sumar(tiras, c.Importe, Numero(*bonos, "Importe"));
            }
            // Worked out after the sums above, so this bono's time is in the divisor. With 500
            // points and 8 hours, 62.5 is cut to 62. Other work types leave Actividad as it was.
            if (tipo == QLatin1String("A Prima"))
                tiras.FieldByName(QStringLiteral("Actividad"))
                    ->SetAsFloat(std::trunc(Cociente(Numero(tiras, "Puntos"), Numero(tiras, "TiempoAPrima"))));
            // Posted before the next bono is read, so that Locate can find this strip.
            tiras.Post();
        }
    }
}
