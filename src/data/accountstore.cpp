#include "accountstore.h"

#include <QDir>
#include <QSqlError>
#include <QSqlQuery>

namespace kovrano {

namespace {
const QString kLog = QStringLiteral("Log");
const QString kSettings = QStringLiteral("Settings");

QString q(const char *identifier)
{
    return Dialect::quote(QString::fromLatin1(identifier));
}
} // namespace

QString AccountStore::unreadable(const QString &what, const QString &why) const
{
    return QStringLiteral("%1 the accounts database \"%2\": %3")
        .arg(what, QDir::toNativeSeparators(m_store.location(Database::Login)), why);
}

bool AccountStore::passwordHashes(const QString &userName, QStringList *hashes,
                                  QString *error) const
{
    hashes->clear();
    Connection connection = m_store.connect(Database::Login);
    if (!connection.isOpen()) {
        *error = connection.errorText();
        return false;
    }
    QSqlQuery query(connection.database());
    query.prepare(
        QStringLiteral("SELECT %1 FROM %2 WHERE %3 ORDER BY %4")
            .arg(q("Password"), Dialect::quote(kLog),
                 m_store.dialect().caseBlindEquals(QStringLiteral("Username"), QStringLiteral("?")),
                 Dialect::quote(catalogue::keyColumn())));
    query.addBindValue(userName);
    if (!query.exec()) {
        *error = unreadable(QStringLiteral("The accounts cannot be read from"),
                            query.lastError().text());
        return false;
    }
    while (query.next())
        hashes->append(query.value(0).toString());
    return true;
}

bool AccountStore::setting(const QString &name, std::optional<QString> *value, QString *error) const
{
    value->reset();
    Connection connection = m_store.connect(Database::Login);
    if (!connection.isOpen()) {
        *error = connection.errorText();
        return false;
    }
    QSqlQuery query(connection.database());
    // Should two terminals ever have added the same setting, the newest value counts.
    query.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ? ORDER BY %4 DESC LIMIT 1")
                      .arg(q("Value"), Dialect::quote(kSettings), q("Name"),
                           Dialect::quote(catalogue::keyColumn())));
    query.addBindValue(name);
    if (!query.exec()) {
        *error = unreadable(QStringLiteral("The settings cannot be read from"),
                            query.lastError().text());
        return false;
    }
    if (query.next())
        *value = query.value(0).toString();
    return true;
}

bool AccountStore::setSetting(const QString &name, const QString &value, QString *error)
{
    Connection connection = m_store.connect(Database::Login);
    if (!connection.isOpen()) {
        *error = connection.errorText();
        return false;
    }
    QSqlDatabase db = connection.database();
    auto failed = [&](const QString &why) {
        *error = unreadable(QStringLiteral("The setting could not be stored in"), why);
        db.rollback();
        return false;
    };
    if (!db.transaction())
        return failed(db.lastError().text());
    {
        QSqlQuery query(db);
        query.prepare(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ?")
                          .arg(Dialect::quote(kSettings), q("Value"), q("Name")));
        query.addBindValue(value);
        query.addBindValue(name);
        if (!query.exec())
            return failed(query.lastError().text());
        if (query.numRowsAffected() == 0) {
            query.prepare(QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (?, ?)")
                              .arg(Dialect::quote(kSettings), q("Name"), q("Value")));
            query.addBindValue(name);
            query.addBindValue(value);
            if (!query.exec())
                return failed(query.lastError().text());
        }
    }
    if (!db.commit())
        return failed(db.lastError().text());
    return true;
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
    query.prepare(QStringLiteral("INSERT INTO %1 (%2, %3) SELECT ?, ? WHERE NOT EXISTS "
                                 "(SELECT 1 FROM %1 WHERE %2 = ?)")
                      .arg(Dialect::quote(kSettings), q("Name"), q("Value")));
    query.addBindValue(name);
    query.addBindValue(value);
    query.addBindValue(name);
    if (!query.exec()) {
        *error = unreadable(QStringLiteral("The setting could not be stored in"),
                            query.lastError().text());
        return false;
    }
    return true;
}

} // namespace kovrano
