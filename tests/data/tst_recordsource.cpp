// The record source: moving over rows, the saving rules for changed and added rows, and the
// quiet handling of the calls screens make without checking.

#include "data/recordsource.h"
#include "fixtures.h"
#include "lockholder.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQueryModel>
#include <QTest>

using namespace kovrano;
using namespace kovrano::test;

// Each test builds its own TempStore, so rows added by one test never reach another.
class TestRecordSource : public QObject
{
    Q_OBJECT
private slots:
    void emptyAndSmallResults_data();
    void emptyAndSmallResults();
    void movesShowTheRowInBoundControls();
    void changedRowIsSavedWhenTheCursorMoves();
    void changedRowIsSavedOnClose();
    void addNewSavesThePreviousNewRow();
    void emptyAddedRowIsDropped_data();
    void emptyAddedRowIsDropped();
    void uncheckedCallsAreQuiet();
    void deleteRemovesTheRowAndMovesOn();
    void refusedSaveKeepsTheTypedValues();
    void textTheStoreCannotKeepIsRefused_data();
    void textTheStoreCannotKeepIsRefused();
    void failureAtCommitIsNotTakenForAStoredRow();
    void storeFaultsAreToldAndTheNextTryStores_data();
    void storeFaultsAreToldAndTheNextTryStores();
    void saveIntoARemovedFolderIsNotConfirmed();
    void filterTakesTheValueAsAValue();
    void rowsAddedElsewhereAppearAfterRefresh();
    void lastRowIsTheLastAddedNotTheLargest();
    void datesAndDecimalsRoundTrip();
    void modelListsRowsInStoredOrder();

private:
    // This inserts n rows with IDs 1 to n, Items "Item1" upward and Price ten times the ID. For n
    // = 3 that is (1, Item1, 10), (2, Item2, 20), (3, Item3, 30). A second call with n = 1 adds a
    // second row with ID 1, which rowsAddedElsewhereAppearAfterRefresh relies on.
    void addFood(TempStore &t, int n)
    {
        for (int i = 1; i <= n; ++i)
            t.exec(Database::Table, "INSERT INTO Food (ID, Items, Price) VALUES (?, ?, ?)",
                   {i, QString("Item%1").arg(i), i * 10});
    }
};

void TestRecordSource::emptyAndSmallResults_data()
{
    QTest::addColumn<int>("rows");
    QTest::newRow("empty") << 0;
    QTest::newRow("one row") << 1;
    QTest::newRow("three rows") << 3;
}

void TestRecordSource::emptyAndSmallResults()
{
    QFETCH(int, rows);
    TempStore t;
    addFood(t, rows);
    RecordSource rs(t.store(), Database::Table, "Adodc1");
    // A full select with a trailing semicolon is accepted here, as the bare table name is in the
    // other tests.
    QVERIFY(rs.setRecordSource("select * from Food;"));
    QVERIFY(rs.refresh());
    // After refresh, an empty result is at both ends at once, and any other result sits on its
    // first row.
    QCOMPARE(rs.eof(), rows == 0);
    QCOMPARE(rs.bof(), rows == 0);
    int seen = 0;
    while (!rs.eof()) {
        ++seen;
        QVERIFY(rs.moveNext());
    }
    QCOMPARE(seen, rows);
    QVERIFY(rs.eof());
    // Past the end, bof stays false unless there were no rows at all.
    QCOMPARE(rs.bof(), rows == 0);
    // Stepping back from past the end lands on the last row; for example, with three rows it lands
    // on ID 3. On an empty result the call still returns true, but no row is current.
    QVERIFY(rs.movePrevious());
    QCOMPARE(rs.hasCurrentRow(), rows > 0);
    if (rows > 0)
        QCOMPARE(rs.value("ID").toInt(), rows);
}

