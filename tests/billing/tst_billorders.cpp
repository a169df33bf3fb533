// The bill screen with table orders and bills of any length: a bill of forty lines entered
// through the six rows, settled, printed on every paper and reprinted; Tab on to a seventh line;
// a table's open order loaded, a round sent to the kitchen once, the items kept on Exit, and a
// settle refused when another terminal changed the order.

#include "billing/billscreen.h"
#include "core/billprint.h"
#include "core/billprinter.h"
#include "core/billreprint.h"
#include "data/sales/orderbook.h"
#include "fixtures.h"
#include "pdftext.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPdfWriter>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

using namespace kovrano;
using namespace kovrano::test;

namespace {

using S = ScreenId;

// The whole flow with a menu of three dishes and three tables.
class Bill
{
public:
    Bill()
    {
        const QList<std::pair<QString, double>> menu{
            {"Paneer Tikka", 120}, {"Dal Makhani", 85.5}, {"Masala Dosa", 12.345}};
        for (int i = 0; i < menu.size(); ++i)
            f.data.exec(Database::Table, "INSERT INTO Food (ID, Items, Price) VALUES (?, ?, ?)",
                        {i + 1, menu[i].first, menu[i].second});
        for (int t = 1; t <= 3; ++t)
            f.data.exec(Database::Table, "INSERT INTO REST_TABLE (Tableno) VALUES (?)", {t});
        f.data.exec(Database::Table, "INSERT INTO FoodStations (ID, Station) VALUES (3, 'tawa')");
    }
    bool open() { return f.flow->show(S::Form4); }
    BillScreen *screen() const { return qobject_cast<BillScreen *>(f.flow->screen(S::Form4)); }
    template <class W = QWidget> W *w(const QString &name) const
    {
        W *widget = f.find<W>(S::Form4, name);
        if (!widget)
            qFatal("no control %s on the bill screen", qPrintable(name));
        return widget;
    }
    QString text(const QString &name) const
    {
        if (auto *label = qobject_cast<QLabel *>(w(name)))
            return label->text();
        return w<QLineEdit>(name)->text();
    }
    QPushButton *topOfStack(const QString &anyButton) const
    {
        QWidget *b = w(anyButton);
        return qobject_cast<QPushButton *>(b->parentWidget()->childAt(b->geometry().center()));
    }
    void add(int food)
    {
        auto *grid = w<QTableView>("DataGrid1");
        const QRect cell = grid->visualRect(grid->model()->index(food, 1));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseClick(topOfStack("Command1"), Qt::LeftButton);
    }
    void press(const QString &button) { QTest::mouseClick(w<QPushButton>(button), Qt::LeftButton); }
    void chooseTable(int table)
    {
        auto *combo = w<QComboBox>("DataCombo2");
        const int index = combo->findText(QString::number(table));
        combo->setCurrentIndex(index);
        emit combo->activated(index);
    }
    QStringList messages() const
    {
        QStringList out;
        for (const ShownBox &b : f.dialogs.messages())
            out << b.text;
        return out;
    }
    int count(const QString &sql, const QVariantList &binds = {})
    {
        return f.data.scalar(Database::BillS, sql, binds).toInt();
    }
    FlowFixture f;
};

OrderActor elsewhere(const QString &user)
{
    return {user, "FRONT-2", QDateTime(QDate(2026, 12, 13), QTime(20, 14), Qt::LocalTime)};
}

} // namespace

class TestBillOrders : public QObject
{
    Q_OBJECT
private slots:
    void aBillOfFortyLines();
    void tabGoesOnToTheSeventhLine();
    void aTablesOrderIsSentToTheKitchenOnce();
    void exitKeepsTheItemsAsTheTablesOrder();
    void aSettleOfAnOrderChangedElsewhereIsRefused();
};

