// The bill book on a real store: numbering by a row taken on opening, the settled bill filled
// into that row on the one connection it holds, a fresh connection after a failure, a row that
// went away before settling, and a row handed over whose arrival could not be seen.

#include "billing/billbook.h"
#include "fixtures.h"

#include <QSqlDatabase>
#include <QTest>

using namespace kovrano;
using namespace kovrano::test;

namespace {

// A bill as the bill screen hands it over, with its date and net total only.
BillRecord bill(const QString &date, const QString &amount)
{
    BillRecord b;
    b.date = date;
    b.amount = b.net = amount;
    return b;
}

// The stored bills as "Bno bdate amt", an empty column as "-".
QStringList bills(TempStore &t)
{
    QStringList out;
    for (const QVariantList &row :
         t.rows(Database::BillS, "SELECT Bno, bdate, amt FROM Billl ORDER BY _key")) {
        QStringList texts;
        for (const QVariant &v : row)
            texts << (v.isNull() ? QString("-") : v.toString());
        out << texts.join(' ');
    }
    return out;
}

// A commit that fails: the row is filled in, but a deferred rule it breaks is checked only when
// the transaction commits.
void failCommits(TempStore &t)
{
    t.exec(Database::BillS, "CREATE TABLE parent (id INTEGER PRIMARY KEY)");
    t.exec(Database::BillS, "CREATE TABLE child (p INTEGER REFERENCES parent(id) "
                            "DEFERRABLE INITIALLY DEFERRED)");
    t.addTrigger(Database::BillS, "failAtCommit", "AFTER UPDATE", "Billl",
                 "INSERT INTO child VALUES (42)");
}
void commitAgain(TempStore &t)
{
    t.dropTrigger(Database::BillS, "failAtCommit", "Billl");
}

// A bill book whose look at the table can be made to fail, as when the store cannot be reached
// at that moment.
class BlindBillBook : public BillBook
{
public:
    using BillBook::BillBook;
    int blindLooks = 0; // so many looks cannot tell
    int looks = 0;

protected:
    BillPresence lookFor(const Handed &handed, QString *error) override
    {
        ++looks;
        if (blindLooks > 0) {
            --blindLooks;
            *error = QStringLiteral("the store cannot be reached");
            return BillPresence::Unknown;
        }
        return BillBook::lookFor(handed, error);
    }
};

} // namespace

class TestBillBook : public QObject
{
    Q_OBJECT
private slots:
    void numbersFromTheLastRow_data();
    void numbersFromTheLastRow();
    void settledBillIsOneRowOnTheOneConnection();
    void openBillsHoldTheirNumbers();
    void numberedRowGoneBeforeSettling_data();
    void numberedRowGoneBeforeSettling();
    void failedStoreIsToldAndTheNextTryStores_data();
    void failedStoreIsToldAndTheNextTryStores();
    void failedCommitIsLookedFor();
    void lostServerConnectionIsToldAndTheNextTryStores();
    void handedRowLookedForBeforeStoringAgain_data();
    void handedRowLookedForBeforeStoringAgain();
    void lateCommitKeepsTheBillItsNumber_data();
    void lateCommitKeepsTheBillItsNumber();
    void unwritableBillsRefuseToOpen_data();
    void unwritableBillsRefuseToOpen();
};

void TestBillBook::numbersFromTheLastRow_data()
{
    QTest::addColumn<QVariantList>("stored");
    QTest::addColumn<QString>("last");
    QTest::addColumn<QString>("next");
    QTest::newRow("no bill yet") << QVariantList{} << ""
                                 << "1";
    QTest::newRow("last is 17") << QVariantList{3, 17} << "17"
                                << "18";
    QTest::newRow("last 5 after 9") << QVariantList{9, 5} << "5"
                                    << "6";
    QTest::newRow("last has no number") << QVariantList{4, QVariant()} << ""
                                        << "1";
    QTest::newRow("last starts with letters") << QVariantList{4, "B12"} << "B12"
                                              << "1";
    QTest::newRow("seven digits") << QVariantList{1, 9999999} << "9999999"
                                  << "10000000";
    // A number no two bills may share: the largest stored number plus one instead.
    QTest::newRow("next is held already") << QVariantList{6, 9, 5} << "5"
                                          << "10";
}

