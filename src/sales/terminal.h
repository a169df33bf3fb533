#pragma once
// This PC as the orders name it, and the business day a moment belongs to.

#include <QDateTime>
#include <QString>

namespace kovrano {

class MachineSettings;

// The name set up for this terminal ("terminal/name"), else the PC's host name.
QString terminalName(const MachineSettings &settings);

// The hour at which a business day begins (04:00 unless set up otherwise, "day/cutoff"), so that
// an order at 00:30 belongs to the evening before.
int dayCutoffHour(const MachineSettings &settings);

// The business day of a moment, as yyyy-MM-dd.
QString businessDay(const QDateTime &moment, int cutoffHour = 4);

} // namespace kovrano
