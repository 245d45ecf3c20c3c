/*
 * Builds the database errors: their message text, their kind and the details callers ask for. The
 * more specific errors choose a kind and a wording and pass them to the DbError constructor, which
 * joins server and backend text through compose() and also keeps the two apart.
 */
#include "platform/db/DbError.h"
#include "platform/db/ReadLimits.h"

namespace db {

namespace {
QString compose(const QString& serverText, const QString& backend)
{
    // The backend text is added in brackets only when it says something more; the same text is not
    // shown twice.
    if (backend.isEmpty() || backend == serverText)
        return serverText;
    return serverText + QStringLiteral(" [") + backend.trimmed() + u']';
}
}  // namespace

DbError::DbError(Kind kind, const QString& sqlServerText, const QString& backendMessage, const QString& object)
    : EOleException(compose(sqlServerText, backendMessage)),
      m_kind(kind),
      m_serverText(sqlServerText),
      m_backendMessage(backendMessage),
      m_object(object)
{
}

DbError DbError::lockWaitRanOut(const QString& sqlServerText, const QString& backendMessage)
{
    // The constructor leaves m_waitRanOut false, so the mark is set afterwards.
    DbError e(LockConflict, sqlServerText, backendMessage);
    e.m_waitRanOut = true;
    return e;
}

ReadDenied::ReadDenied(Reason reason, const QString& name)
    : DbError(Denied,
              [&] {
                  // The text is needed for the base class, which is built before m_reason exists;
                  // the lambda therefore reads the parameter.
                  switch (reason) {
                  case Statement: return QStringLiteral("This form of statement cannot run here: %1.").arg(name);
                  case Database: return QStringLiteral("The database '%1' cannot be read here.").arg(name);
                  case Table: return QStringLiteral("The table '%1' cannot be read here.").arg(name);
                  case View: return QStringLiteral("The view '%1' cannot be read here.").arg(name);
                  case Column: return QStringLiteral("The column '%1' cannot be read here.").arg(name);
                  case Function: return QStringLiteral("The function '%1' cannot be called here.").arg(name);
                  }
                  // Reached only by a value outside the listed reasons.
                  return QStringLiteral("'%1' cannot be read here.").arg(name);
              }(),
              QString(), name),
      m_reason(reason)
{
}

ReadStopped::ReadStopped(std::chrono::milliseconds time)
    : DbError(Other, QStringLiteral("Query timeout expired."),
              QStringLiteral("the statement ran longer than %1 ms").arg(time.count())),
      m_time(time)
{
}

const char* DbErrorKindName(DbError::Kind k)
{
    // Without a default branch, a compiler can warn when a new kind has no name here.
    switch (k) {
    case DbError::MissingObject: return "MissingObject";
    case DbError::DuplicateKey: return "DuplicateKey";
    case DbError::LoginFailed: return "LoginFailed";
    case DbError::DatabaseNotFound: return "DatabaseNotFound";
    case DbError::CannotConnect: return "CannotConnect";
    case DbError::LockConflict: return "LockConflict";
    case DbError::Syntax: return "Syntax";
    case DbError::Incompatible: return "Incompatible";
    case DbError::ProviderNotAvailable: return "ProviderNotAvailable";
    case DbError::Denied: return "Denied";
    case DbError::Other: return "Other";
    }
    return "Other";
}

}  // namespace db
