#pragma once
// Enter and Return press the focused button, as Space does, on every screen. No button becomes
// a default: Enter typed in a text box presses nothing.

class QObject;

namespace kovrano {

// Watches the application's key presses for as long as owner lives.
void installEnterPressesFocusedButton(QObject *owner);

} // namespace kovrano
