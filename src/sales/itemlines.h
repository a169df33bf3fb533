#pragma once
// The six item lines of a bill: the control names of each line, and the state of the two button
// stacks (Add and Revert) through which the lines fill strictly in order.

#include <array>

namespace kovrano {

constexpr int ItemLineCount = 6;

// Control names per line, line 1 first.
inline constexpr std::array<const char *, ItemLineCount> LineNumberLabelNames{
    "Label32", "Label33", "Label34", "Label35", "Label36", "Label37"};
inline constexpr std::array<const char *, ItemLineCount> ItemLabelNames{
    "Label9", "Label16", "Label17", "Label18", "Label19", "Label20"};
inline constexpr std::array<const char *, ItemLineCount> PriceLabelNames{
    "Label22", "Label23", "Label24", "Label25", "Label26", "Label27"};
inline constexpr std::array<const char *, ItemLineCount> QuantityBoxNames{
    "Text1", "Text2", "Text3", "Text4", "Text5", "Text6"};
inline constexpr std::array<const char *, ItemLineCount> AmountBoxNames{
    "Text8", "Text9", "Text10", "Text11", "Text12", "Text13"};
inline constexpr std::array<const char *, ItemLineCount> AddButtonNames{
    "Command1", "Command4", "Command5", "Command6", "Command7", "Command8"};
inline constexpr std::array<const char *, ItemLineCount> RevertButtonNames{
    "Command9", "Command11", "Command10", "Command12", "Command13", "Command14"};

struct ButtonState
{
    bool visible = true;
    bool enabled = true;

    friend bool operator==(ButtonState a, ButtonState b)
    {
        return a.visible == b.visible && a.enabled == b.enabled;
    }
    friend bool operator!=(ButtonState a, ButtonState b) { return !(a == b); }
};

// The buttons of both stacks as plain data. Each stack lies in line order, line 1 on top; the
// operator can press only the topmost visible button of a stack. Lines are numbered 1 to 6;
// a line number outside that range changes nothing and reads as a hidden, disabled button.
class ItemLineStacks
{
public:
    // As the bill screen opens: every Add visible and enabled, every Revert visible and disabled.
    ItemLineStacks();

    // The Add of a line was pressed: its Add is hidden (line 6: disabled), its Revert enabled,
    // and the Revert of the line before is hidden (line 6: of lines 4 and 5), so that line's
    // Revert comes to the top of its stack.
    void add(int line);
    // The Revert of a line was pressed: its Add is shown again (line 6: enabled) and its Revert
    // disabled.
    void revert(int line);

    ButtonState addButton(int line) const;
    ButtonState revertButton(int line) const;

    // The line whose button is the topmost visible one of each stack; 0 if none is visible.
    int topAdd() const { return topVisible(m_add); }
    int topRevert() const { return topVisible(m_revert); }

    // The line the next Add fills, or 0 once all six are filled (the top Add is disabled).
    int nextLine() const;
    // The line the next Revert empties, or 0 when the top Revert is disabled.
    int revertibleLine() const;

private:
    using Stack = std::array<ButtonState, ItemLineCount>;
    static int topVisible(const Stack &stack);
    static bool valid(int line) { return line >= 1 && line <= ItemLineCount; }

    Stack m_add;
    Stack m_revert;
};

} // namespace kovrano
