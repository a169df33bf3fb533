#pragma once
// The set-up window as "kovrano setup" opens it, and the automatic backup's failure told over the
// main menu.

namespace kovrano {

class AutoBackup;
class Dialogs;
class ScreenFlow;
class Store;

// Opens Kovrano Set-up for the administrator and runs until it is closed. The exit status.
int runSetupWindow(Store &store);

// A failure of the automatic backup is told once that day when the main menu is in front: as it
// opens, or as the failure happens while it is.
void tellBackupFailuresOnMainMenu(ScreenFlow &flow, AutoBackup &backup, Dialogs &dialogs);

} // namespace kovrano
