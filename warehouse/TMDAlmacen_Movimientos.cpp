// Posting, regenerating, changing and deleting ledger rows.
#include "components/QZLTable.h"
#include "components/Transaccion.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/helpers/Valores.h"
#include "genew/framework/Proveedores.h"
#include "genew/framework/Mensajes.h"
#include "genew/framework/TfGENEINIC.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Seam.h"
#include "platform/db/DbError.h"
#include "warehouse/AlmacenSQL.h"
#include "warehouse/TMDAlmacen.h"
#include "warehouse/TMDAlmacenExt.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <cmath>
#include <map>
#include <utility>

using namespace almacen;

namespace {

// A lock lost to another writer is no failure of the call: it goes up to the
// guard, which undoes the call and runs it again.
void RelanzarBloqueoMovimiento(const db::DbError& e)
{
    // Other kinds of error return quietly from here, and the caller then answers false.
    if (e.kind() == db::DbError::LockConflict)
        throw e;
}

}  // namespace

// --------------------------------------------------------------- posting

bool TMDAlmacen::InsertarMovimiento(const QString& CodigoArticulo, TDateTime Fecha, TDateTime Hora,
                                    const QString& TipoMovimiento, int CodigoCuenta, const QString& CodigoAlmacen,
                                    double Cantidad, double Precio, double Importe, int NumeroDocumento,
                                    int LineaDocumento, const QString& NumeroLote, TDateTime FechaCaducidad,
                                    const QString& Version, const QString& Observaciones, const QString& Ubicacion,
                                    int& NumeroMovimiento, QString MensajeError)
{
    // The same posting with empty options, so the rows after the new one are regenerated.
    return InsertarMovimiento(CodigoArticulo, Fecha, Hora, TipoMovimiento, CodigoCuenta, CodigoAlmacen, Cantidad, Precio,
                              Importe, NumeroDocumento, LineaDocumento, NumeroLote, FechaCaducidad, Version,
                              Observaciones, Ubicacion, QString(), NumeroMovimiento, MensajeError);
}

// Posts one movement as a complete unit of work: the extension if it takes over, then the articles
// that need no row, then the questions, and last the transaction. NumeroMovimiento returns the new
// number, or 0 when the call succeeds without writing a row. Callers already inside a transaction
// use InsertarSinGuarda instead.
bool TMDAlmacen::InsertarMovimiento(const QString& CodigoArticulo, TDateTime Fecha, TDateTime Hora,
                                    const QString& TipoMovimiento, int CodigoCuenta, const QString& CodigoAlmacen,
                                    double Cantidad, double Precio, double Importe, int NumeroDocumento,
                                    int LineaDocumento, const QString& NumeroLote, TDateTime FechaCaducidad,
                                    const QString& Version, const QString& Observaciones, const QString& Ubicacion,
                                    const QString& Opciones, int& NumeroMovimiento, QString MensajeError)
{
    if (EsMetodoExtendido(QStringLiteral("InsertarMovimiento")))
        return MDAlmacenExt->InsertarMovimiento(CodigoArticulo, Fecha, Hora, TipoMovimiento, CodigoCuenta, CodigoAlmacen,
                                                Cantidad, Precio, Importe, NumeroDocumento, LineaDocumento, NumeroLote,
                                                FechaCaducidad, Version, Observaciones, Ubicacion, Opciones,
                                                NumeroMovimiento, MensajeError);
    MensajeError.clear();
    // An empty article, or one containing OF:, has no ledger: the call succeeds with number 0.
    // InsertarSinGuarda repeats the test because the assembly and the re-post reach it without
    // passing through here.
    if (CodigoArticulo.isEmpty() || CodigoArticulo.contains(QLatin1String("OF:"))) {
        NumeroMovimiento = 0;
        return true;
    }
    // Declared outside the lambda so that the answers outlive a transaction that is undone and run
    // again.
    RespuestasMovimiento respuestas;
    try {
        AsegurarTablas();
        // False here means the warehouse was asked for and not given: the posting ends before any
        // transaction is opened.
        if (!PreguntarMovimiento(CodigoArticulo, TipoMovimiento, CodigoAlmacen, Cantidad, NumeroDocumento, LineaDocumento,
                                 NumeroLote, respuestas))
            return false;
    } catch (const std::exception&) {
        // what the questions needed could not be read: nothing was written
        return false;
    }
    return TablasListas() && EnTransaccion(Conexion(), [&] {
        return InsertarSinGuarda(CodigoArticulo, Fecha, Hora, TipoMovimiento, CodigoCuenta, CodigoAlmacen, Cantidad, Precio,
                                 Importe, NumeroDocumento, LineaDocumento, NumeroLote, FechaCaducidad, Version,
                                 Observaciones, Ubicacion, Opciones, NumeroMovimiento, &respuestas);
    }, OpcionesEscritura());
}

// The lot counter is in use when lot control is anything but NO and the parameters' ContadorNLote
// is not zero. The Active and IsEmpty tests come first so that the field is read only from an open
// dataset with a row.
bool TMDAlmacen::UsaContadorLote() const
{
    return Parametro(QStringLiteral("ControlNumeroLote")) != QLatin1String("NO") && Parametros->Active() &&
           !Parametros->IsEmpty() && Parametros->FieldByName(QStringLiteral("ContadorNLote"))->AsInteger() != 0;
}

