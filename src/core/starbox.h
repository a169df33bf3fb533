#pragma once
// A text box that shows every typed character as "*" whatever the style's own mask character.

#include <QLineEdit>

namespace kovrano {

inline void showAsStars(QLineEdit *box)
{
    box->setEchoMode(QLineEdit::Password);
    box->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
}

} // namespace kovrano
