/*
 * Creates, checks and upgrades the tables of each database over connections the backend hands out,
 * and manages named Qt SQL connections through the move-only Connection. Store forwards where
 * databases live, and how they are reached, to its StoreBackend, and generates SQL through its
 * Dialect. open() gets the StoreHold on first use and runs the backend's prepare and open inside
 * enter()/leave(). The backend calls createTables on new databases and checkSchema/ensureViews on
 * existing ones. checkSchema refuses foreign objects first, then reads the stored version,
 * verifies tables and columns, and upgrades in one transaction.
 */
#include "store.h"

#include <QAtomicInt>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryFile>

#include "storebackend.h"
#include "storebackup.h"
#include "storefailure.h"
#include "storefiles.h"
#include "storehold.h"

namespace kovrano {

namespace {
// Shared by every connection name made in the process; the atomic add gives each call its own
// number, even across threads.
QAtomicInt connectionCounter;

// Holds Name/Value pairs; createTables writes the "schema_version" row that checkSchema reads and
// upgradeSchema rewrites.
const QString kMetaTable = QStringLiteral("_meta");
// Matched case-insensitively by ensureViews, so an existing view of this name is kept whatever its
// definition.
const QString kTodayView = QStringLiteral("Current Date");

QString fileLabel(const QString &path)
{
    // Used only for messages, so a path is shown with the platform's own separators.
    return QDir::toNativeSeparators(path);
}
} // namespace

// --- Connection -------------------------------------------------------------------------

Connection::Connection(const QString &name, QString error) : m_name(name), m_error(std::move(error))
{
}

// The moved-from object is left with an empty name, so its destructor's release() removes nothing
// the new owner still uses.
Connection::Connection(Connection &&other) noexcept
    : m_name(std::exchange(other.m_name, QString())), m_error(std::move(other.m_error))
{
}

Connection &Connection::operator=(Connection &&other) noexcept
{
    // Without this check, release() would remove this object's own connection before it took its
    // name back from itself.
    if (this != &other) {
        // Drops the connection this object held before it takes the other's.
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
    // An empty name means default-constructed, moved-from or already released.
    if (m_name.isEmpty())
        return;
    {
        // The handle lives in its own block so that no QSqlDatabase copy exists when
        // removeDatabase runs; false keeps a closed connection from being reopened just to close
        // it.
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        if (db.isValid())
            db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
    m_name.clear();
}

bool Connection::isOpen() const
{
    // A Connection made with error text is never open, even if a connection of that name exists.
    return !m_name.isEmpty() && m_error.isEmpty() && QSqlDatabase::database(m_name, false).isOpen();
}

QSqlDatabase Connection::database() const
{
    return QSqlDatabase::database(m_name, false);
}

// --- Store ------------------------------------------------------------------------------

QString StoreBackend::connectionName(const QString &label)
{
    // For example, "login" might give "kovrano-login-0" and then "kovrano-login-1"; the counter is
    // shared by all labels, so numbers rise across every call.
    return QStringLiteral("kovrano-%1-%2").arg(label).arg(connectionCounter.fetchAndAddRelaxed(1));
}

QStringList StoreBackend::tables(QSqlDatabase &db, Database, QSql::TableType type) const
{
    // The Database argument is ignored here; tables are listed by their plain names.
    return db.tables(type);
}

Store::Store(std::unique_ptr<Dialect> dialect, std::unique_ptr<StoreBackend> backend)
    : m_dialect(std::move(dialect)), m_backend(std::move(backend))
{
}

Store::~Store() = default;

std::unique_ptr<Store> Store::sqlite(const QString &folder)
{
    return std::unique_ptr<Store>(
        new Store(std::make_unique<SqliteDialect>(), std::make_unique<SqliteBackend>(folder)));
}

// On a bad address, parse has already filled error and no store is made. The address is kept so
// that twin() can parse it again.
std::unique_ptr<Store> Store::postgresql(const QString &url, QString *error)
{
    PostgresBackend::Server server;
    if (!PostgresBackend::parse(url, &server, error))
        return nullptr;
    std::unique_ptr<Store> store(
        new Store(std::make_unique<PostgresDialect>(), std::make_unique<PostgresBackend>(server)));
    store->m_url = url;
    return store;
}

// Only the read-only flag carries over; notices, busy wait and hold start fresh, and the new store
// is unopened.
std::unique_ptr<Store> Store::twin() const
{
    QString ignored; // the address was accepted once already
    std::unique_ptr<Store> other = onServer() ? postgresql(m_url, &ignored) : sqlite(folder());
    if (other)
        other->m_readOnly = m_readOnly;
    return other;
}

bool Store::isServerUrl(const QString &text)
{
    return text.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive) ||
           text.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive);
}

QString Store::folder() const
{
    return m_backend->folder();
}

QString Store::tableAnywhere(Database db, const QString &table) const
{
    return m_backend->tableAnywhere(db, table);
}

QString Store::place() const
{
    return m_backend->place();
}

bool Store::onServer() const
{
    // A backend without a folder counts as a server; the base backend's folder() is empty.
    return m_backend->folder().isEmpty();
}

QString Store::location(Database db) const
{
    return m_backend->location(db);
}

// Checks run from cheapest to costliest. An empty name, or a path that is a file, fails before
// anything is created on disk.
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
    if (!storefiles::makePrivateFolder(folder)) {
        *error = QStringLiteral("The data folder \"%1\" cannot be created.").arg(fileLabel(folder));
        return false;
    }
    // QTemporaryFile replaces XXXXXX with a unique suffix; the probe is removed when it goes out
    // of scope, so a successful check leaves no file behind.
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".kovrano-write-test-XXXXXX")));
    if (!probe.open()) {
        *error =
            QStringLiteral("The data folder \"%1\" cannot be written to.").arg(fileLabel(folder));
        return false;
    }
    return true;
}

