/*
 * Runs one SQL text under the user's permissions and returns the rows as text, or a sentence
 * saying why it could not. The names in the tokenized statement are checked first, then the same
 * permissions go to Connection::execLimited as limits, and the result's columns are filtered once
 * more before the rows are written. Refusals and failures come back as text beginning with
 * "Error", and RespuestaSinDatosIA relies on that prefix.
 */
#include "genew/ai/ConsultaIA.h"

#include "platform/core/Exceptions.h"
#include "platform/db/Connection.h"
#include "platform/db/ReadLimits.h"
#include "platform/db/SqlTokenizer.h"
#include "platform/db/SqlTranslator.h"

#include <QLocale>
#include <QStringList>

namespace {

// Column values that must never reach the service, whatever the user's rights.
bool EsSecreto(const QString& nombre)
{
    return nombre.compare(QLatin1String("CfgIAG"), Qt::CaseInsensitive) == 0 ||
           nombre.compare(QLatin1String("CfgCorreoElectronico"), Qt::CaseInsensitive) == 0;
}

// Quoted tokens count as names too, so Motivo puts them through the same checks as bare words.
bool EsNombre(const db::SqlToken& t) { return t.is(db::SqlToken::Word) || t.is(db::SqlToken::Quoted); }

// The reason the statement may not run, or empty.
QString Motivo(const std::vector<db::SqlToken>& tokens, const PermisosConsultaIA& p)
{
    for (size_t i = 0; i < tokens.size(); ++i) {
        const db::SqlToken& t = tokens[i];
        if (t.is(db::SqlToken::Word))
            for (const char* palabra : {"EXEC", "EXECUTE", "SP_EXECUTESQL", "OPENROWSET", "OPENQUERY", "OPENDATASOURCE"})
                if (t.isWord(palabra))
                    return QStringLiteral("no se admite %1").arg(t.text);
        if (!EsNombre(t))
            continue;
        // A name followed by two dots (db.schema.table, db..table) names a database.
        const bool punto1 = i + 1 < tokens.size() && tokens[i + 1].is(db::SqlToken::Dot);
        const bool antesPunto = i > 0 && tokens[i - 1].is(db::SqlToken::Dot);
        // Only the first part of a dotted name can be the database. In X.dbo.T, j steps over dbo
        // and finds the second dot, so X is compared; in dbo.T there is no second dot and nothing
        // is compared.
        if (!antesPunto && punto1) {
            size_t j = i + 2;
            if (j < tokens.size() && EsNombre(tokens[j]))
                ++j;
            if (j < tokens.size() && tokens[j].is(db::SqlToken::Dot) &&
                t.text.compare(p.BaseDatos, Qt::CaseInsensitive) != 0)
                return QStringLiteral("la base de datos %1 no es la de la empresa").arg(t.text);
        }
        // A token alone does not tell whether it is a field, a table or an alias, so each name is
        // asked about in both roles.
        if (EsSecreto(t.text) || (p.CampoOculto && p.CampoOculto(t.text)))
            return QStringLiteral("el campo %1 no es accesible").arg(t.text);
        if (p.TablaAccesible && !p.TablaAccesible(t.text))
            return QStringLiteral("la tabla %1 no es accesible").arg(t.text);
    }
    return {};
}

// What the user is told of a statement that reads what it may not.
QString Denegacion(const db::ReadDenied& e)
{
    switch (e.reason()) {
    case db::ReadDenied::Database: return QStringLiteral("la base de datos %1 no es la de la empresa").arg(e.name());
    case db::ReadDenied::Table: return QStringLiteral("la tabla %1 no es accesible").arg(e.name());
    case db::ReadDenied::View: return QStringLiteral("la vista %1 no es accesible").arg(e.name());
    case db::ReadDenied::Column: return QStringLiteral("el campo %1 no es accesible").arg(e.name());
    case db::ReadDenied::Function: return QStringLiteral("no se admite la función %1").arg(e.name());
    case db::ReadDenied::Statement: break;
    }
    return QStringLiteral("no se admite %1").arg(e.name());
}

// A time bound as the user reads it: seconds, with a decimal comma when needed.
QString Segundos(std::chrono::milliseconds t)
{
    // 1500 ms reads "1,5 segundos" and 30000 ms "30 segundos"; exactly 1000 ms takes the singular.
    return QLocale(QLocale::Spanish, QLocale::Spain).toString(double(t.count()) / 1000.0, 'g', 6) +
           (t.count() == 1000 ? QStringLiteral(" segundo") : QStringLiteral(" segundos"));
}

}  // namespace

