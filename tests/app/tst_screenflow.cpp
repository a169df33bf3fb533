// The screen flow: every row of the transition table, the splash, and the bill screen's window
// of its own. Screens are stand-ins here, so that only the flow is under test.

#include "app/screenflow.h"
#include "app/splash.h"
#include "app/startpage.h"
#include "app/transitiontable.h"
#include "fixtures.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace kovrano;
using namespace kovrano::test;

namespace {

// A stand-in screen with a text box (to see whether it was opened afresh) that can refuse to
// close, as a screen does when its store refuses what was typed.
class StubScreen : public Screen
{
public:
    // Adds one text box named typed, so a test can type into a screen and later see whether the
    // flow kept that same object or built a new, empty one.
    StubScreen(ScreenId id, ScreenContext &c) : Screen(id, c)
    {
        auto *box = new QLineEdit(this);
        box->setObjectName("typed");
    }
    // Returning false is the refusal the flow sees when it tries to close a screen.
    bool prepareClose() override { return !refuseClose; }
    // Fails only for the bill screen, Form4, and only while refuseLoad is set.
    bool load() override { return !(refuseLoad && screenId() == ScreenId::Form4); }
    // Counts the refreshes a report window gets when it is chosen again.
    void refreshData() override { ++refreshes; }
    // The flags are static, so every stub shares them. init() clears them before each test
    // function so that a refusal does not carry over.
    static inline bool refuseClose = false;
    static inline bool refuseLoad = false; // the bill screen's store refuses its opening
    int refreshes = 0;
};

// Form2 gets the real Splash because the tests drive its ticks and its last tick ends the splash
// row. Every other screen is a stub.
Screen *stubFactory(ScreenId id, ScreenContext &c)
{
    if (id == ScreenId::Form2)
        return new Splash(c);
    return new StubScreen(id, c);
}

using Rows = QList<Transition>;
using Ids = QList<ScreenId>;
using S = ScreenId;
using T = Transition;

// toLogin runs from an empty flow to the login screen through Start, the splash and Sign Up,
// ending with Form1 in front. toMenu adds a login and ends on the main menu.
const Rows toLogin{T::ApplicationStarted, T::StartPressed, T::SplashFinished, T::SignUpPressed};
const Rows toMenu = toLogin + Rows{T::LoginSucceeded};

} // namespace

// Declared so that Transition and ScreenId can be QTest data columns.
Q_DECLARE_METATYPE(kovrano::Transition)
Q_DECLARE_METATYPE(kovrano::ScreenId)

class TestScreenFlow : public QObject
{
    Q_OBJECT
private slots:
    void init() { StubScreen::refuseClose = StubScreen::refuseLoad = false; }
    void everyRow_data();
    void everyRow();
    void everyColumnOfTheTable_data();
    void everyColumnOfTheTable();
    void tableHasEveryRowOnce();
    void triggersNameRealControls();
    void splashRunsTwentyOneTicks();
    void cancelThenStartReplaysTheSplash();
    void signUpBringsTheStartupLoginBackUnchanged();
    void billScreenOutlivesTheStartPage();
    void sameReportTwiceRefreshesOneWindow();
    void closingTheStartPageEndsTheProgram();
    void aReportClosedByItsCloseBoxComesBack();
    void theProgramEndsWhenTheLastWindowCloses_data();
    void theProgramEndsWhenTheLastWindowCloses();
    void aBillThatCannotOpenAfterClearLeavesTheMainMenu();
    void aScreenThatCannotCloseStopsTheRow();
    void startPageOpensMaximisedWithItsPanel();
};

