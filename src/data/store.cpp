#include "store.h"

#include <QAtomicInt>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryFile>

namespace kovrano {

namespace {
QAtomicInt connectionCounter;

const QString kMetaTable = QStringLiteral("_meta");
const QString kTodayView = QStringLiteral("Current Date");

QString fileLabel(const QString &path)
{
    return QDir::toNativeSeparators(path);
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
    const QString name = QStringLiteral("kovrano-%1-%2")
                             .arg(catalogue::databaseName(which))
                             .arg(connectionCounter.fetchAndAddRelaxed(1));
    QSqlDatabase db = QSqlDatabase::addDatabase(m_dialect->driver(), name);
    db.setDatabaseName(location(which));
    db.setConnectOptions(m_dialect->connectOptions());
    QString error;
    if (!db.open()) {
        error = QStringLiteral("The database \"%1\" cannot be opened: %2")
                    .arg(fileLabel(location(which)), db.lastError().text());
    } else if (!m_dialect->prepareConnection(db, &error)) {
        error = QStringLiteral("The database \"%1\" cannot be used: %2")
                    .arg(fileLabel(location(which)), error);
    }
    return Connection(name, error);
}

bool Store::openDatabase(Database which, QString *error)
{
    const QString path = location(which);
    const QFileInfo info(path);
    const bool exists = info.exists() && info.size() > 0;
    if (exists) {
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
    Connection conn = connect(which);
    if (!conn.isOpen()) {
        *error = conn.errorText();
        return false;
    }
    QSqlDatabase db = conn.database();
    // A file that is not ours is checked before anything is written to it.
    if (exists && !checkSchema(db, which, error))
        return false;
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("PRAGMA journal_mode=WAL"))) {
        *error = QStringLiteral("The database \"%1\" cannot be used: %2")
                     .arg(fileLabel(path), q.lastError().text());
        return false;
    }
    q.finish();
    if (!exists)
        return createSchema(db, which, error);
    return ensureViews(db, which, error);
}

bool Store::createSchema(QSqlDatabase &db, Database which, QString *error)
{
    const QString path = location(which);
    auto fail = [&](const QSqlQuery &q) {
        *error = QStringLiteral("The database \"%1\" could not be created: %2")
                     .arg(fileLabel(path), q.lastError().text());
        db.rollback();
        return false;
    };
    db.transaction();
    QSqlQuery q(db);
    for (const TableDef *t : catalogue::tables(which)) {
        QStringList cols{m_dialect->keyColumnDefinition()};
        for (const ColumnDef &c : t->columns)
            cols << Dialect::quote(c.name) + QLatin1Char(' ') + m_dialect->columnType(c.type);
        if (!q.exec(QStringLiteral("CREATE TABLE %1 (%2)")
                        .arg(Dialect::quote(t->name), cols.join(QStringLiteral(", ")))))
            return fail(q);
    }
    if (!q.exec(QStringLiteral("CREATE TABLE %1 (%2 TEXT PRIMARY KEY, %3 TEXT)")
                    .arg(Dialect::quote(kMetaTable), Dialect::quote(QStringLiteral("Name")),
                         Dialect::quote(QStringLiteral("Value")))))
        return fail(q);
    q.prepare(QStringLiteral("INSERT INTO %1 VALUES (?, ?)").arg(Dialect::quote(kMetaTable)));
    q.addBindValue(QStringLiteral("schema_version"));
    q.addBindValue(QString::number(catalogue::kSchemaVersion));
    if (!q.exec())
        return fail(q);
    if (!ensureViews(db, which, error)) {
        db.rollback();
        return false;
    }
    if (!db.commit()) {
        *error = QStringLiteral("The database \"%1\" could not be created: %2")
                     .arg(fileLabel(path), db.lastError().text());
        return false;
    }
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
        q.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                      .arg(Dialect::quote(QStringLiteral("Value")), Dialect::quote(kMetaTable),
                           Dialect::quote(QStringLiteral("Name"))));
        q.addBindValue(QStringLiteral("schema_version"));
        if (q.exec() && q.next())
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
    // Later schema versions migrate the stored rows here, one version at a time.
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
        *error = QStringLiteral("The database \"%1\" cannot be used: %2")
                     .arg(fileLabel(location(which)), q.lastError().text());
        return false;
    }
    return true;
}

} // namespace kovrano
