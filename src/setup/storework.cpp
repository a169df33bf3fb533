/*
 * Runs one piece of store work at a time on a QThread, against a twin of the store that is opened
 * on that thread, and shows it in a strip of label, bar and Cancel. run shares a WorkControl and
 * an outcome between the thread and the window. The thread fills the outcome; when the thread
 * finishes, the window's slot hands the outcome to finished and emits ended. Progress reported
 * from the thread is queued back to this widget and dropped if the widget is gone. Cancel only
 * raises a flag, which the work must check itself.
 */
#include "storework.h"

#include "data/store.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>

#include <algorithm>

namespace kovrano {

StoreWork::StoreWork(Store &store, QWidget *parent)
    : QWidget(parent), m_store(store), m_what(new QLabel(this)), m_bar(new QProgressBar(this)),
      m_cancel(new QPushButton(QStringLiteral("Cancel"), this))
{
    m_bar->setObjectName(QStringLiteral("progress"));
    m_cancel->setObjectName(QStringLiteral("cancelWork"));
    m_what->setObjectName(QStringLiteral("workLine"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_what);
    layout->addWidget(m_bar, 1);
    layout->addWidget(m_cancel);
    m_bar->setAccessibleName(QStringLiteral("Progress"));
    // Cancel only sets the flag; the button is disabled so that ' Cancelling...' is added to the
    // line only once.
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (m_control)
            m_control->cancel();
        m_cancel->setEnabled(false);
        m_what->setText(m_what->text() + QStringLiteral(" Cancelling..."));
    });
    hide();
}

StoreWork::~StoreWork()
{
    // The window goes only once its work is over: the work uses the store it was given.
    if (m_thread) {
        // Blocks until the work returns, which lasts as long as the work takes to notice the flag,
        // so the work never outlives the store reference.
        m_control->cancel();
        m_thread->wait();
        delete m_thread;
    }
}

bool StoreWork::run(const QString &what, bool cancellable, Work work, Finished finished)
{
    // m_thread is cleared only in the finished slot, so a second run is refused until then.
    if (m_thread)
        return false;
    m_control = std::make_shared<WorkControl>();
    QPointer<StoreWork> self(this);
    // Captures a QPointer rather than this: the queued call checks that the widget still exists
    // before showing progress.
    m_control->progress = [self](qint64 done, qint64 total) {
        QMetaObject::invokeMethod(
            self.data(),
            [self, done, total] {
                if (self)
                    self->showProgress(done, total);
            },
            Qt::QueuedConnection);
    };
    auto outcome = std::make_shared<WorkOutcome>();
    std::unique_ptr<Store> twin = m_store.twin();
    m_thread = QThread::create([twin = std::shared_ptr<Store>(std::move(twin)), control = m_control,
                                outcome, work]() mutable {
        QString error;
        // A null twin or a failed open becomes a failed outcome carrying the error, and the work
        // is never called.
        if (!twin || !twin->open(&error))
            *outcome = {false, error};
        else
            *outcome = work(*twin, *control);
        twin.reset(); // its connections end on the thread that opened them
    });
    connect(m_thread, &QThread::finished, this, [this, outcome, finished] {
        // Read before finished runs, because finished may start new work that replaces m_control.
        const bool cancelled = m_control->cancelled();
        // Deleted later, not here, because the thread's finished signal is still being delivered.
        m_thread->deleteLater();
        m_thread = nullptr;
        hide();
        finished(*outcome, cancelled);
        emit ended();
    });
    m_what->setText(what);
    m_bar->setRange(0, 0); // busy until the work says how far it got
    m_cancel->setEnabled(cancellable);
    m_cancel->setVisible(cancellable);
    show();
    m_thread->start();
    return true;
}

void StoreWork::showProgress(qint64 done, qint64 total)
{
    // A total of zero or less leaves the bar busy. For example, done 250 of total 4000 gives 62
    // thousandths; the clamp keeps done above total at 1000.
    if (total <= 0)
        return;
    // The bar counts in thousandths, whatever the work counts in.
    m_bar->setRange(0, 1000);
    m_bar->setValue(int(std::clamp<qint64>(done * 1000 / total, 0, 1000)));
}

} // namespace kovrano
