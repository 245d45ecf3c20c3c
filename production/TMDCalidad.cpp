/*
 * Answers the quality questions of suppliers, lots, order operations and measuring equipment by
 * querying the database, and keeps the next calibration date up to date. The constructor publishes
 * the object in MDCalidad and opens Parametros, the one-table source of the category levels. Two
 * kinds of read are used: Filas for answers that must not be guessed, and the IntentarFilas family
 * where a failed read stands for no rows. CodigoEquipo, article, lot and range codes travel as
 * bound values, whose order must follow the question marks in the statement.
 */
#include "production/TMDCalidad.h"

#include "components/QZLTable.h"
#include "genew/datamodule/SentenciasSQL.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/helpers/CursorEspera.h"
#include "genew/helpers/Fechas.h"
#include "genew/helpers/TextosSQL.h"
#include "genew/framework/Mensajes.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Variant.h"
#include "platform/data/Fields.h"
#include "production/Progreso.h"
#include "warehouse/AlmacenComun.h"

#include <QRegularExpression>
#include <array>

// Points to the instance constructed last; the object does not belong to this pointer.
TMDCalidad* MDCalidad = nullptr;

namespace {

const QString kDatabase = QStringLiteral("Database");

// Receipt references and dates are the program's own texts: they stay
// written. Codes and names travel as bound values.
QString FechaCalidadSQL(TDateTime t) { return ValorASQL(VarFromDateTime(t)); }

db::Result Filas(const QString& Sentencia, const QVariantList& Valores = {})
{
    return bd::Filas(Sentencia, Valores, kDatabase);
}

// The rows of a read the supplier's category takes as none when it fails
// (the failure goes to the program's log).
db::Result FilasOVacio(const QString& Sentencia)
{
    // An empty optional means the read failed, an empty result that it found nothing. The two are
    // merged here, so callers of this helper cannot tell them apart.
    std::optional<db::Result> r = bd::IntentarFilas(Sentencia, {}, kDatabase);
    return r ? std::move(*r) : db::Result();
}
// A count of the same kind: 0 when it fails.
qint64 CuentaOCero(const QString& Sentencia)
{
    const db::Result r = FilasOVacio(Sentencia);
    // The row tests matter for a failed read, which arrives without rows; a COUNT that ran has one
    // row even when it counts nothing.
    return r.rows.isEmpty() || r.rows.first().isEmpty() ? 0 : qint64(bd::NumeroDe(r.rows.first().first()));
}

}  // namespace

TMDCalidad::TMDCalidad(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("MDCalidad"));
    MDCalidad = this;
    // Owned through its Qt parent, so the destructor does not delete it. The table name has to be
    // set before ModuloDatosCreate opens the table.
    Parametros = new TQZLTable(this);
    Parametros->setObjectName(QStringLiteral("Parametros"));
    Parametros->SetTableName(QStringLiteral("dbo.PARACALI"));
    ModuloDatosCreate(nullptr);
}

TMDCalidad::~TMDCalidad()
{
    // Cleared only if it still points here: destroying an older instance must not unpublish a
    // newer one.
    if (MDCalidad == this)
        MDCalidad = nullptr;
}

void TMDCalidad::ModuloDatosCreate(QObject* Sender)
{
    // The constructor passes no sender, which leaves Tag at 1; a call with a sender sets it to 0.
    setProperty("Tag", Sender ? 0 : 1);
    // Not checked: without its row (or its table) every parameter reads empty.
    if (ModuloDatos)
        ModuloDatos->AbrirEIniciarTablaOK(Parametros);
}