// The questions come before the transaction, so that no other user waits on
// the ledger while this one answers, and a transaction run again after a
// lock conflict does not ask again. Each is asked only on the path where the
// posting would ask it, after the same reads. A proposal that takes a number
// of the lot counter is left to the posting: the number belongs to its
// transaction and goes back when the posting fails.
bool TMDAlmacen::PreguntarMovimiento(const QString& CodigoArticulo, const QString& TipoMovimiento,
                                     const QString& CodigoAlmacen, double Cantidad, int NumeroDocumento,
                                     int LineaDocumento, const QString& NumeroLote, RespuestasMovimiento& Respuestas)
{
    // The conditions here copy those of InsertarSinGuarda and must change together with them, or a
    // question would be asked for nothing or come up inside the transaction. The quantity is cut
    // to whole units: 3.7 gives 3 serial numbers, and 0.4 gives none and no question.
    const int unidades = int(std::trunc(Cantidad));
    const bool seriePosible = (TipoMovimiento == QLatin1String("EOF") || TipoMovimiento == QLatin1String("EDF")) &&
                              Interruptor(QStringLiteral("ControlNumeroLote")) && unidades != 0;
    const bool preguntaAlmacen = Interruptor(QStringLiteral("ControlAlmacenes")) && CodigoAlmacen.isEmpty();
    // With the counter in use, the proposal for a manual lot would take a number, so that question
    // is left to the posting.
    const bool loteManual = NumeroLote == QLatin1String("MANUAL") && !UsaContadorLote();
    // Most of the work is avoided here: when no question is possible, the database is not read.
    if (!preguntaAlmacen && !seriePosible && !loteManual)
        return true;
    // An article without movements will get no row, so asking about its warehouse or lot would be
    // pointless.
    if (Comportamiento(CodigoArticulo) == QLatin1String("Sin Movimientos"))
        return true;
    if (preguntaAlmacen) {
        MensajePregunta(QStringLiteral("El movimiento del artículo ") + CodigoArticulo +
                            QStringLiteral(" no tiene el almacén asignado. Introduzca el código por favor: "),
                        Respuestas.Almacen);
        // an empty answer (or a silent process, which keeps it empty) ends the posting
        if (Respuestas.Almacen.isEmpty())
            return false;
        // The flag, not the text, tells the posting that the question was asked.
        Respuestas.AlmacenPreguntado = true;
    }
    bool serie = false;
    if (seriePosible) {
        // A posting that could carry serial numbers does so only if the article itself is marked
        // SI; the article is read just for the types that allow it.
        const db::Result r = Conexion().exec(QStringLiteral("SELECT ControlNumerosSerie FROM ARTICULO   WHERE Codigo = ") +
                                             ValorASQL(CodigoArticulo));
        serie = !r.rows.isEmpty() && r.rows[0].value(0).toString() == QLatin1String("SI");
    }
    if (serie) {
        // For EOF and EDF the document number is looked up as an order number. A missing order is
        // treated like one without a lot.
        const db::Result o =
            Conexion().exec(QStringLiteral("SELECT NumeroLote FROM ORDEN   WHERE Numero = ") + Entero(NumeroDocumento));
        const QString loteOrden = o.rows.isEmpty() ? QString() : o.rows[0].value(0).toString();
        const bool rango = !loteOrden.isEmpty() && loteOrden != QLatin1String("Auto");
        // A range in the order supplies the numbers without touching the counter, so it can be
        // proposed now. Without a range the base lot may come from the counter, and then the
        // question waits for the posting.
        if (rango || !UsaContadorLote()) {
            QString base;
            Respuestas.Series = ProponerSeries(CodigoArticulo, TipoMovimiento, Cantidad, NumeroDocumento, LineaDocumento,
                                               loteOrden, base);
            // The lot to use if the user empties the list: with a range, the lot the caller gave;
            // without one, the base the series were made from. InsertarSinGuarda makes the same
            // choice when it asks by itself.
            Respuestas.LoteSinSeries = rango ? NumeroLote : base;
            Respuestas.SeriesPreguntadas = true;
        }
    } else if (loteManual) {
        // The automatic lot is offered as the initial text and the answer replaces it. This branch
        // is reached only when the article takes no serial numbers, which go before a manual lot.
        Respuestas.Lote = AsignaNumeroLoteAutomatico(TipoMovimiento, NumeroDocumento, LineaDocumento);
        MensajePregunta(TextoPreguntaLote(TipoMovimiento, NumeroDocumento, CodigoArticulo), Respuestas.Lote);
        Respuestas.LotePreguntado = true;
    }
    return true;
}

// Builds a list of serial numbers and lets the user edit it. With a range in the order, it walks
// the range and skips numbers already used; without one, it derives the series from an automatic
// base lot, returned in Base. With a range, Base is left untouched. An empty result means the
// posting goes on with a single lot.
QStringList TMDAlmacen::ProponerSeries(const QString& CodigoArticulo, const QString& TipoMovimiento, double Cantidad,
                                       int NumeroDocumento, int LineaDocumento, const QString& LoteOrden, QString& Base)
{
    const int unidades = int(std::trunc(Cantidad));
    QStringList series;
    if (!LoteOrden.isEmpty() && LoteOrden != QLatin1String("Auto")) {
        const RangoSeries rango = LeerRangoSeries(LoteOrden);
        for (int n = rango.Primero;; ++n) {
            const QString candidato = NumeroSerie(n, rango.Ancho);
            // A number counts as used when any movement of this article carries it as its lot.
            // With a range from 1, three units and number 2 already used, the proposal is 1, 3 and
            // 4.
            const db::Result u =
                Conexion().exec(QStringLiteral("SELECT TOP 1 CodigoArticulo FROM MOVIMTO   WHERE CodigoArticulo = ") +
                                ValorASQL(CodigoArticulo) + QStringLiteral("    AND NumeroLote = ") + ValorASQL(candidato));
            if (u.rows.isEmpty())
                series << candidato;
            // Tested before the limit below, so a list that is completed on the last allowed
            // number ends without a question.
            if (series.size() >= unidades)
                break;
            // The walk may go past the end of the range, but from 100 beyond it each further
            // number needs a yes. With a last number of 50, the first question comes at 150 and
            // the next at 151 if the list is still short. NO keeps the numbers found so far.
            if (n >= rango.Ultimo + 100) {
                QString respuesta;
                MensajeConfirmacion(QStringLiteral("¡Los Números de Serie que exceden a los definidos en la orden "
                                                   "son demasiados!. ¿Desea continuar?"),
                                    QStringLiteral("NO"), respuesta);
                if (respuesta == QLatin1String("NO"))
                    break;
            }
        }
    } else {
        Base = AsignaNumeroLoteAutomatico(TipoMovimiento, NumeroDocumento, LineaDocumento);
        series = SeriesDesdeBase(Base, unidades);
    }
    // The proposals go in one per line, in a single column, and the edited text comes back in the
    // same form.
    const QString editada = fGENEINIC->MantenimientoLista(
        QStringLiteral("Titulo=Números de Lote Propuestos\r\nNumeroCampos=1\r\nOpciones=NoPermitirInsercion\r\n"
                       "DefinicionCampos=NumeroLote,ftString,20;\r\n"),
        series.join(QStringLiteral("\r\n")));
    series.clear();
    // Blank lines are dropped and only the text before the first bar is kept: A001|x becomes A001.
    for (const QString& l : editada.split(QStringLiteral("\r\n")))
        if (!l.isEmpty())
            series << l.section(QLatin1Char('|'), 0, 0);
    return series;
}

