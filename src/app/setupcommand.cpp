/*
 * Runs the setup window on its own event loop. It also ties the automatic backup's failure message
 * to the main menu, so the message only comes up while that menu is in front.
 */
#include "setupcommand.h"

#include "screenflow.h"

#include "core/clock.h"
#include "core/dialogs.h"
#include "core/machinesettings.h"
#include "setup/autobackup.h"
#include "setup/setupwindow.h"

#include <QApplication>
#include <QTimer>

namespace kovrano {

int runSetupWindow(Store &store)
{
    QtDialogs dialogs;
    SystemClock clock;
    QtMachineSettings settings;
    SetupContext context{dialogs, clock, store, settings};
    std::unique_ptr<SetupWindow> window = SetupWindow::open(context);
    // A null window from SetupWindow::open ends the command with exit code 1, and no event loop is
    // started.
    if (!window)
        return 1;
    window->show();
    // The event loop returns once the last window closes, and its code becomes the command's exit
    // code.
    QApplication::setQuitOnLastWindowClosed(true);
    return QApplication::exec();
}

void tellBackupFailuresOnMainMenu(ScreenFlow &flow, AutoBackup &backup, Dialogs &dialogs)
{
    const auto tell = [&flow, &backup, &dialogs] {
        if (flow.front() == ScreenId::Form5)
            backup.tellFailure(dialogs, flow.screen(ScreenId::Form5));
    };
    // After the step that showed the menu, so that the box comes up over it.
    QObject::connect(&flow, &ScreenFlow::shown, &backup, [tell, &backup](ScreenId id) {
        if (id == ScreenId::Form5)
            QTimer::singleShot(0, &backup, tell);
    });
    // This also covers a backup that finishes while the main menu is already in front.
    QObject::connect(&backup, &AutoBackup::finished, &flow, tell);
}

} // namespace kovrano