// Notices are reset on each call. The hold is made once and reused by later calls.
bool Store::open(QString *error)
{
    m_notices.clear();
    if (!m_hold)
        m_hold = onServer() ? StoreHold::forServer(*this) : StoreHold::forFolder(folder());
    if (!m_hold->enter(error))
        return false;
    // Short-circuits: a failed prepare skips open, and a failed open skips taking the hold.
    const bool opened = m_backend->prepare(*this, &m_notices, error) &&
                        m_backend->open(*this, error) && m_hold->hold(error);
    // Runs after any outcome once enter() succeeded, so a failed start does not keep the gate.
    m_hold->leave();
    // What backups cut off on this PC left is removed at any start, wherever they wrote.
    removeUnfinishedBackups(&m_notices);
    return opened;
}

// Skips prepare and the hold's gate; meant for a caller that already holds the store alone.
bool Store::openDatabases(QString *error)
{
    return m_backend->open(*this, error);
}

QList<Database> Store::absentDatabases() const
{
    return m_backend->absent();
}

Connection Store::connect(Database which) const
{
    // Uses the read-only flag as it is now; connections made earlier keep their mode.
    return m_backend->connect(*this, which, m_readOnly);
}

// Order: every catalogue table, whatever its since, then the meta table, the version row, and
// finally indexes and views. Any failure names the database's location.
bool Store::createTables(QSqlDatabase &db, Database which, QString *error)
{
    const QString path = location(which);
    auto fail = [&](const QSqlError &why) {
        *error = storeFailureMessage(
            QStringLiteral("The database \"%1\" could not be created.").arg(fileLabel(path)), why,
            path);
        return false;
    };
    QSqlQuery q(db);
    for (const TableDef *t : catalogue::tables(which))
        if (!createTable(q, *t))
            return fail(q.lastError());
    if (!q.exec(QStringLiteral("CREATE TABLE %1 (%2 TEXT PRIMARY KEY, %3 TEXT)")
                    .arg(Dialect::quote(kMetaTable), Dialect::quote(QStringLiteral("Name")),
                         Dialect::quote(QStringLiteral("Value")))))
        return fail(q.lastError());
    if (!q.prepare(QStringLiteral("INSERT INTO %1 VALUES (?, ?)").arg(Dialect::quote(kMetaTable))))
        return fail(q.lastError());
    // Bind order follows the column order of the meta table: Name, then Value.
    q.addBindValue(QStringLiteral("schema_version"));
    q.addBindValue(QString::number(catalogue::kSchemaVersion));
    if (!q.exec())
        return fail(q.lastError());
    // Releases the insert before indexes and views run on the same connection.
    q.finish();
    return createIndexes(db, which, error) && createViews(db, which, error);
}

bool Store::createTable(QSqlQuery &q, const TableDef &table) const
{
    // The dialect's key column always comes first; each declared column follows as quoted name
    // plus the dialect's type.
    QStringList cols{m_dialect->keyColumnDefinition()};
    for (const ColumnDef &c : table.columns)
        cols << Dialect::quote(c.name) + QLatin1Char(' ') + m_dialect->columnType(c.type);
    return q.exec(QStringLiteral("CREATE TABLE %1 (%2)")
                      .arg(Dialect::quote(table.name), cols.join(QStringLiteral(", "))));
}

