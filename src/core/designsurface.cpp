#include "designsurface.h"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QSvgWidget>

#include <algorithm>
#include <cmath>

namespace kovrano {

namespace {
constexpr double kTwipsPerPixel = 15.0;

// Whether the surface has been given its room yet. Until then, placing a control only notes
// where it goes: the first showing resizes the surface, which places every control at once, so
// a screen built and never shown (or shown once) lays its controls out once.
bool laidOut(const QWidget *surface)
{
    return !surface->testAttribute(Qt::WA_PendingResizeEvent);
}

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

void DesignLabel::setDesignFont(const QFont &font)
{
    m_design = font;
    m_hasDesign = true;
    fit();
}

void DesignLabel::paintEvent(QPaintEvent *event)
{
    // The text may have changed since the last paint; a label has no signal for that.
    fit();
    QLabel::paintEvent(event);
}

void DesignLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    fit();
}

void DesignLabel::fit()
{
    if (!m_hasDesign)
        return;
    QFont font = m_design;
    const QRect box = contentsRect();
    // A box two lines high or more wraps its text instead.
    if (box.height() < 2 * QFontMetrics(m_design).height())
        font = DesignSurface::fittedFont(m_design, text(), box.width() - 2 * margin());
    if (font != this->font())
        setFont(font);
}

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
    if (widget->parentWidget() != this)
        widget->setParent(this);
    widget->setObjectName(name);
    Placement pl;
    pl.widget = widget;
    pl.twips = twips;
    pl.font = font;
    m_placements.append(pl);
    if (laidOut(this))
        applyGeometry(m_placements.last());
    else
        widget->setAttribute(Qt::WA_Resized); // its size comes with the surface's first showing
    widget->show();
}

QLabel *DesignSurface::addLabel(const QString &name, const QString &text, QRect twips,
                                const FontSpec &font, Qt::Alignment align)
{
    auto *label = new DesignLabel(text, this);
    label->setAlignment(align);
    label->setWordWrap(true);
    label->setAttribute(Qt::WA_TranslucentBackground);
    return place(label, name, twips, font);
}

QPushButton *DesignSurface::addButton(const QString &name, const QString &caption, QRect twips,
                                      const FontSpec &font)
{
    auto *button = new QPushButton(caption, this);
    button->setAccessibleName(caption);
    return place(button, name, twips, font);
}

QLineEdit *DesignSurface::addTextBox(const QString &name, const QString &text, QRect twips,
                                     const FontSpec &font, QLabel *caption)
{
    auto *box = new QLineEdit(text, this);
    if (caption)
        caption->setBuddy(box);
    return place(box, name, twips, font);
}

DesignLine *DesignSurface::addLine(const QString &name, QPoint fromTwips, QPoint toTwips)
{
    auto *line = new DesignLine(this);
    line->setObjectName(name);
    Placement pl;
    pl.widget = line;
    pl.isLine = true;
    pl.hasFont = false;
    pl.lineFrom = fromTwips;
    pl.lineTo = toTwips;
    m_placements.append(pl);
    if (laidOut(this))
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

void DesignSurface::keepWhole(QLineEdit *box)
{
    for (int i = 0; i < m_placements.size(); ++i) {
        if (m_placements[i].widget != box)
            continue;
        m_placements[i].keepWhole = true;
        connect(box, &QLineEdit::textChanged, this, [this, i] {
            if (laidOut(this))
                fitBox(m_placements[i]);
        });
        if (laidOut(this))
            fitBox(m_placements[i]);
        return;
    }
}

void DesignSurface::fitBox(const Placement &placement)
{
    auto *box = qobject_cast<QLineEdit *>(placement.widget);
    if (!box)
        return;
    const QFont design = makeFont(placement.font, m_scale);
    // QLineEdit scrolls a text once the text, a pixel for the cursor and the glyphs' widest
    // overhang to the right no longer fit in its room: the font is made smaller until they do.
    const int room = textWidth(box);
    const QString text = box->text();
    auto overhang = [](const QFont &font) {
        const QFontMetrics fm(font);
        return 1 + std::max(0, -fm.minRightBearing());
    };
    QFont font = fittedFont(design, text, room - overhang(design) - 1);
    while (font.pixelSize() > 1 &&
           QFontMetrics(font).horizontalAdvance(text) + overhang(font) >= room)
        font.setPixelSize(font.pixelSize() - 1);
    box->setFont(font);
}

QFont DesignSurface::fittedFont(const QFont &design, const QString &text, int width)
{
    QFont font = design;
    if (text.isEmpty())
        return font;
    int advance = QFontMetrics(font).horizontalAdvance(text);
    if (advance <= width)
        return font;
    int pixels = font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
    // Glyphs do not scale quite linearly: a first guess from the ratio, then step down.
    pixels = std::max(1, int(pixels * double(std::max(width, 1)) / advance));
    font.setPixelSize(pixels);
    while (pixels > 1 && QFontMetrics(font).horizontalAdvance(text) > width)
        font.setPixelSize(--pixels);
    return font;
}

int DesignSurface::textWidth(const QLineEdit *box)
{
    // The room QLineEdit itself leaves for its text: the contents inside the frame, less the
    // text margins and its own margin of 2 pixels each side.
    QStyleOptionFrame option;
    option.initFrom(box);
    option.rect = box->rect();
    option.lineWidth =
        box->hasFrame() ? box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, box) : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    const QRect contents = box->style()->subElementRect(QStyle::SE_LineEditContents, &option, box);
    const QMargins margins = box->textMargins();
    return contents.width() - margins.left() - margins.right() - 2 * 2;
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
    const QFont font = makeFont(placement.font, m_scale);
    // Labels and figure boxes set their text smaller where it would not fit whole.
    if (auto *label = qobject_cast<DesignLabel *>(widget))
        label->setDesignFont(font);
    else if (placement.keepWhole)
        fitBox(placement);
    else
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
