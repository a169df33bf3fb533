#pragma once
// What the accounts database is asked outside a record source: the stored password hashes of a
// user name, for the login, and the settings that every terminal of one store shares (the
// administrator password's hash). Failures come back as a sentence for the operator.

#include "store.h"

#include <QSqlError>
#include <QString>
#include <QStringList>
#include <optional>

namespace kovrano {

class AccountStore
{
public:
    explicit AccountStore(Store &store) : m_store(store) {}

    // The Password values of the Log rows whose Username equals the user name, letter case
    // ignored, in the table's own order. The name is taken exactly as typed: nothing is trimmed,
    // and an empty name matches only accounts stored with an empty user name. False, with error
    // set, when the store cannot answer.
    bool passwordHashes(const QString &userName, QStringList *hashes, QString *error) const;

    // The user names that more than one account holds, compared as the login compares them:
    // each with its spellings as stored (in the table's own order) and how many accounts hold
    // it, in the order of the folded name.
    struct RepeatedName
    {
        QStringList spellings;
        int accounts = 0;
    };
    bool repeatedUserNames(QList<RepeatedName> *repeats, QString *error) const;

    // A shared setting; *value is left empty when the setting does not exist.
    bool setting(const QString &name, std::optional<QString> *value, QString *error) const;
    // Stores the setting, replacing its value if it exists.
    bool setSetting(const QString &name, const QString &value, QString *error);
    // Stores the setting only if no terminal has stored it yet; an existing value is kept.
    bool addSettingIfMissing(const QString &name, const QString &value, QString *error);

private:
    QString unreadable(const QString &what, const QSqlError &why) const;

    Store &m_store;
};

} // namespace kovrano
