// The login screen on the real application screens: the lookup's edge cases, what a failed
// login leaves behind, its other two buttons, the design, and a store that fails under it.

#include "data/passwordhash.h"
#include "data/recordsource.h"
#include "fixtures.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTest>

#include <sodium.h>

using namespace kovrano;
using namespace kovrano::test;

namespace {

struct Account
{
    QString username;
    QString password;
    bool hashed = true; // false: the password column holds the text itself
};
using Accounts = QList<Account>;

// Inserts one "Log" row per account, in list order, with the values passed for the ? placeholders.
// Quotes and the injection text in lookup_data are therefore stored exactly as written. Name and
// hint are the same on every row because no test here reads them.
void addAccounts(TempStore &data, const Accounts &accounts)
{
    // When hashed is false the text goes into the password column unchanged. This is how the
    // clear-text row in lookup_data is made.
    for (const Account &a : accounts)
        data.exec(
            Database::Login,
            R"(INSERT INTO "Log" ("Name", "Username", "Password", "Hint") VALUES (?, ?, ?, ?))",
            {QStringLiteral("someone"), a.username,
             a.hashed ? hashPassword(a.password) : a.password, QStringLiteral("a hint")});
}

// Types the text key by key; letters beyond ASCII come as the key events an input method sends.
void typeInto(QLineEdit *box, const QString &text)
{
    // QTest::keyClicks types through key codes, which covers ASCII. Any other character is sent as
    // a press event that carries only its text, so É, Σ or Ж still arrive in the box as typed.
    for (const QChar c : text) {
        if (c.unicode() < 128) {
            QTest::keyClicks(box, QString(c));
        } else {
            // Only the press is sent. A QLineEdit inserts the event's text on the press, so no
            // release is needed.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(box, &press);
        }
    }
}

// The application as started, with the login screen in front.
void openLogin(FlowFixture &f)
{
    // Turning the start panel off after start leaves the login screen, Form1, in front.
    // cancelAndCreateAccount checks that Cancel brings the panel back.
    f.flow->start();
    f.flow->setStartPanel(false);
}

// The controls of a screen that can take the keyboard focus, in the order Tab visits them.
QStringList keyboardOrder(QWidget *screen, const QString &first)
{
    // Follows nextInFocusChain from the named widget. It keeps only widgets inside the screen that
    // accept Tab focus and are not hidden. If first is not found, the list is empty.
    QStringList order;
    QWidget *w = screen->findChild<QWidget *>(first);
    // The focus chain is circular, so the walk ends at the first kept name met a second time. That
    // is normally the first widget coming round again.
    while (w && !order.contains(w->objectName())) {
        if ((w->focusPolicy() & Qt::TabFocus) && screen->isAncestorOf(w) && !w->isHidden())
            order << w->objectName();
        w = w->nextInFocusChain();
    }
    return order;
}

} // namespace

// Declared so that QTest::addColumn and QFETCH can carry account lists and screen ids as
// data-table columns.
Q_DECLARE_METATYPE(Accounts)
Q_DECLARE_METATYPE(kovrano::ScreenId)

class TestLogin : public QObject
{
    Q_OBJECT
private slots:
    // QTest runs these private slots in the order declared. Each slot ending in _data builds a
    // table, and its namesake runs once per row of it.
    void lookup_data();
    void lookup();
    void failedLoginCanBeRepeatedAndCorrected();
    void fiveWrongPasswordsPauseTheName();
    void weakHashIsMadeAnewAtTheNextGoodSignIn_data();
    void weakHashIsMadeAnewAtTheNextGoodSignIn();
    void keyboardOnlyLogin_data();
    void keyboardOnlyLogin();
    void cancelAndCreateAccount_data();
    void cancelAndCreateAccount();
    void design();
    void storeFailureIsToldAndTheScreenStaysUsable_data();
    void storeFailureIsToldAndTheScreenStaysUsable();
};

