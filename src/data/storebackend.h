#pragma once
// Where a store's five databases live and how a connection reaches one of them: the SQLite
// backend keeps five files in a folder, the PostgreSQL backend five schemas of one server
// database. The store's shared schema code runs on the connections either hands out.

#include "catalogue.h"
#include "dialect.h"

#include <QSqlDatabase>
#include <QString>

namespace kovrano {

class Connection;
class Store;

// One object a database holds: its kind ("table", "index", "view", "trigger"...), its name, the
// table it belongs to, its statement where it is code that runs, and the role that owns it and
// whether that is this connection's own role (always so on SQLite).
struct StoredObject
{
    QString kind, name, table, definition, owner;
    bool ownRole = true;
};

class StoreBackend
{
public:
    virtual ~StoreBackend() = default;

    // What a start does before the databases are opened, under the store's gate: a cut-off
    // restore finished or undone, files made private. What was done goes into notices.
    virtual bool prepare(Store &, QStringList *, QString *) { return true; }
    // Creates what is missing and checks what exists, with the store's shared schema code.
    virtual bool open(Store &store, QString *error) = 0;
    // The databases that are not there.
    virtual QList<Database> absent() const { return {}; }
    // A connection to an existing database.
    virtual Connection connect(const Store &store, Database db, bool readOnly) const = 0;
    // Where a database is, for messages.
    virtual QString location(Database db) const = 0;
    virtual QString folder() const { return QString(); }
    // The whole store, for messages: its folder, or its database on the server.
    virtual QString place() const = 0;
    // A table's name on a connection that reaches every database of the store (on the server,
    // with its schema).
    virtual QString tableAnywhere(Database, const QString &table) const
    {
        return Dialect::quote(table);
    }
    // The tables (or views) of one database, by their plain names.
    virtual QStringList tables(QSqlDatabase &db, Database which, QSql::TableType type) const;
    // Everything one database holds.
    virtual bool objects(QSqlDatabase &db, Database which, QList<StoredObject> *out,
                         QSqlError *error) const = 0;
    // What this program's own statements make for one database: made aside where nothing is
    // kept, and listed as objects() lists a database.
    virtual bool madeObjects(Store &store, QSqlDatabase &db, Database which,
                             QList<StoredObject> *out, QString *error) const = 0;
    // Whether an object is the database engine's own, made by no statement.
    virtual bool enginesOwn(const StoredObject &) const { return false; }

    // A fresh, unique connection name.
    static QString connectionName(const QString &label);
};

// Five SQLite files in one folder: each is checked to be a whole SQLite file of ours before a
// byte is written to it, built aside and put in place whole when missing, and kept in
// write-ahead logging with full synchronous commits.
class SqliteBackend : public StoreBackend
{
public:
    explicit SqliteBackend(QString folder) : m_folder(std::move(folder)) {}
    bool prepare(Store &store, QStringList *notices, QString *error) override;
    bool open(Store &store, QString *error) override;
    QList<Database> absent() const override;
    Connection connect(const Store &store, Database db, bool readOnly) const override;
    QString location(Database db) const override;
    QString folder() const override { return m_folder; }
    QString place() const override;
    bool objects(QSqlDatabase &db, Database which, QList<StoredObject> *out,
                 QSqlError *error) const override;
    bool madeObjects(Store &store, QSqlDatabase &db, Database which, QList<StoredObject> *out,
                     QString *error) const override;
    bool enginesOwn(const StoredObject &object) const override;

    // A database's file name in the folder ("BillS.sqlite").
    static QString fileName(Database db);
    // The first 16 bytes of every SQLite file.
    static QByteArray fileHeader();
    // A database file and the files SQLite keeps beside it: journal, write-ahead log, shared
    // memory.
    static QStringList withCompanions(const QString &path);
    // Left in the folder while a new store's databases are made, so that a first start cut
    // off half way is finished by the next one rather than refused as a store missing files.
    static QString newStoreMarker();

private:
    Connection connectTo(const Store &store, const QString &path,
                         SqliteDialect::OpenMode mode) const;
    // Opens one database, making it where it is missing; *madeAnew tells whether it held no
    // tables (missing, or left empty by a first start that did not finish).
    bool openDatabase(Store &store, Database which, bool *madeAnew, QString *error);
    bool createDatabase(Store &store, Database which, QString *error);
    bool checkWhole(QSqlDatabase &db, Database which, bool *empty, QString *error);

    QString m_folder;
};

// One PostgreSQL database shared by several terminals: the five databases are the schemas
// login, employee, customer, tables and bills, made on first use. Every connection sets its
// search path to its schema, so that the statements are the same as on SQLite.
class PostgresBackend : public StoreBackend
{
public:
    struct Server
    {
        QString user, host, database;
        int port = 5432;
    };
    // postgresql://USER@HOST:PORT/DBNAME (USER and PORT may be left out). False, with the
    // reason, for anything else; a password in the name is refused, never repeated.
    static bool parse(const QString &url, Server *server, QString *error);

    explicit PostgresBackend(Server server) : m_server(std::move(server)) {}
    bool open(Store &store, QString *error) override;
    Connection connect(const Store &store, Database db, bool readOnly) const override;
    QString place() const override;
    QString location(Database db) const override;
    QStringList tables(QSqlDatabase &db, Database which, QSql::TableType type) const override;
    // The schema itself is among the objects, with its owner.
    bool objects(QSqlDatabase &db, Database which, QList<StoredObject> *out,
                 QSqlError *error) const override;
    // Made in this session's temporary schema, in a transaction rolled back.
    bool madeObjects(Store &store, QSqlDatabase &db, Database which, QList<StoredObject> *out,
                     QString *error) const override;

    QString tableAnywhere(Database db, const QString &table) const override;
    static QString schemaName(Database db);
    // "HOST:PORT", as messages name the server.
    QString serverLabel() const;

private:
    // The rights the program needs on a database's schema and tables; false, naming the first
    // one lacking, when the user has not got it.
    bool checkRights(QSqlDatabase &db, Database which, QString *error) const;
    Connection connectTo(const Store &store, const QString &schema, bool readOnly) const;
    // The objects of the schema that namespaceOid (an SQL expression) names.
    bool objectsIn(QSqlDatabase &db, const QString &namespaceOid, const QVariantList &binds,
                   QList<StoredObject> *out, QSqlError *error) const;
    QString connectFailure(const QSqlError &error) const;

    Server m_server;
};

} // namespace kovrano
