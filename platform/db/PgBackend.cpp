// The PostgreSQL backend: every database of the program is a schema of one
// PostgreSQL database; statements run through libpq.
//
// Round trips are what a server backend costs, so a statement is one trip:
// parameterised statements are prepared once per connection (keyed by their
// text and the types of their values) and then only executed, and inside a
// transaction the savepoint that lets a failing statement undo only itself,
// the statement and the release of the savepoint go together in libpq's
// pipeline mode. A result a caller reads through to its end (a dataset's
// rows, a whole Result) comes one row at a time as the server sends it
// (libpq's single-row mode), so a million rows are never held twice; one read
// by a Cursor the program keeps open is read whole (a half-read result would
// block the next statement). Values are turned into the program's as they
// are asked for.
#include "platform/db/LockWait.h"
#include "platform/db/PgDumpScript.h"
#include "platform/db/Physical.h"
#include "platform/db/ReadLimits.h"
#include "platform/db/SqlCatalog.h"
#include "platform/db/SqlTree.h"
#include "platform/db/SqlValues.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QtEndian>
#include <QFileInfo>
#include <QHostInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryFile>
#include <algorithm>
#include <cctype>
#include <deque>
#include <exception>
#include <libpq-fe.h>
#include <utility>
#include <vector>

namespace db {

extern const int kPgBootstrapVersion;
extern const char* const kPgBootstrap;

namespace {

// A text literal whatever the server's standard_conforming_strings.
QString escapedLiteral(const QString& text)
{
    QString t = text;
    t.replace(u'\\', QLatin1String("\\\\"));
    t.replace(u'\'', QLatin1String("''"));
    return QLatin1String("E'") + t + QLatin1Char('\'');
}

// Run last in a restore's transaction: fails, and so undoes the restore,
// when the database restored lacks a table or a view of the backup. It
// reads the database's name (quoted), the tables and the views from the
// setting vk.restored.
constexpr const char* kRestoredTablesCheck = R"(DO $vkcheck$
DECLARE
    expected json := pg_catalog.current_setting('vk.restored')::json;
    missing text;
BEGIN
    SELECT pg_catalog.string_agg(pg_catalog.quote_ident(o.name), ', ') INTO missing
      FROM (SELECT t AS name, ARRAY['r', 'p']::"char"[] AS kinds
              FROM pg_catalog.json_array_elements_text(expected -> 'tables') AS t
            UNION ALL
            SELECT v, ARRAY['v', 'm']::"char"[]
              FROM pg_catalog.json_array_elements_text(expected -> 'views') AS v) AS o
     WHERE NOT EXISTS (SELECT FROM pg_catalog.pg_class c
                        WHERE c.relnamespace = pg_catalog.to_regnamespace(expected ->> 'database')
                          AND c.relname = o.name AND c.relkind = ANY (o.kinds));
    IF missing IS NOT NULL THEN
        RAISE EXCEPTION 'the restored database % lacks tables or views of the backup: %', expected ->> 'database', missing;
    END IF;
END
$vkcheck$)";

// Type OIDs of the server's catalogue (pg_type) the layer reads or binds.
enum : Oid {
    kBool = 16, kBytea = 17, kInt8 = 20, kInt2 = 21, kInt4 = 23, kOid = 26, kFloat4 = 700, kFloat8 = 701,
    kDate = 1082, kTime = 1083, kTimestamp = 1114, kTimestampTz = 1184, kNumeric = 1700
};

// The value family of a result column, as the program's values are typed.
enum class Family : char { Text, Int, BigInt, Double, Bool, Date, Time, DateTime, Binary };

Family familyOf(Oid t)
{
    switch (t) {
    case kBool: return Family::Bool;
    case kInt8: return Family::BigInt;
    case kInt2:
    case kInt4:
    case kOid: return Family::Int;
    case kFloat4:
    case kFloat8:
    case kNumeric: return Family::Double;
    case kDate: return Family::Date;
    case kTime: return Family::Time;
    case kTimestamp:
    case kTimestampTz: return Family::DateTime;
    case kBytea: return Family::Binary;
    default: return Family::Text;
    }
}

QMetaType metaTypeOf(Family f)
{
    switch (f) {
    case Family::Int: return QMetaType(QMetaType::Int);
    case Family::BigInt: return QMetaType(QMetaType::LongLong);
    case Family::Double: return QMetaType(QMetaType::Double);
    case Family::Bool: return QMetaType(QMetaType::Bool);
    case Family::Date: return QMetaType(QMetaType::QDate);
    case Family::Time: return QMetaType(QMetaType::QTime);
    case Family::DateTime: return QMetaType(QMetaType::QDateTime);
    case Family::Binary: return QMetaType(QMetaType::QByteArray);
    case Family::Text: break;
    }
    return QMetaType(QMetaType::QString);
}

QString typeNameOf(Family f)
{
    switch (f) {
    case Family::Int: return QStringLiteral("int");
    case Family::BigInt: return QStringLiteral("bigint");
    case Family::Double: return QStringLiteral("float");
    case Family::DateTime:
    case Family::Date: return QStringLiteral("datetime");
    case Family::Binary: return QStringLiteral("image");
    case Family::Bool: return QStringLiteral("bit");
    default: return QStringLiteral("varchar");
    }
}

// A value of the server's text output.
QVariant valueOf(Family f, const char* text, int length)
{
    switch (f) {
    case Family::Int: return QVariant(int(std::strtol(text, nullptr, 10)));
    case Family::BigInt: return QVariant(qlonglong(std::strtoll(text, nullptr, 10)));
    case Family::Double: {
        bool ok = false;
        const double d = QByteArray::fromRawData(text, length).toDouble(&ok);
        if (ok)
            return d;
        if (qstrcmp(text, "NaN") == 0)
            return qQNaN();
        return text[0] == '-' ? -qInf() : qInf();
    }
    case Family::Bool: return QVariant(text[0] == 't');
    case Family::Date: return QDate::fromString(QLatin1String(text, length), Qt::ISODate);
    case Family::Time: return QTime::fromString(QLatin1String(text, length), Qt::ISODateWithMs);
    case Family::DateTime: {
        const QString s = QString::fromLatin1(text, length);
        if (auto dt = ParseCanonicalDateTime(s))
            return *dt;
        return s;
    }
    case Family::Binary: {
        size_t n = 0;
        unsigned char* b = PQunescapeBytea(reinterpret_cast<const unsigned char*>(text), &n);
        QByteArray out(reinterpret_cast<const char*>(b), qsizetype(n));
        PQfreemem(b);
        return out;
    }
    case Family::Text: break;
    }
    return QString::fromUtf8(text, length);
}

// The backend error of a failed result (or of the connection when there is none).
struct PgError {
    QString code;     // SQLSTATE
    QString message;  // the server's whole message
    bool connectionLost = false;
};

PgError errorOf(PGconn* conn, const PGresult* r)
{
    PgError e;
    if (r) {
        e.code = QString::fromLatin1(PQresultErrorField(r, PG_DIAG_SQLSTATE));
        e.message = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
    }
    if (e.message.isEmpty())
        e.message = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
    e.connectionLost = PQstatus(conn) == CONNECTION_BAD;
    return e;
}

[[noreturn]] void throwPg(const PgError& e, const QStringList& written)
{
    const QString& code = e.code;
    const QString& msg = e.message;
    if (code == u"42P01") {
        const QString name = msg.section(u'"', 1, 1);
        ThrowMissingObject(name.section(u'.', -1), written, msg);
    }
    if (code == u"23505") {
        const QString constraint = msg.section(u'"', 1, 1);
        QString table = constraint.section(u'_', 0, 0).toUpper();
        for (const QString& w : written)
            if (constraint.startsWith(w.section(u'.', -1).toLower() + u'_')) {
                table = w.section(u'.', -1);
                break;
            }
        ThrowDuplicateKey(table, constraint.endsWith(u"_clave1") ? table + QStringLiteral("_Clave1") : constraint, msg);
    }
    if (code == u"28P01" || code == u"28000")
        throw DbError(DbError::LoginFailed, QStringLiteral("Login failed for user."), msg);
    // lock_timeout ran out: the wait the program bounds (LockWait.h)
    if (code == u"55P03")
        throw DbError::lockWaitRanOut(QStringLiteral("Lock request time out period exceeded. A deadlock was detected: "
                                                     "the data is locked by another session."),
                                      msg);
    if (code == u"40P01" || code == u"40001")
        throw DbError(DbError::LockConflict,
                      QStringLiteral("Transaction was deadlocked on lock resources with another process. A deadlock was "
                                     "detected."),
                      msg);
    if (code == u"42601")
        throw DbError(DbError::Syntax, QStringLiteral("Incorrect syntax near '%1'.").arg(msg.section(u'"', 1, 1)), msg);
    if (code == u"42703")
        throw DbError(DbError::Other, QStringLiteral("El nombre de columna '%1' no es válido.").arg(msg.section(u'"', 1, 1)),
                      msg);
    // What SQL Server would run: an unknown function or operator, operands
    // the server will not combine.
    static const char16_t* const incompatible[] = {u"42883", u"42725", u"42804", u"42846", u"42P18", u"42P08"};
    for (const char16_t* c : incompatible)
        if (code == QStringView(c))
            throw DbError(DbError::Incompatible, msg, QString());
    // A literal the server will not convert where SQL Server would: an empty
    // text as a number (SQL Server reads 0), a date in a day order the
    // server was not told about. Text that is no number or no date at all
    // is refused by SQL Server too.
    if (code == u"22P02" || code == u"22007" || code == u"22008") {
        const QString first = msg.section(u'\n', 0, 0);
        const qsizetype open = first.indexOf(QStringLiteral(": \""));
        const QString value = open < 0 ? QString() : first.mid(open + 3).section(u'"', 0, -2);
        const bool converts =
            code == u"22P02" ? open >= 0 && value.trimmed().isEmpty()
                             : IsSqlDateTime(value, SqlDateOrder::DMY) || IsSqlDateTime(value, SqlDateOrder::MDY) ||
                                   IsSqlDateTime(value, SqlDateOrder::YMD);
        if (converts)
            throw DbError(DbError::Incompatible, msg, QString());
    }
    if (code == u"3F000")
        throw DbError(DbError::DatabaseNotFound, QStringLiteral("Cannot open database. The login failed."), msg);
    if (code.startsWith(u"08") || e.connectionLost)
        throw DbError(DbError::CannotConnect,
                      QStringLiteral("[DBNETLIB][ConnectionOpen (Connect()).]SQL Server does not exist or access denied."),
                      msg);
    throw DbError(DbError::Other, msg, QString());
}

// A statement's text for the server: ? markers become $1, $2 ... (outside
// quotes and comments), and whether it holds more than one statement (those
// go by the simple protocol, which takes no parameters).
struct ServerText {
    QByteArray sql;
    bool several = false;
};

ServerText serverText(const QString& sql)
{
    ServerText out;
    // Everything but the ? outside quotes and comments goes as written: the
    // text is copied in runs between them.
    QString s;
    qsizetype copied = 0;
    int n = 0;
    bool ended = false;  // a ; at the top level was seen
    const qsizetype len = sql.size();
    const QChar* q = sql.constData();
    auto skipUntil = [&](qsizetype& i, QChar close) {
        for (++i; i < len && q[i] != close; ++i) {
        }
    };
    for (qsizetype i = 0; i < len; ++i) {
        const QChar c = q[i];
        if (ended && !c.isSpace())
            out.several = true;
        if (c == u'\'' || c == u'"') {
            skipUntil(i, c);  // a doubled quote closes and reopens: the same text
        } else if (c == u'-' && i + 1 < len && q[i + 1] == u'-') {
            skipUntil(i, u'\n');
        } else if (c == u'/' && i + 1 < len && q[i + 1] == u'*') {
            const qsizetype end = sql.indexOf(QStringLiteral("*/"), i + 2);
            i = (end < 0 ? len : end + 2) - 1;
        } else if (c == u'$' && (i == 0 || !(q[i - 1].isLetterOrNumber() || q[i - 1] == u'_'))) {
            // a dollar-quoted body ($$ ... $$ or $tag$ ... $tag$), copied whole
            qsizetype j = i + 1;
            while (j < len && (q[j].isLetterOrNumber() || q[j] == u'_'))
                ++j;
            if (j < len && q[j] == u'$' && !(j > i + 1 && q[i + 1].isDigit())) {
                const QString tag = sql.mid(i, j - i + 1);
                const qsizetype end = sql.indexOf(tag, j + 1);
                i = (end < 0 ? len : end + tag.size()) - 1;
            }
        } else if (c == u'?') {
            if (s.isNull())
                s.reserve(len + 16);
            s += QStringView(q + copied, i - copied);
            s += u'$';
            s += QString::number(++n);
            copied = i + 1;
        } else if (c == u';') {
            ended = true;
        }
    }
    if (s.isNull()) {
        out.sql = sql.toUtf8();
        return out;
    }
    s += QStringView(q + copied, len - copied);
    out.sql = s.toUtf8();
    return out;
}

// The parameters of one execution in libpq's form. Texts, dates and NULL go
// untyped, as a quoted literal would (the server types them by their use);
// integers (and booleans, 1 or 0) as int4/int8, other numbers as numeric (a
// number written into the text is numeric, never float8); binaries as bytea
// in binary form.
struct Params {
    std::vector<Oid> types;
    std::vector<QByteArray> data;
    std::vector<const char*> values;
    std::vector<int> lengths;
    std::vector<int> formats;

