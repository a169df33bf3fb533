#include "snapshotcopy.h"

#include "billrecords.h"

#include "sqlitefile.h"
#include "storebackend.h"
#include "storehold.h"

#include <QDir>
#include <QSqlError>
#include <QSqlQuery>

#include <vector>

namespace kovrano::snapshot {

namespace {

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// The copies are working files, read into the backup file and deleted with their folder: they
// are never synced, so that the disk stays free for the store's own commits meanwhile.
const char *const kUnsynced = "PRAGMA synchronous=OFF";

// Whether a finished copy is a plain file (no write-ahead log) that passes its integrity check.
bool copyIntact(const QString &folder, Database which)
{
    SqliteFile copy;
    return copy.open(QDir(folder).filePath(SqliteBackend::fileName(which)),
                     SQLITE_OPEN_READWRITE) &&
           copy.exec(kUnsynced) && copy.exec("PRAGMA journal_mode=DELETE") && copy.intact();
}

// Copies every row of one table between two stores, keys included, in key order; each value
// goes through both dialects, so that dates and decimals arrive as the other store keeps them.
// The caller holds the transactions.
bool copyRows(const TableDef &table, Database which, const Store &fromStore, QSqlDatabase &from,
              const Store &toStore, QSqlDatabase &to, QString *why)
{
    QStringList columns{Dialect::quote(catalogue::keyColumn())};
    for (const ColumnDef &c : table.columns)
        columns << Dialect::quote(c.name);
    const QString list = columns.join(QStringLiteral(", "));
    QSqlQuery read(from);
    read.setForwardOnly(true);
    QSqlQuery write(to);
    const QString placeholders = QStringList(columns.size(), QStringLiteral("?")).join(", ");
    const Dialect &fromDialect = fromStore.dialect();
    const Dialect &toDialect = toStore.dialect();
    if (!read.exec(QStringLiteral("SELECT %1 FROM %2 ORDER BY %3")
                       .arg(list, fromStore.tableAnywhere(which, table.name),
                            Dialect::quote(catalogue::keyColumn())))) {
        *why = read.lastError().text();
        return false;
    }
    if (!write.prepare(QStringLiteral("INSERT INTO %1 (%2)%3 VALUES (%4)")
                           .arg(toStore.tableAnywhere(which, table.name), list,
                                toDialect.keepingKeys(), placeholders))) {
        *why = write.lastError().text();
        return false;
    }
    while (read.next()) {
        write.bindValue(0, read.value(0));
        for (int i = 0; i < table.columns.size(); ++i) {
            const ColumnType type = table.columns[i].type;
            write.bindValue(
                i + 1, toDialect.toStore(type, fromDialect.fromStore(type, read.value(i + 1))));
        }
        if (!write.exec()) {
            *why = write.lastError().text();
            return false;
        }
    }
    if (read.lastError().isValid()) {
        *why = read.lastError().text();
        return false;
    }
    return true;
}

} // namespace

bool copyServerStore(Store &server, const QString &folder, QString *why)
{
    std::unique_ptr<Store> files = Store::sqlite(folder);
    if (!files->open(why))
        return false;
    Connection source = server.connect(Database::Login);
    if (!source.isOpen()) {
        *why = source.errorText();
        return false;
    }
    QSqlDatabase from = source.database();
    QSqlQuery snapshot(from);
    if (!snapshot.exec(QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"))) {
        *why = snapshot.lastError().text();
        return false;
    }
    bool copied = true;
    for (Database which : catalogue::databases()) {
        Connection target = files->connect(which);
        QSqlDatabase to = target.database();
        QSqlQuery clear(to);
        copied = target.isOpen() && clear.exec(QLatin1String(kUnsynced)) && to.transaction();
        for (const TableDef *table : catalogue::tables(which)) {
            // The new store's own first rows (its settings) give way to the server's.
            copied = copied &&
                     clear.exec(QStringLiteral("DELETE FROM %1").arg(Dialect::quote(table->name)));
            copied = copied && copyRows(*table, which, server, from, *files, to, why);
        }
        if (!copied || !to.commit()) {
            if (why->isEmpty())
                *why = target.isOpen() ? to.lastError().text() : target.errorText();
            to.rollback();
            break;
        }
    }
    snapshot.exec(QStringLiteral("ROLLBACK"));
    if (!copied)
        return false;
    // The copies are plain files, each whole.
    for (Database which : catalogue::databases()) {
        if (!copyIntact(folder, which)) {
            *why = QStringLiteral("the copy of \"%1\" did not pass its integrity check")
                       .arg(server.location(which));
            return false;
        }
    }
    return true;
}

bool copyFolderStore(Store &store, const QString &folder, QString *why)
{
    // One read snapshot of every database first: the copies are of one moment.
    std::vector<Connection> sources;
    for (Database which : catalogue::databases()) {
        Connection c = store.connect(which);
        if (!c.isOpen()) {
            *why = c.errorText();
            return false;
        }
        QSqlDatabase db = c.database();
        QSqlQuery q(db);
        if (!db.transaction() || !q.exec(QStringLiteral("SELECT COUNT(*) FROM sqlite_master")) ||
            !q.next()) {
            *why = QStringLiteral("The database \"%1\" cannot be read: %2")
                       .arg(native(store.location(which)), db.lastError().text());
            return false;
        }
        q.finish();
        sources.push_back(std::move(c));
    }
    int index = 0;
    for (Database which : catalogue::databases()) {
        QSqlDatabase db = sources[size_t(index++)].database();
        sqlite3 *source = SqliteDialect::handle(db);
        SqliteFile copy;
        const QString path = QDir(folder).filePath(SqliteBackend::fileName(which));
        bool done = source && copy.open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) &&
                    copy.exec(kUnsynced);
        QString reason = source ? copy.errorText() : QStringLiteral("no SQLite connection");
        if (done) {
            sqlite3_backup *backup = sqlite3_backup_init(copy.handle(), "main", source, "main");
            done = backup && sqlite3_backup_step(backup, -1) == SQLITE_DONE;
            if (sqlite3_backup_finish(backup) != SQLITE_OK || !done) {
                done = false;
                reason = copy.errorText();
            } else {
                // The last copy made, the snapshots are let go before it is checked: until then
                // the store's write-ahead logs cannot be folded back into its files.
                if (size_t(index) == sources.size())
                    for (Connection &c : sources)
                        c.database().rollback();
                if (!copy.exec("PRAGMA journal_mode=DELETE") || !copy.intact()) {
                    done = false;
                    reason = QStringLiteral("the copy did not pass its integrity check");
                }
            }
        }
        db.rollback();
        if (!done) {
            *why = QStringLiteral("The database \"%1\" could not be copied: %2")
                       .arg(native(store.location(which)), reason);
            return false;
        }
    }
    return true;
}

bool copyFilesToServer(const QString &folder, Store &server, int *others, QString *why)
{
    *others = 0;
    std::unique_ptr<Store> files = Store::sqlite(folder);
    if (!files->open(why))
        return false;
    Connection target = server.connect(Database::Login);
    if (!target.isOpen()) {
        *why = target.errorText();
        return false;
    }
    QSqlDatabase to = target.database();
    QSqlError refused;
    if (!server.dialect().beginNumbering(to, &refused)) {
        *why = refused.text();
        return false;
    }
    // No program starts until the transaction ends; one that has the store open refuses it.
    if (!StoreHold::countOthersOnServer(to, others, &refused) || *others > 0) {
        *why = *others > 0 ? QString() : refused.text();
        to.rollback();
        return false;
    }
    // Bills of an older version that share a number are kept as they are.
    QList<std::pair<qint64, int>> repeats;
    if (!repeatedBillNumbers(*files, &repeats, why) ||
        (!repeats.isEmpty() && !plainBillNumberIndex(server, to, &refused))) {
        if (why->isEmpty())
            *why = refused.text();
        to.rollback();
        return false;
    }
    QSqlQuery q(to);
    bool copied = true;
    for (Database which : catalogue::databases()) {
        Connection source = files->connect(which);
        QSqlDatabase from = source.database();
        if (!source.isOpen()) {
            *why = source.errorText();
            copied = false;
            break;
        }
        for (const TableDef *table : catalogue::tables(which)) {
            const QString name = server.tableAnywhere(which, table->name);
            QSqlError refusedHere;
            copied = q.exec(QStringLiteral("DELETE FROM %1").arg(name)) &&
                     copyRows(*table, which, *files, from, server, to, why) &&
                     // New rows are numbered after the restored ones.
                     server.dialect().keysFollowRows(to, name, &refusedHere);
            if (!copied) {
                if (why->isEmpty())
                    *why = refusedHere.isValid() ? refusedHere.text() : q.lastError().text();
                break;
            }
        }
        if (!copied)
            break;
    }
    if (!copied || !to.commit()) {
        if (why->isEmpty())
            *why = q.lastError().isValid() ? q.lastError().text() : to.lastError().text();
        to.rollback();
        return false;
    }
    return true;
}

} // namespace kovrano::snapshot
