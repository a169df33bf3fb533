/*
 * Builds, once each, the static design of the three master screens: the window settings, the
 * screen's own controls, then a shared operations row and traversing group, and the keyboard
 * order. Each design lives in a function-local static filled by a lambda on the first call, so
 * later calls return that same object. The shared helpers give every screen the buttons Command1
 * to Command8 with the same captions, roles and layout, and commonOrder places those eight in the
 * middle of each keyboard order. The screens' own buttons therefore start at Command9 so that no
 * name repeats.
 */
#include "masterdesign.h"

namespace kovrano {

namespace {

using K = MasterKind;
using R = MasterRole;
using B = KeyRule;

// The longest landline form: four digits of the area code, a hyphen and eight digits.
constexpr int PhoneLength = 13;

// The operations row stands in the same place on all three screens.
QList<MasterControl> operationsRow()
{
    // Buttons start at x 840, 3720, 6600 and 9480 with width 2175, ending at 3015, 5895, 8775;
    // each rule is vertical (x1 equals x2) at 3360, 6240 and 9120, between a button's right edge
    // and the next button's left edge, from y 6600 to 7440.
    return {
        {K::Frame, "Shape1", "", QRect(720, 6480, 11175, 1215)},
        {K::Rule, "Line1", "", QRect(3360, 6600, 3360, 7440)},
        {K::Rule, "Line2", "", QRect(6240, 6600, 6240, 7440)},
        {K::Rule, "Line3", "", QRect(9120, 6600, 9120, 7440)},
        {K::Button, "Command1", "Add", QRect(840, 6720, 2175, 735), R::Add},
        {K::Button, "Command2", "Update", QRect(3720, 6720, 2175, 735), R::Update},
        {K::Button, "Command3", "Delete", QRect(6600, 6720, 2175, 735), R::Delete},
        {K::Button, "Command4", "Exit", QRect(9480, 6720, 2175, 735), R::Exit},
    };
}

// The traversing group: its frame at (left, top), buttons and separators inside it.
QList<MasterControl> traversingGroup(int left, int top)
{
    // Buttons are 2175 wide inside a 2655-wide frame, so an inset of 240 leaves 240 on the right
    // too and centres them.
    const int buttonLeft = left + 240;
    QList<MasterControl> group = {
        {K::Frame, "Shape2", "", QRect(left, top, 2655, 4215)},
    };
    const char *lines[] = {"Line4", "Line5", "Line6"};
    for (int i = 0; i < 3; ++i) {
        // Button i spans top+120+1080i to top+735+1080i, and the next begins at top+1200+1080i;
        // the rule at top+960+1080i falls between them. Both rule ends are absolute points: with
        // the employee screen's left 12120 and top 1680, the first rule runs at y 2640 from x
        // 12240 to 14520.
        const int y = top + 960 + 1080 * i;
        group.append({K::Rule, lines[i], "", QRect(left + 120, y, left + 2400, y)});
    }
    // Parallel arrays: index i gives the name, caption and role of the i-th button from the top,
    // so the four must stay in step.
    const char *names[] = {"Command5", "Command6", "Command7", "Command8"};
    const char *captions[] = {"First", "Next", "Previous", "Last"};
    const MasterRole roles[] = {R::First, R::Next, R::Previous, R::Last};
    for (int i = 0; i < 4; ++i)
        group.append({K::Button, names[i], captions[i],
                      QRect(buttonLeft, top + 120 + 1080 * i, 2175, 615), roles[i]});
    return group;
}

// The eight shared buttons, operations first and then traversing, in the order a Tab key visits
// them on every screen.
const QStringList &commonOrder()
{
    static const QStringList order = {"Command1", "Command2", "Command3", "Command4",
                                      "Command5", "Command6", "Command7", "Command8"};
    return order;
}

} // namespace

const MasterDesign &employeeDesign()
{
    static const MasterDesign design = [] {
        // The braced values follow MasterDesign's field order: id, caption, database, designed
        // query, load query, number column, announcesSaves, exit row, surface size, then empty
        // controls and keyboard order filled below; phoneColumn stays empty until set.
        MasterDesign d{ScreenId::Form3,
                       QStringLiteral("Employee Master"),
                       Database::Employee,
                       QStringLiteral("Select * from Emp;"),
                       QStringLiteral("select * from Emp "),
                       QStringLiteral("Id"),
                       true,
                       Transition::EmployeesExited,
                       QSize(19080, 8400),
                       {},
                       {}};
        // Each text box names its caption label as buddy; the phone box is cut at PhoneLength (13)
        // characters, and the photo's path is kept in a hidden label bound to the Photo column.
        d.controls = {
            {K::Caption, "Label1", "Employee Number -:", QRect(1560, 1440, 2775, 375)},
            {K::TextBox, "Text1", "", QRect(5160, 1320, 2895, 615), R::Field, "Id", B::DigitsOnly,
             0, "Label1"},
            {K::Caption, "Label2", "Employee Name -:", QRect(1560, 2280, 2775, 375)},
            {K::TextBox, "Text2", "", QRect(5160, 2160, 2895, 615), R::Field, "Name",
             B::LettersOnly, 0, "Label2"},
            {K::Caption, "Label3", "Employee Designation -:", QRect(1200, 3120, 3015, 375)},
            {K::TextBox, "Text3", "", QRect(5160, 3000, 2895, 615), R::Field, "Desig",
             B::LettersOnly, 0, "Label3"},
            {K::Caption, "Label4", "Employee Phone Number-:", QRect(960, 3960, 3375, 375)},
            {K::TextBox, "Text4", "", QRect(5160, 3840, 2895, 615), R::Field, "Phno",
             B::PhoneNumber, PhoneLength, "Label4"},
            {K::Caption, "Label5", "Employee Salary -:", QRect(1680, 4800, 2775, 375)},
            {K::TextBox, "Text5", "", QRect(5160, 4680, 2895, 615), R::Field, "Sal", B::DigitsOnly,
             0, "Label5"},
            {K::Caption, "Label8", "Employee Photo", QRect(8640, 1560, 2775, 375)},
            {K::Photo, "Image1", "", QRect(8520, 2040, 3135, 2415), R::PhotoBox},
            {K::HiddenText, "Label9", "", QRect(8280, 4680, 3615, 375), R::PhotoPath, "Photo"},
            {K::SmallButton, "Command9", "Load Picture", QRect(9120, 5160, 2055, 375),
             R::LoadPicture},
            {K::Heading, "Label6", "Operation's", QRect(4320, 5880, 3855, 375)},
            {K::Heading, "Label7", "Traversing", QRect(11520, 960, 3855, 375)},
            {K::Button, "Command10", "Load", QRect(12360, 6600, 2175, 735), R::Load},
            {K::Frame, "Shape3", "", QRect(15480, 1680, 2655, 2295)},
            {K::Heading, "Label10", "Search By  ID", QRect(15360, 960, 2775, 735)},
            {K::TextBox, "Text6", "", QRect(15600, 2040, 2415, 615), R::SearchBox, "", std::nullopt,
             0, "Label10"},
            {K::Button, "Command11", "Search", QRect(15720, 2880, 2175, 735), R::Search},
        };
        // The shared rows are appended after the screen's own controls, so they come last in the
        // list.
        d.controls += operationsRow();
        d.controls += traversingGroup(12120, 1680);
        // Keyboard order: the record's fields top to bottom, the eight shared buttons, then Load
        // Picture, Load, Search and the search box.
        d.keyboardOrder = QStringList{"Text1", "Text2", "Text3", "Text4", "Text5"} + commonOrder() +
                          QStringList{"Command9", "Command10", "Command11", "Text6"};
        // Matches the column bound to Text4, the phone box.
        d.phoneColumn = QStringLiteral("Phno");
        return d;
    }();
    return design;
}

const MasterDesign &foodDesign()
{
    static const MasterDesign design = [] {
        // The food screen sets no phoneColumn, so it stays empty, and its records come from
        // Database::Table.
        MasterDesign d{ScreenId::Form7,
                       QStringLiteral("Food Details"),
                       Database::Table,
                       QStringLiteral("select * from Food;"),
                       QStringLiteral("select * from Food "),
                       QStringLiteral("Id"),
                       true,
                       Transition::FoodItemsExited,
                       QSize(19080, 8400),
                       {},
                       {}};
        d.controls = {
            {K::Caption, "Label1", "Food Item Number -:", QRect(1560, 1440, 2775, 375)},
            {K::TextBox, "Text1", "", QRect(5160, 1320, 2895, 615), R::Field, "ID", B::DigitsOnly,
             0, "Label1"},
            {K::Caption, "Label2", "Food Item Name -:", QRect(1560, 3000, 2775, 375)},
            {K::TextBox, "Text2", "", QRect(5160, 2880, 2895, 615), R::Field, "Items",
             B::LettersOnly, 0, "Label2"},
            {K::Caption, "Label3", "Food Item Price -:", QRect(1200, 4560, 3015, 375)},
            // Digits and one decimal point, so that the menu can hold a price such as 85.5.
            {K::TextBox, "Text3", "", QRect(5160, 4440, 2895, 615), R::Field, "Price",
             B::DigitsAndOnePoint, 0, "Label3"},
            {K::Heading, "Label6", "Operation's", QRect(4320, 5880, 3855, 375)},
            {K::Heading, "Label7", "Traversing", QRect(11400, 1200, 3855, 375)},
            {K::Button, "Command9", "Load", QRect(12240, 6480, 2175, 735), R::Load},
            {K::Frame, "Shape3", "", QRect(15600, 1920, 2655, 2535)},
            {K::Heading, "Label5", "Search By Id", QRect(15000, 1200, 3855, 615)},
            {K::TextBox, "Text4", "", QRect(15720, 2280, 2415, 615), R::SearchBox, "", std::nullopt,
             0, "Label5"},
            {K::Button, "Command10", "Search", QRect(15840, 3240, 2175, 735), R::Search},
        };
        d.controls += operationsRow();
        // The traversing frame's left and top differ per screen, and traversingGroup places all
        // its buttons and rules relative to them.
        d.controls += traversingGroup(12000, 1920);
        // Keyboard order: the three fields, the shared buttons, then Load, Search and the search
        // box.
        d.keyboardOrder = QStringList{"Text1", "Text2", "Text3"} + commonOrder() +
                          QStringList{"Command9", "Command10", "Text4"};
        return d;
    }();
    return design;
}

const MasterDesign &customerDesign()
{
    static const MasterDesign design = [] {
        MasterDesign d{ScreenId::Form8,
                       QStringLiteral("Customer's Details"),
                       Database::Customer,
                       QStringLiteral("Select * From Cust;"),
                       QStringLiteral("select * from Cust "),
                       QStringLiteral("Cust_Id"),
                       false, // Update and Delete finish without a message here
                       Transition::CustomersExited,
                       QSize(19080, 8400),
                       {},
                       {}};
        d.controls = {
            {K::Caption, "Label1", "Customer's Number -:", QRect(1560, 1440, 2775, 375)},
            {K::TextBox, "Text1", "", QRect(5160, 1320, 2895, 615), R::Field, "Cust_ID",
             B::DigitsOnly, 0, "Label1"},
            {K::Caption, "Label2", "Customer's Name -:", QRect(1560, 2400, 2775, 375)},
            {K::TextBox, "Text2", "", QRect(5160, 2280, 2895, 615), R::Field, "Cust Name",
             B::LettersOnly, 0, "Label2"},
            {K::Caption, "Label3", "Customer's Address -:", QRect(1200, 3360, 3015, 375)},
            {K::TextBox, "Text3", "", QRect(5160, 3240, 2895, 615), R::Field, "Cust Add",
             B::LettersOnly, 0, "Label3"},
            {K::Caption, "Label5", "Customer's Phone No -:", QRect(960, 4320, 3375, 375)},
            {K::TextBox, "Text4", "", QRect(5160, 4200, 2895, 615), R::Field, "Phone",
             B::PhoneNumber, PhoneLength, "Label5"},
            {K::Heading, "Label4", "Operation's", QRect(4680, 5880, 3855, 375)},
            {K::Heading, "Label7", "Traversing", QRect(11280, 1080, 3855, 375)},
            {K::Button, "Command9", "Load", QRect(12120, 6360, 2175, 735), R::Load},
            {K::Frame, "Shape3", "", QRect(15000, 1800, 2655, 2535)},
            {K::Heading, "Label6", "Search By Id", QRect(14400, 1200, 3855, 375)},
            {K::TextBox, "Text5", "", QRect(15120, 2280, 2415, 615), R::SearchBox, "", std::nullopt,
             0, "Label6"},
            {K::Button, "Command10", "Serach", QRect(15240, 3240, 2175, 735), R::Search},
        };
        d.controls += operationsRow();
        // The group's frame is placed at (11880, 1800) here, shifting all four buttons and three
        // rules with it.
        d.controls += traversingGroup(11880, 1800);
        d.keyboardOrder = QStringList{"Text1", "Text2", "Text3", "Text4"} + commonOrder() +
                          QStringList{"Command9", "Command10", "Text5"};
        // Matches the column bound to Text4, the phone box, which is also cut at PhoneLength
        // characters.
        d.phoneColumn = QStringLiteral("Phone");
        return d;
    }();
    return design;
}

} // namespace kovrano
