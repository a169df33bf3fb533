#include "storebackup.h"

#include "billrecords.h"

#include "storebackend.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <sqlite3.h>

#include <vector>

namespace kovrano {

namespace {

const QString kFormat = QStringLiteral("Kovrano backup");
const int kFormatVersion = 1;

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// An SQLite connection of our own, closed when it goes.
class Sqlite
{
public:
    Sqlite() = default;
    Sqlite(const Sqlite &) = delete;
    Sqlite &operator=(const Sqlite &) = delete;
    ~Sqlite() { close(); }

    bool open(const QString &path, int flags)
    {
        const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, flags, nullptr);
        if (rc == SQLITE_OK)
            sqlite3_extended_result_codes(m_db, 1);
        return rc == SQLITE_OK;
    }
    void close()
    {
        if (m_db)
            sqlite3_close(m_db);
        m_db = nullptr;
    }
    sqlite3 *handle() const { return m_db; }
    QString errorText() const
    {
        return m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("out of memory");
    }

    bool exec(const char *sql) { return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == 0; }

    // The first column of the first row, as text; a null string when there is none.
    QString text(const char *sql)
    {
        sqlite3_stmt *statement = nullptr;
        QString out;
        if (sqlite3_prepare_v2(m_db, sql, -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW) {
            const auto *value = sqlite3_column_text(statement, 0);
            out = value ? QString::fromUtf8(reinterpret_cast<const char *>(value))
                        : QString(QLatin1String(""));
        }
        sqlite3_finalize(statement);
        return out;
    }

    bool intact() { return text("PRAGMA integrity_check") == QLatin1String("ok"); }

private:
    sqlite3 *m_db = nullptr;
};

bool startsLikeSqlite(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(16) == SqliteBackend::fileHeader();
}

// Moves a file; a file that is not there is nothing to move.
bool moveIfThere(const QString &from, const QString &to)
{
    return !QFile::exists(from) || QFile::rename(from, to);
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

// The server's five schemas into a new SQLite store in folder, all read in one snapshot.
bool copyServerToFiles(Store &server, const QString &folder, QString *why)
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
        copied = target.isOpen() && to.transaction();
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
    return copied;
}

// Replaces every row of the server's five schemas with those of the SQLite store in folder, in
// one transaction that no bill is numbered during.
bool copyFilesToServer(const QString &folder, Store &server, QString *why)
{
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

} // namespace

bool countStoreRows(Store &store, qint64 *rows, QString *error)
{
    *rows = 0;
    for (Database which : catalogue::databases()) {
        Connection c = store.connect(which);
        if (!c.isOpen()) {
            *error = c.errorText();
            return false;
        }
        QSqlQuery q(c.database());
        for (const TableDef *table : catalogue::tables(which)) {
            if (table->name == QLatin1String("Settings"))
                continue;
            if (!q.exec(
                    QStringLiteral("SELECT COUNT(*) FROM %1").arg(Dialect::quote(table->name))) ||
                !q.next()) {
                *error = QStringLiteral("The table %1 in \"%2\" cannot be read: %3")
                             .arg(table->name, native(store.location(which)), q.lastError().text());
                return false;
            }
            *rows += q.value(0).toLongLong();
        }
    }
    return true;
}

StoreCopyResult backupStore(Store &store, const QString &file, QString *message)
{
    const QFileInfo target(file);
    if (target.exists()) {
        *message = QStringLiteral("The file \"%1\" already exists. Choose a new name, so that no "
                                  "earlier backup is overwritten.")
                       .arg(native(target.absoluteFilePath()));
        return StoreCopyResult::Refused;
    }
    if (!target.absoluteDir().exists()) {
        *message =
            QStringLiteral("The folder \"%1\" does not exist.").arg(native(target.absolutePath()));
        return StoreCopyResult::Refused;
    }

    // The copies and the new backup file are made beside the target and take its name last.
    QTemporaryFile partial(target.absoluteFilePath() + QStringLiteral(".partial-XXXXXX"));
    if (!partial.open()) {
        *message = QStringLiteral("The file \"%1\" cannot be written: %2")
                       .arg(native(target.absoluteFilePath()), partial.errorString());
        return StoreCopyResult::Refused;
    }
    partial.close();
    QTemporaryDir copies(target.absoluteFilePath() + QStringLiteral(".copies-XXXXXX"));
    if (!copies.isValid()) {
        *message = QStringLiteral("No room for the copies beside \"%1\": %2")
                       .arg(native(target.absoluteFilePath()), copies.errorString());
        return StoreCopyResult::Refused;
    }

    if (store.onServer()) {
        // The server's schemas become SQLite files of one moment, then are written out as any
        // store's files.
        QString why;
        if (!copyServerToFiles(store, copies.path(), &why)) {
            *message = QStringLiteral("The store in \"%1\" could not be copied: %2")
                           .arg(store.place(), why);
            return StoreCopyResult::Failed;
        }
        for (Database which : catalogue::databases()) {
            Sqlite copy;
            if (!copy.open(QDir(copies.path()).filePath(SqliteBackend::fileName(which)),
                           SQLITE_OPEN_READWRITE) ||
                !copy.exec("PRAGMA journal_mode=DELETE") || !copy.intact()) {
                *message = QStringLiteral("The copy of \"%1\" did not pass its integrity check.")
                               .arg(store.location(which));
                return StoreCopyResult::Failed;
            }
        }
    }

    // One read snapshot of every database first: the copies are of one moment.
    std::vector<Connection> sources;
    for (Database which : store.onServer() ? QList<Database>() : catalogue::databases()) {
        Connection c = store.connect(which);
        if (!c.isOpen()) {
            *message = c.errorText();
            return StoreCopyResult::Failed;
        }
        QSqlDatabase db = c.database();
        QSqlQuery q(db);
        if (!db.transaction() || !q.exec(QStringLiteral("SELECT COUNT(*) FROM sqlite_master")) ||
            !q.next()) {
            *message = QStringLiteral("The database \"%1\" cannot be read: %2")
                           .arg(native(store.location(which)), db.lastError().text());
            return StoreCopyResult::Failed;
        }
        q.finish();
        sources.push_back(std::move(c));
    }
    int index = 0;
    for (Database which : store.onServer() ? QList<Database>() : catalogue::databases()) {
        QSqlDatabase db = sources[size_t(index++)].database();
        sqlite3 *source = SqliteDialect::handle(db);
        Sqlite copy;
        const QString path = QDir(copies.path()).filePath(SqliteBackend::fileName(which));
        bool done = source && copy.open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        QString why = source ? copy.errorText() : QStringLiteral("no SQLite connection");
        if (done) {
            sqlite3_backup *backup = sqlite3_backup_init(copy.handle(), "main", source, "main");
            done = backup && sqlite3_backup_step(backup, -1) == SQLITE_DONE;
            if (sqlite3_backup_finish(backup) != SQLITE_OK || !done) {
                done = false;
                why = copy.errorText();
            } else if (!copy.exec("PRAGMA journal_mode=DELETE") || !copy.intact()) {
                done = false;
                why = QStringLiteral("the copy did not pass its integrity check");
            }
        }
        db.rollback();
        if (!done) {
            *message = QStringLiteral("The database \"%1\" could not be copied: %2")
                           .arg(native(store.location(which)), why);
            return StoreCopyResult::Failed;
        }
    }
    sources.clear();

    Sqlite out;
    auto failed = [&](const QString &why) {
        *message = QStringLiteral("The backup \"%1\" could not be written: %2")
                       .arg(native(target.absoluteFilePath()), why);
        return StoreCopyResult::Failed;
    };
    if (!out.open(partial.fileName(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE))
        return failed(out.errorText());
    if (!out.exec("PRAGMA synchronous=FULL") || !out.exec("BEGIN") ||
        !out.exec("CREATE TABLE kovrano_backup (name TEXT PRIMARY KEY, value TEXT NOT NULL)") ||
        !out.exec("CREATE TABLE databases (name TEXT PRIMARY KEY, sha256 TEXT NOT NULL, "
                  "content BLOB NOT NULL)"))
        return failed(out.errorText());
    auto insert = [&](const char *sql, const QList<QByteArray> &texts, const QByteArray *blob) {
        sqlite3_stmt *statement = nullptr;
        bool ok = sqlite3_prepare_v2(out.handle(), sql, -1, &statement, nullptr) == SQLITE_OK;
        int i = 1;
        for (const QByteArray &t : texts)
            ok = ok && sqlite3_bind_text(statement, i++, t.constData(), int(t.size()),
                                         SQLITE_TRANSIENT) == SQLITE_OK;
        if (blob)
            ok =
                ok && sqlite3_bind_blob64(statement, i, blob->constData(),
                                          sqlite3_uint64(blob->size()), SQLITE_STATIC) == SQLITE_OK;
        ok = ok && sqlite3_step(statement) == SQLITE_DONE;
        sqlite3_finalize(statement);
        return ok;
    };
    const char *infoRow = "INSERT INTO kovrano_backup VALUES (?, ?)";
    if (!insert(infoRow, {"format", kFormat.toUtf8()}, nullptr) ||
        !insert(infoRow, {"format_version", QByteArray::number(kFormatVersion)}, nullptr) ||
        !insert(infoRow, {"schema_version", QByteArray::number(catalogue::kSchemaVersion)},
                nullptr) ||
        !insert(infoRow, {"made", QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toUtf8()},
                nullptr))
        return failed(out.errorText());
    for (Database which : catalogue::databases()) {
        QFile copy(QDir(copies.path()).filePath(SqliteBackend::fileName(which)));
        if (!copy.open(QIODevice::ReadOnly))
            return failed(copy.errorString());
        const QByteArray content = copy.readAll();
        const QByteArray sum =
            QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex();
        if (!insert("INSERT INTO databases VALUES (?, ?, ?)",
                    {catalogue::databaseName(which).toUtf8(), sum}, &content))
            return failed(out.errorText());
    }
    if (!out.exec("COMMIT"))
        return failed(out.errorText());
    out.close();
    if (!QFile::rename(partial.fileName(), target.absoluteFilePath()))
        return failed(QStringLiteral("it could not be given its name"));
    partial.setAutoRemove(false);
    *message = QStringLiteral("The store in \"%1\" was backed up to \"%2\".")
                   .arg(store.place(), native(target.absoluteFilePath()));
    return StoreCopyResult::Done;
}

StoreCopyResult restoreStore(Store &store, const QString &file, bool replaceRows, QString *message)
{
    const QString path = QFileInfo(file).absoluteFilePath();
    auto refuse = [&](const QString &why) {
        *message = QStringLiteral("\"%1\" %2").arg(native(path), why);
        return StoreCopyResult::Refused;
    };
    if (!QFileInfo(path).isFile())
        return refuse(QStringLiteral("is not a file."));
    if (!startsLikeSqlite(path))
        return refuse(QStringLiteral("is not a Kovrano backup."));

    // The backup is checked whole before the store is looked at.
    Sqlite backup;
    if (!backup.open(path, SQLITE_OPEN_READONLY))
        return refuse(QStringLiteral("cannot be read: %1").arg(backup.errorText()));
    if (!backup.intact())
        return refuse(QStringLiteral("is damaged (it fails SQLite's integrity check)."));
    if (backup.text("SELECT value FROM kovrano_backup WHERE name = 'format'") != kFormat)
        return refuse(QStringLiteral("is not a Kovrano backup."));
    if (backup.text("SELECT value FROM kovrano_backup WHERE name = 'format_version'").toInt() !=
        kFormatVersion)
        return refuse(QStringLiteral("is a backup of a form this version of Kovrano does not "
                                     "know."));
    const int schema =
        backup.text("SELECT value FROM kovrano_backup WHERE name = 'schema_version'").toInt();
    if (schema > catalogue::kSchemaVersion)
        return refuse(QStringLiteral("was made by a newer version of Kovrano (schema version %1)."
                                     " Restore it with that version.")
                          .arg(schema));
    if (schema < 1)
        return refuse(QStringLiteral("has no schema version; it is not a Kovrano backup."));

    qint64 rows = 0;
    QString error;
    if (!countStoreRows(store, &rows, &error)) {
        *message = error;
        return StoreCopyResult::Failed;
    }
    if (rows > 0 && !replaceRows) {
        *message = QStringLiteral("The store in \"%1\" holds %2 rows. Restoring replaces them "
                                  "all; to do that, give --force.")
                       .arg(store.place())
                       .arg(rows);
        return StoreCopyResult::Refused;
    }

    // The copies go into new files beside the store (for the server, in the temporary folder)
    // and are opened as a store of their own.
    const QString workFolder = store.onServer() ? QDir::tempPath() : store.folder();
    QTemporaryDir work(QDir(workFolder)
                           .filePath(store.onServer() ? QStringLiteral("kovrano-restore-XXXXXX")
                                                      : QStringLiteral(".restore-XXXXXX")));
    if (!work.isValid()) {
        *message = QStringLiteral("No room for the restored files in \"%1\": %2")
                       .arg(native(workFolder), work.errorString());
        return StoreCopyResult::Failed;
    }
    for (Database which : catalogue::databases()) {
        sqlite3_stmt *statement = nullptr;
        const QByteArray name = catalogue::databaseName(which).toUtf8();
        QByteArray content, sum;
        if (sqlite3_prepare_v2(backup.handle(),
                               "SELECT sha256, content FROM databases WHERE name = ?", -1,
                               &statement, nullptr) == SQLITE_OK &&
            sqlite3_bind_text(statement, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT) ==
                SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW) {
            sum = QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)));
            content = QByteArray(static_cast<const char *>(sqlite3_column_blob(statement, 1)),
                                 sqlite3_column_bytes(statement, 1));
        }
        sqlite3_finalize(statement);
        if (content.isEmpty())
            return refuse(
                QStringLiteral("holds no copy of the %1 database.").arg(QString::fromUtf8(name)));
        if (QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex() != sum ||
            !content.startsWith(SqliteBackend::fileHeader()))
            return refuse(QStringLiteral("is damaged: its copy of the %1 database is not what "
                                         "was written.")
                              .arg(QString::fromUtf8(name)));
        QFile out(QDir(work.path()).filePath(SqliteBackend::fileName(which)));
        if (!out.open(QIODevice::WriteOnly) || out.write(content) != content.size() ||
            !out.flush()) {
            *message = QStringLiteral("The restored file \"%1\" could not be written: %2")
                           .arg(native(out.fileName()), out.errorString());
            return StoreCopyResult::Failed;
        }
    }
    backup.close();
    for (Database which : catalogue::databases()) {
        Sqlite copy;
        if (!copy.open(QDir(work.path()).filePath(SqliteBackend::fileName(which)),
                       SQLITE_OPEN_READWRITE) ||
            !copy.intact())
            return refuse(QStringLiteral("is damaged: its copy of the %1 database fails "
                                         "SQLite's integrity check.")
                              .arg(catalogue::databaseName(which)));
    }
    {
        std::unique_ptr<Store> restored = Store::sqlite(work.path());
        if (!restored->open(&error))
            return refuse(QStringLiteral("cannot be used: %1").arg(error));
    }
    // Everything the restored store wrote while it was opened goes into its main files.
    for (Database which : catalogue::databases()) {
        Sqlite copy;
        if (!copy.open(QDir(work.path()).filePath(SqliteBackend::fileName(which)),
                       SQLITE_OPEN_READWRITE) ||
            !copy.exec("PRAGMA journal_mode=DELETE")) {
            *message = QStringLiteral("The restored files could not be prepared: %1")
                           .arg(copy.errorText());
            return StoreCopyResult::Failed;
        }
    }

