/*
 * Keeps each installation's texts in the user's native configuration through QSettings, opening a
 * fresh settings object on every call.
 */
#include "machinesettings.h"

#include <QSettings>

namespace kovrano {

std::optional<QString> QtMachineSettings::text(const QString &key) const
{
    const QSettings settings(QStringLiteral("Kovrano"), QStringLiteral("Kovrano"));
    // Checking for the key first separates a key that was never set from one set to an empty text.
    if (!settings.contains(key))
        return std::nullopt;
    return settings.value(key).toString();
}

void QtMachineSettings::setText(const QString &key, const QString &value)
{
    QSettings settings(QStringLiteral("Kovrano"), QStringLiteral("Kovrano"));
    settings.setValue(key, value);
}

} // namespace kovrano
