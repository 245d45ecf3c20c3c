#include "production/TMDCalidad.h"

#include "components/QZLTable.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/datamodule/helpers/SqlHelpers.h"
#include "genew/datamodule/helpers/Dates.h"
#include "genew/datamodule/helpers/Values.h"
#include "genew/framework/MessageWrappers.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Variant.h"
#include "platform/data/Fields.h"
#include "production/Progreso.h"
#include "warehouse/AlmacenComun.h"
#include "warehouse/AlmacenSQL.h"

#include <QRegularExpression>
#include <array>

TMDCalidad* MDCalidad = nullptr;

namespace {

const QString CRLF = QStringLiteral("\r\n");
const QString kDatabase = QStringLiteral("Database");
const QString kSilenciosa = QStringLiteral("Silenciosa");

QString Sql(const QString& Sentencia, const QString& Opciones = QString())
{
    return TModuloDatos::EjecutarSentenciaSQL(Sentencia, kDatabase, Opciones);
}
bool EsError(const QString& Resultado) { return Resultado.startsWith(QLatin1String("Error")); }
// The rows of a result text; none when the statement failed.
QStringList Filas(const QString& Resultado)
{
    if (EsError(Resultado))
        return {};
    return Resultado.split(CRLF, Qt::SkipEmptyParts);
}
QString Texto(const QString& t) { return ValorASQL(QVariant(t)); }
QString Fecha(TDateTime t) { return ValorASQL(VarFromDateTime(t)); }
// A whole number read from a result; anything else is 0.
qint64 Entero(const QString& t)
{
    bool ok = false;
    const qint64 v = t.trimmed().toLongLong(&ok);
    return ok ? v : 0;
}
double Numero(const QString& t) { return EsError(t) ? 0.0 : TextoANumeroPuntoDecimal(t.trimmed(), QString()); }

}  // namespace

TMDCalidad::TMDCalidad(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("MDCalidad"));
    MDCalidad = this;
    Parametros = new TQZLTable(this);
    Parametros->setObjectName(QStringLiteral("Parametros"));
    Parametros->SetTableName(QStringLiteral("dbo.PARACALI"));
    ModuloDatosCreate(nullptr);
}

TMDCalidad::~TMDCalidad()
{
    if (MDCalidad == this)
        MDCalidad = nullptr;
}

void TMDCalidad::ModuloDatosCreate(QObject* Sender)
{
    setProperty("Tag", Sender ? 0 : 1);
    // Not checked: without its row (or its table) every parameter reads empty.
    if (ModuloDatos)
        ModuloDatos->AbrirEIniciarTablaOK(Parametros);
}

