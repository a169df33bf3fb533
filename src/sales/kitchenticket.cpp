/*
 * Turns a kitchen ticket row into printed lines and lays them out on a narrow page. ticketTexts
 * builds the texts from top to bottom, and paintTicket walks that same list by index, giving each
 * line its size, weight and alignment and drawing rules between the header, the order details and
 * the body. printTicket opens the sheets on any paged device with a small margin and drives
 * paintTicket through a PagedPainter. writeTicketPdf points printTicket at a PDF writer over a
 * newly created file, and ticketFileName names such a file.
 */
#include "kitchenticket.h"

#include "core/billdocument.h"
#include "core/billprinter.h"
#include "core/billreceipt.h"
#include "data/storefiles.h"
#include "printing/pagedpainter.h"

#include <QFileInfo>
#include <QFontMetricsF>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <cmath>

namespace kovrano {

namespace {
// The same margin is passed to beginSheets and then set on all four sides of the frame.
constexpr int kTicketMargin = 144; // a tenth of an inch: a roll has no room for more
} // namespace

// paintTicket reads this list by index in exactly this order: an optional "DUPLICATE", the
// heading, the station, table and round, waiter, time, then one entry per body line. Adding or
// moving an entry means changing paintTicket too.
QStringList ticketTexts(const TicketRow &ticket, bool duplicate)
{
    QStringList out;
    if (duplicate)
        out << QStringLiteral("DUPLICATE");
    out << (ticket.kind == QLatin1String("CANCELLED")
                ? QStringLiteral("CANCELLED %1").arg(ticket.number)
                : QStringLiteral("KOT %1").arg(ticket.number));
    out << ticket.station.toUpper();
    out << QStringLiteral("Table %1   Round %2").arg(ticket.table).arg(ticket.round);
    out << QStringLiteral("Waiter: %1").arg(ticket.waiter);
    out << ticket.createdAt.toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm"));
    // A body with no newline gives one entry, and an empty body gives one empty entry.
    out << ticket.body.split(QLatin1Char('\n'));
    return out;
}

void paintTicket(PagedPainter &pages, const TicketRow &ticket, bool duplicate)
{
    const int width = pages.frame().bodyWidth();
    // Large type: the body's lines at 14 pt on a roll of 80 mm, a little less on 58 mm.
    const double body = width < 3600 ? 12 : 14;
    // Each text is broken into pieces that fit the body width. Each piece gets a band as tall as
    // the font's line spacing, rounded up to a whole unit.
    auto line = [&](const QString &text, double points, bool bold, Qt::Alignment align) {
        const QFont font = billFont(points, bold);
        for (const QString &piece : linesToFit(text, font, width)) {
            Band band;
            band.height = int(std::ceil(QFontMetricsF(font).lineSpacing()));
            band.items << BandItem::label(QRect(0, 0, width, band.height), piece, font, align);
            pages.add(band);
        }
    };
    auto rule = [&] {
        Band band;
        band.height = 160;
        band.items << BandItem::rule(QPoint(0, 80), QPoint(width, 80), 20);
        pages.add(band);
    };
    const QStringList texts = ticketTexts(ticket, duplicate);
    // i follows ticketTexts' order. With duplicate set, the first entry is the extra "DUPLICATE"
    // heading, so every later read shifts by one.
    int i = 0;
    if (duplicate)
        line(texts[i++], body, true, Qt::AlignHCenter);
    // Example with body at 14: the heading prints at 20 pt bold, the station and the table line at
    // 14 bold, and the waiter and time at 12 plain.
    line(texts[i++], body + 6, true, Qt::AlignHCenter);
    line(texts[i++], body, true, Qt::AlignHCenter);
    rule();
    line(texts[i++], body, true, Qt::AlignLeft);
    line(texts[i++], body - 2, false, Qt::AlignLeft);
    line(texts[i++], body - 2, false, Qt::AlignLeft);
    rule();
    // Body lines that start with two spaces print smaller and not bold; all others print at body
    // size in bold.
    for (; i < texts.size(); ++i)
        line(texts[i], texts[i].startsWith(QLatin1String("  ")) ? body - 2 : body,
             !texts[i].startsWith(QLatin1String("  ")), Qt::AlignLeft);
    rule();
}

bool printTicket(QPagedPaintDevice &device, const TicketRow &ticket, bool duplicate, QString *error)
{
    QPainter painter;
    PageFrame frame;
    if (!beginSheets(painter, device, kTicketMargin, &frame, error))
        return false;
    frame.margins = QMargins(kTicketMargin, kTicketMargin, kTicketMargin, kTicketMargin);
    {
        // The inner scope ends the PagedPainter before the painter itself is ended. Each page
        // after the first comes from the device's newPage.
        PagedPainter pages(painter, frame, [&device] { return device.newPage(); });
        paintTicket(pages, ticket, duplicate);
        pages.finish();
    }
    // A painter that fails to end reports the ticket as not printed, even though every band was
    // added.
    if (!painter.end()) {
        *error = QStringLiteral("The printer did not accept the ticket.");
        return false;
    }
    return true;
}

bool writeTicketPdf(const QString &path, const TicketRow &ticket, bool duplicate, QString *error)
{
    // A new file only: an existing name, or a link, is refused and never followed.
    storefiles::NewFile file(path, storefiles::NewFile::Usual);
    if (!file.open(error))
        return false;
    {
        // The writer lives in its own scope, so it is destroyed before the file is committed. A
        // failed print returns without committing.
        QPdfWriter writer(file.device());
        writer.setTitle(QStringLiteral("KOT %1").arg(ticket.number));
        writer.setCreator(QStringLiteral("Kovrano"));
        // The PDF always uses the 80 mm roll's page size at 600 dots per inch.
        writer.setResolution(600);
        writer.setPageSize(billPageSize(BillPaper::Roll80));
        if (!printTicket(writer, ticket, duplicate, error))
            return false;
    }
    return file.commit(error);
}

QString ticketFileName(const TicketRow &ticket, bool duplicate)
{
    // Example: kind not "CANCELLED", day "2026-12-13", number 5, duplicate set. The two-string arg
    // fills %1 and %2 with "kot" and the day, %3 takes 5 and %4 "-duplicate", giving
    // "kot-2026-12-13-5-duplicate.pdf".
    return QStringLiteral("%1-%2-%3%4.pdf")
        .arg(ticket.kind == QLatin1String("CANCELLED") ? QStringLiteral("cancelled")
                                                       : QStringLiteral("kot"),
             ticket.day)
        .arg(ticket.number)
        .arg(duplicate ? QStringLiteral("-duplicate") : QString());
}

} // namespace kovrano
