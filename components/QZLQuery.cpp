#include "components/QZLQuery.h"

#include "components/QZLDatabase.h"
#include "platform/core/Interaction.h"

TQZLQuery::TQZLQuery(QObject* owner) : TADOQuery(owner) { EnableBCD = false; }

void TQZLQuery::SetDatabaseName(const QString& name)
{
    fDatabaseName = name;
    try {
        const TQZLDatabase::Conexion c = TQZLDatabase::ResolverConexion(this, name, false);
        if (!c.resolved)
            return;
        if (c.connection) {
            SetConnectionString(QString());
            SetConnection(c.connection);
        } else {
            SetConnection(nullptr);
            SetConnectionString(c.connectionString);
        }
    } catch (const Exception& e) {
        if (e.Message.contains(QLatin1String("Access violation")))
            return;
        MessageRequest m;
        m.kind = QStringLiteral("M");  // the plain message box
        m.text = QStringLiteral("Error en la asignación de la propiedad DatabaseName en el TQZLQuery ") + objectName() +
                 QStringLiteral("\r\n") + QStringLiteral("Motivo: ") + e.Message;
        Interaction().message(m);
    }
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
