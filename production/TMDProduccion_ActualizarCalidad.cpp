// Posting inspection reports into production and the warehouse, undoing
// those postings, the state of a report from its lines, judging the open
// lines, deleting the reports of a document, and the counting of an
// operation's ordinary work parts while an inspection counts its pieces.
//
// Every operation that writes more than one row does it as one unit of
// EnTransaccion (a savepoint inside the caller's transaction), so a refusal
// or a failure leaves the reports, the work parts, the receipt and the
// stock ledger as they were.
#include "components/Transaccion.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/helpers/Documentos.h"
#include "genew/helpers/Textos.h"
#include "genew/framework/Proveedores.h"
#include "components/Respuestas.h"
#include "genew/framework/Mensajes.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Seam.h"
#include "platform/db/DbError.h"
#include "production/ActualizacionPartes.h"
#include "production/ServiciosAlmacen.h"
#include "production/TMDCalidad.h"
#include "production/TMDProduccion.h"
#include "production/TMDProduccion_InformesCalidad.h"

#include <QRegularExpression>

using namespace produccion;
using namespace inspeccion;

namespace inspeccion {

// Accepts text that, once trimmed, is one to nine decimal digits. The nine-digit limit keeps the
// largest value, 999999999, inside an int, so toInt cannot overflow. A sign, a decimal point or an
// empty text is refused, and Valor is then left as the caller set it. For example " 042 " gives 42
// and "-5" gives false. Zero passes, so callers for whom it is not a valid code test for it
// themselves.
bool Numero(const QString& Texto, int& Valor)
{
    static const QRegularExpression digitos(QStringLiteral("^[0-9]{1,9}$"));
    const QString t = Texto.trimmed();
    if (!digitos.match(t).hasMatch())
        return false;
    Valor = t.toInt();
    return true;
}

// Creates whichever of the listed tables is missing, then answers by looking again at the four
// inspection tables. The others are attempted, but their absence does not change the answer. An
// exception on the way counts as false, so the public methods can call this first and leave
// without a try of their own around it.
bool AsegurarTablas()
{
    try {
        db::Connection& c = Conexion();
        produccion::AsegurarTablas(c, false);
        for (const char* t : {"INSPECC", "LINSPECC", "GCNTROL", "LGCNTROL", "ENTRADA", "LENTRADA", "ORDENF", "UDADINT",
                              "UDADEXT", "UDADCOM", "LPEDIDOC", "OPERARIO", "ARTICULO", "PARTE", "PARTMAT", "MOVIMTO"})
            if (!c.tableExists(QString::fromLatin1(t)))
                TModuloDatos::CreacionTablasSentenciaSQL(QStringLiteral("SELECT * FROM ") + QString::fromLatin1(t),
                                                         QString());
        return c.tableExists(QStringLiteral("INSPECC")) && c.tableExists(QStringLiteral("LINSPECC")) &&
               c.tableExists(QStringLiteral("GCNTROL")) && c.tableExists(QStringLiteral("LGCNTROL"));
    } catch (const std::exception&) {
        return false;
    }
}

// Returns the first row as a map from column name to value, or an empty map when there is no row.
// A row that was read has at least one column, so callers use isEmpty() as their "not found" test.
// Errors from the query are not caught here and reach the caller.
Fila PrimeraFila(const QString& Sentencia, const QVariantList& Valores)
{
    const db::Result r = Ejecutar(Sentencia, Valores);
    Fila f;
    if (r.rows.isEmpty())
        return f;
    for (int i = 0; i < r.columns.size(); ++i)
        f.insert(r.columns[i].name, r.rows.first().value(i));
    return f;
}

// Builds one INSERT from the map. The table and column names are joined into the sentence as they
// are, so they must come from the code and not from typed text. A failure is thrown to the caller;
// the posting relies on that to recognise a duplicate key.
void Insertar(const QString& Tabla, const Fila& Valores)
{
    // Numbers and dates go in written as the program writes them (what is
    // stored is what was written); texts travel as bound values.
    QStringList cols, vals;
    QVariantList textos;
    // A "?" and its bound text are added in the same pass, so placeholders and values stay in the
    // same order. With NumeroOrden 7 and one text column, the sentence carries the 7 itself and a
    // single "?", and textos holds one value.
    for (auto it = Valores.cbegin(); it != Valores.cend(); ++it) {
        cols << it.key();
        const QVariant& v = it.value();
        if (v.isNull() || !v.isValid()) {
            vals << QStringLiteral("NULL");
            continue;
        }
        switch (v.typeId()) {
        case QMetaType::QDateTime:
        case QMetaType::QDate:
            vals << produccion::Fecha(LeerFecha(v));
            break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
            vals << Entero(v.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            vals << Decimal(v.toDouble());
            break;
        // A type not handled above is bound as its text form, so a new numeric type needs its own
        // case if it is to be written as a number.
        default:
            vals << QStringLiteral("?");
            textos << v.toString();
        }
    }
    Ejecutar(QStringLiteral("INSERT INTO ") + Tabla + QStringLiteral(" (") + cols.join(QStringLiteral(", ")) +
                 QStringLiteral(") VALUES (") + vals.join(QStringLiteral(", ")) + QStringLiteral(")"),
             textos);
}

QStringList Columnas(const QString& Tabla)
{
    // The condition is false for each row, so the query reads no data and still returns the
    // description of the columns.
    const db::Result r = Ejecutar(QStringLiteral("SELECT * FROM ") + Tabla + QStringLiteral(" WHERE 1 = 0"));
    QStringList out;
    for (const db::Column& c : r.columns)
        out << c.name;
    return out;
}

}  // namespace inspeccion

namespace {

// These two words are both the stored values of PiezasContables and the answers compared after a
// confirmation question. The comparisons are exact, so a change here affects the stored rows as
// well as the dialogs.
const QString kSICalidad = QStringLiteral("SI");
const QString kNOCalidad = QStringLiteral("NO");

ServiciosAlmacenProduccion& AlmacenActualizacion() { return Seam<ServiciosAlmacenProduccion>::get(); }

Fila LeerInforme(int NumeroInforme)
{
    return PrimeraFila(QStringLiteral("SELECT * FROM INSPECC WHERE NumeroInforme = ") + Entero(NumeroInforme));
}

// A posting step that cannot go on: its warning is shown and the posting
// is undone.
struct Rechazo {
    QString Mensaje;
};
// Being noreturn, this can end a branch of a function that must return a value. Rechazo does not
// derive from std::exception, so a handler for std::exception does not take it and its own message
// reaches the handler that shows it.
[[noreturn]] void Rechazar(const QString& Mensaje) { throw Rechazo{Mensaje}; }

// The operator of the posting: asked until a known one is given. An empty
// answer (a silent process cannot give one) ends the posting, so it never
// stays waiting for an answer nobody can give.
int PedirOperario()
{
    for (;;) {
        QString respuesta;
        MensajePregunta(QStringLiteral("Introduzca el Código de Operario: "), respuesta);
        if (respuesta.trimmed().isEmpty())
            Rechazar(QStringLiteral("¡Inspección no actualizada! No se ha indicado el operario."));
        // Zero is refused even if typed, because a zero operator on a report means that none has
        // been given. A text such as "abc", or a code with no row in OPERARIO, brings the warning
        // and the question again.
        int codigo = 0;
        if (Numero(respuesta, codigo) && codigo != 0 &&
            !PrimeraFila(QStringLiteral("SELECT Codigo FROM OPERARIO WHERE Codigo = ") + Entero(codigo)).isEmpty())
            return codigo;
        MensajeAdvertencia(QStringLiteral("¡No existe el operario!"));
    }
}

// Sets a stock movement's quantity and recomputes the balances after it.
void CorregirMovimiento(int Numero, double Cantidad)
{
    // The warning is built first because two ways out use it: an answer of false from the
    // recalculation and an exception at any step. Both leave as a Rechazo, so the caller's unit
    // also undoes the quantity written below.
    const QString aviso = QStringLiteral("¡Ha sido imposible editar el Movimiento ") + QString::number(Numero) +
                          QStringLiteral("!");
    try {
        const Fila m = PrimeraFila(QStringLiteral("SELECT * FROM MOVIMTO WHERE Numero = ") + Entero(Numero));
        // A movement number with no row in MOVIMTO is not an error: there is nothing to correct,
        // and the posting goes on.
        if (m.isEmpty())
            return;
        Ejecutar(QStringLiteral("UPDATE MOVIMTO SET Cantidad = ") + Decimal(Cantidad) +
                 QStringLiteral(" WHERE Numero = ") + Entero(Numero));
        const QString articulo = TextoDe(m, "CodigoArticulo");
        const QString comportamiento = Valor(QStringLiteral("SELECT TOP 1 Comportamiento FROM ARTICULO WHERE Codigo = ") +
                                             ValorASQL(articulo))
                                           .toString();
        // For articles of these two behaviours the new quantity stays on the movement, but no
        // balances are recomputed.
        if (comportamiento == QLatin1String("Sin Movimientos") || comportamiento == QLatin1String("Sin Stock"))
            return;
        // The movement is located by its whole stock key (article, warehouse, lot, version and
        // location) plus its date, time and number. Those values come from the row read before the
        // update, which changed only the quantity, so they still describe it.
        if (!AlmacenActualizacion().RegeneraMovimientos(articulo, TextoDe(m, "CodigoAlmacen"), TextoDe(m, "NumeroLote"),
                                           TextoDe(m, "Version"), TextoDe(m, "Ubicacion"),
                                           LeerFecha(m.value(QStringLiteral("Fecha"))),
                                           HoraDe(LeerFecha(m.value(QStringLiteral("Hora")))), Numero))
            Rechazar(aviso);
    } catch (const Rechazo&) {
        throw;
    } catch (const std::exception&) {
        Rechazar(aviso);
    }
}

}  // namespace

// ===================================================================== posting

bool TMDProduccion::ActualizaInspeccion(int NumeroInforme)
{
    // False means that the posting was refused, cancelled or failed; true means that it was done
    // or that there was nothing to post it against. CumplimentaInspeccion depends on this
    // difference, since a false answer makes it undo the judgement of the lines.
    if (!AsegurarTablas())
        return false;
    try {
        const Fila inf = LeerInforme(NumeroInforme);
        if (inf.isEmpty())
            return false;

        // The questions come before the transaction, so that no window waits
        // on the user while the posting holds the database: their answers
        // depend only on the report and on rows the posting reads, never on
        // what it writes. Inside a caller's unit (judging the report, making
        // it complete) each of them, the search for the receipt line too,
        // goes up to that unit, which undoes its work, asks and runs again.
        // A step below that finds its source missing stops the posting with
        // nothing written and answers true: nothing failed.

        // 2. The operator.
        const int operarioInforme = EnteroDe(inf, "CodigoOperario");
        // The operator and the progress are kept as they stood on the report, apart from the
        // values worked out below, because step 6 compares against them to decide whether the
        // report needs writing.
        const QString gradoInforme = TextoDe(inf, "GradoAvance");
        // Only an operator typed here is looked up in OPERARIO; one already on the report is taken
        // as it is.
        const int operario = operarioInforme != 0 ? operarioInforme : PedirOperario();
        QString grado = gradoInforme;
        QString referencia = TextoDe(inf, "NumeroDocumento");

        // 3. A purchase-order line becomes the receipt line that received it.
        const bool deLineaPedido = EsDocumentoPP(referencia);
        if (deLineaPedido) {
            // The order and the line are both needed to find the receipt. If either part of the
            // document is not a number, the method ends here, before anything has been written.
            int pedido = 0, linea = 0;
            if (!Numero(ParteDocumento(QStringLiteral("PP"), referencia), pedido) ||
                !Numero(ParteDocumento(QStringLiteral("Lin"), referencia), linea))
                return true;
            const Fila e = PrimeraFila(QStringLiteral("SELECT NumeroRegistro, Linea FROM LENTRADA WHERE NumeroPedido = ") +
                                       Entero(pedido) + QStringLiteral("   AND LineaPedido = ") + Entero(linea));
            // Without a receipt there is no line whose quantity could be accepted, so this is a
            // refusal with a warning and not a quiet stop like the ones around it.
            if (e.isEmpty())
                Rechazar(QStringLiteral("¡Debe realizar la recepción del pedido previamente!"));
            QString registro = TextoDe(e, "NumeroRegistro"), lineaEntrada = TextoDe(e, "Linea");
            QString respuesta;
            MensajeConfirmacion(QStringLiteral("El Documento de Registro de Entrada asociado es el ") + registro +
                                    QStringLiteral("/") + lineaEntrada + QStringLiteral(". ") +
                                    QStringLiteral("¿Desea escoger otro en su lugar?"),
                                QStringLiteral("NO"), respuesta);
            // Any answer other than "SI" keeps the receipt line that was found. After "SI",
            // leaving the search without a choice abandons the posting with false and writes
            // nothing.
            if (respuesta == kSICalidad) {
                QVariant elegido;
                Seam<ServiciosRegistros>::get().BuscarDatos(QStringLiteral("LENTRADA"), QString(), QString(), elegido);
                const QVariantList claves = elegido.toList();
                if (elegido.isNull() || claves.size() < 2)
                    return false;
                // The chosen keys are the register and its line, in that order. Passing them
                // through Numero refuses anything that is not a plain number and drops blanks and
                // leading zeros before the reference is rebuilt.
                int r = 0, l = 0;
                if (!Numero(claves[0].toString(), r) || !Numero(claves[1].toString(), l))
                    return false;
                registro = QString::number(r);
                lineaEntrada = QString::number(l);
            }
            referencia = registro + QStringLiteral("/") + lineaEntrada;
        }

        // 4. The inspected operation, and whether it ends with this part.
        int orden = 0, secuencia = 0;
        // From here on, op tells the two kinds of posting apart: filled, the report becomes a work
        // part of an operation; empty, the report may adjust a receipt line.
        Fila op;
        if (EsDocumentoOF(referencia)) {
            if (!Numero(ParteDocumento(QStringLiteral("OF"), referencia), orden) ||
                !Numero(ParteDocumento(QStringLiteral("SEC"), referencia), secuencia))
                return true;
            op = PrimeraFila(
                QStringLiteral("SELECT CodigoComponente, NumeroOperacion, TipoOperacion, CodigoProceso FROM OORDEN "
                               "WHERE NumeroOrden = ") +
                Entero(orden) + QStringLiteral("   AND NumeroSecuencia = ") + Entero(secuencia));
            if (op.isEmpty())
                return true;
            // A progress already on the report is respected and nothing is asked. Otherwise "SI"
            // gives "3", for a finished operation, and any other answer gives "2".
            if (grado.isEmpty()) {
                QString respuesta;
                MensajeConfirmacion(QStringLiteral("¿Desea que la operación queda terminada?"), QStringLiteral("NO"),
                                    respuesta);
                grado = respuesta == kSICalidad ? QStringLiteral("3") : QStringLiteral("2");
            }
        }

        // The posting's questions come before the transaction too, in the
        // answers of the unit this one runs in, if any.
        TRespuestas respuestas;
        // The part of an operation's report, as it will be written: its
        // instant is the unit's, so that a run of the unit after a lock
        // conflict or a question writes the same part; its number is taken
        // inside the unit, so its questions know it as the report's part.
        const bool externa = !op.isEmpty() && TextoDe(op, "TipoOperacion") == QLatin1String("Externa");
        // The part of an external operation is stored under operator 0, even when the report names
        // one. DesactualizaInspeccion looks for it under 0 too, so the two rules must change
        // together.
        const int operarioParte = externa ? 0 : operario;
        // The date keeps only its day and the time only its hour. Both belong to the key by which
        // ActualizarParte and DesactualizarParte are given the part, so they must be split in the
        // same way wherever that key is built.
        const TDateTime fecha = DiaDe(LeerFecha(inf.value(QStringLiteral("Fecha"))));
        const TDateTime hora = HoraDe(AhoraUnidad());
        // Called once with the provisional number, when questions are prepared ahead, and again
        // with the number actually stored. The name depends only on the report, so report 45 gives
        // "PARTE DE INSPECCION 45" both times, even if the part's number has changed in between.
        const auto nombrar = [&](int numero) {
            NombrarContexto(ContextoParte({operarioParte, fecha, hora, numero}),
                            QStringLiteral("PARTE DE INSPECCION ") + Entero(NumeroInforme));
        };
        // Inside a caller's unit there is nothing to ask ahead: its questions
        // go up to that unit, whose runs find them where the posting meets them.
        if (!op.isEmpty() && !Conexion().transactionRunning()) {
            // This is a draft of the part and inserts nothing. Its fields repeat the ones written
            // to PARTE inside the unit; if one of them changes there, it has to change here too,
            // or the questions would be prepared for a different part.
            TDatosParteProduccion p;
            p.CodigoOperario = operarioParte;
            p.Fecha = fecha;
            p.Hora = hora;
            // The number is provisional. Another user may take it before the unit starts, so the
            // unit reads the maximum again and does not reuse this one.
            p.NumeroParte = LeerEntero(Valor(QStringLiteral("SELECT MAX(NumeroParte) FROM PARTE"))) + 1;
            nombrar(p.NumeroParte);
            p.NumeroOrden = orden;
            p.NumeroSecuencia = secuencia;
            p.CodigoProceso = TextoDe(op, "CodigoProceso");
            p.CantidadTerminada = NumeroDe(inf, "Cantidad");
            p.CantidadDefectuosas = NumeroDe(inf, "CantidadDefectuosas");
            p.CantidadRecuperable = NumeroDe(inf, "CantidadRecuperable");
            p.PiezasContables = TextoDe(inf, "PiezasContables");
            p.NumeroInformeInspeccion = NumeroInforme;
            p.GradoAvance = grado;
            PrepararParte(p);
        }

        bool parada = false;   // a source went missing: the posting is undone and did not fail
        bool completa = false; // every step done: only the commit can still refuse it
        // Returning false makes the unit undo what it has written, such as the new document
        // reference, while the flag lets the code after it tell this stop from a failure.
        const auto Parar = [&parada] {
            parada = true;
            return false;
        };
        const bool guardada = EnTransaccion(Conexion(), [&]() -> bool {
            // The body can run more than once, so both flags are cleared at the start. A value
            // left by an earlier run would otherwise decide the answer of the last one.
            parada = completa = false;
            if (deLineaPedido) {
                try {
                    // The new reference is written in the same unit as the posting, so a later
                    // refusal gives the report its purchase-order document back. It also matters
                    // for the state: AsignaEstadoInspeccion keeps a report on a purchase-order
                    // document pending.
                    Ejecutar(QStringLiteral("UPDATE INSPECC SET NumeroDocumento = ") + ValorASQL(referencia) +
                             QStringLiteral(" WHERE NumeroInforme = ") + Entero(NumeroInforme));
                } catch (const std::exception&) {
                    Rechazar(QStringLiteral("¡Error grabando la cabecera de la Inspección!"));
                }
            }

            if (!op.isEmpty()) {
                // An internal part is costed by the operator's hourly rate and the time on the
                // report, an external one by the amount on the report. Each kind fills only its
                // own columns, so the rate is not read for an external operation.
                double tarifa = 0;
                if (!externa)
                    tarifa = LeerNumero(
                        Valor(QStringLiteral("SELECT TarifaHoraria FROM OPERARIO  WHERE Codigo = ") + Entero(operario)));
                Fila parte;
                parte.insert(QStringLiteral("CodigoOperario"), operarioParte);
                if (externa) {
                    parte.insert(QStringLiteral("Importe"), NumeroDe(inf, "Importe"));
                } else {
                    parte.insert(QStringLiteral("TarifaOperario"), tarifa);
                    parte.insert(QStringLiteral("TiempoOperario"), NumeroDe(inf, "Tiempo"));
                }
                parte.insert(QStringLiteral("Fecha"), VarFromDateTime(fecha));
                parte.insert(QStringLiteral("Hora"), VarFromDateTime(hora));
                parte.insert(QStringLiteral("NumeroOrden"), orden);
                parte.insert(QStringLiteral("NumeroSecuencia"), secuencia);
                parte.insert(QStringLiteral("CodigoProceso"), TextoDe(op, "CodigoProceso"));
                parte.insert(QStringLiteral("CodigoComponente"), TextoDe(op, "CodigoComponente"));
                parte.insert(QStringLiteral("NumeroOperacion"), EnteroDe(op, "NumeroOperacion"));
                parte.insert(QStringLiteral("CantidadTerminada"), NumeroDe(inf, "Cantidad"));
                parte.insert(QStringLiteral("CantidadDefectuosas"), NumeroDe(inf, "CantidadDefectuosas"));
                parte.insert(QStringLiteral("CantidadRecuperable"), NumeroDe(inf, "CantidadRecuperable"));
                parte.insert(QStringLiteral("PiezasContables"), TextoDe(inf, "PiezasContables"));
                parte.insert(QStringLiteral("NumeroInformeInspeccion"), NumeroInforme);
                parte.insert(QStringLiteral("GradoAvance"), grado);
                // The highest number plus one: if the last part is 57, this one tries 58. Nothing
                // reserves that number, which is why the insertion below has to be ready for a
                // duplicate.
                int numero = LeerEntero(Valor(QStringLiteral("SELECT MAX(NumeroParte) FROM PARTE"))) + 1;
                // A duplicate key means that the number was taken meanwhile, so the maximum is
                // read again and the insertion repeated, up to kIntentosGrabar attempts. Any other
                // database error, or a duplicate on the last attempt, refuses the posting at once.
                for (int intento = 1;; ++intento) {
                    parte.insert(QStringLiteral("NumeroParte"), numero);
                    try {
                        Insertar(QStringLiteral("PARTE"), parte);
                        break;
                    } catch (const db::DbError& e) {
                        if (e.kind() != db::DbError::DuplicateKey || intento >= kIntentosGrabar)
                            Rechazar(QStringLiteral("¡Error actualizando el parte de trabajo!"));
                        numero = LeerEntero(Valor(QStringLiteral("SELECT MAX(NumeroParte) FROM PARTE"))) + 1;
                    }
                }
                // The stored number is known only now, and the context has to carry it before
                // ActualizarParte runs, because that is where the questions of this part come up.
                nombrar(numero);
                // A part that cannot be posted is not kept: it would count pieces
                // that no bono, entry or material backs.
                try {
                    if (!ActualizarParte(operarioParte, fecha, hora, numero))
                        Rechazar(QStringLiteral("¡Error actualizando el parte de trabajo!"));
                } catch (const Rechazo&) {
                    throw;
                } catch (const std::exception&) {
                    Rechazar(QStringLiteral("¡Error actualizando el parte de trabajo!"));
                }
                // Done after the report's part is posted and inside the same unit. If one ordinary
                // part cannot be switched, the report's part is undone too, so the operation is
                // not left with both kinds counting the same pieces.
                if (!AjustaPiezasContablesPartes(orden, secuencia))
                    Rechazar(QStringLiteral("¡Error actualizando el parte de trabajo!"));
            } else if (TextoDe(inf, "PiezasContables") == kSICalidad) {
                // 5. The receipt line: the accepted quantity replaces the received
                // one, or leaves the quality warehouse.
                int registro = 0, linea = 0;
                if (!Numero(ParteDocumento(QStringLiteral("Doc"), referencia), registro) ||
                    !Numero(ParteDocumento(QStringLiteral("Lin"), referencia), linea))
                    return Parar();
                const Fila entrada = PrimeraFila(QStringLiteral("SELECT NumeroRegistro, Fecha FROM ENTRADA WHERE NumeroRegistro = ") +
                                                 Entero(registro));
                // The date of this header is needed further down to find the material part, so a
                // line whose header is missing cannot be posted either.
                if (entrada.isEmpty())
                    return Parar();
                const Fila le = PrimeraFila(
                    QStringLiteral("SELECT CodigoArticulo, Cantidad, Destino, NumeroMovimiento FROM LENTRADA WHERE "
                                   "NumeroRegistro = ") +
                    Entero(registro) + QStringLiteral("   AND Linea = ") + Entero(linea));
                if (le.isEmpty())
                    return Parar();
                const double aceptada = NumeroDe(inf, "Cantidad");
                // The received quantity is kept before the line is updated, because the search in
                // PARTMAT identifies its row by that old quantity.
                const double recibida = NumeroDe(le, "Cantidad");
                const QString destino = TextoDe(le, "Destino");
                const QString articulo = TextoDe(le, "CodigoArticulo");
                // A receipt whose destination is an operation was consumed by that order, so its
                // figures are corrected in place. Any other destination goes through
                // TraspasaMaterialInspeccionado, which is called even when the accepted and
                // received quantities are equal.
                if (EsDocumentoOF(destino)) {
                    int ordenDestino = 0, secuenciaDestino = 0;
                    // Equal quantities need no correction. With 100 received and 95 accepted, the
                    // receipt line and its movement become 95, and so do the matching material
                    // part and its own movement. A destination whose numbers cannot be read is
                    // left untouched and the posting continues.
                    if (aceptada != recibida && Numero(ParteDocumento(QStringLiteral("OF"), destino), ordenDestino) &&
                        Numero(ParteDocumento(QStringLiteral("SEC"), destino), secuenciaDestino)) {
                        // The destination names a sequence, while PARTMAT is searched by operation
                        // number, so the one is translated into the other through OORDEN.
                        const int operacion = LeerEntero(
                            Valor(QStringLiteral("SELECT NumeroOperacion FROM OORDEN WHERE NumeroOrden = ") + Entero(ordenDestino) +
                                  QStringLiteral("   AND NumeroSecuencia =") + Entero(secuenciaDestino)));
                        try {
                            Ejecutar(QStringLiteral("UPDATE LENTRADA SET Cantidad = ") + Decimal(aceptada) +
                                     QStringLiteral(" WHERE NumeroRegistro = ") + Entero(registro) +
                                     QStringLiteral("   AND Linea = ") + Entero(linea));
                        } catch (const std::exception&) {
                            Rechazar(QStringLiteral("¡Ha sido imposible editar la Línea de Entrada ") +
                                     QString::number(registro) + QStringLiteral("/") + QString::number(linea) +
                                     QStringLiteral("!"));
                        }
                        CorregirMovimiento(EnteroDe(le, "NumeroMovimiento"), aceptada);
                        // No key links the receipt line to its material part, so the row is
                        // recognised by order, material, operation, receipt date and the quantity
                        // before the correction. Searching with the accepted quantity would miss
                        // it.
                        const Fila pm = PrimeraFila(
                            QStringLiteral("SELECT NumeroOrden, CodigoComponente, Linea, NumeroMovimiento FROM PARTMAT "
                                           "WHERE NumeroOrden = ") +
                            Entero(ordenDestino) + QStringLiteral(" AND CodigoMaterial = ") + ValorASQL(articulo) +
                            QStringLiteral(" AND NumeroOperacion = ") + Entero(operacion) + QStringLiteral(" AND Fecha = ") +
                            produccion::Fecha(LeerFecha(entrada.value(QStringLiteral("Fecha")))) +
                            QStringLiteral(" AND Cantidad = ") + Decimal(recibida));
                        // When no material part matches, only the receipt line and its movement
                        // are corrected and the posting still counts as done.
                        if (!pm.isEmpty()) {
                            const QString componente = TextoDe(pm, "CodigoComponente");
                            const int lineaMaterial = EnteroDe(pm, "Linea");
                            try {
                                // The update uses the order, component and line of the row just
                                // found and not the search conditions, so other rows that share
                                // its date and quantity are not changed.
                                Ejecutar(QStringLiteral("UPDATE PARTMAT SET Cantidad = ") + Decimal(aceptada) +
                                         QStringLiteral(" WHERE NumeroOrden = ") + Entero(ordenDestino) +
                                         QStringLiteral(" AND CodigoComponente = ") + ValorASQL(componente) +
                                         QStringLiteral(" AND Linea = ") + Entero(lineaMaterial));
                            } catch (const std::exception&) {
                                Rechazar(QStringLiteral("¡Ha sido imposible editar el Parte de Materiales ") +
                                         QString::number(ordenDestino) + QStringLiteral("/") + componente + QStringLiteral("/") +
                                         QString::number(lineaMaterial) + QStringLiteral("!"));
                            }
                            CorregirMovimiento(EnteroDe(pm, "NumeroMovimiento"), aceptada);
                        }
                    }
                } else if (!TraspasaMaterialInspeccionado(NumeroInforme, referencia, aceptada)) {
                    // This leaves with neither flag set, so the method answers false and adds no
                    // warning of its own.
                    return false;
                }
            }

            // 6. The operator and progress of the posting, kept on the report.
            if (!(operarioInforme != 0 && !gradoInforme.isEmpty())) {
                try {
                    Ejecutar(QStringLiteral("UPDATE INSPECC SET CodigoOperario = ") + Entero(operario) +
                             QStringLiteral(", GradoAvance = ") + ValorASQL(grado) + QStringLiteral(" WHERE NumeroInforme = ") +
                             Entero(NumeroInforme));
                } catch (const std::exception&) {
                    Rechazar(QStringLiteral("¡Error grabando la cabecera de la Inspección!"));
                }
            }
            completa = true;
            return true;
        });
        // Checked before the result of the unit, which is also false in this case. The work was
        // undone, but a missing source is reported as true.
        if (parada)
            return true;
        // All the steps were done and the unit still answered false, so the commit was refused. No
        // step has warned about that, so the warning is raised here.
        if (!guardada && completa)
            Rechazar(QStringLiteral("¡Inspección no actualizada!"));
        return guardada;
    } catch (const Rechazo& r) {
        // A refusal brings its complete message and is shown as it is. The handlers below receive
        // errors whose text says nothing about the inspection, so they put "¡Inspección no
        // actualizada!" in front of it.
        MensajeAdvertencia(r.Mensaje);
        return false;
    } catch (const EAbort& e) {
        MensajeAdvertencia(QStringLiteral("¡Inspección no actualizada! ") + e.Message);
        return false;
    } catch (const Exception& e) {
        MensajeAdvertencia(QStringLiteral("¡Inspección no actualizada! ") + e.Message);
        return false;
    } catch (const std::exception& e) {
        MensajeAdvertencia(QStringLiteral("¡Inspección no actualizada! ") + QString::fromUtf8(e.what()));
        return false;
    }
}

// Takes back the work parts that a report on an operation left in PARTE. The parts are looked up
// by operator and day, which DatosAnteriores can supply when the report no longer holds the values
// it was posted with. A report that does not exist, is not on an operation, or whose operation is
// gone has no part to take back here, and the answer is true.
bool TMDProduccion::DesactualizaInspeccion(int NumeroInforme, const QString& DatosAnteriores)
{
    if (!AsegurarTablas())
        return false;
    try {
        const Fila inf = LeerInforme(NumeroInforme);
        if (inf.isEmpty())
            return true;
        const QString referencia = TextoDe(inf, "NumeroDocumento");
        if (!EsDocumentoOF(referencia))
            return true;
        int orden = 0, secuencia = 0;
        if (!Numero(ParteDocumento(QStringLiteral("OF"), referencia), orden) ||
            !Numero(ParteDocumento(QStringLiteral("SEC"), referencia), secuencia))
            return true;
        // A missing or unreadable operator becomes 0, which below means "use the report's own". A
        // date that cannot be read becomes day zero.
        int operario = 0;
        if (!Numero(GetValorTextoDef(QStringLiteral("CodigoOperario"), DatosAnteriores, QStringLiteral("0")), operario))
            operario = 0;
        TDateTime fecha(0.0);
        if (!TryStrToDateTime(GetValorTextoDef(QStringLiteral("Fecha"), DatosAnteriores, QStringLiteral("0")), fecha))
            fecha = TDateTime(0.0);
        const Fila op = PrimeraFila(QStringLiteral("SELECT NumeroOrden, TipoOperacion FROM OORDEN WHERE NumeroOrden = ") +
                                    Entero(orden) + QStringLiteral("   AND NumeroSecuencia = ") + Entero(secuencia));
        if (op.isEmpty())
            return true;
        // External parts were stored under operator 0 and the report's date, so the earlier
        // operator and date do not serve to find them.
        if (TextoDe(op, "TipoOperacion") == QLatin1String("Externa")) {
            operario = 0;
            fecha = LeerFecha(inf.value(QStringLiteral("Fecha")));
        } else if (operario == 0) {
            operario = EnteroDe(inf, "CodigoOperario");
            fecha = LeerFecha(inf.value(QStringLiteral("Fecha")));
        }
        // The body ends only by completing or by a refusal, so a false answer
        // is a refused commit.
        const bool guardada = EnTransaccion(Conexion(), [&] {
            // The rows are read in full before the loop, so deleting parts inside it does not
            // disturb the reading. The search covers the operator's whole day, and the loop keeps
            // the parts that carry this report's number.
            const db::Result partes =
                Ejecutar(QStringLiteral("SELECT CodigoOperario, Fecha, Hora, NumeroParte, NumeroInformeInspeccion FROM PARTE "
                                        "WHERE CodigoOperario = ") +
                         Entero(operario) + QStringLiteral(" AND Fecha = ") + produccion::Fecha(DiaDe(fecha)) +
                         QStringLiteral(" ORDER BY CodigoOperario, Fecha, Hora, NumeroParte"));
            for (const QVariantList& p : partes.rows) {
                if (LeerEntero(p.value(4)) != NumeroInforme)
                    continue;
                const TDateTime f = DiaDe(LeerFecha(p.value(1)));
                const TDateTime h = HoraDe(LeerFecha(p.value(2)));
                const int numero = LeerEntero(p.value(3));
                // Unposting comes before the deletion because it is asked for by the part's key:
                // with the row gone, its effects would remain with nothing left to undo them from.
                if (!DesactualizarParte(operario, f, h, numero))
                    Rechazar(QStringLiteral("¡Error desactualizando el Parte!"));
                try {
                    Ejecutar(QStringLiteral("DELETE FROM PARTE WHERE CodigoOperario = ") + Entero(operario) +
                             QStringLiteral(" AND Fecha = ") + produccion::Fecha(f) + QStringLiteral(" AND Hora = ") +
                             produccion::Fecha(h) + QStringLiteral(" AND NumeroParte = ") + Entero(numero));
                } catch (const std::exception&) {
                    Rechazar(QStringLiteral("¡Error eliminando el Parte!"));
                }
            }
            // The ordinary parts are reviewed once the report's own are gone, because they may
            // have to count their pieces again. A part that cannot be switched refuses the whole
            // undoing and brings the deleted parts back.
            if (!AjustaPiezasContablesPartes(orden, secuencia))
                Rechazar(QStringLiteral("¡Error desactualizando el Parte!"));
        });
        if (!guardada)
            Rechazar(QStringLiteral("¡Error desactualizando el Parte!"));
        return true;
    } catch (const Rechazo& r) {
        MensajeAdvertencia(r.Mensaje);
        return false;
    } catch (const std::exception&) {
        MensajeAdvertencia(QStringLiteral("¡Error desactualizando el Parte!"));
        return false;
    }
}

// ======================================================= state and judgement

bool TMDProduccion::AsignaEstadoInspeccion(int NumeroInforme)
{
    // Report number 0 stands for no report, so there is no state to assign and this is not a
    // failure.
    if (NumeroInforme == 0 || !AsegurarTablas())
        return true;
    try {
        const Fila inf = LeerInforme(NumeroInforme);
        if (inf.isEmpty())
            return false;
        // The starting state depends on the document: pending while it is still a purchase-order
        // line, finished for any other. A report without lines keeps this starting state.
        QString estado = EsDocumentoPP(TextoDe(inf, "NumeroDocumento")) ? kPendiente : kTerminado;
        const db::Result lineas =
            Ejecutar(QStringLiteral("SELECT Estado FROM LINSPECC WHERE NumeroInforme = ") + Entero(NumeroInforme));
        bool pendiente = false, retenido = false;
        for (const QVariantList& l : lineas.rows) {
            const QString e = l.value(0).toString();
            pendiente = pendiente || e == kPendiente;
            retenido = retenido || e == kRetenido;
        }
        // One pending line outweighs everything else. A held line counts only when the report
        // would otherwise be finished, so on a receipt, one accepted and one held line give held,
        // and a further pending line gives pending. On a purchase-order line the result is pending
        // whatever the lines say.
        if (pendiente)
            estado = kPendiente;
        else if (estado == kTerminado && retenido)
            estado = kRetenido;
        Ejecutar(QStringLiteral("UPDATE INSPECC SET Estado = ") + ValorASQL(estado) +
                 QStringLiteral(" WHERE NumeroInforme = ") + Entero(NumeroInforme));
        return true;
    } catch (const std::exception&) {
        MensajeAdvertencia(QStringLiteral("¡ El estado de la inspección no ha sido asignado !"));
        return false;
    }
}

// Gives the new state to the lines still open, posts the report if they were accepted, and then
// derives the state of the report. The order matters: the posting may replace a purchase-order
// document with its receipt line, and until that happens AsignaEstadoInspeccion would leave the
// report pending.
void TMDProduccion::CumplimentaInspeccion(int NumeroInforme, const QString& Estado)
{
    if (!AsegurarTablas())
        return;
    try {
        if (LeerInforme(NumeroInforme).isEmpty())
            return;
        // The judgement, its posting and the state go together: a report
        // judged "Terminado" whose posting was refused would never be posted.
        // Whether the report is posted (and so whether its questions are
        // asked) depends on the lines this transaction takes up.
        EnTransaccion(Conexion(), [&]() -> bool {
            const db::Result lineas = Ejecutar(QStringLiteral("SELECT Linea, Estado FROM LINSPECC WHERE NumeroInforme = ") +
                                               Entero(NumeroInforme) + QStringLiteral(" ORDER BY Linea"));
            // Counts the lines really changed. If it stays at 0, because none was open or none
            // could be written, the report is neither posted nor given a new state.
            int tomadas = 0;
            for (const QVariantList& l : lineas.rows) {
                const QString e = l.value(1).toString();
                // Lines already judged keep their judgement; only pending and held ones are taken
                // up.
                if (e != kPendiente && e != kRetenido)
                    continue;
                try {
                    // Each line has a unit of its own inside the larger one, so a line that cannot
                    // be written is undone alone and the rest are still judged.
                    if (!EnTransaccion(Conexion(), [&] {
                            Ejecutar(QStringLiteral("UPDATE LINSPECC SET Estado = ") + ValorASQL(Estado) +
                                     QStringLiteral(" WHERE NumeroInforme = ") + Entero(NumeroInforme) +
                                     QStringLiteral(" AND Linea = ") + Entero(LeerEntero(l.value(0))));
                        }))
                        throw Exception(QString());
                    ++tomadas;
                } catch (const std::exception&) {
                    MensajeAdvertencia(QStringLiteral("¡El registro está siendo utilizado por otro usuario!"));
                }
            }
            // Accepting is the only judgement that posts. When the posting answers false, this
            // unit does too, and the lines judged above return to their earlier state.
            if (tomadas > 0 && Estado == kAceptado && !ActualizaInspeccion(NumeroInforme))
                return false;
            return tomadas == 0 || AsignaEstadoInspeccion(NumeroInforme);
        });
    } catch (const std::exception&) {
        MensajeAdvertencia(QStringLiteral("¡ El estado de la inspección no ha sido asignado !"));
    }
}

// Deletes the reports of a document and those of its lines, all in one unit, so a failure halfway
// leaves none of them deleted. It does not undo postings: work parts, receipts and stock are not
// touched here.
bool TMDProduccion::EliminarInformeInspeccion(const QString& NumeroDocumento)
{
    if (!AsegurarTablas())
        return false;
    return EnTransaccion(
        Conexion(),
        [&] {
            auto eliminar = [](const QString& condicion) {
                const db::Result r = Ejecutar(QStringLiteral("SELECT NumeroInforme FROM INSPECC WHERE ") + condicion +
                                              QStringLiteral(" ORDER BY NumeroDocumento, NumeroInforme"));
                for (const QVariantList& f : r.rows) {
                    const QString n = Entero(LeerEntero(f.value(0)));
                    // The lines go before the header, so there is no moment at which lines exist
                    // without their report.
                    Ejecutar(QStringLiteral("DELETE FROM LINSPECC WHERE NumeroInforme = ") + n);
                    Ejecutar(QStringLiteral("DELETE FROM INSPECC WHERE NumeroInforme = ") + n);
                }
            };
            eliminar(QStringLiteral("NumeroDocumento = ") + ValorASQL(NumeroDocumento));
            // The range takes in whatever hangs from the document after a slash. For "120" it runs
            // from "120/" to "120/z": "120/3" falls inside it, while "1201/3" does not, because
            // "1" sorts after "/". The document itself has no slash after it, which is why it
            // needs the separate deletion above.
            eliminar(QStringLiteral("NumeroDocumento >= ") + ValorASQL(NumeroDocumento + QStringLiteral("/")) +
                     QStringLiteral(" AND NumeroDocumento <= ") + ValorASQL(NumeroDocumento + QStringLiteral("/z")));
        },
        {TFalloTransaccion::Falso});
}

// ================================================ counting of ordinary parts

bool TMDProduccion::AjustaPiezasContablesPartes(int NumeroOrden, int NumeroSecuencia)
{
    // This is the value to look for, not the one to write: it marks the parts that are now wrong.
    // If an inspection counts the pieces of the operation, the parts at "SI" must change to "NO";
    // if none does, those at "NO" return to "SI". Without MDCalidad the second case applies.
    const QString valor =
        MDCalidad && MDCalidad->HayInspeccionConPiezasContables(NumeroOrden, NumeroSecuencia) ? kSICalidad : kNOCalidad;
    db::Result partes;
    try {
        // Parts that come from a report are left out, since their PiezasContables is the report's
        // own decision. Both NULL and 0 mean that a part has no report.
        partes = Ejecutar(QStringLiteral("SELECT * FROM PARTE WHERE NumeroOrden = ") + Entero(NumeroOrden) +
                          QStringLiteral(" AND NumeroSecuencia = ") + Entero(NumeroSecuencia) +
                          QStringLiteral(" AND (NumeroInformeInspeccion IS NULL OR NumeroInformeInspeccion = 0)"));
    } catch (const std::exception&) {
        return true;
    }
    bool todas = true;
    for (int i = 0; i < partes.rows.size(); ++i) {
        // A part that already has the right value is not touched, so running this again changes
        // nothing more. One whose value is neither "SI" nor "NO" is passed over too.
        if (partes.value(i, u"PiezasContables").toString() != valor)
            continue;
        const int operario = LeerEntero(partes.value(i, u"CodigoOperario"));
        const TDateTime fecha = DiaDe(LeerFecha(partes.value(i, u"Fecha")));
        const TDateTime hora = HoraDe(LeerFecha(partes.value(i, u"Hora")));
        const int numero = LeerEntero(partes.value(i, u"NumeroParte"));
        // Each part is switched whole: unposted, switched and posted again,
        // or left as it was.
        const bool cambiado = EnTransaccion(
            Conexion(),
            [&]() -> bool {
                // The part is unposted while it still has the old value, and posted again under
                // the new one. Changing the value first would make the unposting work from a row
                // that no longer matches what was posted.
                if (!DesactualizarParte(operario, fecha, hora, numero))
                    return false;
                // The three movement numbers belong to the posting just undone, so they are
                // cleared before the part is posted again and cannot be mistaken for movements of
                // the new one.
                Ejecutar(QStringLiteral("UPDATE PARTE SET PiezasContables = ") + ValorASQL(valor == kSICalidad ? kNOCalidad : kSICalidad) +
                         QStringLiteral(", NumeroMovimientoEntrada = NULL, NumeroMovimientoSalida = NULL, "
                                        "NumeroMovimientoDefect = NULL WHERE CodigoOperario = ") +
                         Entero(operario) + QStringLiteral(" AND Fecha = ") + produccion::Fecha(fecha) +
                         QStringLiteral(" AND Hora = ") + produccion::Fecha(hora) +
                         QStringLiteral(" AND NumeroParte = ") + Entero(numero));
                return ActualizarParte(operario, fecha, hora, numero);
            },
            {TFalloTransaccion::Falso});
        // One part that fails does not stop the others, but the final answer is false. Both
        // postings that call this method treat that as a refusal, which undoes the parts that were
        // switched as well.
        if (!cambiado) {
            MensajeAdvertencia(QStringLiteral("¡El parte no ha sido correctamente registrado!"));
            todas = false;
        }
    }
    return todas;
}
