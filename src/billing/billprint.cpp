/*
 * Builds a bill's header from this machine's settings and the store, and prints the bill as a
 * column of bands on a PagedPainter. printBill starts the sheets, replaces the frame with
 * billFrame for the same page size, paints, finishes the pages and ends the painter, in that
 * order. paintBill sends receipt-roll frames to paintReceipt; otherwise BillBands places every
 * cell at a fraction of a width limited to BillWidth and centred in the body.
 */
#include "billprint.h"

#include "billreceipt.h"

#include "core/machinesettings.h"
#include "data/restaurantheader.h"

#include "printing/pagedpainter.h"

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>

#include <algorithm>
#include <array>

namespace kovrano {

RestaurantHeader machineHeader(const MachineSettings &settings, const RestaurantHeader &fallback)
{
    // A key that was never set keeps the fallback; one set on purpose is taken as it is.
    RestaurantHeader header = fallback;
    // Each setting key is paired with the header field it overwrites, through a pointer to member.
    const std::pair<const char *, QString RestaurantHeader::*> keys[] = {
        {"bill/address1", &RestaurantHeader::address},
        {"bill/address2", &RestaurantHeader::city},
        {"bill/mobile", &RestaurantHeader::mobile},
        {"bill/landline", &RestaurantHeader::landline}};
    for (const auto &[key, member] : keys)
        if (const std::optional<QString> value = settings.text(QString::fromLatin1(key)))
            header.*member = *value;
    return header;
}

RestaurantHeader billHeader(Store &store, const MachineSettings &settings, QString *error)
{
    // This machine's header is both what the store takes if it has none and what is returned if
    // the read fails.
    const RestaurantHeader machine = machineHeader(settings, defaultRestaurantHeader());
    RestaurantHeader stored;
    if (!readRestaurantHeader(store, machine, &stored, error))
        return machine;
    return stored;
}

QFont billFont(double points, bool semibold)
{
    return printFont(QStringLiteral("Lucida Sans"), points,
                     semibold ? QFont::DemiBold : QFont::Normal);
}

namespace {

// A bill is narrower than a sheet: at most 16 cm wide, centred between the margins.
constexpr int BillWidth = 9071; // twips
// Half of TwipsPerInch on each side of a sheet.
constexpr int SheetMargin = TwipsPerInch / 2;
constexpr int Pad = 3 * TwipsPerPoint; // between a cell's edge and its text

// Lays the bill out from top to bottom as bands across the bill's width: rows of cells whose
// texts wrap within their cell (a row as tall as its tallest cell), rules and spaces.
class BillBands
{
public:
    // Width is the smaller of the body and BillWidth, and the remainder is split left and right;
    // for example, a body of 10000 gives width 9071 and a left edge of (10000 - 9071) / 2 = 464.
    BillBands(PagedPainter &pages)
        : m_pages(pages), m_width(std::min(pages.frame().bodyWidth(), BillWidth)),
          m_left((pages.frame().bodyWidth() - m_width) / 2)
    {
    }

    struct Cell
    {
        double from, to; // fractions of the width
        QString text;
        Qt::Alignment align;
    };
    void row(const QList<Cell> &cells, const QFont &font, const QColor &colour = Qt::black)
    {
        Band band;
        // Starting at one line height lets a row whose cells are all empty still take a line.
        band.height = QFontMetrics(font).height();
        for (const Cell &c : cells) {
            // Each cell is inset by Pad on both sides; its height is left at 0 until the row's
            // tallest wrapped text is known.
            const QRect box(x(c.from) + Pad, 0, x(c.to) - x(c.from) - 2 * Pad, 0);
            band.height = std::max(band.height, wrappedTextHeight(c.text, font, box.width()));
            BandItem item = BandItem::label(box, c.text, font, c.align, true);
            item.colour = colour;
            band.items << item;
        }
        // Every cell gets the row's height, so cells of one row share a box height.
        for (BandItem &item : band.items)
            item.box.setHeight(band.height);
        m_pages.add(band);
    }

    void centred(const QString &text, const QFont &font, const QColor &colour = Qt::black)
    {
        row({{0, 1, text, Qt::AlignHCenter | Qt::AlignTop}}, font, colour);
    }

    // A thin rule with a little room above and below it.
    void rule(double from = 0, double to = 1)
    {
        const int above = 3 * TwipsPerPoint;
        const int below = 4 * TwipsPerPoint;
        Band band;
        // The band is the room above plus below, and the rule is drawn at the boundary between
        // them.
        band.height = above + below;
        band.items << BandItem::rule(QPoint(x(from), above), QPoint(x(to), above), 15);
        m_pages.add(band);
    }