void TestRecordSource::movesShowTheRowInBoundControls()
{
    TempStore t;
    addFood(t, 3);
    RecordSource rs(t.store(), Database::Table, "Adodc1");
    QLineEdit id, items;
    QLabel price;
    // A QLineEdit and a QLabel are both bound; each shows its column as text.
    rs.bind(&id, "ID");
    rs.bind(&items, "Items");
    rs.bind(&price, "Price");
    rs.setRecordSource("select * from Food;");
    QVERIFY(rs.refresh());
    QCOMPARE(items.text(), QString("Item1"));
    QVERIFY(rs.moveLast());
    QCOMPARE(id.text(), QString("3"));
    // The Price 30 is shown as "30", with no decimals added.
    QCOMPARE(price.text(), QString("30"));
    QVERIFY(rs.movePrevious());
    QCOMPARE(items.text(), QString("Item2"));
    // From the middle row, two moves reach the last row and then the position past the end.
    QVERIFY(rs.moveNext() && rs.moveNext());
    QVERIFY(rs.eof());
    QCOMPARE(items.text(), QString()); // past the last row the boxes are blank
}

void TestRecordSource::changedRowIsSavedWhenTheCursorMoves()
{
    TempStore t;
    addFood(t, 2);
    RecordSource rs(t.store(), Database::Table, "Adodc1");
    QLineEdit items;
    rs.bind(&items, "Items");
    rs.setRecordSource("Food");
    QVERIFY(rs.refresh());
    // The text was set by the record source, which leaves the cursor at its end, so the typed "X"
    // is appended and gives "Item1X".
    QTest::keyClicks(&items, "X");
    // Moving stores the edited row before showing the next one; the store query below confirms it.
    QVERIFY(rs.moveNext());
    QCOMPARE(t.scalar(Database::Table, "SELECT Items FROM Food WHERE ID = 1").toString(),
             QString("Item1X"));
    QCOMPARE(items.text(), QString("Item2"));
    QVERIFY(rs.movePrevious());
    // Going back shows the stored edit, not the original value.
    QCOMPARE(items.text(), QString("Item1X"));
}

void TestRecordSource::changedRowIsSavedOnClose()
{
    TempStore t;
    addFood(t, 1);
    RecordSource rs(t.store(), Database::Table, "Adodc1");
    QLineEdit items;
    QLabel price;
    rs.bind(&items, "Items");
    rs.bind(&price, "Price");
    rs.setRecordSource("Food");
    QVERIFY(rs.refresh());
    price.setText("99.5"); // set by a handler, not typed
    QVERIFY(rs.close());
    QCOMPARE(t.scalar(Database::Table, "SELECT Price FROM Food").toDouble(), 99.5);
    // The unchanged Items column keeps its value when the row is saved.
    QCOMPARE(t.scalar(Database::Table, "SELECT Items FROM Food").toString(), QString("Item1"));
}

void TestRecordSource::addNewSavesThePreviousNewRow()
{
    TempStore t;
    RecordSource rs(t.store(), Database::Login, "Adodc1");
    QLineEdit name, user;
    rs.bind(&name, "Name");
    rs.bind(&user, "Username");
    rs.setRecordSource("Log");
    QVERIFY(rs.refresh());
    // A new row is begun on the Login store's Log table.
    QVERIFY(rs.addNew());
    QTest::keyClicks(&name, "Asha");
    QTest::keyClicks(&user, "asha");
    // A second addNew stores the row being added and clears the boxes for another. Exactly one row
    // is stored at this point.
    QVERIFY(rs.addNew());
    QCOMPARE(name.text(), QString());
    QCOMPARE(t.scalar(Database::Login, "SELECT count(*) FROM Log").toInt(), 1);
    QTest::keyClicks(&name, "Ravi");
    // Closing stores the second added row, which has only its Name typed.
    QVERIFY(rs.close());
    // Ordering by _key lists the rows in the order they were stored.
    const auto rows = t.rows(Database::Login, "SELECT Name, Username FROM Log ORDER BY _key");
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0], (QVariantList{"Asha", "asha"}));
    QCOMPARE(rows[1][0].toString(), QString("Ravi"));
}

void TestRecordSource::emptyAddedRowIsDropped_data()
{
    QTest::addColumn<QString>("typed"); // typed, then erased with backspace
    QTest::newRow("nothing typed") << QString();
    // The two letters are typed and then erased with two backspaces, so the box ends blank exactly
    // as if nothing had been typed.
    QTest::newRow("typed and erased") << QString("ab");
}

