#include "platform/db/Connection.h"

#include "platform/core/FileBeside.h"
#include "platform/db/ConnectionString.h"
#include "platform/db/Physical.h"
#include "platform/db/ReadLimits.h"
#include "platform/db/SqlTokenizer.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QMutex>
#include <QRandomGenerator>
#include <QThread>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <stdexcept>
#include <unistd.h>

namespace db {

// ------------------------------------------------------------------ results

int Result::columnIndex(QStringView name) const
{
    // a case-insensitive match has the same length: most names are passed over
    // without comparing a character
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].name.size() == name.size() && columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant Result::value(int row, QStringView column) const
{
    const int c = columnIndex(column);
    if (c < 0 || row < 0 || row >= rows.size())
        return QVariant();
    return rows[row].value(c);
}

QVariantList Cursor::row() const
{
    QVariantList r;
    const int n = int(columns().size());
    r.reserve(n);
    for (int i = 0; i < n; ++i)
        r.append(value(i));
    return r;
}

// ------------------------------------------------------------ statement log

namespace {
std::map<int, StatementListener>& listeners()
{
    static std::map<int, StatementListener> l;
    return l;
}
int g_nextListener = 1;
// The entries of a tentative batch (Connection::execTentative), held back
// from the listeners until the caller keeps what it did. Connections are
// used on one thread each, so a batch's entries are those of its thread.
thread_local QList<StatementLogEntry>* t_heldEntries = nullptr;

void tell(const StatementLogEntry& e)
{
    if (t_heldEntries) {
        t_heldEntries->append(e);
        return;
    }
    for (const auto& [id, l] : listeners())
        l(e);
}
}  // namespace

int AddStatementListener(StatementListener listener)
{
    const int id = g_nextListener++;
    listeners().emplace(id, std::move(listener));
    return id;
}

void RemoveStatementListener(int id) { listeners().erase(id); }

// ---------------------------------------------------------- schema knowledge

std::shared_ptr<const TableInfo> Physical::tableInfo(const QString& database, const QString& table)
{
    const QString key = database.toLower() + u'\t' + table.toLower();
    const auto it = m_tables.constFind(key);
    if (it != m_tables.cend())
        return *it;
    auto info = loadTableInfo(database, table);
    m_tables.insert(key, info);
    return info;
}

QList<IndexInfo> Physical::indexes(const QString& database, const QString& table)
{
    const QString key = database.toLower() + u'\t' + table.toLower();
    const auto it = m_indexes.constFind(key);
    if (it != m_indexes.cend())
        return *it;
    QList<IndexInfo> list = loadIndexes(database, table);
    m_indexes.insert(key, list);
    return list;
}

void Physical::keepColumnNaming(const QString& sql, std::shared_ptr<const ColumnNaming> naming)
{
    // statements with their values written are each new: the map stays bounded
    if (m_namings.size() >= 2000)
        m_namings.clear();
    m_namings.insert(sql, std::move(naming));
}

void Physical::tablesCreated(const QStringList& tables)
{
    // A table made anew changes nothing of the others (opening one table after
    // another is made would otherwise read the whole schema again each time);
    // translations and prepared statements go as with any change.
    for (const QString& t : tables) {
        const QString key = t.toLower();
        m_tables.remove(key);
        m_indexes.remove(key);
    }
    forgetTranslations();
}

void Physical::refreshSchema()
{
    const QHash<QString, QByteArray> marks = schemaMarks();
    if (marks.isEmpty()) {
        schemaChanged();
        return;
    }
    // What is known of a database whose mark changed, or that is no longer in
    // use (its mark unread), goes; the others' tables stay known.
    const auto stale = [&](const QString& key) {
        const QString database = key.section(u'\t', 0, 0);
        return !marks.contains(database) || m_schemaMarks.value(database) != marks.value(database);
    };
    bool changed = false;
    for (auto it = marks.cbegin(); it != marks.cend(); ++it)
        changed = changed || m_schemaMarks.value(it.key()) != it.value();
    for (auto it = m_tables.begin(); it != m_tables.end();) {
        changed = changed || stale(it.key());
        it = stale(it.key()) ? m_tables.erase(it) : std::next(it);
    }
    for (auto it = m_indexes.begin(); it != m_indexes.end();) {
        changed = changed || stale(it.key());
        it = stale(it.key()) ? m_indexes.erase(it) : std::next(it);
    }
    m_schemaMarks = marks;
    if (!changed)
        return;
    forgetTranslations();
}

void Physical::schemaChanged()
{
    m_tables.clear();
    m_indexes.clear();
    forgetTranslations();
}

// What was made of statements against the schema as it was.
void Physical::forgetTranslations()
{
    if (m_transaction.running())
        m_transaction.m_schemaChanged = true;
    m_namings.clear();
    for (auto& [key, c] : m_caches)
        c.clear();
    dropPreparedStatements();
}

[[noreturn]] void ThrowMissingObject(const QString& name, const QStringList& writtenTables, const QString& backendMsg)
{
    QString shown = name;
    const QString bare = name.section(u'.', -1);
    for (const QString& w : writtenTables) {
        const QString wb = w.section(u'.', -1);
        if (wb.compare(bare, Qt::CaseInsensitive) == 0 ||
            wb.compare(u'[' + bare + u']', Qt::CaseInsensitive) == 0) {
            shown = w;
            break;
        }
    }
    throw DbError(DbError::MissingObject, QStringLiteral("El nombre de objeto '%1' no es válido.").arg(shown),
                  backendMsg, shown);
}

[[noreturn]] void ThrowDuplicateKey(const QString& table, const QString& constraint, const QString& backendMsg)
{
    const bool primary = constraint.isEmpty() || constraint.contains(u"_Clave1", Qt::CaseInsensitive) ||
                         constraint.startsWith(u"sqlite_autoindex", Qt::CaseInsensitive) ||
                         constraint.endsWith(u"_pkey", Qt::CaseInsensitive);
    QString c = constraint;
    if (c.isEmpty() || c.startsWith(u"sqlite_autoindex", Qt::CaseInsensitive))
        c = table + QStringLiteral("_Clave1");
    const QString text =
        primary ? QStringLiteral("Violation of PRIMARY KEY constraint '%1'. Cannot insert duplicate key in object 'dbo.%2'.")
                      .arg(c, table)
                : QStringLiteral("Cannot insert duplicate key row in object 'dbo.%1' with unique index '%2'.").arg(table, c);
    throw DbError(DbError::DuplicateKey, text, backendMsg, c);
}

QVariant DateTimeFromStored(const QVariant& v)
{
    if (v.isNull())
        return QVariant(QMetaType(QMetaType::QDateTime));
    if (v.typeId() == QMetaType::QDateTime)
        return v;
    if (auto dt = ParseCanonicalDateTime(v.toString()))
        return *dt;
    return v;
}

// ---------------------------------------------------------------- registry

QString SystemDatabaseAlias(const QString& name)
{
    if (name.isEmpty() || name.compare(u"msdb", Qt::CaseInsensitive) == 0 ||
        name.compare(u"tempdb", Qt::CaseInsensitive) == 0 || name.compare(u"model", Qt::CaseInsensitive) == 0)
        return QStringLiteral("master");
    return name;
}

namespace {

// The tables a translation creates, when creating tables is all it does.
bool onlyCreatesTables(const Translation& t, QStringList& created)
{
    for (const TranslatedStatement& st : t.statements) {
        if (st.kind != StatementKind::Ddl || !st.sql.startsWith(QLatin1String("CREATE TABLE "), Qt::CaseInsensitive) ||
            st.tables.isEmpty())
            return false;
        created << st.tables;  // the new table, and any its keys refer to
    }
    return !created.isEmpty();
}

struct Registry {
    QMutex mutex;
    QMap<QString, std::weak_ptr<Physical>> map;
};
Registry& registry()
{
    static Registry r;
    return r;
}

QString physicalKey(const ConnectionString& cs, const QString& kind)
{
    // the password takes part only as a fingerprint, never kept as text
    const QByteArray fp = QByteArray::number(qHash(cs.password()), 16);
    // one physical connection per thread: it is used only on the thread that opened it
    const QString thread = QString::number(quintptr(QThread::currentThread()), 16);
    return kind + u'|' + cs.dataSource().toLower() + u'|' + QString::number(cs.port()) + u'|' + cs.user().toLower() + u'|' +
           QString::fromLatin1(fp) + u'|' + thread;
}

}  // namespace

struct Connection::State {
    QString name;
    QString database;
    QString dateFormat = QStringLiteral("yyyy-mm-dd");
    SqlDateOrder order = SqlDateOrder::YMD;
    QString application;
    QString user;
    int spid = 0;
    QVariant lastIdentity;
    TranslationCache* cache = nullptr;
    // The read under limits running (execLimited), if any.
    const LimitedRead* limited = nullptr;
    QThread* thread = QThread::currentThread();
    // The tentative batch not yet kept or dropped: its savepoint and its log.
    int tentativeSavepoint = 0;
    QList<StatementLogEntry> tentativeEntries;
};

Connection::Connection() : m_state(std::make_unique<State>()) {}

Connection::~Connection()
{
    if (!m_phys)
        return;
    try {
        if (m_phys->held.owner == this)
            sendHeld();
    } catch (...) {
        // refused: the transaction is marked failed, and its owner rolls it back
    }
    try {
        if (inTransaction())
            rollback();
    } catch (...) {
    }
    try {
        if (m_state->spid)
            m_phys->unregisterSession(m_state->spid);
    } catch (...) {
    }
}

int OpenTransactionsOnThisThread()
{
    // A physical connection is used only on the thread that opened it, so
    // the state of this thread's is read without a race.
    const QString thread = u'|' + QString::number(quintptr(QThread::currentThread()), 16);
    int open = 0;
    QMutexLocker lock(&registry().mutex);
    for (auto it = registry().map.cbegin(); it != registry().map.cend(); ++it)
        if (it.key().endsWith(thread))
            if (const std::shared_ptr<Physical> p = it.value().lock(); p && p->transaction().running())
                ++open;
    return open;
}

std::unique_ptr<Connection> Connection::open(const QString& connectionString)
{
    const ConnectionString cs = ConnectionString::parse(connectionString);
    const QString provider = cs.provider().trimmed();
    QString kind;
    if (provider.startsWith(u"SQLite", Qt::CaseInsensitive))
        kind = QStringLiteral("SQLite");
    else if (provider.startsWith(u"PostgreSQL", Qt::CaseInsensitive) || provider.startsWith(u"PGSQL", Qt::CaseInsensitive) ||
             provider.compare(u"QPSQL", Qt::CaseInsensitive) == 0)
        kind = QStringLiteral("PostgreSQL");
    else
        throw DbError(DbError::ProviderNotAvailable,
                      QStringLiteral("Provider cannot be found. It may not be properly installed. The provider \"%1\" "
                                     "is not available: use \"SQLite\" or \"PostgreSQL\".")
                          .arg(provider.isEmpty() ? QStringLiteral("SQLOLEDB") : provider),
                      QString());
    std::unique_ptr<Connection> c(new Connection());
    const QString key = physicalKey(cs, kind);
    std::shared_ptr<Physical> phys;
    {
        QMutexLocker lock(&registry().mutex);
        auto& reg = registry().map;
        phys = reg.value(key).lock();
        if (!phys) {
            phys = kind == u"SQLite" ? OpenSqlitePhysical(cs) : OpenPgPhysical(cs);
            reg.insert(key, phys);
        }
    }
    c->m_phys = phys;
    QString dbName = SystemDatabaseAlias(cs.database());
    if (!phys->databaseExists(dbName))
        throw DbError(DbError::DatabaseNotFound,
                      QStringLiteral("Cannot open database \"%1\" requested by the login. The login failed.").arg(dbName),
                      QString(), dbName);
    phys->useDatabase(dbName);
    c->m_state->database = dbName;
    c->m_state->application = cs.applicationName();
    c->m_state->user = cs.user();
    c->m_state->spid = phys->registerSession(dbName, cs.applicationName(), cs.user());
    c->m_state->cache = &phys->cache(dbName.toLower() + u'\x1f' + QString::number(int(c->m_state->order)));
    return c;
}

void Connection::checkThread() const
{
    if (QThread::currentThread() != m_state->thread)
        throw std::logic_error("db::Connection used on a thread other than the one that opened it");
}

Backend Connection::backend() const
{
    return m_phys->dialect() == Dialect::SQLite ? Backend::SQLite : Backend::PostgreSQL;
}
QString Connection::database() const { return m_state->database; }
QString Connection::serverVersion() const { return m_phys->version(); }
int Connection::sessionId() const { return m_state->spid; }
QString Connection::applicationName() const { return m_state->application; }
void Connection::setName(const QString& name) { m_state->name = name; }
QString Connection::name() const { return m_state->name.isEmpty() ? m_state->database : m_state->name; }

void Connection::setDateFormat(const QString& f)
{
    m_state->dateFormat = f;
    m_state->order = DateOrderOf(f);
    m_state->cache = &m_phys->cache(m_state->database.toLower() + u'\x1f' + QString::number(int(m_state->order)));
}
QString Connection::dateFormat() const { return m_state->dateFormat; }
QVariant Connection::lastIdentity() const { return m_state->lastIdentity; }

TranslationStats& ProcessTranslationStats()
{
    static TranslationStats s;
    return s;
}

namespace {
// Adds the time of one translation request to the process's figures.
class TranslationTimer {
public:
    TranslationTimer() { m_timer.start(); }
    ~TranslationTimer()
    {
        TranslationStats& s = ProcessTranslationStats();
        ++s.statements;
        s.nanoseconds += m_timer.nsecsElapsed();
    }
    TranslationTimer(const TranslationTimer&) = delete;
    TranslationTimer& operator=(const TranslationTimer&) = delete;

private:
    QElapsedTimer m_timer;
};
}  // namespace

std::shared_ptr<const Translation> Connection::translation(const QString& tsql)
{
    checkThread();
    TranslationTimer timing;
    TranslateContext ctx;
    ctx.dialect = m_phys->dialect();
    ctx.database = m_state->database;
    ctx.dateOrder = m_state->order;
    ctx.schema = m_phys.get();
    bool translated = false;
    auto t = m_state->cache->get(tsql, ctx, &translated);
    if (translated)
        ++ProcessTranslationStats().translated;
    return t;
}

QStringList Connection::translate(const QString& tsql)
{
    QStringList out;
    // Keep the translation alive for the loop: an uncached one has no other owner.
    const std::shared_ptr<const Translation> t = translation(tsql);
    for (const auto& s : t->statements) {
        if (!s.sql.isEmpty())
            out << s.sql;
        out << s.after;
    }
    return out;
}

namespace {

QString substituteMarkers(QString sql, const Connection& c)
{
    sql.replace(kSpidMarker.toString(), QString::number(c.sessionId()));
    const QVariant id = c.lastIdentity();
    sql.replace(kIdentityMarker.toString(), id.isNull() ? QStringLiteral("NULL") : id.toString());
    sql.replace(kVersionMarker.toString(), QuoteSqlString(c.serverVersion()));
    return sql;
}

// Gives the columns of a backend cursor the names and types SQL Server gives.
class NamingCursor : public Cursor {
public:
    NamingCursor(std::unique_ptr<Cursor> inner, const TranslatedStatement& st, Physical& phys, const QString& sql)
        : m_inner(std::move(inner))
    {
        const QList<Column>& backend = m_inner->columns();
        const std::shared_ptr<const Physical::ColumnNaming> kept = phys.columnNaming(sql);
        if (kept && sameColumns(kept->backend, backend) && kept->tables == st.tables && sameOutputs(kept->outputs, st.outputs)) {
            m_cols = kept->named;
            m_dates = kept->dates;
            return;
        }
        m_cols = backend;
        nameColumns(st, phys);
        // which columns read as date-time, once rather than per value
        m_dates.resize(m_cols.size());
        for (int i = 0; i < m_cols.size(); ++i)
            m_dates[i] = m_cols[i].typeName == u"datetime";
        phys.keepColumnNaming(sql, std::make_shared<const Physical::ColumnNaming>(
                                       Physical::ColumnNaming{backend, st.tables, st.outputs, m_cols, m_dates}));
    }
    const QList<Column>& columns() const override { return m_cols; }
    bool next() override { return m_inner->next(); }
    QVariant value(int i) const override
    {
        QVariant v = m_inner->value(i);
        if (i < m_dates.size() && m_dates[i] && v.typeId() != QMetaType::QDateTime)
            return DateTimeFromStored(v);
        return v;
    }
    void read(int i, RowSink& sink) const override
    {
        if (i < m_dates.size() && m_dates[i])
            sink.variant(value(i));
        else
            m_inner->read(i, sink);
    }

private:
    static bool sameColumns(const QList<Column>& a, const QList<Column>& b)
    {
        if (a.size() != b.size())
            return false;
        for (qsizetype i = 0; i < a.size(); ++i)
            if (a[i].name != b[i].name || a[i].typeName != b[i].typeName || a[i].size != b[i].size ||
                a[i].precision != b[i].precision || a[i].scale != b[i].scale || a[i].nullable != b[i].nullable ||
                a[i].identity != b[i].identity)
                return false;
        return true;
    }
    static bool sameOutputs(const QList<OutputName>& a, const QList<OutputName>& b)
    {
        if (a.size() != b.size())
            return false;
        for (qsizetype i = 0; i < a.size(); ++i)
            if (a[i].name != b[i].name || a[i].star != b[i].star || a[i].starTable != b[i].starTable ||
                a[i].written != b[i].written)
                return false;
        return true;
    }

