/*
 * Runs T-SQL with bound values on a connection found by name and turns the answer into Qt types.
 * The text and its values are first rewritten together, then executed, with one retry when a
 * missing table could be created. The typed readers go through the same path as Filas and differ
 * only in what they take from the result. Failures travel up as exceptions except in
 * IntentarFilas, which logs them and marks the framework's transaction as failed.
 */
#include "genew/datamodule/SentenciasSQL.h"

#include "components/RegistroConexiones.h"
#include "components/QZLDatabase.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/helpers/TextosSQL.h"
#include "genew/framework/TfGENEINIC.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Variant.h"

#include <QDateTime>
#include <QLoggingCategory>
#include <cmath>
#include <memory>

Q_LOGGING_CATEGORY(lcSentencias, "voskelt.sql")

namespace bd {

namespace {

// The connection a name stands for, as a query component finds it: the
// registered connection on that database, else one of its own on the
// company's server.
db::Connection& ConexionDe(const QString& Nombre, std::unique_ptr<db::Connection>& Propia)
{
    // Propia stays empty when a registered connection serves. Otherwise it owns the new one, and
    // the returned reference is good only while the caller keeps Propia alive.
    TRegistroConexiones& registro = RegistroConexiones();
    const QString base = registro.NombreBaseDatos(Nombre);
    // A "?name" skips the registered connections even if one is open on that database, so it gets
    // a connection of its own.
    if (!Nombre.startsWith(QLatin1Char('?')))
        for (TQZLDatabase* c : registro.Conexiones())
            if (c->DatabaseName() == base && c->Handle())
                return *c->Handle();
    if (!registro.Buscar(QStringLiteral("Database")))
        throw Exception(QStringLiteral("No hay conexión con la base de datos."));
    Propia = db::Connection::open(registro.CadenaConexionBaseDatos(base).toString());
    return *Propia;
}

// The statement as the text service would have run it written out: an empty
// text value goes in as '' so that its comparisons are widened to NULL like
// any written one.
void EscribirVacios(QString& Sentencia, QVariantList& Valores)
{
    bool hay = false;
    // A null QVariant is left bound as NULL. In Qt 6 a QVariant holding a null QString is not
    // itself null, so it counts as an empty text here.
    for (const QVariant& v : std::as_const(Valores))
        if (v.typeId() == QMetaType::QString && !v.isNull() && v.toString().isEmpty())
            hay = true;
    if (!hay)
        return;
    QString out;
    QVariantList quedan;
    qsizetype siguiente = 0;
    const QString& s = Sentencia;
    // Walks the text once, copying literals, bracketed names and comments whole so that a ? inside
    // them takes no value. With "A = ? AND B = '?' AND C = ?" and the values "" and 5, the result
    // is "A = '' AND B = '?' AND C = ?" with only 5 left to bind.
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        auto copiarHasta = [&](QStringView fin) {
            const qsizetype e = s.indexOf(fin, i + 1);
            const qsizetype hasta = e < 0 ? s.size() : e + fin.size();
            out += QStringView(s).mid(i, hasta - i);
            // Stops on the last copied character because the loop's own increment steps past it. A
            // doubled quote inside a literal works as the end of one literal and the start of the
            // next.
            i = hasta - 1;
        };
        if (c == u'\'' || c == u'"')
            copiarHasta(QStringView(&c, 1));
        else if (c == u'[')
            copiarHasta(u"]");
        else if (c == u'-' && i + 1 < s.size() && s[i + 1] == u'-')
            copiarHasta(u"\n");
        else if (c == u'/' && i + 1 < s.size() && s[i + 1] == u'*')
            copiarHasta(u"*/");
        else if (c == u'?' && siguiente < Valores.size()) {
            const QVariant& v = Valores[siguiente++];
            if (v.typeId() == QMetaType::QString && !v.isNull() && v.toString().isEmpty()) {
                out += QStringLiteral("''");
            } else {
                out += c;
                quedan << v;
            }
        } else {
            out += c;
        }
    }
    // Values without a matching ? are kept, so a wrong count still reaches the connection instead
    // of being hidden here.
    while (siguiente < Valores.size())
        quedan << Valores[siguiente++];
    Sentencia = out;
    Valores = quedan;
}

bool EsConsulta(const QString& Sentencia)
{
    const QString palabra = PrimeraPalabraSQL(Sentencia).toUpper();
    return palabra == QLatin1String("SELECT") || palabra == QLatin1String("WITH") ||
           palabra == QLatin1String("(SELECT");
}

QString Normalizada(QString Sentencia, QVariantList& Valores)
{
    // Must come before the normalising, which sees only the text: an empty value still bound as ?
    // would not be recognised as an empty comparison.
    EscribirVacios(Sentencia, Valores);
    QString sql = NormalizarVaciosSQL(Sentencia);
    // Limited to queries because in an UPDATE "SET Campo = NULL" is an assignment, and IS NULL
    // there would break the statement.
    if (EsConsulta(sql)) {
        sql = ReemplazarEnSentenciaSQL(sql, QStringLiteral("=NULL"), QStringLiteral(" IS NULL "));
        sql = ReemplazarEnSentenciaSQL(sql, QStringLiteral("= NULL"), QStringLiteral(" IS NULL "));
    }
    return sql;
}

}  // namespace