// The warehouse named and the article's row in it, for posting and
// changing. False when no warehouse is given.
bool TMDAlmacen::AsegurarAlmacen(const QString& CodigoArticulo, QString& CodigoAlmacen, const db::Result* Leida,
                                 const QString* Respuesta)
{
    // With warehouse control off, the code stays as it was given, empty included, and no master
    // row is looked for.
    if (!Interruptor(QStringLiteral("ControlAlmacenes")))
        return true;
    // Any answer that is not empty ends the loop on its first turn. An answer collected beforehand
    // is used without asking again.
    while (CodigoAlmacen.isEmpty()) {
        QString respuesta;
        if (Respuesta) {
            respuesta = *Respuesta;
        } else {
            // a posting inside another's unit of work (an assembly, a re-post) asks where it stands
            MensajePregunta(QStringLiteral("El movimiento del artículo ") + CodigoArticulo +
                                QStringLiteral(" no tiene el almacén asignado. Introduzca el código por favor: "),
                            respuesta);
        }
        // an empty answer (or a silent process, which keeps it empty) would ask forever
        if (respuesta.isEmpty())
            return false;
        // The code is stored in the caller's variable, so the movement is posted to the warehouse
        // the user named. The result of adding that warehouse is ignored, since it may exist
        // already.
        CodigoAlmacen = respuesta;
        // its own savepoint: an existing warehouse makes the insert fail, and that
        // failure must not mark the posting's transaction
        EnTransaccion(Conexion(), [&] {
            return TModuloDatos::InsertSQL(QStringLiteral("NALMACEN\r\nCodigo=") + CodigoAlmacen +
                                               QStringLiteral("\r\nNombre=Almacén ") + CodigoAlmacen,
                                           QString(), QStringLiteral("Silenciosa"));
        });
    }
    // Leida must be the row of this same warehouse. Callers therefore pass it only when the
    // warehouse was given from the start, and null when it may have to be asked for.
    const db::Result r = Leida ? *Leida : LeerUna(Conexion(), LecturaArticuloAlmacen(CodigoArticulo, CodigoAlmacen));
    // Failing to add the article to the warehouse does not stop the posting: the user is warned
    // and the method still returns true. The insert has its own transaction level, so its failure
    // is kept apart from the posting's.
    if (r.rows.isEmpty() && !EnTransaccion(Conexion(), [&] { return AltaArticuloAlmacen(CodigoArticulo, CodigoAlmacen); }))
        // the warning waits on the insert that failed, so it stays inside the posting
        MensajeAdvertencia(QStringLiteral("¡El artículo ") + CodigoArticulo +
                           QStringLiteral(" no ha sido dado de alta en el almacén en este momento!. ") +
                           QStringLiteral("Deberá darlo de alta posteriormente y regenerar los movimientos."));
    return true;
}