    void nameColumns(const TranslatedStatement& st, Physical& phys)
    {
        const int n = int(m_cols.size());
        // declared names and types of the tables the statement reads
        QHash<QString, ColumnInfo> declared;
        for (const QString& t : st.tables) {
            const QString dbn = t.section(u'\t', 0, 0), tn = t.section(u'\t', 1);
            if (auto ti = phys.tableInfo(dbn, tn))
                for (const ColumnInfo& c : ti->columns)
                    if (!declared.contains(c.name.toLower()))
                        declared.insert(c.name.toLower(), c);
        }
        auto applyDeclared = [&](Column& c) {
            const auto it = declared.constFind(c.name.toLower());
            if (it == declared.cend())
                return;
            c.name = it->name;
            if (c.typeName.isEmpty() || phys.dialect() == Dialect::PostgreSQL) {
                c.typeName = it->type;
                c.size = it->length;
                c.precision = it->precision;
                c.scale = it->scale;
                c.nullable = it->nullable;
                c.identity = it->identity;
            }
        };
        const auto& outs = st.outputs;
        int stars = 0;
        for (const auto& o : outs)
            stars += o.star ? 1 : 0;
        if (outs.isEmpty()) {
            for (Column& c : m_cols)
                applyDeclared(c);
            return;
        }
        int firstStar = -1, lastStar = -1;
        for (int i = 0; i < outs.size(); ++i)
            if (outs[i].star) {
                if (firstStar < 0)
                    firstStar = i;
                lastStar = i;
            }
        auto named = [&](int col, const OutputName& o) {
            if (col < 0 || col >= n)
                return;
            Column& c = m_cols[col];
            const QString backendName = c.name;
            applyDeclared(c);
            if (!o.name.isEmpty())
                c.name = o.name;
            else if (!o.written.isEmpty())
                c.name = o.written;
            else if (phys.dialect() == Dialect::PostgreSQL && !declared.contains(backendName.toLower()))
                c.name = backendName;
        };
        if (stars == 0) {
            for (int i = 0; i < outs.size() && i < n; ++i)
                named(i, outs[i]);
            for (int i = int(outs.size()); i < n; ++i)
                applyDeclared(m_cols[i]);
            return;
        }
        for (int i = 0; i < firstStar; ++i)
            named(i, outs[i]);
        const int tail = int(outs.size()) - 1 - lastStar;
        for (int k = 0; k < tail; ++k)
            named(n - tail + k, outs[lastStar + 1 + k]);
        for (int i = firstStar; i < n - tail; ++i)
            applyDeclared(m_cols[i]);
    }