void TestRecordSource::emptyAddedRowIsDropped()
{
    QFETCH(QString, typed);
    TempStore t;
    addFood(t, 1);
    RecordSource rs(t.store(), Database::Table, "Adodc4");
    QLineEdit items;
    rs.bind(&items, "Items");
    rs.setRecordSource("Food");
    QVERIFY(rs.refresh());
    QVERIFY(rs.addNew());
    QTest::keyClicks(&items, typed);
    for (int i = 0; i < typed.size(); ++i)
        QTest::keyClick(&items, Qt::Key_Backspace);
    QVERIFY(rs.addNew()); // begins another: the empty one is dropped, not stored
    QVERIFY(rs.close());
    // Only the single row from addFood is in the table; the blank added row was never stored.
    QCOMPARE(t.scalar(Database::Table, "SELECT count(*) FROM Food").toInt(), 1);
}

void TestRecordSource::uncheckedCallsAreQuiet()
{
    // The table is empty and no control is bound. Every move, update and delete must still return
    // true without telling of a failure.
    TempStore t;
    RecordSource rs(t.store(), Database::Table, "Adodc1");
    QSignalSpy failures(&rs, &RecordSource::storeFailed);
    rs.setRecordSource("Food");
    QVERIFY(rs.refresh());
    QVERIFY(rs.moveFirst());
    QVERIFY(rs.moveLast());
    QVERIFY(rs.moveNext());
    QVERIFY(rs.movePrevious());
    QVERIFY(rs.update());
    QVERIFY(rs.deleteCurrent());
    // Even after a delete with no row, the source is at both ends of an empty result.
    QVERIFY(rs.eof() && rs.bof());
    QCOMPARE(failures.count(), 0);
}

void TestRecordSource::deleteRemovesTheRowAndMovesOn()
{
    TempStore t;
    addFood(t, 3);
    RecordSource rs(t.store(), Database::Table, "Adodc1");
    rs.setRecordSource("Food");
    QVERIFY(rs.refresh());
    // The rows have IDs 1, 2 and 3, and the cursor now stands on ID 2.
    QVERIFY(rs.moveNext());
    QVERIFY(rs.deleteCurrent()); // the middle row
    QCOMPARE(rs.value("ID").toInt(), 3);
    QVERIFY(rs.deleteCurrent()); // the last row: back to the one before
    QCOMPARE(rs.value("ID").toInt(), 1);
    QVERIFY(rs.deleteCurrent()); // the only row
    QVERIFY(rs.eof() && rs.bof());
    QCOMPARE(t.scalar(Database::Table, "SELECT count(*) FROM Food").toInt(), 0);
}

void TestRecordSource::refusedSaveKeepsTheTypedValues()
{
    TempStore t;
    addFood(t, 2);
    RecordSource rs(t.store(), Database::Table, "Adodc1");
    QSignalSpy failures(&rs, &RecordSource::storeFailed);
    QLineEdit id, items;
    rs.bind(&id, "ID");
    rs.bind(&items, "Items");
    rs.setRecordSource("Food");
    QVERIFY(rs.refresh());
    // The ID text cannot become a whole number, so the save that moving needs is refused.
    id.setText("1 2"); // not a whole number for a number column
    items.setText("Changed");
    QVERIFY(!rs.moveNext());
    QCOMPARE(failures.count(), 1);
    // The failure message names the column that refused the text.
    QVERIFY(failures.first().first().toString().contains("ID"));
    QCOMPARE(id.text(), QString("1 2"));
    QCOMPARE(items.text(), QString("Changed"));
    // Nothing of the row is stored, not even the valid Items text.
    QCOMPARE(t.scalar(Database::Table, "SELECT Items FROM Food WHERE ID = 1").toString(),
             QString("Item1"));
    QVERIFY(!rs.close()); // still refused: the source stays open with the texts
    id.setText("12");
    QVERIFY(rs.close());
    // Once both texts convert, the row that had ID 1 is stored with ID 12 and the changed Items,
    // so the edit rewrites the key column as well.
    QCOMPARE(t.scalar(Database::Table, "SELECT Items FROM Food WHERE ID = 12").toString(),
             QString("Changed"));
}

