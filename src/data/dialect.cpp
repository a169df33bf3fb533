#include "dialect.h"

#include <algorithm>

#include <QDate>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

#include <sqlite3.h>

namespace kovrano {

QString Dialect::quote(const QString &identifier)
{
    QString q = identifier;
    q.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

namespace {

// The name of the case-folding function on every SQLite connection.
const char kFold[] = "kovrano_fold";

// kovrano_fold(text): the text with every letter's case folded (Unicode), NULL for NULL.
void foldCase(sqlite3_context *context, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const auto *text = static_cast<const char16_t *>(sqlite3_value_text16(argv[0]));
    const int bytes = sqlite3_value_bytes16(argv[0]);
    const QString folded = QString::fromUtf16(text, bytes / 2).toCaseFolded();
    sqlite3_result_text16(context, folded.utf16(), int(folded.size() * 2), SQLITE_TRANSIENT);
}

// Waits in short steps for another program's lock, telling the program once that it waits.
int waitWhileBusy(void *context, int attempts)
{
    const auto *wait = static_cast<const BusyWait *>(context);
    constexpr int step = 20; // milliseconds
    if (attempts == 0 && wait->waiting)
        wait->waiting();
    if (attempts * step >= wait->milliseconds)
        return 0;
    sqlite3_sleep(step);
    return 1;
}

} // namespace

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

QString Dialect::addSettingIfMissing() const
{
    return QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (?, ?) ON CONFLICT (%2) DO NOTHING")
        .arg(quote(QStringLiteral("Settings")), quote(QStringLiteral("Name")),
             quote(QStringLiteral("Value")));
}

QString Dialect::setSetting() const
{
    return QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (?, ?) ON CONFLICT (%2) DO UPDATE SET "
                          "%3 = excluded.%3")
        .arg(quote(QStringLiteral("Settings")), quote(QStringLiteral("Name")),
             quote(QStringLiteral("Value")));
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

QString SqliteDialect::databaseUri(const QString &file, OpenMode mode)
{
    const char *modes[] = {"rw", "rwc", "ro"};
    return QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded) + QStringLiteral("?mode=") +
           QLatin1String(modes[int(mode)]);
}

QString SqliteDialect::caseBlindEquals(const QString &column, const QString &placeholder) const
{
    return QStringLiteral("%1(%2) = %1(%3)").arg(QLatin1String(kFold), quote(column), placeholder);
}

bool SqliteDialect::prepareConnection(QSqlDatabase &db, const BusyWait &wait,
                                      QSqlError *error) const
{
    sqlite3 *handle = SqliteDialect::handle(db);
    if (!handle) {
        if (error)
            *error = QSqlError(
                QString(), QStringLiteral("the SQLite driver gives no access to its connection"),
                QSqlError::ConnectionError);
        return false;
    }
    sqlite3_busy_handler(handle, waitWhileBusy, const_cast<BusyWait *>(&wait));
    if (sqlite3_create_function_v2(handle, kFold, 1,
                                   SQLITE_UTF16 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                                   foldCase, nullptr, nullptr, nullptr) != SQLITE_OK) {
        if (error)
            *error =
                QSqlError(QString(), QString::fromUtf8(sqlite3_errmsg(handle)),
                          QSqlError::ConnectionError, QString::number(sqlite3_errcode(handle)));
        return false;
    }
    QSqlQuery q(db);
    // Every commit reaches the disk before it returns: a settled bill is never lost.
    for (const char *pragma : {"PRAGMA synchronous=FULL", "PRAGMA foreign_keys=ON"}) {
        if (!q.exec(QString::fromLatin1(pragma))) {
            if (error)
                *error = q.lastError();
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

bool PostgresDialect::prepareConnection(QSqlDatabase &db, const BusyWait &wait,
                                        QSqlError *error) const
{
    // A statement waits for another terminal's lock as long as on SQLite, then fails as busy.
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SET lock_timeout = %1").arg(wait.milliseconds))) {
        if (error)
            *error = q.lastError();
        return false;
    }
    return true;
}

QString PostgresDialect::caseBlindEquals(const QString &column, const QString &placeholder) const
{
    // Through upper case and back under the Unicode collation, whatever the database's own:
    // every letter folds, final sigma and sharp s included.
    return QStringLiteral("lower(upper(%1 COLLATE \"und-x-icu\")) = "
                          "lower(upper(CAST(%2 AS TEXT) COLLATE \"und-x-icu\"))")
        .arg(quote(column), placeholder);
}

QString SqliteDialect::caseFolded(const QString &column) const
{
    return QStringLiteral("%1(%2)").arg(QLatin1String(kFold), quote(column));
}

QString PostgresDialect::caseFolded(const QString &column) const
{
    return QStringLiteral("lower(upper(%1 COLLATE \"und-x-icu\"))").arg(quote(column));
}

bool SqliteDialect::beginGuarded(QSqlDatabase &db, qint64, QSqlError *error) const
{
    return beginNumbering(db, error);
}

bool PostgresDialect::beginGuarded(QSqlDatabase &db, qint64 key, QSqlError *error) const
{
    return lockedTransaction(db, key, error);
}

bool SqliteDialect::beginNumbering(QSqlDatabase &db, QSqlError *error) const
{
    // The driver's commit and rollback end this transaction as any other.
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
        *error = q.lastError();
        return false;
    }
    return true;
}

namespace {
// Waits for the advisory lock with this key, held until the transaction ends.
bool advisoryLock(QSqlDatabase &db, qint64 key, QSqlError *error)
{
    QSqlQuery q(db);
    if (!q.prepare(QStringLiteral("SELECT pg_advisory_xact_lock(?)"))) {
        *error = q.lastError();
        return false;
    }
    q.addBindValue(key);
    if (!q.exec()) {
        *error = q.lastError();
        return false;
    }
    return true;
}
} // namespace

bool PostgresDialect::lockedTransaction(QSqlDatabase &db, qint64 key, QSqlError *error)
{
    QSqlQuery q(db);
    // Read committed whatever the server's default: every statement after the lock sees what the
    // terminal that held it before committed. Under repeatable read the transaction's one
    // snapshot would be taken by the lock's own statement, before the lock is granted. The
    // driver's commit and rollback end this transaction as any other.
    if (!q.exec(QStringLiteral("BEGIN ISOLATION LEVEL READ COMMITTED"))) {
        *error = q.lastError();
        return false;
    }
    if (!advisoryLock(db, key, error)) {
        db.rollback();
        return false;
    }
    return true;
}

bool PostgresDialect::beginNumbering(QSqlDatabase &db, QSqlError *error) const
{
    // The same key on every terminal: "kovrano bills".
    constexpr qint64 kBillNumbering = 0x6b6f7662696c6c;
    return lockedTransaction(db, kBillNumbering, error);
}

bool SqliteDialect::beginOrderChange(QSqlDatabase &db, const QList<qint64> &,
                                     QSqlError *error) const
{
    return beginNumbering(db, error);
}

bool PostgresDialect::beginOrderChange(QSqlDatabase &db, const QList<qint64> &tables,
                                       QSqlError *error) const
{
    QSqlQuery q(db);
    // Read committed, as for the bill numbers: what is read after the locks is what the terminal
    // that held them before committed.
    if (!q.exec(QStringLiteral("BEGIN ISOLATION LEVEL READ COMMITTED"))) {
        *error = q.lastError();
        return false;
    }
    if (!lockOrderTables(db, tables, error)) {
        db.rollback();
        return false;
    }
    return true;
}

bool PostgresDialect::lockOrderTables(QSqlDatabase &db, const QList<qint64> &tables,
                                      QSqlError *error) const
{
    // "kov" in the high bytes, the table number in the low ones: one lock per table, never the
    // bills' own; taken in rising order so that two terminals never wait for each other.
    constexpr qint64 kOrders = qint64(0x6b6f76) << 40;
    QList<qint64> sorted = tables;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    for (qint64 table : sorted)
        if (!advisoryLock(db, kOrders | (table & ((qint64(1) << 40) - 1)), error))
            return false;
    return true;
}

bool PostgresDialect::lockTicketNumbers(QSqlDatabase &db, QSqlError *error) const
{
    constexpr qint64 kTickets = 0x6b6f766b6f74; // "kovkot"
    return advisoryLock(db, kTickets, error);
}

bool Dialect::keysFollowRows(QSqlDatabase &, const QString &, QSqlError *) const
{
    // A row key is one more than the largest there is.
    return true;
}

bool PostgresDialect::keysFollowRows(QSqlDatabase &db, const QString &table, QSqlError *error) const
{
    QSqlQuery q(db);
    const QString key = catalogue::keyColumn();
    if (!q.exec(QStringLiteral("SELECT setval(pg_get_serial_sequence('%1', '%2'), "
                               "COALESCE(MAX(%3), 1), MAX(%3) IS NOT NULL) FROM %1")
                    .arg(table, key, quote(key)))) {
        *error = q.lastError();
        return false;
    }
    return true;
}

sqlite3 *SqliteDialect::handle(const QSqlDatabase &db)
{
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(handle.data());
}

} // namespace kovrano