    void skip(double points) { m_pages.skip(int(points * TwipsPerPoint)); }

private:
    // Turns a fraction into twips from the left edge; for example, width 9071, left 464 and
    // fraction 0.34 give 464 + 3084 = 3548.
    int x(double fraction) const { return m_left + int(m_width * fraction); }

    PagedPainter &m_pages;
    int m_width;
    int m_left;
};

} // namespace

void paintBill(PagedPainter &pages, const PrintedBill &bill)
{
    if (isReceiptRoll(pages.frame())) {
        paintReceipt(pages, bill);
        return;
    }
    BillBands out(pages);
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignTop;
    const Qt::Alignment centre = Qt::AlignHCenter | Qt::AlignTop;
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignTop;

    out.centred(bill.header.name, billFont(20.25, true), BillDarkRed);
    // "Tax Invoice" and the GSTIN line are printed only when the header has a GSTIN.
    if (!bill.header.gstin.isEmpty())
        out.centred(QStringLiteral("Tax Invoice"), billFont(12, true));
    out.skip(2);
    out.centred(bill.header.address, billFont(11.25, true));
    out.centred(bill.header.city, billFont(11.25, true));
    out.skip(2);
    out.centred(QStringLiteral("Phone No --: %1      Landline No --: %2")
                    .arg(bill.header.mobile, bill.header.landline),
                billFont(10, true));
    if (!bill.header.gstin.isEmpty())
        out.centred(QStringLiteral("GSTIN: ") + bill.header.gstin, billFont(10, true));
    out.rule();

    out.row({{0, 0.34, QStringLiteral("Bill No:- ") + bill.billNumber, left},
             {0.34, 0.64, QStringLiteral("Table No:- ") + bill.table, centre},
             {0.64, 1, QStringLiteral("Date:- ") + bill.date, right}},
            billFont(10, true));
    out.rule();

    // Item No, Item, Price, Qty, Amt
    const std::array<double, 6> col{0, 0.15, 0.55, 0.70, 0.80, 1};
    out.row({{col[0], col[1], QStringLiteral("Item No"), centre},
             {col[1], col[2], QStringLiteral("Item"), centre},
             {col[2], col[3], QStringLiteral("Price"), centre},
             {col[3], col[4], QStringLiteral("Qty"), centre},
             {col[4], col[5], QStringLiteral("Amt"), centre}},
            billFont(11, true));
    out.rule();
    for (const PrintedLine &line : bill.lines) {
        out.row({{col[0], col[1], line.number, centre},
                 {col[1], col[2], line.item, left},
                 {col[2], col[3], line.price, right},
                 {col[3], col[4], line.quantity, right},
                 {col[4], col[5], line.amount, right}},
                billFont(11, false));
        out.skip(2);
    }
    out.rule();

    // Captions are right-aligned from 0.40 to 0.75 and values from 0.75 to the right edge.
    auto total = [&](const char *caption, const QString &text) {
        out.row({{0.40, 0.75, QString::fromLatin1(caption), right}, {0.75, 1, text, right}},
                billFont(11, true));
    };
    total("Gross Total-:", bill.gross);
    total("CGST 2.5% -:", bill.cgst);
    total("SGST 2.5% -:", bill.sgst);
    total("Discount-:", bill.discount);
    // The rule above the net total spans only the totals columns.
    out.rule(0.40, 1);
    total("Net Total-:", bill.net);

    // Only a settled bill carries the greeting.
    if (bill.settled) {
        out.skip(12);
        out.centred(BillGreeting, billFont(12, true));
    }
}

PageFrame billFrame(const QSize &page)
{
    PageFrame frame;
    frame.page = page;
    frame.margins = QMargins(SheetMargin, SheetMargin, SheetMargin, SheetMargin);
    // A receipt roll has no room for a sheet's margins.
    if (isReceiptRoll(frame))
        frame.margins = QMargins(ReceiptMargin, ReceiptMargin, ReceiptMargin, ReceiptMargin);
    return frame;
}

bool printBill(QPrinter &printer, const PrintedBill &bill, QString *error)
{
    QPainter painter;
    PageFrame frame;
    // beginSheets supplies the page size; billFrame then sets the margins for a sheet or a roll.
    if (!beginSheets(painter, printer, SheetMargin, &frame, error))
        return false;
    frame = billFrame(frame.page);
    {
        // A bill longer than a sheet goes on over the next.
        PagedPainter pages(painter, frame, [&printer] { return printer.newPage(); });
        paintBill(pages, bill);
        pages.finish();
    }
    // A false end() means the job was not accepted.
    if (!painter.end()) {
        *error = QStringLiteral("The printer did not accept the bill.");
        return false;
    }
    return true;
}

} // namespace kovrano
