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
// A restore checks the file (its form, its schema version, each copy's checksum and integrity)
// and refuses a store that holds rows unless told to replace them. The copies are written to new
// files beside the store and opened as a store of their own; only then are they swapped in, and
// a failure during the swap puts the old files back. On a server, their rows replace the
// server's in one transaction.

#include "store.h"

#include <QString>

namespace kovrano {

enum class StoreCopyResult { Done, Refused, Failed };

// Writes a backup of the store to file, which must not exist yet.
StoreCopyResult backupStore(Store &store, const QString &file, QString *message);

// Replaces the store's databases with those of a backup file. A store holding rows is replaced
// only with replaceRows.
StoreCopyResult restoreStore(Store &store, const QString &file, bool replaceRows, QString *message);

// How many rows the store's tables hold, all tables together (the shared settings not counted).
bool countStoreRows(Store &store, qint64 *rows, QString *error);

} // namespace kovrano