// Posts one row inside the caller's transaction. It first reads the behaviour, warehouse row and
// highest number under the ledger's locks, and settles the warehouse. A row sent ahead with a
// guessed number then needs only its regeneration; otherwise the lot or the serial numbers are
// settled and AnotarMovimiento writes. Without Respuestas, or where they do not cover a question,
// the user is asked here while the transaction is open. Success with number 0 means no row was
// due.
bool TMDAlmacen::InsertarSinGuarda(const QString& CodigoArticulo, TDateTime Fecha, TDateTime Hora,
                                   const QString& TipoMovimiento, int CodigoCuenta, const QString& CodigoAlmacenDado,
                                   double Cantidad, double Precio, double Importe, int NumeroDocumento,
                                   int LineaDocumento, const QString& NumeroLote, TDateTime FechaCaducidad,
                                   const QString& Version, const QString& Observaciones, const QString& Ubicacion,
                                   const QString& Opciones, int& NumeroMovimiento, const RespuestasMovimiento* Respuestas)
{
    if (CodigoArticulo.isEmpty() || CodigoArticulo.contains(QLatin1String("OF:"))) {
        NumeroMovimiento = 0;
        return true;
    }
    const int unidades = int(std::trunc(Cantidad));
    const bool seriePosible = (TipoMovimiento == QLatin1String("EOF") || TipoMovimiento == QLatin1String("EDF")) &&
                              Interruptor(QStringLiteral("ControlNumeroLote")) && unidades != 0;
    // The reads that do not wait on each other travel together: the behaviour,
    // the article's warehouse row and, when no lot is to be made on the way,
    // the highest number (a stale one is refused by the key and read again).
    const bool leerAlmacen = Interruptor(QStringLiteral("ControlAlmacenes")) && !CodigoAlmacenDado.isEmpty();
    // With serial numbers or a lot still to be made, work happens between this read and the
    // insert, so the highest number is not taken from here.
    const bool leerMaximo = !seriePosible && NumeroLote != QLatin1String("AUTOMATICO") &&
                            NumeroLote != QLatin1String("MANUAL");
    // the ledger's locks travel ahead of these reads: the highest number is read under them
    const QList<db::BatchStatement> bloqueo = BloqueoLibro(Conexion(), CodigoArticulo);
    // The order is a contract for the code below: behaviour at index 0, the warehouse row at 1
    // when it is read, and the highest number last.
    QList<db::BatchStatement> lecturas{LecturaComportamiento(CodigoArticulo)};
    if (leerAlmacen)
        lecturas.append(LecturaArticuloAlmacen(CodigoArticulo, CodigoAlmacenDado));
    if (leerMaximo)
        lecturas.append({kLecturaMaximoMovimiento, {}});
    // A posting that follows this module's last one on a server sends its
    // row and its walk's reads with these reads, numbered as the last one's
    // successor; the reads then confirm that the posting would have written
    // just that (or it goes step by step, as if nothing had been sent).
    const int previsto = std::exchange(m_numeroPrevisto, 0);
    // Sending ahead needs all that shapes the row to be known already: a guessed number, a lot
    // that is final, a warehouse given or not controlled, and a regeneration to follow. The guess
    // was reset to 0 when taken, so a path that does not set it again leaves the next posting
    // without one.
    const bool adelantable = leerMaximo && previsto > 0 && !Opciones.contains(QLatin1String("SinRegeneracion")) &&
                             (leerAlmacen || !Interruptor(QStringLiteral("ControlAlmacenes")));
    QList<db::Result> leidas, lecturasRegeneracion;
    const bool adelantado =
        adelantable &&
        InsertarFilaAdelantada(
            Conexion(), bloqueo, lecturas,
            MovimientoLibro{CodigoArticulo, Fecha, Hora, TipoMovimiento, CodigoCuenta, CodigoAlmacenDado, Cantidad, Precio,
                            Importe, NumeroDocumento, LineaDocumento, NumeroLote, FechaCaducidad, Version, Observaciones,
                            Ubicacion},
            previsto,
            [&](const QList<db::Result>& r) {
                // The lambda judges the guess from what was really read. It refuses articles that
                // take no row or no regeneration, since the ordinary path treats those
                // differently.
                const QString c = r[0].rows.isEmpty() ? QString() : r[0].rows[0].value(0).toString();
                if (c == QLatin1String("Sin Movimientos") || c == QLatin1String("Sin Stock"))
                    return false;
                // A missing warehouse row has to be added before the movement, so the ordinary
                // path takes over.
                if (leerAlmacen && r[1].rows.isEmpty())
                    return false;
                // An empty ledger counts as 0. A guess of 1201 stands only if the highest number
                // read is 1200; any other value means that another row came in or that an earlier
                // posting was undone.
                const int maximo = r.back().rows.isEmpty() ? 0 : r.back().rows[0].value(0).toInt();
                return maximo + 1 == previsto;
            },
            leidas, lecturasRegeneracion);
    // The guess was not made or did not hold: the same reads are made on their own, again behind
    // the ledger's locks.
    if (!adelantado)
        leidas = LecturasJuntas(Conexion(), lecturas, bloqueo);
    const QString comportamiento = leidas[0].rows.isEmpty() ? QString() : leidas[0].rows[0].value(0).toString();
    if (comportamiento == QLatin1String("Sin Movimientos")) {
        // no row taken: the guess holds for the next posting
        m_numeroPrevisto = previsto;
        NumeroMovimiento = 0;
        return true;
    }
    // A copy, because AsegurarAlmacen may fill it with the user's answer. From here on the row
    // uses this one and not the parameter.
    QString CodigoAlmacen = CodigoAlmacenDado;
    if (!AsegurarAlmacen(CodigoArticulo, CodigoAlmacen, leerAlmacen ? &leidas[1] : nullptr,
                         Respuestas && Respuestas->AlmacenPreguntado ? &Respuestas->Almacen : nullptr))
        return false;
    // -1 says that the number was not read, while 0 says that the ledger is empty and the first
    // row will be number 1.
    const int maximoLeido =
        !leerMaximo ? -1 : leidas.back().rows.isEmpty() ? 0 : leidas.back().rows[0].value(0).toInt();
    // The row is already written under the guessed number, so only the walk over the later rows
    // remains, fed with the reads that came back with it. If the transaction is undone afterwards,
    // the next guess no longer matches the highest number and is refused, so moving the counters
    // here does no harm.
    if (adelantado) {
        NumeroMovimiento = previsto;
        m_ultimoNumero = previsto;
        m_numeroPrevisto = previsto + 1;
        const MovimientoLibro fila{CodigoArticulo, Fecha, Hora, TipoMovimiento, CodigoCuenta, CodigoAlmacen, Cantidad, Precio,
                                   Importe, NumeroDocumento, LineaDocumento, NumeroLote, FechaCaducidad, Version,
                                   Observaciones, Ubicacion};
        return RegenerarTrasFila(Conexion(), Ajustes(), fila, previsto, &lecturasRegeneracion);
    }
    bool serie = false;
    if (seriePosible) {
        // Read separately because this path could not be sent ahead anyway: a posting that may
        // carry serial numbers does not read the highest number.
        const db::Result r = Conexion().exec(QStringLiteral("SELECT ControlNumerosSerie FROM ARTICULO   WHERE Codigo = ") +
                                             ValorASQL(CodigoArticulo));
        serie = !r.rows.isEmpty() && r.rows[0].value(0).toString() == QLatin1String("SI");
    }
    QString lote = NumeroLote;
    QStringList series;
    if (serie && Respuestas && Respuestas->SeriesPreguntadas) {
        series = Respuestas->Series;
        // An emptied list turns the posting into an ordinary one with a single lot. Leaving serie
        // set would hand AnotarMovimiento an empty list of numbers.
        if (series.isEmpty()) {
            serie = false;
            lote = Respuestas->LoteSinSeries;
        }
    } else if (serie) {
        // The base lot of an order without a range takes the lot counter's
        // next number, which belongs to this transaction: the proposal made
        // from it is asked here.
        const db::Result o =
            Conexion().exec(QStringLiteral("SELECT NumeroLote FROM ORDEN   WHERE Numero = ") + Entero(NumeroDocumento));
        const QString loteOrden = o.rows.isEmpty() ? QString() : o.rows[0].value(0).toString();
        QString base;
        series = ProponerSeries(CodigoArticulo, TipoMovimiento, Cantidad, NumeroDocumento, LineaDocumento, loteOrden, base);
        if (series.isEmpty()) {
            serie = false;
            // Without a range the base lot has already been made, so it is used; with one, the
            // caller's lot stands.
            lote = loteOrden.isEmpty() || loteOrden == QLatin1String("Auto") ? base : NumeroLote;
        }
    } else if (NumeroLote == QLatin1String("AUTOMATICO")) {
        // AUTOMATICO is a request and not a lot: it is replaced by the generated one without
        // asking.
        lote = AsignaNumeroLoteAutomatico(TipoMovimiento, NumeroDocumento, LineaDocumento);
    } else if (NumeroLote == QLatin1String("MANUAL")) {
        // An answer given before the transaction is used as it came, so a second run after a lock
        // conflict does not show the question again.
        if (Respuestas && Respuestas->LotePreguntado) {
            lote = Respuestas->Lote;
        } else {
            // the proposal is the lot counter's next number, taken by this transaction
            lote = AsignaNumeroLoteAutomatico(TipoMovimiento, NumeroDocumento, LineaDocumento);
            MensajePregunta(TextoPreguntaLote(TipoMovimiento, NumeroDocumento, CodigoArticulo), lote);
        }
    }
    // Uses the settled lot and warehouse, which may differ from the ones passed in.
    const MovimientoLibro movimiento{CodigoArticulo, Fecha,   Hora,           TipoMovimiento, CodigoCuenta,
                                     CodigoAlmacen,  Cantidad, Precio,        Importe,        NumeroDocumento,
                                     LineaDocumento, lote,     FechaCaducidad, Version,        Observaciones,
                                     Ubicacion};
    // Two reasons to write the row without walking the later ones: an article whose stock is not
    // kept, or a caller that asks for SinRegeneracion.
    const bool regenerar = comportamiento != QLatin1String("Sin Stock") &&
                           !Opciones.contains(QLatin1String("SinRegeneracion"));
    // The series pointer is null for an ordinary row. The highest number already read goes along,
    // with -1 when there is none, and the number finally used comes back in NumeroMovimiento.
    if (!AnotarMovimiento(Conexion(), Ajustes(), movimiento, serie ? &series : nullptr, regenerar, maximoLeido,
                          NumeroMovimiento))
        return false;
    // The next posting guesses its number only while no other writer came
    // between this module's rows: under contention each guess would be a
    // wasted trip.
    if (!serie && maximoLeido >= 0 && NumeroMovimiento == maximoLeido + 1 &&
        (m_ultimoNumero == 0 || maximoLeido == m_ultimoNumero))
        m_numeroPrevisto = NumeroMovimiento + 1;
    // Remembers the last number so that the next posting can tell whether somebody else wrote in
    // between. With last number 40, a highest number of 40 and a new row 41, the guess is 42; had
    // the highest been 43, the new row would be 44 and no guess would be made. After serial
    // numbers it goes back to 0, which the test above accepts as no known predecessor.
    m_ultimoNumero = serie ? 0 : NumeroMovimiento;
    return true;
}

