// The SQLite backend: one file per database in the data folder, all attached
// to one in-memory main database of the process, so every database is named
// by schema and cross-database statements and one transaction work. Statements
// run through the sqlite3 API on the handle of Qt's QSQLITE connection (Qt
// owns the connection; we keep prepared statements and read declared types).
#include "platform/core/LocalTimeZone.h"
#include "platform/db/DateTimeText.h"
#include "platform/db/FolderFiles.h"
#include "platform/db/LockWait.h"
#include "platform/db/Physical.h"
#include "platform/db/ReadLimits.h"
#include "platform/db/SqlCatalog.h"
#include "platform/db/SqlFunctions.h"
#include "platform/db/SqliteFolderVfs.h"
#include "platform/db/SqliteSchemaText.h"
#include "platform/db/SqliteSessionRegistry.h"
#include "platform/db/TextCollation.h"
#include "platform/db/WritersTurn.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSet>
#include <QStorageInfo>
#include <QUrl>
#include <QUuid>
#include <QCryptographicHash>
#include <chrono>
#include <cmath>
#include <memory>
#include <optional>
#include <thread>
#include <string_view>
#include <fcntl.h>
#include <sqlite3.h>
// after sqlite3.h: the text functions call the library directly
#include "platform/db/SqliteTextFunctions.h"
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcNamedLocks, "voskelt.db")

namespace db {
namespace {

QString fromText(sqlite3_value* v)
{
    const void* p = sqlite3_value_text16(v);
    const int n = sqlite3_value_bytes16(v);
    return QString(reinterpret_cast<const QChar*>(p), n / 2);
}

QVariant fromValue(sqlite3_value* v)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: return qlonglong(sqlite3_value_int64(v));
    case SQLITE_FLOAT: return sqlite3_value_double(v);
    case SQLITE_TEXT: return fromText(v);
    case SQLITE_BLOB: return QByteArray(static_cast<const char*>(sqlite3_value_blob(v)), sqlite3_value_bytes(v));
    default: return QVariant();
    }
}

void result(sqlite3_context* ctx, const QVariant& v)
{
    if (v.isNull() || !v.isValid()) {
        sqlite3_result_null(ctx);
        return;
    }
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Bool:
        sqlite3_result_int64(ctx, v.toLongLong());
        return;
    case QMetaType::Double:
        sqlite3_result_double(ctx, v.toDouble());
        return;
    default: {
        const QString s = v.toString();
        sqlite3_result_text16(ctx, s.utf16(), int(s.size() * 2), SQLITE_TRANSIENT);
    }
    }
}

void fnGetDate(sqlite3_context* ctx, int, sqlite3_value**)
{
    result(ctx, CanonicalDateTime(LocalTimeZone::now()));
}

void fnDateAdd(sqlite3_context* ctx, int, sqlite3_value** a)
{
    result(ctx, fn::DateAdd(fromText(a[0]), sqlite3_value_double(a[1]), fromValue(a[2])));
}

void fnDateDiff(sqlite3_context* ctx, int, sqlite3_value** a)
{
    result(ctx, fn::DateDiff(fromText(a[0]), fromValue(a[1]), fromValue(a[2])));
}

void fnDatePart(sqlite3_context* ctx, int, sqlite3_value** a)
{
    result(ctx, fn::DatePart(fromText(a[0]), fromValue(a[1])));
}

void fnDateStyle(sqlite3_context* ctx, int, sqlite3_value** a)
{
    const QVariant v = fromValue(a[0]);
    const auto d = fn::ToDateTime(v);
    if (!d) {
        result(ctx, v);
        return;
    }
    result(ctx, fn::DateStyle(*d, sqlite3_value_int(a[1])));
}

void fnToDateTime(sqlite3_context* ctx, int argc, sqlite3_value** a)
{
    const QVariant v = fromValue(a[0]);
    if (v.isNull()) {
        sqlite3_result_null(ctx);
        return;
    }
    std::optional<QDateTime> d;
    if (argc > 1) {
        const int st = sqlite3_value_int(a[1]);
        const SqlDateOrder o = (st == 103 || st == 3 || st == 104 || st == 105) ? SqlDateOrder::DMY : SqlDateOrder::MDY;
        d = ParseSqlDateTime(v.toString(), o);
    } else {
        d = fn::ToDateTime(v);
    }
    if (!d) {
        sqlite3_result_error(ctx, "Conversion failed when converting date and/or time from character string.", -1);
        return;
    }
    result(ctx, CanonicalDateTime(*d));
}

void fnIsNumeric(sqlite3_context* ctx, int, sqlite3_value** a) { sqlite3_result_int(ctx, fn::IsNumeric(fromValue(a[0])) ? 1 : 0); }

