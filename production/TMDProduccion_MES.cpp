// The export of a manufacturing order to the MES: its article and
// components as manufacturing references, the order, and its operations as
// manufacturing phases, each row sent through the web-services module and
// logged in LOGMES.
#include "genew/datamodule/SentenciasSQL.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/helpers/Textos.h"
#include "genew/helpers/Valores.h"
#include "genew/framework/Mensajes.h"
#include "genew/records/GruposAnalisis.h"
#include "platform/core/Numbers.h"
#include "production/ProduccionSQL.h"
#include "production/TMDProduccion.h"
#include "production/TMDServiciosWeb.h"

#include <QDateTime>
#include <cmath>

using namespace produccion;

namespace {

const QString kBaseMES = QStringLiteral("Database");

// A value as the MES receives it: numbers as the program writes them, texts
// whole (a "|" or a line break in a description is part of it).
QString TextoMES(const QVariant& v)
{
    if (v.isNull())
        return QString();
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return FloatToStr(v.toDouble());
    default:
        return v.toString();
    }
}

// The log row of one row sent; the answer is a value of its own, whatever it holds.
void RegistrarEnvio(const QString& Tipo, const QString& Id, const QString& Respuesta)
{
    const int numero = ModuloDatos ? ModuloDatos->ContadorLinea(QStringLiteral("LOGMES"), 1)
                                   : LeerEntero(Valor(QStringLiteral("SELECT MAX(Id) FROM LOGMES"))) + 1;
    const TDateTime ahora = TDateTime::fromQDateTime(QDateTime::currentDateTime());
    QString campos = QStringLiteral("Id, TipoRegistro, IdRegistro, Situacion, Fecha, Hora");
    QString valores = Entero(numero) + QStringLiteral(", ?, ?, ") +
                      ValorASQL(Respuesta.isEmpty() ? QStringLiteral("Correcta") : QStringLiteral("Incorrecta")) +
                      QStringLiteral(", ") + Fecha(DiaDe(ahora)) + QStringLiteral(", ") + Fecha(ahora);
    QVariantList enlazados{Tipo, Id};
    // An accepted row leaves its answer out, as an empty value is.
    if (!Respuesta.isEmpty()) {
        campos += QStringLiteral(", Respuesta");
        valores += QStringLiteral(", ?");
        enlazados << Respuesta;
    }
    Ejecutar(QStringLiteral("INSERT INTO LOGMES (") + campos + QStringLiteral(") VALUES (") + valores +
                 QStringLiteral(")"),
             enlazados);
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

    // A statement that fails raises: an order read as missing because its
    // read failed would be told to the user as an order that does not exist.
    const db::Result orden = bd::Filas(
        QStringLiteral("SELECT O.Descripcion, O.CodigoArticulo, A.Descripcion, O.Cantidad FROM ORDEN O JOIN "
                       "ARTICULO A ON O.CodigoArticulo = A.Codigo WHERE Numero = ") +
            Entero(NumeroOrden),
        {}, kBaseMES);
    if (orden.rows.isEmpty()) {
        const QString aviso = QStringLiteral("¡No existe la Orden de Fabricación ") + QString::number(NumeroOrden) +
                              QStringLiteral("!");
        MensajeAdvertencia(aviso);
        return aviso;
    }
    const auto O = orden.rows.first();
    const QString descripcionOrden = TextoMES(O.at(0)), articulo = TextoMES(O.at(1)),
                  descripcionArticulo = TextoMES(O.at(2)), cantidad = TextoMES(O.at(3));
    const QString numero = QString::number(NumeroOrden);

    QString resultado;
    auto enviar = [&](const QString& tabla, const QStringList& columnas, const QString& tipo, const QString& id) {
        servicios.GuardarFilaTablaMES(cfg, tabla, resultado, columnas);
        RegistrarEnvio(tipo, id, resultado);
    };
    auto linea = [](const char* nombre, const QString& valor) { return QString::fromLatin1(nombre) + '=' + valor; };

    enviar(QStringLiteral("ManufacturingReference"),
           {linea("manufacturingReference", articulo), linea("manufacturingReferenceName", descripcionArticulo),
            linea("recordState", QStringLiteral("OP"))},
           QStringLiteral("Articulo"), articulo);

    const db::Result componentes =
        bd::Filas(QStringLiteral("SELECT CodigoComponente, Descripcion FROM CORDEN WHERE NumeroOrden = ") + numero, {},
                  kBaseMES);
    for (const auto& C : componentes.rows) {
        const QString codigo = TextoMES(C.at(0));
        enviar(QStringLiteral("ManufacturingReference"),
               {linea("manufacturingReference", codigo), linea("manufacturingReferenceName", TextoMES(C.at(1))),
                linea("recordState", QStringLiteral("OP"))},
               QStringLiteral("Articulo"), codigo);
    }

    enviar(QStringLiteral("ManufacturingOrder"),
           {linea("manufacturingOrder", numero), linea("manufacturingOrderName", descripcionArticulo),
            linea("manufacturingOrderDescription", descripcionOrden), linea("manufacturingReference", articulo),
            linea("standardProdDuration", QStringLiteral("0")), linea("plannedQuantity", cantidad),
            linea("manufacturingState", QStringLiteral("Abierta")), linea("recordState", QStringLiteral("OP"))},
           QStringLiteral("Orden"), numero);

    // Only a whole number selects an operation: the setting is text that
    // would otherwise become part of the statement.
    QString sql = QStringLiteral("SELECT Descripcion, TiempoEjecucionPrev, CodigoProceso, NumeroSecuencia FROM OORDEN "
                                 "WHERE NumeroOrden = ") +
                  numero;
    if (!secuencia.isEmpty()) {
        bool ok = false;
        const int s = secuencia.toInt(&ok);
        if (!ok)
            return resultado;
        sql += QStringLiteral(" AND NumeroSecuencia = ") + Entero(s);
    }
    const QString categoria = gruposanalisis::CategoriaGrupoPorDefecto(QStringLiteral("Proceso"));
    const db::Result fases = bd::Filas(sql, {}, kBaseMES);
    for (const auto& P : fases.rows) {
        const db::Result grupos =
            bd::Filas(QStringLiteral("SELECT Codigo FROM GRANALIS WHERE CategoriaGrupo = ? AND Codigo = (SELECT "
                                     "GrupoAnalisis FROM GRANTAB WHERE NombreTabla = 'PROCESO' AND ClaveTabla = ?)"),
                      {categoria, bd::TextoDe(P.at(2))}, kBaseMES);
        const QString grupo = grupos.rows.isEmpty() ? QString() : TextoMES(grupos.rows.first().at(0));
        // A planned time of 0 or none has no rate to give: its duration is 0.
        const double tiempo = bd::NumeroDe(P.at(1));
        const double d = tiempo != 0 ? std::trunc(3600.0 / tiempo) : 0.0;
        const QString duracion = QString::number(qint64(std::isfinite(d) ? d : 0.0));
        enviar(QStringLiteral("ManufacturingPhase"),
               {linea("manufacturingOrder", numero), linea("manufacturingPhase", TextoMES(P.at(3))),
                linea("manufacturingPhaseName", descripcionArticulo),
                linea("manufacturingPhaseDescription", TextoMES(P.at(0))), linea("workplaceGroup", grupo),
                linea("standardProdDuration", duracion), linea("standardProdRate", TextoMES(P.at(1))),
                linea("plannedQuantity", cantidad), linea("manufacturingState", QStringLiteral("Abierta")),
                linea("recordState", QStringLiteral("OP"))},
               QStringLiteral("Operaciones"), numero);
    }
    return resultado;
}
