// The registration screen on the real application screens: it opens ready for a new account
// and leaves stored ones alone, stores new rows at the designed moments, stores passwords only
// as hashes, leads back to the login screen of the start-up, and keeps everything typed when
// the store fails.

#include "app/splash.h"
#include "data/accountstore.h"
#include "data/passwordhash.h"
#include "data/recordsource.h"
#include "fixtures.h"
#include "lockholder.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTest>

using namespace kovrano;
using namespace kovrano::test;

namespace {

// What is typed into Text1, Text2, Text3 and Text5 for one account.
struct Typed
{
    QString name, username, password, hint;
};
using TypedAccounts = QList<Typed>;

// The account used wherever one full, valid account is needed; type() enters its four fields in
// order.
const Typed kAsha{"Asha Rao", "asha", "Velmora1", "home town"};

// Box names in the order texts() reads them, matching the field order of Typed.
const char *const kBoxes[] = {"Text1", "Text2", "Text3", "Text5"};

// The registration screen as reached from the login screen's "Create Account".
void openRegistration(FlowFixture &f)
{
    // Reaches Form6 by firing the CreateAccountPressed transition on the flow, with the start
    // panel off.
    f.flow->start();
    f.flow->setStartPanel(false);
    f.flow->fire(Transition::CreateAccountPressed);
}

// Every box looked up through this helper belongs to Form6.
QLineEdit *box(FlowFixture &f, const char *name)
{
    return f.find<QLineEdit>(ScreenId::Form6, name);
}

// Each field goes into its box by keyClicks, which appends. An empty field types nothing and
// leaves its box as it was.
void type(FlowFixture &f, const Typed &t)
{
    QTest::keyClicks(box(f, "Text1"), t.name);
    QTest::keyClicks(box(f, "Text2"), t.username);
    QTest::keyClicks(box(f, "Text3"), t.password);
    QTest::keyClicks(box(f, "Text5"), t.hint);
}

// True when any of the four fields is non-empty. savingMoments uses it to count which Add Details
// presses should store a row, since an all-empty form stores none.
bool anythingIn(const Typed &t)
{
    return !(t.name + t.username + t.password + t.hint).isEmpty();
}

QStringList texts(FlowFixture &f)
{
    QStringList out;
    for (const char *name : kBoxes)
        out << box(f, name)->text();
    return out;
}

void click(FlowFixture &f, const char *button)
{
    QTest::mouseClick(f.find<QPushButton>(ScreenId::Form6, button), Qt::LeftButton);
}

// Ordered by "_key" so tests can index the rows in the order they expect them stored. The columns
// are name, user name, password column and hint.
QList<QVariantList> storedAccounts(TempStore &data)
{
    return data.rows(Database::Login,
                     R"(SELECT "Name", "Username", "Password", "Hint" FROM "Log" ORDER BY "_key")");
}

int accountCount(TempStore &data)
{
    return data.scalar(Database::Login, R"(SELECT COUNT(*) FROM "Log")").toInt();
}

bool containsText(const QByteArray &bytes, const QString &text)
{
    // The text's UTF-16 units are taken as raw bytes in host byte order, two per QChar. For
    // example, on a little-endian host "ab" is sought as 61 00 62 00, as well as 61 62 in UTF-8.
    const QByteArray utf16(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    return bytes.contains(text.toUtf8()) || bytes.contains(utf16);
}

} // namespace

// Lets QTest::addColumn and QFETCH carry lists of typed accounts.
Q_DECLARE_METATYPE(TypedAccounts)

class TestRegistration : public QObject
{
    Q_OBJECT
private slots:
    // QTest runs these slots in declaration order, and each _data slot feeds the rows its namesake
    // runs with.
    void opensReadyForANewAccountAndLeavesStoredOnesAlone();
    void savingMoments_data();
    void savingMoments();
    void noPasswordReachesTheStoreFiles();
    void newAccountLogsInFromTheStartupLogin();
    void storeFailureKeepsEverythingTyped_data();
    void storeFailureKeepsEverythingTyped();
    void storeUnreachableWhileOpening();
    void lockHeldByAnotherProgram();
    void accountIntoARemovedFolderIsNotTakenForStored_data();
    void accountIntoARemovedFolderIsNotTakenForStored();
    void takenUserNameIsRefused_data();
    void takenUserNameIsRefused();
    void storeHoldingRepeatedNamesKeepsEveryAccount();
    void design();
};

void TestRegistration::opensReadyForANewAccountAndLeavesStoredOnesAlone()
{
    FlowFixture f;
    // Kept so the first row can be checked to hold this exact hash after sign-up, showing that the
    // screen never rewrote the stored account.
    const QString storedHash = hashPassword("Velmora1");
    f.data.exec(Database::Login,
                R"(INSERT INTO "Log" ("Name", "Username", "Password", "Hint") VALUES (?, ?, ?, ?))",
                {"Asha Rao", "asha", storedHash, "home town"});
    openRegistration(f);

    // Nothing of the stored account is shown.
    QCOMPARE(texts(f), QStringList({"", "", "", ""}));
    QWidget *screen = f.flow->screen(ScreenId::Form6);
    // The focus starts in the first box.
    QCOMPARE(screen->focusWidget(), box(f, "Text1"));
    // The record source child must exist but stay hidden.
    auto *adodc1 = screen->findChild<RecordSource *>("Adodc1");
    QVERIFY(adodc1);
    QVERIFY(!adodc1->isVisible());

    // What is typed without pressing "Add Details" becomes a new account.
    type(f, {"Ravi Kumar", "ravi", "Kitchen42", "first dog"});
    // Command3 (Sign Up) alone stores what is in the boxes. There are then two rows, with Asha
    // unchanged in front.
    click(f, "Command3");
    FlowFixture::settle();
    const QList<QVariantList> rows = storedAccounts(f.data);
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0], QVariantList({"Asha Rao", "asha", storedHash, "home town"}));
    QCOMPARE(rows[1][1].toString(), QString("ravi"));
}

