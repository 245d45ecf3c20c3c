// Order numbering, serial ranges, PERT preconditions, bills of materials and
// routes, the optimisation of an order's sub-assemblies against stock, and
// times and activities of operation codes and process centres.
#include "components/QZLTable.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/helpers/Textos.h"
#include "genew/helpers/Valores.h"
#include "genew/framework/Mensajes.h"
#include "platform/widgets/TOutline.h"
#include "production/ProduccionSQL.h"
#include "production/TMDProduccion.h"
#include "warehouse/TMDAlmacen.h"

#include <QMap>
#include <QSet>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <vector>

using namespace produccion;

namespace {

// A whole number of a text, as the program's integers are read; false when
// the text is none.
bool EnteroDe(const QString& t, qint64& v)
{
    // Blanks around the digits are accepted. On failure toLongLong leaves 0 in v, so a caller that
    // ignores the result works with 0.
    bool ok = false;
    v = t.trimmed().toLongLong(&ok);
    return ok;
}

// The order numbers of a list, up to the first item that is not a whole
// number other than 0: only digits ever reach a statement.
QList<int> NumerosDeLista(const QString& Lista)
{
    // "101, 102,x,103" gives 101 and 102, because the first bad item ends the reading instead of
    // being skipped. An empty text gives an empty list, and a repeated number stays repeated.
    QList<int> numeros;
    for (const QString& item : Lista.split(QLatin1Char(','))) {
        bool ok = false;
        const int n = item.trimmed().toInt(&ok);
        if (!ok || n == 0)
            break;
        numeros << n;
    }
    return numeros;
}

// The read tables of these services that a company database may lack yet
// are made on first use, as the module's own are.
void AsegurarTablasNumeracion()
{
    // Without a company the statement that follows reports it.
    try {
        // The try spans the whole loop, so a failure on one table also leaves the later ones
        // unchecked in this call. The next call tries again.
        db::Connection& c = Conexion();
        for (const char* t : {"SERIE", "CODIGOOP", "CALENPRO", "GRANALIS", "GRANTAB"})
            if (!c.tableExists(QString::fromLatin1(t)))
                TModuloDatos::CreacionTablasSentenciaSQL(QStringLiteral("SELECT * FROM ") + QString::fromLatin1(t),
                                                         QString());
    } catch (const std::exception&) {
    }
}

// An empty list gives an empty text, which SQL does not accept inside IN (), so the caller has to
// turn empty lists away first.
QString ListaSQL(const QList<int>& numeros)
{
    QStringList t;
    for (int n : numeros)
        t << Entero(n);
    return t.join(QStringLiteral(","));
}

}  // namespace

// Takes the highest number over all orders, whatever their series. The number is read and not
// reserved, so asking twice before an order is inserted gives the same number twice.
int TMDProduccion::SiguienteNumeroOF()
{
    return LeerEntero(Valor(QStringLiteral("SELECT MAX(Numero) FROM ORDEN"))) + 1;
}

// Gives the next order number, within the range of the series when the "Series" parameter is "SI"
// and over all orders otherwise. Returns -1 when the series has no usable number of digits, so
// callers must check for it before they store the result.
int TMDProduccion::NuevoNumeroOF(int CodigoSerie)
{
    AsegurarTablasNumeracion();
    // Reloads the parameters before "Series" is read, so that a change saved since the table was
    // opened decides which numbering applies.
    if (ModuloDatos && Parametros->Active())
        ModuloDatos->RefrescarTabla(Parametros);
    if (ParametroTexto(QStringLiteral("Series")) != QLatin1String("SI"))
        return LeerEntero(Valor(QStringLiteral("SELECT TOP 1 Numero FROM ORDEN ORDER BY Numero DESC"))) + 1;
    const QVariant digitos =
        Valor(QStringLiteral("SELECT NumeroDigitos FROM SERIE WHERE Codigo = ") + Entero(CodigoSerie));
    bool ok = false;
    int d = digitos.toString().trimmed().toInt(&ok);
    if (digitos.isNull() || !ok)
        return -1;
    // A length outside 4 to 9 becomes 9. Nine digits is the longest length whose every value fits
    // the int that is returned.
    if (d < 4 || d > 9)
        d = 9;
    const QString serie = QString::number(CodigoSerie);
    // The series code is the prefix and the rest is filled up to d digits. Series 12 with 6 digits
    // covers 120000 to 129999.
    const qint64 bajo = (serie + QStringLiteral("000000000")).left(d).toLongLong();
    const qint64 alto = (serie + QStringLiteral("999999999")).left(d).toLongLong();
    const QVariant ultimo = Valor(QStringLiteral("SELECT TOP 1 Numero FROM ORDEN WHERE (Numero >= ") + Entero(bajo) +
                                  QStringLiteral(") AND (Numero <= ") + Entero(alto) +
                                  QStringLiteral(") ORDER BY Numero DESC"));
    // With no order in the range yet, the first number is one above its lower end: 120001 for
    // series 12 with 6 digits. Otherwise the highest number found in the range is followed by the
    // next.
    if (ultimo.isNull())
        return int(bajo + 1);
    return LeerEntero(ultimo) + 1;
}

