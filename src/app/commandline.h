#pragma once
// The command line and where the data folder comes from.

#include <QString>
#include <QStringList>

namespace kovrano {

struct CommandLine
{
    enum Action { Run, Help, Version, SetAdminPassword, Subcommand, Error } action = Run;
    QString dataDir;        // from --data-dir, empty if not given
    QStringList subcommand; // a subcommand's name and what follows it
    QString error;
};

CommandLine parseCommandLine(const QStringList &arguments);
QString helpText();
QString versionText(); // "Kovrano 1.0"

// The data folder: the command line's, else KOVRANO_DATA_DIR, else the dataDir setting, else
// Kovrano/Database in the platform's per-user data folder.
QString resolveDataDir(const QString &fromCommandLine);

} // namespace kovrano
