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
#include <QTemporaryDir>
#include <QTemporaryFile>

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
    const QString taken = QStringLiteral("The file \"%1\" already exists. Choose a new name, so "
                                         "that no earlier backup is overwritten.")
                              .arg(native(path));
    // A link counts as a name taken, whether it leads anywhere or not: it is never followed.
    if (storefiles::nameTaken(path))
        return refuse(taken);
    if (!target.absoluteDir().exists())
        return refuse(
            QStringLiteral("The folder \"%1\" does not exist.").arg(native(target.absolutePath())));
    // The name is taken at once, exclusively and private, and given the backup at the end.
    QString why;
    if (!storefiles::createPrivateFile(path, &why))
        return refuse(
            storefiles::nameTaken(path)
                ? taken
                : QStringLiteral("The file \"%1\" cannot be written: %2").arg(native(path), why));
    struct Placeholder
    {
        QString path;
        bool keep = false;
        ~Placeholder()
        {
            if (!keep)
                QFile::remove(path);
        }
    } placeholder{path};
    auto failed = [&](const QString &reason) {
        *message =
            QStringLiteral("The backup \"%1\" could not be written: %2").arg(native(path), reason);
        return StoreCopyResult::Failed;
    };

    // The copies and the new backup file are made beside the target.
    QTemporaryDir copies(path + QStringLiteral(".copies-XXXXXX"));
    if (!copies.isValid())
        return failed(copies.errorString());
    const snapshot::CopyTicks copyTicks = steps.part(0, 500);
    if (!(store.onServer() ? snapshot::copyServerStore(store, copies.path(), &why, copyTicks)
                           : snapshot::copyFolderStore(store, copies.path(), &why, copyTicks))) {
        if (steps.cancelled())
            return refuse(cancelledText());
        *message =
            QStringLiteral("The store in \"%1\" could not be copied: %2").arg(store.place(), why);
        return StoreCopyResult::Failed;
    }

    QTemporaryFile partial(path + QStringLiteral(".partial-XXXXXX"));
    if (!partial.open())
        return failed(partial.errorString());
    partial.close();
    if (!BackupFile::write(partial.fileName(), copies.path(), &why, steps.part(500, 990)))
        return steps.cancelled() ? refuse(cancelledText()) : failed(why);
    if (steps.cancelled())
        return refuse(cancelledText());
    // The finished file replaces the name's placeholder in one step, made durable.
    if (!storefiles::renameDurably(partial.fileName(), path))
        return failed(QStringLiteral("it could not be given its name"));
    partial.setAutoRemove(false);
    placeholder.keep = true;
    steps.to(1000);
    *message = QStringLiteral("The store in \"%1\" was backed up to \"%2\".")
                   .arg(store.place(), native(path));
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
                          .arg(native(workFolder), work.errorString()));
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
        if (!restored->open(&error))
            return refuse(QStringLiteral("cannot be used: %1").arg(error));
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