// For each row of the transition table, the data gives the rows fired first to reach the screen it
// starts on and the target handed to fire (which report, for ReportChosen). It also gives the
// expected front screen, the open screens in order and the start panel state.
void TestScreenFlow::everyRow_data()
{
    QTest::addColumn<Rows>("before");
    QTest::addColumn<Transition>("row");
    QTest::addColumn<ScreenId>("target");
    QTest::addColumn<ScreenId>("front");
    QTest::addColumn<Ids>("open");
    QTest::addColumn<bool>("panel");

    // T1 opens the login screen behind the start panel, so Form1 is open while the start page is
    // in front.
    QTest::newRow("T1 start") << Rows{} << T::ApplicationStarted << S::None << S::MDIForm1
                              << Ids{S::MDIForm1, S::Form1} << true;
    // The login screen stays open under the splash until Sign Up brings it back in T4.
    QTest::newRow("T2 Start pressed") << Rows{T::ApplicationStarted} << T::StartPressed << S::None
                                      << S::Form2 << Ids{S::MDIForm1, S::Form1, S::Form2} << false;
    QTest::newRow("T3 splash ends")
        << Rows{T::ApplicationStarted, T::StartPressed} << T::SplashFinished << S::None << S::Form6
        << Ids{S::MDIForm1, S::Form1, S::Form6} << false;
    QTest::newRow("T4 Sign Up") << Rows{T::ApplicationStarted, T::StartPressed, T::SplashFinished}
                                << T::SignUpPressed << S::None << S::Form1
                                << Ids{S::MDIForm1, S::Form1} << false;
    QTest::newRow("T5 login ok") << toLogin << T::LoginSucceeded << S::None << S::Form5
                                 << Ids{S::MDIForm1, S::Form5} << false;
    QTest::newRow("T6 login failed")
        << toLogin << T::LoginFailed << S::None << S::Form1 << Ids{S::MDIForm1, S::Form1} << false;
    QTest::newRow("T7 Create Account") << toLogin << T::CreateAccountPressed << S::None << S::Form6
                                       << Ids{S::MDIForm1, S::Form6} << false;
    // Cancel closes the login screen and turns the panel back on, leaving only the start page
    // open.
    QTest::newRow("T8 Cancel") << toLogin << T::LoginCancelled << S::None << S::MDIForm1
                               << Ids{S::MDIForm1} << true;
    QTest::newRow("T9 employees") << toMenu << T::EmployeesChosen << S::None << S::Form3
                                  << Ids{S::MDIForm1, S::Form3} << false;
    QTest::newRow("T10 food") << toMenu << T::FoodItemsChosen << S::None << S::Form7
                              << Ids{S::MDIForm1, S::Form7} << false;
    QTest::newRow("T11 customers") << toMenu << T::CustomersChosen << S::None << S::Form8
                                   << Ids{S::MDIForm1, S::Form8} << false;
    QTest::newRow("T12 bill") << toMenu << T::BillChosen << S::None << S::Form4
                              << Ids{S::MDIForm1, S::Form4} << false;
    QTest::newRow("T13 menu Exit") << toMenu << T::MainMenuExited << S::None << S::Form1
                                   << Ids{S::MDIForm1, S::Form1} << false;
    QTest::newRow("T14 reports") << toMenu << T::ReportsPasswordAccepted << S::None << S::Form9
                                 << Ids{S::MDIForm1, S::Form9} << false;
    QTest::newRow("T15 refused") << toMenu << T::ReportsPasswordRefused << S::None << S::Form5
                                 << Ids{S::MDIForm1, S::Form5} << false;
    QTest::newRow("T16 employees Exit")
        << toMenu + Rows{T::EmployeesChosen} << T::EmployeesExited << S::None << S::Form5
        << Ids{S::MDIForm1, S::Form5} << false;
    QTest::newRow("T17 food Exit") << toMenu + Rows{T::FoodItemsChosen} << T::FoodItemsExited
                                   << S::None << S::Form5 << Ids{S::MDIForm1, S::Form5} << false;
    QTest::newRow("T18 customers Exit")
        << toMenu + Rows{T::CustomersChosen} << T::CustomersExited << S::None << S::Form5
        << Ids{S::MDIForm1, S::Form5} << false;
    QTest::newRow("T19 bill Exit") << toMenu + Rows{T::BillChosen} << T::BillExited << S::None
                                   << S::Form5 << Ids{S::MDIForm1, S::Form5} << false;
    // Clear closes the bill screen and opens it again, so Form4 is still the only screen open
    // besides the start page.
    QTest::newRow("T20 bill Clear") << toMenu + Rows{T::BillChosen} << T::BillCleared << S::None
                                    << S::Form4 << Ids{S::MDIForm1, S::Form4} << false;
    QTest::newRow("T21 employees report")
        << toMenu + Rows{T::ReportsPasswordAccepted} << T::ReportChosen << S::DataReport1
        << S::DataReport1 << Ids{S::MDIForm1, S::Form9, S::DataReport1} << false;
    QTest::newRow("T21 today's total")
        << toMenu + Rows{T::ReportsPasswordAccepted} << T::ReportChosen << S::DataReport5
        << S::DataReport5 << Ids{S::MDIForm1, S::Form9, S::DataReport5} << false;
    QTest::newRow("T22 reports Exit")
        << toMenu + Rows{T::ReportsPasswordAccepted} << T::ReportsMenuExited << S::None << S::Form5
        << Ids{S::MDIForm1, S::Form5} << false;
    // Closing the start page from the main menu leaves nothing open and nothing in front.
    QTest::newRow("T23 start page closed")
        << toMenu << T::StartPageClosed << S::None << S::None << Ids{} << false;
}

