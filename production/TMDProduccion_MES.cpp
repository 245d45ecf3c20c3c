// The export of a manufacturing order to the MES: its article and
// components as manufacturing references, the order, and its operations as
// manufacturing phases, each row sent through the web-services module and
// logged in LOGMES.
#include "genew/datamodule/TModuloDatos.h"
#include "genew/datamodule/helpers/Text.h"
#include "genew/datamodule/helpers/Values.h"
#include "genew/framework/MessageWrappers.h"
#include "genew/records/GruposAnalisis.h"
#include "production/ProduccionSQL.h"
#include "production/TMDProduccion.h"
#include "production/TMDServiciosWeb.h"

#include <QDateTime>
#include <cmath>

using namespace produccion;

namespace {

// The rows of a result text: rows by line breaks, columns by "|".
QList<QStringList> Filas(const QString& Texto)
{
    QList<QStringList> filas;
    if (Texto.startsWith(QLatin1String("Error")))
        return filas;
    for (const QString& linea : Texto.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        QStringList columnas;
        for (int i = 0;; ++i) {
            // ExtraerToken answers empty past the last item; count the items.
            if (i > linea.count(QLatin1Char('|')))
                break;
            columnas << ExtraerToken(i, linea, QStringLiteral("|"));
        }
        filas << columnas;
    }
    return filas;
}

// The log row of one row sent; the answer goes in as a literal, whatever it holds.
void RegistrarEnvio(const QString& Tipo, const QString& Id, const QString& Respuesta)
{
    const int numero = ModuloDatos ? ModuloDatos->ContadorLinea(QStringLiteral("LOGMES"), 1)
                                   : LeerEntero(Valor(QStringLiteral("SELECT MAX(Id) FROM LOGMES"))) + 1;
    const TDateTime ahora = TDateTime::fromQDateTime(QDateTime::currentDateTime());
    QString campos = QStringLiteral("Id, TipoRegistro, IdRegistro, Situacion, Fecha, Hora");
    QString valores = Entero(numero) + QStringLiteral(", ") + Texto(Tipo) + QStringLiteral(", ") + Texto(Id) +
                      QStringLiteral(", ") +
                      Texto(Respuesta.isEmpty() ? QStringLiteral("Correcta") : QStringLiteral("Incorrecta")) +
                      QStringLiteral(", ") + Fecha(DiaDe(ahora)) + QStringLiteral(", ") + Fecha(ahora);
    // An accepted row leaves its answer out, as an empty value is.
    if (!Respuesta.isEmpty()) {
        campos += QStringLiteral(", Respuesta");
        valores += QStringLiteral(", ") + Texto(Respuesta);
    }
    Ejecutar(QStringLiteral("INSERT INTO LOGMES (") + campos + QStringLiteral(") VALUES (") + valores +
             QStringLiteral(")"));
}

}  // namespace

