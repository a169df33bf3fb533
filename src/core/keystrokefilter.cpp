#include "keystrokefilter.h"

#include "core/dialogs.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMouseEvent>

namespace kovrano {

namespace {

constexpr int Backspace = 8;
constexpr int CarriageReturn = 13;
constexpr int Escape = 27;
constexpr int CtrlV = 22;
constexpr int Delete = 127;
constexpr int NoCharacter = -1;

} // namespace

bool keyPasses(KeyRule rule, int code)
{
    if (code == ' ' || code == Backspace)
        return true;
    switch (rule) {
    case KeyRule::DigitsOnly:
        return code >= '0' && code <= '9';
    case KeyRule::DigitsAndOnePoint:
        return (code >= '0' && code <= '9') || code == '.';
    case KeyRule::PhoneNumber:
        return (code >= '0' && code <= '9') || code == '-';
    case KeyRule::LettersOnly:
        return (code >= 'A' && code <= 'Z') || (code >= 'a' && code <= 'z');
    }
    return false;
}

QString refusalMessage(KeyRule rule)
{
    switch (rule) {
    case KeyRule::DigitsOnly:
    case KeyRule::DigitsAndOnePoint:
        return QStringLiteral("Enter Numbers Only 0 To 9");
    case KeyRule::PhoneNumber:
        return QStringLiteral("Enter Numbers Only 0 To 9, with a hyphen after the area code of "
                              "a landline number");
    case KeyRule::LettersOnly:
        return QStringLiteral("Enter Alphabets Only");
    }
    return QString();
}

KeystrokeFilter::KeystrokeFilter(QLineEdit *box, KeyRule rule, Dialogs &dialogs)
    : QObject(box), m_rule(rule), m_dialogs(dialogs)
{
}

void KeystrokeFilter::attach(QLineEdit *box, KeyRule rule, Dialogs &dialogs)
{
    auto *filter = new KeystrokeFilter(box, rule, dialogs);
    box->installEventFilter(filter);
    // Text arriving without a keystroke would bypass the rule.
    box->setContextMenuPolicy(Qt::NoContextMenu);
    box->setAcceptDrops(false);
}

int KeystrokeFilter::characterCode(const QKeyEvent &event)
{
    const int key = event.key();
    switch (key) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return NoCharacter;
    case Qt::Key_Backspace:
        // Ctrl+Backspace deletes a whole word: it types DEL, not a backspace.
        return (event.modifiers() & Qt::ControlModifier) ? Delete : Backspace;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return CarriageReturn;
    case Qt::Key_Escape:
        return Escape;
    case Qt::Key_Delete: // some platforms put DEL (127) in its text; it types nothing
        return NoCharacter;
    default:
        break;
    }
    if (event.matches(QKeySequence::Paste))
        return CtrlV;

    // Ctrl with a letter or one of @ [ \ ] ^ _ types the control code below 32. Ctrl with Alt is
    // AltGr on some keyboards and types what its text says.
    const Qt::KeyboardModifiers mods = event.modifiers();
    if ((mods & Qt::ControlModifier) && !(mods & Qt::AltModifier)) {
        if (key >= Qt::Key_A && key <= Qt::Key_Z)
            return key - Qt::Key_A + 1;
        switch (key) {
        case Qt::Key_BracketLeft:
        case Qt::Key_Backslash:
        case Qt::Key_BracketRight:
        case Qt::Key_AsciiCircum:
        case Qt::Key_Underscore:
            return key - Qt::Key_At;
        default:
            break;
        }
    }

    const QString text = event.text();
    if (text.isEmpty())
        return NoCharacter;
    return text.at(0).unicode();
}

bool KeystrokeFilter::pointsFit(const QLineEdit *box, const QString &typed) const
{
    if (m_rule != KeyRule::DigitsAndOnePoint || !typed.contains(QLatin1Char('.')))
        return true;
    // The points that would stand in the box: the selection is replaced by what is typed.
    QString kept = box->text();
    if (box->hasSelectedText())
        kept.remove(box->selectionStart(), box->selectedText().size());
    return kept.count(QLatin1Char('.')) + typed.count(QLatin1Char('.')) <= 1;
}

void KeystrokeFilter::refuse(QLineEdit *box)
{
    m_dialogs.message(box, refusalMessage(m_rule), QString(), MessageIcon::Critical);
}

bool KeystrokeFilter::eventFilter(QObject *watched, QEvent *event)
{
    auto *box = qobject_cast<QLineEdit *>(watched);
    if (!box)
        return false;

    switch (event->type()) {
    case QEvent::KeyPress: {
        const auto *key = static_cast<QKeyEvent *>(event);
        const int code = characterCode(*key);
        if (code == NoCharacter)
            return false;
        bool passes = keyPasses(m_rule, code) && pointsFit(box, QString(QChar(code)));
        // Input methods, accessibility tools and some keyboards send several characters in one
        // key event: every one of them must pass, or none reaches the box.
        const QString text = key->text();
        if (passes && text.size() > 1) {
            for (const QChar c : text)
                passes = passes && keyPasses(m_rule, c.unicode());
            passes = passes && pointsFit(box, text);
        }
        if (passes)
            return false;
        // The character is dropped before the message is shown, so the box never sees it.
        refuse(box);
        return true;
    }
    case QEvent::InputMethod: {
        // Text composed by an input method (dead keys, compose sequences) arrives without a
        // key press; it passes only if every character of it would.
        const QString commit = static_cast<QInputMethodEvent *>(event)->commitString();
        for (const QChar c : commit) {
            if (!keyPasses(m_rule, c.unicode())) {
                refuse(box);
                return true;
            }
        }
        if (!pointsFit(box, commit)) {
            refuse(box);
            return true;
        }
        return false;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        // A middle click pastes the selection on X11.
        return static_cast<QMouseEvent *>(event)->button() == Qt::MiddleButton;
    default:
        return false;
    }
}

} // namespace kovrano
