/*
 * Builds both menu screens from tables instead of placing each widget by hand. mainMenuDesign and
 * reportsMenuDesign each return a function-static MenuDesign. MenuScreen lays out the grid lines,
 * then the pictures, the captions and the buttons, all in table order. Each button click goes
 * through press: a plain button fires its transition together with its target screen, while a
 * button that has a refusedRow first asks for the administrator password. The click handlers keep
 * references to the table's button entries, so a design must outlive its screen, which holds for
 * both function statics.
 */
#include "menuscreen.h"

#include "core/designsurface.h"
#include "core/dialogs.h"
#include "core/look.h"
#include "core/waitcursor.h"
#include "data/adminpassword.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace kovrano {

// The main menu table: Form5, with Line2 at x = 15600 and the columns reaching y = 11760.
const MenuDesign &mainMenuDesign()
{
    using S = ScreenId;
    using T = Transition;
    // Only Command6 carries a refusedRow, so the reports button alone sits behind the password;
    // its accepted row has no target screen.
    static const MenuDesign design{
        S::Form5,
        15600,
        11760,
        {{"Image1", ":/pictures/menu_employees.svg", QRect(720, 1080, 6015, 3015)},
         {"Image2", ":/pictures/menu_food.svg", QRect(8520, 1080, 6135, 3015)},
         {"Image3", ":/pictures/menu_customers.svg", QRect(16320, 1080, 6015, 3135)}},
        {{"Label1", "Click Below For Adding , Removing, Updating Employee Details",
          QRect(720, 4680, 6015, 1575)},
         {"Label2", "Click Below For Adding , Removing, Updating Food Items Details",
          QRect(8520, 4680, 6015, 1575)},
         {"Label3", "Click Below For Adding , Removing, Updating Customer Details",
          QRect(16200, 4680, 6015, 1575)},
         {"Label5", "Click Here For ", QRect(720, 9000, 6015, 615)},
         {"Label4", "Generating Bill", QRect(720, 9600, 6015, 615)},
         {"Label8", "Click Here For Genrating Report", QRect(8880, 9120, 6015, 1095)},
         {"Label7", "Exit To Login Screen", QRect(16560, 9240, 5535, 615)}},
        {{"Command1", "Click Here", QRect(720, 6840, 6135, 1215), false, T::EmployeesChosen},
         {"Command2", "Click Here", QRect(8640, 6840, 6135, 1215), false, T::FoodItemsChosen},
         {"Command3", "Click Here", QRect(16320, 6840, 6135, 1215), false, T::CustomersChosen},
         {"Command4", "Click Here", QRect(1320, 10200, 5295, 1215), false, T::BillChosen},
         {"Command5", "Exit", QRect(18120, 10200, 2775, 1215), true, T::MainMenuExited},
         {"Command6", "Click Here", QRect(9240, 10200, 5055, 1215), false,
          T::ReportsPasswordAccepted, S::None, T::ReportsPasswordRefused}},
    };
    return design;
}

// The reports menu table: Form9, with Line2 at x = 15480 and the columns reaching y = 11640. Every
// report button fires the same ReportChosen transition and is told apart only by its DataReport
// target. No button here has a refusedRow, so nothing in this menu asks for a password.
const MenuDesign &reportsMenuDesign()
{
    using S = ScreenId;
    using T = Transition;
    // Each report button shows its report and the menu stays open; Exit leads back to the main
    // menu, whatever its caption says.
    static const MenuDesign design{
        S::Form9,
        15480,
        11640,
        {{"Image1", ":/pictures/reports_employees.svg", QRect(720, 1080, 6015, 3015)},
         {"Image2", ":/pictures/reports_food.svg", QRect(8520, 1080, 6135, 3015)},
         {"Image3", ":/pictures/reports_customers.svg", QRect(16320, 1080, 6015, 3135)}},
        {{"Label1", "Click Below For Displaying Employee Report ", QRect(720, 4920, 6015, 1095)},
         {"Label2", "Click Below For Displaying Food  Report", QRect(8520, 4680, 6015, 1575)},
         {"Label3", "Click Below For Displaying Cusomer Report", QRect(16200, 4680, 6015, 1575)},
         {"Label4", "Click Here For Displaying Bills Report ", QRect(960, 9000, 6015, 1095)},
         {"Label5", "Click Here For Displaying Todays Total Bills Amount",
          QRect(8520, 8880, 6015, 1095)},
         {"Label7", "Exit To Login Screen", QRect(16920, 9120, 5535, 615)}},
        {{"Command1", "Click Here", QRect(720, 6840, 6135, 1215), false, T::ReportChosen,
          S::DataReport1},
         {"Command2", "Click Here", QRect(8640, 6840, 6135, 1215), false, T::ReportChosen,
          S::DataReport3},
         {"Command3", "Click Here", QRect(16320, 6840, 6135, 1215), false, T::ReportChosen,
          S::DataReport2},
         {"Command5", "Exit", QRect(18360, 10200, 2775, 1215), true, T::ReportsMenuExited},
         {"Command6", "Click Here", QRect(10440, 10200, 2775, 1215), true, T::ReportChosen,
          S::DataReport5},
         {"Command4", "Click Here", QRect(2280, 10200, 2775, 1215), true, T::ReportChosen,
          S::DataReport4}},
    };
    return design;
}

