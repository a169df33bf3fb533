// Setting up the restaurant in the store: the forms of the header's telephone numbers and GSTIN,
// the header shared through the store, the table numbers, and the sample restaurant.

#include "data/restaurantheader.h"
#include "data/restauranttables.h"
#include "data/sampledata.h"
#include "fixtures.h"

#include <QTest>

using namespace kovrano;
using namespace kovrano::test;

// QtTest runs each private slot as one test case, and each slot ending in _data fills the named
// rows that the slot of the same name reads back with QFETCH, once per row.
class TestRestaurantSetup : public QObject
{
    Q_OBJECT
private slots:
    void gstin_data();
    void gstin();
    void forms_data();
    void forms();
    void headerIsStoredOnceAndShared();
    void tableNumbers_data();
    void tableNumbers();
    void tableNumbersReplaceTheRowsInOrder();
    void failedSampleDataTakesBackOnlyItsOwnRows_data();
    void failedSampleDataTakesBackOnlyItsOwnRows();
};

void TestRestaurantSetup::gstin_data()
{
    // Each row pairs a candidate number with whether checkGstin must accept it.
    QTest::addColumn<QString>("gstin");
    QTest::addColumn<bool>("valid");
    // Valid numbers worked out by hand with the weights 1, 2, 1, 2...
    QTest::newRow("Rajasthan") << "08ABCDE1234F1Z0" << true;
    QTest::newRow("Maharashtra") << "27AAPFU0939F1ZV" << true;
    QTest::newRow("Karnataka") << "29AAGCB7383J1Z4" << true;
    QTest::newRow("Tamil Nadu") << "33AAACH3125B1ZG" << true;
    QTest::newRow("Delhi") << "07AAACI1681G1ZR" << true;
    QTest::newRow("Gujarat") << "24ABCPM1234L1ZW" << true;
    // The four rows below each change the valid Maharashtra number in one way: its last character,
    // one digit, two neighbouring letters, or its two state digits, and each must be refused.
    QTest::newRow("last character changed") << "27AAPFU0939F1ZW" << false;
    QTest::newRow("one digit mistyped") << "27AAPFU0938F1ZV" << false;
    QTest::newRow("two characters swapped") << "27AAPUF0939F1ZV" << false;
    QTest::newRow("state digits swapped") << "72AAPFU0939F1ZV" << false;
    // The rows from here on break the form rather than the check character: the length, the case,
    // a digit where a letter stands, another letter where Z stands, a blank, or nothing at all.
    QTest::newRow("14 characters") << "27AAPFU0939F1Z" << false;
    QTest::newRow("16 characters") << "27AAPFU0939F1ZVV" << false;
    QTest::newRow("small letters") << "27aapfu0939f1zv" << false;
    QTest::newRow("not a PAN") << "27AAPF10939F1Z2" << false;
    QTest::newRow("no Z") << "27AAPFU0939F1AV" << false;
    QTest::newRow("blank inside") << "27AAPFU 939F1ZV" << false;
    QTest::newRow("empty") << "" << false;
}

void TestRestaurantSetup::gstin()
{
    QFETCH(QString, gstin);
    QFETCH(bool, valid);
    // An empty result means accepted and any text means refused, so the test reads the verdict
    // from isEmpty alone.
    const QString problem = checkGstin(gstin);
    QCOMPARE(problem.isEmpty(), valid);
    // A refusal must name the GSTIN in its message, so the operator knows which field is wrong.
    if (!valid)
        QVERIFY2(problem.contains("GSTIN"), qPrintable(problem));
    // For each accepted number, the character computed from the first 14 characters must equal the
    // 15th (index 14), so the hand-worked rows also test gstinCheckCharacter on its own.
    if (valid)
        QCOMPARE(kovrano::gstinCheckCharacter(gstin.left(14)), gstin.at(14));
}

void TestRestaurantSetup::forms_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("valid");
    // Only exactly ten digits with nothing else are accepted; a digit too few or too many, a +91
    // prefix or a blank is refused.
    QTest::newRow("mobile") << "mobile"
                            << "9876543210" << true;
    QTest::newRow("mobile 9 digits") << "mobile"
                                     << "987654321" << false;
    QTest::newRow("mobile 11 digits") << "mobile"
                                      << "98765432101" << false;
    QTest::newRow("mobile with +91") << "mobile"
                                     << "+919876543210" << false;
    QTest::newRow("mobile with blank") << "mobile"
                                       << "98765 43210" << false;
    // Row names give the digits on each side of the hyphen, so 3-8 is 029, a hyphen and eight
    // digits; 3-8, 2-8 and 4-6 are accepted, and 1-8, 5-6, 3-5, 3-9 and the forms with no hyphen
    // or with a blank are refused.
    QTest::newRow("landline 3-8") << "landline"
                                  << "029-41234567" << true;
    QTest::newRow("landline 2-8") << "landline"
                                  << "22-12345678" << true;
    QTest::newRow("landline 4-6") << "landline"
                                  << "0294-123456" << true;
    QTest::newRow("landline 1-8") << "landline"
                                  << "2-12345678" << false;
    QTest::newRow("landline 5-6") << "landline"
                                  << "02941-123456" << false;
    QTest::newRow("landline 3-5") << "landline"
                                  << "029-12345" << false;
    QTest::newRow("landline 3-9") << "landline"
                                  << "029-123456789" << false;
    QTest::newRow("landline no hyphen") << "landline"
                                        << "02941234567" << false;
    QTest::newRow("landline blank") << "landline"
                                    << "029 41234567" << false;
}

