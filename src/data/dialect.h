#pragma once
// What differs between the stores the program runs on: column types, the hidden key, today's
// date inside a view, case-blind comparison and per-connection set-up. One object per driver,
// chosen once when the store is opened.

#include "catalogue.h"

#include <QVariant>
#include <functional>

class QSqlDatabase;
struct sqlite3;
class QSqlError;

namespace kovrano {

// How long a statement waits for a lock another program holds before it gives up, and who is
// told, once per wait, that the program is waiting (the screens show the wait cursor).
struct BusyWait
{
    int milliseconds = 5000;
    std::function<void()> waiting;
};

class Dialect
{
public:
    virtual ~Dialect() = default;

    virtual QString driver() const = 0;
    virtual QString columnType(ColumnType type) const = 0;
    virtual QString keyColumnDefinition() const = 0;
    // An SQL expression for today's date, for the view of today's total.
    virtual QString todayExpression() const = 0;
    // Values as the driver stores and returns them.
    virtual QVariant toStore(ColumnType type, const QVariant &value) const;
    virtual QVariant fromStore(ColumnType type, const QVariant &value) const;
    // The driver's options for a new connection, and what runs on it before it is used. The
    // wait must outlive the connection.
    virtual QString connectOptions() const { return QString(); }
    virtual bool prepareConnection(QSqlDatabase &db, const BusyWait &wait,
                                   QSqlError *error) const = 0;

    // A quoted identifier; names with blanks ("Cust Name") are real names.
    static QString quote(const QString &identifier);
    // "column equals the bound value, letter case ignored" for every letter, not only the
    // unaccented Latin ones.
    virtual QString caseBlindEquals(const QString &column, const QString &placeholder) const = 0;

    // One statement on the settings table (Name unique), binding the name and then the value:
    // adding the setting only where it is missing, or setting it whether it is there or not.
    virtual QString addSettingIfMissing() const;
    virtual QString setSetting() const;

    // Begins the transaction in which the next bill number is read and its row added, holding
    // what keeps every other terminal out of that step until commit or rollback.
    virtual bool beginNumbering(QSqlDatabase &db, QSqlError *error) const = 0;
    // Begins a transaction that keeps out every other terminal beginning one with the same key
    // until commit or rollback: a value is looked for and added in it, and no two terminals
    // can both find it free.
    virtual bool beginGuarded(QSqlDatabase &db, qint64 key, QSqlError *error) const = 0;
    // An expression for a column's value with letter case folded as caseBlindEquals folds it:
    // two values are equal letter case ignored when their folded forms are equal.
    virtual QString caseFolded(const QString &column) const = 0;

    // Whether one statement can write to several tables (data-modifying WITH): a bill's details
    // and item lines then go to the server in one round trip.
    virtual bool chainsWrites() const { return false; }

    // Rows copied in with their own keys (a restore): what the INSERT says between its columns
    // and VALUES so that the keys given are kept, and what then makes new rows follow them.
    virtual QString keepingKeys() const { return QString(); }
    virtual bool keysFollowRows(QSqlDatabase &db, const QString &table, QSqlError *error) const;
};

class SqliteDialect : public Dialect
{
public:
    QString driver() const override { return QStringLiteral("QSQLITE"); }
    QString columnType(ColumnType type) const override;
    QString keyColumnDefinition() const override;
    QString todayExpression() const override;
    QVariant toStore(ColumnType type, const QVariant &value) const override;
    // The file is named as a URI so that a database that has gone is not made anew, empty.
    QString connectOptions() const override { return QStringLiteral("QSQLITE_OPEN_URI"); }
    // Full synchronous commits, the busy wait, and the case-folding function.
    bool prepareConnection(QSqlDatabase &db, const BusyWait &wait, QSqlError *error) const override;
    // An immediate transaction: the write lock is taken before the last number is read.
    bool beginNumbering(QSqlDatabase &db, QSqlError *error) const override;
    // An immediate transaction too: the file's one write lock keeps out every key.
    bool beginGuarded(QSqlDatabase &db, qint64 key, QSqlError *error) const override;
    QString caseFolded(const QString &column) const override;
    // Both sides folded by the function registered on every connection.
    QString caseBlindEquals(const QString &column, const QString &placeholder) const override;
    // The name by which a connection refers to the file: open an existing file only, or create
    // it, or only read it.
    enum class OpenMode { Existing, Create, ReadOnly };
    static QString databaseUri(const QString &file, OpenMode mode);
    // The SQLite connection under a Qt one; null for another driver's.
    static sqlite3 *handle(const QSqlDatabase &db);
};

class PostgresDialect : public Dialect
{
public:
    QString driver() const override { return QStringLiteral("QPSQL"); }
    QString columnType(ColumnType type) const override;
    QString keyColumnDefinition() const override;
    QString todayExpression() const override;
    bool prepareConnection(QSqlDatabase &db, const BusyWait &wait, QSqlError *error) const override;
    // A transaction holding an advisory lock of the bills' own until it ends.
    bool beginNumbering(QSqlDatabase &db, QSqlError *error) const override;
    // A transaction holding the advisory lock with that key until it ends.
    bool beginGuarded(QSqlDatabase &db, qint64 key, QSqlError *error) const override;
    QString caseFolded(const QString &column) const override;
    // Begins a read-committed transaction holding the advisory lock with this key until it ends;
    // every terminal asking for the same key waits, and reads after the lock see what the one
    // before committed.
    static bool lockedTransaction(QSqlDatabase &db, qint64 key, QSqlError *error);
    // Folded through the Unicode collation, whatever collation the database has.
    QString caseBlindEquals(const QString &column, const QString &placeholder) const override;
    bool chainsWrites() const override { return true; }
    // The key column numbers rows itself unless told otherwise, and its sequence is set on.
    QString keepingKeys() const override { return QStringLiteral(" OVERRIDING SYSTEM VALUE"); }
    bool keysFollowRows(QSqlDatabase &db, const QString &table, QSqlError *error) const override;
};

} // namespace kovrano
