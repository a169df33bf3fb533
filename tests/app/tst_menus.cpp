// The main menu and the reports menu on the real application screens: where every button
// leads, the administrator password gate, and the designed captions and keyboard orders.

#include "app/startpage.h"
#include "data/accountstore.h"
#include "data/adminpassword.h"
#include "fixtures.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <optional>

using namespace kovrano;
using namespace kovrano::test;

namespace {

using S = ScreenId;
using Ids = QList<ScreenId>;
using Answer = std::optional<QString>;

// The whole texts of the verdict box that follows the password prompt. gate,
// changedPasswordReplacesTheDefault and gateWithAStoreThatFails compare against them exactly, so a
// change to either caption has to be copied here.
const QString kGranted = QStringLiteral("Authentication Complated..... Permission Granted");
const QString kRefused =
    QStringLiteral("Authentication Failed....! Please Insert Correct Password");

// A logged-in operator on the main menu.
void openMainMenu(FlowFixture &f)
{
    // start() opens the start page with the login screen behind it. This helper then skips the
    // Start, splash and Sign Up rows and fires LoginSucceeded from that login screen at once,
    // which leaves the main menu (Form5) in front with no dialog shown.
    f.flow->start();
    f.flow->setStartPanel(false);
    f.flow->fire(Transition::LoginSucceeded);
}

// Fires ReportsPasswordAccepted directly instead of pressing Command6, so no password box is shown
// and f.dialogs stays empty. reportsMenuButtons relies on that when it expects no dialogs at all.
void openReportsMenu(FlowFixture &f)
{
    openMainMenu(f);
    f.flow->fire(Transition::ReportsPasswordAccepted);
}

// Clicks the named push button on the given screen. If the screen has no such button, the check
// fails with the button's name. Settling afterwards lets the flow finish the row the click fired
// before the caller checks anything.
void click(FlowFixture &f, ScreenId screen, const QString &button)
{
    auto *b = f.find<QPushButton>(screen, button);
    QVERIFY2(b, qPrintable(button));
    QTest::mouseClick(b, Qt::LeftButton);
    FlowFixture::settle();
}

// Walks the focus chain once round from the widget named first and returns object names in the
// order Tab visits them, for example Command1 to Command6 on the main menu. The walk ends on
// coming back to the start or on a null next widget. The named widget has to exist, since the loop
// reads it before any check.
QStringList keyboardOrder(QWidget *screen, const QString &first)
{
    QStringList order;
    QWidget *start = screen->findChild<QWidget *>(first);
    QWidget *w = start;
    do {
        // The chain runs through the whole window, so widgets of other screens and of the start
        // page are dropped. Hidden widgets and any that Tab cannot reach are dropped as well.
        if ((w->focusPolicy() & Qt::TabFocus) && screen->isAncestorOf(w) && !w->isHidden())
            order << w->objectName();
        w = w->nextInFocusChain();
    } while (w && w != start);
    return order;
}

} // namespace

// Declared so that ScreenId and the optional answer can be QTest data columns and be read back
// with QFETCH.
Q_DECLARE_METATYPE(kovrano::ScreenId)
Q_DECLARE_METATYPE(Answer)

class TestMenus : public QObject
{
    Q_OBJECT
private slots:
    void mainMenuButtons_data();
    void mainMenuButtons();
    void gate_data();
    void gate();
    void changedPasswordReplacesTheDefault();
    void gateWithAStoreThatFails();
    void reportsMenuButtons_data();
    void reportsMenuButtons();
    void design_data();
    void design();
    void buttonsAreHeardByTheirCaptions_data();
    void buttonsAreHeardByTheirCaptions();
};