    explicit Params(const QVariantList& params)
    {
        const size_t n = size_t(params.size());
        types.resize(n);
        data.resize(n);
        values.resize(n);
        lengths.resize(n);
        formats.resize(n);
        for (size_t i = 0; i < n; ++i) {
            const QVariant& v = params[qsizetype(i)];
            Oid t = 0;
            bool isNull = v.isNull() || !v.isValid();
            if (!isNull && v.metaType() == QMetaType::fromType<NumericText>()) {
                t = kNumeric;
                data[i] = v.value<NumericText>().text.toLatin1();
            } else if (!isNull)
                switch (v.typeId()) {
                case QMetaType::Int:
                case QMetaType::Short:
                case QMetaType::UShort:
                case QMetaType::Char:
                case QMetaType::SChar:
                case QMetaType::UChar:
                    t = kInt4;
                    data[i] = QByteArray::number(v.toInt());
                    break;
                case QMetaType::UInt:
                case QMetaType::LongLong:
                    t = kInt8;
                    data[i] = QByteArray::number(v.toLongLong());
                    break;
                case QMetaType::ULongLong:
                    t = kNumeric;
                    data[i] = QByteArray::number(v.toULongLong());
                    break;
                case QMetaType::Double:
                case QMetaType::Float: {
                    const double d = v.toDouble();
                    if (qIsNaN(d) || qIsInf(d))
                        data[i] = qIsNaN(d) ? "NaN" : (d < 0 ? "-Infinity" : "Infinity");
                    else
                        data[i] = QByteArray::number(d, 'g', QLocale::FloatingPointShortest);
                    t = kNumeric;
                    break;
                }
                case QMetaType::Bool:  // a bit column is a small integer: 1 or 0, as the program writes it
                    t = kInt4;
                    data[i] = v.toBool() ? "1" : "0";
                    break;
                case QMetaType::QByteArray:
                    t = kBytea;
                    data[i] = v.toByteArray();
                    formats[i] = 1;
                    break;
                default:
                    data[i] = v.toString().toUtf8();
                    break;
                }
            types[i] = t;
            if (isNull) {
                values[i] = nullptr;
            } else {
                if (data[i].isNull())
                    data[i] = QByteArray("");  // an empty text is no NULL
                values[i] = data[i].constData();
                lengths[i] = int(data[i].size());
            }
        }
    }
    int count() const { return int(types.size()); }
    // The prepared statement of a text serves values of the same types only.
    QByteArray typeKey() const
    {
        QByteArray k;
        for (Oid t : types)
            k += QByteArray::number(t) + ',';
        return k;
    }
};

// Where a cursor whose rows arrive one by one gets the next.
class RowStream {
public:
    virtual ~RowStream() = default;
    // The next row (a result of one row), or null after the last; throws the
    // statement's error when it fails part way.
    virtual PGresult* nextRow() = 0;
    // The cursor goes before its last row: the rest is read and dropped.
    virtual void abandon(const Cursor* cursor) = 0;
};

// A result, its values converted as they are read: a whole one, or one whose
// rows arrive one by one from a stream (each a result of one row).
class PgCursor : public Cursor {
public:
    PgCursor(PGresult* firstRow, RowStream* stream) : PgCursor(firstRow) { m_stream = stream; }
    explicit PgCursor(PGresult* r) : m_r(r)
    {
        const int n = r ? PQnfields(r) : 0;
        m_families.reserve(n);
        for (int i = 0; i < n; ++i) {
            const Family f = familyOf(PQftype(r, i));
            m_families.append(f);
            Column c;
            c.name = QString::fromUtf8(PQfname(r, i));
            c.typeName = typeNameOf(f);
            m_cols.append(c);
        }
        m_rows = r ? PQntuples(r) : 0;
    }
    ~PgCursor() override
    {
        PQclear(m_r);
        for (PGresult* r : m_buffered)
            PQclear(r);
        if (m_stream)
            m_stream->abandon(this);
    }
    const QList<Column>& columns() const override { return m_cols; }
    bool next() override
    {
        if (m_row + 1 < m_rows) {
            ++m_row;
            return true;
        }
        PGresult* r = nullptr;
        if (!m_buffered.empty()) {
            r = m_buffered.front();
            m_buffered.pop_front();
        } else if (m_stream) {
            // a failure ends the stream as much as its last row does
            RowStream* stream = std::exchange(m_stream, nullptr);
            r = stream->nextRow();
            if (r)
                m_stream = stream;
        } else if (m_error) {
            std::rethrow_exception(std::exchange(m_error, nullptr));
        }
        if (!r) {
            m_row = m_rows;
            return false;
        }
        PQclear(m_r);
        m_r = r;
        m_rows = 1;
        m_row = 0;
        return true;
    }
    // The connection is wanted for another statement before this cursor read
    // its last row: the rest of its rows are read now and kept (and a failure
    // among them waits for the read that reaches it).
    void takeRest()
    {
        try {
            while (PGresult* r = m_stream->nextRow())
                m_buffered.push_back(r);
        } catch (...) {
            m_error = std::current_exception();
        }
        m_stream = nullptr;
    }
    QVariant value(int i) const override
    {
        if (m_row < 0 || m_row >= m_rows || i < 0 || i >= m_cols.size())
            return QVariant();
        const Family f = m_families[i];
        if (PQgetisnull(m_r, m_row, i))
            return QVariant(metaTypeOf(f));
        return valueOf(f, PQgetvalue(m_r, m_row, i), PQgetlength(m_r, m_row, i));
    }
    void read(int i, RowSink& sink) const override
    {
        if (m_row < 0 || m_row >= m_rows || i < 0 || i >= m_cols.size()) {
            sink.variant(QVariant());
            return;
        }
        const Family f = m_families[i];
        if (PQgetisnull(m_r, m_row, i)) {
            sink.null(metaTypeOf(f).id());
            return;
        }
        const char* text = PQgetvalue(m_r, m_row, i);
        switch (f) {
        case Family::Int: sink.integer(int(std::strtol(text, nullptr, 10))); return;
        case Family::BigInt: sink.longInteger(qlonglong(std::strtoll(text, nullptr, 10))); return;
        case Family::Text: sink.utf8(text, PQgetlength(m_r, m_row, i)); return;
        case Family::Double: {
            const QVariant v = valueOf(f, text, PQgetlength(m_r, m_row, i));
            sink.real(v.toDouble());
            return;
        }
        default: sink.variant(valueOf(f, text, PQgetlength(m_r, m_row, i))); return;
        }
    }

private:
    PGresult* m_r;
    QList<Column> m_cols;
    QVector<Family> m_families;
    int m_rows = 0;
    int m_row = -1;
    RowStream* m_stream = nullptr;  // while rows are still arriving
    std::deque<PGresult*> m_buffered;
    std::exception_ptr m_error;
};

// The changed rows a command reports (0 for commands that report none).
qint64 changedRows(const PGresult* r) { return QByteArray(PQcmdTuples(const_cast<PGresult*>(r))).toLongLong(); }

void ignoreNotice(void*, const char*) {}

class PgPhysical : public Physical, public RowStream {
public:
    explicit PgPhysical(const ConnectionString& cs) : Physical(Dialect::PostgreSQL)
    {
        QString ds = cs.dataSource();
        m_database = QStringLiteral("voskelt");
        if (ds.contains(u'/')) {
            m_database = ds.section(u'/', 1);
            ds = ds.section(u'/', 0, 0);
        }
        m_port = cs.port() ? cs.port() : 5432;
        if (ds.contains(u':') || ds.contains(u',')) {
            const QChar sep = ds.contains(u':') ? QChar(u':') : QChar(u',');
            m_port = ds.section(sep, 1).toInt();
            ds = ds.section(sep, 0, 0);
        }
        m_host = ds.isEmpty() ? QStringLiteral("localhost") : ds;
        m_user = cs.user();
        m_password = cs.password();
        const QByteArray host = m_host.toUtf8(), port = QByteArray::number(m_port), dbname = m_database.toUtf8(),
                         user = m_user.toUtf8(), password = m_password.toUtf8(),
                         app = QCoreApplication::applicationName().toUtf8();
        const char* keys[] = {"host", "port", "dbname", "user", "password", "connect_timeout", "client_encoding",
                              "application_name", nullptr};
        const char* values[] = {host.constData(), port.constData(), dbname.constData(), user.constData(),
                                password.constData(), "10", "UTF8", app.constData(), nullptr};
        m_conn = PQconnectdbParams(keys, values, 0);
        if (PQstatus(m_conn) != CONNECTION_OK) {
            const QString msg = QString::fromUtf8(PQerrorMessage(m_conn)).trimmed();
            PQfinish(m_conn);
            m_conn = nullptr;
            if (msg.contains(u"password authentication failed") || msg.contains(u"no password supplied") ||
                (msg.contains(u"role") && msg.contains(u"does not exist")))
                throw DbError(DbError::LoginFailed, QStringLiteral("Login failed for user '%1'.").arg(cs.user()), msg);
            throw DbError(DbError::CannotConnect,
                          QStringLiteral("[DBNETLIB][ConnectionOpen (Connect()).]SQL Server does not exist or access "
                                         "denied."),
                          msg);
        }
        PQsetNoticeProcessor(m_conn, ignoreNotice, nullptr);
        bootstrap();
        m_lockTimeoutMs = LockWaitTimeout().count();
        plain((QByteArray("SET DateStyle = 'ISO, MDY'; SET lock_timeout = ") + QByteArray::number(m_lockTimeoutMs))
                  .constData());
        execute(QStringLiteral("DELETE FROM master.vk_sessions WHERE backend_pid NOT IN (SELECT pid FROM pg_stat_activity)"),
                {});
        auto c = query(QStringLiteral("SELECT version()"), {});
        if (c->next())
            m_version = QStringLiteral("VOSKELT database layer on ") + c->value(0).toString();
    }

