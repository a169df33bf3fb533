/*
 * Turns the program's arguments into a CommandLine and picks the store the program will use.
 * parseArguments runs QCommandLineParser and stops reading options at the first positional
 * argument, so a subcommand's own flags reach it untouched. An empty folder or address is refused
 * before help or version is looked at, and those come before any command. parseCommandLine then
 * refuses --data-dir and --database together unless help or version was asked. chooseStore walks
 * the command line, the environment, the settings and a default folder, and the first level naming
 * anything wins; it returns a PostgreSQL or SQLite Store without opening it.
 */
#include "commandline.h"

#include "data/store.h"
#include "subcommands.h"

#include <QCommandLineParser>
#include <QDir>
#include <QSettings>
#include <QStandardPaths>

namespace kovrano {

QString versionText()
{
    return QStringLiteral("Kovrano 1.0");
}

QString helpText()
{
    return QStringLiteral(
               "Usage: kovrano [options]\n"
               "       kovrano [--data-dir DIR] COMMAND [--help] [ARGUMENTS]\n"
               "\n"
               "Kovrano 1.0, the front office of Hotel Velmora.\n"
               "\n"
               "Options:\n"
               "  -h, --help          Show this help and end.\n"
               "  -v, --version       Show the version and end.\n"
               "  --data-dir DIR      Keep the databases in DIR.\n"
               "  --database URL      Keep the databases on a PostgreSQL server, as\n"
               "                      postgresql://USER@HOST:PORT/DBNAME; the password comes\n"
               "                      from PGPASSWORD or the password file (~/.pgpass).\n"
               "                      Give one of --data-dir and --database, not both. Without\n"
               "                      either: the KOVRANO_DATABASE environment variable, else\n"
               "                      KOVRANO_DATA_DIR, else the database setting, else the\n"
               "                      dataDir setting, else Kovrano/Database in the per-user\n"
               "                      data folder.\n"
               "\n"
               "Commands:\n") +
           subcommandsSummary() +
           QStringLiteral("\n\"kovrano COMMAND --help\" tells more about a command.\n");
}

namespace {

CommandLine parseArguments(const QStringList &arguments)
{
    QCommandLineParser parser;
    // In this mode "-data-dir" reads as "--data-dir", and "-hv" is not split into -h and -v but
    // taken as one unknown option.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QString());
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")}, QString());
    const QCommandLineOption dataDir(QStringLiteral("data-dir"), QString(), QStringLiteral("DIR"));
    const QCommandLineOption database(QStringLiteral("database"), QString(), QStringLiteral("URL"));
    parser.addOption(help);
    parser.addOption(version);
    parser.addOption(dataDir);
    parser.addOption(database);
    parser.addPositionalArgument(QStringLiteral("command"), QString());
    // What follows a command is the command's own.
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);

    CommandLine out;
    // An unknown option before the command, or an option without its value, ends here with the
    // parser's own text.
    if (!parser.parse(arguments)) {
        out.action = CommandLine::Error;
        out.error = parser.errorText();
        return out;
    }
    out.dataDir = parser.value(dataDir);
    // "--data-dir=" is set yet empty; it is refused instead of silently falling through to the
    // environment or the settings.
    if (parser.isSet(dataDir) && out.dataDir.isEmpty()) {
        out.action = CommandLine::Error;
        out.error = QStringLiteral("--data-dir needs a folder.");
        return out;
    }
    out.database = parser.value(database);
    if (parser.isSet(database) && out.database.isEmpty()) {
        out.action = CommandLine::Error;
        out.error = QStringLiteral("--database needs an address.");
        return out;
    }
    // When both are given, help wins: "kovrano -h -v" prints the help.
    if (parser.isSet(help)) {
        out.action = CommandLine::Help;
        return out;
    }
    if (parser.isSet(version)) {
        out.action = CommandLine::Version;
        return out;
    }
    const QStringList rest = parser.positionalArguments();
    // Only the first positional argument names the command, and all of them go to it. "kovrano foo
    // bar" with foo unknown gives "Unknown command: foo bar"; with no positional argument the
    // action stays Run.
    if (!rest.isEmpty() && isSubcommand(rest.first())) {
        out.action = CommandLine::Subcommand;
        out.subcommand = rest;
    } else if (!rest.isEmpty()) {
        out.action = CommandLine::Error;
        out.error = QStringLiteral("Unknown command: %1").arg(rest.join(QLatin1Char(' ')));
    }
    return out;
}

} // namespace

