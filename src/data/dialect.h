#pragma once
// What differs between the stores the program runs on: column types, the hidden key, today's
// date inside a view, case-blind comparison and per-connection set-up. One object per driver,
// chosen once when the store is opened.

#include "catalogue.h"

#include <QVariant>

class QSqlDatabase;

namespace kovrano {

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
    // The driver's options for a new connection, and what runs on it before it is used.
    virtual QString connectOptions() const { return QString(); }
    virtual bool prepareConnection(QSqlDatabase &db, QString *error) const = 0;

    // A quoted identifier; names with blanks ("Cust Name") are real names.
    static QString quote(const QString &identifier);
    // "column equals the bound value, letter case ignored".
    QString caseBlindEquals(const QString &column, const QString &placeholder) const;
};

class SqliteDialect : public Dialect
{
public:
    QString driver() const override { return QStringLiteral("QSQLITE"); }
    QString columnType(ColumnType type) const override;
    QString keyColumnDefinition() const override;
    QString todayExpression() const override;
    QVariant toStore(ColumnType type, const QVariant &value) const override;
    // A writer waits for another terminal's write rather than failing at once.
    QString connectOptions() const override { return QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"); }
    bool prepareConnection(QSqlDatabase &db, QString *error) const override;
};

class PostgresDialect : public Dialect
{
public:
    QString driver() const override { return QStringLiteral("QPSQL"); }
    QString columnType(ColumnType type) const override;
    QString keyColumnDefinition() const override;
    QString todayExpression() const override;
    bool prepareConnection(QSqlDatabase &db, QString *error) const override;
};

} // namespace kovrano
