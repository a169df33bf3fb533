#pragma once
// One way to turn a failed store operation into a message the operator can act on: the store is
// busy with another program, a file cannot be written (naming the file to fix), a file is
// damaged, a table is missing, the disk is full, or the database cannot be reached at all; on a
// database server also a change that met another terminal's and is to be tried again, a right
// the user lacks, a server short of resources or shutting down, and values it refused.
// Every screen and every plain class over the store words its failures through this.

#include "catalogue.h"

#include <QSqlError>
#include <QString>
#include <functional>

class QSqlQuery;

namespace kovrano {

class Store;

enum class StoreFault {
    Busy,
    ReadOnly,
    Damaged,
    MissingTable,
    DiskFull,
    Unreachable,
    Other,
    // Only a database server reports these.
    TryAgain,      // met another terminal's change at the same moment, undone whole
    NotAllowed,    // the user lacks the right
    ServerShort,   // out of memory, connections or another resource
    ServerStopped, // the server shut down or ended the connection
    RefusedValue,  // a value the server does not take
};

// What kind of fault the driver's error is: by SQLite's result code on SQLite, by the SQLSTATE
// on the server (its class: 08 connection, 22 data, 23 integrity, 40 transaction rolled back,
// 42 syntax or rights, 53 resources, 57 operator intervention, XX internal).
StoreFault classifyStoreError(const QSqlError &error);

// The database's own words for the error (else the driver's), for a message: the client
// library's one-thing-a-line text joined into sentences of one paragraph, without a last full
// stop, so that the message can end the sentence.
QString storeErrorText(const QSqlError &error);

// The table the error says is missing ("no such table: Billl"), or an empty text.
QString missingTableOf(const QSqlError &error);

// The message for a failed operation on the database file `file`: `what` is the first sentence
// ("The bill could not be stored."), then what is wrong and what to do about it. The caller adds
// what it keeps ("What you typed is kept.").
QString storeFailureMessage(const QString &what, const QSqlError &error, const QString &file);

// Runs body in one write transaction on a connection of its own to a database of the store:
// committed when body returns true, rolled back when it returns false (its query's error says
// why) or when anything else fails. error then holds what, worded for the operator.
bool writeInTransaction(Store &store, Database db, const QString &what,
                        const std::function<bool(QSqlQuery &query)> &body, QString *error);

// The file to make writable when a database cannot be written: the folder, the file itself, or
// its -wal or -shm companion, whichever is not writable; the database file when all seem to be.
QString fileToMakeWritable(const QString &file);

} // namespace kovrano
