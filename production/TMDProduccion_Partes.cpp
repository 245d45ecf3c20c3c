// Posting and unposting work parts: the part completed from its order
// operation, the operator's bono, the materials consumed by lots, the
// finished and defective entries, re-pricing and the follow-up parts of
// chained operations; and the default part of an operation.
#include "components/Transaccion.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/helpers/Textos.h"
#include "genew/helpers/Valores.h"
#include "genew/framework/Mensajes.h"
#include "genew/framework/TfGENEINIC.h"
#include "platform/core/Numbers.h"
#include "platform/db/DbError.h"
#include "production/ProduccionSQL.h"
#include "production/ServiciosAlmacen.h"
#include "production/TMDProduccion.h"

#include <QStringList>
#include <vector>

using namespace produccion;

// One PARTE row as posting reads and writes it.
struct TDatosParteProduccion {
    int CodigoOperario = 0;
    TDateTime Fecha, Hora, FechaFinal, HoraFinal;
    int NumeroParte = 0;
    int NumeroOrden = 0, NumeroSecuencia = 0;
    QString CodigoProceso, CodigoComponente;
    int NumeroOperacion = 0;
    double CantidadTerminada = 0, CantidadDefectuosas = 0, CantidadRecuperable = 0;
    double TiempoPreparacion = 0, TiempoEjecucion = 0;
    QString GradoAvance, PiezasContables;
    int NumeroInformeInspeccion = 0, CodigoIncidencia = 0;
    int NumeroMovimientoEntrada = 0, NumeroMovimientoDefect = 0;
    QString NumeroMovimientoSalida;
};

// The order operation of a posted part, with its order's customer and lots.
struct TOperacionParte {
    int NumeroOrden = 0, NumeroSecuencia = 0;
    QString CodigoComponente;
    int NumeroOperacion = 0;
    QString CodigoProceso;
    double TiempoPreparacionPrev = 0, TiempoEjecucionPrev = 0;
    QString UnidadTiempo, OperacionCronometrada, OperacionPERT;
    int CodigoCliente = 0;
    QString NumerosLoteReservados;
};

// One consumed quantity of the material list of a posting.
struct TLineaMaterial {
    QString Codigo, Descripcion, Tipo;
    double Cantidad = 0, Precio = 0;
    QString Version, Lote;
    TDateTime Caducidad;
};

namespace {

const QString kSI = QStringLiteral("SI");
const QString kNO = QStringLiteral("NO");

ServiciosAlmacenProduccion& Almacen() { return Seam<ServiciosAlmacenProduccion>::get(); }

QString Clave(int operario, TDateTime fecha, TDateTime hora, int numero)
{
    return QStringLiteral(" WHERE CodigoOperario = ") + Entero(operario) + QStringLiteral(" AND Fecha = ") +
           Fecha(DiaDe(fecha)) + QStringLiteral(" AND Hora = ") + Fecha(HoraDe(hora)) +
           QStringLiteral(" AND NumeroParte = ") + Entero(numero);
}

bool LeerParte(int operario, TDateTime fecha, TDateTime hora, int numero, TDatosParteProduccion& p)
{
    const db::Result r = Ejecutar(QStringLiteral("SELECT * FROM PARTE") + Clave(operario, fecha, hora, numero));
    if (r.rows.isEmpty())
        return false;
    auto v = [&](const char* c) { return r.value(0, QString::fromLatin1(c)); };
    p.CodigoOperario = LeerEntero(v("CodigoOperario"));
    p.Fecha = LeerFecha(v("Fecha"));
    p.Hora = HoraDe(LeerFecha(v("Hora")));
    p.FechaFinal = LeerFecha(v("FechaFinal"));
    p.HoraFinal = HoraDe(LeerFecha(v("HoraFinal")));
    p.NumeroParte = LeerEntero(v("NumeroParte"));
    p.NumeroOrden = LeerEntero(v("NumeroOrden"));
    p.NumeroSecuencia = LeerEntero(v("NumeroSecuencia"));
    p.CodigoProceso = v("CodigoProceso").toString();
    p.CodigoComponente = v("CodigoComponente").toString();
    p.NumeroOperacion = LeerEntero(v("NumeroOperacion"));
    p.CantidadTerminada = LeerNumero(v("CantidadTerminada"));
    p.CantidadDefectuosas = LeerNumero(v("CantidadDefectuosas"));
    p.CantidadRecuperable = LeerNumero(v("CantidadRecuperable"));
    p.TiempoPreparacion = LeerNumero(v("TiempoPreparacion"));
    p.TiempoEjecucion = LeerNumero(v("TiempoEjecucion"));
    p.GradoAvance = v("GradoAvance").toString();
    p.PiezasContables = v("PiezasContables").toString();
    p.NumeroInformeInspeccion = LeerEntero(v("NumeroInformeInspeccion"));
    p.CodigoIncidencia = LeerEntero(v("CodigoIncidencia"));
    p.NumeroMovimientoEntrada = LeerEntero(v("NumeroMovimientoEntrada"));
    p.NumeroMovimientoDefect = LeerEntero(v("NumeroMovimientoDefect"));
    p.NumeroMovimientoSalida = v("NumeroMovimientoSalida").toString();
    return true;
}

// Writes what posting sets on the part.
void GrabarParte(const TDatosParteProduccion& p)
{
    Ejecutar(QStringLiteral("UPDATE PARTE SET CodigoComponente = ") + ValorASQL(p.CodigoComponente) +
             QStringLiteral(", NumeroOperacion = ") + Entero(p.NumeroOperacion) +
             QStringLiteral(", TiempoEjecucion = ") + Decimal(p.TiempoEjecucion) +
             QStringLiteral(", NumeroMovimientoEntrada = ") + Entero(p.NumeroMovimientoEntrada) +
             QStringLiteral(", NumeroMovimientoDefect = ") + Entero(p.NumeroMovimientoDefect) +
             QStringLiteral(", NumeroMovimientoSalida = ") + ValorASQL(p.NumeroMovimientoSalida) +
             Clave(p.CodigoOperario, p.Fecha, p.Hora, p.NumeroParte));
}

QString Nulo(const QVariant& v) { return v.isNull() ? QStringLiteral("NULL") : Decimal(v.toDouble()); }

QString TextoNumero(double v) { return FloatToStr(v); }
double NumeroTexto(const QString& t)
{
    double d = 0;
    return TryStrToFloat(t, d) ? d : 0.0;
}

// The dialog's data text of the material list: one line per consumed
// quantity, eight fields each followed by "|" (numbers and the expiry date in
// the current formats).
QString TextoLineaMaterial(const TLineaMaterial& l)
{
    const QString fecha = l.Caducidad.value() == 0 ? QString() : DateToStr(l.Caducidad);
    return l.Codigo + QLatin1Char('|') + l.Descripcion + QLatin1Char('|') + l.Tipo + QLatin1Char('|') +
           TextoNumero(l.Cantidad) + QLatin1Char('|') + TextoNumero(l.Precio) + QLatin1Char('|') + l.Version +
           QLatin1Char('|') + l.Lote + QLatin1Char('|') + fecha + QLatin1Char('|');
}

// A line of that text as the dialog hands it back.
TLineaMaterial LineaMaterialDeTexto(const QString& linea)
{
    const QString separador = QStringLiteral("|");
    TLineaMaterial l;
    l.Codigo = ExtraerToken(0, linea, separador);
    l.Descripcion = ExtraerToken(1, linea, separador);
    l.Tipo = ExtraerToken(2, linea, separador);
    l.Cantidad = NumeroTexto(ExtraerToken(3, linea, separador));
    l.Precio = NumeroTexto(ExtraerToken(4, linea, separador));
    l.Version = ExtraerToken(5, linea, separador);
    l.Lote = ExtraerToken(6, linea, separador);
    return l;
}

// The lines the user kept in the proposal dialog. A line handed back as it
// was shown is the proposed line itself, so its texts stay whole whatever
// they hold; only a line the user changed is read from the dialog's text.
QList<TLineaMaterial> LineasDevueltas(const QList<TLineaMaterial>& Propuestas, const QString& Mostrado,
                                      const QString& Devuelto)
{
    if (Devuelto == Mostrado)
        return Propuestas;
    QMultiHash<QString, qsizetype> sinTocar;
    for (qsizetype i = Propuestas.size() - 1; i >= 0; --i)
        sinTocar.insert(TextoLineaMaterial(Propuestas[i]), i);
    QList<TLineaMaterial> lineas;
    for (const QString& t : Devuelto.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        const auto it = sinTocar.find(t);
        if (it != sinTocar.end()) {
            lineas << Propuestas[it.value()];
            sinTocar.erase(it);
        } else {
            lineas << LineaMaterialDeTexto(t);
        }
    }
    return lineas;
}


}  // namespace

