#pragma once
// What every screen shares: its name, the seams it works through (dialogs, clock, store,
// navigator) and the hooks the screen flow calls when it opens and closes it.

#include <QWidget>

namespace kovrano {

class Clock;
class Dialogs;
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
    T1,
    T2,
    T3,
    T4,
    T5,
    T6,
    T7,
    T8,
    T9,
    T10,
    T11,
    T12,
    T13,
    T14,
    T15,
    T16,
    T17,
    T18,
    T19,
    T20,
    T21,
    T22,
    T23,
};

class Navigator
{
public:
    virtual ~Navigator() = default;
    // Carries out a row of the transition table. T21 names the report to show in target.
    virtual void fire(Transition row, ScreenId target = ScreenId::None) = 0;
    virtual void setStartPanel(bool visible) = 0;
};

struct ScreenContext
{
    Dialogs &dialogs;
    Clock &clock;
    Store &store;
    Navigator &navigator;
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

    // Run before the screen is destroyed: record sources save or drop their pending rows.
    // Returning false keeps the screen open because something typed could not be stored.
    virtual bool prepareClose() { return true; }

    // Re-reads what the screen shows from the store (report windows shown again).
    virtual void refreshData() {}

protected:
    // Shows every failure of the record source to the operator in a critical message box.
    void reportFailures(RecordSource *source);

    ScreenContext &context() const { return m_context; }
    Dialogs &dialogs() const;
    Navigator &navigator() const;

private:
    ScreenId m_id;
    ScreenContext &m_context;
};

} // namespace kovrano
