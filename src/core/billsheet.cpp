/*
 * Lays a bill out on a sheet as bands on the paged painter. BillBands fixes a column at most
 * BillWidth wide, centred in the body, and turns rows of cells given as fractions of that width
 * into bands. In those bands the cells wrap and share the tallest cell's height. paintSheet calls
 * it top to bottom: header texts, the number line, an item table on fixed column fractions, then
 * right-aligned totals.
 */
#include "billsheet.h"

#include "billdocument.h"

#include "printing/pagedpainter.h"

#include <QFontMetrics>

#include <algorithm>
#include <array>

namespace kovrano {

namespace {

// 9071 twips is 16 cm.
constexpr int BillWidth = 9071;        // twips
constexpr int Pad = 3 * TwipsPerPoint; // between a cell's edge and its text

// Lays the bill out from top to bottom as bands across the bill's width: rows of cells whose
// texts wrap within their cell (a row as tall as its tallest cell), rules and spaces.
class BillBands
{
public:
    // On a body 10466 twips wide, the bill takes 9071 twips and starts (10466 - 9071) / 2 = 697
    // twips in. On a narrower body it takes the whole width and starts at 0.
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
        band.height = QFontMetrics(font).height();
        for (const Cell &c : cells) {
            // Each cell is inset by Pad on both sides. For the totals' span of 0.40 to 0.75 on
            // 9071 twips, the cell runs from 3628 to 6803: 3175 twips, less 2 Pad.
            const QRect box(x(c.from) + Pad, 0, x(c.to) - x(c.from) - 2 * Pad, 0);
            band.height = std::max(band.height, wrappedTextHeight(c.text, font, box.width()));
            BandItem item = BandItem::label(box, c.text, font, c.align, true);
            item.colour = colour;
            band.items << item;
        }
        // Heights are set only after every cell is measured, since a later cell may be the
        // tallest.
        for (BandItem &item : band.items)
            item.box.setHeight(band.height);
        m_pages.add(band);
    }

    // A centred text over the whole width; nothing for an empty one.
    void centred(const QString &text, const QFont &font, const QColor &colour = Qt::black)
    {
        if (!text.isEmpty())
            row({{0, 1, text, Qt::AlignHCenter | Qt::AlignTop}}, font, colour);
    }

    // A thin rule with a little room above and below it.
    void rule(double from = 0, double to = 1)
    {
        const int above = 3 * TwipsPerPoint;
        const int below = 4 * TwipsPerPoint;
        Band band;
        band.height = above + below;
        // The line sits at the foot of the room above it, with four points left below.
        band.items << BandItem::rule(QPoint(x(from), above), QPoint(x(to), above), 15);
        m_pages.add(band);
    }

    void skip(double points) { m_pages.skip(int(points * TwipsPerPoint)); }

private:
    // Fractions are truncated to whole twips and shifted by the left offset.
    int x(double fraction) const { return m_left + int(m_width * fraction); }

    PagedPainter &m_pages;
    int m_width;
    int m_left;
};

} // namespace

void paintSheet(PagedPainter &pages, const BillDocument &bill)
{
    BillBands out(pages);
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignTop;
    const Qt::Alignment centre = Qt::AlignHCenter | Qt::AlignTop;
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignTop;

    out.centred(copyMark(bill), billFont(16, true));
    out.centred(bill.header.name, billFont(20.25, true), BillDarkRed);
    out.centred(documentTitle(bill), billFont(12, true));
    out.centred(schemeStatement(bill), billFont(10, false));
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

    // Each total puts its caption against the figure column, in 0.40 to 0.75, and its figure in
    // the last quarter.
    auto total = [&](const QString &caption, const QString &text) {
        out.row({{0.40, 0.75, caption, right}, {0.75, 1, text, right}}, billFont(11, true));
    };
    const QString number = QStringLiteral("Bill No:- ") + bill.billNumber;
    const QString date = QStringLiteral("Date:- ") + bill.date;
    // Without recorded items there is no table number and no item table: only the number, the
    // date, a notice and the net total.
    if (!bill.itemsRecorded) {
        out.row({{0, 0.5, number, left}, {0.5, 1, date, right}}, billFont(10, true));
        out.rule();
        out.skip(6);
        out.centred(ItemsNotRecorded, billFont(11, false));
        out.skip(6);
        out.rule(0.40, 1);
        total(QStringLiteral("Net Total-:"), bill.net);
    } else {
        out.row({{0, 0.34, number, left},
                 {0.34, 0.64, QStringLiteral("Table No:- ") + bill.table, centre},
                 {0.64, 1, date, right}},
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
        for (const BillDocumentLine &line : bill.lines) {
            out.row({{col[0], col[1], line.number, centre},
                     {col[1], col[2], line.item, left},
                     {col[2], col[3], line.price, right},
                     {col[3], col[4], line.quantity, right},
                     {col[4], col[5], line.amount, right}},
                    billFont(11, false));
            out.skip(2);
        }
        out.rule();

        total(QStringLiteral("Gross Total-:"), bill.gross);
        if (!bill.taxable.isEmpty())
            total(TaxableValueCaption, bill.taxable);
        if (printsTaxes(bill)) {
            total(QStringLiteral("CGST 2.5% -:"), bill.cgst);
            total(QStringLiteral("SGST 2.5% -:"), bill.sgst);
        }
        total(QStringLiteral("Discount-:"), bill.discount);
        // This shorter rule underlines only the totals part before the net total.
        out.rule(0.40, 1);
        total(QStringLiteral("Net Total-:"), bill.net);
    }

    if (printsGreeting(bill)) {
        out.skip(12);
        out.centred(BillGreeting, billFont(12, true));
    }
}

} // namespace kovrano
