#pragma once
// What the main menu and the reports menu share: a surface filling the screen, divided into
// three columns and two rows by four lines, and the menus' label and button styles.

#include <QRect>

class QPushButton;
class QWidget;

namespace kovrano {

class DesignSurface;

// The surface, with Line4 and Line3 across the whole width, Line1 at x = 7560 and Line2 at the
// given x, both from y = 840 down to the given bottom.
DesignSurface *addMenuGrid(QWidget *screen, int line2X, int columnBottom);

void addMenuLabel(DesignSurface *surface, const char *name, const char *caption, QRect twips);
QPushButton *addMenuButton(DesignSurface *surface, const char *name, const char *caption,
                           QRect twips, bool underlined = false);

} // namespace kovrano
