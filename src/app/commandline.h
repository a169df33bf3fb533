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

// A refusal when both --data-dir and --database are given (one store is named, never two);
// empty when at most one is.
QString twoStoresNamed(const QString &dataDir, const QString &database);

class Store;
// The store that is chosen, not opened yet. The command line names it first (--data-dir or
// --database); else the environment (KOVRANO_DATABASE, else KOVRANO_DATA_DIR); else the settings
// (database, else dataDir); else Kovrano/Database in the platform's per-user data folder. What a
// level names wins over every level after it, whichever kind of store that one names. Nothing,
// with the reason, when it cannot be used; *badArguments then says whether the arguments were at
// fault (two stores named, an address of the wrong form) rather than the place they name (a
// data folder that cannot be written).
std::unique_ptr<Store> chooseStore(const QString &dataDir, const QString &database, QString *error,
                                   bool *badArguments = nullptr);

} // namespace kovrano
