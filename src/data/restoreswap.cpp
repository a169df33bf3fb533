/*
 * Puts a restored set of databases in place of a data folder's live ones so that an interruption
 * can always be finished or undone. swapIn writes a journal in state "swapping", then finishSwap
 * moves each live database into the work folder's "before" and the restored file into place; on
 * failure putBack reverses what moved. finish rewrites the journal as "done", then tidy deletes
 * the work folder and then the journal. At a start, recover reads a leftover journal and tidies,
 * finishes or puts back, then deals with stray work folders.
 */
#include "restoreswap.h"

#include "catalogue.h"
#include "storebackend.h"
#include "storefiles.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kovrano {

namespace {

// Form 2 writes each value percent-encoded, so that no value (a backup's path holding a line
// break, say) can make a line of its own; form 1 wrote them as they were.
const QByteArray kJournalHead = "Kovrano restore journal 2";
// Journals of form 1 are still read, their values taken as written rather than percent-decoded.
const QByteArray kJournalHeadRaw = "Kovrano restore journal 1";
const QString kSwapping = QStringLiteral("swapping");
const QString kDone = QStringLiteral("done");

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

QStringList databaseFiles()
{
    QStringList names;
    for (Database which : catalogue::databases())
        names << SqliteBackend::fileName(which);
    return names;
}

// A database's file and the files SQLite keeps beside it, the companions first: a log moved
// aside before its database can never be read into another one.
QStringList companionsFirst(const QString &name)
{
    QStringList files = SqliteBackend::withCompanions(name);
    // withCompanions lists the database file first; moving it to the end turns a database and two
    // companions into [companion, companion, database].
    files.move(0, files.size() - 1);
    return files;
}

// One watcher serves the whole process, while each RestoreSwap counts its own steps, so the
// numbering starts again at 1 for the object that recover makes.
RestoreSwap::StepWatcher stepWatcher = nullptr;

} // namespace

void RestoreSwap::watchSteps(StepWatcher watcher)
{
    stepWatcher = watcher;
}

void RestoreSwap::stepDone() const
{
    if (stepWatcher)
        stepWatcher(++m_steps);
}

bool RestoreSwap::move(const QString &from, const QString &to, QString *error) const
{
    // A failed rename sets error and reports no step, so the step count covers only moves that
    // happened.
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0) {
        stepDone();
        return true;
    }
    *error = QStringLiteral("\"%1\" could not be moved to \"%2\": %3")
                 .arg(native(from), native(to), storefiles::lastSystemError());
    return false;
}

namespace {

struct Journal
{
    QString work, backup, began, state;
    QStringList had; // the store's databases before the swap

    // False when the file cannot be opened, its first line is neither head, a line lacks '=', or a
    // key repeats; unknown keys are skipped. It is also false unless work is a bare name starting
    // with workFolderStart() and state is "swapping" or "done".
    bool read(const QString &path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        const QByteArray head = file.readLine().trimmed();
        if (head != kJournalHead && head != kJournalHeadRaw)
            return false;
        QStringList seen;
        for (const QByteArray &raw : file.readAll().split('\n')) {
            if (raw.isEmpty())
                continue;
            const qsizetype eq = raw.indexOf('=');
            const QString key = QString::fromUtf8(raw.left(eq));
            const QString value = QString::fromUtf8(
                head == kJournalHead ? QByteArray::fromPercentEncoding(raw.mid(eq + 1))
                                     : raw.mid(eq + 1));
            // A key told twice is no journal of this program's: nothing it says is followed.
            if (eq < 0 || seen.contains(key))
                return false;
            seen << key;
            if (key == QLatin1String("work"))
                work = value;
            else if (key == QLatin1String("backup"))
                backup = value;
            else if (key == QLatin1String("began"))
                began = value;
            else if (key == QLatin1String("state"))
                state = value;
            else if (key == QLatin1String("had"))
                had = value.split(QLatin1Char(','), Qt::SkipEmptyParts);
        }
        // Only a folder of the restore's own making, inside the data folder, is ever touched.
        return work.startsWith(RestoreSwap::workFolderStart()) &&
               !work.contains(QLatin1Char('/')) && (state == kSwapping || state == kDone);
    }
};

bool holdsFiles(const QString &folder)
{
    // Only files count, hidden ones included; a folder that holds only subfolders, or that does
    // not exist, gives false.
    return !QDir(folder).entryList(QDir::Files | QDir::Hidden).isEmpty();
}

} // namespace

RestoreSwap::RestoreSwap(QString folder, QString work, QString backup)
    : m_folder(std::move(folder)), m_work(std::move(work)), m_backup(std::move(backup))
{
}

QString RestoreSwap::journalName()
{
    return QStringLiteral(".kovrano-restore-journal");
}

QString RestoreSwap::workFolderStart()
{
    return QStringLiteral(".restore-");
}