// ===================================================================== posting

bool TMDProduccion::ActualizarParte(int CodigoOperario, TDateTime Fecha, TDateTime Hora, int NumeroParte)
{
    if (EsMetodoExtendido(QStringLiteral("ActualizarParte")) && Extension)
        return Extension->ActualizarParte(CodigoOperario, Fecha, Hora, NumeroParte);
    // Whatever stops the posting leaves as the silent abort carrying its text,
    // a company connection that is not open included.
    db::Connection* conexion = nullptr;
    try {
        conexion = &Conexion();
    } catch (const Exception& e) {
        throw EAbort(e.Message);
    }
    return EnTransaccion(
        *conexion, [&] { ActualizarParteSinGuarda(CodigoOperario, Fecha, Hora, NumeroParte); },
        {TFalloTransaccion::Abortar});
}

bool TMDProduccion::ActualizarParteSinGuarda(int CodigoOperario, TDateTime Fecha, TDateTime Hora, int NumeroParte)
{
    TDatosParteProduccion p;
    if (!LeerParte(CodigoOperario, Fecha, Hora, NumeroParte, p))
        Abortar(QStringLiteral("Registro no encontrado en la tabla PARTE"));
    ActualizarParteInterno(CodigoOperario, Fecha, Hora, NumeroParte, 0);
    return true;
}