void TestBillBook::numbersFromTheLastRow()
{
    QFETCH(QVariantList, stored);
    QFETCH(QString, last);
    QFETCH(QString, next);
    if (testsOnServer() && !stored.isEmpty() && stored.last().typeId() == QMetaType::QString)
        QSKIP("a bill number column of the server holds numbers only");
    TempStore t;
    for (const QVariant &n : stored)
        t.exec(Database::BillS, "INSERT INTO Billl (Bno, bdate, amt) VALUES (?, '2026-12-01', 10)",
               {n});
    BillBook book(t.store());
    QString error;
    QVERIFY2(book.open(&error), qPrintable(error));
    QCOMPARE(book.lastNumber(), last);
    QCOMPARE(book.number(), next);
    QCOMPARE(book.lastDate(), stored.isEmpty() ? QString() : QString("01/12/2026"));
    // Opening takes the number at once with a row of its own.
    const QStringList rows = bills(t);
    QCOMPARE(rows.size(), stored.size() + 1);
    QCOMPARE(rows.last(), next + " - -");
}

void TestBillBook::settledBillIsOneRowOnTheOneConnection()
{
    TempStore t;
    t.exec(Database::BillS, "INSERT INTO Billl (Bno) VALUES (17)");
    BillBook book(t.store());
    QString error;
    QVERIFY(book.open(&error));
    const QStringList connections = QSqlDatabase::connectionNames();

    const BillBook::Settled settled = book.settle(bill("12/12/2026", "300.775"));
    QCOMPARE(settled.outcome, BillBook::Outcome::Stored);
    QCOMPARE(settled.amount, QString("300.775"));
    QVERIFY(book.isStored());
    // No connection was opened for storing or checking the bill.
    QCOMPARE(QSqlDatabase::connectionNames(), connections);

    // A second settle stores nothing more, nor does closing.
    QCOMPARE(book.settle(bill("12/12/2026", "1")).outcome, BillBook::Outcome::Stored);
    book.close();
    QCOMPARE(bills(t), (QStringList{"17 - -", "18 2026-12-12 300.775"}));
}

// Two terminals with a bill open each: neither can take the other's number, whichever settles
// first, and a bill closed unsettled keeps its number from the next bill.
void TestBillBook::openBillsHoldTheirNumbers()
{
    TempStore t;
    t.exec(Database::BillS, "INSERT INTO Billl (Bno, bdate, amt) VALUES (4, '2026-12-01', 10)");
    BillBook first(t.store()), second(t.store());
    QString error;
    QVERIFY2(first.open(&error), qPrintable(error));
    QVERIFY2(second.open(&error), qPrintable(error));
    QCOMPARE(first.number(), QString("5"));
    QCOMPARE(second.number(), QString("6"));
    QCOMPARE(second.lastNumber(), QString("5")); // the row stored last before it
    QCOMPARE(second.settle(bill("12/12/2026", "60")).outcome, BillBook::Outcome::Stored);
    first.close();
    second.close();
    QCOMPARE(bills(t), (QStringList{"4 2026-12-01 10", "5 - -", "6 2026-12-12 60"}));
    BillBook next(t.store());
    QVERIFY(next.open(&error));
    QCOMPARE(next.number(), QString("7"));
}

void TestBillBook::numberedRowGoneBeforeSettling_data()
{
    QTest::addColumn<QString>("meanwhile"); // done to the bill's row while the bill is open
    QTest::addColumn<QString>("number");    // the number the bill is stored with
    QTest::addColumn<QStringList>("stored");
    QTest::newRow("taken away") << "DELETE FROM Billl WHERE Bno = 4"
                                << "4" << QStringList{"3 2026-12-01 10", "4 2026-12-12 105"};
    QTest::newRow("taken away, its number given again")
        << "DELETE FROM Billl WHERE Bno = 4; "
           "INSERT INTO Billl (Bno, bdate, amt) VALUES (4, '2026-12-02', 20)"
        << "5" << QStringList{"3 2026-12-01 10", "4 2026-12-02 20", "5 2026-12-12 105"};
    QTest::newRow("another bill stored in its place")
        << "UPDATE Billl SET bdate = '2026-12-02', amt = 20 WHERE Bno = 4"
        << "5" << QStringList{"3 2026-12-01 10", "4 2026-12-02 20", "5 2026-12-12 105"};
}

// As when the bills are put back from a copy made before the bill opened: the bill is still
// stored, once, under the next free number, and nothing of the other rows changes.
void TestBillBook::numberedRowGoneBeforeSettling()
{
    QFETCH(QString, meanwhile);
    QFETCH(QString, number);
    QFETCH(QStringList, stored);
    TempStore t;
    t.exec(Database::BillS, "INSERT INTO Billl (Bno, bdate, amt) VALUES (3, '2026-12-01', 10)");
    BillBook book(t.store());
    QString error;
    QVERIFY(book.open(&error));
    QCOMPARE(book.number(), QString("4"));
    for (const QString &statement : meanwhile.split("; "))
        t.exec(Database::BillS, statement);
    const BillBook::Settled settled = book.settle(bill("12/12/2026", "105"));
    QVERIFY2(settled.outcome == BillBook::Outcome::Stored, qPrintable(settled.message));
    QCOMPARE(book.number(), number);
    book.close();
    QCOMPARE(bills(t), stored);
}

