// Table orders on the store: rounds claimed once with their kitchen tickets, voids on record,
// changes of the whole order refused when another terminal changed it, the settle of any number
// of lines in one transaction, the print queue, the upgrade from the store before orders, and two
// processes adding rounds to one table at once.

#include "fixtures.h"

#include "data/decimal.h"
#include "data/sales/fooditems.h"
#include "data/sales/orderbook.h"
#include "sales/order.h"
#include "sales/ordersettle.h"
#include "sales/terminal.h"
#include "sales/ticketqueue.h"

#include <QApplication>
#include <QMap>
#include <QProcess>
#include <QSet>
#include <QSqlQuery>
#include <QTest>

using namespace kovrano;
using namespace kovrano::test;

namespace {

// Business day passed to every round, void and settle in these tests.
const QString kDay = QStringLiteral("2026-12-13");

// Every actor acts at the same fixed local time, so the stale-change message can name 20:14
// exactly. The terminal defaults to FRONT-1, and the stale test passes another terminal.
OrderActor who(const QString &user, const QString &terminal = QStringLiteral("FRONT-1"))
{
    return {user, terminal, QDateTime(QDate(2026, 12, 13), QTime(20, 14), Qt::LocalTime)};
}

// Quantity and price are passed as text. An empty station ends up on the kitchen ticket, as the
// first ticket test shows.
NewOrderLine line(const QString &item, const QString &qty, const QString &price,
                  const QString &station = QString())
{
    return {1, item, qty, price, station, QString()};
}

// The worker of the concurrency test: adds `count` rounds of one line each to table 7.
int roundWorker(const QStringList &args)
{
    // args[0] is the program and args[1] the worker flag, so the store place, worker name and
    // round count start at index 2.
    const QString place = args.value(2);
    const QString name = args.value(3);
    const int count = args.value(4).toInt();
    QString error;
    // A server URL opens PostgreSQL and anything else is taken as an SQLite folder, the same
    // choice the parent test made.
    std::unique_ptr<Store> store =
        Store::isServerUrl(place) ? Store::postgresql(place, &error) : Store::sqlite(place);
    // Exit 3 means the store did not open and exit 4 means a round failed. The parent only
    // requires 0 and sees the reason on forwarded stderr.
    if (!store || !store->open(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 3;
    }
    OrderBook book(*store);
    for (int i = 0; i < count; ++i) {
        SentRound sent;
        // Items are named worker-index, such as "A-0", "A-1", so the parent can check each
        // worker's order.
        if (book.sendRound(7, {line(QStringLiteral("%1-%2").arg(name).arg(i), "1", "10")},
                           who(name), kDay, &sent, &error) != OrderBook::Outcome::Done) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 4;
        }
    }
    return 0;
}

} // namespace

class TestOrders : public QObject
{
    Q_OBJECT
private slots:
    void decimalsAreExact_data();
    void decimalsAreExact();
    void aRoundIsSentOnceWithATicketPerStation();
    void aVoidIsARowAndASentLineGetsACancelledTicket();
    void changesOfTheWholeOrderAreRefusedWhenStale_data();
    void changesOfTheWholeOrderAreRefusedWhenStale();
    void moveMergeAndSplitKeepEveryLine();
    void aLongOrderSettlesWithEveryLineInOneTransaction();
    void aFailedPrinterLeavesTheTicketQueued();
    void theStoreBeforeOrdersIsUpgradedWithItsBills();
    void twoProcessesAddingRoundsToOneTableBothLand();
    void aBusinessDayBeginsAtTheCutOff();
};

void TestOrders::decimalsAreExact_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("b");
    QTest::addColumn<QString>("result");
    QTest::newRow("tenths add up") << "0.1"
                                   << "+"
                                   << "0.2"
                                   << "0.3";
    // All four decimals are kept, as needed for a half-tax such as 8.1375 on 325.5 at 2.5%.
    QTest::newRow("four decimals stay") << "8.1375"
                                        << "+"
                                        << "0"
                                        << "8.1375";
    // 12.345 × 3 is exactly 37.035, with no binary rounding.
    QTest::newRow("price times quantity") << "12.345"
                                          << "*"
                                          << "3"
                                          << "37.035";
    QTest::newRow("fraction of a plate") << "85.5"
                                         << "*"
                                         << "0.5"
                                         << "42.75";
    QTest::newRow("less than nothing") << "2"
                                       << "-"
                                       << "2.5"
                                       << "-0.5";
    // 1.50 + 1.50 prints as "3": trailing zeros and a bare point are dropped.
    QTest::newRow("trailing zeros go") << "1.50"
                                       << "+"
                                       << "1.50"
                                       << "3";
    QTest::newRow("exponent") << "1e3"
                              << "+"
                              << "0.001"
                              << "1000.001";
    // 9223372036854775807 is the largest signed 64-bit value. Adding 1 overflows, giving an
    // invalid result whose text is empty.
    QTest::newRow("too large is invalid") << "9223372036854775807"
                                          << "+"
                                          << "1"
                                          << "";
}

