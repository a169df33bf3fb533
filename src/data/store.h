#pragma once
// The store: where the five databases live and how to reach them. It creates missing databases
// with their tables, checks that existing ones are whole and ours, upgrades older schemas,
// refuses databases it does not recognise (never overwriting them), and hands out one
// connection per record source, as the screens' data controls each had their own.
//
// Where the databases live is the backend's business: five SQLite files in one folder, or five
// schemas of one PostgreSQL database that several terminals share.

#include "catalogue.h"
#include "dialect.h"

#include <QSqlDatabase>
#include <QString>
#include <memory>

class QSqlQuery;

namespace kovrano {

// One open connection to one database; closes and forgets itself when destroyed.
class Connection
{
public:
    Connection() = default;
    Connection(const QString &name, QString error);
    Connection(Connection &&other) noexcept;
    Connection &operator=(Connection &&other) noexcept;
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;
    ~Connection();

    bool isOpen() const;
    QSqlDatabase database() const;
    QString errorText() const { return m_error; }

private:
    void release();
    QString m_name;
    QString m_error;
};

class StoreBackend;
class StoreHold;

// What a start does about a data folder that holds some of the five databases but not all.
enum class MissingDatabases {
    Refuse, // the store is refused, naming the missing files (the usual start)
    Make,   // the missing ones are made empty (the operator's deliberate choice)
    Leave,  // the store opens without them (a restore, which brings all five)
};

class Store
{
public:
    ~Store();
    // The embedded store: five SQLite files in one folder.
    static std::unique_ptr<Store> sqlite(const QString &folder);
    // Five schemas of one PostgreSQL database, named postgresql://USER@HOST:PORT/DBNAME. The
    // password comes from PGPASSWORD or the password file, never from the name: a name with a
    // password, or one of another form, gives nothing and the reason in error.
    static std::unique_ptr<Store> postgresql(const QString &url, QString *error);
    // Whether a text names a database server rather than a folder.
    static bool isServerUrl(const QString &text);
    // Another store object over the same databases, not opened yet: for work on another thread,
    // which must not share this one's connections or its busy wait.
    std::unique_ptr<Store> twin() const;

    // Starts the store: finishes or undoes a restore that was cut off, creates a new store
    // where there is none, checks what exists, and holds the store open (see StoreHold) for
    // the life of this object. On failure, error names the file and what is wrong with it.
    bool open(QString *error);
    // What the last open() did that the operator should be told (a cut-off restore finished,
    // leftovers removed...), one message each.
    QStringList notices() const { return m_notices; }
    void setMissingDatabases(MissingDatabases what) { m_missing = what; }
    MissingDatabases missingDatabases() const { return m_missing; }
    // The databases that are not there (files missing from the data folder).
    QList<Database> absentDatabases() const;

    // For a restore that holds the store alone: the databases checked and opened again, with
    // none of a start's recovery.
    bool openDatabases(QString *error);
    // This program's hold on the store; made by the first open().
    StoreHold *hold() const { return m_hold.get(); }

    // A connection to an existing database; a database that has gone is not made anew.
    Connection connect(Database db) const;
    const Dialect &dialect() const { return *m_dialect; }

    // How long statements wait for another program's lock, and who is told that they wait.
    // Applies to every connection, those already open included.
    const BusyWait &busyWait() const { return m_wait; }
    void setBusyWait(const BusyWait &wait) { m_wait = wait; }
    // Connections opened from now on only read, as on a file the operator may not write.
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
    QString folder() const; // the SQLite folder; empty on a server
    // The whole store, for messages: its folder, or its database on the server.
    QString place() const;
    bool onServer() const;
    // A table's name on a connection that reaches every database of the store: on the server
    // one connection reaches all five schemas, so the name carries its schema.
    QString tableAnywhere(Database db, const QString &table) const;
    // Where a database is, for messages: its file, or its schema on the server.
    QString location(Database db) const;

    // Checks that a folder can hold the store: it exists (or can be made) and is writable.
    static bool usableFolder(const QString &folder, QString *error);

    // What the backends share, on a connection to one database: its tables, meta table and
    // indexes made in the caller's transaction; the schema checked and upgraded; the view of
    // today's total.
    bool createTables(QSqlDatabase &db, Database which, QString *error);
    bool checkSchema(QSqlDatabase &db, Database which, QString *error);
    bool ensureViews(QSqlDatabase &db, Database which, QString *error);

private:
    Store(std::unique_ptr<Dialect> dialect, std::unique_ptr<StoreBackend> backend);
    bool upgradeSchema(QSqlDatabase &db, Database which, int from, QString *error);
    bool createIndexes(QSqlDatabase &db, Database which, QString *error);
    bool createViews(QSqlDatabase &db, Database which, QString *error);
    // Refuses a database holding anything this program's statements do not make for it, or
    // anything of another role's, naming each.
    bool checkOwnObjects(QSqlDatabase &db, Database which, QString *error);
    bool createTable(QSqlQuery &q, const TableDef &table) const;

    std::unique_ptr<Dialect> m_dialect;
    std::unique_ptr<StoreBackend> m_backend;
    std::unique_ptr<StoreHold> m_hold;
    QStringList m_notices;
    MissingDatabases m_missing = MissingDatabases::Refuse;
    BusyWait m_wait;
    bool m_readOnly = false;
    QString m_url; // the server's address; empty for files
};

} // namespace kovrano