bool RestoreSwap::writeJournal(const QString &state, QString *error) const
{
    const QDir folder(m_folder);
    // Lists which of the databases exist in the data folder at this moment.
    QStringList had;
    for (const QString &name : databaseFiles())
        if (storefiles::nameTaken(folder.filePath(name)))
            had << name;
    // By "done" every name holds a restored file, so the list written before the swap is carried
    // over instead of the present one.
    if (state == kDone) {
        Journal now;
        if (now.read(folder.filePath(journalName())))
            had = now.had;
    }
    auto line = [](const char *key, const QString &value) {
        return QByteArray(key) + '=' + value.toUtf8().toPercentEncoding() + '\n';
    };
    QByteArray text = kJournalHead + '\n';
    // Only the work folder's own name is written, which is what Journal::read requires: no '/'.
    text += line("work", QFileInfo(m_work).fileName());
    text += line("backup", m_backup);
    text += line("began", QDateTime::currentDateTimeUtc().toString(Qt::ISODate));
    text += line("had", had.join(QLatin1Char(',')));
    text += line("state", state);
    // Written whole beside its place and then renamed in: a journal is all there or not at all.
    const QString path = folder.filePath(journalName());
    const QString fresh = path + QStringLiteral(".new");
    // A ".new" left by an earlier attempt is removed, so the file is written afresh.
    QFile::remove(fresh);
    if (!storefiles::writePrivateFile(fresh, text, error))
        return false;
    if (!storefiles::renameDurably(fresh, path)) {
        *error = storefiles::folderSyncFailure(m_folder);
        QFile::remove(fresh);
        // Nothing has moved yet: no journal may be left to say that a swap is under way.
        if (state == kSwapping)
            QFile::remove(path);
        return false;
    }
    stepDone();
    return true;
}

// *asItWas starts true, because a journal that cannot be written means nothing has moved. When
// finishSwap fails, *asItWas takes putBack's result, and undoError holds putBack's reason.
bool RestoreSwap::swapIn(QString *error, bool *asItWas, QString *undoError)
{
    *asItWas = true;
    QString why;
    if (!writeJournal(kSwapping, &why)) {
        *error = QStringLiteral("the restore's journal could not be written (%1)").arg(why);
        return false;
    }
    if (finishSwap(error))
        return true;
    *asItWas = putBack(undoError);
    return false;
}

// Can run again over a swap that was cut off: a database whose restored file is gone from the work
// folder but whose live name is taken counts as moved in already. For each database, the live
// companions and then the live file go into "before", both folders are synced, and only then does
// the restored file move in.
bool RestoreSwap::finishSwap(QString *error)
{
    const QDir folder(m_folder), work(m_work);
    const QString before = work.filePath(QStringLiteral("before"));
    if (!storefiles::makePrivateFolder(before)) {
        *error = QStringLiteral("\"%1\" could not be made").arg(native(before));
        return false;
    }
    for (const QString &name : databaseFiles()) {
        const QString restored = work.filePath(name);
        if (!storefiles::nameTaken(restored)) {
            // Moved in already, before the swap was cut off.
            if (storefiles::nameTaken(folder.filePath(name)))
                continue;
            *error = QStringLiteral("the restored %1 is missing").arg(name);
            return false;
        }
        for (const QString &file : companionsFirst(name)) {
            const QString live = folder.filePath(file);
            // A database the store does not have is not moved, and the restored file then arrives
            // at a free name.
            if (storefiles::nameTaken(live) && !move(live, QDir(before).filePath(file), error))
                return false;
        }
        // The old files are gone from their places for good before the new one arrives.
        for (const QString &changed : {before, m_folder})
            if (!storefiles::syncFolder(changed)) {
                *error = storefiles::folderSyncFailure(changed);
                return false;
            }
        if (!move(restored, folder.filePath(name), error))
            return false;
    }
    // These syncs make the last moves into the data folder and out of the work folder durable
    // before success is reported.
    for (const QString &changed : {m_folder, m_work})
        if (!storefiles::syncFolder(changed)) {
            *error = storefiles::folderSyncFailure(changed);
            return false;
        }
    return true;
}