// Continues the serial numbers of the article from its most recent order that has a lot. After
// "00000001-00000010", a quantity of 5 gives "00000011-00000015".
QString TMDProduccion::SiguienteRangoNumerosSeriePorOF(const QString& CodigoArticulo, double Cantidad)
{
    const db::Result lotes = Ejecutar(
        QStringLiteral("SELECT NumeroLote FROM ORDEN WHERE CodigoArticulo = ") + ValorASQL(CodigoArticulo) +
        QStringLiteral(" AND NumeroLote <> '' AND NumeroLote <> 'Auto' ORDER BY Numero DESC"));
    QString texto;
    // Orders come highest number first, and the first lot that yields a text wins. The second part
    // of "first-last" is the end of the range; a lot without a dash has just its first part, which
    // is then taken as the end.
    for (const QVariantList& fila : lotes.rows) {
        const QString lote = fila.value(0).toString();
        texto = ExtraerToken(1, lote, QStringLiteral("-"));
        if (texto.isEmpty())
            texto = ExtraerToken(0, lote, QStringLiteral("-"));
        if (!texto.isEmpty())
            break;
    }
    // A lot whose end is not a whole number restarts the count at 0, as when the article has no
    // lot at all.
    qint64 ultimo = 0;
    if (!EnteroDe(texto, ultimo))
        ultimo = 0;
    // The fraction of the quantity is dropped: 5.9 pieces take 5 numbers. The finite and size
    // checks come before the cast because converting a double that does not fit a qint64 is
    // undefined behaviour; such a quantity counts as 0.
    const double entera = std::trunc(Cantidad);
    const qint64 fin = ultimo + (std::isfinite(entera) && std::fabs(entera) < 9e15 ? qint64(entera) : 0);
    if (fin == 0)
        return QString();
    // The new range keeps the width of the previous end, so "0010" is followed by "0011". A count
    // that starts from 0 uses 8 digits.
    const int ancho = ultimo == 0 ? 8 : int(texto.trimmed().length());
    // Zeros are padded onto the absolute value and the sign is put in front afterwards, so it
    // never lands among the zeros. A number longer than the width is written whole.
    auto numero = [ancho](qint64 v) {
        QString t = QString::number(std::llabs(v)).rightJustified(ancho, QLatin1Char('0'));
        return v < 0 ? QStringLiteral("-") + t : t;
    };
    return numero(ultimo + 1) + QStringLiteral("-") + numero(fin);
}