    std::unique_ptr<Cursor> m_inner;
    QList<Column> m_cols;
    QVector<bool> m_dates;
};

// Keeps the rows of a result as the backend reads them, without a QVariant
// a value for the common types.
class ResultRows : public RowSink {
public:
    explicit ResultRows(Rows& rows) : m_rows(rows) {}
    void start(const QList<Column>& columns) override { m_rows.reset(int(columns.size())); }
    void startRow() override { m_rows.startRow(); }
    void null(int metaType) override { m_rows.putNull(metaType); }
    void integer(int v) override { m_rows.putInt(v); }
    void longInteger(qint64 v) override { m_rows.putLongLong(v); }
    void real(double v) override { m_rows.putDouble(v); }
    void utf8(const char* text, qsizetype length) override { m_rows.putUtf8(text, length); }
    void variant(const QVariant& v) override { m_rows.put(v); }

private:
    Rows& m_rows;
};

// Hands the rows of a cursor to a sink, at most `most` of them (0: all);
// true when rows were left unread.
bool readRows(Cursor& rows, RowSink& sink, qint64 most = 0)
{
    sink.start(rows.columns());
    const int n = int(rows.columns().size());
    qint64 read = 0;
    while (rows.next()) {
        if (most > 0 && read == most)
            return true;
        sink.startRow();
        for (int i = 0; i < n; ++i)
            rows.read(i, sink);
        ++read;
    }
    return false;
}

}  // namespace

namespace {

// One statement of the caller's, from its translation (which may bring in a
// database) to its end: its lock waits end at one deadline
// (Physical::statementBegins).
class StatementWaits {
public:
    explicit StatementWaits(Physical& p) : m_p(p) { m_p.statementBegins(); }
    ~StatementWaits() { m_p.statementEnds(); }
    StatementWaits(const StatementWaits&) = delete;
    StatementWaits& operator=(const StatementWaits&) = delete;

private:
    Physical& m_p;
};

// The server's refusal of a backup device it cannot write, for the reason
// the system gave (errno): its operating system error, the number and words
// of the system it answers for.
DbError backupDeviceRefused(const QString& file, int error)
{
    struct Reason {
        int error;
        int code;
        const char* words;
    };
    static constexpr Reason kReasons[] = {
        {EACCES, 5, "Access is denied."},
        {EPERM, 5, "Access is denied."},
        {EISDIR, 5, "Access is denied."},
        {ENOENT, 3, "The system cannot find the path specified."},
        {ENOTDIR, 3, "The system cannot find the path specified."},
        {ENAMETOOLONG, 206, "The filename or extension is too long."},
        {ENOSPC, 112, "There is not enough space on the disk."},
        {EDQUOT, 112, "There is not enough space on the disk."},
        {EROFS, 19, "The media is write protected."},
    };
    int code = error;
    QString words = QString::fromLocal8Bit(std::strerror(error)) + u'.';
    for (const Reason& r : kReasons)
        if (r.error == error) {
            code = r.code;
            words = QString::fromLatin1(r.words);
        }
    return DbError(DbError::Other,
                   QStringLiteral("Cannot open backup device '%1'. Operating system error %2(%3).").arg(file).arg(code).arg(words),
                   QString());
}

}  // namespace

void Connection::runStatement(const TranslatedStatement& st, const QString& tsql, const QVariantList& params,
                              Result* result, std::unique_ptr<Cursor>* cursor, RowSink* sink)
{
    Physical& p = *m_phys;
    switch (st.kind) {
    case StatementKind::Use: {
        const_cast<TranslatedStatement&>(st).database = SystemDatabaseAlias(st.database);
        if (!p.databaseExists(st.database))
            throw DbError(DbError::DatabaseNotFound,
                          QStringLiteral("Database '%1' does not exist. Make sure that the name is entered correctly.")
                              .arg(st.database),
                          QString(), st.database);
        // What may fail comes first: a USE that fails leaves the connection
        // on its database, translating for it as it did.
        p.useDatabase(st.database);
        p.sessionDatabase(m_state->spid, st.database);
        TranslationCache& cache = p.cache(st.database.toLower() + u'\x1f' + QString::number(int(m_state->order)));
        m_state->database = st.database;
        m_state->cache = &cache;
        return;
    }
    case StatementKind::CreateDatabase:
        if (p.databaseExists(st.database))
            throw DbError(DbError::Other,
                          QStringLiteral("Database '%1' already exists. Choose a different database name.").arg(st.database),
                          QString(), st.database);
        p.createDatabase(st.database, st.object);
        p.schemaChanged();
        return;
    case StatementKind::DropDatabase:
        if (!p.databaseExists(st.database))
            throw DbError(DbError::DatabaseNotFound,
                          QStringLiteral("Cannot drop the database '%1', because it does not exist or you do not have "
                                         "permission.").arg(st.database),
                          QString(), st.database);
        p.dropDatabase(st.database);
        p.schemaChanged();
        return;
    case StatementKind::Backup: {
        // A database's own file written over would lose the database.
        if (p.keepsFile(st.object))
            throw DbError(DbError::Other,
                          QStringLiteral("Cannot open backup device '%1'. Operating system error 32(The process cannot "
                                         "access the file because it is being used by another process.).")
                              .arg(st.object),
                          QString());
        if (!st.overwrite) {
            FileBeside::removeLeftovers(FileBeside::finalName(st.object));
            p.backup(st.database, st.object);
            return;
        }
        // WITH FORMAT replaces the file whatever it holds: the backup is
        // written beside it and put in its place at the end, so one that
        // fails leaves the old file as it was. Through a link, the file the
        // link leads to (a copy kept on another disk) is the one replaced.
        FileBeside beside(st.object, p.backupNameRoom());
        if (!beside.isOpen())
            throw backupDeviceRefused(st.object, errno);
        p.backup(st.database, beside.partName());
        // The new backup is kept as the old one was: a copy kept for a
        // smaller group stays closed to the rest, and one of a user that the
        // superuser's scheduled backup replaces stays the user's.
        if (!beside.commit())
            throw backupDeviceRefused(st.object, errno);
        return;
    }
    case StatementKind::Restore:
        p.restore(st.database, st.object);
        p.schemaChanged();
        return;
    case StatementKind::RestoreFileList: {
        QString logical = QFileInfo(st.object).completeBaseName();
        if (logical.startsWith(u"dbb_"))
            logical = logical.mid(4).section(u'_', 0, -2);
        if (result) {
            result->hasRows = true;
            result->columns = {Column{QStringLiteral("LogicalName"), QStringLiteral("nvarchar"), 128},
                               Column{QStringLiteral("PhysicalName"), QStringLiteral("nvarchar"), 260},
                               Column{QStringLiteral("Type"), QStringLiteral("char"), 1}};
            result->rows = {{logical, st.object, QStringLiteral("D")},
                            {logical + QStringLiteral("_log"), st.object, QStringLiteral("L")}};
        }
        return;
    }
    case StatementKind::SetIsolation:
        p.setIsolation(st.object);
        return;
    case StatementKind::Begin:
        beginTransaction();
        return;
    case StatementKind::Commit:
        commit();
        return;
    case StatementKind::Rollback:
        rollback();
        return;
    case StatementKind::Noop:
        return;
    case StatementKind::HelpIndex: {
        QList<QVariantList> rows;
        for (const IndexInfo& i : p.indexes(st.database, st.object))
            if (!i.name.isEmpty())
                rows.append({i.name, QStringLiteral("nonclustered located on PRIMARY"), i.fields.join(QStringLiteral(", "))});
        if (result) {
            result->hasRows = true;
            result->columns = {Column{QStringLiteral("index_name"), QStringLiteral("nvarchar"), 128},
                               Column{QStringLiteral("index_description"), QStringLiteral("varchar"), 210},
                               Column{QStringLiteral("index_keys"), QStringLiteral("nvarchar"), 2078}};
            result->rows = rows;
        }
        return;
    }
    default:
        break;
    }
    // What the backend is told of a read under limits, for the statement's
    // preparation and rows only (not the catalogue read around them).
    struct Limited {
        Physical& p;
        Limited(Physical& p, const LimitedRead* r) : p(p) { p.limitedRead = r; }
        ~Limited() { p.limitedRead = nullptr; }
        Limited(const Limited&) = delete;
        Limited& operator=(const Limited&) = delete;
    };
    const StatementWaits waits(p);
    if (!st.conditionSql.isEmpty()) {
        auto c = p.query(st.conditionSql, {});
        const bool exists = c->next();
        c.reset();
        if (exists == st.conditionNegated)
            return;
    }
    for (const QString& t : st.tables) {
        const QString dbn = t.section(u'\t', 0, 0);
        if (dbn.compare(m_state->database, Qt::CaseInsensitive) != 0 && p.databaseExists(dbn))
            p.useDatabase(dbn);
    }
    p.writtenTables = st.writtenTables;
    // a statement of a known shape runs with its compared literals bound, so
    // every statement of that shape shares one prepared statement
    const bool shaped = params.isEmpty() && !st.boundSql.isEmpty();
    const QString& text = shaped ? st.boundSql : st.sql;
    const QString sql = st.runtimeValues ? substituteMarkers(text, *this) : text;
    QVariantList bound;
    if (shaped)
        bound = st.boundValues;
    bound.reserve(params.size());
    for (const QVariant& v : params)
        bound.append(ToDatabaseValue(v));
    if (st.returnsRows()) {
        if (cursor) {
            std::unique_ptr<Cursor> rows;
            {
                const Limited limited(p, m_state->limited);
                rows = p.query(sql, bound);
            }
            *cursor = std::make_unique<NamingCursor>(std::move(rows), st, p, sql);
            return;
        }
        // Naming the columns may read the catalogue: done before the rows
        // begin to arrive, which then come straight through to the end.
        if (!p.columnNaming(sql))
            for (const QString& t : st.tables)
                p.tableInfo(t.section(u'\t', 0, 0), t.section(u'\t', 1));
        const Limited limited(p, m_state->limited);
        auto inner = std::make_unique<NamingCursor>(p.queryReadThrough(sql, bound), st, p, sql);
        if (result) {
            result->hasRows = true;
            result->columns = inner->columns();
            ResultRows own(result->rows);
            const qint64 most = m_state->limited ? m_state->limited->limits->rows : 0;
            result->cut = readRows(*inner, sink ? *sink : own, most);
            // the rows went to the sink: nothing for the caller to pass on
            if (sink)
                result->rowsAffected = -2;
        }
        return;
    }
    const qint64 n = p.execute(sql, bound);
    for (const QString& a : st.after)
        p.execute(a, {});
    if (result && (st.kind == StatementKind::Insert || st.kind == StatementKind::Update || st.kind == StatementKind::Delete))
        result->rowsAffected = n;
    if (st.kind == StatementKind::Insert && !st.object.isEmpty() && n > 0) {
        auto ti = p.tableInfo(st.database, st.object);
        if (ti)
            for (const ColumnInfo& c : ti->columns)
                if (c.identity) {
                    m_state->lastIdentity = p.identityAfterInsert(st.database, st.object);
                    break;
                }
    }
    Q_UNUSED(tsql);
}

namespace {
// The values a translated statement's ?s take, in their order, from the
// caller's values of the whole text.
QVariantList valuesOf(const TranslatedStatement& st, const QVariantList& params)
{
    QVariantList out;
    out.reserve(st.paramOrder.size());
    for (int k : st.paramOrder) {
        if (k < 0 || k >= params.size())
            throw DbError(DbError::Syntax,
                          QStringLiteral("The statement has more parameters than the %1 values given.").arg(params.size()),
                          QString());
        out.append(params[k]);
    }
    return out;
}

void notify(const Connection& c, const QString& tsql, const QStringList& translated, const QVariantList& params,
            qint64 rows, const QString& error, DbError::Kind kind = DbError::Other)
{
    if (listeners().empty())
        return;
    StatementLogEntry e;
    e.connection = c.name();
    e.database = c.database();
    e.statement = tsql;
    e.translated = translated;
    e.params = params;
    e.rowsAffected = rows;
    e.error = error;
    e.errorKind = kind;
    tell(e);
}

QStringList translatedTexts(const Translation& t)
{
    QStringList out;
    for (const auto& s : t.statements) {
        if (!s.sql.isEmpty())
            out << s.sql;
        out << s.after;
    }
    return out;
}
}  // namespace

Result Connection::exec(const QString& tsql, const QVariantList& params) { return execInto(tsql, params, nullptr); }

Result Connection::exec(const QString& tsql, const QVariantList& params, RowSink& rows)
{
    return execInto(tsql, params, &rows);
}

Result Connection::execInto(const QString& tsql, const QVariantList& params, RowSink* sink)
{
    sendHeld();
    const StatementWaits waits(*m_phys);
    std::shared_ptr<const Translation> t;
    try {
        t = translation(tsql);
    } catch (const DbError& e) {
        if (!listeners().empty())
            notify(*this, tsql, QStringList(), params, -1, e.Message, e.kind());
        throw;
    }
    return execTranslated(tsql, params, sink, std::move(t));
}

Result Connection::execTranslated(const QString& tsql, const QVariantList& params, RowSink* sink,
                                  std::shared_ptr<const Translation> t)
{
    Result result;
    try {
        for (const auto& st : t->statements) {
            Result r;
            runStatement(st, tsql, valuesOf(st, params), &r, nullptr, sink);
            if (sink && r.hasRows) {
                if (r.rowsAffected == -2) {
                    r.rowsAffected = -1;
                } else {
                    // rows the statement answered itself (not read from the backend)
                    sink->start(r.columns);
                    for (const QVariantList& row : std::as_const(r.rows)) {
                        sink->startRow();
                        for (int i = 0; i < r.columns.size(); ++i)
                            sink->variant(row.value(i));
                    }
                    r.rows.clear();
                }
            }
            if (r.hasRows || result.columns.isEmpty())
                if (r.hasRows)
                    result = std::move(r);
            if (r.rowsAffected >= 0)
                result.rowsAffected = r.rowsAffected;
        }
        if (t->schemaChange) {
            QStringList created;
            if (onlyCreatesTables(*t, created))
                m_phys->tablesCreated(created);
            else
                m_phys->schemaChanged();
        }
    } catch (const DbError& e) {
        if (t->schemaChange)
            m_phys->schemaChanged();
        if (!listeners().empty())
            notify(*this, tsql, translatedTexts(*t), params, -1, e.Message, e.kind());
        throw;
    }
    if (!listeners().empty())
        notify(*this, tsql, translatedTexts(*t), params, result.rowsAffected, QString());
    return result;
}

namespace {

bool isTransactionStatement(const Translation& t)
{
    for (const TranslatedStatement& st : t.statements)
        if (st.kind == StatementKind::Begin || st.kind == StatementKind::Commit || st.kind == StatementKind::Rollback)
            return true;
    return false;
}

// A statement that can be sent with others: one query or change of rows,
// with nothing to run before or after it and no value known only when it
// runs (@@IDENTITY of the statement before it, say).
bool travelsTogether(const Translation& t)
{
    if (t.schemaChange || t.statements.size() != 1)
        return false;
    const TranslatedStatement& st = t.statements[0];
    const bool rowsOrChanges = st.kind == StatementKind::Select || st.kind == StatementKind::Insert ||
                               st.kind == StatementKind::Update || st.kind == StatementKind::Delete;
    return rowsOrChanges && !st.sql.isEmpty() && st.after.isEmpty() && st.conditionSql.isEmpty() && !st.runtimeValues;
}

[[noreturn]] void refuseTransactionStatement()
{
    throw DbError(DbError::Other,
                  QStringLiteral("BEGIN, COMMIT and ROLLBACK TRANSACTION cannot run inside a batch of statements."),
                  QString());
}

}  // namespace

QList<Result> Connection::execBatch(const QList<BatchStatement>& statements)
{
    checkThread();
    sendHeld();
    QList<Result> results;
    if (statements.isEmpty())
        return results;
    // Translated ahead while each can travel with the others: such statements
    // change neither the database in use nor the schema the next ones are
    // translated against. The first that cannot (or does not translate) sends
    // the batch one statement at a time.
    QList<std::shared_ptr<const Translation>> translations;
    translations.reserve(statements.size());
    bool together = true;
    for (const BatchStatement& s : statements) {
        std::shared_ptr<const Translation> t;
        try {
            t = translation(s.tsql);
        } catch (const DbError&) {
            together = false;
            break;
        }
        if (isTransactionStatement(*t)) {
            if (!listeners().empty())
                notify(*this, s.tsql, translatedTexts(*t), s.params, -1,
                       QStringLiteral("BEGIN, COMMIT and ROLLBACK TRANSACTION cannot run inside a batch of statements."));
            refuseTransactionStatement();
        }
        translations.append(t);
        if (!travelsTogether(*t)) {
            together = false;
            break;
        }
    }
    if (together && execBatchTogether(statements, translations, results))
        return results;

    // One by one, under a savepoint of the running transaction or in a
    // transaction of the batch's own.
    results.clear();
    Physical& p = *m_phys;
    // SQLite undoes a refused statement by itself and leaves the transaction
    // as it was: a batch of one statement needs no savepoint of its own.
    if (p.dialect() == Dialect::SQLite && statements.size() == 1 && translations.size() == 1 &&
        translations[0]->statements.size() == 1) {
        results.append(execTranslated(statements[0].tsql, statements[0].params, nullptr, translations[0]));
        return results;
    }
    const bool own = !p.transaction().running();
    int savepointId = 0;
    if (own)
        p.begin(this);
    else
        savepointId = p.savepoint();
    auto undo = [&] {
        try {
            if (own)
                p.rollback();
            else
                p.rollbackToSavepoint(savepointId);
        } catch (...) {
            // the statement's own error is the one to report
        }
    };
    try {
        for (qsizetype i = 0; i < statements.size(); ++i) {
            const BatchStatement& s = statements[i];
            std::shared_ptr<const Translation> t;
            if (i < translations.size()) {
                t = translations[i];
            } else {
                try {
                    t = translation(s.tsql);
                } catch (const DbError& e) {
                    if (!listeners().empty())
                        notify(*this, s.tsql, QStringList(), s.params, -1, e.Message, e.kind());
                    throw;
                }
                if (isTransactionStatement(*t)) {
                    if (!listeners().empty())
                        notify(*this, s.tsql, translatedTexts(*t), s.params, -1,
                               QStringLiteral("BEGIN, COMMIT and ROLLBACK TRANSACTION cannot run inside a batch of "
                                              "statements."));
                    refuseTransactionStatement();
                }
            }
            results.append(execTranslated(s.tsql, s.params, nullptr, std::move(t)));
        }
        if (own)
            p.commit(this);
        else
            p.releaseSavepoint(savepointId);
    } catch (...) {
        undo();
        throw;
    }
    return results;
}

namespace {

// The statements of a batch as the backend sends them: as exec runs each, a
// statement of a known shape with its compared literals bound.
std::vector<Physical::BatchItem> batchItems(Physical& p, const QList<BatchStatement>& statements,
                                            const QList<std::shared_ptr<const Translation>>& translations)
{
    std::vector<Physical::BatchItem> items;
    items.reserve(size_t(statements.size()));
    for (qsizetype i = 0; i < statements.size(); ++i) {
        const TranslatedStatement& st = translations[i]->statements[0];
        const QVariantList params = valuesOf(st, statements[i].params);
        Physical::BatchItem item;
        const bool shaped = params.isEmpty() && !st.boundSql.isEmpty();
        item.sql = shaped ? st.boundSql : st.sql;
        if (shaped)
            item.params = st.boundValues;
        item.params.reserve(item.params.size() + params.size());
        for (const QVariant& v : params)
            item.params.append(ToDatabaseValue(v));
        item.rows = st.returnsRows();
        if (st.kind == StatementKind::Insert && !st.object.isEmpty())
            if (auto ti = p.tableInfo(st.database, st.object))
                for (const ColumnInfo& c : ti->columns)
                    item.identity = item.identity || c.identity;
        item.writtenTables = &st.writtenTables;
        items.push_back(std::move(item));
    }
    return items;
}

// A refused batch in the log: what ran before the failure as it ran (and was
// undone), the refused statement with its error, nothing after it. failedAt
// -1 (what followed the statements failed) logs them all as they ran.
void logRefusedBatch(const Connection& c, const QList<BatchStatement>& statements,
                     const QList<std::shared_ptr<const Translation>>& translations,
                     const std::vector<Physical::BatchItem>& items, const std::vector<Physical::BatchAnswer>& answers,
                     int failedAt, const DbError& e)
{
    if (listeners().empty())
        return;
    const int last = failedAt < 0 ? int(statements.size()) - 1 : failedAt;
    for (int i = 0; i <= last && i < statements.size(); ++i) {
        const TranslatedStatement& st = translations[i]->statements[0];
        const bool counts = !items[size_t(i)].rows && size_t(i) < answers.size();
        notify(c, statements[i].tsql, translatedTexts(*translations[i]), statements[i].params,
               i != failedAt && counts && st.kind != StatementKind::Select ? answers[size_t(i)].changed : -1,
               i == failedAt ? e.Message : QString(), e.kind());
    }
}

}  // namespace

bool Connection::execBatchTogether(const QList<BatchStatement>& statements,
                                   const QList<std::shared_ptr<const Translation>>& translations, QList<Result>& results)
{
    Physical& p = *m_phys;
    const std::vector<Physical::BatchItem> items = batchItems(p, statements, translations);
    std::vector<Physical::BatchAnswer> answers;
    int failedAt = -1;
    try {
        if (!p.executeBatch(items, answers, failedAt))
            return false;
    } catch (const DbError& e) {
        logRefusedBatch(*this, statements, translations, items, answers, failedAt, e);
        throw;
    }
    results.reserve(statements.size());
    for (qsizetype i = 0; i < statements.size(); ++i) {
        const TranslatedStatement& st = translations[i]->statements[0];
        Physical::BatchAnswer& a = answers[size_t(i)];
        Result r;
        if (items[size_t(i)].rows) {
            NamingCursor rows(std::move(a.rows), st, p, items[size_t(i)].sql);
            r.hasRows = true;
            r.columns = rows.columns();
            ResultRows own(r.rows);
            readRows(rows, own);
        } else {
            r.rowsAffected = a.changed;
        }
        if (items[size_t(i)].identity && a.changed > 0)
            m_state->lastIdentity = a.identity;
        if (!listeners().empty())
            notify(*this, statements[i].tsql, translatedTexts(*translations[i]), statements[i].params, r.rowsAffected,
                   QString());
        results.append(std::move(r));
    }
    return true;
}

std::unique_ptr<Cursor> Connection::query(const QString& tsql, const QVariantList& params)
{
    sendHeld();
    const StatementWaits waits(*m_phys);
    std::shared_ptr<const Translation> t;
    std::unique_ptr<Cursor> cursor;
    try {
        t = translation(tsql);
        if (t->statements.size() != 1 || !t->statements[0].returnsRows())
            throw DbError(DbError::Syntax, QStringLiteral("The statement does not return rows."), QString());
        runStatement(t->statements[0], tsql, valuesOf(t->statements[0], params), nullptr, &cursor);
    } catch (const DbError& e) {
        if (!listeners().empty())
            notify(*this, tsql, t ? translatedTexts(*t) : QStringList(), params, -1, e.Message, e.kind());
        throw;
    }
    if (!listeners().empty())
        notify(*this, tsql, translatedTexts(*t), params, -1, QString());
    return cursor;
}

void Connection::beginTransaction()
{
    checkThread();
    if (inTransaction())
        return;
    m_phys->begin(this);
    notify(*this, QStringLiteral("BEGIN TRANSACTION"), {}, {}, -1, QString());
}

void Connection::commit()
{
    checkThread();
    if (!inTransaction())
        return;
    if (!endWithHeld(0))
        m_phys->commit(this);
    notify(*this, QStringLiteral("COMMIT TRANSACTION"), {}, {}, -1, QString());
}

void Connection::rollback()
{
    checkThread();
    if (!inTransaction())
        return;
    // one physical transaction: its rollback ends every participant's part
    m_phys->rollback();
    notify(*this, QStringLiteral("ROLLBACK TRANSACTION"), {}, {}, -1, QString());
}

bool Connection::inTransaction() const { return m_phys->transaction().joined(this); }
bool Connection::transactionRunning() const { return m_phys->transaction().running(); }

int Connection::savepoint()
{
    checkThread();
    sendHeld();
    const int id = m_phys->savepoint();
    notify(*this, QStringLiteral("SAVE TRANSACTION ") + Physical::savepointName(id), {}, {}, -1, QString());
    return id;
}

bool Connection::releaseSavepoint(int id)
{
    checkThread();
    if (!m_phys->transaction().hasSavepoint(id))
        return false;
    return endWithHeld(id) || m_phys->releaseSavepoint(id);
}

QList<Result> Connection::execTentative(const QList<BatchStatement>& statements)
{
    checkThread();
    Physical& p = *m_phys;
    if (m_state->tentativeSavepoint) {
        // one the caller left behind ended with its transaction or an outer savepoint
        if (p.transaction().hasSavepoint(m_state->tentativeSavepoint))
            return {};
        m_state->tentativeSavepoint = 0;
        m_state->tentativeEntries.clear();
    }
    if (statements.isEmpty() || !p.transaction().running())
        return {};
    // what was held before belongs to the work so far, not to the guess
    sendHeld();
    const int id = p.savepoint();
    QList<StatementLogEntry> entries;
    QList<StatementLogEntry>* outer = std::exchange(t_heldEntries, &entries);
    QList<Result> results;
    try {
        results = execBatch(statements);
    } catch (const DbError&) {
        t_heldEntries = outer;
        try {
            p.rollbackToSavepoint(id);
        } catch (const DbError&) {
            // the way step by step meets what broke, as its own statement's error
        }
        return {};
    }
    t_heldEntries = outer;
    m_state->tentativeSavepoint = id;
    m_state->tentativeEntries = std::move(entries);
    return results;
}

void Connection::keepTentative()
{
    checkThread();
    const int id = std::exchange(m_state->tentativeSavepoint, 0);
    const QList<StatementLogEntry> entries = std::exchange(m_state->tentativeEntries, {});
    if (!id || !m_phys->transaction().hasSavepoint(id))
        return;
    m_phys->releaseSavepointLater(id);
    for (const StatementLogEntry& e : entries)
        tell(e);
}

void Connection::dropTentative()
{
    checkThread();
    const int id = std::exchange(m_state->tentativeSavepoint, 0);
    m_state->tentativeEntries.clear();
    if (id)
        m_phys->rollbackToSavepoint(id);
}

void Connection::holdWrites(const QList<BatchStatement>& statements)
{
    checkThread();
    if (statements.isEmpty())
        return;
    Physical& p = *m_phys;
    if (!p.transaction().running()) {
        execBatch(statements);
        return;
    }
    // another connection's writes go first: theirs are translated in their context
    if (p.held.owner && p.held.owner != this)
        sendHeld();
    QList<std::shared_ptr<const Translation>> translations;
    translations.reserve(statements.size());
    for (const BatchStatement& s : statements) {
        std::shared_ptr<const Translation> t;
        try {
            t = translation(s.tsql);
        } catch (const DbError&) {
            t.reset();
        }
        // what cannot travel together runs now, with the rest, as execBatch runs it
        if (!t || !travelsTogether(*t) || isTransactionStatement(*t)) {
            execBatch(statements);
            return;
        }
        translations.append(std::move(t));
    }
    p.held.owner = this;
    p.held.statements += statements;
    p.held.translations += translations;
}

void Connection::sendHeld()
{
    Physical& p = *m_phys;
    if (p.held.statements.isEmpty())
        return;
    checkThread();
    Physical::HeldWrites w = std::exchange(p.held, Physical::HeldWrites{});
    // the owner is this connection or one alive on its physical connection
    // (a connection that ends sends or drops its own)
    Connection& owner = *const_cast<Connection*>(static_cast<const Connection*>(w.owner));
    try {
        QList<Result> results;
        if (!owner.execBatchTogether(w.statements, w.translations, results))
            owner.execBatch(w.statements);
    } catch (const DbError&) {
        // the work that held them is not to be kept without them
        p.markFailed();
        throw;
    }
}

bool Connection::endWithHeld(int savepointId)
{
    Physical& p = *m_phys;
    if (p.held.statements.isEmpty())
        return false;
    if (p.held.owner != this || (savepointId == 0 && p.transaction().participants() != 1)) {
        sendHeld();
        return false;
    }
    Physical::HeldWrites w = std::exchange(p.held, Physical::HeldWrites{});
    const std::vector<Physical::BatchItem> items = batchItems(p, w.statements, w.translations);
    std::vector<Physical::BatchAnswer> answers;
    int failedAt = -1;
    bool together = true;  // sent with the end, rather than before it
    bool sent = false;
    try {
        sent = savepointId ? p.releaseSavepointWith(savepointId, items, answers, failedAt)
                           : p.commitWith(this, items, answers, failedAt);
        together = sent;
        if (!sent) {
            // the backend sends them apart: first, as a batch, and then the end
            QList<Result> results;
            if (!execBatchTogether(w.statements, w.translations, results))
                execBatch(w.statements);
        }
    } catch (const DbError& e) {
        if (together)
            logRefusedBatch(*this, w.statements, w.translations, items, answers, failedAt, e);
        // nothing of the work can be kept without the refused write
        try {
            if (savepointId)
                rollbackToSavepoint(savepointId);
            else
                rollback();
        } catch (...) {
            // the write's own error is the one to report
        }
        throw;
    }
    if (!sent)
        return false;
    for (qsizetype i = 0; i < w.statements.size(); ++i) {
        const Physical::BatchAnswer& a = answers[size_t(i)];
        if (items[size_t(i)].identity && a.changed > 0)
            m_state->lastIdentity = a.identity;
        if (!listeners().empty())
            notify(*this, w.statements[i].tsql, translatedTexts(*w.translations[i]), w.statements[i].params,
                   items[size_t(i)].rows ? -1 : a.changed, QString());
    }
    return true;
}

bool Connection::rollbackToSavepoint(int id)
{
    checkThread();
    if (!m_phys->rollbackToSavepoint(id))
        return false;
    notify(*this, QStringLiteral("ROLLBACK TRANSACTION ") + Physical::savepointName(id), {}, {}, -1, QString());
    return true;
}

int Connection::savepointDepth() const { return m_phys->transaction().savepoints(); }
void Connection::markTransactionFailed() { m_phys->markFailed(); }
bool Connection::transactionFailed() const { return m_phys->transaction().failed(); }


bool Connection::databaseExists(const QString& name)
{
    checkThread();
    return m_phys->databaseExists(name);
}

QStringList Connection::tableNames()
{
    checkThread();
    return m_phys->tableNames(m_state->database);
}

QList<IndexInfo> Connection::indexes(const QString& table)
{
    checkThread();
    QString t = table;
    t.remove(u'[').remove(u']');
    const QStringList parts = t.split(u'.');
    const QString dbName = parts.size() >= 3 && !parts[0].isEmpty() ? parts[0] : m_state->database;
    return m_phys->indexes(dbName, parts.last());
}

qint64 Connection::execNative(const QString& sql, const QVariantList& params)
{
    checkThread();
    sendHeld();
    qint64 n = -1;
    try {
        n = m_phys->execute(sql, params);
    } catch (const DbError& e) {
        notify(*this, sql, {sql}, params, -1, e.Message, e.kind());
        throw;
    }
    notify(*this, sql, {sql}, params, n, QString());
    return n;
}

namespace {

QString lockKey(const QString& database, const QString& name)
{
    return database.toLower() + QLatin1Char('\t') + name;
}

}  // namespace

bool Connection::tryLock(const QString& name)
{
    checkThread();
    const QString key = lockKey(m_state->database, name);
    if (m_phys->heldLocks.contains(key))
        return false;
    if (!m_phys->tryNamedLock(key))
        return false;
    m_phys->heldLocks.insert(key);
    return true;
}

void Connection::unlock(const QString& name)
{
    const QString key = lockKey(m_state->database, name);
    if (!m_phys->heldLocks.remove(key))
        return;
    m_phys->releaseNamedLock(key);
}

void Connection::refreshSchema()
{
    checkThread();
    m_phys->refreshSchema();
}

bool Connection::tableExists(const QString& table)
{
    checkThread();
    QString t = table;
    t.remove(u'[').remove(u']');
    const QStringList parts = t.split(u'.');
    QString dbName = m_state->database;
    if (parts.size() >= 3 && !parts[0].isEmpty())
        dbName = parts[0];
    if (!m_phys->databaseExists(dbName))
        return false;
    m_phys->useDatabase(dbName);
    return m_phys->tableInfo(dbName, parts.last()) != nullptr;
}

void Connection::backupDatabase(const QString& database, const QString& file)
{
    checkThread();
    sendHeld();
    m_phys->backup(database, file);
}

void Connection::restoreDatabase(const QString& database, const QString& file)
{
    checkThread();
    m_phys->restore(database, file);
    m_phys->schemaChanged();
}

// User-typed statements that may read and nothing more (execReadOnly). The
// first word of a text says little ("SELECT 1; DELETE ...", a WITH whose
// common table deletes), so the backend itself is made to refuse the writes,
// and whatever slipped past is rolled back all the same.
namespace {

bool runsReadOnly(StatementKind k)
{
    switch (k) {
    case StatementKind::Select:
    case StatementKind::Insert:
    case StatementKind::Update:
    case StatementKind::Delete:
    case StatementKind::Ddl:
    case StatementKind::HelpIndex:
    case StatementKind::Noop:
    case StatementKind::Other:
        return true;
    default:
        // what the connection does itself, outside the backend's transaction
        return false;
    }
}

}  // namespace

Result Connection::execReadOnly(const QString& tsql, const QVariantList& params, const QString& database)
{
    return execReadOnlyInto(tsql, params, nullptr, database);
}

Result Connection::execReadOnly(const QString& tsql, const QVariantList& params, RowSink& rows,
                                const QString& database)
{
    return execReadOnlyInto(tsql, params, &rows, database);
}

Result Connection::execLimited(const QString& tsql, const ReadLimits& limits)
{
    if (limits.database.isEmpty())
        throw ReadDenied(ReadDenied::Database, QString());
    return execReadOnlyInto(tsql, {}, nullptr, limits.database, &limits);
}

Result Connection::execReadOnlyInto(const QString& tsql, const QVariantList& params, RowSink* sink,
                                    const QString& database, const ReadLimits* limits)
{
    checkThread();
    sendHeld();
    Physical& p = *m_phys;

    // Another database for this run only: no USE is logged nor the session's
    // database changed, and the connection is back on its own afterwards.
    struct Back {
        State& state;
        QString database;
        TranslationCache* cache;
        ~Back()
        {
            state.database = database;
            state.cache = cache;
            state.limited = nullptr;
        }
    } back{*m_state, m_state->database, m_state->cache};
    if (!database.isEmpty() && database.compare(m_state->database, Qt::CaseInsensitive) != 0) {
        const QString name = SystemDatabaseAlias(database);
        if (!p.databaseExists(name))
            throw DbError(DbError::DatabaseNotFound,
                          QStringLiteral("Database '%1' does not exist. Make sure that the name is entered correctly.")
                              .arg(database),
                          QString(), database);
        p.useDatabase(name);  // outside any transaction SQLite opens below: it attaches
        m_state->database = name;
        m_state->cache = &p.cache(name.toLower() + u'\x1f' + QString::number(int(m_state->order)));
    }

    // Translated before the transaction: reading the catalogue may attach databases.
    LimitedRead limitedRead;
    std::shared_ptr<const Translation> t;
    if (limits) {
        // A translation of its own, never cached: it depends on the limits
        // and carries this run's aliases.
        limitedRead.limits = limits;
        if (limits->time.count() > 0)
            limitedRead.deadline = std::chrono::steady_clock::now() + limits->time;
        limitedRead.maskPrefix =
            QStringLiteral("vk_m%1_").arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'));
        TranslateContext ctx;
        ctx.dialect = p.dialect();
        ctx.database = m_state->database;
        ctx.dateOrder = m_state->order;
        ctx.schema = &p;
        ctx.limits = limits;
        ctx.maskPrefix = limitedRead.maskPrefix;
        t = std::make_shared<const Translation>(TranslateSql(tsql, ctx));
    } else {
        t = translation(tsql);
    }
    if (t->statements.size() != 1)
        throw DbError(DbError::Syntax,
                      t->statements.isEmpty()
                          ? QStringLiteral("There is no statement to run.")
                          : QStringLiteral("Only one statement may run here; the text holds %1.")
                                .arg(t->statements.size()),
                      QString());
    if (!runsReadOnly(t->statements[0].kind))
        throw DbError(DbError::Other, QStringLiteral("This statement cannot run here."), QString());
    if (limits) {
        // a query, and one whose rows are all the statement reads
        const TranslatedStatement& st = t->statements[0];
        if (st.kind != StatementKind::Select) {
            const std::vector<SqlToken> words = TokenizeSql(tsql);
            throw ReadDenied(ReadDenied::Statement, words.empty() ? QString() : words[0].text.toUpper());
        }
        if (!st.conditionSql.isEmpty())
            throw ReadDenied(ReadDenied::Statement, QStringLiteral("IF"));
        m_state->limited = &limitedRead;
    }

    const bool own = !p.transaction().running();
    int savepointId = 0;
    if (own)
        p.beginReadOnly(this);
    else
        savepointId = p.savepoint();
    auto end = [&] {
        if (own)
            p.rollback(true);
        else
            p.rollbackToSavepoint(savepointId, true);
    };
    Result r;
    try {
        p.readOnly(true);
        r = execTranslated(tsql, params, sink, t);
    } catch (...) {
        try {
            end();
            p.readOnly(false);
        } catch (const DbError&) {
            // the statement's own error says more
        }
        throw;
    }
    end();
    p.readOnly(false);
    return r;
}


}  // namespace db