bool Store::createIndexes(QSqlDatabase &db, Database which, QString *error)
{
    QSqlQuery q(db);
    for (const catalogue::IndexDef &index : catalogue::indexes(which)) {
        // IF NOT EXISTS lets an upgrade rerun this over indexes already present. An index with a
        // second column gives, for example, "CREATE UNIQUE INDEX IF NOT EXISTS i ON t (a, b)".
        if (!q.exec(QStringLiteral("CREATE %1INDEX IF NOT EXISTS %2 ON %3 (%4)")
                        .arg(index.unique ? QStringLiteral("UNIQUE ") : QString(),
                             Dialect::quote(index.name), Dialect::quote(index.table),
                             Dialect::quote(index.column) +
                                 (index.second.isEmpty()
                                      ? QString()
                                      : QStringLiteral(", ") + Dialect::quote(index.second))))) {
            *error = storeFailureMessage(QStringLiteral("The database \"%1\" cannot be prepared.")
                                             .arg(fileLabel(location(which))),
                                         q.lastError(), location(which));
            return false;
        }
    }
    return true;
}

// Every change is undone by fail's rollback, so the file stays at its old version unless all steps
// and the commit succeed.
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
    QSqlQuery q(db);
    // A setting stored twice by terminals of older versions keeps its newest value.
    if (from < 3 && which == Database::Login &&
        !q.exec(
            QStringLiteral("DELETE FROM %1 WHERE %2 NOT IN (SELECT MAX(%2) FROM %1 GROUP BY %3)")
                .arg(Dialect::quote(QStringLiteral("Settings")),
                     Dialect::quote(catalogue::keyColumn()),
                     Dialect::quote(QStringLiteral("Name")))))
        return fail(q.lastError());
    // Bills numbered twice by programs of an older version stay as they are: their number gets a
    // plain index, which the unique one below then leaves alone.
    if (from < 4 && which == Database::BillS) {
        // LIMIT 1 only asks whether any non-null Bno repeats; counting them all is not needed.
        if (!q.exec(QStringLiteral("SELECT 1 FROM %1 WHERE %2 IS NOT NULL GROUP BY %2 HAVING "
                                   "COUNT(*) > 1 LIMIT 1")
                        .arg(Dialect::quote(QStringLiteral("Billl")),
                             Dialect::quote(QStringLiteral("Bno")))))
            return fail(q.lastError());
        const bool repeated = q.next();
        // Ends the SELECT before the same query object runs the CREATE INDEX.
        q.finish();
        // The plain index is made only when duplicates exist. createIndexes skips any name that
        // already exists, so a unique index of the same name is then not attempted.
        if (repeated && !q.exec(QStringLiteral("CREATE INDEX %1 ON %2 (%3)")
                                    .arg(Dialect::quote(QStringLiteral("Billl_Bno")),
                                         Dialect::quote(QStringLiteral("Billl")),
                                         Dialect::quote(QStringLiteral("Bno")))))
            return fail(q.lastError());
    }
    // Tables of later versions, empty: bills settled before them have no details.
    for (const TableDef *t : catalogue::tables(which))
        if (t->since > from && !createTable(q, *t))
            return fail(q.lastError());
    // createIndexes fills error itself, so only the rollback is needed here.
    if (from < catalogue::kSchemaVersion && !createIndexes(db, which, error)) {
        db.rollback();
        return false;
    }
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

