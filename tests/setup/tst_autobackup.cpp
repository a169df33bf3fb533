// Backups taken by themselves: taken when the newest in the folder is a day old and not when it
// is fresh, the oldest deleted beyond the number kept, each store's named and kept apart from
// another's in the same folder, one terminal at a time, and a missing folder told once that day
// over the main menu and shown on the set-up window's Data page.

#include "app/setupcommand.h"
#include "data/accountstore.h"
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
    QString id; // the store's identity

    explicit BackupFixture(int keep = 30)
    {
        // The clock stands at the real time: a backup's file gets the real time as it is written.
        f.clock.set(QDateTime::currentDateTime());
        QString error;
        if (!storeIdentity(f.data.store(), &id, &error))
            qWarning("no identity: %s", qPrintable(error));
        AutoBackupSettings settings;
        settings.folder = folder.path();
        settings.keep = keep;
        settings.on = true;
        writeAutoBackupSettings(f.settings, settings);
    }
    // An automatic backup's file as if written that many hours ago, of this store or another.
    QString oldBackup(int hoursAgo, const QString &store = QString())
    {
        const QDateTime when = f.clock.now().addSecs(-3600 * hoursAgo);
        QFile file(
            QDir(folder.path())
                .filePath(store == "before identities"
                              ? "kovrano-" + when.toString("yyyy-MM-dd-HHmmss") + ".kovrano-backup"
                              : automaticBackupName(store.isEmpty() ? id : store, when)));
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
    void eachStoreKeepsItsOwn_data();
    void eachStoreKeepsItsOwn();
    void aDamagedIdentityNamesNoFile();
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
    const QString name = automaticBackupName(b.id, b.f.clock.now());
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
    QStringList expected{automaticBackupName(b.id, b.f.clock.now()), old[0], old[1], "notes.txt",
                         "before-the-move.kovrano-backup"};
    expected.sort();
    QCOMPARE(b.files(), expected);
}

void TestAutoBackup::eachStoreKeepsItsOwn_data()
{
    QTest::addColumn<int>("ownNewestHoursAgo"); // -1: none of this store's yet
    QTest::addColumn<bool>("taken");
    QTest::newRow("none of its own, the other store's fresh") << -1 << true;
    QTest::newRow("its own a day old, the other store's fresh") << 30 << true;
    QTest::newRow("its own fresh") << 2 << false;
}

// Two stores back up into one folder (a trial store beside the restaurant's): each is named by
// its store, each store's newest says whether it is due, and keeping 3 keeps 3 of each.
void TestAutoBackup::eachStoreKeepsItsOwn()
{
    QFETCH(int, ownNewestHoursAgo);
    QFETCH(bool, taken);
    BackupFixture b(3);
    TempStore trial;
    QString other, error;
    QVERIFY2(storeIdentity(trial.store(), &other, &error), qPrintable(error));
    QVERIFY(other != b.id);
    QString again;
    QVERIFY2(storeIdentity(trial.store(), &again, &error), qPrintable(error));
    QCOMPARE(again, other); // kept, not made anew

    QStringList others;
    for (int hours : {1, 30, 60, 90, 120})
        others << b.oldBackup(hours, other);
    const QStringList before = {b.oldBackup(200, "before identities"),
                                b.oldBackup(300, "before identities")};
    QStringList own;
    if (ownNewestHoursAgo >= 0)
        for (int hours : {0, 24, 48, 72})
            own << b.oldBackup(ownNewestHoursAgo + hours);
    QVERIFY(b.checked());
    const AutoBackupRecord record = readAutoBackupRecord(b.f.settings);
    QVERIFY2(record.failure.isEmpty(), qPrintable(record.failure));

    QStringList expected = others + before;
    if (taken)
        expected << automaticBackupName(b.id, b.f.clock.now()) << own.mid(0, 2);
    else
        expected << own;
    expected.sort();
    QCOMPARE(b.files(), expected);
}

// The identity names files: one a restored store brought that is not of its form names none.
void TestAutoBackup::aDamagedIdentityNamesNoFile()
{
    BackupFixture b;
    QString error;
    QVERIFY2(AccountStore(b.f.data.store()).setSetting("StoreIdentity", "../../etc/x", &error),
             qPrintable(error));
    QVERIFY(b.checked());
    QVERIFY(b.files().isEmpty());
    QVERIFY(QDir(b.folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    const AutoBackupRecord record = readAutoBackupRecord(b.f.settings);
    QVERIFY2(record.failure.contains("identity"), qPrintable(record.failure));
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
