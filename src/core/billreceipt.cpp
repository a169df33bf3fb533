/*
 * Lays a bill out for a receipt roll as a single column of bands on the paged painter.
 * ReceiptWriter turns each text into one band per line, broken by linesToFit at the body width,
 * and puts caption-and-figure pairs on one line where both fit. paintReceipt calls it in reading
 * order, so the order of its calls is the order of the printed lines.
 */
#include "billreceipt.h"

#include "billdocument.h"

#include "printing/pagedpainter.h"

#include <QFontMetricsF>

#include <cmath>

namespace kovrano {

namespace {

constexpr int RollLimit = 5669; // 100 mm in twips

// For example, a text measured at 1000 twips counts as 1040.
double advance(const QFont &font, const QString &text)
{
    // A little room to spare: a printer's glyphs may come out a shade wider than measured.
    return QFontMetricsF(font).horizontalAdvance(text) * 1.04;
}

class ReceiptWriter
{
public:
    // 3600 twips is 2.5 inches (63.5 mm); a body narrower than that gets the smaller type.
    explicit ReceiptWriter(PagedPainter &pages)
        : m_pages(pages), m_width(pages.frame().bodyWidth()),
          m_points(m_width < 3600 ? 7.5 : 9) // 58 mm rolls take a smaller type than 80 mm ones
    {
    }

    QFont font(double larger = 0, bool bold = false) const
    {
        return billFont(m_points + larger, bold);
    }

    // A text over the whole width, in as many lines as it needs; nothing for an empty one.
    void text(const QString &text, const QFont &f, Qt::Alignment align,
              const QColor &colour = Qt::black)
    {
        if (text.isEmpty())
            return;
        for (const QString &line : linesToFit(text, f, m_width))
            oneLine({{line, align}}, f, colour);
    }

    // A caption and its figure on one line, the figure at the right edge; the figure goes on the
    // next line when both do not fit.
    void pair(const QString &left, const QString &right, const QFont &f)
    {
        // The gap is one em of the base type. Caption and figure share a line only when both, the
        // gap and the 4% spare fit the body width.
        const double gap = m_points * TwipsPerPoint;
        if (advance(f, left) + gap + advance(f, right) <= m_width) {
            oneLine({{left, Qt::AlignLeft}, {right, Qt::AlignRight}}, f);
            return;
        }
        text(left, f, Qt::AlignLeft);
        text(right, f, Qt::AlignRight);
    }

    void rule()
    {
        Band band;
        band.height = 120;
        // The rule runs at the band's middle, 60 of its 120 twips, leaving equal room above and
        // below.
        band.items << BandItem::rule(QPoint(0, 60), QPoint(m_width, 60), 10);
        m_pages.add(band);
    }

    void skip(int twips) { m_pages.skip(twips); }

private:
    struct Piece
    {
        QString text;
        Qt::Alignment align;
    };
    void oneLine(const QList<Piece> &pieces, const QFont &f, const QColor &colour = Qt::black)
    {
        Band band;
        band.height = int(std::ceil(QFontMetricsF(f).lineSpacing()));
        for (const Piece &p : pieces) {
            // Every piece gets the same full-width box, and only its alignment separates them. The
            // width test in pair is what keeps a left and a right piece from overlapping.
            BandItem item = BandItem::label(QRect(0, 0, m_width, band.height), p.text, f,
                                            p.align | Qt::AlignTop);
            item.colour = colour;
            band.items << item;
        }
        m_pages.add(band);
    }

