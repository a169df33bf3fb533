// A table's order on a store that has kept a long history of orders, against one that has not:
// - sending a round of 3 lines with its kitchen tickets (two stations), on a store holding
//   1,000,000 order lines against one holding 10;
// - loading an open table's order on the same two stores.
// Neither may grow with the lines of orders closed long ago. Each round goes to a table of its
// own, so that the order it is added to stays as small as a table's is.

#include "data/sales/orderbook.h"
#include "data/store.h"
#include "filledstore.h"
#include "ratios.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <benchmark/benchmark.h>

using namespace kovrano;

namespace {

void run(QSqlQuery &q, const QString &sql, const QVariantList &values = {})
{
    if (!q.prepare(sql))
        qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec())
        qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
}

// `lines` order lines of settled orders of ten lines each, over fifty tables, with a ticket per
// order on an earlier day; and table 7's open order of twelve lines.
void fillOrders(Store &store, int lines)
{
    Connection c = store.connect(Database::BillS);
    QSqlDatabase db = c.database();
    QSqlQuery q(db);
    const int orders = std::max(1, lines / 10);
    if (!db.transaction())
        qFatal("%s", qPrintable(db.lastError().text()));
    const QString series =
        store.onServer() ? QStringLiteral("generate_series(1, ?) AS g(x)") : QStringLiteral("g");
    const QString with = store.onServer()
                             ? QString()
                             : QStringLiteral("WITH RECURSIVE g(x) AS (SELECT 1 UNION ALL SELECT "
                                              "x + 1 FROM g WHERE x < ?) ");
    run(q,
        with + QStringLiteral(R"(INSERT INTO "Orders" ("OrderNo", "Tableno", "Status", "OpenedAt",
            "OpenedBy", "Terminal", "Changes", "Bno") SELECT x, x % 50 + 1, 'settled',
            '2026-11-01T19:00:00.000Z', 'Ravi', 'FRONT-1', 0, x FROM %1)")
                   .arg(series),
        {orders});
    run(q,
        with + QStringLiteral(R"(INSERT INTO "OrderLines" ("OrderNo", "Round", "FoodId", "Item",
            "Qty", "Price", "Station", "AddedBy", "AddedAt", "Terminal") SELECT (x - 1) / 10 + 1,
            1, x % 80 + 1, 'Dish', '2', '120.5', 'kitchen', 'Ravi', '2026-11-01T19:00:00.000Z',
            'FRONT-1' FROM %1)")
                   .arg(series),
        {lines});
    run(q,
        with + QStringLiteral(R"(INSERT INTO "OrderRounds" ("OrderNo", "Round", "Tableno",
            "SentAt", "SentBy", "Terminal") SELECT x, 1, x % 50 + 1, '2026-11-01T19:00:00.000Z',
            'Ravi', 'FRONT-1' FROM %1)")
                   .arg(series),
        {orders});
    run(q,
        with + QStringLiteral(R"(INSERT INTO "Tickets" ("Ticket", "Day", "Kind", "OrderNo",
            "Tableno", "Round", "Station", "Waiter", "CreatedAt", "Body", "State", "Attempts")
            SELECT x, '2026-11-01', 'KOT', x, x % 50 + 1, 1, 'kitchen', 'Ravi',
            '2026-11-01T19:00:00.000Z', '2 x Dish', 'printed', 1 FROM %1)")
                   .arg(series),
        {orders});
    if (!db.commit())
        qFatal("%s", qPrintable(db.lastError().text()));
    run(q, QStringLiteral("ANALYZE"));
    OrderBook book(store);
    QList<NewOrderLine> open;
    for (int i = 1; i <= 12; ++i)
        open.append({i, QStringLiteral("Dish %1").arg(i), QStringLiteral("1"),
                     QStringLiteral("99.5"), QStringLiteral("kitchen"), QString()});
    SentRound sent;
    QString error;
    if (book.sendRound(7, open, {"Ravi", "FRONT-1", {}}, QStringLiteral("2026-12-13"), &sent,
                       &error) != OrderBook::Outcome::Done)
        qFatal("%s", qPrintable(error));
}

bench::FilledStore &storeWithOrders(int lines)
{
    const QString server = qEnvironmentVariable("KOVRANO_BENCH_DATABASE");
    return bench::filledStore<fillOrders>(lines, server);
}

void BM_SendRound(benchmark::State &state)
{
    Store &store = *storeWithOrders(int(state.range(0))).store;
    OrderBook book(store);
    static qint64 nextTable = 1000;
    const QList<NewOrderLine> round = {
        {1, QStringLiteral("Paneer Tikka"), QStringLiteral("2"), QStringLiteral("240"),
         QStringLiteral("tandoor"), QString()},
        {2, QStringLiteral("Lassi"), QStringLiteral("2"), QStringLiteral("60"),
         QStringLiteral("bar"), QString()},
        {3, QStringLiteral("Dal Makhani"), QStringLiteral("1"), QStringLiteral("180"),
         QStringLiteral("tandoor"), QString()}};
    for (auto _ : state) {
        SentRound sent;
        QString error;
        if (book.sendRound(++nextTable, round, {"Ravi", "FRONT-1", {}},
                           QStringLiteral("2026-12-13"), &sent,
                           &error) != OrderBook::Outcome::Done ||
            sent.tickets.size() != 2)
            state.SkipWithError(qPrintable(error));
    }
}
BENCHMARK(BM_SendRound)->Arg(10)->Arg(1000000)->Iterations(40)->Unit(benchmark::kMillisecond);

void BM_OpenOrder(benchmark::State &state)
{
    Store &store = *storeWithOrders(int(state.range(0))).store;
    OrderBook book(store);
    for (auto _ : state) {
        QString error;
        const std::optional<OrderRow> order = book.openOrder(7, &error);
        if (!order || order->lines.size() != 12)
            state.SkipWithError("table 7's order was not read whole");
        benchmark::DoNotOptimize(order);
    }
}
BENCHMARK(BM_OpenOrder)->Arg(10)->Arg(1000000)->Iterations(200)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const std::string on =
        qEnvironmentVariableIsEmpty("KOVRANO_BENCH_DATABASE") ? "" : "_postgresql";
    return bench::runWithRatios(
        argc, argv,
        {{"round_send_1m_lines_vs_10" + on, "BM_SendRound/1000000/iterations:40",
          "BM_SendRound/10/iterations:40", 1.5},
         {"order_open_1m_lines_vs_10" + on, "BM_OpenOrder/1000000/iterations:200",
          "BM_OpenOrder/10/iterations:200", 1.5}});
}