// Each accounts entry is typed in turn, with Command1 pressed between entries and Command3 after
// the last; stored lists the rows expected at the end.
void TestRegistration::savingMoments_data()
{
    QTest::addColumn<TypedAccounts>("accounts"); // "Add Details" between them, then "Sign Up"
    QTest::addColumn<TypedAccounts>("stored");

    const Typed ravi{"Ravi Kumar", "ravi", "Kitchen42", "first dog"};
    const Typed nothing{};
    QTest::newRow("one account") << TypedAccounts{kAsha} << TypedAccounts{kAsha};
    QTest::newRow("two accounts") << TypedAccounts{kAsha, ravi} << TypedAccounts{kAsha, ravi};
    // An all-empty form stores nothing, whether it ends with Add Details or Sign Up.
    QTest::newRow("nothing typed") << TypedAccounts{nothing} << TypedAccounts{};
    QTest::newRow("Add Details with nothing typed, then an account")
        << TypedAccounts{nothing, nothing, ravi} << TypedAccounts{ravi};
    QTest::newRow("an account, then Add Details with nothing typed")
        << TypedAccounts{kAsha, nothing} << TypedAccounts{kAsha};
    // One non-empty field is enough to store a row, with the other columns empty. Even an empty
    // password is stored as a hash, as savingMoments checks for every row.
    QTest::newRow("only a name") << TypedAccounts{{"Asha Rao", "", "", ""}}
                                 << TypedAccounts{{"Asha Rao", "", "", ""}};
    QTest::newRow("only a password")
        << TypedAccounts{{"", "", "Velmora1", ""}} << TypedAccounts{{"", "", "Velmora1", ""}};
    // Leading and trailing blanks and quotes are stored untrimmed and as typed.
    QTest::newRow("quotes and blanks as typed")
        << TypedAccounts{{" O'Brien ", "o'b", "' OR '1'='1", " it's "}}
        << TypedAccounts{{" O'Brien ", "o'b", "' OR '1'='1", " it's "}};
}

