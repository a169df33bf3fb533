#include "store.h"

#include <QAtomicInt>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryFile>

#include "storefailure.h"

#include <cstdio>
#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace kovrano {

namespace {
QAtomicInt connectionCounter;

const QString kMetaTable = QStringLiteral("_meta");
const QString kTodayView = QStringLiteral("Current Date");

QString fileLabel(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

QString damagedMessage(const QString &path)
{
    return QStringLiteral("The database file \"%1\" is damaged. It has been left as it is; "
                          "restore it from a backup.")
        .arg(fileLabel(path));
}
} // namespace

// --- Connection -------------------------------------------------------------------------

Connection::Connection(const QString &name, QString error) : m_name(name), m_error(std::move(error))
{
}

Connection::Connection(Connection &&other) noexcept
    : m_name(std::exchange(other.m_name, QString())), m_error(std::move(other.m_error))
{
}

Connection &Connection::operator=(Connection &&other) noexcept
{
    if (this != &other) {
        release();
        m_name = std::exchange(other.m_name, QString());
        m_error = std::move(other.m_error);
    }
    return *this;
}

Connection::~Connection()
{
    release();
}

void Connection::release()
{
    if (m_name.isEmpty())
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        if (db.isValid())
            db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
    m_name.clear();
}

bool Connection::isOpen() const
{
    return !m_name.isEmpty() && m_error.isEmpty() && QSqlDatabase::database(m_name, false).isOpen();
}

QSqlDatabase Connection::database() const
{
    return QSqlDatabase::database(m_name, false);
}

// --- Store ------------------------------------------------------------------------------

Store::Store(std::unique_ptr<Dialect> dialect, QString folder)
    : m_dialect(std::move(dialect)), m_folder(std::move(folder))
{
}

std::unique_ptr<Store> Store::sqlite(const QString &folder)
{
    return std::unique_ptr<Store>(new Store(std::make_unique<SqliteDialect>(), folder));
}

QString Store::location(Database db) const
{
    return QDir(m_folder).filePath(catalogue::databaseName(db) + QStringLiteral(".sqlite"));
}

bool Store::usableFolder(const QString &folder, QString *error)
{
    if (folder.isEmpty()) {
        *error = QStringLiteral("No data folder is set.");
        return false;
    }
    QFileInfo info(folder);
    if (info.exists() && !info.isDir()) {
        *error = QStringLiteral("The data folder \"%1\" is a file, not a folder.")
                     .arg(fileLabel(folder));
        return false;
    }
    if (!QDir().mkpath(folder)) {
        *error = QStringLiteral("The data folder \"%1\" cannot be created.").arg(fileLabel(folder));
        return false;
    }
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".kovrano-write-test-XXXXXX")));
    if (!probe.open()) {
        *error =
            QStringLiteral("The data folder \"%1\" cannot be written to.").arg(fileLabel(folder));
        return false;
    }
    return true;
}

bool Store::open(QString *error)
{
    for (Database db : catalogue::databases())
        if (!openDatabase(db, error))
            return false;
    return true;
}

Connection Store::connect(Database which) const
{
    using Mode = SqliteDialect::OpenMode;
    return connectTo(location(which), int(m_readOnly ? Mode::ReadOnly : Mode::Existing));
}

Connection Store::connectTo(const QString &path, int mode) const
{
    const QString name = QStringLiteral("kovrano-%1-%2")
                             .arg(QFileInfo(path).completeBaseName())
                             .arg(connectionCounter.fetchAndAddRelaxed(1));
    QSqlDatabase db = QSqlDatabase::addDatabase(m_dialect->driver(), name);
    db.setDatabaseName(SqliteDialect::databaseUri(path, SqliteDialect::OpenMode(mode)));
    db.setConnectOptions(m_dialect->connectOptions());
    QString error;
    QSqlError why;
    if (!db.open()) {
        // The message names the file and says why it cannot be opened.
        error = storeFailureMessage(QString(), db.lastError(), path);
    } else if (!m_dialect->prepareConnection(db, m_wait, &why)) {
        error = classifyStoreError(why) == StoreFault::Damaged
                    ? damagedMessage(path)
                    : storeFailureMessage(QString(), why, path);
    }
    return Connection(name, error);
}

