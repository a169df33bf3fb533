// A restore into a data folder cut off during its swap, at every step and at any moment: the
// next start finds one whole store (the restored one, once the journal is written; the old one
// before), says what it did, and leaves no copy of the store lying about unseen.

#include "data/restoreswap.h"
#include "data/store.h"
#include "data/storebackup.h"
#include "data/storefiles.h"
#include "kovranoprocess.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <csignal>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace kovrano;
using namespace kovrano::test;

namespace {

// A store told apart from another by a dish's name and how many bills it holds.
void makeStore(const QString &folder, const QString &dish, int bills)
{
    std::unique_ptr<Store> store = Store::sqlite(folder);
    QString error;
    if (!store->open(&error))
        qFatal("%s", qPrintable(error));
    execInStore(*store, Database::Table, "INSERT INTO Food (ID, Items, Price) VALUES (1, ?, 10)",
                {dish});
    execInStore(*store, Database::Login, "INSERT INTO Log (Name, Username) VALUES (?, ?)",
                {dish, dish});
    for (int n = 1; n <= bills; ++n)
        execInStore(*store, Database::BillS,
                    "INSERT INTO Billl (Bno, bdate, amt) VALUES (?, '2026-12-12', 5)", {n});
}

// Where a restore work folder or its journal is left in the folder.
QStringList leftovers(const QString &folder)
{
    return QDir(folder).entryList({".restore-*", RestoreSwap::journalName() + "*"},
                                  QDir::AllEntries | QDir::Hidden);
}

int cutAtStep = 0;
void cutHere(int step)
{
    if (step == cutAtStep)
        _exit(0);
}

enum { ChildRestored = 3, ChildFailed = 4 };

// The restore as another program runs it, in a child; the child ends at the given step of the
// swap when watch is set.
pid_t restoreInChild(const QString &folder, const QString &backup, int step)
{
    const pid_t child = fork();
    if (child != 0)
        return child;
    cutAtStep = step;
    if (step > 0)
        RestoreSwap::watchSteps(cutHere);
    std::unique_ptr<Store> store = Store::sqlite(folder);
    QString message;
    const bool done = store->open(&message) &&
                      restoreStore(*store, backup, true, &message) == StoreCopyResult::Done;
    _exit(done ? ChildRestored : ChildFailed);
}

} // namespace

class TestRestoreSwap : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cutOffAtEveryStepFinishesAtTheNextStart();
    void killedAtAnyMomentLeavesOneWholeStore();
    void leftoverWorkFoldersAreRemovedOrReported_data();
    void leftoverWorkFoldersAreRemovedOrReported();
    void aBackupsNameCannotSpeakForTheJournal();
    void aFailedFolderSyncIsReported();

private:
    QTemporaryDir m_files;
    QString m_backup;
    QString m_oldStore, m_restoredStore; // the two stores' rows, as storeDump tells them
};

void TestRestoreSwap::initTestCase()
{
    const QString restored = m_files.filePath("restored");
    makeStore(restored, "Rasmalai", 5);
    m_restoredStore = storeDump(restored);
    m_backup = m_files.filePath("velmora.kovrano-backup");
    std::unique_ptr<Store> store = Store::sqlite(restored);
    QString message;
    QVERIFY2(store->open(&message), qPrintable(message));
    QCOMPARE(backupStore(*store, m_backup, &message), StoreCopyResult::Done);
    const QString old = m_files.filePath("old");
    makeStore(old, "Kheer", 2);
    m_oldStore = storeDump(old);
    QVERIFY(m_oldStore != m_restoredStore);
}

// A crash after each step of the swap in turn: each time, the next start finishes the restore
// and says so.
void TestRestoreSwap::cutOffAtEveryStepFinishesAtTheNextStart()
{
    int step = 1;
    bool quiet = false; // the last step before the end leaves nothing to tell
    for (;; ++step) {
        QTemporaryDir dir;
        makeStore(dir.path(), "Kheer", 2);
        const pid_t child = restoreInChild(dir.path(), m_backup, step);
        QVERIFY(child > 0);
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status));
        const bool whole = WEXITSTATUS(status) == ChildRestored;
        QVERIFY2(whole || WEXITSTATUS(status) == 0, "the restore failed");

        std::unique_ptr<Store> store = Store::sqlite(dir.path());
        QString error;
        QVERIFY2(store->open(&error), qPrintable(QString("step %1: %2").arg(step).arg(error)));
        const QString told = store->notices().join('\n');
        store.reset();
        QVERIFY2(storeDump(dir.path()) == m_restoredStore, qPrintable(QString::number(step)));
        QVERIFY2(leftovers(dir.path()).isEmpty(), qPrintable(leftovers(dir.path()).join(' ')));
        if (whole) {
            QVERIFY2(told.isEmpty(), qPrintable(told));
            break;
        }
        QVERIFY2(!quiet, qPrintable(QString("step %1 after a quiet one").arg(step)));
        quiet = told.isEmpty();
        QVERIFY2(quiet || (told.contains(m_backup) &&
                           (told.contains("has now been finished") || told.contains("tidied up"))),
                 qPrintable(QString("step %1: %2").arg(step).arg(told)));
    }
    // The journal, every file moved aside and in, the tidying.
    QVERIFY2(step > 10, qPrintable(QString::number(step)));
}

