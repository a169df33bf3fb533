#include "transitiontable.h"

namespace kovrano {

const QList<TransitionRow> &transitionTable()
{
    using S = ScreenId;
    using E = Effect;
    // Messages that some rows show (LoginSucceeded, LoginFailed, ReportsPasswordAccepted,
    // ReportsPasswordRefused) are the screens' own work; they come before the row's effects.
    static const QList<TransitionRow> table = {
        // T1
        {Transition::ApplicationStarted,
         S::None,
         "application start",
         {{E::Show, S::Form1}},
         S::MDIForm1},
        // T2
        {Transition::StartPressed,
         S::MDIForm1,
         "Command1 \"Start \"",
         {{E::Show, S::Form2}},
         S::Form2},
        // T3
        {Transition::SplashFinished,
         S::Form2,
         "Timer1 reaches the bar's maximum",
         {{E::Close, S::Form2}, {E::Show, S::Form6}},
         S::Form6},
        // T4
        {Transition::SignUpPressed,
         S::Form6,
         "Command3 \"Sign Up\"",
         {{E::Close, S::Form6}, {E::Show, S::Form1}},
         S::Form1},
        // T5
        {Transition::LoginSucceeded,
         S::Form1,
         "Login, an account matches",
         {{E::Close, S::Form1}, {E::Show, S::Form5}},
         S::Form5},
        // T6
        {Transition::LoginFailed, S::Form1, "Login, no account matches", {}, S::Form1},
        // T7
        {Transition::CreateAccountPressed,
         S::Form1,
         "Command1 \"Create Account\"",
         {{E::Show, S::Form6}, {E::Close, S::Form1}},
         S::Form6},
        // T8
        {Transition::LoginCancelled,
         S::Form1,
         "Cancel",
         {{E::Close, S::Form1}, {E::Show, S::MDIForm1}, {E::StartPanelOn}},
         S::MDIForm1},
        // T9
        {Transition::EmployeesChosen,
         S::Form5,
         "Command1 employee details",
         {{E::Show, S::Form3}, {E::Close, S::Form5}},
         S::Form3},
        // T10
        {Transition::FoodItemsChosen,
         S::Form5,
         "Command2 food item details",
         {{E::Show, S::Form7}, {E::Close, S::Form5}},
         S::Form7},
        // T11
        {Transition::CustomersChosen,
         S::Form5,
         "Command3 customer details",
         {{E::Show, S::Form8}, {E::Close, S::Form5}},
         S::Form8},
        // T12
        {Transition::BillChosen,
         S::Form5,
         "Command4 generating bill",
         {{E::Show, S::Form4}, {E::Close, S::Form5}},
         S::Form4},
        // T13
        {Transition::MainMenuExited,
         S::Form5,
         "Command5 \"Exit\"",
         {{E::Show, S::Form1}, {E::Close, S::Form5}},
         S::Form1},
        // T14
        {Transition::ReportsPasswordAccepted,
         S::Form5,
         "Command6, password accepted",
         {{E::Show, S::Form9}, {E::Close, S::Form5}},
         S::Form9},
        // T15
        {Transition::ReportsPasswordRefused, S::Form5, "Command6, password refused", {}, S::Form5},
        // T16
        {Transition::EmployeesExited,
         S::Form3,
         "Command4 \"Exit\"",
         {{E::Show, S::Form5}, {E::Close, S::Form3}},
         S::Form5},
        // T17
        {Transition::FoodItemsExited,
         S::Form7,
         "Command4 \"Exit\"",
         {{E::Show, S::Form5}, {E::Close, S::Form7}},
         S::Form5},
        // T18
        {Transition::CustomersExited,
         S::Form8,
         "Command4 \"Exit\"",
         {{E::Show, S::Form5}, {E::Close, S::Form8}},
         S::Form5},
        // T19
        {Transition::BillExited,
         S::Form4,
         "Command16 \"Exit\"",
         {{E::Close, S::Form4}, {E::Show, S::Form5}},
         S::Form5},
        // T20
        {Transition::BillCleared,
         S::Form4,
         "Command15 \"Clear\"",
         // A bill screen that cannot open in place of the one just closed leaves the operator
         // on the main menu.
         {{E::Close, S::Form4}, {E::Show, S::Form4, S::Form5}},
         S::Form4},
        // T21
        {Transition::ReportChosen, S::Form9, "a report button", {{E::RefreshShowTarget}}, S::None},
        // T22
        {Transition::ReportsMenuExited,
         S::Form9,
         "Command5 \"Exit\"",
         {{E::Close, S::Form9}, {E::Show, S::Form5}},
         S::Form5},
        // T23
        {Transition::StartPageClosed,
         S::MDIForm1,
         "the start page window is closed",
         {{E::CloseStartPage}},
         S::None},
        // A report window closed by its own close box: it is closed like any screen, so that
        // its button shows it afresh and the program ends once no window is left.
        {Transition::ReportWindowClosed,
         S::None,
         "a report window's own close box",
         {{E::CloseTarget}},
         S::None},
    };
    return table;
}

const TransitionRow &transitionRow(Transition row)
{
    return transitionTable().at(int(row));
}

} // namespace kovrano
