// The Add and Revert button stacks of the six item lines.

#include "sales/itemlines.h"

#include <QTest>

using namespace kovrano;

namespace {

// One letter per button, line 1 first: E visible and enabled, D visible and disabled, h hidden.
QString picture(ButtonState (ItemLineStacks::*button)(int) const, const ItemLineStacks &stacks)
{
    QString out;
    for (int line = 1; line <= ItemLineCount; ++line) {
        // Calls addButton or revertButton through the member pointer, so one helper draws either
        // row of buttons.
        const ButtonState b = (stacks.*button)(line);
        out += !b.visible ? u'h' : b.enabled ? u'E' : u'D';
    }
    return out;
}

// Presses from a script such as "+1+2-2": "+k" the Add of line k, "-k" the Revert of line k.
void press(ItemLineStacks &stacks, const QString &script)
{
    // Steps two characters at a time, and a trailing odd character is ignored. digitValue gives −1
    // for a non-digit, which then reaches add or revert as a line outside the six.
    for (int i = 0; i + 1 < script.size(); i += 2) {
        const int line = script.at(i + 1).digitValue();
        // Any sign other than '+' is taken as a revert.
        if (script.at(i) == u'+')
            stacks.add(line);
        else
            stacks.revert(line);
    }
}

} // namespace

class TestItemLines : public QObject
{
    Q_OBJECT
private slots:
    void stacks_data();
    void stacks();
    void linesOutsideTheBillChangeNothing();
};

void TestItemLines::stacks_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("adds");
    QTest::addColumn<QString>("reverts");
    QTest::addColumn<int>("topAdd");
    QTest::addColumn<int>("topRevert");
    QTest::addColumn<int>("nextLine");
    QTest::addColumn<int>("revertibleLine");

    // A fresh set: every Add usable, every Revert shown but disabled, the next line is 1, and
    // nothing is revertible (0).
    QTest::newRow("screen opened") << ""
                                   << "EEEEEE"
                                   << "DDDDDD" << 1 << 1 << 1 << 0;
    // Filling line after line: each Add hides its own button and the Revert of the line before.
    QTest::newRow("line 1 filled") << "+1"
                                   << "hEEEEE"
                                   << "EDDDDD" << 2 << 1 << 2 << 1;
    QTest::newRow("lines 1-2 filled") << "+1+2"
                                      << "hhEEEE"
                                      << "hEDDDD" << 3 << 2 << 3 << 2;
    QTest::newRow("lines 1-3 filled") << "+1+2+3"
                                      << "hhhEEE"
                                      << "hhEDDD" << 4 << 3 << 4 << 3;
    QTest::newRow("lines 1-4 filled") << "+1+2+3+4"
                                      << "hhhhEE"
                                      << "hhhEDD" << 5 << 4 << 5 << 4;
    QTest::newRow("lines 1-5 filled") << "+1+2+3+4+5"
                                      << "hhhhhE"
                                      << "hhhhED" << 6 << 5 << 6 << 5;
    // Line 6 disables its Add instead of hiding it, and hides the Reverts of lines 4 and 5.
    QTest::newRow("all six filled") << "+1+2+3+4+5+6"
                                    << "hhhhhD"
                                    << "hhhhhE" << 6 << 6 << 0 << 6;

    // Reverting the only filled line brings every button back to the opened state.
    QTest::newRow("line 1 reverted") << "+1-1"
                                     << "EEEEEE"
                                     << "DDDDDD" << 1 << 1 << 1 << 0;
    QTest::newRow("line 3 reverted") << "+1+2+3-3"
                                     << "hhEEEE"
                                     << "hhDDDD" << 3 << 3 << 3 << 0;
    QTest::newRow("line 3 filled anew") << "+1+2+3-3+3"
                                        << "hhhEEE"
                                        << "hhEDDD" << 4 << 3 << 4 << 3;
    // Reverting reaches only the line added last, and only once: line 1 stays out of reach.
    QTest::newRow("line 2 reverted") << "+1+2-2"
                                     << "hEEEEE"
                                     << "hDDDDD" << 2 << 2 << 2 << 0;
    QTest::newRow("line 6 reverted") << "+1+2+3+4+5+6-6"
                                     << "hhhhhE"
                                     << "hhhhhD" << 6 << 6 << 6 << 0;
    QTest::newRow("line 6 filled anew") << "+1+2+3+4+5+6-6+6"
                                        << "hhhhhD"
                                        << "hhhhhE" << 6 << 6 << 0 << 6;
    QTest::newRow("line 5 reverted and filled anew") << "+1+2+3+4+5-5+5"
                                                     << "hhhhhE"
                                                     << "hhhhED" << 6 << 5 << 6 << 5;
}

void TestItemLines::stacks()
{
    QFETCH(QString, script);
    QFETCH(QString, adds);
    QFETCH(QString, reverts);
    QFETCH(int, topAdd);
    QFETCH(int, topRevert);
    QFETCH(int, nextLine);
    QFETCH(int, revertibleLine);

    // Each row starts from a fresh set of stacks, so the script alone decides the state.
    ItemLineStacks stacks;
    press(stacks, script);
    QCOMPARE(picture(&ItemLineStacks::addButton, stacks), adds);
    QCOMPARE(picture(&ItemLineStacks::revertButton, stacks), reverts);
    QCOMPARE(stacks.topAdd(), topAdd);
    QCOMPARE(stacks.topRevert(), topRevert);
    QCOMPARE(stacks.nextLine(), nextLine);
    QCOMPARE(stacks.revertibleLine(), revertibleLine);
}

void TestItemLines::linesOutsideTheBillChangeNothing()
{
    ItemLineStacks stacks;
    press(stacks, QStringLiteral("+1+2"));
    // 0, 7 and −1 lie outside the six lines. Add and revert on them are ignored, and both of their
    // buttons read as hidden and disabled.
    for (int line : {0, 7, -1}) {
        stacks.add(line);
        stacks.revert(line);
        QCOMPARE(stacks.addButton(line), (ButtonState{false, false}));
        QCOMPARE(stacks.revertButton(line), (ButtonState{false, false}));
    }
    // The stacks left by "+1+2" are untouched by those presses.
    QCOMPARE(picture(&ItemLineStacks::addButton, stacks), QStringLiteral("hhEEEE"));
    QCOMPARE(picture(&ItemLineStacks::revertButton, stacks), QStringLiteral("hEDDDD"));
}

// Runs without an application object, so these checks need no widgets.
QTEST_APPLESS_MAIN(TestItemLines)
#include "tst_itemlines.moc"
