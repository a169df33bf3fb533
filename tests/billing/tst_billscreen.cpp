// The bill screen on the real application screens: the opening state and the bill number, the
// clock, the item lines through the real Add and Revert stacks, the totals and the stored bill
// row, the checks that stop a wrong bill, store failures while settling, the discount filter and
// printing through the printer dialog.

#include "billing/billscreen.h"
#include "core/choicelist.h"
#include "data/billrecords.h"
#include "data/recordsource.h"
#include "data/restaurantheader.h"
#include "data/taxscheme.h"
#include "fixtures.h"
#include "lockholder.h"
#include "pdftext.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QSqlQueryModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace kovrano;
using namespace kovrano::test;

namespace {

using S = ScreenId;

struct Food
{
    // Shown in the item label of a line exactly as stored, so names with spaces or quotes reach
    // the bill unchanged.
    QString name;
    // A QVariant, so that a row can store a null price, which Add must refuse; 12.345 in kMenu
    // shows that a price with three decimals reaches the bill without being rounded to two places.
    QVariant price;
};

// The food list of most tests: the items of the worked example first.
const QList<Food> kMenu{{"Paneer Tikka", 120}, {"Dal Makhani", 85.5}, {"Masala Dosa", 12.345}};

// The whole flow with a store arranged for one bill screen.
class Bill
{
public:
    // Seeds the store before any screen opens, so that the screen reads it as it opens. With the
    // defaults there are three foods, three tables and one stored bill numbered 17, so the screen
    // opens as bill 18.
    explicit Bill(const QList<Food> &foods = kMenu, const QVariantList &storedNumbers = {17},
                  int tables = 3)
    {
        // Food IDs run 1..n in list order. Row 0 of the food list is therefore the first Food
        // given, which is the row that Add takes when nothing is selected.
        for (int i = 0; i < foods.size(); ++i)
            f.data.exec(Database::Table, "INSERT INTO Food (ID, Items, Price) VALUES (?, ?, ?)",
                        {i + 1, foods[i].name, foods[i].price});
        // Tables are numbered from 1. Index 1 of the table combo is therefore table 2, as the
        // print and detail tests expect.
        for (int t = 1; t <= tables; ++t)
            f.data.exec(Database::Table, "INSERT INTO REST_TABLE (Tableno) VALUES (?)", {t});
        // Rows go in in list order. The next bill number follows the last row inserted, not the
        // largest Bno, so the order of storedNumbers matters: {9, 5} gives 6.
        for (const QVariant &n : storedNumbers)
            f.data.exec(Database::BillS,
                        "INSERT INTO Billl (Bno, bdate, amt) VALUES (?, '2026-12-01', 10)", {n});
    }

    // False means the flow refused to show Form4; unwritableStoreKeepsTheBillShut depends on this
    // when the number cannot be reserved.
    bool open() { return f.flow->show(S::Form4); }
    // Looked up afresh on every call, because clearing a settled bill replaces the screen with a
    // new BillScreen object. A pointer kept from before the clear is stale, and the call yields
    // null if Form4 is closed.
    BillScreen *screen() const { return qobject_cast<BillScreen *>(f.flow->screen(S::Form4)); }

    template <class W = QWidget> W *w(const QString &name) const
    {
        // The lookup is on Form4 by object name, and a W of the wrong type also comes back null.
        W *widget = f.find<W>(S::Form4, name);
        // A missing control aborts the whole run with qFatal instead of returning null, so a
        // renamed control fails at once and not as a crash at a later dereference.
        if (!widget)
            qFatal("no control %s on the bill screen", qPrintable(name));
        return widget;
    }
    QString text(const QString &name) const
    {
        // Anything that is not a QLabel is taken as a QLineEdit. A control of any other type then
        // stops the run through the qFatal in w.
        if (auto *label = qobject_cast<QLabel *>(w(name)))
            return label->text();
        return w<QLineEdit>(name)->text();
    }
    bool enabled(const QString &name) const { return w(name)->isEnabled(); }
    // isVisible also needs every ancestor to be shown, so a control on a hidden window reads as
    // not shown even if its own flag is set.
    bool shown(const QString &name) const { return w(name)->isVisible(); }

    // The button the operator sees on top of the stack that the named button belongs to.
    QPushButton *topOfStack(const QString &anyButton) const
    {
        // The buttons of one stack lie on the same spot in the same parent. childAt at the centre
        // of the named button returns whichever widget is uppermost there, which is the button a
        // real click reaches.
        QWidget *b = w(anyButton);
        // Null if the widget on top there is not a push button; callers dereference the result
        // directly.
        return qobject_cast<QPushButton *>(b->parentWidget()->childAt(b->geometry().center()));
    }
    // Clicks whatever is on top of the stack and not a fixed button name, so every press acts like
    // an operator's click as the stack moves from line to line.
    void add() { QTest::mouseClick(topOfStack("Command1"), Qt::LeftButton); }
    void revert() { QTest::mouseClick(topOfStack("Command9"), Qt::LeftButton); }
    // For buttons that do not belong to a stack; clicking a disabled one does nothing.
    void press(const QString &button) { QTest::mouseClick(w<QPushButton>(button), Qt::LeftButton); }

    // Selects a row of the food list as the operator does, with the mouse.
    void selectFood(int row)
    {
        // Goes through the view's viewport with the mouse, so the view's own selection and
        // current-row handling run, and Add reads the row the same way it does for the operator.
        auto *grid = w<QTableView>("DataGrid1");
        // Column 1 is Items. Any cell of the row would select it; this one is always wide enough
        // to hit.
        const QRect cell = grid->visualRect(grid->model()->index(row, 1));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    }
    // Replaces a box's text by typing.
    void type(const QString &box, const QString &text)
    {
        // Key events and not setText, so any key filter on the box applies, as
        // discountBoxTakesDigitsOnly shows. Tests that must get past a filter call setText
        // themselves.
        auto *edit = w<QLineEdit>(box);
        edit->setFocus();
        // selectAll followed by one Backspace empties the box first. An empty text therefore
        // leaves the box empty, which is the "emptied" case of the checks.
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
    }

    QList<QVariantList> bills()
    {
        // Ordered by _key, the order of insertion, so last() is the newest row even when its Bno
        // is smaller than an earlier one's.
        return f.data.rows(Database::BillS, "SELECT Bno, bdate, amt FROM Billl ORDER BY _key");
    }
    // Only the text of each message box, in the order they were shown; the tests read icons and
    // kinds from f.dialogs directly.
    QStringList messages() const
    {
        QStringList out;
        for (const ShownBox &b : f.dialogs.messages())
            out << b.text;
        return out;
    }

    // The worked example: 120 x 2 and 85.5 x 1, taxed.
    void taxWorkedExample()
    {
        add();
        selectFood(1);
        add();
        type("Text1", "2");
        // Command2 is Calculate GST. It writes the line amounts, gross 325.5 and each tax at
        // 8.1375, which is 2.5% of 325.5.
        press("Command2");
    }

    // Each Bill has its own fixture: store, clock, dialogs, settings and flow. Data rows therefore
    // never share state, and tests reach into it directly through b.f.
    FlowFixture f;
};

// The row of the cell that the list tells assistive technology is focused; -1 if none.
int focusedCellRow(QTableView *list)
{
    // Null when no accessible interface is available. The loop then does not run and the result is
    // -1, as if no cell had the focus.
    QAccessibleInterface *table = QAccessible::queryAccessibleInterface(list);
    for (int i = 0; table && i < table->childCount(); ++i) {
        QAccessibleInterface *cell = table->child(i);
        // Only a child that is a cell and has the focused state counts, and the first one found
        // wins. Headers and other children are passed over.
        if (cell && cell->role() == QAccessible::Cell && cell->state().focused)
            return cell->tableCellInterface()->rowIndex();
    }
    return -1;
}

// Everything the operator can see of the bill, to show that something changed nothing.
QStringList screenState(const Bill &b)
{
    QStringList state;
    // Takes every descendant widget of the screen, not only its direct children, so controls
    // inside stacks and frames are included.
    for (QWidget *w : b.screen()->findChildren<QWidget *>()) {
        // Only named controls are compared. Qt's own qt_ children and focusMark are left out of
        // the comparison by name.
        if (w->objectName().isEmpty() || w->objectName().startsWith("qt_") ||
            w->objectName() == "focusMark")
            continue;
        // One entry per control joins its name, whether it is shown, whether it is enabled and,
        // for labels and boxes, its text. Two snapshots of the same screen therefore compare entry
        // by entry.
        QString s = w->objectName() + (w->isVisible() ? " shown" : " hidden") +
                    (w->isEnabled() ? " enabled" : " disabled");
        if (auto *label = qobject_cast<QLabel *>(w))
            s += " " + label->text();
        if (auto *box = qobject_cast<QLineEdit *>(w))
            s += " " + box->text();
        state << s;
    }
    return state;
}

QVariantList row(const QVariant &bno, const QVariant &date, const QVariant &amt)
{
    // In the column order of bills(): Bno, bdate, amt, so it can be compared directly with a row
    // that bills() returns.
    return {bno, date, amt};
}

// A row left by a bill closed unsettled: its number, no date, no amount.
bool numberedOnly(const QVariantList &r, int bno)
{
    // The row the screen writes as it opens: the number is reserved before any date or amount is
    // known. Exactly three columns are needed, and both the date and the amount must be null.
    return r.size() == 3 && r[0].toInt() == bno && r[1].isNull() && r[2].isNull();
}

} // namespace

// Registers QList<Food> with the meta-type system, so that it can be a QTest data column and be
// fetched with QFETCH.
Q_DECLARE_METATYPE(QList<Food>)