namespace {

// A database being built aside, before it is put in place.
QString buildingPath(const QString &path)
{
    return path + QStringLiteral(".new");
}

void removeWithCompanions(const QString &path, bool includingMain)
{
    if (includingMain)
        QFile::remove(path);
    for (const char *suffix : {"-journal", "-wal", "-shm"})
        QFile::remove(path + QLatin1String(suffix));
}

// Puts the built file in place in one step and makes the step itself durable.
bool putInPlace(const QString &from, const QString &to)
{
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        return false;
#ifdef Q_OS_UNIX
    const int folder =
        ::open(QFile::encodeName(QFileInfo(to).absolutePath()).constData(), O_RDONLY | O_DIRECTORY);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
#endif
    return true;
}

} // namespace

bool Store::openDatabase(Database which, QString *error)
{
    const QString path = location(which);
    // What an interrupted first start left while building a database aside is of no use.
    removeWithCompanions(buildingPath(path), true);
    const QFileInfo info(path);
    const bool hasLog = QFileInfo(path + QStringLiteral("-wal")).size() > 0;
    if (!info.exists() || (info.size() == 0 && !hasLog)) {
        if (info.exists() && !info.isFile()) {
            *error = QStringLiteral("\"%1\" is not a database file. It has been left as it is; "
                                    "move it away or choose another data folder.")
                         .arg(fileLabel(path));
            return false;
        }
        return createDatabase(which, error);
    }
    if (info.size() > 0) {
        // Only a real database file is opened; anything else is left untouched.
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            *error =
                QStringLiteral("The database file \"%1\" cannot be read.").arg(fileLabel(path));
            return false;
        }
        if (file.read(16) != QByteArray("SQLite format 3\0", 16)) {
            *error = QStringLiteral("The file \"%1\" is not a Kovrano database. It has been left "
                                    "as it is; move it away or choose another data folder.")
                         .arg(fileLabel(path));
            return false;
        }
    }
    Connection conn = connectTo(path, int(SqliteDialect::OpenMode::Existing));
    if (!conn.isOpen()) {
        *error = conn.errorText();
        return false;
    }
    QSqlDatabase db = conn.database();
    bool empty = false;
    if (!checkWhole(db, which, &empty, error))
        return false;
    // A file with no table at all was left by a first start that did not finish: it is given
    // its tables. Anything else is checked before a byte is written to it.
    if (empty ? !createSchema(db, which, error) : !checkSchema(db, which, error))
        return false;
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("PRAGMA journal_mode=WAL"))) {
        *error = storeFailureMessage(
            QStringLiteral("The database \"%1\" cannot be used.").arg(fileLabel(path)),
            q.lastError(), path);
        return false;
    }
    q.finish();
    return ensureViews(db, which, error);
}

bool Store::createDatabase(Database which, QString *error)
{
    const QString path = location(which);
    const QString building = buildingPath(path);
    // Companions of a file that is not there belong to no database.
    removeWithCompanions(path, false);
    {
        Connection conn = connectTo(building, int(SqliteDialect::OpenMode::Create));
        if (!conn.isOpen()) {
            *error = conn.errorText();
            return false;
        }
        QSqlDatabase db = conn.database();
        if (!createSchema(db, which, error))
            return false;
        // Write-ahead logging is switched on only once the tables are committed.
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("PRAGMA journal_mode=WAL"))) {
            *error = storeFailureMessage(
                QStringLiteral("The database \"%1\" could not be created.").arg(fileLabel(path)),
                q.lastError(), path);
            return false;
        }
    }
    if (!putInPlace(building, path)) {
        *error = QStringLiteral("The database \"%1\" could not be created: the new file could "
                                "not be put in place.")
                     .arg(fileLabel(path));
        removeWithCompanions(building, true);
        return false;
    }
    return true;
}