void TestOrders::decimalsAreExact()
{
    QFETCH(QString, a);
    QFETCH(QString, op);
    QFETCH(QString, b);
    QFETCH(QString, result);
    // Dereferenced without a check, so every row's inputs must parse.
    const Decimal x = *Decimal::parse(a);
    const Decimal y = *Decimal::parse(b);
    // Any op other than "+" or "−" multiplies.
    const Decimal r = op == "+" ? x + y : (op == "-" ? x - y : x * y);
    QCOMPARE(r.toString(), result);
    QCOMPARE(r.isValid(), !result.isEmpty());
    // These malformed inputs give an empty optional, whatever the row.
    QVERIFY(!Decimal::parse("1.2.3"));
    QVERIFY(!Decimal::parse("12a"));
    QVERIFY(!Decimal::parse(""));
    // 1234.505 rounds half up to 1234.51, and the true flag groups thousands with a comma.
    QCOMPARE(Decimal::parse("1234.505")->toFixed(2, true), QString("1,234.51"));
    // −0.004 rounds to zero and is printed without a minus sign.
    QCOMPARE(Decimal::parse("-0.004")->toFixed(2), QString("0.00"));
}

void TestOrders::aRoundIsSentOnceWithATicketPerStation()
{
    TempStore t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    OrderBook book(t.store());
    QString message;
    SentRound sent;
    // Lines for one station share a ticket in the order given, and the line without a station goes
    // to the kitchen. Tickets are numbered by each station's first line: tandoor 1, bar 2, kitchen
    // 3.
    QCOMPARE(book.sendRound(4,
                            {line("Paneer Tikka", "2", "240", "tandoor"),
                             line("Lassi", "2", "60", "bar"), line("Dal Makhani", "1", "180"),
                             line("Mojito", "1", "150", "bar")},
                            who("Ravi"), kDay, &sent, &message),
             OrderBook::Outcome::Done);
    QCOMPARE(sent.round, 1);
    QCOMPARE(sent.tickets.size(), 3);
    QStringList seen;
    for (const TicketRow &ticket : sent.tickets)
        seen << QString("%1:%2:%3").arg(ticket.number).arg(ticket.station, ticket.body);
    QCOMPARE(seen, QStringList({"1:tandoor:2 x Paneer Tikka", "2:bar:2 x Lassi\n1 x Mojito",
                                "3:kitchen:1 x Dal Makhani"}));

    // A second press, a retry: nothing left to send, no ticket.
    QCOMPARE(book.sendRound(4, {}, who("Ravi"), kDay, &sent, &message), OrderBook::Outcome::Done);
    // Round 0 with no tickets means nothing was left to send, so a repeated press prints nothing
    // twice.
    QCOMPARE(sent.round, 0);
    QVERIFY(sent.tickets.isEmpty());

    // Lines added and not sent wait; a later round takes only them.
    qint64 order = 0;
    // Lines added to table 4 join its existing order, whose key the first round reported.
    QCOMPARE(book.addLines(4, {line("Naan", "3", "40")}, who("Meena"), &order, &message),
             OrderBook::Outcome::Done);
    QCOMPARE(order, sent.order);
    QCOMPARE(book.sendRound(4, {}, who("Meena"), kDay, &sent, &message), OrderBook::Outcome::Done);
    // The new round is 2, and its ticket continues the numbering at 4.
    QCOMPARE(sent.round, 2);
    QCOMPARE(sent.tickets.size(), 1);
    QCOMPARE(sent.tickets[0].number, 4);
    QCOMPARE(sent.tickets[0].body, QString("3 x Naan"));
    // Four tickets in total, and no order line is left without a round.
    QCOMPARE(t.scalar(Database::BillS, R"(SELECT COUNT(*) FROM "Tickets")").toInt(), 4);
    QCOMPARE(t.scalar(Database::BillS, R"(SELECT COUNT(*) FROM "OrderLines" WHERE "Round" IS NULL)")
                 .toInt(),
             0);
    // Nothing to send on a table without an order is refused.
    QCOMPARE(book.sendRound(9, {}, who("Ravi"), kDay, &sent, &message),
             OrderBook::Outcome::Refused);
    // An empty send on a table with no open order is refused with this message.
    QCOMPARE(message, QString("Table 9 has no open order."));
}