MenuScreen::MenuScreen(const MenuDesign &design, ScreenContext &context, QWidget *parent)
    : Screen(design.id, context, parent)
{
    setWindowTitle(QStringLiteral("Kovrano 1.0"));
    // As wide as the lines reach, as high as the start page's workspace.
    auto *surface = new DesignSurface(QSize(23040, 12135), this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(surface);

    // Line4 and Line3 cross the full width at y = 840 and y = 8640, and split the surface into the
    // top and bottom rows that the accessible-name search below relies on.
    surface->addLine(QStringLiteral("Line4"), QPoint(0, 840), QPoint(23040, 840));
    surface->addLine(QStringLiteral("Line3"), QPoint(0, 8640), QPoint(23040, 8640));
    surface->addLine(QStringLiteral("Line1"), QPoint(7560, 840), QPoint(7560, design.columnBottom));
    surface->addLine(QStringLiteral("Line2"), QPoint(design.line2X, 840),
                     QPoint(design.line2X, design.columnBottom));

    for (const MenuPicture &picture : design.pictures)
        surface->addPicture(QString::fromLatin1(picture.name),
                            QString::fromLatin1(picture.resource), picture.twips);
    for (const MenuCaption &caption : design.captions)
        surface->addLabel(QString::fromLatin1(caption.name), QString::fromLatin1(caption.text),
                          caption.twips, semibold(20.25), Qt::AlignHCenter | Qt::AlignTop);

    // previous links each button to the one before it, so Tab follows the table's order; the first
    // button, which has no previous, takes the focus.
    QPushButton *previous = nullptr;
    for (const MenuButton &b : design.buttons) {
        FontSpec font = semibold(15.75);
        font.underline = b.underlined;
        QPushButton *button = surface->addButton(QString::fromLatin1(b.name),
                                                 QString::fromLatin1(b.caption), b.twips, font);
        setButtonFace(button, highlightTextFace());
        // A screen reader names the button by the caption above it (in its row of the grid),
        // not by the "Click Here" that every button shows.
        const int rowTop = b.twips.top() > 8640 ? 8640 : 840;
        QStringList heard;
        // A caption counts when it overlaps the button horizontally and starts inside the row,
        // above the button. For the main menu's Command4 at (1320, 10200, 5295, 1215), Label5 at y
        // = 9000 and Label4 at y = 9600 both qualify, while Label1 at y = 4680 lies in the other
        // row, giving "Click Here For Generating Bill".
        for (const MenuCaption &c : design.captions)
            if (c.twips.left() <= b.twips.right() && b.twips.left() <= c.twips.right() &&
                c.twips.top() >= rowTop && c.twips.top() < b.twips.top())
                heard << QString::fromLatin1(c.text).simplified();
        // Captions are joined in table order with single spaces; a button with no caption above it
        // in its row gets an empty accessible name.
        button->setAccessibleName(heard.join(QLatin1Char(' ')));
        // The lambda captures b, a reference into design.buttons, which is valid only as long as
        // the design lives.
        connect(button, &QPushButton::clicked, this, [this, &b] { press(b); });
        if (previous)
            setTabOrder(previous, button);
        else
            button->setFocus();
        previous = button;
    }
}

void MenuScreen::press(const MenuButton &button)
{
    // The presence of refusedRow alone decides whether a password is asked for.
    if (button.refusedRow)
        pressBehindPassword(button);
    else
        navigator().fire(button.row, button.target);
}

void MenuScreen::pressBehindPassword(const MenuButton &button)
{
    // The password is shown masked as it is typed; what was typed is compared exactly.
    const std::optional<QString> typed =
        dialogs().input(this, QStringLiteral("Please Enter Password For Authentication"), QString(),
                        QString(), /*masked=*/true);
    // Cancel, an empty entry or a refused check leaves this as Refused, so the refused row fires;
    // only Failed skips both transitions.
    AdminPassword::Result result = AdminPassword::Result::Refused;
    // Cancel counts as an empty entry, and the administrator password is never empty.
    if (typed && !typed->isEmpty()) {
        WaitCursor wait;
        QString error;
        result = AdminPassword(context().store).check(*typed, &error);
        // The busy cursor is dropped before any message box, so the box never shows with it.
        wait.release();
        if (result == AdminPassword::Result::Failed) {
            dialogs().message(this, error, QString(), MessageIcon::Critical);
            return;
        }
    }
    if (result == AdminPassword::Result::Accepted) {
        dialogs().message(this, QStringLiteral("Authentication Complated..... Permission Granted"),
                          QString(), MessageIcon::Information);
        // On acceptance the button's own row fires with its target, the same call press makes for
        // a button without a password.
        navigator().fire(button.row, button.target);
    } else {
        dialogs().message(
            this, QStringLiteral("Authentication Failed....! Please Insert Correct Password"),
            QString(), MessageIcon::Critical);
        // The refused row is fired alone, without a target screen.
        navigator().fire(*button.refusedRow);
    }
}

} // namespace kovrano
