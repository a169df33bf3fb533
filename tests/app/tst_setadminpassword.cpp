// "kovrano set-admin-password" on the real executable: the new password is read twice from
// standard input, refused when empty or different, and only its hash reaches the store.

#include "data/adminpassword.h"
#include "data/store.h"
#include "fixtures.h"
#include "kovranoprocess.h"

#include <QTemporaryDir>
#include <QTest>

using namespace kovrano;

namespace {

// Opens the store in the folder afresh on every call, so it sees only what the finished process
// left behind, and returns Accepted or Refused; a Failed result aborts the whole test, because an
// error while checking says nothing about the password.
AdminPassword::Result check(const QString &folder, const QString &typed)
{
    std::unique_ptr<Store> store = Store::sqlite(folder);
    QString error;
    if (!store->open(&error))
        qFatal("store: %s", qPrintable(error));
    const AdminPassword::Result result = AdminPassword(*store).check(typed, &error);
    if (result == AdminPassword::Result::Failed)
        qFatal("admin password: %s", qPrintable(error));
    return result;
}

} // namespace

class TestSetAdminPassword : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void readsTheNewPasswordTwice_data();
    void readsTheNewPasswordTwice();
};

void TestSetAdminPassword::initTestCase()
{
    QVERIFY2(QFile::exists(test::kovranoExecutable()), "build the kovrano executable first");
}

// Each row's input goes to standard input; password must be accepted afterwards and every entry of
// refused must not be. Failing rows expect "Gr33nT1p" to be accepted, so the untouched new store
// is expected to accept that one.
void TestSetAdminPassword::readsTheNewPasswordTwice_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("password"); // the password afterwards
    QTest::addColumn<QStringList>("refused");

    // Used by rows that stop early: neither the attempted password nor the empty string may work
    // afterwards.
    const QStringList defaultRefused{"Kitchen#42", ""};
    // The lower-case variant in refused shows the comparison keeps letter case, and the old
    // password being refused shows the new one replaced it.
    QTest::newRow("the same twice") << QByteArray("Kitchen#42\nKitchen#42\n") << 0 << "Kitchen#42"
                                    << QStringList{"Gr33nT1p", "kitchen#42"};
    // A carriage return before each line end is dropped, since plain "Kitchen#42" is accepted
    // afterwards.
    QTest::newRow("line ends of another system") << QByteArray("Kitchen#42\r\nKitchen#42\r\n") << 0
                                                 << "Kitchen#42" << QStringList{"Gr33nT1p"};
    // Blanks at either end are kept, not trimmed: the trimmed "Kitchen 42" must be refused.
    QTest::newRow("blanks are part of it") << QByteArray(" Kitchen 42 \n Kitchen 42 \n") << 0
                                           << " Kitchen 42 " << QStringList{"Kitchen 42"};
    // A last line without a line end still counts as the second reading.
    QTest::newRow("no line end at the end")
        << QByteArray("Kitchen#42\nKitchen#42") << 0 << "Kitchen#42" << QStringList{"Gr33nT1p"};
    QTest::newRow("two different") << QByteArray("Kitchen#42\nKitchen#43\n") << 1 << "Gr33nT1p"
                                   << QStringList{"Kitchen#42", "Kitchen#43"};
    QTest::newRow("empty") << QByteArray("\n\n") << 1 << "Gr33nT1p" << defaultRefused;
    // Blank-only entries count as empty; neither the blanks nor the empty string may become the
    // password.
    QTest::newRow("blanks only") << QByteArray("   \n   \n") << 1 << "Gr33nT1p"
                                 << QStringList{"   ", ""};
    QTest::newRow("tabs and blanks only")
        << QByteArray(" \t \n \t \n") << 1 << "Gr33nT1p" << QStringList{" \t "};
    // The second reading meets the end of input, which is refused like a mismatch with status 1.
    QTest::newRow("only once") << QByteArray("Kitchen#42\n") << 1 << "Gr33nT1p" << defaultRefused;
    QTest::newRow("no input") << QByteArray() << 1 << "Gr33nT1p" << defaultRefused;
}

void TestSetAdminPassword::readsTheNewPasswordTwice()
{
    QFETCH(QByteArray, input);
    QFETCH(int, exitCode);
    QFETCH(QString, password);
    QFETCH(QStringList, refused);

    // folder is the data folder and config is given to the run as its settings location, both
    // empty and removed when the test ends.
    QTemporaryDir folder, config;
    const test::CommandRun run =
        test::runKovrano({"--data-dir", folder.path(), "set-admin-password"}, config.path(), input);
    QCOMPARE(run.exitCode, exitCode);
    // Every refusal reports on the error output that nothing changed; a success names the store
    // folder in quotes on standard output.
    if (exitCode != 0)
        QVERIFY2(run.err.contains("nothing was changed"), qPrintable(run.err));
    else // the store changed is named
        QVERIFY2(run.out.contains(QString("\"%1\"").arg(folder.path())), qPrintable(run.out));

    // Checked after both outcomes: on success the new password works, on refusal the earlier one
    // still does.
    QCOMPARE(check(folder.path(), password), AdminPassword::Result::Accepted);
    for (const QString &other : refused)
        QCOMPARE(check(folder.path(), other), AdminPassword::Result::Refused);
    // A plain byte search of the store files for the UTF-8 password; finding it there would mean
    // the text itself was written.
    if (exitCode == 0)
        QVERIFY(!test::storeFileBytes(folder.path()).contains(password.toUtf8()));
}

QTEST_GUILESS_MAIN(TestSetAdminPassword)
#include "tst_setadminpassword.moc"
