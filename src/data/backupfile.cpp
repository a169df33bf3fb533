/*
 * Packs the store's database files into one SQLite backup file and later checks and unpacks them.
 * write fills two tables in one transaction: facts about the file (format, its version, schema
 * version, time made) and one row per database holding its bytes and their SHA-256. It then
 * commits and syncs the file. open refuses a file at the first check it fails and checks every
 * copy's checksum. extract, called on an opened file, checks each copy again, writes it into the
 * folder and syncs the folder. Every check that fails sets why and returns false or Refused.
 */
#include "backupfile.h"

#include "catalogue.h"
#include "storebackend.h"
#include "storefiles.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kovrano {

namespace {

const QString kFormat = QStringLiteral("Kovrano backup");
const int kFormatVersion = 1;

// Reads only the first 16 bytes, so a large file of another kind is never opened as a database. A
// file that cannot be opened or is shorter than that counts as not SQLite.
bool startsLikeSqlite(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(16) == SqliteBackend::fileHeader();
}

// Binds the texts to ?1, ?2, … in order and the blob, when given, to the next placeholder, then
// runs the statement once. Texts are copied by SQLite (SQLITE_TRANSIENT) because the caller's list
// may hold temporaries. The blob is not copied (SQLITE_STATIC), which holds because its bytes are
// used only before this function returns. Any failing step skips the rest; the statement is always
// finalized.
bool insert(SqliteFile &out, const char *sql, const QList<QByteArray> &texts,
            const QByteArray *blob)
{
    sqlite3_stmt *statement = nullptr;
    bool ok = sqlite3_prepare_v2(out.handle(), sql, -1, &statement, nullptr) == SQLITE_OK;
    int i = 1;
    for (const QByteArray &t : texts)
        ok = ok && sqlite3_bind_text(statement, i++, t.constData(), int(t.size()),
                                     SQLITE_TRANSIENT) == SQLITE_OK;
    if (blob)
        ok = ok && sqlite3_bind_blob64(statement, i, blob->constData(),
                                       sqlite3_uint64(blob->size()), SQLITE_STATIC) == SQLITE_OK;
    ok = ok && sqlite3_step(statement) == SQLITE_DONE;
    sqlite3_finalize(statement);
    return ok;
}

} // namespace

bool BackupFile::write(const QString &path, const QString &copies, QString *why,
                       const std::function<bool(qint64 done, qint64 total)> &ticks)
{
    SqliteFile out;
    auto failed = [&](const QString &reason) {
        *why = reason;
        return false;
    };
    if (!out.open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE))
        return failed(out.errorText());
    // Nothing of the file is synced while it is written: it has no name yet, and it is synced
    // whole at the end, a little at a time, so that the store's commits meanwhile do not wait
    // behind it.
    if (!out.exec("PRAGMA synchronous=OFF") || !out.exec("BEGIN") ||
        !out.exec("CREATE TABLE kovrano_backup (name TEXT PRIMARY KEY, value TEXT NOT NULL)") ||
        !out.exec("CREATE TABLE databases (name TEXT PRIMARY KEY, sha256 TEXT NOT NULL, "
                  "content BLOB NOT NULL)"))
        return failed(out.errorText());
    const char *infoRow = "INSERT INTO kovrano_backup VALUES (?, ?)";
    if (!insert(out, infoRow, {"format", kFormat.toUtf8()}, nullptr) ||
        !insert(out, infoRow, {"format_version", QByteArray::number(kFormatVersion)}, nullptr) ||
        !insert(out, infoRow, {"schema_version", QByteArray::number(catalogue::kSchemaVersion)},
                nullptr) ||
        !insert(out, infoRow,
                {"made", QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toUtf8()}, nullptr))
        return failed(out.errorText());
    // The total is taken from the files' sizes before any is read, so ticks sees a fixed total.
    // With files of 4 MB and 1 MB the calls are ticks(4 MB, 5 MB), then ticks(5 MB, 5 MB).
    qint64 bytes = 0, written = 0;
    for (Database which : catalogue::databases())
        bytes += QFileInfo(QDir(copies).filePath(SqliteBackend::fileName(which))).size();
    for (Database which : catalogue::databases()) {
        QFile copy(QDir(copies).filePath(SqliteBackend::fileName(which)));
        if (!copy.open(QIODevice::ReadOnly))
            return failed(copy.errorString());
        const QByteArray content = copy.readAll();
        const QByteArray sum =
            QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex();
        if (!insert(out, "INSERT INTO databases VALUES (?, ?, ?)",
                    {catalogue::databaseName(which).toUtf8(), sum}, &content))
            return failed(out.errorText());
        written += content.size();
        // A false from ticks cancels the write. The transaction is rolled back and false comes
        // with an empty reason, which tells a cancel apart from a failure.
        if (ticks && !ticks(written, bytes)) {
            out.exec("ROLLBACK");
            return failed(QString());
        }
    }
    if (!out.exec("COMMIT"))
        return failed(out.errorText());
    // The file is closed before the sync so that everything SQLite wrote is in the file when it is
    // synced.
    out.close();
    if (!storefiles::syncFileInSteps(path))
        return failed(storefiles::lastSystemError());
    return true;
}

