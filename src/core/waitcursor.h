#pragma once
// The busy cursor for the moment a password is being checked or hashed (deliberately slow
// work of a few tenths of a second). Restored when the guard goes, on every path out.

#include <QApplication>
#include <QCursor>

namespace kovrano {

class WaitCursor
{
public:
    WaitCursor() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
    ~WaitCursor() { release(); }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;

    // Ends the busy cursor early, before a message box is shown.
    void release()
    {
        if (m_active)
            QApplication::restoreOverrideCursor();
        m_active = false;
    }

private:
    bool m_active = true;
};

} // namespace kovrano