    PagedPainter &m_pages;
    int m_width;
    double m_points;
};

} // namespace

bool isReceiptRoll(const PageFrame &frame)
{
    return frame.page.width() < RollLimit;
}

QStringList linesToFit(const QString &text, const QFont &font, int width)
{
    QStringList lines;
    // Each newline starts a paragraph. Runs of blanks count as one, since empty words are skipped.
    for (const QString &paragraph : text.split(QLatin1Char('\n'))) {
        QString line;
        for (const QString &word : paragraph.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            // Lines are filled greedily. If the width holds "Paneer Tikka" but not "Paneer Tikka
            // Masala", the first line is "Paneer Tikka" and "Masala" starts the next.
            const QString joined = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
            if (advance(font, joined) <= width) {
                line = joined;
                continue;
            }
            if (!line.isEmpty())
                lines << line;
            line.clear();
            // A word wider than a whole line is broken between its characters.
            for (const QChar c : word) {
                // An empty line skips the check, so a character wider than the width still takes a
                // line of its own. The rest of a broken word stays in line, where the next word
                // may join it.
                if (!line.isEmpty() && advance(font, line + c) > width) {
                    lines << line;
                    line.clear();
                }
                line += c;
            }
        }
        // An empty paragraph adds an empty line only while the list is still empty. So an empty
        // text gives one empty line, and later blank paragraphs add none.
        if (!line.isEmpty() || lines.isEmpty())
            lines << line;
    }
    return lines;
}

void paintReceipt(PagedPainter &pages, const BillDocument &bill)
{
    ReceiptWriter out(pages);
    const Qt::Alignment centre = Qt::AlignHCenter;
    out.text(copyMark(bill), out.font(2, true), centre);
    out.text(bill.header.name, out.font(3.5, true), centre, BillDarkRed);
    out.text(documentTitle(bill), out.font(1, true), centre);
    out.text(schemeStatement(bill), out.font(), centre);
    out.text(bill.header.address, out.font(0, true), centre);
    out.text(bill.header.city, out.font(0, true), centre);
    // The caption makes this text non-empty, so the phone line prints even when no number is set.
    out.text(QStringLiteral("Phone No --: ") + bill.header.mobile, out.font(), centre);
    out.text(QStringLiteral("Landline No --: ") + bill.header.landline, out.font(), centre);
    if (!bill.header.gstin.isEmpty())
        out.text(QStringLiteral("GSTIN: ") + bill.header.gstin, out.font(0, true), centre);
    out.rule();

    const QString number = QStringLiteral("Bill No:- ") + bill.billNumber;
    if (!bill.itemsRecorded) {
        out.text(number, out.font(0, true), Qt::AlignLeft);
        out.text(QStringLiteral("Date:- ") + bill.date, out.font(0, true), Qt::AlignLeft);
        out.rule();
        out.text(ItemsNotRecorded, out.font(), centre);
    } else {
        out.pair(number, QStringLiteral("Table No:- ") + bill.table, out.font(0, true));
        out.text(QStringLiteral("Date:- ") + bill.date, out.font(0, true), Qt::AlignLeft);
        out.rule();

        for (const BillDocumentLine &line : bill.lines) {
            out.text(line.number + QStringLiteral(". ") + line.item, out.font(), Qt::AlignLeft);
            // Each item takes two lines: first its number and name, then price times quantity,
            // indented, with the amount at the right edge.
            out.pair(QStringLiteral("   %1 x %2").arg(line.price, line.quantity), line.amount,
                     out.font());
        }
        out.rule();

        out.pair(QStringLiteral("Gross Total-:"), bill.gross, out.font(0, true));
        if (!bill.taxable.isEmpty())
            out.pair(TaxableValueCaption, bill.taxable, out.font(0, true));
        if (printsTaxes(bill)) {
            out.pair(QStringLiteral("CGST 2.5% -:"), bill.cgst, out.font(0, true));
            out.pair(QStringLiteral("SGST 2.5% -:"), bill.sgst, out.font(0, true));
        }
        out.pair(QStringLiteral("Discount-:"), bill.discount, out.font(0, true));
    }
    out.rule();
    out.pair(QStringLiteral("Net Total-:"), bill.net, out.font(1, true));

    if (printsGreeting(bill)) {
        out.skip(160);
        out.text(BillGreeting, out.font(0.5, true), centre);
    }
}

} // namespace kovrano