void TestBillOrders::aBillOfFortyLines()
{
    Bill b;
    QVERIFY(b.open());
    b.chooseTable(1);
    for (int i = 0; i < 40; ++i)
        b.add(i % 3);
    // The rows show the last six lines; the first ones are a scroll away.
    QCOMPARE(b.text("Label32"), QString("35"));
    QCOMPARE(b.text("Label37"), QString("40"));
    QVERIFY(b.w("VScroll1")->isVisible());
    b.press("Command2");
    b.press("Command3");
    QVERIFY2(b.screen()->isSettled(), qPrintable(b.messages().join('\n')));
    // 14 x 120 + 13 x 85.5 + 13 x 12.345 = 2951.985
    QCOMPARE(b.text("Label38"), QString("2951.985"));
    const QString number = b.text("Label48");
    QCOMPARE(b.count("SELECT COUNT(*) FROM BillLines WHERE Bno = ?", {number}), 40);
    QCOMPARE(b.count("SELECT MAX(LineNo) FROM BillLines WHERE Bno = ?", {number}), 40);

    // Printed on every paper with all forty lines and the totals once at the end; reprinted.
    const BillDocument printed = b.screen()->billDocument();
    QCOMPARE(printed.lines.size(), 40);
    QString error;
    const std::optional<BillDocument> again =
        storedDuplicate(b.f.data.store(), b.f.settings, number.toLongLong(), &error);
    QVERIFY2(again, qPrintable(error));
    QCOMPARE(again->lines.size(), 40);
    if (!canReadPdf())
        QSKIP("pdftotext is not installed");
    QTemporaryDir dir;
    for (BillPaper paper : {BillPaper::A4, BillPaper::Roll80, BillPaper::Roll58}) {
        for (const BillDocument &doc : {printed, *again}) {
            const QString path =
                dir.filePath(QString("%1-%2.pdf").arg(int(paper)).arg(int(doc.marking)));
            QPdfWriter writer(path);
            writer.setResolution(600);
            writer.setPageSize(billPageSize(paper));
            QVERIFY2(printBill(writer, doc, &error), qPrintable(error));
            const QStringList pages = pdfPages(path);
            const QString all = pages.join('\n');
            QVERIFY2(all.count("Paneer Tikka") == 14, qPrintable(all));
            QCOMPARE(all.count("Masala Dosa"), 13);
            // The totals once, after the last line.
            QCOMPARE(all.count("2951.985"), 1);
            QVERIFY(all.indexOf("2951.985") > all.lastIndexOf("Paneer Tikka"));
        }
    }
}

void TestBillOrders::tabGoesOnToTheSeventhLine()
{
    Bill b;
    QVERIFY(b.open());
    for (int i = 0; i < 8; ++i)
        b.add(0);
    b.w<QScrollBar>("VScroll1")->setValue(0);
    QCOMPARE(b.text("Label32"), QString("1"));
    auto *sixth = b.w<QLineEdit>("Text6");
    sixth->setFocus();
    QTest::keyClick(sixth, Qt::Key_Tab);
    QCOMPARE(b.text("Label37"), QString("7"));
    QTest::keyClicks(sixth, "3");
    QTest::keyClick(sixth, Qt::Key_Tab);
    QCOMPARE(b.text("Label37"), QString("8"));
    // Shift+Tab from the first row goes back up.
    QTest::keyClick(b.w<QLineEdit>("Text1"), Qt::Key_Backtab);
    QCOMPARE(b.text("Label37"), QString("7"));
    QCOMPARE(sixth->text(), QString("3"));
    // The quantity typed into the seventh line is the seventh line's.
    b.press("Command2");
    QCOMPARE(b.screen()->billDocument().lines[6].quantity, QString("3"));
    QCOMPARE(b.screen()->billDocument().lines[6].amount, QString("360"));
}

