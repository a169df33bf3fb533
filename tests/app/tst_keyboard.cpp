// The keyboard on the real screens: keys pressed while the start panel is up reach only the
// panel, whose Start button holds the focus; Enter and Return press the focused button.

#include "app/startpage.h"
#include "fixtures.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QSet>
#include <QTest>

using namespace kovrano;
using namespace kovrano::test;

namespace {

using S = ScreenId;
using T = Transition;
using Rows = QList<Transition>;

// These transitions lead from start-up to the main menu. mid(0, 4) stops before LoginSucceeded,
// which leaves the login screen in front.
const Rows toMenu{T::ApplicationStarted, T::StartPressed, T::SplashFinished, T::SignUpPressed,
                  T::LoginSucceeded};

// A key as the operator presses it: to whatever holds the focus of the window.
void press(QWidget *window, Qt::Key key, const QString &text = QString())
{
    // With text, each character is typed and the key is unused, so press(page, Qt::Key_A, "asha")
    // types "asha".
    QWidget *target = window->focusWidget() ? window->focusWidget() : window;
    if (text.isEmpty())
        QTest::keyClick(target, key);
    else
        QTest::keyClicks(target, text);
}

} // namespace

// This lets ScreenId serve as a QTest data column.
Q_DECLARE_METATYPE(kovrano::ScreenId)

class TestKeyboard : public QObject
{
    Q_OBJECT
private slots:
    void startPanelKeepsTheKeys_data();
    void startPanelKeepsTheKeys();
    void enterPressesTheFocusedButton_data();
    void enterPressesTheFocusedButton();
    void enterInATextBoxPressesNothing();
    void theFocusedControlIsMarked_data();
    void theFocusedControlIsMarked();
};

void TestKeyboard::startPanelKeepsTheKeys_data()
{
    QTest::addColumn<Rows>("before");
    QTest::addColumn<bool>("closeStartPageUnderTheBill");

    QTest::newRow("at start-up") << Rows{T::ApplicationStarted} << false;
    // The bill screen's Exit opens the start page again, panel up, with the main menu behind.
    QTest::newRow("after the bill screen's Exit") << toMenu + Rows{T::BillChosen} << true;
}

void TestKeyboard::startPanelKeepsTheKeys()
{
    QFETCH(Rows, before);
    QFETCH(bool, closeStartPageUnderTheBill);

    FlowFixture f;
    for (Transition t : before)
        f.flow->fire(t);
    // Later checks of shown() then see only dialogs caused by the key presses.
    f.dialogs.clear(); // the bill screen's word on the empty store, as it opened
    // Closing the start page and then firing BillExited opens it again over the main menu, which
    // is the second row's case.
    if (closeStartPageUnderTheBill) {
        f.flow->startPage()->close();
        FlowFixture::settle();
        f.flow->fire(T::BillExited);
        FlowFixture::settle();
        QVERIFY(f.flow->isOpen(S::Form5));
    }
    StartPage *page = f.flow->startPage();
    QVERIFY(f.flow->startPanelVisible());
    auto *start = page->startPanel()->findChild<QPushButton *>("Command1");
    QCOMPARE(page->focusWidget(), start);

    // Nothing behind the panel takes the focus, so no key can reach it.
    for (QWidget *w : page->workspace()->findChildren<QWidget *>()) {
        if (!(w->focusPolicy() & Qt::TabFocus))
            continue;
        w->setFocus();
        QVERIFY2(page->focusWidget() != w, qPrintable(w->objectName()));
    }
    // Typed letters and Tab must leave the focus on Start and every text box empty.
    press(page, Qt::Key_A, "asha");
    press(page, Qt::Key_Tab);
    QCOMPARE(page->focusWidget(), start);
    for (QLineEdit *box : page->workspace()->findChildren<QLineEdit *>())
        QCOMPARE(box->text(), QString());

    // Space presses Start. The check is that it opens no dialog, brings Form2 forward, and does
    // not open Form3.
    press(page, Qt::Key_Space);
    FlowFixture::settle();
    QVERIFY(f.dialogs.shown().isEmpty());
    QCOMPARE(f.flow->front(), S::Form2);
    QVERIFY(!f.flow->isOpen(S::Form3));
}

