#pragma once
// What one installation keeps for itself (the address and telephone numbers on its bills). Code
// reads it through this object, handed in like the clock and the dialogs: the application
// installs the one kept in the user's configuration, tests one kept in memory.

#include <QHash>
#include <QString>
#include <optional>

namespace kovrano {

class MachineSettings
{
public:
    virtual ~MachineSettings() = default;
    // The text kept under a key ("bill/address1"); nothing when the key was never set.
    virtual std::optional<QString> text(const QString &key) const = 0;
    virtual void setText(const QString &key, const QString &value) = 0;
};

// The user's configuration of the organisation and application "Kovrano".
class QtMachineSettings : public MachineSettings
{
public:
    std::optional<QString> text(const QString &key) const override;
    void setText(const QString &key, const QString &value) override;
};

// Settings kept in memory only.
class MemorySettings : public MachineSettings
{
public:
    std::optional<QString> text(const QString &key) const override
    {
        const auto it = m_texts.constFind(key);
        return it == m_texts.cend() ? std::nullopt : std::optional<QString>(*it);
    }
    void setText(const QString &key, const QString &value) override { m_texts.insert(key, value); }

private:
    QHash<QString, QString> m_texts;
};

} // namespace kovrano