// Each row seeds the stored accounts, types a user name and a password, and says whether the login
// must accept. User names match without regard to case, Unicode included. Passwords, blanks,
// accents and SQL-like text must match exactly.
void TestLogin::lookup_data()
{
    QTest::addColumn<Accounts>("stored");
    QTest::addColumn<QString>("username");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("accepted");

    const Accounts asha{{"asha", "Velmora1"}};
    QTest::newRow("exact") << asha << "asha"
                           << "Velmora1" << true;
    // Only the user name ignores case: ASHA finds asha, while the row with VELMORA1 below is
    // refused.
    QTest::newRow("user name in other case") << asha << "ASHA"
                                             << "Velmora1" << true;
    QTest::newRow("accented user name in other case")
        << Accounts{{QString::fromUtf8("ÉMILE"), "pw"}} << QString::fromUtf8("émile") << "pw"
        << true;
    // Case matching reaches beyond Latin letters: lower-case Cyrillic and capital Greek with an
    // accented capital must find the stored spelling.
    QTest::newRow("Cyrillic and Greek user name in other case")
        << Accounts{{QString::fromUtf8("ОЛЬГА Σοφία"), "pw"}} << QString::fromUtf8("ольга ΣΟΦΊΑ")
        << "pw" << true;
    // Ignoring case must not strip accents, so emile does not find émile.
    QTest::newRow("accents still count") << Accounts{{QString::fromUtf8("émile"), "pw"}} << "emile"
                                         << "pw" << false;
    QTest::newRow("password in other case") << asha << "asha"
                                            << "VELMORA1" << false;
    QTest::newRow("wrong password") << asha << "asha"
                                    << "Velmora2" << false;
    QTest::newRow("unknown user") << asha << "ravi"
                                  << "Velmora1" << false;
    // Nothing is trimmed. A trailing blank on the user name, or a leading blank on the password,
    // makes the login fail.
    QTest::newRow("user name with trailing blank") << asha << "asha "
                                                   << "Velmora1" << false;
    QTest::newRow("password with leading blank") << asha << "asha"
                                                 << " Velmora1" << false;
    // Empty boxes are looked up like any other text. They fail here because no account is empty,
    // and succeed against the empty account row further down.
    QTest::newRow("empty boxes, no empty account") << asha << ""
                                                   << "" << false;
    QTest::newRow("empty password") << asha << "asha"
                                    << "" << false;
    QTest::newRow("empty user name") << asha << ""
                                     << "Velmora1" << false;
    QTest::newRow("empty boxes, empty account") << Accounts{{"", ""}} << ""
                                                << "" << true;
    // With no rows at all, even empty boxes are refused.
    QTest::newRow("no accounts at all") << Accounts{} << ""
                                        << "" << false;

    // Two rows whose names differ only in case. Either password is accepted under either spelling,
    // so every matching row is tried, not only the first.
    const Accounts twoRavis{{"ravi", "first-pw"}, {"Ravi", "second-pw"}};
    QTest::newRow("same user name, first password") << twoRavis << "ravi"
                                                    << "first-pw" << true;
    QTest::newRow("same user name, second password") << twoRavis << "RAVI"
                                                     << "second-pw" << true;
    QTest::newRow("same user name, neither password") << twoRavis << "ravi"
                                                      << "third-pw" << false;
    // A duplicated row still yields exactly one message, as lookup requires.
    QTest::newRow("same account twice") << Accounts{{"ravi", "pw"}, {"ravi", "pw"}} << "ravi"
                                        << "pw" << true;

    // Apostrophes are plain characters in both the name and the password.
    QTest::newRow("apostrophes in both") << Accounts{{"d'souza", "it's-me"}} << "D'Souza"
                                         << "it's-me" << true;
    // The always-true SQL fragment opens no account when typed. Stored as a real account, it logs
    // in like any other name.
    const QString injection = QStringLiteral("' OR '1'='1");
    QTest::newRow("injection as both values") << asha << injection << injection << false;
    QTest::newRow("injection as password") << asha << "asha" << injection << false;
    QTest::newRow("injection stored as an account")
        << Accounts{{injection, injection}} << injection << injection << true;
    // A % in a stored name is no pattern, so abc does not match a%.
    QTest::newRow("wildcards are ordinary characters") << Accounts{{"a%", "pw"}} << "abc"
                                                       << "pw" << false;
    // A password column holding clear text is refused even when that same text is typed, so only a
    // matching hash is ever accepted.
    QTest::newRow("password kept as clear text never matches")
        << Accounts{{"asha", "Velmora1", false}} << "asha"
        << "Velmora1" << false;
}