// Checks the operations that must have reached a given degree of progress before this one.
// OperacionPERT holds items "key:degree" separated by commas, such as "Ant:3,20:1": the previous
// operation at degree 3 and operation 20 at degree 1. Each unmet item shows its own warning, so
// one call can show several.
bool TMDProduccion::ValidacionPERTOK(int NumeroOrden, qint16 NumeroSecuencia, const QString& Opciones)
{
    const QString prefijo = Opciones.contains(QLatin1String("InformarOFSecuencia"))
                                ? QString::number(NumeroOrden) + QStringLiteral("/") +
                                      QString::number(NumeroSecuencia) + QStringLiteral(": ")
                                : QString();
    const db::Result op = Ejecutar(
        QStringLiteral("SELECT NumeroOrden, OperacionPERT, CodigoComponente FROM OORDEN WHERE NumeroOrden = ") +
        Entero(NumeroOrden) + QStringLiteral(" AND NumeroSecuencia = ") + Entero(NumeroSecuencia));
    if (op.rows.isEmpty()) {
        MensajeAdvertencia(prefijo + QStringLiteral("¡No existe la OF/Secuencia!"));
        return false;
    }
    const QString pert = op.rows[0].value(1).toString();
    const QString componente = op.rows[0].value(2).toString();
    // A text without a colon holds no condition, so the operation is accepted.
    if (pert.isEmpty() || !pert.contains(QLatin1Char(':')))
        return true;
    // An unmet degree clears this flag and the loop goes on, so that the user sees every unmet
    // condition it reaches. A key that names no operation ends the check at once.
    bool correcto = true;
    for (int i = 0;; ++i) {
        const QString item = ExtraerToken(i, pert, QStringLiteral(","));
        if (item.isEmpty())
            break;
        const QString clave = ExtraerToken(0, item, QStringLiteral(":"));
        const QString grado = ExtraerToken(1, item, QStringLiteral(":"));
        // "Sig" items are passed over: they have no effect on whether this operation is accepted.
        if (clave == QLatin1String("Sig"))
            continue;
        QString avance;
        QString nombre = clave;
        if (clave == QLatin1String("Ant")) {
            nombre = QStringLiteral("Anterior");
            avance = VariantATexto(SituacionOperacionAnteriorVar(NumeroOrden, NumeroSecuencia,
                                                                 QStringLiteral("GradoAvance")));
            // The first operation of a route has nothing before it, so a missing or zero progress
            // must not block it. For other operations the same value goes on to the comparison
            // below.
            if ((avance.isEmpty() || avance == QLatin1String("0")) && EsPrimeraOperacion(NumeroOrden, NumeroSecuencia))
                continue;
        } else {
            // The key is an operation number of the same component; a key
            // that is no number names no operation.
            qint64 operacion = 0;
            QVariant secuencia;
            if (EnteroDe(clave, operacion))
                secuencia = Valor(QStringLiteral("SELECT NumeroSecuencia FROM OORDEN WHERE NumeroOrden = ") +
                                  Entero(NumeroOrden) + QStringLiteral(" AND CodigoComponente = ") +
                                  ValorASQL(componente) + QStringLiteral(" AND NumeroOperacion = ") + Entero(operacion));
            if (secuencia.isNull()) {
                MensajeAdvertencia(prefijo + QStringLiteral("¡La operación PERT no está correctamente definida"));
                return false;
            }
            // The item names an operation number, while progress is looked up by sequence, hence
            // the query above that turns one into the other within the same order and component.
            avance = GradoAvanceOperacion(NumeroOrden, LeerEntero(secuencia));
        }
        // Both sides are texts and compare character by character, which agrees with numeric order
        // for the one-digit degrees 1 to 3 handled below. An empty progress sorts before any
        // digit, so a required "1" is then unmet.
        if (grado <= avance)
            continue;
        correcto = false;
        if (grado == QLatin1String("1"))
            MensajeAdvertencia(prefijo + QStringLiteral("¡La operación ") + nombre +
                               QStringLiteral(" debe estar previamente iniciada!"));
        else if (grado == QLatin1String("2"))
            MensajeAdvertencia(prefijo + QStringLiteral("¡La operación ") + nombre +
                               QStringLiteral(" debe estar previamente adelantada!"));
        else if (grado == QLatin1String("3"))
            MensajeAdvertencia(prefijo + QStringLiteral("¡La operación ") + nombre +
                               QStringLiteral(" debe estar previamente terminada!"));
        else
            MensajeAdvertencia(prefijo + QStringLiteral("¡La operación PERT ") + nombre +
                               QStringLiteral(" no está correctamente definida"));
    }
    return correcto;
}

