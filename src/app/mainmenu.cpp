/*
 * Builds the main menu screen one widget at a time on the shared menu grid. The top row holds
 * three pictures, each with a caption and a button for the employee, food item and customer
 * records. The bottom row holds the bill, reports and exit buttons. Every button fires a navigator
 * transition when clicked. The reports button first goes through openReports, which asks for the
 * administrator password and fires one of two transitions depending on the answer.
 */
#include "mainmenu.h"

#include "core/designsurface.h"
#include "core/dialogs.h"
#include "core/look.h"
#include "menugrid.h"

#include "core/waitcursor.h"
#include "data/adminpassword.h"

#include <QPushButton>

namespace kovrano {

MainMenu::MainMenu(ScreenContext &context, QWidget *parent)
    : Screen(ScreenId::Form5, context, parent)
{
    setWindowTitle(QStringLiteral("Kovrano 1.0"));
    // The grid is drawn with Line2 at x = 15600 and both column lines running from y = 840 down to
    // y = 11760; the pictures, labels and buttons below are placed in the same twips.
    DesignSurface *surface = addMenuGrid(this, 15600, 11760);

    surface->addPicture(QStringLiteral("Image1"), QStringLiteral(":/pictures/menu_employees.svg"),
                        QRect(720, 1080, 6015, 3015));
    addMenuLabel(surface, "Label1", "Click Below For Adding , Removing, Updating Employee Details",
                 QRect(720, 4680, 6015, 1575));
    QPushButton *employees =
        addMenuButton(surface, "Command1", "Click Here", QRect(720, 6840, 6135, 1215));
    surface->addPicture(QStringLiteral("Image2"), QStringLiteral(":/pictures/menu_food.svg"),
                        QRect(8520, 1080, 6135, 3015));
    addMenuLabel(surface, "Label2",
                 "Click Below For Adding , Removing, Updating Food Items Details",
                 QRect(8520, 4680, 6015, 1575));
    QPushButton *food =
        addMenuButton(surface, "Command2", "Click Here", QRect(8640, 6840, 6135, 1215));
    surface->addPicture(QStringLiteral("Image3"), QStringLiteral(":/pictures/menu_customers.svg"),
                        QRect(16320, 1080, 6015, 3135));
    addMenuLabel(surface, "Label3", "Click Below For Adding , Removing, Updating Customer Details",
                 QRect(16200, 4680, 6015, 1575));
    QPushButton *customers =
        addMenuButton(surface, "Command3", "Click Here", QRect(16320, 6840, 6135, 1215));

    addMenuLabel(surface, "Label5", "Click Here For ", QRect(720, 9000, 6015, 615));
    addMenuLabel(surface, "Label4", "Generating Bill", QRect(720, 9600, 6015, 615));
    QPushButton *bill =
        addMenuButton(surface, "Command4", "Click Here", QRect(1320, 10200, 5295, 1215));
    addMenuLabel(surface, "Label8", "Click Here For Genrating Report",
                 QRect(8880, 9120, 6015, 1095));
    QPushButton *reports =
        addMenuButton(surface, "Command6", "Click Here", QRect(9240, 10200, 5055, 1215));
    addMenuLabel(surface, "Label7", "Exit To Login Screen", QRect(16560, 9240, 5535, 615));
    QPushButton *exit =
        addMenuButton(surface, "Command5", "Exit", QRect(18120, 10200, 2775, 1215), true);

    // Tab goes employees, food, customers, bill, exit and then reports, so exit comes before
    // reports even though reports sits between bill and exit on the screen.
    setTabOrder(employees, food);
    setTabOrder(food, customers);
    setTabOrder(customers, bill);
    setTabOrder(bill, exit);
    setTabOrder(exit, reports);
    // The keyboard focus starts on the employees button.
    employees->setFocus();

    // Each of these buttons only fires its transition; which screen then opens is left to the
    // navigator.
    connect(employees, &QPushButton::clicked, this,
            [this] { navigator().fire(Transition::EmployeesChosen); });
    connect(food, &QPushButton::clicked, this,
            [this] { navigator().fire(Transition::FoodItemsChosen); });
    connect(customers, &QPushButton::clicked, this,
            [this] { navigator().fire(Transition::CustomersChosen); });
    connect(bill, &QPushButton::clicked, this,
            [this] { navigator().fire(Transition::BillChosen); });
    connect(exit, &QPushButton::clicked, this,
            [this] { navigator().fire(Transition::MainMenuExited); });
    // Reports is the one button that does not fire a transition straight away, because it must
    // pass the password check in openReports first.
    connect(reports, &QPushButton::clicked, this, &MainMenu::openReports);
}

void MainMenu::openReports()
{
    // The password is shown masked as it is typed; what was typed is compared exactly.
    const std::optional<QString> typed =
        dialogs().input(this, QStringLiteral("Please Enter Password For Authentication"), QString(),
                        QString(), /*masked=*/true);
    // Starting at Refused means an entry that skips the store check falls through to the refused
    // branch below without touching the store.
    AdminPassword::Result result = AdminPassword::Result::Refused;
    // Cancel counts as an empty entry, and the administrator password is never empty.
    if (typed && !typed->isEmpty()) {
        // The busy cursor covers only the store lookup and is released before any message box
        // appears.
        WaitCursor wait;
        QString error;
        result = AdminPassword(context().store).check(*typed, &error);
        wait.release();
        // Failed is a third outcome, apart from Accepted and Refused, that comes with an error
        // text; the text is shown and the method returns without firing any transition, so neither
        // reports transition happens.
        if (result == AdminPassword::Result::Failed) {
            dialogs().message(this, error, QString(), MessageIcon::Critical);
            return;
        }
    }
    // A wrong password, an empty entry and a cancelled dialog all end in the second branch and
    // fire ReportsPasswordRefused.
    if (result == AdminPassword::Result::Accepted) {
        dialogs().message(this, QStringLiteral("Authentication Complated..... Permission Granted"),
                          QString(), MessageIcon::Information);
        navigator().fire(Transition::ReportsPasswordAccepted);
    } else {
        dialogs().message(
            this, QStringLiteral("Authentication Failed....! Please Insert Correct Password"),
            QString(), MessageIcon::Critical);
        navigator().fire(Transition::ReportsPasswordRefused);
    }
}

} // namespace kovrano
