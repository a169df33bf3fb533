#pragma once
// A screen's drawing board. Controls are placed where the design puts them, in twips
// (1/1440 inch, 15 twips to a pixel at 96 dpi), and the whole surface scales uniformly to the
// room it is given, fonts included, so that every control stays visible on a small display and
// nothing is cut off on a large one.

#include <QHash>
#include <QLabel>
#include <QPointer>
#include <QRect>
#include <QWidget>

class QLineEdit;
class QPushButton;

namespace kovrano {

struct FontSpec
{
    double points = 8.25;
    int weight = 400; // 600 is the design's semibold
    bool italic = false;
    bool underline = false;
    QString family = QStringLiteral("Lucida Sans");
};

inline FontSpec semibold(double points)
{
    return FontSpec{points, 600};
}

// A straight rule between two points of the design.
class DesignLine : public QWidget
{
    Q_OBJECT
public:
    DesignLine(QWidget *parent = nullptr);
    void setEnds(QPoint from, QPoint to); // in widget pixels, set by the surface
protected:
    void paintEvent(QPaintEvent *) override;

private:
    QPoint m_from, m_to;
};

// A label of the design. A one-line label (a box less than two lines high) never loses a
// character: whenever it is painted with a text wider than its box, its font is set smaller until
// the whole text fits, and back to the design's size when the text is short again.
class DesignLabel : public QLabel
{
    Q_OBJECT
public:
    using QLabel::QLabel;
    // The font the design gives the label at the surface's scale; set by the surface.
    void setDesignFont(const QFont &font);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void fit();
    QFont m_design;
    bool m_hasDesign = false;
};

// A rectangle frame.
class DesignShape : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override;
};

class DesignSurface : public QWidget
{
    Q_OBJECT
public:
    DesignSurface(QSize designTwips, QWidget *parent = nullptr);

    QSize designTwips() const { return m_design; }
    double scale() const { return m_scale; }

    // Places any widget at a rectangle in twips with a font; the widget becomes a child.
    template <class W>
    W *place(W *widget, const QString &name, QRect twips, const FontSpec &font = FontSpec())
    {
        placeWidget(widget, name, twips, font);
        return widget;
    }

    QLabel *addLabel(const QString &name, const QString &text, QRect twips, const FontSpec &font,
                     Qt::Alignment align = Qt::AlignLeft | Qt::AlignTop);
    QPushButton *addButton(const QString &name, const QString &caption, QRect twips,
                           const FontSpec &font);
    // A text box; its caption label (if any) becomes its buddy, so assistive technology names
    // the box by its caption.
    QLineEdit *addTextBox(const QString &name, const QString &text, QRect twips,
                          const FontSpec &font, QLabel *caption = nullptr);
    DesignLine *addLine(const QString &name, QPoint fromTwips, QPoint toTwips);
    DesignShape *addShape(const QString &name, QRect twips);
    // A picture from the resources (an SVG), stretched to its box.
    QWidget *addPicture(const QString &name, const QString &resource, QRect twips);

    // Keeps a placed text box's text whole: whenever the text changes (typed or set) and when
    // the surface is laid out again, a text wider than the box is set in a smaller font until it
    // fits. For boxes that hold figures; a box for names or addresses scrolls as usual.
    void keepWhole(QLineEdit *box);

    // The font that shows the whole of a one-line text within the given width: the design's
    // font, or a smaller one.
    static QFont fittedFont(const QFont &design, const QString &text, int width);
    // The width a text box has for its text, inside its frame and margins; the cursor and the
    // glyphs' overhang take part of it.
    static int textWidth(const QLineEdit *box);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeWidget(QWidget *widget, const QString &name, QRect twips, const FontSpec &font);
    void relayout();

    struct Placement
    {
        QPointer<QWidget> widget;
        QRect twips;
        FontSpec font;
        bool hasFont = true;
        QPoint lineFrom, lineTo; // for lines, in twips
        bool isLine = false;
        bool keepWhole = false; // text boxes whose text shrinks to fit
    };
    QSize m_design;
    double m_scale = 1.0;
    QPoint m_offset;
    QList<Placement> m_placements;
    void applyGeometry(const Placement &placement);
    void fitBox(const Placement &placement);
};

} // namespace kovrano
