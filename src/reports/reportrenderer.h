#pragma once
// Lays a report definition and its rows out on pages with the paged painter: the report header
// once, the page header on every page, one detail band per row in the table's order, the page
// footer at the bottom of every page and the report footer once. Page k is painted from its own
// rows alone, so a preview shows any page without laying out the others.

#include "printing/pagedpainter.h"
#include "printing/pagination.h"
#include "reportdata.h"
#include "reportdefinition.h"

#include <QImage>
#include <functional>

class QPagedPaintDevice;

namespace kovrano {

class ReportRenderer
{
public:
    ReportRenderer(const ReportDefinition &definition, ReportData &data);

    const ReportDefinition &definition() const { return m_definition; }
    BandHeights heights() const;
    // The sheet every preview shows: A4 with the report's margins.
    PageFrame previewFrame() const;
    Pagination pagination(const PageFrame &frame) const;

    // Paints one page on the painter's current sheet.
    bool paintPage(PagedPainter &out, const Pagination &pages, int page, QString *error);

    // One page of the preview frame as a white sheet at the given dots per inch.
    QImage pageImage(int page, double dpi, QString *error);

    // Called before the first page and after each page with the pages done and the pages to
    // print; false stops the work.
    using PageProgress = std::function<bool(int done, int total)>;

    // Every page, one sheet each, on a printer or a PDF writer. Work stopped by the progress
    // returns false with an empty error; a printer's job is then aborted.
    bool print(QPagedPaintDevice &device, QString *error, const PageProgress &progress = {});

private:
    // The report footer, or the period's totals where the data has them.
    const ReportSection &reportFooter() const;
    QStringList reportFooterValues() const;
    Band band(const ReportSection &section, const QStringList &values = {}) const;

    const ReportDefinition &m_definition;
    ReportData &m_data;
};

} // namespace kovrano