// Counts inspections by demerit points, turns the average into a score in IQS and compares it with
// the levels of Parametros. Receipts of the supplier between both dates, ends included, are taken.
// Each is judged by its line reports if it has any, otherwise by the reports on the receipt as a
// whole.
QString TMDCalidad::CategoriaProveedor(int CodigoProveedor, TDateTime DesdeFecha, TDateTime HastaFecha, double& IQS)
{
    CursorEspera cursor;
    // One slot for each score from 0 to 100, hence 101.
    std::array<qint64, 101> contador{};
    auto anotar = [&contador](const QVariant& puntos) {
        const qint64 p = qint64(bd::NumeroDe(puntos));
        // Points outside the range go to the nearest end, for example -3 to slot 0 and 250 to slot
        // 100, which keeps the index inside the array.
        ++contador[size_t(p < 0 ? 0 : p > 100 ? 100 : p)];
    };

    const db::Result entradas =
        FilasOVacio(QStringLiteral("SELECT NumeroRegistro FROM ENTRADA  WHERE CodigoProveedor = ") +
                    QString::number(CodigoProveedor) + QStringLiteral(" AND Fecha >= ") + FechaCalidadSQL(DesdeFecha) +
                    QStringLiteral(" AND Fecha <= ") + FechaCalidadSQL(HastaFecha) + QStringLiteral(" ORDER BY NumeroRegistro"));
    for (const auto& e : entradas.rows) {
        if (e.at(0).isNull())
            continue;
        const QString numero = QString::number(qint64(bd::NumeroDe(e.at(0))));
        // Line reports are numbered receipt/line. For receipt 12 the text range runs from 12/ to
        // 12/9999; it takes in 12/3 but not 120/1, because in plain character order 0 sorts after
        // the slash.
        const qint64 informesLinea =
            CuentaOCero(QStringLiteral("SELECT COUNT(*) FROM INSPECC  WHERE NumeroDocumento >= ") +
                        ValorASQL(numero + QStringLiteral("/")) + QStringLiteral(" AND NumeroDocumento <= ") +
                        ValorASQL(numero + QStringLiteral("/9999")));
        if (informesLinea != 0) {
            const db::Result lineas =
                FilasOVacio(QStringLiteral("SELECT NumeroRegistro, Linea FROM LENTRADA  WHERE NumeroRegistro = ") +
                            numero + QStringLiteral(" AND Cantidad > 0"));
            for (const auto& l : lineas.rows) {
                if (l.at(1).isNull())
                    continue;
                const db::Result puntos =
                    FilasOVacio(QStringLiteral("SELECT PuntosDemerito FROM INSPECC  WHERE NumeroDocumento = ") +
                                ValorASQL(numero + QStringLiteral("/") + QString::number(qint64(bd::NumeroDe(l.at(1))))));
                // A received line with no report counts as one inspection without demerits, even
                // though other lines of the receipt were inspected.
                if (puntos.rows.isEmpty())
                    ++contador[0];
                for (const auto& p : puntos.rows)
                    anotar(p.at(0));
            }
        } else {
            const db::Result puntos = FilasOVacio(
                QStringLiteral("SELECT PuntosDemerito FROM INSPECC  WHERE NumeroDocumento = ") + ValorASQL(numero));
            for (const auto& p : puntos.rows)
                anotar(p.at(0));
            // With no report at all, each line with a positive quantity counts as clean. A receipt
            // of three such lines adds 3 to slot 0, whereas a report on the whole receipt adds
            // just 1.
            if (puntos.rows.isEmpty())
                contador[0] += CuentaOCero(QStringLiteral("SELECT COUNT(*) FROM LENTRADA  WHERE NumeroRegistro = ") +
                                           numero + QStringLiteral(" AND Cantidad > 0"));
        }
    }

    // A clean inspection weighs one point, so a perfect supplier scores 100.
    double ponderado = double(contador[0]), total = double(contador[0]);
    for (int i = 1; i <= 100; ++i) {
        ponderado += double(i) * double(contador[size_t(i)]);
        total += double(contador[size_t(i)]);
    }
    // Three clean inspections and one of 20 points give (3 + 20) / 4 = 5.75, so the score is
    // 95.25. Slot 0 and slot 1 weigh the same, and the lowest score is 1, when all have 100
    // points. With nothing counted, -1 marks the absence of data and avoids dividing by zero.
    IQS = total == 0 ? -1.0 : 101.0 - ponderado / total;

    // A level that cannot be read is 0, so without the parameters any real score reaches A, while
    // -1 falls through to the question mark.
    auto nivel = [this](const char* campo) {
        if (!Parametros->Active() || Parametros->IsEmpty())
            return 0.0;
        const TField* f = Parametros->FindField(QString::fromLatin1(campo));
        return f ? f->AsFloat() : 0.0;
    };
    // Tested from A down and the first level reached wins, so the levels need to descend from A to
    // D.
    if (IQS >= nivel("NivelCategoriaProveedorA"))
        return QStringLiteral("A");
    if (IQS >= nivel("NivelCategoriaProveedorB"))
        return QStringLiteral("B");
    if (IQS >= nivel("NivelCategoriaProveedorC"))
        return QStringLiteral("C");
    if (IQS >= nivel("NivelCategoriaProveedorD"))
        return QStringLiteral("D");
    return QStringLiteral("?");
}