    ~PgPhysical() override
    {
        if (m_conn)
            PQfinish(m_conn);
    }

    // A failing read (no layer yet) counts as not current; inside a
    // transaction it runs under a savepoint so the transaction goes on.
    bool bootstrapIsCurrent()
    {
        const bool inTx = PQtransactionStatus(m_conn) == PQTRANS_INTRANS;
        if (inTx)
            PQclear(PQexec(m_conn, "SAVEPOINT vk_bootstrap"));
        PGresult* r = PQexec(m_conn, "SELECT value FROM master.vk_meta WHERE key = 'version'");
        const bool ok = PQresultStatus(r) == PGRES_TUPLES_OK;
        const bool current = ok && PQntuples(r) > 0 && QByteArray(PQgetvalue(r, 0, 0)).toInt() == kPgBootstrapVersion;
        PQclear(r);
        if (inTx)
            PQclear(PQexec(m_conn, ok ? "RELEASE SAVEPOINT vk_bootstrap" : "ROLLBACK TO SAVEPOINT vk_bootstrap"));
        return current;
    }

    void bootstrap()
    {
        if (bootstrapIsCurrent())
            return;
        rawBegin();
        try {
            execute(QStringLiteral("SELECT pg_advisory_xact_lock(727001)"), {});
            // Another session may have laid the layer down while this one
            // waited; doing it again would drop functions in use elsewhere.
            if (bootstrapIsCurrent()) {
                rawCommit();
                return;
            }
            plain(kPgBootstrap);
            execute(QStringLiteral("INSERT INTO master.vk_meta VALUES ('version', ?) ON CONFLICT (key) DO UPDATE SET "
                                   "value = excluded.value"),
                    {QString::number(kPgBootstrapVersion)});
            rawCommit();
        } catch (...) {
            rawRollback();
            throw;
        }
    }

    // Plain statements of the layer by the simple protocol (several may go
    // in one text); the result of the last is dropped.
    void plain(const char* sql)
    {
        settle();
        const QByteArray ahead = pendingAhead();
        QByteArray withBegin;
        if (!ahead.isEmpty()) {
            withBegin = ahead + sql;
            sql = withBegin.constData();
        }
        PGresult* r = PQexec(m_conn, sql);
        const ExecStatusType s = PQresultStatus(r);
        if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK) {
            const PgError e = errorOf(m_conn, r);
            PQclear(r);
            throwPg(e, {});
        }
        PQclear(r);
    }
    void plain(const QString& sql) { plain(sql.toUtf8().constData()); }

