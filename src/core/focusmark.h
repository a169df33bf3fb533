#pragma once
// A frame drawn around whichever control has the keyboard focus, on every screen, so that the
// focus can be seen whatever the control's own style shows (a list's rows, a flat button).

class QObject;

namespace kovrano {

// Follows the application's focus for as long as owner lives.
void installFocusMark(QObject *owner);

} // namespace kovrano
