#include "designsurface.h"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QSvgWidget>

#include <algorithm>
#include <cmath>

namespace kovrano {

namespace {
constexpr double kTwipsPerPixel = 15.0;

QFont makeFont(const FontSpec &spec, double scale)
{
    QFont font(spec.family);
    // Points at 96 dpi, scaled with the surface; pixel sizes keep the result independent of the
    // platform's idea of the display's dots per inch.
    font.setPixelSize(std::max(1, int(std::lround(spec.points * 96.0 / 72.0 * scale))));
    font.setWeight(QFont::Weight(spec.weight));
    font.setItalic(spec.italic);
    font.setUnderline(spec.underline);
    return font;
}
} // namespace

DesignLine::DesignLine(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void DesignLine::setEnds(QPoint from, QPoint to)
{
    m_from = from;
    m_to = to;
    update();
}

void DesignLine::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setPen(QPen(Qt::black, 1));
    p.drawLine(m_from, m_to);
}

void DesignShape::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setPen(QPen(Qt::black, 1));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

DesignSurface::DesignSurface(QSize designTwips, QWidget *parent)
    : QWidget(parent), m_design(designTwips)
{
}

QSize DesignSurface::sizeHint() const
{
    return QSize(int(m_design.width() / kTwipsPerPixel), int(m_design.height() / kTwipsPerPixel));
}

QSize DesignSurface::minimumSizeHint() const
{
    return QSize(200, 120);
}

void DesignSurface::placeWidget(QWidget *widget, const QString &name, QRect twips,
                                const FontSpec &font)
{
    widget->setParent(this);
    widget->setObjectName(name);
    Placement pl;
    pl.widget = widget;
    pl.twips = twips;
    pl.font = font;
    m_placements.append(pl);
    applyGeometry(m_placements.last());
    widget->show();
}

QLabel *DesignSurface::addLabel(const QString &name, const QString &text, QRect twips,
                                const FontSpec &font, Qt::Alignment align)
{
    auto *label = new QLabel(text);
    label->setAlignment(align);
    label->setWordWrap(true);
    label->setAttribute(Qt::WA_TranslucentBackground);
    return place(label, name, twips, font);
}

QPushButton *DesignSurface::addButton(const QString &name, const QString &caption, QRect twips,
                                      const FontSpec &font)
{
    auto *button = new QPushButton(caption);
    button->setAccessibleName(caption);
    return place(button, name, twips, font);
}

QLineEdit *DesignSurface::addTextBox(const QString &name, const QString &text, QRect twips,
                                     const FontSpec &font, QLabel *caption)
{
    auto *box = new QLineEdit(text);
    if (caption)
        caption->setBuddy(box);
    return place(box, name, twips, font);
}

DesignLine *DesignSurface::addLine(const QString &name, QPoint fromTwips, QPoint toTwips)
{
    auto *line = new DesignLine;
    line->setParent(this);
    line->setObjectName(name);
    Placement pl;
    pl.widget = line;
    pl.isLine = true;
    pl.hasFont = false;
    pl.lineFrom = fromTwips;
    pl.lineTo = toTwips;
    m_placements.append(pl);
    applyGeometry(m_placements.last());
    line->show();
    return line;
}

DesignShape *DesignSurface::addShape(const QString &name, QRect twips)
{
    auto *shape = new DesignShape;
    shape->setAttribute(Qt::WA_TransparentForMouseEvents);
    place(shape, name, twips);
    m_placements.last().hasFont = false;
    shape->lower();
    return shape;
}

QWidget *DesignSurface::addPicture(const QString &name, const QString &resource, QRect twips)
{
    auto *picture = new QSvgWidget(resource);
    picture->setAttribute(Qt::WA_TranslucentBackground);
    place(picture, name, twips);
    m_placements.last().hasFont = false;
    return picture;
}

void DesignSurface::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void DesignSurface::relayout()
{
    const double sx = width() * kTwipsPerPixel / m_design.width();
    const double sy = height() * kTwipsPerPixel / m_design.height();
    m_scale = std::max(0.05, std::min(sx, sy));
    const int usedW = int(m_design.width() / kTwipsPerPixel * m_scale);
    const int usedH = int(m_design.height() / kTwipsPerPixel * m_scale);
    // Centred across, top-aligned down, as a window that is wider than its design.
    m_offset = QPoint(std::max(0, (width() - usedW) / 2), std::max(0, (height() - usedH) / 2));
    for (const Placement &pl : std::as_const(m_placements)) {
        if (pl.widget)
            applyGeometry(pl);
    }
}

void DesignSurface::applyGeometry(const Placement &placement)
{
    QWidget *widget = placement.widget;
    const double f = m_scale / kTwipsPerPixel;
    auto px = [&](int twips) { return int(std::lround(twips * f)); };
    if (placement.isLine) {
        const QPoint a(px(placement.lineFrom.x()), px(placement.lineFrom.y()));
        const QPoint b(px(placement.lineTo.x()), px(placement.lineTo.y()));
        // A rule drawn to the design's edge stays within the surface.
        const QRect box =
            QRect(a, b).normalized().adjusted(0, 0, 1, 1).translated(m_offset) & rect();
        widget->setGeometry(box);
        const QPoint origin = box.topLeft() - m_offset;
        static_cast<DesignLine *>(widget)->setEnds(a - origin, b - origin);
        return;
    }
    const QRect r(px(placement.twips.x()), px(placement.twips.y()),
                  std::max(1, px(placement.twips.width())),
                  std::max(1, px(placement.twips.height())));
    widget->setGeometry(r.translated(m_offset));
    if (!placement.hasFont)
        return;
    QFont font = makeFont(placement.font, m_scale);
    // The free fonts that stand in for the design's run a little wider: a one-line caption that
    // would no longer fit its box is set a little smaller rather than cut off.
    if (auto *label = qobject_cast<QLabel *>(widget); label && !label->text().isEmpty()) {
        const QFontMetrics fm(font);
        const int advance = fm.horizontalAdvance(label->text());
        if (r.height() < 2 * fm.height() && advance > r.width()) {
            const double shrink = std::max(0.7, double(r.width()) / advance);
            font.setPixelSize(std::max(1, int(font.pixelSize() * shrink)));
        }
    }
    widget->setFont(font);
}

} // namespace kovrano

// The pictures are compiled into this static library; they must be registered by hand.
static void registerPictures()
{
    Q_INIT_RESOURCE(resources);
}
namespace {
const struct PictureRegistration
{
    PictureRegistration() { registerPictures(); }
} pictureRegistration;
} // namespace
