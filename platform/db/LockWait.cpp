/*
 * Holds the lock wait time in one process-wide atomic that any thread may read or set without a
 * mutex.
 */
#include "platform/db/LockWait.h"

#include <atomic>

namespace db {

namespace {
std::atomic<long long> g_lockWaitMs{10000};
}

std::chrono::milliseconds LockWaitTimeout() { return std::chrono::milliseconds(g_lockWaitMs.load(std::memory_order_relaxed)); }

void SetLockWaitTimeout(std::chrono::milliseconds timeout)
{
    // PostgreSQL takes a lock_timeout of 0 as no limit, so 0 is stored as 1.
    g_lockWaitMs.store(timeout.count() < 1 ? 1 : timeout.count(), std::memory_order_relaxed);
}

ScopedLockWaitTimeout::ScopedLockWaitTimeout(std::chrono::milliseconds timeout) : m_before(LockWaitTimeout())
{
    SetLockWaitTimeout(timeout);
}

// Puts back the value its constructor found, so overlapping guards must end in reverse order.
ScopedLockWaitTimeout::~ScopedLockWaitTimeout() { SetLockWaitTimeout(m_before); }

}  // namespace db