class TestBillScreen : public QObject
{
    Q_OBJECT
private slots:
    void opensAsDesigned();
    void billNumberFollowsTheLastStoredRow_data();
    void billNumberFollowsTheLastStoredRow();
    void clockWritesTodayOnEveryTick();

    void addAndRevertThroughTheStacks_data();
    void addAndRevertThroughTheStacks();
    void addTakesTheSelectedFoodItem();
    void opensWithAWordWhenThereIsNothingToBill_data();
    void opensWithAWordWhenThereIsNothingToBill();
    void addRefusesWhatCannotBeBilled_data();
    void addRefusesWhatCannotBeBilled();

    void workedExampleStoresOneRow();
    void clearOpensTheNextBill();
    void unsettledExitLeavesTheNumberedRow();
    void closingTheWindowIsExit_data();
    void closingTheWindowIsExit();
    void discountChecks_data();
    void discountChecks();
    void badQuantityStopsCalculateGst_data();
    void badQuantityStopsCalculateGst();
    void secondNetPressStoresNothing();
    void billWhoseNumberWasTakenMeanwhileShowsItsNewNumber();
    void storeFailureWhileSettling_data();
    void storeFailureWhileSettling();
    void storeFaultWhileSettlingIsMended();
    void failedClearStaysOnTheSettledBill_data();
    void failedClearStaysOnTheSettledBill();
    void unwritableStoreKeepsTheBillShut();
    void discountBoxTakesDigitsOnly();

    void figuresShowWhole_data();
    void figuresShowWhole();
    void foodListShowsPricesAsTheBill();
    void keysReachOnlyTheTopOfEachStack();
    void foodListByKeyboard_data();
    void foodListByKeyboard();
    void lineChangedAfterTaxingIsTaxedAgain_data();
    void lineChangedAfterTaxingIsTaxedAgain();
    void aClockBehindTheStoreIsToldOnce_data();
    void aClockBehindTheStoreIsToldOnce();
    void storedBillKeepsItsLines();

    void compositionBillShowsNoTaxes_data();
    void compositionBillShowsNoTaxes();
    void printWritesTheBillAsItStands_data();
    void printWritesTheBillAsItStands();
    void cancelledPrintChangesNothing();
    void billScreenShowsTheStoresHeader();
    void settledBillIsStoredWithItsDetails_data();
    void settledBillIsStoredWithItsDetails();
};