void TestLogin::lookup()
{
    QFETCH(Accounts, stored);
    QFETCH(QString, username);
    QFETCH(QString, password);
    QFETCH(bool, accepted);

    FlowFixture f;
    addAccounts(f.data, stored);
    openLogin(f);
    // QPointer is used so the refusal branch can confirm that Form1 is the same object afterwards,
    // not one destroyed and built again.
    QPointer<QWidget> login = f.flow->screen(ScreenId::Form1);
    auto *userBox = f.find<QLineEdit>(ScreenId::Form1, "username");
    auto *passwordBox = f.find<QLineEdit>(ScreenId::Form1, "password");
    typeInto(userBox, username);
    typeInto(passwordBox, password);

    bool busyCursorUnderMessage = false;
    bool menuOpenUnderMessage = false;
    // The hook runs while the message is up, recording what the operator sees behind it: whether a
    // wait cursor is still set and whether Form5 is already open.
    f.dialogs.onMessage([&](const ShownBox &) {
        busyCursorUnderMessage = QApplication::overrideCursor() != nullptr;
        menuOpenUnderMessage = f.flow->isOpen(ScreenId::Form5);
    });
    QTest::mouseClick(f.find<QPushButton>(ScreenId::Form1, "Login"), Qt::LeftButton);
    FlowFixture::settle();

    const QList<ShownBox> shown = f.dialogs.messages();
    QCOMPARE(shown.size(), 1);
    QVERIFY2(!busyCursorUnderMessage, "the wait cursor must be gone before the message");
    QVERIFY(!QApplication::overrideCursor());
    QVERIFY(!menuOpenUnderMessage);
    // A good login shows an information message whose text begins with a blank, brings Form5 to
    // the front and closes Form1.
    if (accepted) {
        QCOMPARE(shown[0].text, QString(" Login Successful."));
        QCOMPARE(shown[0].title, QString("Permission Granted"));
        QCOMPARE(shown[0].icon, MessageIcon::Information);
        QCOMPARE(f.flow->front(), ScreenId::Form5);
        QVERIFY(!f.flow->isOpen(ScreenId::Form1));
    } else {
        QCOMPARE(shown[0].text, QString("Login Failed Please Try Again....!"));
        QCOMPARE(shown[0].title, QString("Incorrect Username Or Password"));
        QCOMPARE(shown[0].icon, MessageIcon::Critical);
        QCOMPARE(f.flow->front(), ScreenId::Form1);
        QCOMPARE(f.flow->screen(ScreenId::Form1), login.data());
        QCOMPARE(userBox->text(), username);
        QCOMPARE(passwordBox->text(), password);
        QCOMPARE(login->focusWidget(), userBox);
    }
}

// A wrong-case password is refused twice in a row, then corrected in place. Each press shows its
// own message, and the third press succeeds.
void TestLogin::failedLoginCanBeRepeatedAndCorrected()
{
    FlowFixture f;
    addAccounts(f.data, {{"asha", "Velmora1"}});
    openLogin(f);
    auto *passwordBox = f.find<QLineEdit>(ScreenId::Form1, "password");
    auto *login = f.find<QPushButton>(ScreenId::Form1, "Login");
    QTest::keyClicks(f.find<QLineEdit>(ScreenId::Form1, "username"), "asha");
    QTest::keyClicks(passwordBox, "velmora1");
    QTest::mouseClick(login, Qt::LeftButton);
    QTest::mouseClick(login, Qt::LeftButton); // the same texts, looked up again
    QCOMPARE(f.dialogs.messages().size(), 2);
    QCOMPARE(f.dialogs.messages()[1].text, QString("Login Failed Please Try Again....!"));

    // The operator corrects the password in the boxes that kept it.
    passwordBox->clear();
    QTest::keyClicks(passwordBox, "Velmora1");
    QTest::mouseClick(login, Qt::LeftButton);
    QCOMPARE(f.dialogs.messages().size(), 3);
    QCOMPARE(f.dialogs.messages()[2].text, QString(" Login Successful."));
    QCOMPARE(f.flow->front(), ScreenId::Form5);
}

