/*
 * Builds the reports menu as screen Form9 on a menu grid surface. Three pictured report choices
 * sit across the top, and two more report buttons and an Exit button sit below them. Each of the
 * five report buttons fires ReportChosen with its own report screen as the target. Exit fires
 * ReportsMenuExited with no target.
 */
#include "reportsmenu.h"

#include "core/designsurface.h"
#include "menugrid.h"

#include <QPushButton>

namespace kovrano {

ReportsMenu::ReportsMenu(ScreenContext &context, QWidget *parent)
    : Screen(ScreenId::Form9, context, parent)
{
    setWindowTitle(QStringLiteral("Kovrano 1.0"));
    // The returned surface holds every picture, label and button placed below, and all of their
    // rectangles are given in the grid's own coordinates.
    DesignSurface *surface = addMenuGrid(this, 15480, 11640);

    surface->addPicture(QStringLiteral("Image1"),
                        QStringLiteral(":/pictures/reports_employees.svg"),
                        QRect(720, 1080, 6015, 3015));
    addMenuLabel(surface, "Label1", "Click Below For Displaying Employee Report ",
                 QRect(720, 4920, 6015, 1095));
    QPushButton *employees =
        addMenuButton(surface, "Command1", "Click Here", QRect(720, 6840, 6135, 1215));
    surface->addPicture(QStringLiteral("Image2"), QStringLiteral(":/pictures/reports_food.svg"),
                        QRect(8520, 1080, 6135, 3015));
    addMenuLabel(surface, "Label2", "Click Below For Displaying Food  Report",
                 QRect(8520, 4680, 6015, 1575));
    QPushButton *food =
        addMenuButton(surface, "Command2", "Click Here", QRect(8640, 6840, 6135, 1215));
    surface->addPicture(QStringLiteral("Image3"),
                        QStringLiteral(":/pictures/reports_customers.svg"),
                        QRect(16320, 1080, 6015, 3135));
    addMenuLabel(surface, "Label3", "Click Below For Displaying Cusomer Report",
                 QRect(16200, 4680, 6015, 1575));
    QPushButton *customers =
        addMenuButton(surface, "Command3", "Click Here", QRect(16320, 6840, 6135, 1215));

    addMenuLabel(surface, "Label4", "Click Here For Displaying Bills Report ",
                 QRect(960, 9000, 6015, 1095));
    QPushButton *bills =
        addMenuButton(surface, "Command4", "Click Here", QRect(2280, 10200, 2775, 1215), true);
    addMenuLabel(surface, "Label5", "Click Here For Displaying Todays Total Bills Amount",
                 QRect(8520, 8880, 6015, 1095));
    QPushButton *today =
        addMenuButton(surface, "Command6", "Click Here", QRect(10440, 10200, 2775, 1215), true);
    addMenuLabel(surface, "Label7", "Exit To Login Screen", QRect(16920, 9120, 5535, 615));
    QPushButton *exit =
        addMenuButton(surface, "Command5", "Exit", QRect(18360, 10200, 2775, 1215), true);

    // Tab runs left to right across the top row, then to Exit, and then back leftward along the
    // bottom row through Command6 and Command4. The focus starts on the employee report button.
    setTabOrder(employees, food);
    setTabOrder(food, customers);
    setTabOrder(customers, exit);
    setTabOrder(exit, today);
    setTabOrder(today, bills);
    employees->setFocus();

    // Each report button shows its report; the menu stays open.
    const QList<QPair<QPushButton *, ScreenId>> reports{{employees, ScreenId::DataReport1},
                                                        {food, ScreenId::DataReport3},
                                                        {customers, ScreenId::DataReport2},
                                                        {bills, ScreenId::DataReport4},
                                                        {today, ScreenId::DataReport5}};
    // The pairing does not follow the buttons' order on screen: the food button opens DataReport3
    // and the customer button opens DataReport2. Since the menu stays open, the same button can
    // fire again and again.
    for (const auto &[button, report] : reports) {
        // The binding is copied into a plain local because the lambda captures it by value, and
        // C++17 lambdas cannot capture a structured binding.
        const ScreenId target = report;
        connect(button, &QPushButton::clicked, this,
                [this, target] { navigator().fire(Transition::ReportChosen, target); });
    }
    // Back to the main menu, whatever its label says.
    connect(exit, &QPushButton::clicked, this,
            [this] { navigator().fire(Transition::ReportsMenuExited); });
}

} // namespace kovrano