bool RestoreSwap::putBack(QString *error)
{
    // journal.had tells which names held no database before the swap; without a readable journal,
    // only a file found in "before" marks a name as restored.
    const QDir folder(m_folder), work(m_work), before(work.filePath(QStringLiteral("before")));
    Journal journal;
    const bool known = journal.read(folder.filePath(journalName()));
    bool whole = true;
    for (const QString &name : databaseFiles()) {
        const QString live = folder.filePath(name);
        // The file in place is the restored one when the old one is aside, or when the store had
        // none of that name.
        const bool restoredInPlace =
            storefiles::nameTaken(before.filePath(name)) || (known && !journal.had.contains(name));
        // The restored file's companions are deleted, so that its logs are not read into the old
        // database that returns. The file goes back to the work folder unless a copy is there
        // already, in which case it is deleted.
        if (restoredInPlace && storefiles::nameTaken(live)) {
            for (const QString &companion : SqliteBackend::withCompanions(live).mid(1))
                QFile::remove(companion);
            if (!storefiles::nameTaken(work.filePath(name)))
                whole = move(live, work.filePath(name), error) && whole;
            else
                QFile::remove(live);
        }
        for (const QString &file : SqliteBackend::withCompanions(name))
            if (storefiles::nameTaken(before.filePath(file)))
                whole = move(before.filePath(file), folder.filePath(file), error) && whole;
    }
    storefiles::syncFolder(m_folder);
    if (!whole)
        return false; // the journal stays, for the next start to try again
    // Only a complete put-back removes the work folder and the journal.
    tidy();
    return true;
}

// The journal says "done" before anything is deleted, so recover, finding it, only tidies; a
// failure of this write is not reported.
void RestoreSwap::finish()
{
    QString ignored;
    writeJournal(kDone, &ignored);
    tidy();
}

bool RestoreSwap::undo(QString *error)
{
    return putBack(error);
}

// If the process stops between the two removals, the journal remains and recover calls tidy again.
// Each removal counts as one step.
void RestoreSwap::tidy()
{
    // The old files (a whole store, password hashes included) go first, the journal last.
    QDir(m_work).removeRecursively();
    storefiles::syncFolder(m_folder);
    stepDone();
    QFile::remove(QDir(m_folder).filePath(journalName()));
    storefiles::syncFolder(m_folder);
    stepDone();
}

bool RestoreSwap::recover(const QString &folder, QStringList *notices, QString *error)
{
    const QDir dir(folder);
    // A journal never renamed into place means that nothing had moved yet.
    QFile::remove(dir.filePath(journalName() + QStringLiteral(".new")));
    const QString journalPath = dir.filePath(journalName());
    if (storefiles::nameTaken(journalPath)) {
        Journal journal;
        // An unreadable journal, for example one that gives a key twice or a work name holding
        // '/', stops recover with nothing moved.
        if (!journal.read(journalPath)) {
            *error = QStringLiteral("The file \"%1\" should say what a restore that was cut off "
                                    "was doing, but it cannot be read. The store has been left "
                                    "as it is; restore it from a backup.")
                         .arg(native(journalPath));
            return false;
        }
        const QString from = native(journal.backup);
        // journal.work is a bare name and is joined to the data folder here.
        RestoreSwap swap(folder, dir.filePath(journal.work), journal.backup);
        QString why;
        // "done" means only tidying was left. "swapping" first tries to finish, since the restored
        // files were checked whole before the journal was written, and puts the old files back
        // only when finishing fails.
        if (journal.state == kDone) {
            swap.tidy();
            *notices << QStringLiteral("A restore from \"%1\" had put the restored databases in "
                                       "place but was cut off while it tidied up; the store's "
                                       "files from before it have now been removed.")
                            .arg(from);
        } else if (swap.finishSwap(&why)) {
            swap.finish();
            *notices << QStringLiteral("A restore from \"%1\" was cut off while it put the "
                                       "restored databases in place; it has now been finished: "
                                       "the store holds the restored databases.")
                            .arg(from);
        } else if (swap.putBack(error)) {
            *notices << QStringLiteral("A restore from \"%1\" was cut off while it put the "
                                       "restored databases in place and could not be finished "
                                       "(%2); it has been undone: the store is as it was before "
                                       "it.")
                            .arg(from, why);
        } else {
            *error = QStringLiteral("A restore from \"%1\" was cut off and can be neither "
                                    "finished (%2) nor undone (%3). The store has been left as "
                                    "it is; see \"%4\".")
                         .arg(from, why, *error, native(journalPath));
            return false;
        }
    }
    // Work folders that no journal names.
    for (const QString &name :
         dir.entryList({workFolderStart() + QLatin1Char('*')}, QDir::Dirs | QDir::Hidden)) {
        const QString path = dir.filePath(name);
        // Scanned after the journal has been handled. A folder whose "before" holds files may hold
        // the only copy of the old store, so it is kept.
        if (holdsFiles(QDir(path).filePath(QStringLiteral("before")))) {
            *notices << QStringLiteral("The folder \"%1\" was left by a restore that was cut "
                                       "off, and holds the store's databases from before it "
                                       "(password hashes included). It has been kept: check that "
                                       "the store is whole, then remove that folder.")
                            .arg(native(path));
            continue;
        }
        // Any other work folder, such as one from a restore cut off before its swap began, is
        // removed.
        QDir(path).removeRecursively();
        *notices << QStringLiteral("The folder \"%1\" left by a restore that was cut off before "
                                   "it changed the store has been removed.")
                        .arg(native(path));
    }
    storefiles::syncFolder(folder);
    return true;
}

} // namespace kovrano
