/*
 * Keeps the bonus parameter row at hand and works out an operator's latest moving activity. The
 * constructor names both tables and then opens only Parametros; the getters read that row through
 * two helpers, texto and numero, which turn a closed table, an empty one or a missing column into
 * an empty text or 0. The activity does not use that row: it comes from a query built and run at
 * each call.
 */
#include "bonus/TMDPrimas.h"

#include "components/QZLQuery.h"
#include "components/QZLTable.h"
#include "genew/datamodule/SentenciasSQL.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/helpers/Fechas.h"
#include "genew/helpers/TextosSQL.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"

TMDPrimas* MDPrimas = nullptr;

TMDPrimas::TMDPrimas(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("MDPrimas"));
    MDPrimas = this;
    Parametros = new TQZLTable(this);
    Parametros->setObjectName(QStringLiteral("Parametros"));
    Parametros->SetTableName(QStringLiteral("dbo.PARAPRIM"));
    Bono = new TQZLTable(this);
    Bono->setObjectName(QStringLiteral("Bono"));
    Bono->SetTableName(QStringLiteral("dbo.BONO"));
    // Runs last because it opens Parametros, which by then must have its table name.
    ModuloDatosCreate(nullptr);
}

TMDPrimas::~TMDPrimas()
{
    // Cleared only while it still points here, so destroying an older module leaves a newer one
    // reachable.
    if (MDPrimas == this)
        MDPrimas = nullptr;
}

void TMDPrimas::ModuloDatosCreate(QObject* Sender)
{
    setProperty("Tag", Sender ? 0 : 1);
    // Without a row the parameters read empty: nothing to report here.
    if (ModuloDatos)
        ModuloDatos->AbrirEIniciarTablaOK(Parametros);
}

QString TMDPrimas::texto(const char* campo) const
{
    if (!Parametros->Active() || Parametros->IsEmpty())
        return QString();
    const TField* f = Parametros->FindField(QString::fromLatin1(campo));
    return f ? f->AsString() : QString();
}

// A null field counts as 0 too, so a caller cannot tell a stored 0 from a value never filled in.
double TMDPrimas::numero(const char* campo) const
{
    if (!Parametros->Active() || Parametros->IsEmpty())
        return 0;
    const TField* f = Parametros->FindField(QString::fromLatin1(campo));
    return f && !f->IsNull() ? f->AsFloat() : 0;
}

QString TMDPrimas::ParametrosSistemaPrimas() const { return texto("SistemaPrimas"); }
// The cast drops decimals instead of rounding: a stored 3.9 would read as 3.
int TMDPrimas::ParametrosNumeroBonosActMovil() const { return int(numero("NumeroBonosActMovil")); }
double TMDPrimas::ParametrosActANoControl() const { return numero("ActANoControl"); }
double TMDPrimas::ParametrosActParadaImputable() const { return numero("ActParadaImputable"); }
double TMDPrimas::ParametrosActParadaNoImputable() const { return numero("ActParadaNoImputable"); }
double TMDPrimas::ParametrosFactorCorrectorAhorro() const { return numero("FactorCorrectorAhorro"); }
QString TMDPrimas::ParametrosTipoTiraPrima() const { return texto("TipoTiraPrima"); }
double TMDPrimas::ParametrosActMaxANoControl() const { return numero("ActMaxANoControl"); }
double TMDPrimas::ParametrosActMaxParadaImputable() const { return numero("ActMaxParadaImputable"); }
double TMDPrimas::ParametrosActMaxParadaNoImputable() const { return numero("ActMaxParadaNoImputable"); }
QString TMDPrimas::ParametrosIniciarActMovilAcumulados() const { return texto("IniciarActMovilAcumulados"); }
int TMDPrimas::ParametrosDecimalesActividad() const { return int(numero("DecimalesActividad")); }
QString TMDPrimas::ParametrosModoCalculoActMovil() const { return texto("ModoCalculoActMovil"); }

// Both ends of the range are included: for 15 March 2024 it runs from 15 March 2023 to 15 March
// 2024. The descending date and hour put the latest row first, which ActividadMovilOperario relies
// on. Rows with a null activity drop out along with the zeros, since in SQL a comparison with null
// is not true.
QString TMDPrimas::SentenciaActividadMovil(int CodigoOperario, TDateTime Fecha)
{
    const TDateTime desde = IncrementarAnos(-1, Fecha);
    return QStringLiteral("SELECT CodigoOperario, Fecha, Hora, ActividadMovil   FROM BONO   WHERE CodigoOperario = ")
           + QString::number(CodigoOperario) + QStringLiteral("  AND Fecha >= ")
           + ValorASQL(desde.toQDateTime()) + QStringLiteral("  AND Fecha <= ") + ValorASQL(Fecha.toQDateTime())
           + QStringLiteral("  AND ActividadMovil <> 0 ") + QStringLiteral("  ORDER BY CodigoOperario DESC, Fecha DESC, Hora DESC");
}

double TMDPrimas::ActividadMovilOperario(int CodigoOperario, TDateTime Fecha)
{
    if (CodigoOperario == 0)
        return 0;
    TQZLQuery q(this);
    q.SetDatabaseName(QString());
    q.SQL.SetText(SentenciaActividadMovil(CodigoOperario, Fecha));
    try {
        // A refused opening and an empty result end alike, in 0.
        if (!TModuloDatos::EjecutarQuery(&q, QStringLiteral("Open")) || q.Eof())
            return 0;
        // Only the first row is read; the order of the statement makes it the latest.
        return q.FieldByName(QStringLiteral("ActividadMovil"))->AsFloat();
    } catch (const std::exception& e) {
        // A query that cannot run yields 0; the log keeps why.
        bd::RegistrarFallo(q.SQL.Text(), e);
        return 0;
    }
}
