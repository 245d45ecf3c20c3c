// Inspection reports of a document: made from the control ranges that apply
// to it (an order operation, a work order or one of its units, a purchase
// line, a receipt or one of its lines), completed at birth or later.
//
// A report is written with all its lines as one EnTransaccion unit, or not at
// all: a report missing a characteristic could end "Terminado" without that
// characteristic ever being inspected.
#include "components/Transaccion.h"
#include "genew/datamodule/SentenciasSQL.h"
#include "genew/helpers/Documentos.h"
#include "genew/helpers/Textos.h"
#include "genew/framework/Proveedores.h"
#include "genew/framework/Mensajes.h"
#include "genew/framework/TfGENEINIC.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Seam.h"
#include "production/TMDCalidad.h"
#include "production/TMDProduccion.h"
#include "production/TMDProduccion_InformesCalidad.h"

#include <QHash>

using namespace produccion;
using namespace inspeccion;

namespace {

const QString kDocumento = QStringLiteral("Documento");
const QString kExterna = QStringLiteral("Externa");
const QString kAuto = QStringLiteral("Auto");
const QString kSemiAuto = QStringLiteral("SemiAuto");

// What one kind of document gives its reports.
struct Origen {
    bool escribeArticulo = false;
    QString articulo;
    double cantidad = 0;
    TDateTime fecha;
    bool escribeCuenta = false;
    int cuenta = 0;
    bool conExencion = false;  // the kind has a supplier for the exemption
    int proveedor = 0;
    QString lote;
    bool excluyeAuto = false;
};

enum class Resultado { Hecho, SinInforme, Fallo };

// The ranges of a memo field, one a line, in order.
QStringList Gamas(const QString& Memo)
{
    QStringList out;
    for (const QVariant& g : MemoAArray(Memo).toList())
        if (!g.toString().isEmpty())
            out << g.toString();
    return out;
}

// The values of a source row for the columns of the same name of a table
// (names compared without case, written as the table declares them).
Fila Coincidentes(const Fila& Origen, const QStringList& ColumnasDestino)
{
    QHash<QString, QString> destino;
    for (const QString& c : ColumnasDestino)
        destino.insert(c.toLower(), c);
    Fila out;
    for (auto it = Origen.cbegin(); it != Origen.cend(); ++it)
        if (destino.contains(it.key().toLower()))
            out.insert(destino.value(it.key().toLower()), it.value());
    return out;
}

// A range chosen by the user in the general search over the ranges; empty
// when the search is cancelled.
QString GamaElegida()
{
    QVariant r;
    Seam<ServiciosRegistros>::get().BuscarDatos(QStringLiteral("GCNTROL"), QString(), QString(), r);
    const QVariantList claves = r.toList();
    return r.isNull() || claves.isEmpty() ? QString() : claves.first().toString();
}

// A work order's unit named by its kind ("UI", "UE", "UC"), order and unit.
struct Unidad {
    Fila orden;   // ORDENF
    Fila unidad;  // UDADINT, UDADEXT or UDADCOM
};
bool LeerUnidad(const QString& Tipo, int NumeroOrden, const QString& Unidad_, Unidad& u)
{
    QString clave = QStringLiteral("?");
    QVariantList valores;
    QString tabla;
    if (Tipo == QLatin1String("UI")) {
        tabla = QStringLiteral("UDADINT");
        if (Unidad_.isEmpty())
            return false;
        valores << Unidad_;
    } else {
        tabla = Tipo == QLatin1String("UE") ? QStringLiteral("UDADEXT") : QStringLiteral("UDADCOM");
        int n = 0;
        if (!Numero(Unidad_, n))
            return false;
        clave = Entero(n);
    }
    u.orden = PrimeraFila(QStringLiteral("SELECT * FROM ORDENF WHERE NumeroOrden = ") + Entero(NumeroOrden));
    if (u.orden.isEmpty())
        return false;
    u.unidad = PrimeraFila(QStringLiteral("SELECT * FROM ") + tabla + QStringLiteral(" WHERE NumeroOrden = ") +
                               Entero(NumeroOrden) + QStringLiteral(" AND Unidad = ") + clave,
                           valores);
    return !u.unidad.isEmpty();
}

QString TipoUnidad(const QString& Referencia)
{
    if (EsDocumentoUI(Referencia))
        return QStringLiteral("UI");
    if (EsDocumentoUE(Referencia))
        return QStringLiteral("UE");
    if (EsDocumentoUC(Referencia))
        return QStringLiteral("UC");
    return QString();
}

class Generador {
public:
    Generador(TMDProduccion& m, const QString& Referencia, const QString& Modo)
        : m_modulo(m), m_referencia(Referencia), m_porFrecuencia(Modo.contains(QLatin1String("Cumplimentar por Frecuencia"))),
          m_opcional(Modo.contains(QLatin1String("Opcional"))), m_completando(Modo.contains(QLatin1String("Cumplimentar")))
    {
    }
    int resultado = 0;