// ------------------------------------------------------------ regeneration

bool TMDAlmacen::RegeneraMovimientos(const QString& CodigoArticulo, const QString& CodigoAlmacen,
                                     const QString& NumeroLote, const QString& Version, const QString& Ubicacion,
                                     TDateTime Fecha, TDateTime Hora, int NumeroMovimientoActual,
                                     const QString& Opciones)
{
    // The extension takes over the single regeneration completely; the batch version below does
    // not pass through here.
    if (EsMetodoExtendido(QStringLiteral("RegeneraMovimientos")))
        return MDAlmacenExt->RegeneraMovimientos(CodigoArticulo, CodigoAlmacen, NumeroLote, Version, Ubicacion, Fecha, Hora,
                                                 NumeroMovimientoActual, Opciones);
    // No article means no ledger to walk, which is a success and needs no transaction.
    if (CodigoArticulo.isEmpty())
        return true;
    return TablasListas() && EnTransaccion(Conexion(), [&] {
        return RegenerarSinGuarda(CodigoArticulo, CodigoAlmacen, NumeroLote, Version, Ubicacion, Fecha, Hora,
                                  NumeroMovimientoActual, Opciones);
    }, OpcionesEscritura());
}

// Describes the stretch of ledger to recalculate and hands it to RegenerarLibro. It expects the
// caller's transaction. Leidas may carry reads made earlier; they are passed on untouched, and
// null means there are none.
bool TMDAlmacen::RegenerarSinGuarda(const QString& CodigoArticulo, const QString& CodigoAlmacen,
                                    const QString& NumeroLote, const QString& Version, const QString& Ubicacion,
                                    TDateTime Fecha, TDateTime Hora, int NumeroMovimientoActual,
                                    const QString& Opciones, const QList<db::Result>* Leidas)
{
    if (CodigoArticulo.isEmpty())
        return true;
    // The fields are filled by position, with the lot before the version.
    TramoRegeneracion t{CodigoArticulo, CodigoAlmacen, NumeroLote, Version,
                        Ubicacion,      Fecha,         Hora,       NumeroMovimientoActual};
    // This option overrides the date and time given: the walk starts at the article's last count.
    if (Opciones.contains(QLatin1String("DesdeUltimoInventario"))) {
        // The day without its time: 45000.75 becomes 45000.
        const TDateTime hoy(std::floor(TDateTime::fromQDateTime(QDateTime::currentDateTime()).value()));
        t.Fecha = FechaUltimoInventario(CodigoArticulo, hoy);
        // Must follow the line above, since the time is looked up for the date just found.
        t.Hora = HoraInventario(CodigoArticulo, t.Fecha);
    }
    return RegenerarLibro(Conexion(), Ajustes(), t, Leidas);
}

// Regenerates many articles from lines of the form article|date. Repeated articles are reduced to
// their earliest date, because a walk from there also covers the later ones. Articles are handled
// one by one in transactions of their own, so a failure does not undo those already done. The
// returned text is empty on every path, so a caller cannot learn from it which articles failed.
QString TMDAlmacen::RegeneraMovimientos(const QString& Datos, const QString& Opciones)
{
    // the earliest date of each article, in the order first met
    QStringList orden;
    // The text serves to know whether an article was already met; the comparison uses the numeric
    // value in fechas.
    QHash<QString, QString> textos;
    QHash<QString, double> fechas;
    // The two-character line end is tried first, so that it is not split into two lines.
    for (const QString& linea : Datos.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")))) {
        if (linea.trimmed().isEmpty())
            continue;
        const QString articulo = linea.section(QLatin1Char('|'), 0, 0);
        const QString texto = linea.section(QLatin1Char('|'), 1, 1).trimmed();
        double valor = 0;
        try {
            valor = StrToDateTime(texto).value();
        } catch (const std::exception&) {
            // A line whose date cannot be read is skipped and the rest of the batch goes on.
            continue;
        }
        // With 45010 and later 45002 for one article, 45002 stays; the article keeps its place in
        // orden from the first line.
        if (!textos.contains(articulo)) {
            orden << articulo;
            textos.insert(articulo, texto);
            fechas.insert(articulo, valor);
        } else if (valor < fechas.value(articulo)) {
            textos.insert(articulo, texto);
            fechas.insert(articulo, valor);
        }
    }
    try {
        AsegurarTablas();
    } catch (const std::exception&) {
        return QString();
    }
    const bool desdeInventario = Opciones.contains(QLatin1String("DesdeUltimoInventario"));
    for (const QString& articulo : orden) {
        const TDateTime fecha(fechas.value(articulo));
        // The query lists the distinct combinations of warehouse, version, lot and location with
        // rows from that date on. A count of zero quantity does not bring in a combination by
        // itself. Articles without movements or without stock are left out, while a null behaviour
        // lets the article through.
        try {
            // An article posted while warehouse control was off may have no
            // master row: its rows are regenerated all the same.
            const db::Result lista = Conexion().exec(
                QStringLiteral("SELECT Lista.CodigoArticulo, Lista.CodigoAlmacen, Lista.Version, Lista.NumeroLote, "
                               "Lista.Ubicacion  FROM (SELECT DISTINCT CodigoArticulo, CodigoAlmacen, Version, NumeroLote, "
                               "Ubicacion        FROM MOVIMTO M        WHERE CodigoArticulo = ") +
                ValorASQL(articulo) + QStringLiteral("          AND Fecha >= ") + almacen::Fecha(fecha) +
                QStringLiteral("          AND (TipoMovimiento <> 'I'               OR ((TipoMovimiento = 'I') AND "
                               "(Cantidad <> 0)) )       ) Lista  LEFT JOIN ARTICULO A ON A.Codigo = "
                               "Lista.CodigoArticulo  WHERE (A.Comportamiento <> 'Sin Movimientos'         AND "
                               "A.Comportamiento <> 'Sin Stock')      OR A.Comportamiento IS NULL   ORDER BY "
                               "Lista.CodigoArticulo, Lista.CodigoAlmacen"));
            // Nothing was posted from that date on, so there is nothing to recalculate.
            if (lista.rows.isEmpty())
                continue;
            if (desdeInventario) {
                // Each combination starts from the article's last count, not
                // from the batch's date: one regeneration each, with the
                // batch's options.
                for (const QVariantList& combinacion : lista.rows) {
                    // The inner guard keeps a failing combination from ending the loop over its
                    // article.
                    try {
                        EnTransaccion(Conexion(), [&] {
                            // The query gives version in column 2 and lot in column 3, but the
                            // method takes the lot first: hence 3 before 2. The batch date passed
                            // here is replaced by the last count's, because Opciones carries
                            // DesdeUltimoInventario.
                            return RegenerarSinGuarda(articulo, combinacion.value(1).toString(),
                                                      combinacion.value(3).toString(), combinacion.value(2).toString(),
                                                      combinacion.value(4).toString(), fecha,
                                                      TDateTime(0.0), 0, Opciones);
                        }, {TFalloTransaccion::Propagar, 0});
                    } catch (const std::exception&) {
                        // its answer is not asked for: the next combination goes on
                    }
                }
                continue;
            }
            // In order: warehouses, lots, versions and locations, which is not the order of the
            // columns. The last two sets depend on this same order when the request is built.
            QSet<QString> conjuntos[4];
            for (const QVariantList& r : lista.rows) {
                conjuntos[0].insert(r.value(1).toString());
                conjuntos[1].insert(r.value(3).toString());
                conjuntos[2].insert(r.value(2).toString());
                conjuntos[3].insert(r.value(4).toString());
            }
            // Empty values are not listed. The order of the result is not defined, as it comes
            // from a hash set.
            auto lista_ = [](const QSet<QString>& s) {
                QStringList l;
                for (const QString& v : s)
                    if (!v.isEmpty())
                        l << v;
                return l;
            };
            // Four separate lists, and not the combinations themselves: one request covers the
            // whole article from its earliest date.
            const RegeneracionArticulo r{articulo, fecha, lista_(conjuntos[0]), lista_(conjuntos[1]),
                                         lista_(conjuntos[2]), lista_(conjuntos[3])};
            // One transaction for each article. Errors are passed on to the catch below, which
            // leaves this article as it was and lets the loop continue.
            EnTransaccion(Conexion(), [&] { return RegenerarArticuloLibro(Conexion(), Ajustes(), r); },
                          {TFalloTransaccion::Propagar, 0});
        } catch (const std::exception&) {
            // as each regeneration's answer, an article that fails is left for the next run
        }
    }
    return QString();
}