void TestRestaurantSetup::forms()
{
    QFETCH(QString, kind);
    QFETCH(QString, value);
    QFETCH(bool, valid);
    // Any kind other than "mobile" goes to checkLandline.
    const QString problem = kind == "mobile" ? checkMobile(value) : checkLandline(value);
    QCOMPARE(problem.isEmpty(), valid);
    if (!valid) // the message says the expected form
        QVERIFY2(problem.contains("digits"), qPrintable(problem));
}

void TestRestaurantSetup::headerIsStoredOnceAndShared()
{
    TempStore t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    QString error;
    // Starting from true shows that hasRestaurantHeader writes false for an empty store and does
    // not just leave the value alone.
    bool has = true;
    // The return value reports whether the store could be asked, and the answer comes back through
    // has.
    QVERIFY(hasRestaurantHeader(t.store(), &has, &error));
    QVERIFY(!has);

    // The first terminal's own values become the store's header...
    RestaurantHeader first = defaultRestaurantHeader();
    first.address = "4 Fateh Sagar Road";
    first.mobile = "9123456780";
    RestaurantHeader read;
    QVERIFY2(readRestaurantHeader(t.store(), first, &read, &error), qPrintable(error));
    QCOMPARE(read, first);
    // ...and a second terminal with other values of its own reads the same header.
    RestaurantHeader other = defaultRestaurantHeader();
    other.address = "somewhere else";
    // Once the store has a header, the values a terminal passes in are ignored, so other's address
    // never shows.
    QVERIFY2(readRestaurantHeader(t.store(), other, &read, &error), qPrintable(error));
    QCOMPARE(read, first);

    RestaurantHeader changed = first;
    // A name with a comma and double quotes must come back unchanged through the store.
    changed.name = "Hotel Velmora, \"Lakeside\"";
    changed.gstin = "08ABCDE1234F1Z0";
    QVERIFY2(writeRestaurantHeader(t.store(), changed, &error), qPrintable(error));
    QVERIFY2(readRestaurantHeader(t.store(), other, &read, &error), qPrintable(error));
    QCOMPARE(read, changed);
    // Writing an empty GSTIN must replace the earlier one, so that the next read gives empty and
    // not the old number.
    changed.gstin.clear();
    QVERIFY2(writeRestaurantHeader(t.store(), changed, &error), qPrintable(error));
    QVERIFY2(readRestaurantHeader(t.store(), other, &read, &error), qPrintable(error));
    QCOMPARE(read, changed);
    // Two writes of the GSTIN, the second one empty, still leave exactly one Settings row, so a
    // write updates the row instead of adding or deleting one.
    QCOMPARE(t.scalar(Database::Login, "SELECT COUNT(*) FROM Settings WHERE Name = 'header/gstin'")
                 .toInt(),
             1);
}

void TestRestaurantSetup::tableNumbers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("numbers"); // written back compactly; empty when refused
    QTest::newRow("the example") << "1-12,20,21"
                                 << "1-12,20,21";
    // Blanks around numbers and hyphens are dropped; a run of two, 1-2, is written back as two
    // numbers, while 7-9 and 1-12 stay ranges.
    QTest::newRow("blanks") << " 3 , 1 - 2 "
                            << "3,1,2";
    // The numbers are not sorted: the order typed is the order kept.
    QTest::newRow("order kept") << "10,2,7-9"
                                << "10,2,7-9";
    QTest::newRow("one") << "5"
                         << "5";
    // A range whose ends are equal is written back as one number.
    QTest::newRow("single range") << "4-4"
                                  << "4";
    // The rows from here on are refused: zero, a falling range, a number given twice, empty items,
    // a sign, letters, a decimal point, empty text and too many tables.
    QTest::newRow("zero") << "0,1"
                          << "";
    QTest::newRow("falling range") << "5-3"
                                   << "";
    QTest::newRow("twice") << "1-5,3"
                           << "";
    QTest::newRow("empty item") << "1,,2"
                                << "";
    QTest::newRow("trailing comma") << "1,2,"
                                    << "";
    QTest::newRow("negative") << "-3"
                              << "";
    QTest::newRow("letters") << "A1"
                             << "";
    QTest::newRow("decimal") << "1.5"
                             << "";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("too many") << "1-20000"
                              << "";
    // Twenty digits are more than a qint64 can hold.
    QTest::newRow("too large") << "99999999999999999999"
                               << "";
}

