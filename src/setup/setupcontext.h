#pragma once
// What the set-up window works through: the seams every screen has.

namespace kovrano {

class Clock;
class Dialogs;
class MachineSettings;
class Store;

struct SetupContext
{
    Dialogs &dialogs;
    Clock &clock;
    Store &store;
    MachineSettings &settings;
};

} // namespace kovrano
