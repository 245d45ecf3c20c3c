/*
 * Reads a stored query from FILTRO, decides whether its text is a query or a process, runs it
 * accordingly and writes edited rows back to their table. A run prepares the statement and then
 * takes one of two paths: a query fills the client data set, a process is only executed. Saving is
 * separate from running: it compares the rows as read with the rows as they are now and turns the
 * differences into statements inside one transaction. Neither the run nor the save checks the
 * user's rights, so callers have to do that first.
 */
#include "genew/consultasusuario/ConsultaUsuario.h"

#include "components/QZLQuery.h"
#include "components/Transaccion.h"
#include "genew/datamodule/SentenciasSQL.h"
#include "genew/datamodule/TModuloDatos.h"
#include "platform/data/ClientDataSet.h"
#include "platform/db/Connection.h"

#include <QRegularExpression>
#include <unordered_map>

std::optional<TConsultaUsuario> LeerConsultaUsuario(const QString& Descripcion)
{
    const db::Result r = bd::Filas(
        QStringLiteral("SELECT Filtro, Instrucciones FROM FILTRO   WHERE NombreTabla = ?    AND Descripcion = ?"),
        {kNombreTablaConsultas, Descripcion});
    if (r.rows.empty())
        return std::nullopt;
    // Only line breaks at the end are cut, so "SELECT 1\r\n" becomes "SELECT 1"; a text of nothing
    // but line breaks counts as no query.
    QString sentencia = bd::TextoDe(r.rows[0].value(0));
    while (sentencia.endsWith(QLatin1Char('\n')) || sentencia.endsWith(QLatin1Char('\r')))
        sentencia.chop(1);
    if (sentencia.isEmpty())
        return std::nullopt;
    return TConsultaUsuario{sentencia, bd::TextoDe(r.rows[0].value(1))};
}

bool EsSentenciaConsulta(const QString& Sentencia)
{
    QString t = Sentencia;
    t.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    t = t.trimmed().toUpper();
    return t.startsWith(QLatin1String("SELECT")) || t.startsWith(QLatin1String("WITH"));
}

bool ConsultaUsuarioAutorizada(const QString& Descripcion, const QString& CodUsuario)
{
    // Without a data module nobody is authorised.
    return ModuloDatos && ModuloDatos->EsConsultaSQLAutorizada(Descripcion, CodUsuario);
}

bool ModificacionConsultasAutorizada(const QString& CodUsuario)
{
    return ModuloDatos
           && ModuloDatos->AccesoProgramaAutorizado(CodUsuario, QStringLiteral("Consultas SQL"), QStringLiteral("Silenciosa"));
}

QString EjecutarSentenciaUsuario(TQZLQuery& Query, TClientDataSet& Destino, const QString& Sentencia,
                                 const QList<TVariableInforme>& Variables, const QStringList& Valores)
{
    Destino.Close();
    PrepararConsultaInforme(Query, Sentencia, Variables, Valores);
    const bool consulta = EsSentenciaConsulta(Sentencia);
    // A query's text was typed by a user: whatever else it holds must not
    // change data. A process is run as its author stored it.
    Query.ReadOnlyRun = consulta;
    if (consulta)
        return EjecutarConsultaInforme(Query, Destino).isEmpty() ? QString() : kErrorConsultaSQL;
    // EjecutarQuery can fail by answering false or by throwing; both end as the same error text,
    // after the query is closed.
    bool ok = false;
    try {
        ok = TModuloDatos::EjecutarQuery(&Query, QString());
    } catch (const std::exception&) {
        ok = false;
    }
    Query.Close();
    return ok ? QString() : kErrorConsultaSQL;
}

namespace {

// The table name is joined into the SQL text, where a placeholder cannot stand, so only a plain or
// once-qualified name passes: ARTICULOS and dbo.ARTICULOS do, an empty name or one with spaces or
// quotes does not.
bool nombrePlano(const QString& Nombre)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*(\\.[A-Za-z_][A-Za-z0-9_]*)?$"));
    return re.match(Nombre).hasMatch();
}

// "C1 = ? AND C2 IS NULL ...": the row by every value it was read with.
QString dondeFila(const TRecordSet& Filas, size_t Fila, const QList<int>& Columnas, QVariantList& Valores)
{
    QStringList partes;
    for (int c : Columnas) {
        const QVariant v = Filas.rows.value(Fila, c);
        const QString& nombre = Filas.defs[c].Name;
        // In SQL "= NULL" matches no row, hence IS NULL, which adds no value: a row (7, NULL)
        // gives "A = ? AND B IS NULL" with just 7 in Valores.
        if (v.isNull()) {
            partes << nombre + QStringLiteral(" IS NULL");
        } else {
            partes << nombre + QStringLiteral(" = ?");
            Valores << v;
        }
    }
    return partes.join(QStringLiteral(" AND "));
}

}  // namespace