    if (store.onServer()) {
        // One transaction replaces every row; on any failure the server keeps what it had.
        QString why;
        if (!copyFilesToServer(work.path(), store, &why)) {
            *message = QStringLiteral("The store in \"%1\" could not be restored: %2; the store "
                                      "is as it was.")
                           .arg(store.place(), why);
            return StoreCopyResult::Failed;
        }
        *message = QStringLiteral("The store in \"%1\" was restored from \"%2\".")
                       .arg(store.place(), native(path));
        return StoreCopyResult::Done;
    }

    // The swap: the store's files are moved aside and the new ones take their place; on any
    // failure every file goes back where it was.
    const QDir aside(QDir(work.path()).filePath(QStringLiteral("before")));
    if (!QDir().mkpath(aside.path())) {
        *message = QStringLiteral("No room beside the store in \"%1\".").arg(store.place());
        return StoreCopyResult::Failed;
    }
    QList<std::pair<QString, QString>> moved; // (from, to), undone in reverse
    auto undo = [&]() {
        for (auto it = moved.crbegin(); it != moved.crend(); ++it)
            QFile::rename(it->second, it->first);
    };
    bool swapped = true;
    for (Database which : catalogue::databases()) {
        const QString live = store.location(which);
        for (const QString &f : SqliteBackend::withCompanions(live)) {
            if (!QFile::exists(f))
                continue;
            const QString to = aside.filePath(QFileInfo(f).fileName());
            if (!moveIfThere(f, to)) {
                swapped = false;
                break;
            }
            moved.append({f, to});
        }
        const QString fresh = QDir(work.path()).filePath(SqliteBackend::fileName(which));
        if (!swapped || !QFile::rename(fresh, live)) {
            swapped = false;
            break;
        }
        moved.append({fresh, live});
    }
    if (swapped) {
        swapped = store.open(&error);
        if (!swapped) {
            // What the failed opening left beside the restored files goes too.
            for (Database which : catalogue::databases())
                for (const QString &f : SqliteBackend::withCompanions(store.location(which)).mid(1))
                    QFile::remove(f);
        }
    }
    if (!swapped) {
        undo();
        *message = QStringLiteral("The restored files could not take the place of the store's "
                                  "files in \"%1\"%2; the store is as it was.")
                       .arg(store.place(),
                            error.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(error));
        return StoreCopyResult::Failed;
    }
    *message = QStringLiteral("The store in \"%1\" was restored from \"%2\".")
                   .arg(store.place(), native(path));
    return StoreCopyResult::Done;
}

} // namespace kovrano
