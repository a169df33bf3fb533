#pragma once
// Copies of a whole store of one moment as five SQLite files in a folder, one way for each
// kind of store, and the way back onto a server.

#include "store.h"

#include <QString>

namespace kovrano::snapshot {

// A data folder: a read snapshot of every database is taken first, then each is copied page by
// page with SQLite's online backup on the store's own connection, so the copies are of one
// moment while the program may be writing. Each copy passes its integrity check.
bool copyFolderStore(Store &store, const QString &folder, QString *why);

// A server: the five schemas read in one snapshot into a new SQLite store in folder.
bool copyServerStore(Store &server, const QString &folder, QString *why);

// Replaces every row of the server's five schemas with those of the SQLite store in folder, in
// one transaction that no bill is numbered during and no program starts in. Refused, with how
// many (*others > 0), while other programs hold the store.
bool copyFilesToServer(const QString &folder, Store &server, int *others, QString *why);

} // namespace kovrano::snapshot
