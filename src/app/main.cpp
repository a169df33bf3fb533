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

using namespace kovrano;

namespace {

bool canShowWindows()
{
    const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM");
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return false;
    return qEnvironmentVariableIsSet("DISPLAY") || qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
}

// A start-up failure: told on the terminal and, where a desktop is there, in a box.
int refuseToStart(int argc, char **argv, const QString &message)
{
    std::fprintf(stderr, "kovrano: %s\n", qPrintable(message));
    if (!canShowWindows())
        return 2;
    if (qobject_cast<QApplication *>(QCoreApplication::instance())) {
        QMessageBox::critical(nullptr, applicationTitle(), message);
    } else {
        QApplication app(argc, argv);
        QMessageBox::critical(nullptr, applicationTitle(), message);
    }
    return 2;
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
    case CommandLine::Run:
        break;
    }

    QString error;
    std::unique_ptr<Store> store = chooseStore(command.dataDir, command.database, &error);
    if (!store)
        return refuseToStart(argc, argv, error);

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
