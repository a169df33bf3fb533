#pragma once
// The subcommands that set up a restaurant and keep its data, run from a terminal without opening
// a window: "kovrano tables set 1-12", "kovrano backup FILE" and the others. Each has its own
// --help. Exit status: 0 done, 1 refused (nothing was changed), 2 bad arguments.

#include <QString>
#include <QStringList>

namespace kovrano {

enum ExitStatus { ExitDone = 0, ExitRefused = 1, ExitBadArguments = 2 };

bool isSubcommand(const QString &name);
// What a subcommand runs under: most need only a QCoreApplication; one that paints (prints or
// writes PDF files) needs fonts, a QGuiApplication on the offscreen platform; one that opens a
// window needs the windowing application, and a display.
enum class SubcommandNeeds { Nothing, Painting, Windows };
SubcommandNeeds subcommandNeeds(const QString &name);

// One line per subcommand, for "kovrano --help".
QString subcommandsSummary();

// What "kovrano NAME --help" prints; empty for a name that is no subcommand.
QString subcommandHelp(const QString &name);

// Runs a subcommand. arguments begin with its name; dataDir and database are the --data-dir and
// --database given before it (one given after it counts instead).
int runSubcommand(const QStringList &arguments, const QString &dataDir, const QString &database);

} // namespace kovrano