// True when the article is a component in some bill of materials. CodigoRuta is matched with the
// route of the article that owns the bill, not with CodigoRutaComponente, the component's own
// route.
bool TMDProduccion::TieneImplosion(const QString& CodigoArticulo, const QString& CodigoRuta)
{
    const QVariant v = Valor(QStringLiteral("SELECT TOP 1 CodigoComponente FROM COMPONEN WHERE CodigoComponente = ") +
                             ValorASQL(CodigoArticulo) + QStringLiteral(" AND CodigoRuta = ") + ValorASQL(CodigoRuta));
    // The value read is compared again because the = of the database may, depending on its
    // collation, ignore case or trailing blanks, while this comparison is exact.
    return !v.isNull() && v.toString() == CodigoArticulo;
}

// The opposite direction of TieneImplosion: true when the article has components of its own on
// this route. The final comparison is exact for the same reason.
bool TMDProduccion::TieneExplosion(const QString& CodigoArticulo, const QString& CodigoRuta)
{
    const QVariant v = Valor(QStringLiteral("SELECT TOP 1 CodigoArticulo FROM COMPONEN WHERE CodigoArticulo = ") +
                             ValorASQL(CodigoArticulo) + QStringLiteral(" AND CodigoRuta = ") + ValorASQL(CodigoRuta));
    return !v.isNull() && v.toString() == CodigoArticulo;
}

// Walks the bill of materials level by level from the article and stops at the first discontinued
// route, either its own or that of a sub-assembly at any depth.
bool TMDProduccion::ExistenDiscontinuidadesEnRuta(const QString& CodigoArticulo, const QString& CodigoRuta)
{
    if (Valor(QStringLiteral("SELECT Situacion FROM RUTA WHERE CodigoArticulo = ") + ValorASQL(CodigoArticulo) +
              QStringLiteral(" AND CodigoRuta = ") + ValorASQL(CodigoRuta))
            .toString() == QLatin1String("Discontinuada"))
        return true;
    // An article and route waiting to be expanded, with the state its route had when its parent
    // was read.
    struct Entrada {
        QString articulo, ruta, situacion;
    };
    // The article's own route has just been checked, so it enters as "En Vigor" to be expanded
    // whatever other state it has, even with no route row.
    std::vector<Entrada> lista{{CodigoArticulo, CodigoRuta, QStringLiteral("En Vigor")}};
    // Each article and route enters the list once: a bill that contains its
    // own article would otherwise be expanded for ever.
    QSet<QString> vistos{CodigoArticulo + QLatin1Char('\x1f') + CodigoRuta};
    // The list grows while it is walked. An index stays valid after push_back, where an iterator
    // might not, and the size is read again at each turn.
    for (size_t i = 0; i < lista.size(); ++i) {
        // A copy and not a reference: push_back below may move the elements while this entry is
        // still in use.
        const Entrada e = lista[i];
        if (e.situacion == QLatin1String("Discontinuada"))
            return true;
        // "No tiene" is what the query puts in place of a missing route row. Such a component does
        // not count as discontinued and its own bill is not opened.
        if (e.situacion == QLatin1String("No tiene"))
            continue;
        const db::Result hijos = Ejecutar(
            QStringLiteral("SELECT C.CodigoComponente, C.CodigoRutaComponente, ISNULL((SELECT Situacion FROM RUTA WHERE "
                           "CodigoArticulo = C.CodigoComponente AND CodigoRuta = C.CodigoRutaComponente), 'No tiene') "
                           "AS SituacionRutaComponente FROM COMPONEN C WHERE C.CodigoArticulo = ") +
            ValorASQL(e.articulo) + QStringLiteral(" AND C.CodigoRuta = ") + ValorASQL(e.ruta) +
            QStringLiteral(" AND C.Tipo = 'Conjunto'"));
        for (const QVariantList& f : hijos.rows) {
            const Entrada h{f.value(0).toString(), f.value(1).toString(), f.value(2).toString()};
            // The control character between both codes keeps pairs apart: article "A" with route
            // "BC" and article "AB" with route "C" would otherwise give the same key.
            const QString clave = h.articulo + QLatin1Char('\x1f') + h.ruta;
            if (vistos.contains(clave))
                continue;
            vistos.insert(clave);
            lista.push_back(h);
        }
    }
    return false;
}

