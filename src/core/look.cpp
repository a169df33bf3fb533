/*
 * Gives the screens their shared look. It registers free fonts to stand in for the design's font
 * families when those are not installed. It also changes widget palettes for the pale yellow
 * ground and for button faces.
 */
#include "look.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPalette>
#include <QPushButton>
#include <QWidget>

namespace kovrano {

void installFontSubstitutes()
{
    const QStringList families = QFontDatabase::families();
    // An installed design family is left alone. For a missing one, Qt tries the listed free
    // families in order whenever the design family is asked for.
    auto substitute = [&](const QString &design, const QStringList &free) {
        if (families.contains(design, Qt::CaseInsensitive))
            return;
        QFont::insertSubstitutions(design, free);
    };
    substitute(QStringLiteral("Lucida Sans"), {QStringLiteral("DejaVu Sans")});
    substitute(QStringLiteral("Lucida Fax"), {QStringLiteral("DejaVu Serif")});
    // Arial has two candidates: Liberation Sans is tried first, and DejaVu Sans if that is missing
    // too.
    substitute(QStringLiteral("Arial"),
               {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
}

void paintPaleYellow(QWidget *widget)
{
    QPalette pal = widget->palette();
    pal.setColor(QPalette::Window, paleYellow());
    widget->setPalette(pal);
    // Without automatic filling, a plain widget does not paint its Window colour, so the yellow
    // would not show.
    widget->setAutoFillBackground(true);
}

void setButtonFaces(QWidget *surface, const QColor &face)
{
    QPalette pal = surface->palette();
    // A palette set on a widget passes to its children, including those added later.
    pal.setColor(QPalette::Button, face);
    surface->setPalette(pal);
}

void setButtonFace(QPushButton *button, const QColor &face)
{
    setButtonFaces(button, face);
    button->setAutoFillBackground(false);
}

QColor highlightTextFace()
{
    // Reads the application's palette, so a widget's own palette changes never alter this colour.
    return QApplication::palette().color(QPalette::HighlightedText);
}

} // namespace kovrano
