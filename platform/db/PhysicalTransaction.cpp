// The bookkeeping of the one transaction of a physical connection.
#include "platform/db/Physical.h"

#include <stdexcept>

namespace db {

QString Physical::savepointName(int id) { return QStringLiteral("vk_tx") + QString::number(id); }

void Physical::begin(const void* who)
{
    // A participant counts once however often it begins, so its first commit ends its part even
    // after two begins.
    if (m_transaction.joined(who))
        return;
    // Only the first participant starts the backend's transaction. Inserting who comes after, so a
    // rawBegin that throws leaves it unjoined.
    if (!m_transaction.running())
        rawBegin();
    m_transaction.m_participants.insert(who);
}

void Physical::commit(const void* who)
{
    if (!m_transaction.joined(who))
        return;
    // With A and B joined, A's commit only takes A off the set; B's, as the last one, reaches the
    // backend.
    if (m_transaction.m_participants.size() == 1) {
        rawCommit();  // when it throws, everything stays as it was
        m_transaction = Transaction{};
        return;
    }
    m_transaction.m_participants.remove(who);
}

void Physical::beginReadOnly(const void* who)
{
    if (m_transaction.running())
        throw std::logic_error("a read-only transaction begins only when none runs");
    rawBeginReadOnly();
    m_transaction.m_participants.insert(who);
}

void Physical::rollback() { rollback(false); }

void Physical::rollback(bool keepSchema)
{
    if (!m_transaction.running())
        return;
    // The state goes whatever the backend answers: a transaction that could
    // not be rolled back is no longer one anybody can use.
    const bool schemaUndone = m_transaction.m_schemaChanged;
    // m_schemaChanged is copied before this reset, which clears it. Both resets come before
    // rawRollback so that they hold even when it throws.
    m_transaction = Transaction{};
    held = HeldWrites{};
    rawRollback();
    if (!keepSchema && schemaUndone)
        schemaChanged();
}

int Physical::savepoint()
{
    if (!m_transaction.running())
        throw DbError(DbError::Other,
                      QStringLiteral("Cannot issue SAVE TRANSACTION when there is no active transaction."), QString());
    // The number is used up even if rawSavepoint throws, so no name comes twice within one
    // transaction; the record is added only once the backend has set the savepoint.
    const int id = ++m_transaction.m_lastId;
    rawSavepoint(savepointName(id));
    m_transaction.m_savepoints.append({id, m_transaction.m_failed});
    return id;
}

bool Physical::releaseSavepoint(int id)
{
    auto& sps = m_transaction.m_savepoints;
    for (qsizetype i = 0; i < sps.size(); ++i) {
        if (sps[i].id != id)
            continue;
        rawReleaseSavepoint(savepointName(id));
        // Releasing a savepoint also ends those set after it: of 1, 2, 3, releasing 2 leaves only
        // 1.
        sps.resize(i);
        return true;
    }
    return false;
}

bool Physical::releaseSavepointLater(int id)
{
    auto& sps = m_transaction.m_savepoints;
    for (qsizetype i = 0; i < sps.size(); ++i) {
        if (sps[i].id != id)
            continue;
        rawReleaseSavepointLater(savepointName(id));
        sps.resize(i);
        return true;
    }
    return false;
}

bool Physical::rollbackToSavepoint(int id) { return rollbackToSavepoint(id, false); }

bool Physical::rollbackToSavepoint(int id, bool keepSchema)
{
    auto& sps = m_transaction.m_savepoints;
    for (qsizetype i = 0; i < sps.size(); ++i) {
        if (sps[i].id != id)
            continue;
        // held writes came after the innermost savepoint (setting one sends them)
        held = HeldWrites{};
        rawRollbackToSavepoint(savepointName(id));
        // Work that failed after the savepoint is undone, so the flag returns to its value when
        // the savepoint was set. It must be read before the resize drops the entry.
        m_transaction.m_failed = sps[i].failedBefore;
        sps.resize(i);
        // The flag stays set: the schema change may be older than the savepoint, and a full
        // rollback must still report it.
        if (!keepSchema && m_transaction.m_schemaChanged)
            schemaChanged();
        return true;
    }
    return false;
}

bool Physical::commitWith(const void* who, const std::vector<BatchItem>& items, std::vector<BatchAnswer>& answers,
                          int& failedAt)
{
    // False here means nothing was sent, because who has not joined or others still take part.
    if (!m_transaction.joined(who) || m_transaction.m_participants.size() != 1)
        return false;
    if (!executeWithEnd(items, QString(), answers, failedAt))
        return false;
    m_transaction = Transaction{};
    return true;
}

bool Physical::releaseSavepointWith(int id, const std::vector<BatchItem>& items, std::vector<BatchAnswer>& answers,
                                    int& failedAt)
{
    auto& sps = m_transaction.m_savepoints;
    for (qsizetype i = 0; i < sps.size(); ++i) {
        if (sps[i].id != id)
            continue;
        // The list is cut only after success; on failure the savepoint stays known and can still
        // be rolled back to.
        if (!executeWithEnd(items, savepointName(id), answers, failedAt))
            return false;
        sps.resize(i);
        return true;
    }
    return false;
}

void Physical::markFailed()
{
    if (m_transaction.running())
        m_transaction.m_failed = true;
}

}  // namespace db
