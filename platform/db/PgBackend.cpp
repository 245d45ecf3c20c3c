#include "platform/db/Physical.h"

namespace db {
std::shared_ptr<Physical> OpenPgPhysical(const ConnectionString&)
{
    throw DbError(DbError::ProviderNotAvailable, QStringLiteral("PostgreSQL backend not built yet"), QString());
}
}  // namespace db
