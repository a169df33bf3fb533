/*
 * Answers the login and the shared settings from the Log and Settings tables of the Login
 * database. Each call opens its own connection and builds its SQL from quoted identifiers and the
 * store's dialect, binding typed values as parameters. A failure sets error, either to the
 * connection's own text or to a sentence that names the database's location. Output parameters are
 * emptied first, so a failed call leaves none of an earlier result. setSetting writes through
 * writeInTransaction, while addSettingIfMissing relies on one statement.
 */
#include "accountstore.h"

#include "storefailure.h"

#include <QDir>
#include <QSqlError>
#include <QSqlQuery>

namespace kovrano {

namespace {
const QString kLog = QStringLiteral("Log");
const QString kSettings = QStringLiteral("Settings");

// Quotes a Latin-1 column name by the dialect's rules.
QString q(const char *identifier)
{
    return Dialect::quote(QString::fromLatin1(identifier));
}
} // namespace

QString AccountStore::unreadable(const QString &what, const QSqlError &why) const
{
    return storeFailureMessage(what, why, m_store.location(Database::Login));
}

bool AccountStore::passwordHashes(const QString &userName, QStringList *hashes,
                                  QString *error) const
{
    // Emptied before connecting, so a failed call returns no stale hashes.
    hashes->clear();
    Connection connection = m_store.connect(Database::Login);
    if (!connection.isOpen()) {
        *error = connection.errorText();
        return false;
    }
    QSqlQuery query(connection.database());
    // The dialect supplies the letter-case-blind comparison against the one placeholder. Rows come
    // back ordered by the catalogue's key column.
    const bool prepared = query.prepare(
        QStringLiteral("SELECT %1 FROM %2 WHERE %3 ORDER BY %4")
            .arg(q("Password"), Dialect::quote(kLog),
                 m_store.dialect().caseBlindEquals(QStringLiteral("Username"), QStringLiteral("?")),
                 Dialect::quote(catalogue::keyColumn())));
    query.addBindValue(userName);
    // A failed prepare is tested here together with exec, so the statement never runs unprepared.
    if (!prepared || !query.exec()) {
        *error = unreadable(QStringLiteral("The accounts cannot be read."), query.lastError());
        return false;
    }
    while (query.next())
        hashes->append(query.value(0).toString());
    return true;
}

bool AccountStore::repeatedUserNames(QList<RepeatedName> *repeats, QString *error) const
{
    repeats->clear();
    Connection connection = m_store.connect(Database::Login);
    if (!connection.isOpen()) {
        *error = connection.errorText();
        return false;
    }
    // The folded name serves as the grouping key and as the second column read, so the loop can
    // see where each group ends.
    const QString folded = m_store.dialect().caseFolded(QStringLiteral("Username"));
    QSqlQuery query(connection.database());
    // The inner query finds folded names held by more than one row with a non-null Username. The
    // outer query returns every row of those groups, sorted by folded name and then by key, so
    // each group's rows are adjacent.
    if (!query.exec(QStringLiteral("SELECT %1, %2 FROM %3 WHERE %2 IN (SELECT %2 FROM %3 WHERE "
                                   "%1 IS NOT NULL GROUP BY %2 HAVING COUNT(*) > 1) ORDER BY "
                                   "%2, %4")
                        .arg(q("Username"), folded, Dialect::quote(kLog),
                             Dialect::quote(catalogue::keyColumn())))) {
        *error = unreadable(QStringLiteral("The accounts cannot be read."), query.lastError());
        return false;
    }
    QString group;
    while (query.next()) {
        const QString name = query.value(0).toString();
        // A new entry starts at the first row and whenever the folded name changes. The isEmpty
        // test covers the first row even when its folded name equals the empty starting group.
        if (repeats->isEmpty() || query.value(1).toString() != group)
            repeats->append(RepeatedName());
        group = query.value(1).toString();
        RepeatedName &repeat = repeats->last();
        // Rows "Ravi", "ravi", "Ravi" make one entry with spellings "Ravi" and "ravi" and 3
        // accounts.
        if (!repeat.spellings.contains(name))
            repeat.spellings << name;
        ++repeat.accounts;
    }
    return true;
}

bool AccountStore::setting(const QString &name, std::optional<QString> *value, QString *error) const
{
    // Reset first, so a missing setting and a failed read both leave no value.
    value->reset();
    Connection connection = m_store.connect(Database::Login);
    if (!connection.isOpen()) {
        *error = connection.errorText();
        return false;
    }
    QSqlQuery query(connection.database());
    // Should two terminals ever have added the same setting, the newest value counts.
    const bool prepared =
        query.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ? ORDER BY %4 DESC LIMIT 1")
                          .arg(q("Value"), Dialect::quote(kSettings), q("Name"),
                               Dialect::quote(catalogue::keyColumn())));
    query.addBindValue(name);
    if (!prepared || !query.exec()) {
        *error = unreadable(QStringLiteral("The settings cannot be read."), query.lastError());
        return false;
    }
    // At most one row comes back: the one with the highest key. No row means the setting does not
    // exist.
    if (query.next())
        *value = query.value(0).toString();
    return true;
}

bool AccountStore::setSetting(const QString &name, const QString &value, QString *error)
{
    // writeInTransaction supplies the query. Name and value are bound in the order of the
    // dialect's placeholders, and a failed prepare is reported to it as false.
    auto write = [&](QSqlQuery &query) {
        if (!query.prepare(m_store.dialect().setSetting()))
            return false;
        query.addBindValue(name);
        query.addBindValue(value);
        return query.exec();
    };
    return writeInTransaction(m_store, Database::Login,
                              QStringLiteral("The setting could not be stored."), write, error);
}

bool AccountStore::addSettingIfMissing(const QString &name, const QString &value, QString *error)
{
    Connection connection = m_store.connect(Database::Login);
    if (!connection.isOpen()) {
        *error = connection.errorText();
        return false;
    }
    QSqlQuery query(connection.database());
    // One statement, so that two terminals starting together cannot both add it.
    const bool prepared = query.prepare(m_store.dialect().addSettingIfMissing());
    // Binding order, name then value, must match the placeholders of the dialect's statement.
    query.addBindValue(name);
    query.addBindValue(value);
    if (!prepared || !query.exec()) {
        *error = unreadable(QStringLiteral("The setting could not be stored."), query.lastError());
        return false;
    }
    return true;
}

} // namespace kovrano
