#pragma once
// The main menu (Form5): the employee, food item and customer records, a new bill, the reports
// behind the administrator password, and the way back to the login screen.

#include "core/screen.h"

namespace kovrano {

class MainMenu : public Screen
{
    Q_OBJECT
public:
    explicit MainMenu(ScreenContext &context, QWidget *parent = nullptr);

private:
    void openReports(); // the administrator password gate
};

} // namespace kovrano
