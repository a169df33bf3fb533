// Backups taken by themselves: taken when the newest in the folder is a day old and not when it
// is fresh, the oldest deleted beyond the number kept, one terminal at a time, and a missing
// folder told once that day over the main menu and shown on the set-up window's Data page.

#include "app/setupcommand.h"
#include "data/automaticbackup.h"
#include "fixtures.h"
#include "setup/autobackup.h"
#include "setup/setuppages.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

using namespace kovrano;
using namespace kovrano::test;

namespace {

struct BackupFixture
{
    FlowFixture f;
    QTemporaryDir folder;
    AutoBackup backup{f.data.store(), f.clock, f.settings};

    explicit BackupFixture(int keep = 30)
    {
        // The clock stands at the real time: a backup's file gets the real time as it is written.
        f.clock.set(QDateTime::currentDateTime());
        AutoBackupSettings settings;
        settings.folder = folder.path();
        settings.keep = keep;
        settings.on = true;
        writeAutoBackupSettings(f.settings, settings);
    }
    // An automatic backup's file as if written that many hours ago.
    QString oldBackup(int hoursAgo)
    {
        const QDateTime when = f.clock.now().addSecs(-3600 * hoursAgo);
        QFile file(QDir(folder.path()).filePath(automaticBackupName(when)));
        if (!file.open(QIODevice::WriteOnly) || file.write("old") != 3 || !file.flush() ||
            !file.setFileTime(when, QFileDevice::FileModificationTime))
            qWarning("cannot write %s", qPrintable(file.fileName()));
        return QFileInfo(file).fileName();
    }
    QStringList files() const { return QDir(folder.path()).entryList(QDir::Files, QDir::Name); }
    // A check that ran its course on its thread.
    bool checked()
    {
        QSignalSpy finished(&backup, &AutoBackup::finished);
        return backup.check() && finished.wait(60000);
    }
};

bool isBackup(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(16) == QByteArray("SQLite format 3\0", 16);
}

} // namespace

class TestAutoBackup : public QObject
{
    Q_OBJECT
private slots:
    void takenOnlyWhenDue_data();
    void takenOnlyWhenDue();
    void oldestDeletedBeyondTheNumberKept();
    void oneTerminalAtATime();
    void offTakesNone();
    void missingFolderToldOnceThatDay();
    void toldOverTheMainMenu();
};

void TestAutoBackup::takenOnlyWhenDue_data()
{
    QTest::addColumn<int>("newestHoursAgo"); // -1: no backup there yet
    QTest::addColumn<bool>("taken");
    QTest::newRow("none yet") << -1 << true;
    QTest::newRow("a day and an hour old") << 25 << true;
    QTest::newRow("23 hours old") << 23 << false;
    QTest::newRow("an hour old") << 1 << false;
}

void TestAutoBackup::takenOnlyWhenDue()
{
    QFETCH(int, newestHoursAgo);
    QFETCH(bool, taken);
    BackupFixture b;
    if (newestHoursAgo >= 0) {
        b.oldBackup(newestHoursAgo + 48);
        b.oldBackup(newestHoursAgo);
    }
    const QStringList before = b.files();
    QVERIFY(b.checked());
    const QStringList after = b.files();
    QCOMPARE(after.size(), before.size() + (taken ? 1 : 0));
    const AutoBackupRecord record = readAutoBackupRecord(b.f.settings);
    QVERIFY2(record.failure.isEmpty(), qPrintable(record.failure));
    if (!taken) {
        QVERIFY(!record.last.isValid());
        return;
    }
    const QString name = automaticBackupName(b.f.clock.now());
    QVERIFY2(after.contains(name), qPrintable(after.join(' ')));
    QVERIFY(isBackup(QDir(b.folder.path()).filePath(name)));
    QCOMPARE(record.lastFile, QDir(b.folder.path()).filePath(name));
    QCOMPARE(record.last.date(), b.f.clock.today());
}

void TestAutoBackup::oldestDeletedBeyondTheNumberKept()
{
    BackupFixture b(3);
    QStringList old;
    for (int hours : {30, 40, 50, 60, 70})
        old << b.oldBackup(hours);
    // Files of other names are never touched, however old.
    for (const char *other : {"notes.txt", "before-the-move.kovrano-backup"}) {
        QFile file(QDir(b.folder.path()).filePath(other));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.setFileTime(b.f.clock.now().addDays(-90), QFileDevice::FileModificationTime));
    }
    QVERIFY(b.checked());
    QStringList expected{automaticBackupName(b.f.clock.now()), old[0], old[1], "notes.txt",
                         "before-the-move.kovrano-backup"};
    expected.sort();
    QCOMPARE(b.files(), expected);
}

