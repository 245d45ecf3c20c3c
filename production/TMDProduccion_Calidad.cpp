// Non-conformity reports of an inspection and the transfer of inspected
// material out of the quality warehouse.
#include "components/QZLDatabase.h"
#include "components/Transaccion.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/helpers/Documentos.h"
#include "genew/framework/Mensajes.h"
#include "genew/framework/TfGENEINIC.h"
#include "platform/core/Seam.h"
#include "production/ProduccionSQL.h"
#include "production/ServiciosAlmacen.h"
#include "production/TMDProduccion.h"

#include <QDateTime>
#include <optional>

using namespace produccion;

namespace {

// Turns the result of an inspection into non-conformity rows and into stock movements out of the
// quality warehouse. GenerarInformeNoConformidad follows the inspection's reference to an order
// operation or a receipt line and writes a NOCONFM row for each nonzero quantity.
// TraspasaMaterialInspeccionado copies the data of the receipt's "EC" movement into an "ST" and
// "ET" pair, after EliminaTraspasosMaterialInspeccionado has removed the pair of an earlier run,
// so repeating it replaces the transfer. The numbers in a reference pass through NumeroReferencia
// before they enter a statement. Database errors end here as a message or a false result.
ServiciosAlmacenProduccion& AlmacenCalidad() { return Seam<ServiciosAlmacenProduccion>::get(); }

// The statements below run straight on the company connection: the tables
// they read must exist as the statement services would have made them.
db::Connection& ConexionCalidad()
{
    db::Connection& c = Conexion();
    // A table that a query of this unit starts to read must be added to this list, or its first
    // use on a new database finds nothing to read.
    for (const char* t : {"NOCONFM", "INSPECC", "ENTRADA", "LENTRADA", "ORDEN", "OORDEN", "MOVIMTO"})
        if (!c.tableExists(QString::fromLatin1(t)))
            TModuloDatos::CreacionTablasSentenciaSQL(QStringLiteral("SELECT * FROM ") + QString::fromLatin1(t), QString());
    return c;
}

// A number of a document reference: digits only (a sign allowed), so that a
// reference never reaches a statement as anything but a number.
std::optional<qint64> NumeroReferencia(const QString& Texto)
{
    const QString t = Texto.trimmed();
    bool ok = false;
    const qint64 v = t.toLongLong(&ok);
    // Text such as "12a" and numbers too large for 64 bits clear ok, so they give no value at all
    // and not a 0 that could match a row. " 15 " gives 15 because of the trim.
    if (!ok || t.isEmpty())
        return std::nullopt;
    return v;
}

QString PrimerValor(db::Connection& c, const QString& Sentencia)
{
    const db::Result r = c.exec(Sentencia);
    // No row and an empty value both come back as an empty string; callers cannot tell them apart.
    return r.rows.isEmpty() || r.rows.first().isEmpty() ? QString() : r.rows.first().first().toString();
}

// Day and time of day are taken apart because InsertarMovimiento receives them as two arguments.
TDateTime Hoy() { return DiaDe(TDateTime::fromQDateTime(QDateTime::currentDateTime())); }
TDateTime Ahora() { return HoraDe(TDateTime::fromQDateTime(QDateTime::currentDateTime())); }

const QString kAvisoNoConformidad = QStringLiteral("¡No ha sido posible grabar el Informe de No Conformidad!");
const QString kAvisoTraspaso = QStringLiteral("¡Ha sido imposible traspasar los artículos desde el almacén de calidad!");

}  // namespace

