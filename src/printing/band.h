#pragma once
// What a printed page is made of: bands of fixed height holding texts, rules and pictures at
// places in twips (1440 to the inch), measured from the band's top left corner.

#include <QColor>
#include <QFont>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>

namespace kovrano {

constexpr int TwipsPerInch = 1440;
constexpr int TwipsPerPoint = 20;

// A font whose size is given in points, for drawing in twips: its pixel size is the size in
// twips, so a text measures the same on the preview, the printer and a PDF file.
QFont printFont(const QString &family, double points, int weight = QFont::Normal,
                bool underline = false);

struct BandItem
{
    enum class Kind { Text, Rule, Picture };

    // A text in a box; texts that run wider than the box are cut at its edge unless wrapped.
    static BandItem label(const QRect &box, const QString &text, const QFont &font,
                          Qt::Alignment align = Qt::AlignLeft | Qt::AlignTop, bool wrap = false);
    // A straight line between two points; its thickness in twips.
    static BandItem rule(const QPoint &from, const QPoint &to, int thickness = 15);
    // A picture (an SVG drawing or any image file Qt reads) stretched into its box.
    static BandItem picture(const QRect &box, const QString &path);

    Kind kind = Kind::Text;
    QRect box;    // text and picture; for a rule, from box.topLeft() to box.bottomRight()
    QString text; // the text, or the picture's path
    QFont font;
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignTop;
    bool wrap = false;
    QColor colour = Qt::black;
    int thickness = 15;
};

struct Band
{
    int height = 0; // twips
    QList<BandItem> items;
};

// The height in twips that a text needs in a box of the given width, wrapped at word breaks.
int wrappedTextHeight(const QString &text, const QFont &font, int width);

} // namespace kovrano
