/*
 * Keeps a store as one SQLite file per database in a data folder. prepare makes the folder's known
 * files private, refuses to go on when run as root in a folder owned by another user, and recovers
 * an interrupted restore. open then works out whether the folder is a new store, checks the
 * databases already there first, refuses a folder holding only some of them when the policy says
 * so, and opens or creates the rest. openDatabase checks each existing file's header, its pages
 * and its schema before switching it to write-ahead logging, while createDatabase builds a new
 * file aside and renames it into place. objects, madeObjects and enginesOwn list the objects a
 * file holds, those the program's own statements make, and which of them belong to SQLite itself.
 */
#include "storebackend.h"

#include "restoreswap.h"
#include "store.h"
#include "storefailure.h"
#include "storefiles.h"
#include "storehold.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

namespace kovrano {

namespace {
QString fileLabel(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// A database being built aside, before it is put in place.
QString buildingPath(const QString &path)
{
    // For example "Emp.sqlite" is built as "Emp.sqlite.new"; openDatabase removes any such
    // leftover, with its companions, before it looks at the real file.
    return path + QStringLiteral(".new");
}

QString damagedMessage(const QString &path)
{
    // Used both when quick_check reports anything but "ok" and when an error is classified as
    // StoreFault::Damaged; the file is never touched afterwards.
    return QStringLiteral("The database file \"%1\" is damaged. It has been left as it is; "
                          "restore it from a backup.")
        .arg(fileLabel(path));
}
} // namespace

QString SqliteBackend::fileName(Database db)
{
    return catalogue::databaseName(db) + QStringLiteral(".sqlite");
}

QByteArray SqliteBackend::fileHeader()
{
    // The explicit length of 16 keeps the terminating NUL, so the comparison in openDatabase
    // matches all sixteen bytes of SQLite's file header.
    return QByteArray("SQLite format 3\0", 16);
}

QStringList SqliteBackend::withCompanions(const QString &path)
{
    // The main file must stay first: removeWithCompanions uses mid(1) to skip it and remove only
    // the journal, write-ahead log and shared-memory files.
    return {path, path + QStringLiteral("-journal"), path + QStringLiteral("-wal"),
            path + QStringLiteral("-shm")};
}

QString SqliteBackend::location(Database db) const
{
    return QDir(m_folder).filePath(fileName(db));
}

QString SqliteBackend::place() const
{
    return QDir::toNativeSeparators(m_folder);
}

QString SqliteBackend::newStoreMarker()
{
    return QStringLiteral(".kovrano-new-store");
}

QList<Database> SqliteBackend::absent() const
{
    QList<Database> missing;
    // A database counts as absent only when nothing at all carries its file name; an empty file or
    // a directory in its place counts as present and is dealt with by openDatabase.
    for (Database db : catalogue::databases())
        if (!storefiles::nameTaken(location(db)))
            missing << db;
    return missing;
}

bool SqliteBackend::prepare(Store &, QStringList *notices, QString *error)
{
    // A store made by an earlier version, or under a wider umask, becomes private to its owner.
    QStringList files{StoreHold::lockFileName(), RestoreSwap::journalName(), newStoreMarker()};
    // Each database contributes eight names: its file and three companions, each also with the
    // ".new" suffix used while building aside.
    for (Database db : catalogue::databases())
        for (const QString &file : withCompanions(fileName(db)))
            files << file << buildingPath(file);
    QString owner;
    // Checked before makePrivate, so that a root run changes no modes in another user's folder.
    if (storefiles::runsAsRootIn(m_folder, &owner)) {
        *error = QStringLiteral("Kovrano runs as root here, but the data folder \"%1\" belongs "
                                "to %2: the files it wrote there would be root's, and %2's "
                                "Kovrano could no longer read them. Run it as %2 instead (for "
                                "example: sudo -u %2 kovrano ...).")
                     .arg(fileLabel(m_folder), owner);
        return false;
    }
    *notices << storefiles::makePrivate(m_folder, files);
    // Recovery runs only after the files are private, and its result is prepare's result.
    return RestoreSwap::recover(m_folder, notices, error);
}

bool SqliteBackend::open(Store &store, QString *error)
{
    QList<Database> missing = absent();
    const QString marker = QDir(m_folder).filePath(newStoreMarker());
    // Only a folder with none of the databases becomes a new store, or one whose first start
    // was cut off while it made them.
    bool newStore =
        missing.size() == catalogue::databases().size() || storefiles::nameTaken(marker);
    const MissingDatabases policy = store.missingDatabases();
    QList<Database> opened;
    // Databases opened here are recorded in opened so that the final loop does not open them a
    // second time.
    if (!missing.isEmpty() && !newStore) {
        // The databases that are there are checked first, so that a foreign or damaged file is
        // named as such; files a first start left without tables count as none.
        bool holdsTables = false;
        for (Database db : catalogue::databases()) {
            bool madeAnew = false;
            if (missing.contains(db))
                continue;
            if (!openDatabase(store, db, &madeAnew, error))
                return false;
            opened << db;
            // madeAnew is true for a file that openDatabase had to create or give its first
            // tables, so two empty files left by a cut-off start, with three missing, still make
            // the folder count as new.
            holdsTables = holdsTables || !madeAnew;
        }
        newStore = !holdsTables;
    }
    if (!missing.isEmpty() && !newStore && policy == MissingDatabases::Refuse) {
        QStringList names;
        for (Database db : missing)
            names << QLatin1Char('"') + fileName(db) + QLatin1Char('"');
        // Three names come out as "a", "b" and "c"; a single name stands alone and takes "is"
        // rather than "are".
        const QString list = names.size() == 1
                                 ? names[0]
                                 : names.mid(0, names.size() - 1).join(QStringLiteral(", ")) +
                                       QStringLiteral(" and ") + names.last();
        *error = QStringLiteral("The data folder \"%1\" holds only some of the store's five "
                                "databases: %2 %3 missing. A missing database is never made "
                                "anew empty, which would lose its rows for good. Restore the "
                                "store from a backup (kovrano restore FILE --force); only if no "
                                "backup holds them, make them empty with \"kovrano "
                                "create-missing --yes\".")
                     .arg(fileLabel(m_folder), list,
                          names.size() == 1 ? QStringLiteral("is") : QStringLiteral("are"));
        return false;
    }
    // Under Leave, missing databases are neither refused nor created: clearing the list makes the
    // final loop skip them.
    if (policy == MissingDatabases::Leave)
        missing.clear();
    // The marker is written, and its name synced to disk, before any database is made, so that a
    // start cut off halfway is recognised as a new store the next time.
    if (!missing.isEmpty() && newStore && !storefiles::nameTaken(marker)) {
        QString why;
        if (!storefiles::createPrivateFile(marker, &why)) {
            *error = QStringLiteral("The data folder \"%1\" cannot be written to: %2")
                         .arg(fileLabel(m_folder), why);
            return false;
        }
        storefiles::syncFolder(m_folder);
    }
    const QList<Database> stillAbsent = absent();
    for (Database db : catalogue::databases()) {
        bool madeAnew = false;
        // Skips databases already opened above and those still absent that are not meant to be
        // created.
        if (opened.contains(db) || (stillAbsent.contains(db) && !missing.contains(db)))
            continue;
        if (!openDatabase(store, db, &madeAnew, error))
            return false;
    }
    // The marker goes only once every database exists; under Leave with files still absent, it
    // stays in place.
    if (storefiles::nameTaken(marker) && absent().isEmpty()) {
        QFile::remove(marker);
        storefiles::syncFolder(m_folder);
    }
    return true;
}

Connection SqliteBackend::connect(const Store &store, Database which, bool readOnly) const
{
    using Mode = SqliteDialect::OpenMode;
    return connectTo(store, location(which), readOnly ? Mode::ReadOnly : Mode::Existing);
}

Connection SqliteBackend::connectTo(const Store &store, const QString &path,
                                    SqliteDialect::OpenMode mode) const
{
    // The name is built from the file's complete base name, for example "Emp" for "Emp.sqlite" and
    // "Emp.sqlite" for the building path "Emp.sqlite.new".
    const QString name = connectionName(QFileInfo(path).completeBaseName());
    QSqlDatabase db = QSqlDatabase::addDatabase(store.dialect().driver(), name);
    db.setDatabaseName(SqliteDialect::databaseUri(path, mode));
    db.setConnectOptions(store.dialect().connectOptions());
    QString error;
    QSqlError why;
    // An open or preparation failure is not returned as false: it travels inside the Connection as
    // its error text, and callers check isOpen().
    if (!db.open()) {
        // The message names the file and says why it cannot be opened.
        error = storeFailureMessage(QString(), db.lastError(), path);
    } else if (!store.dialect().prepareConnection(db, store.busyWait(), &why)) {
        error = classifyStoreError(why) == StoreFault::Damaged
                    ? damagedMessage(path)
                    : storeFailureMessage(QString(), why, path);
    }
    return Connection(name, error);
}

namespace {

void removeWithCompanions(const QString &path, bool includingMain)
{
    // includingMain false removes only the companions; true removes the main file as well.
    for (const QString &file : SqliteBackend::withCompanions(path).mid(includingMain ? 0 : 1))
        QFile::remove(file);
}

// The tables of a new or empty file, all in one transaction.
bool createSchema(Store &store, QSqlDatabase &db, Database which, QString *error)
{
    const QString path = store.location(which);
    auto fail = [&](const QSqlError &why) {
        *error = storeFailureMessage(
            QStringLiteral("The database \"%1\" could not be created.").arg(fileLabel(path)), why,
            path);
        db.rollback();
        return false;
    };
    if (!db.transaction())
        return fail(db.lastError());
    // createTables has already written its own message into error, so here the transaction is only
    // rolled back.
    if (!store.createTables(db, which, error)) {
        db.rollback();
        return false;
    }
    if (!db.commit())
        return fail(db.lastError());
    return true;
}

} // namespace

bool SqliteBackend::openDatabase(Store &store, Database which, bool *madeAnew, QString *error)
{
    *madeAnew = true;
    const QString path = location(which);
    // What an interrupted first start left while building a database aside is of no use.
    removeWithCompanions(buildingPath(path), true);
    const QFileInfo info(path);
    const bool hasLog = QFileInfo(path + QStringLiteral("-wal")).size() > 0;
    // A zero-length file whose write-ahead log holds data is not treated as empty, because its
    // rows may still be in the log.
    if (!info.exists() || (info.size() == 0 && !hasLog)) {
        if (info.exists() && !info.isFile()) {
            *error = QStringLiteral("\"%1\" is not a database file. It has been left as it is; "
                                    "move it away or choose another data folder.")
                         .arg(fileLabel(path));
            return false;
        }
        return createDatabase(store, which, error);
    }
    *madeAnew = false;
    // The header check is skipped for a zero-length file that has a log, since there are no bytes
    // to compare yet.
    if (info.size() > 0) {
        // Only a real database file is opened; anything else is left untouched.
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            *error =
                QStringLiteral("The database file \"%1\" cannot be read.").arg(fileLabel(path));
            return false;
        }
        // Anything that does not start with SQLite's header is refused before SQLite opens it, so
        // a foreign file is never written to.
        if (file.read(16) != fileHeader()) {
            *error = QStringLiteral("The file \"%1\" is not a Kovrano database. It has been left "
                                    "as it is; move it away or choose another data folder.")
                         .arg(fileLabel(path));
            return false;
        }
    }
    Connection conn = connectTo(store, path, SqliteDialect::OpenMode::Existing);
    if (!conn.isOpen()) {
        *error = conn.errorText();
        return false;
    }
    QSqlDatabase db = conn.database();
    bool empty = false;
    // empty means sqlite_master lists no object at all, which is how a file with no tables is
    // recognised.
    if (!checkWhole(db, which, &empty, error))
        return false;
    *madeAnew = empty;
    // A file with no table at all was left by a first start that did not finish: it is given
    // its tables. Anything else is checked before a byte is written to it.
    if (empty ? !createSchema(store, db, which, error) : !store.checkSchema(db, which, error))
        return false;
    QSqlQuery q(db);
    // WAL is switched on only after the schema is known to be right or has just been created.
    if (!q.exec(QStringLiteral("PRAGMA journal_mode=WAL"))) {
        *error = storeFailureMessage(
            QStringLiteral("The database \"%1\" cannot be used.").arg(fileLabel(path)),
            q.lastError(), path);
        return false;
    }
    q.finish();
    // Views are ensured last, once the tables are in place and checked.
    return store.ensureViews(db, which, error);
}

bool SqliteBackend::createDatabase(Store &store, Database which, QString *error)
{
    const QString path = location(which);
    const QString building = buildingPath(path);
    // Companions of a file that is not there belong to no database.
    removeWithCompanions(path, false);
    {
        // Made private before SQLite writes a byte; its logs take the same mode.
        QString why;
        // The building file exists with private modes before SQLite opens it with Create.
        if (!storefiles::createPrivateFile(building, &why)) {
            *error = QStringLiteral("The database \"%1\" could not be created: %2")
                         .arg(fileLabel(path), why);
            return false;
        }
        // The surrounding block ends conn and db before the rename, so the file is no longer in
        // use when it moves.
        Connection conn = connectTo(store, building, SqliteDialect::OpenMode::Create);
        if (!conn.isOpen()) {
            *error = conn.errorText();
            return false;
        }
        QSqlDatabase db = conn.database();
        if (!createSchema(store, db, which, error))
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
    // Put in place in one step, and the step itself made durable.
    if (!storefiles::renameDurably(building, path)) {
        *error = QStringLiteral("The database \"%1\" could not be created: the new file could "
                                "not be put in place.")
                     .arg(fileLabel(path));
        // On failure, the half-built file and its companions are removed, and the real path is
        // left as it was.
        removeWithCompanions(building, true);
        return false;
    }
    return true;
}

bool SqliteBackend::checkWhole(QSqlDatabase &db, Database which, bool *empty, QString *error)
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
    // The count of sqlite_master rows tells only whether the file holds any schema object at all.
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

} // namespace kovrano

namespace kovrano {

bool SqliteBackend::objects(QSqlDatabase &db, Database, QList<StoredObject> *out,
                            QSqlError *error) const
{
    QSqlQuery q(db);
    // Lists every object, SQLite's own included; enginesOwn is what tells them apart.
    if (!q.exec(QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_master"))) {
        *error = q.lastError();
        return false;
    }
    while (q.next()) {
        StoredObject object;
        object.kind = q.value(0).toString();
        object.name = q.value(1).toString();
        object.table = q.value(2).toString();
        object.definition = q.value(3).toString();
        out->append(object);
    }
    return true;
}

bool SqliteBackend::madeObjects(Store &store, QSqlDatabase &, Database which,
                                QList<StoredObject> *out, QString *error) const
{
    // The program's statements run on an empty database in memory.
    const QString name = connectionName(QStringLiteral("made"));
    bool listed = false;
    {
        QSqlDatabase made = QSqlDatabase::addDatabase(store.dialect().driver(), name);
        // A fresh in-memory database holds exactly what createTables makes, with nothing left over
        // from an earlier run.
        made.setDatabaseName(QStringLiteral(":memory:"));
        QSqlError why;
        if (!made.open()) {
            *error = storeFailureMessage(QString(), made.lastError(), location(which));
        } else if (store.createTables(made, which, error)) {
            listed = objects(made, which, out, &why);
            if (!listed)
                *error = storeFailureMessage(QString(), why, location(which));
        }
        // The block closes made and releases its handle before removeDatabase, which Qt expects
        // before it drops a connection name.
        made.close();
    }
    QSqlDatabase::removeDatabase(name);
    return listed;
}

bool SqliteBackend::enginesOwn(const StoredObject &object) const
{
    // SQLite's own tables and the indexes of its key and unique constraints; nothing else may
    // carry its reserved names.
    static const QStringList tables{QStringLiteral("sqlite_sequence"),
                                    QStringLiteral("sqlite_stat1"), QStringLiteral("sqlite_stat2"),
                                    QStringLiteral("sqlite_stat3"), QStringLiteral("sqlite_stat4")};
    // Tables are matched by name regardless of letter case against SQLite's sequence and
    // statistics tables.
    if (object.kind == QLatin1String("table"))
        return tables.contains(object.name, Qt::CaseInsensitive);
    // An automatic index has no SQL of its own, so its definition reads back empty, and only then
    // does its reserved name prefix make it SQLite's own.
    return object.kind == QLatin1String("index") && object.definition.isEmpty() &&
           object.name.startsWith(QLatin1String("sqlite_autoindex_"), Qt::CaseInsensitive);
}

} // namespace kovrano
