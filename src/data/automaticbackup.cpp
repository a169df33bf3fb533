/*
 * Takes a store's timed automatic backups into a folder and keeps only the newest ones. Each store
 * has an identity of eight hex digits, kept as a shared setting, which names its backup files so
 * stores sharing one folder stay apart. takeAutomaticBackup checks the folder, gets the identity
 * and stops unless the newest backup is a day old. It then claims a lock so one terminal backs up
 * at a time, checks again, writes the copy under a free name and prunes the old ones. The claim is
 * released when the function returns.
 */
#include "automaticbackup.h"

#include "accountstore.h"
#include "storebackup.h"

#include <QDir>
#include <QLockFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

namespace kovrano {

namespace {

// Used both to build file names and as the folder listing's filter.
const QString kSuffix = QStringLiteral(".kovrano-backup");

const QString kIdentitySetting = QStringLiteral("StoreIdentity");

// The identity goes into file names: only these, whatever a restored store brought with it.
const QRegularExpression &identityForm()
{
    // Exactly eight lowercase hex digits, the form storeIdentity makes, e.g. "00a3f19c".
    static const QRegularExpression form(QStringLiteral("^[0-9a-f]{8}$"));
    return form;
}

QRegularExpression automaticName(const QString &identity)
{
    // Matches only this store's names: "kovrano-", the escaped identity, a date and a six-digit
    // time, an optional "-n" counter, then the suffix.
    return QRegularExpression(
        QStringLiteral(
            "^kovrano-%1-[0-9]{4}-[0-9]{2}-[0-9]{2}-[0-9]{6}(-[0-9]+)?\\.kovrano-backup$")
            .arg(QRegularExpression::escape(identity)));
}

// The same key on every terminal: "kovrano automatic backup".
constexpr qint64 kServerClaimKey = 0x4b6f7641427570LL;

class FileClaim : public BackupClaim
{
public:
    // QLockFile releases its lock when destroyed, so the claim lasts as long as this object.
    explicit FileClaim(const QString &path) : lock(path) {}
    QLockFile lock;
};

// A session lock on its own connection: released when the connection closes.
class ServerClaim : public BackupClaim
{
public:
    // Keeping this connection open keeps the server lock; moving it in hands the lock to the
    // claim.
    explicit ServerClaim(Connection c) : connection(std::move(c)) {}
    Connection connection;
};

} // namespace

bool storeIdentity(Store &store, QString *identity, QString *error)
{
    AccountStore settings(store);
    std::optional<QString> stored;
    if (!settings.setting(kIdentitySetting, &stored, error))
        return false;
    if (!stored) {
        // A random 32-bit value in zero-padded lowercase hex, e.g. 0xA3F19C gives "00a3f19c".
        const QString made = QStringLiteral("%1").arg(QRandomGenerator::system()->generate(), 8, 16,
                                                      QLatin1Char('0'));
        // Another terminal may make one meanwhile; whichever is stored first is the store's.
        if (!settings.addSettingIfMissing(kIdentitySetting, made, error) ||
            !settings.setting(kIdentitySetting, &stored, error))
            return false;
    }
    // Checked after the re-read and also for a value already stored, since it goes into file names
    // and into a pattern.
    if (!stored || !identityForm().match(*stored).hasMatch()) {
        *error = QStringLiteral("The store's identity, which names its automatic backups, is "
                                "damaged (setting %1).")
                     .arg(kIdentitySetting);
        return false;
    }
    *identity = *stored;
    return true;
}

QString automaticBackupName(const QString &identity, const QDateTime &when)
{
    return QStringLiteral("kovrano-%1-%2%3")
        .arg(identity, when.toString(QStringLiteral("yyyy-MM-dd-HHmmss")), kSuffix);
}

QFileInfoList automaticBackups(const QString &folder, const QString &identity)
{
    QFileInfoList found;
    const QRegularExpression name = automaticName(identity);
    const QFileInfoList all =
        QDir(folder).entryInfoList({QLatin1Char('*') + kSuffix}, QDir::Files, QDir::Time);
    for (const QFileInfo &file : all)
        if (name.match(file.fileName()).hasMatch())
            found << file;
    return found;
}

bool pruneAutomaticBackups(const QString &folder, const QString &identity, int keep, QString *error)
{
    const QFileInfoList backups = automaticBackups(folder, identity);
    bool allGone = true;
    // Keep values below 1 count as 1, so the newest is never deleted. Keeping 3 of 5 deletes
    // indexes 3 and 4, the two oldest. A failed delete does not stop the loop, and error holds the
    // last failure.
    for (qsizetype i = qMax(keep, 1); i < backups.size(); ++i) {
        QFile file(backups[i].filePath());
        if (!file.remove()) {
            *error = QStringLiteral("The old backup %1 could not be deleted: %2")
                         .arg(QDir::toNativeSeparators(file.fileName()), file.errorString());
            allGone = false;
        }
    }
    return allGone;
}

std::unique_ptr<BackupClaim> claimAutomaticBackup(Store &store, QString *error)
{
    error->clear();
    if (!store.onServer()) {
        auto claim = std::make_unique<FileClaim>(
            QDir(store.folder()).filePath(QStringLiteral("automatic-backup.lock")));
        // A lock left by a program that ended is taken over at once (its process is gone); one
        // whose program still runs only after a day, however long its backup takes.
        claim->lock.setStaleLockTime(24 * 60 * 60 * 1000);
        // Returns at once. LockFailedError means another holder, which gives null with an empty
        // error (busy). Any other lock error fills error (failed).
        if (claim->lock.tryLock(0))
            return claim;
        if (claim->lock.error() != QLockFile::LockFailedError)
            *error = QStringLiteral("The automatic backup's lock in %1 cannot be made.")
                         .arg(QDir::toNativeSeparators(store.folder()));
        return nullptr;
    }
    Connection connection = store.connect(Database::Login);
    if (!connection.isOpen()) {
        *error = connection.errorText();
        return nullptr;
    }
    QSqlQuery query(connection.database());
    // The PostgreSQL advisory lock answers at once with true or false. A failed prepare shows up
    // as a failed exec below.
    query.prepare(QStringLiteral("SELECT pg_try_advisory_lock(?)"));
    query.addBindValue(kServerClaimKey);
    if (!query.exec() || !query.next()) {
        *error = QStringLiteral("The automatic backup's lock cannot be taken on the server: %1")
                     .arg(query.lastError().text());
        return nullptr;
    }
    // False means another session holds the lock: null with an empty error, read by the caller as
    // busy.
    if (!query.value(0).toBool())
        return nullptr;
    // Releases the result set before the connection moves into the claim.
    query.finish();
    return std::make_unique<ServerClaim>(std::move(connection));
}

AutomaticBackupRun takeAutomaticBackup(Store &store, const QString &folder, int keep,
                                       const QDateTime &now)
{
    AutomaticBackupRun run;
    const QString shown = QDir::toNativeSeparators(folder);
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        run.result = AutomaticBackupRun::Failed;
        run.message = QStringLiteral("The backup folder %1 is not there (is the disk or USB "
                                     "stick plugged in?).")
                          .arg(shown);
        return run;
    }
    QString identity;
    if (!storeIdentity(store, &identity, &run.message)) {
        run.result = AutomaticBackupRun::Failed;
        return run;
    }
    const auto due = [&] {
        const QFileInfoList backups = automaticBackups(folder, identity);
        // Due when there is no backup yet, or the newest was modified 86,400 seconds or more
        // before now. Newest 23 hours old: 82,800 s, not due, and the run returns as constructed.
        return backups.isEmpty() || backups.first().lastModified().secsTo(now) >= 24 * 60 * 60;
    };
    if (!due())
        return run;
    QString error;
    const std::unique_ptr<BackupClaim> claim = claimAutomaticBackup(store, &error);
    if (!claim) {
        // An empty error means another terminal or program holds the claim, not that something
        // broke.
        run.result = error.isEmpty() ? AutomaticBackupRun::Busy : AutomaticBackupRun::Failed;
        run.message = error;
        return run;
    }
    // Another terminal writing into the same folder may have taken one while this one waited.
    if (!due())
        return run;

    // Two taken within one second (a clock set back) get a number after the time.
    const QString stem = automaticBackupName(identity, now.toLocalTime()).chopped(kSuffix.size());
    QString name = stem + kSuffix;
    // With the plain name taken, "-2" is tried, then "-3", and so on until a name is free.
    for (int n = 2; QFileInfo::exists(QDir(folder).filePath(name)); ++n)
        name = QStringLiteral("%1-%2%3").arg(stem).arg(n).arg(kSuffix);
    run.file = QDir(folder).filePath(name);
    // Any result other than Done fails the run, with backupStore's message.
    if (backupStore(store, run.file, &run.message) != StoreCopyResult::Done) {
        run.result = AutomaticBackupRun::Failed;
        return run;
    }
    run.result = AutomaticBackupRun::Taken;
    // The run counts as taken even when pruning fails; only the message then carries the deletion
    // error.
    run.message.clear();
    if (!pruneAutomaticBackups(folder, identity, keep, &error))
        run.message = error;
    return run;
}

} // namespace kovrano