// Checks the screen as it first opens, before any press. The lines, the stacks, the totals, the
// header, the hidden record sources and the food and table lists are all in their starting state.
void TestBillScreen::opensAsDesigned()
{
    Bill b;
    QVERIFY(b.open());
    BillScreen *s = b.screen();
    QVERIFY(s && s->isWindow());
    // The window has no title.
    QCOMPARE(s->windowTitle(), QString());

    // Each line shows its number, an empty item and an empty price, quantity 1, and an amount of 0
    // that the operator cannot edit.
    for (int i = 0; i < ItemLineCount; ++i) {
        QCOMPARE(b.text(LineNumberLabelNames[i]), QString::number(i + 1));
        QCOMPARE(b.text(ItemLabelNames[i]), QString());
        QCOMPARE(b.text(PriceLabelNames[i]), QString());
        QCOMPARE(b.text(QuantityBoxNames[i]), QString("1"));
        QVERIFY(b.enabled(QuantityBoxNames[i]));
        QCOMPARE(b.text(AmountBoxNames[i]), QString("0"));
        QVERIFY(!b.enabled(AmountBoxNames[i]));
        // Every button of both stacks is visible; the Adds enabled, the Reverts not.
        QVERIFY(b.shown(AddButtonNames[i]) && b.enabled(AddButtonNames[i]));
        QVERIFY(b.shown(RevertButtonNames[i]) && !b.enabled(RevertButtonNames[i]));
    }
    // With nothing added, the first Add and the first Revert lie on top of their stacks, although
    // every button of both stacks is visible.
    QCOMPARE(b.topOfStack("Command1")->objectName(), QString("Command1"));
    QCOMPARE(b.topOfStack("Command9")->objectName(), QString("Command9"));

    QCOMPARE(b.text("Text7"), QString("0"));
    for (const char *value : {"Label38", "Label40", "Label41", "Label42", "Label11"})
        QCOMPARE(b.text(value), QString());
    // Only Calculate GST (Command2) can start the bill. Command3, the net amount, and Command15
    // wait for later steps, while Command17 and Command16 are ready from the start.
    QVERIFY(b.enabled("Command2"));
    QVERIFY(!b.enabled("Command3"));
    QVERIFY(!b.enabled("Command15"));
    QVERIFY(b.enabled("Command17") && b.enabled("Command16"));
    // The greeting image and label appear only once the bill is settled.
    QVERIFY(!b.shown("Image1") && !b.shown("Label43"));

    // The header labels come from the fixture's default header; billScreenShowsTheStoresHeader
    // checks where the header comes from.
    QCOMPARE(b.text("Label1"), QString("Hotel Velmora"));
    QCOMPARE(b.text("Label2"), QString("12 Lake Road"));
    QCOMPARE(b.text("Label3"), QString("Udaipur, Rajasthan 313001, India"));
    QCOMPARE(b.text("Label5"), QString("9876543210"));
    QCOMPARE(b.text("Label7"), QString("029-41234567"));

    // The record sources and their bound controls are not seen.
    for (const char *name : {"Adodc1", "Adodc2"})
        QVERIFY(!s->findChild<RecordSource *>(name)->isVisible());
    for (const char *name : {"Label45", "Label46", "Label47", "Text15", "Text16", "Text17"})
        QVERIFY(!b.shown(name));

    // The food list shows ID, Items, Price, and the operator cannot change it.
    auto *grid = b.w<QTableView>("DataGrid1");
    // Three columns from Food: ID, Items and Price. Column 1 is the one that selectFood clicks.
    QCOMPARE(grid->model()->columnCount(), 3);
    QCOMPARE(grid->model()->headerData(1, Qt::Horizontal).toString(), QString("Items"));
    QCOMPARE(grid->model()->rowCount(), kMenu.size());
    // The operator cannot edit the list; it is only chosen from.
    QCOMPARE(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
    auto *tables = b.w<QComboBox>("DataCombo2");
    QCOMPARE(tables->count(), 3);
    QCOMPARE(tables->itemText(2), QString("3"));
    // No table is chosen on opening, although three are listed.
    QCOMPARE(tables->currentText(), QString());
}

void TestBillScreen::billNumberFollowsTheLastStoredRow_data()
{
    QTest::addColumn<QVariantList>("stored");
    QTest::addColumn<QString>("next");
    // The next number is the last row's Bno plus one. 3 then 17 gives 18, and 9 then 5 gives 6, so
    // the last row decides and not the largest.
    QTest::newRow("last is 17") << QVariantList{3, 17} << "18";
    QTest::newRow("last 5 after 9") << QVariantList{9, 5} << "6";
    // With no row, the first bill is 1. A last row with no number, or with text that starts with
    // letters, also starts again at 1.
    QTest::newRow("no bill yet") << QVariantList{} << "1";
    QTest::newRow("last has no number") << QVariantList{4, QVariant()} << "1";
    QTest::newRow("last starts with letters") << QVariantList{4, "B12"} << "1";
}

void TestBillScreen::billNumberFollowsTheLastStoredRow()
{
    QFETCH(QVariantList, stored);
    QFETCH(QString, next);
    // A server's bill-number column holds numbers only, so a text Bno cannot be stored there and
    // the row is skipped.
    if (testsOnServer() && !stored.isEmpty() && stored.last().typeId() == QMetaType::QString)
        QSKIP("a bill number column of the server holds numbers only");
    Bill b(kMenu, stored);
    QVERIFY(b.open());
    // Label48 shows the number, and the hidden Text15 holds the same value.
    QCOMPARE(b.text("Label48"), next);
    QCOMPARE(b.text("Text15"), next);
    // Opening takes the number at once with a row holding only that number.
    QCOMPARE(b.bills().size(), stored.size() + 1);
    QVERIFY(numberedOnly(b.bills().last(), next.toInt()));
}

void TestBillScreen::clockWritesTodayOnEveryTick()
{
    Bill b;
    QVERIFY(b.open());
    auto *timer = b.screen()->findChild<QTimer *>("Timer1");
    // The timer runs as soon as the screen opens. The test calls tick() itself after setting the
    // fake clock instead of waiting a second.
    QVERIFY(timer && timer->isActive());
    QCOMPARE(timer->interval(), 1000);
    // Label11 stays empty until the first tick.
    QCOMPARE(b.text("Label11"), QString());
    b.f.clock.set(QDateTime(QDate(2026, 12, 12), QTime(23, 59, 59)));
    b.screen()->tick();
    // The date is written as day/month/year. A second before midnight still shows that day, and
    // the tick after midnight shows the next day.
    QCOMPARE(b.text("Label11"), QString("12/12/2026"));
    b.f.clock.set(QDateTime(QDate(2026, 12, 13), QTime(0, 0, 0)));
    b.screen()->tick();
    QCOMPARE(b.text("Label11"), QString("13/12/2026"));
}

void TestBillScreen::addAndRevertThroughTheStacks_data()
{
    // Each letter is one click on whichever button lies on top of its stack at that moment.
    QTest::addColumn<QString>("presses"); // A: the Add on top, R: the Revert on top
    QTest::addColumn<int>("filled");      // lines 1..filled hold the first food item
    QTest::addColumn<QString>("topAdd");
    QTest::addColumn<bool>("addEnabled");
    QTest::addColumn<QString>("topRevert");
    QTest::addColumn<bool>("revertEnabled");

    QTest::newRow("none") << "" << 0 << "Command1" << true << "Command9" << false;
    QTest::newRow("one") << "A" << 1 << "Command4" << true << "Command9" << true;
    QTest::newRow("one reverted") << "AR" << 0 << "Command1" << true << "Command9" << false;
    // After a revert, that stack's button stays on top but disabled, so a second Revert press does
    // nothing until another Add. The "revert only once" row shows this.
    QTest::newRow("three reverted") << "AAAR" << 2 << "Command5" << true << "Command10" << false;
    QTest::newRow("reverted and added")
        << "AAARA" << 3 << "Command6" << true << "Command10" << true;
    QTest::newRow("revert only once") << "AAARR" << 2 << "Command5" << true << "Command10" << false;
    QTest::newRow("five") << "AAAAA" << 5 << "Command8" << true << "Command13" << true;
    // With six lines used, the sixth line's Add goes on to a seventh line (see tst_billorders).
    QTest::newRow("six") << "AAAAAA" << 6 << "Command8" << true << "Command14" << true;
    QTest::newRow("six, line 6 reverted")
        << "AAAAAAR" << 5 << "Command8" << true << "Command14" << false;
    QTest::newRow("line 6 again") << "AAAAAARA" << 6 << "Command8" << true << "Command14" << true;
}

void TestBillScreen::addAndRevertThroughTheStacks()
{
    QFETCH(QString, presses);
    QFETCH(int, filled);
    QFETCH(QString, topAdd);
    QFETCH(bool, addEnabled);
    QFETCH(QString, topRevert);
    QFETCH(bool, revertEnabled);

    Bill b;
    QVERIFY(b.open());
    b.type("Text3", "4"); // quantities stay as typed whatever the stacks do
    for (QChar p : presses)
        p == 'A' ? b.add() : b.revert();

    for (int i = 0; i < ItemLineCount; ++i) {
        const bool used = i < filled;
        QCOMPARE(b.text(ItemLabelNames[i]), used ? QString("Paneer Tikka") : QString());
        QCOMPARE(b.text(PriceLabelNames[i]), used ? QString("120") : QString());
        QCOMPARE(b.text(QuantityBoxNames[i]), i == 2 ? QString("4") : QString("1"));
        // Every amount stays 0, because Calculate GST is not pressed here.
        QCOMPARE(b.text(AmountBoxNames[i]), QString("0"));
    }
    QPushButton *add = b.topOfStack("Command1");
    QCOMPARE(add->objectName(), topAdd);
    QCOMPARE(add->isEnabled(), addEnabled);
    QPushButton *revert = b.topOfStack("Command9");
    QCOMPARE(revert->objectName(), topRevert);
    QCOMPARE(revert->isEnabled(), revertEnabled);
    // Moving through the stacks, even clicking a disabled Revert, brings up no message.
    QVERIFY(b.messages().isEmpty());
}

void TestBillScreen::addTakesTheSelectedFoodItem()
{
    Bill b;
    QVERIFY(b.open());
    // With no row selected, Add takes row 0.
    b.add(); // nothing selected yet: the first row
    b.selectFood(2);
    b.add();
    // A selection lasts across Adds, so the same row can fill several lines.
    b.add(); // the same row again
    b.selectFood(1);
    b.add();
    const QStringList items{"Paneer Tikka", "Masala Dosa", "Masala Dosa", "Dal Makhani"};
    // Prices show as stored: 12.345 with all three decimals, and 120 with none.
    const QStringList prices{"120", "12.345", "12.345", "85.5"};
    for (int i = 0; i < items.size(); ++i) {
        QCOMPARE(b.text(ItemLabelNames[i]), items[i]);
        QCOMPARE(b.text(PriceLabelNames[i]), prices[i]);
    }
}

void TestBillScreen::opensWithAWordWhenThereIsNothingToBill_data()
{
    QTest::addColumn<QList<Food>>("foods");
    QTest::addColumn<int>("tables");
    QTest::addColumn<QStringList>("said");

    // When both are missing, the two sentences are joined with a newline into one message box.
    const QString dishes = "No dishes yet: add them on the food screen, or in Kovrano Set-up";
    const QString tables = "No tables yet: add them in Kovrano Set-up";
    QTest::newRow("dishes and tables") << kMenu << 3 << QStringList{};
    QTest::newRow("no dishes") << QList<Food>{} << 3 << QStringList{dishes};
    QTest::newRow("no tables") << kMenu << 0 << QStringList{tables};
    QTest::newRow("neither") << QList<Food>{} << 0 << QStringList{dishes + "\n" + tables};
}

void TestBillScreen::opensWithAWordWhenThereIsNothingToBill()
{
    QFETCH(QList<Food>, foods);
    QFETCH(int, tables);
    QFETCH(QStringList, said);
    // The default bill number is given again only to reach the tables argument.
    Bill b(foods, {17}, tables);
    QVERIFY(b.open());
    QCOMPARE(b.messages(), said);
    for (const ShownBox &box : b.f.dialogs.messages())
        QCOMPARE(box.icon, MessageIcon::Information);
    // Once, as it opens: showing it again says nothing more.
    QVERIFY(b.open());
    QCOMPARE(b.messages(), said);
}

void TestBillScreen::addRefusesWhatCannotBeBilled_data()
{
    QTest::addColumn<QList<Food>>("foods");
    QTest::addColumn<QString>("message");
    // The message is matched with startsWith, so the screen may add more text after it.
    QTest::newRow("empty food list") << QList<Food>{} << "The food list is empty";
    QTest::newRow("item without a price")
        << QList<Food>{{"Lassi", QVariant()}} << "The food item \"Lassi\" has no price";
}

void TestBillScreen::addRefusesWhatCannotBeBilled()
{
    QFETCH(QList<Food>, foods);
    QFETCH(QString, message);
    Bill b(foods);
    QVERIFY(b.open());
    // Drops the message shown on opening about the missing dishes, so that only Add's own message
    // is counted.
    b.f.dialogs.clear(); // what the screen says as it opens
    b.add();
    QCOMPARE(b.f.dialogs.messages().size(), 1);
    QVERIFY2(b.messages().first().startsWith(message), qPrintable(b.messages().first()));
    QCOMPARE(b.f.dialogs.messages().first().icon, MessageIcon::Critical);
    // Nothing is filled and the stacks do not move: Command1 is still on top, and no Revert is
    // enabled.
    QCOMPARE(b.text("Label9"), QString());
    QCOMPARE(b.text("Label22"), QString());
    QCOMPARE(b.topOfStack("Command1")->objectName(), QString("Command1"));
    QVERIFY(!b.topOfStack("Command9")->isEnabled());
}

void TestBillScreen::workedExampleStoresOneRow()
{
    Bill b;
    QVERIFY(b.open());
    // Ticked first, so the settled row takes its date from the fixture's clock.
    b.screen()->tick();
    b.taxWorkedExample();
    QCOMPARE(b.text("Text8"), QString("240"));
    QCOMPARE(b.text("Text9"), QString("85.5"));
    for (const char *unused : {"Text10", "Text11", "Text12", "Text13"})
        QCOMPARE(b.text(unused), QString("0"));
    // 120 x 2 + 85.5 = 325.5, and each of the two taxes is 2.5% of it, 8.1375.
    QCOMPARE(b.text("Label38"), QString("325.5"));
    QCOMPARE(b.text("Label40"), QString("8.1375"));
    QCOMPARE(b.text("Label41"), QString("8.1375"));
    QVERIFY(!b.enabled("Command2") && b.enabled("Command3") && !b.enabled("Command15"));

    // The discount is no line: typing it keeps the bill taxed.
    b.type("Text7", "4");
    // Typing the discount does not take the bill back to untaxed, unlike changing a line:
    // Calculate GST stays disabled.
    QVERIFY(!b.enabled("Command2") && b.enabled("Command3"));

    // The row must be in the table, as another reader sees it, when the greeting appears.
    QList<QVariantList> whenGreeted;
    // Runs a query in the Show event of the greeting label. Rows read that early prove the store
    // held the settled row before the greeting could be seen, and returning false lets the label
    // show as usual.
    struct OnShow : QObject
    {
        std::function<void()> run;
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::Show)
                run();
            return false;
        }
    } onShow;
    onShow.run = [&] { whenGreeted = b.bills(); };
    b.w("Label43")->installEventFilter(&onShow);

    b.type("Text7", "41");
    b.press("Command3");
    QVERIFY(b.messages().isEmpty());
    // 325.5 + 8.1375 + 8.1375 - 41 = 300.775.
    QCOMPARE(b.text("Label42"), QString("300.775"));
    QVERIFY(b.shown("Image1") && b.shown("Label43"));
    QCOMPARE(b.text("Label43"), QString("Thank You Visit Again"));
    QVERIFY(!b.enabled("Command2") && b.enabled("Command3") && b.enabled("Command15"));

    // Still two rows. The reserved row 18 received the date and the net amount, so settling
    // updates that row rather than adding a new one.
    const QList<QVariantList> expected{row(17, "2026-12-01", 10.0), row(18, "2026-12-12", 300.775)};
    QCOMPARE(whenGreeted, expected);
    QCOMPARE(b.bills(), expected);
    // The amount is stored as a number with all three decimals and no rounding.
    QCOMPARE(b.bills().last()[2].toDouble(), 300.775);
}