void TestKeyboard::enterPressesTheFocusedButton_data()
{
    QTest::addColumn<Rows>("before");
    QTest::addColumn<ScreenId>("on");
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("key");
    QTest::addColumn<ScreenId>("front");

    QTest::newRow("Start") << Rows{T::ApplicationStarted} << S::MDIForm1 << "Command1"
                           << int(Qt::Key_Return) << S::Form2;
    QTest::newRow("login Cancel") << toMenu.mid(0, 4) << S::Form1 << "Cancel" << int(Qt::Key_Enter)
                                  << S::MDIForm1;
    QTest::newRow("main menu employees")
        << toMenu << S::Form5 << "Command1" << int(Qt::Key_Return) << S::Form3;
    QTest::newRow("main menu Exit")
        << toMenu << S::Form5 << "Command5" << int(Qt::Key_Enter) << S::Form1;
    QTest::newRow("reports menu Exit") << toMenu + Rows{T::ReportsPasswordAccepted} << S::Form9
                                       << "Command5" << int(Qt::Key_Return) << S::Form5;
    QTest::newRow("bill screen Exit") << toMenu + Rows{T::BillChosen} << S::Form4 << "Command16"
                                      << int(Qt::Key_Return) << S::Form5;
}

void TestKeyboard::enterPressesTheFocusedButton()
{
    QFETCH(Rows, before);
    QFETCH(ScreenId, on);
    QFETCH(QString, button);
    QFETCH(int, key);
    QFETCH(ScreenId, front);

    FlowFixture f;
    for (Transition t : before)
        f.flow->fire(t);
    QWidget *screen = on == S::MDIForm1 ? f.flow->startPage()->startPanel() : f.flow->screen(on);
    auto *b = screen->findChild<QPushButton *>(button);
    QVERIFY(b);
    // The button must not be a default button, so Enter can press it only by holding the focus.
    QVERIFY(!b->isDefault());
    b->setFocus();
    QCOMPARE(screen->window()->focusWidget(), b);
    // The key is stored as an int in the data table and cast back here.
    press(screen->window(), Qt::Key(key));
    FlowFixture::settle();
    QCOMPARE(f.flow->front(), front);
}

void TestKeyboard::enterInATextBoxPressesNothing()
{
    FlowFixture f;
    for (Transition t : toMenu.mid(0, 4))
        f.flow->fire(t);
    QWidget *login = f.flow->screen(S::Form1);
    // No login button is default or autoDefault, so Enter cannot press one through the dialog's
    // default handling.
    for (QPushButton *b : login->findChildren<QPushButton *>())
        QVERIFY2(!b->isDefault() && !b->autoDefault(), qPrintable(b->objectName()));
    // Enter in the user name goes on to the password (where Enter logs in), pressing nothing.
    auto *user = login->findChild<QLineEdit *>("username");
    // The focus is put back in the user name before each key, so both Return and Enter are tried
    // from the same place.
    for (int key : {Qt::Key_Return, Qt::Key_Enter}) {
        user->setFocus();
        press(login->window(), Qt::Key(key));
        FlowFixture::settle();
        QCOMPARE(login->window()->focusWidget(), login->findChild<QLineEdit *>("password"));
    }
    QVERIFY(f.dialogs.shown().isEmpty());
    QCOMPARE(f.flow->front(), S::Form1);
}

void TestKeyboard::theFocusedControlIsMarked_data()
{
    QTest::addColumn<Rows>("rows");
    QTest::addColumn<ScreenId>("screen");

    QTest::newRow("login") << Rows{T::ApplicationStarted, T::StartPressed, T::SplashFinished,
                                   T::SignUpPressed}
                           << S::Form1;
    QTest::newRow("main menu") << toMenu << S::Form5;
    QTest::newRow("bill screen, its food list too") << toMenu + Rows{T::BillChosen} << S::Form4;
}

void TestKeyboard::theFocusedControlIsMarked()
{
    QFETCH(Rows, rows);
    QFETCH(ScreenId, screen);
    FlowFixture f;
    for (Transition t : rows)
        f.flow->fire(t);
    QWidget *window = f.flow->screen(screen)->window();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));

    // Round the screen by Tab: whatever takes the focus has the mark around it, on top.
    QSet<QString> marked;
    // Each Tab step checks that the focused control's parent has a visible direct child
    // "focusMark" covering the control. The control is clipped to the parent's rectangle, so one
    // partly outside still passes. The mark must also be the parent's last child.
    for (int i = 0; i < 40; ++i) {
        QWidget *focused = QApplication::focusWidget();
        QVERIFY(focused);
        QWidget *parent = focused->parentWidget();
        auto *mark = parent->findChild<QWidget *>("focusMark", Qt::FindDirectChildrenOnly);
        QVERIFY2(mark && mark->isVisible(), qPrintable(focused->objectName()));
        QVERIFY(mark->geometry().contains(focused->geometry() & parent->rect()));
        QCOMPARE(parent->children().constLast(), mark);
        marked << focused->objectName();
        press(window, Qt::Key_Tab);
    }
    // On the bill screen the Tab round must also reach the food list, DataGrid1.
    if (screen == S::Form4)
        QVERIFY(marked.contains("DataGrid1"));
}

QTEST_MAIN(TestKeyboard)
#include "tst_keyboard.moc"