QString TMDProduccion::ExportarOrdenMES(int NumeroOrden)
{
    db::Connection& c = Conexion();
    for (const char* t : {"LOGMES", "GRANALIS", "GRANTAB"})
        if (!c.tableExists(QString::fromLatin1(t)))
            TModuloDatos::CreacionTablasSentenciaSQL(QStringLiteral("SELECT * FROM ") + QString::fromLatin1(t),
                                                     QString());
    if (!MDServiciosWeb)
        new TMDServiciosWeb(this);
    TMDServiciosWeb& servicios = *MDServiciosWeb;

    const QString cfg = ParametroTexto(QStringLiteral("CfgMES"));
    const QString secuencia = GetValorTexto(QStringLiteral("SecuenciaAExportar"), cfg).trimmed();

    const QList<QStringList> orden = Filas(TModuloDatos::EjecutarSentenciaSQL(
        QStringLiteral("SELECT O.Descripcion, O.CodigoArticulo, A.Descripcion, O.Cantidad FROM ORDEN O JOIN "
                       "ARTICULO A ON O.CodigoArticulo = A.Codigo WHERE Numero = ") +
        Entero(NumeroOrden)));
    if (orden.isEmpty()) {
        const QString aviso = QStringLiteral("¡No existe la Orden de Fabricación ") + QString::number(NumeroOrden) +
                              QStringLiteral("!");
        MensajeAdvertencia(aviso);
        return aviso;
    }
    const QStringList O = orden.first();
    const QString numero = QString::number(NumeroOrden);

    QString resultado;
    auto enviar = [&](const QString& tabla, const QStringList& columnas, const QString& tipo, const QString& id) {
        servicios.GuardarFilaTablaMES(cfg, tabla, resultado, columnas);
        RegistrarEnvio(tipo, id, resultado);
    };
    auto linea = [](const char* nombre, const QString& valor) { return QString::fromLatin1(nombre) + '=' + valor; };

    enviar(QStringLiteral("ManufacturingReference"),
           {linea("manufacturingReference", O.value(1)), linea("manufacturingReferenceName", O.value(2)),
            linea("recordState", QStringLiteral("OP"))},
           QStringLiteral("Articulo"), O.value(1));

    const QList<QStringList> componentes = Filas(TModuloDatos::EjecutarSentenciaSQL(
        QStringLiteral("SELECT CodigoComponente, Descripcion FROM CORDEN WHERE NumeroOrden = ") + numero));
    for (const QStringList& C : componentes)
        enviar(QStringLiteral("ManufacturingReference"),
               {linea("manufacturingReference", C.value(0)), linea("manufacturingReferenceName", C.value(1)),
                linea("recordState", QStringLiteral("OP"))},
               QStringLiteral("Articulo"), C.value(0));

    enviar(QStringLiteral("ManufacturingOrder"),
           {linea("manufacturingOrder", numero), linea("manufacturingOrderName", O.value(2)),
            linea("manufacturingOrderDescription", O.value(0)), linea("manufacturingReference", O.value(1)),
            linea("standardProdDuration", QStringLiteral("0")), linea("plannedQuantity", O.value(3)),
            linea("manufacturingState", QStringLiteral("Abierta")), linea("recordState", QStringLiteral("OP"))},
           QStringLiteral("Orden"), numero);

    // Only a whole number selects an operation: the setting is text that
    // would otherwise become part of the statement.
    QString sql = QStringLiteral("SELECT Descripcion, TiempoEjecucionPrev, CodigoProceso, NumeroSecuencia FROM OORDEN "
                                 "WHERE NumeroOrden = ") +
                  numero;
    bool enviarFases = true;
    if (!secuencia.isEmpty()) {
        bool ok = false;
        const int s = secuencia.toInt(&ok);
        if (ok)
            sql += QStringLiteral(" AND NumeroSecuencia = ") + Entero(s);
        else
            enviarFases = false;
    }
    if (!enviarFases)
        return resultado;
    const QString categoria = gruposanalisis::CategoriaGrupoPorDefecto(QStringLiteral("Proceso"));
    const QList<QStringList> fases = Filas(TModuloDatos::EjecutarSentenciaSQL(sql));
    for (const QStringList& P : fases) {
        QString grupo = ExtraerToken(
            0,
            TModuloDatos::EjecutarSentenciaSQL(
                QStringLiteral("SELECT Codigo FROM GRANALIS WHERE CategoriaGrupo = ") + Texto(categoria) +
                QStringLiteral(" AND Codigo = (SELECT GrupoAnalisis FROM GRANTAB WHERE NombreTabla = 'PROCESO' AND "
                               "ClaveTabla = ") +
                Texto(P.value(2)) + QStringLiteral(")")),
            QStringLiteral("|"));
        if (grupo.startsWith(QLatin1String("Error")))
            grupo.clear();
        // A planned time of 0 or none has no rate to give: its duration is 0.
        const double tiempo = TextoANumeroPuntoDecimal(P.value(1), QString());
        const double d = tiempo != 0 ? std::trunc(3600.0 / tiempo) : 0.0;
        const QString duracion = QString::number(qint64(std::isfinite(d) ? d : 0.0));
        enviar(QStringLiteral("ManufacturingPhase"),
               {linea("manufacturingOrder", numero), linea("manufacturingPhase", P.value(3)),
                linea("manufacturingPhaseName", O.value(2)), linea("manufacturingPhaseDescription", P.value(0)),
                linea("workplaceGroup", QuitarCRLFFinal(grupo)), linea("standardProdDuration", duracion),
                linea("standardProdRate", P.value(1)), linea("plannedQuantity", O.value(3)),
                linea("manufacturingState", QStringLiteral("Abierta")), linea("recordState", QStringLiteral("OP"))},
               QStringLiteral("Operaciones"), numero);
    }
    return resultado;
}
