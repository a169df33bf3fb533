#pragma once
// What the accounts database is asked outside a record source: the check of a sign-in, and the
// settings that every terminal of one store shares (the administrator password's hash). Failures
// come back as a sentence for the operator.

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

    // Whether the user name and password are those of an account, as the login checks them: the
    // Log rows whose Username equals the name, letter case ignored (the name taken exactly as
    // typed, nothing trimmed), and the password exactly. Every hash of the name is verified, and
    // one hash nobody's password matches where there is none, so that the time taken does not tell
    // whether the name exists. A matching hash made at a lower cost than today's is made anew.
    // Nothing when the store cannot answer.
    std::optional<bool> signIn(const QString &userName, const QString &password, QString *error);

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