void TestRestaurantSetup::tableNumbers()
{
    QFETCH(QString, text);
    QFETCH(QString, numbers);
    QList<qint64> parsed;
    QString error;
    // Parsing must succeed exactly when the row expects text; a refusal must leave a message, and
    // a success is checked by writing the parsed list back.
    QCOMPARE(parseTableNumbers(text, &parsed, &error), !numbers.isEmpty());
    if (numbers.isEmpty())
        QVERIFY(!error.isEmpty());
    else
        QCOMPARE(tableNumbersText(parsed), numbers);
}

void TestRestaurantSetup::tableNumbersReplaceTheRowsInOrder()
{
    TempStore t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    // Row 99 is already there before the replace, so the row count below shows whether the old
    // rows went.
    t.exec(Database::Table, "INSERT INTO REST_TABLE (Tableno) VALUES (99)");
    QString error;
    // The list is deliberately not in ascending order, so reading it back checks that the order is
    // kept.
    QVERIFY2(replaceTableNumbers(t.store(), {20, 21, 1, 2}, &error), qPrintable(error));
    QList<qint64> read;
    QVERIFY2(readTableNumbers(t.store(), &read, &error), qPrintable(error));
    QCOMPARE(read, (QList<qint64>{20, 21, 1, 2}));
    // The bill screen lists the rows in the table's own order.
    const QList<QVariantList> rows = t.rows(Database::Table, "SELECT Tableno FROM REST_TABLE");
    // Four rows means table 99 was removed; 20 first means the rows went in in the list's order.
    QCOMPARE(rows.size(), 4);
    QCOMPARE(rows.first().first().toInt(), 20);
}

void TestRestaurantSetup::failedSampleDataTakesBackOnlyItsOwnRows_data()
{
    QTest::addColumn<QString>("refusedTable"); // a later step that fails
    // The database is held as an int and turned back into Database when the refusal is added.
    QTest::addColumn<int>("database");
    QTest::newRow("employees") << "Emp" << int(Database::Employee);
    QTest::newRow("customers") << "Cust" << int(Database::Customer);
}

void TestRestaurantSetup::failedSampleDataTakesBackOnlyItsOwnRows()
{
    QFETCH(QString, refusedTable);
    QFETCH(int, database);
    TempStore t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    // Another terminal adds a dish and an employee while the sample dishes go in; a later step
    // is refused.
    t.addTrigger(Database::Table, "other_terminal", "AFTER INSERT", "Food",
                 "INSERT INTO Food (ID, Items, Price) SELECT 99, 'Kulhad Chai', 30 "
                 "WHERE NEW.ID = 20");
    // Likewise, employee 99 arrives just after the sample's employee Id 4.
    t.addTrigger(Database::Employee, "other_terminal", "AFTER INSERT", "Emp",
                 "INSERT INTO Emp (Id, Name) SELECT 99, 'Geeta Rao' WHERE NEW.Id = 4");
    // Inserts into the refused table fail with this message, so the sample data fails after some
    // of its rows are in.
    t.addRefusal(Database(database), "refused", "BEFORE INSERT", refusedTable,
                 "no room for the sample");
    QString message;
    QCOMPARE(fillSampleData(t.store(), sampleRestaurantHeader(), &message),
             SampleDataResult::Failed);
    QVERIFY2(message.contains("no room for the sample"), qPrintable(message));
    // Only the other terminal's dish is left: the sample's own dishes were taken back around it.
    QCOMPARE(t.rows(Database::Table, "SELECT ID, Items FROM Food"),
             (QList<QVariantList>{{99, "Kulhad Chai"}}));
    const QList<QVariantList> otherEmployee{{99, "Geeta Rao"}};
    // When Emp itself is refused, the sample's Id 4 never goes in, so the trigger never adds
    // employee 99; when Cust is refused, 99 was added and survives the taking back.
    QCOMPARE(t.rows(Database::Employee, "SELECT Id, Name FROM Emp"),
             refusedTable == "Emp" ? QList<QVariantList>{} : otherEmployee);
    // No customer row remains in either case.
    QCOMPARE(t.scalar(Database::Customer, "SELECT COUNT(*) FROM Cust").toInt(), 0);
}

QTEST_GUILESS_MAIN(TestRestaurantSetup)
#include "tst_restaurantsetup.moc"
