#pragma once
// The screen transition table: every opening, closing and showing of a screen or of the start
// panel, by any screen, in one place. Screens name the row their event is; the flow carries out
// the row's effects in order.

#include "core/screen.h"

#include <QList>

namespace kovrano {

enum class Effect {
    Show,              // show(screen)
    Close,             // close(screen)
    StartPanelOn,      // set start panel(true)
    RefreshShowTarget, // refresh and show the report named when the row is fired
    CloseTarget,       // close the window named when the row is fired
    CloseStartPage,    // the start page and every child screen with it
};

struct Step
{
    Effect effect;
    ScreenId screen = ScreenId::None;
    // Shown instead when the screen cannot be shown and neither of the two is open, so that
    // the operator is not left on an empty workspace; None: nothing.
    ScreenId otherwise = ScreenId::None;
};

struct TransitionRow
{
    Transition row;
    ScreenId on;
    const char *trigger;
    QList<Step> steps;
    ScreenId front; // the screen the user sees and works in afterwards
};

const QList<TransitionRow> &transitionTable();
const TransitionRow &transitionRow(Transition row);

} // namespace kovrano