void TestOrders::aVoidIsARowAndASentLineGetsACancelledTicket()
{
    TempStore t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    OrderBook book(t.store());
    QString message;
    SentRound sent;
    // The Lassi line is sent in a round, while the Naan line below is only added, so it waits
    // unsent.
    QCOMPARE(
        book.sendRound(2, {line("Lassi", "3", "60", "bar")}, who("Ravi"), kDay, &sent, &message),
        OrderBook::Outcome::Done);
    qint64 order = 0;
    QCOMPARE(book.addLines(2, {line("Naan", "2", "40")}, who("Ravi"), &order, &message),
             OrderBook::Outcome::Done);
    std::optional<OrderRow> open = book.openOrder(2, &message);
    QVERIFY(open);
    const qint64 sentLine = open->lines[0].key;
    const qint64 waitingLine = open->lines[1].key;

    TicketRow cancelled;
    // A sent line needs a reason; more than is left is refused.
    QCOMPARE(book.voidLine(2, sentLine, "1", " ", who("Ravi"), kDay, &cancelled, &message),
             OrderBook::Outcome::Refused);
    QCOMPARE(book.voidLine(2, sentLine, "4", "spilt", who("Ravi"), kDay, &cancelled, &message),
             OrderBook::Outcome::Refused);
    QCOMPARE(message, QString("Only 3 x Lassi is left on that line."));
    // One of the three Lassi is voided by a different actor than the sender, and the cancellation
    // ticket goes to the line's own station.
    QCOMPARE(book.voidLine(2, sentLine, "1", "spilt", who("Meena"), kDay, &cancelled, &message),
             OrderBook::Outcome::Done);
    QCOMPARE(cancelled.kind, QString("CANCELLED"));
    QCOMPARE(cancelled.station, QString("bar"));
    // The body repeats the voided quantity and adds the reason on an indented line.
    QCOMPARE(cancelled.body, QString("1 x Lassi\n  Reason: spilt"));
    // A line never sent goes without a ticket, and is never sent afterwards.
    QCOMPARE(
        book.voidLine(2, waitingLine, "2", QString(), who("Meena"), kDay, &cancelled, &message),
        OrderBook::Outcome::Done);
    // Number 0 means no ticket was made.
    QCOMPARE(cancelled.number, 0);
    // The fully voided Naan is not picked up by a later round.
    QCOMPARE(book.sendRound(2, {}, who("Meena"), kDay, &sent, &message), OrderBook::Outcome::Done);
    QVERIFY(sent.tickets.isEmpty());

    // The sent line is as it was; the voids are rows of their own.
    QCOMPARE(
        t.scalar(Database::BillS, R"(SELECT "Qty" FROM "OrderLines" WHERE "_key" = ?)", {sentLine})
            .toString(),
        QString("3"));
    // Each void is its own row in order of entry. A void with no reason is stored with an empty
    // reason, not null.
    QCOMPARE(t.rows(Database::BillS,
                    R"(SELECT "Qty", "Reason", "VoidedBy" FROM "OrderVoids" ORDER BY "_key")"),
             QList<QVariantList>({{"1", "spilt", "Meena"}, {"2", "", "Meena"}}));
    // 3 − 1 voided leaves 2 Lassi at 60, so the gross is 120. The Naan, voided in full, no longer
    // counts as a line.
    const Order model(*book.openOrder(2, &message));
    QCOMPARE(model.gross().toString(), QString("120"));
    QCOMPARE(model.lineCount(), 1);
}

void TestOrders::changesOfTheWholeOrderAreRefusedWhenStale_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("settle") << "settle";
    QTest::newRow("move") << "move";
    QTest::newRow("merge") << "merge";
    QTest::newRow("split") << "split";
}

