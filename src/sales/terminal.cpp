/*
 * Reads this terminal's name and day cut-off from settings, and maps a moment to its business day
 * by shifting it back by the cut-off hours.
 */
#include "terminal.h"

#include "core/machinesettings.h"

#include <QSysInfo>

namespace kovrano {

QString terminalName(const MachineSettings &settings)
{
    const QString set =
        settings.text(QStringLiteral("terminal/name")).value_or(QString()).trimmed();
    if (!set.isEmpty())
        return set;
    const QString host = QSysInfo::machineHostName();
    return host.isEmpty() ? QStringLiteral("this PC") : host;
}

int dayCutoffHour(const MachineSettings &settings)
{
    bool ok = false;
    const int hour = settings.text(QStringLiteral("day/cutoff")).value_or(QString()).toInt(&ok);
    return ok && hour >= 0 && hour < 24 ? hour : 4;
}

QString businessDay(const QDateTime &moment, int cutoffHour)
{
    // Example with cut-off 4: local 00:30 on the 14th, less four hours, is 20:30 on the 13th.
    return moment.toLocalTime().addSecs(-qint64(cutoffHour) * 3600).date().toString(Qt::ISODate);
}

} // namespace kovrano
