#pragma once
// The store: where the five databases live and how to reach them. It creates missing databases
// with their tables, refuses files it does not recognise (never overwriting them), and hands out
// one connection per record source, as the screens' data controls each had their own.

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

    Connection connect(Database db) const;
    const Dialect &dialect() const { return *m_dialect; }
    QString folder() const { return m_folder; }
    QString location(Database db) const; // the file of a database

    // Checks that a folder can hold the store: it exists (or can be made) and is writable.
    static bool usableFolder(const QString &folder, QString *error);

private:
    Store(std::unique_ptr<Dialect> dialect, QString folder);
    bool openDatabase(Database db, QString *error);
    bool createSchema(QSqlDatabase &db, Database which, QString *error);
    bool checkSchema(QSqlDatabase &db, Database which, QString *error);
    bool ensureViews(QSqlDatabase &db, Database which, QString *error);

    std::unique_ptr<Dialect> m_dialect;
    QString m_folder;
};

} // namespace kovrano