void TestScreenFlow::everyRow()
{
    QFETCH(Rows, before);
    QFETCH(Transition, row);
    QFETCH(ScreenId, target);
    QFETCH(ScreenId, front);
    QFETCH(Ids, open);
    QFETCH(bool, panel);

    FlowFixture f;
    f.flow->setFactory(stubFactory);
    for (Transition t : before)
        f.flow->fire(t, S::DataReport1);
    // The row leaves the screen the table says it is on, for the screen it names in front.
    const TransitionRow &r = transitionRow(row);
    // The table's on column is checked against the real front screen before firing, except for
    // rows that start on no screen or on the start page.
    if (r.on != S::None && r.on != S::MDIForm1)
        QCOMPARE(f.flow->front(), r.on);
    f.flow->fire(row, target);
    FlowFixture::settle();
    QCOMPARE(f.flow->openScreens(), open);
    QCOMPARE(f.flow->front(), front);
    // The table's front column is compared only when it names a screen. T21 leaves it empty
    // because the report in front depends on the target, and T23 leaves it empty because nothing
    // stays in front.
    if (r.front != S::None)
        QCOMPARE(r.front, front);
    QCOMPARE(f.flow->startPanelVisible(), panel);
}

namespace {
// Writes a row's steps in the wording of the effects column below, joined by "; " in step order.
// For example, T3 gives "close Form2; show Form6", so a swapped pair of steps fails the
// comparison.
QString describe(const QList<Step> &steps)
{
    QStringList out;
    for (const Step &step : steps) {
        switch (step.effect) {
        case Effect::Show:
            out << "show " + screenName(step.screen);
            break;
        case Effect::Close:
            out << "close " + screenName(step.screen);
            break;
        case Effect::StartPanelOn:
            out << "panel on";
            break;
        case Effect::RefreshShowTarget:
            out << "refresh and show target";
            break;
        case Effect::CloseTarget:
            out << "close target";
            break;
        case Effect::CloseStartPage:
            out << "close start page";
            break;
        }
    }
    return out.join("; ");
}
} // namespace