void TestRegistration::savingMoments()
{
    QFETCH(TypedAccounts, accounts);
    QFETCH(TypedAccounts, stored);

    FlowFixture f;
    openRegistration(f);
    int entered = 0;
    // Every entry but the last is followed by Add Details, and entered counts only the non-empty
    // ones. For {nothing, nothing, ravi}, two presses each expect 0 rows.
    for (int i = 0; i + 1 < accounts.size(); ++i) {
        type(f, accounts[i]);
        entered += anythingIn(accounts[i]) ? 1 : 0;
        click(f, "Command1");
        // The account just typed is stored now; the boxes are ready for the next.
        QCOMPARE(accountCount(f.data), entered);
        QCOMPARE(texts(f), QStringList({"", "", "", ""}));
        QCOMPARE(f.flow->screen(ScreenId::Form6)->focusWidget(), box(f, "Text1"));
    }
    type(f, accounts.last());
    QCOMPARE(accountCount(f.data), entered); // the last is stored only when the screen closes
    click(f, "Command3");
    FlowFixture::settle();
    // Sign Up returns to Form1 without showing anything.
    QCOMPARE(f.flow->front(), ScreenId::Form1);
    QVERIFY(f.dialogs.shown().isEmpty());

    const QList<QVariantList> rows = storedAccounts(f.data);
    QCOMPARE(rows.size(), stored.size());
    for (int i = 0; i < rows.size(); ++i) {
        QCOMPARE(rows[i][0].toString(), stored[i].name);
        QCOMPARE(rows[i][1].toString(), stored[i].username);
        QCOMPARE(rows[i][3].toString(), stored[i].hint);
        // The password column must look like a hash and must verify the typed text. It is never
        // compared with the text itself.
        const QString hash = rows[i][2].toString();
        QVERIFY2(looksLikePasswordHash(hash), qPrintable(hash));
        QVERIFY(verifyPassword(hash, stored[i].password));
    }
}

// Each row stores one user name, types another spelling of it, and names the button pressed. Every
// spelling must count as the name already taken.
void TestRegistration::takenUserNameIsRefused_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("button");
    QTest::newRow("same name, Add Details") << "ravi"
                                            << "ravi"
                                            << "Command1";
    QTest::newRow("same name, Sign Up") << "ravi"
                                        << "ravi"
                                        << "Command3";
    QTest::newRow("other letter case") << "ravi"
                                       << "RaVi"
                                       << "Command1";
    QTest::newRow("letters beyond Latin") << "ÖZGÜR"
                                          << "özgür"
                                          << "Command3";
    // The stored capitals end in Σ and the typed name ends in the non-final σ; they must still
    // count as one name.
    QTest::newRow("Greek final sigma") << "ΟΔΥΣΣΕΑΣ"
                                       << "οδυσσεας"
                                       << "Command1";
}

// Bills keep only the user name, so a second account may not take one the login would take for
// the first; everything typed stays for another name.
void TestRegistration::takenUserNameIsRefused()
{
    QFETCH(QString, stored);
    QFETCH(QString, typed);
    QFETCH(QString, button);
    // Turned into Latin-1 bytes so the button name can be handed to click as const char*.
    const QByteArray buttonName = button.toLatin1();

    FlowFixture f;
    f.data.exec(Database::Login,
                R"(INSERT INTO "Log" ("Name", "Username", "Password", "Hint") VALUES (?, ?, ?, ?))",
                {"First", stored, hashPassword("one"), ""});
    openRegistration(f);
    const Typed second{"Second", typed, "two", "hint"};
    // The user name field is left empty here, so Text2 stays empty for the setText below.
    type(f, {second.name, "", second.password, second.hint});
    box(f, "Text2")->setText(typed); // the test's keys are ASCII only
    click(f, buttonName.constData());
    FlowFixture::settle();

    // The refusal is one critical message quoting the name as typed. Form6 stays in front with all
    // four texts, and nothing is stored.
    QCOMPARE(f.dialogs.messages().size(), 1);
    QCOMPARE(f.dialogs.messages()[0].text,
             QString("The user name \"%1\" is taken already. Please choose another user name. "
                     "What you typed is kept.")
                 .arg(typed));
    QCOMPARE(f.dialogs.messages()[0].icon, MessageIcon::Critical);
    QCOMPARE(f.flow->front(), ScreenId::Form6);
    QCOMPARE(texts(f), QStringList({second.name, typed, second.password, second.hint}));
    QCOMPARE(accountCount(f.data), 1);

    // Another name goes in at the same press.
    box(f, "Text2")->setText(typed + "2");
    // Only the name changes. The same button now stores the row with no further message, and the
    // stored password verifies "two".
    click(f, buttonName.constData());
    FlowFixture::settle();
    QCOMPARE(f.dialogs.messages().size(), 1);
    const QList<QVariantList> rows = storedAccounts(f.data);
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[1][1].toString(), typed + "2");
    QVERIFY(verifyPassword(rows[1][2].toString(), "two"));
}