// -------------------------------------------------------- deleting, changing

bool TMDAlmacen::EliminarMovimiento(int NumeroMovimiento)
{
    if (EsMetodoExtendido(QStringLiteral("EliminarMovimiento")))
        return MDAlmacenExt->EliminarMovimiento(NumeroMovimiento);
    // Zero stands for no movement, so there is nothing to delete and the call succeeds.
    if (NumeroMovimiento == 0)
        return true;
    return TablasListas() &&
           EnTransaccion(Conexion(), [&] { return EliminarSinGuarda(NumeroMovimiento); }, OpcionesEscritura());
}

// The deletion for callers that already hold a transaction: the assembly's removal and the change
// use it, so that all their deletions stand or fall together.
bool TMDAlmacen::EliminarSinGuarda(int NumeroMovimiento)
{
    return EliminarFilaLibro(Conexion(), Ajustes(), NumeroMovimiento);
}

// Changes a row inside one transaction, after asking for a missing warehouse.
// NumeroMovimientoNuevo returns the number the row ends up with, which differs from the old one
// when the change has to delete and post again.
bool TMDAlmacen::ModificarMovimiento(int NumeroMovimiento, const QString& CodigoArticulo, TDateTime Fecha,
                                     TDateTime Hora, const QString& TipoMovimiento, int CodigoCuenta,
                                     const QString& CodigoAlmacen, double Cantidad, double Precio, double Importe,
                                     int NumeroDocumento, int LineaDocumento, const QString& NumeroLote,
                                     TDateTime FechaCaducidad, const QString& Version, const QString& Observaciones,
                                     const QString& Ubicacion, int& NumeroMovimientoNuevo, QString MensajeError)
{
    // The warehouse question of a change comes before its transaction, on
    // the path where the change asks it: a row that exists, of an article
    // with movements, given no warehouse.
    QString almacen;
    // Kept apart from the text so that the change receives a null pointer when nobody was asked,
    // and not an empty answer, which would end it.
    bool preguntado = false;
    if (Interruptor(QStringLiteral("ControlAlmacenes")) && CodigoAlmacen.isEmpty()) {
        try {
            if (!TablasListas())
                return false;
            const bool existe = !Conexion()
                                     .exec(QStringLiteral("SELECT Numero FROM MOVIMTO   WHERE Numero = ") +
                                           Entero(NumeroMovimiento))
                                     .rows.isEmpty();
            // ModificarSinGuarda leaves before it needs a warehouse when the row does not exist or
            // the article takes no movements, so those cases are not asked about here either.
            if (existe && Comportamiento(CodigoArticulo) != QLatin1String("Sin Movimientos")) {
                MensajePregunta(QStringLiteral("El movimiento del artículo ") + CodigoArticulo +
                                    QStringLiteral(" no tiene el almacén asignado. Introduzca el código por favor: "),
                                almacen);
                // Without a warehouse the change cannot go on; it ends here with the old row
                // intact.
                if (almacen.isEmpty())
                    return false;
                preguntado = true;
            }
        } catch (const std::exception&) {
            return false;
        }
    }
    return TablasListas() && EnTransaccion(Conexion(), [&] {
        return ModificarSinGuarda(NumeroMovimiento, CodigoArticulo, Fecha, Hora, TipoMovimiento, CodigoCuenta, CodigoAlmacen,
                                  Cantidad, Precio, Importe, NumeroDocumento, LineaDocumento, NumeroLote, FechaCaducidad,
                                  Version, Observaciones, Ubicacion, NumeroMovimientoNuevo,
                                  preguntado ? &almacen : nullptr);
    }, OpcionesEscritura());
}