// Looks for pending reports on the orders that brought the lot in. The pattern joins the prefix,
// the movement's document number and a slash: document 45 matches OF:45/10 but not OF:450/10,
// thanks to the slash.
bool TMDCalidad::TieneInspeccionesPendientes(const QString& CodigoArticulo, const QString& NumeroLote)
{
    // An article or lot left empty cannot name a lot, so the answer is no without showing progress
    // or querying.
    if (CodigoArticulo.isEmpty() || NumeroLote.isEmpty())
        return false;
    produccion::Progreso progreso(QStringLiteral("Comprobando Inspecciones Pendientes"),
                                  QStringLiteral("Procesando..."));
    // The movement's number is named with its table: both tables have one.
    // A lot whose check cannot run has none pending (the failure is logged).
    const std::optional<db::Result> r = bd::IntentarFilas(
        QStringLiteral("SELECT M.NumeroDocumento FROM MOVIMTO M   JOIN INSPECC I ON I.NumeroDocumento LIKE ") +
            ValorASQL(QStringLiteral("OF:")) + QStringLiteral("+CAST(M.NumeroDocumento AS VARCHAR(20))+") +
            ValorASQL(QStringLiteral("/%")) + QStringLiteral("  WHERE M.CodigoArticulo = ?  AND M.NumeroLote = ?") +
            QStringLiteral("  AND M.TipoMovimiento = ") + ValorASQL(QStringLiteral("EOF")) +
            QStringLiteral("  AND I.Estado = ") + ValorASQL(QStringLiteral("Pendiente")),
        {CodigoArticulo, NumeroLote}, kDatabase);
    return r && !r->rows.isEmpty();
}

// Tells whether the next inspection can be skipped. It works out a run of good inspections, picks
// the step of the supplier's level that the run has reached, and inspects one in every so many by
// that step's frequency. Without a level or a reached step, the answer is false and the inspection
// is due.
bool TMDCalidad::EsInspeccionExenta(int CodigoProveedor, const QString& CodigoArticulo, const QString& CodigoGama)
{
    const QString donde = QStringLiteral(" WHERE CodigoProveedor = ") + QString::number(CodigoProveedor) +
                          QStringLiteral(" AND CodigoArticulo = ? AND CodigoGama = ?");
    const QVariantList claves{CodigoArticulo, CodigoGama};
    const db::Result nivel = Filas(QStringLiteral("SELECT InspeccionesIniciales FROM NIVINSP") + donde, claves);
    if (nivel.rows.isEmpty())
        return false;
    const qint64 iniciales = qint64(bd::NumeroDe(nivel.rows.first().at(0)));
    // The run starts with the initial inspections credited; a defect found below takes that credit
    // away again.
    qint64 c = iniciales;

    const db::Result informes =
        Filas(QStringLiteral("SELECT NumeroInforme, Estado, CantidadDefectuosas FROM INSPECC  WHERE CodigoCuenta = ") +
                  QString::number(CodigoProveedor) + QStringLiteral(" AND CodigoArticulo = ? AND CodigoGama = ?") +
                  QStringLiteral(" ORDER BY CodigoCuenta, CodigoArticulo, CodigoGama, Fecha, NumeroInforme"),
              claves);
    // Rows come oldest first, so walking backwards meets the newest report first. Reports not yet
    // finished neither add to the run nor end it.
    for (qsizetype i = informes.rows.size() - 1; i >= 0; --i) {
        const auto f = informes.rows[i];
        if (bd::TextoDe(f.at(1)) != QLatin1String("Terminado"))
            continue;
        if (bd::NumeroDe(f.at(2)) == 0) {
            ++c;
        } else {
            // With 5 initial inspections and 3 good reports since the last defective one, the run
            // is 5 + 3 - 5 = 3; had there been no defective report, it would be 8.
            c -= iniciales;
            break;
        }
    }

    const db::Result pasos = Filas(QStringLiteral("SELECT CodigoProveedor, CodigoArticulo, CodigoGama, "
                                                  "NumInspeccionesMin, FrecuenciaInspeccion FROM LNIVINSP ") +
                                       donde +
                                       QStringLiteral(" ORDER BY CodigoProveedor, CodigoArticulo, CodigoGama, Linea"),
                                   claves);
    // Backwards again, so the last step by Linea whose minimum lies below the run decides. The
    // comparison is strict: a minimum of 8 is not reached by a run of 8.
    for (qsizetype i = pasos.rows.size() - 1; i >= 0; --i) {
        const auto f = pasos.rows[i];
        const qint64 minimo = qint64(bd::NumeroDe(f.at(3)));
        if (!(minimo < c))
            continue;
        const qint64 frecuencia = qint64(bd::NumeroDe(f.at(4)));
        // Raised before the remainder below, which is undefined for a divisor of 0.
        if (frecuencia == 0)
            throw ENivelInspeccion(QStringLiteral("¡La frecuencia de inspección del nivel del proveedor ") +
                                   QString::number(CodigoProveedor) + QStringLiteral(", artículo ") + CodigoArticulo +
                                   QStringLiteral(" y gama ") + CodigoGama + QStringLiteral(" es 0!"));
        // The coming inspection is number c + 1. At frequency 4, a run of 8 gives 9 % 4 = 1 and is
        // exempt, while a run of 11 gives 12 % 4 = 0 and must be inspected. Frequency 1 exempts
        // none.
        return (c + 1) % frecuencia != 0;
    }
    return false;
}