bool Store::checkWhole(QSqlDatabase &db, Database which, bool *empty, QString *error)
{
    const QString path = location(which);
    QSqlQuery q(db);
    // A quick check reads every page once: damaged pages are found here, not by a screen later.
    if (!q.exec(QStringLiteral("PRAGMA quick_check"))) {
        *error =
            classifyStoreError(q.lastError()) == StoreFault::Damaged
                ? damagedMessage(path)
                : storeFailureMessage(
                      QStringLiteral("The database \"%1\" cannot be checked.").arg(fileLabel(path)),
                      q.lastError(), path);
        return false;
    }
    if (!q.next() || q.value(0).toString() != QLatin1String("ok")) {
        *error = damagedMessage(path);
        return false;
    }
    q.finish();
    if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM sqlite_master")) || !q.next()) {
        *error =
            classifyStoreError(q.lastError()) == StoreFault::Damaged
                ? damagedMessage(path)
                : storeFailureMessage(
                      QStringLiteral("The database \"%1\" cannot be read.").arg(fileLabel(path)),
                      q.lastError(), path);
        return false;
    }
    *empty = q.value(0).toInt() == 0;
    return true;
}

bool Store::createSchema(QSqlDatabase &db, Database which, QString *error)
{
    const QString path = location(which);
    auto fail = [&](const QSqlError &why) {
        *error = storeFailureMessage(
            QStringLiteral("The database \"%1\" could not be created.").arg(fileLabel(path)), why,
            path);
        db.rollback();
        return false;
    };
    if (!db.transaction())
        return fail(db.lastError());
    QSqlQuery q(db);
    for (const TableDef *t : catalogue::tables(which)) {
        QStringList cols{m_dialect->keyColumnDefinition()};
        for (const ColumnDef &c : t->columns)
            cols << Dialect::quote(c.name) + QLatin1Char(' ') + m_dialect->columnType(c.type);
        if (!q.exec(QStringLiteral("CREATE TABLE %1 (%2)")
                        .arg(Dialect::quote(t->name), cols.join(QStringLiteral(", ")))))
            return fail(q.lastError());
    }
    if (!q.exec(QStringLiteral("CREATE TABLE %1 (%2 TEXT PRIMARY KEY, %3 TEXT)")
                    .arg(Dialect::quote(kMetaTable), Dialect::quote(QStringLiteral("Name")),
                         Dialect::quote(QStringLiteral("Value")))))
        return fail(q.lastError());
    if (!q.prepare(QStringLiteral("INSERT INTO %1 VALUES (?, ?)").arg(Dialect::quote(kMetaTable))))
        return fail(q.lastError());
    q.addBindValue(QStringLiteral("schema_version"));
    q.addBindValue(QString::number(catalogue::kSchemaVersion));
    if (!q.exec())
        return fail(q.lastError());
    q.finish();
    if (!createIndexes(db, which, error) || !ensureViews(db, which, error)) {
        db.rollback();
        return false;
    }
    if (!db.commit())
        return fail(db.lastError());
    return true;
}

bool Store::createIndexes(QSqlDatabase &db, Database which, QString *error)
{
    QSqlQuery q(db);
    for (const catalogue::IndexDef &index : catalogue::indexes(which)) {
        if (!q.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3)")
                        .arg(Dialect::quote(index.name), Dialect::quote(index.table),
                             Dialect::quote(index.column)))) {
            *error = storeFailureMessage(QStringLiteral("The database \"%1\" cannot be prepared.")
                                             .arg(fileLabel(location(which))),
                                         q.lastError(), location(which));
            return false;
        }
    }
    return true;
}

