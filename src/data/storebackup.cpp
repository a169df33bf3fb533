#include "storebackup.h"

#include "backupfile.h"
#include "restoreswap.h"
#include "snapshotcopy.h"
#include "sqlitefile.h"
#include "storebackend.h"
#include "storefiles.h"
#include "storehold.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kovrano {

namespace {

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

QString cancelledText()
{
    return QStringLiteral("Stopped on request before anything was changed.");
}

// The first text of a restored store that a store cannot keep (a control character, or longer
// than its column), named by table, column and row; empty where every text fits. False with the
// reason where the texts cannot be read.
bool unfitText(Store &restored, QString *problem, QString *error)
{
    for (Database which : catalogue::databases()) {
        Connection c = restored.connect(which);
        if (!c.isOpen()) {
            *error = c.errorText();
            return false;
        }
        QSqlQuery q(c.database());
        q.setForwardOnly(true);
        for (const TableDef *table : catalogue::tables(which)) {
            for (const ColumnDef &column : table->columns) {
                if (column.type != ColumnType::Text)
                    continue;
                // SQLite picks the texts that may not fit (longer in bytes than the column
                // keeps characters, holding a NUL, which ends what GLOB looks at, or anything
                // beyond printable ASCII); each is then looked at as what is typed is.
                const QString name = Dialect::quote(column.name);
                if (!q.prepare(QStringLiteral("SELECT %1, %2 FROM %3 WHERE length(CAST(%2 AS "
                                              "BLOB)) > ? OR instr(CAST(%2 AS BLOB), X'00') > 0 "
                                              "OR %2 GLOB ?")
                                   .arg(Dialect::quote(catalogue::keyColumn()), name,
                                        Dialect::quote(table->name)))) {
                    *error = q.lastError().text();
                    return false;
                }
                q.addBindValue(catalogue::textLength(column));
                q.addBindValue(QStringLiteral("*[^ -~]*"));
                if (!q.exec()) {
                    *error = q.lastError().text();
                    return false;
                }
                while (q.next()) {
                    *problem = catalogue::textProblem(
                        QStringLiteral("%1 of row %2 in table %3 of the %4 database")
                            .arg(column.name, q.value(0).toString(), table->name,
                                 catalogue::databaseName(which)),
                        column, q.value(1).toString());
                    if (!problem->isEmpty())
                        return true;
                }
                q.finish();
            }
        }
    }
    return true;
}

} // namespace

bool countStoreRows(Store &store, qint64 *rows, QString *error)
{
    *rows = 0;
    const QList<Database> absent = store.absentDatabases();
    for (Database which : catalogue::databases()) {
        if (absent.contains(which))
            continue;
        Connection c = store.connect(which);
        if (!c.isOpen()) {
            *error = c.errorText();
            return false;
        }
        QSqlQuery q(c.database());
        for (const TableDef *table : catalogue::tables(which)) {
            if (table->name == QLatin1String("Settings"))
                continue;
            if (!q.exec(
                    QStringLiteral("SELECT COUNT(*) FROM %1").arg(Dialect::quote(table->name))) ||
                !q.next()) {
                *error = QStringLiteral("The table %1 in \"%2\" cannot be read: %3")
                             .arg(table->name, native(store.location(which)), q.lastError().text());
                return false;
            }
            *rows += q.value(0).toLongLong();
        }
    }
    return true;
}

namespace {

const QString kWorkMark = QStringLiteral(".unfinished-");
const QString kLockName = QStringLiteral("kovrano-backup.lock");

QString notesFolderSet;

// Where each running backup leaves a note of its work folder, so that a start finds what a backup
// cut off by a kill or a power cut left, wherever it was writing.
QString notesFolder()
{
    if (!notesFolderSet.isEmpty())
        return notesFolderSet;
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("Kovrano/unfinished-backups"));
}

// "NAME.unfinished-XXXXXX", a real folder (never a link) holding a backup's lock.
bool isWorkFolder(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    const qsizetype mark = name.lastIndexOf(kWorkMark);
    struct stat st;
    return mark > 0 && name.size() == mark + kWorkMark.size() + 6 &&
           ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
           ::lstat(QFile::encodeName(QDir(path).filePath(kLockName)).constData(), &st) == 0 &&
           S_ISREG(st.st_mode);
}