void TMDProduccion::ActualizarParteInterno(int CodigoOperario, TDateTime FechaParte, TDateTime HoraParte,
                                           int NumeroParte, int Nivel)
{
    TDatosParteProduccion p;
    if (!LeerParte(CodigoOperario, FechaParte, HoraParte, NumeroParte, p))
        Abortar(QStringLiteral("Registro no encontrado en la tabla PARTE"));
    const QString almacen = CodigoAlmacenOF(p.NumeroOrden);
    bool seguimiento = false;

    // 2. The order operation and its order.
    const db::Result r = Ejecutar(
        QStringLiteral("SELECT OO.NumeroOrden, OO.NumeroSecuencia, OO.CodigoComponente, OO.NumeroOperacion, "
                       "OO.CodigoProceso       , OO.TiempoPreparacionPrev, OO.TiempoEjecucionPrev, OO.UnidadTiempo       "
                       ", OO.OperacionCronometrada, OO.OperacionPERT        , O.CodigoCliente, O.NumerosLoteReservados "
                       "FROM OORDEN OO      JOIN ORDEN O ON O.Numero = OO.NumeroOrden WHERE OO.NumeroOrden = ") +
        Entero(p.NumeroOrden) + QStringLiteral("  AND OO.NumeroSecuencia = ") + Entero(p.NumeroSecuencia));
    TOperacionParte op;
    const bool hayOperacion = !r.rows.isEmpty();
    if (hayOperacion) {
        auto v = [&](const char* c) { return r.value(0, QString::fromLatin1(c)); };
        op.NumeroOrden = LeerEntero(v("NumeroOrden"));
        op.NumeroSecuencia = LeerEntero(v("NumeroSecuencia"));
        op.CodigoComponente = v("CodigoComponente").toString();
        op.NumeroOperacion = LeerEntero(v("NumeroOperacion"));
        op.CodigoProceso = v("CodigoProceso").toString();
        op.TiempoPreparacionPrev = LeerNumero(v("TiempoPreparacionPrev"));
        op.TiempoEjecucionPrev = LeerNumero(v("TiempoEjecucionPrev"));
        op.UnidadTiempo = v("UnidadTiempo").toString();
        op.OperacionCronometrada = v("OperacionCronometrada").toString();
        op.OperacionPERT = v("OperacionPERT").toString();
        op.CodigoCliente = LeerEntero(v("CodigoCliente"));
        op.NumerosLoteReservados = v("NumerosLoteReservados").toString();

        // 3. The part completed from its operation.
        p.CodigoComponente = op.CodigoComponente;
        p.NumeroOperacion = op.NumeroOperacion;
        if (p.NumeroInformeInspeccion == 0) {
            const QString modo =
                Valor(QStringLiteral("SELECT ModoTrabajo FROM PROCESO WHERE Codigo = ") + ValorASQL(p.CodigoProceso))
                    .toString();
            if (modo == QLatin1String("VO-VOF-Prv")) {
                const double q = p.CantidadTerminada + p.CantidadDefectuosas + p.CantidadRecuperable;
                if (op.UnidadTiempo == QLatin1String("P/Hora")) {
                    if (op.TiempoEjecucionPrev != 0)
                        p.TiempoEjecucion = RedondearDecimales(q / op.TiempoEjecucionPrev, 2);
                } else {
                    p.TiempoEjecucion = RedondearDecimales(q * op.TiempoEjecucionPrev, 2);
                }
            }
        }
        GrabarParte(p);
        seguimiento = op.OperacionPERT.contains(QLatin1String("Sig:3"));
    }

    // 4. The operator's bono, unless the part only starts the operation.
    const bool soloInicio = p.GradoAvance == QLatin1String("1") && p.TiempoPreparacion == 0 &&
                            p.TiempoEjecucion == 0 && p.CantidadTerminada == 0;
    if (CodigoOperario != 0 && !soloInicio)
        GenerarBonoParte(p, hayOperacion ? &op : nullptr);

    // 5. Materials and entries of a part whose pieces count.
    if (p.PiezasContables != kNO) {
        const int cliente = hayOperacion ? op.CodigoCliente : 0;
        const QString lotes = hayOperacion ? op.NumerosLoteReservados : QString();
        // 5.2 Earlier material movements go, and so do their numbers: a
        // number left behind would make a later unposting fail on it.
        const QStringList anteriores = p.NumeroMovimientoSalida.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        bool vaciar = false;
        for (const QString& linea : anteriores) {
            bool ok = false;
            const int n = linea.trimmed().toInt(&ok);
            vaciar = true;
            if (!ok || n <= 0)
                continue;
            Ejecutar(QStringLiteral("DELETE FROM PARTMAT WHERE NumeroMovimiento = ") + Entero(n));
            if (!Almacen().EliminarMovimiento(n))
                Abortar(QStringLiteral("¡Error eliminando el movimiento de salida de materiales!"));
        }
        if (vaciar) {
            p.NumeroMovimientoSalida.clear();
            GrabarParte(p);
        }
        // 5.3 Materials.
        if (hayOperacion)
            PasadaMateriales(p, op, almacen, lotes);

        // 5.4 Entries.
        const bool ultima = EsUltimaOperacion(p.NumeroOrden, p.NumeroSecuencia);
        if (ultima || p.CantidadDefectuosas != 0) {
            QString lote;
            int movimiento = 0;
            bool loteLeido = false;
            if (p.NumeroMovimientoEntrada > 0) {
                const db::Result m = Ejecutar(QStringLiteral("SELECT Numero, NumeroLote FROM MOVIMTO WHERE Numero = ") +
                                              Entero(p.NumeroMovimientoEntrada));
                if (!m.rows.isEmpty()) {
                    lote = m.rows[0][1].toString();
                    movimiento = p.NumeroMovimientoEntrada;
                    loteLeido = true;
                }
            }
            if (!loteLeido)
                lote = Almacen().Parametro(QStringLiteral("ControlNumeroLote")) == kSI ? QStringLiteral("MANUAL")
                                                                                        : QString();
            double precio = 0;
            if (ParametroTexto(QStringLiteral("TipoCalculoCostes")) == QLatin1String("A Precio Standard"))
                precio = LeerNumero(Valor(QStringLiteral("SELECT PrecioStandard FROM ARTICULO WHERE Codigo = ") +
                                          ValorASQL(p.CodigoComponente)));
            else
                precio = CalculaPrecioCosteUnitario(p.NumeroOrden, p.NumeroSecuencia, TDateTime(0.0));
            const QString version = VersionComponenteOF(p.NumeroOrden, p.CodigoComponente);
            const QString ubicacion = Almacen().UbicacionSalidaProceso(hayOperacion ? op.CodigoProceso : QString());
            if (ultima && (p.CantidadTerminada != 0 || movimiento != 0)) {
                int nuevo = 0;
                QString error;
                if (!Almacen().ActualizarMovimiento(movimiento, p.CodigoComponente, p.Fecha, p.Hora,
                                                    QStringLiteral("EOF"), cliente, almacen, p.CantidadTerminada, precio,
                                                    p.CantidadTerminada * precio, p.NumeroOrden, p.NumeroSecuencia,
                                                    lote, TDateTime(0.0), version, QString(), ubicacion, nuevo, error))
                    Abortar(QStringLiteral("¡Movimiento EOF no actualizado!. Motivo: ") + error);
                p.NumeroMovimientoEntrada = nuevo;
                GrabarParte(p);
            }
            if (p.CantidadDefectuosas != 0 || p.NumeroMovimientoDefect != 0) {
                int nuevo = 0;
                QString error;
                if (!Almacen().ActualizarMovimiento(p.NumeroMovimientoDefect, p.CodigoComponente, p.Fecha, p.Hora,
                                                    QStringLiteral("EDF"), cliente, almacen, p.CantidadDefectuosas,
                                                    precio, p.CantidadDefectuosas * precio, p.NumeroOrden,
                                                    p.NumeroSecuencia, lote, TDateTime(0.0), version, QString(),
                                                    ubicacion, nuevo, error))
                    Abortar(QStringLiteral("¡Movimiento EDF no actualizado!. Motivo: ") + error);
                p.NumeroMovimientoDefect = nuevo;
                GrabarParte(p);
            }
        }
        // 5.5 Re-pricing.
        if (ParametroTexto(QStringLiteral("RecalculoCosteAutomatico")) == kSI) {
            if (!RecalculaEntradas(p.NumeroOrden, p.CodigoComponente))
                Abortar(QStringLiteral("¡Error en el recálculo de entradas"));
            if (!RecalculaEntradasPosteriores(p.NumeroOrden, p.Fecha, p.Hora))
                Abortar(QStringLiteral("¡Error en el recálculo de entradas posteriores"));
        }
    }

    // 6. The follow-up part of a chained operation.
    int siguiente = 0;
    if (seguimiento && GradoAvanceOperacion(p.NumeroOrden, p.NumeroSecuencia) >= QLatin1String("2"))
        siguiente = LeerEntero(Valor(QStringLiteral("SELECT TOP 1 NumeroSecuencia FROM OORDEN WHERE NumeroOrden = ") +
                                     Entero(p.NumeroOrden) + QStringLiteral("   AND NumeroSecuencia > ") +
                                     Entero(p.NumeroSecuencia) + QStringLiteral("   AND CodigoComponente = ") +
                                     ValorASQL(p.CodigoComponente) + QStringLiteral(" ORDER BY NumeroSecuencia")));
    if (siguiente <= 0)
        return;

    // 7. Making and posting it.
    const double q = p.CantidadTerminada;
    const QString grado = p.GradoAvance;
    qint64 instante = Segundos(p.Fecha) + Segundos(p.Hora);
    int numero = 0;
    if (p.NumeroParte != 0)
        numero = LeerEntero(Valor(QStringLiteral("SELECT MAX(NumeroParte) FROM PARTE"))) + 1;
    else
        instante += 1;
    const db::Result s = Ejecutar(
        QStringLiteral("SELECT NumeroOrden, CodigoComponente, NumeroOperacion, CodigoProceso     , "
                       "TiempoPreparacionPrev, TiempoEjecucionPrev, UnidadTiempo     , TipoOperacion, Tarifa, "
                       "FactorConversionCompra, CantidadLote FROM OORDEN WHERE NumeroOrden = ") +
        Entero(p.NumeroOrden) + QStringLiteral("   AND NumeroSecuencia = ") + Entero(siguiente));
    if (s.rows.isEmpty())
        return;
    auto v = [&](const char* c) { return s.value(0, QString::fromLatin1(c)); };
    const bool externa = v("TipoOperacion").toString() == QLatin1String("Externa");
    const int operario = externa ? 0 : int(ParametroNumero(QStringLiteral("OperarioPorDefecto")));
    const double tpp = LeerNumero(v("TiempoPreparacionPrev")), tep = LeerNumero(v("TiempoEjecucionPrev"));
    const QString unidad = v("UnidadTiempo").toString();
    const double tarifa = LeerNumero(v("Tarifa")), factor = LeerNumero(v("FactorConversionCompra")),
                 lote = LeerNumero(v("CantidadLote"));
    QVariant te;
    if (unidad == QLatin1String("Horas"))
        te = q * tep;
    else if (unidad == QLatin1String("P/Hora") && tep != 0)
        te = q / tep;
    double importe = 0;
    if (externa)
        importe = lote > 0 ? tarifa * std::ceil(q / lote) : factor != 0 ? tarifa * q * factor : tarifa * q;
    for (int intento = 1;; ++intento) {
        const QString insert =
            QStringLiteral("INSERT INTO PARTE (CodigoOperario, Fecha, Hora, NumeroParte, NumeroOrden, NumeroSecuencia, "
                           "CodigoProceso, CodigoComponente, NumeroOperacion, GradoAvance, PiezasContables, "
                           "CantidadTerminada, TiempoPreparacion, TiempoEjecucion, Tarifa, Importe) VALUES (") +
            Entero(operario) + QStringLiteral(", ") + Fecha(DiaDe(DeSegundos(instante))) + QStringLiteral(", ") +
            Fecha(HoraDe(DeSegundos(instante))) + QStringLiteral(", ") + Entero(numero) + QStringLiteral(", ") +
            Entero(p.NumeroOrden) + QStringLiteral(", ") + Entero(siguiente) + QStringLiteral(", ") +
            ValorASQL(v("CodigoProceso").toString()) + QStringLiteral(", ") + ValorASQL(v("CodigoComponente").toString()) +
            QStringLiteral(", ") + Entero(LeerEntero(v("NumeroOperacion"))) + QStringLiteral(", ") + ValorASQL(grado) +
            QStringLiteral(", 'SI', ") + Decimal(q) + QStringLiteral(", ") +
            (grado == QLatin1String("3") ? Decimal(tpp) : QStringLiteral("0")) + QStringLiteral(", ") + Nulo(te) +
            QStringLiteral(", ") + Decimal(tarifa) + QStringLiteral(", ") + Decimal(importe) + QStringLiteral(")");
        try {
            Ejecutar(insert);
            break;
        } catch (const db::DbError& e) {
            if (e.kind() != db::DbError::DuplicateKey)
                throw;
            if (intento >= kIntentosGrabar)
                Abortar(QStringLiteral("¡No ha sido posible grabar el parte de la siguiente secuencia de la OF ") +
                        Entero(p.NumeroOrden) + QStringLiteral("/") + Entero(siguiente) +
                        QStringLiteral(": su clave está ocupada!"));
            if (numero != 0)
                ++numero;
            else
                ++instante;
        }
    }
    ActualizarParteInterno(operario, DiaDe(DeSegundos(instante)), HoraDe(DeSegundos(instante)), numero, Nivel + 1);
}

