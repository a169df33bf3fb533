#pragma once
// The command line and where the data folder comes from.

#include <QString>
#include <QStringList>
#include <memory>

namespace kovrano {

struct CommandLine
{
    enum Action { Run, Help, Version, Subcommand, Error } action = Run;
    QString dataDir;        // from --data-dir, empty if not given
    QString database;       // from --database, empty if not given
    QStringList subcommand; // a subcommand's name and what follows it
    QString error;
};

CommandLine parseCommandLine(const QStringList &arguments);
QString helpText();
QString versionText(); // "Kovrano 1.0"

// The data folder: the command line's, else KOVRANO_DATA_DIR, else the dataDir setting, else
// Kovrano/Database in the platform's per-user data folder.
QString resolveDataDir(const QString &fromCommandLine);

// The database server: the command line's, else KOVRANO_DATABASE, else the database setting;
// empty when the store is the data folder's.
QString resolveDatabase(const QString &fromCommandLine);

class Store;
// The store that the command line and the settings choose, not opened yet: the database server
// when one is named, else the data folder. Nothing, with the reason, when it cannot be used.
std::unique_ptr<Store> chooseStore(const QString &dataDir, const QString &database, QString *error);

} // namespace kovrano