// Removes a backup's work folder when no backup runs in it any more (its lock is free); false
// when one still does, or when it is not a work folder of this program.
bool removeIfAbandoned(const QString &work)
{
    if (!isWorkFolder(work))
        return false;
    const int fd = ::open(QFile::encodeName(QDir(work).filePath(kLockName)).constData(),
                          O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (free)
        QDir(work).removeRecursively();
    ::close(fd);
    if (free)
        storefiles::syncFolder(QFileInfo(work).absolutePath());
    return free;
}

QString leftoverNotice(const QString &work)
{
    const QString name = QFileInfo(work).fileName();
    const QString target = QFileInfo(work).dir().filePath(name.left(name.lastIndexOf(kWorkMark)));
    return QStringLiteral("A backup to \"%1\" was cut off before it was finished; what it had "
                          "written (\"%2\") has been removed. That backup was not made.")
        .arg(native(target), native(work));
}

// Removes what backups cut off before their end left in a folder.
void removeLeftoversIn(const QString &folder, QStringList *notices)
{
    const QDir dir(folder);
    for (const QString &name : dir.entryList({QLatin1Char('*') + kWorkMark + QLatin1Char('*')},
                                             QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)) {
        const QString work = dir.filePath(name);
        if (removeIfAbandoned(work))
            *notices << leftoverNotice(work);
    }
}

// A backup's work folder beside its target: the copies of the databases and the backup file
// being written, held by a lock and noted for the next start while the backup runs; removed
// whole when it ends, whatever way it ends.
class BackupWork
{
public:
    ~BackupWork()
    {
        if (!m_path.isEmpty())
            QDir(m_path).removeRecursively();
        if (m_lock >= 0)
            ::close(m_lock);
        if (!m_note.isEmpty())
            QFile::remove(m_note);
        if (!m_path.isEmpty())
            storefiles::syncFolder(QFileInfo(m_path).absolutePath());
    }

    bool make(const QString &target, QString *error)
    {
        QByteArray name = QFile::encodeName(target + kWorkMark + QStringLiteral("XXXXXX"));
        if (!::mkdtemp(name.data())) {
            *error = storefiles::writeFailureText(target, errno);
            return false;
        }
        m_path = QFile::decodeName(name);
        m_lock = ::open(QFile::encodeName(QDir(m_path).filePath(kLockName)).constData(),
                        O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (m_lock < 0 || ::flock(m_lock, LOCK_EX) != 0) {
            *error = storefiles::writeFailureText(target, errno);
            return false;
        }
        // Without a note the folder is still found by the next backup into the same folder.
        if (QDir().mkpath(notesFolder())) {
            QTemporaryFile note(QDir(notesFolder()).filePath(QStringLiteral("backup-XXXXXX")));
            if (note.open() && note.write(QFile::encodeName(m_path)) > 0 && note.flush()) {
                note.setAutoRemove(false);
                m_note = note.fileName();
            }
        }
        return true;
    }

    QString copies() const { return QDir(m_path).filePath(QStringLiteral("copies")); }
    QString file() const { return QDir(m_path).filePath(QStringLiteral("backup")); }

private:
    QString m_path;
    QString m_note;
    int m_lock = -1;
};

} // namespace

void setUnfinishedBackupNotes(const QString &folder)
{
    notesFolderSet = folder;
}

void removeUnfinishedBackups(QStringList *notices)
{
    const QDir notes(notesFolder());
    for (const QString &name : notes.entryList({QStringLiteral("backup-*")}, QDir::Files)) {
        QFile note(notes.filePath(name));
        if (!note.open(QIODevice::ReadOnly))
            continue;
        const QString work = QFile::decodeName(note.read(4096));
        note.close();
        if (!QFileInfo::exists(work) && !QFileInfo(work).isSymLink()) {
            // Its backup ended, and only the note was left.
            note.remove();
        } else if (removeIfAbandoned(work)) {
            *notices << leftoverNotice(work);
            note.remove();
        } else if (!isWorkFolder(work)) {
            note.remove(); // not one of ours: never touched
        }
    }
}

StoreCopyResult backupStore(Store &store, const QString &file, QString *message,
                            const CopyProgress &progress)
{
    // In thousandths: the copies of the databases take the first half, the file the second.
    const CopySteps steps(progress, 1000);
    const QFileInfo target(file);
    const QString path = target.absoluteFilePath();
    auto refuse = [&](const QString &why) {
        *message = why;
        return StoreCopyResult::Refused;
    };
    // A link counts as a name taken, whether it leads anywhere or not: it is never followed.
    if (storefiles::nameTaken(path))
        return refuse(QStringLiteral("The file \"%1\" already exists. Choose a new name, so "
                                     "that no earlier backup is overwritten.")
                          .arg(native(path)));
    if (!target.absoluteDir().exists())
        return refuse(
            QStringLiteral("The folder \"%1\" does not exist.").arg(native(target.absolutePath())));
    QStringList notices;
    removeLeftoversIn(target.absolutePath(), &notices);
    auto told = [&](const QString &text) {
        return notices.isEmpty() ? text : notices.join(QLatin1Char(' ')) + QLatin1Char(' ') + text;
    };
    auto failed = [&](const QString &reason) {
        *message = told(
            QStringLiteral("The backup \"%1\" could not be written: %2").arg(native(path), reason));
        return StoreCopyResult::Failed;
    };
    auto stopped = [&] {
        *message = told(cancelledText());
        return StoreCopyResult::Refused;
    };

    // Everything is written in a work folder beside the target; the chosen name is given only to
    // a whole backup, so it never holds anything else.
    BackupWork work;
    QString why;
    if (!work.make(path, &why))
        return failed(why);
    if (!storefiles::makePrivateFolder(work.copies()))
        return failed(storefiles::lastSystemError());
    const snapshot::CopyTicks copyTicks = steps.part(0, 500);
    if (!(store.onServer() ? snapshot::copyServerStore(store, work.copies(), &why, copyTicks)
                           : snapshot::copyFolderStore(store, work.copies(), &why, copyTicks))) {
        if (steps.cancelled())
            return stopped();
        *message = told(
            QStringLiteral("The store in \"%1\" could not be copied: %2").arg(store.place(), why));
        return StoreCopyResult::Failed;
    }
    // Private from its first byte, whatever the umask: SQLite gives its journal the same mode.
    if (!storefiles::createPrivateFile(work.file(), &why))
        return failed(why);
    if (!BackupFile::write(work.file(), work.copies(), &why, steps.part(500, 990)))
        return steps.cancelled() ? stopped() : failed(why);
    if (steps.cancelled())
        return stopped();
    // A hard link never replaces a name, nor follows one; where the file system has none, a
    // rename that refuses to replace.
    const QByteArray from = QFile::encodeName(work.file()), to = QFile::encodeName(path);
    if (::link(from.constData(), to.constData()) != 0 &&
        (errno == EEXIST ||
         ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) != 0))
        return errno == EEXIST
                   ? refuse(told(QStringLiteral("The file \"%1\" came into being while the backup "
                                                "was written; it has been left as it is. Choose a "
                                                "new name.")
                                     .arg(native(path))))
                   : failed(QStringLiteral("it could not be given its name (%1)")
                                .arg(storefiles::lastSystemError()));
    if (!storefiles::syncFolder(target.absolutePath())) {
        // A name that a power cut may take back is not given: the backup is told as not made.
        const QString why = storefiles::folderSyncFailure(target.absolutePath());
        QFile::remove(path);
        return failed(why);
    }
    steps.to(1000);
    *message = told(QStringLiteral("The store in \"%1\" was backed up to \"%2\".")
                        .arg(store.place(), native(path)));
    return StoreCopyResult::Done;
}

