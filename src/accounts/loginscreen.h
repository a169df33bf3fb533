#pragma once
// The login screen (Form1): a user name and a password, looked up among the accounts of Log.
// A match leads to the main menu; the screen also leads to the registration screen and back to
// the start page.

#include "core/screen.h"

#include <optional>

class QLineEdit;
class QPushButton;

namespace kovrano {

class LoginScreen : public Screen
{
    Q_OBJECT
public:
    explicit LoginScreen(ScreenContext &context, QWidget *parent = nullptr);
    bool load() override;

private:
    void logIn();
    // True when some account has the typed user name (letter case ignored) and the typed
    // password (exactly). Nothing when the store could not answer; the operator has been told.
    std::optional<bool> accountMatches(const QString &userName, const QString &password);

    QLineEdit *m_username;
    QLineEdit *m_password;
    QPushButton *m_login;
    RecordSource *m_loginado;
};

} // namespace kovrano
