#pragma once
// The digits-only and letters-only filters of the data boxes: each typed character is tested
// before the box receives it; a refused one is dropped and a message box names the rule.

#include <QObject>
#include <QString>

class QKeyEvent;
class QLineEdit;

namespace kovrano {

class Dialogs;

// DigitsAndOnePoint is the digits-only rule that also takes one decimal point, for a price;
// PhoneNumber takes digits and the hyphen of a landline number with its area code.
enum class KeyRule { DigitsOnly, LettersOnly, DigitsAndOnePoint, PhoneNumber };

// Whether the character code passes the rule. Every rule passes space (32) and backspace (8).
// Under DigitsAndOnePoint the point (46) passes here; the box refuses a second one.
bool keyPasses(KeyRule rule, int code);

// The message shown when the rule refuses a character.
QString refusalMessage(KeyRule rule);

// Installed on a line edit, it hands every typed character to the rule and swallows the refused
// ones before the box sees them. Pasting by other ways than a typed key (context menu, drop,
// middle click) is closed off on a filtered box.
class KeystrokeFilter : public QObject
{
    Q_OBJECT
public:
    // Filters the box for as long as the box lives. The dialogs must outlive the box.
    static void attach(QLineEdit *box, KeyRule rule, Dialogs &dialogs);

    // The character code a key press produces, after Shift and Ctrl are applied; -1 for a key
    // that produces no character (arrows, Delete, Home, End, function keys, bare modifiers) and
    // for Tab and Backtab, which move the focus. Ctrl with a letter gives the control code
    // (Ctrl+V 22) even where the platform puts no such text in the event, Ctrl+Backspace gives
    // DEL (127), and every paste key counts as Ctrl+V.
    static int characterCode(const QKeyEvent &event);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    KeystrokeFilter(QLineEdit *box, KeyRule rule, Dialogs &dialogs);
    void refuse(QLineEdit *box);
    // Whether the box keeps at most one point once the typed text is in.
    bool pointsFit(const QLineEdit *box, const QString &typed) const;

    KeyRule m_rule;
    Dialogs &m_dialogs;
};

} // namespace kovrano