StoreCopyResult restoreStore(Store &store, const QString &file, bool replaceRows, QString *message,
                             const CopyProgress &progress)
{
    const CopySteps steps(progress, 4);
    const QString path = QFileInfo(file).absoluteFilePath();
    auto refuse = [&](const QString &why) {
        *message = QStringLiteral("\"%1\" %2").arg(native(path), why);
        return StoreCopyResult::Refused;
    };
    auto failed = [&](const QString &why) {
        *message = why;
        return StoreCopyResult::Failed;
    };
    if (!QFileInfo(path).isFile())
        return refuse(QStringLiteral("is not a file."));
    // The backup is checked before the store is looked at.
    BackupFile backup;
    QString why;
    if (!backup.open(path, &why))
        return refuse(why);

    QString error;
    if (!store.hold() && !store.open(&error))
        return failed(error);
    // A data folder is taken alone for the whole restore; a server, in its transaction.
    StoreHold &hold = *store.hold();
    int others = 0;
    auto othersHoldIt = [&]() {
        *message = QStringLiteral("%1 the store in \"%2\" open. Close Kovrano there (and "
                                  "any command running on the store), then restore again.")
                       .arg(otherProgramsText(others), store.place());
        return StoreCopyResult::Refused;
    };
    if (!store.onServer() && !hold.takeAlone(&others, &error))
        return error.isEmpty() ? othersHoldIt() : failed(error);
    struct Release
    {
        StoreHold &hold;
        bool alone;
        ~Release()
        {
            if (alone)
                hold.shareAgain();
        }
    } release{hold, !store.onServer()};

    qint64 rows = 0;
    if (!countStoreRows(store, &rows, &error))
        return failed(error);
    if (rows > 0 && !replaceRows) {
        *message = QStringLiteral("The store in \"%1\" holds %2 rows. Restoring replaces them "
                                  "all; to do that, give --force.")
                       .arg(store.place())
                       .arg(rows);
        return StoreCopyResult::Refused;
    }
    steps.done();
    auto stopped = [&]() {
        *message = cancelledText();
        return StoreCopyResult::Refused;
    };
    if (steps.cancelled())
        return stopped();

    // The copies go into new files beside the store (for the server, in the temporary folder)
    // and are opened as a store of their own.
    const QString workFolder = store.onServer() ? QDir::tempPath() : store.folder();
    QTemporaryDir work(QDir(workFolder)
                           .filePath(store.onServer() ? QStringLiteral("kovrano-restore-XXXXXX")
                                                      : RestoreSwap::workFolderStart() +
                                                            QStringLiteral("XXXXXX")));
    if (!work.isValid())
        return failed(QStringLiteral("No room for the restored files in \"%1\": %2")
                          .arg(native(workFolder),
                               storefiles::diskNearlyFull(workFolder)
                                   ? storefiles::diskOf(workFolder) + QStringLiteral(" is full.")
                                   : work.errorString()));
    switch (backup.extract(work.path(), &why)) {
    case BackupFile::Outcome::Done:
        break;
    case BackupFile::Outcome::Refused:
        return refuse(why);
    case BackupFile::Outcome::Failed:
        return failed(why);
    }
    backup.close();
    steps.done();
    if (steps.cancelled())
        return stopped();
    for (Database which : catalogue::databases()) {
        if (steps.cancelled())
            return stopped();
        SqliteFile copy;
        if (!copy.open(QDir(work.path()).filePath(SqliteBackend::fileName(which)),
                       SQLITE_OPEN_READWRITE) ||
            !copy.intact())
            return refuse(QStringLiteral("is damaged: its copy of the %1 database fails "
                                         "SQLite's integrity check.")
                              .arg(catalogue::databaseName(which)));
    }
    {
        // An older schema is upgraded here, as in any store of that version.
        std::unique_ptr<Store> restored = Store::sqlite(work.path());
        if (!restored->open(&error)) {
            // A disk that filled meanwhile is no fault of the backup's.
            if (storefiles::diskNearlyFull(work.path()))
                return failed(QStringLiteral("The store in \"%1\" could not be restored: %2 is "
                                             "full. Make room on it, then restore again; the "
                                             "store is as it was.")
                                  .arg(store.place(), storefiles::diskOf(work.path())));
            return refuse(QStringLiteral("cannot be used: %1").arg(error));
        }
        QString unfit;
        if (!unfitText(*restored, &unfit, &error))
            return failed(QStringLiteral("The restored files could not be read: %1").arg(error));
        if (!unfit.isEmpty())
            return refuse(QStringLiteral("cannot be used: %1").arg(unfit));
    }
    // Everything the restored store wrote while it was opened goes into its main files, and
    // they reach the disk before any of them takes a place in the store.
    for (Database which : catalogue::databases()) {
        const QString copyPath = QDir(work.path()).filePath(SqliteBackend::fileName(which));
        SqliteFile copy;
        if (!copy.open(copyPath, SQLITE_OPEN_READWRITE) || !copy.exec("PRAGMA journal_mode=DELETE"))
            return failed(QStringLiteral("The restored files could not be prepared: %1")
                              .arg(copy.errorText()));
        copy.close();
        if (!storefiles::syncFile(copyPath))
            return failed(QStringLiteral("The restored file \"%1\" could not be written: %2")
                              .arg(native(copyPath), storefiles::lastSystemError()));
    }
    storefiles::syncFolder(work.path());
    // The last moment a cancel is looked at: from here on the store is being replaced.
    steps.done();
    if (steps.cancelled())
        return stopped();

    if (store.onServer()) {
        // One transaction replaces every row; on any failure the server keeps what it had.
        if (!snapshot::copyFilesToServer(work.path(), store, &others, &why)) {
            if (others > 0)
                return othersHoldIt();
            return failed(QStringLiteral("The store in \"%1\" could not be restored: %2; the "
                                         "store is as it was.")
                              .arg(store.place(), why));
        }
    } else {
        // From the journal on, the swap is finished or undone whatever happens, at the latest
        // by the next start: the work folder is the swap's to remove.
        work.setAutoRemove(false);
        RestoreSwap swap(store.folder(), work.path(), path);
        bool asItWas = true;
        QString undone;
        bool swapped = swap.swapIn(&why, &asItWas, &undone);
        if (swapped && !store.openDatabases(&why)) {
            swapped = false;
            asItWas = swap.undo(&undone);
        }
        if (!swapped)
            return failed(
                asItWas ? QStringLiteral("The restored files could not take the place of the "
                                         "store's files in \"%1\" (%2); the store is as it was.")
                              .arg(store.place(), why)
                        : QStringLiteral("The restored files could not take the place of the "
                                         "store's files in \"%1\" (%2), and the old ones could "
                                         "not all be put back yet (%3). The next start of Kovrano "
                                         "finishes or undoes the restore.")
                              .arg(store.place(), why, undone));
        swap.finish();
    }
    steps.done();
    *message = QStringLiteral("The store in \"%1\" was restored from \"%2\".")
                   .arg(store.place(), native(path));
    return StoreCopyResult::Done;
}

} // namespace kovrano
