#pragma once
// A screen's drawing board. Controls are placed where the design puts them, in twips
// (1/1440 inch, 15 twips to a pixel at 96 dpi), and the whole surface scales uniformly to the
// room it is given, fonts included, so that every control stays visible on a small display and
// nothing is cut off on a large one.

#include <QHash>
#include <QPointer>
#include <QRect>
#include <QWidget>

class QLabel;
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
    };
    QSize m_design;
    double m_scale = 1.0;
    QPoint m_offset;
    QList<Placement> m_placements;
    void applyGeometry(const Placement &placement);
};

} // namespace kovrano