// A store from before names were unique keeps every account, each found by the login; the
// repeats are listed, and no further account takes the name.
void TestRegistration::storeHoldingRepeatedNamesKeepsEveryAccount()
{
    FlowFixture f;
    const char *insert =
        R"(INSERT INTO "Log" ("Name", "Username", "Password", "Hint") VALUES (?, ?, ?, ''))";
    // Five rows in all. ravi, Ravi and ravi again are one name under two spellings; "ravi " with
    // its trailing blank is a different name.
    f.data.exec(Database::Login, insert, {"Ravi Kumar", "ravi", hashPassword("first")});
    f.data.exec(Database::Login, insert, {"Asha Rao", "asha", hashPassword("a")});
    f.data.exec(Database::Login, insert, {"Ravi Shankar", "Ravi", hashPassword("second")});
    f.data.exec(Database::Login, insert, {"Ravi S.", "ravi", hashPassword("third")});
    f.data.exec(Database::Login, insert, {"Ravi T.", "ravi ", hashPassword("fourth")});

    QList<AccountStore::RepeatedName> repeats;
    QString error;
    QVERIFY2(AccountStore(f.data.store()).repeatedUserNames(&repeats, &error), qPrintable(error));
    QCOMPARE(repeats.size(), 1);
    // Each distinct spelling is listed once in stored order, ravi then Ravi. The third row only
    // raises the account count to 3.
    QCOMPARE(repeats[0].spellings, QStringList({"ravi", "Ravi"}));
    QCOMPARE(repeats[0].accounts, 3);

    // The login still finds each of them.
    QStringList hashes;
    // One hash per matching row, in stored order, so hashes[1] belongs to the Ravi Shankar row.
    QVERIFY2(AccountStore(f.data.store()).passwordHashes("RAVI", &hashes, &error),
             qPrintable(error));
    QCOMPARE(hashes.size(), 3);
    QVERIFY(verifyPassword(hashes[1], "second"));

    openRegistration(f);
    // RAVI is refused on Sign Up: Form6 stays in front and the count stays at five rows.
    type(f, {"Ravi V.", "RAVI", "fifth", ""});
    click(f, "Command3");
    FlowFixture::settle();
    QCOMPARE(f.flow->front(), ScreenId::Form6);
    QCOMPARE(accountCount(f.data), 5);
}

void TestRegistration::noPasswordReachesTheStoreFiles()
{
    if (testsOnServer())
        QSKIP("the server keeps its files to itself");
    // Distinct texts so that the byte search cannot match something else. The hint is expected in
    // clear, which shows the search can see stored text at all.
    const QString first = QStringLiteral("Zq7-first-Secret");
    const QString second = QStringLiteral("Wk3-second-Secret");
    const QString hint = QStringLiteral("Hint-kept-in-clear");

    FlowFixture f;
    openRegistration(f);
    type(f, {"Asha Rao", "asha", first, hint});
    click(f, "Command1");
    type(f, {"Ravi Kumar", "ravi", second, ""});
    click(f, "Command3");

    // Read while the program still runs, so that rows still in the write-ahead logs count.
    auto checkFiles = [&] {
        const QByteArray bytes = storeFileBytes(f.data.folder());
        // Without finding the hint, the absence of the passwords would prove nothing.
        QVERIFY2(containsText(bytes, hint), "the search does not see what was stored");
        QVERIFY(!containsText(bytes, first));
        QVERIFY(!containsText(bytes, second));
    };
    checkFiles();
    // Logging in with the new password writes nothing either.
    QTest::keyClicks(f.find<QLineEdit>(ScreenId::Form1, "username"), "ravi");
    QTest::keyClicks(f.find<QLineEdit>(ScreenId::Form1, "password"), second);
    QTest::mouseClick(f.find<QPushButton>(ScreenId::Form1, "Login"), Qt::LeftButton);
    QCOMPARE(f.flow->front(), ScreenId::Form5);
    checkFiles();
}