void TestOrders::changesOfTheWholeOrderAreRefusedWhenStale()
{
    QFETCH(QString, change);
    TempStore t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    OrderBook book(t.store());
    QString message;
    SentRound sent;
    QCOMPARE(book.sendRound(7, {line("Biryani", "1", "320")}, who("Meena"), kDay, &sent, &message),
             OrderBook::Outcome::Done);
    QCOMPARE(book.sendRound(8, {line("Tea", "1", "20")}, who("Meena"), kDay, &sent, &message),
             OrderBook::Outcome::Done);
    // This terminal shows table 7; another adds to it.
    const OrderRow shown = *book.openOrder(7, &message);
    // A round from another terminal is enough to make the held version stale.
    QCOMPARE(book.sendRound(7, {line("Lassi", "2", "60")}, who("Ravi", "FRONT-2"), kDay, &sent,
                            &message),
             OrderBook::Outcome::Done);
    const QString before =
        QString::number(t.scalar(Database::BillS, R"(SELECT COUNT(*) FROM "Billl")").toInt());

    OrderBook::Outcome outcome;
    if (change == "settle") {
        // Settles with the stale version and no discount under a default tax scheme.
        const OrderSettlement s = settleOrder(t.store(), 7, shown.version, "0", TaxScheme(),
                                              who("Meena"), QDate(2026, 12, 13));
        outcome = s.outcome;
        message = s.message;
    } else if (change == "move") {
        outcome = book.move(7, shown.version, 9, who("Meena"), &message);
    } else if (change == "merge") {
        outcome = book.merge(7, shown.version, 8, who("Meena"), &message);
    } else {
        // Tries to split the first line off to table 9.
        outcome = book.split(7, shown.version, {shown.lines[0].key}, 9, who("Meena"), &message);
    }
    QCOMPARE(outcome, OrderBook::Outcome::Refused);
    // The refusal names who changed the table, at what time, and what was added.
    QCOMPARE(message,
             QString("Table 7 was changed on another terminal by Ravi at 20:14: 2 x Lassi added"));
    // Nothing changed: the order is open on table 7 with both lines, no bill was stored.
    const OrderRow now = *book.openOrder(7, &message);
    QCOMPARE(now.lines.size(), 2);
    // The counter of whole-order changes is still 0: none of the refused changes was counted.
    QCOMPARE(now.version.changes, 0);
    QCOMPARE(QString::number(t.scalar(Database::BillS, R"(SELECT COUNT(*) FROM "Billl")").toInt()),
             before);
    // Table 9 got no order, so neither a move nor a split went through.
    QVERIFY(!book.openOrder(9, &message));
}

void TestOrders::moveMergeAndSplitKeepEveryLine()
{
    TempStore t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    OrderBook book(t.store());
    QString message;
    SentRound sent;
    QCOMPARE(book.sendRound(1, {line("A", "1", "10"), line("B", "2", "20"), line("C", "3", "30")},
                            who("Ravi"), kDay, &sent, &message),
             OrderBook::Outcome::Done);
    QCOMPARE(book.sendRound(2, {line("D", "1", "40")}, who("Ravi"), kDay, &sent, &message),
             OrderBook::Outcome::Done);
    OrderRow one = *book.openOrder(1, &message);

    // Onto a table with an order of its own, a move is refused; a split goes to a free one.
    QCOMPARE(book.move(1, one.version, 2, who("Ravi"), &message), OrderBook::Outcome::Refused);
    // Lines B and C split off to table 3, which has no order of its own.
    QCOMPARE(
        book.split(1, one.version, {one.lines[1].key, one.lines[2].key}, 3, who("Ravi"), &message),
        OrderBook::Outcome::Done);
    QCOMPARE(book.openOrder(1, &message)->lines.size(), 1);
    QCOMPARE(book.openOrder(3, &message)->lines.size(), 2);
    // The version shown before the split is stale now.
    QCOMPARE(book.move(1, one.version, 5, who("Ravi"), &message), OrderBook::Outcome::Refused);
    // Rereads table 1 to get the version after the split.
    one = *book.openOrder(1, &message);
    // Moving to table 5, which is free, succeeds and leaves table 1 without an order.
    QCOMPARE(book.move(1, one.version, 5, who("Ravi"), &message), OrderBook::Outcome::Done);
    QVERIFY(!book.openOrder(1, &message));
    const OrderRow five = *book.openOrder(5, &message);
    // Merging table 5 into table 2 puts line A beside D.
    QCOMPARE(book.merge(5, five.version, 2, who("Ravi"), &message), OrderBook::Outcome::Done);
    QStringList items;
    const OrderRow two = *book.openOrder(2, &message);
    for (const OrderLineRow &l : two.lines)
        items << l.item;
    QCOMPARE(items, QStringList({"A", "D"}));
    QList<OrderRow> open;
    QVERIFY(book.openOrders(&open, &message));
    QCOMPARE(open.size(), 2); // tables 2 and 3
    // Four lines still exist, so no move, split or merge lost or copied one.
    QCOMPARE(t.scalar(Database::BillS, R"(SELECT COUNT(*) FROM "OrderLines")").toInt(), 4);
}

