#include "placeholderscreen.h"

#include "core/look.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kovrano {

PlaceholderScreen::PlaceholderScreen(ScreenId id, ScreenContext &context, const QString &caption,
                                     const QList<PlaceholderButton> &buttons, QWidget *parent)
    : Screen(id, context, parent)
{
    setWindowTitle(caption);
    auto *layout = new QVBoxLayout(this);
    // A blank or whitespace-only caption falls back to the screen's name, so the title label never
    // shows empty text. The window title above still uses the caption exactly as it was given.
    auto *title = new QLabel(caption.trimmed().isEmpty() ? screenName(id) : caption);
    QFont f(QStringLiteral("Lucida Sans"));
    f.setPointSizeF(20);
    f.setWeight(QFont::DemiBold);
    title->setFont(f);
    title->setAlignment(Qt::AlignCenter);
    layout->addStretch();
    layout->addWidget(title);
    for (const PlaceholderButton &b : buttons) {
        auto *button = new QPushButton(b.caption, this);
        button->setObjectName(b.name);
        button->setAccessibleName(b.caption);
        setButtonFace(button, highlightTextFace());
        layout->addWidget(button, 0, Qt::AlignHCenter);
        // Row and target are copied into locals so that the lambda captures values. It does not
        // capture a reference to the loop element, which ends with the loop.
        const Transition row = b.row;
        const ScreenId target = b.target;
        connect(button, &QPushButton::clicked, this,
                [this, row, target] { navigator().fire(row, target); });
    }
    layout->addStretch();
}

} // namespace kovrano