void TestBillScreen::clearOpensTheNextBill()
{
    Bill b;
    QVERIFY(b.open());
    BillScreen *first = b.screen();
    // Calculate GST is allowed with no line at all and gives 0 for the gross and the taxes.
    b.press("Command2"); // no line used: gross 0, taxes 0
    QCOMPARE(b.text("Label38"), QString("0"));
    QCOMPARE(b.text("Label40"), QString("0"));
    b.press("Command3");
    QCOMPARE(b.text("Label42"), QString("0"));
    // Command15 clears the settled bill and opens the next one, which needs settle() before the
    // result can be checked.
    b.press("Command15");
    FlowFixture::settle();
    // A new BillScreen object replaces the settled one; first must not be used after this.
    QVERIFY(b.screen() && b.screen() != first);
    QCOMPARE(b.f.flow->front(), S::Form4);
    QCOMPARE(b.text("Label48"), QString("19"));
    QCOMPARE(b.text("Label38"), QString());
    QVERIFY(!b.enabled("Command15"));
    // The settled bill with amount 0, and the next bill's numbered row.
    const QList<QVariantList> bills = b.bills();
    // Three rows: the seeded 17, bill 18 settled with amount 0, and 19 reserved by the new bill.
    QCOMPARE(bills.size(), 3);
    QCOMPARE(bills[1], row(18, "2026-12-12", 0.0));
    QVERIFY(numberedOnly(bills[2], 19));
}

void TestBillScreen::unsettledExitLeavesTheNumberedRow()
{
    Bill b;
    QVERIFY(b.open());
    b.screen()->tick();
    b.taxWorkedExample();
    // Command16 leaves the bill unsettled, and the flow goes on to Form5.
    b.press("Command16");
    FlowFixture::settle();
    QVERIFY(!b.f.flow->isOpen(S::Form4));
    QVERIFY(b.f.flow->isOpen(S::Form5));
    // No settled bill: the row holds the number only.
    QCOMPARE(b.bills().size(), 2);
    // The reserved row is neither removed nor filled in, even though the bill had taxed lines.
    QVERIFY(numberedOnly(b.bills().last(), 18));
    QVERIFY(b.open());
    // The next opening does not reuse 18; it reserves 19.
    QCOMPARE(b.text("Label48"), QString("19"));
}

void TestBillScreen::closingTheWindowIsExit_data()
{
    // Each added line holds Paneer Tikka, which shows that unsaved lines do not stop the close.
    QTest::addColumn<int>("added"); // item lines added before the close box
    QTest::addColumn<QList<Qt::WindowState>>("states");

    using States = QList<Qt::WindowState>;
    QTest::newRow("fresh bill") << 0 << States{};
    QTest::newRow("two items, not taxed") << 2 << States{};
    QTest::newRow("two items, restored") << 2 << States{Qt::WindowNoState};
    QTest::newRow("two items, restored and maximised again")
        << 2 << States{Qt::WindowNoState, Qt::WindowMaximized};
}

void TestBillScreen::closingTheWindowIsExit()
{
    QFETCH(int, added);
    QFETCH(QList<Qt::WindowState>, states);
    // From the main menu, as the operator comes to it.
    Bill b;
    // Fires the flow's transitions from start-up to choosing a bill. The main window MDIForm1 then
    // exists, and the bill screen opens as it does from the menu.
    for (Transition row :
         {Transition::ApplicationStarted, Transition::StartPressed, Transition::SplashFinished,
          Transition::SignUpPressed, Transition::LoginSucceeded, Transition::BillChosen})
        b.f.flow->fire(row);
    QVERIFY(b.screen());
    QWidget *startPage = b.f.flow->screen(S::MDIForm1);
    // The room is the available geometry of the display the window is on.
    const QRect room = b.screen()->screen()->availableGeometry();
    for (int i = 0; i < added; ++i)
        b.add();
    for (Qt::WindowState state : states) {
        b.screen()->setWindowState(state);
        FlowFixture::settle();
        // Restored, the window and the title bar above it stand inside the workspace, so that
        // the close box the operator sees is its own.
        if (state == Qt::WindowNoState)
            QVERIFY(room.adjusted(0, 32, 0, 0).contains(b.screen()->geometry()));
    }
    b.screen()->close();
    FlowFixture::settle();
    QVERIFY(!b.f.flow->isOpen(S::Form4));
    QCOMPARE(b.f.flow->front(), S::Form5);
    // Closing the bill does not rebuild the start page: the same widget is still there.
    QCOMPARE(b.f.flow->screen(S::MDIForm1), startPage);
    QVERIFY(!b.f.flow->startPanelVisible());
    QVERIFY(b.messages().isEmpty());
    // Still two rows: the bill's reserved number stays, with no date or amount.
    QCOMPARE(b.bills().size(), 2);
    QVERIFY(numberedOnly(b.bills().last(), 18));
}

void TestBillScreen::discountChecks_data()
{
    // One line of 100: gross 100, taxes 2.5 each, 105 before the discount.
    QTest::addColumn<QString>("discount");
    // false uses setText and so passes the key filter, which is the only way to get "-" into the
    // box.
    QTest::addColumn<bool>("typed");     // typed through the keys, or pasted past the filter
    QTest::addColumn<QString>("result"); // the net total, or the start of the message
    // 100 + 2.5 + 2.5 = 105 before the discount, and 105 - 41 = 64.
    QTest::newRow("none") << "0" << true << "105";
    QTest::newRow("some") << "41" << true << "64";
    // A discount equal to the whole 105 is allowed and gives 0. Only one beyond it, 106, is
    // refused.
    QTest::newRow("all of it") << "105" << true << "0";
    QTest::newRow("more than all") << "106" << true << "Discount Should Less Than Gross Amount";
    // The expected text ends with a space, and startsWith compares it as written.
    QTest::newRow("negative") << "-5" << false << "Discount Should Greater Than ZERO ";
    QTest::newRow("emptied") << "" << true << "The discount box is empty.";
    QTest::newRow("digits apart") << "1 2" << true << "The discount \"1 2\" is not a number.";
}

void TestBillScreen::discountChecks()
{
    QFETCH(QString, discount);
    QFETCH(bool, typed);
    QFETCH(QString, result);
    // One line of Thali at 100 makes every figure easy to check.
    Bill b({{"Thali", 100}});
    QVERIFY(b.open());
    b.add();
    b.press("Command2");
    if (typed)
        b.type("Text7", discount);
    else
        b.w<QLineEdit>("Text7")->setText(discount);
    // The box holds the text exactly as given, so the filter did not change any of these inputs.
    QCOMPARE(b.text("Text7"), discount);
    b.press("Command3");

    // A result that begins with a digit is a net total, and one that begins with a letter is the
    // start of a message.
    const bool settles = !result.at(0).isLetter();
    if (settles) {
        QVERIFY(b.messages().isEmpty());
        QCOMPARE(b.text("Label42"), result);
        // On success, the reserved row 18 receives the date and the net.
        QCOMPARE(b.bills().last(), row(18, "2026-12-12", result.toDouble()));
        return;
    }
    QCOMPARE(b.f.dialogs.messages().size(), 1);
    QVERIFY2(b.messages().first().startsWith(result), qPrintable(b.messages().first()));
    QCOMPARE(b.f.dialogs.messages().first().icon, MessageIcon::Critical);
    // Still taxed, nothing stored; the operator corrects the discount and presses again.
    QCOMPARE(b.text("Label42"), QString());
    QVERIFY(!b.shown("Label43") && !b.enabled("Command15") && b.enabled("Command3"));
    // A refused discount stores nothing: row 18 still holds its number only.
    QVERIFY(numberedOnly(b.bills().last(), 18));
    b.type("Text7", "5");
    b.press("Command3");
    // The same bill, still taxed, settles at 105 - 5 = 100 without being taxed again.
    QCOMPARE(b.text("Label42"), QString("100"));
    QCOMPARE(b.bills().last(), row(18, "2026-12-12", 100.0));
}

void TestBillScreen::badQuantityStopsCalculateGst_data()
{
    QTest::addColumn<QString>("quantity");
    // Every row is refused: empty, not a number, two numbers, negative and zero.
    QTest::newRow("emptied") << "";
    QTest::newRow("letters") << "two";
    QTest::newRow("two numbers") << "1 2";
    QTest::newRow("negative") << "-4";
    QTest::newRow("none") << "0";
}

void TestBillScreen::badQuantityStopsCalculateGst()
{
    QFETCH(QString, quantity);
    Bill b;
    QVERIFY(b.open());
    // With nothing selected, both Adds fill a line with Paneer Tikka at 120.
    b.add();
    b.add();
    b.type("Text2", quantity);
    b.press("Command2");
    QCOMPARE(b.f.dialogs.messages().size(), 1);
    QVERIFY2(b.messages().first().startsWith("Line 2:"), qPrintable(b.messages().first()));
    // Nothing written, not even line 1's amount; the operator corrects it and presses again.
    QCOMPARE(b.text("Text8"), QString("0"));
    QCOMPARE(b.text("Label38"), QString());
    QVERIFY(b.enabled("Command2") && !b.enabled("Command3"));
    b.type("Text2", "3");
    b.press("Command2");
    // 120 x 1 and 120 x 3 = 360 give a gross of 480, and 2.5% of 480 is 12.
    QCOMPARE(b.text("Text8"), QString("120"));
    QCOMPARE(b.text("Text9"), QString("360"));
    QCOMPARE(b.text("Label38"), QString("480"));
    QCOMPARE(b.text("Label40"), QString("12"));
}