// After five wrong passwords for one name, its next try within a few seconds is not looked up,
// even with the right password, and the operator is told to wait; another name is not held up,
// and once the pause is over the right password signs in.
void TestLogin::fiveWrongPasswordsPauseTheName()
{
    FlowFixture f;
    addAccounts(f.data, {{"asha", "Velmora1"}, {"ravi", "Ravi1"}});
    openLogin(f);
    auto *userBox = f.find<QLineEdit>(ScreenId::Form1, "username");
    auto *passwordBox = f.find<QLineEdit>(ScreenId::Form1, "password");
    auto *login = f.find<QPushButton>(ScreenId::Form1, "Login");
    // Sets both boxes directly, empties the recorded dialogs and returns the text of the first
    // message the press shows. value(0) gives an empty string when nothing was shown, so a missing
    // message fails the comparison instead of crashing.
    auto tryWith = [&](const QString &user, const QString &password) {
        userBox->setText(user);
        passwordBox->setText(password);
        f.dialogs.clear();
        QTest::mouseClick(login, Qt::LeftButton);
        FlowFixture::settle();
        return f.dialogs.messages().value(0).text;
    };
    const QString failed = "Login Failed Please Try Again....!";
    // The five failures are typed as ASHA yet count against asha, so the count follows the name
    // regardless of case.
    for (int i = 0; i < 5; ++i)
        QCOMPARE(tryWith("ASHA", "wrong"), failed);
    // The right password still gets the pause message, so it is not looked up during the pause.
    const QString pause = tryWith("asha", "Velmora1");
    QVERIFY2(pause.contains("wait 5 seconds"), qPrintable(pause));
    QCOMPARE(f.flow->front(), ScreenId::Form1);
    QCOMPARE(userBox->text(), QString("asha")); // nothing typed is lost
    QCOMPARE(passwordBox->text(), QString("Velmora1"));

    // A sixth wrong one after the pause makes the next pause longer.
    f.clock.set(f.clock.now().addSecs(5));
    // The fixture clock is moved past the 5-second pause instead of waiting. The next wrong
    // password fails normally, and the right one then meets a 10-second pause.
    QCOMPARE(tryWith("asha", "wrong"), failed);
    QVERIFY(tryWith("asha", "Velmora1").contains("wait 10 seconds"));

    // With the clock past the 10-second pause, the right password signs in.
    f.clock.set(f.clock.now().addSecs(10));
    QCOMPARE(tryWith("asha", "Velmora1"), QString(" Login Successful."));
}

void TestLogin::weakHashIsMadeAnewAtTheNextGoodSignIn_data()
{
    QTest::addColumn<QString>("password"); // typed at the login
    QTest::addColumn<bool>("renewed");
    QTest::newRow("right password") << "Velmora1" << true;
    QTest::newRow("wrong password") << "Velmora2" << false;
}

