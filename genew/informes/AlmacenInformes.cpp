/*
 * Keeps the custom reports as FILTRO rows, where the fixed table name kNombreTablaInformes and the
 * report's name in Descripcion identify a row. Values travel as bound parameters, so a quote in a
 * report name does not disturb the statements. The writing functions catch database exceptions,
 * show the reason as a warning and answer false, while the plain reading ones let them through.
 * Export reads the stored row and writes it in the transfer format of DefinicionInforme.
 */
#include "genew/informes/AlmacenInformes.h"

#include "components/Transaccion.h"
#include "genew/datamodule/SentenciasSQL.h"
#include "genew/framework/Mensajes.h"

#include <QFile>
#include <QSaveFile>

namespace {

const QString kNoGrabado = QStringLiteral("¡No ha sido posible grabar el registro!. Motivo: ");

}  // namespace

std::optional<TFilaInforme> LeerFilaInforme(const QString& Nombre)
{
    const db::Result r = bd::Filas(QStringLiteral("SELECT Filtro, Instrucciones FROM FILTRO   WHERE NombreTabla = ?    AND Descripcion = ?"),
                                   {kNombreTablaInformes, Nombre});
    if (r.rows.empty())
        return std::nullopt;
    return TFilaInforme{bd::TextoDe(r.rows[0].value(0)), bd::TextoDe(r.rows[0].value(1))};
}

bool ExisteInforme(const QString& Nombre)
{
    return bd::Existe(QStringLiteral("SELECT Descripcion FROM FILTRO   WHERE NombreTabla = ?    AND Descripcion = ?"),
                      {kNombreTablaInformes, Nombre});
}

// Reads the stored descriptions of the table first and then asks the general database which of
// them has Caption as its translation. Any failure along the way gives Caption back.
QString DescripcionOriginalFiltro(const QString& NombreTabla, const QString& Caption)
{
    try {
        const db::Result r = bd::Filas(QStringLiteral("SELECT Descripcion FROM FILTRO   WHERE NombreTabla = ?"), {NombreTabla});
        // Caption comes first because its placeholder precedes the IN list. Three stored
        // descriptions give "IN (?,?,?)" and four values; marks and values must grow together.
        QVariantList valores = {Caption};
        QStringList marcas;
        for (int i = 0; i < r.rows.size(); ++i) {
            valores << bd::TextoDe(r.rows[i].value(0));
            marcas << QStringLiteral("?");
        }
        // Without stored rows the list would be "IN ()", which is not valid SQL.
        if (marcas.isEmpty())
            return Caption;
        const QString original = bd::Texto(QStringLiteral("SELECT TOP 1 ClaveTexto FROM TXIDIOMA   WHERE Texto = ?    AND ClaveTexto IN (")
                                               + marcas.join(QLatin1Char(',')) + QLatin1Char(')'),
                                           valores, QStringLiteral("DatabaseGeneral"));
        return original.isEmpty() ? Caption : original;
    } catch (const std::exception&) {
        return Caption;
    }
}

QString PrimerInforme()
{
    return bd::Texto(QStringLiteral("SELECT MIN(Descripcion) FROM FILTRO   WHERE NombreTabla = ?"), {kNombreTablaInformes});
}

// The largest name below Nombre is its direct predecessor in the database's own text order, so
// Nombre itself need not exist.
QString InformeAnterior(const QString& Nombre)
{
    return bd::Texto(QStringLiteral("SELECT MAX(Descripcion) FROM FILTRO   WHERE NombreTabla = ?    AND Descripcion < ?"),
                     {kNombreTablaInformes, Nombre});
}

bool GrabarFilaInforme(const QString& Nombre, const QString& Filtro, const QString& Instrucciones)
{
    try {
        TTransaccion t;
        // The delete comes first so that one path serves both new and existing reports; for a new
        // name it simply matches no row.
        bd::Ejecutar(QStringLiteral("DELETE FROM FILTRO   WHERE NombreTabla = ?    AND Descripcion = ?"),
                     {kNombreTablaInformes, Nombre});
        bd::Ejecutar(QStringLiteral("INSERT INTO FILTRO (NombreTabla, Descripcion, Filtro, Instrucciones) VALUES (?, ?, ?, ?)"),
                     {kNombreTablaInformes, Nombre, Filtro, Instrucciones});
        // A commit that answers false is warned about like an exception, so a false result here
        // comes with a message.
        if (t.Commit())
            return true;
        MensajeAdvertencia(kNoGrabado + QStringLiteral("la transacción no se ha completado"));
    } catch (const std::exception& e) {
        MensajeAdvertencia(kNoGrabado + QString::fromUtf8(e.what()));
    }
    return false;
}

bool BorrarFilaInforme(const QString& Nombre)
{
    try {
        bd::Ejecutar(QStringLiteral("DELETE FROM FILTRO   WHERE NombreTabla = ?    AND Descripcion = ?"),
                     {kNombreTablaInformes, Nombre});
        return true;
    } catch (const std::exception& e) {
        MensajeAdvertencia(QString::fromUtf8(e.what()));
        return false;
    }
}

// Unlike GrabarFilaInforme this deletes nothing first, so an existing report is not replaced. The
// row is stored under Nombre, not under the description carried in the file.
bool ImportarInforme(const TInformeTransferido& Informe, const QString& Nombre)
{
    try {
        bd::Ejecutar(QStringLiteral("INSERT INTO FILTRO (NombreTabla, Descripcion, Filtro, Instrucciones) VALUES (?, ?, ?, ?)"),
                     {kNombreTablaInformes, Nombre, Informe.Filtro, Informe.Instrucciones});
        return true;
    } catch (const std::exception& e) {
        MensajeAdvertencia(kNoGrabado + QString::fromUtf8(e.what()));
        return false;
    }
}

bool ExportarInforme(const QString& Nombre, const QString& Archivo)
{
    const std::optional<TFilaInforme> fila = LeerFilaInforme(Nombre);
    // A missing report answers false without a warning, unlike a file that cannot be written.
    if (!fila)
        return false;
    // QSaveFile writes to a temporary file and replaces the target at commit, so a failed export
    // leaves an earlier file of that name as it was.
    QSaveFile f(Archivo);
    if (!f.open(QIODevice::WriteOnly) || f.write(TextoTransferencia(Nombre, fila->Filtro, fila->Instrucciones)) < 0
        || !f.commit()) {
        MensajeAdvertencia(QStringLiteral("¡No ha sido posible crear el archivo ") + Archivo + QStringLiteral("!"));
        return false;
    }
    return true;
}