// The bill's numbered row went away while the bill was open, and another bill took its number
// (as after the bills were put back from a copy): the bill is stored under the next number, and
// the screen and the printout say that number.
void TestBillScreen::billWhoseNumberWasTakenMeanwhileShowsItsNewNumber()
{
    Bill b;
    QVERIFY(b.open());
    QCOMPARE(b.text("Label48"), QString("18"));
    b.screen()->tick();
    b.taxWorkedExample();
    // Deleting row 18 and inserting a fully stored row 18 makes the reserved row vanish and its
    // number taken before settling.
    b.f.data.exec(Database::BillS, "DELETE FROM Billl WHERE Bno = 18");
    b.f.data.exec(Database::BillS,
                  "INSERT INTO Billl (Bno, bdate, amt) VALUES (18, '2026-12-12', 20)");
    b.type("Text7", "41");
    b.press("Command3");
    QVERIFY(b.messages().isEmpty());
    // Settling finds 18 taken and stores under 19. The label and the bill document for printing
    // both show the new number.
    QCOMPARE(b.text("Label48"), QString("19"));
    QCOMPARE(b.screen()->billDocument().billNumber, QString("19"));
    QCOMPARE(b.bills().last(), row(19, "2026-12-12", 300.775));
}

void TestBillScreen::secondNetPressStoresNothing()
{
    Bill b;
    QVERIFY(b.open());
    b.taxWorkedExample();
    b.type("Text7", "41");
    b.press("Command3");
    const QList<QVariantList> stored = b.bills();
    QCOMPARE(stored.size(), 2);

    // Once the bill is settled, neither this typing nor the two presses that follow change the
    // stored rows or the net shown.
    b.type("Text7", "10");
    b.press("Command3");
    b.press("Command3");
    QCOMPARE(b.bills(), stored);
    QCOMPARE(b.text("Label42"), QString("300.775"));
    // Two messages for the two extra presses. The first is an Information box that names the
    // number already stored.
    QCOMPARE(b.f.dialogs.messages().size(), 2);
    QCOMPARE(b.f.dialogs.messages().first().icon, MessageIcon::Information);
    QVERIFY(b.messages().first().contains("already stored as bill number 18"));

    // Leaving stores nothing more either.
    b.press("Command16");
    FlowFixture::settle();
    QCOMPARE(b.bills(), stored);
}

void TestBillScreen::storeFailureWhileSettling_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("thenExit"); // or press "Calculate Net Amt" again
    // refuses: a trigger aborts the update. loses: a trigger deletes the row right after the
    // update, so the write reports success but the row is gone.
    const QString refuses = "refuses";
    const QString loses = "loses";
    QTest::newRow("store refuses, pressed again") << refuses << false;
    QTest::newRow("store refuses, then Exit") << refuses << true;
    QTest::newRow("row does not stay, pressed again") << loses << false;
    QTest::newRow("row does not stay, then Exit") << loses << true;
}

void TestBillScreen::storeFailureWhileSettling()
{
    QFETCH(QString, fault);
    QFETCH(bool, thenExit);
    Bill b;
    QVERIFY(b.open());
    b.screen()->tick();
    b.taxWorkedExample();
    b.type("Text7", "41");
    const QStringList before = screenState(b);
    // BEFORE UPDATE makes the update itself fail with the given text.
    if (fault == "refuses")
        b.f.data.addRefusal(Database::BillS, "fail", "BEFORE UPDATE", "Billl", "disk full");
    else
        b.f.data.addTrigger(Database::BillS, "fail", "AFTER UPDATE", "Billl",
                            "DELETE FROM Billl WHERE _key = NEW._key");

    // Both faults give the same message, so the screen finds a row that vanished after writing as
    // well as a write that was refused.
    b.press("Command3");
    QCOMPARE(b.f.dialogs.messages().size(), 1);
    QVERIFY2(b.messages().first().startsWith("The bill could not be stored"),
             qPrintable(b.messages().first()));
    QCOMPARE(b.f.dialogs.messages().first().icon, MessageIcon::Critical);
    // The taxed state with everything on it, and the bill's row still holding its number only.
    QCOMPARE(screenState(b), before);
    QCOMPARE(b.bills().size(), 2);
    QVERIFY(numberedOnly(b.bills().last(), 18));

    // Both faults are named "fail" on Billl, so one drop removes either one.
    b.f.data.dropTrigger(Database::BillS, "fail", "Billl");
    if (thenExit) {
        b.press("Command16");
        FlowFixture::settle();
        // Leaving after a failure keeps the reserved row with its number only.
        QCOMPARE(b.bills().size(), 2);
        QVERIFY(numberedOnly(b.bills().last(), 18));
        return;
    }
    b.press("Command3");
    // The press that succeeds adds no message, so the count stays 1.
    QCOMPARE(b.f.dialogs.messages().size(), 1);
    QCOMPARE(b.text("Label42"), QString("300.775"));
    QVERIFY(b.shown("Label43") && b.enabled("Command15"));
    b.press("Command15");
    FlowFixture::settle();
    // Only the first two rows are compared; the third is 19, reserved by the new bill.
    QCOMPARE(b.bills().mid(0, 2),
             (QList<QVariantList>{row(17, "2026-12-01", 10.0), row(18, "2026-12-12", 300.775)}));
    QCOMPARE(b.text("Label48"), QString("19"));
    QVERIFY(numberedOnly(b.bills().last(), 19));
}

// Another program holds the store while the bill is settled: the operator is told, keeps
// everything typed, and once it lets go the next press stores the bill, once.
void TestBillScreen::storeFaultWhileSettlingIsMended()
{
    if (testsOnServer())
        QSKIP("faults arranged on the SQLite files");
    Bill b;
    // Set before the store is used, so that the write below meets the lock held by another
    // program.
    b.f.data.store().setBusyWait({100, nullptr});
    // holder stands for the other program; hold() locks the BillS file until release().
    LockHolder holder;
    QVERIFY(b.open());
    b.screen()->tick();
    b.taxWorkedExample();
    b.type("Text7", "41");
    QVERIFY2(holder.hold(b.f.data.store(), Database::BillS), qPrintable(holder.error()));
    const QStringList before = screenState(b);
    bool waitCursorWhileTold = false;
    // Runs while the message box is up and records whether the wait cursor was still set at that
    // moment.
    b.f.dialogs.onMessage([&](const ShownBox &) {
        waitCursorWhileTold = QApplication::overrideCursor() &&
                              QApplication::overrideCursor()->shape() == Qt::WaitCursor;
    });

    b.press("Command3");
    QCOMPARE(b.f.dialogs.messages().size(), 1);
    const QString message = b.messages().first();
    // The message asks the operator to try again and names the locked file.
    for (const char *part : {"busy with another program", "try again", "BillS.sqlite"})
        QVERIFY2(message.contains(part), qPrintable(message));
    QVERIFY(waitCursorWhileTold); // the wait was seen
    QCoreApplication::processEvents();
    // Once events have run, no override cursor is left, so the wait cursor was taken down after
    // the message.
    QVERIFY(!QApplication::overrideCursor());
    QCOMPARE(screenState(b), before);

    holder.release();
    // The failed attempt left the reserved row untouched.
    QVERIFY(numberedOnly(b.bills().last(), 18));
    b.press("Command3");
    // The retry succeeds without another message: still one.
    QCOMPARE(b.f.dialogs.messages().size(), 1);
    QCOMPARE(b.text("Label42"), QString("300.775"));
    QVERIFY(b.shown("Label43") && b.enabled("Command15"));
    QCOMPARE(b.bills().last(), row(18, "2026-12-12", 300.775));
    QCOMPARE(b.bills().size(), 2);
}

void TestBillScreen::failedClearStaysOnTheSettledBill_data()
{
    // The fault and told columns come from a helper shared by the tests that arrange faults on the
    // bill number.
    addBillNumberFaultRows();
}

void TestBillScreen::failedClearStaysOnTheSettledBill()
{
    if (testsOnServer())
        QSKIP("a fault arranged on the SQLite files");
    Bill b;
    QVERIFY(b.open());
    BillScreen *settled = b.screen();
    b.screen()->tick();
    b.taxWorkedExample();
    b.press("Command3");
    const QStringList state = screenState(b);
    QFETCH(QString, fault);
    QFETCH(QString, told);
    // true arranges the fault before Clear, and false below removes it.
    setBillNumberFault(b.f.data, fault, true);

    b.press("Command15");
    FlowFixture::settle();
    QCOMPARE(b.f.dialogs.messages().size(), 1);
    const QString message = b.messages().first();
    QVERIFY2(message.startsWith("The next bill cannot be opened.") && message.contains(told) &&
                 message.contains("BillS.sqlite") && message.contains("stays on the screen"),
             qPrintable(message));
    // The settled bill is still there as it was, and the operator can go on from it.
    QCOMPARE(b.screen(), settled);
    QCOMPARE(b.f.flow->front(), S::Form4);
    // The failed Clear keeps the same screen object, with everything on it unchanged.
    QCOMPARE(screenState(b), state);

    setBillNumberFault(b.f.data, fault, false);
    b.press("Command15");
    FlowFixture::settle();
    QVERIFY(b.screen() && b.screen() != settled);
    // Once the fault is removed, Clear opens bill 19 on a new screen.
    QCOMPARE(b.text("Label48"), QString("19"));
}

// A bill that cannot take its number is not opened: the operator is told what to mend, and once
// it is mended the bill opens with the number that was due.
void TestBillScreen::unwritableStoreKeepsTheBillShut()
{
    if (testsOnServer())
        QSKIP("a fault arranged on the SQLite files");
    Bill b;
    // The number cannot be reserved in a read-only store, so show refuses.
    b.f.data.store().setReadOnly(true);
    QVERIFY(!b.open());
    QCOMPARE(b.f.dialogs.messages().size(), 1);
    const QString message = b.messages().first();
    QVERIFY2(message.startsWith("The bill screen cannot be opened.") &&
                 message.contains("cannot be written") && message.contains("BillS.sqlite"),
             qPrintable(message));
    b.f.data.store().setReadOnly(false);
    QVERIFY(b.open());
    QCOMPARE(b.text("Label48"), QString("18"));
    // After writing is allowed again the bill opens as 18, and there are only two rows, so the
    // failed opening wrote nothing.
    QCOMPARE(b.bills().size(), 2);
}