// Has one row per transition, named T1 to T23 as in the flow's table, plus a row for the report
// window's own close box. Each gives the screen it starts on, the trigger text, the effects and
// the front screen.
void TestScreenFlow::everyColumnOfTheTable_data()
{
    QTest::addColumn<Transition>("row");
    QTest::addColumn<ScreenId>("on");
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<QString>("effects");
    QTest::addColumn<ScreenId>("front");

    auto row = [](const char *number, T t, S on, const char *trigger, const char *effects,
                  S front) {
        QTest::newRow(number) << t << on << QString(trigger) << QString(effects) << front;
    };
    row("T1", T::ApplicationStarted, S::None, "application start", "show Form1", S::MDIForm1);
    row("T2", T::StartPressed, S::MDIForm1, "Command1 \"Start \"", "show Form2", S::Form2);
    row("T3", T::SplashFinished, S::Form2, "Timer1 reaches the bar's maximum",
        "close Form2; show Form6", S::Form6);
    row("T4", T::SignUpPressed, S::Form6, "Command3 \"Sign Up\"", "close Form6; show Form1",
        S::Form1);
    row("T5", T::LoginSucceeded, S::Form1, "Login, an account matches", "close Form1; show Form5",
        S::Form5);
    // An empty effects text means the row has no steps, so a failed login or a refused password
    // leaves the screen as it is.
    row("T6", T::LoginFailed, S::Form1, "Login, no account matches", "", S::Form1);
    // T7, T9 to T14 and T16 to T18 show the new screen before closing the old one, while T3 to T5,
    // T8, T19, T20 and T22 close first. This order is part of what is compared.
    row("T7", T::CreateAccountPressed, S::Form1, "Command1 \"Create Account\"",
        "show Form6; close Form1", S::Form6);
    row("T8", T::LoginCancelled, S::Form1, "Cancel", "close Form1; show MDIForm1; panel on",
        S::MDIForm1);
    row("T9", T::EmployeesChosen, S::Form5, "Command1 employee details", "show Form3; close Form5",
        S::Form3);
    row("T10", T::FoodItemsChosen, S::Form5, "Command2 food item details",
        "show Form7; close Form5", S::Form7);
    row("T11", T::CustomersChosen, S::Form5, "Command3 customer details", "show Form8; close Form5",
        S::Form8);
    row("T12", T::BillChosen, S::Form5, "Command4 generating bill", "show Form4; close Form5",
        S::Form4);
    row("T13", T::MainMenuExited, S::Form5, "Command5 \"Exit\"", "show Form1; close Form5",
        S::Form1);
    row("T14", T::ReportsPasswordAccepted, S::Form5, "Command6, password accepted",
        "show Form9; close Form5", S::Form9);
    row("T15", T::ReportsPasswordRefused, S::Form5, "Command6, password refused", "", S::Form5);
    row("T16", T::EmployeesExited, S::Form3, "Command4 \"Exit\"", "show Form5; close Form3",
        S::Form5);
    row("T17", T::FoodItemsExited, S::Form7, "Command4 \"Exit\"", "show Form5; close Form7",
        S::Form5);
    row("T18", T::CustomersExited, S::Form8, "Command4 \"Exit\"", "show Form5; close Form8",
        S::Form5);
    row("T19", T::BillExited, S::Form4, "Command16 \"Exit\"", "close Form4; show Form5", S::Form5);
    row("T20", T::BillCleared, S::Form4, "Command15 \"Clear\"", "close Form4; show Form4",
        S::Form4);
    // T21 names no front screen because the report brought forward is the target passed to fire.
    row("T21", T::ReportChosen, S::Form9, "a report button", "refresh and show target", S::None);
    row("T22", T::ReportsMenuExited, S::Form9, "Command5 \"Exit\"", "close Form9; show Form5",
        S::Form5);
    row("T23", T::StartPageClosed, S::MDIForm1, "the start page window is closed",
        "close start page", S::None);
    row("report closed", T::ReportWindowClosed, S::None, "a report window's own close box",
        "close target", S::None);
}