void fnLeft(sqlite3_context* ctx, int, sqlite3_value** a)
{
    if (sqlite3_value_type(a[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    result(ctx, fromText(a[0]).left(qMax(0, sqlite3_value_int(a[1]))));
}

void fnRight(sqlite3_context* ctx, int, sqlite3_value** a)
{
    if (sqlite3_value_type(a[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    result(ctx, fromText(a[0]).right(qMax(0, sqlite3_value_int(a[1]))));
}

void fnCharIndex(sqlite3_context* ctx, int argc, sqlite3_value** a)
{
    if (sqlite3_value_type(a[0]) == SQLITE_NULL || sqlite3_value_type(a[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const QString needle = FoldText(fromText(a[0]));
    const QString hay = FoldText(fromText(a[1]));
    const int start = argc > 2 ? qMax(1, sqlite3_value_int(a[2])) : 1;
    sqlite3_result_int64(ctx, hay.indexOf(needle, start - 1) + 1);
}

void fnReplicate(sqlite3_context* ctx, int, sqlite3_value** a)
{
    if (sqlite3_value_type(a[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    result(ctx, fromText(a[0]).repeated(qMax(0, sqlite3_value_int(a[1]))));
}

// ---- exact decimals, SQL Server's conversions and arithmetic

void fnDec(sqlite3_context* ctx, int, sqlite3_value** a)
{
    if (sqlite3_value_type(a[0]) == SQLITE_FLOAT)
        sqlite3_result_double(ctx, fn::RoundDecimalDouble(sqlite3_value_double(a[0])));
    else
        sqlite3_result_value(ctx, a[0]);
}

// CAST(x AS DECIMAL(p, s)): rounded half away from zero to s places.
void fnDecRound(sqlite3_context* ctx, int, sqlite3_value** a)
{
    const int scale = qBound(0, sqlite3_value_int(a[1]), fn::kMaxDecimalScale);
    fn::Decimal d;
    switch (sqlite3_value_type(a[0])) {
    case SQLITE_NULL: sqlite3_result_null(ctx); return;
    case SQLITE_INTEGER: sqlite3_result_value(ctx, a[0]); return;
    case SQLITE_FLOAT: d = fn::DecimalOfDouble(sqlite3_value_double(a[0])); break;
    default: {
        const QString t = fromText(a[0]);
        const auto x = fn::DecimalOfText(t);
        if (!x) {
            const QByteArray m = QStringLiteral("Error converting data type varchar to numeric.").toUtf8();
            sqlite3_result_error(ctx, m.constData(), int(m.size()));
            return;
        }
        d = *x;
    }
    }
    d = fn::RescaleDecimal(d, scale);
    if (scale == 0)
        sqlite3_result_int64(ctx, qint64(d.units));
    else
        sqlite3_result_double(ctx, fn::DecimalToDouble(d));
}

// SQLite's aggregate memory is aligned to 8 bytes, a 128-bit integer needs
// 16: the context holds a pointer to the sum.
void fnDecSumStep(sqlite3_context* ctx, int, sqlite3_value** a)
{
    auto** slot = static_cast<fn::DecimalSum**>(sqlite3_aggregate_context(ctx, sizeof(fn::DecimalSum*)));
    if (!slot)
        return;
    if (!*slot)
        *slot = new fn::DecimalSum;
    fn::DecimalSum* sum = *slot;
    switch (sqlite3_value_type(a[0])) {
    case SQLITE_NULL: return;
    case SQLITE_INTEGER: sum->addInteger(sqlite3_value_int64(a[0])); return;
    case SQLITE_FLOAT: sum->add(fn::DecimalOfDouble(sqlite3_value_double(a[0]))); return;
    default:
        if (auto d = fn::DecimalOfText(fromText(a[0])))
            sum->add(*d);
    }
}

void fnDecSumFinal(sqlite3_context* ctx)
{
    auto** slot = static_cast<fn::DecimalSum**>(sqlite3_aggregate_context(ctx, 0));
    std::unique_ptr<fn::DecimalSum> sum(slot ? *slot : nullptr);
    if (!sum || sum->empty())
        sqlite3_result_null(ctx);
    else if (sum->integral())
        sqlite3_result_int64(ctx, sum->integerValue());
    else
        sqlite3_result_double(ctx, sum->value());
}

// A text compared with or added to a number becomes a number, or fails.
void fnNum(sqlite3_context* ctx, int, sqlite3_value** a)
{
    if (sqlite3_value_type(a[0]) != SQLITE_TEXT) {
        sqlite3_result_value(ctx, a[0]);
        return;
    }
    const QString t = fromText(a[0]);
    const auto v = fn::TextToNumber(t);
    if (!v) {
        const QByteArray m =
            QStringLiteral("Conversion failed when converting the varchar value '%1' to data type int.").arg(t).toUtf8();
        sqlite3_result_error(ctx, m.constData(), int(m.size()));
        return;
    }
    result(ctx, *v);
}

// The divisor of / and %: zero fails as on SQL Server (SQLite would give NULL).
void fnNonZero(sqlite3_context* ctx, int, sqlite3_value** a)
{
    const int t = sqlite3_value_type(a[0]);
    const bool zero = (t == SQLITE_INTEGER && sqlite3_value_int64(a[0]) == 0) ||
                      (t == SQLITE_FLOAT && sqlite3_value_double(a[0]) == 0) ||
                      (t == SQLITE_TEXT && fn::TextToNumber(fromText(a[0])).value_or(QVariant(1)).toDouble() == 0);
    if (zero) {
        sqlite3_result_error(ctx, "Divide by zero error encountered.", -1);
        return;
    }
    sqlite3_result_value(ctx, a[0]);
}

// date + days (a fraction is a part of a day)
void fnDatePlus(sqlite3_context* ctx, int, sqlite3_value** a)
{
    const auto d = fn::ToDateTime(fromValue(a[0]));
    if (!d || sqlite3_value_type(a[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    // The days are a datetime to SQL Server before they are added (or
    // subtracted: the sign may be the translation's).
    const double days = sqlite3_value_double(a[1]);
    if (!fn::IsDateTimeDays(std::fabs(days))) {
        sqlite3_result_error(ctx, fn::kDateTimeOverflow, -1);
        return;
    }
    const QDateTime u(d->date(), d->time(), Qt::UTC);
    const QDateTime r = u.addMSecs(qint64(std::llround(days * 86400000.0)));
    result(ctx, CanonicalDateTime(r.date(), r.time()));
}

// date - date: days between them, with the fraction of the times
void fnDateMinus(sqlite3_context* ctx, int, sqlite3_value** a)
{
    const auto x = fn::ToDateTime(fromValue(a[0]));
    const auto y = fn::ToDateTime(fromValue(a[1]));
    if (!x || !y) {
        sqlite3_result_null(ctx);
        return;
    }
    const QDateTime ux(x->date(), x->time(), Qt::UTC), uy(y->date(), y->time(), Qt::UTC);
    sqlite3_result_double(ctx, double(uy.msecsTo(ux)) / 86400000.0);
}

void fnGetToken(sqlite3_context* ctx, int, sqlite3_value** a)
{
    if (sqlite3_value_type(a[1]) == SQLITE_NULL || sqlite3_value_type(a[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    result(ctx, fn::Token(sqlite3_value_int(a[0]), fromText(a[1]), fromText(a[2])));
}

void fnTypeInfo(sqlite3_context* ctx, int, sqlite3_value** a)
{
    // The catalogue views ask this for every column of a table they list, and
    // a database declares few types: each is described once.
    thread_local QHash<QByteArray, SqlServerType> described;
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(a[0]));
    const QByteArray declared(text ? text : "", sqlite3_value_bytes(a[0]));
    auto it = described.constFind(declared);
    if (it == described.cend()) {
        if (described.size() >= 1000)
            described.clear();
        it = described.insert(declared, DescribeDeclaredType(QString::fromUtf8(declared)));
    }
    const SqlServerType& t = *it;
    const auto* asked = reinterpret_cast<const char*>(sqlite3_value_text(a[1]));
    const std::string_view what(asked ? asked : "");
    if (what == "name") result(ctx, t.name);
    else if (what == "xtype") result(ctx, t.xtype);
    else if (what == "length") result(ctx, t.length);
    else if (what == "prec") result(ctx, t.precision ? QVariant(t.precision) : QVariant());
    else if (what == "scale") result(ctx, t.precision ? QVariant(t.scale) : QVariant());
    else if (what == "chars") result(ctx, t.chars ? QVariant(t.chars) : QVariant());
    else if (what == "identity") result(ctx, t.identity ? 1 : 0);
    else sqlite3_result_null(ctx);
}

// What the layer could not do and went on without (a file it could not
// bring up to date).
Q_LOGGING_CATEGORY(lcSqliteSchema, "voskelt.db")

// ------------------------------------------------------------------ errors

// The text of a lock wait that ran out, the same on both backends.
QString lockWaitText()
{
    return QStringLiteral("Lock request time out period exceeded. A deadlock was detected: the data is locked by "
                          "another session.");
}

// waitedOut: the busy handler gave up after the whole wait (a busy that
// ends at once, as on a stale snapshot, did not wait).
[[noreturn]] void throwSqlite(sqlite3* db, int rc, const QStringList& written, bool waitedOut = false)
{
    const QString msg = QString::fromUtf8(sqlite3_errmsg(db));
    const int ext = sqlite3_extended_errcode(db);
    // A damaged file or one that is no database: which file the engine does
    // not say once it is attached, so the folder is named (attach names it).
    if ((rc & 0xff) == SQLITE_CORRUPT || (rc & 0xff) == SQLITE_NOTADB) {
        const char* master = sqlite3_db_filename(db, "master");
        throw DbError(DbError::Other,
                      QStringLiteral("A database file of the data folder '%1' is damaged or is not a database file.")
                          .arg(master && *master ? QFileInfo(QString::fromUtf8(master)).absolutePath() : QString()),
                      msg);
    }
    if (msg.startsWith(u"no such table: ") || msg.startsWith(u"no such view: "))
        ThrowMissingObject(msg.section(u' ', 3).section(u'.', -1), written, msg);
    if (ext == SQLITE_CONSTRAINT_PRIMARYKEY || ext == SQLITE_CONSTRAINT_UNIQUE) {
        const QString first = msg.section(u':', 1).trimmed().section(u',', 0, 0);
        const QString table = first.section(u'.', 0, 0);
        ThrowDuplicateKey(table, ext == SQLITE_CONSTRAINT_PRIMARYKEY ? QString() : QStringLiteral("%1 (unique)").arg(table),
                          msg);
    }
    if ((rc & 0xff) == SQLITE_BUSY && waitedOut)
        throw DbError::lockWaitRanOut(lockWaitText(), msg);
    if ((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED)
        throw DbError(DbError::LockConflict, lockWaitText(), msg);
    if (msg.contains(u"syntax error") || msg.startsWith(u"incomplete input"))
        throw DbError(DbError::Syntax, QStringLiteral("Incorrect syntax near '%1'.").arg(msg.section(u'"', 1, 1)), msg);
    if (msg.startsWith(u"no such function: ") || msg.startsWith(u"wrong number of arguments to function ") ||
        (rc & 0xff) == SQLITE_MISMATCH)
        throw DbError(DbError::Incompatible, msg, QString());
    if (msg.startsWith(u"no such column: "))
        throw DbError(DbError::Other,
                      QStringLiteral("El nombre de columna '%1' no es válido.").arg(msg.mid(16).section(u'.', -1)), msg);
    if (msg.startsWith(u"unable to open database"))
        throw DbError(DbError::CannotConnect,
                      QStringLiteral("[DBNETLIB][ConnectionOpen (Connect()).]SQL Server does not exist or access denied."),
                      msg);
    throw DbError(DbError::Other, msg, QString());
}

// ------------------------------------------------------------ the physical

class SqlitePhysical;

// What a prepared statement's columns are, read once from its declared
// types: a kept statement keeps it, since its columns stay as they were
// prepared until the schema changes (which drops every kept statement).
struct StatementColumns {
    QList<Column> cols;
    QVector<char> family;  // 'i' integer, 'f' float, 'd' date, 't' text, 'b' binary, '?' unknown
    QVector<signed char> scale;  // of DECIMAL, NUMERIC and MONEY columns; -1 for others
    int reprepared = 0;          // the statement's count of preparations anew when described
};

// A prepared statement and, once a cursor described it, its columns.
struct KeptStatement {
    sqlite3_stmt* stmt = nullptr;
    std::shared_ptr<const StatementColumns> columns;
};

class SqliteCursor : public Cursor {
public:
    SqliteCursor(SqlitePhysical* owner, QString sql, KeptStatement kept);
    ~SqliteCursor() override;
    const QList<Column>& columns() const override { return m_d->cols; }
    bool next() override;
    QVariant value(int i) const override;
    void read(int i, RowSink& sink) const override;

private:
    SqlitePhysical* m_owner;
    QString m_sql;
    sqlite3_stmt* m_stmt;
    std::shared_ptr<const StatementColumns> m_d;
    bool m_done = false;
    bool m_started = false;
    double floatValue(int i) const;
    char family(int i) const { return i >= 0 && i < m_d->family.size() ? m_d->family[i] : '?'; }
    int scale(int i) const { return i >= 0 && i < m_d->scale.size() ? m_d->scale[i] : -1; }
};

class SqlitePhysical : public Physical {
public:
    explicit SqlitePhysical(const ConnectionString& cs) : Physical(Dialect::SQLite)
    {
        // before the engine's handle is opened: the files its attachments
        // make take the folder's group (SqliteFolderVfs.h)
        installSqliteFolderVfs();
        m_folder = QDir(cs.dataSource().isEmpty() ? QStringLiteral(".") : cs.dataSource()).absolutePath();
        if (!QFileInfo(m_folder).isDir())
            throw DbError(DbError::CannotConnect,
                          QStringLiteral("[DBNETLIB][ConnectionOpen (Connect()).]SQL Server does not exist or access "
                                         "denied."),
                          QStringLiteral("the data folder %1 does not exist").arg(m_folder));
        m_qtName = QStringLiteral("voskelt_sqlite_") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        {
            QSqlDatabase q = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_qtName);
            q.setDatabaseName(QStringLiteral(":memory:"));
            // the sessions' registry is attached read-only, by its URI
            q.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI"));
            if (!q.open())
                throw DbError(DbError::CannotConnect, QStringLiteral("Cannot open the SQLite engine."), QString());
            const QVariant h = q.driver()->handle();
            m_db = *static_cast<sqlite3* const*>(h.constData());
        }
        sqlite3_busy_handler(m_db, busyWait, this);
        m_turn = std::make_unique<WritersTurn>(m_folder + QStringLiteral("/writers.lock"),
                                               m_folder + QStringLiteral("/master.db"));
        sqlitetext::registerTextFunctions(m_db);
        const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
        sqlite3_create_function(m_db, "vk_getdate", 0, SQLITE_UTF8, nullptr, fnGetDate, nullptr, nullptr);
        sqlite3_create_function(m_db, "vk_dateadd", 3, flags, nullptr, fnDateAdd, nullptr, nullptr);
        sqlite3_create_function(m_db, "vk_datediff", 3, flags, nullptr, fnDateDiff, nullptr, nullptr);
        sqlite3_create_function(m_db, "vk_datepart", 2, flags, nullptr, fnDatePart, nullptr, nullptr);
        sqlite3_create_function(m_db, "vk_datestyle", 2, flags, nullptr, fnDateStyle, nullptr, nullptr);
        sqlite3_create_function(m_db, "vk_todatetime", 1, flags, nullptr, fnToDateTime, nullptr, nullptr);
        sqlite3_create_function(m_db, "vk_todatetime", 2, flags, nullptr, fnToDateTime, nullptr, nullptr);
        sqlite3_create_function(m_db, "vk_isnumeric", 1, flags, nullptr, fnIsNumeric, nullptr, nullptr);
        sqlite3_create_function(m_db, "vk_left", 2, flags, nullptr, fnLeft, nullptr, nullptr);
        sqlite3_create_function(m_db, "vk_right", 2, flags, nullptr, fnRight, nullptr, nullptr);
        sqlite3_create_function(m_db, "vk_charindex", 2, flags, nullptr, fnCharIndex, nullptr, nullptr);
        sqlite3_create_function(m_db, "vk_charindex", 3, flags, nullptr, fnCharIndex, nullptr, nullptr);
        sqlite3_create_function(m_db, "vk_replicate", 2, flags, nullptr, fnReplicate, nullptr, nullptr);
        sqlite3_create_function(m_db, "vk_typeinfo", 2, flags, nullptr, fnTypeInfo, nullptr, nullptr);
        sqlite3_create_function(m_db, "vk_dec", 1, flags, nullptr, fnDec, nullptr, nullptr);
        sqlite3_create_function(m_db, "vk_decround", 2, flags, nullptr, fnDecRound, nullptr, nullptr);
        sqlite3_create_function(m_db, "vk_decsum", 1, flags, nullptr, nullptr, fnDecSumStep, fnDecSumFinal);
        sqlite3_create_function(m_db, "vk_num", 1, flags, nullptr, fnNum, nullptr, nullptr);
        sqlite3_create_function(m_db, "vk_nonzero", 1, flags, nullptr, fnNonZero, nullptr, nullptr);
        sqlite3_create_function(m_db, "vk_dateplus", 2, flags, nullptr, fnDatePlus, nullptr, nullptr);
        sqlite3_create_function(m_db, "vk_dateminus", 2, flags, nullptr, fnDateMinus, nullptr, nullptr);
        sqlite3_create_function(m_db, "vk_gettoken", 3, flags, nullptr, fnGetToken, nullptr, nullptr);
        // Installed once: it answers at once but while a read under limits
        // is prepared, and setting it later would expire every kept statement.
        sqlite3_set_authorizer(m_db, authorize, this);
        m_attachLimit = sqlite3_limit(m_db, SQLITE_LIMIT_ATTACHED, -1);
        // the master database: the registry of databases
        const QString master = m_folder + QStringLiteral("/master.db");
        attach(QStringLiteral("master"), master);
        if (readSetting(QStringLiteral("SELECT count(*) FROM \"master\".sqlite_master WHERE type = 'table' AND name = "
                                       "'vk_databases'"))
                .toInt() < 1)
            execute(QStringLiteral("CREATE TABLE IF NOT EXISTS \"master\".vk_databases (dbid INTEGER PRIMARY KEY "
                                   "AUTOINCREMENT, name TEXT NOT NULL UNIQUE COLLATE NOCASE, dbcollation TEXT, filename "
                                   "TEXT, crdate TEXT)"),
                    {});
        // the sessions: written on the registry's own handle, read here
        // read-only, which a transaction does not lock (a line kept in
        // master.db waited for the writers' turn)
        m_sessions = std::make_unique<SqliteSessionRegistry>(m_folder, master);
        execute(QStringLiteral("ATTACH DATABASE %1 AS \"vk_sessions\"")
                    .arg(QuoteSqlString(QUrl::fromLocalFile(m_sessions->file()).toString(QUrl::FullyEncoded) +
                                        QStringLiteral("?mode=ro"))),
                {});
        --m_attachLimit;
    }

    ~SqlitePhysical() override
    {
        for (int fd : std::as_const(m_lockFiles))
            ::close(fd);
        finalizeKept();
        {
            QSqlDatabase q = QSqlDatabase::database(m_qtName, false);
            q.close();
        }
        QSqlDatabase::removeDatabase(m_qtName);
    }

    sqlite3* handle() const { return m_db; }

    // A kept statement reads its columns as they were when it was prepared
    // until its next step: after a change of the schema it is prepared anew.
    void dropPreparedStatements() override
    {
        finalizeKept();
    }

    // A lock is an exclusive flock on a file of its own, "<database>.locks/"
    // and the SHA-1 of the name, in the data folder: it is released by the
    // system when the process ends, however it ends. The folder and the
    // files take the group and permissions of master.db (FolderFiles.h), so
    // every user who may write the databases may lock; a lock needs only to
    // read its file. One an older version left with its maker's own group
    // or permissions, which this user may not use, is set aside.
    bool tryNamedLock(const QString& key) override
    {
        const QString carpeta = m_folder + QLatin1Char('/') + key.section(QLatin1Char('\t'), 0, 0) +
                                QStringLiteral(".locks");
        const folderfiles::Likeness like = folderfiles::of(m_folder + QStringLiteral("/master.db"));
        const auto makeFolder = [&] {
            if (!folderfiles::makeFolder(carpeta, like))
                throw DbError(DbError::CannotConnect, QStringLiteral("Cannot lock network file."),
                              QStringLiteral("the lock folder %1 cannot be created").arg(carpeta));
        };
        makeFolder();
        if (setAsideIfLeftByOlder(carpeta, like, true))
            makeFolder();
        const QString archivo =
            carpeta + QLatin1Char('/') +
            QString::fromLatin1(QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha1).toHex());
        int fd = folderfiles::open(archivo, O_RDONLY, like);
        if (fd < 0 && errno == EACCES && setAsideIfLeftByOlder(archivo, like, false))
            fd = folderfiles::open(archivo, O_RDONLY, like);
        if (fd < 0)
            throw DbError(DbError::CannotConnect, QStringLiteral("Cannot lock network file."),
                          QStringLiteral("the lock file %1 cannot be opened").arg(archivo));
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            return false;
        }
        m_lockFiles.insert(key, fd);
        return true;
    }

    // A lock folder this user may not make files in, or a lock file this
    // user may not read, that an older version left (FolderFiles.h) is set
    // aside, said in the log, and made anew. True when it was found so.
    static bool setAsideIfLeftByOlder(const QString& path, const folderfiles::Likeness& like, bool folder)
    {
        bool found = false;
        const QString aside = folderfiles::setAsideIfLeftByOlder(path, like, folder ? W_OK | X_OK : R_OK, &found);
        if (!aside.isEmpty())
            qCWarning(lcNamedLocks).noquote()
                << QStringLiteral("The lock %1 %2, which this user may not use, was left by an older version: it "
                                  "was set aside as %3 and made anew.")
                       .arg(folder ? QStringLiteral("folder") : QStringLiteral("file"), path, aside);
        return found;
    }

    void releaseNamedLock(const QString& key) override
    {
        const int fd = m_lockFiles.take(key);
        if (fd > 0) {
            ::flock(fd, LOCK_UN);
            ::close(fd);
        }
    }

    // A read under limits: every column and table the statement reads, a *
    // expanded, a view's own reads included, passes the limits when it is
    // prepared (or prepared anew), or the preparation fails (SQLITE_AUTH).
    static int authorize(void* self, int action, const char* a, const char* b, const char* schema, const char*)
    {
        auto* p = static_cast<SqlitePhysical*>(self);
        if (!p->limitedRead || !p->limitedRead->limits)
            return SQLITE_OK;
        switch (action) {
        case SQLITE_READ:
            return p->authorizeRead(QString::fromUtf8(a ? a : ""), QString::fromUtf8(b ? b : ""),
                                    QString::fromUtf8(schema ? schema : ""));
        case SQLITE_ATTACH:
        case SQLITE_DETACH:
            return p->deny(ReadDenied::Statement, action == SQLITE_ATTACH ? QStringLiteral("ATTACH")
                                                                          : QStringLiteral("DETACH"));
        default:
            return SQLITE_OK;
        }
    }
    int authorizeRead(const QString& table, const QString& column, const QString& schema)
    {
        const ReadLimits& limits = *limitedRead->limits;
        // the engine's catalogue and what its own databases hold (the pragma
        // functions): names and types, none of the program's rows
        if (table.startsWith(u"sqlite_", Qt::CaseInsensitive) || schema.isEmpty() || schema == u"main" ||
            schema == u"temp")
            return SQLITE_OK;
        if (schema.compare(limits.database, Qt::CaseInsensitive) == 0) {
            if (table.startsWith(u"vk_", Qt::CaseInsensitive) || !limits.tableReadable(table))
                return deny(ReadDenied::Table, table);
            if (!column.isEmpty() && !limits.columnReadable(table, column))
                return deny(ReadDenied::Column, table + u'.' + column);
            return SQLITE_OK;
        }
        // which database has which number (DB_ID)
        if (schema == u"master" && table == u"vk_databases" &&
            (column.isEmpty() || column == u"dbid" || column == u"name"))
            return SQLITE_OK;
        return deny(ReadDenied::Database, schema);
    }
    // A read under limits with a time bound: the engine's statement is
    // stopped once the run's time is over (SQLITE_INTERRUPT). Asked every
    // thousand steps of the engine while such a read runs, silent otherwise.
    static int progress(void* self)
    {
        auto* p = static_cast<SqlitePhysical*>(self);
        if (!p->limitedRead || !p->limitedRead->deadline || std::chrono::steady_clock::now() < *p->limitedRead->deadline)
            return 0;
        p->m_stoppedAfter = p->limitedRead->limits->time;
        return 1;
    }
    void watchTime()
    {
        const bool wanted = limitedRead && limitedRead->deadline;
        if (wanted == m_timeWatched)
            return;
        sqlite3_progress_handler(m_db, wanted ? 1000 : 0, wanted ? progress : nullptr, this);
        m_timeWatched = wanted;
    }

    int deny(ReadDenied::Reason reason, const QString& name)
    {
        if (!m_denied) {
            m_denied = true;
            m_deniedReason = reason;
            m_deniedName = name;
        }
        return SQLITE_DENY;
    }

    KeptStatement take(const QString& sql)
    {
        KeptStatement k;
        // a read under limits is prepared anew: a kept statement was prepared
        // without them
        m_denied = false;
        m_stoppedAfter.reset();
        watchTime();
        const auto it = limitedRead ? m_stmts.end() : m_stmts.find(sql);
        if (it != m_stmts.end()) {
            k = std::move(it.value());
            m_stmts.erase(it);
        } else {
            const int rc = sqlite3_prepare16_v3(m_db, sql.utf16(), int(sql.size() * 2), SQLITE_PREPARE_PERSISTENT,
                                                &k.stmt, nullptr);
            if (rc != SQLITE_OK) {
                sqlite3_finalize(k.stmt);
                fail(rc);
            }
        }
        if (m_queryOnly && !mayRunQueryOnly(k.stmt)) {
            giveBack(sql, std::move(k));
            throw DbError(DbError::Other, QStringLiteral("attempt to write a readonly database"), QString());
        }
        // A write outside a transaction (a transaction of its own) queues
        // with the other writers too, until the statement is given back.
        if (!m_turnStatement && !m_turn->held() && sqlite3_get_autocommit(m_db) && !sqlite3_stmt_readonly(k.stmt)) {
            const auto deadline = waitDeadline();
            try {
                takeTurn(deadline);
            } catch (...) {
                giveBack(sql, std::move(k));
                throw;
            }
            m_turnStatement = k.stmt;
            m_turnDeadline = deadline;
        }
        return k;
    }

    // What a read-only run may step: statements the engine says write
    // nothing (kept ones included, which an authorizer would not see again),
    // and no PRAGMA or VACUUM, which change the connection or write files
    // without writing a table.
    static bool mayRunQueryOnly(sqlite3_stmt* stmt)
    {
        if (!sqlite3_stmt_readonly(stmt))
            return false;
        const char* sql = sqlite3_sql(stmt);
        while (sql && std::isspace(static_cast<unsigned char>(*sql)))
            ++sql;
        return !sql || (qstrnicmp(sql, "PRAGMA", 6) != 0 && qstrnicmp(sql, "VACUUM", 6) != 0);
    }

    void giveBack(const QString& sql, KeptStatement k)
    {
        sqlite3_reset(k.stmt);
        if (k.stmt == m_turnStatement) {
            m_turnStatement = nullptr;
            m_turnDeadline.reset();
            m_turn->release();
        }
        sqlite3_clear_bindings(k.stmt);
        if (m_stmts.size() > 300)
            finalizeKept();
        if (m_stmts.contains(sql))
            sqlite3_finalize(k.stmt);
        else
            m_stmts.insert(sql, std::move(k));
    }

    void finalizeKept()
    {
        for (const KeptStatement& k : std::as_const(m_stmts))
            sqlite3_finalize(k.stmt);
        m_stmts.clear();
    }

    void bind(sqlite3_stmt* s, const QVariantList& params)
    {
        const int n = sqlite3_bind_parameter_count(s);
        for (int i = 0; i < n && i < params.size(); ++i) {
            const QVariant& v = params[i];
            int rc;
            if (v.isNull() || !v.isValid())
                rc = sqlite3_bind_null(s, i + 1);
            else
                switch (v.typeId()) {
                case QMetaType::Int:
                case QMetaType::UInt:
                case QMetaType::LongLong:
                case QMetaType::ULongLong:
                case QMetaType::Short:
                case QMetaType::Bool:
                    rc = sqlite3_bind_int64(s, i + 1, v.toLongLong());
                    break;
                case QMetaType::Double:
                case QMetaType::Float:
                    rc = sqlite3_bind_double(s, i + 1, v.toDouble());
                    break;
                case QMetaType::QByteArray: {
                    const QByteArray b = v.toByteArray();
                    rc = sqlite3_bind_blob(s, i + 1, b.constData(), int(b.size()), SQLITE_TRANSIENT);
                    break;
                }
                default: {
                    const QString t = v.toString();
                    rc = sqlite3_bind_text16(s, i + 1, t.utf16(), int(t.size() * 2), SQLITE_TRANSIENT);
                }
                }
            if (rc != SQLITE_OK)
                fail(rc);
        }
    }

    std::unique_ptr<Cursor> query(const QString& sql, const QVariantList& params) override
    {
        KeptStatement k = take(sql);
        try {
            bind(k.stmt, params);
        } catch (...) {
            giveBack(sql, std::move(k));
            throw;
        }
        return std::make_unique<SqliteCursor>(this, sql, std::move(k));
    }

    qint64 execute(const QString& sql, const QVariantList& params) override
    {
        KeptStatement k = take(sql);
        int rc;
        try {
            bind(k.stmt, params);
            startStatement();
            do {
                rc = sqlite3_step(k.stmt);
            } while (rc == SQLITE_ROW);
            if (rc != SQLITE_DONE)
                fail(rc);
        } catch (...) {
            giveBack(sql, std::move(k));
            throw;
        }
        giveBack(sql, std::move(k));
        return sqlite3_changes64(m_db);
    }

    // A statement of the layer's own, not translated: prepared, its result
    // code in `prepared`, finalized when it goes.
    using OwnStatement = std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)>;
    OwnStatement prepareOwn(const QString& sql, int& prepared)
    {
        sqlite3_stmt* raw = nullptr;
        prepared = sqlite3_prepare16_v2(m_db, sql.utf16(), int(sql.size() * 2), &raw, nullptr);
        return OwnStatement(raw, sqlite3_finalize);
    }

    [[noreturn]] void fail(int rc)
    {
        if (rc == SQLITE_AUTH && std::exchange(m_denied, false))
            throw ReadDenied(m_deniedReason, m_deniedName);
        if (rc == SQLITE_INTERRUPT && m_stoppedAfter)
            throw ReadStopped(*std::exchange(m_stoppedAfter, std::nullopt));
        throwSqlite(m_db, rc, writtenTables, std::exchange(m_busyRanOut, false));
    }
    // A statement begins: its waits share one deadline, the writers' turn's
    // when it follows one, else set by its first wait; inside a statement of
    // the caller's, the one that statement's first wait set.
    void startStatement()
    {
        m_busyRanOut = false;
        if (m_callerStatements == 0 || !m_waitDeadline)
            m_waitDeadline = m_turnDeadline;
    }
    void statementBegins() override
    {
        if (m_callerStatements++ == 0) {
            m_waitDeadline.reset();
            readThroughLogsThatAppeared();
        }
    }
    void statementEnds() override
    {
        if (--m_callerStatements == 0)
            m_waitDeadline.reset();
    }
    // The deadline of a wait beginning now: the caller's statement's when one
    // of its waits set it.
    std::chrono::steady_clock::time_point waitDeadline() const
    {
        if (m_callerStatements > 0 && m_waitDeadline)
            return *m_waitDeadline;
        return std::chrono::steady_clock::now() + LockWaitTimeout();
    }
    // A later step of a statement: a busy it meets has not waited yet.
    void stepping() { m_busyRanOut = false; }

    // SQLite's busy wait, bounded by the lock wait time as PostgreSQL's
    // lock_timeout bounds a wait there, once for the statement however many
    // locks it waits for: from its first busy, or up to the deadline of the
    // writers' turn it follows.
    static int busyWait(void* self, int count) { return static_cast<SqlitePhysical*>(self)->busy(count); }
    int busy(int count)
    {
        static constexpr int kPauses[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
        const auto now = std::chrono::steady_clock::now();
        if (!m_waitDeadline)
            m_waitDeadline = waitDeadline();
        const auto deadline = *m_waitDeadline;
        if (now >= deadline) {
            m_busyRanOut = true;
            return 0;
        }
        const auto pause = std::chrono::milliseconds(kPauses[std::min(count, int(std::size(kPauses)) - 1)]);
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
        return 1;
    }

    // The data folder's writers' turn (WritersTurn.h), waited for up to the
    // lock wait time; one that does not come fails as a lock wait that ran out.
    void takeTurn(WritersTurn::Deadline deadline)
    {
        if (!m_turn->take(deadline))
            throw DbError::lockWaitRanOut(lockWaitText(),
                                          QStringLiteral("the writers' turn of %1 did not come within %2 ms")
                                              .arg(m_folder)
                                              .arg(LockWaitTimeout().count()));
    }

    // ----------------------------------------------------------- databases

    QString fileOf(const QString& name) const
    {
        QDir dir(m_folder);
        for (const QString& f : dir.entryList({QStringLiteral("*.db")}, QDir::Files))
            if (QFileInfo(f).completeBaseName().compare(name, Qt::CaseInsensitive) == 0)
                return dir.filePath(f);
        return QString();
    }

    bool databaseExists(const QString& name) override
    {
        if (name.compare(u"master", Qt::CaseInsensitive) == 0)
            return true;
        if (m_attached.contains(name.toLower()))
            return true;
        return !fileOf(name).isEmpty();
    }

    void attach(const QString& name, const QString& file)
    {
        // keep below the engine's limit: let go of the database used least recently
        if (m_attached.size() + 1 >= m_attachLimit && !transaction().running()) {
            QString victim;
            qint64 oldest = std::numeric_limits<qint64>::max();
            for (auto it = m_attached.cbegin(); it != m_attached.cend(); ++it)
                if (it.key() != u"master" && it.value() < oldest) {
                    oldest = it.value();
                    victim = it.key();
                }
            if (!victim.isEmpty())
                detach(victim);
        }
        finalizeKept();
        const QString s = BackendIdentifier(Dialect::SQLite, name);
        try {
            execute(QStringLiteral("ATTACH DATABASE %1 AS %2").arg(QuoteSqlString(file), s), {});
            m_attached.insert(name.toLower(), ++m_clock);
            m_aliases.insert(name.toLower(), name);
            if (readsAsItStands(m_db, name.toUtf8().constData()))
                m_asItStands.insert(name.toLower(), file);
            emptyKeptLogOnLeaving(name);
            setUp(name.toLower());
            m_dateTimesPending.insert(name.toLower());
            bringDateTimesUpToDate(name.toLower());
        } catch (const DbError& e) {
            // The first reading of the file: here the damaged one is known.
            if (!e.serverText().startsWith(u"A database file of the data folder"))
                throw;
            if (m_attached.contains(name.toLower()))
                detach(name.toLower());
            throw DbError(DbError::Other,
                          QStringLiteral("The database file '%1' is damaged or is not a database file.").arg(file),
                          e.backendMessage(), file);
        }
    }

    // A log the file layer keeps when the last session leaves
    // (SqliteFolderVfs.h) is emptied then, its content in the database: those
    // who may only read the database read the whole log at every sign-in.
    // After a checkpoint it is cut back to a few megabytes, more than the
    // thousand pages at which one runs.
    void emptyKeptLogOnLeaving(const QString& alias)
    {
        int kept = -1;
        if (sqlite3_file_control(m_db, alias.toUtf8().constData(), SQLITE_FCNTL_PERSIST_WAL, &kept) == SQLITE_OK &&
            kept == 1)
            readSetting(QStringLiteral("PRAGMA %1.journal_size_limit = 8388608").arg(BackendIdentifier(Dialect::SQLite, alias)));
    }

    // What the layer needs of a database before it writes there: the WAL
    // journal and the table of identity counters. Set once in a database's
    // life, when it is made or first opened for writing; asked first, since
    // setting them is a write, and a reader that uses a database takes no
    // writers' turn. A read-only run, or a transaction for the journal,
    // leaves them to this connection's next use of the database.
    void setUp(const QString& lower)
    {
        const QString s = BackendIdentifier(Dialect::SQLite, m_aliases.value(lower));
        const QString createCounters =
            QStringLiteral("CREATE TABLE IF NOT EXISTS %1.vk_sequences (tbl TEXT PRIMARY KEY, value INTEGER NOT NULL)").arg(s);
        // A file this user may only read needs nothing a writer needs, and
        // a transaction only reads it, as BEGIN IMMEDIATE does.
        if (sqlite3_db_readonly(m_db, m_aliases.value(lower).toUtf8().constData()) == 1) {
            m_setUpPending.remove(lower);
            return;
        }
        // the engine's own transaction (a read-only run has none)
        const bool inTransaction = !sqlite3_get_autocommit(m_db);
        const bool joining = inTransaction && !m_queryOnly;
        const bool counters =
            joining ? joinTransaction(s)
                    : readSetting(QStringLiteral("SELECT count(*) FROM %1.sqlite_master WHERE type = 'table' AND name = "
                                                 "'vk_sequences'")
                                      .arg(s))
                              .toInt() > 0;
        const bool wal =
            readSetting(QStringLiteral("PRAGMA %1.journal_mode").arg(s)).toString().compare(u"wal", Qt::CaseInsensitive) == 0;
        if (wal && counters) {
            m_setUpPending.remove(lower);
            return;
        }
        m_setUpPending.insert(lower);
        if (m_queryOnly)
            return;
        if (!counters)
            execute(createCounters, {});
        if (!wal) {
            if (inTransaction)
                return;
            execute(QStringLiteral("PRAGMA %1.journal_mode = WAL").arg(s), {});
        }
        m_setUpPending.remove(lower);
    }

    // The tables of which date-time columns lack the collation VKDT (files
    // made before date-time columns were declared with it) and their
    // CREATE TABLE with it: one read of the schema, and the columns'
    // collations, which the engine holds in memory.
    QList<std::pair<QString, QString>> dateTimeRewrites(const QString& alias)
    {
        const QString sql =
            QStringLiteral("SELECT m.name, m.sql, p.name, p.type FROM %1.sqlite_master m, pragma_table_info(m.name, %2) p "
                           "WHERE m.type = 'table' AND m.name NOT LIKE 'sqlite\\_%' ESCAPE '\\' AND m.sql NOT LIKE 'CREATE VIRTUAL%' "
                           "ORDER BY m.name")
                .arg(BackendIdentifier(Dialect::SQLite, alias), QuoteSqlString(alias));
        int prepared = SQLITE_OK;
        const OwnStatement stmt = prepareOwn(sql, prepared);
        if (prepared != SQLITE_OK)
            fail(prepared);
        startStatement();
        auto text = [&](int i) { return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), i))); };
        const QByteArray schema = alias.toUtf8();
        QList<std::pair<QString, QString>> out;
        QString table, create;
        QSet<QString> columns;
        auto flush = [&] {
            if (!columns.isEmpty()) {
                const QString rewritten = CollateDateTimeColumns(create, columns);
                if (!rewritten.isEmpty())
                    out.append({table, rewritten});
            }
            columns.clear();
        };
        int rc;
        while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
            if (text(0) != table) {
                flush();
                table = text(0);
                create = text(1);
            }
            if (!IsDateTimeTypeName(text(3).trimmed()))
                continue;
            const char* collation = nullptr;
            if (sqlite3_table_column_metadata(m_db, schema.constData(), table.toUtf8().constData(),
                                              reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 2)), nullptr,
                                              &collation, nullptr, nullptr, nullptr) == SQLITE_OK &&
                collation && qstricmp(collation, "BINARY") == 0)
                columns.insert(text(2).toLower());
        }
        if (rc != SQLITE_DONE)
            fail(rc);
        flush();
        return out;
    }

    // A file made before date-time columns were declared COLLATE VKDT is
    // brought up to date the first time a connection that may write it
    // opens it outside a transaction: each such column's declaration gains
    // the collation in the schema (SQLite's procedure for a change of a
    // table the ALTER TABLE statement cannot make, by writable_schema) and
    // the table's indexes are made again in the new order. The stored texts
    // are not touched. All of it in one transaction, under the writers'
    // turn, asked again once the turn is held, so another process that
    // opens the file at the same time does it once.
    // A table the new order would leave against its own rules (the same
    // instant twice in a unique key, a row its CHECK would refuse) keeps its
    // order as text, the others take it; a change that fails otherwise
    // (no room left, a lock) changes nothing. Either way the journal it
    // wrote is given back at once and the sign-in goes on; what refused is
    // noted in the file (noteRefusal), so the opens after only read it until
    // the rows or declarations it depends on change, or more room is free.
    void bringDateTimesUpToDate(const QString& lower)
    {
        if (m_queryOnly || !sqlite3_get_autocommit(m_db) || !m_dateTimesPending.contains(lower))
            return;
        const QString alias = m_aliases.value(lower);
        m_dateTimesPending.remove(lower);
        try {
            if (sqlite3_db_readonly(m_db, alias.toUtf8().constData()) != 0 || dateTimesToGive(alias).isEmpty())
                return;
        } catch (const DbError& e) {
            // a damaged file is the open's error; a table the engine cannot
            // describe (of a module it lacks) only keeps the file as it is
            if (e.serverText().startsWith(u"A database file of the data folder"))
                throw;
            qCWarning(lcSqliteSchema).noquote()
                << QStringLiteral("The date-time columns of the database %1 were not looked at: %2 %3")
                       .arg(alias, e.serverText(), e.backendMessage());
            return;
        }
        const QString s = BackendIdentifier(Dialect::SQLite, alias);
        finalizeKept();
        // the turn is held through the change, its notes and the journal's
        // giving back, so no writer of the folder comes in between
        struct TurnHeld {
            WritersTurn& turn;
            bool held = false;
            ~TurnHeld()
            {
                if (held)
                    turn.release();
            }
        } turn{*m_turn};
        QList<std::pair<QString, QString>> tables;
        QString roomBefore;
        try {
            const auto deadline = waitDeadline();
            takeTurn(deadline);
            turn.held = true;
            m_turnDeadline = deadline;
            execute(QStringLiteral("BEGIN IMMEDIATE"), {});
            m_turnDeadline.reset();
            roomBefore = room();
            tables = dateTimesToGive(alias);
            giveTablesTheirOrder(alias, tables);
            execute(QStringLiteral("COMMIT"), {});
        } catch (const DbError& e) {
            m_turnDeadline.reset();
            const bool full = e.serverText() == QString::fromUtf8(sqlite3_errstr(SQLITE_FULL));
            endTransaction();
            qCWarning(lcSqliteSchema).noquote()
                << QStringLiteral("The date-time columns of the database %1 keep their order as text: %2 %3")
                       .arg(alias, e.serverText(), e.backendMessage());
            giveBackJournal(alias);
            if (full && !tables.isEmpty())
                noteRoom(alias, tables, roomBefore);
            return;
        }
        if (!tables.isEmpty())
            giveBackJournal(alias);
    }

    // Each table its date-time columns' collation, in a savepoint of its
    // own: one the new order leaves against its own rules is given back its
    // declaration and indexes and noted with the rows that refused it.
    // Any other failure is thrown, for the whole change to be undone.
    void giveTablesTheirOrder(const QString& alias, const QList<std::pair<QString, QString>>& tables)
    {
        const QString s = BackendIdentifier(Dialect::SQLite, alias);
        QSet<QString> refused;
        for (const auto& [table, create] : tables) {
            const QString before = declarations(s, table);
            execute(QStringLiteral("SAVEPOINT vk_datetime_order"), {});
            QString refusal;
            QStringList rows;
            try {
                setDeclaration(s, table, create);
                execute(QStringLiteral("REINDEX %1.%2").arg(s, BackendIdentifier(Dialect::SQLite, table)), {});
                // SQLite's own check of the table's CHECK constraints, now
                // compared in the new order
                if (create.contains(u"check", Qt::CaseInsensitive)) {
                    const QString checked =
                        readSetting(QStringLiteral("PRAGMA %1.quick_check(%2)").arg(s, QuoteSqlString(table))).toString();
                    if (checked != u"ok") {
                        refusal = checked;
                        rows = rowsAgainstChecks(s, table, create);
                    }
                }
            } catch (const DbError& e) {
                if (e.kind() != DbError::DuplicateKey)
                    throw;
                refusal = e.backendMessage();
                rows = rowsSharingAKey(s, alias, table);
            }
            if (refusal.isEmpty()) {
                execute(QStringLiteral("RELEASE vk_datetime_order"), {});
                forgetRefusal(s, table);
                continue;
            }
            execute(QStringLiteral("ROLLBACK TO vk_datetime_order"), {});
            execute(QStringLiteral("RELEASE vk_datetime_order"), {});
            noteRefusal(s, table, before, QStringLiteral("rows"), rows.join(u' '));
            refused.insert(table.toLower());
            qCWarning(lcSqliteSchema).noquote()
                << QStringLiteral("The date-time columns of the table %1 of the database %2 keep their order as text: %3")
                       .arg(table, alias, refusal);
        }
        QSet<QString> given;
        for (const auto& [table, create] : tables)
            if (!refused.contains(table.toLower()))
                given.insert(table.toLower());
        for (const auto& [table, create] : dateTimeRewrites(alias))
            if (given.contains(table.toLower()))
                throw DbError(DbError::Other, QStringLiteral("the date-time columns of %1 kept their order").arg(table),
                              QString());
    }

    // The table's declaration as given, in the schema, which the engine reads
    // again at its next statement (the schema's version moves on).
    void setDeclaration(const QString& s, const QString& table, const QString& create)
    {
        const qint64 version = readSetting(QStringLiteral("PRAGMA %1.schema_version").arg(s)).toLongLong();
        execute(QStringLiteral("PRAGMA writable_schema = ON"), {});
        try {
            execute(QStringLiteral("UPDATE %1.sqlite_master SET sql = ? WHERE type = 'table' AND name = ?").arg(s),
                    {create, table});
            execute(QStringLiteral("PRAGMA %1.schema_version = %2").arg(s).arg(version + 1), {});
        } catch (...) {
            sqlite3_exec(m_db, "PRAGMA writable_schema = OFF", nullptr, nullptr, nullptr);
            throw;
        }
        execute(QStringLiteral("PRAGMA writable_schema = OFF"), {});
    }

    // The transaction of the change ended, rolled back if the engine did not
    // end it already.
    void endTransaction()
    {
        if (!sqlite3_get_autocommit(m_db)) {
            try {
                execute(QStringLiteral("ROLLBACK"), {});
            } catch (const DbError&) {
            }
        }
        finalizeKept();
    }

    // The journal the change wrote (the indexes made again, or as many of
    // them as fitted) given back to the file system now rather than when the
    // last connection to the file closes: on a disk near full it holds the
    // room the sign-in's own writes need. Without waiting: another process
    // that is reading keeps it at its size, and the journal is used again.
    void giveBackJournal(const QString& alias)
    {
        const auto kept = std::exchange(m_waitDeadline, std::chrono::steady_clock::now());
        sqlite3_wal_checkpoint_v2(m_db, alias.toUtf8().constData(), SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
        m_waitDeadline = kept;
        m_busyRanOut = false;
    }

    // ------------------------------------------ tables that refused VKDT

    // What is remembered of a table that could not take the collation, in
    // the file's table vk_datetime_refusals: the declarations it had (its
    // own and its indexes', as the schema holds them), why ("rows" or
    // "room"), and what the refusal stands on: the rows that refused it,
    // "<row id>:<digest of its values>" each, blank-separated (none known
    // for a table without row ids, or a unique index over expressions or
    // part of the rows: then the declarations alone), or the room in bytes
    // that the folder's and the temporary files' file systems had, "<folder>
    // <temporary>". The note stands, and the table is not tried again, while
    // the declarations are the same and the rows are there unchanged, or
    // while neither file system has twice the room it had: the refusal did
    // not depend on anything else.
    struct Refusal {
        QString declarations;
        QString cause;
        QString evidence;
    };

    // The tables of dateTimeRewrites but those whose refusal stands.
    QList<std::pair<QString, QString>> dateTimesToGive(const QString& alias)
    {
        QList<std::pair<QString, QString>> out = dateTimeRewrites(alias);
        if (out.isEmpty())
            return out;
        const QString s = BackendIdentifier(Dialect::SQLite, alias);
        if (!hasRefusals(s))
            return out;
        QHash<QString, Refusal> refusals;
        for (const QVariantList& r :
             readRows(QStringLiteral("SELECT tbl, declarations, cause, evidence FROM %1.vk_datetime_refusals").arg(s)))
            refusals.insert(r.value(0).toString().toLower(),
                            {r.value(1).toString(), r.value(2).toString(), r.value(3).toString()});
        out.removeIf([&](const std::pair<QString, QString>& t) {
            const auto it = refusals.constFind(t.first.toLower());
            return it != refusals.cend() && refusalStands(s, t.first, *it);
        });
        return out;
    }

    bool refusalStands(const QString& s, const QString& table, const Refusal& r)
    {
        if (declarations(s, table) != r.declarations)
            return false;
        if (r.cause == u"room") {
            const QStringList then = r.evidence.split(u' ');
            const QStringList now = room().split(u' ');
            for (qsizetype i = 0; i < now.size(); ++i)
                if (now[i].toLongLong() > 2 * then.value(i).toLongLong())
                    return false;
            return true;
        }
        for (const QString& row : r.evidence.split(u' ', Qt::SkipEmptyParts))
            if (rowDigest(s, table, row.section(u':', 0, 0).toLongLong()) != row.section(u':', 1))
                return false;
        return true;
    }

    bool hasRefusals(const QString& s)
    {
        return readSetting(QStringLiteral("SELECT count(*) FROM %1.sqlite_master WHERE type = 'table' AND name = "
                                          "'vk_datetime_refusals'")
                               .arg(s))
                   .toInt() > 0;
    }

    void noteRefusal(const QString& s, const QString& table, const QString& declarations, const QString& cause,
                     const QString& evidence)
    {
        execute(QStringLiteral("CREATE TABLE IF NOT EXISTS %1.vk_datetime_refusals (tbl TEXT PRIMARY KEY COLLATE NOCASE, "
                               "declarations TEXT NOT NULL, cause TEXT NOT NULL, evidence TEXT NOT NULL)")
                    .arg(s),
                {});
        execute(QStringLiteral("INSERT OR REPLACE INTO %1.vk_datetime_refusals (tbl, declarations, cause, evidence) "
                               "VALUES (?, ?, ?, ?)")
                    .arg(s),
                {table, declarations, cause, evidence});
    }

    void forgetRefusal(const QString& s, const QString& table)
    {
        if (hasRefusals(s))
            execute(QStringLiteral("DELETE FROM %1.vk_datetime_refusals WHERE tbl = ?").arg(s), {table});
    }

    // A change that ran out of room, noted for each of its tables in a
    // transaction of its own, once the journal gave the room back. Noting
    // it may fail too (the room is still short): then the next open tries
    // again.
    void noteRoom(const QString& alias, const QList<std::pair<QString, QString>>& tables, const QString& roomBefore)
    {
        const QString s = BackendIdentifier(Dialect::SQLite, alias);
        try {
            execute(QStringLiteral("BEGIN IMMEDIATE"), {});
            for (const auto& [table, create] : tables)
                noteRefusal(s, table, declarations(s, table), QStringLiteral("room"), roomBefore);
            execute(QStringLiteral("COMMIT"), {});
        } catch (const DbError& e) {
            endTransaction();
            qCWarning(lcSqliteSchema).noquote()
                << QStringLiteral("The database %1 could not note that its date-time columns keep their order: %2 %3")
                       .arg(alias, e.serverText(), e.backendMessage());
        }
        giveBackJournal(alias);
    }

    // The declarations of a table and of its indexes, as the schema holds
    // them.
    QString declarations(const QString& s, const QString& table)
    {
        return readSetting(QStringLiteral("SELECT group_concat(sql, char(10)) FROM (SELECT sql FROM %1.sqlite_master "
                                          "WHERE tbl_name = ? AND type IN ('table', 'index') AND sql IS NOT NULL "
                                          "ORDER BY type DESC, name)")
                               .arg(s),
                           {table})
            .toString();
    }

    // A digest of the values of the row with that id, "" when there is none.
    QString rowDigest(const QString& s, const QString& table, qint64 rowid)
    {
        int prepared = SQLITE_OK;
        const OwnStatement stmt = prepareOwn(
            QStringLiteral("SELECT * FROM %1.%2 WHERE rowid = ?").arg(s, BackendIdentifier(Dialect::SQLite, table)),
            prepared);
        if (prepared != SQLITE_OK)
            fail(prepared);
        sqlite3_bind_int64(stmt.get(), 1, rowid);
        startStatement();
        const int rc = sqlite3_step(stmt.get());
        if (rc == SQLITE_DONE)
            return QString();
        if (rc != SQLITE_ROW)
            fail(rc);
        QCryptographicHash hash(QCryptographicHash::Sha1);
        for (int i = 0; i < sqlite3_column_count(stmt.get()); ++i) {
            const int type = sqlite3_column_type(stmt.get(), i);
            QByteArray value;
            if (type == SQLITE_INTEGER) {
                const qint64 v = sqlite3_column_int64(stmt.get(), i);
                value = QByteArray(reinterpret_cast<const char*>(&v), sizeof v);
            } else if (type == SQLITE_FLOAT) {
                const double v = sqlite3_column_double(stmt.get(), i);
                value = QByteArray(reinterpret_cast<const char*>(&v), sizeof v);
            } else if (type != SQLITE_NULL) {
                value = QByteArray(static_cast<const char*>(sqlite3_column_blob(stmt.get(), i)),
                                   sqlite3_column_bytes(stmt.get(), i));
            }
            hash.addData(QByteArray::number(type) + ':' + QByteArray::number(value.size()) + ':');
            hash.addData(value);
        }
        return QString::fromLatin1(hash.result().toHex());
    }

    // "<row id>:<digest>" of each row.
    QStringList rowEvidence(const QString& s, const QString& table, const QList<qint64>& rowids)
    {
        QStringList out;
        for (const qint64 id : rowids)
            out << QStringLiteral("%1:%2").arg(id).arg(rowDigest(s, table, id));
        return out;
    }

    // Inside the change, the new order in place: a row that one of the
    // table's CHECK constraints now refuses.
    QStringList rowsAgainstChecks(const QString& s, const QString& table, const QString& create)
    {
        try {
            for (const QString& check : CheckExpressions(create)) {
                const QVariant id =
                    readSetting(QStringLiteral("SELECT rowid FROM %1.%2 WHERE NOT (%3) LIMIT 1")
                                    .arg(s, BackendIdentifier(Dialect::SQLite, table), check));
                if (id.isValid())
                    return rowEvidence(s, table, {id.toLongLong()});
            }
        } catch (const DbError&) {
            // a table without row ids, a check this reading takes amiss
        }
        return {};
    }

    // Inside the change, the new order in place but not yet in the indexes:
    // two rows that one of the table's unique keys now holds as one, read
    // from the table itself.
    QStringList rowsSharingAKey(const QString& s, const QString& alias, const QString& table)
    {
        try {
            for (const QVariantList& index : readRows(
                     QStringLiteral("SELECT name FROM pragma_index_list(?, ?) WHERE \"unique\" AND NOT partial"),
                     {table, alias})) {
                QStringList group, known;
                bool plain = true;
                for (const QVariantList& c :
                     readRows(QStringLiteral("SELECT cid, name, coll FROM pragma_index_xinfo(?, ?) WHERE key ORDER BY seqno"),
                              {index.value(0), alias})) {
                    const QString column = BackendIdentifier(Dialect::SQLite, c.value(1).toString());
                    plain = plain && c.value(0).toLongLong() >= 0;
                    group << QStringLiteral("%1 COLLATE %2").arg(column, BackendIdentifier(Dialect::SQLite, c.value(2).toString()));
                    known << column + QStringLiteral(" IS NOT NULL");
                }
                if (!plain || group.isEmpty())
                    continue;
                const QList<QVariantList> pair = readRows(
                    QStringLiteral("SELECT min(rowid), max(rowid) FROM %1.%2 NOT INDEXED WHERE %3 GROUP BY %4 HAVING "
                                   "count(*) > 1 LIMIT 1")
                        .arg(s, BackendIdentifier(Dialect::SQLite, table), known.join(QStringLiteral(" AND ")),
                             group.join(QStringLiteral(", "))));
                if (!pair.isEmpty())
                    return rowEvidence(s, table, {pair[0].value(0).toLongLong(), pair[0].value(1).toLongLong()});
            }
        } catch (const DbError&) {
            // a table without row ids
        }
        return {};
    }

    // The room the data folder's file system has, and that of the folder
    // where SQLite writes its temporary files (the sorts of the indexes made
    // again), in bytes: "<folder> <temporary>".
    QString room() const
    {
        return QStringLiteral("%1 %2")
            .arg(std::max<qint64>(0, QStorageInfo(m_folder).bytesAvailable()))
            .arg(std::max<qint64>(0, QStorageInfo(sqliteTemporaryFolder()).bytesAvailable()));
    }

    // Where SQLite writes its temporary files on Unix: the first folder it
    // may write of these.
    static QString sqliteTemporaryFolder()
    {
        QStringList folders;
        if (sqlite3_temp_directory)
            folders << QString::fromUtf8(sqlite3_temp_directory);
        folders << qEnvironmentVariable("SQLITE_TMPDIR") << qEnvironmentVariable("TMPDIR") << QStringLiteral("/var/tmp")
                << QStringLiteral("/usr/tmp") << QStringLiteral("/tmp");
        for (const QString& f : std::as_const(folders))
            if (!f.isEmpty() && QFileInfo(f).isDir() && ::access(QFile::encodeName(f).constData(), W_OK | X_OK) == 0)
                return f;
        return QStringLiteral(".");
    }

    // A database file that may be written, attached inside a transaction,
    // which holds the writers' turn, joins it as those attached at its BEGIN
    // IMMEDIATE did: its write lock taken now, waiting for it if need be, by
    // a write of nothing. Read first, it could not become a write while
    // another writer held it (the engine does not wait then). False when it
    // has no counters table yet, whose making takes the lock.
    bool joinTransaction(const QString& schema)
    {
        const QString sql = QStringLiteral("DELETE FROM %1.vk_sequences WHERE 0").arg(schema);
        int prepared = SQLITE_OK;
        const OwnStatement stmt = prepareOwn(sql, prepared);
        if (prepared != SQLITE_OK)
            return false;
        startStatement();
        const int rc = sqlite3_step(stmt.get());
        if (rc != SQLITE_DONE)
            fail(rc);
        return true;
    }

    // The first value of a statement of the layer's own that changes nothing
    // (a setting read, the catalogue), which neither the writers' turn nor a
    // read-only run needs to see: SQLite counts a PRAGMA that reads as a
    // write. Invalid when there is no row.
    QVariant readSetting(const QString& sql, const QVariantList& params = {})
    {
        const QList<QVariantList> rows = readRows(sql, params, 1);
        return rows.isEmpty() ? QVariant() : rows.first().value(0);
    }

    // The rows of such a statement, `most` of them at most (the engine stops
    // there), each value as the engine holds it (integers, reals, texts;
    // blobs and nulls as null).
    QList<QVariantList> readRows(const QString& sql, const QVariantList& params = {}, int most = -1)
    {
        int prepared = SQLITE_OK;
        const OwnStatement stmt = prepareOwn(sql, prepared);
        if (prepared != SQLITE_OK)
            fail(prepared);
        bind(stmt.get(), params);
        startStatement();
        QList<QVariantList> out;
        int rc = SQLITE_DONE;
        while (out.size() != most && (rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
            QVariantList row;
            for (int i = 0; i < sqlite3_column_count(stmt.get()); ++i)
                switch (sqlite3_column_type(stmt.get(), i)) {
                case SQLITE_INTEGER: row << qlonglong(sqlite3_column_int64(stmt.get(), i)); break;
                case SQLITE_FLOAT: row << sqlite3_column_double(stmt.get(), i); break;
                case SQLITE_TEXT:
                    row << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), i)));
                    break;
                default: row << QVariant();
                }
            out << row;
        }
        if (rc != SQLITE_DONE && rc != SQLITE_ROW)
            fail(rc);
        return out;
    }

    void detach(const QString& lower)
    {
        finalizeKept();
        execute(QStringLiteral("DETACH DATABASE %1").arg(BackendIdentifier(Dialect::SQLite, m_aliases.value(lower))), {});
        m_attached.remove(lower);
        m_aliases.remove(lower);
        m_setUpPending.remove(lower);
        m_dateTimesPending.remove(lower);
        m_asItStands.remove(lower);
    }

    // A database this user may only read, read as its file stands while its
    // log and shared-memory index were not there (SqliteFolderVfs.h), is
    // attached again once they are: read through them, it shows what was
    // written since, and its writers copy their log into it again. Before a
    // statement of the caller's, outside a transaction; one with a statement
    // still open waits for the next.
    void readThroughLogsThatAppeared()
    {
        if (m_asItStands.isEmpty() || !sqlite3_get_autocommit(m_db))
            return;
        const QHash<QString, QString> standing = m_asItStands;
        for (auto it = standing.cbegin(); it != standing.cend(); ++it) {
            if (!readableThroughLog(it.value()))
                continue;
            const QString name = m_aliases.value(it.key());
            try {
                detach(it.key());
            } catch (const DbError&) {
                continue;
            }
            try {
                attach(name, it.value());
            } catch (const DbError& e) {
                // attached at its next use
                qCWarning(lcSqliteSchema).noquote()
                    << QStringLiteral("The database %1 could not be attached again: %2").arg(name, e.serverText());
            }
        }
    }

    void useDatabase(const QString& name) override
    {
        const QString l = name.toLower();
        auto it = m_attached.find(l);
        if (it != m_attached.end()) {
            it.value() = ++m_clock;
            if (!m_setUpPending.isEmpty() && !m_queryOnly && m_setUpPending.contains(l))
                setUp(l);
            if (!m_dateTimesPending.isEmpty())
                bringDateTimesUpToDate(l);
            return;
        }
        const QString f = fileOf(name);
        if (f.isEmpty())
            throw DbError(DbError::DatabaseNotFound,
                          QStringLiteral("Cannot open database \"%1\" requested by the login. The login failed.").arg(name),
                          QString(), name);
        attach(name, f);
        registerDatabase(name, QString(), f);
    }

    // Asked first: a database registered already is only read.
    void registerDatabase(const QString& name, const QString& collation, const QString& file)
    {
        auto registered = query(QStringLiteral("SELECT 1 FROM \"master\".vk_databases WHERE name = ?"), {name});
        if (registered->next() || m_queryOnly)
            return;
        registered.reset();
        execute(QStringLiteral("INSERT OR IGNORE INTO \"master\".vk_databases (name, dbcollation, filename, crdate) VALUES "
                               "(?, ?, ?, ?)"),
                {name, collation.isEmpty() ? kReportedCollation.toString() : collation, file,
                 CanonicalDateTime(LocalTimeZone::now())});
    }

    void createDatabase(const QString& name, const QString& collation) override
    {
        if (name.isEmpty() || name.contains(u'/') || name.contains(u'\\') || name.startsWith(u'.'))
            throw DbError(DbError::Other, QStringLiteral("Invalid database name '%1'.").arg(name), QString());
        const QString f = QDir(m_folder).filePath(name + QStringLiteral(".db"));
        attach(name, f);
        registerDatabase(name, collation, f);
    }

    void dropDatabase(const QString& name) override
    {
        if (m_attached.contains(name.toLower()))
            detach(name.toLower());
        const QString f = fileOf(name);
        if (!f.isEmpty()) {
            QFile::remove(f);
            QFile::remove(f + QStringLiteral("-wal"));
            QFile::remove(f + QStringLiteral("-shm"));
            QFile::remove(f + QStringLiteral("-readers"));
        }
        execute(QStringLiteral("DELETE FROM \"master\".vk_databases WHERE name = ?"), {name});
    }

    QStringList tableNames(const QString& database) override
    {
        useDatabase(database);
        QStringList out;
        auto c = query(QStringLiteral("SELECT name FROM %1.sqlite_master WHERE type = 'table' AND name NOT LIKE "
                                      "'sqlite!_%' ESCAPE '!' AND name NOT LIKE 'vk!_%' ESCAPE '!' ORDER BY name")
                           .arg(BackendIdentifier(Dialect::SQLite, database)),
                       {});
        while (c->next())
            out << c->value(0).toString();
        return out;
    }

    void backup(const QString& database, const QString& file) override
    {
        useDatabase(database);
        sqlite3* dest = nullptr;
        if (sqlite3_open(QFile::encodeName(file).constData(), &dest) != SQLITE_OK) {
            const QString m = QString::fromUtf8(sqlite3_errmsg(dest));
            sqlite3_close(dest);
            throw DbError(DbError::Other, QStringLiteral("Cannot open backup device '%1'.").arg(file), m);
        }
        const QByteArray schema = m_aliases.value(database.toLower(), database).toUtf8();
        sqlite3_backup* b = sqlite3_backup_init(dest, "main", m_db, schema.constData());
        if (!b) {
            const QString m = QString::fromUtf8(sqlite3_errmsg(dest));
            sqlite3_close(dest);
            throw DbError(DbError::Other, QStringLiteral("BACKUP DATABASE is terminating abnormally."), m);
        }
        sqlite3_backup_step(b, -1);
        sqlite3_backup_finish(b);
        const int rc = sqlite3_errcode(dest);
        const QString m = QString::fromUtf8(sqlite3_errmsg(dest));
        sqlite3_close(dest);
        if (rc != SQLITE_OK)
            throw DbError(DbError::Other, QStringLiteral("BACKUP DATABASE is terminating abnormally."), m);
    }

    int backupNameRoom() const override { return 4; }

    // The folder's databases, their journals, the sessions' registry and the
    // writers' queue, under any name that reaches them.
    bool keepsFile(const QString& file) override
    {
        struct stat target {};
        if (::stat(QFile::encodeName(file).constData(), &target) != 0)
            return false;
        const QStringList kept{QStringLiteral("*.db"), QStringLiteral("*.db-*"), QStringLiteral("sessions.registry*"),
                               QStringLiteral("writers.lock")};
        for (const QFileInfo& f : QDir(m_folder).entryInfoList(kept, QDir::Files | QDir::Hidden | QDir::System)) {
            struct stat own {};
            if (::stat(QFile::encodeName(f.filePath()).constData(), &own) == 0 && own.st_dev == target.st_dev &&
                own.st_ino == target.st_ino)
                return true;
        }
        return false;
    }

    // The tables of the program in an open file; -1 when it cannot be read.
    static int programTables(sqlite3* db)
    {
        sqlite3_stmt* st = nullptr;
        int n = -1;
        if (sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite!_%' "
                                   "ESCAPE '!' AND name NOT LIKE 'vk!_%' ESCAPE '!'",
                               -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            n = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
        return n;
    }

    void restore(const QString& database, const QString& file) override
    {
        if (!QFileInfo::exists(file))
            throw DbError(DbError::Other, QStringLiteral("Cannot open backup device '%1'. Operating system error 2(The "
                                                         "system cannot find the file specified.).").arg(file),
                          QString());
        if (!databaseExists(database))
            createDatabase(database, QString());
        useDatabase(database);
        sqlite3* src = nullptr;
        if (sqlite3_open_v2(QFile::encodeName(file).constData(), &src, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            sqlite3_close(src);
            throw DbError(DbError::Other, QStringLiteral("RESTORE DATABASE is terminating abnormally."), QString());
        }
        // A file that is no database, or holds no table of the program (an
        // empty file opens as an empty database), would only empty the
        // database: it is no backup.
        if (programTables(src) <= 0) {
            sqlite3_close(src);
            throw DbError(DbError::Other,
                          QStringLiteral("The media family on device '%1' is incorrectly formed. SQL Server cannot process "
                                         "this media family.").arg(file),
                          QStringLiteral("the backup holds no database with tables"));
        }
        const QByteArray schema = m_aliases.value(database.toLower(), database).toUtf8();
        finalizeKept();
        sqlite3_backup* b = sqlite3_backup_init(m_db, schema.constData(), src, "main");
        if (!b) {
            const QString m = QString::fromUtf8(sqlite3_errmsg(m_db));
            sqlite3_close(src);
            throw DbError(DbError::Other, QStringLiteral("RESTORE DATABASE is terminating abnormally."), m);
        }
        sqlite3_backup_step(b, -1);
        const int rc = sqlite3_backup_finish(b);
        sqlite3_close(src);
        if (rc != SQLITE_OK)
            throw DbError(DbError::Other, QStringLiteral("RESTORE DATABASE is terminating abnormally."),
                          QString::fromUtf8(sqlite3_errmsg(m_db)));
    }

    QString version() const override
    {
        return QStringLiteral("VOSKELT database layer on SQLite %1").arg(QString::fromLatin1(sqlite3_libversion()));
    }

    void setIsolation(const QString&) override {}

    QVariant identityAfterInsert(const QString& database, const QString& table) override
    {
        auto ti = tableInfo(database, table);
        if (!ti)
            return QVariant();
        for (const ColumnInfo& c : ti->columns)
            if (c.identity) {
                auto cur = query(QStringLiteral("SELECT %1 FROM %2.%3 WHERE rowid = last_insert_rowid()")
                                     .arg(BackendIdentifier(Dialect::SQLite, c.name), BackendIdentifier(Dialect::SQLite, database),
                                          BackendIdentifier(Dialect::SQLite, table)),
                                 {});
                return cur->next() ? cur->value(0) : QVariant();
            }
        return QVariant();
    }

    int registerSession(const QString& database, const QString& program, const QString& user) override
    {
        return m_sessions->add(database, program, user);
    }

    void unregisterSession(int spid) override { m_sessions->remove(spid); }

    void sessionDatabase(int spid, const QString& database) override { m_sessions->setDatabase(spid, database); }

    // A deferred transaction that reads and then writes fails at once, without
    // waiting, when another process wrote in between (a read snapshot cannot
    // be upgraded): the classic read-the-counter-then-insert of two users, or
    // two copies creating a new installation's tables. Taking the write lock
    // at the start makes the second one wait its turn instead.
    // The writers' turn comes first, so that writers get SQLite's write lock
    // in the order they asked for it; the transaction holds it to its end.
    void rawBegin() override
    {
        const auto deadline = waitDeadline();
        takeTurn(deadline);
        m_turnDeadline = deadline;
        try {
            execute(QStringLiteral("BEGIN IMMEDIATE"), {});
        } catch (...) {
            m_turnDeadline.reset();
            m_turn->release();
            throw;
        }
        m_turnDeadline.reset();
    }
    // Every statement of a read-only run is checked to write nothing before
    // it steps (readOnly below), so the run needs no transaction of its own:
    // each statement reads in its own, and no writer waits on the run.
    void rawBeginReadOnly() override {}
    // Checked statement by statement: setting the engine's query_only flag
    // would expire every kept statement of the connection, twice a run.
    void readOnly(bool on) override { m_queryOnly = on; }
    // A commit that fails leaves the transaction (and the turn) to its
    // roll-back, unless the engine ended it already.
    void rawCommit() override
    {
        try {
            execute(QStringLiteral("COMMIT"), {});
        } catch (...) {
            if (sqlite3_get_autocommit(m_db))
                m_turn->release();
            throw;
        }
        m_turn->release();
    }
    void rawRollback() override
    {
        struct EndTurn {
            WritersTurn& turn;
            ~EndTurn() { turn.release(); }
        } end{*m_turn};
        if (!sqlite3_get_autocommit(m_db))
            execute(QStringLiteral("ROLLBACK"), {});
    }
    void rawSavepoint(const QString& name) override { execute(QStringLiteral("SAVEPOINT ") + name, {}); }
    void rawReleaseSavepoint(const QString& name) override { execute(QStringLiteral("RELEASE SAVEPOINT ") + name, {}); }
    void rawRollbackToSavepoint(const QString& name) override
    {
        execute(QStringLiteral("ROLLBACK TO SAVEPOINT ") + name, {});
        execute(QStringLiteral("RELEASE SAVEPOINT ") + name, {});
    }

protected:
    bool isView(const QString& database, const QString& table) override
    {
        if (!databaseExists(database))
            return false;
        useDatabase(database);
        return readSetting(QStringLiteral("SELECT count(*) FROM %1.sqlite_master WHERE type = 'view' AND name = %2 "
                                          "COLLATE NOCASE")
                               .arg(BackendIdentifier(Dialect::SQLite, m_aliases.value(database.toLower(), database)),
                                    QuoteSqlString(table)))
                   .toInt() > 0;
    }

    std::shared_ptr<const TableInfo> loadTableInfo(const QString& database, const QString& table) override
    {
        if (!databaseExists(database))
            return nullptr;
        useDatabase(database);
        auto info = std::make_shared<TableInfo>();
        info->database = database;
        auto c = query(QStringLiteral("SELECT m.name, p.name, p.type, p.\"notnull\", p.pk FROM %1.sqlite_master m JOIN "
                                      "pragma_table_info(m.name, %2) p WHERE m.type IN ('table','view') AND m.name = ? "
                                      "COLLATE NOCASE ORDER BY p.cid")
                           .arg(BackendIdentifier(Dialect::SQLite, database), QuoteSqlString(database)),
                       {table});
        while (c->next()) {
            info->name = c->value(0).toString();
            ColumnInfo col;
            col.name = c->value(1).toString();
            const SqlServerType t = DescribeDeclaredType(c->value(2).toString());
            col.type = t.name;
            col.length = t.chars ? t.chars : t.length;
            col.precision = t.precision;
            col.scale = t.scale;
            col.identity = t.identity;
            col.nullable = c->value(3).toInt() == 0 && c->value(4).toInt() == 0;
            info->columns.append(col);
        }
        if (info->columns.isEmpty())
            return nullptr;
        return info;
    }

    // Each database file counts the changes of its schema in its header.
    QHash<QString, QByteArray> schemaMarks() override
    {
        QStringList schemas;
        auto list = query(QStringLiteral("SELECT name FROM pragma_database_list"), {});
        while (list->next())
            schemas << list->value(0).toString();
        list.reset();
        QHash<QString, QByteArray> marks;
        for (const QString& schema : schemas) {
            auto v = query(QStringLiteral("PRAGMA %1.schema_version").arg(BackendIdentifier(Dialect::SQLite, schema)), {});
            marks.insert(schema.toLower(), v->next() ? v->value(0).toByteArray() : QByteArray("?"));
        }
        return marks;
    }

    QList<IndexInfo> loadIndexes(const QString& database, const QString& table) override
    {
        if (!databaseExists(database))
            return {};
        useDatabase(database);
        // A primary key is named as the catalogue views name it (TABLE_Clave1);
        // a key on the row id or on an expression has no column of its own.
        auto c = query(QStringLiteral("SELECT CASE WHEN il.origin = 'pk' THEN m.name || '_Clave1' ELSE il.name END "
                                      "COLLATE VKCI AS iname, ii.name, il.\"unique\" FROM %1.sqlite_master m JOIN "
                                      "pragma_index_list(m.name, %2) il JOIN pragma_index_info(il.name, %2) ii WHERE "
                                      "m.type = 'table' AND m.name = ? COLLATE VKCI AND m.name NOT LIKE 'sqlite!_%' "
                                      "ESCAPE '!' AND m.name NOT LIKE 'vk!_%' ESCAPE '!' AND ii.cid >= 0 ORDER BY "
                                      "iname, ii.seqno")
                           .arg(BackendIdentifier(Dialect::SQLite, database), QuoteSqlString(database)),
                       {table});
        QList<IndexInfo> list;
        while (c->next()) {
            const QString name = c->value(0).toString();
            if (list.isEmpty() || list.last().name != name)
                list.append(IndexInfo{name, c->value(2).toInt() != 0, {}});
            list.last().fields << c->value(1).toString();
        }
        c.reset();
        // SQLite keeps a primary key of one INTEGER column as the row id, which
        // its index list does not name
        IndexInfo rowId{QString(), true, {}};
        auto pk = query(QStringLiteral("SELECT name FROM pragma_table_info(?, ?) WHERE pk > 0 ORDER BY pk"),
                        {table, BackendSchemaName(Dialect::SQLite, database)});
        while (pk->next())
            rowId.fields << pk->value(0).toString();
        bool listed = rowId.fields.isEmpty();
        for (const IndexInfo& i : list)
            listed = listed || i.fields == rowId.fields;
        if (!listed)
            list.append(rowId);
        return list;
    }

private:
    QString m_folder;
    QHash<QString, int> m_lockFiles;  // named locks held: their open lock files
    QString m_qtName;
    sqlite3* m_db = nullptr;
    int m_attachLimit = 10;
    // What the authorizer denied to the statement being prepared (the first).
    bool m_denied = false;
    ReadDenied::Reason m_deniedReason = ReadDenied::Table;
    QString m_deniedName;
    // The progress handler watches the time of a read under limits; set when
    // it stopped one (its time bound).
    bool m_timeWatched = false;
    std::optional<std::chrono::milliseconds> m_stoppedAfter;
    std::unique_ptr<SqliteSessionRegistry> m_sessions;
    qint64 m_clock = 0;
    QHash<QString, qint64> m_attached;   // lower-case name -> last use
    QHash<QString, QString> m_aliases;   // lower-case name -> attachment name
    QHash<QString, KeptStatement> m_stmts;
    bool m_queryOnly = false;  // a read-only run is running
    std::unique_ptr<WritersTurn> m_turn;
    sqlite3_stmt* m_turnStatement = nullptr;  // a write outside a transaction holding the turn
    // The deadline of the writers' turn just taken, which the statement that
    // took it (a write outside a transaction, BEGIN) waits by too.
    std::optional<std::chrono::steady_clock::time_point> m_turnDeadline;
    // The deadline of the statement under way, shared by all its waits (unset
    // until the first), and whether its busy wait ran out.
    std::optional<std::chrono::steady_clock::time_point> m_waitDeadline;
    int m_callerStatements = 0;  // statementBegins() not ended
    bool m_busyRanOut = false;
    QSet<QString> m_setUpPending;  // attached databases whose setUp() waits for a write
    // attached databases not yet asked for date-time columns without their
    // collation (bringDateTimesUpToDate), which waits for a write outside a
    // transaction
    QSet<QString> m_dateTimesPending;
    // attached databases read as their files stand (readThroughLogsThatAppeared):
    // lower-case name -> file
    QHash<QString, QString> m_asItStands;
};

namespace {

std::shared_ptr<const StatementColumns> describeColumns(sqlite3* db, sqlite3_stmt* stmt)
{
    auto d = std::make_shared<StatementColumns>();
    const int n = sqlite3_column_count(stmt);
    d->cols.reserve(n);
    d->family.resize(n);
    d->scale.fill(-1, n);
    for (int i = 0; i < n; ++i) {
        Column c;
        c.name = QString::fromUtf8(sqlite3_column_name(stmt, i));
        const char* decl = sqlite3_column_decltype(stmt, i);
        char fam = '?';
        if (decl) {
            const SqlServerType t = DescribeDeclaredType(QString::fromUtf8(decl));
            c.typeName = t.name;
            c.size = t.chars ? t.chars : t.length;
            c.precision = t.precision;
            c.scale = t.scale;
            c.identity = t.identity;
            if (t.name == u"datetime" || t.name == u"smalldatetime")
                fam = 'd';
            else if (t.name == u"int" || t.name == u"smallint" || t.name == u"tinyint" || t.name == u"bit")
                fam = 'i';
            else if (t.name == u"bigint")
                fam = 'l';
            else if (t.name == u"decimal" || t.name == u"numeric" || t.name == u"float" || t.name == u"real" ||
                     t.name == u"money")
                fam = 'f';
            if (t.name == u"decimal" || t.name == u"numeric")
                d->scale[i] = static_cast<signed char>(qBound(0, t.scale, fn::kMaxDecimalScale));
            else if (t.name == u"money")
                d->scale[i] = 4;
            else if (t.chars)
                fam = 't';
            else if (t.name == u"image" || t.name == u"varbinary" || t.name == u"binary")
                fam = 'b';
            const char* dbn = sqlite3_column_database_name(stmt, i);
            const char* tbl = sqlite3_column_table_name(stmt, i);
            const char* org = sqlite3_column_origin_name(stmt, i);
            if (dbn && tbl && org) {
                int notNull = 0, pk = 0, autoinc = 0;
                if (sqlite3_table_column_metadata(db, dbn, tbl, org, nullptr, nullptr, &notNull, &pk, &autoinc) ==
                    SQLITE_OK)
                    c.nullable = !notNull && !pk;
            }
        }
        d->family[i] = fam;
        d->cols.append(c);
    }
    d->reprepared = sqlite3_stmt_status(stmt, SQLITE_STMTSTATUS_REPREPARE, 0);
    return d;
}

}  // namespace

SqliteCursor::SqliteCursor(SqlitePhysical* owner, QString sql, KeptStatement kept)
    : m_owner(owner), m_sql(std::move(sql)), m_stmt(kept.stmt), m_d(std::move(kept.columns))
{
    // Described again when SQLite prepared the statement anew behind us (a
    // schema changed by another process).
    if (!m_d || m_d->reprepared != sqlite3_stmt_status(m_stmt, SQLITE_STMTSTATUS_REPREPARE, 0))
        m_d = describeColumns(owner->handle(), m_stmt);
}

SqliteCursor::~SqliteCursor() { m_owner->giveBack(m_sql, KeptStatement{m_stmt, std::move(m_d)}); }

double SqliteCursor::floatValue(int i) const
{
    // A decimal column's double (written by an older version, or by a
    // computation) reads as the value of the column's scale.
    const double v = sqlite3_column_double(m_stmt, i);
    const int scale = this->scale(i);
    if (scale < 0)
        return v;
    static constexpr double kPow[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10,
                                      1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18};
    const double p = kPow[scale];
    if (std::fabs(v) < 1e15 / p && std::round(v * p) / p == v)
        return v;
    return fn::RoundToScale(v, scale);
}

void SqliteCursor::read(int i, RowSink& sink) const
{
    const char fam = family(i);
    switch (sqlite3_column_type(m_stmt, i)) {
    case SQLITE_INTEGER: {
        if (fam == 'f' || fam == 't')
            break;
        const qint64 v = sqlite3_column_int64(m_stmt, i);
        if (v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max() && fam != 'l')
            sink.integer(int(v));
        else
            sink.longInteger(v);
        return;
    }
    case SQLITE_FLOAT:
        sink.real(floatValue(i));
        return;
    case SQLITE_TEXT:
        // dates and decimals kept as text read as what they stand for
        if (fam == 'd' || scale(i) >= 0)
            break;
        sink.utf8(reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, i)), sqlite3_column_bytes(m_stmt, i));
        return;
    default:
        break;
    }
    sink.variant(value(i));
}

bool SqliteCursor::next()
{
    if (m_done)
        return false;
    if (std::exchange(m_started, true))
        m_owner->stepping();
    else
        m_owner->startStatement();
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    m_done = true;
    if (rc == SQLITE_DONE)
        return false;
    m_owner->fail(rc);
}

QVariant SqliteCursor::value(int i) const
{
    const char fam = family(i);
    switch (sqlite3_column_type(m_stmt, i)) {
    case SQLITE_NULL:
        switch (fam) {
        case 'i': return QVariant(QMetaType(QMetaType::Int));
        case 'l': return QVariant(QMetaType(QMetaType::LongLong));
        case 'f': return QVariant(QMetaType(QMetaType::Double));
        case 'd': return QVariant(QMetaType(QMetaType::QDateTime));
        case 'b': return QVariant(QMetaType(QMetaType::QByteArray));
        case 't': return QVariant(QMetaType(QMetaType::QString));
        default: return QVariant(QMetaType(QMetaType::QString));
        }
    case SQLITE_INTEGER: {
        const qint64 v = sqlite3_column_int64(m_stmt, i);
        if (fam == 'f')
            return double(v);
        if (fam == 't')
            return QString::number(v);
        if (v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max() && fam != 'l')
            return int(v);
        return qlonglong(v);
    }
    case SQLITE_FLOAT:
        return floatValue(i);
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char*>(sqlite3_column_blob(m_stmt, i)), sqlite3_column_bytes(m_stmt, i));
    default: {
        const void* p = sqlite3_column_text16(m_stmt, i);
        const int n = sqlite3_column_bytes16(m_stmt, i);
        QString s(reinterpret_cast<const QChar*>(p), n / 2);
        if (fam == 'd') {
            if (auto dt = ParseCanonicalDateTime(s))
                return *dt;
        }
        // a decimal kept as text reads as the number it writes
        if (const int scale = this->scale(i); scale >= 0)
            if (const auto d = fn::DecimalOfText(s))
                return fn::DecimalToDouble(fn::RescaleDecimal(*d, scale));
        return s;
    }
    }
}

}  // namespace

std::shared_ptr<Physical> OpenSqlitePhysical(const ConnectionString& cs)
{
    return std::make_shared<SqlitePhysical>(cs);
}

}  // namespace db
