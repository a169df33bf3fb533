#include "transitiontable.h"

namespace kovrano {

const QList<TransitionRow> &transitionTable()
{
    using S = ScreenId;
    using E = Effect;
    // Messages that some rows show (T5, T6, T14, T15) are the screens' own work; they come
    // before the row's effects.
    static const QList<TransitionRow> table = {
        {Transition::T1, S::None, "application start", {{E::Show, S::Form1}}, S::MDIForm1},
        {Transition::T2, S::MDIForm1, "Command1 \"Start \"", {{E::Show, S::Form2}}, S::Form2},
        {Transition::T3,
         S::Form2,
         "Timer1 reaches the bar's maximum",
         {{E::Close, S::Form2}, {E::Show, S::Form6}},
         S::Form6},
        {Transition::T4,
         S::Form6,
         "Command3 \"Sign Up\"",
         {{E::Close, S::Form6}, {E::Show, S::Form1}},
         S::Form1},
        {Transition::T5,
         S::Form1,
         "Login, an account matches",
         {{E::Close, S::Form1}, {E::Show, S::Form5}},
         S::Form5},
        {Transition::T6, S::Form1, "Login, no account matches", {}, S::Form1},
        {Transition::T7,
         S::Form1,
         "Command1 \"Create Account\"",
         {{E::Show, S::Form6}, {E::Close, S::Form1}},
         S::Form6},
        {Transition::T8,
         S::Form1,
         "Cancel",
         {{E::Close, S::Form1}, {E::Show, S::MDIForm1}, {E::StartPanelOn}},
         S::MDIForm1},
        {Transition::T9,
         S::Form5,
         "Command1 employee details",
         {{E::Show, S::Form3}, {E::Close, S::Form5}},
         S::Form3},
        {Transition::T10,
         S::Form5,
         "Command2 food item details",
         {{E::Show, S::Form7}, {E::Close, S::Form5}},
         S::Form7},
        {Transition::T11,
         S::Form5,
         "Command3 customer details",
         {{E::Show, S::Form8}, {E::Close, S::Form5}},
         S::Form8},
        {Transition::T12,
         S::Form5,
         "Command4 generating bill",
         {{E::Show, S::Form4}, {E::Close, S::Form5}},
         S::Form4},
        {Transition::T13,
         S::Form5,
         "Command5 \"Exit\"",
         {{E::Show, S::Form1}, {E::Close, S::Form5}},
         S::Form1},
        {Transition::T14,
         S::Form5,
         "Command6, password accepted",
         {{E::Show, S::Form9}, {E::Close, S::Form5}},
         S::Form9},
        {Transition::T15, S::Form5, "Command6, password refused", {}, S::Form5},
        {Transition::T16,
         S::Form3,
         "Command4 \"Exit\"",
         {{E::Show, S::Form5}, {E::Close, S::Form3}},
         S::Form5},
        {Transition::T17,
         S::Form7,
         "Command4 \"Exit\"",
         {{E::Show, S::Form5}, {E::Close, S::Form7}},
         S::Form5},
        {Transition::T18,
         S::Form8,
         "Command4 \"Exit\"",
         {{E::Show, S::Form5}, {E::Close, S::Form8}},
         S::Form5},
        {Transition::T19,
         S::Form4,
         "Command16 \"Exit\"",
         {{E::Close, S::Form4}, {E::Show, S::Form5}},
         S::Form5},
        {Transition::T20,
         S::Form4,
         "Command15 \"Clear\"",
         {{E::Close, S::Form4}, {E::Show, S::Form4}},
         S::Form4},
        {Transition::T21, S::Form9, "a report button", {{E::RefreshShowTarget}}, S::None},
        {Transition::T22,
         S::Form9,
         "Command5 \"Exit\"",
         {{E::Close, S::Form9}, {E::Show, S::Form5}},
         S::Form5},
        {Transition::T23,
         S::MDIForm1,
         "the start page window is closed",
         {{E::CloseStartPage}},
         S::None},
    };
    return table;
}

const TransitionRow &transitionRow(Transition row)
{
    return transitionTable().at(int(row));
}

QString transitionName(Transition row)
{
    return QStringLiteral("T%1").arg(int(row) + 1);
}

} // namespace kovrano