void TestScreenFlow::everyColumnOfTheTable()
{
    QFETCH(Transition, row);
    QFETCH(ScreenId, on);
    QFETCH(QString, trigger);
    QFETCH(QString, effects);
    QFETCH(ScreenId, front);

    const TransitionRow &r = transitionRow(row);
    QCOMPARE(r.row, row);
    QCOMPARE(r.on, on);
    QCOMPARE(QString(r.trigger), trigger);
    QCOMPARE(describe(r.steps), effects);
    QCOMPARE(r.front, front);
}

// The table has one entry per Transition value, each at the index of its own value. A row added to
// the enum without a table entry, or placed out of order, fails here. This presumes
// ReportWindowClosed is the last value and that the values run up from 0 without gaps.
void TestScreenFlow::tableHasEveryRowOnce()
{
    const auto &table = transitionTable();
    QCOMPARE(table.size(), int(T::ReportWindowClosed) + 1);
    for (int i = 0; i < table.size(); ++i)
        QCOMPARE(int(table[i].row), i);
}

// A trigger that names a control names one that the screen it is on really has, with the
// caption it quotes.
void TestScreenFlow::triggersNameRealControls()
{
    FlowFixture f;
    f.flow->start();
    for (const TransitionRow &r : transitionTable()) {
        // Matches a trigger that starts with a control name (Command and digits, Login or Cancel)
        // and captures any quoted caption after it. 'Command1 "Start "' gives Command1 and "Start
        // ", 'Command6, password accepted' gives only Command6, and triggers such as 'a report
        // button' are skipped.
        const QRegularExpression named(R"re(^(Command\d+|Login|Cancel)\b(?:[^"]*"([^"]*)")?)re");
        const QRegularExpressionMatch m = named.match(QString(r.trigger));
        if (!m.hasMatch())
            continue;
        std::unique_ptr<QWidget> owned;
        // Rows on the start page are checked against its start panel. For every other row, a real
        // screen of that kind is built from the flow's context and deleted at the end of the
        // iteration.
        QWidget *screen = f.flow->startPage()->startPanel();
        if (r.on != S::MDIForm1) {
            owned.reset(createApplicationScreen(r.on, f.flow->context()));
            screen = owned.get();
        }
        QVERIFY2(screen, r.trigger);
        auto *button = screen->findChild<QAbstractButton *>(m.captured(1));
        QVERIFY2(button, r.trigger);
        if (!m.captured(2).isEmpty())
            QCOMPARE(button->text(), m.captured(2));
    }
}

// Drives the real splash by calling tick() directly instead of waiting on its 250 ms timer. The
// label rises 5% a tick, so tick 20 shows 100%. Only the 21st tick reaches the bar's maximum of
// 105, stops the timer and ends the splash, closing Form2 and bringing Form6 forward.
void TestScreenFlow::splashRunsTwentyOneTicks()
{
    FlowFixture f;
    f.flow->setFactory(stubFactory);
    f.flow->start();
    f.flow->fire(T::StartPressed);
    auto *splash = qobject_cast<Splash *>(f.flow->screen(S::Form2));
    QVERIFY(splash);
    QVERIFY(splash->timer()->isActive());
    QCOMPARE(splash->timer()->interval(), 250);
    QPointer<QLabel> label1 = splash->findChild<QLabel *>("Label1");
    QPointer<QLabel> label2 = splash->findChild<QLabel *>("Label2");
    auto *bar = splash->findChild<QProgressBar *>("ProgressBar1");
    QCOMPARE(label1->text(), QString());
    QCOMPARE(label2->text(), QString());
    QCOMPARE(bar->value(), 0);
    QCOMPARE(bar->maximum(), 105);
    splash->tick();
    QCOMPARE(label1->text(), QString("Loding Please Wait...."));
    QCOMPARE(label2->text(), QString("5%"));
    for (int i = 2; i <= 20; ++i)
        splash->tick();
    QCOMPARE(label2->text(), QString("100%"));
    QVERIFY(f.flow->isOpen(S::Form2));
    splash->tick(); // the 21st
    QCOMPARE(label2->text(), QString("105%"));
    QVERIFY(!splash->timer()->isActive());
    QVERIFY(!f.flow->isOpen(S::Form2));
    QCOMPARE(f.flow->front(), S::Form6);
}

