#pragma once
// A kitchen order ticket on paper: "KOT" and its number (or "CANCELLED" for a line taken back),
// the station, table, waiter, time and round, then each line as quantity x item, in type large
// enough to read at arm's length on an 80 mm roll. A reprint is headed "DUPLICATE".

#include "data/sales/orderbook.h"

#include <QString>

class QPagedPaintDevice;

namespace kovrano {

class PagedPainter;

// The ticket's texts from the top, one per printed line (for tests and the screen's list).
QStringList ticketTexts(const TicketRow &ticket, bool duplicate);

void paintTicket(PagedPainter &pages, const TicketRow &ticket, bool duplicate);

// Prints the ticket on a printer (a roll or a sheet, as its page is), or into a PDF writer.
bool printTicket(QPagedPaintDevice &device, const TicketRow &ticket, bool duplicate,
                 QString *error);

// Writes the ticket into a new PDF file on an 80 mm roll; refused when the name is taken.
bool writeTicketPdf(const QString &path, const TicketRow &ticket, bool duplicate, QString *error);

// "kot-2026-12-13-5.pdf": the file a ticket is written into in a folder of tickets.
QString ticketFileName(const TicketRow &ticket, bool duplicate);

} // namespace kovrano
