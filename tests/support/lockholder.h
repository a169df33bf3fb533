#pragma once
// Another program holding one SQLite database of the store: a connection of its own inside an
// exclusive transaction, so the store's own statements on that file wait and then fail busy.

#include "data/store.h"

#include <QString>

namespace kovrano::test {

class LockHolder
{
public:
    LockHolder() = default;
    LockHolder(const LockHolder &) = delete;
    LockHolder &operator=(const LockHolder &) = delete;
    ~LockHolder() { release(); }

    // Takes the database's lock; false, with error(), when it cannot.
    bool hold(Store &store, Database db);
    // Lets the lock go and closes the connection; false when the rollback fails. Nothing to do
    // when nothing is held.
    bool release();
    QString error() const { return m_error; }

private:
    QString m_connection;
    QString m_error;
};

} // namespace kovrano::test
