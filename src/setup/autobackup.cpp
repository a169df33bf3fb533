/*
 * Keeps automatic backup settings and results in this PC's settings, and runs backups off this
 * object's thread. AutoBackup checks at start and then hourly. Each check reads the settings
 * afresh; when backups are on with a folder and none is running, it starts a thread that opens a
 * twin store and takes the backup. The thread and its finished handler share one run result. The
 * handler clears the thread, records the result and emits finished. tellFailure later reads that
 * record to warn once, on the day of a failure.
 */
#include "autobackup.h"

#include "core/clock.h"
#include "core/dialogs.h"
#include "core/machinesettings.h"
#include "data/automaticbackup.h"
#include "data/store.h"
#include "data/threadpriority.h"

#include <QDir>
#include <QThread>

#include <memory>

namespace kovrano {

namespace {
// Settings keys under "backup/". The last three hold the failure text, its day and the day it was
// shown.
const QString kFolder = QStringLiteral("backup/folder");
const QString kKeep = QStringLiteral("backup/keep");
const QString kOn = QStringLiteral("backup/on");
const QString kLast = QStringLiteral("backup/last");
const QString kLastFile = QStringLiteral("backup/lastFile");
const QString kFailure = QStringLiteral("backup/failure");
const QString kFailedOn = QStringLiteral("backup/failedOn");
const QString kToldOn = QStringLiteral("backup/toldOn");
} // namespace

AutoBackupSettings readAutoBackupSettings(const MachineSettings &settings)
{
    AutoBackupSettings backup;
    backup.folder = settings.text(kFolder).value_or(QString());
    bool ok = false;
    // A missing, non-numeric or non-positive count leaves the default of 30.
    const int keep = settings.text(kKeep).value_or(QString()).toInt(&ok);
    if (ok && keep > 0)
        backup.keep = keep;
    const std::optional<QString> on = settings.text(kOn);
    // With no "on" key, backups count as on whenever a folder is set. Once the key is written,
    // only "1" means on.
    backup.on = on ? *on == QLatin1String("1") : !backup.folder.isEmpty();
    return backup;
}

void writeAutoBackupSettings(MachineSettings &settings, const AutoBackupSettings &backup)
{
    settings.setText(kFolder, backup.folder);
    settings.setText(kKeep, QString::number(backup.keep));
    settings.setText(kOn, backup.on ? QStringLiteral("1") : QStringLiteral("0"));
}

AutoBackupRecord readAutoBackupRecord(const MachineSettings &settings)
{
    AutoBackupRecord r;
    // Missing or unreadable texts give an invalid date-time and an invalid date.
    r.last = QDateTime::fromString(settings.text(kLast).value_or(QString()), Qt::ISODate);
    r.lastFile = settings.text(kLastFile).value_or(QString());
    r.failure = settings.text(kFailure).value_or(QString());
    r.failedOn = QDate::fromString(settings.text(kFailedOn).value_or(QString()), Qt::ISODate);
    return r;
}

AutoBackup::AutoBackup(Store &store, Clock &clock, MachineSettings &settings, QObject *parent)
    : QObject(parent), m_store(store), m_clock(clock), m_settings(settings)
{
    m_timer.setInterval(CheckInterval);
    connect(&m_timer, &QTimer::timeout, this, &AutoBackup::check);
}

AutoBackup::~AutoBackup()
{
    // A backup under way finishes: it writes a whole file or removes what it wrote.
    if (m_thread) {
        // The finished handler clears m_thread, so a pointer still here belongs to a thread whose
        // handler has not run. It is waited for and deleted here.
        m_thread->wait();
        delete m_thread;
    }
}

void AutoBackup::start()
{
    check();
    m_timer.start();
}

bool AutoBackup::check()
{
    const AutoBackupSettings backup = readAutoBackupSettings(m_settings);
    // Returns false without starting anything while a backup runs, or when backups are off or have
    // no folder.
    if (m_thread || !backup.on || backup.folder.isEmpty())
        return false;
    // The run result is shared so the worker can fill it and the finished handler can read it
    // after the thread ends.
    auto run = std::make_shared<AutomaticBackupRun>();
    std::shared_ptr<Store> twin = m_store.twin();
    const QDateTime now = m_clock.now();
    // now is fixed when the check starts and handed to the backup, which decides whether one is
    // due.
    m_thread = QThread::create([twin, backup, now, run]() mutable {
        // The backup gives way to the bill screen, whose presses it must never slow.
        lowerThreadPriority();
        QString error;
        // A missing twin, or one that will not open, is recorded as Failed with the open's error
        // text.
        if (!twin || !twin->open(&error)) {
            run->result = AutomaticBackupRun::Failed;
            run->message = error;
        } else {
            *run = takeAutomaticBackup(*twin, backup.folder, backup.keep, now);
        }
        twin.reset(); // its connections end on the thread that opened them
    });
    // Connected with this as context, the handler runs on this object's thread, where m_thread and
    // the settings are changed.
    connect(m_thread, &QThread::finished, this, [this, run] {
        m_thread->deleteLater();
        m_thread = nullptr;
        record(*run);
        emit finished();
    });
    m_thread->start();
    return true;
}

void AutoBackup::record(const AutomaticBackupRun &run)
{
    if (run.result == AutomaticBackupRun::Taken) {
        // The time recorded is when the run was reported, not the moment handed to the backup.
        m_settings.setText(kLast, m_clock.now().toString(Qt::ISODate));
        m_settings.setText(kLastFile, run.file);
    }
    // A backup taken with a message is recorded as a failure too, and a clean one clears the
    // failure text. Any other result leaves the record as it was.
    if (run.result == AutomaticBackupRun::Failed ||
        (run.result == AutomaticBackupRun::Taken && !run.message.isEmpty())) {
        m_settings.setText(kFailure, run.message);
        m_settings.setText(kFailedOn, m_clock.today().toString(Qt::ISODate));
    } else if (run.result == AutomaticBackupRun::Taken) {
        m_settings.setText(kFailure, QString());
    }
}

void AutoBackup::tellFailure(Dialogs &dialogs, QWidget *parent)
{
    const AutoBackupRecord r = readAutoBackupRecord(m_settings);
    const QString today = m_clock.today().toString(Qt::ISODate);
    // Nothing is shown without a failure text, for a failure on an earlier day, or when today was
    // already told.
    if (r.failure.isEmpty() || r.failedOn != m_clock.today() ||
        m_settings.text(kToldOn).value_or(QString()) == today)
        return;
    // The day is stored before the message box, so a second call that day stays silent.
    m_settings.setText(kToldOn, today);
    dialogs.message(parent,
                    QStringLiteral("Today's automatic backup could not be taken.\n\n%1\n\nThe "
                                   "backup folder is set in Kovrano Set-up, on the Data page.")
                        .arg(r.failure),
                    QString(), MessageIcon::Critical);
}

} // namespace kovrano
