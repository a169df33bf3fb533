#pragma once
// Keeping a copy of the store: one backup file holding all five databases, taken while the
// program may be running and writing, and putting such a file back.
//
// A backup is one moment of the whole store: a read snapshot of every database is taken first,
// then each is copied page by page with SQLite's online backup on the driver's own connection.
// On a server, the five schemas are read in one snapshot into five new SQLite files. The file is
// itself an SQLite database holding the five copies with their checksums, so it can be checked
// before anything is restored from it, and it restores into either kind of store.
//
// A restore checks the file (its form, its schema version, each copy's checksum and integrity),
// is refused while another program has the store open, and refuses a store that holds rows
// unless told to replace them. The copies are written to new files beside the store and opened
// as a store of their own; only then are they swapped in (see RestoreSwap), recoverably at any
// moment. On a server, their rows replace the server's in one transaction.
//
// The pieces: BackupFile (the file's form), snapshot:: (the copies of each kind of store),
// RestoreSwap (the swap and its journal), StoreHold (who has the store open).

#include "copyprogress.h"
#include "store.h"

#include <QString>

namespace kovrano {

enum class StoreCopyResult { Done, Refused, Failed };

// Writes a backup of the store to file. Any existing name is refused, a link included; the
// file is private to its owner.
StoreCopyResult backupStore(Store &store, const QString &file, QString *message,
                            const CopyProgress &progress = {});

// Removes what backups of this program that were cut off (a kill, a power cut) left, wherever
// they were writing, and says so in notices; a backup that still runs is left alone. A backup
// does the same in the folder it writes to.
void removeUnfinishedBackups(QStringList *notices);
// Where the running backups' notes are kept (a folder of the user's data by default): for tests.
void setUnfinishedBackupNotes(const QString &folder);

// Replaces the store's databases with those of a backup file. A store holding rows is replaced
// only with replaceRows; one that another program has open, never.
StoreCopyResult restoreStore(Store &store, const QString &file, bool replaceRows, QString *message,
                             const CopyProgress &progress = {});

// How many rows the store's tables hold, all tables together (the shared settings not counted).
bool countStoreRows(Store &store, qint64 *rows, QString *error);

} // namespace kovrano
