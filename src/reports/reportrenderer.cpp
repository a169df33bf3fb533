/*
 * Turns a report definition and its data into painted pages. pagination() sizes the pages from the
 * band heights and the row count. paintPage() reads only its own page's rows and paints each band
 * at its place. Both the preview image and printing go through paintPage(). band() turns a
 * section's controls into band items, filling text boxes in order from a list of values. Whenever
 * the data has period totals, the report footer is swapped for the totals section, and this
 * happens both in the heights and in the painting.
 */
#include "reportrenderer.h"

#include "data/datetext.h"

#include <QPagedPaintDevice>
#include <QPainter>
#include <QPrinter>

namespace kovrano {

namespace {
// Texts keep off the table's upright rules by this much.
constexpr int TextInset = 45;
} // namespace

ReportRenderer::ReportRenderer(const ReportDefinition &definition, ReportData &data)
    : m_definition(definition), m_data(data)
{
}

BandHeights ReportRenderer::heights() const
{
    BandHeights h;
    h.reportHeader = m_definition.reportHeader.height;
    h.pageHeader = m_definition.pageHeader.height;
    h.detail = m_definition.detail.height;
    h.pageFooter = m_definition.pageFooter.height;
    // The same footer choice is made here as in painting, so the space reserved on the last page
    // matches what is painted there.
    h.reportFooter = reportFooter().height;
    return h;
}

PageFrame ReportRenderer::previewFrame() const
{
    PageFrame frame;
    const int m = m_definition.margin;
    // The preview frame sets only the margins, from the definition; the printed frame comes from
    // the device instead.
    frame.margins = QMargins(m, m, m, m);
    return frame;
}

Pagination ReportRenderer::pagination(const PageFrame &frame) const
{
    return Pagination(heights(), frame.bodyHeight(), m_data.rowCount());
}

const ReportSection &ReportRenderer::reportFooter() const
{
    // The data has totals only after a refresh made while a period was set on the bills report.
    return m_data.totals() ? m_definition.periodTotals : m_definition.reportFooter;
}

QStringList ReportRenderer::reportFooterValues() const
{
    const std::optional<PeriodTotals> totals = m_data.totals();
    if (!totals)
        return {};
    const SalesFigures &f = totals->figures;
    // An invalid date reads as "the first bill" or "the last bill", so an open-ended period still
    // gives a sentence.
    const QString period =
        QStringLiteral("%1 to %2")
            .arg(totals->from.isValid() ? dateText(totals->from) : QStringLiteral("the first bill"),
                 totals->to.isValid() ? dateText(totals->to) : QStringLiteral("the last bill"));
    const std::pair<const char *, QString> figures[] = {
        {"Period", period},
        {"Bills", QString::number(f.bills)},
        {"Net", moneyText(f.net)},
        {"WithDetails", QString::number(f.withDetails())},
        {"Gross", moneyText(f.gross)},
        {"CGST", moneyText(f.cgst)},
        {"SGST", moneyText(f.sgst)},
        {"Discount", moneyText(f.discount)}};
    QStringList values;
    // Values follow the order of the section's text boxes, because band() consumes them in that
    // order; a box whose name matches no figure gets an empty text.
    for (const ReportControl &c : m_definition.periodTotals.controls) {
        if (c.kind != ReportControl::Kind::TextBox)
            continue;
        QString value;
        for (const auto &[name, text] : figures)
            if (c.text == QLatin1String(name))
                value = text;
        values << value;
    }
    return values;
}

Band ReportRenderer::band(const ReportSection &section, const QStringList &values) const
{
    Band b;
    b.height = section.height;
    // The index advances only on text boxes. A value missing from a short list becomes an empty
    // text through value().
    int value = 0;
    for (const ReportControl &c : section.controls) {
        switch (c.kind) {
        case ReportControl::Kind::Label:
        case ReportControl::Kind::TextBox: {
            const QString text =
                c.kind == ReportControl::Kind::Label ? c.text : values.value(value++);
            // Only the left and right edges move in. For example, a box 2268 wide at left 0
            // becomes 2178 wide, starting at 45.
            const QRect box = c.place.adjusted(TextInset, 0, -TextInset, 0);
            b.items << BandItem::label(
                box, text,
                printFont(c.font.family, c.font.points, c.font.weight, c.font.underline));
            break;
        }
        case ReportControl::Kind::Line:
            b.items << BandItem::rule(c.place.topLeft(), c.place.bottomRight());
            break;
        case ReportControl::Kind::Picture:
            b.items << BandItem::picture(c.place, c.text);
            break;
        }
    }
    return b;
}

bool ReportRenderer::paintPage(PagedPainter &out, const Pagination &pages, int page, QString *error)
{
    QList<QStringList> rows;
    // Rows are read before anything is painted, so a failed read leaves this page unpainted.
    if (!m_data.rows(pages.firstRow(page), pages.rowsOn(page), &rows, error))
        return false;
    if (page == 0)
        out.paintBand(band(m_definition.reportHeader), 0);
    // On the first page the page header sits below the report header; on later pages it sits at
    // the top.
    out.paintBand(band(m_definition.pageHeader), page == 0 ? m_definition.reportHeader.height : 0);
    int top = pages.detailTop(page);
    for (const QStringList &row : rows) {
        out.paintBand(band(m_definition.detail, row), top);
        top += m_definition.detail.height;
    }
    if (page == pages.reportFooterPage())
        out.paintBand(band(reportFooter(), reportFooterValues()), pages.reportFooterTop());
    // The page footer is painted on every page, at the place Pagination gives.
    out.paintBand(band(m_definition.pageFooter), pages.pageFooterTop());
    return true;
}

QImage ReportRenderer::pageImage(int page, double dpi, QString *error)
{
    const PageFrame frame = previewFrame();
    const double scale = dpi / TwipsPerInch;
    QImage image(QSize(int(frame.page.width() * scale), int(frame.page.height() * scale)),
                 QImage::Format_RGB32);
    // Converts dots per inch to dots per metre, rounded. For example, 96 dpi gives 3779.5 + 0.5,
    // which is 3780.
    const int dotsPerMetre = int(dpi / 0.0254 + 0.5);
    image.setDotsPerMeterX(dotsPerMetre);
    image.setDotsPerMeterY(dotsPerMetre);
    image.fill(Qt::white);
    QPainter painter(&image);
    PagedPainter out(painter, frame);
    // A failure returns a null image, and the error holds the reason.
    if (!paintPage(out, pagination(frame), page, error))
        return QImage();
    return image;
}

bool ReportRenderer::print(QPagedPaintDevice &device, QString *error, const PageProgress &progress)
{
    QPainter painter;
    PageFrame frame;
    if (!beginSheets(painter, device, m_definition.margin, &frame, error))
        return false;
    // Pages are counted with the frame of the device, not the preview frame, so the printed page
    // breaks follow the real paper.
    const Pagination pages = pagination(frame);
    PagedPainter out(painter, frame);
    // The pages chosen in the printer dialog, or all of them.
    int first = 0;
    int last = pages.pageCount() - 1;
    auto *printer = dynamic_cast<QPrinter *>(&device);
    // The printer dialog numbers pages from 1, and a from-page of 0 means no range was set. For
    // example, with 3 pages a range of 2 to 9 prints pages 2 and 3, and a range of 5 to 6 prints
    // only page 3.
    if (printer && printer->printRange() == QPrinter::PageRange && printer->fromPage() > 0) {
        first = std::min(printer->fromPage() - 1, last);
        last = std::min(std::max(printer->toPage() - 1, first), last);
    }
    const int total = last - first + 1;
    // A progress callback returning false stops the print. The error is cleared first, so the
    // caller can tell a cancel (false with no error) from a failure.
    const auto stopped = [&](int done) {
        if (!progress || progress(done, total))
            return false;
        error->clear();
        if (printer)
            printer->abort();
        painter.end();
        return true;
    };
    // Asking before the first page lets a cancel at 0 print nothing.
    if (stopped(0))
        return false;
    for (int page = first; page <= last; ++page) {
        // The first page is already open once painting has begun, so a new page is started only
        // between pages.
        if (page > first && !device.newPage()) {
            *error = QStringLiteral("A new page could not be started.");
            painter.end();
            return false;
        }
        if (!paintPage(out, pages, page, error)) {
            painter.end();
            return false;
        }
        if (stopped(page - first + 1))
            return false;
    }
    // Ending the painter finishes the output, and a failure there is reported like any other.
    if (!painter.end()) {
        *error = QStringLiteral("The pages could not be finished.");
        return false;
    }
    return true;
}

} // namespace kovrano