// For each main menu button, the row gives the screen in front after the click and the open
// screens in order, with the start page first. It also gives how many dialogs have been shown.
// Form5 is absent from every list because each of these rows closes the menu.
void TestMenus::mainMenuButtons_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<ScreenId>("front");
    QTest::addColumn<Ids>("open");
    QTest::addColumn<int>("messages"); // shown as the screen opens

    QTest::newRow("employees") << "Command1" << S::Form3 << Ids{S::MDIForm1, S::Form3} << 0;
    QTest::newRow("food items") << "Command2" << S::Form7 << Ids{S::MDIForm1, S::Form7} << 0;
    QTest::newRow("customers") << "Command3" << S::Form8 << Ids{S::MDIForm1, S::Form8} << 0;
    // The store has no dishes and no tables yet, and the bill screen says so.
    QTest::newRow("bill") << "Command4" << S::Form4 << Ids{S::MDIForm1, S::Form4} << 1;
    QTest::newRow("Exit") << "Command5" << S::Form1 << Ids{S::MDIForm1, S::Form1} << 0;
}

void TestMenus::mainMenuButtons()
{
    QFETCH(QString, button);
    QFETCH(ScreenId, front);
    QFETCH(Ids, open);
    QFETCH(int, messages);

    FlowFixture f;
    openMainMenu(f);
    click(f, S::Form5, button);
    QCOMPARE(f.flow->front(), front);
    QCOMPARE(f.flow->openScreens(), open);
    QCOMPARE(f.dialogs.shown().size(), messages);
    if (front == S::Form1) { // the login screen opened afresh
        QCOMPARE(f.find<QLineEdit>(S::Form1, "username")->text(), QString());
        QCOMPARE(f.find<QLineEdit>(S::Form1, "password")->text(), QString());
    }
}

// Only the exact text opens the reports. Case changes, a blank at either end, a prefix and an
// empty answer are all refused. An empty optional stands for the prompt being cancelled, which is
// refused the same way.
void TestMenus::gate_data()
{
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<bool>("granted");

    QTest::newRow("exact") << Answer("Gr33nT1p") << true;
    QTest::newRow("lower case") << Answer("gr33nt1p") << false;
    QTest::newRow("upper case") << Answer("GR33NT1P") << false;
    QTest::newRow("leading blank") << Answer(" Gr33nT1p") << false;
    QTest::newRow("trailing blank") << Answer("Gr33nT1p ") << false;
    QTest::newRow("a prefix") << Answer("Gr33nT1") << false;
    QTest::newRow("empty") << Answer("") << false;
    QTest::newRow("cancelled") << Answer() << false;
}

void TestMenus::gate()
{
    QFETCH(Answer, answer);
    QFETCH(bool, granted);

    FlowFixture f;
    openMainMenu(f);
    // Held as a QPointer, so if the menu were deleted on refusal, data() would turn null and the
    // check below would fail instead of matching a stale address.
    QPointer<QWidget> menu = f.flow->screen(S::Form5);
    f.dialogs.answerInput(answer);
    bool reportsOpenUnderMessage = false;
    bool busyCursorUnderMessage = false;
    // The hook is called for a message box, so the two flags record the state at that moment. The
    // verdict must appear before the reports menu opens and while no busy cursor is set.
    f.dialogs.onMessage([&](const ShownBox &) {
        reportsOpenUnderMessage = f.flow->isOpen(S::Form9);
        busyCursorUnderMessage = QApplication::overrideCursor();
    });
    click(f, S::Form5, "Command6");

    const QList<ShownBox> shown = f.dialogs.shown();
    // Exactly two boxes are shown: the masked prompt first, then the verdict. A refused answer is
    // therefore not asked for a second time.
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown[0].kind, ShownBox::Input);
    QCOMPARE(shown[0].text, QString("Please Enter Password For Authentication"));
    QCOMPARE(shown[0].shownTitle(), QString("Kovrano"));
    QVERIFY(shown[0].masked); // typed as stars, compared exactly
    QCOMPARE(shown[1].kind, ShownBox::Message);
    QCOMPARE(shown[1].shownTitle(), QString("Kovrano"));
    QVERIFY(!reportsOpenUnderMessage);
    QVERIFY(!busyCursorUnderMessage);
    QVERIFY(!QApplication::overrideCursor());
    // A grant replaces the menu with Form9, while a refusal keeps the same Form5 in front, as rows
    // T14 and T15 of the flow table do.
    if (granted) {
        QCOMPARE(shown[1].text, kGranted);
        QCOMPARE(shown[1].icon, MessageIcon::Information);
        QCOMPARE(f.flow->front(), S::Form9);
        QCOMPARE(f.flow->openScreens(), Ids({S::MDIForm1, S::Form9}));
    } else {
        QCOMPARE(shown[1].text, kRefused);
        QCOMPARE(shown[1].icon, MessageIcon::Critical);
        QCOMPARE(f.flow->front(), S::Form5);
        QCOMPARE(f.flow->screen(S::Form5), menu.data()); // the same menu, not opened again
    }
}

