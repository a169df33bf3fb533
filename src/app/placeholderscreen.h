#pragma once
// A stand-in for a screen that is not built yet: its caption and the buttons that lead on, so
// that the whole flow can be walked.

#include "core/screen.h"

namespace kovrano {

struct PlaceholderButton
{
    QString name;
    QString caption;
    Transition row;
    ScreenId target = ScreenId::None;
};

class PlaceholderScreen : public Screen
{
    Q_OBJECT
public:
    PlaceholderScreen(ScreenId id, ScreenContext &context, const QString &caption,
                      const QList<PlaceholderButton> &buttons, QWidget *parent = nullptr);
};

} // namespace kovrano