// A restore killed at one moment after another, wherever it happens to be: the next start sees
// one whole store, the old one or the restored one.
void TestRestoreSwap::killedAtAnyMomentLeavesOneWholeStore()
{
    // The moments spread over as long as a whole restore takes on this machine now.
    qint64 whole = 0;
    {
        QTemporaryDir dir;
        makeStore(dir.path(), "Kheer", 2);
        QElapsedTimer timer;
        timer.start();
        const pid_t child = restoreInChild(dir.path(), m_backup, 0);
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        whole = timer.nsecsElapsed() / 1000;
        QCOMPARE(WEXITSTATUS(status), int(ChildRestored));
    }
    const int moments = 30;
    int interrupted = 0, old = 0, restored = 0;
    for (int moment = 0; moment < moments; ++moment) {
        const qint64 after = whole * moment / (moments - 5);
        QTemporaryDir dir;
        makeStore(dir.path(), "Kheer", 2);
        const pid_t child = restoreInChild(dir.path(), m_backup, 0);
        QVERIFY(child > 0);
        std::this_thread::sleep_for(std::chrono::microseconds(after));
        kill(child, SIGKILL);
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        if (WIFSIGNALED(status))
            ++interrupted;
        else
            QCOMPARE(WEXITSTATUS(status), int(ChildRestored));

        const QString now = storeDump(dir.path());
        QVERIFY2(now == m_oldStore || now == m_restoredStore,
                 qPrintable(QString("killed after %1 us:\n%2").arg(after).arg(now)));
        ++(now == m_oldStore ? old : restored);
        QVERIFY2(leftovers(dir.path()).isEmpty(), qPrintable(leftovers(dir.path()).join(' ')));
    }
    QVERIFY(interrupted > 0);
    QVERIFY(restored > 0);
    qInfo("%d restores killed within %lld us; %d left the old store, %d the restored one",
          interrupted, whole, old, restored);
}

void TestRestoreSwap::leftoverWorkFoldersAreRemovedOrReported_data()
{
    QTest::addColumn<bool>("oldFiles");
    QTest::addColumn<QString>("told");
    QTest::newRow("restored copies only") << false << "has been removed";
    QTest::newRow("the store's files from before") << true << "It has been kept";
}

// A restore cut off before its swap leaves only its copies, which go; a folder holding a
// store's files with no journal naming it (left by an older version, say) is kept and told of
// at every start until the operator removes it.
void TestRestoreSwap::leftoverWorkFoldersAreRemovedOrReported()
{
    QFETCH(bool, oldFiles);
    QFETCH(QString, told);
    QTemporaryDir dir;
    makeStore(dir.path(), "Kheer", 1);
    const QString work = dir.filePath(".restore-Ab12Cd");
    QVERIFY(QDir().mkpath(work + "/before"));
    QVERIFY(QFile::copy(dir.filePath("Login.sqlite"),
                        work + (oldFiles ? "/before/Login.sqlite" : "/Login.sqlite")));
    for (int start = 0; start < 2; ++start) {
        std::unique_ptr<Store> store = Store::sqlite(dir.path());
        QString error;
        QVERIFY2(store->open(&error), qPrintable(error));
        const QString notices = store->notices().join('\n');
        if (start == 0 || oldFiles)
            QVERIFY2(notices.contains(work) && notices.contains(told), qPrintable(notices));
        else
            QVERIFY2(notices.isEmpty(), qPrintable(notices));
        QCOMPARE(QFile::exists(work), oldFiles);
    }
}

// A backup whose name holds a line that looks like the journal's own is written into the journal
// as a value, never as a line: the next start finishes the restore from the real work folder.
void TestRestoreSwap::aBackupsNameCannotSpeakForTheJournal()
{
    QTemporaryDir dir;
    makeStore(dir.path(), "Kheer", 2);
    const QString named = m_files.filePath("velmora\nwork=.restore-Zz99Zz\nstate=done\nx");
    QVERIFY(QFile::copy(m_backup, named));
    const pid_t child = restoreInChild(dir.path(), named, 2); // the journal and one move done
    int status = 0;
    QCOMPARE(waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);
    std::unique_ptr<Store> store = Store::sqlite(dir.path());
    QString error;
    QVERIFY2(store->open(&error), qPrintable(error));
    const QString told = store->notices().join('\n');
    store.reset();
    QVERIFY2(told.contains("has now been finished") && told.contains(named), qPrintable(told));
    QCOMPARE(storeDump(dir.path()), m_restoredStore);
    QVERIFY2(leftovers(dir.path()).isEmpty(), qPrintable(leftovers(dir.path()).join(' ')));
}

// A folder that cannot be synced (the disk reports an error) fails the restore with a word and
// leaves the store as it was, with no journal to speak of a swap.
void TestRestoreSwap::aFailedFolderSyncIsReported()
{
    QTemporaryDir dir;
    makeStore(dir.path(), "Kheer", 2);
    const QString before = storeDump(dir.path());
    std::unique_ptr<Store> store = Store::sqlite(dir.path());
    QString message;
    QVERIFY2(store->open(&message), qPrintable(message));
    storefiles::failFolderSyncs(true);
    const StoreCopyResult result = restoreStore(*store, m_backup, true, &message);
    storefiles::failFolderSyncs(false);
    QCOMPARE(result, StoreCopyResult::Failed);
    QVERIFY2(message.contains("could not be written to the disk (Input/output error)"),
             qPrintable(message));
    store.reset();
    QCOMPARE(storeDump(dir.path()), before);
    QVERIFY2(leftovers(dir.path()).isEmpty(), qPrintable(leftovers(dir.path()).join(' ')));
}

QTEST_GUILESS_MAIN(TestRestoreSwap)
#include "tst_restoreswap.moc"