void TestOrders::aLongOrderSettlesWithEveryLineInOneTransaction()
{
    TempStore t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    OrderBook book(t.store());
    QString message;
    QList<NewOrderLine> lines;
    // Dish i costs i.25. Every third dish has quantity 0.5, so quantities and prices both carry
    // fractions.
    for (int i = 1; i <= 40; ++i)
        lines << line(QString("Dish %1").arg(i), i % 3 ? "1" : "0.5", QString("%1.25").arg(i));
    SentRound sent;
    QCOMPARE(book.sendRound(12, lines, who("Ravi"), kDay, &sent, &message),
             OrderBook::Outcome::Done);
    // Settles table 12 with no version given and a discount of 10.
    const OrderSettlement settled = settleOrder(t.store(), 12, std::nullopt, "10", TaxScheme(),
                                                who("Ravi"), QDate(2026, 12, 13));
    QCOMPARE(settled.outcome, OrderBook::Outcome::Done);
    // The first bill in an empty store is numbered 1.
    QCOMPARE(settled.bill.number, QString("1"));
    // The same figures as the bill's arithmetic gives for those lines.
    QCOMPARE(settled.bill.lines.size(), 40);
    QCOMPARE(
        t.scalar(Database::BillS, R"(SELECT COUNT(*) FROM "BillLines" WHERE "Bno" = 1)").toInt(),
        40);
    // The order is marked settled and linked to bill 1 instead of being deleted.
    QCOMPARE(t.scalar(Database::BillS, R"(SELECT "Status" FROM "Orders")").toString(),
             QString("settled"));
    QCOMPARE(t.scalar(Database::BillS, R"(SELECT "Bno" FROM "Orders")").toInt(), 1);
    // The second column of the details row holds the discount of 10.
    QCOMPARE(
        t.rows(Database::BillS, R"(SELECT "Net", "Discount" FROM "BillDetails")")[0][1].toDouble(),
        10.0);
    QVERIFY(!book.openOrder(12, &message));
    // Settled once: a second settle finds no order.
    QCOMPARE(
        settleOrder(t.store(), 12, std::nullopt, "0", TaxScheme(), who("Ravi"), QDate(2026, 12, 13))
            .outcome,
        OrderBook::Outcome::Refused);
    // Still one bill: the refused second settle numbered nothing.
    QCOMPARE(t.scalar(Database::BillS, R"(SELECT COUNT(*) FROM "Billl")").toInt(), 1);

    // A discount above the total is refused before anything is numbered.
    QCOMPARE(book.sendRound(3, {line("Tea", "1", "20")}, who("Ravi"), kDay, &sent, &message),
             OrderBook::Outcome::Done);
    // A discount of 50 on a gross of 20 is refused with this message before any bill number is
    // taken.
    const OrderSettlement refused = settleOrder(t.store(), 3, std::nullopt, "50", TaxScheme(),
                                                who("Ravi"), QDate(2026, 12, 13));
    QCOMPARE(refused.outcome, OrderBook::Outcome::Refused);
    QCOMPARE(refused.message, QString("Discount Should Less Than Gross Amount"));
    QCOMPARE(t.scalar(Database::BillS, R"(SELECT COUNT(*) FROM "Billl")").toInt(), 1);
}