    void Generar();

private:
    Resultado Informe(const Origen& o, const QString& Gama);
    // The ranges of an order operation: each on its own, a failed one does
    // not stop the next.
    void RangosOperacion(const Origen& o, const QStringList& Gamas)
    {
        for (const QString& g : Gamas)
            Informe(o, g);
    }
    bool Operacion(const QString& Referencia, Fila& Orden, Fila& Oorden, bool ConOrden);
    void DesdeLineaOrigen(const QString& A, double Q, TDateTime D, int S, const QString& L);

    TMDProduccion& m_modulo;
    QString m_referencia;
    bool m_porFrecuencia, m_opcional;
    bool m_completando;
};

// The order and operation of an "OF:" reference; false when a number is no
// number or a record is missing.
bool Generador::Operacion(const QString& Referencia, Fila& Orden, Fila& Oorden, bool ConOrden)
{
    int orden = 0, secuencia = 0;
    if (!Numero(ParteDocumento(QStringLiteral("OF"), Referencia), orden) ||
        !Numero(ParteDocumento(QStringLiteral("SEC"), Referencia), secuencia))
        return false;
    if (ConOrden) {
        Orden = PrimeraFila(QStringLiteral("SELECT Fecha, NumeroLote FROM ORDEN WHERE Numero = ") + Entero(orden));
        if (Orden.isEmpty())
            return false;
    }
    Oorden = PrimeraFila(QStringLiteral("SELECT CodigoGama, Cantidad FROM OORDEN WHERE NumeroOrden = ") + Entero(orden) +
                         QStringLiteral("   AND NumeroSecuencia = ") + Entero(secuencia));
    return !Oorden.isEmpty();
}

Resultado Generador::Informe(const Origen& o, const QString& Gama)
{
    // 1. The range, unless the kind makes no report of its modality.
    const Fila gama = PrimeraFila(QStringLiteral("SELECT * FROM GCNTROL WHERE Codigo = ?"), {Gama});
    if (gama.isEmpty())
        return Resultado::SinInforme;
    const QString modalidad = TextoDe(gama, "Modalidad");
    if (modalidad == kDocumento || modalidad == kExterna || (o.excluyeAuto && modalidad == kAuto))
        return Resultado::SinInforme;

    // 2. Exemption by the frequency of the inspection level.
    bool exenta = false;
    if (o.conExencion && m_porFrecuencia) {
        m_completando = false;
        if (!MDCalidad)
            throw Exception(QStringLiteral("El módulo de calidad no está creado"));
        exenta = MDCalidad->EsInspeccionExenta(o.proveedor, o.articulo, Gama);
        if (exenta)
            m_completando = true;
    }

    int numero = 0;
    bool lineaFallida = false;
    try {
        const bool escrito = EnTransaccion(Conexion(), [&] {
            lineaFallida = false;
            // 3-5. The report.
            Fila inf = Coincidentes(gama, Columnas(QStringLiteral("INSPECC")));
            numero = LeerEntero(Valor(QStringLiteral("SELECT MAX(NumeroInforme) FROM INSPECC WITH(NOLOCK)"))) + 1;
            inf.insert(QStringLiteral("NumeroInforme"), numero);
            inf.insert(QStringLiteral("Fecha"), VarFromDateTime(o.fecha));
            inf.insert(QStringLiteral("NumeroDocumento"), m_referencia);
            inf.insert(QStringLiteral("Cantidad"), o.cantidad);
            inf.insert(QStringLiteral("CodigoGama"), Gama);
            if (o.escribeArticulo)
                inf.insert(QStringLiteral("CodigoArticulo"), o.articulo);
            if (o.escribeCuenta)
                inf.insert(QStringLiteral("CodigoCuenta"), o.cuenta);
            const QString estado =
                o.conExencion && m_completando && (modalidad == kAuto || exenta) ? kTerminado : kPendiente;
            inf.insert(QStringLiteral("Estado"), estado);
            Insertar(QStringLiteral("INSPECC"), inf);

            // 6. Completed at birth: posted before its lines are written.
            if (m_completando && estado == kTerminado && !m_modulo.ActualizaInspeccion(numero))
                throw Exception(QString());

            // 7-8. The lines, one per characteristic of the range.
            const QStringList columnas = Columnas(QStringLiteral("LINSPECC"));
            const db::Result lineas =
                Ejecutar(QStringLiteral("SELECT * FROM LGCNTROL WHERE Codigo = ? ORDER BY Codigo, Linea"), {Gama});
            for (int i = 0; i < lineas.rows.size(); ++i) {
                Fila lg;
                for (int c = 0; c < lineas.columns.size(); ++c)
                    lg.insert(lineas.columns[c].name, lineas.rows[i].value(c));
                Fila l = Coincidentes(lg, columnas);
                l.insert(QStringLiteral("NumeroInforme"), numero);
                l.insert(QStringLiteral("LineaGamaControl"), EnteroDe(lg, "Linea"));
                l.insert(QStringLiteral("NumeroLote"), o.lote);
                QString e = modalidad == kSemiAuto && TextoDe(lg, "Modalidad") == kAuto ? kAceptado : kPendiente;
                if (m_completando)
                    e = kAceptado;
                l.insert(QStringLiteral("Estado"), e);
                try {
                    Insertar(QStringLiteral("LINSPECC"), l);
                } catch (const std::exception&) {
                    lineaFallida = true;
                    throw;
                }
            }
        });
        if (!escrito)
            throw Exception(QString());
    } catch (const std::exception&) {
        // 9. Nothing of the report stays; the warnings come once it is undone.
        if (lineaFallida)
            MensajeAdvertencia(QStringLiteral("¡Línea del Informe de Inspección no registrada!"));
        MensajeAdvertencia(QStringLiteral("¡Informe de Inspección no registrado!"));
        return Resultado::Fallo;
    }
    resultado = numero;
    return Resultado::Hecho;
}

void Generador::Generar()
{
    const QString& ref = m_referencia;
    if (EsDocumentoOF(ref)) {
        Fila orden, oorden;
        if (!Operacion(ref, orden, oorden, true))
            return;
        Origen o;
        o.cantidad = NumeroDe(oorden, "Cantidad");
        o.fecha = LeerFecha(orden.value(QStringLiteral("Fecha")));
        o.lote = TextoDe(orden, "NumeroLote");
        o.excluyeAuto = true;
        RangosOperacion(o, Gamas(TextoDe(oorden, "CodigoGama")));
        return;
    }
    const QString unidad = TipoUnidad(ref);
    if (EsDocumentoOT(ref) || !unidad.isEmpty()) {
        // Any unexpected error here ends the run without a word to the user
        // (a failed statement goes to the program's log); reports written stay.
        try {
            int numeroOrden = 0;
            if (!Numero(ParteDocumento(QStringLiteral("OT"), ref), numeroOrden))
                return;
            Origen o;
            o.escribeArticulo = true;
            o.escribeCuenta = true;
            o.conExencion = true;
            QString gama;
            if (unidad.isEmpty()) {
                const Fila ot =
                    PrimeraFila(QStringLiteral("SELECT * FROM ORDENF WHERE NumeroOrden = ") + Entero(numeroOrden));
                if (ot.isEmpty())
                    return;
                gama = GamaElegida();
                o.articulo = TextoDe(ot, "CodigoArticulo");
                o.cantidad = NumeroDe(ot, "Cantidad");
                o.fecha = Date();
                o.cuenta = EnteroDe(ot, "CodigoCliente");
            } else {
                Unidad u;
                if (!LeerUnidad(unidad, numeroOrden, ParteDocumento(unidad, ref), u))
                    return;
                gama = TextoDe(u.unidad, "CodigoGama");
                o.articulo = unidad == QLatin1String("UC") ? TextoDe(u.unidad, "CodigoArticulo")
                                                           : TextoDe(u.orden, "CodigoArticulo");
                o.cantidad = NumeroDe(u.unidad, "Cantidad");
                o.fecha = LeerFecha(u.orden.value(QStringLiteral("FechaInicio")));
                if (unidad != QLatin1String("UI")) {
                    o.cuenta = EnteroDe(u.unidad, "CodigoProveedor");
                    o.proveedor = o.cuenta;
                }
            }
            if (!gama.isEmpty())
                Informe(o, gama);
        } catch (const db::DbError& e) {
            bd::RegistrarFallo(QStringLiteral("GenerarInformeInspeccion ") + ref, e);
        } catch (const std::exception&) {
        }
        return;
    }

    // A purchase line or a receipt gives a source line first.
    QString A, L;
    double Q = 0;
    TDateTime D;
    int S = 0;
    if (EsDocumentoPP(ref)) {
        int pedido = 0, linea = 0;
        if (!Numero(ParteDocumento(QStringLiteral("PP"), ref), pedido) ||
            !Numero(ParteDocumento(QStringLiteral("LIN"), ref), linea))
            return;
        const Fila lp = PrimeraFila(QStringLiteral("SELECT CodigoArticulo, Cantidad, Fecha FROM LPEDIDOC WHERE NumeroPedido = ") +
                                    Entero(pedido) + QStringLiteral(" AND Linea = ") + Entero(linea));
        if (lp.isEmpty())
            return;
        A = TextoDe(lp, "CodigoArticulo");
        Q = NumeroDe(lp, "Cantidad");
        D = LeerFecha(lp.value(QStringLiteral("Fecha")));
    } else {
        int registro = 0;
        if (!Numero(ParteDocumento(QStringLiteral("Doc"), ref), registro))
            return;
        const QString textoLinea = ParteDocumento(QStringLiteral("Lin"), ref);
        int linea = 0;
        if (!textoLinea.isEmpty() && !Numero(textoLinea, linea))
            return;
        const db::Result e = Ejecutar(QStringLiteral("SELECT CodigoProveedor, Fecha FROM ENTRADA WHERE NumeroRegistro = ") +
                                      Entero(registro));
        if (e.rows.isEmpty())
            return;
        S = LeerEntero(e.rows.first().value(0));
        D = LeerFecha(e.rows.first().value(1));
        if (!textoLinea.isEmpty()) {
            const Fila le = PrimeraFila(
                QStringLiteral("SELECT CodigoArticulo, Cantidad, NumeroLote FROM LENTRADA WHERE NumeroRegistro = ") +
                Entero(registro) + QStringLiteral("   AND Linea = ") + Entero(linea));
            if (le.isEmpty())
                return;
            A = TextoDe(le, "CodigoArticulo");
            Q = NumeroDe(le, "Cantidad");
            L = TextoDe(le, "NumeroLote");
        } else {
            const db::Result ls = Ejecutar(
                QStringLiteral("SELECT CodigoArticulo, Cantidad FROM LENTRADA WHERE NumeroRegistro = ") + Entero(registro));
            for (const QVariantList& f : ls.rows) {
                A = f.value(0).toString();
                Q += LeerNumero(f.value(1));
            }
            if (A.isEmpty() || Q == 0)
                return;
        }
    }
    DesdeLineaOrigen(A, Q, D, S, L);
}

// The reports of a source line, by the kind of its article code (a
// subcontracted operation is bought under its own reference).
void Generador::DesdeLineaOrigen(const QString& A, double Q, TDateTime D, int S, const QString& L)
{
    Origen o;
    o.lote = L;
    o.excluyeAuto = true;
    if (EsDocumentoOF(A)) {
        Fila orden, oorden;
        if (!Operacion(A, orden, oorden, false))
            return;
        o.cantidad = Q != 0 ? Q : NumeroDe(oorden, "Cantidad");
        o.fecha = D;
        RangosOperacion(o, Gamas(TextoDe(oorden, "CodigoGama")));
        return;
    }
    const QString unidad = TipoUnidad(A);
    if (EsDocumentoOT(A) || !unidad.isEmpty()) {
        int numeroOrden = 0;
        if (!Numero(ParteDocumento(QStringLiteral("OT"), A), numeroOrden))
            return;
        QString gama;
        if (unidad.isEmpty()) {
            const Fila ot = PrimeraFila(QStringLiteral("SELECT * FROM ORDENF WHERE NumeroOrden = ") + Entero(numeroOrden));
            if (ot.isEmpty())
                return;
            gama = GamaElegida();
            o.cantidad = Q != 0 ? Q : NumeroDe(ot, "Cantidad");
            o.fecha = Date();
        } else {
            Unidad u;
            if (!LeerUnidad(unidad, numeroOrden, ParteDocumento(unidad, A), u))
                return;
            gama = TextoDe(u.unidad, "CodigoGama");
            o.escribeArticulo = true;
            o.articulo = TextoDe(u.orden, "CodigoArticulo");
            o.cantidad = NumeroDe(u.unidad, "Cantidad");
            o.fecha = LeerFecha(u.orden.value(QStringLiteral("FechaInicio")));
        }
        if (!gama.isEmpty())
            Informe(o, gama);
        return;
    }

    // A plain article: its ranges; the first that makes no report ends the run.
    const db::Result art =
        Ejecutar(QStringLiteral("SELECT CodigoGama FROM ARTICULO WHERE Codigo = ?"), {A});
    if (art.rows.isEmpty())
        return;
    QStringList gamas = Gamas(art.rows.first().value(0).toString());
    if (gamas.isEmpty())
        return;
    o.escribeArticulo = true;
    o.articulo = A;
    o.cantidad = Q;
    o.fecha = D;
    o.escribeCuenta = true;
    o.cuenta = S;
    o.conExencion = true;
    o.proveedor = S;
    o.excluyeAuto = false;
    if (gamas.size() == 1) {
        // An unexpected error on the single range ends the run without a
        // word to the user; a failed statement goes to the program's log.
        try {
            Informe(o, gamas.first());
        } catch (const db::DbError& e) {
            bd::RegistrarFallo(QStringLiteral("GenerarInformeInspeccion ") + m_referencia, e);
        } catch (const std::exception&) {
        }
        return;
    }
    if (m_opcional && fGENEINIC) {
        QString datos;
        for (const QString& g : gamas)
            datos += g + QStringLiteral("\r\n");
        gamas = Gamas(fGENEINIC->SeleccionOpciones(
            QStringLiteral("Titulo=Selección de Gamas de Control\r\nFormato=0,0,400,0\r\nModo=Multiple"), datos));
    }
    for (const QString& g : gamas)
        if (Informe(o, g) != Resultado::Hecho)
            return;
}

}  // namespace