// Works in two stages: first the lookups common to all the reports, then up to three independent
// inserts. Nothing is returned, so a message is the only sign of a failure; a reference of another
// kind or an inspection with no row ends it silently.
void TMDProduccion::GenerarInformeNoConformidad(const QString& NumeroDocumento)
{
    if (!EsDocumentoII(NumeroDocumento))
        return;
    const std::optional<qint64> informe = NumeroReferencia(ParteDocumento(QStringLiteral("II"), NumeroDocumento));
    if (!informe)
        return;

    // What every report of this inspection shares: origin, article and account.
    QString referencia, origen, articulo;
    qint64 cuenta = 0;
    // Indexed in step with kTipos: defective pieces at 0, retained at 1, recoverable at 2. The
    // column order of the SELECT below must follow the same sequence.
    double cantidades[3] = {0, 0, 0};
    try {
        db::Connection& c = ConexionCalidad();
        const db::Result ii = c.exec(QStringLiteral("SELECT NumeroDocumento, CantidadDefectuosas, CantidadRetenida, "
                                                    "CantidadRecuperable FROM INSPECC WHERE NumeroInforme = ") +
                                     Entero(*informe));
        if (ii.rows.isEmpty())
            return;
        referencia = ii.rows[0].value(0).toString();
        // Shifted by one because column 0 holds the reference.
        for (int i = 0; i < 3; ++i)
            cantidades[i] = LeerNumero(ii.rows[0].value(i + 1));

        // Shared by both branches, since a received line can also lead to an order operation. An
        // operation that is not found gives an empty component.
        auto componente = [&c](qint64 orden, qint64 secuencia) {
            return PrimerValor(c, QStringLiteral("SELECT CodigoComponente FROM OORDEN WHERE NumeroOrden = ") + Entero(orden) +
                                      QStringLiteral("   AND NumeroSecuencia = ") + Entero(secuencia));
        };
        // The kind of reference decides whose account the report carries: the order's customer for
        // internal work, the supplier of the receipt for the rest.
        if (EsDocumentoOF(referencia)) {
            origen = QStringLiteral("Op.Interna");
            const auto orden = NumeroReferencia(ParteDocumento(QStringLiteral("OF"), referencia));
            const auto secuencia = NumeroReferencia(ParteDocumento(QStringLiteral("SEC"), referencia));
            if (!orden || !secuencia)
                return;  // no such operation can exist
            articulo = componente(*orden, *secuencia);
            cuenta = LeerEntero(PrimerValor(c, QStringLiteral("SELECT CodigoCliente FROM ORDEN WHERE Numero = ") + Entero(*orden)));
        } else {
            origen = QStringLiteral("Proveedor");
            const QString lin = ParteDocumento(QStringLiteral("Lin"), referencia);
            const auto registro = NumeroReferencia(ParteDocumento(QStringLiteral("Doc"), referencia));
            const auto linea = NumeroReferencia(lin.isEmpty() ? QStringLiteral("1") : lin);
            if (!registro || !linea)
                return;
            cuenta = LeerEntero(
                PrimerValor(c, QStringLiteral("SELECT CodigoProveedor FROM ENTRADA WHERE NumeroRegistro = ") + Entero(*registro)));
            articulo = PrimerValor(c, QStringLiteral("SELECT CodigoArticulo FROM LENTRADA WHERE NumeroRegistro = ") +
                                          Entero(*registro) + QStringLiteral("   AND Linea = ") + Entero(*linea));
            // A subcontracted operation is received under its order reference.
            if (EsDocumentoOF(articulo)) {
                // The article column then holds an order reference and not an article code, so it
                // is resolved to the component of that operation. If its numbers cannot be read
                // the article is left empty and the reports are still written.
                const auto orden = NumeroReferencia(ParteDocumento(QStringLiteral("OF"), articulo));
                const auto secuencia = NumeroReferencia(ParteDocumento(QStringLiteral("SEC"), articulo));
                articulo = orden && secuencia ? componente(*orden, *secuencia) : QString();
            }
        }
    } catch (const std::exception&) {
        // No insert has been tried yet, so a failed lookup gives one warning for the whole
        // inspection.
        MensajeAdvertencia(kAvisoNoConformidad);
        return;
    }

    static const char* const kTipos[3] = {"Inutilidad", "Retenida", "Recuperable"};
    for (int i = 0; i < 3; ++i) {
        // With quantities 2, 0 and 5 two rows are written: "Inutilidad" for 2 and "Recuperable"
        // for 5.
        if (cantidades[i] == 0)
            continue;
        // Each report stands on its own: one that fails leaves nothing and
        // the next type is still tried.
        try {
            db::Connection& c = ConexionCalidad();
            const bool escrita = EnTransaccion(c, [&] {
                // Read again on each pass and inside the same transaction as the insert, so the
                // second report counts the first: if the highest number is 40, they get 41 and 42.
                const int numero =
                    LeerEntero(PrimerValor(c, QStringLiteral("SELECT MAX(NumeroInforme) FROM NOCONFM"))) + 1;
                // NumeroDocumento is the inspection's own reference, not the order or receipt it
                // came from; that origin only supplies the article, the account and the Origen
                // text.
                c.exec(QStringLiteral("INSERT INTO NOCONFM (NumeroInforme, Fecha, Cantidad, Origen, NumeroDocumento, "
                                      "TipoNC, Situacion, CodigoArticulo, CodigoCuenta) VALUES (") +
                       Entero(numero) + QStringLiteral(", ") + Fecha(Hoy()) + QStringLiteral(", ") +
                       Decimal(cantidades[i]) + QStringLiteral(", ") + ValorASQL(origen) + QStringLiteral(", ") +
                       ValorASQL(NumeroDocumento) + QStringLiteral(", ") + ValorASQL(QString::fromLatin1(kTipos[i])) +
                       QStringLiteral(", ") + ValorASQL(QStringLiteral("No Resuelto")) + QStringLiteral(", ") +
                       ValorASQL(articulo) + QStringLiteral(", ") + Entero(cuenta) + QStringLiteral(")"));
            });
            // A transaction that ends in false without throwing is told in the same way as an
            // exception.
            if (!escrita)
                MensajeAdvertencia(kAvisoNoConformidad);
        } catch (const std::exception&) {
            MensajeAdvertencia(kAvisoNoConformidad);
        }
    }
}