TDateTime TMDCalidad::FechaUltimaCalibracion(const QString& CodigoEquipo)
{
    // Any failure reads as no calibration (and is logged): the next date is
    // then asked for.
    const std::optional<db::Result> r = bd::IntentarFilas(
        QStringLiteral("SELECT MAX(Fecha) FROM CALIBRAC   WHERE CodigoEquipo = ?"), {CodigoEquipo}, kDatabase);
    if (!r || r->rows.isEmpty())
        return TDateTime(0);
    // A maximum of a date column can come back as the stored text.
    return bd::FechaDe(r->rows.first().at(0));
}

// Sets the next date from the last calibration plus the interval in months, or asks the user when
// there is no last calibration. Unknown equipment and equipment whose date is locked are left
// untouched, and both tests come before the question so nobody is asked for a date that would not
// be stored.
void TMDCalidad::AjustaFechaProximaCalibracion(const QString& CodigoEquipo)
{
    const TDateTime ultima = FechaUltimaCalibracion(CodigoEquipo);
    const QString donde = QStringLiteral(" WHERE CodigoEquipo = ?");
    const QVariantList clave{CodigoEquipo};
    if (bd::Numero(QStringLiteral("SELECT COUNT(*) FROM EQUIPO") + donde, clave, kDatabase) == 0)
        return;
    if (bd::Texto(QStringLiteral("SELECT FechaProxCalBloqueada FROM EQUIPO") + donde, clave, kDatabase).trimmed() ==
        QLatin1String("SI"))
        return;

    TDateTime proxima;
    // A value of 0 is how FechaUltimaCalibracion says there is none.
    if (ultima.value() != 0) {
        const int meses =
            bd::EnteroDe(bd::Valor(QStringLiteral("SELECT IntervaloCalibracion FROM EQUIPO") + donde, clave, kDatabase));
        proxima = IncrementarMeses(ultima, meses);
    } else {
        // Repeats until the date is valid; an empty answer gives up and leaves the stored date as
        // it was.
        for (;;) {
            QString respuesta;
            MensajePregunta(QStringLiteral("Introduzca la Fecha de Próxima Calibración para el Equipo ") + CodigoEquipo,
                            respuesta);
            if (respuesta.trimmed().isEmpty())
                return;
            if (ValidarFecha(respuesta, QStringLiteral("Fecha de Próxima Calibración"))) {
                proxima = StrToDate(respuesta.trimmed());
                break;
            }
        }
    }
    bd::Ejecutar(QStringLiteral("UPDATE EQUIPO SET FechaProximaCalibracion = ") +
                     ValorASQL(FormatDateTime(AjustesSQL().FormatoFechaSQL, proxima)) + donde,
                 clave, kDatabase);
}

