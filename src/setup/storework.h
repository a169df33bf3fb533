#pragma once
// Long work on the store (a backup, a restore, a CSV export) on a thread of its own, so that the
// window stays responsive: a progress bar, a line saying what runs, and Cancel where cancelling
// leaves nothing half-written. The work gets a store object of its own over the same databases.

#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;
class QThread;

namespace kovrano {

class Store;

// What the work may look at while it runs: whether Cancel was pressed, and where to say how far
// it got (from its own thread).
class WorkControl
{
public:
    bool cancelled() const { return m_cancelled.load(); }
    void cancel() { m_cancelled = true; }
    std::function<void(qint64 done, qint64 total)> progress;

private:
    std::atomic<bool> m_cancelled{false};
};

struct WorkOutcome
{
    bool done = false;
    QString message;
};

class StoreWork : public QWidget
{
    Q_OBJECT
public:
    using Work = std::function<WorkOutcome(Store &, WorkControl &)>;
    using Finished = std::function<void(const WorkOutcome &, bool cancelled)>;

    StoreWork(Store &store, QWidget *parent = nullptr);
    ~StoreWork() override;

    bool busy() const { return m_thread != nullptr; }
    // Runs the work and, back on the window's thread, hands its outcome to finished. Refused
    // (false) while other work runs.
    bool run(const QString &what, bool cancellable, Work work, Finished finished);

signals:
    void ended();

private:
    void showProgress(qint64 done, qint64 total);

    Store &m_store;
    QLabel *m_what;
    QProgressBar *m_bar;
    QPushButton *m_cancel;
    QThread *m_thread = nullptr;
    std::shared_ptr<WorkControl> m_control;
};

} // namespace kovrano
