#pragma once
// Keyed tables on both backends: the framework's service form with its
// "Database" connection on the test database, a window that owns the
// tables, and the log of the statements the tables run.
#include "components/RegistroConexiones.h"
#include "components/QZLDataSource.h"
#include "components/QZLDatabase.h"
#include "components/QZLTable.h"
#include "platform/core/Variant.h"
#include "platform/db/ConnectionString.h"
#include "tests/platform/db/DbTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QStringList>
#include <QWidget>
#include <QtGlobal>
#include <functional>
#include <memory>

namespace tabletest {


// Collects the warnings QAbstractItemModelTester reports.
class ModelWarnings {
public:
    ModelWarnings() { s_messages.clear(), m_previous = qInstallMessageHandler(&handler); }
    ~ModelWarnings() { qInstallMessageHandler(m_previous); }
    const QStringList& messages() const { return s_messages; }

private:
    static void handler(QtMsgType type, const QMessageLogContext&, const QString& msg)
    {
        if (type != QtDebugMsg && type != QtInfoMsg)
            s_messages << msg;
    }
    static inline QStringList s_messages;
    QtMessageHandler m_previous;
};

// Statements as the program gave them, while alive.
class StatementLog {
public:
    StatementLog()
    {
        m_id = db::AddStatementListener([this](const db::StatementLogEntry& e) { statements << e.statement; });
    }
    ~StatementLog() { db::RemoveStatementListener(m_id); }
    StatementLog(const StatementLog&) = delete;
    StatementLog& operator=(const StatementLog&) = delete;
    void clear() { statements.clear(); }
    // The statements of the keyed table's own making (SELECT ... FROM the table).
    QStringList of(const QString& table) const
    {
        QStringList r;
        for (const QString& st : statements)
            if (st.startsWith(QLatin1String("SELECT")) && st.contains(QStringLiteral("FROM ") + table))
                r << st;
        return r;
    }
    QStringList statements;

private:
    int m_id;
};

class TableTest : public dbtest::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        service = std::make_unique<QWidget>();
        database = new TQZLDatabase(service.get());
        database->setObjectName("Database");
        RegistroConexiones().Register(database);
        const db::ConnectionString cs = db::ConnectionString::parse(connectionString(m_dbName));
        database->SetDriverName(cs.provider());
        database->SetServerName(cs.dataSource());
        database->SetUserName(cs.user());
        database->SetPassword(cs.password());
        database->SetDatabaseName(m_dbName);
        database->SetFormatoFechaSQL("dd/mm/yyyy");
        database->Open();
        form = std::make_unique<QWidget>();
        form->setObjectName("fPRUEBA");
    }

    void TearDown() override
    {
        form.reset();
        service.reset();
        DbTest::TearDown();
    }

    // A keyed table of the window on "Database", as a form sets it up.
    TQZLTable* table(const QString& tableName, const QString& name = "Table1")
    {
        auto* t = new TQZLTable(form.get());
        t->setObjectName(name);
        t->SetDatabaseName("");
        t->SetTableName(tableName);
        return t;
    }

    // Rows inserted in one transaction: values(i) for i = 1 ... n.
    void fill(const QString& insert, int n, const std::function<QVariantList(int)>& values)
    {
        m_db->beginTransaction();
        for (int i = 1; i <= n; ++i)
            m_db->exec(insert, values(i));
        m_db->commit();
    }

    // The values of one field over the rows held, in order, without moving.
    static QStringList held(TQZLTable* t, const QString& field)
    {
        QStringList r;
        const TField* f = t->FieldByName(field);
        for (int i = 0; i < t->RecordCount(); ++i)
            r << VarToStr(t->ValueAt(i, f));
        return r;
    }

    std::unique_ptr<QWidget> service;
    TQZLDatabase* database = nullptr;
    std::unique_ptr<QWidget> form;
};

}  // namespace tabletest
