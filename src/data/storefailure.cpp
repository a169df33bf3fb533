#include "storefailure.h"

#include "store.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlQuery>

namespace kovrano {

namespace {

// SQLite's primary result codes, as the driver reports them in nativeErrorCode().
enum SqliteCode {
    Busy = 5,
    Locked = 6,
    ReadOnly = 8,
    IoError = 10,
    Corrupt = 11,
    Full = 13,
    CantOpen = 14,
    NotADatabase = 26,
};

QString label(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// Server databases are named by their address, files by their path.
bool onServer(const QString &location)
{
    return location.startsWith(QLatin1String("postgresql://"));
}

} // namespace

QString storeErrorText(const QSqlError &error)
{
    const QString text =
        error.databaseText().trimmed().isEmpty() ? error.driverText() : error.databaseText();
    QStringList sentences;
    for (QString line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        line = line.simplified();
        if (line.isEmpty())
            continue;
        if (!QStringLiteral(".?!:").contains(line.back()))
            line += QLatin1Char('.');
        sentences << line;
    }
    QString joined = sentences.join(QLatin1Char(' '));
    if (joined.endsWith(QLatin1Char('.')))
        joined.chop(1);
    return joined;
}

StoreFault classifyStoreError(const QSqlError &error)
{
    bool numeric = false;
    const int code = error.nativeErrorCode().toInt(&numeric) & 0xff;
    const QString text = storeErrorText(error).toLower();
    if (!missingTableOf(error).isEmpty())
        return StoreFault::MissingTable;
    if (numeric) {
        switch (code) {
        case Busy:
        case Locked:
            return StoreFault::Busy;
        case ReadOnly:
            return StoreFault::ReadOnly;
        case Corrupt:
        case NotADatabase:
            return StoreFault::Damaged;
        case Full:
            return StoreFault::DiskFull;
        case CantOpen:
        case IoError:
            return StoreFault::Unreachable;
        default:
            break;
        }
    }
    // The PostgreSQL driver reports SQLSTATE codes; a few texts are recognised for both.
    const QString state = error.nativeErrorCode();
    if (state.startsWith(QLatin1String("08")) || state == QLatin1String("57P01") ||
        state == QLatin1String("57P02") || state == QLatin1String("57P03") ||
        text.contains(QLatin1String("server closed the connection")) ||
        text.contains(QLatin1String("no connection to the server")) ||
        text.contains(QLatin1String("terminating connection")) ||
        text.contains(QLatin1String("connection to server")) ||
        text.contains(QLatin1String("could not connect to server")))
        return StoreFault::Unreachable;
    if (state == QLatin1String("55P03") || state == QLatin1String("40P01") ||
        text.contains(QLatin1String("database is locked")))
        return StoreFault::Busy;
    if (state == QLatin1String("53100") || text.contains(QLatin1String("disk is full")) ||
        text.contains(QLatin1String("database or disk is full")))
        return StoreFault::DiskFull;
    if (text.contains(QLatin1String("readonly database")) ||
        text.contains(QLatin1String("read-only")))
        return StoreFault::ReadOnly;
    if (text.contains(QLatin1String("malformed")) ||
        text.contains(QLatin1String("file is not a database")))
        return StoreFault::Damaged;
    return StoreFault::Other;
}

QString missingTableOf(const QSqlError &error)
{
    static const QRegularExpression noSuchTable(
        QStringLiteral("no such table:\\s*(?:main\\.)?\"?([^\"\\s]+)\"?"));
    static const QRegularExpression pgMissing(
        QStringLiteral("relation \"([^\"]+)\" does not exist"));
    const QString text = storeErrorText(error);
    for (const QRegularExpression *re : {&noSuchTable, &pgMissing}) {
        const QRegularExpressionMatch m = re->match(text);
        if (m.hasMatch())
            return m.captured(1);
    }
    return QString();
}

QString fileToMakeWritable(const QString &file)
{
    const QFileInfo main(file);
    const QFileInfo folder(main.absolutePath());
    if (folder.exists() && !folder.isWritable())
        return main.absolutePath();
    if (main.exists() && !main.isWritable())
        return file;
    for (const char *suffix : {"-wal", "-shm"}) {
        const QFileInfo companion(file + QLatin1String(suffix));
        if (companion.exists() && !companion.isWritable())
            return companion.filePath();
    }
    return file;
}

QString storeFailureMessage(const QString &what, const QSqlError &error, const QString &file)
{
    const QString f = label(file);
    QString why;
    switch (classifyStoreError(error)) {
    case StoreFault::Busy:
        why = QStringLiteral("The database \"%1\" is busy with another program. Please try again "
                             "in a moment.")
                  .arg(f);
        break;
    case StoreFault::ReadOnly: {
        if (onServer(file)) {
            why = QStringLiteral("The database \"%1\" cannot be written to: the server lets "
                                 "this user only read. Ask the server's administrator, then try "
                                 "again.")
                      .arg(f);
            break;
        }
        const QString fix = fileToMakeWritable(file);
        why = fix == file
                  ? QStringLiteral("The database \"%1\" cannot be written to. Make \"%1\" and "
                                   "the \"-wal\" and \"-shm\" files beside it writable, then try "
                                   "again.")
                        .arg(f)
                  : QStringLiteral("The database \"%1\" cannot be written to: \"%2\" is "
                                   "read-only. Make it writable, then try again.")
                        .arg(f, label(fix));
        break;
    }
    case StoreFault::Damaged:
        why = QStringLiteral("The database file \"%1\" is damaged. Restore it from a backup; the "
                             "program cannot use it as it is.")
                  .arg(f);
        break;
    case StoreFault::MissingTable:
        why = QStringLiteral("The database \"%1\" has no table %2. Restore the file from a "
                             "backup, or move it away to have a new one made.")
                  .arg(f, missingTableOf(error));
        break;
    case StoreFault::DiskFull:
        why = QStringLiteral("The disk that holds \"%1\" is full. Make room on it, then try "
                             "again.")
                  .arg(f);
        break;
    case StoreFault::Unreachable: {
        if (onServer(file)) {
            why = QStringLiteral("The database \"%1\" cannot be reached: the connection to its "
                                 "server was lost or refused (%2). Check the network and the "
                                 "server, then try again.")
                      .arg(f, storeErrorText(error));
            break;
        }
        const QString folder = QFileInfo(file).absolutePath();
        why = !QFileInfo::exists(folder)
                  ? QStringLiteral("The database \"%1\" cannot be reached: its folder \"%2\" is "
                                   "missing. Put the folder back, then try again.")
                        .arg(f, label(folder))
              : !QFileInfo::exists(file)
                  ? QStringLiteral("The database \"%1\" cannot be reached: the file is missing. "
                                   "Put it back, then try again.")
                        .arg(f)
                  : QStringLiteral("The database \"%1\" cannot be reached (%2). Please try "
                                   "again.")
                        .arg(f, storeErrorText(error));
        break;
    }
    case StoreFault::Other:
        why = QStringLiteral("The database \"%1\" reported: %2.").arg(f, storeErrorText(error));
        break;
    }
    return what.isEmpty() ? why : what + QLatin1Char(' ') + why;
}

bool writeInTransaction(Store &store, Database which, const QString &what,
                        const std::function<bool(QSqlQuery &query)> &body, QString *error)
{
    Connection connection = store.connect(which);
    if (!connection.isOpen()) {
        *error = connection.errorText();
        return false;
    }
    QSqlDatabase db = connection.database();
    auto failed = [&](const QSqlError &why) {
        *error = storeFailureMessage(what, why, store.location(which));
        db.rollback();
        return false;
    };
    if (!db.transaction())
        return failed(db.lastError());
    {
        QSqlQuery query(db);
        if (!body(query))
            return failed(query.lastError());
    }
    if (!db.commit())
        return failed(db.lastError());
    return true;
}

} // namespace kovrano
