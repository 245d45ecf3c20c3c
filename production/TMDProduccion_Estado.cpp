// The state of an order operation read from its work parts, the neighbours
// of an operation within its component, versions, routes and the order's
// warehouse. Read only.
#include "genew/helpers/Textos.h"
#include "production/ProduccionSQL.h"
#include "production/ServiciosAlmacen.h"
#include "production/TMDProduccion.h"

#include <QVariantList>

using namespace produccion;

namespace {

// Turns requests about an order's operations into single SELECT statements and converts the
// answers to plain values. The centre is SituacionOperacionVar: a list of field names separated by
// semicolons is translated through a constant table into one aggregate query over PARTE, and the
// values come back in the order of the names. The previous and next operation variants and
// CantidadRealizada first work out a sequence number and then hand over to it. The remaining
// methods are short lookups that answer empty or false when the order, article or component gives
// nothing to read.
enum class TipoColumna { Cantidad, Grado, Fecha };
// Ties a name the caller may ask for to its SQL, the alias it is read by and its conversion. Name
// and alias differ in the "...Parte" rows: CantidadTerminadaParte is read back as
// CantidadTerminada.
struct CampoSituacion {
    const char* nombre;
    const char* alias;  // the column read back
    const char* columna;
    TipoColumna tipo;
};
// Each fragment starts with a space and ends with a comma, so chosen ones can be joined as they
// are and only the last comma removed; a new row must keep that form, and its alias must match the
// AS name. Piece quantities count only parts with PiezasContables = 'SI', while times and costs
// add up every part.
const CampoSituacion kCampos[] = {
    {"CantidadTerminada", "CantidadTerminada",
     " SUM(CASE WHEN PiezasContables = 'SI' THEN CantidadTerminada ELSE 0 END) AS CantidadTerminada,", TipoColumna::Cantidad},
    {"CantidadTerminadaParte", "CantidadTerminada",
     " SUM(CASE WHEN PiezasContables = 'SI' THEN CantidadTerminada ELSE 0 END) AS CantidadTerminada,", TipoColumna::Cantidad},
    {"CantidadDefectuosas", "CantidadDefectuosas",
     " SUM(CASE WHEN PiezasContables = 'SI' THEN CantidadDefectuosas ELSE 0 END) AS CantidadDefectuosas,",
     TipoColumna::Cantidad},
    {"CantidadDefectuosasParte", "CantidadDefectuosas",
     " SUM(CASE WHEN PiezasContables = 'SI' THEN CantidadDefectuosas ELSE 0 END) AS CantidadDefectuosas,",
     TipoColumna::Cantidad},
    {"CantidadRecuperable", "CantidadRecuperable",
     " SUM(CASE WHEN PiezasContables = 'SI' THEN CantidadRecuperable ELSE 0 END) AS CantidadRecuperable,",
     TipoColumna::Cantidad},
    {"CantidadRecuperableParte", "CantidadRecuperable",
     " SUM(CASE WHEN PiezasContables = 'SI' THEN CantidadRecuperable ELSE 0 END) AS CantidadRecuperable,",
     TipoColumna::Cantidad},
    {"TiempoPreparacion", "TiempoPreparacion", " SUM(TiempoPreparacion) AS TiempoPreparacion,", TipoColumna::Cantidad},
    {"TiempoEjecucion", "TiempoEjecucion", " SUM(TiempoEjecucion) AS TiempoEjecucion,", TipoColumna::Cantidad},
    {"TiempoOperario", "TiempoOperario", " SUM(TiempoOperario) AS TiempoOperario,", TipoColumna::Cantidad},
    {"CostePreparacion", "CostePreparacion", " SUM(TiempoPreparacion * Tarifa) AS CostePreparacion,",
     TipoColumna::Cantidad},
    {"CosteEjecucion", "CosteEjecucion",
     " SUM(CASE WHEN NumeroInformeInspeccion = 0 THEN (TiempoEjecucion * Tarifa) + Importe ELSE Importe END) AS "
     "CosteEjecucion,",
     TipoColumna::Cantidad},
    {"CosteOperario", "CosteOperario", " SUM(TiempoOperario * TarifaOperario) AS CosteOperario,", TipoColumna::Cantidad},
    {"GradoAvance", "GradoAvance", " MAX(GradoAvance) AS GradoAvance,", TipoColumna::Grado},
    {"FechaFinalizacion", "FechaFinalizacion", " MAX(Fecha) AS FechaFinalizacion,", TipoColumna::Fecha},
};

// Exact, case-sensitive match. A null answer also covers CantidadPendienteRecibir, which has no
// column in PARTE and is handled apart by SituacionOperacionVar.
const CampoSituacion* Campo(const QString& n)
{
    for (const CampoSituacion& c : kCampos)
        if (n == QLatin1String(c.nombre))
            return &c;
    return nullptr;
}

}  // namespace

