#pragma once
// The reports menu (Form9): five report windows and the way back to the main menu.

#include "core/screen.h"

namespace kovrano {

class ReportsMenu : public Screen
{
    Q_OBJECT
public:
    explicit ReportsMenu(ScreenContext &context, QWidget *parent = nullptr);
};

} // namespace kovrano
