// Kovrano: the front office of Hotel Velmora.

#include "app/commandline.h"
#include "app/core/clock.h"
#include "app/core/dialogs.h"
#include "app/core/look.h"
#include "app/screenflow.h"
#include "data/store.h"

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
    if (canShowWindows()) {
        QApplication app(argc, argv);
        QMessageBox::critical(nullptr, applicationTitle(), message);
    }
    return 2;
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
        return 1;
    case CommandLine::SetAdminPassword:
    case CommandLine::Run:
        break;
    }

    const QString folder = resolveDataDir(command.dataDir);
    QString error;
    if (!Store::usableFolder(folder, &error))
        return refuseToStart(argc, argv, error);

    if (command.action == CommandLine::SetAdminPassword) {
        std::fprintf(stderr, "kovrano: set-admin-password is not available yet.\n");
        return 1;
    }

    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Kovrano"));
    QApplication::setApplicationName(QStringLiteral("Kovrano"));
    QApplication::setApplicationVersion(QStringLiteral("1.0"));
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setQuitOnLastWindowClosed(false);
    installFontSubstitutes();

    std::unique_ptr<Store> store = Store::sqlite(folder);
    if (!store->open(&error)) {
        std::fprintf(stderr, "kovrano: %s\n", qPrintable(error));
        if (canShowWindows())
            QMessageBox::critical(nullptr, applicationTitle(), error);
        return 2;
    }

    QtDialogs dialogs;
    SystemClock clock;
    ScreenFlow flow(dialogs, clock, *store);
    QObject::connect(&flow, &ScreenFlow::allClosed, &app, &QApplication::quit, Qt::QueuedConnection);
    flow.start();
    return app.exec();
}
