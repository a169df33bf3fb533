/*
 * Turns an error reported by the SQLite or PostgreSQL driver into a StoreFault and a message a
 * user can act on. classifyStoreError tries, in order: a missing table named in the text, a
 * five-character SQLSTATE, a SQLite code reduced to its primary value, and finally known phrases
 * of the text. storeFailureMessage picks its wording from that fault and from whether the location
 * is a server address or a file path, checking the file system for the file cases.
 * writeInTransaction runs a caller's queries in one transaction and reports any failure through
 * storeFailureMessage after rolling back.
 */
#include "storefailure.h"

#include "store.h"
#include "storefiles.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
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

// The database's own text is used unless it is blank, then the driver's. Each line is squeezed to
// single spaces and given a full stop unless it already ends in . ? ! or :. The lines are joined
// with spaces, and the last full stop is dropped so callers can put the text in parentheses or end
// it themselves. For example, "no such table: items\n" becomes "no such table: items".
QString storeErrorText(const QSqlError &error)
{
    const QString text =
        error.databaseText().trimmed().isEmpty() ? error.driverText() : error.databaseText();
    QStringList sentences;
    for (QString line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        line = line.simplified();
        // A line of only spaces simplifies to empty, and line.back() must not be read on an empty
        // string, so the skip has to come first.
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

namespace {

// SQLite's codes, extended ones included, are numbers below 10000; a SQLSTATE is five digits or
// capital letters.
bool isSqlState(const QString &code)
{
    // For example "40P01" passes, while a SQLite code such as "261" fails on its length.
    if (code.size() != 5)
        return false;
    for (QChar c : code)
        if (!(c.isDigit() || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))))
            return false;
    return true;
}

StoreFault classifySqlState(const QString &state)
{
    static const QHash<QString, StoreFault> exact = {
        {QStringLiteral("40001"), StoreFault::TryAgain}, // serialization failure
        {QStringLiteral("40P01"), StoreFault::TryAgain}, // deadlock detected
        {QStringLiteral("55P03"), StoreFault::Busy},     // lock not available in time
        {QStringLiteral("25006"), StoreFault::ReadOnly}, // read-only transaction
        {QStringLiteral("42501"), StoreFault::NotAllowed},
        {QStringLiteral("42P01"), StoreFault::MissingTable},
        {QStringLiteral("53100"), StoreFault::DiskFull},
        {QStringLiteral("57P01"), StoreFault::ServerStopped}, // shut down or ended by its admin
        {QStringLiteral("57P02"), StoreFault::ServerStopped}, // crash shutdown
        {QStringLiteral("57P03"), StoreFault::ServerStopped}, // cannot connect now
        {QStringLiteral("XX001"), StoreFault::Damaged},       // data corrupted
        {QStringLiteral("XX002"), StoreFault::Damaged},       // index corrupted
    };
    // Exact codes are looked up before the classes, so 53100 gives DiskFull and not the
    // ServerShort of class 53.
    if (const auto found = exact.find(state); found != exact.end())
        return *found;
    // The first two characters of a SQLSTATE are its class.
    const QStringView kind = QStringView(state).left(2);
    if (kind == u"08")
        return StoreFault::Unreachable;
    if (kind == u"28")
        return StoreFault::NotAllowed; // invalid authorization
    if (kind == u"53")
        return StoreFault::ServerShort;
    if (kind == u"22" || kind == u"23")
        return StoreFault::RefusedValue;
    return StoreFault::Other;
}

} // namespace