// After Cancel, the panel's Start button replays the splash from zero. When the splash ends, the
// login screen is not open, because Cancel closed it and the Start and splash rows do not open it.
void TestScreenFlow::cancelThenStartReplaysTheSplash()
{
    FlowFixture f;
    f.flow->setFactory(stubFactory);
    for (Transition t : toLogin)
        f.flow->fire(t);
    f.flow->fire(T::LoginCancelled); // Cancel
    QVERIFY(f.flow->startPanelVisible());
    auto *start = f.flow->startPage()->startPanel()->findChild<QPushButton *>("Command1");
    QCOMPARE(start->text(), QString("Start "));
    QTest::mouseClick(start, Qt::LeftButton);
    auto *splash = qobject_cast<Splash *>(f.flow->screen(S::Form2));
    QVERIFY(splash);
    QCOMPARE(splash->findChild<QProgressBar *>("ProgressBar1")->value(), 0);
    QCOMPARE(splash->findChild<QLabel *>("Label2")->text(), QString());
    for (int i = 0; i < 21; ++i)
        splash->tick();
    QCOMPARE(f.flow->front(), S::Form6);
    QVERIFY(!f.flow->isOpen(S::Form1)); // opened afresh only when next shown
}

// The login screen opened by start() survives T2 to T4 as the same object and keeps its text. T5
// then closes it, so T13 shows a new one with an empty box.
void TestScreenFlow::signUpBringsTheStartupLoginBackUnchanged()
{
    FlowFixture f;
    f.flow->setFactory(stubFactory);
    f.flow->start();
    QWidget *login = f.flow->screen(S::Form1);
    // Whatever the screen holds (nothing can be typed on it while the panel covers it).
    login->findChild<QLineEdit *>("typed")->setText("asha");
    f.flow->fire(T::StartPressed);
    f.flow->fire(T::SplashFinished);
    f.flow->fire(T::SignUpPressed);
    QCOMPARE(f.flow->screen(S::Form1), login);
    QCOMPARE(login->findChild<QLineEdit *>("typed")->text(), QString("asha"));
    // Shown again later, it is opened afresh with empty boxes.
    f.flow->fire(T::LoginSucceeded);
    f.flow->fire(T::MainMenuExited);
    QCOMPARE(f.flow->screen(S::Form1)->findChild<QLineEdit *>("typed")->text(), QString());
}

// The bill screen is a window of its own, and the workspace behind it is empty because T12 closed
// the menu. Closing the start page emits no allClosed while the bill is open. The bill's Exit then
// reopens the start page in front, with its panel showing and Form5 open behind it.
void TestScreenFlow::billScreenOutlivesTheStartPage()
{
    FlowFixture f;
    f.flow->setFactory(stubFactory);
    QSignalSpy ended(f.flow.get(), &ScreenFlow::allClosed);
    for (Transition t : toMenu)
        f.flow->fire(t);
    f.flow->fire(T::BillChosen);
    QWidget *bill = f.flow->screen(S::Form4);
    QVERIFY(bill->isWindow());
    QVERIFY(f.flow->startPage()->workspace()->subWindowList().isEmpty()); // empty workspace behind
    f.flow->startPage()->close(); // the operator closes the start page
    FlowFixture::settle();
    QVERIFY(!f.flow->isOpen(S::MDIForm1));
    QVERIFY(f.flow->isOpen(S::Form4));
    QCOMPARE(ended.count(), 0);
    f.flow->fire(T::BillExited); // the bill screen's Exit
    FlowFixture::settle();
    QCOMPARE(ended.count(), 0);
    QVERIFY(f.flow->isOpen(S::MDIForm1));
    QVERIFY(f.flow->startPanelVisible());
    QVERIFY(f.flow->isOpen(S::Form5));
    QCOMPARE(f.flow->front(), S::MDIForm1);
}

