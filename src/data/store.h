#pragma once
// The store: where the five databases live and how to reach them. It creates missing databases
// with their tables (a database is built aside and put in place whole, so that an interrupted
// first start leaves nothing or a complete file), checks that existing files are whole and ours,
// upgrades older schemas, refuses files it does not recognise (never overwriting them), and hands
// out one connection per record source, as the screens' data controls each had their own.

#include "catalogue.h"
#include "dialect.h"

#include <QSqlDatabase>
#include <QString>
#include <memory>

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

class Store
{
public:
    // The embedded store: five SQLite files in one folder.
    static std::unique_ptr<Store> sqlite(const QString &folder);

    // Creates what is missing and checks what exists. On failure, error names the file and
    // what is wrong with it.
    bool open(QString *error);

    // A connection to an existing database; a database that has gone is not made anew.
    Connection connect(Database db) const;
    const Dialect &dialect() const { return *m_dialect; }

    // How long statements wait for another program's lock, and who is told that they wait.
    // Applies to every connection, those already open included.
    const BusyWait &busyWait() const { return m_wait; }
    void setBusyWait(const BusyWait &wait) { m_wait = wait; }
    // Connections opened from now on only read, as on a file the operator may not write.
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
    QString folder() const { return m_folder; }
    QString location(Database db) const; // the file of a database

    // Checks that a folder can hold the store: it exists (or can be made) and is writable.
    static bool usableFolder(const QString &folder, QString *error);

private:
    Store(std::unique_ptr<Dialect> dialect, QString folder);
    Connection connectTo(const QString &path, int mode) const;
    bool openDatabase(Database db, QString *error);
    bool createDatabase(Database which, QString *error);
    bool checkWhole(QSqlDatabase &db, Database which, bool *empty, QString *error);
    bool createSchema(QSqlDatabase &db, Database which, QString *error);
    bool checkSchema(QSqlDatabase &db, Database which, QString *error);
    bool upgradeSchema(QSqlDatabase &db, Database which, int from, QString *error);
    bool createIndexes(QSqlDatabase &db, Database which, QString *error);
    bool ensureViews(QSqlDatabase &db, Database which, QString *error);

    std::unique_ptr<Dialect> m_dialect;
    QString m_folder;
    BusyWait m_wait;
    bool m_readOnly = false;
};

} // namespace kovrano
