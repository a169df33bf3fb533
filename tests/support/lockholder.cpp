/*
 * Holds an exclusive SQLite transaction on one database file of a store, through a Qt connection
 * of its own. The connection is named after the holder's address so two holders never share one.
 * hold drops any earlier lock first, and release rolls back and removes the connection.
 */
#include "lockholder.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace kovrano::test {

bool LockHolder::hold(Store &store, Database db)
{
    release();
    m_connection = QStringLiteral("lock-holder-%1").arg(quintptr(this), 0, 16);
    QSqlDatabase holder = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    holder.setDatabaseName(store.location(db));
    if (!holder.open()) {
        m_error = holder.lastError().text();
        return false;
    }
    QSqlQuery begin(holder);
    if (!begin.exec(QStringLiteral("BEGIN EXCLUSIVE"))) {
        m_error = begin.lastError().text();
        return false;
    }
    return true;
}

bool LockHolder::release()
{
    if (m_connection.isEmpty())
        return true;
    bool rolledBack = false;
    {
        // The handle lives only in this block so that no copy remains when removeDatabase runs
        // below, which Qt expects of a connection it removes.
        QSqlDatabase holder = QSqlDatabase::database(m_connection, false);
        rolledBack = QSqlQuery(holder).exec(QStringLiteral("ROLLBACK"));
        holder.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
    m_connection.clear();
    return rolledBack;
}

} // namespace kovrano::test