// A hash stored at a lower cost than today's is replaced by one at today's cost when its
// password is typed right, and left as it is otherwise.
void TestLogin::weakHashIsMadeAnewAtTheNextGoodSignIn()
{
    QFETCH(QString, password);
    QFETCH(bool, renewed);
    FlowFixture f;
    // crypto_pwhash_str writes a NUL-terminated string that fits in crypto_pwhash_STRBYTES bytes.
    // It is made here at libsodium's minimum operations and memory limits, so passwordNeedsRehash
    // must call it weak.
    char weak[crypto_pwhash_STRBYTES] = {};
    // 8 is the byte length of "Velmora1"; the call returns 0 on success.
    QCOMPARE(crypto_pwhash_str(weak, "Velmora1", 8, crypto_pwhash_OPSLIMIT_MIN,
                               crypto_pwhash_MEMLIMIT_MIN),
             0);
    // The encoded hash is ASCII, so reading it as Latin-1 keeps it byte for byte.
    const QString stored = QString::fromLatin1(weak);
    QVERIFY(passwordNeedsRehash(stored));
    // Inserted directly, because addAccounts would hash at the current cost.
    f.data.exec(Database::Login,
                R"(INSERT INTO "Log" ("Name", "Username", "Password", "Hint") VALUES (?, ?, ?, ?))",
                {"Asha", "asha", stored, "a hint"});
    openLogin(f);
    f.find<QLineEdit>(ScreenId::Form1, "username")->setText("asha");
    f.find<QLineEdit>(ScreenId::Form1, "password")->setText(password);
    QTest::mouseClick(f.find<QPushButton>(ScreenId::Form1, "Login"), Qt::LeftButton);

    // The table holds only this row, so the scalar query reads its password column.
    const QString now =
        f.data.scalar(Database::Login, R"(SELECT "Password" FROM "Log")").toString();
    // With the right password the hash changes and no longer needs a rehash. With the wrong one it
    // stays unchanged. In both cases it still verifies Velmora1.
    QCOMPARE(now != stored, renewed);
    QVERIFY(verifyPassword(now, "Velmora1"));
    QCOMPARE(passwordNeedsRehash(now), !renewed);
}

void TestLogin::keyboardOnlyLogin_data()
{
    // Qt::Key values are kept as int in the table and turned back with Qt::Key(key) when pressed.
    QTest::addColumn<int>("enter");
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter);
}

// The keys alone, from the screen's opening: the user name has the focus, Enter goes on to the
// password, and Enter there logs in.
void TestLogin::keyboardOnlyLogin()
{
    QFETCH(int, enter);
    FlowFixture f;
    addAccounts(f.data, {{"asha", "Velmora1"}});
    openLogin(f);
    QWidget *login = f.flow->screen(ScreenId::Form1);
    // Types into whichever widget holds the focus, so the test follows where Enter moves it
    // instead of picking the box itself.
    const auto typeHere = [login](const QString &text, int key) {
        QWidget *focused = login->focusWidget();
        QTest::keyClicks(focused, text);
        QTest::keyClick(focused, Qt::Key(key));
        FlowFixture::settle();
    };
    QCOMPARE(login->focusWidget(), f.find<QWidget>(ScreenId::Form1, "username"));
    typeHere("asha", enter);
    // Enter in the user name box only moves on; nothing is shown.
    QVERIFY(f.dialogs.shown().isEmpty());
    QCOMPARE(login->focusWidget(), f.find<QWidget>(ScreenId::Form1, "password"));
    typeHere("wrong", enter);
    QCOMPARE(f.dialogs.messages().size(), 1);
    QCOMPARE(f.dialogs.messages()[0].text, QString("Login Failed Please Try Again....!"));
    QCOMPARE(f.flow->front(), ScreenId::Form1);

    auto *passwordBox = f.find<QLineEdit>(ScreenId::Form1, "password");
    // After a refusal the focus returns to the user name box, so it is moved to the password box
    // before typing again.
    passwordBox->setFocus();
    passwordBox->clear();
    typeHere("Velmora1", enter);
    QCOMPARE(f.dialogs.messages().size(), 2);
    QCOMPARE(f.dialogs.messages()[1].text, QString(" Login Successful."));
    QCOMPARE(f.flow->front(), ScreenId::Form5);
}

void TestLogin::cancelAndCreateAccount_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<ScreenId>("front");
    QTest::addColumn<bool>("panel");
    // Cancel returns to MDIForm1 with the start panel showing. Command1 leads to Form6 without it.
    QTest::newRow("Cancel") << "Cancel" << ScreenId::MDIForm1 << true;
    QTest::newRow("Create Account") << "Command1" << ScreenId::Form6 << false;
}