// ========================================================================= bono

void TMDProduccion::GenerarBonoParte(const TDatosParteProduccion& p, const TOperacionParte* op)
{
    const db::Result act = Ejecutar(QStringLiteral(
        "SELECT ActANoControl, ActParadaImputable, ActParadaNoImputable FROM PARAPRIM WHERE IdRegistro = 1"));
    auto actividad = [&](int i) { return act.rows.isEmpty() ? QVariant() : QVariant(LeerNumero(act.rows[0][i])); };
    const int numero = LeerEntero(Valor(QStringLiteral("SELECT MAX(NumeroBono) FROM BONO"))) + 1;
    QVariant previsto, tiempo, actividadBono;
    QString unidad, tipo;
    if (op) {
        if (p.TiempoPreparacion == 0) {
            previsto = op->TiempoEjecucionPrev;
            unidad = op->UnidadTiempo;
            tiempo = p.TiempoEjecucion;
            if (op->OperacionCronometrada == kSI) {
                tipo = QStringLiteral("A Prima");
            } else {
                tipo = QStringLiteral("A No Control");
                actividadBono = actividad(0);
            }
        } else {
            previsto = op->TiempoPreparacionPrev;
            unidad = QStringLiteral("Horas");
            tiempo = p.TiempoPreparacion;
            tipo = QStringLiteral("A No Control");
            actividadBono = actividad(0);
        }
    }
    if (p.CodigoIncidencia != 0) {
        const db::Result inc = Ejecutar(QStringLiteral("SELECT Codigo, Imputable FROM INCIDENC WHERE Codigo = ") +
                                        Entero(p.CodigoIncidencia));
        const bool noImputable = !inc.rows.isEmpty() && inc.rows[0][1].toString() != kSI;
        tipo = noImputable ? QStringLiteral("Parada No Imputable") : QStringLiteral("Parada Imputable");
        actividadBono = noImputable ? actividad(2) : actividad(1);
        tiempo = p.TiempoEjecucion;
    }
    const double cantidad = p.CantidadTerminada + p.CantidadDefectuosas + p.CantidadRecuperable;
    Ejecutar(QStringLiteral("INSERT INTO BONO (NumeroBono, CodigoOperario, Fecha, Hora, NumeroParte, FechaFinal, "
                            "HoraFinal, TiempoPrevisto, UnidadTiempo, Tiempo, TipoTrabajo, Actividad, Cantidad) VALUES (") +
             Entero(numero) + QStringLiteral(", ") + Entero(p.CodigoOperario) + QStringLiteral(", ") + Fecha(p.Fecha) +
             QStringLiteral(", ") + Fecha(HoraDe(p.Hora)) + QStringLiteral(", ") + Entero(p.NumeroParte) +
             QStringLiteral(", ") + Fecha(p.FechaFinal) + QStringLiteral(", ") + Fecha(HoraDe(p.HoraFinal)) +
             QStringLiteral(", ") + Nulo(previsto) + QStringLiteral(", ") + ValorASQL(unidad) + QStringLiteral(", ") +
             Nulo(tiempo) + QStringLiteral(", ") + ValorASQL(tipo) + QStringLiteral(", ") + Nulo(actividadBono) +
             QStringLiteral(", ") + Decimal(cantidad) + QStringLiteral(")"));
}