// Choosing the same report again refreshes the one window instead of building another, so
// refreshes is 1 after the second choice. Report windows are top-level and stay open when T22
// leaves the reports menu.
void TestScreenFlow::sameReportTwiceRefreshesOneWindow()
{
    FlowFixture f;
    f.flow->setFactory(stubFactory);
    for (Transition t : toMenu + Rows{T::ReportsPasswordAccepted})
        f.flow->fire(t);
    f.flow->fire(T::ReportChosen, S::DataReport4);
    auto *report = static_cast<StubScreen *>(f.flow->screen(S::DataReport4));
    f.flow->fire(T::ReportChosen, S::DataReport4);
    QCOMPARE(f.flow->screen(S::DataReport4), report);
    QCOMPARE(report->refreshes, 1);
    QVERIFY(report->isWindow());
    f.flow->fire(T::ReportsMenuExited); // report windows stay open when the reports menu is left
    QVERIFY(f.flow->isOpen(S::DataReport4));
}

void TestScreenFlow::closingTheStartPageEndsTheProgram()
{
    FlowFixture f;
    f.flow->setFactory(stubFactory);
    // The spy counts allClosed. With only the start page and the login screen open, closing the
    // start page emits it once.
    QSignalSpy ended(f.flow.get(), &ScreenFlow::allClosed);
    f.flow->start();
    f.flow->startPage()->close();
    QCOMPARE(ended.count(), 1);
}

// When a report is closed from its own window, the flow forgets it and the reports menu comes back
// to the front. Choosing the report once more builds and shows a new visible window.
void TestScreenFlow::aReportClosedByItsCloseBoxComesBack()
{
    FlowFixture f;
    f.flow->setFactory(stubFactory);
    for (Transition t : toMenu + Rows{T::ReportsPasswordAccepted})
        f.flow->fire(t);
    f.flow->fire(T::ReportChosen, S::DataReport2);
    QVERIFY(f.flow->screen(S::DataReport2)->close()); // as the window's own close box does
    FlowFixture::settle();
    QVERIFY(!f.flow->isOpen(S::DataReport2));
    QCOMPARE(f.flow->front(), S::Form9);

    f.flow->fire(T::ReportChosen, S::DataReport2);
    QWidget *again = f.flow->screen(S::DataReport2);
    QVERIFY(again);
    QVERIFY(again->isVisible());
    QCOMPARE(f.flow->front(), S::DataReport2);
}

void TestScreenFlow::theProgramEndsWhenTheLastWindowCloses_data()
{
    QTest::addColumn<bool>("startPageFirst");
    QTest::newRow("start page, then the report") << true;
    QTest::newRow("the report, then the start page") << false;
}

// Whichever of the start page and a report window closes first, allClosed is emitted only after
// the second closes, and then no screen is listed as open.
void TestScreenFlow::theProgramEndsWhenTheLastWindowCloses()
{
    QFETCH(bool, startPageFirst);

    FlowFixture f;
    f.flow->setFactory(stubFactory);
    QSignalSpy ended(f.flow.get(), &ScreenFlow::allClosed);
    for (Transition t : toMenu + Rows{T::ReportsPasswordAccepted})
        f.flow->fire(t);
    f.flow->fire(T::ReportChosen, S::DataReport4);
    QWidget *first = startPageFirst ? static_cast<QWidget *>(f.flow->startPage())
                                    : f.flow->screen(S::DataReport4);
    QWidget *second = startPageFirst ? f.flow->screen(S::DataReport4)
                                     : static_cast<QWidget *>(f.flow->startPage());
    first->close();
    FlowFixture::settle();
    QCOMPARE(ended.count(), 0);
    second->close();
    FlowFixture::settle();
    QCOMPARE(ended.count(), 1);
    QCOMPARE(f.flow->openScreens(), Ids{});
}

