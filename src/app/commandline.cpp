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
               "  --data-dir DIR      Keep the databases in DIR. Without it: the KOVRANO_DATA_DIR\n"
               "                      environment variable, else the dataDir setting, else\n"
               "                      Kovrano/Database in the per-user data folder.\n"
               "  --database URL      Keep the databases on a PostgreSQL server, as\n"
               "                      postgresql://USER@HOST:PORT/DBNAME; the password comes\n"
               "                      from PGPASSWORD or the password file (~/.pgpass). Without\n"
               "                      it: the KOVRANO_DATABASE environment variable, else the\n"
               "                      database setting, else the data folder.\n"
               "\n"
               "Commands:\n") +
           subcommandsSummary() +
           QStringLiteral("\n\"kovrano COMMAND --help\" tells more about a command.\n");
}

CommandLine parseCommandLine(const QStringList &arguments)
{
    QCommandLineParser parser;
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
    if (!parser.parse(arguments)) {
        out.action = CommandLine::Error;
        out.error = parser.errorText();
        return out;
    }
    out.dataDir = parser.value(dataDir);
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
    if (parser.isSet(help)) {
        out.action = CommandLine::Help;
        return out;
    }
    if (parser.isSet(version)) {
        out.action = CommandLine::Version;
        return out;
    }
    const QStringList rest = parser.positionalArguments();
    if (!rest.isEmpty() && isSubcommand(rest.first())) {
        out.action = CommandLine::Subcommand;
        out.subcommand = rest;
    } else if (!rest.isEmpty()) {
        out.action = CommandLine::Error;
        out.error = QStringLiteral("Unknown command: %1").arg(rest.join(QLatin1Char(' ')));
    }
    return out;
}

QString resolveDataDir(const QString &fromCommandLine)
{
    if (!fromCommandLine.isEmpty())
        return QDir::cleanPath(QDir::current().absoluteFilePath(fromCommandLine));
    const QString fromEnvironment = qEnvironmentVariable("KOVRANO_DATA_DIR");
    if (!fromEnvironment.isEmpty())
        return QDir::cleanPath(QDir::current().absoluteFilePath(fromEnvironment));
    QSettings settings(QStringLiteral("Kovrano"), QStringLiteral("Kovrano"));
    const QString fromSettings = settings.value(QStringLiteral("dataDir")).toString();
    if (!fromSettings.isEmpty())
        return fromSettings;
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("Kovrano/Database"));
}

QString resolveDatabase(const QString &fromCommandLine)
{
    if (!fromCommandLine.isEmpty())
        return fromCommandLine;
    const QString fromEnvironment = qEnvironmentVariable("KOVRANO_DATABASE");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    QSettings settings(QStringLiteral("Kovrano"), QStringLiteral("Kovrano"));
    return settings.value(QStringLiteral("database")).toString();
}

std::unique_ptr<Store> chooseStore(const QString &dataDir, const QString &database, QString *error)
{
    const QString server = resolveDatabase(database);
    if (!server.isEmpty())
        return Store::postgresql(server, error);
    const QString folder = resolveDataDir(dataDir);
    if (!Store::usableFolder(folder, error))
        return nullptr;
    return Store::sqlite(folder);
}

} // namespace kovrano