// Covers the sub-assemblies of the orders with available stock, lowering the quantity of their
// operations in OORDEN and raising the reserved one. Orders are served in the sequence of the
// list, and what one uses is no longer there for the next.
void TMDProduccion::OptimizarComponentesOF(const QString& ListaOrdenes, const QString& ComposicionDisponible,
                                           bool MostrarMensajeProgreso)
{
    const QList<int> ordenes = NumerosDeLista(ListaOrdenes);
    if (ordenes.isEmpty() || !MDAlmacen)
        return;
    const QString composicion = ComposicionDisponible.isEmpty()
                                    ? QStringLiteral("Stock + Pte.Fabricar - Res.Fabricar")
                                    : ComposicionDisponible;
    auto progreso = [MostrarMensajeProgreso](const QString& texto) {
        if (MostrarMensajeProgreso && ModuloDatos)
            ModuloDatos->MensajeProgreso(QString(), QString(), texto);
    };
    // Shared by all the orders of the call and read once at the start. The loops below deduct from
    // this map instead of asking the warehouse again.
    QMap<QString, double> disponible;  // sorted, one entry per component
    const db::Result componentes =
        Ejecutar(QStringLiteral("SELECT DISTINCT CodigoComponente FROM CORDEN WHERE NumeroOrden IN (") +
                 ListaSQL(ordenes) + QStringLiteral(")"));
    QStringList codigos;
    for (const QVariantList& f : componentes.rows)
        codigos << f.value(0).toString();
    std::sort(codigos.begin(), codigos.end());
    codigos.removeDuplicates();
    for (const QString& c : codigos) {
        progreso(QStringLiteral("Calculando Disponible...") + c);
        // An amount that is not finite is entered as 0, so it cannot spread through the later sums
        // and into the UPDATE.
        disponible.insert(c, ValorFinito(MDAlmacen->Disponible(c, composicion), 0));
    }

    for (int orden : ordenes) {
        progreso(QStringLiteral("Optimizando Componentes de la OF: ") + QString::number(orden));
        TOutline arbol;
        MDAlmacen->CreaOutlineArticuloOF(orden, &arbol);
        const int n = arbol.ItemCount();
        if (n == 0)
            continue;
        // Outline items are numbered from 1, so the vectors have one element more than the tree
        // and index 0 stays unused. Item 1 is the article of the order.
        std::vector<double> requerida(size_t(n) + 1, 0.0), cubierta(size_t(n) + 1, 0.0);
        requerida[1] = LeerNumero(Valor(QStringLiteral("SELECT Cantidad FROM ORDEN WHERE Numero = ") + Entero(orden)));
        // A parent stands before its children in the outline, so its requirement is known when
        // theirs is worked out. With an order of 10, a sub-assembly at 2 per unit needs 20 and its
        // component at 3 per unit needs 60.
        for (int i = 2; i <= n; ++i) {
            const int padre = arbol.Parent(i);
            const double porUnidad = LeerNumero(Valor(
                QStringLiteral("SELECT Cantidad FROM CORDEN WHERE NumeroOrden = ") + Entero(orden) +
                QStringLiteral(" AND CodigoArticulo = ") + ValorASQL(arbol.Text(padre)) +
                QStringLiteral(" AND CodigoComponente = ") + ValorASQL(arbol.Text(i))));
            requerida[size_t(i)] = porUnidad * requerida[size_t(padre)];
        }
        // Goes down one level at a time because stock used for a sub-assembly also covers what
        // lies below it. A level must be finished before the next one knows how much it still
        // needs.
        for (int nivel = 2;; ++nivel) {
            bool conHijos = false;
            for (int i = 2; i <= n; ++i) {
                // Items without children are left out: their operations and available stock are
                // not touched here, though they still receive coverage from their parent.
                if (arbol.Level(i) != nivel || !arbol.HasItems(i))
                    continue;
                conHijos = true;
                const QString articulo = arbol.Text(i);
                const double necesaria = ValorFinito(requerida[size_t(i)] - cubierta[size_t(i)], 0);
                const double hay = std::max(0.0, disponible.value(articulo, 0.0));
                // What is used never gives stock back nor lowers a reservation.
                const double usada = std::max(0.0, std::min(necesaria, hay));
                cubierta[size_t(i)] += usada;
                // Passes the coverage on to the direct children, in proportion to their
                // requirement. If 5 of 20 sub-assemblies are in stock, a component that needs 60
                // has a ratio of 3 and gets 15 covered, leaving 45. Deeper items receive theirs
                // when their own parent is handled.
                for (int h = i + 1; h < arbol.FinSubarbol(i); ++h) {
                    if (arbol.Parent(h) != i)
                        continue;
                    // A parent with a requirement of 0 makes this division infinite or undefined;
                    // ValorFinito turns that into a ratio of 0.
                    const double razon = ValorFinito(requerida[size_t(h)] / requerida[size_t(i)], 0);
                    cubierta[size_t(h)] += cubierta[size_t(i)] * razon;
                }
                const db::Result ops = Ejecutar(
                    QStringLiteral("SELECT NumeroOrden, NumeroSecuencia, CodigoComponente, Cantidad, CantidadReservada "
                                   "FROM OORDEN WHERE NumeroOrden = ") +
                    Entero(orden) + QStringLiteral(" AND CodigoComponente = ") + ValorASQL(articulo));
                for (const QVariantList& f : ops.rows) {
                    const double cantidad = LeerNumero(f.value(3));
                    // The quantity drops by the whole coverage, including the part that came from
                    // the parent, and stops at 0. The reservation grows just by the stock taken
                    // for this item: with 20 planned and 5 used, 15 remain and 5 are added to the
                    // reserve.
                    const double nueva = cantidad < cubierta[size_t(i)] ? 0.0 : cantidad - cubierta[size_t(i)];
                    const double reservada = LeerNumero(f.value(4)) + usada;
                    // A failed update warns the user and the loop carries on with the remaining
                    // operations. Updates already made stay.
                    try {
                        Ejecutar(QStringLiteral("UPDATE OORDEN SET Cantidad = ") + Decimal(nueva) +
                                 QStringLiteral(", CantidadReservada = ") + Decimal(reservada) +
                                 QStringLiteral(" WHERE NumeroOrden = ") + Entero(orden) +
                                 QStringLiteral(" AND NumeroSecuencia = ") + Entero(LeerEntero(f.value(1))));
                    } catch (const std::exception&) {
                        MensajeAdvertencia(
                            QStringLiteral("¡No ha sido posible grabar el registro de Operaciones de la Orden!"));
                    }
                }
                // Deducted once per item of the tree, after all its operations, since those share
                // the same pieces. The same article further on, in this order or a later one,
                // finds what is left.
                if (disponible.contains(articulo))
                    disponible[articulo] -= usada;
            }
            // A level where no item has children is the end: anything deeper would need a parent
            // on this level.
            if (!conHijos)
                break;
        }
    }
}

