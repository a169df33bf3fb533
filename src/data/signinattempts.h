#pragma once
// Wrong passwords typed for each user name on this computer, and the pause they call for: after
// five in a row for one name, its next try waits a few seconds, twice as long after each further
// wrong one, at most a minute. A good sign-in forgets the name's wrong ones.

#include <QDateTime>
#include <QHash>
#include <QString>

namespace kovrano {

class SignInAttempts
{
public:
    static constexpr int kFreeTries = 5;
    static constexpr int kFirstPauseSeconds = 5;
    static constexpr int kLongestPauseSeconds = 60;

    // Seconds still to wait at the moment now before the name may be tried again; 0 when it may.
    int secondsToWait(const QString &userName, const QDateTime &now) const;
    void failed(const QString &userName, const QDateTime &now);
    void succeeded(const QString &userName);

private:
    struct Tries
    {
        int wrong = 0;
        QDateTime last;
    };
    QHash<QString, Tries> m_tries; // by the name with its letter case folded
};

} // namespace kovrano