    // SQL Server undoes a failing statement alone and the transaction goes on;
    // PostgreSQL would abort the whole transaction. Inside a transaction each
    // statement therefore runs after a savepoint, to which a failure returns;
    // the savepoint, the statement and the release travel in one pipeline.
    // With `stream`, a statement whose rows begin to arrive hands the first
    // alone (`streaming` set) and the rows that follow come by nextRow().
    PGresult* run(const QString& sql, const QVariantList& params, bool stream = false, bool* streaming = nullptr)
    {
        settle();
        const ServerText text = serverTextOf(sql, !params.isEmpty());
        // A read-only run of its own is undone whole whatever fails in it:
        // its statement needs no savepoint of its own.
        const bool guarded = transaction().running() && !m_endRunWithStatement;
        // After a failure the run's transaction is aborted: ended, so that a
        // second attempt opens it again.
        auto reopenRun = [&] {
            if (!guarded && m_endRunWithStatement && !m_runEnded) {
                plain("ROLLBACK");
                runEnded();
            }
        };
        if (text.several) {
            // The simple protocol: no pipeline, so the savepoint goes on its own.
            if (guarded)
                plain("SAVEPOINT vk_statement");
            PGresult* r = PQexec(m_conn, text.sql.constData());
            const ExecStatusType s = PQresultStatus(r);
            if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK)
                fail(r, guarded);
            if (guarded)
                plain("RELEASE SAVEPOINT vk_statement");
            return r;
        }
        const Params p(params);
        for (int attempt = 0;; ++attempt) {
            Pipeline pl = pipeline(text.sql, p, guarded, stream);
            if (pl.ok()) {
                if (pl.streaming) {
                    m_streamGuarded = guarded;
                    *streaming = true;
                }
                return pl.take();
            }
            // A prepared statement whose tables changed shape since it was
            // prepared, or that a DISCARD typed by hand dropped: prepared
            // again, once.
            const QString code = pl.ok() ? QString() : pl.errorCode();
            if (attempt == 0 && pl.statementError && (code == u"0A000" || code == u"26000") &&
                !pl.preparedName.isEmpty()) {
                reopenRun();
                forget(pl.preparedKey, pl.preparedName, guarded, code == u"0A000");
                continue;
            }
            // The run's own BEGIN or ROLLBACK no longer prepared (a DISCARD
            // or DEALLOCATE typed by hand): prepared again, once.
            if (attempt == 0 && pl.runStepError && pl.errorCode() == u"26000") {
                reopenRun();
                continue;
            }
            // A text without values that the server will not prepare (or
            // whose preparation fails): run as it is, once; a real fault
            // then fails as the statement's own.
            if (attempt == 0 && pl.preparedOnly && pl.prepareError) {
                if (m_unpreparable.size() >= kMaxPrepared)
                    m_unpreparable.clear();
                m_unpreparable.insert(text.sql);
                if (guarded)
                    plain("ROLLBACK TO SAVEPOINT vk_statement; RELEASE SAVEPOINT vk_statement");
                reopenRun();
                continue;
            }
            fail(pl.releaseError(), guarded);
        }
    }

    // What one trip of the pipeline answered.
    struct Pipeline {
        PGresult* statement = nullptr;  // the statement's result, when it ran
        PGresult* error = nullptr;      // the first failure
        bool statementError = false;    // the failure was the statement's own
        bool preparedOnly = false;      // a text without values prepared because it came again
        bool prepareError = false;      // the failure was its preparation's
        bool streaming = false;         // `statement` is the first row; the rest of the trip is still to read
        bool runStepError = false;      // the failure was the read-only run's own prepared BEGIN or ROLLBACK
        QByteArray preparedKey, preparedName;
        Pipeline() = default;
        Pipeline(Pipeline&& o) noexcept
            : statement(std::exchange(o.statement, nullptr)), error(std::exchange(o.error, nullptr)),
              statementError(o.statementError), preparedOnly(o.preparedOnly), prepareError(o.prepareError),
              streaming(o.streaming), runStepError(o.runStepError), preparedKey(std::move(o.preparedKey)), preparedName(std::move(o.preparedName))
        {
        }
        Pipeline(const Pipeline&) = delete;
        Pipeline& operator=(const Pipeline&) = delete;
        Pipeline& operator=(Pipeline&&) = delete;
        ~Pipeline()
        {
            PQclear(statement);
            PQclear(error);
        }
        bool ok() const { return !error; }
        PGresult* take() { return std::exchange(statement, nullptr); }
        PGresult* releaseError() { return std::exchange(error, nullptr); }
        QString errorCode() const { return QString::fromLatin1(PQresultErrorField(error, PG_DIAG_SQLSTATE)); }
    };

    // A pipeline refused before it left (a broken connection, too many
    // values): what was queued runs harmlessly, its answers are dropped.
    [[noreturn]] void refusedBeforeLeaving(const QStringList& writtenTables)
    {
        const PgError e = errorOf(m_conn, nullptr);
        if (PQstatus(m_conn) == CONNECTION_OK && PQpipelineSync(m_conn) == 1)
            endPipeline();
        PQexitPipelineMode(m_conn);
        throwPg(e, writtenTables);
    }

    Pipeline pipeline(const QByteArray& sql, const Params& p, bool guarded, bool stream)
    {
        Pipeline out;
        enum Step { Begin, Savepoint, Deallocate, Prepare, Setting, Statement, Release, EndRun };
        std::vector<Step> steps;
        const bool endsRun = m_endRunWithStatement;
        const bool preparedEnds = endsRun && runEndsPrepared();
        bool endPrepared = preparedEnds;
        if (PQenterPipelineMode(m_conn) != 1)
            connectionLost();
        bool sent = true;
        auto send = [&](const char* sql) {
            sent = PQsendQueryParams(m_conn, sql, 0, nullptr, nullptr, nullptr, nullptr, 0) == 1 && sent;
        };
        auto sendPrepared = [&](const char* name) {
            sent = PQsendQueryPrepared(m_conn, name, 0, nullptr, nullptr, nullptr, 0) == 1 && sent;
        };
        if (takeBegin()) {
            if (preparedEnds)
                sendPrepared(kRunBegin);
            else
                send(beginText());
            steps.push_back(Begin);
        }
        for (const QByteArray& sp : std::exchange(m_savepointsPending, {})) {
            send(sp.constData());
            steps.push_back(Savepoint);
        }
        if (guarded) {
            send("SAVEPOINT vk_statement");
            steps.push_back(Savepoint);
        }
        // A read under limits with a time bound: the server stops the
        // statement itself, also when the program no longer waits for it.
        // The run's end (or the statement's savepoint) undoes the setting.
        if (limitedRead && limitedRead->deadline) {
            send(("SET LOCAL statement_timeout = " + QByteArray::number(limitedRead->timeLeft().count())).constData());
            steps.push_back(Setting);
        }
        bool prepareSent = false;
        if (p.count() > 0 || preparable(sql)) {
            // parameterised statements are prepared once per connection
            out.preparedKey = p.typeKey() + '\x1f' + sql;
            out.preparedName = m_prepared.value(out.preparedKey);
            if (out.preparedName.isEmpty()) {
                if (m_prepared.size() >= kMaxPrepared) {
                    send("DEALLOCATE ALL");
                    m_prepared.clear();
                    m_runEndsPrepared = false;
                    endPrepared = false;  // its ROLLBACK is gone with the rest
                    steps.push_back(Deallocate);
                }
                out.preparedName = "vk_" + QByteArray::number(++m_lastPrepared);
                sent = PQsendPrepare(m_conn, out.preparedName.constData(), sql.constData(), p.count(), p.types.data()) == 1 &&
                       sent;
                steps.push_back(Prepare);
                prepareSent = true;
                out.preparedOnly = p.count() == 0;
            }
            sent = PQsendQueryPrepared(m_conn, out.preparedName.constData(), p.count(), p.values.data(), p.lengths.data(),
                                       p.formats.data(), 0) == 1 &&
                   sent;
        } else {
            send(sql.constData());
        }
        steps.push_back(Statement);
        if (guarded) {
            send("RELEASE SAVEPOINT vk_statement");
            steps.push_back(Release);
        }
        // A read-only run's statement takes the run's end along: a failure
        // aborts it, and the run then ends with a ROLLBACK of its own.
        if (endsRun) {
            if (endPrepared)
                sendPrepared(kRunEnd);
            else
                send("ROLLBACK");
            steps.push_back(EndRun);
        }
        if (!sent || PQpipelineSync(m_conn) != 1)
            refusedBeforeLeaving(writtenTables);
        bool prepared = false;
        for (Step step : steps) {
            if (step == Statement && stream)
                PQsetSingleRowMode(m_conn);  // refused (0) leaves the result whole
            PGresult* r = PQgetResult(m_conn);
            if (!r) {
                PQexitPipelineMode(m_conn);
                connectionLost();  // the connection broke: nothing more comes
            }
            if (step == Statement && PQresultStatus(r) == PGRES_SINGLE_TUPLE) {
                // the rows have begun: the cursor reads them, then the rest of the trip
                if (prepareSent && prepared)
                    m_prepared.insert(out.preparedKey, out.preparedName);
                out.statement = r;
                out.streaming = true;
                m_streamEndsRun = endsRun;
                return out;
            }
            while (PGresult* extra = PQgetResult(m_conn))  // up to the end of this step's results
                PQclear(extra);
            const ExecStatusType s = PQresultStatus(r);
            const bool good = s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK;
            if (good && step == Prepare)
                prepared = true;
            if (!good && step == Prepare)
                out.prepareError = true;
            if (good && step == Statement) {
                out.statement = r;
                continue;
            }
            if (good && step == EndRun)
                runEnded();
            if (!good && s != PGRES_PIPELINE_ABORTED && preparedEnds && (step == Begin || step == EndRun)) {
                m_runEndsPrepared = false;  // prepared again next time
                out.runStepError = !out.error;
            }
            if (!good && s != PGRES_PIPELINE_ABORTED && !out.error) {
                out.error = r;
                out.statementError = step == Statement;
                continue;
            }
            PQclear(r);
        }
        endPipeline();
        if (prepareSent && prepared)
            m_prepared.insert(out.preparedKey, out.preparedName);
        if (out.error) {
            PQclear(out.statement);
            out.statement = nullptr;
        }
        return out;
    }

    // A batch in one trip: its statements (each prepared by its shape as
    // run() prepares it) between one savepoint and its release when a
    // transaction runs, else in the implicit transaction of one Sync, which
    // the server rolls back whole when a statement fails. An INSERT into a
    // table with an identity column is followed by lastval(); one that never
    // had a value in this session would fail, so until one has, such a batch
    // goes one statement at a time.
    bool executeBatch(const std::vector<BatchItem>& items, std::vector<BatchAnswer>& answers, int& failedAt) override
    {
        settle();
        std::vector<ServerText> texts;
        texts.reserve(items.size());
        for (const BatchItem& item : items) {
            texts.push_back(serverTextOf(item.sql, !item.params.isEmpty()));
            if (texts.back().several || (item.identity && !m_lastvalDefined))
                return false;
        }
        std::vector<Params> params;
        params.reserve(items.size());
        for (const BatchItem& item : items)
            params.emplace_back(item.params);
        const bool guarded = transaction().running();
        for (int attempt = 0;; ++attempt) {
            BatchTrip trip = batchTrip(items, texts, params, guarded);
            if (trip.failedStep < 0) {
                answers.clear();
                answers.reserve(items.size());
                for (size_t i = 0; i < items.size(); ++i) {
                    BatchAnswer a;
                    PGresult* r = std::exchange(trip.results[i], nullptr);
                    if (items[i].rows) {
                        a.rows = std::make_unique<PgCursor>(r);
                    } else {
                        a.changed = changedRows(r);
                        PQclear(r);
                    }
                    if (trip.identities[i]) {
                        if (PQntuples(trip.identities[i]) > 0 && !PQgetisnull(trip.identities[i], 0, 0))
                            a.identity = QVariant(qlonglong(std::strtoll(PQgetvalue(trip.identities[i], 0, 0), nullptr, 10)));
                    }
                    answers.push_back(std::move(a));
                }
                return true;
            }
            // the batch is undone: back to its savepoint (the server rolled
            // back the implicit transaction itself)
            const BatchStep failed = trip.steps[size_t(trip.failedStep)];
            const PgError e = errorOf(m_conn, trip.error);
            if (guarded && !e.connectionLost)
                PQclear(PQexec(m_conn, "ROLLBACK TO SAVEPOINT vk_batch; RELEASE SAVEPOINT vk_batch"));
            if (!e.connectionLost && attempt < int(items.size()) + 1 && failed.item >= 0) {
                const QByteArray& sql = texts[size_t(failed.item)].sql;
                // a text without values the server will not prepare: run as it is
                if (failed.kind == BatchStep::Prepare && params[size_t(failed.item)].count() == 0) {
                    if (m_unpreparable.size() >= kMaxPrepared)
                        m_unpreparable.clear();
                    m_unpreparable.insert(sql);
                    continue;
                }
                // a prepared statement whose tables changed shape, or that a
                // DISCARD typed by hand dropped: prepared again
                if (failed.kind == BatchStep::Statement && (e.code == u"0A000" || e.code == u"26000") &&
                    !failed.preparedName.isEmpty() && !failed.prepared) {
                    m_prepared.remove(failed.preparedKey);
                    if (e.code == u"0A000")
                        PQclear(PQexec(m_conn, QByteArray("DEALLOCATE " + failed.preparedName).constData()));
                    continue;
                }
            }
            answers.clear();
            for (int i = 0; i < failed.item; ++i) {
                BatchAnswer a;
                if (!items[size_t(i)].rows && trip.results[size_t(i)])
                    a.changed = changedRows(trip.results[size_t(i)]);
                answers.push_back(std::move(a));
            }
            failedAt = failed.item;
            if (failed.item >= 0 && items[size_t(failed.item)].writtenTables)
                writtenTables = *items[size_t(failed.item)].writtenTables;
            throwPg(e, writtenTables);
        }
    }

    // Writes with the commit or a savepoint's release, in one trip: no
    // savepoint of their own (the end keeps or the caller undoes them all).
    // A failure leaves the transaction as the server left it (aborted, the
    // end not run); the caller rolls back. Failing the end itself, failedAt
    // is -1.
    bool executeWithEnd(const std::vector<BatchItem>& items, const QString& savepoint,
                        std::vector<BatchAnswer>& answers, int& failedAt) override
    {
        settle();
        std::vector<ServerText> texts;
        texts.reserve(items.size());
        for (const BatchItem& item : items) {
            texts.push_back(serverTextOf(item.sql, !item.params.isEmpty()));
            if (texts.back().several || item.identity || item.rows)
                return false;
        }
        std::vector<Params> params;
        params.reserve(items.size());
        for (const BatchItem& item : items)
            params.emplace_back(item.params);
        QByteArray end;
        if (savepoint.isEmpty()) {
            // a transaction that sent nothing yet: its BEGIN goes with the writes
            end = "COMMIT";
        } else {
            const QByteArray name = savepoint.toUtf8();
            end = "RELEASE SAVEPOINT " + name;
        }
        BatchTrip trip = batchTrip(items, texts, params, false, end);
        answers.clear();
        answers.reserve(items.size());
        const int failedItem = trip.failedStep < 0 ? int(items.size()) : trip.steps[size_t(trip.failedStep)].item;
        for (size_t i = 0; i < items.size() && (failedItem < 0 || int(i) < failedItem); ++i) {
            BatchAnswer a;
            if (trip.results[i])
                a.changed = changedRows(trip.results[i]);
            answers.push_back(std::move(a));
        }
        if (trip.failedStep < 0) {
            if (savepoint.isEmpty())
                lockTimeoutKept();
            return true;
        }
        failedAt = failedItem;
        if (failedItem >= 0 && items[size_t(failedItem)].writtenTables)
            writtenTables = *items[size_t(failedItem)].writtenTables;
        const PgError e = errorOf(m_conn, trip.error);
        throwPg(e, writtenTables);
    }

    struct BatchStep {
        enum Kind { Begin, Savepoint, Deallocate, Prepare, Statement, Identity, Release, End } kind;
        int item = -1;
        QByteArray preparedKey, preparedName;  // of a Prepare or a prepared Statement
        bool prepared = false;                 // a Statement prepared in this trip
    };

    // The answers of one trip of a batch, freed with it.
    struct BatchTrip {
        std::vector<BatchStep> steps;
        std::vector<PGresult*> results, identities;  // per item
        PGresult* error = nullptr;
        int failedStep = -1;
        BatchTrip() = default;
        BatchTrip(const BatchTrip&) = delete;
        BatchTrip& operator=(const BatchTrip&) = delete;
        BatchTrip(BatchTrip&& o) noexcept
            : steps(std::move(o.steps)), results(std::move(o.results)), identities(std::move(o.identities)),
              error(std::exchange(o.error, nullptr)), failedStep(o.failedStep)
        {
            o.results.clear();
            o.identities.clear();
        }
        BatchTrip& operator=(BatchTrip&&) = delete;
        ~BatchTrip()
        {
            for (PGresult* r : results)
                PQclear(r);
            for (PGresult* r : identities)
                PQclear(r);
            PQclear(error);
        }
    };

    BatchTrip batchTrip(const std::vector<BatchItem>& items, const std::vector<ServerText>& texts,
                        const std::vector<Params>& params, bool guarded, const QByteArray& end = QByteArray())
    {
        BatchTrip trip;
        trip.results.assign(items.size(), nullptr);
        trip.identities.assign(items.size(), nullptr);
        if (PQenterPipelineMode(m_conn) != 1)
            connectionLost();
        bool sent = true;
        auto send = [&](const char* sql, BatchStep::Kind kind, int item) {
            sent = PQsendQueryParams(m_conn, sql, 0, nullptr, nullptr, nullptr, nullptr, 0) == 1 && sent;
            trip.steps.push_back(BatchStep{kind, item, {}, {}, false});
        };
        if (takeBegin())
            send(beginText(), BatchStep::Begin, -1);
        for (const QByteArray& sp : std::exchange(m_savepointsPending, {}))
            send(sp.constData(), BatchStep::Savepoint, -1);
        if (guarded)
            send("SAVEPOINT vk_batch", BatchStep::Savepoint, -1);
        if (m_prepared.size() + qsizetype(items.size()) > kMaxPrepared) {
            send("DEALLOCATE ALL", BatchStep::Deallocate, -1);
            m_prepared.clear();
            m_runEndsPrepared = false;
        }
        QHash<QByteArray, QByteArray> preparedHere;  // shapes first prepared in this trip
        for (size_t i = 0; i < items.size(); ++i) {
            const QByteArray& sql = texts[i].sql;
            const Params& p = params[i];
            const int item = int(i);
            if (p.count() > 0 || preparable(sql)) {
                const QByteArray key = p.typeKey() + '\x1f' + sql;
                QByteArray name = m_prepared.value(key);
                bool fresh = false;
                if (name.isEmpty())
                    name = preparedHere.value(key);
                if (name.isEmpty()) {
                    name = "vk_" + QByteArray::number(++m_lastPrepared);
                    sent = PQsendPrepare(m_conn, name.constData(), sql.constData(), p.count(), p.types.data()) == 1 &&
                           sent;
                    trip.steps.push_back(BatchStep{BatchStep::Prepare, item, key, name, false});
                    preparedHere.insert(key, name);
                    fresh = true;
                }
                sent = PQsendQueryPrepared(m_conn, name.constData(), p.count(), p.values.data(), p.lengths.data(),
                                           p.formats.data(), 0) == 1 &&
                       sent;
                trip.steps.push_back(BatchStep{BatchStep::Statement, item, key, name, fresh});
            } else {
                send(sql.constData(), BatchStep::Statement, item);
            }
            if (items[i].identity)
                send("SELECT lastval()", BatchStep::Identity, item);
        }
        if (guarded)
            send("RELEASE SAVEPOINT vk_batch", BatchStep::Release, -1);
        if (!end.isEmpty())
            send(end.constData(), BatchStep::End, -1);
        if (!sent || PQpipelineSync(m_conn) != 1)
            refusedBeforeLeaving(writtenTables);
        for (size_t s = 0; s < trip.steps.size(); ++s) {
            const BatchStep& step = trip.steps[s];
            PGresult* r = PQgetResult(m_conn);
            if (!r) {
                PQexitPipelineMode(m_conn);
                connectionLost();  // the connection broke: nothing more comes
            }
            while (PGresult* extra = PQgetResult(m_conn))  // up to the end of this step's results
                PQclear(extra);
            const ExecStatusType st = PQresultStatus(r);
            const bool good = st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK;
            if (good && step.kind == BatchStep::Prepare) {
                m_prepared.insert(step.preparedKey, step.preparedName);
            } else if (good && step.kind == BatchStep::Statement) {
                trip.results[size_t(step.item)] = r;
                continue;
            } else if (good && step.kind == BatchStep::Identity) {
                trip.identities[size_t(step.item)] = r;
                continue;
            } else if (!good && st != PGRES_PIPELINE_ABORTED && trip.failedStep < 0) {
                trip.error = r;
                trip.failedStep = int(s);
                continue;
            }
            PQclear(r);
        }
        endPipeline();
        return trip;
    }

    // Reads up to the pipeline's sync, dropping what comes, and leaves
    // pipeline mode.
    void endPipeline()
    {
        for (;;) {
            PGresult* r = PQgetResult(m_conn);
            if (!r) {
                if (PQstatus(m_conn) == CONNECTION_BAD)
                    break;
                continue;
            }
            const bool sync = PQresultStatus(r) == PGRES_PIPELINE_SYNC;
            PQclear(r);
            if (sync)
                break;
        }
        PQexitPipelineMode(m_conn);
    }

    static constexpr qsizetype kMaxPrepared = 2000;

    // The server text of a statement with values of its own: the same text
    // comes back for every statement of its shape, so it is read once.
    ServerText serverTextOf(const QString& sql, bool withValues)
    {
        if (!withValues)
            return serverText(sql);
        if (const auto it = m_serverTexts.constFind(sql); it != m_serverTexts.cend())
            return *it;
        if (m_serverTexts.size() >= kMaxPrepared)
            m_serverTexts.clear();
        return *m_serverTexts.insert(sql, serverText(sql));
    }

    // A statement without values is prepared the second time its text comes
    // (a posting's MAX of a table, a fixed look-up): the first may be the
    // only one, as every INSERT with its values written is.
    bool preparable(const QByteArray& sql)
    {
        if (m_prepared.contains(QByteArray('\x1f' + sql)))
            return true;
        if (m_unpreparable.contains(sql))
            return false;
        qsizetype i = 0;
        while (i < sql.size() && std::isspace(static_cast<unsigned char>(sql[i])))
            ++i;
        const QByteArray head = sql.mid(i, 7).toUpper();
        if (!head.startsWith("SELECT ") && !head.startsWith("INSERT ") && !head.startsWith("UPDATE ") &&
            !head.startsWith("DELETE "))
            return false;
        if (m_seenOnce.size() >= kMaxPrepared)
            m_seenOnce.clear();
        if (m_seenOnce.contains(sql))
            return true;
        m_seenOnce.insert(sql);
        return false;
    }

    // Drops a prepared statement that no longer fits its tables.
    void forget(const QByteArray& key, const QByteArray& name, bool guarded, bool stillPrepared = true)
    {
        if (guarded)
            plain("ROLLBACK TO SAVEPOINT vk_statement; RELEASE SAVEPOINT vk_statement");
        m_prepared.remove(key);
        if (stillPrepared)
            plain(QByteArray("DEALLOCATE " + name).constData());
    }

    [[noreturn]] void connectionLost()
    {
        throwPg(errorOf(m_conn, nullptr), writtenTables);
    }

    // A failed statement: back to the statement's savepoint (one trip), then
    // its error.
    [[noreturn]] void fail(PGresult* r, bool guarded)
    {
        const PgError e = errorOf(m_conn, r);
        PQclear(r);
        if (guarded && !e.connectionLost) {
            PGresult* back = PQexec(m_conn, "ROLLBACK TO SAVEPOINT vk_statement; RELEASE SAVEPOINT vk_statement");
            PQclear(back);
        }
        // query_canceled: the time-out of a read under limits (the only one
        // the layer sets), or its cancel once its rows were cut
        if (e.code == u"57014" && limitedRead && limitedRead->deadline)
            throw ReadStopped(limitedRead->limits->time);
        throwPg(e, writtenTables);
    }

    std::unique_ptr<Cursor> query(const QString& sql, const QVariantList& params) override
    {
        if (limitedRead)
            checkPlanUnderLimits(sql, params);
        return std::make_unique<PgCursor>(run(sql, params));
    }

    std::unique_ptr<Cursor> queryReadThrough(const QString& sql, const QVariantList& params) override
    {
        if (limitedRead)
            checkPlanUnderLimits(sql, params);
        bool streaming = false;
        PGresult* r = run(sql, params, true, &streaming);
        if (!streaming)
            return std::make_unique<PgCursor>(r);
        auto c = std::make_unique<PgCursor>(r, this);
        m_streaming = c.get();
        m_streamCancels = limitedRead != nullptr;
        return c;
    }

    // A read under limits: the server's plan of the statement names every
    // table it reads, however the statement came at it (through a view, a
    // join in brackets, a name the translation did not see as a table). Each
    // must be of the limits' database and allowed; one with a denied column
    // must be read under this run's alias, which only the translation's
    // subquery of its allowed columns has. The catalogue's own tables and
    // functions that the translation of the catalogue views reads pass.
    void checkPlanUnderLimits(const QString& sql, const QVariantList& params)
    {
        struct Off {
            PgPhysical& p;
            const LimitedRead* run;
            explicit Off(PgPhysical& p) : p(p), run(std::exchange(p.limitedRead, nullptr)) {}
            ~Off() { p.limitedRead = run; }
            Off(const Off&) = delete;
            Off& operator=(const Off&) = delete;
        } off(*this);  // the catalogue read below is the layer's own
        // several statements go as one text, the plan read of the first alone
        if (serverTextOf(sql, !params.isEmpty()).several)
            throw ReadDenied(ReadDenied::Statement, QStringLiteral(";"));
        PgCursor plan(run(QStringLiteral("EXPLAIN (VERBOSE, FORMAT JSON) ") + sql, params));
        const QJsonDocument d = QJsonDocument::fromJson(plan.next() ? plan.value(0).toString().toUtf8() : QByteArray());
        if (!d.isArray() || d.array().isEmpty() || !d.array().first().toObject().value(u"Plan").isObject())
            throw ReadDenied(ReadDenied::Statement, QStringLiteral("EXPLAIN"));
        checkPlanNode(d.array().first().toObject().value(u"Plan").toObject(), *off.run);
    }
    void checkPlanNode(const QJsonObject& node, const LimitedRead& limited)
    {
        const ReadLimits& limits = *limited.limits;
        const QString schema = node.value(u"Schema").toString();
        if (node.contains(u"Relation Name")) {
            const QString relation = node.value(u"Relation Name").toString();
            static const QSet<QString> catalogue = {QStringLiteral("pg_class"), QStringLiteral("pg_namespace"),
                                                    QStringLiteral("pg_attribute"), QStringLiteral("pg_description"),
                                                    QStringLiteral("pg_attrdef"), QStringLiteral("pg_index"),
                                                    QStringLiteral("pg_type")};
            if (schema == BackendSchemaName(Dialect::PostgreSQL, limits.database)) {
                const auto info = tableInfo(limits.database, relation);
                if (!info || !limits.tableReadable(info->name))
                    throw ReadDenied(ReadDenied::Table, info ? info->name : relation);
                if (!node.value(u"Alias").toString().startsWith(limited.maskPrefix))
                    for (const ColumnInfo& c : info->columns)
                        if (!limits.columnReadable(info->name, c.name))
                            throw ReadDenied(ReadDenied::Column, info->name + u'.' + c.name);
            } else if (!(schema == u"pg_catalog" && catalogue.contains(relation)) &&
                       !(schema == u"master" && relation == u"vk_databases")) {
                throw ReadDenied(ReadDenied::Table, schema + u'.' + relation);
            }
        }
        if (node.contains(u"Function Name")) {
            const QString function = node.value(u"Function Name").toString();
            if (!(schema == u"public" && function.startsWith(u"vk_")) &&
                !(schema == u"pg_catalog" && (function == u"unnest" || function == u"generate_series")))
                throw ReadDenied(ReadDenied::Function, function);
        }
        for (const QJsonValue& child : node.value(u"Plans").toArray())
            checkPlanNode(child.toObject(), limited);
    }

    // The rows of the streaming statement after its first; at their end the
    // rest of its trip (the savepoint's release, the sync) is read, and a
    // failure then is the statement's.
    PGresult* nextRow() override
    {
        PGresult* r = PQgetResult(m_conn);
        if (r && PQresultStatus(r) == PGRES_SINGLE_TUPLE)
            return r;
        m_streaming = nullptr;
        m_streamCancels = false;
        PGresult* failure = nullptr;
        if (r && PQresultStatus(r) != PGRES_TUPLES_OK)
            failure = r;
        else
            PQclear(r);
        for (;;) {
            PGresult* x = PQgetResult(m_conn);
            if (!x) {
                if (PQstatus(m_conn) == CONNECTION_BAD)
                    break;
                continue;
            }
            const ExecStatusType s = PQresultStatus(x);
            if (s == PGRES_PIPELINE_SYNC) {
                PQclear(x);
                break;
            }
            if (!failure && s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK && s != PGRES_PIPELINE_ABORTED)
                failure = x;
            else
                PQclear(x);
        }
        PQexitPipelineMode(m_conn);
        if (!failure && std::exchange(m_streamEndsRun, false) && PQstatus(m_conn) != CONNECTION_BAD)
            runEnded();
        m_streamEndsRun = false;
        if (failure)
            fail(failure, m_streamGuarded);
        if (PQstatus(m_conn) == CONNECTION_BAD)
            connectionLost();
        return nullptr;
    }

    void abandon(const Cursor* cursor) override
    {
        if (m_streaming != cursor)
            return;
        // A read under limits that stops before its end (its rows cut) may
        // have no end: the server's statement is cancelled rather than read
        // to its end. The cancel of a statement that ended meanwhile finds
        // the session waiting for the next and is ignored there.
        if (std::exchange(m_streamCancels, false))
            if (PGcancel* c = PQgetCancel(m_conn)) {
                char error[256];
                PQcancel(c, error, int(sizeof error));
                PQfreeCancel(c);
            }
        try {
            while (PGresult* r = nextRow())
                PQclear(r);
        } catch (const DbError&) {
            // the statement failed after its reader gave up: already undone, nobody to tell
        }
    }

    // Another statement needs the connection while a result still streams in.
    void settle()
    {
        if (m_streaming)
            m_streaming->takeRest();
        if (m_lockTimeoutMs != LockWaitTimeout().count())
            sendLockTimeout();
    }

    // The session's lock_timeout follows the program's lock wait time
    // (LockWait.h), sent before the next statement once it changed. A SET
    // inside a transaction is undone with it: until the transaction
    // commits, a roll-back makes it to be sent again.
    void sendLockTimeout()
    {
        const qint64 wanted = LockWaitTimeout().count();
        const bool inTransaction = PQtransactionStatus(m_conn) != PQTRANS_IDLE;
        PGresult* r = PQexec(m_conn, (QByteArray("SET lock_timeout = ") + QByteArray::number(wanted)).constData());
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        PQclear(r);
        if (!ok)
            return;  // an aborted transaction: the next statement fails anyway, and this is tried again
        m_lockTimeoutMs = wanted;
        m_lockTimeoutUndoable = m_lockTimeoutUndoable || inTransaction;
    }
    void lockTimeoutKept() { m_lockTimeoutUndoable = false; }
    void lockTimeoutUndone()
    {
        if (std::exchange(m_lockTimeoutUndoable, false))
            m_lockTimeoutMs = -1;
    }

    qint64 execute(const QString& sql, const QVariantList& params) override
    {
        PGresult* r = run(sql, params);
        const qint64 n = changedRows(r);
        PQclear(r);
        return n;
    }

    bool databaseExists(const QString& name) override
    {
        auto c = query(QStringLiteral("SELECT 1 FROM pg_namespace WHERE nspname = ?"), {name.toLower()});
        return c->next();
    }

    void useDatabase(const QString&) override {}

    void createDatabase(const QString& name, const QString& collation) override
    {
        execute(QStringLiteral("CREATE SCHEMA %1").arg(BackendIdentifier(Dialect::PostgreSQL, name)), {});
        execute(QStringLiteral("INSERT INTO master.vk_databases (name, dbcollation, filename, crdate) VALUES (?, ?, ?, "
                               "LOCALTIMESTAMP(3)) ON CONFLICT DO NOTHING"),
                {name, collation.isEmpty() ? kReportedCollation.toString() : collation, name.toLower()});
    }

    void dropDatabase(const QString& name) override
    {
        execute(QStringLiteral("DROP SCHEMA %1 CASCADE").arg(BackendIdentifier(Dialect::PostgreSQL, name)), {});
        execute(QStringLiteral("DELETE FROM master.vk_databases WHERE lower(name) = lower(?)"), {name});
    }

    QStringList tableNames(const QString& database) override
    {
        QStringList out;
        auto c = query(QStringLiteral("SELECT name FROM public.vk_sysobjects(?) WHERE xtype = 'U' ORDER BY name"),
                       {database.toLower()});
        while (c->next())
            out << c->value(0).toString();
        return out;
    }

    QProcessEnvironment toolEnvironment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PGPASSWORD"), m_password);
        return env;
    }

    // A tool run to its end; its standard output. Its failure is thrown as
    // the server's error of `what`.
    QByteArray runTool(const QString& tool, const QStringList& args, const QString& what)
    {
        QProcess p;
        p.setProcessEnvironment(toolEnvironment());
        p.start(tool, args);
        if (!p.waitForStarted(30000))
            throw DbError(DbError::Other, QStringLiteral("%1 is terminating abnormally.").arg(what),
                          QStringLiteral("%1 could not be started").arg(tool));
        p.waitForFinished(-1);
        if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            throw DbError(DbError::Other, QStringLiteral("%1 is terminating abnormally.").arg(what),
                          QString::fromUtf8(p.readAllStandardError()).trimmed());
        return p.readAllStandardOutput();
    }

    QStringList connectionArgs() const
    {
        return {QStringLiteral("-h"), m_host, QStringLiteral("-p"), QString::number(m_port), QStringLiteral("-U"), m_user,
                QStringLiteral("-d"), m_database, QStringLiteral("--no-password")};
    }

    void backup(const QString& database, const QString& file) override
    {
        // The schema's name as a pattern that matches it alone: in double
        // quotes nothing of it is a wildcard, a regular expression or a
        // separator, and its letter case stays.
        QString schema = database.toLower();
        schema.replace(u'"', QLatin1String("\"\""));
        runTool(QStringLiteral("pg_dump"),
                connectionArgs() + QStringList{QStringLiteral("-Fc"), QStringLiteral("-n"),
                                               QLatin1Char('"') + schema + QLatin1Char('"'), QStringLiteral("-f"), file},
                QStringLiteral("BACKUP DATABASE"));
    }

    // A backup holds one database (a schema) under the name it was made
    // from, which need not be the one restored; it replaces the database
    // named, whatever name it was made under. The archive is read whole
    // into a script first, so a file that is no backup, or one cut short,
    // fails before anything is touched; the script then runs in one
    // transaction with the renames around it, so the database stays as it
    // was unless all of it was restored. The names are read from the
    // archive's statements, where they stand quoted: its listing prints them
    // bare, and a name may hold blanks.
    void restore(const QString& database, const QString& file) override
    {
        if (!QFileInfo::exists(file))
            throw DbError(DbError::Other, QStringLiteral("Cannot open backup device '%1'. Operating system error 2(The "
                                                         "system cannot find the file specified.).").arg(file),
                          QString());
        const QString what = QStringLiteral("RESTORE DATABASE");
        const DumpObjects objects = ReadDumpObjects(QString::fromUtf8(
            runTool(QStringLiteral("pg_restore"),
                    {QStringLiteral("--schema-only"), QStringLiteral("--no-owner"), QStringLiteral("--no-privileges"),
                     QStringLiteral("-f"), QStringLiteral("-"), file},
                    what)));
        const auto ofTheDatabase = [&](const DumpTable& t) { return t.schema == objects.schemas.first(); };
        const bool oneDatabase = objects.schemas.size() == 1 && !objects.tables.isEmpty() &&
                                 std::all_of(objects.tables.begin(), objects.tables.end(), ofTheDatabase) &&
                                 std::all_of(objects.views.begin(), objects.views.end(), ofTheDatabase);
        if (!oneDatabase)
            throw DbError(DbError::Other,
                          QStringLiteral("The media family on device '%1' is incorrectly formed. SQL Server cannot process "
                                         "this media family.").arg(file),
                          QStringLiteral("the backup holds no database with tables"));
        const QString source = objects.schemas.first();
        QTemporaryFile script(QDir::temp().filePath(QStringLiteral("vkrestore-XXXXXX.sql")));
        if (!script.open())
            throw DbError(DbError::Other, QStringLiteral("%1 is terminating abnormally.").arg(what), script.errorString());
        script.close();
        runTool(QStringLiteral("pg_restore"),
                {QStringLiteral("--no-owner"), QStringLiteral("-f"), script.fileName(), file}, what);

        plain("DEALLOCATE ALL");
        m_prepared.clear();
        m_runEndsPrepared = false;
        m_seenOnce.clear();
        const QString targetName = database.toLower();
        const QString target = BackendIdentifier(Dialect::PostgreSQL, database);
        const QString from = translator::quoteIdent(source);
        // The database the backup was made from may be in use under its name:
        // it steps aside inside the transaction, so that no other session
        // ever sees it gone. A name of our own, short whatever the source's.
        const QString aside = translator::quoteIdent(QStringLiteral("vkrestaurando_") +
                                                     QString::number(QRandomGenerator::system()->generate64(), 16));
        const bool renamed = source != targetName;
        auto c = query(QStringLiteral("SELECT 1 FROM pg_namespace WHERE nspname = ?"), {source});
        const bool inUse = renamed && c->next();
        c.reset();
        // Every wait bounded, also after the script (a dump sets lock_timeout to 0).
        const QString bounded = QStringLiteral("SET LOCAL lock_timeout = ") + QString::number(LockWaitTimeout().count());
        QStringList args = connectionArgs();
        args << QStringLiteral("-X") << QStringLiteral("-q") << QStringLiteral("-v") << QStringLiteral("ON_ERROR_STOP=1")
             << QStringLiteral("--single-transaction") << QStringLiteral("-c") << bounded << QStringLiteral("-c")
             << QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(target);
        if (inUse)
            args << QStringLiteral("-c") << QStringLiteral("ALTER SCHEMA %1 RENAME TO %2").arg(from, aside);
        args << QStringLiteral("-f") << script.fileName() << QStringLiteral("-c") << bounded;
        if (renamed)
            args << QStringLiteral("-c") << QStringLiteral("ALTER SCHEMA %1 RENAME TO %2").arg(from, target);
        if (inUse)
            args << QStringLiteral("-c") << QStringLiteral("ALTER SCHEMA %1 RENAME TO %2").arg(aside, from);
        // Before the commit: the database restored holds every table and
        // view of the backup, or nothing of the restore is kept.
        QJsonArray tables, views;
        for (const DumpTable& t : objects.tables)
            tables.append(t.name);
        for (const DumpTable& v : objects.views)
            views.append(v.name);
        const QByteArray expected =
            QJsonDocument(QJsonObject{{QStringLiteral("database"), translator::quoteIdent(targetName)},
                                      {QStringLiteral("tables"), tables},
                                      {QStringLiteral("views"), views}})
                .toJson(QJsonDocument::Compact);
        const QString setting = escapedLiteral(QString::fromUtf8(expected));
        args << QStringLiteral("-c") << QStringLiteral("SELECT pg_catalog.set_config('vk.restored', %1, true)").arg(setting)
             << QStringLiteral("-c") << QString::fromLatin1(kRestoredTablesCheck);
        runTool(QStringLiteral("psql"), args, what);
        execute(QStringLiteral("INSERT INTO master.vk_databases (name, dbcollation, filename, crdate) VALUES (?, ?, ?, "
                               "LOCALTIMESTAMP(3)) ON CONFLICT DO NOTHING"),
                {database, kReportedCollation.toString(), database.toLower()});
    }

    QString version() const override { return m_version; }

    void setIsolation(const QString& level) override
    {
        static const QStringList levels = {QStringLiteral("READ UNCOMMITTED"), QStringLiteral("READ COMMITTED"),
                                           QStringLiteral("REPEATABLE READ"), QStringLiteral("SERIALIZABLE")};
        const QString l = level.simplified().toUpper();
        if (!levels.contains(l))
            throw DbError(DbError::Syntax, QStringLiteral("Incorrect syntax near '%1'.").arg(level), QString());
        execute(QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION ISOLATION LEVEL ") + l, {});
    }

    QVariant identityAfterInsert(const QString&, const QString&) override
    {
        auto c = query(QStringLiteral("SELECT lastval()"), {});
        if (!c->next())
            return QVariant();
        m_lastvalDefined = true;
        return c->value(0);
    }

    int registerSession(const QString& database, const QString& program, const QString& user) override
    {
        auto c = query(QStringLiteral("INSERT INTO master.vk_sessions (hostname, hostprocess, program_name, nt_username, "
                                      "loginame, dbname, login_time, backend_pid) VALUES (?, ?, ?, ?, ?, ?, "
                                      "LOCALTIMESTAMP(3), pg_backend_pid()) RETURNING spid"),
                       {QHostInfo::localHostName(), QString::number(QCoreApplication::applicationPid()), program,
                        qEnvironmentVariable("USER"), user, database});
        return c->next() ? c->value(0).toInt() : 0;
    }

    void unregisterSession(int spid) override
    {
        execute(QStringLiteral("DELETE FROM master.vk_sessions WHERE spid = ?"), {spid});
    }

    void sessionDatabase(int spid, const QString& database) override
    {
        execute(QStringLiteral("UPDATE master.vk_sessions SET dbname = ? WHERE spid = ?"), {database, spid});
    }

    // A session-level advisory lock, keyed by the first 64 bits of the SHA-1
    // of "database\tname": the server releases it when the session ends.
    bool tryNamedLock(const QString& key) override
    {
        auto c = query(QStringLiteral("SELECT pg_try_advisory_lock(?)"), {advisoryKey(key)});
        return c->next() && c->value(0).toBool();
    }

    void releaseNamedLock(const QString& key) override
    {
        auto c = query(QStringLiteral("SELECT pg_advisory_unlock(?)"), {advisoryKey(key)});
        c->next();
    }

    static qint64 advisoryKey(const QString& key)
    {
        const QByteArray h = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha1);
        return qFromBigEndian<qint64>(h.constData());
    }

    // A transaction's BEGIN travels with its first statement, saving a trip;
    // one that ran no statement ends without a word to the server.
    void rawBegin() override { m_beginPending = true; }
    void rawCommit() override
    {
        m_savepointsPending.clear();
        m_endRunWithStatement = false;
        if (!std::exchange(m_beginPending, false))
            plain("COMMIT");
        lockTimeoutKept();
    }
    // Travels ahead of the next statement, after the BEGIN or the savepoint
    // it follows; the roll-back that ends the run ends it too (a savepoint's
    // roll-back restores the transaction's mode).
    void readOnly(bool on) override
    {
        if (!on)
            m_endRunWithStatement = false;
        else if (!m_endRunWithStatement)  // a run of its own begins read-only already
            m_savepointsPending.append("SET TRANSACTION READ ONLY");
    }
    const char* beginText() const { return m_endRunWithStatement ? "BEGIN READ ONLY" : "BEGIN"; }
    // A one-row run spends a good part of its time on the parsing of its own
    // BEGIN and ROLLBACK: both are prepared once a session. A session where
    // they cannot be (a transaction in the way) sends them as text.
    static constexpr const char* kRunBegin = "vk_run_begin";
    static constexpr const char* kRunEnd = "vk_run_end";
    bool runEndsPrepared()
    {
        if (!m_runEndsPrepared)
            m_runEndsPrepared = prepareNamed(kRunBegin, "BEGIN READ ONLY") && prepareNamed(kRunEnd, "ROLLBACK");
        return m_runEndsPrepared;
    }
    bool prepareNamed(const char* name, const char* sql)
    {
        PGresult* r = PQprepare(m_conn, name, sql, 0, nullptr);
        const char* state = PQresultErrorField(r, PG_DIAG_SQLSTATE);
        // 42P05: still prepared from before (a run that failed on its way)
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK || (state && qstrcmp(state, "42P05") == 0);
        PQclear(r);
        return ok;
    }
    // A read-only run of its own ends with the statement that runs in it
    // (the ROLLBACK travels in the statement's trip, saving one), and one
    // more statement of the same run opens it again the same way.
    void rawBeginReadOnly() override
    {
        rawBegin();
        m_endRunWithStatement = true;
        m_runEnded = false;
    }
    // Sends the pending BEGIN: whatever it opens is no longer ended.
    bool takeBegin()
    {
        if (!m_beginPending)
            return false;
        m_beginPending = false;
        m_runEnded = false;
        return true;
    }
    void runEnded()
    {
        m_runEnded = true;
        m_beginPending = true;
        m_savepointsPending.clear();
    }
    void rawRollback() override
    {
        settle();
        m_savepointsPending.clear();
        m_endRunWithStatement = false;
        const bool ended = std::exchange(m_runEnded, false);
        if (!std::exchange(m_beginPending, false) && !ended)
            PQclear(PQexec(m_conn, "ROLLBACK"));
        lockTimeoutUndone();
    }
    // Plain statements: the savepoint of each statement (run()) must not wrap
    // these, or releasing it would release them too.
    // A savepoint, like BEGIN, travels with the next statement; one that saw
    // none is released or rolled back to without a word to the server.
    void rawSavepoint(const QString& name) override { m_savepointsPending.append("SAVEPOINT " + name.toUtf8()); }
    void rawReleaseSavepoint(const QString& name) override
    {
        if (!dropPendingSavepoint(name))
            plain(QStringLiteral("RELEASE SAVEPOINT ") + name);
    }
    // Nothing waits on a release: it goes ahead of the next statement (or
    // with the commit, which makes it moot), as a savepoint does.
    void rawReleaseSavepointLater(const QString& name) override
    {
        if (!dropPendingSavepoint(name))
            m_savepointsPending.append("RELEASE SAVEPOINT " + name.toUtf8());
    }
    void rawRollbackToSavepoint(const QString& name) override
    {
        if (!dropPendingSavepoint(name))
            plain(QStringLiteral("ROLLBACK TO SAVEPOINT %1; RELEASE SAVEPOINT %1").arg(name));
        lockTimeoutUndone();
    }
    // A savepoint not yet sent ends here, with those set after it.
    bool dropPendingSavepoint(const QString& name)
    {
        const qsizetype at = m_savepointsPending.indexOf("SAVEPOINT " + name.toUtf8());
        if (at < 0)
            return false;
        m_savepointsPending.resize(at);
        return true;
    }
    // What a transaction asked for and has not sent yet (BEGIN, savepoints),
    // as the head of a simple-protocol text.
    QByteArray pendingAhead()
    {
        QByteArray ahead;
        if (takeBegin())
            ahead = beginText() + QByteArray("; ");
        for (const QByteArray& sp : std::exchange(m_savepointsPending, {}))
            ahead += sp + "; ";
        return ahead;
    }