// MAX over no parts gives NULL, which reads as empty text and is answered as "0", the same as an
// operation not begun.
QString TMDProduccion::GradoAvanceOperacion(int NumeroOrden, int NumeroSecuencia)
{
    if (NumeroOrden == 0)
        return QStringLiteral("0");
    const QString g = Valor(QStringLiteral("SELECT MAX(GradoAvance) FROM PARTE   WHERE NumeroOrden = ") +
                            Entero(NumeroOrden) + QStringLiteral("  AND NumeroSecuencia = ") + Entero(NumeroSecuencia))
                          .toString();
    return g.isEmpty() ? QStringLiteral("0") : g;
}

// Element i of the list belongs to name i of Campos. An unknown name leaves its place empty, and
// unknown names at the end do not lengthen the list: "CantidadTerminada;X;GradoAvance" gives three
// elements with the second empty, but "CantidadTerminada;X" gives one.
QVariant TMDProduccion::SituacionOperacionVar(int NumeroOrden, int NumeroSecuencia, const QString& Campos,
                                              TDateTime Fecha)
{
    // One empty element from the start, so that element 0 exists even when nothing is asked for or
    // read.
    QVariantList resultado{QVariant()};
    if (NumeroOrden == 0 || Campos.isEmpty())
        return resultado;
    // An extension replaces the whole calculation, including the resolving of sequence 0 below. It
    // receives the one-element list as its starting result.
    if (EsMetodoExtendido(QStringLiteral("SituacionOperacionVar")) && Extension) {
        QVariant r = QVariant(resultado);
        Extension->SituacionOperacionVar(NumeroOrden, NumeroSecuencia, Campos, Fecha, r);
        return r;
    }
    // Sequence 0 stands for the order as a whole: the last operation of the component that is the
    // order's own article. SituacionOperacionSiguienteVar relies on this when it finds no later
    // operation.
    if (NumeroSecuencia == 0) {
        const QString articulo =
            Valor(QStringLiteral("SELECT CodigoArticulo FROM ORDEN WHERE Numero = ") + Entero(NumeroOrden)).toString();
        NumeroSecuencia = LeerEntero(Valor(QStringLiteral("SELECT MAX(NumeroSecuencia) FROM OORDEN   WHERE NumeroOrden = ") +
                                           Entero(NumeroOrden) + QStringLiteral("  AND CodigoComponente = ") +
                                           ValorASQL(articulo)));
    }
    QStringList nombres;
    for (int i = 0;; ++i) {
        const QString n = ExtraerToken(i, Campos, QStringLiteral(";"));
        // The first empty token ends the list.
        if (n.isEmpty())
            break;
        nombres << n;
    }
    QString sql = QStringLiteral("SELECT ");
    bool alguna = false;
    // Only the constant fragments of the table enter the statement; the caller's names never do.
    for (const QString& n : nombres)
        if (const CampoSituacion* c = Campo(n)) {
            sql += QString::fromUtf8(c->columna);
            alguna = true;
        }
    db::Result filas;
    bool leidas = false;
    if (alguna) {
        // Removes the comma left by the last fragment, which would otherwise stand before FROM.
        sql.chop(1);
        sql += QStringLiteral(" FROM PARTE ") + QStringLiteral(" WHERE NumeroOrden = ") + Entero(NumeroOrden) +
               QStringLiteral(" AND NumeroSecuencia = ") + Entero(NumeroSecuencia);
        // A date of zero means no limit. Otherwise parts up to and including the date count.
        if (Fecha.value() > 0)
            sql += QStringLiteral(" AND Fecha <= ") + produccion::Fecha(Fecha);
        // Columns that cannot be read leave their elements empty; the failure
        // reaches the program's log.
        if (std::optional<db::Result> r = IntentarEjecutar(sql)) {
            filas = std::move(*r);
            // An aggregate without GROUP BY returns one row even when the operation has no parts,
            // so having no parts still counts as read, with NULL in the columns.
            leidas = !filas.rows.isEmpty();
        }
    }
    // What suppliers still owe for the operation (outside work ordered for
    // it) is kept by the warehouse under the order's reference.
    double pendiente = 0;
    // This looks for the text anywhere in Campos and only decides whether the warehouse is asked;
    // the exact comparison comes in the loop below. Sequence 0 is already resolved here, so order
    // 12 with last operation 30 asks for "OF:12/30".
    if (Campos.contains(QLatin1String("CantidadPendienteRecibir")))
        pendiente = Seam<ServiciosAlmacenProduccion>::get().CantidadPteRecibir(
            QStringLiteral("OF:") + Entero(NumeroOrden) + QLatin1Char('/') + Entero(NumeroSecuencia), QString(),
            QString());
    for (int i = 0; i < nombres.size(); ++i) {
        const CampoSituacion* c = Campo(nombres[i]);
        const bool pteRecibir = nombres[i] == QLatin1String("CantidadPendienteRecibir");
        if (!c && !pteRecibir)
            continue;
        // Fills the places of skipped names. If only the name at i = 2 is known, the list grows
        // from one element to three before element 2 is written.
        while (resultado.size() <= i)
            resultado << QVariant();
        // Set before the check on the query, because this amount does not come from PARTE and
        // holds even if that read failed.
        if (pteRecibir) {
            resultado[i] = pendiente;
            continue;
        }
        if (!leidas)
            continue;
        const QVariant v = filas.value(0, QString::fromLatin1(c->alias));
        switch (c->tipo) {
        case TipoColumna::Cantidad:
            resultado[i] = LeerNumero(v);
            break;
        case TipoColumna::Grado:
            resultado[i] = v.toString();
            break;
        case TipoColumna::Fecha:
            // Without any part the date is NULL and is returned as date zero, so the element still
            // holds a date.
            resultado[i] = VarFromDateTime(v.isNull() ? TDateTime(0.0) : LeerFecha(v));
            break;
        }
    }
    return resultado;
}

