/*
 * Provides the layout pieces that the menu screens share. addMenuGrid puts a fixed-size design
 * surface into the screen through a margin-less layout and draws four grid lines on it.
 * addMenuLabel and addMenuButton then place captions and buttons on that surface in the menus'
 * fonts and button face. The surface that addMenuGrid returns is what the other two functions draw
 * on, so it has to be created first.
 */
#include "menugrid.h"

#include "core/designsurface.h"
#include "core/look.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace kovrano {

DesignSurface *addMenuGrid(QWidget *screen, int line2X, int columnBottom)
{
    // As wide as the lines reach, as high as the start page's workspace.
    auto *surface = new DesignSurface(QSize(23040, 12135), screen);
    // Zero margins let the surface fill the whole screen, with no border around it.
    auto *layout = new QVBoxLayout(screen);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(surface);

    surface->addLine(QStringLiteral("Line4"), QPoint(0, 840), QPoint(23040, 840));
    surface->addLine(QStringLiteral("Line3"), QPoint(0, 8640), QPoint(23040, 8640));
    // Only Line2's x and the columns' bottom vary; the main menu, for example, passes 15600 and
    // 11760, and Line1 stays at x = 7560.
    surface->addLine(QStringLiteral("Line1"), QPoint(7560, 840), QPoint(7560, columnBottom));
    surface->addLine(QStringLiteral("Line2"), QPoint(line2X, 840), QPoint(line2X, columnBottom));
    return surface;
}

void addMenuLabel(DesignSurface *surface, const char *name, const char *caption, QRect twips)
{
    // Captions are centred horizontally and hang from the top of their rectangle, so a short text
    // such as "Exit To Login Screen" sits at the top of a 615-twip box.
    surface->addLabel(QString::fromLatin1(name), QString::fromLatin1(caption), twips,
                      semibold(20.25), Qt::AlignHCenter | Qt::AlignTop);
}

QPushButton *addMenuButton(DesignSurface *surface, const char *name, const char *caption,
                           QRect twips, bool underlined)
{
    // Buttons use a smaller semibold font than the captions (15.75 against 20.25) and are
    // underlined only when asked, as the Exit buttons are.
    FontSpec font = semibold(15.75);
    font.underline = underlined;
    QPushButton *button =
        surface->addButton(QString::fromLatin1(name), QString::fromLatin1(caption), twips, font);
    setButtonFace(button, highlightTextFace());
    return button;
}

} // namespace kovrano