// True means there is nothing left to do, which includes the cases with nothing to transfer; false
// comes only after the warning has been shown.
bool TMDProduccion::TraspasaMaterialInspeccionado(int NumeroInforme, const QString& NumeroDocumento, double Cantidad)
{
    const QString lin = ParteDocumento(QStringLiteral("Lin"), NumeroDocumento);
    // Only material received on a receipt line is transferred, so a reference without "Lin" is
    // left alone.
    if (lin.isEmpty())
        return true;
    const auto registro = NumeroReferencia(ParteDocumento(QStringLiteral("Doc"), NumeroDocumento));
    const auto linea = NumeroReferencia(lin);
    if (!registro || !linea)
        return true;  // no receipt line has such a reference
    try {
        db::Connection& c = ConexionCalidad();
        // Used twice: to find the receipt's entry and as the warehouse the "ST" takes from.
        const QString calidad = AlmacenCalidad().Parametro(QStringLiteral("AlmacenCalidad"));
        // The entry supplies article, price, amount, lot, expiry and version, so the moved stock
        // keeps its identity. The quantity moved is the argument, not the Cantidad of this row.
        const db::Result e = c.exec(QStringLiteral("SELECT CodigoArticulo, Cantidad, Precio, Importe, NumeroLote, "
                                                   "FechaCaducidad, Version FROM MOVIMTO WHERE NumeroDocumento = ") +
                                    Entero(*registro) + QStringLiteral("   AND LineaDocumento = ") + Entero(*linea) +
                                    QStringLiteral("   AND TipoMovimiento = ") + ValorASQL(QStringLiteral("EC")) +
                                    QStringLiteral("   AND CodigoAlmacen = ") + ValorASQL(calidad));
        // Without an entry in the quality warehouse nothing is moved, and any earlier transfer
        // also stays as it is.
        if (e.rows.isEmpty())
            return true;
        const QVariantList& m = e.rows.first();
        const QString articulo = m.value(0).toString();
        const double precio = LeerNumero(m.value(2)), importe = LeerNumero(m.value(3));
        const QString lote = m.value(4).toString(), version = m.value(6).toString();
        const TDateTime caducidad = LeerFecha(m.value(5));
        const QString observaciones = QStringLiteral("II:") + QString::number(NumeroInforme);

        // The old pair, the "ST" and its "ET" go together: stock never stays
        // half-way between the two warehouses.
        const bool traspasado = EnTransaccion(c, [&]() -> bool {
            // Has to come before the inserts: it finds movements by inspection number and article,
            // so run afterwards it would delete the new pair too.
            if (!EliminaTraspasosMaterialInspeccionado(NumeroInforme, articulo))
                return false;
            // A quantity of 0 therefore cancels the transfer: the old pair goes and no new one is
            // made.
            if (Cantidad != 0) {
                const QString salida = AlmacenCalidad().Parametro(QStringLiteral("AlmacenSalida"));
                // "ST" takes the quantity out of the quality warehouse and "ET" brings the same
                // quantity into the output warehouse. A refusal of either returns false, which
                // also brings back the pair deleted above.
                for (const char* tipo : {"ST", "ET"}) {
                    int numero = 0;
                    QString error;
                    const bool sale = qstrcmp(tipo, "ST") == 0;
                    if (!AlmacenCalidad().InsertarMovimiento(articulo, Hoy(), Ahora(), QString::fromLatin1(tipo), 0,
                                                      sale ? calidad : salida, Cantidad, precio, importe,
                                                      NumeroInforme, 0, lote, caducidad, version, observaciones,
                                                      QString(), numero, error))
                        return false;
                }
            }
            return true;
        });
        if (!traspasado) {
            MensajeAdvertencia(kAvisoTraspaso);
            return false;
        }
        return true;
    } catch (const std::exception&) {
        MensajeAdvertencia(kAvisoTraspaso);
        return false;
    }
}

// Finding no movements counts as success, so a first transfer passes through here unchanged. The
// inspection number is matched against NumeroDocumento, the value the transfer gives its
// movements.
bool TMDProduccion::EliminaTraspasosMaterialInspeccionado(int NumeroInforme, const QString& CodigoArticulo)
{
    try {
        db::Connection& c = ConexionCalidad();
        return EnTransaccion(
            c,
            [&]() -> bool {
                const db::Result r = c.exec(QStringLiteral("SELECT Numero FROM MOVIMTO WHERE CodigoArticulo = ") +
                                            ValorASQL(CodigoArticulo) +
                                            QStringLiteral("   AND (TipoMovimiento = 'ST' OR TipoMovimiento = 'ET')") +
                                            QStringLiteral("   AND NumeroDocumento = ") + Entero(NumeroInforme));
                // Each movement is deleted through the warehouse service and not with a DELETE
                // statement; the first refusal stops the loop and fails the transaction.
                for (const QVariantList& fila : r.rows)
                    if (!AlmacenCalidad().EliminarMovimiento(LeerEntero(fila.value(0))))
                        return false;
                return true;
            },
            {TFalloTransaccion::Falso});
    } catch (const std::exception&) {
        return false;
    }
}