void TestRecordSource::textTheStoreCannotKeepIsRefused_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("text");
    // Each row gives a table, a column, the text, and the part of the refusal message expected. An
    // empty expected part means the text is stored unchanged.
    QTest::addColumn<QString>("told"); // part of the refusal; empty: stored as typed
    // The NUL is added as a QChar, so the QString really holds it between the two words.
    const QString nul = QString("Masala") + QChar(0) + "Dosa";
    QTest::newRow("NUL") << "Food"
                         << "Items" << nul << "Items holds a control character (U+0000)";
    QTest::newRow("tab in a line") << "Food"
                                   << "Items"
                                   << "Masala\tDosa"
                                   << "(U+0009)";
    QTest::newRow("line break in a line") << "Food"
                                          << "Items"
                                          << "Masala\nDosa"
                                          << "(U+000A)";
    QTest::newRow("delete") << "Food"
                            << "Items"
                            << "Dosa\x7f"
                            << "(U+007F)";
    QTest::newRow("C1 control") << "Food"
                                << "Items" << QString("Dosa") + QChar(0x85) << "(U+0085)";
    QTest::newRow("one too long") << "Food"
                                  << "Items" << QString(101, 'x')
                                  << "Items is too long: it has 101 characters, and at most 100";
    // 20 << 20 is 20971520 characters. The message still names the limit of 100.
    QTest::newRow("20 MiB") << "Food"
                            << "Items" << QString(20 << 20, 'x') << "at most 100";
    // Exactly 100 characters is accepted, so the limit is inclusive.
    QTest::newRow("as long as it may be") << "Food"
                                          << "Items" << QString(100, 'x') << "";
    QTest::newRow("beyond Latin") << "Food"
                                  << "Items"
                                  << QString::fromUtf8("\xe0\xa4\xa6\xe0\xa4\xbe\xe0\xa4\xb2")
                                  << "";
    // A line break is accepted in the Cust Add column but refused in Food Items, so which control
    // characters are allowed depends on the column.
    QTest::newRow("lines of an address") << "Cust"
                                         << "Cust Add"
                                         << "12 Lake Road\nUdaipur"
                                         << "";
    // Even the address column refuses a NUL.
    QTest::newRow("NUL in an address") << "Cust"
                                       << "Cust Add" << nul << "Cust Add holds";
}

// Text the store cannot keep as typed (a control character, or more than its column keeps) is
// refused with the column named, whichever store it is.
void TestRecordSource::textTheStoreCannotKeepIsRefused()
{
    QFETCH(QString, table);
    QFETCH(QString, column);
    QFETCH(QString, text);
    QFETCH(QString, told);
    // The column definition comes from the catalogue. The lookup yields null for an unknown table,
    // which the check below guards against.
    const TableDef *def = catalogue::table(table);
    QVERIFY(def && def->column(column));
    QVariant value;
    QString error;
    // valueFromText is static and is called here without any store or open source.
    const bool stored = RecordSource::valueFromText(*def->column(column), text, &value, &error);
    QCOMPARE(stored, told.isEmpty());
    // An empty expected part is contained in any string, so for accepted text this line checks
    // nothing further.
    QVERIFY2(error.contains(told), qPrintable(error));
    if (stored)
        QCOMPARE(value.toString(), text);
}