void TestRegistration::newAccountLogsInFromTheStartupLogin()
{
    FlowFixture f;
    f.flow->start();
    // The login screen built at start-up is kept to check that the very same object comes back
    // after sign-up.
    QWidget *startupLogin = f.flow->screen(ScreenId::Form1);
    // Command1 on the start panel leads to Form2, which must be a Splash.
    QTest::mouseClick(f.flow->startPage()->startPanel()->findChild<QPushButton *>("Command1"),
                      Qt::LeftButton);
    auto *splash = qobject_cast<Splash *>(f.flow->screen(ScreenId::Form2));
    QVERIFY(splash);
    // The splash is ticked by hand a fixed number of times, after which Form6 must be in front.
    for (int tick = 0; tick < 21; ++tick)
        splash->tick();
    QCOMPARE(f.flow->front(), ScreenId::Form6);

    type(f, {"Asha Rao", "asha", "Velmora1", "home town"});
    click(f, "Command3");
    FlowFixture::settle();
    // The login screen of the start-up comes to the front as it was.
    QCOMPARE(f.flow->front(), ScreenId::Form1);
    QCOMPARE(f.flow->screen(ScreenId::Form1), startupLogin);

    // "Asha" with a capital logs in to the asha account, since user names match without regard to
    // case.
    QTest::keyClicks(f.find<QLineEdit>(ScreenId::Form1, "username"), "Asha");
    QTest::keyClicks(f.find<QLineEdit>(ScreenId::Form1, "password"), "Velmora1");
    QTest::mouseClick(f.find<QPushButton>(ScreenId::Form1, "Login"), Qt::LeftButton);
    QCOMPARE(f.dialogs.messages().size(), 1);
    QCOMPARE(f.dialogs.messages()[0].text, QString(" Login Successful."));
    QCOMPARE(f.flow->front(), ScreenId::Form5);
}

void TestRegistration::storeFailureKeepsEverythingTyped_data()
{
    QTest::addColumn<QString>("button");
    QTest::newRow("Add Details") << "Command1";
    QTest::newRow("Sign Up") << "Command3";
}

void TestRegistration::storeFailureKeepsEverythingTyped()
{
    QFETCH(QString, button);
    const QByteArray buttonName = button.toLatin1();

    FlowFixture f;
    openRegistration(f);
    type(f, kAsha);
    // The table is renamed after typing, so the screen opened on a working store and fails only at
    // the press.
    f.data.exec(Database::Login, R"(ALTER TABLE "Log" RENAME TO "LogAway")");
    click(f, buttonName.constData());
    FlowFixture::settle();

    QCOMPARE(f.dialogs.messages().size(), 1);
    QCOMPARE(f.dialogs.messages()[0].icon, MessageIcon::Critical);
    QCOMPARE(f.flow->front(), ScreenId::Form6);
    QCOMPARE(texts(f), QStringList({kAsha.name, kAsha.username, kAsha.password, kAsha.hint}));

    // Once the store answers again, the same press stores the account once.
    f.data.exec(Database::Login, R"(ALTER TABLE "LogAway" RENAME TO "Log")");
    // After the rename back, the same press stores exactly one row with no new message. Sign Up
    // moves on to Form1, while Add Details empties the boxes.
    click(f, buttonName.constData());
    FlowFixture::settle();
    QCOMPARE(f.dialogs.messages().size(), 1);
    if (button == "Command3")
        QCOMPARE(f.flow->front(), ScreenId::Form1);
    else
        QCOMPARE(texts(f), QStringList({"", "", "", ""}));
    const QList<QVariantList> rows = storedAccounts(f.data);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0][1].toString(), kAsha.username);
    QVERIFY(verifyPassword(rows[0][2].toString(), kAsha.password));
}