void TestBillScreen::discountBoxTakesDigitsOnly()
{
    Bill b;
    QVERIFY(b.open());
    auto *discount = b.w<QLineEdit>("Text7");
    discount->setFocus();
    // end(false) puts the cursor at the end without selecting anything, so the keys add to the "0"
    // already there. 1 is kept, a is refused with one message, and 5 is kept: "015".
    discount->end(false);
    QTest::keyClicks(discount, "1a5");
    QCOMPARE(discount->text(), QString("015"));
    QCOMPARE(b.messages(), QStringList{"Enter Numbers Only 0 To 9"});
    // The quantity boxes have no filter.
    b.type("Text1", "2x");
    QCOMPARE(b.text("Text1"), QString("2x"));
    // Typing "2x" into a quantity box adds no message.
    QCOMPARE(b.messages().size(), 1);
}

void TestBillScreen::figuresShowWhole_data()
{
    QTest::addColumn<QString>("figure");
    // From short to very long, negative, and in exponent form, up to a 3.402823E+38 that is more
    // than twenty characters wide.
    const char *figures[] = {"7",
                             "85.5",
                             "9999999",
                             "10516.5",
                             "12345.75",
                             "1234.567",
                             "123456789.75",
                             "3456789762.34",
                             "123456789012345",
                             "0.123456789012345",
                             "-85.5",
                             "-98765.4321",
                             "-123456789012345",
                             "1E+15",
                             "1.23456789012345E+15",
                             "-1.23456789012345E+300",
                             "1.5E-05",
                             "3.402823E+38",
                             "-2.49975E-300"};
    for (const char *figure : figures)
        QTest::newRow(figure) << QString(figure);
}

// Every figure of the bill on a 1366 x 768 display shows all its characters, however long: the
// text is set smaller, never cut.
void TestBillScreen::figuresShowWhole()
{
    QFETCH(QString, figure);
    Bill b;
    QVERIFY(b.open());
    BillScreen *s = b.screen();
    // A normal window, 1366 wide and 768 tall less the 32 pixels that the room check above leaves
    // for the title bar.
    s->showNormal();
    s->resize(1366, 768 - 32);
    QCoreApplication::processEvents();

    QStringList labels{"Label48", "Label38", "Label40", "Label41", "Label42"};
    QStringList boxes{"Text7"};
    for (int i = 0; i < ItemLineCount; ++i) {
        labels << PriceLabelNames[i];
        boxes << QuantityBoxNames[i] << AmountBoxNames[i];
    }
    // The fonts before any long text, used below to check that short figures keep them.
    QHash<QString, QFont> designed;
    for (const QString &name : labels + boxes)
        designed[name] = b.w(name)->font();

    for (const QString &name : labels)
        b.w<QLabel>(name)->setText(figure);
    for (const QString &name : boxes)
        b.w<QLineEdit>(name)->setText(figure);
    QCoreApplication::processEvents();

    for (const QString &name : labels) {
        auto *label = b.w<QLabel>(name);
        label->repaint();
        // Measured in the label's current font, which the screen may have made smaller, against
        // the width inside the frame.
        const int advance = QFontMetrics(label->font()).horizontalAdvance(figure);
        QVERIFY2(advance <= label->contentsRect().width(),
                 qPrintable(QString("%1 needs %2 pixels for %3 in %4")
                                .arg(name)
                                .arg(advance)
                                .arg(figure)
                                .arg(label->contentsRect().width())));
    }
    for (const QString &name : boxes) {
        // Seen from either end the box shows the other end too: nothing is scrolled away.
        auto *box = b.w<QLineEdit>(name);
        // With the cursor at the end, the left edge must still be at position 0. A box that had
        // scrolled would show a later character there.
        const int y = box->height() / 2;
        box->setCursorPosition(int(figure.size()));
        box->repaint();
        QVERIFY2(box->cursorPositionAt(QPoint(0, y)) == 0,
                 qPrintable(name + " hides the start of " + figure));
        box->setCursorPosition(0);
        box->repaint();
        // And with the cursor at the start, the right edge must reach the last position,
        // figure.size().
        QVERIFY2(box->cursorPositionAt(QPoint(box->width() - 1, y)) == figure.size(),
                 qPrintable(name + " hides the end of " + figure));
    }
    // Short figures keep the design's size.
    if (figure.size() <= 2) {
        for (const QString &name : labels + boxes)
            QVERIFY2(b.w(name)->font() == designed[name], qPrintable(name));
    }
}

void TestBillScreen::foodListShowsPricesAsTheBill()
{
    // The list and the bill write a price alike, whatever the locale writes.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    Bill b({{"Thali", 12345.75}, {"Banquet", 123456789.75}, {"Tea", 120}, {"Soup", 0.5}});
    QVERIFY(b.open());
    auto *grid = b.w<QTableView>("DataGrid1");
    const QStringList shown{"12345.75", "123456789.75", "120", "0.5"};
    for (int row = 0; row < shown.size(); ++row) {
        const QModelIndex price = grid->model()->index(row, 2);
        // The Price column's delegate must be a QStyledItemDelegate for displayText to be called.
        auto *delegate = qobject_cast<QStyledItemDelegate *>(grid->itemDelegateForIndex(price));
        QVERIFY(delegate);
        // Called with QLocale(), which is now the German default.
        QCOMPARE(delegate->displayText(price.data(), QLocale()), shown[row]);
        b.selectFood(row);
        b.add();
        // The bill label shows the same text as the list for each row added.
        QCOMPARE(b.text(PriceLabelNames[row]), shown[row]);
    }
    // Puts the default locale back to C, so tests that run later format numbers as before.
    QLocale::setDefault(QLocale::c());
}

void TestBillScreen::foodListByKeyboard_data()
{
    QTest::addColumn<int>("linesBefore"); // filled before the list takes the keys
    QTest::newRow("no line yet") << 0;
    QTest::newRow("two lines") << 2;
    // Leaves one line free, so only the first Enter can fill it.
    QTest::newRow("one line left") << ItemLineCount - 1;
}

// From the food list Tab reaches Add before Revert, and Enter on a dish adds it to the next
// line, until every line is filled.
void TestBillScreen::foodListByKeyboard()
{
    QFETCH(int, linesBefore);
    Bill b;
    QVERIFY(b.open());
    BillScreen *s = b.screen();
    // Key focus and Tab need an active window, so the test waits for it before sending keys.
    s->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(s));
    for (int i = 0; i < linesBefore; ++i)
        b.add();
    auto *grid = b.w<ChoiceList>("DataGrid1");

    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), b.topOfStack("Command1"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // With no line used, the Revert on top is disabled and Tab passes it, so that step is checked
    // only when a line exists.
    if (linesBefore > 0)
        QCOMPARE(QApplication::focusWidget(), b.topOfStack("Command9"));

    // Makes row 1 current; Down then moves to row 2, Masala Dosa.
    b.selectFood(1);
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Down); // Masala Dosa
    QTest::keyClick(grid, Qt::Key_Return);
    QCOMPARE(b.text(ItemLabelNames[linesBefore]), QString("Masala Dosa"));
    // The focus stays on the list after Enter, ready for the next dish.
    QCOMPARE(QApplication::focusWidget(), grid); // ready for the next dish
    QTest::keyClick(grid, Qt::Key_Up);
    QTest::keyClick(grid, Qt::Key_Enter);
    // With one line left, Masala Dosa filled it and Dal Makhani has nowhere to go.
    if (linesBefore + 1 < ItemLineCount)
        QCOMPARE(b.text(ItemLabelNames[linesBefore + 1]), QString("Dal Makhani"));
    // Every line filled: Enter adds nothing and says nothing.
    for (int i = 0; i < ItemLineCount; ++i)
        QTest::keyClick(grid, Qt::Key_Return);
    QVERIFY(b.messages().isEmpty());
    for (int i = 0; i < ItemLineCount; ++i)
        QVERIFY(!b.text(ItemLabelNames[i]).isEmpty());
}

void TestBillScreen::keysReachOnlyTheTopOfEachStack()
{
    Bill b;
    QVERIFY(b.open());
    BillScreen *s = b.screen();
    s->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(s));

    // Round the whole screen both ways: a stack button takes the focus only on top.
    for (Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
        b.w("Command2")->setFocus();
        // 60 presses, enough to go round every control that takes the focus. Any Add or Revert
        // found by its text must be the one on top of its stack.
        for (int i = 0; i < 60; ++i) {
            QTest::keyClick(QApplication::focusWidget(), key,
                            key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
            auto *button = qobject_cast<QPushButton *>(QApplication::focusWidget());
            if (button && (button->text() == "Add" || button->text() == "Revert"))
                QCOMPARE(button, b.topOfStack(button->objectName()));
        }
    }

    // Space on the focused Add fills the lines in order; the focus stays on the stack.
    b.topOfStack("Command1")->setFocus();
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QCOMPARE(QApplication::focusWidget(), b.topOfStack("Command1"));
    for (int i = 0; i < ItemLineCount; ++i)
        QCOMPARE(b.text(PriceLabelNames[i]), i < 3 ? QString("120") : QString());
    b.topOfStack("Command9")->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QCOMPARE(b.text(PriceLabelNames[2]), QString());
    QCOMPARE(b.text(PriceLabelNames[1]), QString("120"));

    // Tab leaves the food list, and the row that Add takes stays where it was. Assistive
    // technology hears of a focused cell of the list only while the list has the focus.
    auto *grid = b.w<ChoiceList>("DataGrid1");
    b.selectFood(1);
    grid->setFocus();
    // After the click and the focus, assistive technology hears of row 1 as the focused cell.
    QCOMPARE(focusedCellRow(grid), 1);
    QTest::keyClick(grid, Qt::Key_Down);
    QCOMPARE(focusedCellRow(grid), 2);
    QTest::keyClick(grid, Qt::Key_Tab);
    QVERIFY(QApplication::focusWidget() != grid);
    // Leaving with Tab keeps row 2 as the chosen row, but no cell is reported as focused.
    QCOMPARE(grid->chosenRow(), 2);
    QCOMPARE(focusedCellRow(grid), -1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), grid);
    QCOMPARE(focusedCellRow(grid), 2);
    b.topOfStack("Command1")->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    // Add takes row 2's item, the row last reached by key, not the one clicked.
    QCOMPARE(b.text(ItemLabelNames[2]), grid->model()->index(2, 1).data().toString());
}

