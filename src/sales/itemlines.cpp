/*
 * Keeps the Add and Revert stacks as two arrays of button states indexed by line minus one. add
 * and revert change only the pressed line's entries and, on add, the earlier Reverts. The queries
 * find the first visible entry of a stack, whose enabled flag decides whether it can be pressed.
 */
#include "itemlines.h"

namespace kovrano {

ItemLineStacks::ItemLineStacks()
{
    m_add.fill({true, true});
    m_revert.fill({true, false});
}

void ItemLineStacks::add(int line)
{
    if (!valid(line))
        return;
    const int i = line - 1;
    if (line == ItemLineCount)
        m_add[i].enabled = false; // the last Add stays on top, greyed out
    else
        m_add[i].visible = false;
    m_revert[i].enabled = true;
    if (line == ItemLineCount) {
        m_revert[i - 2].visible = false;
        m_revert[i - 1].visible = false;
    } else if (line > 1) {
        m_revert[i - 1].visible = false;
    }
}

void ItemLineStacks::revert(int line)
{
    if (!valid(line))
        return;
    const int i = line - 1;
    if (line == ItemLineCount)
        m_add[i].enabled = true;
    else
        m_add[i].visible = true;
    // The earlier Reverts stay hidden, so this one stays on top, now disabled.
    m_revert[i].enabled = false;
}

ButtonState ItemLineStacks::addButton(int line) const
{
    return valid(line) ? m_add[line - 1] : ButtonState{false, false};
}

ButtonState ItemLineStacks::revertButton(int line) const
{
    return valid(line) ? m_revert[line - 1] : ButtonState{false, false};
}

// This returns a line number, not an index. After add(1) and add(2), Adds 1 and 2 are hidden, so
// this gives 3 for the Add stack and 2 for the Revert stack.
int ItemLineStacks::topVisible(const Stack &stack)
{
    for (int i = 0; i < ItemLineCount; ++i)
        if (stack[i].visible)
            return i + 1;
    return 0;
}

int ItemLineStacks::nextLine() const
{
    const int line = topAdd();
    // After add(6), Add 6 stays on top but is disabled, so this returns 0.
    return line != 0 && m_add[line - 1].enabled ? line : 0;
}

int ItemLineStacks::revertibleLine() const
{
    const int line = topRevert();
    return line != 0 && m_revert[line - 1].enabled ? line : 0;
}

} // namespace kovrano