void TestAutoBackup::oneTerminalAtATime()
{
    BackupFixture b;
    QString error;
    std::unique_ptr<Store> other = b.f.data.store().twin();
    QVERIFY(other->open(&error));
    {
        // Another terminal (another store object, another connection) takes it first.
        const std::unique_ptr<BackupClaim> held = claimAutomaticBackup(*other, &error);
        QVERIFY2(held, qPrintable(error));
        QVERIFY(!claimAutomaticBackup(b.f.data.store(), &error));
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY(b.checked());
        QVERIFY(b.files().isEmpty());
        QVERIFY(readAutoBackupRecord(b.f.settings).failure.isEmpty());
    }
    QVERIFY(b.checked());
    QCOMPARE(b.files().size(), 1);
}

void TestAutoBackup::offTakesNone()
{
    BackupFixture b;
    AutoBackupSettings settings = readAutoBackupSettings(b.f.settings);
    settings.on = false;
    writeAutoBackupSettings(b.f.settings, settings);
    QVERIFY(!b.backup.check());
    QVERIFY(b.files().isEmpty());

    // A folder chosen and nothing more said: on, keeping 30.
    MemorySettings fresh;
    fresh.setText("backup/folder", b.folder.path());
    QVERIFY(readAutoBackupSettings(fresh).on);
    QCOMPARE(readAutoBackupSettings(fresh).keep, 30);
    QVERIFY(!readAutoBackupSettings(MemorySettings()).on);
}

void TestAutoBackup::missingFolderToldOnceThatDay()
{
    BackupFixture b;
    const QString missing = b.folder.filePath("usb-stick");
    AutoBackupSettings settings = readAutoBackupSettings(b.f.settings);
    settings.folder = missing;
    writeAutoBackupSettings(b.f.settings, settings);
    QVERIFY(b.checked());
    QVERIFY(b.checked()); // the hourly check fails again

    QWidget menu;
    b.backup.tellFailure(b.f.dialogs, &menu);
    b.backup.tellFailure(b.f.dialogs, &menu);
    QCOMPARE(b.f.dialogs.messages().size(), 1);
    const ShownBox told = b.f.dialogs.messages()[0];
    QCOMPARE(told.icon, MessageIcon::Critical);
    QVERIFY2(told.text.contains(QDir::toNativeSeparators(missing)), qPrintable(told.text));

    // The Data page shows the failure and that no backup was taken.
    SetupContext context{b.f.dialogs, b.f.clock, b.f.data.store(), b.f.settings};
    DataPage page(context);
    QVERIFY(page.findChild<QLabel *>("backupFailure")->text().contains("usb-stick"));
    QVERIFY(page.findChild<QLabel *>("lastBackup")->text().contains("No automatic backup"));

    // The next day it is told again if it fails again, and not for yesterday's failure.
    b.f.clock.set(b.f.clock.now().addDays(1));
    b.backup.tellFailure(b.f.dialogs, &menu);
    QCOMPARE(b.f.dialogs.messages().size(), 1);
    QVERIFY(b.checked());
    b.backup.tellFailure(b.f.dialogs, &menu);
    QCOMPARE(b.f.dialogs.messages().size(), 2);

    // Once the folder is back, the backup is taken and the failure goes from the page.
    QVERIFY(QDir().mkpath(missing));
    QVERIFY(b.checked());
    page.reload();
    QVERIFY(page.findChild<QLabel *>("backupFailure")->text().isEmpty());
    QVERIFY(page.findChild<QLabel *>("lastBackup")->text().contains("usb-stick"));
}

void TestAutoBackup::toldOverTheMainMenu()
{
    BackupFixture b;
    AutoBackupSettings settings = readAutoBackupSettings(b.f.settings);
    settings.folder = b.folder.filePath("gone");
    writeAutoBackupSettings(b.f.settings, settings);
    tellBackupFailuresOnMainMenu(*b.f.flow, b.backup, b.f.dialogs);
    b.f.flow->start();
    QVERIFY(b.checked()); // failed while the login screen is in front: not told there
    QVERIFY(b.f.dialogs.messages().isEmpty());

    b.f.flow->setStartPanel(false);
    b.f.flow->fire(Transition::LoginSucceeded);
    FlowFixture::settle();
    QCOMPARE(b.f.dialogs.messages().size(), 1);
    QVERIFY(b.f.dialogs.messages()[0].text.contains("gone"));

    // Back to the login and in again the same day: not told again.
    b.f.flow->fire(Transition::MainMenuExited);
    b.f.flow->fire(Transition::LoginSucceeded);
    FlowFixture::settle();
    QCOMPARE(b.f.dialogs.messages().size(), 1);
}

QTEST_MAIN(TestAutoBackup)
#include "tst_autobackup.moc"
