#pragma once
// What the application hands the set-up window and the automatic backups: the sample bill laid
// out by the billing side, the window as "kovrano setup" opens it, and the backup's failure told
// over the main menu.

#include "setup/setupcontext.h"

namespace kovrano {

class AutoBackup;
class Clock;
class Dialogs;
class ScreenFlow;
class Store;

// A bill of two dishes with the header, dated today, as the bill screen prints it.
SampleBill billingSampleBill(const Clock &clock);

// Opens Kovrano Set-up for the administrator and runs until it is closed. The exit status.
int runSetupWindow(Store &store);

// A failure of the automatic backup is told once that day when the main menu is in front: as it
// opens, or as the failure happens while it is.
void tellBackupFailuresOnMainMenu(ScreenFlow &flow, AutoBackup &backup, Dialogs &dialogs);

} // namespace kovrano