// Without a previous operation the answer is a null variant, not the one-element list of
// SituacionOperacionVar. No date limit is applied.
QVariant TMDProduccion::SituacionOperacionAnteriorVar(int NumeroOrden, int NumeroSecuencia, const QString& Campos)
{
    if (NumeroOrden == 0)
        return QVariant();
    const QString componente = Valor(QStringLiteral("SELECT CodigoComponente FROM OORDEN   WHERE NumeroOrden = ") +
                                     Entero(NumeroOrden) + QStringLiteral("  AND NumeroSecuencia = ") +
                                     Entero(NumeroSecuencia))
                                   .toString();
    if (componente.isEmpty())
        return QVariant();
    // The nearest lower sequence within the same component: with 10, 20 and 40, asking for 40
    // finds 20. Operations of other components in between are ignored.
    const int anterior = LeerEntero(Valor(QStringLiteral("SELECT MAX(NumeroSecuencia) FROM OORDEN   WHERE NumeroOrden = ") +
                                          Entero(NumeroOrden) + QStringLiteral("  AND CodigoComponente = ") +
                                          ValorASQL(componente) + QStringLiteral("  AND NumeroSecuencia < ") +
                                          Entero(NumeroSecuencia)));
    if (anterior == 0)
        return QVariant();
    return SituacionOperacionVar(NumeroOrden, anterior, Campos, TDateTime(0.0));
}

