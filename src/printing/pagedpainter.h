#pragma once
// The paged painter: bands of fixed height with texts, rules and pictures at twip places, painted
// onto any paged device (a preview image, a printer, a PDF file) inside the page's margins.
//
// Bands are placed either at a given place on the current page, or one after another: a band
// that does not fit above the page footer starts a new page, and every page gets the page header
// at its top and the page footer at its bottom.

#include "band.h"

#include <QHash>
#include <QMargins>
#include <QSize>
#include <QString>
#include <functional>
#include <memory>

class QPainter;
class QPagedPaintDevice;
class QSvgRenderer;

namespace kovrano {

// A sheet and its margins, in twips.
struct PageFrame
{
    QSize page{11906, 16838}; // A4
    QMargins margins{TwipsPerInch, TwipsPerInch, TwipsPerInch, TwipsPerInch};

    int bodyWidth() const { return page.width() - margins.left() - margins.right(); }
    int bodyHeight() const { return page.height() - margins.top() - margins.bottom(); }
};

// Begins painting on a printer or PDF writer with the whole sheet as the painter's page (the
// frame's margins are kept by the painter, not the device), and gives the sheet's frame.
// False, with the reason, when the device cannot be painted on (an unwritable file, say).
bool beginSheets(QPainter &painter, QPagedPaintDevice &device, int margin, PageFrame *frame,
                 QString *error);

class PagedPainter
{
public:
    // The painter is active on a device whose top left corner is the sheet's; its dots per inch
    // come from the device. nextPage starts a new sheet (for printers and PDF files,
    // QPagedPaintDevice::newPage); without it, flowing bands stop at the end of the first page.
    PagedPainter(QPainter &painter, const PageFrame &frame, std::function<bool()> nextPage = {});
    ~PagedPainter();
    PagedPainter(const PagedPainter &) = delete;
    PagedPainter &operator=(const PagedPainter &) = delete;

    const PageFrame &frame() const { return m_frame; }

    // Paints a band with its top at `top` twips below the top margin of the current page.
    void paintBand(const Band &band, int top);

    // Flowing bands.
    void setPageHeader(const Band &band) { m_pageHeader = band; }
    void setPageFooter(const Band &band) { m_pageFooter = band; }
    // Places the band under the previous one, on a new page when it does not fit above the page
    // footer. False when a new page was needed and could not be started.
    bool add(const Band &band);
    // An empty band of the given height: room between two others.
    bool skip(int twips);
    // Ends the current page (its footer) and starts the next with its header.
    bool breakPage();
    // Paints the last page's footer; call once after the last band.
    void finish();

    int page() const { return m_page; }     // from 0
    int cursor() const { return m_cursor; } // twips below the top margin
    int room() const;                       // twips left above the page footer

private:
    void startPageIfNeeded();
    void paintItem(const BandItem &item);
    QSvgRenderer *svg(const QString &path);

    QPainter &m_p;
    PageFrame m_frame;
    std::function<bool()> m_nextPage;
    double m_scaleX;
    double m_scaleY;
    Band m_pageHeader;
    Band m_pageFooter;
    int m_page = 0;
    int m_cursor = 0;
    bool m_pageStarted = false;
    bool m_finished = false;
    QHash<QString, std::shared_ptr<QSvgRenderer>> m_svgs;
};

} // namespace kovrano