// Sets a new password through AdminPassword on the fixture's store. It then checks that the Login
// database's Settings table holds one row whose Value column is an argon2id hash and not the typed
// text.
void TestMenus::changedPasswordReplacesTheDefault()
{
    FlowFixture f;
    QString error;
    QVERIFY2(AdminPassword(f.data.store()).set("Kitchen#42", &error), qPrintable(error));
    const QList<QVariantList> settings =
        f.data.rows(Database::Login, R"(SELECT "Name", "Value" FROM "Settings")");
    QCOMPARE(settings.size(), 1);
    QVERIFY(settings[0][1].toString().startsWith("$argon2id$"));

    openMainMenu(f);
    // The two queued answers are used one per click, in order. The default password is refused
    // once another has been set, and the new one is granted.
    f.dialogs.answerInput(QString("Gr33nT1p"));
    f.dialogs.answerInput(QString("Kitchen#42"));
    click(f, S::Form5, "Command6");
    QCOMPARE(f.dialogs.messages().last().text, kRefused);
    click(f, S::Form5, "Command6");
    QCOMPARE(f.dialogs.messages().last().text, kGranted);
    QCOMPARE(f.flow->front(), S::Form9);
}

void TestMenus::gateWithAStoreThatFails()
{
    FlowFixture f;
    openMainMenu(f);
    // Renaming Settings makes the password lookup fail. The gate then shows a single critical
    // message naming the Login.sqlite file, keeps the main menu in front and leaves no busy cursor
    // behind.
    f.data.exec(Database::Login, R"(ALTER TABLE "Settings" RENAME TO "SettingsAway")");
    f.dialogs.answerInput(QString("Gr33nT1p"));
    click(f, S::Form5, "Command6");
    QCOMPARE(f.dialogs.messages().size(), 1);
    const ShownBox told = f.dialogs.messages()[0];
    QCOMPARE(told.icon, MessageIcon::Critical);
    QVERIFY2(told.text.contains("Login.sqlite"), qPrintable(told.text));
    QCOMPARE(f.flow->front(), S::Form5);
    QVERIFY(!QApplication::overrideCursor());

    // The menu stays usable; once the store answers, the password opens the reports.
    f.data.exec(Database::Login, R"(ALTER TABLE "SettingsAway" RENAME TO "Settings")");
    f.dialogs.answerInput(QString("Gr33nT1p"));
    click(f, S::Form5, "Command6");
    QCOMPARE(f.dialogs.messages().last().text, kGranted);
    QCOMPARE(f.flow->front(), S::Form9);
    // The default is stored as a hash on first use; later checks use it.
    std::optional<QString> stored;
    QString error;
    // The call has to succeed and also leave a value, so a missing row fails here just as a failed
    // read does.
    QVERIFY(AccountStore(f.data.store()).setting(AdminPassword::settingName(), &stored, &error));
    QVERIFY(stored && stored->startsWith("$argon2id$"));
}

// Report buttons open the report beside the reports menu, which stays open, so Form9 is listed
// before the report. Only Exit closes Form9 and brings back Form5.
void TestMenus::reportsMenuButtons_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<ScreenId>("front");
    QTest::addColumn<Ids>("open");

    QTest::newRow("employees") << "Command1" << S::DataReport1
                               << Ids{S::MDIForm1, S::Form9, S::DataReport1};
    // Button numbers and report numbers do not line up: food is Command2 but DataReport3, and
    // customers is Command3 but DataReport2.
    QTest::newRow("food") << "Command2" << S::DataReport3
                          << Ids{S::MDIForm1, S::Form9, S::DataReport3};
    QTest::newRow("customers") << "Command3" << S::DataReport2
                               << Ids{S::MDIForm1, S::Form9, S::DataReport2};
    QTest::newRow("bills") << "Command4" << S::DataReport4
                           << Ids{S::MDIForm1, S::Form9, S::DataReport4};
    QTest::newRow("today's total")
        << "Command6" << S::DataReport5 << Ids{S::MDIForm1, S::Form9, S::DataReport5};
    QTest::newRow("Exit") << "Command5" << S::Form5 << Ids{S::MDIForm1, S::Form5};
}

