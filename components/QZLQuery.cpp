#include "components/QZLQuery.h"

#include "components/QZLDatabase.h"

TQZLQuery::TQZLQuery(QObject* owner) : TADOQuery(owner) { EnableBCD = false; }

void TQZLQuery::SetDatabaseName(const QString& name)
{
    fDatabaseName = name;
    TQZLDatabase::AsignarConexion(*this, name, false, QStringLiteral("TQZLQuery"));
}

void TQZLQuery::SetReadOnly(bool value)
{
    fReadOnly = value;
    try {
        SetLockType(value ? ltReadOnly : ltOptimistic);
    } catch (const Exception&) {
    }
}

void TQZLQuery::Open()
{
    CommandTimeout = 0;
    TADOQuery::Open();
}

qint64 TQZLQuery::ExecSQL()
{
    CommandTimeout = 0;
    return TADOQuery::ExecSQL();
}

void TQZLQuery::Refresh()
{
    if (!Active())
        return;
    try {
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