// Values the pieces in process of an article at a date: for each operation, the finished pieces
// that the next operation has not taken up yet, times their unit cost. The last operation of an
// order adds nothing.
double TMDProduccion::GetInventarioPCArticulo(const QString& CodigoArticulo, TDateTime FechaInventario,
                                              const QString& Opciones)
{
    const QString situacion = GetValorTexto(QStringLiteral("Situacion"), Opciones);
    const bool defectuosas = GetValorTexto(QStringLiteral("IncluirDefectuosas"), Opciones) == QLatin1String("SI");
    const bool costeReal = GetValorTexto(QStringLiteral("TipoValoracion"), Opciones) == QLatin1String("CosteReal");
    // With neither state named in the options, no filter is added and orders in any state count.
    QStringList estados;
    for (const char* e : {"Abierta", "Cerrada"})
        if (situacion.contains(QLatin1String(e)))
            estados << ValorASQL(QString::fromLatin1(e));
    QString filtros;
    if (!estados.isEmpty())
        filtros += QStringLiteral(" AND (SituacionOrden IN (") + estados.join(QStringLiteral(", ")) +
                   QStringLiteral(")) ");
    const QString numeros = GetValorTexto(QStringLiteral("NumerosOF"), Opciones).trimmed();
    if (!numeros.isEmpty()) {
        // Only whole numbers: an empty list selects no order.
        QStringList lista;
        // Items that are no number are skipped here, unlike in NumerosDeLista, which stops at the
        // first one. "101,x,103" selects 101 and 103.
        for (const QString& n : numeros.split(QLatin1Char(','))) {
            qint64 v = 0;
            if (EnteroDe(n, v))
                lista << Entero(v);
        }
        filtros += QStringLiteral(" AND (NumeroOrden IN (") +
                   (lista.isEmpty() ? QStringLiteral("NULL") : lista.join(QStringLiteral(","))) + QStringLiteral(")) ");
    }
    const db::Result ops = Ejecutar(
        QStringLiteral("SELECT T1.NumeroOrden, T1.NumeroSecuencia, T1.CodigoComponente, T1.SituacionOrden, "
                       "T1.NumeroOperacion, T2.FechaFinal FROM OORDEN T1 JOIN ORDEN T2 ON T1.NumeroOrden = T2.Numero "
                       "WHERE CodigoComponente = ") +
        ValorASQL(CodigoArticulo) + filtros +
        QStringLiteral(" ORDER BY CodigoComponente, SituacionOrden, NumeroOrden, NumeroSecuencia"));
    // The order of these fields fixes the positions read below: 1 is the finished quantity and 2
    // the defective one.
    const QString campos = QStringLiteral("GradoAvance;CantidadTerminada;CantidadDefectuosas");
    auto cantidades = [&](int o, int s) {
        const QVariantList v = SituacionOperacionVar(o, s, campos, FechaInventario).toList();
        return std::pair<double, double>{VariantANumero(v.value(1)), VariantANumero(v.value(2))};
    };
    double valor = 0;
    for (const QVariantList& f : ops.rows) {
        const int o = LeerEntero(f.value(0));
        const int s = LeerEntero(f.value(1));
        const QString componente = f.value(2).toString();
        const auto [terminada, defect] = cantidades(o, s);
        (void)defect;
        // Operations are ranked by the quantity reported up to the date, largest first, and by
        // sequence when equal. The operation after this one is the next row of that ranking, which
        // need not be the next sequence number.
        const db::Result orden = Ejecutar(
            QStringLiteral("SELECT NumeroSecuencia, ") +
            (defectuosas ? QStringLiteral("SUM(CantidadTerminada) + SUM(CantidadDefectuosas)")
                         : QStringLiteral("SUM(CantidadTerminada)")) +
            QStringLiteral(" AS Cantidad FROM PARTE WHERE NumeroOrden = ") + Entero(o) +
            QStringLiteral(" AND CodigoComponente = ") + ValorASQL(componente) + QStringLiteral(" AND Fecha <= ") +
            Fecha(FechaInventario) +
            QStringLiteral(" AND GradoAvance <> '0' AND PiezasContables <> 'NO' GROUP BY NumeroSecuencia ORDER BY 2 "
                           "DESC, NumeroSecuencia"));
        int siguiente = 0;
        for (qsizetype i = 0; i + 1 < orden.rows.size(); ++i)
            if (LeerEntero(orden.rows[i].value(0)) == s) {
                siguiente = LeerEntero(orden.rows[i + 1].value(0));
                break;
            }
        // Without a next operation nothing has gone on from this one yet.
        double consumida = 0;
        // With 100 pieces finished here, 80 finished and 2 defective in the next operation, 20
        // remain in process, or 18 when defective pieces are included, since those were taken up
        // as well.
        if (siguiente != 0) {
            const auto [t, d] = cantidades(o, siguiente);
            consumida = t + (defectuosas ? d : 0.0);
        }
        if (!EsUltimaOperacion(o, s) && terminada > consumida)
            valor += (terminada - consumida) *
                     (costeReal ? CalculaPrecioCosteUnitario(o, s, FechaInventario)
                                : CalculaPrecioCosteUnitarioTeorico(o, s));
    }
    return valor;
}