CommandLine parseCommandLine(const QStringList &arguments)
{
    CommandLine out = parseArguments(arguments);
    const QString both = twoStoresNamed(out.dataDir, out.database);
    // Help and version still answer even when both stores are named.
    if (!both.isEmpty() && out.action != CommandLine::Help && out.action != CommandLine::Version) {
        out.action = CommandLine::Error;
        out.error = both;
    }
    return out;
}

QString twoStoresNamed(const QString &dataDir, const QString &database)
{
    if (dataDir.isEmpty() || database.isEmpty())
        return QString();
    return QStringLiteral("--data-dir and --database name two stores; give one of them.");
}

namespace {

// A store as one level names it: a data folder or a database server; neither when it names none.
struct StorePlace
{
    QString folder;
    QString server;
    bool named() const { return !folder.isEmpty() || !server.isEmpty(); }
};

StorePlace placeFrom(const QString &folder, const QString &server)
{
    // A level that names both means the server, as it always has.
    return server.isEmpty() ? StorePlace{folder, QString()} : StorePlace{QString(), server};
}

StorePlace chosenPlace(const QString &dataDir, const QString &database)
{
    // Example: with no flags and only KOVRANO_DATA_DIR set, the command line names nothing and the
    // environment's folder is used; if KOVRANO_DATABASE is set as well, placeFrom takes the
    // server.
    StorePlace place = placeFrom(dataDir, database);
    if (!place.named())
        place = placeFrom(qEnvironmentVariable("KOVRANO_DATA_DIR"),
                          qEnvironmentVariable("KOVRANO_DATABASE"));
    if (!place.named()) {
        // The settings are read from the organisation and application both named Kovrano, the
        // names main sets for the windowing application.
        const QSettings settings(QStringLiteral("Kovrano"), QStringLiteral("Kovrano"));
        place = placeFrom(settings.value(QStringLiteral("dataDir")).toString(),
                          settings.value(QStringLiteral("database")).toString());
    }
    if (!place.named())
        place.folder = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
                           .filePath(QStringLiteral("Kovrano/Database"));
    return place;
}

} // namespace

std::unique_ptr<Store> chooseStore(const QString &dataDir, const QString &database, QString *error,
                                   bool *badArguments)
{
    bool ignored = false;
    // The reference points at the caller's flag, or at a local when none was given, so the writes
    // below need no null checks.
    bool &bad = badArguments ? *badArguments : ignored;
    // Bad starts true, so every return before the folder check counts as the arguments' fault,
    // including a server address that Store::postgresql refuses.
    bad = true;
    if (const QString both = twoStoresNamed(dataDir, database); !both.isEmpty()) {
        *error = both;
        return nullptr;
    }
    const StorePlace place = chosenPlace(dataDir, database);
    if (!place.server.isEmpty())
        return Store::postgresql(place.server, error);
    // A relative folder is resolved against the current directory and cleaned: "data/../db" run
    // from /srv/run becomes /srv/run/db.
    const QString folder = QDir::cleanPath(QDir::current().absoluteFilePath(place.folder));
    // A folder that cannot be used is no fault of the arguments: it is refused.
    bad = false;
    if (!Store::usableFolder(folder, error))
        return nullptr;
    // The store is only made here; opening it is left to the caller.
    return Store::sqlite(folder);
}

} // namespace kovrano