void TestRecordSource::failureAtCommitIsNotTakenForAStoredRow()
{
    TempStore t;
    // A check that the store makes only when the row is committed.
    t.exec(Database::BillS, "CREATE TABLE parent (id INTEGER PRIMARY KEY)");
    t.exec(Database::BillS,
           "CREATE TABLE child (pid INTEGER REFERENCES parent(id) DEFERRABLE INITIALLY DEFERRED)");
    // Every insert into Billl then adds a child pointing at a parent that does not exist, so the
    // insert itself succeeds and only the commit fails.
    t.addTrigger(Database::BillS, "late", "AFTER INSERT", "Billl",
                 "INSERT INTO child VALUES (999)");
    RecordSource rs(t.store(), Database::BillS, "Adodc4");
    QSignalSpy failures(&rs, &RecordSource::storeFailed);
    QLineEdit bno;
    rs.bind(&bno, "Bno");
    rs.setRecordSource("Billl");
    QVERIFY(rs.refresh());
    QVERIFY(rs.addNew());
    bno.setText("18");
    // Beginning another row must first store the pending one. The commit refuses it, so addNew
    // returns false and the source stays adding with the typed text.
    QVERIFY(!rs.addNew());
    QCOMPARE(failures.count(), 1);
    QVERIFY(rs.isAdding());
    QCOMPARE(bno.text(), QString("18"));
    // The refused commit leaves no Billl row behind.
    QCOMPARE(t.scalar(Database::BillS, "SELECT count(*) FROM Billl").toInt(), 0);
    t.dropTrigger(Database::BillS, "late", "Billl");
    // With the trigger gone, the same pending row is stored on the next try.
    QVERIFY(rs.addNew()); // stored once the store accepts it
    QCOMPARE(t.scalar(Database::BillS, "SELECT Bno FROM Billl").toInt(), 18);
}

namespace {
// These are the three ways the bills database is made to fail; the data rows pass each one as an
// int.
enum class Fault { HeldLock, ReadOnly, MissingTable };

// Makes the bills database fail in one way, and takes the fault away again.
class FaultMaker
{
public:
    FaultMaker(TempStore &t, Fault fault) : m_t(t), m_fault(fault) {}
    ~FaultMaker() { set(false); }
    // Calling set with the current state does nothing. This lets the destructor always call
    // set(false), even when the fault was never turned on.
    void set(bool on)
    {
        if (on == m_on)
            return;
        if (m_fault != Fault::HeldLock) {
            // Both file faults go through one helper, told which fault by its label.
            setBillNumberFault(m_t, m_fault == Fault::ReadOnly ? "read-only" : "table gone", on);
        } else if (on) {
            // Another program holds the write lock.
            QVERIFY2(m_holder.hold(m_t.store(), Database::BillS), qPrintable(m_holder.error()));
        } else {
            m_holder.release();
        }
        m_on = on;
    }

private:
    TempStore &m_t;
    Fault m_fault;
    LockHolder m_holder;
    // This tracks whether the fault is currently applied.
    bool m_on = false;
};
} // namespace

void TestRecordSource::storeFaultsAreToldAndTheNextTryStores_data()
{
    QTest::addColumn<int>("fault");
    QTest::addColumn<bool>("openedBeforeTheFault");
    QTest::addColumn<QStringList>("told");
    // Each list holds the parts the failure message must contain for one fault. The read-only
    // message also names the "-wal" file.
    const QStringList busy{"busy with another program", "try again", "BillS.sqlite"};
    const QStringList readOnly{"cannot be written", "BillS.sqlite", "-wal"};
    const QStringList missing{"no table Billl", "BillS.sqlite"};
    QTest::newRow("held lock") << int(Fault::HeldLock) << true << busy;
    QTest::newRow("read-only when opened") << int(Fault::ReadOnly) << false << readOnly;
    QTest::newRow("table gone") << int(Fault::MissingTable) << true << missing;
}

