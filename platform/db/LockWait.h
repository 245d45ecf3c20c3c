#pragma once
// How long a statement waits for a lock another user holds. The same bound
// on both backends: PostgreSQL's lock_timeout of every session, and on SQLite
// the wait for the data folder's writers' turn and the engine's busy wait.
// A wait that lasts it fails with DbError (LockConflict, waitRanOut() true),
// so a unit of work never waits without end for another user; what to do
// then (ask the user, try again) is the caller's. Process-wide; the program
// may set it at start-up, a test for a scope.
#include <chrono>

namespace db {

// 10 s unless set.
std::chrono::milliseconds LockWaitTimeout();
// Takes effect at the next wait of every connection of the process (on
// PostgreSQL with each session's next statement). Below 1 ms counts as 1 ms:
// a wait is never unbounded, and never skipped.
void SetLockWaitTimeout(std::chrono::milliseconds timeout);

// Sets the time for a scope and restores the one before.
class ScopedLockWaitTimeout {
public:
    explicit ScopedLockWaitTimeout(std::chrono::milliseconds timeout);
    ~ScopedLockWaitTimeout();
    ScopedLockWaitTimeout(const ScopedLockWaitTimeout&) = delete;
    ScopedLockWaitTimeout& operator=(const ScopedLockWaitTimeout&) = delete;

private:
    std::chrono::milliseconds m_before;
};

}  // namespace db