void TestMenus::reportsMenuButtons()
{
    QFETCH(QString, button);
    QFETCH(ScreenId, front);
    QFETCH(Ids, open);

    FlowFixture f;
    openReportsMenu(f);
    click(f, S::Form9, button);
    QCOMPARE(f.flow->front(), front);
    QCOMPARE(f.flow->openScreens(), open);
    QVERIFY(f.dialogs.shown().isEmpty());
}

// For each menu, the row gives the exact text of each named label and button, the buttons whose
// font is underlined, and the Tab order read from Command1.
void TestMenus::design_data()
{
    using Captions = QList<QPair<QString, QString>>;
    QTest::addColumn<ScreenId>("screen");
    QTest::addColumn<Captions>("captions");
    QTest::addColumn<QStringList>("underlined");
    QTest::addColumn<QStringList>("keyboardOrder");

    const Captions sharedButtons{{"Command1", "Click Here"}, {"Command2", "Click Here"},
                                 {"Command3", "Click Here"}, {"Command4", "Click Here"},
                                 {"Command6", "Click Here"}, {"Command5", "Exit"}};
    // The bill caption is split over two labels, Label5 and Label4. Their texts joined give the
    // name heard for Command4 in buttonsAreHeardByTheirCaptions.
    QTest::newRow("main menu")
        << S::Form5
        << sharedButtons +
               Captions{
                   {"Label1", "Click Below For Adding , Removing, Updating Employee Details"},
                   {"Label2", "Click Below For Adding , Removing, Updating Food Items Details"},
                   {"Label3", "Click Below For Adding , Removing, Updating Customer Details"},
                   {"Label5", "Click Here For "},
                   {"Label4", "Generating Bill"},
                   {"Label8", "Click Here For Genrating Report"},
                   {"Label7", "Exit To Login Screen"}}
        << QStringList{"Command5"}
        << QStringList{"Command1", "Command2", "Command3", "Command4", "Command5", "Command6"};
    // The reports menu underlines three buttons and moves Command4 to the end of the Tab order,
    // after Command5 and Command6.
    QTest::newRow("reports menu")
        << S::Form9
        << sharedButtons +
               Captions{{"Label1", "Click Below For Displaying Employee Report "},
                        {"Label2", "Click Below For Displaying Food  Report"},
                        {"Label3", "Click Below For Displaying Cusomer Report"},
                        {"Label4", "Click Here For Displaying Bills Report "},
                        {"Label5", "Click Here For Displaying Todays Total Bills Amount"},
                        {"Label7", "Exit To Login Screen"}}
        << QStringList{"Command4", "Command6", "Command5"}
        << QStringList{"Command1", "Command2", "Command3", "Command5", "Command6", "Command4"};
}