int TMDProduccion::GenerarInformeInspeccion(const QString& NumeroDocumento, const QString& Modo)
{
    if (!AsegurarTablas())
        return 0;
    const bool generar = Modo.contains(QLatin1String("Generar"));
    const bool cumplimentar = Modo.contains(QLatin1String("Cumplimentar"));
    if (generar) {
        Generador g(*this, NumeroDocumento, Modo);
        g.Generar();
        return g.resultado;
    }
    if (!cumplimentar)
        return 0;

    // Completion of the pending automatic reports already made.
    int resultado = 0;
    const db::Result informes =
        Ejecutar(QStringLiteral("SELECT NumeroInforme, CodigoGama, Estado FROM INSPECC WHERE NumeroDocumento = ? "
                                "ORDER BY NumeroDocumento, NumeroInforme"),
                 {NumeroDocumento});
    for (const QVariantList& f : informes.rows) {
        if (f.value(2).toString() != kPendiente)
            continue;
        const int numero = LeerEntero(f.value(0));
        const QString gama = f.value(1).toString();
        const QString modalidad =
            Valor(QStringLiteral("SELECT Modalidad FROM GCNTROL WHERE Codigo = ?"), {gama}).toString();
        if (modalidad != kAuto && modalidad != kSemiAuto)
            continue;
        resultado = numero;
        // The lines accepted, the state and the posting of one report go
        // together: a report made "Terminado" whose posting was refused is
        // left pending as it was. A statement that fails raises to the
        // caller, with the report's work undone.
        EnTransaccion(Conexion(), [&]() -> bool {
            const db::Result lineas = Ejecutar(QStringLiteral("SELECT Linea, Estado FROM LINSPECC WHERE NumeroInforme = ") +
                                               Entero(numero) + QStringLiteral(" ORDER BY Linea"));
            for (const QVariantList& l : lineas.rows) {
                if (l.value(1).toString() != kPendiente)
                    continue;
                const int linea = LeerEntero(l.value(0));
                bool aceptar = modalidad == kAuto;
                if (!aceptar)
                    aceptar = Valor(QStringLiteral("SELECT Modalidad FROM LGCNTROL WHERE Codigo = ? AND Linea = ") +
                                        Entero(linea),
                                    {gama})
                                  .toString() == kAuto;
                if (!aceptar)
                    continue;
                // A line that cannot be saved is left as it was; the user is
                // not told, the program's log is.
                const QString aceptarLinea = QStringLiteral("UPDATE LINSPECC SET Estado = ") + ValorASQL(kAceptado) +
                                             QStringLiteral(" WHERE NumeroInforme = ") + Entero(numero) +
                                             QStringLiteral(" AND Linea = ") + Entero(linea);
                try {
                    EnTransaccion(Conexion(), [&] { Ejecutar(aceptarLinea); });
                } catch (const std::exception& e) {
                    bd::RegistrarFallo(aceptarLinea, e);
                }
            }
            if (!AsignaEstadoInspeccion(numero))
                return false;
            // Whether the report is posted (and so asked about) depends on
            // the state just written.
            const QString estado =
                Valor(QStringLiteral("SELECT Estado FROM INSPECC WHERE NumeroInforme = ") + Entero(numero)).toString();
            return estado != kTerminado || ActualizaInspeccion(numero);
        });
    }
    return resultado;
}