StoreFault classifyStoreError(const QSqlError &error)
{
    // The missing-table check comes before any code, so both SQLite's and PostgreSQL's wording
    // give MissingTable whatever code came with them.
    if (!missingTableOf(error).isEmpty())
        return StoreFault::MissingTable;
    const QString state = error.nativeErrorCode();
    if (isSqlState(state))
        return classifySqlState(state);
    bool numeric = false;
    // Masking keeps SQLite's primary code: 261 is 256 + 5, so it is read as Busy. A code that is
    // not a number leaves numeric false, and the switch is skipped.
    const int code = state.toInt(&numeric) & 0xff;
    // Lowered once, so the phrase checks below ignore case. They are also reached by numeric codes
    // the switch does not name.
    const QString text = storeErrorText(error).toLower();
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
    // Without a code (a connection the client library found lost), the text tells.
    if (text.contains(QLatin1String("server closed the connection")) ||
        text.contains(QLatin1String("no connection to the server")) ||
        text.contains(QLatin1String("terminating connection")) ||
        text.contains(QLatin1String("connection to server")) ||
        text.contains(QLatin1String("could not connect to server")))
        return StoreFault::Unreachable;
    // For example, "database is locked" gives Busy.
    if (text.contains(QLatin1String("database is locked")))
        return StoreFault::Busy;
    if (text.contains(QLatin1String("disk is full")) ||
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

// Returns the table name without a main. prefix or quotes. For example, "no such table:
// main.\"items\"" gives items. It returns an empty string when neither wording matches, and
// classifyStoreError relies on that.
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

// Checks an existing read-only folder first, then the main file, then its -wal and -shm files.
// When none of these is found read-only, it returns the file itself, and storeFailureMessage takes
// that to mean no single culprit.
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
    StoreFault fault = classifyStoreError(error);
    // SQLite reports a disk too full for its logs as an input or output error.
    if (fault == StoreFault::Unreachable && !onServer(file) && QFileInfo::exists(file) &&
        storefiles::diskNearlyFull(file))
        fault = StoreFault::DiskFull;
    switch (fault) {
    case StoreFault::Busy:
        why = QStringLiteral("The database \"%1\" is busy with another program. Please try again "
                             "in a moment.")
                  .arg(f);
        break;
    case StoreFault::ReadOnly: {
        // A server has no files to make writable, so read-only there is a matter of the user's
        // rights.
        if (onServer(file)) {
            why = QStringLiteral("The database \"%1\" cannot be written to: the server lets "
                                 "this user only read. Ask the server's administrator, then try "
                                 "again.")
                      .arg(f);
            break;
        }
        const QString fix = fileToMakeWritable(file);
        // When fileToMakeWritable named no single culprit, the message lists all three files.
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
        why = onServer(file)
                  ? QStringLiteral("The database \"%1\" is damaged on its server (%2). Ask the "
                                   "server's administrator to repair it or restore it from a "
                                   "backup.")
                        .arg(f, storeErrorText(error))
                  : QStringLiteral("The database file \"%1\" is damaged. Restore it from a "
                                   "backup; the program cannot use it as it is.")
                        .arg(f);
        break;
    case StoreFault::MissingTable:
        why = QStringLiteral("The database \"%1\" has no table %2. Restore the file from a "
                             "backup, or move it away to have a new one made.")
                  .arg(f, missingTableOf(error));
        break;
    case StoreFault::DiskFull:
        why = onServer(file)
                  ? QStringLiteral("The disk that holds \"%1\" on its server is full. Ask the "
                                   "server's administrator to make room on it, then try again.")
                        .arg(f)
                  : QStringLiteral("The database \"%1\" cannot be written: %2 is full. Make "
                                   "room on it, then try again.")
                        .arg(f, storefiles::diskOf(file));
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
        // A missing folder is named before a missing file, since without the folder the file is
        // missing too.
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
    case StoreFault::TryAgain:
        why = QStringLiteral("The database \"%1\" met another terminal's change at the same "
                             "moment and undid this one whole (%2). Please try again.")
                  .arg(f, storeErrorText(error));
        break;
    case StoreFault::NotAllowed:
        why = QStringLiteral("The database \"%1\" does not let this user do that (%2). Ask the "
                             "server's administrator to grant the right, then try again.")
                  .arg(f, storeErrorText(error));
        break;
    case StoreFault::ServerShort:
        why = QStringLiteral("The server of the database \"%1\" is short of resources (%2). "
                             "Please try again in a moment; if it goes on, ask the server's "
                             "administrator.")
                  .arg(f, storeErrorText(error));
        break;
    case StoreFault::ServerStopped:
        why = QStringLiteral("The database \"%1\" cannot be reached: its server is shutting "
                             "down or ended the connection (%2). Please try again in a moment; "
                             "if it goes on, ask the server's administrator.")
                  .arg(f, storeErrorText(error));
        break;
    case StoreFault::RefusedValue:
        why = QStringLiteral("The database \"%1\" refused a value (%2). Check what was "
                             "typed, then try again.")
                  .arg(f, storeErrorText(error));
        break;
    case StoreFault::Other:
        why = QStringLiteral("The database \"%1\" reported: %2.").arg(f, storeErrorText(error));
        break;
    }
    // With an empty what, only the reason is returned; otherwise the two are joined by one space.
    return what.isEmpty() ? why : what + QLatin1Char(' ') + why;
}

// Returns false with error set when the connection cannot open, or when beginning, the body or
// committing fails. After a failure it rolls back. When the body fails, the reason given is the
// query's last error.
bool writeInTransaction(Store &store, Database which, const QString &what,
                        const std::function<bool(QSqlQuery &query)> &body, QString *error)
{
    Connection connection = store.connect(which);
    if (!connection.isOpen()) {
        *error = connection.errorText();
        return false;
    }
    QSqlDatabase db = connection.database();
    // The message is built before the rollback, so it describes the step that failed. The result
    // of the rollback itself is not checked.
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