QString EjecutarConsultaIA(db::Connection& Con, const QString& Sql, const PermisosConsultaIA& Permisos, QString* Aviso)
{
    // Cleared before anything can fail, so a string the caller reuses does not keep the notice of
    // an earlier query.
    if (Aviso)
        Aviso->clear();
    try {
        const QString motivo = Motivo(db::TokenizeSql(Sql), Permisos);
        if (!motivo.isEmpty())
            return QStringLiteral("Error: ") + motivo + QLatin1Char('.');
        // The database reads only what the user may: the names above are
        // only the first, plainer refusal.
        db::ReadLimits limites;
        limites.database = Permisos.BaseDatos;
        if (Permisos.TablaAccesible)
            limites.table = Permisos.TablaAccesible;
        // Returning true lets the column be read. Permisos is captured by reference, so the limits
        // must not be used after this call ends.
        limites.column = [&Permisos](const QString&, const QString& campo) {
            return !EsSecreto(campo) && !(Permisos.CampoOculto && Permisos.CampoOculto(campo));
        };
        limites.time = Permisos.TiempoMaximo;
        limites.rows = Permisos.FilasMaximas;
        const db::Result r = Con.execLimited(Sql, limites);
        if (r.cut && Aviso)
            *Aviso = QStringLiteral("La consulta devolvía más de %1 filas: solo se han tomado las %1 primeras.")
                         .arg(Permisos.FilasMaximas);
        QList<int> columnas;
        QStringList nombres;
        for (int c = 0; c < r.columns.size(); ++c) {
            const QString nombre = r.columns[c].name;
            if (EsSecreto(nombre) || (Permisos.CampoOculto && Permisos.CampoOculto(nombre)))
                continue;
            columnas << c;
            nombres << nombre;
        }
        // The header line is not returned by itself: without rows or visible columns the text is
        // empty, which RespuestaSinDatosIA reports as no data.
        if (r.rows.size() == 0 || columnas.isEmpty())
            return {};
        QStringList lineas{nombres.join(QLatin1Char('|'))};
        for (int f = 0; f < r.rows.size(); ++f) {
            QStringList valores;
            // CR/LF separates the rows of the returned text, so a CR/LF inside a value becomes a
            // blank.
            for (int c : std::as_const(columnas))
                valores << r.value(f, r.columns[c].name).toString().replace(QLatin1String("\r\n"), QLatin1String(" "));
            lineas << valores.join(QLatin1Char('|'));
        }
        return lineas.join(QLatin1String("\r\n"));
    } catch (const db::ReadDenied& e) {
        return QStringLiteral("Error: ") + Denegacion(e) + QLatin1Char('.');
    } catch (const db::ReadStopped& e) {
        return QStringLiteral("Error: la consulta se ha detenido porque tardaba más de %1.").arg(Segundos(e.time()));
    } catch (const std::exception& e) {
        // An exception that is not a DbError gives null here and is reported by its own message.
        const auto* error = dynamic_cast<const db::DbError*>(&e);
        if (error && error->serverText() == db::kNestedTooDeeplyText)
            return QStringLiteral("Error: la sentencia está anidada a demasiada profundidad.");
        return QStringLiteral("Error: ") + ExceptionMessage(e);
    }
}

QString RespuestaSinDatosIA(const QString& Resultado)
{
    if (Resultado.isEmpty())
        return QStringLiteral("No existen datos para su consulta. Pruebe a reformular la pregunta.");
    // This prefix has to stay in step with the texts EjecutarConsultaIA returns when it fails.
    if (Resultado.startsWith(QLatin1String("Error")))
        return QStringLiteral("Se ha producido un error al extraer los datos: ") + Resultado;
    return {};
}