void TestRegistration::storeUnreachableWhileOpening()
{
    if (testsOnServer())
        QSKIP("a database file moved away");
    FlowFixture f;
    // The accounts database cannot be opened at all while the screens open.
    const QString file = f.data.store().location(Database::Login);
    // The file is moved aside and a folder made at its path, so the database cannot be opened
    // there while the screens open.
    QVERIFY(QFile::rename(file, file + ".away"));
    QVERIFY(QDir().mkdir(file));
    openRegistration(f);
    QCOMPARE(f.flow->front(), ScreenId::Form6); // it opens anyway, and says why it cannot store
    // Form6 opens anyway, and every message shown while it opens is critical.
    QVERIFY(!f.dialogs.messages().isEmpty());
    for (const ShownBox &b : f.dialogs.messages())
        QCOMPARE(b.icon, MessageIcon::Critical);

    type(f, kAsha);
    // The file is put back before the press. Sign Up must then store the row with no new message,
    // so the store is tried again at the press.
    QVERIFY(QDir().rmdir(file));
    QVERIFY(QFile::rename(file + ".away", file));
    const int told = int(f.dialogs.messages().size());
    click(f, "Command3");
    FlowFixture::settle();
    QCOMPARE(f.dialogs.messages().size(), told);
    QCOMPARE(f.flow->front(), ScreenId::Form1);
    const QList<QVariantList> rows = storedAccounts(f.data);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0][0].toString(), kAsha.name);
    QCOMPARE(rows[0][1].toString(), kAsha.username);
    QCOMPARE(rows[0][3].toString(), kAsha.hint);
    QVERIFY(verifyPassword(rows[0][2].toString(), kAsha.password));
}

void TestRegistration::lockHeldByAnotherProgram()
{
    if (testsOnServer())
        QSKIP("a lock on the SQLite file");
    FlowFixture f;
    // The busy wait is cut to 100 ms so the held lock fails the press quickly.
    BusyWait shortWait = f.data.store().busyWait();
    shortWait.milliseconds = 100;
    f.data.store().setBusyWait(shortWait);
    openRegistration(f);
    // What the screens do when a statement starts waiting, watched.
    bool waitCursorWhileWaiting = false;
    BusyWait watched = f.data.store().busyWait();
    QVERIFY(watched.waiting);
    // Wraps the waiting callback the screens installed. It runs theirs first, then records whether
    // a wait cursor is set at that moment.
    watched.waiting = [&, screens = watched.waiting] {
        screens();
        waitCursorWhileWaiting = QApplication::overrideCursor() &&
                                 QApplication::overrideCursor()->shape() == Qt::WaitCursor;
    };
    f.data.store().setBusyWait(watched);
    // Starts true, so the check below fails if no message was ever shown.
    bool waitCursorUnderMessage = true;
    f.dialogs.onMessage(
        [&](const ShownBox &) { waitCursorUnderMessage = QApplication::overrideCursor(); });

    type(f, kAsha);
    LockHolder holder;
    // The Login database's lock stays held until release() is called.
    QVERIFY2(holder.hold(f.data.store(), Database::Login), qPrintable(holder.error()));
    click(f, "Command3");
    FlowFixture::settle();

    QVERIFY(waitCursorWhileWaiting);
    QVERIFY(!waitCursorUnderMessage);
    QVERIFY(!QApplication::overrideCursor());
    QCOMPARE(f.dialogs.messages().size(), 1);
    const QString told = f.dialogs.messages()[0].text;
    // The message must say the store is busy and ask the operator to try again.
    QVERIFY2(told.contains("busy with another program") && told.contains("try again"),
             qPrintable(told));
    QCOMPARE(f.flow->front(), ScreenId::Form6);
    QCOMPARE(texts(f), QStringList({kAsha.name, kAsha.username, kAsha.password, kAsha.hint}));

    // The other program is done: the same press stores the account.
    QVERIFY(holder.release());
    click(f, "Command3");
    FlowFixture::settle();
    QCOMPARE(f.dialogs.messages().size(), 1);
    QCOMPARE(f.flow->front(), ScreenId::Form1);
    QCOMPARE(storedAccounts(f.data).size(), 1);
}

// Reuses the Add Details and Sign Up rows.
void TestRegistration::accountIntoARemovedFolderIsNotTakenForStored_data()
{
    storeFailureKeepsEverythingTyped_data();
}