// A user name is typed first, so the empty "Log" count shows that neither button stores anything.
// Both buttons must close Form1 without any dialog.
void TestLogin::cancelAndCreateAccount()
{
    QFETCH(QString, button);
    QFETCH(ScreenId, front);
    QFETCH(bool, panel);

    FlowFixture f;
    openLogin(f);
    QTest::keyClicks(f.find<QLineEdit>(ScreenId::Form1, "username"), "asha");
    QTest::mouseClick(f.find<QPushButton>(ScreenId::Form1, button), Qt::LeftButton);
    FlowFixture::settle();
    QCOMPARE(f.flow->front(), front);
    QCOMPARE(f.flow->startPanelVisible(), panel);
    QVERIFY(!f.flow->isOpen(ScreenId::Form1));
    QVERIFY(f.dialogs.shown().isEmpty());
    QCOMPARE(f.data.scalar(Database::Login, R"(SELECT COUNT(*) FROM "Log")").toInt(), 0);
}

void TestLogin::design()
{
    FlowFixture f;
    openLogin(f);
    QWidget *login = f.flow->screen(ScreenId::Form1);
    QCOMPARE(login->windowTitle(), QString("Login Form"));

    // Captions are compared character for character, spelling included.
    const QList<QPair<const char *, const char *>> captions{
        {"Label4", "Welcome"},
        {"Label1", "Username-:"},
        {"Label2", "Password-:"},
        {"Label3", "Dosen't Have Account...? Click here For Creating New Account"}};
    for (const auto &[name, caption] : captions)
        QCOMPARE(f.find<QLabel>(ScreenId::Form1, name)->text(), QString(caption));
    QCOMPARE(f.find<QLabel>(ScreenId::Form1, "Label3")->font().underline(), true);

    auto *userBox = f.find<QLineEdit>(ScreenId::Form1, "username");
    auto *passwordBox = f.find<QLineEdit>(ScreenId::Form1, "password");
    QCOMPARE(userBox->text(), QString());
    QCOMPARE(passwordBox->text(), QString());
    // Each caption label has its box set as buddy.
    QCOMPARE(f.find<QLabel>(ScreenId::Form1, "Label1")->buddy(), userBox);
    QCOMPARE(f.find<QLabel>(ScreenId::Form1, "Label2")->buddy(), passwordBox);
    QCOMPARE(userBox->echoMode(), QLineEdit::Normal);
    QCOMPARE(passwordBox->echoMode(), QLineEdit::Password);
    // Asks the widget's own style which mask character password mode draws, so the check holds
    // under whatever style the test runs with.
    QCOMPARE(passwordBox->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr,
                                             passwordBox),
             int('*'));

    // These only have to exist as children of Form1; their kind is not checked.
    for (const char *name : {"Image1", "Image2", "Shape1", "Shape2"})
        QVERIFY2(f.find<QWidget>(ScreenId::Form1, name), name);
    // The record source is found on the screen itself. It must be hidden and must read the whole
    // "Log" table.
    auto *loginado = login->findChild<RecordSource *>("Loginado");
    QVERIFY(loginado);
    QVERIFY(!loginado->isVisible());
    QCOMPARE(loginado->recordSource(), QString("select * from Log;"));

    // Tab goes from user name to password, then through the three buttons, and nothing else on the
    // screen takes the focus.
    QCOMPARE(keyboardOrder(login, "username"),
             QStringList({"username", "password", "Login", "Cancel", "Command1"}));
    QCOMPARE(login->focusWidget(), userBox);

    // Every control lies within the screen as shown.
    const QRect room = login->rect();
    for (QWidget *w : login->findChildren<QWidget *>()) {
        if (w->isHidden() || w->parentWidget() == login)
            continue;
        // mapTo gives the widget's top-left corner in screen coordinates, so a widget nested at
        // any depth is checked against the same rectangle.
        const QRect r(w->mapTo(login, QPoint(0, 0)), w->size());
        QVERIFY2(room.contains(r), qPrintable(w->objectName()));
    }
}

