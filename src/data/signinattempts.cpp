#include "signinattempts.h"

#include <algorithm>

namespace kovrano {

int SignInAttempts::secondsToWait(const QString &userName, const QDateTime &now) const
{
    const auto it = m_tries.constFind(userName.toCaseFolded());
    if (it == m_tries.constEnd() || it->wrong < kFreeTries)
        return 0;
    const int doublings = std::min(it->wrong - kFreeTries, 8);
    const qint64 pause =
        std::min<qint64>(qint64(kFirstPauseSeconds) << doublings, kLongestPauseSeconds) * 1000;
    // A clock put back counts as no time gone, never as a wait longer than the pause.
    const qint64 gone = std::clamp<qint64>(it->last.msecsTo(now), 0, pause);
    return int((pause - gone + 999) / 1000);
}

void SignInAttempts::failed(const QString &userName, const QDateTime &now)
{
    Tries &tries = m_tries[userName.toCaseFolded()];
    ++tries.wrong;
    tries.last = now;
}

void SignInAttempts::succeeded(const QString &userName)
{
    m_tries.remove(userName.toCaseFolded());
}

} // namespace kovrano