// ==================================================================== materials

void TMDProduccion::PasadaMateriales(TDatosParteProduccion& p, const TOperacionParte& op, const QString& almacen,
                                     const QString& reservados)
{
    ServiciosAlmacenProduccion& alm = Almacen();
    const double q = p.CantidadTerminada + p.CantidadDefectuosas;
    const QString c = op.CodigoComponente;
    const bool controlLote = alm.Parametro(QStringLiteral("ControlNumeroLote")) == kSI;
    const bool controlVersion = alm.Parametro(QStringLiteral("ControlVersion")) == kSI;
    const QStringList lineasR = reservados.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")), Qt::SkipEmptyParts);
    const bool mantener = ParametroTexto(QStringLiteral("MantenerStockEntradasComp")) == kSI;
    const QString destino = QStringLiteral("OF:") + Entero(p.NumeroOrden) + QStringLiteral("/") + Entero(p.NumeroSecuencia);
    const QString compra =
        mantener ? QStringLiteral(", 0 as NumeroPedidoCompra ")
                 : QStringLiteral(" ,ISNULL((SELECT TOP 1 LP.NumeroPedido           FROM LPEDIDOC LP           WHERE "
                                  "LP.CodigoArticulo = CO.CodigoComponente             AND LP.Destino = ") +
                       ValorASQL(destino) + QStringLiteral("),0) AS NumeroPedidoCompra ");
    // The constant column ends in a blank like the others: without it the
    // column's name runs into the FROM that follows.
    const QString compra2 = mantener ? QStringLiteral(" ,0 as NumeroPedidoCompra ") : compra;

    // Reserved lots first, then the oldest lots with stock; what is left in
    // one last line.
    auto repartir = [&](const QString& codigo, const QString& descripcion, const QString& tipo, double t,
                        double precio, const QString& version, bool porLotes, bool preguntar,
                        const QString& errorLotes, QList<TLineaMaterial>& lista) {
        if (porLotes && !lineasR.isEmpty() && t > 0) {
            for (const QString& l : lineasR) {
                if (t <= 0)
                    break;
                if (l.section(QLatin1Char(';'), 0, 0) != codigo)
                    continue;
                const QString lote = l.section(QLatin1Char(';'), 1);
                const double stock = alm.StockLote(codigo, lote);
                if (stock == 0)
                    continue;
                const double x = std::min(stock, t);
                lista << TLineaMaterial{codigo, descripcion, tipo, x, precio, version, lote,
                                        alm.FechaCaducidadLote(codigo, lote)};
                t -= x;
            }
        }
        if (t > 0 && porLotes) {
            db::Result lotes;
            try {
                lotes = Ejecutar(alm.SentenciaSQLMovLote(codigo, almacen));
            } catch (const std::exception&) {
                Abortar(errorLotes);
            }
            const int iStock = lotes.columnIndex(u"StockLote"), iLote = lotes.columnIndex(u"NumeroLote");
            for (int i = 0; i < lotes.rows.size() && t > 0; ++i) {
                const double stock = LeerNumero(lotes.rows[i][iStock]);
                const QString lote = lotes.rows[i][iLote].toString();
                if (stock <= 0 || lineasR.contains(codigo + QLatin1Char(';') + lote))
                    continue;
                const double x = std::min(stock, t);
                lista << TLineaMaterial{codigo, descripcion, tipo, x, precio, version, lote,
                                        alm.FechaCaducidadLote(codigo, lote)};
                t -= x;
            }
        }
        if (t != 0) {
            QString lote;
            if (preguntar)
                MensajePregunta(QStringLiteral("¡El movimiento de salida del componente ") + codigo +
                                    QStringLiteral(" no lleva número de lote!. ") +
                                    QStringLiteral("Introduzca ahora el Número de Lote si lo desea: "),
                                lote);
            lista << TLineaMaterial{codigo, descripcion, tipo, t, precio, version, lote, TDateTime(0.0)};
        }
    };

    // First pass: components booked directly.
    QList<TLineaMaterial> lista;
    const db::Result directos = Ejecutar(
        QStringLiteral("SELECT CO.CodigoComponente, CO.Descripcion, CO.Cantidad, CO.Tipo, CO.Precio ") + compra +
        QStringLiteral("FROM CORDEN CO ") + QStringLiteral("WHERE CO.NumeroOrden = ") + ValorASQL(Entero(p.NumeroOrden)) +
        QStringLiteral("  AND CO.CodigoArticulo = ") + ValorASQL(c) + QStringLiteral("  AND CO.NumeroOperacion = ") +
        ValorASQL(Entero(op.NumeroOperacion)) + QStringLiteral("  AND CO.DescuentoManual <> ") + QStringLiteral("'SI'"));
    for (const QVariantList& f : directos.rows) {
        if (LeerNumero(f[5]) != 0)
            continue;
        const QString tipo = f[3].toString();
        const bool desperdicio = tipo == QLatin1String("Desperdicio");
        repartir(f[0].toString(), f[1].toString(), tipo, LeerNumero(f[2]) * q, LeerNumero(f[4]), QString(),
                 controlLote && !desperdicio, controlLote && !desperdicio,
                 QStringLiteral("Error filtrando los movimientos de lotes mas antiguos"), lista);
    }
    GenerarParteMateriales(p, op, almacen, lista);

    // Second pass: components deducted by hand, proposed to the user.
    lista.clear();
    const db::Result manuales = Ejecutar(
        QStringLiteral("SELECT CO.NumeroOrden, CO.CodigoComponente, CO.Descripcion, CO.Cantidad, CO.Tipo, CO.Precio ") +
        compra2 + QStringLiteral("FROM CORDEN CO ") + QStringLiteral(" WHERE CO.NumeroOrden = ") +
        ValorASQL(Entero(p.NumeroOrden)) + QStringLiteral("   AND CO.CodigoArticulo = ") + ValorASQL(c) +
        QStringLiteral("   AND CO.NumeroOperacion = ") + ValorASQL(Entero(op.NumeroOperacion)) +
        QStringLiteral("   AND CO.DescuentoManual = ") + QStringLiteral("'SI'"));
    const QString solicitar = ParametroTexto(QStringLiteral("SolicitarDtoMateriales"));
    if (solicitar == kNO)
        return;
    for (const QVariantList& f : manuales.rows) {
        const QString codigo = f[1].toString();
        const QString version = controlVersion ? VersionComponenteOF(p.NumeroOrden, codigo) : QString();
        if (LeerNumero(f[6]) != 0)
            continue;
        double t = LeerNumero(f[3]) * q;
        if (LeerNumero(f[3]) == 0) {
            QString respuesta = QStringLiteral("0");
            MensajePregunta(QStringLiteral("Introduzca la cantidad para el componente ") + codigo +
                                QStringLiteral(" de la OF/Secuencia ") + Entero(p.NumeroOrden) + QStringLiteral("/") +
                                Entero(p.NumeroSecuencia) + QStringLiteral(":"),
                            respuesta);
            t = NumeroTexto(respuesta) * q;
        }
        repartir(codigo, f[2].toString(), f[4].toString(), t, LeerNumero(f[5]), version, controlLote, false,
                 QStringLiteral("Error con los movimientos de los lotes mas antiguos"), lista);
    }
    if (lista.isEmpty())
        return;
    const QString opciones = QStringLiteral("Opciones=");
    const QString parametros =
        QStringLiteral("Titulo=Material Utilizado Propuesto\r\nFormato=0,0,700,0;\r\nNumeroCampos=") +
        QStringLiteral("8") + QStringLiteral("\r\n") + opciones + QStringLiteral("\r\n") +
        QStringLiteral("DefinicionCampos=CodigoArticulo,ftString,30,,,,ARTICULO;Descripcion,ftString,40;Tipo,ftString,"
                       "15;Cantidad,ftFloat,0;Precio,ftFloat,0;") +
        (controlVersion ? QStringLiteral("Version,ftString,15;") : QStringLiteral("Version,ftString,-1;")) +
        (controlLote ? QStringLiteral("NumeroLote,ftString,20;FechaCaducidad,ftDateTime,0;")
                     : QStringLiteral("NumeroLote,ftString,-1;FechaCaducidad,ftDateTime,-1;")) +
        QStringLiteral("\r\n");
    if (!fGENEINIC) {
        GenerarParteMateriales(p, op, almacen, lista);
        return;
    }
    QStringList texto;
    for (const TLineaMaterial& l : std::as_const(lista))
        texto << TextoLineaMaterial(l);
    const QString mostrado = texto.join(QStringLiteral("\r\n"));
    GenerarParteMateriales(p, op, almacen,
                           LineasDevueltas(lista, mostrado, fGENEINIC->MantenimientoLista(parametros, mostrado)));
}

