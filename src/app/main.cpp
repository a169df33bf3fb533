// Kovrano: the front office of Hotel Velmora.

#include "app/commandline.h"
#include "app/screenflow.h"
#include "app/setupcommand.h"
#include "app/subcommands.h"
#include "core/clock.h"
#include "core/dialogs.h"
#include "core/look.h"
#include "core/machinesettings.h"
#include "data/adminpassword.h"
#include "data/store.h"
#include "setup/autobackup.h"

#include <QApplication>
#include <QMessageBox>
#include <QStyleFactory>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>

#include <termios.h>
#include <unistd.h>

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
// not one for the terminal only, in a box.
int refuseToStart(int argc, char **argv, const QString &message, bool terminalOnly = false)
{
    std::fprintf(stderr, "kovrano: %s\n", qPrintable(message));
    if (terminalOnly || !canShowWindows())
        return 2;
    if (qobject_cast<QApplication *>(QCoreApplication::instance())) {
        QMessageBox::critical(nullptr, applicationTitle(), message);
    } else {
        QApplication app(argc, argv);
        QMessageBox::critical(nullptr, applicationTitle(), message);
    }
    return 2;
}

// The terminal's settings while a password is typed without echo; put back on every way out,
// an interrupt included.
struct termios savedTerminal;
volatile std::sig_atomic_t echoIsOff = 0;

void restoreEcho()
{
    if (echoIsOff) {
        tcsetattr(STDIN_FILENO, TCSANOW, &savedTerminal);
        echoIsOff = 0;
    }
}

void restoreEchoAndStop(int signal)
{
    restoreEcho();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// One line of standard input without its line end, not echoed when it comes from a terminal.
// Nothing at the end of the input.
std::optional<QString> readPasswordLine(const char *prompt)
{
    const bool terminal = isatty(STDIN_FILENO);
    if (terminal) {
        std::fputs(prompt, stderr);
        std::fflush(stderr);
        if (tcgetattr(STDIN_FILENO, &savedTerminal) == 0) {
            struct termios quiet = savedTerminal;
            quiet.c_lflag &= ~tcflag_t(ECHO);
            quiet.c_lflag |= ECHONL; // the Enter key still moves to the next line
            for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
                std::signal(signal, restoreEchoAndStop);
            echoIsOff = 1;
            tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
        }
    }
    std::string line;
    const bool got = bool(std::getline(std::cin, line));
    restoreEcho();
    if (!got)
        return std::nullopt;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return QString::fromLocal8Bit(line.data(), qsizetype(line.size()));
}

// kovrano set-admin-password: the new password is read twice and only its hash is stored.
int setAdminPassword(Store &store)
{
    const std::optional<QString> first = readPasswordLine("New administrator password: ");
    if (!first) {
        std::fprintf(stderr, "kovrano: no password was given; nothing was changed.\n");
        return 1;
    }
    if (first->trimmed().isEmpty()) {
        std::fprintf(stderr, "kovrano: the administrator password cannot be empty or blanks "
                             "only; nothing was changed.\n");
        return 1;
    }
    const std::optional<QString> second = readPasswordLine("Type it again: ");
    if (!second || *second != *first) {
        std::fprintf(stderr, "kovrano: the two passwords are not the same; nothing was "
                             "changed.\n");
        return 1;
    }
    QString error;
    if (!store.open(&error) || !AdminPassword(store).set(*first, &error)) {
        std::fprintf(stderr, "kovrano: %s\nNothing was changed.\n", qPrintable(error));
        return 2;
    }
    std::printf("The administrator password of the store in \"%s\" has been changed.\n",
                qPrintable(store.place()));
    return 0;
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
            QApplication app(argc, argv);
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
    case CommandLine::SetAdminPassword:
    case CommandLine::Run:
        break;
    }

    QString error;
    std::unique_ptr<Store> store = chooseStore(command.dataDir, command.database, &error);
    if (!store)
        return refuseToStart(argc, argv, error, command.action == CommandLine::SetAdminPassword);

    if (command.action == CommandLine::SetAdminPassword) {
        QCoreApplication core(argc, argv);
        return setAdminPassword(*store);
    }

    QApplication app(argc, argv);
    setUpApplication();
    QApplication::setQuitOnLastWindowClosed(false);

    if (!store->open(&error))
        return refuseToStart(argc, argv, error);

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
