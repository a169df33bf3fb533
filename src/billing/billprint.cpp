#include "billprint.h"

#include "core/machinesettings.h"

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QPrinter>

#include <algorithm>
#include <array>

namespace kovrano {

BillHeader billHeader(const MachineSettings &settings)
{
    // A key that was never set shows the placeholder; one set on purpose is shown as it is.
    auto read = [&](const char *key, const char *placeholder) {
        return settings.text(QString::fromLatin1(key)).value_or(QString::fromLatin1(placeholder));
    };
    BillHeader header;
    header.address1 = read("bill/address1", "12 Lake Road");
    header.address2 = read("bill/address2", "Udaipur, Rajasthan 313001, India");
    header.mobile = read("bill/mobile", "9876543210");
    header.landline = read("bill/landline", "029-41234567");
    return header;
}

namespace {

const QColor DarkRed(128, 0, 0);

// Lays the bill out from top to bottom in the painter's device units; sizes are given in
// points and converted with the device's resolution.
class BillPainter
{
public:
    BillPainter(QPainter &painter, const QRectF &area)
        : m_p(painter), m_area(area), m_y(area.top()),
          m_dpi(painter.device() ? painter.device()->logicalDpiY() : 96)
    {
    }

    double pt(double points) const { return points * m_dpi / 72.0; }

    QFont font(double points, bool semibold) const
    {
        QFont f(QStringLiteral("Lucida Sans"));
        f.setPointSizeF(points);
        f.setWeight(semibold ? QFont::DemiBold : QFont::Normal);
        return f;
    }

    // One row of cells; each cell is a fraction range of the width. Texts wrap within their
    // cell; the row is as tall as its tallest cell.
    struct Cell
    {
        double from, to; // fractions of the width
        QString text;
        Qt::Alignment align;
    };
    void row(const QList<Cell> &cells, const QFont &f, const QColor &colour = Qt::black)
    {
        m_p.setFont(f);
        m_p.setPen(colour);
        const double pad = pt(3);
        double height = QFontMetricsF(f, m_p.device()).height();
        QList<QRectF> rects;
        for (const Cell &c : cells) {
            const QRectF r(m_area.left() + m_area.width() * c.from + pad, m_y,
                           m_area.width() * (c.to - c.from) - 2 * pad, m_area.bottom() - m_y);
            rects << r;
            const QRectF need = m_p.boundingRect(r, int(c.align | Qt::TextWordWrap), c.text);
            height = std::max(height, need.height());
        }
        for (int i = 0; i < cells.size(); ++i) {
            QRectF r = rects[i];
            r.setHeight(height);
            m_p.drawText(r, int(cells[i].align | Qt::TextWordWrap), cells[i].text);
        }
        m_y += height;
    }

    void centred(const QString &text, const QFont &f, const QColor &colour = Qt::black)
    {
        row({{0, 1, text, Qt::AlignHCenter | Qt::AlignTop}}, f, colour);
    }

    void rule(double from = 0, double to = 1)
    {
        skip(3);
        m_p.setPen(QPen(Qt::black, pt(0.75)));
        const double x0 = m_area.left() + m_area.width() * from;
        const double x1 = m_area.left() + m_area.width() * to;
        m_p.drawLine(QPointF(x0, m_y), QPointF(x1, m_y));
        skip(4);
    }

    void skip(double points) { m_y += pt(points); }

private:
    QPainter &m_p;
    QRectF m_area;
    double m_y;
    double m_dpi;
};

} // namespace

void paintBill(QPainter &painter, const QRectF &page, const PrintedBill &bill)
{
    painter.save();
    // A bill is narrower than a sheet: at most 16 cm wide, centred.
    const double dpi = painter.device() ? painter.device()->logicalDpiX() : 96;
    const double width = std::min(page.width(), 16 / 2.54 * dpi);
    const QRectF area(page.left() + (page.width() - width) / 2, page.top(), width, page.height());
    BillPainter out(painter, area);

    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignTop;
    const Qt::Alignment centre = Qt::AlignHCenter | Qt::AlignTop;
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignTop;

    out.centred(RestaurantName, out.font(20.25, true), DarkRed);
    out.skip(2);
    out.centred(bill.header.address1, out.font(11.25, true));
    out.centred(bill.header.address2, out.font(11.25, true));
    out.skip(2);
    out.centred(QStringLiteral("Phone No --: %1      Landline No --: %2")
                    .arg(bill.header.mobile, bill.header.landline),
                out.font(10, true));
    out.rule();

    out.row({{0, 0.34, QStringLiteral("Bill No:- ") + bill.billNumber, left},
             {0.34, 0.64, QStringLiteral("Table No:- ") + bill.table, centre},
             {0.64, 1, QStringLiteral("Date:- ") + bill.date, right}},
            out.font(10, true));
    out.rule();

    // Item No, Item, Price, Qty, Amt
    const std::array<double, 6> col{0, 0.15, 0.55, 0.70, 0.80, 1};
    out.row({{col[0], col[1], QStringLiteral("Item No"), centre},
             {col[1], col[2], QStringLiteral("Item"), centre},
             {col[2], col[3], QStringLiteral("Price"), centre},
             {col[3], col[4], QStringLiteral("Qty"), centre},
             {col[4], col[5], QStringLiteral("Amt"), centre}},
            out.font(11, true));
    out.rule();
    for (const PrintedLine &line : bill.lines) {
        out.row({{col[0], col[1], line.number, centre},
                 {col[1], col[2], line.item, left},
                 {col[2], col[3], line.price, right},
                 {col[3], col[4], line.quantity, right},
                 {col[4], col[5], line.amount, right}},
                out.font(11, false));
        out.skip(2);
    }
    out.rule();

    auto total = [&](const char *caption, const QString &text) {
        out.row({{0.40, 0.75, QString::fromLatin1(caption), right}, {0.75, 1, text, right}},
                out.font(11, true));
    };
    total("Gross Total-:", bill.gross);
    total("CGST 2.5% -:", bill.cgst);
    total("SGST 2.5% -:", bill.sgst);
    total("Discount-:", bill.discount);
    out.rule(0.40, 1);
    total("Net Total-:", bill.net);

    if (bill.settled) {
        out.skip(12);
        out.centred(BillGreeting, out.font(12, true));
    }
    painter.restore();
}

bool printBill(QPrinter &printer, const PrintedBill &bill, QString *error)
{
    QPainter painter;
    if (!painter.begin(&printer)) {
        *error = QStringLiteral("The printer could not be started.");
        return false;
    }
    // The painter's origin is the top left corner of the printable area.
    const QRectF printable = printer.pageLayout().paintRectPixels(printer.resolution());
    paintBill(painter, QRectF(QPointF(0, 0), printable.size()), bill);
    if (!painter.end()) {
        *error = QStringLiteral("The printer did not accept the bill.");
        return false;
    }
    return true;
}

} // namespace kovrano