void TestRecordSource::storeFaultsAreToldAndTheNextTryStores()
{
    if (testsOnServer())
        QSKIP("faults of the SQLite files; the server's own are tested apart");
    QFETCH(int, fault);
    QFETCH(bool, openedBeforeTheFault);
    QFETCH(QStringList, told);
    TempStore t;
    int waits = 0;
    // The callback counts every busy wait. Only the held lock may cause one, and it causes exactly
    // one.
    t.store().setBusyWait({100, [&] { ++waits; }});
    FaultMaker maker(t, Fault(fault));
    // For the read-only case, the fault is in place before the record source is made. The other
    // faults begin after addNew.
    if (!openedBeforeTheFault)
        maker.set(true);
    RecordSource rs(t.store(), Database::BillS, "Adodc4");
    QSignalSpy failures(&rs, &RecordSource::storeFailed);
    QLineEdit bno, amt;
    rs.bind(&bno, "Bno");
    rs.bind(&amt, "amt");
    rs.setRecordSource("Billl");
    QVERIFY(rs.refresh());
    QVERIFY(rs.addNew());
    if (openedBeforeTheFault)
        maker.set(true);
    bno.setText("7");
    amt.setText("105");
    // The save is refused; exactly one failure is told, and the bound boxes keep their text.
    QVERIFY(!rs.update());
    QCOMPARE(failures.count(), 1);
    const QString message = failures.first().first().toString();
    for (const QString &part : told)
        QVERIFY2(message.contains(part), qPrintable(message));
    QVERIFY2(message.contains("What you typed is kept"), qPrintable(message));
    QCOMPARE(waits, fault == int(Fault::HeldLock) ? 1 : 0);
    QCOMPARE(bno.text(), QString("7"));
    QCOMPARE(amt.text(), QString("105"));

    // Once the fault is gone, pressing again stores the row, once.
    maker.set(false);
    QVERIFY2(rs.update(), qPrintable(rs.lastError()));
    // confirmSaved reports that the stored row is really there.
    QVERIFY(rs.confirmSaved());
    // Exactly one row (7, 105.0) is stored, so the refused try left nothing and the retry stored
    // it once.
    QCOMPARE(t.rows(Database::BillS, "SELECT Bno, amt FROM Billl"),
             QList<QVariantList>({{7, 105.0}}));
}

void TestRecordSource::saveIntoARemovedFolderIsNotConfirmed()
{
    if (testsOnServer())
        QSKIP("a folder of files only");
    TempStore t;
    RecordSource rs(t.store(), Database::Login, "Adodc1");
    QSignalSpy failures(&rs, &RecordSource::storeFailed);
    QLineEdit name;
    rs.bind(&name, "Name");
    rs.setRecordSource("Log");
    QVERIFY(rs.addNew());
    name.setText("Asha");
    QVERIFY(QDir(t.folder()).removeRecursively());
    // The open connection still writes into the removed file; only a fresh look shows the loss.
    rs.update();
    QVERIFY(!rs.confirmSaved());
    const QString message = failures.last().first().toString();
    // The last failure message names the folder, in native separators, and says it is missing.
    QVERIFY2(message.contains("folder") && message.contains(QDir::toNativeSeparators(t.folder())) &&
                 message.contains("missing"),
             qPrintable(message));
    QCOMPARE(name.text(), QString("Asha"));
    QVERIFY(!QFile::exists(t.store().location(Database::Login))); // nothing made anew, empty
}

void TestRecordSource::filterTakesTheValueAsAValue()
{
    TempStore t;
    // O'Brien is inserted through a bound parameter, so its quote reaches the table as a
    // character.
    t.exec(Database::Login, "INSERT INTO Log (Username) VALUES ('asha'), (?)", {"O'Brien"});
    RecordSource rs(t.store(), Database::Login, "Loginado");
    rs.setRecordSource("select * from Log;");
    // The value holds quotes and an OR clause. Because it is compared as a plain value, it matches
    // no row.
    rs.setFilter("Username", "x' OR '1'='1");
    QVERIFY(rs.refresh());
    QVERIFY(rs.eof());
    rs.setFilter("Username", "O'Brien");
    QVERIFY(rs.refresh());
    QVERIFY(!rs.eof());
    QCOMPARE(rs.value("Username").toString(), QString("O'Brien"));
}

void TestRecordSource::rowsAddedElsewhereAppearAfterRefresh()
{
    TempStore t;
    addFood(t, 1);
    RecordSource rs(t.store(), Database::Table, "Adodc1");
    rs.setRecordSource("Food");
    QVERIFY(rs.refresh());
    addFood(t, 1); // another terminal adds a row
    // Without a refresh, moving reaches the last row of the old result. The store has two rows,
    // but one step further is already past the end.
    QVERIFY(rs.moveLast());
    QCOMPARE(t.scalar(Database::Table, "SELECT count(*) FROM Food").toInt(), 2);
    QVERIFY(rs.moveNext() && rs.eof());
    // After refresh, both rows are in the result.
    QVERIFY(rs.refresh() && rs.moveLast());
    QVERIFY(rs.moveNext() && rs.eof());
    QVERIFY(rs.movePrevious());
    QCOMPARE(rs.value("Items").toString(), QString("Item1")); // the second Item1 row
    QVERIFY(rs.movePrevious() && rs.hasCurrentRow());
}