void TestBillScreen::lineChangedAfterTaxingIsTaxedAgain_data()
{
    QTest::addColumn<QString>("change"); // after taxing the worked example
    QTest::addColumn<QString>("gross");  // after "Calculate GST" again
    QTest::addColumn<QString>("net");    // with discount 41
    QTest::newRow("line added") << "add"
                                << "337.845"
                                << "313.73725";
    QTest::newRow("line reverted") << "revert"
                                   << "240"
                                   << "211";
    QTest::newRow("quantity typed") << "quantity"
                                    << "411"
                                    << "390.55";
}

// A bill is never stored or printed with totals that do not match its lines: a line changed
// after "Calculate GST" takes the bill back to before it.
void TestBillScreen::lineChangedAfterTaxingIsTaxedAgain()
{
    QFETCH(QString, change);
    QFETCH(QString, gross);
    QFETCH(QString, net);
    Bill b;
    QVERIFY(b.open());
    b.screen()->tick();
    b.taxWorkedExample();
    QCOMPARE(b.text("Label38"), QString("325.5"));
    if (change == "add") {
        b.selectFood(2);
        b.add();
    } else if (change == "revert") {
        b.revert();
    } else {
        b.type("Text2", "2");
    }
    // Any of the three changes clears every amount and total, and Calculate GST is needed again.
    for (int i = 0; i < ItemLineCount; ++i)
        QCOMPARE(b.text(AmountBoxNames[i]), QString("0"));
    for (const char *total : {"Label38", "Label40", "Label41", "Label42"})
        QCOMPARE(b.text(total), QString());
    // The net amount cannot be pressed until the bill is taxed again.
    QVERIFY(b.enabled("Command2") && !b.enabled("Command3"));

    b.press("Command2");
    QCOMPARE(b.text("Label38"), gross);
    b.type("Text7", "41");
    b.press("Command3");
    QCOMPARE(b.text("Label42"), net);
    QCOMPARE(b.bills().last(), row(18, "2026-12-12", net.toDouble()));
    QVERIFY(b.messages().isEmpty());
}

void TestBillScreen::storedBillKeepsItsLines()
{
    Bill b;
    QVERIFY(b.open());
    b.screen()->tick();
    b.taxWorkedExample();
    b.type("Text7", "41");
    b.press("Command3");
    const QStringList settled = screenState(b);
    // Nothing of the stored bill can change any more: no Add, no Revert, no typing.
    QVERIFY(!b.topOfStack("Command1")->isEnabled());
    QVERIFY(!b.topOfStack("Command9")->isEnabled());
    b.type("Text1", "9");
    b.type("Text7", "0");
    QCOMPARE(b.text("Text1"), QString("2"));
    QCOMPARE(b.text("Text7"), QString("41"));
    QCOMPARE(screenState(b), settled);
    QCOMPARE(b.bills().last(), row(18, "2026-12-12", 300.775));
}

void TestBillScreen::printWritesTheBillAsItStands_data()
{
    QTest::addColumn<bool>("settled");
    // Each kind is printed both before and after settling.
    QTest::addColumn<bool>("composition"); // the restaurant charges no tax
    QTest::newRow("before settling") << false << false;
    QTest::newRow("settled") << true << false;
    QTest::newRow("composition, before settling") << false << true;
    QTest::newRow("composition, settled") << true << true;
}

void TestBillScreen::compositionBillShowsNoTaxes_data()
{
    QTest::addColumn<bool>("composition");
    QTest::newRow("regular") << false;
    QTest::newRow("composition") << true;
}

// On screen, a bill under the composition scheme reads as the printed Bill of Supply: no tax
// lines, and the declaration in their place, from opening to settling.
void TestBillScreen::compositionBillShowsNoTaxes()
{
    QFETCH(bool, composition);
    Bill b;
    if (composition) {
        // The scheme is written to the store before opening, so the screen reads it as it opens.
        TaxScheme scheme;
        scheme.kind = TaxScheme::Kind::Composition;
        QString error;
        QVERIFY2(writeTaxScheme(b.f.data.store(), scheme, &error), qPrintable(error));
    }
    QVERIFY(b.open());
    b.screen()->show();
    // Waits until the window is exposed, so that shown reflects the real visibility of each
    // control.
    QVERIFY(QTest::qWaitForWindowExposed(b.screen()));
    // Run on opening, after taxing and after settling: the tax lines and the note never change
    // places at any step.
    const auto check = [&] {
        for (const char *tax : {"Label29", "Label30", "Label40", "Label41", "Line11"})
            QVERIFY2(b.shown(tax) == !composition, tax);
        QCOMPARE(b.shown("supplyNote"), composition);
        if (composition)
            QCOMPARE(b.text("supplyNote"),
                     QString("Bill of Supply\nComposition taxable person, not eligible to collect "
                             "tax on supplies"));
    };
    check();
    b.taxWorkedExample();
    check();
    b.press("Command3");
    check();
    // No discount here. The composition net is the gross 325.5, and the regular one is 325.5 + 2 x
    // 8.1375 = 341.775.
    QCOMPARE(b.text("Label42"), QString(composition ? "325.5" : "341.775"));
}

void TestBillScreen::printWritesTheBillAsItStands()
{
    QFETCH(bool, settled);
    QFETCH(bool, composition);
    // The PDF is read back through an external tool; without it the test is skipped.
    if (!canReadPdf())
        QSKIP("pdftotext is not installed");
    Bill b;
    if (composition) {
        TaxScheme scheme;
        scheme.kind = TaxScheme::Kind::Composition;
        QString error;
        QVERIFY2(writeTaxScheme(b.f.data.store(), scheme, &error), qPrintable(error));
    }
    // Given before opening. The header labels take this machine's settings, as the store holds no
    // header yet.
    b.f.settings.setText("bill/address1", "7 Ghat Street");
    b.f.settings.setText("bill/landline", "0294-2410000");
    QVERIFY(b.open());
    QCOMPARE(b.text("Label2"), QString("7 Ghat Street"));
    QCOMPARE(b.text("Label7"), QString("0294-2410000"));
    b.screen()->tick();
    // Index 1 is table 2, which the print shows as its table number.
    b.w<QComboBox>("DataCombo2")->setCurrentIndex(1);
    b.taxWorkedExample();
    b.type("Text7", "41");
    if (settled)
        b.press("Command3");
    const QList<QVariantList> stored = b.bills();
    const QStringList state = screenState(b);

    QTemporaryDir dir;
    const QString pdf = dir.filePath("bill.pdf");
    // The fake dialog accepts, and the callback points the printer at a PDF file in the temporary
    // directory.
    b.f.dialogs.answerPrinter(true, [pdf](QPrinter *p) {
        p->setOutputFormat(QPrinter::PdfFormat);
        p->setOutputFileName(pdf);
    });
    b.press("Command17");
    // No unused answer is left, so the print really asked for the printer dialog.
    QCOMPARE(b.f.dialogs.unusedAnswers(), 0);
    QVERIFY(b.messages().isEmpty());
    QCOMPARE(screenState(b), state);
    // Printing changes neither the screen nor the store.
    QCOMPARE(b.bills(), stored);

    const QStringList pages = pdfPages(pdf);
    QVERIFY(!pages.isEmpty());
    // Pages are joined with form feeds, so one contains() searches the whole document.
    const QString text = pages.join('\f');
    for (const char *expected :
         {"Hotel Velmora", "7 Ghat Street", "Udaipur, Rajasthan 313001, India", "9876543210",
          "0294-2410000", "Bill No:- 18", "Table No:- 2", "Date:- 12/12/2026", "Paneer Tikka",
          "Dal Makhani", "120", "240", "85.5", "325.5", "41"})
        QVERIFY2(text.contains(expected),
                 qPrintable(QString(expected) + " is missing from:\n" + text));
    // Masala Dosa is on the menu but on no line, and the print holds only the billed lines.
    QVERIFY(!text.contains("Masala Dosa"));
    // Under the composition scheme no tax is charged: the bill is a bill of supply.
    QCOMPARE(text.contains("8.1375"), !composition);
    QCOMPARE(text.contains("Composition taxable person, not eligible to collect tax on supplies"),
             composition);
    QCOMPARE(text.contains("Bill of Supply"), composition && settled);
    // The net appears only on a settled print: 325.5 - 41 = 284.5 under composition, 300.775
    // otherwise.
    QCOMPARE(text.contains(composition ? "284.5" : "300.775"), settled);
    QCOMPARE(text.contains("Thank You Visit Again"), settled);
    // Before it is settled the bill is only a provisional one, not an invoice.
    QCOMPARE(text.contains("Provisional bill - not a tax invoice"), !settled);
}