QString TMDCalidad::CategoriaProveedor(int CodigoProveedor, TDateTime DesdeFecha, TDateTime HastaFecha, double& IQS)
{
    almacen::CursorEspera cursor;
    std::array<qint64, 101> contador{};
    auto anotar = [&contador](const QString& puntos) {
        const qint64 p = Entero(puntos);
        ++contador[size_t(p < 0 ? 0 : p > 100 ? 100 : p)];
    };

    const QStringList entradas = Filas(Sql(QStringLiteral("SELECT NumeroRegistro FROM ENTRADA  WHERE CodigoProveedor = ") +
                                           QString::number(CodigoProveedor) + QStringLiteral(" AND Fecha >= ") +
                                           Fecha(DesdeFecha) + QStringLiteral(" AND Fecha <= ") + Fecha(HastaFecha) +
                                           QStringLiteral(" ORDER BY NumeroRegistro"),
                                       kSilenciosa));
    for (const QString& e : entradas) {
        bool ok = false;
        const qint64 registro = e.trimmed().toLongLong(&ok);
        if (!ok)
            continue;
        const QString numero = QString::number(registro);
        const qint64 informesLinea = Entero(Sql(QStringLiteral("SELECT COUNT(*) FROM INSPECC  WHERE NumeroDocumento >= ") +
                                                    Texto(numero + QStringLiteral("/")) +
                                                    QStringLiteral(" AND NumeroDocumento <= ") +
                                                    Texto(numero + QStringLiteral("/9999")),
                                                kSilenciosa));
        if (informesLinea != 0) {
            const QStringList lineas = Filas(Sql(QStringLiteral("SELECT NumeroRegistro, Linea FROM LENTRADA  WHERE NumeroRegistro = ") +
                                                     numero + QStringLiteral(" AND Cantidad > 0"),
                                                 kSilenciosa));
            for (const QString& l : lineas) {
                bool okLinea = false;
                const qint64 linea = l.section(QLatin1Char('|'), 1, 1).trimmed().toLongLong(&okLinea);
                if (!okLinea)
                    continue;
                const QStringList puntos = Filas(Sql(QStringLiteral("SELECT PuntosDemerito FROM INSPECC  WHERE NumeroDocumento = ") +
                                                         Texto(numero + QStringLiteral("/") + QString::number(linea)),
                                                     kSilenciosa));
                if (puntos.isEmpty())
                    ++contador[0];
                for (const QString& p : puntos)
                    anotar(p);
            }
        } else {
            const QStringList puntos = Filas(
                Sql(QStringLiteral("SELECT PuntosDemerito FROM INSPECC  WHERE NumeroDocumento = ") + Texto(numero), kSilenciosa));
            for (const QString& p : puntos)
                anotar(p);
            if (puntos.isEmpty())
                contador[0] += Entero(Sql(QStringLiteral("SELECT COUNT(*) FROM LENTRADA  WHERE NumeroRegistro = ") + numero +
                                              QStringLiteral(" AND Cantidad > 0"),
                                          kSilenciosa));
        }
    }

    // A clean inspection weighs one point, so a perfect supplier scores 100.
    double ponderado = double(contador[0]), total = double(contador[0]);
    for (int i = 1; i <= 100; ++i) {
        ponderado += double(i) * double(contador[size_t(i)]);
        total += double(contador[size_t(i)]);
    }
    IQS = total == 0 ? -1.0 : 101.0 - ponderado / total;

    auto nivel = [this](const char* campo) {
        if (!Parametros->Active() || Parametros->IsEmpty())
            return 0.0;
        const TField* f = Parametros->FindField(QString::fromLatin1(campo));
        return f ? f->AsFloat() : 0.0;
    };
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

bool TMDCalidad::TieneInspeccionesPendientes(const QString& CodigoArticulo, const QString& NumeroLote)
{
    if (CodigoArticulo.isEmpty() || NumeroLote.isEmpty())
        return false;
    QString r;
    {
        produccion::Progreso progreso(QStringLiteral("Comprobando Inspecciones Pendientes"), QStringLiteral("Procesando..."));
        // The movement's number is named with its table: both tables have one.
        r = Sql(QStringLiteral("SELECT M.NumeroDocumento FROM MOVIMTO M   JOIN INSPECC I ON I.NumeroDocumento LIKE ") +
                Texto(QStringLiteral("OF:")) + QStringLiteral("+CAST(M.NumeroDocumento AS VARCHAR(20))+") +
                Texto(QStringLiteral("/%")) + QStringLiteral("  WHERE M.CodigoArticulo = ") + Texto(CodigoArticulo) +
                QStringLiteral("  AND M.NumeroLote = ") + Texto(NumeroLote) + QStringLiteral("  AND M.TipoMovimiento = ") +
                Texto(QStringLiteral("EOF")) + QStringLiteral("  AND I.Estado = ") + Texto(QStringLiteral("Pendiente")));
    }
    return !EsError(r) && !r.isEmpty();
}

bool TMDCalidad::EsInspeccionExenta(int CodigoProveedor, const QString& CodigoArticulo, const QString& CodigoGama)
{
    const QString donde = QStringLiteral(" WHERE CodigoProveedor = ") + QString::number(CodigoProveedor) +
                          QStringLiteral(" AND CodigoArticulo = ") + Texto(CodigoArticulo) +
                          QStringLiteral(" AND CodigoGama = ") + Texto(CodigoGama);
    if (Entero(Sql(QStringLiteral("SELECT COUNT(*) FROM NIVINSP") + donde, kSilenciosa)) == 0)
        return false;
    const qint64 iniciales = Entero(Sql(QStringLiteral("SELECT InspeccionesIniciales FROM NIVINSP") + donde));
    qint64 c = iniciales;

    const QStringList informes = Filas(Sql(
        QStringLiteral("SELECT NumeroInforme, Estado, CantidadDefectuosas FROM INSPECC  WHERE CodigoCuenta = ") +
        QString::number(CodigoProveedor) + QStringLiteral(" AND CodigoArticulo = ") + Texto(CodigoArticulo) +
        QStringLiteral(" AND CodigoGama = ") + Texto(CodigoGama) +
        QStringLiteral(" ORDER BY CodigoCuenta, CodigoArticulo, CodigoGama, Fecha, NumeroInforme")));
    for (auto it = informes.crbegin(); it != informes.crend(); ++it) {
        if (it->section(QLatin1Char('|'), 1, 1) != QLatin1String("Terminado"))
            continue;
        if (Numero(it->section(QLatin1Char('|'), 2, 2)) == 0) {
            ++c;
        } else {
            c -= iniciales;
            break;
        }
    }

    const QStringList pasos = Filas(Sql(
        QStringLiteral("SELECT CodigoProveedor, CodigoArticulo, CodigoGama, NumInspeccionesMin, FrecuenciaInspeccion "
                       "FROM LNIVINSP ") +
        donde + QStringLiteral(" ORDER BY CodigoProveedor, CodigoArticulo, CodigoGama, Linea")));
    for (auto it = pasos.crbegin(); it != pasos.crend(); ++it) {
        // Codes may hold "|": the numbers are the last two columns.
        const qint64 minimo = Entero(it->section(QLatin1Char('|'), -2, -2));
        if (!(minimo < c))
            continue;
        const qint64 frecuencia = Entero(it->section(QLatin1Char('|'), -1, -1));
        if (frecuencia == 0)
            throw ENivelInspeccion(QStringLiteral("¡La frecuencia de inspección del nivel del proveedor ") +
                                   QString::number(CodigoProveedor) + QStringLiteral(", artículo ") + CodigoArticulo +
                                   QStringLiteral(" y gama ") + CodigoGama + QStringLiteral(" es 0!"));
        return (c + 1) % frecuencia != 0;
    }
    return false;
}

TDateTime TMDCalidad::FechaUltimaCalibracion(const QString& CodigoEquipo)
{
    const QString r =
        Sql(QStringLiteral("SELECT MAX(Fecha) FROM CALIBRAC   WHERE CodigoEquipo = ") + Texto(CodigoEquipo)).trimmed();
    if (r.isEmpty() || EsError(r))
        return TDateTime(0);
    // A maximum of a date column can come back as the stored text.
    return almacen::LeerFecha(QVariant(r));
}

void TMDCalidad::AjustaFechaProximaCalibracion(const QString& CodigoEquipo)
{
    const TDateTime ultima = FechaUltimaCalibracion(CodigoEquipo);
    const QString donde = QStringLiteral(" WHERE CodigoEquipo = ") + Texto(CodigoEquipo);
    if (Entero(Sql(QStringLiteral("SELECT COUNT(*) FROM EQUIPO") + donde, kSilenciosa)) == 0)
        return;
    if (TModuloDatos::EjecutarSentenciaADOSQL(QStringLiteral("SELECT FechaProxCalBloqueada FROM EQUIPO") + donde, kDatabase)
            .trimmed() == QLatin1String("SI"))
        return;

    TDateTime proxima;
    if (ultima.value() != 0) {
        const qint64 meses = Entero(Sql(QStringLiteral("SELECT IntervaloCalibracion FROM EQUIPO") + donde));
        proxima = IncrementarMeses(ultima, int(meses));
    } else {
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
    TModuloDatos::EjecutarSentenciaADOSQL(QStringLiteral("UPDATE EQUIPO SET FechaProximaCalibracion = ") +
                                              Texto(FormatDateTime(AjustesSQL().FormatoFechaSQL, proxima)) + donde,
                                          kDatabase);
}

bool TMDCalidad::HayInspeccionConPiezasContables(int NumeroOrden, int NumeroSecuencia)
{
    if (NumeroOrden == 0 || NumeroSecuencia == 0)
        return false;
    const QString orden = QString::number(NumeroOrden), secuencia = QString::number(NumeroSecuencia);
    const QString contables =
        Sql(QStringLiteral("SELECT MAX(PiezasContables) FROM INSPECC   WHERE NumeroDocumento = ") +
            Texto(QStringLiteral("OF:") + orden + QStringLiteral("/") + secuencia));
    if (contables.trimmed() == QLatin1String("SI"))
        return true;
    const QString gamas = Sql(QStringLiteral("SELECT CodigoGama FROM OORDEN   WHERE NumeroOrden = ") + orden +
                              QStringLiteral("  AND NumeroSecuencia = ") + secuencia);
    if (gamas.isEmpty() || EsError(gamas))
        return false;
    // Each code goes in as a literal of its own: a quote in a code stays a
    // character of that code.
    QStringList lista;
    for (const QString& g : gamas.split(QRegularExpression(QStringLiteral("\r\n|\n|\r"))))
        lista << Texto(g);
    return Entero(Sql(QStringLiteral("SELECT COUNT(*) FROM GCNTROL   WHERE Codigo IN (") + lista.join(QLatin1Char(',')) +
                      QStringLiteral(")") + QStringLiteral("  AND PiezasContables = ") + Texto(QStringLiteral("SI")))) != 0;
}

QString TMDCalidad::GetEquiposSinCalibrar(TDateTime DesdeFecha)
{
    return Sql(QStringLiteral("SELECT FechaProximaCalibracion, CodigoEquipo, Descripcion FROM EQUIPO   WHERE "
                              "(FechaProximaCalibracion > 0 AND FechaProximaCalibracion IS NOT NULL)     AND "
                              "FechaProximaCalibracion - DiasAntelacion <= ") +
               Fecha(DesdeFecha) +
               QStringLiteral("     AND (FechaBaja < 1 OR FechaBaja IS NULL)") +
               QStringLiteral("  ORDER BY FechaProximaCalibracion"));
}