// Three ways the accounts store can fail: the table renamed away, the file deleted, or the file
// replaced by bytes that are no database.
void TestLogin::storeFailureIsToldAndTheScreenStaysUsable_data()
{
    QTest::addColumn<QString>("damage");
    QTest::newRow("accounts table missing") << "table";
    QTest::newRow("database file missing") << "missing";
    QTest::newRow("database file unreadable") << "garbage";
}

void TestLogin::storeFailureIsToldAndTheScreenStaysUsable()
{
    // When testsOnServer() is true, the rows whose data tag contains "file" are skipped; the table
    // row still runs.
    if (testsOnServer() && QString(QTest::currentDataTag()).contains("file"))
        QSKIP("a fault of the database file");
    QFETCH(QString, damage);

    FlowFixture f;
    addAccounts(f.data, {{"asha", "Velmora1"}});
    openLogin(f);
    // The path is read before the damage so the message can be checked for it.
    const QString file = f.data.store().location(Database::Login);
    if (damage == "table") {
        // Renamed rather than dropped, so a rename back below restores the table.
        f.data.exec(Database::Login, R"(ALTER TABLE "Log" RENAME TO "LogAway")");
    } else {
        // The SQLite -wal and -shm companions are removed too, so nothing of the database remains
        // beside the removed file.
        for (const char *suffix : {"", "-wal", "-shm"})
            QFile::remove(file + QString::fromLatin1(suffix));
        if (damage == "garbage") {
            QFile junk(file);
            QVERIFY(junk.open(QIODevice::WriteOnly));
            // A file filled with 'x' bytes is not a SQLite database, so reading it must fail.
            junk.write(QByteArray(4096, 'x'));
        }
    }

    auto *userBox = f.find<QLineEdit>(ScreenId::Form1, "username");
    auto *passwordBox = f.find<QLineEdit>(ScreenId::Form1, "password");
    QTest::keyClicks(userBox, "asha");
    QTest::keyClicks(passwordBox, "Velmora1");
    bool busyCursorUnderMessage = false;
    f.dialogs.onMessage(
        [&](const ShownBox &) { busyCursorUnderMessage = QApplication::overrideCursor(); });
    QTest::mouseClick(f.find<QPushButton>(ScreenId::Form1, "Login"), Qt::LeftButton);

    QCOMPARE(f.dialogs.messages().size(), 1);
    QVERIFY(!busyCursorUnderMessage);
    const ShownBox box = f.dialogs.messages()[0];
    QCOMPARE(box.icon, MessageIcon::Critical);
    // The message must name the database file using the platform's separators.
    QVERIFY2(box.text.contains(QDir::toNativeSeparators(file)), qPrintable(box.text));
    QVERIFY(!QApplication::overrideCursor());
    QCOMPARE(f.flow->front(), ScreenId::Form1);
    QCOMPARE(userBox->text(), QString("asha"));
    QCOMPARE(passwordBox->text(), QString("Velmora1"));

    // Only the renamed table can be restored here. After the file cases, the screen is shown to be
    // still usable by Cancel reaching MDIForm1.
    if (damage == "table") {
        // Once the store answers again, the same texts log in.
        f.data.exec(Database::Login, R"(ALTER TABLE "LogAway" RENAME TO "Log")");
        QTest::mouseClick(f.find<QPushButton>(ScreenId::Form1, "Login"), Qt::LeftButton);
        QCOMPARE(f.dialogs.messages().last().text, QString(" Login Successful."));
        QCOMPARE(f.flow->front(), ScreenId::Form5);
    } else {
        QTest::mouseClick(f.find<QPushButton>(ScreenId::Form1, "Cancel"), Qt::LeftButton);
        QCOMPARE(f.flow->front(), ScreenId::MDIForm1);
    }
}

// QTEST_MAIN supplies main with a QApplication and runs the slots. The moc include is needed
// because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestLogin)
#include "tst_login.moc"