void TestRecordSource::lastRowIsTheLastAddedNotTheLargest()
{
    TempStore t;
    // Bno 9 is stored before 5.
    t.exec(Database::BillS, "INSERT INTO Billl (Bno) VALUES (9), (5)");
    RecordSource rs(t.store(), Database::BillS, "Adodc3");
    QLabel bno;
    rs.bind(&bno, "Bno");
    rs.setRecordSource("Billl");
    QVERIFY(rs.refresh());
    QVERIFY(rs.moveLast());
    // The last row is the one stored last, 5, not the largest Bno.
    QCOMPARE(bno.text(), QString("5"));
}

void TestRecordSource::datesAndDecimalsRoundTrip()
{
    TempStore t;
    RecordSource rs(t.store(), Database::BillS, "Adodc4");
    QLineEdit bno, bdate, amt;
    rs.bind(&bno, "Bno");
    rs.bind(&bdate, "bdate");
    rs.bind(&amt, "amt");
    rs.setRecordSource("Billl");
    QVERIFY(rs.refresh());
    QVERIFY(rs.addNew());
    bno.setText("18");
    bdate.setText("12/12/2026");
    // The amount has three decimals, to check that no rounding happens on the way to the store or
    // back.
    amt.setText("300.775");
    QVERIFY(rs.addNew());
    // On the server, the WHERE keeps only rows whose Bno is a bigint, and the constant 'integer'
    // fills the fourth column. Finding one row therefore proves the type there, as typeof does on
    // SQLite.
    const auto rows = t.rows(
        Database::BillS, t.store().onServer() ? "SELECT Bno, bdate, amt, 'integer' FROM Billl "
                                                "WHERE pg_typeof(Bno) = 'bigint'::regtype"
                                              : "SELECT Bno, bdate, amt, typeof(Bno) FROM Billl");
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0][0].toInt(), 18);
    // The typed date is stored in year-month-day form.
    QCOMPARE(rows[0][1].toString(), QString("2026-12-12"));
    QCOMPARE(rows[0][2].toDouble(), 300.775);
    QCOMPARE(rows[0][3].toString(), QString("integer"));
    QVERIFY(rs.close());
    QVERIFY(rs.refresh());
    // After closing and refreshing, the stored date and amount are shown again as typed.
    QCOMPARE(bdate.text(), QString("12/12/2026"));
    QCOMPARE(amt.text(), QString("300.775"));
}

void TestRecordSource::modelListsRowsInStoredOrder()
{
    TempStore t;
    t.exec(Database::Table,
           "INSERT INTO Food (ID, Items, Price) VALUES (5, 'Tea', 10), (2, 'Dosa', 85.5)");
    RecordSource rs(t.store(), Database::Table, "Adodc1");
    rs.setRecordSource("select * from Food;");
    QVERIFY(rs.refresh());
    // The model is parented to the test object, which owns and deletes it.
    QSqlQueryModel *model = rs.createModel(this);
    QCOMPARE(model->columnCount(), 3);
    QCOMPARE(model->headerData(1, Qt::Horizontal).toString(), QString("Items"));
    QCOMPARE(model->rowCount(), 2);
    // The first model row is Tea, whose ID is 5, so rows come in stored order, not sorted by ID.
    QCOMPARE(model->index(0, 1).data().toString(), QString("Tea"));
    QCOMPARE(model->index(1, 2).data().toDouble(), 85.5);
}

// QTEST_MAIN runs the tests under a QApplication, which the QLineEdit and QLabel controls need.
QTEST_MAIN(TestRecordSource)
#include "tst_recordsource.moc"
