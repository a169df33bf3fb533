/*
 * Installs one application-wide event filter that turns a Return or Enter press on the focused
 * push button or tool button into a click. The filter is a child of the owner, so it stops
 * watching when the owner is destroyed.
 */
#include "enterkey.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QToolButton>

namespace kovrano {

namespace {

class EnterPressesFocusedButton : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            return false;
        // Only the keypad flag may be set, since the keypad's Enter carries it; Shift+Return or
        // Ctrl+Enter pass through untouched.
        if (key->modifiers() & ~Qt::KeyboardModifiers(Qt::KeypadModifier))
            return false;
        auto *button = qobject_cast<QAbstractButton *>(watched);
        if (!button || button->window()->focusWidget() != button || !button->isEnabled())
            return false;
        if (auto *push = qobject_cast<QPushButton *>(button)) {
            // A dialog's buttons already answer Enter themselves.
            if (push->autoDefault() || push->isDefault())
                return false;
        } else if (!qobject_cast<QToolButton *>(button)) {
            return false; // check boxes and radio buttons keep their own keys
        }
        // A held key clicks once, yet its repeats are still consumed so they reach no other
        // handler.
        if (!key->isAutoRepeat())
            button->click();
        return true;
    }
};

} // namespace

void installEnterPressesFocusedButton(QObject *owner)
{
    QCoreApplication::instance()->installEventFilter(new EnterPressesFocusedButton(owner));
}

} // namespace kovrano
