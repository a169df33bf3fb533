#pragma once
// The look every screen shares: the pale yellow ground, the design's fonts (with close free
// fonts where they are missing) and the buttons' faces.

#include <QColor>
#include <QFont>
#include <QString>

class QWidget;
class QPushButton;

namespace kovrano {

inline QColor paleYellow()
{
    return QColor(255, 255, 192);
}

// Maps the design's font families onto installed free fonts where they are missing. Call once
// after the application object exists.
void installFontSubstitutes();

void paintPaleYellow(QWidget *widget);

// A button in the design's graphical style: a flat face in the given colour.
void setButtonFace(QPushButton *button, const QColor &face);
// The same face for every button standing on a surface, those placed later included.
void setButtonFaces(QWidget *surface, const QColor &face);

// The face colour the design gives most buttons: the system's highlight-text colour.
QColor highlightTextFace();

} // namespace kovrano
