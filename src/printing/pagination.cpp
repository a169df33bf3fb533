/*
 * Works out, from the band heights and the body height, how many detail rows fit on the first page
 * (under the report header and page header) and on each later page (under the page header alone),
 * how many pages the rows need, and where the report footer stands. Example: a body of 14000, page
 * footer 400, report header 1000, page header 600 and detail 300 give 40 rows on the first page
 * and 43 on each later one; 100 rows then take 3 pages, with 17 on the last.
 */
#include "pagination.h"

#include <algorithm>

namespace kovrano {

Pagination::Pagination(const BandHeights &heights, int bodyHeight, qint64 rows)
    : m_h(heights), m_body(bodyHeight), m_rows(std::max<qint64>(0, rows))
{
    const int footerTop = pageFooterTop();
    const int firstRoom = footerTop - m_h.reportHeader - m_h.pageHeader;
    const int laterRoom = footerTop - m_h.pageHeader;
    if (m_h.detail <= 0) {
        // Rows that take no room all stand on the first page.
        m_firstPageRows = m_rows;
        // At least 1, so the division below never divides by zero.
        m_perPage = std::max<qint64>(1, m_rows);
    } else {
        m_firstPageRows = std::max(0, firstRoom) / m_h.detail;
        // A later page takes at least one row, even a row taller than its room.
        m_perPage = std::max(1, std::max(0, laterRoom) / m_h.detail);
    }

    int lastBottom = 0;
    if (m_rows <= m_firstPageRows) {
        m_pageCount = 1;
        lastBottom = m_h.reportHeader + m_h.pageHeader + int(m_rows) * m_h.detail;
    } else {
        const qint64 rest = m_rows - m_firstPageRows;
        const qint64 laterPages = (rest + m_perPage - 1) / m_perPage;
        m_pageCount = int(1 + laterPages);
        // Rows on the last page, e.g. 60 left over at 43 a page gives 2 pages and 60 - 43 = 17.
        const qint64 onLast = rest - (laterPages - 1) * m_perPage;
        lastBottom = m_h.pageHeader + int(onLast) * m_h.detail;
    }
    // A report footer that would reach past the page footer's top moves to an extra page under the
    // page header.
    if (m_h.reportFooter > 0 && lastBottom + m_h.reportFooter > footerTop) {
        ++m_pageCount; // the report footer goes on a page of its own
        m_reportFooterTop = m_h.pageHeader;
    } else {
        m_reportFooterTop = lastBottom;
    }
}

qint64 Pagination::firstRow(int page) const
{
    if (page <= 0)
        return 0;
    // Pages past the rows start at m_rows, so they hold nothing.
    return std::min(m_rows, m_firstPageRows + qint64(page - 1) * m_perPage);
}

qint64 Pagination::rowsOn(int page) const
{
    if (page < 0 || page >= m_pageCount)
        return 0;
    const qint64 room = page == 0 ? m_firstPageRows : m_perPage;
    // Clamped between none and the page's room, so the last page gets only the rows that remain.
    return std::clamp<qint64>(m_rows - firstRow(page), 0, room);
}

int Pagination::detailTop(int page) const
{
    return page == 0 ? m_h.reportHeader + m_h.pageHeader : m_h.pageHeader;
}

int Pagination::pageFooterTop() const
{
    return m_body - m_h.pageFooter;
}

} // namespace kovrano