namespace {

// A normalised statement on a connection; a missing table is made from the
// structure files (while the program runs) and the statement run once more.
db::Result Correr(db::Connection& c, const QString& sql, const QVariantList& valores)
{
    try {
        return c.exec(sql, valores);
    } catch (const db::DbError& e) {
        // Other kinds of error, and a missing table before the service form exists, go straight to
        // the caller.
        if (e.kind() != db::DbError::MissingObject || !fGENEINIC)
            throw;
        bool creadas = false;
        // A creation that fails in any way leaves the statement's own error
        // to the caller.
        try {
            creadas = TModuloDatos::CreacionTablasSentenciaSQL(sql, c.database());
        } catch (const std::exception&) {
            creadas = false;
        }
        if (!creadas)
            throw;
    }
    // Outside the try on purpose: a second failure is raised as it is, so there is no endless
    // round of creating and retrying.
    return c.exec(sql, valores);
}

}  // namespace

db::Result Filas(const QString& Sentencia, const QVariantList& Valores, const QString& Conexion)
{
    QVariantList valores = Valores;
    const QString sql = Normalizada(Sentencia, valores);
    // Lives until the rows have been read. A connection opened just for this call closes on
    // return, so nothing tied to its session carries over to the next call.
    std::unique_ptr<db::Connection> propia;
    return Correr(ConexionDe(Conexion, propia), sql, valores);
}

db::Result Filas(db::Connection& Conexion, const QString& Sentencia, const QVariantList& Valores)
{
    QVariantList valores = Valores;
    const QString sql = Normalizada(Sentencia, valores);
    return Correr(Conexion, sql, valores);
}

qint64 Ejecutar(const QString& Sentencia, const QVariantList& Valores, const QString& Conexion)
{
    return Filas(Sentencia, Valores, Conexion).rowsAffected;
}

QVariant Valor(const QString& Sentencia, const QVariantList& Valores, const QString& Conexion)
{
    const db::Result r = Filas(Sentencia, Valores, Conexion);
    // No row and a null first column both come out as a null QVariant; use Existe when the two
    // must be told apart.
    return r.rows.isEmpty() || r.rows.first().isEmpty() ? QVariant() : r.rows.first().first();
}

double Numero(const QString& Sentencia, const QVariantList& Valores, const QString& Conexion)
{
    return NumeroDe(Valor(Sentencia, Valores, Conexion));
}

QString Texto(const QString& Sentencia, const QVariantList& Valores, const QString& Conexion)
{
    return TextoDe(Valor(Sentencia, Valores, Conexion));
}

TDateTime Fecha(const QString& Sentencia, const QVariantList& Valores, const QString& Conexion)
{
    return FechaDe(Valor(Sentencia, Valores, Conexion));
}

bool Existe(const QString& Sentencia, const QVariantList& Valores, const QString& Conexion)
{
    return !Filas(Sentencia, Valores, Conexion).rows.isEmpty();
}

std::optional<db::Result> IntentarFilas(const QString& Sentencia, const QVariantList& Valores, const QString& Conexion)
{
    try {
        return Filas(Sentencia, Valores, Conexion);
    } catch (const std::exception& e) {
        // Logs the statement as the caller wrote it, before normalising, with its ? marks in place
        // of the values.
        RegistrarFallo(Sentencia, e);
        if (fGENEINIC)
            fGENEINIC->MarcarTransaccionFallida();
        return std::nullopt;
    }
}

void RegistrarFallo(const QString& Sentencia, const std::exception& Error)
{
    RegistrarFallo(Sentencia, ExceptionMessage(Error));
}

void RegistrarFallo(const QString& Sentencia, const QString& Motivo)
{
    qCWarning(lcSentencias).noquote() << QStringLiteral("No es posible ejecutar la sentencia SQL. Motivo: ") + Motivo +
                                             QStringLiteral(" Sentencia SQL: ") + Sentencia;
}

double NumeroDe(const QVariant& Valor)
{
    if (Valor.isNull())
        return 0;
    bool ok = false;
    const double d = Valor.toDouble(&ok);
    // Conversion follows the C locale, so "12.5" reads as 12.5 but "12,5" as 0. The finite check
    // also turns "nan" and "inf" into 0.
    return ok && std::isfinite(d) ? d : 0;
}

// Rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3. A plain cast would turn 2.9999 into
// 2.
int EnteroDe(const QVariant& Valor) { return int(std::llround(NumeroDe(Valor))); }

QString TextoDe(const QVariant& Valor) { return Valor.isNull() ? QString() : Valor.toString(); }

TDateTime FechaDe(const QVariant& Valor)
{
    if (Valor.isNull())
        return TDateTime(0.0);
    if (Valor.typeId() == QMetaType::QDateTime)
        return TDateTime::fromQDateTime(Valor.toDateTime());
    // an aggregate of a date column can come back as the stored text
    if (Valor.typeId() == QMetaType::QString) {
        const QString t = Valor.toString();
        // fromString has to match the whole text, so each stored spelling needs its own format:
        // "2024-03-05" fails the first three and is read by the last as midnight.
        for (const char* f : {"yyyy-MM-dd HH:mm:ss.zzz", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-ddTHH:mm:ss", "yyyy-MM-dd"}) {
            const QDateTime d = QDateTime::fromString(t, QString::fromLatin1(f));
            if (d.isValid())
                return TDateTime::fromQDateTime(d);
        }
    }
    // Last resort for numbers and other spellings; what cannot be converted becomes the zero date
    // instead of an error.
    try {
        return VarToDateTime(Valor);
    } catch (const std::exception&) {
        return TDateTime(0.0);
    }
}

}  // namespace bd
