#include "dialect.h"

#include <QDate>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace kovrano {

QString Dialect::quote(const QString &identifier)
{
    QString q = identifier;
    q.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

QString Dialect::caseBlindEquals(const QString &column, const QString &placeholder) const
{
    return QStringLiteral("lower(%1) = lower(%2)").arg(quote(column), placeholder);
}

QVariant Dialect::toStore(ColumnType, const QVariant &value) const
{
    return value;
}
QVariant Dialect::fromStore(ColumnType type, const QVariant &value) const
{
    if (type == ColumnType::Date && !value.isNull() && value.metaType().id() != QMetaType::QDate)
        return QDate::fromString(value.toString().left(10), Qt::ISODate);
    return value;
}

QString SqliteDialect::columnType(ColumnType type) const
{
    switch (type) {
    case ColumnType::Integer:
        return QStringLiteral("INTEGER");
    case ColumnType::Decimal:
        return QStringLiteral("REAL");
    case ColumnType::Text:
        return QStringLiteral("TEXT");
    case ColumnType::Date:
        return QStringLiteral("DATE");
    }
    return QString();
}

QString SqliteDialect::keyColumnDefinition() const
{
    // AUTOINCREMENT: a key is never handed out twice, even after the last row is deleted.
    return quote(catalogue::keyColumn()) + QStringLiteral(" INTEGER PRIMARY KEY AUTOINCREMENT");
}

QString SqliteDialect::todayExpression() const
{
    return QStringLiteral("date('now','localtime')");
}

QVariant SqliteDialect::toStore(ColumnType type, const QVariant &value) const
{
    if (type == ColumnType::Date && value.metaType().id() == QMetaType::QDate)
        return value.toDate().toString(Qt::ISODate);
    return value;
}

bool SqliteDialect::prepareConnection(QSqlDatabase &db, QString *error) const
{
    QSqlQuery q(db);
    // Every commit reaches the disk before it returns: a settled bill is never lost.
    for (const char *pragma : {"PRAGMA synchronous=FULL", "PRAGMA foreign_keys=ON"}) {
        if (!q.exec(QString::fromLatin1(pragma))) {
            if (error)
                *error = q.lastError().text();
            return false;
        }
    }
    return true;
}

QString PostgresDialect::columnType(ColumnType type) const
{
    switch (type) {
    case ColumnType::Integer:
        return QStringLiteral("BIGINT");
    case ColumnType::Decimal:
        return QStringLiteral("DOUBLE PRECISION");
    case ColumnType::Text:
        return QStringLiteral("TEXT");
    case ColumnType::Date:
        return QStringLiteral("DATE");
    }
    return QString();
}

QString PostgresDialect::keyColumnDefinition() const
{
    return quote(catalogue::keyColumn()) +
           QStringLiteral(" BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY");
}

QString PostgresDialect::todayExpression() const
{
    return QStringLiteral("CURRENT_DATE");
}

bool PostgresDialect::prepareConnection(QSqlDatabase &, QString *) const
{
    return true;
}

} // namespace kovrano
