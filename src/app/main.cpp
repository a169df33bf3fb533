// Kovrano: the front office of Hotel Velmora.

#include "app/commandline.h"
#include "app/screenflow.h"
#include "app/setupcommand.h"
#include "app/subcommands.h"
#include "core/clock.h"
#include "core/dialogs.h"
#include "core/look.h"
#include "core/machinesettings.h"
#include "data/store.h"
#include "setup/autobackup.h"

#include <QApplication>
#include <QMessageBox>
#include <QStyleFactory>
#include <cstdio>
#include <memory>
#include <utility>

using namespace kovrano;

namespace {

bool canShowWindows()
{
    const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM");
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return false;
    return qEnvironmentVariableIsSet("DISPLAY") || qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
}

// A start-up failure: told on the terminal and, where a desktop is there and the command is
// not one for the terminal only, in a box. Ends with the status given.
int refuseToStart(int argc, char **argv, const QString &message, int status,
                  bool terminalOnly = false)
{
    std::fprintf(stderr, "kovrano: %s\n", qPrintable(message));
    if (terminalOnly || !canShowWindows())
        return status;
    if (qobject_cast<QApplication *>(QCoreApplication::instance())) {
        QMessageBox::critical(nullptr, applicationTitle(), message);
    } else {
        QApplication app(argc, argv);
        QMessageBox::critical(nullptr, applicationTitle(), message);
    }
    return status;
}

// While the window system starts, Qt's messages are held back: started from ssh or a text
// console, Qt finds no display and aborts after a few lines of its own. Then one line of ours
// says what to do instead, and the program ends with status 2. Any other failure to start (a
// platform plugin missing) is shown in Qt's own words.
QStringList heldMessages;

[[noreturn]] void cannotStartWindows(const QString &fatal)
{
    const bool noDisplay =
        (!qEnvironmentVariableIsSet("DISPLAY") && !qEnvironmentVariableIsSet("WAYLAND_DISPLAY")) ||
        !heldMessages.filter(QStringLiteral("connect to display"), Qt::CaseInsensitive).isEmpty();
    if (noDisplay)
        std::fputs("kovrano: the Kovrano window needs the desktop, and no display was found "
                   "here; the commands work without one (kovrano --help).\n",
                   stderr);
    else
        std::fprintf(stderr, "%s\n%s\n", qPrintable(heldMessages.join(QLatin1Char('\n'))),
                     qPrintable(fatal));
    std::fflush(stderr);
    std::_Exit(2);
}

void holdMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    const QString line = qFormatLogMessage(type, context, text);
    if (type == QtFatalMsg)
        cannotStartWindows(line);
    heldMessages << line;
}

// The application with its windows, or the end of the program where there is no desktop.
std::unique_ptr<QApplication> startWindows(int &argc, char **argv)
{
    const QtMessageHandler before = qInstallMessageHandler(holdMessage);
    auto app = std::make_unique<QApplication>(argc, argv);
    qInstallMessageHandler(before);
    for (const QString &line : std::exchange(heldMessages, {}))
        std::fprintf(stderr, "%s\n", qPrintable(line));
    return app;
}

// What the start of the store did that the operator should know (a restore cut off by a crash
// finished or undone, leftovers removed): told on the terminal and, in the program, in a box.
void tellNotices(const Store &store, bool inBoxes)
{
    for (const QString &notice : store.notices()) {
        std::fprintf(stderr, "kovrano: %s\n", qPrintable(notice));
        if (inBoxes && canShowWindows())
            QMessageBox::information(nullptr, applicationTitle(), notice);
    }
}

// The windowing application's names, look and fonts.
void setUpApplication()
{
    QApplication::setOrganizationName(QStringLiteral("Kovrano"));
    QApplication::setApplicationName(QStringLiteral("Kovrano"));
    QApplication::setApplicationVersion(QStringLiteral("1.0"));
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    installFontSubstitutes();
}

} // namespace

int main(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const CommandLine command = parseCommandLine(arguments);
    switch (command.action) {
    case CommandLine::Help:
        std::fputs(qPrintable(helpText()), stdout);
        return 0;
    case CommandLine::Version:
        std::printf("%s\n", qPrintable(versionText()));
        return 0;
    case CommandLine::Error:
        std::fprintf(stderr, "kovrano: %s\n%s", qPrintable(command.error), qPrintable(helpText()));
        return ExitBadArguments;
    case CommandLine::Subcommand: {
        const SubcommandNeeds needs = subcommandNeeds(command.subcommand.value(0));
        // A command that opens a window gets the windowing application where there is a desktop;
        // without one it says so itself.
        if (needs == SubcommandNeeds::Windows && canShowWindows()) {
            const std::unique_ptr<QApplication> windows = startWindows(argc, argv);
            setUpApplication();
            return runSubcommand(command.subcommand, command.dataDir, command.database);
        }
        if (needs == SubcommandNeeds::Painting) {
            // Painting needs fonts, not a display: it shows no window.
            qputenv("QT_QPA_PLATFORM", "offscreen");
            QGuiApplication painting(argc, argv);
            return runSubcommand(command.subcommand, command.dataDir, command.database);
        }
        QCoreApplication core(argc, argv);
        return runSubcommand(command.subcommand, command.dataDir, command.database);
    }
    case CommandLine::Run:
        break;
    }

    QString error;

    // The desktop first: without one nothing else is looked at.
    const std::unique_ptr<QApplication> windows = startWindows(argc, argv);
    QApplication &app = *windows;
    bool badArguments = false;
    std::unique_ptr<Store> store =
        chooseStore(command.dataDir, command.database, &error, &badArguments);
    if (!store)
        return refuseToStart(argc, argv, error, badArguments ? ExitBadArguments : ExitRefused);

    setUpApplication();
    QApplication::setQuitOnLastWindowClosed(false);

    // A store that cannot be opened is a refusal, as in the commands.
    const bool opened = store->open(&error);
    tellNotices(*store, true);
    if (!opened)
        return refuseToStart(argc, argv, error, ExitRefused);

    QtDialogs dialogs;
    SystemClock clock;
    QtMachineSettings settings;
    ScreenFlow flow(dialogs, clock, *store, settings);
    QObject::connect(&flow, &ScreenFlow::allClosed, &app, &QApplication::quit,
                     Qt::QueuedConnection);
    AutoBackup backup(*store, clock, settings);
    tellBackupFailuresOnMainMenu(flow, backup, dialogs);
    flow.start();
    backup.start();
    return app.exec();
}