void TMDProduccion::GenerarParteMateriales(TDatosParteProduccion& p, const TOperacionParte& op,
                                           const QString& almacen, const QList<TLineaMaterial>& Lista)
{
    if (Lista.isEmpty())
        return;
    ServiciosAlmacenProduccion& alm = Almacen();
    const bool controlLote = alm.Parametro(QStringLiteral("ControlNumeroLote")) == kSI;
    const bool controlVersion = alm.Parametro(QStringLiteral("ControlVersion")) == kSI;
    const QString c = op.CodigoComponente;
    for (const TLineaMaterial& linea : Lista) {
        const QString& codigo = linea.Codigo;
        const QString& tipo = linea.Tipo;
        const double cantidad = linea.Cantidad;
        const double precio = linea.Precio;
        QString version;
        if (controlVersion) {
            version = linea.Version;
            if (version.isEmpty())
                version = VersionComponenteOF(p.NumeroOrden, codigo);
        }
        const QString lote = controlLote ? linea.Lote : QString();
        const QString tipoMov = tipo == QLatin1String("Desperdicio") ? QStringLiteral("EDE") : QStringLiteral("SOF");
        const QString ubicacion = alm.UbicacionEntradaProceso(op.CodigoProceso);
        alm.ComprobacionAlertaStockArticulo(codigo, almacen, VersionComponenteOF(p.NumeroOrden, codigo), lote,
                                            ubicacion, cantidad);
        int movimiento = 0;
        QString error;
        if (!alm.InsertarMovimiento(codigo, p.Fecha, p.Hora, tipoMov, 0, almacen, cantidad, 0, 0, p.NumeroOrden,
                                    p.NumeroSecuencia, lote, TDateTime(0.0), version, QString(), ubicacion, movimiento,
                                    error))
            Abortar(QStringLiteral("¡Error insertando movimiento!. Motivo: ") + error);
        QString desc = linea.Descripcion;
        double precioLinea = 0, importe = 0;
        if (!codigo.isEmpty())
            desc = Valor(QStringLiteral("SELECT Descripcion FROM ARTICULO   WHERE Codigo = ?"), {codigo}).toString();
        else {
            precioLinea = precio;
            importe = cantidad * precio;
        }
        for (int intento = 1;; ++intento) {
            const int numeroLinea =
                LeerEntero(Valor(QStringLiteral("SELECT MAX(Linea) FROM PARTMAT   WHERE NumeroOrden = ") +
                                     Entero(p.NumeroOrden) + QStringLiteral("    AND CodigoComponente = ?"),
                                 {c})) +
                1;
            try {
                Ejecutar(QStringLiteral("INSERT INTO PARTMAT (NumeroOrden, CodigoComponente, Linea, NumeroOperacion, "
                                        "CodigoMaterial, NumeroLote, Version, Cantidad, Descripcion, Precio, Importe, "
                                        "Fecha, NumeroMovimiento) VALUES (") +
                             Entero(p.NumeroOrden) + QStringLiteral(", ?, ") + Entero(numeroLinea) +
                             QStringLiteral(", ") + Entero(op.NumeroOperacion) + QStringLiteral(", ?, ?, ?, ") +
                             Decimal(cantidad) + QStringLiteral(", ?, ") + Decimal(precioLinea) +
                             QStringLiteral(", ") + Decimal(importe) + QStringLiteral(", ") + Fecha(p.Fecha) +
                             QStringLiteral(", ") + Entero(movimiento) + QStringLiteral(")"),
                         {c, codigo, lote, version, desc});
                break;
            } catch (const db::DbError& e) {
                if (e.kind() != db::DbError::DuplicateKey)
                    Abortar(QStringLiteral("¡Error grabando el parte de materiales de la OF ") + Entero(p.NumeroOrden) +
                            QStringLiteral("!. Motivo: ") + e.Message);
                if (intento >= kIntentosGrabar)
                    Abortar(QStringLiteral("¡Error grabando el parte de materiales de la OF ") + Entero(p.NumeroOrden) +
                            QStringLiteral("!. Motivo: no queda número de línea libre"));
            }
        }
        p.NumeroMovimientoSalida += Entero(movimiento) + QStringLiteral("\r\n");
        GrabarParte(p);
    }
}

// ================================================================== unposting

bool TMDProduccion::DesactualizarParte(int CodigoOperario, TDateTime Fecha, TDateTime Hora, int NumeroParte)
{
    if (EsMetodoExtendido(QStringLiteral("DesactualizarParte")) && Extension)
        return Extension->DesactualizarParte(CodigoOperario, Fecha, Hora, NumeroParte);
    db::Connection* conexion = nullptr;
    try {
        conexion = &Conexion();
    } catch (const std::exception&) {
        return false;  // no company connection: nothing to undo
    }
    return EnTransaccion(
        *conexion, [&] { return DesactualizarParteSinGuarda(CodigoOperario, Fecha, Hora, NumeroParte); },
        {TFalloTransaccion::Falso});
}

