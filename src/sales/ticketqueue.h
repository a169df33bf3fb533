#pragma once
// The kitchen tickets' print queue: each ticket is stored queued with its round and printed after
// the commit; one printed is marked so, one whose printer failed stays queued with the reason
// until it is printed again, printed elsewhere or handed over by hand. Printing never holds up
// the order.

#include "data/sales/orderbook.h"

#include <QStringList>
#include <functional>

namespace kovrano {

class MachineSettings;

// The printer a station's tickets go to on this PC ("print/station/NAME"); empty: the bill
// printer's.
QString stationPrinter(const MachineSettings &settings, const QString &station);
void setStationPrinter(MachineSettings &settings, const QString &station, const QString &printer);

// Prints a ticket on the named printer (empty: the system's default); false, with the reason,
// when the printer is not there or does not take it.
bool printTicketOn(const QString &printer, const TicketRow &ticket, bool duplicate, QString *error);

using TicketOutput = std::function<bool(const TicketRow &, QString *error)>;

// Prints each ticket through output and marks it printed; a failure is stored with the ticket,
// which stays queued. The failures, one sentence each, in *failures.
void printQueued(OrderBook &book, const QList<TicketRow> &tickets, const TicketOutput &output,
                 const OrderActor &who, QStringList *failures);

// "Bar printer: 2 tickets not printed", one line per station with queued tickets.
QStringList queueNotices(const QList<TicketRow> &queued);

// Whether a queued ticket has waited so long (ten minutes) that the kitchen is asked before it is
// printed: the food may have been made from a ticket handed over already.
bool waitedTooLong(const TicketRow &ticket, const QDateTime &now);

} // namespace kovrano
