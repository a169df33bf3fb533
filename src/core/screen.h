#pragma once
// What every screen shares: its name, the seams it works through (dialogs, clock, store,
// navigator) and the hooks the screen flow calls when it opens and closes it.

#include "data/signinattempts.h"

#include <QWidget>

namespace kovrano {

class Clock;
class Dialogs;
class MachineSettings;
class RecordSource;
class Store;

enum class ScreenId {
    None,
    MDIForm1, // start page
    Form1,    // login
    Form2,    // loading splash
    Form3,    // employee master
    Form4,    // bill screen, a window of its own
    Form5,    // main menu
    Form6,    // registration
    Form7,    // food item master
    Form8,    // customer master
    Form9,    // reports menu
    DataReport1,
    DataReport2,
    DataReport3,
    DataReport4,
    DataReport5,
};

QString screenName(ScreenId id);

// The rows of the screen transition table. The effects of each row live in one table
// (app/transitiontable.cpp); screens only say which row their event is.
enum class Transition {
    ApplicationStarted,   // T1: application start: the login screen, behind the start page's panel
    StartPressed,         // T2: the start page's "Start ": the splash
    SplashFinished,       // T3: the splash's bar is full: the registration screen
    SignUpPressed,        // T4: registration's "Sign Up": the login screen
    LoginSucceeded,       // T5: an account matched: the main menu
    LoginFailed,          // T6: no account matched: the login screen stays
    CreateAccountPressed, // T7: login's "Create Account": the registration screen
    LoginCancelled,       // T8: login's "Cancel": the start page with its panel
    EmployeesChosen,      // T9: main menu: the employee screen
    FoodItemsChosen,      // T10: main menu: the food item screen
    CustomersChosen,      // T11: main menu: the customer screen
    BillChosen,           // T12: main menu: the bill screen
    MainMenuExited,       // T13: main menu's "Exit": the login screen
    ReportsPasswordAccepted, // T14: administrator password accepted: the reports menu
    ReportsPasswordRefused,  // T15: administrator password refused: the main menu stays
    EmployeesExited,         // T16: employee screen's "Exit": the main menu
    FoodItemsExited,         // T17: food item screen's "Exit": the main menu
    CustomersExited,         // T18: customer screen's "Exit": the main menu
    BillExited,              // T19: bill screen's "Exit" (or its close box): the main menu
    BillCleared,             // T20: bill screen's "Clear": a fresh bill screen
    ReportChosen,            // T21: a report button: that report, refreshed
    ReportsMenuExited,       // T22: reports menu's "Exit": the main menu
    StartPageClosed,         // T23: the start page closed: every child screen with it
    ReportWindowClosed,      // a report window's own close box: that window closes
};

class Navigator
{
public:
    virtual ~Navigator() = default;
    // Carries out a row of the transition table. ReportChosen and ReportWindowClosed name
    // their report window in target.
    virtual void fire(Transition row, ScreenId target = ScreenId::None) = 0;
    virtual void setStartPanel(bool visible) = 0;
};

struct ScreenContext
{
    Dialogs &dialogs;
    Clock &clock;
    Store &store;
    Navigator &navigator;
    MachineSettings &settings;
    // The user name of the operator signed in (empty before a login), kept with each bill.
    QString signedInUser = QString();
    // Wrong passwords typed at this program's logins, for the pause they call for.
    SignInAttempts signInAttempts = SignInAttempts();
    // Whether the operator has been told that this PC's clock is behind the store's: once a run.
    bool clockBehindTold = false;
};

class Screen : public QWidget
{
    Q_OBJECT
public:
    Screen(ScreenId id, ScreenContext &context, QWidget *parent = nullptr);

    ScreenId screenId() const { return m_id; }

    // The screen's load step, run once when it is opened, before it is shown. Returning false
    // means it could not open (its store refused); it has told the operator why.
    virtual bool load() { return true; }

    // Run once, when the screen is first shown after its load step: what it tells the operator
    // as it opens.
    virtual void opened() {}

    // Run before the screen is destroyed: record sources save or drop their pending rows.
    // Returning false keeps the screen open because something typed could not be stored.
    virtual bool prepareClose() { return true; }

    // Re-reads what the screen shows from the store (report windows shown again).
    virtual void refreshData() {}

protected:
    // Shows every failure of the record source to the operator in a critical message box. The
    // note, when given, is read at each failure and added after the message; it must live as
    // long as the screen.
    void reportFailures(RecordSource *source, const QString *note = nullptr);

    ScreenContext &context() const { return m_context; }
    Dialogs &dialogs() const;
    Navigator &navigator() const;

private:
    ScreenId m_id;
    ScreenContext &m_context;
};

} // namespace kovrano