void TestRegistration::accountIntoARemovedFolderIsNotTakenForStored()
{
    if (testsOnServer())
        QSKIP("a folder of files only");
    QFETCH(QString, button);
    const QByteArray buttonName = button.toLatin1();

    FlowFixture f;
    openRegistration(f);
    type(f, kAsha);
    // The data folder goes while the screen is open: its connection still writes, into a file
    // no one will read again.
    QVERIFY(QDir(f.data.folder()).removeRecursively());
    click(f, buttonName.constData());
    FlowFixture::settle();

    QCOMPARE(f.dialogs.messages().size(), 1);
    const ShownBox told = f.dialogs.messages()[0];
    QCOMPARE(told.icon, MessageIcon::Critical);
    // The message must say that the folder is missing.
    QVERIFY2(told.text.contains("folder") && told.text.contains("missing"), qPrintable(told.text));
    QCOMPARE(f.flow->front(), ScreenId::Form6);
    QCOMPARE(texts(f), QStringList({kAsha.name, kAsha.username, kAsha.password, kAsha.hint}));

    // The folder is back with a store in it: the same press stores the account there, once.
    QString error;
    // mkpath recreates the folder and open() recreates the store in it. The same press then stores
    // the account once, with no new message.
    QVERIFY(QDir().mkpath(f.data.folder()));
    QVERIFY2(f.data.store().open(&error), qPrintable(error));
    click(f, buttonName.constData());
    FlowFixture::settle();
    QCOMPARE(f.dialogs.messages().size(), 1);
    const QList<QVariantList> rows = storedAccounts(f.data);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0][1].toString(), kAsha.username);
    QVERIFY(verifyPassword(rows[0][2].toString(), kAsha.password));
}

void TestRegistration::design()
{
    FlowFixture f;
    openRegistration(f);
    QWidget *screen = f.flow->screen(ScreenId::Form6);
    QCOMPARE(screen->windowTitle(), QString("Registration Form"));

    const QList<QPair<const char *, const char *>> captions{
        {"Label6", "Registration Form"},
        {"Label1", "Enter Name Of User -:"},
        {"Label2", "Enter Username For Login -:"},
        {"Label3", "Enter Password -:"},
        {"Label5", "Hint For Password -:"},
        {"Label4", "Already has Account....? Click Below "}};
    for (const auto &[name, caption] : captions)
        QCOMPARE(f.find<QLabel>(ScreenId::Form6, name)->text(), QString(caption));
    QVERIFY(f.find<QLabel>(ScreenId::Form6, "Label4")->font().underline());

    auto *add = f.find<QPushButton>(ScreenId::Form6, "Command1");
    auto *signUp = f.find<QPushButton>(ScreenId::Form6, "Command3");
    QCOMPARE(add->text(), QString("Add Details"));
    QCOMPARE(add->toolTip(), QString("Click Here To Add Details Of User Into The Database"));
    QCOMPARE(signUp->text(), QString("Sign Up"));
    QCOMPARE(signUp->toolTip(), QString("Click Here To Go On Login Page"));

    const QList<QPair<const char *, const char *>> buddies{
        {"Label1", "Text1"}, {"Label2", "Text2"}, {"Label3", "Text3"}, {"Label5", "Text5"}};
    for (const auto &[label, text] : buddies)
        QCOMPARE(f.find<QLabel>(ScreenId::Form6, label)->buddy(), box(f, text));
    for (const char *name : {"Text1", "Text2"})
        QCOMPARE(box(f, name)->echoMode(), QLineEdit::Normal);
    // The hint box masks its text just like the password box.
    for (const char *name : {"Text3", "Text5"}) {
        QLineEdit *b = box(f, name);
        QCOMPARE(b->echoMode(), QLineEdit::Password);
        QCOMPARE(b->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, b),
                 int('*'));
    }

    // Tab visits the boxes and buttons in the designed order, and nothing else.
    QStringList order;
    QWidget *w = box(f, "Text1");
    // Goes once round the circular focus chain, starting at Text1 and stopping when Text1 comes
    // round again.
    do {
        if ((w->focusPolicy() & Qt::TabFocus) && screen->isAncestorOf(w) && !w->isHidden())
            order << w->objectName();
        w = w->nextInFocusChain();
    } while (w != box(f, "Text1"));
    QCOMPARE(order, QStringList({"Text1", "Text2", "Text3", "Text5", "Command1", "Command3"}));
}

QTEST_MAIN(TestRegistration)
#include "tst_registration.moc"