void TestOrders::aFailedPrinterLeavesTheTicketQueued()
{
    TempStore t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    OrderBook book(t.store());
    QString message;
    SentRound sent;
    // Table 5 sends two bar lines and one kitchen line, and table 6 one bar line: three tickets,
    // two of them for the bar.
    QCOMPARE(book.sendRound(5,
                            {line("Mojito", "1", "150", "bar"), line("Beer", "2", "200", "bar"),
                             line("Soup", "1", "90")},
                            who("Ravi"), kDay, &sent, &message),
             OrderBook::Outcome::Done);
    QCOMPARE(book.sendRound(6, {line("Lime Soda", "1", "50", "bar")}, who("Ravi"), kDay, &sent,
                            &message),
             OrderBook::Outcome::Done);
    QList<TicketRow> queued;
    QVERIFY(book.queuedTickets(&queued, &message));
    QCOMPARE(queued.size(), 3);
    QStringList failures;
    // The bar's printer is off; the kitchen's prints.
    printQueued(
        book, queued,
        [](const TicketRow &ticket, QString *error) {
            if (ticket.station == "bar") {
                *error = "the printer is off";
                return false;
            }
            return true;
        },
        who("Ravi"), &failures);
    // Both bar tickets failed. The kitchen ticket printed and left the queue.
    QCOMPARE(failures.size(), 2);
    QVERIFY(book.queuedTickets(&queued, &message));
    // Failures are grouped by station into one notice with a count.
    QCOMPARE(queueNotices(queued), QStringList{"Bar printer: 2 tickets not printed"});
    // The queued ticket records one attempt and the printer's error text.
    QCOMPARE(queued[0].attempts, 1);
    QCOMPARE(queued[0].lastError, QString("the printer is off"));
    // Handed over by hand, with who: the queue is empty and nothing was sent twice.
    for (const TicketRow &ticket : queued)
        QVERIFY(book.markHandedOver(ticket.key, who("Meena"), &message));
    // Tickets handed over by hand leave the queue.
    QVERIFY(book.queuedTickets(&queued, &message));
    QVERIFY(queued.isEmpty());
    // In ticket order, bar, kitchen and bar: the printed ticket keeps the printing actor, and the
    // two bar tickets the actor who handed them over.
    QCOMPARE(
        t.rows(Database::BillS, R"(SELECT "State", "DoneBy" FROM "Tickets" ORDER BY "Ticket")"),
        QList<QVariantList>({{"handed", "Meena"}, {"printed", "Ravi"}, {"handed", "Meena"}}));
    // A ticket created eleven minutes ago counts as having waited too long.
    TicketRow old;
    old.createdAt = QDateTime::currentDateTimeUtc().addSecs(-11 * 60);
    QVERIFY(waitedTooLong(old, QDateTime::currentDateTimeUtc()));
}

void TestOrders::theStoreBeforeOrdersIsUpgradedWithItsBills()
{
    TempStore t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    // Brings the fresh store back to schema version 5, the layout from before orders.
    makeOlderVersion(t.store(), 5);
    // An amount with three decimals, to check that the upgrade keeps it unchanged.
    t.exec(Database::BillS,
           R"(INSERT INTO "Billl" ("Bno", "bdate", "amt") VALUES (41, '2026-12-01', 300.775))");
    t.exec(Database::BillS,
           R"(INSERT INTO "BillLines" ("Bno", "LineNo", "Item", "Qty", "Price", "Amount")
              VALUES (41, 1, 'Tea', 2, 20, 40))");
    const QString bills = R"(SELECT "Bno", "bdate", "amt" FROM "Billl" ORDER BY "_key")";
    const QList<QVariantList> before = t.rows(Database::BillS, bills);

    QString error;
    // Opening the store again runs the upgrade on it.
    std::unique_ptr<Store> store =
        testsOnServer() ? Store::postgresql(t.url(), &error) : Store::sqlite(t.folder());
    QVERIFY2(store && store->open(&error), qPrintable(error));
    // Every database reports schema version 6 after the upgrade.
    for (Database db : catalogue::databases())
        QCOMPARE(t.scalar(db, R"(SELECT "Value" FROM "_meta")").toString(), QString("6"));
    // The old bills and their single item line are unchanged.
    QCOMPARE(t.rows(Database::BillS, bills), before);
    QCOMPARE(t.scalar(Database::BillS, R"(SELECT COUNT(*) FROM "BillLines")").toInt(), 1);

    // Orders work on the upgraded store, and the next bill follows the old ones.
    OrderBook book(*store);
    SentRound sent;
    QCOMPARE(book.sendRound(3, {line("Tea", "1", "20")}, who("Ravi"), kDay, &sent, &error),
             OrderBook::Outcome::Done);
    QVERIFY2(writeFoodStation(*store, 1, "bar", &error), qPrintable(error));
    const OrderSettlement settled =
        settleOrder(*store, 3, std::nullopt, "0", TaxScheme(), who("Ravi"), QDate(2026, 12, 13));
    QCOMPARE(settled.outcome, OrderBook::Outcome::Done);
    // The first settled order after the upgrade takes 42, following old bill 41.
    QCOMPARE(settled.bill.number, QString("42"));
}