bool Store::upgradeSchema(QSqlDatabase &db, Database which, int from, QString *error)
{
    const QString path = location(which);
    auto fail = [&](const QSqlError &why) {
        *error = storeFailureMessage(QStringLiteral("The database \"%1\" could not be upgraded; "
                                                    "it has been left as it was.")
                                         .arg(fileLabel(path)),
                                     why, path);
        db.rollback();
        return false;
    };
    // Every step from the stored version to this program's, in one transaction.
    if (!db.transaction())
        return fail(db.lastError());
    if (from < 2 && !createIndexes(db, which, error)) {
        db.rollback();
        return false;
    }
    QSqlQuery q(db);
    if (!q.prepare(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ?")
                       .arg(Dialect::quote(kMetaTable), Dialect::quote(QStringLiteral("Value")),
                            Dialect::quote(QStringLiteral("Name")))))
        return fail(q.lastError());
    q.addBindValue(QString::number(catalogue::kSchemaVersion));
    q.addBindValue(QStringLiteral("schema_version"));
    if (!q.exec())
        return fail(q.lastError());
    q.finish();
    if (!db.commit())
        return fail(db.lastError());
    return true;
}

bool Store::checkSchema(QSqlDatabase &db, Database which, QString *error)
{
    const QString path = location(which);
    const QStringList tables = db.tables(QSql::Tables);
    auto hasTable = [&](const QString &name) { return tables.contains(name, Qt::CaseInsensitive); };
    for (const TableDef *t : catalogue::tables(which)) {
        if (!hasTable(t->name)) {
            *error = QStringLiteral("The database \"%1\" has no table %2. It has been left as it "
                                    "is; move it away to have a new one made.")
                         .arg(fileLabel(path), t->name);
            return false;
        }
        const QSqlRecord record = db.record(t->name);
        QStringList wanted{catalogue::keyColumn()};
        for (const ColumnDef &c : t->columns)
            wanted << c.name;
        for (const QString &col : wanted) {
            bool found = false;
            for (int i = 0; i < record.count() && !found; ++i)
                found = record.fieldName(i).compare(col, Qt::CaseInsensitive) == 0;
            if (!found) {
                *error = QStringLiteral("The table %1 in the database \"%2\" has no column "
                                        "\"%3\". The file has been left as it is.")
                             .arg(t->name, fileLabel(path), col);
                return false;
            }
        }
    }
    int version = 0;
    if (hasTable(kMetaTable)) {
        QSqlQuery q(db);
        const bool prepared =
            q.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                          .arg(Dialect::quote(QStringLiteral("Value")), Dialect::quote(kMetaTable),
                               Dialect::quote(QStringLiteral("Name"))));
        q.addBindValue(QStringLiteral("schema_version"));
        if (!prepared || !q.exec()) {
            *error = storeFailureMessage(
                QStringLiteral("The database \"%1\" cannot be read.").arg(fileLabel(path)),
                q.lastError(), path);
            return false;
        }
        if (q.next())
            version = q.value(0).toInt();
    }
    if (version > catalogue::kSchemaVersion) {
        *error = QStringLiteral("The database \"%1\" was made by a newer version of Kovrano.")
                     .arg(fileLabel(path));
        return false;
    }
    if (version < 1) {
        *error = QStringLiteral("The database \"%1\" has no schema version; it was not made by "
                                "Kovrano. It has been left as it is.")
                     .arg(fileLabel(path));
        return false;
    }
    if (version < catalogue::kSchemaVersion)
        return upgradeSchema(db, which, version, error);
    return true;
}

bool Store::ensureViews(QSqlDatabase &db, Database which, QString *error)
{
    if (which != Database::BillS)
        return true;
    if (db.tables(QSql::Views).contains(kTodayView, Qt::CaseInsensitive))
        return true;
    // Today's total for outside readers; the program itself sums with a bound date.
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("CREATE VIEW %1 AS SELECT SUM(%2) AS %3 FROM %4 WHERE %5 = %6")
                    .arg(Dialect::quote(kTodayView), Dialect::quote(QStringLiteral("amt")),
                         Dialect::quote(QStringLiteral("Expr1000")),
                         Dialect::quote(QStringLiteral("Billl")),
                         Dialect::quote(QStringLiteral("bdate")), m_dialect->todayExpression()))) {
        *error = storeFailureMessage(QStringLiteral("The database \"%1\" cannot be prepared.")
                                         .arg(fileLabel(location(which))),
                                     q.lastError(), location(which));
        return false;
    }
    return true;
}

} // namespace kovrano