void TestMenus::design()
{
    using Captions = QList<QPair<QString, QString>>;
    QFETCH(ScreenId, screen);
    QFETCH(Captions, captions);
    QFETCH(QStringList, underlined);
    QFETCH(QStringList, keyboardOrder);

    FlowFixture f;
    if (screen == S::Form9)
        openReportsMenu(f);
    else
        openMainMenu(f);
    // The room a maximised start page leaves on a 1366 x 768 display, below its title bar.
    f.flow->startPage()->setWindowState(Qt::WindowNoState);
    f.flow->startPage()->resize(1366, 700);
    FlowFixture::settle();
    QWidget *menu = f.flow->screen(screen);
    QCOMPARE(menu->windowTitle(), QString("Kovrano 1.0"));
    // Each name has to be a label or a push button. Underline is checked only for buttons, and a
    // button missing from the underlined list must not be underlined.
    for (const auto &[name, caption] : captions) {
        QWidget *w = f.find<QWidget>(screen, name);
        QVERIFY2(w, qPrintable(name));
        const QString text = qobject_cast<QLabel *>(w) ? qobject_cast<QLabel *>(w)->text()
                                                       : qobject_cast<QPushButton *>(w)->text();
        QCOMPARE(text, caption);
        if (auto *button = qobject_cast<QPushButton *>(w))
            QCOMPARE(button->font().underline(), underlined.contains(name));
    }
    // The leading :: picks the file-scope helper, which the fetched QStringList of the same name
    // would otherwise hide.
    QCOMPARE(::keyboardOrder(menu, "Command1"), keyboardOrder);
    QCOMPARE(menu->focusWidget(), f.find<QWidget>(screen, "Command1"));

    // Every control, picture and line of the grid lies within the screen as shown.
    for (const char *name : {"Image1", "Image2", "Image3", "Line1", "Line2", "Line3", "Line4"})
        QVERIFY2(f.find<QWidget>(screen, name), name);
    const QRect room = menu->rect();
    QVERIFY(room.width() >= 1300);
    for (QWidget *w : menu->findChildren<QWidget *>()) {
        // Hidden widgets and the menu's direct children are skipped, so only widgets nested inside
        // those children are measured, each mapped into the menu's coordinates.
        if (w->isHidden() || w->parentWidget() == menu)
            continue;
        const QRect r(w->mapTo(menu, QPoint(0, 0)), w->size());
        QVERIFY2(room.contains(r), qPrintable(w->objectName()));
    }
}

// Rows are named like "main Command1". The heard names are the label captions with a trailing
// blank dropped and a double blank closed up. For example, reports Label2 "Food  Report" is heard
// as "Food Report". The main menu's Command4 is heard as Label5 "Click Here For " joined to Label4
// "Generating Bill".
void TestMenus::buttonsAreHeardByTheirCaptions_data()
{
    QTest::addColumn<ScreenId>("screen");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("heard");
    const auto row = [](const char *menu, ScreenId screen, const char *button, const char *heard) {
        QTest::addRow("%s %s", menu, button) << screen << button << heard;
    };
    row("main", S::Form5, "Command1",
        "Click Below For Adding , Removing, Updating Employee Details");
    row("main", S::Form5, "Command2",
        "Click Below For Adding , Removing, Updating Food Items Details");
    row("main", S::Form5, "Command3",
        "Click Below For Adding , Removing, Updating Customer Details");
    row("main", S::Form5, "Command4", "Click Here For Generating Bill");
    row("main", S::Form5, "Command6", "Click Here For Genrating Report");
    row("main", S::Form5, "Command5", "Exit To Login Screen");
    row("reports", S::Form9, "Command1", "Click Below For Displaying Employee Report");
    row("reports", S::Form9, "Command2", "Click Below For Displaying Food Report");
    row("reports", S::Form9, "Command3", "Click Below For Displaying Cusomer Report");
    row("reports", S::Form9, "Command4", "Click Here For Displaying Bills Report");
    row("reports", S::Form9, "Command6", "Click Here For Displaying Todays Total Bills Amount");
    row("reports", S::Form9, "Command5", "Exit To Login Screen");
}

// A screen reader names each button by the caption above it; the button still shows its own.
void TestMenus::buttonsAreHeardByTheirCaptions()
{
    QFETCH(ScreenId, screen);
    QFETCH(QString, button);
    QFETCH(QString, heard);
    FlowFixture f;
    if (screen == S::Form9)
        openReportsMenu(f);
    else
        openMainMenu(f);
    auto *b = f.find<QPushButton>(screen, button);
    QVERIFY(b);
    // The accessible interface is what a screen reader reads. Its Name text must be the caption
    // above the button, while the button's own text stays Click Here or Exit.
    QAccessibleInterface *spoken = QAccessible::queryAccessibleInterface(b);
    QVERIFY(spoken);
    QCOMPARE(spoken->text(QAccessible::Name), heard);
    QCOMPARE(b->text(), QString(button == "Command5" ? "Exit" : "Click Here"));
}

// QTEST_MAIN builds the application object and runs the private slots in declared order. The moc
// include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestMenus)
#include "tst_menus.moc"
