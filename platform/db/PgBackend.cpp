// The PostgreSQL backend: every database of the program is a schema of one
// PostgreSQL database; statements run through Qt's QPSQL driver.
#include "platform/db/Physical.h"
#include "platform/db/SqlCatalog.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QtEndian>
#include <QFileInfo>
#include <QHostInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>

namespace db {

extern const int kPgBootstrapVersion;
extern const char* const kPgBootstrap;

namespace {

QString typeNameOf(QMetaType t)
{
    switch (t.id()) {
    case QMetaType::Int: return QStringLiteral("int");
    case QMetaType::LongLong: return QStringLiteral("bigint");
    case QMetaType::Double: return QStringLiteral("float");
    case QMetaType::QDateTime:
    case QMetaType::QDate: return QStringLiteral("datetime");
    case QMetaType::QByteArray: return QStringLiteral("image");
    case QMetaType::Bool: return QStringLiteral("bit");
    default: return QStringLiteral("varchar");
    }
}

[[noreturn]] void throwPg(const QSqlError& e, const QStringList& written)
{
    const QString code = e.nativeErrorCode();
    const QString msg = e.databaseText().isEmpty() ? e.text() : e.databaseText();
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
    if (code == u"40P01" || code == u"55P03" || code == u"40001")
        throw DbError(DbError::LockConflict,
                      QStringLiteral("Transaction was deadlocked on lock resources with another process. A deadlock was "
                                     "detected."),
                      msg);
    if (code == u"42601")
        throw DbError(DbError::Syntax, QStringLiteral("Incorrect syntax near '%1'.").arg(msg.section(u'"', 1, 1)), msg);
    if (code == u"42703")
        throw DbError(DbError::Other, QStringLiteral("El nombre de columna '%1' no es válido.").arg(msg.section(u'"', 1, 1)),
                      msg);
    if (code == u"3F000")
        throw DbError(DbError::DatabaseNotFound, QStringLiteral("Cannot open database. The login failed."), msg);
    if (code.startsWith(u"08") || e.type() == QSqlError::ConnectionError)
        throw DbError(DbError::CannotConnect,
                      QStringLiteral("[DBNETLIB][ConnectionOpen (Connect()).]SQL Server does not exist or access denied."),
                      msg);
    throw DbError(DbError::Other, msg, QString());
}

class PgCursor : public Cursor {
public:
    PgCursor(std::unique_ptr<QSqlQuery> q, const QStringList& written) : m_q(std::move(q)), m_written(written)
    {
        const QSqlRecord rec = m_q->record();
        for (int i = 0; i < rec.count(); ++i) {
            Column c;
            c.name = rec.fieldName(i);
            c.typeName = typeNameOf(rec.field(i).metaType());
            m_cols.append(c);
        }
    }
    const QList<Column>& columns() const override { return m_cols; }
    bool next() override
    {
        if (m_q->next())
            return true;
        if (m_q->lastError().isValid())
            throwPg(m_q->lastError(), m_written);
        return false;
    }
    QVariant value(int i) const override { return m_q->value(i); }

private:
    std::unique_ptr<QSqlQuery> m_q;
    QStringList m_written;
    QList<Column> m_cols;
};

class PgPhysical : public Physical {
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
        m_qtName = QStringLiteral("voskelt_pg_") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_qtName);
        d.setHostName(m_host);
        d.setPort(m_port);
        d.setDatabaseName(m_database);
        d.setUserName(cs.user());
        d.setPassword(cs.password());
        d.setConnectOptions(QStringLiteral("connect_timeout=10"));
        if (!d.open()) {
            const QSqlError e = d.lastError();
            const QString msg = e.databaseText();
            d = QSqlDatabase();
            QSqlDatabase::removeDatabase(m_qtName);
            if (msg.contains(u"password authentication failed") || msg.contains(u"no password supplied") ||
                (msg.contains(u"role") && msg.contains(u"does not exist")))
                throw DbError(DbError::LoginFailed, QStringLiteral("Login failed for user '%1'.").arg(cs.user()), msg);
            throw DbError(DbError::CannotConnect,
                          QStringLiteral("[DBNETLIB][ConnectionOpen (Connect()).]SQL Server does not exist or access "
                                         "denied."),
                          msg);
        }
        bootstrap();
        execute(QStringLiteral("SET DateStyle = 'ISO, MDY'"), {});
        execute(QStringLiteral("DELETE FROM master.vk_sessions WHERE backend_pid NOT IN (SELECT pid FROM pg_stat_activity)"),
                {});
        auto c = query(QStringLiteral("SELECT version()"), {});
        if (c->next())
            m_version = QStringLiteral("VOSKELT database layer on ") + c->value(0).toString();
    }

    ~PgPhysical() override
    {
        qDeleteAll(m_prepared);
        m_prepared.clear();
        {
            QSqlDatabase d = QSqlDatabase::database(m_qtName, false);
            d.close();
        }
        QSqlDatabase::removeDatabase(m_qtName);
    }

    QSqlDatabase db() const { return QSqlDatabase::database(m_qtName, false); }

    void bootstrap()
    {
        {
            QSqlQuery q(db());
            if (q.exec(QStringLiteral("SELECT value FROM master.vk_meta WHERE key = 'version'")) && q.next() &&
                q.value(0).toInt() == kPgBootstrapVersion)
                return;
        }
        rawBegin();
        try {
            execute(QStringLiteral("SELECT pg_advisory_xact_lock(727001)"), {});
            QSqlQuery q(db());
            if (!q.exec(QString::fromUtf8(kPgBootstrap)))
                throwPg(q.lastError(), {});
            execute(QStringLiteral("INSERT INTO master.vk_meta VALUES ('version', ?) ON CONFLICT (key) DO UPDATE SET "
                                   "value = excluded.value"),
                    {QString::number(kPgBootstrapVersion)});
            rawCommit();
        } catch (...) {
            rawRollback();
            throw;
        }
    }