// Each refusal closes m_db, so a refused object holds no file open and a later extract finds no
// table to read.
bool BackupFile::open(const QString &path, QString *why)
{
    auto refuse = [&](const QString &reason) {
        *why = reason;
        m_db.close();
        return false;
    };
    if (!startsLikeSqlite(path))
        return refuse(QStringLiteral("is not a Kovrano backup."));
    // Opened read-only, so a backup is never changed by being checked.
    if (!m_db.open(path, SQLITE_OPEN_READONLY))
        return refuse(QStringLiteral("cannot be read: %1").arg(m_db.errorText()));
    if (!m_db.intact())
        return refuse(QStringLiteral("is damaged (it fails SQLite's integrity check)."));
    if (m_db.text("SELECT value FROM kovrano_backup WHERE name = 'format'") != kFormat)
        return refuse(QStringLiteral("is not a Kovrano backup."));
    if (m_db.text("SELECT value FROM kovrano_backup WHERE name = 'format_version'").toInt() !=
        kFormatVersion)
        return refuse(QStringLiteral("is a backup of a form this version of Kovrano does not "
                                     "know."));
    // A missing row reads as empty text and toInt gives 0. Such a file is refused below as having
    // no schema version rather than as too new.
    m_schema = m_db.text("SELECT value FROM kovrano_backup WHERE name = 'schema_version'").toInt();
    if (m_schema > catalogue::kSchemaVersion)
        return refuse(QStringLiteral("was made by a newer version of Kovrano (schema version %1)."
                                     " Restore it with that version.")
                          .arg(m_schema));
    if (m_schema < 1)
        return refuse(QStringLiteral("has no schema version; it is not a Kovrano backup."));
    // Every copy is checked against its checksum before the store is looked at.
    for (Database which : catalogue::databases()) {
        QByteArray content;
        if (!copyOf(which, &content, why)) {
            m_db.close();
            return false;
        }
    }
    return true;
}

// Finds the row by the database's name from the catalogue. A missing row and an empty blob both
// leave content empty and are reported the same way.
bool BackupFile::copyOf(Database which, QByteArray *content, QString *why)
{
    sqlite3_stmt *statement = nullptr;
    const QByteArray name = catalogue::databaseName(which).toUtf8();
    QByteArray sum;
    content->clear();
    if (sqlite3_prepare_v2(m_db.handle(), "SELECT sha256, content FROM databases WHERE name = ?",
                           -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_bind_text(statement, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT) ==
            SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
        // Both columns are copied out before sqlite3_finalize, because the pointers SQLite returns
        // are valid only until then.
        sum = QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)));
        *content = QByteArray(static_cast<const char *>(sqlite3_column_blob(statement, 1)),
                              sqlite3_column_bytes(statement, 1));
    }
    sqlite3_finalize(statement);
    if (content->isEmpty()) {
        *why = QStringLiteral("holds no copy of the %1 database.").arg(QString::fromUtf8(name));
        return false;
    }
    // The sum is compared as lowercase hex, the form write stored. The bytes must also start with
    // the SQLite header, so a copy whose checksum was stored with its bad bytes is still refused.
    if (QCryptographicHash::hash(*content, QCryptographicHash::Sha256).toHex() != sum ||
        !content->startsWith(SqliteBackend::fileHeader())) {
        *why = QStringLiteral("is damaged: its copy of the %1 database is not what was written.")
                   .arg(QString::fromUtf8(name));
        return false;
    }
    return true;
}

// Each copy is checked and then written before the next is read. A failure partway leaves the
// files already written in the folder.
BackupFile::Outcome BackupFile::extract(const QString &folder, QString *why)
{
    for (Database which : catalogue::databases()) {
        QByteArray content;
        if (!copyOf(which, &content, why))
            return Outcome::Refused;
        const QString path = QDir(folder).filePath(SqliteBackend::fileName(which));
        QString reason;
        if (!storefiles::writePrivateFile(path, content, &reason)) {
            *why = QStringLiteral("The restored file \"%1\" could not be written: %2")
                       .arg(QDir::toNativeSeparators(path), reason);
            return Outcome::Failed;
        }
    }
    // The folder itself is synced so that the new files' names are kept along with their contents.
    if (!storefiles::syncFolder(folder)) {
        *why = QStringLiteral("The restored files could not be kept: %1.")
                   .arg(storefiles::folderSyncFailure(folder));
        return Outcome::Failed;
    }
    return Outcome::Done;
}

} // namespace kovrano
