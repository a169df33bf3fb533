#pragma once
// The busy cursor for the moment a password is being checked or hashed (deliberately slow
// work of a few tenths of a second). Restored when the guard goes, on every path out.

#include "data/store.h"

#include <QApplication>
#include <QCursor>
#include <QTimer>
#include <utility>

namespace kovrano {

// While a store statement waits for a lock another program holds, the wait cursor shows; it goes
// before the message about the wait is shown, or else when the program is back in its event loop.
inline bool &storeWaitCursorShown()
{
    static bool shown = false;
    return shown;
}

inline void endStoreWaitCursor()
{
    if (std::exchange(storeWaitCursorShown(), false))
        QApplication::restoreOverrideCursor();
}

inline void showWaitCursorWhileStoreWaits(Store &store)
{
    BusyWait wait = store.busyWait();
    wait.waiting = [] {
        if (storeWaitCursorShown())
            return;
        storeWaitCursorShown() = true;
        QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        QGuiApplication::sync(); // seen at once, though the program is not in its event loop
        QTimer::singleShot(0, qApp, endStoreWaitCursor);
    };
    store.setBusyWait(wait);
}

class WaitCursor
{
public:
    WaitCursor() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
    ~WaitCursor() { release(); }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;

    // Ends the busy cursor early, before a message box is shown, together with the one of a
    // wait for another program's lock.
    void release()
    {
        if (m_active)
            QApplication::restoreOverrideCursor();
        m_active = false;
        endStoreWaitCursor();
    }

private:
    bool m_active = true;
};

} // namespace kovrano