void TestBillBook::failedStoreIsToldAndTheNextTryStores_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("told");
    QTest::newRow("store refuses") << "refuses"
                                   << "disk full";
    QTest::newRow("row not kept") << "loses"
                                  << "did not keep it";
}

void TestBillBook::failedStoreIsToldAndTheNextTryStores()
{
    QFETCH(QString, fault);
    QFETCH(QString, told);
    TempStore t;
    BillBook book(t.store());
    QString error;
    QVERIFY(book.open(&error));
    if (fault == "refuses")
        t.addRefusal(Database::BillS, "fail", "BEFORE UPDATE", "Billl", "disk full");
    else
        t.addTrigger(Database::BillS, "fail", "AFTER UPDATE", "Billl",
                     "DELETE FROM Billl WHERE _key = NEW._key");
    const QStringList opened = QSqlDatabase::connectionNames();
    const BillBook::Settled failed = book.settle(bill("12/12/2026", "105"));
    QCOMPARE(failed.outcome, BillBook::Outcome::NotStored);
    QVERIFY2(failed.message.startsWith("The bill could not be stored.") &&
                 failed.message.contains(told) &&
                 failed.message.contains(t.store().location(Database::BillS)) &&
                 failed.message.contains("press \"Calculate Net Amt\" again"),
             qPrintable(failed.message));
    QVERIFY(!book.isStored());
    QCOMPARE(bills(t), QStringList{"1 - -"});

    // The fault is mended while the bill stays open: the next try stores it, once, through a
    // fresh connection.
    t.dropTrigger(Database::BillS, "fail", "Billl");
    const BillBook::Settled stored = book.settle(bill("12/12/2026", "105"));
    QVERIFY2(stored.outcome == BillBook::Outcome::Stored, qPrintable(stored.message));
    QVERIFY(QSqlDatabase::connectionNames() != opened);
    book.close();
    QCOMPARE(bills(t), QStringList{"1 2026-12-12 105"});
}

void TestBillBook::failedCommitIsLookedFor()
{
    TempStore t;
    failCommits(t);
    BlindBillBook book(t.store());
    QString error;
    QVERIFY(book.open(&error));
    // The commit fails; a look of its own finds no row, so the bill is not stored.
    const BillBook::Settled failed = book.settle(bill("12/12/2026", "50"));
    QCOMPARE(failed.outcome, BillBook::Outcome::NotStored);
    QVERIFY2(failed.message.contains("foreign key", Qt::CaseInsensitive),
             qPrintable(failed.message));
    QCOMPARE(book.looks, 1);
    QVERIFY(!book.isUnconfirmed());
    QCOMPARE(bills(t), QStringList{"1 - -"});
    commitAgain(t);
    QCOMPARE(book.settle(bill("12/12/2026", "50")).outcome, BillBook::Outcome::Stored);
    QCOMPARE(book.looks, 1); // nothing was pending
    QCOMPARE(bills(t), QStringList{"1 2026-12-12 50"});
}

void TestBillBook::lostServerConnectionIsToldAndTheNextTryStores()
{
    if (!testsOnServer())
        QSKIP("needs the server");
    TempStore t;
    BillBook book(t.store());
    QString error;
    QVERIFY(book.open(&error));
    // The server drops every connection of this database but the one that asks.
    t.exec(Database::BillS, "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE "
                            "datname = current_database() AND pid <> pg_backend_pid()");
    const BillBook::Settled lost = book.settle(bill("12/12/2026", "105"));
    QCOMPARE(lost.outcome, BillBook::Outcome::NotStored);
    QVERIFY2(lost.message.contains("cannot be reached") && lost.message.contains("127.0.0.1:"),
             qPrintable(lost.message));
    const BillBook::Settled stored = book.settle(bill("12/12/2026", "105"));
    QVERIFY2(stored.outcome == BillBook::Outcome::Stored, qPrintable(stored.message));
    QCOMPARE(bills(t), QStringList{"1 2026-12-12 105"});
}

void TestBillBook::handedRowLookedForBeforeStoringAgain_data()
{
    QTest::addColumn<bool>("arrived"); // the handed row turns out to be in the table
    QTest::newRow("it had arrived") << true;
    QTest::newRow("it had not") << false;
}