// Compares what the database holds with what the program's own statements would make. Kind, name
// and table are matched case-insensitively; triggers must also match word for word.
bool Store::checkOwnObjects(QSqlDatabase &db, Database which, QString *error)
{
    const QString path = location(which);
    QList<StoredObject> held;
    QSqlError why;
    if (!m_backend->objects(db, which, &held, &why)) {
        *error = storeFailureMessage(
            QStringLiteral("The database \"%1\" cannot be read.").arg(fileLabel(path)), why, path);
        return false;
    }
    QList<StoredObject> made;
    if (!m_backend->madeObjects(*this, db, which, &made, error))
        return false;
    auto ours = [&](const StoredObject &object) {
        if (m_backend->enginesOwn(object))
            return true;
        for (const StoredObject &m : made)
            if (m.kind == object.kind && m.name.compare(object.name, Qt::CaseInsensitive) == 0 &&
                m.table.compare(object.table, Qt::CaseInsensitive) == 0)
                // Code that runs must be the program's own, word for word.
                return object.kind != QLatin1String("trigger") || m.definition == object.definition;
        return false;
    };
    QStringList foreign;
    QStringList otherRoles;
    for (const StoredObject &object : std::as_const(held)) {
        // Example: an index "Billl_Bno" on "Billl" reads `index "Billl_Bno" on "Billl"`; a table,
        // whose table is its own name, reads just `table "Billl"`.
        const QString named = QStringLiteral("%1 \"%2\"").arg(object.kind, object.name) +
                              (object.table.isEmpty() || object.table == object.name
                                   ? QString()
                                   : QStringLiteral(" on \"%1\"").arg(object.table));
        // Ownership is tested first, so another role's object is listed only under otherRoles,
        // even if its kind and name match.
        if (!object.ownRole)
            otherRoles << QStringLiteral("%1 (owned by \"%2\")").arg(named, object.owner);
        else if (object.kind != QLatin1String("schema") && !ours(object))
            foreign << named;
    }
    if (foreign.isEmpty() && otherRoles.isEmpty())
        return true;
    QStringList parts;
    if (!foreign.isEmpty())
        parts << QStringLiteral("what Kovrano does not make: %1")
                     .arg(foreign.join(QStringLiteral(", ")));
    if (!otherRoles.isEmpty())
        parts << QStringLiteral("what belongs to another role: %1")
                     .arg(otherRoles.join(QStringLiteral(", ")));
    *error = QStringLiteral("The database \"%1\" holds %2. It has been left as it is and is not "
                            "used: remove these (or restore a backup), then try again.")
                 .arg(fileLabel(path), parts.join(QStringLiteral("; and ")));
    return false;
}

// The object check runs first; only after it are tables listed and the meta table read.
bool Store::checkSchema(QSqlDatabase &db, Database which, QString *error)
{
    const QString path = location(which);
    // Before anything is read or written: nothing of another's may run here.
    if (!checkOwnObjects(db, which, error))
        return false;
    const QStringList tables = m_backend->tables(db, which, QSql::Tables);
    auto hasTable = [&](const QString &name) { return tables.contains(name, Qt::CaseInsensitive); };
    // Stays 0 when there is no meta table or no version row; a non-numeric value also reads as 0
    // through toInt.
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
    // Refused before any table is inspected, so a newer database is never upgraded or touched.
    if (version > catalogue::kSchemaVersion) {
        *error = QStringLiteral("The database \"%1\" was made by a newer version of Kovrano.")
                     .arg(fileLabel(path));
        return false;
    }
    for (const TableDef *t : catalogue::tables(which)) {
        // With version 0 every table is checked, so a missing table is reported before "no schema
        // version".
        if (version >= 1 && t->since > version)
            continue; // made by the upgrade below
        if (!hasTable(t->name)) {
            *error = QStringLiteral("The database \"%1\" has no table %2. It has been left as it "
                                    "is; move it away to have a new one made.")
                         .arg(fileLabel(path), t->name);
            return false;
        }
        // Columns are matched case-insensitively, and the key column is required too.
        const QSqlRecord record = db.record(Dialect::quote(t->name));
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
    // Reached only when every table and column is present, yet no version was stored.
    if (version < 1) {
        *error = QStringLiteral("The database \"%1\" has no schema version; it was not made by "
                                "Kovrano. It has been left as it is.")
                     .arg(fileLabel(path));
        return false;
    }
    // Schema versions between 1 and the current one go through the single-transaction upgrade.
    if (version < catalogue::kSchemaVersion)
        return upgradeSchema(db, which, version, error);
    return true;
}

bool Store::ensureViews(QSqlDatabase &db, Database which, QString *error)
{
    // Only BillS has a view, so every other database passes without a query.
    if (which != Database::BillS)
        return true;
    if (m_backend->tables(db, which, QSql::Views).contains(kTodayView, Qt::CaseInsensitive))
        return true;
    return createViews(db, which, error);
}

bool Store::createViews(QSqlDatabase &db, Database which, QString *error)
{
    if (which != Database::BillS)
        return true;
    // Today's total for outside readers; the program itself sums with a bound date.
    QSqlQuery q(db);
    // Sums amt over Billl rows whose bdate equals the dialect's today expression; the result
    // column is named Expr1000.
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
