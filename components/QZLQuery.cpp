/*
 * Runs an ADO query whose connection is assigned by database name and whose lock type follows its
 * read-only flag; a refresh re-runs the statement and then looks for the former record.
 */
#include "components/QZLQuery.h"

#include "components/QZLDatabase.h"

TQZLQuery::TQZLQuery(QObject* owner) : TADOQuery(owner)
{
    EnableBCD = false;
    CommandTimeout = 0;
}

void TQZLQuery::SetDatabaseName(const QString& name)
{
    fDatabaseName = name;
    TQZLDatabase::AsignarConexion(*this, name, false, QStringLiteral("TQZLQuery"));
}

void TQZLQuery::ReadOnlyChanged()
{
    try {
        SetLockType(ReadOnly() ? ltReadOnly : ltOptimistic);
    } catch (const Exception&) {
    }
}

void TQZLQuery::Refresh()
{
    if (!Active())
        return;
    try {
        // Fallback position for when the bookmark is no longer valid after the requery.
        const int recNo = RecNo();
        FindUpdateKey();
        const TBookmark bm = GetBookmark();
        Requery();
        if (!bm.isEmpty() && BookmarkValid(bm))
            GotoBookmark(bm);
        else if (recNo > 0)
            SetRecNo(recNo);
    } catch (const Exception&) {
    }
}