protected:
    bool isView(const QString& database, const QString& table) override
    {
        auto c = query(QStringLiteral("SELECT count(*) FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                                      "WHERE n.nspname = ? AND c.relkind IN ('v', 'm') AND lower(c.relname) = lower(?)"),
                       {database.toLower(), table});
        return c->next() && c->value(0).toInt() > 0;
    }

    std::shared_ptr<const TableInfo> loadTableInfo(const QString& database, const QString& table) override
    {
        auto info = std::make_shared<TableInfo>();
        info->database = database;
        auto c = query(QStringLiteral("SELECT tname, cname, t, isnotnull, isidentity FROM public.vk_columns(?) WHERE "
                                      "lower(tname) = lower(?) ORDER BY attnum"),
                       {database.toLower(), table});
        while (c->next()) {
            info->name = c->value(0).toString();
            ColumnInfo col;
            col.name = c->value(1).toString();
            const SqlServerType t = DescribeDeclaredType(c->value(2).toString());
            col.type = t.name;
            col.length = t.chars ? t.chars : t.length;
            col.precision = t.precision;
            col.scale = t.scale;
            col.nullable = !c->value(3).toBool();
            col.identity = c->value(4).toBool();
            info->columns.append(col);
        }
        if (info->columns.isEmpty())
            return nullptr;
        return info;
    }

    // The names as the layer's catalogue functions give them: the table's,
    // the index's and the column's own as their comments keep them.
    QList<IndexInfo> loadIndexes(const QString& database, const QString& table) override
    {
        auto c = query(QStringLiteral(
                           "SELECT COALESCE(obj_description(i.indexrelid, 'pg_class'), ic.relname::text) COLLATE "
                           "public.vk_ci_ai AS iname, COALESCE(NULLIF(split_part(d.description, '|', 1), ''), "
                           "a.attname::text), i.indisunique FROM pg_namespace n JOIN pg_class c ON c.relnamespace = n.oid "
                           "JOIN pg_index i ON i.indrelid = c.oid JOIN pg_class ic ON ic.oid = i.indexrelid CROSS JOIN "
                           "LATERAL unnest(i.indkey::int2[]) WITH ORDINALITY AS k(attnum, keyno) JOIN pg_attribute a ON "
                           "a.attrelid = c.oid AND a.attnum = k.attnum AND NOT a.attisdropped LEFT JOIN pg_description d "
                           "ON d.objoid = c.oid AND d.classoid = 'pg_class'::regclass AND d.objsubid = a.attnum WHERE "
                           "n.nspname = ? AND c.relkind IN ('r', 'v', 'p') AND c.relname NOT LIKE 'vk\\_%' AND "
                           "k.attnum > 0 AND COALESCE(obj_description(c.oid, 'pg_class'), c.relname::text) COLLATE "
                           "public.vk_ci_ai = ? ORDER BY iname NULLS FIRST, k.keyno"),
                       {database.toLower(), table});
        QList<IndexInfo> list;
        while (c->next()) {
            const QString name = c->value(0).toString();
            if (list.isEmpty() || list.last().name != name)
                list.append(IndexInfo{name, c->value(2).toBool(), {}});
            list.last().fields << c->value(1).toString();
        }
        return list;
    }

private:
    PGconn* m_conn = nullptr;
    QString m_host, m_database, m_user, m_password, m_version;
    int m_port = 5432;
    // The statements prepared on this connection: types of the values and
    // text -> name.
    QHash<QByteArray, QByteArray> m_prepared;
    bool m_beginPending = false;  // BEGIN asked, not yet sent
    QList<QByteArray> m_savepointsPending;  // SAVEPOINT statements asked, not yet sent (in order)
    PgCursor* m_streaming = nullptr;  // the cursor whose rows are still arriving
    bool m_streamGuarded = false;     // its statement runs under the statement's savepoint
    bool m_streamEndsRun = false;     // its trip ends a read-only run
    bool m_streamCancels = false;     // its statement is cancelled when the cursor goes before its end
    bool m_endRunWithStatement = false;  // a read-only run of its own is running
    bool m_runEnded = false;  // the read-only run's transaction has already ended on the server
    bool m_runEndsPrepared = false;  // the read-only run's BEGIN and ROLLBACK are prepared on the server
    QHash<QString, ServerText> m_serverTexts;
    QSet<QByteArray> m_seenOnce, m_unpreparable;  // texts without values, by what became of them
    qint64 m_lastPrepared = 0;
    bool m_lastvalDefined = false;  // lastval() has a value in this session (it fails until then)
    qint64 m_lockTimeoutMs = -1;        // the session's lock_timeout as last sent (-1: not known)
    bool m_lockTimeoutUndoable = false;  // sent inside the running transaction
};

}  // namespace

std::shared_ptr<Physical> OpenPgPhysical(const ConnectionString& cs)
{
    return std::make_shared<PgPhysical>(cs);
}

}  // namespace db