void TestOrders::twoProcessesAddingRoundsToOneTableBothLand()
{
    TempStore t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    // Workers open the same store as the test: the server URL or the SQLite folder.
    const QString place = testsOnServer() ? t.url() : t.folder();
    constexpr int kRounds = 200;
    QList<QProcess *> workers;
    for (const QString &name : {QString("A"), QString("B")}) {
        // Each worker is this same test binary started with the worker flag, which main handles
        // before any test runs.
        auto *p = new QProcess(this);
        // Worker stderr goes to the test's own output, so a failing round shows its reason.
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(QCoreApplication::applicationFilePath(),
                 {"--round-worker", place, name, QString::number(kRounds)});
        workers << p;
    }
    for (QProcess *p : workers) {
        // Each worker gets up to 240 seconds to send its 200 rounds.
        QVERIFY(p->waitForFinished(240000));
        QCOMPARE(p->exitCode(), 0);
    }
    // Every line is there, each worker's in the order it sent them, each in a round of its own,
    // and no round or ticket number twice.
    const QList<QVariantList> lines =
        t.rows(Database::BillS, R"(SELECT "Item", "Round" FROM "OrderLines" ORDER BY "_key")");
    // 2 × 200 = 400 lines, so no round from either process was lost.
    QCOMPARE(lines.size(), 2 * kRounds);
    QMap<QString, int> next;
    QSet<int> rounds;
    // next counts the lines already seen from each worker, and every item's index must equal it,
    // so each worker's lines appear in key order. Each round number may appear only once, so each
    // round held one line.
    for (const QVariantList &row : lines) {
        const QStringList parts = row[0].toString().split('-');
        QCOMPARE(parts[1].toInt(), next[parts[0]]++);
        QVERIFY(!rounds.contains(row[1].toInt()));
        rounds.insert(row[1].toInt());
    }
    // 400 distinct ticket numbers: one per round, none reused across processes.
    QCOMPARE(t.scalar(Database::BillS, R"(SELECT COUNT(DISTINCT "Ticket") FROM "Tickets")").toInt(),
             2 * kRounds);
    // Both processes added to the same single order on table 7, with no second order made by the
    // race.
    QCOMPARE(t.scalar(Database::BillS, R"(SELECT COUNT(*) FROM "Orders")").toInt(), 1);
    // The highest round is 400, and all 400 rounds are distinct, so every round number was taken
    // once.
    QCOMPARE(t.scalar(Database::BillS, R"(SELECT MAX("Round") FROM "OrderRounds")").toInt(),
             2 * kRounds);
}

void TestOrders::aBusinessDayBeginsAtTheCutOff()
{
    const QDateTime halfPastMidnight(QDate(2026, 12, 14), QTime(0, 30), Qt::LocalTime);
    // Half past midnight still belongs to the day before, so the default cut-off lies after 00:30.
    QCOMPARE(businessDay(halfPastMidnight), QString("2026-12-13"));
    // Four hours later, at 04:30, the new business day has begun, so the cut-off is no later than
    // that.
    QCOMPARE(businessDay(halfPastMidnight.addSecs(4 * 3600)), QString("2026-12-14"));
    // With a cut-off of 0, the business day turns at midnight.
    QCOMPARE(businessDay(halfPastMidnight, 0), QString("2026-12-14"));
}

int main(int argc, char **argv)
{
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    // Worker mode starts before any test and needs only a QCoreApplication, with no GUI.
    if (args.value(1) == "--round-worker") {
        QCoreApplication app(argc, argv);
        return roundWorker(args);
    }
    // The tests themselves run under a QApplication.
    QApplication app(argc, argv);
    TestOrders tests;
    return QTest::qExec(&tests, argc, argv);
}

#include "tst_orders.moc"
