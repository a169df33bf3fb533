#include "adminpassword.h"

#include "passwordhash.h"

#include "accountstore.h"

namespace kovrano {

namespace {
// The password a new store starts with. It is hashed into the settings the first time it is
// needed and never compared as text.
const char kDefaultPassword[] = "Gr33nT1p";
} // namespace

QString AdminPassword::settingName()
{
    return QStringLiteral("AdminPasswordHash");
}

AdminPassword::Result AdminPassword::check(const QString &typed, QString *error)
{
    AccountStore accounts(m_store);
    std::optional<QString> stored;
    if (!accounts.setting(settingName(), &stored, error))
        return Result::Failed;
    if (!stored) {
        const QString hash = hashPassword(QString::fromLatin1(kDefaultPassword));
        if (hash.isEmpty()) {
            *error = QStringLiteral("The administrator password could not be prepared (not "
                                    "enough memory). Please try again.");
            return Result::Failed;
        }
        // Another terminal may have stored one meanwhile; whatever is stored now counts.
        if (!accounts.addSettingIfMissing(settingName(), hash, error) ||
            !accounts.setting(settingName(), &stored, error))
            return Result::Failed;
        if (!stored) {
            *error = QStringLiteral("The administrator password could not be stored.");
            return Result::Failed;
        }
    }
    if (!looksLikePasswordHash(*stored)) {
        *error = QStringLiteral("The stored administrator password is damaged. Set a new one "
                                "with the command \"kovrano set-admin-password\".");
        return Result::Failed;
    }
    return verifyPassword(*stored, typed) ? Result::Accepted : Result::Refused;
}

QString AdminPassword::refusal(const QString &first, const QString &second)
{
    // Blanks alone are as good as no password at all.
    if (first.trimmed().isEmpty())
        return QStringLiteral("The administrator password cannot be empty or blanks only.");
    if (first != second)
        return QStringLiteral("The two passwords are not the same.");
    return QString();
}

bool AdminPassword::isDefault(bool *isDefault, QString *error)
{
    std::optional<QString> stored;
    if (!AccountStore(m_store).setting(settingName(), &stored, error))
        return false;
    // A store that never needed the password yet has the default one waiting.
    *isDefault = !stored || verifyPassword(*stored, QString::fromLatin1(kDefaultPassword));
    return true;
}

bool AdminPassword::set(const QString &password, QString *error)
{
    if (password.trimmed().isEmpty()) {
        *error = refusal(password, password);
        return false;
    }
    const QString hash = hashPassword(password);
    if (hash.isEmpty()) {
        *error = QStringLiteral("The password could not be hashed (not enough memory).");
        return false;
    }
    return AccountStore(m_store).setSetting(settingName(), hash, error);
}

} // namespace kovrano