QVariant TMDProduccion::SituacionOperacionSiguienteVar(int NumeroOrden, int NumeroSecuencia, const QString& Campos,
                                                       TDateTime Fecha)
{
    if (NumeroOrden == 0)
        return QVariant();
    const db::Result op = Ejecutar(
        QStringLiteral("SELECT NumeroOrden, CodigoComponente, NumeroOperacion FROM OORDEN WHERE NumeroOrden = ") +
        Entero(NumeroOrden) + QStringLiteral(" AND ") + QStringLiteral("      NumeroSecuencia = ") + Entero(NumeroSecuencia));
    if (op.rows.isEmpty())
        return QVariant();
    // Searches the parts, not the planned operations, so a later operation without reported
    // progress is passed over. If operation 20 has no parts and 30 has some with progress, the one
    // after 10 is 30.
    const int siguiente = LeerEntero(
        Valor(QStringLiteral("SELECT MIN(NumeroSecuencia) FROM PARTE   WHERE NumeroOrden = ") + Entero(NumeroOrden) +
              QStringLiteral("  AND CodigoComponente = ") + ValorASQL(op.rows[0][1].toString()) +
              QStringLiteral("  AND NumeroOperacion > ") + Entero(LeerEntero(op.rows[0][2])) +
              QStringLiteral("  AND GradoAvance <> '0'")));
    if (siguiente != 0 && siguiente != NumeroSecuencia)
        return SituacionOperacionVar(NumeroOrden, siguiente, Campos, Fecha);
    // No later operation of the component has progress, so the state of the order's final
    // operation is given instead.
    return SituacionOperacionVar(NumeroOrden, 0, Campos, Fecha);
}

namespace {
// True when the component of the operation has no other operation on the given side. The
// comparison is placed in the SQL as it is, so it must be an operator. For an operation not in
// OORDEN the subquery is NULL, no row matches and the answer is true; order 0 gives false.
bool SinOperacionAlLado(int NumeroOrden, int NumeroSecuencia, const char* comparacion)
{
    if (NumeroOrden == 0)
        return false;
    const db::Result r = Ejecutar(
        QStringLiteral("SELECT O.NumeroSecuencia FROM OORDEN O WHERE O.NumeroOrden = ") + Entero(NumeroOrden) +
        QStringLiteral("  AND O.CodigoComponente = (SELECT O1.CodigoComponente FROM OORDEN O1 WHERE O1.NumeroOrden = ") +
        Entero(NumeroOrden) + QStringLiteral(" AND O1.NumeroSecuencia = ") + Entero(NumeroSecuencia) +
        QStringLiteral(")  AND O.NumeroSecuencia ") + QString::fromLatin1(comparacion) + QStringLiteral(" ") +
        Entero(NumeroSecuencia));
    return r.rows.isEmpty();
}
}  // namespace

// With sequences 10, 20 and 30 in one component, only 30 has none above it. The last operation of
// a component need not be the last of the order.
bool TMDProduccion::EsUltimaOperacion(int NumeroOrden, int NumeroSecuencia)
{
    return SinOperacionAlLado(NumeroOrden, NumeroSecuencia, ">");
}

bool TMDProduccion::EsPrimeraOperacion(int NumeroOrden, int NumeroSecuencia)
{
    return SinOperacionAlLado(NumeroOrden, NumeroSecuencia, "<");
}

// What a component has completed is what its last operation completed, not the sum over its
// operations: 10 pieces at sequence 10 and 8 at sequence 20 give 8. An empty component means the
// order's own article.
double TMDProduccion::CantidadRealizada(int NumeroOrden, const QString& CodigoComponente, TDateTime Fecha)
{
    QString componente = CodigoComponente;
    if (componente.isEmpty())
        componente =
            Valor(QStringLiteral("SELECT CodigoArticulo FROM ORDEN WHERE Numero = ") + Entero(NumeroOrden)).toString();
    const int ultima = LeerEntero(Valor(QStringLiteral("SELECT MAX(NumeroSecuencia) FROM OORDEN   WHERE NumeroOrden = ") +
                                        Entero(NumeroOrden) + QStringLiteral("  AND CodigoComponente = ") +
                                        ValorASQL(componente)));
    // Must return here: passing 0 on would make SituacionOperacionVar take the last operation of
    // the order's article and report its quantity for this component.
    if (ultima == 0)
        return 0;
    const QVariantList s =
        SituacionOperacionVar(NumeroOrden, ultima, QStringLiteral("CantidadTerminada"), Fecha).toList();
    return s.isEmpty() ? 0 : LeerNumero(s[0]);
}