// Changes a row in one of two ways. If it stays at the same place and instant, and no assembly
// depends on what changes, it is rewritten under its own number and later rows are regenerated
// only when stock or value moved. Otherwise its assembly and the row are deleted, and the row is
// posted again with a new number, followed by its new assembly. It needs the caller's transaction,
// because a failure between deleting and posting must bring the old row back.
bool TMDAlmacen::ModificarSinGuarda(int NumeroMovimiento, const QString& CodigoArticulo, TDateTime Fecha,
                                    TDateTime Hora, const QString& TipoMovimiento, int CodigoCuenta,
                                    const QString& CodigoAlmacenDado, double Cantidad, double Precio, double Importe,
                                    int NumeroDocumento, int LineaDocumento, const QString& NumeroLote,
                                    TDateTime FechaCaducidad, const QString& Version, const QString& Observaciones,
                                    const QString& Ubicacion, int& NumeroMovimientoNuevo, const QString* RespuestaAlmacen)
{
    db::Connection& c = Conexion();
    // the behaviour, the row and the article's warehouse row are read in one trip
    const bool leerAlmacen = Interruptor(QStringLiteral("ControlAlmacenes")) && !CodigoAlmacenDado.isEmpty();
    // Later code reads the results by position: behaviour 0, the current row 1, and the warehouse
    // row 2 only when it was asked for.
    QList<db::BatchStatement> lecturas{
        LecturaComportamiento(CodigoArticulo),
        {QStringLiteral("SELECT Numero, Fecha, Hora, TipoMovimiento, Cantidad,        Precio, Importe, "
                        "CodigoCuenta, FechaCaducidad,        CodigoArticulo, CodigoAlmacen, NumeroLote, Version, "
                        "       NumeroDocumento, LineaDocumento, Observaciones, Ubicacion   FROM MOVIMTO   "
                        "WHERE Numero = ") +
             Entero(NumeroMovimiento),
         {}}};
    if (leerAlmacen)
        lecturas.append(LecturaArticuloAlmacen(CodigoArticulo, CodigoAlmacenDado));
    QList<db::Result> leidas;
    try {
        // the ledger's locks travel ahead of the reads: a walk of the article elsewhere waits
        leidas = LecturasJuntas(c, lecturas, BloqueoLibro(c, CodigoArticulo));
    } catch (const db::DbError& e) {
        // A lock conflict must leave this method as an exception, or the guard could not run the
        // change again. Any other database error ends it with false.
        RelanzarBloqueoMovimiento(e);
        return false;
    }
    const QString comportamiento = leidas[0].rows.isEmpty() ? QString() : leidas[0].rows[0].value(0).toString();
    const db::Result& r = leidas[1];
    // An article without a ledger takes no movement: the row stays as it
    // was, and the change is no failure.
    if (comportamiento == QLatin1String("Sin Movimientos")) {
        NumeroMovimientoNuevo = 0;
        return true;
    }
    // a number that does not exist: nothing to change
    if (r.rows.isEmpty())
        return true;
    QString CodigoAlmacen = CodigoAlmacenDado;
    if (!AsegurarAlmacen(CodigoArticulo, CodigoAlmacen, leerAlmacen ? &leidas[2] : nullptr, RespuestaAlmacen))
        return false;
    // Holds for the rewrite in place; the re-post below replaces it with the new number.
    NumeroMovimientoNuevo = NumeroMovimiento;
    auto v = [&](const char* col) { return r.value(0, QString::fromLatin1(col)); };
    const QString tipoAntes = v("TipoMovimiento").toString();
    const double cantidadAntes = LeerNumero(v("Cantidad"));
    // Judged by the new type and article. Of the types that can have an assembly, a change carries
    // it along for SV and EOF.
    const bool montaje = TieneMontajeAutomatico(CodigoArticulo) &&
                         (TipoMovimiento == QLatin1String("SV") || TipoMovimiento == QLatin1String("EOF"));
    // These values decide which chain of rows the movement belongs to and its position in it.
    // Moving any of them affects two places in the ledger, which a rewrite in place would not
    // cover. The date and time are compared through Segundos so that tiny differences in the
    // stored fraction do not count as a move.
    const bool mismoSitio = v("CodigoArticulo").toString() == CodigoArticulo &&
                            v("CodigoAlmacen").toString() == CodigoAlmacen && v("Version").toString() == Version &&
                            v("NumeroLote").toString() == NumeroLote && v("Ubicacion").toString() == Ubicacion &&
                            Segundos(LeerFecha(v("Fecha"))) == Segundos(Fecha) &&
                            Segundos(LeerFecha(v("Hora"))) == Segundos(Hora);
    // The assembly's rows follow from the type and quantity. Changing a sale from 5 to 8 units at
    // the same instant is a rewrite if the article has no assembly; with one, its components were
    // posted for 5 and must be posted again for 8.
    if (mismoSitio && (!montaje || (tipoAntes == TipoMovimiento && EsCero(cantidadAntes - Cantidad)))) {
        const bool aPrecioMedio = EsTipoMovimientoAPrecioMedio(TipoMovimiento);
        // Rewriting remarks or the account needs no walk. Price and amount count only when they
        // differ by more than 0.00001 and the type does not work at average price.
        const bool regenerar =
            tipoAntes != TipoMovimiento || cantidadAntes != Cantidad ||
            (std::abs(LeerNumero(v("Precio")) - Precio) > 0.00001 && !aPrecioMedio) ||
            (std::abs(LeerNumero(v("Importe")) - Importe) > 0.00001 && !aPrecioMedio);
        const MovimientoLibro nuevoValor{CodigoArticulo, Fecha,    Hora,           TipoMovimiento, CodigoCuenta,
                                         CodigoAlmacen,  Cantidad, Precio,         Importe,        NumeroDocumento,
                                         LineaDocumento, NumeroLote, FechaCaducidad, Version,       Observaciones,
                                         Ubicacion};
        // The row is written even when nothing needs regenerating, so that fields such as the
        // remarks are saved.
        if (!ReescribirFilaLibro(c, NumeroMovimiento, nuevoValor))
            return false;
        if (comportamiento == QLatin1String("Sin Stock") || !regenerar)
            return true;
        // A row that became an EDF from a type that moves stock must not stop
        // the walk at itself: the rows after it still carry its old effect.
        const int actual = TipoMovimiento == QLatin1String("EDF") && tipoAntes != QLatin1String("EDF") ? 0 : NumeroMovimiento;
        // The place and instant are those of the old row too, as tested above, so this single walk
        // covers all that the change affects.
        return RegenerarSinGuarda(CodigoArticulo, CodigoAlmacen, NumeroLote, Version, Ubicacion, Fecha, Hora, actual,
                                  QString());
    }
    // Must come before the row is deleted: the removal reads the movement's article, type,
    // quantity and instant from it.
    if (montaje && !EliminarMontajeSinGuarda(NumeroMovimiento))
        return false;
    if (!EliminarSinGuarda(NumeroMovimiento))
        return false;
    // The warehouse is settled by now, so it is not asked for again. No other answers are passed,
    // so a lot or serial number question would come up here, inside the transaction.
    if (!InsertarSinGuarda(CodigoArticulo, Fecha, Hora, TipoMovimiento, CodigoCuenta, CodigoAlmacen, Cantidad, Precio,
                           Importe, NumeroDocumento, LineaDocumento, NumeroLote, FechaCaducidad, Version, Observaciones,
                           Ubicacion, QString(), NumeroMovimientoNuevo))
        return false;
    // Uses the new number, since the assembly takes its data from the row just posted. Without an
    // Incluir argument, a sale with the parameter at SI asks whether to assemble it.
    return !montaje || InsertarMontajeSinGuarda(NumeroMovimientoNuevo);
}