// Gives the time, or the rate, of an operation at its maximum activity, to two decimals. An
// extension that declares the method replaces the whole calculation.
double TMDProduccion::TiempoMaximoOperacion(const QString& CodigoOperacion)
{
    AsegurarTablasNumeracion();
    if (EsMetodoExtendido(QStringLiteral("TiempoMaximoOperacion")) && Extension)
        return Extension->TiempoMaximoOperacion(CodigoOperacion);
    // Any failure gives 0; a failed read also reaches the program's log.
    const std::optional<db::Result> r = IntentarEjecutar(
        QStringLiteral("SELECT UnidadTiempo, TiempoBase, ActividadMaxima FROM CODIGOOP WHERE Codigo = ") +
        ValorASQL(CodigoOperacion));
    if (!r || r->rows.isEmpty())
        return 0;
    const QString unidad = r->rows[0].value(0).toString();
    const double base = LeerNumero(r->rows[0].value(1));
    const double maxima = LeerNumero(r->rows[0].value(2));
    const double estandar = ParametroNumero(QStringLiteral("ActividadStandard"));
    // "P/Hora" is handled as a rate, which rises with activity, and any other unit as a time,
    // which falls. With a base of 60, standard activity 100 and maximum 125, the results are 75
    // and 48. A zero divisor gives no finite value, and the next line turns that into 0.
    const double t = unidad == QLatin1String("P/Hora") ? base * maxima / estandar : base * estandar / maxima;
    return RedondearDecimales(ValorFinito(t, 0), 2);
}