    // SQL Server undoes a failing statement alone and the transaction goes on;
    // PostgreSQL would abort the whole transaction. Inside a transaction each
    // statement therefore runs after a savepoint, to which a failure returns.
    template <class F>
    auto statement(F&& f) -> decltype(f())
    {
        if (!transaction().running())
            return f();
        plain(QStringLiteral("SAVEPOINT vk_statement"));
        try {
            auto r = f();
            plain(QStringLiteral("RELEASE SAVEPOINT vk_statement"));
            return r;
        } catch (...) {
            plain(QStringLiteral("ROLLBACK TO SAVEPOINT vk_statement"));
            plain(QStringLiteral("RELEASE SAVEPOINT vk_statement"));
            throw;
        }
    }

    void plain(const QString& sql)
    {
        QSqlQuery q(db());
        if (!q.exec(sql))
            throwPg(q.lastError(), {});
    }

    std::unique_ptr<QSqlQuery> run(const QString& sql, const QVariantList& params)
    {
        return statement([&] { return runStatement(sql, params); });
    }

    std::unique_ptr<QSqlQuery> runStatement(const QString& sql, const QVariantList& params)
    {
        // whole results: a half-read single-row result would block the next statement
        auto q = std::make_unique<QSqlQuery>(db());
        bool ok;
        if (params.isEmpty()) {
            ok = q->exec(sql);
        } else {
            ok = q->prepare(sql);
            if (ok) {
                for (int i = 0; i < params.size(); ++i)
                    q->bindValue(i, params[i]);
                ok = q->exec();
            }
        }
        if (!ok)
            throwPg(q->lastError(), writtenTables);
        return q;
    }

    std::unique_ptr<Cursor> query(const QString& sql, const QVariantList& params) override
    {
        return std::make_unique<PgCursor>(run(sql, params), writtenTables);
    }

    qint64 execute(const QString& sql, const QVariantList& params) override
    {
        return statement([&] { return executeStatement(sql, params); });
    }

    qint64 executeStatement(const QString& sql, const QVariantList& params)
    {
        if (params.isEmpty()) {
            QSqlQuery q(db());
            if (!q.exec(sql))
                throwPg(q.lastError(), writtenTables);
            return q.numRowsAffected();
        }
        // statements with parameters are prepared once and kept
        QSqlQuery*& q = m_prepared[sql];
        if (!q) {
            q = new QSqlQuery(db());
            if (!q->prepare(sql)) {
                const QSqlError e = q->lastError();
                delete q;
                m_prepared.remove(sql);
                throwPg(e, writtenTables);
            }
        }
        for (int i = 0; i < params.size(); ++i)
            q->bindValue(i, params[i]);
        if (!q->exec())
            throwPg(q->lastError(), writtenTables);
        const qint64 n = q->numRowsAffected();
        q->finish();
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

    void runTool(const QString& tool, const QStringList& args, const QString& what)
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
    }

    QStringList connectionArgs() const
    {
        return {QStringLiteral("-h"), m_host, QStringLiteral("-p"), QString::number(m_port), QStringLiteral("-U"), m_user,
                QStringLiteral("-d"), m_database, QStringLiteral("--no-password")};
    }

    void backup(const QString& database, const QString& file) override
    {
        runTool(QStringLiteral("pg_dump"),
                connectionArgs() + QStringList{QStringLiteral("-Fc"), QStringLiteral("-n"), database.toLower(),
                                               QStringLiteral("-f"), file},
                QStringLiteral("BACKUP DATABASE"));
    }

    void restore(const QString& database, const QString& file) override
    {
        if (!QFileInfo::exists(file))
            throw DbError(DbError::Other, QStringLiteral("Cannot open backup device '%1'. Operating system error 2(The "
                                                         "system cannot find the file specified.).").arg(file),
                          QString());
        qDeleteAll(m_prepared);
        m_prepared.clear();
        execute(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(BackendIdentifier(Dialect::PostgreSQL, database)), {});
        execute(QStringLiteral("CREATE SCHEMA %1").arg(BackendIdentifier(Dialect::PostgreSQL, database)), {});
        runTool(QStringLiteral("pg_restore"),
                connectionArgs() + QStringList{QStringLiteral("--no-owner"), QStringLiteral("-n"), database.toLower(), file},
                QStringLiteral("RESTORE DATABASE"));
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
        return c->next() ? c->value(0) : QVariant();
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

    void rawBegin() override
    {
        if (!db().transaction())
            throwPg(db().lastError(), {});
    }
    void rawCommit() override
    {
        if (!db().commit())
            throwPg(db().lastError(), {});
    }
    void rawRollback() override { db().rollback(); }
    // Plain statements: the savepoint of each statement (statement()) must
    // not wrap these, or releasing it would release them too.
    void rawSavepoint(const QString& name) override { plain(QStringLiteral("SAVEPOINT ") + name); }
    void rawReleaseSavepoint(const QString& name) override { plain(QStringLiteral("RELEASE SAVEPOINT ") + name); }
    void rawRollbackToSavepoint(const QString& name) override
    {
        plain(QStringLiteral("ROLLBACK TO SAVEPOINT ") + name);
        plain(QStringLiteral("RELEASE SAVEPOINT ") + name);
    }

protected:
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

private:
    QString m_qtName, m_host, m_database, m_user, m_password, m_version;
    int m_port = 5432;
    QHash<QString, QSqlQuery*> m_prepared;
};

}  // namespace

std::shared_ptr<Physical> OpenPgPhysical(const ConnectionString& cs)
{
    return std::make_shared<PgPhysical>(cs);
}

}  // namespace db
