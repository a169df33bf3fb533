#pragma once
// What the set-up window works through: the seams every screen has, the header a store without
// one starts with, and the sample bill, which the billing side lays out and the application
// hands in (the set-up window does not reach into another feature).

#include "data/restaurantheader.h"

#include <QSize>
#include <functional>

class QPainter;
class QPrinter;

namespace kovrano {

class Clock;
class Dialogs;
class MachineSettings;
class Store;

struct SampleBill
{
    // Paints a sample bill with the header onto a whole page of the given size in twips, as the
    // bill screen's Print lays it out on that paper.
    std::function<void(QPainter &, const QSize &, const RestaurantHeader &)> paint;
    // Prints it on the printer as it is set up. False, with the reason, when it could not.
    std::function<bool(QPrinter &, const RestaurantHeader &, QString *)> print;
};

struct SetupContext
{
    Dialogs &dialogs;
    Clock &clock;
    Store &store;
    MachineSettings &settings;
    RestaurantHeader firstUseHeader; // this machine's, for a store that has no header yet
    SampleBill sample;
};

} // namespace kovrano
