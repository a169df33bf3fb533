#pragma once
// Backups taken by themselves: one folder (another disk, a USB stick) holding backup files
// named by their store's identity and the local date and time they were taken, the newest of
// the store's telling whether another is due, and no more of the store's than the number kept.
// Only one terminal of a store takes one at a time. The files are those of "kovrano backup";
// files of other names in the folder, another store's among them, are never touched.

#include "store.h"

#include <QDateTime>
#include <QFileInfoList>
#include <QString>
#include <memory>

namespace kovrano {

// The store's short identity ("3f9c2a7e"), kept in its shared settings and made the first time
// it is asked for. False, with the reason, when the store cannot give it.
bool storeIdentity(Store &store, QString *identity, QString *error);

// "kovrano-3f9c2a7e-2026-12-13-093005.kovrano-backup" for a backup of that store taken at that
// local time.
QString automaticBackupName(const QString &identity, const QDateTime &when);

// The store's automatic backups in the folder, newest first by the time they were last written.
QFileInfoList automaticBackups(const QString &folder, const QString &identity);

// Deletes the store's oldest automatic backups beyond the number kept. False, with the reason,
// for one that could not be deleted (the others still are).
bool pruneAutomaticBackups(const QString &folder, const QString &identity, int keep,
                           QString *error);

// Held while this program takes the store's automatic backup: a lock file beside the SQLite
// files, or a session lock on the server. It goes when the object goes (or the program ends).
class BackupClaim
{
public:
    virtual ~BackupClaim() = default;
};

// The claim, or nothing: with error empty when another terminal holds it, else the reason.
std::unique_ptr<BackupClaim> claimAutomaticBackup(Store &store, QString *error);

struct AutomaticBackupRun
{
    enum Result { Taken, NotDue, Busy, Failed } result = NotDue;
    QString file;    // the backup taken
    QString message; // why it failed
};

// Takes a backup into the folder when the newest there is a day old or older (or there is none),
// then deletes the oldest beyond keep. Not due when another terminal holds the claim or took one
// meanwhile. `now` is the clock's.
AutomaticBackupRun takeAutomaticBackup(Store &store, const QString &folder, int keep,
                                       const QDateTime &now);

} // namespace kovrano