// A row whose commit failed while the table could not be looked at: nothing of the bill may be
// stored twice, nor lost.
void TestBillBook::handedRowLookedForBeforeStoringAgain()
{
    QFETCH(bool, arrived);
    TempStore t;
    t.exec(Database::BillS, "INSERT INTO Billl (Bno) VALUES (7)");
    failCommits(t);
    BlindBillBook book(t.store());
    book.blindLooks = 2;
    QString error;
    QVERIFY(book.open(&error));
    const BillBook::Settled handed = book.settle(bill("12/12/2026", "300.775"));
    QCOMPARE(handed.outcome, BillBook::Outcome::Unconfirmed);
    QVERIFY2(handed.message.contains("cannot be checked") &&
                 handed.message.contains("the store cannot be reached"),
             qPrintable(handed.message));
    QVERIFY(book.isUnconfirmed() && !book.isStored());

    // Pressed again while the table still cannot be looked at: nothing is written.
    const BillBook::Settled stillBlind = book.settle(bill("12/12/2026", "290"));
    QCOMPARE(stillBlind.outcome, BillBook::Outcome::Unconfirmed);
    QCOMPARE(bills(t), (QStringList{"7 - -", "8 - -"}));

    commitAgain(t);
    if (arrived) // as if the failed commit had reached the file after all
        t.exec(Database::BillS,
               "UPDATE Billl SET bdate = '2026-12-12', amt = 300.775 WHERE Bno = 8");
    // The look now sees: found, the handed row is the bill, whatever the new press brings;
    // not found, the bill is stored now, with what this press brings.
    const BillBook::Settled seen = book.settle(bill("12/12/2026", "290"));
    QVERIFY2(seen.outcome == BillBook::Outcome::Stored, qPrintable(seen.message));
    QCOMPARE(seen.amount, arrived ? QString("300.775") : QString("290"));
    book.close();
    QCOMPARE(bills(t),
             (QStringList{"7 - -", arrived ? "8 2026-12-12 300.775" : "8 2026-12-12 290"}));
}

void TestBillBook::lateCommitKeepsTheBillItsNumber_data()
{
    QTest::addColumn<QString>("again"); // the net total the next press brings
    QTest::newRow("pressed again as it was") << "300.775";
    QTest::newRow("discount changed meanwhile") << "290";
}

// A commit whose arrival was not seen, and not found by the look that followed, lands after all:
// the next press finds the bill's own row filled with what was handed over, which is this bill,
// not a row gone, so the sale is not stored a second time under the next number.
void TestBillBook::lateCommitKeepsTheBillItsNumber()
{
    QFETCH(QString, again);
    TempStore t;
    failCommits(t);
    BlindBillBook book(t.store());
    QString error;
    QVERIFY(book.open(&error));
    QCOMPARE(book.settle(bill("12/12/2026", "300.775")).outcome, BillBook::Outcome::NotStored);
    QCOMPARE(book.looks, 1);
    commitAgain(t);
    t.exec(Database::BillS, "UPDATE Billl SET bdate = '2026-12-12', amt = 300.775 WHERE Bno = 1");
    const BillBook::Settled settled = book.settle(bill("12/12/2026", again));
    QVERIFY2(settled.outcome == BillBook::Outcome::Stored, qPrintable(settled.message));
    QCOMPARE(settled.amount, QString("300.775"));
    QCOMPARE(book.number(), QString("1"));
    book.close();
    QCOMPARE(bills(t), QStringList{"1 2026-12-12 300.775"});
}

void TestBillBook::unwritableBillsRefuseToOpen_data()
{
    addBillNumberFaultRows();
}

// A bill that cannot take its number does not open, and says why; mended, it opens.
void TestBillBook::unwritableBillsRefuseToOpen()
{
    if (testsOnServer())
        QSKIP("faults arranged on the SQLite files");
    QFETCH(QString, fault);
    QFETCH(QString, told);
    TempStore t;
    setBillNumberFault(t, fault, true);
    QString error;
    QVERIFY(!BillBook::canOpen(t.store(), &error));
    QVERIFY2(error.contains(told) && error.contains("BillS.sqlite"), qPrintable(error));
    BillBook book(t.store());
    QVERIFY(!book.open(&error));
    QVERIFY2(error.contains(told), qPrintable(error));
    setBillNumberFault(t, fault, false);
    QVERIFY2(BillBook::canOpen(t.store(), &error), qPrintable(error));
    QVERIFY2(book.open(&error), qPrintable(error));
    QCOMPARE(bills(t), QStringList{"1 - -"});
}

QTEST_MAIN(TestBillBook)
#include "tst_billbook.moc"