void TestBillScreen::cancelledPrintChangesNothing()
{
    Bill b;
    QVERIFY(b.open());
    b.taxWorkedExample();
    const QStringList state = screenState(b);
    // false cancels the dialog. Only that dialog appears, and nothing else happens.
    b.f.dialogs.answerPrinter(false);
    b.press("Command17");
    QCOMPARE(b.f.dialogs.shown().size(), 1);
    QCOMPARE(b.f.dialogs.shown().first().kind, ShownBox::Printer);
    QCOMPARE(screenState(b), state);
    QCOMPARE(b.bills().size(), 2);
}

void TestBillScreen::billScreenShowsTheStoresHeader()
{
    // A store without a header takes this machine's own values the first time...
    FlowFixture first;
    first.settings.setText("bill/address1", "4 Fateh Sagar Road");
    first.settings.setText("bill/mobile", "9123456780");
    QVERIFY(first.flow->show(ScreenId::Form4));
    QCOMPARE(first.find<QLabel>(ScreenId::Form4, "Label2")->text(), QString("4 Fateh Sagar Road"));
    QCOMPARE(first.find<QLabel>(ScreenId::Form4, "Label5")->text(), QString("9123456780"));
    RestaurantHeader stored;
    QString error;
    // Reading the store's header back shows that the first opening wrote the machine's values into
    // it.
    QVERIFY2(readRestaurantHeader(first.data.store(), defaultRestaurantHeader(), &stored, &error),
             qPrintable(error));
    QCOMPARE(stored.address, QString("4 Fateh Sagar Road"));

    // ...and once the store has one, every terminal shows it, whatever its own settings say.
    FlowFixture other;
    other.settings.setText("bill/address1", "somewhere else");
    RestaurantHeader header = defaultRestaurantHeader();
    header.name = "Velmora Lakeside";
    header.city = "Udaipur 313001";
    header.landline = "0294-123456";
    header.gstin = "08ABCDE1234F1Z0";
    // The header is written to the store before the screen opens, so the screen reads it as it
    // opens.
    QVERIFY2(writeRestaurantHeader(other.data.store(), header, &error), qPrintable(error));
    QVERIFY(other.flow->show(ScreenId::Form4));
    QCOMPARE(other.find<QLabel>(ScreenId::Form4, "Label1")->text(), QString("Velmora Lakeside"));
    // Label2 shows the address of the default header written above, not this machine's own
    // setting.
    QCOMPARE(other.find<QLabel>(ScreenId::Form4, "Label2")->text(), QString("12 Lake Road"));
    QCOMPARE(other.find<QLabel>(ScreenId::Form4, "Label3")->text(), QString("Udaipur 313001"));
    QCOMPARE(other.find<QLabel>(ScreenId::Form4, "Label7")->text(), QString("0294-123456"));
}

void TestBillScreen::settledBillIsStoredWithItsDetails_data()
{
    QTest::addColumn<QString>("discountMode");
    QTest::addColumn<QString>("rounding");
    QTest::addColumn<QString>("taxes"); // as shown and stored once settled
    QTest::addColumn<QString>("net");
    QTest::addColumn<QString>("taxable"); // the taxable value the bill prints, if not the gross
    // Discount after tax with exact figures: the taxes are on the gross, the net is 300.775, and
    // no taxable value is printed because it equals the gross.
    QTest::newRow("the store's default") << "after-tax"
                                         << "exact"
                                         << "8.1375"
                                         << "300.775"
                                         << "";
    // Discount before tax: 325.5 - 41 = 284.5 is taxed. 2.5% is 7.1125, rounded to paise 7.11, and
    // 284.5 + 2 x 7.11 = 298.72.
    QTest::newRow("discount before tax, paise") << "before-tax"
                                                << "paise"
                                                << "7.11"
                                                << "298.72"
                                                << "284.5";
}

// The worked example settled by an operator signed in, at table 2: the bill's row, its totals as
// the screen shows them, its lines, table, operator and scheme, stored together.
void TestBillScreen::settledBillIsStoredWithItsDetails()
{
    QFETCH(QString, discountMode);
    QFETCH(QString, rounding);
    QFETCH(QString, taxes);
    QFETCH(QString, net);
    QFETCH(QString, taxable);
    Bill b;
    TaxScheme scheme;
    // Dereferenced without a check, so the data rows must use names these functions know.
    scheme.discount = *discountFromName(discountMode);
    scheme.round = *roundingFromName(rounding);
    QString error;
    QVERIFY2(writeTaxScheme(b.f.data.store(), scheme, &error), qPrintable(error));
    // Set on the flow's context before opening; the name is stored with the bill.
    b.f.flow->context().signedInUser = "asha";
    QVERIFY(b.open());
    // The screen reads the scheme written above as it opens.
    QVERIFY(b.screen()->taxScheme() == scheme);
    b.screen()->tick();
    b.w<QComboBox>("DataCombo2")->setCurrentIndex(1);
    b.taxWorkedExample();
    b.type("Text7", "41");
    QVERIFY(!b.screen()->isSettled());
    // The taxable value is empty until the bill is settled.
    QCOMPARE(b.screen()->billDocument().taxable, QString());
    b.press("Command3");
    QVERIFY2(b.messages().isEmpty(), qPrintable(b.messages().join('\n')));
    QVERIFY(b.screen()->isSettled());
    QCOMPARE((QStringList{b.text("Label40"), b.text("Label41"), b.text("Label42")}),
             (QStringList{taxes, taxes, net}));
    QCOMPARE(b.screen()->billDocument().taxable, taxable);

    // Read back by number 18, the reserved row that settling filled in.
    const std::optional<BillRecord> bill = readBill(b.f.data.store(), 18, &error);
    QVERIFY2(bill && bill->hasDetails, qPrintable(error));
    // The stored figures are text, equal to what the screen shows. The discount is 41, the table
    // is 2 and the scheme is regular.
    QCOMPARE((QStringList{bill->amount, bill->gross, bill->cgst, bill->sgst, bill->discount,
                          bill->net, bill->tableNo, bill->userName, bill->scheme,
                          bill->discountMode, bill->rounding}),
             (QStringList{b.text("Label42"), "325.5", taxes, taxes, "41", net, "2", "asha",
                          "regular", discountMode, rounding}));
    // The settling time is stored in UTC from the fixture's clock.
    QCOMPARE(bill->settledAt, b.f.clock.now().toUTC());
    QStringList lines;
    for (const BillLineRecord &line : bill->lines)
        lines << QString("%1 %2 %3 %4 %5")
                     .arg(line.lineNo)
                     .arg(line.item, line.quantity, line.price, line.amount);
    // The lines are stored in order with number, item, quantity, price and amount, and only the
    // two lines used.
    QCOMPARE(lines, (QStringList{"1 Paneer Tikka 2 120 240", "2 Dal Makhani 1 85.5 85.5"}));
}

void TestBillScreen::aClockBehindTheStoreIsToldOnce_data()
{
    QTest::addColumn<QString>("settledAt"); // of the last stored bill's details; empty: none
    QTest::addColumn<QString>("dated");     // the last stored bill's date
    QTest::addColumn<bool>("told");
    // The clock stands at 12/12/2026 12:00 (local time).
    const QDateTime noon(QDate(2026, 12, 12), QTime(12, 0));
    // Gives the UTC ISO time that many minutes from noon, as BillDetails stores it.
    auto at = [&](int minutes) {
        return noon.addSecs(minutes * 60).toUTC().toString(Qt::ISODateWithMs);
    };
    // An hour ahead is told, while three minutes ahead or earlier is not, so a small lead passes.
    // With no details, a date alone on the next day is told.
    QTest::newRow("settled an hour later") << at(60) << "2026-12-12" << true;
    QTest::newRow("settled a few minutes later") << at(3) << "2026-12-12" << false;
    QTest::newRow("settled earlier") << at(-60) << "2026-12-12" << false;
    QTest::newRow("dated the next day") << QString() << "2026-12-13" << true;
    QTest::newRow("dated earlier") << QString() << "2026-12-01" << false;
}

// A bill settled by a clock ahead of this one (another terminal's, or this one's before it was
// set back) is told once a run, and the bill is still made.
void TestBillScreen::aClockBehindTheStoreIsToldOnce()
{
    QFETCH(QString, settledAt);
    QFETCH(QString, dated);
    QFETCH(bool, told);
    // No seeded bills. Row 17 takes the row's date, and it gets BillDetails only when settledAt is
    // given.
    Bill b(kMenu, {});
    b.f.data.exec(Database::BillS, "INSERT INTO Billl (Bno, bdate, amt) VALUES (17, ?, 10)",
                  {dated});
    if (!settledAt.isEmpty())
        b.f.data.exec(Database::BillS, "INSERT INTO BillDetails (Bno, SettledAt) VALUES (17, ?)",
                      {settledAt});
    // Opened twice. The second opening, bill 19, adds no message, so the count stays at 1 or 0.
    for (int opening = 0; opening < 2; ++opening) {
        QVERIFY(b.open());
        QCOMPARE(b.text("Label48"), QString::number(18 + opening));
        QCOMPARE(b.f.dialogs.messages().size(), told ? 1 : 0);
        // Closing unsettled keeps 18 reserved, so the second opening is 19.
        QVERIFY(b.f.flow->close(S::Form4)); // the bill left unsettled keeps its number
        FlowFixture::settle();
    }
    if (told) {
        const QString text = b.f.dialogs.messages().first().text;
        QVERIFY2(text.startsWith("This PC's clock says 12/12/2026 12:00, but"), qPrintable(text));
        QVERIFY2(text.contains("the bill can still be made"), qPrintable(text));
        QCOMPARE(b.f.dialogs.messages().first().icon, MessageIcon::Information);
    }
}

// Builds the QApplication that the widgets need and runs every slot with its data rows.
QTEST_MAIN(TestBillScreen)
#include "tst_billscreen.moc"
