#pragma once
// The suite's query component: an ADO query that finds its connection by
// name (DatabaseName, as the keyed table does), reads decimal columns as
// floating point and never times out (no command time-out from its creation).
#include "platform/data/ADODB.h"

class TQZLQuery : public TADOQuery {
    Q_OBJECT
public:
    explicit TQZLQuery(QObject* owner = nullptr);

    const QString& DatabaseName() const { return fDatabaseName; }
    // Finds the connection by name; a name no connection carries reads the
    // database of that name through a connection string of its own.
    void SetDatabaseName(const QString& name);
    bool RequestLive() const { return fRequestLive; }
    void SetRequestLive(bool value) { fRequestLive = value; }
    bool UniDirectional() const { return fUniDirectional; }
    void SetUniDirectional(bool value) { fUniDirectional = value; }
    // Re-runs an open query and stays on the same record; errors are swallowed.
    void Refresh() override;

protected:
    // A read-only query asks the connection for read-only rows.
    void ReadOnlyChanged() override;

private:
    QString fDatabaseName;
    bool fRequestLive = false;
    bool fUniDirectional = false;
};