// Looks first at the reports made for the operation, then at the inspection ranges planned for it,
// so an operation not yet inspected can still answer yes.
bool TMDCalidad::HayInspeccionConPiezasContables(int NumeroOrden, int NumeroSecuencia)
{
    if (NumeroOrden == 0 || NumeroSecuencia == 0)
        return false;
    const QString orden = QString::number(NumeroOrden), secuencia = QString::number(NumeroSecuencia);
    // MAX over texts gives SI as soon as one report has it, provided no stored value sorts after
    // SI. Order 120, sequence 10 is looked up as OF:120/10.
    const QString contables =
        bd::Texto(QStringLiteral("SELECT MAX(PiezasContables) FROM INSPECC   WHERE NumeroDocumento = ") +
                      ValorASQL(QStringLiteral("OF:") + orden + QStringLiteral("/") + secuencia),
                  {}, kDatabase);
    if (contables.trimmed() == QLatin1String("SI"))
        return true;
    const db::Result gamas = Filas(QStringLiteral("SELECT CodigoGama FROM OORDEN   WHERE NumeroOrden = ") + orden +
                                   QStringLiteral("  AND NumeroSecuencia = ") + secuencia);
    // The operation's ranges are the lines of its memo, each one value.
    QVariantList codigos;
    for (const auto& f : gamas.rows) {
        const QString memo = bd::TextoDe(f.at(0));
        if (memo.isEmpty())
            continue;
        // The two-character break comes first in the pattern; otherwise it would be split twice
        // and leave an empty code between lines.
        for (const QString& g : memo.split(QRegularExpression(QStringLiteral("\r\n|\n|\r"))))
            codigos << g;
    }
    // Needed before building the list, since IN with empty parentheses is not valid SQL.
    if (codigos.isEmpty())
        return false;
    // One mark per code, so three codes give ?,?,? and the values bind in the same order.
    QStringList marcas;
    for (qsizetype i = 0; i < codigos.size(); ++i)
        marcas << QStringLiteral("?");
    return bd::Numero(QStringLiteral("SELECT COUNT(*) FROM GCNTROL   WHERE Codigo IN (") +
                          marcas.join(QLatin1Char(',')) + QStringLiteral(")") +
                          QStringLiteral("  AND PiezasContables = ") + ValorASQL(QStringLiteral("SI")),
                      codigos, kDatabase) != 0;
}

// Equipment enters the list DiasAntelacion days ahead: due on 20 June with 10 days of notice, it
// appears from 10 June on. A withdrawal date that is null or below day 1 counts as still in use.
db::Result TMDCalidad::EquiposSinCalibrar(TDateTime DesdeFecha)
{
    return Filas(QStringLiteral("SELECT FechaProximaCalibracion, CodigoEquipo, Descripcion FROM EQUIPO   WHERE "
                                "(FechaProximaCalibracion > 0 AND FechaProximaCalibracion IS NOT NULL)     AND "
                                "FechaProximaCalibracion - DiasAntelacion <= ") +
                 FechaCalidadSQL(DesdeFecha) + QStringLiteral("     AND (FechaBaja < 1 OR FechaBaja IS NULL)") +
                 QStringLiteral("  ORDER BY FechaProximaCalibracion"));
}

QString TMDCalidad::GetEquiposSinCalibrar(TDateTime DesdeFecha)
{
    // The text of rows the callers of this list read; a code or description
    // holding "|" or a line break cannot be told apart in it (the rows of
    // EquiposSinCalibrar can).
    const db::Result r = EquiposSinCalibrar(DesdeFecha);
    QStringList filas;
    for (const auto& f : r.rows) {
        const QVariant fecha = f.at(0);
        filas << (fecha.isNull() ? QString() : DateTimeToStr(bd::FechaDe(fecha))) + QLatin1Char('|') +
                     bd::TextoDe(f.at(1)) + QLatin1Char('|') + bd::TextoDe(f.at(2));
    }
    // Rows are separated, not ended, by the line break, so the last has none after it and an empty
    // list gives an empty text.
    return filas.join(QStringLiteral("\r\n"));
}