// With refuseLoad set, Clear closes the bill screen and its reopening fails at load. The flow
// therefore brings the main menu back, open and in front, even though T12 had closed it.
void TestScreenFlow::aBillThatCannotOpenAfterClearLeavesTheMainMenu()
{
    FlowFixture f;
    f.flow->setFactory(stubFactory);
    for (Transition t : toMenu + Rows{T::BillChosen})
        f.flow->fire(t);
    QVERIFY(f.flow->isOpen(S::Form4));
    StubScreen::refuseLoad = true;
    f.flow->fire(T::BillCleared);
    QVERIFY(!f.flow->isOpen(S::Form4));
    QVERIFY(f.flow->isOpen(S::Form5));
    QCOMPARE(f.flow->front(), S::Form5);

    // From the main menu, a bill screen that cannot open leaves the menu where it is.
    f.flow->fire(T::BillChosen);
    QVERIFY(f.flow->isOpen(S::Form5));
    QCOMPARE(f.flow->front(), S::Form5);
}

// With refuseClose set, the Exit row shows the menu but the employee screen stays open. The start
// page's close() also returns false, so the start page stays. The same row succeeds once the flag
// is cleared.
void TestScreenFlow::aScreenThatCannotCloseStopsTheRow()
{
    FlowFixture f;
    f.flow->setFactory(stubFactory);
    for (Transition t : toMenu + Rows{T::EmployeesChosen})
        f.flow->fire(t);
    StubScreen::refuseClose = true;
    f.flow->fire(T::EmployeesExited); // shows the menu, then the employee screen refuses to close
    QVERIFY(f.flow->isOpen(S::Form3));
    QVERIFY(!f.flow->startPage()->close()); // nor does the start page close over it
    QVERIFY(f.flow->isOpen(S::MDIForm1));
    StubScreen::refuseClose = false;
    f.flow->fire(T::EmployeesExited);
    QVERIFY(!f.flow->isOpen(S::Form3));
}

// The start page opens maximised with the fixed title. Restored, it must lie inside the available
// screen area less 32 pixels at the top and be more than half that area's width and height. It is
// then maximised again before the panel's texts are read.
void TestScreenFlow::startPageOpensMaximisedWithItsPanel()
{
    FlowFixture f;
    f.flow->setFactory(stubFactory);
    f.flow->start();
    StartPage *page = f.flow->startPage();
    QCOMPARE(page->windowTitle(), QString("Kovrano 1.0"));
    QVERIFY(page->windowState() & Qt::WindowMaximized);
    // Restored, it stands inside the workspace with room for its title bar above it.
    const QRect room = page->screen()->availableGeometry();
    page->showNormal();
    QVERIFY(room.adjusted(0, 32, 0, 0).contains(page->geometry()));
    QVERIFY(page->width() > room.width() / 2 && page->height() > room.height() / 2);
    page->showMaximized();
    QWidget *panel = page->startPanel();
    QCOMPARE(panel->findChild<QLabel *>("Label1")->text(), QString("Welcome To Kovrano 1.0"));
    QCOMPARE(panel->findChild<QLabel *>("Label2")->text(),
             QString("Please Click On Start Button For Starting The Apllication "));
    QCOMPARE(panel->findChild<QPushButton *>("Command1")->text(), QString("Start "));
    QVERIFY(panel->findChild<QWidget *>("Image1"));
    QVERIFY(panel->findChild<QLabel *>("Label3"));
}

// QTEST_MAIN builds the application and runs the private slots. The moc include is needed for the
// Q_OBJECT class declared in this file.
QTEST_MAIN(TestScreenFlow)
#include "tst_screenflow.moc"