QString TMDProduccion::VersionComponenteOF(int NumeroOrden, const QString& CodigoComponente)
{
    // Only "NO" turns versions off; any other value of the parameter lets the lookup go on.
    if (NumeroOrden == 0 || Seam<ServiciosAlmacenProduccion>::get().Parametro(QStringLiteral("ControlVersion")) ==
                                QLatin1String("NO"))
        return QString();
    const db::Result o =
        Ejecutar(QStringLiteral("SELECT CodigoArticulo, Version FROM ORDEN WHERE Numero = ") + Entero(NumeroOrden));
    if (o.rows.isEmpty())
        return QString();
    // The order's own article carries its version in ORDEN; the other components have theirs in
    // CORDEN.
    if (o.rows[0][0].toString() == CodigoComponente)
        return o.rows[0][1].toString();
    return Valor(QStringLiteral("SELECT TOP 1 Version FROM CORDEN   WHERE NumeroOrden = ") + Entero(NumeroOrden) +
                 QStringLiteral("  AND CodigoComponente = ") + ValorASQL(CodigoComponente))
        .toString();
}

// An empty answer is also the code of the standard route, so it covers an article that has that
// route, one with no routes at all and an installation that uses standard routes only.
QString TMDProduccion::CodigoRutaPorDefecto(const QString& CodigoArticulo)
{
    if (CodigoArticulo.isEmpty() || ParametroTexto(QStringLiteral("UtilizarSoloRutaStd")) == QLatin1String("SI"))
        return QString();
    const db::Result std = Ejecutar(QStringLiteral("SELECT CodigoArticulo FROM RUTA WHERE CodigoArticulo = ") +
                                    ValorASQL(CodigoArticulo) + QStringLiteral("   AND CodigoRuta = ''"));
    // The route with the blank code wins over named ones, which are looked for only when it does
    // not exist.
    if (!std.rows.isEmpty())
        return QString();
    return Valor(QStringLiteral("SELECT TOP 1 CodigoRuta FROM RUTA WHERE CodigoArticulo = ") + ValorASQL(CodigoArticulo))
        .toString();
}

bool TMDProduccion::EsPieza(const QString& CodigoArticulo, const QString& CodigoRuta, const QString& CodigoComponente,
                            const QString& CodigoRutaComponente)
{
    if (CodigoArticulo.isEmpty())
        return false;
    const db::Result r = Ejecutar(
        QStringLiteral("SELECT Tipo FROM COMPONEN   WHERE CodigoComponente = ") + ValorASQL(CodigoComponente) +
        QStringLiteral("  AND CodigoRutaComponente = ") + ValorASQL(CodigoRutaComponente) +
        QStringLiteral("  AND CodigoArticulo = ") + ValorASQL(CodigoArticulo) + QStringLiteral("  AND CodigoRuta = ") +
        ValorASQL(CodigoRuta));
    // Exactly one row is required: a missing or repeated component line gives false whatever its
    // type.
    return r.rows.size() == 1 && r.rows[0][0].toString() == QLatin1String("Pieza");
}

// Empty unless ControlAlmacenes is exactly "SI". The warehouse written on the order comes first,
// and the AlmacenProduccion parameter fills in when the order has none or does not exist.
QString TMDProduccion::CodigoAlmacenOF(int NumeroOrden)
{
    ServiciosAlmacenProduccion& alm = Seam<ServiciosAlmacenProduccion>::get();
    if (alm.Parametro(QStringLiteral("ControlAlmacenes")) != QLatin1String("SI"))
        return QString();
    const QString a =
        Valor(QStringLiteral("SELECT CodigoAlmacen FROM ORDEN WHERE Numero = ") + Entero(NumeroOrden)).toString();
    return a.isEmpty() ? alm.Parametro(QStringLiteral("AlmacenProduccion")) : a;
}
