#pragma once
// The administrator password that guards the reports and the set-up window. Only its argon2id
// hash is kept, as a setting of the accounts database, so every terminal of one store shares it.
// Until someone sets another (kovrano set-admin-password, or the set-up window), it is the
// program's default password.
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

    // Why a new password typed twice cannot be taken (blanks only, or the two differ); empty
    // when it can.
    static QString refusal(const QString &first, const QString &second);

    // Whether the store still has the password the program came with. False, with error set,
    // when the store cannot answer.
    bool isDefault(bool *isDefault, QString *error);

    // The name of the setting that holds the hash.
    static QString settingName();

private:
    Store &m_store;
};

} // namespace kovrano
