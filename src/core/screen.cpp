/*
 * Gives every screen its shared set-up: its object name, the pale yellow ground and the wait
 * cursor shown while the store waits for a lock. It also lets a screen route a record source's
 * failures into message boxes. The context is held by reference, and dialogs and navigator are
 * read from it on each call.
 */
#include "screen.h"

#include "dialogs.h"
#include "look.h"
#include "waitcursor.h"

#include "data/recordsource.h"

namespace kovrano {

QString screenName(ScreenId id)
{
    // Each name is the enumerator's own spelling; a value outside the enumeration falls through to
    // an empty string.
    switch (id) {
    case ScreenId::None:
        return QStringLiteral("None");
    case ScreenId::MDIForm1:
        return QStringLiteral("MDIForm1");
    case ScreenId::Form1:
        return QStringLiteral("Form1");
    case ScreenId::Form2:
        return QStringLiteral("Form2");
    case ScreenId::Form3:
        return QStringLiteral("Form3");
    case ScreenId::Form4:
        return QStringLiteral("Form4");
    case ScreenId::Form5:
        return QStringLiteral("Form5");
    case ScreenId::Form6:
        return QStringLiteral("Form6");
    case ScreenId::Form7:
        return QStringLiteral("Form7");
    case ScreenId::Form8:
        return QStringLiteral("Form8");
    case ScreenId::Form9:
        return QStringLiteral("Form9");
    case ScreenId::DataReport1:
        return QStringLiteral("DataReport1");
    case ScreenId::DataReport2:
        return QStringLiteral("DataReport2");
    case ScreenId::DataReport3:
        return QStringLiteral("DataReport3");
    case ScreenId::DataReport4:
        return QStringLiteral("DataReport4");
    case ScreenId::DataReport5:
        return QStringLiteral("DataReport5");
    }
    return QString();
}

Screen::Screen(ScreenId id, ScreenContext &context, QWidget *parent)
    : QWidget(parent), m_id(id), m_context(context)
{
    setObjectName(screenName(id));
    paintPaleYellow(this);
    // Each screen built installs the same hook on the store again.
    showWaitCursorWhileStoreWaits(context.store);
}

void Screen::reportFailures(RecordSource *source, const QString *note)
{
    // The screen is the receiver, so the connection ends when the screen is destroyed.
    connect(source, &RecordSource::storeFailed, this, [this, note](const QString &message) {
        // The busy cursor goes before the box opens. The note is read only now, so its current
        // text is added straight after the message with no separator, e.g. "Cannot save." followed
        // by " Try later.".
        endStoreWaitCursor();
        dialogs().message(this, note ? message + *note : message, QString(), MessageIcon::Critical);
    });
}

Dialogs &Screen::dialogs() const
{
    return m_context.dialogs;
}
Navigator &Screen::navigator() const
{
    return m_context.navigator;
}

} // namespace kovrano