int GrabarCambiosConsulta(db::Connection& Conexion, const QString& Tabla, const TRecordSet& Original,
                          const TRecordSet& Actual)
{
    if (!nombrePlano(Tabla))
        throw std::runtime_error("No table to write the changes into: " + Tabla.toStdString());
    // The result's columns that are columns of the table, by name.
    const db::Result cat = Conexion.exec(QStringLiteral("SELECT * FROM ") + Tabla + QStringLiteral(" WHERE 1 = 0"));
    // Positions in Actual.defs that are used for Original as well, so both sets must have the same
    // columns in the same order.
    QList<int> columnas;
    for (int i = 0; i < Actual.defs.size(); ++i)
        for (const db::Column& c : cat.columns)
            if (c.name.compare(Actual.defs[i].Name, Qt::CaseInsensitive) == 0) {
                columnas << i;
                break;
            }
    if (columnas.isEmpty())
        throw std::runtime_error("The result holds no column of " + Tabla.toStdString());

    std::unordered_map<quint64, size_t> originales;
    for (size_t i = 0; i < Original.rows.size(); ++i)
        originales.emplace(Original.rows.id(i), i);

    // No row affected means that it was changed or is gone; several mean that its values do not
    // tell it from its duplicates. Either way the exception leaves before Commit.
    const auto unaFila = [&](const QString& sql, const QVariantList& valores) {
        if (Conexion.exec(sql, valores).rowsAffected != 1)
            throw TConflictoGrabacion(
                "¡No ha sido posible grabar los cambios! Otro usuario ha modificado o eliminado el registro mientras "
                "tanto. No se ha grabado ningún cambio.");
    };

    int escritas = 0;
    TTransaccion t(Conexion);
    std::unordered_map<quint64, bool> vistas;
    for (size_t i = 0; i < Actual.rows.size(); ++i) {
        const quint64 id = Actual.rows.id(i);
        vistas.emplace(id, true);
        const auto o = originales.find(id);
        if (o == originales.end()) {
            QStringList nombres, marcas;
            QVariantList valores;
            for (int c : columnas) {
                nombres << Actual.defs[c].Name;
                marcas << QStringLiteral("?");
                valores << Actual.rows.value(i, c);
            }
            unaFila(QStringLiteral("INSERT INTO ") + Tabla + QStringLiteral(" (") + nombres.join(QStringLiteral(", "))
                        + QStringLiteral(") VALUES (") + marcas.join(QStringLiteral(", ")) + QLatin1Char(')'),
                    valores);
            ++escritas;
            continue;
        }
        QStringList cambios;
        QVariantList valores;
        for (int c : columnas) {
            const QVariant nuevo = Actual.rows.value(i, c);
            const QVariant antes = Original.rows.value(o->second, c);
            // Nullness is compared apart from the value, so going from NULL to an empty text
            // counts as a change.
            if (nuevo.isNull() == antes.isNull() && (nuevo.isNull() || nuevo == antes))
                continue;
            cambios << Actual.defs[c].Name + QStringLiteral(" = ?");
            valores << nuevo;
        }
        if (cambios.isEmpty())
            continue;
        // dondeFila appends its values after the new ones, in the order of the placeholders: A
        // changed from 5 to 6 gives "SET A = ? WHERE A = ?" with 6, 5.
        const QString donde = dondeFila(Original, o->second, columnas, valores);
        unaFila(QStringLiteral("UPDATE ") + Tabla + QStringLiteral(" SET ") + cambios.join(QStringLiteral(", "))
                    + QStringLiteral(" WHERE ") + donde,
                valores);
        ++escritas;
    }
    // Original rows whose identity did not turn up among the current ones were deleted. This needs
    // vistas complete, so it follows the first loop.
    for (size_t i = 0; i < Original.rows.size(); ++i) {
        if (vistas.count(Original.rows.id(i)))
            continue;
        QVariantList valores;
        const QString donde = dondeFila(Original, i, columnas, valores);
        unaFila(QStringLiteral("DELETE FROM ") + Tabla + QStringLiteral(" WHERE ") + donde, valores);
        ++escritas;
    }
    // A failed commit throws, so that the caller does not take the changes as saved.
    if (!t.Commit())
        throw std::runtime_error("The changes could not be kept: the transaction failed");
    return escritas;
}
