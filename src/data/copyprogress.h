#pragma once
// Long work on the store (a backup, a restore, a CSV export) for a caller that runs it off its
// window's thread: each step done is told (from the working thread), and a set cancel stops the
// work at its next step, leaving nothing of it behind (the work is then refused, "stopped on
// request"). A backup and a CSV export count in thousandths and look at cancel until their files
// are whole. A restore counts four steps and looks at cancel for the last time right after
// telling step steps - 1: from there on the store is being replaced, and the restore goes on to
// its end.

#include <QtGlobal>

#include <algorithm>
#include <atomic>
#include <functional>

namespace kovrano {

struct CopyProgress
{
    std::function<void(int step, int steps)> stepDone;
    const std::atomic_bool *cancel = nullptr;
};

// The working side: tells each step reached once, and whether the caller asked to stop.
class CopySteps
{
public:
    CopySteps(const CopyProgress &progress, int steps) : m_progress(progress), m_steps(steps) {}
    void done() const { to(m_done + 1); }
    // Tells the step reached, when it is further than the last one told.
    void to(int step) const
    {
        if (step <= m_done)
            return;
        m_done = step;
        if (m_progress.stepDone)
            m_progress.stepDone(step, m_steps);
    }
    // Ticks of a part of the work that takes the steps from first to last: each tells how far
    // that part has got (done of total) and answers whether to go on.
    std::function<bool(qint64, qint64)> part(int first, int last) const
    {
        return [this, first, last](qint64 done, qint64 total) {
            if (total > 0)
                to(first + int((last - first) * std::clamp<qint64>(done, 0, total) / total));
            return !cancelled();
        };
    }
    bool cancelled() const { return m_progress.cancel && m_progress.cancel->load(); }

private:
    const CopyProgress &m_progress;
    int m_steps;
    mutable int m_done = 0;
};

} // namespace kovrano
