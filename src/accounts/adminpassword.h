#pragma once
// The administrator password that guards the reports. Only its argon2id hash is kept, as a
// setting of the accounts database, so every terminal of one store shares it. Until someone
// sets another (kovrano set-admin-password), it is the program's default password.
//
// The comparison is exact: the whole text, letter case significant, nothing trimmed.

#include <QString>

namespace kovrano {

class Store;

class AdminPassword
{
public:
    explicit AdminPassword(Store &store) : m_store(store) {}

    enum class Result { Accepted, Refused, Failed };

    // Checks a typed password. Failed (with error set) when the store cannot answer or the
    // stored setting is damaged; the typed text is then neither accepted nor refused.
    Result check(const QString &typed, QString *error);

    // Stores the hash of a new password. Refuses an empty one.
    bool set(const QString &password, QString *error);

    // The name of the setting that holds the hash.
    static QString settingName();

private:
    Store &m_store;
};

} // namespace kovrano