// Expresses the maximum time as a percentage of the planned one: 48 against 60 gives 80. It goes
// through TiempoMaximoOperacion, so an extension that replaces that method changes this result
// too.
double TMDProduccion::ActividadMaximaCosto(const QString& CodigoOperacion)
{
    AsegurarTablasNumeracion();
    const double t = LeerNumero(
        Valor(QStringLiteral("SELECT TiempoEjecucionPrev FROM CODIGOOP WHERE Codigo = ") + ValorASQL(CodigoOperacion)));
    // Without a planned time there is nothing to divide by, and 0 is the answer.
    if (t == 0)
        return 0;
    return Redondear(TiempoMaximoOperacion(CodigoOperacion) * 100.0 / t);
}

// Converts a time at standard activity to the given one. With a standard of 100, a time of 2 at
// activity 125 becomes 1.6. An activity of 0 leaves the time unchanged, which also avoids the
// division by zero.
double TMDProduccion::GetTiempoSegunActividad(double Tiempo, double Actividad)
{
    if (Actividad == 0)
        return Tiempo;
    return RedondearDecimales(ParametroNumero(QStringLiteral("ActividadStandard")) * Tiempo / Actividad, 4);
}

// Finds the activity of a process centre from the source that CfgActividad names: its calendar for
// the day, the centre itself, or a number written in the setting.
double TMDProduccion::GetActividadCentro(const QString& CodigoProceso, const QString& CfgActividad, TDateTime Fecha)
{
    AsegurarTablasNumeracion();
    double actividad = 0;
    // The parameter Fecha hides the function of the same name, so the call that writes the SQL
    // date has to be qualified with its namespace. A zero date skips the query and leaves the
    // activity at 0.
    if (CfgActividad == QLatin1String("S/Calendario")) {
        // The day as the SQL date literal: the short date format of the
        // screen need not be one the database reads.
        if (Fecha.value() != 0)
            actividad = LeerNumero(Valor(QStringLiteral("SELECT Actividad FROM CALENPRO WHERE CodigoProceso = ") +
                                         ValorASQL(CodigoProceso) + QStringLiteral(" AND Fecha = ") +
                                         produccion::Fecha(DiaDe(Fecha))));
    } else if (CfgActividad == QLatin1String("S/Centro")) {
        actividad = LeerNumero(
            Valor(QStringLiteral("SELECT Actividad FROM PROCESO WHERE Codigo = ") + ValorASQL(CodigoProceso)));
        if (actividad == 0)
            actividad = TextoANumeroPuntoDecimal(CfgActividad, QString());
    } else {
        // Any other setting is itself the activity, so "85" gives 85.
        actividad = TextoANumeroPuntoDecimal(CfgActividad, QString());
    }
    // 0 stands for "not found" in all the branches, so a calendar day or centre stored with
    // activity 0 also gives 100. Callers can therefore divide by the result.
    return actividad == 0 ? 100 : actividad;
}