bool TMDProduccion::DesactualizarParteSinGuarda(int CodigoOperario, TDateTime Fecha, TDateTime Hora, int NumeroParte)
{
    const bool silencio = ModuloDatos && ModuloDatos->EsEliminacionMultiple;
    auto aviso = [&](const QString& t) {
        if (!silencio)
            MensajeAdvertencia(t);
        return false;
    };
    TDatosParteProduccion p;
    if (!LeerParte(CodigoOperario, Fecha, Hora, NumeroParte, p))
        return aviso(QStringLiteral("¡No ha sido posible desactualizar el parte!"));
    ServiciosAlmacenProduccion& alm = Almacen();
    for (int pasada = 0;; ++pasada) {
        try {
            Ejecutar(QStringLiteral("DELETE FROM BONO   WHERE CodigoOperario = ") + Entero(p.CodigoOperario) +
                     QStringLiteral("    AND Fecha = ") + produccion::Fecha(p.Fecha) + QStringLiteral("    AND Hora = ") +
                     produccion::Fecha(HoraDe(p.Hora)) + QStringLiteral("    AND NumeroParte = ") +
                     Entero(p.NumeroParte));
        } catch (const std::exception&) {
            return aviso(QStringLiteral("¡ Bono no Eliminado !"));
        }
        if (p.PiezasContables == kNO)
            return true;
        auto entrada = [&](int numero, const char* tipo) {
            const db::Result m = Ejecutar(
                QStringLiteral("SELECT Numero FROM MOVIMTO   WHERE Numero = ") + Entero(numero) +
                QStringLiteral("    OR (TipoMovimiento = ") + ValorASQL(QString::fromLatin1(tipo)) +
                QStringLiteral("        AND NumeroDocumento = ") + Entero(p.NumeroOrden) +
                QStringLiteral("        AND LineaDocumento = ") + Entero(p.NumeroSecuencia) +
                QStringLiteral("        AND Fecha = ") + produccion::Fecha(p.Fecha) +
                QStringLiteral("        AND Hora = ") + produccion::Fecha(HoraDe(p.Hora)) + QStringLiteral(") ") +
                QStringLiteral("  ORDER BY Numero"));
            for (const QVariantList& f : m.rows) {
                const int n = LeerEntero(f[0]);
                if (!alm.EliminarMovimiento(n))
                    return aviso(QStringLiteral("¡Movimiento ") + Entero(n) + QStringLiteral(" no eliminado!"));
            }
            return true;
        };
        if (p.NumeroMovimientoEntrada != 0 && EsUltimaOperacion(p.NumeroOrden, p.NumeroSecuencia) &&
            !entrada(p.NumeroMovimientoEntrada, "EOF"))
            return false;
        if (p.NumeroMovimientoDefect != 0 && !entrada(p.NumeroMovimientoDefect, "EDF"))
            return false;
        for (const QString& linea : p.NumeroMovimientoSalida.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
            bool ok = false;
            const int n = linea.trimmed().toInt(&ok);
            if (!ok || n <= 0)
                continue;
            try {
                Ejecutar(QStringLiteral("DELETE FROM PARTMAT WHERE NumeroMovimiento = ") + Entero(n));
            } catch (const std::exception&) {
                return aviso(QStringLiteral("¡Parte de materiales del movimiento ") + linea +
                             QStringLiteral(" no eliminado!"));
            }
            if (!alm.EliminarMovimiento(n))
                return aviso(QStringLiteral("¡Movimiento ") + linea + QStringLiteral(" no eliminado!"));
        }
        if (pasada > 0) {
            try {
                Ejecutar(QStringLiteral("DELETE FROM PARTE") +
                         Clave(p.CodigoOperario, p.Fecha, p.Hora, p.NumeroParte));
            } catch (const std::exception&) {
                return aviso(QStringLiteral("¡ Parte de la Siguiente Secuencia no Eliminado !"));
            }
        }
        // The follow-up that posting made: the next operation of the same
        // component, with the finished quantity, the operator and the start
        // instant posting gave it.
        const db::Result ops = Ejecutar(
            QStringLiteral("SELECT NumeroSecuencia, CodigoComponente, OperacionPERT FROM OORDEN WHERE NumeroOrden = ") +
            Entero(p.NumeroOrden) + QStringLiteral("   AND NumeroSecuencia >= ") + Entero(p.NumeroSecuencia) +
            QStringLiteral(" ORDER BY NumeroSecuencia"));
        if (ops.rows.size() < 2 || !ops.rows[0][2].toString().contains(QLatin1String("Sig:3")) ||
            ops.rows[1][1].toString() != ops.rows[0][1].toString())
            return true;
        const int siguiente = LeerEntero(ops.rows[1][0]);
        const db::Result tipo = Ejecutar(QStringLiteral("SELECT TipoOperacion FROM OORDEN WHERE NumeroOrden = ") +
                                         Entero(p.NumeroOrden) + QStringLiteral(" AND NumeroSecuencia = ") +
                                         Entero(siguiente));
        const bool externa = !tipo.rows.isEmpty() && tipo.rows[0][0].toString() == QLatin1String("Externa");
        const int operario = externa ? 0 : int(ParametroNumero(QStringLiteral("OperarioPorDefecto")));
        const qint64 inicio = Segundos(p.Fecha) + Segundos(HoraDe(p.Hora));
        // A numbered part's follow-up keeps its instant with a higher number;
        // one without number starts a second (or, past a clash, a few) later.
        const qint64 desde = p.NumeroParte != 0 ? inicio : inicio + 1;
        const qint64 hasta = p.NumeroParte != 0 ? inicio : inicio + kIntentosGrabar;
        const db::Result candidatos = Ejecutar(
            QStringLiteral("SELECT CodigoOperario, Fecha, Hora, NumeroParte FROM PARTE WHERE NumeroOrden = ") +
            Entero(p.NumeroOrden) + QStringLiteral(" AND NumeroSecuencia = ") + Entero(siguiente) +
            QStringLiteral(" AND CodigoOperario = ") + Entero(operario) + QStringLiteral(" AND CantidadTerminada = ") +
            Decimal(p.CantidadTerminada) + QStringLiteral(" AND Fecha >= ") + produccion::Fecha(DiaDe(DeSegundos(desde))) +
            QStringLiteral(" AND Fecha <= ") + produccion::Fecha(DiaDe(DeSegundos(hasta))) +
            QStringLiteral(" ORDER BY Fecha, Hora, NumeroParte"));
        bool encontrado = false;
        for (const QVariantList& f : candidatos.rows) {
            const qint64 t = Segundos(LeerFecha(f[1])) + Segundos(HoraDe(LeerFecha(f[2])));
            const int numero = LeerEntero(f[3]);
            if (t < desde || t > hasta)
                continue;
            if ((p.NumeroParte != 0) != (numero > p.NumeroParte))
                continue;
            TDatosParteProduccion s;
            if (LeerParte(LeerEntero(f[0]), LeerFecha(f[1]), LeerFecha(f[2]), numero, s)) {
                p = s;
                encontrado = true;
                break;
            }
        }
        if (!encontrado)
            return true;
    }
}