// Number 0 posts a new movement together with its assembly; any other number changes the existing
// one. Unlike InsertarMovimiento, a new SV or EOF brings its assembly in the same transaction.
bool TMDAlmacen::ActualizarMovimiento(int NumeroMovimiento, const QString& CodigoArticulo, TDateTime Fecha,
                                      TDateTime Hora, const QString& TipoMovimiento, int CodigoCuenta,
                                      const QString& CodigoAlmacen, double Cantidad, double Precio, double Importe,
                                      int NumeroDocumento, int LineaDocumento, const QString& NumeroLote,
                                      TDateTime FechaCaducidad, const QString& Version, const QString& Observaciones,
                                      const QString& Ubicacion, int& NumeroMovimientoNuevo, QString MensajeError)
{
    if (NumeroMovimiento != 0)
        return ModificarMovimiento(NumeroMovimiento, CodigoArticulo, Fecha, Hora, TipoMovimiento, CodigoCuenta,
                                   CodigoAlmacen, Cantidad, Precio, Importe, NumeroDocumento, LineaDocumento, NumeroLote,
                                   FechaCaducidad, Version, Observaciones, Ubicacion, NumeroMovimientoNuevo,
                                   MensajeError);
    // The posting's questions and then the assembly's, before the transaction.
    RespuestasMovimiento respuestas;
    std::optional<bool> montaje;
    try {
        if (!TablasListas())
            return false;
        // An article that takes no row raises no questions; InsertarSinGuarda will answer it with
        // number 0.
        if (!CodigoArticulo.isEmpty() && !CodigoArticulo.contains(QLatin1String("OF:"))) {
            if (!PreguntarMovimiento(CodigoArticulo, TipoMovimiento, CodigoAlmacen, Cantidad, NumeroDocumento,
                                     LineaDocumento, NumeroLote, respuestas))
                return false;
            // An EOF assembles without a question, so only the sale asks. An article without
            // movements is excluded because no row will exist to assemble.
            if (TipoMovimiento == QLatin1String("SV") && Parametro(QStringLiteral("MontajeAutomatico")) == QLatin1String("SI") &&
                Comportamiento(CodigoArticulo) != QLatin1String("Sin Movimientos"))
                montaje = PreguntarMontaje(CodigoArticulo, TipoMovimiento);
        }
    } catch (const std::exception&) {
        // What the questions needed could not be read: the call ends before anything is written.
        return false;
    }
    // The address of montaje is passed even when it has no value, so that the assembly does not
    // ask again inside the transaction. If the posting took no row, the number is 0 and the
    // assembly ends at once with success.
    return EnTransaccion(Conexion(), [&] {
        if (!InsertarSinGuarda(CodigoArticulo, Fecha, Hora, TipoMovimiento, CodigoCuenta, CodigoAlmacen, Cantidad, Precio,
                               Importe, NumeroDocumento, LineaDocumento, NumeroLote, FechaCaducidad, Version,
                               Observaciones, Ubicacion, QString(), NumeroMovimientoNuevo, &respuestas))
            return false;
        // the assembly belongs to the movement: a failed one takes the movement with it
        return (TipoMovimiento != QLatin1String("SV") && TipoMovimiento != QLatin1String("EOF")) ||
               InsertarMontajeSinGuarda(NumeroMovimientoNuevo, &montaje);
    }, OpcionesEscritura());
}

// ------------------------------------------------------- last movements

bool TMDAlmacen::EsUltimoMovimiento(const QString& Campo, const QString& CodigoArticulo, const QString& Valor,
                                    const QString& CodigoAlmacen, int NumeroMovimiento, TDateTime Fecha)
{
    // Without an article, no movement can be the last one of anything.
    if (CodigoArticulo.isEmpty())
        return false;
    try {
        AsegurarTablas();
        // Campo goes into the statement as it is, as a column name, so it must be a fixed name
        // chosen by the code; the callers below pass NumeroLote and Version. Valor is data and
        // goes through ValorASQL.
        QString sql = QStringLiteral("SELECT TOP 1 Numero FROM MOVIMTO WHERE CodigoArticulo = ") + ValorASQL(CodigoArticulo) +
                      QStringLiteral(" AND ") + Campo + QStringLiteral(" = ") + ValorASQL(Valor);
        // A date of 0 means no limit. Otherwise rows of that same day still compete, whatever
        // their time.
        if (Fecha.value() != 0)
            sql += QStringLiteral(" AND Fecha <= ") + almacen::Fecha(Fecha);
        // An empty warehouse widens the search to all of them; it does not look for rows with an
        // empty code.
        if (!CodigoAlmacen.isEmpty())
            sql += QStringLiteral(" AND CodigoAlmacen = ") + ValorASQL(CodigoAlmacen);
        // Last means latest by date, then time, then number. If rows 70 and 75 share one instant,
        // 75 is the last and 70 is answered with false.
        const db::Result r = Conexion().exec(sql + QStringLiteral(" ORDER BY Fecha DESC, Hora DESC, Numero DESC"));
        return !r.rows.isEmpty() && r.rows[0].value(0).toInt() == NumeroMovimiento;
    } catch (const std::exception&) {
        // A failed read is answered as not being the last movement.
        return false;
    }
}

// The date 0 removes the limit, so the lot's whole history is compared.
bool TMDAlmacen::EsUltimoMovimientoLote(const QString& CodigoArticulo, const QString& CodigoAlmacen,
                                        const QString& NumeroLote, int NumeroMovimiento)
{
    return EsUltimoMovimientoLoteFecha(CodigoArticulo, CodigoAlmacen, NumeroLote, NumeroMovimiento, TDateTime(0.0));
}
// Looks at the last row of the lot up to the given date, within one warehouse if a code is given.
bool TMDAlmacen::EsUltimoMovimientoLoteFecha(const QString& CodigoArticulo, const QString& CodigoAlmacen,
                                             const QString& NumeroLote, int NumeroMovimiento, TDateTime Fecha)
{
    return EsUltimoMovimiento(QStringLiteral("NumeroLote"), CodigoArticulo, NumeroLote, CodigoAlmacen, NumeroMovimiento,
                              Fecha);
}
// The same question for a version, without a date limit.
bool TMDAlmacen::EsUltimoMovimientoVersion(const QString& CodigoArticulo, const QString& Version, int NumeroMovimiento)
{
    return EsUltimoMovimientoVersionFecha(CodigoArticulo, Version, NumeroMovimiento, TDateTime(0.0));
}
// The warehouse is passed empty, so a later movement of the version in any warehouse makes the
// answer false.
bool TMDAlmacen::EsUltimoMovimientoVersionFecha(const QString& CodigoArticulo, const QString& Version,
                                                int NumeroMovimiento, TDateTime Fecha)
{
    return EsUltimoMovimiento(QStringLiteral("Version"), CodigoArticulo, Version, QString(), NumeroMovimiento, Fecha);
}
