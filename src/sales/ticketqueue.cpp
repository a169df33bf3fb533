/*
 * Maps kitchen stations to printers through machine settings, prints tickets on a named or default
 * printer, and works through queued tickets. printQueued sends each ticket to a caller-given
 * output, then tells the order book whether it printed or why it failed. queueNotices and
 * waitedTooLong read the queue for the screen.
 */
#include "ticketqueue.h"

#include "kitchenticket.h"

#include "core/machinesettings.h"

#include <QMap>
#include <QPrinter>
#include <QPrinterInfo>

namespace kovrano {

QString stationPrinter(const MachineSettings &settings, const QString &station)
{
    // A station with no setting gives an empty name.
    return settings.text(QStringLiteral("print/station/") + station).value_or(QString());
}

void setStationPrinter(MachineSettings &settings, const QString &station, const QString &printer)
{
    settings.setText(QStringLiteral("print/station/") + station, printer);
}

bool printTicketOn(const QString &printer, const TicketRow &ticket, bool duplicate, QString *error)
{
    const QPrinterInfo info =
        printer.isEmpty() ? QPrinterInfo::defaultPrinter() : QPrinterInfo::printerInfo(printer);
    if (info.isNull()) {
        *error = printer.isEmpty() ? QStringLiteral("no printer is set up on this PC")
                                   : QStringLiteral("the printer \"%1\" is not there").arg(printer);
        return false;
    }
    QPrinter device(info, QPrinter::HighResolution);
    device.setDocName(QStringLiteral("KOT %1").arg(ticket.number));
    return printTicket(device, ticket, duplicate, error);
}

void printQueued(OrderBook &book, const QList<TicketRow> &tickets, const TicketOutput &output,
                 const OrderActor &who, QStringList *failures)
{
    for (const TicketRow &ticket : tickets) {
        QString why;
        QString stored;
        // A ticket that printed but could not be marked is still reported, and is not retried
        // here.
        if (output(ticket, &why)) {
            if (!book.markPrinted(ticket.key, who, &stored))
                failures->append(QStringLiteral("KOT %1 was printed, but the store could not be "
                                                "told: %2")
                                     .arg(ticket.number)
                                     .arg(stored));
            continue;
        }
        // markFailed's own failure text is not reported; only the print's reason is.
        book.markFailed(ticket.key, why, &stored);
        failures->append(QStringLiteral("KOT %1 (%2) was not printed: %3. It stays queued.")
                             .arg(ticket.number)
                             .arg(ticket.station, why));
    }
}

QStringList queueNotices(const QList<TicketRow> &queued)
{
    QMap<QString, int> perStation;
    // QMap keeps stations in key order, so the notices come out sorted by station name.
    for (const TicketRow &ticket : queued)
        ++perStation[ticket.station];
    QStringList out;
    for (auto it = perStation.cbegin(); it != perStation.cend(); ++it) {
        QString name = it.key();
        // Example: station "bar" with two tickets gives "Bar printer: 2 tickets not printed".
        if (!name.isEmpty())
            name[0] = name[0].toUpper();
        out << QStringLiteral("%1 printer: %2 %3 not printed")
                   .arg(name)
                   .arg(it.value())
                   .arg(it.value() == 1 ? QStringLiteral("ticket") : QStringLiteral("tickets"));
    }
    return out;
}

bool waitedTooLong(const TicketRow &ticket, const QDateTime &now)
{
    // A ticket with no valid creation time never counts as late, and exactly ten minutes is not
    // yet too long.
    return ticket.createdAt.isValid() && ticket.createdAt.secsTo(now) > 10 * 60;
}

} // namespace kovrano
