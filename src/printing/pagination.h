#pragma once
// Where the rows of a banded list fall on its pages when every band has a fixed height: the
// report header once at the top of the first page, the page header at the top of every page,
// the detail band once per row, the page footer at the bottom of every page and the report
// footer once after the last row. Pure arithmetic, so that page k is found without laying out
// the pages before it.

#include <QtGlobal>

namespace kovrano {

struct BandHeights
{
    int reportHeader = 0;
    int pageHeader = 0;
    int detail = 0;
    int pageFooter = 0;
    int reportFooter = 0;
};

class Pagination
{
public:
    // bodyHeight: the page's height inside its margins, in twips.
    Pagination(const BandHeights &heights, int bodyHeight, qint64 rows);

    int pageCount() const { return m_pageCount; }
    qint64 rows() const { return m_rows; }
    // Rows on the first page and on every later one (always at least one on a later page, so
    // that a band taller than the page is cut rather than looping).
    qint64 rowsOnFirstPage() const { return m_firstPageRows; }
    qint64 rowsPerPage() const { return m_perPage; }

    // The first row (from 0) and the number of rows on a page (from 0).
    qint64 firstRow(int page) const;
    qint64 rowsOn(int page) const;

    // Where bands start on a page, in twips from the top margin.
    int detailTop(int page) const;
    int pageFooterTop() const;
    // The page that holds the report footer (the last), and where it starts on it.
    int reportFooterPage() const { return m_pageCount - 1; }
    int reportFooterTop() const { return m_reportFooterTop; }

private:
    BandHeights m_h;
    int m_body;
    qint64 m_rows;
    qint64 m_firstPageRows = 0;
    qint64 m_perPage = 1;
    int m_pageCount = 1;
    int m_reportFooterTop = 0;
};

} // namespace kovrano
