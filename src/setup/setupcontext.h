#pragma once
// What the set-up window works through: the seams every screen has.

#include <functional>

namespace kovrano {

class Clock;
class Dialogs;
class MachineSettings;
class Store;

void waitWithEventsRunning(int milliseconds);

struct SetupContext
{
    Dialogs &dialogs;
    Clock &clock;
    Store &store;
    MachineSettings &settings;
    // Waits the given milliseconds with the window's events running (the gate's pause after
    // wrong passwords); tests put one that only records the wait.
    std::function<void(int)> pause = waitWithEventsRunning;
};

} // namespace kovrano
