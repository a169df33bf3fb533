#pragma once
// Backups taken by themselves while the program runs: when it starts and every hour after, a
// backup is taken on a thread of its own if the newest in the chosen folder is a day old. What
// happened is kept in this PC's settings for the set-up window's Data page; a failure is told
// once a day, over the main menu.

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>

class QThread;
class QWidget;

namespace kovrano {

class Clock;
class Dialogs;
class MachineSettings;
class Store;
struct AutomaticBackupRun;

struct AutoBackupSettings
{
    QString folder;
    int keep = 30;
    bool on = false; // on by default once a folder is chosen
};
AutoBackupSettings readAutoBackupSettings(const MachineSettings &settings);
void writeAutoBackupSettings(MachineSettings &settings, const AutoBackupSettings &backup);

// The last automatic backup taken, and the last failure with its day.
struct AutoBackupRecord
{
    QDateTime last;
    QString lastFile;
    QString failure;
    QDate failedOn;
};
AutoBackupRecord readAutoBackupRecord(const MachineSettings &settings);

class AutoBackup : public QObject
{
    Q_OBJECT
public:
    AutoBackup(Store &store, Clock &clock, MachineSettings &settings, QObject *parent = nullptr);
    ~AutoBackup() override; // waits for a backup that runs

    static constexpr int CheckInterval = 60 * 60 * 1000; // once an hour

    // Checks at once, then every CheckInterval.
    void start();
    // Starts a backup on its own thread when automatic backups are on; the thread takes one
    // only if it is due. Nothing while one runs. True when one was started.
    bool check();
    bool running() const { return m_thread != nullptr; }

    // Today's failure, if not told yet: a message box over parent, once that day.
    void tellFailure(Dialogs &dialogs, QWidget *parent);

signals:
    // A check has ended, a backup taken or not.
    void finished();

private:
    void record(const AutomaticBackupRun &run);

    Store &m_store;
    Clock &m_clock;
    MachineSettings &m_settings;
    QTimer m_timer;
    QThread *m_thread = nullptr;
};

} // namespace kovrano