// ================================================================ default part

bool TMDProduccion::GenerarPartePorDefecto(int CodigoOperario, int NumeroOrden, int NumeroSecuencia,
                                           TDateTime FechaInicio, TDateTime HoraInicio, TDateTime FechaFinal,
                                           TDateTime HoraFinal, const QString& Modo)
{
    if (EsMetodoExtendido(QStringLiteral("GenerarPartePorDefecto")) && Extension)
        return Extension->GenerarPartePorDefecto(CodigoOperario, NumeroOrden, NumeroSecuencia, FechaInicio,
                                                 HoraInicio, FechaFinal, HoraFinal, Modo);
    const TDateTime horaInicio = HoraDe(HoraInicio), horaFinal = HoraDe(HoraFinal);
    const bool estandar = Modo == QLatin1String("Finalizar Operacion con Datos Standard");
    const bool iniciar = Modo == QLatin1String("Iniciar Operacion");
    try {
        QVariantList situacion;
        if (estandar)
            situacion = SituacionOperacionVar(NumeroOrden, NumeroSecuencia,
                                              QStringLiteral("CantidadTerminada;TiempoPreparacion"), TDateTime(0.0))
                            .toList();
        else if (iniciar && GradoAvanceOperacion(NumeroOrden, NumeroSecuencia) != QLatin1String("0"))
            return true;
        const db::Result o = Ejecutar(QStringLiteral("SELECT * FROM OORDEN WHERE NumeroOrden = ") + Entero(NumeroOrden) +
                                      QStringLiteral(" AND NumeroSecuencia = ") + Entero(NumeroSecuencia));
        if (o.rows.isEmpty())
            return true;
        auto v = [&](const char* c) { return o.value(0, QString::fromLatin1(c)); };
        double q = 0, tp = 0, te = 0;
        if (estandar) {
            const double cantidad = LeerNumero(v("Cantidad"));
            q = situacion.size() >= 1 && !situacion[0].isNull() ? cantidad - LeerNumero(situacion[0]) : cantidad;
            if (q < 0)
                q = 0;
            const double tep = LeerNumero(v("TiempoEjecucionPrev"));
            if (v("UnidadTiempo").toString() == QLatin1String("P/Hora"))
                te = tep != 0 ? q / tep : 0;
            else
                te = tep * q;
            const double tpp = LeerNumero(v("TiempoPreparacionPrev"));
            const double tpHecho = situacion.size() >= 2 ? LeerNumero(situacion[1]) : 0;
            tp = tpp != 0 && tpHecho == 0 ? tpp : 0;
        }
        const int operario = v("TipoOperacion").toString() == QLatin1String("Externa") ? 0 : CodigoOperario;
        QString tarifaOperario = QStringLiteral("0"), tiempoOperario = QStringLiteral("0");
        if (ParametroTexto(QStringLiteral("AsignarTiempoOperarioAuto")) == kSI) {
            tarifaOperario = Decimal(LeerNumero(
                Valor(QStringLiteral("SELECT TarifaHoraria FROM OPERARIO   WHERE Codigo = ") + Entero(operario))));
            tiempoOperario = Decimal(te);
        }
        const QString grado = iniciar ? QStringLiteral("1")
                              : (estandar || Modo == QLatin1String("Finalizar Operacion")) ? QStringLiteral("3")
                                                                                           : QString();
        const bool guardado = EnTransaccion(Conexion(), [&] {
            int numero = LeerEntero(Valor(QStringLiteral("SELECT MAX(NumeroParte) FROM PARTE"))) + 1;
            for (int intento = 1;; ++intento) {
                try {
                    Ejecutar(QStringLiteral("INSERT INTO PARTE (CodigoOperario, Fecha, Hora, FechaFinal, HoraFinal, "
                                            "NumeroParte, NumeroOrden, NumeroSecuencia, CodigoProceso, CodigoComponente, "
                                            "NumeroOperacion, Tarifa, CantidadTerminada, TiempoPreparacion, "
                                            "TiempoEjecucion, TarifaOperario, TiempoOperario, PiezasContables, "
                                            "GradoAvance) VALUES (") +
                             Entero(operario) + QStringLiteral(", ") + Fecha(DiaDe(FechaInicio)) + QStringLiteral(", ") +
                             Fecha(horaInicio) + QStringLiteral(", ") + Fecha(DiaDe(FechaFinal)) + QStringLiteral(", ") +
                             Fecha(horaFinal) + QStringLiteral(", ") + Entero(numero) + QStringLiteral(", ") +
                             Entero(NumeroOrden) + QStringLiteral(", ") + Entero(NumeroSecuencia) + QStringLiteral(", ") +
                             ValorASQL(v("CodigoProceso").toString()) + QStringLiteral(", ") +
                             ValorASQL(v("CodigoComponente").toString()) + QStringLiteral(", ") +
                             Entero(LeerEntero(v("NumeroOperacion"))) + QStringLiteral(", ") +
                             Decimal(LeerNumero(v("Tarifa"))) + QStringLiteral(", ") + Decimal(q) + QStringLiteral(", ") +
                             Decimal(tp) + QStringLiteral(", ") + Decimal(te) + QStringLiteral(", ") + tarifaOperario +
                             QStringLiteral(", ") + tiempoOperario + QStringLiteral(", 'SI', ") + ValorASQL(grado) +
                             QStringLiteral(")"));
                    break;
                } catch (const db::DbError& e) {
                    if (e.kind() != db::DbError::DuplicateKey)
                        throw;
                    if (intento >= kIntentosGrabar)
                        throw EAbort(QStringLiteral("¡No queda número de parte libre!"));
                    numero = LeerEntero(Valor(QStringLiteral("SELECT MAX(NumeroParte) FROM PARTE"))) + 1;
                }
            }
            if (!ActualizarParte(operario, DiaDe(FechaInicio), horaInicio, numero))
                throw EAbort(QStringLiteral("Error actualizando el parte de trabajo!"));
        });
        if (!guardado)
            throw EAbort(QStringLiteral("Error actualizando el parte de trabajo!"));
        return true;
    } catch (const std::exception&) {
        // Nothing of the part stays: a saved part left unposted would hold
        // pieces that no bono, entry or material backs.
        MensajeAdvertencia(QStringLiteral("¡Generación incorrecta del parte de trabajo!"));
        return false;
    }
}