void TestBillOrders::aTablesOrderIsSentToTheKitchenOnce()
{
    Bill b;
    OrderBook book(b.f.data.store());
    SentRound sent;
    QString message;
    QCOMPARE(book.sendRound(2, {{1, "Paneer Tikka", "2", "120", "kitchen", {}}}, elsewhere("Meena"),
                            "2026-12-13", &sent, &message),
             OrderBook::Outcome::Done);
    QVERIFY(b.open());
    b.chooseTable(2);
    QCOMPARE(b.text("Label9"), QString("Paneer Tikka"));
    QCOMPARE(b.text("Text1"), QString("2"));
    QVERIFY(b.w<QLineEdit>("Text1")->isReadOnly()); // sent: taken off only with a reason
    QVERIFY2(b.text("Label49").contains("open order of 1 line"), qPrintable(b.text("Label49")));
    b.add(2); // Masala Dosa, made at the tawa
    b.add(1);
    b.press("Command18");
    QVERIFY2(b.messages().isEmpty(), qPrintable(b.messages().join('\n')));
    QCOMPARE(b.count("SELECT COUNT(*) FROM OrderLines"), 3);
    QCOMPARE(b.count("SELECT COUNT(*) FROM OrderLines WHERE Round = 2"), 2);
    QCOMPARE(b.count("SELECT COUNT(*) FROM Tickets"), 3); // the first round's, tawa and kitchen
    // No printer here: the tickets stay queued, and the screen says so.
    QVERIFY2(b.text("Label49").contains("Tawa printer: 1 ticket not printed"),
             qPrintable(b.text("Label49")));
    // A second press, a double click: nothing is sent again.
    b.press("Command18");
    QTest::mouseDClick(b.w<QPushButton>("Command18"), Qt::LeftButton);
    QCOMPARE(b.count("SELECT COUNT(*) FROM Tickets"), 3);
    QCOMPARE(b.messages().last(), QString("Nothing new to send to the kitchen."));
}

void TestBillOrders::exitKeepsTheItemsAsTheTablesOrder()
{
    Bill b;
    QVERIFY(b.open());
    b.chooseTable(3);
    b.add(0);
    b.add(1);
    b.press("Command16");
    QVERIFY(!b.f.flow->screen(S::Form4) || !b.f.flow->screen(S::Form4)->isVisible());
    QCOMPARE(b.count("SELECT COUNT(*) FROM OrderLines WHERE Round IS NULL"), 2);
    QString message;
    const std::optional<OrderRow> order = OrderBook(b.f.data.store()).openOrder(3, &message);
    QVERIFY(order);
    QCOMPARE(order->lines[1].item, QString("Dal Makhani"));
    // Reopened, the table's order comes back onto the bill.
    FlowFixture::settle();
    QVERIFY(b.open());
    b.chooseTable(3);
    QCOMPARE(b.text("Label16"), QString("Dal Makhani"));
}

void TestBillOrders::aSettleOfAnOrderChangedElsewhereIsRefused()
{
    Bill b;
    OrderBook book(b.f.data.store());
    SentRound sent;
    QString message;
    QCOMPARE(book.sendRound(1, {{1, "Paneer Tikka", "1", "120", "kitchen", {}}}, elsewhere("Meena"),
                            "2026-12-13", &sent, &message),
             OrderBook::Outcome::Done);
    QVERIFY(b.open());
    b.chooseTable(1);
    b.press("Command2");
    // Meanwhile another terminal adds to table 1.
    QCOMPARE(book.sendRound(1, {{2, "Lassi", "2", "60", "bar", {}}}, elsewhere("Ravi"),
                            "2026-12-13", &sent, &message),
             OrderBook::Outcome::Done);
    b.press("Command3");
    QVERIFY(!b.screen()->isSettled());
    QVERIFY2(b.messages().last().contains("Table 1 was changed on another terminal by Ravi at "
                                          "20:14: 2 x Lassi added"),
             qPrintable(b.messages().last()));
    QCOMPARE(b.count("SELECT COUNT(*) FROM Billl WHERE amt IS NOT NULL"), 0);
    // Shown afresh: worked out again, it settles and closes the order.
    QCOMPARE(b.text("Label16"), QString("Lassi"));
    b.press("Command2");
    b.press("Command3");
    QVERIFY2(b.screen()->isSettled(), qPrintable(b.messages().join('\n')));
    QCOMPARE(b.f.data.scalar(Database::BillS, "SELECT Status FROM Orders").toString(),
             QString("settled"));
    QCOMPARE(b.count("SELECT COUNT(*) FROM BillLines"), 2);
}

QTEST_MAIN(TestBillOrders)
#include "tst_billorders.moc"
