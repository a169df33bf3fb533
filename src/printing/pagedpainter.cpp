/*
 * Implements the band items, the twip-sized print font and the PagedPainter that lays bands on
 * sheets. All places are twips: paintBand scales by the device's dots per inch over 1440 and
 * shifts by the margins, so a twip place becomes a device pixel. add flows bands down the page
 * under a cursor, starting each page lazily with its header and breaking before the footer when a
 * band does not fit; breakPage and finish paint the footer. beginSheets prepares a printer or PDF
 * device so that its page is the whole sheet.
 */
#include "pagedpainter.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPrinter>
#include <QSvgRenderer>

#include <cmath>

namespace kovrano {

QFont printFont(const QString &family, double points, int weight, bool underline)
{
    QFont f(family);
    // Points times 20 gives twips, e.g. 10 pt is a pixel size of 200 in the twip space; at least
    // 1, so a tiny size still makes a valid font.
    f.setPixelSize(std::max(1, int(std::lround(points * TwipsPerPoint))));
    f.setWeight(QFont::Weight(weight));
    f.setUnderline(underline);
    // The same shapes at every resolution, so that the preview shows what prints.
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

BandItem BandItem::label(const QRect &box, const QString &text, const QFont &font,
                         Qt::Alignment align, bool wrap)
{
    BandItem item;
    item.kind = Kind::Text;
    item.box = box;
    item.text = text;
    item.font = font;
    item.align = align;
    item.wrap = wrap;
    return item;
}

BandItem BandItem::rule(const QPoint &from, const QPoint &to, int thickness)
{
    BandItem item;
    item.kind = Kind::Rule;
    // QRect keeps the two corners as given, so paintItem gets from and to back through topLeft and
    // bottomRight.
    item.box = QRect(from, to);
    item.thickness = thickness;
    return item;
}

BandItem BandItem::picture(const QRect &box, const QString &path)
{
    BandItem item;
    item.kind = Kind::Picture;
    item.box = box;
    item.text = path;
    return item;
}

int wrappedTextHeight(const QString &text, const QFont &font, int width)
{
    const QFontMetricsF metrics(font);
    // A box 1e7 twips tall leaves the height unbounded while the width forces the wrapping.
    const QRectF need =
        metrics.boundingRect(QRectF(0, 0, width, 1e7), int(Qt::AlignLeft | Qt::TextWordWrap), text);
    // Never less than one line, so an empty text still takes a line's height.
    return int(std::ceil(std::max(need.height(), metrics.height())));
}

bool beginSheets(QPainter &painter, QPagedPaintDevice &device, int margin, PageFrame *frame,
                 QString *error)
{
    // With the full page, the painter's origin is the sheet's corner rather than the printable
    // area's.
    if (auto *printer = dynamic_cast<QPrinter *>(&device))
        printer->setFullPage(true);
    device.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
    const QRectF sheet = device.pageLayout().fullRect(QPageLayout::Point);
    // Points times 20 gives twips, e.g. an A4 width of 595.28 pt becomes 11906.
    frame->page = QSize(int(std::lround(sheet.width() * TwipsPerPoint)),
                        int(std::lround(sheet.height() * TwipsPerPoint)));
    // The same margin on all four sides.
    frame->margins = QMargins(margin, margin, margin, margin);
    if (!painter.begin(&device)) {
        *error = QStringLiteral("The pages cannot be started on this printer or file.");
        return false;
    }
    return true;
}

PagedPainter::PagedPainter(QPainter &painter, const PageFrame &frame,
                           std::function<bool()> nextPage)
    : m_p(painter), m_frame(frame), m_nextPage(std::move(nextPage)),
      m_scaleX(painter.device() ? painter.device()->logicalDpiX() / double(TwipsPerInch) : 1),
      m_scaleY(painter.device() ? painter.device()->logicalDpiY() / double(TwipsPerInch) : 1)
{
}

PagedPainter::~PagedPainter() = default;

void PagedPainter::paintBand(const Band &band, int top)
{
    // Save and restore keep the scale and shift from piling up across bands.
    m_p.save();
    m_p.setRenderHint(QPainter::Antialiasing);
    m_p.setRenderHint(QPainter::TextAntialiasing);
    m_p.setRenderHint(QPainter::SmoothPixmapTransform);
    m_p.scale(m_scaleX, m_scaleY);
    // Applied after the scale, so the shift is in twips.
    m_p.translate(m_frame.margins.left(), m_frame.margins.top() + top);
    for (const BandItem &item : band.items)
        paintItem(item);
    m_p.restore();
}

void PagedPainter::paintItem(const BandItem &item)
{
    switch (item.kind) {
    case BandItem::Kind::Text: {
        m_p.save();
        // The clip cuts any text running past its box.
        m_p.setClipRect(item.box);
        m_p.setFont(item.font);
        m_p.setPen(item.colour);
        int flags = int(item.align);
        if (item.wrap)
            flags |= Qt::TextWordWrap;
        m_p.drawText(QRectF(item.box), flags, item.text);
        m_p.restore();
        break;
    }
    case BandItem::Kind::Rule: {
        // The width is in twips because the painter is scaled.
        QPen pen(item.colour, item.thickness);
        pen.setCapStyle(Qt::SquareCap);
        m_p.setPen(pen);
        m_p.drawLine(item.box.topLeft(), item.box.bottomRight());
        break;
    }
    case BandItem::Kind::Picture:
        // SVG files are chosen by suffix and their renderers kept; other images are read again on
        // every paint.
        if (item.text.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive)) {
            if (QSvgRenderer *renderer = svg(item.text))
                renderer->render(&m_p, QRectF(item.box));
        } else {
            const QImage image(item.text);
            if (!image.isNull())
                m_p.drawImage(QRectF(item.box), image);
        }
        break;
    }
}

QSvgRenderer *PagedPainter::svg(const QString &path)
{
    auto it = m_svgs.find(path);
    if (it == m_svgs.end()) {
        auto renderer = std::make_shared<QSvgRenderer>(path);
        // A file that fails to parse is stored as null, so it is not parsed again and is skipped.
        it = m_svgs.insert(path, renderer->isValid() ? renderer : nullptr);
    }
    return it->get();
}

int PagedPainter::room() const
{
    // Room left between the cursor and the page footer's top.
    return m_frame.bodyHeight() - m_pageFooter.height - m_cursor;
}

void PagedPainter::startPageIfNeeded()
{
    // The header is painted by the first band on a page, not by breakPage.
    if (m_pageStarted)
        return;
    m_pageStarted = true;
    m_cursor = 0;
    paintBand(m_pageHeader, 0);
    m_cursor = m_pageHeader.height;
}

bool PagedPainter::add(const Band &band)
{
    startPageIfNeeded();
    // A band taller than a whole page is painted where it starts and cut by the sheet.
    const bool emptyPage = m_cursor == m_pageHeader.height;
    if (band.height > room() && !emptyPage) {
        // Without nextPage this fails, and the band is not painted.
        if (!breakPage())
            return false;
        startPageIfNeeded();
    }
    paintBand(band, m_cursor);
    m_cursor += band.height;
    return true;
}

bool PagedPainter::skip(int twips)
{
    Band band;
    band.height = twips;
    return add(band);
}

bool PagedPainter::breakPage()
{
    startPageIfNeeded();
    // The footer's bottom meets the body's bottom.
    paintBand(m_pageFooter, m_frame.bodyHeight() - m_pageFooter.height);
    if (!m_nextPage || !m_nextPage())
        return false;
    ++m_page;
    // The next page's header waits for its first band.
    m_pageStarted = false;
    m_cursor = 0;
    return true;
}

void PagedPainter::finish()
{
    // A second call paints nothing more.
    if (m_finished)
        return;
    m_finished = true;
    startPageIfNeeded();
    paintBand(m_pageFooter, m_frame.bodyHeight() - m_pageFooter.height);
}

} // namespace kovrano
